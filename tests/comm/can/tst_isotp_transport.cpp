/*
 * Checks IsoTpTransport, which cuts long messages into CAN frames and joins received frames into
 * messages, without any bus. A Rig plays the adapter: it captures each frame the transport sends,
 * can refuse it, and supplies a clock that moves when the test says so. A transmission advances on
 * three inputs, namely the adapter's confirmation of the last frame, the peer's flow control, and
 * a timer pass, so most cases feed these in a chosen order and look at the captured frames.
 * Receptions are fed frame by frame through receive(), which returns a message once it is
 * complete. The final case connects two rigs and sends random messages across.
 */
#include "comm/can/isotp_transport.h"

#include "core/text/vocabulary.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QRandomGenerator>

#include <functional>
#include <memory>

using namespace tmsl;

namespace {

// The defaults describe a tester that sends on 7E0 and listens on 7E8, on classic CAN, with short
// frames filled up with CC.
CanSettings isoTpSettings(const QString &pairs = QStringLiteral("7E0:7E8"), const QString &role = IsoTpRole::Tester.toString(),
                          const QString &padding = QStringLiteral("0xCC"), bool fd = false)
{
    CanSettings settings;
    settings.transport = CanTransportMode::IsoTp.toString();
    settings.isoTpPairs = pairs;
    settings.isoTpRole = role;
    settings.isoTpPadding = padding;
    settings.fd = fd;
    return settings;
}

CanFrame frameOf(quint32 id, const QByteArray &data, bool fd = false)
{
    CanFrame frame;
    frame.id = id;
    // Identifiers above 7FF do not fit in 11 bits, so 18DA10F1 becomes an extended frame while 7E8
    // stays a standard one.
    frame.extended = id > 0x7FF;
    frame.fd = fd;
    frame.data = data;
    return frame;
}

// Bytes that count upwards and wrap after FF. With a start value a piece continues an earlier one:
// isoTpPayload(31, 62) follows directly on isoTpPayload(62).
QByteArray isoTpPayload(int length, int start = 0)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char((start + i) & 0xFF);
    return bytes;
}

// One transport with a capturing send callback that refuses by script and a manual clock.
class Rig {
public:
    explicit Rig(const CanSettings &settings = isoTpSettings())
    {
        transport = new IsoTpTransport(
            [this](const CanFrame &frame, QString *error) {
                // Recorded before the refusal is decided, so refused frames are in the list too. A
                // test that counts sent frames has to allow for that.
                sent.append(frame);
                if (onSend)
                    onSend(frame);
                if (refusals.isEmpty())
                    return true;
                // Each send uses up one entry, and once the list is empty frames are accepted
                // again.
                const std::optional<QString> refusal = refusals.takeFirst();
                if (!refusal)
                    return true;
                *error = *refusal;
                return false;
            },
            [this] { return now; });
        QObject::connect(transport, &IsoTpTransport::transmitFinished,
                         [this](const CanFrame &message, const QString &error) {
                             // Record first, call the hook second: the hook may delete the
                             // transport, and the result must be on file by then.
                             finished.append({message, error});
                             if (onFinished)
                                 onFinished();
                         });
        QObject::connect(transport, &IsoTpTransport::responseFailed,
                         [this](const QString &error) { responseFailures.append(error); });
        configured = transport->configure(settings, &configureError);
    }
    // The pointer turns null when a test has deleted the transport itself, and deleting null does
    // nothing.
    ~Rig() { delete transport.data(); }

    // Moves the clock and runs the timer pass directly, so a case that spans seconds takes no real
    // time.
    void at(qint64 time)
    {
        now = time;
        transport->processTimers();
    }
    // Hands back the recorded frame as it was sent, including its transportSequence, which ties
    // the confirmation to a transmission. At least one frame must have been sent.
    void confirmLast() { transport->wireSent(sent.last()); }
    QByteArray lastBytes() const { return sent.isEmpty() ? QByteArray() : sent.last().data; }

    // Watches the object without owning it in the C++ sense; the destructor deletes it explicitly.
    QPointer<IsoTpTransport> transport;
    // Milliseconds, read by the transport through its clock callback. Setting it directly moves
    // time without running the timers.
    qint64 now = 0;
    bool configured = false;
    QString configureError;
    QList<CanFrame> sent;
    // One entry per send: a text (possibly empty) refuses, none accepts; an empty list accepts.
    QList<std::optional<QString>> refusals;
    std::function<void(const CanFrame &)> onSend;
    std::function<void()> onFinished;
    // An empty text marks success, any other text is the reason for the failure.
    QList<QPair<CanFrame, QString>> finished;
    QStringList responseFailures;
};

} // namespace

class TestIsoTpTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void configureChecksSettings_data();
    void configureChecksSettings();
    void goldenTransfer();
    void flowControlSentByEcu_data();
    void flowControlSentByEcu();
    void lengthBoundaries_data();
    void lengthBoundaries();
    void canTransmitRules_data();
    void canTransmitRules();
    void flowControlBeforeConfirmation();
    void timerRunsThePass();
    void blockSizeThenSilenceTimesOut();
    void separationTimeCountsFromConfirmation_data();
    void separationTimeCountsFromConfirmation();
    void waitsAreLimitedInARow();
    void transmissionFailures_data();
    void transmissionFailures();
    void refusedFirstFrameLeavesNothing_data();
    void refusedFirstFrameLeavesNothing();
    void busyChannelsAreRefused();
    void cancelAndReset();
    void slotsMayResetOrDelete_data();
    void slotsMayResetOrDelete();
    void receptionEdgeCases_data();
    void receptionEdgeCases();
    void ownTransmissionEchoIsIgnored();
    void refusedFlowControlIsReported();
    void roundTrip_data();
    void roundTrip();
};

// A configuration can be valid and still leave the transport disabled, as the first row shows:
// another transport mode is no error, but ISO-TP then manages no frame.
void TestIsoTpTransport::configureChecksSettings_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("error");
    QTest::newRow("other transport") << CanTransportMode::J1939.toString() << "7E0:7E8" << IsoTpRole::Tester.toString() << ""
                                     << true << false << "";
    QTest::newRow("tester") << CanTransportMode::IsoTp.toString() << "7E0:7E8" << IsoTpRole::Tester.toString() << "" << true
                            << true << "";
    QTest::newRow("bad rules") << CanTransportMode::IsoTp.toString() << "7E0:" << IsoTpRole::Tester.toString() << ""
                               << false << false << "ISO-TP 通道配对规则无效：7E0:";
    // FE lies just above FD, the last address a node may have.
    QTest::newRow("bad address") << CanTransportMode::IsoTp.toString() << "18DA" << IsoTpRole::Ecu.toString() << "FE"
                                 << false << false
                                 << "本地节点地址无效：FE（请输入 00–FD 的十六进制地址，或留空仅监听）";
    QTest::newRow("no rules") << CanTransportMode::IsoTp.toString() << "" << IsoTpRole::Tester.toString() << "" << false
                              << false << "启用 ISO-TP 时请配置至少一条通道配对规则（如 7E0:7E8 或 18DA）";
    // The address here is a single space, which counts as none.
    QTest::newRow("ecu without address") << CanTransportMode::IsoTp.toString() << "18DA" << IsoTpRole::Ecu.toString() << " "
                                         << false << false << "ISO-TP 模拟节点使用 18DA 通道时请配置本地节点地址";
}

void TestIsoTpTransport::configureChecksSettings()
{
    QFETCH(QString, transport);
    QFETCH(QString, pairs);
    QFETCH(QString, role);
    QFETCH(QString, address);
    QFETCH(bool, ok);
    QFETCH(bool, enabled);
    QFETCH(QString, error);
    // A working configuration first, so a failure must leave it disabled and empty.
    Rig rig;
    QVERIFY(rig.configured);
    // A transmission in progress shows what configure() does to running work: it is dropped
    // without a transmitFinished, whether the new settings are good or bad.
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(20))));
    CanSettings settings = isoTpSettings(pairs, role);
    settings.transport = transport;
    settings.localAddress = address;
    QString text;
    QCOMPARE(rig.transport->configure(settings, &text), ok);
    QCOMPARE(text, error);
    // After a failure even 7E0, which the first configuration managed, must no longer be claimed.
    QCOMPARE(rig.transport->managesTransmit(frameOf(0x7E0, isoTpPayload(2))), enabled);
    QCOMPARE(rig.transport->transmissionCount(), 0);
    QVERIFY(rig.finished.isEmpty());
}

// Sends 20 bytes as three frames: 6 in the first frame and 7 in each of two consecutive frames,
// since 6 + 7 + 7 = 20. Each consecutive frame waits for the confirmation of the frame before it.
void TestIsoTpTransport::goldenTransfer()
{
    Rig rig;
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(20))));
    QCOMPARE(rig.sent.size(), 1);
    const CanFrame first = rig.sent.first();
    // The 1 in the top half-byte marks a first frame, and the remaining 014 is the total length,
    // 20.
    QCOMPARE(first.data, QByteArray::fromHex("10140001 02030405"));
    QCOMPARE(first.id, 0x7E0u);
    QVERIFY(first.isoTp);
    // Frames of a transmission carry a non-zero number, by which a confirmation finds its way
    // back.
    QVERIFY(first.transportSequence != 0);
    QCOMPARE(first.monotonicMs, -1);

    rig.now = 3;
    // 30 means continue to send, and the two zeros mean no limit on the block and no gap between
    // frames.
    QVERIFY(!rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("300000CCCCCCCCCC"))));
    rig.at(3);
    QCOMPARE(rig.sent.size(), 1); // the first frame is not confirmed yet
    rig.now = 4;
    rig.confirmLast();
    rig.at(4);
    QCOMPARE(rig.sent.size(), 2);
    QCOMPARE(rig.lastBytes(), QByteArray::fromHex("21060708090A0B0C"));
    rig.confirmLast();
    rig.at(4);
    QCOMPARE(rig.sent.size(), 3);
    QCOMPARE(rig.lastBytes(), QByteArray::fromHex("220D0E0F10111213"));
    // The last frame has been handed over, but the message is not finished until that frame is
    // confirmed too.
    QVERIFY(rig.finished.isEmpty());
    rig.confirmLast();
    QCOMPARE(rig.finished.size(), 1);
    QCOMPARE(rig.finished.first().second, QString());
    // One first frame and two consecutive frames.
    QCOMPARE(rig.finished.first().first.transportFrames, quint16(3));
    QVERIFY(rig.finished.first().first.isoTp);
    // The owner gets its whole message back, not the last piece.
    QCOMPARE(rig.finished.first().first.data, isoTpPayload(20));
    QCOMPARE(rig.transport->transmissionCount(), 0);
}

// A gap of -1 keeps the default setting. The expected bytes are type, block size and gap, so
// 300005 asks for frames 5 ms apart.
void TestIsoTpTransport::flowControlSentByEcu_data()
{
    QTest::addColumn<QString>("padding");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray classicFirst = QByteArray::fromHex("10140001 02030405");
    QTest::newRow("classic padded") << "0xCC" << false << -1 << QByteArray::fromHex("300000CCCCCCCCCC");
    QTest::newRow("classic unpadded") << "不填充" << false << -1 << QByteArray::fromHex("300000");
    QTest::newRow("fd padded") << "0xCC" << true << -1 << QByteArray::fromHex("300000CCCCCCCCCC");
    QTest::newRow("fd unpadded") << "不填充" << true << -1 << QByteArray::fromHex("300000");
    QTest::newRow("gap 5") << "0xCC" << false << 5 << QByteArray::fromHex("300005CCCCCCCCCC");
    // 500 ms cannot be expressed in the gap byte. The largest value in milliseconds is 7F, which
    // is 127.
    QTest::newRow("gap clamped") << "0xFF" << false << 500 << QByteArray::fromHex("30007FFFFFFFFFFF");
}

void TestIsoTpTransport::flowControlSentByEcu()
{
    QFETCH(QString, padding);
    QFETCH(bool, fd);
    QFETCH(int, gap);
    QFETCH(QByteArray, expected);
    CanSettings settings = isoTpSettings(QStringLiteral("7E0:7E8"), IsoTpRole::Ecu.toString(), padding, fd);
    if (gap >= 0)
        settings.tpIntervalMs = gap;
    Rig rig(settings);
    QVERIFY(rig.configured);
    // The FD first frame announces 064, that is 100 bytes, and carries 62 of them, which with its
    // two header bytes fills a 64-byte frame.
    const QByteArray first = fd ? QByteArray::fromHex("1064") + isoTpPayload(62) : QByteArray::fromHex("10140001 02030405");
    QVERIFY(!rig.transport->receive(frameOf(0x7E0, first, fd)));
    QCOMPARE(rig.sent.size(), 1);
    const CanFrame flowControl = rig.sent.first();
    // The ECU receives on 7E0 and so answers on the partner identifier.
    QCOMPARE(flowControl.id, 0x7E8u);
    QCOMPARE(flowControl.fd, fd);
    QCOMPARE(flowControl.data, expected);
    // Zero, as a flow control belongs to no transmission and nothing waits for its confirmation.
    QCOMPARE(flowControl.transportSequence, quint64(0));
    QVERIFY(flowControl.isoTp);
    QCOMPARE(rig.transport->receptionCount(), 1);
}

// Lengths on both sides of each change of header. The header takes space from the data, so
// dataBytes plus the header gives the whole frame in each row.
void TestIsoTpTransport::lengthBoundaries_data()
{
    QTest::addColumn<bool>("fd");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<int>("wireLength");
    QTest::newRow("classic 7") << false << 7 << QByteArray::fromHex("07") << 7 << 8;
    // Seven bytes fit behind a one-byte header; the eighth forces a first frame with two header
    // bytes and 6 of data.
    QTest::newRow("classic 8") << false << 8 << QByteArray::fromHex("1008") << 6 << 8;
    // Long FD single frames start with a zero byte followed by the length, so 62 is the most that
    // fits in 64 bytes.
    QTest::newRow("fd 62") << true << 62 << QByteArray::fromHex("003E") << 62 << 64;
    QTest::newRow("fd 63") << true << 63 << QByteArray::fromHex("103F") << 62 << 64;
    QTest::newRow("4095") << false << 4095 << QByteArray::fromHex("1FFF") << 6 << 8;
    // 4095 is the largest number in 12 bits. From 4096 on that field is zero and a 32-bit length
    // follows, which leaves 2 bytes for data.
    QTest::newRow("4096") << false << 4096 << QByteArray::fromHex("100000001000") << 2 << 8;
    QTest::newRow("16384") << false << 16384 << QByteArray::fromHex("100000004000") << 2 << 8;
}

void TestIsoTpTransport::lengthBoundaries()
{
    QFETCH(bool, fd);
    QFETCH(int, length);
    QFETCH(QByteArray, header);
    QFETCH(int, dataBytes);
    QFETCH(int, wireLength);
    Rig rig(isoTpSettings(QStringLiteral("7E0:7E8"), IsoTpRole::Tester.toString(), QStringLiteral("0xCC"), fd));
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(length), fd)));
    const QByteArray wire = rig.sent.first().data;
    QCOMPARE(wire.size(), wireLength);
    QCOMPARE(wire.left(header.size()), header);
    QCOMPARE(wire.mid(header.size(), dataBytes), isoTpPayload(dataBytes));
}

// An empty error marks a permitted message. The limits come in pairs, such as 16384 bytes accepted
// and 16385 refused.
void TestIsoTpTransport::canTransmitRules_data()
{
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<bool>("listenOnly");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<QString>("error");
    const QString pairs = IsoTp::DefaultPairs.toString();
    QTest::newRow("unmanaged id") << pairs << false << 0x123u << 3 << false << "ISO-TP 未配置报文 ID 0x123 的通道";
    QTest::newRow("empty payload") << pairs << false << 0x7E0u << 0 << false << "ISO-TP 报文载荷不能为空";
    QTest::newRow("16385 bytes") << pairs << false << 0x7E0u << 16385 << false << "ISO-TP 报文最大支持 16384 字节";
    QTest::newRow("listen only") << pairs << true << 0x7E0u << 3 << false << "当前为只听模式，无法发送报文";
    QTest::newRow("fd on classic") << pairs << false << 0x7E0u << 3 << true
                                   << "通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）";
    QTest::newRow("functional single") << pairs << false << 0x7DFu << 7 << false << "";
    // A functional identifier addresses several nodes at once. Seven bytes go out as a single
    // frame, while eight would need a flow control.
    QTest::newRow("functional multi") << pairs << false << 0x7DFu << 8 << false
                                      << "ISO-TP 功能寻址不支持发送多帧报文，请使用物理寻址 ID";
    // This identifier lies in the response range, but no partner is configured to send flow
    // control for it. The same identifier can still send 7 bytes, as the next row shows.
    QTest::newRow("no flow-control partner") << "7DF:7F0-7FF" << false << 0x7F5u << 8 << false
                                             << "ISO-TP 多帧发送需要为 ID 0x7F5 配置配对的流控响应 ID";
    QTest::newRow("no partner, single frame") << "7DF:7F0-7FF" << false << 0x7F5u << 7 << false << "";
    QTest::newRow("16384 bytes") << pairs << false << 0x7E0u << 16384 << false << "";
    QTest::newRow("normal fixed") << pairs << false << 0x18DA10F1u << 100 << false << "";
}

void TestIsoTpTransport::canTransmitRules()
{
    QFETCH(QString, pairs);
    QFETCH(bool, listenOnly);
    QFETCH(quint32, id);
    QFETCH(int, length);
    QFETCH(bool, fd);
    QFETCH(QString, error);
    CanSettings settings = isoTpSettings(pairs);
    settings.listenOnly = listenOnly;
    Rig rig(settings);
    QVERIFY2(rig.configured, qPrintable(rig.configureError));
    const CanFrame message = frameOf(id, isoTpPayload(length), fd);
    QString text;
    QCOMPARE(rig.transport->canTransmit(message, &text), error.isEmpty());
    QCOMPARE(text, error);
    // startTransmit applies the same rules and sends nothing when they fail.
    text.clear();
    QCOMPARE(rig.transport->startTransmit(message, &text), error.isEmpty());
    QCOMPARE(text, error);
    // A long message also shows one frame here, because the rest waits for confirmation and flow
    // control.
    QCOMPARE(rig.sent.size(), error.isEmpty() ? 1 : 0);
}

// The flow control overtakes the confirmation of the first frame. It has to be remembered, and
// sending goes on when the confirmation arrives.
void TestIsoTpTransport::flowControlBeforeConfirmation()
{
    Rig rig;
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(20))));
    rig.now = 10;
    rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("300000")));
    rig.at(20);
    QCOMPARE(rig.sent.size(), 1);
    rig.now = 30;
    rig.confirmLast();
    // The gap is zero, so the next frame is due at the very time of the confirmation, not at the
    // time 10 of the flow control.
    QCOMPARE(rig.transport->nextWake(), std::optional<qint64>(30));
    rig.at(30);
    QCOMPARE(rig.sent.size(), 2);
    QCOMPARE(rig.lastBytes().left(1), QByteArray::fromHex("21"));
}

// The one case that leaves the timer pass to the transport's own timer, which needs the event
// loop. The rig's clock stays at 0 throughout.
void TestIsoTpTransport::timerRunsThePass()
{
    Rig rig;
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(20))));
    rig.confirmLast();
    rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("300000")));
    // The first consecutive frame is due at once, so the armed timer fires on the next event pass.
    QTRY_COMPARE(rig.sent.size(), 2);
    QCOMPARE(rig.lastBytes(), QByteArray::fromHex("21060708090A0B0C"));
}

// The peer allows three frames and then falls silent. The 60 bytes would need eight consecutive
// frames, so the transmission is stuck halfway.
void TestIsoTpTransport::blockSizeThenSilenceTimesOut()
{
    Rig rig;
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(60))));
    rig.confirmLast();
    // The second byte is the block size: after 3 frames the sender has to stop and await another
    // flow control.
    rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("300300")));
    for (int i = 0; i < 3; ++i) {
        rig.at(i);
        QCOMPARE(rig.sent.size(), 2 + i);
        rig.now = i + 1;
        rig.confirmLast();
    }
    // Three CFs went out; the block is over, so the next FC is awaited from the last confirmation.
    rig.at(100);
    QCOMPARE(rig.sent.size(), 4);
    // The third consecutive frame was confirmed at 3, and 1000 ms of patience end at 1003. At 1002
    // nothing has failed yet.
    QCOMPARE(rig.transport->nextWake(), std::optional<qint64>(1003));
    rig.at(1002);
    QVERIFY(rig.finished.isEmpty());
    rig.at(1003);
    QCOMPARE(rig.finished.size(), 1);
    QCOMPARE(rig.finished.first().second, QStringLiteral("等待 ISO-TP 对端流控超时"));
    QCOMPARE(rig.finished.first().first.data, isoTpPayload(60));
    // A failed message reports no frame count, although four frames went out, and still carries
    // its full payload.
    QCOMPARE(rig.finished.first().first.transportFrames, quint16(0));
}

// Values up to 7F are milliseconds. F5 means 500 microseconds and is rounded up to 1 ms, while 80
// is a reserved value and is treated as the longest gap, 127 ms.
void TestIsoTpTransport::separationTimeCountsFromConfirmation_data()
{
    QTest::addColumn<QByteArray>("flowControl");
    QTest::addColumn<int>("gap");
    QTest::newRow("0xF5") << QByteArray::fromHex("3000F5") << 1;
    QTest::newRow("0x80") << QByteArray::fromHex("300080") << 127;
    QTest::newRow("5") << QByteArray::fromHex("300005") << 5;
    QTest::newRow("0") << QByteArray::fromHex("300000") << 0;
}

void TestIsoTpTransport::separationTimeCountsFromConfirmation()
{
    QFETCH(QByteArray, flowControl);
    QFETCH(int, gap);
    Rig rig;
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
    rig.now = 10;
    rig.confirmLast();
    rig.transport->receive(frameOf(0x7E8, flowControl));
    // The first CF after the flow control goes at the next timer pass.
    QCOMPARE(rig.transport->nextWake(), std::optional<qint64>(10));
    rig.at(10);
    QCOMPARE(rig.sent.size(), 2);
    for (int frame = 3; frame <= 4; ++frame) {
        // Confirming 7 ms after the send separates the two possible starting points. With a gap of
        // 5 and a frame sent at 10, the confirmation at 17 makes the next one due at 22, not at
        // 15.
        const qint64 confirmed = rig.now + 7;
        rig.now = confirmed;
        rig.confirmLast();
        QCOMPARE(rig.transport->nextWake(), std::optional<qint64>(confirmed + gap));
        // With no gap there is no moment between the confirmation and the due time that could be
        // tested.
        if (gap > 0) {
            rig.at(confirmed + gap - 1);
            QCOMPARE(rig.sent.size(), frame - 1);
        }
        rig.at(confirmed + gap);
        QCOMPARE(rig.sent.size(), frame);
    }
}

// Ten waits in a row are tolerated and the eleventh ends the transmission. Here ten waits, one
// permission and ten more waits pass.
void TestIsoTpTransport::waitsAreLimitedInARow()
{
    Rig rig;
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
    rig.confirmLast();
    const CanFrame wait = frameOf(0x7E8, QByteArray::fromHex("310000"));
    for (int i = 0; i < 10; ++i) {
        // Each wait arrives 900 ms after the last, within the 1000 ms limit. Together they take 9
        // seconds, so each one must restart the time-out.
        rig.now += 900;
        rig.transport->receive(wait);
    }
    QVERIFY(rig.finished.isEmpty());
    // A continue-to-send with block size 1 starts the count afresh.
    rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("300100")));
    rig.at(rig.now);
    QCOMPARE(rig.sent.size(), 2);
    // With the one-frame block sent and confirmed, the transport is waiting for a flow control
    // again, which is when waits count.
    rig.confirmLast();
    for (int i = 0; i < 10; ++i)
        rig.transport->receive(wait);
    QVERIFY(rig.finished.isEmpty());
    rig.transport->receive(wait);
    QCOMPARE(rig.finished.size(), 1);
    QCOMPARE(rig.finished.first().second, QStringLiteral("ISO-TP 对端连续等待流控超过上限 (FC.WT)"));
}

// Each scenario stops a 30-byte message in another way, and afterwards the same clean-up is
// expected of all of them.
void TestIsoTpTransport::transmissionFailures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("error");
    QTest::newRow("overflow") << "overflow" << "ISO-TP 对端接收缓冲区溢出 (FC.OVFLW)";
    QTest::newRow("unconfirmed") << "unconfirmed" << "等待 CAN 适配器确认 ISO-TP 数据包超时";
    QTest::newRow("late flow control") << "late" << "等待 ISO-TP 对端流控超时";
    QTest::newRow("cf refused without text") << "refusedEmpty" << "ISO-TP 数据包发送失败";
    QTest::newRow("cf refused with text") << "refusedText" << "总线忙";
    QTest::newRow("adapter refusal") << "adapterFailed" << "适配器拒绝";
    QTest::newRow("adapter refusal without text") << "adapterFailedEmpty" << "ISO-TP 数据包发送失败";
}

void TestIsoTpTransport::transmissionFailures()
{
    QFETCH(QString, scenario);
    QFETCH(QString, error);
    Rig rig;
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
    if (scenario == u"unconfirmed") {
        // The first frame was sent at 0, so its confirmation may take until just before 1000.
        rig.at(999);
        QVERIFY(rig.finished.isEmpty());
        rig.at(1000);
    } else if (scenario.startsWith(u"adapterFailed")) {
        // A frame without a transportSequence is not claimed, and the transmission on the same
        // identifier stays untouched.
        QVERIFY(!rig.transport->wireFailed(frameOf(0x7E0, {}), QStringLiteral("x"))); // no token
        QVERIFY(rig.transport->wireFailed(rig.sent.last(), scenario == u"adapterFailed" ? error : QString()));
    } else {
        rig.confirmLast();
        if (scenario == u"late") {
            // No timer pass has run here. The flow control itself must be recognised as late when
            // it arrives exactly at the limit.
            rig.now = 1000;
            rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("300000")));
        } else if (scenario == u"overflow") {
            rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("320000")));
        } else {
            // Set after the first frame has gone out, so the refusal meets the first consecutive
            // frame.
            rig.refusals = {scenario == u"refusedEmpty" ? QString() : error};
            rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("300000")));
            rig.at(0);
            // The refused frame counts among the sent ones, because the rig records before it
            // refuses.
            QCOMPARE(rig.sent.size(), 2);
        }
    }
    QCOMPARE(rig.finished.size(), 1);
    QCOMPARE(rig.finished.first().second, error);
    QCOMPARE(rig.finished.first().first.data, isoTpPayload(30));
    // On failure the message comes back without the isoTp mark that a completed one carries.
    QVERIFY(!rig.finished.first().first.isoTp);
    QCOMPARE(rig.transport->transmissionCount(), 0);
    // The flow-control identifier is free again.
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
}

void TestIsoTpTransport::refusedFirstFrameLeavesNothing_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("error");
    QTest::newRow("with text") << "适配器忙" << "适配器忙";
    // An empty text is still a refusal, and the general text takes its place.
    QTest::newRow("without text") << "" << "ISO-TP 数据包发送失败";
}

// When the very first frame is refused, startTransmit() reports it directly. There must be no
// transmitFinished on top, or the owner would hear of one failure twice.
void TestIsoTpTransport::refusedFirstFrameLeavesNothing()
{
    QFETCH(QString, refusal);
    QFETCH(QString, error);
    Rig rig;
    rig.refusals = {refusal};
    QString text;
    QVERIFY(!rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30)), &text));
    QCOMPARE(text, error);
    QCOMPARE(rig.transport->transmissionCount(), 0);
    // Far beyond every time limit, to show that no deadline was left behind.
    rig.at(5000);
    QVERIFY(rig.finished.isEmpty());
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
}

void TestIsoTpTransport::busyChannelsAreRefused()
{
    // Data on 0x7E8 and on 0x7E1 both await their flow control on 0x7E0.
    Rig rig(isoTpSettings(QStringLiteral("7E0:7E8 7E1:7E0")));
    QVERIFY2(rig.configured, qPrintable(rig.configureError));
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E8, isoTpPayload(30))));
    QString text;
    // One identifier carries one message at a time, so even a short message has to wait.
    QVERIFY(!rig.transport->startTransmit(frameOf(0x7E8, isoTpPayload(3)), &text));
    QCOMPARE(text, QStringLiteral("此 ISO-TP 通道已有正在发送的报文"));
    text.clear();
    // The identifier differs, but both messages would await flow control on 7E0, and an arriving
    // one could not be assigned to either.
    QVERIFY(!rig.transport->startTransmit(frameOf(0x7E1, isoTpPayload(30)), &text));
    QCOMPARE(text, QStringLiteral("此 ISO-TP 通道已有正在发送的报文"));
    // A single frame on the other identifier awaits no flow control.
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E1, isoTpPayload(3))));
    QCOMPARE(rig.sent.size(), 2);
}

// cancel() reports each transmission with the given text; reset() drops everything without a
// signal.
void TestIsoTpTransport::cancelAndReset()
{
    Rig rig(isoTpSettings(IsoTp::DefaultPairs.toString()));
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E1, isoTpPayload(3))));
    QVERIFY(rig.transport->startTransmit(frameOf(0x18DA10F1, isoTpPayload(100))));
    // The 3-byte message counts as well, because a single frame stays pending until it is
    // confirmed.
    QCOMPARE(rig.transport->transmissionCount(), 3);
    rig.transport->cancel(QStringLiteral("x"));
    QCOMPARE(rig.finished.size(), 3);
    for (const auto &finished : rig.finished)
        QCOMPARE(finished.second, QStringLiteral("x"));
    QCOMPARE(rig.transport->transmissionCount(), 0);
    // With nothing pending there is no time to wake up for.
    QVERIFY(!rig.transport->nextWake());

    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
    // Opens a reception next to the running transmission, so the reset has one of each to clear.
    rig.transport->receive(frameOf(0x7E9, QByteArray::fromHex("10140001 02030405")));
    QCOMPARE(rig.transport->receptionCount(), 1);
    rig.transport->reset();
    // Still the three from the cancel: the fourth transmission vanished without a report.
    QCOMPARE(rig.finished.size(), 3);
    QCOMPARE(rig.transport->transmissionCount(), 0);
    QCOMPARE(rig.transport->receptionCount(), 0);
    // A confirmation of a frame from before the reset belongs to nothing.
    rig.confirmLast();
    QCOMPARE(rig.finished.size(), 3);
}

void TestIsoTpTransport::slotsMayResetOrDelete_data()
{
    QTest::addColumn<bool>("timerPass");
    QTest::addColumn<bool>("destroy");
    QTest::newRow("cancel, reset") << false << false;
    QTest::newRow("cancel, delete") << false << true;
    QTest::newRow("timer pass, reset") << true << false;
    QTest::newRow("timer pass, delete") << true << true;
}

// A slot of transmitFinished may reset or delete the transport that is just emitting it. The
// transport must then stop its pass over the other transmissions at once and touch nothing that is
// gone.
void TestIsoTpTransport::slotsMayResetOrDelete()
{
    QFETCH(bool, timerPass);
    QFETCH(bool, destroy);
    Rig rig(isoTpSettings(IsoTp::DefaultPairs.toString()));
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E0, isoTpPayload(30))));
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E1, isoTpPayload(30))));
    // A single frame joins the two long messages, as it can time out unconfirmed in the same pass.
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E2, isoTpPayload(3))));
    rig.onFinished = [&rig, destroy] {
        if (destroy)
            delete rig.transport.data();
        else
            rig.transport->reset();
    };
    if (timerPass)
        rig.at(1000); // none was confirmed
    else
        rig.transport->cancel(QStringLiteral("x"));
    // Three transmissions were due to be reported. The first report removed the others, so no
    // second one follows.
    QCOMPARE(rig.finished.size(), 1);
    QCOMPARE(rig.transport.isNull(), destroy);
    if (!destroy)
        QCOMPARE(rig.transport->transmissionCount(), 0);
}

namespace {

// One received frame of a reception script: the time it arrives, then the frame.
struct Arrival {
    // Milliseconds on the rig's clock, used both as the time of the call and as the frame's own
    // receive time.
    qint64 at = 0;
    quint32 id = 0;
    QByteArray bytes;
    bool fd = false;
};

// fromHex() skips characters that are not hex digits, so the spaces in the scripts merely help
// reading. An empty text gives a frame without data.
Arrival arrive(qint64 at, quint32 id, const char *hex, bool fd = false)
{
    return Arrival{at, id, QByteArray::fromHex(hex), fd};
}

} // namespace

// Lets a list of arrivals be stored as test data. The macro specialises a Qt template and so has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Arrival>)

void TestIsoTpTransport::receptionEdgeCases_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("listenOnly");
    QTest::addColumn<QList<Arrival>>("arrivals");
    // Each delivered message as "length/frames/time of its last frame".
    QTest::addColumn<QStringList>("delivered");
    QTest::addColumn<QStringList>("flowControls");
    const QString tester = IsoTpRole::Tester.toString();
    const QString passive = IsoTpRole::Passive.toString();
    // These three frames make up the 20 bytes 00 to 13: 6 in the first frame, then 7 and 7 with
    // sequence numbers 1 and 2.
    const char *ff20 = "10140001 02030405";
    const char *cf1 = "21060708090A0B0C";
    const char *cf2 = "220D0E0F10111213";
    // Flow controls are compared as text made of identifier, data in hex and, for FD frames, a
    // trailing "fd".
    const QStringList cts = {"7E0 300000CCCCCCCCCC"};

    // The new single frame takes precedence over the unfinished message. The consecutive frame
    // that follows belongs to nothing and is dropped.
    QTest::newRow("single frame abandons a reception")
        << tester << false << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(1, 0x7E8, "02AABB"), arrive(2, 0x7E8, cf1)}
        << QStringList{"2/1/1"} << cts;
    QTest::newRow("20 bytes in three frames")
        << tester << false << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(5, 0x7E8, cf1), arrive(9, 0x7E8, cf2)}
        << QStringList{"20/3/9"} << cts;
    // The limit applies to each gap and not to the whole message: 999 and again 999 are fine
    // although the message takes 1998.
    QTest::newRow("addressed gap of 999")
        << tester << false << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(999, 0x7E8, cf1), arrive(1998, 0x7E8, cf2)}
        << QStringList{"20/3/1998"} << cts;
    QTest::newRow("addressed gap of 1000 abandons")
        << tester << false << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(1000, 0x7E8, cf1), arrive(1001, 0x7E8, cf2)}
        << QStringList{} << cts;
    // A mere observer is more patient, with a limit of 1500 instead of 1000, and sends no flow
    // control.
    QTest::newRow("listen-only observes 1499")
        << tester << true << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(1499, 0x7E8, cf1), arrive(2998, 0x7E8, cf2)}
        << QStringList{"20/3/2998"} << QStringList{};
    QTest::newRow("listen-only gap of 1500 abandons")
        << tester << true << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(1500, 0x7E8, cf1)} << QStringList{}
        << QStringList{};
    // The frame at 2400 comes far too late after the first one, but just 1400 after the flow
    // control seen on 7E0, which restarted the limit of 1500.
    QTest::newRow("passive role refreshed by the receiver's flow control")
        << passive << false
        << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(1000, 0x7E0, "300000"), arrive(2400, 0x7E8, cf1),
                          arrive(2401, 0x7E8, cf2)}
        << QStringList{"20/3/2401"} << QStringList{};
    // Number 2 arrives where 1 is expected. The right frame afterwards does not bring the message
    // back.
    QTest::newRow("wrong sequence abandons")
        << tester << false << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(1, 0x7E8, cf2), arrive(2, 0x7E8, cf1)}
        << QStringList{} << cts;
    // 5D is 93, which is 62 + 31. The second frame is shorter than the first, which is allowed
    // because it completes the message.
    QTest::newRow("fd short frame that completes")
        << tester << false
        << QList<Arrival>{{0, 0x7E8, QByteArray::fromHex("105D") + isoTpPayload(62), true},
                          {1, 0x7E8, QByteArray::fromHex("21") + isoTpPayload(31, 62), true}}
        << QStringList{"93/2/1"} << QStringList{"7E0 300000CCCCCCCCCC fd"};
    // The same short frame reaches 93 of 100 bytes, so it is not the last and breaks the message.
    // The final 7 bytes would have filled the gap, yet nothing is delivered.
    QTest::newRow("fd short frame that does not complete")
        << tester << false
        << QList<Arrival>{{0, 0x7E8, QByteArray::fromHex("1064") + isoTpPayload(62), true},
                          {1, 0x7E8, QByteArray::fromHex("21") + isoTpPayload(31, 62), true},
                          {2, 0x7E8, QByteArray::fromHex("22") + isoTpPayload(7, 93), true}}
        << QStringList{} << QStringList{"7E0 300000CCCCCCCCCC fd"};
    QTest::newRow("fd flag change abandons")
        << tester << false
        << QList<Arrival>{arrive(0, 0x7E8, ff20), arrive(1, 0x7E8, cf1, true), arrive(2, 0x7E8, cf2)}
        << QStringList{} << cts;
    // The first frame is 16 bytes long with its header, the consecutive one 20. The first frame
    // sets the upper limit for those that follow.
    QTest::newRow("cf longer than the first frame abandons")
        << tester << false
        << QList<Arrival>{{0, 0x7E8, QByteArray::fromHex("1050") + isoTpPayload(14), true},
                          {1, 0x7E8, QByteArray::fromHex("21") + isoTpPayload(19, 14), true},
                          {2, 0x7E8, QByteArray::fromHex("22") + isoTpPayload(7, 14), true}}
        << QStringList{} << QStringList{"7E0 300000CCCCCCCCCC fd"};
    // The 32-bit length 00004001 is 16385, one more than the limit. The answer 32 tells the sender
    // that the message does not fit, and no reception is opened.
    QTest::newRow("16385 announced draws overflow")
        << tester << false << QList<Arrival>{arrive(0, 0x7E8, "1000000040010001"), arrive(1, 0x7E8, cf1)}
        << QStringList{} << QStringList{"7E0 320000CCCCCCCCCC"};
    QTest::newRow("16385 announced, listening")
        << tester << true << QList<Arrival>{arrive(0, 0x7E8, "1000000040010001")} << QStringList{} << QStringList{};
    // Functional addressing carries single frames only, so none of these may open a reception or
    // draw an answer.
    QTest::newRow("functional first frame, cf and fc are ignored")
        << tester << false
        << QList<Arrival>{arrive(0, 0x7DF, ff20), arrive(1, 0x7DF, cf1), arrive(2, 0x7DF, "300000")}
        << QStringList{} << QStringList{};
    QTest::newRow("functional single frame is delivered")
        << tester << false << QList<Arrival>{arrive(0, 0x7DF, "023E00")} << QStringList{"2/1/0"} << QStringList{};
    // In turn: no data, a single frame announcing more than it holds, an unknown frame type, an
    // undefined flow status, a first frame for 7 bytes that would fit a single frame, a
    // consecutive frame without a reception, and an identifier that is not configured.
    QTest::newRow("garbage is dropped")
        << tester << false
        << QList<Arrival>{arrive(0, 0x7E8, ""), arrive(1, 0x7E8, "0800"), arrive(2, 0x7E8, "40"), arrive(3, 0x7E8, "33"),
                          arrive(4, 0x7E8, "1007000102030405"), arrive(5, 0x7E8, "21"), arrive(6, 0x123, "0101")}
        << QStringList{} << QStringList{};
}

void TestIsoTpTransport::receptionEdgeCases()
{
    QFETCH(QString, role);
    QFETCH(bool, listenOnly);
    QFETCH(QList<Arrival>, arrivals);
    QFETCH(QStringList, delivered);
    QFETCH(QStringList, flowControls);
    // FD is on for each row, so that a script can mix classic and FD frames. The flow controls
    // still follow the kind of the frame they answer.
    CanSettings settings = isoTpSettings(IsoTp::DefaultPairs.toString(), role, QStringLiteral("0xCC"), true);
    settings.listenOnly = listenOnly;
    Rig rig(settings);
    QVERIFY(rig.configured);
    QStringList messages;
    for (const Arrival &arrival : arrivals) {
        // The clock moves and the timers run before the frame is handed over, so a gap is judged
        // at the full time of the later arrival.
        rig.at(arrival.at);
        CanFrame frame = frameOf(arrival.id, arrival.bytes, arrival.fd);
        frame.monotonicMs = arrival.at;
        frame.timestampMs = 1'700'000'000'000 + arrival.at;
        if (const auto message = rig.transport->receive(frame)) {
            QVERIFY(message->isoTp);
            QCOMPARE(message->transportSequence, quint64(0));
            // The finished message takes its times from the frame that completed it, not from the
            // first one.
            QCOMPARE(message->timestampMs, frame.timestampMs);
            QCOMPARE(message->id, frame.id);
            QCOMPARE(message->fd, frame.fd);
            messages.append(QStringLiteral("%1/%2/%3").arg(message->data.size()).arg(message->transportFrames).arg(message->monotonicMs));
            if (message->data.size() == 20)
                QCOMPARE(message->data, isoTpPayload(20));
        }
    }
    QCOMPARE(messages, delivered);
    QStringList sent;
    for (const CanFrame &frame : std::as_const(rig.sent)) {
        QCOMPARE(frame.transportSequence, quint64(0));
        // mid(2) drops the two-character prefix of the identifier text, to match the expected
        // strings.
        sent.append(Can::idText(frame.id, frame.extended).mid(2) + u' '
                    + QString::fromLatin1(frame.data.toHex().toUpper()) + (frame.fd ? QStringLiteral(" fd") : QString()));
    }
    QCOMPARE(sent, flowControls);
    QVERIFY(rig.responseFailures.isEmpty());
}

// The ECU transmits on 7E8 and may see its own frames come back from the adapter. While that
// transmission runs, frames on 7E8 must not be taken for an incoming message.
void TestIsoTpTransport::ownTransmissionEchoIsIgnored()
{
    Rig rig(isoTpSettings(QStringLiteral("7E0:7E8"), IsoTpRole::Ecu.toString()));
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E8, isoTpPayload(20))));
    // The adapter echoes the first frame; it must not open a reception nor draw a flow control.
    QVERIFY(!rig.transport->receive(rig.sent.first()));
    QVERIFY(!rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("21060708090A0B0C"))));
    QCOMPARE(rig.transport->receptionCount(), 0);
    QCOMPARE(rig.sent.size(), 1);
    // A reception under the key is abandoned when a multi-frame transmission starts there.
    rig.transport->cancel(QStringLiteral("x"));
    rig.transport->receive(frameOf(0x7E8, QByteArray::fromHex("10140001 02030405")));
    QCOMPARE(rig.transport->receptionCount(), 1);
    // A short message needs no flow control, so it leaves the reception on the same identifier
    // alone.
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E8, isoTpPayload(3))));
    QCOMPARE(rig.transport->receptionCount(), 1);
    // The short message occupies the identifier until it is confirmed; without this the long one
    // would be refused as busy.
    rig.confirmLast();
    QVERIFY(rig.transport->startTransmit(frameOf(0x7E8, isoTpPayload(20))));
    QCOMPARE(rig.transport->receptionCount(), 0);
}

// A flow control the adapter refuses is reported through responseFailed, since no message of the
// owner is affected and transmitFinished stays silent.
void TestIsoTpTransport::refusedFlowControlIsReported()
{
    Rig rig(isoTpSettings(QStringLiteral("7E0:7E8"), IsoTpRole::Ecu.toString()));
    rig.refusals = {QStringLiteral("发送缓冲区已满"), QString()};
    rig.transport->receive(frameOf(0x7E0, QByteArray::fromHex("10140001 02030405")));
    QCOMPARE(rig.responseFailures, QStringList{QStringLiteral("发送缓冲区已满")});
    // A second first frame replaces the running reception and draws a flow control of its own,
    // which meets the second, empty refusal.
    rig.transport->receive(frameOf(0x7E0, QByteArray::fromHex("10140001 02030405")));
    QCOMPARE(rig.responseFailures.size(), 2);
    QCOMPARE(rig.responseFailures.last(), QStringLiteral("ISO-TP 数据包发送失败"));
    QVERIFY(rig.finished.isEmpty());
}

void TestIsoTpTransport::roundTrip_data()
{
    QTest::addColumn<bool>("fd");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("classic longest") << false << QList<int>{16384} << 1u;
    QTest::newRow("fd longest") << true << QList<int>{16384} << 2u;
    QList<int> randomLengths;
    // A fixed seed, so each run tests the same lengths and a failure can be repeated.
    QRandomGenerator lengths(47);
    for (int i = 0; i < 12; ++i)
        randomLengths.append(i % 3 == 0 ? 1 + int(lengths.bounded(70)) : 1 + int(lengths.bounded(16384)));
    QTest::newRow("classic random") << false << randomLengths << 3u;
    QTest::newRow("fd random") << true << randomLengths << 4u;
}

// A tester and an ECU back to back: each wire frame reaches the other side on the next step and
// is then confirmed to its sender. The ECU's flow control gets random block sizes on the way.
void TestIsoTpTransport::roundTrip()
{
    QFETCH(bool, fd);
    QFETCH(QList<int>, lengths);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // The tester fills up its frames while the ECU does not, so leftover filling in a delivered
    // message would show.
    CanSettings testerSettings = isoTpSettings(QStringLiteral("7E0:7E8"), IsoTpRole::Tester.toString(), QStringLiteral("0xAA"), fd);
    CanSettings ecuSettings = isoTpSettings(QStringLiteral("7E0:7E8"), IsoTpRole::Ecu.toString(), QStringLiteral("不填充"), fd);
    Rig tester(testerSettings);
    Rig ecu(ecuSettings);
    for (const int length : lengths) {
        ecuSettings.tpIntervalMs = int(random.bounded(4));
        // Sets a new gap of 0 to 3 ms for this message. It comes before the transmission, as
        // configure() discards whatever is running.
        QVERIFY(ecu.transport->configure(ecuSettings));
        tester.sent.clear();
        ecu.sent.clear();
        tester.finished.clear();
        const QByteArray payload = [&] {
            QByteArray bytes(length, Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            return bytes;
        }();
        QVERIFY(tester.transport->startTransmit(frameOf(0x7E0, payload, fd)));
        QList<QByteArray> delivered;
        int blockSize = 0;
        // Consecutive frames since the last flow control. With a block size of 2, the second one
        // draws the next flow control; with 0 the count is not used.
        int framesInBlock = 0;
        const auto nextFlowControl = [&](CanFrame frame) {
            blockSize = int(random.bounded(4));
            framesInBlock = 0;
            // Overwrites the block size byte, where 0 stands for no limit, and leaves type and gap
            // as the ECU chose them.
            frame.data[1] = char(blockSize);
            return frame;
        };
        qsizetype testerDone = 0;
        qsizetype ecuDone = 0;
        // The step limit ends the loop if the transfer stalls; the checks below then fail instead
        // of the test hanging.
        for (int step = 0; step < 100000 && tester.finished.isEmpty(); ++step) {
            // Frames handed out since the last step travel and are confirmed.
            while (testerDone < tester.sent.size()) {
                // A copy, because the calls below can make the transport send again, which appends
                // to this list and may move its elements.
                const CanFrame frame = tester.sent.at(testerDone++);
                if (const auto message = ecu.transport->receive(frame))
                    delivered.append(message->data);
                tester.transport->wireSent(frame);
                // The ECU answers only with block size 0, so the test plays the later blocks.
                if ((quint8(frame.data.at(0)) & 0xF0) == 0x20 && blockSize > 0 && ++framesInBlock == blockSize)
                    tester.transport->receive(nextFlowControl(frameOf(0x7E8, QByteArray::fromHex("300000"), fd)));
            }
            while (ecuDone < ecu.sent.size()) {
                const CanFrame frame = ecu.sent.at(ecuDone++);
                // The tester gets the altered flow control, while the ECU has its original
                // confirmed.
                tester.transport->receive(nextFlowControl(frame));
                ecu.transport->wireSent(frame);
            }
            const auto wake = tester.transport->nextWake();
            if (!wake)
                continue;
            // A due time may already lie in the past, and the clock must not run backwards.
            tester.at(std::max(tester.now, *wake));
            // Both sides share one time, so the ECU's reception limit is measured on the tester's
            // clock.
            ecu.now = tester.now;
            ecu.transport->processTimers();
        }
        QCOMPARE(tester.finished.size(), 1);
        QCOMPARE(tester.finished.first().second, QString());
        // Exactly one message per transfer: neither lost nor delivered twice.
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.first().size(), payload.size());
        QVERIFY(delivered.first() == payload);
        QCOMPARE(ecu.transport->receptionCount(), 0);
    }
}

TMSL_TEST_GUILESS_MAIN(TestIsoTpTransport)
#include "tst_isotp_transport.moc"
