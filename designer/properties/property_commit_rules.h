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

} // namespace tmsl
