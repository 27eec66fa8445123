#pragma once

// The designer's view of CAN cards: which card channels a route reaches, the DBC file of a card
// loaded once per content change, and whether a binding's CAN bit field fits its channel.

#include "core/can/dbc.h"
#include "core/protocol/data_route.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace tmsl {

class Project;

// One CAN card and sub-channel as the CAN editors see it.
struct CanSignalSource {
    QString cardId;
    // "CAN0" to "CAN7"; empty for a card without a sub-channel list.
    QString channel;
    // The card's properties with the channel's "dbcFile", "canFd" and "canTransport" written over.
    QJsonObject properties;
    QString label;
};

// Every CAN card and sub-channel the route reaches, in widget-tree order.
QList<CanSignalSource> designerCanSources(const QJsonArray &widgets, const DataRoute &route);

// The DBC file of a card, resolved against the project's asset folder and shared by every caller
// while the file's time and size stay the same; failures are remembered too. Null for a blank
// path (error left untouched) or a file that cannot be read or parsed (error set). GUI thread only.
CanDatabasePtr designerCanDatabase(const Project *project, const QString &dbcFile, QString *error = nullptr);

// The binding's own problem first, then what its single card channel makes of the bit field;
// empty when there is nothing to report.
QString canSignalProblem(const Project *project, const QJsonArray &widgets, const QJsonObject &binding);

} // namespace tmsl
