/*
 * Sends and reassembles ISO-TP messages over single CAN frames. startTransmit opens a session and
 * sends its first packet; after that wireSent, receiveFlowControl and processTimers move it on
 * until finishTransmit reports the result. receive takes the frames seen on the bus and returns a
 * message once it is complete. Sessions sit in hashes under the key of their data identifier and
 * share one timer, which wakeAt sets to the nearest deadline. The send callback and the signals
 * may re-enter or delete the object, so code that goes on after them checks a guarded pointer and
 * the generation that reset raises.
 */
#include "comm/can/isotp_transport.h"

#include "core/can/j1939.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tmsl {

namespace {

// The adapter must confirm every wire frame within this time, and the peer answer with flow
// control within it.
constexpr qint64 kConfirmTimeoutMs = 1000;
constexpr qint64 kFlowControlTimeoutMs = 1000;
// An addressed receiver gives the sender the flow-control time; an observer allows more, since it
// cannot know how long the real receiver takes.
constexpr qint64 kReceiveTimeoutMs = 1000;
constexpr qint64 kIsoTpObserveTimeoutMs = 1500;
// Farther deadlines are reached through intermediate passes, so a clock jump cannot stall us long.
constexpr qint64 kMaxTimerDelayMs = 1500;
// The tenth Wait in a row is still accepted; the eleventh ends the transmission.
constexpr int kMaxWaitsInRow = 10;
// The largest whole-millisecond separation time that the STmin byte can express.
constexpr int kMaxStMin = 127;

// The 12-bit length of a first frame; longer messages need the escape form.
constexpr int kShortFirstFrameLimit = 4095;

CanId idOf(const CanFrame &frame)
{
    return CanId{frame.id, frame.extended};
}

QString sendFailedText()
{
    return translated("ISO-TP 数据包发送失败");
}

} // namespace

IsoTpTransport::IsoTpTransport(SendCallback sendWireFrame, Clock clock, QObject *parent)
    : QObject(parent), sendWireFrame(std::move(sendWireFrame)), clock(std::move(clock)), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    // A coarse timer may be off by several percent, which would blur separation times of a few
    // milliseconds.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &IsoTpTransport::processTimers);
}

IsoTpTransport::~IsoTpTransport() = default;

// Running transmissions are dropped without transmitFinished; call cancel first when their owners
// need an answer. After a refusal the transport stays disabled with empty rules and manages no
// frame.
bool IsoTpTransport::configure(const CanSettings &settings, QString *error)
{
    reset();
    enabled = false;
    rules = {};
    if (settings.transport != CanTransportMode::IsoTp)
        return true;
    QString problem;
    auto parsed = IsoTp::Rules::parse(settings.isoTpPairs, &problem);
    if (!parsed)
        return fail(error, problem);
    const auto address = J1939::parseNodeAddress(settings.localAddress, &problem);
    // A blank address is no error by itself: it goes on as no address, and configurationProblem
    // judges it together with the role.
    if (!address && !settings.localAddress.trimmed().isEmpty())
        return fail(error, problem);
    problem = parsed->configurationProblem(settings.isoTpRole, address, settings.listenOnly);
    if (!problem.isEmpty())
        return fail(error, problem);

    // Nothing can fail from here on, so the settings take effect together or not at all.
    rules = std::move(*parsed);
    role = settings.isoTpRole;
    padByte = IsoTpPadding::padByte(settings.isoTpPadding);
    localAddress = address;
    listenOnly = settings.listenOnly;
    canFd = settings.fd;
    // Clamped because sendFlowControl puts it into one byte, where values above 127 no longer mean
    // milliseconds; 200 becomes 127, and an unset interval becomes 0.
    stMin = settings.tpIntervalMs ? std::clamp(*settings.tpIntervalMs, 0, kMaxStMin) : 0;
    enabled = true;
    return true;
}

bool IsoTpTransport::managesTransmit(const CanFrame &frame) const
{
    return enabled && !frame.remote && !frame.error && rules.managesFrame(idOf(frame));
}

bool IsoTpTransport::managesFrame(const CanFrame &frame) const
{
    // A nonzero transportFrames marks a message that receive or finishTransmit has already put
    // together; treating it as a wire frame would decode it a second time.
    return frame.transportFrames == 0 && managesTransmit(frame);
}

bool IsoTpTransport::canTransmit(const CanFrame &message, QString *error) const
{
    if (!managesTransmit(message))
        return fail(error, translated("ISO-TP 未配置报文 ID %1 的通道").arg(Can::idText(message.id, message.extended)));
    if (message.data.isEmpty())
        return fail(error, translated("ISO-TP 报文载荷不能为空"));
    if (message.data.size() > IsoTp::kMaxMessageLength)
        return fail(error, translated("ISO-TP 报文最大支持 16384 字节"));
    if (listenOnly)
        return fail(error, translated("当前为只听模式，无法发送报文"));
    if (message.fd && !canFd)
        return fail(error, translated("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）"));
    // An empty result means the payload does not fit a single frame. The checks below apply only
    // to such messages, which need a peer that answers with flow control.
    if (!IsoTp::encodeSf(message.data, message.fd).isEmpty())
        return true;
    if (rules.isFunctionalId(idOf(message)))
        return fail(error, translated("ISO-TP 功能寻址不支持发送多帧报文，请使用物理寻址 ID"));
    if (!rules.flowControlRxIdForTx(idOf(message)))
        return fail(error, translated("ISO-TP 多帧发送需要为 ID %1 配置配对的流控响应 ID")
                               .arg(Can::idText(message.id, message.extended)));
    return true;
}

bool IsoTpTransport::startTransmit(const CanFrame &message, QString *error)
{
    if (!canTransmit(message, error))
        return false;
    const quint64 key = rules.flowControlKey(idOf(message));
    TxSession session;
    session.frame = message;
    session.frameSize = message.fd ? 64 : 8;
    QByteArray bytes = IsoTp::encodeSf(message.data, message.fd);
    if (!bytes.isEmpty()) {
        // Nothing is left to send after a single frame, so its confirmation alone completes the
        // message in wireSent.
        session.offset = message.data.size();
        session.state = Sending;
    } else {
        // canTransmit made sure the peer's flow-control identifier exists.
        const auto flowControlId = rules.flowControlRxIdForTx(idOf(message));
        // Flow control arrives under the peer's identifier, so the session is also registered
        // under that key for receiveFlowControl to find.
        session.flowControlKey = rules.flowControlKey(*flowControlId);
        session.hasFlowControlKey = true;
        bytes = IsoTp::encodeFf(message.data, session.frameSize);
        session.state = AwaitingFlowControl;
        // The first frame's header takes 2 bytes, or 6 in the escape form. In 8-byte frames a
        // 100-byte message starts with 6 data bytes and a 5000-byte one with 2.
        session.offset = message.data.size() <= kShortFirstFrameLimit ? session.frameSize - 2 : session.frameSize - 6;
    }
    // Two segmented messages waiting for the same flow-control identifier could not be told apart,
    // so that identifier must be free as well as the message's own.
    if (txSessions.contains(key) || (session.hasFlowControlKey && flowControlOwners.contains(session.flowControlKey)))
        return fail(error, translated("此 ISO-TP 通道已有正在发送的报文"));
    if (session.hasFlowControlKey) {
        flowControlOwners.insert(session.flowControlKey, key);
        // While this transmission runs, receive ignores segmented frames under the same
        // identifier, so a reception already begun there could not be completed.
        rxSessions.remove(key);
    }
    // Stored before sending, because the callback may confirm the packet before it returns.
    txSessions.insert(key, std::move(session));
    return sendPacket(key, std::move(bytes), true, error);
}

// Sends one packet of the session. With dropOnFailure a refusal removes the session and is told
// only through error; otherwise it ends the transmission through transmitFinished.
bool IsoTpTransport::sendPacket(quint64 key, QByteArray bytes, bool dropOnFailure, QString *error)
{
    auto it = txSessions.find(key);
    if (it == txSessions.end())
        return false;
    TxSession &session = *it;
    const CanFrame &message = session.frame;
    IsoTp::padFrame(bytes, message.fd, padByte);
    CanFrame wire;
    wire.id = message.id;
    wire.extended = message.extended;
    wire.fd = message.fd;
    wire.bitrateSwitch = message.fd && message.bitrateSwitch;
    wire.initialStateMapped = message.initialStateMapped;
    wire.data = std::move(bytes);
    wire.isoTp = true;
    // Each packet gets its own number, so a late confirmation of an earlier packet cannot be taken
    // for this one.
    const quint64 token = ++wireSerial;
    wire.transportSequence = token;
    session.pendingSerial = token;
    session.wireFrames += 1;
    // Set before the callback runs, since neither the session nor this object may be touched after
    // it without a check.
    session.deadline = clock() + kConfirmTimeoutMs;
    wakeAt(session.deadline);

    // The callback may reset the transport, start or end sessions, or delete it.
    const QPointer<IsoTpTransport> self(this);
    const quint64 startGeneration = generation;
    // A copy, so the function stays alive while it runs even if it deletes this transport.
    const SendCallback send = sendWireFrame;
    QString sendError;
    const bool accepted = send(wire, &sendError);
    if (accepted)
        return true;
    if (sendError.isEmpty())
        sendError = sendFailedText();
    if (error)
        *error = sendError;
    if (!self || generation != startGeneration)
        return false;
    // Looked up again because the callback may have changed the hash. A different pending number
    // means this packet was already settled, for example through wireFailed.
    it = txSessions.find(key);
    if (it == txSessions.end() || it->pendingSerial != token)
        return false;
    if (dropOnFailure) {
        // The caller gets the error directly, so no signal.
        if (it->hasFlowControlKey)
            flowControlOwners.remove(it->flowControlKey);
        txSessions.erase(it);
    } else {
        finishTransmit(key, sendError);
    }
    return false;
}

void IsoTpTransport::sendConsecutiveFrame(quint64 key)
{
    auto it = txSessions.find(key);
    if (it == txSessions.end())
        return;
    TxSession &session = *it;
    const qint64 total = session.frame.data.size();
    // With 8-byte frames a 17-byte message sends 6 bytes in its first frame, then 7, then min(7,
    // 17 - 13) = 4.
    const qint64 length = std::min<qint64>(session.frameSize - 1, total - session.offset);
    const QByteArray bytes = IsoTp::encodeCf(session.sequence, session.frame.data.mid(session.offset, length));
    // Offset, sequence and state move on before the packet is sent, because a confirmation from
    // inside the callback already reads them.
    session.offset += length;
    session.sequence = (session.sequence + 1) & 0x0F;
    // Zero means the peer set no block limit. With a block size of 2 the counter goes 2, 1, 0, and
    // the session then waits for flow control unless the message is complete.
    if (session.blockRemaining > 0) {
        --session.blockRemaining;
        if (session.blockRemaining == 0 && session.offset < total)
            session.state = AwaitingFlowControl;
    }
    sendPacket(key, bytes, false, nullptr);
}

void IsoTpTransport::scheduleConsecutiveFrame(TxSession &session, qint64 now)
{
    qint64 due = now;
    // With a separation time of 20 ms and the last confirmation at 1000, a call at 1005 gives 1020
    // and a call at 1050 gives 1050. The first consecutive frame has no predecessor and is due at
    // once.
    if (session.hasLastWire)
        due = std::max(due, session.lastWireAt + session.stMinMs);
    session.deadline = due;
    // Even a frame due now goes through the timer, so a callback that confirms at once does not
    // nest one send inside another for a whole message.
    wakeAt(due);
}

void IsoTpTransport::wireSent(const CanFrame &frame)
{
    if (frame.transportSequence == 0)
        return;
    const quint64 key = rules.flowControlKey(idOf(frame));
    auto it = txSessions.find(key);
    // Confirmations that arrive after the session timed out or was replaced end here.
    if (it == txSessions.end() || it->pendingSerial != frame.transportSequence)
        return;
    TxSession &session = *it;
    session.pendingSerial = 0;
    if (session.offset >= session.frame.data.size()) {
        finishTransmit(key, QString());
        return;
    }
    const qint64 now = clock();
    // The separation time runs from the confirmation of the previous consecutive frame.
    if (session.wireFrames > 1) {
        session.lastWireAt = now;
        session.hasLastWire = true;
    }
    if (session.state == Sending) {
        scheduleConsecutiveFrame(session, now);
    } else {
        // The peer's time starts at the confirmation, so a slow adapter does not use it up.
        session.deadline = now + kFlowControlTimeoutMs;
        wakeAt(session.deadline);
    }
}

// True means the failure belonged to a running transmission and has been reported through
// transmitFinished; false leaves it to the caller.
bool IsoTpTransport::wireFailed(const CanFrame &frame, const QString &error)
{
    if (frame.transportSequence == 0)
        return false;
    const quint64 key = rules.flowControlKey(idOf(frame));
    const auto it = txSessions.constFind(key);
    if (it == txSessions.constEnd() || it->pendingSerial != frame.transportSequence)
        return false;
    finishTransmit(key, error.isEmpty() ? sendFailedText() : error);
    return true;
}

void IsoTpTransport::receiveFlowControl(const CanId &id, const IsoTp::Pci &pci)
{
    const qint64 now = clock();
    // A flow control from the real receiver keeps an observed transfer alive.
    if (const auto dataId = rules.peerDataIdForFc(id)) {
        const auto rx = rxSessions.find(rules.flowControlKey(*dataId));
        // Receptions that this node answers itself are not prolonged, and one past its deadline is
        // not revived.
        if (rx != rxSessions.end() && !rx->flowControlSent && rx->deadline > now)
            refreshReceive(*rx, now);
    }
    const auto owner = flowControlOwners.constFind(rules.flowControlKey(id));
    if (owner == flowControlOwners.constEnd())
        return;
    const quint64 key = *owner;
    const auto it = txSessions.find(key);
    if (it == txSessions.end())
        return;
    TxSession &session = *it;
    // Checked before the state, so an overflow also stops a sender in the middle of a block.
    if (pci.status == IsoTp::FlowStatus::Overflow) {
        finishTransmit(key, translated("ISO-TP 对端接收缓冲区溢出 (FC.OVFLW)"));
        return;
    }
    // Flow control that nobody waits for must not restart the block count or change the separation
    // time within a block.
    if (session.state == Sending)
        return;
    // The timer may not have fired yet, so the deadline is checked here too and a late answer does
    // not revive the transmission.
    if (now >= session.deadline) {
        finishTransmit(key, translated("等待 ISO-TP 对端流控超时"));
        return;
    }
    if (pci.status == IsoTp::FlowStatus::Wait) {
        session.waitCount += 1;
        if (session.waitCount > kMaxWaitsInRow) {
            finishTransmit(key, translated("ISO-TP 对端连续等待流控超过上限 (FC.WT)"));
            return;
        }
        session.state = WaitingAfterWait;
        session.deadline = now + kFlowControlTimeoutMs;
        wakeAt(session.deadline);
        return;
    }
    session.waitCount = 0;
    session.state = Sending;
    session.blockRemaining = pci.blockSize;
    session.stMinMs = IsoTp::stMinMs(pci.stMin);
    // An unconfirmed frame still holds the line; its confirmation schedules the next one.
    if (session.pendingSerial != 0)
        return;
    scheduleConsecutiveFrame(session, now);
}

void IsoTpTransport::finishTransmit(quint64 key, const QString &error)
{
    const auto it = txSessions.find(key);
    if (it == txSessions.end())
        return;
    if (it->hasFlowControlKey)
        flowControlOwners.remove(it->flowControlKey);
    // The message is moved out and its session erased before the signal, so a slot can start the
    // next message on the same channel. On failure the message goes back without transport marks.
    CanFrame message = std::move(it->frame);
    if (error.isEmpty()) {
        message.isoTp = true;
        message.transportFrames = it->wireFrames;
    }
    txSessions.erase(it);
    Q_EMIT transmitFinished(message, error);
}

void IsoTpTransport::wakeAt(qint64 time)
{
    // An earlier wake-up is kept. The later deadline is not lost, because processTimers calls
    // wakeAt again for each session that is not yet due.
    if (timer->isActive() && wakeDeadline <= time)
        return;
    wakeDeadline = time;
    // A deadline already past gives a delay of 0, so the work still runs from the event loop and
    // not inside the caller.
    timer->start(int(std::clamp<qint64>(time - clock(), 0, kMaxTimerDelayMs)));
}

std::optional<qint64> IsoTpTransport::nextWake() const
{
    if (!timer->isActive())
        return std::nullopt;
    // The deadline asked for; the timer itself may fire earlier when the delay was capped.
    return wakeDeadline;
}

void IsoTpTransport::processTimers()
{
    // Stopped first, so the wakeAt calls below work out the nearest deadline anew.
    timer->stop();
    const qint64 now = clock();
    for (auto it = rxSessions.begin(); it != rxSessions.end();) {
        if (it->deadline > now) {
            wakeAt(it->deadline);
            ++it;
        } else {
            // An incomplete reception is dropped without a signal.
            it = rxSessions.erase(it);
        }
    }

    const QPointer<IsoTpTransport> self(this);
    const quint64 startGeneration = generation;
    // A snapshot of the keys, because sending and the signals can add or remove sessions during
    // the loop; each key is looked up again.
    const QList<quint64> keys = txSessions.keys();
    for (const quint64 key : keys) {
        const auto it = txSessions.find(key);
        if (it == txSessions.end())
            continue;
        // The order matters: a session in Sending may still have an unconfirmed packet, and its
        // deadline then means an adapter timeout, not that the next frame is due.
        if (it->deadline > now)
            wakeAt(it->deadline);
        else if (it->pendingSerial != 0)
            finishTransmit(key, translated("等待 CAN 适配器确认 ISO-TP 数据包超时"));
        else if (it->state == Sending)
            sendConsecutiveFrame(key);
        else
            finishTransmit(key, translated("等待 ISO-TP 对端流控超时"));
        if (!self || generation != startGeneration)
            return;
    }
}

void IsoTpTransport::cancel(const QString &reason)
{
    // Taken out before reset, which would clear them silently. The loop reads this local copy, so
    // slots may start new transmissions meanwhile.
    const QHash<quint64, TxSession> sessions = std::exchange(txSessions, {});
    reset();
    const QPointer<IsoTpTransport> self(this);
    const quint64 startGeneration = generation;
    for (const TxSession &session : sessions) {
        Q_EMIT transmitFinished(session.frame, reason);
        if (!self || generation != startGeneration)
            return;
    }
}

void IsoTpTransport::reset()
{
    // Tells callers further up the stack, which are still inside a callback or signal, that their
    // sessions are gone.
    generation += 1;
    timer->stop();
    rxSessions.clear();
    txSessions.clear();
    flowControlOwners.clear();
}

std::optional<CanFrame> IsoTpTransport::receive(const CanFrame &frame)
{
    if (!managesFrame(frame))
        return std::nullopt;
    const auto pci = IsoTp::decodePci(frame);
    if (!pci)
        return std::nullopt;
    const CanId id = idOf(frame);
    const quint64 key = rules.flowControlKey(id);
    if (pci->type == IsoTp::PciType::SingleFrame) {
        // A new single frame replaces an unfinished segmented message under the same identifier.
        rxSessions.remove(key);
        CanFrame message = frame;
        message.data = pci->data;
        message.transportFrames = 1;
        message.transportSequence = 0;
        message.isoTp = true;
        return message;
    }
    // Functional identifiers carry single frames only, the same rule that canTransmit applies to
    // sending.
    if (rules.isFunctionalId(id))
        return std::nullopt;
    if (pci->type == IsoTp::PciType::FlowControl) {
        receiveFlowControl(id, *pci);
        return std::nullopt;
    }
    // This node's own multi-frame transmission seen on the bus.
    const auto tx = txSessions.constFind(key);
    // A single-frame transmission does not count here, since it puts no first or consecutive
    // frames on the bus.
    if (tx != txSessions.constEnd() && tx->hasFlowControlKey)
        return std::nullopt;
    if (pci->type == IsoTp::PciType::ConsecutiveFrame)
        return receiveConsecutiveFrame(frame, *pci, key);
    receiveFirstFrame(frame, *pci, key);
    return std::nullopt;
}

void IsoTpTransport::receiveFirstFrame(const CanFrame &frame, const IsoTp::Pci &pci, quint64 key)
{
    std::optional<CanId> flowControlId;
    // Without an identifier to answer on, the transfer is only observed: it is reassembled, but no
    // flow control is sent.
    if (!listenOnly)
        flowControlId = rules.flowControlTxIdForRx(idOf(frame), role, localAddress);
    if (pci.type == IsoTp::PciType::FirstFrameTooLong
        || pci.length > quint32(IsoTp::kMaxMessageLength)) {
        // The consecutive frames that may still follow find no session and are ignored.
        rxSessions.remove(key);
        if (flowControlId)
            sendFlowControl(frame, *flowControlId, IsoTp::FlowStatus::Overflow);
        return;
    }
    RxSession session;
    session.expectedLength = int(pci.length);
    // A first frame never carries the whole message; the cut only guards the announced length.
    session.data = pci.data.left(session.expectedLength);
    session.frameSize = int(frame.data.size());
    session.canFd = frame.fd;
    session.flowControlSent = flowControlId.has_value();
    // Replaces an unfinished reception. It is stored before the flow control goes out, because the
    // callback may deliver the next frame at once, and the reference is not used after that.
    RxSession &stored = *rxSessions.insert(key, std::move(session));
    refreshReceive(stored, clock());
    if (flowControlId)
        sendFlowControl(frame, *flowControlId, IsoTp::FlowStatus::ContinueToSend);
}

std::optional<CanFrame> IsoTpTransport::receiveConsecutiveFrame(const CanFrame &frame, const IsoTp::Pci &pci,
                                                                quint64 key)
{
    const auto it = rxSessions.find(key);
    if (it == rxSessions.end())
        return std::nullopt;
    RxSession &session = *it;
    const qint64 now = clock();
    const qsizetype missing = session.expectedLength - session.data.size();
    const qsizetype length = frame.data.size();
    // Only the last consecutive frame may be shorter than the first frame's CAN frame.
    const bool acceptable = now < session.deadline && pci.sequence == session.sequence && frame.fd == session.canFd
        && !pci.data.isEmpty() && length <= session.frameSize
        && (length == session.frameSize || pci.data.size() >= missing);
    // A wrong, repeated or late frame ends the reception; the rest of the message is ignored until
    // another first frame arrives.
    if (!acceptable) {
        rxSessions.erase(it);
        return std::nullopt;
    }
    // Cuts the padding off the last frame: with 4 bytes missing and 7 received, 4 are appended.
    session.data.append(pci.data.left(std::min(pci.data.size(), missing)));
    session.frameCount += 1;
    // The sequence number has four bits, so 15 is followed by 0.
    session.sequence = (session.sequence + 1) & 0x0F;
    if (session.data.size() < session.expectedLength) {
        refreshReceive(session, now);
        return std::nullopt;
    }
    // Identifier and flags come from the last consecutive frame; data and frame count come from
    // the session.
    CanFrame message = frame;
    message.data = std::move(session.data);
    message.transportFrames = session.frameCount;
    message.transportSequence = 0;
    message.isoTp = true;
    rxSessions.erase(it);
    return message;
}

void IsoTpTransport::sendFlowControl(const CanFrame &frame, const CanId &id, IsoTp::FlowStatus status)
{
    CanFrame flowControl;
    flowControl.id = id.value;
    flowControl.extended = id.extended;
    // The answer uses CAN FD only if the first frame did and the channel is set up for it.
    flowControl.fd = frame.fd && canFd;
    flowControl.bitrateSwitch = flowControl.fd && frame.bitrateSwitch;
    // Block size 0: the sender may finish without waiting for another flow control.
    QByteArray bytes = IsoTp::encodeFc(status, 0, status == IsoTp::FlowStatus::ContinueToSend ? quint8(stMin) : 0);
    IsoTp::padFrame(bytes, flowControl.fd, padByte);
    flowControl.data = std::move(bytes);
    flowControl.isoTp = true;

    const QPointer<IsoTpTransport> self(this);
    const quint64 startGeneration = generation;
    const SendCallback send = sendWireFrame;
    QString sendError;
    if (send(flowControl, &sendError))
        return;
    if (!self || generation != startGeneration)
        return;
    // Only the failed answer is reported; the reception stays until it completes or its deadline
    // passes.
    Q_EMIT responseFailed(sendError.isEmpty() ? sendFailedText() : sendError);
}

void IsoTpTransport::refreshReceive(RxSession &session, qint64 now)
{
    // Counted anew from each accepted frame: at 5000 the deadline becomes 6000 for a transfer
    // answered here and 6500 for an observed one.
    session.deadline = now + (session.flowControlSent ? kReceiveTimeoutMs : kIsoTpObserveTimeoutMs);
    wakeAt(session.deadline);
}

} // namespace tmsl
