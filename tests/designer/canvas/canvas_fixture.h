#pragma once

// Canvas items on the offscreen platform with the real widget classes, and widget nodes written
// out as JSON text.

#include "designer/canvas/canvas_item.h"
#include "tests/support/json_text.h"
#include "tests/widgets/support/widget_factory_scope.h"

#include <QJsonObject>
#include <QTest>

#include <memory>

namespace tmsl::test {

using CanvasFactoryScope = WidgetFactoryScope;

inline std::unique_ptr<CanvasItem> loadItem(const QByteArray &node)
{
    return std::unique_ptr<CanvasItem>(CanvasItem::fromJson(objectFromJson(node), QString()));
}

// A widget of the type at (x, y) with the size, in the container when one is given.
inline CanvasItem *placeItem(const QString &type, qreal x, qreal y, qreal w, qreal h, CanvasItem *container = nullptr,
                             int page = -1)
{
    auto *item = new CanvasItem(type, QJsonObject(), QString(), QString());
    item->setSize(QSizeF(w, h), false);
    const QPointF position(x, y);
    if (container)
        container->addChild(item, page, &position);
    else
        item->setPos(position);
    return item;
}

} // namespace tmsl::test
