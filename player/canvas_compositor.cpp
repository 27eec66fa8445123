#include "player/canvas_compositor.h"

#include "runtime/canvas_layers.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tmsl {

namespace {

// What the layers' paints of one frame may take, by their last paints: a fifth of a 60 Hz frame,
// leaving the rest to the walks of a render over every widget of the canvas and the view's copy.
constexpr qint64 kFrameLayerBudgetNs = 3'000'000;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Paints the shown canvas over the proxy, whose own cache stays empty; takes no input, so the
// proxy below gets every event.
class ShownCanvasItem : public QGraphicsItem {
public:
    ShownCanvasItem(CanvasCompositor *compositor, QGraphicsProxyWidget *proxy)
        : m_compositor(compositor)
        , m_proxy(proxy)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setFlag(QGraphicsItem::ItemIsFocusable, false);
        setZValue(proxy->zValue() + 1);
        setPos(proxy->pos());
    }

    QRectF boundingRect() const override { return m_proxy ? m_proxy->boundingRect() : QRectF(); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (m_compositor)
            m_compositor->show(painter);
    }

private:
    QPointer<CanvasCompositor> m_compositor;
    QPointer<QGraphicsProxyWidget> m_proxy;
};

} // namespace

QList<bool> chooseFrameLayers(const QList<WaitingLayer> &waiting, qint64 budgetNs)
{
    QList<bool> now(waiting.size(), false);
    QRegion chosen;
    QRegion later;
    qint64 spent = 0;
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        const WaitingLayer &layer = waiting.at(i);
        if (chosen.isEmpty() || layer.device.intersects(chosen)
            || (!layer.device.intersects(later) && spent + layer.costNs <= budgetNs)) {
            now[i] = true;
            chosen += layer.device;
            spent += layer.costNs;
        } else {
            later += layer.device;
        }
    }
    // One left for later may touch one chosen after it: it goes too, and so on.
    for (bool grew = true; grew;) {
        grew = false;
        for (qsizetype i = 0; i < waiting.size(); ++i) {
            if (!now.at(i) && waiting.at(i).device.intersects(chosen)) {
                now[i] = true;
                chosen += waiting.at(i).device;
                grew = true;
            }
        }
    }
    return now;
}

CanvasCompositor::CanvasCompositor(QGraphicsProxyWidget *proxy)
    : QObject(proxy)
    , m_proxy(proxy)
    , m_canvasKey(proxy->widget())
{
    auto *overlay = new ShownCanvasItem(this, proxy);
    m_overlay = overlay;
    if (proxy->scene())
        proxy->scene()->addItem(overlay);
    setLayerRepaintHost(m_canvasKey, this);
}

CanvasCompositor::~CanvasCompositor()
{
    setLayerRepaintHost(m_canvasKey, nullptr);
}

QWidget *CanvasCompositor::canvas() const
{
    return m_proxy ? m_proxy->widget() : nullptr;
}

QList<QWidget *> CanvasCompositor::layers() const
{
    QList<QWidget *> living;
    for (const QPointer<QWidget> &layer : m_layers) {
        if (layer)
            living.append(layer.data());
    }
    return living;
}

bool CanvasCompositor::qualifies(const QWidget *widget) const
{
    const QWidget *surface = canvas();
    if (!surface || !layerQualifies(widget, surface))
        return false;
    // What holds a layer is painted without its own paint when the layer is: an automatic
    // background would still be filled.
    if (surface->autoFillBackground())
        return false;
    for (const QWidget *parent = widget->parentWidget(); parent && parent != surface; parent = parent->parentWidget()) {
        if (parent->autoFillBackground())
            return false;
    }
    return true;
}

bool CanvasCompositor::takesRepaint(QWidget *widget)
{
    return !m_shown.isNull() && qualifies(widget);
}

QRegion CanvasCompositor::deviceRegionOf(const QWidget *widget) const
{
    const QWidget *surface = canvas();
    if (!surface || m_shown.isNull())
        return QRegion();
    // A pixel of margin: the rectangle's edges fall between device pixels when scaled.
    const QRect device = m_canvasToImage.mapRect(QRectF(layerPaintedRect(widget, surface))).toAlignedRect().adjusted(-1, -1, 1, 1);
    return QRegion(device & m_shown.rect());
}

QRegion CanvasCompositor::logicalRegion(const QRegion &device) const
{
    // Widgets are clipped to the region mapped to device pixels, rounded: scaled, its edges would
    // fall on other pixels than those of a render of everything. With a margin of more than a
    // device pixel they lie outside the device region the painter is clipped to.
    const double scale = std::min(std::abs(m_canvasToImage.m11()), std::abs(m_canvasToImage.m22()));
    const int margin = int(std::ceil(1.0 / std::max(scale, 0.01))) + 1;
    const QTransform imageToCanvas = m_canvasToImage.inverted();
    QRegion logical;
    for (const QRect &rect : device)
        logical += imageToCanvas.mapRect(QRectF(rect)).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    const QWidget *surface = canvas();
    return surface ? logical & surface->rect() : QRegion();
}

void CanvasCompositor::repaintLayer(QWidget *widget)
{
    // The region once: a display's value asks for it with every reading it shows.
    const QRegion device = deviceRegionOf(widget);
    if (!m_layers.contains(widget)) {
        m_layers.append(widget);
        // The backdrop still holds the widget as it was painted with everything else.
        m_pendingBackdrop += device;
    }
    m_pendingCompose += device;
    if (!m_waiting.contains(widget))
        m_waiting.append(widget);
    if (const QWidget *surface = canvas())
        m_overlay->update(QRectF(layerPaintedRect(widget, surface)));
}

void CanvasCompositor::dropUnqualifiedLayers()
{
    for (qsizetype i = m_layers.size() - 1; i >= 0; --i) {
        QWidget *layer = m_layers.at(i);
        if (layer && qualifies(layer))
            continue;
        m_layers.removeAt(i);
        if (!layer)
            continue;
        // Painted with everything else again from now on.
        m_pendingBackdrop += deviceRegionOf(layer);
    }
    // Costs only of living layers: a new widget at the address of a gone one starts unknown.
    if (m_layerCostNs.size() > m_layers.size()) {
        QHash<const QWidget *, qint64> kept;
        for (const QPointer<QWidget> &layer : std::as_const(m_layers)) {
            if (layer && m_layerCostNs.contains(layer.data()))
                kept.insert(layer.data(), m_layerCostNs.value(layer.data()));
        }
        m_layerCostNs = std::move(kept);
    }
}

void CanvasCompositor::copyRects(QImage &to, const QImage &from, const QRegion &device)
{
    QPainter painter(&to);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &rect : device)
        painter.drawImage(rect.topLeft(), from, rect);
}

void CanvasCompositor::beginScratch(QPainter &painter) const
{
    // Unclipped: a clipped painter clips the widgets to its clip mapped back to the canvas and
    // forth, which moves their scaled edges by a pixel. What the render paints beyond the region
    // is not copied.
    painter.setRenderHints(painter.renderHints(), false);
    painter.setRenderHints(QPainter::RenderHints(m_renderHints));
    painter.setWorldTransform(m_canvasToImage);
}

void CanvasCompositor::renderBackdrop(const QRegion &device)
{
    QWidget *surface = canvas();
    const QRegion region = logicalRegion(device);
    if (!surface || region.isEmpty())
        return;
    {
        QPainter painter(&m_scratch);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &rect : device)
            painter.fillRect(rect, Qt::transparent);
    }
    QPainter painter(&m_scratch);
    beginScratch(painter);
    // Qt leaves out a widget whose updates are off, with its background and children: the
    // attribute alone, as the setter would repaint the widget when it is switched back.
    QList<QWidget *> leftOut;
    for (const QPointer<QWidget> &layer : m_layers) {
        if (layer && !layer->testAttribute(Qt::WA_UpdatesDisabled)) {
            layer->setAttribute(Qt::WA_UpdatesDisabled, true);
            leftOut.append(layer.data());
        }
    }
    surface->render(&painter, region.boundingRect().topLeft(), region);
    for (QWidget *layer : leftOut)
        layer->setAttribute(Qt::WA_UpdatesDisabled, false);
    painter.end();
    copyRects(m_backdrop, m_scratch, device);
}

void CanvasCompositor::compose(const QRegion &device)
{
    QWidget *surface = canvas();
    if (!surface || device.isEmpty())
        return;
    copyRects(m_scratch, m_backdrop, device);
    const QRegion logical = logicalRegion(device);
    QRegion painted;
    QSet<const QWidget *> layers;
    QSet<const QWidget *> holders;
    for (const QPointer<QWidget> &layer : m_layers) {
        if (!layer)
            continue;
        const QRegion part = logical & layerPaintedRect(layer, surface);
        // The logical region's margin reaches into neighbours none of whose pixels are copied out
        // (a layer waiting for the next frame, say); they are left out with the other widgets.
        if (part.isEmpty() || !device.intersects(deviceRegionOf(layer)))
            continue;
        painted += part;
        layers.insert(layer.data());
        for (const QWidget *parent = layer->parentWidget(); parent && parent != surface; parent = parent->parentWidget())
            holders.insert(parent);
    }
    if (painted.isEmpty()) {
        copyRects(m_shown, m_backdrop, device);
        return;
    }
    // One render of the canvas paints the layers as a render of everything would: every render
    // first walks the whole window, so one a frame. What else is in the way is left out: other
    // widgets with their updates off, the canvas and the widgets holding layers without their paint
    // events and styled backgrounds.
    QList<QWidget *> leftOut;
    QList<QWidget *> unstyled;
    const auto leaveOutBeside = [&](const QWidget *holder) {
        const QPoint origin = holder == surface ? QPoint() : holder->mapTo(surface, QPoint());
        for (QObject *object : holder->children()) {
            if (!object->isWidgetType())
                continue;
            auto *child = static_cast<QWidget *>(object);
            if (layers.contains(child) || holders.contains(child) || child->isHidden() || child->isWindow()
                || child->testAttribute(Qt::WA_UpdatesDisabled) || !painted.intersects(child->geometry().translated(origin)))
                continue;
            child->setAttribute(Qt::WA_UpdatesDisabled, true);
            leftOut.append(child);
        }
    };
    leaveOutBeside(surface);
    for (const QWidget *holder : std::as_const(holders))
        leaveOutBeside(holder);
    QSet<const QWidget *> silent = holders;
    silent.insert(surface);
    for (const QWidget *holder : std::as_const(silent)) {
        if (holder->testAttribute(Qt::WA_StyledBackground)) {
            auto *widget = const_cast<QWidget *>(holder);
            widget->setAttribute(Qt::WA_StyledBackground, false);
            unstyled.append(widget);
        }
    }
    m_silent = silent;
    m_paintStarts.clear();
    qApp->installEventFilter(this);
    QPainter painter(&m_scratch);
    beginScratch(painter);
    surface->render(&painter, painted.boundingRect().topLeft(), painted, QWidget::DrawChildren);
    painter.end();
    qApp->removeEventFilter(this);
    noteLayerCosts(layers, steadyNs());
    m_silent.clear();
    for (QWidget *widget : std::as_const(unstyled))
        widget->setAttribute(Qt::WA_StyledBackground, true);
    for (QWidget *widget : std::as_const(leftOut))
        widget->setAttribute(Qt::WA_UpdatesDisabled, false);
    copyRects(m_shown, m_scratch, device);
}

bool CanvasCompositor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        const auto *widget = static_cast<QWidget *>(watched);
        m_paintStarts.append({steadyNs(), widget});
        if (m_silent.contains(widget))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void CanvasCompositor::noteLayerCosts(const QSet<const QWidget *> &layers, qint64 renderEndNs)
{
    // A widget's paint lasts until the next paint event of the render; the children of a layer
    // are painted right after it, so their time is the layer's.
    const QWidget *surface = canvas();
    QHash<const QWidget *, qint64> spent;
    for (qsizetype i = 0; i < m_paintStarts.size(); ++i) {
        const qint64 until = i + 1 < m_paintStarts.size() ? m_paintStarts.at(i + 1).first : renderEndNs;
        for (const QWidget *at = m_paintStarts.at(i).second; at && at != surface; at = at->parentWidget()) {
            if (layers.contains(at)) {
                spent[at] += until - m_paintStarts.at(i).first;
                break;
            }
        }
    }
    m_paintStarts.clear();
    // Only layers painted for their own change: one painted because a neighbour's margin reaches
    // into it mostly copies its cached pixels.
    for (const QWidget *layer : layers) {
        if (m_asked.contains(layer))
            m_layerCostNs.insert(layer, spent.value(layer));
    }
    m_asked.clear();
}

QRegion CanvasCompositor::deferredRegion()
{
    // Layers gone, no longer layers, or composed meanwhile with Qt's own changes wait no more.
    QList<QPointer<QWidget>> waiting;
    QList<WaitingLayer> costs;
    for (const QPointer<QWidget> &layer : std::as_const(m_waiting)) {
        if (!layer || !m_layers.contains(layer))
            continue;
        const QRegion region = deviceRegionOf(layer);
        if (!m_pendingCompose.intersects(region))
            continue;
        waiting.append(layer);
        costs.append({region, m_layerCostNs.value(layer.data())});
    }
    m_waiting.clear();
    m_asked.clear();
    const QList<bool> now = chooseFrameLayers(costs, kFrameLayerBudgetNs);
    QRegion chosen;
    QRegion later;
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        if (now.at(i)) {
            chosen += costs.at(i).device;
            m_asked.insert(waiting.at(i).data());
        } else {
            later += costs.at(i).device;
            m_waiting.append(waiting.at(i));
        }
    }
    return later - chosen;
}

void CanvasCompositor::renderChanges(QPainter *cachePainter)
{
    QWidget *surface = canvas();
    QGraphicsScene *scene = m_proxy ? m_proxy->scene() : nullptr;
    QGraphicsView *view = scene && !scene->views().isEmpty() ? scene->views().constFirst() : nullptr;
    if (!surface || !view)
        return;
    // The pixels of the proxy's cache: the same device rectangle and transform Qt gives it.
    const QTransform world = m_proxy->deviceTransform(view->viewportTransform());
    const QRect deviceRect = world.mapRect(m_proxy->boundingRect()).toRect().adjusted(-1, -1, 1, 1);
    const QTransform canvasToImage = world * QTransform::fromTranslate(-deviceRect.left(), -deviceRect.top());
    const int hints = int(cachePainter->renderHints());
    QRegion device;
    if (m_shown.isNull() || m_shown.size() != deviceRect.size() || canvasToImage != m_canvasToImage
        || hints != m_renderHints) {
        m_backdrop = QImage(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
        m_backdrop.fill(Qt::transparent);
        m_shown = m_backdrop;
        m_scratch = m_backdrop;
        m_canvasToImage = canvasToImage;
        m_renderHints = hints;
        device = QRegion(m_shown.rect());
        m_pendingBackdrop = QRegion();
        m_pendingCompose = QRegion();
        m_waiting.clear();
    } else if (!cachePainter->hasClipping()) {
        device = QRegion(m_shown.rect());
    } else {
        const QRegion logical = cachePainter->clipRegion();
        for (const QRect &rect : logical)
            device += m_canvasToImage.mapRect(QRectF(rect)).toAlignedRect().adjusted(-1, -1, 1, 1);
        device &= m_shown.rect();
    }
    dropUnqualifiedLayers();
    device += m_pendingBackdrop;
    m_pendingBackdrop = QRegion();
    renderBackdrop(device);
    compose(device);
    m_pendingCompose -= device;
}

void CanvasCompositor::show(QPainter *viewPainter)
{
    if (m_shown.isNull())
        return;
    dropUnqualifiedLayers();
    if (!m_pendingBackdrop.isEmpty()) {
        renderBackdrop(m_pendingBackdrop);
        m_pendingCompose += m_pendingBackdrop;
        m_pendingBackdrop = QRegion();
    }
    if (!m_pendingCompose.isEmpty()) {
        const QRegion later = deferredRegion();
        compose(m_pendingCompose - later);
        m_asked.clear();
        m_pendingCompose &= later;
    }
    // Asked for once this paint is over, so that what waits makes a frame of its own.
    if (!m_waiting.isEmpty() && !m_nextFrameAsked) {
        m_nextFrameAsked = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_nextFrameAsked = false;
                const QWidget *surface = canvas();
                if (!surface || !m_proxy || !m_proxy->scene())
                    return;
                for (const QPointer<QWidget> &layer : std::as_const(m_waiting)) {
                    if (layer)
                        m_overlay->update(QRectF(layerPaintedRect(layer, surface)));
                }
            },
            Qt::QueuedConnection);
    }
    const QPointF origin = viewPainter->worldTransform().map(QPointF()) - m_canvasToImage.map(QPointF());
    viewPainter->save();
    viewPainter->setWorldTransform(QTransform());
    viewPainter->drawImage(QPoint(qRound(origin.x()), qRound(origin.y())), m_shown);
    viewPainter->restore();
}

} // namespace tmsl
