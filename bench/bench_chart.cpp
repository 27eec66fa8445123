// One frame of the option chart's render animation, painted whole as every frame of the 900 ms
// run is (nothing is cached between paints), into a 520 × 320 image at progress 0.5.
// Goals: a gauge, a 7 × 24 heatmap and a radar with 8 indicators and 4 items each within one
// 60 Hz frame (16 ms; the counter "of_frame_budget" is the share of it used). A 100 × 100 heatmap
// (10,000 cells) is reported beside its floor measured in the same run: 10,000 plain fillRect
// calls of the same cell rectangles and colours into the same image ("floor_ratio").
#include "kit/chart/chart_p.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace LumoraQt;

namespace {

constexpr double frameBudgetSeconds = 0.016;
const QSize chartSize(520, 320);

QJsonObject benchGauge()
{
    return QJsonObject{{"title", QJsonObject{{"text", "Load"}}},
                       {"series", QJsonArray{QJsonObject{{"type", "gauge"},
                                                         {"data", QJsonArray{QJsonObject{{"value", 73},
                                                                                         {"name", "Line 1"}}}}}}}};
}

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
    state.counters["of_frame_budget"] = seconds / double(state.iterations()) / frameBudgetSeconds;
}

void BM_GaugeFrame(benchmark::State &state)
{
    benchFrame(state, benchGauge());
}

void BM_Heatmap7x24Frame(benchmark::State &state)
{
    benchFrame(state, benchHeatmap(24, 7));
}

void BM_Radar8x4Frame(benchmark::State &state)
{
    benchFrame(state, benchRadar());
}

double floorSeconds = 0.0;

// The floor: the 10,000 cells of the large heatmap as plain rectangles, nothing else.
void BM_FillRectFloor100x100(benchmark::State &state)
{
    const QJsonObject option = benchHeatmap(100, 100);
    const ChartPrivate::HeatmapLayout layout = ChartPrivate::heatmapLayout(
        QRectF(10, 10, chartSize.width() - 20, chartSize.height() - 20), option, 0.5, false, {}, QRectF(QPointF(0, 0), chartSize));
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
    if (floorSeconds > 0.0)
        state.counters["floor_ratio"] = frame / floorSeconds;
}

} // namespace

BENCHMARK(BM_GaugeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heatmap7x24Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Radar8x4Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRectFloor100x100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heatmap100x100Frame)->Unit(benchmark::kMillisecond);
