// The design scene offscreen on the 2,000-widget project with 10 slave cards and 10 slave tables.
// Goals: loading the tree within 2 s; writing it back within 40 ms and at most 3 times the
// project's own toJson beside it; one Shift+Right nudge of the whole selection, slave table
// refresh included, within a 60 Hz frame; aligning 2,000 selected items within 50 ms.
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "widgets/widget_factory.h"

#include <QCoreApplication>
#include <QGraphicsSceneEvent>
#include <QJsonArray>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include "project_fixture.h"

namespace {

using namespace tmsl;

// Times a DesignScene through its public calls: building items from a widget array, writing them
// back to JSON, moving the selection by key events and aligning it. The benchmarks share the array
// from sceneWidgets, which extends the common fixture with slave cards and the tables that refer
// to them by id. Those that use a scene first make sure the widget factory is installed. Apart
// from the load itself, filling and selecting stay outside the timed part.
void ensureDesignFactory()
{
    // The comma expression calls the install function and yields true; as the initialiser of a
    // local static it runs on the first call only.
    static const bool installed = (installHmiWidgetFactory(), true);
    Q_UNUSED(installed);
}

QJsonArray sceneWidgets()
{
    QJsonArray widgets = bench::makeWidgets();
    // Each pass adds a matching pair, so table3 names slave3 as its source. Cards take fixture
    // geometries 0 to 9 and tables 10 to 19.
    for (int index = 0; index < 10; ++index) {
        widgets.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("slave%1").arg(index)},
            {QStringLiteral("type"), QStringLiteral("TcpConfigCard")},
            {QStringLiteral("geometry"), bench::geometry(index)},
            {QStringLiteral("properties"), QJsonObject{{QStringLiteral("modbusRole"), QStringLiteral("从站")},
                                                       {QStringLiteral("defaultParser"), QStringLiteral("modbus_tcp")}}}});
        widgets.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("table%1").arg(index)},
            {QStringLiteral("type"), QStringLiteral("ModbusSlaveTable")},
            {QStringLiteral("geometry"), bench::geometry(index + 10)},
            {QStringLiteral("properties"), QJsonObject{{QStringLiteral("sourceCardId"), QStringLiteral("slave%1").arg(index)}}}});
    }
    return widgets;
}

void BM_LoadWidgets(benchmark::State &state)
{
    ensureDesignFactory();
    const QJsonArray widgets = sceneWidgets();
    for (auto _ : state) {
        DesignScene scene;
        const bool loaded = scene.loadWidgets(widgets);
        benchmark::DoNotOptimize(loaded);
        // Clearing is untimed, so the destructor, which runs after timing resumes, meets an
        // emptied scene.
        state.PauseTiming();
        scene.clearAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadWidgets)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WidgetsJson(benchmark::State &state)
{
    ensureDesignFactory();
    DesignScene scene;
    scene.loadWidgets(sceneWidgets());
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.widgetsJson());
}
BENCHMARK(BM_WidgetsJson)->Unit(benchmark::kMillisecond);

void BM_ProjectToJson(benchmark::State &state)
{
    // Filled from plain JSON without a scene, so the factory is not installed here.
    Project project;
    project.widgets = sceneWidgets();
    project.logic = bench::makeLogic();
    for (auto _ : state)
        benchmark::DoNotOptimize(project.toJson());
}
BENCHMARK(BM_ProjectToJson)->Unit(benchmark::kMillisecond);

void BM_NudgeAll(benchmark::State &state)
{
    ensureDesignFactory();
    DesignScene scene;
    scene.loadWidgets(sceneWidgets());
    for (CanvasItem *item : scene.topLevelItems())
        item->setSelected(true);
    bool right = true;
    for (auto _ : state) {
        // Right and left alternate, so every second pass shifts the items back and they do not
        // drift over a long run.
        QKeyEvent key(QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, Qt::ShiftModifier);
        // sendEvent delivers the key before it returns, so the scene's handling of it is timed.
        QCoreApplication::sendEvent(&scene, &key);
        right = !right;
    }
}
BENCHMARK(BM_NudgeAll)->Unit(benchmark::kMillisecond);

void BM_AlignLeftAll(benchmark::State &state)
{
    ensureDesignFactory();
    DesignScene scene;
    const QJsonArray widgets = sceneWidgets();
    for (auto _ : state) {
        // Once aligned, the items share a left edge and another align would have nothing to move,
        // so each pass reloads the tree and selects again, untimed.
        state.PauseTiming();
        scene.loadWidgets(widgets);
        for (CanvasItem *item : scene.allItems())
            item->setSelected(true);
        state.ResumeTiming();
        scene.align(Alignment::AlignLeft);
    }
}
BENCHMARK(BM_AlignLeftAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
