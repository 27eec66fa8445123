// CAN capture to CSV: the writer's rows per second against the line formatting alone and against a
// bare write of the same finished lines (the disk's floor), and the GUI thread's cost per handed
// over batch against a bare queued call carrying the same copies.
#include "bench/bench_support.h"
#include "core/can/can_signal_set.h"
#include "widgets/can_recorder.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

using namespace tmsl;

namespace {

constexpr int kBatchFrames = 64;
constexpr int kRowsPerFile = 100000;
constexpr qint64 kStartMs = 1700000000000;

// On the disk of the build folder, never in a tmpfs /tmp.
QString diskFolderTemplate() { return QDir::currentPath() + QStringLiteral("/bench_can_capture-XXXXXX"); }

QList<CanFrame> batch(int payloadBytes, qint64 firstMs)
{
    QList<CanFrame> frames;
    for (int i = 0; i < kBatchFrames; ++i) {
        CanFrame frame;
        frame.id = quint32(0x100 + i);
        frame.fd = payloadBytes > 8;
        frame.bitrateSwitch = frame.fd;
        frame.data = QByteArray(payloadBytes, char(i));
        frame.timestampMs = firstMs + i / 4;
        frames.append(frame);
    }
    return frames;
}

DataSource benchSource()
{
    DataSource source;
    source.linkId = QStringLiteral("can_card_1");
    source.isCan = true;
    return source;
}

const QString &benchChannel()
{
    static const QString channel = QStringLiteral("CAN0 · 底盘");
    return channel;
}

// The fields the writer builds for one row.
QList<QString> rowFields(quint64 sequence, const CanFrame &frame)
{
    return {QString::number(sequence),
            canCsvTime(frame.timestampMs),
            Can::idText(frame.id, frame.extended),
            QStringLiteral("RX"),
            canCsvType(frame),
            QString::number(frame.data.size()),
            QString::fromLatin1(frame.data.toHex(' ').toUpper()),
            QString(),
            QString::number(frame.timestampMs),
            benchSource().linkId,
            canCsvChannel(benchSource(), benchChannel())};
}

void reportRows(benchmark::State &state)
{
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kBatchFrames, benchmark::Counter::kIsRate);
}

// Target: at least 250k rows/s for 8-byte frames, above the 170k frames/s of eight classic buses at
// 1 Mbit/s (8 × 21.3k).
void writerBatches(benchmark::State &state)
{
    const int payloadBytes = int(state.range(0));
    QTemporaryDir folder(diskFolderTemplate());
    auto pending = std::make_shared<CanCaptureCounter>(0);
    CaptureWriter writer(folder.path(), kRowsPerFile, pending, QStringLiteral("bench"));
    const DataSource source = benchSource();
    qint64 ms = kStartMs;
    for (auto _ : state) {
        const QList<CanFrame> frames = batch(payloadBytes, ms);
        ms += 16;
        pending->fetch_add(kBatchFrames);
        writer.append(frames, false, source, benchChannel(), nullptr);
    }
    if (writer.broken())
        state.SkipWithError("the writer failed");
    reportRows(state);
}
BENCHMARK(writerBatches)->Arg(8)->Arg(64);

// The same rows turned into lines from fields built in advance: formatting alone.
void csvLineFormatting(benchmark::State &state)
{
    const QList<CanFrame> frames = batch(int(state.range(0)), kStartMs);
    QList<QList<QString>> rows;
    for (int i = 0; i < kBatchFrames; ++i)
        rows.append(rowFields(quint64(i + 1), frames.at(i)));
    for (auto _ : state)
        for (const QList<QString> &row : rows)
            benchmark::DoNotOptimize(canCsvLine(row));
    reportRows(state);
}
BENCHMARK(csvLineFormatting)->Arg(8)->Arg(64);

// The finished lines written and flushed per batch as the writer does, in parts of the same size.
void bareFileWrite(benchmark::State &state)
{
    const QList<CanFrame> frames = batch(int(state.range(0)), kStartMs);
    QList<QByteArray> lines;
    for (int i = 0; i < kBatchFrames; ++i)
        lines.append(canCsvLine(rowFields(quint64(i + 1), frames.at(i))));
    QTemporaryDir folder(diskFolderTemplate());
    QFile file;
    int part = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        if (!file.isOpen()) {
            file.setFileName(folder.filePath(QStringLiteral("bare-%1.csv").arg(++part)));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                state.SkipWithError("cannot open the file");
                break;
            }
        }
        for (const QByteArray &line : lines)
            file.write(line);
        file.flush();
        rows += kBatchFrames;
        if (rows % kRowsPerFile < kBatchFrames)
            file.close();
    }
    reportRows(state);
}
BENCHMARK(bareFileWrite)->Arg(8)->Arg(64);

// One call per row with a new millisecond each time.
void csvTimePerRow(benchmark::State &state)
{
    qint64 ms = kStartMs;
    for (auto _ : state)
        benchmark::DoNotOptimize(canCsvTime(ms++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(csvTimePerRow);

// Holds the queue of an object on another thread, so that what the GUI thread hands over stays
// queued while it is measured, and lets it run through in the pauses.
class QueueGate {
public:
    explicit QueueGate(QObject *target) : m_target(target) { close(); }

    void drain()
    {
        release();
        close();
    }
    void release()
    {
        m_open.release();
        QMetaObject::invokeMethod(m_target, [this] { m_done.release(); }, Qt::QueuedConnection);
        m_done.acquire();
    }

private:
    void close()
    {
        QMetaObject::invokeMethod(m_target, [this] { m_open.acquire(); }, Qt::QueuedConnection);
    }

    QObject *m_target;
    QSemaphore m_open;
    QSemaphore m_done;
};

constexpr int kHandOverIterations = 50000;
// 8-frame batches: 40000 frames queued at most, far below the recorder's backlog limit.
constexpr int kHandOversPerDrain = 5000;
constexpr int kHandOverFrames = 8;

std::shared_ptr<const CanSignalSet> emptySignalSet()
{
    auto set = CanSignalSet::build(nullptr, QString());
    return set ? std::make_shared<const CanSignalSet>(std::move(*set)) : nullptr;
}

// Target: at most twice the bare queued call.
void recorderAppend(benchmark::State &state)
{
    bench::ensureApplication();
    QTemporaryDir folder(diskFolderTemplate());
    CanRecorder recorder;
    bool finished = false;
    QObject::connect(&recorder, &CanRecorder::finished, [&] { finished = true; });
    recorder.start(folder.path(), kRowsPerFile);
    const QList<CanFrame> frames = batch(8, kStartMs).first(kHandOverFrames);
    const DataSource source = benchSource();
    const auto signalSet = emptySignalSet();
    {
        QueueGate gate(recorder.writer());
        int sinceDrain = 0;
        for (auto _ : state) {
            recorder.append(frames, false, source, benchChannel(), signalSet);
            if (++sinceDrain == kHandOversPerDrain) {
                state.PauseTiming();
                gate.drain();
                sinceDrain = 0;
                state.ResumeTiming();
            }
        }
        if (!recorder.active())
            state.SkipWithError("the capture stopped");
        gate.release();
    }
    recorder.stop();
    bench::waitUntil([&] { return finished; }, 60000);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(recorderAppend)->Iterations(kHandOverIterations);

// The floor: one queued call carrying the same copies to an object on another thread.
void bareQueuedCall(benchmark::State &state)
{
    bench::ensureApplication();
    QThread thread;
    QObject sink;
    sink.moveToThread(&thread);
    thread.start();
    const QList<CanFrame> frames = batch(8, kStartMs).first(kHandOverFrames);
    const DataSource source = benchSource();
    const QString channel = benchChannel();
    const auto signalSet = emptySignalSet();
    const bool sent = false;
    {
        QueueGate gate(&sink);
        int sinceDrain = 0;
        for (auto _ : state) {
            QMetaObject::invokeMethod(
                &sink,
                [frames, sent, source, channel, signalSet] {
                    benchmark::DoNotOptimize(frames.size() + int(sent) + source.linkId.size() + channel.size());
                    benchmark::DoNotOptimize(signalSet.get());
                },
                Qt::QueuedConnection);
            if (++sinceDrain == kHandOversPerDrain) {
                state.PauseTiming();
                gate.drain();
                sinceDrain = 0;
                state.ResumeTiming();
            }
        }
        gate.release();
    }
    thread.quit();
    thread.wait();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bareQueuedCall)->Iterations(kHandOverIterations);

} // namespace
