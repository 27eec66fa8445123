// Palette drops and the keyboard of the design scene.
#include "designer/canvas/design_scene.h"

#include "designer/canvas/canvas_item.h"

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace tmsl {

namespace {

// Takes widgets dragged in from the palette and edits the selection by keyboard. A drag counts as
// a palette drag only if it carries the format below; all other drags go to QGraphicsScene. Moves
// highlight the container under the cursor, and the drop reads the widget type from the payload as
// UTF-8 and creates the item at the cursor's scene position. Arrow keys reach nudgeSelection,
// which reports each moved item and then one modification for the whole step.
const QString &paletteWidgetFormat()
{
    static const QString format = QStringLiteral("application/x-tamsel-widget");
    return format;
}

bool carriesPaletteWidget(const QGraphicsSceneDragDropEvent *event)
{
    return event->mimeData() && event->mimeData()->hasFormat(paletteWidgetFormat());
}

} // namespace

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    if (!carriesPaletteWidget(event)) {
        QGraphicsScene::dragEnterEvent(event);
        return;
    }
    event->acceptProposedAction();
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    if (!carriesPaletteWidget(event)) {
        QGraphicsScene::dragMoveEvent(event);
        return;
    }
    highlightDropTarget(containerAt(event->scenePos(), nullptr));
    event->acceptProposedAction();
}

void DesignScene::dragLeaveEvent(QGraphicsSceneDragDropEvent *event)
{
    highlightDropTarget(nullptr);
    QGraphicsScene::dragLeaveEvent(event);
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    // A drop ends the drag without a leave event, so the highlight of the last move is cleared
    // here, before either path.
    highlightDropTarget(nullptr);
    if (!carriesPaletteWidget(event)) {
        QGraphicsScene::dropEvent(event);
        return;
    }
    const QString type = QString::fromUtf8(event->mimeData()->data(paletteWidgetFormat()));
    createItem(type, event->scenePos());
    // An unknown type is still taken, so the drag does not bounce back to the palette.
    event->acceptProposedAction();
}

void DesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class goes first, so the items handle the release while the highlight still stands.
    QGraphicsScene::mouseReleaseEvent(event);
    highlightDropTarget(nullptr);
}

void DesignScene::keyPressEvent(QKeyEvent *event)
{
    // Keys handled here never reach the focus item; only the default branch passes them on.
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelected();
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = (event->modifiers() & Qt::ShiftModifier) ? m_gridSize : 1;
        // One axis moves per key: Shift+Left with a grid of 8 gives dx = -8, dy = 0.
        const int dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
        const int dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
        nudgeSelection(dx, dy);
        // Consumed even when nothing moved, so the view never scrolls instead.
        event->accept();
        return;
    }
    default:
        QGraphicsScene::keyPressEvent(event);
    }
}

void DesignScene::nudgeSelection(int dx, int dy)
{
    const QList<CanvasItem *> moving = movableTopSelection();
    // An empty selection emits nothing, so no modification is reported.
    if (moving.isEmpty())
        return;
    QStringList ids;
    ids.reserve(moving.size());
    for (CanvasItem *item : moving) {
        item->setPos(item->pos() + QPointF(dx, dy));
        ids.append(item->id);
        Q_EMIT itemPropertiesChanged(item);
    }
    // Sorted so the key depends on which items moved, not on selection order: b2 and a1 give
    // "nudge:a1\nb2" either way.
    std::sort(ids.begin(), ids.end());
    Q_EMIT modified(QStringLiteral("nudge:") + ids.join(QLatin1Char('\n')));
}

} // namespace tmsl
