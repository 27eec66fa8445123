// Due times and time-outs of the links, against real peers on loopback: the simulated slave's
// reply delay as a libmodbus client sees it, the master's reply time-out against a libmodbus
// server that stops answering, the idle flush of a HEX stream and the TCP client's connect
// time-out. Only the lower bound is checked: nothing may happen before its time, while a shared
// machine may well be late.

#include "comm/links/tcp_client_link.h"
#include "comm/links/tcp_server_link.h"
#include "comm/modbus/modbus_master.h"
#include "comm/modbus/modbus_slave.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

#include <optional>

using namespace tmsl;

namespace {

constexpr qint64 kNsPerMs = 1'000'000;

// Every measured interval, in nanoseconds from the cause to the observable effect.
using Intervals = QList<qint64>;

// How many times a row measures: often for short intervals, where an early timer is a matter of
// a millisecond or two, a few times for long ones.
int repeatsFor(int intervalMs)
{
    return std::clamp(1800 / std::max(intervalMs, 1), 2, 12);
}

ModbusRequest readHolding(int address)
{
    ModbusRequest request;
    request.slave = 1;
    request.function = 3;
    request.address = address;
    request.value = 1;
    return request;
}

// From the client's call to its answer: the request reaches the slave after the call began, so the
// reply delay counts inside it.
void slaveReplyDelay(int delayMs, Intervals &measured)
{
    ModbusSlave::Settings settings;
    settings.delayMs = delayMs;
    ModbusSlave slave(settings, ModbusSlaveStore::fromProperties(QJsonObject{{"slaveInit", "hr0=10"}}));
    TcpServerLink server;
    server.setModbusSlave(&slave);
    const quint16 port = test::freeTcpPort();
    QString error;
    QVERIFY2(server.setParser(QStringLiteral("modbus_tcp"), {}, &error), qPrintable(error));
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1"), port, &error), qPrintable(error));
    test::ModbusClientPeer client;
    QVERIFY2(client.openTcp(port, &error), qPrintable(error));
    client.setResponseTimeout(delayMs + 3000);
    for (int i = repeatsFor(delayMs); i > 0; --i) {
        QElapsedTimer clock;
        clock.start();
        const test::ModbusClientPeer::Result result = client.readRegisters(3, 0, 1);
        const qint64 took = clock.nsecsElapsed();
        QVERIFY2(result.ok(), qPrintable(QString::number(result.error)));
        QCOMPARE(result.values, QList<quint16>{10});
        measured.append(took);
    }
}

// From the request's enqueueing to its time-out, the server silent after a first answer.
void masterReplyTimeout(int timeoutMs, Intervals &measured)
{
    test::ModbusPeer peer;
    const quint16 port = test::freeTcpPort();
    QString error;
    QVERIFY2(peer.startTcp(port, &error), qPrintable(error));
    TcpClientLink link(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY2(link.setParser(QStringLiteral("modbus_tcp"), {}, &error), qPrintable(error));
    link.connectTo(QStringLiteral("127.0.0.1"), port);
    QVERIFY(QTest::qWaitFor([&link] { return link.isConnected(); }, 5000));

    const auto exchange = [&link](int waitMs, QElapsedTimer *clock, qint64 *took) {
        std::optional<ModbusResult> result;
        if (clock)
            clock->start();
        const QByteArray sent = link.modbusMaster()->enqueue(
            readHolding(test::ModbusPeer::kRegisterStart), waitMs, ModbusMaster::Priority::Command,
            [&result, clock, took](const ModbusResult &done) {
                if (clock)
                    *took = clock->nsecsElapsed();
                result = done;
            });
        if (sent.isEmpty() || !QTest::qWaitFor([&result] { return result.has_value(); }, waitMs + 5000))
            return std::optional<ModbusResult>();
        return result;
    };
    const std::optional<ModbusResult> answered = exchange(3000, nullptr, nullptr);
    QVERIFY(answered && answered->ok);

    peer.setSilent(true);
    for (int i = repeatsFor(timeoutMs); i > 0; --i) {
        QElapsedTimer clock;
        qint64 took = 0;
        const std::optional<ModbusResult> result = exchange(timeoutMs, &clock, &took);
        QVERIFY(result);
        QVERIFY(result->timedOut);
        QVERIFY(!result->cancelled);
        measured.append(took);
    }
}

// From the client's write of an incomplete frame to the link handing it on.
void idleFlush(int idleMs, Intervals &measured)
{
    TcpServerLink server;
    QString error;
    const QJsonObject config{{"header", "AA55"}, {"footer", ""}, {"idleTimeout", idleMs}};
    QVERIFY2(server.setParser(QStringLiteral("hex"), config, &error), qPrintable(error));
    const quint16 port = test::freeTcpPort();
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1"), port, &error), qPrintable(error));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(QTest::qWaitFor([&server] { return server.canSend(); }, 5000));

    QElapsedTimer clock;
    qint64 took = -1;
    QObject::connect(&server, &Link::rawReceived, &server, [&clock, &took] { took = clock.nsecsElapsed(); });
    for (int i = repeatsFor(idleMs); i > 0; --i) {
        took = -1;
        clock.start();
        client.write(QByteArray::fromHex("AA5501"));
        QVERIFY(client.waitForBytesWritten(1000));
        QVERIFY(QTest::qWaitFor([&took] { return took >= 0; }, idleMs + 5000));
        measured.append(took);
    }
}

// From connectTo to the time-out's error, towards a listener that never accepts.
void connectTimeout(int timeoutMs, Intervals &measured)
{
    test::NeverAcceptingListener stalled;
    QString error;
    QVERIFY2(stalled.start(&error), qPrintable(error));
    TcpClientLink link(nullptr, QString());
    link.setConnectTimeoutMs(timeoutMs);
    QElapsedTimer clock;
    qint64 took = -1;
    QObject::connect(&link, &Link::errorOccurred, &link, [&clock, &took] { took = clock.nsecsElapsed(); });
    clock.start();
    link.connectTo(QStringLiteral("127.0.0.1"), stalled.port());
    QVERIFY(QTest::qWaitFor([&took] { return took >= 0; }, timeoutMs + 5000));
    measured.append(took);
}

} // namespace

class TstLinkDueTimes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingHappensBeforeItsTime_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::addColumn<int>("intervalMs");
        for (const int delay : {0, 1, 50, 150, 1000})
            QTest::addRow("slave reply delay %d ms", delay) << "slave reply delay" << delay;
        for (const int timeout : {50, 1000})
            QTest::addRow("master reply time-out %d ms", timeout) << "master reply time-out" << timeout;
        for (const int idle : {20, 200})
            QTest::addRow("idle flush %d ms", idle) << "idle flush" << idle;
        for (const int timeout : {100, 1000})
            QTest::addRow("connect time-out %d ms", timeout) << "connect time-out" << timeout;
    }
    void nothingHappensBeforeItsTime()
    {
        QFETCH(QString, timer);
        QFETCH(int, intervalMs);
        Intervals measured;
        if (timer == u"slave reply delay")
            slaveReplyDelay(intervalMs, measured);
        else if (timer == u"master reply time-out")
            masterReplyTimeout(intervalMs, measured);
        else if (timer == u"idle flush")
            idleFlush(intervalMs, measured);
        else
            connectTimeout(intervalMs, measured);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!measured.isEmpty());
        for (const qint64 took : std::as_const(measured)) {
            QVERIFY2(took >= intervalMs * kNsPerMs,
                     qPrintable(QStringLiteral("%1 after %2 µs").arg(timer).arg(took / 1000)));
        }
    }
};

TMSL_TEST_GUILESS_MAIN(TstLinkDueTimes)
#include "tst_link_due_times.moc"
