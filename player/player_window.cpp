#include "player/player_window.h"

#include "player/canvas_compositor.h"

#include "core/text/translation.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "widgets/project_data_view.h"
#include "widgets/ui_helpers.h"
#include "widgets/views/periodic_task_view.h"

#include "kit/button/button.h"
#include "kit/config.h"
#include "kit/dialog/mask_dialog_base.h"
#include "kit/icon.h"
#include "kit/notice/info_bar.h"
#include "kit/window/title_bar.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

// Shows the surface scaled uniformly into the viewport, centred, larger or smaller than designed.
class CanvasView : public QGraphicsView {
public:
    CanvasView(RuntimeSurface *surface, QWidget *parent)
        : QGraphicsView(parent)
        , m_surface(surface)
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        const QSize viewport = this->viewport()->size();
        // A zero canvas would give an infinite scale, so it is left like an empty viewport.
        if (viewport.width() <= 0 || viewport.height() <= 0 || !m_surface || m_surface->width() <= 0
            || m_surface->height() <= 0)
            return;
        const QRectF sceneRect(0, 0, m_surface->width(), m_surface->height());
        setSceneRect(sceneRect);
        const qreal scale = std::min(qreal(viewport.width()) / sceneRect.width(),
                                     qreal(viewport.height()) / sceneRect.height());
        setTransform(QTransform::fromScale(scale, scale));
        centerOn(sceneRect.center());
    }

private:
    QPointer<RuntimeSurface> m_surface;
};

// The canvas in the scene. A proxy merges the changes of a frame into one rectangle and repaints
// every widget in it; this one is cached, so that its paint is clipped to Qt's changes themselves,
// and hands them to the compositor, whose item above shows the canvas. The cache stays empty.
class CanvasProxy : public QGraphicsProxyWidget {
public:
    CanvasProxy() { setCacheMode(QGraphicsItem::DeviceCoordinateCache); }

    void setCompositor(CanvasCompositor *compositor) { m_compositor = compositor; }

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QWidget *canvas = widget();
        if (canvas && canvas->isVisible() && m_compositor)
            m_compositor->renderChanges(painter);
    }

private:
    QPointer<CanvasCompositor> m_compositor;
};

// Lets windows opened by running widgets (drop-down lists, menus, dialogs, tool tips) open as real
// top-level windows at their own size instead of as items inside the scaled scene.
class CanvasPopupFilter : public QObject {
public:
    explicit CanvasPopupFilter(RuntimeSurface *surface)
        : QObject(surface)
        , m_surface(surface)
    {
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Polish && event->type() != QEvent::ParentChange)
            return false;
        if (!object->isWidgetType() || object == m_surface)
            return false;
        auto *widget = static_cast<QWidget *>(object);
        const Qt::WindowFlags flags = widget->windowFlags();
        if (!(flags & Qt::Window) || (flags & Qt::BypassGraphicsProxyWidget))
            return false;
        for (QObject *ancestor = object->parent(); ancestor; ancestor = ancestor->parent()) {
            if (ancestor == m_surface) {
                widget->setWindowFlag(Qt::BypassGraphicsProxyWidget, true);
                break;
            }
        }
        return false;
    }

private:
    RuntimeSurface *m_surface;
};

constexpr int kTitleBarButtonHeight = 26;
constexpr int kDefaultNoticeMs = 2000;

// A project that kept the default name shows it in the interface's language; a name the user gave
// is shown as written. The stored name, which keys the settings, stays as it is.
QString windowTitleOf(const Project &project)
{
    static const QString defaultName = Project().appName;
    return project.appName == defaultName ? translated("上位机") : project.appName;
}

} // namespace

QIcon playerWindowIcon(const Project &project)
{
    QIcon icon = iconFromFile(project.iconPath());
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/tamsel/logo.png"));
    return icon;
}

PlayerWindow::PlayerWindow(const Project &project, QWidget *parent, bool live)
    : LumoraQt::LumoraWidget(parent)
{
    setMicaEffectEnabled(LumoraQt::LumoraConfig::instance()->isMicaEnabled());
    setWindowTitle(windowTitleOf(project));
    setWindowIcon(playerWindowIcon(project));
    titleBar()->raise();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, titleBar()->height(), 0, 0);

    m_surface = new RuntimeSurface(nullptr);
    m_view = new CanvasView(m_surface, this);
    m_view->setObjectName(QStringLiteral("canvasView"));
    auto *scene = new QGraphicsScene(m_view);
    m_view->setScene(scene);
    qApp->installEventFilter(new CanvasPopupFilter(m_surface));
    // The proxy's cache must fit in the pixmap cache beside what else it holds, or every frame
    // paints the canvas anew: room for two screens more.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSizeF pixels = screen ? QSizeF(screen->size()) * screen->devicePixelRatio() : QSizeF(3840, 2160);
    static const int defaultLimit = QPixmapCache::cacheLimit();
    const int screenKb = int(pixels.width() * pixels.height() * 4 / 1024);
    QPixmapCache::setCacheLimit(std::max(QPixmapCache::cacheLimit(), defaultLimit + 2 * screenKb));
    auto *proxy = new CanvasProxy;
    proxy->setWidget(m_surface);
    scene->addItem(proxy);
    proxy->setCompositor(new CanvasCompositor(proxy));

    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_view->setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_view->setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
    layout->addWidget(m_view, 1);

    addTitleBarButtons(project);
    connect(m_surface, &RuntimeSurface::notificationRequested, this, &PlayerWindow::showNotice);

    // The proxy shows the surface already, so a build would show, polish and lay out each widget
    // on its own, and every layout request it posts would walk the queue of the polish requests of
    // thousands of widgets not yet done. Built hidden, the widgets appear with the surface, each
    // polished and laid out once.
    m_surface->hide();
    m_surface->setShowsBuiltWidgets(false);
    m_surface->build(project, live);
    m_surface->setShowsBuiltWidgets(true);
    m_surface->show();

    int width = project.canvasWidth + 24;
    int height = project.canvasHeight + titleBar()->height() + 24;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        width = std::min(width, int(std::lround(0.95 * available.width())));
        height = std::min(height, int(std::lround(0.95 * available.height())));
    }
    resize(width, height);
}

PlayerWindow::~PlayerWindow()
{
    // Stop the run while the window is still whole: the stop waits for pending writes in an event
    // loop of its own, in which the view and the title bar still receive events.
    m_surface->clear();
}

void PlayerWindow::addTitleBarButtons(const Project &project)
{
    auto *titleLayout = qobject_cast<QHBoxLayout *>(titleBar()->layout());
    if (!titleLayout)
        return;
    auto *container = new QWidget(titleBar());
    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(4);

    if (!project.logic.value(QStringLiteral("points")).toArray().isEmpty()) {
        auto *monitor = new LumoraQt::TransparentPushButton(
            LumoraQt::icon(LumoraQt::LumoraIcon::View, LumoraQt::Theme::Auto), translated("工程数据监视"), container);
        monitor->setObjectName(QStringLiteral("playerDataMonitorButton"));
        monitor->setFixedHeight(kTitleBarButtonHeight);
        row->addWidget(monitor);
        const QJsonObject logic = project.logic;
        connect(monitor, &QPushButton::clicked, this, [this, logic] {
            openProjectDataMonitor(logic, m_surface->context()->projectData(), this);
        });
    }

    // Shows itself only while periodic sends exist.
    QWidget *tasks = createPeriodicTasksButton(m_surface->context()->periodicSender(), container);
    tasks->setFixedHeight(kTitleBarButtonHeight);
    row->addWidget(tasks);

    titleLayout->insertWidget(std::max(titleLayout->count() - 1, 0), container, 0, Qt::AlignVCenter);
}

void PlayerWindow::showNotice(const QString &title, const QString &text, const QString &level, int durationMs)
{
    LumoraQt::InfoBarIcon icon = LumoraQt::InfoBarIcon::Information;
    if (level == QStringLiteral("成功"))
        icon = LumoraQt::InfoBarIcon::Success;
    else if (level == QStringLiteral("警告"))
        icon = LumoraQt::InfoBarIcon::Warning;
    else if (level == QStringLiteral("错误"))
        icon = LumoraQt::InfoBarIcon::Error;
    // The bars stack from the top right of the canvas area: in the window's own corner they would
    // lie over the title bar and its buttons.
    LumoraQt::InfoBar::newInfoBar(icon, title, text, Qt::Horizontal, true,
                                  durationMs <= 0 ? kDefaultNoticeMs : durationMs, LumoraQt::InfoBarPosition::TopRight,
                                  m_view);
}

void PlayerWindow::resizeEvent(QResizeEvent *event)
{
    LumoraQt::LumoraWidget::resizeEvent(event);
    for (QObject *child : children()) {
        auto *dialog = qobject_cast<LumoraQt::MaskDialogBase *>(child);
        if (dialog && dialog->isVisible())
            dialog->raise();
    }
}

} // namespace tmsl
