// Opening a send preview or the send configuration gathers the sample of every input source of
// the project first. Target: the 2,000-widget project (every tenth top-level widget a line edit
// editing a parameter) with its 500 data points within 5 ms, at most 10 times a bare walk of the
// same widget tree.
#include "bench/project_fixture.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "designer/properties/send_preview_entry.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>

namespace {

tmsl::Project sampledProject()
{
    tmsl::Project project;
    project.logic = bench::makeLogic();
    QJsonArray widgets = bench::makeWidgets();
    for (qsizetype index = 20; index < widgets.size(); index += 10) {
        QJsonObject widget = widgets.at(index).toObject();
        if (widget.value(QStringLiteral("type")).toString() == u"GroupBox")
            continue;
        widget.insert(QStringLiteral("type"), index % 20 ? QStringLiteral("LineEdit") : QStringLiteral("ComboBox"));
        widget.insert(QStringLiteral("properties"),
                      QJsonObject{{QStringLiteral("parameterName"), QStringLiteral("p%1").arg(300 + index % 150)},
                                  {QStringLiteral("title"), QStringLiteral(" 参数 %1 ").arg(index)},
                                  {QStringLiteral("inputType"), QStringLiteral("integer")},
                                  {QStringLiteral("options"), QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("甲")}},
                                                                             QJsonObject{{QStringLiteral("label"), QStringLiteral("乙")}}}}});
        widgets.replace(index, widget);
    }
    project.widgets = widgets;
    return project;
}

void BM_InputDefaults(benchmark::State &state)
{
    const tmsl::Project project = sampledProject();
    const tmsl::CommandInputSamples first = tmsl::inputDefaults(project.widgets, &project);
    if (first.size() < 600) {
        state.SkipWithError("the project has too few input sources");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::inputDefaults(project.widgets, &project));
}

// The floor: the same tree walked, each node's id, type and properties read, nothing kept.
void BM_BareWalk(benchmark::State &state)
{
    const tmsl::Project project = sampledProject();
    for (auto _ : state) {
        qsizetype seen = 0;
        tmsl::visitWidgets(project.widgets, [&seen](const QJsonObject &node) {
            seen += node.value(QLatin1StringView("id")).toString().size()
                + node.value(QLatin1StringView("type")).toString().size()
                + node.value(QLatin1StringView("properties")).toObject().size();
            return true;
        });
        benchmark::DoNotOptimize(seen);
    }
}

} // namespace

BENCHMARK(BM_InputDefaults)->Name("inputDefaults")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWalk)->Name("bareWalk")->Unit(benchmark::kMillisecond);
