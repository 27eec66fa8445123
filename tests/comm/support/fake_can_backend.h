#pragma once

// A scripted CAN driver for the tests of everything above the driver interface: the CAN session,
// the CAN link and its transports. It records every call with the thread it ran on into a log that
// outlives it, so a test can check where a driver inside a session thread was opened, used, closed
// and deleted.

#include "comm/can/can_backend.h"

#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace tmsl::test {

// What the fake did, readable from any thread while the fake lives on another.
class FakeCanLog {
public:
    struct Call {
        QString name;   // "open", "close", "send", "destroy"
        QThread *thread = nullptr;
    };

    void record(const QString &name)
    {
        const QMutexLocker lock(&m_mutex);
        m_calls.append({name, QThread::currentThread()});
    }
    void recordSent(const CanFrame &frame)
    {
        const QMutexLocker lock(&m_mutex);
        m_sent.append(frame);
    }
    QList<Call> calls() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    int count(const QString &name) const
    {
        const QMutexLocker lock(&m_mutex);
        int result = 0;
        for (const Call &call : m_calls)
            result += call.name == name ? 1 : 0;
        return result;
    }
    // The frames given to send and accepted, in order.
    QList<CanFrame> sent() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_sent;
    }
    // True when no call ran on thread (the GUI thread, for a driver inside a session).
    bool noCallOn(const QThread *thread) const
    {
        const QMutexLocker lock(&m_mutex);
        for (const Call &call : m_calls) {
            if (call.thread == thread)
                return false;
        }
        return true;
    }

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    QList<CanFrame> m_sent;
};

// Set before the fake is used (for a session, inside the factory).
struct FakeCanScript {
    bool openResult = true;
    QString openError;
    QString description = QStringLiteral("fake");
    // Not empty: send refuses every frame at once with this text.
    QString sendRefusal;
    // When set, open and send each take one permit first, so a test can hold them.
    QSemaphore *openGate = nullptr;
    QSemaphore *sendGate = nullptr;
    // When set, open releases one permit as soon as it is entered.
    QSemaphore *openEntered = nullptr;
};

class FakeCanBackend : public CanBackend {
public:
    using Script = FakeCanScript;

    explicit FakeCanBackend(Script script = {}, std::shared_ptr<FakeCanLog> log = std::make_shared<FakeCanLog>())
        : m_script(std::move(script))
        , m_log(std::move(log))
    {
    }
    ~FakeCanBackend() override { m_log->record(QStringLiteral("destroy")); }

    const std::shared_ptr<FakeCanLog> &log() const { return m_log; }

    bool open(const CanSettings &settings, QString *error) override
    {
        m_log->record(QStringLiteral("open"));
        if (m_script.openEntered)
            m_script.openEntered->release();
        if (m_script.openGate)
            m_script.openGate->acquire();
        m_open = false;
        m_pending.clear();
        m_settings = settings;
        // A driver that learns the bus state starts every open from Normal, silently.
        m_busState = CanBusState::Normal;
        transmitState()->busOff = false;
        if (!m_script.openResult) {
            if (error)
                *error = m_script.openError;
            return false;
        }
        m_open = true;
        return true;
    }
    void close() override
    {
        m_log->record(QStringLiteral("close"));
        m_open = false;
        m_pending.clear();
    }
    bool isOpen() const override { return m_open; }
    bool send(const CanFrame &frame, QString *error) override
    {
        m_log->record(QStringLiteral("send"));
        if (m_script.sendGate)
            m_script.sendGate->acquire();
        const QString refusal = !m_open ? QStringLiteral("CAN 通道未打开") : m_script.sendRefusal;
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return false;
        }
        m_log->recordSent(frame);
        m_pending.append(frame);
        return true;
    }
    QString description() const override { return m_open ? m_script.description : QString(); }

    // The settings of the last open.
    // Own thread only, like pending().
    CanSettings settings() const { return m_settings; }
    // Own thread only. Frames accepted by send and not yet confirmed or refused, oldest first.
    QList<CanFrame> pending() const { return m_pending; }

    // The operations below emit on the fake's own thread; from another thread they wait until it
    // has run them (so never call them while that thread waits for a gate the caller holds).

    // Reports the oldest count accepted frames (all with -1) as sent, in one batch.
    void confirm(int count = -1)
    {
        onOwnThread([this, count] {
            const int n = count < 0 ? int(m_pending.size()) : qMin(count, int(m_pending.size()));
            if (n == 0)
                return;
            const QList<CanFrame> batch = m_pending.mid(0, n);
            m_pending.remove(0, n);
            Q_EMIT framesSent(batch);
        });
    }
    // Reports the oldest accepted frame as lost.
    void refuse(const QString &text)
    {
        onOwnThread([this, text] {
            if (m_pending.isEmpty())
                return;
            const CanFrame frame = m_pending.takeFirst();
            Q_EMIT frameSendFailed(frame, text);
        });
    }
    void inject(const QList<CanFrame> &batch)
    {
        onOwnThread([this, batch] { Q_EMIT framesReceived(batch); });
    }
    // As a driver that learns the bus state: a signal only on a change; busOff follows the state
    // and busOffCount grows by one each time the bus goes off.
    void setBusState(CanBusState state)
    {
        onOwnThread([this, state] {
            if (state == m_busState)
                return;
            m_busState = state;
            const std::shared_ptr<CanTransmitState> shared = transmitState();
            if (state == CanBusState::BusOff) {
                if (!shared->busOff.exchange(true))
                    ++shared->busOffCount;
            } else {
                shared->busOff = false;
            }
            Q_EMIT busStateChanged(state);
        });
    }
    void failSend(const QString &text)
    {
        onOwnThread([this, text] { Q_EMIT sendFailed(text); });
    }
    // Breaks down as a driver whose device vanished: closes itself, then emits failed.
    void fail(const QString &text)
    {
        onOwnThread([this, text] {
            m_open = false;
            m_pending.clear();
            Q_EMIT failed(text);
        });
    }

private:
    void onOwnThread(const std::function<void()> &work)
    {
        if (QThread::currentThread() == thread())
            work();
        else
            QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
    }

    Script m_script;
    std::shared_ptr<FakeCanLog> m_log;
    CanSettings m_settings;
    QList<CanFrame> m_pending;
    CanBusState m_busState = CanBusState::Normal;
    bool m_open = false;
};

// Settings of channel "fake0" of the adapter, as the tests open a session or link on the fake.
inline CanSettings fakeSettings(const QString &adapter = QStringLiteral("fake"))
{
    CanSettings settings;
    settings.adapter = adapter;
    settings.channel = QStringLiteral("fake0");
    return settings;
}

// What a send reports while the fake's bus is off.
inline const QString kBusOffText = QStringLiteral("CAN 总线关闭，未发送报文");

} // namespace tmsl::test
