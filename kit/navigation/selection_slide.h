// The one slide of the kit's selection marks: the navigation panel's indicator runs it
// vertically, the pivot's underline horizontally. Pure functions of the start and end
// rectangles and the time, so a step can be checked without widgets.
#pragma once

#include <QEasingCurve>
#include <QRect>
#include <QRectF>

namespace LumoraQt {

constexpr int stretchSlideDuration = 600;
constexpr int pointToPointSlideDuration = 187;

// The rectangle ms milliseconds (clamped to 0..600) into a slide along the orientation. On one
// column (vertical) or row (horizontal) the mark stretches until both rectangles are covered at
// ms 200, then shrinks onto the end rectangle keeping the start size; off that line it grows
// into the end rectangle from the edge facing the start.
QRectF stretchSlideRect(const QRectF &start, const QRectF &end, int ms, Qt::Orientation orientation);

// Size kept, position interpolated; t already follows pointToPointSlideCurve().
QRectF pointToPointSlideRect(const QRectF &start, const QRectF &end, double t);

// The curve of the 187 ms point-to-point slide: a cubic Bezier through (0.55, 0.55), (0, 1).
QEasingCurve pointToPointSlideCurve();

// Whole pixels the way widget geometry takes them: x and y rounded, the size rounded after
// adding half of what rounding x or y moved.
QRect slideRectToPixels(const QRectF &rect);

} // namespace LumoraQt
