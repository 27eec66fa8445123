#pragma once

// The "数据点" tab of the project data workspace: every data point of the project in one filtered
// table, a navigation tree by group or by connection, the details pane of the selection and the
// toolbar that adds, copies, deletes, migrates, imports and exports points. The page never changes
// the project itself: each change is one edit through the handle, and the page sees its result
// when the workspace calls refresh again.

#include "core/document/project.h"
#include "core/document/project_issue.h"
#include "core/protocol/data_route.h"
#include "designer/commands/project_edits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class QVBoxLayout;

namespace tmsl {

class PointDetails;
class PointFilter;
class PointTableModel;

class DataPointsPage : public QWidget {
    Q_OBJECT
public:
    DataPointsPage(ProjectEdits edits, QWidget *parent = nullptr);
    ~DataPointsPage() override;

    // Takes the project state of the workspace's latest inspection; scope, search text, switch and
    // scroll position stay, and after a model reset the same points are selected again.
    void refresh(const Project &project, const QList<ProjectIssue> &issues, const QList<ProjectReference> &references);
    // Selects and reveals one point (resetting filters that hide it), then focuses field of the
    // details pane when the point is selected and field is not empty.
    void selectPoint(const QString &name, const QString &field);
    // Selects exactly the named points that are shown; with reveal, filters hiding one of them are
    // reset first and the first one is scrolled into view.
    void selectNames(const QList<QString> &names, bool reveal);
    // The selected points in table order.
    QList<QString> selection() const;
    void selectionChanged();
    void updateFilter();

    // One edit each, without a history label.
    void addPoint(const QString &name, const QString &location);
    void clonePoints();
    void deletePoints();

    // The badge row and the issues panel above everything else.
    void buildOverview(QVBoxLayout *layout);
    void updateIssues(const QList<ProjectIssue> &issues);
    // The navigation pane: mode switch, tree and group buttons.
    QWidget *buildNavigation();
    void updateTree();

Q_SIGNALS:
    void navigate(tmsl::ProjectOwnerKind kind, const QString &id, const QString &field);
    void workspaceRequested(const QString &tab, const QString &item);

private:
    QWidget *buildTable();
    // The route the import and export dialogs preselect: the scope's card and channel.
    DataRoute scopeRoute() const;

    ProjectEdits m_edits;
    Project m_project;
    QList<ProjectReference> m_references;
    QList<ProjectIssue> m_issues;
    PointTableModel *m_model = nullptr;
    PointFilter *m_filter = nullptr;
    PointDetails *m_details = nullptr;
    // Overview: all, device, formula and parameter counts, in display order.
    QList<QLabel *> m_badges;
    QPushButton *m_issuesButton = nullptr;
    QWidget *m_issuesPanel = nullptr;
    QTreeWidget *m_issuesTree = nullptr;
    // Navigation.
    QTreeWidget *m_tree = nullptr;
    QWidget *m_groupButtons = nullptr;
    QPushButton *m_renameGroup = nullptr;
    QPushButton *m_deleteGroup = nullptr;
    // Table and toolbar.
    QLineEdit *m_search = nullptr;
    QCheckBox *m_onlyIssues = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_clone = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_assignGroup = nullptr;
    QStringList m_scope;
    bool m_refreshing = false;
    bool m_topologyMode = false;
};

} // namespace tmsl
