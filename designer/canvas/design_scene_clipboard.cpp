#include "designer/canvas/design_scene.h"

#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"
#include "designer/canvas/widget_references.h"
#include "runtime/hmi_widget.h"

#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tmsl {

namespace {

// Pasted text may hold any number; far-off values are held to a range the canvas can show.
double pastedCoordinate(const QJsonValue &value, double fallback)
{
    const double read = value.toDouble(fallback);
    if (!std::isfinite(read))
        return fallback;
    return qBound(-1e6, read, 1e6);
}

// The corner coordinate kept inside [0, limit - extent] unless the group is larger than the limit.
double pastedCornerWithin(double coordinate, double extent, double limit)
{
    if (limit < extent)
        return coordinate;
    return qBound(0.0, coordinate, limit - extent);
}

} // namespace

QJsonArray DesignScene::selectionJson() const
{
    QJsonArray copied;
    const QList<CanvasItem *> all = allItems();
    for (const CanvasItem *item : all) {
        if (!item->isSelected())
            continue;
        bool insideSelection = false;
        for (const CanvasItem *up = item->parentContainer; up && !insideSelection; up = up->parentContainer)
            insideSelection = up->isSelected();
        if (insideSelection)
            continue;
        QJsonObject node = item->toJson();
        QJsonObject geometry = node.value(QLatin1String("geometry")).toObject();
        const QPointF at = item->scenePos();
        geometry.insert(QLatin1String("x"), qint64(roundHalfAway(at.x())));
        geometry.insert(QLatin1String("y"), qint64(roundHalfAway(at.y())));
        node.insert(QLatin1String("geometry"), geometry);
        node.remove(QLatin1String("tabIndex"));
        copied.append(withAbsoluteImages(node, m_assetBaseDir));
    }
    return copied;
}

QList<CanvasItem *> DesignScene::paste(const QJsonArray &widgets, CanvasItem *target, int pasteCount, int *skipped)
{
    int dropped = 0;
    if (target && (!target->meta || !target->meta->container))
        target = nullptr;
    QSet<QString> sceneIds;
    const QList<CanvasItem *> all = allItems();
    // Sized once: a set that grows as it fills is rehashed on the way.
    sceneIds.reserve(all.size());
    for (const CanvasItem *item : all)
        sceneIds.insert(item->id);
    // The ids of the pasted data beside those of the scene, which are not copied for it, and the
    // fresh ids handed out: room for both, so that neither set nor map is rehashed as it fills.
    QSet<QString> pastedIds;
    pastedIds.reserve(2 * widgets.size());
    // One reading of each node's id, type and children serves the passes below.
    QList<PastedNodeHead> heads = collectPastedHeads(widgets, pastedIds);
    FreeIds reserved(sceneIds, std::move(pastedIds));

    WidgetIdMap idMap;
    idMap.reserve(widgets.size());
    QSet<QString> kept;
    kept.reserve(widgets.size());
    QList<QJsonObject> nodes;
    // The id and what was read of each node: the nodes keep their own ids, so that a node with a
    // new one is not copied only to be read once more.
    QList<QString> ids;
    QList<CanvasItem::NodeReading> readings;
    QList<qsizetype> headIndexes;
    nodes.reserve(widgets.size());
    ids.reserve(widgets.size());
    readings.reserve(widgets.size());
    headIndexes.reserve(widgets.size());
    QRectF group;
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        const PastedNodeHead &head = heads.at(index);
        QJsonObject node = widgets.at(index).toObject();
        const QString id = takeFreeIdForHead(node, head, sceneIds, reserved, idMap, kept);
        // Only a node holding more than the keys its head read can hold a page.
        if (head.hasOtherKeys)
            node.remove(QLatin1String("tabIndex"));
        const WidgetMeta *meta = WidgetRegistry::instance().find(head.type);
        if (!meta) {
            ++dropped;
            continue;
        }
        const QJsonValue &geometryValue = head.geometry;
        const QJsonObject geometry = geometryValue.toObject();
        CanvasItem::NodeReading reading;
        reading.type = head.type;
        reading.hasId = head.hasId;
        reading.hasGeometry = !geometryValue.isUndefined();
        reading.width = geometry.value(QLatin1String("w"));
        reading.height = geometry.value(QLatin1String("h"));
        const QRectF rect(pastedCoordinate(geometry.value(QLatin1String("x")), 0),
                          pastedCoordinate(geometry.value(QLatin1String("y")), 0),
                          pastedCoordinate(reading.width, meta->width), pastedCoordinate(reading.height, meta->height));
        // The corner for now; the item's place once the group is shifted.
        reading.position = rect.topLeft();
        group = nodes.isEmpty() ? rect : group.united(rect);
        nodes.append(node);
        ids.append(id);
        readings.append(std::move(reading));
        headIndexes.append(index);
    }
    if (nodes.isEmpty()) {
        if (skipped)
            *skipped = dropped;
        return {};
    }
    for (qsizetype index = 0; index < nodes.size(); ++index) {
        PastedNodeHead &head = heads[headIndexes.at(index)];
        nodes[index] = remapHeadReferences(std::move(nodes[index]), head, idMap);
        // The item is made from what the rewrite left, without searching the node again.
        CanvasItem::NodeReading &reading = readings[index];
        reading.valuesRead = true;
        reading.properties = head.properties;
        reading.binding = head.binding;
        reading.hasOtherKeys = head.hasOtherKeys;
    }

    const double offset = double(m_gridSize) * pasteCount;
    QPointF corner;
    QSizeF limit;
    if (target) {
        corner = QPointF(offset, offset);
        limit = target->itemSize;
    } else {
        corner = group.topLeft() + QPointF(offset, offset);
        limit = QSizeF(m_canvasSize);
    }
    corner.setX(pastedCornerWithin(corner.x(), group.width(), limit.width()));
    corner.setY(pastedCornerWithin(corner.y(), group.height(), limit.height()));
    const QPointF shift = corner - group.topLeft();

    // The page has already given the scene the tables the pasted widgets name: built with them, a
    // table-driven choice is made once instead of empty first.
    const HmiWidgetTablesScope tables(m_enumTables);
    // Pasted beside the canvas, the new items land on top of the stack in their order: the kept
    // stack grows by them instead of sorting every graphics item again.
    std::optional<QList<CanvasItem *>> stack;
    if (!target && m_topLevelKnown)
        stack = m_topLevel;
    QList<CanvasItem *> built;
    QList<QPointF> positions;
    built.reserve(nodes.size());
    positions.reserve(nodes.size());
    for (qsizetype index = 0; index < nodes.size(); ++index) {
        QStringList skippedTypes;
        CanvasItem::NodeReading &reading = readings[index];
        const QPointF position = reading.position + shift;
        reading.position = target ? target->mapToScene(position) : position;
        built.append(CanvasItem::fromJson(nodes.at(index), reading, ids.at(index), m_assetBaseDir, &skippedTypes));
        positions.append(position);
        dropped += int(skippedTypes.size());
    }
    // Built before any is adopted, as a load builds them.
    makeWidgetsBeforeAdoption(built);
    QList<CanvasItem *> created;
    created.reserve(nodes.size());
    AdoptionBatch batch(*this);
    for (qsizetype index = 0; index < built.size(); ++index) {
        CanvasItem *item = built.at(index);
        const QPointF &position = positions.at(index);
        addItem(item);
        if (stack) {
            if (landsOnTop(item, *stack))
                stack->append(item);
            else
                stack.reset();
        }
        adopt(item, Adoption::New);
        if (target)
            target->addChild(item, -1, &position);
        created.append(item);
    }
    batch.settle();
    if (stack && m_itemsDestroying == 0) {
        m_topLevel = std::move(*stack);
        m_topLevelKnown = true;
    }
    if (skipped)
        *skipped = dropped;
    if (created.isEmpty())
        return {};
    selectOnly(created);
    Q_EMIT modified(QString());
    return created;
}

bool DesignScene::renameItem(CanvasItem *item, const QString &newId, QString *error)
{
    if (!item)
        return false;
    const QString id = newId.trimmed();
    QString problem;
    if (id.isEmpty()) {
        problem = translated("控件 ID 不能为空");
    } else if (isReservedWidgetId(id)) {
        problem = translated("控件 ID “%1” 为保留名称").arg(id);
    } else {
        const CanvasItem *holder = findItem(id);
        if (holder && holder != item)
            problem = translated("控件 ID “%1” 已被使用").arg(id);
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    const QString previous = item->id;
    item->id = id;
    const WidgetIdMap idMap{{previous, id}};
    const QList<CanvasItem *> all = allItems();
    for (CanvasItem *each : all) {
        // The item's own node without its children: every item is visited anyway.
        QJsonObject node{{QLatin1String("type"), each->meta ? each->meta->type : QString()},
                         {QLatin1String("properties"), each->properties}};
        if (!each->binding.isEmpty())
            node.insert(QLatin1String("binding"), each->binding);
        node = remapWidgetReferences(node, idMap);
        each->binding = node.value(QLatin1String("binding")).toObject();
        const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
            if (each->properties.value(it.key()) != it.value())
                each->setPropertyValue(it.key(), it.value());
        }
    }
    Q_EMIT connectionRenamed(previous, id);
    Q_EMIT modified(QString());
    return true;
}

} // namespace tmsl

namespace tmsl {

namespace {

// The first place for a rectangle of the size inside the area that overlaps no obstacle, trying
// each column from each starting row and stepping below the first obstacle in the way.
std::optional<QPointF> freePlaceFor(const QSizeF &size, const QRectF &area, const QList<QRectF> &obstacles,
                                    const QList<double> &columns, const QList<double> &rows, double step)
{
    const auto inside = [&area](const QRectF &rect) {
        return rect.left() >= area.left() && rect.top() >= area.top() && rect.right() <= area.right()
               && rect.bottom() <= area.bottom();
    };
    for (const double x : columns) {
        for (const double y : rows) {
            QRectF rect(QPointF(x, y), size);
            while (inside(rect)) {
                const QRectF *blocking = nullptr;
                for (const QRectF &obstacle : obstacles) {
                    if (obstacle.intersects(rect)) {
                        blocking = &obstacle;
                        break;
                    }
                }
                if (!blocking)
                    return rect.topLeft();
                rect.moveTop(blocking->bottom() + step);
            }
        }
    }
    return std::nullopt;
}

} // namespace

CanvasItem *DesignScene::insertSibling(CanvasItem *anchor, const QString &type, const QJsonObject &properties)
{
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    if (!anchor || !meta)
        return nullptr;
    QJsonObject values = meta->newWidgetProperties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        values.insert(it.key(), it.value());
    CanvasItem *container = anchor->parentContainer;
    const int page = anchor->tabIndex;
    if (container && !container->isFreeLayout()) {
        CanvasItem *item = insertItem(*meta, values, anchor->scenePos());
        const QPointF at = anchor->pos();
        container->addChild(item, page, &at);
        return item;
    }

    const QSizeF size(meta->width, meta->height);
    const double step = std::max(1, m_gridSize);
    QRectF area(QPointF(0, 0), QSizeF(m_canvasSize));
    QList<CanvasItem *> siblings = topLevelItems();
    if (container) {
        const double contentTop = container->hostedWidget()->contentTop();
        area = QRectF(0, contentTop, container->itemSize.width(), container->itemSize.height() - contentTop);
        siblings.clear();
        for (CanvasItem *child : std::as_const(container->canvasChildren)) {
            if (child->tabIndex == page)
                siblings.append(child);
        }
    }
    QList<QRectF> obstacles;
    for (const CanvasItem *sibling : std::as_const(siblings))
        obstacles.append(QRectF(sibling->pos(), sibling->itemSize));

    const double maxX = std::max(area.right() - size.width(), area.left());
    const double maxY = std::max(area.bottom() - size.height(), area.top());
    const double startY = std::max(anchor->pos().y() + anchor->itemSize.height() + step, area.top());
    const double startX = std::min(std::max(anchor->pos().x(), area.left()), maxX);
    QList<double> columns{startX, area.left(), maxX};
    for (const QRectF &obstacle : std::as_const(obstacles))
        columns.append(obstacle.right() + step);
    const QPointF place = freePlaceFor(size, area, obstacles, columns, {startY, area.top()}, step)
                              .value_or(QPointF(startX, std::min(maxY, startY)));

    if (!container)
        return insertItem(*meta, values, place);
    CanvasItem *item = insertItem(*meta, values, container->mapToScene(place));
    container->addChild(item, page, &place);
    return item;
}

} // namespace tmsl
