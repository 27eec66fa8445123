#include "studio/project_data_page.h"

#include "core/document/project.h"
#include "designer/commands/project_edits.h"
#include "designer/data/project_logic_workspace.h"
#include "kit/button/button.h"
#include "kit/config.h"
#include "kit/label/label.h"
#include "kit/window/lumora_window.h"
#include "kit/window/title_bar.h"
#include "runtime/app_dialog.h"
#include "studio/designer_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QList>
#include <QPair>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tmsl {

namespace {

// The floating window is never smaller than this, however small the page it came from.
constexpr int floatingMinimumWidth = 1060;
constexpr int floatingMinimumHeight = 660;
// Gap between the window's edges (and its title bar) and the workspace.
constexpr int floatingMargin = 6;

// Un-minimises, raises and activates the window.
void bringWindowForward(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    requestWindowActivation(window);
}

} // namespace

ProjectDataPage::ProjectDataPage(DesignerPage *page, QWidget *parent) : QWidget(parent), designPage(page)
{
    setObjectName(QStringLiteral("projectDataPage"));
    stack = new QStackedLayout(this);

    // Each callback holds the design page weakly: the workspace may outlive it (a main window
    // tearing down), and then reads an empty project and writes nowhere.
    ProjectEdits edits;
    edits.snapshot = [weak = QPointer<DesignerPage>(page)] { return weak ? weak->snapshot() : Project(); };
    edits.apply = [weak = QPointer<DesignerPage>(page)](const std::function<void(Project &)> &edit, const QString &label) {
        if (weak)
            weak->applyProjectEdit(edit, label);
    };
    workspace = new ProjectLogicWorkspace(edits, this);
    stack->addWidget(workspace);
    placeholder = buildPlaceholder();
    stack->addWidget(placeholder);

    if (page) {
        // Save, undo and redo keep their shortcuts while the focus is in the data.
        page->shareProjectActions(this);
        // Its check and tables cover the whole project: a hidden workspace catches up once shown.
        connect(page, &DesignerPage::projectRevised, this, [this] {
            workspaceStale = true;
            if (workspace->isVisible())
                refreshStaleWorkspace();
        });
        workspace->installEventFilter(this);
        connect(page, &DesignerPage::finishProjectField, workspace, &ProjectLogicWorkspace::commitPendingField);
    }

    connect(workspace, &ProjectLogicWorkspace::floatRequested, this, [this] {
        if (floatingWindow)
            dock();
        else
            detach();
    });
    connect(workspace, &ProjectLogicWorkspace::canvasRequested, this, [this](const QString &id) {
        if (!designPage)
            return;
        Q_EMIT showDesignRequested();
        bringWindowForward(designPage->window());
        designPage->revealCanvasItem(id);
    });
}

ProjectDataPage::~ProjectDataPage()
{
    shutdown();
}

QWidget *ProjectDataPage::buildPlaceholder()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("projectLogicPlaceholder"));
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->addStretch(1);
    auto *label = new LumoraQt::BodyLabel(tr("工程数据已在独立窗口中打开。"), box);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignCenter);
    layout->addSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    auto *showButton = new LumoraQt::PushButton(tr("显示独立窗口"), box);
    showButton->setObjectName(QStringLiteral("showProjectLogicWindow"));
    auto *dockButton = new LumoraQt::PushButton(tr("收回主窗口"), box);
    dockButton->setObjectName(QStringLiteral("dockProjectLogicWindow"));
    row->addWidget(showButton);
    row->addWidget(dockButton);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(showButton, &QPushButton::clicked, this, &ProjectDataPage::showFloating);
    connect(dockButton, &QPushButton::clicked, this, &ProjectDataPage::dock);
    return box;
}

void ProjectDataPage::open(const QString &tab, const QString &item)
{
    if (floatingWindow)
        showFloating();
    else
        Q_EMIT showDataRequested();
    // Nothing may have shown it (a design page without a main window).
    refreshStaleWorkspace();
    workspace->open(tab, item);
}

void ProjectDataPage::refreshStaleWorkspace()
{
    if (!workspaceStale)
        return;
    workspaceStale = false;
    workspace->refresh();
}

void ProjectDataPage::showFloating()
{
    if (!floatingWindow)
        return;
    QWidget *window = floatingWindow;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    bringWindowForward(window);
}

void ProjectDataPage::dock()
{
    // The close event does the docking, so the title bar's close button docks the same way.
    if (floatingWindow)
        floatingWindow->close();
}

void ProjectDataPage::detach()
{
    if (!designPage)
        return;
    if (!floatingWindow) {
        // A window of its own (no parent), so it can sit beside the main window.
        auto *window = new LumoraQt::LumoraWidget(nullptr);
        window->setObjectName(QStringLiteral("projectLogicFloatingWindow"));
        window->setWindowTitle(tr("工程数据"));
        window->setMicaEffectEnabled(LumoraQt::LumoraConfig::instance()->isMicaEnabled());
        window->setWindowIcon(this->window()->windowIcon());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->installEventFilter(this);
        floatingWindow = window;

        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(floatingMargin, window->titleBar()->height() + floatingMargin, floatingMargin,
                                   floatingMargin);
        window->resize(std::max(width(), floatingMinimumWidth), std::max(height(), floatingMinimumHeight));
        designPage->shareProjectActions(window);
        stack->setCurrentWidget(placeholder);
        moveWorkspace(window);
        // The title bar is no layout item; the workspace added after it would cover it.
        window->titleBar()->raise();
        workspace->setFloating(true);
        Q_EMIT showDesignRequested();
    }
    showFloating();
}

bool ProjectDataPage::eventFilter(QObject *watched, QEvent *event)
{
    // Before it paints.
    if (watched == workspace && event->type() == QEvent::Show)
        refreshStaleWorkspace();
    if (floatingWindow && watched == floatingWindow.data() && event->type() == QEvent::Close) {
        floatingWindow->removeEventFilter(this);
        floatingWindow.clear();
        moveWorkspace(this);
        workspace->setFloating(false);
        Q_EMIT showDataRequested();
        bringWindowForward(window());
    }
    // Passed on: the window does close and deletes itself.
    return QWidget::eventFilter(watched, event);
}

void ProjectDataPage::moveWorkspace(QWidget *target)
{
    // Re-parenting hides the views and lays them out anew, which can reset their positions; the
    // tables keep where the user had scrolled to.
    QList<QPair<QPointer<QScrollBar>, int>> scrolled;
    const QList<QScrollBar *> bars = workspace->findChildren<QScrollBar *>();
    for (QScrollBar *bar : bars)
        if (bar->value() != 0)
            scrolled.append({QPointer<QScrollBar>(bar), bar->value()});
    if (designPage)
        designPage->forgetLastChangeLabel();

    workspace->setParent(target);
    if (target == this) {
        stack->addWidget(workspace);
        stack->setCurrentWidget(workspace);
    } else {
        target->layout()->addWidget(workspace);
    }
    workspace->show();
    target->layout()->activate();

    for (const auto &[bar, value] : scrolled)
        if (bar)
            bar->setValue(value);
}

void ProjectDataPage::shutdown()
{
    if (!floatingWindow)
        return;
    QWidget *window = floatingWindow.data();
    floatingWindow.clear();
    window->removeEventFilter(this);
    workspace->setParent(this);
    stack->addWidget(workspace);
    stack->setCurrentWidget(workspace);
    workspace->setFloating(false);
    delete window;
}

} // namespace tmsl
