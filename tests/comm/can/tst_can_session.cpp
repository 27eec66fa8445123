/*
 * Drives a CanSession from the test's own thread while the session runs its driver on a second
 * thread, and checks what crosses between the two. A FakeFactory hands the session a scripted
 * driver, whose calls go into a shared log, and SessionSpies records the signals that come back.
 * Control goes out through open(), send() and close(), while results return as signals that need
 * the test's event loop to run. Session and driver also share a CanTransmitState, which takes
 * effect at once, without any event. Tests that need a fixed interleaving hold the driver inside a
 * call with a semaphore and release it later. Two last cases use the virtual bus and a serial
 * adapter played by a peer.
 */
#include "comm/can/can_session.h"
#include "tests/comm/support/fake_can_backend.h"
#include "tests/comm/support/slcan_peer.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <atomic>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::FakeCanBackend;
using tmsl::test::FakeCanLog;

namespace {

// The number becomes the payload as decimal text, so frame 4098 carries the four bytes "4098". All
// these frames share one identifier, so the tests tell them apart by data alone.
CanFrame sessionFrame(int number)
{
    CanFrame frame;
    frame.id = 0x100;
    frame.data = QByteArray::number(number);
    return frame;
}

// Makes fakes with one script and one log for "fake"; every other name goes to the real factory.
struct FakeFactory {
    // Fill this in before open(): the factory reads it when the session asks for a driver, which
    // happens on the other thread.
    FakeCanBackend::Script script;
    // Shared with each fake, so the log can still be read after the driver has recorded its own
    // destruction.
    std::shared_ptr<FakeCanLog> log = std::make_shared<FakeCanLog>();
    // Not owned: the session's side owns the driver. The pointer is usable from the moment
    // opened() has arrived until the session closes, and it is atomic because the factory stores
    // it on another thread than the one that reads it.
    std::atomic<FakeCanBackend *> made{nullptr};
    // Counts requests for real adapters too. Zero means that the worker never got as far as asking
    // for a driver.
    std::atomic<int> calls{0};

    // The returned function keeps a pointer to this object, so a FakeFactory has to outlive the
    // session. The tests declare it ahead of the session for that reason.
    CanBackendFactory factory()
    {
        return [this](const QString &adapter, QString *error) -> std::unique_ptr<CanBackend> {
            ++calls;
            if (adapter != QStringLiteral("fake"))
                return CanBackend::create(adapter, error);
            auto fake = std::make_unique<FakeCanBackend>(script, log);
            made = fake.get();
            return fake;
        };
    }
    FakeCanBackend *fake() const { return made.load(); }
};

// The session's signals, recorded on the GUI thread.
struct SessionSpies {
    // Build the spies before open(), or an early signal goes unrecorded. The session inherits the
    // CanBackend signals, so one object serves for both kinds.
    explicit SessionSpies(CanSession *session)
        : opened(session, &CanSession::opened)
        , closed(session, &CanSession::closed)
        , received(session, &CanBackend::framesReceived)
        , sent(session, &CanBackend::framesSent)
        , busState(session, &CanBackend::busStateChanged)
        , frameFailed(session, &CanBackend::frameSendFailed)
        , sendFailed(session, &CanBackend::sendFailed)
        , failed(session, &CanBackend::failed)
    {
    }
    QSignalSpy opened;
    QSignalSpy closed;
    QSignalSpy received;
    QSignalSpy sent;
    QSignalSpy busState;
    QSignalSpy frameFailed;
    QSignalSpy sendFailed;
    QSignalSpy failed;
};

// True means that a result arrived, not that it was good: opened(false, text) satisfies it as
// well. Callers that care look at the first argument of the recorded signal.
bool openAndWait(CanSession &session, SessionSpies &spies, const CanSettings &settings = fakeSettings())
{
    if (!session.open(settings))
        return false;
    // wait() reports just an emission that happens while it waits. The size check covers a result
    // that was already recorded.
    return spies.opened.wait(5000) || spies.opened.size() == 1;
}

} // namespace

class TestCanSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The spies keep signal arguments as QVariant and the signals cross threads, and both need
    // these types registered with the meta-object system.
    void initTestCase()
    {
        qRegisterMetaType<QList<CanFrame>>();
        qRegisterMetaType<CanFrame>();
        qRegisterMetaType<CanBusState>();
    }

    // Follows one session through its whole life: open, a confirmed frame, a refused frame, each
    // remaining driver signal, then close.
    void runsTheDriverOnItsThreadAndRelaysEverySignal()
    {
        FakeFactory maker;
        maker.script.description = QStringLiteral("fake fake0");
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        // A text is put in first to show that a successful open() leaves the caller's string
        // alone.
        QString error = QStringLiteral("untouched");
        QVERIFY(session.open(fakeSettings(), &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        // open() has just started the work. The session counts as open once the result has been
        // delivered, and no event has run since the call.
        QVERIFY(!session.isOpen());
        QVERIFY(spies.opened.wait(5000));
        QCOMPARE(spies.opened.first().at(0).toBool(), true);
        QCOMPARE(spies.opened.first().at(1).toString(), QString());
        QVERIFY(session.isOpen());
        QCOMPARE(session.description(), QStringLiteral("fake fake0"));
        FakeCanBackend *fake = maker.fake();
        QVERIFY(fake);
        // Both sides hold the very same state object, which is what lets a bus state seen by the
        // driver block send() on this thread.
        QCOMPARE(fake->transmitState(), session.transmitState());

        CanFrame frame = sessionFrame(1);
        frame.submissionId = 9;
        QVERIFY(session.send(frame, &error));
        // send() returns before the driver has the frame, so wait for the log to show it before
        // confirming.
        QTRY_COMPARE(maker.log->sent().size(), 1);
        fake->confirm();
        QTRY_COMPARE(spies.sent.size(), 1);
        const auto sentBatch = spies.sent.first().at(0).value<QList<CanFrame>>();
        QCOMPARE(sentBatch.size(), 1);
        // The submission number has to survive the trip to the driver and back, so that a sender
        // can match the confirmation to its request.
        QCOMPARE(sentBatch.first().submissionId, quint64(9));

        QVERIFY(session.send(sessionFrame(2)));
        QTRY_COMPARE(maker.log->sent().size(), 2);
        fake->refuse(QStringLiteral("lost"));
        QTRY_COMPARE(spies.frameFailed.size(), 1);
        // Frame 1 is confirmed already, so the refusal has to name frame 2.
        QCOMPARE(spies.frameFailed.first().at(0).value<CanFrame>().data, QByteArray("2"));
        QCOMPARE(spies.frameFailed.first().at(1).toString(), QStringLiteral("lost"));

        fake->inject({sessionFrame(7), sessionFrame(8)});
        QTRY_COMPARE(spies.received.size(), 1);
        // Two frames injected together arrive as one signal with a list of two, not as two
        // signals.
        QCOMPARE(spies.received.first().at(0).value<QList<CanFrame>>().size(), 2);
        fake->setBusState(CanBusState::ErrorPassive);
        QTRY_COMPARE(spies.busState.size(), 1);
        QCOMPARE(spies.busState.first().at(0).value<CanBusState>(), CanBusState::ErrorPassive);
        fake->failSend(QStringLiteral("recovery failed"));
        QTRY_COMPARE(spies.sendFailed.size(), 1);
        QCOMPARE(spies.sendFailed.first().at(0).toString(), QStringLiteral("recovery failed"));
        fake->fail(QStringLiteral("gone"));
        QTRY_COMPARE(spies.failed.size(), 1);
        QCOMPARE(spies.failed.first().at(0).toString(), QStringLiteral("gone"));

        session.close();
        // isOpen() turns false inside close(), while closed() follows later through the event
        // loop.
        QVERIFY(!session.isOpen());
        QVERIFY(spies.closed.wait(5000));
        QCOMPARE(spies.closed.size(), 1);
        QCOMPARE(spies.opened.size(), 1);

        // Every call of the driver ran on one thread that is not the GUI thread, the last ones
        // closing and deleting it.
        const QList<FakeCanLog::Call> calls = maker.log->calls();
        // The least possible is open, two sends, close and destroy, which makes five.
        QVERIFY(calls.size() >= 5);
        QVERIFY(maker.log->noCallOn(QThread::currentThread()));
        for (const FakeCanLog::Call &call : calls)
            QCOMPARE(call.thread, calls.first().thread);
        QCOMPARE(calls.first().name, QStringLiteral("open"));
        QCOMPARE(calls.at(calls.size() - 2).name, QStringLiteral("close"));
        QCOMPARE(calls.last().name, QStringLiteral("destroy"));
    }

    // The gate holds the driver inside its open, so the session sits between a started and a
    // finished open for as long as the test wants.
    void sendBeforeTheOpenResultIsRefused()
    {
        QSemaphore gate;
        FakeFactory maker;
        maker.script.openGate = &gate;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(session.open(fakeSettings()));
        QString error;
        QVERIFY(!session.send(sessionFrame(1), &error));
        QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
        // From here the open can finish. The frame refused above is not kept for later: the log
        // shows frame 2 as the first one sent.
        gate.release();
        QVERIFY(spies.opened.wait(5000));
        QVERIFY(session.send(sessionFrame(2), &error));
        QTRY_COMPARE(maker.log->sent().size(), 1);
        QCOMPARE(maker.log->sent().first().data, QByteArray("2"));
    }

    // Opens and closes with no event processed in between, so the close always precedes the
    // delivery of any result. Whether the driver was ever made depends on which thread was faster.
    void closeBeforeTheWorkerBeginsSkipsTheOpen()
    {
        // The session thread may win the race to its start; over many rounds it must not always,
        // and no round may report an open.
        int skipped = 0;
        for (int round = 0; round < 20; ++round) {
            FakeFactory maker;
            CanSession session(maker.factory());
            SessionSpies spies(&session);
            QVERIFY(session.open(fakeSettings()));
            session.close();
            QVERIFY(spies.closed.wait(5000));
            QCOMPARE(spies.opened.size(), 0);
            QVERIFY(!session.isOpen());
            // Read after closed() has arrived, when the round's worker can no longer call the
            // factory.
            if (maker.calls == 0)
                ++skipped;
            QVERIFY(maker.log->noCallOn(QThread::currentThread()));
        }
        QVERIFY(skipped > 0);
    }

    // The counterpart of the skipped open: here the driver is known to be inside its open when
    // close() is called, and the open then succeeds too late.
    void aResultAfterCloseIsIgnored()
    {
        QSemaphore gate;
        QSemaphore entered;
        FakeFactory maker;
        maker.script.openGate = &gate;
        maker.script.openEntered = &entered;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(session.open(fakeSettings()));
        // Without this wait the close might win and skip the open, which is a different case.
        QVERIFY(entered.tryAcquire(1, 5000));
        session.close();
        gate.release();
        QVERIFY(spies.closed.wait(5000));
        QCOMPARE(spies.opened.size(), 0);
        QVERIFY(!session.isOpen());
        QVERIFY(session.description().isEmpty());
        QString error;
        QVERIFY(!session.send(sessionFrame(1), &error));
        QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
        // Although nobody hears of the late success, the opened driver still has to be closed once
        // and deleted once.
        QCOMPARE(maker.log->count(QStringLiteral("close")), 1);
        QCOMPARE(maker.log->count(QStringLiteral("destroy")), 1);
    }

    // Checks the limit on waiting frames. Frame 0 is in the driver's hands and does not count,
    // frames 1 to 4096 fill the queue, and frame 4097 is refused.
    void atMost4096FramesWait()
    {
        QSemaphore gate;
        FakeFactory maker;
        maker.script.sendGate = &gate;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(openAndWait(session, spies));
        // The first frame is taken up and holds the session thread inside the driver's send.
        QVERIFY(session.send(sessionFrame(0)));
        // Frame 0 must have left the queue first. If it were still waiting, the limit would be
        // reached one frame early and frame 4096 would be refused.
        QTRY_COMPARE(maker.log->count(QStringLiteral("send")), 1);
        QString error;
        for (int i = 1; i <= 4096; ++i) {
            if (!session.send(sessionFrame(i), &error))
                QFAIL(qPrintable(QStringLiteral("frame %1 refused: %2").arg(i).arg(error)));
        }
        QVERIFY(!session.send(sessionFrame(4097), &error));
        QCOMPARE(error, QStringLiteral("CAN 发送队列已满"));

        // More permits than there are sends, so the frame sent after the queue has drained is not
        // held up either.
        gate.release(100000);
        QTRY_COMPARE_WITH_TIMEOUT(maker.log->sent().size(), 4097, 20000);
        QVERIFY(session.send(sessionFrame(4098), &error));
        QTRY_COMPARE(maker.log->sent().size(), 4098);
        const QList<CanFrame> sent = maker.log->sent();
        for (int i = 0; i < sent.size(); ++i) {
            // Positions 0 to 4096 hold the frame of the same number. Position 4097 holds frame
            // 4098, because 4097 was refused and must not turn up.
            const int expected = i < 4097 ? i : 4098;
            if (sent.at(i).data != QByteArray::number(expected))
                QFAIL(qPrintable(QStringLiteral("frame %1 out of order").arg(i)));
        }
        QCOMPARE(spies.frameFailed.size(), 0);
    }

    // A bus-off that came and went still dooms the frames queued before it. Frames 1 and 2 were
    // accepted at count 0 and fail, while frame 3 was accepted at count 1 and goes out.
    void framesQueuedBeforeABusOffAreRefused()
    {
        QSemaphore gate;
        FakeFactory maker;
        maker.script.sendGate = &gate;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(openAndWait(session, spies));
        QVERIFY(session.send(sessionFrame(0)));
        QTRY_COMPARE(maker.log->count(QStringLiteral("send")), 1);
        QVERIFY(session.send(sessionFrame(1)));
        QVERIFY(session.send(sessionFrame(2)));

        // The driver's thread is held, so play the driver's part on the shared state: the bus goes
        // off and returns to normal before the queued frames get their turn.
        const std::shared_ptr<CanTransmitState> state = session.transmitState();
        state->busOff = true;
        // The flag alone would not do: it is false again by the time the queued frames get their
        // turn, and just the raised count still tells of the interruption.
        ++state->busOffCount;
        QString error;
        QVERIFY(!session.send(sessionFrame(99), &error));
        QCOMPARE(error, kBusOffText);
        state->busOff = false;
        QVERIFY(session.send(sessionFrame(3), &error));

        gate.release(100);
        QTRY_COMPARE(spies.frameFailed.size(), 2);
        QTRY_COMPARE(maker.log->sent().size(), 2);
        QCOMPARE(spies.frameFailed.at(0).at(0).value<CanFrame>().data, QByteArray("1"));
        QCOMPARE(spies.frameFailed.at(1).at(0).value<CanFrame>().data, QByteArray("2"));
        QCOMPARE(spies.frameFailed.at(0).at(1).toString(), kBusOffText);
        QCOMPARE(spies.frameFailed.at(1).at(1).toString(), kBusOffText);
        // Frame 0 had already entered the driver's send when the bus went off, so it is not
        // refused.
        QCOMPARE(maker.log->sent().at(0).data, QByteArray("0"));
        QCOMPARE(maker.log->sent().at(1).data, QByteArray("3"));
    }

    void theDriversBusStateGuardsSends()
    {
        FakeFactory maker;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(openAndWait(session, spies));
        FakeCanBackend *fake = maker.fake();
        fake->setBusState(CanBusState::BusOff);
        // Checked without running events: the driver updates the shared state within the call,
        // ahead of the signal that reports it.
        QCOMPARE(session.transmitState()->busOffCount.load(), quint64(1));
        QString error;
        QVERIFY(!session.send(sessionFrame(1), &error));
        QCOMPARE(error, kBusOffText);
        fake->setBusState(CanBusState::Normal);
        fake->setBusState(CanBusState::BusOff);
        fake->setBusState(CanBusState::ErrorWarning);
        // The count rises on entering bus-off and not on leaving it: 1 after the first, still 1 at
        // Normal, 2 after the second, still 2 at ErrorWarning.
        QCOMPARE(session.transmitState()->busOffCount.load(), quint64(2));
        QVERIFY(session.send(sessionFrame(2), &error));
        QTRY_COMPARE(maker.log->sent().size(), 1);
        // Bus off, normal, bus off and warning are four changes, and each is reported.
        QTRY_COMPARE(spies.busState.size(), 4);
        QCOMPARE(spies.frameFailed.size(), 0);
    }

    // Closing discards the five waiting frames without a frameSendFailed for them, so an owner
    // must not expect an answer for every accepted frame once it closes.
    void framesQueuedAtCloseAreDroppedSilently()
    {
        QSemaphore gate;
        FakeFactory maker;
        maker.script.sendGate = &gate;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(openAndWait(session, spies));
        QVERIFY(session.send(sessionFrame(0)));
        QTRY_COMPARE(maker.log->count(QStringLiteral("send")), 1);
        for (int i = 1; i <= 5; ++i)
            QVERIFY(session.send(sessionFrame(i)));
        session.close();
        QString error;
        QVERIFY(!session.send(sessionFrame(6), &error));
        QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
        gate.release(100);
        QVERIFY(spies.closed.wait(5000));
        // The one logged send is frame 0, which was inside the driver when the session closed.
        QCOMPARE(maker.log->count(QStringLiteral("send")), 1);
        QCOMPARE(spies.frameFailed.size(), 0);
    }

    // A session can be used again, but not before closed() has been delivered, even if its old
    // thread has long ended.
    void reopensOnlyAfterClosed()
    {
        FakeFactory maker;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(openAndWait(session, spies));
        // Holding on to the old state keeps its address taken, so the later comparison with the
        // new one is meaningful.
        const std::shared_ptr<CanTransmitState> first = session.transmitState();
        maker.fake()->setBusState(CanBusState::BusOff);
        QCOMPARE(first->busOffCount.load(), quint64(1));
        session.close();
        QVERIFY(first->closing);
        QString error = QStringLiteral("untouched");
        QVERIFY(!session.open(fakeSettings(), &error));
        // An open() refused because the session is busy returns false and writes no text.
        QCOMPARE(error, QStringLiteral("untouched"));
        session.close();
        // Without running this thread's events, let the old thread end and delete its worker: the
        // session is still closing until closed() arrives.
        for (int waited = 0; maker.log->count(QStringLiteral("destroy")) == 0 && waited < 5000; waited += 5)
            QThread::msleep(5);
        // A little more time, so that the thread itself can end after deleting its worker.
        QThread::msleep(50);
        QVERIFY(!session.open(fakeSettings(), &error));
        QCOMPARE(spies.closed.size(), 0);
        QVERIFY(spies.closed.wait(5000));
        // close() was called twice, yet closed() comes once.
        QCOMPARE(spies.closed.size(), 1);

        QVERIFY(session.open(fakeSettings(), &error));
        const std::shared_ptr<CanTransmitState> second = session.transmitState();
        // Each opening gets a fresh state. The bus-off count of 1 and the closing flag of the old
        // one must not leak into it.
        QVERIFY(second != first);
        QVERIFY(!second->closing && !second->busOff);
        QCOMPARE(second->busOffCount.load(), quint64(0));
        QVERIFY(spies.opened.wait(5000));
        QCOMPARE(spies.opened.last().at(0).toBool(), true);
        QCOMPARE(maker.fake()->transmitState(), second);
        QVERIFY(session.send(sessionFrame(1)));
        QTRY_COMPARE(maker.log->sent().size(), 1);
        // Both fakes write to one log, so two opens in it also show that the refused calls never
        // reached a driver.
        QCOMPARE(maker.log->count(QStringLiteral("open")), 2);
    }

    // The first two names go to the real factory and fail there; the third makes a fake whose own
    // open fails.
    void failedOpensReportTheirText_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown adapter") << QStringLiteral("x") << QStringLiteral("未知的 CAN 适配器: x");
        QTest::newRow("PCAN") << QStringLiteral("PCAN")
                              << QStringLiteral("Linux 上请用 SocketCAN 连接 PEAK 适配器（内核自带 peak_usb 驱动）");
        QTest::newRow("driver refuses") << QStringLiteral("fake") << QStringLiteral("设备忙");
    }
    void failedOpensReportTheirText()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, error);
        FakeFactory maker;
        maker.script.openResult = false;
        maker.script.openError = error;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        // Even an unknown adapter passes here. The failure is reported through opened(false,
        // text), not through the return value.
        QVERIFY(session.open(fakeSettings(adapter)));
        QVERIFY(spies.opened.wait(5000));
        QCOMPARE(spies.opened.first().at(0).toBool(), false);
        QCOMPARE(spies.opened.first().at(1).toString(), error);
        QVERIFY(!session.isOpen());
        QVERIFY(session.description().isEmpty());
        QString text;
        QVERIFY(!session.send(sessionFrame(1), &text));
        QCOMPARE(text, QStringLiteral("CAN 通道未打开"));
        // A failed session keeps its thread until the owner closes it.
        QVERIFY(!session.open(fakeSettings(adapter)));
        session.close();
        QVERIFY(spies.closed.wait(5000));
        QVERIFY(maker.log->noCallOn(QThread::currentThread()));
    }

    // Destroys an open session without close(). The driver must still be closed and deleted on its
    // own thread, and the dying session must send no more signals.
    void destroyingAnOpenSessionClosesTheDriverOnItsThread()
    {
        FakeFactory maker;
        auto session = std::make_unique<CanSession>(maker.factory());
        int signalsAfterDestruction = 0;
        {
            SessionSpies spies(session.get());
            QVERIFY(openAndWait(*session, spies));
            QVERIFY(session->send(sessionFrame(1)));
        }
        QObject watcher;
        // The spies are gone by now, so these counters see just what is emitted from here on.
        connect(session.get(), &CanSession::closed, &watcher, [&] { ++signalsAfterDestruction; });
        connect(session.get(), &CanBackend::framesSent, &watcher, [&] { ++signalsAfterDestruction; });
        session.reset();
        // Polled, so the check holds whether or not the destructor waits for the thread.
        QTRY_COMPARE(maker.log->count(QStringLiteral("destroy")), 1);
        QCOMPARE(maker.log->count(QStringLiteral("close")), 1);
        QVERIFY(maker.log->noCallOn(QThread::currentThread()));
        // Gives any event still queued a chance to reach the counters before they are checked.
        QTest::qWait(20);
        QCOMPARE(signalsAfterDestruction, 0);
    }

    void quittingWaitsForTheSessionThread()
    {
        FakeFactory maker;
        CanSession session(maker.factory());
        SessionSpies spies(&session);
        QVERIFY(openAndWait(session, spies));
        const std::shared_ptr<CanTransmitState> state = session.transmitState();
        // Runs the slots connected to aboutToQuit within this call, while the test's application
        // keeps running.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        // Returned only after the thread ended, which deleted the worker and with it the driver.
        QVERIFY(state->closing);
        QCOMPARE(maker.log->count(QStringLiteral("destroy")), 1);
        QVERIFY(maker.log->noCallOn(QThread::currentThread()));
        QString error;
        QVERIFY(!session.send(sessionFrame(1), &error));
        QCOMPARE(error, QStringLiteral("CAN 通道未打开"));
        // closed() is still delivered afterwards, as long as events are being processed.
        QVERIFY(spies.closed.wait(5000));
    }

    void twoVirtualSessionsShareABus()
    {
        CanSession a;
        CanSession b;
        SessionSpies spiesA(&a);
        SessionSpies spiesB(&b);
        CanSettings settings = fakeSettings(QStringLiteral("虚拟 CAN"));
        settings.channel = QStringLiteral("Session Bus");
        QVERIFY(openAndWait(a, spiesA, settings));
        // Differs from the first name in case and in outer spaces. Both must lead to one bus, and
        // the description shows the common form, "session bus".
        settings.channel = QStringLiteral(" session bus ");
        QVERIFY(openAndWait(b, spiesB, settings));
        QCOMPARE(spiesA.opened.first().at(0).toBool(), true);
        QCOMPARE(spiesB.opened.first().at(0).toBool(), true);
        QCOMPARE(a.description(), QStringLiteral("虚拟 CAN session bus"));

        CanFrame frame = sessionFrame(1);
        frame.submissionId = 5;
        QVERIFY(a.send(frame));
        QVERIFY(b.send(sessionFrame(2)));
        QTRY_COMPARE(spiesB.received.size(), 1);
        QTRY_COMPARE(spiesA.received.size(), 1);
        const CanFrame atB = spiesB.received.first().at(0).value<QList<CanFrame>>().first();
        QCOMPARE(atB.data, QByteArray("1"));
        // The number belongs to the sender: the receiver sees 0, while the sender's own framesSent
        // carries the 5.
        QCOMPARE(atB.submissionId, quint64(0));
        QCOMPARE(spiesA.received.first().at(0).value<QList<CanFrame>>().first().data, QByteArray("2"));
        QCOMPARE(spiesA.sent.size(), 1);
        QCOMPARE(spiesA.sent.first().at(0).value<QList<CanFrame>>().first().submissionId, quint64(5));

        a.close();
        b.close();
        // The second closed() may arrive during the wait for the first, and then another wait for
        // it would find nothing new.
        QVERIFY(spiesA.closed.size() == 1 || spiesA.closed.wait(5000));
        QVERIFY(spiesB.closed.size() == 1 || spiesB.closed.wait(5000));
    }

    void slcanOpensOnTheSessionThread()
    {
        test::SlcanBench bench{test::SlcanPeer::Mode::AnswerAll};
        QVERIFY(bench.start());
        CanSession session;
        SessionSpies spies(&session);
        QVERIFY(openAndWait(session, spies, test::slcanSettings(bench.socat.deviceA())));
        QCOMPARE(spies.opened.first().at(0).toBool(), true);
        QCOMPARE(spies.opened.first().at(1).toString(), QString());
        QCOMPARE(session.description(), QStringLiteral("slcan %1 @ 500k").arg(bench.socat.deviceA()));

        CanFrame frame;
        frame.id = 0x123;
        frame.data = QByteArray::fromHex("112233");
        QVERIFY(session.send(frame));
        QTRY_COMPARE(spies.sent.size(), 1);
        // In the adapter's text protocol this is a standard frame: t, identifier 123, length 3,
        // then the three data bytes.
        QVERIFY(bench.peer.count(QByteArray("t1233112233\r")) == 1);

        bench.peer.inject(QByteArray("t4562AABB\r"));
        QTRY_COMPARE(spies.received.size(), 1);
        const CanFrame received = spies.received.first().at(0).value<QList<CanFrame>>().first();
        QCOMPARE(received.id, 0x456u);
        QCOMPARE(received.data, QByteArray::fromHex("AABB"));

        session.close();
        QVERIFY(spies.closed.wait(5000));
        // C closes the channel. It is polled because the bytes may reach the peer later than
        // closed() reaches this thread.
        QTRY_VERIFY(bench.peer.received().endsWith("C\r"));
    }
};

TMSL_TEST_GUILESS_MAIN(TestCanSession)

#include "tst_can_session.moc"
