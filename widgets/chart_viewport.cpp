/*
 * Turns mouse input over the plot into either a cursor placement or a pan by the kit. A left press
 * in the area is passed to the kit and also remembered as a possible click; a move beyond the drag
 * distance hands the gesture over as a pan, while a release before that places the cursor. A press
 * on the cursor line is kept from the kit and moves the line instead. draggingCursor and
 * pressedInPlot carry this decision between the handlers, and drawing, hit test and placement
 * share the geometry of plotArea.
 */
#include "widgets/chart_viewport.h"

#include "runtime/hmi_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

namespace tmsl {

namespace {

// QRectF::contains normalises a negative size, so the area of a widget smaller than its margins
// would hold points outside it; such an area holds nothing.
bool chartAreaHolds(const QRectF &area, const QPointF &point)
{
    // At 60 px wide without value tags the width is 60 − 58 − 18 = −16, which contains would read
    // as x 42 to 58.
    return area.width() > 0.0 && area.height() > 0.0 && area.contains(point);
}

// Both palettes need eight entries because chartSeriesColor wraps at 8. The missing alpha byte
// does no harm: QColor::fromRgb ignores it and gives an opaque colour.
constexpr std::array<QRgb, 8> lightChartPalette{0x0078D4, 0xF44336, 0x4CAF50, 0xFF9800,
                                                0x9C27B0, 0x00BCD4, 0x795548, 0x607D8B};
constexpr std::array<QRgb, 8> darkChartPalette{0x4AA3DF, 0xFF7069, 0x81C784, 0xFFB74D,
                                               0xCE93D8, 0x4DD0E1, 0xBCAAA4, 0xB0BEC5};

} // namespace

ChartViewport::ChartViewport(QWidget *parent) : LumoraQt::RealtimePlotWidget(parent)
{
    setMinimumSize(1, 1);
    setLegendVisible(false);
    setValueTagsVisible(false);
}

QRectF ChartViewport::plotArea() const
{
    const double right = areValueTagsVisible() ? 58.0 : 18.0;
    // A 400 × 300 widget without value tags gets a 324 × 240 area.
    return QRectF(58.0, 18.0, width() - 58.0 - right, height() - 18.0 - 42.0);
}

double ChartViewport::toPixelX(double x, const QRectF &area) const
{
    // Not clamped: an x outside the range gives a column outside the area. With left 58, width 324
    // and range 0 to 10, x 2.5 gives 58 + 81 = 139.
    return area.left() + area.width() * (x - xMinimum()) / std::max(xMaximum() - xMinimum(), 1e-6);
}

void ChartViewport::drawCursor(QPainter *painter, const QRectF &area, const QColor &color) const
{
    if (!cursorVisible || cursorX < xMinimum() || cursorX > xMaximum())
        return;
    painter->setPen(QPen(QBrush(color), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    const double p = toPixelX(cursorX, area);
    painter->drawLine(QPointF(p, area.top()), QPointF(p, area.top() + area.height()));
}

bool ChartViewport::onCursor(const QPointF &point) const
{
    const QRectF area = plotArea();
    return cursorVisible && chartAreaHolds(area, point) && std::abs(point.x() - toPixelX(cursorX, area)) <= 4.0;
}

void ChartViewport::placeCursor(double pixelX)
{
    const QRectF area = plotArea();
    // A drag past an edge pins the cursor there: in an area from 58 to 382, pixel 500 becomes 382
    // and selects xMaximum.
    const double p = std::min(area.left() + area.width(), std::max(area.left(), pixelX));
    // An area of one pixel or less has no width to divide by.
    const double f = area.width() > 1.0 ? (p - area.left()) / area.width() : p - area.left();
    cursorX = xMinimum() + f * (xMaximum() - xMinimum());
    cursorVisible = true;
    update();
    if (cursorMoved)
        cursorMoved(cursorX);
}

void ChartViewport::hideCursor()
{
    cursorVisible = false;
    // Otherwise the next move with the button still held would place the cursor again.
    draggingCursor = false;
    update();
}

void ChartViewport::mousePressEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    // A grab of the cursor line must not start the kit's pan underneath it.
    if (event->button() == Qt::LeftButton && onCursor(position)) {
        draggingCursor = true;
        event->accept();
        return;
    }
    RealtimePlotWidget::mousePressEvent(event);
    // Another button pressed during a pending click clears the flag, so that click no longer
    // places the cursor.
    pressedInPlot = event->button() == Qt::LeftButton && chartAreaHolds(plotArea(), position);
    pressPos = position;
}

void ChartViewport::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    if (event->buttons() & Qt::LeftButton) {
        if (draggingCursor) {
            placeCursor(position.x());
            event->accept();
            return;
        }
        if (!pressedInPlot) {
            RealtimePlotWidget::mouseMoveEvent(event);
            return;
        }
        // A hand that trembles during a click must not pan; the kit pans from its own press
        // point once the move is a real drag.
        const double moved = std::abs(position.x() - pressPos.x()) + std::abs(position.y() - pressPos.y());
        // The distance is the sum of both axes: with a limit of 10, a move of 6 and 3 is held back
        // and one of 6 and 4 pans.
        if (QApplication::startDragDistance() > moved) {
            event->accept();
            return;
        }
        pressedInPlot = false;
        RealtimePlotWidget::mouseMoveEvent(event);
        return;
    }
    // Without the left button held neither gesture can be going on, so flags left by a release
    // that never arrived here are dropped.
    draggingCursor = false;
    pressedInPlot = false;
    if (event->buttons() != Qt::NoButton) {
        RealtimePlotWidget::mouseMoveEvent(event);
        return;
    }
    if (onCursor(position))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
    RealtimePlotWidget::mouseMoveEvent(event);
}

void ChartViewport::mouseReleaseEvent(QMouseEvent *event)
{
    if (draggingCursor) {
        // The kit never saw the press that began this drag, so it does not get the release either.
        // Releasing another button leaves the drag running.
        if (event->button() == Qt::LeftButton) {
            draggingCursor = false;
            event->accept();
            return;
        }
        pressedInPlot = false;
        RealtimePlotWidget::mouseReleaseEvent(event);
        return;
    }
    if (pressedInPlot && event->button() == Qt::LeftButton) {
        pressedInPlot = false;
        // The kit finishes its own press before the cursor moves and cursorMoved runs.
        RealtimePlotWidget::mouseReleaseEvent(event);
        placeCursor(event->position().x());
        return;
    }
    pressedInPlot = false;
    RealtimePlotWidget::mouseReleaseEvent(event);
}

void ChartViewport::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && chartAreaHolds(plotArea(), event->position())) {
        // The first click of the pair has already placed the cursor; with the flag cleared, the
        // release that ends the double-click cannot place it again.
        pressedInPlot = false;
        hideCursor();
        if (cursorCleared)
            cursorCleared();
    }
    RealtimePlotWidget::mouseDoubleClickEvent(event);
}

QColor chartSeriesColor(int index)
{
    const auto &palette = isDarkTheme() ? darkChartPalette : lightChartPalette;
    // The remainder of a negative number is negative in C++, hence the second step: −1 gives −1 +
    // 8 = 7, and 9 gives 1.
    const int slot = ((index % 8) + 8) % 8;
    return QColor::fromRgb(palette[std::size_t(slot)]);
}

} // namespace tmsl
