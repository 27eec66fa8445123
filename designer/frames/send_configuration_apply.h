#pragma once

// How an accepted send configuration reaches the widget it was opened for: the new input widgets
// it asked for are created beside the widget, their placeholder ids replaced, and only the values
// that differ are written.

#include "designer/properties/command_input_sources.h"

#include <QJsonObject>
#include <QPointer>

namespace tmsl {

class CanvasItem;
class DesignScene;
class PropertyEditor;

// Does nothing when the editor is gone or no longer shows shown, and, with pending inputs, when
// the scene is gone or shown is not in it. A pending input the command references that cannot be
// created leaves everything as it was and reports it through the editor's message. On a change
// the form is rebuilt at its scroll position and modified("") is emitted.
void applySendConfiguration(const QPointer<PropertyEditor> &editor, const QPointer<CanvasItem> &shown,
                            const QPointer<DesignScene> &scene, const QJsonObject &changes,
                            const PendingCommandInputs &pending);

} // namespace tmsl
