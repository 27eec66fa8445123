// The receive side of the CAN link: received batches, bus states and the bus-load estimate.

#include "comm/can/can_link.h"

#include "comm/can/isotp_transport.h"
#include "comm/can/j1939_transport.h"
#include "core/text/translation.h"

#include <algorithm>

namespace tmsl {

namespace {

// The load is recomputed once a window holds at least this much time, so a burst does not read
// as a full bus.
constexpr qint64 kCanLinkLoadWindowMs = 1000;

} // namespace

// Passes each frame that is not an error frame through one transport, then reports in two rounds:
// the accepted frames as one batch, then each deliverable frame through the decoding and raw
// signals. Each step that can run outside code is followed by a check of guard and generation,
// because the link may be gone or belong to another connection by then.
void CanLink::onReceived(const QList<CanFrame> &frames)
{
    if (!isConnected())
        return;
    recordLoad(frames);

    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    QList<CanFrame> output;
    output.reserve(frames.size());
    for (const CanFrame &received : frames) {
        if (received.error)
            continue;
        const bool isoTpFrame = m_isoTp->managesFrame(received);
        std::optional<CanFrame> message = isoTpFrame ? m_isoTp->receive(received) : m_j1939->receive(received);
        // A transport answer (flow control, CTS) may have closed or deleted the link.
        if (!guard || m_generation != generation)
            return;
        // The filter comes after the transport, so a hidden wire frame still counts toward the
        // message it is part of. That message is then checked on its own id below.
        if (m_filter.accepts(received.id, received.extended)) {
            CanFrame frame = received;
            if (isoTpFrame)
                frame.isoTp = true;
            else
                m_initialState.observe(frame, frame.monotonicMs);
            if (frame.transportFrames == 0)
                ++receivedFrames;
            output.append(frame);
        }
        if (message && m_filter.accepts(message->id, message->extended)) {
            m_initialState.observe(*message, message->monotonicMs);
            output.append(*message);
        }
    }
    if (output.isEmpty())
        return;

    Q_EMIT canFrames(output, false);
    const DataSource source;
    for (const CanFrame &frame : std::as_const(output)) {
        // An ISO-TP wire frame is listed, but only the message it completes is delivered.
        if (frame.isoTp && frame.transportFrames == 0)
            continue;
        if (!guard || m_generation != generation)
            return;
        // Without a signal set the message stays empty: frameDecoded and rawReceived still go out,
        // messageReceived does not.
        const Message message = m_signalSet ? m_signalSet->decode(frame) : Message();
        Q_EMIT frameDecoded(frame, message);
        if (!guard || m_generation != generation)
            return;
        Q_EMIT rawReceived(Can::frameLine(frame).toUtf8(), source);
        if (!guard || m_generation != generation)
            return;
        if (!message.pairs.isEmpty())
            Q_EMIT messageReceived(message, source);
    }
}

// Reports a bus state once per change; a repeat of the last state returns early.
void CanLink::onBusState(CanBusState state)
{
    if (!isConnected() || int(state) == m_lastBusState)
        return;
    m_lastBusState = int(state);
    const QString text = translated("CAN 总线状态: %1（%2）").arg(canBusStateText(state), description());

    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    switch (state) {
    // Transfers in progress are cancelled before the state is reported. Cancelling may close or
    // delete the link, hence the check before the first signal.
    case CanBusState::BusOff:
        if (m_settings.transport == CanTransportMode::IsoTp)
            m_isoTp->cancel(CanBackend::busOffSendError());
        else
            m_j1939->cancel(CanBackend::busOffSendError());
        if (!guard || m_generation != generation)
            return;
        if (m_settings.autoRecover)
            Q_EMIT warningMessage(text + translated("，自动恢复已启用"), QString());
        else
            Q_EMIT errorOccurred(text + translated("，断开后重新连接可恢复"), QString());
        break;
    case CanBusState::ErrorWarning:
    case CanBusState::ErrorPassive:
        Q_EMIT warningMessage(text, QString());
        break;
    case CanBusState::Normal:
        Q_EMIT infoMessage(text, QString());
        break;
    }
    if (guard && m_generation == generation)
        Q_EMIT busStateChanged(state);
}

std::optional<double> CanLink::busLoadPercent()
{
    if (!isConnected() || m_loadNominalRate <= 0 || !m_loadWindow.isValid())
        return std::nullopt;
    const qint64 elapsedMs = m_loadWindow.elapsed();
    if (elapsedMs >= kCanLinkLoadWindowMs) {
        // Bus seconds over elapsed milliseconds, as a percentage: 0.25 s of traffic in a 1000 ms
        // window gives 100000 * 0.25 / 1000 = 25. Frame times are estimates, so the sum can exceed
        // the window and is clamped. Until the next window is full, callers get this value again.
        m_lastLoad = std::clamp(100000.0 * m_busSeconds / double(elapsedMs), 0.0, 100.0);
        m_busSeconds = 0;
        m_loadWindow.restart();
    }
    return m_lastLoad;
}

void CanLink::recordLoad(const QList<CanFrame> &frames)
{
    // Called for its side effect: a window that has run out is closed first, so the new batch
    // counts toward the next one.
    busLoadPercent();
    if (m_loadNominalRate <= 0)
        return;
    for (const CanFrame &frame : frames)
        m_busSeconds += Can::estimatedFrameSeconds(frame, m_loadNominalRate, m_loadDataRate);
}

} // namespace tmsl
