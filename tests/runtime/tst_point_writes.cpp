// Writes that name a data point, checked against the device behind the point's card, and edited
// values mirrored into the project's simulated Modbus slaves.
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "comm/links/tcp_server_link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/text/vocabulary.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/json_text.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::RecordingWidget;

namespace {

// The project of the point-write rows: a Modbus TCP card "srv", an S7 card "plc", the Modbus
// point "temp" on "srv" and the S7 points "marker" (writable) and "input" (read-only area).
Project pointWritesProject()
{
    Project project;
    // The ids "srv" and "plc" tie three things together: the cards here, the sourceCardId of each
    // point below, and the id under which start() adds its link to the hub. Changing one means
    // changing all of them.
    project.widgets = QJsonArray{
        objectFromJson(R"({"id": "srv", "type": "TcpConfigCard", "properties": {"defaultParser": "modbus_tcp"}})"),
        objectFromJson(R"({"id": "plc", "type": "S7ConfigCard", "properties": {}})")};
    // "temp" names no sub-channel, so on a server with several clients its destination has to come
    // from the last sample. Its mbRegIndex 100 is what the tests expect back as mbAddress, and as
    // bytes 00 64 on the wire.
    project.logic = objectFromJson(R"({"points": [
        {"name": "temp", "binding": {"parseMode": "Modbus", "sourceCardId": "srv", "mbRegIndex": 100}},
        {"name": "marker", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "M0.0", "dataType": "BOOL"}}},
        {"name": "input", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "I0.0", "dataType": "BOOL"}}}
    ]})");
    return project;
}

// What the card "srv" runs on while the write is resolved.
enum class WriteLink {
    // No link: the card is not connected.
    None,
    // A Modbus TCP master connected to one device.
    Client,
    // A Modbus TCP server with the two clients A and B.
    Server,
};

// Where the point's last sample came from.
enum class WriteSample {
    // No reading is published at all; sample() returns early and ignores the quality it was given.
    None,
    // Client A of the server.
    PeerA,
    // Client B of the server.
    PeerB,
    // The device the client link is connected to.
    SameDevice,
    // Another device, "10.0.0.9:502".
    OtherDevice,
};

// A context with the chosen link on the card "srv"; the test configures the project once the
// link is up.
struct PointWriteGround {
    // Declared first, so it is destroyed last: the sockets and links below go while the context
    // still exists. The hub only receives raw pointers to the links, and ownership stays with the
    // unique_ptr members here.
    RuntimeContext context;
    std::unique_ptr<test::LoopbackTcpPeer> device;
    std::unique_ptr<TcpClientLink> client;
    std::unique_ptr<TcpServerLink> server;
    QTcpSocket peerA;
    QTcpSocket peerB;

    // Brings up the link for the chosen kind and returns true once it is usable; None succeeds at
    // once with no link. On failure it returns false, with the text for the caller's QVERIFY2 in
    // reason, which must not be null. Call it before sample(), endpointA() and endpointB(), which
    // rely on the connected objects.
    bool start(WriteLink kind, QString *reason)
    {
        if (kind == WriteLink::Client) {
            device = std::make_unique<test::LoopbackTcpPeer>();
            client = std::make_unique<TcpClientLink>(nullptr, QString());
            client->setParser(QStringLiteral("modbus_tcp"), {});
            context.hub()->addLink(client.get(), QStringLiteral("srv"));
            client->connectTo(QStringLiteral("127.0.0.1"), device->port());
            // Both ends are checked: the device must have accepted the connection, and the link
            // itself must report it. qWaitFor keeps the event loop running, which the link needs
            // to notice that it is connected.
            if (!device->waitForClient() || !QTest::qWaitFor([this] { return client->isConnected(); }, 5000)) {
                *reason = QStringLiteral("the client link did not connect");
                return false;
            }
        } else if (kind == WriteLink::Server) {
            server = std::make_unique<TcpServerLink>();
            server->setParser(QStringLiteral("modbus_tcp"), {});
            context.hub()->addLink(server.get(), QStringLiteral("srv"));
            // The port is chosen before listening because both clients need the number to connect
            // to.
            const quint16 port = test::freeTcpPort();
            if (!server->listen(QStringLiteral("127.0.0.1"), port, reason))
                return false;
            // connectToHost only starts the connection, and the wait below lets both finish. The
            // order in which the clients arrive does not matter, because each endpoint is later
            // built from that socket's own local port.
            peerA.connectToHost(QStringLiteral("127.0.0.1"), port);
            peerB.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (!QTest::qWaitFor([this] { return server->sendEndpoints().size() == 2; }, 5000)) {
                *reason = QStringLiteral("the two clients did not connect");
                return false;
            }
        }
        return true;
    }

    // The server's endpoint of client A.
    QString endpointA() const { return QStringLiteral("127.0.0.1:%1").arg(peerA.localPort()); }
    QString endpointB() const { return QStringLiteral("127.0.0.1:%1").arg(peerB.localPort()); }

    // Publishes a reading of "temp" as the link would have delivered it.
    void sample(WriteSample from, DataQuality quality)
    {
        // PeerA and PeerB need a ground started with WriteLink::Server, SameDevice and OtherDevice
        // one started with WriteLink::Client, because each branch dereferences that link.
        DataSource source;
        source.linkId = QStringLiteral("srv");
        source.parsesModbus = true;
        if (from == WriteSample::PeerA || from == WriteSample::PeerB) {
            source.endpoint = from == WriteSample::PeerA ? endpointA() : endpointB();
            // The stream id is looked up by endpoint, so the client must still be connected to the
            // server when its sample is published.
            source.streamId = server->streamIdForEndpoint(source.endpoint);
            // Both clients run on the same host and share this identity. Only the endpoint and the
            // stream id tell A's samples from B's.
            source.deviceIdentity = QStringLiteral("127.0.0.1");
        } else if (from == WriteSample::SameDevice || from == WriteSample::OtherDevice) {
            // Both client cases carry the link's current stream id and leave the endpoint empty.
            // They differ in deviceIdentity alone, so that is what decides between the accepted
            // and the refused row.
            source.streamId = client->dataSource().streamId;
            source.deviceIdentity = from == WriteSample::SameDevice ? client->deviceIdentity()
                                                                    : QStringLiteral("10.0.0.9:502");
        } else {
            return;
        }
        // No test looks at the value 215; the source and the quality are what decide where a write
        // may go.
        context.projectData()->setSample(QStringLiteral("temp"), 215, source, quality);
        context.projectData()->evaluate();
    }
};

} // namespace

// Registers the enums with Qt's meta-type system so that they can be test data columns and be read
// back by QFETCH. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(WriteLink)
Q_DECLARE_METATYPE(WriteSample)

class TestPointWrites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pointWritesGoToTheDeviceTheirValuesCameFrom_data()
    {
        QTest::addColumn<WriteLink>("link");
        QTest::addColumn<WriteSample>("from");
        QTest::addColumn<DataQuality>("quality");
        // The widget's properties as JSON text, parsed in the test body.
        QTest::addColumn<QString>("properties");
        // "A" stands for client A's endpoint; empty with an error.
        QTest::addColumn<QString>("endpoint");
        // Expected error text. Empty means that the write must resolve, so this column also
        // decides whether a result is expected at all.
        QTest::addColumn<QString>("error");

        const QString temp = R"({"commandMode": "Modbus", "mbWritePoint": "temp"})";
        QTest::newRow("server, valid sample from A") << WriteLink::Server << WriteSample::PeerA << DataQuality::Valid
                                                     << temp << "A" << "";
        // This row and the next two expect the same refusal: with several possible clients, a
        // waiting, an old or a missing sample does not identify the one to write to.
        QTest::newRow("server, sample waiting")
            << WriteLink::Server << WriteSample::PeerA << DataQuality::Waiting << temp << ""
            << "数据点 temp · 请先收到所选设备的有效反馈，或为数据点指定子通道";
        QTest::newRow("server, stale sample")
            << WriteLink::Server << WriteSample::PeerA << DataQuality::Old << temp << ""
            << "数据点 temp · 请先收到所选设备的有效反馈，或为数据点指定子通道";
        QTest::newRow("server, no sample")
            << WriteLink::Server << WriteSample::None << DataQuality::Waiting << temp << ""
            << "数据点 temp · 请先收到所选设备的有效反馈，或为数据点指定子通道";
        // The device named at the end of the message is the deviceIdentity that sample() put into
        // the reading, not the device now connected.
        QTest::newRow("client, another device")
            << WriteLink::Client << WriteSample::OtherDevice << DataQuality::Valid << temp << ""
            << "数据点 temp · 当前连接的设备不是原来源 10.0.0.9:502";
        QTest::newRow("client, the same device") << WriteLink::Client << WriteSample::SameDevice
                                                 << DataQuality::Valid << temp << "" << "";
        // Unlike on the server, a missing sample does not block the write here: the link has a
        // single device, so there is nothing to choose and the endpoint stays empty.
        QTest::newRow("client, no sample") << WriteLink::Client << WriteSample::None << DataQuality::Waiting << temp
                                           << "" << "";
        // Resolving does not need a connection. The result still names the card "srv" as its
        // target.
        QTest::newRow("no connected master") << WriteLink::None << WriteSample::None << DataQuality::Waiting << temp
                                             << "" << "";
        // The server runs on "srv" while "marker" belongs to "plc", which has no link. The write
        // resolves without a sample, and the address M0.0 comes from the point, since the widget
        // gives only a value.
        QTest::newRow("s7 point on a server skips the checks")
            << WriteLink::Server << WriteSample::None << DataQuality::Waiting
            << R"({"commandMode": "S7", "s7WritePoint": "marker", "s7Command": {"value": "1"}})" << "" << "";
        // "input" lies at I0.0, and the S7 input area is refused before any question of link or
        // sample arises.
        QTest::newRow("refused by the point's own rules")
            << WriteLink::Server << WriteSample::None << DataQuality::Waiting
            << R"({"commandMode": "S7", "s7WritePoint": "input"})" << ""
            << "数据点 input · S7 输入区 I 只读，请选择 DB、M 或 Q 写入";
    }
    void pointWritesGoToTheDeviceTheirValuesCameFrom()
    {
        QFETCH(WriteLink, link);
        QFETCH(WriteSample, from);
        QFETCH(DataQuality, quality);
        QFETCH(QString, properties);
        QFETCH(QString, endpoint);
        QFETCH(QString, error);

        PointWriteGround ground;
        QString reason;
        QVERIFY2(ground.start(link, &reason), qPrintable(reason));
        // The order matters: the project brings in the point "temp", and only then can a reading
        // be published for it.
        ground.context.configureData(pointWritesProject());
        ground.sample(from, quality);
        const QJsonObject widget = objectFromJson(properties.toUtf8());

        // A marker text rather than an empty string, so that a success that cleared or overwrote
        // the caller's string would be caught.
        QString problem = QStringLiteral("untouched");
        const std::optional<QJsonObject> write = ground.context.pointWriteProperties(widget, &problem);
        QCOMPARE(write.has_value(), error.isEmpty());
        // The error goes only through the pointer, and only on failure.
        QCOMPARE(problem, error.isEmpty() ? QStringLiteral("untouched") : error);
        // The error pointer is optional. The repeated call must also reach the same verdict, so
        // resolving a write does not use anything up.
        QCOMPARE(ground.context.pointWriteProperties(widget, nullptr).has_value(), error.isEmpty());
        if (!write)
            return;
        const bool s7 = widget.contains("s7WritePoint");
        // The widget names only the point; the target card is taken from that point's
        // sourceCardId.
        QCOMPARE(write->value("commandTargetId").toString(), s7 ? QStringLiteral("plc") : QStringLiteral("srv"));
        // The data table is built before any client has a port, so "A" is replaced by the real
        // endpoint only here.
        QCOMPARE(write->value("commandEndpoint").toString(), endpoint == "A" ? ground.endpointA() : endpoint);
        if (s7)
            QCOMPARE(write->value("s7Command").toObject().value("address").toString(), QStringLiteral("M0.0"));
        else
            QCOMPARE(write->value("mbAddress").toInt(), 100);
    }

    void aNamedPeerIsWrittenWithoutASample()
    {
        PointWriteGround ground;
        QString reason;
        QVERIFY2(ground.start(WriteLink::Server, &reason), qPrintable(reason));
        // The point names client B as its sub-channel; the write goes there, whatever A sent.
        const QString endpointB = ground.endpointB();
        Project project = pointWritesProject();
        // Replaces the whole logic object, so "marker" and "input" are gone from this project,
        // while both cards remain.
        project.logic = objectFromJson(QStringLiteral(R"({"points": [{"name": "temp", "binding": {"parseMode": "Modbus",
            "sourceCardId": "srv", "sourceEndpoint": "%1", "mbRegIndex": 100}}]})").arg(endpointB).toUtf8());
        ground.context.configureData(project);
        // Without the sub-channel, this valid sample would send the write to A, so a result of B
        // shows that the named endpoint takes precedence.
        ground.sample(WriteSample::PeerA, DataQuality::Valid);

        QString problem;
        // This overload also takes the widget's type name, here "Slider", ahead of the error
        // pointer.
        const std::optional<QJsonObject> write = ground.context.pointWriteProperties(
            objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "temp"})"), QStringView(u"Slider"), &problem);
        QVERIFY2(write, qPrintable(problem));
        QCOMPARE(write->value("commandEndpoint").toString(), endpointB);
    }

    void aConfirmedPointWriteIsCheckedAgain_data()
    {
        // What happens while the confirmation dialog is open, not where the first sample comes
        // from; that one is from A in each row.
        QTest::addColumn<WriteSample>("from");
        QTest::addColumn<DataQuality>("quality");
        // Empty: the write goes to client A.
        QTest::addColumn<QString>("notice");

        QTest::newRow("source unchanged") << WriteSample::PeerA << DataQuality::Valid << "";
        // The point follows A's stream; B's values make its source ambiguous.
        QTest::newRow("client B reports too")
            << WriteSample::PeerB << DataQuality::Valid << "数据点 temp · 请先收到所选设备的有效反馈，或为数据点指定子通道";
        // The sample comes from the same client, but its quality has dropped to Old, which is
        // enough to withdraw the write even though A is still connected.
        QTest::newRow("source no longer valid")
            << WriteSample::PeerA << DataQuality::Old << "数据点 temp · 请先收到所选设备的有效反馈，或为数据点指定子通道";
        // None: client A leaves.
        QTest::newRow("client A gone") << WriteSample::None << DataQuality::Valid << "发送目标已变化，请重新下发";
    }
    void aConfirmedPointWriteIsCheckedAgain()
    {
        QFETCH(WriteSample, from);
        QFETCH(DataQuality, quality);
        QFETCH(QString, notice);

        PointWriteGround ground;
        QString reason;
        QVERIFY2(ground.start(WriteLink::Server, &reason), qPrintable(reason));
        ground.context.configureData(pointWritesProject());
        // Makes A the point's source, so that the command built below has a definite client before
        // the dialog opens.
        ground.sample(WriteSample::PeerA, DataQuality::Valid);

        // The button writes "temp"; its command goes to the client the point's value came from.
        const QJsonObject properties{{"commandMode", "Modbus"}, {"mbWritePoint", "temp"}, {"mbValue", "5"}};
        QString problem;
        std::optional<QJsonObject> write = ground.context.pointWriteProperties(properties, &problem);
        QVERIFY2(write, qPrintable(problem));
        write->insert("mbValue", "5");
        // The command is encoded from the resolved properties, which carry the target card and
        // endpoint, and not from the button's own.
        const CommandResult result = CommandEncoder::modbusFromProperties(*write, std::nullopt);
        QVERIFY2(result.command, qPrintable(result.error));
        // Fixes the starting point: the command is aimed at A, so a later refusal can only stem
        // from what changes while the dialog is open.
        QCOMPARE(result.command->target.endpoint, ground.endpointA());

        RecordingWidget button(QString(WidgetType::PushButton), properties);
        button.resize(640, 480);
        button.show();
        button.attach(&ground.context);
        int done = 0;
        // The callback counts completions. It must run once when the command goes out and not at
        // all when the confirmed write is refused.
        ground.context.requestSend(&button, result, true, false, QStringLiteral("Modbus"), [&done] { ++done; });
        // A QPointer turns null when the dialog is deleted, which the test uses below to see that
        // it has closed.
        QPointer<AppDialog> dialog = ground.context.confirmationDialog();
        QVERIFY(dialog);

        // While the operator reads the dialog, the point hears from elsewhere, or its client leaves.
        if (from == WriteSample::None) {
            ground.peerA.disconnectFromHost();
            // Waits until the server itself has dropped A and only B is left; clicking earlier
            // could still find the old endpoint in place.
            QVERIFY(QTest::qWaitFor([&ground] { return ground.server->sendEndpoints().size() == 1; }, 5000));
        } else {
            ground.sample(from, quality);
        }
        // The spy starts after the change of source, so it counts only the notices that follow the
        // click.
        QSignalSpy notices(&ground.context, &RuntimeContext::notificationRequested);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000));

        if (notice.isEmpty()) {
            // A write of one register over Modbus TCP takes 12 bytes: a 7-byte header that ends
            // with the unit id, then function, address and value in 5 bytes.
            QVERIFY(QTest::qWaitFor([&] { return ground.peerA.bytesAvailable() >= 12; }, 5000));
            // The expected tail is 01 06 00 64 00 05: unit 1, function 6 (write single register),
            // register 100 (0x0064), value 5. endsWith leaves out the first six header bytes,
            // among them the transaction id, which the test does not fix.
            QVERIFY(ground.peerA.readAll().endsWith(QByteArray::fromHex("0106006400" "05")));
            QCOMPARE(done, 1);
            QCOMPARE(notices.size(), 0);
        } else {
            QCOMPARE(done, 0);
            // Exactly one notice is expected. Its arguments are, in order, the title, the text and
            // the level.
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("提示"));
            QCOMPARE(notices.at(0).at(1).toString(), notice);
            QCOMPARE(notices.at(0).at(2).toString(), QStringLiteral("警告"));
        }
        // The absence of data cannot be waited for, so stray bytes get 50 ms to arrive before the
        // checks below.
        QTest::qWait(50);
        // B must stay silent in all rows, including the one where B sent the latest sample: a
        // confirmed command is refused rather than redirected.
        QCOMPARE(ground.peerB.bytesAvailable(), qint64(0));
        // Skipped on success, where A has rightly received its frame, and when A has left and its
        // socket is closed.
        if (!notice.isEmpty() && from != WriteSample::None)
            QCOMPARE(ground.peerA.bytesAvailable(), qint64(0));
        button.detach();
    }

    void editedValuesReachTheBoundSimulatedSlave_data()
    {
        // Members of a JSON object without the braces; the test body splices them in after the
        // parse mode and the card id.
        QTest::addColumn<QString>("binding");
        QTest::addColumn<QString>("init");
        QTest::addColumn<double>("value");
        // How many slaves (of address 1) the card "slv" runs.
        QTest::addColumn<int>("slaves");
        // True stands for a widget that sends commands of its own; the mirroring must then leave
        // the slave alone.
        QTest::addColumn<bool>("sendsCommands");
        // Whether the widget is registered under the id "sw" that the binding uses. Without that,
        // the edit cannot be matched to a binding and nothing is written.
        QTest::addColumn<bool>("registered");
        // The first slave's hr5 and co3 afterwards.
        QTest::addColumn<int>("hr5");
        QTest::addColumn<int>("co3");
        QTest::addColumn<QString>("warning");

        // Bit 3 has the weight 8, and a bit write must keep the register's other bits: 1 becomes 9
        // when it is set, and 9 becomes 1 when it is cleared.
        const QString bit3 = R"("mbRegIndex": 5, "mbBit": 3)";
        const QString hr5 = R"("mbRegIndex": 5)";
        QTest::newRow("bit 3 set") << bit3 << "hr5=1" << 1.0 << 1 << false << true << 9 << 0 << "";
        QTest::newRow("bit 3 cleared") << bit3 << "hr5=9" << 0.0 << 1 << false << true << 1 << 0 << "";
        // For a bit, anything other than zero means on. Rounding 0.25 first would give 0 and leave
        // the bit clear.
        QTest::newRow("any other value sets") << bit3 << "hr5=1" << 0.25 << 1 << false << true << 9 << 0 << "";
        // The write lands in ir5, which goes from 0 to 8, so hr5 keeps its initial 1.
        QTest::newRow("bit of an input register")
            << R"("mbArea": "输入寄存器", "mbRegIndex": 5, "mbBit": 3)" << "hr5=1" << 1.0 << 1 << false << true << 1
            << 0 << "";
        // With this area name the edit changes neither hr5 nor ir5, and no warning is given.
        QTest::newRow("register-bit area has no table")
            << R"("mbArea": "保持寄存器位", "mbRegIndex": 5, "mbBit": 3)" << "hr5=1" << 1.0 << 1 << false << true << 1
            << 0 << "";
        QTest::newRow("plain value") << hr5 << "hr5=1" << 42.0 << 1 << false << true << 42 << 0 << "";
        // The value is rounded to 42, not cut off to 41.
        QTest::newRow("value rounded") << hr5 << "hr5=1" << 41.5 << 1 << false << true << 42 << 0 << "";
        QTest::newRow("coil") << R"("mbArea": "线圈", "mbRegIndex": 3)" << "hr5=1" << 1.0 << 1 << false << true << 1
                              << 1 << "";
        // The scale is undone on the way to the register: 12.3 / 0.1 gives 123.
        QTest::newRow("scaled") << R"("mbRegIndex": 5, "mbScale": 0.1)" << "hr5=1" << 12.3 << 1 << false << true
                                << 123 << 0 << "";
        // The offset comes off before the division: (30 - 10) / 0.5 = 40.
        QTest::newRow("scaled with offset") << R"("mbRegIndex": 5, "mbScale": 0.5, "mbOffset": 10)" << "hr5=1"
                                            << 30.0 << 1 << false << true << 40 << 0 << "";
        // 10000 / 0.1 is 100000, above the 65535 a register can hold. The register keeps its 1,
        // and this is the one row that expects a warning.
        QTest::newRow("scaled out of range")
            << R"("mbRegIndex": 5, "mbScale": 0.1)" << "hr5=1" << 10000.0 << 1 << false << true << 1 << 0
            << "Modbus 值无效或超出 uint16 的范围";
        // A point with a conversion expression is not written, and the user gets no notice. The
        // next row shows that an expression of blanks counts as none.
        QTest::newRow("conversion expression") << R"("mbRegIndex": 5, "expression": "x * 2")" << "hr5=1" << 42.0 << 1
                                               << false << true << 1 << 0 << "";
        QTest::newRow("blank expression") << R"("mbRegIndex": 5, "expression": "  ")" << "hr5=1" << 42.0 << 1
                                          << false << true << 42 << 0 << "";
        QTest::newRow("read only") << R"("mbRegIndex": 5, "mbAccess": "R")" << "hr5=1" << 42.0 << 1 << false << true
                                   << 1 << 0 << "";
        // Two slaves with the same address on one card leave the destination ambiguous, so neither
        // is written.
        QTest::newRow("two slaves on the route") << hr5 << "hr5=1" << 42.0 << 2 << false << true << 1 << 0 << "";
        // The running slave has address 1, so a filter for 2 matches nothing; the next row uses 1
        // and the write goes through.
        QTest::newRow("filter of another slave") << R"("mbRegIndex": 5, "mbSlaveFilter": 2)" << "hr5=1" << 42.0 << 1
                                                 << false << true << 1 << 0 << "";
        QTest::newRow("filter of this slave") << R"("mbRegIndex": 5, "mbSlaveFilter": 1)" << "hr5=1" << 42.0 << 1
                                              << false << true << 42 << 0 << "";
        QTest::newRow("widget sends commands") << hr5 << "hr5=1" << 42.0 << 1 << true << true << 1 << 0 << "";
        QTest::newRow("widget without id") << hr5 << "hr5=1" << 42.0 << 1 << false << false << 1 << 0 << "";
    }
    void editedValuesReachTheBoundSimulatedSlave()
    {
        QFETCH(QString, binding);
        QFETCH(QString, init);
        QFETCH(double, value);
        QFETCH(int, slaves);
        QFETCH(bool, sendsCommands);
        QFETCH(bool, registered);
        QFETCH(int, hr5);
        QFETCH(int, co3);
        QFETCH(QString, warning);

        RuntimeContext context;
        Project project;
        project.widgets = QJsonArray{objectFromJson(
            R"({"id": "slv", "type": "TcpConfigCard", "properties": {"defaultParser": "modbus_tcp", "modbusRole": "slave"}})")};
        context.configureData(project);

        // Ten entries a table cover the indexes that the rows use, 5 for registers and 3 for
        // coils.
        const QJsonObject store{{"slaveHrCount", 10}, {"slaveIrCount", 10}, {"slaveCoCount", 10}, {"slaveInit", init}};
        // Owns the slaves, of which the hub gets only raw pointers. Being declared after the
        // context, the vector is destroyed before it.
        std::vector<std::unique_ptr<ModbusSlave>> running;
        for (int i = 0; i < slaves; ++i) {
            running.push_back(std::make_unique<ModbusSlave>(ModbusSlave::Settings{},
                                                            ModbusSlaveStore::fromProperties(store)));
            context.hub()->addModbusSlave(running.back().get(), QStringLiteral("slv"));
        }

        RecordingWidget widget(QStringLiteral("ToggleSwitch"));
        if (registered)
            context.registerWidget(QStringLiteral("sw"), &widget);
        // The id "sw" must match the one used in registerWidget() above, and the appended brace
        // closes the object that the fragment was spliced into.
        const std::optional<BindingEntry> entry = BindingEntry::fromWidget(QJsonObject{
            {"id", "sw"},
            {"type", "ToggleSwitch"},
            {"binding", objectFromJson(R"({"parseMode": "Modbus", "sourceCardId": "slv", )" + binding.toUtf8() + "}")}});
        QVERIFY(entry);
        context.addBinding(*entry);
        // Confirms that the binding was accepted, so a row that expects no change cannot pass
        // merely because nothing was bound.
        QCOMPARE(context.bindings().size(), 1);

        QSignalSpy notices(&context, &RuntimeContext::notificationRequested);
        context.writeModbusSlaves(&widget, value, sendsCommands);

        // The tables are read right after the call with no event loop in between, so the write has
        // to be finished when writeModbusSlaves() returns.
        const ModbusSlaveStore &table = running.front()->store();
        QCOMPARE(int(table.value(u"hr", 5)), hr5);
        QCOMPARE(int(table.value(u"co", 3)), co3);
        // Only the input-register row writes ir5 (bit 3 of 0).
        QCOMPARE(int(table.value(u"ir", 5)), binding.contains(u"输入寄存器") ? 8 : 0);
        // The second slave started from the same hr5=1 and must also be unchanged; checking the
        // first alone would miss a write to the other.
        if (slaves == 2)
            QCOMPARE(int(running.back()->store().value(u"hr", 5)), 1);
        // Rows where the write is skipped expect silence as well; an unchanged register alone does
        // not call for a notice.
        if (warning.isEmpty()) {
            QCOMPARE(notices.size(), 0);
        } else {
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("提示"));
            QCOMPARE(notices.at(0).at(1).toString(), warning);
            QCOMPARE(notices.at(0).at(2).toString(), QStringLiteral("警告"));
        }
    }
};

TMSL_TEST_MAIN(TestPointWrites)
#include "tst_point_writes.moc"
