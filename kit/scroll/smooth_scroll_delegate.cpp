/*
 * Turns wheel input on a scroll area's viewport into gradual scrolling, by one of two routes. The
 * delegate filters the viewport's events and takes a wheel event only while the area can still
 * move that way. With animation on and an overlay bar alive, the delta shifts that bar's target
 * and the bar glides there. Otherwise an engine queues the delta and its timer pays it out as
 * small wheel events sent to the native bar. The native bars are switched off or flattened to zero
 * height, yet they still hold the scroll position that the engines drive and the overlays mirror.
 */
#include "kit/scroll/smooth_scroll_delegate.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QListView>
#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace LumoraQt {

namespace {

constexpr int smoothFrameMs = 16;
// One notch of a classic mouse wheel, in angle-delta units.
constexpr int smoothNotch = 120;

QScrollBar *smoothNativeBar(QAbstractScrollArea *area, Qt::Orientation orientation)
{
    if (!area)
        return nullptr;
    return orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
}

} // namespace

// ---- SmoothScrollEngine ----

SmoothScrollEngine::SmoothScrollEngine(QAbstractScrollArea *area, Qt::Orientation orientation, QObject *parent)
    : QObject(parent)
    , m_area(area)
    , m_orientation(orientation)
{
    m_timer.setInterval(smoothFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &SmoothScrollEngine::step);
}

void SmoothScrollEngine::wheelEvent(QWheelEvent *event)
{
    int delta = event->angleDelta().y();
    if (delta == 0)
        delta = event->angleDelta().x();
    if (delta == 0)
        return;
    // Touchpads and high-resolution wheels already scroll in small steps.
    if (m_smoothMode == SmoothMode::NoSmooth || std::abs(delta) % smoothNotch != 0) {
        // A delta of 30 goes to the native bar at once and unchanged, while 120 or 240 passes the
        // test and is queued below.
        if (QScrollBar *bar = smoothNativeBar(m_area, m_orientation))
            QCoreApplication::sendEvent(bar, event);
        return;
    }
    m_lastWheelPos = event->position().toPoint();
    m_lastWheelGlobalPos = event->globalPosition().toPoint();
    // The number of timer ticks a notch is spread over: 60 frames per second for 400 ms would give
    // 24. The timer's own interval is fixed, so those 24 ticks last about 24 * 16 = 384 ms.
    m_stepsTotal = qRound(m_fps * m_duration / 1000.0);
    m_queue.push_back({delta * m_stepRatio, m_stepsTotal});
    // Starting a running timer would begin its interval again, so a fast run of notches would keep
    // pushing the next frame back.
    if (!m_timer.isActive())
        m_timer.start();
}

// The part of a notch due in this tick. x runs from -half upwards as stepsLeft falls, so every
// mode but Constant starts slowly, peaks at x = 0 and slows again. Linear with 4 steps and a delta
// of 120 has x = -2, -1, 0, 1 and yields 0, 30, 60, 30, which adds up to the whole 120.
double SmoothScrollEngine::share(const QueuedNotch &notch) const
{
    const double total = m_stepsTotal;
    const double half = m_stepsTotal / 2;
    if (half <= 0)
        return m_smoothMode == SmoothMode::Constant && total > 0 ? notch.delta / total : 0.0;
    const double d = notch.delta;
    const double s = notch.stepsLeft;
    const double x = total - s - half;
    switch (m_smoothMode) {
    case SmoothMode::Constant:
        return d / total;
    case SmoothMode::Linear:
        return 2.0 * d / total * (half - std::abs(x)) / half;
    case SmoothMode::Quadratic:
        return (1.0 - x * x / half / half) * (0.75 / half) * d;
    case SmoothMode::Cosine:
        return (std::cos(x * M_PI / half) + 1.0) / (2.0 * half) * d;
    default:
        return 0.0;
    }
}

void SmoothScrollEngine::step()
{
    if (m_queue.empty()) {
        m_timer.stop();
        return;
    }
    double total = 0.0;
    // Overlapping notches add up, so turning the wheel quickly scrolls faster instead of longer.
    for (QueuedNotch &notch : m_queue) {
        total += share(notch);
        --notch.stepsLeft;
    }
    while (!m_queue.empty() && m_queue.front().stepsLeft < 1)
        m_queue.pop_front();

    QScrollBar *bar = smoothNativeBar(m_area, m_orientation);
    if (!bar) {
        m_timer.stop();
        return;
    }
    const int amount = qRound(total);
    const QPoint angle = m_orientation == Qt::Vertical ? QPoint(0, amount) : QPoint(amount, 0);
    QWheelEvent wheel(QPointF(m_lastWheelPos), QPointF(m_lastWheelGlobalPos), QPoint(0, 0), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                      QPointingDevice::primaryPointingDevice());
    // Goes to the native bar and not to the viewport, so it does not come back through the
    // delegate's event filter.
    QCoreApplication::sendEvent(bar, &wheel);
    if (m_queue.empty())
        m_timer.stop();
}

// ---- SmoothScrollDelegate ----

SmoothScrollDelegate::SmoothScrollDelegate(QAbstractScrollArea *area, bool useAnimation,
                                           Qt::Orientations overlayBars)
    : QObject(area)
    , m_area(area)
    , m_useAnimation(useAnimation)
{
    if (overlayBars & Qt::Vertical)
        m_verticalBar = new SmoothScrollBar(Qt::Vertical, area);
    if (overlayBars & Qt::Horizontal)
        m_horizontalBar = new SmoothScrollBar(Qt::Horizontal, area);
    if (m_verticalBar)
        m_verticalBar->attachToScrollArea(area, Qt::Vertical);
    if (m_horizontalBar)
        m_horizontalBar->attachToScrollArea(area, Qt::Horizontal);
    // Records which bars were ever built, not which are alive. A set bit with a null pointer
    // therefore means the bar was destroyed, and overlayBar() will not build it again.
    m_builtBars = overlayBars & (Qt::Horizontal | Qt::Vertical);
    m_verticalEngine = new SmoothScrollEngine(area, Qt::Vertical, this);
    m_horizontalEngine = new SmoothScrollEngine(area, Qt::Horizontal, this);
    // Handed over here because the delegate's own setSmoothMode() returns early when the mode is
    // unchanged.
    m_verticalEngine->setSmoothMode(m_smoothMode);
    m_horizontalEngine->setSmoothMode(m_smoothMode);
    setupScrollArea();
    setupItemView();
    if (area && area->viewport()) {
        m_viewport = area->viewport();
        m_viewport->installEventFilter(this);
    }
}

SmoothScrollDelegate::~SmoothScrollDelegate()
{
    // The bars are children of the area, not of the delegate, so they would outlive a delegate
    // that is deleted alone.
    delete m_verticalBar.data();
    delete m_horizontalBar.data();
}

SmoothScrollBar *SmoothScrollDelegate::overlayBar(Qt::Orientation orientation) const
{
    // A bar left out at construction is built on first request. The result is null when the area
    // is gone or the bar has been destroyed.
    if (!(m_builtBars & orientation))
        const_cast<SmoothScrollDelegate *>(this)->buildBar(orientation);
    return orientation == Qt::Vertical ? m_verticalBar.data() : m_horizontalBar.data();
}

void SmoothScrollDelegate::buildBar(Qt::Orientation orientation)
{
    m_builtBars |= orientation;
    if (!m_area)
        return;
    auto *bar = new SmoothScrollBar(orientation, m_area);
    // Hidden before it is attached: it was left out because it is never to be seen.
    bar->setForceHidden(true);
    bar->attachToScrollArea(m_area, orientation);
    (orientation == Qt::Vertical ? m_verticalBar : m_horizontalBar) = bar;
}

void SmoothScrollDelegate::setupScrollArea()
{
    if (!m_area)
        return;
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Must run after setupScrollArea(), whose AlwaysOff policy it overrides for a list view's
// horizontal bar. Per-pixel mode lets a glide stop between items; per-item mode would jump by
// whole rows.
void SmoothScrollDelegate::setupItemView()
{
    auto *view = qobject_cast<QAbstractItemView *>(m_area.data());
    if (!view)
        return;
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (qobject_cast<QListView *>(view)) {
        // A list view lays its items out only with its horizontal bar present; it takes no room.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->horizontalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:horizontal{height:0px;}"));
    }
}

void SmoothScrollDelegate::setSmoothMode(SmoothMode mode)
{
    if (mode == m_smoothMode)
        return;
    m_smoothMode = mode;
    m_verticalEngine->setSmoothMode(mode);
    m_horizontalEngine->setSmoothMode(mode);
}

bool SmoothScrollDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched || watched != m_viewport.data())
        return QObject::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    // Control + wheel belongs to the viewport's owner (zooming, for instance).
    if (wheel->modifiers() & Qt::ControlModifier)
        return QObject::eventFilter(watched, event);
    return handleWheelEvent(wheel);
}

// A positive delta means towards the minimum: -120 with the value at the maximum is at the end,
// +120 there is not. An area with nothing to scroll has minimum equal to maximum, so it is at the
// end both ways. The overlay's current value counts, not its target, so notches are still taken
// while a glide is on its way to the end.
bool SmoothScrollDelegate::atRangeEnd(Qt::Orientation orientation, int delta) const
{
    if (delta == 0)
        return false;
    const SmoothScrollBar *overlay = orientation == Qt::Vertical ? m_verticalBar.data() : m_horizontalBar.data();
    if (overlay)
        return (delta < 0 && overlay->value() == overlay->maximum()) || (delta > 0 && overlay->value() == overlay->minimum());
    // The overlay mirrors the native bar; without one the native bar answers for itself.
    const QScrollBar *native = smoothNativeBar(m_area, orientation);
    return !native || (delta < 0 && native->value() == native->maximum()) || (delta > 0 && native->value() == native->minimum());
}

bool SmoothScrollDelegate::handleWheelEvent(QWheelEvent *event)
{
    // A bar destroyed since it was built is gone for good: the wheel is left alone from then on.
    if ((m_builtBars & Qt::Vertical && !m_verticalBar) || (m_builtBars & Qt::Horizontal && !m_horizontalBar))
        return false;
    const int dy = event->angleDelta().y();
    const int dx = event->angleDelta().x();
    // At an end the event is left to the viewport and so, usually, to an enclosing area.
    if (atRangeEnd(Qt::Vertical, dy) || atRangeEnd(Qt::Horizontal, dx))
        return false;
    // Only one axis is served per event, and the vertical one wins. The sign flips because a
    // positive wheel delta lowers the value: 120 moves the target down by 120.
    if (dy != 0) {
        if (m_useAnimation && m_verticalBar)
            m_verticalBar->scrollValue(-dy, true);
        else
            m_verticalEngine->wheelEvent(event);
    } else if (dx != 0) {
        if (m_useAnimation && m_horizontalBar)
            m_horizontalBar->scrollValue(-dx, true);
        else
            m_horizontalEngine->wheelEvent(event);
    }
    event->accept();
    // Returning true keeps the viewport from handling the same event and scrolling a second time.
    return true;
}

} // namespace LumoraQt
