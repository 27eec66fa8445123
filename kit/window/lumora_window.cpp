/*
 * Builds three kinds of frameless window and a variant of one. Shared free functions paint the
 * rounded background, set the matching mask, place the title bar by hand and route mouse presses,
 * state changes and native events through the window's FramelessWindowHelper. LumoraWindow ties
 * navigation, page stack and history together by route key, which is also the page's object name;
 * MSLumoraWindow keeps a key list parallel to its stack. In both, the navigation selection and the
 * stack's background follow the stack's currentChanged signal. SplitLumoraWindow changes margins
 * of LumoraWindow.
 */
#include "kit/window/lumora_window.h"

#include "kit/navigation/navigation_bar.h"
#include "kit/navigation/navigation_history.h"
#include "kit/label/label.h"
#include "kit/navigation/navigation_interface.h"
#include "kit/stack/animated_stacked_widget.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/window/frameless_window_helper.h"
#include "kit/window/splash_screen.h"
#include "kit/window/title_bar.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>

namespace LumoraQt {

namespace {

constexpr qreal windowCornerRadius = 8.0;

// One repaint per event-loop turn however many theme signals arrive in it.
void createThemeRefresh(QWidget *window)
{
    // The zero timer fires when control returns to the event loop, and starting it while it is
    // pending restarts it instead of adding a second timeout. The window owns the timer and is the
    // context of both connections.
    auto *timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, window, qOverload<>(&QWidget::update));
    QObject::connect(ThemeManager::instance(), &ThemeManager::themeChangedFinished, window,
                     [timer] { timer->start(); });
}

bool windowIsMaximizedOrFull(const QWidget *window)
{
    return window->isMaximized() || window->isFullScreen();
}

void paintWindowBackground(QWidget *window, const QColor &color)
{
    QPainter painter(window);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (windowIsMaximizedOrFull(window)) {
        painter.drawRect(window->rect());
        return;
    }
    QPainterPath path;
    // Inset by half a pixel on each side, so the antialiased shape stays inside the widget: a
    // width of 900 gives 0.5 to 899.5.
    path.addRoundedRect(QRectF(0.5, 0.5, window->width() - 1, window->height() - 1), windowCornerRadius,
                        windowCornerRadius);
    painter.drawPath(path);
}

void applyRoundedWindowMask(QWidget *window)
{
    // An earlier mask has to go when the window is maximised, or its corners would stay cut out.
    // An empty window has no shape to mask.
    if (windowIsMaximizedOrFull(window) || window->width() <= 0 || window->height() <= 0) {
        window->clearMask();
        window->update();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, window->width(), window->height()), windowCornerRadius, windowCornerRadius);
    // A QRegion consists of whole pixels, so the curve is rounded to integer points here, while
    // paintWindowBackground draws its own edge antialiased.
    window->setMask(QRegion(path.toFillPolygon().toPolygon(), Qt::OddEvenFill));
    window->update();
}

// The frameless helper's share of the windows' event handlers. `base` runs the window's Qt base
// class handler, which only the window's own override can name.
template <typename BaseHandler>
void lumoraWindowMousePress(FramelessWindowHelper &frame, QMouseEvent *event, BaseHandler base)
{
    // The helper sees the press first. With a gesture under way the base class is skipped;
    // otherwise, which includes gestures started on Wayland, the base handler runs as well.
    frame.handleMousePress(eventGlobalPos(event), event->button());
    if (!frame.isProcessingFramelessAction())
        base();
}

// Runs after the base class handler, so the mask follows the new state.
void lumoraWindowStateChanged(FramelessWindowHelper &frame, QWidget *window, const QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The press position and geometry stored in the helper no longer fit after such a change, so a
    // running gesture is dropped.
    frame.handleWindowStateChange();
    applyRoundedWindowMask(window);
}

template <typename BaseHandler>
bool lumoraWindowNativeEvent(FramelessWindowHelper &frame, const QByteArray &eventType, void *message,
                             qintptr *result, BaseHandler base)
{
    return frame.handleNativeEvent(eventType, message, result) || base();
}

// The bar spans the window from `left`, above everything else.
void lumoraWindowPlaceTitleBar(QWidget *window, LumoraTitleBar *titleBar, int left)
{
    if (!titleBar)
        return;
    // A window 900 wide with left at 48 gives the bar a width of 852; qMax keeps the width from
    // going negative in a window narrower than that margin. The bar's own height stays.
    titleBar->setGeometry(left, 0, qMax(0, window->width() - left), titleBar->height());
    titleBar->raise();
}

// Restyles the stack only when the current page's transparency differs from the stack's.
void lumoraWindowUpdateStackedBackground(QWidget *stack, const QWidget *page)
{
    // After the last page has gone there is none to follow, and the stack keeps its present state.
    if (!page)
        return;
    const bool transparent = page->property("isStackedTransparent").toBool();
    if (stack->property("isTransparent").toBool() == transparent)
        return;
    // Setting the property sends the stack a DynamicPropertyChange event, on which
    // NavigationCornerBackdrop repaints. Qt does not re-evaluate style sheet selectors when a
    // property changes, hence the explicit polish.
    stack->setProperty("isTransparent", transparent);
    LumoraStyleSheet::polish(stack);
}

QString newRouteKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Keeps the page stack's rounded top-left corner from showing the content behind it: paints the
// window background outside a quarter circle at the stack's corner.
class NavigationCornerBackdrop : public QWidget {
public:
    // The parent must also be the stack's parent, because move() takes stack->pos() unchanged. The
    // colour is passed as a function so that each paint asks for the current one;
    // effectiveThemeChanged triggers such a paint.
    NavigationCornerBackdrop(QWidget *stack, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent)
        , m_stack(stack)
        , m_color(std::move(color))
    {
        setFixedSize(12, 12);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(false);
        stack->installEventFilter(this);
        connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, qOverload<>(&QWidget::update));
        move(stack->pos());
        lower();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The events are observed and not consumed, so the stack still handles them. A widget
        // already has its new position when its Move event arrives, so pos() can be copied here.
        // DynamicPropertyChange matters because paintEvent depends on isTransparent.
        if (watched == m_stack.data()) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::DynamicPropertyChange:
                move(m_stack->pos());
                update();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_stack || m_stack->property("isTransparent").toBool())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QPainterPath corner;
        // The path starts at (0, 10), follows a circle of radius 10 clockwise to (10, 0) and then
        // runs round the right and bottom sides. It encloses what the rounded stack covers of this
        // 12 by 12 patch.
        corner.moveTo(0, 10);
        corner.arcTo(QRectF(0, 0, 20, 20), 180, -90);
        corner.lineTo(width(), 0);
        corner.lineTo(width(), height());
        corner.lineTo(0, height());
        corner.closeSubpath();
        QPainterPath outside;
        // Under the odd-even rule, points inside both the rectangle and the corner path count
        // twice and stay unpainted. What remains is the sliver between the top-left corner and the
        // arc.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(rect());
        outside.addPath(corner);
        painter.fillPath(outside, m_color());
    }

private:
    QPointer<QWidget> m_stack;
    std::function<QColor()> m_color;
};

} // namespace

QColor Private::WindowBackground::color() const
{
    // Mica wins over both colours. The choice is made on each call, so a theme change shows at the
    // next paint.
    if (mica)
        return Qt::transparent;
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? dark : light;
}

void Private::WindowBackground::setMicaEnabled(bool enabled)
{
    // When the effect is unavailable the request is dropped and not remembered, so a later change
    // of availability needs another call.
    mica = enabled && isMicaEffectAvailable();
}

QPoint eventGlobalPos(const QMouseEvent *event)
{
    return event ? event->globalPosition().toPoint() : QPoint();
}

// ---- LumoraWidget ----

LumoraWidget::LumoraWidget(QWidget *parent)
    : QWidget(parent)
    , m_frameHandler(std::make_unique<FramelessWindowHelper>(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    LumoraStyleSheet::setRole(this, QStringLiteral("LumoraWidget"));
    m_titleBar = new LumoraTitleBar(this);
    m_frameHandler->setTitleBar(m_titleBar);
    createThemeRefresh(this);
    setMicaEffectEnabled(true);
    // Gives the bar and the mask a first geometry without waiting for a resize event. The bar has
    // to exist by then.
    updateTitleBarGeometry();
    updateWindowMask();
}

// Defined here, where FramelessWindowHelper is a complete type, as std::unique_ptr needs for
// deleting it.
LumoraWidget::~LumoraWidget() = default;

QColor LumoraWidget::backgroundColor() const
{
    return m_background.color();
}

QRect LumoraWidget::systemTitleBarRect(const QSize &size) const
{
    return QRect(size.width() - 75, isFullScreen() ? 0 : 8, 75, size.height());
}

void LumoraWidget::setMicaEffectEnabled(bool enabled)
{
    m_background.setMicaEnabled(enabled);
    update();
}

void LumoraWidget::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_background.light = light;
    m_background.dark = dark;
    update();
}

void LumoraWidget::setTitleBar(LumoraTitleBar *titleBar)
{
    if (!titleBar || titleBar == m_titleBar)
        return;
    if (m_titleBar) {
        m_titleBar->hide();
        // Deferred deletion lets the call come from a handler of the old bar itself; hiding it
        // takes it off the window at once.
        m_titleBar->deleteLater();
    }
    m_titleBar = titleBar;
    // setParent hides a widget, hence the show() after it. The bar also becomes a child before the
    // helper learns of it, since the hit test maps points from the window into the bar.
    titleBar->setParent(this);
    titleBar->show();
    m_frameHandler->setTitleBar(titleBar);
    updateTitleBarGeometry();
}

void LumoraWidget::updateTitleBarGeometry()
{
    lumoraWindowPlaceTitleBar(this, m_titleBar, 0);
}

void LumoraWidget::updateWindowMask()
{
    applyRoundedWindowMask(this);
}

void LumoraWidget::mousePressEvent(QMouseEvent *event)
{
    lumoraWindowMousePress(*m_frameHandler, event, [&] { QWidget::mousePressEvent(event); });
}

void LumoraWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_frameHandler->handleMouseMove(eventGlobalPos(event));
    QWidget::mouseMoveEvent(event);
}

void LumoraWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_frameHandler->handleMouseRelease();
    QWidget::mouseReleaseEvent(event);
}

void LumoraWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    lumoraWindowStateChanged(*m_frameHandler, this, event);
}

bool LumoraWidget::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return lumoraWindowNativeEvent(*m_frameHandler, eventType, message, result,
                                   [&] { return QWidget::nativeEvent(eventType, message, result); });
}

void LumoraWidget::paintEvent(QPaintEvent *)
{
    paintWindowBackground(this, backgroundColor());
}

void LumoraWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTitleBarGeometry();
    updateWindowMask();
}

// ---- LumoraWindow ----

LumoraWindow::LumoraWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_frameHandler(std::make_unique<FramelessWindowHelper>(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    setMinimumSize(900, 620);
    LumoraStyleSheet::setRole(this, QStringLiteral("LumoraWindow"));

    m_history = new NavigationHistory(this);
    m_titleBar = new LumoraTitleBar(this);
    if (auto *barLayout = qobject_cast<QHBoxLayout *>(m_titleBar->layout())) {
        barLayout->setContentsMargins(0, 0, 0, 0);
        m_titleBar->titleLabel()->setContentsMargins(4, 0, 4, 0);
    }
    m_frameHandler->setTitleBar(m_titleBar);

    m_contentWidget = new QWidget(this);
    m_contentWidget->setObjectName(QStringLiteral("LumoraWindowContent"));
    m_contentWidget->setAttribute(Qt::WA_StyledBackground);
    auto *contentLayout = new QHBoxLayout(m_contentWidget);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);

    m_navigationInterface = new NavigationInterface(m_contentWidget, true, true, true);
    m_stackedWidget = new PopUpAniStackedWidget(m_contentWidget);
    m_stackedWidget->setObjectName(QStringLiteral("NavigationStack"));
    m_stackedWidget->setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(m_stackedWidget, QStringLiteral("NavigationStack"));

    // A layout of its own for the stack, so setContentTopMargin moves the pages down without
    // moving the navigation beside them.
    m_widgetLayout = new QHBoxLayout;
    m_widgetLayout->setContentsMargins(0, m_contentTopMargin, 0, 0);
    m_widgetLayout->addWidget(m_stackedWidget);
    contentLayout->addWidget(m_navigationInterface);
    contentLayout->addLayout(m_widgetLayout, 1);

    // The content widget is the parent of both the stack and this patch, which gives them the same
    // coordinates, and it deletes the patch.
    new NavigationCornerBackdrop(m_stackedWidget, [this] { return backgroundColor(); }, m_contentWidget);
    setCentralWidget(m_contentWidget);

    // A click does no more than switch the page; selection, history and background follow from
    // currentChanged. Keys of items that have no page are ignored.
    connect(m_navigationInterface->panel(), &NavigationPanel::itemClicked, this, [this](const QString &routeKey) {
        if (QWidget *page = findInterface(routeKey))
            switchTo(page);
    });
    connect(m_stackedWidget, &QStackedWidget::currentChanged, this, &LumoraWindow::onCurrentInterfaceChanged);
    connect(m_navigationInterface->panel(), &NavigationPanel::returnRequested, this, &LumoraWindow::onReturnRequested);
    connect(m_navigationInterface, &NavigationInterface::displayModeChanged, m_titleBar, &QWidget::raise);
    connect(m_history, &NavigationHistory::emptyChanged, this, [this](bool isEmpty) {
        if (QWidget *button = m_navigationInterface->panel()->returnButton())
            button->setDisabled(isEmpty);
    });
    // The history starts empty, so the return button starts disabled.
    if (QWidget *button = m_navigationInterface->panel()->returnButton())
        button->setDisabled(true);

    createThemeRefresh(this);
    m_titleBar->raise();
    updateTitleBarGeometry();
    updateWindowMask();
}

LumoraWindow::~LumoraWindow()
{
    m_frameHandler.reset();
}

SplashScreen *LumoraWindow::splashScreen() const
{
    return m_splashScreen.data();
}

QColor LumoraWindow::backgroundColor() const
{
    return m_background.color();
}

void LumoraWindow::setMicaEffectEnabled(bool enabled)
{
    m_background.setMicaEnabled(enabled);
    update();
}

void LumoraWindow::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_background.light = light;
    m_background.dark = dark;
    update();
}

QWidget *LumoraWindow::currentInterface() const
{
    return m_stackedWidget->currentWidget();
}

QString LumoraWindow::currentRouteKey() const
{
    QWidget *page = currentInterface();
    return page ? page->objectName() : QString();
}

QWidget *LumoraWindow::findInterface(const QString &routeKey) const
{
    // Widgets without a name have an empty object name, so an empty key could match one of them.
    if (routeKey.isEmpty())
        return nullptr;
    // The object name is the key, so a page renamed after it was added is no longer found under
    // its old key.
    for (int index = 0; index < m_stackedWidget->count(); ++index) {
        QWidget *page = m_stackedWidget->widget(index);
        if (page->objectName() == routeKey)
            return page;
    }
    return nullptr;
}

// Returns the page's stack index. The result is -1, with the page left untouched, when it is null,
// already in the stack, or when its key is taken by another page or a navigation item.
int LumoraWindow::addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey,
                                  NavigationItemPosition position, const QString &parentRouteKey, bool isTransparent)
{
    if (!page || m_stackedWidget->indexOf(page) >= 0)
        return -1;
    // The key is the first non-empty one of routeKey, the page's object name and a fresh UUID.
    QString key = routeKey;
    if (key.isEmpty())
        key = page->objectName();
    if (key.isEmpty())
        key = newRouteKey();
    if (findInterface(key) || m_navigationInterface->widget(key))
        return -1;

    // Name and property are set before the page joins the stack, because a currentChanged from the
    // stack leads to onCurrentInterfaceChanged, which reads both.
    page->setObjectName(key);
    page->setProperty("isStackedTransparent", isTransparent);
    const int index = m_stackedWidget->addWidget(page, 0, 76);
    m_navigationInterface->addItem(key, icon, text, position, parentRouteKey, true);
    // The first page gets its selection here and becomes the history's default entry. The test
    // holds again for a page added after all earlier ones were removed.
    if (m_stackedWidget->count() == 1) {
        m_navigationInterface->setCurrentItem(key);
        m_history->setDefaultRouteKey(m_stackedWidget, key);
    }
    updateStackedBackground();
    return index;
}

int LumoraWindow::addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey,
                                  NavigationItemPosition position, bool isTransparent)
{
    return addSubInterface(page, icon, text, routeKey, position, QString(), isTransparent);
}

int LumoraWindow::addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey,
                                  bool isTransparent)
{
    return addSubInterface(page, icon, text, routeKey, NavigationItemPosition::Top, QString(), isTransparent);
}

bool LumoraWindow::removeInterface(QWidget *page, bool deleteWidget)
{
    if (!page || m_stackedWidget->indexOf(page) < 0)
        return false;
    const QString key = page->objectName();
    m_navigationInterface->removeWidget(key);
    m_stackedWidget->removeWidget(page);
    // Comes after the stack, because removing the shown page can make another one current and push
    // it; the removed key is taken out once that is over.
    m_history->remove(m_stackedWidget, key);
    // QStackedWidget::removeWidget leaves the page a child of the stack, so it is hidden until it
    // is deleted or detached. With deleteWidget false the page ends up without a parent and
    // belongs to the caller.
    page->hide();
    if (deleteWidget)
        page->deleteLater();
    else
        page->setParent(nullptr);
    return true;
}

bool LumoraWindow::removeInterface(const QString &routeKey, bool deleteWidget)
{
    return removeInterface(findInterface(routeKey), deleteWidget);
}

bool LumoraWindow::switchTo(QWidget *page)
{
    const int index = page ? m_stackedWidget->indexOf(page) : -1;
    if (index < 0)
        return false;
    if (index == m_stackedWidget->currentIndex())
        return true;
    if (auto *scrollArea = qobject_cast<QAbstractScrollArea *>(page))
        scrollArea->verticalScrollBar()->setValue(0);
    m_stackedWidget->setCurrentIndex(index, false, true, 300, QEasingCurve::OutQuad);
    return true;
}

bool LumoraWindow::switchTo(const QString &routeKey)
{
    return switchTo(findInterface(routeKey));
}

bool LumoraWindow::canGoBack() const
{
    return m_history->canGoBack(m_stackedWidget);
}

bool LumoraWindow::goBack()
{
    if (!canGoBack())
        return false;
    const QString previous = m_history->previousRouteKey(m_stackedWidget);
    // While this is set, onCurrentInterfaceChanged selects and styles the previous page but does
    // not push it; otherwise going back would add a history entry. The entry is popped only after
    // the switch has succeeded, and both ways out reset the flag.
    m_navigatingBack = true;
    if (!switchTo(previous)) {
        m_navigatingBack = false;
        // Only the history's default entry can name a removed page; the shown page becomes the
        // history's only, default entry instead of reporting a step that did not happen.
        const QString current = currentRouteKey();
        m_history->clear(m_stackedWidget);
        if (!current.isEmpty())
            m_history->setDefaultRouteKey(m_stackedWidget, current);
        return false;
    }
    m_history->pop(m_stackedWidget);
    m_navigatingBack = false;
    return true;
}

void LumoraWindow::onCurrentInterfaceChanged(int index)
{
    // The index is -1 once the last page is gone; widget() then returns null, and neither
    // selection nor history changes.
    QWidget *page = m_stackedWidget->widget(index);
    if (!page)
        return;
    m_navigationInterface->setCurrentItem(page->objectName());
    if (!m_navigatingBack)
        m_history->push(m_stackedWidget, page->objectName());
    updateStackedBackground();
}

void LumoraWindow::updateStackedBackground()
{
    lumoraWindowUpdateStackedBackground(m_stackedWidget, currentInterface());
}

void LumoraWindow::setContentTopMargin(int margin)
{
    m_contentTopMargin = qMax(0, margin);
    m_widgetLayout->setContentsMargins(0, m_contentTopMargin, 0, 0);
}

void LumoraWindow::setTitleBarLeftMargin(int margin)
{
    m_titleBarLeftMargin = margin;
    updateTitleBarGeometry();
}

void LumoraWindow::updateTitleBarGeometry()
{
    // A negative margin stands for the default of 48. Zero is a real value, which
    // SplitLumoraWindow uses to start the bar at the window's left side.
    lumoraWindowPlaceTitleBar(this, m_titleBar, m_titleBarLeftMargin < 0 ? 48 : m_titleBarLeftMargin);
}

void LumoraWindow::updateWindowMask()
{
    applyRoundedWindowMask(this);
}

void LumoraWindow::setSplashScreen(SplashScreen *splashScreen)
{
    // Passing the present splash screen again does nothing, while null hides and detaches it. A
    // replaced one is hidden but not deleted, and stays a child of the window.
    if (splashScreen == m_splashScreen.data() && splashScreen)
        return;
    if (m_splashScreen)
        m_splashScreen->hide();
    m_splashScreen = splashScreen;
    if (!splashScreen)
        return;
    // setParent hides the widget, so show() must follow. No layout manages the splash screen,
    // hence the size set by hand here and again in resizeEvent.
    splashScreen->setParent(this);
    splashScreen->resize(size());
    splashScreen->show();
    splashScreen->raise();
}

void LumoraWindow::mousePressEvent(QMouseEvent *event)
{
    lumoraWindowMousePress(*m_frameHandler, event, [&] { QMainWindow::mousePressEvent(event); });
}

void LumoraWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_frameHandler->handleMouseMove(eventGlobalPos(event));
    QMainWindow::mouseMoveEvent(event);
}

void LumoraWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_frameHandler->handleMouseRelease();
    QMainWindow::mouseReleaseEvent(event);
}

void LumoraWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    lumoraWindowStateChanged(*m_frameHandler, this, event);
}

bool LumoraWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return lumoraWindowNativeEvent(*m_frameHandler, eventType, message, result,
                                   [&] { return QMainWindow::nativeEvent(eventType, message, result); });
}

void LumoraWindow::paintEvent(QPaintEvent *)
{
    paintWindowBackground(this, backgroundColor());
}

void LumoraWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    updateTitleBarGeometry();
    updateWindowMask();
    if (m_splashScreen && m_splashScreen->isVisible())
        m_splashScreen->resize(size());
}

// ---- MSLumoraWindow ----

MSLumoraWindow::MSLumoraWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_frameHandler(std::make_unique<FramelessWindowHelper>(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    setMinimumSize(900, 620);
    LumoraStyleSheet::setRole(this, QStringLiteral("MSLumoraWindow"));

    m_titleBar = new LumoraTitleBar(this);
    if (auto *barLayout = qobject_cast<QHBoxLayout *>(m_titleBar->layout())) {
        barLayout->setContentsMargins(20, 0, 0, 0);
        barLayout->insertSpacing(barLayout->indexOf(m_titleBar->iconLabel()) + 1, 2);
        m_titleBar->titleLabel()->setContentsMargins(10, 0, 10, 0);
    }
    m_frameHandler->setTitleBar(m_titleBar);

    m_contentWidget = new QWidget(this);
    m_contentWidget->setObjectName(QStringLiteral("LumoraWindowContent"));
    m_contentWidget->setAttribute(Qt::WA_StyledBackground);
    auto *contentLayout = new QHBoxLayout(m_contentWidget);
    // The title bar lies outside this layout and is placed over the window by hand, so 48 pixels
    // are left free at the top.
    contentLayout->setContentsMargins(0, 48, 0, 0);
    contentLayout->setSpacing(0);
    m_navigationBar = new NavigationBar(m_contentWidget);
    m_stackedWidget = new QStackedWidget(m_contentWidget);
    m_stackedWidget->setObjectName(QStringLiteral("NavigationStack"));
    m_stackedWidget->setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(m_stackedWidget, QStringLiteral("NavigationStack"));
    contentLayout->addWidget(m_navigationBar, 0);
    contentLayout->addWidget(m_stackedWidget, 1);
    setCentralWidget(m_contentWidget);

    connect(m_navigationBar, &NavigationBar::itemClicked, this, qOverload<const QString &>(&MSLumoraWindow::switchTo));
    connect(m_stackedWidget, &QStackedWidget::currentChanged, this, [this](int index) {
        // value() gives an empty string for index -1 and for a page whose key is not in the list
        // yet, so neither case selects anything. The comparison avoids selecting an item that is
        // already current.
        const QString key = m_routeKeys.value(index);
        if (!key.isEmpty() && key != m_navigationBar->currentRouteKey())
            m_navigationBar->setCurrentItem(key);
        updateStackedBackground();
    });

    createThemeRefresh(this);
    m_titleBar->raise();
    updateTitleBarGeometry();
    updateWindowMask();
}

MSLumoraWindow::~MSLumoraWindow()
{
    m_frameHandler.reset();
}

QWidget *MSLumoraWindow::currentInterface() const
{
    return m_stackedWidget->currentWidget();
}

QString MSLumoraWindow::currentRouteKey() const
{
    return m_routeKeys.value(m_stackedWidget->currentIndex());
}

QColor MSLumoraWindow::backgroundColor() const
{
    return m_background.color();
}

void MSLumoraWindow::setMicaEffectEnabled(bool enabled)
{
    m_background.setMicaEnabled(enabled);
    update();
}

void MSLumoraWindow::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_background.light = light;
    m_background.dark = dark;
    update();
}

QString MSLumoraWindow::ensureRouteKey(QWidget *page) const
{
    // A generated key is not stored here, so two calls for an unnamed page give different keys.
    // addSubInterface therefore calls this once and writes the key to the page itself.
    if (!page)
        return QString();
    return page->objectName().isEmpty() ? newRouteKey() : page->objectName();
}

int MSLumoraWindow::addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QIcon &selectedIcon,
                                    NavigationItemPosition position, bool isTransparent)
{
    if (!page)
        return -1;
    const QString key = ensureRouteKey(page);
    // Refused before anything on the page is changed. A page added twice is normally caught here
    // too, since its object name has become its key.
    if (key.isEmpty() || m_routeKeys.contains(key) || m_navigationBar->contains(key))
        return -1;
    page->setProperty("isStackedTransparent", isTransparent);
    page->setProperty("routeKey", key);
    page->setObjectName(key);
    // m_routeKeys[i] must name the page at stack index i. Page and key are both appended at the
    // end, which keeps the two in step.
    const int index = m_stackedWidget->addWidget(page);
    m_routeKeys.append(key);
    m_navigationBar->addItem(key, icon, text, true, selectedIcon, position);
    // The stack makes its first page current inside addWidget, before the key is in the list, so
    // the selection that the currentChanged handler could not make is made here.
    if (index == 0) {
        m_stackedWidget->setCurrentIndex(0);
        m_navigationBar->setCurrentItem(key);
    }
    updateStackedBackground();
    return index;
}

bool MSLumoraWindow::switchTo(const QString &routeKey)
{
    const int index = m_routeKeys.indexOf(routeKey);
    if (routeKey.isEmpty() || index < 0)
        return false;
    m_stackedWidget->setCurrentIndex(index);
    // Not left to currentChanged, which is not emitted when the page was already the current one.
    m_navigationBar->setCurrentItem(routeKey);
    return true;
}

bool MSLumoraWindow::switchTo(QWidget *page)
{
    const int index = page ? m_stackedWidget->indexOf(page) : -1;
    if (index < 0)
        return false;
    m_stackedWidget->setCurrentIndex(index);
    const QString key = m_routeKeys.value(index);
    if (!key.isEmpty())
        m_navigationBar->setCurrentItem(key);
    return true;
}

bool MSLumoraWindow::removeInterface(const QString &routeKey, bool deleteWidget)
{
    const int position = m_routeKeys.indexOf(routeKey);
    if (routeKey.isEmpty() || position < 0)
        return false;
    QWidget *page = m_stackedWidget->widget(position);
    m_navigationBar->removeWidget(routeKey);
    // The key goes before the page, because removing the shown page makes the stack emit
    // currentChanged with an index that must fit the shortened list. With A, B, C and B shown,
    // removing B makes C current at index 1, and m_routeKeys[1] has to be C by then.
    m_routeKeys.removeAt(position);
    if (page) {
        m_stackedWidget->removeWidget(page);
        if (deleteWidget)
            page->deleteLater();
        else
            page->setParent(nullptr);
    }
    if (m_stackedWidget->count() > 0) {
        // Shows the page that moved into the freed position, or the last page when the end was
        // removed: taking out position 2 of three gives qMin(2, 1) = 1.
        const int current = qMin(position, m_stackedWidget->count() - 1);
        m_stackedWidget->setCurrentIndex(current);
        m_navigationBar->setCurrentItem(m_routeKeys.value(current));
    }
    return true;
}

bool MSLumoraWindow::removeInterface(QWidget *page, bool deleteWidget)
{
    const int index = page ? m_stackedWidget->indexOf(page) : -1;
    if (index < 0)
        return false;
    return removeInterface(m_routeKeys.value(index), deleteWidget);
}

void MSLumoraWindow::updateTitleBarGeometry()
{
    lumoraWindowPlaceTitleBar(this, m_titleBar, 0);
}

void MSLumoraWindow::updateWindowMask()
{
    applyRoundedWindowMask(this);
}

void MSLumoraWindow::updateStackedBackground()
{
    lumoraWindowUpdateStackedBackground(m_stackedWidget, currentInterface());
}

void MSLumoraWindow::mousePressEvent(QMouseEvent *event)
{
    lumoraWindowMousePress(*m_frameHandler, event, [&] { QMainWindow::mousePressEvent(event); });
}

void MSLumoraWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_frameHandler->handleMouseMove(eventGlobalPos(event));
    QMainWindow::mouseMoveEvent(event);
}

void MSLumoraWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_frameHandler->handleMouseRelease();
    QMainWindow::mouseReleaseEvent(event);
}

void MSLumoraWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    lumoraWindowStateChanged(*m_frameHandler, this, event);
}

bool MSLumoraWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return lumoraWindowNativeEvent(*m_frameHandler, eventType, message, result,
                                   [&] { return QMainWindow::nativeEvent(eventType, message, result); });
}

void MSLumoraWindow::paintEvent(QPaintEvent *)
{
    paintWindowBackground(this, backgroundColor());
}

void MSLumoraWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    updateTitleBarGeometry();
    updateWindowMask();
}

// ---- SplitLumoraWindow ----

SplitLumoraWindow::SplitLumoraWindow(QWidget *parent)
    : LumoraWindow(parent)
{
    // Runs after LumoraWindow's constructor and replaces the margins set there. The bar is about
    // to start at x = 0, above the navigation, so its content is pushed in by 58 pixels instead.
    if (LumoraTitleBar *bar = titleBar()) {
        if (auto *barLayout = qobject_cast<QHBoxLayout *>(bar->layout())) {
            barLayout->setContentsMargins(58, 0, 0, 0);
            bar->titleLabel()->setContentsMargins(5, 0, 5, 0);
        }
    }
    setTitleBarLeftMargin(0);
    // Without a top margin the pages reach the window's upper edge and lie beneath the bar, so the
    // bar has to stay raised above them.
    setContentTopMargin(0);
    if (titleBar())
        titleBar()->raise();
}

} // namespace LumoraQt
