#pragma once

// The structural check of a document's widget tree, in the form for running documents (protocol
// settings included) or for designs being edited (JSON types of the properties instead).

#include "core/catalog/widget_records.h"
#include "core/document/project.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QString>

namespace tmsl {


// Checks widgets (a list at the given depth, 0 for the document's "widgets") and every child list
// below it; lists at depth 65 and deeper are refused. Ids accepted so far are added to ids, which
// the caller shares across one document; the editing form compares trimmed ids. project supplies
// the frame templates and serial settings the protocol checks read. False with the first problem
// in error (may be null, written only on failure); nothing else changes. When records is given,
// a successful check appends to it the widgetRecords of widgets (read during the check, so a later
// pass need not walk the tree again); after a failure its contents are unspecified.
bool validateWidgets(const QJsonValue &widgets, int depth, QSet<QString> &ids, const Project &project,
                     QString *error = nullptr, ValidationMode mode = ValidationMode::Load,
                     QList<WidgetRecord> *records = nullptr);

// Whether no chain of nested "children" lists below widgets goes deeper than validateWidgets
// accepts. Checked before any other recursive walk of a document built in memory.
bool widgetTreeWithinDepth(const QJsonArray &widgets);

} // namespace tmsl
