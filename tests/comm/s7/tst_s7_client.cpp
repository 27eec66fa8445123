#include "comm/s7/s7_client.h"
#include "comm/s7/s7_worker.h"
#include "tests/comm/support/s7_points.h"
#include "tests/comm/support/snap7_server.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;
using test::Snap7Server;

namespace {

QJsonObject clientSettings(quint16 port, QJsonObject extra = {})
{
    QJsonObject object{{"host", "127.0.0.1"}, {"port", port},       {"period", 100},
                       {"timeout", 1000},     {"reconnectInterval", 300}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QList<S7::Sample> samples(const QSignalSpy &spy, const QString &address = {}, const QString &quality = {})
{
    QList<S7::Sample> list;
    for (const QList<QVariant> &args : spy) {
        const auto sample = args.at(0).value<S7::Sample>();
        if ((address.isEmpty() || sample.address == address) && (quality.isEmpty() || sample.quality == quality))
            list.append(sample);
    }
    return list;
}

QStringList statuses(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &args : spy)
        list.append(args.at(2).toString());
    return list;
}

S7::Command s7Command(const QString &card, const QString &address, const QString &type, const QByteArray &data)
{
    return S7::Command{card, s7Point(address, type), data};
}

} // namespace

class S7ClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        server = std::make_unique<Snap7Server>();
        QVERIFY(server->start());
    }
    void cleanup()
    {
        // Sessions end asynchronously; the threads must be gone before the next case and at exit.
        QTRY_COMPARE_WITH_TIMEOUT(S7Worker::alive(), 0, 10000);
        QTest::qWait(20);
        server.reset();
    }

    void connectsAndReadsRealAndBool()
    {
        server->set(Snap7Server::DataBlock, 4, QByteArray::fromHex("3F800000"));
        server->set(Snap7Server::Flags, 0, QByteArray::fromHex("01"));
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy received(&client, &S7Client::sampleReceived);
        client.configure("c1", clientSettings(server->port()));
        client.setNeeds({{"c1", s7Point("DB1.DBD4", "REAL")}, {"c1", s7Point("M0.0", "BOOL")}});
        client.open("c1");
        QTRY_COMPARE(status.size(), 2);
        QCOMPARE(statuses(status), (QStringList{"正在连接 S7…", "S7 已连接"}));
        QCOMPARE(status.at(1).at(1).toBool(), true);
        QCOMPARE(client.sendSession("c1"), (quint64(1) << 32) + 1);
        QVERIFY(client.connected("c1"));
        QTRY_VERIFY(!samples(received, "M0.0").isEmpty() && !samples(received, "DB1.DBD4").isEmpty());
        const S7::Sample real = samples(received, "DB1.DBD4").first();
        QCOMPARE(real.quality, QString("good"));
        QCOMPARE(real.dataType, QString("REAL"));
        QCOMPARE(real.value.toDouble(), 1.0);
        QCOMPARE(real.card, QString("c1"));
        QCOMPARE(real.epoch, client.sendSession("c1"));
        QCOMPARE(real.timestamp.timeSpec(), Qt::UTC);
        QCOMPARE(samples(received, "M0.0").first().value.toBool(), true);
        client.clear();
    }

    void readsFollowTheShortestPeriod_data()
    {
        QTest::addColumn<QList<S7::Point>>("points");
        QTest::addColumn<int>("cardPeriod");
        QTest::addColumn<int>("expectedPeriod");
        QTest::newRow("200 and 1000 share one entry")
            << QList<S7::Point>{s7Point("DB1.DBD4", "REAL", 200), s7Point("DB1.DBD4", "REAL", 1000)} << 500 << 200;
        QTest::newRow("period 0 takes the card's") << QList<S7::Point>{s7Point("DB1.DBD4", "REAL", 0)} << 500 << 500;
    }
    void readsFollowTheShortestPeriod()
    {
        QFETCH(QList<S7::Point>, points);
        QFETCH(int, cardPeriod);
        QFETCH(int, expectedPeriod);
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy received(&client, &S7Client::sampleReceived);
        client.configure("c1", clientSettings(server->port(), {{"period", cardPeriod}}));
        QList<S7::Need> needs;
        for (const S7::Point &p : points)
            needs.append({"c1", p});
        client.setNeeds(needs);
        client.open("c1");
        QTRY_VERIFY(!received.isEmpty());
        received.clear();
        server->clearEvents();
        QTest::qWait(2000);
        const int expected = 2000 / expectedPeriod;
        QVERIFY2(received.size() >= expected - 2 && received.size() <= expected + 2,
                 qPrintable(QString::number(received.size())));
        for (const Snap7Server::Event &event : server->events())
            QVERIFY(!event.write);
        client.clear();
    }

    void writesReachTheServer()
    {
        server->set(Snap7Server::DataBlock, 2, QByteArray::fromHex("41"));
        S7Client client;
        QSignalSpy finished(&client, &S7Client::writeFinished);
        client.configure("c1", clientSettings(server->port()));
        client.open("c1");
        QTRY_VERIFY(client.connected("c1"));
        QString error;
        QVERIFY(client.write(s7Command("c1", "DB1.DBX2.3", "BOOL", QByteArray::fromHex("01")), &error));
        QVERIFY(client.hasPendingWrites("c1", client.sendSession("c1")));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0), (QList<QVariant>{"c1", true, QString()}));
        QCOMPARE(server->read(Snap7Server::DataBlock, 2, 1).toHex(), QByteArray("49"));
        QVERIFY(!client.hasPendingWrites("c1", client.sendSession("c1")));

        QVERIFY(client.write(s7Command("c1", "DB1.DBD4", "REAL", QByteArray::fromHex("3FC00000"))));
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(server->read(Snap7Server::DataBlock, 4, 4).toHex(), QByteArray("3fc00000"));
        client.clear();
    }

    void queuedWritesGoFirstInOrder()
    {
        S7Client client;
        QSignalSpy finished(&client, &S7Client::writeFinished);
        QSignalSpy received(&client, &S7Client::sampleReceived);
        client.configure("c1", clientSettings(server->port(), {{"period", 1000}}));
        client.setNeeds({{"c1", s7Point("DB1.DBD20", "REAL")}});
        client.open("c1");
        QTRY_VERIFY(!received.isEmpty());
        server->clearEvents();
        QVERIFY(client.write(s7Command("c1", "DB1.DBB10", "BYTE", QByteArray::fromHex("0A"))));
        QVERIFY(client.write(s7Command("c1", "DB1.DBB11", "BYTE", QByteArray::fromHex("0B"))));
        QVERIFY(client.write(s7Command("c1", "DB1.DBB12", "BYTE", QByteArray::fromHex("0C"))));
        QTRY_COMPARE(finished.size(), 3);
        QTRY_VERIFY(server->events().size() >= 4);
        const QList<Snap7Server::Event> events = server->events();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(events.at(i).write);
            QCOMPARE(events.at(i).start, 10 + i);
        }
        QVERIFY(!events.at(3).write);
        QCOMPARE(server->read(Snap7Server::DataBlock, 10, 3).toHex(), QByteArray("0a0b0c"));
        client.clear();
    }

    void refusedReadsStayReportedOnce()
    {
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy received(&client, &S7Client::sampleReceived);
        QSignalSpy log(&client, &S7Client::logMessage);
        client.configure("c1", clientSettings(server->port()));
        client.setNeeds({{"c1", s7Point("DB99.DBW0", "WORD")}, {"c1", s7Point("DB1.DBW0", "WORD")}});
        client.open("c1");
        QTRY_VERIFY(samples(received, "DB99.DBW0").size() >= 3);
        for (const S7::Sample &sample : samples(received, "DB99.DBW0")) {
            QCOMPARE(sample.quality, QString("bad"));
            QVERIFY(!sample.value.isValid());
        }
        for (const S7::Sample &sample : samples(received, "DB1.DBW0"))
            QCOMPARE(sample.quality, QString("good"));
        int problems = 0;
        for (const QList<QVariant> &args : log)
            problems += args.at(0).toString().startsWith("c1: S7 读取 DB99.DBW0 失败：");
        QCOMPARE(problems, 1);
        QVERIFY(client.connected("c1"));
        QCOMPARE(status.size(), 2);
        client.clear();
    }

    void lossAndReconnection()
    {
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy errors(&client, &S7Client::errorOccurred);
        QSignalSpy received(&client, &S7Client::sampleReceived);
        client.configure("c1", clientSettings(server->port()));
        client.setNeeds({{"c1", s7Point("DB1.DBD4", "REAL")}});
        client.open("c1");
        QTRY_VERIFY(!samples(received, {}, "good").isEmpty());
        const quint64 first = client.sendSession("c1");

        server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
        QVERIFY(errors.at(0).at(1).toString().startsWith("S7 连接断开："));
        QVERIFY(!client.connected("c1"));
        QTRY_VERIFY(!samples(received, {}, "disconnected").isEmpty());
        QCOMPARE(samples(received, {}, "disconnected").first().epoch, first);

        QVERIFY(server->start());
        QTRY_VERIFY_WITH_TIMEOUT(client.connected("c1"), 10000);
        QCOMPARE(client.sendSession("c1"), first + 1);
        received.clear();
        QTRY_VERIFY(!samples(received, {}, "good").isEmpty());
        for (const S7::Sample &sample : samples(received))
            QCOMPARE(sample.epoch, first + 1);
        client.clear();
    }

    void noServerWithoutAutoReconnectTriesOnce()
    {
        const test::ClosedTcpPort closed;
        const quint16 closedPort = closed.port();
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        client.configure("c1", clientSettings(closedPort, {{"autoReconnect", false}, {"reconnectInterval", 200}}));
        client.open("c1");
        QTRY_COMPARE(status.size(), 2);
        QCOMPARE(status.at(0).at(2).toString(), QString("正在连接 S7…"));
        QVERIFY(status.at(1).at(2).toString().startsWith("S7 连接断开："));
        QTest::qWait(3 * 200 + 100);
        QCOMPARE(status.size(), 2);
        client.clear();
    }

    void livesAndEpochs()
    {
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy received(&client, &S7Client::sampleReceived);
        client.configure("a", clientSettings(server->port()));
        client.configure("b", clientSettings(server->port()));
        client.setNeeds({{"a", s7Point("DB1.DBW0", "WORD")}, {"a", s7Point("DB1.DBW2", "INT")},
                         {"a", s7Point("M1.1", "BOOL")}, {"b", s7Point("DB1.DBW0", "WORD")}});
        client.open("a");
        client.open("b");
        QTRY_VERIFY(client.connected("a") && client.connected("b"));
        QCOMPARE(client.sendSession("a"), (quint64(1) << 32) + 1);
        QCOMPARE(client.sendSession("b"), (quint64(2) << 32) + 1);

        status.clear();
        received.clear();
        client.close("a");
        const QList<S7::Sample> closing = samples(received);
        QCOMPARE(closing.size(), 3);
        QCOMPARE(closing.at(0).address, QString("DB1.DBW0"));
        QCOMPARE(closing.at(1).address, QString("DB1.DBW2"));
        QCOMPARE(closing.at(2).address, QString("M1.1"));
        for (const S7::Sample &sample : closing) {
            QCOMPARE(sample.quality, QString("disconnected"));
            QCOMPARE(sample.epoch, quint64(3) << 32);
        }
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0), (QList<QVariant>{"a", false, "S7 未连接"}));
        QCOMPARE(client.sendSession("a"), quint64(0));
        QVERIFY(!client.hasPendingWrites("a", (quint64(1) << 32) + 1));

        // Late signals of the first life never arrive for card a.
        QTest::qWait(400);
        for (const S7::Sample &sample : samples(received))
            QVERIFY(sample.card != "a" || sample.epoch == quint64(3) << 32);
        QCOMPARE(status.size(), 1);

        // A new configure drops the old session; its late signals are ignored too.
        client.configure("b", clientSettings(server->port()));
        QVERIFY(!client.connected("b"));
        received.clear();
        QTest::qWait(300);
        QVERIFY(samples(received).isEmpty());
        client.clear();
    }

    void unknownCardsAndRefusedWrites()
    {
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy received(&client, &S7Client::sampleReceived);
        client.open("none");
        client.close("none");
        client.remove("none");
        client.setNeeds({{"none", s7Point("DB1.DBW0", "WORD")}});
        QCOMPARE(status.size(), 0);
        QCOMPARE(received.size(), 0);
        QString error;
        QVERIFY(!client.write(s7Command("none", "DB1.DBW0", "WORD", QByteArray(2, 0)), &error));
        QCOMPARE(error, QString("S7 未连接，写入未发送"));

        client.configure("c1", clientSettings(server->port()));
        client.open("c1");
        // Still connecting: the worker has not reported a connection yet.
        QVERIFY(!client.write(s7Command("c1", "DB1.DBW0", "WORD", QByteArray(2, 0)), &error));
        QCOMPARE(error, QString("S7 未连接，写入未发送"));
        QVERIFY(!client.hasPendingWrites("c1", client.sendSession("c1")));
        QTRY_VERIFY(client.connected("c1"));
        QVERIFY(!client.write(s7Command("c1", "IB0", "BYTE", QByteArray(1, 0)), &error));
        QCOMPARE(error, QString("S7 输入区 I 只读，请选择 DB、M 或 Q 写入"));
        QVERIFY(!client.write(s7Command("none", "I0.0", "BOOL", QByteArray(1, 0)), &error));
        QCOMPARE(error, QString("S7 输入区 I 只读，请选择 DB、M 或 Q 写入"));
        client.clear();
    }

    void invalidSettingsLeaveNoSession()
    {
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy errors(&client, &S7Client::errorOccurred);
        client.configure("c1", clientSettings(server->port()));
        client.configure("c1", clientSettings(server->port(), {{"host", "not a host"}, {"autoConnect", true}}));
        QCOMPARE(status.size(), 1);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(status.at(0).at(1).toBool(), false);
        QCOMPARE(status.at(0).at(2).toString(), errors.at(0).at(1).toString());
        QVERIFY(!status.at(0).at(2).toString().isEmpty());
        client.open("c1");
        QTest::qWait(200);
        QCOMPARE(status.size(), 1);
    }

    void teardownNeverWaitsForABlockedConnect()
    {
        test::NeverAcceptingListener listener;
        QString error;
        QVERIFY2(listener.start(&error), qPrintable(error));
        auto client = std::make_unique<S7Client>();
        QSignalSpy status(client.get(), &S7Client::statusChanged);
        client->configure("c1", clientSettings(listener.port(), {{"timeout", 2000}}));
        client->open("c1");
        QTRY_COMPARE(status.size(), 1);
        QElapsedTimer clock;
        clock.start();
        client->remove("c1");
        client.reset();
        QVERIFY(clock.elapsed() < 500);
        QCOMPARE(S7Worker::alive(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(S7Worker::alive(), 0, 5000);
    }

    // Quit waits for the thread, but the blocked connect is bounded by the card's time-out, and
    // the connect that returns after it is dropped without a word.
    void quitWaitsOnlyForTheConnectInProgress()
    {
        test::NeverAcceptingListener listener;
        QString error;
        QVERIFY2(listener.start(&error), qPrintable(error));
        S7Client client;
        QSignalSpy status(&client, &S7Client::statusChanged);
        QSignalSpy errors(&client, &S7Client::errorOccurred);
        client.configure("c1", clientSettings(listener.port(), {{"timeout", 2000}}));
        client.open("c1");
        QTRY_COMPARE(status.size(), 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(S7Worker::alive(), 0, 1000);
        QTest::qWait(100);
        QCOMPARE(status.size(), 1);
        QCOMPARE(errors.size(), 0);
        QVERIFY(!client.connected("c1"));
    }

private:
    std::unique_ptr<Snap7Server> server;
};

TMSL_TEST_GUILESS_MAIN(S7ClientTest)
#include "tst_s7_client.moc"
