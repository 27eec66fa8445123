#pragma once
// What the hosts of a canvas's layers (runtime/layer_repaint.h) agree on: where a widget is painted
// within the canvas and whether it can be painted alone over what lies below it.

#include <QRect>

class QWidget;

namespace tmsl {

// The rectangle of widget that can be painted, in the coordinates of canvas: its own rectangle
// within those of all its parents up to canvas. widget must lie inside canvas.
QRect layerPaintedRect(const QWidget *widget, const QWidget *canvas);

// Whether a widget painted after widget (a later sibling of it or of a parent up to canvas) reaches
// into rect, given in the coordinates of canvas.
bool layerCoveredWithin(const QWidget *widget, const QWidget *canvas, const QRect &rect);

// Whether widget, inside canvas, can be a layer: shown, with its updates on, no effect or mask on
// it or its parents up to canvas (they change how it and what it holds are painted), something of
// it painted, and nothing painted over it.
bool layerQualifies(const QWidget *widget, const QWidget *canvas);

} // namespace tmsl
