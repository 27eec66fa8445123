/*
 * Shows the MQTT and S7 cards first as design faces placed on the page, then running in a
 * RuntimeSurface against a local broker and a snap7 server. The servers start first because their
 * ports go into the card properties; then the project is built, the MQTT card is clicked, and
 * events are processed until the links are up or the time is over. LivePeers keeps the servers
 * alive as a child of the page and takes the surface down before them.
 */
#include "gallery_pages.h"

#include "comm/s7/s7_client.h"
#include "comm/s7/s7_worker.h"
#include "core/document/project.h"
#include "kit/button/button.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/comm/support/snap7_server.h"
#include "tests/support/mosquitto_broker.h"
#include "widgets/cards/link_cards.h"
#include "widgets/cards/s7_config_card.h"
#include "widgets/widget_factory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <functional>

namespace tmsl::gallery {

namespace {

// Processes events while it waits, because links and cards on this thread make progress only
// through its event loop. The short sleep keeps the loop from taking a whole processor core.
bool waitUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Tests once more, so a condition met during the last pass still counts even though the time
    // has run out.
    return done();
}

// The devices of the running faces, for as long as the page lives: the running surface goes first,
// and the snap7 server only once every S7 session thread has ended.
class LivePeers : public QObject {
public:
    explicit LivePeers(QObject *parent) : QObject(parent) {}
    // The body runs before the members are destroyed, so both servers are still up while the
    // sessions end. Deleting the surface also takes it out of the page's children, so it is not
    // deleted twice. After 10 seconds the teardown goes on even if a session thread remains.
    ~LivePeers() override
    {
        delete surface;
        waitUntil([] { return S7Worker::alive() == 0; }, 10000);
    }

    // The surface is also a child of the page. If it is deleted elsewhere first, this pointer
    // becomes null and the delete in the destructor does nothing.
    QPointer<RuntimeSurface> surface;
    test::MosquittoBroker broker;
    test::Snap7Server plc;
};

QJsonObject cardNode(const QString &id, const QString &type, int x, int y, int width, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", width}, {"h", 60}}},
                       {"properties", properties}};
}

// Takes the properties by value, so the shared S7 settings can be titled twice without one card
// changing the other.
QJsonObject titled(QJsonObject properties, const QString &title)
{
    properties.insert("title", title);
    return properties;
}

// Finds a card by the node id that the surface stores as a property; null if no widget carries it.
HmiWidget *cardOf(RuntimeSurface *surface, const QString &id)
{
    for (HmiWidget *widget : surface->widgets()) {
        if (widget->property("tmslWidgetId").toString() == id)
            return widget;
    }
    return nullptr;
}

} // namespace

QWidget *mqttS7CardsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(1220, 960);

    // Design faces: MQTT full and compact, S7 narrow and wide.
    const struct {
        const char *type;
        QJsonObject properties;
        int x;
        int y;
        int width;
    } faces[] = {
        {"MqttConfigCard", {{"title", "MQTT"}, {"defaultSubscribe", "plant/{session}/data; plant/alarm/#"}}, 10, 10, 380},
        {"MqttConfigCard", {{"title", "MQTT · 简洁"}, {"displayMode", "简洁"}}, 400, 10, 380},
        {"S7ConfigCard", {{"title", "S7 PLC"}}, 790, 10, 420},
        {"S7ConfigCard", {{"title", "S7 PLC · 宽"}, {"host", "192.168.0.10"}, {"connectionType", 3}}, 10, 335, 780},
    };
    for (const auto &face : faces) {
        if (HmiWidget *card = buildHmiWidget(QString::fromLatin1(face.type), face.properties, page, {})) {
            card->move(face.x, face.y);
            // Only the width is imposed; the height stays the one the card was built with.
            card->resize(face.width, card->height());
        }
    }

    // Running faces: an MQTT card connected to mosquitto, S7 cards connected to the snap7 server in
    // both grids and one with an invalid address.
    auto *peers = new LivePeers(page);
    QString error;
    // Without a broker the page is still built: the MQTT card is then neither clicked nor waited
    // for.
    const bool brokerUp = peers->broker.start(&error);
    peers->plc.start();
    auto *surface = new RuntimeSurface(page);
    peers->surface = surface;
    // The port is read after start(), as it has to be the one the server is using. With
    // autoConnect set, the S7 cards need no click.
    const QJsonObject plc{{"host", "127.0.0.1"}, {"port", int(peers->plc.port())}, {"autoConnect", true}};
    Project project;
    project.canvasWidth = 1200;
    project.canvasHeight = 500;
    project.widgets = QJsonArray{
        cardNode("mqtt", "MqttConfigCard", 0, 0, 380,
                 {{"title", "运行中 · MQTT"}, {"defaultPort", int(peers->broker.openPort)},
                  {"defaultSubscribe", "plant/{session}/data"}, {"defaultPublish", "plant/{session}/cmd"}}),
        cardNode("s7narrow", "S7ConfigCard", 390, 0, 420, titled(plc, "运行中 · S7")),
        cardNode("s7fail", "S7ConfigCard", 820, 0, 380, {{"title", "运行中 · 地址无效"}, {"host", "plc.local"}}),
        cardNode("s7wide", "S7ConfigCard", 0, 390, 780, titled(plc, "运行中 · S7 · 宽")),
    };
    surface->build(project, true);
    if (brokerUp) {
        if (auto *card = qobject_cast<LinkCardBase *>(cardOf(surface, QStringLiteral("mqtt"))))
            card->connectButtonWidget()->click();
    }
    // Waits for the MQTT card and the two S7 cards that have a server; the card with the invalid
    // address is left out, since it would use up the whole time. If a link does not come up, the
    // page is returned after 5 seconds as it stands.
    waitUntil(
        [surface, brokerUp] {
            auto *mqtt = qobject_cast<LinkCardBase *>(cardOf(surface, QStringLiteral("mqtt")));
            const bool mqttDone = !brokerUp || (mqtt && mqtt->isConnectedUi());
            return mqttDone && surface->context()->s7Client()->connected(QStringLiteral("s7narrow"))
                   && surface->context()->s7Client()->connected(QStringLiteral("s7wide"));
        },
        5000);
    surface->move(10, 450);
    return page;
}

} // namespace tmsl::gallery
