/*
 * Captures numbered CAN frames to CSV files and reads them back, once from a child process that
 * quits with its batches still queued and once from a million frames recorded in this process.
 * Because frames are numbered from 1, verifyNumberedCapture can tell from the files alone whether
 * a row was lost, repeated or moved. Each test compares the row total and the part count
 * separately, since that check leaves the length of the last part open.
 */
#include "widgets/can_recorder.h"

#include "tests/support/test_main.h"
#include "tests/widgets/support/can_capture_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;

namespace {

QString childProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/can_capture_child"); }

// The rows of the one capture in the folder, when its parts hold frames 1, 2, ... without a gap and
// every part but the last holds rowsPerPart of them; -1 otherwise.
qint64 verifyNumberedCapture(const QString &folder, qint64 rowsPerPart, int *partsOut)
{
    // Name order has to equal writing order, because the expected number runs on from one part
    // into the next. A folder without CSV files gives 0 rows and 0 parts, not -1.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    quint64 next = 1;
    bool ok = true;
    int parts = 0;
    for (const QString &name : names) {
        const quint64 before = next;
        const bool read = test::forEachCaptureRow(QDir(folder).filePath(name), [&](const QStringList &fields) {
            if (!test::rowHoldsFrame(fields, next))
                ok = false;
            ++next;
        });
        ok = ok && read;
        ++parts;
        // Every part but the last is full.
        if (ok && qint64(next - before) != rowsPerPart && name != names.last())
            ok = false;
    }
    if (partsOut)
        *partsOut = parts;
    return ok ? qint64(next - 1) : -1;
}

} // namespace

class TestCanCaptureProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quitWritesEveryQueuedBatch();
    void millionFramesArriveWithoutGap();
};

void TestCanCaptureProcesses::quitWritesEveryQueuedBatch()
{
    QTemporaryDir dir;
    QProcess child;
    // 500 batches of 64 frames are 32000 rows; at 10000 a part that makes three full parts and one
    // of 2000.
    child.start(childProgram(), {dir.path(), QStringLiteral("500"), QStringLiteral("64"), QStringLiteral("10000")});
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, errors.constData());
    // Nothing was written when the quit began.
    QVERIFY2(errors.contains("pending 32000\n"), errors.constData());
    QVERIFY2(errors.contains("exited\n"), errors.constData());

    int parts = 0;
    QCOMPARE(verifyNumberedCapture(dir.path(), 10000, &parts), 32000);
    QCOMPARE(parts, 4);
}

void TestCanCaptureProcesses::millionFramesArriveWithoutGap()
{
    constexpr int total = 1000000;
    constexpr int batchSize = 64;
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.path(), 100000);
    DataSource source;
    source.linkId = QStringLiteral("can1");
    for (int first = 1; first <= total; first += batchSize) {
        recorder.append(test::numberedCaptureFrames(quint64(first), std::min(batchSize, total - first + 1)), first % 3 == 0,
                        source, QStringLiteral("CAN0"), nullptr);
        // Kept well below the backlog limit, as a disk faster than the bus would.
        if (recorder.pendingFrames()->load() > 100000)
            QVERIFY(QTest::qWaitFor([&] { return recorder.pendingFrames()->load() < 20000; }, 120000));
    }
    QVERIFY(recorder.active());
    recorder.stop();
    // The wait runs the event loop, so a finished signal queued from another thread can be
    // delivered.
    QVERIFY(QTest::qWaitFor([&] { return finished.size() == 1; }, 120000));
    QCOMPARE(failed.size(), 0);

    int parts = 0;
    QCOMPARE(verifyNumberedCapture(dir.path(), 100000, &parts), total);
    QCOMPARE(parts, 10);
}

TMSL_TEST_GUILESS_MAIN(TestCanCaptureProcesses)
#include "tst_can_capture_processes.moc"
