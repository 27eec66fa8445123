#pragma once

// Private to the design page's files: the canvas view with Ctrl+wheel zoom, middle-button pan and
// a right-click hook, and the icon engine that draws an icon mirrored (the Redo icon is the Undo
// icon turned around).

#include <QCursor>
#include <QGraphicsView>
#include <QIcon>
#include <QIconEngine>
#include <QPoint>
#include <QPointF>

#include <functional>

namespace tmsl {

class DesignView : public QGraphicsView {
    Q_OBJECT
public:
    // Zoom steps of the wheel; a step that would leave the open range (minimumScale, maximumScale)
    // is refused whole.
    static constexpr double wheelZoomFactor = 1.1;
    static constexpr double minimumScale = 0.2;
    static constexpr double maximumScale = 4.0;

    explicit DesignView(QGraphicsScene *scene, QWidget *parent = nullptr);
    ~DesignView() override;

    bool isPanning() const { return panning; }

    // Receives the global position of a right click and the same point on the scene. Without it
    // the view handles context menus as any graphics view does.
    std::function<void(const QPoint &globalPos, const QPointF &scenePos)> contextMenuHandler;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void endPan();

    bool panning = false;
    // Whether the viewport had a cursor of its own when the pan began: without one it goes back
    // to inheriting its cursor rather than keeping a fixed arrow.
    bool hadCursor = false;
    QPoint panOrigin;
    QCursor savedCursor;
};

// Draws the source icon mirrored about the vertical centre line of the target rectangle.
class MirroredIconEngine : public QIconEngine {
public:
    explicit MirroredIconEngine(const QIcon &source);
    ~MirroredIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    QIcon source;
};

} // namespace tmsl
