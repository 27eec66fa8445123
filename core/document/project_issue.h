#pragma once

// The records of the project inspector: one problem of a project, and one place that names a
// data point. The checks of every layer report in these terms.

#include <QMetaType>
#include <QString>

namespace tmsl {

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

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::ProjectOwnerKind)
