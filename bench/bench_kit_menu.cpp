// Opening a kit menu and building a long one, each beside a plain QMenu with the same actions.
// Goal: a 20-row menu opens (exec to first frame painted) within 16 ms.
#include "kit/icon.h"
#include "kit/menu/round_menu.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

#include <benchmark/benchmark.h>

namespace {

// The owner is the parent of the actions and deletes them with itself, so the returned list must
// not outlive it.
QList<QAction *> benchMenuActions(QObject *owner, int count)
{
    QList<QAction *> actions;
    const QIcon copy = LumoraQt::icon(LumoraQt::LumoraIcon::Copy);
    for (int i = 0; i < count; ++i) {
        auto *action = new QAction(copy, QStringLiteral("Action %1 动作").arg(i), owner);
        // The letters repeat after 26 rows: row 27 gives 27 % 26 = 1, so Ctrl+Shift+B again.
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_A + i % 26)));
        actions.append(action);
    }
    return actions;
}

// The menu and its actions are built once before the loop, so each pass times reopening the same
// menu.
void BM_RoundMenuOpen20(benchmark::State &state)
{
    LumoraQt::RoundMenu menu;
    menu.addActions(benchMenuActions(&menu, 20));
    for (auto _ : state) {
        menu.exec(QPoint(100, 100), false, LumoraQt::MenuAnimationType::None);
        menu.repaint();
        // The rows are drawn on the view's viewport, a widget of its own, so it is repainted too
        // before the clock stops.
        menu.view()->viewport()->repaint();
        state.PauseTiming();
        menu.close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoundMenuOpen20)->Unit(benchmark::kMillisecond);

void BM_QMenuOpen20(benchmark::State &state)
{
    QMenu menu;
    menu.addActions(benchMenuActions(&menu, 20));
    for (auto _ : state) {
        // popup() returns at once, while QMenu::exec() would block in its own event loop until the
        // menu closes.
        menu.popup(QPoint(100, 100));
        menu.repaint();
        state.PauseTiming();
        menu.close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QMenuOpen20)->Unit(benchmark::kMillisecond);

void BM_RoundMenuBuild1000(benchmark::State &state)
{
    for (auto _ : state) {
        // Made inside the loop, so the time covers creating the 1,000 actions and also destroying
        // them with the menu at the end of the pass.
        LumoraQt::RoundMenu menu;
        menu.addActions(benchMenuActions(&menu, 1000));
        menu.adjustSize();
        benchmark::DoNotOptimize(menu.size());
    }
}
BENCHMARK(BM_RoundMenuBuild1000)->Unit(benchmark::kMillisecond);

void BM_QMenuBuild1000(benchmark::State &state)
{
    for (auto _ : state) {
        QMenu menu;
        menu.addActions(benchMenuActions(&menu, 1000));
        menu.adjustSize();
        benchmark::DoNotOptimize(menu.size());
    }
}
BENCHMARK(BM_QMenuBuild1000)->Unit(benchmark::kMillisecond);

} // namespace
