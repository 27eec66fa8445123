// Evaluations per second on one core for the forms that bindings and calculated points use most:
// the text evaluated afresh, the parsed program, and muParser's compiled form of the same formula
// as the peer (when the machine has libmuparser-dev).
#include "core/expression/expression.h"
#include "core/expression/expression_program.h"

#include <QHash>

#include <benchmark/benchmark.h>

#ifdef TMSL_HAVE_MUPARSER
#include <muParser.h>
#endif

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

void evaluateProgram(benchmark::State &state, const QString &expression)
{
    const tmsl::ExpressionProgram program(expression);
    const QVariant sample = QVariant::fromValue<qint64>(250);
    for (auto _ : state)
        benchmark::DoNotOptimize(program.evaluate(sample));
    state.SetItemsProcessed(state.iterations());
}

void BM_ProgramScale(benchmark::State &state) { evaluateProgram(state, QStringLiteral("value * 0.1")); }
void BM_ProgramFahrenheit(benchmark::State &state) { evaluateProgram(state, QStringLiteral("(value - 32) / 1.8")); }
void BM_ProgramGuardedDivision(benchmark::State &state)
{
    evaluateProgram(state, QStringLiteral("100 / value if value != 0 else 0"));
}

// The numeric form, for callers that hold the sample as a double (as muParser's caller does).
void evaluateNumber(benchmark::State &state, const QString &expression)
{
    const tmsl::ExpressionProgram program(expression);
    double value = 250;
    double result = 0;
    if (!program.evaluateNumber(value, &result)) {
        state.SkipWithError("the text has no numeric form");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(program.evaluateNumber(value, &result));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ProgramNumberScale(benchmark::State &state) { evaluateNumber(state, QStringLiteral("value * 0.1")); }
void BM_ProgramNumberFahrenheit(benchmark::State &state) { evaluateNumber(state, QStringLiteral("(value - 32) / 1.8")); }
void BM_ProgramNumberGuardedDivision(benchmark::State &state)
{
    evaluateNumber(state, QStringLiteral("100 / value if value != 0 else 0"));
}

// The least any evaluation behind the QVariant contract costs: the sample read from a QVariant,
// one multiplication, the result wrapped in a QVariant.
void BM_VariantRoundTripFloor(benchmark::State &state)
{
    const QVariant sample = QVariant::fromValue<qint64>(250);
    for (auto _ : state) {
        QVariant input = sample;
        benchmark::DoNotOptimize(input);
        benchmark::DoNotOptimize(QVariant(double(input.toLongLong()) * 0.1));
    }
    state.SetItemsProcessed(state.iterations());
}

#ifdef TMSL_HAVE_MUPARSER
// muParser compiles to byte code on the first Eval; the variable is bound by address, as a
// binding would bind its sample.
void evaluateMuParser(benchmark::State &state, const char *expression)
{
    double value = 250;
    mu::Parser parser;
    parser.DefineVar(_T("value"), &value);
    parser.SetExpr(expression);
    benchmark::DoNotOptimize(parser.Eval());
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.Eval());
    state.SetItemsProcessed(state.iterations());
}

void BM_MuParserScale(benchmark::State &state) { evaluateMuParser(state, "value * 0.1"); }
void BM_MuParserFahrenheit(benchmark::State &state) { evaluateMuParser(state, "(value - 32) / 1.8"); }
void BM_MuParserGuardedDivision(benchmark::State &state) { evaluateMuParser(state, "value != 0 ? 100 / value : 0"); }
#endif

} // namespace

BENCHMARK(BM_VariantRoundTripFloor);
BENCHMARK(BM_ProgramScale);
BENCHMARK(BM_ProgramFahrenheit);
BENCHMARK(BM_ProgramGuardedDivision);
BENCHMARK(BM_ProgramNumberScale);
BENCHMARK(BM_ProgramNumberFahrenheit);
BENCHMARK(BM_ProgramNumberGuardedDivision);
#ifdef TMSL_HAVE_MUPARSER
BENCHMARK(BM_MuParserScale);
BENCHMARK(BM_MuParserFahrenheit);
BENCHMARK(BM_MuParserGuardedDivision);
#endif
BENCHMARK(BM_Scale);
BENCHMARK(BM_Fahrenheit);
BENCHMARK(BM_GuardedDivision);
BENCHMARK(BM_FivePoints);
