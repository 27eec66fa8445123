// The project logic workspace's refresh on the designed project of 2,000 widgets and 500 points:
// after a unit keystroke in one point (every page that shows issues or rules refreshes, the
// inspector runs), and after a change of the application name alone (comparisons only). Beside
// them the floor: the inspector's issues and references of the same project.
#include "bench/project_fixture.h"
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "designer/commands/project_edits.h"
#include "designer/data/project_logic_workspace.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tmsl;

namespace {

Project workspaceProject()
{
    Project project;
    project.widgets = bench::makeWidgets();
    project.logic = bench::makeLogic();
    return project;
}

// Writes the unit of point p0 as "u<n>", one keystroke's worth of change.
void typeUnit(Project &project, int keystroke)
{
    QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
    QJsonObject point = points.at(0).toObject();
    point.insert(QStringLiteral("unit"), QStringLiteral("u%1").arg(keystroke));
    points.replace(0, point);
    project.logic.insert(QStringLiteral("points"), points);
}

void BM_WorkspaceRefreshAfterPointEdit(benchmark::State &state)
{
    Project project = workspaceProject();
    ProjectEdits edits;
    edits.snapshot = [&project] { return project; };
    edits.apply = [](const std::function<void(Project &)> &, const QString &) {};
    ProjectLogicWorkspace workspace(edits);
    workspace.resize(1400, 800);
    int keystroke = 0;
    for (auto _ : state) {
        state.PauseTiming();
        typeUnit(project, ++keystroke);
        state.ResumeTiming();
        workspace.refresh();
    }
}
BENCHMARK(BM_WorkspaceRefreshAfterPointEdit)->Unit(benchmark::kMillisecond);

void BM_WorkspaceRefreshAfterNameChange(benchmark::State &state)
{
    Project project = workspaceProject();
    ProjectEdits edits;
    edits.snapshot = [&project] { return project; };
    edits.apply = [](const std::function<void(Project &)> &, const QString &) {};
    ProjectLogicWorkspace workspace(edits);
    workspace.resize(1400, 800);
    int change = 0;
    for (auto _ : state) {
        state.PauseTiming();
        project.appName = QStringLiteral("Panel %1").arg(++change);
        state.ResumeTiming();
        workspace.refresh();
    }
}
BENCHMARK(BM_WorkspaceRefreshAfterNameChange)->Unit(benchmark::kMillisecond);

void BM_InspectorFloor(benchmark::State &state)
{
    Project project = workspaceProject();
    int keystroke = 0;
    for (auto _ : state) {
        state.PauseTiming();
        typeUnit(project, ++keystroke);
        state.ResumeTiming();
        benchmark::DoNotOptimize(collectProjectIssues(project));
        benchmark::DoNotOptimize(collectDataPointReferences(project, QString()));
    }
}
BENCHMARK(BM_InspectorFloor)->Unit(benchmark::kMillisecond);

} // namespace
