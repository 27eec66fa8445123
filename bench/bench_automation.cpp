// The edge check of the automation engine on a project of 500 condition rules over 100 points,
// each point read by 5 rules. A pass that changes one point must cost at most 0.1 ms: only the 5
// rules that read it are evaluated. Beside it, the same pass changing all 100 points evaluates all
// 500 conditions, which is what the reference filter saves.
#include "core/document/project.h"
#include "runtime/automation_engine.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

constexpr int kAutomationPoints = 100;
constexpr int kRulesPerPoint = 5;

QString automationPointName(int i)
{
    return QStringLiteral("p%1").arg(i);
}

// A running context with the rules; the conditions stay false, so no rule fires.
std::unique_ptr<RuntimeContext> automationContext()
{
    QJsonArray points;
    QJsonArray rules;
    for (int i = 0; i < kAutomationPoints; ++i) {
        points.append(QJsonObject{{"name", automationPointName(i)}});
        for (int j = 0; j < kRulesPerPoint; ++j) {
            rules.append(QJsonObject{
                {"trigger", j % 2 ? "conditionFalling" : "conditionRising"},
                {"condition", QStringLiteral("T['%1'] > %2").arg(automationPointName(i)).arg(j)},
                {"actions", QJsonArray{QJsonObject{{"kind", "setParameter"}, {"target", "p0"}, {"expression", "1"}}}}});
        }
    }
    Project project;
    project.logic = QJsonObject{{"points", points}, {"rules", rules}};
    auto context = std::make_unique<RuntimeContext>();
    context->configureData(project);
    context->setActive(true);
    return context;
}

// Each iteration publishes the named points anew, between two values that keep every condition
// false, and runs the pass whose report reaches the engine.
void runEdgeCheck(benchmark::State &state, const QStringList &names, int expectedEvaluations)
{
    const std::unique_ptr<RuntimeContext> context = automationContext();
    ProjectData *data = context->projectData();
    AutomationEngine *engine = context->automationEngine();
    if (engine->rules().size() != kAutomationPoints * kRulesPerPoint || !engine->isRunning()) {
        state.SkipWithError("the rules did not start");
        return;
    }
    const DataSource source;
    int value = -1;
    const quint64 before = engine->edgeEvaluations();
    for (auto _ : state) {
        value = value == -1 ? -2 : -1;
        for (const QString &name : names)
            data->setSample(name, value, source, DataQuality::Valid);
        data->evaluate();
    }
    const quint64 evaluations = engine->edgeEvaluations() - before;
    if (evaluations != quint64(state.iterations()) * quint64(expectedEvaluations))
        state.SkipWithError("unexpected number of evaluated conditions");
    state.counters["conditions"] = expectedEvaluations;
}

void checkEdgesOnePoint(benchmark::State &state)
{
    runEdgeCheck(state, {automationPointName(37)}, kRulesPerPoint);
}
BENCHMARK(checkEdgesOnePoint)->Unit(benchmark::kMicrosecond);

void checkEdgesAllConditions(benchmark::State &state)
{
    QStringList names;
    for (int i = 0; i < kAutomationPoints; ++i)
        names.append(automationPointName(i));
    runEdgeCheck(state, names, kAutomationPoints * kRulesPerPoint);
}
BENCHMARK(checkEdgesAllConditions)->Unit(benchmark::kMicrosecond);

} // namespace
