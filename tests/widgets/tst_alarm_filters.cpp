// The alarm list's filters: the predicate on keyword, level, state, event and time, the relative
// and custom time bounds (under Europe/Berlin, which CTest sets for this test), the warning of the
// custom range, the toggle's count, the refresh timer, reset, and where the panel shows.
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/dialog/dialog.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/view/item_views.h"
#include "runtime/alarm_history.h"
#include "runtime/project_data.h"
#include "runtime/runtime_surface.h"
#include "tests/support/test_main.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/alarm_widgets.h"
#include "widgets/controls/date_time_input.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Each call makes a new random id, which FilterRun turns into the project's file name, so no two
// runs share a path. Point p starts at 0 and the condition asks for more than 0, so the alarm's
// condition is false at the initial value.
QJsonObject oneAlarmLogic()
{
    return QJsonObject{
        {"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 0}}}},
        {"alarms", QJsonArray{QJsonObject{{"id", "over"}, {"text", "过压"}, {"level", 3}, {"condition", "T[\"p\"] > 0"}}}},
        {"id", QUuid::createUuid().toString(QUuid::Id128)}};
}

// The entry id shows up in the row name: "e1" gives "pump_e1", which is what entryNames() reads
// back. The keyword "pump" therefore matches each record. Milliseconds are kept in the time,
// because the range tests place records one millisecond either side of a bound.
QJsonObject record(const QString &entryId, const QDateTime &time, const char *event = "raised", int level = 2)
{
    return QJsonObject{{"entryId", entryId},
                       {"time", time.toUTC().toString(Qt::ISODateWithMs)},
                       {"id", QString(QStringLiteral("pump_") + entryId)},
                       {"text", "Pump tripped"},
                       {"level", level},
                       {"event", QString::fromLatin1(event)}};
}

// A running project with one alarm list of the given size on a shown surface.
class FilterRun {
public:
    // Builds the project, finds its list and shows the surface, in that order. If no
    // AlarmListWidget turns up, list stays null, so every test checks run.list before it calls an
    // accessor, as these dereference it.
    explicit FilterRun(QSize size = QSize(900, 600))
    {
        Project project = projectOf({widgetNode("list", "AlarmList", geometryOf(0, 0, size.width(), size.height()))},
                                    size.width() + 20, size.height() + 20);
        project.logic = oneAlarmLogic();
        project.filePath = QDir::temp().filePath(project.logic.value("id").toString() + ".qdsn");
        run.build(project);
        for (HmiWidget *widget : run.surface->widgets()) {
            if (auto *found = qobject_cast<AlarmListWidget *>(widget))
                list = found;
        }
        run.surface->show();
        // Records whether the window was exposed in time instead of failing here. The placement
        // tests check it along with the list, since they depend on real visibility and geometry;
        // the others read isHidden(), which needs no exposed window.
        shown = QTest::qWaitForWindowExposed(run.surface.get());
    }

    // Searches all descendants of the list by object name and type, and returns null if either
    // differs. While the popup is open the panel sits in the dialog's scroll area, so the popup
    // test takes its panel pointer before opening it.
    template <class Child>
    Child *child(const char *name) const
    {
        return list->findChild<Child *>(QLatin1StringView(name));
    }
    LumoraQt::ComboBox *box(const char *name) const { return child<LumoraQt::ComboBox>(name); }
    LumoraQt::PushButton *toggle() const { return child<LumoraQt::PushButton>("alarmFilterToggle"); }
    LumoraQt::SearchLineEdit *keyword() const { return child<LumoraQt::SearchLineEdit>("alarmFilterKeyword"); }
    DateTimeInput *from() const { return child<DateTimeInput>("alarmFilterFrom"); }
    DateTimeInput *to() const { return child<DateTimeInput>("alarmFilterTo"); }
    QWidget *panel() const { return child<QWidget>("alarmFilterPanel"); }
    LumoraQt::TableWidget *table() const { return child<LumoraQt::TableWidget>("alarmTable"); }
    QLabel *problem() const { return child<QLabel>("alarmFilterTimeProblem"); }
    // The timer is found by type alone, so this relies on the refresh timer being the first QTimer
    // found below the list.
    QTimer *timer() const { return list->findChild<QTimer *>(); }
    // Shows the history mode with these records.
    void showHistory(const QJsonArray &records)
    {
        // The records are stored under the context's history path before the mode changes, so the
        // switch to index 1 already finds them. Tests pass records oldest first; the table shows
        // the newest on top.
        run.context()->projectData()->updateHistory(run.context()->alarmHistoryPath(), records);
        box("alarmMode")->setCurrentIndex(1);
    }
    // Reads column 2 from the top row down, so a comparison checks the order of the rows as well
    // as which ones passed the filter.
    QStringList entryNames() const
    {
        QStringList names;
        for (int row = 0; row < table()->rowCount(); ++row)
            names.append(table()->item(row, 2)->text());
        return names;
    }

    // Members are built in this order and destroyed in reverse: the factory scope must exist
    // before run builds widgets, and it ends after run has gone.
    WidgetFactoryScope factory;
    RunningProject run;
    AlarmListWidget *list = nullptr;
    bool shown = false;
};

// The flags come in the order of the four digits in the table's alarm column: "0110" is a cleared
// alarm with a known condition that has been acknowledged. Id, text and level are fixed, since
// rows using the flags vary only those.
AlarmState alarmOf(bool active, bool known, bool acknowledged, bool silenced)
{
    AlarmState alarm;
    alarm.id = "a";
    alarm.text = "t";
    alarm.level = 2;
    alarm.active = active;
    alarm.conditionValid = known;
    alarm.acknowledged = acknowledged;
    alarm.silenced = silenced;
    return alarm;
}

} // namespace

// Each private slot is a test that builds its own list, except matchesFilterTable, whose rows
// share m_list. Controls are reached by object name and chosen by item index, so renaming a
// control or reordering its items breaks these tests.
class TstAlarmFilters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase stops all the tests. Without the zone data local time would
        // fall back to UTC, which has no clock changes, and localTimesAroundClockChanges would
        // fail for a reason hard to see.
        QVERIFY2(QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")),
                 "The time-zone data is missing: tools/setup installs it (package tzdata).");
        QVERIFY2(qgetenv("TZ") == "Europe/Berlin", "This test runs with TZ=Europe/Berlin, as its CTest entry sets it.");
    }

    // Frees the shared widget while the application object still exists, as a QWidget must not
    // outlive it.
    void cleanupTestCase() { m_list.reset(); }

    void panelControlsStartAtTheirInitialValues()
    {
        FilterRun run;
        QVERIFY(run.list);
        QVERIFY(run.panel()->isHidden());
        QCOMPARE(run.keyword()->placeholderText(), QStringLiteral("名称或报警文字"));
        QCOMPARE(run.keyword()->width(), 190);
        // Lists the item texts in index order. That order matters beyond this test: the others
        // pick items by number, such as 4 for the custom time range.
        const auto items = [&run](const char *name) {
            QStringList texts;
            for (int i = 0; i < run.box(name)->count(); ++i)
                texts.append(run.box(name)->itemText(i));
            return texts;
        };
        QCOMPARE(items("alarmFilterLevel"), (QStringList{"全部级别", "1 级", "2 级", "3 级"}));
        QCOMPARE(items("alarmFilterState"),
                 (QStringList{"全部状态", "活动", "未确认", "已恢复待确认", "数据未知", "已消音", "已确认"}));
        QCOMPARE(items("alarmFilterEvent"), (QStringList{"全部事件", "触发", "恢复", "确认", "消音"}));
        // The item carries the event name used in the records as its data, apart from the
        // translated text that it shows.
        QCOMPARE(run.box("alarmFilterEvent")->itemData(2).toString(), QStringLiteral("cleared"));
        QCOMPARE(items("alarmFilterTimeRange"),
                 (QStringList{"不限时间", "最近 1 小时", "最近 24 小时", "最近 7 天", "自定义时间"}));
        QCOMPARE(run.child<LumoraQt::PushButton>("alarmFilterReset")->text(), QStringLiteral("重置筛选"));
        QCOMPARE(run.from()->accessibleName(), QStringLiteral("起始"));
        // The two inputs start a day apart in local time. Across a clock change that is 23 or 25
        // hours: 82800 seconds differ from 86400 by 3600, which the tolerance allows, with 5
        // seconds more as slack.
        QVERIFY(qAbs(run.from()->dateTime().secsTo(run.to()->dateTime()) - 86400) <= 3600 + 5);
        QCOMPARE(run.problem()->text(), QStringLiteral("起始时间不能晚于结束时间"));
        QVERIFY(run.problem()->wordWrap());
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选"));
    }

    // Level, state and event are item indexes of the combo boxes, where 0 lets everything through.
    // Each group of rows varies one filter and leaves the others at 0 or empty, so a failing row
    // points to one condition.
    void matchesFilterTable_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rowLevel");
        // Active, known, acknowledged, silenced; empty for a history row.
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<QString>("rowEvent");
        QTest::addColumn<bool>("passes");

        // Upper case against lower case, with a text that does not match: the search ignores case
        // and looks in the id as well.
        QTest::newRow("keyword in the id") << "PUMP" << 0 << 0 << 0 << "pump_1" << "x" << 1 << "1100" << "" << true;
        QTest::newRow("keyword in the text") << "PUMP" << 0 << 0 << 0 << "p1" << "Pump tripped" << 1 << "1100" << ""
                                             << true;
        QTest::newRow("keyword with spaces") << "  pump " << 0 << 0 << 0 << "p1" << "Pump tripped" << 1 << "1100"
                                             << "" << true;
        QTest::newRow("keyword missing") << "valve" << 0 << 0 << 0 << "p1" << "Pump tripped" << 1 << "1100" << ""
                                         << false;
        // The keyword is trimmed first, so one of spaces alone counts as no keyword and passes a
        // row that contains none.
        QTest::newRow("keyword of spaces") << "   " << 0 << 0 << 0 << "p1" << "x" << 1 << "1100" << "" << true;
        QTest::newRow("level 2, row 1") << "" << 2 << 0 << 0 << "a" << "t" << 1 << "1100" << "" << false;
        QTest::newRow("level 2, row 2") << "" << 2 << 0 << 0 << "a" << "t" << 2 << "1100" << "" << true;
        QTest::newRow("level 2, row 3") << "" << 2 << 0 << 0 << "a" << "t" << 3 << "1100" << "" << false;

        // State 1 active: known and active.
        QTest::newRow("state 1, active") << "" << 0 << 1 << 0 << "a" << "t" << 2 << "1100" << "" << true;
        // The active flag is set but the condition is not known, and that is not enough to count
        // as active.
        QTest::newRow("state 1, unknown") << "" << 0 << 1 << 0 << "a" << "t" << 2 << "1000" << "" << false;
        // State 2 unacknowledged.
        QTest::newRow("state 2, unacknowledged") << "" << 0 << 2 << 0 << "a" << "t" << 2 << "0100" << "" << true;
        QTest::newRow("state 2, acknowledged") << "" << 0 << 2 << 0 << "a" << "t" << 2 << "1110" << "" << false;
        // State 3 recovered awaiting acknowledgement: neither active nor unknown alarms.
        QTest::newRow("state 3, recovered") << "" << 0 << 3 << 0 << "a" << "t" << 2 << "0100" << "" << true;
        QTest::newRow("state 3, active") << "" << 0 << 3 << 0 << "a" << "t" << 2 << "1100" << "" << false;
        QTest::newRow("state 3, unknown") << "" << 0 << 3 << 0 << "a" << "t" << 2 << "0000" << "" << false;
        // State 4 data unknown.
        QTest::newRow("state 4, unknown") << "" << 0 << 4 << 0 << "a" << "t" << 2 << "0010" << "" << true;
        QTest::newRow("state 4, known") << "" << 0 << 4 << 0 << "a" << "t" << 2 << "0110" << "" << false;
        // State 5 silenced.
        QTest::newRow("state 5, silenced") << "" << 0 << 5 << 0 << "a" << "t" << 2 << "1101" << "" << true;
        QTest::newRow("state 5, not silenced") << "" << 0 << 5 << 0 << "a" << "t" << 2 << "1100" << "" << false;
        // State 6 acknowledged: only active acknowledged alarms.
        QTest::newRow("state 6, active acknowledged") << "" << 0 << 6 << 0 << "a" << "t" << 2 << "1110" << "" << true;
        // Acknowledged is not sufficient for state 6: once the alarm has cleared, the row drops
        // out.
        QTest::newRow("state 6, cleared acknowledged") << "" << 0 << 6 << 0 << "a" << "t" << 2 << "0110" << "" << false;
        QTest::newRow("state 6, active unacknowledged") << "" << 0 << 6 << 0 << "a" << "t" << 2 << "1100" << ""
                                                        << false;

        // The order must match items 1 to 4 of the event box, because the expected result is
        // looked up by index.
        const char *events[] = {"raised", "cleared", "acknowledged", "silenced"};
        for (int item = 0; item <= 4; ++item) {
            for (const char *event : events) {
                // Item 0 passes every event, and the test for it comes first so that events[-1] is
                // never read. Item 2 looks up events[1], so of the four records only "cleared"
                // passes.
                const bool passes = item == 0 || QLatin1StringView(events[item - 1]) == QLatin1StringView(event);
                QTest::addRow("event item %d, record %s", item, event)
                    << "" << 0 << 0 << item << "a" << "t" << 2 << "" << event << passes;
            }
        }
        // History rows ignore the state filter.
        QTest::newRow("history row, state 1") << "" << 0 << 1 << 0 << "a" << "t" << 2 << "" << "cleared" << true;
    }

    void matchesFilterTable()
    {
        QFETCH(QString, keyword);
        QFETCH(int, level);
        QFETCH(int, state);
        QFETCH(int, event);
        QFETCH(QString, id);
        QFETCH(QString, text);
        QFETCH(int, rowLevel);
        QFETCH(QString, alarm);
        QFETCH(QString, rowEvent);
        QFETCH(bool, passes);

        // One list for every row: building one costs far more than a row's check.
        if (!m_list) {
            // The factory scope is needed only to create the widget, which outlives it. The list
            // has no project attached, as matchesFilter works from its arguments and the filter
            // controls.
            WidgetFactoryScope factory;
            m_list.reset(createHmiWidget("AlarmList", {}, nullptr, {}));
        }
        auto *list = qobject_cast<AlarmListWidget *>(m_list.get());
        QVERIFY(list);
        // All four controls are set for each row, because the shared list still holds the values
        // of the row before.
        list->findChild<LumoraQt::SearchLineEdit *>("alarmFilterKeyword")->setText(keyword);
        list->findChild<LumoraQt::ComboBox *>("alarmFilterLevel")->setCurrentIndex(level);
        list->findChild<LumoraQt::ComboBox *>("alarmFilterState")->setCurrentIndex(state);
        list->findChild<LumoraQt::ComboBox *>("alarmFilterEvent")->setCurrentIndex(event);

        // The optional owns the alarm for the length of the call; a history row leaves it empty
        // and passes a null pointer.
        std::optional<AlarmState> current;
        if (!alarm.isEmpty())
            current = alarmOf(alarm.at(0) == '1', alarm.at(1) == '1', alarm.at(2) == '1', alarm.at(3) == '1');
        // The time bounds are empty, which switches the time check off: even the invalid row time
        // given here passes.
        QCOMPARE(list->matchesFilter(id, text, rowLevel, QDateTime(), {}, {}, current ? &*current : nullptr, rowEvent),
                 passes);
    }

    void relativeRangesEndAtTheCurrentMillisecond_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("last hour") << 1 << qint64(3600);
        QTest::newRow("last 24 hours") << 2 << qint64(86400);
        QTest::newRow("last 7 days") << 3 << qint64(604800);
    }

    void relativeRangesEndAtTheCurrentMillisecond()
    {
        QFETCH(int, index);
        QFETCH(qint64, seconds);

        WidgetFactoryScope factory;
        std::unique_ptr<HmiWidget> widget(createHmiWidget("AlarmList", {}, nullptr, {}));
        auto *list = qobject_cast<AlarmListWidget *>(widget.get());
        // With no time range chosen, both bounds are invalid times, meaning no limit.
        QCOMPARE(list->filterTimeBounds(), (std::pair<QDateTime, QDateTime>()));
        list->findChild<LumoraQt::ComboBox *>("alarmFilterTimeRange")->setCurrentIndex(index);
        // The list reads the clock itself, so the test reads it before and after and requires the
        // list's own moment to lie between the two.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const auto [lower, upper] = list->filterTimeBounds();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        // The upper bound is exclusive and lies one millisecond after the current time. For the
        // last hour at 12:00:00.000 the bounds are 11:00:00.000 and 12:00:00.001, so taking one
        // millisecond off gives back the moment used.
        const QDateTime now = upper.addMSecs(-1);
        QVERIFY(now >= before && now <= after);
        QCOMPARE(lower, now.addSecs(-seconds));

        // Copies of the bindings: clang 14 cannot capture a structured binding.
        const auto passes = [&, lower = lower, upper = upper](const QDateTime &time) {
            // Keyword, level and event filters are at their initial values, so the time alone
            // decides the result.
            return list->matchesFilter("a", "t", 1, time, lower, upper, nullptr, "raised");
        };
        // The lower bound is inclusive: exactly one range ago passes, and a millisecond earlier
        // fails below. At the other end the current moment passes and the next millisecond, which
        // equals the upper bound, fails.
        QVERIFY(passes(now.addSecs(-seconds)));
        QVERIFY(passes(now));
        QVERIFY(!passes(now.addSecs(-seconds).addMSecs(-1)));
        QVERIFY(!passes(now.addMSecs(1)));
        // Instants compare, whatever their zone.
        QVERIFY(passes(now.toLocalTime()));
        // Once bounds are set, a row without a valid time is left out, although it passes when
        // there are none.
        QVERIFY(!passes(QDateTime()));
    }

    void customRangeHoldsItsWholeEndSecond()
    {
        FilterRun run;
        QVERIFY(run.list);
        const QDateTime second(QDate(2026, 3, 1), QTime(10, 20, 30));
        // The four times are 10:20:29.999, 10:20:30.000, 10:20:30.999 and 10:20:31.000. With start
        // and end both at 10:20:30 the range covers that one second, so exactly the middle two
        // remain.
        run.showHistory({record("before", second.addMSecs(-1)), record("start", second),
                         record("end", second.addMSecs(999)), record("after", second.addSecs(1))});
        QCOMPARE(run.table()->rowCount(), 4);
        run.from()->setDateTime(second);
        run.to()->setDateTime(second);
        run.box("alarmFilterTimeRange")->setCurrentIndex(4);
        // The row holding the custom inputs is two parents above the input, and it is this row
        // that the range shows or hides.
        QVERIFY(!run.child<QWidget>("alarmFilterFrom")->parentWidget()->parentWidget()->isHidden());
        QCOMPARE(run.entryNames(), (QStringList{"pump_end", "pump_start"}));
        QVERIFY(run.problem()->isHidden());

        // Inverted: the warning and no rows.
        run.to()->setDateTime(second.addSecs(-1));
        QCOMPARE(run.problem()->text(), QStringLiteral("起始时间不能晚于结束时间"));
        QVERIFY(!run.problem()->isHidden());
        QCOMPARE(run.table()->rowCount(), 0);
        // Empty bounds also stand for no limit, so they cannot be what empties the table. A caller
        // must not read them alone as proof that every row passes.
        QCOMPARE(run.list->filterTimeBounds(), (std::pair<QDateTime, QDateTime>()));

        // Another range hides the warning and the custom row.
        run.box("alarmFilterTimeRange")->setCurrentIndex(0);
        QVERIFY(run.problem()->isHidden());
        QCOMPARE(run.table()->rowCount(), 4);
    }

    void localTimesAroundClockChanges()
    {
        FilterRun run;
        QVERIFY(run.list);
        run.showHistory({record("e1", QDateTime(QDate(2024, 3, 31), QTime(1, 0)))});
        run.box("alarmFilterTimeRange")->setCurrentIndex(4);

        // The spring change skips 02:00 to 03:00.
        run.from()->dateEdit()->setDate(QDate(2024, 3, 31));
        run.from()->timeEdit()->setTime(QTime(2, 30));
        // The end lies well after the start, so the missing local time is the only thing wrong and
        // the message cannot be the one for an inverted range.
        run.to()->setDateTime(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
        QCOMPARE(run.problem()->text(), QStringLiteral("此本地时间不存在，请调整起止时间"));
        QVERIFY(!run.problem()->isHidden());
        QCOMPARE(run.table()->rowCount(), 0);
        QCOMPARE(run.list->filterTimeBounds(), (std::pair<QDateTime, QDateTime>()));

        // The autumn change repeats 02:00 to 03:00: the end takes its later occurrence.
        run.from()->setDateTime(QDateTime(QDate(2024, 10, 27), QTime(0, 0)));
        // Set in two parts again: 02:30 occurs twice on this day, and the choice between the two
        // is left to the list.
        run.to()->dateEdit()->setDate(QDate(2024, 10, 27));
        run.to()->timeEdit()->setTime(QTime(2, 30));
        QVERIFY(run.problem()->isHidden());
        const auto [lower, upper] = run.list->filterTimeBounds();
        // Midnight is still summer time, two hours ahead of UTC, hence 22:00 on the day before.
        QCOMPARE(lower.toMSecsSinceEpoch(), QDateTime(QDate(2024, 10, 26), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch());
        // 02:30 happens at 00:30 UTC in summer time and at 01:30 UTC in winter time. The later one
        // is taken, and one second is added because the bound is exclusive and the whole end
        // second belongs to the range.
        QCOMPARE(upper.toMSecsSinceEpoch(), QDateTime(QDate(2024, 10, 27), QTime(1, 30, 1), Qt::UTC).toMSecsSinceEpoch());
    }

    void toggleCountsTheVisibleFilters()
    {
        FilterRun run;
        QVERIFY(run.list);
        run.keyword()->setText(" pump ");
        run.box("alarmFilterLevel")->setCurrentIndex(2);
        run.box("alarmFilterState")->setCurrentIndex(1);
        // Keyword, level and state make three; the spaces around the keyword do not matter.
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选 · 3 项"));
        run.box("alarmFilterEvent")->setCurrentIndex(0);
        // History mode counts the event instead of the state.
        run.box("alarmMode")->setCurrentIndex(1);
        // The state is still set but hidden in this mode, and the event is at 0, so only keyword
        // and level count.
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选 · 2 项"));
        QVERIFY(run.box("alarmFilterState")->isHidden());
        QVERIFY(!run.box("alarmFilterEvent")->isHidden());
        run.box("alarmFilterEvent")->setCurrentIndex(3);
        run.box("alarmFilterTimeRange")->setCurrentIndex(1);
        // Keyword, level, event and time range.
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选 · 4 项"));
        run.box("alarmMode")->setCurrentIndex(0);
        // Again four, but not the same four: the event drops out and the state, which kept its
        // value while hidden, comes back in. The time range counts in both modes.
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选 · 4 项"));
        run.box("alarmFilterState")->setCurrentIndex(0);
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选 · 3 项"));
        run.keyword()->setText("  ");
        // A keyword of spaces is no filter, which leaves level and time range.
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选 · 2 项"));
    }

    void refreshTimerRunsOnlyForRelativeRangesWhileAttached()
    {
        FilterRun run;
        QVERIFY(run.list);
        QTimer *timer = run.timer();
        QVERIFY(timer);
        // One minute, in milliseconds. Relative ranges move with the clock, so rows leave them
        // without any new data; custom and unlimited ranges stand still and need no timer.
        QCOMPARE(timer->interval(), 60000);
        QVERIFY(!timer->isActive());
        run.box("alarmFilterTimeRange")->setCurrentIndex(2);
        QVERIFY(timer->isActive());
        run.box("alarmFilterTimeRange")->setCurrentIndex(4);
        QVERIFY(!timer->isActive());
        run.box("alarmFilterTimeRange")->setCurrentIndex(1);
        QVERIFY(timer->isActive());
        run.box("alarmFilterTimeRange")->setCurrentIndex(0);
        QVERIFY(!timer->isActive());

        run.box("alarmFilterTimeRange")->setCurrentIndex(3);
        run.list->detach();
        QVERIFY(!timer->isActive());
        // Choosing a relative range while detached must not start the timer. The choice is kept
        // and takes effect at the next attach.
        run.box("alarmFilterTimeRange")->setCurrentIndex(2);
        QVERIFY(!timer->isActive());
        // The filter values survive detach and attach.
        run.list->attach(run.run.context());
        QCOMPARE(run.box("alarmFilterTimeRange")->currentIndex(), 2);
        QVERIFY(timer->isActive());
    }

    void resetClearsTheFiltersWithOneRefresh()
    {
        FilterRun run;
        QVERIFY(run.list);
        const QDateTime now = QDateTime::currentDateTime();
        run.showHistory({record("e1", now), record("e2", now)});
        // Filters that still pass both rows, so that each refresh shows as one removal of rows.
        run.keyword()->setText("pump");
        run.box("alarmFilterLevel")->setCurrentIndex(2);
        run.box("alarmFilterEvent")->setCurrentIndex(1);
        // The milliseconds are cut off so that the values read back after the reset can be
        // compared exactly. The range runs from two days ago to an hour ahead, so both records
        // stay inside it.
        const QDateTime from = now.addDays(-2).addMSecs(-now.time().msec());
        const QDateTime to = now.addSecs(3600).addMSecs(-now.time().msec());
        run.from()->setDateTime(from);
        run.to()->setDateTime(to);
        run.box("alarmFilterTimeRange")->setCurrentIndex(4);
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选 · 4 项"));
        QCOMPARE(run.table()->rowCount(), 2);

        QSignalSpy refreshes(run.table()->model(), &QAbstractItemModel::rowsRemoved);
        run.child<LumoraQt::PushButton>("alarmFilterReset")->click();
        // A refresh for each control put back would remove rows several times. One removal shows
        // that the reset changes all of them first and then fills the table once.
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(run.table()->rowCount(), 2);
        QCOMPARE(run.keyword()->text(), QString());
        for (const char *name : {"alarmFilterLevel", "alarmFilterState", "alarmFilterEvent", "alarmFilterTimeRange"})
            QCOMPARE(run.box(name)->currentIndex(), 0);
        // The custom times survive the reset; only the range that uses them goes back to no limit.
        QCOMPARE(run.from()->dateTime(), from);
        QCOMPARE(run.to()->dateTime(), to);
        QCOMPARE(run.toggle()->text(), QStringLiteral("筛选"));
    }

    // A history replaced by another of the same length (a file read in again) is what the list
    // shows and filters from then on.
    void aReplacedHistoryIsShownAndFiltered()
    {
        FilterRun run;
        QVERIFY(run.list);
        const QDateTime now = QDateTime::currentDateTime();
        run.showHistory({record("e1", now), record("e2", now, "raised", 1)});
        // Both records have the same time, and the one later in the array is shown first.
        QCOMPARE(run.entryNames(), QStringList({"pump_e2", "pump_e1"}));
        run.box("alarmFilterLevel")->setCurrentIndex(2);
        QCOMPARE(run.entryNames(), QStringList({"pump_e1"}));

        ProjectData *data = run.run.context()->projectData();
        // Path and record count stay the same while the contents change, so a list that looked
        // only at the length would keep its old rows. The level filter is still at 2, and e2 now
        // passes it.
        data->updateHistory(run.run.context()->alarmHistoryPath(),
                            {record("e1", now, "cleared"), record("e2", now, "raised", 2)});
        QCOMPARE(run.entryNames(), QStringList({"pump_e2", "pump_e1"}));
        QCOMPARE(run.table()->item(1, 3)->text(), "恢复");
        run.keyword()->setText("e2");
        QCOMPARE(run.entryNames(), QStringList({"pump_e2"}));
        QCOMPARE(run.table()->item(0, 1)->text(), "2 级");
    }

    // ---- Placement ----

    void aTallListShowsThePanelInlineUntilItNoLongerFits()
    {
        FilterRun run(QSize(900, 600));
        QVERIFY(run.list && run.shown);
        run.toggle()->setChecked(true);
        QVERIFY(run.panel()->isVisible());
        QCOMPARE(run.panel()->parentWidget(), run.list);
        QVERIFY(!run.list->findChild<LumoraQt::Dialog *>());

        // At this height the panel no longer fits, so the list closes it and unchecks the toggle.
        // Growing again does not reopen it; the user has to press the toggle.
        run.list->resize(900, 60);
        QVERIFY(!run.toggle()->isChecked());
        QVERIFY(run.panel()->isHidden());
        run.list->resize(900, 600);
        QVERIFY(!run.toggle()->isChecked());
        QVERIFY(run.panel()->isHidden());
    }

    void aLowListOpensThePopupAndTakesThePanelBack()
    {
        FilterRun run(QSize(900, 90));
        QVERIFY(run.list && run.shown);
        QWidget *panel = run.panel();
        QSignalSpy toggled(run.toggle(), &QAbstractButton::toggled);
        run.toggle()->setChecked(true);
        // A QPointer turns null when the dialog is deleted, which is how the test sees it go; a
        // plain pointer would dangle.
        QPointer<LumoraQt::Dialog> dialog = run.run.surface->window()->findChild<LumoraQt::Dialog *>("alarmFilterDialog");
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("关闭"));
        QVERIFY(dialog->cancelButton()->isHidden());
        auto *area = dialog->findChild<QScrollArea *>();
        QVERIFY(area);
        // The panel itself moves into the dialog, not a copy, so the same controls and their
        // values serve both placements.
        QCOMPARE(area->widget(), panel);
        QVERIFY(panel->isVisible());
        // The offscreen screen is 800 x 600.
        QCOMPARE(area->minimumSize(), QSize(520, 190));
        const QRect available = dialog->screen()->availableGeometry();
        QVERIFY(available.contains(dialog->geometry().topLeft()));

        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        // The deletion may need the event loop, so the check is retried for a while instead of
        // made once.
        QTRY_VERIFY(!dialog);
        QCOMPARE(panel->parentWidget(), run.list);
        QVERIFY(panel->isHidden());
        QVERIFY(!run.toggle()->isChecked());
        // The one signal comes from setChecked(true) above. Closing the popup unchecks the toggle
        // without emitting, so nothing connected to toggled reacts to the close.
        QCOMPARE(toggled.size(), 1);
    }

    void detachingOrDestroyingTheListEndsThePopup()
    {
        FilterRun run(QSize(900, 90));
        QVERIFY(run.list && run.shown);
        run.toggle()->setChecked(true);
        QPointer<LumoraQt::Dialog> dialog = run.run.surface->window()->findChild<LumoraQt::Dialog *>("alarmFilterDialog");
        QVERIFY(dialog);
        run.list->detach();
        QTRY_VERIFY(!dialog);
        QVERIFY(!run.toggle()->isChecked());
        QCOMPARE(run.panel()->parentWidget(), run.list);

        run.list->attach(run.run.context());
        run.toggle()->setChecked(true);
        dialog = run.run.surface->window()->findChild<LumoraQt::Dialog *>("alarmFilterDialog");
        QVERIFY(dialog);
        // The list is deleted while its popup is open, and the dialog must be gone at once, hence
        // no retry below. After this line run.list dangles, so no accessor of FilterRun may be
        // used.
        delete run.list;
        QVERIFY(!dialog);
    }

private:
    // Created by the first row of matchesFilterTable, reused by the later ones and released in
    // cleanupTestCase.
    std::unique_ptr<HmiWidget> m_list;
};

TMSL_TEST_MAIN(TstAlarmFilters)
#include "tst_alarm_filters.moc"
