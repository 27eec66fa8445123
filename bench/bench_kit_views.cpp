// The kit's item views: a full viewport paint of a 30-row × 6-column TableWidget into an image
// beside a plain QTableWidget with QStyledItemDelegate and the same data (goal: at most 5 ms);
// the same paint over 100 and 100,000 model rows (goal: within 20 %, painting scales with the
// visible rows only); and scrolling 10,000-row ListView and TableWidget one wheel notch per frame
// (engine step plus repaint; goal: every frame within 16.7 ms, reported as "max_ms") beside a
// plain QListView with the smooth-scroll delegate, so the kit delegates' share shows.
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/view/item_views.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace LumoraQt;

namespace {

constexpr int kViewsColumns = 6;
// 30 rows of 38 px under a 33 px header, with a little spare.
constexpr int kViewsHeight = 30 * 38 + 36;

void viewsFill(QTableWidget *table, int rows)
{
    table->setColumnCount(kViewsColumns);
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < kViewsColumns; ++column)
            table->setItem(row, column, new QTableWidgetItem(QStringLiteral("R%1 C%2 温度").arg(row).arg(column)));
}

void viewsShow(QAbstractItemView *view, int height)
{
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(900, height);
    view->show();
    QApplication::processEvents();
}

void viewsPaint(benchmark::State &state, QAbstractItemView *view)
{
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        view->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_KitTablePaint(benchmark::State &state)
{
    auto table = std::make_unique<TableWidget>();
    viewsFill(table.get(), int(state.range(0)));
    viewsShow(table.get(), kViewsHeight);
    table->selectRow(3);
    viewsPaint(state, table.get());
}
BENCHMARK(BM_KitTablePaint)->Arg(30)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainTablePaint(benchmark::State &state)
{
    auto table = std::make_unique<QTableWidget>();
    table->setItemDelegate(new QStyledItemDelegate(table.get()));
    table->verticalHeader()->setDefaultSectionSize(38);
    viewsFill(table.get(), 30);
    viewsShow(table.get(), kViewsHeight);
    table->selectRow(3);
    viewsPaint(state, table.get());
}
BENCHMARK(BM_PlainTablePaint)->Unit(benchmark::kMillisecond);

void viewsNotch(QWidget *viewport)
{
    const QPointF position(200, 300);
    QWheelEvent wheel(position, viewport->mapToGlobal(position), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// One notch and one frame per iteration; back to the top at the end of the rows.
void viewsScrollFrames(benchmark::State &state, QAbstractItemView *view, SmoothScrollEngine *engine)
{
    QScrollBar *bar = view->verticalScrollBar();
    double worstMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        viewsNotch(view->viewport());
        engine->step();
        view->viewport()->repaint();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
    }
    state.counters["max_ms"] = worstMs;
}

QStringList viewsRows()
{
    QStringList rows;
    rows.reserve(10000);
    for (int row = 0; row < 10000; ++row)
        rows.append(QStringLiteral("Row %1 温度 %2 °C").arg(row).arg(20 + row % 7));
    return rows;
}

void BM_KitListScrollFrame(benchmark::State &state)
{
    QStringListModel model(viewsRows());
    auto view = std::make_unique<ListView>();
    view->setModel(&model);
    viewsShow(view.get(), 600);
    // Frames are driven here, one per iteration, instead of by the engine's 16 ms timer.
    view->scrollDelegate()->verticalEngine()->timer()->stop();
    viewsScrollFrames(state, view.get(), view->scrollDelegate()->verticalEngine());
}
BENCHMARK(BM_KitListScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_KitTableScrollFrame(benchmark::State &state)
{
    auto table = std::make_unique<TableWidget>();
    viewsFill(table.get(), 10000);
    viewsShow(table.get(), 600);
    table->scrollDelegate()->verticalEngine()->timer()->stop();
    viewsScrollFrames(state, table.get(), table->scrollDelegate()->verticalEngine());
}
BENCHMARK(BM_KitTableScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainListScrollFrame(benchmark::State &state)
{
    QStringListModel model(viewsRows());
    auto view = std::make_unique<QListView>();
    view->setModel(&model);
    auto *delegate = new SmoothScrollDelegate(view.get());
    viewsShow(view.get(), 600);
    delegate->verticalEngine()->timer()->stop();
    viewsScrollFrames(state, view.get(), delegate->verticalEngine());
}
BENCHMARK(BM_PlainListScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
