/*
 * Joins the pages for data points, alarms, frame templates and rules under one tab bar and
 * refreshes those whose part of the project changed. The tab bar leads: showTab or a click changes
 * its current item, and that signal switches the page stack. refresh compares a new snapshot with
 * the one cached by the previous call, while navigate and open turn a target into a tab and a
 * selected item. commitPendingField finishes input still held by a focused field.
 */
#include "designer/data/project_logic_workspace.h"

#include "core/diagnostics/project_diagnostics.h"
#include "core/protocol/parser.h"
#include "core/text/translation.h"
#include "designer/data/data_points_page.h"
#include "designer/frames/template_library.h"
#include "designer/logic/alarms_page.h"
#include "designer/logic/automation_rule_editor.h"
#include "kit/button/button.h"
#include "kit/pivot/segmented_widget.h"
#include "widgets/field_help.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <utility>

namespace tmsl {

namespace {

// The order must match the order in which the constructor adds the pages to m_pages, as a key's
// index here is the page index: "frames" is 2, the template library.
const QStringList &workspaceTabKeys()
{
    static const QStringList keys{QStringLiteral("points"), QStringLiteral("alarms"), QStringLiteral("frames"),
                                  QStringLiteral("rules")};
    return keys;
}

} // namespace

ProjectLogicWorkspace::ProjectLogicWorkspace(ProjectEdits edits, QWidget *parent)
    : QWidget(parent), m_edits(std::move(edits))
{
    setObjectName(QStringLiteral("projectLogicWorkspace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(10);

    auto *top = new QHBoxLayout;
    m_tabs = new LumoraQt::SegmentedWidget(this);
    m_tabs->setObjectName(QStringLiteral("projectLogicTabs"));
    m_tabs->addItem(QStringLiteral("points"), translated("数据点"));
    m_tabs->addItem(QStringLiteral("alarms"), translated("报警"));
    m_tabs->addItem(QStringLiteral("frames"), translated("帧格式模板"));
    m_tabs->addItem(QStringLiteral("rules"), translated("联动规则"));
    top->addWidget(m_tabs);
    top->addStretch(1);
    if (QWidget *help = createFieldHelpButton(FieldHelpTopic::ProjectLogic, this))
        top->addWidget(help);
    m_windowButton = new LumoraQt::PushButton(this);
    m_windowButton->setObjectName(QStringLiteral("toggleProjectLogicWindow"));
    top->addWidget(m_windowButton);
    layout->addLayout(top);
    setFloating(false);

    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    m_pointsPage = new DataPointsPage(m_edits, m_pages);
    m_alarmsPage = new AlarmsPage(m_edits, m_pages);
    m_templateLibrary = createFrameTemplateLibrary(m_edits, m_pages, LinkParser::Format{QStringLiteral("hex"), {}});
    m_rulesPage = new AutomationRulesPage(m_edits, m_pages);
    m_pages->addWidget(m_pointsPage);
    m_pages->addWidget(m_alarmsPage);
    m_pages->addWidget(m_templateLibrary);
    m_pages->addWidget(m_rulesPage);

    connect(m_windowButton, &QPushButton::clicked, this, &ProjectLogicWorkspace::floatRequested);
    connect(m_pointsPage, &DataPointsPage::navigate, this,
            [this](ProjectOwnerKind kind, const QString &id, const QString &field) { navigate(kind, id, field); });
    connect(m_pointsPage, &DataPointsPage::workspaceRequested, this,
            [this](const QString &tab, const QString &item) { open(tab, item); });
    connect(m_alarmsPage, &AlarmsPage::pointRequested, this,
            [this](const QString &name) { open(QStringLiteral("points"), name); });
    connect(m_tabs, &LumoraQt::Pivot::currentItemChanged, this, [this](const QString &key) {
        // A key outside the list gives -1, which a stack ignores.
        m_pages->setCurrentIndex(int(workspaceTabKeys().indexOf(key)));
    });

    // Comes after the connection above, so the tab change can reach the stack. The first refresh
    // has no cache and therefore fills all four pages.
    showTab(QStringLiteral("points"));
    refresh();
}

ProjectLogicWorkspace::~ProjectLogicWorkspace() = default;

void ProjectLogicWorkspace::showTab(const QString &key)
{
    m_tabs->setCurrentItem(key);
}

void ProjectLogicWorkspace::refresh()
{
    // An edits handle without a snapshot function yields an empty project.
    const Project snapshot = m_edits.snapshot ? m_edits.snapshot() : Project();
    bool issues = true;
    bool templates = true;
    bool rules = true;
    // Without a cache the three flags stay true. Otherwise a change in logic outside its rules and
    // points sets issues but leaves templates and rules false, which spares the rules page a
    // refresh it has no use for.
    if (m_hasCached) {
        const Project &old = m_cached;
        const bool widgets = snapshot.widgets != old.widgets;
        const bool logic = snapshot.logic != old.logic;
        const bool frames = snapshot.frameTemplates != old.frameTemplates;
        const bool serial = snapshot.serial != old.serial;
        issues = widgets || logic || frames || serial || snapshot.enumTables != old.enumTables
            || snapshot.filePath != old.filePath;
        templates = frames;
        rules = widgets || serial
            || (logic
                && (snapshot.logic.value(QLatin1String("rules")) != old.logic.value(QLatin1String("rules"))
                    || snapshot.logic.value(QLatin1String("points")) != old.logic.value(QLatin1String("points"))));
    }
    // Stored before the pages are refreshed, so a refresh started from within a page compares with
    // this snapshot. The reference old above points into m_cached and must not be used from here
    // on.
    m_cached = snapshot;
    m_hasCached = true;
    m_refreshed.clear();
    if (issues) {
        const QList<ProjectIssue> found = collectProjectIssues(snapshot);
        const QList<ProjectReference> references = collectDataPointReferences(snapshot, QString());
        m_refreshed.append(Page::Points);
        m_pointsPage->refresh(snapshot, found, references);
        m_refreshed.append(Page::Alarms);
        m_alarmsPage->refresh(snapshot, found);
    }
    if (templates) {
        m_refreshed.append(Page::Frames);
        m_templateLibrary->refresh(QString());
    }
    if (rules) {
        m_refreshed.append(Page::Rules);
        m_rulesPage->refresh();
    }
}

// For points, alarms and rules the tab is shown first, then the item is selected with its field. A
// widget has no page here, so its id goes out through canvasRequested.
void ProjectLogicWorkspace::navigate(ProjectOwnerKind kind, const QString &id, const QString &field)
{
    switch (kind) {
    case ProjectOwnerKind::Point:
        showTab(QStringLiteral("points"));
        m_pointsPage->selectPoint(id, field);
        return;
    case ProjectOwnerKind::Alarm:
        showTab(QStringLiteral("alarms"));
        m_alarmsPage->selectAlarm(id, field);
        return;
    case ProjectOwnerKind::Rule:
        showTab(QStringLiteral("rules"));
        m_rulesPage->selectRule(id, field);
        return;
    case ProjectOwnerKind::Widget:
        Q_EMIT canvasRequested(id);
        return;
    }
}

// An empty tab is ignored, and an empty item just shows the tab. For frames the item is passed to
// the library's refresh instead of a select call.
void ProjectLogicWorkspace::open(const QString &tab, const QString &item)
{
    if (tab.isEmpty())
        return;
    showTab(tab);
    if (item.isEmpty())
        return;
    if (tab == QLatin1String("points"))
        m_pointsPage->selectPoint(item, QString());
    else if (tab == QLatin1String("alarms"))
        m_alarmsPage->selectAlarm(item, QString());
    else if (tab == QLatin1String("rules"))
        m_rulesPage->selectRule(item, QString());
    else if (tab == QLatin1String("frames"))
        m_templateLibrary->refresh(item);
}

void ProjectLogicWorkspace::setFloating(bool floating)
{
    m_windowButton->setText(floating ? translated("收回主窗口") : translated("独立窗口打开"));
}

// Fires editingFinished by hand for the listed fields, whose text would otherwise wait until they
// lose focus. They are matched by object name, so renaming pointName or pointGroup in the detail
// pane means changing it here too. The pane's unit and expression are written on each keystroke
// and need no commit.
void ProjectLogicWorkspace::commitPendingField()
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!edit || !isAncestorOf(edit))
        return;
    const QString name = edit->objectName();
    if (name == QLatin1String("pointName") || name == QLatin1String("alarmId") || name == QLatin1String("pointGroup"))
        Q_EMIT edit->editingFinished();
}

} // namespace tmsl
