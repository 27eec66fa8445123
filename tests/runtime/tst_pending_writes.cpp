// Writes that a stop must not lose: momentary releases and the sends made while a run stops are
// tracked until the links, Modbus masters and S7 sessions have really sent them, and the stop
// waits for them at most 3 s. Against libmodbus and the snap7 server on loopback.
#include "comm/links/tcp_client_link.h"
#include "comm/s7/snap7_api.h"
#include "core/encoder/command_encoder.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// FC06 writing the value into holding register 101 of the device behind "mb"; 0 is a jog's
// release.
CommandResult pendingRelease(const QString &value = QStringLiteral("0"))
{
    return CommandEncoder::modbusFromProperties(
        QJsonObject{{"commandTargetId", "mb"}, {"mbFunc", "06 写单寄存器"}, {"mbAddress", 101}, {"mbValue", value}},
        std::nullopt);
}

QStringList pendingNotice(const QSignalSpy &spy, qsizetype index)
{
    const QList<QVariant> &call = spy.at(index);
    return {call.at(0).toString(), call.at(1).toString(), call.at(2).toString(), QString::number(call.at(3).toInt())};
}

const QStringList kStillPending{"提示", "停止运行时仍有写入命令待发送，请检查设备状态", "警告", "2000"};

// A running project with a Modbus TCP card "mb" whose master link talks to a libmodbus device, and
// the push button "b1". Declared peer first, so the surface's clear runs while the device lives.
struct ModbusStopGround {
    ModbusPeer peer;
    std::unique_ptr<TcpClientLink> link;
    RecordingFactory factory;
    RunningProject running;
    quint16 port = 0;

    // False with a reason; skipped when libmodbus is missing.
    bool start(QString *reason)
    {
        port = freeTcpPort();
        if (!peer.startTcp(port, reason))
            return false;
        running.build(projectOf(
            {widgetNode("mb", QString(WidgetType::TcpConfigCard), {}, {}, QJsonObject{{"defaultParser", "modbus_tcp"}}),
             widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40))}));
        link = std::make_unique<TcpClientLink>(nullptr, QString());
        if (!link->setParser(QStringLiteral("modbus_tcp"), {}, reason))
            return false;
        context()->hub()->addLink(link.get(), QStringLiteral("mb"));
        link->connectTo(QStringLiteral("127.0.0.1"), port);
        if (!QTest::qWaitFor([this] { return link->isConnected(); }, 5000)) {
            *reason = QStringLiteral("the Modbus link did not connect");
            return false;
        }
        return true;
    }
    RuntimeContext *context() const { return running.context(); }
    RecordingWidget *button() const { return factory.widget("b1"); }
    // The stop releases the held button, which writes the release.
    void releaseOnStop()
    {
        RuntimeContext *stopping = context();
        button()->onRelease = [stopping] { stopping->sendMomentaryRelease(pendingRelease()); };
    }
    // Untracked writes of 7 that a silent device keeps waiting: the first is in flight, the others
    // queue, and each takes the master's 1 s command time-out. A release sent next waits behind
    // them all.
    void occupyDeadDevice(int writes)
    {
        peer.setSilent(true);
        for (int i = 0; i < writes; ++i)
            QVERIFY(context()->send(pendingRelease(QStringLiteral("7"))));
        QVERIFY(!context()->hasPendingWrites());
    }
    int releasesLogged() const
    {
        return int(peer.requests().count(ModbusPeer::Request{6, 101, 0, {0}}));
    }
};

// The S7 write calls wait here until the test lets them through, so a write stays in flight.
QSemaphore heldS7Writes;

int heldWriteArea(S7Object client, int area, int dbNumber, int start, int amount, int wordLen, void *data)
{
    // Bounded, so a failing test cannot hang its worker for ever.
    heldS7Writes.tryAcquire(1, 10000);
    return ::Cli_WriteArea(client, area, dbNumber, start, amount, wordLen, data);
}

} // namespace

class TestPendingWrites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aStopWithNothingPendingDoesNotWait()
    {
        ModbusStopGround ground;
        QString reason;
        if (!ground.start(&reason))
            QSKIP(qPrintable(reason));
        RuntimeContext *context = ground.context();
        // A plain send outside the stop is not tracked.
        QVERIFY(context->send(pendingRelease()));
        QVERIFY(!context->hasPendingWrites());

        QSignalSpy notices(context, &RuntimeContext::notificationRequested);
        bool eventsRan = false;
        QTimer::singleShot(0, context, [&eventsRan] { eventsRan = true; });
        context->flushPendingWrites();
        // No loop ran: the queued timer is still waiting.
        QVERIFY(!eventsRan);
        QCOMPARE(notices.size(), 0);
    }

    void aReleaseToALiveDeviceLeavesBeforeTheStopEnds()
    {
        ModbusStopGround ground;
        QString reason;
        if (!ground.start(&reason))
            QSKIP(qPrintable(reason));
        ground.releaseOnStop();
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        QElapsedTimer stop;
        stop.start();
        ground.running.surface->clear();
        const qint64 elapsed = stop.elapsed();

        QCOMPARE(ground.button() ? ground.button()->releases : 1, 1);
        // The write left before the link closed; the peer's own thread may log it a moment later.
        QTRY_COMPARE_WITH_TIMEOUT(ground.releasesLogged(), 1, 2000);
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        QCOMPARE(notices.size(), 0);
    }

    void aReleaseToADeadDeviceWarnsAfterThreeSeconds()
    {
        ModbusStopGround ground;
        QString reason;
        if (!ground.start(&reason))
            QSKIP(qPrintable(reason));
        // Seven writes ahead of the release: it would leave only after 7 s, later than the longest
        // stop this test accepts, so a slow machine cannot let it through.
        ground.occupyDeadDevice(7);
        ground.releaseOnStop();
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        QElapsedTimer stop;
        stop.start();
        ground.running.surface->clear();
        const qint64 elapsed = stop.elapsed();

        QVERIFY2(elapsed >= 2900 && elapsed < 6000, qPrintable(QString::number(elapsed)));
        // The release never left, and the operator is told so.
        QCOMPARE(ground.releasesLogged(), 0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(pendingNotice(notices, 0), kStillPending);
        QVERIFY(!ground.context()->hasPendingWrites());
    }

    void aReconnectEndsTheWaitAtOnce()
    {
        ModbusStopGround ground;
        QString reason;
        if (!ground.start(&reason))
            QSKIP(qPrintable(reason));
        ground.occupyDeadDevice(4);
        ground.releaseOnStop();
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);
        // Inside the flush: the old session's bytes can no longer be flushed.
        TcpClientLink *link = ground.link.get();
        const quint16 port = ground.port;
        QTimer::singleShot(300, link, [link, port] { link->connectTo(QStringLiteral("127.0.0.1"), port); });

        QElapsedTimer stop;
        stop.start();
        ground.running.surface->clear();
        const qint64 elapsed = stop.elapsed();

        QVERIFY2(elapsed >= 250 && elapsed < 2000, qPrintable(QString::number(elapsed)));
        QCOMPARE(notices.size(), 0);
        // Whatever the new connection carried, nothing went twice.
        QVERIFY(ground.releasesLogged() <= 1);
    }

    void aTargetIsTrackedOnce()
    {
        ModbusStopGround ground;
        QString reason;
        if (!ground.start(&reason))
            QSKIP(qPrintable(reason));
        ground.occupyDeadDevice(1);
        RuntimeContext *context = ground.context();

        QVERIFY(context->sendMomentaryRelease(pendingRelease()));
        QVERIFY(context->hasPendingWrites());
        QVERIFY(context->sendMomentaryRelease(pendingRelease()));
        QCOMPARE(context->pendingTargets().size(), 1);
        QCOMPARE(context->pendingTargets().constFirst().link.data(), static_cast<Link *>(ground.link.get()));
        // Queued behind the unanswered write, the release waits for the time-out.
        QTest::qWait(100);
        QVERIFY(context->hasPendingWrites());

        // The link goes: nothing can be flushed any more.
        ground.link.reset();
        QVERIFY(!context->hasPendingWrites());
        QVERIFY(context->pendingTargets().isEmpty());
    }

    void anS7WriteInFlightIsPendingUntilItIsDone()
    {
        S7::Snap7Api api;
        api.Cli_WriteArea = &heldWriteArea;
        S7::setSnap7Api(api);
        S7ServerPeer plc;
        // Before the server goes: the sessions must end while it still answers.
        const auto restore = qScopeGuard([] {
            heldS7Writes.release(8);
            S7ServerPeer::waitForSessionsToEnd();
            heldS7Writes.acquire(heldS7Writes.available());
            S7::setSnap7Api(S7::Snap7Api());
        });

        RecordingFactory factory;
        RunningProject running;
        QString reason;
        QVERIFY2(plc.start(&reason), qPrintable(reason));
        running.build(projectOf({widgetNode("plc", QString(WidgetType::S7ConfigCard), {}, {}, plc.cardProperties()),
                                 widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40))}));
        RuntimeContext *context = running.context();
        QVERIFY2(plc.connectCard(context, QStringLiteral("plc"), &reason), qPrintable(reason));

        const CommandResult write = CommandEncoder::s7FromProperties(
            QJsonObject{{"commandTargetId", "plc"},
                        {"s7Command", QJsonObject{{"address", "DB1.DBB3"}, {"dataType", "BYTE"}, {"value", "5"}}}},
            std::nullopt);
        QVERIFY2(write.command, qPrintable(write.error));
        QVERIFY(context->sendMomentaryRelease(write));
        QVERIFY(context->hasPendingWrites());
        QTest::qWait(200);
        QVERIFY(context->hasPendingWrites());

        heldS7Writes.release();
        QTRY_VERIFY_WITH_TIMEOUT(!context->hasPendingWrites(), 5000);
        QCOMPARE(plc.server.read(Snap7Server::DataBlock, 3, 1), QByteArray::fromHex("05"));
        running.surface.reset();
    }
};

TMSL_TEST_MAIN(TestPendingWrites)
#include "tst_pending_writes.moc"
