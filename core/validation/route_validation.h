#pragma once

// The route and reference check of a whole prepared widget tree: every card a widget names, every
// sub-channel, point, parameter and input row it refers to must exist in the same document.

#include "core/catalog/widget_records.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/logic/data_points.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace tmsl {

// True when every widget of widgets (any depth) passes; false with the first problem in error
// (may be null). defaultParser is the document's default receive parser, logic its "logic" object.
// In a pasted fragment, references to cards and points the document does not hold are tolerated
// and the checks that need the whole document are skipped; the Strict mode adds the resolutions of
// point writes, Modbus routes and button targets. Never changes anything.
bool validateRoutes(const QJsonArray &widgets, const QString &defaultParser, const QJsonObject &logic,
                    QString *error = nullptr, DocumentScope scope = DocumentScope::Whole,
                    ValidationMode mode = ValidationMode::Load);

// Look-ups that a preparation has built already and the check may use instead of its own: a
// resolver over a tree with the same cards, as many widgets or more (an empty tree resolves
// differently), and an index of the same logic object. Null members are built when needed.
struct RouteLookups {
    const RouteResolver *resolver = nullptr;
    const DataPointIndex *points = nullptr;
    const QSet<QString> *pointNames = nullptr; // dataPointNames of the same logic object
};

// validateRoutes over records, the widgetRecords of widgets, with the given look-ups; answers
// exactly as the form above.
bool validateRoutes(const QJsonArray &widgets, const QList<WidgetRecord> &records, const QString &defaultParser,
                    const QJsonObject &logic, const RouteLookups &lookups, QString *error, DocumentScope scope,
                    ValidationMode mode);

} // namespace tmsl
