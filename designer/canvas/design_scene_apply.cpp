// Bringing the canvas to a stored tree by rebuilding only what differs.

#include "designer/canvas/design_scene.h"

#include "designer/canvas/canvas_item.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

namespace tmsl {

bool DesignScene::applyWidgets(const QJsonArray &widgets, QString *error)
{
    const QList<CanvasItem *> roots = topLevelItems();
    QHash<QString, QList<CanvasItem *>> rootsById;
    for (CanvasItem *root : roots)
        rootsById[root->id].append(root);

    QList<CanvasItem *> wanted;
    wanted.reserve(widgets.size());
    QList<CanvasItem *> built;
    QSet<CanvasItem *> kept;
    for (const QJsonValue &element : widgets) {
        const QJsonObject node = element.toObject();
        CanvasItem *same = nullptr;
        const auto candidates = rootsById.constFind(node.value(QLatin1String("id")).toString());
        if (candidates != rootsById.cend()) {
            for (CanvasItem *candidate : *candidates) {
                if (!kept.contains(candidate) && candidate->toJson() == node) {
                    same = candidate;
                    break;
                }
            }
        }
        if (same) {
            kept.insert(same);
            wanted.append(same);
            continue;
        }
        CanvasItem *item = buildWholeItem(node, error);
        // As in loadWidgets: a tree that cannot be built whole leaves the canvas as it was.
        if (!item) {
            qDeleteAll(built);
            return false;
        }
        built.append(item);
        wanted.append(item);
    }
    if (built.isEmpty() && wanted == roots)
        return true;

    highlightDropTarget(nullptr);
    m_dropTarget = nullptr;
    // The selection goes first, while every item is whole (see clearAll).
    clearSelection();
    for (CanvasItem *root : roots) {
        if (!kept.contains(root))
            delete root;
    }
    for (CanvasItem *item : std::as_const(built)) {
        addItem(item);
        adopt(item);
    }
    // New items land on top; stack every item just below the next one so the order is the tree's.
    if (topLevelItems() != wanted) {
        for (qsizetype index = wanted.size() - 2; index >= 0; --index)
            wanted.at(index)->stackBefore(wanted.at(index + 1));
        forgetTopLevelItems();
    }
    refreshSlaveTables();
    return true;
}

} // namespace tmsl
