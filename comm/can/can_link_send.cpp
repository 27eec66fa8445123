// The send side of the CAN link: preparing and checking commands, one frame in flight per message
// with a queue behind it, and the completion of every submission.

#include "comm/can/can_link.h"

#include "comm/can/isotp_transport.h"
#include "comm/can/j1939_transport.h"
#include "core/can/isotp.h"
#include "core/can/j1939.h"
#include "core/protocol/data_source.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QDateTime>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace tmsl {

namespace {

// Commands waiting link-wide; 4096 one-frame commands drain in about half a second on a 1 Mbit/s
// bus, beyond which a panel is producing faster than the bus can carry.
constexpr qint64 kCanLinkMaxQueued = 4096;
// The same failure text is reported at most once in this time.
constexpr qint64 kCanLinkFailureRepeatMs = 2000;

// The key includes the extended flag, so a standard and an extended frame with the same numeric id
// have separate entries, queues and cycles.
quint64 canLinkSendKey(const CanFrame &frame)
{
    return canIdKey(CanId{frame.id, frame.extended});
}

// True if some bit is written by both masks: 0xF0 and 0x18 share 0x10, while 0xF0 and 0x0F share
// nothing. Bytes beyond the shorter mask are not compared.
bool canLinkMasksOverlap(const QByteArray &a, const QByteArray &b)
{
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        if ((quint8(a.at(i)) & quint8(b.at(i))) != 0)
            return true;
    }
    return false;
}

} // namespace

// Turns a signal command into a checked frame without changing the link. The result carries the
// current generation, and canCommit() refuses it once that has changed, so a prepared command
// cannot slip into a later connection.
std::optional<CanLink::Prepared> CanLink::prepare(const CanCommand &command, QString *error) const
{
    if (!m_signalSet) {
        setError(error, translated("CAN 未连接"));
        return std::nullopt;
    }
    const bool j1939Ids = m_settings.transport == CanTransportMode::J1939
        || m_settings.transport == CanTransportMode::Gb27930;
    const IsoTp::Rules *rules = m_settings.transport == CanTransportMode::IsoTp ? m_isoTp->pairingRules() : nullptr;
    std::optional<CanSignalSet::Payload> payload = m_signalSet->preparePayload(command, error, j1939Ids, rules);
    if (!payload)
        return std::nullopt;

    Prepared prepared;
    prepared.frame = payload->frame;
    prepared.cycle = payload->cycleMs;
    prepared.writtenMask = payload->mask;
    prepared.basePayload = payload->initial;
    prepared.generation = m_generation;
    prepared.fromSignals = true;
    CanFrame &frame = prepared.frame;

    if (frame.fd && !m_settings.fd) {
        setError(error, translated("报文 %1 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接").arg(payload->label));
        return std::nullopt;
    }
    // Same routing order as in submitFrame(): ISO-TP first, then a single frame, and J1939 for
    // classic payloads over 8 bytes. The two must agree, or a command is checked against one
    // transport and sent by another.
    if (m_isoTp->managesTransmit(frame)) {
        if (!m_isoTp->canTransmit(frame, error))
            return std::nullopt;
    } else if (!frame.fd && frame.data.size() > 8 && !m_j1939->canTransmit(frame, error)) {
        return std::nullopt;
    }
    frame.bitrateSwitch = frame.fd && m_settings.bitrateSwitch;
    frame.initialStateMapped = !prepared.writtenMask.isEmpty()
        && m_initialState.rules().contains(canLinkSendKey(frame));

    // Composing here reports a missing base to the caller early. The mask is kept, so
    // queueCommand() and dispatchNext() can compose again: the command's bits stay and the others
    // come from the base valid at that moment.
    std::optional<CanFrame> composed = composeFrame(prepared, error);
    if (!composed)
        return std::nullopt;
    prepared.frame = std::move(*composed);
    return prepared;
}

// Prepares a caller-built frame. No mask is set, so composeFrame() returns the frame unchanged and
// no earlier payload is mixed in.
std::optional<CanLink::Prepared> CanLink::prepareRawFrame(const CanFrame &frame, QString *error) const
{
    if (!checkSendAvailable(error))
        return std::nullopt;
    Prepared prepared;
    prepared.frame = frame;
    prepared.generation = m_generation;
    CanFrame &raw = prepared.frame;
    if (raw.fd && !m_settings.fd) {
        setError(error, translated("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）"));
        return std::nullopt;
    }
    if (m_isoTp->managesTransmit(raw)) {
        if (!m_isoTp->canTransmit(raw, error))
            return std::nullopt;
    } else if (raw.fd) {
        if (!Can::padFdPayload(raw.data)) {
            setError(error, translated("CAN FD 数据最多 64 字节"));
            return std::nullopt;
        }
    } else if (raw.data.size() > 8 && !m_j1939->canTransmit(raw, error)) {
        return std::nullopt;
    }
    return prepared;
}

// Fills the bits a command does not write from a base payload, so that setting one signal leaves
// its neighbours in the same message as they were. An empty mask means the frame is complete
// already.
std::optional<CanFrame> CanLink::composeFrame(const Prepared &prepared, QString *error) const
{
    if (prepared.writtenMask.isEmpty())
        return prepared.frame;
    const CanId id{prepared.frame.id, prepared.frame.extended};
    QByteArray base;
    const auto entry = m_entries.constFind(canIdKey(id));
    // The last frame sent under this id is the preferred base, but only at equal length. Otherwise
    // the base starts from the command's initial payload and m_initialState decides whether it may
    // be used; its refusal fails the command.
    if (entry != m_entries.cend() && entry->lastFrame && entry->lastFrame->data.size() == prepared.basePayload.size()) {
        base = entry->lastFrame->data;
    } else {
        base = prepared.basePayload;
        if (!m_initialState.initialize(id, base, Can::monotonicMs(), m_settings.initialStateMaxAgeMs, error))
            return std::nullopt;
    }
    CanFrame frame = prepared.frame;
    // Payload, mask and base have one length; a shorter base or mask leaves the command's bytes.
    const qsizetype length = std::min({frame.data.size(), prepared.writtenMask.size(), base.size()});
    for (qsizetype j = 0; j < length; ++j) {
        const quint8 mask = quint8(prepared.writtenMask.at(j));
        // Mask bits come from the command, the rest from the base: with mask 0x0F, command 0x05
        // and base 0xA3 the byte becomes 0x05 | 0xA0 = 0xA5.
        frame.data[j] = char((quint8(frame.data.at(j)) & mask) | (quint8(base.at(j)) & quint8(~mask)));
    }
    return frame;
}

// Checks whether a prepared command may be sent or queued now, and changes nothing. An id without
// an entry has no task or queue to conflict with.
bool CanLink::canCommit(const Prepared &prepared, QString *error) const
{
    if (prepared.generation != m_generation)
        return fail(error, translated("CAN 未连接"));
    if (!checkSendAvailable(error))
        return false;
    const auto entry = m_entries.constFind(canLinkSendKey(prepared.frame));
    if (entry == m_entries.cend())
        return true;
    if (entry->periodic) {
        const QByteArray &taskMask = entry->periodic->prepared.writtenMask;
        const QByteArray &mask = prepared.writtenMask;
        // Next to a periodic task a command may only write other bits, with a mask of the same
        // length. With a task mask of 0x0F, a command mask of 0xF0 passes and 0x18 is refused. A
        // frame without a mask would overwrite the whole payload, so it is refused too.
        if (mask.isEmpty() || mask.size() != taskMask.size() || canLinkMasksOverlap(mask, taskMask))
            return fail(error, translated("CAN 报文 %1 的周期发送由 %2 控制")
                                   .arg(Can::idText(prepared.frame.id, prepared.frame.extended),
                                        entry->periodic->label));
    }
    // The limit counts waiting commands across all ids, but only stops a command that would itself
    // have to wait. An idle id can still send when the total is reached.
    const bool waits = entry->inFlightSubmission != 0 || !entry->queue.isEmpty();
    if (waits && m_queuedTotal >= kCanLinkMaxQueued)
        return fail(error, translated("CAN 发送队列已满"));
    return true;
}

// Tells a single piece of a segmented transfer from an ordinary frame. A nonzero transportFrames
// marks a whole message, which is not a wire frame.
bool CanLink::isTransportWireFrame(const CanFrame &frame) const
{
    if (frame.transportFrames != 0)
        return false;
    if (frame.isoTp || m_isoTp->managesFrame(frame))
        return true;
    // J1939 uses 29-bit identifiers, so a standard frame cannot belong to its transport.
    if (!frame.extended)
        return false;
    const quint32 pgn = J1939::unpack(frame.id).pgn;
    return pgn == 0xEC00 || pgn == 0xEB00;
}

QList<CanId> CanLink::expectedIsoTpReplyIds(const CanId &request) const
{
    const IsoTp::Rules *rules = m_isoTp->pairingRules();
    if (m_settings.transport != CanTransportMode::IsoTp || !rules)
        return {};
    return rules->expectedReplyIds(request);
}

// An empty optional means that no pairing rules apply, which differs from false, where the rules
// exist and the reply does not match.
std::optional<bool> CanLink::matchesIsoTpReplyId(const CanId &request, const CanId &reply) const
{
    const IsoTp::Rules *rules = m_isoTp->pairingRules();
    if (m_settings.transport != CanTransportMode::IsoTp || !rules)
        return std::nullopt;
    return rules->matchesExpectedReplyId(request, reply);
}

bool CanLink::commit(const Prepared &prepared, QString *error)
{
    return queueCommand(prepared, error);
}

// Separates three cases for finishSubmission(): no value for a raw frame, which is not kept as a
// base; 0 for a one-time signal command, which is kept; and 1 or more for one that also starts or
// changes a cycle.
std::optional<qint32> CanLink::submittedCycle(const Prepared &prepared)
{
    return prepared.fromSignals ? std::optional<qint32>(prepared.cycle) : std::nullopt;
}

// Sends at once if nothing is in flight or waiting under the id, otherwise appends to its queue.
// Checking the queue as well keeps the order when the in-flight frame has finished but the next
// dispatch has not run yet.
bool CanLink::queueCommand(Prepared prepared, QString *error)
{
    if (!canCommit(prepared, error))
        return false;
    const quint64 key = canLinkSendKey(prepared.frame);
    const auto entry = m_entries.find(key);
    if (entry != m_entries.end()) {
        // A message under periodic control never starts a legacy cycle.
        if (entry->periodic)
            prepared.cycle = 0;
        if (entry->inFlightSubmission != 0 || !entry->queue.isEmpty()) {
            // The bus-off count is stored with the command, and dispatchNext() drops the command
            // if the count has moved since. The base is not chosen here but when its turn comes,
            // so the command builds on what was sent before it.
            entry->queue.append({prepared, m_driver->transmitState()->busOffCount.load()});
            ++m_queuedTotal;
            return true;
        }
    }
    std::optional<CanFrame> frame = composeFrame(prepared, error);
    if (!frame)
        return false;
    return submitFrame(std::move(*frame), submittedCycle(prepared), error, 0);
}

bool CanLink::sendFrame(const CanFrame &frame, QString *error)
{
    const std::optional<Prepared> prepared = prepareRawFrame(frame, error);
    return prepared && commit(*prepared, error);
}

// Marks the submission as in flight and hands the frame to a transport or the driver. True means
// accepted, not sent: the outcome arrives later through finishSubmission(). The task is 0 for a
// queued or direct command.
bool CanLink::submitFrame(CanFrame frame, std::optional<qint32> cycle, QString *error, quint64 task)
{
    // Transport marks copied from a received or earlier frame are cleared, since onSent() and
    // onFrameSendFailed() would otherwise treat this frame as a transport's piece.
    frame.transportFrames = 0;
    frame.transportSequence = 0;
    frame.isoTp = false;
    // Incremented before use, so numbering does not start at 0, the value that means nothing is in
    // flight.
    frame.submissionId = ++m_nextSubmission;

    Entry &entry = m_entries[canLinkSendKey(frame)];
    // Recorded before sending, because a synchronous completion looks for this number. The entry
    // reference is not used after the send, as callbacks may change or erase the entry.
    entry.inFlightSubmission = frame.submissionId;
    entry.inFlightCycle = cycle;
    entry.inFlightTask = task;

    // The transports and the driver may report synchronously; the guard tells whether the link
    // survived them.
    QPointer<CanLink> guard(this);
    QString problem;
    bool accepted = false;
    if (m_isoTp->managesTransmit(frame))
        accepted = m_isoTp->startTransmit(frame, &problem);
    else if (frame.fd || frame.data.size() <= 8)
        accepted = checkSendAvailable(&problem) && m_driver->send(frame, &problem);
    else
        accepted = m_j1939->startTransmit(frame, &problem);
    if (!accepted) {
        setError(error, problem);
        // Frees the id after a refusal. If the failure was already reported from inside the call,
        // the number no longer matches and this does nothing.
        if (guard)
            finishSubmission(frame, false, problem);
    }
    return accepted;
}

// Starts the next command from the event loop instead of inside the completion of the last one, so
// synchronous completions do not nest. A call posted before the generation changed has no effect.
void CanLink::postDispatch(quint64 key)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, key, generation] {
            if (m_generation == generation)
                dispatchNext(key);
        },
        Qt::QueuedConnection);
}

// Takes commands from the queue until one is submitted. Dropped commands and those that cannot be
// composed are skipped in the same call, since no completion would follow to trigger another
// dispatch.
void CanLink::dispatchNext(quint64 key)
{
    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    for (;;) {
        if (!isConnected())
            return;
        // Looked up again on each pass, because the error signal below can lead to changes in
        // m_entries.
        auto entry = m_entries.find(key);
        if (entry == m_entries.end() || entry->inFlightSubmission != 0)
            return;
        // With an empty queue a periodic task that has not started gets its first send. An entry
        // with neither a task nor a last frame holds nothing worth keeping and is removed; a last
        // frame is kept as the base for later commands.
        if (entry->queue.isEmpty()) {
            if (entry->periodic) {
                if (!entry->periodic->started)
                    resend(key);
            } else if (!entry->lastFrame) {
                if (entry->cycleTimer)
                    entry->cycleTimer->deleteLater();
                m_entries.erase(entry);
            }
            return;
        }

        QueuedCommand command = entry->queue.takeFirst();
        --m_queuedTotal;
        // Commands queued before the bus went off are dropped; the bus-off was reported itself.
        if (m_driver->transmitState()->busOffCount.load() != command.busOffCount)
            continue;
        // A periodic task may have taken over the id while this command was waiting, so the check
        // from queueCommand() is repeated.
        if (entry->periodic)
            command.prepared.cycle = 0;
        QString problem;
        std::optional<CanFrame> frame = composeFrame(command.prepared, &problem);
        if (!frame) {
            onSendFailed(problem);
            if (!guard || m_generation != generation)
                return;
            continue;
        }
        // On a refusal submitFrame() has already finished the submission, which posts a dispatch
        // for the rest of the queue. Only the report is left to do here.
        if (!submitFrame(std::move(*frame), submittedCycle(command.prepared), &problem, 0) && guard
            && m_generation == generation)
            onSendFailed(problem);
        return;
    }
}

// The single place where a submission ends, whether sent, failed or refused. It frees the id,
// updates the cycles, then posts the next dispatch or drops the entry. Signals come last, when the
// entry is consistent, because a receiver may send again or close the link.
void CanLink::finishSubmission(const CanFrame &frame, bool success, const QString &error)
{
    if (frame.submissionId == 0)
        return;
    const quint64 key = canLinkSendKey(frame);
    auto entry = m_entries.find(key);
    // A late or duplicate report of an earlier submission.
    if (entry == m_entries.end() || entry->inFlightSubmission != frame.submissionId)
        return;
    const std::optional<qint32> cycle = entry->inFlightCycle;
    const quint64 task = entry->inFlightTask;
    entry->inFlightSubmission = 0;
    entry->inFlightCycle.reset();
    entry->inFlightTask = 0;

    bool cyclesChanged = false;
    if (success) {
        // Raw frames are no base for later commands and start no cycle.
        if (cycle || task != 0)
            entry->lastFrame = frame;
        // A cycle of 100 ms on an idle id creates a task with one frame sent. Another command with
        // 100 only raises the count, while 200 keeps the task and reports a changed period. A
        // cycle of 0 leaves a running one alone.
        if (cycle && *cycle >= 1) {
            if (entry->legacyTask == 0) {
                entry->legacyTask = nextDataStream();
                entry->legacySent = 0;
                entry->legacySkipped = 0;
                cyclesChanged = true;
            } else if (entry->legacyPeriodMs != *cycle) {
                cyclesChanged = true;
            }
            ++entry->legacySent;
            entry->legacyPeriodMs = *cycle;
            updateCycleTimer(key);
            entry = m_entries.find(key);
        }
        if (task != 0 && task == entry->legacyTask)
            ++entry->legacySent;
    }

    std::optional<SendStatus> periodicStatus;
    // The task number must still be that of the current periodic task, so a completion for a
    // replaced task does not touch its successor. Success ends a legacy cycle on the same id, so
    // the two do not both send; a failure removes the task.
    if (task != 0 && entry->periodic && entry->periodic->task == task) {
        if (success) {
            if (entry->legacyTask != 0)
                cyclesChanged = true;
            entry->legacyTask = 0;
            entry->legacyPeriodMs = 0;
            entry->periodic->started = true;
        } else {
            entry->periodic.reset();
        }
        periodicStatus = success ? SendStatus::Submitted : SendStatus::Failed;
        updateCycleTimer(key);
        entry = m_entries.find(key);
    }

    // A task that has not started needs a dispatch even with an empty queue, because
    // dispatchNext() is what sends its first frame.
    if (!entry->queue.isEmpty() || (entry->periodic && !entry->periodic->started)) {
        postDispatch(key);
    } else if (!entry->periodic && !entry->lastFrame) {
        if (entry->cycleTimer)
            entry->cycleTimer->deleteLater();
        m_entries.erase(entry);
    }

    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    if (periodicStatus)
        Q_EMIT periodicResult(task, *periodicStatus, success ? QString() : error);
    if (cyclesChanged && guard && m_generation == generation)
        Q_EMIT legacyCyclesChanged();
}

// Handles a batch the driver has sent. Submissions are finished first, so a receiver of the
// signals below that sends again finds the id free. The transports are told last, after the whole
// batch has been listed.
void CanLink::onSent(const QList<CanFrame> &frames)
{
    if (!isConnected())
        return;
    recordLoad(frames);
    sentFrames += quint64(frames.size());

    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    for (const CanFrame &frame : frames) {
        finishSubmission(frame, true, QString());
        if (!guard || m_generation != generation)
            return;
    }
    Q_EMIT canFrames(frames, true);
    const DataSource source;
    for (const CanFrame &frame : frames) {
        if (!guard || m_generation != generation)
            return;
        Q_EMIT bytesSent(Can::frameLine(frame).toUtf8(), source);
    }
    for (const CanFrame &frame : frames) {
        if (!guard || m_generation != generation)
            return;
        // A sequence of 0 means the frame is not a piece of a transport's message, so no transport
        // waits for it.
        if (frame.transportSequence == 0)
            continue;
        if (m_settings.transport == CanTransportMode::IsoTp)
            m_isoTp->wireSent(frame);
        else
            m_j1939->wireSent(frame);
    }
}

void CanLink::onFrameSendFailed(const CanFrame &frame, const QString &error)
{
    if (!isConnected())
        return;
    if (frame.transportSequence != 0) {
        const bool taken = m_settings.transport == CanTransportMode::IsoTp ? m_isoTp->wireFailed(frame, error)
                                                                           : m_j1939->wireFailed(frame, error);
        // A transport that takes the failure deals with it for its whole message, so the piece is
        // not reported separately here.
        if (taken)
            return;
    }
    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    finishSubmission(frame, false, error);
    if (guard && m_generation == generation)
        onSendFailed(error);
}

void CanLink::onSendFailed(const QString &error)
{
    const qint64 now = Can::monotonicMs();
    // A suppressed repeat does not extend the pause: the same text at 0, 1500 and 2500 ms is shown
    // at 0 and 2500. Only the last text is remembered, so two alternating texts are both shown
    // every time.
    if (error == m_lastFailureText && now - m_lastFailureMs < kCanLinkFailureRepeatMs)
        return;
    m_lastFailureText = error;
    m_lastFailureMs = now;
    Q_EMIT errorOccurred(error, QString());
}

// Ends a message that a transport sent in pieces. The pieces were listed by onSent(); here the
// complete message is listed as sent, and then its submission is finished.
void CanLink::onTransportFinished(CanFrame frame, const QString &error)
{
    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    if (!error.isEmpty()) {
        finishSubmission(frame, false, error);
        if (guard && m_generation == generation)
            onSendFailed(error);
        return;
    }
    CanFrame reported = frame;
    reported.timestampMs = QDateTime::currentMSecsSinceEpoch();
    // The low byte of a J1939 id is the source address. It is replaced by the one the transport
    // used: 0x18FF50E5 sent from 0x27 is listed as 0x18FF5027. Only the copy changes, because
    // finishSubmission() finds the entry by the id that was submitted.
    if (m_settings.transport == CanTransportMode::J1939 || m_settings.transport == CanTransportMode::Gb27930)
        reported.id = (reported.id & ~quint32(0xFF)) | m_j1939->transmitSource(reported.id);
    Q_EMIT canFrames({reported}, true);
    if (!guard || m_generation != generation)
        return;
    Q_EMIT bytesSent(Can::frameLine(reported).toUtf8(), DataSource());
    if (!guard || m_generation != generation)
        return;
    finishSubmission(frame, true, QString());
}

} // namespace tmsl
