#include "kit/menu/checkable_menu.h"

#include "kit/style_sheet.h"

#include <QLayout>

namespace LumoraQt {

CheckableMenu::CheckableMenu(QWidget *parent)
    : CheckableMenu(QString(), parent, MenuIndicatorType::Check)
{
}

CheckableMenu::CheckableMenu(const QString &title, QWidget *parent)
    : CheckableMenu(title, parent, MenuIndicatorType::Check)
{
}

CheckableMenu::CheckableMenu(const QString &title, QWidget *parent, MenuIndicatorType indicator)
    : RoundMenu(title, parent)
{
    makeListCheckable(view(), indicator);
    LumoraStyleSheet::setRole(this, QStringLiteral("CheckableMenu"));
}

void CheckableMenu::makeListCheckable(MenuActionListWidget *list, MenuIndicatorType indicator)
{
    if (indicator == MenuIndicatorType::Radio)
        list->setItemDelegate(new RadioIndicatorMenuItemDelegate(list));
    else
        list->setItemDelegate(new CheckIndicatorMenuItemDelegate(list));
    list->setObjectName(QStringLiteral("checkableListWidget"));
}

QSize Private::systemTrayMenuSize(const QLayout *layout)
{
    const QSize hint = layout->sizeHint();
    const QMargins margins = layout->contentsMargins();
    return {hint.width() - margins.right() + 5, hint.height() - margins.bottom()};
}

SystemTrayMenu::SystemTrayMenu(QWidget *parent)
    : RoundMenu(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("SystemTrayMenu"));
}

QSize SystemTrayMenu::sizeHint() const
{
    return Private::systemTrayMenuSize(layout());
}

CheckableSystemTrayMenu::CheckableSystemTrayMenu(QWidget *parent)
    : CheckableMenu(QString(), parent, MenuIndicatorType::Check)
{
}

CheckableSystemTrayMenu::CheckableSystemTrayMenu(const QString &title, QWidget *parent, MenuIndicatorType indicator)
    : CheckableMenu(title, parent, indicator)
{
}

QSize CheckableSystemTrayMenu::sizeHint() const
{
    return Private::systemTrayMenuSize(layout());
}

} // namespace LumoraQt
