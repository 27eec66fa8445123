// Project-wide edits over a project from a file: moving route uses to another card or endpoint,
// the card-change migration, and renaming a data point everywhere. The document carries the
// project ("widgets", "logic", "enumTables") and the edit ("move", "oldCard"/"newCard",
// "rename").
#include "core/diagnostics/route_migration.h"
#include "core/document/project.h"
#include "core/logic/data_point_rename.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

namespace {

// A value that is missing or not an object gives a route with both texts empty.
DataRoute routeFrom(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return {object.value(QLatin1String("linkId")).toString(), object.value(QLatin1String("endpoint")).toString()};
}

// Compares just the three parts that this harness fills from the document.
bool sameContent(const Project &a, const Project &b)
{
    return a.widgets == b.widgets && a.logic == b.logic && a.enumTables == b.enumTables;
}

// A refused migration must leave the project exactly as it was.
void applyAllOrNothing(Project &project, const RouteMigrationPlan &plan)
{
    // The copy must be taken before applying, since it is the only record of the earlier state. A
    // refusal also has to come with an error text.
    const Project before = project;
    QString error;
    if (!applyRouteMigration(project, plan, &error))
        check(sameContent(project, before) && !error.isEmpty());
}

} // namespace

// Each edit works on its own copy of the project, so the move, the card change and the rename all
// start from the same state and cannot hide each other's failures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))).object();
    Project project;
    project.widgets = document.value(QLatin1String("widgets")).toArray();
    project.logic = document.value(QLatin1String("logic")).toObject();
    project.enumTables = document.value(QLatin1String("enumTables")).toObject();

    const QJsonObject move = document.value(QLatin1String("move")).toObject();
    RouteMigrationSpec spec;
    // One mapping is added even without a "move" member; both routes are then empty and
    // allEndpoints is false.
    spec.mappings.append({routeFrom(move.value(QLatin1String("from"))), routeFrom(move.value(QLatin1String("to"))),
                          move.value(QLatin1String("allEndpoints")).toBool()});
    spec.includeCanvas = move.value(QLatin1String("canvas")).toBool();
    // The selection is set only when "points" is an array, so an empty list stays distinct from no
    // list. Names that are not text become the empty string and duplicates merge: ["a", "a", 1]
    // selects "a" and "".
    if (move.value(QLatin1String("points")).isArray()) {
        QSet<QString> points;
        for (const QJsonValue &name : move.value(QLatin1String("points")).toArray())
            points.insert(name.toString());
        spec.selectedPoints = points;
    }
    Project moved = project;
    applyAllOrNothing(moved, planRouteMigration(project, spec));

    const QJsonObject oldCard = document.value(QLatin1String("oldCard")).toObject();
    const QJsonObject newCard = document.value(QLatin1String("newCard")).toObject();
    // Only the old card is required; a missing new card goes to the planner as an empty object.
    if (!oldCard.isEmpty()) {
        Project changed = project;
        applyAllOrNothing(changed, planRouteMigration(project, cardRouteMigrationSpec(project, oldCard, newCard)));
    }

    const QJsonArray rename = document.value(QLatin1String("rename")).toArray();
    // Only a pair such as ["a", "b"] is taken as old and new name; any other length skips the
    // rename.
    if (rename.size() == 2) {
        Project renamed = project;
        const QString from = rename.at(0).toString();
        const QString to = rename.at(1).toString();
        renameDataPoint(renamed, from, to);
        // Renaming a point to its own name must change nothing. For different names no result is
        // compared.
        if (from == to)
            check(sameContent(renamed, project));
        // Comes after the comparison, so its changes to the logic cannot disturb it; it works on
        // logic in which the point has already been renamed.
        renameAutomationWidget(renamed.logic, from, to);
    }
    return 0;
}
