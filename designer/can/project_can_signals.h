#pragma once

// Applying a CAN card's edited inline signals to a project: every reference that can be located
// without doubt follows a renamed signal, and everything touched or left for the user to check is
// listed as one line of an impact table.

#include "core/document/project.h"
#include "designer/can/can_signal_editor.h"
#include "designer/points/reference_impact_dialog.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tmsl {

// Stores the edit's inline text on the card with id cardId (the first widget of that id) and
// rewrites the references that follow a changed signal: bindings of widgets and data points,
// chart curves, data table columns, CAN send commands and options, and the card's initial-state
// mapping. Rows: the card first, then data points, then widgets in tree order; an empty list means
// nothing needs confirming. An unknown card or a new text that does not build leaves the project
// as it was, gives an empty list and sets error.
QList<ReferenceRow> stageCanSignalEdit(Project &project, const QString &cardId, const CanSignalEdit &edit,
                                       QString *error = nullptr);

// The save check of the signal dialog over a copy of the project: stages the edit, shows a failure
// on the dialog (nothing then), asks about the affected references when there are any ("返回编辑"
// gives nothing), and gives the staged copy.
std::optional<Project> reviewCanSignalEdit(Project copy, const QString &cardId, const CanSignalEdit &edit,
                                           QWidget *dialog);

// How reviewCanSignalEdit shows why an edit cannot be staged; by default a kit message box over
// the dialog with OK only. Tests may replace it.
using CanStagingFailureNotice = std::function<void(QWidget *dialog, const QString &message)>;
CanStagingFailureNotice &canStagingFailureNotice();

} // namespace tmsl
