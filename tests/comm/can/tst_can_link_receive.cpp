/*
 * Drives a CanLink through a fake backend and checks what it does with received frames, bus state
 * changes and load estimates. Each test opens its own link and attaches a recorder, then injects
 * frames or states through link.fake() and compares the recorded text. Because the signals of
 * CanLink and those of Link go into one list, the comparisons cover the order of events as well as
 * their content. The recorder and its extra connections have to be in place before the injection.
 */
#include "comm/can/can_link.h"
#include "comm/can/isotp_transport.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/test_can_link.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;
using tmsl::test::TestCanLink;

namespace {

QString linkDbc()
{
    return test::testDataDir(__FILE__) + QStringLiteral("/fixtures/can/link.dbc");
}

// The default name "fake" also appears inside the expected bus state texts, as in "（fake）", so
// changing it here means changing those strings too.
CanSettings receiveSettings(const QString &adapter = QStringLiteral("fake"))
{
    CanSettings settings;
    settings.adapter = adapter;
    settings.channel = QStringLiteral("fake0");
    return settings;
}

// The link's own signals in the same list as the Link signals, so their order shows.
void recordCan(LinkRecorder &events, CanLink &link)
{
    // The recorder is the context object, so these connections end when it is destroyed. Tests
    // declare it after the link, which means it goes first and the closing link cannot call into a
    // dead recorder.
    QObject::connect(&link, &CanLink::canFrames, &events, [&events](const QList<CanFrame> &frames, bool sent) {
        QStringList lines;
        for (const CanFrame &frame : frames)
            lines.append(Can::frameLine(frame) + (frame.isoTp ? QStringLiteral(" iso") : QString()));
        events.events.append(QStringLiteral("frames:%1:").arg(sent) + lines.join(QStringLiteral(" | ")));
        // One source goes in for each event text, which keeps the two lists parallel for tests
        // that check sources.
        events.sources.append(DataSource());
    });
    QObject::connect(&link, &CanLink::frameDecoded, &events, [&events](const CanFrame &frame, const Message &message) {
        events.events.append(QStringLiteral("decoded:") + Can::frameLine(frame) + u'|' + LinkRecorder::text(message));
        events.sources.append(DataSource());
    });
    QObject::connect(&link, &CanLink::busStateChanged, &events, [&events](CanBusState state) {
        events.events.append(QStringLiteral("bus:%1").arg(int(state)));
        events.sources.append(DataSource());
    });
}

// Speed 100 km/h, Temp 50, Mode 3, Fault 1.
const CanFrame kMotor = canFrame(0x123, false, "E8035A1300000000");
// Has no entry in the values expected of link.dbc: the first test relies on it decoding to an
// empty text.
const CanFrame kUnknown = canFrame(0x300, false, "0102");

CanFrame j1939Frame(quint32 id, const char *hex)
{
    return canFrame(id, true, hex);
}

// A 9-byte RTS/CTS transfer from 0x80 to 0x20 of PGN 0xEF00.
QList<CanFrame> j1939Transfer()
{
    // The RTS reads 10, then 09 00 for 9 bytes low byte first, 02 packets, FF, and PGN 00 EF 00,
    // again low byte first. Each data packet starts with its sequence number and carries seven
    // bytes, so packet 2 holds 08 09 and five FF of padding.
    return {j1939Frame(0x1CEC2080, "100900 02FF00EF00"), j1939Frame(0x1CEB2080, "01 01020304050607"),
            j1939Frame(0x1CEB2080, "02 0809FFFFFFFFFF")};
}

CanSettings j1939Settings()
{
    CanSettings settings = receiveSettings();
    settings.transport = QStringLiteral("J1939");
    // Read as hexadecimal: it must match the destination 0x20 in the transfer's identifiers
    // (1CEC20 80), or the transport would not take the RTS as addressed to this node.
    settings.localAddress = QStringLiteral("20");
    return settings;
}

} // namespace

// Qt Test calls the private slots one by one, and runs a slot once per row when a slot of the same
// name ending in _data exists.
class TestCanLinkReceive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void batchIsListedThenDeliveredFrameByFrame()
    {
        TestCanLink link;
        QVERIFY(link.open(receiveSettings(), linkDbc(), {}, {}));
        LinkRecorder events(&link);
        recordCan(events, link);
        QSignalSpy frames(&link, &CanLink::canFrames);
        link.fake()->inject({kMotor, kUnknown});
        const QString motorLine = QStringLiteral("0x123 [8] E8 03 5A 13 00 00 00 00");
        const QString unknownLine = QStringLiteral("0x300 [2] 01 02");
        const QString values = QStringLiteral("Motor.Speed=100;Speed=100;Motor.Temp=50;Temp=50;Motor.Mode=3;Mode=3;"
                                              "Motor.Fault=1;Fault=1");
        // The whole batch is listed once, before any frame is decoded. Then each frame goes
        // through decoded, raw and, if it has values, message. The unknown frame still gets its
        // decoded and raw entries, with nothing after the bar, but no message.
        QCOMPARE(events.events,
                 (QStringList{QStringLiteral("frames:0:") + motorLine + QStringLiteral(" | ") + unknownLine,
                              QStringLiteral("decoded:") + motorLine + u'|' + values,
                              QStringLiteral("raw:") + motorLine,
                              QStringLiteral("message:") + values,
                              QStringLiteral("decoded:") + unknownLine + u'|', QStringLiteral("raw:") + unknownLine}));
        for (const DataSource &source : std::as_const(events.sources))
            QCOMPARE(source, DataSource());
        QCOMPARE(frames.count(), 1);
        QCOMPARE(link.receivedFrames, quint64(2));
    }

    void errorFramesAreSkippedEntirely()
    {
        TestCanLink link;
        QVERIFY(link.open(j1939Settings(), {}, {}, {}));
        LinkRecorder events(&link);
        recordCan(events, link);
        // An RTS addressed to this node: a transport that saw it would answer with a CTS.
        CanFrame error = j1939Transfer().constFirst();
        // Only this flag differs from the RTS that the transfer tests see answered, so the silence
        // below comes from the flag and not from the content.
        error.error = true;
        link.fake()->inject({error});
        QCOMPARE(events.events, QStringList());
        QCOMPARE(link.receivedFrames, quint64(0));
        QCOMPARE(link.log->count(QStringLiteral("send")), 0);
    }

    void transportsSeeFramesTheFilterRejects_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("listed");
        QTest::addColumn<quint64>("counted");
        // Four listed frames are the three on the bus plus the reassembled message. The counter
        // stays at 3 because the message is not a frame received from the bus.
        QTest::newRow("all accepted") << QString() << 4 << quint64(3);
        // The two identifiers differ only in priority (6 and 7), so the message passes with either
        // one. None of the three bus frames passes, hence a count of 0 although the transfer
        // completes.
        QTest::newRow("only the message") << QStringLiteral("18EF2080, 1CEF2080") << 1 << quint64(0);
    }

    void transportsSeeFramesTheFilterRejects()
    {
        QFETCH(QString, filter);
        QFETCH(int, listed);
        QFETCH(quint64, counted);
        TestCanLink link;
        QString error;
        // The second row lets the message through but neither TP.CM (0x1CEC…) nor TP.DT (0x1CEB…).
        QVERIFY2(link.open(j1939Settings(), {}, {}, filter, &error), qPrintable(error));
        LinkRecorder events(&link);
        recordCan(events, link);
        QSignalSpy frames(&link, &CanLink::canFrames);
        const QList<CanFrame> transfer = j1939Transfer();
        // The RTS goes in alone, as a real sender waits for the CTS before it sends data packets.
        link.fake()->inject({transfer.at(0)});
        link.fake()->inject({transfer.at(1), transfer.at(2)});
        // CTS after the RTS, EndOfMsgACK after the last packet.
        const QList<CanFrame> answers = link.log->sent();
        QCOMPARE(answers.size(), 2);
        // The answer swaps the addresses of the request: 0x1CEC2080 runs from 80 to 20, 0x1CEC8020
        // from 20 to 80.
        QCOMPARE(answers.at(0).id, 0x1CEC8020u);
        // CTS: 11, two packets allowed, starting with packet 1, then the PGN. The acknowledgement
        // that follows is 13 with the size 9 and the 2 packets repeated.
        QCOMPARE(answers.at(0).data.toHex().toUpper(), QByteArray("1102 01FFFF00EF00").replace(' ', ""));
        QCOMPARE(answers.at(1).data.toHex().toUpper(), QByteArray("130900 02FF00EF00").replace(' ', ""));

        const QStringList decoded = events.only(QStringLiteral("decoded:"));
        QCOMPARE(decoded.size(), listed);
        QVERIFY2(decoded.constLast().contains(QStringLiteral("[TP]")), qPrintable(decoded.constLast()));
        // The bar directly after 09 shows that the five padding bytes were cut off at the
        // announced size of 9.
        QVERIFY(decoded.constLast().contains(QStringLiteral("01 02 03 04 05 06 07 08 09|")));
        QCOMPARE(events.only(QStringLiteral("message:")), QStringList());
        QCOMPARE(link.receivedFrames, counted);
        int total = 0;
        // Sums over all canFrames signals, since the message may be listed in a signal of its own;
        // only the total is fixed.
        for (const QList<QVariant> &arguments : std::as_const(frames))
            total += int(arguments.at(0).value<QList<CanFrame>>().size());
        QCOMPARE(total, listed);
    }

    void framesWhileNotConnectedAreIgnored()
    {
        TestCanLink link;
        QVERIFY(link.open(receiveSettings(), linkDbc(), {}, {}));
        LinkRecorder events(&link);
        recordCan(events, link);
        // The driver closed behind the link's back: isOpen is false, no signal came.
        link.fake()->close();
        QVERIFY(!link.isConnected());
        link.fake()->inject({kMotor});
        link.fake()->setBusState(CanBusState::ErrorWarning);
        // An empty list also rules out a "connected:0" entry: the link stays silent about the
        // closed driver here and drops both the frame and the bus state.
        QCOMPARE(events.events, QStringList());
        QCOMPARE(link.receivedFrames, quint64(0));
    }

    void receiverThatClosesTheLinkStopsTheBatch()
    {
        TestCanLink link;
        QVERIFY(link.open(receiveSettings(), linkDbc(), {}, {}));
        LinkRecorder events(&link);
        recordCan(events, link);
        // Connected after recordCan, and slots run in connection order, so the recorder notes the
        // decoded frame before the link closes.
        connect(&link, &CanLink::frameDecoded, &link, [&link] { link.close(); });
        link.fake()->inject({kMotor, kMotor});
        QCOMPARE(events.only(QStringLiteral("frames:")).size(), 1);
        QCOMPARE(events.only(QStringLiteral("decoded:")).size(), 1);
        QCOMPARE(events.events.constLast(), QStringLiteral("connected:0"));
        // Closing inside frameDecoded cuts off the rest of the first frame as well, not just the
        // second frame: its raw and message signals would come after decoded.
        QCOMPARE(events.only(QStringLiteral("raw:")), QStringList());
        QCOMPARE(events.only(QStringLiteral("message:")), QStringList());
    }

    void receiverThatDeletesTheLinkStopsTheBatch()
    {
        // On the heap because the slot below deletes it; a link on the stack would be destroyed
        // twice.
        auto *link = new TestCanLink;
        QVERIFY(link->open(receiveSettings(), linkDbc(), {}, {}));
        // Fetched up front, as the link can't be asked for its backend once it is gone. The
        // QPointer turns null if the backend is destroyed along with it.
        QPointer<test::FakeCanBackend> fake = link->fake();
        int decoded = 0;
        // Counts before deleting, so nothing is read through the link afterwards. A count of 1
        // means the link noticed its own deletion and left the second frame alone.
        connect(link, &CanLink::frameDecoded, link, [link, &decoded] {
            ++decoded;
            delete link;
        });
        fake->inject({kMotor, kMotor});
        QCOMPARE(decoded, 1);
    }

    void busStatesAreReportedOnce_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("autoRecover");
        QTest::addColumn<QString>("expected");
        QTest::newRow("warning") << 1 << false << QStringLiteral("warning:CAN 总线状态: 错误警告（fake）@");
        QTest::newRow("passive") << 2 << false << QStringLiteral("warning:CAN 总线状态: 错误被动（fake）@");
        // Bus off is the state where autoRecover changes the report: a warning when recovery is
        // on, an error asking for a reconnect when it is off.
        QTest::newRow("bus off, recovering")
            << 3 << true << QStringLiteral("warning:CAN 总线状态: 总线关闭（fake），自动恢复已启用@");
        QTest::newRow("bus off") << 3 << false
                                 << QStringLiteral("error:CAN 总线状态: 总线关闭（fake），断开后重新连接可恢复@");
    }

    void busStatesAreReportedOnce()
    {
        QFETCH(int, state);
        QFETCH(bool, autoRecover);
        QFETCH(QString, expected);
        CanSettings settings = receiveSettings();
        settings.autoRecover = autoRecover;
        TestCanLink link;
        QVERIFY(link.open(settings, {}, {}, {}));
        LinkRecorder events(&link);
        recordCan(events, link);
        link.fake()->setBusState(CanBusState(state));
        // The fake repeats nothing, so the second report goes to the link directly.
        QMetaObject::invokeMethod(link.fake(), [&link, state] { Q_EMIT link.fake()->busStateChanged(CanBusState(state)); });
        // One text and one bus entry for two reports of the same state, the text first.
        QCOMPARE(events.events, (QStringList{expected, QStringLiteral("bus:%1").arg(state)}));
        QCOMPARE(link.lastBusState(), CanBusState(state));

        // Clears the texts only; the sources keep their old entries, so the two lists no longer
        // line up from here on.
        events.events.clear();
        link.fake()->setBusState(CanBusState::Normal);
        QCOMPARE(events.events,
                 (QStringList{QStringLiteral("info:CAN 总线状态: 正常（fake）@"), QStringLiteral("bus:0")}));
    }

    void busOffCancelsTheTransportsTransfers()
    {
        CanSettings settings = receiveSettings();
        settings.transport = QStringLiteral("ISO-TP");
        TestCanLink link;
        QString error;
        QVERIFY2(link.open(settings, {}, {}, {}, &error), qPrintable(error));
        CanFrame request = canFrame(0x7E0, false, "");
        // Too long for a single classic ISO-TP frame, which holds 7 bytes. It needs a first frame
        // with 6 and two more with 7 each, and since no flow control is ever injected, the
        // transfer stays pending and the count of 1 is stable.
        request.data = QByteArray(20, '\x11');
        QVERIFY2(link.isoTpTransport()->startTransmit(request, &error), qPrintable(error));
        QCOMPARE(link.isoTpTransport()->transmissionCount(), 1);
        // recordCan is left out, so the list below has no "bus:3" entry.
        LinkRecorder events(&link);
        link.fake()->setBusState(CanBusState::BusOff);
        QCOMPARE(link.isoTpTransport()->transmissionCount(), 0);
        // The failed transfer is reported before the bus state, so cancelling comes first.
        QCOMPARE(events.events,
                 (QStringList{QStringLiteral("error:CAN 总线关闭，未发送报文@"),
                              QStringLiteral("error:CAN 总线状态: 总线关闭（fake），断开后重新连接可恢复@")}));
        QVERIFY(!link.checkSendAvailable(&error));
        QCOMPARE(error, QStringLiteral("CAN 总线关闭，未发送报文"));
        link.fake()->setBusState(CanBusState::Normal);
        QVERIFY(link.checkSendAvailable(&error));
        // Once closed, the link gives "not connected" as the reason, even though the bus was last
        // reported normal.
        link.close();
        QVERIFY(!link.checkSendAvailable(&error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
    }

    void loadRatesFollowTheAdapter_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("customTiming");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("data");
        // A nominal rate of 0 stands for unknown. The data rate keeps its 2000000 regardless.
        QTest::newRow("SocketCAN") << QStringLiteral("SocketCAN") << QString() << false << QString() << 0.0 << 2000000.0;
        QTest::newRow("virtual") << QStringLiteral("虚拟 CAN") << QString() << false << QString() << 0.0 << 2000000.0;
        QTest::newRow("slcan") << QStringLiteral("slcan") << QString() << false << QString() << 0.0 << 2000000.0;
        QTest::newRow("PCAN") << QStringLiteral("PCAN") << QString() << false << QString() << 500000.0 << 2000000.0;
        QTest::newRow("PCAN classic custom")
            << QStringLiteral("PCAN") << QString() << false << QStringLiteral("1,13,2,1") << 500000.0 << 2000000.0;
        // The FD rows fit 80000000 / (first × (1 + second + third)): 8 × 20 = 160 gives 500000,
        // and 2 × 20 = 40 gives 2000000. In the next row 1 × 20 gives 4000000, and the spaces
        // around the numbers don't matter.
        QTest::newRow("PCAN FD custom") << QStringLiteral("PCAN") << QString() << true
                                        << QStringLiteral("8,15,4,4;2,14,5,5") << 500000.0 << 2000000.0;
        QTest::newRow("PCAN FD custom, other data phase") << QStringLiteral("PCAN") << QString() << true
                                                          << QStringLiteral(" 8,15,4,4 ; 1,15,4,4 ") << 500000.0
                                                          << 4000000.0;
        // Timing text that can't be read doesn't fall back to the 500000 of the plain PCAN row;
        // the rate becomes unknown, yet the link still opens.
        QTest::newRow("PCAN custom without timing")
            << QStringLiteral("PCAN") << QString() << false << QStringLiteral("fast") << 0.0 << 2000000.0;
        QTest::newRow("ZLG") << QStringLiteral("ZLG") << QStringLiteral("USBCAN-II") << false << QString() << 500000.0
                             << 2000000.0;
        QTest::newRow("ZLG custom") << QStringLiteral("ZLG") << QStringLiteral("USBCAN-II") << false
                                    << QStringLiteral("00,1C") << 500000.0 << 2000000.0;
        // Raising the first byte from 00 to 01 halves the rate of the row above.
        QTest::newRow("ZLG custom 250k") << QStringLiteral("ZLG") << QStringLiteral("USBCAN-II") << false
                                         << QStringLiteral("01,1C") << 250000.0 << 2000000.0;
        QTest::newRow("ZLG custom without timing")
            << QStringLiteral("ZLG") << QStringLiteral("USBCAN-II") << false << QStringLiteral("zz") << 0.0 << 2000000.0;
        // The same timing text gave 500000 for a known model, so the model is needed to work out
        // the rate.
        QTest::newRow("ZLG unknown model")
            << QStringLiteral("ZLG") << QStringLiteral("X") << false << QStringLiteral("00,1C") << 0.0 << 2000000.0;
    }

    void loadRatesFollowTheAdapter()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, model);
        QFETCH(bool, fd);
        QFETCH(QString, customTiming);
        QFETCH(double, nominal);
        QFETCH(double, data);
        CanSettings settings = receiveSettings(adapter);
        settings.zlgModel = model;
        settings.fd = fd;
        settings.customTiming = customTiming;
        TestCanLink link;
        QString error;
        QVERIFY2(link.open(settings, {}, {}, {}, &error), qPrintable(error));
        QCOMPARE(link.loadNominalRate(), nominal);
        QCOMPARE(link.loadDataRate(), data);
    }

    // The estimate needs one real second, so every adapter kind shares one wait.
    void busLoadAppearsAfterOneSecond()
    {
        // An 8-byte standard frame takes at least 111 bits with its spacing, about 0.22 ms at 500
        // kbit/s. One batch of 200 is therefore around 0.044 s of bus time, some 4 to 5 percent of
        // a second, while 100 batches exceed four seconds.
        const QList<CanFrame> batch(200, kMotor);
        double batchSeconds = 0;
        for (const CanFrame &frame : batch)
            batchSeconds += Can::estimatedFrameSeconds(frame, 500000, 2000000);
        QVERIFY(batchSeconds > 0);

        struct Row {
            QString adapter;
            int batches;
            std::unique_ptr<TestCanLink> link;
        };
        // Started before the links open: each link's load window opens with its link, so no window
        // can be longer than this.
        QElapsedTimer elapsed;
        elapsed.start();
        // Row owns its link through a unique_ptr and can't be copied, so the list holds shared
        // pointers to the rows.
        QList<std::shared_ptr<Row>> rows;
        for (const auto &[adapter, batches] : {std::pair{QStringLiteral("SocketCAN"), 1}, {QStringLiteral("虚拟 CAN"), 1},
                                               {QStringLiteral("slcan"), 1}, {QStringLiteral("PCAN"), 1},
                                               {QStringLiteral("PCAN"), 100}}) {
            auto row = std::make_shared<Row>(Row{adapter, batches, std::make_unique<TestCanLink>()});
            QVERIFY(row->link->open(receiveSettings(adapter), {}, {}, {}));
            rows.append(row);
        }
        for (const auto &row : rows) {
            for (int i = 0; i < row->batches; ++i)
                row->link->fake()->inject(batch);
            // No estimate exists before the first window has ended, so all batches must be
            // injected well within a second of opening the link.
            QVERIFY(!row->link->busLoadPercent());
        }
        QTest::qWait(1000);
        // Not counted any more: the window closes before these frames are added.
        for (const auto &row : rows)
            row->link->fake()->inject({kMotor});
        // Read after the frames that close the windows, which makes it an upper bound for the
        // length of each of them.
        const double longest = double(elapsed.elapsed());
        for (const auto &row : rows) {
            const std::optional<double> load = row->link->busLoadPercent();
            // These adapters have no known nominal rate, as the rows of loadRatesFollowTheAdapter
            // show, so there is no load to give even after a full window.
            if (row->adapter != QStringLiteral("PCAN")) {
                QVERIFY2(!load, qPrintable(row->adapter));
                continue;
            }
            QVERIFY(load);
            const double seconds = batchSeconds * row->batches;
            // True from one second of bus time upwards, where the load is capped at 100. The batch
            // count has to put that time well above the real window, or a window stretched by a
            // slow machine could yield less than 100.
            if (seconds * 100000 / 1000 >= 100) {
                QCOMPARE(*load, 100.0);
            } else {
                // The window lasts between 1000 ms and longest, which brackets the load. With
                // 0.044 s of frames and longest at 1100 ms, it must lie between 4.0 and 4.4
                // percent; 1e-9 absorbs rounding.
                QVERIFY2(*load <= 100000 * seconds / 1000 + 1e-9, qPrintable(QString::number(*load)));
                QVERIFY2(*load >= 100000 * seconds / longest - 1e-9, qPrintable(QString::number(*load)));
            }
        }
    }
};

// Q_OBJECT sits in a .cpp file, so the generated .moc has to be included below the class.
TMSL_TEST_GUILESS_MAIN(TestCanLinkReceive)
#include "tst_can_link_receive.moc"
