// Periodic jobs of a running project: starts that must leave nothing behind, the rounds of a timer
// job on scripted links and a loopback TCP device, CAN jobs and a CAN link's own cycles on the
// virtual bus, and the widget's side of its job.
#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/can/can_frame.h"
#include "runtime/hmi_widget.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Expected error text of a start whose target list is empty or was taken before a link went away
// or reconnected.
const QString kStaleTargets = QStringLiteral("发送目标已变化，请重新下发");
// First line of the failure notice after a link change; the job's name and the lost target follow
// on lines of their own.
const QString kChangedTargets = QStringLiteral("发送目标已变化，周期发送已停止");
// Both bounds belong to the valid range, so the refused rows use 0 and 60001, the nearest values
// outside it.
const QString kBadInterval = QStringLiteral("发送间隔必须为 1 到 60000 毫秒");

// With an empty linkId the command reaches both links of ScriptGround, so one round makes two
// writes. With "a" it goes to that link alone.
EncodedCommand bytesCommand(const QByteArray &payload, const QString &linkId = {})
{
    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.payload = payload;
    command.target = {linkId, QString()};
    return command;
}

// The success shape of a rebuild callback: a command and an empty error. A failing rebuild returns
// std::nullopt with a reason instead.
CommandResult resultOf(const QByteArray &payload)
{
    return CommandResult{bytesCommand(payload), QString()};
}

// A hub with two connected scripted links, "a" before "b".
struct ScriptGround {
    // Declaration order matters: members are destroyed in reverse, so the sender goes first, while
    // the hub it points to and the links are still there.
    CommHub hub;
    ScriptLink a;
    ScriptLink b;
    PeriodicSender sender{&hub};

    ScriptGround()
    {
        // The links are connected before the hub learns of them, and "a" is added before "b".
        // Tests rely on that order when they expect a round that ends at "a" to leave "b" without
        // a write.
        a.setConnected(true);
        b.setConnected(true);
        hub.addLink(&a, QStringLiteral("a"));
        hub.addLink(&b, QStringLiteral("b"));
    }

    // Takes the targets from the hub right at the call, so they are current. A test that needs
    // outdated targets has to call sender.start itself. The default period of 10 ms gives several
    // rounds within the short waits used below.
    bool start(const QString &key, const EncodedCommand &command, int intervalMs = 10,
               std::function<void()> first = {}, QString *error = nullptr,
               std::function<CommandResult()> rebuild = {})
    {
        // The sender is handed a valid string even when the caller does not care about the error.
        QString ignored;
        return sender.start(key, QStringLiteral("灯"), command, QStringLiteral("文本"), hub.sendTargets(command),
                            intervalMs, std::move(first), error ? error : &ignored, std::move(rebuild));
    }

    // Returns a copy of the row as it is now, so a test has to call it again to see newer
    // counters.
    PeriodicTask task(const QString &key) const
    {
        for (const PeriodicTask &row : sender.tasks()) {
            if (row.key == key)
                return row;
        }
        // An unknown key gives a default row, not a failure. An empty skipReason therefore does
        // not prove that the job still runs; check contains() as well.
        return {};
    }
};

// The bus name becomes the channel, so two links opened with the same name meet on one virtual
// bus. Each CAN test passes its own name, which keeps its frames apart from those of the others.
CanSettings periodicBus(const QString &bus)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.channel = bus;
    return settings;
}

// A true result of openAsync means just that opening has begun, so the helper then runs the event
// loop until the link is connected, for at most 5 s. False covers both a refused opening and a
// time-out.
bool openCan(CanLink &link, const QString &bus)
{
    QString error;
    if (!link.openAsync(periodicBus(bus), {}, {}, {}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return QTest::qWaitFor([&link] { return link.isConnected(); }, 5000);
}

// A CAN link of the project on a virtual bus, and a second link on the same bus that watches what
// the first one sends.
struct CanGround {
    // The destructor's body runs before any of these members is destroyed. That matters for the
    // list of observed frames: it is declared last and so destroyed first, while the observer's
    // handler appends to it.
    CommHub hub;
    CanLink link;
    CanLink observer;
    PeriodicSender sender{&hub};
    QList<CanFrame> observed;

    bool open(const QString &bus)
    {
        // Connected before either link opens, so no early frame is missed. Frames reported with
        // sent set are left out, which keeps the observer's own transmissions out of the counts.
        QObject::connect(&observer, &CanLink::canFrames, &observer, [this](const QList<CanFrame> &frames, bool sent) {
            if (!sent)
                observed += frames;
        });
        if (!openCan(link, bus) || !openCan(observer, bus))
            return false;
        // Only the first link joins the hub. The observer stays outside, so sendTargets cannot
        // pick it and a command for this hub has a single target.
        hub.addLink(&link, QStringLiteral("can1"));
        return true;
    }
    ~CanGround()
    {
        // Jobs end first, while the link they send on is still open; closing the link first would
        // look like a lost target to a running job.
        sender.stopAll();
        link.close();
        observer.close();
        // Waited for so that the links are gone before the next test; nothing to check here.
        static_cast<void>(QTest::qWaitFor([this] { return !link.isClosing() && !observer.isClosing(); }, 5000));
    }

    // Counts by identifier, so frames of another job or cycle on the same bus do not disturb the
    // result.
    qsizetype observedWithId(quint32 id) const
    {
        return std::count_if(observed.cbegin(), observed.cend(), [id](const CanFrame &frame) { return frame.id == id; });
    }
};

// Here the identifier is a number, whereas a command of kind Can takes it as text such as "0x202".
// No target is named, so the hub's one CAN link is used.
EncodedCommand rawCanCommand(quint32 id, const QByteArray &data)
{
    EncodedCommand command;
    command.kind = EncodedCommand::RawCanFrame;
    command.canFrame.id = id;
    command.canFrame.data = data;
    return command;
}

} // namespace

// Timers and CAN results need the event loop, so a check placed directly after a call shows what
// that call did synchronously, while QTRY_ and qWait let later rounds run. Adding a wait before a
// synchronous check would weaken it.
class TestPeriodicSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first three rows spoil the targets and keep a valid period; the last three leave the
    // situation empty and spoil the period alone, so each row has one cause for its refusal.
    void refusedStartsLeaveNoJob_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty targets") << "empty" << 10 << kStaleTargets;
        QTest::newRow("a link went away") << "gone" << 10 << kStaleTargets;
        QTest::newRow("a link reconnected") << "reconnected" << 10 << kStaleTargets;
        QTest::newRow("period 0") << "" << 0 << kBadInterval;
        QTest::newRow("period -5") << "" << -5 << kBadInterval;
        QTest::newRow("period 60001") << "" << 60001 << kBadInterval;
    }
    void refusedStartsLeaveNoJob()
    {
        QFETCH(QString, situation);
        QFETCH(int, intervalMs);
        QFETCH(QString, error);
        ScriptGround ground;
        const EncodedCommand command = bytesCommand("ping");
        // Taken before the situation is applied, so in the "gone" and "reconnected" rows the list
        // describes links as they were earlier.
        QList<SendTarget> targets = ground.hub.sendTargets(command);
        if (situation == u"empty")
            targets.clear();
        else if (situation == u"gone")
            ground.hub.removeLink(&ground.b);
        else if (situation == u"reconnected") {
            // Afterwards the link is connected again, yet the start must still be refused: a
            // target stands for one particular connection, not just for a link that happens to be
            // connected.
            ground.b.setConnected(false);
            ground.b.setConnected(true);
        }
        QSignalSpy changed(&ground.sender, &PeriodicSender::changed);
        bool firstRan = false;
        QString text;
        // Calls the sender directly, because the helper of ScriptGround would fetch fresh targets
        // and hide the situation under test.
        QVERIFY(!ground.sender.start(QStringLiteral("w1"), QStringLiteral("灯"), command, QStringLiteral("文本"),
                                     targets, intervalMs, [&firstRan] { firstRan = true; }, &text, {}));
        QCOMPARE(text, error);
        QVERIFY(!ground.sender.contains(QStringLiteral("w1")));
        QCOMPARE(ground.sender.count(), 0);
        QVERIFY(ground.sender.tasks().isEmpty());
        // Three periods of 10 ms: a timer left behind by the refused start would have written by
        // then.
        QTest::qWait(30);
        QVERIFY(ground.a.written.isEmpty());
        QVERIFY(ground.b.written.isEmpty());
        QVERIFY(!firstRan);
        // A notice that carries a key speaks of that job, and a refused start has none to speak
        // of. Notices with an empty key concern the list as a whole and are allowed.
        for (const QList<QVariant> &emitted : std::as_const(changed))
            QVERIFY(emitted.at(0).toString().isEmpty());
    }

    // The refusal is silent: start returns false but leaves the error empty, since the job the
    // caller asked for is already running. The first job keeps its command and its period.
    void aSecondStartOfARunningKeyIsIgnored()
    {
        ScriptGround ground;
        // A period of 1000 ms keeps the second round out of this test, so the counters below hold
        // the first round only.
        QVERIFY(ground.start(QStringLiteral("w1"), bytesCommand("one"), 1000));
        QString error;
        QVERIFY(!ground.start(QStringLiteral("w1"), bytesCommand("two"), 5, {}, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(ground.sender.count(), 1);
        const PeriodicTask row = ground.task(QStringLiteral("w1"));
        QCOMPARE(row.intervalMs, 1000);
        // Submissions count per target, not per round: one round on two links makes 2.
        QCOMPARE(row.submitted, quint64(2));
        QCOMPARE(ground.a.written, QList<QByteArray>{"one"});
    }

    // The first round sends the command given to start, and the rebuild callback supplies the
    // command from the second round on. The first-frame callback runs once in the life of the job.
    void theFirstRoundGoesOutInsideStartAndLaterRoundsRebuild()
    {
        ScriptGround ground;
        int rebuilds = 0;
        int firsts = 0;
        QSignalSpy changed(&ground.sender, &PeriodicSender::changed);
        QVERIFY(ground.start(QStringLiteral("w1"), bytesCommand("first"), 20, [&firsts] { ++firsts; }, nullptr,
                             [&rebuilds] {
                                 ++rebuilds;
                                 return resultOf("again");
                             }));
        // No event loop has run since start, so these writes, the callback and both change notices
        // happened inside the call.
        QCOMPARE(ground.a.written, QList<QByteArray>{"first"});
        QCOMPARE(ground.b.written, QList<QByteArray>{"first"});
        QCOMPARE(rebuilds, 0);
        QCOMPARE(firsts, 1);
        QVERIFY(!ground.sender.starting(QStringLiteral("w1")));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("w1"));

        // A round writes to "a" before "b", so three writes on "b" mean three full rounds. Two of
        // them were rebuilt, and 3 rounds times 2 links give the 6 submissions expected below.
        QTRY_VERIFY(ground.b.written.size() >= 3);
        QCOMPARE(ground.a.written.at(1), QByteArray("again"));
        QVERIFY(rebuilds >= 2);
        QCOMPARE(firsts, 1);
        const PeriodicTask row = ground.task(QStringLiteral("w1"));
        QCOMPARE(row.name, QStringLiteral("灯"));
        QCOMPARE(row.target, QStringLiteral("a · script\nb · script"));
        QCOMPARE(row.takeover, false);
        QVERIFY(row.submitted >= 6);
    }

    // An invalid input must not end the job. The round is skipped with the rebuild's error as its
    // reason, and the next round tries again.
    void aFailingRebuildSkipsUntilTheInputsAreValid()
    {
        ScriptGround ground;
        bool valid = false;
        // The first round uses the command passed in and succeeds although valid is still false,
        // which is why one write per link is expected while the rebuilds fail.
        QVERIFY(ground.start(QStringLiteral("w1"), bytesCommand("first"), 10, {}, nullptr, [&valid] {
            return valid ? resultOf("good") : CommandResult{std::nullopt, QStringLiteral("输入值不是数字")};
        }));
        QTRY_VERIFY(ground.task(QStringLiteral("w1")).skipped >= 2);
        PeriodicTask row = ground.task(QStringLiteral("w1"));
        QCOMPARE(row.skipReason, QStringLiteral("输入值不是数字"));
        // One skip per round, not one per target.
        QCOMPARE(ground.a.written.size(), 1);
        QCOMPARE(ground.b.written.size(), 1);
        valid = true;
        QTRY_VERIFY(ground.a.written.size() >= 2);
        QCOMPARE(ground.a.written.last(), QByteArray("good"));
        // A good round clears the old reason. The contains() check after it is needed because a
        // missing row would also show an empty reason.
        QVERIFY(ground.task(QStringLiteral("w1")).skipReason.isEmpty());
        QVERIFY(ground.sender.contains(QStringLiteral("w1")));
    }

    void aPendingWriteSkipsWithoutReasonAndNeverCountsAsFirstFrame()
    {
        ScriptGround ground;
        // Leaves "a" as the single target; otherwise the writes on "b" would count as submissions
        // and as the first frame.
        ground.hub.removeLink(&ground.b);
        ground.a.pendingWrite = true;
        int firsts = 0;
        // The start succeeds even though its first round sends nothing. The job stays in the
        // starting state until a frame is really accepted.
        QVERIFY(ground.start(QStringLiteral("w1"), bytesCommand("ping"), 10, [&firsts] { ++firsts; }));
        QTRY_VERIFY(ground.task(QStringLiteral("w1")).skipped >= 3);
        const PeriodicTask row = ground.task(QStringLiteral("w1"));
        QCOMPARE(row.submitted, quint64(0));
        QVERIFY(row.skipReason.isEmpty());
        QVERIFY(ground.sender.starting(QStringLiteral("w1")));
        QVERIFY(ground.a.written.isEmpty());
        QCOMPARE(firsts, 0);
        // The next round goes through, which runs the first-frame callback and ends the starting
        // state.
        ground.a.pendingWrite = false;
        QTRY_COMPARE(firsts, 1);
        QVERIFY(!ground.sender.starting(QStringLiteral("w1")));
    }

    void aFailingTargetStopsTheJobBeforeTheNextTarget()
    {
        ScriptGround ground;
        QSignalSpy failed(&ground.sender, &PeriodicSender::failed);
        QVERIFY(ground.start(QStringLiteral("w1"), bytesCommand("ping"), 10));
        // Set after start, so the first round reached both links. The second round fails on "a",
        // which records the attempt, and ends there: two writes on "a", one on "b".
        ground.a.writeResults = {-1};
        QTRY_VERIFY(!ground.sender.contains(QStringLiteral("w1")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("灯 发送失败，周期任务已停止"));
        QCOMPARE(ground.a.written.size(), 2);
        QCOMPARE(ground.b.written.size(), 1);
        // Four more periods: neither another write nor a second failure notice may follow.
        QTest::qWait(40);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(ground.a.written.size(), 2);
    }

    // Once a job has been accepted, a failing write is reported by the failed signal and not by
    // start's result. A caller must expect start to return true with an empty error while the job
    // is already gone.
    void aFirstRoundThatFailsStillReportsAStartedJob()
    {
        ScriptGround ground;
        ground.a.writeResults = {-1};
        QSignalSpy failed(&ground.sender, &PeriodicSender::failed);
        int firsts = 0;
        QString error;
        QVERIFY(ground.start(QStringLiteral("w1"), bytesCommand("ping"), 10, [&firsts] { ++firsts; }, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!ground.sender.contains(QStringLiteral("w1")));
        QVERIFY(ground.b.written.isEmpty());
        QCOMPARE(firsts, 0);
        QTest::qWait(30);
        QVERIFY(ground.b.written.isEmpty());
    }

    // These cases remove the job while the sender is still working on it, so after each write and
    // each callback the sender has to allow for the job being gone.
    void stoppingFromInsideItsOwnRoundIsSafe_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("during the write") << "write";
        QTest::newRow("in the first-frame callback") << "first";
        QTest::newRow("in the rebuild") << "rebuild";
    }
    void stoppingFromInsideItsOwnRoundIsSafe()
    {
        QFETCH(QString, where);
        ScriptGround ground;
        const QString key = QStringLiteral("w1");
        PeriodicSender &sender = ground.sender;
        bool rebuilt = false;
        // Runs inside the write on "a", between the two targets of the first round.
        if (where == u"write")
            ground.a.onWrite = [&sender, key](const QByteArray &) { sender.stop(key); };
        QVERIFY(ground.start(
            key, bytesCommand("ping"), 10,
            [&sender, key, where] {
                if (where == u"first")
                    sender.stop(key);
            },
            nullptr,
            [&sender, key, where, &rebuilt] {
                rebuilt = true;
                if (where == u"rebuild")
                    sender.stop(key);
                // Returns a valid command even after the stop; the sender must drop it, so "a"
                // stays at one write.
                return resultOf("again");
            }));
        // Waited for in this case only: the other two end in the first round, which does not
        // rebuild, so the wait would time out.
        if (where == u"rebuild")
            QTRY_VERIFY(rebuilt);
        QTRY_VERIFY(!sender.contains(key));
        QTest::qWait(30);
        // A stop inside the first round ends it before the second target; one in the rebuild of
        // the next round sends nothing more.
        QCOMPARE(ground.b.written.size(), where == u"rebuild" ? 1 : 0);
        QCOMPARE(ground.a.written.size(), 1);
    }

    void aLinkChangeStopsOnlyJobsWhoseTargetsChanged()
    {
        ScriptGround ground;
        // The long periods keep timer rounds out of the way, so a job that ends here ended because
        // of the link change and not because of a failed write.
        QVERIFY(ground.start(QStringLiteral("all"), bytesCommand("ping"), 1000));
        QVERIFY(ground.start(QStringLiteral("onlyA"), bytesCommand("ping", QStringLiteral("a")), 1000));
        QSignalSpy failed(&ground.sender, &PeriodicSender::failed);
        QSignalSpy changed(&ground.sender, &PeriodicSender::changed);
        // This link is not set connected, so adding it changes the hub's list but no job's
        // targets: just notices without a key may follow.
        ScriptLink idle;
        ground.hub.addLink(&idle, QStringLiteral("idle"));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!changed.isEmpty());
        for (const QList<QVariant> &emitted : std::as_const(changed))
            QVERIFY(emitted.at(0).toString().isEmpty());
        QCOMPARE(ground.sender.count(), 2);

        // The notice names the job and the target that is no longer connected.
        const QStringList labels = ground.task(QStringLiteral("all")).target.split(QLatin1Char('\n'));
        QCOMPARE(labels.size(), 2);
        // Picks the label by its prefix, so the check does not depend on the order of the lines.
        const QString lost = labels.at(0).startsWith(QStringLiteral("b · ")) ? labels.at(0) : labels.at(1);
        QVERIFY(lost.startsWith(QStringLiteral("b · ")));
        changed.clear();
        ground.b.setConnected(false);
        QCOMPARE(failed.count(), 1);
        // With the label "b · script" the notice has three lines: the general text, the job's
        // name, and "目标 b · script · 未连接".
        QCOMPARE(failed.at(0).at(0).toString(),
                 kChangedTargets + QStringLiteral("\n灯\n目标 %1 · 未连接").arg(lost));
        QVERIFY(!ground.sender.contains(QStringLiteral("all")));
        QVERIFY(ground.sender.contains(QStringLiteral("onlyA")));
        QCOMPARE(changed.last().at(0).toString(), QString());
        // The idle link is declared after the ground and is destroyed before it, so the hub must
        // let go of it first.
        ground.hub.removeLink(&idle);
    }

    void stopAllEndsEveryJob()
    {
        ScriptGround ground;
        QVERIFY(ground.start(QStringLiteral("w1"), bytesCommand("one"), 10));
        QVERIFY(ground.start(QStringLiteral("w2"), bytesCommand("two"), 10));
        QCOMPARE(ground.sender.count(), 2);
        ground.sender.stopAll();
        QCOMPARE(ground.sender.count(), 0);
        QVERIFY(ground.sender.tasks().isEmpty());
        // Taken after stopAll, so rounds that ran earlier do not matter; any growth over the next
        // four periods would come from a surviving timer.
        const qsizetype written = ground.a.written.size();
        QTest::qWait(40);
        QCOMPARE(ground.a.written.size(), written);
        // Stopping a key that has no job returns false and is otherwise harmless.
        QVERIFY(!ground.sender.stop(QStringLiteral("w1")));
    }

    void aTenMillisecondJobReachesATcpDeviceAboutAHundredTimesASecond()
    {
        LoopbackTcpPeer device;
        QVERIFY(device.port() != 0);
        CommHub hub;
        TcpClientLink link(nullptr, QStringLiteral("127.0.0.1:%1").arg(device.port()));
        hub.addLink(&link, QStringLiteral("tcp1"));
        link.connectTo(QStringLiteral("127.0.0.1"), device.port());
        QVERIFY(device.waitForClient());
        QTRY_VERIFY(link.isConnected());
        PeriodicSender sender(&hub);
        QSignalSpy failed(&sender, &PeriodicSender::failed);
        // TCP keeps no message borders and may join several writes, so the frames are counted by
        // this two-byte pattern in the received stream.
        const EncodedCommand command = bytesCommand("P\n");
        // A plain precise 10 ms timer in the same loop meanwhile: a loaded machine holds it back as
        // much as the job's.
        int ticks = 0;
        QTimer plain;
        plain.setTimerType(Qt::PreciseTimer);
        connect(&plain, &QTimer::timeout, this, [&ticks] { ++ticks; });
        QString error;
        QVERIFY2(sender.start(QStringLiteral("w1"), QStringLiteral("心跳"), command, QStringLiteral("文本"),
                              hub.sendTargets(command), 10, {}, &error, {}),
                 qPrintable(error));
        // Starts after the job, whose first frame has already gone out inside start, so the frame
        // count may run slightly ahead of the ticks.
        plain.start(10);
        QTest::qWait(1000);
        sender.stop(QStringLiteral("w1"));
        plain.stop();
        // Gives bytes already written time to reach the device before they are counted.
        QTest::qWait(50);
        const qsizetype frames = device.received().count("P\n");
        // A runaway or stalled job is far outside; one frame a tick of the plain timer, and never
        // more than a hundred a second.
        QVERIFY2(frames >= ticks - 5 && frames <= std::min(ticks + 5, 105),
                 qPrintable(QStringLiteral("%1 frames, %2 ticks").arg(frames).arg(ticks)));
        QCOMPARE(failed.count(), 0);

        // A stopped key can be used again at once. The second job is then ended by the device
        // dropping the connection, which must give exactly one failure notice.
        QVERIFY(sender.start(QStringLiteral("w1"), QStringLiteral("心跳"), command, QStringLiteral("文本"),
                             hub.sendTargets(command), 10, {}, &error, {}));
        device.dropClient();
        QTRY_VERIFY(!sender.contains(QStringLiteral("w1")));
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        // The link is declared after the hub and so destroyed before it, hence the removal here.
        hub.removeLink(&link);
    }

    // Unlike a byte job, a CAN job has sent nothing it can vouch for when start returns. It stays
    // in the starting state until the link's first result arrives through the event loop.
    void aCanJobIsPacedByTheLinkAndStartsWithItsFirstResult()
    {
        CanGround ground;
        QVERIFY(ground.open(QStringLiteral("periodic-job")));
        const EncodedCommand command = rawCanCommand(0x123, QByteArray::fromHex("0102"));
        int firsts = 0;
        QString error;
        QVERIFY2(ground.sender.start(QStringLiteral("w1"), QStringLiteral("灯"), command, QStringLiteral("CAN"),
                                     ground.hub.sendTargets(command), 20, [&firsts] { ++firsts; }, &error, {}),
                 qPrintable(error));
        // The link reports the first frame later, through the hub.
        QVERIFY(ground.sender.starting(QStringLiteral("w1")));
        QCOMPARE(firsts, 0);
        QTRY_VERIFY(!ground.sender.starting(QStringLiteral("w1")));
        QCOMPARE(firsts, 1);
        QTRY_VERIFY(ground.observedWithId(0x123) >= 3);
        QCOMPARE(firsts, 1);
        const QList<PeriodicTask> rows = ground.sender.tasks();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).target, ground.hub.sendTargets(command).at(0).label() + QStringLiteral(" · 0x123"));
        QCOMPARE(rows.at(0).intervalMs, 20);

        QVERIFY(ground.sender.stop(QStringLiteral("w1")));
        // Two periods for frames already under way to arrive. The count taken then must hold for
        // 80 ms, which is four periods.
        QTest::qWait(40);
        const qsizetype seen = ground.observedWithId(0x123);
        QTest::qWait(80);
        QCOMPARE(ground.observedWithId(0x123), seen);
    }

    // On one link an identifier has a single owner. A second job for it is refused, and the error
    // names the owner by its display name, not by its key.
    void aCanCycleTheLinkRefusesLeavesNoJob()
    {
        CanGround ground;
        QVERIFY(ground.open(QStringLiteral("periodic-refused")));
        const EncodedCommand command = rawCanCommand(0x124, QByteArray::fromHex("01"));
        QString error;
        QVERIFY(ground.sender.start(QStringLiteral("w1"), QStringLiteral("灯"), command, QStringLiteral("CAN"),
                                    ground.hub.sendTargets(command), 20, {}, &error, {}));
        QVERIFY(!ground.sender.start(QStringLiteral("w2"), QStringLiteral("风扇"), command, QStringLiteral("CAN"),
                                     ground.hub.sendTargets(command), 20, {}, &error, {}));
        QCOMPARE(error, QStringLiteral("CAN 报文 0x124 的周期发送由 灯 控制"));
        QVERIFY(!ground.sender.contains(QStringLiteral("w2")));
        QCOMPARE(ground.sender.count(), 1);
    }

    void canRowsAndJobsInterleaveByIdAndStopOneByOne()
    {
        CanGround ground;
        QVERIFY(ground.open(QStringLiteral("periodic-legacy")));
        const EncodedCommand first = rawCanCommand(0x101, QByteArray::fromHex("01"));
        QString error;
        QVERIFY(ground.sender.start(QStringLiteral("w1"), QStringLiteral("灯"), first, QStringLiteral("CAN"),
                                    ground.hub.sendTargets(first), 50, {}, &error, {}));

        // A CAN command with a cycle period makes the link resend it on its own.
        EncodedCommand cyclic;
        // The link runs this cycle by itself and no job with a widget key exists for it; the
        // sender still lists it and counts it.
        cyclic.kind = EncodedCommand::Can;
        cyclic.can.canId = QStringLiteral("0x202");
        cyclic.can.payload = QByteArray::fromHex("AABB");
        cyclic.can.cycleMs = 50;
        QSignalSpy changed(&ground.sender, &PeriodicSender::changed);
        QCOMPARE(ground.hub.send(cyclic, ground.hub.sendTargets(cyclic), nullptr, &error), 1);
        // The send has returned 1 for its single target, but the cycle shows up in the link only
        // once the event loop has run.
        QTRY_COMPARE(ground.link.legacyCycles().size(), 1);
        // The list is told through a change without key.
        QTRY_VERIFY(std::any_of(changed.cbegin(), changed.cend(),
                                [](const QList<QVariant> &emitted) { return emitted.at(0).toString().isEmpty(); }));

        const EncodedCommand last = rawCanCommand(0x303, QByteArray::fromHex("03"));
        QVERIFY(ground.sender.start(QStringLiteral("w3"), QStringLiteral("泵"), last, QStringLiteral("CAN"),
                                    ground.hub.sendTargets(last), 50, {}, &error, {}));

        // The rows are a copy, so their ids stay usable for the stops below. Ids grow in the order
        // of starting, which puts the cycle between the two jobs.
        QList<PeriodicTask> rows = ground.sender.tasks();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(ground.sender.count(), 3);
        QCOMPARE(rows.at(0).key, QStringLiteral("w1"));
        // A cycle has no widget key, so its frame identifier serves as the key, and its name is
        // made from that identifier too.
        QCOMPARE(rows.at(1).key, QStringLiteral("0x202"));
        QCOMPARE(rows.at(1).name, QStringLiteral("CAN 报文 0x202 周期"));
        QCOMPARE(rows.at(1).target, QStringLiteral("can1 · 0x202"));
        QCOMPARE(rows.at(1).intervalMs, 50);
        QVERIFY(rows.at(1).frameText.startsWith(QStringLiteral("0x202")));
        QCOMPARE(rows.at(2).key, QStringLiteral("w3"));
        QVERIFY(rows.at(0).id < rows.at(1).id && rows.at(1).id < rows.at(2).id);

        // A job's id stops that job only.
        ground.sender.stopTask(rows.at(0).id);
        QVERIFY(!ground.sender.contains(QStringLiteral("w1")));
        QCOMPARE(ground.link.legacyCycles().size(), 1);
        QVERIFY(ground.sender.contains(QStringLiteral("w3")));
        // The cycle's id stops the cycle.
        ground.sender.stopTask(rows.at(1).id);
        // Checked without waiting: stopping the cycle takes effect in the link before stopTask
        // returns.
        QVERIFY(ground.link.legacyCycles().isEmpty());
        QVERIFY(ground.sender.contains(QStringLiteral("w3")));
        QCOMPARE(ground.sender.count(), 1);

        // Starts the cycle anew beside the job "w3", so stopAll has one of each kind to end.
        QCOMPARE(ground.hub.send(cyclic, ground.hub.sendTargets(cyclic), nullptr, &error), 1);
        QTRY_COMPARE(ground.sender.count(), 2);
        ground.sender.stopAll();
        QCOMPARE(ground.sender.count(), 0);
        QVERIFY(ground.sender.tasks().isEmpty());
    }

    void aWidgetFollowsAndEndsItsOwnJob_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("detach") << false;
        QTest::newRow("destroy") << true;
    }
    void aWidgetFollowsAndEndsItsOwnJob()
    {
        QFETCH(bool, destroy);
        RuntimeContext context;
        ScriptLink link;
        link.setConnected(true);
        context.hub()->addLink(&link, QStringLiteral("a"));
        PeriodicSender *sender = context.periodicSender();
        auto *widget = new RecordingWidget(QString(WidgetType::PushButton));
        // The property is the key by which the widget finds its own job, so it is set before
        // attach and matches the "b1" used in the start below.
        widget->setProperty("tmslWidgetId", QStringLiteral("b1"));
        widget->attach(&context);
        const EncodedCommand command = bytesCommand("ping");
        QString error;
        QVERIFY(sender->start(QStringLiteral("other"), QStringLiteral("x"), command, QStringLiteral("文本"),
                              context.hub()->sendTargets(command), 1000, {}, &error, {}));
        // A job under another key must not reach this widget.
        QCOMPARE(widget->periodicChanges, 0);
        QVERIFY(!widget->isPeriodicSending());
        QVERIFY(sender->start(QStringLiteral("b1"), QStringLiteral("x"), command, QStringLiteral("文本"),
                              context.hub()->sendTargets(command), 1000, {}, &error, {}));
        QVERIFY(widget->isPeriodicSending());
        QVERIFY(widget->periodicChanges >= 1);
        // Both ways out must end the widget's own job and leave the other running. The widget is a
        // raw pointer, deleted here or at the end of the test, but not in both places.
        if (destroy)
            delete widget;
        else
            widget->detach();
        QVERIFY(!sender->contains(QStringLiteral("b1")));
        QVERIFY(sender->contains(QStringLiteral("other")));
        if (!destroy)
            delete widget;
        // The link is destroyed before the context that owns the hub, so it is taken out of the
        // hub first.
        context.hub()->removeLink(&link);
    }
};

TMSL_TEST_MAIN(TestPeriodicSender)
#include "tst_periodic_sender.moc"
