#include "comm/can/can_link.h"
#include "tests/comm/support/test_can_link.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tmsl;
using tmsl::test::kBusOffText;
using tmsl::test::TestCanLink;

namespace {

QString periodicDbc()
{
    return test::testDataDir(__FILE__) + QStringLiteral("/fixtures/can/send.dbc");
}

CanSettings periodicSettings()
{
    CanSettings settings;
    settings.adapter = QStringLiteral("fake");
    settings.channel = QStringLiteral("fake0");
    return settings;
}

bool openPeriodicLink(TestCanLink &link)
{
    QString error;
    if (link.open(periodicSettings(), periodicDbc(), {}, {}, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

CanCommand periodicCommand(const QString &target, const QString &assignments, std::optional<qint32> cycle = 0)
{
    CanCommand command;
    command.canId = target;
    command.signalText = assignments;
    command.cycleMs = cycle;
    return command;
}

CanLink::Prepared prepared(const CanLink &link, const QString &target, const QString &assignments,
                           std::optional<qint32> cycle = 0)
{
    QString error;
    const std::optional<CanLink::Prepared> result = link.prepare(periodicCommand(target, assignments, cycle), &error);
    if (!result)
        qFatal("prepare %s %s: %s", qPrintable(target), qPrintable(assignments), qPrintable(error));
    return *result;
}

const QString kControlledText = QStringLiteral("CAN 报文 %1 的周期发送由 %2 控制");
const QString kRestartText = QStringLiteral("CAN 周期任务使用启动时的报文 ID 和信号。更改后请重新启动任务。");

// Every periodicResult, in order.
struct Results {
    struct Result {
        quint64 task = 0;
        SendStatus status = SendStatus::Submitted;
        QString error;
    };

    explicit Results(CanLink &link)
    {
        QObject::connect(&link, &CanLink::periodicResult, &context,
                         [this](quint64 task, SendStatus status, const QString &error) {
                             all.append({task, status, error});
                         });
    }
    int count(SendStatus status, const QString &error = QString()) const
    {
        int n = 0;
        for (const Result &result : all)
            n += result.status == status && result.error == error ? 1 : 0;
        return n;
    }
    QObject context;
    QList<Result> all;
};

// Confirms every frame the fake accepted, as a bus with nothing else on it would, until stopped.
struct AutoConfirm {
    explicit AutoConfirm(TestCanLink &link)
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [&link] {
            if (link.fake())
                link.fake()->confirm();
        });
        timer.start(1);
    }
    QTimer timer;
};

int sentOn(const TestCanLink &link, quint32 id)
{
    int n = 0;
    for (const CanFrame &frame : link.log->sent())
        n += frame.id == id ? 1 : 0;
    return n;
}

QString periodicHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

class TestCanLinkPeriodic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aMessageCarriesOneTask()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QString error;
        QVERIFY2(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 7,
                                    QStringLiteral("心跳"), 10, &error),
                 qPrintable(error));
        // Level does not overlap Mode, and the start is refused all the same.
        QVERIFY(!link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Level=3")), 8,
                                    QStringLiteral("其他"), 10, &error));
        QCOMPARE(error, kControlledText.arg(QStringLiteral("0x100"), QStringLiteral("心跳")));
        QTRY_COMPARE(link.log->sent().size(), 1);
        link.fake()->confirm();
        QTRY_COMPARE(results.all.size(), 1);
        QCOMPARE(results.all.at(0).task, quint64(7));
        QCOMPARE(results.all.at(0).status, SendStatus::Submitted);
        // Another message takes a task of its own.
        QVERIFY2(link.startPeriodic(prepared(link, QStringLiteral("Other"), QStringLiteral("Value=3")), 8,
                                    QStringLiteral("其他"), 10, &error),
                 qPrintable(error));
    }

    void startIsRefused_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        // A stale Prepared is refused without a text: the error keeps what it held.
        QTest::newRow("stale") << QStringLiteral("stale") << QStringLiteral("-");
        QTest::newRow("closing") << QStringLiteral("closing") << QStringLiteral("CAN 未连接");
        QTest::newRow("closed") << QStringLiteral("closed") << QStringLiteral("CAN 未连接");
        QTest::newRow("bus off") << QStringLiteral("bus off") << kBusOffText;
    }

    void startIsRefused()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        CanLink::Prepared command = prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1"));
        if (situation == QLatin1String("stale")) {
            QVERIFY(openPeriodicLink(link));
        } else if (situation == QLatin1String("closing")) {
            link.fake()->transmitState()->closing = true;
        } else if (situation == QLatin1String("closed")) {
            // A close voids every Prepared; one made after it is refused by the send check.
            link.close();
            command = prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1"));
        } else {
            link.fake()->setBusState(CanBusState::BusOff);
        }
        Results results(link);
        QSignalSpy errors(&link, &Link::errorOccurred);
        QString error = QStringLiteral("-");
        QVERIFY(!link.startPeriodic(command, 1, QStringLiteral("任务"), 10, &error));
        QCOMPARE(error, expected);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(link.log->count(QStringLiteral("send")), 0);
        QCOMPARE(results.all.size(), 0);
        QCOMPARE(errors.size(), 0);
    }

    void commandsBesideARunningTask_data()
    {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<int>("maskLength");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("other bits") << QStringLiteral("Level=5") << -1 << false << true;
        QTest::newRow("overlapping bits") << QStringLiteral("Mode=2") << -1 << false << false;
        QTest::newRow("both") << QStringLiteral("Mode=2, Level=5") << -1 << false << false;
        QTest::newRow("no signal written") << QString() << -1 << true << false;
        QTest::newRow("mask of another length") << QStringLiteral("Level=5") << 4 << false << false;
    }

    void commandsBesideARunningTask()
    {
        QFETCH(QString, assignments);
        QFETCH(int, maskLength);
        QFETCH(bool, raw);
        QFETCH(bool, accepted);
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        QString error;
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 3,
                                   QStringLiteral("模式任务"), 10, &error));

        std::optional<CanLink::Prepared> command;
        if (raw) {
            CanFrame frame;
            frame.id = 0x100;
            frame.data = QByteArray(8, '\x55');
            command = link.prepareRawFrame(frame, &error);
        } else {
            command = prepared(link, QStringLiteral("Command"), assignments);
            if (maskLength >= 0)
                command->writtenMask.truncate(maskLength);
        }
        QVERIFY2(command, qPrintable(error));
        error.clear();
        QCOMPARE(link.canCommit(*command, &error), accepted);
        QCOMPARE(error, accepted ? QString() : kControlledText.arg(QStringLiteral("0x100"), QStringLiteral("模式任务")));
        QCOMPARE(link.commit(*command, &error), accepted);
    }

    void theTimerWaitsForTheFirstFrame()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QString error;
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 5,
                                   QStringLiteral("任务"), 10, &error));
        // The first frame is posted, never sent inside the call.
        QCOMPARE(link.log->count(QStringLiteral("send")), 0);
        QTRY_COMPARE(link.log->sent().size(), 1);
        // About five periods pass without a second frame while the first is unconfirmed.
        QTest::qWait(50);
        QCOMPARE(link.log->sent().size(), 1);
        QCOMPARE(results.all.size(), 0);
        // A periodic frame in flight is no pending write.
        QVERIFY(!link.hasPendingWrite(QString()));

        link.fake()->confirm();
        QCOMPARE(results.all.size(), 1);
        QCOMPARE(results.all.at(0).status, SendStatus::Submitted);
        AutoConfirm confirm(link);
        QTRY_VERIFY(results.count(SendStatus::Submitted) >= 4);
        for (const CanFrame &frame : link.log->sent())
            QCOMPARE(periodicHex(frame.data), QStringLiteral("01 00 00 00 00 00 00 00"));

        // Stopping emits nothing, and no frame follows.
        link.stopPeriodic(5);
        const qsizetype resultsAtStop = results.all.size();
        QTRY_VERIFY(link.fake()->pending().isEmpty());
        const qsizetype sentAtStop = link.log->sent().size();
        QTest::qWait(40);
        QCOMPARE(link.log->sent().size(), sentAtStop);
        QCOMPARE(results.all.size(), resultsAtStop);
    }

    void aLostFirstFrameEndsTheTask_data()
    {
        QTest::addColumn<bool>("refusedAtOnce");
        QTest::newRow("refused by the driver") << true;
        QTest::newRow("lost later") << false;
    }

    void aLostFirstFrameEndsTheTask()
    {
        QFETCH(bool, refusedAtOnce);
        TestCanLink link;
        if (refusedAtOnce)
            link.script.sendRefusal = QStringLiteral("适配器拒绝");
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QString error;
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 9,
                                   QStringLiteral("任务"), 10, &error));
        if (!refusedAtOnce) {
            QTRY_COMPARE(link.log->sent().size(), 1);
            link.fake()->refuse(QStringLiteral("帧丢失"));
        }
        QTRY_COMPARE(results.all.size(), 1);
        QCOMPARE(results.all.at(0).task, quint64(9));
        QCOMPARE(results.all.at(0).status, SendStatus::Failed);
        QCOMPARE(results.all.at(0).error, refusedAtOnce ? QStringLiteral("适配器拒绝") : QStringLiteral("帧丢失"));
        // No timer runs for the ended task.
        QTest::qWait(40);
        QCOMPARE(results.all.size(), 1);
        QCOMPARE(link.log->count(QStringLiteral("send")), 1);
        // The message is free for a new task.
        QVERIFY2(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 10,
                                    QStringLiteral("任务"), 10, &error),
                 qPrintable(error));
    }

    void aBusyCycleIsSkippedAndTheTaskGoesOn()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QString error;
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 2,
                                   QStringLiteral("任务"), 10, &error));
        QTRY_COMPARE(link.log->sent().size(), 1);
        link.fake()->confirm();
        // A one-shot command on the other bits holds the message while it is unconfirmed.
        QVERIFY2(link.commit(prepared(link, QStringLiteral("Command"), QStringLiteral("Level=9")), &error),
                 qPrintable(error));
        QTRY_VERIFY(results.count(SendStatus::Skipped) >= 2);
        QCOMPARE(results.count(SendStatus::Failed), 0);

        AutoConfirm confirm(link);
        const int submitted = results.count(SendStatus::Submitted);
        QTRY_VERIFY(results.count(SendStatus::Submitted) >= submitted + 2);
        // Each cycle composes the task's bits over the last frame, which now holds Level.
        QCOMPARE(periodicHex(link.log->sent().last().data), QStringLiteral("01 09 00 00 00 00 00 00"));
    }

    void regenerateOutcomes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fresh values") << QStringLiteral("fresh") << QString();
        QTest::newRow("another identifier") << QStringLiteral("identifier") << kRestartText;
        QTest::newRow("other signals") << QStringLiteral("signals") << kRestartText;
        QTest::newRow("refused") << QStringLiteral("refused") << QStringLiteral("数值超出范围");
    }

    void regenerateOutcomes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        int calls = 0;
        CanLink::Regenerate regenerate = [&](QString *error) -> std::optional<CanLink::Prepared> {
            ++calls;
            if (kind == QLatin1String("identifier"))
                return prepared(link, QStringLiteral("Other"), QStringLiteral("Value=1"));
            if (kind == QLatin1String("signals"))
                return prepared(link, QStringLiteral("Command"), QStringLiteral("Level=1"));
            if (kind == QLatin1String("refused")) {
                *error = QStringLiteral("数值超出范围");
                return std::nullopt;
            }
            return prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=%1").arg((1 + calls) % 16));
        };
        QString error;
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 4,
                                   QStringLiteral("任务"), 10, &error, regenerate));
        // The first frame is the task's own command.
        QTRY_COMPARE(link.log->sent().size(), 1);
        QCOMPARE(calls, 0);
        QCOMPARE(periodicHex(link.log->sent().at(0).data), QStringLiteral("01 00 00 00 00 00 00 00"));
        link.fake()->confirm();
        QCOMPARE(results.count(SendStatus::Submitted), 1);
        AutoConfirm confirm(link);

        if (kind == QLatin1String("fresh")) {
            QTRY_VERIFY(link.log->sent().size() >= 3);
            QCOMPARE(periodicHex(link.log->sent().at(1).data), QStringLiteral("02 00 00 00 00 00 00 00"));
            QCOMPARE(periodicHex(link.log->sent().at(2).data), QStringLiteral("03 00 00 00 00 00 00 00"));
            // A starved event loop may run a cycle before the last confirmation is back, which skips
            // it as busy; a fresh command is never refused.
            QCOMPARE(results.count(SendStatus::Skipped), results.count(SendStatus::Skipped, QString()));
            QCOMPARE(results.count(SendStatus::Failed), 0);
            return;
        }
        // Every cycle until the task is restarted says so, and the task keeps running.
        QTRY_VERIFY(results.count(SendStatus::Skipped, expected) >= 3);
        QCOMPARE(results.count(SendStatus::Skipped, expected), int(results.all.size()) - 1);
        QCOMPARE(link.log->sent().size(), 1);
        link.stopPeriodic(4);
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=5")), 4,
                                   QStringLiteral("任务"), 10, &error));
        QTRY_VERIFY(results.count(SendStatus::Submitted) >= 3);
    }

    void unavailableSendingEndsTheTaskOnce()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QString error;
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 6,
                                   QStringLiteral("任务"), 10, &error));
        AutoConfirm confirm(link);
        QTRY_VERIFY(results.count(SendStatus::Submitted) >= 2);
        link.fake()->setBusState(CanBusState::BusOff);
        QTRY_COMPARE(results.count(SendStatus::Failed, kBusOffText), 1);
        const qsizetype resultsAtEnd = results.all.size();
        QTest::qWait(50);
        QCOMPARE(results.all.size(), resultsAtEnd);
        QCOMPARE(results.all.last().status, SendStatus::Failed);

        link.fake()->setBusState(CanBusState::Normal);
        QVERIFY2(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 6,
                                    QStringLiteral("任务"), 10, &error),
                 qPrintable(error));
    }

    void aWrittenCycleStartsALegacyCycle()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        QSignalSpy changed(&link, &CanLink::legacyCyclesChanged);
        QString error;
        QVERIFY(link.commit(prepared(link, QStringLiteral("Cyclic"), QStringLiteral("Value=1"), 20), &error));
        // Listed only once written.
        QVERIFY(link.legacyCycles().isEmpty());
        link.fake()->confirm();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(link.legacyCycles().size(), 1);
        const CanLink::LegacyCycle first = link.legacyCycles().at(0);
        QVERIFY(first.task != 0);
        QCOMPARE(first.frame.id, 0x301u);
        QCOMPARE(periodicHex(first.frame.data), QStringLiteral("01 00 00 00 00 00 00 00"));
        QCOMPARE(first.periodMs, 20);
        QCOMPARE(first.sent, quint64(1));
        QCOMPARE(first.skipped, quint64(0));
        QVERIFY(!first.periodic);

        // The resend stays unconfirmed, so the next cycles find the message busy.
        QTRY_COMPARE(link.log->sent().size(), 2);
        QCOMPARE(link.log->sent().at(1).data, link.log->sent().at(0).data);
        QTRY_VERIFY(link.legacyCycles().at(0).skipped >= 1);
        link.fake()->confirm();
        QCOMPARE(link.legacyCycles().at(0).sent, quint64(2));

        // The same cycle again changes nothing; another one changes the period.
        QVERIFY(link.commit(prepared(link, QStringLiteral("Cyclic"), QStringLiteral("Value=2"), 20), &error));
        AutoConfirm confirm(link);
        QTRY_COMPARE(periodicHex(link.legacyCycles().at(0).frame.data), QStringLiteral("02 00 00 00 00 00 00 00"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(link.commit(prepared(link, QStringLiteral("Cyclic"), QStringLiteral("Value=3"), 30), &error));
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(link.legacyCycles().size(), 1);
        QCOMPARE(link.legacyCycles().at(0).periodMs, 30);
        QCOMPARE(link.legacyCycles().at(0).task, first.task);
        // A cycle below 1 ms starts nothing on another message.
        QVERIFY(link.commit(prepared(link, QStringLiteral("Other"), QStringLiteral("Value=1"), 0), &error));
        QTRY_COMPARE(sentOn(link, 0x302), 1);
        QCOMPARE(link.legacyCycles().size(), 1);
    }

    void stoppingAllCyclesAlsoVoidsCommandsOnTheirWay()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        QString error;
        QVERIFY(link.commit(prepared(link, QStringLiteral("Cyclic"), QStringLiteral("Value=1"), 20), &error));
        link.fake()->confirm();
        QCOMPARE(link.legacyCycles().size(), 1);
        // One command in flight and one queued, both with a cycle.
        QVERIFY(link.commit(prepared(link, QStringLiteral("Other"), QStringLiteral("Value=1"), 20), &error));
        QVERIFY(link.commit(prepared(link, QStringLiteral("Other"), QStringLiteral("Value=2"), 30), &error));

        QSignalSpy changed(&link, &CanLink::legacyCyclesChanged);
        QVERIFY(link.stopLegacyCycles(0));
        QCOMPARE(changed.size(), 1);
        QVERIFY(link.legacyCycles().isEmpty());
        AutoConfirm confirm(link);
        QTRY_COMPARE(sentOn(link, 0x302), 2);
        QTRY_VERIFY(!link.hasPendingWrite(QString()));
        const int cyclicSent = sentOn(link, 0x301);
        QTest::qWait(60);
        QVERIFY(link.legacyCycles().isEmpty());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(sentOn(link, 0x301), cyclicSent);
        QCOMPARE(sentOn(link, 0x302), 2);
        QVERIFY(!link.stopLegacyCycles(0));
        QCOMPARE(changed.size(), 1);
    }

    void stoppingOneCycleLeavesTheOthers()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        QString error;
        QVERIFY(link.commit(prepared(link, QStringLiteral("Cyclic"), QStringLiteral("Value=1"), 20), &error));
        QVERIFY(link.commit(prepared(link, QStringLiteral("Other"), QStringLiteral("Value=1"), 20), &error));
        link.fake()->confirm();
        const QList<CanLink::LegacyCycle> cycles = link.legacyCycles();
        QCOMPARE(cycles.size(), 2);
        const CanLink::LegacyCycle stopped = cycles.at(0);
        const CanLink::LegacyCycle kept = cycles.at(1);
        QVERIFY(stopped.task != kept.task);

        QSignalSpy changed(&link, &CanLink::legacyCyclesChanged);
        QVERIFY(!link.stopLegacyCycles(stopped.task + kept.task));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(link.legacyCycles().size(), 2);
        QVERIFY(link.stopLegacyCycles(stopped.task));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(link.legacyCycles().size(), 1);
        QCOMPARE(link.legacyCycles().at(0).task, kept.task);
        // The kept one still resends.
        AutoConfirm confirm(link);
        const int keptSent = sentOn(link, kept.frame.id);
        QTRY_VERIFY(sentOn(link, kept.frame.id) >= keptSent + 2);
        QVERIFY(!link.stopLegacyCycles(stopped.task));
    }

    void aPeriodicTaskEndsTheLegacyCycleOfItsMessage()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QString error;
        QVERIFY(link.commit(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1"), 20), &error));
        link.fake()->confirm();
        QCOMPARE(link.legacyCycles().size(), 1);
        QTRY_COMPARE(link.log->sent().size(), 2);
        link.fake()->confirm();

        QSignalSpy changed(&link, &CanLink::legacyCyclesChanged);
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Level=3")), 11,
                                   QStringLiteral("任务"), 10, &error));
        // Listed with its task until the task's first frame is written.
        QCOMPARE(link.legacyCycles().size(), 1);
        QVERIFY(link.legacyCycles().at(0).periodic);
        QTRY_COMPARE(results.all.size(), 0);
        QTRY_VERIFY(!link.fake()->pending().isEmpty());
        QCOMPARE(periodicHex(link.log->sent().last().data), QStringLiteral("01 03 00 00 00 00 00 00"));
        link.fake()->confirm();
        QCOMPARE(results.count(SendStatus::Submitted), 1);
        QCOMPARE(changed.size(), 1);
        QVERIFY(link.legacyCycles().isEmpty());

        // A command with a cycle under the task writes once and starts nothing.
        QVERIFY(link.commit(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=2"), 20), &error));
        AutoConfirm confirm(link);
        QTRY_VERIFY(periodicHex(link.log->sent().last().data) == QStringLiteral("02 03 00 00 00 00 00 00"));
        QTRY_VERIFY(results.count(SendStatus::Submitted) >= 3);
        QVERIFY(link.legacyCycles().isEmpty());
        QCOMPARE(changed.size(), 1);
    }

    void closeForgetsEverySilently()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QSignalSpy changed(&link, &CanLink::legacyCyclesChanged);
        QString error;
        QVERIFY(link.commit(prepared(link, QStringLiteral("Cyclic"), QStringLiteral("Value=1"), 10), &error));
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 12,
                                   QStringLiteral("任务"), 10, &error));
        {
            AutoConfirm confirm(link);
            QTRY_VERIFY(results.count(SendStatus::Submitted) >= 2);
            QTRY_VERIFY(sentOn(link, 0x301) >= 2);
        }
        QCOMPARE(changed.size(), 1);
        const qsizetype resultsAtClose = results.all.size();
        const int sendsAtClose = link.log->count(QStringLiteral("send"));
        link.close();
        QVERIFY(link.legacyCycles().isEmpty());
        QTest::qWait(50);
        QCOMPARE(results.all.size(), resultsAtClose);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(link.log->count(QStringLiteral("send")), sendsAtClose);

        // The old task is forgotten: the message takes a new one after reopening.
        QVERIFY(openPeriodicLink(link));
        QVERIFY2(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 12,
                                    QStringLiteral("任务"), 10, &error),
                 qPrintable(error));
        QTRY_COMPARE(link.log->count(QStringLiteral("send")), sendsAtClose + 1);
        QVERIFY(link.legacyCycles().isEmpty());
    }

    void aPostedFirstFrameOfAnOldConnectionDoesNothing()
    {
        TestCanLink link;
        QVERIFY(openPeriodicLink(link));
        Results results(link);
        QString error;
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 1,
                                   QStringLiteral("任务"), 10, &error));
        // Reopening before the posted call runs voids it.
        QVERIFY(openPeriodicLink(link));
        QTest::qWait(30);
        QCOMPARE(link.log->count(QStringLiteral("send")), 0);
        QCOMPARE(results.all.size(), 0);

        // So does a stop followed by a new task on the same message: only the new one's frame goes.
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 2,
                                   QStringLiteral("任务"), 10, &error));
        link.stopPeriodic(2);
        QVERIFY(link.startPeriodic(prepared(link, QStringLiteral("Command"), QStringLiteral("Mode=3")), 3,
                                   QStringLiteral("任务"), 10, &error));
        QTRY_COMPARE(link.log->count(QStringLiteral("send")), 1);
        QTest::qWait(30);
        QCOMPARE(link.log->count(QStringLiteral("send")), 1);
        QCOMPARE(periodicHex(link.log->sent().at(0).data), QStringLiteral("03 00 00 00 00 00 00 00"));
    }

    void theOwnerMayEndTheLinkFromACycle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("regenerate closes") << QStringLiteral("regenerate closes");
        QTest::newRow("regenerate deletes") << QStringLiteral("regenerate deletes");
        QTest::newRow("result deletes") << QStringLiteral("result deletes");
        QTest::newRow("failure deletes") << QStringLiteral("failure deletes");
    }

    void theOwnerMayEndTheLinkFromACycle()
    {
        QFETCH(QString, how);
        QPointer<TestCanLink> link = new TestCanLink;
        const std::shared_ptr<test::FakeCanLog> log = link->log;
        QVERIFY(openPeriodicLink(*link));
        CanLink::Regenerate regenerate = [&](QString *error) -> std::optional<CanLink::Prepared> {
            Q_UNUSED(error);
            const CanLink::Prepared fresh = prepared(*link, QStringLiteral("Command"), QStringLiteral("Mode=2"));
            if (how == QLatin1String("regenerate closes"))
                link->close();
            else if (how == QLatin1String("regenerate deletes"))
                delete link.data();
            return fresh;
        };
        QObject::connect(link.data(), &CanLink::periodicResult, link.data(),
                         [&](quint64, SendStatus status, const QString &) {
                             if ((how == QLatin1String("result deletes") && status == SendStatus::Submitted)
                                 || (how == QLatin1String("failure deletes") && status == SendStatus::Failed))
                                 delete link.data();
                         });
        QString error;
        QVERIFY(link->startPeriodic(prepared(*link, QStringLiteral("Command"), QStringLiteral("Mode=1")), 1,
                                    QStringLiteral("任务"), 10, &error, regenerate));
        QTRY_COMPARE(log->sent().size(), 1);
        if (how == QLatin1String("failure deletes"))
            link->fake()->refuse(QStringLiteral("帧丢失"));
        else
            link->fake()->confirm();
        if (how.startsWith(QLatin1String("regenerate"))) {
            if (how == QLatin1String("regenerate closes")) {
                QTRY_VERIFY(!link->isConnected());
                QTest::qWait(30);
                QCOMPARE(log->sent().size(), 1);
                delete link.data();
            } else {
                QTRY_VERIFY(link.isNull());
            }
        }
        QVERIFY(link.isNull());
        QCOMPARE(log->sent().size(), 1);
    }
};

TMSL_TEST_GUILESS_MAIN(TestCanLinkPeriodic)
#include "tst_can_link_periodic.moc"
