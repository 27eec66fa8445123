/*
 * Turns typed text and a card's JSON properties into a command or a translated failure. encode
 * reads the mode and branches: CAN text goes through encodeCan, which parses a frame, wraps its
 * data in the send template if there is one and builds the command itself, while text and HEX go
 * to CommandEncoder with a reduced description. Nothing is kept between calls.
 */
#include "core/encoder/manual_command.h"

#include "core/can/can_channels.h"
#include "core/can/can_frame.h"
#include "core/encoder/frame_template_rules.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

namespace tmsl::ManualCommand {

namespace {

// A multi-frame CAN payload never grows past what the transports carry.
constexpr qsizetype kCanPayloadLimit = 4096;

CommandResult failure(const QString &error)
{
    return {std::nullopt, error};
}

CommandResult encodeCan(const QJsonObject &properties, const QString &input, const QJsonObject &templates,
                        bool exactPayload, const QString &target, const QString &endpoint)
{
    if (!endpoint.isEmpty() && !isCanChannelId(endpoint))
        return failure(translated("当前模式不支持子通道"));
    const std::optional<QJsonObject> sendTemplate = FrameTemplates::sendSettings(templates, properties);
    QString error;
    std::optional<CanFrame> frame = Can::parseSendText(input, &error, false, true);
    if (!frame)
        return failure(error);
    QString notice;
    // A remote frame skips the template and keeps what the parser gave it.
    if (sendTemplate && !frame->remote) {
        const std::optional<QByteArray> built = FrameTemplates::buildSendFrame(frame->data, *sendTemplate, &error);
        if (!built)
            return failure(error);
        // The limit counts the finished template frame, header included, so typed data under 4096
        // bytes can still be refused.
        if (built->size() > kCanPayloadLimit)
            return failure(translated("发送数据超出 CAN 帧的载荷上限"));
        frame->data = *built;
        notice = FrameTemplates::sendMatchNotice(*built, *sendTemplate);
    }
    // Padding follows the template step, so the template is built around the typed bytes alone;
    // data above 64 bytes is left as it is.
    if (frame->fd && !exactPayload && frame->data.size() <= 64)
        Can::padFdPayload(frame->data);
    EncodedCommand command;
    command.kind = EncodedCommand::RawCanFrame;
    command.canFrame = *frame;
    command.target = DataRoute{target, endpoint};
    command.sendNotice = notice;
    return {command, QString()};
}

} // namespace

CommandResult encode(const QJsonObject &properties, const QString &input, const QJsonObject &templates,
                     bool exactPayload)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return failure(translated("请输入数据"));
    const QJsonValue storedMode = properties.value(QLatin1String("commandMode"));
    const QString mode = storedMode.isString() ? storedMode.toString() : QString(Text);
    const QString target = properties.value(QLatin1String("commandTargetId")).toString();
    const QString endpoint = properties.value(QLatin1String("commandEndpoint")).toString();

    if (mode == Can)
        return encodeCan(properties, text, templates, exactPayload, target, endpoint);
    if (mode != Text && mode != Hex)
        return failure(translated("未知发送模式：%1").arg(quotedInput(mode)));

    // A fresh object carries just the named members to the encoder, so framing members left on a
    // card in text mode have no effect there.
    QJsonObject description{{QStringLiteral("commandMode"), mode},
                            {QStringLiteral("commandTargetId"), target},
                            {QStringLiteral("commandEndpoint"), endpoint}};
    QStringList copied{QStringLiteral("commandNewline"), QStringLiteral("sendFrameTemplateId")};
    if (mode == Hex)
        copied << QStringLiteral("frameHeader") << QStringLiteral("frameTail") << QStringLiteral("txFrame");
    for (const QString &key : std::as_const(copied)) {
        if (properties.contains(key))
            description.insert(key, properties.value(key));
    }
    CommandResult result = CommandEncoder::encode(description, text, nullptr, templates);
    // An encoder success without bytes becomes a failure, so a command returned from this path has
    // a non-empty payload.
    if (result.command && result.command->payload.isEmpty())
        return failure(translated("HEX格式错误"));
    return result;
}

} // namespace tmsl::ManualCommand
