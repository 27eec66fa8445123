/*
 * Checks that the history file survives several processes: writers killed at random moments, two
 * writers at once, and exits with entries still queued. Each test starts the helper program
 * alarm_history_child on a file in a temporary folder and follows it through the progress words it
 * prints on standard error. Afterwards the file is read in this process and compared with what the
 * children reported or were asked to write.
 */
#include "runtime/alarm_history.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;

namespace {

// The helper must lie in the same folder as this test program.
QString childProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/alarm_history_child"); }

// A started child whose standard error is collected as it comes.
struct Child {
    QProcess process;
    QByteArray errors;

    void start(const QStringList &arguments)
    {
        process.setProgram(childProgram());
        process.setArguments(arguments);
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { errors += process.readAllStandardError(); });
        process.start();
    }
    // Waits until standard error holds text; false after timeoutMs.
    bool waitFor(const QByteArray &text, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!errors.contains(text)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return errors.contains(text);
            // This waits on the current read channel, by default standard output, so text on
            // standard error need not end it early. The short slices keep the loop looking at
            // errors, the deadline and the process state.
            process.waitForReadyRead(20);
            errors += process.readAllStandardError();
        }
        return true;
    }
    qint64 recorded() const
    {
        // Reads the number behind the last "recorded ", whose length is the 9 skipped here:
        // "recorded 10\n" gives 10. Without such a line the result is -1.
        const qsizetype at = errors.lastIndexOf("recorded ");
        return at < 0 ? -1 : errors.mid(at + 9).split('\n').first().toLongLong();
    }
};

// What every reader of the file may rely on, whenever a writer died.
void checkHistoryFile(const QString &path)
{
    if (!QFile::exists(path))
        return;
    QString error;
    const QJsonArray history = readHistory(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(history.size() <= kAlarmHistoryLimit);
    QSet<QString> ids;
    QString previous;
    for (const QJsonValue &value : history) {
        QVERIFY(value.isObject());
        const QJsonObject entry = value.toObject();
        const QString id = entry.value("entryId").toString();
        QVERIFY(!id.isEmpty());
        QVERIFY2(!ids.contains(id), qPrintable(id));
        ids.insert(id);
        // The writer's times have one fixed width, so their text order is their time order.
        const QString time = entry.value("time").toString();
        // Equal times are allowed. previous starts empty, so the first entry passes.
        QVERIFY(time >= previous);
        previous = time;
    }
}

} // namespace

class TestAlarmProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test runs none of the tests, which spares a timeout in each of them.
    void initTestCase() { QVERIFY(QFile::exists(childProgram())); }

    // Kills fall at random, so the runs repeat until five have hit a save, with at most 100 tries.
    // The runs share one path, so each child also has to cope with what the killed one before it
    // left behind.
    void aKilledWriterLeavesAValidFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        int midSave = 0;
        int runs = 0;
        for (; runs < 100 && midSave < 5; ++runs) {
            Child child;
            child.start({path, "loop"});
            QVERIFY(child.process.waitForStarted());
            QVERIFY(child.waitFor("started", 5000));
            // The previous run's lock is stale since its holder is dead: the first save goes ahead.
            QVERIFY2(child.waitFor("save end", 5000), child.errors.constData());
            // bounded() excludes its upper end, so the pause is 50 to 400 ms.
            QTest::qWait(QRandomGenerator::global()->bounded(50, 401));
            child.process.kill();
            QVERIFY(child.process.waitForFinished(5000));
            child.errors += child.process.readAllStandardError();
            // A begin without a later end means the child died within a save. An end is known to
            // exist, since the wait above saw one.
            if (child.errors.lastIndexOf("save begin") > child.errors.lastIndexOf("save end"))
                ++midSave;
            checkHistoryFile(path);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(midSave >= 5, qPrintable(QString("%1 of %2 kills landed in a save").arg(midSave).arg(runs)));
    }

    void twoProcessesShareTheFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        Child first;
        Child second;
        first.start({path, "seconds", "2"});
        second.start({path, "seconds", "2"});
        QVERIFY(first.process.waitForFinished(15000));
        QVERIFY(second.process.waitForFinished(15000));
        // Output may still be unread after the process has ended; fetch it before recorded() looks
        // for the count.
        first.errors += first.process.readAllStandardError();
        second.errors += second.process.readAllStandardError();
        QCOMPARE(first.process.exitCode(), 0);
        QCOMPARE(second.process.exitCode(), 0);
        // With at most 999 entries each, the total is at most 1998 and stays below the 2000 a
        // merge keeps. Nothing is trimmed, so the sum below must match exactly and a lost entry
        // would show. The lower bound also rules out the -1 of a missing report.
        QVERIFY(first.recorded() > 0 && first.recorded() < 1000);
        QVERIFY(second.recorded() > 0 && second.recorded() < 1000);
        checkHistoryFile(path);
        QCOMPARE(readHistory(path).size(), first.recorded() + second.recorded());
    }

    void aNormalExitSavesWhatIsQueued()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        Child child;
        child.start({path, "count", "100"});
        QVERIFY(child.process.waitForFinished(15000));
        QCOMPARE(child.process.exitCode(), 0);
        QCOMPARE(readHistory(path).size(), 100);
        child.errors += child.process.readAllStandardError();
        QVERIFY(!child.errors.contains("Could not finish"));
    }

    // The lock holder is this live process, so the child can't take the lock over. It has to give
    // up, print a warning and still exit with code 0, leaving no history file.
    void anExitWhileTheLockIsHeldGivesUpAfterTwoSeconds()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("h.json");
        QLockFile holder(path + ".lock");
        QVERIFY(holder.tryLock(0));
        Child child;
        child.start({path, "count", "10"});
        QVERIFY(child.waitFor("recorded 10", 10000));
        // The clock starts once the child has reported its entries, so startup isn't counted. The
        // limit of 2500 ms allows half a second on top of the two-second wait.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(child.process.waitForFinished(10000));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        child.errors += child.process.readAllStandardError();
        QVERIFY2(child.errors.contains("Could not finish saving all alarm history before shutdown"),
                 child.errors.constData());
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY(!QFile::exists(path));
    }
};

TMSL_TEST_GUILESS_MAIN(TestAlarmProcesses)
#include "tst_alarm_processes.moc"
