/*
 * Runs a CanLink end to end against a second node on a virtual bus, once with DBC decoding, once
 * with ISO-TP and once with J1939. A BusPeer is the other node: a bare driver which the two
 * transport tests put a transport object on by hand, feeding it both received frames and notices
 * of sent ones. LinkTraffic records what the link reports. Each test uses its own channel name for
 * both sides, and connects its recorders before any frame is sent. Everything is delivered through
 * the event loop, so results are awaited, and each test ends by waiting until the link has
 * finished closing.
 */
#include "comm/can/can_link.h"
#include "comm/can/isotp_transport.h"
#include "comm/can/j1939_transport.h"
#include "core/can/j1939.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;

namespace {

// Link and peer meet only if they are given the same bus name, so a test passes one name to both
// sides.
CanSettings busSettings(const QString &bus)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.channel = bus;
    return settings;
}

// A bare virtual driver on the bus, on the test's thread, with every frame it received.
struct BusPeer {
    explicit BusPeer(const CanSettings &settings)
        : driver(CanBackend::create(QStringLiteral("虚拟 CAN")))
    {
        // Connected before open so that no early frame is missed. The lambda writes through this,
        // so a BusPeer must stay where it was constructed.
        QObject::connect(driver.get(), &CanBackend::framesReceived, driver.get(),
                         [this](const QList<CanFrame> &frames) { received += frames; });
        opened = driver->open(settings);
    }
    std::unique_ptr<CanBackend> driver;
    QList<CanFrame> received;
    bool opened = false;
};

// Everything the link listed as received, and everything it delivered.
struct LinkTraffic {
    // The connections belong to the link, not to this object, and write into it through this. The
    // link therefore has to be closed before the recorder goes out of scope.
    explicit LinkTraffic(CanLink &link)
    {
        QObject::connect(&link, &CanLink::canFrames, &link, [this](const QList<CanFrame> &frames, bool sent) {
            if (!sent) {
                listed += frames;
                // The flat list loses the signal boundaries; this one keeps them, so a test can
                // check which frames arrived together.
                batches.append(frames);
            }
        });
        QObject::connect(&link, &CanLink::frameDecoded, &link,
                         [this](const CanFrame &frame, const Message &message) {
                             delivered.append(frame);
                             messages.append(message);
                         });
    }
    QList<CanFrame> listed;
    QList<QList<CanFrame>> batches;
    QList<CanFrame> delivered;
    QList<Message> messages;
};

// Opening has two stages. A refusal at once is logged and returns false; otherwise the event loop
// runs for up to 5 seconds until the link reports that it is connected. A timeout returns false
// without a message.
bool openVirtualLink(CanLink &link, const CanSettings &settings, const QString &dbcPath = QString())
{
    QString error;
    if (!link.openAsync(settings, dbcPath, {}, {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return QTest::qWaitFor([&link] { return link.isConnected(); }, 5000);
}

} // namespace

class TestCanLinkVirtual : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dbcFrameFromAPeerIsDecoded()
    {
        CanLink link;
        LinkTraffic traffic(link);
        QVERIFY(openVirtualLink(link, busSettings(QStringLiteral("link-e2e-dbc")),
                         test::testDataDir(__FILE__) + QStringLiteral("/fixtures/can/link.dbc")));
        BusPeer peer(busSettings(QStringLiteral("link-e2e-dbc")));
        QVERIFY(peer.opened);
        QSignalSpy messages(&link, &Link::messageReceived);
        // The expected values fit E8 03 read low byte first as 1000 at 0.1 per step, 5A as 90 less
        // 40, and 13 as a low nibble of 3 with bit 4 set.
        QVERIFY(peer.driver->send(canFrame(0x123, false, "E8035A1300000000")));
        QTRY_COMPARE(messages.count(), 1);
        const Message message = messages.at(0).at(0).value<Message>();
        QCOMPARE(message.value(QStringLiteral("Speed")).toDouble(), 100.0);
        QCOMPARE(message.value(QStringLiteral("Temp")).toInt(), 50);
        QCOMPARE(message.value(QStringLiteral("Mode")).toInt(), 3);
        QCOMPARE(message.value(QStringLiteral("Fault")).toInt(), 1);
        QCOMPARE(link.receivedFrames, quint64(1));
        link.close();
        // Closing goes on after close returns, so the event loop must run until it is done.
        QTRY_VERIFY(!link.isClosing());
    }

    // A 20-byte request needs three frames: a first frame with 6 bytes and two consecutive frames
    // with 7 each. The link takes the ECU role, so it receives on 7E0 and answers with flow
    // control on 7E8, without which the tester could not go on after the first frame.
    void isoTpRequestIsReassembledWithFlowControl()
    {
        CanSettings linkSettings = busSettings(QStringLiteral("link-e2e-isotp"));
        linkSettings.transport = QStringLiteral("ISO-TP");
        linkSettings.isoTpRole = QStringLiteral("模拟节点 (ECU)");
        linkSettings.isoTpPairs = QStringLiteral("7E0:7E8");
        CanLink link;
        LinkTraffic traffic(link);
        QVERIFY(openVirtualLink(link, linkSettings));

        CanSettings peerSettings = busSettings(QStringLiteral("link-e2e-isotp"));
        peerSettings.transport = QStringLiteral("ISO-TP");
        peerSettings.isoTpPairs = QStringLiteral("7E0:7E8");
        BusPeer peer(peerSettings);
        QVERIFY(peer.opened);
        // The transport has no driver of its own: it sends through this callback and must be
        // handed every received and sent frame by the connections below.
        IsoTpTransport tester([&peer](const CanFrame &frame, QString *error) { return peer.driver->send(frame, error); },
                              &Can::monotonicMs);
        QString error;
        QVERIFY2(tester.configure(peerSettings, &error), qPrintable(error));
        QObject::connect(peer.driver.get(), &CanBackend::framesReceived, &tester, [&tester](const QList<CanFrame> &frames) {
            for (const CanFrame &frame : frames)
                tester.receive(frame);
        });
        // The transport learns from wireSent that a frame has really left, as opposed to being
        // accepted by send.
        QObject::connect(peer.driver.get(), &CanBackend::framesSent, &tester, [&tester](const QList<CanFrame> &frames) {
            for (const CanFrame &frame : frames)
                tester.wireSent(frame);
        });
        QSignalSpy finished(&tester, &IsoTpTransport::transmitFinished);

        CanFrame request = canFrame(0x7E0, false, "");
        // The bytes run from 1 to 20, so a lost or swapped segment changes the result.
        for (int i = 0; i < 20; ++i)
            request.data.append(char(i + 1));
        QVERIFY2(tester.startTransmit(request, &error), qPrintable(error));
        QTRY_COMPARE(traffic.delivered.size(), 1);
        // The two ends finish independently, so each is awaited. The second argument of the signal
        // is the error text, empty on success.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString());

        // The link's flow control on 0x7E8, padded.
        QCOMPARE(peer.received.size(), 1);
        QCOMPARE(peer.received.at(0).id, 0x7E8u);
        // 30 means continue to send, and the two zeros ask for no block limit and no gap. With no
        // block limit a single flow control frame covers the whole message.
        QCOMPARE(peer.received.at(0).data.toHex().toUpper(), QByteArray("300000CCCCCCCCCC"));

        // FF and both CFs are listed as ISO-TP wire frames; the message follows the last CF.
        QCOMPARE(traffic.listed.size(), 4);
        for (int i = 0; i < 3; ++i) {
            // A transportFrames of 0 marks a frame seen on the wire; a reassembled message carries
            // the number of frames it was built from.
            QVERIFY(traffic.listed.at(i).isoTp);
            QCOMPARE(traffic.listed.at(i).transportFrames, quint16(0));
        }
        // The high nibble is the frame type, 1 for first and 2 for consecutive. The low nibble of
        // the latter is a sequence number starting at 1.
        QCOMPARE(quint8(traffic.listed.at(0).data.at(0)), quint8(0x10));
        QCOMPARE(quint8(traffic.listed.at(1).data.at(0)), quint8(0x21));
        QCOMPARE(quint8(traffic.listed.at(2).data.at(0)), quint8(0x22));
        // The last consecutive frame and the finished message come in one signal.
        QCOMPARE(traffic.batches.constLast().size(), 2);
        const CanFrame message = traffic.listed.at(3);
        QCOMPARE(message.id, 0x7E0u);
        QCOMPARE(message.data, request.data);
        QCOMPARE(message.transportFrames, quint16(3));
        QCOMPARE(traffic.delivered.constFirst().data, request.data);
        // Only wire frames are counted: three, although four entries were listed.
        QCOMPARE(link.receivedFrames, quint64(3));
        link.close();
        QTRY_VERIFY(!link.isClosing());
    }

    // Sends 1785 bytes, the most a J1939 transport session can hold: 255 packets of 7 bytes. The
    // message goes from address 80 to address 20, so the link must grant the transfer and
    // acknowledge its end.
    void j1939TransferIsAnsweredAndReassembled()
    {
        CanSettings linkSettings = busSettings(QStringLiteral("link-e2e-j1939"));
        linkSettings.transport = QStringLiteral("J1939");
        linkSettings.localAddress = QStringLiteral("20");
        // No pause between data packets, which keeps a transfer of 255 of them short.
        linkSettings.tpIntervalMs = 0;
        CanLink link;
        LinkTraffic traffic(link);
        QVERIFY(openVirtualLink(link, linkSettings));

        CanSettings peerSettings = busSettings(QStringLiteral("link-e2e-j1939"));
        peerSettings.transport = QStringLiteral("J1939");
        peerSettings.localAddress = QStringLiteral("80");
        peerSettings.tpIntervalMs = 0;
        BusPeer peer(peerSettings);
        QVERIFY(peer.opened);
        J1939Transport sender([&peer](const CanFrame &frame, QString *error) { return peer.driver->send(frame, error); },
                              {}, {});
        sender.configure(peerSettings);
        QObject::connect(peer.driver.get(), &CanBackend::framesReceived, &sender, [&sender](const QList<CanFrame> &frames) {
            for (const CanFrame &frame : frames)
                sender.receive(frame);
        });
        QObject::connect(peer.driver.get(), &CanBackend::framesSent, &sender, [&sender](const QList<CanFrame> &frames) {
            for (const CanFrame &frame : frames)
                sender.wireSent(frame);
        });
        QSignalSpy finished(&sender, &J1939Transport::transmitFinished);

        CanFrame message;
        message.id = J1939::makeId(6, 0xEF00, 0x20, 0x80);
        message.extended = true;
        // Stepping by 7 modulo 256 gives each of the 255 packets different content, so a swapped
        // or repeated packet cannot go unnoticed.
        for (int i = 0; i < 1785; ++i)
            message.data.append(char(i * 7));
        QString error;
        QVERIFY2(sender.startTransmit(message, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(1).toString(), QString());

        // J1939 wire frames are delivered as they are; one more delivery is the message.
        QList<CanFrame> reassembled;
        for (const CanFrame &frame : std::as_const(traffic.delivered)) {
            if (frame.transportFrames != 0)
                reassembled.append(frame);
        }
        // One RTS, 255 data packets and the reassembled message make 257.
        QCOMPARE(traffic.delivered.size(), 257);
        QCOMPARE(reassembled.size(), 1);
        const CanFrame received = reassembled.constFirst();
        QCOMPARE(received.transportFrames, quint16(255));
        QCOMPARE(received.data, message.data);
        // The mask drops the top three bits of the 29-bit identifier, the priority, and compares
        // parameter group, destination and source.
        QCOMPARE(received.id & 0x03FFFFFF, message.id & 0x03FFFFFF);
        // 1 RTS and 255 packets counted; the message is not.
        QCOMPARE(link.receivedFrames, quint64(256));

        bool cts = false;
        bool ack = false;
        for (const CanFrame &frame : std::as_const(peer.received)) {
            // EC is the connection management group, 80 the destination and 20 the source, so only
            // the link's answers to the sender pass. The number of CTS frames is left open; one
            // CTS (11) and one end-of-message acknowledgement (13) are enough.
            if ((frame.id & 0x00FFFFFF) != 0xEC8020)
                continue;
            cts = cts || quint8(frame.data.at(0)) == 0x11;
            ack = ack || quint8(frame.data.at(0)) == 0x13;
        }
        QVERIFY(cts);
        QVERIFY(ack);
        link.close();
        QTRY_VERIFY(!link.isClosing());
    }
};

// The class uses Q_OBJECT inside a source file, so its moc output has to be included after the
// definition.
TMSL_TEST_GUILESS_MAIN(TestCanLinkVirtual)
#include "tst_can_link_virtual.moc"
