#pragma once

// The structural check of the logic object that a design still being edited must pass: JSON
// types and non-empty, unique names only. Meaning and references belong to the full logic check.

#include <QJsonObject>
#include <QString>

namespace tmsl {

// True when the logic's points, alarms and rules have the types every reader relies on and
// unique non-empty names; false with the first problem in error (may be null).
bool editingLogicStructure(const QJsonObject &logic, QString *error = nullptr);

} // namespace tmsl
