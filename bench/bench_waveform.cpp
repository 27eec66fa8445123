// One paint of an 800 × 180 waveform view holding 1,000,000 samples. Nothing is cached, so each
// paint reduces the whole list to the 154 bars that fit. Goal: at most 5 ms a paint (the counter
// "of_goal" is the share of it used). Beside it, measured in the same run, the floor of any
// reduction: one plain std::max_element pass over the same samples ("floor_ratio"), and the same
// paint with nothing to reduce.
#include "kit/wave/audio_waveform_widget.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace LumoraQt;

namespace {

constexpr double paintGoalSeconds = 0.005;
constexpr int sampleCount = 1000000;

QList<qreal> benchSamples()
{
    QList<qreal> samples;
    samples.reserve(sampleCount);
    for (int index = 0; index < sampleCount; ++index)
        samples.append(std::sin(index * 0.013) * std::exp(-3.0 * index / sampleCount));
    return samples;
}

double floorSeconds = 0.0;

void BM_MaxElementFloor(benchmark::State &state)
{
    // The levels as the view stores them: magnitudes in 0..1.
    QList<qreal> levels = benchSamples();
    for (qreal &level : levels)
        level = std::abs(level);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto peak = std::max_element(levels.cbegin(), levels.cend());
        benchmark::DoNotOptimize(*peak);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    floorSeconds = seconds / double(state.iterations());
}

void BM_PaintMillionSamples(benchmark::State &state)
{
    AudioWaveformWidget view;
    view.resize(800, 180);
    view.setSamples(benchSamples());
    view.setProgress(0.4);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        view.render(&image);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double paint = seconds / double(state.iterations());
    state.counters["of_goal"] = paint / paintGoalSeconds;
    if (floorSeconds > 0.0)
        state.counters["floor_ratio"] = paint / floorSeconds;
}

// The same paint with one level per bar, so nothing is reduced: the drawing's own share of the
// paint above.
void BM_PaintOneLevelPerBar(benchmark::State &state)
{
    AudioWaveformWidget view;
    view.resize(800, 180);
    view.setSamples(benchSamples().first(154));
    view.setProgress(0.4);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_MaxElementFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMillionSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOneLevelPerBar)->Unit(benchmark::kMillisecond);
