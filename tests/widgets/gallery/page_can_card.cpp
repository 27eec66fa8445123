/*
 * Shows the CAN configuration card in two ways on one page. The upper part holds cards built
 * straight from property sets, which are never connected. The lower part is a runtime surface
 * built from a small project, whose cards are then connected on a virtual bus. The function runs
 * the event loop while those connections come up, so it returns a page whose running cards have
 * had time to reach their connected look.
 */
#include "gallery_pages.h"

#include "core/document/project.h"
#include "runtime/runtime_surface.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/widget_factory.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QWidget>

#include <algorithm>

namespace tmsl::gallery {

namespace {

// Produces the project form of a card: position and properties vary, while the size stays at 380
// by 270 so that the two running cards line up.
QJsonObject canCardNode(const QString &id, int x, int y, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", "CanConfigCard"},
                       {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", 380}, {"h", 270}}},
                       {"properties", properties}};
}

} // namespace

QWidget *canCardPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(1580, 1180);

    // Design faces: one channel per adapter, compact with FD, several channels with the overview.
    const QList<QJsonObject> faces = {
        {{"title", "PCAN"}, {"defaultAdapter", "PCAN"}, {"canFd", true}},
        {{"title", "ZLG USBCAN-II"}, {"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}, {"canTransport", "J1939"}},
        {{"title", "ZLG USBCANFD-200U"}, {"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}, {"canFd", true}},
        {{"title", "SocketCAN"}, {"defaultAdapter", "SocketCAN"}, {"canFd", true}},
        {{"title", "虚拟 CAN"}, {"defaultAdapter", "虚拟 CAN"}, {"canTransport", "ISO-TP"}},
        {{"title", "slcan"}, {"defaultAdapter", "slcan"}, {"defaultBitrate", "250k"}},
        {{"title", "简洁 · FD"}, {"defaultAdapter", "PCAN"}, {"displayMode", "简洁"}, {"canFd", true}},
        {{"title", "多通道"},
         {"defaultAdapter", "PCAN"},
         {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"name", "动力总线"}},
                                    QJsonObject{{"id", "CAN1"}, {"bitrate", "250k"}, {"canFd", true}},
                                    QJsonObject{{"id", "CAN2"}, {"canTransport", "J1939"}}}}},
    };
    // Places the faces four to a row. For i = 5 the column is 1 and the row is 1, which gives x =
    // 10 + 390 = 400 and y = 10 + 330 = 340.
    for (int i = 0; i < faces.size(); ++i) {
        if (HmiWidget *card = buildHmiWidget(QStringLiteral("CanConfigCard"), faces[i], page, {})) {
            // A card whose minimum height exceeds 250 gets that minimum instead, so its content is
            // not squeezed.
            card->resize(380, std::max(card->minimumHeight(), 250));
            card->move(10 + (i % 4) * 390, 10 + (i / 4) * 330);
        }
    }

    // Running: one channel connected with counters, three channels with two connected.
    const QString bus = QStringLiteral("gallery-") + QUuid::createUuid().toString(QUuid::Id128);
    // The three channels share one bus name. Its random part keeps this page apart from another
    // user of the virtual bus.
    QJsonArray channels;
    for (const char *id : {"CAN0", "CAN1", "CAN2"})
        channels.append(QJsonObject{{"id", id}, {"channel", bus}});
    auto *surface = new RuntimeSurface(page);
    Project project;
    project.canvasWidth = 1160;
    project.canvasHeight = 480;
    project.widgets = QJsonArray{
        canCardNode("single", 0, 0, {{"title", "运行中"}, {"defaultAdapter", "虚拟 CAN"}}),
        canCardNode("multi", 390, 0, {{"title", "多通道运行"}, {"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}}),
    };
    // The cards exist only after the build, so they are looked up in the surface's widgets below
    // and not kept from the project nodes.
    surface->build(project, true);
    QList<CanConfigCardWidget *> cards;
    for (HmiWidget *widget : surface->widgets()) {
        if (auto *card = qobject_cast<CanConfigCardWidget *>(widget))
            cards.append(card);
    }
    // The multi-channel card connects channels 0 and 1 and leaves channel 2 idle, so both states
    // show on one card.
    for (CanConfigCardWidget *card : cards) {
        if (card->isMultiChannel()) {
            card->connectChannel(0);
            card->connectChannel(1);
        } else {
            card->toggleConnection();
        }
    }
    // Connecting finishes through the event loop, hence the wait. The result is not used: the page
    // is returned in whatever state the cards have reached by then.
    LumoraQt::test::processEventsUntil([&cards] {
        for (CanConfigCardWidget *card : cards) {
            const bool ready = card->isMultiChannel() ? card->channelState(0) == 2 && card->channelState(1) == 2
                                                      : card->isConnectedUi();
            if (!ready)
                return false;
        }
        return true;
    }, 3000);
    // Puts the running canvas under the two rows of faces. With its height of 480 it ends at 1150,
    // inside the page height of 1180.
    surface->move(10, 670);
    return page;
}

} // namespace tmsl::gallery
