// The design page's right-click handling: which canvas item a click on the canvas is about, and the
// item menu with the clipboard commands and the container moves.

#include "studio/designer_page.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "kit/icon.h"
#include "kit/menu/round_menu.h"

#include <QAction>
#include <QGraphicsItem>
#include <QPointer>
#include <QTransform>

namespace tmsl {

namespace {

// The children of the item's container that share its page (all of them outside a "TabWidget"),
// in container order.
QList<CanvasItem *> containerSiblings(const CanvasItem *item)
{
    QList<CanvasItem *> siblings;
    const CanvasItem *container = item->parentContainer;
    const bool pages = container->meta && container->meta->type == QLatin1String("TabWidget");
    for (CanvasItem *child : container->canvasChildren)
        if (!pages || child->tabIndex == item->tabIndex)
            siblings.append(child);
    return siblings;
}

} // namespace

void DesignerPage::showCanvasContextMenu(const QPoint &globalPos, const QPointF &scenePos)
{
    // Children stack above their containers, so the first visible canvas item is the innermost
    // widget under the cursor.
    CanvasItem *target = nullptr;
    const QList<QGraphicsItem *> found = scene->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem *candidate : found) {
        if (candidate->type() == CanvasItem::Type && candidate->isVisible()) {
            target = static_cast<CanvasItem *>(candidate);
            break;
        }
    }
    if (target && !target->isSelected()) {
        scene->clearSelection();
        target->setSelected(true);
    }
    showItemContextMenu(target, globalPos);
}

void DesignerPage::showItemContextMenu(CanvasItem *item, const QPoint &globalPos)
{
    buildItemContextMenu(item)->exec(globalPos, true, LumoraQt::MenuAnimationType::DropDown);
}

LumoraQt::RoundMenu *DesignerPage::buildItemContextMenu(CanvasItem *item)
{
    auto *menu = new LumoraQt::RoundMenu(this);
    menu->setObjectName(QStringLiteral("itemContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);

    const QList<CanvasItem *> selected = scene->selectedCanvasItems();
    if (selected.size() == 1)
        item = selected.constFirst();
    if (!selected.isEmpty())
        connect(menu->addAction(LumoraQt::LumoraIcon::Copy, tr("复制")), &QAction::triggered, this, [this] { copy(); });
    connect(menu->addAction(LumoraQt::LumoraIcon::Paste, tr("粘贴")), &QAction::triggered, this, [this] { paste(); });
    if (!selected.isEmpty())
        connect(menu->addAction(LumoraQt::LumoraIcon::Delete, tr("删除")), &QAction::triggered, scene, &DesignScene::deleteSelected);

    if (selected.size() != 1)
        return menu;

    // The menu stays open while the canvas goes on changing (a paste, an undo by shortcut): the
    // entries keep the item and its container weakly and do nothing once either is gone.
    const QPointer<CanvasItem> target = item;
    if (CanvasItem *container = item->parentContainer) {
        const QPointer<CanvasItem> holder = container;
        menu->addSeparator();
        connect(menu->addAction(LumoraQt::LumoraIcon::Return, tr("移出容器")), &QAction::triggered, this, [this, target, holder] {
            if (!target || !holder || target->parentContainer != holder)
                return;
            holder->removeChild(target);
            target->snapToGrid();
            Q_EMIT scene->itemPropertiesChanged(target);
            Q_EMIT scene->modified(QString());
        });
        const QList<CanvasItem *> siblings = containerSiblings(item);
        const auto addMove = [&](LumoraQt::LumoraIcon icon, const QString &text, int step) {
            connect(menu->addAction(icon, text), &QAction::triggered, this, [this, target, holder, step] {
                if (target && holder && holder->moveChildBy(target, step))
                    Q_EMIT scene->modified(QString());
            });
        };
        if (siblings.constFirst() != item)
            addMove(LumoraQt::LumoraIcon::Up, tr("在容器内上移"), -1);
        if (siblings.constLast() != item)
            addMove(LumoraQt::LumoraIcon::Down, tr("在容器内下移"), 1);
        const QStringList pages = container->tabPageNames();
        if (container->meta && container->meta->type == QLatin1String("TabWidget") && pages.size() > 1) {
            // Sub-menus are not owned by the menu they sit in: this one goes with its parent.
            auto *pageMenu = new LumoraQt::RoundMenu(tr("移动到分页"), menu);
            pageMenu->setObjectName(QStringLiteral("moveToTabMenu"));
            for (int page = 0; page < pages.size(); ++page) {
                QAction *entry = pageMenu->addAction(pages.at(page));
                entry->setEnabled(page != item->tabIndex);
                connect(entry, &QAction::triggered, this, [this, target, holder, page] {
                    if (target && holder && holder->moveChildToTab(target, page))
                        Q_EMIT scene->modified(QString());
                });
            }
            menu->addMenu(pageMenu);
        }
        connect(menu->addAction(tr("选中父容器")), &QAction::triggered, this, [this, holder] {
            if (!holder)
                return;
            scene->clearSelection();
            holder->setSelected(true);
        });
    }

    if (item->meta && item->meta->container && !item->canvasChildren.isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(tr("选中子控件")), &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            scene->clearSelection();
            // Children on a page the designer does not show stay unselected.
            for (CanvasItem *child : target->canvasChildren)
                if (child->isVisible())
                    child->setSelected(true);
        });
    }
    return menu;
}

} // namespace tmsl
