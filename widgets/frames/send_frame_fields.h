// The dialog in which an operator fills a HEX send template's fields by hand, with the frame
// previewed byte by byte while typing.
#pragma once

#include <QJsonObject>

#include <optional>

class QWidget;

namespace tmsl {

// Why the dialog opens; it sets the OK text and whether OK checks the frame.
enum class SendFrameAction : int {
    View = 0,      // "关闭", no Cancel, OK always closes
    SendOnce = 1,  // "发送"
    StartPeriodic = 2, // "开始周期发送"
    ApplyPeriodic = 3, // "应用"
};

// Field name to entered text for every field left non-empty, when the operator accepted; no value
// when there is no template or no writable field, when the dialog was cancelled, or when it was
// destroyed with its parent while open.
std::optional<QJsonObject> editSendFrameFields(const QJsonObject &properties, const QJsonObject &templates,
                                               const QJsonObject &values, QWidget *parent, SendFrameAction action);

} // namespace tmsl
