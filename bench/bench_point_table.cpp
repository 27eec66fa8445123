// The data points table of a large project: 10,000 device points over 100 TCP and 100 CAN cards.
// One update of a fresh model (what the page pays on every refresh after a reset) beside the bare
// route resolution of the same points with one resolver, which update may exceed only by its
// bookkeeping; and one search keystroke through the filter over all rows.
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/logic/data_points.h"
#include "designer/points/point_table_model.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tmsl;

namespace {

constexpr int kCardPairs = 100;
constexpr int kPoints = 10000;

Project largeProject()
{
    Project project;
    for (int card = 0; card < kCardPairs; ++card) {
        const QJsonArray targets{QJsonObject{{"host", QStringLiteral("10.0.%1.1").arg(card)}, {"port", 502}},
                                 QJsonObject{{"host", QStringLiteral("10.0.%1.2").arg(card)}, {"port", 502}}};
        const QJsonArray channels{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN1"}}};
        project.widgets.append(QJsonObject{{"id", QStringLiteral("tcp%1").arg(card)},
                                           {"type", "TcpConfigCard"},
                                           {"properties", QJsonObject{{"defaultMode", "客户端"}, {"tcpTargets", targets}}}});
        project.widgets.append(QJsonObject{{"id", QStringLiteral("can%1").arg(card)},
                                           {"type", "CanConfigCard"},
                                           {"properties", QJsonObject{{"canChannels", channels}}}});
    }
    QJsonArray points;
    for (int i = 0; i < kPoints; ++i) {
        const int card = i % kCardPairs;
        QJsonObject binding;
        if (i % 2 == 0) {
            binding = {{"key", QStringLiteral("k%1").arg(i)},
                       {"sourceCardId", QStringLiteral("tcp%1").arg(card)},
                       {"sourceEndpoint", QStringLiteral("10.0.%1.%2:502").arg(card).arg(1 + i % 4 / 2)}};
        } else {
            binding = {{"parseMode", "CAN信号"},
                       {"canId", QString::number(0x100 + i % 0x600, 16)},
                       {"canStartBit", i % 56},
                       {"canBitLength", 8},
                       {"sourceCardId", QStringLiteral("can%1").arg(card)},
                       {"sourceEndpoint", i % 4 == 1 ? "CAN0" : "CAN1"}};
        }
        points.append(QJsonObject{{"name", QStringLiteral("point_%1").arg(i)},
                                  {"group", QStringLiteral("组%1").arg(i % 20)},
                                  {"unit", "kPa"},
                                  {"binding", binding}});
    }
    project.logic.insert(QStringLiteral("points"), points);
    return project;
}

struct Fixture {
    Fixture() : project(largeProject()), issues(collectProjectIssues(project)),
                references(collectDataPointReferences(project, QString()))
    {
    }
    Project project;
    QList<ProjectIssue> issues;
    QList<ProjectReference> references;
};

const Fixture &fixture()
{
    static const Fixture instance;
    return instance;
}

void BM_PointTableUpdate(benchmark::State &state)
{
    const Fixture &data = fixture();
    for (auto _ : state) {
        PointTableModel model;
        benchmark::DoNotOptimize(model.update(data.project, data.issues, data.references));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PointTableUpdate)->Unit(benchmark::kMillisecond);

// The floor: only the route resolution of every device point, with one resolver for the pass.
void BM_BareSourceProblemLoop(benchmark::State &state)
{
    const Fixture &data = fixture();
    const QJsonArray points = data.project.logic.value(QStringLiteral("points")).toArray();
    for (auto _ : state) {
        const RouteResolver resolver(data.project.widgets, data.project.parserType());
        int unresolved = 0;
        for (const QJsonValue &value : points) {
            DataRoute route;
            const QJsonObject binding = value.toObject().value(QStringLiteral("binding")).toObject();
            if (!dataPointSourceProblem(binding, resolver, ModbusParserChoice::ChooseAtConnect, &route).isEmpty())
                ++unresolved;
        }
        benchmark::DoNotOptimize(unresolved);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BareSourceProblemLoop)->Unit(benchmark::kMillisecond);

// One keystroke: the search text grows by a letter or shrinks back, so every call filters again.
void BM_PointFilterKeystroke(benchmark::State &state)
{
    const Fixture &data = fixture();
    auto *model = new PointTableModel;
    model->update(data.project, data.issues, data.references);
    auto *filter = new PointFilter(model);
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        filter->filter({}, longer ? QStringLiteral("point_99") : QStringLiteral("point_9"), false);
        benchmark::DoNotOptimize(filter->rowCount());
    }
    delete model;
}
BENCHMARK(BM_PointFilterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
