// Commands of a running project reaching real receivers: a libmodbus device behind a Modbus TCP
// master, the snap7 server behind an S7 card, the project's simulated Modbus slaves, a TCP server
// with two clients and a CAN channel on the virtual bus; and what the confirmation says for each.
#include "comm/links/tcp_client_link.h"
#include "comm/links/tcp_server_link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/can/can_frame.h"
#include "core/encoder/command_encoder.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// An FC06 (or other function) request to the card, slave 1.
CommandResult devicesModbusCommand(const QString &card, int address, const QString &value,
                                   const QString &function = QStringLiteral("06 写单寄存器"))
{
    // The command is built from the same kind of properties a button carries, so the encoder is
    // part of what is tested. A command that cannot be built comes back with an empty command and
    // a filled error, which callers check before they use it.
    return CommandEncoder::modbusFromProperties(
        QJsonObject{{"commandTargetId", card}, {"mbFunc", function}, {"mbAddress", address}, {"mbValue", value}},
        std::nullopt);
}

CommandResult devicesTextCommand(const QString &card, const QString &endpoint = {})
{
    // The template and the value "1" give the 7 bytes "SET 1\r\n". With no endpoint given, the
    // sub-channel stays open and has to be settled when the command is routed.
    const QJsonObject widget{{"commandMode", "文本"}, {"commandTemplate", "SET {value}"}, {"commandTargetId", card},
                             {"commandEndpoint", endpoint}};
    return CommandEncoder::encode(widget, QStringLiteral("1"), nullptr, {});
}

// Turns all recorded notifications into rows of title, text, level and duration. Comparing the
// whole list checks the number of notices along with their wording.
QList<QStringList> devicesNotices(const QSignalSpy &spy)
{
    QList<QStringList> notices;
    for (const QList<QVariant> &call : spy)
        notices.append({call.at(0).toString(), call.at(1).toString(), call.at(2).toString(),
                        QString::number(call.at(3).toInt())});
    return notices;
}

// The row that devicesNotices gives for a notice with the common title and a duration of 2000.
// Tests whose title differs spell out all four texts.
QStringList devicesNotice(const QString &text, const QString &level = QStringLiteral("警告"))
{
    return {QStringLiteral("提示"), text, level, QStringLiteral("2000")};
}

// Without a role the card is an ordinary master. The tests pass "slave" for the cards that stand
// for a simulated slave.
QJsonObject modbusCard(const QString &role = {})
{
    QJsonObject properties{{"defaultParser", "modbus_tcp"}};
    if (!role.isEmpty())
        properties.insert("modbusRole", role);
    return properties;
}

// A running project with the given cards and the push button "b1". Receivers are added by the
// test; those declared here outlive the surface, whose clear closes the links.
struct DeviceGround {
    // The vectors own the receivers, while the hub gets plain pointers to links and slaves. They
    // must stay declared above running, since members are destroyed from the bottom up.
    std::vector<std::unique_ptr<ModbusPeer>> modbusDevices;
    std::vector<std::unique_ptr<LoopbackTcpPeer>> tcpDevices;
    std::vector<std::unique_ptr<Link>> links;
    std::vector<std::unique_ptr<ModbusSlave>> slaves;
    // The device port of each link, in order.
    QList<quint16> ports;
    RecordingFactory factory;
    RunningProject running;

    // The cards are taken by value because the button is appended to them. The button properties
    // matter where the send reads them, as with the reply wait.
    void build(QJsonArray cards, const QJsonObject &buttonProperties = {})
    {
        cards.append(widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40), {}, buttonProperties));
        running.build(projectOf(cards));
        // The kit's dialog is drawn inside the window, so the window must be up.
        visibleWindow(button())->show();
    }
    RuntimeContext *context() const { return running.context(); }
    // Looks the button up by its id, so it can be used only once build has created the widget.
    RecordingWidget *button() const { return factory.widget("b1"); }

    // A TCP client link under the card, connected to port; with the Modbus TCP parser when asked.
    TcpClientLink *connectClient(const QString &card, quint16 port, bool modbus, QString *reason)
    {
        // The link is named after its address. The tests expect the same text behind the card id
        // in the target labels.
        auto link = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
        // The plain pointer is taken before the move, which leaves the local unique_ptr empty.
        TcpClientLink *raw = link.get();
        links.push_back(std::move(link));
        ports.append(port);
        // The parser is in place before the link is added and connected. On failure null is
        // returned and reason is filled, while the link stays in the vector until the end of the
        // test.
        if (modbus && !raw->setParser(QStringLiteral("modbus_tcp"), {}, reason))
            return nullptr;
        context()->hub()->addLink(raw, card);
        raw->connectTo(QStringLiteral("127.0.0.1"), port);
        if (!QTest::qWaitFor([raw] { return raw->isConnected(); }, 5000)) {
            *reason = QStringLiteral("the link of %1 did not connect").arg(card);
            return nullptr;
        }
        return raw;
    }
    // A libmodbus device on a free port behind a Modbus TCP master of the card.
    ModbusPeer *addModbusDevice(const QString &card, QString *reason)
    {
        modbusDevices.push_back(std::make_unique<ModbusPeer>());
        ModbusPeer *device = modbusDevices.back().get();
        const quint16 port = freeTcpPort();
        // The device must listen before the client connects, and the short circuit keeps that
        // order: if the start fails, no connection is attempted.
        if (!device->startTcp(port, reason) || !connectClient(card, port, true, reason))
            return nullptr;
        return device;
    }
    // A plain loopback device behind a link of the card.
    LoopbackTcpPeer *addTcpDevice(const QString &card, bool modbus, QString *reason)
    {
        tcpDevices.push_back(std::make_unique<LoopbackTcpPeer>());
        LoopbackTcpPeer *device = tcpDevices.back().get();
        // Port 0 means that the peer is not listening. The client may report a connection before
        // the peer has accepted it, so the peer is waited for as well; otherwise bytes sent at
        // once could find no socket on its side.
        if (device->port() == 0 || !connectClient(card, device->port(), modbus, reason)
            || !device->waitForClient())
            return nullptr;
        return device;
    }
    // A simulated slave 1 with 10 holding registers, registered under the card.
    ModbusSlave *addSlave(const QString &card)
    {
        // Ten holding registers cover the addresses 0 to 9. A write to address 5 is therefore
        // taken, while one to address 105 lies outside the table and is refused.
        const QJsonObject store{{"slaveHrCount", 10}, {"slaveCoCount", 10}};
        slaves.push_back(std::make_unique<ModbusSlave>(ModbusSlave::Settings{}, ModbusSlaveStore::fromProperties(store)));
        context()->hub()->addModbusSlave(slaves.back().get(), card);
        return slaves.back().get();
    }

    // Asks for a confirmed send and returns the open dialog; null when none opened.
    AppDialog *confirm(const CommandResult &result, const QString &label, bool details = false)
    {
        // The callback counts completed sends in done and captures this, so the ground has to live
        // as long as the dialog can be confirmed.
        context()->requestSend(button(), result, true, details, label, [this] { ++done; });
        // The dialog is found by its object name below the window of the button. One that exists
        // but is not visible counts as not opened.
        auto *dialog = visibleWindow(button())->findChild<AppDialog *>(QStringLiteral("sendConfirmationDialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // The summary of a confirmation; the dialog is cancelled and gone afterwards.
    QString summary(const CommandResult &result, const QString &label)
    {
        // The dialog deletes itself after closing, which the QPointer shows by turning null.
        // Waiting for that keeps a later findChild from picking up the old dialog. The texts in
        // angle brackets tell in a failed comparison which step went wrong.
        QPointer<AppDialog> dialog = confirm(result, label);
        if (!dialog)
            return QStringLiteral("<no dialog>");
        auto *line = dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary"));
        // The text is copied out before the rejection, because the label is destroyed together
        // with the dialog.
        const QString text = line ? line->text() : QStringLiteral("<no summary>");
        dialog->reject();
        if (!QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000))
            return QStringLiteral("<dialog not closed>");
        return text;
    }

    // Number of times the completion callback ran. It stays 0 for a cancelled or refused send.
    int done = 0;
};

} // namespace

// Each test checks both sides of a send: what the receiver got, and what the user was told through
// the dialog or the notices. A refusal is complete only if the receiver also stayed untouched.
class TestCommandDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aConfirmedModbusWriteReachesTheDevice()
    {
        DeviceGround ground;
        ground.build({widgetNode("mb", QString(WidgetType::TcpConfigCard), {}, {}, modbusCard())});
        QString reason;
        ModbusPeer *device = ground.addModbusDevice(QStringLiteral("mb"), &reason);
        if (!device)
            QSKIP(qPrintable(reason));
        QSignalSpy notices(ground.context(), &RuntimeContext::notificationRequested);

        const CommandResult write = devicesModbusCommand(QStringLiteral("mb"), 105, QStringLiteral("1234"));
        QVERIFY2(write.command, qPrintable(write.error));
        QPointer<AppDialog> dialog = ground.confirm(write, QStringLiteral("Modbus"));
        QVERIFY(dialog);
        auto *summary = dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary"));
        QVERIFY(summary);
        // The first line names the card and its connection, the second the operation with slave,
        // address and value. The port comes from the ground because it differs from run to run.
        QCOMPARE(summary->text(), QStringLiteral("发送目标 mb · 127.0.0.1:%1\n操作 06 写单寄存器 从站 1 · 地址 105 写入值 1234")
                                      .arg(ground.ports.front()));
        // The event loop runs for 50 ms with the dialog open, so a request sent before the
        // confirmation would have time to show up.
        QTest::qWait(50);
        QVERIFY(device->requests().isEmpty());

        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        const ModbusPeer::Request expected{6, 105, 0, {1234}};
        QVERIFY(QTest::qWaitFor([&] { return device->requests().contains(expected); }, 5000));
        // This project has no points to poll, so the log must hold the write and nothing else.
        QCOMPARE(device->requests(), QList<ModbusPeer::Request>{expected});
        // The device has also stored the value; the request in the log would show only that it
        // arrived.
        QCOMPARE(device->snapshot().holdingRegisters.value(105 - ModbusPeer::kRegisterStart), quint16(1234));
        QCOMPARE(ground.done, 1);
        QCOMPARE(notices.size(), 0);
    }

    void anS7CardAloneIsOneTargetForASingleSend()
    {
        // Declared before the ground so that the server outlives the surface and its session, even
        // without the guard below.
        S7ServerPeer plc;
        DeviceGround ground;
        QString reason;
        QVERIFY2(plc.start(&reason), qPrintable(reason));
        ground.build({widgetNode("plc", QString(WidgetType::S7ConfigCard), {}, {}, plc.cardProperties())});
        // The sessions end while the server still answers.
        const auto sessionsEnd = qScopeGuard([&ground] {
            ground.running.surface.reset();
            S7ServerPeer::waitForSessionsToEnd();
        });
        RuntimeContext *context = ground.context();
        QVERIFY2(plc.connectCard(context, QStringLiteral("plc"), &reason), qPrintable(reason));
        QSignalSpy notices(context, &RuntimeContext::notificationRequested);

        const CommandResult write = CommandEncoder::s7FromProperties(
            QJsonObject{{"commandTargetId", "plc"},
                        {"s7Command", QJsonObject{{"address", "DB1.DBW4"}, {"dataType", "INT"}, {"value", "1234"}}}},
            std::nullopt);
        QVERIFY2(write.command, qPrintable(write.error));
        const RuntimeContext::CommandTargets targets = context->commandTargets(*write.command);
        // An S7 write has no link as its target. The session is reported apart from sendTargets,
        // yet count() includes it, so that a card reached only through S7 is not taken for one
        // without a target.
        QVERIFY(targets.sendTargets.isEmpty());
        QVERIFY(targets.s7Session != 0);
        QCOMPARE(targets.count(), 1);

        // A periodic job repeats through links only: the session is no target for it.
        context->requestSend(ground.button(), write, true, false, QStringLiteral("S7"), {}, 500);
        QVERIFY(!context->confirmationDialog());
        QCOMPARE(devicesNotices(notices), QList<QStringList>{devicesNotice("没有可发送的目标连接")});
        // Emptied so that the check at the end sees only notices from the two successful sends.
        notices.clear();

        // The session has no link to name; the summary tells the write itself.
        QPointer<AppDialog> dialog = ground.confirm(write, QStringLiteral("S7"));
        QVERIFY(dialog);
        auto *summary = dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary"));
        QVERIFY(summary);
        QCOMPARE(summary->text(), QStringLiteral("发送目标 \n操作 写入 DB1.DBW4 (INT) 值 1234"));
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        // 1234 is 0x04D2, stored with the high byte first at offset 4. The server memory is polled
        // because the write completes while the event loop turns.
        QVERIFY(QTest::qWaitFor([&] { return plc.server.read(Snap7Server::DataBlock, 4, 2) == QByteArray::fromHex("04d2"); },
                                5000));
        QCOMPARE(ground.done, 1);

        // A direct send hands back the bytes it wrote.
        QList<QByteArray> frames;
        const CommandResult next = CommandEncoder::s7FromProperties(
            QJsonObject{{"commandTargetId", "plc"},
                        {"s7Command", QJsonObject{{"address", "DB1.DBW4"}, {"dataType", "INT"}, {"value", "-2"}}}},
            std::nullopt);
        QVERIFY(context->send(next, &frames));
        // -2 as a 16-bit two's complement number is 0xFFFE. The frame holds the bytes of the value
        // alone, without the S7 protocol around them.
        QCOMPARE(frames, QList<QByteArray>{QByteArray::fromHex("fffe")});
        QVERIFY(QTest::qWaitFor([&] { return plc.server.read(Snap7Server::DataBlock, 4, 2) == QByteArray::fromHex("fffe"); },
                                5000));
        QCOMPARE(notices.size(), 0);
    }

    // The rows vary three things: read or write, a named or an open target, and a link beside the
    // slave table. An empty error means that the command is routed; otherwise no labels are
    // expected.
    void localSlavesTakeWritesOnly_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("card");
        // Whether the card "mb" also has a connected Modbus link.
        QTest::addColumn<bool>("withLink");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("labels");

        QTest::newRow("read to a slave table")
            << 3 << "slv" << false << "本机 Modbus 从站表仅接受写入命令，可直接绑定寄存器取值" << QStringList{};
        QTest::newRow("write to a slave table") << 6 << "slv" << false << "" << QStringList{"slv · 本地 Modbus 从站 1"};
        QTest::newRow("write to a slave table beside a link")
            << 6 << "slv" << true << "" << QStringList{"slv · 本地 Modbus 从站 1"};
        // Without a card name both the link and the slave table match. The send must ask for a
        // choice instead of picking one of them.
        QTest::newRow("unnamed, a link and a slave")
            << 6 << "" << true << "有多个匹配的发送连接，请选择目标连接或明确启用广播" << QStringList{};
    }
    void localSlavesTakeWritesOnly()
    {
        QFETCH(int, function);
        QFETCH(QString, card);
        QFETCH(bool, withLink);
        QFETCH(QString, error);
        QFETCH(QStringList, labels);

        DeviceGround ground;
        ground.build({widgetNode("mb", QString(WidgetType::TcpConfigCard), {}, {}, modbusCard()),
                      widgetNode("slv", QString(WidgetType::TcpConfigCard), {}, {}, modbusCard("slave"))});
        QString reason;
        LoopbackTcpPeer *device = nullptr;
        if (withLink) {
            // The link is a real connection, so in the rows that have one a wrongly routed write
            // would arrive at the device and be seen there.
            device = ground.addTcpDevice(QStringLiteral("mb"), true, &reason);
            QVERIFY2(device, qPrintable(reason));
        }
        ModbusSlave *slave = ground.addSlave(QStringLiteral("slv"));
        RuntimeContext *context = ground.context();
        QSignalSpy notices(context, &RuntimeContext::notificationRequested);

        // The address 5 lies inside the table of ten registers, so a refusal here comes from the
        // routing and not from the range.
        const CommandResult result = devicesModbusCommand(
            card, 5, QStringLiteral("77"), function == 3 ? QStringLiteral("03 读保持寄存器") : QStringLiteral("06 写单寄存器"));
        QVERIFY2(result.command, qPrintable(result.error));
        QString problem;
        // Resolving alone sends nothing. Either a route comes back and problem stays empty, or
        // there is no route and problem holds the words for the user.
        const std::optional<DataRoute> route = context->resolveCommandRoute(*result.command, &problem);
        QCOMPARE(problem, error);
        QCOMPARE(route.has_value(), error.isEmpty());
        if (!route) {
            // The send refuses with the same words and changes nothing.
            QVERIFY(!context->send(result));
            QCOMPARE(devicesNotices(notices), QList<QStringList>{devicesNotice(error)});
            QCOMPARE(int(slave->store().value(u"hr", 5)), 0);
            return;
        }
        // A copy gets the resolved route, so the targets and labels are those of the settled
        // destination. The original result keeps its own target for the send below.
        EncodedCommand command = *result.command;
        command.target = *route;
        const RuntimeContext::CommandTargets targets = context->commandTargets(command);
        QCOMPARE(targets.count(), 1);
        QCOMPARE(context->commandTargetLabels(command, targets), labels);

        QVERIFY(context->send(result));
        // The simulated slave lives in this process, so its table holds the value as soon as send
        // returns and no waiting is needed.
        QCOMPARE(int(slave->store().value(u"hr", 5)), 77);
        QCOMPARE(notices.size(), 0);
        // The neighbouring link must have stayed silent. The 50 ms let the event loop deliver
        // bytes that might have been sent to it by mistake.
        if (device) {
            QTest::qWait(50);
            QCOMPARE(device->received(), QByteArray());
        }
    }

    void aServerWithTwoClientsNeedsAnEndpoint()
    {
        DeviceGround ground;
        ground.build({widgetNode("srv", QString(WidgetType::TcpConfigCard), {}, {}, QJsonObject{{"mode", "server"}})});
        // The server link is moved into the ground, which keeps it alive beyond the surface. The
        // plain pointer is for the calls of this test.
        auto server = std::make_unique<TcpServerLink>();
        TcpServerLink *link = server.get();
        ground.links.push_back(std::move(server));
        ground.context()->hub()->addLink(link, QStringLiteral("srv"));
        QString reason;
        const quint16 port = freeTcpPort();
        QVERIFY2(link->listen(QStringLiteral("127.0.0.1"), port, &reason), qPrintable(reason));
        QTcpSocket clientA;
        QTcpSocket clientB;
        clientA.connectToHost(QStringLiteral("127.0.0.1"), port);
        clientB.connectToHost(QStringLiteral("127.0.0.1"), port);
        // The server learns of its clients through the event loop. The test has to wait for both,
        // since with a single one the route would not be ambiguous.
        QVERIFY(QTest::qWaitFor([link] { return link->sendEndpoints().size() == 2; }, 5000));
        RuntimeContext *context = ground.context();
        QSignalSpy notices(context, &RuntimeContext::notificationRequested);

        QString problem;
        // The temporary result lives until the end of the full expression, so the command taken
        // from it is valid during the call.
        QVERIFY(!context->resolveCommandRoute(*devicesTextCommand("srv").command, &problem));
        QCOMPARE(problem, QStringLiteral("当前连接有多个子通道，请选择发送子通道"));
        // An unnamed route finds the one link, then the same question of its clients.
        QVERIFY(!context->resolveCommandRoute(*devicesTextCommand({}).command, &problem));
        QCOMPARE(problem, QStringLiteral("当前连接有多个子通道，请选择发送子通道"));
        QVERIFY(!context->send(devicesTextCommand("srv")));
        QCOMPARE(devicesNotices(notices), QList<QStringList>{devicesNotice("当前连接有多个子通道，请选择发送子通道")});
        notices.clear();

        // Client B named: only B gets the command.
        const QString endpointB = QStringLiteral("127.0.0.1:%1").arg(clientB.localPort());
        const std::optional<DataRoute> route = context->resolveCommandRoute(*devicesTextCommand("srv", endpointB).command);
        QVERIFY(route);
        QCOMPARE(route->endpoint, endpointB);
        QVERIFY(context->send(devicesTextCommand("srv", endpointB)));
        // "SET 1\r\n" has 7 bytes, so the wait ends once the whole command has arrived and readAll
        // cannot catch just a part of it.
        QVERIFY(QTest::qWaitFor([&] { return clientB.bytesAvailable() >= 7; }, 5000));
        QCOMPARE(clientB.readAll(), QByteArray("SET 1\r\n"));
        QTest::qWait(50);
        // The other client must not have received a copy, even after a further 50 ms of events.
        QCOMPARE(clientA.bytesAvailable(), qint64(0));
        QCOMPARE(notices.size(), 0);
    }

    void aPartialSubmissionIsNoSuccess()
    {
        // "@all" reaches two Modbus masters and the simulated slave, whose table stops at hr9.
        DeviceGround ground;
        ground.build({widgetNode("mb1", QString(WidgetType::TcpConfigCard), {}, {}, modbusCard()),
                      widgetNode("mb2", QString(WidgetType::TcpConfigCard), {}, {}, modbusCard()),
                      widgetNode("slv", QString(WidgetType::TcpConfigCard), {}, {}, modbusCard("slave"))});
        QString reason;
        LoopbackTcpPeer *first = ground.addTcpDevice(QStringLiteral("mb1"), true, &reason);
        QVERIFY2(first, qPrintable(reason));
        LoopbackTcpPeer *second = ground.addTcpDevice(QStringLiteral("mb2"), true, &reason);
        QVERIFY2(second, qPrintable(reason));
        ground.addSlave(QStringLiteral("slv"));
        RuntimeContext *context = ground.context();
        QSignalSpy notices(context, &RuntimeContext::notificationRequested);

        // Address 105 is fine for the two connected masters but lies beyond the ten registers of
        // the slave. Of the three targets two accept and one refuses, which gives the 2/3 in the
        // notice.
        const CommandResult write = devicesModbusCommand(QStringLiteral("@all"), 105, QStringLiteral("1234"));
        QVERIFY2(write.command, qPrintable(write.error));
        QCOMPARE(context->commandTargets(*write.command).count(), 3);
        int done = 0;
        // Without confirmation the send happens inside this call, so the notice and the count can
        // be checked right after it.
        context->requestSend(ground.button(), write, false, false, QStringLiteral("Modbus"), [&done] { ++done; });

        QCOMPARE(devicesNotices(notices), QList<QStringList>{devicesNotice("仅 2/3 个发送目标已提交")});
        // The completion callback belongs to a send that reached all its targets, so a partial one
        // must not run it.
        QCOMPARE(done, 0);
        // What was submitted stays submitted.
        QVERIFY(QTest::qWaitFor([&] { return !first->received().isEmpty() && !second->received().isEmpty(); }, 5000));
        // The bytes are slave 01, function 06, address 0069 (105) and value 04D2 (1234). Only the
        // end is compared, because a Modbus TCP header with a transaction number stands in front.
        QVERIFY(first->received().endsWith(QByteArray::fromHex("0106006904d2")));
        // A direct send follows the same rule: false as soon as one target refuses, although the
        // others took the command.
        QVERIFY(!context->send(write));
    }

    void refusalsNameTheirReason_data()
    {
        // The number selects which command the test builds: 0 is a text command to "tcp2", any
        // other value an S7 write to "plc".
        QTest::addColumn<int>("case_");
        QTest::addColumn<QStringList>("notice");

        QTest::newRow("a card without link beside a connected one")
            << 0 << QStringList{"提示", "没有链路接收该命令\n目标 tcp2 · 未连接", "警告", "2000"};
        QTest::newRow("an S7 card without session")
            << 1 << QStringList{"S7 写入", "S7 未连接，写入未发送\n目标 plc · 未连接", "警告", "2000"};
    }
    void refusalsNameTheirReason()
    {
        QFETCH(int, case_);
        QFETCH(QStringList, notice);

        DeviceGround ground;
        ground.build({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                      widgetNode("tcp2", QString(WidgetType::TcpConfigCard)),
                      widgetNode("plc", QString(WidgetType::S7ConfigCard))});
        QString reason;
        // Only "tcp1" gets a connection. It serves as a witness: a command for another card that
        // fell back to the connected link would end up here.
        LoopbackTcpPeer *device = ground.addTcpDevice(QStringLiteral("tcp1"), false, &reason);
        QVERIFY2(device, qPrintable(reason));
        RuntimeContext *context = ground.context();
        QSignalSpy notices(context, &RuntimeContext::notificationRequested);

        CommandResult result;
        if (case_ == 0) {
            result = devicesTextCommand("tcp2");
        } else {
            result = CommandEncoder::s7FromProperties(
                QJsonObject{{"commandTargetId", "plc"},
                            {"s7Command", QJsonObject{{"address", "DB1.DBW4"}, {"dataType", "INT"}, {"value", "1"}}}},
                std::nullopt);
        }
        QVERIFY2(result.command, qPrintable(result.error));
        QList<QByteArray> frames;
        // A refused send must leave the frames empty, since they stand for bytes that were
        // written.
        QVERIFY(!context->send(result, &frames));
        QVERIFY(frames.isEmpty());
        // The title is part of the comparison because the S7 refusal carries its own.
        QCOMPARE(devicesNotices(notices), QList<QStringList>{notice});
        QTest::qWait(20);
        QCOMPARE(device->received(), QByteArray());
    }

    void replyWaitsAreRefusedBeforeRouting_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("card");
        // Empty: the encoder's own error, at the Error level.
        QTest::addColumn<QString>("warning");

        // A reply could come from any of several devices, so a command to "@all" cannot be
        // combined with waiting for one.
        QTest::newRow("broadcast") << R"({"commandMode": "文本", "waitForReply": true})" << "@all"
                                   << "等待设备回复不支持广播发送，请选择具体连接";
        // "ZZ" is no hexadecimal number, so no reply can be matched against this identifier and
        // the encoder reports the error.
        QTest::newRow("bad reply identifier")
            << R"({"commandMode": "CAN", "waitForReply": true, "replyCanId": "0xZZ"})" << "tcp1" << "";
    }
    void replyWaitsAreRefusedBeforeRouting()
    {
        QFETCH(QString, properties);
        QFETCH(QString, card);
        QFETCH(QString, warning);

        const QJsonObject button = QJsonDocument::fromJson(properties.toUtf8()).object();
        DeviceGround ground;
        ground.build({widgetNode("tcp1", QString(WidgetType::TcpConfigCard))}, button);
        QString reason;
        LoopbackTcpPeer *device = ground.addTcpDevice(QStringLiteral("tcp1"), false, &reason);
        QVERIFY2(device, qPrintable(reason));
        // Confirms the precondition: the button properties really ask for a reply. Otherwise the
        // refusals below would be tested on an ordinary send.
        QVERIFY(CommandEncoder::waitsForReply(ground.button()->properties()));
        RuntimeContext *context = ground.context();
        QSignalSpy notices(context, &RuntimeContext::notificationRequested);

        // The refusal has to come before the confirmation step. With and without confirmation the
        // result is the same single notice, and no dialog opens.
        for (const bool confirm : {false, true}) {
            notices.clear();
            context->requestSend(ground.button(), devicesTextCommand(card), confirm, false, QStringLiteral("文本"),
                                 [&ground] { ++ground.done; });
            QVERIFY(!context->confirmationDialog());
            if (warning.isEmpty()) {
                QString error;
                // The expected text is taken from the encoder itself, so the test follows its
                // wording and checks that the send passes it on unchanged.
                QVERIFY(!CommandEncoder::replyExpectation(ground.button()->properties(), &error));
                QVERIFY(!error.isEmpty());
                QCOMPARE(devicesNotices(notices), QList<QStringList>{devicesNotice(error, QStringLiteral("错误"))});
            } else {
                QCOMPARE(devicesNotices(notices), QList<QStringList>{devicesNotice(warning)});
            }
        }
        QTest::qWait(20);
        QCOMPARE(device->received(), QByteArray());
        QCOMPARE(ground.done, 0);
        // A refused command must not leave a wait behind, as no reply could ever end it.
        QVERIFY(context->replyWaits().isEmpty());
    }

    void aChannelThatCannotTakeTheCommandSaysWhy()
    {
        DeviceGround ground;
        ground.build({widgetNode("can1", QString(WidgetType::CanConfigCard))});
        QString reason;
        auto peer = std::make_unique<CanTransportPeer>();
        // The peer is handed over to the running project on the next line. The plain pointer keeps
        // it reachable for asking its link below.
        CanTransportPeer *can = peer.get();
        QVERIFY2(ground.running.connect(std::move(peer), "can1", &reason), qPrintable(reason));
        RuntimeContext *context = ground.context();
        QSignalSpy notices(context, &RuntimeContext::notificationRequested);

        // A payload the encoder could not build: the channel refuses it and the hub says why.
        EncodedCommand command;
        command.kind = EncodedCommand::Can;
        command.can.canId = QStringLiteral("0x321");
        command.can.payloadError = QStringLiteral("载荷无效");
        command.target = DataRoute{QStringLiteral("can1"), QString()};
        const QList<SendTarget> targets = context->hub()->sendTargets(command);
        // The channel still counts as a target, so the refusal comes from the channel itself and
        // not from the routing.
        QCOMPARE(targets.size(), 1);
        QString refusal;
        // The link is asked directly for its reason. The notice must then consist of the label of
        // the target, a separator and this same text. The static cast relies on the link of this
        // peer being a CanLink.
        QVERIFY(!static_cast<CanLink *>(can->link())->prepare(command.can, &refusal));
        QVERIFY(!refusal.isEmpty());

        CommandResult result;
        result.command = command;
        QVERIFY(!context->send(result));
        QCOMPARE(devicesNotices(notices),
                 QList<QStringList>{devicesNotice(targets.first().label() + QStringLiteral(" · ") + refusal,
                                                  QStringLiteral("错误"))});
    }

    // The kind decides which fields of the command are filled and what card is built. The label is
    // the word shown in the second line for byte commands, and it also tells the text row from the
    // HEX row.
    void summariesTellWhatGoesOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        // "%1" is the target's label.
        QTest::addColumn<QString>("summary");

        QTest::newRow("text") << int(EncodedCommand::Bytes) << "文本" << "发送目标 %1\n操作 文本 · 7 字节";
        QTest::newRow("bytes with frames")
            << int(EncodedCommand::Bytes) << "HEX" << "发送目标 %1\n操作 HEX · 2 帧 · 5 字节";
        QTest::newRow("can command") << int(EncodedCommand::Can) << "CAN" << "发送目标 %1\n操作 CAN 报文 0x321";
        QTest::newRow("raw can frame")
            << int(EncodedCommand::RawCanFrame) << "CAN" << "发送目标 %1\n操作 CAN 报文 0x18FF50E5 · 3 字节";
    }
    void summariesTellWhatGoesOut()
    {
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QString, summary);

        // Both CAN kinds need a CAN channel; the byte kinds go to a plain TCP device.
        const bool can = kind == EncodedCommand::Can || kind == EncodedCommand::RawCanFrame;
        DeviceGround ground;
        ground.build({widgetNode("dev", can ? QString(WidgetType::CanConfigCard) : QString(WidgetType::TcpConfigCard))});
        QString reason;
        QString target;
        if (can) {
            QVERIFY2(ground.running.connect(std::make_unique<CanTransportPeer>(), "dev", &reason), qPrintable(reason));
        } else {
            QVERIFY2(ground.addTcpDevice(QStringLiteral("dev"), false, &reason), qPrintable(reason));
            target = QStringLiteral("dev · 127.0.0.1:%1").arg(ground.ports.front());
        }

        EncodedCommand command;
        command.kind = EncodedCommand::Kind(kind);
        command.target = DataRoute{QStringLiteral("dev"), QString()};
        if (label == u"文本") {
            command.payload = "SET 1\r\n";
        } else if (kind == EncodedCommand::Bytes) {
            // Five bytes are split into a head of 2 and a body of 3, which gives "2 frames, 5
            // bytes" in the summary. The part lengths add up to the length of the payload.
            command.payload = QByteArray::fromHex("aa01bb0203");
            command.frameParts = {{QStringLiteral("头"), 2}, {QStringLiteral("体"), 3}};
        } else if (kind == EncodedCommand::Can) {
            command.can.canId = QStringLiteral("0x321");
            command.can.payload = QByteArray::fromHex("0102");
        } else {
            // The identifier is larger than the 11 bits of a standard frame, so the extended flag
            // is set. The summary has to show all eight digits and the 3 data bytes.
            command.canFrame.id = 0x18FF50E5;
            command.canFrame.extended = true;
            command.canFrame.data = QByteArray::fromHex("010203");
        }
        if (can) {
            // The label of a CAN channel depends on the transport in use, so it is read from the
            // hub instead of being written into the expected text.
            const QList<SendTarget> targets = ground.context()->hub()->sendTargets(command);
            QCOMPARE(targets.size(), 1);
            target = targets.first().label();
        }
        CommandResult result;
        result.command = command;
        QCOMPARE(ground.summary(result, label), summary.arg(target));
    }

    void inputValuesGetABoxOfTheirOwn()
    {
        DeviceGround ground;
        ground.build({widgetNode("dev", QString(WidgetType::TcpConfigCard))});
        QString reason;
        QVERIFY2(ground.addTcpDevice(QStringLiteral("dev"), false, &reason), qPrintable(reason));
        CommandResult result = devicesTextCommand("dev");
        // The values are added to a command that is already encoded. They describe it for the user
        // and leave the bytes to be sent as they were.
        result.command->inputValues = {CommandInputValue{QStringLiteral("温度"), QStringLiteral("int16"),
                                                         QStringLiteral("21"), 40001, {}}};
        // Details are not asked for here (the third argument keeps its default of false). The box
        // therefore appears because of the input values alone.
        QPointer<AppDialog> dialog = ground.confirm(result, QStringLiteral("文本"));
        QVERIFY(dialog);
        QCOMPARE(dialog->preferredSize(), QSize(480, 350));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("sendConfirmationSummary")));
        auto *details = dialog->findChild<QPlainTextEdit *>(QStringLiteral("sendConfirmationDetails"));
        QVERIFY(details);
        // The box has to show exactly the text the encoder makes from the values, so the wording
        // is kept in one place.
        QCOMPARE(details->toPlainText(), CommandEncoder::inputValuesText(*result.command, false));
        // Tab must move on to the next control. In an ordinary text editor it would hold the
        // keyboard focus inside the box, away from the buttons.
        QVERIFY(details->tabChangesFocus());
        // The kit's panel holds the content.
        QCOMPARE(details->parentWidget(), static_cast<QWidget *>(dialog->widget()));
        dialog->reject();
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000));
        // A cancelled confirmation must not run the completion callback.
        QCOMPARE(ground.done, 0);
    }
};

TMSL_TEST_MAIN(TestCommandDevices)
#include "tst_command_devices.moc"
