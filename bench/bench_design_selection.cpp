// Selecting the whole 2,000-widget canvas on the design page, offscreen: the page's selection
// handler (property form, assistant panel, outline, edit actions) runs once for the new selection.
// Goals: within 50 ms, and at most 3 times the same select-all on a bare scene beside it.
#include "core/document/project.h"
#include "designer/canvas/design_scene.h"
#include "studio/designer_page.h"

#include <QPainterPath>

#include <benchmark/benchmark.h>

#include "design_fixture.h"

namespace {

using namespace tmsl;

using ::bench::ensureDesignFactory;

Project largeProject()
{
    return ::bench::largeDesignProject();
}

// One rubber band over everything: the scene announces the new selection once.
void selectAll(DesignScene *scene)
{
    QPainterPath everything;
    everything.addRect(scene->sceneRect());
    scene->setSelectionArea(everything, Qt::ReplaceSelection, Qt::IntersectsItemShape);
}

void BM_BareSceneSelectAll(benchmark::State &state)
{
    ensureDesignFactory();
    DesignScene scene;
    scene.setCanvasSize(1200, 800);
    scene.loadWidgets(::bench::makeWidgets());
    for (auto _ : state) {
        state.PauseTiming();
        scene.clearSelection();
        state.ResumeTiming();
        selectAll(&scene);
    }
    state.counters["selected"] = double(scene.selectedCanvasItems().size());
}
BENCHMARK(BM_BareSceneSelectAll)->Unit(benchmark::kMillisecond);

void BM_PageSelectAll(benchmark::State &state)
{
    ensureDesignFactory();
    DesignerPage page;
    page.resize(1400, 900);
    page.load(largeProject());
    for (auto _ : state) {
        state.PauseTiming();
        page.designScene()->clearSelection();
        state.ResumeTiming();
        selectAll(page.designScene());
    }
    state.counters["selected"] = double(page.designScene()->selectedCanvasItems().size());
}
BENCHMARK(BM_PageSelectAll)->Unit(benchmark::kMillisecond);

} // namespace
