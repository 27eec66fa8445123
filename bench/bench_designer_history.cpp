// The design page's undo history on the 2,000-widget project, offscreen. Goals: one recorded change
// (snapshot, compare, store; the step's document is made when read) within the 16 ms keystroke
// budget and at most 3 times a bare Project::toJson of the same project beside it; 100 steps within
// 150 MB; opening the project and one undo within 500 ms each.
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "studio/designer_page.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include "bench_memory.h"
#include "design_fixture.h"

namespace {

using namespace tmsl;

using ::bench::ensureDesignFactory;

Project largeProject()
{
    return ::bench::largeDesignProject();
}

// One property of one widget changed, as a keystroke in the property form does.
void changeOneWidget(DesignerPage &page, int counter)
{
    CanvasItem *item = page.designScene()->findItem(QStringLiteral("w%1").arg(counter % ::bench::kNumberedWidgets));
    item->setPropertyValue(QStringLiteral("fontSize"), 10 + counter % 7);
}

void BM_ProjectToJson(benchmark::State &state)
{
    ensureDesignFactory();
    DesignerPage page;
    page.load(largeProject());
    const Project project = page.snapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(project.toJson());
}
BENCHMARK(BM_ProjectToJson)->Unit(benchmark::kMillisecond);

void BM_RecordChange(benchmark::State &state)
{
    ensureDesignFactory();
    DesignerPage page;
    page.load(largeProject());
    int counter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeOneWidget(page, ++counter);
        state.ResumeTiming();
        page.recordChange(QStringLiteral("property:bench"));
    }
}
BENCHMARK(BM_RecordChange)->Unit(benchmark::kMillisecond);

void BM_HundredStepsMemory(benchmark::State &state)
{
    ensureDesignFactory();
    for (auto _ : state) {
        DesignerPage page;
        page.load(largeProject());
        const long before = tmsl::bench::currentRssKb();
        for (int step = 1; step < DesignerPage::maxHistorySteps; ++step) {
            changeOneWidget(page, step);
            page.recordChange(QString());
        }
        state.counters["MB"] = double(tmsl::bench::currentRssKb() - before) / 1024.0;
    }
}
BENCHMARK(BM_HundredStepsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Load(benchmark::State &state)
{
    ensureDesignFactory();
    const Project project = largeProject();
    DesignerPage page;
    for (auto _ : state) {
        page.load(project);
        state.PauseTiming();
        page.load(Project());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Undo(benchmark::State &state)
{
    ensureDesignFactory();
    DesignerPage page;
    page.load(largeProject());
    changeOneWidget(page, 1);
    page.recordChange(QString());
    for (auto _ : state) {
        page.undo();
        state.PauseTiming();
        page.redo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
