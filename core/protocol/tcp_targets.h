#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace tmsl {

// The endpoint text of a peer: "%1:%2" of host and port, a host holding a colon (IPv6) put in
// square brackets.
QString endpointText(const QString &host, quint16 port);

// One client target of a TCP card ("tcpTargets" row).
struct TcpTarget {
    QString name;
    QString host;
    qint32 port = 0;
    QString modbusMapFile; // empty: the card's own

    // The endpoint text of host and port (the port taken as unsigned 16-bit).
    QString endpoint() const;

    friend bool operator==(const TcpTarget &, const TcpTarget &) = default;
};

// Reads and normalises a card's "tcpTargets" value. On a problem returns no targets and the problem
// text in error; an absent value gives no targets and leaves error untouched.
QList<TcpTarget> parseTcpTargets(const QJsonValue &value, QString *error = nullptr);

// Normalises every host (as QUrl gives it back) and map file; returns the first problem (invalid
// host or port, repeated endpoint), empty when all are valid. Targets before the problem stay
// normalised.
QString normalizeTcpTargets(QList<TcpTarget> &targets);

// A card's client targets: none for a server-mode card ("defaultMode" "服务端") or an invalid list.
QList<TcpTarget> clientTcpTargets(const QJsonObject &card);

// The point map file of a target: its own, else the card's "modbusMapFile" without blanks.
QString effectiveTcpTargetMap(const QJsonObject &card, const TcpTarget &target);

// The point map file of a connected endpoint: with client targets that of the target with exactly
// this endpoint (empty when none has it); for an empty endpoint or a card without targets the
// card's own.
QString modbusMapFileForEndpoint(const QJsonObject &card, const QString &endpoint);

} // namespace tmsl
