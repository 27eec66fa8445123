// The MQTT link against a real mosquitto on loopback: a second link, mosquitto_pub and
// mosquitto_sub as peers, a password listener, a TLS listener with the test's own CA, and a broker
// that dies and comes back.
#include "comm/links/mqtt_link.h"
#include "core/text/translation.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using tmsl::test::MosquittoBroker;

namespace {

// Runs the event loop while it waits: the links live in this thread, so a plain sleep would hold
// up their handshake. Returns as soon as the link is connected, or false once the time is over.
bool connectsWithin(const MqttLink &link, int milliseconds = 5000)
{
    return QTest::qWaitFor([&] { return link.isConnected(); }, milliseconds);
}

// Used for differences: the log keeps what earlier tests caused, so a single count means little
// without one taken before.
qsizetype count(const QString &text, const QString &part)
{
    return text.count(part);
}

} // namespace

// One broker and its log serve all the tests. Tests that wait for a log line use topics or client
// ids of their own, because a line left by an earlier test would otherwise end the wait too soon.
class TstMqttLinkBroker : public QObject {
    Q_OBJECT
private:
    // Started once in initTestCase. The restart test kills it and starts it again, so the tests
    // after that one depend on the second start.
    MosquittoBroker broker{MosquittoBroker::Listeners::WithTls};

    // Settings for the listener without a password. Fixed client ids are given only where a test
    // has a single link, since a broker ends the older session when a second client connects with
    // the same id.
    MqttSettings plain(const QString &clientId = QString()) const
    {
        MqttSettings settings;
        settings.port = broker.openPort;
        settings.clientId = clientId;
        return settings;
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions, so they may take a running broker
    // for granted.
    void initTestCase()
    {
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
    }

    // The placeholder is filled in only towards the broker: with session "T" the log shows
    // plant/T/temp, while the message and its source keep the template plant/{session}/temp.
    void sessionTopicsThroughTheBroker()
    {
        MqttLink subscriber;
        MqttLink publisher;
        LinkRecorder recorder(&subscriber);
        MqttSettings settings = plain();
        settings.session = QStringLiteral("T");
        settings.topics = {QStringLiteral("plant/{session}/temp")};
        QVERIFY(subscriber.connectTo(settings));
        // Without topics the second link only publishes. It keeps the session "T", so both
        // templates lead to the same topic.
        settings.topics.clear();
        settings.publishTopic = QStringLiteral("plant/{session}/temp");
        QVERIFY(publisher.connectTo(settings));
        QVERIFY(connectsWithin(subscriber));
        QVERIFY(connectsWithin(publisher));
        // Being connected does not mean that the subscription is in place. A publish that overtook
        // it would be lost, because the broker does not keep it for later subscribers.
        QTRY_VERIFY(broker.log().contains(QStringLiteral("plant/T/temp (QoS 0)")));

        QVERIFY(publisher.send("25"));
        QTRY_COMPARE(recorder.only("message:").size(), 1);
        // A bare value has no key of its own, so it appears twice, as ch0 and under the topic. The
        // payload "t=1" further down brings its key and yields that one field.
        QCOMPARE(recorder.only("message:"), QStringList{"message:ch0=25;plant/{session}/temp=25"});
        // The recorder's events and sources run in parallel, so the index of an event also finds
        // its source.
        const qsizetype at = recorder.events.indexOf(QStringLiteral("message:ch0=25;plant/{session}/temp=25"));
        QCOMPARE(recorder.sources.at(at).endpoint, QStringLiteral("plant/{session}/temp"));

        QVERIFY(publisher.send("t=1"));
        QTRY_COMPARE(recorder.only("message:").size(), 2);
        QCOMPARE(recorder.only("message:").last(), QStringLiteral("message:t=1"));
        QVERIFY(recorder.only("error:").isEmpty());
    }

    void everyQosEndToEndOnce_data()
    {
        QTest::addColumn<int>("qos");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
    }
    // Sends 20 numbered payloads and expects them in order and once each. QoS 1 permits repeats by
    // the standard, but with every acknowledgement arriving in time there is no cause for one
    // here.
    void everyQosEndToEndOnce()
    {
        QFETCH(int, qos);
        // The topic differs per row, so the subscription line of an earlier row cannot satisfy the
        // wait on the log.
        const QString topic = QStringLiteral("qos/%1").arg(qos);
        MqttLink subscriber;
        MqttLink publisher;
        LinkRecorder recorder(&subscriber);
        MqttSettings settings = plain();
        settings.qos = qos;
        settings.topics = {topic};
        QVERIFY(subscriber.connectTo(settings));
        settings.topics.clear();
        settings.publishTopic = topic;
        QVERIFY(publisher.connectTo(settings));
        QVERIFY(connectsWithin(subscriber));
        QVERIFY(connectsWithin(publisher));
        QTRY_VERIFY(broker.log().contains(QStringLiteral("%1 (QoS %2)").arg(topic).arg(qos)));
        // The window of 8 unacknowledged publishes lets a sender wait rather than fail.
        for (int i = 0; i < 20; ++i) {
            QVERIFY(QTest::qWaitFor([&] { return !publisher.hasPendingWrite(QString()); }, 5000));
            QVERIFY(publisher.send(QByteArray::number(i)));
        }
        QTRY_COMPARE(recorder.only("message:").size(), 20);
        // The acknowledgements of both directions are complete; nothing comes twice.
        QTRY_VERIFY(!publisher.hasPendingWrite(QString()));
        // A repeat would be the 21st message. Without this pause it could arrive after the
        // comparison and go unnoticed.
        QTest::qWait(300);
        // For i = 3 and QoS 1 the entry reads "message:ch0=3;qos/1=3".
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected.append(QStringLiteral("message:ch0=%1;%2=%1").arg(i).arg(topic));
        QCOMPARE(recorder.only("message:"), expected);
        QVERIFY(recorder.only("error:").isEmpty());
    }

    // A refused login ends the link instead of starting the retries that follow a lost connection.
    void aWrongPasswordGivesUpAfterOneConnection()
    {
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings;
        settings.port = broker.passwordPort;
        settings.clientId = QStringLiteral("wrong-password");
        settings.userName = QString::fromLatin1(MosquittoBroker::kUser);
        settings.password = QStringLiteral("Geheimnis-42");
        // The full stop belongs to the pattern: without it port 1883 would also match a line about
        // port 18831.
        const QString connections = QStringLiteral("on port %1.").arg(broker.passwordPort);
        const qsizetype before = count(broker.log(), connections);
        QVERIFY(link.connectTo(settings));
        QTRY_VERIFY(!link.isActive());
        QCOMPARE(recorder.events, (QStringList{"error:MQTT 连接失败: 未授权，请检查用户名和密码@", "connected:0"}));
        // Longer than the delay before a reconnect, which the restart test measures at about a
        // second, so a retry would show up as a second connection in the log.
        QTest::qWait(1500);
        QCOMPARE(count(broker.log(), connections) - before, 1);
        QVERIFY(!recorder.events.join(u' ').contains(settings.password));
        QVERIFY(!link.description().contains(settings.password));

        // A link that has given up can be used again: the same object connects once the password
        // is right.
        settings.password = QString::fromLatin1(MosquittoBroker::kPassword);
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsWithin(link));
    }

    // Mosquitto logs "disconnected." after a DISCONNECT packet and "closed its connection." when
    // the socket just ends, so the two lines tell a proper goodbye from a dropped connection.
    void closeSaysDisconnect()
    {
        MqttLink link;
        QVERIFY(link.connectTo(plain(QStringLiteral("closing-client"))));
        QVERIFY(connectsWithin(link));
        link.close();
        QTRY_VERIFY(broker.log().contains(QStringLiteral("Client closing-client disconnected.")));
        QVERIFY(!broker.log().contains(QStringLiteral("Client closing-client closed its connection.")));
    }

    void independentPeersByteForByte()
    {
        // Eleven bytes that text handling would damage: a zero byte, 0xFF, which is never valid in
        // UTF-8, a carriage return, and two characters of three bytes each.
        const QByteArray inbound = QByteArray::fromHex("00 01 FF 7E 0D") + QByteArray("温度", 6);
        const QByteArray outbound = QByteArray::fromHex("FE 00 80") + "out";
        MqttLink link;
        QList<QByteArray> wire;
        connect(&link, &Link::wireReceived, this, [&](const QByteArray &bytes) { wire.append(bytes); });
        MqttSettings settings = plain();
        settings.qos = 1;
        settings.topics = {QStringLiteral("ext/in")};
        settings.publishTopic = QStringLiteral("ext/out");
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsWithin(link));
        QTRY_VERIFY(broker.log().contains(QStringLiteral("ext/in (QoS 1)")));

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("payload")));
        // The payload goes through a file because a command-line argument cannot hold a zero byte.
        // The file is closed before mosquitto_pub reads it, so that nothing stays in the write
        // buffer.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(inbound) == inbound.size());
        file.close();
        const QString port = QString::number(broker.openPort);
        // This call blocks the thread, so the link takes in the message only during the wait that
        // follows.
        QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_pub"), {"-h", "127.0.0.1", "-p", port, "-q", "1", "-t",
                                                                     "ext/in", "-f", file.fileName()}),
                 0);
        QTRY_COMPARE(wire, QList<QByteArray>{inbound});

        QProcess subscriber;
        // With -C 1 the process ends after one message, and -N leaves out the newline it would
        // add, so its whole output is the payload.
        subscriber.start(QStringLiteral("mosquitto_sub"),
                         {"-h", "127.0.0.1", "-p", port, "-q", "1", "-C", "1", "-N", "-t", "ext/out", "-i", "ext-sub"});
        QVERIFY(subscriber.waitForStarted(3000));
        QTRY_VERIFY(broker.log().contains(QStringLiteral("ext-sub 1 ext/out")));
        QVERIFY(link.send(outbound));
        // Waited for in the event loop: the link writes to its socket from there.
        QTRY_COMPARE(subscriber.state(), QProcess::NotRunning);
        QCOMPARE(subscriber.readAllStandardOutput(), outbound);
    }

    // Losing an established session is not final: the link reports the error, stays active,
    // reconnects by itself and subscribes again without being told.
    void aRestartedBrokerGetsTheSubscriptionsAgain()
    {
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings = plain(QStringLiteral("survivor"));
        settings.topics = {QStringLiteral("restart/t")};
        QVERIFY(link.connectTo(settings));
        QVERIFY(connectsWithin(link));

        broker.stop(MosquittoBroker::Stop::Kill);
        QTRY_COMPARE(recorder.only("error:"), QStringList{"error:MQTT 连接断开，正在重连@"});
        // Started once the error has been seen, so it runs slightly behind the loss; the lower
        // limit of 900 ms leaves room for that. The limits show that the retry comes neither at
        // once nor after a long pause.
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        QVERIFY(!link.isConnected());
        QVERIFY(link.isActive());
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
        QVERIFY(connectsWithin(link, 10000));
        QVERIFY2(sinceLoss.elapsed() >= 900 && sinceLoss.elapsed() < 4000, qPrintable(QString::number(sinceLoss.elapsed())));
        QCOMPARE(recorder.only("connected:"), (QStringList{"connected:1", "connected:0", "connected:1"}));
        // The message below is not retained, so it reaches the link only if the subscription is
        // back first.
        QTRY_VERIFY(broker.log().contains(QStringLiteral("survivor 0 restart/t")));

        QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_pub"), {"-h", "127.0.0.1", "-p", QString::number(broker.openPort),
                                                                     "-t", "restart/t", "-m", "7"}),
                 0);
        QTRY_COMPARE(recorder.only("message:"), QStringList{"message:ch0=7;restart/t=7"});
    }

    void tlsTrustsOnlyTheDefaultConfiguration()
    {
        MqttSettings settings;
        settings.port = broker.tlsPort;
        settings.tls = true;
        settings.topics = {QStringLiteral("tls/t")};
        settings.publishTopic = QStringLiteral("tls/t");

        // Without the test's CA the certificate is not trusted: the first attempt gives up.
        MqttLink untrusted;
        LinkRecorder refused(&untrusted);
        // Returns true even though the session will fail: the certificate is judged later, and the
        // refusal arrives as signals.
        QVERIFY(untrusted.connectTo(settings));
        QTRY_VERIFY_WITH_TIMEOUT(!untrusted.isActive(), 10000);
        QCOMPARE(refused.events.size(), 2);
        // Only the fixed start and end are compared; the reason between them is left open.
        QVERIFY2(refused.events.first().startsWith(QStringLiteral("error:MQTT 连接失败: ")), qPrintable(refused.events.first()));
        QVERIFY2(refused.events.first().endsWith(QStringLiteral("（已启用 TLS，请检查端口和服务器证书）@")),
                 qPrintable(refused.events.first()));
        QCOMPARE(refused.events.last(), QStringLiteral("connected:0"));

        // The default configuration belongs to the whole process. The guard puts it back even when
        // a failed check leaves the function early, so later tests do not inherit the extra CA.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(broker.caFile);
        // fromPath returns an empty list for a file it cannot read, which would otherwise look
        // like a TLS failure further down.
        QCOMPARE(ca.size(), 1);
        trusting.addCaCertificates(ca);
        QSslConfiguration::setDefaultConfiguration(trusting);
        const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });

        MqttLink trusted;
        LinkRecorder recorder(&trusted);
        QVERIFY(trusted.connectTo(settings));
        QVERIFY(connectsWithin(trusted, 10000));
        // This link subscribes to the topic it publishes to, so its own message comes back once
        // the subscription stands.
        QTRY_VERIFY(broker.log().contains(QStringLiteral("tls/t (QoS 0)")));
        QVERIFY(trusted.send("secure"));
        QTRY_COMPARE(recorder.only("message:"), QStringList{"message:ch0=secure;tls/t=secure"});
    }

    // Covers both ways an error is reported: through the out parameter for bad settings, and as a
    // signal for a refused session. The guard is destroyed before the translator, so the
    // application never holds a dead one.
    void messagesTranslate()
    {
        TableTranslator english;
        QVERIFY(english.loadTable(QString::fromLatin1(kEnglishTable)));
        QCoreApplication::installTranslator(&english);
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
        MqttLink link;
        MqttSettings settings;
        // A host of blanks counts as missing, so connectTo fails at once.
        settings.host = QStringLiteral(" ");
        QString error;
        QVERIFY(!link.connectTo(settings, &error));
        QCOMPARE(error, QStringLiteral("Invalid MQTT settings: Enter the MQTT broker address"));
        settings = plain();
        // No user name is set, so the password listener refuses the session.
        settings.port = broker.passwordPort;
        LinkRecorder recorder(&link);
        QVERIFY(link.connectTo(settings));
        QTRY_VERIFY(!link.isActive());
        QCOMPARE(recorder.events.first(), QStringLiteral("error:MQTT connection failed: Not authorized; check the username and password@"));
    }
};

TMSL_TEST_GUILESS_MAIN(TstMqttLinkBroker)
#include "tst_mqtt_link_broker.moc"
