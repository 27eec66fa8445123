// Smooth wheel scrolling for any scroll area: overlay bars in place of the native ones, and each
// wheel notch spread over several frames (or run through the overlay bar's value animation).
#pragma once

#include "kit/scroll/scroll_bar.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <deque>

class QAbstractScrollArea;
class QWheelEvent;

namespace LumoraQt {

// The curve that distributes one wheel notch over the frames.
enum class SmoothMode { NoSmooth = 0, Constant = 1, Linear = 2, Quadratic = 3, Cosine = 4 };

// Spreads wheel notches over frames of 16 ms and feeds the pieces to the area's native bar of
// one orientation as synthetic wheel events. Deltas that are not whole notches, and every delta
// in NoSmooth mode, go to the native bar unchanged.
class SmoothScrollEngine : public QObject {
    Q_OBJECT
public:
    SmoothScrollEngine(QAbstractScrollArea *area, Qt::Orientation orientation, QObject *parent = nullptr);

    SmoothMode smoothMode() const { return m_smoothMode; }
    void setSmoothMode(SmoothMode mode) { m_smoothMode = mode; }
    Qt::Orientation orientation() const { return m_orientation; }
    bool isRunning() const { return m_timer.isActive(); }
    int stepsTotal() const { return m_stepsTotal; }
    QTimer *timer() { return &m_timer; }

    void wheelEvent(QWheelEvent *event);
    // One frame: the sum of every queued notch's share; public so a caller can drive frames.
    void step();

private:
    struct QueuedNotch {
        double delta;
        int stepsLeft;
    };
    double share(const QueuedNotch &notch) const;

    QPointer<QAbstractScrollArea> m_area;
    Qt::Orientation m_orientation;
    SmoothMode m_smoothMode = SmoothMode::Linear;
    QTimer m_timer;
    std::deque<QueuedNotch> m_queue;
    QPoint m_lastWheelPos;
    QPoint m_lastWheelGlobalPos;
    int m_fps = 60;
    int m_duration = 400;
    int m_stepsTotal = 0;
    double m_stepRatio = 1.5;
};

// Lives as a child of its area from construction: hides the native bars, lays a SmoothScrollBar
// over the area for each orientation asked for and takes the viewport's wheel events. Control +
// wheel and a wheel at the end of the range are left to the viewport, so zooming and enclosing
// areas work.
class SmoothScrollDelegate : public QObject {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::SmoothScrollBar *vScrollBar READ vScrollBar)
    Q_PROPERTY(LumoraQt::SmoothScrollBar *hScrollBar READ hScrollBar)
    Q_PROPERTY(LumoraQt::SmoothMode smoothMode READ smoothMode WRITE setSmoothMode)
public:
    // The bar of an orientation left out of overlayBars is built force-hidden when it is first
    // asked for, so an area that never shows it does not build it; until then its wheel scrolls
    // smoothly through the native bar all the same.
    SmoothScrollDelegate(QAbstractScrollArea *area, bool useAnimation = false,
                         Qt::Orientations overlayBars = Qt::Horizontal | Qt::Vertical);
    ~SmoothScrollDelegate() override;

    // Null once destroyed.
    SmoothScrollBar *verticalScrollBar() const { return overlayBar(Qt::Vertical); }
    SmoothScrollBar *vScrollBar() const { return overlayBar(Qt::Vertical); }
    SmoothScrollBar *horizontalScrollBar() const { return overlayBar(Qt::Horizontal); }
    SmoothScrollBar *hScrollBar() const { return overlayBar(Qt::Horizontal); }
    SmoothScrollEngine *verticalEngine() const { return m_verticalEngine; }
    SmoothScrollEngine *horizontalEngine() const { return m_horizontalEngine; }
    bool usesAnimation() const { return m_useAnimation; }
    SmoothMode smoothMode() const { return m_smoothMode; }
    void setSmoothMode(LumoraQt::SmoothMode mode);

    bool eventFilter(QObject *watched, QEvent *event) override;
    // True when the event was consumed.
    bool handleWheelEvent(QWheelEvent *event);

private:
    void setupScrollArea();
    void setupItemView();
    // The bar of the orientation, built now when it was left for later.
    SmoothScrollBar *overlayBar(Qt::Orientation orientation) const;
    void buildBar(Qt::Orientation orientation);
    // True when a wheel delta along the orientation points past the end of the range, as the
    // overlay bar sees it, or the native bar where no overlay was built.
    bool atRangeEnd(Qt::Orientation orientation, int delta) const;

    QPointer<QAbstractScrollArea> m_area;
    // Compared as a plain widget: its events still arrive while the area is being destroyed.
    QPointer<QWidget> m_viewport;
    bool m_useAnimation;
    SmoothMode m_smoothMode = SmoothMode::Linear;
    QPointer<SmoothScrollBar> m_verticalBar;
    QPointer<SmoothScrollBar> m_horizontalBar;
    SmoothScrollEngine *m_verticalEngine = nullptr;
    SmoothScrollEngine *m_horizontalEngine = nullptr;
    Qt::Orientations m_builtBars;
};

} // namespace LumoraQt
