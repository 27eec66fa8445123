// The reply waits of the runtime context: one wait per reply channel, fed by the raw bytes and
// the CAN frames the hub receives, ended by a decision, a time-out, pruning or deactivation.

#include "comm/can/can_link.h"
#include "comm/link.h"
#include "core/can/can_signal_set.h"
#include "core/text/vocabulary.h"
#include "runtime/runtime_context.h"

#include <QTimer>

#include <algorithm>

namespace tmsl {

namespace {

// A UDS response-pending answer promises the real reply within the server's extended time
// (P2* = 5000 ms), so a shorter wait would give up before a patient device answers.
constexpr qint32 kReplyPendingMinimumMs = 5000;
// The buffer of a wait that never decides: beyond the cap only the newest half is kept, enough
// for any pattern a widget can hold while memory stays bounded on a chatty channel.
constexpr qsizetype kReplyBufferCap = 65536;
constexpr qsizetype kReplyBufferKept = 32768;
// J1939 and GB/T 27930 identifiers below the three priority bits.
constexpr quint32 kReplyBelowPriority = 0x03FFFFFF;

qint32 replyPendingTimeout(const RuntimeContext::ReplyWait &wait)
{
    const qint32 timeout = wait.expectation.timeoutMs;
    return wait.responsePending ? std::max(timeout, kReplyPendingMinimumMs) : timeout;
}

// The identifier a CAN request goes out with on this target; none for other commands.
std::optional<CanId> replyRequestId(const EncodedCommand &command, const SendTarget &target)
{
    if (command.kind == EncodedCommand::RawCanFrame)
        return CanId{command.canFrame.id, command.canFrame.extended};
    if (command.kind != EncodedCommand::Can)
        return std::nullopt;
    if (const auto *canLink = qobject_cast<const CanLink *>(target.link.data())) {
        if (const std::shared_ptr<const CanSignalSet> set = canLink->signalSet()) {
            if (const auto found = set->target(command.can.canId))
                return found->id;
        }
    }
    return Can::parseId(command.can.canId);
}

// Whether the frame's identifier may carry the reply the wait expects.
bool replyCanIdAccepted(const RuntimeContext::ReplyWait &wait, const CanLink &link, const CanFrame &frame,
                        const DataSource &source)
{
    const CanId frameId{frame.id, frame.extended};
    if (const std::optional<CanId> &reply = wait.expectation.replyCanId) {
        const QString &transport = link.settings().transport;
        const bool j1939Message = (transport == CanTransportMode::J1939 || transport == CanTransportMode::Gb27930)
                                  && frame.extended && frame.transportFrames > 0;
        // A reassembled message keeps the priority of its announcement, not the one configured.
        if (j1939Message && reply->extended
            && ((reply->value & kReplyBelowPriority) == (frame.id & kReplyBelowPriority) || reply->value == frame.id))
            return true;
        return reply->value == frame.id && reply->extended == frame.extended;
    }
    if (!wait.requestId)
        return true;
    const std::optional<bool> isoTp = link.matchesIsoTpReplyId(*wait.requestId, frameId);
    const bool echo = link.settings().adapter == CanAdapter::Virtual && *wait.requestId == frameId;
    if (echo) {
        const bool ownFrames = source.endpoint.isEmpty()
                               || link.settings().channel.trimmed().compare(u"loopback", Qt::CaseInsensitive) == 0;
        if (ownFrames)
            return isoTp.value_or(false);
    }
    return isoTp.value_or(true);
}

} // namespace

RuntimeContext::ReplyChannel RuntimeContext::replyChannel(const SendTarget &target)
{
    Link *link = target.link.data();
    if (link && !link->isCan() && !link->addressedModbusReplies())
        return {link, QString()};
    return {link, target.endpoint};
}

bool RuntimeContext::replyChannelsAvailable(const QList<SendTarget> &targets)
{
    pruneReplyWaits(nullptr, {});
    for (const SendTarget &target : targets) {
        if (!target.link)
            continue;
        if (m_replyWaits.contains(replyChannel(target))) {
            notify(tr("提示"), tr("正在等待设备回复，请稍候"), NotifyType::Warning, 2000);
            return false;
        }
    }
    return true;
}

bool RuntimeContext::sendAwaitingReply(const EncodedCommand &command, const CommandTargets &targets,
                                       const CommandEncoder::ReplyExpectation &expectation)
{
    // 1.
    if (!replyChannelsAvailable(targets.sendTargets))
        return false;

    // 2. and 3. The timers stay stopped while the command goes out: a reply that comes back inside
    // the send only records its outcome, which is finished below.
    QList<QPair<ReplyChannel, QPointer<QTimer>>> started;
    for (const SendTarget &target : targets.sendTargets) {
        if (!target.link)
            continue;
        const ReplyChannel channel = replyChannel(target);
        if (m_replyWaits.contains(channel))
            continue;
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        ReplyWait wait;
        wait.target = target;
        wait.encoding = command.textEncoding;
        wait.expectation = expectation;
        wait.timer = timer;
        wait.requestId = replyRequestId(command, target);
        m_replyWaits.insert(channel, std::move(wait));
        started.append({channel, QPointer<QTimer>(timer)});
        connect(timer, &QTimer::timeout, this, [this, channel, timer] { onReplyTimeout(channel, timer); });
    }

    // 4.
    const bool ok = sendResolved(command, targets);

    // 5. Anything may have run during the send: each wait is looked up again.
    for (const auto &[channel, timer] : std::as_const(started)) {
        auto it = m_replyWaits.find(channel);
        if (it == m_replyWaits.end() || !timer || it->timer != timer.data())
            continue;
        if (!ok || !it->target.isCurrent())
            removeReplyWait(it);
        else if (it->outcome != CommandEncoder::ReplyMatch::NotMatched)
            finishReplyWait(it);
        else
            it->timer->start(replyPendingTimeout(*it));
    }

    // 6.
    return ok;
}

void RuntimeContext::onReplyTimeout(const ReplyChannel &channel, QTimer *timer)
{
    auto it = m_replyWaits.find(channel);
    if (it == m_replyWaits.end() || it->timer != timer)
        return;
    // A link that reconnected meanwhile would not have heard the request: no complaint then.
    const bool current = it->target.isCurrent();
    removeReplyWait(it);
    if (current)
        notify(tr("提示"), tr("设备无响应"), NotifyType::Warning, 2000);
}

void RuntimeContext::onReplyBytes(const QByteArray &bytes, const DataSource &source)
{
    // 1. The receive path pays nothing while no wait runs.
    if (m_replyWaits.isEmpty() || bytes.isEmpty())
        return;
    Link *link = m_hub->sourceLink(source);
    if (!link)
        return;

    // 2.
    auto it = m_replyWaits.find({link, source.endpoint});
    if (it == m_replyWaits.end() && !source.endpoint.isEmpty())
        it = m_replyWaits.find({link, QString()});
    if (it == m_replyWaits.end())
        return;

    // 3.
    ReplyWait &wait = *it;
    if (wait.expectation.can || !wait.target.isCurrent() || wait.outcome != CommandEncoder::ReplyMatch::NotMatched)
        return;

    // 4.
    wait.buffer.append(bytes);
    if (wait.buffer.size() > kReplyBufferCap)
        wait.buffer = wait.buffer.right(kReplyBufferKept);

    // 5. A line parser decodes with the connection's encoding, so its replies are read the same way.
    const QString encoding =
        !wait.encoding.isEmpty() && link->parserName() != u"line" ? wait.encoding : source.encoding;

    // 6. and 7.
    wait.outcome = wait.expectation.match(wait.buffer, encoding);
    if (wait.outcome != CommandEncoder::ReplyMatch::NotMatched && wait.timer->isActive())
        finishReplyWait(it);
}

void RuntimeContext::onReplyCanFrame(const CanFrame &frame, const DataSource &source)
{
    // 1. A multi-frame message is offered once, as its reassembled frame.
    if (m_replyWaits.isEmpty() || frame.remote || frame.error)
        return;
    const auto *link = qobject_cast<const CanLink *>(m_hub->sourceLink(source));
    if (!link || link->isTransportWireFrame(frame))
        return;

    // 2.
    auto it = m_replyWaits.find({const_cast<CanLink *>(link), source.endpoint});
    if (it == m_replyWaits.end())
        return;
    ReplyWait &wait = *it;
    if (!wait.expectation.can || !wait.target.isCurrent() || wait.outcome != CommandEncoder::ReplyMatch::NotMatched)
        return;

    // 3.
    if (!replyCanIdAccepted(wait, *link, frame, source))
        return;

    // 4.
    bool pending = false;
    wait.outcome = wait.expectation.matchCanPayload(frame.data, &pending);

    // 5. The device has the request and asks for patience; its real answer follows.
    if (pending) {
        wait.responsePending = true;
        if (wait.timer->isActive())
            wait.timer->start(replyPendingTimeout(wait));
        return;
    }

    // 6.
    if (wait.outcome != CommandEncoder::ReplyMatch::NotMatched && wait.timer->isActive())
        finishReplyWait(it);
}

void RuntimeContext::finishReplyWait(ReplyWaits::iterator it)
{
    const bool success = it->outcome == CommandEncoder::ReplyMatch::Succeeded;
    const QString text = success ? it->expectation.successMessage : it->expectation.failureMessage;
    removeReplyWait(it);
    notify(tr("提示"), text, success ? NotifyType::Success : NotifyType::Error, 2000);
}

RuntimeContext::ReplyWaits::iterator RuntimeContext::removeReplyWait(ReplyWaits::iterator it)
{
    if (QTimer *timer = it->timer) {
        timer->stop();
        timer->deleteLater();
    }
    return m_replyWaits.erase(it);
}

void RuntimeContext::pruneReplyWaits(Link *link, const QString &endpoint)
{
    if (m_replyWaits.isEmpty())
        return;
    const QList<Link *> connected = m_hub->connectedLinks(DataRoute());
    for (auto it = m_replyWaits.begin(); it != m_replyWaits.end();) {
        const ReplyChannel &channel = it.key();
        const bool closed = link && channel.first == link && (channel.second.isEmpty() || channel.second == endpoint);
        const SendTarget &target = it->target;
        Link *live = target.link.data();
        const bool valid = live && target.session != 0 && live->sendSession(target.endpoint) == target.session
                           && connected.contains(live);
        if (closed || !valid)
            it = removeReplyWait(it);
        else
            ++it;
    }
}

void RuntimeContext::clearReplyWaits()
{
    for (auto it = m_replyWaits.begin(); it != m_replyWaits.end();)
        it = removeReplyWait(it);
}

} // namespace tmsl
