/*
 * Runs in-process CAN drivers against each other over named buses and checks who receives a frame,
 * what the copy carries and how long a bus exists. A driver joins a bus by opening with its
 * channel text. On the driver's own thread, send reports the frame as sent before it returns,
 * while the other members get theirs later through their own event loops. Tests therefore wait
 * after sending, or use that gap to close, reopen or delete a member while a frame is still
 * posted. Recorder gathers the signals and ThreadedDriver gives a driver its own thread.
 */
#include "comm/can/virtual_can_backend.h"
#include "tests/support/test_main.h"

#include <QDateTime>
#include <QThread>

#include <memory>

using namespace tmsl;

namespace {

CanSettings onBus(const QString &channel)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.channel = channel;
    return settings;
}

// The number travels as decimal text in the payload, so a test can tell which frame arrived:
// number 2 gives the single byte "2".
CanFrame virtualFrame(int number)
{
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray::number(number);
    return frame;
}

// Everything one driver emitted, gathered on the test thread whichever thread the driver is on.
struct Recorder {
    // Receiver of every connection made in watch, living on the thread that created the Recorder.
    // Signals from a driver on that thread run the handlers directly, so sent is already filled
    // when send returns. Signals from another thread are queued to this one, so the lists need no
    // lock, but they fill only while the event loop runs.
    QObject context;
    QList<CanFrame> received;
    QList<CanFrame> sent;
    // Counts framesReceived emissions rather than frames, which shows whether several frames were
    // bundled into one signal.
    int batches = 0;
    // Bus state changes and all failure signals together. The tests that read it expect 0, so an
    // unexpected signal of any of these kinds is noticed.
    int otherSignals = 0;

    void watch(CanBackend *driver)
    {
        QObject::connect(driver, &CanBackend::framesReceived, &context, [this](const QList<CanFrame> &frames) {
            received += frames;
            ++batches;
        });
        QObject::connect(driver, &CanBackend::framesSent, &context,
                         [this](const QList<CanFrame> &frames) { sent += frames; });
        QObject::connect(driver, &CanBackend::busStateChanged, &context, [this] { ++otherSignals; });
        QObject::connect(driver, &CanBackend::frameSendFailed, &context, [this] { ++otherSignals; });
        QObject::connect(driver, &CanBackend::sendFailed, &context, [this] { ++otherSignals; });
        QObject::connect(driver, &CanBackend::failed, &context, [this] { ++otherSignals; });
    }
};

// A driver on a thread of its own, as inside a CAN session; deleted on that thread.
struct ThreadedDriver {
    QThread thread;
    CanBackend *driver = nullptr;

    ThreadedDriver()
    {
        // The unique_ptr gives up ownership here, because the driver has to be destroyed on its
        // own thread and not by the test thread.
        driver = createVirtualCanBackend().release();
        driver->moveToThread(&thread);
        // QThread still handles deferred deletions after finished is emitted, so the driver is
        // gone by the time wait returns in the destructor. The driver pointer must not be used
        // after that.
        QObject::connect(&thread, &QThread::finished, driver, &QObject::deleteLater);
        thread.start();
    }
    ~ThreadedDriver()
    {
        thread.quit();
        thread.wait();
    }
    // Runs work on the driver's thread and returns when it is done, so lambdas may capture locals
    // of the test by reference and their results can be read straight afterwards. Calling it from
    // the driver's own thread would deadlock.
    void run(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(driver, work, Qt::BlockingQueuedConnection);
    }
};

} // namespace

class TestVirtualCanBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void channelsNameBusesByFoldedTrimmedText_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("description");
        // Outer blanks are trimmed and letter case is folded, so " Bus1 " and "bus1" both name
        // bus1, and the description shows that folded name. A blank inside the name counts: "bus
        // 1" is a different bus.
        QTest::newRow("blanks and case") << " Bus1 " << "bus1" << true << QStringLiteral("虚拟 CAN bus1");
        QTest::newRow("upper case") << "BUS1" << "Bus1" << true << QStringLiteral("虚拟 CAN bus1");
        QTest::newRow("inner blank") << " Bus1 " << "bus 1" << false << QStringLiteral("虚拟 CAN bus1");
        QTest::newRow("other name") << "bus1" << "bus2" << false << QStringLiteral("虚拟 CAN bus1");
        QTest::newRow("Chinese") << " 车身 " << "车身" << true << QStringLiteral("虚拟 CAN 车身");
    }
    void channelsNameBusesByFoldedTrimmedText()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, shared);
        QFETCH(QString, description);
        const auto a = createVirtualCanBackend();
        const auto b = createVirtualCanBackend();
        Recorder ra;
        Recorder rb;
        ra.watch(a.get());
        rb.watch(b.get());
        // The first driver asks for FD at 125000 while the second keeps the default settings. In
        // the shared rows the frame must still arrive, so membership depends on the channel text
        // and not on matching bus parameters.
        CanSettings settingsA = onBus(first);
        settingsA.fd = true;
        settingsA.bitrate = 125000;
        // A marker text shows that a successful open leaves the caller's error string alone.
        QString error = QStringLiteral("untouched");
        QVERIFY(a->open(settingsA, &error));
        QVERIFY(b->open(onBus(second), &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(a->isOpen() && b->isOpen());
        QCOMPARE(a->description(), description);

        QVERIFY(a->send(virtualFrame(1), &error));
        QCOMPARE(ra.sent.size(), 1);
        // In the rows that do not share a bus there is no arrival to poll for, so a fixed wait
        // gives a wrongly delivered frame time to show up.
        QTest::qWait(20);
        QCOMPARE(rb.received.size(), shared ? 1 : 0);
        QVERIFY(ra.received.isEmpty());
        QCOMPARE(ra.otherSignals + rb.otherSignals, 0);
    }

    void loopbackReceivesItsOwnFramesWithoutSenderMarks_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("LoopBack") << QStringLiteral("LoopBack");
        QTest::newRow("padded LOOPBACK") << QStringLiteral("  LOOPBACK ");
        // The loopback name is matched after trimming and without regard to case, and an empty or
        // blank channel means loopback too.
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
    }
    void loopbackReceivesItsOwnFramesWithoutSenderMarks()
    {
        QFETCH(QString, channel);
        // Taken before opening and compared afterwards, because a loopback driver must not add an
        // entry to the list of buses.
        const QStringList busesBefore = virtualCanBusNames();
        const auto driver = createVirtualCanBackend();
        Recorder recorder;
        recorder.watch(driver.get());
        QVERIFY(driver->open(onBus(channel)));
        QCOMPARE(driver->description(), QStringLiteral("虚拟 CAN 回环"));
        QCOMPARE(virtualCanBusNames(), busesBefore);

        CanFrame frame;
        frame.id = 0x18DA10F1;
        frame.extended = true;
        frame.fd = true;
        frame.data = QByteArray::fromHex("1122334455667788AA");
        // The two sender marks get non-zero values so that clearing them in the received copy can
        // be seen.
        frame.submissionId = 17;
        frame.transportSequence = 99;
        frame.isoTp = true;
        frame.transportFrames = 3;
        frame.initialStateMapped = true;
        // Both clocks are read before send and again in the checks, so each stamp must lie inside
        // the time the call took.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 monotonicBefore = Can::monotonicMs();
        QVERIFY(driver->send(frame));

        // Both at once, sent first.
        QCOMPARE(recorder.sent.size(), 1);
        QCOMPARE(recorder.received.size(), 1);
        const CanFrame sent = recorder.sent.first();
        QVERIFY(sent.timestampMs >= before && sent.timestampMs <= QDateTime::currentMSecsSinceEpoch());
        QVERIFY(sent.monotonicMs >= monotonicBefore && sent.monotonicMs <= Can::monotonicMs());
        QCOMPARE(sent.submissionId, quint64(17));
        QCOMPARE(sent.transportSequence, quint64(99));

        // The received copy drops submissionId and transportSequence (17 and 99 become 0), while
        // the ISO-TP fields, the data and both time stamps are the same as in the sent report.
        const CanFrame received = recorder.received.first();
        QCOMPARE(received.submissionId, quint64(0));
        QCOMPARE(received.transportSequence, quint64(0));
        QCOMPARE(received.id, frame.id);
        QVERIFY(received.extended && received.fd && received.isoTp && received.initialStateMapped);
        QCOMPARE(received.transportFrames, quint16(3));
        QCOMPARE(received.data, frame.data);
        QCOMPARE(received.timestampMs, sent.timestampMs);
        QCOMPARE(received.monotonicMs, sent.monotonicMs);
        QCOMPARE(recorder.otherSignals, 0);
    }

    // A refused send returns false and sets the error text if a pointer was passed, but emits no
    // signal. The same holds before the first open and after close.
    void sendWhileClosedIsRefusedSilently()
    {
        const auto driver = createVirtualCanBackend();
        Recorder recorder;
        recorder.watch(driver.get());
        QString error;
        QVERIFY(!driver->send(virtualFrame(1), &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        QVERIFY(!driver->send(virtualFrame(1)));

        QVERIFY(driver->open(onBus(QStringLiteral("closed-send"))));
        driver->close();
        // Closing twice must be harmless.
        driver->close();
        QVERIFY(!driver->isOpen());
        error.clear();
        QVERIFY(!driver->send(virtualFrame(2), &error));
        QCOMPARE(error, QStringLiteral("CAN 未连接"));
        QTest::qWait(10);
        QVERIFY(recorder.sent.isEmpty() && recorder.received.isEmpty());
        QCOMPARE(recorder.otherSignals, 0);
    }

    void aFrameReachesEveryOtherMemberOnce()
    {
        const auto a = createVirtualCanBackend();
        const auto b = createVirtualCanBackend();
        const auto c = createVirtualCanBackend();
        Recorder ra, rb, rc;
        ra.watch(a.get());
        rb.watch(b.get());
        rc.watch(c.get());
        for (CanBackend *driver : {a.get(), b.get(), c.get()})
            QVERIFY(driver->open(onBus(QStringLiteral("three"))));
        CanFrame frame = virtualFrame(5);
        frame.submissionId = 3;
        frame.transportSequence = 4;
        frame.transportFrames = 2;
        QVERIFY(a->send(frame));
        QTest::qWait(20);
        QVERIFY(ra.received.isEmpty());
        QCOMPARE(rb.received.size(), 1);
        QCOMPARE(rc.received.size(), 1);
        // One signal with one frame, so the member was not served twice.
        QCOMPARE(rb.batches, 1);
        QCOMPARE(rb.received.first().submissionId, quint64(0));
        QCOMPARE(rb.received.first().transportSequence, quint64(0));
        QCOMPARE(rb.received.first().transportFrames, quint16(2));
        // Sender and receiver show the same time because the frame keeps the stamp it got on
        // sending.
        QCOMPARE(rb.received.first().timestampMs, ra.sent.first().timestampMs);
    }

    void aSenderAloneOnItsBusStillReportsSent()
    {
        const auto a = createVirtualCanBackend();
        Recorder recorder;
        recorder.watch(a.get());
        QVERIFY(a->open(onBus(QStringLiteral("alone"))));
        QVERIFY(a->send(virtualFrame(1)));
        QCOMPARE(recorder.sent.size(), 1);
        QTest::qWait(10);
        QVERIFY(recorder.received.isEmpty());
    }

    void staleDeliveriesAreDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("closed") << QStringLiteral("close");
        QTest::newRow("closed and re-opened") << QStringLiteral("reopen");
        QTest::newRow("re-opened without close") << QStringLiteral("open again");
        QTest::newRow("closing") << QStringLiteral("closing");
    }
    void staleDeliveriesAreDropped()
    {
        QFETCH(QString, change);
        const CanSettings bus = onBus(QStringLiteral("stale"));
        const auto sender = createVirtualCanBackend();
        const auto member = createVirtualCanBackend();
        Recorder recorder;
        recorder.watch(member.get());
        QVERIFY(sender->open(bus));
        QVERIFY(member->open(bus));
        QVERIFY(sender->send(virtualFrame(1)));
        // The frame is posted to the member's thread; change the member before it runs.
        if (change == QStringLiteral("close")) {
            member->close();
        } else if (change == QStringLiteral("reopen")) {
            member->close();
            QVERIFY(member->open(bus));
        } else if (change == QStringLiteral("open again")) {
            QVERIFY(member->open(bus));
        } else {
            // Sets the flag alone, without leaving the bus, to check that a driver on its way to
            // closing drops what is still posted to it.
            member->transmitState()->closing = true;
        }
        QTest::qWait(20);
        QVERIFY(recorder.received.isEmpty());

        // Frames sent to the new membership arrive.
        if (member->isOpen() && !member->transmitState()->closing) {
            // The closed and closing rows do not get here. After a reopen the first recorded frame
            // must be "2": frame 1 belonged to the earlier membership and must not turn up late.
            QVERIFY(sender->send(virtualFrame(2)));
            QTRY_COMPARE(recorder.received.size(), 1);
            QCOMPARE(recorder.received.first().data, QByteArray("2"));
        }
    }

    void aMemberDeletedBeforeDeliveryIsSkipped()
    {
        const CanSettings bus = onBus(QStringLiteral("deleted"));
        const auto sender = createVirtualCanBackend();
        auto member = createVirtualCanBackend();
        QVERIFY(sender->open(bus));
        QVERIFY(member->open(bus));
        QVERIFY(sender->send(virtualFrame(1)));
        // Destroys the receiver while the frame is still waiting for it. The event loop run that
        // follows must not touch the deleted driver.
        member.reset();
        QTest::qWait(20);
        QVERIFY(!virtualCanBusNames().isEmpty());
        sender->close();
        // The name can only vanish if the deleted member also left the bus, since the sender alone
        // would otherwise not have been the last one.
        QVERIFY(!virtualCanBusNames().contains(QStringLiteral("deleted")));
    }

    void aSenderClosedBySentHandlerPostsNothing()
    {
        const CanSettings bus = onBus(QStringLiteral("handler"));
        const auto sender = createVirtualCanBackend();
        const auto member = createVirtualCanBackend();
        Recorder recorder;
        recorder.watch(member.get());
        QVERIFY(sender->open(bus));
        QVERIFY(member->open(bus));
        QObject context;
        bool reopen = false;
        // This handler runs inside send, before the frame is posted to the members, so it can
        // change the sender's membership in the middle of the call.
        connect(sender.get(), &CanBackend::framesSent, &context, [&] {
            sender->close();
            if (reopen)
                QVERIFY(sender->open(bus));
        });
        // Accepted although the handler closes the sender meanwhile: send answers true, but the
        // member gets nothing.
        QVERIFY(sender->send(virtualFrame(1)));
        reopen = true;
        // The sender is still closed from the first round, so this send is refused and the handler
        // does not run.
        QVERIFY(!sender->send(virtualFrame(2)));
        QVERIFY(sender->open(bus));
        // Now the handler closes and reopens the sender within the call. Being open again is not
        // enough: the frame came from the previous membership and must still not be posted.
        QVERIFY(sender->send(virtualFrame(3)));
        QTest::qWait(20);
        QVERIFY(recorder.received.isEmpty());
    }

    void theLastMemberTakesTheBusAway()
    {
        const QString name = QStringLiteral("lastmember");
        const auto a = createVirtualCanBackend();
        const auto b = createVirtualCanBackend();
        QVERIFY(!virtualCanBusNames().contains(name));
        QVERIFY(a->open(onBus(QStringLiteral(" LastMember "))));
        QVERIFY(b->open(onBus(name)));
        QVERIFY(virtualCanBusNames().contains(name));
        a->close();
        QVERIFY(virtualCanBusNames().contains(name));
        // Opening elsewhere leaves the old bus.
        QVERIFY(b->open(onBus(QStringLiteral("elsewhere"))));
        // The first driver had already closed, so the second one moving to another channel without
        // a close empties the old bus.
        QVERIFY(!virtualCanBusNames().contains(name));
        QVERIFY(virtualCanBusNames().contains(QStringLiteral("elsewhere")));
        b.get()->close();
        QVERIFY(!virtualCanBusNames().contains(QStringLiteral("elsewhere")));

        // A later open under the name starts a fresh bus with only the new members.
        Recorder ra;
        ra.watch(a.get());
        QVERIFY(a->open(onBus(name)));
        QCOMPARE(virtualCanBusNames().count(name), 1);
        const auto c = createVirtualCanBackend();
        QVERIFY(c->open(onBus(name)));
        QVERIFY(c->send(virtualFrame(1)));
        // The driver that reopened receives the frame of a new member, so both joined the same
        // fresh bus.
        QTRY_COMPARE(ra.received.size(), 1);
        a->close();
        c.get()->close();
        QVERIFY(!virtualCanBusNames().contains(name));
    }

    void framesBetweenThreadsArriveCompleteAndInOrder()
    {
        constexpr int kFrames = 10000;
        const CanSettings bus = onBus(QStringLiteral("threads"));
        ThreadedDriver sender;
        ThreadedDriver receiver;
        Recorder recorder;
        Recorder sentRecorder;
        recorder.watch(receiver.driver);
        sentRecorder.watch(sender.driver);
        QThread *deliveredOn = nullptr;
        connect(receiver.driver, &CanBackend::framesReceived, receiver.driver,
                [&deliveredOn] { deliveredOn = QThread::currentThread(); });
        bool opened = false;
        // The receiver joins first. Frames sent before it is a member would not reach it, and the
        // count could not come to 10000.
        receiver.run([&] { opened = receiver.driver->open(bus); });
        QVERIFY(opened);
        int accepted = 0;
        sender.run([&] {
            if (!sender.driver->open(bus))
                return;
            for (int i = 0; i < kFrames; ++i)
                accepted += sender.driver->send(virtualFrame(i)) ? 1 : 0;
        });
        QCOMPARE(accepted, kFrames);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.received.size(), kFrames, 20000);
        // Needs no waiting of its own: each sent report was queued to this thread before its frame
        // was posted to the receiver, so it is handled before the matching received signal.
        QCOMPARE(sentRecorder.sent.size(), kFrames);
        QCOMPARE(recorder.batches, kFrames);
        for (int i = 0; i < kFrames; ++i) {
            if (recorder.received.at(i).data != QByteArray::number(i))
                QFAIL(qPrintable(QStringLiteral("frame %1 out of order").arg(i)));
        }
        // The last frame can be recorded here while the receiver's thread is still inside the
        // handler that writes deliveredOn. An empty blocking call returns only after that event is
        // finished, so the variable can then be read.
        receiver.run([] {});
        QCOMPARE(deliveredOn, &receiver.thread);
        sender.run([&] { sender.driver->close(); });
        receiver.run([&] { receiver.driver->close(); });
        QVERIFY(!virtualCanBusNames().contains(QStringLiteral("threads")));
    }

    void aDriverDeletedOnItsThreadWhileFramesArePostedLeavesNoTrace()
    {
        const CanSettings bus = onBus(QStringLiteral("teardown"));
        const auto sender = createVirtualCanBackend();
        QVERIFY(sender->open(bus));
        {
            // Leaving this block runs the destructor, which ends the thread and waits for it, so
            // the checks below see the driver already deleted.
            ThreadedDriver member;
            bool opened = false;
            member.run([&] { opened = member.driver->open(bus); });
            QVERIFY(opened);
            for (int i = 0; i < 500; ++i)
                sender->send(virtualFrame(i));
            // The thread ends and deletes the driver with frames still posted to it.
        }
        QCOMPARE(virtualCanBusNames().count(QStringLiteral("teardown")), 1);
        // The sender must be the last member by now. If the deleted driver had kept its
        // membership, the name would stay in the list.
        sender->close();
        QVERIFY(!virtualCanBusNames().contains(QStringLiteral("teardown")));
    }
};

TMSL_TEST_GUILESS_MAIN(TestVirtualCanBackend)

#include "tst_virtual_can_backend.moc"
