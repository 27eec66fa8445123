#pragma once

// The send configuration dialog of a widget: what it sends (text, JSON, HEX, CAN, Modbus, S7),
// where to, with which inputs, and a live preview. It never writes the widget: OK hands the
// changed properties and the new input widgets asked for to the caller.

#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_input_sources.h"
#include "designer/properties/command_preview_types.h"

#include <QJsonObject>
#include <QList>

#include <functional>

class QWidget;

namespace tmsl {

class CanvasItem;
class Project;

// Opens the dialog without blocking and returns at once. The item and project are read here and
// not kept. onAccepted runs once on OK; cancelling or closing the dialog runs nothing. The dialog
// deletes itself when it closes, and with parent.
void openFrameTemplateEditor(const CanvasItem &item, const Project &project, QList<CanPreviewSource> canSources,
                             CommandInputSamples samples, bool canCreateInputs, QWidget *parent,
                             std::function<void(const QJsonObject &, const PendingCommandInputs &)> onAccepted);

} // namespace tmsl
