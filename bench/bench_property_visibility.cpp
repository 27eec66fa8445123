// The property panel's visibility pass for one shown item, offscreen: a Modbus push button, a
// real-time chart with 8 curves and a line edit. Goal: each within 5 ms, and at most 5 times the
// bare loop that shows or hides every row of the same form once.
#include "bench/property_panel_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

using bench::PanelSubject;
using bench::PropertyPanel;

const PanelSubject kVisibilitySubjects[] = {
    {"PushButton", QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}}},
    {"RealtimeChart", QJsonObject{{"curveCount", 8}}},
    {"LineEdit", QJsonObject{{"inputType", "integer"}, {"inputMin", "0"}, {"inputMax", "100"}}},
};

void BM_UpdateVisibility(benchmark::State &state)
{
    PropertyPanel panel(kVisibilitySubjects[state.range(0)]);
    for (auto _ : state)
        panel.editor.updateVisibility();
    state.counters["rows"] = double(panel.editor.rows.size());
    state.SetLabel(kVisibilitySubjects[state.range(0)].type);
}
BENCHMARK(BM_UpdateVisibility)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: every row of the same form shown once, as the rules leave it.
void BM_BareSetRowVisible(benchmark::State &state)
{
    PropertyPanel panel(kVisibilitySubjects[state.range(0)]);
    const QStringList keys = panel.editor.rows.keys();
    for (auto _ : state) {
        for (const QString &key : keys) {
            const auto row = panel.editor.rows.constFind(key);
            panel.editor.setRowVisible(key, !row->second->isHidden());
        }
    }
    state.counters["rows"] = double(keys.size());
    state.SetLabel(kVisibilitySubjects[state.range(0)].type);
}
BENCHMARK(BM_BareSetRowVisible)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
