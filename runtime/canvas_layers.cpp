/*
 * Decides whether a widget can be painted as a separate layer over its canvas. layerQualifies
 * rules out hidden, masked or effect-bearing cases first, then takes the painted rectangle and
 * asks whether anything later in the stacking order reaches into it.
 */
#include "runtime/canvas_layers.h"

#include <QGraphicsEffect>
#include <QWidget>

namespace tmsl {

QRect layerPaintedRect(const QWidget *widget, const QWidget *canvas)
{
    QRect painted(widget->mapTo(canvas, QPoint()), widget->size());
    // A widget 100 wide at x 80 in a parent 120 wide at the canvas origin keeps a painted width of
    // 40.
    for (const QWidget *parent = widget->parentWidget(); parent && parent != canvas; parent = parent->parentWidget())
        painted &= QRect(parent->mapTo(canvas, QPoint()), parent->size());
    return painted & canvas->rect();
}

bool layerCoveredWithin(const QWidget *widget, const QWidget *canvas, const QRect &rect)
{
    for (const QWidget *node = widget; node && node != canvas; node = node->parentWidget()) {
        const QWidget *parent = node->parentWidget();
        // The chain ended before reaching the canvas, so the widget is reported as covered.
        if (!parent)
            return true;
        const QObjectList &siblings = parent->children();
        const qsizetype at = siblings.indexOf(const_cast<QWidget *>(node));
        const QPoint origin = parent == canvas ? QPoint() : parent->mapTo(canvas, QPoint());
        // Qt paints siblings in child order, so only later ones can lie on top.
        for (qsizetype i = at + 1; i < siblings.size(); ++i) {
            if (!siblings.at(i)->isWidgetType())
                continue;
            const auto *sibling = static_cast<const QWidget *>(siblings.at(i));
            if (sibling->isHidden() || sibling->isWindow())
                continue;
            QRectF reach = sibling->geometry();
            // An effect such as a shadow can paint beyond the sibling's geometry.
            if (const QGraphicsEffect *effect = sibling->graphicsEffect())
                reach = effect->boundingRectFor(QRectF(sibling->rect())).translated(sibling->pos());
            if (reach.toAlignedRect().translated(origin).intersects(rect))
                return true;
        }
    }
    return false;
}

bool layerQualifies(const QWidget *widget, const QWidget *canvas)
{
    if (!canvas || widget == canvas || !canvas->isAncestorOf(widget) || !widget->isVisible())
        return false;
    if (!widget->updatesEnabled() || widget->graphicsEffect() || !widget->mask().isEmpty())
        return false;
    for (const QWidget *parent = widget->parentWidget(); parent && parent != canvas; parent = parent->parentWidget()) {
        if (parent->graphicsEffect() || !parent->mask().isEmpty())
            return false;
    }
    const QRect painted = layerPaintedRect(widget, canvas);
    return !painted.isEmpty() && !layerCoveredWithin(widget, canvas, painted);
}

} // namespace tmsl
