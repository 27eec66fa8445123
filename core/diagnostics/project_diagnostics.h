#pragma once
// The project inspector: the list of a project's problems, or of every place that names a data
// point. Both walks only read the project and never fail.

#include "core/document/project_issue.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace tmsl {

class Project;

// Every problem of the project, grouped as points, cycles, alarms, rules and widgets, each group in
// stored order. A key (owner, location, target, code) appears once, with the first message found.
QList<ProjectIssue> collectProjectIssues(const Project &project);

// Every place that names pointName (exact comparison), or every place naming any point when
// pointName is empty, in the same order; points that do not exist are listed too.
QList<ProjectReference> collectDataPointReferences(const Project &project, const QString &pointName);

// The owner labels of the places that name the point, in project order without repeats; empty for
// an empty name.
QStringList dataPointReferences(const Project &project, const QString &name);

namespace TimingSource {
// Whether a timing chart reads one binding per channel rather than a state word.
bool usesChannels(const QJsonObject &properties);
} // namespace TimingSource

} // namespace tmsl

