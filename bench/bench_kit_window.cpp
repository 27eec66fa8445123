// One interactive resize step of a frameless window at about 1600 × 1000: the resize, the new
// rounded mask and a repaint into an image. Beside it the floor: a plain QWidget of the same
// size resized and painted without a mask. Goal: at most 4 ms per step, so 60 Hz mouse moves
// are followed.
#include "kit/window/lumora_window.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace LumoraQt;

namespace {

// Alternates between two sizes so that every step really changes the geometry.
template <typename Window>
void resizeSteps(benchmark::State &state, Window &window, bool withMask)
{
    QImage image(1601, 1001, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        const QSize size = (step++ % 2) ? QSize(1600, 1000) : QSize(1601, 1001);
        window.resize(size);
        if constexpr (std::is_same_v<Window, LumoraWidget>) {
            if (withMask)
                window.updateWindowMask();
        }
        window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["goal_ms"] = 4.0;
}

void BM_LumoraWidgetResizeStep(benchmark::State &state)
{
    LumoraWidget window;
    window.setWindowTitle(QStringLiteral("Line 2"));
    window.resize(1600, 1000);
    window.show();
    resizeSteps(state, window, true);
}
BENCHMARK(BM_LumoraWidgetResizeStep)->Unit(benchmark::kMillisecond);

void BM_PlainWidgetResizeStepFloor(benchmark::State &state)
{
    QWidget window;
    window.resize(1600, 1000);
    window.show();
    resizeSteps(state, window, false);
}
BENCHMARK(BM_PlainWidgetResizeStepFloor)->Unit(benchmark::kMillisecond);

} // namespace
