/*
 * Checks Modbus settings for JSON type, range and agreement with one another, and stops at the
 * first problem with its message in error. validateModbusFields checks a widget in the order
 * binding, command, chart curves; validateModbus and modbusConfigurationProblem are thin entries
 * to it. validModbusMapBinding holds the point-map rules and is shared by widget bindings, Modbus
 * curves and bindingFieldTypes. The lists of data types and register orders are the only state
 * kept between calls.
 */
#include "core/validation/modbus_validation.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_records.h"
#include "core/catalog/widget_tree.h"
#include "core/document/format_version.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/modbus_area.h"
#include "core/text/error_text.h"
#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QJsonArray>

#include <cmath>

namespace tmsl {

namespace {


// The encoder's lists never change, so they are copied once per process.
const QStringList &cachedDataTypes()
{
    // Filled on the first call, and initialised once even when threads arrive together. The
    // returned reference stays valid for later calls.
    static const QStringList types = CommandEncoder::dataTypes();
    return types;
}

const QStringList &cachedRegisterOrders()
{
    static const QStringList orders = CommandEncoder::registerOrders();
    return orders;
}

QString listText(const QStringList &words)
{
    return words.join(translated("、"));
}

bool isFiniteNumber(const QJsonValue &value)
{
    // A QJsonValue made in memory can hold NaN or infinity, and isDouble is true for both, so the
    // type test alone is not enough.
    return value.isDouble() && std::isfinite(value.toDouble());
}

// Absent and null pass; anything else must be a whole number from lowest to 15.
bool bitAcceptable(const QJsonValue &value, int lowest)
{
    if (value.isUndefined() || value.isNull())
        return true;
    // With lowest -1, the values -1 and 15 pass while 16 and 3.5 fail; with lowest 0, -1 fails as
    // well.
    return isStrictInt(value) && value.toDouble() >= lowest && value.toDouble() <= 15;
}

// A missing or null period is not handled here; callers let those through before they ask.
bool periodAcceptable(const QJsonValue &value)
{
    return isStrictInt(value) && value.toDouble() >= 0 && value.toDouble() <= 60000;
}

bool checkBit(const QJsonValue &value, int lowest, const QString &id, QString *error)
{
    if (bitAcceptable(value, lowest))
        return true;
    // The message knows two ranges, so lowest has to be 0 or -1; another value would be reported
    // with the -1 range.
    return fail(error, lowest == 0 ? translated("控件 %1 的 mbBit 必须是 0–15 的整数").arg(quotedInput(id))
                                   : translated("控件 %1 的 mbBit 必须是 -1–15 的整数").arg(quotedInput(id)));
}

bool checkChoicePair(const QJsonObject &object, const QString &prefix, const QString &id, QString *error)
{
    // Most pairs have no prefix: their keys are made once.
    static const QString dataTypeKey = QStringLiteral("mbDataType");
    static const QString orderKey = QStringLiteral("mbRegOrder");
    // A prefix is put in front of both keys: "_curve_2_" makes "_curve_2_mbDataType" and
    // "_curve_2_mbRegOrder".
    const bool plain = prefix.isEmpty();
    return validateChoice(object, plain ? dataTypeKey : prefix + dataTypeKey, cachedDataTypes(), id, error)
        && validateChoice(object, plain ? orderKey : prefix + orderKey, cachedRegisterOrders(), id, error);
}

bool isAbsentOrNull(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The keys without which validModbusMapBinding has nothing to refuse.
bool isModbusMapKey(const QString &key)
{
    // A key that validModbusMapBinding learns to refuse by itself must be added here and must
    // start with "mb", or validateModbusFields skips the check for a binding that holds no other
    // listed key. mbArea, mbBit and mbDataType are left out because they are read there only when
    // mbAccess or mbWriteFunc is present.
    return key.startsWith(u"mb")
        && (key == ModbusPoll::EnableParameter || key == ModbusPoll::PeriodParameter || key == u"mbScale"
            || key == u"mbOffset" || key == u"mbAccess" || key == u"mbMapKey" || key == u"mbWriteFunc");
}

// The checks of a binding whose "parseMode" is Modbus.
bool checkModbusBinding(const QJsonObject &binding, const QString &id, const QStringList &areas, QString *error)
{
    const QJsonValue area = binding.value(QLatin1String("mbArea"));
    // A missing or null area passes; a value of another type is refused with the same message as
    // an unknown name.
    if (!isAbsentOrNull(area) && !(area.isString() && areas.contains(area.toString())))
        return fail(error, translated("控件 %1 的 mbArea 只能是 %2").arg(quotedInput(id), listText(areas)));
    const QJsonValue period = binding.value(QLatin1String("mbPeriod"));
    // The presence of mbMapKey, whatever its value, selects the point-map rule. A period of 70000
    // passes with that key and fails without it, while 3000000000 does not fit qint32, becomes -1
    // and is refused. A null period is refused here but accepted in the other branch.
    if (binding.contains(QLatin1String("mbMapKey"))) {
        // Point maps may poll slowly, so only the signed 32-bit range bounds them.
        if (!period.isUndefined() && !(isStrictInt(period) && wholeNumberOr<qint32>(period, -1) >= 0))
            return fail(error, translated("数据点 %1 的采集周期必须为非负整数").arg(quotedInput(id)));
    } else if (!isAbsentOrNull(period) && !periodAcceptable(period)) {
        return fail(error, translated("控件 %1 的 mbPeriod 必须是 0–60000 的整数").arg(quotedInput(id)));
    }
    return checkBit(binding.value(QLatin1String("mbBit")), -1, id, error)
        && checkChoicePair(binding, QString(), id, error);
}

// commandMode: the properties' "commandMode" as text.
bool checkCommand(const QJsonObject &properties, const QString &commandMode, const QString &type, const QString &id,
                  QString *error)
{
    // In another command mode the Modbus fields are left unchecked, so leftover values there do
    // not block the widget.
    if (commandMode != u"Modbus")
        return true;
    const QJsonValue bit = properties.value(QLatin1String("mbBit"));
    // A toggle switch has its bit checked only for the holding register bit area, where -1 is not
    // accepted. With another area its mbBit is ignored. Other widget types may hold -1 to 15
    // whatever the area. A missing bit passes in all these cases.
    if (type != WidgetType::ToggleSwitch) {
        if (!checkBit(bit, -1, id, error))
            return false;
    } else if (properties.value(QLatin1String("mbArea")).toString() == ModbusArea::HoldingRegisterBit) {
        if (!checkBit(bit, 0, id, error))
            return false;
    }
    const QJsonValue action = properties.value(QLatin1String("mbBitAction"));
    const QStringList actions = CommandEncoder::bitActions();
    if (!isAbsentOrNull(action) && !(action.isString() && actions.contains(action.toString())))
        return fail(error, translated("控件 %1 的 mbBitAction 只能是 %2").arg(quotedInput(id), listText(actions)));
    if (!checkChoicePair(properties, QString(), id, error))
        return false;
    // The register rows are checked whatever function the command uses. A row without a data type
    // passes, and the message counts rows from 1, so index 0 is reported as row 1.
    const QJsonArray rows = modbusRegisterInputs(properties);
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const QJsonValue dataType = rows.at(index).toObject().value(QLatin1String("dataType"));
        if (!isAbsentOrNull(dataType) && !(dataType.isString() && cachedDataTypes().contains(dataType.toString())))
            return fail(error, translated("第 %1 行的数据类型不适用于 FC16，请选择寄存器数据类型").arg(index + 1));
    }
    return true;
}

bool checkCurves(const QJsonObject &properties, const QString &type, const QString &id, const QStringList &areas,
                 QString *error)
{
    // A timing chart has curves to check only when its source is set to channels; a realtime chart
    // is checked regardless of that property.
    const bool channelChart = isTimingChart(type)
        && properties.value(TimingSource::Property).toString() == TimingSource::Channels;
    if (type != WidgetType::RealtimeChart && !channelChart)
        return true;
    const int count = chartCurveCount(type, properties);
    for (int curve = 0; curve < count; ++curve) {
        // Curve settings lie flat in the widget's properties, told apart by this prefix: the area
        // of the first curve is "_curve_0_mbArea".
        const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
        // A curve that is not parsed as Modbus is skipped with all its fields, and the next one is
        // still checked.
        if (properties.value(prefix + QLatin1String("parseMode")).toString() != ParseMode::Modbus)
            continue;
        // The point-map rules need a binding object, so one is made from the curve's properties.
        // The remaining checks read the prefixed keys directly.
        if (!validModbusMapBinding(chartCurveBinding(properties, curve), id, error)
            || !validateChoice(properties, prefix + QLatin1String("mbArea"), areas, id, error))
            return false;
        const QJsonValue period = properties.value(prefix + QLatin1String("mbPeriod"));
        // Curves have no point-map exception: a period above 60000 is refused here even when the
        // curve has a map key.
        if (!isAbsentOrNull(period) && !periodAcceptable(period))
            return fail(error, translated("控件 %1 的 mbPeriod 必须是 0–60000 的整数").arg(quotedInput(id)));
        if (!checkBit(properties.value(prefix + QLatin1String("mbBit")), -1, id, error)
            || !checkChoicePair(properties, prefix, id, error))
            return false;
    }
    return true;
}

} // namespace

bool validModbusMapBinding(const QJsonObject &binding, const QString &label, QString *error)
{
    if (!fieldsHaveType(binding, QJsonValue::String, {ModbusPoll::EnableParameter, ModbusPoll::PeriodParameter}, label,
                        error))
        return false;
    // Searching by iterator keeps a missing key, which passes, apart from a null one, which is
    // refused as no number. Negative scales pass; zero does not.
    const auto scale = binding.constFind(QLatin1String("mbScale"));
    if (scale != binding.constEnd() && !(isFiniteNumber(*scale) && scale->toDouble() != 0))
        return failOwned(error, label, translated("缩放系数必须为有限非零数值"));
    const auto offset = binding.constFind(QLatin1String("mbOffset"));
    if (offset != binding.constEnd() && !isFiniteNumber(*offset))
        return failOwned(error, label, translated("偏移量必须为有限数值"));
    const auto access = binding.constFind(QLatin1String("mbAccess"));
    // A value that is not text leaves accessText empty, so the next test refuses it along with
    // unknown words. The comparison is exact: "RW" passes and "rw" does not.
    const QString accessText = access != binding.constEnd() && access->isString() ? access->toString() : QString();
    if (access != binding.constEnd() && accessText != u"R" && accessText != u"RW" && accessText != u"W")
        return failOwned(error, label, translated("无效的 Modbus 访问权限"));
    if (!fieldsHaveType(binding, QJsonValue::String, {u"mbMapKey"}, label, error))
        return false;
    const auto writeFunc = binding.constFind(QLatin1String("mbWriteFunc"));
    // The fallback 0 is not an allowed function, so a value that is no whole number fails the same
    // test as a wrong one. A missing key also gives 0 but is let through by the test for presence.
    const int function = writeFunc != binding.constEnd() ? wholeNumberOr<qint32>(*writeFunc, 0) : 0;
    if (writeFunc != binding.constEnd() && function != 5 && function != 6 && function != 16)
        return fail(error, translated("%1 的 mbWriteFunc 必须为 5、6 或 16").arg(quotedInput(label)));

    // The tests below compare settings with each other, which makes sense only for a Modbus
    // binding that states an access right or a write function. They rely on both having passed
    // their own tests above.
    if (binding.value(QLatin1String("parseMode")).toString() != ParseMode::Modbus
        || (access == binding.constEnd() && writeFunc == binding.constEnd()))
        return true;
    // A missing area counts as holding registers, so the tests below judge the binding by that
    // default.
    const QString area =
        ModbusArea::prefix(binding.value(QLatin1String("mbArea")).toString(ModbusArea::HoldingRegisters));
    // Access "R" passes for these two areas, and so does a missing access, whose text is empty.
    if ((area == u"di" || area == u"ir") && (accessText == u"RW" || accessText == u"W"))
        return failOwned(error, label, translated("输入寄存器和离散输入只允许读取"));
    // Whether a function fits depends on area, bit and data type together. Missing settings are
    // judged as bit -1 and "uint16", so a change of these defaults changes which bindings are
    // accepted.
    if (writeFunc != binding.constEnd()
        && !CommandEncoder::acceptsPointWriteFunction(area, wholeNumberOr<int>(binding.value(QLatin1String("mbBit")), -1),
                                                      binding.value(QLatin1String("mbDataType")).toString(QStringLiteral("uint16")),
                                                      function))
        return failOwned(error, label, translated("写入功能码与区域或寄存器宽度不匹配"));
    return true;
}

bool bindingFieldTypes(const QJsonObject &binding, const QString &label, QString *error)
{
    // The point-map rules come first, so their more specific message wins when a binding also has
    // a wrong type elsewhere.
    if (!validModbusMapBinding(binding, label, error))
        return false;
    // Tested apart from the other text fields so that a null expression is accepted as if it were
    // missing.
    const QJsonValue expression = binding.value(QLatin1String("expression"));
    if (!isAbsentOrNull(expression) && !expression.isString())
        return fail(error, translated("%1 的字段 %2 类型错误").arg(quotedInput(label), QStringLiteral("expression")));
    if (!fieldsHaveType(binding, QJsonValue::String,
                        {u"parseMode", u"key", u"jsonPath", u"sourceCardId", u"sourceEndpoint", u"dataType",
                         u"byteOrder", u"frameHeader", u"frameTail", u"mbArea", u"mbDataType", u"mbRegOrder", u"canId",
                         u"canPrefix", u"canByteOrder", u"canValueType"},
                        label, error)
        || !fieldsHaveType(binding, QJsonValue::Double,
                           {u"byteOffset", u"mbPeriod", u"mbBit", u"mbRegIndex", u"mbSlaveFilter", u"mbFcFilter",
                            u"canStartBit", u"canBitLength", u"canFactor", u"canOffset"},
                           label, error)
        || !fieldsHaveType(binding, QJsonValue::Bool, {u"canSigned"}, label, error)
        || !fieldsHaveType(binding, QJsonValue::Object, {u"s7"}, label, error))
        return false;
    // Safe to read as an object only after the Object test above, since toObject would hide a
    // wrong type behind an empty object. A missing "s7" gives an empty object too.
    const QJsonObject s7 = binding.value(QLatin1String("s7")).toObject();
    return fieldsHaveType(s7, QJsonValue::String, {u"address", u"dataType"}, label, error)
        && fieldsHaveType(s7, QJsonValue::Double, {u"period"}, label, error);
}

bool validateModbus(const QJsonObject &widget, QString *error)
{
    return validateModbusFields(widgetRecord(widget), error);
}

bool validateModbusFields(const WidgetRecord &record, QString *error)
{
    const QString &id = record.id;
    const QString &type = record.type;
    const QJsonObject &properties = record.properties;
    const QJsonObject &binding = record.binding;
    // Made once and passed on, since both the binding and the curves are compared with the same
    // list.
    const QStringList areas = ModbusArea::options();
    // An empty binding passes every binding check, and most buttons and cards carry none. A binding
    // has a few keys: one walk over them tells whether any point-map key is there, instead of a
    // search per key.
    if (!binding.isEmpty()) {
        bool mapKeys = false;
        // The walk ends at the first key that counts, as one is enough to need the full point-map
        // check.
        for (auto it = binding.constBegin(); it != binding.constEnd() && !mapKeys; ++it)
            mapKeys = isModbusMapKey(it.key());
        if (mapKeys && !validModbusMapBinding(binding, id, error))
            return false;
        // Runs after the point-map check and only for Modbus parsing, whereas point-map keys are
        // checked under other parse modes too.
        if (record.parseMode == ParseMode::Modbus && !checkModbusBinding(binding, id, areas, error))
            return false;
    }
    // These two run even when the binding is empty or not Modbus, because a command and chart
    // curves keep their settings in the properties.
    return checkCommand(properties, record.commandMode, type, id, error)
        && checkCurves(properties, type, id, areas, error);
}

QString modbusConfigurationProblem(const QJsonObject &widget)
{
    QString problem;
    // The result can be dropped: problem starts empty and is filled on failure, so the text alone
    // tells the outcome.
    validateModbus(widget, &problem);
    return problem;
}

} // namespace tmsl
