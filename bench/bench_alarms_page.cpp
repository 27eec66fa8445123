// One keystroke in the condition field of the alarms page on a project of 300 alarms, 2,000 data
// points and 500 widgets, as the workspace runs it: the edit, the history's comparison of the
// project before and after, the project's diagnostics and the page's refresh with its filter.
// The diagnostics alone run beside it: the keystroke may cost at most a small multiple of them.
#include "bench/project_fixture.h"
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "designer/commands/project_edits.h"
#include "designer/logic/alarms_page.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

using namespace tmsl;

namespace {

constexpr int kAlarms = 300;
constexpr int kPoints = 2000;
constexpr int kCanvasWidgets = 480;

Project alarmsProject()
{
    Project project;
    QJsonArray widgets = bench::makeCards();
    for (int index = 0; index < kCanvasWidgets; ++index)
        widgets.append(bench::makeWidget(index));
    project.widgets = widgets;

    QJsonArray points;
    for (int index = 0; index < kPoints; ++index) {
        QJsonObject point{{QStringLiteral("name"), QStringLiteral("p%1").arg(index)}};
        if (index < 1200)
            point.insert(QStringLiteral("binding"),
                         QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                                     {QStringLiteral("sourceCardId"), bench::serialCard(index)},
                                     {QStringLiteral("mbArea"), QStringLiteral("保持寄存器")},
                                     {QStringLiteral("mbRegIndex"), index},
                                     {QStringLiteral("mbAccess"), QStringLiteral("RW")}});
        else if (index < 1800)
            point.insert(QStringLiteral("initialValue"), index);
        else
            point.insert(QStringLiteral("expression"), QStringLiteral("T[\"p%1\"] * 2").arg(index - 1800));
        points.append(point);
    }
    QJsonArray alarms;
    for (int index = 0; index < kAlarms; ++index)
        alarms.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("Alarm%1").arg(index + 1)},
                                  {QStringLiteral("condition"),
                                   QStringLiteral("T[\"p%1\"] > %2 and T[\"p%3\"] < 5").arg(index).arg(index).arg(index + 1500)},
                                  {QStringLiteral("level"), 1 + index % 3},
                                  {QStringLiteral("ackRequired"), index % 2 == 0},
                                  {QStringLiteral("text"), QStringLiteral("报警 %1 超限").arg(index)}});
    project.logic = QJsonObject{{QStringLiteral("points"), points}, {QStringLiteral("alarms"), alarms}};
    return project;
}

void BM_ConditionKeystroke(benchmark::State &state)
{
    Project live = alarmsProject();
    AlarmsPage *page = nullptr;
    ProjectEdits edits;
    edits.apply = [&live, &page](const std::function<void(Project &)> &edit, const QString &) {
        Project changed = live;
        edit(changed);
        if (changed.toJson() == live.toJson())
            return;
        live = std::move(changed);
        page->refresh(live, collectProjectIssues(live));
    };
    AlarmsPage alarmsPage(edits);
    page = &alarmsPage;
    page->resize(1100, 700);
    page->refresh(live, collectProjectIssues(live));
    page->selectAlarm(QStringLiteral("Alarm150"), QStringLiteral("condition"));
    auto *condition = page->findChild<QLineEdit *>(QStringLiteral("alarmCondition"));
    const QString base = condition->text();
    int keystroke = 0;
    for (auto _ : state) {
        // Alternates between two texts, so that every keystroke is a change.
        condition->setText(keystroke++ % 2 == 0 ? base + QLatin1Char('1') : base);
    }
    benchmark::DoNotOptimize(live.logic);
}
BENCHMARK(BM_ConditionKeystroke)->Unit(benchmark::kMillisecond);

void BM_CollectIssues(benchmark::State &state)
{
    const Project project = alarmsProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(collectProjectIssues(project));
}
BENCHMARK(BM_CollectIssues)->Unit(benchmark::kMillisecond);

} // namespace
