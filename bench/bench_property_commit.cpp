// One keystroke in a text row of the property panel: the light commit (store, geometry boxes,
// numeric rows, visibility) on a push button, a numeric display and a TCP card, offscreen. Goal:
// each within 10 ms, below the 33 ms of key repeat, and at most 10 times storing the same value
// into the canvas item alone beside it.
#include "bench/property_panel_fixture.h"

#include <QApplication>
#include <QJsonValue>

#include <benchmark/benchmark.h>

namespace {

using bench::PanelSubject;
using bench::PropertyPanel;

const PanelSubject kSubjects[] = {
    {"PushButton", QJsonObject()},
    {"NumericDisplay", QJsonObject()},
    {"TcpConfigCard", QJsonObject()},
};

// The text each type's title-like row holds; typing alternates two values so every commit stores.
const char *const kKeys[] = {"text", "unit", "title"};

void BM_LightCommit(benchmark::State &state)
{
    PropertyPanel panel(kSubjects[state.range(0)]);
    const QString key = QString::fromLatin1(kKeys[state.range(0)]);
    qint64 typed = 0;
    for (auto _ : state)
        panel.editor.commitProperty(key, QStringLiteral("值%1").arg(++typed % 2), QString());
    QApplication::processEvents();
    state.SetLabel(kSubjects[state.range(0)].type);
}
BENCHMARK(BM_LightCommit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: storing the same values into the item directly.
void BM_SetPropertyValue(benchmark::State &state)
{
    PropertyPanel panel(kSubjects[state.range(0)]);
    const QString key = QString::fromLatin1(kKeys[state.range(0)]);
    qint64 typed = 0;
    for (auto _ : state)
        panel.editor.item->setPropertyValue(key, QStringLiteral("值%1").arg(++typed % 2));
    QApplication::processEvents();
    state.SetLabel(kSubjects[state.range(0)].type);
}
BENCHMARK(BM_SetPropertyValue)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
