// Automation rules writing real devices: a libmodbus slave over TCP on loopback and the in-process
// snap7 server. A shutdown rule's write is tracked like a momentary release, so the stop waits for
// it (at most 3 s) and warns when the device never took it.
#include "comm/links/tcp_client_link.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "runtime/automation_engine.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/json_text.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Request = ModbusPeer::Request;

// The Modbus points of card "mb": "reg" holding register 101 (FC06), "coil" coil 4 (FC05), "set"
// bit 2 and "clear" bit 0 of the holding registers 102 and 103; the parameter "x" drives the rules.
const QByteArray kModbusPoints = R"([
    {"name": "x", "initialValue": 0},
    {"name": "reg", "binding": {"parseMode": "Modbus", "sourceCardId": "mb", "mbRegIndex": 101}},
    {"name": "coil", "binding": {"parseMode": "Modbus", "sourceCardId": "mb", "mbArea": "线圈", "mbRegIndex": 4}},
    {"name": "set", "binding": {"parseMode": "Modbus", "sourceCardId": "mb", "mbRegIndex": 102, "mbBit": 2}},
    {"name": "clear", "binding": {"parseMode": "Modbus", "sourceCardId": "mb", "mbRegIndex": 103, "mbBit": 0}}
])";

// A running project whose Modbus TCP card "mb" talks to a libmodbus device, with the push button
// "b1". The peer is declared first, so the surface's clear runs while the device lives.
struct ModbusRuleGround {
    // Members are destroyed in reverse order: the project first, then the factory and the link,
    // and the device last. The hub is handed a plain pointer to the link, so the link must stay
    // declared above running.
    ModbusPeer peer;
    std::unique_ptr<TcpClientLink> link;
    RecordingFactory factory;
    RunningProject running;

    // Brings up the device, the project and the link in that order and returns true once the link
    // is connected. On failure it returns false with the cause in reason, which the tests turn
    // into a skip rather than a failure.
    bool start(const QJsonArray &rules, QString *reason)
    {
        // The port number is chosen before the device starts because the link has to connect to
        // the same one.
        const quint16 port = freeTcpPort();
        if (!peer.startTcp(port, reason))
            return false;
        // The card id "mb" has to agree in three places: here, in the sourceCardId of the points
        // and in the addLink call. A difference would leave the points without the link.
        Project project = projectOf(
            {widgetNode("mb", QString(WidgetType::TcpConfigCard), {}, {}, QJsonObject{{"defaultParser", "modbus_tcp"}}),
             widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40))});
        project.logic = QJsonObject{{"points", arrayFromJson(kModbusPoints)}, {"rules", rules}};
        // The hub is reached through the context of the running project, so the build comes before
        // the link is added.
        running.build(project);
        link = std::make_unique<TcpClientLink>(nullptr, QString());
        if (!link->setParser(QStringLiteral("modbus_tcp"), {}, reason))
            return false;
        context()->hub()->addLink(link.get(), QStringLiteral("mb"));
        link->connectTo(QStringLiteral("127.0.0.1"), port);
        // connectTo only starts the connection. qWaitFor turns the event loop until the socket
        // reports success, for at most 5 s.
        if (!QTest::qWaitFor([this] { return link->isConnected(); }, 5000)) {
            *reason = QStringLiteral("the Modbus link did not connect");
            return false;
        }
        return true;
    }
    RuntimeContext *context() const { return running.context(); }
    AutomationEngine *engine() const { return context()->automationEngine(); }
    // The writes the device received (the poller's reads left out).
    QList<Request> writes() const
    {
        // The Modbus functions kept are 5 (single coil), 6 (single register), 16 (several
        // registers) and 22 (mask write). The order of arrival is preserved, so a test can compare
        // the whole list and catch a missing, extra or swapped write at once.
        QList<Request> found;
        for (const Request &request : peer.requests()) {
            if (request.function == 5 || request.function == 6 || request.function == 16 || request.function == 22)
                found.append(request);
        }
        return found;
    }
    bool logged(const Request &request) const { return peer.requests().contains(request); }
    // The device logs on a thread of its own, which may not have read what the link sent yet: this
    // waits for it without turning this thread's event loop, so that nothing more leaves the link.
    bool loggedWithoutEvents(const Request &request, int timeoutMs) const
    {
        // The log is checked before the deadline, so a request that is already there is found even
        // with a time-out of 0. msleep blocks the thread, while QTest::qWait would process events
        // and could let the link send what it still holds.
        const QDeadlineTimer deadline(timeoutMs);
        while (!logged(request)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(5);
        }
        return true;
    }
    quint16 holdingRegister(int address) const
    {
        // The snapshot starts at kRegisterStart, so the Modbus address is turned into an offset.
        // An entry that is absent reads as 0, which lets a caller poll before the tables are
        // published.
        return peer.snapshot().holdingRegisters.value(address - ModbusPeer::kRegisterStart);
    }
};

// Builds one rule that fires when x goes from not above 0 to above 0. The points start x at 0, so
// a single setParameter with a positive value gives the one edge and runs the actions once.
QJsonArray risingWrites(const QByteArray &actions)
{
    return QJsonArray{QJsonObject{{"trigger", "conditionRising"},
                                  {"condition", "T['x'] > 0"},
                                  {"actions", QJsonDocument::fromJson(actions).array()}}};
}

// Turns the four arguments of a notification (title, text, level and duration) into strings, so
// that one comparison covers them all and a failure prints them together.
QStringList deviceNotice(const QSignalSpy &spy, qsizetype index)
{
    const QList<QVariant> &call = spy.at(index);
    return {call.at(0).toString(), call.at(1).toString(), call.at(2).toString(), QString::number(call.at(3).toInt())};
}

} // namespace

// Each test builds its own device and project, so no register value or log entry carries over from
// one to the next. Values are read through retrying macros where the device or the event loop
// needs time.
class TestAutomationDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rulesWriteRegistersAndCoils()
    {
        ModbusRuleGround ground;
        QString reason;
        if (!ground.start(risingWrites(R"([
                {"kind": "writePoint", "target": "reg", "expression": "T['x'] * 10"},
                {"kind": "writePoint", "target": "coil", "expression": "T['x'] - 0.5"}
            ])"),
                          &reason))
            QSKIP(qPrintable(reason));
        // With x = 3 the first action gives 3 * 10 = 30 for the register. The second gives 3 - 0.5
        // = 2.5, which is not zero and therefore switches the coil on.
        QVERIFY(ground.context()->projectData()->setParameter("x", "3"));
        // The whole log is compared, so the writes must arrive in the order of the actions and
        // exactly once each.
        QTRY_COMPARE(ground.writes(), (QList<Request>{{6, 101, 0, {30}}, {5, 4, 0, {1}}}));
        QTRY_COMPARE(ground.holdingRegister(101), quint16(30));
    }

    // Any number other than 0 in these rows means on. The words are matched without regard to case
    // or surrounding blanks, and a text that is no boolean word has an empty list, meaning that no
    // coil write may leave.
    void coilWritesTakeBooleansOnly_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QList<quint16>>("written");
        QTest::newRow("2.5") << QVariant(2.5) << QList<quint16>{1};
        QTest::newRow("0") << QVariant(0) << QList<quint16>{0};
        QTest::newRow("true") << QVariant(true) << QList<quint16>{1};
        QTest::newRow("\"off\"") << QVariant("off") << QList<quint16>{0};
        QTest::newRow("\" ON \"") << QVariant(" ON ") << QList<quint16>{1};
        QTest::newRow("\"x\"") << QVariant("x") << QList<quint16>();
    }
    void coilWritesTakeBooleansOnly()
    {
        QFETCH(QVariant, value);
        QFETCH(QList<quint16>, written);
        ModbusRuleGround ground;
        QString reason;
        if (!ground.start({}, &reason))
            QSKIP(qPrintable(reason));
        // The engine is called directly, without a rule, so the value reaches it with the exact
        // type of the row.
        ground.engine()->writePoint("coil", value);
        // A register write after it shows when the coil write would have arrived.
        ground.engine()->writePoint("reg", 5);
        // Once the later register write is in the log, the coil write either stands before it or
        // was not sent. This makes the row without a coil write provable without a fixed delay.
        QTRY_VERIFY(ground.logged({6, 101, 0, {5}}));
        const QList<Request> expected = written.isEmpty() ? QList<Request>{{6, 101, 0, {5}}}
                                                          : QList<Request>{{5, 4, 0, written}, {6, 101, 0, {5}}};
        QCOMPARE(ground.writes(), expected);
    }

    void registerBitsAreSetAndResetFromBooleans()
    {
        ModbusRuleGround ground;
        QString reason;
        if (!ground.start({}, &reason))
            QSKIP(qPrintable(reason));
        // The device publishes its tables once it serves.
        QTRY_COMPARE(ground.holdingRegister(102), quint16(1002));
        // The starting values make both changes visible: 1002 has bit 2 clear and 1003 has bit 0
        // set.
        QCOMPARE(ground.holdingRegister(103), quint16(1003));
        ground.engine()->writePoint("set", true);
        // Setting bit 2 adds 4, giving 1006. The other bits of the register must survive, so a
        // plain write of 1 or 4 would fail here.
        QTRY_COMPARE(ground.holdingRegister(102), quint16(1002 | 4));
        ground.engine()->writePoint("clear", QVariant("off"));
        // Resetting bit 0 takes 1003 to 1002 and leaves the rest of the register as it was.
        QTRY_COMPARE(ground.holdingRegister(103), quint16(1002));
        // Not a boolean: nothing goes out.
        const qsizetype before = ground.writes().size();
        ground.engine()->writePoint("set", QVariant("half"));
        ground.engine()->writePoint("reg", 9);
        QTRY_VERIFY(ground.logged({6, 101, 0, {9}}));
        // Just the marker write to "reg" may have been added. A write caused by "half" would raise
        // the count by two.
        QCOMPARE(ground.writes().size(), before + 1);
        QCOMPARE(ground.holdingRegister(102), quint16(1002 | 4));
    }

    void triggerButtonSendsTheButtonsCommand()
    {
        ModbusRuleGround ground;
        QString reason;
        if (!ground.start(risingWrites(R"([{"kind": "triggerButton", "target": "b1"}])"), &reason))
            QSKIP(qPrintable(reason));
        RuntimeContext *context = ground.context();
        RecordingWidget *button = ground.factory.widget("b1");
        QVERIFY(button);
        // The recording widget has no command of its own, so the test supplies one. This makes the
        // chain complete: parameter, rule, button, encoder, link and device. The context is
        // captured as a plain pointer and has to be alive whenever the button is triggered.
        button->onTrigger = [context] {
            return context->send(CommandEncoder::modbusFromProperties(
                QJsonObject{{"commandTargetId", "mb"}, {"mbFunc", "06 写单寄存器"}, {"mbAddress", 105}, {"mbValue", "55"}},
                std::nullopt));
        };
        QVERIFY(context->projectData()->setParameter("x", "1"));
        QTRY_VERIFY(ground.logged({6, 105, 0, {55}}));
        // The rule has to press the button once for one rising edge; the logged request alone
        // would not reveal a second press.
        QCOMPARE(button->triggers, 1);
    }

    void aShutdownWriteLeavesBeforeTheStopEnds()
    {
        ModbusRuleGround ground;
        QString reason;
        if (!ground.start(arrayFromJson(R"([{"trigger": "shutdown", "actions": [
                              {"kind": "writePoint", "target": "reg", "expression": "77"}]}])"),
                          &reason))
            QSKIP(qPrintable(reason));
        // The spy copies the arguments of each signal, so its list can still be read after the
        // surface was cleared.
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);
        QElapsedTimer stop;
        stop.start();
        // Clearing the surface runs the shutdown rule and returns once the tracked write has left
        // or the wait has run out.
        ground.running.surface->clear();
        const qint64 elapsed = stop.elapsed();
        // The write had left before the stop ended.
        QVERIFY(ground.loggedWithoutEvents({6, 101, 0, {77}}, 5000));
        // A stop well below the 3 s limit shows that the wait ended because the write went out,
        // not because the time was up.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        QCOMPARE(notices.size(), 0);
    }

    void aShutdownWriteToASilentDeviceWarnsAfterThreeSeconds()
    {
        ModbusRuleGround ground;
        QString reason;
        if (!ground.start(arrayFromJson(R"([{"trigger": "shutdown", "actions": [
                              {"kind": "writePoint", "target": "reg", "expression": "77"}]}])"),
                          &reason))
            QSKIP(qPrintable(reason));
        // Four untracked writes ahead of it, each waiting the master's 1 s time-out: the shutdown
        // write would leave only after 4 s.
        ground.peer.setSilent(true);
        for (int i = 0; i < 4; ++i)
            ground.engine()->writePoint("reg", 7);
        // Writes made directly through the engine are not counted as pending. The wait measured
        // below therefore belongs to the shutdown write alone.
        QVERIFY(!ground.context()->hasPendingWrites());
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        QElapsedTimer stop;
        stop.start();
        ground.running.surface->clear();
        const qint64 elapsed = stop.elapsed();

        // The lower bound leaves 100 ms of tolerance below the 3 s limit for timer inaccuracy. The
        // upper bound shows that the stop gives up instead of waiting without end.
        QVERIFY2(elapsed >= 2900 && elapsed < 6000, qPrintable(QString::number(elapsed)));
        // The shutdown write was still queued when the stop gave up, so the device must not have
        // seen it.
        QVERIFY(!ground.logged({6, 101, 0, {77}}));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(deviceNotice(notices, 0),
                 (QStringList{"提示", "停止运行时仍有写入命令待发送，请检查设备状态", "警告", "2000"}));
    }

    // The same path as for Modbus, but the write ends in a data block of the S7 server and is
    // checked there byte by byte.
    void aRuleWritesAnS7Point()
    {
        RecordingFactory factory;
        auto plc = std::make_unique<S7ServerPeer>();
        QString reason;
        QVERIFY2(plc->start(&reason), qPrintable(reason));
        // The surface is held by pointer so that it can be destroyed before the end of the test.
        // The server is declared earlier and outlives it on an early return as well.
        auto surface = std::make_unique<RuntimeSurface>();
        Project project = projectOf({widgetNode("plc", plc->cardType(), {}, {}, plc->cardProperties())});
        project.logic = QJsonObject{
            {"points", arrayFromJson(R"([
                {"name": "x", "initialValue": 0},
                {"name": "word", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "DB1.DBW4", "dataType": "INT"}}}
            ])")},
            {"rules", risingWrites(R"([{"kind": "writePoint", "target": "word", "expression": "T['x'] * 1000 + 234"}])")}};
        surface->build(project, true);
        RuntimeContext *context = surface->context();
        QVERIFY2(plc->connectCard(context, "plc", &reason), qPrintable(reason));

        QVERIFY(context->projectData()->setParameter("x", "1"));
        // With x = 1 the rule gives 1 * 1000 + 234 = 1234, which is 0x04D2. S7 stores an INT with
        // the high byte first, so bytes 4 and 5 read 04 D2.
        QTRY_COMPARE(plc->server.read(Snap7Server::DataBlock, 4, 2), QByteArray::fromHex("04D2"));
        // The point itself must come to hold the number too, not just the memory of the server.
        QTRY_COMPARE(context->projectData()->sample("word").value, QVariant(1234));

        // The surface goes first, while the server can still answer the closing sessions. The wait
        // after it then checks that they have really ended before the server is destroyed.
        surface.reset();
        QVERIFY(S7ServerPeer::waitForSessionsToEnd());
    }
};

TMSL_TEST_MAIN(TestAutomationDevices)
#include "tst_automation_devices.moc"
