// Reply expectations, send route filters and the texts that describe a command to people.
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/text/display_string.h"
#include "core/text/hex_text.h"
#include "core/text/text_codec.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QStringList>

#include <cmath>

namespace tmsl::CommandEncoder {

namespace {

ReplyMatch baseMatch(const QByteArray &failure, const QByteArray &success, const std::function<bool(const QByteArray &)> &found)
{
    if (!failure.isEmpty() && found(failure))
        return ReplyMatch::Failed;
    if (!success.isEmpty())
        return found(success) ? ReplyMatch::Succeeded : ReplyMatch::NotMatched;
    return failure.isEmpty() ? ReplyMatch::Succeeded : ReplyMatch::NotMatched;
}

// Shows control and format characters, so the operator sees every character that is sent.
QString visibleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        switch (code) {
        case U'\\': shown += QLatin1String("\\\\"); continue;
        case U'\r': shown += QLatin1String("\\r"); continue;
        case U'\n': shown += QLatin1String("\\n"); continue;
        case U'\t': shown += QLatin1String("\\t"); continue;
        default: break;
        }
        if (code < 0x20 || code == 0x7F)
            shown += QStringLiteral("\\x") % QStringLiteral("%1").arg(uint(code), 2, 16, QLatin1Char('0')).toUpper();
        else if (QChar::category(code) == QChar::Other_Format)
            shown += QStringLiteral("\\u{") % QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper() % QLatin1Char('}');
        else
            shown += QString::fromUcs4(&code, 1);
    }
    return shown;
}

QString modbusDetail(const EncodedCommand &command)
{
    const ModbusRequest &request = command.modbus;
    if (request.function >= 1 && request.function <= 4)
        return translated("读取数量 %1").arg(modbusValueText(request));
    if (request.function == 6 && request.bit >= 0 && request.bit <= 15)
        return modbusValueText(request) % QLatin1Char('\n') % translated("先用 03 读出该寄存器，只改这一位再写回");
    if (request.function == 16 && !command.inputValues.isEmpty())
        return translated("写入 %1 个寄存器").arg(request.registers.size());
    return translated("写入值 %1").arg(modbusValueText(request));
}

} // namespace

// ---- Replies ----

bool supportsReplyWait(const QJsonObject &widget)
{
    if (usesMomentaryRelease(widget))
        return false;
    const QString mode = prop(widget, QStringLiteral("commandMode"));
    if (!supportsReplyWait(QStringView(mode)) || periodicSendInterval(widget) > 0)
        return false;
    if (commandMode(mode) == CommandMode::Can && buttonTriggerMode(widget) != ButtonTrigger::Press
        && integerProp(widget, QStringLiteral("canCycle"), 0).value_or(0) > 0)
        return false;
    return true;
}

bool waitsForReply(const QJsonObject &widget)
{
    const QJsonValue wait = widget.value(QLatin1String("waitForReply"));
    // The flag first: the mode checks read several properties, and most widgets never wait.
    return wait.isBool() && wait.toBool() && supportsReplyWait(widget);
}

std::optional<ReplyExpectation> replyExpectation(const QJsonObject &widget, QString *error)
{
    ReplyExpectation expectation;
    const QJsonValue timeout = widget.value(QLatin1String("replyTimeoutMs"));
    const double ms = timeout.isDouble() ? timeout.toDouble() : 1000.0;
    expectation.timeoutMs = ms < 10 ? 10 : ms > 60000 ? 60000 : qint32(std::trunc(ms));
    const CommandMode mode = commandMode(widget.value(QLatin1String("commandMode")).toString());
    expectation.can = mode == CommandMode::Can;
    expectation.bytePatterns = mode == CommandMode::Hex || mode == CommandMode::Can;
    if (expectation.can) {
        const QString id = widget.value(QLatin1String("replyCanId")).toString().trimmed();
        if (!id.isEmpty()) {
            expectation.replyCanId = Can::parseId(id, error);
            if (!expectation.replyCanId)
                return std::nullopt;
        }
    }
    const QString success = widget.value(QLatin1String("replySuccess")).toString();
    const QString failure = widget.value(QLatin1String("replyFailure")).toString();
    if (expectation.bytePatterns) {
        const std::optional<QByteArray> successBytes = parseHex(success);
        if (!successBytes) {
            if (error)
                *error = translated("成功条件不是有效的 HEX 字节");
            return std::nullopt;
        }
        const std::optional<QByteArray> failureBytes = parseHex(failure);
        if (!failureBytes) {
            if (error)
                *error = translated("失败条件不是有效的 HEX 字节");
            return std::nullopt;
        }
        expectation.successBytes = *successBytes;
        expectation.failureBytes = *failureBytes;
    } else {
        expectation.successText = success;
        expectation.failureText = failure;
    }
    expectation.successMessage = widget.value(QLatin1String("replySuccessText")).toString().trimmed();
    if (expectation.successMessage.isEmpty())
        expectation.successMessage = translated("设置成功");
    expectation.failureMessage = widget.value(QLatin1String("replyFailureText")).toString().trimmed();
    if (expectation.failureMessage.isEmpty())
        expectation.failureMessage = translated("设置失败");
    return expectation;
}

ReplyMatch ReplyExpectation::match(const QByteArray &reply, const QString &encoding) const
{
    if (reply.isEmpty())
        return ReplyMatch::NotMatched;
    if (bytePatterns)
        return baseMatch(failureBytes, successBytes, [&reply](const QByteArray &pattern) { return reply.contains(pattern); });
    const QString text = decodeText(reply, encoding.toLower());
    if (!failureText.isEmpty() && text.contains(failureText))
        return ReplyMatch::Failed;
    if (!successText.isEmpty())
        return text.contains(successText) ? ReplyMatch::Succeeded : ReplyMatch::NotMatched;
    return failureText.isEmpty() ? ReplyMatch::Succeeded : ReplyMatch::NotMatched;
}

ReplyMatch ReplyExpectation::matchCanPayload(const QByteArray &payload, bool *pending) const
{
    if (pending)
        *pending = false;
    const auto startsWith = [&payload](const QByteArray &pattern) { return payload.startsWith(pattern); };
    // A UDS negative response 0x7F xx 0x78 only says the answer is still coming.
    const bool responsePending = payload.size() >= 3 && quint8(payload.at(0)) == 0x7F && quint8(payload.at(2)) == 0x78;
    if (responsePending) {
        const bool claimed = (successBytes.startsWith('\x7F') && payload.startsWith(successBytes))
            || (failureBytes.size() >= 3 && payload.startsWith(failureBytes));
        if (!claimed) {
            if (pending)
                *pending = true;
            return ReplyMatch::NotMatched;
        }
    }
    return baseMatch(failureBytes, successBytes, startsWith);
}

// ---- Routes ----

RouteFilter sendRouteFilter(const QJsonObject &widget, QStringView widgetType)
{
    return sendRouteFilter(widget, widgetType, prop(widget, QStringLiteral("commandMode")));
}

RouteFilter sendRouteFilter(const QJsonObject &widget, QStringView widgetType, QStringView modeText)
{
    RouteFilter filter{RouteTransport::Bytes, 0, 0, false};
    switch (commandMode(modeText)) {
    case CommandMode::Modbus: {
        filter.transport = RouteTransport::Modbus;
        filter.modbusSlave = qint32(integerProp(widget, QStringLiteral("mbSlave"), 1).value_or(1));
        if (widgetType == WidgetType::ToggleSwitch) {
            filter.modbusFunction = detail::modbusSwitchFunction(widget);
        } else {
            const QString fallback = functionOptions({widgetType == WidgetType::PushButton ? 3 : 6}).value(0);
            filter.modbusFunction = functionCode(prop(widget, QStringLiteral("mbFunc"), fallback));
        }
        filter.modbusCriteria = true;
        break;
    }
    case CommandMode::S7:
        filter.transport = RouteTransport::S7;
        break;
    case CommandMode::Can:
        filter.transport = RouteTransport::Can;
        break;
    default:
        break;
    }
    return filter;
}

RouteFilter sendRouteFilter(const EncodedCommand &command)
{
    switch (command.kind) {
    case EncodedCommand::S7Write:
        return {RouteTransport::S7, 0, 0, false};
    case EncodedCommand::Modbus:
        return {RouteTransport::Modbus, command.modbus.slave, command.modbus.function, true};
    case EncodedCommand::Can:
    case EncodedCommand::RawCanFrame:
        return {RouteTransport::Can, 0, 0, false};
    default:
        return {RouteTransport::Bytes, 0, 0, false};
    }
}

// ---- Descriptions ----

QString describe(const EncodedCommand &command, QStringView commandMode)
{
    switch (command.kind) {
    case EncodedCommand::S7Write: {
        const S7::Point &point = command.s7.point;
        const QVariant value = S7::decodeValue(command.s7.data.constData(), command.s7.data.size(), point.dataType, 0);
        return translated("写入 %1 (%2)\n值 %3").arg(point.address.text, point.dataType.name, displayString(value));
    }
    case EncodedCommand::Bytes: {
        if (!command.frameParts.isEmpty()) {
            QStringList lines;
            qint64 offset = 0;
            for (const EncodedCommand::FramePart &part : command.frameParts) {
                lines.append(QStringLiteral("%1 · %2").arg(part.label, toHexString(command.payload.mid(offset, part.size), true)));
                offset += part.size;
            }
            return lines.join(QLatin1Char('\n'));
        }
        if (commandMode == u"HEX")
            return toHexString(command.payload, true);
        return visibleText(decodeText(command.payload, command.textEncoding));
    }
    case EncodedCommand::Modbus: {
        QString label = translated(functionOptions({command.modbus.function}).value(0));
        if (label.isEmpty())
            label = translated("功能码 %1").arg(command.modbus.function);
        return translated("%1\n从站 %2 · 地址 %3\n%4")
            .arg(label, QString::number(command.modbus.slave), QString::number(command.modbus.address), modbusDetail(command));
    }
    case EncodedCommand::Can:
        return translated("CAN 报文 %1").arg(command.can.canId) % QLatin1Char('\n')
            % translated("信号赋值 %1").arg(command.can.signalText);
    case EncodedCommand::RawCanFrame:
        return Can::frameLine(command.canFrame);
    default:
        return {};
    }
}

QString inputValuesText(const EncodedCommand &command, bool withAddresses)
{
    QStringList lines;
    for (const CommandInputValue &value : command.inputValues) {
        const QString shown = value.converted.isEmpty() ? value.text : QStringLiteral("%1 → %2").arg(value.text, value.converted);
        QString line = QStringLiteral("%1 = %2").arg(value.label, shown);
        if (withAddresses && value.address)
            line = translated("%1 (%2 · 地址 %3)").arg(line, value.dataType, QString::number(*value.address));
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString modbusValueText(const ModbusRequest &request)
{
    if (request.function == 6 && request.bit >= 0 && request.bit <= 15) {
        switch (request.bitAction) {
        case BitAction::Set:
            return translated("位 %1 = 1").arg(request.bit);
        case BitAction::Reset:
            return translated("位 %1 = 0").arg(request.bit);
        case BitAction::Toggle:
            return translated("位 %1 取反").arg(request.bit);
        }
        return QString::number(request.value);
    }
    if (request.function == 5)
        return QStringLiteral("0x") % QStringLiteral("%1").arg(uint(request.value) & 0xFFFFFFFFu, 4, 16, QLatin1Char('0')).toUpper();
    if (request.function == 16) {
        QStringList values;
        for (const quint16 value : request.registers)
            values.append(QString::number(value));
        return values.join(QStringLiteral(", "));
    }
    return QString::number(request.value);
}

} // namespace tmsl::CommandEncoder
