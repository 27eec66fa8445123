/*
 * Drives SlcanBackend over a serial line pair against a scripted adapter and checks both sides:
 * the bytes the peer logs and the signals the driver emits. Tests that need a port pick a peer
 * mode, start a SlcanBench, then open the driver on the bench's device A; the mode fixes how the
 * peer answers from then on. Bytes cross the line asynchronously, so arrivals are polled with QTRY
 * macros, while absence is checked after a fixed wait. The bench is declared before the driver, so
 * the driver is destroyed first, while its line still exists.
 */
#include "comm/can/slcan_backend.h"
#include "tests/comm/support/slcan_peer.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace tmsl;
using tmsl::test::SlcanBench;
using tmsl::test::SlcanPeer;
using tmsl::test::slcanSettings;

namespace {

// What open writes at 500 kbit/s in normal mode: three bare CRs, C to close, S6 for the rate and O
// to open. Listen-only ends in L instead of O.
const QByteArray kOpenBytes("\r\r\rC\rS6\rO\r");

} // namespace

class TestSlcanBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariant, so the list type has to be known to the
        // meta-type system before the first spy is made.
        qRegisterMetaType<QList<CanFrame>>();
    }

    // The written column shows how far the opening got. An empty error text marks the rows in
    // which open must succeed.
    void opensWithTheAdaptersAnswers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("answer all") << int(SlcanPeer::Mode::AnswerAll) << false << QString() << kOpenBytes;
        QTest::newRow("answer all, listen-only") << int(SlcanPeer::Mode::AnswerAll) << true << QString()
                                                 << QByteArray("\r\r\rC\rS6\rL\r");
        // The expected bytes stop after S6, so a refused rate ends the opening before O or L goes
        // out.
        QTest::newRow("BEL to S") << int(SlcanPeer::Mode::BellToS) << false
                                  << QStringLiteral("slcan 适配器拒绝了波特率设置") << QByteArray("\r\r\rC\rS6\r");
        // Here the refusal comes after O was written, so the log holds the full sequence although
        // open fails.
        QTest::newRow("BEL to O") << int(SlcanPeer::Mode::BellToO) << false
                                  << QStringLiteral("slcan 适配器无法打开 CAN 通道") << kOpenBytes;
        QTest::newRow("BEL to L") << int(SlcanPeer::Mode::BellToL) << true
                                  << QStringLiteral("slcan 适配器不支持只听模式（L 命令）")
                                  << QByteArray("\r\r\rC\rS6\rL\r");
    }
    void opensWithTheAdaptersAnswers()
    {
        QFETCH(int, mode);
        QFETCH(bool, listenOnly);
        QFETCH(QString, error);
        QFETCH(QByteArray, written);
        SlcanBench bench{SlcanPeer::Mode(mode)};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QString text;
        const bool opened = driver.open(slcanSettings(bench.socat.deviceA(), listenOnly), &text);
        // Compared before the result, so that a mismatch prints the driver's own text and not just
        // true against false.
        QCOMPARE(text, error);
        QCOMPARE(opened, error.isEmpty());
        QCOMPARE(driver.isOpen(), opened);
        // The peer reads its end through the event loop, so its log can lag behind the return of
        // open.
        QTRY_COMPARE(bench.peer.received(), written);
        if (opened) {
            QCOMPARE(driver.description(), QStringLiteral("slcan %1 @ 500k%2")
                                               .arg(bench.socat.deviceA(), listenOnly ? " 只听" : ""));
        } else {
            // A first open that fails leaves the description empty; it is set by a successful one.
            QVERIFY(driver.description().isEmpty());
        }
    }

    // Each row breaks one setting and keeps the other two acceptable, so the text shows which
    // check refused.
    void refusesSettingsBeforeTouchingThePort_data()
    {
        QTest::addColumn<bool>("fd");
        QTest::addColumn<quint32>("bitrate");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<QString>("error");
        QTest::newRow("FD") << true << 500000u << false << QStringLiteral("slcan 不支持 CAN FD");
        QTest::newRow("83333 bit/s") << false << 83333u << false
                                     << QStringLiteral("slcan 只能设置 10k、20k、50k、100k、125k、250k、500k、800k、1M");
        // The row carries a flag instead of a port name, because the device name exists only once
        // the bench runs. The flag selects a name of two blanks, which must count as no port
        // chosen.
        QTest::newRow("blank channel") << false << 500000u << true << QStringLiteral("请先选择串口");
    }
    void refusesSettingsBeforeTouchingThePort()
    {
        QFETCH(bool, fd);
        QFETCH(quint32, bitrate);
        QFETCH(bool, blank);
        QFETCH(QString, error);
        SlcanBench bench{SlcanPeer::Mode::AnswerAll};
        QVERIFY(bench.start());
        CanSettings settings = slcanSettings(blank ? QStringLiteral("  ") : bench.socat.deviceA());
        settings.fd = fd;
        settings.bitrate = bitrate;
        SlcanBackend driver;
        QString text;
        QVERIFY(!driver.open(settings, &text));
        QCOMPARE(text, error);
        // Absence cannot be polled for. The wait gives a wrongly written byte time to cross the
        // line before the log is checked.
        QTest::qWait(150);
        QVERIFY(bench.peer.received().isEmpty());
    }

    void missingPortIsNamed()
    {
        SlcanBackend driver;
        QString text;
        QVERIFY(!driver.open(slcanSettings(QStringLiteral("/dev/no-such-slcan-port")), &text));
        QVERIFY2(text.startsWith(QStringLiteral("无法打开串口 /dev/no-such-slcan-port: ")), qPrintable(text));
        // The system's reason must follow the prefix. Its wording varies by machine, so only a
        // longer text is required.
        QVERIFY(text.size() > QStringLiteral("无法打开串口 /dev/no-such-slcan-port: ").size());
        QVERIFY(!driver.isOpen());
    }

    // Three answers that confirm a transmit: a bare CR, z for a standard frame and Z for an
    // extended one. In t1233112233 the id is 123, the length 3 and the data 11 22 33; the extended
    // form pads the id to 00000123.
    void framesAreSentOnlyWhenAnswered_data()
    {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("CR") << false << QByteArray("t1233112233\r") << QByteArray("\r");
        QTest::newRow("z") << false << QByteArray("t1233112233\r") << QByteArray("z\r");
        QTest::newRow("Z") << true << QByteArray("T000001233112233\r") << QByteArray("Z\r");
    }
    // The peer holds its answer in this mode, so the test decides when the frame is confirmed and
    // can look at the driver while it waits.
    void framesAreSentOnlyWhenAnswered()
    {
        QFETCH(bool, extended);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        SlcanBench bench{SlcanPeer::Mode::HoldFrames};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        // Drops the opening bytes, so the log can be compared with the frame line alone.
        bench.peer.clearLog();
        QSignalSpy sent(&driver, &CanBackend::framesSent);
        QSignalSpy received(&driver, &CanBackend::framesReceived);
        const CanFrame out = canFrame(0x123, extended, "112233");
        // True means the frame was accepted. That it was sent is reported later by framesSent,
        // once the adapter answers.
        QVERIFY(driver.send(out));
        QTRY_COMPARE(bench.peer.received(), line);

        // A frame line while the transmit waits is delivered and is no answer.
        bench.peer.inject("t4561AB\r");
        QTRY_COMPARE(received.size(), 1);
        const auto in = received.first().first().value<QList<CanFrame>>();
        QCOMPARE(in.size(), 1);
        QCOMPARE(in.first().id, 0x456u);
        QCOMPARE(in.first().data, QByteArray::fromHex("AB"));
        // Delivered frames carry both clocks, whereas Slcan::decodeFrame on its own leaves them at
        // 0 and -1.
        QVERIFY(in.first().timestampMs > 0 && in.first().monotonicMs >= 0);
        // Leaves time for a false confirmation to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(sent.size(), 0);

        // Taken after the frame was written and before the answer, so the last check proves that
        // the stamp is the time of confirmation and not of the send call.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        bench.peer.inject(answer);
        QTRY_COMPARE(sent.size(), 1);
        const auto done = sent.first().first().value<QList<CanFrame>>();
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().id, 0x123u);
        QCOMPARE(done.first().extended, extended);
        QCOMPARE(done.first().data, out.data);
        QVERIFY(done.first().timestampMs >= before);
    }

    void overlongLineIsDroppedAndTheNextFrameDecodes()
    {
        SlcanBench bench{SlcanPeer::Mode::AnswerAll};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        QSignalSpy received(&driver, &CanBackend::framesReceived);
        // 300 characters exceed the 256-byte line limit. The CR ends the overlong line, and the
        // frame behind it, id 123 with the two bytes BE EF, must decode as if nothing came before.
        bench.peer.inject(QByteArray(300, 'A') + "\rt1232BEEF\r");
        QTRY_COMPARE(received.size(), 1);
        const auto in = received.first().first().value<QList<CanFrame>>();
        QCOMPARE(in.size(), 1);
        QCOMPARE(in.first().data, QByteArray::fromHex("BEEF"));
    }

    void refusedFrameIsReportedAndTheQueueGoesOn()
    {
        SlcanBench bench{SlcanPeer::Mode::BellToFrames};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        QSignalSpy refused(&driver, &CanBackend::frameSendFailed);
        QSignalSpy sent(&driver, &CanBackend::framesSent);
        QSignalSpy failed(&driver, &CanBackend::failed);
        QVERIFY(driver.send(canFrame(0x101, false, "01")));
        QVERIFY(driver.send(canFrame(0x102, false, "02")));
        // The second refusal can only come once the first has released the queue, so a count of
        // two shows that a refused frame does not block its successors.
        QTRY_COMPARE(refused.size(), 2);
        QCOMPARE(refused.at(0).at(0).value<CanFrame>().id, 0x101u);
        QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("slcan 适配器拒绝发送报文"));
        QCOMPARE(refused.at(1).at(0).value<CanFrame>().id, 0x102u);
        // Exactly one line per frame: a refused frame is not sent again.
        QCOMPARE(bench.peer.count("t101101\r"), 1);
        QCOMPARE(bench.peer.count("t102102\r"), 1);
        QTest::qWait(100);
        QCOMPARE(refused.size(), 2);
        QCOMPARE(sent.size(), 0);
        // A refusal concerns one frame and goes through frameSendFailed; failed is for the loss of
        // the whole channel, which stays open here.
        QCOMPARE(failed.size(), 0);
        QVERIFY(driver.isOpen());
    }

    void fullQueueRefusesAndCloseDropsItSilently()
    {
        SlcanBench bench{SlcanPeer::Mode::HoldFrames};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        QSignalSpy refused(&driver, &CanBackend::frameSendFailed);
        QSignalSpy failed(&driver, &CanBackend::failed);
        const CanFrame out = canFrame(0x321, false, "AA");
        // One in flight and 4096 waiting behind it.
        for (int i = 0; i < 4097; ++i) {
            QString error;
            QVERIFY2(driver.send(out, &error), qPrintable(error));
        }
        // The loop made 4097 accepted sends and no answer frees a place, so send number 4098 is
        // the first that must be refused.
        QString error;
        QVERIFY(!driver.send(out, &error));
        QCOMPARE(error, QStringLiteral("CAN 发送队列已满"));

        // One line on the wire although 4097 frames were accepted: the next is written only after
        // the pending one is answered.
        QTRY_COMPARE(bench.peer.count("t3211AA\r"), 1);
        bench.peer.clearLog();
        driver.close();
        QVERIFY(!driver.isOpen());
        // Closing writes C and nothing else, so the waiting frames are dropped and not flushed to
        // the adapter.
        QTRY_COMPARE(bench.peer.received(), QByteArray("C\r"));
        driver.close();
        // Longer than the 500 ms reply time-out, so a timer left running by close would show up as
        // a failed signal. The second close must not write another C either.
        QTest::qWait(700);
        QCOMPARE(bench.peer.received(), QByteArray("C\r"));
        QCOMPARE(refused.size(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(driver.description(), QStringLiteral("slcan %1 @ 500k").arg(bench.socat.deviceA()));
        // The error now names the closed channel and no longer the full queue.
        QVERIFY(!driver.send(out, &error));
        QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    }

    void unencodableFramesAreRefused_data()
    {
        QTest::addColumn<bool>("fd");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("error");
        QTest::newRow("FD") << true << 4 << QStringLiteral("slcan 不支持 CAN FD");
        QTest::newRow("9 bytes") << false << 9 << QStringLiteral("slcan 无法发送此报文");
    }
    // The driver is never opened, yet the errors speak of the frame: its format is checked before
    // the state of the channel.
    void unencodableFramesAreRefused()
    {
        QFETCH(bool, fd);
        QFETCH(int, length);
        QFETCH(QString, error);
        SlcanBackend driver;
        // Built empty first, because the row gives a length and a flag, not hex text.
        CanFrame out = canFrame(0x1, false, "");
        out.data = QByteArray(length, 1);
        out.fd = fd;
        QString text;
        QVERIFY(!driver.send(out, &text));
        QCOMPARE(text, error);
    }

    void closingTransmitStateStopsSends()
    {
        SlcanBench bench{SlcanPeer::Mode::AnswerAll};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        // The transmit state is reachable from outside the driver. Setting closing alone is enough
        // to make send refuse, although the port is still open.
        driver.transmitState()->closing = true;
        QString error;
        QVERIFY(!driver.send(canFrame(0x1, false, ""), &error));
        QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    }

    void aSlotThatClosesStopsTheRestOfTheRead()
    {
        SlcanBench bench{SlcanPeer::Mode::HoldFrames};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        QSignalSpy received(&driver, &CanBackend::framesReceived);
        int sentCount = 0;
        connect(&driver, &CanBackend::framesSent, this, [&] {
            ++sentCount;
            // Closes the driver from inside its own signal, while a frame line from the same read
            // may still wait to be handled.
            driver.close();
        });
        QVERIFY(driver.send(canFrame(0x123, false, "")));
        QTRY_COMPARE(bench.peer.count("t1230\r"), 1);
        // Injected in one piece so that the answer and the next frame can arrive in one read. The
        // z triggers framesSent, whose slot closes, and t4560 must then not be delivered.
        bench.peer.inject("z\rt4560\r");
        QTRY_COMPARE(sentCount, 1);
        QTest::qWait(100);
        QCOMPARE(received.size(), 0);
        QVERIFY(!driver.isOpen());
    }

    void unpluggedPortFailsTheChannel()
    {
        SlcanBench bench{SlcanPeer::Mode::AnswerAll};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        QSignalSpy failed(&driver, &CanBackend::failed);
        // Ends the process behind the line pair, which to the driver looks like an unplugged
        // adapter.
        bench.socat.kill();
        // The write of a send or the poll's query, whichever comes first, meets the dead line too.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
        QVERIFY2(failed.first().first().toString().startsWith(QStringLiteral("slcan 串口出错: ")),
                 qPrintable(failed.first().first().toString()));
        // The driver closes itself on a port error, so later sends get the same refusal as after
        // an ordinary close.
        QVERIFY(!driver.isOpen());
        QString error;
        QVERIFY(!driver.send(canFrame(0x1, false, ""), &error));
        QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
    }
};

TMSL_TEST_GUILESS_MAIN(TestSlcanBackend)
#include "tst_slcan_backend.moc"
