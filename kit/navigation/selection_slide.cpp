#include "kit/navigation/selection_slide.h"

#include <algorithm>
#include <cmath>

namespace LumoraQt {

namespace {

QEasingCurve slideBezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

QRectF slideTransposed(const QRectF &rect)
{
    return {rect.y(), rect.x(), rect.height(), rect.width()};
}

// The vertical slide; the horizontal one runs it on transposed rectangles.
QRectF slideVertical(const QRectF &s, const QRectF &e, int ms)
{
    if (std::abs(s.x() - e.x()) >= 1) {
        static const QEasingCurve growCurve(QEasingCurve::OutQuint);
        const double v = growCurve.valueForProgress(std::clamp(ms / 600.0, 0.0, 1.0));
        const double y0 = s.y() < e.y() ? e.y() : e.y() + e.height();
        return {e.x(), y0 + (e.y() - y0) * v, e.width(), e.height() * v};
    }
    const double dy = e.y() - s.y();
    const double covered = std::abs(dy) + s.height();
    const bool down = e.y() > s.y();
    double x = s.x();
    double y = s.y();
    double height = 0;
    if (ms < 200) {
        static const QEasingCurve stretchCurve = slideBezier({0.9, 0.1}, {1.0, 0.2});
        const double u = stretchCurve.valueForProgress(std::max(0, ms) / 200.0);
        height = s.height() + u * (covered - s.height());
        if (!down) {
            y = s.y() + dy * u;
            x = s.x() + (e.x() - s.x()) * u;
        }
    } else {
        static const QEasingCurve shrinkCurve = slideBezier({0.1, 0.9}, {0.2, 1.0});
        const double u = shrinkCurve.valueForProgress(std::min(1.0, (ms - 200) / 400.0));
        height = covered + (s.height() - covered) * u;
        if (down) {
            y = s.y() + dy * u;
            x = s.x() + (e.x() - s.x()) * u;
        } else {
            x = e.x();
            y = e.y();
        }
    }
    return {x, y, s.width(), height};
}

} // namespace

QRectF stretchSlideRect(const QRectF &start, const QRectF &end, int ms, Qt::Orientation orientation)
{
    ms = std::clamp(ms, 0, stretchSlideDuration);
    if (orientation == Qt::Vertical)
        return slideVertical(start, end, ms);
    return slideTransposed(slideVertical(slideTransposed(start), slideTransposed(end), ms));
}

QRectF pointToPointSlideRect(const QRectF &start, const QRectF &end, double t)
{
    return {start.x() + (end.x() - start.x()) * t, start.y() + (end.y() - start.y()) * t, start.width(),
            start.height()};
}

QEasingCurve pointToPointSlideCurve()
{
    return slideBezier({0.55, 0.55}, {0.0, 1.0});
}

QRect slideRectToPixels(const QRectF &rect)
{
    const int x = qRound(rect.x());
    const int y = qRound(rect.y());
    return {x, y, qRound(rect.width() + (rect.x() - x) / 2), qRound(rect.height() + (rect.y() - y) / 2)};
}

} // namespace LumoraQt
