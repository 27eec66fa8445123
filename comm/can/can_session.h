#pragma once

// A CAN driver that runs the real adapter driver on a thread of its own, so that slow adapter work
// (opening a device, the reply waits of a serial-line adapter) never blocks the GUI thread.

#include "comm/can/can_backend.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace tmsl {

// Lives on the session thread: makes the real driver there through the factory and relays its
// signals. Used only by CanSession.
class SessionWorker : public CanBackend {
    Q_OBJECT
public:
    explicit SessionWorker(CanBackendFactory factory);
    // Deletes the driver, which closes it.
    ~SessionWorker() override;

    // Makes a new driver (the previous one is deleted), hands it this worker's transmit state and
    // opens it. False with the factory's or the driver's text.
    bool open(const CanSettings &settings, QString *error = nullptr) override;
    // Closes and deletes the driver.
    void close() override;
    bool isOpen() const override;
    // The driver's send; false with an empty text without a driver.
    bool send(const CanFrame &frame, QString *error = nullptr) override;
    QString description() const override;

Q_SIGNALS:
    // The outcome of the open that the session started, with the driver's description.
    void ready(bool success, const QString &error, const QString &description);

private:
    CanBackendFactory m_factory;
    std::unique_ptr<CanBackend> m_driver;
};

// Used on the GUI thread only. open and close return at once; their outcomes follow as opened and
// closed. The six driver signals are relayed unchanged. A session opens again only after closed().
class CanSession : public CanBackend {
    Q_OBJECT
public:
    // At most this many frames wait for the session thread; a stalled adapter cannot grow the
    // worker's event queue beyond it.
    static constexpr int kMaxPendingSends = 4096;

    explicit CanSession(CanBackendFactory factory = &CanBackend::create);
    // Starts the close and returns without waiting; nothing is emitted any more.
    ~CanSession() override;

    // Starts a session thread that makes and opens the driver of settings.adapter; true means the
    // open has started. False, error untouched, while a worker of an earlier open still exists.
    bool open(const CanSettings &settings, QString *error = nullptr) override;
    // Frames still queued are dropped without a signal; an open result that arrives later is
    // ignored.
    void close() override;
    bool isOpen() const override { return m_open; }
    // Queues the frame for the session thread: true means queued, not written; a later refusal
    // arrives as frameSendFailed. Refused with "CAN 通道未打开" before the open result and while
    // closing, with the bus-off text while the bus is off, and with "CAN 发送队列已满" when
    // kMaxPendingSends frames wait.
    bool send(const CanFrame &frame, QString *error = nullptr) override;
    // The driver's description as reported after its open attempt.
    QString description() const override { return m_description; }

Q_SIGNALS:
    void opened(bool success, const QString &error);
    // The session thread has ended; the session is idle again.
    void closed();

private:
    CanBackendFactory m_factory;
    std::shared_ptr<std::atomic<int>> m_pendingSends;
    QPointer<SessionWorker> m_worker;
    QPointer<QThread> m_thread;
    // From open until closed(). The worker is deleted on its own thread before closed() reaches
    // this one, so its guarded pointer alone would let a new open start early, and the old
    // thread's end would then reset the new worker's pointers and report closed for it.
    bool m_threadActive = false;
    bool m_open = false;
    QString m_description;
};

} // namespace tmsl
