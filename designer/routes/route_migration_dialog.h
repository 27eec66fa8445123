#pragma once

// Moving the uses of a connection route to another card or sub-channel: the preview dialog that
// lists every affected data point, binding, curve, listener and send, and the commit of a card's
// sub-channel edit together with the route changes it needs. Both change the project only through
// ProjectEdits, one undo step per accepted change, and all or nothing.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QWidget;

namespace tmsl {

struct DataRoute;
struct ProjectEdits;

// The display form of a route: "card / sub-channel", with "自动匹配连接" for an empty card id and
// "未指定子通道" for an empty endpoint (both translated).
QString routeText(const DataRoute &route);

// Runs the route migration dialog ("routeMigrationDialog") modally on a snapshot of the project.
// points: chosen data point names (only device data points count). sourceNode and targetNode:
// navigation-tree paths; element 1 names a card, element 2 (read only in a three-element path) a
// sub-channel; names that match nothing leave the choice as it was. An accepted migration is one
// undo step; a refused one (the project changed meanwhile) keeps the dialog open with the reason.
void migratePointRoutes(const ProjectEdits &edits, const QList<QString> &points, const QList<QString> &sourceNode,
                        const QList<QString> &targetNode, QWidget *parent);

// Commits the property key of the connection card (its node before the change) as value, with the
// route changes the card's new sub-channels make necessary: directly when no use is affected,
// otherwise after the card-mode dialog ("cardRouteMigrationDialog"), which can also change the card
// alone. True when the change was committed; false, with nothing changed and nothing shown, when
// the project's card no longer has this type and value, when the commit fails or on cancel.
bool editCardRoutes(const ProjectEdits &edits, const QJsonObject &card, const QString &key, const QJsonArray &value,
                    QWidget *parent);

} // namespace tmsl
