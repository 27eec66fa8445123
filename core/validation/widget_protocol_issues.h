#pragma once

// The protocol settings of one widget node, as a list of problems that does not stop at the first.

#include "core/document/project_issue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tmsl {

class Project;
struct WidgetRecord;

// Every problem of the widget's protocol settings (HEX send expressions, parameter switch, rotary
// encoder pulses, push button trigger and release action, CAN address and ISO-TP rules, frame
// template references, send sequence, receive format, Modbus), in that order. A switch that writes
// a parameter instead of sending is only checked for its parameter name. Children are not visited;
// project supplies the frame templates and the inherited receive format. Never fails.
QList<ProjectIssue> widgetProtocolIssues(const QJsonObject &widget, const Project &project);
// The same for a widget whose fields a pass has read already into its record.
QList<ProjectIssue> widgetProtocolIssues(const WidgetRecord &record, const Project &project);

} // namespace tmsl
