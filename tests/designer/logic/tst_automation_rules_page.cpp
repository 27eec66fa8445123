// The automation rules page on the offscreen platform with the real kit widgets: summaries,
// search, problems, the enabled check box, moving, removing and navigation, against a live
// project behind ProjectEdits.
#include "designer/logic/automation_rule_editor.h"

#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "tests/designer/logic/rules_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QLabel>
#include <QTableWidgetItem>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QString ruleCellText(LumoraQt::TableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

QString cellTip(LumoraQt::TableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->toolTip() : QStringLiteral("<none>");
}

// Reads the name column in row order, so one comparison covers both filtering and order. Rows that
// are merely hidden would still be listed, so the search tests pass only if filtered rows are
// absent from the table.
QStringList shownNames(LumoraQt::TableWidget *table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names.append(ruleCellText(table, row, 1));
    return names;
}

// Reads the project instead of the table, so a test can tell a stored change from a displayed one.
// An entry that is not an object gives an empty name.
QStringList storedNames(const Project &project)
{
    QStringList names;
    for (const QJsonValue &rule : storedRules(project))
        names.append(rule.toObject().value(QLatin1String("name")).toString());
    return names;
}

// The value label of a details row, found by its caption.
QLabel *detailsValue(AutomationRulesPage *page, const QString &caption)
{
    // The match is on the accessible name, so the page has to give each value label its row's
    // caption there. The label's own text is the value and plays no part in the search.
    const QList<QLabel *> labels = page->findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->accessibleName() == caption)
            return label;
    return nullptr;
}

// Keeps three outcomes apart: no label with that caption, a label that is hidden, and the text of
// a visible one.
QString shownDetails(AutomationRulesPage *page, const QString &caption)
{
    QLabel *label = detailsValue(page, caption);
    if (!label)
        return QStringLiteral("<no row>");
    // isVisibleTo(page) looks at the label and its parents below the page, so the answer does not
    // depend on the page itself being on screen.
    return label->isVisibleTo(page) ? label->text() : QStringLiteral("<hidden>");
}

// The check box is a widget placed in column 0, not a checkable item. The cast gives null when the
// cell holds some other kind of widget.
QCheckBox *enabledBox(LumoraQt::TableWidget *table, int row)
{
    return qobject_cast<QCheckBox *>(editorTableCell(table, row, 0));
}

// Accepts either the caption or the object name: the edit button is looked up by its caption
// "编辑规则…", the move and remove buttons by names such as "moveRuleUp". Hidden buttons are found
// too.
QPushButton *ruleButton(AutomationRulesPage *page, const QString &text)
{
    const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        if (button->text() == text || button->objectName() == text)
            return button;
    return nullptr;
}

// Ids and names differ ("rule_b" against "r2"), so a test can tell a lookup by id from one by
// name.
QByteArray threeRules()
{
    return R"([{"id": "rule_a", "name": "r1", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]},
               {"id": "rule_b", "name": "r2", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "2"}]},
               {"id": "rule_c", "name": "r3", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "3"}]}])";
}

} // namespace

// Each test builds its own hosted page, so no selection, search text or step count carries over. A
// slot ending in _data supplies the rows for the slot of the same name.
class AutomationRulesPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One rule's row and details: trigger cell, scope cell and its tool tip, actions cell and its
    // tool tip (lines joined by "|"), and the details of the scope and action rows.
    void summaryShowsTriggerScopeAndActions_data()
    {
        // The values streamed into a row must follow this column order, and QFETCH finds them
        // again by the same name and type. Swapping two QString columns would still compile and
        // only show up as failed comparisons.
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("scopeTip");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("actionsTip");
        QTest::addColumn<QString>("scopeDetails");
        QTest::addColumn<QString>("actionDetails");

        // A fragment without a closing brace: rows put it last in the object and add the "}"
        // themselves.
        const QByteArray one = R"("actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}])";
        // Three scope parts, interval, pages and condition, are joined by " · " in the cell and
        // put on separate lines in the tool tip and the details. The action cell names just the
        // target; the tool tip and details add the number and "← 1".
        QTest::newRow("periodic with interval, all pages and a condition")
            << QByteArray(R"({"name": "p", "trigger": "periodic", "intervalMs": 500, "condition": "T['hb'] > 1", )" + one + "}")
            << QStringLiteral("定时循环") << QStringLiteral("500 ms · 全部页面 · T['hb'] > 1")
            << QStringLiteral("500 ms|全部页面|T['hb'] > 1") << QStringLiteral("设置工程参数 hb")
            << QStringLiteral("1. 设置工程参数 hb ← 1") << QStringLiteral("500 ms\n全部页面\nT['hb'] > 1")
            << QStringLiteral("1. 设置工程参数 hb ← 1");
        // With no intervalMs stored, the scope still states a period, 1000 ms, and the missing
        // condition leaves two parts instead of three.
        QTest::newRow("periodic without interval shows the default")
            << QByteArray(R"({"name": "p", "trigger": "periodic", )" + one + "}") << QStringLiteral("定时循环")
            << QStringLiteral("1000 ms · 全部页面") << QStringLiteral("1000 ms|全部页面") << QStringLiteral("设置工程参数 hb")
            << QStringLiteral("1. 设置工程参数 hb ← 1") << QStringLiteral("1000 ms\n全部页面")
            << QStringLiteral("1. 设置工程参数 hb ← 1");
        // The cell and tool tip stay empty when there is nothing to say, while the details row
        // shows a placeholder text instead.
        QTest::newRow("startup without condition has no scope")
            << QByteArray(R"({"name": "s", "trigger": "startup", )" + one + "}") << QStringLiteral("工程启动") << QString()
            << QString() << QStringLiteral("设置工程参数 hb") << QStringLiteral("1. 设置工程参数 hb ← 1")
            << QStringLiteral("无附加条件") << QStringLiteral("1. 设置工程参数 hb ← 1");
        // Tab keys may remain in a rule whose trigger does not use them. The expected texts equal
        // those of the previous row.
        QTest::newRow("startup ignores stored scope keys")
            << QByteArray(R"({"name": "s", "trigger": "startup", "tabWidgetId": "tabs1", "tabIndex": 1, )" + one + "}")
            << QStringLiteral("工程启动") << QString() << QString() << QStringLiteral("设置工程参数 hb")
            << QStringLiteral("1. 设置工程参数 hb ← 1") << QStringLiteral("无附加条件") << QStringLiteral("1. 设置工程参数 hb ← 1");
        // The stored index counts from zero and the shown page number from one: tabIndex 1 is the
        // page titled B, shown as page 2.
        QTest::newRow("page enter on an existing page")
            << QByteArray(R"({"name": "e", "trigger": "pageEnter", "tabWidgetId": "tabs1", "tabIndex": 1, )" + one + "}")
            << QStringLiteral("进入页签") << QStringLiteral("tabs1 · B (第 2 页)") << QStringLiteral("tabs1 · B (第 2 页)")
            << QStringLiteral("设置工程参数 hb") << QStringLiteral("1. 设置工程参数 hb ← 1") << QStringLiteral("tabs1 · B (第 2 页)")
            << QStringLiteral("1. 设置工程参数 hb ← 1");
        // tabs1 ends at index 1, so index 2 has no title to show and appears as page 3 with a note
        // that it does not exist.
        QTest::newRow("page enter past the last page")
            << QByteArray(R"({"name": "e", "trigger": "pageEnter", "tabWidgetId": "tabs1", "tabIndex": 2, )" + one + "}")
            << QStringLiteral("进入页签") << QStringLiteral("tabs1 · 第 3 页（不存在）") << QStringLiteral("tabs1 · 第 3 页（不存在）")
            << QStringLiteral("设置工程参数 hb") << QStringLiteral("1. 设置工程参数 hb ← 1")
            << QStringLiteral("tabs1 · 第 3 页（不存在）") << QStringLiteral("1. 设置工程参数 hb ← 1");
        // A negative index would give page number 0, so the text says that the page was deleted
        // and shows no number.
        QTest::newRow("page leave with a negative index")
            << QByteArray(R"({"name": "e", "trigger": "pageLeave", "tabWidgetId": "tabs1", "tabIndex": -1, )" + one + "}")
            << QStringLiteral("离开页签") << QStringLiteral("tabs1 · 页面已删除") << QStringLiteral("tabs1 · 页面已删除")
            << QStringLiteral("设置工程参数 hb") << QStringLiteral("1. 设置工程参数 hb ← 1") << QStringLiteral("tabs1 · 页面已删除")
            << QStringLiteral("1. 设置工程参数 hb ← 1");
        // A missing index reads like a negative one. Treating it as 0 would wrongly name the first
        // page of tabs1.
        QTest::newRow("page enter without an index")
            << QByteArray(R"({"name": "e", "trigger": "pageEnter", "tabWidgetId": "tabs1", )" + one + "}")
            << QStringLiteral("进入页签") << QStringLiteral("tabs1 · 页面已删除") << QStringLiteral("tabs1 · 页面已删除")
            << QStringLiteral("设置工程参数 hb") << QStringLiteral("1. 设置工程参数 hb ← 1") << QStringLiteral("tabs1 · 页面已删除")
            << QStringLiteral("1. 设置工程参数 hb ← 1");
        // The cell joins two actions with " → ", the tool tip and details number them one per
        // line. The stored expression "9" of the button action must appear nowhere.
        QTest::newRow("a button action drops its expression from the details")
            << QByteArray(R"({"name": "b", "trigger": "startup", "actions": [
                    {"kind": "setParameter", "target": "hb", "expression": "1"},
                    {"kind": "triggerButton", "target": "btn1", "expression": "9"}]})")
            << QStringLiteral("工程启动") << QString() << QString() << QStringLiteral("设置工程参数 hb → 触发按钮指令 btn1")
            << QStringLiteral("1. 设置工程参数 hb ← 1|2. 触发按钮指令 btn1") << QStringLiteral("无附加条件")
            << QStringLiteral("1. 设置工程参数 hb ← 1\n2. 触发按钮指令 btn1");
        // An unknown trigger is shown as the stored word. Without actions the cell and tool tip
        // are empty, but the details show a placeholder.
        QTest::newRow("no actions and unknown words")
            << QByteArray(R"({"name": "n", "trigger": "sometimes"})") << QStringLiteral("sometimes") << QString()
            << QString() << QString() << QString() << QStringLiteral("无附加条件") << QStringLiteral("未设置");
        // An action is shown as kind, space, target. The string "junk" is no object, so both parts
        // are empty and the single space remains: that is why the expected texts end in two
        // spaces.
        QTest::newRow("unknown action kind shows its word")
            << QByteArray(R"({"name": "k", "trigger": "startup", "actions": [{"kind": "jump", "target": "x"}, "junk"]})")
            << QStringLiteral("工程启动") << QString() << QString() << QStringLiteral("jump x →  ")
            << QStringLiteral("1. jump x|2.  ") << QStringLiteral("无附加条件") << QStringLiteral("1. jump x\n2.  ");
    }
    void summaryShowsTriggerScopeAndActions()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, trigger);
        QFETCH(QString, scope);
        QFETCH(QString, scopeTip);
        QFETCH(QString, actions);
        QFETCH(QString, actionsTip);
        QFETCH(QString, scopeDetails);
        QFETCH(QString, actionDetails);

        // The brackets turn the row's object into a one-element rule array, so the rule under test
        // is in table row 0.
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), "[" + rule + "]"));
        LumoraQt::TableWidget *table = hosted.table();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(ruleCellText(table, 0, 2), trigger);
        QCOMPARE(ruleCellText(table, 0, 3), scope);
        // Line breaks become "|" to match the tool tip columns of the data. The details columns
        // keep "\n" because those labels are compared unchanged below.
        QCOMPARE(cellTip(table, 0, 3).replace(QLatin1Char('\n'), QLatin1Char('|')), scopeTip);
        QCOMPARE(ruleCellText(table, 0, 4), actions);
        QCOMPARE(cellTip(table, 0, 4).replace(QLatin1Char('\n'), QLatin1Char('|')), actionsTip);

        // The details are filled for a selected rule, so this must come before reading them. An
        // empty field name selects the rule without opening the edit dialog.
        hosted.page->selectRule(ruleCellText(table, 0, 1), QString());
        QCOMPARE(shownDetails(hosted.page, QStringLiteral("触发时机")), trigger);
        QCOMPARE(shownDetails(hosted.page, QStringLiteral("触发条件 / 范围")), scopeDetails);
        QCOMPARE(shownDetails(hosted.page, QStringLiteral("执行动作")), actionDetails);
    }

    // Problems of stored rules: the name's tool tip and the pending row; none for a sound rule.
    void rowProblemsShowOnTheName_data()
    {
        // An empty problem stands for a sound rule; the test derives the icon, tool tip and
        // details expectations from it.
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("problem");

        const QByteArray action = R"("actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}])";
        QTest::newRow("sound") << QByteArray(R"({"name": "a", "trigger": "startup", )" + action + "}") << QString();
        QTest::newRow("enabled not a boolean")
            << QByteArray(R"({"name": "a", "enabled": "yes", "trigger": "startup", )" + action + "}")
            << QStringLiteral("启用状态必须为布尔值");
        QTest::newRow("condition not text")
            << QByteArray(R"({"name": "a", "trigger": "startup", "condition": 5, )" + action + "}")
            << QStringLiteral("触发条件必须是表达式文本");
        // The interval of 10 lies below the lower limit of 50 that the message names.
        QTest::newRow("period out of range")
            << QByteArray(R"({"name": "a", "trigger": "periodic", "intervalMs": 10, )" + action + "}")
            << QStringLiteral("执行周期必须为 50 到 86400000 毫秒的整数");
        // The rule is well formed in itself; that "gone" does not exist shows up only when the
        // target is compared with the project's widgets.
        QTest::newRow("missing button comes from the widget check")
            << QByteArray(R"({"name": "a", "trigger": "startup", "actions": [{"kind": "triggerButton", "target": "gone"}]})")
            << QStringLiteral("找不到按钮控件 gone");
        // Two problems at once: an empty action list and an unknown tab widget. One message is
        // shown, and this row fixes which of them wins.
        QTest::newRow("logic problem comes before the widget problem")
            << QByteArray(R"({"name": "a", "trigger": "pageEnter", "tabWidgetId": "nowhere", "tabIndex": 0, "actions": []})")
            << QStringLiteral("请至少添加一个执行动作");
    }
    // The name item carries the rule's name under Qt::UserRole and the problem text under
    // Qt::UserRole + 2, so the problem can be checked apart from how it is drawn.
    void rowProblemsShowOnTheName()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, problem);

        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), "[" + rule + "]"));
        LumoraQt::TableWidget *table = hosted.table();
        const QTableWidgetItem *name = table->item(0, 1);
        QVERIFY(name);
        QCOMPARE(name->data(Qt::UserRole).toString(), QStringLiteral("a"));
        QCOMPARE(name->data(Qt::UserRole + 2).toString(), problem);
        // Compares two booleans: the icon must be missing exactly when there is no problem, so a
        // stray icon fails as well as a lost one.
        QCOMPARE(name->icon().isNull(), problem.isEmpty());
        QCOMPARE(name->toolTip(), problem.isEmpty() ? QStringLiteral("a") : problem);

        hosted.page->selectRule(QStringLiteral("a"), QString());
        // For a sound rule the row has to be hidden; a visible row with empty text would not pass.
        QCOMPARE(shownDetails(hosted.page, QStringLiteral("待处理异常")), problem.isEmpty() ? QStringLiteral("<hidden>") : problem);
    }

    void nothingSelectedShowsOnlyTheTitle()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), threeRules()));
        QCOMPARE(hosted.page->selectedKey(), QString());
        const QList<QLabel *> labels = hosted.page->findChildren<QLabel *>();
        bool titleShown = false;
        // The title is found by its text and must be visible too, since a hidden label with the
        // right text would prove nothing.
        for (QLabel *label : labels)
            titleShown = titleShown || (label->text() == QStringLiteral("选择联动规则以查看详情") && label->isVisibleTo(hosted.page));
        QVERIFY(titleShown);
        QCOMPARE(shownDetails(hosted.page, QStringLiteral("触发时机")), QStringLiteral("<hidden>"));
        QCOMPARE(shownDetails(hosted.page, QStringLiteral("执行动作")), QStringLiteral("<hidden>"));
        QVERIFY(!ruleButton(hosted.page, QStringLiteral("编辑规则…"))->isVisibleTo(hosted.page));

        // Selecting a rule afterwards shows that the button was hidden for want of a selection and
        // not for good.
        hosted.page->selectRule(QStringLiteral("r2"), QString());
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("r2"));
        QVERIFY(ruleButton(hosted.page, QStringLiteral("编辑规则…"))->isVisibleTo(hosted.page));
    }

    void searchCoversCellsAndTheRuleJson_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty keeps all") << QString() << QStringList{"scoped", "plain"};
        // The key name appears in no cell, so a hit proves that the stored JSON is searched
        // besides the visible text.
        QTest::newRow("a key only the JSON holds") << QStringLiteral("tabWidgetId") << QStringList{"scoped"};
        QTest::newRow("ignores case") << QStringLiteral("TABWIDGETID") << QStringList{"scoped"};
        // The reverse case: the JSON holds "startup", so this label can be found only in the
        // displayed text.
        QTest::newRow("a translated trigger label") << QStringLiteral("工程启动") << QStringList{"plain"};
        // Both rules share the action label and differ in the target, so the search text has to
        // match label and target together.
        QTest::newRow("an action label") << QStringLiteral("设置工程参数 limit") << QStringList{"plain"};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList();
    }
    void searchCoversCellsAndTheRuleJson()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "scoped", "trigger": "pageEnter", "tabWidgetId": "tabs1", "tabIndex": 0,
             "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]},
            {"name": "plain", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "limit", "expression": "1"}]}])"));
        // The table is read right after setText, so the filter has to run at once and not after a
        // typing delay.
        hosted.page->findChild<LumoraQt::LineEdit *>(QStringLiteral("ruleSearch"))->setText(search);
        QCOMPARE(shownNames(hosted.table()), shown);
        // Searching changes the view, not the project, so it must leave no undoable step behind.
        QVERIFY(hosted.fixture.steps.isEmpty());
    }

    void moveStaysWithinBoundsAndKeepsTheSelection()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), threeRules()));
        hosted.page->selectRule(QStringLiteral("r1"), QString());

        // r1 is already at the top, so moving it up must neither reorder the rules nor record a
        // step.
        QTest::mouseClick(ruleButton(hosted.page, QStringLiteral("moveRuleUp")), Qt::LeftButton);
        QVERIFY(hosted.fixture.steps.isEmpty());
        QCOMPARE(storedNames(hosted.fixture.project), (QStringList{"r1", "r2", "r3"}));

        QTest::mouseClick(ruleButton(hosted.page, QStringLiteral("moveRuleDown")), Qt::LeftButton);
        QCOMPARE(hosted.fixture.steps.size(), 1);
        QCOMPARE(hosted.fixture.steps.constLast().label, QString());
        QCOMPARE(storedNames(hosted.fixture.project), (QStringList{"r2", "r1", "r3"}));
        QCOMPARE(shownNames(hosted.table()), (QStringList{"r2", "r1", "r3"}));
        // The selection follows the rule by name: r1 is now in the second row, and the first row,
        // where it was, holds r2.
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("r1"));

        hosted.page->selectRule(QStringLiteral("r3"), QString());
        // Calls the page directly, so the lower bound is tested without relying on the state of a
        // button. The count stays at the 1 left by the earlier move.
        hosted.page->move(1);
        QCOMPARE(hosted.fixture.steps.size(), 1);
    }

    void removeTakesTheSelectedRuleWithoutAsking()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), threeRules()));
        // Nothing is selected yet, so the click has no rule to remove and must record nothing.
        QTest::mouseClick(ruleButton(hosted.page, QStringLiteral("removeAutomationRule")), Qt::LeftButton);
        QVERIFY(hosted.fixture.steps.isEmpty());

        hosted.page->selectRule(QStringLiteral("r2"), QString());
        // No dialog driver is set up here, so a modal confirmation would hold up the test at this
        // click.
        QTest::mouseClick(ruleButton(hosted.page, QStringLiteral("removeAutomationRule")), Qt::LeftButton);
        QCOMPARE(hosted.fixture.steps.size(), 1);
        QCOMPARE(hosted.fixture.steps.constLast().label, QString());
        QCOMPARE(storedNames(hosted.fixture.project), (QStringList{"r1", "r3"}));
        QCOMPARE(shownNames(hosted.table()), (QStringList{"r1", "r3"}));
        // The selection is cleared after a removal and does not jump to the neighbour r3.
        QCOMPARE(hosted.page->selectedKey(), QString());
    }

    void enabledCheckBoxStoresOneStepAndRefreshStoresNothing()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "on", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]},
            {"name": "off", "enabled": false, "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]}])"));
        LumoraQt::TableWidget *table = hosted.table();
        // The first rule has no "enabled" key, so a missing key has to count as enabled; the
        // second stores false.
        QVERIFY(enabledBox(table, 0)->isChecked());
        QVERIFY(!enabledBox(table, 1)->isChecked());
        QCOMPARE(enabledBox(table, 0)->accessibleName(), QStringLiteral("启用"));

        // The pointer is kept to check that the click leaves the same widget in the cell.
        // Rebuilding the row would replace the box while it is still handling its own click.
        QCheckBox *first = enabledBox(table, 0);
        first->click();
        QCOMPARE(hosted.fixture.steps.size(), 1);
        QCOMPARE(hosted.fixture.steps.constLast().label, QString());
        QCOMPARE(storedRules(hosted.fixture.project).at(0).toObject().value(QLatin1String("enabled")), QJsonValue(false));
        QCOMPARE(enabledBox(table, 0), first);

        // Refreshing sets the boxes from the project. If that were taken for a user's click, the
        // step count would rise above 1.
        hosted.page->refresh();
        hosted.page->refresh();
        QCOMPARE(hosted.fixture.steps.size(), 1);
        QVERIFY(!enabledBox(table, 0)->isChecked());

        // The stored state wins when another editor changed it.
        hosted.fixture.project.logic.insert(QStringLiteral("rules"), arrayFromJson(R"([
            {"name": "on", "enabled": true, "trigger": "startup"},
            {"name": "off", "enabled": true, "trigger": "startup"}])"));
        // The rules were replaced directly in the project, without an edit step, so the page picks
        // them up through this call and the count stays at 1.
        hosted.page->refresh();
        QVERIFY(enabledBox(table, 0)->isChecked());
        QVERIFY(enabledBox(table, 1)->isChecked());
        QCOMPARE(hosted.fixture.steps.size(), 1);
    }

    void selectRuleFindsIdsAndClearsTheSearchOnce()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), threeRules()));
        auto *search = hosted.page->findChild<LumoraQt::LineEdit *>(QStringLiteral("ruleSearch"));

        // The argument is the id "rule_b", but the selection is reported by name, as "r2".
        hosted.page->selectRule(QStringLiteral("rule_b"), QString());
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("r2"));

        search->setText(QStringLiteral("r1"));
        QCOMPARE(shownNames(hosted.table()), QStringList{"r1"});
        // The search for "r1" has filtered r3 out of the table, so it must be emptied before the
        // row can be selected.
        hosted.page->selectRule(QStringLiteral("r3"), QString());
        QCOMPARE(search->text(), QString());
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("r3"));

        // An unknown name or id leaves the current selection in place.
        hosted.page->selectRule(QStringLiteral("nothing"), QString());
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("r3"));
        QVERIFY(hosted.fixture.steps.isEmpty());
    }

    void selectRuleWithAFieldOpensTheDialogThere()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), threeRules()));
        QString focused;
        QString name;
        // The driver must exist before selectRule is called, because the dialog runs inside that
        // call and this function answers it. What it reads is copied into locals for checking
        // after the dialog has closed.
        ModalDialogDriver driver([&](QDialog *dialog) {
            const auto focusName = [dialog] { return dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString(); };
            // Focus may arrive after the dialog appears, so it is polled for up to two seconds. On
            // a timeout the macro leaves the function early and "focused" stays empty, which the
            // check below catches.
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("automationRuleCondition"), 2000);
            focused = focusName();
            name = dialogControl<QLineEdit>(dialog, QStringLiteral("automationRuleName"))->text();
            cancelDialog(dialog);
        });
        hosted.page->selectRule(QStringLiteral("rule_c"), QStringLiteral("condition"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(focused, QStringLiteral("automationRuleCondition"));
        QCOMPARE(name, QStringLiteral("r3"));
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("r3"));
        QVERIFY(hosted.fixture.steps.isEmpty());
    }

    void nonObjectRulesShowAsEmptyRows()
    {
        // The number, the string and the null keep rows of their own, so table rows still line up
        // with positions in the stored array.
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([5, "x", null, {"name": "ok", "trigger": "startup"}])"));
        QCOMPARE(shownNames(hosted.table()), (QStringList{"", "", "", "ok"}));
        // A rule that is not an object has no name, so it gets the message for an empty or
        // duplicate one.
        QCOMPARE(hosted.table()->item(0, 1)->data(Qt::UserRole + 2).toString(), QStringLiteral("联动规则名称不能为空或重复"));
    }
};

// The .moc file is included below because a Q_OBJECT class defined in a source file needs its
// generated code compiled in the same unit.
TMSL_TEST_MAIN(AutomationRulesPageTest)
#include "tst_automation_rules_page.moc"
