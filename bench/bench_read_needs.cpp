// The read needs a running project gathers on the GUI thread: modbusNeeds() with 2,000 Modbus
// bindings (1,000 points, 1,000 widgets of which half are hidden) and 20 registered charts with 4
// curve needs each, at every poll cycle; one S7 needs refresh with 500 S7 bindings (250 points, 250
// widgets), every 100 ms. Targets: at most 0.2 ms per call each, against the 16 ms of one frame the
// GUI thread must not lose; the floors beside them copy the same number of ready needs into a list.
#include "core/document/project.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace tmsl;

constexpr int kModbusPoints = 1000;
constexpr int kModbusWidgets = 1000;
constexpr int kCharts = 20;
constexpr int kCurvesPerChart = 4;
constexpr int kS7Points = 250;
constexpr int kS7Widgets = 250;

QJsonObject benchModbusBinding(int index)
{
    return QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "tcp1"}, {"mbRegIndex", index % 4000},
                       {"mbDataType", index % 3 == 0 ? "float32" : "uint16"}};
}

QJsonObject benchS7Binding(int index)
{
    return QJsonObject{{"parseMode", "S7"},
                       {"sourceCardId", "plc"},
                       {"s7", QJsonObject{{"address", QStringLiteral("DB1.DBW%1").arg(2 * (index % 30000))},
                                          {"dataType", "INT"}}}};
}

// A configured context with its widgets on a shown canvas; half the widgets hidden.
struct BenchRun {
    RuntimeContext context;
    QWidget canvas;
    std::vector<HmiWidget *> charts;

    BenchRun(int points, int widgets, QJsonObject (*binding)(int))
    {
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"},
                                                 {"properties", QJsonObject{{"defaultParser", "modbus_tcp"}}}},
                                     QJsonObject{{"id", "plc"}, {"type", "S7ConfigCard"}, {"properties", QJsonObject()}}};
        QJsonArray logicPoints;
        for (int i = 0; i < points; ++i)
            logicPoints.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}, {"binding", binding(i)}});
        project.logic = QJsonObject{{"points", logicPoints}};
        context.configureData(project);
        for (int i = 0; i < widgets; ++i) {
            const QString id = QStringLiteral("w%1").arg(i);
            HmiWidget *widget = createHmiWidget(QStringLiteral("NumericDisplay"), {}, &canvas, {});
            widget->setVisible(i % 2 == 0);
            context.registerWidget(id, widget);
            const auto entry = BindingEntry::fromWidget(
                QJsonObject{{"id", id}, {"type", "NumericDisplay"}, {"binding", binding(points + i)}});
            if (entry)
                context.addBinding(*entry);
        }
        canvas.show();
    }
};

void BM_ModbusNeeds(benchmark::State &state)
{
    BenchRun run(kModbusPoints, kModbusWidgets, benchModbusBinding);
    for (int c = 0; c < kCharts; ++c) {
        HmiWidget *chart = createHmiWidget(QStringLiteral("NumericDisplay"), {}, &run.canvas, {});
        run.context.registerWidget(QStringLiteral("chart%1").arg(c), chart);
        QList<ModbusNeed> needs;
        for (int k = 0; k < kCurvesPerChart; ++k) {
            ModbusNeed need;
            need.area = QStringLiteral("hr");
            need.address = 5000 + c * kCurvesPerChart + k;
            need.route = DataRoute{QStringLiteral("tcp1"), {}};
            needs.append(need);
        }
        run.context.setCurveNeeds(chart, needs);
    }
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<ModbusNeed> needs = run.context.modbusNeeds();
        count = needs.size();
        benchmark::DoNotOptimize(needs.constData());
    }
    state.counters["needs"] = double(count);
}
BENCHMARK(BM_ModbusNeeds)->Unit(benchmark::kMicrosecond);

// The floor: the same number of ready needs copied into a new list.
void BM_ModbusNeedsCopyFloor(benchmark::State &state)
{
    QList<ModbusNeed> ready;
    for (int i = 0; i < kModbusPoints + kModbusWidgets + kCharts * kCurvesPerChart; ++i) {
        ModbusNeed need;
        need.area = QStringLiteral("hr");
        need.address = i;
        need.route = DataRoute{QStringLiteral("tcp1"), {}};
        ready.append(need);
    }
    for (auto _ : state) {
        QList<ModbusNeed> needs;
        needs.reserve(ready.size());
        for (const ModbusNeed &need : ready)
            needs.append(need);
        benchmark::DoNotOptimize(needs.constData());
    }
}
BENCHMARK(BM_ModbusNeedsCopyFloor)->Unit(benchmark::kMicrosecond);

void BM_S7NeedsRefresh(benchmark::State &state)
{
    BenchRun run(kS7Points, kS7Widgets, benchS7Binding);
    for (auto _ : state)
        run.context.refreshS7Needs();
}
BENCHMARK(BM_S7NeedsRefresh)->Unit(benchmark::kMicrosecond);

void BM_S7NeedsCopyFloor(benchmark::State &state)
{
    QList<S7::Need> ready;
    for (int i = 0; i < kS7Points + kS7Widgets; ++i) {
        const QJsonObject binding = benchS7Binding(i);
        ready.append(S7::Need{QStringLiteral("plc"), *S7::point(binding.value("s7").toObject())});
    }
    for (auto _ : state) {
        QList<S7::Need> needs;
        for (const S7::Need &need : ready)
            needs.append(need);
        benchmark::DoNotOptimize(needs.constData());
    }
}
BENCHMARK(BM_S7NeedsCopyFloor)->Unit(benchmark::kMicrosecond);

} // namespace
