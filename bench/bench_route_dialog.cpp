// The route migration dialog on a large project: 4,500 device points and 500 calculated points
// over ten CAN cards, 1,000 canvas widgets bound to them. One refresh (a new target sub-channel:
// plan, table and follower rows) beside planning the same move alone, which the refresh may exceed
// only by filling the table.
#include "core/diagnostics/route_migration.h"
#include "core/document/project.h"
#include "designer/commands/project_edits.h"
#include "designer/routes/route_migration_dialog.h"
#include "kit/combo/combo_box.h"
#include "tests/designer/support/modal_dialog_driver.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>

using namespace tmsl;

namespace {

constexpr int kCards = 10;
constexpr int kDevicePoints = 4500;
constexpr int kCalculatedPoints = 500;
constexpr int kWidgets = 1000;

QJsonObject canBinding(int i)
{
    // The card changes with every i and the channel with every ten: i = 57 gives can7 and 57 / 10
    // % 4 = 1, so CAN1. Any 40 consecutive numbers cover each pair of card and channel once, so
    // can0 gets 450 of the device points and 100 of the canvas widgets.
    return QJsonObject{{"parseMode", "CAN信号"},
                       {"key", QStringLiteral("s%1").arg(i)},
                       {"sourceCardId", QStringLiteral("can%1").arg(i % kCards)},
                       {"sourceEndpoint", QStringLiteral("CAN%1").arg(i / kCards % 4)}};
}

Project largeProject()
{
    Project project;
    const QJsonArray channels{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN1"}}, QJsonObject{{"id", "CAN2"}},
                              QJsonObject{{"id", "CAN3"}}};
    // The ids can0 to can9 and CAN0 to CAN3 must match what canBinding writes, or the bindings
    // would name cards and channels that the project does not hold.
    for (int card = 0; card < kCards; ++card)
        project.widgets.append(QJsonObject{{"id", QStringLiteral("can%1").arg(card)},
                                           {"type", "CanConfigCard"},
                                           {"properties", QJsonObject{{"canChannels", channels}}}});
    for (int i = 0; i < kWidgets; ++i)
        project.widgets.append(QJsonObject{{"id", QStringLiteral("view%1").arg(i)},
                                           {"type", "NumericDisplay"},
                                           {"properties", QJsonObject()},
                                           {"binding", canBinding(i)}});
    QJsonArray points;
    for (int i = 0; i < kDevicePoints; ++i)
        points.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}, {"binding", canBinding(i)}});
    // A calculated point has no binding of its own and depends on a card only through its
    // expression. Adding kCards keeps both operands on one card, a channel apart: calc0 reads p0
    // on can0/CAN0 and p10 on can0/CAN1. The highest name used is p509, well below kDevicePoints.
    for (int i = 0; i < kCalculatedPoints; ++i)
        points.append(QJsonObject{{"name", QStringLiteral("calc%1").arg(i)},
                                  {"expression", QStringLiteral("T['p%1'] + T['p%2']").arg(i).arg(i + kCards)}});
    project.logic.insert(QStringLiteral("points"), points);
    return project;
}

// Every use of card can0, whatever its channel, to can1's second channel.
RouteMigrationSpec wholeCardMove()
{
    RouteMigrationSpec spec;
    spec.mappings.append(RouteMapping{DataRoute{QStringLiteral("can0"), QString()},
                                      DataRoute{QStringLiteral("can1"), QStringLiteral("CAN1")}, true});
    spec.includeCanvas = true;
    return spec;
}

void BM_RouteDialogRefresh(benchmark::State &state)
{
    Project project = largeProject();
    // The snapshot hands out the project by value, while an edit changes the local project in
    // place. The timed loop only changes the target and then rejects the dialog.
    const ProjectEdits edits{[&project] { return project; },
                             [&project](const std::function<void(Project &)> &edit, const QString &) { edit(project); }};
    qsizetype rows = 0;
    // The driver is set up before migratePointRoutes opens the dialog, because the whole timed
    // loop runs in this callback while the dialog is open. Opening and closing it therefore stay
    // outside the timing.
    tmsl::test::ModalDialogDriver driver(
        [&](QDialog *dialog) {
            auto *target = dialog->findChild<LumoraQt::ComboBox *>(QStringLiteral("routeTargetEndpoint"));
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("routeMigrationPreview"));
            // Items 2 and 3 are CAN1 and CAN2: each choice plans the whole move again.
            int index = 2;
            for (auto _ : state) {
                target->setCurrentIndex(index);
                // Switching between 2 and 3 makes each step a real change of the target; choosing
                // the same index again would leave nothing new to plan.
                index = index == 2 ? 3 : 2;
            }
            // Read before reject(), while the dialog and its table are still in use; the counter
            // is set from this copy once the call has returned.
            rows = table->rowCount();
            dialog->reject();
        },
        {}, 600000);
    migratePointRoutes(edits, {}, {QStringLiteral("连接"), QStringLiteral("can0")},
                       {QStringLiteral("连接"), QStringLiteral("can1")}, nullptr);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RouteDialogRefresh)->Unit(benchmark::kMillisecond);

void BM_RoutePlanOnly(benchmark::State &state)
{
    const Project project = largeProject();
    const RouteMigrationSpec spec = wholeCardMove();
    qsizetype changes = 0;
    for (auto _ : state) {
        // The plan lives inside the loop, so freeing it is timed along with making it. Only the
        // number of changes outlives the iteration, to be reported beside the dialog's row count.
        const RouteMigrationPlan plan = planRouteMigration(project, spec);
        changes = plan.changes.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = double(changes);
}
BENCHMARK(BM_RoutePlanOnly)->Unit(benchmark::kMillisecond);

} // namespace
