#pragma once

// The Modbus point table import: a point map file, a table file or the clipboard read as a point
// map, previewed against the data points of one connection card and endpoint, and written as one
// project edit together with the association of a browsed map file.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tmsl {

struct DataRoute;
struct ModbusTableOptions;
struct ProjectEdits;

// Runs the modal import dialog "modbusPointImportDialog" over parent, the route's card (and
// endpoint) preselected. Returns the names of the data points added or updated; empty on Cancel
// and after an accept that only associated a browsed map file with the target. edits must hold
// both callbacks; every edit of one run carries the same history label, so the save-and-associate
// step and the import that follows become one undo step.
QStringList importModbusPoints(const ProjectEdits &edits, const DataRoute &route, QWidget *parent);

// The canonical columns of a point table as the column mapping lists them: keys of
// ModbusTableOptions::columns, in display order.
const QStringList &modbusTableColumnKeys();
// The untranslated label of a canonical column key; empty for an unknown key.
QString modbusTableColumnLabel(const QString &key);

// The 1-based first data row the column mapping starts at: the chosen one, else the row below the
// detected header, else 2 with at least two rows, else 1.
int defaultFirstDataRow(const QList<QStringList> &rows, const ModbusTableOptions &options);

// The modal column mapping "modbusColumnMapDialog" over parent. True when the user accepted, with
// options.columns (keys left at "自动识别" dropped) and options.firstDataRow rewritten; options
// stay untouched on Cancel.
bool configureColumns(QWidget *parent, const QList<QStringList> &rows, ModbusTableOptions &options);

} // namespace tmsl
