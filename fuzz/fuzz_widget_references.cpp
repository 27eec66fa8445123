// Widgets pasted onto the design canvas: given free ids against a small scene, their references
// rewritten and their image paths made absolute, the way a paste treats them.
#include "designer/canvas/widget_references.h"
#include "fuzz/fuzz_check.h"

#include <QJsonDocument>

#include <cstdint>

using namespace tmsl;

namespace {

// Takes a JSON array of widgets through the paste steps against a scene of three ids: free ids
// first, then absolute image paths, then references rewritten through the finished id map. The ids
// are gathered depth first with duplicates kept, so that comparing the list with a set shows a
// repeat. The same input then runs through two more id walks, one with the node heads collected
// beforehand, which must agree on ids, maps and rewritten nodes.
void allIds(const QJsonArray &widgets, QStringList &ids)
{
    for (const QJsonValue &value : widgets) {
        ids.append(value.toObject().value(QLatin1String("id")).toString());
        allIds(value.toObject().value(QLatin1String("children")).toArray(), ids);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonArray widgets = QJsonDocument::fromJson(bytes).array();
    const QSet<QString> scene{QStringLiteral("label1"), QStringLiteral("serialCard1"), QStringLiteral("a")};
    QSet<QString> reserved = scene;
    collectIds(widgets, reserved);
    WidgetIdMap idMap;
    QSet<QString> kept;
    QJsonArray pasted;
    for (const QJsonValue &value : widgets) {
        if (!value.isObject())
            continue;
        QJsonObject node = withFreeIds(value.toObject(), scene, reserved, idMap, kept);
        node = withAbsoluteImages(node, QStringLiteral("/assets"));
        pasted.append(node);
    }
    // References wait for a second pass because a widget may name one further down the list, whose
    // new id enters idMap only when its own turn comes.
    for (qsizetype i = 0; i < pasted.size(); ++i)
        pasted[i] = remapWidgetReferences(pasted.at(i).toObject(), idMap);
    // No id twice, none empty, none taken by the scene, none the broadcast word; rewriting keeps ids.
    QStringList ids;
    allIds(pasted, ids);
    const QSet<QString> distinct(ids.cbegin(), ids.cend());
    check(distinct.size() == ids.size());
    for (const QString &id : ids)
        check(!id.isEmpty() && !scene.contains(id) && id != QLatin1String("@all"));
    // Each new id in the map must exist in the pasted tree, or a rewritten reference would point
    // at nothing.
    for (auto it = idMap.cbegin(); it != idMap.cend(); ++it)
        check(distinct.contains(it.value()));

    // The walk that reads each node once gives what the separate walks give.
    QSet<QString> separateIds = scene;
    collectIds(widgets, separateIds);
    QSet<QString> headIds = scene;
    const QList<PastedNodeHead> heads = collectPastedHeads(widgets, headIds);
    check(headIds == separateIds && heads.size() == widgets.size());
    // Each walk owns its reserved ids, map and kept set, so ids taken by one cannot change what
    // the other picks.
    FreeIds separateReserved(separateIds);
    FreeIds headReserved(headIds);
    WidgetIdMap separateMap;
    WidgetIdMap headMap;
    QSet<QString> separateKept;
    QSet<QString> headKept;
    QList<QJsonObject> separateNodes;
    QList<QJsonObject> headNodes;
    // Entries that are not objects stay in as empty objects here, which keeps index i in step with
    // heads.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QString separateId;
        separateNodes.append(withFreeChildIds(widgets.at(i).toObject(), scene, separateReserved, separateMap,
                                              separateKept, separateId));
        QJsonObject node = widgets.at(i).toObject();
        check(takeFreeIdForHead(node, heads.at(i), scene, headReserved, headMap, headKept) == separateId);
        check(node == separateNodes.constLast());
        headNodes.append(node);
    }
    check(headMap == separateMap && headKept == separateKept);
    for (qsizetype i = 0; i < widgets.size(); ++i)
        check(remapWidgetReferences(headNodes.at(i), heads.at(i), headMap)
              == remapWidgetReferences(separateNodes.at(i), separateMap));
    return 0;
}
