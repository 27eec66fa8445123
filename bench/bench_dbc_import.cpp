// The DBC point import on a file of 2,000 messages of 10 signals (20,000 preview rows): building the
// preview, beside reading and parsing the same file (the preview may cost at most four such reads)
// and beside the least plain Qt needs for the same table (a dialog whose QTableWidget gets the
// same 20,000 rows of eight texts, the first checkable), opening until the shown table has
// measured its rows, and one search keystroke over every row.
#include "bench/dbc_fixture.h"
#include "core/can/dbc.h"
#include "core/document/project.h"
#include "core/protocol/data_route.h"
#include "designer/can/can_sources.h"
#include "designer/commands/project_edits.h"
#include "designer/import/dbc_point_import_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

using namespace tmsl;

namespace {

// The generated messages of the fixture, each with 10 signals instead of 16 and no attributes.
QByteArray importDbcText()
{
    QByteArray text = "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: ECU GW\n\n";
    for (int m = 0; m < 2000; ++m) {
        text += "BO_ " + QByteArray::number(bench::generatedDbcNumber(m)) + " M" + QByteArray::number(m) + ": 8 ECU\n";
        for (int s = 0; s < 10; ++s)
            text += " SG_ S" + QByteArray::number(s) + " : " + QByteArray::number(s * 4)
                + "|4@1+ (0.5,-10) [-10|-2.5] \"V\" GW\n";
        text += '\n';
    }
    return text;
}

// A project folder with the file and one CAN card that uses it, the cache already holding it.
struct ImportBench {
    QTemporaryDir dir;
    Project project;
    QWidget window;

    ImportBench()
    {
        QFile file(dir.filePath(QStringLiteral("big.dbc")));
        if (file.open(QIODevice::WriteOnly))
            file.write(importDbcText());
        file.close();
        project.filePath = dir.filePath(QStringLiteral("bench.qdsn"));
        project.widgets = QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("CanConfigCard")},
                                                 {QStringLiteral("id"), QStringLiteral("can1")},
                                                 {QStringLiteral("properties"),
                                                  QJsonObject{{QStringLiteral("dbcFile"), QStringLiteral("big.dbc")}}}}};
        designerCanDatabase(&project, QStringLiteral("big.dbc"));
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1280, 860);
        window.show();
        QApplication::processEvents();
    }
    QString path() const { return dir.filePath(QStringLiteral("big.dbc")); }

    // Opens the import and runs step once the dialog's own event loop runs (after the shown
    // table measured its row heights when settle), then cancels it.
    void open(const std::function<void(QDialog *)> &step, bool settle = true)
    {
        const ProjectEdits edits{[this] { return project; }, [](const std::function<void(Project &)> &, const QString &) {}};
        QTimer::singleShot(0, &window, [this, step, settle] {
            auto *dialog = window.findChild<QDialog *>(QStringLiteral("dbcPointImportDialog"));
            if (!dialog)
                return;
            if (settle)
                QApplication::processEvents();
            step(dialog);
            dialog->reject();
        });
        importDbcPoints(edits, DataRoute{QStringLiteral("can1"), QString()}, &window);
    }
};

void loadDbcFile(benchmark::State &state)
{
    ImportBench bench;
    for (auto _ : state) {
        auto database = Dbc::load(bench.path());
        benchmark::DoNotOptimize(database);
    }
}
BENCHMARK(loadDbcFile)->Unit(benchmark::kMillisecond);

// The floor: a plain dialog and table filled with the preview's rows, texts made as the preview
// makes them from the parsed file.
void plainTableFloor(benchmark::State &state)
{
    ImportBench bench;
    const auto database = Dbc::load(bench.path());
    if (!database) {
        state.SkipWithError("the DBC file did not load");
        return;
    }
    for (auto _ : state) {
        QDialog dialog(&bench.window);
        auto *table = new QTableWidget(&dialog);
        table->setColumnCount(8);
        int rows = 0;
        for (const CanMessageDef &message : database->messages)
            rows += int(message.signalDefs.size());
        table->setRowCount(rows);
        int row = 0;
        for (const CanMessageDef &message : database->messages) {
            for (const CanSignalDef &signal : message.signalDefs) {
                auto *check = new QTableWidgetItem(message.name);
                check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
                check->setCheckState(Qt::Checked);
                table->setItem(row, 0, check);
                table->setItem(row, 1, new QTableWidgetItem(signal.name));
                table->setItem(row, 2, new QTableWidgetItem(message.name + QLatin1Char('.') + signal.name));
                table->setItem(row, 3, new QTableWidgetItem(signal.unit));
                table->setItem(row, 4, new QTableWidgetItem(QStringLiteral("%1 / %2").arg(QString::number(signal.startBit),
                                                                                        QString::number(signal.length))));
                table->setItem(row, 5, new QTableWidgetItem(signal.name));
                table->setItem(row, 6, new QTableWidgetItem(message.name));
                table->setItem(row, 7, new QTableWidgetItem(QStringLiteral("待导入")));
                ++row;
            }
        }
        benchmark::DoNotOptimize(table->rowCount());
    }
}
BENCHMARK(plainTableFloor)->Unit(benchmark::kMillisecond);

int previewRows(QDialog *dialog)
{
    return dialog->findChild<QTableWidget *>(QStringLiteral("dbcImportSignals"))->rowCount();
}

// Building the dialog and its 20,000 rows until its modal loop runs, then closing it.
void populate(benchmark::State &state)
{
    ImportBench bench;
    int rows = 0;
    for (auto _ : state)
        bench.open([&rows](QDialog *dialog) { rows = previewRows(dialog); }, false);
    state.counters["rows"] = rows;
}
BENCHMARK(populate)->Unit(benchmark::kMillisecond);

// The same until the shown table has also measured the heights of its wrapped rows, as the user
// waits for it.
void openUntilLaidOut(benchmark::State &state)
{
    ImportBench bench;
    int rows = 0;
    for (auto _ : state)
        bench.open([&rows](QDialog *dialog) { rows = previewRows(dialog); });
    state.counters["rows"] = rows;
}
BENCHMARK(openUntilLaidOut)->Unit(benchmark::kMillisecond);

// One changed search text: every row shown or hidden again and the count updated.
void searchKeystroke(benchmark::State &state)
{
    ImportBench bench;
    bench.open([&state](QDialog *dialog) {
        auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("dbcImportSearch"));
        int keystroke = 0;
        for (auto _ : state)
            search->setText(keystroke++ % 2 == 0 ? QStringLiteral("m1999.s") : QStringLiteral("m1999.s9"));
    });
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
