// Painting the real-time chart's plot, offscreen: a 1200×600 plot with 8 kit series of 10,000
// points and 3 dashed overlays of 100,000 points, one sample appended to every series before each
// frame so the kit's render caches rebuild.
// Goals: one frame 8 ms or less (a quarter of the chart's 33 ms refresh). Beside it the kit plot
// alone with the same 8 series (the overlays' share is the difference, shown as a counter), the
// overlays alone through the plot, and the plain way: one QPainter polyline of all 300,000
// overlay points with the overlay pen (the plot's overlay path at least 10× faster). Fitting the
// view over 80,000 samples 2 ms or less, within 2× of a bare minimum and maximum loop over the
// same values.
#include "widgets/chart_plot.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace tmsl;

namespace {

constexpr int plotWidth = 1200;
constexpr int plotHeight = 600;
constexpr int kitSeries = 8;
constexpr int kitPoints = 10000;
constexpr int overlayCount = 3;
constexpr int overlayPoints = 100000;

// Noisy random walks: every pixel column holds a spread of values, as real signals do.
QList<double> walk(int count, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    QList<double> values;
    values.reserve(count);
    double level = 0.0;
    for (int index = 0; index < count; ++index) {
        level += step(engine);
        values.append(level + 4.0 * step(engine));
    }
    return values;
}

QList<QList<double>> kitValues()
{
    QList<QList<double>> lists;
    for (int series = 0; series < kitSeries; ++series)
        lists.append(walk(kitPoints, 21u + unsigned(series)));
    return lists;
}

QList<QList<double>> overlayValues()
{
    QList<QList<double>> lists;
    for (int overlay = 0; overlay < overlayCount; ++overlay)
        lists.append(walk(overlayPoints, 51u + unsigned(overlay)));
    return lists;
}

// The chart's plot as the real-time chart sets it up: rings of the series' length, the values
// copied for fitting, overlays in the palette's later colours, the view fitted to everything.
void fillChart(ChartPlot *plot, bool withSeries, bool withOverlays)
{
    plot->resize(plotWidth, plotHeight);
    plot->setCapacity(kitPoints);
    plot->clearSeries();
    if (withSeries) {
        plot->seriesValues = kitValues();
        for (int series = 0; series < kitSeries; ++series) {
            plot->addSeries(QString(), chartSeriesColor(series));
            plot->setSamples(series, plot->seriesValues.at(series));
        }
    }
    if (withOverlays) {
        plot->overlayValues = overlayValues();
        for (int overlay = 0; overlay < overlayCount; ++overlay)
            plot->overlayColors.append(chartSeriesColor(kitSeries + overlay + 1));
    }
    plot->fitView();
}

void appendToEverySeries(LumoraQt::RealtimePlotWidget *plot, std::mt19937 *engine)
{
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    for (int series = 0; series < plot->seriesCount(); ++series)
        plot->appendSample(series, value(*engine));
}

void renderFrames(benchmark::State &state, LumoraQt::RealtimePlotWidget *plot)
{
    QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);
    plot->render(&image);
    std::mt19937 engine(3u);
    for (auto _ : state) {
        appendToEverySeries(plot, &engine);
        plot->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

double elapsedMilliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Mean frame of the kit alone, measured first, for the overlays' share of the chart's frame.
double kitFrameMilliseconds = 0.0;

void BM_KitPlotAlone(benchmark::State &state)
{
    LumoraQt::RealtimePlotWidget kit;
    kit.resize(plotWidth, plotHeight);
    kit.setLegendVisible(false);
    kit.setValueTagsVisible(false);
    kit.setCapacity(kitPoints);
    const QList<QList<double>> values = kitValues();
    kit.clearSeries();
    for (int series = 0; series < kitSeries; ++series) {
        kit.addSeries(QString(), chartSeriesColor(series));
        kit.setSamples(series, values.at(series));
    }
    // The chart's fitted view, so both draw the same.
    ChartPlot fitted;
    fillChart(&fitted, true, true);
    kit.setXRange(fitted.xMinimum(), fitted.xMaximum());
    kit.setYRange(fitted.yMinimum(), fitted.yMaximum());
    const auto start = std::chrono::steady_clock::now();
    renderFrames(state, &kit);
    kitFrameMilliseconds = elapsedMilliseconds(start) / double(state.iterations());
}
BENCHMARK(BM_KitPlotAlone)->Unit(benchmark::kMillisecond);

void BM_ChartPlotFrame(benchmark::State &state)
{
    ChartPlot plot;
    fillChart(&plot, true, true);
    const auto start = std::chrono::steady_clock::now();
    renderFrames(state, &plot);
    const double frame = elapsedMilliseconds(start) / double(state.iterations());
    state.counters["goal_ms"] = 8;
    if (kitFrameMilliseconds > 0.0) {
        state.counters["kit_alone_ms"] = kitFrameMilliseconds;
        state.counters["overlay_share_ms"] = std::max(0.0, frame - kitFrameMilliseconds);
    }
}
BENCHMARK(BM_ChartPlotFrame)->Unit(benchmark::kMillisecond);

void BM_ChartOverlaysAlone(benchmark::State &state)
{
    ChartPlot plot;
    fillChart(&plot, false, true);
    renderFrames(state, &plot);
}
BENCHMARK(BM_ChartOverlaysAlone)->Unit(benchmark::kMillisecond);

// The plain way: every overlay point mapped into the same area and drawn as one dashed,
// antialiased polyline per overlay with the overlay pen.
void BM_PlainOverlayPolyline(benchmark::State &state)
{
    ChartPlot plot;
    fillChart(&plot, false, true);
    const QRectF area = plot.plotArea();
    const double ySpan = plot.yMaximum() - plot.yMinimum();
    QList<QPolygonF> mapped;
    for (const QList<double> &values : std::as_const(plot.overlayValues)) {
        QPolygonF points;
        points.reserve(values.size());
        for (int index = 0; index < values.size(); ++index)
            points.append(QPointF(plot.toPixelX(index, area),
                                  area.bottom() - area.height() * (values.at(index) - plot.yMinimum()) / ySpan));
        mapped.append(points);
    }
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipRect(area.adjusted(1, 1, -1, -1));
        for (int overlay = 0; overlay < mapped.size(); ++overlay) {
            painter.setPen(QPen(QBrush(plot.overlayColors.at(overlay)), 2.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawPolyline(mapped.at(overlay));
        }
    }
}
BENCHMARK(BM_PlainOverlayPolyline)->Iterations(1)->Unit(benchmark::kMillisecond);

// 8 curves of 10,000 samples, every one shown.
void BM_FitView80k(benchmark::State &state)
{
    ChartPlot plot;
    plot.seriesValues = kitValues();
    plot.clearSeries();
    for (int series = 0; series < kitSeries; ++series)
        plot.addSeries();
    for (auto _ : state) {
        plot.fitView();
        benchmark::DoNotOptimize(plot.fittedView.yMaximum);
    }
}
BENCHMARK(BM_FitView80k)->Unit(benchmark::kMicrosecond);

void BM_MinMaxLoop80k(benchmark::State &state)
{
    const QList<QList<double>> lists = kitValues();
    for (auto _ : state) {
        double lowest = std::numeric_limits<double>::max();
        double highest = -std::numeric_limits<double>::max();
        for (const QList<double> &values : lists) {
            for (const double value : values) {
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
        }
        benchmark::DoNotOptimize(lowest);
        benchmark::DoNotOptimize(highest);
    }
}
BENCHMARK(BM_MinMaxLoop80k)->Unit(benchmark::kMicrosecond);

} // namespace

