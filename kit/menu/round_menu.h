// The kit's pop-up menu: a frameless translucent QMenu whose rows live in a MenuActionListWidget,
// with a painted shadow, delayed sub-menus and animated openings.
#pragma once

#include "kit/icon.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/menu/menu_animation.h"

#include <QHash>
#include <QList>
#include <QMenu>

class QHBoxLayout;
class QWindow;
class QTimer;
class QWidgetAction;

namespace LumoraQt {

namespace Private {
// The number of rounded rectangles the menu paints for a shadow of this blur radius; 0 for none.
int menuShadowLayers(int blurRadius);
// Leaves Qt's focus tracking of the popup window with the one connection it is due: one while
// the window is the focus window, none otherwise. A null window does nothing.
void dropStaleFocusConnections(QWindow *window);
} // namespace Private

class RoundMenu : public QMenu {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::MenuAnimationType animationType READ animationType WRITE setAnimationType)
public:
    explicit RoundMenu(QWidget *parent = nullptr);
    explicit RoundMenu(const QString &title, QWidget *parent = nullptr);
    // Detaches every sub-menu (they stay alive) and leaves the parent menu's list of sub-menus.
    ~RoundMenu() override;

    MenuActionListWidget *view() const { return m_view; }
    void setMaxVisibleItems(int count);
    int maxVisibleItems() const;
    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }
    void setIcon(const QIcon &icon);
    QIcon menuIcon() const { return m_menuIcon; }
    // A negative radius turns the shadow off like 0.
    void setShadowEffect(int blurRadius = 30, int offsetX = 0, int offsetY = 8);
    int shadowBlurRadius() const { return m_shadowBlurRadius; }
    MenuAnimationType animationType() const { return m_animationType; }
    void setAnimationType(MenuAnimationType type) { m_animationType = type; }
    RoundMenu *parentMenu() const { return m_parentMenu; }
    bool isSubMenu() const { return m_isSubMenu; }

    // Null actions and actions already in the menu are ignored. The menu never deletes an action
    // it did not create; removing an action never deletes it.
    void addAction(QAction *action);
    QAction *addAction(const QString &text);
    QAction *addAction(const QIcon &icon, const QString &text);
    QAction *addAction(LumoraIcon icon, const QString &text);
    QAction *addCheckableAction(const QString &text, bool checked);
    void addActions(const QList<QAction *> &actions);
    // Only when before is one of the menu's actions.
    void insertAction(QAction *before, QAction *action);
    void insertActions(QAction *before, const QList<QAction *> &actions);
    void removeAction(QAction *action);
    // Sub-menus are not owned; a destroyed sub-menu removes its own row.
    void addMenu(RoundMenu *menu);
    void insertMenu(QAction *before, RoundMenu *menu);
    void removeMenu(RoundMenu *menu);
    void addSeparator();
    // The widget becomes the row's item widget and is deleted with its row.
    QWidgetAction *addWidget(QWidget *widget, bool selectable = true);
    void clear();
    QList<QAction *> menuActions() const { return m_actions; }
    QList<RoundMenu *> subMenus() const { return m_subMenus; }
    void setDefaultAction(QAction *action);
    QRect visualItemRect(QListWidgetItem *item) const;

    // Shows the menu at the global point and returns at once; the size is the one left by the
    // last adjustSize or adjustContentSize.
    void exec(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::DropDown);
    // Shows the menu and waits until it hides: the first action triggered in it or in one of its
    // sub-menus, or null. Safe when a handler deletes the menu.
    QAction *execAndWait(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::DropDown);
    void adjustSize();
    void adjustContentSize(const QPoint &pos, MenuAnimationType aniType);
    void adjustPosition();
    void hideMenu(bool hideBySystem);
    void closeParentMenu();
    // Replaces the list, re-creating its action, separator and sub-menu rows in order; custom
    // widget rows come back as plain action rows. The old list is deleted later.
    void setMenuView(MenuActionListWidget *view);

Q_SIGNALS:
    void closedSignal();

protected:
    // A subclass names its own sheet role here, so the menu is not styled for "RoundMenu" first.
    RoundMenu(const QString &title, QWidget *parent, const QString &role);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    QListWidgetItem *createActionItem(QAction *action, QAction *before = nullptr);
    void createSubMenuItem(RoundMenu *menu, QAction *before = nullptr);
    QIcon createItemIcon(QAction *action) const;
    void adjustItemText(QListWidgetItem *item, QAction *action);
    // The list's font, the one its rows are measured in.
    QFont rowFont() const;
    int longestShortcutWidth() const;
    bool hasItemIcon() const;
    void removeItem(QListWidgetItem *item);

protected Q_SLOTS:
    void onItemClicked(QListWidgetItem *item);
    void onItemEntered(QListWidgetItem *item);
    void showSubMenu(QListWidgetItem *item);
    void onShowMenuTimeout();
    void onActionChanged();

private:
    void init(const QString &role);
    void connectView();
    void trackAction(QAction *action);
    void untrackAction(QAction *action);
    void detachSubMenu(RoundMenu *menu);
    void onSubMenuDestroyed(QObject *menu);

    MenuActionListWidget *m_view = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QTimer *m_subMenuTimer = nullptr;
    int m_shadowBlurRadius = 30;
    int m_shadowOffsetX = 0;
    int m_shadowOffsetY = 8;
    MenuAnimationType m_animationType = MenuAnimationType::DropDown;
    int m_itemHeight = 28;
    bool m_animated = false;
    bool m_isSubMenu = false;
    bool m_hideBySystem = true;
    QPoint m_lastExecPosition;
    QIcon m_menuIcon;
    QList<QAction *> m_actions;
    QHash<QAction *, QListWidgetItem *> m_actionRows;
    // Measured shortcut widths by action (0 for none), for the font families they were measured
    // with: every row added asks for the longest, and shaping each shortcut again made filling a
    // long menu quadratic in text shaping.
    mutable QHash<QAction *, int> m_shortcutWidths;
    mutable QStringList m_shortcutWidthFamilies;
    // How many leading actions are known to have no icon: every row added asks whether any row
    // has one, and asking all actions again each time made filling a long menu quadratic. Any
    // change but an append starts the count again.
    mutable qsizetype m_iconlessActions = 0;
    QList<RoundMenu *> m_subMenus;
    QListWidgetItem *m_lastHoveredItem = nullptr;
    QListWidgetItem *m_lastHoveredSubMenuItem = nullptr;
    RoundMenu *m_parentMenu = nullptr;
    QListWidgetItem *m_menuItem = nullptr;
};

} // namespace LumoraQt
