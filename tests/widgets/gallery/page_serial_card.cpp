/*
 * Shows serial cards in two situations: three built directly by the factory and placed by hand,
 * and two on a running surface that are connected by clicking their buttons. The running pair uses
 * the two ends of a virtual port, so no serial hardware is needed. The surface sits below the
 * design cards and has its own project.
 */
#include "gallery_pages.h"

#include "core/document/project.h"
#include "kit/button/button.h"
#include "runtime/runtime_surface.h"
#include "widgets/cards/link_cards.h"
#include "widgets/widget_factory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

QJsonObject serialCardNode(const QString &id, int x, int y, int w, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", "SerialConfigCard"},
                       {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", 60}}},
                       {"properties", properties}};
}

} // namespace

QWidget *serialCardPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(1140, 620);

    // Design faces: full, compact and single line, as the canvas shows them.
    const QJsonObject full{{"title", "串口 1"}, {"defaultPortName", "/dev/ttyUSB0"}};
    // Names the same virtual port as a running card below, but this card is not on the surface and
    // its button is not clicked.
    const QJsonObject compact{{"title", "串口 2"}, {"displayMode", "简洁"}, {"defaultPortName", "virtual:A"}};
    const QJsonObject strip{{"displayMode", "单行"}, {"defaultPortName", "/dev/ttyS1"}};
    if (HmiWidget *card = buildHmiWidget(QStringLiteral("SerialConfigCard"), full, page, {}))
        card->move(10, 10);
    if (HmiWidget *card = buildHmiWidget(QStringLiteral("SerialConfigCard"), compact, page, {}))
        card->move(380, 10);
    if (HmiWidget *card = buildHmiWidget(QStringLiteral("SerialConfigCard"), strip, page, {})) {
        // Only the width is set; the height stays as the factory left it for this display mode.
        card->resize(360, card->height());
        card->move(380, 150);
    }

    // Connected faces: both ends of the virtual pair on a running surface.
    auto *surface = new RuntimeSurface(page);
    Project project;
    project.canvasWidth = 1120;
    project.canvasHeight = 300;
    // The cards take x 0 to 360 and 370 to 790, so they do not overlap and stay within the canvas
    // width of 1120.
    project.widgets = QJsonArray{
        serialCardNode("live", 0, 0, 360, {{"title", "运行中"}, {"defaultPortName", "virtual:A"}}),
        serialCardNode("strip", 370, 0, 420, {{"displayMode", "单行"}, {"defaultPortName", "virtual:B"}}),
    };
    surface->build(project, true);
    // Clicks every serial card on the surface, so a card added to the project above is connected
    // as well.
    for (HmiWidget *widget : surface->widgets()) {
        if (auto *card = qobject_cast<SerialConfigCardWidget *>(widget))
            card->connectButtonWidget()->click();
    }
    // With a canvas height of 300, an offset of 320 ends at the page height of 620.
    surface->move(10, 320);
    return page;
}

} // namespace tmsl::gallery
