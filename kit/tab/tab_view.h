// Tabs: the self-painted tab item with its fading text and close button, the tab bar with an
// add button, drag reordering and scrolling, and the tab widget that keeps pages with their tabs.
#pragma once

#include "kit/button/button.h"
#include "kit/icon.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPushButton>
#include <QVariant>

class QDropEvent;
class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;

namespace LumoraQt {

// When a tab's close button shows: always, while hovered or selected, never.
enum class TabCloseButtonDisplayMode : int { Always = 0, OnHover = 1, Never = 2 };

// A flat tool button showing a kit icon tinted for the shown theme, re-tinted on theme changes.
class TabToolButton : public TransparentToolButton {
    Q_OBJECT
public:
    explicit TabToolButton(LumoraIcon icon, QWidget *parent = nullptr);
    ~TabToolButton() override;

private:
    void applyTint();

    LumoraIcon m_lumoraIcon;
};

// Where the text of a tab goes and where its fade starts and ends (fractions of the text width);
// fadeStart and fadeEnd are negative when the text fits.
struct TabTextLayout {
    QRect rect;
    double fadeStart = -1;
    double fadeEnd = -1;
};
TabTextLayout tabTextLayout(int tabWidth, int tabHeight, int textWidth, bool hasIcon, bool closeButtonVisible);

class TabItem : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString routeKey READ routeKey WRITE setRouteKey)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    // The mode is mirrored as the dynamic string property "closeButtonDisplayMode" for the style
    // sheet, so no meta-object property of that name may hide it.
public:
    explicit TabItem(QWidget *parent = nullptr);
    TabItem(const QString &routeKey, const QString &text, const QIcon &icon, QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    void setRouteKey(const QString &routeKey) { m_routeKey = routeKey; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    TabCloseButtonDisplayMode closeButtonDisplayMode() const { return m_closeButtonDisplayMode; }
    TabToolButton *closeButton() const { return m_closeButton; }
    bool isShadowEnabled() const { return m_shadowEnabled; }
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    QColor textColor() const { return m_textColor; }
    QColor lightSelectedBackgroundColor() const { return m_lightSelectedBackground; }
    QColor darkSelectedBackgroundColor() const { return m_darkSelectedBackground; }

    // The maximum width by 36.
    QSize sizeHint() const override;

public Q_SLOTS:
    void setSelected(bool selected);
    // An invalid colour restores black (light) or white (dark).
    void setTextColor(const QColor &color);
    void setSelectedBackgroundColor(const QColor &light, const QColor &dark);
    void setCloseButtonDisplayMode(LumoraQt::TabCloseButtonDisplayMode mode);
    void setShadowEnabled(bool enabled);
    // Negative durations count as 0.
    void slideTo(int x, int durationMs = 250);

Q_SIGNALS:
    void closed();
    void doubleClicked();
    void dragStarted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initTabItem();
    void updateCloseButtonVisibility();
    void updateShadow();

    QString m_routeKey;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_shadowEnabled = true;
    QPoint m_pressPosition;
    TabCloseButtonDisplayMode m_closeButtonDisplayMode = TabCloseButtonDisplayMode::Always;
    TabToolButton *m_closeButton = nullptr;
    QGraphicsDropShadowEffect *m_shadowEffect = nullptr;
    QPropertyAnimation *m_slideAnimation = nullptr;
    QColor m_textColor;
    QColor m_lightSelectedBackground{249, 249, 249};
    QColor m_darkSelectedBackground{40, 40, 40};
};

// The index a tab dropped at strip x lands on, from the widths of the tabs in order: the first
// tab whose midpoint lies right of x, clamped to the last index. -1 without tabs.
int tabDropTarget(const QList<int> &tabWidths, int x);

class TabBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(bool tabsClosable READ tabsClosable WRITE setTabsClosable)
    Q_PROPERTY(bool addButtonVisible READ isAddButtonVisible WRITE setAddButtonVisible)
    Q_PROPERTY(bool movable READ isMovable WRITE setMovable)
    Q_PROPERTY(bool scrollable READ isScrollable WRITE setScrollable)
    Q_PROPERTY(bool tabShadowEnabled READ isTabShadowEnabled WRITE setTabShadowEnabled)
public:
    explicit TabBar(QWidget *parent = nullptr);

    // -1 for a taken key; an empty key becomes a braceless UUID. The index is clamped. The first
    // tab becomes current.
    int insertTab(int index, const QString &routeKey, const QString &text, const QIcon &icon = QIcon());
    int addTab(const QString &routeKey, const QString &text, const QIcon &icon = QIcon());
    // Out-of-range indexes are ignored; the tab is deleted later.
    void removeTab(int index);
    void removeTabByKey(const QString &routeKey) { removeTab(indexOf(routeKey)); }
    void clear();
    // Emits nothing.
    void moveTab(int from, int to);

    int count() const { return int(m_items.size()); }
    TabItem *tabItem(int index) const;
    TabItem *tab(const QString &routeKey) const { return m_routeMap.value(routeKey); }
    int indexOf(const QString &routeKey) const;
    bool contains(const QString &routeKey) const { return m_routeMap.contains(routeKey); }
    QStringList routeKeys() const;
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    QIcon tabIcon(int index) const;
    void setTabIcon(int index, const QIcon &icon);
    QVariant tabData(int index) const;
    void setTabData(int index, const QVariant &data);
    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool enabled);
    void setTabTextColor(int index, const QColor &color);
    void setTabSelectedBackgroundColor(const QColor &light, const QColor &dark);

    int currentIndex() const { return m_currentIndex; }
    TabItem *currentTab() const { return tabItem(m_currentIndex); }
    QString currentRouteKey() const;

    bool tabsClosable() const { return m_tabsClosable; }
    void setTabsClosable(bool closable);
    TabCloseButtonDisplayMode closeButtonDisplayMode() const { return m_closeButtonDisplayMode; }
    void setCloseButtonDisplayMode(TabCloseButtonDisplayMode mode);
    bool isMovable() const { return m_movable; }
    bool isScrollable() const { return m_scrollable; }
    bool isTabShadowEnabled() const { return m_tabShadowEnabled; }
    int tabMaximumWidth() const { return m_tabMaximumWidth; }
    // Values below 48 become 48.
    void setTabMaximumWidth(int width);
    int tabMinimumWidth() const { return m_tabMinimumWidth; }
    void setTabMinimumWidth(int width);
    // False until the bar has been shown.
    bool isAddButtonVisible() const;

    TabToolButton *addButton() const { return m_addButton; }
    QWidget *tabStripWidget() const { return m_view; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    void updateOverflowButtons();

public Q_SLOTS:
    // Nothing for an index out of range or the current one.
    void setCurrentIndex(int index);
    void setCurrentTab(const QString &routeKey) { setCurrentIndex(indexOf(routeKey)); }
    void setAddButtonVisible(bool visible);
    void setMovable(bool movable) { m_movable = movable; }
    void setScrollable(bool scrollable);
    void setTabShadowEnabled(bool enabled);

Q_SIGNALS:
    void currentChanged(int index);
    void tabBarClicked(int index);
    void tabBarDoubleClicked(int index);
    void tabCloseRequested(int index);
    void tabAddRequested();
    void tabMoved(int from, int to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString normalizeRouteKey(const QString &routeKey) const;
    void updateSelectedItems();
    void connectItem(TabItem *item);
    bool isOwnTabDrag(const QDropEvent *event) const;
    void rebuildRouteMap();
    void paintSeparators();

    QList<TabItem *> m_items;
    QHash<QString, TabItem *> m_routeMap;
    int m_currentIndex = -1;
    bool m_tabsClosable = true;
    bool m_movable = false;
    bool m_scrollable = false;
    bool m_tabShadowEnabled = true;
    int m_tabMaximumWidth = 240;
    int m_tabMinimumWidth = 64;
    QColor m_lightSelectedBackground{249, 249, 249};
    QColor m_darkSelectedBackground{40, 40, 40};
    TabCloseButtonDisplayMode m_closeButtonDisplayMode = TabCloseButtonDisplayMode::Always;
    QHBoxLayout *m_outerLayout;
    QHBoxLayout *m_itemLayout;
    QScrollArea *m_scrollArea;
    TabToolButton *m_addButton;
    QWidget *m_view;
};

// A tab bar over stacked pages; page i belongs to tab i. Pages are never deleted by the widget.
class TabWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(bool movable READ isMovable WRITE setMovable)
public:
    explicit TabWidget(QWidget *parent = nullptr);

    // -1 for a null page, a page already here or a taken key; nothing is left in the stack then
    // (the page's "routeKey" property is set all the same).
    int insertTab(int index, QWidget *page, const QString &text, const QIcon &icon = QIcon(),
                  const QString &routeKey = QString());
    int addTab(QWidget *page, const QString &text, const QIcon &icon = QIcon(), const QString &routeKey = QString());
    int addPage(QWidget *page, const QString &text, const QIcon &icon = QIcon(), const QString &routeKey = QString())
    {
        return addTab(page, text, icon, routeKey);
    }
    // The page stays alive, a hidden child of the stack.
    void removeTab(int index);
    void clear();

    int count() const;
    int currentIndex() const;
    QWidget *currentWidget() const;
    QWidget *widget(int index) const;
    int indexOf(QWidget *page) const;
    QString tabText(int index) const { return m_tabBar->tabText(index); }
    void setTabText(int index, const QString &text) { m_tabBar->setTabText(index, text); }
    QIcon tabIcon(int index) const { return m_tabBar->tabIcon(index); }
    void setTabIcon(int index, const QIcon &icon) { m_tabBar->setTabIcon(index, icon); }
    QString routeKey(int index) const;
    TabBar *tabBar() const { return m_tabBar; }
    QStackedWidget *stackedWidget() const { return m_stack; }

    bool tabsClosable() const { return m_tabBar->tabsClosable(); }
    void setTabsClosable(bool closable) { m_tabBar->setTabsClosable(closable); }
    void setAddButtonVisible(bool visible) { m_tabBar->setAddButtonVisible(visible); }
    bool isMovable() const { return m_tabBar->isMovable(); }
    void setMovable(bool movable) { m_tabBar->setMovable(movable); }
    void setTabTextColor(int index, const QColor &color) { m_tabBar->setTabTextColor(index, color); }
    void setTabSelectedBackgroundColor(const QColor &light, const QColor &dark)
    {
        m_tabBar->setTabSelectedBackgroundColor(light, dark);
    }
    int tabMaximumWidth() const { return m_tabBar->tabMaximumWidth(); }
    void setTabMaximumWidth(int width) { m_tabBar->setTabMaximumWidth(width); }
    int tabMinimumWidth() const { return m_tabBar->tabMinimumWidth(); }
    void setTabMinimumWidth(int width) { m_tabBar->setTabMinimumWidth(width); }

    // The given key, or a new braceless UUID for an empty one; stored as the page's "routeKey".
    QString ensureRouteKey(QWidget *page, const QString &routeKey) const;

public Q_SLOTS:
    void setCurrentIndex(int index);

Q_SIGNALS:
    void currentChanged(int index);
    void tabBarClicked(int index);
    void tabBarDoubleClicked(int index);
    void tabCloseRequested(int index);
    void tabAddRequested();

private:
    TabBar *m_tabBar;
    QStackedWidget *m_stack;
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::TabCloseButtonDisplayMode)
