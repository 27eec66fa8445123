#include "comm/comm_hub.h"

#include "comm/latest_reading.h"
#include "comm/links/serial_link.h"
#include "comm/modbus/modbus_master.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/line_parser.h"
#include "core/text/translation.h"

#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <array>

namespace tmsl {

namespace {

const char *const kStaleTargets = "发送目标已变化，请重新下发";

void setStale(QString *error)
{
    if (error)
        *error = translated(kStaleTargets);
}

// A register-bit write is a read-modify-write that only a Modbus parser can read back.
bool isRegisterBitWrite(const ModbusRequest &request)
{
    return request.function == 6 && request.bit >= 0 && request.bit <= 15;
}

// A kept target's endpoint is mostly a copy of the very text its link gives, so the characters
// need comparing only when the two texts are apart.
bool sameEndpoint(const QString &a, const QString &b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

bool sendTargetBefore(const SendTarget &a, const SendTarget &b)
{
    if (a.session != b.session)
        return a.session < b.session;
    return QStringView(a.endpoint).compare(QStringView(b.endpoint), Qt::CaseSensitive) < 0;
}

} // namespace

QString SendTarget::label() const
{
    if (!link)
        return endpoint;
    return QStringLiteral("%1 · %2").arg(link->id(), endpoint.isEmpty() ? link->description() : endpoint);
}

bool SendTarget::isCurrent() const
{
    return link && session != 0 && link->sendSession(endpoint) == session;
}

CommHub::CommHub(QObject *parent)
    : QObject(parent), m_parserName(QStringLiteral("line")), m_virtualSerialPair(new VirtualSerialPair(this))
{
}

// The links' connections to the hub go with it, so nothing reaches a half-destroyed hub.
CommHub::~CommHub() = default;

void CommHub::configure(const QJsonObject &project)
{
    m_mqttTopicSession.clear();
    m_parserName = project.value(QStringLiteral("parser")).toString(QStringLiteral("line"));
    m_parserConfig = project.value(QStringLiteral("parserConfig")).toObject();
}

QString CommHub::mqttTopicSession()
{
    if (m_mqttTopicSession.isEmpty())
        m_mqttTopicSession = QUuid::createUuid().toString(QUuid::Id128).left(16);
    return m_mqttTopicSession;
}

void CommHub::addLink(Link *link, const QString &id)
{
    if (!link || m_links.contains(link))
        return;
    link->setId(id);
    m_links.append(link);
    connectLink(link);
    Q_EMIT linksChanged();
}

void CommHub::connectLink(Link *link)
{
    // The order is part of the contract: listeners see one link's signals in the order it emits
    // them, and the connection reaction comes after every record already delivered.
    connect(link, &Link::streamClosed, this, [this, link](const DataSource &source) {
        Q_EMIT streamClosed(source, link);
    });
    connect(link, &Link::wireReceived, this, &CommHub::wireReceived);
    connect(link, &Link::unitReceived, this, &CommHub::unitReceived);
    connect(link, &Link::frameRejected, this, &CommHub::frameRejected);
    // Once per record: a source that names its stream is passed on as it is, not copied. Building
    // the default-stream source begins that stream, so only a named one may skip the emit.
    connect(link, &Link::messageReceived, this, [this, link](const Message &message, const DataSource &source) {
        if (source.streamId != 0) {
            // The count, never fewer than the listeners, spares the look-up while nobody listens.
            if (m_recordListeners.messages > 0 && isSignalConnected(signalMethod<&CommHub::messageReceived>()))
                Q_EMIT messageReceived(message, source);
        } else {
            Q_EMIT messageReceived(message, link->dataSource());
        }
    });
    connect(link, &Link::recordsReceived, this, [this, link](RecordBatch &records, const DataSource &source) {
        relayRecords(link, records, source);
    });
    const QMetaObject::Connection rawRelay =
        connect(link, &Link::rawReceived, this, [this, link](const QByteArray &bytes, const DataSource &source) {
            if (source.streamId != 0) {
                if (m_rawReceivedListeners > 0 && isSignalConnected(signalMethod<&CommHub::rawReceived>()))
                    Q_EMIT rawReceived(bytes, source);
            } else {
                Q_EMIT rawReceived(bytes, link->dataSource());
            }
        });
    // A link publishes its units and records with their stream named, so while the hub's own
    // rawReceived is unheard the link need not emit them for the hub: a Modbus poll would pay for
    // one emission per reply that nobody hears.
    link->setRawRelay(rawRelay, m_rawReceivedListeners > 0);
    const QMetaObject::Connection sentRelay =
        connect(link, &Link::bytesSent, this, [this, link](const QByteArray &bytes, const DataSource &source) {
            // Every Modbus request comes here with its stream named, often with nobody listening.
            if (source.streamId != 0 && !isSignalConnected(signalMethod<&CommHub::bytesSent>()))
                return;
            Q_EMIT bytesSent(bytes, streamSource(link, source));
        });
    // A link's sends always name their stream, so while the hub's own bytesSent is unheard the
    // link need not emit them for the hub.
    link->setSentRelay(sentRelay, m_bytesSentListeners > 0);
    connect(link, &Link::errorOccurred, this, [this, link](const QString &message, const QString &endpoint) {
        Q_EMIT linkError(message, link->eventSource(endpoint));
    });
    connect(link, &Link::warningMessage, this, [this, link](const QString &message, const QString &endpoint) {
        Q_EMIT linkWarning(message, link->eventSource(endpoint));
    });
    connect(link, &Link::infoMessage, this, [this, link](const QString &message, const QString &endpoint) {
        Q_EMIT linkInfo(message, link->eventSource(endpoint));
    });
    if (auto *can = qobject_cast<CanLink *>(link)) {
        connect(can, &CanLink::periodicResult, this, &CommHub::canPeriodicResult);
        connect(can, &CanLink::legacyCyclesChanged, this, &CommHub::canLegacyCyclesChanged);
        connect(can, &CanLink::canFrames, this, [this, can](const QList<CanFrame> &frames, bool sent) {
            Q_EMIT canFrames(can, frames, sent, can->dataSource());
        });
        connect(can, &CanLink::frameDecoded, this, [this, can](const CanFrame &frame, const Message &message) {
            Q_EMIT canFrameDecoded(frame, message, can->dataSource());
        });
        // Before the general reaction: a connecting CAN link is announced before linkConnected.
        connect(can, &Link::connectedChanged, this, [this, can](bool connected) {
            if (connected)
                Q_EMIT canLinkConnected(can);
        });
    }
    connect(link, &Link::connectedChanged, this, [this, link](bool connected) { onConnectedChanged(link, connected); });
    connect(link, &Link::canSendChanged, this, &CommHub::linksChanged);
    connect(link, &QObject::destroyed, this, &CommHub::onLinkDestroyed);
}

void CommHub::relayRecords(Link *link, RecordBatch &records, const DataSource &source)
{
    // A display shows the last reading of the read once, at its end.
    const LatestReadingScope latest;
    const QPointer<CommHub> alive(this);
    if (recordsGoInBatches()) {
        // A listener joining or leaving the hub's record signals meanwhile stops the batch here.
        records.watch(this, m_recordListeners.changes);
        Q_EMIT recordsReceived(records, source);
        if (!alive)
            return;
        records.unwatch(this);
        if (const DecodedRecord *record = records.unitPending()) {
            if (!records.takeUnit())
                return;
            Q_EMIT unitReceived(record->frame, record->message, source);
            if (!alive)
                return;
        }
    }
    // What the link's own signals would have given, one record at a time; a refusal leaves the
    // rest to the link.
    while (const DecodedRecord *record = records.nextMessage()) {
        if (source.streamId != 0) {
            if (isSignalConnected(signalMethod<&CommHub::messageReceived>()))
                Q_EMIT messageReceived(record->message, source);
        } else {
            Q_EMIT messageReceived(record->message, link->dataSource());
        }
        if (!alive || !records.takeUnit())
            return;
        Q_EMIT unitReceived(record->frame, record->message, source);
        if (!alive)
            return;
    }
}

bool CommHub::recordsGoInBatches() const
{
    return m_recordListeners.batches == 1 && m_recordListeners.units == 1 && m_recordListeners.messages == 0;
}

void CommHub::connectNotify(const QMetaMethod &signal)
{
    m_recordListeners.note(signal, 1, signalMethod<&CommHub::messageReceived>(),
                           signalMethod<&CommHub::unitReceived>(), signalMethod<&CommHub::recordsReceived>());
    if (signal == signalMethod<&CommHub::rawReceived>() && ++m_rawReceivedListeners == 1)
        tellLinksRawIsHeard();
    if (signal == signalMethod<&CommHub::slaveLog>() && ++m_slaveLogListeners == 1)
        relaySlaveLogs(true);
    if (signal == signalMethod<&CommHub::bytesSent>() && ++m_bytesSentListeners == 1)
        tellLinksSentIsHeard();
}

void CommHub::disconnectNotify(const QMetaMethod &signal)
{
    // A disconnection of every signal at once names none: the listeners are counted anew.
    if (!signal.isValid())
        countRecordListeners();
    else
        m_recordListeners.note(signal, -1, signalMethod<&CommHub::messageReceived>(),
                               signalMethod<&CommHub::unitReceived>(), signalMethod<&CommHub::recordsReceived>());
    if (!signal.isValid()) {
        m_rawReceivedListeners =
            receivers(RecordListeners::signalCode(signalMethod<&CommHub::rawReceived>()).constData());
        tellLinksRawIsHeard();
    } else if (signal == signalMethod<&CommHub::rawReceived>() && --m_rawReceivedListeners == 0) {
        tellLinksRawIsHeard();
    }
    if (!signal.isValid()) {
        m_bytesSentListeners =
            receivers(RecordListeners::signalCode(signalMethod<&CommHub::bytesSent>()).constData());
        tellLinksSentIsHeard();
        m_slaveLogListeners = receivers(RecordListeners::signalCode(signalMethod<&CommHub::slaveLog>()).constData());
    } else if (signal == signalMethod<&CommHub::bytesSent>()) {
        if (--m_bytesSentListeners == 0)
            tellLinksSentIsHeard();
        return;
    } else if (signal == signalMethod<&CommHub::slaveLog>()) {
        --m_slaveLogListeners;
    } else {
        return;
    }
    // Called with the hub's connections locked, where the slaves' cannot be changed: the relays
    // go a moment later unless someone listens again by then.
    if (m_slaveLogListeners <= 0 && m_relayingSlaveLogs) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_slaveLogListeners <= 0)
                    relaySlaveLogs(false);
            },
            Qt::QueuedConnection);
    }
}

void CommHub::countRecordListeners()
{
    m_recordListeners.messages =
        receivers(RecordListeners::signalCode(signalMethod<&CommHub::messageReceived>()).constData());
    m_recordListeners.units =
        receivers(RecordListeners::signalCode(signalMethod<&CommHub::unitReceived>()).constData());
    m_recordListeners.batches =
        receivers(RecordListeners::signalCode(signalMethod<&CommHub::recordsReceived>()).constData());
    ++m_recordListeners.changes;
}

DataSource CommHub::streamSource(Link *link, const DataSource &source)
{
    return source.streamId != 0 ? source : link->dataSource();
}

void CommHub::onConnectedChanged(Link *link, bool connected)
{
    // A card's connect-all comes here for every target: the texts and the source are made only for
    // a listener.
    const QMetaMethod &announce =
        connected ? signalMethod<&CommHub::linkConnected>() : signalMethod<&CommHub::linkDisconnected>();
    if (isSignalConnected(announce)) {
        const DataSource source = link->eventSource();
        if (connected)
            Q_EMIT linkConnected(link->description(), source);
        else
            Q_EMIT linkDisconnected(link->description(), source);
    }
    announceConnectionState();
    Q_EMIT linksChanged();
}

void CommHub::announceConnectionState()
{
    if (isSignalConnected(signalMethod<&CommHub::connectionStateChanged>()))
        Q_EMIT connectionStateChanged(isConnected());
}

void CommHub::onLinkDestroyed()
{
    // The weak reference is already null when destroyed() is emitted.
    m_links.removeIf([](const QPointer<Link> &entry) { return entry.isNull(); });
    announceConnectionState();
    Q_EMIT linksChanged();
}

void CommHub::removeLink(Link *link)
{
    if (!link)
        return;
    disconnect(link, nullptr, this, nullptr);
    link->setSentRelay({}, true);
    link->setRawRelay({}, true);
    m_links.removeAll(link);
    announceConnectionState();
    Q_EMIT linksChanged();
}

void CommHub::disconnectAll()
{
    // Closing reports through the hub, and a listener may add or remove links meanwhile.
    const QList<QPointer<Link>> links = m_links;
    for (const QPointer<Link> &link : links) {
        if (link)
            link->close();
    }
}

bool CommHub::isConnected() const
{
    return !connectedLinks({}).isEmpty();
}

QList<Link *> CommHub::connectedLinks(const DataRoute &route) const
{
    QList<Link *> links;
    connectedLinks(route, links);
    return links;
}

void CommHub::connectedLinks(const DataRoute &route, QList<Link *> &links) const
{
    const bool everyLink = route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast;
    links.clear();
    // One block for all, not a list grown link by link.
    links.reserve(m_links.size());
    for (const QPointer<Link> &entry : m_links) {
        Link *link = entry.data();
        if (link && (everyLink || link->id() == route.linkId) && link->isConnected())
            links.append(link);
    }
}

void CommHub::connectedModbusMasters(QList<Link *> &links) const
{
    links.clear();
    for (const QPointer<Link> &entry : m_links) {
        Link *link = entry.data();
        if (link && link->parsesModbus() && link->isConnected())
            links.append(link);
    }
}

bool CommHub::isConnectedLink(const Link *link) const
{
    if (!link)
        return false;
    return std::any_of(m_links.cbegin(), m_links.cend(),
                       [link](const QPointer<Link> &entry) { return entry.data() == link; })
           && link->isConnected();
}

QList<CanLink *> CommHub::connectedCanLinks(const DataRoute &route) const
{
    QList<CanLink *> links;
    for (Link *link : connectedLinks(route)) {
        auto *can = qobject_cast<CanLink *>(link);
        if (can && (route.endpoint.isEmpty() || can->canSendTo(route.endpoint)))
            links.append(can);
    }
    return links;
}

Link *CommHub::sourceLink(const DataSource &source) const
{
    for (const QPointer<Link> &entry : m_links) {
        Link *link = entry.data();
        if (link && link->id() == source.linkId && link->ownsStream(source.streamId, source.endpoint))
            return link;
    }
    return nullptr;
}

QString CommHub::decodeRaw(const QByteArray &bytes, const DataSource &source)
{
    return LineParser::decode(bytes, source.encoding);
}

template <typename Visit>
bool CommHub::forEachSendTarget(const EncodedCommand &command, Visit &&visit) const
{
    if (command.kind == EncodedCommand::S7Write)
        return true;
    const bool wantCan = command.kind == EncodedCommand::Can || command.kind == EncodedCommand::RawCanFrame;
    // The links of connectedLinks, walked in place: a widget's every send asks for its targets.
    const QString &linkId = command.target.linkId;
    // The first letter tells most card ids from the broadcast word without a whole comparison.
    const bool everyLink = linkId.isEmpty() || (linkId.front() == u'@' && linkId == DataRoute::Broadcast);
    for (const QPointer<Link> &entry : m_links) {
        Link *link = entry.data();
        if (!link || (!everyLink && QStringView(link->id()) != QStringView(linkId)) || !link->isConnected())
            continue;
        if (link->isCan() != wantCan)
            continue;
        // A link playing a simulated slave answers requests; it never sends them.
        if (command.kind == EncodedCommand::Modbus && link->answersModbus())
            continue;
        if (!command.target.endpoint.isEmpty()) {
            if (const quint64 session = link->sendSession(command.target.endpoint);
                session && !visit(link, command.target.endpoint, session))
                return false;
            continue;
        }
        const QStringList endpoints = link->sendEndpoints();
        for (const QString &endpoint : endpoints) {
            if (const quint64 session = link->sendSession(endpoint); session && !visit(link, endpoint, session))
                return false;
        }
    }
    return true;
}

QList<SendTarget> CommHub::sendTargets(const EncodedCommand &command) const
{
    QList<SendTarget> targets;
    forEachSendTarget(command, [&targets](Link *link, const QString &endpoint, quint64 session) {
        targets.append(SendTarget{link, endpoint, session});
        return true;
    });
    // Sessions grow with every connection, so the longest-standing connections come first.
    if (targets.size() > 1)
        std::sort(targets.begin(), targets.end(), sendTargetBefore);
    return targets;
}

QList<SendTarget> CommHub::sendTargets(const EncodedCommand &command, const QList<SendTarget> &previous) const
{
    return sendTargetsStill(command, previous) ? previous : sendTargets(command);
}

bool CommHub::sendTargetsStill(const EncodedCommand &command, const QList<SendTarget> &previous) const
{
    // Each target of the walk must claim one unclaimed target of the previous list; sessions are
    // unique, so equal sets sort into equal lists. Long lists are rare and simply rebuilt.
    constexpr qsizetype kLongestReused = 64;
    if (previous.isEmpty() || previous.size() > kLongestReused)
        return false;
    std::array<bool, kLongestReused> claimed{};
    qsizetype found = 0;
    const bool same = forEachSendTarget(command, [&](Link *link, const QString &endpoint, quint64 session) {
        for (qsizetype i = 0; i < previous.size(); ++i) {
            const SendTarget &target = previous.at(i);
            if (!claimed[i] && target.session == session && target.link.data() == link
                && sameEndpoint(target.endpoint, endpoint)) {
                claimed[i] = true;
                ++found;
                return true;
            }
        }
        return false;
    });
    return same && found == previous.size();
}

int CommHub::send(const EncodedCommand &command, const QList<SendTarget> &targets, QList<QByteArray> *sentFrames,
                  QString *error, TargetList list)
{
    // A kept list is refused as a whole: part of it would reach a connection made since.
    if (list == TargetList::Kept
        && !std::all_of(targets.cbegin(), targets.cend(), [](const SendTarget &target) { return target.isCurrent(); })) {
        setStale(error);
        return 0;
    }
    if (command.kind == EncodedCommand::S7Write)
        return 0;
    if (command.kind == EncodedCommand::Can || command.kind == EncodedCommand::RawCanFrame)
        return sendCanTo(command, targets, sentFrames, error);
    int count = 0;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const SendTarget &target = targets.at(i);
        // A send to an earlier target may have closed or renewed this one's connection; the first
        // was found current just now, by the check above or by the caller's sendTargets.
        if (i > 0 && !target.isCurrent()) {
            setStale(error);
            return count;
        }
        if (command.kind == EncodedCommand::Modbus) {
            const QByteArray frame = sendModbusTo(command.modbus, target);
            if (frame.isEmpty())
                continue;
            if (sentFrames)
                sentFrames->append(frame);
        } else {
            if (!target.link->send(command.payload, target.endpoint))
                continue;
            if (sentFrames)
                sentFrames->append(command.payload);
        }
        ++count;
    }
    return count;
}

int CommHub::sendCanTo(const EncodedCommand &command, const QList<SendTarget> &targets, QList<QByteArray> *sentFrames,
                       QString *error)
{
    // All or nothing as far as preparation goes: a command that one channel cannot take reaches
    // none of them.
    QList<CanLink::Prepared> prepared;
    prepared.reserve(targets.size());
    for (const SendTarget &target : targets) {
        auto *link = qobject_cast<CanLink *>(target.link.data());
        QString reason;
        std::optional<CanLink::Prepared> ready;
        if (link) {
            ready = command.kind == EncodedCommand::RawCanFrame ? link->prepareRawFrame(command.canFrame, &reason)
                                                                : link->prepare(command.can, &reason);
            if (ready && !link->canCommit(*ready, &reason))
                ready.reset();
        }
        if (!ready) {
            if (error)
                *error = QStringLiteral("%1 · %2").arg(target.label(), reason);
            if (target.link)
                Q_EMIT linkError(reason, target.link->eventSource());
            return 0;
        }
        prepared.append(*ready);
    }
    int count = 0;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const SendTarget &target = targets.at(i);
        // A commit on an earlier channel may have closed or renewed this one.
        if (!target.isCurrent()) {
            setStale(error);
            break;
        }
        auto *link = qobject_cast<CanLink *>(target.link.data());
        QString reason;
        if (link->commit(prepared.at(i), &reason)) {
            ++count;
            if (sentFrames)
                sentFrames->append(Can::frameLine(prepared.at(i).frame).toUtf8());
        } else if (error && error->isEmpty()) {
            // Only the first failure is told; the other channels are still tried.
            *error = QStringLiteral("%1 · %2").arg(target.label(), reason);
        }
    }
    return count;
}

QByteArray CommHub::sendModbusTo(const ModbusRequest &request, const SendTarget &target)
{
    Link *link = target.link.data();
    const DataSource events = link->eventSource(target.endpoint);
    const bool bitWrite = isRegisterBitWrite(request);
    if (!link->parsesModbus()) {
        if (bitWrite) {
            Q_EMIT linkError(translated("按位写寄存器需要连接使用 Modbus 解析模式"), events);
            return {};
        }
        // No reply is awaited: without a Modbus parser nothing could be paired with it.
        const QByteArray frame = CommandEncoder::rtuFrame(request);
        return link->send(frame, target.endpoint) ? frame : QByteArray();
    }
    // The reply may come after the hub is gone: the callback holds only a weak reference.
    const QPointer<CommHub> hub(this);
    const int address = request.address;
    auto done = [hub, events, bitWrite, address](const ModbusResult &result) {
        if (!hub)
            return;
        if (!result.ok) {
            Q_EMIT hub->linkError(result.error, events);
            return;
        }
        const QString valueKey = QStringLiteral("value");
        if (bitWrite && result.reply.contains(valueKey)
            && result.reply.value(QStringLiteral("address")).toInt() == address) {
            // Readers of the holding register see the written word as if it had been read.
            Message echo = result.reply;
            echo.insert(QStringLiteral("hr%1").arg(address), result.reply.value(valueKey));
            Q_EMIT hub->unitReceived(QByteArray(), echo, result.source);
        }
        Q_EMIT hub->linkInfo(translated("已收到 Modbus 设备应答"), events);
    };
    return link->modbusMaster(target.endpoint)
        ->enqueue(request, 1000, ModbusMaster::Priority::Command, std::move(done), target.endpoint);
}

int CommHub::send(const QByteArray &bytes, QList<QByteArray> *sentFrames, const DataRoute &route)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.payload = bytes;
    command.target = route;
    return send(command, sendTargets(command), sentFrames, nullptr, TargetList::JustFound);
}

int CommHub::sendModbus(const ModbusRequest &request, QList<QByteArray> *sentFrames, const DataRoute &route)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Modbus;
    command.modbus = request;
    command.target = route;
    return send(command, sendTargets(command), sentFrames, nullptr, TargetList::JustFound);
}

int CommHub::sendCan(const CanCommand &can, QList<QByteArray> *sentFrames, QString *error, const DataRoute &route)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Can;
    command.can = can;
    command.target = route;
    return send(command, sendTargets(command), sentFrames, error, TargetList::JustFound);
}

int CommHub::sendCanFrame(const CanFrame &frame, QString *error, const DataRoute &route)
{
    EncodedCommand command;
    command.kind = EncodedCommand::RawCanFrame;
    command.canFrame = frame;
    command.target = route;
    return send(command, sendTargets(command), nullptr, error, TargetList::JustFound);
}

// ---- Simulated slaves ----

void CommHub::addModbusSlave(ModbusSlave *slave, const QString &id)
{
    if (!slave)
        return;
    m_slaves.append(slave);
    DataSource source;
    source.linkId = id;
    source.streamId = nextDataStream();
    source.fromModbusSlave = true;
    m_slaveSources.insert(slave, source);
    connect(slave, &ModbusSlave::changed, this,
            [this, slave](const Message &message) { deliverSlaveData(message, slave); });
    if (m_relayingSlaveLogs)
        relaySlaveLog(slave);
    // The pointer only serves as the key here: the slave is gone when destroyed is emitted.
    connect(slave, &QObject::destroyed, this, [this](QObject *gone) { onSlaveDestroyed(gone); });
    Q_EMIT slavesChanged();
}

bool CommHub::servesModbusSlaves() const
{
    // A poller asks at every read, mostly of a hub without slaves.
    if (m_slaves.isEmpty())
        return false;
    const DataRoute every;
    return std::any_of(m_slaves.cbegin(), m_slaves.cend(), [this, &every](const QPointer<ModbusSlave> &slave) {
        return slave && every.accepts(slaveSource(slave));
    });
}

QList<ModbusSlave *> CommHub::modbusSlaves(const DataRoute &route) const
{
    QList<ModbusSlave *> slaves;
    for (const QPointer<ModbusSlave> &slave : m_slaves) {
        if (slave && route.accepts(slaveSource(slave)))
            slaves.append(slave.data());
    }
    return slaves;
}

void CommHub::deliverSlaveData(const Message &message, ModbusSlave *slave)
{
    const DataSource source = slaveSource(slave);
    Q_EMIT unitReceived(QByteArray(), message, source);
    Q_EMIT messageReceived(message, source);
}

void CommHub::deliverSlaveStart()
{
    // A listener may delete a slave while its messages are delivered: guarded copies notice it.
    const DataRoute everySlave;
    const QList<QPointer<ModbusSlave>> slaves = m_slaves;
    for (const QPointer<ModbusSlave> &slave : slaves) {
        if (!slave || !everySlave.accepts(slaveSource(slave)))
            continue;
        const QList<Message> messages = slave->store().startMessages(slave->settings().slave);
        for (const Message &message : messages) {
            if (!slave)
                break;
            deliverSlaveData(message, slave);
        }
    }
}

void CommHub::tellLinksSentIsHeard()
{
    for (const QPointer<Link> &link : std::as_const(m_links)) {
        if (link)
            link->setSentRelayHeard(m_bytesSentListeners > 0);
    }
}

void CommHub::tellLinksRawIsHeard()
{
    for (const QPointer<Link> &link : std::as_const(m_links)) {
        if (link)
            link->setRawRelayHeard(m_rawReceivedListeners > 0);
    }
}

void CommHub::relaySlaveLogs(bool relay)
{
    if (relay == m_relayingSlaveLogs)
        return;
    m_relayingSlaveLogs = relay;
    if (!relay) {
        for (const QMetaObject::Connection &connection : std::as_const(m_slaveLogRelays))
            disconnect(connection);
        m_slaveLogRelays.clear();
        return;
    }
    for (const QPointer<ModbusSlave> &slave : std::as_const(m_slaves)) {
        if (slave)
            relaySlaveLog(slave);
    }
}

void CommHub::relaySlaveLog(ModbusSlave *slave)
{
    m_slaveLogRelays.insert(slave, connect(slave, &ModbusSlave::logged, this,
                                           [this, slave](const QString &text, const QString &level,
                                                         const QString &endpoint) {
                                               DataSource lineSource = slaveSource(slave);
                                               lineSource.endpoint = endpoint;
                                               Q_EMIT slaveLog(text, level, lineSource);
                                           }));
}

DataSource CommHub::slaveSource(const ModbusSlave *slave) const
{
    return m_slaveSources.value(slave);
}

void CommHub::onSlaveDestroyed(const QObject *slave)
{
    const DataSource source = m_slaveSources.take(slave);
    m_slaveLogRelays.remove(slave);
    Q_EMIT streamClosed(source, nullptr);
    m_slaves.removeIf([](const QPointer<ModbusSlave> &entry) { return entry.isNull(); });
    Q_EMIT slavesChanged();
}

} // namespace tmsl
