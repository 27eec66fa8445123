// The design page on the 2,000-widget project, offscreen, each operation beside the same operation
// on a bare scene of that project: selecting everything (the page's selection handler updates the
// property form, the assistant panel, the outline and the edit actions), moving the whole selection
// one grid step with Shift+Right (the page records the move as an undo step), and undoing that move.
// Goals: select-all within 50 ms and at most 3 times the bare selection; move and record within
// 100 ms; the undo within 500 ms.
#include "core/document/project.h"
#include "designer/canvas/design_scene.h"
#include "studio/designer_page.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include "design_fixture.h"

namespace {

using namespace tmsl;

using ::bench::ensureDesignFactory;

// One rubber band over everything: the scene announces the new selection once.
void selectAll(DesignScene *scene)
{
    QPainterPath everything;
    everything.addRect(scene->sceneRect());
    scene->setSelectionArea(everything, Qt::ReplaceSelection, Qt::IntersectsItemShape);
}

// Shift and an arrow move the selection by one grid step, as on the canvas.
void moveSelection(DesignScene *scene, Qt::Key arrow)
{
    QKeyEvent press(QEvent::KeyPress, arrow, Qt::ShiftModifier);
    QCoreApplication::sendEvent(scene, &press);
}

struct BareScene {
    DesignScene scene;
    BareScene()
    {
        ensureDesignFactory();
        scene.setCanvasSize(1200, 800);
        scene.loadWidgets(::bench::makeWidgets());
    }
};

struct LoadedPage {
    DesignerPage page;
    LoadedPage()
    {
        ensureDesignFactory();
        page.resize(1400, 900);
        page.load(::bench::largeDesignProject());
        // The fit that loading queues.
        QCoreApplication::processEvents();
    }
    DesignScene *scene() const { return page.designScene(); }
};

void BM_BareSceneSelectAll(benchmark::State &state)
{
    BareScene bare;
    for (auto _ : state) {
        state.PauseTiming();
        bare.scene.clearSelection();
        state.ResumeTiming();
        selectAll(&bare.scene);
    }
    state.counters["selected"] = double(bare.scene.selectedCanvasItems().size());
}
BENCHMARK(BM_BareSceneSelectAll)->Unit(benchmark::kMillisecond);

void BM_PageSelectAll(benchmark::State &state)
{
    LoadedPage loaded;
    for (auto _ : state) {
        state.PauseTiming();
        loaded.scene()->clearSelection();
        state.ResumeTiming();
        selectAll(loaded.scene());
    }
    state.counters["selected"] = double(loaded.scene()->selectedCanvasItems().size());
}
BENCHMARK(BM_PageSelectAll)->Unit(benchmark::kMillisecond);

// Right and back left, so the widgets stay where they were.
void BM_BareSceneMoveSelection(benchmark::State &state)
{
    BareScene bare;
    selectAll(&bare.scene);
    bool right = true;
    for (auto _ : state) {
        moveSelection(&bare.scene, right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
    }
}
BENCHMARK(BM_BareSceneMoveSelection)->Unit(benchmark::kMillisecond);

void BM_PageMoveSelection(benchmark::State &state)
{
    LoadedPage loaded;
    selectAll(loaded.scene());
    bool right = true;
    for (auto _ : state) {
        moveSelection(loaded.scene(), right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
        state.PauseTiming();
        // Every move a step of its own, as after the user's pause between two moves.
        loaded.page.forgetLastChangeLabel();
        state.ResumeTiming();
    }
    state.counters["steps"] = double(loaded.page.historySteps().size());
}
BENCHMARK(BM_PageMoveSelection)->Unit(benchmark::kMillisecond);

// The bare counterpart of undoing the move: the scene takes the tree of the step before.
void BM_BareSceneApplyPreviousTree(benchmark::State &state)
{
    BareScene bare;
    const QJsonArray before = bare.scene.widgetsJson();
    selectAll(&bare.scene);
    moveSelection(&bare.scene, Qt::Key_Right);
    const QJsonArray moved = bare.scene.widgetsJson();
    for (auto _ : state) {
        bare.scene.applyWidgets(before);
        state.PauseTiming();
        bare.scene.applyWidgets(moved);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareSceneApplyPreviousTree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageUndoMove(benchmark::State &state)
{
    LoadedPage loaded;
    selectAll(loaded.scene());
    moveSelection(loaded.scene(), Qt::Key_Right);
    for (auto _ : state) {
        loaded.page.undo();
        state.PauseTiming();
        loaded.page.redo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["selected"] = double(loaded.scene()->selectedCanvasItems().size());
}
BENCHMARK(BM_PageUndoMove)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
