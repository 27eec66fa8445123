/*
 * Reads a widget's loosely typed JSON settings as modes, texts, integers and send intervals, and
 * builds the S7 write command from them. Most text settings pass through prop and
 * detail::valueText, which decide how missing, null and structured values read. s7FromProperties
 * tests the settings one after another and encodes the value last, so it returns either a complete
 * command or the first error.
 */
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <cmath>

namespace tmsl {

QString commandActivationProperty(QStringView type)
{
    if (type == WidgetType::LineEdit)
        return QStringLiteral("inputOnly");
    if (type == WidgetType::ComboBox)
        return QStringLiteral("sendOnSelect");
    if (type == WidgetType::Slider || type == WidgetType::SpinBox)
        return QStringLiteral("sendOnChange");
    return {};
}

QString writePointKey(QStringView commandMode)
{
    if (commandMode == u"S7")
        return S7WritePoint;
    if (commandMode == u"Modbus")
        return ModbusWritePoint;
    return {};
}

} // namespace tmsl

namespace tmsl::CommandEncoder {

namespace {

// 2^63 is exact as a double, but the largest qint64, 2^63 - 1, is not. Range tests therefore
// accept -2^63 and refuse 2^63 itself.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Accepts ASCII digits after at most one sign: "-12" passes, while "+", "1.0", "1e3" and digits of
// other scripts do not.
bool wholeDecimal(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

} // namespace

// ---- Modes and property readers ----

CommandMode commandMode(QStringView text)
{
    static constexpr std::pair<Word, CommandMode> kModes[] = {
        {u"文本", CommandMode::Text},        {u"JSON", CommandMode::Json},
        {u"HEX", CommandMode::Hex},          {u"CAN", CommandMode::Can},
        {ParseMode::Modbus, CommandMode::Modbus}, {ParseMode::S7, CommandMode::S7},
    };
    if (text.isEmpty())
        return CommandMode::Text;
    for (const auto &[word, mode] : kModes) {
        if (text == word)
            return mode;
    }
    return CommandMode::Other;
}

bool supportsPeriodicSend(QStringView modeText)
{
    // Relies on the numeric order of CommandMode: Text to Can are 0 to 3, Modbus, S7 and Other are
    // 4 to 6. A new mode's number decides which side it falls on.
    return qint32(commandMode(modeText)) < 4;
}

bool supportsReplyWait(QStringView modeText)
{
    return qint32(commandMode(modeText)) < 4;
}

QString buttonTriggerMode(const QJsonObject &widget)
{
    const QString trigger = widget.value(QLatin1String("triggerMode")).toString();
    return trigger.isEmpty() ? QString(ButtonTrigger::Click) : trigger;
}

bool usesMomentaryRelease(const QJsonObject &widget)
{
    return buttonTriggerMode(widget) == ButtonTrigger::Momentary;
}

int periodicSendInterval(const QJsonObject &widget)
{
    // Only the click trigger can repeat, so an interval stored with any other trigger mode is
    // ignored.
    if (buttonTriggerMode(widget) != ButtonTrigger::Click)
        return 0;
    const QJsonValue interval = widget.value(SendInterval);
    // The interval must be a JSON number; the text "500" gives 0, as if none were set.
    if (!interval.isDouble())
        return 0;
    const double ms = interval.toDouble();
    // Whole milliseconds from 1 to 60000 pass; 250.5 and 60001 give 0 and are not rounded or
    // clamped. The range also makes the cast to int below exact.
    if (ms != std::floor(ms) || ms < 1 || ms > 60000)
        return 0;
    if (!supportsPeriodicSend(prop(widget, QStringLiteral("commandMode"))))
        return 0;
    return int(ms);
}

QString prop(const QJsonObject &widget, const QString &key, const QString &fallback)
{
    return detail::valueText(widget.value(key), fallback);
}

bool bigEndian(const QJsonObject &widget)
{
    // A missing or null setting counts as big-endian, while any other text, the empty one
    // included, gives false.
    return prop(widget, QStringLiteral("byteOrder"), QStringLiteral("大端(BE)")) == u"大端(BE)";
}

QString newline(QStringView setting)
{
    if (setting == u"无")
        return {};
    // The setting is the two characters backslash and n, not a line feed. An unknown or empty
    // setting falls through to CR LF.
    if (setting == u"\\n")
        return QStringLiteral("\n");
    if (setting == u"\\r")
        return QStringLiteral("\r");
    return QStringLiteral("\r\n");
}

std::optional<qint64> integerText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (!wholeDecimal(trimmed))
        return std::nullopt;
    bool ok = false;
    // The form is already checked, so the conversion can fail only on overflow:
    // "9223372036854775808" gives nothing.
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> integerProp(const QJsonObject &widget, const QString &key, std::optional<qint64> fallback)
{
    const QJsonValue value = widget.value(key);
    // The fallback serves only missing and null values. A present but unusable one, such as the
    // text "abc" or an array, gives nothing, so callers can tell a bad setting from an absent one.
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return fallback;
    case QJsonValue::Double: {
        // Truncated before the range test, so 3.9 gives 3 and -3.9 gives -3.
        const double number = std::trunc(value.toDouble());
        // Out of range gives nothing rather than a clamp or an undefined cast.
        if (!std::isfinite(number) || number < -kTwoTo63 || number >= kTwoTo63)
            return std::nullopt;
        return qint64(number);
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::String:
        return integerText(value.toString());
    default:
        return std::nullopt;
    }
}

QString InputValue::text() const
{
    if (!value.isValid() || value.isNull())
        return {};
    return dataPointCommandText(value);
}

// ---- S7 writes ----

CommandResult s7FromProperties(const QJsonObject &widget, const std::optional<QString> &value)
{
    // The command's route carries a card and no sub-channel, so a configured endpoint is refused
    // instead of being silently dropped.
    if (!prop(widget, QStringLiteral("commandEndpoint")).isEmpty())
        return {std::nullopt, translated("当前模式不支持子通道")};
    const QJsonObject pointObject = widget.value(QLatin1String("s7Command")).toObject();
    QString error;
    const std::optional<S7::Point> point = S7::point(pointObject, &error);
    if (!point)
        return {std::nullopt, error};
    const QString card = prop(widget, QStringLiteral("commandTargetId"));
    if (card.isEmpty())
        return {std::nullopt, translated("请选择 S7 目标连接")};
    if (point->address.area == S7::Inputs)
        return {std::nullopt, translated("S7 输入区 I 只读，请选择 DB、M 或 Q 写入")};
    // A given value wins over the one stored in "s7Command", and the text "1" is used only when
    // neither exists. A stored null counts as present, because the test asks for the key and not
    // for its content.
    QVariant written;
    if (value)
        written = *value;
    else if (pointObject.contains(QLatin1String("value")))
        written = pointObject.value(QLatin1String("value")).toVariant();
    else
        written = QStringLiteral("1");
    QByteArray bytes;
    if (!S7::encodeValue(written, point->dataType, &bytes, &error))
        return {std::nullopt, error};
    EncodedCommand command;
    command.kind = EncodedCommand::S7Write;
    // The card goes into both the S7 command and the route target, so the two name the same
    // connection.
    command.s7 = S7::Command{card, *point, bytes};
    command.target = DataRoute{card, QString()};
    return {command, QString()};
}

// ---- Shared steps ----

namespace detail {

QString valueText(const QJsonValue &value, const QString &fallback)
{
    // An empty string is not treated as missing: it comes back as "" and does not bring in the
    // fallback.
    if (value.isUndefined() || value.isNull())
        return fallback;
    // Arrays and objects give "" even when the caller passed a fallback.
    if (value.isArray() || value.isObject())
        return {};
    // A text is its own variant text; the variant is built only for numbers and truth values.
    if (value.isString())
        return value.toString();
    // The variant's text: shortest decimal numbers, "true" and "false".
    return value.toVariant().toString();
}

DataRoute targetOf(const QJsonObject &widget)
{
    // toString() reads JSON strings only, so an id stored as a number gives "" here, whereas prop
    // would give its digits.
    return DataRoute{widget.value(QLatin1String("commandTargetId")).toString(),
                     widget.value(QLatin1String("commandEndpoint")).toString()};
}

} // namespace detail

} // namespace tmsl::CommandEncoder
