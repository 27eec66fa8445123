// HEX number packing, HEX framing and the HEX and CAN command builders.
#include "core/encoder/command_encoder.h"

#include "core/can/can_channels.h"
#include "core/encoder/command_encoder_internal.h"
#include "core/encoder/frame_template_rules.h"
#include "core/expression/expression.h"
#include "core/text/display_string.h"
#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>

namespace tmsl::CommandEncoder {

namespace {

struct Range {
    const char16_t *name;
    int bytes;
    qint64 minimum;
    qint64 maximum;
};

constexpr Range kRanges[] = {
    {u"uint8", 1, 0, 255},
    {u"int8", 1, -128, 127},
    {u"uint16", 2, 0, 65535},
    {u"int16", 2, -32768, 32767},
    {u"uint32", 4, 0, 4294967295LL},
    {u"int32", 4, -2147483648LL, 2147483647LL},
};

constexpr double kFloatMax = 3.4028234663852886e38;

QByteArray orderedBytes(quint64 raw, int size, bool bigEndian)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        bytes[i] = char((raw >> shift) & 0xFF);
    }
    return bytes;
}

std::optional<double> finiteNumber(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString hexFormatError()
{
    return translated("HEX 格式错误，请检查内容、帧头和帧尾");
}

} // namespace

QStringList hexDataTypes()
{
    return {kRawHex, QStringLiteral("uint8"), QStringLiteral("int8"), QStringLiteral("uint16"), QStringLiteral("int16"),
            QStringLiteral("uint32"), QStringLiteral("int32"), QStringLiteral("float32")};
}

std::optional<QByteArray> hexFrame(QStringView payload, QStringView header, QStringView footer)
{
    const std::optional<QByteArray> head = parseHex(header);
    const std::optional<QByteArray> body = parseHex(payload);
    const std::optional<QByteArray> tail = parseHex(footer);
    if (!head || !body || !tail)
        return std::nullopt;
    return *head + *body + *tail;
}

namespace detail {

std::optional<QByteArray> packedPayload(const QString &text, const QString &dataType, bool bigEndian)
{
    if (dataType == u"float64" || dataType == u"float32") {
        const std::optional<double> number = finiteNumber(text);
        if (!number)
            return std::nullopt;
        if (dataType == u"float64") {
            quint64 bits = 0;
            std::memcpy(&bits, &*number, sizeof bits);
            return orderedBytes(bits, 8, bigEndian);
        }
        if (std::fabs(*number) > kFloatMax)
            return std::nullopt;
        const float single = float(*number);
        quint32 bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        return orderedBytes(bits, 4, bigEndian);
    }
    const std::optional<qint64> value = integerText(text);
    if (!value)
        return std::nullopt;
    for (const Range &range : kRanges) {
        if (QStringView(range.name) != dataType)
            continue;
        if (*value < range.minimum || *value > range.maximum)
            return std::nullopt;
        return orderedBytes(quint64(*value), range.bytes, bigEndian);
    }
    return std::nullopt;
}

std::optional<QByteArray> packHexNumber(const QString &valueText, const QString &dataType, bool bigEndian,
                                        const QJsonValue &conversionExpression, HexConversion *conversion)
{
    HexConversion unused;
    HexConversion &report = conversion ? *conversion : unused;
    const QString problem = valueExpressionProblem(conversionExpression);
    if (!problem.isEmpty()) {
        report.error = problem;
        return std::nullopt;
    }
    const QString expression = conversionExpression.toString().trimmed();
    if (expression.isEmpty())
        return packedPayload(valueText, dataType, bigEndian);
    QVariant input;
    if (const std::optional<qint64> whole = integerText(valueText))
        input = QVariant::fromValue(*whole);
    else if (const std::optional<double> number = finiteNumber(valueText))
        input = *number;
    else {
        report.error = translated("数值换算需要有限的数值输入");
        return std::nullopt;
    }
    const QVariant result = Expression::evaluate(expression, input);
    const bool isInteger = result.typeId() == QMetaType::LongLong;
    const bool isReal = result.typeId() == QMetaType::Double && std::isfinite(result.toDouble());
    if (!isInteger && !isReal) {
        report.error = translated("数值换算失败，表达式必须返回有限数值");
        return std::nullopt;
    }
    QString resultText;
    if (isReal && (dataType == u"float32" || dataType == u"float64")) {
        const double number = result.toDouble();
        resultText = number == 0 && std::signbit(number) ? QStringLiteral("-0")
                                                         : QString::number(number, 'g', QLocale::FloatingPointShortest);
    } else {
        resultText = dataPointCommandText(result);
    }
    const std::optional<QByteArray> bytes = packedPayload(resultText, dataType, bigEndian);
    if (!bytes) {
        report.error = translated("换算结果 %1 无法按 %2 编码，请检查整数要求和取值范围").arg(resultText, translated(dataType));
        return std::nullopt;
    }
    report.convertedText = resultText;
    return bytes;
}

std::optional<QByteArray> assembleBytes(const QJsonObject &widget, const QByteArray &payload, bool withoutHeaderAndFooter,
                                        const std::optional<QJsonObject> &settings, QString *error,
                                        BinaryFrameLayout *layout)
{
    HexFrameLayout *frameLayout = layout ? &layout->frameLayout : nullptr;
    if (settings)
        return FrameTemplates::buildSendFrame(payload, *settings, error, frameLayout);
    QByteArray header;
    QByteArray footer;
    if (!withoutHeaderAndFooter) {
        const std::optional<QByteArray> head = parseHex(prop(widget, QStringLiteral("frameHeader")));
        const std::optional<QByteArray> tail = parseHex(prop(widget, QStringLiteral("frameTail")));
        if (!head || !tail) {
            if (error)
                *error = hexFormatError();
            return std::nullopt;
        }
        header = *head;
        footer = *tail;
    }
    const QJsonValue frameSettings = widget.value(QLatin1String("txFrame"));
    if (!frameSettings.isUndefined() && !frameSettings.isObject()) {
        if (error)
            *error = translated("无效的发送帧设置");
        return std::nullopt;
    }
    return buildHexFrame(payload, header, footer, frameSettings.toObject(), error, frameLayout);
}

CommandResult hexCommand(const QJsonObject &widget, const std::optional<QByteArray> &payload, BinaryFrameLayout *layout,
                         const std::optional<QJsonObject> &settings)
{
    if (!payload)
        return {std::nullopt, hexFormatError()};
    QString error;
    const std::optional<QByteArray> frame = assembleBytes(widget, *payload, false, settings, &error, layout);
    if (!frame)
        return {std::nullopt, error};
    CommandResult result = bytesCommand(widget, *frame);
    if (settings)
        result.command->sendNotice = FrameTemplates::sendMatchNotice(*frame, *settings);
    return result;
}

CommandResult canCommand(const QJsonObject &widget, const QString &text, const std::optional<QByteArray> &payload,
                         const QString &payloadError, BinaryFrameLayout *layout,
                         const std::optional<QJsonObject> &settings, bool sendOnce)
{
    const DataRoute target = targetOf(widget);
    if (!target.endpoint.isEmpty() && !isCanChannelId(target.endpoint))
        return {std::nullopt, translated("当前模式不支持子通道")};
    EncodedCommand command;
    command.kind = EncodedCommand::Can;
    command.target = target;
    CanCommand &can = command.can;
    can.canId = prop(widget, QStringLiteral("canId")).trimmed();
    if (can.canId.isEmpty())
        return {std::nullopt, translated("CAN 模式请填写报文名或 CAN ID")};
    can.fd = propertyFlag(widget.value(QLatin1String("canFd")));
    if (sendOnce) {
        can.cycleMs = 0;
    } else if (buttonTriggerMode(widget) == ButtonTrigger::Click) {
        const qint64 cycle = std::clamp<qint64>(integerProp(widget, QStringLiteral("canCycle"), 0).value_or(0), 0, 60000);
        if (cycle > 0)
            can.cycleMs = qint32(cycle);
    } else {
        can.cycleMs = 0;
    }
    can.signalText = text;
    can.payloadError = payloadError;
    if (payload) {
        QString framingError = payloadError;
        if (const std::optional<QByteArray> frame = assembleBytes(widget, *payload, true, settings, &framingError, layout))
            can.payload = *frame;
        else
            can.payloadError = framingError;
    }
    if (settings) {
        if (can.payload)
            command.sendNotice = FrameTemplates::sendMatchNotice(*can.payload, *settings);
        if (!FrameTemplates::requiredFields(*settings).isEmpty()) {
            if (!can.payload)
                return {std::nullopt, can.payloadError};
            can.templateFields = true;
        }
    }
    return {command, QString()};
}

QString canHexError(const QString &text)
{
    return translated("CAN 数据不是有效的 HEX: %1").arg(quotedInput(text));
}

} // namespace detail

} // namespace tmsl::CommandEncoder
