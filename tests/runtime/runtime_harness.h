#pragma once

// The end-to-end ground of the runtime tests: a widget factory that builds RecordingWidgets,
// builders of project nodes, and a running project on a RuntimeSurface whose connection cards get
// their links from transport peers the test starts on loopback. Until the connection cards make
// their own links, a peer creates the card's link and registers it with hub->addLink(link, cardId).
//
// A transport is one TransportPeer: adding one (a CAN link on the virtual bus, say) is one more
// class below and one more row in the tests that iterate over them.

#include "comm/can/can_backend.h"
#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "comm/link.h"
#include "comm/links/mqtt_link.h"
#include "comm/links/serial_link.h"
#include "comm/links/tcp_client_link.h"
#include "core/document/project.h"
#include "core/text/vocabulary.h"
#include "runtime/app_dialog.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "comm/s7/s7_worker.h"
#include "tests/comm/support/snap7_server.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/socat_pair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <utility>

namespace tmsl::test {

// The types the recording factory builds as RecordingWidgets; "TabWidget" becomes a page container
// with two page hosts.
inline QStringList recordedTypes()
{
    return {QString(WidgetType::NumericDisplay), QStringLiteral("Label"), QString(WidgetType::PushButton),
            QString(WidgetType::TabWidget)};
}

// Installs, for its lifetime, a factory that builds RecordingWidgets for the chosen types and the
// runtime's placeholders for every other listed type; the previous factory comes back at the end.
class RecordingFactory {
public:
    explicit RecordingFactory(QStringList types = recordedTypes()) : m_types(std::move(types))
    {
        m_previous = setHmiWidgetFactory([this](const QString &type, const QJsonObject &properties, QWidget *parent,
                                                const QString &assetBaseDir) -> HmiWidget * {
            if (!m_types.contains(type))
                return createPlaceholderHmiWidget(type, properties, parent, assetBaseDir);
            RecordingWidget *widget = type == WidgetType::TabWidget
                                          ? new RecordingPageContainer(type, properties, parent)
                                          : new RecordingWidget(type, properties, parent);
            widget->resize(120, 40);
            built.append(widget);
            return widget;
        });
    }
    ~RecordingFactory() { setHmiWidgetFactory(std::move(m_previous)); }
    RecordingFactory(const RecordingFactory &) = delete;
    RecordingFactory &operator=(const RecordingFactory &) = delete;

    // The recording widget built for a project id; null when none is (still) there.
    RecordingWidget *widget(const QString &id) const
    {
        for (const QPointer<RecordingWidget> &widget : built) {
            if (widget && widget->property("tmslWidgetId").toString() == id)
                return widget.data();
        }
        return nullptr;
    }

    QList<QPointer<RecordingWidget>> built;

private:
    QStringList m_types;
    HmiWidgetFactory m_previous;
};

inline QJsonObject geometryOf(int x, int y, int w, int h)
{
    return QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// A widget node; empty geometry and children are left out.
inline QJsonObject widgetNode(const QString &id, const QString &type, const QJsonObject &geometry = {},
                              const QJsonArray &children = {}, const QJsonObject &properties = {})
{
    QJsonObject node{{"id", id}, {"type", type}, {"properties", properties}};
    if (!geometry.isEmpty())
        node.insert("geometry", geometry);
    if (!children.isEmpty())
        node.insert("children", children);
    return node;
}

// A widget node with a reading binding.
inline QJsonObject boundNode(const QString &id, const QString &type, const QJsonObject &binding,
                             const QJsonObject &properties = {})
{
    QJsonObject node = widgetNode(id, type, geometryOf(10, 10, 120, 40), {}, properties);
    node.insert("binding", binding);
    return node;
}

inline Project projectOf(const QJsonArray &widgets, int width = 640, int height = 480)
{
    Project project;
    project.widgets = widgets;
    project.canvasWidth = width;
    project.canvasHeight = height;
    return project;
}

// One transport a running project receives through: it starts its peer on loopback, makes the
// card's link, registers it with the hub and connects it, then delivers payloads as the device.
class TransportPeer {
public:
    virtual ~TransportPeer() = default;
    // The connection-card type whose link this peer feeds.
    virtual QString cardType() const = 0;
    // The card's stored properties, as far as the run needs them.
    virtual QJsonObject cardProperties() const { return {}; }
    // Starts the peer process or socket; false with the reason (the test skips when a program is missing).
    virtual bool start(QString *reason) = 0;
    // Makes the link, registers it under the card id and waits until it is connected.
    virtual bool connectLink(CommHub *hub, const QString &cardId, QString *reason) = 0;
    // Sends the payload as the device does.
    virtual bool deliver(const QByteArray &payload, QString *reason) = 0;
    // The link made by connectLink; the peer owns it and it outlives the surface's clear.
    virtual Link *link() const = 0;
};

// A device on a TCP port: LoopbackTcpPeer, with a TcpClientLink as the card's link.
class TcpTransportPeer : public TransportPeer {
public:
    QString cardType() const override { return QString(WidgetType::TcpConfigCard); }
    bool start(QString *reason) override
    {
        m_peer = std::make_unique<LoopbackTcpPeer>();
        if (m_peer->port() == 0) {
            *reason = QStringLiteral("no loopback port");
            return false;
        }
        return true;
    }
    bool connectLink(CommHub *hub, const QString &cardId, QString *reason) override
    {
        m_link = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(m_peer->port()));
        hub->addLink(m_link.get(), cardId);
        m_link->connectTo(QStringLiteral("127.0.0.1"), m_peer->port());
        if (!m_peer->waitForClient() || !QTest::qWaitFor([this] { return m_link->isConnected(); }, 5000)) {
            *reason = QStringLiteral("the TCP link did not connect");
            return false;
        }
        return true;
    }
    bool deliver(const QByteArray &payload, QString *reason) override
    {
        if (m_peer->write(payload))
            return true;
        *reason = QStringLiteral("no TCP client to write to");
        return false;
    }
    Link *link() const override { return m_link.get(); }
    // The device end; null before start.
    LoopbackTcpPeer *device() const { return m_peer.get(); }

private:
    std::unique_ptr<LoopbackTcpPeer> m_peer;
    std::unique_ptr<TcpClientLink> m_link;
};

// A device on a serial line: a socat pty pair, the card's SerialLink on one end, the test writing
// to the other.
class SerialTransportPeer : public TransportPeer {
public:
    QString cardType() const override { return QString(WidgetType::SerialConfigCard); }
    bool start(QString *reason) override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
            *reason = QStringLiteral("socat is not installed");
            return false;
        }
        return m_pair.start(reason);
    }
    bool connectLink(CommHub *hub, const QString &cardId, QString *reason) override
    {
        m_link = std::make_unique<SerialLink>(nullptr, nullptr);
        hub->addLink(m_link.get(), cardId);
        SerialSettings settings;
        settings.portName = m_pair.deviceA();
        if (!m_link->open(settings, reason))
            return false;
        m_device.setFileName(m_pair.deviceB());
        if (!m_device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            *reason = m_device.errorString();
            return false;
        }
        return true;
    }
    bool deliver(const QByteArray &payload, QString *reason) override
    {
        if (m_device.write(payload) == payload.size())
            return true;
        *reason = m_device.errorString();
        return false;
    }
    Link *link() const override { return m_link.get(); }

private:
    SocatPair m_pair;
    QFile m_device;
    std::unique_ptr<SerialLink> m_link;
};

// A device on a CAN bus: the virtual bus under a name of its own, the card's CanLink on a session
// thread and a bare virtual driver that sends as the device and hears what the link sends. A
// payload is the data of one frame with the identifier given at construction.
class CanTransportPeer : public TransportPeer {
public:
    explicit CanTransportPeer(quint32 id = 0x123) : m_id(id) {}
    QString cardType() const override { return QString(WidgetType::CanConfigCard); }
    bool start(QString *reason) override
    {
        m_settings.adapter = QStringLiteral("虚拟 CAN");
        m_settings.channel = QStringLiteral("e2e-") + QUuid::createUuid().toString(QUuid::Id128);
        m_device = CanBackend::create(m_settings.adapter, reason);
        if (!m_device)
            return false;
        QObject::connect(m_device.get(), &CanBackend::framesReceived, m_device.get(),
                         [this](const QList<CanFrame> &frames) { m_heard.append(frames); });
        return m_device->open(m_settings, reason);
    }
    bool connectLink(CommHub *hub, const QString &cardId, QString *reason) override
    {
        m_link = std::make_unique<CanLink>();
        hub->addLink(m_link.get(), cardId);
        if (!m_link->openAsync(m_settings, QString(), QString(), QString(), reason))
            return false;
        if (!QTest::qWaitFor([this] { return m_link->isConnected(); }, 5000)) {
            *reason = QStringLiteral("the CAN link did not connect");
            return false;
        }
        return true;
    }
    bool deliver(const QByteArray &payload, QString *reason) override
    {
        CanFrame frame;
        frame.id = m_id;
        frame.data = payload;
        return m_device->send(frame, reason);
    }
    Link *link() const override { return m_link.get(); }
    // The frames the device heard on the bus (the link's sends), oldest first.
    const QList<CanFrame> &heard() const { return m_heard; }
    // Closes and forgets the card's link, as a lost adapter does; the device stays on the bus.
    void dropLink() { m_link.reset(); }

private:
    quint32 m_id;
    CanSettings m_settings;
    std::unique_ptr<CanBackend> m_device;
    std::unique_ptr<CanLink> m_link;
    QList<CanFrame> m_heard;
};

// An MQTT broker: mosquitto on a free port, the card's MqttLink subscribed to one topic and
// mosquitto_pub as the independent publisher.
class MqttTransportPeer : public TransportPeer {
public:
    explicit MqttTransportPeer(QString topic = QStringLiteral("plant/temp")) : m_topic(std::move(topic)) {}
    QString cardType() const override { return QString(WidgetType::MqttConfigCard); }
    // The card's own link reaches the broker with these once the peer has started.
    QJsonObject cardProperties() const override
    {
        return QJsonObject{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(m_broker.openPort)},
                           {"defaultSubscribe", m_topic}, {"defaultPublish", QString(m_topic + QStringLiteral("/cmd"))}};
    }
    // The started broker, for tests that drive the card's own connection.
    MosquittoBroker &broker() { return m_broker; }
    bool start(QString *reason) override
    {
        for (const char *program : {"mosquitto", "mosquitto_pub"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()
                && !QFile::exists(QStringLiteral("/usr/sbin/") + QString::fromLatin1(program))) {
                *reason = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
                return false;
            }
        }
        return m_broker.start(reason);
    }
    bool connectLink(CommHub *hub, const QString &cardId, QString *reason) override
    {
        m_link = std::make_unique<MqttLink>();
        hub->addLink(m_link.get(), cardId);
        MqttSettings settings;
        settings.port = m_broker.openPort;
        settings.topics = {m_topic};
        if (!m_link->connectTo(settings, reason))
            return false;
        // Subscribed once the broker logs the subscription; a publish before it would be lost.
        if (!QTest::qWaitFor([this] { return m_link->isConnected() && m_broker.log().contains(m_topic + " (QoS 0)"); },
                             5000)) {
            *reason = QStringLiteral("the MQTT link did not subscribe");
            return false;
        }
        return true;
    }
    bool deliver(const QByteArray &payload, QString *reason) override
    {
        QProcess publisher;
        publisher.start(QStringLiteral("mosquitto_pub"),
                        {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                         QString::number(m_broker.openPort), QStringLiteral("-t"), m_topic, QStringLiteral("-m"),
                         QString::fromUtf8(payload)});
        if (!publisher.waitForFinished(5000) || publisher.exitCode() != 0) {
            *reason = QStringLiteral("mosquitto_pub failed: ") + QString::fromLocal8Bit(publisher.readAllStandardError());
            if (publisher.state() != QProcess::NotRunning)
                publisher.kill();
            return false;
        }
        return true;
    }
    Link *link() const override { return m_link.get(); }

private:
    QString m_topic;
    MosquittoBroker m_broker;
    std::unique_ptr<MqttLink> m_link;
};

// A PLC: the snap7 server in the test process on a free loopback port (never 102), DB1 of 64
// bytes. An S7 card reads through the context's S7 client rather than a hub link. A real card
// connects by itself at run start; where the placeholder stands in for it (no widget library),
// connectCard configures and opens the session under the card id.
class S7ServerPeer {
public:
    QString cardType() const { return QString(WidgetType::S7ConfigCard); }
    // Connects at run start, reads every 100 ms, reconnects 300 ms after a loss.
    QJsonObject cardProperties() const
    {
        return QJsonObject{{"host", "127.0.0.1"}, {"port", server.port()}, {"period", 100}, {"timeout", 1000},
                           {"reconnectInterval", 300}, {"autoReconnect", true}, {"autoConnect", true}};
    }
    bool start(QString *reason)
    {
        if (server.start())
            return true;
        *reason = QStringLiteral("the snap7 server did not start");
        return false;
    }
    // Configures and opens the card's session; true once it is connected.
    bool connectCard(RuntimeContext *context, const QString &cardId, QString *reason)
    {
        S7Client *client = context->s7Client();
        client->configure(cardId, cardProperties());
        client->open(cardId);
        if (QTest::qWaitFor([client, cardId] { return client->connected(cardId); }, 5000))
            return true;
        *reason = QStringLiteral("the S7 card did not connect");
        return false;
    }
    // Waits until every S7 session thread has ended; the server must outlive them.
    static bool waitForSessionsToEnd() { return QTest::qWaitFor([] { return S7Worker::alive() == 0; }, 10000); }

    Snap7Server server;
};

// A project running live on a surface. The peers are declared before the surface, so the surface
// (and its clear, which closes the links) goes first and the links after it.
class RunningProject {
public:
    RunningProject() = default;
    ~RunningProject() { surface.reset(); }

    // Builds the project live; the cards' links come from connect().
    void build(const Project &project)
    {
        if (!surface)
            surface = std::make_unique<RuntimeSurface>();
        surface->build(project, true);
    }
    // Starts the peer and connects its link under the card id; false with the reason.
    bool connect(std::unique_ptr<TransportPeer> peer, const QString &cardId, QString *reason)
    {
        TransportPeer *raw = peer.get();
        peers.push_back(std::move(peer));
        return raw->start(reason) && raw->connectLink(surface->context()->hub(), cardId, reason);
    }
    RuntimeContext *context() const { return surface->context(); }

    std::vector<std::unique_ptr<TransportPeer>> peers;
    std::unique_ptr<RuntimeSurface> surface;
};

// The send confirmation shown for the widget, found by its name under the widget's window; null
// when none is open.
inline AppDialog *shownConfirmation(QWidget *widget)
{
    QWidget *window = visibleWindow(widget);
    auto *dialog = window ? window->findChild<AppDialog *>(QStringLiteral("sendConfirmationDialog")) : nullptr;
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Answers the next send confirmation of the widget from the event loop, as the operator would:
// its yes button (accept) or its Cancel button. Call it before the send or right after; it keeps
// looking for the dialog for at most 5 s, so a dialog that a nested loop shows is reached as well.
inline void answerConfirmation(QWidget *widget, bool accept)
{
    const QPointer<QWidget> guard(widget);
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [guard, accept, weak = std::weak_ptr(attempt)](int left) {
        AppDialog *dialog = guard ? shownConfirmation(guard) : nullptr;
        if (dialog) {
            QTest::mouseClick(accept ? dialog->yesButton() : dialog->cancelButton(),
                              Qt::LeftButton);
            return;
        }
        const auto next = weak.lock();
        if (left > 0 && next)
            QTimer::singleShot(10, [next, left] { (*next)(left - 1); });
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(500); });
}

// Runs the action on the first dialog shown under the window, from the event loop: it keeps
// looking for one for at most 3 s, so a dialog that a nested loop shows is reached as well.
inline void whenDialogShown(QWidget *window, std::function<void(AppDialog *)> action)
{
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [window, action, weak = std::weak_ptr(attempt)](int left) {
        AppDialog *dialog = window->findChild<AppDialog *>();
        if (dialog && dialog->isVisible()) {
            action(dialog);
            return;
        }
        if (const auto next = weak.lock(); next && left > 0)
            QTimer::singleShot(10, [next, left] { (*next)(left - 1); });
    };
    QTimer::singleShot(0, window, [attempt] { (*attempt)(300); });
}

// The notifications a running surface asks its window to show, in order.
class NotificationSpy {
public:
    explicit NotificationSpy(RuntimeSurface *surface) : m_spy(surface, &RuntimeSurface::notificationRequested) {}

    qsizetype count() const { return m_spy.size(); }
    // Title, text, level and duration of notification i.
    QString title(qsizetype i) const { return m_spy.at(i).at(0).toString(); }
    QString text(qsizetype i) const { return m_spy.at(i).at(1).toString(); }
    QString level(qsizetype i) const { return m_spy.at(i).at(2).toString(); }
    int duration(qsizetype i) const { return m_spy.at(i).at(3).toInt(); }
    // The texts of every notification so far.
    QStringList texts() const
    {
        QStringList all;
        for (qsizetype i = 0; i < m_spy.size(); ++i)
            all.append(text(i));
        return all;
    }
    void clear() { m_spy.clear(); }
    bool wait(int timeoutMs = 5000) { return m_spy.size() > 0 || m_spy.wait(timeoutMs); }

private:
    QSignalSpy m_spy;
};

// A settings store of the test's own: the test locations of QStandardPaths and an organisation
// named after the test, emptied at the start and at the end.
class IsolatedSettings {
public:
    explicit IsolatedSettings(const QString &organisation)
    {
        QStandardPaths::setTestModeEnabled(true);
        m_organisation = QCoreApplication::organizationName();
        m_application = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(organisation);
        QSettings().clear();
    }
    ~IsolatedSettings()
    {
        QSettings().clear();
        QCoreApplication::setOrganizationName(m_organisation);
        QCoreApplication::setApplicationName(m_application);
    }
    IsolatedSettings(const IsolatedSettings &) = delete;
    IsolatedSettings &operator=(const IsolatedSettings &) = delete;

    // Every key stored so far.
    static QStringList keys() { return QSettings().allKeys(); }

private:
    QString m_organisation;
    QString m_application;
};

} // namespace tmsl::test
