#pragma once

// Where a widget tree uses S7, and the project-wide check of its S7 cards and references.

#include "core/catalog/widget_records.h"
#include "core/document/project.h"

#include <QJsonArray>
#include <QString>

namespace tmsl::S7 {

// Whether a widget tree uses S7: an S7 card, a widget that reads or writes S7, or a chart curve
// bound to S7.
bool usesS7(const QJsonArray &widgets);

// The project-wide S7 check: unique, valid S7 cards first, then every S7 reference, point and fixed
// write value. False with the first problem in error; pasted fragments may name cards outside them.
bool validateWidgets(const QJsonArray &widgets, QString *error = nullptr, DocumentScope scope = DocumentScope::Whole);
// The same over the records of a tree (widgetRecords), for a preparation that reads the tree once.
bool validateWidgets(const QList<WidgetRecord> &records, QString *error, DocumentScope scope);

} // namespace tmsl::S7
