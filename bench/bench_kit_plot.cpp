// Storing points in the real-time plot, on a plot that is not shown.
// Goals: bulk appends of 4096 random values into full 120,000-point rings at 20 M points/s or
// more, shown as a ratio to a plain ring of QPointF without a block index measured in the same
// run; a rising ramp into a full ring (every overwrite rebuilds its block of 256) at 1 M
// points/s or more; single appendSample calls with their repaint request and signal, 8 series of
// 100,000 points, at 1 M samples/s or more; 10 M appends into full rings grow the resident size
// by at most 1 MiB. A saturated classic CAN bus delivers 21.3k frames/s, about 1/50 of that.
#include "kit/realtime_plot_widget.h"

#include <QFile>
#include <QList>
#include <QPointF>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace LumoraQt;

namespace {

constexpr int ringPoints = 120000;
constexpr int bulkSize = 4096;
constexpr int bulkSeries = 4;

QList<qreal> randomValues(int count, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> distribution(-1000.0, 1000.0);
    QList<qreal> values;
    values.reserve(count);
    for (int index = 0; index < count; ++index)
        values.append(distribution(engine));
    return values;
}

// A plot whose series are full rings of random values.
void fillRings(RealtimePlotWidget *plot, int seriesCount, int capacity)
{
    plot->setCapacity(capacity);
    while (plot->seriesCount() < seriesCount)
        plot->addSeries();
    for (int series = 0; series < seriesCount; ++series)
        plot->setSamples(series, randomValues(capacity, 7u + unsigned(series)));
}

// Points per second of the plain ring, measured first in the run, for the plot's ratio.
double floorRate = 0.0;

double elapsedSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The floor: the same values written into plain rings of QPointF, with the head and the next x
// kept as the plot keeps them, and nothing else.
void BM_PlainRingFloor(benchmark::State &state)
{
    struct Ring {
        QList<QPointF> slots = QList<QPointF>(ringPoints);
        int head = 0;
        double nextX = 0.0;
    };
    QList<Ring> rings(bulkSeries);
    const QList<qreal> values = randomValues(bulkSize, 1u);
    int series = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Ring &ring = rings[series];
        for (const qreal y : values) {
            ring.slots[ring.head] = QPointF(ring.nextX, y);
            ring.head = ring.head + 1 == ringPoints ? 0 : ring.head + 1;
            ring.nextX += 1.0;
        }
        benchmark::DoNotOptimize(ring.slots.constData());
        seconds += elapsedSeconds(start);
        series = (series + 1) % bulkSeries;
    }
    state.SetItemsProcessed(state.iterations() * bulkSize);
    floorRate = double(state.iterations()) * bulkSize / seconds;
}
BENCHMARK(BM_PlainRingFloor);

void BM_BulkAppendRandom(benchmark::State &state)
{
    RealtimePlotWidget plot;
    fillRings(&plot, bulkSeries, ringPoints);
    const QList<qreal> values = randomValues(bulkSize, 1u);
    int series = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        plot.appendSamples(series, values);
        seconds += elapsedSeconds(start);
        series = (series + 1) % bulkSeries;
    }
    state.SetItemsProcessed(state.iterations() * bulkSize);
    const double rate = double(state.iterations()) * bulkSize / seconds;
    state.counters["Mpoints_per_s"] = rate / 1e6;
    if (floorRate > 0.0)
        state.counters["share_of_floor"] = rate / floorRate;
}
BENCHMARK(BM_BulkAppendRandom);

// A rising ramp: the slot overwritten always held its block's minimum, so every append
// rescans 256 points.
void BM_BulkAppendRisingRamp(benchmark::State &state)
{
    RealtimePlotWidget plot;
    plot.setCapacity(ringPoints);
    QList<qreal> ramp(ringPoints);
    for (int index = 0; index < ringPoints; ++index)
        ramp[index] = index;
    plot.setSamples(0, ramp);
    ramp.resize(bulkSize);
    double next = ringPoints;
    for (auto _ : state) {
        state.PauseTiming();
        for (qreal &value : ramp)
            value = next++;
        state.ResumeTiming();
        plot.appendSamples(0, ramp);
    }
    state.SetItemsProcessed(state.iterations() * bulkSize);
}
BENCHMARK(BM_BulkAppendRisingRamp);

// One sample at a time, each with its repaint request and samplesChanged.
void BM_SingleAppendSample(benchmark::State &state)
{
    constexpr int seriesCount = 8;
    RealtimePlotWidget plot;
    fillRings(&plot, seriesCount, 100000);
    qint64 announced = 0;
    QObject::connect(&plot, &RealtimePlotWidget::samplesChanged, [&announced] { ++announced; });
    const QList<qreal> values = randomValues(bulkSize, 3u);
    qsizetype next = 0;
    int series = 0;
    for (auto _ : state) {
        plot.appendSample(series, values.at(next));
        next = next + 1 == values.size() ? 0 : next + 1;
        series = series + 1 == seriesCount ? 0 : series + 1;
    }
    benchmark::DoNotOptimize(announced);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleAppendSample);

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Full rings stay the same size however many points pass through them.
void BM_ResidentSizeAfterTenMillionAppends(benchmark::State &state)
{
    RealtimePlotWidget plot;
    fillRings(&plot, bulkSeries, ringPoints);
    const QList<qreal> values = randomValues(bulkSize, 5u);
    constexpr qint64 appends = 10'000'000;
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = residentKiB();
        for (qint64 stored = 0; stored < appends; stored += bulkSize)
            plot.appendSamples(int(stored / bulkSize % bulkSeries), values);
        growth = residentKiB() - before;
    }
    state.counters["rss_growth_KiB"] = double(growth);
    state.counters["rss_limit_KiB"] = 1024;
    state.SetItemsProcessed(state.iterations() * appends);
}
BENCHMARK(BM_ResidentSizeAfterTenMillionAppends)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
