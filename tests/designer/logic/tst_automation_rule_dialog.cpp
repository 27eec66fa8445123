// The automation rule dialog on the offscreen platform with the real kit widgets: new rules,
// problems in their order, trigger and kind transitions, focus on a field, and the commit on OK
// against a live project that may change while the dialog is open.
#include "designer/logic/automation_rule_editor.h"

#include "kit/combo/combo_box.h"
#include "kit/dialog/message_box.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "kit/view/item_views.h"
#include "tests/designer/logic/rules_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Looks a combo up by object name anywhere below the dialog. The result is null when the name is
// unknown or the widget is of another class, and callers use it unchecked, so the names here must
// match the ones the dialog sets.
LumoraQt::ComboBox *ruleCombo(QWidget *dialog, const char *name)
{
    return dialog->findChild<LumoraQt::ComboBox *>(QString::fromLatin1(name));
}

LumoraQt::TableWidget *actionTable(QWidget *dialog)
{
    return dialog->findChild<LumoraQt::TableWidget *>(QStringLiteral("automationRuleActions"));
}

// An empty text means that the rule has no problem. A dialog without the label therefore returns a
// marker text instead, so that a lost label cannot pass for a sound rule.
QString problemText(QWidget *dialog)
{
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("automationRuleProblem"));
    return label ? label->text() : QStringLiteral("<no label>");
}

// A missing button reads as disabled, so a test that expects OK to be enabled also proves that the
// button exists.
bool ruleOkEnabled(QWidget *dialog)
{
    auto *button = dialog->findChild<QPushButton *>(QStringLiteral("appDialogAccept"));
    return button && button->isEnabled();
}

// The three row helpers share one column layout: 0 is the kind, 1 the target and 2 the expression.
// Tests call them anew at each step instead of keeping the pointer, so they hold even if a kind
// change or a removal puts other widgets into the row.
LumoraQt::ComboBox *kindBox(QWidget *dialog, int row)
{
    return qobject_cast<LumoraQt::ComboBox *>(editorTableCell(actionTable(dialog), row, 0));
}

LumoraQt::ComboBox *targetBox(QWidget *dialog, int row)
{
    return qobject_cast<LumoraQt::ComboBox *>(editorTableCell(actionTable(dialog), row, 1));
}

QLineEdit *expressionEdit(QWidget *dialog, int row)
{
    return qobject_cast<QLineEdit *>(editorTableCell(actionTable(dialog), row, 2));
}

// QVERIFY2 returns from this helper and not from the test that called it. A value that is not in
// the box is recorded as a failure with its name, but the calling test goes on to its next line.
void selectData(LumoraQt::ComboBox *box, const QString &value)
{
    QVERIFY2(selectValue(box, value), qPrintable(value));
}

// A dialog on the project's rule `row` (-1: the project's first rule is not edited; rule given).
struct OpenDialog {
    // With row >= 0 the stored rule replaces the rule argument; with -1 the argument is the start
    // of a new rule. The empty function gives the dialog no source for a live project, so these
    // tests see it work on the start project alone. It is shown and not executed, which leaves
    // control with the test.
    OpenDialog(Project start, int row, QJsonObject rule = {}) : project(std::move(start))
    {
        if (row >= 0)
            rule = storedRules(project).at(row).toObject();
        dialog = std::make_unique<RuleDialog>(project, row, rule, std::function<Project()>(), nullptr);
        dialog->show();
    }
    // Declared before the dialog on purpose: members are destroyed in reverse order, so the
    // project outlives a dialog that may still refer to it.
    Project project;
    std::unique_ptr<RuleDialog> dialog;
};

// Pastes the pieces together as raw JSON text. The name is not escaped, so it must hold no quote
// or backslash, and actions must be a complete JSON array such as "[]".
QByteArray startupRule(const QByteArray &name, const QByteArray &actions)
{
    return R"({"name": ")" + name + R"(", "trigger": "startup", "actions": )" + actions + "}";
}

// Runs the page's dialog for name; the step answers it.
bool runRuleDialog(HostedRulesPage &hosted, const QString &name, const std::function<void(QDialog *)> &step)
{
    // The driver has to exist before edit() is called, because edit() comes back after the dialog
    // has been answered. It picks the dialog by object name, so the step is not run on a message
    // box that opens along the way. The result is false when no such dialog came up or when the
    // driver had to close it by force.
    ModalDialogDriver driver(step, [](QDialog *dialog) { return dialog->objectName() == QLatin1String("automationRuleDialog"); });
    hosted.page->edit(name, QString());
    return driver.answered() && !driver.forcedClosed();
}

} // namespace

// Qt Test runs each private slot as a test and uses a slot with the suffix _data as the table of
// rows for its partner. Each test builds its own project, so none depends on what another left
// behind.
class AutomationRuleDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharedHelpersLabelScopes()
    {
        // The stored index counts from 0 and the label from 1, so index 2 reads as page 3. The
        // next four cases have no usable index (negative, a string, absent, out of range) and
        // share the label for a deleted page, which shows no number.
        QCOMPARE(missingPage(objectFromJson(R"({"tabWidgetId": "tabs1", "tabIndex": 2})")), QStringLiteral("tabs1 · 第 3 页（不存在）"));
        QCOMPARE(missingPage(objectFromJson(R"({"tabWidgetId": "tabs1", "tabIndex": -4})")), QStringLiteral("tabs1 · 页面已删除"));
        QCOMPARE(missingPage(objectFromJson(R"({"tabWidgetId": "tabs1", "tabIndex": "2"})")), QStringLiteral("tabs1 · 页面已删除"));
        QCOMPARE(missingPage(objectFromJson(R"({"tabWidgetId": "tabs1"})")), QStringLiteral("tabs1 · 页面已删除"));
        // 1e300 is a valid JSON number that fits no int. It has to be turned down before a
        // conversion, otherwise the label would show a meaningless page number.
        QCOMPARE(missingPage(objectFromJson(R"({"tabWidgetId": "tabs1", "tabIndex": 1e300})")), QStringLiteral("tabs1 · 页面已删除"));
        // An id that looks like a placeholder must come out as typed. If the label were filled by
        // one arg() call after another, the second call would replace the id's own %2 with the
        // page number.
        QCOMPARE(missingPage(objectFromJson(R"({"tabWidgetId": "%2", "tabIndex": 0})")), QStringLiteral("%2 · 第 1 页（不存在）"));
        // A scope with a container but no index is returned as it is, without an index being
        // added. An empty id or one that is not a string gives an empty object, even when a page
        // index is stored next to it.
        QCOMPARE(ruleScope(objectFromJson(R"({"tabWidgetId": "tabs1"})")), objectFromJson(R"({"tabWidgetId": "tabs1"})"));
        QCOMPARE(ruleScope(objectFromJson(R"({"tabWidgetId": "", "tabIndex": 3})")), QJsonObject());
        QCOMPARE(ruleScope(objectFromJson(R"({"tabWidgetId": 7, "tabIndex": 3})")), QJsonObject());
        // The lookup is case sensitive, and a value without an option is its own label. Unknown
        // stored values thus stay readable instead of turning into an empty text.
        QCOMPARE(optionLabel(AutomationTrigger::options(), QStringLiteral("periodic")), QStringLiteral("定时循环"));
        QCOMPARE(optionLabel(AutomationTrigger::options(), QStringLiteral("Periodic")), QStringLiteral("Periodic"));

        const QList<PageChoice> pages = pageChoices(rulesProject(tabsAndButton(), {}, {}));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(1).label, QStringLiteral("tabs1 · B (第 2 页)"));
        QCOMPARE(pages.at(1).scope, objectFromJson(R"({"tabWidgetId": "tabs1", "tabIndex": 1})"));

        // Ids and page names are shown as typed, placeholders included.
        const QList<PageChoice> odd = pageChoices(rulesProject(R"([{"id": "%3", "type": "TabWidget", "properties": {"tabNames": "%1"}}])", {}, {}));
        // One container with the single tab name "%1" gives one page. Both the id and the tab name
        // carry a marker here, so a label filled in several passes would mix them up.
        QCOMPARE(odd.size(), 1);
        QCOMPARE(odd.at(0).label, QStringLiteral("%3 · %1 (第 1 页)"));
    }

    // The page and the dialog as the user sees them; both leave a picture in the build folder.
    void pageAndDialogShowTheirColumns()
    {
        // The pictures go next to the test binary, not into the current directory, so they land in
        // the same place however the test is started. mkpath() also succeeds when the folder is
        // already there.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        // The two rules are chosen to fill the picture: one enabled with an interval, a condition
        // and two actions, the other disabled, bound to a page and aimed at btn9, a button the
        // project does not have.
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "周期写入", "trigger": "periodic", "intervalMs": 500, "condition": "T['hb'] > 1",
             "actions": [{"kind": "setParameter", "target": "limit", "expression": "T['hb'] + 1"}, {"kind": "triggerButton", "target": "btn1"}]},
            {"name": "进入第二页", "trigger": "pageEnter", "tabWidgetId": "tabs1", "tabIndex": 1, "enabled": false,
             "actions": [{"kind": "triggerButton", "target": "btn9"}]}])"));
        hosted.page->selectRule(QStringLiteral("进入第二页"), QString());
        QVERIFY(hosted.window->grab().save(QDir(folder).filePath(QStringLiteral("automation_rules_page.png"))));

        LumoraQt::TableWidget *table = hosted.table();
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers.append(table->horizontalHeaderItem(column)->text());
        QCOMPARE(headers, (QStringList{"启用", "名称", "触发时机", "触发条件 / 范围", "执行动作", "配置"}));
        // Column 4, the actions, takes up the spare width, while the name in column 1 stays
        // adjustable by the user.
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(4), QHeaderView::Stretch);
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);

        QString title;
        QSize preferred;
        QStringList actionHeaders;
        // The step copies what it sees into locals, and the checks follow after edit() has
        // returned. A failing QCOMPARE inside the step would leave the lambda before
        // cancelDialog() and the dialog would stay open.
        QVERIFY(runRuleDialog(hosted, QStringLiteral("周期写入"), [&](QDialog *dialog) {
            // The driver has already matched the object name of the rule dialog, which is what the
            // unchecked cast relies on.
            auto *ruleDialog = static_cast<RuleDialog *>(dialog);
            title = ruleDialog->titleLabel()->text();
            preferred = ruleDialog->preferredSize();
            for (int column = 0; column < actionTable(dialog)->columnCount(); ++column)
                actionHeaders.append(actionTable(dialog)->horizontalHeaderItem(column)->text());
            ruleDialog->widget()->grab().save(QDir(folder).filePath(QStringLiteral("automation_rule_dialog.png")));
            cancelDialog(dialog);
        }));
        QCOMPARE(title, QStringLiteral("联动规则"));
        QCOMPARE(preferred, QSize(760, 575));
        QCOMPARE(actionHeaders, (QStringList{"动作类型", "目标", "表达式 / 参数"}));
        // Opening, reading and cancelling the dialog must not record a step on the project.
        QVERIFY(hosted.fixture.steps.isEmpty());
    }

    // Names are compared without their outer blanks. " 规则 2 " therefore takes number 2 just as "规则
    // 1" takes number 1, and the first free name is "规则 3". With a plain comparison the dialog
    // would offer number 2, which its own duplicate check then refuses.
    void newRuleTakesTheFirstFreeNameAndARandomId()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "规则 1", "trigger": "startup"}, {"name": " 规则 2 ", "trigger": "startup"}])"));
        QString name;
        QJsonObject definition;
        int rows = -1;
        // Without a name, edit() opens the dialog for a new rule instead of a stored one.
        QVERIFY(runRuleDialog(hosted, QString(), [&](QDialog *dialog) {
            name = dialogControl<QLineEdit>(dialog, QStringLiteral("automationRuleName"))->text();
            definition = static_cast<RuleDialog *>(dialog)->definition();
            rows = actionTable(dialog)->rowCount();
            cancelDialog(dialog);
        }));
        QCOMPARE(name, QStringLiteral("规则 3"));
        QCOMPARE(definition.value(QLatin1String("trigger")).toString(), QStringLiteral("startup"));
        // The id is "rule_" followed by a UUID in lower case without braces, in groups of 8, 4, 4,
        // 4 and 12 hex digits. The pattern checks the form, and a mismatch prints the id that was
        // made.
        QVERIFY2(QRegularExpression(QStringLiteral("^rule_[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
                     .match(definition.value(QLatin1String("id")).toString())
                     .hasMatch(),
                 qPrintable(definition.value(QLatin1String("id")).toString()));
        // The stored rules have no part in this row: a new rule starts with one blank action.
        QCOMPARE(rows, 1);
        QVERIFY(hosted.fixture.steps.isEmpty());
    }

    // The blank action of a new rule: kind, targets, expression, its state and the problem. No
    // target is chosen for the user, so OK waits until one is.
    void newRuleActionFollowsTheTargets_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("expressionEnabled");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("problem");

        // With neither parameters nor buttons the kind still falls back to setParameter. The
        // target list is empty, so this row skips the last part of the test, where a target is
        // chosen.
        QTest::newRow("no targets") << QByteArray() << QByteArray() << QStringLiteral("setParameter") << QStringList()
                                    << QStringLiteral("1") << true << QStringLiteral("1")
                                    << QStringLiteral("动作 1 · 请选择已有的工程参数");
        // Without parameters the new action becomes a triggerButton, whose expression is empty,
        // disabled and marked with a dash. The labels show the order of fallbacks: btn1 has a
        // text, btn2 has a number as text and so uses its title, and btn3 has neither and shows
        // just its id.
        QTest::newRow("only buttons")
            << QByteArray(R"([{"id": "btn1", "type": "PushButton", "properties": {"text": "Go"}},
                              {"id": "btn2", "type": "PushButton", "properties": {"text": 5, "title": "T"}},
                              {"id": "btn3", "type": "PushButton", "properties": {}}])")
            << QByteArray() << QStringLiteral("triggerButton") << QStringList{"btn1 · Go", "btn2 · T", "btn3"} << QString()
            << false << QStringLiteral("—") << QStringLiteral("动作 1 · 请选择要触发的按钮");
        // This project has buttons as well, yet the parameters decide the kind of the new action.
        QTest::newRow("parameters come first")
            << tabsAndButton() << twoParameters() << QStringLiteral("setParameter") << QStringList{"hb", "limit"}
            << QStringLiteral("1") << true << QStringLiteral("1") << QStringLiteral("动作 1 · 请选择已有的工程参数");
    }
    void newRuleActionFollowsTheTargets()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, points);
        QFETCH(QString, kind);
        QFETCH(QStringList, targets);
        QFETCH(QString, expression);
        QFETCH(bool, expressionEnabled);
        QFETCH(QString, placeholder);
        QFETCH(QString, problem);

        // The given rule has no actions key. The blank row checked below is added by the dialog
        // because it was opened with row -1.
        OpenDialog open(rulesProject(widgets, points, {}), -1,
                        objectFromJson(R"({"id": "rule_x", "name": "规则 1", "trigger": "startup"})"));
        QWidget *dialog = open.dialog.get();
        QCOMPARE(actionTable(dialog)->rowCount(), 1);
        QCOMPARE(selectedValue(kindBox(dialog, 0)), kind);
        QStringList shown;
        for (int i = 0; i < targetBox(dialog, 0)->count(); ++i)
            shown.append(targetBox(dialog, 0)->itemText(i));
        QCOMPARE(shown, targets);
        // The list may hold entries while none is current. A filled combo box often selects its
        // first entry by itself, so the dialog has to reset the index to -1.
        QCOMPARE(targetBox(dialog, 0)->currentIndex(), -1);
        QCOMPARE(expressionEdit(dialog, 0)->text(), expression);
        QCOMPARE(expressionEdit(dialog, 0)->isEnabled(), expressionEnabled);
        QCOMPARE(expressionEdit(dialog, 0)->placeholderText(), placeholder);
        QCOMPARE(problemText(dialog), problem);
        QVERIFY(!ruleOkEnabled(dialog));
        // The open choice must also reach the definition as an empty target. If the first entry
        // were written there, the rule would name a target that nobody picked.
        const QJsonObject blank = open.dialog->definition().value(QLatin1String("actions")).toArray().at(0).toObject();
        QCOMPARE(blank.value(QLatin1String("target")).toString(), QString());

        // Choosing a target is what makes the rule acceptable.
        if (!targets.isEmpty()) {
            // setCurrentIndex() sends the box's change signal, and that alone has to run the check
            // again: the problem disappears and OK is enabled without a further call from the
            // test.
            targetBox(dialog, 0)->setCurrentIndex(0);
            QCOMPARE(problemText(dialog), QString());
            QVERIFY(ruleOkEnabled(dialog));
        }
    }

    // One rule with exactly one fault, in the order the dialog checks them.
    void validateRuleShowsTheFirstProblem_data()
    {
        // The number in a row name is the place of the check that the rule fails, and rows with
        // the same number fail the same check in different ways. The last rule of a row is the one
        // that is opened, and all rules before it are there for the name check.
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("problem");

        const QByteArray tabs = tabsAndButton();
        const QByteArray set = R"([{"kind": "setParameter", "target": "hb", "expression": "1"}])";
        // The name is two blanks and not empty, so it is caught only if the check trims the name
        // first.
        QTest::newRow("1 blank name") << tabs << "[" + startupRule("  ", set) + "]" << QStringLiteral("联动规则名称不能为空或重复");
        QTest::newRow("3 unknown trigger")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "often", "actions": )" + set + "}]")
            << QStringLiteral("请选择有效的触发时机");
        // The message names the missing point, so the user can find it in a longer expression.
        QTest::newRow("5 missing point in the condition")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "startup", "condition": "T['nope'] > 1", "actions": )" + set + "}]")
            << QStringLiteral("表达式引用的数据点不存在：nope");
        // The word value has a meaning in the conversion of a single bound point, where there is
        // one current reading. A rule has no such reading, so the expression is refused with its
        // own message and not as a syntax error.
        QTest::newRow("5 value in a project expression")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "startup", "condition": "value > 1", "actions": )" + set + "}]")
            << QStringLiteral("工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换");
        QTest::newRow("5 bad syntax")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "startup", "condition": "1 +", "actions": )" + set + "}]")
            << QStringLiteral("表达式语法无效：1 +");
        // An absent condition is fine for a startup rule, as the last row shows. An edge trigger
        // has nothing to watch without one.
        QTest::newRow("6 edge trigger without condition")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "conditionRising", "actions": )" + set + "}]")
            << QStringLiteral("请填写触发条件");
        QTest::newRow("7 page trigger without containers")
            << QByteArray(R"([{"id": "btn1", "type": "PushButton", "properties": {}}])")
            << QByteArray(R"([{"name": "a", "trigger": "pageEnter", "actions": )" + set + "}]") << QStringLiteral("请选择页签范围");
        // The container exists here, so the negative index is the one fault. An index that is not
        // negative but too large passes this check and is caught later, as in row 14.
        QTest::newRow("8 negative page index")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "pageEnter", "tabWidgetId": "tabs1", "tabIndex": -1, "actions": )" + set + "}]")
            << QStringLiteral("页签序号必须为非负整数");
        QTest::newRow("10 no action") << tabs << "[" + startupRule("a", "[]") + "]" << QStringLiteral("请至少添加一个执行动作");
        QTest::newRow("11 deleted parameter")
            << tabs << "[" + startupRule("a", R"([{"kind": "setParameter", "target": "gone", "expression": "1"}])") + "]"
            << QStringLiteral("动作 1 · 请选择已有的工程参数");
        // hb is a parameter, so the first action is sound and the message counts the second one.
        // It is not a device point, which makes the same target wrong for writePoint. Actions are
        // counted from 1 in the text, so index 1 reads as action 2.
        QTest::newRow("11 point that cannot be written")
            << tabs << "[" + startupRule("a", R"([{"kind": "setParameter", "target": "hb", "expression": "1"}, {"kind": "writePoint", "target": "hb", "expression": "1"}])") + "]"
            << QStringLiteral("动作 2 · 请选择可写的 Modbus 或 S7 设备数据点");
        // An empty button target fails with the checks of the action and carries its number. A
        // target that is filled in but names no button, as in row 15, passes here and fails in a
        // later lookup whose message has no action number.
        QTest::newRow("11 button without target")
            << QByteArray() << "[" + startupRule("a", R"([{"kind": "triggerButton", "target": ""}])") + "]"
            << QStringLiteral("动作 1 · 请选择要触发的按钮");
        QTest::newRow("11 empty expression")
            << tabs << "[" + startupRule("a", R"([{"kind": "setParameter", "target": "hb", "expression": " "}])") + "]"
            << QStringLiteral("动作 1 · 请填写动作表达式");
        QTest::newRow("11 bad action expression")
            << tabs << "[" + startupRule("a", R"([{"kind": "setParameter", "target": "hb", "expression": "T['x']"}])") + "]"
            << QStringLiteral("动作 1 · 表达式引用的数据点不存在：x");
        // The third rule is opened. Its name "b" collides with " b " once blanks are trimmed,
        // while "a" does not matter.
        QTest::newRow("12 name of another rule")
            << tabs << "[" + startupRule("a", set) + "," + startupRule(" b ", set) + "," + startupRule("b", set) + "]"
            << QStringLiteral("联动规则名称不能为空或重复");
        QTest::newRow("13 deleted container")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "pageEnter", "tabWidgetId": "tabs9", "tabIndex": 0, "actions": )" + set + "}]")
            << QStringLiteral("找不到页签控件 tabs9");
        // Without an index the missing container is still what the user is told about, not the
        // absent page number.
        QTest::newRow("13 deleted container without index")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "pageLeave", "tabWidgetId": "tabs9", "actions": )" + set + "}]")
            << QStringLiteral("找不到页签控件 tabs9");
        // tabs1 has two pages, so index 5 is a proper page number in form and fails only against
        // the real container.
        QTest::newRow("14 page past the end")
            << tabs << QByteArray(R"([{"name": "a", "trigger": "pageEnter", "tabWidgetId": "tabs1", "tabIndex": 5, "actions": )" + set + "}]")
            << QStringLiteral("控件 tabs1 的页签序号超出范围");
        QTest::newRow("15 deleted button")
            << tabs << "[" + startupRule("a", R"([{"kind": "triggerButton", "target": "btn9"}])") + "]"
            << QStringLiteral("找不到按钮控件 btn9");
        // The counterpart of all rows above: no problem text, and therefore an enabled OK button.
        QTest::newRow("sound") << tabs << "[" + startupRule("a", set) + "]" << QString();
    }
    void validateRuleShowsTheFirstProblem()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, rules);
        QFETCH(QString, problem);

        const QJsonArray stored = arrayFromJson(rules);
        // Three stored rules give row 2, a single one gives row 0. twoParameters() is the same for
        // all rows, so "hb" is a valid target everywhere.
        OpenDialog open(rulesProject(widgets, twoParameters(), rules), int(stored.size()) - 1);
        // The label and the button are read before validateRule() is called, so they prove that
        // the dialog checks the rule while it opens. The return value must then agree with both.
        QCOMPARE(problemText(open.dialog.get()), problem);
        QCOMPARE(ruleOkEnabled(open.dialog.get()), problem.isEmpty());
        QCOMPARE(open.dialog->validateRule(), problem.isEmpty());
    }

    // Device points are offered for writing only when a button could write them.
    void writablePointsAreTheResolvedOnes()
    {
        const QByteArray widgets = R"([{"id": "s1", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus", "modbusSlave": 3}},
                                       {"id": "plc", "type": "S7ConfigCard", "properties": {}}])";
        // Each point stands for one case. flow (a Modbus register) and marker (S7 address M0.0)
        // can be written. readOnly is limited by its access "R", input lies at the S7 input
        // address I0.0, and param has no binding to a device at all.
        const QByteArray points = R"([
            {"name": "flow", "binding": {"parseMode": "Modbus", "sourceCardId": "s1", "mbArea": "保持寄存器", "mbRegIndex": 100, "mbDataType": "float32"}},
            {"name": "readOnly", "binding": {"parseMode": "Modbus", "sourceCardId": "s1", "mbAccess": "R"}},
            {"name": "marker", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "M0.0", "dataType": "BOOL"}}},
            {"name": "input", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "I0.0", "dataType": "BOOL"}}},
            {"name": "param", "initialValue": 0}])";
        OpenDialog open(rulesProject(widgets, points, R"([{"name": "a", "trigger": "startup", "actions": [
            {"kind": "writePoint", "target": "input", "expression": "1"}]}])"), 0);
        RuleDialog *dialog = open.dialog.get();
        QStringList shown;
        for (int i = 0; i < targetBox(dialog, 0)->count(); ++i)
            shown.append(targetBox(dialog, 0)->itemText(i));
        // The stored target input is not writable but still gets an entry of its own, marked as
        // unavailable, so the user sees what the rule holds. readOnly is just as unusable, but no
        // action names it, so it is left out.
        QCOMPARE(shown, (QStringList{"flow", "marker", "input（不可用）"}));
        QCOMPARE(problemText(dialog), QStringLiteral("动作 1 · 请选择可写的 Modbus 或 S7 设备数据点"));
        selectData(targetBox(dialog, 0), QStringLiteral("marker"));
        QCOMPARE(problemText(dialog), QString());
        QVERIFY(ruleOkEnabled(dialog));
    }

    // Missing pages and targets open as their own entries, selected.
    void missingScopeAndTargetOpenSelected()
    {
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "pageEnter", "tabWidgetId": "tabs1", "tabIndex": 5,
             "actions": [{"kind": "setParameter", "target": "gone", "expression": "2"}, {"kind": "triggerButton", "target": "btn9"}]}])"),
                        0);
        QWidget *dialog = open.dialog.get();
        LumoraQt::ComboBox *scope = ruleCombo(dialog, "automationRuleScope");
        // Two existing pages and one entry for the stored page that does not exist. Index 5
        // appears as page 6 in its label.
        QCOMPARE(scope->count(), 3);
        QCOMPARE(scope->currentText(), QStringLiteral("tabs1 · 第 6 页（不存在）"));
        QCOMPARE(targetBox(dialog, 0)->currentText(), QStringLiteral("gone（不可用）"));
        QCOMPARE(targetBox(dialog, 1)->currentText(), QStringLiteral("btn9（不可用）"));
        // The rule has three faults at once, and one is shown at a time. Repairing them in turn
        // uncovers the next: first the target in the action, then the page beyond the end of
        // tabs1, and last the button that cannot be found.
        QCOMPARE(problemText(dialog), QStringLiteral("动作 1 · 请选择已有的工程参数"));

        selectData(targetBox(dialog, 0), QStringLiteral("hb"));
        QCOMPARE(problemText(dialog), QStringLiteral("控件 tabs1 的页签序号超出范围"));
        scope->setCurrentIndex(1);
        QCOMPARE(problemText(dialog), QStringLiteral("找不到按钮控件 btn9"));
        selectData(targetBox(dialog, 1), QStringLiteral("btn1"));
        QCOMPARE(problemText(dialog), QString());
        QVERIFY(ruleOkEnabled(dialog));
    }

    void unknownKindOpensAsSetParameterAndNonObjectsAreBlankRows()
    {
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "startup", "actions": [{"kind": "jump", "target": "hb", "expression": "4"}, 7]}])"), 0);
        QWidget *dialog = open.dialog.get();
        // The number 7 in the array becomes a blank row instead of being skipped, so row numbers
        // still match the positions in the stored array.
        QCOMPARE(actionTable(dialog)->rowCount(), 2);
        QCOMPARE(selectedValue(kindBox(dialog, 0)), QStringLiteral("setParameter"));
        QCOMPARE(selectedValue(targetBox(dialog, 0)), QStringLiteral("hb"));
        QCOMPARE(expressionEdit(dialog, 0)->text(), QStringLiteral("4"));
        const QJsonArray actions = open.dialog->definition().value(QLatin1String("actions")).toArray();
        // The definition reports the kind that the box shows, not the stored "jump", while target
        // and expression are carried over.
        QCOMPARE(actions.at(0).toObject().value(QLatin1String("kind")).toString(), QStringLiteral("setParameter"));
        // A blank row names no target, not even in a stored rule.
        QCOMPARE(actions.at(1).toObject().value(QLatin1String("target")).toString(), QString());
    }

    void triggerChangesAdaptTheScope()
    {
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "periodic", "intervalMs": 700, "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]}])"), 0);
        RuleDialog *dialog = open.dialog.get();
        LumoraQt::ComboBox *trigger = ruleCombo(dialog, "automationRuleTrigger");
        LumoraQt::ComboBox *scope = ruleCombo(dialog, "automationRuleScope");
        auto *interval = dialog->findChild<LumoraQt::SpinBox *>(QStringLiteral("automationRuleInterval"));
        // The rule stores no scope. A periodic rule may run on all pages, so the box offers an
        // entry for that and selects it.
        QCOMPARE(scope->currentText(), QStringLiteral("全部页面"));
        // isVisibleTo() asks whether the control would be visible if the dialog were, so the
        // answer depends on the trigger and not on the state of the window.
        QVERIFY(scope->isVisibleTo(dialog));
        QVERIFY(interval->isVisibleTo(dialog));
        QCOMPARE(interval->value(), 700);
        QJsonObject rule = dialog->definition();
        // All pages is written as an empty id with index 0. Both keys are present in the
        // definition, and comparing QJsonValue also checks their types.
        QCOMPARE(rule.value(QLatin1String("tabWidgetId")), QJsonValue(QString()));
        QCOMPARE(rule.value(QLatin1String("tabIndex")), QJsonValue(0));

        // Entering a page needs one particular page, so the choice of all pages is gone and the
        // first page is taken in its place. That is why entry 1 below is page B and gives tabIndex
        // 1.
        selectData(trigger, QStringLiteral("pageEnter"));
        QCOMPARE(scope->currentText(), QStringLiteral("tabs1 · A (第 1 页)"));
        QVERIFY(!interval->isVisibleTo(dialog));
        scope->setCurrentIndex(1);
        rule = dialog->definition();
        QCOMPARE(rule.value(QLatin1String("tabWidgetId")), QJsonValue(QStringLiteral("tabs1")));
        QCOMPARE(rule.value(QLatin1String("tabIndex")), QJsonValue(1));

        selectData(trigger, QStringLiteral("periodic"));
        // The page chosen for pageEnter survives the change back to periodic. The list is filled
        // again, but the box does not return to the entry for all pages.
        QCOMPARE(scope->currentText(), QStringLiteral("tabs1 · B (第 2 页)"));

        selectData(trigger, QStringLiteral("startup"));
        QVERIFY(!scope->isVisibleTo(dialog));
        QVERIFY(!interval->isVisibleTo(dialog));
        // A startup rule has no scope, so the list is emptied and the definition goes back to the
        // empty id and index 0; otherwise page B would remain in the rule unseen. The interval is
        // hidden too but still written, with its 700 ms.
        QCOMPARE(scope->count(), 0);
        rule = dialog->definition();
        QCOMPARE(rule.value(QLatin1String("tabWidgetId")), QJsonValue(QString()));
        QCOMPARE(rule.value(QLatin1String("tabIndex")), QJsonValue(0));
        QCOMPARE(rule.value(QLatin1String("intervalMs")), QJsonValue(700));

        // The condition was empty all along and did not matter until now. The trigger change alone
        // has to run the check again and block OK.
        selectData(trigger, QStringLiteral("conditionRising"));
        QCOMPARE(problemText(dialog), QStringLiteral("请填写触发条件"));
        QVERIFY(!ruleOkEnabled(dialog));
    }

    void kindChangesRefillTheRow()
    {
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "startup", "actions": [{"kind": "triggerButton", "target": "btn1"}]}])"), 0);
        RuleDialog *dialog = open.dialog.get();
        QVERIFY(!expressionEdit(dialog, 0)->isEnabled());

        // A new kind lists its targets but chooses none of them.
        selectData(kindBox(dialog, 0), QStringLiteral("setParameter"));
        QCOMPARE(targetBox(dialog, 0)->count(), 2);
        QCOMPARE(selectedValue(targetBox(dialog, 0)), QString());
        QCOMPARE(problemText(dialog), QStringLiteral("动作 1 · 请选择已有的工程参数"));
        QVERIFY(!ruleOkEnabled(dialog));
        // The button action had no expression, so the row gets the default "1" when the new kind
        // needs one.
        QCOMPARE(expressionEdit(dialog, 0)->text(), QStringLiteral("1"));
        QVERIFY(expressionEdit(dialog, 0)->isEnabled());
        // Working in a cell's widget also makes that cell the current one in the table. This
        // matters for the remove button, which acts on the current row.
        QCOMPARE(actionTable(dialog)->currentColumn(), 0);
        selectData(targetBox(dialog, 0), QStringLiteral("hb"));
        QCOMPARE(problemText(dialog), QString());

        // setText() sends textChanged but not textEdited, and the current column must still follow
        // to 2.
        expressionEdit(dialog, 0)->setText(QStringLiteral("T[\"limit\"] + 1"));
        QCOMPARE(actionTable(dialog)->currentColumn(), 2);
        selectData(kindBox(dialog, 0), QStringLiteral("writePoint"));
        // An expression the user typed is kept when the new kind also takes one; the default is
        // for an empty field. The project has no writable device point, so the target list is
        // empty at the same time.
        QCOMPARE(expressionEdit(dialog, 0)->text(), QStringLiteral("T[\"limit\"] + 1"));
        QCOMPARE(targetBox(dialog, 0)->count(), 0);
        QCOMPARE(problemText(dialog), QStringLiteral("动作 1 · 请选择可写的 Modbus 或 S7 设备数据点"));
        selectData(kindBox(dialog, 0), QStringLiteral("setParameter"));
        QCOMPARE(expressionEdit(dialog, 0)->text(), QStringLiteral("T[\"limit\"] + 1"));
        // The way back to setParameter does not bring back the earlier target hb. Each change of
        // kind clears the target, so it has to be chosen again.
        QCOMPARE(problemText(dialog), QStringLiteral("动作 1 · 请选择已有的工程参数"));
        selectData(targetBox(dialog, 0), QStringLiteral("limit"));
        QCOMPARE(problemText(dialog), QString());
    }

    // A stored action keeps its target as stored, also an empty one: nothing is chosen in its place.
    void storedActionsLoadAsTheyAre()
    {
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "startup", "actions": [
                {"kind": "setParameter", "target": "", "expression": "1"},
                {"kind": "setParameter", "target": "limit", "expression": "2"}]}])"), 0);
        RuleDialog *dialog = open.dialog.get();
        QCOMPARE(targetBox(dialog, 0)->currentIndex(), -1);
        QCOMPARE(selectedValue(targetBox(dialog, 1)), QStringLiteral("limit"));
        // Comparing whole arrays shows that loading alone changes nothing: no default target, no
        // rewritten expression and no added key.
        QCOMPARE(dialog->definition().value(QLatin1String("actions")).toArray(),
                 storedRules(open.project).at(0).toObject().value(QLatin1String("actions")).toArray());
        QCOMPARE(problemText(dialog), QStringLiteral("动作 1 · 请选择已有的工程参数"));
        QVERIFY(!ruleOkEnabled(dialog));
    }

    // Handlers of a row still find it after rows above it are gone.
    void rowsKeepTheirHandlersAfterRemovals()
    {
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "startup", "actions": [
                {"kind": "setParameter", "target": "hb", "expression": "1"},
                {"kind": "setParameter", "target": "limit", "expression": "2"}]}])"), 0);
        RuleDialog *dialog = open.dialog.get();
        auto *remove = dialog->findChild<QPushButton *>(QStringLiteral("removeRuleAction"));
        auto *add = dialog->findChild<QPushButton *>(QStringLiteral("addRuleAction"));
        // The remove button works on the current row, so the test sets it first. The row with
        // limit then moves from 1 to 0.
        actionTable(dialog)->setCurrentCell(0, 0);
        remove->click();
        QCOMPARE(actionTable(dialog)->rowCount(), 1);
        QCOMPARE(selectedValue(targetBox(dialog, 0)), QStringLiteral("limit"));

        // A handler that had remembered row 1 from the time of loading would now miss. Seeing the
        // target and expression of row 0 change proves that the row is worked out when the signal
        // arrives.
        selectData(kindBox(dialog, 0), QStringLiteral("triggerButton"));
        QCOMPARE(selectedValue(targetBox(dialog, 0)), QString());
        selectData(targetBox(dialog, 0), QStringLiteral("btn1"));
        QCOMPARE(selectedValue(targetBox(dialog, 0)), QStringLiteral("btn1"));
        QCOMPARE(expressionEdit(dialog, 0)->text(), QString());

        // An invalid index leaves the table without a current row. The click must then remove
        // nothing instead of falling back to some row.
        actionTable(dialog)->setCurrentIndex(QModelIndex());
        remove->click();
        QCOMPARE(actionTable(dialog)->rowCount(), 1);

        add->click();
        QCOMPARE(actionTable(dialog)->rowCount(), 2);
        // The added row becomes the current one, so a click on remove right after add would take
        // back that same row.
        QCOMPARE(actionTable(dialog)->currentRow(), 1);
        actionTable(dialog)->setCurrentCell(0, 0);
        // Two clicks without a new selection in between. After the first removal a row has to be
        // current again, or the second click would do nothing, as shown above.
        remove->click();
        remove->click();
        QCOMPARE(actionTable(dialog)->rowCount(), 0);
        QCOMPARE(problemText(dialog), QStringLiteral("请至少添加一个执行动作"));
    }

    void focusFollowsTheField_data()
    {
        // With a row of 0 or more, the cell at row and column is the expected control and the
        // control name is not used. With -1 the control is looked up by its object name.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("second row's expression") << QStringLiteral("actions[1].expression") << QStringLiteral("expression") << 1 << 2;
        QTest::newRow("first row's target") << QStringLiteral("actions[0].target") << QStringLiteral("target") << 0 << 1;
        // The rule has two actions, so index 9 has no row and the focus goes to the table itself.
        // An index that is not a number, as in the next row, counts as 0 instead.
        QTest::newRow("row past the end") << QStringLiteral("actions[9].target") << QStringLiteral("automationRuleActions") << -1 << -1;
        QTest::newRow("unreadable index means the first row") << QStringLiteral("actions[x].kind") << QStringLiteral("kind") << 0 << 0;
        QTest::newRow("page index") << QStringLiteral("tabIndex") << QStringLiteral("automationRuleScope") << -1 << -1;
        QTest::newRow("container") << QStringLiteral("tabWidgetId") << QStringLiteral("automationRuleScope") << -1 << -1;
        QTest::newRow("period") << QStringLiteral("intervalMs") << QStringLiteral("automationRuleInterval") << -1 << -1;
        QTest::newRow("trigger") << QStringLiteral("trigger") << QStringLiteral("automationRuleTrigger") << -1 << -1;
        QTest::newRow("condition") << QStringLiteral("condition") << QStringLiteral("automationRuleCondition") << -1 << -1;
        // A field without a control of its own in this mapping, even the name, leads to the action
        // table.
        QTest::newRow("anything else") << QStringLiteral("name") << QStringLiteral("automationRuleActions") << -1 << -1;
    }
    void focusFollowsTheField()
    {
        QFETCH(QString, field);
        QFETCH(QString, control);
        QFETCH(int, row);
        QFETCH(int, column);
        // The periodic trigger is chosen because it shows both the scope and the interval. A
        // hidden control could not take the focus, and the rows for these two would fail.
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "periodic", "actions": [
                {"kind": "setParameter", "target": "hb", "expression": "1"},
                {"kind": "setParameter", "target": "limit", "expression": "2"}]}])"), 0);
        RuleDialog *dialog = open.dialog.get();
        dialog->focusField(field);
        QWidget *expected = nullptr;
        if (row >= 0) {
            expected = editorTableCell(actionTable(dialog), row, column);
            QCOMPARE(actionTable(dialog)->currentRow(), row);
            QCOMPARE(actionTable(dialog)->currentColumn(), column);
        } else {
            expected = dialog->findChild<QWidget *>(control);
        }
        QVERIFY(expected);
        // focusWidget() of the dialog names the child that would have the focus if the window were
        // active. It works on the offscreen platform, where the window need not become active.
        QWidget *focused = dialog->focusWidget();
        QVERIFY(focused);
        // A composite control may pass the focus on to an inner editor, so a focused child of the
        // expected control counts as well.
        QVERIFY2(focused == expected || expected->isAncestorOf(focused), qPrintable(focused->objectName()));
    }

    void thresholdButtonFillsTheCondition()
    {
        OpenDialog open(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "conditionRising", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]}])"), 0);
        RuleDialog *dialog = open.dialog.get();
        QCOMPARE(problemText(dialog), QStringLiteral("请填写触发条件"));
        // The driver is set up before the click because the threshold dialog blocks until it is
        // answered. It is recognised by its point box. Entry 1 is the parameter limit, and with 55
        // as the value and the comparison left alone the result is T["limit"] > 55.
        ModalDialogDriver driver(
            [](QDialog *threshold) {
                threshold->findChild<LumoraQt::ComboBox *>(QStringLiteral("thresholdPoint"))->setCurrentIndex(1);
                threshold->findChild<QLineEdit *>(QStringLiteral("thresholdValue"))->setText(QStringLiteral("55"));
                acceptDialog(threshold);
            },
            [](QDialog *candidate) { return candidate->findChild<QWidget *>(QStringLiteral("thresholdPoint")) != nullptr; });
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("automationRuleThreshold")), Qt::LeftButton);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("automationRuleCondition"))->text(), QStringLiteral("T[\"limit\"] > 55"));
        // The text put into the condition by the button is checked like typed text, so the problem
        // from the start of the test is gone.
        QCOMPARE(problemText(dialog), QString());
    }

    void noPointsNoThresholdButton()
    {
        OpenDialog open(rulesProject(tabsAndButton(), {}, R"([{"name": "a", "trigger": "startup"}])"), 0);
        // findChild() also finds hidden widgets, so this shows that the button is not created at
        // all when there is no point to compare.
        QVERIFY(!open.dialog->findChild<QPushButton *>(QStringLiteral("automationRuleThreshold")));
        QCOMPARE(open.dialog->findChild<QLineEdit *>(QStringLiteral("automationRuleCondition"))->placeholderText(),
                 QStringLiteral("如 T[\"温度\"] >= 55"));
    }

    void okStoresARenamedRuleAndSelectsIt()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "x", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]},
            {"name": "a", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]}])"));
        QVERIFY(runRuleDialog(hosted, QStringLiteral("a"), [](QDialog *dialog) {
            dialogControl<QLineEdit>(dialog, QStringLiteral("automationRuleName"))->setText(QStringLiteral(" renamed "));
            acceptDialog(dialog);
        }));
        // The rename is one step on the project, not a removal followed by an insertion. The rule
        // also keeps its place at index 1, and its name is stored without the blanks.
        QCOMPARE(hosted.fixture.steps.size(), 1);
        QCOMPARE(hosted.fixture.steps.constLast().label, QString());
        const QJsonArray rules = storedRules(hosted.fixture.project);
        QCOMPARE(rules.size(), 2);
        QCOMPARE(rules.at(1).toObject().value(QLatin1String("name")).toString(), QStringLiteral("renamed"));
        // Rules are selected by name, so the page has to look for the new name after the commit;
        // the old one no longer exists.
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("renamed"));
    }

    void okAppendsANewRule()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), {}));
        QVERIFY(runRuleDialog(hosted, QString(), [](QDialog *dialog) {
            // The blank action has no target, so OK would be refused without this choice.
            selectData(targetBox(dialog, 0), QStringLiteral("hb"));
            acceptDialog(dialog);
        }));
        QCOMPARE(hosted.fixture.steps.size(), 1);
        const QJsonArray rules = storedRules(hosted.fixture.project);
        QCOMPARE(rules.size(), 1);
        const QJsonObject rule = rules.at(0).toObject();
        QCOMPARE(rule.value(QLatin1String("name")).toString(), QStringLiteral("规则 1"));
        // Nobody touched these fields, so they show the defaults of a new rule: enabled, run at
        // startup, with an interval of 1000 ms.
        QCOMPARE(rule.value(QLatin1String("enabled")), QJsonValue(true));
        QCOMPARE(rule.value(QLatin1String("trigger")).toString(), QStringLiteral("startup"));
        QCOMPARE(rule.value(QLatin1String("intervalMs")), QJsonValue(1000));
        QCOMPARE(rule.value(QLatin1String("actions")).toArray(),
                 arrayFromJson(R"([{"kind": "setParameter", "target": "hb", "expression": "1"}])"));
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("规则 1"));

        // A rule this dialog stored opens and closes unchanged.
        QVERIFY(runRuleDialog(hosted, QStringLiteral("规则 1"), [](QDialog *dialog) { acceptDialog(dialog); }));
        // The count stays at 1 because OK on an unchanged rule records no step. This needs the
        // dialog to read back exactly what it wrote; a key added or reordered into another value
        // on the second pass would show up as a change.
        QCOMPARE(hosted.fixture.steps.size(), 1);
    }

    void okKeepsUnknownKeysAndDropsButtonExpressions()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "startup", "note": "keep", "enabled": false,
             "actions": [{"kind": "triggerButton", "target": "btn1", "expression": "5", "extra": 1}]}])"));
        // The dialog writes its fields into the stored rule instead of building a new one, so
        // "note" and the action's "extra" survive and the rule stays disabled. The expression "5"
        // goes because a button action has none.
        QVERIFY(runRuleDialog(hosted, QStringLiteral("a"), [](QDialog *dialog) { acceptDialog(dialog); }));
        const QJsonObject rule = storedRules(hosted.fixture.project).at(0).toObject();
        QCOMPARE(rule.value(QLatin1String("note")).toString(), QStringLiteral("keep"));
        QCOMPARE(rule.value(QLatin1String("enabled")), QJsonValue(false));
        QCOMPARE(rule.value(QLatin1String("actions")).toArray(),
                 arrayFromJson(R"([{"kind": "triggerButton", "target": "btn1", "extra": 1}])"));
    }

    // Another editor changes the rule while the dialog is open: both changes survive.
    void okMergesWithChangesMadeMeanwhile()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "periodic", "intervalMs": 500, "tabWidgetId": "", "tabIndex": 0, "enabled": true, "condition": "",
             "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]}])"));
        QVERIFY(runRuleDialog(hosted, QStringLiteral("a"), [&](QDialog *dialog) {
            // The change goes straight into the fixture's project and records no step, so the
            // single step counted at the end is the one made by the dialog.
            QJsonArray rules = storedRules(hosted.fixture.project);
            QJsonObject live = rules.at(0).toObject();
            live.insert(QStringLiteral("condition"), QStringLiteral("T[\"hb\"] > 2"));
            rules[0] = live;
            hosted.fixture.project.logic.insert(QStringLiteral("rules"), rules);
            // The dialog still shows the empty condition it was opened with. Writing the whole
            // rule back would erase the condition set above, so only the interval, which differs
            // from the opened state, may be carried into the live rule.
            dialog->findChild<LumoraQt::SpinBox *>(QStringLiteral("automationRuleInterval"))->setValue(700);
            acceptDialog(dialog);
        }));
        const QJsonObject rule = storedRules(hosted.fixture.project).at(0).toObject();
        QCOMPARE(rule.value(QLatin1String("condition")).toString(), QStringLiteral("T[\"hb\"] > 2"));
        QCOMPARE(rule.value(QLatin1String("intervalMs")), QJsonValue(700));
        QCOMPARE(hosted.fixture.steps.size(), 1);
    }

    void aRuleRemovedMeanwhileIsNotWrittenAndTheUserIsTold()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), R"([
            {"name": "a", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]},
            {"name": "b", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]}])"));
        // The other rule is selected first, so the last check can tell that a failed commit leaves
        // the selection alone.
        hosted.page->selectRule(QStringLiteral("b"), QString());
        QString notice;
        // This driver is created before the one for the rule dialog and stays alive around it, as
        // the notice appears while edit() is still running. Each driver matches its own object
        // name, so neither answers the other's dialog.
        ModalDialogDriver noticeDriver(
            [&](QDialog *box) {
                auto *messageBox = qobject_cast<LumoraQt::MessageBox *>(box);
                notice = messageBox ? messageBox->message() : QStringLiteral("<not a message box>");
                if (messageBox)
                    messageBox->yesButton()->click();
            },
            [](QDialog *dialog) { return dialog->objectName() == QLatin1String("automationRuleChanged"); });
        QVERIFY(runRuleDialog(hosted, QStringLiteral("a"), [&](QDialog *dialog) {
            hosted.fixture.project.logic.insert(QStringLiteral("rules"), arrayFromJson(R"([
                {"name": "b", "trigger": "startup", "actions": [{"kind": "setParameter", "target": "hb", "expression": "1"}]}])"));
            // The dialog needs a real change here, since OK on an unchanged rule has nothing to
            // save.
            dialogControl<QLineEdit>(dialog, QStringLiteral("automationRuleCondition"))->setText(QStringLiteral("T[\"hb\"] > 1"));
            acceptDialog(dialog);
        }));
        QVERIFY(noticeDriver.answered());
        QVERIFY(!noticeDriver.forcedClosed());
        QCOMPARE(notice, QStringLiteral("规则“a”在编辑期间被删除或改名，本次修改没有保存。"));
        // The removed rule must not come back as a new one: no step is recorded, and the project
        // keeps just rule b.
        QVERIFY(hosted.fixture.steps.isEmpty());
        QCOMPARE(storedRules(hosted.fixture.project).size(), 1);
        QCOMPARE(hosted.page->selectedKey(), QStringLiteral("b"));
    }

    void aNameTakenMeanwhileKeepsTheDialogOpen()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), {}));
        QString problem;
        bool stillOpen = false;
        QVERIFY(runRuleDialog(hosted, QString(), [&](QDialog *dialog) {
            selectData(targetBox(dialog, 0), QStringLiteral("hb"));
            // The new dialog has already proposed "规则 1" when this rule arrives. The stored name
            // has a leading blank, so the clash is found only if OK compares trimmed names against
            // the live project and not the one the dialog opened with.
            hosted.fixture.project.logic.insert(QStringLiteral("rules"), arrayFromJson(R"([{"name": " 规则 1", "trigger": "startup"}])"));
            acceptDialog(dialog);
            problem = problemText(dialog);
            // result() is Rejected until a dialog is finished, so on its own it cannot tell a
            // refused OK from a cancel. Together with the visible window it shows that the dialog
            // is neither accepted nor closed.
            stillOpen = dialog->isVisible() && dialog->result() == QDialog::Rejected;
            // The refused OK leaves the dialog running, so the step has to cancel it for edit() to
            // return.
            cancelDialog(dialog);
        }));
        QVERIFY(stillOpen);
        QCOMPARE(problem, QStringLiteral("联动规则名称不能为空或重复"));
        QVERIFY(hosted.fixture.steps.isEmpty());
        QCOMPARE(storedRules(hosted.fixture.project).size(), 1);
    }

    // The live check also holds when the project changes between OK and the commit.
    void theCommitRepeatsTheNameCheck()
    {
        HostedRulesPage hosted(rulesProject(tabsAndButton(), twoParameters(), {}));
        // The clashing rule is put in after the dialog has accepted the name, so the dialog's own
        // check cannot see it. By then the problem label is of no use, and the user is told by a
        // notice box instead.
        hosted.fixture.beforeApply = [](Project &project) {
            project.logic.insert(QStringLiteral("rules"), arrayFromJson(R"([{"name": "规则 1", "trigger": "startup"}])"));
        };
        ModalDialogDriver noticeDriver([](QDialog *box) { static_cast<LumoraQt::MessageBox *>(box)->yesButton()->click(); },
                                       [](QDialog *dialog) { return dialog->objectName() == QLatin1String("automationRuleChanged"); });
        QVERIFY(runRuleDialog(hosted, QString(), [](QDialog *dialog) {
            selectData(targetBox(dialog, 0), QStringLiteral("hb"));
            acceptDialog(dialog);
        }));
        QVERIFY(noticeDriver.answered());
        QVERIFY(!noticeDriver.forcedClosed());
        QVERIFY(hosted.fixture.steps.isEmpty());
        // The one rule is the one inserted by beforeApply; the dialog's rule was not added beside
        // it.
        QCOMPARE(storedRules(hosted.fixture.project).size(), 1);
    }
};

// The .moc include below is required because the class with Q_OBJECT is defined in this source
// file and not in a header. Without it the meta object that Qt Test reads the slots from would be
// undefined when linking.
TMSL_TEST_MAIN(AutomationRuleDialogTest)
#include "tst_automation_rule_dialog.moc"
