/*
 * Drives a J1939 transport sender and receiver through literal wire frames and a clock the tests
 * move by hand, checking frames, timings and reported texts. A send callback records what the
 * transport puts on the wire; the tests then play the CAN adapter, by confirming or refusing those
 * frames, and the remote node, by feeding frames in. Sending goes announcement, confirmation, CTS,
 * packets, EndOfMsgACK, and a packet leaves in a timer pass, so a test must confirm the previous
 * frame and then advance the clock. Completed or failed transmissions arrive through a signal,
 * while a completed reception is the return value of the call that delivered its last packet. The
 * last test uses the event loop instead of the manual clock.
 */
#include "comm/can/j1939_transport.h"

#include "core/can/j1939.h"
#include "tests/support/test_main.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tmsl;

namespace {

// These texts are compared character for character with what the transport reports, so a change of
// wording there has to be made here as well.
const QString kBusyText = QStringLiteral("此源地址和目的地址之间已有正在发送的多帧报文");
const QString kPacketFailedText = QStringLiteral("多帧数据包发送失败");
const QString kCtsTimeoutText = QStringLiteral("等待对端 CTS 流控超时");

// fromHex skips characters that are not hex digits, so the spaces in the literals are free to
// group fields: "11 02 01 FFFF 00EF00" still gives eight bytes.
QByteArray bytesOfHex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Lower-case hex with single spaces, three characters per byte except the last. Tests that cut the
// text with left() rely on that width.
QString payloadHex(const CanFrame &frame)
{
    return QString::fromLatin1(frame.data.toHex(' '));
}

// Message bytes d0, d1, … so a packet shows which offset it carries.
QByteArray j1939Payload(int size, int first = 0xD0)
{
    // The values wrap after 0xFF: with the default start 0xD0, offset 47 holds FF and offset 48
    // holds 00. In payloads over 256 bytes a value therefore no longer names a single offset.
    QByteArray bytes(size, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((first + i) & 0xFF);
    return bytes;
}

// Builds a classic extended data frame. Tests that need a standard, FD or remote frame change the
// flag afterwards.
CanFrame message(quint32 id, const QByteArray &data)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = true;
    frame.data = data;
    return frame;
}

// Leaves the packet interval at its default, so a test that doesn't set tpIntervalMs sees the gap
// belonging to the chosen mode.
CanSettings transportSettings(const QString &mode, const QString &local = QString(), bool listenOnly = false)
{
    CanSettings result;
    result.transport = mode;
    result.localAddress = local;
    result.listenOnly = listenOnly;
    return result;
}

// One transport with a manual clock, its wire frames captured and its reports recorded.
struct Node {
    // Milliseconds, read by the transport through a callback. Changing it directly moves time
    // without running the timers; advance() does both.
    qint64 clock = 0;
    // Frames the callback accepted, oldest first. Refused frames are not in it, so its size counts
    // what reached the wire.
    QList<CanFrame> sent;
    bool refuse = false;
    QString refuseText;
    // One entry per transmitFinished signal; an empty string means success.
    QList<QPair<CanFrame, QString>> finished;
    QStringList responseFailures;
    // Declared last so that it is destroyed first, while the clock and the lists its callbacks
    // write to still exist. Those callbacks capture this, so a Node must stay where it was built.
    std::unique_ptr<J1939Transport> transport;

    explicit Node(const CanSettings &channel = transportSettings(QStringLiteral("J1939"), QStringLiteral("80")))
    {
        transport = std::make_unique<J1939Transport>(
            [this](const CanFrame &frame, QString *error) {
                // Refusing before the append keeps the frame out of sent. The error pointer may be
                // null and is tested before use.
                if (refuse) {
                    if (error)
                        *error = refuseText;
                    return false;
                }
                sent.append(frame);
                return true;
            },
            nullptr, [this] { return clock; });
        transport->configure(channel);
        // With sender and receiver in one thread the slot runs inside the emitting call, so a test
        // can look at finished straight after the call that ends a transfer. The transport is also
        // the context object, so the connection goes away with it.
        QObject::connect(transport.get(), &J1939Transport::transmitFinished, transport.get(),
                         [this](const CanFrame &frame, const QString &error) { finished.append({frame, error}); });
        QObject::connect(transport.get(), &J1939Transport::responseFailed, transport.get(),
                         [this](const QString &error) { responseFailures.append(error); });
    }

    // Confirms the newest wire frame and returns it.
    CanFrame confirmLast()
    {
        // Takes a copy, because a reference into sent could dangle if further frames were appended
        // during wireSent. The list must not be empty.
        const CanFrame frame = sent.last();
        transport->wireSent(frame);
        return frame;
    }
    void advance(qint64 ms)
    {
        // The clock moves first so that the timer pass sees the new time. There is one pass per
        // call however large the step, so advance(5000) does not simulate the passes in between.
        clock += ms;
        transport->processTimers();
    }
    std::optional<CanFrame> hear(quint32 id, const QByteArray &data)
    {
        CanFrame frame;
        frame.id = id;
        frame.extended = true;
        frame.data = data;
        // The offset of 1000 keeps the two time stamps apart, so a test can tell whether a result
        // took each from the right field.
        frame.timestampMs = 1000 + clock;
        frame.monotonicMs = clock;
        return transport->receive(frame);
    }
    // Formats the frames from index from onwards as identifier plus payload. Passing the number of
    // frames already checked yields just the new ones.
    QStringList sentSince(int from) const
    {
        QStringList lines;
        for (int i = from; i < sent.size(); ++i)
            lines.append(Can::idText(sent[i].id, true) + u' ' + payloadHex(sent[i]));
        return lines;
    }
};

// Sequence numbers start at 1 and each packet carries seven bytes, with FF filling what the data
// doesn't cover. For 9 bytes, packet 2 starts at offset 7 and becomes 02 d7 d8 ff ff ff ff ff.
QByteArray packet(int sequence, const QByteArray &data)
{
    QByteArray bytes(8, char(0xFF));
    bytes[0] = char(sequence);
    const QByteArray chunk = data.mid((sequence - 1) * 7, 7);
    for (int i = 0; i < chunk.size(); ++i)
        bytes[1 + i] = chunk[i];
    return bytes;
}

} // namespace

class TestJ1939Transport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goldenRtsTransfer();
    void goldenBroadcastAnnouncement();
    void windowsFollowEachCts();
    void ctsWithoutPacketsHoldsUntilTimeout();
    void ctsNamingAnInvalidPacketAborts_data();
    void ctsNamingAnInvalidPacketAborts();
    void endOfMsgAckMayPassTheLastConfirmation();
    void broadcastPacketsFollowTheGap_data();
    void broadcastPacketsFollowTheGap();
    void refusals_data();
    void refusals();
    void largestMessageIsAccepted();
    void sourceFeStandsForTheLocalAddress();
    void oneTransferPerSourceAndDestination();
    void cancelReportsEverySessionWithoutAbort();
    void configureAndResetAreSilent();
    void adapterRefusals_data();
    void adapterRefusals();
    void refusedAnnouncementLeavesNoSession();
    void adapterTimeoutAborts();

    void receiverAnswersEachWindow_data();
    void receiverAnswersEachWindow();
    void packetOutOfOrderAborts();
    void invalidAnnouncements_data();
    void invalidAnnouncements();
    void silentReceptionsTimeOut_data();
    void silentReceptionsTimeOut();
    void observedTransferFollowsRetransmission();
    void peerAbortEndsTransmission();
    void framesOfOtherShapesAreIgnored_data();
    void framesOfOtherShapesAreIgnored();
    void broadcastIsReassembled();
    void listenOnlyNeverAnswers();

    void slotsMayResetOrDeleteTheTransport_data();
    void slotsMayResetOrDeleteTheTransport();
    void randomMessagesRoundTrip();
    void ownTimerDrivesTransfers();
};

// A complete addressed transfer from 0x80 to 0x20, checked byte by byte. Nine bytes need two
// packets, and the transfer succeeds only once the peer's EndOfMsgACK is in.
void TestJ1939Transport::goldenRtsTransfer()
{
    Node node;
    const QByteArray data = j1939Payload(9);
    QString error;
    QVERIFY2(node.transport->startTransmit(message(0x18EF2080, data), &error), qPrintable(error));
    // Byte 0 is the RTS control value 10, then the size 9 with its low byte first, 2 packets, a
    // limit of ff packets per window and the PGN 00EF00, again low byte first.
    QCOMPARE(node.sentSince(0), QStringList{"0x1CEC2080 10 09 00 02 ff 00 ef 00"});
    // A non-zero sequence marks a frame whose confirmation the transport waits for; its answers as
    // a receiver carry 0.
    QVERIFY(node.sent[0].transportSequence != 0);
    node.confirmLast();
    node.hear(0x1CEC8020, bytesOfHex("1102 01FFFF 00EF00"));
    // The CTS alone sends nothing. The first packet leaves in the next timer pass, with no further
    // delay, which is why a step of zero is enough.
    node.advance(0);
    QCOMPARE(node.sentSince(1), QStringList{"0x1CEB2080 01 d0 d1 d2 d3 d4 d5 d6"});
    node.confirmLast();
    // The default J1939 gap is 50 ms: at 49 the second packet is still held back, and one more
    // millisecond releases it.
    node.advance(49);
    QCOMPARE(node.sent.size(), 2);
    node.advance(1);
    QCOMPARE(node.sentSince(2), QStringList{"0x1CEB2080 02 d7 d8 ff ff ff ff ff"});
    node.confirmLast();
    // Confirming the last packet is not the end of an addressed transfer; the sender still waits
    // for the peer's acknowledgement.
    QVERIFY(node.finished.isEmpty());
    node.hear(0x1CEC8020, bytesOfHex("13 0900 02 FF 00EF00"));
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, QString());
    QCOMPARE(node.finished[0].first.transportFrames, quint16(2));
    QCOMPARE(node.finished[0].first.data, data);
    QCOMPARE(node.sent.size(), 3);
}

void TestJ1939Transport::goldenBroadcastAnnouncement()
{
    Node node(transportSettings(QStringLiteral("J1939"), QStringLiteral("10")));
    QVERIFY(node.transport->startTransmit(message(J1939::makeId(6, 0xFEF1, 0xFF, 0x10), j1939Payload(20))));
    // Control value 20 announces a broadcast: 20 bytes are 14 hex, in 3 packets, for PGN FEF1. The
    // frame goes to destination FF, since that PGN has no destination byte of its own.
    QCOMPARE(node.sentSince(0), QStringList{"0x1CECFF10 20 14 00 03 ff f1 fe 00"});
}

// 33 bytes make five packets, four full ones and one with 5 bytes. The peer grants three from
// packet 1 and then two from packet 4, and the sender must stop at the end of each window.
void TestJ1939Transport::windowsFollowEachCts()
{
    Node node;
    const QByteArray data = j1939Payload(33);
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, data)));
    node.confirmLast();
    node.hear(0x1CEC8020, bytesOfHex("11 03 01 FFFF 00EF00"));
    for (int sequence = 1; sequence <= 3; ++sequence) {
        node.advance(50);
        QCOMPARE(payloadHex(node.confirmLast()), QString::fromLatin1(packet(sequence, data).toHex(' ')));
    }
    // No CTS has come since packet 3. After 1249 ms the sender has neither gone on nor given up,
    // so the next CTS is still honoured.
    node.advance(1249);
    QCOMPARE(node.sent.size(), 4);
    QVERIFY(node.finished.isEmpty());
    node.hear(0x1CEC8020, bytesOfHex("11 02 04 FFFF 00EF00"));
    for (int sequence = 4; sequence <= 5; ++sequence) {
        node.advance(50);
        QCOMPARE(payloadHex(node.confirmLast()), QString::fromLatin1(packet(sequence, data).toHex(' ')));
    }
    // All packets are out, so this wait must add no frame: the count stays at the announcement
    // plus five.
    node.advance(500);
    QCOMPARE(node.sent.size(), 6);
    node.hear(0x1CEC8020, bytesOfHex("13 2100 05 FF 00EF00"));
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, QString());
    QCOMPARE(node.finished[0].first.transportFrames, quint16(5));
}

void TestJ1939Transport::ctsWithoutPacketsHoldsUntilTimeout()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(20))));
    node.confirmLast();
    // A CTS allowing no packets holds, whatever packet it names.
    node.hear(0x1CEC8020, bytesOfHex("11 00 09 FFFF 00EF00"));
    // The hold ends 1050 ms after the CTS. One millisecond earlier nothing has been reported; at
    // the limit the transfer fails and an Abort with reason 03 goes to the peer.
    node.advance(1049);
    QCOMPARE(node.sent.size(), 1);
    QVERIFY(node.finished.isEmpty());
    node.advance(1);
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, kCtsTimeoutText);
    QCOMPARE(node.sentSince(1), QStringList{"0x1CEC2080 ff 03 ff ff ff 00 ef 00"});
}

// 20 bytes give three packets, so 1 to 3 are the numbers a CTS may name. The rows sit just outside
// both ends.
void TestJ1939Transport::ctsNamingAnInvalidPacketAborts_data()
{
    QTest::addColumn<QByteArray>("cts");
    QTest::addColumn<QString>("text");
    QTest::newRow("packet 0") << bytesOfHex("11 02 00 FFFF 00EF00") << QStringLiteral("对端 CTS 请求的多帧包序号无效：0");
    QTest::newRow("above total") << bytesOfHex("11 02 04 FFFF 00EF00") << QStringLiteral("对端 CTS 请求的多帧包序号无效：4");
}

void TestJ1939Transport::ctsNamingAnInvalidPacketAborts()
{
    QFETCH(QByteArray, cts);
    QFETCH(QString, text);
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(20))));
    node.confirmLast();
    node.hear(0x1CEC8020, cts);
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, text);
    // Such a CTS ends the transfer at once, with no timer pass, and the Abort carries reason 04
    // where a timeout carries 03.
    QCOMPARE(node.sentSince(1), QStringList{"0x1CEC2080 ff 04 ff ff ff 00 ef 00"});
}

// The peer's acknowledgement can overtake the adapter's confirmation of the last packet. The
// sender has to remember it and report success only when that confirmation arrives; dropping it
// would leave the transfer waiting until it timed out.
void TestJ1939Transport::endOfMsgAckMayPassTheLastConfirmation()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    node.confirmLast();
    node.hear(0x1CEC8020, bytesOfHex("11 02 01 FFFF 00EF00"));
    node.advance(0);
    node.confirmLast();
    node.advance(50);
    QCOMPARE(node.sent.size(), 3);
    node.hear(0x1CEC8020, bytesOfHex("13 0900 02 FF 00EF00"));
    QVERIFY(node.finished.isEmpty());
    node.confirmLast();
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, QString());
    QCOMPARE(node.finished[0].first.transportFrames, quint16(2));
}

// An explicitGap of -1 leaves the setting alone, so the first two rows check the mode defaults of
// 50 and 10 ms. 500 is cut to 200, and 0 is a valid setting meaning no wait.
void TestJ1939Transport::broadcastPacketsFollowTheGap_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("explicitGap");
    QTest::addColumn<int>("gap");
    QTest::newRow("J1939") << QStringLiteral("J1939") << -1 << 50;
    QTest::newRow("GB/T 27930") << QStringLiteral("GB/T 27930") << -1 << 10;
    QTest::newRow("clamped") << QStringLiteral("J1939") << 500 << 200;
    QTest::newRow("none") << QStringLiteral("GB/T 27930") << 0 << 0;
}

void TestJ1939Transport::broadcastPacketsFollowTheGap()
{
    QFETCH(QString, mode);
    QFETCH(int, explicitGap);
    QFETCH(int, gap);
    CanSettings channel = transportSettings(mode, QStringLiteral("10"));
    if (explicitGap >= 0)
        channel.tpIntervalMs = explicitGap;
    Node node(channel);
    const QByteArray data = j1939Payload(20);
    QVERIFY(node.transport->startTransmit(message(J1939::makeId(6, 0xFEF1, 0xFF, 0x10), data)));
    node.confirmLast();
    for (int sequence = 1; sequence <= 3; ++sequence) {
        // Before packet n goes out, sent holds the announcement and n - 1 packets, that is n
        // frames. With a gap of 50 and packet 2, the count is 2 at 49 ms and 3 at 50 ms. The gap
        // also applies between the announcement and packet 1.
        if (gap > 0) {
            node.advance(gap - 1);
            QCOMPARE(node.sent.size(), sequence);
        }
        node.advance(gap > 0 ? 1 : 0);
        QCOMPARE(node.sent.size(), sequence + 1);
        QCOMPARE(Can::idText(node.sent.last().id, true), QStringLiteral("0x1CEBFF10"));
        QCOMPARE(node.sent.last().data, packet(sequence, data));
        node.confirmLast();
    }
    // A broadcast has no acknowledgement, so confirming the last packet is what completes it.
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, QString());
    QCOMPARE(node.finished[0].first.transportFrames, quint16(3));
}

// Each row is a frame the sender must turn down, with the exact reason. Where a frame breaks
// several rules, the expected text also fixes which check comes first.
void TestJ1939Transport::refusals_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("listenOnly");
    QTest::addColumn<CanFrame>("frame");
    QTest::addColumn<QString>("text");
    const QString j1939 = QStringLiteral("J1939");
    const QString local = QStringLiteral("80");
    CanFrame standard = message(0x123, j1939Payload(9));
    standard.extended = false;
    CanFrame fd = message(0x18EF2080, j1939Payload(12));
    fd.fd = true;
    CanFrame remote = message(0x18EF2080, j1939Payload(9));
    remote.remote = true;
    QTest::newRow("off") << QStringLiteral("关闭") << local << false << message(0x18EF2080, j1939Payload(9))
                         << QStringLiteral("经典 CAN 单帧最多 8 字节；请勾选 CAN FD 或在 CAN 卡片中启用 J1939 / GB/T 27930 多帧传输");
    QTest::newRow("iso-tp") << QStringLiteral("ISO-TP") << local << false << message(0x18EF2080, j1939Payload(9))
                            << QStringLiteral("经典 CAN 单帧最多 8 字节；请勾选 CAN FD 或在 CAN 卡片中启用 J1939 / GB/T 27930 多帧传输");
    const QString extendedText = QStringLiteral("J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID");
    QTest::newRow("standard") << j1939 << local << false << standard << extendedText;
    // 0x20000000 is one above the largest 29-bit identifier, 0x1FFFFFFF, so the extended flag
    // alone is not enough.
    QTest::newRow("above 29 bits") << j1939 << local << false << message(0x20000000, j1939Payload(9)) << extendedText;
    const QString sizeText = QStringLiteral("J1939 / GB/T 27930 多帧报文最大支持 1785 字节");
    QTest::newRow("1786 bytes") << j1939 << local << false << message(0x18EF2080, j1939Payload(1786)) << sizeText;
    // Breaks both the size and the listen-only rule. The size text is expected, so the size must
    // be checked before the mode.
    QTest::newRow("1786 bytes listen-only") << j1939 << local << true << message(0x18EF2080, j1939Payload(1786)) << sizeText;
    QTest::newRow("listen-only") << j1939 << local << true << message(0x18EF2080, j1939Payload(9))
                                 << QStringLiteral("当前为只听模式，无法发送多帧报文");
    const QString shortText = QStringLiteral("多帧传输需要至少 9 字节的经典 CAN 数据报文");
    QTest::newRow("8 bytes") << j1939 << local << false << message(0x18EF2080, j1939Payload(8)) << shortText;
    QTest::newRow("fd") << j1939 << local << false << fd << shortText;
    QTest::newRow("remote") << j1939 << local << false << remote << shortText;
    const QString sourceText = QStringLiteral("多帧发送需要有效的源地址（00–FD），源地址 FE 可使用配置的本地节点地址");
    QTest::newRow("FE without local") << j1939 << QString() << false << message(0x18EF20FE, j1939Payload(9)) << sourceText;
    // Source FF is refused even though a local address is configured: the substitution applies to
    // FE and not to FF.
    QTest::newRow("FF") << j1939 << local << false << message(0x18EF20FF, j1939Payload(9)) << sourceText;
}

void TestJ1939Transport::refusals()
{
    QFETCH(QString, mode);
    QFETCH(QString, local);
    QFETCH(bool, listenOnly);
    QFETCH(CanFrame, frame);
    QFETCH(QString, text);
    Node node(transportSettings(mode, local, listenOnly));
    QString error;
    // canTransmit and startTransmit must give the same verdict and text, so that a caller asking
    // first gets the answer it would get when sending. A refusal is returned directly and raises
    // no transmitFinished.
    QVERIFY(!node.transport->canTransmit(frame, &error));
    QCOMPARE(error, text);
    error.clear();
    QVERIFY(!node.transport->startTransmit(frame, &error));
    QCOMPARE(error, text);
    QVERIFY(node.sent.isEmpty());
    QVERIFY(node.finished.isEmpty());
}

// The packet number is one byte, so 255 packets of 7 bytes give the limit of 1785. That size is
// 06F9 hex, sent as f9 06, followed by ff for the packet count.
void TestJ1939Transport::largestMessageIsAccepted()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(1785))));
    QCOMPARE(node.sentSince(0), QStringList{"0x1CEC2080 10 f9 06 ff ff 00 ef 00"});
}

void TestJ1939Transport::sourceFeStandsForTheLocalAddress()
{
    Node node;
    QCOMPARE(node.transport->transmitSource(0x18EF20FE), quint8(0x80));
    QVERIFY(node.transport->startTransmit(message(0x18EF20FE, j1939Payload(9))));
    QCOMPARE(Can::idText(node.sent[0].id, true), QStringLiteral("0x1CEC2080"));
    QString error;
    // The first message was given with source FE but occupies the pair 0x80 to 0x20. The busy
    // check must use the substituted address, or this second message would slip through.
    QVERIFY(!node.transport->startTransmit(message(0x18EF2080, j1939Payload(9)), &error));
    QCOMPARE(error, kBusyText);
}

// Packets on the wire carry no PGN, just source and destination, so two transfers between the same
// pair could not be told apart. A different PGN is therefore still refused, while a different
// destination is accepted.
void TestJ1939Transport::oneTransferPerSourceAndDestination()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    QString error;
    QVERIFY(!node.transport->startTransmit(message(0x18EE2080, j1939Payload(12)), &error));
    QCOMPARE(error, kBusyText);
    QVERIFY(node.transport->startTransmit(message(0x18EF2180, j1939Payload(9))));
    QCOMPARE(node.sent.size(), 2);
    QVERIFY(node.finished.isEmpty());
}

void TestJ1939Transport::cancelReportsEverySessionWithoutAbort()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    QVERIFY(node.transport->startTransmit(message(0x18EF2180, j1939Payload(10))));
    node.transport->cancel(QStringLiteral("x"));
    QCOMPARE(node.finished.size(), 2);
    QList<int> sizes;
    for (const auto &[frame, error] : node.finished) {
        QCOMPARE(error, QStringLiteral("x"));
        // A failed transfer reports zero transport frames, unlike a successful one, which reports
        // its packet count.
        QCOMPARE(frame.transportFrames, quint16(0));
        sizes.append(int(frame.data.size()));
    }
    // Sorted because the order in which cancelled transfers are reported is not part of what is
    // tested.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<int>{9, 10}));
    // Still just the two announcements: cancelling puts no Abort on the wire, and the long step
    // after it brings no second report.
    QCOMPARE(node.sent.size(), 2);
    node.advance(5000);
    QCOMPARE(node.finished.size(), 2);
}

// Both calls drop transfers in either direction without a report or an Abort. Here configure()
// hits one transmission and one reception, and reset() hits a new transmission.
void TestJ1939Transport::configureAndResetAreSilent()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    node.hear(0x1CEC8010, bytesOfHex("10 0900 02 FF 00EF00"));
    node.transport->configure(transportSettings(QStringLiteral("J1939"), QStringLiteral("80")));
    QVERIFY(node.transport->startTransmit(message(0x18EF2180, j1939Payload(9))));
    node.transport->reset();
    // Longer than the timeouts tested in this file, so a session that had survived would now show
    // itself by a report or an Abort.
    node.advance(5000);
    QVERIFY(node.finished.isEmpty());
    QCOMPARE(node.sent.size(), 3); // two announcements and the CTS to 0x10
    // The dropped transfer's confirmation changes nothing.
    node.transport->wireSent(node.sent[0]);
    QVERIFY(node.finished.isEmpty());
}

// When the adapter gives no reason, the transport supplies its own text so that a failure is never
// reported with an empty string, which would read as success.
void TestJ1939Transport::adapterRefusals_data()
{
    QTest::addColumn<QString>("adapterText");
    QTest::addColumn<QString>("reported");
    QTest::newRow("without text") << QString() << kPacketFailedText;
    QTest::newRow("with text") << QStringLiteral("CAN 总线关闭，未发送报文") << QStringLiteral("CAN 总线关闭，未发送报文");
}

void TestJ1939Transport::adapterRefusals()
{
    QFETCH(QString, adapterText);
    QFETCH(QString, reported);
    {
        // Refused later by the adapter.
        Node node;
        QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
        // A sequence number the transport did not issue stands for a frame of some other sender.
        // The return value tells the caller whether the frame belonged to a transfer here, and a
        // foreign one must leave the transfer running.
        CanFrame foreign = node.sent[0];
        foreign.transportSequence += 100;
        QVERIFY(!node.transport->wireFailed(foreign, adapterText));
        QVERIFY(node.transport->wireFailed(node.sent[0], adapterText));
        QCOMPARE(node.finished.size(), 1);
        QCOMPARE(node.finished[0].second, reported);
        // No Abort follows an adapter failure. The repeated report below returns false because the
        // session is already gone.
        QCOMPARE(node.sent.size(), 1);
        QVERIFY(!node.transport->wireFailed(node.sent[0], adapterText));
    }
    {
        // Refused at once by the send callback for a data packet.
        Node node;
        QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
        node.confirmLast();
        node.hear(0x1CEC8020, bytesOfHex("11 02 01 FFFF 00EF00"));
        // Set after the CTS and before the timer pass, so it is the first data packet that gets
        // refused. As that happens outside startTransmit, the failure comes through the signal.
        node.refuse = true;
        node.refuseText = adapterText;
        node.advance(0);
        QCOMPARE(node.finished.size(), 1);
        QCOMPARE(node.finished[0].second, reported);
    }
}

// When the announcement itself is refused, the error comes back from startTransmit and no session
// may stay behind. Otherwise the second attempt would fail as busy.
void TestJ1939Transport::refusedAnnouncementLeavesNoSession()
{
    Node node;
    node.refuse = true;
    node.refuseText = QStringLiteral("busy");
    QString error;
    QVERIFY(!node.transport->startTransmit(message(0x18EF2080, j1939Payload(9)), &error));
    QCOMPARE(error, QStringLiteral("busy"));
    node.refuse = false;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9)), &error));
    QVERIFY(node.finished.isEmpty());
}

void TestJ1939Transport::adapterTimeoutAborts()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    // The announcement is never confirmed here. The limit is 1250 ms, and the peer gets an Abort
    // although the adapter never confirmed the RTS.
    node.advance(1249);
    QVERIFY(node.finished.isEmpty());
    node.advance(1);
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, QStringLiteral("等待 CAN 适配器确认多帧数据包超时"));
    QCOMPARE(node.sentSince(1), QStringList{"0x1CEC2080 ff 03 ff ff ff 00 ef 00"});

    // Waiting for EndOfMsgACK after the last window.
    Node waiting;
    QVERIFY(waiting.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    waiting.confirmLast();
    waiting.hear(0x1CEC8020, bytesOfHex("11 02 01 FFFF 00EF00"));
    waiting.advance(0);
    waiting.confirmLast();
    waiting.advance(50);
    waiting.confirmLast();
    // The same 1250 ms limit, this time counted from the confirmation of the last packet, with a
    // different text.
    waiting.advance(1249);
    QVERIFY(waiting.finished.isEmpty());
    waiting.advance(1);
    QCOMPARE(waiting.finished.size(), 1);
    QCOMPARE(waiting.finished[0].second, QStringLiteral("等待 EndOfMsgACK 应答超时"));
}

// Byte 4 of the RTS limits the packets per CTS. With 2, the windows start at packets 1 and 3, and
// the last shrinks to the one packet left: 11 01 05. A limit of 0 is treated as 1, so each packet
// gets its own CTS. An empty entry means no answer.
void TestJ1939Transport::receiverAnswersEachWindow_data()
{
    QTest::addColumn<QByteArray>("rts");
    QTest::addColumn<QStringList>("answers");
    // 33 bytes, 5 packets, from 0x10 to the local 0x80: the answers after the RTS and each packet.
    QTest::newRow("window 2") << bytesOfHex("10 2100 05 02 00EF00")
                              << QStringList{"11 02 01", "", "11 02 03", "", "11 01 05", "13 21 00 05"};
    QTest::newRow("window byte 0") << bytesOfHex("10 2100 05 00 00EF00")
                                   << QStringList{"11 01 01", "11 01 02", "11 01 03", "11 01 04", "11 01 05",
                                                  "13 21 00 05"};
}

void TestJ1939Transport::receiverAnswersEachWindow()
{
    QFETCH(QByteArray, rts);
    QFETCH(QStringList, answers);
    Node node;
    const QByteArray data = j1939Payload(33);
    QStringList seen;
    const auto take = [&] {
        QStringList lines;
        for (const CanFrame &frame : std::as_const(node.sent)) {
            QCOMPARE(Can::idText(frame.id, true), QStringLiteral("0x1CEC1080"));
            QCOMPARE(frame.transportSequence, quint64(0));
            // An acknowledgement is cut to 11 characters, or four bytes, to show size and packet
            // count; other answers are cut to 8, or three bytes, to show the packets granted and
            // the next number.
            lines.append(payloadHex(frame).left(frame.data[0] == char(0x13) ? 11 : 8));
        }
        node.sent.clear();
        seen.append(lines.join(u'|'));
    };
    // Priority 6 on the announcement: the reassembled identifier takes it.
    QVERIFY(!node.hear(0x18EC8010, rts));
    take();
    std::optional<CanFrame> result;
    for (int sequence = 1; sequence <= 5; ++sequence) {
        // Each pause stays below the 750 ms limit of an addressed reception, while the whole
        // transfer takes 3500 ms. No timer pass runs, as the clock is moved directly.
        node.clock += 700;
        result = node.hear(0x1CEB8010, packet(sequence, data));
        // The message is returned by the very call that delivers packet 5; earlier packets yield
        // nothing.
        QCOMPARE(bool(result), sequence == 5);
        take();
    }
    QCOMPARE(seen, answers);
    QCOMPARE(node.sent.size(), 0);
    QCOMPARE(result->data, data);
    QCOMPARE(result->transportFrames, quint16(5));
    QCOMPARE(Can::idText(result->id, true), QStringLiteral("0x18EF8010"));
    QVERIFY(result->extended);
}

// Packet 3 arrives where 2 is due. The receiver answers with an Abort of reason 04 and forgets the
// transfer, so the later packets 2 to 5 produce neither a message nor another frame.
void TestJ1939Transport::packetOutOfOrderAborts()
{
    Node node;
    const QByteArray data = j1939Payload(33);
    node.hear(0x1CEC8010, bytesOfHex("10 2100 05 FF 00EF00"));
    node.hear(0x1CEB8010, packet(1, data));
    QVERIFY(!node.hear(0x1CEB8010, packet(3, data)));
    QCOMPARE(node.sentSince(1), QStringList{"0x1CEC1080 ff 04 ff ff ff 00 ef 00"});
    for (int sequence = 2; sequence <= 5; ++sequence)
        QVERIFY(!node.hear(0x1CEB8010, packet(sequence, data)));
    QCOMPARE(node.sent.size(), 2);
}

// Three faults are covered: 06FA hex is 1786 bytes, one too many; 10 bytes need two packets and
// not three; 8 bytes fit a single frame. They are answered with an Abort only when sent to the
// local address 0x80. An RTS to FF is ignored, as the global address cannot grant windows.
void TestJ1939Transport::invalidAnnouncements_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("rts");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("1786 bytes addressed") << 0x1CEC8010u << bytesOfHex("10 FA06 FF FF 00EF00")
                                          << QStringList{"0x1CEC1080 ff 03 ff ff ff 00 ef 00"};
    QTest::newRow("10 bytes in 3 addressed") << 0x1CEC8010u << bytesOfHex("10 0A00 03 FF 00EF00")
                                             << QStringList{"0x1CEC1080 ff 03 ff ff ff 00 ef 00"};
    QTest::newRow("8 bytes addressed") << 0x1CEC8010u << bytesOfHex("10 0800 02 FF 00EF00")
                                       << QStringList{"0x1CEC1080 ff 03 ff ff ff 00 ef 00"};
    QTest::newRow("1786 bytes observed") << 0x1CEC2010u << bytesOfHex("10 FA06 FF FF 00EF00") << QStringList{};
    QTest::newRow("10 bytes in 3 observed") << 0x1CEC2010u << bytesOfHex("10 0A00 03 FF 00EF00") << QStringList{};
    QTest::newRow("RTS to global") << 0x1CECFF10u << bytesOfHex("10 0900 02 FF 00EF00") << QStringList{};
}

void TestJ1939Transport::invalidAnnouncements()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, rts);
    QFETCH(QStringList, answers);
    Node node;
    node.hear(id, rts);
    QCOMPARE(node.sentSince(0), answers);
    const J1939::Identifier fields = J1939::unpack(id);
    const quint32 data = J1939::makeId(7, 0xEB00, fields.destination, fields.sourceAddress);
    // Feeding packets after the announcement shows that no session was opened, since none of them
    // may complete a message.
    for (int sequence = 1; sequence <= 3; ++sequence)
        QVERIFY(!node.hear(data, packet(sequence, j1939Payload(21))));
}

// The local node gives up 750 ms after the last packet and tells the sender. A transfer between
// two other nodes gets 1500 ms and ends silently, because this node has no part in it.
void TestJ1939Transport::silentReceptionsTimeOut_data()
{
    QTest::addColumn<quint32>("rtsId");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QStringList>("abort");
    QTest::newRow("addressed") << 0x1CEC8010u << 750 << QStringList{"0x1CEC1080 ff 03 ff ff ff 00 ef 00"};
    QTest::newRow("observed") << 0x1CEC2010u << 1500 << QStringList{};
}

void TestJ1939Transport::silentReceptionsTimeOut()
{
    QFETCH(quint32, rtsId);
    QFETCH(int, timeout);
    QFETCH(QStringList, abort);
    Node node;
    const QByteArray data = j1939Payload(20);
    const quint8 destination = J1939::unpack(rtsId).destination;
    const quint32 dataId = J1939::makeId(7, 0xEB00, destination, 0x10);
    node.hear(rtsId, bytesOfHex("10 1400 03 FF 00EF00"));
    node.hear(dataId, packet(1, data));
    // One CTS in the addressed case and nothing in the observed one, so the comparison below sees
    // just what the timeout adds.
    const int before = int(node.sent.size());
    node.advance(timeout - 1);
    QCOMPARE(node.sent.size(), before);
    node.advance(1);
    QCOMPARE(node.sentSince(before), abort);
    QVERIFY(!node.hear(dataId, packet(2, data)));
    QVERIFY(!node.hear(dataId, packet(3, data)));
}

// Nodes 0x10 and 0x20 talk while the local node is 0x80, so this node has to follow their CTS
// frames. After packets 1 to 3, a CTS naming packet 1 rewinds the expected number; without that,
// the repeated packet 1 would count as out of order. Eight packets pass in total, yet the result
// reports five and holds each byte once.
void TestJ1939Transport::observedTransferFollowsRetransmission()
{
    Node node;
    const QByteArray data = j1939Payload(33);
    node.hear(0x1CEC2010, bytesOfHex("10 2100 05 FF 00EF00"));
    node.hear(0x1CEC1020, bytesOfHex("11 05 01 FFFF 00EF00"));
    for (int sequence = 1; sequence <= 3; ++sequence)
        QVERIFY(!node.hear(0x1CEB2010, packet(sequence, data)));
    node.hear(0x1CEC1020, bytesOfHex("11 02 01 FFFF 00EF00"));
    QVERIFY(!node.hear(0x1CEB2010, packet(1, data)));
    QVERIFY(!node.hear(0x1CEB2010, packet(2, data)));
    node.hear(0x1CEC1020, bytesOfHex("11 03 03 FFFF 00EF00"));
    QVERIFY(!node.hear(0x1CEB2010, packet(3, data)));
    QVERIFY(!node.hear(0x1CEB2010, packet(4, data)));
    const std::optional<CanFrame> result = node.hear(0x1CEB2010, packet(5, data));
    QVERIFY(result);
    QCOMPARE(result->data, data);
    QCOMPARE(result->transportFrames, quint16(5));
    QVERIFY(node.sent.isEmpty());
}

void TestJ1939Transport::peerAbortEndsTransmission()
{
    Node node;
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    node.confirmLast();
    // Another PGN leaves the transfer alone.
    node.hear(0x1CEC8020, bytesOfHex("FF 02 FFFFFF 00EE00"));
    QVERIFY(node.finished.isEmpty());
    node.hear(0x1CEC8020, bytesOfHex("FF 02 FFFFFF 00EF00"));
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(node.finished[0].second, QStringLiteral("TP 连接中止（原因 2）"));
    // An Abort from the peer is not answered with another one.
    QCOMPARE(node.sent.size(), 1);
}

// Each row differs from a proper data packet in one property, such as its length, a flag or the
// data page bit that turns 1C into 1D. The reassembled row has a non-zero transportFrames, which
// marks a finished message and not a wire frame.
void TestJ1939Transport::framesOfOtherShapesAreIgnored_data()
{
    QTest::addColumn<CanFrame>("frame");
    CanFrame seven = message(0x1CEB8010, packet(1, j1939Payload(20)).left(7));
    CanFrame fd = message(0x1CEB8010, packet(1, j1939Payload(20)));
    fd.fd = true;
    CanFrame standard = message(0x1CEB8010 & 0x7FF, packet(1, j1939Payload(20)));
    standard.extended = false;
    CanFrame remote = message(0x1CEB8010, packet(1, j1939Payload(20)));
    remote.remote = true;
    CanFrame reassembled = message(0x1CEB8010, packet(1, j1939Payload(20)));
    reassembled.transportFrames = 1;
    QTest::newRow("7 bytes") << seven;
    QTest::newRow("fd") << fd;
    QTest::newRow("standard") << standard;
    QTest::newRow("remote") << remote;
    QTest::newRow("reassembled") << reassembled;
    QTest::newRow("data page") << message(0x1DEB8010, packet(1, j1939Payload(20)));
}

void TestJ1939Transport::framesOfOtherShapesAreIgnored()
{
    QFETCH(CanFrame, frame);
    Node node;
    const QByteArray data = j1939Payload(9);
    node.hear(0x1CEC8010, bytesOfHex("10 0900 02 FF 00EF00"));
    node.hear(0x1CEB8010, packet(1, data));
    node.sent.clear();
    // Packet 2 is the one the open transfer is waiting for. With that number a wrongly accepted
    // frame would complete the message, so the test could not pass by accident on a sequence
    // mismatch.
    frame.data[0] = char(2);
    // Handed over directly because hear() builds a plain frame and would lose the property under
    // test.
    QVERIFY(!node.transport->receive(frame));
    QVERIFY(node.sent.isEmpty());
    // The transfer goes on as if the frame had not come.
    QVERIFY(node.hear(0x1CEB8010, packet(2, data)));
}

// The result takes its priority from the announcement, here 6, though the packets have 7: that
// makes 0x18FEF110. Its time stamps are those of the last packet, 90 and 1090, not of the
// announcement.
void TestJ1939Transport::broadcastIsReassembled()
{
    Node node;
    const QByteArray data = j1939Payload(20, 0x40);
    QVERIFY(!node.hear(0x18ECFF10, bytesOfHex("20 1400 03 FF F1FE00")));
    QVERIFY(!node.hear(0x1CEBFF10, packet(1, data)));
    node.clock = 40;
    QVERIFY(!node.hear(0x1CEBFF10, packet(2, data)));
    node.clock = 90;
    const std::optional<CanFrame> result = node.hear(0x1CEBFF10, packet(3, data));
    QVERIFY(result);
    QCOMPARE(Can::idText(result->id, true), QStringLiteral("0x18FEF110"));
    QVERIFY(result->extended);
    QCOMPARE(result->data, data);
    QCOMPARE(result->transportFrames, quint16(3));
    QCOMPARE(result->monotonicMs, qint64(90));
    QCOMPARE(result->timestampMs, qint64(1090));
    QCOMPARE(result->transportSequence, quint64(0));
    QVERIFY(node.sent.isEmpty());
}

void TestJ1939Transport::listenOnlyNeverAnswers()
{
    // Two ways of having no voice on the bus: listen-only despite a local address, and no local
    // address at all.
    for (const CanSettings &channel : {transportSettings(QStringLiteral("J1939"), QStringLiteral("80"), true),
                                       transportSettings(QStringLiteral("GB/T 27930"), QString())}) {
        Node node(channel);
        const QByteArray data = j1939Payload(9);
        node.hear(0x1CEC8010, bytesOfHex("10 0900 02 01 00EF00"));
        node.hear(0x1CEB8010, packet(1, data));
        QVERIFY(node.hear(0x1CEB8010, packet(2, data)));
        // Three events that an addressed receiver would answer with an Abort: a wrong packet
        // count, a first packet numbered 2, and silence. None may put a frame on the wire or
        // report a failed response.
        node.hear(0x1CEC8010, bytesOfHex("10 0A00 03 FF 00EF00"));
        node.hear(0x1CEC8010, bytesOfHex("10 0900 02 01 00EF00"));
        node.hear(0x1CEB8010, packet(2, data));
        node.advance(5000);
        QVERIFY(node.sent.isEmpty());
        QVERIFY(node.responseFailures.isEmpty());
    }
}

// Crosses three ways of ending transfers with two things a slot may do to the transport while it
// is still inside the emitting call.
void TestJ1939Transport::slotsMayResetOrDeleteTheTransport_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("remove");
    for (const char *trigger : {"cancel", "timer", "abort"}) {
        QTest::addRow("%s, reset", trigger) << QString::fromLatin1(trigger) << false;
        QTest::addRow("%s, delete", trigger) << QString::fromLatin1(trigger) << true;
    }
}

void TestJ1939Transport::slotsMayResetOrDeleteTheTransport()
{
    QFETCH(QString, trigger);
    QFETCH(bool, remove);
    Node node;
    // Two transfers that end together: the second must not be reported after the first slot.
    QVERIFY(node.transport->startTransmit(message(0x18EF2080, j1939Payload(9))));
    // The reverse direction of the first transfer with the same PGN, so that one Abort from 0x20
    // to 0x80 concerns both.
    QVERIFY(node.transport->startTransmit(message(0x18EF8020, j1939Payload(9))));
    node.hear(0x1CEC7010, bytesOfHex("10 0900 02 FF 00EF00"));
    int reports = 0;
    // Connected after the recording slot of Node, so finished already has its entry when this one
    // resets or deletes the transport. Node itself and its lists outlive the deletion.
    QObject::connect(node.transport.get(), &J1939Transport::transmitFinished, node.transport.get(),
                     [&node, &reports, remove] {
                         ++reports;
                         if (remove)
                             node.transport.reset();
                         else
                             node.transport->reset();
                     });
    if (trigger == u"cancel")
        node.transport->cancel(QStringLiteral("x"));
    else if (trigger == u"timer")
        node.advance(1250);
    else
        node.hear(0x1CEC8020, bytesOfHex("FF 01 FFFFFF 00EF00"));
    // Two transfers ended but one report is right: after the first slot the transport must not go
    // on through sessions that were reset, nor touch its own members once deleted.
    QCOMPARE(reports, 1);
    QCOMPARE(node.finished.size(), 1);
    QCOMPARE(bool(node.transport), !remove);
    if (!remove) {
        node.advance(5000);
        QCOMPARE(reports, 1);
    }
}

void TestJ1939Transport::randomMessagesRoundTrip()
{
    // The fixed seed gives the same forty rounds on each run, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 40; ++round) {
        const bool broadcast = random.bounded(2) == 0;
        CanSettings first = transportSettings(QStringLiteral("GB/T 27930"), QStringLiteral("80"));
        CanSettings second = transportSettings(QStringLiteral("GB/T 27930"), QStringLiteral("20"));
        first.tpIntervalMs = second.tpIntervalMs = int(random.bounded(2)) * 5;
        Node a(first);
        Node b(second);
        // bounded(1777) yields 0 to 1776, so sizes run from 9 to 1785, the whole range
        // multi-packet messages allow.
        const int size = 9 + int(random.bounded(1785 - 9 + 1));
        QByteArray data(size, 0);
        for (char &byte : data)
            byte = char(random.bounded(256));
        // The sender always offers any window; the receiver is made to grant a random one.
        const int window = int(random.bounded(256));
        const quint32 id = broadcast ? J1939::makeId(6, 0xFEF1, 0xFF, 0xFE) : 0x18EF20FE;
        QVERIFY(a.transport->startTransmit(message(id, data)));
        QList<CanFrame> arrived;
        const auto deliver = [&](Node &from, Node &to) {
            bool moved = false;
            while (!from.sent.isEmpty()) {
                CanFrame frame = from.sent.takeFirst();
                // Plays the adapter: frames with a sequence are confirmed to their sender, while
                // receiver answers carry 0 and need no confirmation. The number is then cleared,
                // as it is local bookkeeping and not part of a frame on the bus.
                if (frame.transportSequence != 0)
                    from.transport->wireSent(frame);
                frame.transportSequence = 0;
                // The identifier has to be checked too, because data packet number 16 also begins
                // with 0x10. Overwriting its byte 4 would corrupt the payload.
                if (frame.data[0] == char(0x10) && J1939::unpack(frame.id).pgn == 0xEC00)
                    frame.data[4] = char(window);
                if (const std::optional<CanFrame> result = to.transport->receive(frame))
                    arrived.append(*result);
                moved = true;
            }
            return moved;
        };
        for (int step = 0; step < 100000 && a.finished.isEmpty(); ++step) {
            // A single | runs both directions in each step; with || the second would be skipped
            // whenever the first had moved a frame.
            const bool moved = deliver(a, b) | deliver(b, a);
            // Time moves just when no frame is under way, one millisecond at a time, so gaps are
            // honoured without timeouts being jumped over. The step limit ends the loop if a
            // transfer gets stuck.
            if (!moved) {
                b.advance(1);
                a.advance(1);
            }
        }
        QCOMPARE(a.finished.size(), 1);
        QCOMPARE(a.finished[0].second, QString());
        // Rounds up to whole packets: 9 bytes give 15 / 7 = 2, and 1785 give 1791 / 7 = 255.
        QCOMPARE(a.finished[0].first.transportFrames, quint16((size + 6) / 7));
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived[0].data, data);
        QCOMPARE(arrived[0].transportFrames, quint16((size + 6) / 7));
        // The message was sent with source FE; the receiver has to see the configured address
        // 0x80.
        QCOMPARE(J1939::unpack(arrived[0].id).sourceAddress, quint8(0x80));
        QVERIFY(b.finished.isEmpty());
    }
}

void TestJ1939Transport::ownTimerDrivesTransfers()
{
    // The monotonic clock and the transport's own timer, with confirmations from the event loop.
    J1939Transport *transport = nullptr;
    QList<CanFrame> sent;
    J1939Transport owned(
        [&](const CanFrame &frame, QString *) {
            sent.append(frame);
            // Queued, so that the confirmation arrives after the send callback has returned, as it
            // would from a real adapter. The frame is captured by value because the reference ends
            // with the callback.
            QMetaObject::invokeMethod(transport, [transport, frame] { transport->wireSent(frame); },
                                      Qt::QueuedConnection);
            return true;
        },
        nullptr, nullptr);
    // The callback reads this pointer, so it must be set before startTransmit sends the first
    // frame.
    transport = &owned;
    owned.configure(transportSettings(QStringLiteral("GB/T 27930"), QStringLiteral("10")));
    QList<QString> results;
    QObject::connect(&owned, &J1939Transport::transmitFinished, &owned,
                     [&](const CanFrame &, const QString &error) { results.append(error); });
    QVERIFY(owned.startTransmit(message(J1939::makeId(6, 0xFEF1, 0xFF, 0x10), j1939Payload(20))));
    // Runs the event loop until one empty error text, meaning success, has been recorded. Four
    // frames follow from that: the announcement and three packets.
    QTRY_COMPARE(results, QList<QString>{QString()});
    QCOMPARE(sent.size(), 4);
    // A reception of an RTS with no packets after it is dropped by the timer: an Abort follows.
    sent.clear();
    CanFrame rts = message(0x1CEC1020, bytesOfHex("10 0900 02 FF 00EF00"));
    owned.receive(rts);
    QCOMPARE(sent.size(), 1);
    // The limit for an addressed reception is 750 ms of real time here; 3000 leaves room for a
    // slow machine. The first frame was the CTS, the second is the Abort.
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 2, 3000);
    QCOMPARE(payloadHex(sent[1]), QStringLiteral("ff 03 ff ff ff 00 ef 00"));
}

TMSL_TEST_GUILESS_MAIN(TestJ1939Transport)
#include "tst_j1939_transport.moc"
