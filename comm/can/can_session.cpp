/*
 * Keeps adapter work off the caller's thread. CanSession::open builds a worker and a thread, the
 * worker opens the driver once that thread has started, and the ready signal carries the outcome
 * back. send and close post lambdas to the worker's event loop, which runs them one after another
 * in the order they were posted. Both sides share one transmit state (closing, busOff,
 * busOffCount) and one counter of waiting frames, and each open makes a new pair. The end of the
 * thread emits closed, and only then can the session be opened again.
 */
#include "comm/can/can_session.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace tmsl {

SessionWorker::SessionWorker(CanBackendFactory factory)
    : m_factory(std::move(factory))
{
}

SessionWorker::~SessionWorker() = default;

bool SessionWorker::open(const CanSettings &settings, QString *error)
{
    // The old driver goes before the factory runs, so two drivers never hold the same adapter at
    // once.
    m_driver.reset();
    m_driver = m_factory ? m_factory(settings.adapter, error) : nullptr;
    if (!m_driver)
        return false;
    // Before the driver opens, so that the flags it sets are the ones the session reads.
    m_driver->setTransmitState(transmitState());
    CanBackend *driver = m_driver.get();
    // Connected before the driver opens, so whatever it emits during open already reaches the
    // session.
    connect(driver, &CanBackend::framesReceived, this, &CanBackend::framesReceived);
    connect(driver, &CanBackend::framesSent, this, &CanBackend::framesSent);
    connect(driver, &CanBackend::busStateChanged, this, &CanBackend::busStateChanged);
    connect(driver, &CanBackend::frameSendFailed, this, &CanBackend::frameSendFailed);
    connect(driver, &CanBackend::sendFailed, this, &CanBackend::sendFailed);
    connect(driver, &CanBackend::failed, this, &CanBackend::failed);
    return driver->open(settings, error);
}

void SessionWorker::close()
{
    if (!m_driver)
        return;
    m_driver->close();
    m_driver.reset();
}

bool SessionWorker::isOpen() const
{
    return m_driver && m_driver->isOpen();
}

bool SessionWorker::send(const CanFrame &frame, QString *error)
{
    if (!m_driver) {
        setError(error, QString());
        return false;
    }
    return m_driver->send(frame, error);
}

QString SessionWorker::description() const
{
    return m_driver ? m_driver->description() : QString();
}

CanSession::CanSession(CanBackendFactory factory)
    : m_factory(std::move(factory))
    , m_pendingSends(std::make_shared<std::atomic<int>>(0))
{
}

CanSession::~CanSession()
{
    close();
}

bool CanSession::open(const CanSettings &settings, QString *)
{
    // Also covers a session whose previous thread has not reported its end yet.
    if (m_worker || m_threadActive)
        return false;
    // A new state for each open: lambdas left from an earlier session keep their own state, whose
    // closing flag stays set, so they cannot act on this one.
    const auto state = std::make_shared<CanTransmitState>();
    setTransmitState(state);
    m_pendingSends = std::make_shared<std::atomic<int>>(0);
    m_open = false;
    m_description.clear();

    auto *worker = new SessionWorker(m_factory);
    worker->setTransmitState(state);
    auto *thread = new QThread;
    m_worker = worker;
    m_thread = thread;
    m_threadActive = true;
    // Works only because the worker has no parent. From here on its queued lambdas and the started
    // handler run on the new thread.
    worker->moveToThread(thread);

    connect(worker, &CanBackend::framesReceived, this, &CanBackend::framesReceived);
    connect(worker, &CanBackend::framesSent, this, &CanBackend::framesSent);
    connect(worker, &CanBackend::busStateChanged, this, &CanBackend::busStateChanged);
    connect(worker, &CanBackend::frameSendFailed, this, &CanBackend::frameSendFailed);
    connect(worker, &CanBackend::sendFailed, this, &CanBackend::sendFailed);
    connect(worker, &CanBackend::failed, this, &CanBackend::failed);

    connect(worker, &SessionWorker::ready, this,
            [this, state](bool success, const QString &error, const QString &description) {
                // A result that arrives after close never opens the session.
                if (state->closing)
                    return;
                // A failed open leaves the worker and its thread alive, so the owner must call
                // close and wait for closed before trying again.
                m_open = success;
                m_description = description;
                Q_EMIT opened(success, error);
            });

    // The drivers never block for long (slcan's open waits about 1.2 s at most), so waiting for
    // the thread without a limit lets every driver close its device before the program ends.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        // The context object is the QThread itself, which lives on the opener's thread, so wait is
        // not called from the thread it waits for. The connection disappears with that object.
        connect(application, &QCoreApplication::aboutToQuit, thread, [thread, state] {
            state->closing = true;
            thread->quit();
            thread->wait();
        });
    }

    // finished is emitted on the ending thread, where Qt still carries out deferred deletions, so
    // the worker and its driver are destroyed on the thread that used them.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this] {
        // All three are cleared before closed is emitted, so a slot connected to closed may call
        // open at once.
        m_worker.clear();
        m_thread.clear();
        m_threadActive = false;
        Q_EMIT closed();
    });

    // With the worker as context this runs on the session thread. A close that came before the
    // thread started is seen here, and the adapter is not touched.
    connect(thread, &QThread::started, worker, [worker, state, settings] {
        if (state->closing)
            return;
        QString error;
        const bool success = worker->open(settings, &error);
        Q_EMIT worker->ready(success, error, worker->description());
    });

    thread->start(QThread::InheritPriority);
    return true;
}

void CanSession::close()
{
    m_open = false;
    // Once closing, the worker may be ending on its own thread: only an open session's worker
    // is looked at, and only after claiming the close.
    if (m_worker.isNull())
        return;
    // The exchange lets one caller through; repeated closes and the destructor's close return
    // here, so the driver's close is posted once.
    if (transmitState()->closing.exchange(true))
        return;
    SessionWorker *worker = m_worker.data();
    if (!worker)
        return;
    // Queued behind a running open and the frames posted earlier; those frames find closing set
    // and are dropped. The thread quits only after the driver has closed.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

bool CanSession::send(const CanFrame &frame, QString *error)
{
    const std::shared_ptr<CanTransmitState> state = transmitState();
    if (!m_open || state->closing)
        return fail(error, translated("CAN 通道未打开"));
    if (state->busOff)
        return fail(error, busOffSendError());
    if (m_pendingSends->load() >= kMaxPendingSends)
        return fail(error, translated("CAN 发送队列已满"));

    const std::shared_ptr<std::atomic<int>> pending = m_pendingSends;
    // Counted before posting, because the worker may run the lambda and count down before
    // invokeMethod returns.
    ++*pending;
    // Remembered to spot an outage that has already ended: a frame queued at count 2 that runs at
    // count 3 fails, even though busOff is false again.
    const quint64 busOffCount = state->busOffCount;
    SessionWorker *worker = m_worker.data();
    const bool queued = worker
        && QMetaObject::invokeMethod(
                            worker,
                            [worker, frame, busOffCount, pending, state] {
                                // Counted down first, so that the frame gives its place back on
                                // every path below.
                                --*pending;
                                if (state->closing)
                                    return;
                                // The bus went off after the frame was queued, even if it has
                                // recovered since: the frame belongs to the lost traffic.
                                if (state->busOff || state->busOffCount != busOffCount) {
                                    Q_EMIT worker->frameSendFailed(frame, busOffSendError());
                                    return;
                                }
                                QString sendError;
                                if (!worker->send(frame, &sendError))
                                    Q_EMIT worker->frameSendFailed(frame, sendError);
                            },
                            Qt::QueuedConnection);
    // The lambda will never run, so its place in the count is given back here.
    if (!queued) {
        --*pending;
        return fail(error, translated("CAN 通道未打开"));
    }
    return true;
}

} // namespace tmsl
