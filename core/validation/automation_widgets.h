#pragma once

// What automation rules need of the widget tree.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tmsl {

// What an automation rule needs of the widget tree: the tab widget and page of a page trigger or
// a page-scoped periodic rule, the push button of each "triggerButton" action and the device write
// of each "writePoint" action (resolved as a push button would write it). Returns the first
// problem, empty when all are there; projectParser is the project's default parser name.
QString automationRuleWidgetProblem(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                                    const QString &projectParser);

} // namespace tmsl
