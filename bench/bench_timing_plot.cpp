// Painting the digital timing plot, offscreen: 32 lanes at 1200×600 over a store of 10,000 level
// changes spread over one hour, each change toggling one random lane.
// Goals: one paint 8 ms or less (half of a 16 ms frame; the chart repaints every 40 ms while
// live), for a 10 s and for a 1 h view. The 10 s view costs what its few visible samples cost: at
// most 2× the paint of the same plot with an empty store. Beside them the naive way: one plain
// antialiased polyline per lane through every transition of the store with the trace pen,
// unclipped; the plot's 1 h paint must not be slower.
#include "widgets/charts/digital_timing_widget.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <benchmark/benchmark.h>

#include <random>

using namespace tmsl;

namespace {

constexpr int plotWidth = 1200;
constexpr int plotHeight = 600;
constexpr int laneCount = 32;
constexpr double hour = 3600.0;

std::deque<TimingSample> hourOfChanges()
{
    std::mt19937 engine(17u);
    std::uniform_int_distribution<int> lane(0, laneCount - 1);
    std::deque<TimingSample> store;
    TimingLevels levels{0, 0xffffffffu};
    for (int index = 0; index < kTimingStoreLimit; ++index) {
        levels.high ^= quint32(1) << lane(engine);
        store.push_back(TimingSample{hour * index / kTimingStoreLimit, levels});
    }
    return store;
}

// 32 lanes in 540 px: 33 would fit, so every lane is on screen.
void setUp(DigitalTimingPlot *plot, int windowSeconds, bool withSamples)
{
    plot->resize(plotWidth, plotHeight);
    QJsonArray definitions;
    for (int n = 0; n < laneCount; ++n)
        definitions.append(QJsonObject{{"name", QStringLiteral("DI %1").arg(n)}, {"color", chartSeriesColor(n).name()}});
    plot->setChannels(definitions, 0xffffffffu, true);
    if (withSamples)
        plot->samples = hourOfChanges();
    plot->windowLength = windowSeconds;
    plot->advance(hour);
}

void renderFrames(benchmark::State &state, DigitalTimingPlot *plot)
{
    QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);
    plot->render(&image);
    for (auto _ : state) {
        plot->update();
        plot->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_TimingPlotPaint(benchmark::State &state)
{
    DigitalTimingPlot plot;
    setUp(&plot, int(state.range(0)), true);
    renderFrames(state, &plot);
    state.counters["goal_ms"] = 8;
    state.counters["lanes"] = plot.visibleLaneCount();
}
BENCHMARK(BM_TimingPlotPaint)->Arg(10)->Arg(3600)->Unit(benchmark::kMillisecond);

void BM_TimingPlotPaintEmpty(benchmark::State &state)
{
    DigitalTimingPlot plot;
    setUp(&plot, 10, false);
    renderFrames(state, &plot);
}
BENCHMARK(BM_TimingPlotPaintEmpty)->Unit(benchmark::kMillisecond);

// Every transition of every lane as a step of a plain polyline over the whole hour, in the lanes'
// rows of the plot, without clipping.
void BM_NaiveTimingPolyline(benchmark::State &state)
{
    DigitalTimingPlot plot;
    setUp(&plot, 3600, true);
    const QRectF area = plot.plotArea();
    const double laneHeight = area.height() / laneCount;
    QList<QPolygonF> lanes(laneCount);
    for (int lane = 0; lane < laneCount; ++lane) {
        const quint32 mask = quint32(1) << lane;
        const double top = area.top() + lane * laneHeight;
        const auto yOf = [&](bool high) { return top + (high ? 0.25 : 0.75) * laneHeight; };
        bool state = false;
        QPolygonF &points = lanes[lane];
        points.append(QPointF(area.left(), yOf(state)));
        for (const TimingSample &sample : plot.samples) {
            const bool level = (sample.levels.high & mask) != 0;
            if (level == state)
                continue;
            const double x = plot.toPixelX(sample.time, area);
            points.append(QPointF(x, yOf(state)));
            points.append(QPointF(x, yOf(level)));
            state = level;
        }
        points.append(QPointF(area.right(), yOf(state)));
    }
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int lane = 0; lane < laneCount; ++lane) {
            painter.setPen(QPen(QBrush(plot.channels.at(lane).color), 1.6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawPolyline(lanes.at(lane));
        }
    }
}
BENCHMARK(BM_NaiveTimingPolyline)->Unit(benchmark::kMillisecond);

} // namespace
