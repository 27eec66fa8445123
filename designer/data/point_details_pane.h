#pragma once

// The right-hand pane of the data points page in its smallest form: the page's contract with it
// (display, focusField and the four signals) and the name field the workspace commits. The full
// pane with its editors replaces this file.

#include "core/document/project.h"
#include "core/document/project_issue.h"
#include "designer/commands/project_edits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QStackedWidget;

namespace LumoraQt {
class LineEdit;
class StrongBodyLabel;
} // namespace LumoraQt

namespace tmsl {

class PointDetails : public QWidget {
    Q_OBJECT
public:
    PointDetails(ProjectEdits edits, QWidget *parent = nullptr);
    ~PointDetails() override;

    // Shows the selected points of the project; references cover every point of it.
    void display(const Project &project, const QList<QString> &names, const QList<ProjectReference> &references);
    // Puts the keyboard focus on the field that edits key ("name" the name field).
    void focusField(const QString &key);

Q_SIGNALS:
    void navigate(tmsl::ProjectOwnerKind kind, const QString &id, const QString &field);
    void migrateRequested();
    void renamed(const QString &newName);
    void workspaceRequested(const QString &tab, const QString &item);

private:
    ProjectEdits m_edits;
    QStringList m_names;
    LumoraQt::StrongBodyLabel *m_title = nullptr;
    QStackedWidget *m_pages = nullptr;
    LumoraQt::LineEdit *m_name = nullptr;
};

} // namespace tmsl
