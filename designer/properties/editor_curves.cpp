/*
 * Links the curve fields of the property form to the data of a chart: a table turns the form's
 * field names into the keys of a curve, and two functions tell which curve is being edited and
 * what it is called. Both functions only read the canvas item and accept a null one.
 */
#include "designer/properties/editor_curves.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_tree.h"
#include "designer/canvas/canvas_item.h"

#include <QtGlobal>

namespace tmsl {

// Cutting off the prefix would not be enough to get the key: "curveMbPeriod" gives "mbPeriod", but
// "curveRegIndex" gives "mbRegIndex". The table is built on the first call and returned by
// reference from then on.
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
        {QStringLiteral("curveMbArea"), QStringLiteral("mbArea")},
        {QStringLiteral("curveRegIndex"), QStringLiteral("mbRegIndex")},
        {QStringLiteral("curveMbBit"), QStringLiteral("mbBit")},
        {QStringLiteral("curveMbDataType"), QStringLiteral("mbDataType")},
        {QStringLiteral("curveMbRegOrder"), QStringLiteral("mbRegOrder")},
        {QStringLiteral("curveMbFcFilter"), QStringLiteral("mbFcFilter")},
        {QStringLiteral("curveMbSlaveFilter"), QStringLiteral("mbSlaveFilter")},
        {QStringLiteral("curveMbPeriod"), QStringLiteral("mbPeriod")},
        {QStringLiteral("curveMbPollEnableParameter"), QStringLiteral("mbPollEnableParameter")},
        {QStringLiteral("curveMbPollPeriodParameter"), QStringLiteral("mbPollPeriodParameter")},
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

// Gives the index of the curve being edited, kept within the curves the item has. With three
// curves, a stored 7 gives 2 and a stored -1 gives 0.
int editorCurve(const CanvasItem *item)
{
    if (!item)
        return 0;
    const int count = chartCurveCount(item->meta ? QStringView(item->meta->type) : QStringView(), item->properties);
    const QJsonValue stored = item->properties.value(QStringLiteral("currentCurve"));
    // A missing index, or one stored as text, counts as 0, and so does a fraction such as 1.5,
    // which toInt does not convert.
    const int current = stored.isDouble() ? stored.toInt() : 0;
    // With no curves, count - 1 is -1, below the lower bound that qBound is given; the inner qMax
    // prevents that. The result is then 0, so it does not prove that a curve exists.
    return qBound(0, current, qMax(0, count - 1));
}

// The index is passed on as given, without the limits editorCurve applies.
QString editorCurveChoice(const CanvasItem *item, int curve)
{
    return item ? chartCurveName(item->properties, curve) : QString();
}

} // namespace tmsl
