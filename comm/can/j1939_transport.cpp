#include "comm/can/j1939_transport.h"

#include "core/can/j1939.h"
#include "core/text/translation.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace tmsl {

namespace {

constexpr quint32 kPgnConnection = 0xEC00;
constexpr quint32 kPgnData = 0xEB00;
constexpr quint8 kWirePriority = 7;
constexpr quint8 kRts = 0x10;
constexpr quint8 kCts = 0x11;
constexpr quint8 kEndOfMsgAck = 0x13;
constexpr quint8 kBam = 0x20;
constexpr quint8 kAbort = 0xFF;
constexpr quint8 kGlobal = 0xFF;
constexpr quint8 kAbortTimeout = 3;
constexpr quint8 kAbortBadSequence = 4;
constexpr int kMinSize = 9;
// 255 packets of 7 bytes: the sequence number is one byte.
constexpr int kMaxSize = 1785;
constexpr qint64 kWireTimeoutMs = 1250;
constexpr qint64 kHoldTimeoutMs = 1050;
constexpr qint64 kRespondTimeoutMs = 750;
constexpr qint64 kJ1939ObserveTimeoutMs = 1500;
constexpr int kMaxGapMs = 200;

quint16 sessionKey(quint8 source, quint8 destination)
{
    return quint16(quint16(source) << 8 | destination);
}

quint8 keySource(quint16 key)
{
    return quint8(key >> 8);
}

quint8 keyDestination(quint16 key)
{
    return quint8(key & 0xFF);
}

quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

quint32 packetsFor(quint32 size)
{
    return (size + 6) / 7;
}

CanFrame wireFrame(quint32 pgn, quint8 source, quint8 destination)
{
    CanFrame frame;
    frame.id = J1939::makeId(kWirePriority, pgn, destination, source);
    frame.extended = true;
    frame.data = QByteArray(8, char(0xFF));
    return frame;
}

CanFrame controlFrame(quint8 control, quint8 source, quint8 destination, quint32 pgn)
{
    CanFrame frame = wireFrame(kPgnConnection, source, destination);
    frame.data[0] = char(control);
    J1939::writePgn(reinterpret_cast<quint8 *>(frame.data.data()) + 5, pgn);
    return frame;
}

CanFrame announceFrame(quint8 control, quint8 source, quint8 destination, quint32 pgn, quint32 size, quint32 packets)
{
    CanFrame frame = controlFrame(control, source, destination, pgn);
    frame.data[1] = char(size & 0xFF);
    frame.data[2] = char((size >> 8) & 0xFF);
    frame.data[3] = char(packets);
    return frame;
}

CanFrame abortFrame(quint8 source, quint8 destination, quint32 pgn, quint8 reason)
{
    CanFrame frame = controlFrame(kAbort, source, destination, pgn);
    frame.data[1] = char(reason);
    return frame;
}

// Taken before a callback or an emission: false afterwards when a slot deleted or reset the
// transport, so the caller must return without touching its tables.
class Alive {
public:
    Alive(QObject *self, const quint64 &generation)
        : m_self(self), m_generationNow(&generation), m_generation(generation)
    {
    }
    bool operator()() const { return m_self && *m_generationNow == m_generation; }

private:
    QPointer<QObject> m_self;
    const quint64 *m_generationNow;
    quint64 m_generation;
};

QString packetFailedText(const QString &error)
{
    return error.isEmpty() ? translated("多帧数据包发送失败") : error;
}

} // namespace

J1939Transport::J1939Transport(SendCallback send, IdentifierCallback identifier, ClockCallback clock, QObject *parent)
    : QObject(parent), m_send(std::move(send)), m_identifier(std::move(identifier)), m_clock(std::move(clock)),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &J1939Transport::processTimers);
}

qint64 J1939Transport::now() const
{
    return m_clock ? m_clock() : Can::monotonicMs();
}

void J1939Transport::configure(const CanSettings &settings)
{
    reset();
    m_enabled = settings.transport == CanTransportMode::J1939 || settings.transport == CanTransportMode::Gb27930;
    m_listenOnly = settings.listenOnly;
    m_packetGapMs = settings.tpIntervalMs ? std::clamp(*settings.tpIntervalMs, 0, kMaxGapMs)
                                          : CanTransportMode::defaultIntervalMs(settings.transport);
    m_localAddress = J1939::parseNodeAddress(settings.localAddress);
}

quint8 J1939Transport::transmitSource(quint32 id) const
{
    const quint8 source = quint8(id & 0xFF);
    return source == 0xFE && m_localAddress ? *m_localAddress : source;
}

bool J1939Transport::canTransmit(const CanFrame &frame, QString *error) const
{
    const char *problem = nullptr;
    if (!m_enabled)
        problem = "经典 CAN 单帧最多 8 字节；请勾选 CAN FD 或在 CAN 卡片中启用 J1939 / GB/T 27930 多帧传输";
    else if (!frame.extended || frame.id > 0x1FFFFFFF)
        problem = "J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID";
    else if (frame.data.size() > kMaxSize)
        problem = "J1939 / GB/T 27930 多帧报文最大支持 1785 字节";
    else if (m_listenOnly)
        problem = "当前为只听模式，无法发送多帧报文";
    else if (frame.fd || frame.remote || frame.error || frame.data.size() < kMinSize)
        problem = "多帧传输需要至少 9 字节的经典 CAN 数据报文";
    else if (transmitSource(frame.id) > 0xFD)
        problem = "多帧发送需要有效的源地址（00–FD），源地址 FE 可使用配置的本地节点地址";
    if (!problem)
        return true;
    if (error)
        *error = translated(problem);
    return false;
}

bool J1939Transport::startTransmit(const CanFrame &frame, QString *error)
{
    if (!canTransmit(frame, error))
        return false;
    const J1939::Identifier id = J1939::unpack(frame.id);
    const quint8 source = transmitSource(frame.id);
    const quint8 destination = id.destination;
    const quint16 key = sessionKey(source, destination);
    if (m_tx.contains(key)) {
        if (error)
            *error = translated("此源地址和目的地址之间已有正在发送的多帧报文");
        return false;
    }
    const bool broadcast = destination == kGlobal;
    TxSession session;
    session.message = frame;
    session.pgn = id.pgn;
    session.totalPackets = packetsFor(quint32(frame.data.size()));
    session.confirmed = QBitArray(int(session.totalPackets) + 1);
    if (broadcast) {
        session.state = TxState::Sending;
        session.packetsLeftInWindow = session.totalPackets;
    }
    const quint32 pgn = session.pgn;
    const quint32 size = quint32(frame.data.size());
    const quint32 packets = session.totalPackets;
    m_tx.insert(key, std::move(session));

    CanFrame announcement = announceFrame(broadcast ? kBam : kRts, source, destination, pgn, size, packets);
    const Alive alive(this, m_generation);
    QString sendError;
    if (sendPacket(key, announcement, &sendError))
        return true;
    if (alive())
        m_tx.remove(key);
    if (error)
        *error = sendError;
    return false;
}

bool J1939Transport::sendPacket(quint16 key, CanFrame &frame, QString *error)
{
    const auto it = m_tx.find(key);
    frame.transportSequence = ++m_tokenCounter;
    frame.initialStateMapped = it->message.initialStateMapped;
    it->tokenInFlight = frame.transportSequence;
    it->deadline = now() + kWireTimeoutMs;
    wakeAt(it->deadline);
    // A copy: the callback may delete this transport, and with it the member.
    const SendCallback send = m_send;
    return send && send(frame, error);
}

void J1939Transport::wireSent(const CanFrame &frame)
{
    if (frame.transportSequence == 0)
        return;
    const J1939::Identifier id = J1939::unpack(frame.id);
    const quint16 key = sessionKey(id.sourceAddress, id.destination);
    const auto it = m_tx.find(key);
    if (it == m_tx.end() || it->tokenInFlight != frame.transportSequence)
        return;
    it->tokenInFlight = 0;
    if (id.pgn == kPgnData && !frame.data.isEmpty()) {
        const int sequence = byteAt(frame.data, 0);
        if (sequence >= 1 && sequence < it->confirmed.size() && !it->confirmed.testBit(sequence)) {
            it->confirmed.setBit(sequence);
            ++it->confirmedPackets;
        }
        it->nextPacketTime = now() + m_packetGapMs;
    } else if (id.pgn == kPgnConnection && id.destination == kGlobal) {
        it->nextPacketTime = now() + m_packetGapMs;
    }
    scheduleTransmit(key);
}

bool J1939Transport::wireFailed(const CanFrame &frame, const QString &error)
{
    if (frame.transportSequence == 0)
        return false;
    const J1939::Identifier id = J1939::unpack(frame.id);
    const quint16 key = sessionKey(id.sourceAddress, id.destination);
    const auto it = m_tx.constFind(key);
    if (it == m_tx.cend() || it->tokenInFlight != frame.transportSequence)
        return false;
    finishTransmit(key, packetFailedText(error), 0);
    return true;
}

bool J1939Transport::scheduleTransmit(quint16 key)
{
    const auto it = m_tx.find(key);
    if (it == m_tx.end() || it->tokenInFlight != 0)
        return true;
    const bool broadcast = keyDestination(key) == kGlobal;
    if (it->confirmedPackets == it->totalPackets && (broadcast || it->endOfMsgAckReceived))
        return finishTransmit(key, QString(), 0);
    if (it->state == TxState::Hold)
        return true;
    if (it->state == TxState::Sending && it->packetsLeftInWindow == 0)
        it->state = it->confirmedPackets == it->totalPackets ? TxState::WaitingForAck : TxState::WaitingForCts;
    const qint64 time = now();
    it->deadline = it->state == TxState::Sending ? std::max(time, it->nextPacketTime) : time + kWireTimeoutMs;
    wakeAt(it->deadline);
    return true;
}

bool J1939Transport::sendNextPacket(quint16 key)
{
    const auto it = m_tx.find(key);
    const quint32 sequence = it->nextSequence++;
    if (it->packetsLeftInWindow > 0)
        --it->packetsLeftInWindow;
    CanFrame packet = wireFrame(kPgnData, keySource(key), keyDestination(key));
    packet.data[0] = char(sequence);
    const qsizetype offset = qsizetype(sequence - 1) * 7;
    const qsizetype count = std::clamp<qsizetype>(it->message.data.size() - offset, 0, 7);
    for (qsizetype i = 0; i < count; ++i)
        packet.data[1 + i] = it->message.data.at(offset + i);

    const Alive alive(this, m_generation);
    QString error;
    if (sendPacket(key, packet, &error))
        return alive();
    if (!alive())
        return false;
    // A slot run by the callback may have ended the session already.
    const auto again = m_tx.constFind(key);
    if (again == m_tx.cend() || again->tokenInFlight != packet.transportSequence)
        return true;
    return finishTransmit(key, packetFailedText(error), 0);
}

bool J1939Transport::receiveCts(quint16 key, const QByteArray &payload, quint32 pgn)
{
    const auto it = m_tx.find(key);
    if (it == m_tx.end() || it->pgn != pgn || keyDestination(key) == kGlobal)
        return true;
    const quint32 allowed = byteAt(payload, 1);
    const quint32 next = byteAt(payload, 2);
    if (allowed == 0) {
        it->state = TxState::Hold;
        it->deadline = now() + kHoldTimeoutMs;
        wakeAt(it->deadline);
        return true;
    }
    if (next >= 1 && next <= it->totalPackets) {
        it->state = TxState::Sending;
        it->nextSequence = next;
        it->packetsLeftInWindow = std::min(allowed, it->totalPackets - next + 1);
        return scheduleTransmit(key);
    }
    return finishTransmit(key, translated("对端 CTS 请求的多帧包序号无效：%1").arg(next), kAbortBadSequence);
}

bool J1939Transport::receiveAck(quint16 key, const QByteArray &payload, quint32 pgn)
{
    const auto it = m_tx.find(key);
    if (it == m_tx.end() || it->pgn != pgn || keyDestination(key) == kGlobal)
        return true;
    const quint32 size = quint32(byteAt(payload, 1)) | quint32(byteAt(payload, 2)) << 8;
    if (size != quint32(it->message.data.size()) || byteAt(payload, 3) != it->totalPackets)
        return true;
    // The last packet may reach the peer before its confirmation reaches the link.
    const bool lastInFlight = it->tokenInFlight != 0 && it->packetsLeftInWindow == 0
                              && it->totalPackets == it->confirmedPackets + 1;
    if (it->confirmedPackets != it->totalPackets && !lastInFlight)
        return true;
    it->endOfMsgAckReceived = true;
    return scheduleTransmit(key);
}

bool J1939Transport::finishTransmit(quint16 key, const QString &error, quint8 abortReason)
{
    TxSession session = m_tx.take(key);
    if (error.isEmpty())
        session.message.transportFrames = quint16(session.totalPackets);
    const Alive alive(this, m_generation);
    if (abortReason != 0 && keyDestination(key) != kGlobal) {
        if (!sendResponse(abortFrame(keySource(key), keyDestination(key), session.pgn, abortReason)))
            return false;
    }
    Q_EMIT transmitFinished(session.message, error);
    return alive();
}

bool J1939Transport::sendResponse(const CanFrame &frame)
{
    const Alive alive(this, m_generation);
    const SendCallback send = m_send;
    QString error;
    if (send && send(frame, &error))
        return alive();
    if (!alive())
        return false;
    Q_EMIT responseFailed(error);
    return alive();
}

void J1939Transport::wakeAt(qint64 time)
{
    if (m_timer->isActive() && m_wakeTime <= time)
        return;
    m_wakeTime = time;
    m_timer->start(int(std::clamp<qint64>(time - now(), 0, std::numeric_limits<int>::max())));
}

void J1939Transport::processTimers()
{
    m_timer->stop();
    const Alive alive(this, m_generation);
    const qint64 time = now();

    const QList<quint16> rxKeys = m_rx.keys();
    for (const quint16 key : rxKeys) {
        const auto it = m_rx.constFind(key);
        if (it == m_rx.cend())
            continue;
        if (time < it->deadline) {
            wakeAt(it->deadline);
            continue;
        }
        const quint32 pgn = it->pgn;
        m_rx.erase(it);
        if (respondsTo(keySource(key), keyDestination(key))
            && !sendResponse(abortFrame(keyDestination(key), keySource(key), pgn, kAbortTimeout)))
            return;
    }

    const QList<quint16> txKeys = m_tx.keys();
    for (const quint16 key : txKeys) {
        const auto it = m_tx.constFind(key);
        if (it == m_tx.cend())
            continue;
        if (time < it->deadline) {
            wakeAt(it->deadline);
            continue;
        }
        bool stillHere = true;
        if (it->tokenInFlight != 0)
            stillHere = finishTransmit(key, translated("等待 CAN 适配器确认多帧数据包超时"), kAbortTimeout);
        else if (it->state == TxState::Sending)
            stillHere = sendNextPacket(key);
        else if (it->state == TxState::WaitingForAck)
            stillHere = finishTransmit(key, translated("等待 EndOfMsgACK 应答超时"), kAbortTimeout);
        else
            stillHere = finishTransmit(key, translated("等待对端 CTS 流控超时"), kAbortTimeout);
        if (!stillHere || !alive())
            return;
    }
}

void J1939Transport::cancel(const QString &reason)
{
    const QHash<quint16, TxSession> taken = std::exchange(m_tx, {});
    reset();
    const Alive alive(this, m_generation);
    for (const TxSession &session : taken) {
        Q_EMIT transmitFinished(session.message, reason);
        if (!alive())
            return;
    }
}

void J1939Transport::reset()
{
    ++m_generation;
    m_timer->stop();
    m_rx.clear();
    m_tx.clear();
}

bool J1939Transport::respondsTo(quint8 source, quint8 destination) const
{
    return !m_listenOnly && m_localAddress && destination == *m_localAddress && source != destination
           && source <= 0xFD;
}

std::optional<CanFrame> J1939Transport::receive(const CanFrame &frame)
{
    if (!m_enabled || !frame.extended || frame.fd || frame.remote || frame.error || frame.transportFrames != 0
        || frame.data.size() != 8)
        return std::nullopt;
    const J1939::Identifier id = J1939::unpack(frame.id);
    if (id.pgn == kPgnData)
        return receiveDt(id, frame);
    if (id.pgn == kPgnConnection)
        receiveCm(id, frame.data);
    return std::nullopt;
}

void J1939Transport::receiveCm(const J1939::Identifier &id, const QByteArray &payload)
{
    const quint8 control = byteAt(payload, 0);
    const quint32 pgn = J1939::readPgn(reinterpret_cast<const quint8 *>(payload.constData()) + 5);
    const quint8 source = id.sourceAddress;
    const quint8 destination = id.destination;
    // CTS and EndOfMsgACK come from the receiver: the transfer's key has the originator first.
    const quint16 answered = sessionKey(destination, source);
    switch (control) {
    case kRts:
        if (destination != kGlobal)
            beginReceive(id, payload, pgn, false);
        return;
    case kBam:
        if (destination == kGlobal)
            beginReceive(id, payload, pgn, true);
        return;
    case kCts: {
        const auto it = m_rx.find(answered);
        if (!respondsTo(destination, source) && source != kGlobal && it != m_rx.end() && it->pgn == pgn) {
            if (now() < it->deadline) {
                const quint32 allowed = byteAt(payload, 1);
                const quint32 next = byteAt(payload, 2);
                // The receiver asks for these packets, possibly again.
                if (allowed != 0 && next != 0 && next <= it->totalPackets)
                    it->nextExpected = next;
                refreshReceive(answered, *it);
            } else {
                m_rx.erase(it);
            }
        }
        receiveCts(answered, payload, pgn);
        return;
    }
    case kEndOfMsgAck: {
        const auto it = m_rx.constFind(answered);
        if (it != m_rx.cend() && it->pgn == pgn)
            m_rx.erase(it);
        receiveAck(answered, payload, pgn);
        return;
    }
    case kAbort: {
        const quint16 keys[] = {sessionKey(source, destination), sessionKey(destination, source)};
        for (const quint16 key : keys) {
            const auto it = m_rx.constFind(key);
            if (it != m_rx.cend() && it->pgn == pgn)
                m_rx.erase(it);
        }
        const QString text = translated("TP 连接中止（原因 %1）").arg(uint(byteAt(payload, 1)));
        for (const quint16 key : keys) {
            const auto it = m_tx.constFind(key);
            if (it == m_tx.cend() || keyDestination(key) == kGlobal || it->pgn != pgn)
                continue;
            if (!finishTransmit(key, text, 0))
                return;
        }
        return;
    }
    default:
        return;
    }
}

void J1939Transport::beginReceive(const J1939::Identifier &id, const QByteArray &payload, quint32 pgn, bool bam)
{
    const quint8 source = id.sourceAddress;
    const quint8 destination = id.destination;
    const quint16 key = sessionKey(source, destination);
    const quint32 size = quint32(byteAt(payload, 1)) | quint32(byteAt(payload, 2)) << 8;
    const quint32 total = byteAt(payload, 3);
    if (!bam) {
        // The adapter may echo this node's own announcement.
        const auto own = m_tx.constFind(key);
        if (own != m_tx.cend() && own->pgn == pgn)
            return;
    }
    const bool respond = !bam && respondsTo(source, destination);
    if (size < quint32(kMinSize) || size > quint32(kMaxSize) || pgn > 0x3FFFF || total != packetsFor(size)) {
        m_rx.remove(key);
        if (respond)
            sendResponse(abortFrame(destination, source, pgn, kAbortTimeout));
        return;
    }
    const quint32 windowByte = byteAt(payload, 4);
    RxSession session;
    session.pgn = pgn;
    session.priority = id.priority;
    session.size = size;
    session.totalPackets = total;
    session.windowSize = windowByte > 1 ? windowByte : 1;
    session.packetsLeftInWindow = windowByte > 1 ? std::min(windowByte, total) : 1;
    session.buffer = QByteArray(qsizetype(total) * 7, char(0xFF));
    session.received = QBitArray(int(total) + 1);
    const quint32 firstWindow = session.packetsLeftInWindow;
    refreshReceive(key, *m_rx.insert(key, std::move(session)));
    if (respond)
        sendCts(key, pgn, firstWindow, 1);
}

std::optional<CanFrame> J1939Transport::receiveDt(const J1939::Identifier &id, const CanFrame &frame)
{
    const quint8 source = id.sourceAddress;
    const quint8 destination = id.destination;
    const quint16 key = sessionKey(source, destination);
    const auto it = m_rx.find(key);
    if (it == m_rx.end())
        return std::nullopt;
    const bool respond = respondsTo(source, destination);
    const quint32 sequence = byteAt(frame.data, 0);
    const qint64 time = now();
    if (sequence == 0 || time >= it->deadline) {
        const bool late = time >= it->deadline;
        const quint32 pgn = it->pgn;
        m_rx.erase(it);
        if (respond)
            sendResponse(abortFrame(destination, source, pgn, late ? kAbortTimeout : kAbortBadSequence));
        return std::nullopt;
    }
    if (sequence > it->totalPackets || sequence != it->nextExpected) {
        const quint32 pgn = it->pgn;
        m_rx.erase(it);
        if (respond)
            sendResponse(abortFrame(destination, source, pgn, kAbortBadSequence));
        return std::nullopt;
    }
    std::copy_n(frame.data.constData() + 1, 7, it->buffer.data() + qsizetype(sequence - 1) * 7);
    if (!it->received.testBit(int(sequence))) {
        it->received.setBit(int(sequence));
        ++it->receivedPackets;
    }
    it->nextExpected = sequence + 1;

    if (it->receivedPackets == it->totalPackets) {
        const RxSession session = std::move(*it);
        m_rx.erase(it);
        CanFrame message;
        message.id = m_identifier ? m_identifier(session.priority, session.pgn, destination, source)
                                  : J1939::makeId(session.priority, session.pgn, destination, source);
        message.extended = true;
        message.data = session.buffer.left(qsizetype(session.size));
        message.timestampMs = frame.timestampMs;
        message.monotonicMs = frame.monotonicMs;
        message.transportFrames = quint16(session.totalPackets);
        if (respond) {
            sendResponse(announceFrame(kEndOfMsgAck, destination, source, session.pgn, session.size,
                                       session.totalPackets));
        }
        return message;
    }

    refreshReceive(key, *it);
    if (respond && --it->packetsLeftInWindow == 0) {
        it->packetsLeftInWindow = std::min(it->windowSize, it->totalPackets - sequence);
        sendCts(key, it->pgn, it->packetsLeftInWindow, sequence + 1);
    }
    return std::nullopt;
}

void J1939Transport::refreshReceive(quint16 key, RxSession &session)
{
    const bool responding = respondsTo(keySource(key), keyDestination(key));
    session.deadline = now() + (responding ? kRespondTimeoutMs : kJ1939ObserveTimeoutMs);
    wakeAt(session.deadline);
}

bool J1939Transport::sendCts(quint16 key, quint32 pgn, quint32 packets, quint32 nextSequence)
{
    CanFrame frame = controlFrame(kCts, keyDestination(key), keySource(key), pgn);
    frame.data[1] = char(packets);
    frame.data[2] = char(nextSequence);
    return sendResponse(frame);
}

} // namespace tmsl
