// The alarm list's rebuild, offscreen: refresh() with 200 active alarms in current mode (goal:
// within one 16 ms frame) and with 2,000 history records in history mode (it runs again on every
// keystroke of the filter), each beside a plain QTableWidget filled with the same texts (goal: at
// most 1.5 times that fill). The history rebuild runs once more with every filter set (keyword,
// level, event and a relative time range), within the same goal.
#include "core/document/project.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/view/item_views.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "widgets/alarm_widgets.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int alarmCount = 200;

// 200 alarms on one parameter; five raise-and-clear cycles leave 2,000 history records.
struct AlarmGround {
    std::unique_ptr<tmsl::RuntimeContext> context;
    std::unique_ptr<tmsl::HmiWidget> list;

    explicit AlarmGround(bool history)
    {
        // The history files go to a folder of the benchmark's own, which outlives the history
        // writer's last save at exit.
        static QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        QJsonArray alarms;
        for (int i = 0; i < alarmCount; ++i)
            alarms.append(QJsonObject{{"id", QStringLiteral("bms_alarm_%1").arg(i, 3, 10, QLatin1Char('0'))},
                                      {"text", QStringLiteral("电池簇 %1 单体过压 Cell overvoltage").arg(i)},
                                      {"level", 1 + i % 3},
                                      {"condition", QStringLiteral("T[\"p\"] > 0")}});
        tmsl::Project project;
        project.logic = QJsonObject{{"id", "bench-alarm-list"},
                                    {"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 0}}}},
                                    {"alarms", alarms}};
        context = std::make_unique<tmsl::RuntimeContext>();
        context->setBell([] {});
        context->configureData(project);
        context->setActive(true);
        tmsl::ProjectData *data = context->projectData();
        for (int cycle = 0; cycle < (history ? 5 : 0); ++cycle) {
            data->setParameter("p", "1");
            data->setParameter("p", "0");
        }
        data->setParameter("p", "1");
        list.reset(tmsl::buildHmiWidget("AlarmList", {}, nullptr, {}));
        list->resize(900, 600);
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->show();
        list->attach(context.get());
        if (history)
            list->findChild<LumoraQt::ComboBox *>("alarmMode")->setCurrentIndex(1);
        QApplication::processEvents();
    }
    ~AlarmGround() { list.reset(); }

    LumoraQt::TableWidget *table() const { return list->findChild<LumoraQt::TableWidget *>("alarmTable"); }
};

void runRefresh(benchmark::State &state, bool history)
{
    AlarmGround ground(history);
    auto *list = static_cast<tmsl::AlarmListWidget *>(ground.list.get());
    const int expectedRows = history ? 2000 : alarmCount;
    if (ground.table()->rowCount() < expectedRows) {
        state.SkipWithError("the list holds fewer rows than expected");
        return;
    }
    for (auto _ : state)
        list->refresh();
    state.counters["rows"] = ground.table()->rowCount();
}

// History mode with every filter set: each record goes through the whole predicate.
void BM_RefreshHistoryFiltered(benchmark::State &state)
{
    AlarmGround ground(true);
    auto *list = static_cast<tmsl::AlarmListWidget *>(ground.list.get());
    list->findChild<LumoraQt::SearchLineEdit *>("alarmFilterKeyword")->setText(QStringLiteral(" CELL "));
    list->findChild<LumoraQt::ComboBox *>("alarmFilterLevel")->setCurrentIndex(2);
    list->findChild<LumoraQt::ComboBox *>("alarmFilterEvent")->setCurrentIndex(1);
    list->findChild<LumoraQt::ComboBox *>("alarmFilterTimeRange")->setCurrentIndex(3);
    if (ground.table()->rowCount() == 0) {
        state.SkipWithError("the filters left no rows");
        return;
    }
    for (auto _ : state)
        list->refresh();
    state.counters["rows"] = ground.table()->rowCount();
}

// The same texts into a plain table: cleared, sized once, then one item per cell.
void runBareFill(benchmark::State &state, bool history)
{
    AlarmGround ground(history);
    const LumoraQt::TableWidget *source = ground.table();
    QList<QStringList> rows;
    for (int row = 0; row < source->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 5; ++column)
            cells.append(source->item(row, column)->text());
        rows.append(cells);
    }
    ground.list.reset();
    QTableWidget table;
    table.setColumnCount(5);
    table.resize(900, 600);
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.show();
    QApplication::processEvents();
    for (auto _ : state) {
        table.setRowCount(0);
        table.setRowCount(int(rows.size()));
        for (int row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < 5; ++column)
                table.setItem(row, column, new QTableWidgetItem(rows.at(row).at(column)));
        }
    }
}

void BM_RefreshCurrent(benchmark::State &state) { runRefresh(state, false); }
void BM_BareFillCurrent(benchmark::State &state) { runBareFill(state, false); }
void BM_RefreshHistory(benchmark::State &state) { runRefresh(state, true); }
void BM_BareFillHistory(benchmark::State &state) { runBareFill(state, true); }

BENCHMARK(BM_RefreshCurrent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFillCurrent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFillHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshHistoryFiltered)->Unit(benchmark::kMillisecond);

} // namespace
