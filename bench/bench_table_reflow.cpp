// One row-height reflow of a shown 1,000-row × 4-column list table with wrapped texts of 20 to
// 200 characters (goal: at most 150 ms), beside Qt's own QTableView::resizeRowsToContents() on
// the same table (goal: the reflow is not slower). A live capture table gains about 1,000 rows a
// second, which is why the table reflows at most once per event-loop pass. The same reflow of a
// 20,000-row table (goal: one frame, 16.7 ms) measures only the rows near the viewport, so it
// costs what the 1,000-row one does.
#include "kit/view/item_views.h"
#include "widgets/ui_helpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int reflowRows = 1000;
constexpr int reflowColumns = 4;

QString reflowText(std::mt19937 &random)
{
    static const QStringList words = {QStringLiteral("pump"),     QStringLiteral("压力"),   QStringLiteral("outlet"),
                                      QStringLiteral("温度传感器"), QStringLiteral("valve"), QStringLiteral("0x1A2B"),
                                      QStringLiteral("报警"),     QStringLiteral("Modbus"), QStringLiteral("寄存器")};
    const int length = std::uniform_int_distribution<int>(20, 200)(random);
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty())
            text += u' ';
        text += words.at(std::uniform_int_distribution<int>(0, int(words.size()) - 1)(random));
    }
    return text.left(length);
}

struct ReflowTable {
    std::unique_ptr<LumoraQt::TableWidget> table = std::make_unique<LumoraQt::TableWidget>();
    QTimer *reflowTimer = nullptr;

    explicit ReflowTable(int rows = reflowRows)
    {
        std::mt19937 random(20240611);
        table->setAttribute(Qt::WA_DontShowOnScreen);
        table->setColumnCount(reflowColumns);
        table->setRowCount(rows);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < reflowColumns; ++column)
                table->setItem(row, column, new QTableWidgetItem(reflowText(random)));
        tmsl::configureTablePanel(table.get(), 32);
        table->resize(1000, 700);
        table->show();
        QApplication::processEvents();
        QObject *watcher = table->findChild<QObject *>(QStringLiteral("_tmslWordWrapWatcher"));
        reflowTimer = watcher ? watcher->findChild<QTimer *>() : nullptr;
    }

    // Column widths that alternate between two sets, so every pass changes the row heights.
    void changeWidths(bool wide)
    {
        for (int column = 0; column < reflowColumns; ++column)
            table->setColumnWidth(column, wide ? 240 : 190);
    }
};

void reflowAfterWidthChanges(benchmark::State &state, int rows)
{
    ReflowTable ground(rows);
    if (!ground.reflowTimer) {
        state.SkipWithError("no word-wrap watcher");
        return;
    }
    bool wide = false;
    for (auto _ : state) {
        state.PauseTiming();
        ground.reflowTimer->blockSignals(true);
        ground.changeWidths(wide = !wide);
        QApplication::processEvents();
        ground.reflowTimer->blockSignals(false);
        state.ResumeTiming();
        ground.reflowTimer->start();
        QApplication::processEvents();
    }
}

void BM_WordWrapReflow(benchmark::State &state)
{
    reflowAfterWidthChanges(state, reflowRows);
}
BENCHMARK(BM_WordWrapReflow)->Unit(benchmark::kMillisecond);

void BM_WordWrapReflowManyRows(benchmark::State &state)
{
    reflowAfterWidthChanges(state, 20000);
}
BENCHMARK(BM_WordWrapReflowManyRows)->Unit(benchmark::kMillisecond);

void BM_ResizeRowsToContents(benchmark::State &state)
{
    ReflowTable ground;
    if (ground.reflowTimer)
        ground.reflowTimer->blockSignals(true);
    bool wide = false;
    for (auto _ : state) {
        state.PauseTiming();
        ground.changeWidths(wide = !wide);
        QApplication::processEvents();
        state.ResumeTiming();
        ground.table->resizeRowsToContents();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ResizeRowsToContents)->Unit(benchmark::kMillisecond);

} // namespace
