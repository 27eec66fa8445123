#include "studio/designer_page.h"

#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/canvas/widget_outline.h"

#include <QGraphicsView>

namespace tmsl {

void DesignerPage::revealCanvasItem(const QString &id)
{
    CanvasItem *item = scene->findItem(id);
    if (!item)
        return;
    // Page containers switch to the item's page first, so it is visible when it gets selected.
    WidgetOutline::revealItem(item);
    scene->selectIds({id});
    view->centerOn(item);
    view->setFocus(Qt::OtherFocusReason);
}

} // namespace tmsl
