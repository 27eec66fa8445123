/*
 * Builds the main window and routes what its pages report. The constructor creates the pages, puts
 * them in the navigation, connects them, and only then sizes the window and hands the preview its
 * first project. From then on each projectChanged signal from the design page sends a fresh
 * snapshot to the preview, which never reads the design page itself. Closing passes a chain of
 * checks: a running export, unsaved changes, then the update. The two flags for export and restart
 * are the state that those checks share with the rest of the window.
 */
#include "studio/main_window.h"

#include "core/text/translation.h"
#include "designer/notice/show_info_bar.h"
#include "designer/update/update_controller.h"
#include "kit/config.h"
#include "kit/icon.h"
#include "kit/navigation/navigation_interface.h"
#include "kit/navigation/navigation_tree_widget.h"
#include "runtime/runtime_context.h"
#include "studio/designer_page.h"
#include "studio/preview_page.h"
#include "studio/project_data_page.h"
#include "studio/settings_page.h"
#include "widgets/user_guide.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

constexpr double kScreenShare = 0.92;
constexpr int kMaxWidth = 1440;
constexpr int kMaxHeight = 900;
constexpr int kMinWidth = 1000;
constexpr int kMinHeight = 640;
constexpr int kStartupCheckDelayMs = 1500;

constexpr int kSuccessNoticeMs = 1500;
constexpr int kErrorNoticeMs = 4000;
constexpr int kWarningNoticeMs = 3000;
constexpr int kUpdateFailureNoticeMs = 6000;

const QString kProjectSuffix = QStringLiteral(".qdsn");

QIcon navigationIcon(LumoraQt::LumoraIcon value)
{
    return LumoraQt::icon(value, LumoraQt::Theme::Auto);
}

} // namespace

// For 1920 x 1040 available, 92 % gives 1766 x 957 and the caps cut it to 1440 x 900; for 1366 x
// 728 the caps do not bite and the result is 1257 x 670.
QSize initialWindowSize(const QSize &available)
{
    const int width = int(std::lround(kScreenShare * available.width()));
    const int height = int(std::lround(kScreenShare * available.height()));
    return {std::min(width, kMaxWidth), std::min(height, kMaxHeight)};
}

// An initial 1440 x 900 gives 1000 x 640, while an initial 942 x 552 is its own minimum.
QSize minimumWindowSize(const QSize &initial)
{
    return {std::min(initial.width(), kMinWidth), std::min(initial.height(), kMinHeight)};
}

QString droppedProjectPath(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // The name is tested before the disk is touched, so unrelated files in a large drop cost
        // no file lookup.
        if (!path.endsWith(kProjectSuffix, Qt::CaseInsensitive))
            continue;
        const QFileInfo info(path);
        // A folder or a missing file with the right suffix does not end the search; a later URL
        // may still match.
        if (info.exists() && info.isFile())
            return path;
    }
    return {};
}

MainWindow::MainWindow(QWidget *parent) : LumoraQt::LumoraWindow(parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/tamsel/logo.png")));
    setAcceptDrops(true);

    // The design page comes first because the data page is built on it, and all four must exist
    // before addNavigation and wirePages use them.
    m_designPage = new DesignerPage(this);
    m_dataPage = new ProjectDataPage(m_designPage, this);
    m_previewPage = new PreviewPage(this);
    m_settingsPage = new SettingsPage(this);

    addNavigation();

    LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
    setMicaEffectEnabled(config->isMicaEnabled());
    connect(config, &LumoraQt::LumoraConfig::micaEnabledChanged, this, &LumoraQt::LumoraWindow::setMicaEffectEnabled);

    wirePages();

    m_updateController = new UpdateController(this);
    connect(m_settingsPage, &SettingsPage::checkUpdateRequested, m_updateController, &UpdateController::checkNow);
    connect(m_updateController, &UpdateController::checkingChanged, m_settingsPage, &SettingsPage::setUpdateChecking);
    connect(m_updateController, &UpdateController::restartRequested, this, [this] {
        // Set before close(), because closeEvent reads it to tell a restart for the update from an
        // ordinary close.
        m_restartForUpdate = true;
        close();
    });
    // The controller is the timer's receiver, so the check is dropped if the controller is
    // destroyed within the delay.
    QTimer::singleShot(kStartupCheckDelayMs, m_updateController, &UpdateController::startupCheck);

    m_exportAction = new QAction(this);
    m_exportAction->setObjectName(QStringLiteral("exportApplicationAction"));
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(m_exportAction, &QAction::triggered, this, &MainWindow::exportApplication);
    // A shortcut works only once its action belongs to a widget; adding it to the window makes it
    // work from the pages too.
    addAction(m_exportAction);

    placeOnScreen();

    // Signals report later changes only, so the first snapshot and title are set by hand.
    m_previewPage->setProject(m_designPage->snapshot());
    updateTitle();
}

MainWindow::~MainWindow()
{
    // The pages go with the window's children; nothing they report while going may reach it.
    disconnect(m_designPage, nullptr, this, nullptr);
    disconnect(m_dataPage, nullptr, this, nullptr);
    // Comes after both disconnects, so signals sent during the shutdown no longer run the window's
    // handlers.
    m_dataPage->shutdown();
}

void MainWindow::addNavigation()
{
    addSubInterface(m_designPage, navigationIcon(LumoraQt::LumoraIcon::Edit), translated("界面设计"),
                    QStringLiteral("design"));
    addSubInterface(m_dataPage, navigationIcon(LumoraQt::LumoraIcon::Library), translated("工程数据"),
                    QStringLiteral("data"));
    connect(m_designPage, &DesignerPage::workspaceRequested, m_dataPage, &ProjectDataPage::open);
    // The keys passed to switchTo must match those given to addSubInterface for the same pages.
    connect(m_dataPage, &ProjectDataPage::showDesignRequested, this, [this] { switchTo(QStringLiteral("design")); });
    connect(m_dataPage, &ProjectDataPage::showDataRequested, this, [this] { switchTo(QStringLiteral("data")); });
    addSubInterface(m_previewPage, navigationIcon(LumoraQt::LumoraIcon::Play), translated("预览运行"),
                    QStringLiteral("preview"));

    LumoraQt::NavigationInterface *navigation = navigationInterface();
    const auto addCommand = [navigation](const QString &key, LumoraQt::LumoraIcon icon, const QString &text) {
        return navigation->addItem(key, navigationIcon(icon), text, LumoraQt::NavigationItemPosition::Bottom,
                                   QString(), false);
    };

    const QString recentText = translated("最近打开");
    LumoraQt::NavigationTreeWidget *recent = addCommand(QStringLiteral("recent"), LumoraQt::LumoraIcon::History, recentText);
    recent->setToolTip(recentText);
    connect(recent, &LumoraQt::NavigationWidget::clicked, this, [this, recent] {
        // Just right of the entry's top edge, so the menu does not cover the navigation.
        m_designPage->showRecentProjectsMenu(recent->mapToGlobal(QPoint(recent->width() + 4, 0)));
    });

    const QString exportText = translated("导出应用");
    LumoraQt::NavigationTreeWidget *exportEntry =
        addCommand(QStringLiteral("export"), LumoraQt::LumoraIcon::Application, exportText);
    // The shortcut is spelled out again because addNavigation runs before the constructor creates
    // m_exportAction, which is still null here. Change both places together; for the same reason
    // the entry calls exportApplication directly.
    exportEntry->setToolTip(QStringLiteral("%1 (%2)").arg(
        exportText, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E).toString(QKeySequence::NativeText)));
    connect(exportEntry, &LumoraQt::NavigationWidget::clicked, this, &MainWindow::exportApplication);

    m_helpAction = new QAction(translated("使用帮助"), this);
    m_helpAction->setObjectName(QStringLiteral("helpAction"));
    m_helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    connect(m_helpAction, &QAction::triggered, this, [this] {
        showUserGuide(this, [this](const QString &path) { openProject(path); });
    });
    addAction(m_helpAction);
    LumoraQt::NavigationTreeWidget *help =
        addCommand(QStringLiteral("help"), LumoraQt::LumoraIcon::Question, m_helpAction->text());
    help->setToolTip(QStringLiteral("%1 (F1)").arg(m_helpAction->text()));
    help->setAccessibleName(m_helpAction->text());
    // The click goes through the action, so the entry and F1 share one handler.
    connect(help, &LumoraQt::NavigationWidget::clicked, m_helpAction, &QAction::trigger);

    addSubInterface(m_settingsPage, navigationIcon(LumoraQt::LumoraIcon::Setting), translated("设置"),
                    QStringLiteral("settings"), LumoraQt::NavigationItemPosition::Bottom);
}

void MainWindow::wirePages()
{
    // Ctrl+S, Ctrl+Z and the other project keys work on the preview and settings pages as well.
    m_designPage->shareWindowActions(this);
    // Unless the change keeps the preview, the preview is invalidated before it gets the new
    // snapshot; the snapshot is passed on in both cases.
    connect(m_designPage, &DesignerPage::projectChanged, this, [this](bool keepPreview) {
        if (!keepPreview)
            m_previewPage->invalidate();
        m_previewPage->setProject(m_designPage->snapshot());
    });
    connect(m_designPage, &DesignerPage::titleChanged, this, [this] { updateTitle(); });
    connect(m_designPage, &DesignerPage::notify, this, [this](const QString &title, const QString &content, bool error) {
        showInfoBar(this, title, content, error ? NotifyType::Error.toString() : NotifyType::Success.toString(),
                    error ? kErrorNoticeMs : kSuccessNoticeMs);
    });
    connect(m_designPage, &DesignerPage::warning, this, [this](const QString &title, const QString &content) {
        showInfoBar(this, title, content, NotifyType::Warning.toString(), kWarningNoticeMs);
    });

    // The navigation entry, the shortcut and this signal all end in exportApplication, whose own
    // check turns away a second start.
    connect(m_previewPage, &PreviewPage::exportRequested, this, &MainWindow::exportApplication);
    connect(m_previewPage, &PreviewPage::endpointObserved, m_designPage, &DesignerPage::rememberEndpoint);
    connect(m_previewPage, &PreviewPage::textSampleObserved, m_designPage, &DesignerPage::rememberTextSample);
    // Queued: the point is added once the preview's own handling is over, and the design page marks
    // that change as one that keeps the preview running.
    connect(m_previewPage, &PreviewPage::receivePointRequested, m_designPage, &DesignerPage::addPointFromPreview,
            Qt::QueuedConnection);
}

void MainWindow::placeOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = initialWindowSize(available.size());
        resize(size);
        // Centred within the available area, whose origin need not be zero: 1440 x 900 in 1920 x
        // 1040 at (0, 0) lands at (240, 70).
        move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
    }
    // Must follow the resize, since the minimum is derived from the current size; with no screen
    // it comes from the size the window already has.
    setMinimumSize(minimumWindowSize(size()));
}

void MainWindow::openProject(const QString &path)
{
    m_designPage->openProject(path);
}

void MainWindow::updateTitle()
{
    setWindowTitle(QStringLiteral("%1 — Tamsel Studio").arg(m_designPage->displayName()));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The modal progress dialog covers the window; the worker's result still needs it.
    if (m_exportRunning) {
        event->ignore();
        return;
    }
    // Refusing here also cancels a requested restart; otherwise the next ordinary close would
    // still count as one.
    if (!m_designPage->maybeSave()) {
        m_restartForUpdate = false;
        event->ignore();
        return;
    }
    QString error;
    // finishOnExit stands first in the condition, so it runs on every close that gets this far,
    // restart or not. A failure blocks the close only when a restart was requested; in an ordinary
    // close it is passed over and the window closes. After a success the flag stays set, for
    // isRestartingForUpdate to report.
    if (!m_updateController->finishOnExit(m_restartForUpdate, &error) && m_restartForUpdate) {
        // The user asked for the update now: stay open so the failure is seen, and let the next
        // close be an ordinary one.
        m_restartForUpdate = false;
        showInfoBar(this, translated("无法安装更新"), error, NotifyType::Error.toString(), kUpdateFailureNoticeMs);
        event->ignore();
        return;
    }
    // Reached only when nothing above has refused, so a cancelled close leaves the preview as it
    // was.
    m_previewPage->invalidate();
    LumoraQt::LumoraWindow::closeEvent(event);
    // The base class may still refuse the event, so the data page is shut down only after
    // acceptance. The destructor calls shutdown again, so it must bear being run twice.
    if (event->isAccepted())
        m_dataPage->shutdown();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a drag that holds a usable project is accepted here; others get the base class's
    // handling.
    if (!droppedProjectPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    LumoraQt::LumoraWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // Looked up afresh, since the file may have vanished since the drag entered.
    const QString path = droppedProjectPath(event->mimeData());
    if (path.isEmpty()) {
        LumoraQt::LumoraWindow::dropEvent(event);
        return;
    }
    // Accepted before opening, which can stop to ask about unsaved changes.
    event->acceptProposedAction();
    openProject(path);
}

} // namespace tmsl
