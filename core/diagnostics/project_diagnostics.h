#pragma once
// The project inspector: the list of a project's problems, or of every place that names a data
// point. Both walks only read the project and never fail.

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tmsl {

class Project;

// What an issue or a reference belongs to.
enum class ProjectOwnerKind : qint32 {
    Point = 0,
    Alarm = 1,
    Rule = 2,
    Widget = 3,
};

// One problem of a project. ownerId is a point's "name", an alarm's "id", a rule's "name" or a
// widget's "id"; location is the owner's field concerned, e.g. "binding.expression".
struct ProjectIssue {
    QString code;
    ProjectOwnerKind ownerKind = ProjectOwnerKind::Point;
    QString ownerId;
    QString location;
    QString target;
    QString message;

    friend bool operator==(const ProjectIssue &, const ProjectIssue &) = default;
};

// One place that names a data point; detail is the owner label of that place, e.g. "报警 A1".
struct ProjectReference {
    ProjectOwnerKind ownerKind = ProjectOwnerKind::Point;
    QString ownerId;
    QString location;
    QString pointName;
    QString detail;

    friend bool operator==(const ProjectReference &, const ProjectReference &) = default;
};

// Every problem of the project, grouped as points, cycles, alarms, rules and widgets, each group in
// stored order. A key (owner, location, target, code) appears once, with the first message found.
QList<ProjectIssue> collectProjectIssues(const Project &project);

// Every place that names pointName (exact comparison), or every place naming any point when
// pointName is empty, in the same order; points that do not exist are listed too.
QList<ProjectReference> collectDataPointReferences(const Project &project, const QString &pointName);

namespace TimingSource {
// Whether a timing chart reads one binding per channel rather than a state word.
bool usesChannels(const QJsonObject &properties);
} // namespace TimingSource

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::ProjectOwnerKind)
