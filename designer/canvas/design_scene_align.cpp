// The movable top-level selection and the alignment commands of the design scene.
#include "designer/canvas/design_scene.h"

#include "designer/canvas/canvas_item.h"

#include <QRectF>
#include <QSet>

#include <algorithm>
#include <limits>

namespace tmsl {

// Walks each selected item's whole parentContainer chain, so a child is left out even when the
// selected container sits several levels up; align relies on this to place no item whose ancestor
// it also places.
QList<CanvasItem *> DesignScene::movableTopSelection() const
{
    const QList<CanvasItem *> selected = selectedCanvasItems();
    const QSet<const CanvasItem *> chosen(selected.cbegin(), selected.cend());
    QList<CanvasItem *> movable;
    for (CanvasItem *item : selected) {
        if (!(item->flags() & QGraphicsItem::ItemIsMovable))
            continue;
        bool carried = false;
        // A selected ancestor that cannot move does not count: it carries nothing, so its movable
        // child stays in the result.
        for (CanvasItem *up = item->parentContainer; up && !carried; up = up->parentContainer)
            carried = chosen.contains(up) && (up->flags() & QGraphicsItem::ItemIsMovable);
        if (!carried)
            movable.append(item);
    }
    return movable;
}

// Works in scene coordinates, so items from different containers line up with each other; all
// targets are computed before the first item moves.
void DesignScene::align(Alignment alignment)
{
    const QList<CanvasItem *> items = movableTopSelection();
    const bool distribute =
        alignment == Alignment::DistributeHorizontally || alignment == Alignment::DistributeVertically;
    // Distribution keeps both outer edges in place and needs a third item between them; with fewer
    // items nothing moves and no signal goes out.
    if (items.size() < (distribute ? 3 : 2))
        return;

    QList<QRectF> rects;
    rects.reserve(items.size());
    qreal left = std::numeric_limits<qreal>::max();
    qreal top = left;
    // lowest(), not min(), which for a floating type is the smallest positive value and would give
    // wrong bounds for items at negative coordinates.
    qreal right = std::numeric_limits<qreal>::lowest();
    qreal bottom = right;
    for (const CanvasItem *item : items) {
        const QRectF rect(item->scenePos(), item->itemSize);
        rects.append(rect);
        left = std::min(left, rect.left());
        top = std::min(top, rect.top());
        right = std::max(right, rect.right());
        bottom = std::max(bottom, rect.bottom());
    }

    QList<QPointF> targets;
    targets.reserve(items.size());
    for (const QRectF &rect : std::as_const(rects))
        targets.append(rect.topLeft());

    if (distribute) {
        const bool horizontal = alignment == Alignment::DistributeHorizontally;
        QList<qsizetype> order(items.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorts indexes rather than rects, so that targets stay parallel to items; equal edges
        // keep their selection order.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return horizontal ? rects[a].left() < rects[b].left() : rects[a].top() < rects[b].top();
        });
        qreal extents = 0;
        for (const QRectF &rect : std::as_const(rects))
            extents += horizontal ? rect.width() : rect.height();
        const qreal span = horizontal ? right - left : bottom - top;
        // Widths 10, 20 and 30 at x 0, 15 and 70 span 100, leaving a gap of (100 - 60) / 2 = 20
        // and places 0, 30 and 70. The gap turns negative when the extents exceed the span, and
        // the items then overlap evenly.
        const qreal gap = (span - extents) / qreal(items.size() - 1);
        qreal cursor = horizontal ? left : top;
        for (const qsizetype index : std::as_const(order)) {
            if (horizontal)
                targets[index].setX(cursor);
            else
                targets[index].setY(cursor);
            cursor += (horizontal ? rects[index].width() : rects[index].height()) + gap;
        }
    } else {
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const QRectF &rect = rects[i];
            QPointF &target = targets[i];
            switch (alignment) {
            case Alignment::AlignLeft: target.setX(left); break;
            case Alignment::AlignRight: target.setX(right - rect.width()); break;
            case Alignment::AlignTop: target.setY(top); break;
            case Alignment::AlignBottom: target.setY(bottom - rect.height()); break;
            // Bounds 0 to 100 and a width of 40 give x = 30.
            case Alignment::AlignHorizontalCenter: target.setX((left + right - rect.width()) / 2); break;
            case Alignment::AlignVerticalCenter: target.setY((top + bottom - rect.height()) / 2); break;
            default: break;
            }
        }
    }

    QList<CanvasItem *> containers;
    for (qsizetype i = 0; i < items.size(); ++i) {
        CanvasItem *item = items[i];
        QGraphicsItem *parent = item->parentItem();
        // setPos takes parent coordinates, hence the mapping for nested items.
        item->setPos(parent ? parent->mapFromScene(targets[i]) : targets[i]);
        if (item->parentContainer && !containers.contains(item->parentContainer))
            containers.append(item->parentContainer);
    }
    // Each container is laid out once, after all items have their new places.
    for (CanvasItem *container : std::as_const(containers))
        container->relayoutChildren();
    // One signal covers the whole command, even if every item was already in place.
    Q_EMIT modified(QString());
}

} // namespace tmsl
