#pragma once
// Checks of one widget's own settings that need nothing of the project but its enumeration tables.

#include "core/document/project_issue.h"

#include <QJsonObject>
#include <QList>

namespace tmsl {

struct WidgetRecord;

// Every problem of the widget node's own settings (reply wait, TCP targets, CAN channels, colour
// ranges, line input rules, enumeration table, LED mode, mapping and effects, charge thresholds),
// in that order; all checks run. Empty when the settings are sound. Children are not visited.
QList<ProjectIssue> widgetConfigurationIssues(const QJsonObject &widget, const QJsonObject &enumTables);
// The same for a widget whose fields the caller has read already into its record.
QList<ProjectIssue> widgetConfigurationIssues(const WidgetRecord &record, const QJsonObject &enumTables);

} // namespace tmsl
