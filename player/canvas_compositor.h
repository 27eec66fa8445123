#pragma once
// The player's canvas in its scene: the surface's pixels kept in an image of the view's device
// pixels, and widgets whose look changes often (a display's value, a chart's plot) repainted over
// what lies below them instead of repainting every widget under them.

#include "runtime/layer_repaint.h"

#include <QGraphicsProxyWidget>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSet>
#include <QTransform>

class QGraphicsItem;
class QPainter;
class QWidget;

namespace tmsl {

// A layer waiting for a frame: the device pixels its repaint covers and what its last paint took
// (0 when unknown).
struct WaitingLayer {
    QRegion device;
    qint64 costNs = 0;
};

// Which of the waiting layers, in the order they asked, one frame paints within budgetNs: the
// first always, so each waits at most as many frames as layers wait before it; then every layer
// that touches one chosen, so none is shown half old and half new; then, in order, each that fits
// what is left of the budget and touches none left for later.
QList<bool> chooseFrameLayers(const QList<WaitingLayer> &waiting, qint64 budgetNs);

// Two images of the canvas in the device pixels of its cache: the backdrop, every widget but the
// layers, and the shown canvas, the backdrop with the layers painted over it. Qt's changes come as
// the proxy's exposed rectangles and are rendered into both; a layer's own change only repaints
// the layer (with what it holds) over the backdrop. A layer is a widget nothing else paints over,
// with no effect or mask on it or its parents, so that painting it over the backdrop gives the
// pixels a render of the whole canvas gives. A frame paints the layers in the order their changes
// came, up to a budget of their last paints' time; the others keep their pixels of the frame before
// and are painted first in the next frame, which is asked for at once. So every chart of a canvas
// changing at the same moment does not make one long frame.
class CanvasCompositor : public QObject, public LayerRepaintHost {
public:
    // canvas is the proxy's widget; the compositor adds its items to the proxy's scene.
    explicit CanvasCompositor(QGraphicsProxyWidget *proxy);
    ~CanvasCompositor() override;

    bool takesRepaint(QWidget *widget) override;
    void repaintLayer(QWidget *widget) override;

    // The canvas as shown, in the device pixels of the view; null before the first frame.
    const QImage &shownImage() const { return m_shown; }
    // Canvas coordinates to the pixels of shownImage.
    QTransform imageTransform() const { return m_canvasToImage; }
    // The widgets repainted over the backdrop, in painting order.
    QList<QWidget *> layers() const;

    // The proxy's paint: Qt's changes, the rectangles the painter of the proxy's cache is clipped to.
    void renderChanges(QPainter *cachePainter);
    // The view's paint over the proxy: the layers' pending repaints, then the shown canvas.
    void show(QPainter *viewPainter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *canvas() const;
    bool qualifies(const QWidget *widget) const;
    QRegion deviceRegionOf(const QWidget *widget) const;
    QRegion logicalRegion(const QRegion &device) const;
    void dropUnqualifiedLayers();
    static void copyRects(QImage &to, const QImage &from, const QRegion &device);
    void beginScratch(QPainter &painter) const;
    void renderBackdrop(const QRegion &device);
    void compose(const QRegion &device);
    // The part of the pending layers' region that waits for the next frame.
    QRegion deferredRegion();
    void noteLayerCosts(const QSet<const QWidget *> &layers, qint64 renderEndNs);

    QPointer<QGraphicsProxyWidget> m_proxy;
    const QWidget *m_canvasKey;
    QGraphicsItem *m_overlay = nullptr;
    QList<QPointer<QWidget>> m_layers;
    QImage m_backdrop;
    QImage m_shown;
    // Where renders go before their region is copied out.
    QImage m_scratch;
    QTransform m_canvasToImage;
    int m_renderHints = 0;
    // Device pixels of the layers still to compose, and of new layers whose backdrop still shows them.
    QRegion m_pendingCompose;
    QRegion m_pendingBackdrop;
    // While the layers are composed: the widgets whose own paint is left out.
    QSet<const QWidget *> m_silent;
    // Layers with a repaint still to compose, in the order they asked for it.
    QList<QPointer<QWidget>> m_waiting;
    // Nanoseconds each layer's paint took when it was last composed.
    QHash<const QWidget *, qint64> m_layerCostNs;
    // While the layers are composed: when each widget's paint event came, in painting order.
    QList<QPair<qint64, const QWidget *>> m_paintStarts;
    // The layers this frame paints for their own change, whose paints tell their costs.
    QSet<const QWidget *> m_asked;
    bool m_nextFrameAsked = false;
};

} // namespace tmsl
