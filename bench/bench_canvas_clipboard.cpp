// Clipboard work on the design scene offscreen, beside the 2,000-widget project. Goals: pasting 500
// widgets (50 cards, 100 charts naming them) within 500 ms and at most 1.5 times loading the same
// nodes; renaming a card that 200 widgets name within 100 ms; merging the format changes of two
// 2,000-widget projects that differ in 10 widgets within 50 ms.
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/commands/project_edits.h"
#include "widgets/widget_factory.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

#include "project_fixture.h"

namespace {

using namespace tmsl;

void ensureClipboardFactory()
{
    static const bool installed = (installHmiWidgetFactory(), true);
    Q_UNUSED(installed);
}

QJsonArray clipboardNodes()
{
    QJsonArray nodes;
    for (int index = 0; index < 50; ++index) {
        nodes.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("pc%1").arg(index)},
                                 {QStringLiteral("type"), QStringLiteral("SerialConfigCard")},
                                 {QStringLiteral("geometry"), bench::geometry(index)}});
    }
    for (int index = 0; index < 100; ++index) {
        nodes.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("chart%1").arg(index)},
            {QStringLiteral("type"), QStringLiteral("RealtimeChart")},
            {QStringLiteral("geometry"), bench::geometry(index + 50)},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("_curve_0_sourceCardId"), QStringLiteral("pc%1").arg(index % 50)}}}});
    }
    // Ids the scene already has, so every one of them needs a free id.
    for (int index = 0; index < 350; ++index)
        nodes.append(bench::makeWidget(index));
    return nodes;
}

void BM_Paste(benchmark::State &state)
{
    ensureClipboardFactory();
    const QJsonArray widgets = bench::makeWidgets();
    const QJsonArray nodes = clipboardNodes();
    DesignScene scene;
    // One untimed paste first: the first card of a kind is built to learn its height, which the
    // timed pastes and loads after it then share; whichever of the two ran first would pay alone.
    scene.loadWidgets(widgets);
    scene.paste(nodes, nullptr, 1);
    for (auto _ : state) {
        state.PauseTiming();
        scene.loadWidgets(widgets);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.paste(nodes, nullptr, 1));
    }
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadPasteNodes(benchmark::State &state)
{
    ensureClipboardFactory();
    const QJsonArray nodes = clipboardNodes();
    DesignScene scene;
    // Untimed first, as the paste does: both start from what building the first card taught.
    scene.loadWidgets(nodes);
    for (auto _ : state) {
        state.PauseTiming();
        scene.clearAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.loadWidgets(nodes));
    }
}
BENCHMARK(BM_LoadPasteNodes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RenameCard(benchmark::State &state)
{
    ensureClipboardFactory();
    QJsonArray widgets = bench::makeWidgets();
    widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("named")},
                               {QStringLiteral("type"), QStringLiteral("SerialConfigCard")}});
    // 200 widgets name the card.
    for (qsizetype i = 20, named = 0; i < widgets.size() && named < 200; ++i) {
        QJsonObject node = widgets.at(i).toObject();
        if (node.value(QStringLiteral("type")).toString() != QStringLiteral("PushButton"))
            continue;
        QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
        properties.insert(QStringLiteral("commandTargetId"), QStringLiteral("named"));
        node.insert(QStringLiteral("properties"), properties);
        widgets[i] = node;
        ++named;
    }
    DesignScene scene;
    scene.loadWidgets(widgets);
    CanvasItem *card = scene.findItem(QStringLiteral("named"));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(scene.renameItem(card, flip ? QStringLiteral("renamed") : QStringLiteral("named")));
    }
}
BENCHMARK(BM_RenameCard)->Unit(benchmark::kMillisecond);

void BM_ApplyFormatChanges(benchmark::State &state)
{
    Project before;
    before.widgets = bench::makeWidgets();
    before.logic = bench::makeLogic();
    Project after = before;
    for (int index = 0; index < 10; ++index) {
        QJsonObject node = after.widgets.at(100 + index * 37).toObject();
        QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
        properties.insert(QStringLiteral("fontSize"), 20);
        node.insert(QStringLiteral("properties"), properties);
        after.widgets[100 + index * 37] = node;
    }
    for (auto _ : state) {
        Project current = before;
        applyFormatChanges(current, before, after);
        benchmark::DoNotOptimize(current.widgets);
    }
}
BENCHMARK(BM_ApplyFormatChanges)->Unit(benchmark::kMillisecond);

} // namespace
