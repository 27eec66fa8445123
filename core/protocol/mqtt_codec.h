#pragma once

#include "core/text/word.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl::Mqtt {

// The MQTT 3.1.1 client codec: encoders of the packets a client sends, a stream decoder that cuts
// received bytes into packets, the PUBLISH decoder and topic helpers. Encoders never fail; texts
// are UTF-8 and cut to 65535 bytes.

enum PacketType : quint8 {
    Connect = 1,
    ConnAck = 2,
    Publish = 3,
    PubAck = 4,
    PubRec = 5,
    PubRel = 6,
    PubComp = 7,
    Subscribe = 8,
    SubAck = 9,
    Unsubscribe = 10,
    UnsubAck = 11,
    PingReq = 12,
    PingResp = 13,
    Disconnect = 14,
};

// One received control packet: the two halves of its first byte and everything after the
// remaining length.
struct Packet {
    quint8 type = 0;
    quint8 flags = 0;
    QByteArray body;

    friend bool operator==(const Packet &, const Packet &) = default;
};

struct PublishMessage {
    QString topic;
    QByteArray payload;
    qint32 qos = 0;
    quint16 packetId = 0; // 0 for QoS 0
    bool retain = false;
    bool dup = false;

    friend bool operator==(const PublishMessage &, const PublishMessage &) = default;
};

struct ConnectOptions {
    QString clientId;
    QString userName;
    QString password;
    quint16 keepAlive = 60;
    bool cleanSession = true;
};

// The largest remaining length a received packet may have; beyond it the stream is broken.
inline constexpr qint64 kMaximumRemainingLength = 4194304;

// Cuts a received byte stream into packets. A malformed remaining length (a fifth length byte) or
// one above kMaximumRemainingLength breaks the stream for good: the owner reads broken after every
// feed and drops the connection. At most one incomplete packet is held between calls.
struct StreamDecoder {
    QByteArray buffer;
    bool broken = false;

    // The packets completed by these bytes, in order; nothing once broken (the bytes are not kept).
    QList<Packet> feed(const QByteArray &bytes);
    // Empties the buffer and clears broken, for a new connection.
    void reset();
};

// The topic level that stands for the run's session token.
inline constexpr Word SessionTopicLevel = u"{session}";

QByteArray encodeConnect(const ConnectOptions &options);
// QoS 0 carries no packet id whatever packetId holds.
QByteArray encodePublish(const PublishMessage &message);
// PUBACK, PUBREC, PUBREL (flags 2) or PUBCOMP with the packet id.
QByteArray encodeAck(quint8 type, quint16 packetId);
// One SUBSCRIBE asking for qos on every topic.
QByteArray encodeSubscribe(quint16 packetId, const QStringList &topics, int qos);
QByteArray encodePingReq();
QByteArray encodeDisconnect();

// The reason of a refused connection for a CONNACK return code.
QString connAckText(int returnCode);

// The message of a PUBLISH packet; no value for another type, a body too short for its topic or
// packet id, or QoS 3.
std::optional<PublishMessage> decodePublish(const Packet &packet);
// The first two body bytes (big-endian); no value for a shorter body.
std::optional<quint16> packetId(const Packet &packet);

// The topics of a list split at newlines, "," and ";", trimmed, without empty and repeated ones
// (case-sensitive), in order of first appearance.
QStringList topics(const QString &text);

// Every whole topic level "{session}" replaced by the token; unchanged for an empty token.
QString expandTopicSession(const QString &topic, const QString &session);
// Every whole topic level equal to the token replaced by "{session}"; unchanged for an empty token.
QString restoreTopicSession(const QString &topic, const QString &session);

} // namespace tmsl::Mqtt
