// Ready-made round menus: checkable pick lists and system-tray menus.
#pragma once

#include "kit/menu/round_menu.h"

namespace LumoraQt {

// Any value other than Radio gives check marks.
enum class MenuIndicatorType { Check = 0, Radio = 1 };

// A round menu whose list marks checked actions with a check mark or a dot in a 36 px padding.
class CheckableMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit CheckableMenu(QWidget *parent = nullptr);
    explicit CheckableMenu(const QString &title, QWidget *parent = nullptr);
    CheckableMenu(const QString &title, QWidget *parent, MenuIndicatorType indicator);

protected:
    // Gives a list the delegate of the indicator and the checkable list's object name.
    static void makeListCheckable(MenuActionListWidget *list, MenuIndicatorType indicator);
};

// A round menu sized for a tray icon: without the right and bottom shadow margins.
class SystemTrayMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit SystemTrayMenu(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

// Keeps the checkable menu's style role.
class CheckableSystemTrayMenu : public CheckableMenu {
    Q_OBJECT
public:
    explicit CheckableSystemTrayMenu(QWidget *parent = nullptr);
    CheckableSystemTrayMenu(const QString &title, QWidget *parent = nullptr,
                            MenuIndicatorType indicator = MenuIndicatorType::Check);
    QSize sizeHint() const override;
};

namespace Private {
// A tray menu's size: the layout's hint less its right and bottom margins, plus 5 px of width.
QSize systemTrayMenuSize(const QLayout *layout);
} // namespace Private

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::MenuIndicatorType)
