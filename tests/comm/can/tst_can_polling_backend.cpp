/*
 * Checks how a polling CAN driver hands work between the thread that owns it and its poll thread.
 * A fake adapter lets a test hold the poll thread inside a chosen call, queue frames or change the
 * adapter's state meanwhile, and then release it, which makes the interleaving predictable.
 * Results come back as signals that need the owner's event loop, so a test that only blocks in
 * waitForCalls lets them pile up, and one that uses QTRY or qWait lets them run. PollingEvents
 * turns the signals into text lines, so order and batch sizes can be compared at once.
 */
#include "comm/can/can_polling_backend.h"
#include "tests/comm/support/fake_polling_backend.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <thread>

using namespace tmsl;
using tmsl::test::FakePollingBackend;
using Call = FakePollingBackend::Call;

namespace {

// These texts are compared whole, so rewording one in the driver means changing it here too. The
// bus-off text serves both for a refused send and for a queued frame that is dropped.
const QString kNotOpen = QStringLiteral("CAN 通道未打开");
const QString kBusOff = QStringLiteral("CAN 总线关闭，未发送报文");
const QString kQueueFull = QStringLiteral("发送队列已满，适配器没有把报文发出去（总线上没有其他节点或总线关闭？）");

// The payload is the same each time; tests tell frames apart by id.
CanFrame pollingFrame(quint32 id)
{
    CanFrame frame;
    frame.id = id;
    frame.data = QByteArray::fromHex("0102");
    return frame;
}

// Every signal of the driver as one line, in arrival order, and whether any arrived on a thread
// other than the one that made the recorder (the driver's owner).
struct PollingEvents {
    QStringList lines;
    QList<CanFrame> sent;
    QList<CanFrame> received;
    QList<CanFrame> failedFrames;
    bool offOwnerThread = false;

    // The connections have no context object on purpose: each lambda then runs on whichever thread
    // emits the signal, and a signal from the poll thread is noticed. With a context object Qt
    // would queue it to the owner and hide that.
    explicit PollingEvents(CanBackend &driver)
    {
        QThread *owner = QThread::currentThread();
        const auto note = [this, owner](const QString &line) {
            if (QThread::currentThread() != owner)
                offOwnerThread = true;
            lines.append(line);
        };
        QObject::connect(&driver, &CanBackend::framesSent, [this, note](const QList<CanFrame> &frames) {
            sent.append(frames);
            note(QStringLiteral("sent:%1").arg(frames.size()));
        });
        QObject::connect(&driver, &CanBackend::framesReceived, [this, note](const QList<CanFrame> &frames) {
            received.append(frames);
            note(QStringLiteral("received:%1").arg(frames.size()));
        });
        QObject::connect(&driver, &CanBackend::busStateChanged,
                         [note](CanBusState state) { note(QStringLiteral("state:%1").arg(int(state))); });
        QObject::connect(&driver, &CanBackend::frameSendFailed, [this, note](const CanFrame &frame, const QString &text) {
            failedFrames.append(frame);
            note(QStringLiteral("frameFailed:") + text);
        });
        QObject::connect(&driver, &CanBackend::sendFailed,
                         [note](const QString &text) { note(QStringLiteral("sendFailed:") + text); });
        QObject::connect(&driver, &CanBackend::failed,
                         [note](const QString &text) { note(QStringLiteral("failed:") + text); });
    }

    // Matches from the start of the line, so "failed:" does not count "frameFailed:" or
    // "sendFailed:", while "state:" counts every state.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

CanSettings pollingSettings(bool autoRecover = false)
{
    CanSettings settings;
    settings.autoRecover = autoRecover;
    return settings;
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name without the suffix.
class TestCanPollingBackend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullQueueRefusesUntilThePollThreadTakesIt();
    void sendRefusedWithoutAWorker_data();
    void sendRefusedWithoutAWorker();
    void busOffFailsQueuedFramesAndIsReportedOnce();
    void unnumberedFailuresAreCapped_data();
    void unnumberedFailuresAreCapped();
    void breakdownDeliversThePassThenFailed();
    void framesWrittenBeforeAStopAreNeverReported();
    void stopWhileWritingDropsTheRest();
    void oneDeliveryKeepsItsOrderOnTheOwnerThread();
};

void TestCanPollingBackend::fullQueueRefusesUntilThePollThreadTakesIt()
{
    FakePollingBackend driver;
    PollingEvents events(driver);
    // Set before open, because the poll thread begins to read as soon as it runs. While it is
    // stuck there nothing empties the queue.
    driver.hold(Call::Read);
    QVERIFY(driver.open(pollingSettings()));
    QVERIFY(driver.waitUntilHeld(Call::Read));

    // Exactly kMaxQueuedFrames are accepted and the next one is refused. The mask keeps the ids
    // within 11 bits.
    for (int i = 0; i < CanPollingBackend::kMaxQueuedFrames; ++i)
        QVERIFY(driver.send(pollingFrame(quint32(i & 0x7FF))));
    QString error;
    QVERIFY(!driver.send(pollingFrame(0x100), &error));
    QCOMPARE(error, kQueueFull);

    driver.release(Call::Read);
    // The first write shows that the thread has taken frames from the queue, so there is room
    // again.
    QVERIFY(driver.waitForCalls(Call::Write, 1));
    QVERIFY(driver.send(pollingFrame(0x101), &error));
    // The total is the full queue plus 0x101. The refused 0x100 is neither sent nor reported as
    // failed, since its caller already got the error.
    QTRY_COMPARE(events.sent.size(), CanPollingBackend::kMaxQueuedFrames + 1);
    QCOMPARE(events.sent.last().id, 0x101u);
    QVERIFY(events.failedFrames.isEmpty());
    QVERIFY(!events.offOwnerThread);
}

void TestCanPollingBackend::sendRefusedWithoutAWorker_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("before startWorker") << QStringLiteral("before");
    QTest::newRow("after stopWorker") << QStringLiteral("stopped");
    QTest::newRow("closing set") << QStringLiteral("closing");
}

void TestCanPollingBackend::sendRefusedWithoutAWorker()
{
    QFETCH(QString, moment);
    FakePollingBackend driver;
    PollingEvents events(driver);
    if (moment != QLatin1String("before")) {
        QVERIFY(driver.open(pollingSettings()));
        if (moment == QLatin1String("stopped"))
            driver.stopWorker();
        else
            driver.transmitState()->closing.store(true);
    }
    QString error;
    QVERIFY(!driver.send(pollingFrame(0x10), &error));
    QCOMPARE(error, kNotOpen);
    // The error pointer is optional, and a refusal must work without it.
    QVERIFY(!driver.send(pollingFrame(0x11)));
    // Gives a frame that was wrongly accepted time to be written or reported.
    QTest::qWait(50);
    QVERIFY(driver.written().isEmpty());
    QVERIFY(events.failedFrames.isEmpty());
}

void TestCanPollingBackend::busOffFailsQueuedFramesAndIsReportedOnce()
{
    FakePollingBackend driver;
    PollingEvents events(driver);
    // The counter is compared with its starting value rather than with zero.
    const quint64 countBefore = driver.transmitState()->busOffCount.load();
    // The first pass queries the bus state at once; the frames are queued while it does.
    driver.hold(Call::BusState);
    QVERIFY(driver.open(pollingSettings()));
    QVERIFY(driver.waitUntilHeld(Call::BusState));
    for (quint32 id : {0x1u, 0x2u, 0x3u})
        QVERIFY(driver.send(pollingFrame(id)));
    driver.setBusState(CanBusState::BusOff);
    driver.release(Call::BusState);

    // One state change and three dropped frames. The state comes first, so a listener knows the
    // reason before it sees the failures.
    QTRY_COMPARE(events.lines.size(), 4);
    QCOMPARE(events.lines,
             QStringList({QStringLiteral("state:3"), QStringLiteral("frameFailed:") + kBusOff,
                          QStringLiteral("frameFailed:") + kBusOff, QStringLiteral("frameFailed:") + kBusOff}));
    QCOMPARE(events.failedFrames.at(0).id, 0x1u);
    QCOMPARE(events.failedFrames.at(2).id, 0x3u);
    QVERIFY(driver.written().isEmpty());
    QVERIFY(driver.transmitState()->busOff.load());
    QCOMPARE(driver.transmitState()->busOffCount.load(), countBefore + 1);
    // While the bus is off, send refuses directly instead of queueing a frame that would fail
    // later.
    QString error;
    QVERIFY(!driver.send(pollingFrame(0x4), &error));
    QCOMPARE(error, kBusOff);

    driver.setBusState(CanBusState::Normal);
    QTRY_COMPARE(events.count(QStringLiteral("state:0")), 1);
    QVERIFY(!driver.transmitState()->busOff.load());
    // Two more status queries see the same state and stay silent.
    QTest::qWait(1100);
    // The two lines are the bus-off and the return to normal; an unchanged state adds none.
    QCOMPARE(events.count(QStringLiteral("state:")), 2);

    // Having returned to normal, the driver reports a new bus-off again and counts it as the
    // second.
    driver.setBusState(CanBusState::BusOff);
    QTRY_COMPARE(events.count(QStringLiteral("state:3")), 2);
    QCOMPARE(driver.transmitState()->busOffCount.load(), countBefore + 2);
    QVERIFY(!events.offOwnerThread);
}

// Failures of frames without a number are limited to 8 of the 20, while a frame with a submission
// or transport number is reported every time.
void TestCanPollingBackend::unnumberedFailuresAreCapped_data()
{
    QTest::addColumn<QString>("numbering");
    QTest::addColumn<int>("reported");
    QTest::newRow("unnumbered") << QStringLiteral("none") << 8;
    QTest::newRow("submission numbers") << QStringLiteral("submission") << 20;
    QTest::newRow("transport tokens") << QStringLiteral("transport") << 20;
}

void TestCanPollingBackend::unnumberedFailuresAreCapped()
{
    QFETCH(QString, numbering);
    QFETCH(int, reported);
    FakePollingBackend driver;
    PollingEvents events(driver);
    driver.setWriteError(QStringLiteral("写入被拒"));
    // Holding the read lets all twenty frames queue up, so that one pass fails them together.
    driver.hold(Call::Read);
    QVERIFY(driver.open(pollingSettings()));
    QVERIFY(driver.waitUntilHeld(Call::Read));
    for (int i = 0; i < 20; ++i) {
        CanFrame frame = pollingFrame(quint32(0x200 + i));
        // Numbering starts at 1, so none of the twenty carries a zero.
        if (numbering == QLatin1String("submission"))
            frame.submissionId = quint64(i + 1);
        else if (numbering == QLatin1String("transport"))
            frame.transportSequence = quint64(i + 1);
        QVERIFY(driver.send(frame));
    }
    driver.release(Call::Read);
    // All twenty fail in one pass before this thread runs a single delivery.
    QVERIFY(driver.waitForCalls(Call::Write, 20));
    QTRY_COMPARE(events.failedFrames.size(), reported);
    // The count could pass through the expected value on its way up, so it is checked again after
    // a pause.
    QTest::qWait(100);
    QCOMPARE(events.failedFrames.size(), reported);
    // With the cap it is the first failures that are kept: ids 0x200 to 0x207.
    for (int i = 0; i < reported; ++i)
        QCOMPARE(events.failedFrames.at(i).id, quint32(0x200 + i));
    QCOMPARE(events.count(QStringLiteral("frameFailed:写入被拒")), reported);
}

// A single read returns two frames together with an error. The frames must still be delivered, and
// before the failure is announced.
void TestCanPollingBackend::breakdownDeliversThePassThenFailed()
{
    FakePollingBackend driver;
    PollingEvents events(driver);
    driver.queueRead({{pollingFrame(0x31), pollingFrame(0x32)}, false, QStringLiteral("适配器读取失败")});
    // Taken before open, so it is a lower bound for the receive time.
    const qint64 before = Can::monotonicMs();
    QVERIFY(driver.open(pollingSettings()));

    QTRY_COMPARE(events.lines.size(), 2);
    QCOMPARE(events.lines, QStringList({QStringLiteral("received:2"), QStringLiteral("failed:适配器读取失败")}));
    QCOMPARE(events.received.at(0).id, 0x31u);
    QCOMPARE(events.received.at(1).id, 0x32u);
    QVERIFY(events.received.at(0).monotonicMs >= before);
    // Frames from one read share both time stamps, since the pass stamps them together.
    QCOMPARE(events.received.at(1).monotonicMs, events.received.at(0).monotonicMs);
    QVERIFY(events.received.at(0).timestampMs > 0);
    QCOMPARE(events.received.at(1).timestampMs, events.received.at(0).timestampMs);

    // The poll thread has ended: nothing is taken any more.
    QString error;
    QVERIFY(!driver.send(pollingFrame(0x33), &error));
    QCOMPARE(error, kNotOpen);
    QVERIFY(!events.offOwnerThread);
}

void TestCanPollingBackend::framesWrittenBeforeAStopAreNeverReported()
{
    FakePollingBackend driver;
    PollingEvents events(driver);
    QVERIFY(driver.open(pollingSettings()));
    for (quint32 id : {0x41u, 0x42u, 0x43u})
        QVERIFY(driver.send(pollingFrame(id)));
    // No event is processed here, so the delivery the poll thread queued cannot have run.
    QVERIFY(driver.waitForCalls(Call::Write, 3));
    // Stopping before the event loop runs must discard the waiting delivery. The wait that follows
    // would run it if it were still pending, so the three written frames staying unreported is the
    // proof.
    driver.stopWorker();
    QTest::qWait(50);
    QCOMPARE(driver.written().size(), 3);
    QVERIFY(events.lines.isEmpty());
}

void TestCanPollingBackend::stopWhileWritingDropsTheRest()
{
    FakePollingBackend driver;
    PollingEvents events(driver);
    // Lets the first write through and holds the second, so the stop falls in the middle of a
    // batch of three.
    driver.hold(Call::Write, 1);
    QVERIFY(driver.open(pollingSettings()));
    for (quint32 id : {0x51u, 0x52u, 0x53u})
        QVERIFY(driver.send(pollingFrame(id)));
    QVERIFY(driver.waitUntilHeld(Call::Write));
    // stopWorker wakes the thread after clearing the running flag; only then does the held write
    // return, so the third frame is never written.
    const int wakesBefore = driver.calls(Call::Wake);
    // The release has to happen while stopWorker is running on this thread, so a second thread
    // does it. Wakes made before this point are left out by counting from wakesBefore.
    std::thread releaser([&] {
        if (driver.waitForCalls(Call::Wake, wakesBefore + 1))
            driver.release(Call::Write);
    });
    driver.stopWorker();
    releaser.join();
    QTest::qWait(50);
    // The held write still completes, which makes two. Neither is reported, because the driver was
    // stopped before any delivery ran.
    QCOMPARE(driver.calls(Call::Write), 2);
    QCOMPARE(driver.written().size(), 2);
    QVERIFY(events.lines.isEmpty());
}

// Collects one result of each kind without processing events, then checks the order in which a
// single delivery emits them.
void TestCanPollingBackend::oneDeliveryKeepsItsOrderOnTheOwnerThread()
{
    FakePollingBackend driver;
    PollingEvents events(driver);
    driver.setRecoverError(QStringLiteral("恢复失败"));
    QVERIFY(driver.open(pollingSettings(true)));

    // Nothing below lets this thread process events, so every result waits for one delivery.
    QVERIFY(driver.send(pollingFrame(0x61)));
    QVERIFY(driver.waitForCalls(Call::Write, 1));
    driver.setWriteError(QStringLiteral("写入被拒"));
    QVERIFY(driver.send(pollingFrame(0x62)));
    QVERIFY(driver.waitForCalls(Call::Write, 2));
    driver.setWriteError({});
    const int readsBefore = driver.calls(Call::Read);
    driver.queueRead({{pollingFrame(0x63)}, true, {}});
    // Waits for two reads, as the first may have begun before the frame was queued.
    QVERIFY(driver.waitForCalls(Call::Read, readsBefore + 2));
    driver.setBusState(CanBusState::BusOff);
    // Recovery is switched on here and set to fail, which gives the sendFailed line.
    QVERIFY(driver.waitForCalls(Call::Recover, 1));
    driver.queueRead({{}, false, QStringLiteral("通道断开")});
    const int readsNow = driver.calls(Call::Read);
    QVERIFY(driver.waitForCalls(Call::Read, readsNow + 1));

    // The failure is the last signal of the delivery, so once it is seen all the other lines are
    // present.
    QTRY_VERIFY(events.count(QStringLiteral("failed:")) == 1);
    // The order is by kind, not by time: writing 0x62 failed before 0x63 was read, yet its failure
    // comes after the received frame and the state change.
    QCOMPARE(events.lines, QStringList({QStringLiteral("sent:1"), QStringLiteral("received:1"),
                                        QStringLiteral("state:3"), QStringLiteral("frameFailed:写入被拒"),
                                        QStringLiteral("sendFailed:恢复失败"), QStringLiteral("failed:通道断开")}));
    QCOMPARE(events.sent.at(0).id, 0x61u);
    QCOMPARE(events.received.at(0).id, 0x63u);
    QCOMPARE(events.failedFrames.at(0).id, 0x62u);
    QVERIFY(!events.offOwnerThread);

    // Every adapter call ran on one poll thread; the wake-ups on this one.
    const QList<QThread *> pollThreads = driver.threadsOf(Call::Read);
    QCOMPARE(pollThreads.size(), 1);
    QVERIFY(pollThreads.first() != QThread::currentThread());
    for (Call call : {Call::Write, Call::BusState, Call::Recover, Call::Wait})
        QCOMPARE(driver.threadsOf(call), pollThreads);
    QCOMPARE(driver.threadsOf(Call::Wake), QList<QThread *>{QThread::currentThread()});
}

TMSL_TEST_GUILESS_MAIN(TestCanPollingBackend)
#include "tst_can_polling_backend.moc"
