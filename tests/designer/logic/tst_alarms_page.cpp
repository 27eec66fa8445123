// The alarms page against a live project behind the edit fixture, refreshed inside every applied
// edit with the project's diagnostics as the workspace does, with the real kit controls on the
// offscreen platform.
#include "designer/logic/alarms_page.h"

#include "core/diagnostics/project_diagnostics.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/support/project_edits_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Six alarms with missing and wrongly typed keys, one of them not an object at all, and the points
// their conditions read (Alarm3 reads a point that does not exist). Quotes inside the JSON texts
// are written \u0022: moc reads raw strings as ordinary ones and would lose the class after \".
QJsonObject sixAlarms()
{
    // Alarm2 lacks level and flag, Alarm3 lacks its text, Beta stores both level and flag as
    // texts, and Gamma has a level that is no whole number. The page is expected to read a missing
    // or badly typed level as 2 and such a flag as required. Many tests count on this order and on
    // the six entries.
    return objectFromJson(R"({
        "points": [{"name": "a", "initialValue": 1}, {"name": "b", "initialValue": 2}],
        "alarms": [
            {"id": "Alarm1", "condition": "T[\u0022a\u0022] > 1", "level": 1, "ackRequired": true, "text": "Pump overheated"},
            {"id": "Alarm2", "condition": "T[\u0022b\u0022] > 0", "text": "x marks"},
            {"id": "Alarm3", "condition": "T[\u0022missing\u0022] > 0", "level": 3, "ackRequired": false},
            {"id": "Beta", "condition": "False", "level": "3", "ackRequired": "no", "text": " x"},
            {"id": "Gamma", "condition": "True", "level": 2.5, "ackRequired": false, "text": "Valve"},
            42
        ]
    })");
}

// The page over the fixture's project; every recorded change refreshes it before apply returns.
struct PageFixture {
    explicit PageFixture(const QJsonObject &logic = sixAlarms())
    {
        Project start;
        start.logic = logic;
        edits.project = start;
        ProjectEdits handle = edits.edits();
        // The original function is copied out first. The wrapper calls this copy; calling
        // handle.apply from inside itself would never end.
        const auto recordedApply = handle.apply;
        handle.apply = [this, recordedApply](const std::function<void(Project &)> &edit, const QString &label) {
            const qsizetype stepsBefore = edits.steps.size();
            const QJsonObject before = edits.project.toJson();
            recordedApply(edit, label);
            // The number of steps alone is not enough: edits with the same label merge, so typing
            // "abc" leaves one step while the project changes three times. Comparing the JSON
            // catches the second and third change.
            if (edits.steps.size() != stepsBefore || edits.project.toJson() != before)
                refresh();
        };
        // The wrapper reaches the page through refresh(), so it can run only once this pointer is
        // set. Nothing applies an edit before that.
        page = std::make_unique<AlarmsPage>(handle);
        page->resize(1100, 700);
        refresh();
    }

    // Collects the issues anew from the same project the page is given, so tool tips, problem
    // label and the issues filter match the data shown.
    void refresh() { page->refresh(edits.project, collectProjectIssues(edits.project)); }

    // Shown and active, so that focus can be asked about.
    bool activate()
    {
        // Activation arrives later through the event loop, so the result is waited for. It is
        // false if the window does not become active in time, and focus checks would then mean
        // nothing.
        page->show();
        requestWindowActivation(page.get());
        return QTest::qWaitForWindowActive(page.get());
    }

    template<typename Control>
    Control *control(const char *name) const
    {
        // Searches the whole tree below the page and gives null if no child has both this name and
        // this type.
        return page->findChild<Control *>(QLatin1String(name));
    }

    // The accessors look their control up on every call and store nothing, so no stale pointer is
    // left behind when a test destroys the page.
    LumoraQt::TableWidget *table() const { return control<LumoraQt::TableWidget>("projectAlarms"); }
    LumoraQt::LineEdit *search() const { return control<LumoraQt::LineEdit>("alarmSearch"); }
    LumoraQt::ComboBox *levelFilter() const { return control<LumoraQt::ComboBox>("alarmFilterLevel"); }
    LumoraQt::ComboBox *ackFilter() const { return control<LumoraQt::ComboBox>("alarmFilterAck"); }
    LumoraQt::CheckBox *onlyIssues() const { return control<LumoraQt::CheckBox>("alarmsOnlyIssues"); }
    LumoraQt::LineEdit *idEdit() const { return control<LumoraQt::LineEdit>("alarmId"); }
    LumoraQt::LineEdit *conditionEdit() const { return control<LumoraQt::LineEdit>("alarmCondition"); }
    LumoraQt::LineEdit *textEdit() const { return control<LumoraQt::LineEdit>("alarmText"); }
    LumoraQt::SpinBox *levelSpin() const { return control<LumoraQt::SpinBox>("alarmLevel"); }
    LumoraQt::CheckBox *ackCheck() const { return control<LumoraQt::CheckBox>("alarmAckRequired"); }
    LumoraQt::CheckBox *sound() const { return control<LumoraQt::CheckBox>("alarmSound"); }
    // Enabled exactly while an alarm is current in these tests, which is how they tell "no
    // selection" from an alarm whose id is empty.
    QWidget *details() const { return control<QWidget>("alarmDetails"); }
    QLabel *problem() const { return control<QLabel>("alarmProblem"); }
    LumoraQt::ListWidget *references() const { return control<LumoraQt::ListWidget>("alarmReferences"); }

    // Filtered alarms are taken out of the table, not hidden in it, so walking all rows gives what
    // the user sees. An entry without an id contributes an empty text.
    QStringList visibleIds() const
    {
        QStringList ids;
        for (int row = 0; row < table()->rowCount(); ++row)
            ids.append(table()->item(row, 0)->text());
        return ids;
    }

    // The id in the first cell of the current row; a null text without a current row.
    QString currentId() const
    {
        const int row = table()->currentRow();
        return row >= 0 ? table()->item(row, 0)->text() : QString();
    }

    // Gives an empty array when the key is missing, as in a project with empty logic.
    QJsonArray storedAlarms() const { return edits.project.logic.value(QLatin1String("alarms")).toArray(); }

    QJsonObject storedAlarm(const QString &id) const
    {
        const QJsonArray alarms = storedAlarms();
        // logicRow() gives -1 for an unknown id, and the caller then gets an empty object, whose
        // values all read as undefined.
        const int row = logicRow(alarms, QStringLiteral("id"), id);
        return row >= 0 ? alarms.at(row).toObject() : QJsonObject();
    }

    // Field edits that may merge carry a label such as "alarm/Alarm1/text". Adding, removing,
    // renaming and toggling are expected with an empty label and stay separate steps.
    QStringList stepLabels() const
    {
        QStringList labels;
        for (const auto &step : edits.steps)
            labels.append(step.label);
        return labels;
    }

    // Declared before the page on purpose: members are destroyed in reverse order, so the page
    // goes first and the edits it holds functions into are still there.
    ProjectEditsFixture edits;
    std::unique_ptr<AlarmsPage> page;
};

QJsonObject alarmsNamed(const QStringList &ids)
{
    // Neither level nor flag is stored, so these alarms show level 2 and confirmation required.
    // The condition "True" reads no point, so no points are needed either.
    QJsonArray alarms;
    for (const QString &id : ids)
        alarms.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("condition"), QStringLiteral("True")}});
    return QJsonObject{{QStringLiteral("alarms"), alarms}};
}

} // namespace

// The tests share no state: a test builds its own PageFixture, so its steps and apply counts start
// from nothing.
class AlarmsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A condition that does not parse is told as it is typed, and the field keeps the text.
    void aBrokenConditionIsToldWhileItIsTyped()
    {
        PageFixture fixture;
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        auto *condition = fixture.control<LumoraQt::LineEdit>("alarmCondition");
        QVERIFY(condition);
        // The bracket is left open. With " 1)" typed behind it the text becomes T["a"] * (2 + 1),
        // which parses, and the message has to go.
        const QString broken = QStringLiteral("T[\"a\"] * (2 +");
        condition->setFocus();
        // The field already holds the stored condition; selecting it makes the first key replace
        // it instead of adding to it.
        condition->selectAll();
        QTest::keyClicks(condition, broken);
        QCOMPARE(condition->text(), broken);
        QVERIFY2(fixture.problem()->text().contains(QStringLiteral("表达式语法无效：%1").arg(broken)),
                 qPrintable(fixture.problem()->text()));
        // Lands at the end only because the refresh after each key left the cursor alone.
        QTest::keyClicks(condition, QStringLiteral(" 1)"));
        QCOMPARE(fixture.problem()->text(), QString());
    }

    void layoutHasItsNamedControlsAndColumns()
    {
        // With empty logic there is no alarm to select, which is why the details must be disabled
        // below.
        PageFixture fixture(QJsonObject{});
        for (const char *name : {"alarmSearch", "alarmFilterLevel", "alarmFilterAck", "alarmsOnlyIssues", "projectAlarms",
                                 "addAlarm", "removeAlarm", "alarmId", "alarmCondition", "alarmLevel", "alarmText",
                                 "alarmExpressionTrial", "alarmSound"})
            QVERIFY2(fixture.control<QWidget>(name), name);
        LumoraQt::TableWidget *table = fixture.table();
        QCOMPARE(table->columnCount(), 5);
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers.append(table->horizontalHeaderItem(column)->text());
        QCOMPARE(headers, QStringList({"名称", "触发条件", "级别", "需要确认", "报警文字"}));
        QCOMPARE(table->columnWidth(0), 140);
        QCOMPARE(table->columnWidth(1), 240);
        QCOMPARE(table->columnWidth(2), 68);
        QCOMPARE(table->columnWidth(3), 88);
        // The first entry lets all through, followed by the levels 1 to 3, so an index equals its
        // level. The flag filter has all, required and not required at 0, 1 and 2.
        QCOMPARE(fixture.levelFilter()->count(), 4);
        QCOMPARE(fixture.ackFilter()->count(), 3);
        QCOMPARE(fixture.levelSpin()->minimum(), 1);
        QCOMPARE(fixture.levelSpin()->maximum(), 3);
        QVERIFY(!fixture.details()->isEnabled());
        auto *splitter = fixture.page->findChild<QSplitter *>();
        QVERIFY(splitter);
        fixture.page->resize(1200, 700);
        QVERIFY(fixture.activate());
        // Read after activation, since the splitter has its final sizes only once it is laid out.
        // With a + b = W the value checked below equals 1020 * a - 620 * W, so the allowed 1020 *
        // 2 means two pixels of the first pane.
        const QList<int> sizes = splitter->sizes();
        QCOMPARE(sizes.size(), 2);
        // The panes keep the 620 : 400 share of whatever width the page has.
        QVERIFY2(qAbs(sizes.at(0) * 400 - sizes.at(1) * 620) <= 1020 * 2, qPrintable(QString::number(sizes.at(0))));
    }

    void tableShowsStoredAlarmsWithDefaultsForBadKeys()
    {
        PageFixture fixture;
        LumoraQt::TableWidget *table = fixture.table();
        // One row per stored entry in stored order. Even the bare number 42 gets a row, with an
        // empty id, so table rows and array positions agree while no filter is set.
        QCOMPARE(fixture.visibleIds(), QStringList({"Alarm1", "Alarm2", "Alarm3", "Beta", "Gamma", ""}));
        const auto rowTexts = [table](int row) {
            QStringList texts;
            for (int column = 0; column < table->columnCount(); ++column)
                texts.append(table->item(row, column)->text());
            return texts;
        };
        QCOMPARE(rowTexts(0), QStringList({"Alarm1", "T[\"a\"] > 1", "1", "是", "Pump overheated"}));
        // The missing level shows as 2 and the missing flag as required.
        QCOMPARE(rowTexts(1), QStringList({"Alarm2", "T[\"b\"] > 0", "2", "是", "x marks"}));
        // The text "3" is not converted into level 3, and "no" is not read as false. The leading
        // blank of the alarm text is kept.
        QCOMPARE(rowTexts(3), QStringList({"Beta", "False", "2", "是", " x"}));
        // 2.5 is not rounded but replaced by the default, while a real false is respected.
        QCOMPARE(rowTexts(4), QStringList({"Gamma", "True", "2", "否", "Valve"}));
        QCOMPARE(rowTexts(5), QStringList({"", "", "2", "是", ""}));
        // The defaults exist on the screen alone; showing them must not repair the project.
        QVERIFY(fixture.edits.steps.isEmpty());
    }

    void filterKeepsTheMatchingAlarms_data()
    {
        QTest::addColumn<QString>("search");
        // Level and ack are indexes of the filter boxes, with 0 for no restriction.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("ack");
        QTest::addColumn<bool>("onlyIssues");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("level 1") << "" << 1 << 0 << false << QStringList{"Alarm1"};
        // The filter goes by the level shown, not by the raw value, so Beta with its "3" is found
        // here and not under level 3.
        QTest::newRow("level 2 keeps a missing or bad level")
            << "" << 2 << 0 << false << QStringList{"Alarm2", "Beta", "Gamma", ""};
        QTest::newRow("level 3") << "" << 3 << 0 << false << QStringList{"Alarm3"};
        // Again the shown value counts: the missing flag of Alarm2, the "no" of Beta and the entry
        // that is no object all read as required.
        QTest::newRow("ack required keeps a missing or bad flag")
            << "" << 0 << 1 << false << QStringList{"Alarm1", "Alarm2", "Beta", ""};
        QTest::newRow("no ack") << "" << 0 << 2 << false << QStringList{"Alarm3", "Gamma"};
        QTest::newRow("search ignores case") << "alarm1" << 0 << 0 << false << QStringList{"Alarm1"};
        // Search covers id, condition and text; this one is found through the condition alone.
        QTest::newRow("search in the condition") << "T[\"b\"]" << 0 << 0 << false << QStringList{"Alarm2"};
        QTest::newRow("words only in the text") << "OVERHEATED" << 0 << 0 << false << QStringList{"Alarm1"};
        QTest::newRow("without the blank") << "x" << 0 << 0 << false << QStringList{"Alarm2", "Beta"};
        // The search text is not trimmed. "x marks" has no blank before its x, so Alarm2, found by
        // "x", drops out.
        QTest::newRow("a leading blank is searched for") << " x" << 0 << 0 << false << QStringList{"Beta"};
        // The entry that is no object has an empty condition, which does not parse.
        QTest::newRow("only issues") << "" << 0 << 0 << true << QStringList{"Alarm3", ""};
        // The tests are joined by "and": "alarm" leaves Alarm1 to Alarm3, and level 2 leaves
        // Alarm2 of these, whose missing flag passes as required.
        QTest::newRow("all tests together") << "alarm" << 2 << 1 << false << QStringList{"Alarm2"};
        QTest::newRow("nothing") << "nowhere" << 0 << 0 << false << QStringList{};
    }

    void filterKeepsTheMatchingAlarms()
    {
        QFETCH(QString, search);
        QFETCH(int, level);
        QFETCH(int, ack);
        QFETCH(bool, onlyIssues);
        QFETCH(QStringList, visible);
        PageFixture fixture;
        fixture.search()->setText(search);
        fixture.levelFilter()->setCurrentIndex(level);
        fixture.ackFilter()->setCurrentIndex(ack);
        fixture.onlyIssues()->setChecked(onlyIssues);
        QCOMPARE(fixture.visibleIds(), visible);
        // Filtering is a matter of the view and must not leave anything to undo.
        QVERIFY(fixture.edits.steps.isEmpty());
    }

    void issuesShowAsToolTipsAndInTheProblemLabel()
    {
        PageFixture fixture;
        // The expected text comes from the same collector that feeds the page, so the test does
        // not depend on the wording of the messages.
        const QList<ProjectIssue> issues = collectProjectIssues(fixture.edits.project);
        QStringList messages;
        for (const ProjectIssue &issue : issues)
            if (issue.ownerKind == ProjectOwnerKind::Alarm && issue.ownerId == QLatin1String("Alarm3"))
                messages.append(issue.message);
        // Without a message the joined text would be empty, and the comparisons below would also
        // pass on a page that shows nothing.
        QVERIFY(!messages.isEmpty());
        const QString joined = messages.join(QLatin1Char('\n'));
        // Row 2 is Alarm3, which reads a missing point. Row 0 is Alarm1, which has no issue and
        // must not inherit a tool tip.
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(fixture.table()->item(2, column)->toolTip(), joined);
            QCOMPARE(fixture.table()->item(0, column)->toolTip(), QString());
        }
        fixture.page->selectAlarm(QStringLiteral("Alarm3"), QString());
        QCOMPARE(fixture.problem()->text(), joined);
        QVERIFY(fixture.activate());
        fixture.page->grab().save(QStringLiteral("alarms_page.png"));
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        QCOMPARE(fixture.problem()->text(), QString());
    }

    void filterReusesRowsAndItems()
    {
        PageFixture fixture;
        // Kept to compare addresses: the item in the first cell has to survive both filter
        // changes.
        QTableWidgetItem *first = fixture.table()->item(0, 0);
        fixture.search()->setText(QStringLiteral("Alarm"));
        QCOMPARE(fixture.visibleIds(), QStringList({"Alarm1", "Alarm2", "Alarm3"}));
        QCOMPARE(fixture.table()->item(0, 0), first);
        fixture.search()->setText(QStringLiteral("Gamma"));
        QCOMPARE(fixture.table()->item(0, 0), first);
        // The same item now shows another alarm. Items belong to a position in the table, so an
        // item pointer never identifies an alarm.
        QCOMPARE(first->text(), QStringLiteral("Gamma"));
    }

    void addNamesTheNextFreeAlarmAndFocusesItsName_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("added");
        QTest::newRow("none") << QStringList{} << "Alarm1";
        // The lowest free number is taken. Counting the two entries and adding one would give
        // Alarm3, which is in use.
        QTest::newRow("gap") << QStringList{"Alarm1", "Alarm3"} << "Alarm2";
        // The numbers are counted, not compared as text, so nine taken names lead to Alarm10.
        QTest::newRow("carry") << QStringList{"Alarm1", "Alarm2", "Alarm3", "Alarm4", "Alarm5", "Alarm6", "Alarm7",
                                              "Alarm8", "Alarm9"}
                               << "Alarm10";
        // Names that differ in case are different names, so "alarm1" does not block "Alarm1".
        QTest::newRow("case matters") << QStringList{"alarm1"} << "Alarm1";
    }

    void addNamesTheNextFreeAlarmAndFocusesItsName()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, added);
        PageFixture fixture(alarmsNamed(stored));
        QVERIFY(fixture.activate());
        QTest::mouseClick(fixture.control<QWidget>("addAlarm"), Qt::LeftButton);
        QCOMPARE(fixture.stepLabels(), QStringList({QString()}));
        const QJsonArray alarms = fixture.storedAlarms();
        QCOMPARE(alarms.size(), stored.size() + 1);
        // QJsonObject keeps its keys sorted, which fixes the order in this text. No "text" key is
        // stored, and the condition is "False" rather than empty, since an empty one does not
        // parse and would be reported at once.
        QCOMPARE(QJsonDocument(alarms.last().toObject()).toJson(QJsonDocument::Compact),
                 QStringLiteral(R"({"ackRequired":true,"condition":"False","id":"%1","level":2})").arg(added).toUtf8());
        QCOMPARE(fixture.currentId(), added);
        QVERIFY(fixture.details()->isEnabled());
        QCOMPARE(fixture.idEdit()->text(), added);
        QCOMPARE(fixture.conditionEdit()->text(), QStringLiteral("False"));
        QCOMPARE(fixture.levelSpin()->value(), 2);
        QVERIFY(fixture.ackCheck()->isChecked());
        QCOMPARE(fixture.textEdit()->text(), QString());
        // The name has the focus so that it can be typed right away. This holds only in an active
        // window, hence the activation at the start.
        QVERIFY(fixture.idEdit()->hasFocus());
    }

    void addClearsFiltersThatWouldHideTheNewAlarm()
    {
        PageFixture fixture;
        fixture.search()->setText(QStringLiteral("Beta"));
        QTest::mouseClick(fixture.control<QWidget>("addAlarm"), Qt::LeftButton);
        QCOMPARE(fixture.search()->text(), QString());
        // Alarm1 to Alarm3 are taken, so the new one is Alarm4. The search for "Beta" would have
        // hidden it, so it had to be cleared before the row could be selected.
        QCOMPARE(fixture.currentId(), QStringLiteral("Alarm4"));
    }

    void typingOneFieldMakesOneUndoStep()
    {
        PageFixture fixture(objectFromJson(R"({"alarms": [{"id": "Alarm1", "condition": ""}]})"));
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QStringLiteral("condition"));
        // Three keys mean three changes of the project, each followed by a refresh, but they share
        // one label and so merge into one step.
        QTest::keyClicks(fixture.conditionEdit(), QStringLiteral("abc"));
        QCOMPARE(fixture.stepLabels(), QStringList({"alarm/Alarm1/condition"}));
        QCOMPARE(fixture.storedAlarm(QStringLiteral("Alarm1")).value(QLatin1String("condition")).toString(),
                 QStringLiteral("abc"));
        // Refreshes during typing left the cursor where the user typed.
        QCOMPARE(fixture.conditionEdit()->text(), QStringLiteral("abc"));

        QTest::keyClicks(fixture.textEdit(), QStringLiteral("hot"));
        // The missing level shows as 2, so both calls are real changes. They merge under the level
        // label, and the last value, 1, is the one stored.
        fixture.levelSpin()->setValue(3);
        fixture.levelSpin()->setValue(1);
        QCOMPARE(fixture.stepLabels(),
                 QStringList({"alarm/Alarm1/condition", "alarm/Alarm1/text", "alarm/Alarm1/level"}));
        const QJsonObject alarm = fixture.storedAlarm(QStringLiteral("Alarm1"));
        QCOMPARE(alarm.value(QLatin1String("text")).toString(), QStringLiteral("hot"));
        QCOMPARE(alarm.value(QLatin1String("level")).toInt(), 1);
    }

    void togglingTheAckFlagTwiceMakesTwoSteps()
    {
        PageFixture fixture(alarmsNamed({"Alarm1"}));
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        QVERIFY(fixture.ackCheck()->isChecked());
        fixture.ackCheck()->toggle();
        fixture.ackCheck()->toggle();
        // Unlike typed text, two toggles of the same flag do not merge, so each can be undone by
        // itself.
        QCOMPARE(fixture.stepLabels(), QStringList({QString(), QString()}));
        QCOMPARE(fixture.storedAlarm(QStringLiteral("Alarm1")).value(QLatin1String("ackRequired")), QJsonValue(true));
        // Undo changes the project without going through the page's apply function, so the fixture
        // has to refresh by hand. With the second toggle taken back the flag is false again.
        QVERIFY(fixture.edits.undo());
        fixture.refresh();
        QVERIFY(!fixture.ackCheck()->isChecked());
    }

    void editsLeaveOtherKeysOfTheAlarmAlone()
    {
        // "latch" stands for a key the page has no control for.
        PageFixture fixture(objectFromJson(R"({"alarms": [{"id": "Alarm1", "condition": "True", "latch": true}]})"));
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        fixture.textEdit()->setText(QStringLiteral("hot"));
        // One key is added and the rest stays. The level and flag shown as defaults are not
        // written along with it either.
        QCOMPARE(fixture.storedAlarm(QStringLiteral("Alarm1")),
                 objectFromJson(R"({"id": "Alarm1", "condition": "True", "latch": true, "text": "hot"})"));
    }

    void renameStoresTheTrimmedNameOrRefusesIt_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty text marks a name that must be refused.
        QTest::addColumn<QString>("stored");
        QTest::newRow("blanks trimmed") << " Alarm7 " << "Alarm7";
        QTest::newRow("taken") << "Alarm2" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("taken in another case is free") << "alarm2" << "alarm2";
    }

    void renameStoresTheTrimmedNameOrRefusesIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        PageFixture fixture(alarmsNamed({"Alarm1", "Alarm2"}));
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        fixture.idEdit()->setText(typed);
        // setText() does not send this signal, which normally follows Return or the loss of focus.
        // The name is stored at this point and not while it is typed.
        Q_EMIT fixture.idEdit()->editingFinished();
        if (stored.isEmpty()) {
            // A refused name leaves no step, puts the old name back into the field and gives the
            // reason in the problem label. The alarm stays current.
            QVERIFY(fixture.edits.steps.isEmpty());
            QCOMPARE(fixture.idEdit()->text(), QStringLiteral("Alarm1"));
            QCOMPARE(fixture.problem()->text(), QStringLiteral("报警名称不能为空或重复"));
            QCOMPARE(fixture.currentId(), QStringLiteral("Alarm1"));
            return;
        }
        QCOMPARE(fixture.stepLabels(), QStringList({QString()}));
        // The alarm keeps its place in the list, and the selection follows it to the new id.
        QCOMPARE(fixture.visibleIds(), QStringList({stored, "Alarm2"}));
        QCOMPARE(fixture.currentId(), stored);
        QCOMPARE(fixture.idEdit()->text(), stored);
        QVERIFY(fixture.details()->isEnabled());
    }

    void renameOfAnAlarmHiddenByItsNewNameClearsTheSearch()
    {
        PageFixture fixture(alarmsNamed({"Alarm1", "Alarm2"}));
        // The search matches the old name. "Pump" no longer contains it, so the page has to drop
        // the search to keep the renamed alarm in sight.
        fixture.search()->setText(QStringLiteral("Alarm1"));
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        fixture.idEdit()->setText(QStringLiteral("Pump"));
        Q_EMIT fixture.idEdit()->editingFinished();
        QCOMPARE(fixture.search()->text(), QString());
        QCOMPARE(fixture.currentId(), QStringLiteral("Pump"));
    }

    void selectAlarmClearsHidingFiltersAndFocusesTheField_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("selected");
        // The object name of the control that gets the focus. Empty means the focus stays in the
        // search field, where the test puts it.
        QTest::addColumn<QString>("focused");
        QTest::newRow("filtered out") << "Alarm1" << "" << "Alarm1" << "";
        // The filters are cleared even though no alarm is found, and the page ends up without a
        // selection.
        QTest::newRow("unknown id") << "Nope" << "" << "" << "";
        QTest::newRow("name") << "Alarm1" << "id" << "Alarm1" << "alarmId";
        QTest::newRow("level") << "Alarm1" << "level" << "Alarm1" << "alarmLevel";
        QTest::newRow("ack") << "Alarm1" << "ackRequired" << "Alarm1" << "alarmAckRequired";
        // "text" has an editor of its own, yet the focus goes to the condition.
        QTest::newRow("text goes to the condition") << "Alarm1" << "text" << "Alarm1" << "alarmCondition";
        QTest::newRow("condition") << "Alarm1" << "condition" << "Alarm1" << "alarmCondition";
    }

    void selectAlarmClearsHidingFiltersAndFocusesTheField()
    {
        QFETCH(QString, id);
        QFETCH(QString, field);
        QFETCH(QString, selected);
        QFETCH(QString, focused);
        PageFixture fixture;
        QVERIFY(fixture.activate());
        // The four filters together leave just Alarm3. Alarm1 fails the level, the flag and the
        // issues filter, so it can be selected only after they are reset.
        fixture.search()->setText(QStringLiteral("a"));
        fixture.levelFilter()->setCurrentIndex(3);
        fixture.ackFilter()->setCurrentIndex(2);
        fixture.onlyIssues()->setChecked(true);
        QCOMPARE(fixture.visibleIds(), QStringList({"Alarm3"}));
        fixture.search()->setFocus();
        fixture.page->selectAlarm(id, field);
        QCOMPARE(fixture.search()->text(), QString());
        QCOMPARE(fixture.levelFilter()->currentIndex(), 0);
        QCOMPARE(fixture.ackFilter()->currentIndex(), 0);
        QVERIFY(!fixture.onlyIssues()->isChecked());
        QCOMPARE(fixture.visibleIds().size(), 6);
        QCOMPARE(fixture.currentId(), selected);
        QCOMPARE(fixture.details()->isEnabled(), !selected.isEmpty());
        // Null if no window of the application is active, so it is checked before it is used.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (focused.isEmpty())
            QCOMPARE(focus, static_cast<QWidget *>(fixture.search()));
        else
            QCOMPARE(focus->objectName(), focused);
    }

    void selectAlarmKeepsFiltersThatShowTheAlarm()
    {
        PageFixture fixture;
        // Beta stores the text "3" but counts as level 2, so it passes this filter and there is no
        // reason to clear it.
        fixture.levelFilter()->setCurrentIndex(2);
        fixture.page->selectAlarm(QStringLiteral("Beta"), QString());
        QCOMPARE(fixture.levelFilter()->currentIndex(), 2);
        QCOMPARE(fixture.currentId(), QStringLiteral("Beta"));
        QCOMPARE(fixture.idEdit()->text(), QStringLiteral("Beta"));
        QCOMPARE(fixture.conditionEdit()->text(), QStringLiteral("False"));
        QCOMPARE(fixture.levelSpin()->value(), 2);
        QVERIFY(fixture.ackCheck()->isChecked());
        // Filling the editors must not write back. The spin box shows 2 for a stored "3", and an
        // echo of that value would appear here as a step.
        QVERIFY(fixture.edits.steps.isEmpty());
    }

    void soundOptionIsShownWithoutStoringAndStoredWhenToggled()
    {
        PageFixture fixture(alarmsNamed({"Alarm1"}));
        QVERIFY(!fixture.sound()->isChecked());
        // A copy: the fixture's own project stays without the option, so the later refresh has to
        // switch the box off again.
        Project withSound = fixture.edits.project;
        withSound.logic.insert(QStringLiteral("soundEnabled"), true);
        fixture.page->refresh(withSound, {});
        QVERIFY(fixture.sound()->isChecked());
        QVERIFY(fixture.edits.steps.isEmpty());
        fixture.refresh();
        QVERIFY(!fixture.sound()->isChecked());
        // Checks the calls as well as the steps: setting the box during a refresh must not even
        // ask for an edit.
        QCOMPARE(fixture.edits.applies, 0);

        // Works without a current alarm.
        QCOMPARE(fixture.currentId(), QString());
        fixture.sound()->toggle();
        QCOMPARE(fixture.stepLabels(), QStringList({QString()}));
        // The option is stored beside the list of alarms, not in one of them, which is why it
        // needs no selection.
        QCOMPARE(fixture.edits.project.logic.value(QLatin1String("soundEnabled")), QJsonValue(true));
    }

    void referencedPointsAreListedAndRequested()
    {
        // "b" is read by the condition but is not a stored point. It is listed all the same,
        // because the list comes from the condition text.
        PageFixture fixture(objectFromJson(R"({"points": [{"name": "a", "initialValue": 1}],
                                           "alarms": [{"id": "Alarm1", "condition": "T[\u0022a\u0022] + T[\u0022b\u0022] > 2"}]})"));
        QVERIFY(fixture.activate());
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        LumoraQt::ListWidget *list = fixture.references();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("a"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("b"));
        // Kept to show further down that the same item is reused.
        QListWidgetItem *first = list->item(0);

        QSignalSpy requested(fixture.page.get(), &AlarmsPage::pointRequested);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // The click is held to at least one request, the Return key below to exactly one. The spy
        // is cleared in between so that the key is counted alone.
        QVERIFY(!requested.isEmpty());
        QCOMPARE(requested.first().first().toString(), QStringLiteral("b"));
        requested.clear();
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toString(), QStringLiteral("a"));

        // Updated in place: the first item stays, the surplus goes.
        fixture.conditionEdit()->setText(QStringLiteral("T[\"c\"] > 0"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0), first);
        QCOMPARE(first->text(), QStringLiteral("c"));
    }

    void anEditThatFailsTheFilterDropsTheRowAndDisablesDetails()
    {
        PageFixture fixture;
        // Found through the text "Pump overheated" alone; neither id nor condition contains the
        // word.
        fixture.search()->setText(QStringLiteral("pump"));
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        QVERIFY(fixture.details()->isEnabled());
        // The edit is stored first and the refresh that follows finds that the alarm no longer
        // matches. Unlike selecting, adding and renaming, an ordinary edit does not clear the
        // search; the row goes and with it the selection.
        fixture.textEdit()->setText(QStringLiteral("Fan"));
        QCOMPARE(fixture.storedAlarm(QStringLiteral("Alarm1")).value(QLatin1String("text")).toString(),
                 QStringLiteral("Fan"));
        QCOMPARE(fixture.visibleIds(), QStringList());
        QCOMPARE(fixture.currentId(), QString());
        QVERIFY(!fixture.details()->isEnabled());
        // Clearing the search shows the alarm again without reselecting it.
        fixture.search()->clear();
        QCOMPARE(fixture.visibleIds().size(), 6);
        QCOMPARE(fixture.currentId(), QString());
        QVERIFY(!fixture.details()->isEnabled());
    }

    void fixingTheLastIssueDropsTheRowUnderOnlyIssues()
    {
        PageFixture fixture;
        fixture.onlyIssues()->setChecked(true);
        fixture.page->selectAlarm(QStringLiteral("Alarm3"), QString());
        // "True" reads no point, so the issue is gone. The row can drop out immediately because
        // the refresh inside the edit brings newly collected issues with it.
        fixture.conditionEdit()->setText(QStringLiteral("True"));
        QVERIFY(!fixture.visibleIds().contains(QStringLiteral("Alarm3")));
        QVERIFY(!fixture.details()->isEnabled());
        QCOMPARE(fixture.stepLabels(), QStringList({"alarm/Alarm3/condition"}));
    }

    void removeDeletesTheCurrentAlarmOnly()
    {
        PageFixture fixture;
        fixture.page->selectAlarm(QStringLiteral("Alarm2"), QString());
        QTest::mouseClick(fixture.control<QWidget>("removeAlarm"), Qt::LeftButton);
        QCOMPARE(fixture.stepLabels(), QStringList({QString()}));
        QCOMPARE(fixture.visibleIds(), QStringList({"Alarm1", "Alarm3", "Beta", "Gamma", ""}));
        // No neighbour is selected after the removal, so a second click cannot delete the next
        // alarm by accident.
        QCOMPARE(fixture.currentId(), QString());
        QVERIFY(!fixture.details()->isEnabled());

        // Without a current alarm nothing goes, not even the entry stored without an id.
        QTest::mouseClick(fixture.control<QWidget>("removeAlarm"), Qt::LeftButton);
        // Without a selection the current id is empty, just like the id read from the entry 42. A
        // removal that merely looked for that id would delete this entry.
        QCOMPARE(fixture.storedAlarms().size(), 5);
        QCOMPARE(fixture.edits.steps.size(), 1);
    }

    void thresholdConditionIsWrittenUnlabelledOrNotAtAll_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("labels");
        // Point index 1 is "b" and comparison index 1 is ">=", which with the value 30 gives
        // T["b"] >= 30. The step has an empty label, so it does not merge with typing in the
        // condition field.
        QTest::newRow("accepted") << true << "T[\"b\"] >= 30" << QStringList{QString()};
        QTest::newRow("cancelled") << false << "T[\"a\"] > 1" << QStringList{};
    }

    void thresholdConditionIsWrittenUnlabelledOrNotAtAll()
    {
        QFETCH(bool, accept);
        QFETCH(QString, condition);
        QFETCH(QStringList, labels);
        PageFixture fixture;
        QVERIFY(fixture.activate());
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        QStringList offered;
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *point = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("thresholdPoint"));
            auto *comparison = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("thresholdComparison"));
            auto *value = dialogControl<QLineEdit>(dialog, QStringLiteral("thresholdValue"));
            // If a control is missing nothing is filled in, and the test fails at the latest on
            // the empty list of offered points.
            if (!point || !comparison || !value)
                return;
            for (int i = 0; i < point->count(); ++i)
                offered.append(point->itemText(i));
            // Both boxes are moved away from their first entry, so defaults left unchanged would
            // not give the expected condition.
            point->setCurrentIndex(1);
            comparison->setCurrentIndex(1);
            value->setText(QStringLiteral("30"));
            if (accept)
                acceptDialog(dialog);
            else
                cancelDialog(dialog);
        });
        // The click returns only after the dialog is closed, so the driver has to be in place
        // before it.
        QTest::mouseClick(fixture.control<QWidget>("alarmThreshold"), Qt::LeftButton);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(offered, QStringList({"a", "b"}));
        QCOMPARE(fixture.stepLabels(), labels);
        QCOMPARE(fixture.storedAlarm(QStringLiteral("Alarm1")).value(QLatin1String("condition")).toString(), condition);
        QCOMPARE(fixture.conditionEdit()->text(), condition);
    }

    void destroyingThePageWhileTheNameIsTypedStoresNothing()
    {
        PageFixture fixture(alarmsNamed({"Alarm1"}));
        QVERIFY(fixture.activate());
        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QStringLiteral("id"));
        QVERIFY(fixture.idEdit()->hasFocus());
        // A name typed but not finished. Destroying a field that has the focus can end its
        // editing, and that must not turn into a rename.
        fixture.idEdit()->setText(QStringLiteral("Renamed"));
        fixture.page.reset();
        // Read from the fixture's edits, which outlive the page; the controls are gone by now.
        QCOMPARE(fixture.edits.applies, 0);
    }

    void refreshKeepsTheCurrentAlarmByIdAndANameBeingTyped()
    {
        PageFixture fixture(alarmsNamed({"Alarm1", "Alarm2"}));
        QVERIFY(fixture.activate());
        fixture.page->selectAlarm(QStringLiteral("Alarm2"), QStringLiteral("id"));
        fixture.idEdit()->setText(QStringLiteral("Alar"));

        // Another editor puts an alarm in front; the row of Alarm2 moves down.
        QJsonArray alarms = fixture.storedAlarms();
        alarms.prepend(QJsonObject{{QStringLiteral("id"), QStringLiteral("Alarm0")}});
        // Goes around the apply function, as a change from elsewhere would, so no step is recorded
        // and the refresh has to be called by hand.
        fixture.edits.project.logic.insert(QStringLiteral("alarms"), alarms);
        fixture.refresh();
        QCOMPARE(fixture.visibleIds(), QStringList({"Alarm0", "Alarm1", "Alarm2"}));
        // The selection follows the id from row 1 to row 2. Kept by row it would now be on Alarm1,
        // and the half-typed name would go to the wrong alarm.
        QCOMPARE(fixture.table()->currentRow(), 2);
        // While the name is being typed a refresh leaves the field alone instead of putting
        // "Alarm2" back.
        QCOMPARE(fixture.idEdit()->text(), QStringLiteral("Alar"));
        QVERIFY(fixture.edits.steps.isEmpty());

        // Leaving the field finishes the edit, which renames the alarm.
        fixture.search()->setFocus();
        // The loss of focus ends the edit, and the rename is stored as a single step under the id
        // the alarm had before.
        QCOMPARE(fixture.stepLabels(), QStringList({QString()}));
        QCOMPARE(fixture.visibleIds(), QStringList({"Alarm0", "Alarm1", "Alar"}));
        QCOMPARE(fixture.currentId(), QStringLiteral("Alar"));
    }

    void writesWithoutACurrentOrStoredAlarmChangeNothing()
    {
        PageFixture fixture;
        fixture.page->write(QStringLiteral("text"), QStringLiteral("x"), true);
        // Without a current alarm the write stops before it asks for an edit at all.
        QCOMPARE(fixture.edits.applies, 0);

        fixture.page->selectAlarm(QStringLiteral("Alarm1"), QString());
        // Another editor removed the alarm and the page has not been refreshed yet.
        fixture.edits.beforeApply = [](Project &project) {
            QJsonArray alarms = project.logic.value(QLatin1String("alarms")).toArray();
            // Alarm1 is the first entry. The array is a copy, so it has to be put back into the
            // logic afterwards.
            alarms.removeAt(0);
            project.logic.insert(QStringLiteral("alarms"), alarms);
        };
        // The page still believes Alarm1 is current. The edit has to look the id up in the project
        // it is handed; writing to the remembered row 0 would give the text to Alarm2, which has
        // moved up.
        fixture.page->write(QStringLiteral("text"), QStringLiteral("x"), true);
        fixture.edits.beforeApply = {};
        QVERIFY(fixture.edits.steps.isEmpty());
        QCOMPARE(logicRow(fixture.storedAlarms(), QStringLiteral("id"), QStringLiteral("Alarm1")), -1);
        // Five of the six entries are left, so the write did not bring the removed alarm back as a
        // new entry.
        QCOMPARE(fixture.storedAlarms().size(), 5);
    }
};

TMSL_TEST_MAIN(AlarmsPageTest)

#include "tst_alarms_page.moc"
