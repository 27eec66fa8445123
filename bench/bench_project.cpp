// Saving serialises the whole project (version stamp and send-configuration save form included),
// and so do copies and the designer's whole-project undo steps. Target: toJson of a 2,000-widget
// project with 500 data points under 20 ms on one core, to keep an edit interactive.
#include "core/document/project.h"
#include "core/document/send_configuration.h"

#include "project_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using bench::makeLogic;
using bench::makeWidgets;
using tmsl::Project;

Project makeProject()
{
    Project project;
    project.widgets = makeWidgets();
    project.logic = makeLogic();
    return project;
}

void BM_ProjectToJson(benchmark::State &state)
{
    const Project project = makeProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(project.toJson());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProjectToJson)->Unit(benchmark::kMillisecond);

void BM_SendConfigurationSaveForm(benchmark::State &state)
{
    const QJsonArray widgets = makeWidgets();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::projectSendConfiguration(widgets, true));
}
BENCHMARK(BM_SendConfigurationSaveForm)->Unit(benchmark::kMillisecond);

} // namespace
