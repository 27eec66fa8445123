#pragma once

#include "core/protocol/data_route.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace tmsl {

class Project;

// Whether one card widget can serve a route filter. defaultParser is the project's receive parser,
// used by cards that inherit it.
bool routeCardSupports(const QJsonObject &card, const RouteFilter &filter, bool endpointGiven,
                       const QString &defaultParser);

// What one connection card offers to routes, read once from its JSON so that a pass resolving many
// routes never reads a card twice. supports() answers exactly as routeCardSupports on the same card
// and default parser.
struct RouteCard {
    RouteCard(const QJsonObject &card, const QString &defaultParser);
    bool supports(const RouteFilter &filter, bool endpointGiven) const;

    QJsonObject widget;
    QString id;
    QString type;
    quint32 transports = 0;    // one bit per RouteTransport the type carries
    bool acceptsEndpoint = false;
    bool modbusParsed = false; // a Modbus receive parser and no receive templates
    bool slaveTable = false;   // the local Modbus slave table
    qint32 slave = 1;          // its slave address limited to 1..247
};

// (id, type) of every card that fits, in walk order.
QList<QPair<QString, QString>> routeConnections(const QJsonArray &widgets, const RouteFilter &filter, bool endpointGiven,
                                                const QString &defaultParser);

// The route with its card and sub-channel completed, or none with one sentence in error saying
// what the user must choose. Never changes the project.
std::optional<DataRoute> resolveProjectRoute(const QJsonArray &widgets, const QString &defaultParser,
                                             const RouteFilter &filter, DataRoute route, RoutePurpose purpose,
                                             QString *error = nullptr,
                                             ModbusParserChoice choice = ModbusParserChoice::Configured);

// Resolves many routes against one widget tree (a run's start, a diagnostics pass), walking the
// tree once instead of once per route. Answers exactly as resolveProjectRoute.
class RouteResolver {
public:
    RouteResolver(const QJsonArray &widgets, const QString &defaultParser);

    std::optional<DataRoute> resolve(const RouteFilter &filter, DataRoute route, RoutePurpose purpose,
                                     QString *error = nullptr,
                                     ModbusParserChoice choice = ModbusParserChoice::Configured) const;
    // The first widget of the tree, in walk order, whose "id" is id; empty when none.
    QJsonObject widgetById(const QString &id) const;

    struct Index;

private:
    std::shared_ptr<const Index> m_index;
    QString m_defaultParser;
};

// A short text naming the card's Modbus role, shown beside its name.
QString modbusRouteDescription(const QJsonObject &card, const Project &project);

} // namespace tmsl
