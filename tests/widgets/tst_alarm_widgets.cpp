/*
 * Checks the alarm list and the alarm banner, both through the plain functions that turn alarm
 * states into rows, summaries, colours and CSV, and as widgets of a running project. AlarmRun
 * builds a small project whose two parameters drive its alarms: a test sets a parameter, the
 * project data raises or clears alarms, and the widgets are read back through their object names.
 * SavePathAnswer stands in for the save dialog, so exports run without a user. History and
 * preferences go to folders that initTestCase puts into the environment before the first AlarmRun.
 * Two runs given the same project id share their history, while the default id is new for each
 * run.
 */
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/config.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "runtime/alarm_history.h"
#include "runtime/project_data.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_main.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/alarm_widgets.h"
#include "widgets/file_dialogs.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Two parameters and three alarms on them (an apostrophe stands for an escaped double quote): "over" (level 3) and "note" (level 1, no
// acknowledgement needed) follow p, "pump" (level 2) follows q.
const char *const kAlarms = R"([
    {"id": "over", "text": "过压", "level": 3, "condition": "T['p'] > 0"},
    {"id": "pump", "text": "泵 'A' 停", "level": 2, "condition": "T['q'] > 0"},
    {"id": "note", "text": "提示", "level": 1, "ackRequired": false, "condition": "T['p'] > 5"}])";

// JSON in which an apostrophe stands for an escaped double quote, which keeps the fixtures readable.
QByteArray withQuotes(QByteArray json)
{
    // Replaces each apostrophe, so T['p'] becomes T[\"p\"] in the JSON and T["p"] once parsed. A
    // fixture can therefore not hold a literal apostrophe. The argument is a copy, which leaves
    // the caller's bytes as they were.
    return json.replace('\'', "\\\"");
}

// Gives the logic part of a project with the parameters p and q, both starting at 0, and the given
// alarms. Conditions in a fixture can refer to these two parameters only.
QJsonObject alarmLogic(const QString &projectId, const QByteArray &alarms)
{
    // The alarms are spliced in as text before parsing, so they must be a complete JSON array;
    // "[]" gives a project without alarms.
    const QByteArray json = R"({"points": [{"name": "p", "initialValue": 0}, {"name": "q", "initialValue": 0}],
                                "alarms": )" + withQuotes(alarms) + "}";
    // A fixture that does not parse gives an empty object here, not an error: the project then has
    // neither parameters nor alarms, and the first set() of a test fails.
    QJsonObject logic = QJsonDocument::fromJson(json).object();
    logic.insert("id", projectId);
    return logic;
}

// Answers every save dialog with one path and counts the questions, for as long as it lives.
class SavePathAnswer {
public:
    // The handler in place is saved before the body replaces it. The new one captures this, so it
    // may be called only while the object lives; the destructor puts the saved one back for that
    // reason.
    explicit SavePathAnswer(QString path) : m_previous(fileDialogs().saveFileName)
    {
        fileDialogs().saveFileName = [this, path](QWidget *, const QString &caption, const QString &proposed,
                                                  const QString &filter) {
            // The question is counted and recorded before whileOpen runs, so a test can check that
            // it was asked even when the hook deletes the widget that asked.
            ++asked;
            questions.append({caption, proposed, filter});
            if (whileOpen)
                whileOpen();
            // An empty path is what a cancelled dialog returns, so constructing the object with an
            // empty QString plays the cancel.
            return path;
        };
    }
    // Nested answers must end in the reverse order of their creation, as local objects do;
    // otherwise a handler of a dead object would be put back.
    ~SavePathAnswer() { fileDialogs().saveFileName = m_previous; }
    // A copy would restore the handler a second time, while the installed lambda would still point
    // to the first object.
    SavePathAnswer(const SavePathAnswer &) = delete;
    SavePathAnswer &operator=(const SavePathAnswer &) = delete;

    int asked = 0;
    // One entry per question: caption, proposed file name and filter, in this order.
    QList<QStringList> questions;
    // Runs while the dialog would be open.
    std::function<void()> whileOpen;

private:
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)> m_previous;
};

// A running project with one alarm list and one banner, built by the real factory.
class AlarmRun {
public:
    // The random default id keeps tests apart, since the history path and the preferences depend
    // on the project. Pass an id to let a second run find what a first one left behind.
    explicit AlarmRun(const QByteArray &alarms = kAlarms, const QString &projectId = QUuid::createUuid().toString(QUuid::Id128))
    {
        project = projectOf({widgetNode("list", "AlarmList", geometryOf(0, 0, 800, 320)),
                             widgetNode("banner", "AlarmBanner", geometryOf(0, 330, 650, 65))},
                            820, 420);
        // The logic and the file path have to be in the project before build(), which starts the
        // run from it.
        project.logic = alarmLogic(projectId, alarms);
        // View preferences are kept per project file.
        project.filePath = QDir::temp().filePath(projectId + ".qdsn");
        build();
    }

    // Builds the running project and looks up its two widgets by type. Both pointers are cleared
    // first, so a widget that the surface lacks shows as null and not as a pointer from an earlier
    // build.
    void build()
    {
        run.build(project);
        list = nullptr;
        banner = nullptr;
        for (HmiWidget *widget : run.surface->widgets()) {
            if (auto *found = qobject_cast<AlarmListWidget *>(widget))
                list = found;
            if (auto *found = qobject_cast<AlarmBannerWidget *>(widget))
                banner = found;
        }
    }

    ProjectData *data() const { return run.context()->projectData(); }
    QString historyPath() const { return run.context()->alarmHistoryPath(); }
    // A failed QVERIFY returns from this helper only. The failure is recorded, but the calling
    // test goes on with its next line.
    void set(const char *parameter, const char *value) { QVERIFY(data()->setParameter(parameter, value)); }

    // The lookups below depend on the object names of the child widgets; a renamed child gives
    // null here, and the test then crashes on it.
    LumoraQt::TableWidget *table() const { return list->findChild<LumoraQt::TableWidget *>("alarmTable"); }
    LumoraQt::ComboBox *modeBox() const { return list->findChild<LumoraQt::ComboBox *>("alarmMode"); }
    template <class Button = LumoraQt::PushButton>
    Button *listButton(const char *name) const { return list->findChild<Button *>(name); }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // The names (column 2) of the rows, top to bottom.
    QStringList names() const
    {
        QStringList all;
        for (int row = 0; row < table()->rowCount(); ++row)
            all.append(cell(row, 2));
        return all;
    }
    // The name of the selected current row, or empty.
    QString selectedName() const
    {
        // A row can be current without being selected, so both are asked for: after a mode switch
        // the answer has to be empty even if the table still has a current row.
        const int row = table()->currentRow();
        const QTableWidgetItem *item = row >= 0 ? table()->item(row, 2) : nullptr;
        return item && item->isSelected() ? item->text() : QString();
    }
    // Selects the first row with this name, as a click would. An unknown name gives -1 and stops
    // here, before the table is touched.
    void select(const QString &name)
    {
        const int row = int(names().indexOf(name));
        QVERIFY(row >= 0);
        table()->setCurrentCell(row, 2);
        table()->selectRow(row);
    }
    QString summary() const { return banner->findChild<LumoraQt::BodyLabel *>("alarmSummary")->text(); }

    // Members are destroyed from the last to the first, so the factory registration outlives the
    // running project and its widgets.
    WidgetFactoryScope factory;
    Project project;
    RunningProject run;
    // Plain pointers to widgets of the surface. Clearing the surface deletes them, so a test that
    // does this watches the widget through a QPointer.
    AlarmListWidget *list = nullptr;
    AlarmBannerWidget *banner = nullptr;
};

// Both times are set whatever the flags say, 1000 ms for the raise and 2000 ms for the start of
// the unknown data. The time of a resulting row thus tells which of the two was chosen.
AlarmState alarmState(bool active, bool known, bool acknowledged, bool silenced)
{
    AlarmState alarm;
    alarm.id = "A";
    alarm.text = "text";
    alarm.level = 3;
    alarm.active = active;
    alarm.conditionValid = known;
    alarm.acknowledged = acknowledged;
    alarm.silenced = silenced;
    alarm.raisedAt = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    alarm.invalidSince = QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC);
    return alarm;
}

// A detached alarm list shown in a window of its size.
struct ShownAlarmList {
    // The members are initialised in the order of their declaration, so the host exists when the
    // list is created in it. The list is destroyed before the host, which then has no child left
    // to delete a second time.
    explicit ShownAlarmList(QSize size) : widget(createHmiWidget("AlarmList", {}, &host, {}))
    {
        // Both get their size before the window is shown, so the first layout already works with
        // the size under test.
        widget->resize(size);
        host.resize(size);
        host.show();
    }

    WidgetFactoryScope factory;
    QWidget host;
    std::unique_ptr<HmiWidget> widget;
};

} // namespace

// Lets a list of alarm states be a QTest data column. It has to stand at global scope and ahead of
// the first use of the type as a column.
Q_DECLARE_METATYPE(QList<tmsl::AlarmState>)

class TestAlarmWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so that no project is built while the paths still lead to
    // the user's own folders.
    void initTestCase()
    {
        // The history file is found under XDG_DATA_HOME, which the test mode of QStandardPaths
        // ignores; the view preferences go to a folder of the test's own as well.
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        // In test mode QStandardPaths uses fixed folders and not the XDG variables, so it has to
        // be off for the two settings above to count.
        QStandardPaths::setTestModeEnabled(false);
        // Both names become part of the paths that Qt derives for application data and settings.
        QCoreApplication::setOrganizationName("TamselAlarmWidgetsTest");
        QCoreApplication::setApplicationName("TamselAlarmWidgetsTest");
    }

    void cleanupTestCase()
    {
        // Test mode goes on before the variables are removed. In the other order the standard
        // paths would point to the user's real folders for a moment.
        QStandardPaths::setTestModeEnabled(true);
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Runs after each test function and each data row, also after a failed one. The theme belongs
    // to the whole process, so a test that switched to dark would otherwise change the colours
    // seen by the next.
    void cleanup() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // Every combination of active, data known, acknowledged and silenced.
    void currentRowsFollowTheAlarmState_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<bool>("silenced");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("timeMs"); // 1000 the raise, 2000 the start of the unknown data
        // Inactive, known and acknowledged is the one combination that leaves an alarm out of the
        // list. The state stays empty because it is not compared for such rows.
        QTest::newRow("inactive known acked") << false << true << true << false << false << "" << 2000;
        QTest::newRow("inactive known acked silenced") << false << true << true << true << false << "" << 2000;
        // An alarm that has cleared stays listed until it is acknowledged, and keeps the time of
        // its raise.
        QTest::newRow("inactive known unacked") << false << true << false << false << true << "已恢复 · 未确认" << 1000;
        QTest::newRow("inactive known unacked silenced") << false << true << false << true << true << "已恢复 · 未确认 · 已消音" << 1000;
        // Unknown data alone keeps an alarm in the list. With no raise to attend to, the row takes
        // the time at which the data became unknown, and its state has no word about
        // acknowledgement.
        QTest::newRow("inactive unknown acked") << false << false << true << false << true << "数据未知" << 2000;
        QTest::newRow("inactive unknown acked silenced") << false << false << true << true << true << "数据未知 · 已消音" << 2000;
        // The missing acknowledgement points to an earlier raise, so the time is the raise again:
        // 2000 is expected only for alarms both inactive and acknowledged.
        QTest::newRow("inactive unknown unacked") << false << false << false << false << true << "数据未知 · 未确认" << 1000;
        QTest::newRow("inactive unknown unacked silenced") << false << false << false << true << true << "数据未知 · 未确认 · 已消音" << 1000;
        QTest::newRow("active known acked") << true << true << true << false << true << "活动 · 已确认" << 1000;
        QTest::newRow("active known acked silenced") << true << true << true << true << true << "活动 · 已确认 · 已消音" << 1000;
        QTest::newRow("active known unacked") << true << true << false << false << true << "活动 · 未确认" << 1000;
        QTest::newRow("active known unacked silenced") << true << true << false << true << true << "活动 · 未确认 · 已消音" << 1000;
        // Unknown data replaces the word for active, yet the acknowledgement is still shown,
        // unlike for an inactive alarm with unknown data.
        QTest::newRow("active unknown acked") << true << false << true << false << true << "数据未知 · 已确认" << 1000;
        QTest::newRow("active unknown acked silenced") << true << false << true << true << true << "数据未知 · 已确认 · 已消音" << 1000;
        QTest::newRow("active unknown unacked") << true << false << false << false << true << "数据未知 · 未确认" << 1000;
        QTest::newRow("active unknown unacked silenced") << true << false << false << true << true << "数据未知 · 未确认 · 已消音" << 1000;
    }

    void currentRowsFollowTheAlarmState()
    {
        QFETCH(bool, active);
        QFETCH(bool, known);
        QFETCH(bool, acknowledged);
        QFETCH(bool, silenced);
        QFETCH(bool, listed);
        QFETCH(QString, state);
        QFETCH(int, timeMs);
        const CurrentAlarmRow row = currentAlarmRow(alarmState(active, known, acknowledged, silenced));
        QCOMPARE(row.listed, listed);
        if (listed)
            QCOMPARE(row.state, state);
        // The time is compared for unlisted rows too, so the function has to fill it in even when
        // the row will not be shown.
        QCOMPARE(row.time.toMSecsSinceEpoch(), qint64(timeMs));
    }

    // An active alarm normally shows its raise. Here the raise time is invalid, so the row takes
    // 2000, the start of the unknown data, and not an empty time.
    void aRaiseTimeMissingFallsBackToTheNoDataTime()
    {
        AlarmState alarm = alarmState(true, false, false, false);
        alarm.raisedAt = QDateTime();
        QCOMPARE(currentAlarmRow(alarm).time.toMSecsSinceEpoch(), 2000);
    }

    // Levels outside 1 to 3 take the nearest colour: 4 looks like 3, and 0 looks like 1.
    void levelColoursLightenInTheDarkTheme_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("light");
        QTest::newRow("4") << 4 << "#d13438";
        QTest::newRow("3") << 3 << "#d13438";
        QTest::newRow("2") << 2 << "#b96a00";
        QTest::newRow("1") << 1 << "#0078d4";
        QTest::newRow("0") << 0 << "#0078d4";
    }

    void levelColoursLightenInTheDarkTheme()
    {
        QFETCH(int, level);
        QFETCH(QString, light);
        QCOMPARE(alarmLevelColor(level, false), QColor(light));
        // A factor of 150 makes the colour half as bright again. The dark colour is derived from
        // the light one, so a changed light colour changes both.
        QCOMPARE(alarmLevelColor(level, true), QColor(light).lighter(150));
    }

    // Follows alarms through raise, silence, theme change, clear and acknowledgement. Apart from
    // one deliberate refresh() the list has to keep up by itself, so the cells are read straight
    // after each change.
    void runningProjectListsItsAlarms()
    {
        AlarmRun run;
        QVERIFY(run.list && run.banner);
        QCOMPARE(run.table()->rowCount(), 0); // every alarm inactive and acknowledged
        QCOMPARE(run.table()->columnCount(), 5);
        // p = 1 meets "T['p'] > 0" but not "T['p'] > 5", so "over" is raised and "note" is not.
        run.set("p", "1");
        QCOMPARE(run.names(), QStringList({"over"}));
        QCOMPARE(run.cell(0, 1), "3 级");
        QCOMPARE(run.cell(0, 3), "活动 · 未确认");
        QCOMPARE(run.cell(0, 4), "过压");
        const AlarmState &over = run.data()->alarms().at(0);
        QCOMPARE(run.cell(0, 0), over.raisedAt.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz"));
        QCOMPARE(run.table()->item(0, 1)->foreground().color(), QColor("#d13438"));
        // The name cell carries two hidden values: the alarm id under UserRole, and under the next
        // role the key by which a selection is found again. The prefix "current:" marks a row of
        // the current mode.
        QCOMPARE(run.table()->item(0, 2)->data(Qt::UserRole).toString(), "over");
        QCOMPARE(run.table()->item(0, 2)->data(Qt::UserRole + 1).toString(), "current:over");

        run.data()->silence();
        QCOMPARE(run.cell(0, 3), "活动 · 未确认 · 已消音");
        run.set("q", "1");
        // With p = 6 both conditions on p hold, so "note" joins "over", which simply stays active.
        run.set("p", "6");
        QCOMPARE(run.names(), QStringList({"over", "pump", "note"}));
        QCOMPARE(run.cell(1, 1), "2 级");
        QCOMPARE(run.table()->item(1, 1)->foreground().color(), QColor("#b96a00"));
        QCOMPARE(run.table()->item(2, 1)->foreground().color(), QColor("#0078d4"));
        // An alarm with ackRequired false counts as acknowledged from its raise on.
        QCOMPARE(run.cell(2, 3), "活动 · 已确认"); // needs no acknowledgement

        // The dark theme lightens the level colours at once.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        QCOMPARE(run.table()->item(0, 1)->foreground().color(), QColor("#d13438").lighter(150));
        QCOMPARE(run.table()->item(1, 1)->foreground().color(), QColor("#b96a00").lighter(150));
        // The colours checked above came from the theme change itself. A refresh writes the cells
        // anew and must choose the dark colours as well, not go back to the light ones.
        run.list->refresh();
        QCOMPARE(run.table()->item(0, 1)->foreground().color(), QColor("#d13438").lighter(150));

        // Clearing q leaves "pump" in the list because nobody has acknowledged it yet.
        // Acknowledging then removes it, while "over" and "note" stay because p is still 6.
        run.set("q", "0");
        QCOMPARE(run.cell(1, 3), "已恢复 · 未确认");
        run.listButton("alarmAcknowledgeAll")->click();
        QCOMPARE(run.names(), QStringList({"over", "note"}));
        QCOMPARE(run.cell(0, 3), "活动 · 已确认 · 已消音");
    }

    // The cells show the project's texts literally, but Qt renders a tool tip as rich text when it
    // looks like markup. The texts therefore have to be escaped in the tip, or "<i>" would turn
    // into formatting.
    void tableItemsShowProjectTextsAsPlainToolTips()
    {
        // The alarm has no separate name, so its id fills the name column; this is why the id
        // carries markup too.
        AlarmRun run(R"([{"id": "<b>id</b>", "text": "<i>hot</i> & <br>", "level": 3, "condition": "T['p'] > 0"}])");
        run.set("p", "1");
        QCOMPARE(run.cell(0, 2), "<b>id</b>");
        QCOMPARE(run.cell(0, 4), "<i>hot</i> & <br>");
        const QString tip = run.table()->item(0, 4)->toolTip();
        QVERIFY(!tip.contains("<i>"));
        QVERIFY(tip.contains("&lt;i&gt;hot&lt;/i&gt;"));
        QCOMPARE(run.table()->item(0, 3)->toolTip(), "活动 · 未确认");
    }

    // Each refresh fills the cells of the last one again: a cell shows and answers only its new row.
    void refilledCellsCarryOnlyTheirOwnRow()
    {
        AlarmRun run;
        // Checks what each column may carry: the level cell a number and a colour, the name cell
        // the id and the selection key, the other three neither. The argument tells whether the
        // rows are current alarms or history. A failed check leaves only the lambda.
        const auto checkCells = [&run](bool current) {
            const bool dark = LumoraQt::ThemeManager::instance()->effectiveTheme() == LumoraQt::Theme::Dark;
            for (int row = 0; row < run.table()->rowCount(); ++row) {
                const QTableWidgetItem *level = run.table()->item(row, 1);
                // UserRole holds a number in the level column but a text in the name column, so a
                // value left over in the wrong cell would be noticed.
                const int number = level->data(Qt::UserRole).toInt();
                QCOMPARE(level->text(), QString("%1 级").arg(number));
                QCOMPARE(level->foreground().color(), alarmLevelColor(number, dark));
                QVERIFY(!level->data(Qt::UserRole + 1).isValid());
                const QTableWidgetItem *name = run.table()->item(row, 2);
                QCOMPARE(name->data(Qt::UserRole).toString(), name->text());
                QCOMPARE(name->data(Qt::UserRole + 1).toString().startsWith("current:"), current);
                QVERIFY(!name->data(Qt::ForegroundRole).isValid());
                for (const int column : {0, 3, 4}) {
                    const QTableWidgetItem *item = run.table()->item(row, column);
                    QVERIFY(!item->data(Qt::UserRole).isValid());
                    QVERIFY(!item->data(Qt::UserRole + 1).isValid());
                    QVERIFY(!item->data(Qt::ForegroundRole).isValid());
                    // Only the first two characters are looked for, since escaping can change
                    // later ones: the text of "pump" has a quote as its third character.
                    QVERIFY(item->toolTip().contains(item->text().left(2)));
                }
            }
        };
        // First a table of three rows with three different levels, so that each cell has had a
        // colour and hidden values before it is used for something else.
        run.set("q", "1");
        run.set("p", "6");
        QCOMPARE(run.names(), QStringList({"over", "pump", "note"}));
        checkCells(true);
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        // Going to 0 and back to 1 adds records beyond the first three raises, so the history
        // needs more rows than the table had before.
        run.set("p", "0");
        run.set("p", "1");
        run.modeBox()->setCurrentIndex(1);
        QVERIFY(run.table()->rowCount() > 3);
        checkCells(false);
        run.modeBox()->setCurrentIndex(0);
        QCOMPARE(run.names(), QStringList({"over", "pump"})); // the note needs no acknowledgement
        QCOMPARE(run.table()->item(1, 2)->data(Qt::UserRole + 1).toString(), "current:pump");
        checkCells(true);
        // Clearing and acknowledging "pump" shrinks the table to one row, which must still show
        // the level and colour of "over".
        run.set("q", "0");
        run.listButton("alarmAcknowledgeAll")->click();
        QCOMPARE(run.names(), QStringList({"over"}));
        QCOMPARE(run.cell(0, 1), "3 级");
        checkCells(true);
    }

    // An alarm needs attention while it is active or unacknowledged. The expected level is the
    // highest among these, or 0 if there are none.
    void bannerSumsUpTheAlarms_data()
    {
        const QDateTime early = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
        const QDateTime late = QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC);
        // Uses one string as id and text, so the text at the end of a summary tells which alarm
        // was picked. An empty {} as raise time gives an invalid one.
        auto alarm = [](const char *text, int level, bool active, bool acknowledged, bool known, const QDateTime &raised) {
            AlarmState state;
            state.id = text;
            state.text = text;
            state.level = level;
            state.active = active;
            state.acknowledged = acknowledged;
            state.conditionValid = known;
            state.raisedAt = raised;
            return state;
        };
        QTest::addColumn<QList<AlarmState>>("alarms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        // An empty list means that no alarms are configured, which reads differently from
        // configured alarms that are quiet.
        QTest::newRow("no alarms") << QList<AlarmState>() << "未配置报警" << 0;
        QTest::newRow("all quiet") << QList<AlarmState>{alarm("a", 3, false, true, true, {}), alarm("b", 2, false, true, true, {})}
                                   << "0 条活动 · 0 条未确认" << 0;
        QTest::newRow("one active level 2")
            << QList<AlarmState>{alarm("a", 3, false, true, true, {}), alarm("泵停", 2, true, false, true, early)}
            << "1 条活动 · 1 条未确认 · 最高 2 级：泵停" << 2;
        // The cleared level 3 alarm is not counted as active, which leaves 1, but it is one of the
        // 2 unacknowledged ones and outranks the active level 2 alarm, although that was raised
        // later.
        QTest::newRow("cleared but unacknowledged stays highest")
            << QList<AlarmState>{alarm("过压", 3, false, false, true, early), alarm("泵停", 2, true, false, true, late)}
            << "1 条活动 · 2 条未确认 · 最高 3 级：过压" << 3;
        QTest::newRow("active acknowledged counts")
            << QList<AlarmState>{alarm("过压", 3, true, true, true, early)} << "1 条活动 · 0 条未确认 · 最高 3 级：过压" << 3;
        // Among alarms of the same level the latest raise is named, here 5000 ms over 1000 ms,
        // although it comes first in the list.
        QTest::newRow("the later raise is named")
            << QList<AlarmState>{alarm("later", 3, true, false, true, late), alarm("earlier", 3, true, false, true, early)}
            << "2 条活动 · 2 条未确认 · 最高 3 级：later" << 3;
        // With equal times the later entry of the list replaces the earlier one, so the order of
        // the alarms in the project decides.
        QTest::newRow("equal raises: the last wins")
            << QList<AlarmState>{alarm("first", 3, true, false, true, early), alarm("second", 3, true, false, true, early)}
            << "2 条活动 · 2 条未确认 · 最高 3 级：second" << 3;
        QTest::newRow("an invalid raise counts as earliest")
            << QList<AlarmState>{alarm("valid", 3, true, false, true, early), alarm("invalid", 3, true, false, true, {})}
            << "2 条活动 · 2 条未确认 · 最高 3 级：valid" << 3;
        QTest::newRow("two invalid raises are equal")
            << QList<AlarmState>{alarm("first", 3, true, false, true, {}), alarm("second", 3, true, false, true, {})}
            << "2 条活动 · 2 条未确认 · 最高 3 级：second" << 3;
        // Unknown data gets a count of its own, shown only when there is some. It neither makes an
        // alarm active nor gives the summary a level.
        QTest::newRow("two unknown, nothing to attend")
            << QList<AlarmState>{alarm("a", 3, false, true, false, {}), alarm("b", 1, false, true, false, {})}
            << "0 条活动 · 0 条未确认 · 2 条数据未知" << 0;
    }

    void bannerSumsUpTheAlarms()
    {
        QFETCH(QList<AlarmState>, alarms);
        QFETCH(QString, text);
        QFETCH(int, level);
        const AlarmSummary summary = alarmSummary(alarms);
        QCOMPARE(summary.text, text);
        QCOMPARE(summary.level, level);
    }

    // Takes the banner through a raise, a clear, an acknowledgement and the end of the run, and
    // checks text and colour together.
    void bannerFollowsTheRunningProject()
    {
        AlarmRun run;
        auto *label = run.banner->findChild<LumoraQt::BodyLabel *>("alarmSummary");
        // Alarm texts come from the project, so the label must not read them as rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(run.summary(), "0 条活动 · 0 条未确认");
        // With nothing to attend to the label takes its neutral text colours, and not what
        // alarmLevelColor() gives for level 0, which is #0078d4.
        QCOMPARE(label->lightColor(), QColor("#273549"));
        QCOMPARE(label->darkColor(), QColor("#e8edf4"));
        run.set("q", "1");
        QCOMPARE(run.summary(), "1 条活动 · 1 条未确认 · 最高 2 级：泵 \"A\" 停");
        QCOMPARE(label->lightColor(), QColor("#b96a00"));
        QCOMPARE(label->darkColor(), QColor("#b96a00").lighter(150));
        // Nothing is active any more, but the raise is still unacknowledged, so its level and text
        // stay in the summary.
        run.set("q", "0");
        QCOMPARE(run.summary(), "0 条活动 · 1 条未确认 · 最高 2 级：泵 \"A\" 停");
        run.banner->findChild<LumoraQt::PushButton *>("alarmAcknowledgeAll")->click();
        QCOMPARE(run.summary(), "0 条活动 · 0 条未确认");
        QCOMPARE(label->lightColor(), QColor("#273549"));

        // Stopped, the banner shows its design-time text again at the next apply, colour kept.
        run.set("p", "1");
        QPointer<AlarmBannerWidget> banner = run.banner;
        banner->detach();
        // Detaching alone changes nothing on screen: the last summary stays until the properties
        // are applied again.
        QCOMPARE(run.summary(), "1 条活动 · 1 条未确认 · 最高 3 级：过压");
        banner->setProperties(banner->properties());
        QCOMPARE(run.summary(), "报警栏 · 运行后显示工程报警");
        // Applying the properties replaces the text only, so the red of the level 3 alarm is still
        // there.
        QCOMPARE(label->lightColor(), QColor("#d13438"));
    }

    void bannerWithoutAlarmsSaysSo()
    {
        AlarmRun run("[]");
        QCOMPARE(run.summary(), "未配置报警");
        auto *label = run.banner->findChild<LumoraQt::BodyLabel *>("alarmSummary");
        QCOMPARE(label->lightColor(), QColor("#273549"));
        QCOMPARE(label->darkColor(), QColor("#e8edf4"));
    }

    // List and banner each have buttons with the same object names, and both act on the project as
    // a whole: silencing through the banner and acknowledging through the list reach both alarms.
    void theSharedButtonsActOnTheProject()
    {
        AlarmRun run;
        run.set("p", "1");
        run.set("q", "1");
        run.banner->findChild<LumoraQt::PushButton *>("alarmSilence")->click();
        QVERIFY(run.data()->alarms().at(0).silenced);
        QVERIFY(run.data()->alarms().at(1).silenced);
        // The buttons do not follow the state of the alarms: they stay enabled when nothing is
        // left to silence or acknowledge.
        QVERIFY(run.listButton("alarmSilence")->isEnabled());
        run.listButton("alarmAcknowledgeAll")->click();
        QVERIFY(run.data()->alarms().at(0).acknowledged);
        QVERIFY(run.data()->alarms().at(1).acknowledged);
        QVERIFY(run.listButton("alarmAcknowledgeAll")->isEnabled());
    }

    // A history file left by an earlier run of the project is merged at the start; the list shows
    // it newest first and exports it oldest first.
    void historyFromAnEarlierRunIsShownAndExported()
    {
        // The same id is used for two runs. The first exists only to learn the history path and
        // has ended before the file is written, so it cannot interfere with it.
        const QString projectId = QUuid::createUuid().toString(QUuid::Id128);
        QString historyPath;
        {
            AlarmRun first(kAlarms, projectId);
            historyPath = first.historyPath();
        }
        QVERIFY(!historyPath.isEmpty());
        // The folder may not exist yet, and opening a file does not create it.
        QVERIFY(QDir().mkpath(QFileInfo(historyPath).absolutePath()));
        QFile file(historyPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The records cover an unreadable time, an escaped quote, a time with an offset and no
        // text, and a level and event outside the usual values. The third time,
        // 17:30:00.250+08:00, is 09:30:00.250Z and so lies between the second and the fourth.
        file.write(withQuotes(R"([{"entryId": "e1", "time": "not a time", "id": "x", "text": "t", "level": 1, "event": "raised"},
            {"entryId": "e2", "time": "2026-03-01T08:00:00.000Z", "id": "pump", "text": "泵 'A' 停", "level": 2, "event": "raised"},
            {"entryId": "e3", "time": "2026-03-01T17:30:00.250+08:00", "id": "over", "level": 3, "event": "cleared"},
            {"entryId": "e4", "time": "2026-03-01T10:00:00.000Z", "id": "odd", "text": "x", "level": "high", "event": "muted"}])"));
        file.close();

        AlarmRun run(kAlarms, projectId);
        run.modeBox()->setCurrentIndex(1);
        // Waits for the rows while events are handled, so the check does not depend on the records
        // being there right after the start.
        QTRY_COMPARE(run.table()->rowCount(), 4);
        QCOMPARE(run.table()->horizontalHeaderItem(3)->text(), "事件");
        // Newest first by real time, not by the written text: 10:00Z, 09:30Z, 08:00Z. The record
        // whose time cannot be read counts as the oldest.
        QCOMPARE(run.names(), QStringList({"odd", "over", "pump", "x"}));
        QCOMPARE(run.cell(0, 1), "0 级"); // not a number
        QCOMPARE(run.cell(0, 3), "muted"); // unknown events as they are
        QCOMPARE(run.cell(1, 3), "恢复");
        QCOMPARE(run.cell(1, 4), "");
        QCOMPARE(run.cell(2, 3), "触发");
        // The expected text goes through the same conversion to local time, so the test holds in
        // any time zone.
        QCOMPARE(run.cell(2, 0), QDateTime::fromString("2026-03-01T08:00:00.000Z", Qt::ISODateWithMs)
                                     .toLocalTime()
                                     .toString("yyyy-MM-dd HH:mm:ss.zzz"));
        // A time that cannot be read leaves the cell empty, while the export below writes its
        // original text.
        QCOMPARE(run.cell(3, 0), "");
        QCOMPARE(run.table()->item(2, 1)->foreground().color(), QColor("#b96a00"));

        QTemporaryDir folder;
        SavePathAnswer answer(folder.filePath("out.csv"));
        run.listButton("alarmExportAllHistory")->click();
        QCOMPARE(answer.asked, 1);
        QCOMPARE(answer.questions.at(0), QStringList({"导出报警历史", "alarms.csv", "CSV (*.csv)"}));
        QFile exported(folder.filePath("out.csv"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        // The file starts with a UTF-8 byte order mark, lines end in CR LF, and a quote inside a
        // field is doubled. Readable times are written in UTC, so 17:30:00.250+08:00 becomes
        // 09:30:00.250Z. The level "high" is kept here, although the table shows it as 0.
        QCOMPARE(exported.readAll(), QByteArray("\xEF\xBB\xBF"
                                                "time,level,id,event,text\r\n"
                                                "\"not a time\",\"1\",\"x\",\"raised\",\"t\"\r\n"
                                                "\"2026-03-01T08:00:00.000Z\",\"2\",\"pump\",\"raised\",\"泵 \"\"A\"\" 停\"\r\n"
                                                "\"2026-03-01T09:30:00.250Z\",\"3\",\"over\",\"cleared\",\"\"\r\n"
                                                "\"2026-03-01T10:00:00.000Z\",\"high\",\"odd\",\"muted\",\"x\"\r\n"));
        // Until the filters narrow anything the filtered export holds the same.
        run.listButton("alarmExportFiltered")->click();
        QCOMPARE(answer.asked, 2);
        QFile filtered(folder.filePath("out.csv"));
        QVERIFY(filtered.open(QIODevice::ReadOnly));
        QCOMPARE(filtered.size(), exported.size());
    }

    void csvOfAnEmptyHistoryIsTheHeaderOnly()
    {
        // The t of "time" is not a hexadecimal digit, so the escape \xBF ends where it should and
        // the literal needs no split.
        QCOMPARE(alarmHistoryCsv({}), QByteArray("\xEF\xBB\xBFtime,level,id,event,text\r\n"));
        AlarmRun run("[]");
        QTemporaryDir folder;
        SavePathAnswer answer(folder.filePath("empty.csv"));
        // An empty history is no reason to refuse: the dialog is still asked and the file is
        // written with its header.
        run.list->exportHistory(false);
        QFile exported(folder.filePath("empty.csv"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), QByteArray("\xEF\xBB\xBFtime,level,id,event,text\r\n"));
    }

    // JSON numbers are written without needless digits: 2.0 as 2 and 1.5 as it is, while 1e21
    // takes the exponent form. A number in a text field is accepted, and the missing time and
    // event become empty quoted fields.
    void csvNumbersTakeTheirShortestForm()
    {
        const QJsonArray records{QJsonObject{{"level", 2.0}, {"id", 1.5}, {"text", 1e21}}};
        QCOMPARE(alarmHistoryCsv(records), QByteArray("\xEF\xBB\xBFtime,level,id,event,text\r\n"
                                                      "\"\",\"2\",\"1.5\",\"\",\"1e+21\"\r\n"));
    }

    void failedExportsAreNotifiedAndKeepTheTarget()
    {
        AlarmRun run;
        run.set("p", "1");
        run.set("q", "1");
        // The records are needed for the size limit further down: byte order mark and header take
        // 29 bytes and would fit into its 40, so only a file with records is cut short.
        QTRY_VERIFY(run.data()->history().size() >= 2);
        NotificationSpy notices(run.run.surface.get());
        QTemporaryDir folder;
        {
            // The folder "missing" does not exist. The export has to report this and must not
            // create the folder.
            SavePathAnswer answer(folder.filePath("missing/alarms.csv"));
            run.list->exportHistory(false);
        }
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.title(0), "导出报警历史");
        QVERIFY(!notices.text(0).isEmpty());
        QCOMPARE(notices.level(0), "错误");
        QCOMPARE(notices.duration(0), 2000);
        QVERIFY(!QFile::exists(folder.filePath("missing/alarms.csv")));

        // A write cut short by the file-size limit leaves the previous file byte for byte.
        const QString target = folder.filePath("alarms.csv");
        const QByteArray previous("previous export\r\n");
        {
            // The block closes the file, so the old content is on disk before the export starts.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(previous);
        }
        notices.clear();
        {
            SavePathAnswer answer(target);
            // The limit is declared last and so lifted first at the end of the block, before the
            // notices and the files are looked at.
            FileSizeLimit limit(40);
            run.list->exportHistory(false);
        }
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.level(0), "错误");
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), previous);
        // No temporary or partial file may stay behind next to the target.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"alarms.csv"}));
    }

    void aCancelledDialogDoesNothing()
    {
        AlarmRun run;
        run.set("p", "1");
        NotificationSpy notices(run.run.surface.get());
        // The braces matter: with round brackets the line would declare a function and not an
        // object. The empty path plays a cancelled dialog, which is neither an error nor worth a
        // notice.
        SavePathAnswer answer{QString()};
        run.list->exportHistory(true);
        QCOMPARE(answer.asked, 1);
        QCOMPARE(notices.count(), 0);
    }

    // A modal dialog keeps handling events, so the surface can be cleared while exportHistory()
    // waits for the answer. The list is then deleted inside its own method, which must not touch
    // its members or write a file afterwards.
    void aListDeletedWhileItsDialogIsOpenWritesNothing()
    {
        AlarmRun run;
        run.set("p", "1");
        QTemporaryDir folder;
        SavePathAnswer answer(folder.filePath("alarms.csv"));
        // The QPointer becomes null when the list is deleted, whereas run.list keeps the old
        // address and must not be used after the export.
        QPointer<AlarmListWidget> list = run.list;
        answer.whileOpen = [&] { run.run.surface->clear(); };
        list->exportHistory(false);
        QCOMPARE(answer.asked, 1);
        QVERIFY(!list);
        QVERIFY(!QFile::exists(folder.filePath("alarms.csv")));
    }

    // Without a running project the widgets must still work as design-time objects: the clicks
    // only have to return, and an export must not even ask for a path.
    void detachedListsShowAndDoNothing()
    {
        WidgetFactoryScope factory;
        std::unique_ptr<HmiWidget> widget(createHmiWidget("AlarmList", {}, nullptr, {}));
        auto *list = qobject_cast<AlarmListWidget *>(widget.get());
        QVERIFY(list);
        auto *table = list->findChild<LumoraQt::TableWidget *>("alarmTable");
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->horizontalHeaderItem(3)->text(), "状态");
        QVERIFY(!list->findChild<LumoraQt::PushButton *>("alarmAcknowledgeSelected")->isEnabled());
        // Only the button for the selected row depends on the table; the one for the whole project
        // is enabled even here.
        QVERIFY(list->findChild<LumoraQt::PushButton *>("alarmAcknowledgeAll")->isEnabled());
        list->findChild<LumoraQt::PushButton *>("alarmAcknowledgeAll")->click();
        list->findChild<LumoraQt::PushButton *>("alarmSilence")->click();
        SavePathAnswer answer(QDir::temp().filePath("never.csv"));
        list->exportHistory(false);
        list->exportHistory(true);
        QCOMPARE(answer.asked, 0);
        QVERIFY(list->historyRecords(false).isEmpty());

        std::unique_ptr<HmiWidget> banner(createHmiWidget("AlarmBanner", {}, nullptr, {}));
        QVERIFY(qobject_cast<AlarmBannerWidget *>(banner.get()));
        QCOMPARE(banner->findChild<LumoraQt::BodyLabel *>("alarmSummary")->text(), "报警栏 · 运行后显示工程报警");
        banner->findChild<LumoraQt::PushButton *>("alarmSilence")->click();
    }

    // Detaching switches the filter off at once but does not refresh, so the old rows stay
    // readable. The next refresh finds no project and empties the table.
    void detachingSwitchesTheFilterOffAndKeepsTheRows()
    {
        AlarmRun run;
        run.set("p", "1");
        auto *toggle = run.listButton("alarmFilterToggle");
        toggle->setChecked(true);
        run.list->detach();
        QVERIFY(!toggle->isChecked());
        QCOMPARE(run.names(), QStringList({"over"})); // until the next refresh
        QVERIFY(!run.listButton("alarmAcknowledgeSelected")->isEnabled());
        run.list->refresh();
        QCOMPARE(run.table()->rowCount(), 0);
    }

    void toolbarReadsInItsOrder()
    {
        WidgetFactoryScope factory;
        std::unique_ptr<HmiWidget> widget(createHmiWidget("AlarmList", {}, nullptr, {}));
        QStringList texts;
        // Children are listed in the order of their creation, so this fixes the order in which the
        // toolbar is built. Children that are neither a combo box nor a push button, such as the
        // table, are passed over.
        for (QObject *child : widget->children()) {
            if (auto *box = qobject_cast<LumoraQt::ComboBox *>(child))
                texts.append(box->itemText(0) + "/" + box->itemText(1) + "/" + box->itemData(1).toString());
            else if (auto *button = qobject_cast<LumoraQt::PushButton *>(child))
                texts.append(button->text());
        }
        QCOMPARE(texts, QStringList({"当前报警/历史记录/history", "确认所选", "确认全部", "消音", "筛选", "导出筛选结果",
                                     "导出全部历史"}));
        auto *exportAll = widget->findChild<LumoraQt::PushButton *>("alarmExportAllHistory");
        QCOMPARE(exportAll->toolTip(), "忽略当前筛选，导出全部历史记录。");
        QVERIFY(widget->findChild<LumoraQt::PushButton *>("alarmFilterToggle")->isCheckable());
    }

    // Each change of an alarm fills the table again, so a selection is kept by the row's key and
    // not by its position or state.
    void selectionIsKeptByItsKey()
    {
        AlarmRun run;
        auto *acknowledgeSelected = run.listButton("alarmAcknowledgeSelected");
        run.set("p", "1");
        QVERIFY(!acknowledgeSelected->isEnabled());
        run.select("over");
        QVERIFY(acknowledgeSelected->isEnabled());
        run.set("q", "1"); // a raise of another alarm
        QCOMPARE(run.names(), QStringList({"over", "pump"}));
        QCOMPARE(run.selectedName(), "over");
        // The list refreshes during this click. Only the selected alarm may be acknowledged, and
        // it must still be selected afterwards.
        acknowledgeSelected->click();
        QVERIFY(run.data()->alarms().at(0).acknowledged);
        QVERIFY(!run.data()->alarms().at(1).acknowledged);
        QCOMPARE(run.cell(0, 3), "活动 · 已确认");
        QCOMPARE(run.selectedName(), "over");
        run.select("pump");
        run.set("q", "0"); // a clear of the selected alarm
        QCOMPARE(run.cell(1, 3), "已恢复 · 未确认");
        QCOMPARE(run.selectedName(), "pump");
        QVERIFY(acknowledgeSelected->isEnabled());

        // A mode switch clears the selection and hides the current-mode buttons.
        run.modeBox()->setCurrentIndex(1);
        QCOMPARE(run.selectedName(), QString());
        QVERIFY(!acknowledgeSelected->isEnabled());
        // isHidden() asks whether the button itself was hidden, so the answer does not depend on
        // its window being on screen.
        QVERIFY(acknowledgeSelected->isHidden());
        QVERIFY(run.listButton("alarmAcknowledgeAll")->isHidden());
        QVERIFY(run.listButton("alarmSilence")->isHidden());
        QVERIFY(!run.listButton("alarmExportFiltered")->isHidden());
        QVERIFY(!run.listButton("alarmExportAllHistory")->isHidden());
        run.modeBox()->setCurrentIndex(0);
        // Going back does not bring the old selection again: "pump" has to be selected anew.
        QCOMPARE(run.selectedName(), QString());
        QVERIFY(!acknowledgeSelected->isEnabled());
        QVERIFY(!acknowledgeSelected->isHidden());
        QVERIFY(run.listButton("alarmExportAllHistory")->isHidden());
    }

    void historyRecordsWithoutAnEntryIdAreFoundByTheirJson()
    {
        const QString projectId = QUuid::createUuid().toString(QUuid::Id128);
        QString historyPath;
        {
            AlarmRun first(kAlarms, projectId);
            historyPath = first.historyPath();
        }
        // The first run has ended by now, so the file written here is the one that the second run
        // reads.
        QVERIFY(QDir().mkpath(QFileInfo(historyPath).absolutePath()));
        QFile file(historyPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(withQuotes(R"([{"time": "2026-03-01T08:00:00.000Z", "id": "old", "text": "t", "level": 1, "event": "raised"},
            {"entryId": "e2", "time": "2026-03-01T09:00:00.000Z", "id": "older", "level": 2, "event": "cleared"}])"));
        file.close();

        AlarmRun run(kAlarms, projectId);
        run.modeBox()->setCurrentIndex(1);
        QTRY_COMPARE(run.table()->rowCount(), 2);
        run.select("old");
        // The older of the two records is in row 1. It has no entryId, so its key is the whole
        // record as compact JSON; the keys are in alphabetical order because QJsonObject sorts
        // them, whatever their order in the file.
        QCOMPARE(run.table()->item(1, 2)->data(Qt::UserRole + 1).toString(),
                 R"({"event":"raised","id":"old","level":1,"text":"t","time":"2026-03-01T08:00:00.000Z"})");
        QVERIFY(!run.listButton("alarmAcknowledgeSelected")->isEnabled()); // history rows are not acknowledged
        run.set("p", "1"); // a new record arrives first in the list
        // "old" moves from row 1 to row 2, so a selection kept by row number would now be on
        // another record.
        QTRY_COMPARE(run.table()->rowCount(), 3);
        QCOMPARE(run.names().first(), "over");
        QCOMPARE(run.selectedName(), "old");
    }

    void viewModeIsRememberedPerWidget()
    {
        const QString projectId = QUuid::createUuid().toString(QUuid::Id128);
        // The preferences are kept under the project file, which must exist.
        QFile projectFile(QDir::temp().filePath(projectId + ".qdsn"));
        QVERIFY(projectFile.open(QIODevice::WriteOnly));
        projectFile.close();
        // Declared before both runs, so the file goes away only after they are destroyed, and also
        // when a failed check leaves the test early.
        const auto removeProjectFile = qScopeGuard([&] { projectFile.remove(); });
        {
            // The block ends the first run before the second starts, so the mode has to come from
            // what was stored and not from a living widget.
            AlarmRun run(kAlarms, projectId);
            run.modeBox()->setCurrentIndex(1);
        }
        AlarmRun again(kAlarms, projectId);
        QCOMPARE(again.modeBox()->currentIndex(), 1);
        QCOMPARE(again.table()->horizontalHeaderItem(3)->text(), "事件");
        again.modeBox()->setCurrentIndex(0);
    }

    // Repeats the calculation of the starting widths, so the test holds for whatever fonts are
    // installed. A changed padding or sample text has to be changed here as well.
    void columnsStartFromTheirSamples()
    {
        WidgetFactoryScope factory;
        std::unique_ptr<HmiWidget> widget(createHmiWidget("AlarmList", {}, nullptr, {}));
        auto *table = widget->findChild<LumoraQt::TableWidget *>("alarmTable");
        QFont f13;
        const QList<QString> families = LumoraQt::LumoraConfig::instance()->fontFamilies();
        if (!families.isEmpty())
            f13.setFamilies(QStringList(families.begin(), families.end()));
        // Headings and samples are measured in the interface font at 13 pixels and also in the
        // fonts the table really has; the wider result counts.
        f13.setPixelSize(13);
        const QFontMetrics m13(f13), mt(table->font()), mh(table->horizontalHeader()->font());
        const QStringList headers{"时间", "级别", "名称", "状态", "报警文字"};
        const QStringList samples{"2026-12-30 23:59:59.999", "3 级", "bms_alarm_00", "活动 · 未确认", "报警文字"};
        for (int column = 0; column < 4; ++column) { // the last one stretches
            const QString &h = headers.at(column);
            const QString &s = samples.at(column);
            // The wider of heading plus 34 and sample plus 48 wins. If the heading measures 26 and
            // the sample 150 pixels, that is 60 against 198, so the column gets 198.
            const int expected = qMax(qMax(m13.horizontalAdvance(h), mh.horizontalAdvance(h)) + 34,
                                      qMax(mt.horizontalAdvance(s), m13.horizontalAdvance(s)) + 48);
            QCOMPARE(table->columnWidth(column), expected);
        }
    }

    // At its narrowest the list still shows all five columns: the columns it sized itself give
    // way down to their headings, a column the user sized is left as it is.
    void shownColumnsStayInsideTheTable()
    {
        // The widths depend on a real layout, so the list has to be on screen before they are
        // read.
        ShownAlarmList shown(QSize(480, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        HmiWidget *widget = shown.widget.get();
        auto *table = widget->findChild<LumoraQt::TableWidget *>("alarmTable");
        QHeaderView *header = table->horizontalHeader();
        // A scroll range of 0 means that the columns fit into the table and nothing lies outside
        // its view.
        QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics heading(header->font());
        for (int column = 0; column < 5; ++column)
            QVERIFY2(header->sectionSize(column) >= heading.horizontalAdvance(table->horizontalHeaderItem(column)->text()),
                     qPrintable(QString::number(column)));

        // Resizing the section through the header counts as sizing by the user. Making the widget
        // narrower afterwards would have the list shrink its own columns, but this one must keep
        // its 300 pixels.
        header->resizeSection(2, 300);
        widget->resize(470, 200);
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(2), 300);
    }

    // Hidden buttons leave the toolbar: in history mode the filter button follows the mode box.
    void theToolbarKeepsNoRoomForHiddenButtons()
    {
        ShownAlarmList shown(QSize(800, 320));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        HmiWidget *widget = shown.widget.get();
        auto *mode = widget->findChild<LumoraQt::ComboBox *>("alarmMode");
        auto *filter = widget->findChild<LumoraQt::PushButton *>("alarmFilterToggle");
        auto *exportFiltered = widget->findChild<LumoraQt::PushButton *>("alarmExportFiltered");
        mode->setCurrentIndex(1);
        QCoreApplication::processEvents();
        // The gap between neighbours is 6 pixels. If the mode box started at 0 and were 100 wide,
        // the filter button would have to start at 106, with no room left for the three hidden
        // buttons between them.
        QTRY_COMPARE(filter->x(), mode->x() + mode->width() + 6);
        QCOMPARE(exportFiltered->x(), filter->x() + filter->width() + 6);
        // Back in the current mode the acknowledge button takes the place next to the mode box
        // again.
        mode->setCurrentIndex(0);
        auto *acknowledge = widget->findChild<LumoraQt::PushButton *>("alarmAcknowledgeSelected");
        QTRY_COMPARE(acknowledge->x(), mode->x() + mode->width() + 6);
        QVERIFY(exportFiltered->isHidden());
    }

    // The first id is far too long for its column, the second one short; p and q bring them into
    // the list separately.
    void automaticWideningOnlyGrowsAndStopsAtItsLimit()
    {
        const QByteArray alarms = R"([
            {"id": "a_very_long_alarm_identifier_that_needs_far_more_room_than_any_column_has", "text": "t",
             "level": 3, "condition": "T['p'] > 0"},
            {"id": "s", "text": "t", "level": 1, "condition": "T['q'] > 0"}])";
        AlarmRun run(alarms);
        QHeaderView *header = run.table()->horizontalHeader();
        const int stateBefore = run.table()->columnWidth(3);
        run.set("q", "1");
        const int nameAfterShort = run.table()->columnWidth(2);
        QCOMPARE(run.table()->columnWidth(3), stateBefore); // the sample is wider than the state
        run.set("p", "1");
        // The long id would need much more, but widening the name column ends at 280 pixels.
        QCOMPARE(run.table()->columnWidth(2), 280);
        QVERIFY(nameAfterShort <= 280);
        run.set("p", "0");
        // The long name leaves the list once it is cleared and acknowledged. The column keeps its
        // width nevertheless, so it does not jump with each alarm that comes and goes.
        run.data()->acknowledge();
        QCOMPARE(run.names(), QStringList({"s"}));
        QCOMPARE(run.table()->columnWidth(2), 280); // never narrowed

        // A column the user sized is left alone.
        header->resizeSection(2, 90);
        // The long name is back and would ask for 280 pixels again, but the width of 90 has to
        // stay.
        run.set("p", "1");
        QCOMPARE(run.table()->columnWidth(2), 90);
    }

    void stateColumnWideningStopsAt260()
    {
        AlarmRun run;
        const int before = run.table()->columnWidth(3);
        // The column must start below its limit, or the final check would not show any widening.
        QVERIFY(before < 260);
        run.set("p", "1");
        run.data()->silence();
        // Wide state texts come from a large table font; the limit holds whatever the texts measure.
        QFont big = run.table()->font();
        big.setPixelSize(40);
        run.table()->setFont(big);
        // The list measures the state texts with the table font when it refreshes, so the new font
        // takes effect here.
        run.list->refresh();
        // Makes sure that the text with its padding of 48 really needs more than 260 pixels;
        // otherwise the next check would not test the limit.
        QVERIFY(QFontMetrics(big).horizontalAdvance("活动 · 未确认 · 已消音") + 48 > 260);
        QCOMPARE(run.table()->columnWidth(3), 260);
    }

private:
    // The XDG variables point into this folder while the tests run. It is deleted together with
    // the test object.
    QTemporaryDir m_home;
};

// The test class is declared in this source file and not in a header, so its moc file has to be
// included at the end.
TMSL_TEST_MAIN(TestAlarmWidgets)
#include "tst_alarm_widgets.moc"
