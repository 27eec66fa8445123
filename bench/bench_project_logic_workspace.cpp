// The project logic workspace's refresh on the designed project of 2,000 widgets and 500 points:
// after a unit keystroke in one point (every page that shows issues or rules refreshes, the
// inspector runs), and after a change of the application name alone (comparisons only). Beside
// them the floor: the inspector's issues and references of the same project. The data points
// page's navigation tree in topology mode (10,000 points over 100 CAN cards of 8 channels), rebuilt
// with nothing changed as every refresh does, beside the point model's update of the same project.
#include "bench/project_fixture.h"
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "designer/commands/project_edits.h"
#include "designer/data/data_points_page.h"
#include "designer/data/project_logic_workspace.h"
#include "designer/points/point_table_model.h"
#include "kit/combo/combo_box.h"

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

Project topologyProject()
{
    Project project;
    QJsonArray cards;
    for (int card = 0; card < 100; ++card) {
        QJsonArray channels;
        for (int channel = 0; channel < 8; ++channel)
            channels.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN%1").arg(channel)}});
        cards.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("can%1").arg(card)},
                                 {QStringLiteral("type"), QStringLiteral("CanConfigCard")},
                                 {QStringLiteral("properties"), QJsonObject{{QStringLiteral("canChannels"), channels}}}});
    }
    project.widgets = cards;
    QJsonArray points;
    for (int index = 0; index < 10000; ++index) {
        const QJsonObject binding{{QStringLiteral("sourceCardId"), QStringLiteral("can%1").arg(index % 100)},
                                  {QStringLiteral("sourceEndpoint"), QStringLiteral("CAN%1").arg(index / 100 % 8)},
                                  {QStringLiteral("parseMode"), QStringLiteral("CAN 信号名称")},
                                  {QStringLiteral("key"), QStringLiteral("Msg.S%1").arg(index)}};
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("p%1").arg(index)},
                                  {QStringLiteral("group"), QStringLiteral("G%1").arg(index % 20)},
                                  {QStringLiteral("binding"), binding}});
    }
    project.logic.insert(QStringLiteral("points"), points);
    return project;
}

void BM_UpdateTreeTopology(benchmark::State &state)
{
    const Project project = topologyProject();
    ProjectEdits edits;
    edits.snapshot = [&project] { return project; };
    edits.apply = [](const std::function<void(Project &)> &, const QString &) {};
    DataPointsPage page(edits);
    page.resize(1400, 800);
    page.findChild<LumoraQt::ComboBox *>(QStringLiteral("pointNavigationMode"))->setCurrentIndex(1);
    page.refresh(project, {}, {});
    for (auto _ : state)
        page.updateTree();
}
BENCHMARK(BM_UpdateTreeTopology)->Unit(benchmark::kMillisecond);

void BM_PointModelUpdate(benchmark::State &state)
{
    const Project project = topologyProject();
    PointTableModel model;
    model.update(project, {}, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(model.update(project, {}, {}));
}
BENCHMARK(BM_PointModelUpdate)->Unit(benchmark::kMillisecond);

} // namespace
