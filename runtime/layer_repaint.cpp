#include "runtime/layer_repaint.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace tmsl {

namespace {

QHash<const QWidget *, LayerRepaintHost *> &hosts()
{
    static QHash<const QWidget *, LayerRepaintHost *> registered;
    return registered;
}

} // namespace

void setLayerRepaintHost(const QWidget *window, LayerRepaintHost *host)
{
    if (host)
        hosts().insert(window, host);
    else
        hosts().remove(window);
}

void changeLayer(QWidget *widget, const std::function<void()> &change)
{
    LayerRepaintHost *host = hosts().isEmpty() ? nullptr : hosts().value(widget->window());
    if (!host || widget->testAttribute(Qt::WA_WState_InPaintEvent) || !host->takesRepaint(widget)) {
        change();
        return;
    }
    // A widget that asks for a repaint inside its own paint event gets it posted for later instead
    // of marked: the repaints of the change are caught so, and dropped for the host's. Windows
    // among the children paint themselves.
    QList<QPointer<QWidget>> caught{widget};
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_InPaintEvent))
            caught.append(child);
    }
    for (const QPointer<QWidget> &each : caught)
        each->setAttribute(Qt::WA_WState_InPaintEvent, true);
    change();
    for (const QPointer<QWidget> &each : caught) {
        if (!each)
            continue;
        each->setAttribute(Qt::WA_WState_InPaintEvent, false);
        QCoreApplication::removePostedEvents(each, QEvent::UpdateLater);
    }
    host->repaintLayer(widget);
}

} // namespace tmsl
