/*
 * Checks the MQTT encoders byte for byte, then the stream decoder on split, oversized and
 * malformed input, and last both together against a running mosquitto broker. The decoder collects
 * bytes until a packet is complete and returns the packets finished so far; decodePublish turns
 * one of them into a message. A length above the limit leaves the decoder broken until reset. For
 * the broker test a small blocking client joins a socket, a decoder and a queue of packets not yet
 * read.
 */
#include "core/protocol/mqtt_codec.h"
#include "core/text/hex_text.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/test_main.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

using namespace tmsl;
using namespace tmsl::Mqtt;

namespace {

// Returns the remaining-length field that the encoder writes for a body of the given size. The
// topic length takes 2 bytes of the body, so the payload is length - 2 and length must be at least
// 2. For 128 the packet starts 30 80 01 00 00: the zeros are found at index 3, and the two bytes
// from index 1 are the field.
QByteArray lengthBytes(qint64 length)
{
    const QByteArray packet = encodePublish({QString(), QByteArray(length - 2, 'p'), 0, 0, false, false});
    // First byte, then the length field up to the body (which starts with the empty topic 00 00).
    return packet.mid(1, packet.indexOf(QByteArray::fromHex("0000"), 1) - 1);
}

// A blocking MQTT client that only uses the codec.
class Client {
public:
    // True means that the CONNECT packet was sent, not that the broker accepted it. The caller has
    // to read the answer with next().
    bool connect(quint16 port, const ConnectOptions &options)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(3000))
            return false;
        send(encodeConnect(options));
        return true;
    }

    // Waits for the socket to write because no event loop runs here to send the bytes later.
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(3000);
    }

    // The next packet, or a packet of type 0 after the time-out.
    Packet next(int milliseconds = 5000)
    {
        QDeadlineTimer deadline(milliseconds);
        // Packets left over from an earlier read are returned before the socket is touched, since
        // one read can complete several. A broken decoder ends the wait at once, because it would
        // yield nothing more.
        while (pending.isEmpty() && !decoder.broken && !deadline.hasExpired()) {
            // waitForReadyRead waits for new data, so bytes already in the socket's buffer have to
            // be taken first. The lower bound of 1 keeps the wait positive when the deadline
            // passes between the loop's check and this call.
            if (socket.bytesAvailable() || socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                pending += decoder.feed(socket.readAll());
        }
        // Type 0 is not a valid MQTT packet type, so callers can tell a time-out from a real
        // packet.
        return pending.isEmpty() ? Packet() : pending.takeFirst();
    }

    // The members are public so that tests can look at the decoder's state, as the broker test
    // does at its end.
    QTcpSocket socket;
    StreamDecoder decoder;
    QList<Packet> pending;
};

} // namespace

class TstMqttCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encoderGoldens_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("connect without user sends no password")
            << encodeConnect({"c1", "", "pw", 60, true}) << QByteArray::fromHex("100E00044D5154540402003C00026331");
        QTest::newRow("connect with user, no password")
            << encodeConnect({"c", "u", "", 10, true}) << QByteArray::fromHex("101000044D5154540482000A000163000175");
        QTest::newRow("connect with user and password, persistent session")
            << encodeConnect({"c", "u", "p", 1, false}) << QByteArray::fromHex("101300044D51545404C00001000163000175000170");
        QTest::newRow("pingreq") << encodePingReq() << QByteArray::fromHex("C000");
        QTest::newRow("disconnect") << encodeDisconnect() << QByteArray::fromHex("E000");
        // PUBREL is the acknowledgement whose low four bits must be 2, hence 62 and not 60.
        QTest::newRow("pubrel") << encodeAck(PubRel, 0x1234) << QByteArray::fromHex("62021234");
        QTest::newRow("puback") << encodeAck(PubAck, 7) << QByteArray::fromHex("40020007");
        // The id 9 is passed in but must not appear, since a QoS 0 publish has no packet id field.
        // fromHex skips the space, which just sets the payload apart.
        QTest::newRow("publish qos 0 has no id") << encodePublish({"t", "x", 0, 9, false, false})
                                                 << QByteArray::fromHex("3004000174 78");
        // The low half of 3D is 8 for dup, 4 for QoS 2 shifted left by one, and 1 for retain.
        QTest::newRow("publish qos 2, retain, dup") << encodePublish({"t", "x", 2, 9, true, true})
                                                    << QByteArray::fromHex("3D060001740009 78");
        // The QoS passed is 5, but the byte after each topic is 01, the value of its two lowest
        // bits. The first byte 82 has the flag bits 2 that SUBSCRIBE requires.
        QTest::newRow("subscribe") << encodeSubscribe(3, {"a", "b"}, 5) << QByteArray::fromHex("820A0003 0001610100016201");
        QTest::newRow("subscribe nothing") << encodeSubscribe(3, {}, 1) << QByteArray::fromHex("82020003");
    }
    void encoderGoldens()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, expected);
        // Compared as hex text, so that a failure prints bytes that can be read.
        QCOMPARE(toHexString(packet), toHexString(expected));
    }

    // Each length byte carries 7 bits, lowest group first, and its top bit says that another
    // follows. The rows sit on both sides of the points where the field grows: 127 is 7F, while
    // 128 is 80 01, that is 0 + 1 * 128.
    void remainingLengthBoundaries_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("127") << qint64(127) << QByteArray::fromHex("7F");
        QTest::newRow("128") << qint64(128) << QByteArray::fromHex("8001");
        QTest::newRow("16383") << qint64(16383) << QByteArray::fromHex("FF7F");
        QTest::newRow("16384") << qint64(16384) << QByteArray::fromHex("808001");
        QTest::newRow("2097151") << qint64(2097151) << QByteArray::fromHex("FFFF7F");
        QTest::newRow("2097152") << qint64(2097152) << QByteArray::fromHex("80808001");
    }
    void remainingLengthBoundaries()
    {
        QFETCH(qint64, length);
        QFETCH(QByteArray, field);
        QCOMPARE(lengthBytes(length), field);
        StreamDecoder decoder;
        const QByteArray packet = encodePublish({QString(), QByteArray(length - 2, 'p'), 0, 0, false, false});
        const QList<Packet> packets = decoder.feed(packet);
        QCOMPARE(packets.size(), 1);
        // The decoder has to read back the same length, so encoder and decoder can't drift apart
        // at these sizes.
        QCOMPARE(packets.first().body.size(), length);
    }

    void brokenStreamsStayBroken_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("broken");
        // The largest length that four bytes can express. The header alone is enough to refuse it,
        // so the decoder doesn't wait for a body.
        QTest::newRow("268435455") << QByteArray::fromHex("30FFFFFF7F") << true;
        // The fourth length byte still has its top bit set, which asks for a fifth, and MQTT
        // allows four.
        QTest::newRow("fifth length byte") << QByteArray::fromHex("3080808080") << true;
        // 81 80 80 02 is 1 + 2 * 2097152 = 4194305, one more than the decoder takes.
        QTest::newRow("just above the limit") << QByteArray::fromHex("3081808002") << true;
        QTest::newRow("exactly the limit") << QByteArray::fromHex("3080808002") << false;
        // Three bytes that all announce another are an unfinished length, not a bad one, so the
        // decoder must keep waiting.
        QTest::newRow("length still arriving") << QByteArray::fromHex("30808080") << false;
    }
    void brokenStreamsStayBroken()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, broken);
        StreamDecoder decoder;
        QVERIFY(decoder.feed(bytes).isEmpty());
        QCOMPARE(decoder.broken, broken);
        if (broken) {
            // A broken decoder keeps nothing, neither the bad header nor what comes later. After a
            // bad length it can't tell where the next packet starts, so even a valid PINGREQ is
            // swallowed until reset.
            QVERIFY(decoder.buffer.isEmpty());
            QVERIFY(decoder.feed(encodePingReq()).isEmpty());
            QVERIFY(decoder.buffer.isEmpty());
            decoder.reset();
            QCOMPARE(decoder.feed(encodePingReq()).size(), 1);
        }
    }

    void exactLimitIsAccepted()
    {
        // The header announces 4194304 bytes, which is accepted, and yields no packet by itself;
        // the packet appears once the last body byte is in.
        StreamDecoder decoder;
        const QByteArray body(4194304, 'b');
        QVERIFY(decoder.feed(QByteArray::fromHex("3080808002")).isEmpty());
        const QList<Packet> packets = decoder.feed(body);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets.first().body.size(), 4194304);
        QVERIFY(!decoder.broken);
    }

    void packetsAcrossChunks()
    {
        StreamDecoder decoder;
        // The packet is 32 0E, then 00 03 and a/b, the id 00 2A and the payload. The cuts fall
        // after the first byte and inside the topic, so neither the header nor the body arrives
        // whole.
        const QByteArray publish = encodePublish({"a/b", "payload", 1, 42, false, false});
        QVERIFY(decoder.feed(publish.left(1)).isEmpty());
        QVERIFY(decoder.feed(publish.mid(1, 4)).isEmpty());
        const QList<Packet> one = decoder.feed(publish.mid(5));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().type, quint8(Publish));
        // QoS 1 sits one bit up in the flags, which gives 2.
        QCOMPARE(one.first().flags, quint8(2));
        // packetId reads the first two bytes of the body. In a publish these are the topic length,
        // here 3, and not the id 42. Use decodePublish to get a publish's id; packetId suits
        // packets whose body begins with one, such as the PUBCOMP below.
        QCOMPARE(packetId(one.first()), std::optional<quint16>(0x0003));
        const QList<Packet> two = decoder.feed(encodePingReq() + encodeAck(PubComp, 5));
        QCOMPARE(two.size(), 2);
        QCOMPARE(two.at(0).type, quint8(PingReq));
        QCOMPARE(two.at(1).type, quint8(PubComp));
        QCOMPARE(packetId(two.at(1)), std::optional<quint16>(5));
        // A PINGREQ has no body and so no id to return.
        QVERIFY(!packetId(two.at(0)));
    }

    void decodePublishRefusesMalformed_data()
    {
        QTest::addColumn<quint8>("type");
        QTest::addColumn<quint8>("flags");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        // Topic length 1, topic a, id 7 and payload xy; flags 2 mean QoS 1. The test below expects
        // these values for a valid row.
        QTest::newRow("qos 1") << quint8(3) << quint8(2) << QByteArray::fromHex("000161 0007 7879") << true;
        // The topic is declared as 5 bytes but one follows.
        QTest::newRow("short topic") << quint8(3) << quint8(0) << QByteArray::fromHex("000561") << false;
        // QoS 1 needs a two-byte id after the topic, and one byte is left.
        QTest::newRow("missing id") << quint8(3) << quint8(2) << QByteArray::fromHex("000161 00") << false;
        // Flags 6 hold QoS 3, which MQTT forbids, although the body itself is complete.
        QTest::newRow("qos 3") << quint8(3) << quint8(6) << QByteArray::fromHex("000161 0007") << false;
        QTest::newRow("not a publish") << quint8(4) << quint8(0) << QByteArray::fromHex("000161") << false;
        QTest::newRow("body of one byte") << quint8(3) << quint8(0) << QByteArray::fromHex("00") << false;
    }
    void decodePublishRefusesMalformed()
    {
        QFETCH(quint8, type);
        QFETCH(quint8, flags);
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        const auto message = decodePublish({type, flags, body});
        QCOMPARE(message.has_value(), valid);
        if (valid) {
            QCOMPARE(*message, (PublishMessage{"a", "xy", 1, 7, false, false}));
        }
    }

    void publishRoundTrip()
    {
        // The topic has 5 characters but takes 13 bytes in UTF-8, so a length counted in
        // characters would cut it short. The body is 2 + 13 + 2 + 300 = 317 bytes, which needs a
        // two-byte length, and 65535 is the highest packet id.
        const PublishMessage message{QStringLiteral("设备/温度"), QByteArray(300, 'v'), 2, 65535, true, true};
        StreamDecoder decoder;
        const QList<Packet> packets = decoder.feed(encodePublish(message));
        QCOMPARE(packets.size(), 1);
        QCOMPARE(decodePublish(packets.first()), std::optional<PublishMessage>(message));
    }

    void topicLists()
    {
        // Commas, semicolons and line breaks all separate topics, and spaces around a topic are
        // trimmed.
        QCOMPARE(topics("a, b;a\nc"), (QStringList{"a", "b", "c"}));
        QCOMPARE(topics(""), QStringList());
        // Topics are case-sensitive, so A and a both stay, while entries of blanks are dropped.
        QCOMPARE(topics("A,a, ,"), (QStringList{"A", "a"}));
    }

    void sessionLevels()
    {
        const QString token = QStringLiteral("s42");
        // The placeholder is replaced just where it fills a whole level between slashes, and
        // restoring follows the same rule. Otherwise s42x, a level that merely begins with the
        // token, would be changed on the way back.
        QCOMPARE(expandTopicSession("dev/{session}/x", token), QStringLiteral("dev/s42/x"));
        QCOMPARE(expandTopicSession("dev/{session}x", token), QStringLiteral("dev/{session}x"));
        QCOMPARE(restoreTopicSession("dev/s42/x", token), QStringLiteral("dev/{session}/x"));
        QCOMPARE(restoreTopicSession("dev/s42x/x", token), QStringLiteral("dev/s42x/x"));
        QCOMPARE(expandTopicSession("dev/{session}/x", ""), QStringLiteral("dev/{session}/x"));
        QCOMPARE(restoreTopicSession("dev//x", ""), QStringLiteral("dev//x"));
    }

    void connAckTexts()
    {
        QCOMPARE(connAckText(5), QStringLiteral("未授权，请检查用户名和密码"));
        QCOMPARE(connAckText(1), QStringLiteral("协议版本不支持"));
        // A code without a text of its own is shown as its number.
        QCOMPARE(connAckText(9), QStringLiteral("返回码 9"));
    }

    void mosquittoExchange()
    {
        test::MosquittoBroker broker;
        QString error;
        // The broker must be up before a client connects, since its ports are read from the
        // object; a failed start reports its reason.
        QVERIFY2(broker.start(&error), qPrintable(error));

        Client refused;
        QVERIFY(refused.connect(broker.passwordPort, {"bad", "user", "wrong", 60, true}));
        Packet ack = refused.next();
        QCOMPARE(ack.type, quint8(ConnAck));
        // The CONNACK body is a flags byte followed by the return code; 5 means not authorised.
        QCOMPARE(ack.body.at(1), char(5));
        QCOMPARE(connAckText(ack.body.at(1)), QStringLiteral("未授权，请检查用户名和密码"));

        Client client;
        QVERIFY(client.connect(broker.passwordPort, {"tamsel-test", "user", "secret", 30, true}));
        ack = client.next();
        QCOMPARE(ack.type, quint8(ConnAck));
        QCOMPARE(ack.body, QByteArray::fromHex("0000"));

        Client plain;
        QVERIFY(plain.connect(broker.openPort, {"tamsel-plain", "", "", 30, true}));
        QCOMPARE(plain.next().body, QByteArray::fromHex("0000"));
        // Sent long before it is read back. QoS 0 brings no acknowledgement, but the later
        // subscribe goes over the same connection, so the broker handles this publish first.
        plain.send(encodePublish({"retained/t", "kept", 0, 0, true, false}));

        client.send(encodeSubscribe(1, {"loop/#"}, 2));
        Packet subAck = client.next();
        QCOMPARE(subAck.type, quint8(SubAck));
        // The body repeats the subscribe id 1 and then gives the granted QoS, 2. With that grant,
        // messages come back at the QoS they were published with, which the comparison after the
        // exchange relies on.
        QCOMPARE(subAck.body, QByteArray::fromHex("000102"));

        // QoS 0, 1 and 2, and payloads that need 3- and 4-byte remaining lengths.
        const QList<PublishMessage> messages{{"loop/0", "zero", 0, 0, false, false},
                                             {"loop/1", "one", 1, 10, false, false},
                                             {"loop/2", "two", 2, 11, false, false},
                                             {"loop/big", QByteArray(20000, 'm'), 1, 12, false, false},
                                             {"loop/huge", QByteArray(2200000, 'h'), 1, 13, false, false}};
        for (const PublishMessage &message : messages) {
            client.send(encodePublish(message));
            // The broker may deliver our own message before it acknowledges it: take both in any order.
            bool acknowledged = message.qos == 0;
            std::optional<PublishMessage> received;
            while (!acknowledged || !received) {
                const Packet packet = client.next(15000);
                // Without this check a silent broker would keep the loop running for good, because
                // next() returns type 0 again after every time-out.
                QVERIFY2(packet.type != 0, "no packet from the broker");
                if (packet.type == Publish) {
                    received = decodePublish(packet);
                    QVERIFY(received);
                    // The acknowledgement uses the id that the broker chose for its delivery,
                    // which is unrelated to the id of our own publish.
                    if (received->qos == 1)
                        client.send(encodeAck(PubAck, received->packetId));
                    else if (received->qos == 2)
                        client.send(encodeAck(PubRec, received->packetId));
                } else if (packet.type == PubAck || packet.type == PubComp) {
                    QCOMPARE(packetId(packet), std::optional<quint16>(message.packetId));
                    acknowledged = true;
                } else if (packet.type == PubRec) {
                    // At QoS 2 the client plays both roles. As sender it gets PUBREC, answers
                    // PUBREL and is done at PUBCOMP; as receiver it answers the message with
                    // PUBREC and the broker's PUBREL with PUBCOMP.
                    client.send(encodeAck(PubRel, message.packetId));
                } else if (packet.type == PubRel) {
                    QCOMPARE(packet.flags, quint8(2));
                    // Takes the id from the packet, not from message. The loop can end before the
                    // broker's PUBREL arrives, which is then answered while the next message is
                    // under way.
                    client.send(encodeAck(PubComp, *packetId(packet)));
                } else {
                    QFAIL(qPrintable(QStringLiteral("unexpected packet type %1").arg(packet.type)));
                }
            }
            QCOMPARE(received->topic, message.topic);
            QCOMPARE(received->payload, message.payload);
            QCOMPARE(received->qos, message.qos);
        }

        // A retained message comes with its flag to a later subscriber.
        plain.send(encodeSubscribe(2, {"retained/t"}, 0));
        QCOMPARE(plain.next().type, quint8(SubAck));
        const auto retained = decodePublish(plain.next());
        QVERIFY(retained);
        QVERIFY(retained->retain);
        QCOMPARE(retained->payload, QByteArray("kept"));

        // An independent publisher.
        plain.send(encodeSubscribe(3, {"outside/+"}, 1));
        QCOMPARE(plain.next().type, quint8(SubAck));
        // The subscription must be confirmed before this runs, as the message is not retained and
        // would be missed. execute blocks until the program ends and returns its exit code, so
        // mosquitto_pub has to be on the search path.
        QCOMPARE(QProcess::execute("mosquitto_pub", {"-h", "127.0.0.1", "-p", QString::number(broker.openPort), "-q", "1",
                                                      "-t", "outside/pub", "-m", "from mosquitto_pub"}),
                 0);
        const auto outside = decodePublish(plain.next());
        QVERIFY(outside);
        QCOMPARE(outside->topic, QStringLiteral("outside/pub"));
        QCOMPARE(outside->payload, QByteArray("from mosquitto_pub"));
        QCOMPARE(outside->qos, 1);
        plain.send(encodeAck(PubAck, outside->packetId));

        client.send(encodePingReq());
        QCOMPARE(client.next().type, quint8(PingResp));
        client.send(encodeDisconnect());
        QVERIFY(!client.decoder.broken);
    }
};

TMSL_TEST_GUILESS_MAIN(TstMqttCodec)
#include "tst_mqtt_codec.moc"
