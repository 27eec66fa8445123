// The CAN monitor widget under full bus load, offscreen, with automatic capture on: one second of
// bus time per iteration, handed to the hub in real time in the batches CAN links deliver (one per
// channel every 5 ms) and shown by the widget's own 100 ms refresh with its view layout. The median
// CPU time of the GUI thread per iteration is its share of a core (150 ms: 15 %). Rates: classic CAN
// at 1 Mbit/s carries at most 21.3k frames/s, CAN FD at 1M/8M 23.8k (8-byte payloads).
//
// Arguments: view (0 summary, 1 log) and the row limit. After the timed runs the capture files are
// counted: lostFrames is the frames injected minus the rows on disk.
//
// The same batches into CanMonitorModel::add with the refresh alone (modelAlone) and into
// CanRecorder::append alone (recorderAlone, paced the same way) give the floors the widget adds to;
// refreshStep times one refresh with 50,000 rows shown.
#include "comm/comm_hub.h"
#include "core/can/can_frame.h"
#include "core/protocol/data_source.h"
#include "runtime/runtime_context.h"
#include "widgets/can/can_monitor_widget.h"
#include "widgets/can_recorder.h"
#include "widgets/can_widgets.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tmsl;

namespace {

constexpr int kClassicRate = 21300;
constexpr int kFdRate = 23800;
constexpr int kBatchMs = 5;
constexpr int kRefreshMs = 100;
constexpr int kIterations = 3;
constexpr qint64 kStartMs = 1700000000000;

struct Batch {
    int channel = 0;
    QList<CanFrame> frames;
};

DataSource channelSource(int channel)
{
    DataSource source;
    source.linkId = QStringLiteral("can");
    source.streamId = quint64(channel + 1);
    source.endpoint = QStringLiteral("CAN%1").arg(channel);
    source.isCan = true;
    return source;
}

// One second of traffic on each channel, in delivery order: per 5 ms slot one batch a channel.
// Each channel cycles through distinctIds identifiers; FD frames carry 8 bytes with bit-rate switch.
QList<Batch> secondOfTraffic(int channels, int rate, bool fd, int distinctIds)
{
    QList<Batch> batches;
    const int slots = 1000 / kBatchMs;
    for (int slot = 0; slot < slots; ++slot) {
        for (int channel = 0; channel < channels; ++channel) {
            Batch batch;
            batch.channel = channel;
            const int first = rate * slot / slots;
            const int end = rate * (slot + 1) / slots;
            for (int n = first; n < end; ++n) {
                CanFrame frame;
                const int key = n % distinctIds;
                frame.extended = key >= 0x400;
                frame.id = frame.extended ? quint32(0x18000000 + key) : quint32(key);
                frame.fd = fd;
                frame.bitrateSwitch = fd;
                frame.data = QByteArray::fromHex("0102030405060708");
                frame.timestampMs = kStartMs + slot * kBatchMs;
                batch.frames.append(frame);
            }
            batches.append(batch);
        }
    }
    return batches;
}

qsizetype framesIn(const QList<Batch> &batches)
{
    qsizetype frames = 0;
    for (const Batch &batch : batches)
        frames += batch.frames.size();
    return frames;
}

// Frame rows in every capture part of the folder (lines minus each part's header line).
qsizetype rowsOnDisk(const QString &folder)
{
    qsizetype rows = 0;
    const QDir directory(folder);
    for (const QString &name : directory.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qsizetype lines = 0;
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(1 << 20);
            lines += chunk.count('\n');
        }
        rows += std::max<qsizetype>(0, lines - 1);
    }
    return rows;
}

// Hands the batches over at the times a bus delivers them, running the event loop in between, so the
// widget's timer, the layout and the capture's writer run as they do in a live run.
void deliverInRealTime(const QList<Batch> &batches, int channels, const std::function<void(const Batch &)> &hand)
{
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < batches.size(); ++at) {
        const qint64 due = qint64(at / channels) * kBatchMs;
        if (at % channels == 0) {
            // One pass of the loop per slot; the wait itself costs no CPU time.
            QApplication::processEvents();
            if (const qint64 early = due - clock.elapsed(); early > 0)
                QThread::msleep(static_cast<unsigned long>(early));
        }
        hand(batches.at(at));
    }
    QApplication::processEvents();
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A shown, attached monitor recording into a folder of its own.
struct MonitorGround {
    MonitorGround(bool log, int maxRows)
    {
        installHmiWidgetFactory();
        context.setActive(true);
        const QJsonObject properties{{"displayMode", log ? "滚动日志" : "按 ID 汇总"},
                                     {"maxMessages", maxRows},
                                     {"autoSave", true},
                                     {"autoSaveDirectory", folder.path()}};
        monitor.reset(qobject_cast<CanMonitorWidget *>(buildHmiWidget(QStringLiteral("CanMonitor"), properties, nullptr, {})));
        monitor->resize(900, 500);
        monitor->show();
        monitor->attach(&context);
        QApplication::processEvents();
    }
    ~MonitorGround() { monitor.reset(); }

    void hand(const Batch &batch)
    {
        Q_EMIT context.hub()->canFrames(nullptr, batch.frames, false, sources.at(batch.channel));
    }

    // Ends the capture and counts what reached the disk.
    qsizetype finishCapture()
    {
        CanRecorder *recorder = monitor->captureRecorder();
        bool finished = false;
        QObject::connect(recorder, &CanRecorder::finished, [&finished] { finished = true; });
        recorder->stop();
        waitFor([&finished] { return finished; }, 60000);
        return rowsOnDisk(folder.path());
    }

    QTemporaryDir folder;
    RuntimeContext context;
    std::unique_ptr<CanMonitorWidget> monitor;
    QList<DataSource> sources{channelSource(0), channelSource(1), channelSource(2), channelSource(3),
                              channelSource(4), channelSource(5), channelSource(6), channelSource(7)};
};

void runMonitor(benchmark::State &state, int channels, int rate, bool fd)
{
    const bool log = state.range(0) == 1;
    const int maxRows = int(state.range(1));
    const QList<Batch> batches = secondOfTraffic(channels, rate, fd, 200);
    MonitorGround ground(log, maxRows);
    qsizetype injected = 0;
    for (auto _ : state) {
        deliverInRealTime(batches, channels, [&ground](const Batch &batch) { ground.hand(batch); });
        injected += framesIn(batches);
    }
    state.counters["frames/s"] = double(framesIn(batches));
    state.counters["lostFrames"] = double(injected - ground.finishCapture());
}

void oneClassic(benchmark::State &state) { runMonitor(state, 1, kClassicRate, false); }
void oneFd(benchmark::State &state) { runMonitor(state, 1, kFdRate, true); }
void eightClassic(benchmark::State &state) { runMonitor(state, 8, kClassicRate, false); }

void monitorArguments(benchmark::internal::Benchmark *benchmark)
{
    for (int log : {0, 1}) {
        for (int rows : {CanMonitorModel::DefaultMaxRows, CanMonitorModel::MaxRowsLimit})
            benchmark->Args({log, rows});
    }
    benchmark->Iterations(kIterations)->Unit(benchmark::kMillisecond);
}

BENCHMARK(oneClassic)->Apply(monitorArguments);
BENCHMARK(oneFd)->Apply(monitorArguments);
BENCHMARK(eightClassic)->Apply(monitorArguments);

// The floor under the widget: the model's gathering and its 100 ms refresh alone, with the proxy
// the widget puts in front of it. Argument: channels.
void modelAlone(benchmark::State &state)
{
    const int channels = int(state.range(0));
    const QList<Batch> batches = secondOfTraffic(channels, kClassicRate, false, 200);
    const QList<DataSource> sources{channelSource(0), channelSource(1), channelSource(2), channelSource(3),
                                    channelSource(4), channelSource(5), channelSource(6), channelSource(7)};
    CanMonitorModel model;
    CanMonitorProxy proxy;
    proxy.setSortRole(CanMonitorModel::SortRole);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&model);
    proxy.sort(2);
    const int perRefresh = int(batches.size()) * kRefreshMs / 1000;
    for (auto _ : state) {
        int delivered = 0;
        for (const Batch &batch : batches) {
            model.add(nullptr, batch.frames, false, sources.at(batch.channel));
            if (++delivered % perRefresh == 0)
                model.refresh();
        }
    }
}
BENCHMARK(modelAlone)->Arg(1)->Arg(8)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

// The other floor: handing the batches to the capture's writer alone. Argument: channels.
void recorderAlone(benchmark::State &state)
{
    const int channels = int(state.range(0));
    const QList<Batch> batches = secondOfTraffic(channels, kClassicRate, false, 200);
    const QList<DataSource> sources{channelSource(0), channelSource(1), channelSource(2), channelSource(3),
                                    channelSource(4), channelSource(5), channelSource(6), channelSource(7)};
    QTemporaryDir folder;
    CanRecorder recorder;
    recorder.start(folder.path(), 100000);
    qsizetype injected = 0;
    for (auto _ : state) {
        deliverInRealTime(batches, channels, [&](const Batch &batch) {
            recorder.append(batch.frames, false, sources.at(batch.channel), QString(), nullptr);
        });
        injected += framesIn(batches);
    }
    bool finished = false;
    QObject::connect(&recorder, &CanRecorder::finished, [&finished] { finished = true; });
    recorder.stop();
    waitFor([&finished] { return finished; }, 60000);
    state.counters["lostFrames"] = double(injected - rowsOnDisk(folder.path()));
}
BENCHMARK(recorderAlone)->Arg(1)->Arg(8)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

// One refresh step with 50,000 rows shown: the frames of 100 ms on eight channels gathered, then
// the refresh and its view layout. Arguments: view (0 summary, 1 log) and identifiers a channel; the
// summary with 6,250 a channel holds 50,000 rows that the traffic updates, with 50,000 a channel
// every frame is a new row (a flood that replaces the summary every step).
void refreshStep(benchmark::State &state)
{
    const bool log = state.range(0) == 1;
    const int keys = int(state.range(1));
    MonitorGround ground(log, CanMonitorModel::MaxRowsLimit);
    // Refreshed here only, at the marks of bus time; the capture is not what this measures.
    ground.monitor->refreshTimerObject()->stop();
    ground.monitor->captureRecorder()->stop();
    const QList<Batch> second = secondOfTraffic(8, kClassicRate, false, keys);
    const qsizetype perTick = second.size() * kRefreshMs / 1000;
    const auto handTick = [&](int tick) {
        for (const Batch &batch : second.mid((tick % (1000 / kRefreshMs)) * perTick, perTick))
            ground.hand(batch);
    };
    // Filled to the limit first.
    int tick = 0;
    for (; tick < 30; ++tick) {
        handTick(tick);
        ground.monitor->refreshRows();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        state.PauseTiming();
        handTick(tick++);
        state.ResumeTiming();
        ground.monitor->refreshRows();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(ground.monitor->proxyModel()->rowCount());
}
BENCHMARK(refreshStep)->Args({0, 6250})->Args({1, 200})->Args({0, 50000})->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
