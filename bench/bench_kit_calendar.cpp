// Opening the kit calendars from a picker click to the first painted frame, beside a
// QCalendarWidget shown as a plain pop-up, and one month scroll of the calendar view (42 cells
// rewritten and re-polished). Goal: each at most 16 ms.
#include "kit/calendar/calendar_picker.h"
#include "kit/calendar/calendar_view.h"
#include "kit/calendar/fast_calendar_view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

QWidget *openedTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && (qobject_cast<LumoraQt::CalendarView *>(widget)
                                    || widget->findChild<LumoraQt::FastCalendarView *>()))
            return widget;
    }
    return nullptr;
}

template <typename Picker>
void benchPickerOpen(benchmark::State &state)
{
    QWidget window;
    window.resize(600, 600);
    auto *picker = new Picker(&window);
    picker->setGeometry(40, 40, 160, 33);
    picker->setDate(QDate(2024, 5, 10));
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        picker->click();
        QWidget *popup = openedTopLevel();
        if (!popup) {
            state.SkipWithError("no calendar opened");
            break;
        }
        popup->repaint();
        state.PauseTiming();
        popup->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_CalendarPickerOpen(benchmark::State &state)
{
    benchPickerOpen<LumoraQt::CalendarPicker>(state);
}
BENCHMARK(BM_CalendarPickerOpen)->Unit(benchmark::kMillisecond);

void BM_FastCalendarPickerOpen(benchmark::State &state)
{
    benchPickerOpen<LumoraQt::FastCalendarPicker>(state);
}
BENCHMARK(BM_FastCalendarPickerOpen)->Unit(benchmark::kMillisecond);

void BM_QCalendarWidgetPopupOpen(benchmark::State &state)
{
    for (auto _ : state) {
        auto *popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(popup);
        auto *calendar = new QCalendarWidget(popup);
        calendar->setSelectedDate(QDate(2024, 5, 10));
        layout->addWidget(calendar);
        popup->move(40, 80);
        popup->show();
        popup->repaint();
        state.PauseTiming();
        popup->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QCalendarWidgetPopupOpen)->Unit(benchmark::kMillisecond);

// One page of the day view forward, without its slide: the refresh and the re-polish of the cells.
void BM_CalendarMonthScroll(benchmark::State &state)
{
    LumoraQt::CalendarView view(nullptr, false);
    view.setDate(QDate(2024, 5, 10));
    view.show();
    QCoreApplication::processEvents();
    int month = 0;
    for (auto _ : state) {
        view.scrollToDate(QDate(2024, 5, 1).addMonths(++month % 24));
        view.repaint();
    }
}
BENCHMARK(BM_CalendarMonthScroll)->Unit(benchmark::kMillisecond);

} // namespace
