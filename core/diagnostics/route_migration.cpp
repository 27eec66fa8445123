/*
 * Re-points stored connection routes in two stages. Planning walks the route uses, fills in the
 * card that an unassigned use resolves to, picks a target from the mappings and records the stored
 * route beside the new one, with any problem found; moved points are then traced to the places
 * that depend on them. Applying walks the uses again, requires every planned change to match one
 * use whose stored route is still the recorded one, and then writes by owner id. A plan made
 * against a changed card therefore needs that card in the project before it is applied.
 */
#include "core/diagnostics/route_migration.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>

#include <memory>
#include <tuple>

namespace tmsl {

using route_internal::RouteLookup;
using route_internal::Use;

namespace {

using ChangeGroups = QHash<QString, QList<qsizetype>>;

// The first mapping that matches decides the target; a later one with another target is a
// conflict the user has to settle.
std::optional<DataRoute> mappedTarget(const RouteMigrationSpec &migration, const Use &use, const DataRoute &working,
                                      QString *problem)
{
    // Scanning goes on after the first hit to spot a conflict: mappings from A to B and from A to
    // C give B plus a problem, while a repeated mapping to B passes. With no match the result is
    // empty.
    std::optional<DataRoute> target;
    for (const RouteMapping &mapping : migration.mappings) {
        // Cards match when both are unassigned or both carry the same id. The third case lets a
        // use stored without a card, whose card was found by resolution, also follow a mapping
        // from the unassigned route, unless points were selected. Such a use, resolved to card A,
        // can match mappings from A and from no card at once.
        const bool card = (working.linkId.isEmpty() && mapping.from.linkId.isEmpty())
                          || (!working.linkId.isEmpty() && working.linkId == mapping.from.linkId)
                          || (!working.linkId.isEmpty() && mapping.from.linkId.isEmpty() && !migration.selectedPoints
                              && use.route.linkId.isEmpty());
        // The endpoint compared is the stored one, not one found by resolution. An empty mapping
        // endpoint is no wildcard: it matches uses that name no sub-channel, and allEndpoints is
        // needed to match the rest.
        const bool endpoint = mapping.allEndpoints || mapping.from.endpoint == working.endpoint;
        if (!card || !endpoint)
            continue;
        if (!target) {
            target = mapping.to;
        } else if (*target != mapping.to) {
            *problem = translated("同一原路由指定了多个目标");
            break;
        }
    }
    return target;
}

// Walks breadth-first from each moved point through the references. If P moves, Q is calculated
// from P and a widget shows Q, the place in Q is listed and Q is queued, then the widget is
// listed, both with P in points. A place reached from several moved points stays one entry that
// gathers them.
QList<RouteFollower> followersOf(const Project &project, const QStringList &migrated)
{
    const QList<ProjectReference> references = collectDataPointReferences(project, QString());
    QHash<QString, QList<qsizetype>> byPoint;
    for (qsizetype i = 0; i < references.size(); ++i)
        byPoint[references.at(i).pointName].append(i);

    QList<RouteFollower> followers;
    QMap<std::tuple<qint32, QString, QString>, qsizetype> followerIndex;
    for (const QString &root : migrated) {
        QStringList queue{root};
        // Points already queued for this root; without it, points that refer to each other in a
        // circle would keep the walk going. It starts afresh for each root because one follower
        // can depend on several.
        QSet<QString> visited{root};
        // The queue grows while it is read: points computed from points follow transitively.
        for (qsizetype next = 0; next < queue.size(); ++next) {
            const QList<qsizetype> found = byPoint.value(queue.at(next));
            for (const qsizetype i : found) {
                const ProjectReference &reference = references.at(i);
                const auto key = std::make_tuple(qint32(reference.ownerKind), reference.ownerId, reference.location);
                auto it = followerIndex.find(key);
                // Owner and location identify a follower, so a place that names several points
                // keeps the detail of the reference reached first.
                if (it == followerIndex.end()) {
                    RouteFollower follower;
                    follower.ownerKind = reference.ownerKind;
                    follower.ownerId = reference.ownerId;
                    follower.location = reference.location;
                    follower.detail = reference.detail;
                    followers.append(follower);
                    it = followerIndex.insert(key, followers.size() - 1);
                }
                // Looking at the last entry is enough: roots are handled one after another and
                // migrated has no repeats, so a root already added is at the end.
                QStringList &points = followers[it.value()].points;
                if (points.isEmpty() || points.last() != root)
                    points.append(root);
                // For a point, ownerId serves as its name, because the queue is looked up by
                // pointName.
                if (reference.ownerKind == ProjectOwnerKind::Point && !visited.contains(reference.ownerId)) {
                    visited.insert(reference.ownerId);
                    queue.append(reference.ownerId);
                }
            }
        }
    }
    return followers;
}

// Stores change.to under the keys that routeUses reads for the same kind. It checks nothing
// itself, so the change must have passed applyRouteMigration's checks first.
void writeRoute(QJsonObject &object, const RouteChange &change)
{
    QString member = QStringLiteral("properties");
    QString prefix;
    QString linkKey = QStringLiteral("sourceCardId");
    QString endpointKey = QStringLiteral("sourceEndpoint");
    switch (change.kind) {
    case RouteUseKind::DevicePoint:
    case RouteUseKind::WidgetBinding:
        member = QStringLiteral("binding");
        break;
    case RouteUseKind::ChartCurve:
        // Curve 2 gives the keys _curve_2_sourceCardId and _curve_2_sourceEndpoint inside
        // properties.
        prefix = QStringLiteral("_curve_%1_").arg(change.index);
        break;
    case RouteUseKind::ListenRoute:
        break;
    case RouteUseKind::DirectSend:
        linkKey = QStringLiteral("commandTargetId");
        endpointKey = QStringLiteral("commandEndpoint");
        break;
    }
    // Qt's JSON objects are values, so this is a copy and the edit is lost unless it is inserted
    // back below.
    QJsonObject target = object.value(member).toObject();
    target.insert(prefix + linkKey, change.to.linkId);
    // An empty endpoint is kept as a missing key, which reads back as empty.
    if (change.to.endpoint.isEmpty())
        target.remove(prefix + endpointKey);
    else
        target.insert(prefix + endpointKey, change.to.endpoint);
    object.insert(member, target);
}

// Depth as the use walk sees it, so nothing deeper than it listed is ever written.
QJsonArray applyWidgets(QJsonArray widgets, const ChangeGroups &byWidget, const QList<RouteChange> &changes,
                        int depth = 0)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QJsonObject node = widgets.at(i).toObject();
        QJsonObject copy = node;
        const QList<qsizetype> group = byWidget.value(node.value(QLatin1String("id")).toString());
        // One widget may have several changes, such as a binding, two curves and a send route.
        // They touch different keys, so their order does not matter.
        for (const qsizetype change : group)
            writeRoute(copy, changes.at(change));
        const QJsonArray children = copy.value(QLatin1String("children")).toArray();
        if (!children.isEmpty() && depth + 1 < kMaxWidgetDepth) {
            const QJsonArray written = applyWidgets(children, byWidget, changes, depth + 1);
            if (written != children)
                copy.insert(QLatin1String("children"), written);
        }
        // A change deep in the tree reaches the top because each parent puts the rewritten
        // children into its own copy; untouched nodes are not replaced.
        if (copy != node)
            widgets.replace(i, copy);
    }
    return widgets;
}

} // namespace

RouteMigrationPlan planRouteMigration(const Project &project, const RouteMigrationSpec &migration, const Project *target)
{
    RouteMigrationPlan plan;
    if (migration.mappings.isEmpty())
        return plan;
    RouteLookup oldLookup(project);
    std::unique_ptr<RouteLookup> targetLookup;
    if (target)
        targetLookup = std::make_unique<RouteLookup>(*target);
    // Without a target both names refer to the same lookup and share its cache.
    RouteLookup &newLookup = target ? *targetLookup : oldLookup;

    QStringList migrated;
    QSet<QString> migratedSet;
    for (const Use &use : route_internal::routeUses(project)) {
        const bool widgetSide = use.kind != RouteUseKind::DevicePoint;
        if (widgetSide) {
            if (!migration.includeCanvas)
                continue;
            // A listener on the whole card keeps listening whatever its channels become.
            if (migration.cardChange && use.kind == RouteUseKind::ListenRoute && use.route.endpoint.isEmpty())
                continue;
        } else if (migration.selectedPoints && !migration.selectedPoints->contains(use.owner)) {
            continue;
        }

        // The working copy is for matching alone; the plan records use.route, which is what
        // applying compares with. A use without a card borrows the card it resolves to but keeps
        // its own endpoint. If resolution fails, the card stays empty and can match just a mapping
        // from the unassigned route.
        DataRoute working = use.route;
        if (working.linkId.isEmpty()) {
            const RouteLookup::Result resolved = oldLookup.get(use, use.route);
            if (resolved.route)
                working.linkId = resolved.route->linkId;
        }
        // With selected points, a widget whose card is neither stored nor resolvable is left out,
        // even if a mapping starts from the unassigned route.
        if (migration.selectedPoints && widgetSide && working.linkId.isEmpty())
            continue;

        QString problem;
        const std::optional<DataRoute> to = mappedTarget(migration, use, working, &problem);
        if (!to)
            continue;
        // A use already at its target needs no edit, but one with conflicting mappings stays in
        // the plan so that the conflict is shown.
        if (use.route == *to && problem.isEmpty())
            continue;
        // A use without an endpoint can stay as stored when it resolves to the same route before
        // and after the card change. If either resolution fails, the change is kept.
        if (target && migration.cardChange && use.route.endpoint.isEmpty()) {
            const RouteLookup::Result before = oldLookup.get(use, use.route);
            const RouteLookup::Result after = newLookup.get(use, use.route);
            if (before.route && after.route && *before.route == *after.route)
                continue;
        }
        // A mapping conflict takes precedence; otherwise the target is tested with the use's own
        // filter and purpose against the cards as they will be.
        if (problem.isEmpty())
            problem = newLookup.targetProblem(use, *to);

        plan.changes.append(RouteChange{use.kind, use.owner, use.index, use.route, *to, problem});
        // Moved points become the roots for followersOf, once per name even if two points share
        // it. A point whose change has a problem counts too.
        if (!widgetSide && !migratedSet.contains(use.owner)) {
            migratedSet.insert(use.owner);
            migrated.append(use.owner);
        }
    }
    if (!migrated.isEmpty())
        plan.followers = followersOf(project, migrated);
    return plan;
}

// Endpoints {A, B} becoming {B, C} map A to B and leave uses of B alone. {A} becoming {A, B} also
// maps the empty endpoint to A, while {A} staying {A} maps nothing. If no endpoints remain, the
// fallback endpoint is empty. Both sides use oldCard's id, so the id must not change along with
// the endpoints.
RouteMigrationSpec cardRouteMigrationSpec(const Project &project, const QJsonObject &oldCard,
                                          const QJsonObject &newCard)
{
    RouteMigrationSpec migration;
    migration.includeCanvas = true;
    migration.cardChange = true;
    const QStringList oldEndpoints = cardRouteEndpoints(oldCard);
    const QStringList newEndpoints = cardRouteEndpoints(newCard);
    const QString cardId = oldCard.value(QLatin1String("id")).toString();
    const DataRoute fallback{cardId, newEndpoints.value(0)};

    QStringList sources = oldEndpoints;
    if (oldEndpoints.isEmpty() && !newEndpoints.isEmpty()
        && oldCard.value(QLatin1String("type")).toString() == WidgetType::TcpConfigCard) {
        // A card getting client targets for the first time: endpoints its uses learned from peers.
        RouteLookup lookup(project);
        // Keeps the endpoints of uses that resolve to this card, including uses that store no card
        // themselves.
        for (const Use &use : route_internal::routeUses(project)) {
            if (use.route.endpoint.isEmpty() || sources.contains(use.route.endpoint))
                continue;
            const RouteLookup::Result resolved = lookup.get(use, use.route);
            if (resolved.route && resolved.route->linkId == cardId)
                sources.append(use.route.endpoint);
        }
    }
    for (const QString &source : std::as_const(sources)) {
        if (!newEndpoints.contains(source))
            migration.mappings.append(RouteMapping{DataRoute{cardId, source}, fallback, false});
    }
    // Uses naming no sub-channel matched the only one; they must name one now.
    if (oldEndpoints.size() <= 1 && !newEndpoints.isEmpty()
        && (oldEndpoints.isEmpty() || newEndpoints.size() > 1 || !newEndpoints.contains(oldEndpoints.first())))
        migration.mappings.append(RouteMapping{DataRoute{cardId, QString()}, fallback, false});
    return migration;
}

// Checks the plan in itself, then against the current uses, then for shared ids, and writes last.
// The error text is cleared first so that no earlier message survives a success.
bool applyRouteMigration(Project &project, const RouteMigrationPlan &plan, QString *error)
{
    if (error)
        error->clear();
    const QList<RouteChange> &changes = plan.changes;
    if (changes.isEmpty())
        return true;

    ChangeGroups byPoint;
    ChangeGroups byWidget;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const RouteChange &change = changes.at(i);
        if (!change.problem.isEmpty())
            return fail(error, change.problem);
        QList<qsizetype> &group = (change.kind == RouteUseKind::DevicePoint ? byPoint : byWidget)[change.owner];
        // Kind and index tell apart the uses of one owner, such as curves 0 and 1. The same pair
        // twice is refused, because the later write would replace the earlier one.
        for (const qsizetype other : std::as_const(group)) {
            if (changes.at(other).kind == change.kind && changes.at(other).index == change.index)
                return fail(error, translated("迁移对象重复：%1").arg(quotedInput(change.owner)));
        }
        group.append(i);
    }

    // Every check runs before the first write, so a refused plan leaves the project as it was.
    RouteLookup lookup(project);
    // The flags catch a change that fits two uses, as when two device points share a name; the
    // count catches changes that fit none. As a change is counted at most once, a full count means
    // each change has exactly one use.
    QList<bool> matched(changes.size(), false);
    qsizetype matchedCount = 0;
    for (const Use &use : route_internal::routeUses(project)) {
        const ChangeGroups &groups = use.kind == RouteUseKind::DevicePoint ? byPoint : byWidget;
        const QList<qsizetype> group = groups.value(use.owner);
        for (const qsizetype i : group) {
            const RouteChange &change = changes.at(i);
            if (change.kind != use.kind || change.index != use.index)
                continue;
            if (matched.at(i))
                return fail(error, translated("迁移对象重复：%1").arg(quotedInput(change.owner)));
            // This compares stored routes, not resolved ones: a use that was unassigned and now
            // names the very card it resolved to still refuses the plan.
            if (change.from != use.route)
                return fail(error, translated("原路由已变化，请重新预览"));
            // The verdict in the plan may come from another project state, so the target is tested
            // again with the current cards and the use's current filter.
            const QString problem = lookup.targetProblem(use, change.to);
            if (!problem.isEmpty())
                return fail(error, problem);
            matched[i] = true;
            ++matchedCount;
        }
    }
    if (matchedCount < changes.size())
        return fail(error, translated("迁移对象已变化，请重新预览"));
    // Writing goes by id, so a planned widget whose id another node shares (even one without a
    // route use) would change both.
    QSet<QString> seenOwners;
    QString sharedOwner;
    visitWidgets(project.widgets, [&](const QJsonObject &node) {
        const QString id = node.value(QLatin1String("id")).toString();
        if (!byWidget.contains(id))
            return true;
        if (seenOwners.contains(id)) {
            sharedOwner = id;
            return false;
        }
        seenOwners.insert(id);
        return true;
    });
    if (!sharedOwner.isNull())
        return fail(error, translated("迁移对象重复：%1").arg(quotedInput(sharedOwner)));
    seenOwners.clear();
    // Covers calculated points as well as device points, since the write loop goes by name and
    // would also change a calculated point of the same name.
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        const QString name = value.toObject().value(QLatin1String("name")).toString();
        if (!byPoint.contains(name))
            continue;
        if (seenOwners.contains(name))
            return fail(error, translated("迁移对象重复：%1").arg(quotedInput(name)));
        seenOwners.insert(name);
    }

    if (!byPoint.isEmpty()) {
        QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
        for (qsizetype i = 0; i < points.size(); ++i) {
            QJsonObject point = points.at(i).toObject();
            const QList<qsizetype> group = byPoint.value(point.value(QLatin1String("name")).toString());
            if (group.isEmpty())
                continue;
            // The group has one change here: point uses have index -1, a change with another index
            // would have failed to match, and repeats were refused.
            writeRoute(point, changes.at(group.first()));
            points.replace(i, point);
        }
        project.logic.insert(QLatin1String("points"), points);
    }
    if (!byWidget.isEmpty())
        project.widgets = applyWidgets(project.widgets, byWidget, changes);
    return true;
}

} // namespace tmsl
