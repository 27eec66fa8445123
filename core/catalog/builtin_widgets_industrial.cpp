// Widget types generated from the entries of the industrial catalogue.

#include "core/catalog/builtin_widgets_parts.h"

#include "core/catalog/industrial_catalog.h"
#include "core/text/json_number.h"
#include "core/text/vocabulary.h"

#include <algorithm>

namespace tmsl::catalogue {

namespace {

// realRow applies this bound in both directions; rows that need another range overwrite minimum
// and maximum afterwards.
constexpr double kRealLimit = 1000000000000.0;
// The largest integer a double holds exactly; an encoder counts pulses up to it either way.
constexpr double kEncoderLimit = 9007199254740991.0;

PropDef booleanRow(const QString &key, const QString &label, bool defaultValue)
{
    return definition(key, label, PropKind::Boolean, defaultValue);
}

// Starts from the widest general range. valueRow, typeSpecificRows and chargeRows narrow or widen
// the returned copy, so a bound must be changed after this call, not before it.
PropDef realRow(const QString &key, const QString &label, double defaultValue)
{
    PropDef def = definition(key, label, PropKind::Real, defaultValue);
    def.minimum = -kRealLimit;
    def.maximum = kRealLimit;
    return def;
}

// The first option becomes the default, so the order of the list matters and the list must not be
// empty: first() needs an element.
PropDef choiceRow(const QString &key, const QString &label, const QStringList &options)
{
    PropDef def = definition(key, label, PropKind::Choice, options.first());
    def.options = options;
    return def;
}

PropDef integerRow(const QString &key, const QString &label, qint64 defaultValue, double minimum, double maximum)
{
    PropDef def = definition(key, label, PropKind::Integer, defaultValue);
    def.minimum = minimum;
    def.maximum = maximum;
    return def;
}

// A missing or unknown group ends up as an instrument instead of being dropped. The result also
// decides the entry's place in the sorted list of industrialWidgets.
WidgetCategory categoryOf(const QString &group)
{
    if (group == u"equipment")
        return WidgetCategory::IndustrialEquipment;
    if (group == u"automotive")
        return WidgetCategory::Automotive;
    if (group == u"diy")
        return WidgetCategory::ElectronicsDiy;
    if (group == u"embedded")
        return WidgetCategory::Embedded;
    return WidgetCategory::IndustrialInstrument;
}

// The design value of an enumerated reading is stored as a whole number when it is one.
QJsonValue stateDefault(double sample)
{
    if (const auto whole = wholeNumber<qint64>(QJsonValue(sample)))
        return *whole;
    return sample;
}

// A maxState of zero or more marks an enumerated reading, which gets an integer row from 0 to
// maxState: three state labels give 0 to 2. Every other reading gets a real row.
PropDef valueRow(const QString &type, const IndustrialCapabilities &caps)
{
    if (caps.maxState >= 0) {
        PropDef def = integerRow("value", "设计示意值", 0, 0, caps.maxState);
        // The 0 handed to integerRow is only a placeholder; the sample value of the entry replaces
        // it here.
        def.defaultValue = stateDefault(caps.sampleValue);
        return def;
    }
    PropDef def = realRow("value", "设计示意值", caps.sampleValue);
    // Pulse counts may exceed the general real limit, so the encoder gets the wider range in both
    // directions.
    if (type == WidgetType::RotaryEncoder) {
        def.minimum = -kEncoderLimit;
        def.maximum = kEncoderLimit;
    }
    return def;
}

// Returns an empty list for a type without rows of its own, so the caller can append the result
// unconditionally.
QList<PropDef> typeSpecificRows(const QString &type)
{
    QList<PropDef> props;
    if (type == WidgetType::FlowPipe) {
        props.append(choiceRow("pipeShape", "管道形状", {"弯管", "直管"}));
        props.append(choiceRow("pipeDirection", "管道布局", {"正向布局", "镜像布局"}));
        // Replaces the wide default range of realRow with 8 to 26; the default of 16 lies inside
        // it.
        PropDef width = realRow("pipeWidth", "管径", 16);
        width.minimum = 8;
        width.maximum = 26;
        props.append(width);
    }
    // capabilitiesOf compares the feedback mode with the text "运行位". Changing that option here
    // alone would leave the motor with its numeric reading whatever is chosen.
    if (type == WidgetType::Motor)
        props.append(choiceRow("feedbackMode", "反馈模式", {"转速", "运行位"}));
    // The same coupling holds for "端位状态", which switches the cylinder to its three end-position
    // states. The stroke comes first and is therefore the default.
    if (type == WidgetType::Cylinder)
        props.append(choiceRow("feedbackMode", "反馈模式", {"行程", "端位状态"}));
    if (type == WidgetType::StatusWordPanel || type == WidgetType::DigitalTimingChart)
        props.append(definition("bitProfile", "位配置", PropKind::String, "default"));
    if (type == WidgetType::RotaryEncoder) {
        PropDef pulses = realRow("pulsesPerTurn", "每圈脉冲", 1024);
        // The range starts at 1, which leaves out zero and negative pulses per turn.
        pulses.minimum = 1;
        pulses.maximum = kEncoderLimit;
        props.append(pulses);
    }
    return props;
}

QList<PropDef> textLayoutRows()
{
    return {
        choiceRow("textLayout", "文字定位", {"图形周围", "中心偏移"}).withHelp("industrial.text-layout"),
        integerRow("titleOffsetX", "标题水平偏移", 0, -2000, 2000),
        integerRow("titleOffsetY", "标题垂直偏移", -50, -2000, 2000),
        integerRow("valueOffsetX", "读值水平偏移", 0, -2000, 2000),
        integerRow("valueOffsetY", "读值垂直偏移", 0, -2000, 2000),
        booleanRow("textPositionLocked", "锁定文字位置", false),
        booleanRow("showToolTip", "悬浮读值", false),
    };
}

// Both thresholds are percentages with a range of 0 to 100, and the colouring is off by default.
// Only the traction battery gets these rows.
QList<PropDef> chargeRows()
{
    PropDef low = realRow("chargeLow", "低电量上限(%)", 20);
    low.minimum = 0;
    low.maximum = 100;
    PropDef warning = realRow("chargeWarning", "预警电量上限(%)", 40);
    warning.minimum = 0;
    warning.maximum = 100;
    return {
        booleanRow("chargeColors", "电量分段变色", false).withHelp("display.threshold"),
        low,
        warning,
        definition("chargeLowColor", "低电量颜色", PropKind::Color, "#e55252"),
        definition("chargeWarningColor", "预警颜色", PropKind::Color, "#e8b643"),
        definition("chargeNormalColor", "正常颜色", PropKind::Color, "#3dbd84"),
    };
}

// Turns one catalogue entry into a widget description. The capabilities decide which reading rows
// exist, and the rows stay in the order in which they are appended here.
WidgetMeta industrialMeta(const QJsonObject &entry)
{
    const QString type = entry.value(u"type").toString();
    // The empty feedback mode matches neither special case in capabilitiesOf, so a motor or
    // cylinder is described by the reading its catalogue entry declares, not by its state labels.
    const IndustrialCapabilities caps = capabilitiesOf(entry, QString());

    WidgetMeta result;
    result.type = type;
    result.displayName = entry.value(u"name").isString() ? entry.value(u"name").toString() : type;
    result.category = categoryOf(entry.value(u"group").toString());
    result.icon = QStringLiteral("speed_high");
    result.width = 160;
    result.height = 140;
    const QJsonArray size = entry.value(u"size").toArray();
    // Only an array of exactly two elements replaces the 160 by 140 default, and each side has its
    // own fallback.
    if (size.size() == 2) {
        result.width = wholeNumberOr<qint32>(size.at(0), 160);
        result.height = wholeNumberOr<qint32>(size.at(1), 140);
    }
    // Has to follow the size handling above: the timing chart takes 480 by 300 even when its entry
    // carries a size.
    if (type == WidgetType::DigitalTimingChart) {
        result.width = 480;
        result.height = 300;
    }
    result.minWidth = 80;
    result.minHeight = 72;

    QList<PropDef> &props = result.props;
    props.append(definition("title", "标题", PropKind::String, result.displayName));
    if (caps.numeric)
        props.append(definition("unit", "单位", PropKind::String, entry.value(u"unit").toString()));
    // A structured reading is described by a sample payload instead of a single number, so it has
    // no value row.
    if (!caps.structured)
        props.append(valueRow(type, caps));
    if (caps.usesRange) {
        // A bound that is missing or not a number falls back to 0 or 100, separately for each
        // side.
        props.append(realRow("minimum", "最小值", entry.value(u"minimum").toDouble(0)));
        props.append(realRow("maximum", "最大值", entry.value(u"maximum").toDouble(100)));
    }
    if (caps.numeric)
        props.append(integerRow("decimals", "小数位数", wholeNumberOr<qint64>(entry.value(u"decimals"), 1), 0, 6));
    const QJsonArray limits = entry.value(u"limits").toArray();
    // The limit rows exist only for a pair. For example, limits [10, 80] without limitsOn give a
    // low limit of 10, a high limit of 80 and showLimits off.
    if (limits.size() == 2) {
        props.append(booleanRow("showLimits", "显示限值", entry.value(u"limitsOn").toBool(false)));
        props.append(realRow("lowLimit", "低限", limits.at(0).toDouble(0)));
        props.append(realRow("highLimit", "高限", limits.at(1).toDouble(0)));
    }
    props.append(typeSpecificRows(type));
    props.append(booleanRow("showTitle", "显示标题", true));
    props.append(booleanRow("showValue", "显示读值", true));
    if (type != WidgetType::DigitalTimingChart)
        props.append(textLayoutRows());
    if (type == WidgetType::TractionBattery)
        props.append(chargeRows());
    return result;
}

} // namespace

// An element that is not an object converts to an empty one, has no type and is skipped like any
// untyped entry. The result can therefore be shorter than the catalogue.
QList<WidgetMeta> industrialWidgets(const QJsonArray &catalog)
{
    QList<WidgetMeta> result;
    result.reserve(catalog.size());
    for (const QJsonValue &element : catalog) {
        const QJsonObject entry = element.toObject();
        // An entry without a type name could be neither placed nor found again.
        if (entry.value(u"type").toString().isEmpty())
            continue;
        result.append(industrialMeta(entry));
    }
    // The sort follows the declaration order of WidgetCategory. It must be stable so that entries
    // of one category keep their catalogue order: instrument A, equipment B, instrument C leaves A
    // before C wherever B goes.
    std::stable_sort(result.begin(), result.end(),
                     [](const WidgetMeta &a, const WidgetMeta &b) { return a.category < b.category; });
    return result;
}

} // namespace tmsl::catalogue
