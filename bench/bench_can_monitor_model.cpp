// The CAN monitor's model with a dynamic-sort proxy attached, as the monitor widget holds it:
// the cost of add per frame in both modes (against the 1M frames/s the CAN receive path reaches,
// far above the 21.3k frames/s of classic CAN at 1 Mbit/s and 23.8k of CAN FD 1M/8M per channel),
// a flood of distinct identifiers against the summary case, one 100 ms tick (refresh plus the
// proxy's sorting and filtering) and a bare QList::append of the same frames for scale.
#include "bench/bench_support.h"
#include "widgets/can_widgets.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tmsl;

namespace {

constexpr int kBatchFrames = 1000;
constexpr qint64 kStartMs = 1700000000000;

DataSource benchSource()
{
    DataSource source;
    source.linkId = QStringLiteral("can_card_1");
    source.streamId = 1;
    source.isCan = true;
    return source;
}

// Batches that walk through distinctIds identifiers (the odd ones and all above 0x7FF extended),
// 8 bytes each, 1 ms apart per frame.
QList<QList<CanFrame>> frameBatches(int distinctIds, int batches)
{
    QList<QList<CanFrame>> result;
    qint64 time = kStartMs;
    int next = 0;
    for (int b = 0; b < batches; ++b) {
        QList<CanFrame> frames;
        frames.reserve(kBatchFrames);
        for (int i = 0; i < kBatchFrames; ++i) {
            CanFrame frame;
            const int n = next++ % distinctIds;
            frame.extended = n % 2 == 1 || n >= 0x800;
            frame.id = frame.extended ? quint32(0x18F00000 + n) : quint32(n);
            frame.data = QByteArray::fromHex("0102030405060708");
            frame.timestampMs = ++time;
            frames.append(frame);
        }
        result.append(frames);
    }
    return result;
}

// The model and the proxy the monitor widget makes, sorted by identifier in the summary mode.
struct Monitor {
    Monitor(bool log, int maxRows)
    {
        bench::ensureApplication();
        model.setScrolling(log);
        model.setMaxRows(maxRows);
        proxy.setSortRole(CanMonitorModel::SortRole);
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        proxy.sort(log ? -1 : 2);
    }
    CanMonitorModel model;
    CanMonitorProxy proxy;
};

void addFrames(benchmark::State &state, bool log, int maxRows, int distinctIds)
{
    Monitor monitor(log, maxRows);
    // Enough batches that the flood never meets a key again before it was evicted.
    const auto batches = frameBatches(distinctIds, std::max(8, 2 * distinctIds / kBatchFrames));
    const DataSource source = benchSource();
    // Published once, as the widget's timer would have done, so the summary rows are updated in place.
    for (const auto &batch : batches)
        monitor.model.add(nullptr, batch, false, source);
    monitor.model.refresh();
    qsizetype next = 0;
    for (auto _ : state) {
        monitor.model.add(nullptr, batches.at(next), false, source);
        next = (next + 1) % batches.size();
    }
    state.SetItemsProcessed(state.iterations() * kBatchFrames);
}

void summaryAdd(benchmark::State &state) { addFrames(state, false, CanMonitorModel::MaxRowsLimit, 2000); }
BENCHMARK(summaryAdd);

void logAdd(benchmark::State &state) { addFrames(state, true, CanMonitorModel::MaxRowsLimit, 2000); }
BENCHMARK(logAdd);

// Every frame a key not seen among the last 1,000: each one evicts the pending row updated
// longest ago.
void floodAdd(benchmark::State &state) { addFrames(state, false, CanMonitorModel::DefaultMaxRows, 100000); }
BENCHMARK(floodAdd);

void appendFloor(benchmark::State &state)
{
    const auto batches = frameBatches(2000, 8);
    QList<CanFrame> list;
    qsizetype next = 0;
    for (auto _ : state) {
        list.append(batches.at(next));
        next = (next + 1) % batches.size();
        if (list.size() >= CanMonitorModel::MaxRowsLimit)
            list.clear();
    }
    state.SetItemsProcessed(state.iterations() * kBatchFrames);
}
BENCHMARK(appendFloor);

// One tick of the widget's timer with 20,000 frames gathered since the last: refresh and the
// proxy's work on the published changes, with a filter line in force.
void tick(benchmark::State &state, bool log, int maxRows)
{
    Monitor monitor(log, maxRows);
    monitor.proxy.setQuery(MonitorQuery::parse(QStringLiteral("18F0, 100-7FF, Motor")), 0);
    const auto batches = frameBatches(2000, 20);
    const DataSource source = benchSource();
    for (const auto &batch : batches)
        monitor.model.add(nullptr, batch, false, source);
    monitor.model.refresh();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto &batch : batches)
            monitor.model.add(nullptr, batch, false, source);
        state.ResumeTiming();
        monitor.model.refresh();
    }
    state.counters["visibleRows"] = double(monitor.proxy.rowCount());
}

void tickSummary(benchmark::State &state) { tick(state, false, CanMonitorModel::MaxRowsLimit); }
BENCHMARK(tickSummary)->Unit(benchmark::kMillisecond);

void tickLog(benchmark::State &state) { tick(state, true, CanMonitorModel::MaxRowsLimit); }
BENCHMARK(tickLog)->Unit(benchmark::kMillisecond);

} // namespace
