#pragma once

// Writing the project's Modbus device data points of one connection, endpoint and slave address
// as a point map or CSV point table.

#include <QList>
#include <QString>

#include <compare>

class QWidget;

namespace tmsl {

class Project;
struct DataRoute;

// Where exported points read from: a card (empty: connected automatically), an endpoint of it
// (empty: the card as a whole) and a slave address. Ordered by card, endpoint (code unit by code
// unit, letter case counting), then slave.
struct ModbusExportTarget {
    QString cardId;
    QString endpoint;
    int slave = 1;

    friend bool operator==(const ModbusExportTarget &, const ModbusExportTarget &) = default;
    friend std::strong_ordering operator<=>(const ModbusExportTarget &a, const ModbusExportTarget &b)
    {
        if (const int byCard = a.cardId.compare(b.cardId); byCard != 0)
            return byCard <=> 0;
        if (const int byEndpoint = a.endpoint.compare(b.endpoint); byEndpoint != 0)
            return byEndpoint <=> 0;
        return a.slave <=> b.slave;
    }
};

// The targets of the project's device data points bound with the "Modbus" parse mode, each once,
// in order. A point's slave is its binding's "mbSlaveFilter", else its card's "modbusSlave", else 1.
QList<ModbusExportTarget> modbusExportTargets(const Project &project);

// A target as the chooser shows it: "card · endpoint · 从站 n" ("自动连接" for no card).
QString modbusExportTargetLabel(const ModbusExportTarget &target);

// The target to offer first for a route: the first of its card and endpoint, else the first of its
// card, else 0. -1 only for an empty list.
qsizetype preferredExportTarget(const QList<ModbusExportTarget> &targets, const DataRoute &route);

// Lets the user pick a target (asking only when there are several, the route's preferred),
// builds its map and saves it through saveMap as a point map or CSV table. True when a file was
// written; false when there was nothing to export, the user cancelled, or the map could not be
// built or written, every failure having been shown through notice. The project is not changed.
bool exportModbusPoints(const Project &project, const DataRoute &route, QWidget *parent);

} // namespace tmsl
