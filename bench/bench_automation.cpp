// The edge check of the automation engine on a project of 500 condition rules over 100 parameters,
// each parameter read by 5 rules. A value change naming one parameter must cost at most 0.1 ms:
// only the 5 rules that read it are evaluated. Beside it, the same change naming all 100
// parameters evaluates all 500 conditions, which is what the reference filter saves.
#include "core/document/project.h"
#include "core/protocol/message.h"
#include "runtime/automation_engine.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"

#include <QJsonArray>
#include <QJsonObject>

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
        points.append(QJsonObject{{"name", automationPointName(i)}, {"initialValue", 0}});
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

void runEdgeCheck(benchmark::State &state, const Message &message, int expectedEvaluations)
{
    const std::unique_ptr<RuntimeContext> context = automationContext();
    ProjectData *data = context->projectData();
    AutomationEngine *engine = context->automationEngine();
    if (engine->rules().size() != kAutomationPoints * kRulesPerPoint || !engine->isRunning()) {
        state.SkipWithError("the rules did not start");
        return;
    }
    const quint64 before = engine->edgeEvaluations();
    for (auto _ : state)
        Q_EMIT data->valuesChanged(message);
    const quint64 evaluations = engine->edgeEvaluations() - before;
    if (evaluations != quint64(state.iterations()) * quint64(expectedEvaluations))
        state.SkipWithError("unexpected number of evaluated conditions");
    state.counters["conditions"] = expectedEvaluations;
}

void checkEdgesOnePoint(benchmark::State &state)
{
    Message message;
    message.insert(automationPointName(37), 0);
    runEdgeCheck(state, message, kRulesPerPoint);
}
BENCHMARK(checkEdgesOnePoint)->Unit(benchmark::kMicrosecond);

void checkEdgesAllConditions(benchmark::State &state)
{
    Message message;
    for (int i = 0; i < kAutomationPoints; ++i)
        message.insert(automationPointName(i), 0);
    runEdgeCheck(state, message, kAutomationPoints * kRulesPerPoint);
}
BENCHMARK(checkEdgesAllConditions)->Unit(benchmark::kMicrosecond);

} // namespace
