// The side navigation column of the kit's navigation windows: owns one navigation panel, hands
// every item operation to it, takes the panel's width while the panel sits inside it and gives
// the panel its own height.
#pragma once

#include "kit/navigation/navigation_panel.h"

#include <QWidget>

namespace LumoraQt {

// In menu mode the panel is a child of the window instead of this column, so the methods reach it
// through m_panel and work the same in either place.
class NavigationInterface : public QWidget {
    Q_OBJECT
public:
    // A panel that may not collapse never shows its menu button.
    explicit NavigationInterface(QWidget *parent = nullptr, bool showMenuButton = true, bool showReturnButton = false,
                                 bool collapsible = true);

    // Items inserted through this pointer skip the refresh of the column's minimum height.
    NavigationPanel *panel() const { return m_panel; }

    // These refresh the minimum height afterwards, also when the panel refused the item.
    NavigationTreeWidget *insertItem(int index, const QString &routeKey, const QIcon &icon, const QString &text,
                                     NavigationItemPosition position = NavigationItemPosition::Top,
                                     const QString &parentRouteKey = QString(), bool selectable = true);
    NavigationTreeWidget *addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                  NavigationItemPosition position = NavigationItemPosition::Top,
                                  const QString &parentRouteKey = QString(), bool selectable = true);
    // An empty or already used key or a null widget gives null, and the refused widget is left
    // untouched with the caller.
    NavigationWidget *insertWidget(int index, const QString &routeKey, NavigationWidget *widget,
                                   NavigationItemPosition position = NavigationItemPosition::Top,
                                   const QString &parentRouteKey = QString());
    NavigationWidget *addWidget(const QString &routeKey, NavigationWidget *widget,
                                NavigationItemPosition position = NavigationItemPosition::Top,
                                const QString &parentRouteKey = QString());
    // Slots count everything in the layout. At the top the return and menu buttons hold 0 and 1
    // even when hidden, so 2 is the first place below them; an index past the end appends.
    QFrame *insertSeparator(int index, NavigationItemPosition position = NavigationItemPosition::Top);
    QFrame *addSeparator(NavigationItemPosition position = NavigationItemPosition::Top);

    // These leave the minimum height alone.
    NavigationItemHeader *insertItemHeader(int index, const QString &text,
                                           NavigationItemPosition position = NavigationItemPosition::Scroll);
    NavigationItemHeader *addItemHeader(const QString &text,
                                        NavigationItemPosition position = NavigationItemPosition::Scroll);
    NavigationUserCard *addUserCard(const QString &routeKey, const QIcon &avatar, const QString &title,
                                    const QString &subtitle = QString(),
                                    NavigationItemPosition position = NavigationItemPosition::Bottom);
    NavigationUserCard *addUserCard(const QString &routeKey, const QString &avatarPath, const QString &title,
                                    const QString &subtitle = QString(),
                                    NavigationItemPosition position = NavigationItemPosition::Bottom);

    // The registered item of any kind, null when none.
    NavigationWidget *widget(const QString &routeKey) const { return m_panel->navigationWidget(routeKey); }
    bool isAcrylicEnabled() const { return m_panel->isAcrylicEnabled(); }
    bool isIndicatorAnimationEnabled() const { return m_panel->isIndicatorAnimationEnabled(); }

public Q_SLOTS:
    // The widget is deleted later through the event loop, together with the items nested in it, so
    // pointers to them must be dropped.
    void removeWidget(const QString &routeKey) { m_panel->removeWidget(routeKey); }
    // An unknown, empty or already current key changes nothing, and the panel does not emit
    // itemClicked for a change made here.
    void setCurrentItem(const QString &routeKey) { m_panel->setCurrentItem(routeKey); }
    void expand(bool animated = true) { m_panel->expand(animated); }
    void toggle() { m_panel->toggle(); }
    // Widths of 42 or less are ignored; the panel itself takes an accepted width when it next
    // expands.
    void setExpandWidth(int width) { m_panel->setExpandWidth(width); }
    void setMinimumExpandWidth(int width) { m_panel->setMinimumExpandWidth(width); }
    // While the button is hidden, a compact panel that may collapse expands on its own when a
    // window resize reaches the minimum expand width.
    void setMenuButtonVisible(bool visible) { m_panel->setMenuButtonVisible(visible); }
    void setReturnButtonVisible(bool visible) { m_panel->setReturnButtonVisible(visible); }
    // False opens a compact or floating panel at once, without animation; true leaves the mode as
    // it is.
    void setCollapsible(bool collapsible) { m_panel->setCollapsible(collapsible); }
    void setAcrylicEnabled(bool enabled) { m_panel->setAcrylicEnabled(enabled); }
    void setIndicatorAnimationEnabled(bool enabled) { m_panel->setIndicatorAnimationEnabled(enabled); }

Q_SIGNALS:
    // An animated expansion emits it before the width moves, a collapse after the width has
    // reached 48.
    void displayModeChanged(LumoraQt::NavigationDisplayMode mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMinimumHeight() { setMinimumHeight(m_panel->layoutMinHeight()); }

    NavigationPanel *m_panel;
};

} // namespace LumoraQt
