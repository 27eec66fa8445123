#pragma once

// A 1 px antialiased line along the x or the y axis, as a few unantialiased rectangle fills that
// give the very pixels the raster engine gives the same line stroked with a 1 px square-cap pen.
// The engine blends such a stroke pixel by pixel, which a plot's grid of long lines pays for on
// every paint.

class QColor;
class QLineF;
class QPainter;

namespace tmsl {

// Draws line in color as painter->drawLine would with QPen(color, 1.0) and antialiasing. Lines
// along no axis, shorter than a pixel or reaching outside the device, colours whose blend the
// fills cannot repeat exactly, and painters that scale, rotate, shift by part of a pixel, paint
// translucent, compose otherwise or draw on anything but a 32-bit raster image are drawn with
// that pen. The painter's pen and brush are left as they were.
void drawAxisLine(QPainter *painter, const QLineF &line, const QColor &color);

} // namespace tmsl
