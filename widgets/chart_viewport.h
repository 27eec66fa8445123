#pragma once

// The plot surface under the real-time chart and the digital timing chart: the kit's streaming
// plot with fixed margins and a vertical cursor line that a click places, a left drag moves and a
// double-click clears. The kit keeps its own pan, zoom, menu and view reset; the viewport only
// decides whether a left click places the cursor or starts a pan.

#include "kit/realtime_plot_widget.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>

class QMouseEvent;
class QPainter;

namespace tmsl {

class ChartViewport : public LumoraQt::RealtimePlotWidget {
    Q_OBJECT
public:
    // Minimum size 1 × 1; the kit's legend and value tags off (the owner shows its own header).
    explicit ChartViewport(QWidget *parent = nullptr);

    // The area the viewport's gestures and drawings use: left 58, top 18, right margin 58 with
    // the kit's value tags shown and 18 without, bottom margin 42. Subclasses may move it; every
    // operation here asks this function, never the kit's own plotRect().
    virtual QRectF plotArea() const;

    // The pixel column of a data x in the area, over the kit's current x range; a range narrower
    // than 1e-6 counts as 1e-6 wide.
    double toPixelX(double x, const QRectF &area) const;
    // The dashed 1-px cursor line from the area's top to its bottom in the colour; nothing while
    // the cursor is hidden or outside the x range. Leaves its pen set on the painter.
    void drawCursor(QPainter *painter, const QRectF &area, const QColor &color) const;
    // True when the shown cursor line is within 4 px of the point, inside the area.
    bool onCursor(const QPointF &point) const;
    // Puts the cursor at the pixel column, clamped to the area, shows it and then calls
    // cursorMoved with the new x.
    void placeCursor(double pixelX);
    // Hides the cursor and ends a cursor drag; calls nothing back.
    void hideCursor();

    // Set by the owner; called after every placement and after a double-click cleared the cursor.
    std::function<void(double)> cursorMoved;
    std::function<void()> cursorCleared;

    double cursorX = 0.0; // data x; meaningful only while cursorVisible
    bool cursorVisible = false;
    bool draggingCursor = false;
    bool pressedInPlot = false; // a left press in the area that has not turned into a pan yet
    QPointF pressPos;           // the last press that was not on the cursor line

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

// The default colour of the n-th curve or channel in the current theme: eight colours that
// repeat. A negative index counts back from the end of the palette instead of reading outside it.
QColor chartSeriesColor(int index);

} // namespace tmsl
