// The kit's collapsible side panel: top, scrolling and bottom item areas, menu and return
// buttons, a registry of items by route key, the current item with its travelling marker, and
// three display modes (compact in its column, expanded in place, expanded as an overlay menu).
#pragma once

#include "kit/navigation/navigation_tree_widget.h"
#include "kit/navigation/navigation_widget.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

class QPropertyAnimation;
class QVBoxLayout;

namespace LumoraQt {

class AcrylicBrush;
class ScrollArea;

enum class NavigationDisplayMode : int { Compact = 0, Expand = 1, Menu = 2 };

struct NavigationItemEntry {
    QString routeKey;
    QString parentRouteKey;
    NavigationWidget *widget = nullptr; // not owned
};

class NavigationPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool menu READ isMenu WRITE setMenu)
    Q_PROPERTY(bool acrylicEnabled READ isAcrylicEnabled WRITE setAcrylicEnabled)
public:
    explicit NavigationPanel(QWidget *parent = nullptr);
    ~NavigationPanel() override;

    NavigationDisplayMode displayMode() const { return m_displayMode; }
    bool isMenu() const { return m_isMenu; }
    bool isAcrylicEnabled() const { return m_acrylicEnabled; }
    bool isIndicatorAnimationEnabled() const { return m_indicatorAnimationEnabled; }
    int expandWidth() const { return m_expandWidth; }
    int minimumExpandWidth() const { return m_minimumExpandWidth; }
    bool isMenuButtonVisible() const { return m_menuButtonVisible; }
    bool isReturnButtonVisible() const { return m_returnButtonVisible; }
    bool isCollapsible() const { return m_collapsible; }
    QString currentRouteKey() const { return m_currentRouteKey; }
    // The window enables and disables it.
    NavigationToolButton *returnButton() const { return m_returnButton; }
    NavigationToolButton *menuButton() const { return m_menuButton; }
    NavigationIndicator *indicator() const { return m_indicator; }
    QPropertyAnimation *expandAnimation() const { return m_expandAnimation; }
    ScrollArea *scrollArea() const { return m_scrollArea; }

    // The registered item of any kind; null for a key that is not registered.
    NavigationWidget *navigationWidget(const QString &routeKey) const;
    // The registered item when it is a tree item, else null.
    NavigationTreeWidget *widget(const QString &routeKey) const;
    bool contains(const QString &routeKey) const { return m_items.contains(routeKey); }
    QStringList routeKeys() const { return m_items.keys(); }
    // The table entry of the key; an empty entry for an unknown key.
    NavigationItemEntry itemEntry(const QString &routeKey) const { return m_items.value(routeKey); }

    // Refuses (null, nothing changes) an empty key, a null widget or a key already registered.
    // The widget nests under the tree item parentRouteKey names when both are tree items, else
    // it goes into the area of position at index (-1 appends).
    NavigationWidget *insertWidget(int index, const QString &routeKey, NavigationWidget *widget,
                                   NavigationItemPosition position = NavigationItemPosition::Top,
                                   const QString &parentRouteKey = QString());
    NavigationWidget *addWidget(const QString &routeKey, NavigationWidget *widget,
                                NavigationItemPosition position = NavigationItemPosition::Top,
                                const QString &parentRouteKey = QString());
    // Null for an empty or taken key.
    NavigationTreeWidget *insertItem(int index, const QString &routeKey, const QIcon &icon, const QString &text,
                                     NavigationItemPosition position = NavigationItemPosition::Top,
                                     const QString &parentRouteKey = QString(), bool selectable = true);
    NavigationTreeWidget *addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                  NavigationItemPosition position = NavigationItemPosition::Top,
                                  const QString &parentRouteKey = QString(), bool selectable = true);
    NavigationUserCard *addUserCard(const QString &routeKey, const QIcon &avatar, const QString &title,
                                    const QString &subtitle = QString(),
                                    NavigationItemPosition position = NavigationItemPosition::Bottom);
    NavigationUserCard *addUserCard(const QString &routeKey, const QString &avatarPath, const QString &title,
                                    const QString &subtitle = QString(),
                                    NavigationItemPosition position = NavigationItemPosition::Bottom);
    // A caption without route key; not recorded as an item.
    NavigationItemHeader *insertItemHeader(int index, const QString &text,
                                           NavigationItemPosition position = NavigationItemPosition::Scroll);
    NavigationItemHeader *addItemHeader(const QString &text,
                                        NavigationItemPosition position = NavigationItemPosition::Scroll);
    // A 3 px line; a negative index appends, others are clamped to the area.
    QFrame *insertSeparator(int index, NavigationItemPosition position = NavigationItemPosition::Top);
    QFrame *addSeparator(NavigationItemPosition position = NavigationItemPosition::Top);
    void insertWidgetToLayout(int index, NavigationWidget *widget, NavigationItemPosition position);

    // The height the panel needs without its scroll area's content.
    int layoutMinHeight() const;
    bool canDrawAcrylic() const;
    void updateAcrylicColor();
    AcrylicBrush *acrylicBrush() const { return m_acrylicBrush; }

public Q_SLOTS:
    void setMenu(bool menu);
    void setAcrylicEnabled(bool enabled);
    void setIndicatorAnimationEnabled(bool enabled);
    // Widths of 42 and below are ignored; items get the width minus 10.
    void setExpandWidth(int width);
    void setMinimumExpandWidth(int width) { m_minimumExpandWidth = width; }
    void setMenuButtonVisible(bool visible);
    void setReturnButtonVisible(bool visible);
    void setCollapsible(bool collapsible);
    // Nothing for an empty, unknown or current key.
    void setCurrentItem(const QString &routeKey);
    // Drops the item and its nested items from the registry and deletes it later.
    void removeWidget(const QString &routeKey);
    void expand(bool animated = true);
    // Ignored while the width animation runs.
    void collapse(bool animated = true);
    void toggle();
    void onItemClicked(LumoraQt::NavigationWidget *widget, bool triggeredByUser);

Q_SIGNALS:
    void displayModeChanged(LumoraQt::NavigationDisplayMode mode);
    void menuChanged(bool menu);
    void itemClicked(const QString &routeKey);
    void returnRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initLayout();
    void retranslateUi();
    void followWindow();
    void restoreParent();
    void updatePanelWidth(int width);
    void setDisplayMode(NavigationDisplayMode mode);
    void updateTransparentProperty();
    void setItemsCompacted(bool compacted);
    NavigationWidget *findIndicatorWidget(NavigationWidget *widget) const;
    QRectF indicatorRectFor(NavigationWidget *widget) const;
    void stopIndicatorAnimation();
    void onIndicatorAnimationFinished();
    void onExpandAnimationFinished();
    void onReturnClicked();
    void completeCollapse();
    QVBoxLayout *layoutFor(NavigationItemPosition position) const;

    QPropertyAnimation *m_expandAnimation = nullptr;
    QVBoxLayout *m_vBoxLayout = nullptr;
    QVBoxLayout *m_topLayout = nullptr;
    QVBoxLayout *m_bottomLayout = nullptr;
    QVBoxLayout *m_scrollLayout = nullptr;
    QWidget *m_scrollWidget = nullptr;
    ScrollArea *m_scrollArea = nullptr;
    NavigationToolButton *m_menuButton = nullptr;
    NavigationToolButton *m_returnButton = nullptr;
    NavigationIndicator *m_indicator = nullptr;
    AcrylicBrush *m_acrylicBrush = nullptr;
    QHash<QString, NavigationItemEntry> m_items;
    QString m_currentRouteKey;
    NavigationDisplayMode m_displayMode = NavigationDisplayMode::Compact;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWidget> m_homeParent;
    bool m_isMenu = false;
    bool m_acrylicEnabled = false;
    bool m_indicatorAnimationEnabled = true;
    bool m_menuButtonVisible = true;
    bool m_returnButtonVisible = false;
    bool m_collapsible = true;
    bool m_isExpanding = false;
    int m_expandWidth = 322;
    int m_minimumExpandWidth = 1008;
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::NavigationDisplayMode)
