// The project data monitor: a window beside a running project that shows every data point of the
// project's logic live (value, unit, quality, source, last sample, group) and lets the operator
// write project parameters.
#pragma once

#include <QJsonObject>

class QWidget;

namespace tmsl {

class ProjectData;

// Opens the monitor of data, or brings its open monitor forward (restored, raised, activated; the
// arguments are then not used). Nothing for a null data. The rows come once from logic's "points";
// parent is any widget of the opening window, whose window the monitor closes with (it may be
// null). The window is parentless, deletes itself on close and closes when data is destroyed.
void openProjectDataMonitor(const QJsonObject &logic, ProjectData *data, QWidget *parent);

} // namespace tmsl
