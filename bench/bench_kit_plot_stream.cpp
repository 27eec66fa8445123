// A streamed frame by CPU time: the plot of bench_kit_plot's streaming benchmark (8 rings of
// 100,000 noisy walks, fed from a pool of 4,096 samples until the pool's values fill them), each
// frame after 30 ms of samples at 125 a series a millisecond, the interval the redraw timer leaves
// between two such paints. The streaming benchmark times its paints by the wall clock, which a
// loaded machine stretches; this one times the same paint by the processor, by each way of writing
// the curves, so a change to one shows beside the others in the same run.
#include "kit/plot/realtime_plot_render_p.h"
#include "kit/realtime_plot_widget.h"
#include "bench/plot_fixture.h"

#include <QImage>
#include <QList>

#include <benchmark/benchmark.h>

#include <random>

using namespace LumoraQt;
using bench::walkValues;

namespace {

constexpr int streamSeries = 8;
constexpr int streamPoints = 100000;
constexpr int samplesPerFrame = 30 * 125;

void runStreamedFrames(benchmark::State &state, Private::CurveWriting writing)
{
    Private::setDecimatedCurveWriting(writing);
    RealtimePlotWidget plot;
    plot.resize(800, 400);
    plot.setCapacity(streamPoints);
    plot.setMaximumVisiblePoints(streamPoints);
    while (plot.seriesCount() < streamSeries)
        plot.addSeries();
    for (int series = 0; series < streamSeries; ++series)
        plot.setSamples(series, walkValues(streamPoints, 41u + unsigned(series)));
    const QList<qreal> pool = walkValues(4096, 43u);
    qsizetype next = 0;
    const auto fromPool = [&](int count) {
        QList<qreal> values(count);
        for (qreal &value : values) {
            value = pool.at(next);
            next = next + 1 == pool.size() ? 0 : next + 1;
        }
        return QList<QList<qreal>>(streamSeries, values);
    };
    // Two and a half seconds into the stream, when every stored point came from the pool.
    for (int lap = 0; lap < 10; ++lap)
        plot.appendSamples(fromPool(31250));
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    plot.render(&image);
    for (auto _ : state) {
        state.PauseTiming();
        plot.appendSamples(fromPool(samplesPerFrame));
        state.ResumeTiming();
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    Private::setDecimatedCurveWriting(Private::CurveWriting::ByTravel);
}

// The plot's own choice.
void BM_StreamedFrame(benchmark::State &state)
{
    runStreamedFrames(state, Private::CurveWriting::ByTravel);
}
BENCHMARK(BM_StreamedFrame)->Unit(benchmark::kMillisecond);

void BM_StreamedFrameBanded(benchmark::State &state)
{
    runStreamedFrames(state, Private::CurveWriting::Banded);
}
BENCHMARK(BM_StreamedFrameBanded)->Unit(benchmark::kMillisecond);

void BM_StreamedFrameOneByOne(benchmark::State &state)
{
    runStreamedFrames(state, Private::CurveWriting::OneByOne);
}
BENCHMARK(BM_StreamedFrameOneByOne)->Unit(benchmark::kMillisecond);

// The appends between two such frames alone: 30 ms of samples for eight full rings.
void BM_StreamedAppends(benchmark::State &state)
{
    RealtimePlotWidget plot;
    plot.setCapacity(streamPoints);
    while (plot.seriesCount() < streamSeries)
        plot.addSeries();
    for (int series = 0; series < streamSeries; ++series)
        plot.setSamples(series, walkValues(streamPoints, 41u + unsigned(series)));
    const QList<QList<qreal>> batch(streamSeries, walkValues(samplesPerFrame, 43u));
    for (auto _ : state)
        plot.appendSamples(batch);
    state.SetItemsProcessed(state.iterations() * streamSeries * samplesPerFrame);
}
BENCHMARK(BM_StreamedAppends)->Unit(benchmark::kMicrosecond);

} // namespace
