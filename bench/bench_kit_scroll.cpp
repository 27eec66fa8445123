// Smooth wheel scrolling: one frame of a 10,000-row list view (engine step plus repaint) with a
// wheel notch arriving every frame (16 ms), beside the same view scrolling natively. The goal
// is every frame within 16.7 ms, so "max_ms" is reported beside the mean.
#include "kit/scroll/smooth_scroll_delegate.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace LumoraQt;

namespace {

std::unique_ptr<QListView> scrollBenchView(QStringListModel &model)
{
    QStringList rows;
    rows.reserve(10000);
    for (int row = 0; row < 10000; ++row)
        rows.append(QStringLiteral("Row %1 温度 %2 °C").arg(row).arg(20 + row % 7));
    model.setStringList(rows);
    auto view = std::make_unique<QListView>();
    view->setUniformItemSizes(true);
    view->setModel(&model);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(400, 600);
    view->show();
    QApplication::processEvents();
    return view;
}

void scrollBenchNotch(QWidget *viewport)
{
    const QPointF position(200, 300);
    QWheelEvent wheel(position, viewport->mapToGlobal(position), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// One notch and one frame per iteration; starts again from the top at the end of the list.
void scrollBenchFrames(benchmark::State &state, QListView *view, SmoothScrollEngine *engine)
{
    QScrollBar *bar = view->verticalScrollBar();
    double worstMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scrollBenchNotch(view->viewport());
        if (engine)
            engine->step();
        view->viewport()->repaint();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
    }
    state.counters["max_ms"] = worstMs;
    state.SetItemsProcessed(state.iterations());
}

void BM_SmoothScrollFrame(benchmark::State &state)
{
    QStringListModel model;
    const std::unique_ptr<QListView> view = scrollBenchView(model);
    auto *delegate = new SmoothScrollDelegate(view.get());
    // The frames are driven here, one per iteration, instead of by the engine's 16 ms timer.
    delegate->verticalEngine()->timer()->stop();
    scrollBenchFrames(state, view.get(), delegate->verticalEngine());
}
BENCHMARK(BM_SmoothScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NativeScrollFrame(benchmark::State &state)
{
    QStringListModel model;
    const std::unique_ptr<QListView> view = scrollBenchView(model);
    scrollBenchFrames(state, view.get(), nullptr);
}
BENCHMARK(BM_NativeScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
