// The icon cache: lookups that QPixmapCache serves, beside the first render of all 175 icons in
// both themes.
#include "kit/icon.h"

#include <QPixmapCache>

#include <benchmark/benchmark.h>

using namespace LumoraQt;

namespace {

// Values 0 to 174 are cast to LumoraIcon below, so the enum must run without gaps, and an icon
// past 174 is not rendered.
constexpr int iconCount = 175;

void BM_IconCachedLookup(benchmark::State &state)
{
    // The limit is in kilobytes: 64 * 1024 gives 64 MB. It holds for the whole process, later
    // benchmarks included.
    QPixmapCache::setCacheLimit(64 * 1024);
    const LumoraIconEngine engine(LumoraIcon::Setting, Theme::Light);
    // Rendered once before the loop, so the first timed pass already finds the pixmap.
    engine.renderPixmap(QSize(16, 16), 1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.renderPixmap(QSize(16, 16), 1.0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IconCachedLookup);

void BM_IconFirstRenderOfAll(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        state.ResumeTiming();
        for (const Theme theme : {Theme::Light, Theme::Dark})
            for (int value = 0; value < iconCount; ++value)
                benchmark::DoNotOptimize(LumoraIconEngine(LumoraIcon(value), theme).renderPixmap(QSize(16, 16), 1.0));
    }
    // One pass counts 175 * 2 = 350 renders.
    state.SetItemsProcessed(state.iterations() * iconCount * 2);
}
BENCHMARK(BM_IconFirstRenderOfAll)->Unit(benchmark::kMillisecond);

} // namespace
