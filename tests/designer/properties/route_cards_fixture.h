/*
 * Builds connection cards bottom up as plain JSON objects. cardNode makes the id, type and
 * properties shell, the TCP and CAN helpers fill it with their own settings, withChildren nests
 * finished nodes in another one, and projectOf puts the resulting array into a Project. The
 * helpers share no state; the one order to keep is that child nodes must exist before the node
 * that holds them.
 */
#pragma once

// Small projects of connection cards for the chooser tests: cards are written as JSON nodes the
// way the designer stores them, and the project is assembled in memory.

#include "core/document/project.h"
#include "tests/support/json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tmsl::test {

inline QJsonObject cardNode(const QString &id, const QString &type, const QJsonObject &properties = {})
{
    QJsonObject node{{QStringLiteral("id"), id}, {QStringLiteral("type"), type}};
    // A card without settings gets no "properties" key at all, rather than an empty object.
    if (!properties.isEmpty())
        node.insert(QStringLiteral("properties"), properties);
    return node;
}

inline QJsonObject tcpClient(const QString &id, const QByteArray &properties = "{}")
{
    return cardNode(id, QStringLiteral("TcpConfigCard"), objectFromJson(properties));
}

inline QJsonObject tcpServer(const QString &id)
{
    return cardNode(id, QStringLiteral("TcpConfigCard"), QJsonObject{{QStringLiteral("defaultMode"), QStringLiteral("服务端")}});
}

inline QJsonObject tcpWithTargets(const QString &id, const QStringList &endpoints)
{
    QJsonArray targets;
    for (const QString &endpoint : endpoints) {
        // Splitting at the last colon keeps colons inside the host: "::1:502" gives host "::1" and
        // port 502.
        const qsizetype colon = endpoint.lastIndexOf(u':');
        targets.append(QJsonObject{{QStringLiteral("host"), endpoint.left(colon)},
                                   {QStringLiteral("port"), endpoint.mid(colon + 1).toInt()}});
    }
    return cardNode(id, QStringLiteral("TcpConfigCard"), QJsonObject{{QStringLiteral("tcpTargets"), targets}});
}

// A CAN card with the listed sub-channels ("CAN0" or "CAN0=Motor" for a named one).
inline QJsonObject canCard(const QString &id, const QStringList &channels = {})
{
    QJsonArray list;
    for (const QString &channel : channels) {
        const QStringList parts = channel.split(u'=');
        QJsonObject entry{{QStringLiteral("id"), parts.at(0)}};
        if (parts.size() > 1)
            entry.insert(QStringLiteral("name"), parts.at(1));
        list.append(entry);
    }
    QJsonObject properties;
    if (!list.isEmpty())
        properties.insert(QStringLiteral("canChannels"), list);
    return cardNode(id, QStringLiteral("CanConfigCard"), properties);
}

// The node is taken by value, so the caller's copy stays unchanged; children already stored in it
// are replaced.
inline QJsonObject withChildren(QJsonObject node, const QJsonArray &children)
{
    node.insert(QStringLiteral("children"), children);
    return node;
}

inline Project projectOf(const QJsonArray &widgets, const QHash<QString, QStringList> &seen = {})
{
    Project project;
    project.widgets = widgets;
    project.seenEndpoints = seen;
    return project;
}

} // namespace tmsl::test
