#pragma once

// The send template a widget gets when nobody has written one: one token per input, laid out the
// way its send mode expects, and the CAN signal names that put a CAN send into signal mode.

#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_preview_types.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace tmsl {

// Empty when the mode uses no template or the widget has no inputs; callers then use "{value}".
QString defaultFrameTemplate(const QJsonObject &properties, const QList<CanPreviewSource> &canSources,
                             const CommandInputSamples &samples);

// The signal names of the CAN message in "canId" that every source with a signal set knows, in
// the first resolving source's order. Empty for other modes, and as soon as one source resolves
// the message without signal definitions (such a send works on raw bytes).
QStringList signalNames(const QJsonObject &properties, const QList<CanPreviewSource> &canSources);

} // namespace tmsl
