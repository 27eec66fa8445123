// One placing pass of a flow layout over 1,000 widgets of mixed sizes (goal: under 1 ms), and the
// height-for-width pass that moves nothing, beside the floor: the same 1,000 setGeometry calls at
// rectangles computed beforehand.
#include "kit/layout/flow_layout.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace LumoraQt;

namespace {

constexpr int layoutBenchItems = 1000;

struct LayoutBenchHost {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    FlowLayout *layout = new FlowLayout(0, 6, 4, host.get());
    QList<QWidget *> widgets;

    LayoutBenchHost()
    {
        for (int index = 0; index < layoutBenchItems; ++index) {
            auto *widget = new QWidget(host.get());
            widget->setFixedSize(40 + (index * 37) % 120, 24 + (index % 3) * 8);
            layout->addWidget(widget);
            widgets.append(widget);
        }
    }
};

void BM_FlowLayoutPass(benchmark::State &state)
{
    LayoutBenchHost bench;
    // Alternating widths wrap the rows differently, so most widgets move on every pass.
    int width = 800;
    for (auto _ : state) {
        width = width == 800 ? 790 : 800;
        benchmark::DoNotOptimize(bench.layout->doLayout(QRect(0, 0, width, 0), true));
    }
    state.SetItemsProcessed(state.iterations() * layoutBenchItems);
}
BENCHMARK(BM_FlowLayoutPass)->Unit(benchmark::kMicrosecond);

void BM_FlowLayoutHeightForWidth(benchmark::State &state)
{
    LayoutBenchHost bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.layout->heightForWidth(800));
    state.SetItemsProcessed(state.iterations() * layoutBenchItems);
}
BENCHMARK(BM_FlowLayoutHeightForWidth)->Unit(benchmark::kMicrosecond);

void BM_SetGeometryFloor(benchmark::State &state)
{
    LayoutBenchHost bench;
    QList<QRect> first;
    QList<QRect> second;
    for (QWidget *widget : std::as_const(bench.widgets)) {
        first.append(QRect(QPoint(0, 0), widget->size()));
        second.append(QRect(QPoint(1, 1), widget->size()));
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const QList<QRect> &rects = flip ? first : second;
        for (int index = 0; index < layoutBenchItems; ++index)
            bench.widgets.at(index)->setGeometry(rects.at(index));
    }
    state.SetItemsProcessed(state.iterations() * layoutBenchItems);
}
BENCHMARK(BM_SetGeometryFloor)->Unit(benchmark::kMicrosecond);

} // namespace
