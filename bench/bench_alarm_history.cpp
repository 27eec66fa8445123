// The alarm history writer under load. Entries are posted as fast as ProjectData posts them,
// through the real writer thread, into a file on the machine's disk (a folder beside the program,
// not a tmpfs). The clock runs from the first append to the writer's ready whose history holds the
// last entry, and only entries seen in some ready count, each of them durable by then. Target: at
// least 10,000 events/s. Beside it runs the disk's own figure: the write and sync of a 300 KB file,
// which bounds the saves per second. Recording one entry on the GUI thread only posts it: at most
// 20 us for a whole reading that raises or clears one alarm.
#include "runtime/alarm_history.h"
#include "runtime/project_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace tmsl;

constexpr int kPostedEntries = 20000;

void ensureHistoryApplication()
{
    static int argc = 1;
    static char name[] = "bench_alarm_history";
    static char *argv[] = {name, nullptr};
    static auto *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

// On the disk of the build folder, never in a tmpfs /tmp.
QString diskFolderTemplate() { return QDir::currentPath() + QStringLiteral("/bench_alarm_history-XXXXXX"); }

QJsonObject benchEntry(int i)
{
    return QJsonObject{{AlarmHistoryKey::EntryId, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {AlarmHistoryKey::Time, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                       {AlarmHistoryKey::Id, QStringLiteral("A%1").arg(i % 50)},
                       {AlarmHistoryKey::Text, QStringLiteral("过温报警")},
                       {AlarmHistoryKey::Level, 3},
                       {AlarmHistoryKey::Event, i % 2 == 0 ? QStringLiteral("raised") : QStringLiteral("cleared")}};
}

void BM_HistoryAppend(benchmark::State &state)
{
    ensureHistoryApplication();
    AlarmHistoryWriter *writer = historyWriter();
    QList<QJsonObject> entries;
    for (int i = 0; i < kPostedEntries; ++i)
        entries.append(benchEntry(i));
    qint64 counted = 0;
    for (auto _ : state) {
        QTemporaryDir folder(diskFolderTemplate());
        const QString path = folder.filePath(QStringLiteral("history.json"));
        QSet<QString> wanted;
        for (const QJsonObject &entry : entries)
            wanted.insert(entry.value(AlarmHistoryKey::EntryId).toString());
        const QString last = entries.last().value(AlarmHistoryKey::EntryId).toString();
        qint64 seen = 0;
        bool lastSeen = false;
        QEventLoop loop;
        const QMetaObject::Connection connection = QObject::connect(
            writer, &AlarmHistoryWriter::ready, &loop, [&](const QString &readyPath, const QJsonArray &history) {
                if (readyPath != path)
                    return;
                for (const QJsonValue &value : history) {
                    if (wanted.remove(value.toObject().value(AlarmHistoryKey::EntryId).toString()))
                        ++seen;
                }
                if (!lastSeen && !wanted.contains(last)) {
                    lastSeen = true;
                    loop.quit();
                }
            });
        QElapsedTimer clock;
        clock.start();
        for (const QJsonObject &entry : entries)
            QMetaObject::invokeMethod(writer, [writer, path, entry] { writer->append(path, entry); }, Qt::QueuedConnection);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        QObject::disconnect(connection);
        if (!lastSeen)
            state.SkipWithError("the last entry never reached the file");
        counted += seen;
    }
    state.counters["events/s"] = benchmark::Counter(double(counted), benchmark::Counter::kIsRate);
    state.counters["lost"] = double(kPostedEntries * state.iterations() - counted);
}

// What one save costs the disk at least: the file written whole and synced.
void BM_DiskWriteAndSyncFloor(benchmark::State &state)
{
    QTemporaryDir folder(diskFolderTemplate());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("sync.bin")));
    const QByteArray bytes(300 * 1024, 'x');
    for (auto _ : state) {
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0 || ::write(descriptor, bytes.constData(), bytes.size()) != bytes.size()
            || ::fsync(descriptor) != 0) {
            state.SkipWithError("the disk refused the write");
        }
        if (descriptor >= 0)
            ::close(descriptor);
    }
    state.counters["saves/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// One reading that raises or clears one alarm: the pass, the entry, and its post to the writer.
void BM_RecordPosts(benchmark::State &state)
{
    ensureHistoryApplication();
    QTemporaryDir folder(diskFolderTemplate());
    ProjectData data;
    const QJsonObject logic{
        {QStringLiteral("points"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("p")}, {QStringLiteral("initialValue"), 0}}}},
        {QStringLiteral("alarms"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("A1")},
                                                          {QStringLiteral("ackRequired"), false},
                                                          {QStringLiteral("condition"), QStringLiteral("T[\"p\"] > 0")}}}}};
    data.configure(logic, folder.filePath(QStringLiteral("record.json")));
    data.evaluate();
    bool up = false;
    for (auto _ : state) {
        up = !up;
        data.setParameter(QStringLiteral("p"), up ? QStringLiteral("1") : QStringLiteral("0"));
    }
    AlarmHistoryWriter *writer = historyWriter();
    QMetaObject::invokeMethod(writer, [writer] { writer->flush(5000); }, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}

} // namespace

BENCHMARK(BM_HistoryAppend)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiskWriteAndSyncFloor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordPosts)->Unit(benchmark::kMicrosecond);
