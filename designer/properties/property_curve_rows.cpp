// The chart curve rows: where each curve row's value is stored, which rows a curve's parse mode
// shows, which curve the form edits and how the curve chooser names it.
#include "designer/properties/property_editor.h"

#include "designer/properties/property_rows.h"
#include "kit/combo/combo_box.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_tree.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "core/document/route_resolution.h"
#include "designer/can/can_sources.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/json_number.h"

#include <QJsonObject>
#include <QtGlobal>

namespace tmsl {

// A type that has no curve slots of its own gets the limit of the realtime chart instead of 0.
int chartCurveLimit(QStringView type)
{
    const int slots = chartCurveSlots(type);
    return slots > 0 ? slots : chartCurveSlots(WidgetType::RealtimeChart);
}

// Maps a form row's key to the last part of its stored key. PropertyEditor::storageKey puts the
// curve number between them, so "curveJsonPath" on curve 2 is stored as "_curve_2_jsonPath". That
// holds for a realtime chart and for a timing chart fed by channels; elsewhere the form key is
// itself the stored key. A curve row left out of this table would share one value between the
// curves, and a changed suffix would no longer find values already stored.
const QHash<QString, QString> &curveFields()
{
    static const QHash<QString, QString> fields = {
        {QStringLiteral("curveName"), QStringLiteral("name")},
        {QStringLiteral("curveSourceCardId"), QStringLiteral("sourceCardId")},
        {QStringLiteral("curveSourceEndpoint"), QStringLiteral("sourceEndpoint")},
        {QStringLiteral("curveS7"), QStringLiteral("s7")},
        {QStringLiteral("curveExpression"), QStringLiteral("expression")},
        {QStringLiteral("curveParseMode"), QStringLiteral("parseMode")},
        {QStringLiteral("curveKey"), QStringLiteral("key")},
        {QStringLiteral("curveJsonPath"), QStringLiteral("jsonPath")},
        {QStringLiteral("curveByteOffset"), QStringLiteral("byteOffset")},
        {QStringLiteral("curveDataType"), QStringLiteral("dataType")},
        {QStringLiteral("curveByteOrder"), QStringLiteral("byteOrder")},
        {QStringLiteral("curveFrameHeader"), QStringLiteral("frameHeader")},
        {QStringLiteral("curveFrameTail"), QStringLiteral("frameTail")},
        // A curve keeps its register under "regIndex", which is where its binding reads it.
        {QStringLiteral("curveRegIndex"), QStringLiteral("regIndex")},
        {QStringLiteral("curveMbBit"), QStringLiteral("mbBit")},
        {QStringLiteral("curveMbDataType"), QStringLiteral("mbDataType")},
        {QStringLiteral("curveMbRegOrder"), QStringLiteral("mbRegOrder")},
        {QStringLiteral("curveMbPeriod"), QStringLiteral("mbPeriod")},
        {QStringLiteral("curveMbPollEnableParameter"), QStringLiteral("mbPollEnableParameter")},
        {QStringLiteral("curveMbPollPeriodParameter"), QStringLiteral("mbPollPeriodParameter")},
        {QStringLiteral("curveMbFcFilter"), QStringLiteral("mbFcFilter")},
        {QStringLiteral("curveMbSlaveFilter"), QStringLiteral("mbSlaveFilter")},
        {QStringLiteral("curveMbArea"), QStringLiteral("mbArea")},
        {QStringLiteral("curveCanId"), QStringLiteral("canId")},
        {QStringLiteral("curveCanPrefix"), QStringLiteral("canPrefix")},
        {QStringLiteral("curveCanStartBit"), QStringLiteral("canStartBit")},
        {QStringLiteral("curveCanBitLength"), QStringLiteral("canBitLength")},
        {QStringLiteral("curveCanByteOrder"), QStringLiteral("canByteOrder")},
        {QStringLiteral("curveCanSigned"), QStringLiteral("canSigned")},
        {QStringLiteral("curveCanValueType"), QStringLiteral("canValueType")},
        {QStringLiteral("curveCanFactor"), QStringLiteral("canFactor")},
        {QStringLiteral("curveCanOffset"), QStringLiteral("canOffset")},
    };
    return fields;
}

// Lists the rows that belong to one parse mode. Name, source, expression and CAN rows appear under
// no mode, so this table alone does not decide them, and a mode without an entry has to be
// expected on lookup. PropertyEditor::rowsOfKeys caches by the address of the set it is given, so
// a set from here must reach it by reference and not as a temporary copy.
const QHash<QString, QSet<QString>> &chartParseVisibility()
{
    static const QHash<QString, QSet<QString>> table = {
        {QString(ParseMode::KeyValue), {QStringLiteral("curveKey")}},
        {QString(ParseMode::DataPoint), {QStringLiteral("curveKey")}},
        {QString(ParseMode::JsonPath), {QStringLiteral("curveJsonPath")}},
        {QString(ParseMode::HexBytes),
         {QStringLiteral("curveByteOffset"), QStringLiteral("curveDataType"), QStringLiteral("curveByteOrder"),
          QStringLiteral("curveFrameHeader"), QStringLiteral("curveFrameTail")}},
        {QString(ParseMode::S7), {QStringLiteral("curveS7")}},
        {QString(ParseMode::Modbus),
         {QStringLiteral("curveMbArea"), QStringLiteral("curveRegIndex"), QStringLiteral("curveMbBit"),
          QStringLiteral("curveMbDataType"), QStringLiteral("curveMbRegOrder"), QStringLiteral("curveMbFcFilter"),
          QStringLiteral("curveMbSlaveFilter"), QStringLiteral("curveMbPeriod"),
          QStringLiteral("curveMbPollEnableParameter"), QStringLiteral("curveMbPollPeriodParameter")}},
    };
    return table;
}

// Gives the zero-based curve that the curve rows read and write. shownCurve keeps the result for
// the length of a visibility pass, and storageKey builds the stored keys from it.
int editorCurve(const CanvasItem *item)
{
    if (!item)
        return 0;
    // At least 1, so that the upper bound below never drops under 0, even for an item without meta
    // or curves.
    const int count = qMax(1, chartCurveCount(item->meta ? QStringView(item->meta->type) : QStringView(), item->properties));
    const QString key = QStringLiteral("currentCurve");
    // Read in place when stored; only the catalogue default needs an object of its own.
    const int current = item->properties.contains(key)
        ? intPropertyOr(item->properties, key, 0)
        : intPropertyOr(QJsonObject{{key, item->propertyValue(key)}}, key, 0);
    // With 3 curves, a stored 5 gives 2 and a stored -1 gives 0. Only the result is clamped; the
    // stored value stays until curveCountRepairs or another commit replaces it.
    return qBound(0, current, count - 1);
}

// The index is zero-based while the channel label counts from 1. Only a timing chart gets the
// channel in front of the name.
QString editorCurveChoice(const CanvasItem *item, int index)
{
    if (!item)
        return QString();
    const QString name = chartCurveName(item->properties, index);
    if (!item->meta || item->meta->type != WidgetType::DigitalTimingChart)
        return name;
    const QString channel = translated("通道 %1").arg(index + 1);
    // For index 0, the name "通道 1" is shown once, while "CLK" becomes "通道 1 · CLK".
    return name == channel ? channel : channel + QStringLiteral(" · ") + name;
}

// Single-byte integers and the two text forms have no byte order to choose. The names are compared
// exactly, and an unknown or empty type counts as having one.
bool usesByteOrder(const QString &dataType)
{
    return dataType != QLatin1String("uint8") && dataType != QLatin1String("int8")
        && dataType != QLatin1String("ASCII") && dataType != QStringLiteral("HEX字符串");
}

} // namespace tmsl
