#pragma once

// The right-hand pane of the data points page: a hint with no selection, the editor of one point
// (name, group, unit, value source, its source and its references) or the batch editor of several
// points. Every change goes through the edits handle as one edit; the pane shows the result only
// when the host calls display again.

#include "core/document/project.h"
#include "core/document/project_issue.h"
#include "designer/commands/project_edits.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QStackedWidget;

namespace LumoraQt {
class CaptionLabel;
class CheckBox;
class ComboBox;
class EditableComboBox;
class LineEdit;
class ListWidget;
class PushButton;
class SpinBox;
class StrongBodyLabel;
} // namespace LumoraQt

namespace tmsl {

class DevicePointForm;
class ExpressionTrial;

class PointDetails : public QWidget {
    Q_OBJECT
public:
    explicit PointDetails(ProjectEdits edits, QWidget *parent = nullptr);
    ~PointDetails() override;

    // Shows the selection of the project; references are the host's point references of the whole
    // project. Fields the user is typing into keep their text while the selection stays.
    void display(const Project &project, const QList<QString> &names, const QList<ProjectReference> &references);
    // Focuses the field that edits key, with its text selected.
    void focusField(const QString &key);

Q_SIGNALS:
    void navigate(tmsl::ProjectOwnerKind kind, const QString &id, const QString &field);
    void migrateRequested();
    void renamed(const QString &name);
    void workspaceRequested(const QString &tab, const QString &item);

private:
    QWidget *singlePanel();
    QWidget *batchPanel();
    void write(const QString &key, const QJsonValue &value, bool merge);
    void changeMode(int index);
    void typeInitialValue(const QString &text);
    void applyDeviceForm(const Project &before, const Project &after, const QString &label);
    void rename();
    void showLinks(const Project &project, const QJsonObject &point, const QList<ProjectReference> &references);
    void displayBatch(const Project &project, bool selectionChanged);
    void applyBatch();
    void clearSwitches();
    bool singleSelection() const { return m_names.size() == 1; }

    ProjectEdits m_edits;
    QStringList m_names;
    QStringList m_groups;
    bool m_updating = false;

    LumoraQt::StrongBodyLabel *m_title = nullptr;
    QStackedWidget *m_pages = nullptr;

    LumoraQt::LineEdit *m_name = nullptr;
    LumoraQt::EditableComboBox *m_group = nullptr;
    LumoraQt::LineEdit *m_unit = nullptr;
    LumoraQt::ComboBox *m_mode = nullptr;
    LumoraQt::CaptionLabel *m_status = nullptr;
    QStackedWidget *m_sources = nullptr;
    DevicePointForm *m_deviceForm = nullptr;
    LumoraQt::LineEdit *m_expression = nullptr;
    ExpressionTrial *m_trial = nullptr;
    LumoraQt::ComboBox *m_parameterType = nullptr;
    LumoraQt::LineEdit *m_initialValue = nullptr;
    LumoraQt::ListWidget *m_references = nullptr;

    LumoraQt::CheckBox *m_groupSwitch = nullptr;
    LumoraQt::CheckBox *m_unitSwitch = nullptr;
    LumoraQt::CheckBox *m_staleSwitch = nullptr;
    LumoraQt::EditableComboBox *m_batchGroup = nullptr;
    LumoraQt::LineEdit *m_batchUnit = nullptr;
    LumoraQt::SpinBox *m_batchStale = nullptr;
    LumoraQt::PushButton *m_applyBatch = nullptr;
    LumoraQt::PushButton *m_batchRoutes = nullptr;
};

} // namespace tmsl
