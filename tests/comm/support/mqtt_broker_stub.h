#pragma once

// An MQTT broker in the test's own event loop, speaking through core's codec, for what a real broker
// does not show: missing or repeated acknowledgements, refusals, silence and broken streams. It
// listens on 127.0.0.1 on a port held for the test process (freeTcpPort), so it can stop and
// listen there again while a client reconnects. By default it answers like a broker; the flags
// turn each answer off. Every received packet is kept per connection.

#include "core/protocol/mqtt_codec.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

class MqttBrokerStub : public QObject {
public:
    struct Connection {
        QPointer<QTcpSocket> socket;
        tmsl::Mqtt::StreamDecoder decoder;
        QList<tmsl::Mqtt::Packet> packets;
        QList<qint64> receivedAt; // ms of the stub's clock, one per packet
        qint64 acceptedAt = 0;

        QList<tmsl::Mqtt::Packet> ofType(quint8 type) const
        {
            QList<tmsl::Mqtt::Packet> found;
            for (const tmsl::Mqtt::Packet &packet : packets) {
                if (packet.type == type)
                    found.append(packet);
            }
            return found;
        }
    };

    explicit MqttBrokerStub(QObject *parent = nullptr) : QObject(parent)
    {
        clock.start();
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto connection = std::make_shared<Connection>();
                connection->socket = socket;
                connection->acceptedAt = clock.elapsed();
                connections.append(connection);
                if (closeOnAccept) {
                    socket->close();
                    continue;
                }
                connect(socket, &QTcpSocket::readyRead, this, [this, connection] { read(*connection); });
            }
        });
    }

    bool listen() { return listen(tmsl::test::freeTcpPort()); }
    bool listen(quint16 port) { return server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server.serverPort(); }
    void stopListening() { server.close(); }

    Connection &last() { return *connections.last(); }
    void send(const QByteArray &bytes)
    {
        if (!connections.isEmpty() && last().socket)
            last().socket->write(bytes);
    }
    void dropLast()
    {
        if (!connections.isEmpty() && last().socket)
            last().socket->close();
    }

    // The client id of a CONNECT packet.
    static QString clientId(const tmsl::Mqtt::Packet &connect)
    {
        const QByteArray &body = connect.body;
        if (body.size() < 12)
            return {};
        const int length = (quint8(body.at(10)) << 8) | quint8(body.at(11));
        return QString::fromUtf8(body.mid(12, length));
    }

    QTcpServer server;
    QElapsedTimer clock;
    QList<std::shared_ptr<Connection>> connections;
    bool closeOnAccept = false;
    bool answerConnect = true;
    quint8 connAckCode = 0;
    bool answerSubscribe = true;
    QByteArray subAckCodes; // empty: the requested QoS of each topic
    bool answerPublish = true;
    bool answerPing = true;

private:
    void read(Connection &connection)
    {
        const QList<tmsl::Mqtt::Packet> packets = connection.decoder.feed(connection.socket->readAll());
        for (const tmsl::Mqtt::Packet &packet : packets) {
            connection.packets.append(packet);
            connection.receivedAt.append(clock.elapsed());
            answer(connection, packet);
        }
    }

    void answer(Connection &connection, const tmsl::Mqtt::Packet &packet)
    {
        using namespace tmsl::Mqtt;
        QTcpSocket *socket = connection.socket;
        if (!socket)
            return;
        const std::optional<quint16> id = packetId(packet);
        switch (packet.type) {
        case Connect:
            if (answerConnect)
                socket->write(QByteArray::fromHex("2002 00") + char(connAckCode));
            return;
        case Subscribe: {
            if (!answerSubscribe || !id)
                return;
            QByteArray codes = subAckCodes;
            if (codes.isEmpty()) {
                // Topic filters are length-prefixed, each followed by its QoS byte.
                for (qsizetype at = 2; at + 2 <= packet.body.size();) {
                    const int length = (quint8(packet.body.at(at)) << 8) | quint8(packet.body.at(at + 1));
                    at += 2 + length;
                    if (at < packet.body.size())
                        codes.append(packet.body.at(at));
                    ++at;
                }
            }
            QByteArray suback = QByteArray::fromHex("90");
            suback.append(char(2 + codes.size()));
            suback.append(char(*id >> 8)).append(char(*id & 0xFF)).append(codes);
            socket->write(suback);
            return;
        }
        case Publish: {
            const std::optional<PublishMessage> message = decodePublish(packet);
            if (!answerPublish || !message || message->qos == 0)
                return;
            socket->write(encodeAck(message->qos == 1 ? PubAck : PubRec, message->packetId));
            return;
        }
        case PubRel:
            if (answerPublish && id)
                socket->write(encodeAck(PubComp, *id));
            return;
        case PingReq:
            if (answerPing)
                socket->write(QByteArray::fromHex("D000"));
            return;
        default:
            return;
        }
    }
};
