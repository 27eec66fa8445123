/*
 * Shows a project's automation rules in a searchable table with a details pane and stores changes
 * to them. refresh() takes a snapshot, turns each rule into display text and writes it into table
 * items, which also carry the rule's name, id and problem under user roles. Selection and the
 * details pane read those items, not the project. Changes go the other way: each one hands
 * m_edits.apply a function that finds the rule again by name, because table rows and array
 * positions differ while a search is active. edit() also compares the rule at opening, as accepted
 * and as stored now.
 */
#include "designer/logic/automation_rule_editor.h"

#include "core/logic/automation.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/json_number.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "core/validation/automation_widgets.h"
#include "kit/button/button.h"
#include "kit/dialog/message_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableWidgetItem>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace tmsl {

namespace {

// refresh() fills the columns from name to actions out of a list indexed by column minus
// RuleNameColumn, so these four must stay adjacent and in this order. RuleColumnTotal must stay
// last because it is the column count.
enum RuleColumn { RuleEnabledColumn = 0, RuleNameColumn, RuleTriggerColumn, RuleScopeColumn, RuleActionsColumn, RuleConfigureColumn, RuleColumnTotal };

// All three roles sit on the item in the name column. The name role is the key for selection and
// edits, while the cell text is only its display.
constexpr int kRuleNameRole = Qt::UserRole;
constexpr int kRuleIdRole = Qt::UserRole + 1;
constexpr int kRuleProblemRole = Qt::UserRole + 2;
constexpr int kRuleRowHeight = 42;

// What one rule shows in the table.
struct RuleSummary {
    QString name;
    QString trigger;
    // Joined with dots in the cell and with line breaks in its tooltip.
    QStringList scopeParts;
    QStringList shortActions;
    // Same order as shortActions, with the position and the expression added. It becomes the
    // tooltip that the details pane shows.
    QStringList numberedActions;
};

// A missing key and a value that is not a string both give an empty string, so callers test only
// for emptiness.
QString ruleString(const QJsonObject &rule, const char *key)
{
    return rule.value(QLatin1String(key)).toString();
}

// The stored period as written; 1000 when there is none.
QString intervalText(const QJsonValue &value)
{
    // Only a missing key takes the default; a stored null does not.
    if (value.isUndefined())
        return QStringLiteral("1000");
    if (const std::optional<qint64> whole = wholeNumber<qint64>(value))
        return QString::number(*whole);
    // A value that is not a whole number is shown as it is, so 2.5 appears as "2.5" and is not
    // rounded.
    return value.toVariant().toString();
}

// Parts are added in a fixed order: period, page, condition. A periodic rule with intervalMs 500,
// no container and the condition "a > 1" gives three parts: "500 ms", the label for all pages, and
// "a > 1".
RuleSummary summarizeRule(const QJsonObject &rule, const QList<PageChoice> &pages)
{
    RuleSummary summary;
    summary.name = ruleString(rule, "name");
    const QString trigger = ruleString(rule, "trigger");
    summary.trigger = optionLabel(AutomationTrigger::options(), trigger);
    const bool periodic = trigger == AutomationTrigger::Periodic;
    if (periodic)
        summary.scopeParts.append(translated("%1 ms").arg(intervalText(rule.value(QLatin1String("intervalMs")))));
    // Other triggers have no page range here, so a container stored with them is not shown.
    if (periodic || AutomationTrigger::isPage(trigger)) {
        const QJsonObject scope = ruleScope(rule);
        if (scope.isEmpty()) {
            summary.scopeParts.append(translated("全部页面"));
        } else {
            QString label;
            // Scopes are compared as whole objects. A scope whose tabIndex is missing therefore
            // equals no page choice and gets the text from missingPage().
            for (const PageChoice &choice : pages)
                if (choice.scope == scope)
                    label = choice.label;
            summary.scopeParts.append(label.isEmpty() ? missingPage(scope) : label);
        }
    }
    const QString condition = ruleString(rule, "condition");
    if (!condition.isEmpty())
        summary.scopeParts.append(condition);
    int position = 0;
    for (const QJsonValue &value : rule.value(QLatin1String("actions")).toArray()) {
        const QJsonObject action = value.toObject();
        const QString kind = ruleString(action, "kind");
        // A kind that no option stores still shows up, since optionLabel() then returns the stored
        // text.
        const QString text = optionLabel(AutomationActionKind::options(), kind) + QLatin1Char(' ') + ruleString(action, "target");
        summary.shortActions.append(text);
        QString numbered = QStringLiteral("%1. %2").arg(QString::number(++position), text);
        const QString expression = ruleString(action, "expression");
        // The expression of a button action is left out even when one is stored. For another kind,
        // a second action with target "x" and expression "a+1" reads "2.", the kind's label, then
        // "x ← a+1".
        if (kind != AutomationActionKind::TriggerButton && !expression.isEmpty())
            numbered += QStringLiteral(" ← ") + expression;
        summary.numberedActions.append(numbered);
    }
    return summary;
}

// A new rule: a random id and the first default name no rule of the snapshot has.
QJsonObject newRule(const QJsonArray &rules)
{
    // Names are collected trimmed, so spaces around a stored name do not make it count as free.
    // With numbers 1 and 3 taken, the loop stops at 2; it must end because the set is finite.
    QSet<QString> names;
    for (const QJsonValue &value : rules)
        names.insert(value.toObject().value(QLatin1String("name")).toString().trimmed());
    QString name;
    for (qint64 n = 1;; ++n) {
        name = translated("规则 %1").arg(n);
        if (!names.contains(name))
            break;
    }
    // No "enabled" key is set; refresh() shows a rule without one as switched on.
    return QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("rule_") + QUuid::createUuid().toString(QUuid::WithoutBraces))},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("trigger"), QString(AutomationTrigger::Startup)}};
}

// except is an array position to skip, and -1 skips none. Stored names are trimmed before the
// comparison but name is not, so pass it already trimmed.
bool otherRuleNamed(const QJsonArray &rules, int except, const QString &name)
{
    for (int i = 0; i < rules.size(); ++i)
        if (i != except && rules.at(i).toObject().value(QLatin1String("name")).toString().trimmed() == name)
            return true;
    return false;
}

// A caption over its value in a row widget of its own, shown and hidden whole. Not a row of a
// QFormLayout: once a row holding a word-wrapped label is hidden with setRowVisible, Qt 6.4's form
// layout writes past its row table in heightForWidth, which corrupts the heap.
QLabel *detailsRow(QVBoxLayout *rows, const QString &caption, QWidget *parent)
{
    // showDetails() hides a row through the returned label's parentWidget(), so the value label
    // must stay a direct child of this widget.
    auto *row = new QWidget(parent);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *label = new LumoraQt::StrongBodyLabel(caption, row);
    auto *value = new LumoraQt::BodyLabel(row);
    value->setWordWrap(true);
    // The text comes from the project, and a condition such as "a < b" must appear as typed, not
    // be read as rich text.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleName(caption);
    layout->addWidget(label);
    layout->addWidget(value);
    rows->addWidget(row);
    return value;
}

// exec() blocks, so edit() goes on only after the user has closed the box.
void showRuleChangedNotice(QWidget *parent, const QString &message)
{
    LumoraQt::MessageBox box(translated("联动规则已变化"), message, parent);
    box.setObjectName(QStringLiteral("automationRuleChanged"));
    box.hideCancelButton();
    box.exec();
}

} // namespace

// All controls must exist before the closing refresh(), which reads the search text, fills the
// table and ends in showDetails().
AutomationRulesPage::AutomationRulesPage(ProjectEdits edits, QWidget *parent)
    : QWidget(parent), m_edits(std::move(edits))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_search = new LumoraQt::LineEdit(this);
    m_search->setObjectName(QStringLiteral("ruleSearch"));
    m_search->setPlaceholderText(translated("搜索联动规则"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_table = new LumoraQt::TableWidget(splitter);
    m_table->setObjectName(QStringLiteral("projectAutomationRules"));
    configureTablePanel(m_table, kRuleRowHeight);
    // Cells are display only. Rules change through the checkbox, the buttons and the dialog.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(RuleColumnTotal);
    m_table->setHorizontalHeaderLabels({translated("启用"), translated("名称"), translated("触发时机"),
                                        translated("触发条件 / 范围"), translated("执行动作"), translated("配置")});
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(56);
    // This call sets every section, so the stretch mode for the actions column has to come after
    // it.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(RuleActionsColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(RuleEnabledColumn, 62);
    m_table->setColumnWidth(RuleNameColumn, 156);
    m_table->setColumnWidth(RuleTriggerColumn, 118);
    m_table->setColumnWidth(RuleScopeColumn, 250);
    m_table->setColumnWidth(RuleConfigureColumn, 92);
    splitter->addWidget(m_table);

    auto *scroll = new LumoraQt::ScrollArea(splitter);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto *content = new QWidget;
    auto *detailsLayout = new QVBoxLayout(content);
    detailsLayout->setContentsMargins(14, 6, 6, 6);
    detailsLayout->setSpacing(12);
    m_title = new LumoraQt::SubtitleLabel(content);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    detailsLayout->addWidget(m_title);
    m_details = new QVBoxLayout;
    m_details->setSpacing(8);
    m_trigger = detailsRow(m_details, translated("触发时机"), content);
    m_scope = detailsRow(m_details, translated("触发条件 / 范围"), content);
    m_actions = detailsRow(m_details, translated("执行动作"), content);
    m_problem = detailsRow(m_details, translated("待处理异常"), content);
    detailsLayout->addLayout(m_details);
    m_editButton = new LumoraQt::PushButton(translated("编辑规则…"), content);
    detailsLayout->addWidget(m_editButton);
    detailsLayout->addStretch(1);
    scroll->setWidget(content);
    scroll->enableTransparentBackground(true);
    splitter->addWidget(scroll);
    splitter->setSizes({720, 275});
    layout->addWidget(splitter, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *add = barButton(buttons, translated("添加规则"), QStringLiteral("addAutomationRule"));
    QPushButton *remove = barButton(buttons, translated("删除规则"), QStringLiteral("removeAutomationRule"));
    QPushButton *up = barButton(buttons, translated("上移"), QStringLiteral("moveRuleUp"));
    QPushButton *down = barButton(buttons, translated("下移"), QStringLiteral("moveRuleDown"));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // textChanged also fires when the text is cleared in code. selectRule() relies on this to have
    // the table rebuilt by the time clear() returns.
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] { showDetails(); });
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        // edit() takes an empty name as a request for a new rule, so an empty key must not reach
        // it from here.
        const QString key = selectedKey();
        if (!key.isEmpty())
            edit(key, QString());
    });
    connect(add, &QPushButton::clicked, this, [this] { edit(QString(), QString()); });
    connect(remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    refresh();
}

AutomationRulesPage::~AutomationRulesPage() = default;

void AutomationRulesPage::refresh()
{
    // Read before any row is rewritten, because the name comes from the current row's item.
    const QString remembered = selectedKey();
    // Without the blocker, changing the selection below would run showDetails() in the middle of
    // the rebuild. That is why showDetails() is called once by hand at the end.
    const QSignalBlocker blocker(m_table);
    const Project project = m_edits.snapshot();
    const QJsonArray rules = project.logic.value(QLatin1String("rules")).toArray();
    const QList<PageChoice> pages = pageChoices(project);
    const QString parserType = project.parserType();
    // Every rule is checked against the same points: index them once.
    const QJsonObject pointTable = pointsByName(project.logic);
    QSet<QString> pointNames;
    for (const QJsonValue &point : project.logic.value(QLatin1String("points")).toArray())
        pointNames.insert(point.toObject().value(QLatin1String("name")).toString());
    // And against the same widgets.
    const AutomationWidgetIndex widgetIndex(project.widgets);
    const QString search = m_search->text();
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);

    int shown = 0;
    for (const QJsonValue &value : rules) {
        const QJsonObject rule = value.toObject();
        const RuleSummary summary = summarizeRule(rule, pages);
        const QStringList cells{summary.name, summary.trigger, summary.scopeParts.join(QStringLiteral(" · ")),
                                summary.shortActions.join(QStringLiteral(" → "))};
        if (!search.isEmpty()) {
            // The compact JSON is searched along with the cells, so a rule is also found by text
            // the cells leave out, such as its id or an action's expression.
            const QString haystack = cells.join(QLatin1Char('\n'))
                                     + QString::fromUtf8(QJsonDocument(rule).toJson(QJsonDocument::Compact));
            if (!haystack.contains(search, Qt::CaseInsensitive))
                continue;
        }
        // Counts only the rules that pass the search. If the first and third of three rules pass,
        // they fill rows 0 and 1.
        const int row = shown++;
        if (row >= m_table->rowCount())
            m_table->insertRow(row);
        QTableWidgetItem *nameItem = m_table->item(row, RuleNameColumn);
        // Rows are reused, and the handlers of the checkbox and button capture the rule's name.
        // Both widgets must therefore be replaced when the row now shows another name, and can
        // stay when it does not.
        if (!nameItem || nameItem->data(kRuleNameRole).toString() != summary.name) {
            const QString name = summary.name;
            auto *check = new LumoraQt::CheckBox;
            check->setAccessibleName(translated("启用"));
            setEditorTableCell(m_table, row, RuleEnabledColumn, check, Qt::AlignCenter);
            connect(check, &QCheckBox::toggled, this, [this, name](bool on) { setRuleEnabled(name, on); });
            auto *configure = new LumoraQt::PushButton(translated("配置…"));
            setEditorTableCell(m_table, row, RuleConfigureColumn, configure);
            connect(configure, &QPushButton::clicked, this, [this, name] {
                if (!name.isEmpty())
                    edit(name, QString());
            });
        }
        if (auto *check = qobject_cast<QCheckBox *>(editorTableCell(m_table, row, RuleEnabledColumn))) {
            // Without this, setChecked() would emit toggled and a mere refresh would store an edit
            // through setRuleEnabled().
            const QSignalBlocker checkBlocker(check);
            const QJsonValue enabled = rule.value(QLatin1String("enabled"));
            // A missing value, or one that is not a boolean, counts as enabled.
            check->setChecked(enabled.isBool() ? enabled.toBool() : true);
        }
        for (int column = RuleNameColumn; column <= RuleActionsColumn; ++column) {
            QTableWidgetItem *item = m_table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(row, column, item);
            }
            item->setText(cells.at(column - RuleNameColumn));
            item->setToolTip(cells.at(column - RuleNameColumn));
        }
        QString problem = automationRuleProblem(rule, pointTable, pointNames);
        // The widget check runs only when the point check found nothing, so a row carries one
        // problem at a time.
        if (problem.isEmpty())
            problem = automationRuleWidgetProblem(rule, project.logic, project.widgets, parserType, widgetIndex);
        // These tooltips are also data: showDetails() takes its scope and action texts from them.
        // They must be set after the loop above, which gives each cell its own short text as
        // tooltip.
        m_table->item(row, RuleScopeColumn)->setToolTip(summary.scopeParts.join(QLatin1Char('\n')));
        m_table->item(row, RuleActionsColumn)->setToolTip(summary.numberedActions.join(QLatin1Char('\n')));
        nameItem = m_table->item(row, RuleNameColumn);
        nameItem->setIcon(problem.isEmpty() ? QIcon() : warning);
        if (!problem.isEmpty())
            nameItem->setToolTip(problem);
        // Stored only now, because the comparison further up needs the name the row had before
        // this refresh.
        nameItem->setData(kRuleNameRole, summary.name);
        nameItem->setData(kRuleIdRole, ruleString(rule, "id"));
        nameItem->setData(kRuleProblemRole, problem);
    }
    // Drops rows left over from a longer list.
    m_table->setRowCount(shown);

    int current = -1;
    for (int row = 0; row < shown; ++row)
        if (m_table->item(row, RuleNameColumn)->data(kRuleNameRole).toString() == remembered)
            current = row;
    // A rule that was renamed, removed or filtered out is not found. The current cell and the
    // selection are then both cleared, as Qt keeps them separately.
    if (current >= 0) {
        m_table->setCurrentCell(current, RuleNameColumn);
    } else {
        m_table->setCurrentIndex(QModelIndex());
        m_table->clearSelection();
    }
    showDetails();
}

// A table can have a current row that is not selected, so both are checked. The current row is -1
// when there is none.
bool AutomationRulesPage::hasSelectedRow() const
{
    const int row = m_table->currentRow();
    const QTableWidgetItem *item = row < 0 ? nullptr : m_table->item(row, RuleNameColumn);
    return item && item->isSelected();
}

// An empty result can mean no selection or a selected rule with an empty name; hasSelectedRow()
// tells the two apart.
QString AutomationRulesPage::selectedKey() const
{
    if (!hasSelectedRow())
        return {};
    return m_table->item(m_table->currentRow(), RuleNameColumn)->data(kRuleNameRole).toString();
}

// Works from the table items alone, so it shows the state of the last refresh().
void AutomationRulesPage::showDetails()
{
    const bool selected = hasSelectedRow();
    const int row = m_table->currentRow();
    const QString problem = selected ? m_table->item(row, RuleNameColumn)->data(kRuleProblemRole).toString() : QString();
    m_title->setText(selected ? m_table->item(row, RuleNameColumn)->data(kRuleNameRole).toString()
                              : translated("选择联动规则以查看详情"));
    m_trigger->parentWidget()->setVisible(selected);
    m_scope->parentWidget()->setVisible(selected);
    m_actions->parentWidget()->setVisible(selected);
    m_problem->parentWidget()->setVisible(selected && !problem.isEmpty());
    m_editButton->setVisible(selected);
    // Without a selection, row may be -1, so no cell is read past this point.
    if (!selected)
        return;
    const auto cell = [this, row](int column) { return m_table->item(row, column); };
    m_trigger->setText(cell(RuleTriggerColumn) ? cell(RuleTriggerColumn)->text() : QString());
    const QString scope = cell(RuleScopeColumn) ? cell(RuleScopeColumn)->toolTip() : QString();
    m_scope->setText(scope.isEmpty() ? translated("无附加条件") : scope);
    const QString actions = cell(RuleActionsColumn) ? cell(RuleActionsColumn)->toolTip() : QString();
    m_actions->setText(actions.isEmpty() ? translated("未设置") : actions);
    m_problem->setText(problem);
}

// Writes just the "enabled" key of the rule, which is looked up by name when the edit is applied.
void AutomationRulesPage::setRuleEnabled(const QString &name, bool enabled)
{
    m_edits.apply(
        [name, enabled](Project &project) {
            editLogicEntry(project, QStringLiteral("rules"), QStringLiteral("name"), name,
                           [enabled](QJsonObject &rule) { rule.insert(QStringLiteral("enabled"), enabled); });
        },
        QString());
}

// Positions are those of the whole rule array, not of the filtered table, so the neighbour that is
// passed may be a hidden one.
void AutomationRulesPage::move(int delta)
{
    if (!hasSelectedRow())
        return;
    const QString key = selectedKey();
    m_edits.apply(
        [key, delta](Project &project) {
            QJsonArray rules = project.logic.value(QLatin1String("rules")).toArray();
            const int from = logicRow(rules, QStringLiteral("name"), key);
            // Added in 64 bits, so no delta can overflow the sum before the range check.
            const qint64 to = qint64(from) + delta;
            if (from < 0 || to < 0 || to >= rules.size())
                return;
            // The rule is taken out before it is put back, and "to" is its final position. Moving
            // A in A, B, C by 1 leaves B, C and then inserts at 1, giving B, A, C.
            const QJsonValue rule = rules.takeAt(from);
            rules.insert(to, rule);
            // rules is a copy of the stored array; the project changes only when it is put back.
            project.logic.insert(QStringLiteral("rules"), rules);
        },
        QString());
}

void AutomationRulesPage::removeSelected()
{
    if (!hasSelectedRow())
        return;
    const QString key = selectedKey();
    m_edits.apply(
        [key](Project &project) {
            QJsonArray rules = project.logic.value(QLatin1String("rules")).toArray();
            const int row = logicRow(rules, QStringLiteral("name"), key);
            // A rule that has gone in the meantime leaves the project as it is.
            if (row < 0)
                return;
            rules.removeAt(row);
            project.logic.insert(QStringLiteral("rules"), rules);
        },
        QString());
}

// Looks only at rows in the table, so a rule hidden by the search gives -1, just like an unknown
// one.
int AutomationRulesPage::rowOf(const QString &key) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, RuleNameColumn);
        if (item && (item->text() == key || item->data(kRuleIdRole).toString() == key))
            return row;
    }
    return -1;
}

void AutomationRulesPage::selectRule(const QString &key, const QString &field)
{
    int row = rowOf(key);
    if (row < 0) {
        // With no search text nothing is hidden, so the rule does not exist and a second look
        // would not help.
        if (m_search->text().isEmpty())
            return;
        m_search->clear();
        row = rowOf(key);
        if (row < 0)
            return;
    }
    m_table->setCurrentCell(row, RuleNameColumn);
    // An empty name would open the dialog for a new rule instead.
    if (!field.isEmpty() && !selectedKey().isEmpty())
        edit(selectedKey(), field);
}

void AutomationRulesPage::edit(const QString &name, const QString &field)
{
    const Project project = m_edits.snapshot();
    const QJsonArray rules = project.logic.value(QLatin1String("rules")).toArray();
    const int row = logicRow(rules, QStringLiteral("name"), name);
    // A name that is not in the snapshot opens no dialog, while an empty name goes on to a new
    // rule.
    if (!name.isEmpty() && row < 0)
        return;
    const QJsonObject rule = row < 0 ? newRule(rules) : rules.at(row).toObject();
    // RuleDialog keeps a reference to the project, so this local copy has to outlive the dialog.
    // Passing a temporary snapshot would leave the reference dangling.
    auto *dialog = new RuleDialog(project, row, rule, m_edits.snapshot, this);
    if (!field.isEmpty())
        QTimer::singleShot(0, dialog, [dialog, field] { dialog->focusField(field); });
    const auto answer =
        askDialog(dialog, [](RuleDialog &ruleDialog) { return std::pair(ruleDialog.openingDefinition(), ruleDialog.definition()); });
    if (!answer)
        return;
    // Both definitions come from the controls, so a difference between them is a change made in
    // the dialog and not one caused by how the controls represent the stored rule.
    const QJsonObject opening = answer->first;
    const QJsonObject accepted = answer->second;
    const QString acceptedName = accepted.value(QLatin1String("name")).toString();
    const QJsonValue snapshotRule = row < 0 ? QJsonValue() : rules.at(row);
    // Set inside the function given to apply() and read right after it, which relies on apply()
    // running that function before it returns.
    enum class Outcome { Stored, Gone, NameTaken } outcome = Outcome::Stored;
    m_edits.apply(
        [&](Project &current) {
            QJsonArray live = current.logic.value(QLatin1String("rules")).toArray();
            if (name.isEmpty()) {
                if (otherRuleNamed(live, -1, acceptedName)) {
                    outcome = Outcome::NameTaken;
                    return;
                }
                live.append(accepted);
            } else {
                // Looked up again, since the rule may have moved, been renamed or gone while the
                // dialog was open.
                const int r = logicRow(live, QStringLiteral("name"), name);
                if (r < 0) {
                    outcome = Outcome::Gone;
                    return;
                }
                // The rule's own position is skipped, so keeping its name is no clash.
                if (otherRuleNamed(live, r, acceptedName)) {
                    outcome = Outcome::NameTaken;
                    return;
                }
                // An untouched rule is replaced whole. Otherwise the live rule is merged with the
                // dialog's changes, so that what was stored meanwhile, such as a new "enabled"
                // value, is not simply overwritten by the dialog's older copy.
                if (live.at(r) == snapshotRule)
                    live[r] = accepted;
                else
                    live[r] = applyFieldChanges(live.at(r).toObject(), opening, accepted);
            }
            // Refused edits return before this point and leave the project unchanged.
            current.logic.insert(QStringLiteral("rules"), live);
        },
        QString());
    // Never lose an edit silently: the rule may have gone, or its new name been taken, meanwhile.
    switch (outcome) {
    case Outcome::Gone:
        showRuleChangedNotice(this, translated("规则“%1”在编辑期间被删除或改名，本次修改没有保存。").arg(name));
        return;
    case Outcome::NameTaken:
        showRuleChangedNotice(this, translated("规则名称“%1”已被其他规则使用，本次修改没有保存。").arg(acceptedName));
        return;
    case Outcome::Stored:
        break;
    }
    // Uses the accepted name because the dialog may have renamed the rule. The empty field keeps
    // selectRule() from opening the dialog again.
    selectRule(acceptedName, QString());
}

} // namespace tmsl
