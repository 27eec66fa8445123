#pragma once

// What a send preview and the send configuration need from the project to encode a widget's
// command as the running project would: the sample value of every input source, and the CAN
// cards the command goes to.

#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_preview_types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace tmsl {

class Project;

// The sample of every line edit and combo box of the widget tree (under its widget input id) and
// of every data point of the project (under "@point:<name>"); a later entry replaces an earlier
// one of the same id. project may be null.
CommandInputSamples inputDefaults(const QJsonArray &widgets, const Project *project);

// The CAN cards of the command's route when its "commandMode" is exactly "CAN"; none otherwise.
QList<CanPreviewSource> commandCanSources(const Project *project, const QJsonArray &widgets,
                                          const QJsonObject &properties);

} // namespace tmsl
