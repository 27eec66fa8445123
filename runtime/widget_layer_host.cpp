#include "runtime/widget_layer_host.h"

#include "runtime/canvas_layers.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace tmsl {

namespace {

// How often a declined widget may become a layer again before it is left to Qt, how long it waits
// to be tried again, and how long without a decline makes it a widget like any other again.
constexpr int kMaxAdoptions = 4;
constexpr qint64 kRetryMs = 250;
constexpr qint64 kForgetMs = 2000;

QRect rectInWindow(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint()), widget->size());
}

} // namespace

WidgetLayerHost::WidgetLayerHost(QWidget *canvas)
    : QObject(canvas)
    , m_canvas(canvas)
{
    m_clock.start();
}

WidgetLayerHost::~WidgetLayerHost()
{
    detach();
}

void WidgetLayerHost::attach()
{
    detach();
    m_window = m_canvas ? m_canvas->window() : nullptr;
    if (m_window)
        setLayerRepaintHost(m_window, this);
}

void WidgetLayerHost::detach()
{
    for (Layer &layer : m_layers)
        release(layer);
    m_layers.clear();
    m_declined.clear();
    qApp->removeEventFilter(this);
    if (m_window)
        setLayerRepaintHost(m_window, nullptr);
    m_window.clear();
}

QList<QWidget *> WidgetLayerHost::layers() const
{
    QList<QWidget *> living;
    for (const Layer &layer : m_layers) {
        if (layer.widget)
            living.append(layer.widget.data());
    }
    return living;
}

WidgetLayerHost::Layer *WidgetLayerHost::layerOf(const QWidget *widget)
{
    for (Layer &layer : m_layers) {
        if (layer.widget == widget)
            return &layer;
    }
    return nullptr;
}

bool WidgetLayerHost::qualifies(const QWidget *widget) const
{
    if (!m_canvas || !m_window || widget->window() != m_window || !layerQualifies(widget, m_canvas))
        return false;
    // A widget that paints all its pixels itself is repainted alone by Qt already.
    const bool adopted = std::any_of(m_layers.cbegin(), m_layers.cend(),
                                     [widget](const Layer &layer) { return layer.widget == widget; });
    if (!adopted && widget->testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    // An effect or a mask above the canvas changes its pixels too; what the window shows over the
    // canvas (a notice, a scroll bar) is painted after the layer.
    for (const QWidget *parent = m_canvas; parent && parent != m_window; parent = parent->parentWidget()) {
        if (parent->graphicsEffect() || !parent->mask().isEmpty())
            return false;
    }
    if (layerCoveredWithin(m_canvas, m_window, rectInWindow(widget, m_window)))
        return false;
    // Qt leaves out of the repaints of an earlier sibling what an opaque later one hides.
    const QWidget *parent = widget->parentWidget();
    const QObjectList &siblings = parent->children();
    for (const QObject *sibling : siblings) {
        if (sibling == widget)
            break;
        if (sibling->isWidgetType()) {
            const auto *below = static_cast<const QWidget *>(sibling);
            if (!below->isHidden() && !below->isWindow() && below->geometry().intersects(widget->geometry()))
                return false;
        }
    }
    return true;
}

bool WidgetLayerHost::takesRepaint(QWidget *widget)
{
    // Qt repaints a layer itself, alone: the change goes its usual way. A layer that stops
    // qualifying is found before the window paints.
    if (layerOf(widget))
        return false;
    const auto declined = m_declined.find(widget);
    if (declined != m_declined.end()) {
        // Covered for a while (a notice over it): tried again now and then, but a widget that is
        // covered on and off is left to Qt, as each adoption renders its backdrop anew, until it
        // has not been declined for a while (notices come again and again in a long run).
        const qint64 now = m_clock.elapsed();
        if (declined->times >= kMaxAdoptions) {
            if (now - declined->declinedAtMs < kForgetMs)
                return false;
            declined->times = 0;
        }
        if (now < declined->retryAtMs)
            return false;
        declined->retryAtMs = now + kRetryMs;
    }
    if (qualifies(widget))
        adopt(widget);
    return false;
}

void WidgetLayerHost::repaintLayer(QWidget *widget)
{
    widget->update();
}

void WidgetLayerHost::adopt(QWidget *widget)
{
    if (m_layers.isEmpty())
        qApp->installEventFilter(this);
    m_layers.append(Layer{widget, QImage(), QRect(), true});
    // Qt now repaints nothing under the widget: its backdrop does, from the next paint on.
    widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
    widget->update();
}

void WidgetLayerHost::release(Layer &layer)
{
    QWidget *widget = layer.widget;
    layer.widget.clear();
    if (!widget)
        return;
    widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Painted with what lies below it again.
    widget->update();
}

void WidgetLayerHost::dropUnqualifiedLayers()
{
    for (Layer &layer : m_layers) {
        if (layer.widget && !qualifies(layer.widget)) {
            // A widget hidden with its page (the user looks at another one) is not covered: it is
            // a layer again at its first change once shown, however often the page is left.
            if (layer.widget->isVisible()) {
                Declined &declined = m_declined[layer.widget.data()];
                ++declined.times;
                declined.declinedAtMs = m_clock.elapsed();
                declined.retryAtMs = declined.declinedAtMs + kRetryMs;
            }
            release(layer);
        }
    }
    m_layers.removeIf([](const Layer &layer) { return !layer.widget; });
    if (m_layers.isEmpty())
        qApp->removeEventFilter(this);
}

bool WidgetLayerHost::eventFilter(QObject *watched, QEvent *event)
{
    if (m_rendering)
        return false;
    // Between the paints of one pass Qt handles nothing else: what paints after a backdrop was
    // rendered in the same pass paints what the render saw.
    if (event->type() != QEvent::Paint)
        ++m_pass;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::UpdateRequest) {
        // Before Qt paints the window: a layer that something now covers is painted as usual again.
        if (widget == m_window)
            dropUnqualifiedLayers();
        return false;
    }
    if (event->type() != QEvent::Paint)
        return false;
    const auto *paint = static_cast<const QPaintEvent *>(event);
    if (Layer *layer = layerOf(widget))
        paintBackdrop(*layer, paint);
    else
        noteBelow(widget, paint);
    return false;
}

void WidgetLayerHost::noteBelow(const QWidget *painted, const QPaintEvent *event)
{
    if (!m_window || painted->window() != m_window)
        return;
    const QRegion region = event->region().translated(painted->mapTo(m_window, QPoint()));
    for (Layer &layer : m_layers) {
        QWidget *widget = layer.widget;
        if (!widget || layer.stale || layer.renderedPass == m_pass || widget->isAncestorOf(painted))
            continue;
        const QRect at = rectInWindow(widget, m_window);
        if (!region.intersects(at.adjusted(-1, -1, 1, 1)))
            continue;
        layer.stale = true;
        // Painted below the layer: Qt paints the layer after it in the same pass. A paint that only
        // reaches the layer's edge may have changed what lies under it too (Qt leaves out of a
        // repaint what an opaque widget hides, so it paints around it), and Qt repaints nothing of
        // the layer for it.
        if (painted->isAncestorOf(widget) || !region.intersects(at))
            widget->update();
    }
}

bool WidgetLayerHost::needsBackdrop(const Layer &layer) const
{
    const QWidget *widget = layer.widget;
    return widget
           && (layer.stale || layer.renderedAt != rectInWindow(widget, m_window)
               || layer.backdrop.devicePixelRatio() != widget->devicePixelRatioF());
}

void WidgetLayerHost::paintBackdrop(Layer &layer, const QPaintEvent *event)
{
    if (needsBackdrop(layer))
        renderBackdrops();
    QWidget *widget = layer.widget;
    QPainter painter(widget);
    painter.setClipRegion(event->region());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(), layer.backdrop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // What Qt paints before the paint event of a widget that is not opaque.
    if (widget->autoFillBackground())
        painter.fillRect(widget->rect(), widget->palette().brush(widget->backgroundRole()));
    if (widget->testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption option;
        option.initFrom(widget);
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
    }
}

void WidgetLayerHost::renderBackdrops()
{
    // Every render walks the whole window first: one for all the backdrops a frame needs (after a
    // repaint of the whole window, every layer's).
    QList<Layer *> rendered;
    QRegion region;
    for (Layer &layer : m_layers) {
        if (!needsBackdrop(layer))
            continue;
        rendered.append(&layer);
        layer.renderedAt = rectInWindow(layer.widget, m_window);
        region += layer.renderedAt;
    }
    if (rendered.isEmpty())
        return;
    const qreal ratio = m_window->devicePixelRatioF();
    const QRect bounds = region.boundingRect();
    QImage scratch(bounds.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(ratio);
    scratch.fill(Qt::transparent);
    // The window without the layers: their parents paint under them again while they are not
    // opaque, and Qt leaves out a widget whose updates are off with what it holds (the attributes
    // alone, as their setters would repaint them).
    QList<QWidget *> updatesOn;
    for (Layer *layer : std::as_const(rendered)) {
        QWidget *widget = layer->widget;
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
        if (!widget->testAttribute(Qt::WA_UpdatesDisabled)) {
            widget->setAttribute(Qt::WA_UpdatesDisabled, true);
            updatesOn.append(widget);
        }
    }
    m_rendering = true;
    {
        QPainter painter(&scratch);
        m_window->render(&painter, QPoint(), region, QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    m_rendering = false;
    for (QWidget *widget : std::as_const(updatesOn))
        widget->setAttribute(Qt::WA_UpdatesDisabled, false);
    for (Layer *layer : std::as_const(rendered)) {
        layer->widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
        const QRect at = layer->renderedAt.translated(-bounds.topLeft());
        layer->backdrop = scratch.copy(QRect(at.topLeft() * ratio, at.size() * ratio));
        layer->backdrop.setDevicePixelRatio(ratio);
        layer->renderedPass = m_pass;
        layer->stale = false;
    }
}

} // namespace tmsl
