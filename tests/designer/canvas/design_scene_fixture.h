#pragma once

// A design scene shown in a view on the offscreen platform, with the palette's drag payload and the
// widget nodes the scene loads.

#include "designer/canvas/design_scene.h"
#include "tests/support/json_text.h"

#include <QApplication>
#include <QGraphicsView>
#include <QJsonArray>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

namespace tmsl::test {

struct ShownDesignScene {
    DesignScene scene;
    QGraphicsView view{&scene};

    explicit ShownDesignScene(QSize size = QSize(900, 700))
    {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(size);
        view.show();
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("design view not active");
        // The canvas's top-left corner in view, whatever the view's size.
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->minimum());
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->minimum());
    }

    QWidget *viewport() { return view.viewport(); }
    QPoint at(const QPointF &scenePoint) { return view.mapFromScene(scenePoint); }
};

// What the palette puts on a drag.
inline QMimeData *paletteDrag(const QByteArray &type, const QString &format = QStringLiteral("application/x-tamsel-widget"))
{
    auto *mime = new QMimeData;
    mime->setData(format, type);
    return mime;
}

inline QStringList idsOf(const QList<CanvasItem *> &items)
{
    QStringList ids;
    for (const CanvasItem *item : items)
        ids.append(item->id);
    return ids;
}

} // namespace tmsl::test
