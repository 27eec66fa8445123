/*
 * Turns presses, moves and releases on a frameless window into moving or resizing it. A press is
 * hit-tested into an area, which picks the gesture and its edges; the press position and start
 * geometry are stored and the window system is asked to take over. If it refuses, later moves
 * compute the new geometry by hand from those stored values. A release, a window state change or a
 * fresh press clears the gesture. Calls that query or hand over to the window system go through
 * one process-wide set of replaceable hooks.
 */
#include "kit/window/frameless_window_helper.h"

#include "kit/window/title_bar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace LumoraQt {

namespace {

// The resize band reaches 4 pixels in from each side; right and bottom include the outermost
// pixel one past the widget.
constexpr int framelessBand = 4;

// A function-local static is built on first use, so the hooks exist whatever the order in which
// static objects are initialised.
Private::WindowSystemHooks &framelessHooks()
{
    static Private::WindowSystemHooks hooks;
    return hooks;
}

Qt::Edges edgesForArea(FramelessArea area)
{
    switch (area) {
    case FramelessArea::Left:
        return Qt::LeftEdge;
    case FramelessArea::Right:
        return Qt::RightEdge;
    case FramelessArea::Top:
        return Qt::TopEdge;
    case FramelessArea::Bottom:
        return Qt::BottomEdge;
    case FramelessArea::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case FramelessArea::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case FramelessArea::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case FramelessArea::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    // Caption and NoArea have no edges, and handleMousePress starts no resize for an empty result.
    default:
        return {};
    }
}

Qt::CursorShape framelessCursorFor(FramelessArea area)
{
    switch (area) {
    case FramelessArea::Caption:
        return Qt::SizeAllCursor;
    case FramelessArea::Left:
    case FramelessArea::Right:
        return Qt::SizeHorCursor;
    case FramelessArea::Top:
    case FramelessArea::Bottom:
        return Qt::SizeVerCursor;
    case FramelessArea::TopLeft:
    case FramelessArea::BottomRight:
        return Qt::SizeFDiagCursor;
    case FramelessArea::TopRight:
    case FramelessArea::BottomLeft:
        return Qt::SizeBDiagCursor;
    // NoArea lands here, so leaving the resize band puts the arrow back.
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

namespace Private {

void setWindowSystemHooks(const WindowSystemHooks &hooks)
{
    // Replaces the whole set, so passing a default-constructed WindowSystemHooks brings the real
    // calls back.
    framelessHooks() = hooks;
}

QString windowSystemPlatformName()
{
    const auto &hooks = framelessHooks();
    return hooks.platformName ? hooks.platformName() : QGuiApplication::platformName();
}

bool windowSystemStartMove(QWindow *window)
{
    if (!window)
        return false;
    const auto &hooks = framelessHooks();
    return hooks.startSystemMove ? hooks.startSystemMove(window) : window->startSystemMove();
}

bool windowSystemStartResize(QWindow *window, Qt::Edges edges)
{
    if (!window)
        return false;
    const auto &hooks = framelessHooks();
    return hooks.startSystemResize ? hooks.startSystemResize(window, edges) : window->startSystemResize(edges);
}

} // namespace Private

FramelessWindowHelper::FramelessWindowHelper(QWidget *window)
    : m_window(window)
{
}

bool FramelessWindowHelper::isMaximizedOrFullScreen() const
{
    return m_window && (m_window->isMaximized() || m_window->isFullScreen());
}

QWindow *FramelessWindowHelper::windowHandle() const
{
    return m_window ? m_window->windowHandle() : nullptr;
}

bool FramelessWindowHelper::handleNativeEvent(const QByteArray &, void *, qintptr *)
{
    return false;
}

FramelessArea FramelessWindowHelper::hitTestFramelessArea(const QPoint &pos) const
{
    if (!m_window || isMaximizedOrFullScreen())
        return FramelessArea::NoArea;
    const int width = m_window->width();
    const int height = m_window->height();
    // In a window 900 pixels wide, x from 0 to 4 counts as left and from 896 to 900 as right.
    const bool left = pos.x() >= 0 && pos.x() <= framelessBand;
    const bool right = pos.x() >= width - framelessBand && pos.x() <= width;
    const bool top = pos.y() >= 0 && pos.y() <= framelessBand;
    const bool bottom = pos.y() >= height - framelessBand && pos.y() <= height;
    // Corners come before sides, because a corner point satisfies both side tests and would
    // otherwise resize in one direction.
    if (left && top)
        return FramelessArea::TopLeft;
    if (right && top)
        return FramelessArea::TopRight;
    if (left && bottom)
        return FramelessArea::BottomLeft;
    if (right && bottom)
        return FramelessArea::BottomRight;
    if (left)
        return FramelessArea::Left;
    if (right)
        return FramelessArea::Right;
    if (top)
        return FramelessArea::Top;
    if (bottom)
        return FramelessArea::Bottom;

    // Reached after the band tests, so the resize band wins where it overlaps the title bar. The
    // mapping below needs the window to be an ancestor of the bar.
    LumoraTitleBar *bar = m_titleBar.data();
    if (!bar || !bar->isVisible())
        return FramelessArea::NoArea;
    const QPoint inBar = bar->mapFrom(m_window, pos);
    // A child widget under the point keeps the press for itself; bare bar is what serves as the
    // move handle.
    if (bar->rect().contains(inBar) && !bar->childAt(inBar))
        return FramelessArea::Caption;
    return FramelessArea::NoArea;
}

void FramelessWindowHelper::clearState()
{
    m_pressed = false;
    m_systemActionActive = false;
    m_manualResize = false;
    m_manualMove = false;
    m_edges = {};
}

void FramelessWindowHelper::handleMousePress(const QPoint &globalPos, Qt::MouseButton button)
{
    // Runs before the tests, so even a press that starts nothing ends a gesture whose release was
    // never delivered.
    clearState();
    if (!m_window || button != Qt::LeftButton || isMaximizedOrFullScreen())
        return;
    const FramelessArea area = hitTestFramelessArea(m_window->mapFromGlobal(globalPos));
    QWindow *handle = windowHandle();

    // Wayland lets no client place its own window, so only the compositor's gestures work; the
    // press is left to the owner's base class.
    if (Private::windowSystemPlatformName().startsWith(QLatin1String("wayland"))) {
        if (!handle || area == FramelessArea::NoArea)
            return;
        // No flag is set on this path, so isProcessingFramelessAction stays false and later moves
        // go on updating the cursor.
        if (area == FramelessArea::Caption)
            Private::windowSystemStartMove(handle);
        else
            Private::windowSystemStartResize(handle, edgesForArea(area));
        return;
    }

    if (area == FramelessArea::NoArea)
        return;
    if (area == FramelessArea::Caption) {
        // The manual state is prepared before the window system is asked. A refusal then needs no
        // further step, and an acceptance sets m_systemActionActive, which makes the manual
        // functions return at once.
        m_pressed = true;
        m_manualMove = true;
        m_pressPos = globalPos;
        m_startGeometry = m_window->geometry();
        if (handle && Private::windowSystemStartMove(handle))
            m_systemActionActive = true;
        return;
    }
    const Qt::Edges edges = edgesForArea(area);
    if (!edges)
        return;
    m_edges = edges;
    m_pressed = true;
    m_manualResize = true;
    m_pressPos = globalPos;
    m_startGeometry = m_window->geometry();
    if (handle && Private::windowSystemStartResize(handle, edges))
        m_systemActionActive = true;
}

void FramelessWindowHelper::handleMouseMove(const QPoint &globalPos)
{
    if (!m_window)
        return;
    // The window system may end its gesture without the window ever seeing the release.
    if (m_systemActionActive && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // Does the cleanup that the missing release would have done; a leftover m_pressed would
        // keep the hover cursors off.
        handleMouseRelease();
        return;
    }
    if (m_pressed) {
        if (m_manualMove)
            applyManualMove(globalPos);
        else if (m_manualResize)
            applyManualResize(globalPos);
        return;
    }
    updateFramelessCursor(m_window->mapFromGlobal(globalPos));
}

void FramelessWindowHelper::handleMouseRelease()
{
    // Comes first, since updateFramelessCursor returns early while m_pressed is set.
    clearState();
    if (!m_window)
        return;
    // Needed when the window is maximised by now: the next call then returns early, and a resize
    // shape would remain.
    m_window->unsetCursor();
    updateFramelessCursor(m_window->mapFromGlobal(QCursor::pos()));
}

void FramelessWindowHelper::updateFramelessCursor(const QPoint &pos)
{
    if (!m_window || isMaximizedOrFullScreen() || m_pressed)
        return;
    m_window->setCursor(framelessCursorFor(hitTestFramelessArea(pos)));
}

void FramelessWindowHelper::applyManualMove(const QPoint &globalPos)
{
    if (!m_window || m_systemActionActive)
        return;
    // Counted from the press and not from the previous move, so skipped moves do no harm. A window
    // that started at (100, 100) and was pressed at (150, 110) goes to (120, 120) when the pointer
    // is at (170, 130).
    m_window->move(m_startGeometry.topLeft() + (globalPos - m_pressPos));
}

void FramelessWindowHelper::applyManualResize(const QPoint &globalPos)
{
    if (!m_window || m_systemActionActive)
        return;
    const int dx = globalPos.x() - m_pressPos.x();
    const int dy = globalPos.y() - m_pressPos.y();
    QRect available;
    if (QScreen *screen = QGuiApplication::screenAt(globalPos))
        available = screen->availableGeometry();

    int left = m_startGeometry.left();
    int top = m_startGeometry.top();
    int right = m_startGeometry.right();
    int bottom = m_startGeometry.bottom();
    if (m_edges & Qt::LeftEdge)
        left += dx;
    if (m_edges & Qt::RightEdge)
        right += dx;
    if (m_edges & Qt::TopEdge)
        top += dy;
    if (m_edges & Qt::BottomEdge)
        bottom += dy;
    // An edge dragged beyond the opposite one would give a negative size; normalized() swaps the
    // two.
    QRect target = QRect(QPoint(left, top), QPoint(right, bottom)).normalized();

    const QSize minimum = m_window->minimumSize();
    // The edge being dragged gives way. From left 100 and right 399 with a minimum width of 200,
    // moving the left edge by 150 leaves a width of 150, so left becomes 399 - 200 + 1 = 200. The
    // 1 is there because QRect's right and bottom edges are inclusive.
    if (target.width() < minimum.width()) {
        if (m_edges & Qt::LeftEdge)
            target.setLeft(target.right() - minimum.width() + 1);
        else
            target.setRight(target.left() + minimum.width() - 1);
    }
    if (target.height() < minimum.height()) {
        if (m_edges & Qt::TopEdge)
            target.setTop(target.bottom() - minimum.height() + 1);
        else
            target.setBottom(target.top() + minimum.height() - 1);
    }
    // After the minimum rule, so a window larger than the free area still stays on screen.
    if (available.isValid()) {
        // Each setter moves one edge and leaves the opposite one, so the clamp cuts the rectangle
        // instead of shifting it: 1000 to 2000 on a screen that ends at 1919 becomes 1000 to 1919.
        target.setLeft(qMax(target.left(), available.left()));
        target.setTop(qMax(target.top(), available.top()));
        target.setRight(qMin(target.right(), available.right()));
        target.setBottom(qMin(target.bottom(), available.bottom()));
    }
    m_window->setGeometry(target);
}

} // namespace LumoraQt
