#pragma once

// The automation rules tab of the project data workspace and the dialog that edits one rule.
// Both read a snapshot of the project and change it only through ProjectEdits, one undo step
// without a history label per change. Rules are found by their "name"; the "id" only helps
// navigation.

#include "core/document/project.h"
#include "core/logic/automation.h"
#include "designer/commands/project_edits.h"
#include "runtime/app_dialog.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class ComboBox;
class LineEdit;
class PushButton;
class SpinBox;
class SubtitleLabel;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

// One page of a page container as a rule scope: {"tabWidgetId", "tabIndex"} and its label.
struct PageChoice {
    QJsonObject scope;
    QString label;
};

// Every page of every "TabWidget" of the widget tree, depth first, labelled
// "容器 · 页名 (第 n 页)".
QList<PageChoice> pageChoices(const Project &project);

// A kit push button with the text and object name, appended to the layout.
LumoraQt::PushButton *barButton(QHBoxLayout *layout, const QString &text, const QString &objectName);

// The translated label of the option storing value; value itself when no option stores it.
QString optionLabel(const QList<AutomationOption> &options, const QString &value);

// {"tabWidgetId", "tabIndex"} as the rule stores them (a missing index stays missing) when the
// rule names a container; {} otherwise.
QJsonObject ruleScope(const QJsonObject &rule);

// The label of a scope that matches no page of the project.
QString missingPage(const QJsonObject &scope);

// The rules tab: a searchable table of the rules in stored order, a details pane for the selected
// rule and the buttons that add, remove and reorder rules.
class AutomationRulesPage : public QWidget {
public:
    explicit AutomationRulesPage(ProjectEdits edits, QWidget *parent = nullptr);
    ~AutomationRulesPage() override;

    // Rebuilds the table from a fresh snapshot; the selection follows the rule's name.
    void refresh();
    // Selects the rule whose name or id is key (clearing the search once when it hides the rule);
    // with a field, opens the rule dialog on that field.
    void selectRule(const QString &key, const QString &field);
    void showDetails();
    // Moves the selected rule by delta places; nothing past either end.
    void move(int delta);
    QString selectedKey() const;
    // The rule dialog for the rule with this name (a new rule for an empty name), with the
    // control of field focused; an accepted rule is stored as one step and then selected.
    void edit(const QString &name, const QString &field);

private:
    void setRuleEnabled(const QString &name, bool enabled);
    void removeSelected();
    int rowOf(const QString &key) const;
    bool hasSelectedRow() const;

    ProjectEdits m_edits;
    LumoraQt::LineEdit *m_search = nullptr;
    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::SubtitleLabel *m_title = nullptr;
    QVBoxLayout *m_details = nullptr;
    QLabel *m_trigger = nullptr;
    QLabel *m_scope = nullptr;
    QLabel *m_actions = nullptr;
    QLabel *m_problem = nullptr;
    LumoraQt::PushButton *m_editButton = nullptr;
};

// Edits one rule of a project snapshot. liveProject, when set, is asked on OK for the project as
// it is now, so that a name another rule took meanwhile keeps the dialog open.
class RuleDialog : public AppDialog {
    Q_OBJECT
public:
    RuleDialog(const Project &project, int row, const QJsonObject &rule, std::function<Project()> liveProject,
               QWidget *parent);
    ~RuleDialog() override;

    // The rule as the controls describe it now.
    QJsonObject definition() const;
    // The rule as the controls described it when the dialog opened.
    QJsonObject openingDefinition() const { return m_opening; }
    // Shows the first problem and enables OK exactly when there is none.
    bool validateRule();
    void showScope(const QJsonObject &scope);
    void addAction(const QJsonObject &action);
    // Gives the keyboard focus to the control that edits field ("condition", "tabIndex",
    // "actions[1].expression", ...).
    void focusField(const QString &field);

private:
    void refillAction(int row, const QString &target, const QString &expression);
    void removeCurrentAction();
    bool liveNameFree();

    const Project &m_project;
    int m_row = -1;
    QJsonObject m_rule;
    QList<PageChoice> m_pages;
    QMap<QString, QList<QPair<QString, QString>>> m_targets;
    std::function<Project()> m_liveProject;
    QJsonObject m_opening;
    QFormLayout *m_form = nullptr;
    LumoraQt::LineEdit *m_nameEdit = nullptr;
    LumoraQt::ComboBox *m_triggerBox = nullptr;
    LumoraQt::ComboBox *m_scopeBox = nullptr;
    LumoraQt::SpinBox *m_intervalBox = nullptr;
    QLabel *m_conditionLabel = nullptr;
    LumoraQt::LineEdit *m_conditionEdit = nullptr;
    LumoraQt::TableWidget *m_actionTable = nullptr;
    LumoraQt::CaptionLabel *m_problemLabel = nullptr;
};

} // namespace tmsl
