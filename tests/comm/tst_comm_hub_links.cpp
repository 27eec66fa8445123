// The hub over real links on loopback: Modbus commands through a TcpClientLink to a libmodbus
// server, and two serial links on the hub's virtual serial pair.

#include "comm/comm_hub.h"
#include "comm/links/serial_link.h"
#include "comm/links/tcp_client_link.h"
#include "tests/comm/support/hub_recorder.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;

namespace {

using Peer = test::ModbusPeer;

// A libmodbus server and a connected TcpClientLink in "modbus_tcp" registered as card "mb".
struct ModbusSetup {
    // Declared before the link and so destroyed after it: the client goes away while its server
    // still exists.
    Peer peer;
    std::unique_ptr<TcpClientLink> link;

    // Returns false with a reason when the server, the parser or the connection fails; the tests
    // then skip. The error pointer may not be null, as the timeout branch writes through it.
    bool start(CommHub &hub, QString *error)
    {
        const quint16 port = test::freeTcpPort();
        if (!peer.startTcp(port, error))
            return false;
        link = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
        // Set before connecting, so that the first bytes from the server already meet the Modbus
        // TCP parser.
        if (!link->setParser(QStringLiteral("modbus_tcp"), {}, error))
            return false;
        hub.addLink(link.get(), QStringLiteral("mb"));
        link->connectTo(QStringLiteral("127.0.0.1"), port);
        // connectTo does not wait for the connection; this runs the event loop until it stands or
        // five seconds have passed.
        if (!QTest::qWaitFor([this] { return link->isConnected(); }, 5000)) {
            *error = QStringLiteral("the link did not connect");
            return false;
        }
        return true;
    }
};

// With bit -1 the whole value is written. With a bit number only that bit is set and the value
// plays no part: bit 4 on a register holding 1000 gives 1000 + 16 = 1016 even though the value
// passed is 0.
ModbusRequest writeRegister(int address, int value, int bit = -1)
{
    ModbusRequest request;
    request.slave = 1;
    request.function = 6;
    request.address = address;
    request.value = value;
    request.bit = bit;
    request.bitAction = BitAction::Set;
    return request;
}

// The outcome events of Modbus commands: echoes, answers and errors.
QStringList outcomes(const HubRecorder &recorder)
{
    // The pipe right after "unit:" limits the match to unit events with nothing between the two.
    // Connection and message events are left out, as their number is not what the tests are about.
    return recorder.events.filter(QRegularExpression("^(unit:\\||info:|error:)"));
}

} // namespace

class TestCommHubLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modbusCommandsReportTheirOutcome_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QStringList>("expected");

        // Setting bit 4 of hr 100 (1000) writes 1016; the echo carries the register's key.
        QTest::newRow("bit write echoes the register")
            << 100 << 0 << 4
            << QStringList{"unit:|slave=1;fc=6;address=100;value=1016;hr100=1016", "info:已收到 Modbus 设备应答"};
        QTest::newRow("plain write") << 101 << 5 << -1 << QStringList{"info:已收到 Modbus 设备应答"};
        // The server answers this one, but with exception 02, so the outcome is an error and no
        // success is announced.
        QTest::newRow("outside the map") << 110 << 5 << -1 << QStringList{"error:设备返回异常 02 非法数据地址"};
    }
    void modbusCommandsReportTheirOutcome()
    {
        QFETCH(int, address);
        QFETCH(int, value);
        QFETCH(int, bit);
        QFETCH(QStringList, expected);

        CommHub hub;
        ModbusSetup setup;
        QString error;
        // Skips instead of failing, because a server that cannot start or be reached says nothing
        // about the hub.
        if (!setup.start(hub, &error))
            QSKIP(qPrintable(error));
        HubRecorder recorder(&hub);

        QList<QByteArray> frames;
        // Counts the command, not its exchanges: the bit write reads and then writes, yet gives a
        // count of 1 and a single frame.
        QCOMPARE(hub.sendModbus(writeRegister(address, value, bit), &frames, DataRoute{QStringLiteral("mb"), {}}), 1);
        QCOMPARE(frames.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes(recorder).size(), expected.size(), 5000);
        // The wait above ends as soon as enough outcomes are there. This pause lets a surplus one
        // arrive, such as a second report for the same command, and fail the comparison.
        QTest::qWait(50);
        QCOMPARE(outcomes(recorder), expected);

        // Walks the unfiltered events, because their index is what finds the matching source;
        // filtering would lose it.
        for (qsizetype i = 0; i < recorder.events.size(); ++i) {
            const QString &event = recorder.events.at(i);
            if (event.startsWith(u"info:") || event.startsWith(u"error:")) {
                // The event source of the target's endpoint, as it was when the command went out.
                QCOMPARE(recorder.sources.at(i).linkId, QStringLiteral("mb"));
                // Stream 0 marks a source that belongs to the endpoint and not to a received
                // stream, in contrast to the reply below.
                QCOMPARE(recorder.sources.at(i).streamId, quint64(0));
                QCOMPARE(recorder.sources.at(i).endpoint, setup.link->defaultEndpoint());
            }
            if (event.startsWith(u"unit:|")) {
                // The reply's own source: its stream on the link.
                QVERIFY(recorder.sources.at(i).streamId != 0);
                QCOMPARE(hub.sourceLink(recorder.sources.at(i)), setup.link.get());
            }
        }
    }

    // The link outlives the hub while two requests are under way, so the replies arrive for
    // callbacks whose hub is gone.
    void aReplyAfterTheHubIsGoneDoesNothing()
    {
        auto hub = std::make_unique<CommHub>();
        ModbusSetup setup;
        QString error;
        if (!setup.start(*hub, &error))
            QSKIP(qPrintable(error));
        // Watches the link, since the hub's own signals end with the hub.
        QSignalSpy replies(setup.link.get(), &Link::messageReceived);
        QCOMPARE(hub->sendModbus(writeRegister(102, 0, 1), nullptr, DataRoute{QStringLiteral("mb"), {}}), 1);
        QCOMPARE(hub->sendModbus(writeRegister(110, 1), nullptr, DataRoute{QStringLiteral("mb"), {}}), 1);
        hub.reset();
        // The bit write reads, then writes; the last request is refused: three replies, two
        // callbacks that must find no hub.
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 3, 5000);
        // Gives callbacks that run after the last reply time to do harm before the test ends.
        QTest::qWait(50);
        // Destroying the hub leaves this link open: the hub only refers to it, and the setup owns
        // it.
        QVERIFY(setup.link->isConnected());
    }

    // Sends on one end of the hub's virtual serial pair and receives on the other, then destroys
    // the hub under both links. They are declared after it but outlive it here, because the hub is
    // released by hand.
    void serialLinksTalkThroughTheVirtualPair()
    {
        auto hub = std::make_unique<CommHub>();
        SerialLink a(nullptr, hub->virtualSerialPair());
        SerialLink b(nullptr, hub->virtualSerialPair());
        hub->addLink(&a, QStringLiteral("sa"));
        hub->addLink(&b, QStringLiteral("sb"));
        HubRecorder recorder(hub.get());
        SerialSettings settings;
        settings.portName = QStringLiteral("virtual:A");
        QString error;
        QVERIFY2(a.open(settings, &error), qPrintable(error));
        settings.portName = QStringLiteral("virtual:B");
        QVERIFY2(b.open(settings, &error), qPrintable(error));
        QVERIFY(hub->isConnected());

        // The newline ends the message and is not part of it: "t=5" is recorded, with the
        // receiving card as its source.
        QCOMPARE(hub->send(QByteArray("t=5\n"), nullptr, DataRoute{QStringLiteral("sa"), {}}), 1);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("message:t=5")), 2000);
        const qsizetype at = recorder.events.indexOf(QStringLiteral("message:t=5"));
        QCOMPARE(recorder.sources.at(at).linkId, QStringLiteral("sb"));

        // Both links run over the hub's pair, so unlike a TCP link they cannot stay open without
        // it: they must report themselves closed and refuse to send.
        hub.reset();
        QVERIFY(!a.isConnected());
        QVERIFY(!b.isConnected());
        QVERIFY(!a.send("x"));
    }
};

TMSL_TEST_GUILESS_MAIN(TestCommHubLinks)
#include "tst_comm_hub_links.moc"
