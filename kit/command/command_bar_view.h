// A command bar packed into a flyout panel. Its overflow menu opens at the panel's edge: while it
// is open the panel squares the two corners on the menu's side, and the menu list squares its
// corners on the panel's side and is never narrower than the panel.
#pragma once

#include "kit/command/command_bar.h"
#include "kit/flyout/flyout_view.h"

class QHBoxLayout;

namespace LumoraQt {

class CommandViewMenu : public CommandMenu {
    Q_OBJECT
public:
    explicit CommandViewMenu(QWidget *parent = nullptr);

    // Sets the list's "dropDown" and "long" properties and re-polishes it.
    void setDropDown(bool down, bool isLong);
};

class CommandViewBar : public CommandBar {
    Q_OBJECT
public:
    explicit CommandViewBar(QWidget *parent = nullptr);

public Q_SLOTS:
    // Fade-in animations: drop-down or pull-up.
    void setMenuDropDown(bool down) override;

protected:
    RoundMenu *createMoreActionsMenu() override;
    void showHiddenActionsMenu() override;
};

class CommandBarView : public FlyoutViewBase {
    Q_OBJECT
    Q_PROPERTY(bool menuVisible READ isMenuVisible WRITE setMenuVisible)
public:
    explicit CommandBarView(QWidget *parent = nullptr);

    CommandViewBar *commandBar() const { return m_bar; }
    bool isMenuVisible() const { return m_menuVisible; }
    void setMenuVisible(bool visible);
    int suitableWidth() const;
    void resizeToSuitableWidth();

    int spacing() const;
    Qt::ToolButtonStyle toolButtonStyle() const;
    bool isButtonTight() const;
    QSize iconSize() const;
    void setMenuDropDown(bool down);
    void setSpaing(int spacing);
    void setToolButtonStyle(Qt::ToolButtonStyle style);
    void setButtonTight(bool tight);
    void setIconSize(const QSize &size);

    void addAction(QAction *action);
    QAction *addAction(const QString &text);
    QAction *addAction(const QIcon &icon, const QString &text);
    QAction *addAction(LumoraIcon icon, const QString &text);
    void addActions(const QList<QAction *> &actions);
    QAction *addSeparator();
    QAction *insertSeparator(int index);
    void removeAction(QAction *action);
    void addHiddenAction(QAction *action);
    QAction *addHiddenAction(const QIcon &icon, const QString &text);
    QAction *addHiddenAction(LumoraIcon icon, const QString &text);
    void addHiddenActions(const QList<QAction *> &actions);
    void removeHiddenAction(QAction *action);
    void removeWidget(QWidget *widget);
    // Stretch and alignment are ignored: the bar places its widgets itself.
    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    CommandViewBar *m_bar = nullptr;
    QHBoxLayout *m_layout = nullptr;
    bool m_menuVisible = false;
};

} // namespace LumoraQt
