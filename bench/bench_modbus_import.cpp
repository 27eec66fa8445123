// The Modbus point table import dialog with a 5,000-point table of which half are already in the
// project: re-planning and refilling the preview, beside core's planner alone on the same map, and
// one search keystroke.
#include "core/document/project.h"
#include "core/pointmap/modbus_map_sync.h"
#include "core/pointmap/modbus_map_table.h"
#include "designer/commands/project_edits.h"
#include "designer/import/modbus_point_import_dialog.h"
#include "widgets/file_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

using namespace tmsl;

namespace {

constexpr int kTablePoints = 5000;
const DataRoute kRoute{QStringLiteral("rtu"), QString()};

QByteArray tableBytes()
{
    QByteArray bytes = "名称,地址,数据类型,单位,分类\n";
    for (int i = 0; i < kTablePoints; ++i)
        bytes += QStringLiteral("测点%1,%2,float32,kPa,组%3\n").arg(i).arg(2 * i).arg(i / 100).toUtf8();
    return bytes;
}

// The card and the first half of the table's points as the import would have written them.
Project importProject()
{
    Project project;
    project.widgets = QJsonArray{QJsonObject{{"id", "rtu"}, {"type", "SerialConfigCard"},
                                             {"properties", QJsonObject{{"defaultParser", "modbus"}}}}};
    const std::optional<ModbusMap> map = ModbusTable::fromRows(ModbusTable::readRows(tableBytes()), {});
    QJsonArray points;
    for (int i = 0; map && i < kTablePoints / 2; ++i)
        points.append(mergedPoint(QJsonObject(), map->points.at(i).name, map->points.at(i), map->device, kRoute));
    project.logic.insert(QLatin1StringView("points"), points);
    return project;
}

// Opens the dialog over a window, reads the table file through the browse button and runs work
// inside the dialog's modal loop.
void inImportDialog(benchmark::State &state, const std::function<void(QDialog *)> &work)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("points.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(tableBytes()) < 0) {
        state.SkipWithError("cannot write the table");
        return;
    }
    file.close();
    fileDialogs().openFileName = [&path](QWidget *, const QString &, const QString &, const QString &) {
        return path;
    };
    Project project = importProject();
    ProjectEdits edits;
    edits.snapshot = [&project] { return project; };
    edits.apply = [&project](const std::function<void(Project &)> &edit, const QString &) { edit(project); };

    QWidget window;
    window.resize(1300, 860);
    window.show();
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = window.findChild<QDialog *>(QStringLiteral("modbusPointImportDialog"));
        if (!dialog || !dialog->isVisible() || ran)
            return;
        ran = true;
        poll.stop();
        if (auto *browse = dialog->findChild<QAbstractButton *>(QStringLiteral("browseModbusMap")))
            browse->click();
        work(dialog);
        dialog->reject();
    });
    poll.start();
    importModbusPoints(edits, kRoute, &window);
    fileDialogs().openFileName = {};
    if (!ran)
        state.SkipWithError("the dialog did not open");
}

// Target: the preview of 5,000 points re-planned and refilled in at most 500 ms.
void Rebuild(benchmark::State &state)
{
    inImportDialog(state, [&state](QDialog *dialog) {
        auto *keepGroups = dialog->findChild<QCheckBox *>(QStringLiteral("modbusKeepGroup"));
        for (auto _ : state)
            keepGroups->toggle();
        state.SetItemsProcessed(state.iterations() * kTablePoints);
    });
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);

// The peer: core's planner alone on the same project and map, with findings collected.
void PlanFloor(benchmark::State &state)
{
    const Project project = importProject();
    const std::optional<ModbusMap> map = ModbusTable::fromRows(ModbusTable::readRows(tableBytes()), {});
    if (!map) {
        state.SkipWithError("no map");
        return;
    }
    for (auto _ : state) {
        QString error;
        QList<ModbusMapIssue> issues;
        benchmark::DoNotOptimize(planModbusPointSync(project, *map, kRoute, &error, &issues));
    }
    state.SetItemsProcessed(state.iterations() * kTablePoints);
}
BENCHMARK(PlanFloor)->Unit(benchmark::kMillisecond);

// Target: one search keystroke over 5,000 rows in at most 50 ms.
void SearchKeystroke(benchmark::State &state)
{
    inImportDialog(state, [&state](QDialog *dialog) {
        auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("modbusImportSearch"));
        bool longer = false;
        for (auto _ : state) {
            search->setText(longer ? QStringLiteral("测点12") : QStringLiteral("测点1"));
            longer = !longer;
        }
    });
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
