#pragma once

#include <QJsonObject>
#include <QString>

namespace tmsl {

// Whether committing key changes which rows the item form has, so the form is rebuilt after it.
// hasModbusValue: the item's type has an "mbValue" property.
bool isStructuralCommit(const QString &type, const QString &key, bool hasModbusValue);

// What a new "mbFunc" makes invalid, as the properties to store: a data type the function cannot
// write becomes its first one, and a read quantity or coil value out of range becomes "1".
QJsonObject modbusFunctionRepairs(const QJsonObject &properties, bool hasModbusValue);

// The "canTpIntervalMs" a transport starts with: 10 for GB/T 27930, 0 for ISO-TP, else 50.
int transportDefaultInterval(const QString &transport);

// After a transport change: an interval still at the old transport's default follows the new one;
// a chosen interval stays. Empty when nothing changes.
QJsonObject transportIntervalRepairs(const QJsonObject &properties, const QString &oldTransport);

// After "curveCount" changed from oldCount: new curves get the names "曲线%1" (not on a timing
// chart, whose names come from its source), and a current curve beyond the count becomes the last.
QJsonObject curveCountRepairs(const QString &type, int oldCount, const QJsonObject &properties);

// The sub-channel key that belongs to a card key ("commandTargetId" → "commandEndpoint" ...),
// empty for other keys.
QString cardEndpointKey(const QString &key);

// A hold-to-jog push button sending Modbus or S7 needs a release command: "0" when it is blank.
QJsonObject releaseCommandRepairs(const QString &type, const QString &key, const QJsonObject &properties);

} // namespace tmsl
