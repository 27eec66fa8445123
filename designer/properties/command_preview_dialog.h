#pragma once

// The send preview of a canvas widget: where its command goes and what it sends, with example
// inputs the user may change. It only reads; nothing goes back into the widget or the project.

#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_preview_types.h"

#include <QJsonObject>
#include <QList>

class QWidget;

namespace tmsl {

class AppDialog;
class CanvasItem;

// Opens the dialog over parent without blocking and returns it; it deletes itself when closed.
// properties are the send properties every encoding uses (the caller completed any point write);
// the item gives only its type and the values its sample editors start from.
AppDialog *openCommandPreview(const CanvasItem &item, const QList<CanPreviewSource> &sources,
                              const CommandTargetPreview &target, const CommandInputSamples &samples, QWidget *parent,
                              const QJsonObject &properties, const QJsonObject &frameTemplates,
                              const QJsonObject &enumTables);

} // namespace tmsl
