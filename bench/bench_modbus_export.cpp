// The Modbus point table export: from a project's data points to a written CSV table, beside core's
// CSV writer alone on the same map, so that the export's own share shows.
#include "core/document/project.h"
#include "core/pointmap/modbus_map_sync.h"
#include "designer/import/modbus_table_export.h"
#include "widgets/file_dialogs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

constexpr int kExportedPoints = 10000;

// One card, one slave: the export asks no chooser, only the (answered) save dialog.
Project exportProject(int count)
{
    Project project;
    project.widgets = QJsonArray{QJsonObject{{"id", "rtu"}, {"type", "SerialConfigCard"},
                                             {"properties", QJsonObject{{"modbusSlave", 3}}}}};
    QJsonArray points;
    for (int i = 0; i < count; ++i) {
        const QJsonObject binding{{"parseMode", "Modbus"}, {"sourceCardId", "rtu"}, {"mbRegIndex", 2 * i},
                                  {"mbDataType", "float32"}, {"mbScale", 0.1}};
        points.append(QJsonObject{{"name", QStringLiteral("测点%1").arg(i)}, {"unit", "kPa"},
                                  {"group", QStringLiteral("组%1").arg(i / 100)}, {"binding", binding}});
    }
    project.logic.insert(QLatin1StringView("points"), points);
    return project;
}

// Target: 10,000 points extracted and written as CSV in at most 300 ms.
void ExportCsv(benchmark::State &state)
{
    QTemporaryDir folder;
    const Project project = exportProject(kExportedPoints);
    const QString path = folder.filePath(QStringLiteral("points.csv"));
    fileDialogs().saveFileNameWithFilter = [&path](QWidget *, const QString &, const QString &, const QString &,
                                                   QString *) { return path; };
    for (auto _ : state) {
        if (!exportModbusPoints(project, DataRoute{}, nullptr))
            state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kExportedPoints);
}
BENCHMARK(ExportCsv)->Unit(benchmark::kMillisecond);

// The peer: the same map's CSV written by core alone.
void SaveCsvFloor(benchmark::State &state)
{
    QTemporaryDir folder;
    const std::optional<ModbusMap> map =
        extractModbusMapFromProject(exportProject(kExportedPoints), DataRoute{QStringLiteral("rtu"), QString()});
    if (!map) {
        state.SkipWithError("no map");
        return;
    }
    const QString path = folder.filePath(QStringLiteral("points.csv"));
    for (auto _ : state) {
        if (!map->saveCsv(path))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kExportedPoints);
}
BENCHMARK(SaveCsvFloor)->Unit(benchmark::kMillisecond);

} // namespace
