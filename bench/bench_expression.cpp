// Evaluations per second on one core for the forms that bindings and calculated points use most.
#include "core/expression/expression.h"

#include <QHash>

#include <benchmark/benchmark.h>

namespace {

void evaluateConversion(benchmark::State &state, const QString &expression)
{
    const QVariant sample = QVariant::fromValue<qint64>(250);
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::Expression::evaluate(expression, sample));
    state.SetItemsProcessed(state.iterations());
}

void BM_Scale(benchmark::State &state) { evaluateConversion(state, QStringLiteral("value * 0.1")); }
void BM_Fahrenheit(benchmark::State &state) { evaluateConversion(state, QStringLiteral("(value - 32) / 1.8")); }
// Two passes: the text holds a conditional form.
void BM_GuardedDivision(benchmark::State &state)
{
    evaluateConversion(state, QStringLiteral("100 / value if value != 0 else 0"));
}

void BM_FivePoints(benchmark::State &state)
{
    QHash<QString, QVariant> points;
    points.insert(QStringLiteral("InletTemp"), 21.5);
    points.insert(QStringLiteral("OutletTemp"), 48.25);
    points.insert(QStringLiteral("Flow"), QVariant::fromValue<qint64>(120));
    points.insert(QStringLiteral("PumpOn"), true);
    points.insert(QStringLiteral("Gain"), 1.02);
    const tmsl::Expression::Lookup lookup = [&points](const QString &name) { return points.value(name); };
    const QString expression =
        QStringLiteral("(T['OutletTemp'] - T['InletTemp']) * T['Flow'] * 4.186 * T['Gain'] * T['PumpOn'] / 60");
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::Expression::evaluate(expression, QVariant(), lookup));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Scale);
BENCHMARK(BM_Fahrenheit);
BENCHMARK(BM_GuardedDivision);
BENCHMARK(BM_FivePoints);
