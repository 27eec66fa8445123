/*
 * Lays out navigation items in a top, a scrolling middle and a bottom area and moves between three
 * modes: compact at 48 px, expanded in place, and a menu that floats over the window. Items with a
 * route key are entered in one registry, which selection and removal work from; headers and
 * separators stand only in the layouts. Expanding sets the mode first and then the width, while an
 * animated collapse changes the mode when the animation has ended. A window event filter opens or
 * closes the panel as the window's width changes, and an indicator slides between the old and new
 * selection.
 */
#include "kit/navigation/navigation_panel.h"

#include "kit/acrylic/acrylic_brush.h"
#include "kit/icon.h"
#include "kit/scroll/scroll_area.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QEvent>
#include <QSet>
#include <QStyle>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace LumoraQt {

namespace {

constexpr int panelCompactWidth = 48;
// The expand width the threshold of the mode choice is measured against.
constexpr int panelDefaultExpandWidth = 322;

// A 3 px line between items; 48 px wide while compact, the panel's expand width otherwise.
class NavigationSeparator : public QFrame {
public:
    explicit NavigationSeparator(QWidget *parent)
        : QFrame(parent)
    {
        setFixedSize(panelCompactWidth, 3);
    }

    // Only stores the width; the size changes with the next setCompacted(false).
    void setSeparatorWidth(int width) { m_width = width; }
    void setCompacted(bool compacted)
    {
        m_compacted = compacted;
        setFixedSize(compacted ? panelCompactWidth : m_width, 3);
        update();
    }
    bool isCompacted() const { return m_compacted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
        QPen pen(dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 15));
        pen.setCosmetic(true);
        pen.setWidth(1);
        painter.setPen(pen);
        // Row 1 is the middle of the 3 px height, which leaves one row free above and below.
        painter.drawLine(0, 1, width(), 1);
    }

private:
    int m_width = panelDefaultExpandWidth;
    bool m_compacted = true;
};

void panelInsertIntoLayout(QVBoxLayout *layout, int index, QWidget *widget)
{
    // In a layout of five entries, -1 and 9 both give slot 5, the end, and 2 stays 2.
    const int slot = index < 0 ? layout->count() : std::clamp(index, 0, layout->count());
    layout->insertWidget(slot, widget, 0, Qt::AlignTop);
}

} // namespace

// m_homeParent remembers the column the panel belongs to, since menu mode replaces the real parent
// and collapsing has to find the way back. The buttons must exist before their clicks are
// connected, so initLayout runs ahead of the connections.
NavigationPanel::NavigationPanel(QWidget *parent)
    : QFrame(parent)
    , m_homeParent(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("NavigationPanel"));
    setProperty("menu", false);
    setProperty("transparent", false);
    resize(panelCompactWidth, height());

    m_acrylicBrush = new AcrylicBrush(this, 30, QColor(242, 242, 242, 150), QColor(255, 255, 255, 10), 0.03);
    initLayout();

    m_indicator = new NavigationIndicator(this);
    connect(m_indicator->animation(), &QVariantAnimation::finished, this,
            &NavigationPanel::onIndicatorAnimationFinished);

    connect(m_menuButton, &NavigationWidget::clicked, this, &NavigationPanel::toggle);
    connect(m_returnButton, &NavigationWidget::clicked, this, &NavigationPanel::onReturnClicked);
    m_returnButton->hide();
    m_returnButton->setDisabled(true);

    retranslateUi();

    // Animating the geometry gives the panel a resize event per step, which is how its
    // surroundings can follow the width.
    m_expandAnimation = new QPropertyAnimation(this, "geometry", this);
    m_expandAnimation->setEasingCurve(QEasingCurve::OutQuad);
    m_expandAnimation->setDuration(150);
    connect(m_expandAnimation, &QPropertyAnimation::finished, this, &NavigationPanel::onExpandAnimationFinished);

    followWindow();
}

NavigationPanel::~NavigationPanel()
{
    // The items die with the panel as its children; their destruction must not reach the
    // registry any more.
    for (const NavigationItemEntry &entry : std::as_const(m_items))
        disconnect(entry.widget, &QObject::destroyed, this, nullptr);
    m_items.clear();
    delete m_acrylicBrush;
}

void NavigationPanel::initLayout()
{
    m_vBoxLayout = new QVBoxLayout(this);
    m_vBoxLayout->setContentsMargins(0, 5, 0, 5);
    m_vBoxLayout->setSpacing(4);
    m_topLayout = new QVBoxLayout;
    m_bottomLayout = new QVBoxLayout;
    for (QVBoxLayout *layout : {m_topLayout, m_bottomLayout}) {
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(4);
    }

    m_returnButton = new NavigationToolButton(icon(LumoraIcon::Return, Theme::Auto), this);
    m_menuButton = new NavigationToolButton(icon(LumoraIcon::Menu, Theme::Auto), this);
    m_topLayout->addWidget(m_returnButton, 0, Qt::AlignTop);
    m_topLayout->addWidget(m_menuButton, 0, Qt::AlignTop);

    m_scrollArea = new ScrollArea(this);
    m_scrollWidget = new QWidget(m_scrollArea);
    m_scrollWidget->setObjectName(QStringLiteral("NavigationScrollWidget"));
    LumoraStyleSheet::setRole(m_scrollWidget, QStringLiteral("NavigationScrollWidget"));
    m_scrollLayout = new QVBoxLayout(m_scrollWidget);
    m_scrollLayout->setContentsMargins(4, 0, 4, 0);
    m_scrollLayout->setSpacing(4);
    m_scrollLayout->setAlignment(Qt::AlignTop);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidget(m_scrollWidget);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->enableTransparentBackground(true);

    m_vBoxLayout->addLayout(m_topLayout, 0);
    // The stretch of 1 gives the scroll area all spare height, which pins the bottom layout to the
    // lower edge.
    m_vBoxLayout->addWidget(m_scrollArea, 1);
    m_vBoxLayout->addLayout(m_bottomLayout, 0);
}

void NavigationPanel::retranslateUi()
{
    m_returnButton->setToolTip(tr("Back"));
    m_menuButton->setToolTip(m_displayMode == NavigationDisplayMode::Compact ? tr("Open Navigation")
                                                                             : tr("Close Navigation"));
}

NavigationWidget *NavigationPanel::navigationWidget(const QString &routeKey) const
{
    const auto found = m_items.constFind(routeKey);
    // An empty key is never registered, so asking for it, as happens before the first selection,
    // gives null.
    return found == m_items.constEnd() ? nullptr : found->widget;
}

NavigationTreeWidget *NavigationPanel::widget(const QString &routeKey) const
{
    // Null for an unknown key and also for a registered item that is not a tree item.
    return qobject_cast<NavigationTreeWidget *>(navigationWidget(routeKey));
}

QVBoxLayout *NavigationPanel::layoutFor(NavigationItemPosition position) const
{
    switch (position) {
    case NavigationItemPosition::Top:
        return m_topLayout;
    case NavigationItemPosition::Bottom:
        return m_bottomLayout;
    default:
        return m_scrollLayout;
    }
}

NavigationWidget *NavigationPanel::insertWidget(int index, const QString &routeKey, NavigationWidget *widget,
                                                NavigationItemPosition position, const QString &parentRouteKey)
{
    // All checks come before the first change, so a refused widget keeps its state and its owner.
    if (routeKey.isEmpty() || widget == nullptr || m_items.contains(routeKey))
        return nullptr;
    widget->setRouteKey(routeKey);
    // Items get 10 px less than the panel: 322 gives 312.
    widget->setExpandWidth(m_expandWidth - 10);
    widget->setCompacted(m_displayMode == NavigationDisplayMode::Compact);
    m_items.insert(routeKey, NavigationItemEntry{routeKey, parentRouteKey, widget});

    auto *tree = qobject_cast<NavigationTreeWidget *>(widget);
    // The parameter hides the method widget(), hence this->. An unknown parent key or a parent
    // that is not a tree item gives null, and the item then goes into the layout for its position.
    NavigationTreeWidget *parentTree = parentRouteKey.isEmpty() ? nullptr : this->widget(parentRouteKey);
    if (tree != nullptr && parentTree != nullptr)
        parentTree->insertChild(index, tree);
    else
        insertWidgetToLayout(index, widget, position);

    connect(widget, &NavigationWidget::clicked, this,
            [this, widget](bool triggeredByUser) { onItemClicked(widget, triggeredByUser); });
    // An item deleted by someone else leaves the registry instead of dangling in it.
    connect(widget, &QObject::destroyed, this, [this](QObject *object) {
        // When destroyed is emitted the item is down to its QObject part and its route key cannot
        // be read any more, so the entry is found by comparing addresses.
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it->widget == object) {
                if (it.key() == m_currentRouteKey)
                    m_currentRouteKey.clear();
                it = m_items.erase(it);
            } else {
                ++it;
            }
        }
    });
    return widget;
}

NavigationWidget *NavigationPanel::addWidget(const QString &routeKey, NavigationWidget *widget,
                                             NavigationItemPosition position, const QString &parentRouteKey)
{
    return insertWidget(-1, routeKey, widget, position, parentRouteKey);
}

NavigationTreeWidget *NavigationPanel::insertItem(int index, const QString &routeKey, const QIcon &icon,
                                                  const QString &text, NavigationItemPosition position,
                                                  const QString &parentRouteKey, bool selectable)
{
    // Tested here as well as in insertWidget, so that no tree item is created for a key that would
    // be refused.
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    auto *item = new NavigationTreeWidget(icon, text, selectable, this);
    insertWidget(index, routeKey, item, position, parentRouteKey);
    return item;
}

NavigationTreeWidget *NavigationPanel::addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                               NavigationItemPosition position, const QString &parentRouteKey,
                                               bool selectable)
{
    return insertItem(-1, routeKey, icon, text, position, parentRouteKey, selectable);
}

NavigationUserCard *NavigationPanel::addUserCard(const QString &routeKey, const QIcon &avatar, const QString &title,
                                                 const QString &subtitle, NavigationItemPosition position)
{
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    auto *card = new NavigationUserCard(this);
    card->setTitle(title);
    card->setSubtitle(subtitle);
    card->setAvatarIcon(avatar);
    addWidget(routeKey, card, position);
    return card;
}

NavigationUserCard *NavigationPanel::addUserCard(const QString &routeKey, const QString &avatarPath,
                                                 const QString &title, const QString &subtitle,
                                                 NavigationItemPosition position)
{
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    auto *card = new NavigationUserCard(this);
    card->setTitle(title);
    card->setSubtitle(subtitle);
    card->setAvatar(avatarPath);
    addWidget(routeKey, card, position);
    return card;
}

NavigationItemHeader *NavigationPanel::insertItemHeader(int index, const QString &text,
                                                        NavigationItemPosition position)
{
    // A header has no route key and stays out of the registry; later changes reach it through the
    // walks over the layouts and the child widgets.
    auto *header = new NavigationItemHeader(text, this);
    header->setExpandWidth(m_expandWidth - 10);
    header->setCompacted(m_displayMode == NavigationDisplayMode::Compact);
    insertWidgetToLayout(index, header, position);
    return header;
}

NavigationItemHeader *NavigationPanel::addItemHeader(const QString &text, NavigationItemPosition position)
{
    return insertItemHeader(-1, text, position);
}

QFrame *NavigationPanel::insertSeparator(int index, NavigationItemPosition position)
{
    auto *separator = new NavigationSeparator(this);
    separator->setSeparatorWidth(m_expandWidth);
    separator->setCompacted(m_displayMode == NavigationDisplayMode::Compact);
    LumoraStyleSheet::setRole(separator, QStringLiteral("NavigationSeparator"));
    panelInsertIntoLayout(layoutFor(position), index, separator);
    return separator;
}

QFrame *NavigationPanel::addSeparator(NavigationItemPosition position)
{
    return insertSeparator(-1, position);
}

void NavigationPanel::insertWidgetToLayout(int index, NavigationWidget *widget, NavigationItemPosition position)
{
    panelInsertIntoLayout(layoutFor(position), index, widget);
    widget->show();
}

int NavigationPanel::layoutMinHeight() const
{
    int height = m_topLayout->minimumSize().height() + m_bottomLayout->minimumSize().height() + 36;
    for (const QWidget *child : findChildren<QWidget *>()) {
        // NavigationSeparator has no Q_OBJECT, so qobject_cast cannot recognise it and
        // dynamic_cast is used; findChildren also reaches separators inside the scroll area.
        if (dynamic_cast<const NavigationSeparator *>(child) != nullptr)
            height += child->height();
    }
    // count() includes hidden widgets, so the return and menu buttons alone add 2 * 4 = 8.
    height += m_topLayout->count() * m_topLayout->spacing();
    height += m_bottomLayout->count() * m_bottomLayout->spacing();
    return height;
}

bool NavigationPanel::canDrawAcrylic() const
{
    return m_acrylicEnabled && m_acrylicBrush != nullptr && m_acrylicBrush->isAvailable();
}

void NavigationPanel::updateAcrylicColor()
{
    if (m_acrylicBrush == nullptr)
        return;
    if (ThemeManager::instance()->effectiveTheme() == Theme::Dark) {
        m_acrylicBrush->setTintColor(QColor(32, 32, 32, 200));
        m_acrylicBrush->setLuminosityColor(QColor(0, 0, 0, 0));
    } else {
        m_acrylicBrush->setTintColor(QColor(255, 255, 255, 180));
        m_acrylicBrush->setLuminosityColor(QColor(255, 255, 255, 0));
    }
}

void NavigationPanel::setMenu(bool menu)
{
    if (menu == m_isMenu)
        return;
    m_isMenu = menu;
    setProperty("menu", menu);
    // Qt does not re-evaluate a style sheet's property selectors when a property changes; unpolish
    // and polish apply the rules for the new value.
    style()->unpolish(this);
    style()->polish(this);
    update();
    Q_EMIT menuChanged(menu);
}

// Emits nothing: the callers announce the mode themselves, at the moment that suits the width
// change.
void NavigationPanel::setDisplayMode(NavigationDisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    updateTransparentProperty();
}

void NavigationPanel::updateTransparentProperty()
{
    // True only for a menu that can paint acrylic, so both a mode change and the acrylic switch
    // have to come through here.
    const bool wanted = canDrawAcrylic() && m_displayMode == NavigationDisplayMode::Menu;
    if (property("transparent").toBool() == wanted)
        return;
    setProperty("transparent", wanted);
    style()->unpolish(this);
    style()->polish(this);
}

void NavigationPanel::setAcrylicEnabled(bool enabled)
{
    if (enabled == m_acrylicEnabled)
        return;
    m_acrylicEnabled = enabled;
    updateTransparentProperty();
    update();
}

void NavigationPanel::setIndicatorAnimationEnabled(bool enabled)
{
    if (enabled == m_indicatorAnimationEnabled)
        return;
    // stop() does not emit finished, so the end of the slide is run by hand; otherwise the new
    // item would stay marked as about to be selected and never become selected.
    if (!enabled && m_indicator->animation()->state() == QAbstractAnimation::Running) {
        m_indicator->animation()->stop();
        m_indicator->hide();
        onIndicatorAnimationFinished();
    }
    m_indicatorAnimationEnabled = enabled;
}

void NavigationPanel::setExpandWidth(int width)
{
    // The smallest accepted width is 43, which leaves the items 33 px.
    if (width <= 42)
        return;
    m_expandWidth = width;
    for (NavigationWidget *item : findChildren<NavigationWidget *>())
        item->setExpandWidth(width - 10);
    for (QWidget *child : findChildren<QWidget *>()) {
        if (auto *separator = dynamic_cast<NavigationSeparator *>(child)) {
            separator->setSeparatorWidth(width);
            // Setting the same state again is what applies the new width to a separator that is
            // not compact.
            separator->setCompacted(separator->isCompacted());
        }
    }
}

void NavigationPanel::setMenuButtonVisible(bool visible)
{
    m_menuButtonVisible = visible;
    m_menuButton->setVisible(visible);
}

void NavigationPanel::setReturnButtonVisible(bool visible)
{
    m_returnButtonVisible = visible;
    m_returnButton->setVisible(visible);
}

void NavigationPanel::setCollapsible(bool collapsible)
{
    m_collapsible = collapsible;
    // A panel that may not collapse has to stand open, so it is opened now. expand reads
    // m_collapsible to choose the place, which is why the flag is set first.
    if (!collapsible && m_displayMode != NavigationDisplayMode::Expand)
        expand(false);
}

void NavigationPanel::updatePanelWidth(int width)
{
    resize(width, height());
}

void NavigationPanel::setItemsCompacted(bool compacted)
{
    // The registry also covers items nested in tree items, while the walk below sees only direct
    // entries of the three layouts. The walk is needed for headers, separators and the two
    // buttons; done spares registered items a second call.
    QSet<NavigationWidget *> done;
    for (const NavigationItemEntry &entry : std::as_const(m_items)) {
        entry.widget->setCompacted(compacted);
        done.insert(entry.widget);
    }
    for (QVBoxLayout *layout : {m_topLayout, m_scrollLayout, m_bottomLayout}) {
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *widget = layout->itemAt(i)->widget();
            if (auto *separator = dynamic_cast<NavigationSeparator *>(widget)) {
                separator->setCompacted(compacted);
            } else if (auto *item = qobject_cast<NavigationWidget *>(widget); item != nullptr && !done.contains(item)) {
                item->setCompacted(compacted);
            }
        }
    }
}

void NavigationPanel::expand(bool animated)
{
    stopIndicatorAnimation();
    QWidget *top = window();
    // With a minimum expand width of 1000 and an expand width of 400 the threshold is 1000 + 400 -
    // 322 = 1078, so a wider panel needs a wider window to open in place.
    const int threshold = m_minimumExpandWidth + m_expandWidth - panelDefaultExpandWidth;
    const bool inPlace = (top != nullptr && top->width() >= threshold) || !m_collapsible;
    if (inPlace) {
        setDisplayMode(NavigationDisplayMode::Expand);
        setMenu(false);
        setItemsCompacted(false);
        m_isExpanding = true;
    } else {
        setDisplayMode(NavigationDisplayMode::Menu);
        setMenu(true);
        setItemsCompacted(false);
        m_isExpanding = true;
        if (m_homeParent != nullptr && !m_homeParent->isWindow() && m_homeParent == parentWidget()) {
            QWidget *homeWindow = m_homeParent->window();
            // The column's corner is mapped into the window so that the panel appears where the
            // column stands. setParent hides a widget, which is why show() follows.
            const QPoint at = m_homeParent->mapTo(homeWindow, QPoint(0, 0));
            setParent(homeWindow);
            move(at);
        }
        show();
        raise();
    }

    if (animated) {
        // The signal goes out before the first step, so listeners already know the new mode while
        // the width grows.
        Q_EMIT displayModeChanged(m_displayMode);
        m_expandAnimation->stop();
        m_expandAnimation->setStartValue(QRect(pos(), QSize(panelCompactWidth, height())));
        m_expandAnimation->setEndValue(QRect(x(), y(), m_expandWidth, height()));
        if (m_displayMode == NavigationDisplayMode::Menu && canDrawAcrylic())
            m_acrylicBrush->grabImage(QRect(mapToGlobal(QPoint(0, 0)), QSize(m_expandWidth, height())));
        m_expandAnimation->start();
    } else {
        updatePanelWidth(m_expandWidth);
        Q_EMIT displayModeChanged(m_displayMode);
    }
    m_menuButton->setToolTip(tr("Close Navigation"));
}

void NavigationPanel::collapse(bool animated)
{
    // A collapse requested during a running expansion or collapse is dropped; it is neither queued
    // nor does it reverse the animation.
    if (m_expandAnimation->state() == QAbstractAnimation::Running)
        return;
    stopIndicatorAnimation();
    // onExpandAnimationFinished serves both directions and tells them apart by this flag.
    m_isExpanding = false;
    if (animated) {
        m_expandAnimation->setStartValue(geometry());
        m_expandAnimation->setEndValue(QRect(x(), y(), panelCompactWidth, height()));
        m_expandAnimation->start();
    } else {
        completeCollapse();
    }
    m_menuButton->setToolTip(tr("Open Navigation"));
}

// The mode is set before the width, because a watcher that ignores the width in menu mode has to
// accept this last resize. The signal comes last, so listeners find the panel back in its column
// and 48 px wide.
void NavigationPanel::completeCollapse()
{
    setDisplayMode(NavigationDisplayMode::Compact);
    setMenu(false);
    setItemsCompacted(true);
    updatePanelWidth(panelCompactWidth);
    restoreParent();
    Q_EMIT displayModeChanged(NavigationDisplayMode::Compact);
}

void NavigationPanel::onExpandAnimationFinished()
{
    if (m_isExpanding)
        updatePanelWidth(m_expandWidth);
    else
        completeCollapse();
}

void NavigationPanel::toggle()
{
    if (m_displayMode == NavigationDisplayMode::Compact)
        expand(true);
    else
        collapse(true);
}

void NavigationPanel::restoreParent()
{
    // Nothing to undo when there is no column, when the column is itself a window, which expand
    // does not move the panel out of, or when the panel is already back.
    if (m_homeParent == nullptr || m_homeParent->isWindow() || m_homeParent == parentWidget())
        return;
    const int h = height();
    setParent(m_homeParent);
    move(0, 0);
    resize(width(), h);
    show();
}

void NavigationPanel::followWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow != nullptr)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top != nullptr)
        top->installEventFilter(this);
}

bool NavigationPanel::event(QEvent *event)
{
    const bool result = QFrame::event(event);
    switch (event->type()) {
    // When an ancestor moves to another window the panel gets no ParentChange of its own, so the
    // window is checked again when the panel is shown.
    case QEvent::Show:
    case QEvent::ParentChange:
        followWindow();
        break;
    case QEvent::LanguageChange:
        retranslateUi();
        break;
    default:
        break;
    }
    return result;
}

bool NavigationPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Events of a window the panel has left are ignored, and so is everything while collapsing is
    // off.
    if (watched->isWidgetType() && watched == window() && m_collapsible) {
        auto *top = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress && m_displayMode == NavigationDisplayMode::Menu) {
            const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
            // The press position is relative to the window, so the panel's rectangle is mapped
            // there too. A press outside closes the menu and still goes on to its target.
            if (!QRect(mapTo(top, QPoint(0, 0)), size()).contains(point))
                collapse(true);
        } else if (event->type() == QEvent::Resize) {
            const int newWidth = static_cast<QResizeEvent *>(event)->size().width();
            // Below the minimum only an expanded panel closes; a floating menu stays open. From
            // the minimum up, a compact panel opens by itself only if its menu button is hidden,
            // since the user then has no button for it.
            if (newWidth < m_minimumExpandWidth) {
                if (m_displayMode == NavigationDisplayMode::Expand)
                    collapse(true);
            } else if (m_displayMode == NavigationDisplayMode::Compact && !m_menuButtonVisible) {
                expand(true);
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void NavigationPanel::paintEvent(QPaintEvent *event)
{
    if (canDrawAcrylic() && m_displayMode == NavigationDisplayMode::Menu) {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(0, 1, width() - 1, height() - 1), 7, 7);
        // Square corners on the left, where the panel meets the window edge.
        path.addRect(QRectF(0, 8, 8, std::max(0, height() - 16)));
        // The colours are chosen at every paint, so a theme change shows with the next repaint.
        updateAcrylicColor();
        m_acrylicBrush->setClipPath(path.simplified());
        m_acrylicBrush->paint(&painter);
    }
    QFrame::paintEvent(event);
}

NavigationWidget *NavigationPanel::findIndicatorWidget(NavigationWidget *widget) const
{
    if (widget == nullptr)
        return nullptr;
    if (widget->isVisible())
        return widget;
    // An item inside a folded tree item is not visible; its nearest visible ancestor item carries
    // the mark for it.
    for (QWidget *ancestor = widget->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        auto *item = qobject_cast<NavigationWidget *>(ancestor);
        if (item != nullptr && item->isVisible())
            return item;
    }
    return nullptr;
}

QRectF NavigationPanel::indicatorRectFor(NavigationWidget *widget) const
{
    if (widget == nullptr || !widget->isVisible())
        return {};
    // indicatorRect is in the item's own coordinates; the indicator is a child of the panel, so
    // the rectangle is moved into the panel's.
    return widget->indicatorRect().translated(widget->mapTo(this, QPoint(0, 0)));
}

void NavigationPanel::setCurrentItem(const QString &routeKey)
{
    if (routeKey.isEmpty() || m_items.isEmpty() || !m_items.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    // Has to run before the key changes: settling the running slide selects the item of
    // m_currentRouteKey, which must still be that slide's target.
    stopIndicatorAnimation();
    NavigationWidget *oldItem = navigationWidget(m_currentRouteKey);
    m_currentRouteKey = routeKey;
    NavigationWidget *newItem = navigationWidget(routeKey);
    NavigationWidget *oldMark = findIndicatorWidget(oldItem);
    NavigationWidget *newMark = findIndicatorWidget(newItem);

    // The slide needs an old and a new mark that are visible. The first selection has no old item
    // and takes the direct way below.
    if (m_indicatorAnimationEnabled && oldItem != nullptr && oldMark != nullptr && newMark != nullptr) {
        const QRectF start = indicatorRectFor(oldMark);
        const QRectF end = indicatorRectFor(newMark);
        if (start.width() > 0 && start.height() > 0 && end.width() > 0 && end.height() > 0) {
            oldItem->setSelected(false);
            oldMark->setSelected(false);
            // The new item is only announced here; it gets selected when the animation ends after
            // 600 ms, or earlier if the animation is stopped.
            newMark->setAboutSelected(true);
            m_indicator->setIndicatorColor(QColor(), QColor());
            m_indicator->raise();
            m_indicator->setStartRect(start);
            m_indicator->setEndRect(end);
            m_indicator->setGeometry(start.toRect());
            m_indicator->show();
            m_indicator->raise();
            QVariantAnimation *animation = m_indicator->animation();
            animation->stop();
            animation->setDuration(600);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            animation->start();
            return;
        }
    }

    // Without a slide the state is written to all items, so only the one registered under routeKey
    // ends up selected.
    for (const NavigationItemEntry &entry : std::as_const(m_items)) {
        entry.widget->setAboutSelected(false);
        entry.widget->setSelected(entry.routeKey == routeKey);
    }
    if (NavigationWidget *mark = findIndicatorWidget(newItem))
        mark->update();
}

void NavigationPanel::onIndicatorAnimationFinished()
{
    // The key is looked up afresh because the item may have gone during the slide; the lookup then
    // gives null and only the indicator is hidden.
    if (NavigationWidget *current = navigationWidget(m_currentRouteKey)) {
        current->setSelected(true);
        if (NavigationWidget *mark = findIndicatorWidget(current))
            mark->setAboutSelected(false);
    }
    m_indicator->hide();
}

void NavigationPanel::stopIndicatorAnimation()
{
    if (!m_indicatorAnimationEnabled || m_indicator->animation()->state() != QAbstractAnimation::Running)
        return;
    m_indicator->animation()->stop();
    m_indicator->hide();
    onIndicatorAnimationFinished();
}

void NavigationPanel::onItemClicked(NavigationWidget *widget, bool triggeredByUser)
{
    Q_UNUSED(triggeredByUser)
    if (widget == nullptr || widget->routeKey().isEmpty())
        return;
    // Read before anything is emitted: a slot of itemClicked may remove the item, and the widget
    // is not used after the signal.
    const QString routeKey = widget->routeKey();
    const bool selectable = widget->isSelectable();
    if (selectable)
        setCurrentItem(routeKey);
    Q_EMIT itemClicked(routeKey);
    // A menu closes after a choice; an item that cannot be selected leaves it open.
    if (m_displayMode == NavigationDisplayMode::Menu && selectable)
        collapse(true);
}

void NavigationPanel::onReturnClicked()
{
    Q_EMIT returnRequested();
}

void NavigationPanel::removeWidget(const QString &routeKey)
{
    if (!m_items.contains(routeKey))
        return;
    stopIndicatorAnimation();
    const NavigationItemEntry entry = m_items.take(routeKey);
    if (routeKey == m_currentRouteKey)
        m_currentRouteKey.clear();
    NavigationWidget *removed = entry.widget;
    disconnect(removed, &QObject::destroyed, this, nullptr);
    for (auto it = m_items.begin(); it != m_items.end();) {
        // Items nested in the removed one are deleted with it, so their entries go now, along with
        // the current key if one of them was selected.
        if (removed->isAncestorOf(it->widget)) {
            if (it.key() == m_currentRouteKey)
                m_currentRouteKey.clear();
            disconnect(it->widget, &QObject::destroyed, this, nullptr);
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
    auto *tree = qobject_cast<NavigationTreeWidget *>(removed);
    NavigationTreeWidget *parentTree = entry.parentRouteKey.isEmpty() ? nullptr : widget(entry.parentRouteKey);
    if (tree != nullptr && parentTree != nullptr) {
        parentTree->removeChild(tree);
    } else {
        // The entry does not store the position, so all three layouts are asked; removing a widget
        // that a layout does not hold has no effect.
        m_scrollLayout->removeWidget(removed);
        m_topLayout->removeWidget(removed);
        m_bottomLayout->removeWidget(removed);
    }
    // The item may be inside its own click; it goes at once from view and later from memory.
    removed->hide();
    removed->deleteLater();
}

} // namespace LumoraQt
