// Unacknowledged publishes against a broker stub that never answers them: the real 10-second
// acknowledgement wait, so this test runs for about 50 seconds (labelled slow).
#include "comm/links/mqtt_link.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/mqtt_broker_stub.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

class TstMqttLinkAcks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unacknowledgedPublishesAreRepeatedTwiceThenTheSessionEnds()
    {
        MqttBrokerStub stub;
        QVERIFY(stub.listen());
        stub.answerPublish = false;
        MqttLink link;
        LinkRecorder recorder(&link);
        MqttSettings settings;
        settings.port = stub.port();
        settings.qos = 1;
        settings.publishTopic = QStringLiteral("slow");
        QVERIFY(link.connectTo(settings));
        QVERIFY(QTest::qWaitFor([&] { return link.isConnected(); }, 5000));
        QVERIFY(link.send("a"));
        QVERIFY(link.send("b"));
        QTRY_COMPARE(stub.last().ofType(Mqtt::Publish).size(), 2);
        const qint64 sent = stub.last().receivedAt.at(stub.last().packets.indexOf(stub.last().ofType(Mqtt::Publish).at(0)));

        QTRY_COMPARE_WITH_TIMEOUT(recorder.only("error:").size(), 1, 40000);
        QCOMPARE(recorder.only("error:"), QStringList{"error:MQTT 连接断开，正在重连: MQTT 发布确认超时@"});
        QCOMPARE(recorder.only("connected:"), (QStringList{"connected:1", "connected:0"}));

        // Each publish three times; the repeats carry DUP (0x3A) and keep their id. The times are the
        // stub's, so a few milliseconds of delivery may fall on either side of the link's 10 s.
        QList<qint64> times;
        QStringList firstBytes;
        const MqttBrokerStub::Connection &first = *stub.connections.first();
        for (qsizetype i = 0; i < first.packets.size(); ++i) {
            const Mqtt::Packet &packet = first.packets.at(i);
            if (packet.type != Mqtt::Publish || Mqtt::decodePublish(packet)->payload != "a")
                continue;
            times.append(first.receivedAt.at(i) - sent);
            firstBytes.append(QString::number(packet.type << 4 | packet.flags, 16));
        }
        QCOMPARE(firstBytes, (QStringList{"32", "3a", "3a"}));
        QCOMPARE(first.ofType(Mqtt::Publish).size(), 6);
        QVERIFY2(times.at(1) >= 9900 && times.at(1) <= 12500, qPrintable(QString::number(times.at(1))));
        QVERIFY2(times.at(2) - times.at(1) >= 9900 && times.at(2) - times.at(1) <= 12500,
                 qPrintable(QString::number(times.at(2) - times.at(1))));

        // The next session repeats none of them.
        stub.answerPublish = true;
        QTRY_COMPARE_WITH_TIMEOUT(stub.connections.size(), 2, 3000);
        QVERIFY(QTest::qWaitFor([&] { return link.isConnected(); }, 5000));
        QTest::qWait(12500);
        QVERIFY(stub.last().ofType(Mqtt::Publish).isEmpty());
        QVERIFY(!link.hasPendingWrite(QString()));
    }
};

TMSL_TEST_GUILESS_MAIN(TstMqttLinkAcks)
#include "tst_mqtt_link_acks.moc"
