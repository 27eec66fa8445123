#pragma once

// The findings of a Modbus map's diagnosis as text, for the tests of the map and its table files.

#include "core/pointmap/modbus_map.h"

#include <QList>
#include <QStringList>

namespace tmsl::test {

// One "index|field|message" line per issue, so that a failing row shows them all.
inline QStringList issueLines(const QList<ModbusMapIssue> &issues)
{
    QStringList result;
    for (const ModbusMapIssue &issue : issues)
        result.append(QStringLiteral("%1|%2|%3").arg(issue.index).arg(issue.field, issue.message));
    return result;
}

} // namespace tmsl::test
