// The widget outline offscreen on the 2,000-widget project loaded into a design scene. Goals: a
// rebuild (the design page rebuilds after every recorded change) within 40 ms and at most 3 times a
// bare loop making as many tree nodes with text and icon; a search within 20 ms.
#include "designer/canvas/design_scene.h"
#include "designer/canvas/widget_outline.h"
#include "widgets/controls/widget_icon.h"
#include "widgets/widget_factory.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include "project_fixture.h"

namespace {

using namespace tmsl;

DesignScene &outlineBenchScene()
{
    static DesignScene *scene = [] {
        installHmiWidgetFactory();
        auto *made = new DesignScene;
        made->loadWidgets(bench::makeWidgets());
        return made;
    }();
    return *scene;
}

void BM_OutlineRebuild(benchmark::State &state)
{
    WidgetOutline outline;
    outline.setScene(&outlineBenchScene());
    for (auto _ : state)
        outline.rebuild();
    state.counters["nodes"] = double(outlineBenchScene().allItems().size());
}
BENCHMARK(BM_OutlineRebuild)->Unit(benchmark::kMillisecond);

void BM_OutlineFilter(benchmark::State &state)
{
    WidgetOutline outline;
    outline.setScene(&outlineBenchScene());
    bool odd = false;
    for (auto _ : state) {
        outline.filter(odd ? QStringLiteral("label1") : QStringLiteral("按钮"));
        odd = !odd;
    }
}
BENCHMARK(BM_OutlineFilter)->Unit(benchmark::kMillisecond);

void BM_BareTreeNodes(benchmark::State &state)
{
    const int count = int(outlineBenchScene().allItems().size());
    const QIcon icon = widgetIcon(QStringLiteral("button"));
    QTreeWidget tree;
    for (auto _ : state) {
        tree.clear();
        for (int index = 0; index < count; ++index) {
            auto *node = new QTreeWidgetItem(&tree);
            node->setText(0, QStringLiteral("widget%1 · 按钮").arg(index));
            node->setIcon(0, icon);
        }
    }
}
BENCHMARK(BM_BareTreeNodes)->Unit(benchmark::kMillisecond);

} // namespace
