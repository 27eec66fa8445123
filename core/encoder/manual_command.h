#pragma once

// What an operator types into the manual send card, as a command: a text line, a HEX frame or one
// CAN frame, addressed to the card's target and endpoint. Also used by the designer's send
// preview and the document's version check.

#include "core/encoder/command_encoder.h"
#include "core/text/vocabulary.h"

#include <QJsonObject>
#include <QString>

namespace tmsl::ManualCommand {

// The typed text (trimmed) under the card's properties: "commandMode" ("文本" when missing),
// "commandTargetId", "commandEndpoint", "commandNewline", "sendFrameTemplateId" and for HEX the
// framing members. Never sends; a failure is a result without command and with a translated
// sentence ("请输入数据", "当前模式不支持子通道", "发送数据超出 CAN 帧的载荷上限", "HEX格式错误",
// "未知发送模式：%1"); the texts of the CAN parser, the template builder and the command encoder
// pass unchanged. exactPayload false pads a CAN FD payload of at most 64 bytes to a valid length.
CommandResult encode(const QJsonObject &properties, const QString &input, const QJsonObject &templates,
                     bool exactPayload);

// Whether a send card frames its HEX sends: a non-empty "txFrame" object, else a non-blank
// "frameHeader" or "frameTail".
inline bool hasFraming(const QJsonObject &properties)
{
    const QJsonValue frame = properties.value(QLatin1String("txFrame"));
    if (frame.isObject() && !frame.toObject().isEmpty())
        return true;
    return !properties.value(QLatin1String("frameHeader")).toString().trimmed().isEmpty()
        || !properties.value(QLatin1String("frameTail")).toString().trimmed().isEmpty();
}

} // namespace tmsl::ManualCommand
