/*
 * Shows the TCP and UDP cards first as design faces placed on the page, then running in a
 * RuntimeSurface where a client card connects to a server card on the same machine. Both take
 * their port from one free port chosen before the project is built. Three of the running cards are
 * then connected by clicking their buttons, the server before the client, while the card with the
 * target list is not clicked.
 */
#include "gallery_pages.h"

#include "core/document/project.h"
#include "kit/button/button.h"
#include "runtime/runtime_surface.h"
#include "tests/support/test_support.h"
#include "widgets/cards/link_cards.h"
#include "widgets/widget_factory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

// Every card is 360 wide, so the columns 370 apart in the running project leave a gap of 10.
QJsonObject netCardNode(const QString &id, const QString &type, int x, int y, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", 360}, {"h", 60}}},
                       {"properties", properties}};
}

// The same three targets serve the full, the compact and the running list, so those faces differ
// only in how they present them.
QJsonArray galleryTargets()
{
    return QJsonArray{QJsonObject{{"name", "PLC 1"}, {"host", "192.168.1.10"}, {"port", 502}},
                      QJsonObject{{"name", "PLC 2"}, {"host", "192.168.1.11"}, {"port", 502}},
                      QJsonObject{{"name", "Meter"}, {"host", "meter.local"}, {"port", 4001}}};
}

} // namespace

QWidget *netCardsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(1120, 760);

    // Design faces: client, compact server, target list full and compact, UDP full and compact.
    const struct {
        const char *type;
        QJsonObject properties;
        int x;
        int y;
    } faces[] = {
        {"TcpConfigCard", {{"title", "TCP 客户端"}}, 10, 10},
        {"TcpConfigCard", {{"title", "TCP 服务端"}, {"defaultMode", "服务端"}, {"defaultHost", ""}, {"displayMode", "简洁"}}, 380, 10},
        {"TcpConfigCard", {{"title", "多设备"}, {"tcpTargets", galleryTargets()}}, 750, 10},
        {"TcpConfigCard", {{"title", "多设备 · 简洁"}, {"displayMode", "简洁"}, {"tcpTargets", galleryTargets()}}, 750, 150},
        {"UdpConfigCard", {{"title", "UDP"}}, 10, 230},
        {"UdpConfigCard", {{"title", "UDP · 简洁"}, {"displayMode", "简洁"}, {"defaultHost", ""}}, 380, 230},
    };
    for (const auto &face : faces) {
        // A card that could not be built is skipped and its place stays empty; the others keep
        // their fixed positions.
        if (HmiWidget *card = buildHmiWidget(QString::fromLatin1(face.type), face.properties, page, {}))
            card->move(face.x, face.y);
    }

    // Running faces: a listening server, a client connecting to it, a bound UDP socket and a target
    // list with none connected.
    const quint16 port = test::freeTcpPort();
    auto *surface = new RuntimeSurface(page);
    Project project;
    project.canvasWidth = 1100;
    project.canvasHeight = 360;
    project.widgets = QJsonArray{
        netCardNode("server", "TcpConfigCard", 0, 0,
                    {{"title", "运行中 · 服务端"}, {"defaultMode", "服务端"}, {"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}}),
        netCardNode("client", "TcpConfigCard", 370, 0,
                    {{"title", "运行中 · 客户端"}, {"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}}),
        netCardNode("udp", "UdpConfigCard", 740, 0,
                    {{"title", "运行中 · UDP"}, {"defaultHost", "127.0.0.1"}, {"defaultPort", 9}}),
        netCardNode("targets", "TcpConfigCard", 370, 220, {{"title", "运行中 · 多设备"}, {"tcpTargets", galleryTargets()}}),
    };
    surface->build(project, true);
    // The outer loop runs over the ids, so the clicks follow this list and not the order in which
    // the surface keeps its widgets. The server is thus told to listen before the client tries to
    // connect.
    for (const QString &id : {QStringLiteral("server"), QStringLiteral("client"), QStringLiteral("udp")}) {
        for (HmiWidget *widget : surface->widgets()) {
            if (widget->property("tmslWidgetId").toString() == id) {
                // The cast gives null for a widget that is not a link card, and the click is then
                // left out.
                if (auto *card = qobject_cast<LinkCardBase *>(widget))
                    card->connectButtonWidget()->click();
            }
        }
    }
    // No events are processed here, so whatever the links still need from the event loop happens
    // after the page has been returned. A picture taken too early could show cards that are still
    // connecting.
    surface->move(10, 400);
    return page;
}

} // namespace tmsl::gallery
