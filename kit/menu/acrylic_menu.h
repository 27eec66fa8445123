// Round menus painted on a blurred copy of the screen behind them.
#pragma once

#include "kit/menu/checkable_menu.h"

#include <QPainterPath>

namespace LumoraQt {

class AcrylicBrush;

// A menu list whose background is an acrylic brush, clipped to its rounded shape.
class AcrylicMenuActionListWidget : public MenuActionListWidget {
    Q_OBJECT
public:
    explicit AcrylicMenuActionListWidget(QWidget *parent = nullptr);
    ~AcrylicMenuActionListWidget() override;

    AcrylicBrush *acrylicBrush() const { return m_brush; }
    virtual QPainterPath clipPath() const;

protected:
    bool event(QEvent *event) override;

private:
    AcrylicBrush *m_brush;
};

// The completer's list: square corners on the side that joins the line edit ("dropDown").
class AcrylicCompleterMenuActionListWidget : public AcrylicMenuActionListWidget {
    Q_OBJECT
public:
    using AcrylicMenuActionListWidget::AcrylicMenuActionListWidget;
    QPainterPath clipPath() const override;
};

class AcrylicMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit AcrylicMenu(QWidget *parent = nullptr);
    explicit AcrylicMenu(const QString &title, QWidget *parent = nullptr);
};

// Pulls itself back onto the screen and grabs its backdrop when shown.
class AcrylicSystemTrayMenu : public AcrylicMenu {
    Q_OBJECT
public:
    explicit AcrylicSystemTrayMenu(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

class AcrylicCheckableMenu : public CheckableMenu {
    Q_OBJECT
public:
    explicit AcrylicCheckableMenu(QWidget *parent = nullptr);
    explicit AcrylicCheckableMenu(const QString &title, QWidget *parent = nullptr);
    AcrylicCheckableMenu(const QString &title, QWidget *parent, MenuIndicatorType indicator);
};

// Pulls itself back onto the screen when shown; its backdrop is the one its brush grabbed last.
class AcrylicCheckableSystemTrayMenu : public AcrylicCheckableMenu {
    Q_OBJECT
public:
    explicit AcrylicCheckableSystemTrayMenu(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace LumoraQt
