#pragma once

#include "designer/canvas/free_id.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

namespace tmsl {

// Old widget id to new widget id.
using WidgetIdMap = QHash<QString, QString>;

// Ids no widget may carry: the broadcast route word, and ids with control characters (a line feed
// would make labels that list ids ambiguous).
bool isReservedWidgetId(const QString &id);

// Adds the "id" of every node and of all nested children.
void collectIds(const QJsonArray &widgets, QSet<QString> &ids);

// Relative "imagePath" properties, nested ones included, made absolute and cleaned against the folder.
QJsonObject withAbsoluteImages(QJsonObject node, const QString &assetFolder);

// Keeps an id that no scene item has and no earlier node of the same paste kept (`kept`); any other
// (or empty, or reserved) id is replaced by a free one taken from `reserved`, and the first change
// of each id is recorded in the map. Children too, in order.
QJsonObject withFreeIds(QJsonObject node, const QSet<QString> &sceneIds, QSet<QString> &reserved, WidgetIdMap &idMap,
                        QSet<QString> &kept);
// The same with the free ids taken from `reserved` directly: a paste of many nodes hands them out
// without searching each stem from 1 again.
QJsonObject withFreeIds(QJsonObject node, const QSet<QString> &sceneIds, FreeIds &reserved, WidgetIdMap &idMap,
                        QSet<QString> &kept);
// The same, except that the node keeps its own "id" and the id it takes is written to `id`; its
// children get theirs in the node. For a caller that gives the id to what it makes of the node:
// a node whose children keep their ids is not copied.
QJsonObject withFreeChildIds(QJsonObject node, const QSet<QString> &sceneIds, FreeIds &reserved, WidgetIdMap &idMap,
                             QSet<QString> &kept, QString &id);

// What one reading of a pasted top-level node finds, so later passes need not search it again.
struct PastedNodeHead {
    QString id;
    QString type;
    // True when the node holds "id" (of any type).
    bool hasId = false;
    // True when "children" is an array (even an empty one).
    bool hasChildren = false;
    // Whether the values below were read; a head made by hand reads them from its node.
    bool valuesRead = false;
    // The node's "geometry", "properties" and "binding", undefined when absent.
    QJsonValue geometry;
    QJsonValue properties;
    QJsonValue binding;
    // True when the node may hold keys besides "id", "type" and the three above ("children",
    // "tabIndex", anything else): only then are those looked up.
    bool hasOtherKeys = true;
};

// Adds the ids as collectIds does and returns the head of each top-level node, in order, with its
// values read.
QList<PastedNodeHead> collectPastedHeads(const QJsonArray &widgets, QSet<QString> &ids);

// withFreeChildIds for the node read as `head`: the id it takes is returned. A node without
// children is not read again; one with children gets its children's ids written into `node`.
QString takeFreeIdForHead(QJsonObject &node, const PastedNodeHead &head, const QSet<QString> &sceneIds,
                          FreeIds &reserved, WidgetIdMap &idMap, QSet<QString> &kept);

// Rewrites the node's references to widgets of the map (card sources, command targets, chart curve
// sources, command inputs naming a widget), then those of its children. Nothing else changes.
QJsonObject remapWidgetReferences(QJsonObject node, const WidgetIdMap &idMap);
// The same for a node read as `head`, without searching its type, children, binding and
// properties again; the head's values must be the node's.
QJsonObject remapWidgetReferences(QJsonObject node, const PastedNodeHead &head, const WidgetIdMap &idMap);
// The same, and the head's binding and properties follow the rewritten node's.
QJsonObject remapHeadReferences(QJsonObject node, PastedNodeHead &head, const WidgetIdMap &idMap);

} // namespace tmsl
