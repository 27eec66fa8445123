#include "studio/design_view.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

namespace tmsl {

DesignView::DesignView(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    // Moves without a button reach the viewport only while it tracks the mouse (the scene turns
    // tracking on only once an item wants hover events); the move that finds a pan's release lost
    // must arrive on any canvas.
    viewport()->setMouseTracking(true);
}

DesignView::~DesignView() = default;

void DesignView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        // A middle press with another button held starts nothing, but is still not passed on:
        // the scene would take it for a click.
        if (!panning && event->buttons() == Qt::MiddleButton) {
            panning = true;
            panOrigin = event->position().toPoint();
            hadCursor = viewport()->testAttribute(Qt::WA_SetCursor);
            savedCursor = viewport()->cursor();
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        event->accept();
        return;
    }
    if (panning) {
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void DesignView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!panning) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::MiddleButton)
        endPan();
    event->accept();
}

void DesignView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton || panning) {
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void DesignView::mouseMoveEvent(QMouseEvent *event)
{
    if (!panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // The release can be lost (the button let go outside the window, a grab taken meanwhile): the
    // first move without the button ends the pan instead of dragging the canvas along.
    if (!(event->buttons() & Qt::MiddleButton)) {
        endPan();
        event->accept();
        return;
    }
    const QPoint position = event->position().toPoint();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + panOrigin.x() - position.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + panOrigin.y() - position.y());
    panOrigin = position;
    event->accept();
}

void DesignView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const double factor = event->angleDelta().y() > 0 ? wheelZoomFactor : 1.0 / wheelZoomFactor;
    const double scaled = transform().m11() * factor;
    if (scaled > minimumScale && scaled < maximumScale)
        scale(factor, factor);
    // Also at a limit: a Ctrl turn never scrolls.
    event->accept();
}

void DesignView::contextMenuEvent(QContextMenuEvent *event)
{
    if (panning) {
        event->accept();
        return;
    }
    if (!contextMenuHandler) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    contextMenuHandler(event->globalPos(), mapToScene(event->pos()));
    event->accept();
}

void DesignView::endPan()
{
    panning = false;
    if (hadCursor)
        viewport()->setCursor(savedCursor);
    else
        viewport()->unsetCursor();
}

MirroredIconEngine::MirroredIconEngine(const QIcon &source) : source(source) {}

MirroredIconEngine::~MirroredIconEngine() = default;

void MirroredIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    painter->save();
    // left + right + 1 is the doubled centre line of the pixel rectangle, so the mirror image
    // covers the same pixels.
    painter->translate(rect.left() + rect.right() + 1, 0);
    painter->scale(-1, 1);
    source.paint(painter, rect, Qt::AlignCenter, mode, state);
    painter->restore();
}

QPixmap MirroredIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const QImage image = source.pixmap(size, mode, state).toImage();
    return QPixmap::fromImage(image.mirrored(true, false));
}

QIconEngine *MirroredIconEngine::clone() const
{
    return new MirroredIconEngine(source);
}

} // namespace tmsl
