// Opening a date picker's panel (from the click to the first frame painted; its year column lists
// 201 years twice) beside a plain pop-up holding three QListWidgets with the same texts, and one
// paint of the panel's band per scroll step. Goals: the panel opens within 16 ms; a band paint
// takes at most 1 ms.
#include "kit/picker/cycle_list_widget.h"
#include "kit/picker/date_picker.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

void clickPickerFace(QWidget *picker)
{
    const QPointF inside(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, inside, picker->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picker, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, picker->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picker, &release);
}

void BM_DatePickerPanelOpen(benchmark::State &state)
{
    QWidget window;
    auto *picker = new LumoraQt::DatePicker(&window);
    picker->setDate(QDate(2024, 3, 15));
    picker->move(300, 400);
    window.resize(800, 900);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        clickPickerFace(picker);
        LumoraQt::PickerPanel *panel = picker->panel();
        panel->repaint();
        state.PauseTiming();
        delete panel;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DatePickerPanelOpen)->Unit(benchmark::kMillisecond);

void BM_PlainListsPopupOpen(benchmark::State &state)
{
    LumoraQt::DatePicker source;
    QList<QStringList> columns;
    for (int position = 0; position < 3; ++position)
        columns.append(source.columnButton(position)->items());
    for (auto _ : state) {
        auto *popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        auto *row = new QHBoxLayout(popup);
        for (const QStringList &texts : std::as_const(columns)) {
            auto *list = new QListWidget(popup);
            // Twice, as a cycling column holds them.
            list->addItems(texts);
            list->addItems(texts);
            list->setCurrentRow(texts.size());
            row->addWidget(list);
        }
        popup->move(200, 200);
        popup->show();
        popup->repaint();
        state.PauseTiming();
        delete popup;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainListsPopupOpen)->Unit(benchmark::kMillisecond);

void BM_ItemMaskPaint(benchmark::State &state)
{
    LumoraQt::PickerPanel panel;
    QStringList numbers;
    for (int value = 0; value < 60; ++value)
        numbers.append(QString::number(value));
    for (int column = 0; column < 3; ++column)
        panel.addColumn(numbers, 80);
    panel.setValue({QStringLiteral("8"), QStringLiteral("30"), QStringLiteral("15")});
    panel.exec(QPoint(200, 200), false);
    QCoreApplication::processEvents();
    LumoraQt::ItemMaskWidget *band = panel.itemMaskWidget();
    QPixmap target(band->size());
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A column half-way through a step, so two rows lie under the band.
        panel.column(step % 3)->verticalScrollBar()->setValue(37 * 20 + (step % 37));
        ++step;
        state.ResumeTiming();
        band->render(&target);
    }
}
BENCHMARK(BM_ItemMaskPaint)->Unit(benchmark::kMicrosecond);

} // namespace
