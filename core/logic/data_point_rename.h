#pragma once

#include <QJsonObject>
#include <QString>

namespace tmsl {

class Project;

// Rewrites every reference to the point oldName, then renames the first point of that name.
// Names are taken exactly; nothing is validated. Same names change nothing.
void renameDataPoint(Project &project, const QString &oldName, const QString &newName);

// Rewrites every reference to oldName into newName without renaming any point.
void replaceDataPointReferences(Project &project, const QString &oldName, const QString &newName);

// Rewrites the automation rules' references to a widget whose id changed.
void renameAutomationWidget(QJsonObject &logic, const QString &oldId, const QString &newId);

} // namespace tmsl
