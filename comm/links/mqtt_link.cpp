#include "comm/links/mqtt_link.h"

#include "comm/latest_reading.h"
#include "core/protocol/parser.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QUuid>

#include <algorithm>

namespace tmsl {

namespace {

// Fixed by the MQTT 3.1.1 string encoding: a two-byte length in front of every text.
constexpr qsizetype kLongestText = 65535;
// Beyond this many unwritten bytes a slow broker would make the socket grow without end.
constexpr qint64 kLongestBacklog = 0x3FFFF;
// A window of 8 publishes waiting for acknowledgement keeps resends and memory small.
constexpr qsizetype kAckWindow = 8;
// One topic stream per topic; a wildcard subscription could otherwise grow them without end.
constexpr qsizetype kMostTopicStreams = 256;
constexpr int kConnectTimeoutMs = 15000;
constexpr int kAckCheckMs = 2000;
constexpr qint64 kAckTimeoutMs = 9999;
constexpr qint32 kFirstReconnectMs = 1000;
constexpr qint32 kLongestReconnectMs = 30000;
constexpr char kDupFlag = 0x08;
const QString kTopicValueKey = QStringLiteral("ch0");

bool tooLong(const QString &text)
{
    return text.toUtf8().size() > kLongestText;
}

} // namespace

MqttLink::MqttLink(QObject *parent) : Link(parent)
{
    clock.start();
    connectTimer.setObjectName(QStringLiteral("connectTimer"));
    ackTimer.setObjectName(QStringLiteral("ackTimer"));
    pingTimer.setObjectName(QStringLiteral("pingTimer"));
    reconnectTimer.setObjectName(QStringLiteral("reconnectTimer"));
    connectTimer.setSingleShot(true);
    reconnectTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early (whole seconds early above 20 s): the connect
    // time-out, the reconnect delay and the keep-alive period are all kept as given.
    connectTimer.setTimerType(Qt::PreciseTimer);
    reconnectTimer.setTimerType(Qt::PreciseTimer);
    pingTimer.setTimerType(Qt::PreciseTimer);
    // Coarse is right here: each check measures the age of every wait on the clock, so a check a
    // little early only finds nothing due yet.
    ackTimer.setInterval(kAckCheckMs);

    // A TLS connection sends CONNECT only once the handshake is done.
    socket.react(this, &QSslSocket::connected, [this] {
        if (!settings.tls)
            sendConnect();
    });
    socket.react(this, &QSslSocket::encrypted, &MqttLink::sendConnect);
    socket.react(this, &QSslSocket::readyRead, &MqttLink::onReadyRead);
    socket.react(this, &QSslSocket::errorOccurred, &MqttLink::onSocketError);
    socket.react(this, &QSslSocket::disconnected, &MqttLink::onSocketDisconnected);
    connect(&connectTimer, &QTimer::timeout, this, &MqttLink::connectTimedOut);
    connect(&ackTimer, &QTimer::timeout, this, &MqttLink::checkOutboundAcks);
    connect(&pingTimer, &QTimer::timeout, this, &MqttLink::keepAliveTick);
    connect(&reconnectTimer, &QTimer::timeout, this, &MqttLink::openSocket);
}

MqttLink::~MqttLink()
{
    socket->blockSignals(true);
    socket->abort();
}

// ---- Settings and connection attempts ----

bool MqttLink::connectTo(const MqttSettings &given, QString *error)
{
    MqttSettings checked = given;
    checked.host = checked.host.trimmed();
    checked.publishTopic = Mqtt::expandTopicSession(checked.publishTopic.trimmed(), checked.session);
    for (QString &topic : checked.topics)
        topic = Mqtt::expandTopicSession(topic, checked.session);

    QString problem;
    if (checked.host.isEmpty())
        problem = tr("请填写 MQTT 服务器地址");
    else if (checked.port < 1 || checked.port > 65535)
        problem = tr("端口必须在 1–65535 之间");
    else if (checked.qos < 0 || checked.qos > 2)
        problem = tr("QoS 只能是 0、1 或 2");
    else if (checked.tls && !tlsSupported())
        problem = tr("此平台没有可用的 TLS 支持");
    if (problem.isEmpty()) {
        if (checked.clientId.trimmed().isEmpty())
            checked.clientId = QStringLiteral("tamsel-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        if (tooLong(checked.clientId) || tooLong(checked.userName) || tooLong(checked.password)
            || tooLong(checked.publishTopic) || std::any_of(checked.topics.cbegin(), checked.topics.cend(), tooLong))
            problem = tr("MQTT 文本字段不能超过 65535 字节");
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = tr("MQTT 参数无效: %1").arg(problem);
        return false;
    }

    const QPointer<MqttLink> alive(this);
    close();
    if (!alive)
        return true;
    settings = checked;
    active = true;
    connectedOnce = false;
    reconnectDelayMs = kFirstReconnectMs;
    openSocket();
    return true;
}

void MqttLink::openSocket()
{
    if (!active)
        return;
    abortTransport();
    decoder.reset();
    connectTimer.start(kConnectTimeoutMs);
    openTransport();
}

void MqttLink::sendConnect()
{
    Mqtt::ConnectOptions options;
    options.clientId = settings.clientId;
    options.userName = settings.userName;
    options.password = settings.password;
    options.keepAlive = settings.keepAlive;
    options.cleanSession = true;
    lastReceive.restart();
    sendPacket(Mqtt::encodeConnect(options));
}

bool MqttLink::sendPacket(const QByteArray &bytes)
{
    if (!transportConnected())
        return false;
    return transportWrite(bytes) == bytes.size();
}

// ---- Transport ----

bool MqttLink::tlsSupported() const
{
    return QSslSocket::supportsSsl();
}

void MqttLink::openTransport()
{
    if (settings.tls) {
        // The default configuration as it is now: the socket copied it when it was made.
        socket->setSslConfiguration(QSslConfiguration::defaultConfiguration());
        socket->connectToHostEncrypted(settings.host, quint16(settings.port), QIODevice::ReadWrite,
                                      QAbstractSocket::AnyIPProtocol);
    } else {
        socket->connectToHost(settings.host, quint16(settings.port), QIODevice::ReadWrite,
                             QAbstractSocket::AnyIPProtocol);
    }
}

void MqttLink::abortTransport()
{
    // The link's own abort must not come back as an error or a disconnection.
    const bool blocked = socket->blockSignals(true);
    socket->abort();
    socket->blockSignals(blocked);
}

bool MqttLink::transportConnected() const
{
    return socket->state() == QAbstractSocket::ConnectedState;
}

qint64 MqttLink::transportWrite(const QByteArray &bytes)
{
    return socket->write(bytes);
}

qint64 MqttLink::transportBacklog() const
{
    return socket->bytesToWrite();
}

// ---- Receive path ----

void MqttLink::onReadyRead()
{
    readInTurn(this, readQueued, [this] { readSlice(); });
}

void MqttLink::readSlice()
{
    const QPointer<MqttLink> alive(this);
    QElapsedTimer spent;
    spent.start();
    const QByteArray bytes = readBufferedSlice(*socket, readPace.slice());
    lastReceive.restart();
    receive(bytes);
    if (!alive)
        return;
    readPace.handed(bytes.size(), spent.nsecsElapsed(), socket->bytesAvailable() > 0);
    if (socket->bytesAvailable() > 0)
        readInNextTurn(this, readQueued, [this] { readSlice(); });
}

bool MqttLink::drainBuffer()
{
    const QPointer<MqttLink> alive(this);
    for (qint64 left = socket->bytesAvailable(); alive && connected && left > 0;) {
        receive(readBufferedSlice(*socket));
        // A failed read leaves the rest, which the end of the session drops.
        const qint64 rest = alive ? socket->bytesAvailable() : 0;
        left = rest < left ? rest : 0;
    }
    return alive;
}

void MqttLink::receive(const QByteArray &bytes)
{
    // Every publish of a read is delivered on its own; a display shows the last of them once.
    const LatestReadingScope latest;
    const QPointer<MqttLink> alive(this);
    const QList<Mqtt::Packet> packets = decoder.feed(bytes);
    for (const Mqtt::Packet &packet : packets) {
        handlePacket(packet);
        // A refused CONNACK or a loss ends the connection: the rest of the read belongs to nobody.
        // A session whose socket just closed still takes what came before the end.
        if (!alive || (!connected && !transportConnected()))
            return;
    }
    // Before CONNACK the attempt is left to the connect time-out.
    if (decoder.broken)
        connectionLost(tr("收到无效数据"));
}

void MqttLink::handlePacket(const Mqtt::Packet &packet)
{
    switch (packet.type) {
    case Mqtt::ConnAck:
        handleConnAck(packet);
        return;
    case Mqtt::Publish:
        handlePublish(packet);
        return;
    case Mqtt::PubAck:
    case Mqtt::PubComp: {
        const std::optional<quint16> id = Mqtt::packetId(packet);
        if (!id)
            return;
        const auto found = outbound.constFind(*id);
        if (found != outbound.constEnd() && found->expectedAck == packet.type)
            outbound.erase(found);
        return;
    }
    case Mqtt::PubRec: {
        const std::optional<quint16> id = Mqtt::packetId(packet);
        if (!id)
            return;
        const auto found = outbound.find(*id);
        // A repeated PUBREC (the PUBCOMP is still awaited) gets a new PUBREL.
        if (found == outbound.end() || (found->expectedAck != Mqtt::PubRec && found->expectedAck != Mqtt::PubComp))
            return;
        found->expectedAck = Mqtt::PubComp;
        found->packet = Mqtt::encodeAck(Mqtt::PubRel, *id);
        found->sentAt = clock.elapsed();
        found->resends = 0;
        if (!sendPacket(Mqtt::encodeAck(Mqtt::PubRel, *id)))
            connectionLost(tr("MQTT 发布确认失败"));
        return;
    }
    case Mqtt::PubRel: {
        const std::optional<quint16> id = Mqtt::packetId(packet);
        if (!id)
            return;
        inboundQos2.remove(*id);
        sendPacket(Mqtt::encodeAck(Mqtt::PubComp, *id));
        return;
    }
    case Mqtt::SubAck:
        handleSubAck(packet);
        return;
    default:
        // PINGRESP and everything a client never gets: the bytes were a sign of life, nothing more.
        return;
    }
}

void MqttLink::handleConnAck(const Mqtt::Packet &packet)
{
    connectTimer.stop();
    const int code = packet.body.size() < 2 ? -1 : quint8(packet.body.at(1));
    if (code != 0) {
        giveUp(tr("MQTT 连接失败: %1").arg(Mqtt::connAckText(code)));
        return;
    }
    reconnectDelayMs = kFirstReconnectMs;
    connected = true;
    connectedOnce = true;
    const QPointer<MqttLink> alive(this);
    dropParsers();
    if (!alive)
        return;
    // A clean session remembers nothing: subscribe again every time.
    if (!settings.topics.isEmpty()) {
        const quint16 id = nextPacketId();
        if (id != 0 && sendPacket(Mqtt::encodeSubscribe(id, settings.topics, settings.qos)))
            pendingSubscriptions.insert(id, settings.topics);
    }
    if (settings.keepAlive > 0)
        pingTimer.start(int(settings.keepAlive) * 750);
    Q_EMIT connectedChanged(true);
}

void MqttLink::handlePublish(const Mqtt::Packet &packet)
{
    const std::optional<Mqtt::PublishMessage> publish = Mqtt::decodePublish(packet);
    if (!publish)
        return;
    const QPointer<MqttLink> alive(this);
    switch (publish->qos) {
    case 1:
        sendPacket(Mqtt::encodeAck(Mqtt::PubAck, publish->packetId));
        handleMessage(*publish);
        return;
    case 2:
        // Delivered once: a repeat before PUBREL is only acknowledged again.
        if (inboundQos2.contains(publish->packetId)) {
            sendPacket(Mqtt::encodeAck(Mqtt::PubRec, publish->packetId));
            return;
        }
        inboundQos2.insert(publish->packetId);
        handleMessage(*publish);
        if (alive)
            sendPacket(Mqtt::encodeAck(Mqtt::PubRec, publish->packetId));
        return;
    default:
        handleMessage(*publish);
        return;
    }
}

void MqttLink::handleSubAck(const Mqtt::Packet &packet)
{
    const std::optional<quint16> id = Mqtt::packetId(packet);
    const QStringList topics = id ? pendingSubscriptions.take(*id) : QStringList();
    const QPointer<MqttLink> alive(this);
    for (qsizetype k = 0; k < topics.size() && 2 + k < packet.body.size(); ++k) {
        if (quint8(packet.body.at(2 + k)) != 0x80)
            continue;
        Q_EMIT errorOccurred(tr("订阅 %1 失败").arg(topics.at(k)), QString());
        if (!alive)
            return;
    }
}

void MqttLink::handleMessage(const Mqtt::PublishMessage &publish)
{
    if (!connected)
        return;
    const QString endpoint = Mqtt::restoreTopicSession(publish.topic, settings.session);
    // Held here as well, so that a slot that closes the link cannot free the parser under deliver.
    std::shared_ptr<Parser> parser = topicParsers.value(endpoint);
    if (!parser) {
        const QPointer<MqttLink> alive(this);
        if (topicParsers.size() >= kMostTopicStreams) {
            dropParsers();
            if (!alive)
                return;
        }
        parser = createStreamParser(endpoint);
        // The mode was accepted by setParser, so this only fails if the parser factory changed.
        if (!parser)
            return;
        topicParsers.insert(endpoint, parser);
        registerStream(parser.get(), endpoint, QString());
        if (!alive)
            return;
    }
    deliver(parser.get(), publish.payload, Boundary::Packet);
}

void MqttLink::annotateMessage(Message &message, const DataSource &source) const
{
    if (message.size() != 1 || message.keyAt(0) != kTopicValueKey)
        return;
    const QVariant value = message.pairs.first().second; // a copy: insert may grow the pairs
    message.insert(source.endpoint, value);
}

void MqttLink::dropParsers()
{
    const QHash<QString, std::shared_ptr<Parser>> parsers = std::exchange(topicParsers, {});
    const QPointer<MqttLink> alive(this);
    for (const std::shared_ptr<Parser> &parser : parsers) {
        dropStream(parser.get());
        if (!alive)
            return;
    }
}

// ---- Send path ----

QString MqttLink::description() const
{
    return QStringLiteral("MQTT %1:%2").arg(settings.host).arg(settings.port);
}

bool MqttLink::isConnected() const
{
    return connected;
}

QStringList MqttLink::sendEndpoints() const
{
    return {Mqtt::restoreTopicSession(settings.publishTopic, settings.session)};
}

bool MqttLink::canSendTo(const QString &endpoint) const
{
    const QString &topic = endpoint.isEmpty() ? settings.publishTopic : endpoint;
    return connected && !topic.isEmpty() && !topic.contains(u'+') && !topic.contains(u'#');
}

bool MqttLink::hasPendingWrite(const QString &) const
{
    return transportBacklog() > 0 || outbound.size() >= kAckWindow;
}

bool MqttLink::addressedModbusReplies() const
{
    return false;
}

qint64 MqttLink::writeBytes(const QByteArray &bytes)
{
    return writeTo(bytes, settings.publishTopic);
}

qint64 MqttLink::writeTo(const QByteArray &bytes, const QString &endpoint)
{
    const QString topic = endpoint.isEmpty() ? settings.publishTopic : endpoint;
    if (!canSendTo(topic)) {
        Q_EMIT errorOccurred(tr("发送失败: 未设置发布主题"), endpoint);
        return -2;
    }
    if (transportBacklog() > kLongestBacklog || outbound.size() >= kAckWindow) {
        Q_EMIT errorOccurred(tr("MQTT 发送队列已满"), topic);
        return -2;
    }
    Mqtt::PublishMessage publish;
    publish.topic = Mqtt::expandTopicSession(topic, settings.session);
    if (tooLong(publish.topic)) {
        Q_EMIT errorOccurred(tr("MQTT 文本字段不能超过 65535 字节"), topic);
        return -2;
    }
    publish.payload = bytes;
    publish.qos = settings.qos;
    if (publish.qos > 0) {
        publish.packetId = nextPacketId();
        if (publish.packetId == 0) {
            Q_EMIT errorOccurred(tr("MQTT 发送队列已满"), topic);
            return -2;
        }
    }
    const QByteArray packet = Mqtt::encodePublish(publish);
    if (!sendPacket(packet))
        return -1;
    if (publish.packetId != 0) {
        outbound.insert(publish.packetId,
                        {quint8(publish.qos == 1 ? Mqtt::PubAck : Mqtt::PubRec), packet, clock.elapsed(), 0});
        if (!ackTimer.isActive())
            ackTimer.start();
    }
    return bytes.size();
}

// ---- Acknowledgements and keep-alive ----

void MqttLink::checkOutboundAcks()
{
    if (!connected || outbound.isEmpty()) {
        ackTimer.stop();
        return;
    }
    const qint64 now = clock.elapsed();
    for (auto it = outbound.begin(); it != outbound.end(); ++it) {
        if (now - it->sentAt <= kAckTimeoutMs)
            continue;
        // Sent three times without an answer: the broker is gone even if the socket is not.
        if (it->resends > 1) {
            connectionLost(tr("MQTT 发布确认超时"));
            return;
        }
        ++it->resends;
        it->sentAt = now;
        if (it->expectedAck != Mqtt::PubComp)
            it->packet[0] = char(it->packet.at(0) | kDupFlag);
        if (!sendPacket(it->packet)) {
            connectionLost(tr("MQTT 发布确认失败"));
            return;
        }
    }
}

quint16 MqttLink::nextPacketId()
{
    for (int tries = 0; tries < 65535; ++tries) {
        lastPacketId = lastPacketId == 65535 ? 1 : quint16(lastPacketId + 1);
        if (!outbound.contains(lastPacketId) && !pendingSubscriptions.contains(lastPacketId))
            return lastPacketId;
    }
    return 0;
}

void MqttLink::keepAliveTick()
{
    if (lastReceive.isValid() && lastReceive.elapsed() > qint64(settings.keepAlive) * 1500) {
        connectionLost(tr("心跳超时"));
        return;
    }
    sendPacket(Mqtt::encodePingReq());
}

// ---- Loss, reconnection and the end ----

void MqttLink::connectTimedOut()
{
    if (!active || connected)
        return;
    abortTransport();
    if (connectedOnce)
        scheduleReconnect();
    else
        giveUp(tr("MQTT 连接超时"));
}

void MqttLink::onSocketError(QAbstractSocket::SocketError error)
{
    if (!active)
        return;
    // A closing peer is handled by the disconnection that follows this error, also before the
    // first session, so that the user reads that the broker closed the connection.
    if (error == QAbstractSocket::RemoteHostClosedError && (connected || !connectedOnce))
        return;
    if (connectedOnce) {
        if (connected)
            connectionLost(socket->errorString());
        else
            scheduleReconnect();
        return;
    }
    QString text = socket->errorString();
    if (settings.tls)
        text += tr("（已启用 TLS，请检查端口和服务器证书）");
    giveUp(tr("MQTT 连接失败: %1").arg(text));
}

void MqttLink::onSocketDisconnected()
{
    if (!active)
        return;
    // The messages still buffered came before the end: they belong to this session.
    if (connected && !drainBuffer())
        return;
    if (connected)
        connectionLost(QString());
    else if (connectedOnce)
        scheduleReconnect();
    else
        giveUp(tr("MQTT 连接失败: 服务器关闭了连接"));
}

void MqttLink::connectionLost(const QString &reason)
{
    if (!connected)
        return;
    connected = false;
    connectTimer.stop();
    ackTimer.stop();
    pingTimer.stop();
    const QPointer<MqttLink> alive(this);
    dropParsers();
    if (!alive)
        return;
    // A clean session: what waited for an acknowledgement is never sent again.
    pendingSubscriptions.clear();
    inboundQos2.clear();
    outbound.clear();
    abortTransport();
    QString text = tr("MQTT 连接断开，正在重连");
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    Q_EMIT errorOccurred(text, QString());
    if (!alive)
        return;
    Q_EMIT connectedChanged(false);
    if (!alive)
        return;
    scheduleReconnect();
}

void MqttLink::scheduleReconnect()
{
    if (!active || reconnectTimer.isActive())
        return;
    reconnectTimer.start(reconnectDelayMs);
    reconnectDelayMs = std::min(reconnectDelayMs * 2, kLongestReconnectMs);
}

void MqttLink::giveUp(const QString &text)
{
    const QPointer<MqttLink> alive(this);
    Q_EMIT errorOccurred(text, QString());
    if (alive)
        close();
}

void MqttLink::close()
{
    const bool wasLive = active || connected;
    active = false;
    connectTimer.stop();
    ackTimer.stop();
    reconnectTimer.stop();
    pingTimer.stop();
    if (connected) {
        transportWrite(Mqtt::encodeDisconnect());
        socket->flush();
    }
    connected = false;
    abortTransport();
    decoder.reset();
    const QPointer<MqttLink> alive(this);
    dropParsers();
    if (!alive)
        return;
    pendingSubscriptions.clear();
    inboundQos2.clear();
    outbound.clear();
    if (wasLive)
        Q_EMIT connectedChanged(false);
}

} // namespace tmsl
