#pragma once

// The feature tests behind the QDSN version levels, shared by the version stamp of a saved
// document and by the checks of a document being read. All are pure.

#include <QJsonArray>
#include <QJsonObject>

namespace tmsl {

bool usesV15Features(const QJsonArray &widgets, const QJsonObject &logic);
bool usesV14Features(const QJsonArray &widgets, const QJsonObject &logic);
bool usesV13Features(const QJsonArray &widgets);
bool hasNewCanConfiguration(const QJsonArray &widgets);
bool usesStructuredRows(const QJsonArray &widgets);
bool usesRouting(const QJsonArray &widgets);

// The stored input rows of a Modbus register write ("commandInputs", else the older
// "mbWriteInputs"); empty for other input modes.
QJsonArray modbusRegisterInputs(const QJsonObject &properties);
// Whether the widget's Modbus command writes one bit of a holding register.
bool usesModbusBitWrite(QStringView type, const QJsonObject &properties);

} // namespace tmsl
