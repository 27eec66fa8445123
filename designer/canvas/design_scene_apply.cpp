// Bringing the canvas to a stored tree by rebuilding only what differs.

#include "designer/canvas/design_scene.h"

#include "designer/canvas/canvas_item.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QSet>

#include <algorithm>
#include <optional>

namespace tmsl {

namespace {

// The node without its position: two nodes equal this way differ by a move alone.
QJsonObject withoutPosition(QJsonObject node)
{
    QJsonObject geometry = node.value(QLatin1String("geometry")).toObject();
    geometry.remove(QLatin1String("x"));
    geometry.remove(QLatin1String("y"));
    node.insert(QLatin1String("geometry"), geometry);
    return node;
}

} // namespace

bool DesignScene::landsOnTop(const CanvasItem *item, const QList<CanvasItem *> &stack)
{
    if (item->parentItem() || (item->flags() & QGraphicsItem::ItemStacksBehindParent))
        return false;
    if (stack.isEmpty())
        return true;
    const CanvasItem *top = stack.constLast();
    return !(top->flags() & QGraphicsItem::ItemStacksBehindParent) && item->zValue() >= top->zValue();
}

bool DesignScene::applyWidgets(const QJsonArray &widgets, QString *error, QList<CanvasItem *> *changedRoots)
{
    if (changedRoots)
        changedRoots->clear();
    const QList<CanvasItem *> roots = topLevelItems();
    const bool stackKnown = m_topLevelKnown;
    QHash<QString, QList<CanvasItem *>> rootsById;
    for (CanvasItem *root : roots)
        rootsById[root->id].append(root);

    QList<CanvasItem *> wanted;
    wanted.reserve(widgets.size());
    QList<CanvasItem *> built;
    QSet<CanvasItem *> kept;
    // Items only moved to their stored place, and where they were: a failure puts them back.
    QList<QPair<CanvasItem *, QPointF>> moved;
    for (const QJsonValue &element : widgets) {
        const QJsonObject node = element.toObject();
        CanvasItem *same = nullptr;
        CanvasItem *movable = nullptr;
        const auto candidates = rootsById.constFind(node.value(QLatin1String("id")).toString());
        if (candidates != rootsById.cend()) {
            for (CanvasItem *candidate : *candidates) {
                if (kept.contains(candidate))
                    continue;
                const QJsonObject current = candidate->toJson();
                if (current == node) {
                    same = candidate;
                    break;
                }
                if (!movable && withoutPosition(current) == withoutPosition(node))
                    movable = candidate;
            }
        }
        // Undoing a move of many widgets moves them back instead of building each anew; a place
        // the item does not take exactly (a position out of range, say) builds it after all.
        if (!same && movable) {
            const QPointF before = movable->pos();
            const QJsonObject geometry = node.value(QLatin1String("geometry")).toObject();
            movable->setPos(geometry.value(QLatin1String("x")).toDouble(), geometry.value(QLatin1String("y")).toDouble());
            if (movable->toJson() == node) {
                same = movable;
                moved.append({movable, before});
            } else {
                movable->setPos(before);
            }
        }
        if (same) {
            kept.insert(same);
            wanted.append(same);
            continue;
        }
        CanvasItem *item = buildWholeItem(node, error);
        // As in loadWidgets: a tree that cannot be built whole leaves the canvas as it was.
        if (!item) {
            qDeleteAll(built);
            for (const auto &[back, position] : std::as_const(moved))
                back->setPos(position);
            return false;
        }
        built.append(item);
        wanted.append(item);
    }
    if (changedRoots) {
        *changedRoots = built;
        for (const auto &[item, position] : std::as_const(moved))
            changedRoots->append(item);
    }
    if (built.isEmpty() && wanted == roots)
        return true;

    highlightDropTarget(nullptr);
    m_dropTarget = nullptr;
    // The selection goes first, while every item is whole (see clearAll).
    clearSelection();
    // The stack is followed as in a paste, instead of sorting every graphics item again.
    std::optional<QList<CanvasItem *>> stack;
    if (stackKnown) {
        stack.emplace();
        stack->reserve(wanted.size());
    }
    for (CanvasItem *root : roots) {
        if (!kept.contains(root))
            delete root;
        else if (stack)
            stack->append(root);
    }
    AdoptionBatch batch(*this);
    for (CanvasItem *item : std::as_const(built)) {
        addItem(item);
        adopt(item);
        if (stack) {
            if (landsOnTop(item, *stack))
                stack->append(item);
            else
                stack.reset();
        }
    }
    batch.settle();
    if (stack && m_itemsDestroying == 0) {
        m_topLevel = std::move(*stack);
        m_topLevelKnown = true;
    }
    // New items land on top; stack every item just below the next one so the order is the tree's.
    if (topLevelItems() != wanted) {
        for (qsizetype index = wanted.size() - 2; index >= 0; --index)
            wanted.at(index)->stackBefore(wanted.at(index + 1));
        forgetTopLevelItems();
        // At one z, stackBefore leaves exactly that order.
        const bool oneZ = std::all_of(wanted.cbegin(), wanted.cend(), [&wanted](const CanvasItem *item) {
            return item->zValue() == wanted.constFirst()->zValue()
                && !(item->flags() & QGraphicsItem::ItemStacksBehindParent);
        });
        if (oneZ && m_itemsDestroying == 0) {
            m_topLevel = wanted;
            m_topLevelKnown = true;
        }
    }
    refreshSlaveTables();
    return true;
}

} // namespace tmsl
