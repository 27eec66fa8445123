#pragma once

// A Modbus point map and the project's device data points on one route: importing the map as
// data points, and extracting a map from them.

#include "core/pointmap/modbus_map.h"
#include "core/protocol/data_route.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tmsl {

class Project;

struct ModbusPointChange {
    enum class Kind : qint32 {
        Add = 0,       // a new data point
        Update = 1,    // an existing data point changes
        Unchanged = 2, // an existing data point already matches
        Invalid = 3,   // the map point has findings or matches several data points
    };

    Kind kind = Kind::Add;
    QString key;              // the map point's key
    qint64 projectIndex = -1; // index in the logic's "points"; -1 for Add and Invalid
    QJsonObject dataPoint;    // the data point after the change; empty for Invalid
};

struct ModbusPointSyncPlan {
    QList<ModbusPointChange> changes; // one per map point, in map order
    QJsonObject enumTables;           // map tables the project lacks or holds with another text
};

// The binding's "mbSlaveFilter", or defaultSlave when it is -1, missing or not a whole number.
int modbusPointSlave(const QJsonObject &binding, int defaultSlave);

// "modbusSlave" (default 1) of the route's card, found depth first; 1 without such a card.
int modbusRouteDefaultSlave(const Project &project, const DataRoute &route);

// existing (empty for a new point) with the name set, its binding set to the route and to the map
// point (ModbusMapPoint::applyToBinding), and the point's group, unit, enum table, description,
// decimals, default value and limits set or removed. Other keys stay as they were.
QJsonObject mergedPoint(const QJsonObject &existing, const QString &name, const ModbusMapPoint &point,
                        const ModbusMapDevice &device, const DataRoute &route);

// What importing the map on the route would do; the project is not changed. With issues, they
// are replaced by the map's diagnosis (their old contents coming first) plus match conflicts, and
// only map-level findings fail; without, the map must validate and a conflict ("多个工程数据点匹配
// <text>") fails. Data points that no map point matches are left out, never removed.
std::optional<ModbusPointSyncPlan> planModbusPointSync(const Project &project, const ModbusMap &map,
                                                       const DataRoute &route, QString *error = nullptr,
                                                       QList<ModbusMapIssue> *issues = nullptr);

// Plans without issues and applies every change and enum table. All or nothing: on failure the
// project is untouched and error says why.
bool applyModbusPointSync(Project &project, const ModbusMap &map, const DataRoute &route, QString *error = nullptr);

// The map of the route's Modbus data points, limited to one slave when slaveFilter is set. Fails
// with "同一点表只能包含一个从站地址" for mixed slaves, or with the validation message.
std::optional<ModbusMap> extractModbusMapFromProject(const Project &project, const DataRoute &route,
                                                     QString *error = nullptr,
                                                     std::optional<int> slaveFilter = std::nullopt);

} // namespace tmsl
