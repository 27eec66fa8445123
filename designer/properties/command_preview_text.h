#pragma once

// The texts a send preview shows for a widget's command: what would be written, to which CAN
// frames, with which input values, and why a send would be refused. Nothing is ever sent.

#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_preview_types.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tmsl {

// The preview text of one encoding result under the widget's "commandMode": the error, or
// "未配置发送内容", when nothing was encoded; else what would be sent, the input values when asked
// for or converted, and the send notice. example (may be null) receives the example frame.
QString previewText(const CommandResult &result, const QString &mode, const QList<CanPreviewSource> &sources,
                    bool showInputs, BinaryFrameExample *example);

// The preview of a button-style send encoded with the sample inputs. example (may be null) is
// reset, then receives the example frame; frameTemplates is the project's "frameTemplates".
// Encoder errors, refused samples and CAN refusals become the text itself.
QString previewInputCommand(const QJsonObject &properties, const QList<CanPreviewSource> &sources,
                            const CommandInputSamples &samples, bool showInputs, BinaryFrameExample *example,
                            const QJsonObject &frameTemplates);

// The function label, then "开 on · 关 off" on a second line; or the first error of the two writes.
QString modbusSwitchWriteSummary(const QJsonObject &properties);

} // namespace tmsl
