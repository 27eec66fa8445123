#pragma once

// Internal to the AI patch code: the steps that turn the widget entries, data points and alarms a
// language model proposes into the stored forms of a project. The assistant's public interface
// does not export this header; only the patch code and its tests include it.
//
// Everything here works on JSON values only and accepts any JSON type in any position: a value of
// an unexpected type counts as absent (a text read of a non-string gives an empty text, an object
// read of a non-object an empty object). The only failure is an unknown widget type.

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace tmsl::aipatch {

// The base with every key of the patch applied: a null removes the key, any other value (objects
// and arrays included) replaces it whole. One level deep; callers merge nested objects themselves.
QJsonObject mergeJsonObjects(QJsonObject base, const QJsonObject &patch);

// The stored parse-mode word for a known alias ("kv", "MODBUS", "canField", …); any other text
// comes back trimmed. An empty text means key-value matching.
QString normalizeParseMode(const QString &mode);

// The trimmed conversion with a free-standing x written as "value"; empty for the identity ("x" or
// "value"). An x inside a quoted name (T["x"]) stays: it names a data point, not the raw value.
QString normalizeSingleBindingExpression(const QString &expression);

// The stored binding merged with the proposed one after moving alias keys ("regIndex",
// "s7DataType", an "s7" address text) to their stored places. A non-empty result always has a
// "parseMode", inferred from its source keys when the proposal names none; both empty gives {}.
QJsonObject mergeBindingObject(const QJsonObject &stored, QJsonObject proposed);

// Chart curves 0 to 31 of a "RealtimeChart" or "DigitalTimingChart" with their parse modes and
// expressions normalised; the properties of any other type come back unchanged.
QJsonObject normalizeCurveProperties(const QString &type, QJsonObject properties);

// A complete widget node for a proposed new widget: a free id (added to ids), the position of the
// placement slot where none is given, at least the type's minimum size, the type's defaults under
// the proposed properties, and its children built the same way. An unknown type, here or in any
// child, gives an empty object and sets error to "未知控件类型: %1"; ids handed out before the
// failure stay in the set.
QJsonObject normalizeNewWidgetTree(const QJsonObject &entry, QSet<QString> &ids, int slot, QString &error);

// Merges an entry into the first node with exactly this id (depth first, document order). The id
// never changes; "tabIndex" and "children" are taken as given; type receives the node's type after
// the change. Returns false, with the tree unchanged, when no node has the id.
bool updateExistingWidgetInTree(QJsonArray &tree, const QString &id, const QJsonObject &entry, QString &type);

// Adds every non-empty id of the tree, at any depth, to ids.
void collectWidgetIds(const QJsonArray &tree, QSet<QString> &ids);

// Appends node to the children of the first node with exactly parentId. Returns false, with the
// tree unchanged, when none has it.
bool appendChildToContainer(QJsonArray &tree, const QString &parentId, const QJsonObject &node);

// Removes the first node with exactly this id, together with its children. Returns false, with the
// tree unchanged, when none has it.
bool removeWidgetFromTree(QJsonArray &tree, const QString &id);

// The data point to store: the proposed point merged over the stored one (empty for a new point),
// with binding keys given at its top level moved into its binding, a key-value binding without a
// key keyed by the point's name, and a blank group removed. Never fails.
QJsonObject mergePointObject(const QJsonObject &stored, QJsonObject proposed);

// The alarm in its stored form: "name" and "message" moved to "id" and "text", the level as 1 to
// 3, a condition built from "point", "operator" and "threshold" when none is given, and the known
// point names written as T["…"] references. Never fails; nothing is validated here.
QJsonObject normalizeAlarmObject(QJsonObject alarm, const QSet<QString> &knownNames);

} // namespace tmsl::aipatch
