/*
 * Builds the dialog that edits one automation rule as a JSON object, along with a few helpers that
 * turn page scopes and option values into labels. While the dialog is open the controls hold the
 * rule, and definition() reads them back on top of the object it was opened with. Each edit the
 * user makes runs validateRule(), which rebuilds the rule, shows the first problem and switches
 * the OK button. showScope() and refillAction() rebuild the choices that depend on the trigger or
 * on an action's kind, with signals blocked so that their callers validate once afterwards. The
 * page and target lists are computed at opening and must exist before the scope box and action
 * rows are filled.
 */
#include "designer/logic/automation_rule_editor.h"

#include "core/catalog/widget_tree.h"
#include "core/logic/automation.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/data_route.h"
#include "core/text/json_number.h"
#include "core/text/line_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "core/validation/automation_widgets.h"
#include "designer/points/project_logic_dialog.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/view/item_views.h"
#include "widgets/field_help.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonValue>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVariant>

#include <utility>

namespace tmsl {

namespace {

constexpr int kRuleActionRowHeight = 42;
constexpr int kRuleIntervalDefault = 1000;
// Names the dynamic property on a row's kind box that carries the action as it was loaded, so
// definition() can write the edited keys over it and keep any keys the table has no column for.
constexpr auto kOriginalAction = "originalAction";

// The values are the table's column indexes, so they must agree with the order of the header
// labels and with the column count of 3 set in the constructor.
enum RuleActionColumn { ActionKindColumn = 0, ActionTargetColumn = 1, ActionExpressionColumn = 2 };

// A missing key or a value that is not a string yields an empty string, so callers need no
// separate check.
QString ruleText(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// The (value, label) choices of the target column for each action kind.
QMap<QString, QList<QPair<QString, QString>>> ruleActionTargets(const Project &project)
{
    QMap<QString, QList<QPair<QString, QString>>> targets;
    QList<QPair<QString, QString>> parameters;
    QList<QPair<QString, QString>> writable;
    const QString parserType = project.parserType();
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        const QString name = ruleText(point, "name");
        // The two tests are independent: a point that passes both is offered under both action
        // kinds.
        if (isProjectParameter(point))
            parameters.append({name, name});
        const QJsonObject write = automationWriteProperties(point);
        // A point is offered for writing only when its write properties are not empty and also
        // resolve against this project's logic, widgets and parser type; a push button stands as
        // the writing widget type.
        if (!write.isEmpty() && resolvePointWrite(write, project.logic, project.widgets, parserType, nullptr,
                                                  QString(WidgetType::PushButton), ModbusParserChoice::ChooseAtConnect))
            writable.append({name, name});
    }
    QList<QPair<QString, QString>> buttons;
    visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        if (widget.value(QLatin1String("type")).toString() != WidgetType::PushButton)
            return true;
        const QString id = ruleText(widget, "id");
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        const QJsonValue textValue = properties.value(QLatin1String("text"));
        // The title is used only when "text" is not a string. With id "b1", text "Start" gives "b1
        // · Start", while an empty text gives plain "b1" even if a title is set.
        const QString text = textValue.isString() ? textValue.toString() : properties.value(QLatin1String("title")).toString();
        buttons.append({id, text.isEmpty() ? id : id + QStringLiteral(" \u00b7 ") + text});
        return true;
    });
    targets.insert(QString(AutomationActionKind::SetParameter), parameters);
    targets.insert(QString(AutomationActionKind::WritePoint), writable);
    targets.insert(QString(AutomationActionKind::TriggerButton), buttons);
    return targets;
}

// "actions[3].target" -> 3; 0 when the number does not parse or does not fit.
int fieldActionIndex(const QString &field)
{
    const qsizetype open = field.indexOf(QLatin1Char('['));
    const qsizetype close = open < 0 ? -1 : field.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        return 0;
    bool ok = false;
    const int index = field.mid(open + 1, close - open - 1).toInt(&ok, 10);
    // Text such as "actions[].target" fails to parse and gives 0. A negative number does parse and
    // is returned as it is, which is why focusField() checks the lower bound too.
    return ok ? index : 0;
}

// Finds an entry by comparing whole JSON objects, so a scope with a missing or additional key
// matches nothing and gives -1.
int scopeItem(const LumoraQt::ComboBox *box, const QJsonObject &scope)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toJsonObject() == scope)
            return i;
    return -1;
}

} // namespace

// Lists one choice per tab of each tab widget. The stored index counts from 0 and the label from
// 1, so the second tab is saved as tabIndex 1 and shown as page 2.
QList<PageChoice> pageChoices(const Project &project)
{
    QList<PageChoice> pages;
    visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        if (widget.value(QLatin1String("type")).toString() != WidgetType::TabWidget)
            return true;
        const QString id = ruleText(widget, "id");
        const QStringList names =
            tabNames(widget.value(QLatin1String("properties")).toObject().value(QLatin1String("tabNames")).toString());
        for (int i = 0; i < names.size(); ++i) {
            PageChoice choice;
            // These two keys must stay the same as those ruleScope() builds, because scopeItem()
            // matches the two objects by equality.
            choice.scope = QJsonObject{{QStringLiteral("tabWidgetId"), id}, {QStringLiteral("tabIndex"), i}};
            choice.label = translated("%1 · %2 (第 %3 页)").arg(id, names.at(i), QString::number(i + 1));
            pages.append(choice);
        }
        return true;
    });
    return pages;
}

// The button is created without a parent; the dialog's panel becomes its owner once the row layout
// is added to the view layout, directly or through the form.
LumoraQt::PushButton *barButton(QHBoxLayout *layout, const QString &text, const QString &objectName)
{
    auto *button = new LumoraQt::PushButton(text);
    button->setObjectName(objectName);
    layout->addWidget(button);
    return button;
}

// A value that none of the options has is returned unchanged, so an unknown stored value still
// shows as something readable.
QString optionLabel(const QList<AutomationOption> &options, const QString &value)
{
    for (const AutomationOption &option : options)
        if (option.value == value)
            return translated(option.label);
    return value;
}

// Extracts the page part of a rule. An empty tabWidgetId gives an empty object, which stands for
// no particular page; a tabIndex alone does not count as a scope.
QJsonObject ruleScope(const QJsonObject &rule)
{
    if (rule.value(QLatin1String("tabWidgetId")).toString().isEmpty())
        return {};
    QJsonObject scope{{QStringLiteral("tabWidgetId"), rule.value(QLatin1String("tabWidgetId"))}};
    // The index is copied only if present, so a scope without one stays distinct from page 0 and
    // missingPage() can label it differently.
    if (rule.contains(QLatin1String("tabIndex")))
        scope.insert(QStringLiteral("tabIndex"), rule.value(QLatin1String("tabIndex")));
    return scope;
}

// Labels a stored scope that matches no current page. An index of 4 is shown as page 5; an absent,
// negative or unusable index gives the label for a deleted page instead.
QString missingPage(const QJsonObject &scope)
{
    const QString id = scope.value(QLatin1String("tabWidgetId")).toString();
    const int index = wholeNumberOr<int>(scope.value(QLatin1String("tabIndex")), -1);
    if (index < 0)
        return translated("%1 · 页面已删除").arg(id);
    // Widened before adding 1, since the largest int would overflow.
    return translated("%1 · 第 %2 页（不存在）").arg(id, QString::number(qint64(index) + 1));
}

// A negative row means a new rule; otherwise row is the rule's position in the given project's
// list. liveProject may be empty, in which case the second name check on OK is skipped.
RuleDialog::RuleDialog(const Project &project, int row, const QJsonObject &rule, std::function<Project()> liveProject,
                       QWidget *parent)
    : AppDialog(translated("联动规则"), parent), m_project(project), m_row(row), m_rule(rule),
      m_liveProject(std::move(liveProject))
{
    setObjectName(QStringLiteral("automationRuleDialog"));
    setPreferredSize(QSize(760, 575));
    m_pages = pageChoices(project);
    m_targets = ruleActionTargets(project);
    QWidget *panel = widget();

    m_form = new QFormLayout;
    m_nameEdit = new LumoraQt::LineEdit(panel);
    m_nameEdit->setObjectName(QStringLiteral("automationRuleName"));
    m_nameEdit->setText(ruleText(m_rule, "name"));
    m_form->addRow(translated("名称"), m_nameEdit);

    m_triggerBox = new LumoraQt::ComboBox(panel);
    m_triggerBox->setObjectName(QStringLiteral("automationRuleTrigger"));
    for (const AutomationOption &option : AutomationTrigger::options())
        m_triggerBox->addItem(translated(option.label), QIcon(), option.value);
    m_triggerBox->setCurrentIndex(m_triggerBox->findData(ruleText(m_rule, "trigger")));
    m_form->addRow(translated("触发时机"), m_triggerBox);

    m_scopeBox = new LumoraQt::ComboBox(panel);
    m_scopeBox->setObjectName(QStringLiteral("automationRuleScope"));
    m_form->addRow(translated("页签范围"), m_scopeBox);

    m_intervalBox = new LumoraQt::SpinBox(panel);
    m_intervalBox->setObjectName(QStringLiteral("automationRuleInterval"));
    // The range has to come before the value: a plain QSpinBox starts with 0 to 99 and would cut
    // the default of 1000 down to 99. A stored interval outside the range is clamped on opening.
    m_intervalBox->setRange(int(kMinRuleIntervalMs), int(kMaxRuleIntervalMs));
    m_intervalBox->setValue(wholeNumberOr<int>(m_rule.value(QLatin1String("intervalMs")), kRuleIntervalDefault));
    m_form->addRow(translated("执行周期(ms)"), m_intervalBox);

    m_conditionLabel = new QLabel(panel);
    auto *conditionRow = new QHBoxLayout;
    m_conditionEdit = new LumoraQt::LineEdit(panel);
    m_conditionEdit->setObjectName(QStringLiteral("automationRuleCondition"));
    m_conditionEdit->setPlaceholderText(translated("如 T[\"温度\"] >= 55"));
    m_conditionEdit->setText(ruleText(m_rule, "condition"));
    conditionRow->addWidget(m_conditionEdit, 1);
    LumoraQt::PushButton *threshold = nullptr;
    // The threshold button is created only if there are point names to choose from, so the pointer
    // stays null otherwise and is tested before connecting.
    const QStringList pointNames = dataPointNames(project.logic, false);
    if (!pointNames.isEmpty())
        threshold = barButton(conditionRow, translated("按阈值生成…"), QStringLiteral("automationRuleThreshold"));
    m_form->addRow(m_conditionLabel, conditionRow);
    viewLayout()->addLayout(m_form);

    auto *actionsHeader = new QHBoxLayout;
    actionsHeader->addWidget(new LumoraQt::BodyLabel(translated("执行动作"), panel));
    actionsHeader->addStretch(1);
    actionsHeader->addWidget(createFieldHelpButton(FieldHelpTopic::ProjectRules, panel));
    viewLayout()->addLayout(actionsHeader);

    m_actionTable = new LumoraQt::TableWidget(panel);
    m_actionTable->setObjectName(QStringLiteral("automationRuleActions"));
    configureTablePanel(m_actionTable, kRuleActionRowHeight);
    m_actionTable->setColumnCount(3);
    m_actionTable->setHorizontalHeaderLabels({translated("动作类型"), translated("目标"), translated("表达式 / 参数")});
    m_actionTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    viewLayout()->addWidget(m_actionTable, 1);

    auto *actionButtons = new QHBoxLayout;
    QPushButton *addButton = barButton(actionButtons, translated("添加动作"), QStringLiteral("addRuleAction"));
    QPushButton *removeButton = barButton(actionButtons, translated("删除动作"), QStringLiteral("removeRuleAction"));
    actionButtons->addStretch(1);
    viewLayout()->addLayout(actionButtons);

    m_problemLabel = new LumoraQt::CaptionLabel(panel);
    m_problemLabel->setObjectName(QStringLiteral("automationRuleProblem"));
    m_problemLabel->setTextFormat(Qt::PlainText);
    m_problemLabel->setWordWrap(true);
    viewLayout()->addWidget(m_problemLabel);

    // Needs the trigger box filled and the form rows in place, since it reads the trigger and
    // hides rows of the form.
    showScope(ruleScope(m_rule));
    // A new rule starts with one blank action and ignores any actions in the given object. An
    // existing rule without actions opens with an empty table.
    if (m_row < 0) {
        addAction({});
    } else {
        for (const QJsonValue &action : m_rule.value(QLatin1String("actions")).toArray())
            addAction(action.toObject());
    }

    // The connections come after the controls are filled, so the initial values do not trigger
    // validation of a half-built dialog.
    connect(addButton, &QPushButton::clicked, this, [this] {
        addAction({});
        validateRule();
    });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeCurrentAction(); });
    if (threshold) {
        connect(threshold, &QPushButton::clicked, this, [this, pointNames] {
            const QString condition = editThresholdCondition(pointNames, this);
            // An empty result leaves the typed condition alone. Setting a different text emits
            // textChanged, which validates the rule.
            if (!condition.isEmpty())
                m_conditionEdit->setText(condition);
        });
    }
    connect(m_nameEdit, &QLineEdit::textChanged, this, [this] { validateRule(); });
    connect(m_conditionEdit, &QLineEdit::textChanged, this, [this] { validateRule(); });
    connect(m_scopeBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { validateRule(); });
    connect(m_intervalBox, &QSpinBox::valueChanged, this, [this] { validateRule(); });
    connect(m_triggerBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        // The current page is handed back in because showScope() clears the box. Going through a
        // trigger without pages loses the choice: the box is then empty, and the next page trigger
        // starts at the first entry.
        showScope(m_scopeBox->currentData().toJsonObject());
        validateRule();
    });

    // OK also checks the name against the project as it is now: another page may have added a
    // rule of that name while this dialog was open.
    setValidator([this] { return validateRule() && liveNameFree(); });
    validateRule();
    // Taken from the controls rather than from m_rule because definition() normalises: names are
    // trimmed and a missing "enabled" becomes true, so an untouched rule could otherwise differ
    // from its own starting point.
    m_opening = definition();
}

RuleDialog::~RuleDialog() = default;

// Builds the rule from the controls without changing any of them. It starts from the original
// object, so keys the dialog does not edit survive.
QJsonObject RuleDialog::definition() const
{
    QJsonObject rule = m_rule;
    rule.insert(QStringLiteral("name"), m_nameEdit->text().trimmed());
    const QJsonValue enabled = rule.value(QLatin1String("enabled"));
    // The dialog has no control for this flag: a stored boolean is kept, and anything else,
    // including a missing value, becomes true.
    rule.insert(QStringLiteral("enabled"), enabled.isBool() ? enabled.toBool() : true);
    const QString trigger = selectedValue(m_triggerBox);
    rule.insert(QStringLiteral("trigger"), trigger);
    rule.insert(QStringLiteral("condition"), m_conditionEdit->text().trimmed());
    // Stays empty for triggers that are neither page triggers nor periodic, and for a periodic
    // rule on all pages. Both are stored as tabWidgetId "" and tabIndex 0, which ruleScope() reads
    // back as no scope.
    QJsonObject scope;
    if (AutomationTrigger::isPage(trigger) || trigger == AutomationTrigger::Periodic)
        scope = m_scopeBox->currentData().toJsonObject();
    rule.insert(QStringLiteral("tabWidgetId"), scope.value(QLatin1String("tabWidgetId")).toString());
    rule.insert(QStringLiteral("tabIndex"), scope.value(QLatin1String("tabIndex")).toInt(0));
    rule.insert(QStringLiteral("intervalMs"), m_intervalBox->value());
    QJsonArray actions;
    for (int row = 0; row < m_actionTable->rowCount(); ++row) {
        auto *kindBox = qobject_cast<LumoraQt::ComboBox *>(editorTableCell(m_actionTable, row, ActionKindColumn));
        auto *targetBox = qobject_cast<LumoraQt::ComboBox *>(editorTableCell(m_actionTable, row, ActionTargetColumn));
        auto *expression = qobject_cast<QLineEdit *>(editorTableCell(m_actionTable, row, ActionExpressionColumn));
        if (!kindBox || !targetBox || !expression)
            continue;
        // Starting from the loaded action keeps its other keys; for a row added blank this is an
        // empty object.
        QJsonObject action = kindBox->property(kOriginalAction).toJsonObject();
        const QString kind = selectedValue(kindBox);
        action.insert(QStringLiteral("kind"), kind);
        action.insert(QStringLiteral("target"), selectedValue(targetBox));
        // A button press has no expression, so one left over from the loaded action is removed
        // instead of being stored as an empty string.
        if (kind == AutomationActionKind::TriggerButton)
            action.remove(QLatin1String("expression"));
        else
            action.insert(QStringLiteral("expression"), expression->text().trimmed());
        actions.append(action);
    }
    rule.insert(QStringLiteral("actions"), actions);
    return rule;
}

// Checks in three stages and stops at the first problem: the rule by itself, then its name against
// the other rules, then its references to widgets. The result drives the label and the OK button
// together.
bool RuleDialog::validateRule()
{
    const QJsonObject rule = definition();
    QString problem = automationRuleProblem(rule, m_project.logic);
    if (problem.isEmpty()) {
        const QString name = m_nameEdit->text().trimmed();
        const QJsonArray rules = m_project.logic.value(QLatin1String("rules")).toArray();
        for (int i = 0; i < rules.size(); ++i) {
            // m_row leaves out the rule being edited, so keeping its name is no duplicate. For a
            // new rule m_row is negative and matches no index, so all rows are compared. Both
            // names are trimmed, so "Heat " and "Heat" collide.
            if (i != m_row && rules.at(i).toObject().value(QLatin1String("name")).toString().trimmed() == name) {
                problem = translated("联动规则名称不能为空或重复");
                break;
            }
        }
    }
    if (problem.isEmpty())
        problem = automationRuleWidgetProblem(rule, m_project.logic, m_project.widgets, m_project.parserType());
    m_problemLabel->setText(problem);
    yesButton()->setEnabled(problem.isEmpty());
    return problem.isEmpty();
}

// Repeats only the name check, against a freshly fetched project. On a clash the OK button stays
// disabled until the next edit runs validateRule() again.
bool RuleDialog::liveNameFree()
{
    if (!m_liveProject)
        return true;
    const Project live = m_liveProject();
    const QJsonArray rules = live.logic.value(QLatin1String("rules")).toArray();
    // The edited rule is looked up by the name it had on opening, because m_row may be stale. If
    // it was opened at row 2 and row 0 has since been removed, it now sits at row 1, and skipping
    // row 2 would report its own name as taken.
    const int edited = m_row < 0 ? -1 : logicRow(rules, QStringLiteral("name"), ruleText(m_rule, "name"));
    const QString name = m_nameEdit->text().trimmed();
    for (int i = 0; i < rules.size(); ++i) {
        if (i != edited && rules.at(i).toObject().value(QLatin1String("name")).toString().trimmed() == name) {
            m_problemLabel->setText(translated("联动规则名称不能为空或重复"));
            yesButton()->setEnabled(false);
            return false;
        }
    }
    return true;
}

// Fits the form to the current trigger and selects the given scope. Only page triggers and the
// periodic one show the scope box, and only the periodic one shows the interval.
void RuleDialog::showScope(const QJsonObject &scope)
{
    const QString trigger = selectedValue(m_triggerBox);
    const bool page = AutomationTrigger::isPage(trigger);
    const bool periodic = trigger == AutomationTrigger::Periodic;
    m_form->setRowVisible(m_scopeBox, page || periodic);
    m_form->setRowVisible(m_intervalBox, periodic);
    m_conditionLabel->setText(AutomationTrigger::isEdge(trigger) ? translated("触发条件（必填）")
                                                                 : translated("触发条件（可选）"));
    // Clearing and refilling would otherwise emit index changes and validate against a partly
    // filled list; callers validate afterwards themselves.
    const QSignalBlocker blocker(m_scopeBox);
    m_scopeBox->clear();
    if (periodic)
        m_scopeBox->addItem(translated("全部页面"), QIcon(), QJsonObject());
    if (!page && !periodic)
        return;
    for (const PageChoice &choice : std::as_const(m_pages))
        m_scopeBox->addItem(choice.label, QIcon(), choice.scope);
    // A page that no longer exists is kept as an additional entry, so opening and saving the rule
    // does not silently move it to another page.
    if (!scope.isEmpty() && scopeItem(m_scopeBox, scope) < 0)
        m_scopeBox->addItem(missingPage(scope), QIcon(), scope);
    // With an empty scope, index 0 is the all-pages entry for a periodic rule and the first page
    // for a page trigger.
    m_scopeBox->setCurrentIndex(scope.isEmpty() ? 0 : scopeItem(m_scopeBox, scope));
}

// Appends a row with its three editors. The cells are installed before refillAction() runs,
// because that method fetches them from the table, and the handlers are connected last so that
// filling the row triggers none of them.
void RuleDialog::addAction(const QJsonObject &action)
{
    const int row = m_actionTable->rowCount();
    m_actionTable->insertRow(row);

    auto *kindBox = new LumoraQt::ComboBox;
    kindBox->setAccessibleName(translated("动作类型"));
    QString fallback;
    for (const AutomationOption &option : AutomationActionKind::options()) {
        kindBox->addItem(translated(option.label), QIcon(), option.value);
        // Picks the first kind that has something to choose: if the first option has no targets
        // and the second has some, a blank row starts on the second.
        if (fallback.isEmpty() && !m_targets.value(option.value).isEmpty())
            fallback = option.value;
    }
    kindBox->setProperty(kOriginalAction, action);
    const QJsonValue storedKind = action.value(QLatin1String("kind"));
    const int kindIndex = kindBox->findData(storedKind.isString() ? storedKind.toString() : fallback);
    // A kind name that is not among the options falls back to the first one, as does a blank row
    // when no kind has targets.
    kindBox->setCurrentIndex(kindIndex < 0 ? 0 : kindIndex);
    setEditorTableCell(m_actionTable, row, ActionKindColumn, kindBox);

    auto *targetBox = new LumoraQt::ComboBox;
    targetBox->setAccessibleName(translated("目标"));
    setEditorTableCell(m_actionTable, row, ActionTargetColumn, targetBox);
    auto *expression = new LumoraQt::LineEdit;
    expression->setAccessibleName(translated("表达式 / 参数"));
    setEditorTableCell(m_actionTable, row, ActionExpressionColumn, expression);

    const QJsonValue storedExpression = action.value(QLatin1String("expression"));
    refillAction(row, ruleText(action, "target"),
                 storedExpression.isString() ? storedExpression.toString() : QStringLiteral("1"));

    // Rows above may be removed while this one lives: the handlers find their row anew each time.
    const QPersistentModelIndex anchor(m_actionTable->model()->index(row, 0));
    connect(kindBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this, anchor, expression] {
        // The anchor turns invalid once its row is removed. The test must come before anything
        // else, since it also guards the captured expression pointer.
        if (!anchor.isValid())
            return;
        const QString text = expression->text();
        // The old target is dropped because it belongs to the previous kind, while the expression
        // carries over. Passing through the button kind clears the text, so the next kind starts
        // with "1".
        refillAction(anchor.row(), QString(), text.isEmpty() ? QStringLiteral("1") : text);
        m_actionTable->setCurrentCell(anchor.row(), ActionKindColumn);
        validateRule();
    });
    connect(targetBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this, anchor] {
        if (!anchor.isValid())
            return;
        // Working in an embedded editor need not move the table's current cell, so it is set here;
        // removeCurrentAction() deletes whichever row is current.
        m_actionTable->setCurrentCell(anchor.row(), ActionTargetColumn);
        validateRule();
    });
    connect(expression, &QLineEdit::textChanged, this, [this, anchor] {
        if (!anchor.isValid())
            return;
        m_actionTable->setCurrentCell(anchor.row(), ActionExpressionColumn);
        validateRule();
    });
    m_actionTable->setCurrentCell(row, ActionKindColumn);
}

// Rebuilds a row's target list for its current kind and sets the expression editor to match. It
// does nothing if any of the three editors is missing.
void RuleDialog::refillAction(int row, const QString &target, const QString &expression)
{
    auto *kindBox = qobject_cast<LumoraQt::ComboBox *>(editorTableCell(m_actionTable, row, ActionKindColumn));
    auto *targetBox = qobject_cast<LumoraQt::ComboBox *>(editorTableCell(m_actionTable, row, ActionTargetColumn));
    auto *edit = qobject_cast<QLineEdit *>(editorTableCell(m_actionTable, row, ActionExpressionColumn));
    if (!kindBox || !targetBox || !edit)
        return;
    // Both editors are silenced, as their handlers would validate the rule while the row is only
    // half updated.
    const QSignalBlocker targetBlocker(targetBox);
    const QSignalBlocker editBlocker(edit);
    const QString kind = selectedValue(kindBox);
    targetBox->clear();
    for (const auto &[value, label] : m_targets.value(kind))
        targetBox->addItem(label, QIcon(), value);
    // A stored target that the kind no longer offers is added and marked unavailable, so it stays
    // visible and is written back unchanged unless the user picks another.
    if (!target.isEmpty() && targetBox->findData(target) < 0)
        targetBox->addItem(translated("%1（不可用）").arg(target), QIcon(), target);
    // A target is the user's choice: a blank row (or one whose kind just changed) names none, so a
    // careless OK cannot write to the first device point or press the first button.
    targetBox->setCurrentIndex(target.isEmpty() ? -1 : targetBox->findData(target));
    if (kind == AutomationActionKind::TriggerButton) {
        edit->setEnabled(false);
        edit->setPlaceholderText(QStringLiteral("\u2014"));
        edit->clear();
    } else {
        edit->setEnabled(true);
        edit->setPlaceholderText(QStringLiteral("1"));
        edit->setText(expression);
    }
}

void RuleDialog::removeCurrentAction()
{
    const int row = m_actionTable->currentRow();
    if (row >= 0)
        m_actionTable->removeRow(row);
    // Runs even when no row was current. Removing a row sends no change from its editors, so the
    // problem text and OK button would otherwise still describe the old actions.
    validateRule();
}

// Moves the focus to the control for a rule field, found by the object names set in the
// constructor, so those names must stay in step. Fields not listed below lead to the action table.
void RuleDialog::focusField(const QString &field)
{
    if (field.isEmpty())
        return;
    QString name = QStringLiteral("automationRuleActions");
    if (field == QLatin1String("condition"))
        name = QStringLiteral("automationRuleCondition");
    else if (field == QLatin1String("trigger"))
        name = QStringLiteral("automationRuleTrigger");
    else if (field.startsWith(QLatin1String("tab")))
        name = QStringLiteral("automationRuleScope");
    else if (field == QLatin1String("intervalMs"))
        name = QStringLiteral("automationRuleInterval");
    QWidget *target = findChild<QWidget *>(name);
    if (!target)
        return;
    // "actions[2].target" gives row 2 and column 1, so the target box of the third action gets the
    // focus. A suffix other than target or expression leads to the kind box.
    if (target == m_actionTable && field.startsWith(QLatin1String("actions["))) {
        const int index = fieldActionIndex(field);
        const int column = field.endsWith(QLatin1String("target"))       ? ActionTargetColumn
                           : field.endsWith(QLatin1String("expression")) ? ActionExpressionColumn
                                                                          : ActionKindColumn;
        // If the row does not exist, or the cell has no editor, the focus stays with the table
        // itself.
        if (index >= 0 && index < m_actionTable->rowCount()) {
            m_actionTable->setCurrentCell(index, column);
            if (QWidget *editor = editorTableCell(m_actionTable, index, column))
                target = editor;
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace tmsl
