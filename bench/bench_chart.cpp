// One frame of the option chart's render animation, painted whole as every frame of the 900 ms
// run is (nothing is cached between paints), into a 520 × 320 image at progress 0.5.
// Goals: a gauge, a 7 × 24 heatmap, a radar with 8 indicators and 4 items, a category chart of
// 8 series × 100 values (bars and lines), a scatter chart of 4 × 500 points and a pie of 24
// items each within one 60 Hz frame (16 ms; the counter "of_frame_budget" is the share of it
// used). Two are reported beside a floor measured in the same run ("floor_ratio"): a 100 × 100
// heatmap (10,000 cells) beside 10,000 plain fillRect calls of the same cell rectangles and
// colours, and the category chart beside its line series drawn as plain polylines with the same
// pen.
#include "kit/chart/chart_p.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPen>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace LumoraQt;

namespace {

// Builds chart options as JSON documents, paints them into an off-screen image through
// ChartPrivate and reports the mean frame time as benchmark counters. The options are computed
// from loop indices, with no random source, so each run draws the same data. Most frames go
// through one shared timing loop; the two with a floor keep a loop of their own because they need
// the absolute mean. Each floor leaves its mean in a file-level variable that the matching frame
// reads later, so the registration order at the end matters.
constexpr double frameBudgetSeconds = 0.016;
const QSize chartSize(520, 320);

QJsonObject benchGauge()
{
    return QJsonObject{{"title", QJsonObject{{"text", "Load"}}},
                       {"series", QJsonArray{QJsonObject{{"type", "gauge"},
                                                         {"data", QJsonArray{QJsonObject{{"value", 73},
                                                                                         {"name", "Line 1"}}}}}}}};
}

// Takes columns before rows. Each cell is a [column, row, value] triple with a value from 0 to 99:
// column 3, row 2 gives (111 + 22) % 100 = 33.
QJsonObject benchHeatmap(int columns, int rows)
{
    QJsonArray xLabels;
    for (int column = 0; column < columns; ++column)
        xLabels.append(QString::number(column));
    QJsonArray yLabels;
    for (int row = 0; row < rows; ++row)
        yLabels.append(QStringLiteral("R%1").arg(row));
    QJsonArray cells;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            cells.append(QJsonArray{column, row, (column * 37 + row * 11) % 100});
    }
    return QJsonObject{{"title", QJsonObject{{"text", "Heatmap"}}},
                       {"xAxis", QJsonObject{{"data", xLabels}}},
                       {"yAxis", QJsonObject{{"data", yLabels}}},
                       {"series", QJsonArray{QJsonObject{{"type", "heatmap"}, {"data", cells}}}}};
}

// Values stay between 0 and 99, below each indicator's max of 100: axis 5 of item 3 gives (115 +
// 123) % 100 = 38.
QJsonObject benchRadar()
{
    QJsonArray indicators;
    for (int axis = 0; axis < 8; ++axis)
        indicators.append(QJsonObject{{"name", QStringLiteral("Axis %1").arg(axis)}, {"max", 100}});
    QJsonArray items;
    for (int item = 0; item < 4; ++item) {
        QJsonArray values;
        for (int axis = 0; axis < 8; ++axis)
            values.append((axis * 23 + item * 41) % 100);
        items.append(QJsonObject{{"name", QStringLiteral("Item %1").arg(item)}, {"value", values}});
    }
    return QJsonObject{{"title", QJsonObject{{"text", "Radar"}}},
                       {"radar", QJsonObject{{"indicator", indicators}}},
                       {"series", QJsonArray{QJsonObject{{"type", "radar"}, {"data", items}}}}};
}

// Paints the document once per iteration, with the mouse over the middle as a user would have it.
void benchFrame(benchmark::State &state, const QJsonObject &option)
{
    // One image serves the whole run, so its allocation is not timed. It is not cleared between
    // iterations; each frame paints over the last one.
    QImage image(chartSize, QImage::Format_ARGB32_Premultiplied);
    // Summed by hand beside the library's own timing, because the counter needs the mean in
    // seconds inside this function.
    double seconds = 0.0;
    for (auto _ : state) {
        // The clock covers opening and ending the painter as well as the painting. The option
        // arrives ready built, so making the JSON is left out.
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        ChartPrivate::paintChart(&painter, image.size(), option, 0.5, true, QPointF(260, 160));
        // Ends the painter explicitly so that its closing work falls before the clock is read, and
        // so that nothing is painting on the image when its bits are taken.
        painter.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    // A share, not a time: a mean frame of 0.004 s gives 0.004 / 0.016 = 0.25, and anything above
    // 1 misses the frame.
    state.counters["of_frame_budget"] = seconds / double(state.iterations()) / frameBudgetSeconds;
}

void BM_GaugeFrame(benchmark::State &state)
{
    benchFrame(state, benchGauge());
}

void BM_Heatmap7x24Frame(benchmark::State &state)
{
    // The name gives rows first, the call columns first: 24 columns by 7 rows.
    benchFrame(state, benchHeatmap(24, 7));
}

void BM_Radar8x4Frame(benchmark::State &state)
{
    benchFrame(state, benchRadar());
}

// Zero means the floor has not run. The library may call a benchmark several times while it
// settles the iteration count; each call overwrites this, so the last one counts.
double floorSeconds = 0.0;

// The floor: the 10,000 cells of the large heatmap as plain rectangles, nothing else.
void BM_FillRectFloor100x100(benchmark::State &state)
{
    const QJsonObject option = benchHeatmap(100, 100);
    // Laid out once, before the loop, so only the fills are timed. The area is the image less 10
    // pixels on each side, 500 × 300, at the same progress of 0.5 as the full frame.
    const ChartPrivate::HeatmapLayout layout = ChartPrivate::heatmapLayout(
        QRectF(10, 10, chartSize.width() - 20, chartSize.height() - 20), option, 0.5, false, {}, QRectF(QPointF(0, 0), chartSize));
    // Colours are prepared up front and share their index with layout.cells, which keeps building
    // them out of the measurement.
    QList<QColor> colours;
    for (const ChartPrivate::HeatmapCell &cell : layout.cells)
        colours.append(QColor(0, 159, 170, cell.alpha));
    QImage image(chartSize, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        for (qsizetype index = 0; index < layout.cells.size(); ++index)
            painter.fillRect(layout.cells.at(index).rect, colours.at(index));
        painter.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    floorSeconds = seconds / double(state.iterations());
}

void BM_Heatmap100x100Frame(benchmark::State &state)
{
    // Must stay the same option as in the floor, or the ratio compares different cells.
    const QJsonObject option = benchHeatmap(100, 100);
    QImage image(chartSize, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        ChartPrivate::paintChart(&painter, image.size(), option, 0.5, true, QPointF(260, 160));
        painter.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double frame = seconds / double(state.iterations());
    state.counters["of_frame_budget"] = frame / frameBudgetSeconds;
    // When a filter leaves the floor out, the ratio is omitted instead of dividing by zero.
    if (floorSeconds > 0.0)
        state.counters["floor_ratio"] = frame / floorSeconds;
}

// Four bar and four line series of 100 values, alternating.
QJsonObject benchCategory()
{
    QJsonArray series;
    for (int s = 0; s < 8; ++s) {
        QJsonArray values;
        // Values run from -20 to 79, so bars and lines fall on both sides of zero: series 1, index
        // 2 gives (74 + 53) % 100 - 20 = 7.
        for (int i = 0; i < 100; ++i)
            values.append((i * 37 + s * 53) % 100 - 20);
        series.append(QJsonObject{{"type", s % 2 == 0 ? "bar" : "line"}, {"name", QStringLiteral("S%1").arg(s)},
                                  {"data", values}});
    }
    return QJsonObject{{"title", QJsonObject{{"text", "Category"}}}, {"series", series}};
}

QJsonObject benchScatter()
{
    QJsonArray series;
    for (int s = 0; s < 4; ++s) {
        QJsonArray points;
        // The remainder is taken before scaling, so x runs from 0 to 49.9 and y from 0 to 99.75.
        // Point 100 of series 1 has x = 1307 % 500 * 0.1 = 30.7 and y = 3001 % 400 * 0.25 = 50.25.
        for (int k = 0; k < 500; ++k)
            points.append(QJsonArray{(k * 13 + s * 7) % 500 * 0.1, (k * 29 + s * 101) % 400 * 0.25});
        series.append(QJsonObject{{"type", "scatter"}, {"data", points}});
    }
    return QJsonObject{{"title", QJsonObject{{"text", "Scatter"}}},
                       {"xAxis", QJsonObject{{"name", "x"}}},
                       {"series", series}};
}

QJsonObject benchPie()
{
    QJsonArray items;
    // The added 5 keeps every slice above zero; values lie between 5 and 44, and item 3 gets 5 +
    // 51 % 40 = 16.
    for (int i = 0; i < 24; ++i)
        items.append(QJsonObject{{"name", QStringLiteral("Item %1").arg(i)}, {"value", 5 + (i * 17) % 40}});
    return QJsonObject{{"title", QJsonObject{{"text", "Pie"}}},
                       {"series", QJsonArray{QJsonObject{{"type", "pie"}, {"data", items}}}}};
}

// Works like floorSeconds, for the category chart.
double polylineFloorSeconds = 0.0;

// The floor: the category chart's four line series as plain polylines with the line pen.
void BM_PolylineFloor8x100(benchmark::State &state)
{
    // The layout supplies finished points and colours, so the loop below times stroking alone.
    const ChartPrivate::AxisLayout layout = ChartPrivate::axisLayout(
        QRectF(10, 10, chartSize.width() - 20, chartSize.height() - 20), benchCategory(), 0.5, false, {});
    QImage image(chartSize, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        // A new painter on an image starts without antialiasing, and each iteration makes a new
        // one, so the hint is set every time.
        painter.setRenderHint(QPainter::Antialiasing);
        for (const ChartPrivate::AxisLine &line : layout.lines) {
            painter.setPen(QPen(line.color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(line.points);
        }
        painter.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    polylineFloorSeconds = seconds / double(state.iterations());
}

void BM_Category8x100Frame(benchmark::State &state)
{
    const QJsonObject option = benchCategory();
    QImage image(chartSize, QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter painter(&image);
        ChartPrivate::paintChart(&painter, image.size(), option, 0.5, true, QPointF(260, 160));
        painter.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double frame = seconds / double(state.iterations());
    state.counters["of_frame_budget"] = frame / frameBudgetSeconds;
    // Set only if the polyline floor ran earlier in this process.
    if (polylineFloorSeconds > 0.0)
        state.counters["floor_ratio"] = frame / polylineFloorSeconds;
}

void BM_Scatter4x500Frame(benchmark::State &state)
{
    benchFrame(state, benchScatter());
}

void BM_Pie24Frame(benchmark::State &state)
{
    benchFrame(state, benchPie());
}

} // namespace

BENCHMARK(BM_GaugeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heatmap7x24Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Radar8x4Frame)->Unit(benchmark::kMillisecond);
// Benchmarks run in registration order by default, so this floor has to stay ahead of the 100 ×
// 100 heatmap that divides by it.
BENCHMARK(BM_FillRectFloor100x100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heatmap100x100Frame)->Unit(benchmark::kMillisecond);
// Likewise registered before the category frame; swapped, that frame would find zero and report no
// ratio.
BENCHMARK(BM_PolylineFloor8x100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Category8x100Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scatter4x500Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pie24Frame)->Unit(benchmark::kMillisecond);
