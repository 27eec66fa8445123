/*
 * Drives a CAN adapter from one worker thread, which in turn writes queued frames, reads received
 * ones, queries the bus state and tries to recover from bus-off. send() only queues a frame;
 * results collect in pending lists until post() schedules a single deliver(), which emits them on
 * the thread that owns the object. m_mutex guards the queue, the pending lists and the bus state.
 * startWorker() has to run before send() accepts anything, and stopWorker() discards whatever has
 * not been delivered. The diagnostics functions at the top record nothing.
 */
#include "comm/can/can_polling_backend.h"

#include "core/text/translation.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <chrono>

namespace tmsl {

namespace CanDiagnostics {

bool enabled()
{
    return false;
}

bool statusQueriesEnabled()
{
    return true;
}

// Microseconds since the first call, which fixes the origin and so returns about 0. The steady
// clock does not jump when the system time is changed.
qint64 monotonicUs()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin).count();
}

QString logFilePath()
{
    return {};
}

void record(const char *, const QJsonObject &) {}

bool flush()
{
    return true;
}

Call::Call(QByteArray name, QJsonObject)
    : m_name(std::move(name))
{
}

void Call::finish(const QJsonValue &) {}

} // namespace CanDiagnostics

namespace {

// A status query costs one adapter call; twice a second keeps the shown state fresh enough.
constexpr qint64 kPollingStatusIntervalMs = 500;
constexpr qint64 kPollingRecoveryIntervalMs = 1000;
// The idle wait bounds how late a received frame is read when nothing else happens.
constexpr int kPollingIdleWaitMs = 2;

} // namespace

CanPollingBackend::CanPollingBackend() = default;

CanPollingBackend::~CanPollingBackend()
{
    // Any derived part is already destroyed here, so a subclass whose functions the worker calls
    // has to stop it in its own destructor.
    stopWorker();
}

// True means queued, not sent; a later write failure arrives through frameSendFailed. The checks
// and the append share one lock, so a stop or bus-off cannot come between them and leave a frame
// behind.
bool CanPollingBackend::send(const CanFrame &frame, QString *error)
{
    {
        QMutexLocker locker(&m_mutex);
        QString refusal;
        if (!m_running.load() || transmitState()->closing.load())
            refusal = translated("CAN 通道未打开");
        else if (m_busState == CanBusState::BusOff)
            refusal = busOffSendError();
        else if (m_sendQueue.size() >= kMaxQueuedFrames)
            refusal = translated("发送队列已满，适配器没有把报文发出去（总线上没有其他节点或总线关闭？）");
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return false;
        }
        m_sendQueue.append(frame);
        m_wakeCondition.wakeOne();
    }
    wake();
    return true;
}

// The default does not recover and gives no reason, so run() has no error to report for it.
bool CanPollingBackend::recoverBus(QString *)
{
    return false;
}

void CanPollingBackend::waitForActivity(int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    // The queue and the stop flag are checked under the mutex that the wait releases, so a frame
    // or stop arriving just before it is not slept through. An early wake-up only costs one more
    // pass.
    if (m_sendQueue.isEmpty() && keepsRunning())
        m_wakeCondition.wait(&m_mutex, QDeadlineTimer(timeoutMs, Qt::CoarseTimer));
}

// Called without the mutex after a frame is queued or a stop is requested, in addition to the
// condition variable.
void CanPollingBackend::wake() {}

bool CanPollingBackend::keepsRunning() const
{
    return m_running.load() && !transmitState()->closing.load();
}

void CanPollingBackend::startWorker()
{
    stopWorker();
    {
        QMutexLocker locker(&m_mutex);
        m_busState = CanBusState::Normal;
    }
    // Only the flag is reset. The bus-off count keeps its value, since queued commands are
    // compared with it.
    transmitState()->busOff.store(false);
    m_running.store(true);
    m_worker = QThread::create([this] { run(); });
    m_worker->setObjectName(QStringLiteral("CAN poll"));
    m_worker->start(QThread::HighPriority);
}

void CanPollingBackend::stopWorker()
{
    if (!m_worker)
        return;
    {
        QMutexLocker locker(&m_mutex);
        // Cleared under the mutex, so the worker cannot check it, miss the wake-up and then wait.
        // The thread is joined before it is deleted.
        m_running.store(false);
        m_wakeCondition.wakeAll();
    }
    wake();
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    // A delivery already queued finds nothing: what the stopped thread left is not reported.
    QMutexLocker locker(&m_mutex);
    m_sendQueue.clear();
    m_pendingReceived.clear();
    m_pendingSent.clear();
    m_pendingFailures.clear();
    m_pendingErrors.clear();
    m_pendingBreakdown.clear();
    // m_deliveryScheduled is left alone: a call still in the event queue clears it when it runs.
    m_stateChanged = false;
}

// The caller holds m_mutex. Frames with a submission or sequence number are recorded without
// limit, because a sender waits for their completion; only unnumbered ones are capped.
void CanPollingBackend::recordFailureLocked(const CanFrame &frame, const QString &reason)
{
    const bool numbered = frame.submissionId != 0 || frame.transportSequence != 0;
    if (numbered || m_pendingFailures.size() < kMaxPendingReports)
        m_pendingFailures.append({frame, reason});
}

void CanPollingBackend::observeWorkerBusState(CanBusState state)
{
    QMutexLocker locker(&m_mutex);
    if (state == m_busState)
        return;
    m_busState = state;
    m_stateChanged = true;
    const bool off = state == CanBusState::BusOff;
    CanTransmitState &transmit = *transmitState();
    // exchange() returns the previous flag, so the count rises once per change to bus-off, not
    // with every query that finds it.
    if (!transmit.busOff.exchange(off) && off)
        transmit.busOffCount.fetch_add(1);
    if (!off)
        return;
    const QString reason = busOffSendError();
    // Frames still queued are failed instead of silently dropped, so their submissions can end.
    for (const CanFrame &frame : std::as_const(m_sendQueue))
        recordFailureLocked(frame, reason);
    m_sendQueue.clear();
}

void CanPollingBackend::run()
{
    const bool statusQueries = CanDiagnostics::statusQueriesEnabled();
    const std::shared_ptr<CanTransmitState> transmit = transmitState();
    const auto keepGoing = [&] { return m_running.load() && !transmit->closing.load(); };
    qint64 nextStatusQuery = 0;
    qint64 nextRecovery = 0;

    while (keepGoing()) {
        QList<CanFrame> taken;
        {
            QMutexLocker locker(&m_mutex);
            // The swap takes the whole queue at once, so the slow adapter writes run without the
            // lock and send() is not held up.
            taken.swap(m_sendQueue);
        }

        QList<CanFrame> sent;
        for (const CanFrame &frame : std::as_const(taken)) {
            if (!keepGoing())
                break;
            QString reason;
            // The bus may have gone off after these frames were taken from the queue, where
            // observeWorkerBusState() can no longer fail them.
            if (transmit->busOff.load()) {
                reason = busOffSendError();
            } else if (writeFrame(frame, &reason)) {
                CanFrame written = frame;
                written.timestampMs = QDateTime::currentMSecsSinceEpoch();
                sent.append(written);
                continue;
            }
            QMutexLocker locker(&m_mutex);
            recordFailureLocked(frame, reason);
        }
        // A stop while writing: the owner is closing, so neither the rest nor this pass's written
        // frames are reported.
        if (!keepGoing())
            break;

        QList<CanFrame> received;
        QString breakdown;
        // A failed read ends the loop, but only after this pass, so what was read and sent until
        // then is still posted.
        if (!readFrames(received, &breakdown)) {
            QMutexLocker locker(&m_mutex);
            m_pendingBreakdown = breakdown;
            m_running.store(false);
        }
        const qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
        const qint64 nowMs = Can::monotonicMs();
        for (CanFrame &frame : received) {
            frame.timestampMs = wallMs;
            frame.monotonicMs = nowMs;
        }
        const bool idle = received.isEmpty() && taken.isEmpty();
        post(std::move(received), std::move(sent));

        // The start value of 0 makes the first pass query at once; a query at 1200 ms sets the
        // next one to 1700.
        if (statusQueries && nowMs >= nextStatusQuery && keepGoing()) {
            nextStatusQuery = nowMs + kPollingStatusIntervalMs;
            observeWorkerBusState(readBusState());
            post({}, {});
        }

        const qint64 recoveryMs = Can::monotonicMs();
        // While the bus stays off, recovery is tried at most once a second. Success is not
        // assumed: the state changes only when a later query reports it.
        if (m_autoRecover && recoveryMs >= nextRecovery && transmit->busOff.load() && keepGoing()) {
            nextRecovery = recoveryMs + kPollingRecoveryIntervalMs;
            QString error;
            if (!recoverBus(&error) && !error.isEmpty()) {
                QMutexLocker locker(&m_mutex);
                if (m_pendingErrors.size() < kMaxPendingReports)
                    m_pendingErrors.append(error);
            }
            post({}, {});
        }

        // Only a pass that neither read nor took frames waits, so a burst is worked off without
        // pauses.
        if (idle && keepGoing())
            waitForActivity(kPollingIdleWaitMs);
    }
    post({}, {});
}

void CanPollingBackend::post(QList<CanFrame> received, QList<CanFrame> sent)
{
    QMutexLocker locker(&m_mutex);
    m_pendingReceived.append(std::move(received));
    m_pendingSent.append(std::move(sent));
    const bool anything = !m_pendingReceived.isEmpty() || !m_pendingSent.isEmpty() || !m_pendingFailures.isEmpty()
        || !m_pendingErrors.isEmpty() || !m_pendingBreakdown.isEmpty() || m_stateChanged;
    // Several posts before the owner's thread gets to run share one delivery, which keeps its
    // event queue short under heavy traffic.
    if (!anything || m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    // Queued on the driver object, so it runs on the owner's thread; a driver destroyed first
    // takes the call with it.
    QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void CanPollingBackend::deliver()
{
    QList<CanFrame> received;
    QList<CanFrame> sent;
    QList<std::pair<CanFrame, QString>> failures;
    QStringList errors;
    QString breakdown;
    bool stateChanged = false;
    CanBusState state = CanBusState::Normal;
    {
        QMutexLocker locker(&m_mutex);
        // Cleared under the same lock as the swaps: anything posted afterwards schedules a new
        // delivery and is not left lying.
        m_deliveryScheduled = false;
        received.swap(m_pendingReceived);
        sent.swap(m_pendingSent);
        failures.swap(m_pendingFailures);
        errors.swap(m_pendingErrors);
        breakdown.swap(m_pendingBreakdown);
        stateChanged = std::exchange(m_stateChanged, false);
        // Only the latest state is delivered. Bus-off followed by normal before this runs is
        // reported as normal alone.
        state = m_busState;
    }
    // A receiver may close or delete the driver from any of these signals; the rest is then
    // dropped instead of emitted from a dead object.
    const QPointer<CanPollingBackend> alive(this);
    // Sent frames go first, so a reply read in the same pass is reported after its request.
    if (!sent.isEmpty())
        Q_EMIT framesSent(sent);
    if (alive && !received.isEmpty())
        Q_EMIT framesReceived(received);
    if (alive && stateChanged)
        Q_EMIT busStateChanged(state);
    for (const auto &[frame, reason] : std::as_const(failures)) {
        if (!alive)
            return;
        Q_EMIT frameSendFailed(frame, reason);
    }
    for (const QString &error : std::as_const(errors)) {
        if (!alive)
            return;
        Q_EMIT sendFailed(error);
    }
    if (alive && !breakdown.isEmpty())
        Q_EMIT failed(breakdown);
}

} // namespace tmsl
