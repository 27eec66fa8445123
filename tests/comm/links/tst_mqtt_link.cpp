// The MQTT link against a broker stub in the test's event loop: settings checks, the packet
// exchanges, refusals, silence, broken streams, reconnection delays, topic streams and teardown.
#include "comm/latest_reading.h"
#include "comm/links/mqtt_link.h"
#include "comm/links/socket_read.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/mqtt_broker_stub.h"
#include "tests/support/test_main.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <chrono>
#include <thread>

using namespace tmsl;

namespace {

// Used as the session password here and searched for again in firstAttemptFailuresGiveUp, where
// none of the reported events may contain it. It has to be a text that no ordinary message would
// hold by chance.
constexpr char kPassword[] = "pa55-Geheim";

// Answers the platform question with a fixed no, so that the row asking for TLS is refused in the
// same way on a machine that has TLS.
class NoTlsLink : public MqttLink {
public:
    using MqttLink::MqttLink;

protected:
    bool tlsSupported() const override { return false; }
};

// Sets only what every test needs; the remaining fields keep their defaults, and tests change
// single fields on the returned copy. The stub must be listening already, because its port is
// copied here.
MqttSettings stubSettings(const MqttBrokerStub &stub)
{
    MqttSettings settings;
    settings.port = stub.port();
    settings.userName = QStringLiteral("operator");
    settings.password = QString::fromLatin1(kPassword);
    return settings;
}

// Stub and link share one thread, so the wait has to run the event loop; a blocking wait would
// stall both ends. It looks at the present state only, so tests that call connectTo on a live link
// rely on the old session having ended by then.
bool connectsInTime(MqttLink &link)
{
    return QTest::qWaitFor([&] { return link.isConnected(); }, 5000);
}

// Connected to the stub, subscribed to topic. The SUBSCRIBE follows CONNACK, so the stub must have
// read it too: a stub socket closed with it still unread resets the connection, and the kernel then
// drops what the stub wrote and the link did not receive yet.
bool connectSubscribed(MqttLink &link, const MqttBrokerStub &stub, const QString &topic)
{
    MqttSettings settings = stubSettings(stub);
    settings.topics = {topic};
    // The order matters: the stub's connections are looked at only once the link has its session,
    // and the empty check comes before last(), which must not be called on an empty list.
    return link.connectTo(settings) && connectsInTime(link) && QTest::qWaitFor([&] {
        return !stub.connections.isEmpty() && !stub.connections.last()->ofType(Mqtt::Subscribe).isEmpty();
    }, 5000);
}

// count QoS 0 publishes on topic "burst", "n=<sequence><tail>", one after another; the size of
// each packet goes to sizes when given.
QByteArray burstOf(qint64 count, const QByteArray &tail = {}, QList<qsizetype> *sizes = nullptr)
{
    // Packets grow with the digits of their number, which is why sizes is filled packet by packet:
    // entry n belongs to sequence n. Without a tail, n=0 takes 12 bytes (2 of header, 7 of topic
    // with its length, 3 of payload) and n=1000 takes 15.
    QByteArray burst;
    for (qint64 n = 0; n < count; ++n) {
        const QByteArray packet =
            Mqtt::encodePublish({QStringLiteral("burst"), "n=" + QByteArray::number(n) + tail, 0, 0, false, false});
        if (sizes)
            sizes->append(packet.size());
        burst += packet;
    }
    return burst;
}

// Finds a timer by its object name, which ties these tests to the names the link gives its timers.
// The result is null when no child has that name.
QTimer *timer(MqttLink &link, const char *name)
{
    return link.findChild<QTimer *>(QString::fromLatin1(name));
}

// Stands for a display: it shows only the latest of its readings, put off to the end of a batch.
class LatestShown : public QObject {
public:
    // Stays at -1 until the first reading; the sequences sent by burstOf start at 0, so it can't
    // be mistaken for one.
    qint64 latest = -1;
    QList<qint64> shown;
    // Counts the readings that could not be put off and were shown at once. Zero at the end of a
    // test means that each reading was taken while a batch was open.
    int refusedDefers = 0;

    void take(qint64 reading)
    {
        // Stored before the pending check, so that a show already put off picks up the newest
        // value. With readings 5, 6 and 7 in one batch, 5 asks for the show, 6 and 7 only
        // overwrite, and 7 alone is shown.
        latest = reading;
        if (pending)
            return;
        // The lambda captures nothing and gets the object back as a QObject. The static cast holds
        // because this same object was handed in, and the class has no Q_OBJECT for a qobject_cast
        // to work with.
        if (!LatestReadingScope::defer(this, [](QObject *self) { static_cast<LatestShown *>(self)->show(); })) {
            ++refusedDefers;
            shown.append(latest);
            return;
        }
        // Set only when the show was really put off; after a refusal it stays false, so the next
        // reading asks again.
        pending = true;
    }

private:
    void show()
    {
        // Cleared so that the first reading of the next batch can ask for a show of its own.
        pending = false;
        shown.append(latest);
    }

    bool pending = false;
};

QString packetHex(const QByteArray &bytes)
{
    return toHexString(bytes, true);
}

// Rebuilds the first byte from type and flags, then adds the body: type 8 with flags 2 gives 82.
// The remaining length is left out, so expected strings lack it: a PUBREL that travels as 62 02 00
// 02 reads 62 00 02 here.
QString packetHex(const Mqtt::Packet &packet)
{
    return packetHex(QByteArray(1, char(packet.type << 4 | packet.flags)) + packet.body);
}

} // namespace

// Qt Test runs each private slot as a test of its own, once for each row where a slot of the same
// name ending in _data supplies rows. Tests share no state: each makes its own stub and then its
// own link, so the link is destroyed while the stub still exists. Both live in this thread, which
// is why waits go through QTRY macros or qWait. A check that nothing happened needs a fixed wait
// first, or it would pass before the event had a chance to come.
class TstMqttLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row changes one field of otherwise good settings. An empty problem marks settings that
    // must be accepted. The text limit comes from the two-byte length in front of an MQTT string,
    // and it counts UTF-8 bytes, not characters.
    void refusedSettingsLeaveTheSessionAlone_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("blank host") << "host" << QVariant("   ") << "请填写 MQTT 服务器地址";
        QTest::newRow("port 0") << "port" << QVariant(0) << "端口必须在 1–65535 之间";
        QTest::newRow("port 65536") << "port" << QVariant(65536) << "端口必须在 1–65535 之间";
        QTest::newRow("qos 3") << "qos" << QVariant(3) << "QoS 只能是 0、1 或 2";
        QTest::newRow("qos -1") << "qos" << QVariant(-1) << "QoS 只能是 0、1 或 2";
        QTest::newRow("tls without support") << "tls" << QVariant(true) << "此平台没有可用的 TLS 支持";
        QTest::newRow("user of 65536 bytes") << "userName" << QVariant(QString(65536, u'u'))
                                             << "MQTT 文本字段不能超过 65535 字节";
        QTest::newRow("password of 65536 bytes") << "password" << QVariant(QString(65536, u'p'))
                                                 << "MQTT 文本字段不能超过 65535 字节";
        // Three UTF-8 bytes a character: 21846 characters are 65538 bytes.
        QTest::newRow("topic of 65538 bytes") << "topics" << QVariant(QString(21846, u'主'))
                                              << "MQTT 文本字段不能超过 65535 字节";
        QTest::newRow("publish topic of 65536 bytes") << "publishTopic" << QVariant(QString(65536, u't'))
                                                      << "MQTT 文本字段不能超过 65535 字节";
        QTest::newRow("client id of 65536 bytes") << "clientId" << QVariant(QString(65536, u'c'))
                                                  << "MQTT 文本字段不能超过 65535 字节";
        // The other side of the limit: 65535 is the largest value two bytes can hold, so this row
        // must open a new session.
        QTest::newRow("user of 65535 bytes is fine") << "userName" << QVariant(QString(65535, u'u')) << "";
    }
    void refusedSettingsLeaveTheSessionAlone()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, problem);
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        NoTlsLink link;
        QVERIFY(link.connectTo(stubSettings(stub)));
        QVERIFY(connectsInTime(link));
        const QString description = link.description();
        // Created only after the session is up, so its list starts empty and whatever it holds
        // later was caused by the second connectTo.
        LinkRecorder recorder(&link);

        MqttSettings settings = stubSettings(stub);
        // The long topic is put second, behind a good one, so a check that looked at the first
        // topic alone would miss it.
        if (field == u"host")
            settings.host = value.toString();
        else if (field == u"port")
            settings.port = value.toInt();
        else if (field == u"qos")
            settings.qos = value.toInt();
        else if (field == u"tls")
            settings.tls = true;
        else if (field == u"userName")
            settings.userName = value.toString();
        else if (field == u"password")
            settings.password = value.toString();
        else if (field == u"topics")
            settings.topics = QStringList{QStringLiteral("ok"), value.toString()};
        else if (field == u"publishTopic")
            settings.publishTopic = value.toString();
        else if (field == u"clientId")
            settings.clientId = value.toString();

        // A marker text: acceptance must leave the caller's string as it was, while a refusal must
        // replace it.
        QString error = QStringLiteral("untouched");
        const bool accepted = link.connectTo(settings, &error);
        if (problem.isEmpty()) {
            QVERIFY(accepted);
            QCOMPARE(error, QStringLiteral("untouched"));
            // Accepted settings replace the session. Waiting for the second connection first makes
            // sure that the next check speaks of the new session and not of the old one.
            QTRY_COMPARE(stub.connections.size(), 2);
            QVERIFY(connectsInTime(link));
            QCOMPARE(recorder.only("connected:"), (QStringList{"connected:0", "connected:1"}));
            return;
        }
        QVERIFY(!accepted);
        QCOMPARE(error, QStringLiteral("MQTT 参数无效: ") + problem);
        QVERIFY(link.connectTo(settings) == false); // no out-text is fine as well
        // Gives a late signal or a second connection time to turn up; the checks below all claim
        // that nothing happened.
        QTest::qWait(50);
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(link.isConnected());
        QCOMPARE(link.description(), description);
        QCOMPARE(stub.connections.size(), 1);
        // The old session must not even have been told goodbye: settings are judged before the
        // running session is touched.
        QVERIFY(stub.last().ofType(Mqtt::Disconnect).isEmpty());
    }

    // A null id and one of spaces both count as blank and get a generated id, a fresh one for each
    // connectTo. An id with text in it keeps its outer spaces.
    void blankClientIdsAreGeneratedOthersSentAsGiven()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        MqttSettings settings = stubSettings(stub);
        QStringList ids;
        for (const QString &given : {QString(), QStringLiteral("   "), QStringLiteral(" id ")}) {
            settings.clientId = given;
            QVERIFY(link.connectTo(settings));
            QVERIFY(connectsInTime(link));
            const QList<Mqtt::Packet> connects = stub.last().ofType(Mqtt::Connect);
            // stub.last() is the newest connection, so one CONNECT here also shows that the round
            // opened a connection of its own.
            QCOMPARE(connects.size(), 1);
            ids.append(MqttBrokerStub::clientId(connects.first()));
        }
        const QRegularExpression generated(QStringLiteral("^tamsel-[0-9a-f]{8}$"));
        QVERIFY2(generated.match(ids.at(0)).hasMatch(), qPrintable(ids.at(0)));
        QVERIFY2(generated.match(ids.at(1)).hasMatch(), qPrintable(ids.at(1)));
        QVERIFY(ids.at(0) != ids.at(1));
        QCOMPARE(ids.at(2), QStringLiteral(" id "));
    }

    void connectCarriesTheSettings()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        MqttSettings settings = stubSettings(stub);
        settings.clientId = QStringLiteral("c");
        settings.userName = QStringLiteral("u");
        settings.password = QStringLiteral("p");
        settings.topics = {QStringLiteral("a/{session}/+"), QStringLiteral(" b ")};
        settings.qos = 1;
        settings.session = QStringLiteral("T");
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsInTime(link));
        // SUBSCRIBE leaves only after CONNACK, so being connected does not mean that the stub has
        // read it yet.
        QTRY_COMPARE(stub.last().ofType(Mqtt::Subscribe).size(), 1);
        // Clean session, user and password, keep-alive 60.
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::Connect).first()),
                 QStringLiteral("10 00 04 4D 51 54 54 04 C2 00 3C 00 01 63 00 01 75 00 01 70"));
        // One SUBSCRIBE, the session level replaced, the topics not trimmed.
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::Subscribe).first()),
                 QStringLiteral("82 00 01 00 05 61 2F 54 2F 2B 01 00 03 20 62 20 01"));
        // Shows the default host as well, which stubSettings leaves alone.
        QCOMPARE(link.description(), QStringLiteral("MQTT 127.0.0.1:%1").arg(stub.port()));
    }

    // The link works with two forms of a topic. On the wire the placeholder is replaced by the
    // session, here T; in endpoints, events and value names the placeholder stands again, so what
    // the application sees does not change with the session.
    void sessionTokenOnTheWireAndInEndpoints()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = stubSettings(stub);
        settings.session = QStringLiteral("T");
        settings.publishTopic = QStringLiteral("  plant/{session}/cmd ");
        settings.topics = {QStringLiteral("plant/{session}/#")};
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsInTime(link));
        // The publish topic loses its outer spaces, unlike the subscribed topics and client ids in
        // the tests above.
        QCOMPARE(link.sendEndpoints(), QStringList{"plant/{session}/cmd"});
        QVERIFY(link.send("on"));
        QVERIFY(link.send("off", QStringLiteral("plant/{session}/other")));
        QTRY_COMPARE(stub.last().ofType(Mqtt::Publish).size(), 2);
        // Without an endpoint the publish topic is used; the second send shows that a topic given
        // by the caller has its placeholder replaced too.
        QCOMPARE(Mqtt::decodePublish(stub.last().ofType(Mqtt::Publish).at(0))->topic, QStringLiteral("plant/T/cmd"));
        QCOMPARE(Mqtt::decodePublish(stub.last().ofType(Mqtt::Publish).at(1))->topic, QStringLiteral("plant/T/other"));
        QCOMPARE(recorder.only("sent:"), (QStringList{"sent:on@plant/{session}/cmd", "sent:off@plant/{session}/other"}));

        stub.send(Mqtt::encodePublish({"plant/T/temp", "25", 0, 0, false, false}));
        stub.send(Mqtt::encodePublish({"plant/T/kv", "t=1", 0, 0, false, false}));
        QTRY_COMPARE(recorder.only("message:").size(), 2);
        // A bare payload such as 25 has no name of its own, so it appears both as ch0 and under
        // its topic. A payload with names, such as t=1, is passed on with those names only.
        QCOMPARE(recorder.only("message:"), (QStringList{"message:ch0=25;plant/{session}/temp=25", "message:t=1"}));
        // The recorder keeps sources in step with events, so the index found in one list is valid
        // in the other.
        const qsizetype first = recorder.events.indexOf(QStringLiteral("message:ch0=25;plant/{session}/temp=25"));
        QCOMPARE(recorder.sources.at(first).endpoint, QStringLiteral("plant/{session}/temp"));
        QCOMPARE(recorder.sources.at(first).deviceIdentity, QString());
    }

    // An empty endpoint means the configured publish topic, so wildcards are tried in both places:
    // they are legal in a subscription but not in a topic published to.
    void canSendToRefusesWildcardsAndMissingTopics_data()
    {
        QTest::addColumn<QString>("publishTopic");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("can");
        QTest::newRow("plain topic") << "" << "a/b" << true << true;
        QTest::newRow("the publish topic") << "a/b" << "" << true << true;
        QTest::newRow("+ level") << "" << "a/+/b" << true << false;
        QTest::newRow("# level") << "" << "a/#" << true << false;
        QTest::newRow("+ in the publish topic") << "a/+" << "" << true << false;
        QTest::newRow("no endpoint, no publish topic") << "" << "" << true << false;
        QTest::newRow("not connected") << "a/b" << "" << false << false;
    }
    void canSendToRefusesWildcardsAndMissingTopics()
    {
        QFETCH(QString, publishTopic);
        QFETCH(QString, endpoint);
        QFETCH(bool, connected);
        QFETCH(bool, can);
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        // With the CONNECT left unanswered the link has its TCP connection but no session, which
        // must not be enough for sending.
        stub.answerConnect = connected;
        MqttLink link;
        MqttSettings settings = stubSettings(stub);
        settings.publishTopic = publishTopic;
        QVERIFY(link.connectTo(settings));
        QTRY_COMPARE(stub.connections.size(), 1);
        if (connected)
            QVERIFY(connectsInTime(link));
        QCOMPARE(link.canSendTo(endpoint), can);
        LinkRecorder recorder(&link);
        // send must agree with canSendTo in each row, so a caller can rely on the question before
        // it sends.
        QCOMPARE(link.send("x", endpoint), can);
        // A topic that can't be used is reported together with the endpoint as the caller gave it,
        // for example a/+/b. Without a session the send just returns false and reports nothing.
        if (connected && !can)
            QCOMPARE(recorder.only("error:"), QStringList{"error:发送失败: 未设置发布主题@" + endpoint});
        else
            QCOMPARE(recorder.only("error:"), QStringList());
    }

    // Plays the broker's part of the QoS 2 handshake by hand in both directions, with repeats and
    // unknown ids, to show that repeats are answered again but a message is delivered only once.
    void qos2PublishesBothWays()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        // Keeps the stub from acknowledging publishes itself, so that the test decides when PUBREC
        // and PUBCOMP come and how often.
        stub.answerPublish = false;
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = stubSettings(stub);
        settings.qos = 2;
        settings.publishTopic = QStringLiteral("out");
        settings.topics = {QStringLiteral("in")};
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsInTime(link));
        // The SUBSCRIBE takes packet id 1, so the publish below gets 2, the id used in the
        // acknowledgements.
        QTRY_COMPARE(stub.last().ofType(Mqtt::Subscribe).size(), 1);

        // Outbound: PUBLISH, PUBREC, PUBREL; a repeated PUBREC gets a new PUBREL.
        QVERIFY(link.send("x"));
        QTRY_COMPARE(stub.last().ofType(Mqtt::Publish).size(), 1);
        // 34 is type 3 with QoS 2 in the flags; then come the topic with its length, packet id 2
        // and the payload x.
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::Publish).first()), QStringLiteral("34 00 03 6F 75 74 00 02 78"));
        stub.send(Mqtt::encodeAck(Mqtt::PubRec, 2));
        QTRY_COMPARE(stub.last().ofType(Mqtt::PubRel).size(), 1);
        stub.send(Mqtt::encodeAck(Mqtt::PubRec, 2));
        QTRY_COMPARE(stub.last().ofType(Mqtt::PubRel).size(), 2);
        // The second PUBREL must carry the same id as the first; the flag value 2 in its first
        // byte is fixed by the protocol.
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::PubRel).at(1)), QStringLiteral("62 00 02"));
        // A PUBREC for an unknown id is ignored.
        stub.send(Mqtt::encodeAck(Mqtt::PubRec, 9));
        stub.send(Mqtt::encodeAck(Mqtt::PubComp, 2));
        QTest::qWait(100);
        // Still two: neither the unknown id 9 nor the PUBCOMP that ends the exchange may cause
        // another PUBREL.
        QCOMPARE(stub.last().ofType(Mqtt::PubRel).size(), 2);

        // Inbound: a repeat before PUBREL is acknowledged twice and delivered once.
        const QByteArray publish = Mqtt::encodePublish({"in", "7", 2, 7, false, false});
        stub.send(publish);
        stub.send(publish);
        QTRY_COMPARE(stub.last().ofType(Mqtt::PubRec).size(), 2);
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::PubRec).at(0)), QStringLiteral("50 00 07"));
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::PubRec).at(1)), QStringLiteral("50 00 07"));
        // Both PUBRECs have arrived by now, so both copies were handled and the single message is
        // final, not just the first to come.
        QCOMPARE(recorder.only("message:"), QStringList{"message:ch0=7;in=7"});
        stub.send(Mqtt::encodeAck(Mqtt::PubRel, 7));
        QTRY_COMPARE(stub.last().ofType(Mqtt::PubComp).size(), 1);
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::PubComp).first()), QStringLiteral("70 00 07"));
        // After PUBREL the id is free again: a new message with it is delivered.
        stub.send(publish);
        QTRY_COMPARE(recorder.only("message:").size(), 2);
        // A PUBREL for an id never seen still gets its PUBCOMP.
        stub.send(Mqtt::encodeAck(Mqtt::PubRel, 300));
        QTRY_COMPARE(stub.last().ofType(Mqtt::PubComp).size(), 2);
        // 01 2C is 300, high byte first. An id above 255 also shows that both bytes are echoed.
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::PubComp).at(1)), QStringLiteral("70 01 2C"));
        // Repeats and unknown ids are normal traffic after a bad connection, so none of them may
        // be reported as an error.
        QVERIFY(recorder.only("error:").isEmpty());
    }

    // At QoS 1 a single PUBACK with the sender's id, here 5, completes the exchange.
    void qos1InboundIsAcknowledged()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = stubSettings(stub);
        settings.topics = {QStringLiteral("in")};
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsInTime(link));
        stub.send(Mqtt::encodePublish({"in", "a=1", 1, 5, false, false}));
        QTRY_COMPARE(stub.last().ofType(Mqtt::PubAck).size(), 1);
        QCOMPARE(packetHex(stub.last().ofType(Mqtt::PubAck).first()), QStringLiteral("40 00 05"));
        QCOMPARE(recorder.only("message:"), QStringList{"message:a=1"});
    }

    // At most eight publishes may wait for their acknowledgement. The ninth is turned away,
    // quietly for a periodic send and with an error for a direct one, until a matching
    // acknowledgement frees a place.
    void theNinthUnacknowledgedPublishIsRefused()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        // Nothing is acknowledged unless the test does it, so the places fill up and stay taken.
        stub.answerPublish = false;
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = stubSettings(stub);
        settings.qos = 1;
        settings.publishTopic = QStringLiteral("q");
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsInTime(link));
        for (int i = 1; i <= 8; ++i) {
            // Lets the previous publish get out of the way first: a periodic send may be skipped
            // while a write is pending, and the loop needs all eight submitted.
            QTRY_VERIFY(!link.hasPendingWrite(QString()));
            QCOMPARE(link.sendPeriodic(QByteArray::number(i)), SendStatus::Submitted);
        }
        QTRY_COMPARE(stub.last().ofType(Mqtt::Publish).size(), 8);
        // All eight have reached the stub, so what is pending now is not bytes waiting to be
        // written but acknowledgements.
        QVERIFY(link.hasPendingWrite(QString()));
        QCOMPARE(link.sendPeriodic("9"), SendStatus::Skipped);
        QVERIFY(!link.send("9"));
        // Exactly one error although two sends were turned away: the periodic one is skipped
        // without a report, since it would otherwise repeat at each period.
        QCOMPARE(recorder.only("error:"), QStringList{"error:MQTT 发送队列已满@q"});
        // Packet ids 1 to 8; an acknowledgement frees one place.
        QCOMPARE(Mqtt::decodePublish(stub.last().ofType(Mqtt::Publish).at(7))->packetId, 8);
        stub.send(Mqtt::encodeAck(Mqtt::PubAck, 3));
        QTRY_VERIFY(!link.hasPendingWrite(QString()));
        QVERIFY(link.send("10"));
        QTRY_COMPARE(stub.last().ofType(Mqtt::Publish).size(), 9);
        // The new publish gets 9, not the freed 3: ids go on counting while places are given back.
        QCOMPARE(Mqtt::decodePublish(stub.last().ofType(Mqtt::Publish).at(8))->packetId, 9);
        // A PUBACK of the wrong kind (a PUBCOMP) completes nothing.
        stub.send(Mqtt::encodeAck(Mqtt::PubComp, 4));
        QTest::qWait(100);
        // Eight minus the one acknowledged plus the new one is eight again, so the link must still
        // be full; had the PUBCOMP freed id 4, nothing would be pending.
        QVERIFY(link.hasPendingWrite(QString()));
    }

    void refusedSubscriptionsAreReportedOneByOne()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        // One return code for each topic, in the order they were asked for: 00 grants a, 80
        // refuses b.
        stub.subAckCodes = QByteArray::fromHex("0080");
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = stubSettings(stub);
        settings.topics = {QStringLiteral("a"), QStringLiteral("b")};
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsInTime(link));
        QTRY_COMPARE(recorder.only("error:"), QStringList{"error:订阅 b 失败@"});
        // A refused topic costs only that topic; the session and the granted ones go on.
        QVERIFY(link.isConnected());
        // A second SUBACK for the same id finds no topics any more.
        stub.send(QByteArray::fromHex("9004000180 80"));
        // The packet just sent repeats packet id 1 with two refusals. If the link still held the
        // topics for that id, two more errors would appear.
        QTest::qWait(100);
        QCOMPARE(recorder.only("error:").size(), 1);
    }

    // The stub answers the CONNECT but no PINGREQ. With a keep-alive of 1 s the link must declare
    // the session lost after one and a half times that, and then try again by itself.
    void silenceEndsTheSession()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        stub.answerPing = false;
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = stubSettings(stub);
        settings.keepAlive = 1;
        QVERIFY(link.connectTo(settings));
        qint64 lostAt = 0;
        // The time is taken in the slot, at the moment of the report; reading the clock after the
        // polling wait below would add the polling step to it.
        connect(&link, &Link::errorOccurred, this, [&] { lostAt = stub.clock.elapsed(); });
        QVERIFY(connectsInTime(link));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.only("error:").isEmpty(), 5000);
        // The link heard the broker last when CONNACK came, after the stub had the CONNECT.
        const qint64 silence = lostAt - stub.connections.first()->receivedAt.first();
        // The count starts at the CONNECT, slightly before the CONNACK that the link heard, so it
        // can only come out longer than the real silence. The lower bound can therefore be strict,
        // while the upper one leaves room for a slow machine.
        QVERIFY2(silence > 1500 && silence < 3000, qPrintable(QString::number(silence)));
        QCOMPARE(recorder.only("error:"), QStringList{"error:MQTT 连接断开，正在重连: 心跳超时@"});
        QCOMPARE(recorder.only("connected:"), (QStringList{"connected:1", "connected:0"}));
        // Each byte takes three characters, so position 27 is byte 9, the start of the keep-alive
        // field: 00 01 is the one second set above.
        QCOMPARE(packetHex(stub.connections.first()->ofType(Mqtt::Connect).first()).mid(27, 5), QStringLiteral("00 01"));
        QVERIFY(!stub.connections.first()->ofType(Mqtt::PingReq).isEmpty());
        // Connected and active are different things: between attempts the link has no session but
        // is still at work.
        QVERIFY(link.isActive());
        // The next attempt about a second later.
        QTRY_COMPARE_WITH_TIMEOUT(stub.connections.size(), 2, 3000);
    }

    // The same bad bytes are sent before and after CONNACK. A remaining length has at most four
    // bytes, so the fifth makes the stream unreadable; only in a session does that count as a
    // loss.
    void invalidDataCountsOnlyInASession()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        stub.answerConnect = false;
        MqttLink link;
        LinkRecorder recorder(&link);
        QVERIFY(link.connectTo(stubSettings(stub)));
        QTRY_COMPARE(stub.connections.size(), 1);
        QTRY_COMPARE(stub.last().ofType(Mqtt::Connect).size(), 1);
        // A fifth remaining-length byte before CONNACK: the attempt waits for its time-out.
        stub.send(QByteArray::fromHex("30FFFFFFFF7F"));
        QTest::qWait(300);
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(link.isActive());
        // The running timer is what will end this attempt, so the ignored bytes can't leave the
        // link waiting for ever.
        QVERIFY(timer(link, "connectTimer")->isActive());

        stub.answerConnect = true;
        QVERIFY(link.connectTo(stubSettings(stub)));
        QVERIFY(connectsInTime(link));
        stub.send(QByteArray::fromHex("30FFFFFFFF7F"));
        QTRY_COMPARE(recorder.only("error:"), QStringList{"error:MQTT 连接断开，正在重连: 收到无效数据@"});
        QVERIFY(!link.isConnected());
        QVERIFY(link.isActive());
    }

    // The three ways for a broker to turn down a first attempt. The short CONNACK has one body
    // byte instead of two, so there is no return code to read and -1 stands in the message.
    void firstAttemptFailuresGiveUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("closed before CONNACK") << "close" << "MQTT 连接失败: 服务器关闭了连接";
        QTest::newRow("refused CONNACK") << "refuse" << "MQTT 连接失败: 未授权，请检查用户名和密码";
        QTest::newRow("short CONNACK") << "short" << "MQTT 连接失败: 返回码 -1";
    }
    // A first attempt that fails is not repeated: wrong settings would only fail again, so the
    // link reports the reason and becomes inactive.
    void firstAttemptFailuresGiveUp()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        // Only the refusing row lets the stub answer, with return code 5; in the other rows that
        // code is never sent.
        stub.answerConnect = how == u"refuse";
        stub.connAckCode = 5;
        MqttLink link;
        LinkRecorder recorder(&link);
        QVERIFY(link.connectTo(stubSettings(stub)));
        QTRY_COMPARE(stub.connections.size(), 1);
        // The CONNECT must have been read before the connection is closed, or unread bytes could
        // turn the orderly close into a reset.
        QTRY_COMPARE(stub.last().ofType(Mqtt::Connect).size(), 1);
        if (how == u"close")
            stub.dropLast();
        else if (how == u"short")
            stub.send(QByteArray::fromHex("200100"));
        QTRY_VERIFY(!link.isActive());
        // The whole list is compared: the error comes before the state change, and connected:1
        // never appears.
        QCOMPARE(recorder.events, (QStringList{"error:" + message + "@", "connected:0"}));
        // Longer than the first reconnection delay of one second, so an attempt wrongly scheduled
        // would show as a second connection.
        QTest::qWait(1500);
        QCOMPARE(stub.connections.size(), 1);
        QVERIFY(!recorder.events.join(u' ').contains(QString::fromLatin1(kPassword)));
    }

    // While reconnecting, a lost connection leads to another try, but a refusal by the broker ends
    // the series as it would on a first attempt.
    void aRefusedConnAckWhileReconnectingGivesUp()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        LinkRecorder recorder(&link);
        QVERIFY(link.connectTo(stubSettings(stub)));
        QVERIFY(connectsInTime(link));
        // Changed while the session is up, so only the next CONNECT gets the refusal.
        stub.connAckCode = 4;
        stub.dropLast();
        QTRY_COMPARE_WITH_TIMEOUT(stub.connections.size(), 2, 3000);
        QTRY_VERIFY(!link.isActive());
        // Two reports in order: the loss, after which the link goes on trying, and then the
        // refusal, after which it stops. Each is followed by connected:0, the second time although
        // no session had come up in between.
        QCOMPARE(recorder.events, (QStringList{"connected:1", "error:MQTT 连接断开，正在重连@", "connected:0",
                                               "error:MQTT 连接失败: 用户名或密码错误@", "connected:0"}));
        QTest::qWait(1500);
        QCOMPARE(stub.connections.size(), 2);
    }

    // The delay doubles from 1 s and is capped at 30 s. The first two delays are measured on the
    // stub's clock; the others are read from the timer, since waiting for them would take over a
    // minute.
    void reconnectionDelaysGrowToThirtySeconds()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        QVERIFY(link.connectTo(stubSettings(stub)));
        QVERIFY(connectsInTime(link));
        QTimer *reconnect = timer(link, "reconnectTimer");
        QVERIFY(reconnect);

        // Measured: the session drops, the next attempt about 1 s later; that attempt is closed at
        // once, the next about 2 s after it, neither before its delay.
        stub.closeOnAccept = true;
        // Read before the drop, so the measured time includes the whole delay and the lower bounds
        // below can be exact.
        const qint64 lost = stub.clock.elapsed();
        stub.dropLast();
        QTRY_COMPARE_WITH_TIMEOUT(stub.connections.size(), 3, 6000);
        const qint64 first = stub.connections.at(1)->acceptedAt - lost;
        const qint64 second = stub.connections.at(2)->acceptedAt - stub.connections.at(1)->acceptedAt;
        QVERIFY2(first >= 1000 && first < 1600, qPrintable(QString::number(first)));
        QVERIFY2(second >= 2000 && second < 2700, qPrintable(QString::number(second)));

        // The rest through the scheduled intervals, each attempt refused at once.
        QTRY_VERIFY(reconnect->isActive());
        QCOMPARE(reconnect->interval(), 4000);
        // Kept because the stub must later listen on the very port that the link goes on trying.
        const quint16 port = stub.port();
        stub.stopListening();
        for (const int expected : {8000, 16000, 30000, 30000, 30000}) {
            // Fires the pending attempt at once in place of its delay. It also sets the interval
            // to 0, so an interval other than 0 below means that the attempt has failed and the
            // link has scheduled the next.
            reconnect->start(0);
            QTRY_VERIFY(reconnect->isActive() && reconnect->interval() != 0);
            // 4000 doubles to 8000 and 16000; 32000 would pass the cap, so 30000 is used, and it
            // repeats rather than growing.
            QCOMPARE(reconnect->interval(), expected);
        }
        // An accepted session starts the series again at 1 s.
        stub.closeOnAccept = false;
        QVERIFY(stub.listen(port));
        reconnect->start(0);
        QVERIFY(connectsInTime(link));
        stub.dropLast();
        QTRY_VERIFY(reconnect->isActive());
        // 1000 and not 30000: the CONNACK has reset the series, so a later loss is again answered
        // quickly.
        QCOMPARE(reconnect->interval(), 1000);
    }

    // A link keeps streams for 256 topics at most. Topics t/0 to t/255 fill them; t/256 makes the
    // link close all 256 and start afresh, which bounds the memory a broker can use up with ever
    // new topics.
    void theTwoHundredFiftySeventhTopicEndsAllStreams()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = stubSettings(stub);
        settings.topics = {QStringLiteral("t/#")};
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsInTime(link));
        QByteArray burst;
        for (int i = 0; i < 257; ++i)
            burst += Mqtt::encodePublish({QStringLiteral("t/%1").arg(i), "1", 0, 0, false, false});
        stub.send(burst);
        QTRY_COMPARE(recorder.only("message:").size(), 257);
        // The position of the message that goes over the limit; the closings must stand before it,
        // so a listener drops its old streams before it sees data of the new one.
        const qsizetype last = recorder.events.indexOf(QStringLiteral("message:ch0=1;t/256=1"));
        // Also catches a message not found, which indexOf reports as -1.
        QVERIFY(last > 0);
        const QStringList before = recorder.events.mid(0, last).filter(QRegularExpression(QStringLiteral("^closed:")));
        QCOMPARE(before.size(), 256);
        QVERIFY(!before.contains(QStringLiteral("closed:t/256")));
        // The total equals the number before the message, so no stream was closed after it.
        QCOMPARE(recorder.only("closed:").size(), 256);
        QCOMPARE(recorder.sources.at(last).endpoint, QStringLiteral("t/256"));
        // A known topic keeps its stream.
        const quint64 stream = recorder.sources.at(last).streamId;
        stub.send(Mqtt::encodePublish({"t/256", "2", 0, 0, false, false}));
        QTRY_COMPARE(recorder.only("message:").size(), 258);
        // Same topic, same stream id: the new stream lives on after the clearing, and only a topic
        // not yet known opens another.
        QCOMPARE(recorder.sources.constLast().streamId, stream);
    }

    // Both ways of ending a link are tried in a session and during an attempt. Only close in a
    // session sends DISCONNECT; destruction ends the connection without one and emits nothing.
    void closeSaysGoodbyeDestructionDoesNot_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("inSession");
        QTest::newRow("close in a session") << false << true;
        QTest::newRow("close during an attempt") << false << false;
        QTest::newRow("destroy in a session") << true << true;
        QTest::newRow("destroy during an attempt") << true << false;
    }
    void closeSaysGoodbyeDestructionDoesNot()
    {
        QFETCH(bool, destroy);
        QFETCH(bool, inSession);
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        stub.answerConnect = inSession;
        // Owned through a pointer so that the test can destroy the link at a chosen moment while
        // the recorder and the stub live on.
        auto owned = std::make_unique<MqttLink>();
        MqttLink *link = owned.get();
        LinkRecorder recorder(link);
        MqttSettings settings = stubSettings(stub);
        settings.topics = {QStringLiteral("x")};
        QVERIFY(link->connectTo(settings));
        QTRY_COMPARE(stub.connections.size(), 1);
        QTRY_COMPARE(stub.last().ofType(Mqtt::Connect).size(), 1);
        if (inSession)
            QVERIFY(connectsInTime(*link));
        // In a session this opens the stream that close must end. During an attempt there was no
        // CONNACK, so the publish opens no stream and none is reported closed later.
        stub.send(Mqtt::encodePublish({"x", "1", 0, 0, false, false}));
        if (inSession)
            QTRY_COMPARE(recorder.only("message:"), QStringList{"message:ch0=1;x=1"});
        recorder.events.clear();
        if (destroy) {
            owned.reset();
            // Checked right after the destructor: a listener must not be called by a link that is
            // half gone.
            QVERIFY(recorder.events.isEmpty());
        } else {
            link->close();
            // Checked without running the event loop, so close must report the state before it
            // returns, and without an error, since the end was asked for.
            QCOMPARE(recorder.events.filter(QRegularExpression(QStringLiteral("^(connected|error)"))),
                     QStringList{"connected:0"});
            QCOMPARE(recorder.only("closed:"), inSession ? QStringList{"closed:x"} : QStringList());
            QVERIFY(!link->isActive());
        }
        // The stub has to see the end of the connection first; a DISCONNECT arrives before that,
        // so the count below is final.
        QTRY_VERIFY(stub.last().socket->state() != QAbstractSocket::ConnectedState);
        QCOMPARE(stub.last().ofType(Mqtt::Disconnect).size(), inSession && !destroy ? 1 : 0);
        if (!destroy) {
            // Just over the first reconnection delay: a link closed on purpose must not come back.
            QTest::qWait(1200);
            QCOMPARE(stub.connections.size(), 1);
        }
    }

    // A burst already buffered in the socket reaches a slow listener in slices, one a turn of the
    // event loop, every message in order; when the broker closes the connection while the link
    // still holds much of a burst, every message still arrives, in order, before the session ends.
    void aBufferedBurstIsHandedOverInSlicesInOrder_data()
    {
        QTest::addColumn<bool>("closeAfter");
        QTest::newRow("connection stays") << false;
        QTest::newRow("connection ends after the burst") << true;
    }
    void aBufferedBurstIsHandedOverInSlicesInOrder()
    {
        QFETCH(bool, closeAfter);
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        QVERIFY(connectSubscribed(link, stub, QStringLiteral("burst")));
        // With the padding used below the burst comes to 608890 bytes, from 27 bytes for the first
        // packet to 31 for those from 10000 on.
        constexpr qint64 kMessages = 20000;
        QList<qsizetype> packetSizes;
        const QByteArray burst = burstOf(kMessages, ",pad=0123456789", &packetSizes);
        // A condition of the test itself: a burst of only a few slices would say little about how
        // it is split.
        QVERIFY(burst.size() > 4 * kReadSliceBytes);

        // The turns of the event loop, told by a zero timer, and the bytes handed over in each.
        int turn = 0;
        QTimer turns;
        // A zero timer fires once each time the event loop comes round, so messages that see the
        // same number were handed over in the same turn.
        connect(&turns, &QTimer::timeout, this, [&] { ++turn; });
        QHash<int, qint64> bytesInTurn;
        qint64 next = 0;
        bool inOrder = true;
        connect(&link, &Link::messageReceived, this, [&](const Message &message) {
            // Once false it stays false, so a single lost, doubled or swapped message fails the
            // test even if later ones match.
            inOrder = inOrder && message.value(QStringLiteral("n")).toLongLong() == next;
            // The arrival count serves as the packet's number, which is right as long as the order
            // holds; value() gives 0 for a message beyond the list instead of failing.
            bytesInTurn[turn] += packetSizes.value(next);
            ++next;
            // Each message costs the listener a while: a burst is handed over more slowly than it came.
            if (next % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QSignalSpy errors(&link, &Link::errorOccurred);
        QTcpSocket *peer = stub.last().socket;
        peer->write(burst);
        turns.start(0);
        if (closeAfter) {
            // Closed once the whole burst is out, while the slow link still holds much of it.
            QTRY_COMPARE_WITH_TIMEOUT(peer->bytesToWrite(), qint64(0), 30000);
            // Proves that the close below meets a link with much still to hand over; had it kept
            // up, this row would test nothing.
            QVERIFY(next < kMessages / 2);
            peer->disconnectFromHost();
        } else {
            // Written out before the link's next turn, so that the burst waits in its socket.
            QElapsedTimer writing;
            writing.start();
            // waitForBytesWritten works on this socket alone and does not run the event loop, so
            // the link can't read in between. The limit keeps the loop from hanging when the
            // system's buffers are full; the event loop then writes the rest.
            while (peer->bytesToWrite() > 0 && writing.elapsed() < 5000)
                peer->waitForBytesWritten(100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(next, kMessages, 30000);
        QVERIFY(inOrder);
        if (closeAfter) {
            QTRY_VERIFY(!link.isConnected());
            // The loss is reported without a reason, as for an ordinary close by the broker, and
            // not as broken data: the rest of the burst was still read as whole packets.
            QCOMPARE(errors.constFirst().at(0).toString(), QStringLiteral("MQTT 连接断开，正在重连"));
        } else {
            // A message counts in the turn that completes it: a turn's slice may finish a packet
            // that the slice before it began.
            const qsizetype longestPacket = *std::max_element(packetSizes.cbegin(), packetSizes.cend());
            // Up to one byte less than the longest packet, here 30 of 31, may have come with an
            // earlier slice and counts in this turn.
            QVERIFY(*std::max_element(bytesInTurn.cbegin(), bytesInTurn.cend()) <= kReadSliceBytes + longestPacket - 1);
            // Behind, the slices were cut to the turn: many more than whole slices would have taken.
            QVERIFY2(bytesInTurn.size() >= 4 * (burst.size() / kReadSliceBytes),
                     qPrintable(QString::number(bytesInTurn.size())));
            QVERIFY(link.isConnected());
            QCOMPARE(errors.size(), 0);
        }
    }

    // The publishes of one read are delivered one by one, every one in order, but a display that
    // shows only the latest reading shows it once a read, after the last publish of that read.
    void aReadShowsItsLatestPublishOnce()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        MqttLink link;
        QVERIFY(connectSubscribed(link, stub, QStringLiteral("burst")));
        // Without padding this makes 43890 bytes, many publishes to a read, so that shows put off
        // to the end of a read are far fewer than messages.
        constexpr qint64 kMessages = 3000;
        const QByteArray burst = burstOf(kMessages);
        LatestShown display;
        QList<qint64> received;
        connect(&link, &Link::messageReceived, this, [&](const Message &message) {
            received.append(message.value(QStringLiteral("n")).toLongLong());
            // Called inside the signal, while the link is still working through its read; only
            // there can the display put its show off.
            display.take(received.constLast());
        });
        stub.last().socket->write(burst);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), kMessages, 10000);
        // The last show may come after the last message, so it is waited for separately. It must
        // be 2999: putting readings off may skip older ones but never the final one.
        QTRY_COMPARE(display.shown.isEmpty() ? -1 : display.shown.constLast(), kMessages - 1);
        QList<qint64> inOrder(kMessages);
        std::iota(inOrder.begin(), inOrder.end(), 0);
        QCOMPARE(received, inOrder);
        // No delivery happened outside a batch, or the display would have shown that reading at
        // once.
        QCOMPARE(display.refusedDefers, 0);
        // Sorted shows mean that no older reading replaced a newer one on the display.
        QVERIFY(std::is_sorted(display.shown.cbegin(), display.shown.cend()));
        // Fewer than 300 shows for 3000 messages; one show for each message would fail here by
        // far.
        QVERIFY2(display.shown.size() < kMessages / 10, qPrintable(QString::number(display.shown.size())));
    }

    // The signal column is the beginning of an event text; the link is deleted in the first event
    // that starts with it. The silent row reaches the loss from the keep-alive timer instead of
    // from the socket, which is another path through the link to survive.
    void slotsMayDeleteTheLink_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("silent");
        QTest::newRow("connected") << "connected:1" << false;
        QTest::newRow("message") << "message:" << false;
        QTest::newRow("stream closed") << "closed:" << false;
        QTest::newRow("loss") << "error:MQTT 连接断开" << false;
        QTest::newRow("loss on the keep-alive timer") << "error:MQTT 连接断开" << true;
        QTest::newRow("give-up") << "error:MQTT 连接失败" << false;
    }
    // A slot may delete the link in the middle of its own signal. The link must then touch none of
    // its members again and emit nothing more, whichever signal it was.
    void slotsMayDeleteTheLink()
    {
        QFETCH(QString, signal);
        QFETCH(bool, silent);
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        stub.answerPing = !silent;
        // Only the row that waits for the give-up gets a refusing CONNACK; the others need a
        // session.
        stub.connAckCode = signal.contains(u"连接失败") ? 5 : 0;
        // Becomes null by itself when a slot deletes the link, which is how the test sees the
        // deletion.
        QPointer<MqttLink> link = new MqttLink;
        // Frees the link when a check fails and leaves the function early; after a deletion by a
        // slot the pointer is null and delete does nothing.
        const auto cleanup = qScopeGuard([&] { delete link.data(); });
        LinkRecorder recorder(link);
        // The pointer is tested first because more events may arrive after the deletion.
        auto deleteOn = [&](const QString &event) {
            if (link && event.startsWith(signal))
                delete link.data();
        };
        // These slots build the same texts as the recorder, so the row's prefix works for each
        // signal; true becomes 1 in the text.
        connect(link, &Link::connectedChanged, this, [&](bool up) { deleteOn(QStringLiteral("connected:%1").arg(up)); });
        connect(link, &Link::messageReceived, this, [&] { deleteOn(QStringLiteral("message:")); });
        connect(link, &Link::streamClosed, this, [&] { deleteOn(QStringLiteral("closed:")); });
        connect(link, &Link::errorOccurred, this, [&](const QString &text) { deleteOn(QStringLiteral("error:") + text); });
        MqttSettings settings = stubSettings(stub);
        settings.topics = {QStringLiteral("a"), QStringLiteral("b")};
        settings.keepAlive = silent ? 1 : 60;
        QVERIFY(link->connectTo(settings));
        QTRY_VERIFY(!stub.connections.isEmpty() && !stub.last().ofType(Mqtt::Connect).isEmpty());
        // Two publishes and a drop in one read: the link must stop after the one that deleted it.
        stub.send(Mqtt::encodePublish({"a", "1", 1, 1, false, false}) + Mqtt::encodePublish({"b", "2", 2, 2, false, false})
                  + Mqtt::encodePublish({"a", "3", 0, 0, false, false}));
        // Time for the CONNACK and the publishes to be handled, which is enough for the rows that
        // delete on connecting or on a message.
        QTest::qWait(100);
        // Rows still waiting need the session to end: the drop brings the error and the closed
        // streams. The silent row gets no drop, since its loss must come from the missing ping
        // answers.
        if (link && !silent) {
            // The subscriptions, the loss and the streams ending with it.
            stub.send(Mqtt::encodeAck(Mqtt::PubRel, 2));
            stub.dropLast();
        }
        // Five seconds also cover the silent row, whose loss comes after about one and a half.
        QTRY_VERIFY_WITH_TIMEOUT(link.isNull(), 5000);
    }
};

// The moc file has to be included after the class, because a class with Q_OBJECT that is declared
// in a source file has its generated code compiled as part of that file.
TMSL_TEST_GUILESS_MAIN(TstMqttLink)
#include "tst_mqtt_link.moc"
