#pragma once

// The texts a send preview shows for a widget's command: what would be written, to which CAN
// frames, with which input values, and why a send would be refused. Nothing is ever sent.

#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_preview_types.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tmsl {

// The preview of a button-style send encoded with the sample inputs. example (may be null) is
// reset, then receives the example frame; frameTemplates is the project's "frameTemplates".
// Encoder errors, refused samples and CAN refusals become the text itself.
QString previewInputCommand(const QJsonObject &properties, const QList<CanPreviewSource> &sources,
                            const CommandInputSamples &samples, bool showInputs, BinaryFrameExample *example,
                            const QJsonObject &frameTemplates);

// The function label, then "开 on · 关 off" on a second line; or the first error of the two writes.
QString modbusSwitchWriteSummary(const QJsonObject &properties);

} // namespace tmsl
