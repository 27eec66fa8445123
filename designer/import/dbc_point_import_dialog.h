#pragma once

// The import of device data points from the signals of a DBC file: a modal preview of every
// signal of the file used by one CAN card channel, and one project edit that appends the chosen
// signals as points bound to that channel (and records a browsed file as the channel's DBC file).

#include <QStringList>

class QWidget;

namespace tmsl {

struct DataRoute;
struct ProjectEdits;

// Runs the dialog over parent with the card and channel of route preselected when they exist.
// The names of the created points in row order when the user imported, else an empty list.
QStringList importDbcPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent);

} // namespace tmsl
