#pragma once

#include "comm/link.h"
#include "comm/links/device_holder.h"
#include "comm/links/socket_read.h"
#include "core/protocol/mqtt_codec.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace tmsl {

// What connectTo takes. The password is a user setting: the link sends it only inside CONNECT and
// never shows it in a message, a description or a log line.
struct MqttSettings {
    QString host = QStringLiteral("127.0.0.1");
    qint32 port = 1883;
    QString clientId;   // empty: "tamsel-" and 8 random hex digits
    QString userName;   // sent only when not empty
    QString password;   // sent only together with a user name
    QStringList topics; // filters to subscribe to; "+" and "#" allowed
    QString publishTopic;
    qint32 qos = 0; // of every subscription and every publish
    bool tls = false;
    quint16 keepAlive = 60; // seconds; 0 turns the pings off
    QString session;        // the run's token that replaces "{session}" topic levels
};

// An MQTT 3.1.1 client of one broker over TCP or TLS, as a Link. Every received PUBLISH is one
// packet of the stream of its topic (the topic, with the run's token turned back into "{session}",
// is the stream's endpoint); sends are published to the endpoint or to the publish topic. QoS 1
// and 2 run in both directions; the session is always clean.
//
// Failures of the first attempt end the link (errorOccurred, then close); once a session was
// accepted, losses reconnect by themselves after 1, 2, 4, 8, 16 and then every 30 seconds, and
// only a refused CONNACK or close() ends that. Every message goes out through errorOccurred with an
// empty endpoint, except the send refusals, which name the topic.
//
// Bounded: at most 256 topic streams (the 257th topic ends them all first), 8 publishes waiting
// for their acknowledgement, 262143 unwritten bytes, and 4 MiB per received packet. A read hands
// over at most a slice of what the socket holds in one turn of the event loop (ReadPace), so a
// burst of messages never holds timers and paints for long.
class MqttLink : public Link {
    Q_OBJECT
public:
    // One packet that waits for the broker's acknowledgement and is sent again on a time-out.
    struct OutboundPacket {
        quint8 expectedAck = 0; // PUBACK after a QoS 1 publish; PUBREC, then PUBCOMP for QoS 2
        QByteArray packet;      // the PUBLISH, or the PUBREL once PUBREC came
        qint64 sentAt = 0;      // ms of the link's clock
        qint32 resends = 0;
    };

    explicit MqttLink(QObject *parent = nullptr);
    // Aborts the connection without DISCONNECT and emits nothing.
    ~MqttLink() override;

    // Checks the settings, stores them and starts the first attempt. A refusal returns false with
    // "MQTT 参数无效: %1" in error, emits nothing and leaves a running connection and the stored
    // settings as they were. A success closes the running connection first.
    bool connectTo(const MqttSettings &settings, QString *error = nullptr);

    // The owner asked for the connection (connectTo) and has not closed it; no failure of a first
    // attempt since.
    bool isActive() const { return active; }
    // A session was accepted since the last connectTo.
    bool hasConnectedOnce() const { return connectedOnce; }

    QString description() const override;
    bool isConnected() const override;
    // Sends DISCONNECT in a session, ends the connection and the topic streams, stops reconnecting;
    // connectedChanged(false) when the link was active or connected.
    void close() override;
    // The publish topic with "{session}" restored; one element, also when it is empty.
    QStringList sendEndpoints() const override;
    // In a session, to a non-empty topic (the endpoint, or else the publish topic) without wildcards.
    bool canSendTo(const QString &endpoint) const override;
    // Unwritten bytes in the socket, or a full acknowledgement window; the endpoint is ignored.
    bool hasPendingWrite(const QString &endpoint) const override;
    // Every topic shares the default Modbus master and request book.
    bool addressedModbusReplies() const override;

protected:
    qint64 writeBytes(const QByteArray &bytes) override;
    // The payload size, -1 when the socket did not take the PUBLISH, -2 after a reported refusal.
    qint64 writeTo(const QByteArray &bytes, const QString &endpoint) override;
    // A record that is one bare value ("ch0") also gets the topic as key.
    void annotateMessage(Message &message, const DataSource &source) const override;

    // The transport, replaceable so that tests and the fuzz target can drive the packet handling
    // without a socket. The defaults use the QSslSocket.
    virtual bool tlsSupported() const;
    virtual void openTransport();
    // Ends the connection without any signal of the socket reaching the link.
    virtual void abortTransport();
    virtual bool transportConnected() const;
    virtual qint64 transportWrite(const QByteArray &bytes);
    // Bytes written but not yet handed to the operating system.
    virtual qint64 transportBacklog() const;
    // Handles bytes read from the transport: cuts them into packets and acts on each.
    void receive(const QByteArray &bytes);

private:
    void openSocket();
    void sendConnect();
    bool sendPacket(const QByteArray &bytes);
    // Hands over a slice of the socket's buffer (ReadPace) and the rest in the next turns; the
    // slice waits for a later turn once the links' reads of this turn took their share.
    void onReadyRead();
    void readSlice();
    // Hands over everything still buffered while the session lasts; false when the link went away.
    bool drainBuffer();
    void handlePacket(const Mqtt::Packet &packet);
    void handleConnAck(const Mqtt::Packet &packet);
    void handlePublish(const Mqtt::Packet &packet);
    void handleSubAck(const Mqtt::Packet &packet);
    void handleMessage(const Mqtt::PublishMessage &publish);
    void checkOutboundAcks();
    quint16 nextPacketId();
    void keepAliveTick();
    void connectTimedOut();
    void scheduleReconnect();
    void connectionLost(const QString &reason);
    void giveUp(const QString &text);
    void onSocketError(QAbstractSocket::SocketError error);
    void onSocketDisconnected();
    void dropParsers();

    DeviceHolder<QSslSocket> socket;
    Mqtt::StreamDecoder decoder;
    MqttSettings settings;
    bool active = false;
    bool connected = false;
    bool connectedOnce = false;
    quint16 lastPacketId = 0;
    QHash<quint16, QStringList> pendingSubscriptions;
    QSet<quint16> inboundQos2;
    QHash<quint16, OutboundPacket> outbound;
    QHash<QString, std::shared_ptr<Parser>> topicParsers;
    // Children with object names, so a test can find them and read their intervals.
    QTimer connectTimer{this};
    QTimer ackTimer{this};
    QTimer pingTimer{this};
    QTimer reconnectTimer{this};
    QElapsedTimer clock;
    QElapsedTimer lastReceive;
    qint32 reconnectDelayMs = 1000;
    ReadPace readPace;
    // A read of the rest of the buffer waits for the next turn.
    bool readQueued = false;
};

} // namespace tmsl
