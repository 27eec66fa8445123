#include "designer/canvas/widget_references.h"

#include "core/encoder/command_encoder.h"
#include "core/encoder/input_ids.h"
#include "core/protocol/data_route.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/free_id.h"

#include <QDir>

namespace tmsl {

bool isReservedWidgetId(const QString &id)
{
    if (id == DataRoute::Broadcast)
        return true;
    for (const QChar c : id) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

void collectIds(const QJsonArray &widgets, QSet<QString> &ids)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject node = value.toObject();
        ids.insert(node.value(QLatin1String("id")).toString());
        collectIds(node.value(QLatin1String("children")).toArray(), ids);
    }
}

QList<PastedNodeHead> collectPastedHeads(const QJsonArray &widgets, QSet<QString> &ids)
{
    QList<PastedNodeHead> heads;
    heads.reserve(widgets.size());
    for (const QJsonValue &value : widgets) {
        const QJsonObject node = value.toObject();
        PastedNodeHead head;
        const QJsonValue id = node.value(QLatin1String("id"));
        head.id = id.toString();
        head.hasId = !id.isUndefined();
        const QJsonValue type = node.value(QLatin1String("type"));
        head.type = type.toString();
        // Read here once for the passes after: each look-up of a key searches the node.
        head.geometry = node.value(QLatin1String("geometry"));
        head.properties = node.value(QLatin1String("properties"));
        head.binding = node.value(QLatin1String("binding"));
        head.valuesRead = true;
        const qsizetype found = qsizetype(head.hasId) + qsizetype(!type.isUndefined())
                                + qsizetype(!head.geometry.isUndefined()) + qsizetype(!head.properties.isUndefined())
                                + qsizetype(!head.binding.isUndefined());
        // Most nodes hold only these keys, and then no children.
        head.hasOtherKeys = node.size() > found;
        ids.insert(head.id);
        if (head.hasOtherKeys) {
            const QJsonValue children = node.value(QLatin1String("children"));
            head.hasChildren = children.isArray();
            if (head.hasChildren)
                collectIds(children.toArray(), ids);
        }
        heads.append(std::move(head));
    }
    return heads;
}

QJsonObject withAbsoluteImages(QJsonObject node, const QString &assetFolder)
{
    QJsonObject properties = node.value(QLatin1String("properties")).toObject();
    const QString path = properties.value(QLatin1String("imagePath")).toString();
    if (!path.isEmpty() && QDir::isRelativePath(path)) {
        properties.insert(QLatin1String("imagePath"), QDir::cleanPath(QDir(assetFolder).absoluteFilePath(path)));
        node.insert(QLatin1String("properties"), properties);
    }
    const QJsonValue children = node.value(QLatin1String("children"));
    if (children.isArray()) {
        QJsonArray nested = children.toArray();
        for (qsizetype i = 0; i < nested.size(); ++i)
            nested[i] = withAbsoluteImages(nested.at(i).toObject(), assetFolder);
        node.insert(QLatin1String("children"), nested);
    }
    return node;
}

QJsonObject withFreeIds(QJsonObject node, const QSet<QString> &sceneIds, QSet<QString> &reserved, WidgetIdMap &idMap,
                        QSet<QString> &kept)
{
    FreeIds ids(std::move(reserved));
    node = withFreeIds(std::move(node), sceneIds, ids, idMap, kept);
    reserved = ids.release();
    return node;
}

namespace {

// The id a node with this id takes, recorded in kept and, when it changes, in the map. The type is
// read only for a fresh id.
template <typename TypeOf>
QString takeFreeId(const QString &id, const TypeOf &typeOf, const QSet<QString> &sceneIds, FreeIds &reserved,
                   WidgetIdMap &idMap, QSet<QString> &kept)
{
    const bool reservedId = !id.isEmpty() && isReservedWidgetId(id);
    if (id.isEmpty() || reservedId || sceneIds.contains(id) || kept.contains(id)) {
        const QString fresh = reserved.take(typeOf());
        kept.insert(fresh);
        // A second copy of an id another pasted node kept leaves references with the kept one, and
        // "@all" in a reference stays the broadcast word.
        if (!id.isEmpty() && !reservedId && !kept.contains(id) && !idMap.contains(id))
            idMap.insert(id, fresh);
        return fresh;
    }
    kept.insert(id);
    return id;
}

auto typeReader(const QJsonObject &node)
{
    return [&node] { return node.value(QLatin1String("type")).toString(); };
}

QJsonObject withFreeIdsInChildren(QJsonObject node, const QSet<QString> &sceneIds, FreeIds &reserved,
                                  WidgetIdMap &idMap, QSet<QString> &kept)
{
    const QJsonValue children = node.value(QLatin1String("children"));
    if (children.isArray()) {
        QJsonArray nested = children.toArray();
        for (qsizetype i = 0; i < nested.size(); ++i)
            nested[i] = withFreeIds(nested.at(i).toObject(), sceneIds, reserved, idMap, kept);
        node.insert(QLatin1String("children"), nested);
    }
    return node;
}

} // namespace

QJsonObject withFreeIds(QJsonObject node, const QSet<QString> &sceneIds, FreeIds &reserved, WidgetIdMap &idMap,
                        QSet<QString> &kept)
{
    const QString id = node.value(QLatin1String("id")).toString();
    const QString taken = takeFreeId(id, typeReader(node), sceneIds, reserved, idMap, kept);
    if (taken != id)
        node.insert(QLatin1String("id"), taken);
    return withFreeIdsInChildren(std::move(node), sceneIds, reserved, idMap, kept);
}

QJsonObject withFreeChildIds(QJsonObject node, const QSet<QString> &sceneIds, FreeIds &reserved, WidgetIdMap &idMap,
                             QSet<QString> &kept, QString &id)
{
    id = takeFreeId(node.value(QLatin1String("id")).toString(), typeReader(node), sceneIds, reserved, idMap, kept);
    return withFreeIdsInChildren(std::move(node), sceneIds, reserved, idMap, kept);
}

QString takeFreeIdForHead(QJsonObject &node, const PastedNodeHead &head, const QSet<QString> &sceneIds,
                          FreeIds &reserved, WidgetIdMap &idMap, QSet<QString> &kept)
{
    const QString id = takeFreeId(head.id, [&head] { return head.type; }, sceneIds, reserved, idMap, kept);
    if (head.hasChildren)
        node = withFreeIdsInChildren(std::move(node), sceneIds, reserved, idMap, kept);
    return id;
}

namespace {

// Rewrites `key` of the object when it names an old id; true when it did.
bool remapReferenceKey(QJsonObject &object, const QString &key, const WidgetIdMap &idMap)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    const auto found = idMap.constFind(value.toString());
    if (found == idMap.constEnd())
        return false;
    object.insert(key, *found);
    return true;
}

// The key naming a curve's source card; formatted once, as a paste visits every chart's curves.
const QString &curveSourceKey(int curve)
{
    static const QList<QString> keys = [] {
        QList<QString> made;
        for (int i = 0; i < 32; ++i)
            made.append(QStringLiteral("_curve_%1_sourceCardId").arg(i));
        return made;
    }();
    return keys.at(curve);
}

// Whether a text of the value, at any depth, is an old id of the map or a widget input id of one:
// only then can the properties hold a reference to rewrite. Past the budget of values, the answer
// is yes, so that a large table is not walked where the rewrite reads a few keys.
bool holdsMappedText(const QJsonValue &value, const WidgetIdMap &idMap, int &budget)
{
    if (--budget < 0)
        return true;
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        const QString id = widgetIdForInput(text);
        return idMap.contains(id) || (id.size() != text.size() && idMap.contains(text));
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            if (holdsMappedText(element, idMap, budget))
                return true;
        }
        return false;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (holdsMappedText(it.value(), idMap, budget))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Whether the rewrite may change the properties. Besides a mapped text, a frame sequence with an
// entry that is no object counts: the rewrite makes each such entry an empty object.
bool mayChangeReferences(const QJsonObject &properties, const WidgetIdMap &idMap)
{
    const QJsonValue sequence = properties.value(FrameTemplates::SendSequence);
    if (sequence.isArray()) {
        const QJsonArray steps = sequence.toArray();
        for (const QJsonValue &step : steps) {
            if (!step.isObject())
                return true;
        }
    }
    int budget = 256;
    return holdsMappedText(properties, idMap, budget);
}

// The node's own references, given its "binding" and "properties" values, which follow the node
// when they are rewritten; its type is read only when it has properties.
template <typename TypeOf>
void remapOwnReferences(QJsonObject &node, QJsonValue &bindingValue, QJsonValue &propertiesValue,
                        const TypeOf &typeOf, const WidgetIdMap &idMap)
{
    if (!bindingValue.isUndefined()) {
        QJsonObject binding = bindingValue.toObject();
        if (remapReferenceKey(binding, QStringLiteral("sourceCardId"), idMap)) {
            node.insert(QLatin1String("binding"), binding);
            bindingValue = binding;
        }
    }
    if (propertiesValue.isObject()) {
        const QJsonObject original = propertiesValue.toObject();
        // Most pasted widgets name no widget of the map; a look at their values spares the many
        // look-ups of the keys that could.
        if (!mayChangeReferences(original, idMap))
            return;
        QJsonObject properties = original;
        remapReferenceKey(properties, QStringLiteral("sourceCardId"), idMap);
        remapReferenceKey(properties, QStringLiteral("commandTargetId"), idMap);
        const QString type = typeOf();
        const int curves = type == QLatin1String("RealtimeChart")        ? 8
                           : type == QLatin1String("DigitalTimingChart") ? 32
                                                                         : 0;
        for (int i = 0; i < curves; ++i)
            remapReferenceKey(properties, curveSourceKey(i), idMap);
        CommandEncoder::mapInputIds(properties, [&idMap](const QString &inputId) {
            if (!pointNameForInput(inputId).isEmpty())
                return inputId;
            const auto found = idMap.constFind(widgetIdForInput(inputId));
            return found == idMap.constEnd() ? inputId : widgetInputId(*found);
        });
        if (properties != original) {
            node.insert(QLatin1String("properties"), properties);
            propertiesValue = properties;
        }
    }
}

QJsonObject remapChildReferences(QJsonObject node, const WidgetIdMap &idMap)
{
    const QJsonValue children = node.value(QLatin1String("children"));
    if (children.isArray()) {
        QJsonArray nested = children.toArray();
        for (qsizetype i = 0; i < nested.size(); ++i)
            nested[i] = remapWidgetReferences(nested.at(i).toObject(), idMap);
        node.insert(QLatin1String("children"), nested);
    }
    return node;
}

} // namespace

QJsonObject remapWidgetReferences(QJsonObject node, const WidgetIdMap &idMap)
{
    if (idMap.isEmpty())
        return node;
    QJsonValue binding = node.value(QLatin1String("binding"));
    QJsonValue properties = node.value(QLatin1String("properties"));
    remapOwnReferences(node, binding, properties, typeReader(node), idMap);
    return remapChildReferences(std::move(node), idMap);
}

QJsonObject remapWidgetReferences(QJsonObject node, const PastedNodeHead &head, const WidgetIdMap &idMap)
{
    PastedNodeHead rewritten = head;
    return remapHeadReferences(std::move(node), rewritten, idMap);
}

QJsonObject remapHeadReferences(QJsonObject node, PastedNodeHead &head, const WidgetIdMap &idMap)
{
    if (idMap.isEmpty())
        return node;
    if (!head.valuesRead) {
        head.geometry = node.value(QLatin1String("geometry"));
        head.properties = node.value(QLatin1String("properties"));
        head.binding = node.value(QLatin1String("binding"));
        head.valuesRead = true;
    }
    remapOwnReferences(node, head.binding, head.properties, [&head] { return head.type; }, idMap);
    return head.hasChildren ? remapChildReferences(std::move(node), idMap) : node;
}

} // namespace tmsl
