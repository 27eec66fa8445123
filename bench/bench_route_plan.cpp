// Planning a route migration over a large project: every use is matched, but the resolver runs
// once per distinct route key. Target: 10,000 uses over 8 routes and 2 cards within 100 ms.
#include "core/diagnostics/route_migration.h"
#include "core/document/project.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// Two cards with four channels each, and 10,000 points that all carry a CAN binding. There are no
// canvas widgets besides the cards, so the points are the only uses to plan.
tmsl::Project largeProject()
{
    tmsl::Project project;
    const auto card = [](const QString &id) {
        QJsonArray channels;
        for (int channel = 0; channel < 4; ++channel)
            channels.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN%1").arg(channel)}});
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("CanConfigCard")},
                           {QStringLiteral("properties"), QJsonObject{{QStringLiteral("canChannels"), channels}}}};
    };
    const QJsonArray widgets{card(QStringLiteral("can")), card(QStringLiteral("can2"))};
    QJsonArray points;
    for (int i = 0; i < 10000; ++i) {
        // Odd points are bound to can and even ones to can2, for example p7 to can/CAN3. The move
        // in BM_PlanCardMove starts from can, so 5,000 points match it and the other 5,000 are
        // looked at and left.
        const QJsonObject binding{{QStringLiteral("parseMode"), QStringLiteral("CAN信号")},
                                  {QStringLiteral("sourceCardId"), i % 2 ? QStringLiteral("can") : QStringLiteral("can2")},
                                  {QStringLiteral("sourceEndpoint"), QStringLiteral("CAN%1").arg(i % 4)}};
        points.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("p%1").arg(i)}, {QStringLiteral("binding"), binding}});
    }
    project.widgets = widgets;
    project.logic = QJsonObject{{QStringLiteral("points"), points}};
    return project;
}

void BM_PlanCardMove(benchmark::State &state)
{
    const tmsl::Project project = largeProject();
    tmsl::RouteMigrationSpec migration;
    migration.mappings = {tmsl::RouteMapping{{QStringLiteral("can"), QString()}, {QStringLiteral("can2"), QStringLiteral("CAN0")}, true}};
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::planRouteMigration(project, migration));
    // The 10000 repeats the loop bound in largeProject; change both together, or the reported rate
    // no longer counts uses.
    state.SetItemsProcessed(state.iterations() * 10000);
}

} // namespace

BENCHMARK(BM_PlanCardMove)->Unit(benchmark::kMillisecond);
