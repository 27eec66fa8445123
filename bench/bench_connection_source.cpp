// The property form's visibility pass refills every connection chooser on each refresh, which
// comes with every keystroke; only a changed filter may rebuild the list. Targets: a full fill over
// the 2,000-widget project (20 cards) within 2 ms, and the call with an equal filter at least 100
// times cheaper than that fill.
#include "bench/project_fixture.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "designer/properties/connection_source_edit.h"

#include <benchmark/benchmark.h>

namespace {

tmsl::Project benchProject()
{
    tmsl::Project project;
    project.widgets = bench::makeWidgets();
    project.logic = bench::makeLogic();
    return project;
}

tmsl::RouteFilter filterOf(tmsl::RouteTransport transport)
{
    tmsl::RouteFilter filter;
    filter.transport = transport;
    return filter;
}

// Two filters in turn, so every call rebuilds.
void BM_FullFill(benchmark::State &state)
{
    const tmsl::Project project = benchProject();
    tmsl::ConnectionSourceEdit edit(nullptr, tmsl::ConnectionSourceEdit::Purpose::Binding);
    const tmsl::RouteFilter filters[] = {filterOf(tmsl::RouteTransport::Modbus), filterOf(tmsl::RouteTransport::Bytes)};
    int round = 0;
    for (auto _ : state)
        edit.setSources(&project, nullptr, filters[++round % 2], QStringLiteral("tcp3"));
    if (edit.count() < 10)
        state.SkipWithError("the fixture's cards were not listed");
}

void BM_EqualFilter(benchmark::State &state)
{
    const tmsl::Project project = benchProject();
    tmsl::ConnectionSourceEdit edit(nullptr, tmsl::ConnectionSourceEdit::Purpose::Binding);
    const tmsl::RouteFilter filter = filterOf(tmsl::RouteTransport::Modbus);
    edit.setSources(&project, nullptr, filter, QStringLiteral("tcp3"));
    for (auto _ : state)
        edit.setSources(&project, nullptr, filter, QStringLiteral("ser2"));
    benchmark::DoNotOptimize(edit.count());
}

// The floor: listing the cards of the same tree, which every fill must do once.
void BM_RouteConnectionsFloor(benchmark::State &state)
{
    const tmsl::Project project = benchProject();
    const tmsl::RouteFilter filters[] = {filterOf(tmsl::RouteTransport::Modbus), filterOf(tmsl::RouteTransport::Bytes)};
    int round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::routeConnections(project.widgets, filters[++round % 2], false, project.parserType()));
}

} // namespace

BENCHMARK(BM_RouteConnectionsFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EqualFilter)->Unit(benchmark::kNanosecond);
