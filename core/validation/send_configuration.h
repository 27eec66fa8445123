#pragma once

// How widgets' send settings are stored, and what automation rules need of the widget tree.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tmsl {

// The widget tree, at every depth, in the save form (save true: the send settings of widgets that
// use frame sequences, Modbus bit writes or point writes gathered into "sendConfiguration" behind
// the marker "requiresSendConfiguration") or in the in-memory form (save false). Never fails;
// widgets that do not qualify are returned untouched. A "sendConfiguration" a converted widget
// already held in memory does not survive the round trip.
QJsonArray projectSendConfiguration(QJsonArray widgets, bool save);

// What an automation rule needs of the widget tree: the tab widget and page of a page trigger or
// a page-scoped periodic rule, the push button of each "triggerButton" action and the device write
// of each "writePoint" action (resolved as a push button would write it). Returns the first
// problem, empty when all are there; projectParser is the project's default parser name.
QString automationRuleWidgetProblem(const QJsonObject &rule, const QJsonObject &logic, const QJsonArray &widgets,
                                    const QString &projectParser);

} // namespace tmsl
