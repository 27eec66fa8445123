// Point ordering and the full logic check over 10,000 points: a random graph of formulas reading
// three earlier points each, and one chain of 10,000 formulas.
#include "core/logic/project_logic.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times the ordering of points and the logic check on two graphs of equal size but opposite shape,
// one wide and random, the other a single line of dependencies. Each benchmark builds its graph
// before the loop and reports points per second beside the time.
constexpr int kPoints = 10000;

QJsonObject randomGraph()
{
    // The fixed seed repeats the same graph from run to run, so timings stay comparable. Another
    // standard library may draw different numbers from the distribution.
    std::mt19937 random(7);
    QJsonArray points;
    for (int i = 0; i < kPoints; ++i) {
        QJsonObject point{{QStringLiteral("name"), QStringLiteral("p%1").arg(i)}};
        // One point in ten is a parameter; the rest read three earlier points.
        if (i < 10 || i % 10 == 0) {
            point.insert(QStringLiteral("initialValue"), i);
        } else {
            // Both bounds are inclusive, so a formula can read p0 up to its direct predecessor but
            // never itself, which rules out cycles. The range needs i of at least 1, which the
            // branch above ensures. The three draws may name the same point twice.
            std::uniform_int_distribution<int> earlier(0, i - 1);
            point.insert(QStringLiteral("expression"), QStringLiteral("T['p%1'] + T['p%2'] * T['p%3']")
                                                           .arg(earlier(random))
                                                           .arg(earlier(random))
                                                           .arg(earlier(random)));
        }
        points.append(point);
    }
    return {{QStringLiteral("points"), points}};
}

// Each formula reads the point after it, so the list stands in exactly the reverse of evaluation
// order: p0 needs p1, and so on to p9999, the only constant. That makes the dependency depth as
// large as the list.
QJsonObject chain()
{
    QJsonArray points;
    for (int i = 0; i < kPoints; ++i) {
        QJsonObject point{{QStringLiteral("name"), QStringLiteral("p%1").arg(i)}};
        if (i + 1 < kPoints)
            point.insert(QStringLiteral("expression"), QStringLiteral("T['p%1'] + 1").arg(i + 1));
        else
            point.insert(QStringLiteral("initialValue"), 0);
        points.append(point);
    }
    return {{QStringLiteral("points"), points}};
}

void BM_OrderRandomGraph(benchmark::State &state)
{
    const QJsonObject logic = randomGraph();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::dataPointOrder(logic));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_OrderChain(benchmark::State &state)
{
    const QJsonObject logic = chain();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::dataPointOrder(logic));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_LogicProblemRandomGraph(benchmark::State &state)
{
    const QJsonObject logic = randomGraph();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::projectLogicProblem(logic));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_LogicProblemChain(benchmark::State &state)
{
    const QJsonObject logic = chain();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::projectLogicProblem(logic));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

} // namespace

BENCHMARK(BM_OrderRandomGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogicProblemRandomGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogicProblemChain)->Unit(benchmark::kMillisecond);
