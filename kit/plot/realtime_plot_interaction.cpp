// The plot's gestures: legend clicks, left-button pan, right-button zoom drag, wheel zoom, the
// crosshair under the mouse, the double click that restores automatic ranges, and the context
// menu.
#include "kit/realtime_plot_widget.h"

#include "kit/menu/checkable_menu.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

namespace {

// The zoom factor of a drag distance: 1 % a pixel, so a drag back to the press point restores
// the ranges, limited so one drag can neither collapse nor explode them.
double plotGestureZoomFactor(double distance)
{
    return std::clamp(std::pow(1.01, distance), 0.02, 50.0);
}

// QRectF::contains normalises a negative size, so the plot area of a widget too small for its
// margins would take points outside it; such an area contains nothing.
bool plotGestureInside(const QRectF &area, const QPointF &position)
{
    return area.width() > 0.0 && area.height() > 0.0 && area.contains(position);
}

} // namespace

void RealtimePlotWidget::releaseGestureGrab()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void RealtimePlotWidget::mousePressEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    if (event->button() == Qt::LeftButton) {
        for (int index = 0; index < m_legendHitAreas.size(); ++index) {
            if (m_legendHitAreas.at(index).contains(position)) {
                setSeriesVisible(index, !isSeriesVisible(index));
                event->accept();
                return;
            }
        }
    }
    const QRectF area = plotRect();
    InteractionState &state = m_interaction;
    if (event->button() == Qt::RightButton && plotGestureInside(area, position)) {
        state.zoomPending = true;
        state.zoomDragging = false;
        state.suppressNextContextMenu = false;
        state.zoomPressPosition = position;
        shownRanges(&state.zoomStartXMinimum, &state.zoomStartXMaximum, &state.zoomStartYMinimum,
                    &state.zoomStartYMaximum);
        const QPointF anchor = mapFromPlot(position, area, state.zoomStartXMinimum, state.zoomStartXMaximum,
                                           state.zoomStartYMinimum, state.zoomStartYMaximum);
        state.zoomAnchorX = anchor.x();
        state.zoomAnchorY = anchor.y();
        // The release must reach the plot even when the mouse leaves it while dragging.
        grabMouse();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && plotGestureInside(area, position)) {
        state.panning = true;
        state.panPressPosition = position;
        shownRanges(&state.panStartXMinimum, &state.panStartXMaximum, &state.panStartYMinimum,
                    &state.panStartYMaximum);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RealtimePlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    InteractionState &state = m_interaction;
    // A release lost on the way (another window took the mouse) ends the gesture here.
    if ((state.zoomPending || state.zoomDragging) && !(event->buttons() & Qt::RightButton)) {
        state.zoomPending = false;
        state.zoomDragging = false;
        releaseGestureGrab();
    }
    if (state.panning && !(event->buttons() & Qt::LeftButton))
        state.panning = false;

    if (state.zoomPending || state.zoomDragging) {
        const double dx = position.x() - state.zoomPressPosition.x();
        const double dy = position.y() - state.zoomPressPosition.y();
        if (!state.zoomDragging) {
            const double moved = std::abs(std::round(dx)) + std::abs(std::round(dy));
            if (moved <= 0.0 || moved < QApplication::startDragDistance()) {
                event->accept();
                return;
            }
            state.zoomDragging = true;
            state.suppressNextContextMenu = true;
        }
        const double fx = plotGestureZoomFactor(-dx);
        const double fy = plotGestureZoomFactor(dy);
        const double ax = state.zoomAnchorX;
        const double ay = state.zoomAnchorY;
        setXRange(ax - (ax - state.zoomStartXMinimum) * fx, ax + (state.zoomStartXMaximum - ax) * fx);
        setYRange(ay - (ay - state.zoomStartYMinimum) * fy, ay + (state.zoomStartYMaximum - ay) * fy);
        event->accept();
        return;
    }

    const QRectF area = plotRect();
    if (state.panning) {
        double xShift = -(position.x() - state.panPressPosition.x());
        if (area.width() > 1.0)
            xShift /= area.width();
        xShift *= std::max(state.panStartXMaximum - state.panStartXMinimum, 1e-6);
        double yShift = position.y() - state.panPressPosition.y();
        if (area.height() > 1.0)
            yShift /= area.height();
        yShift *= std::max(state.panStartYMaximum - state.panStartYMinimum, 1e-6);
        setXRange(state.panStartXMinimum + xShift, state.panStartXMaximum + xShift);
        setYRange(state.panStartYMinimum + yShift, state.panStartYMaximum + yShift);
        event->accept();
        return;
    }

    if (!plotGestureInside(area, position)) {
        if (state.hoverActive) {
            state.hoverActive = false;
            update();
        }
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Followers of crosshairMoved get it even while the crosshair itself is hidden.
    state.hoverActive = true;
    state.hoverPosition = position;
    double xMinimum = 0.0;
    double xMaximum = 0.0;
    double yMinimum = 0.0;
    double yMaximum = 0.0;
    shownRanges(&xMinimum, &xMaximum, &yMinimum, &yMaximum);
    Q_EMIT crosshairMoved(mapFromPlot(position, area, xMinimum, xMaximum, yMinimum, yMaximum));
    update();
    event->accept();
}

void RealtimePlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    InteractionState &state = m_interaction;
    if (event->button() == Qt::LeftButton && state.panning) {
        state.panning = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && state.zoomPending && !state.zoomDragging) {
        state.zoomPending = false;
        releaseGestureGrab();
        // Platforms that send the context-menu event after the release must not open a second menu.
        state.suppressNextContextMenu = true;
        showContextMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && state.zoomDragging) {
        state.zoomPending = false;
        state.zoomDragging = false;
        releaseGestureGrab();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RealtimePlotWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && plotGestureInside(plotRect(), event->position())) {
        resetView();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void RealtimePlotWidget::wheelEvent(QWheelEvent *event)
{
    const QRectF area = plotRect();
    const int delta = event->angleDelta().y();
    if (delta == 0 || !plotGestureInside(area, event->position())) {
        QWidget::wheelEvent(event);
        return;
    }
    double xMinimum = 0.0;
    double xMaximum = 0.0;
    double yMinimum = 0.0;
    double yMaximum = 0.0;
    shownRanges(&xMinimum, &xMaximum, &yMinimum, &yMaximum);
    const double ax = mapFromPlot(event->position(), area, xMinimum, xMaximum, yMinimum, yMaximum).x();
    // One step per event whatever the delta: high-resolution wheels send many small ones.
    const double factor = delta > 0 ? 0.82 : 1.18;
    setXRange(ax - (ax - xMinimum) * factor, ax + (xMaximum - ax) * factor);
    event->accept();
}

void RealtimePlotWidget::contextMenuEvent(QContextMenuEvent *event)
{
    InteractionState &state = m_interaction;
    if (state.suppressNextContextMenu) {
        state.suppressNextContextMenu = false;
        event->accept();
        return;
    }
    if (!plotGestureInside(plotRect(), QPointF(event->pos()))) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // A right button still down decides on its release: a click opens the menu, a drag does not.
    if (!state.zoomPending && !state.zoomDragging)
        showContextMenu(event->globalPos());
    event->accept();
}

void RealtimePlotWidget::leaveEvent(QEvent *event)
{
    if (m_interaction.hoverActive) {
        m_interaction.hoverActive = false;
        update();
    }
    QWidget::leaveEvent(event);
}

// ---- Context menu ----

void RealtimePlotWidget::showContextMenu(const QPoint &globalPosition)
{
    auto *menu = new CheckableMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Every entry closes the menu before it runs, so an entry that opens a dialog finds it gone.
    const auto bind = [this, menu](QAction *action, auto &&run) {
        connect(action, &QAction::triggered, menu, &QWidget::close);
        connect(action, &QAction::triggered, this, run);
    };

    bind(menu->addAction(tr("View All")), [this] { showAllData(); });
    bind(menu->addAction(tr("Auto Range")), [this] { resetView(); });
    menu->addSeparator();

    auto *pointsMenu = new CheckableMenu(tr("Maximum visible points"), menu, MenuIndicatorType::Radio);
    auto *pointsGroup = new QActionGroup(pointsMenu);
    pointsGroup->setExclusive(true);
    for (const int count : {1000, 5000, 10000, 50000, 100000}) {
        QAction *action = pointsMenu->addCheckableAction(QString::number(count), count == m_maximumVisiblePoints);
        pointsGroup->addAction(action);
        bind(action, [this, count] { setMaximumVisiblePoints(count); });
    }
    menu->addMenu(pointsMenu);
    menu->addSeparator();

    bind(menu->addCheckableAction(tr("Auto-scroll X"), m_autoScroll), [this](bool checked) { setAutoScroll(checked); });
    bind(menu->addCheckableAction(tr("Auto Y Range"), m_autoYRange), [this](bool checked) { setAutoYRange(checked); });
    menu->addSeparator();

    bind(menu->addCheckableAction(tr("Grid"), m_gridVisible), [this](bool checked) { setGridVisible(checked); });
    bind(menu->addCheckableAction(tr("Fill under curves"), m_fillVisible),
         [this](bool checked) { setFillVisible(checked); });
    bind(menu->addCheckableAction(tr("Points"), m_pointsVisible), [this](bool checked) { setPointsVisible(checked); });
    bind(menu->addCheckableAction(tr("Crosshair"), m_crosshairVisible),
         [this](bool checked) { setCrosshairVisible(checked); });
    bind(menu->addCheckableAction(tr("Legend"), m_legendVisible), [this](bool checked) { setLegendVisible(checked); });
    menu->addSeparator();

    // A failed or cancelled export shows nothing.
    bind(menu->addAction(tr("Export CSV")), [this] { exportCsv(); });
    bind(menu->addAction(tr("Export image")), [this] { exportImage(); });

    menu->exec(globalPosition, true, MenuAnimationType::FadeInDropDown);
}

} // namespace LumoraQt
