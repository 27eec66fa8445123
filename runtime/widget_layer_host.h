#pragma once
// The layers of a canvas shown as an ordinary child widget of a window that Qt paints the usual way
// (the designer's preview). Qt repaints everything under a changed widget; a layer here is marked
// opaque, so that Qt repaints it alone, and paints under itself the pixels of everything below it,
// kept in an image of its own that is rendered anew only after something below painted into it.

#include "runtime/layer_repaint.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPaintEvent;
class QWidget;

namespace tmsl {

// Something below a layer that changes only where the layer hides it (a widget below that repaints
// only a part under the layer) is not seen: it shows once the layer's backdrop is rendered again.
class WidgetLayerHost : public QObject, public LayerRepaintHost {
public:
    // Serves the widgets inside canvas, which is its parent.
    explicit WidgetLayerHost(QWidget *canvas);
    ~WidgetLayerHost() override;

    // Hosts the layers of the canvas's present window; call it once the canvas is in the window it
    // is shown in and its widgets are built.
    void attach();
    // Leaves every widget to Qt again and hosts nothing until the next attach.
    void detach();

    bool takesRepaint(QWidget *widget) override;
    void repaintLayer(QWidget *widget) override;

    // The widgets painted over their kept backdrop.
    QList<QWidget *> layers() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Layer {
        QPointer<QWidget> widget;
        // What lies below the widget, in its device pixels, and where in the window it was rendered.
        QImage backdrop;
        QRect renderedAt;
        // The pass of the window's paint in which the backdrop was rendered.
        quint64 renderedPass = 0;
        bool stale = true;
    };

    bool qualifies(const QWidget *widget) const;
    Layer *layerOf(const QWidget *widget);
    void adopt(QWidget *widget);
    void release(Layer &layer);
    void dropUnqualifiedLayers();
    void noteBelow(const QWidget *painted, const QPaintEvent *event);
    bool needsBackdrop(const Layer &layer) const;
    void paintBackdrop(Layer &layer, const QPaintEvent *event);
    void renderBackdrops();

    QPointer<QWidget> m_canvas;
    QPointer<QWidget> m_window;
    QList<Layer> m_layers;
    // Widgets that stopped being layers: how often, when last, and when one may be tried again.
    struct Declined {
        int times = 0;
        qint64 declinedAtMs = 0;
        qint64 retryAtMs = 0;
    };
    QHash<const QWidget *, Declined> m_declined;
    QElapsedTimer m_clock;
    // While backdrops render: the paints they cause change nothing on screen.
    bool m_rendering = false;
    // Counts the turns between paints: any event but a paint starts a new one.
    quint64 m_pass = 1;
};

} // namespace tmsl
