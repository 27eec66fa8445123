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
class QPoint;
class QPushButton;
class QTableView;
class QTreeWidget;
class QVBoxLayout;

namespace tmsl {

class PointDetails;
class PointFilter;
class PointTableModel;

// The texts of a dragged JSON array (point names, or a channel's navigation key), as a drop on the
// page's tree reads them; non-texts become empty texts. Empty for anything else.
QStringList dataPageDragPayload(const QByteArray &bytes);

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
    // Refills the issues list, reusing its items; the same issue (owner, code, location and
    // target) stays current wherever it moved, otherwise the first one becomes current.
    void updateIssues(const QList<ProjectIssue> &issues);
    // Acts on the current issue: with create, a missing point a widget names is created;
    // everything else asks for navigation to the issue's owner. Nothing without a current issue.
    void issueAction(bool create);
    // The navigation pane: mode switch, tree and group buttons.
    QWidget *buildNavigation();
    // Rebuilds the tree from the model and the project copy, keeping items by key (and so their
    // expansion); emits no current-item change, so callers call updateFilter themselves.
    void updateTree();
    // One edit: the named points join group, or leave every group when it is empty.
    void assignGroup(const QStringList &names, const QString &group);
    // Asks for a name, then creates that group (false) or renames / merges the current one into it
    // (true); the entered group becomes current.
    void manageGroup(bool rename);

Q_SIGNALS:
    void navigate(tmsl::ProjectOwnerKind kind, const QString &id, const QString &field);
    void workspaceRequested(const QString &tab, const QString &item);

private:
    QWidget *buildTable();
    // The route the import and export dialogs preselect: the scope's card and channel.
    DataRoute scopeRoute() const;
    void updateIssueButtons();
    void deleteGroup();
    // Points or a dragged channel dropped on a card or channel item.
    void routeDrop(const QStringList &names, const QStringList &sourceKey, const QStringList &targetKey);
    void showTreeMenu(const QPoint &position);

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
    QPushButton *m_revealIssue = nullptr;
    QPushButton *m_createMissing = nullptr;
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
