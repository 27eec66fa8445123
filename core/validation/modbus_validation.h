#pragma once

// Checks of the Modbus settings a widget or data point carries: its binding (point-map settings
// included), its Modbus command and the Modbus curves of a chart. Each stops at the first problem.

#include <QJsonObject>
#include <QString>

namespace tmsl {

struct WidgetRecord;

// The point-map settings of one binding: poll parameters, scale, offset, access, map key and write
// function. False with one message in error (may be null); label names the owner in it.
bool validModbusMapBinding(const QJsonObject &binding, const QString &label, QString *error = nullptr);

// The JSON type of every key a binding may hold, after validModbusMapBinding. False with one
// message in error (may be null).
bool bindingFieldTypes(const QJsonObject &binding, const QString &label, QString *error = nullptr);

// Every Modbus setting of a widget node, or of a probe node {"id", "type", "binding"}. False with
// one message in error (may be null); the node's "id" names it in the message.
bool validateModbus(const QJsonObject &widget, QString *error = nullptr);

// validateModbus of a node whose fields are read already into its record, for a pass that has
// them at hand.
bool validateModbusFields(const WidgetRecord &record, QString *error = nullptr);

// The message of validateModbus; empty when the node is acceptable.
QString modbusConfigurationProblem(const QJsonObject &widget);

} // namespace tmsl
