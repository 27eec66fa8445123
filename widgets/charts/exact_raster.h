#pragma once

// Antialiased lines along an axis and antialiased rectangles with the very pixels QPainter's raster
// engine gives them, for less: the engine blends a 1 px stroke pixel by pixel and every rectangle
// through its general rasterizer, which a plot's grid of long lines and the thousands of segments
// of its traces pay for on every paint. Only what the engine is known to do exactly so is done
// here; anything else is left to the painter.

#include <QtGlobal>

class QColor;
class QImage;
class QLineF;
class QPainter;
class QPoint;
class QPointF;
class QRectF;
class QSize;

namespace tmsl {

// True when painter draws on a 32-bit raster image (premultiplied ARGB or RGB) antialiased, fully
// opaque, composing source over, with a transform that only shifts by whole pixels: the painting
// the functions below repeat exactly. Then shift receives that shift and deviceSize the image's size.
bool exactRasterTarget(QPainter *painter, QPointF *shift, QSize *deviceSize);

// Draws line in color as painter->drawLine would with QPen(color, 1.0) and antialiasing. Lines
// along no axis, shorter than a pixel or reaching outside the device, colours whose blend the
// fills cannot repeat exactly, and painters that are no exact raster target are drawn with that
// pen. The painter's pen and brush are left as they were.
void drawAxisLine(QPainter *painter, const QLineF &line, const QColor &color);

// Blends rects into image as an exact raster target's painter shifted by shift, without a pen and
// with a brush of color, draws them with drawRects on its device, whose pixel origin is pixel
// (0, 0) of image. The result is exact while every rectangle lies within both the device and
// image; pixels outside image are left out.
void fillRectsExactly(QImage *image, const QPoint &origin, const QPointF &shift, const QRectF *rects,
                      qsizetype count, const QColor &color);

} // namespace tmsl
