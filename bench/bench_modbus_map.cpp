// Point maps: checking large maps, reading and importing point tables, planning a synchronisation.
#include "core/document/project.h"
#include "core/pointmap/modbus_map_sync.h"
#include "core/pointmap/modbus_map_table.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

ModbusMap singleRegisterMap(int count)
{
    ModbusMap map;
    map.points.reserve(count);
    for (int i = 0; i < count; ++i) {
        ModbusMapPoint point;
        point.key = QStringLiteral("K%1").arg(i);
        point.name = QStringLiteral("点%1").arg(i);
        point.address = i % 65536;
        point.area = i < 65536 ? QStringLiteral("hr") : QStringLiteral("ir");
        map.points.append(point);
    }
    return map;
}

// Target: 65,536 points in at most 50 ms, and 64k taking about 8 times as long as 8k.
void ModbusMapDiagnose(benchmark::State &state)
{
    const ModbusMap map = singleRegisterMap(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(map.diagnose());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ModbusMapDiagnose)->RangeMultiplier(8)->Range(1024, 65536)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

QByteArray vendorCsv(int rows)
{
    QByteArray csv = "名称,地址,数据类型,系数,单位,读写,备注\r\n";
    for (int i = 0; i < rows; ++i) {
        csv += "测点" + QByteArray::number(i) + ',' + QByteArray::number(40001 + 2 * i) + ",float32,0.1,kPa,R,"
            + "\"出口压力, 第 " + QByteArray::number(i) + " 路传感器读数\"\r\n";
    }
    return csv;
}

// Target: a 5 MB, 50,000-row table in at most 0.5 s.
void ModbusTableReadRows(benchmark::State &state)
{
    QByteArray csv = vendorCsv(50000);
    while (csv.size() < 5 * 1024 * 1024)
        csv += "填充,1,uint16,1,,R,\"padding text to reach the size of a real vendor table\"\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(ModbusTable::readRows(csv));
    state.SetBytesProcessed(state.iterations() * csv.size());
}
BENCHMARK(ModbusTableReadRows)->Unit(benchmark::kMillisecond);

// Target: 50,000 rows in at most 1 s.
void ModbusTableFromRows(benchmark::State &state)
{
    const QList<QStringList> rows = ModbusTable::readRows(vendorCsv(50000));
    for (auto _ : state) {
        QList<ModbusMapIssue> issues;
        benchmark::DoNotOptimize(ModbusTable::fromRows(rows, ModbusTableOptions(), nullptr, &issues));
    }
}
BENCHMARK(ModbusTableFromRows)->Unit(benchmark::kMillisecond);

// Target: 5,000 map points against 5,000 data points in at most 100 ms.
void ModbusPointSyncPlan(benchmark::State &state)
{
    const int count = int(state.range(0));
    const ModbusMap map = singleRegisterMap(count);
    Project project;
    QJsonArray points;
    for (int i = 0; i < count; ++i) {
        QJsonObject binding{{"parseMode", "Modbus"}, {"sourceCardId", "mb1"}, {"mbArea", "保持寄存器"}, {"mbRegIndex", i}};
        // Every third point is found by key, the others by name or location.
        if (i % 3 == 0)
            binding.insert(QStringLiteral("mbMapKey"), QStringLiteral("K%1").arg(i));
        points.append(QJsonObject{{"name", i % 3 == 1 ? QStringLiteral("点%1").arg(i) : QStringLiteral("P%1").arg(i)},
                                  {"binding", binding}});
    }
    project.logic.insert(QStringLiteral("points"), points);
    const DataRoute route{QStringLiteral("mb1"), QString()};
    for (auto _ : state)
        benchmark::DoNotOptimize(planModbusPointSync(project, map, route));
    state.SetComplexityN(count);
}
BENCHMARK(ModbusPointSyncPlan)->Arg(625)->Arg(5000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
