#pragma once

// How widgets' send settings are stored in a project file.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tmsl {

// The widget tree, at every depth, in the save form (save true: the send settings of widgets that
// use frame sequences, Modbus bit writes or point writes gathered into "sendConfiguration" behind
// the marker "requiresSendConfiguration") or in the in-memory form (save false). Never fails;
// widgets that do not qualify are returned untouched. A "sendConfiguration" a converted widget
// already held in memory does not survive the round trip.
QJsonArray projectSendConfiguration(QJsonArray widgets, bool save);
// The same for one top-level widget: the element projectSendConfiguration gives for it.
QJsonValue widgetSendConfiguration(const QJsonValue &widget, bool save);

} // namespace tmsl
