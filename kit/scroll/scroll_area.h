// The kit's scroll areas: QScrollArea with overlay bars and smooth wheel scrolling.
#pragma once

#include "kit/scroll/smooth_scroll_delegate.h"

#include <QEasingCurve>
#include <QScrollArea>

namespace LumoraQt {

// Frameless, widget-resizable, with a SmoothScrollDelegate (frame engine) that lives as long as
// the area. The scroll-bar policies steer the overlay bars: only AlwaysOff hides one for good.
class ScrollArea : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::ScrollBar *vScrollBar READ vScrollBar)
    Q_PROPERTY(LumoraQt::ScrollBar *hScrollBar READ hScrollBar)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelagate READ scrollDelagate)
public:
    explicit ScrollArea(QWidget *parent = nullptr);

    ScrollBar *verticalLumoraScrollBar() const { return m_verticalBar; }
    ScrollBar *vScrollBar() const { return m_verticalBar; }
    ScrollBar *horizontalLumoraScrollBar() const { return m_horizontalBar; }
    ScrollBar *hScrollBar() const { return m_horizontalBar; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    SmoothScrollDelegate *scrollDelagate() const { return m_scrollDelegate; }
    QMargins viewportMargins() const { return QScrollArea::viewportMargins(); }

public Q_SLOTS:
    // A content widget set after enableTransparentBackground gets the same treatment.
    void setWidget(QWidget *widget);
    // Marks the area, its viewport and its content "transparent" for the sheets.
    void enableTransparentBackground(bool enabled = true);
    void setViewportMargins(int left, int top, int right, int bottom);
    void setViewportMargins(const QMargins &margins);
    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);
    void setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy);

protected:
    // Replaces the delegate (and its bars) with another one; used by SmoothScrollArea.
    void replaceDelegate(SmoothScrollDelegate *delegate);

private:
    void applyTransparency(QWidget *widget, bool enabled);

    QPointer<ScrollBar> m_verticalBar;
    QPointer<ScrollBar> m_horizontalBar;
    SmoothScrollDelegate *m_scrollDelegate = nullptr;
    bool m_transparentSet = false;
    bool m_transparent = false;
};

// Scrolls in one direction only. A horizontal area turns vertical wheel turns sideways; a
// vertical one leaves the left and right keys to its parent.
class SingleDirectionScrollArea : public ScrollArea {
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
public:
    explicit SingleDirectionScrollArea(QWidget *parent = nullptr);
    SingleDirectionScrollArea(Qt::Orientation orientation, QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }

public Q_SLOTS:
    void setOrientation(Qt::Orientation orientation);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updatePolicies();

    Qt::Orientation m_orientation = Qt::Vertical;
};

// Wheel notches drive the overlay bars' value animation instead of the frame engines.
class SmoothScrollArea : public ScrollArea {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *delegate READ delegate)
public:
    explicit SmoothScrollArea(QWidget *parent = nullptr);

    SmoothScrollDelegate *delegate() const { return m_delegate; }
    // 0 and OutCubic when the bar is gone.
    int scrollAnimationDuration(Qt::Orientation orientation) const;
    QEasingCurve::Type scrollAnimationEasing(Qt::Orientation orientation) const;

public Q_SLOTS:
    void setScrollAnimation(Qt::Orientation orientation, int durationMs,
                            QEasingCurve::Type easing = QEasingCurve::OutCubic);

private:
    SmoothScrollBar *bar(Qt::Orientation orientation) const;

    SmoothScrollDelegate *m_delegate = nullptr;
};

} // namespace LumoraQt
