#pragma once
// Every place of a project that stores a connection route, and a memoising lookup that resolves
// those routes against the project's connection cards. Used by route migration planning and
// application; nothing here changes a project.

#include "core/protocol/data_route.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <tuple>

namespace tmsl {

class Project;
class RouteResolver;

// Which kind of place stores a route; the values are stored in route changes.
enum class RouteUseKind : qint32 {
    DevicePoint = 0,   // "binding" of a device data point
    WidgetBinding = 1, // "binding" of a widget node
    ChartCurve = 2,    // "_curve_%1_" properties of a chart
    ListenRoute = 3,   // "sourceCardId"/"sourceEndpoint" properties
    DirectSend = 4,    // "commandTargetId"/"commandEndpoint" properties
};

// The distinct routes the project stores, in walk order (the empty route too when stored).
QList<DataRoute> usedProjectRoutes(const Project &project);

// The sub-channel endpoints a connection card offers: CAN channel ids, or the endpoints of a TCP
// card's client targets; empty for any other node. labels, when given, is replaced by the display
// label of each endpoint.
QStringList cardRouteEndpoints(const QJsonObject &card, QHash<QString, QString> *labels = nullptr);

namespace route_internal {

// One route use; (kind, owner, index) identifies it.
struct Use {
    RouteUseKind kind = RouteUseKind::DevicePoint;
    QString owner;
    qint32 index = -1;
    DataRoute route;
    RouteFilter filter;
    RoutePurpose purpose = RoutePurpose::Binding;
};

// Every route use of the project: device points first, then the widget tree in pre-order.
// Malformed members read as empty and give fewer uses.
QList<Use> routeUses(const Project &project);

// The route of "commandTargetId"/"commandEndpoint" (command) or "sourceCardId"/"sourceEndpoint";
// missing or non-text values read as empty.
DataRoute readRoute(const QJsonObject &object, bool command);

// Resolves routes of uses against one project's cards, each distinct key once.
class RouteLookup {
public:
    struct Result {
        std::optional<DataRoute> route;
        QString problem;
    };

    explicit RouteLookup(const Project &project);
    ~RouteLookup();
    RouteLookup(const RouteLookup &) = delete;
    RouteLookup &operator=(const RouteLookup &) = delete;

    // The resolution of route for the use's filter and purpose; a link id naming no card gives
    // "连接引用不存在：%1".
    Result get(const Use &use, const DataRoute &route);
    // Why route cannot be the new route of the use; empty when it can.
    QString targetProblem(const Use &use, const DataRoute &route);
    // How many times the resolver was asked (each distinct key once).
    int resolutions() const { return m_resolutions; }
    const QSet<QString> &cardIds() const { return m_cardIds; }

private:
    using Key = std::tuple<qint32, qint32, qint32, qint32, QString, QString>;

    QJsonArray m_cards;
    QSet<QString> m_cardIds;
    QString m_parserType;
    std::unique_ptr<RouteResolver> m_resolver;
    QMap<Key, Result> m_cache;
    int m_resolutions = 0;
};

} // namespace route_internal
} // namespace tmsl
