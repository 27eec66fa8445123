// Storing points in the real-time plot, on a plot that is not shown.
// Goals: bulk appends of 4096 random values into full 120,000-point rings at 20 M points/s or
// more, shown as a ratio to a plain ring of QPointF without a block index measured in the same
// run; a rising ramp into a full ring (every overwrite rebuilds its block of 256) at 1 M
// points/s or more; single appendSample calls with their repaint request and signal, 8 series of
// 100,000 points, at 1 M samples/s or more; 10 M appends into full rings grow the resident size
// by at most 1 MiB. A saturated classic CAN bus delivers 21.3k frames/s, about 1/50 of that.
// The throttle: the check behind every append (8 visible series of 100,000 points, 10,000 in
// view) costs binary searches only, 0.3 µs or less, shown beside the bulk store per point; a
// flood of 1 M appends in one second into a shown 800×400 plot paints at most 61 times, the
// 60 Hz refresh rate.
#include "kit/realtime_plot_widget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QPointF>
#include <QTimer>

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

// The throttle check of one append, as the append operations run it.
class ThrottleProbe : public RealtimePlotWidget {
public:
    using RealtimePlotWidget::scheduleDataUpdate;
};

void fillWindow(RealtimePlotWidget *plot, int seriesCount, int points)
{
    plot->resize(800, 400);
    plot->setMaximumVisiblePoints(10000);
    fillRings(plot, seriesCount, points);
}

// Nanoseconds a point of the bulk store, for the throttle check's share.
double bulkStoreNanoseconds = 0.0;

void BM_BulkStorePerPoint(benchmark::State &state)
{
    RealtimePlotWidget plot;
    fillWindow(&plot, 8, 100000);
    const QList<qreal> values = randomValues(bulkSize, 11u);
    int series = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        plot.appendSamples(series, values);
        seconds += elapsedSeconds(start);
        series = (series + 1) % 8;
    }
    state.SetItemsProcessed(state.iterations() * bulkSize);
    bulkStoreNanoseconds = seconds * 1e9 / (double(state.iterations()) * bulkSize);
    state.counters["ns_per_point"] = bulkStoreNanoseconds;
}
BENCHMARK(BM_BulkStorePerPoint);

void BM_ThrottleCheckPerAppend(benchmark::State &state)
{
    ThrottleProbe plot;
    fillWindow(&plot, 8, 100000);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        plot.scheduleDataUpdate();
    const double nanoseconds = elapsedSeconds(start) * 1e9 / double(state.iterations());
    state.counters["ns_per_check"] = nanoseconds;
    state.counters["goal_ns"] = 300;
    if (bulkStoreNanoseconds > 0.0)
        state.counters["checks_per_stored_point"] = nanoseconds / bulkStoreNanoseconds;
}
BENCHMARK(BM_ThrottleCheckPerAppend);

class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// 1 M samples in one second with the event loop running: a precise 1-ms timer appends what is
// due (125 a series a millisecond, catching up when it fires late) in one call for all series.
void BM_FloodOfAppendsPaintsAtTheRefreshRate(benchmark::State &state)
{
    constexpr int seriesCount = 8;
    RealtimePlotWidget plot;
    fillWindow(&plot, seriesCount, 10000);
    plot.show();
    PaintCount counter;
    plot.installEventFilter(&counter);
    QList<qreal> batch = randomValues(125, 13u);
    qint64 appended = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        counter.paints = 0;
        appended = 0;
        QEventLoop loop;
        QElapsedTimer clock;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            const qint64 due = std::min<qint64>(clock.elapsed(), 1000) * 125;
            const qint64 perSeries = due - appended / seriesCount;
            if (perSeries <= 0)
                return;
            batch.resize(perSeries, 0.5);
            plot.appendSamples(QList<QList<qreal>>(seriesCount, batch));
            appended += perSeries * seriesCount;
        });
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        clock.start();
        ticker.start();
        loop.exec();
    }
    state.counters["paints_per_second"] = counter.paints;
    state.counters["paint_limit"] = 61;
    state.counters["samples_appended"] = double(appended);
}
BENCHMARK(BM_FloodOfAppendsPaintsAtTheRefreshRate)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
