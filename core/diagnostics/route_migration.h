#pragma once
// Moving every use of a connection route to another card or sub-channel: planning (which uses
// change, whether each target fits, who depends on a moved data point) and applying a plan as one
// all-or-nothing edit.

#include "core/diagnostics/project_diagnostics.h"
#include "core/diagnostics/route_migration_uses.h"
#include "core/protocol/data_route.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl {

class Project;

// One rule: routes of from's card (and endpoint, unless allEndpoints) go to to.
struct RouteMapping {
    DataRoute from;
    DataRoute to;
    bool allEndpoints = false;
};

struct RouteMigrationSpec {
    QList<RouteMapping> mappings;
    // When set, only these device points move, and widget uses only when their route names a card.
    std::optional<QSet<QString>> selectedPoints;
    bool includeCanvas = false;
    // One card's sub-channels changed: whole-card listeners and unchanged resolutions stay.
    bool cardChange = false;
};

// One planned edit of one route use; problem is empty when it can be applied.
struct RouteChange {
    RouteUseKind kind = RouteUseKind::DevicePoint;
    QString owner;
    qint32 index = -1;
    DataRoute from;
    DataRoute to;
    QString problem;

    friend bool operator==(const RouteChange &, const RouteChange &) = default;
};

// A place that refers to moved data points (directly or through calculated points).
struct RouteFollower {
    ProjectOwnerKind ownerKind = ProjectOwnerKind::Point;
    QString ownerId;
    QString location;
    QString detail;
    QStringList points;
};

struct RouteMigrationPlan {
    QList<RouteChange> changes;
    QList<RouteFollower> followers;
};

// The changes the migration asks of project, in route-use order, each with its verdict against target
// (the project after an accompanying card change; null: project itself). Never changes a project.
RouteMigrationPlan planRouteMigration(const Project &project, const RouteMigrationSpec &migration,
                                      const Project *target = nullptr);

// The migration that keeps uses of a card working when its CAN channels or TCP client targets change
// from oldCard to newCard (widget nodes): vanished sub-channels go to the first new one.
RouteMigrationSpec cardRouteMigrationSpec(const Project &project, const QJsonObject &oldCard,
                                          const QJsonObject &newCard);

// Re-checks every change against project and writes them all, or writes nothing and returns false
// with the reason in error. An empty plan succeeds without writing.
bool applyRouteMigration(Project &project, const RouteMigrationPlan &plan, QString *error = nullptr);

} // namespace tmsl
