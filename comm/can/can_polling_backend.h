#pragma once

// The common base of the drivers that reach their adapter through a vendor library by polling it.
// A poll thread of its own makes every adapter call; the owner's send only queues the frame, and
// the results travel back to the owner's thread in batches, through one queued call at a time.

#include "comm/can/can_backend.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <utility>

class QThread;

namespace tmsl {

// The CAN diagnostic log, switched off: nothing is recorded and the status queries stay on.
namespace CanDiagnostics {

bool enabled();
// Read once by each poll thread when it starts; the bus state is queried only while true.
bool statusQueriesEnabled();
// Microseconds of the steady clock since the first call of this function.
qint64 monotonicUs();
QString logFilePath();
void record(const char *event, const QJsonObject &fields);
bool flush();

// One timed call of the log; keeps its name and records nothing.
class Call {
public:
    Call(QByteArray name, QJsonObject fields);
    void finish(const QJsonValue &result);
    const QByteArray &name() const { return m_name; }

private:
    QByteArray m_name;
};

} // namespace CanDiagnostics

class CanPollingBackend : public CanBackend {
    Q_OBJECT
public:
    // Frames accepted by send and not yet taken by the poll thread; the next one is refused.
    static constexpr int kMaxQueuedFrames = 4096;
    // Unnumbered frame failures and recovery errors waiting for delivery; more are dropped.
    static constexpr int kMaxPendingReports = 8;

    CanPollingBackend();
    // Stops the worker as a last resort. A derived driver must stop it in its own destructor
    // (close does), because the poll thread calls the derived driver's operations.
    ~CanPollingBackend() override;

    // Queues the frame for the poll thread; never waits for the adapter. Refuses with
    // "CAN 通道未打开" while no worker runs or closing is set, with busOffSendError() while the bus
    // is off and with the queue-full sentence at kMaxQueuedFrames frames.
    bool send(const CanFrame &frame, QString *error = nullptr) override;

protected:
    // Appends what the adapter received since the last call, oldest first; the times are stamped
    // by the caller. False only for a breakdown, with its text: the poll thread then stops.
    virtual bool readFrames(QList<CanFrame> &frames, QString *error = nullptr) = 0;
    // Writes one frame; false with the reason when the adapter did not take it.
    virtual bool writeFrame(const CanFrame &frame, QString *error = nullptr) = 0;
    virtual CanBusState readBusState() = 0;
    // Restarts the controller after bus off; the base does nothing and returns false.
    virtual bool recoverBus(QString *error = nullptr);
    // The idle wait of the poll thread: at most timeoutMs while the queue is empty and the worker
    // runs; a queued frame or a stop ends it at once.
    virtual void waitForActivity(int timeoutMs);
    // Ends a waitForActivity that the base's wake condition does not reach; the base does nothing.
    // Called on the owner thread after a send and while stopping.
    virtual void wake();

    // Starts the poll thread (after stopping a running one) from the Normal bus state with busOff
    // cleared. Call it last in open, once the device can be read and written.
    void startWorker();
    // Stops the poll thread and waits for it without a time limit (it returns once the current
    // adapter call does), then drops every result not yet delivered without reporting it.
    void stopWorker();
    // Records the bus state seen on the poll thread. On a change: busOff follows the state,
    // busOffCount grows once per rise, and a bus off fails every queued frame.
    void observeWorkerBusState(CanBusState state);

    // Whether the poll thread retries bus recovery once a second while the bus is off. Set before
    // startWorker; the poll thread only reads it.
    bool autoRecover() const { return m_autoRecover; }
    void setAutoRecover(bool on) { m_autoRecover = on; }

private:
    void run();
    void post(QList<CanFrame> received, QList<CanFrame> sent);
    void deliver();
    // Under m_mutex. Frames carrying no number (no submission, no transport token) are only kept
    // while fewer than kMaxPendingReports failures wait; numbered ones are owed an answer.
    void recordFailureLocked(const CanFrame &frame, const QString &reason);
    bool keepsRunning() const;

    bool m_autoRecover = false;
    QThread *m_worker = nullptr;
    std::atomic<bool> m_running{false};

    mutable QMutex m_mutex;
    QWaitCondition m_wakeCondition;
    QList<CanFrame> m_sendQueue;
    QList<CanFrame> m_pendingReceived;
    QList<CanFrame> m_pendingSent;
    QList<std::pair<CanFrame, QString>> m_pendingFailures;
    QStringList m_pendingErrors;
    QString m_pendingBreakdown;
    bool m_stateChanged = false;
    CanBusState m_busState = CanBusState::Normal;
    bool m_deliveryScheduled = false;
};

} // namespace tmsl
