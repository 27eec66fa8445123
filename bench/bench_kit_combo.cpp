// Opening a combo box's drop-down (the click handler to the menu's first frame painted) with 20
// and 1,000 items, beside QComboBox::showPopup with the same items in the same run. Goals: 16 ms
// with 20 items, 100 ms with 1,000. Also building 100 boxes of 8 items each, as a canvas full of
// selectors does, beside as many plain QComboBox.
#include "kit/combo/combo_box.h"
#include "kit/menu/menu_action_list_widget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

QStringList benchComboRows(int count)
{
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("Data point %1 温度").arg(i));
    return rows;
}

void BM_ComboMenuOpen(benchmark::State &state)
{
    LumoraQt::ComboBox box;
    box.addItems(benchComboRows(int(state.range(0))));
    box.setCurrentIndex(int(state.range(0)) / 2);
    box.move(200, 100);
    box.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        box.showComboMenu();
        LumoraQt::ComboBoxMenu *menu = box.dropMenu();
        menu->repaint();
        state.PauseTiming();
        box.closeComboMenu();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComboMenuOpen)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_QComboBoxPopup(benchmark::State &state)
{
    QComboBox box;
    box.addItems(benchComboRows(int(state.range(0))));
    box.setCurrentIndex(int(state.range(0)) / 2);
    box.move(200, 100);
    box.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        box.showPopup();
        box.view()->window()->repaint();
        state.PauseTiming();
        box.hidePopup();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QComboBoxPopup)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

constexpr int kBuiltBoxes = 100;
constexpr int kBuiltItems = 8;

// Boxes of the type with their items and a current row, as a form fills them.
template <typename Box>
void buildBoxes(benchmark::State &state)
{
    const QStringList rows = benchComboRows(kBuiltItems);
    QWidget parent;
    for (auto _ : state) {
        for (int i = 0; i < kBuiltBoxes; ++i) {
            auto *box = new Box(&parent);
            box->addItems(rows);
            box->setCurrentIndex(kBuiltItems / 2);
        }
        state.PauseTiming();
        qDeleteAll(parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_ComboBuild(benchmark::State &state)
{
    buildBoxes<LumoraQt::ComboBox>(state);
}
BENCHMARK(BM_ComboBuild)->Unit(benchmark::kMillisecond);

void BM_QComboBoxBuild(benchmark::State &state)
{
    buildBoxes<QComboBox>(state);
}
BENCHMARK(BM_QComboBoxBuild)->Unit(benchmark::kMillisecond);

} // namespace
