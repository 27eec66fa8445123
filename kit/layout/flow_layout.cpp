/*
 * Arranges items from left to right in rows that wrap at the available width, either directly or
 * by sliding widgets to their new places. A layout pass collects a row, then places it once its
 * height is known, because vertical alignment depends on the tallest item. With animation on,
 * placing only updates the end values of per-widget animations, and the shared group is restarted
 * once after the last row. The adaptive variant replaces wrapping by width with a computed number
 * of equal columns, but uses the same row placement and restart.
 */
#include "kit/layout/flow_layout.h"

#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace LumoraQt {

namespace {

// Long enough to fold the geometry changes of a window resize into one pass.
constexpr int flowRelayoutDelayMs = 80;

} // namespace

// ---- FlowLayout ----

FlowLayout::FlowLayout(QWidget *parent, bool animated, bool tight)
    : QLayout(parent)
    , m_animationGroup(new QParallelAnimationGroup(this))
    , m_relayoutTimer(new QTimer(this))
    , m_animationEnabled(animated)
    , m_tight(tight)
{
    // Single shot, so a burst of geometry changes ends in one pass, which reads the latest
    // rectangle from geometry().
    m_relayoutTimer->setSingleShot(true);
    connect(m_relayoutTimer, &QTimer::timeout, this, [this] { doLayout(geometry(), true); });
    if (parent) {
        m_watchedWidget = parent;
        parent->installEventFilter(this);
    }
}

FlowLayout::FlowLayout(bool animated, QWidget *parent)
    : FlowLayout(parent, animated, false)
{
}

FlowLayout::FlowLayout(int margin, int horizontalSpacing, int verticalSpacing, QWidget *parent, bool animated,
                       bool tight)
    : FlowLayout(parent, animated, tight)
{
    setContentsMargins(margin, margin, margin, margin);
    m_horizontalSpacing = horizontalSpacing;
    m_verticalSpacing = verticalSpacing;
}

// Runs while the animation group still exists, since takeAt removes each widget's animation from
// it.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

bool FlowLayout::eventFilter(QObject *watched, QEvent *event)
{
    // Tight packing sees widgets as hidden until their window shows, so the show lays out again.
    if (watched == m_watchedWidget && event->type() == QEvent::Show)
        doLayout(geometry(), true);
    return QLayout::eventFilter(watched, event);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    if (!item)
        return;
    m_items.append(item);
    setupAnimationForItem(item);
}

// The index is clamped, so a negative one puts the widget first and one past the end appends it.
void FlowLayout::insertWidget(int index, QWidget *widget)
{
    if (!widget)
        return;
    // Done before the animation is set up, which looks at the widget's parent to find the widget
    // to watch.
    addChildWidget(widget);
    auto *item = new QWidgetItem(widget);
    m_items.insert(std::clamp(index, 0, int(m_items.size())), item);
    setupAnimationForItem(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// The caller owns the returned item. The animation goes with it, so a widget taken out is no
// longer moved by this layout.
QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    removeAnimationForWidget(item->widget());
    invalidate();
    return item;
}

// Deletes the item but not the widget, which keeps its parent and is handed back. For an item
// without a widget the answer is null, although the item is gone all the same.
QWidget *FlowLayout::takeWidgetAt(int index)
{
    QLayoutItem *item = takeAt(index);
    if (!item)
        return nullptr;
    QWidget *widget = item->widget();
    delete item;
    invalidate();
    return widget;
}

// Takes out the first item holding the widget and returns the widget, or null when the layout does
// not hold it.
QWidget *FlowLayout::removeWidget(QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items.at(index)->widget() == widget)
            return takeWidgetAt(index);
    }
    return nullptr;
}

// The widgets survive as children of their parent; takeAllWidgets is the one that also deletes
// them.
void FlowLayout::removeAllWidgets()
{
    while (!m_items.isEmpty())
        takeWidgetAt(0);
}

void FlowLayout::takeAllWidgets()
{
    while (!m_items.isEmpty()) {
        // Items without a widget give null here and need nothing more, as takeWidgetAt has already
        // deleted them.
        if (QWidget *widget = takeWidgetAt(0))
            widget->deleteLater();
    }
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A pass without apply touches neither the items nor the animations.
    return const_cast<FlowLayout *>(this)->doLayout(QRect(0, 0, width, 0), false);
}

// The largest single minimum in each direction, because a row can shrink to one item; the height
// of all rows comes from heightForWidth.
QSize FlowLayout::minimumSize() const
{
    QSize size(-1, -1);
    for (QLayoutItem *item : m_items) {
        if (!shouldSkipItem(item))
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    // Must come first: it stores the rectangle that the delayed pass reads back through
    // geometry(). Each further call restarts the timer, so the pass waits until the changes pause.
    QLayout::setGeometry(rect);
    if (m_animationEnabled)
        m_relayoutTimer->start(flowRelayoutDelayMs);
    else
        doLayout(rect, true);
}

// Only tight mode skips, and only widgets; items without a widget keep their room.
bool FlowLayout::shouldSkipItem(QLayoutItem *item) const
{
    return m_tight && item->widget() && !item->widget()->isVisible();
}

// Takes the larger value in each direction: a hint of 80 x 20 with a minimum of 60 x 30 gives 80 x
// 30.
QSize FlowLayout::itemLayoutSize(QLayoutItem *item)
{
    return item->sizeHint().expandedTo(item->minimumSize());
}

// The item's own vertical alignment wins over the layout's. In a row at y 100 that is 40 high, an
// item of height 20 goes to 120 at the bottom, 110 in the centre and 100 otherwise; baseline
// counts as top.
int FlowLayout::alignedItemY(QLayoutItem *item, int rowTop, int rowHeight, int itemHeight) const
{
    constexpr Qt::Alignment verticalParts = Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter | Qt::AlignBaseline;
    Qt::Alignment alignment = item->alignment() & verticalParts;
    if (!alignment)
        alignment = m_verticalAlignment;
    if (alignment & Qt::AlignBottom)
        return rowTop + rowHeight - itemHeight;
    if (alignment & Qt::AlignVCenter)
        return rowTop + (rowHeight - itemHeight) / 2;
    return rowTop;
}

// Sets changed when an animation gets a new end value and never clears it, so one flag can gather
// the result of all rows in a pass.
void FlowLayout::placeRow(const QList<Placement> &row, int rowTop, int rowHeight, bool &changed)
{
    for (const Placement &placement : row) {
        const QRect target(placement.x, alignedItemY(placement.item, rowTop, rowHeight, placement.height),
                           placement.width, placement.height);
        QPropertyAnimation *animation =
            m_animationEnabled ? m_animations.value(placement.item->widget(), nullptr) : nullptr;
        // Reached with animation off and for items that have no widget; these jump straight to
        // their place.
        if (!animation) {
            placement.item->setGeometry(target);
            continue;
        }
        // The widget is left where it is; the restarted group slides it to the new end value.
        if (animation->endValue().toRect() != target) {
            animation->stop();
            animation->setEndValue(target);
            changed = true;
        }
    }
}

// Restarting the whole group on every pass would begin running slides again with the full
// duration, so a pass that moved no target leaves them alone. KeepWhenStopped keeps the group for
// the next run.
void FlowLayout::restartAnimations(bool changed)
{
    if (!m_animationEnabled || !changed)
        return;
    m_animationGroup->stop();
    m_animationGroup->start(QAbstractAnimation::KeepWhenStopped);
}

// With 220 px, no margins, spacing 10 and items 60 wide, x runs through 0, 70 and 140; the fourth
// item would end at 270, beyond 219, and opens a new row. Returns the height used including
// margins, whether or not anything was placed.
int FlowLayout::doLayout(const QRect &rect, bool apply)
{
    const QMargins margins = contentsMargins();
    int x = rect.x() + margins.left();
    int y = rect.y() + margins.top();
    const int right = rect.right() - margins.right();
    QList<Placement> row;
    int rowHeight = 0;
    bool changed = false;
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (shouldSkipItem(item))
            continue;
        const QSize size = itemLayoutSize(item);
        // right is the last pixel column, so an item ending exactly at the edge wraps too.
        if (!row.isEmpty() && x + size.width() > right) {
            if (apply)
                placeRow(row, y, rowHeight, changed);
            x = rect.x() + margins.left();
            y += rowHeight + m_verticalSpacing;
            row.clear();
            rowHeight = 0;
        }
        row.append({item, size.width(), size.height(), x});
        x += size.width() + m_horizontalSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The loop places a row only when the next one begins, so the last row is still waiting here.
    if (apply)
        placeRow(row, y, rowHeight, changed);
    restartAnimations(changed);
    return y + rowHeight + margins.bottom() - rect.y();
}

void FlowLayout::setHorizontalSpacing(int spacing)
{
    if (spacing == m_horizontalSpacing)
        return;
    m_horizontalSpacing = spacing;
    invalidate();
}

void FlowLayout::setVerticalSpacing(int spacing)
{
    if (spacing == m_verticalSpacing)
        return;
    m_verticalSpacing = spacing;
    invalidate();
}

// Reduces any combination to one of three values: bottom wins over centre, and everything else
// becomes top.
void FlowLayout::setVerticalAlignment(Qt::Alignment alignment)
{
    Qt::Alignment stored = Qt::AlignTop;
    if (alignment & Qt::AlignBottom)
        stored = Qt::AlignBottom;
    else if (alignment & Qt::AlignVCenter)
        stored = Qt::AlignVCenter;
    if (stored == m_verticalAlignment)
        return;
    m_verticalAlignment = stored;
    invalidate();
}

void FlowLayout::setTight(bool tight)
{
    if (tight == m_tight)
        return;
    m_tight = tight;
    invalidate();
}

// Applies to the existing animations as well as to later ones; a negative duration becomes 0.
void FlowLayout::setAnimation(int durationMs, QEasingCurve::Type easing)
{
    m_animationEasing = easing;
    m_animationDuration = std::max(0, durationMs);
    for (QPropertyAnimation *animation : std::as_const(m_animations)) {
        animation->setDuration(m_animationDuration);
        animation->setEasingCurve(m_animationEasing);
    }
}

void FlowLayout::setAnimationEnabled(bool enabled)
{
    if (enabled == m_animationEnabled)
        return;
    m_animationEnabled = enabled;
    // Items added while animation was off have no animation yet; those that already have one are
    // passed over in setupAnimationForItem.
    if (enabled) {
        for (QLayoutItem *item : std::as_const(m_items))
            setupAnimationForItem(item);
    } else {
        // The animations stay in the map but stop, so none keeps moving a widget that is now
        // placed directly.
        m_animationGroup->stop();
        for (QPropertyAnimation *animation : std::as_const(m_animations))
            animation->stop();
    }
    invalidate();
}

void FlowLayout::setupAnimationForItem(QLayoutItem *item)
{
    if (!item || !item->widget() || !m_animationEnabled)
        return;
    QWidget *widget = item->widget();
    // A layout built without a parent learns here which widget to watch for its show event.
    if (!m_watchedWidget && widget->parentWidget()) {
        m_watchedWidget = widget->parentWidget();
        m_watchedWidget->installEventFilter(this);
    }
    if (m_animations.contains(widget))
        return;
    // No start value: every run starts from wherever the widget is at that moment.
    auto *animation = new QPropertyAnimation(widget, "geometry", this);
    animation->setDuration(m_animationDuration);
    animation->setEasingCurve(m_animationEasing);
    // placeRow compares its target with this value, so the first placement away from the origin
    // counts as a change and starts the slide.
    animation->setEndValue(QRect(QPoint(0, 0), widget->size()));
    m_animationGroup->addAnimation(animation);
    m_animations.insert(widget, animation);
}

// Does nothing for a widget that never got an animation, as happens when it was added with
// animation off.
void FlowLayout::removeAnimationForWidget(QWidget *widget)
{
    if (!widget)
        return;
    QPropertyAnimation *animation = m_animations.take(widget);
    if (!animation)
        return;
    m_animationGroup->removeAnimation(animation);
    // The group lets go of it; back under the layout, it cannot outlive it unowned.
    animation->setParent(this);
    animation->deleteLater();
}

// ---- AdaptiveFlowLayout ----

AdaptiveFlowLayout::AdaptiveFlowLayout(QWidget *parent, bool animated, bool tight)
    : FlowLayout(parent, animated, tight)
{
}

AdaptiveFlowLayout::AdaptiveFlowLayout(bool animated, QWidget *parent)
    : FlowLayout(parent, animated, false)
{
}

AdaptiveFlowLayout::AdaptiveFlowLayout(int margin, int horizontalSpacing, int verticalSpacing, QWidget *parent,
                                       bool animated, bool tight)
    : FlowLayout(parent, animated, tight)
{
    setContentsMargins(margin, margin, margin, margin);
    setHorizontalSpacing(horizontalSpacing);
    setVerticalSpacing(verticalSpacing);
}

// Columns come first, then the width they share. With 480 px available, spacing 10 and a minimum
// width of 100, (480 + 10) / (100 + 10) gives 4 columns, and (480 - 30) / 4 gives items 112 wide;
// the rest of the division stays free at the right.
int AdaptiveFlowLayout::doLayout(const QRect &rect, bool apply)
{
    const QMargins margins = contentsMargins();
    const int hs = horizontalSpacing();
    const int available = std::max(0, rect.width() - margins.left() - margins.right());
    int columns = 1;
    int itemWidth = available;
    // Guards the division: a negative spacing can cancel out the minimum width, and one column is
    // used then.
    if (m_widgetMinimumWidth + hs > 0) {
        columns = (available + hs) / (m_widgetMinimumWidth + hs);
        // A single column takes the whole available width, even when that is below the minimum.
        if (columns < 2)
            columns = 1;
        else
            itemWidth = (available - (columns - 1) * hs) / columns;
    }
    // The limit narrows the items but does not add columns, so room may remain at the right.
    if (m_widgetMaximumWidth >= 1)
        itemWidth = std::min(itemWidth, m_widgetMaximumWidth);

    int x = rect.x() + margins.left();
    int y = rect.y() + margins.top();
    QList<Placement> row;
    int rowHeight = 0;
    bool changed = false;
    for (int index = 0; index < count(); ++index) {
        QLayoutItem *item = itemAt(index);
        if (shouldSkipItem(item))
            continue;
        // Rows break by the number of placed items, not by width; skipped items use up no column.
        if (row.size() >= columns) {
            if (apply)
                placeRow(row, y, rowHeight, changed);
            x = rect.x() + margins.left();
            y += rowHeight + verticalSpacing();
            row.clear();
            rowHeight = 0;
        }
        const int height = itemLayoutSize(item).height();
        row.append({item, itemWidth, height, x});
        x += itemWidth + hs;
        rowHeight = std::max(rowHeight, height);
    }
    if (apply)
        placeRow(row, y, rowHeight, changed);
    restartAnimations(changed);
    return y + rowHeight + margins.bottom() - rect.y();
}

// Keeps the width at 1 or more, so with a spacing of 0 or more the column count always has a
// positive divisor.
void AdaptiveFlowLayout::setWidgetMinimumWidth(int width)
{
    width = std::max(1, width);
    if (width == m_widgetMinimumWidth)
        return;
    m_widgetMinimumWidth = width;
    invalidate();
}

// All values below 1 are stored as -1, meaning no limit, so switching between them causes no new
// layout.
void AdaptiveFlowLayout::setWidgetMaximumWidth(int width)
{
    if (width < 1)
        width = -1;
    if (width == m_widgetMaximumWidth)
        return;
    m_widgetMaximumWidth = width;
    invalidate();
}

void AdaptiveFlowLayout::clearWidgetMaximumWidth()
{
    setWidgetMaximumWidth(-1);
}

} // namespace LumoraQt
