/*
 * Builds scroll areas whose native bars stay switched off while overlay bars, supplied by a
 * SmoothScrollDelegate, are the ones shown. The base class installs one delegate and a derived
 * class can swap it through replaceDelegate, which also refreshes the bar pointers that the policy
 * setters and animation settings go through. A policy lives in the bar, not in the area, so it has
 * to be set again after a swap. Transparency is remembered by the area, so content set later still
 * gets it.
 */
#include "kit/scroll/scroll_area.h"

#include "kit/style_sheet.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace LumoraQt {

// ---- ScrollArea ----

ScrollArea::ScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    replaceDelegate(new SmoothScrollDelegate(this, false));
    LumoraStyleSheet::setRole(this, QStringLiteral("ScrollArea"));
}

void ScrollArea::replaceDelegate(SmoothScrollDelegate *delegate)
{
    // Deleting the old delegate deletes its two bars; the native bars stay hidden.
    if (m_scrollDelegate && m_scrollDelegate != delegate)
        delete m_scrollDelegate;
    m_scrollDelegate = delegate;
    // The bar pointers are read anew because the old bars go with the old delegate. A null
    // delegate leaves them null, which the policy setters allow for.
    m_verticalBar = delegate ? delegate->verticalScrollBar() : nullptr;
    m_horizontalBar = delegate ? delegate->horizontalScrollBar() : nullptr;
}

void ScrollArea::setWidget(QWidget *widget)
{
    QScrollArea::setWidget(widget);
    // Without an earlier enableTransparentBackground call the content keeps its own fill; a
    // remembered false is applied too.
    if (m_transparentSet && widget)
        applyTransparency(widget, m_transparent);
}

void ScrollArea::applyTransparency(QWidget *widget, bool enabled)
{
    // A plain QWidget draws a style sheet background only with this attribute. The property is set
    // before polish so that selectors testing it meet the new value.
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setAutoFillBackground(!enabled);
    widget->setProperty("transparent", enabled);
    LumoraStyleSheet::polish(widget);
}

void ScrollArea::enableTransparentBackground(bool enabled)
{
    m_transparent = enabled;
    m_transparentSet = true;
    applyTransparency(this, enabled);
    if (QWidget *port = viewport())
        applyTransparency(port, enabled);
    if (QWidget *content = widget())
        applyTransparency(content, enabled);
}

void ScrollArea::setViewportMargins(int left, int top, int right, int bottom)
{
    QScrollArea::setViewportMargins(left, top, right, bottom);
}

void ScrollArea::setViewportMargins(const QMargins &margins)
{
    QScrollArea::setViewportMargins(margins);
}

void ScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    // The native bar is off whatever the caller asks. AsNeeded and AlwaysOn come out the same
    // here: the overlay bar is merely not forced hidden.
    QScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_verticalBar)
        m_verticalBar->setForceHidden(policy == Qt::ScrollBarAlwaysOff);
}

void ScrollArea::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    QScrollArea::setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_horizontalBar)
        m_horizontalBar->setForceHidden(policy == Qt::ScrollBarAlwaysOff);
}

// ---- SingleDirectionScrollArea ----

SingleDirectionScrollArea::SingleDirectionScrollArea(QWidget *parent)
    : SingleDirectionScrollArea(Qt::Vertical, parent)
{
}

SingleDirectionScrollArea::SingleDirectionScrollArea(Qt::Orientation orientation, QWidget *parent)
    : ScrollArea(parent)
    , m_orientation(orientation)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("SingleDirectionScrollArea"));
    updatePolicies();
}

void SingleDirectionScrollArea::updatePolicies()
{
    // Both policies are set each time, so that a change of orientation also brings back the bar
    // hidden before.
    if (m_orientation == Qt::Vertical) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void SingleDirectionScrollArea::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    updatePolicies();
}

void SingleDirectionScrollArea::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    if (m_orientation != Qt::Horizontal || !bar) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // A sideways turn wins; without one the vertical turn is used. An angle of +120 takes a bar at
    // 300 to 180, and setValue keeps the result in range.
    int delta = event->angleDelta().x();
    if (delta == 0)
        delta = event->angleDelta().y();
    if (delta == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    bar->setValue(bar->value() - delta);
    event->accept();
}

void SingleDirectionScrollArea::keyPressEvent(QKeyEvent *event)
{
    // An ignored key event travels on to the parent, so an outer horizontal area can use these
    // keys.
    if (m_orientation == Qt::Vertical && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        event->ignore();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

// ---- SmoothScrollArea ----

SmoothScrollArea::SmoothScrollArea(QWidget *parent)
    : ScrollArea(parent)
{
    // The base constructor's delegate is still in place here; replaceDelegate deletes it and takes
    // over the new one's bars.
    m_delegate = new SmoothScrollDelegate(this, true);
    replaceDelegate(m_delegate);
    LumoraStyleSheet::setRole(this, QStringLiteral("SmoothScrollArea"));
}

SmoothScrollBar *SmoothScrollArea::bar(Qt::Orientation orientation) const
{
    ScrollBar *bar = orientation == Qt::Vertical ? vScrollBar() : hScrollBar();
    return qobject_cast<SmoothScrollBar *>(bar);
}

void SmoothScrollArea::setScrollAnimation(Qt::Orientation orientation, int durationMs, QEasingCurve::Type easing)
{
    if (SmoothScrollBar *smooth = bar(orientation))
        smooth->setScrollAnimation(durationMs, easing);
}

int SmoothScrollArea::scrollAnimationDuration(Qt::Orientation orientation) const
{
    const SmoothScrollBar *smooth = bar(orientation);
    return smooth ? smooth->scrollAnimationDuration() : 0;
}

QEasingCurve::Type SmoothScrollArea::scrollAnimationEasing(Qt::Orientation orientation) const
{
    const SmoothScrollBar *smooth = bar(orientation);
    return smooth ? smooth->scrollAnimationEasing() : QEasingCurve::OutCubic;
}

} // namespace LumoraQt
