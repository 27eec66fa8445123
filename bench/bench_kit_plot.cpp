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
// Frames: 8 curves of 100,000 points on an 800×400 plot, every stored point in view, fill and
// legend on, one sample appended to every series before each frame so all eight caches rebuild:
// 8 ms or less for full wrapped rings and unlimited storage, 16 ms for series that are not
// x-ordered, 2 ms or less for a repaint with nothing changed. Beside them the plain way, one polyline of
// every point per series into the same image, with the plot's own width-2 antialiased pen (the
// plot at least 10× faster) and with a cosmetic aliased hairline (the plot faster still). The
// stages (decimation, fill, curve, the rest) are timed apart. Streaming: 1 M samples/s for 5 s
// into a shown plot, in batches and one at a time, with the longest paint, the longest stall
// of the event loop, the paints per second and the resident size's growth; and 8 curves of
// 1 kHz each, whose paints stay within 16 ms at the 99th percentile.
#include "bench/bench_memory.h"
#include "kit/plot/realtime_plot_render_p.h"
#include "kit/realtime_plot_widget.h"
#include "bench/plot_fixture.h"
#include "tests/kit/support/kit_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QScopeGuard>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace LumoraQt;
using bench::walkValues;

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

// Full rings stay the same size however many points pass through them.
void BM_ResidentSizeAfterTenMillionAppends(benchmark::State &state)
{
    RealtimePlotWidget plot;
    fillRings(&plot, bulkSeries, ringPoints);
    const QList<qreal> values = randomValues(bulkSize, 5u);
    constexpr qint64 appends = 10'000'000;
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = tmsl::bench::currentRssKb();
        for (qint64 stored = 0; stored < appends; stored += bulkSize)
            plot.appendSamples(int(stored / bulkSize % bulkSeries), values);
        growth = tmsl::bench::currentRssKb() - before;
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

// 1 M samples in one second with the event loop running: a precise 1-ms timer appends what is
// due (125 a series a millisecond, catching up when it fires late) in one call for all series.
void BM_FloodOfAppendsPaintsAtTheRefreshRate(benchmark::State &state)
{
    constexpr int seriesCount = 8;
    RealtimePlotWidget plot;
    fillWindow(&plot, seriesCount, 10000);
    plot.show();
    LumoraQt::test::PaintCounter counter;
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

namespace {

constexpr int frameSeries = 8;
constexpr int framePoints = 100000;

enum class FrameStorage { WrappedRings, Unlimited, NotOrdered };

class FramePlot : public RealtimePlotWidget {
public:
    using RealtimePlotWidget::m_series;
    using RealtimePlotWidget::rebuildRenderCache;
};

// 8 series of noisy walks; rings are overfilled so their heads lie away from slot 0.
void fillFramePlot(FramePlot *plot, FrameStorage storage, int points)
{
    plot->resize(800, 400);
    plot->setCapacity(storage == FrameStorage::WrappedRings ? points : 0);
    plot->setMaximumVisiblePoints(std::max(points, 1000));
    while (plot->seriesCount() < frameSeries)
        plot->addSeries();
    for (int series = 0; series < frameSeries; ++series) {
        const QList<qreal> values = walkValues(points, 21u + unsigned(series));
        if (storage == FrameStorage::NotOrdered) {
            std::mt19937 engine(31u + unsigned(series));
            std::uniform_real_distribution<double> place(0.0, double(points));
            plot->setSamples(series, {});
            for (const qreal y : values)
                plot->appendPoint(series, place(engine), y);
        } else {
            plot->setSamples(series, values.mid(0, points / 3));
            plot->appendSamples(series, values);
        }
    }
}

void appendToEverySeries(FramePlot *plot, FrameStorage storage, std::mt19937 *engine)
{
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    for (int series = 0; series < frameSeries; ++series) {
        if (storage == FrameStorage::NotOrdered)
            plot->appendPoint(series, (value(*engine) + 10.0) * 5000.0, value(*engine));
        else
            plot->appendSample(series, value(*engine));
    }
}

void runFrames(benchmark::State &state, FrameStorage storage, bool append, double goalMs, int points = framePoints)
{
    FramePlot plot;
    fillFramePlot(&plot, storage, points);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&image);
    std::mt19937 engine(3u);
    for (auto _ : state) {
        if (append)
            appendToEverySeries(&plot, storage, &engine);
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    qint64 drawn = 0;
    for (const auto &series : std::as_const(plot.m_series))
        drawn += series.renderPoints.size();
    state.counters["render_points"] = double(drawn);
    state.counters["goal_ms"] = goalMs;
}

void BM_PlotFrameWrappedRings(benchmark::State &state)
{
    runFrames(state, FrameStorage::WrappedRings, true, 8);
}
BENCHMARK(BM_PlotFrameWrappedRings)->Unit(benchmark::kMillisecond);

void BM_PlotFrameUnlimited(benchmark::State &state)
{
    runFrames(state, FrameStorage::Unlimited, true, 8);
}
BENCHMARK(BM_PlotFrameUnlimited)->Unit(benchmark::kMillisecond);

void BM_PlotFrameCacheHit(benchmark::State &state)
{
    runFrames(state, FrameStorage::WrappedRings, false, 2);
}
BENCHMARK(BM_PlotFrameCacheHit)->Unit(benchmark::kMillisecond);

void BM_PlotFrameNotOrdered(benchmark::State &state)
{
    runFrames(state, FrameStorage::NotOrdered, true, 16);
}
BENCHMARK(BM_PlotFrameNotOrdered)->Unit(benchmark::kMillisecond);

// The budget's edge: 1600 points a series in view are still drawn undecimated, antialiased.
void BM_PlotFrameUndecimatedEdge(benchmark::State &state)
{
    runFrames(state, FrameStorage::WrappedRings, true, 16, 1600);
}
BENCHMARK(BM_PlotFrameUndecimatedEdge)->Unit(benchmark::kMillisecond);

// Where the frame goes: the caches rebuilt (decimation), the gradient fills and the curves drawn
// as the plot draws them, each timed alone into the same image; the rest is the whole frame less
// these. The fill and the curve use the plot's own drawing functions; beside the curve, the same
// segments drawn by the painter, as the plot draws them where it cannot write its picture.
void BM_PlotFrameStages(benchmark::State &state)
{
    FramePlot plot;
    fillFramePlot(&plot, FrameStorage::WrappedRings, framePoints);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&image);
    const QRectF area = plot.plotRect();
    const double x0 = plot.viewXMinimum();
    const double x1 = plot.viewXMaximum();
    double y0 = 0.0;
    double y1 = 0.0;
    plot.visibleYRange(x0, x1, &y0, &y1);
    const int width = int(area.width());
    double decimation = 0.0;
    double fill = 0.0;
    double curve = 0.0;
    double curveByPainter = 0.0;
    double frame = 0.0;
    std::mt19937 engine(3u);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int series = 0; series < frameSeries; ++series)
            plot.rebuildRenderCache(series, 0, plot.m_series.at(series).count, area, x0, x1, y0, y1, width, true);
        decimation += elapsedSeconds(start);

        const Private::PlotRaster raster{image.bits(), image.bytesPerLine(), area.adjusted(1, 1, -1, -1).toRect(),
                                         QPointF()};
        QPainter painter(&image);
        painter.setClipRect(area.adjusted(1, 1, -1, -1));
        painter.setRenderHint(QPainter::Antialiasing, false);
        start = std::chrono::steady_clock::now();
        for (int series = 0; series < frameSeries; ++series) {
            QLinearGradient gradient(area.topLeft(), area.bottomLeft());
            QColor color = plot.seriesColor(series);
            color.setAlpha(34);
            gradient.setColorAt(0.0, color);
            color.setAlpha(0);
            gradient.setColorAt(1.0, color);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            Private::fillUnderDecimatedCurve(&painter, plot.m_series.at(series).renderPoints, area);
        }
        fill += elapsedSeconds(start);
        start = std::chrono::steady_clock::now();
        for (int series = 0; series < frameSeries; ++series) {
            const QColor color = plot.seriesColor(series);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(color, Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            QList<QLineF> crossing;
            Private::rasterizeDecimatedCurve(raster, plot.m_series.at(series).renderPoints, color.rgba(), &crossing);
            painter.drawLines(crossing);
        }
        curve += elapsedSeconds(start);
        start = std::chrono::steady_clock::now();
        for (int series = 0; series < frameSeries; ++series) {
            painter.setPen(QPen(plot.seriesColor(series), Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap,
                                Qt::MiterJoin));
            Private::drawDecimatedCurve(&painter, plot.m_series.at(series).renderPoints);
        }
        curveByPainter += elapsedSeconds(start);
        painter.end();

        appendToEverySeries(&plot, FrameStorage::WrappedRings, &engine);
        start = std::chrono::steady_clock::now();
        plot.render(&image);
        frame += elapsedSeconds(start);
    }
    const double iterations = double(state.iterations());
    state.counters["decimation_ms"] = decimation * 1e3 / iterations;
    state.counters["fill_ms"] = fill * 1e3 / iterations;
    state.counters["curve_ms"] = curve * 1e3 / iterations;
    state.counters["curve_by_painter_ms"] = curveByPainter * 1e3 / iterations;
    state.counters["frame_ms"] = frame * 1e3 / iterations;
    state.counters["rest_ms"] = std::max(0.0, frame - decimation - fill - curve) * 1e3 / iterations;
}
BENCHMARK(BM_PlotFrameStages)->Unit(benchmark::kMillisecond);

// The plain way: every point of every series mapped into the same plot area and drawn as one
// polyline per series into the same image.
void runPlainPolyline(benchmark::State &state, const QPen &pen, bool antialiased)
{
    FramePlot plot;
    fillFramePlot(&plot, FrameStorage::WrappedRings, framePoints);
    const QRectF area = plot.plotRect();
    const double x0 = plot.viewXMinimum();
    const double x1 = plot.viewXMaximum();
    double y0 = 0.0;
    double y1 = 0.0;
    plot.visibleYRange(x0, x1, &y0, &y1);
    QList<QList<QPointF>> mapped;
    for (int series = 0; series < frameSeries; ++series) {
        QList<QPointF> points;
        for (const QPointF &point : plot.points(series))
            points.append(plot.mapToPlot(point, area, x0, x1, y0, y1));
        mapped.append(points);
    }
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.setClipRect(area.adjusted(1, 1, -1, -1));
        for (int series = 0; series < frameSeries; ++series) {
            QPen seriesPen = pen;
            seriesPen.setColor(plot.seriesColor(series));
            painter.setPen(seriesPen);
            painter.drawPolyline(mapped.at(series).constData(), int(mapped.at(series).size()));
        }
    }
}

void BM_PlainPolylineWide(benchmark::State &state)
{
    runPlainPolyline(state, QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), true);
}
BENCHMARK(BM_PlainPolylineWide)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlainPolylineHairline(benchmark::State &state)
{
    QPen hairline(Qt::black, 0.0);
    hairline.setCosmetic(true);
    runPlainPolyline(state, hairline, false);
}
BENCHMARK(BM_PlainPolylineHairline)->Unit(benchmark::kMillisecond);

class TimedPlot : public RealtimePlotWidget {
public:
    double longestPaintMs = 0.0;
    int paints = 0;
    std::vector<double> paintMs;

    // The time 99 % of the paints stay within.
    double paintPercentile99() const
    {
        if (paintMs.empty())
            return 0.0;
        std::vector<double> sorted = paintMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min(sorted.size() - 1, size_t(std::ceil(0.99 * double(sorted.size()))) - 1));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const auto start = std::chrono::steady_clock::now();
        RealtimePlotWidget::paintEvent(event);
        const double milliseconds = elapsedSeconds(start) * 1e3;
        longestPaintMs = std::max(longestPaintMs, milliseconds);
        paintMs.push_back(milliseconds);
        ++paints;
    }
};

// Samples into 8 shown rings of 100,000 for 5 s: a precise 1-ms timer appends what is due
// (perMillisecond a series a millisecond, catching up when late), in one call or one sample at a
// time.
void runStreaming(benchmark::State &state, bool batched, int perMillisecond = 125)
{
    constexpr int seconds = 5;
    TimedPlot plot;
    plot.resize(800, 400);
    plot.setCapacity(framePoints);
    plot.setMaximumVisiblePoints(framePoints);
    while (plot.seriesCount() < frameSeries)
        plot.addSeries();
    for (int series = 0; series < frameSeries; ++series)
        plot.setSamples(series, walkValues(framePoints, 41u + unsigned(series)));
    plot.show();
    QCoreApplication::processEvents();
    const QList<qreal> pool = walkValues(4096, 43u);
    qint64 appended = 0;
    double longestStallMs = 0.0;
    qint64 growth = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        plot.longestPaintMs = 0.0;
        plot.paints = 0;
        plot.paintMs.clear();
        appended = 0;
        const qint64 residentBefore = tmsl::bench::currentRssKb();
        QEventLoop loop;
        QElapsedTimer clock;
        QTimer feeder;
        feeder.setTimerType(Qt::PreciseTimer);
        feeder.setInterval(1);
        qsizetype next = 0;
        QObject::connect(&feeder, &QTimer::timeout, &loop, [&] {
            const qint64 elapsed = clock.elapsed();
            const qint64 due = std::min<qint64>(elapsed, seconds * 1000) * perMillisecond;
            const qint64 perSeries = due - appended / frameSeries;
            // The run ends once the last millisecond's samples are in: a timer of five seconds is
            // a coarse one, which may end the loop a twentieth early while the rates divide by
            // the full seconds.
            const auto endWhenDone = qScopeGuard([&] {
                if (elapsed >= seconds * 1000)
                    loop.quit();
            });
            if (perSeries <= 0)
                return;
            if (batched) {
                QList<qreal> batch(perSeries);
                for (qreal &value : batch) {
                    value = pool.at(next);
                    next = next + 1 == pool.size() ? 0 : next + 1;
                }
                plot.appendSamples(QList<QList<qreal>>(frameSeries, batch));
            } else {
                for (qint64 sample = 0; sample < perSeries; ++sample) {
                    for (int series = 0; series < frameSeries; ++series)
                        plot.appendSample(series, pool.at(next));
                    next = next + 1 == pool.size() ? 0 : next + 1;
                }
            }
            appended += perSeries * frameSeries;
        });
        QElapsedTimer probeClock;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
            longestStallMs = std::max(longestStallMs, probeClock.nsecsElapsed() / 1e6 - 1.0);
            probeClock.restart();
        });
        // Only if the feeder stopped firing.
        QTimer::singleShot(seconds * 1000 + 5000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        clock.start();
        probeClock.start();
        feeder.start();
        probe.start();
        loop.exec();
        growth = tmsl::bench::currentRssKb() - residentBefore;
    }
    state.counters["longest_paint_ms"] = plot.longestPaintMs;
    state.counters["p99_paint_ms"] = plot.paintPercentile99();
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["paints_per_second"] = double(plot.paints) / seconds;
    state.counters["samples_per_second"] = double(appended) / seconds;
    state.counters["rss_growth_KiB"] = double(growth);
}

void BM_StreamingBatches(benchmark::State &state)
{
    runStreaming(state, true);
}
BENCHMARK(BM_StreamingBatches)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StreamingSingleSamples(benchmark::State &state)
{
    runStreaming(state, false);
}
BENCHMARK(BM_StreamingSingleSamples)->Iterations(1)->Unit(benchmark::kMillisecond);

// A device's pace: 8 curves of 1 kHz each, every paint a new frame of 8 × 100,000 points.
void BM_StreamingAtOneKilohertz(benchmark::State &state)
{
    runStreaming(state, true, 1);
}
BENCHMARK(BM_StreamingAtOneKilohertz)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
