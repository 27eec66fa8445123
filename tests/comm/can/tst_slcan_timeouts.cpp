/*
 * Checks how the slcan backend behaves when the adapter answers late, partly or not at all,
 * measured with real clocks. How the peer answers during open decides the mode the driver then
 * works in. With no answers, frames count as sent once written and no status is queried; with even
 * one, frames wait for confirmation under a time-out. Time checks use lower bounds, and the limits
 * on polling only keep a broken run from hanging.
 */
#include "comm/can/slcan_backend.h"
#include "tests/comm/support/slcan_peer.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace tmsl;
using tmsl::test::SlcanBench;
using tmsl::test::SlcanPeer;
using tmsl::test::slcanSettings;

// Rows that wait for real time-outs: a silent adapter holds open for about 1.2 s, and the status
// query runs once a second.
class TestSlcanTimeouts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QList<CanFrame>>();
    }

    void silentAdapterSendsUnacknowledged()
    {
        SlcanBench bench{SlcanPeer::Mode::Silent};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QElapsedTimer opening;
        opening.start();
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        // Shows that open waited for the answers that did not come before it settled for
        // unacknowledged sending.
        QVERIFY(opening.elapsed() >= 1000);
        QTRY_COMPARE(bench.peer.received(), QByteArray("\r\r\rC\rS6\rO\r"));
        bench.peer.clearLog();

        QSignalSpy sent(&driver, &CanBackend::framesSent);
        QSignalSpy sendFailed(&driver, &CanBackend::sendFailed);
        QVERIFY(driver.send(canFrame(0x7FF, false, "0102")));
        // Checked without running the event loop: with no answer to wait for, framesSent is
        // emitted inside send.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().first().value<QList<CanFrame>>().first().id, 0x7FFu);
        QTRY_COMPARE(bench.peer.received(), QByteArray("t7FF20102\r"));

        CanFrame initial = canFrame(0x100, false, "00");
        // A frame with this flag needs a real confirmation, so it is refused when the adapter
        // gives none, and no signal is emitted for it.
        initial.initialStateMapped = true;
        QString error;
        QVERIFY(!driver.send(initial, &error));
        QCOMPARE(error, QStringLiteral("slcan 发送初值映射需要能应答的适配器"));
        QCOMPARE(sent.size(), 1);

        // No status query in this mode, and a stray BEL is one refusal.
        bench.peer.inject("\a");
        // No frame is pending in this mode, so the refusal comes as sendFailed with a text alone,
        // not as frameSendFailed with a frame.
        QTRY_COMPARE(sendFailed.size(), 1);
        QCOMPARE(sendFailed.first().first().toString(), QStringLiteral("slcan 适配器拒绝发送报文"));
        // Longer than the one-second poll interval, so a status query would have reached the peer
        // by now.
        QTest::qWait(1200);
        QCOMPARE(sendFailed.size(), 1);
        QCOMPARE(bench.peer.count("F\r"), 0);
    }

    // A single answer, the one to the rate command, puts the driver into acknowledged mode. The
    // first frame then stays unanswered.
    void adapterAnsweringOnlyTheRateTimesOut()
    {
        SlcanBench bench{SlcanPeer::Mode::AnswerSOnly};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        QSignalSpy sent(&driver, &CanBackend::framesSent);
        QSignalSpy failed(&driver, &CanBackend::failed);
        QSignalSpy refused(&driver, &CanBackend::frameSendFailed);
        QElapsedTimer waiting;
        waiting.start();
        QVERIFY(driver.send(canFrame(0x1, false, "")));
        QVERIFY(driver.send(canFrame(0x2, false, "")));
        // Acknowledged mode: nothing counts as sent until answered.
        QCOMPARE(sent.size(), 0);
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(waiting.elapsed() >= 500);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("slcan 适配器应答超时，请重新连接"));
        QVERIFY(!driver.isOpen());
        // The time-out is reported once, for the channel. The two accepted frames are not reported
        // one by one, and the second was never written.
        QCOMPARE(refused.size(), 0);
        QCOMPARE(bench.peer.count("t0020\r"), 0);
    }

    // Only the lower bound: on a shared machine a timer may be late, never early.
    void timersNeverFireEarly_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("reply time-out") << "reply time-out" << 500;
        QTest::newRow("status poll") << "status poll" << 1000;
    }
    void timersNeverFireEarly()
    {
        QFETCH(QString, timer);
        QFETCH(int, intervalMs);
        // Each timer needs its own peer: the poll wants an adapter that answers, the time-out one
        // that leaves the frame unanswered.
        const bool poll = timer == u"status poll";
        SlcanBench bench{poll ? SlcanPeer::Mode::AnswerAll : SlcanPeer::Mode::AnswerSOnly};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QElapsedTimer clock;
        // Negative means that the signal has not come yet.
        qint64 took = -1;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        if (poll) {
            // The poll starts as open returns; the query is seen here only after it crossed the pty.
            clock.start();
            QVERIFY(QTest::qWaitFor([&bench] { return bench.peer.count("F\r") > 0; }, intervalMs + 5000));
            took = clock.nsecsElapsed();
        } else {
            // The time is taken inside the signal, so the polling interval of qWaitFor does not
            // add to it. The clock starts before send and thus before the driver's timer.
            connect(&driver, &CanBackend::failed, this, [&clock, &took] { took = clock.nsecsElapsed(); });
            clock.start();
            QVERIFY(driver.send(canFrame(0x1, false, "")));
            QVERIFY(QTest::qWaitFor([&took] { return took >= 0; }, intervalMs + 5000));
        }
        // Compared in nanoseconds, 500 ms being 500,000,000, because whole milliseconds would
        // round an early timer away.
        QVERIFY2(took >= qint64(intervalMs) * 1'000'000, qPrintable(QStringLiteral("%1 µs").arg(took / 1000)));
    }

    void statusRepliesGiveTheBusState()
    {
        SlcanBench bench{SlcanPeer::Mode::AnswerAll};
        // One reply for each query, in this order. The repeated F24 is there to show that an
        // unchanged state is not reported again.
        bench.peer.setStatusReplies({"F24", "F24", "F04", "F00"});
        QVERIFY(bench.start());
        SlcanBackend driver;
        QSignalSpy states(&driver, &CanBackend::busStateChanged);
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        // The fifth query leaves an interval after the fourth, so by then the four scripted
        // replies have been handled.
        QTRY_COMPARE_WITH_TIMEOUT(bench.peer.count("F\r"), 5, 7000);
        // Four replies, three changes: F24 gives ErrorPassive, F04 ErrorWarning and F00 Normal.
        QTRY_COMPARE(states.size(), 3);
        QCOMPARE(states.at(0).first().value<CanBusState>(), CanBusState::ErrorPassive);
        QCOMPARE(states.at(1).first().value<CanBusState>(), CanBusState::ErrorWarning);
        QCOMPARE(states.at(2).first().value<CanBusState>(), CanBusState::Normal);
        QVERIFY(driver.isOpen());
    }

    void refusedStatusQueryIsNotRepeated()
    {
        SlcanBench bench{SlcanPeer::Mode::BellToStatus};
        QVERIFY(bench.start());
        SlcanBackend driver;
        QVERIFY(driver.open(slcanSettings(bench.socat.deviceA())));
        QSignalSpy failed(&driver, &CanBackend::failed);
        QTRY_COMPARE_WITH_TIMEOUT(bench.peer.count("F\r"), 1, 3000);
        // Covers two more poll intervals, in which a repeated query would appear.
        QTest::qWait(2300);
        QCOMPARE(bench.peer.count("F\r"), 1);
        // A refused status query switches the poll off but leaves the channel and the acknowledged
        // sending intact.
        QCOMPARE(failed.size(), 0);
        // Frames still go and are answered.
        QSignalSpy sent(&driver, &CanBackend::framesSent);
        QVERIFY(driver.send(canFrame(0x5, false, "")));
        QTRY_COMPARE(sent.size(), 1);
    }
};

TMSL_TEST_GUILESS_MAIN(TestSlcanTimeouts)
#include "tst_slcan_timeouts.moc"
