// One flush of the project data monitor with 1,000 of 5,000 rows changed (goal: at most 16 ms,
// one frame; the window gathers changes for 150 ms), beside bare setText calls on the same cells
// of a plain table of the same size.
#include "kit/view/item_views.h"
#include "runtime/project_data.h"
#include "widgets/project_data_view.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Feeds samples into a ProjectData, lets its monitor window gather them and times only the handler
// behind the window's flush timer, which is looked up among the window's children and fired by
// hand. Sampling and evaluating run with the clock paused. The second benchmark writes four texts
// in each of the same 1,000 rows of a seven-column table, as a yardstick for the cell updates
// alone.
constexpr int monitorRows = 5000;
constexpr int changedRows = 1000;

QString pointName(int i)
{
    return QStringLiteral("point_%1").arg(i);
}

QJsonObject monitorLogic()
{
    // The binding key equals the point name, and i % 20 spreads the points over 20 groups of 250.
    QJsonArray points;
    for (int i = 0; i < monitorRows; ++i) {
        points.append(QJsonObject{{"name", pointName(i)},
                                  {"unit", "kPa"},
                                  {"group", QStringLiteral("group %1").arg(i % 20)},
                                  {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", pointName(i)}}}});
    }
    return QJsonObject{{"points", points}};
}

// The monitor's flush timer: its only single-shot timer of 150 ms.
QTimer *flushTimerOf(QWidget *window)
{
    // Nested children are searched too; a null result makes the benchmark skip with an error.
    for (QTimer *timer : window->findChildren<QTimer *>()) {
        if (timer->isSingleShot() && timer->interval() == 150)
            return timer;
    }
    return nullptr;
}

void BM_MonitorFlush(benchmark::State &state)
{
    const QJsonObject logic = monitorLogic();
    auto data = std::make_unique<tmsl::ProjectData>();
    data->configure(logic, QString());
    data->evaluate();
    tmsl::openProjectDataMonitor(logic, data.get(), nullptr);
    QWidget *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("projectDataMonitor") && widget->isVisible())
            window = widget;
    }
    QTimer *timer = window ? flushTimerOf(window) : nullptr;
    if (!timer) {
        state.SkipWithError("no monitor flush timer");
        return;
    }
    tmsl::DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.endpoint = QStringLiteral("127.0.0.1:502");
    source.streamId = tmsl::nextDataStream();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        // The stride is 5000 / 1000 = 5, so rows 0, 5, up to 4995 change. Values move by 10 and
        // the quality flips each round: row 15 (i = 3) gets 13 as Valid, then 23 as Old.
        for (int i = 0; i < changedRows; ++i)
            data->setSample(pointName(i * (monitorRows / changedRows)), round * 10 + i, source,
                            round % 2 ? tmsl::DataQuality::Valid : tmsl::DataQuality::Old);
        data->evaluate();
        // Stopped so that the pending 150 ms timeout cannot flush these changes outside the timed
        // part.
        timer->stop();
        state.ResumeTiming();
        // Emits the signal by name; directly connected slots run before this returns and so are
        // timed.
        QMetaObject::invokeMethod(timer, "timeout");
    }
    // The window was given a raw pointer to data, so it closes before data is destroyed.
    window->close();
    data.reset();
    QApplication::processEvents();
}
BENCHMARK(BM_MonitorFlush)->Unit(benchmark::kMillisecond);

void BM_BareSetText(benchmark::State &state)
{
    LumoraQt::TableWidget table;
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.setColumnCount(7);
    table.setRowCount(monitorRows);
    // item() returns null for a cell never set, so each cell needs an item before the timed
    // setText calls.
    for (int row = 0; row < monitorRows; ++row)
        for (int column = 0; column < 7; ++column)
            table.setItem(row, column, new QTableWidgetItem);
    table.resize(1000, 500);
    table.show();
    QApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < changedRows; ++i) {
            const int row = i * (monitorRows / changedRows);
            table.item(row, 1)->setText(QString::number(round * 10 + i));
            table.item(row, 3)->setText(round % 2 ? QStringLiteral("有效") : QStringLiteral("旧值"));
            table.item(row, 4)->setText(QStringLiteral("tcp1 · 127.0.0.1:502 · %1").arg(pointName(row)));
            table.item(row, 5)->setText(QStringLiteral("12:00:%1.000").arg(round % 60, 2, 10, QLatin1Char('0')));
        }
    }
}
BENCHMARK(BM_BareSetText)->Unit(benchmark::kMillisecond);

} // namespace
