// The receive side of the CAN link: received batches, bus states, the bus-load estimate, and the
// completion reports of the driver and the transports.

#include "comm/can/can_link.h"

#include "comm/can/isotp_transport.h"
#include "comm/can/j1939_transport.h"
#include "core/text/translation.h"

#include <QDateTime>

#include <algorithm>

namespace tmsl {

namespace {

// The load is recomputed once a window holds at least this much time, so a burst does not read
// as a full bus.
constexpr qint64 kCanLinkLoadWindowMs = 1000;
// The same failure text is reported at most once in this time.
constexpr qint64 kCanLinkFailureRepeatMs = 2000;

} // namespace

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

void CanLink::onBusState(CanBusState state)
{
    if (!isConnected() || int(state) == m_lastBusState)
        return;
    m_lastBusState = int(state);
    const QString text = translated("CAN 总线状态: %1（%2）").arg(canBusStateText(state), description());

    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    switch (state) {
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
        m_lastLoad = std::clamp(100000.0 * m_busSeconds / double(elapsedMs), 0.0, 100.0);
        m_busSeconds = 0;
        m_loadWindow.restart();
    }
    return m_lastLoad;
}

void CanLink::recordLoad(const QList<CanFrame> &frames)
{
    busLoadPercent();
    if (m_loadNominalRate <= 0)
        return;
    for (const CanFrame &frame : frames)
        m_busSeconds += Can::estimatedFrameSeconds(frame, m_loadNominalRate, m_loadDataRate);
}

void CanLink::onSent(const QList<CanFrame> &frames)
{
    if (!isConnected())
        return;
    recordLoad(frames);
    sentFrames += quint64(frames.size());

    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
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
        if (taken)
            return;
    }
    onSendFailed(error);
}

void CanLink::onSendFailed(const QString &error)
{
    const qint64 now = Can::monotonicMs();
    if (error == m_lastFailureText && now - m_lastFailureMs < kCanLinkFailureRepeatMs)
        return;
    m_lastFailureText = error;
    m_lastFailureMs = now;
    Q_EMIT errorOccurred(error, QString());
}

void CanLink::onTransportFinished(CanFrame frame, const QString &error)
{
    if (!error.isEmpty()) {
        onSendFailed(error);
        return;
    }
    frame.timestampMs = QDateTime::currentMSecsSinceEpoch();
    if (m_settings.transport == CanTransportMode::J1939 || m_settings.transport == CanTransportMode::Gb27930)
        frame.id = (frame.id & ~quint32(0xFF)) | m_j1939->transmitSource(frame.id);
    QPointer<CanLink> guard(this);
    const quint64 generation = m_generation;
    Q_EMIT canFrames({frame}, true);
    if (guard && m_generation == generation)
        Q_EMIT bytesSent(Can::frameLine(frame).toUtf8(), DataSource());
}

} // namespace tmsl
