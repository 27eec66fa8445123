#pragma once

// The dialog "数据点来源": names a device data point and binds it to its source on a working copy of
// the project.

#include <QJsonObject>

class QWidget;

namespace tmsl {

class Project;

// True when accepted: *point holds the edited point and *project the working copy (project-level
// changes made from the binding form included). The point is never added to *project: a caller
// creating one appends *point itself. A new point's name is editable and must be unused.
// Cancelled: false, and neither is changed.
bool editDevicePoint(Project *project, QJsonObject *point, QWidget *parent, bool isNew);

} // namespace tmsl
