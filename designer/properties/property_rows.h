#pragma once
// The tables and helpers behind the chart curve, CAN and S7 rows of the property form: which
// curve the form edits and which curve rows a parse mode shows, the CAN names and preview sources
// a route offers, and the S7 address builder.
#include "core/protocol/data_route.h"
#include "core/protocol/parser.h"
#include "core/s7/s7_address.h"
#include "designer/properties/can_preview_source.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class QWidget;

namespace tmsl {

class CanvasItem;
class Project;

// ---- Chart curves ----

// How many curves a chart of this type can hold at most: 32 channels of a digital timing chart,
// 8 curves of any other chart. The curve count and the batch add both stop there.
int chartCurveLimit(QStringView type);

// Form key of a curve row -> member name inside "_curve_<i>_"; a key missing here is no curve key.
const QHash<QString, QString> &curveFields();
// Parse mode -> the curve form keys it shows; a key listed under some mode is hidden under the
// others, and a mode missing here shows none of them.
const QHash<QString, QSet<QString>> &chartParseVisibility();
// The item's "currentCurve" (0 unless a whole number) clamped to the chart's curves.
int editorCurve(const CanvasItem *item);
// The text of a curve in the form's curve chooser: the curve name, or for a digital timing chart
// "通道 n" followed by the name when the curve has one of its own.
QString editorCurveChoice(const CanvasItem *item, int index);
// Whether a HEX data type needs a byte order (exact spelling).
bool usesByteOrder(const QString &dataType);

// ---- CAN names on a route ----

struct CanNames {
    // Record keys of every signal on the route, once each, in first-seen order.
    QStringList signalKeys;
    // DBC message names on the route, once each, in first-seen order.
    QStringList messageNames;
    // One per CAN card and sub-channel of the route, in widget order.
    QList<CanPreviewSource> sources;
};

// Reads DBC files only through the designer's shared cache; an unreadable file, bad inline lines
// or bad ISO-TP pairs give a source with a problem text instead of a failure.
CanNames canNames(const Project *project, const QJsonArray &widgets, const DataRoute &route);
// Low byte 1: the target carries a raw value (no signals fill it). High byte 1: no DBC message with
// signals fixes its format. 0x0101 when no source resolves the target.
quint16 canTargetKind(const CanNames &names, const QString &target);
// Whether the widget tree holds a CAN card anywhere, nested ones included.
bool hasCanCard(const QJsonArray &widgets);

namespace CanTransportMode {
// True for the multi-frame transports "J1939", "GB/T 27930" and "ISO-TP", compared exactly.
bool enabled(QStringView mode);
} // namespace CanTransportMode

// ---- Receive sources ----

// The resolved receive source of a receive row: the card, the format in force and the templates.
struct FrameSource {
    QString cardId;
    // An empty parser: nothing to edit (a CAN or S7 card, an unknown id, an unresolved source).
    LinkParser::Format format;
    // The one template in force, the inherited project template included; empty for a group.
    QString templateId;
    // The "receiveFrameTemplateId" stored on the owner itself.
    QString storedTemplateId;
    // Why no source could be chosen; empty when resolved.
    QString problem;
};

// A field picked for a binding: a key, or a JSON path.
struct ReceivedField {
    QString key;
    bool isJsonPath = false;
};

FrameSource defaultFrameSource(const Project &project);
FrameSource cardFrameSource(const Project &project, const QString &cardId, const QJsonObject &cardProperties);
// Without a project an inheriting card ("" or "项目设置") reads as "line" with no config.
LinkParser::Format frameFormat(const Project *project, const QJsonObject &cardProperties);
// The first node with that id, a node before its children; empty when none.
QJsonObject widgetById(const QJsonArray &widgets, const QString &id);
// Merges changes into that node's "properties" wherever it is nested; false leaves the tree as it was.
bool updateFrameProperties(QJsonArray &widgets, const QString &id, const QJsonObject &changes);
// The parse modes that read a free text or byte frame: key-value, JSON path and HEX bytes.
bool usesFreeFrame(QStringView mode);
// The keys (or, with jsonPaths, the JSON paths) that the cards of a route publish, once each in
// first-seen order: CAN signal keys, template field keys, HEX field names and text sample names.
QStringList receivedFieldNames(const Project *project, const QJsonArray &widgets, const DataRoute &route,
                               bool jsonPaths);

// ---- S7 addresses ----

// The address text of the parts: "DB1.DBX0.0", "DB1.DBD4", "M0.0", "QW2". The DB number counts
// only for a data block ("DB"), the bit only for BOOL.
QString s7ButtonSummary(const QString &area, int dbNumber, int byteOffset, int bit, const S7::DataType &dataType);

// The modal builder over parent; onAccepted gets the address and the type name after OK only.
// forWriting leaves out the read-only input area.
void openS7AddressBuilder(QWidget *parent, const QString &address, const QString &dataType, bool forWriting,
                          const std::function<void(const QString &, const QString &)> &onAccepted);

} // namespace tmsl
