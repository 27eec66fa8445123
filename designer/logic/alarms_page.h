// The alarms tab of the project data workspace: a filterable table of the project's alarms beside
// a form that edits the current alarm in place. Every change goes through the ProjectEdits handle
// as one undo step; the page never keeps a change of its own and shows whatever the last refresh
// handed it.
#pragma once

#include "core/document/project.h"
#include "core/document/project_issue.h"
#include "designer/commands/project_edits.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidgetItem;

namespace LumoraQt {
class CheckBox;
class ComboBox;
class LineEdit;
class ListWidget;
class PushButton;
class SpinBox;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class ExpressionTrial;

class AlarmsPage : public QWidget {
    Q_OBJECT
public:
    // Only the apply callback of edits is used. The page stays empty until the first refresh.
    explicit AlarmsPage(ProjectEdits edits, QWidget *parent = nullptr);
    ~AlarmsPage() override;

    // Takes a copy of the project and the messages of the issues owned by alarms, sets the sound
    // option's check box without storing it back, and rebuilds the table.
    void refresh(const Project &project, const QList<ProjectIssue> &issues);

    // Makes the alarm current, clearing the search and the filters when they hide it, and focuses
    // the editor of field ("id" the name, "level" the level, "ackRequired" the check box, any other
    // non-empty field the condition). An unknown id still clears the filters but selects nothing.
    void selectAlarm(const QString &id, const QString &field);

    // Rebuilds the table from the stored alarms and the filters, reusing rows and items; the
    // current alarm stays current while it is kept, otherwise no row is current.
    void filter();

    // Fills the form from the current row; a name being typed and unchanged texts are left alone so
    // that refreshes caused by typing keep the cursor.
    void details();

    // Stores one key of the current alarm as one undo step, labelled "alarm/<id>/<key>" so that a
    // run of typing merges, or unlabelled. Nothing happens while the page fills its own controls,
    // without a current alarm, or when the alarm is no longer stored.
    void write(const QString &key, const QJsonValue &value, bool labelled);

Q_SIGNALS:
    // A data point's name chosen in the list of points the condition reads.
    void pointRequested(const QString &name);

private:
    void writeAlarm(const QString &id, const QString &key, const QJsonValue &value, const QString &label);
    void addAlarm();
    void removeAlarm();
    void rename();
    void buildThresholdCondition();
    void storeSoundOption(bool enabled);
    int rowOf(const QString &id) const;
    QStringList storedIds() const;

    ProjectEdits m_edits;
    Project m_project;
    QHash<QString, QStringList> m_issuesByAlarm;
    QString m_currentId;
    bool m_updating = false;

    LumoraQt::LineEdit *m_search = nullptr;
    LumoraQt::ComboBox *m_levelFilter = nullptr;
    LumoraQt::ComboBox *m_ackFilter = nullptr;
    LumoraQt::CheckBox *m_onlyIssues = nullptr;
    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::PushButton *m_addButton = nullptr;
    LumoraQt::PushButton *m_removeButton = nullptr;
    QWidget *m_details = nullptr;
    LumoraQt::LineEdit *m_idEdit = nullptr;
    LumoraQt::LineEdit *m_conditionEdit = nullptr;
    LumoraQt::PushButton *m_thresholdButton = nullptr;
    LumoraQt::SpinBox *m_levelSpin = nullptr;
    LumoraQt::CheckBox *m_ackCheck = nullptr;
    LumoraQt::LineEdit *m_textEdit = nullptr;
    QLabel *m_problemLabel = nullptr;
    ExpressionTrial *m_trial = nullptr;
    LumoraQt::ListWidget *m_references = nullptr;
    LumoraQt::CheckBox *m_sound = nullptr;
};

} // namespace tmsl
