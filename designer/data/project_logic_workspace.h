#pragma once

// The project data page's content: the tabs of data points, alarms, frame templates and
// automation rules over one ProjectEdits handle. After every project change refresh compares the
// new snapshot with the last one and refreshes only the pages the change reaches, running the
// project inspector only when the points or alarms page needs it. The workspace never writes the
// project; the pages do, through their own copies of the handle.

#include "core/document/project.h"
#include "core/document/project_issue.h"
#include "designer/commands/project_edits.h"

#include <QList>
#include <QString>
#include <QWidget>

class QStackedWidget;

namespace LumoraQt {
class PushButton;
class SegmentedWidget;
} // namespace LumoraQt

namespace tmsl {

class AlarmsPage;
class AutomationRulesPage;
class DataPointsPage;
class FrameTemplateLibrary;

class ProjectLogicWorkspace : public QWidget {
    Q_OBJECT
public:
    // The pages a refresh reached, by tab key.
    enum class Page { Points, Alarms, Frames, Rules };

    ProjectLogicWorkspace(ProjectEdits edits, QWidget *parent = nullptr);
    ~ProjectLogicWorkspace() override;

    void refresh();
    // Shows the owner of an issue or reference: a point, alarm or rule on its tab, a widget on
    // the canvas; field names the owner's field to focus, empty for none.
    void navigate(ProjectOwnerKind kind, const QString &id, const QString &field);
    // Switches to the tab with that key and selects item there.
    void open(const QString &tab, const QString &item);
    // Mirrors the host's docked (false) or floating (true) state in the window button.
    void setFloating(bool floating);
    // Finishes a point name, point group or alarm id that is still being typed in the workspace.
    void commitPendingField();

    // The pages the last refresh reached, in the order they were refreshed.
    const QList<Page> &refreshedPages() const { return m_refreshed; }

Q_SIGNALS:
    void floatRequested();
    void canvasRequested(const QString &widgetId);

private:
    void showTab(const QString &key);

    ProjectEdits m_edits;
    Project m_cached;
    bool m_hasCached = false;
    LumoraQt::SegmentedWidget *m_tabs = nullptr;
    LumoraQt::PushButton *m_windowButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    DataPointsPage *m_pointsPage = nullptr;
    AlarmsPage *m_alarmsPage = nullptr;
    FrameTemplateLibrary *m_templateLibrary = nullptr;
    AutomationRulesPage *m_rulesPage = nullptr;
    QList<Page> m_refreshed;
};

} // namespace tmsl
