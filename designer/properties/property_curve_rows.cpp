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

namespace {

// The parse modes whose frames a receive format of the curve's own cuts.
bool usesFreeCurveFrame(const QString &mode)
{
    return mode == ParseMode::KeyValue || mode == ParseMode::JsonPath || mode == ParseMode::HexBytes;
}

} // namespace

int chartCurveLimit(QStringView type)
{
    const int slots = chartCurveSlots(type);
    return slots > 0 ? slots : chartCurveSlots(WidgetType::RealtimeChart);
}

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

int editorCurve(const CanvasItem *item)
{
    if (!item)
        return 0;
    const int count = qMax(1, chartCurveCount(item->meta ? QStringView(item->meta->type) : QStringView(), item->properties));
    const QJsonObject current{{QStringLiteral("currentCurve"), item->propertyValue(QStringLiteral("currentCurve"))}};
    return qBound(0, intPropertyOr(current, QStringLiteral("currentCurve"), 0), count - 1);
}

QString editorCurveChoice(const CanvasItem *item, int index)
{
    if (!item)
        return QString();
    const QString name = chartCurveName(item->properties, index);
    if (!item->meta || item->meta->type != WidgetType::DigitalTimingChart)
        return name;
    const QString channel = translated("通道 %1").arg(index + 1);
    return name == channel ? channel : channel + QStringLiteral(" · ") + name;
}

bool usesByteOrder(const QString &dataType)
{
    return dataType != QLatin1String("uint8") && dataType != QLatin1String("int8")
        && dataType != QLatin1String("ASCII") && dataType != QStringLiteral("HEX字符串");
}

// The curve rows that follow the edited curve's parse mode; the receive, key and source rows of the
// curve are refreshed by their own rules.
void PropertyEditor::updateCurveRows()
{
    const QJsonObject binding = chartCurveBinding(item->properties, editorCurve(item.data()));
    const QString mode = binding.value(QStringLiteral("parseMode")).toString();
    const QJsonArray widgets = currentWidgets(project, scene);

    RouteFilter canFilter;
    canFilter.transport = RouteTransport::Can;
    setRowVisible(QStringLiteral("curve.canBatch"),
                  !routeConnections(widgets, canFilter, false, QStringLiteral("line")).isEmpty());

    // With an editable receive format the HEX fields come from the format, not from these rows.
    const bool templateShown = updateReceiveTemplateRow(QStringLiteral("curve.receiveFormat.template"),
                                                        ReceiveTarget::Curve, usesFreeCurveFrame(mode));
    const bool noneApplies = templateShown && mode == ParseMode::HexBytes;
    const QSet<QString> shown = noneApplies ? QSet<QString>() : chartParseVisibility().value(mode);
    for (const QSet<QString> &keys : chartParseVisibility()) {
        for (const QString &key : keys)
            setRowVisible(key, shown.contains(key));
    }
    if (mode == ParseMode::HexBytes) {
        const QJsonValue dataType = item->properties.value(storageKey(QStringLiteral("curveDataType")));
        setRowVisible(QStringLiteral("curveByteOrder"),
                      !templateShown && usesByteOrder(dataType.isString() ? dataType.toString() : QStringLiteral("float32")));
    }
    setRowVisible(QStringLiteral("curve.receiveFormat"), templateShown);
    updateCanBindingRow(binding, true);
    // The key is picked from the template's fields while one is in force.
    auto *modeBox = qobject_cast<LumoraQt::ComboBox *>(rows.value(QStringLiteral("curveParseMode")).second);
    if (updateTemplateFieldPicker(QStringLiteral("curve.receiveFormat.field"), ReceiveTarget::Curve, modeBox, mode,
                                  binding.value(QStringLiteral("key")).toString()))
        setRowVisible(QStringLiteral("curveKey"), false);
    for (const char *member : {"address", "dataType", "period"})
        setRowVisible(QStringLiteral("curveS7.") + QLatin1String(member), mode == ParseMode::S7);

    QString problem;
    if (mode == ParseMode::CanSignal && !binding.value(QStringLiteral("canId")).toVariant().toString().isEmpty())
        problem = canSignalProblem(project, widgets, binding);
    const auto row = rows.constFind(QStringLiteral("curveCanProblem"));
    if (row != rows.cend()) {
        if (auto *label = qobject_cast<ProblemLabel *>(row->second)) {
            label->setText(problem);
            label->fitHeight();
        }
        setRowVisible(QStringLiteral("curveCanProblem"), !problem.isEmpty());
    }
}

} // namespace tmsl
