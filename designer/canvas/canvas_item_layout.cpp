// Containers: layout modes, the arrangement of children and membership.
#include "designer/canvas/canvas_item.h"

#include "core/catalog/widget_meta.h"
#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <algorithm>

namespace tmsl {

namespace {

// Decides where a container puts its children and which container holds a child. layoutMode
// derives a mode word from the container's type and properties, relayoutChildren or relayoutPages
// selects the children, and arrangeChildren positions them in canvasChildren order. Membership is
// kept twice, as canvasChildren with parentContainer and as the graphics parent, so addChild and
// removeChild change both before arranging this container again.
constexpr qreal kMargin = 8;

} // namespace

QString CanvasItem::layoutMode(int page) const
{
    const QString &type = meta->type;
    if (type == QLatin1String("HBoxLayout"))
        return LayoutMode::Horizontal;
    if (type == QLatin1String("VBoxLayout") || type == QLatin1String("GroupBox"))
        return LayoutMode::Vertical;
    if (type == QLatin1String("FlexLayout"))
        return propertyValue(QStringLiteral("direction")).toString() == QLatin1String("column") ? LayoutMode::FlexColumn
                                                                                               : LayoutMode::Flex;
    // The fallback applies whenever the value is not a string, so a card container without a
    // stored or default layout is free.
    if (type == QLatin1String("CardContainer"))
        return propertyValue(QStringLiteral("layout")).toString(LayoutMode::Free);
    if (type == QLatin1String("TabWidget")) {
        // Only the item's own keys count: the catalogue has no default per page.
        const int shown = page < 0 ? editorPage : page;
        // With editorPage 2, page -1 reads "_tabLayout_2".
        return properties.value(QStringLiteral("_tabLayout_%1").arg(shown)).toString(LayoutMode::Free);
    }
    return LayoutMode::Free;
}

bool CanvasItem::isFreeLayout() const
{
    return layoutMode(-1) == LayoutMode::Free;
}

bool CanvasItem::widthManagedByLayout() const
{
    // The child's own tabIndex is passed, so the answer also holds for a child on a page that is
    // not shown; containers without pages ignore it.
    return parentContainer && parentContainer->layoutMode(tabIndex) == LayoutMode::Vertical;
}

// In a page container only the editor page is arranged; children of other pages keep their
// positions until relayoutPages runs or their page is arranged.
void CanvasItem::relayoutChildren()
{
    QList<CanvasItem *> shown;
    if (isTabWidget()) {
        updatePageVisibility();
        for (CanvasItem *child : std::as_const(canvasChildren)) {
            if (child->tabIndex == editorPage)
                shown.append(child);
        }
    } else {
        shown = canvasChildren;
        // A child that addChild takes over from a hidden page is still invisible, and this is what
        // shows it again.
        for (CanvasItem *child : std::as_const(shown))
            child->setVisible(true);
    }
    arrangeChildren(shown, layoutMode(-1));
}

void CanvasItem::relayoutPages()
{
    if (!isTabWidget()) {
        relayoutChildren();
        return;
    }
    updatePageVisibility();
    const int pages = tabPageNames().size();
    for (int page = 0; page < pages; ++page) {
        QList<CanvasItem *> onPage;
        for (CanvasItem *child : std::as_const(canvasChildren)) {
            if (child->tabIndex == page)
                onPage.append(child);
        }
        arrangeChildren(onPage, layoutMode(page));
    }
}

// Movability is set here too because setEditorPage calls this without arranging anything; hidden
// children get theirs when their page is shown or arranged.
void CanvasItem::updatePageVisibility()
{
    const bool free = isFreeLayout();
    for (CanvasItem *child : std::as_const(canvasChildren)) {
        const bool visible = child->tabIndex == editorPage;
        child->setVisible(visible);
        if (visible)
            child->setFlag(ItemIsMovable, free);
    }
}

void CanvasItem::arrangeChildren(const QList<CanvasItem *> &children, const QString &mode)
{
    const bool free = mode == LayoutMode::Free;
    // The flag is set before the early return, so switching to free makes children movable again
    // and leaves them where the last arrangement put them.
    for (CanvasItem *child : children)
        child->setFlag(ItemIsMovable, free);
    if (free)
        return;

    const QJsonValue spacingValue = propertyValue(QStringLiteral("spacing"));
    // Only a non-number falls back to 8; a stored 0 packs the children edge to edge.
    const qreal spacing = spacingValue.isDouble() ? spacingValue.toDouble() : 8;
    // The content top comes from the live widget, so arranging in any mode but free builds the
    // widget if it is still waiting.
    qreal top = hostedWidget()->contentTop();
    if (meta->type == QLatin1String("CardContainer") && top <= kMargin)
        top = kMargin;
    const qreal width = itemSize.width();
    const qreal height = itemSize.height();

    // A container never grows to its children: whatever does not fit reaches past its edges.
    if (mode == LayoutMode::Horizontal) {
        qreal x = kMargin;
        for (CanvasItem *child : children) {
            child->setPos(x, top);
            x += child->itemSize.width() + spacing;
        }
    } else if (mode == LayoutMode::Vertical) {
        qreal y = top;
        for (CanvasItem *child : children) {
            child->setPos(kMargin, y);
            // The width is fitted before the height is read, so a height that changes with the
            // width counts for the next child's position. A container 200 wide gives 184.
            child->fitWidth(width - 2 * kMargin);
            y += child->itemSize.height() + spacing;
        }
    } else if (mode == LayoutMode::Flex) {
        qreal x = kMargin;
        qreal y = top;
        qreal rowHeight = 0;
        for (CanvasItem *child : children) {
            // With width 200, spacing 8 and children 80 wide, the first two stand at 8 and 96; the
            // third would reach 184 + 80 = 264, past 192, and starts a new row. Testing x first
            // keeps a child wider than the container from leaving an empty row above itself.
            if (x > kMargin && x + child->itemSize.width() > width - kMargin) {
                y += rowHeight + spacing;
                x = kMargin;
                rowHeight = 0;
            }
            child->setPos(x, y);
            x += child->itemSize.width() + spacing;
            rowHeight = std::max(rowHeight, child->itemSize.height());
        }
    } else if (mode == LayoutMode::FlexColumn) {
        qreal x = kMargin;
        qreal y = top;
        qreal columnWidth = 0;
        for (CanvasItem *child : children) {
            // The same wrapping, turned by 90 degrees: with top 30, height 200, spacing 8 and
            // children 70 high, y runs 30, 108, and the third (186 + 70 > 192) opens the next
            // column.
            if (y > top && y + child->itemSize.height() > height - kMargin) {
                x += columnWidth + spacing;
                y = top;
                columnWidth = 0;
            }
            child->setPos(x, y);
            y += child->itemSize.height() + spacing;
            columnWidth = std::max(columnWidth, child->itemSize.width());
        }
    }
}

// ---- Membership ----

void CanvasItem::addChild(CanvasItem *child, int page, const QPointF *position)
{
    // Taking in an ancestor would close the parentContainer chain into a ring, and the climb in
    // isAncestorOf would not end.
    if (!child || child == this || child->isAncestorOf(this) || child->parentContainer == this)
        return;
    // Painting builds the widgets of leaves only: an item's first paint draws its new proxy itself,
    // which for an item with children the pass would draw a second time.
    hostedWidget();
    // Read while the child still has its old graphics parent, since its scene position depends on
    // it.
    const QPointF local = position ? *position : mapFromScene(child->scenePos());
    if (CanvasItem *previous = child->parentContainer) {
        // Leaves the old list before that container arranges, so the remaining children close the
        // gap.
        previous->canvasChildren.removeOne(child);
        previous->relayoutChildren();
    }
    child->parentContainer = this;
    child->setParentItem(this);
    child->setPos(local);
    child->setGridSize(gridSize);
    canvasChildren.append(child);
    if (isTabWidget())
        child->tabIndex = clampTabIndex(page < 0 ? editorPage : page, tabPageNames().size());
    else
        child->tabIndex = 0;
    // In an arranged mode this replaces the position set above; only a free container keeps it.
    relayoutChildren();
}

void CanvasItem::removeChild(CanvasItem *child)
{
    if (!child || child->parentContainer != this)
        return;
    // Qt keeps the local position when the parent changes, so the scene position is saved first
    // and becomes the position of the top-level item: (10, 10) in an untransformed container at
    // (100, 50) ends at (110, 60).
    const QPointF scenePosition = child->scenePos();
    canvasChildren.removeOne(child);
    child->parentContainer = nullptr;
    child->setParentItem(nullptr);
    child->setPos(scenePosition);
    child->tabIndex = 0;
    // An arranged mode may have locked the child and a hidden page may have hidden it; neither
    // applies at top level.
    child->setFlag(ItemIsMovable, true);
    child->setVisible(true);
    relayoutChildren();
}

bool CanvasItem::moveChildBy(CanvasItem *child, int step)
{
    if (!child || child->parentContainer != this || step == 0)
        return false;
    // canvasChildren mixes the pages, so the neighbour is looked up among children of the same
    // page only.
    QList<CanvasItem *> siblings;
    for (CanvasItem *candidate : std::as_const(canvasChildren)) {
        if (!isTabWidget() || candidate->tabIndex == child->tabIndex)
            siblings.append(candidate);
    }
    const qsizetype at = siblings.indexOf(child);
    const qsizetype neighbourAt = step < 0 ? at - 1 : at + 1;
    if (neighbourAt < 0 || neighbourAt >= siblings.size())
        return false;
    CanvasItem *neighbour = siblings.at(neighbourAt);
    // Children of other pages lying between the two keep their places: in A (page 0), B (page 1),
    // C (page 0), moving C back gives C, B, A.
    canvasChildren.swapItemsAt(canvasChildren.indexOf(child), canvasChildren.indexOf(neighbour));
    // The saved order is also the drawing order.
    if (step < 0)
        child->stackBefore(neighbour);
    else
        neighbour->stackBefore(child);
    relayoutChildren();
    return true;
}

bool CanvasItem::isAncestorOf(const CanvasItem *item) const
{
    if (!item)
        return false;
    // Climbs from the item, so the cost is its nesting depth and not the size of this subtree.
    for (const CanvasItem *container = item->parentContainer; container; container = container->parentContainer) {
        if (container == this)
            return true;
    }
    return false;
}

} // namespace tmsl
