#pragma once

// A polling driver whose adapter is a script: the test queues the results of readFrames, sets
// the write failure, the bus state and the recovery answer, can hold the poll thread inside any
// call, and reads back the thread every call ran on. Header-only, so that the benchmarks use the
// same driver as the tests. Every member is safe to call from the test thread while the poll
// thread runs.

#include "comm/can/can_polling_backend.h"

#include <QList>
#include <QString>
#include <QThread>

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tmsl::test {

class FakePollingBackend : public CanPollingBackend {
public:
    enum class Call { Read, Write, BusState, Recover, Wait, Wake, Count };

    struct ReadResult {
        QList<CanFrame> frames;
        bool ok = true;
        QString error;
    };

    ~FakePollingBackend() override
    {
        releaseAll();
        stopWorker();
    }

    // Sets autoRecover from the settings and starts the poll thread.
    bool open(const CanSettings &settings, QString * = nullptr) override
    {
        close();
        setAutoRecover(settings.autoRecover);
        m_open = true;
        startWorker();
        return true;
    }
    void close() override
    {
        stopWorker();
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    QString description() const override { return QStringLiteral("fake"); }

    using CanPollingBackend::observeWorkerBusState;
    using CanPollingBackend::setAutoRecover;
    using CanPollingBackend::startWorker;
    using CanPollingBackend::stopWorker;

    // Results of the next readFrames calls, in order; an empty script reads nothing.
    void queueRead(ReadResult result)
    {
        std::lock_guard lock(m_mutex);
        m_reads.push_back(std::move(result));
    }
    // Every write fails with this text while it is not empty.
    void setWriteError(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_writeError = text;
    }
    void setBusState(CanBusState state)
    {
        std::lock_guard lock(m_mutex);
        m_busState = state;
    }
    // recoverBus fails with this text while it is not empty, else succeeds.
    void setRecoverError(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_recoverError = text;
    }

    // The poll thread stops inside the given call once passFirst more calls went through, until
    // release.
    void hold(Call call, int passFirst = 0)
    {
        std::lock_guard lock(m_mutex);
        Gate &gate = m_gates[index(call)];
        gate.held = true;
        gate.passes = passFirst;
    }
    void release(Call call)
    {
        {
            std::lock_guard lock(m_mutex);
            m_gates[index(call)].held = false;
        }
        m_changed.notify_all();
    }
    void releaseAll()
    {
        {
            std::lock_guard lock(m_mutex);
            for (Gate &gate : m_gates)
                gate.held = false;
        }
        m_changed.notify_all();
    }
    // True once the poll thread waits inside the held call.
    bool waitUntilHeld(Call call, int timeoutMs = 5000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_gates[index(call)].waiting > 0; });
    }
    // True once the call was made at least count times in total.
    bool waitForCalls(Call call, int count, int timeoutMs = 5000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_counts[index(call)] >= count; });
    }

    int calls(Call call) const
    {
        std::lock_guard lock(m_mutex);
        return m_counts[index(call)];
    }
    // The distinct threads the call ran on, in order of first use.
    QList<QThread *> threadsOf(Call call) const
    {
        std::lock_guard lock(m_mutex);
        return m_threads[index(call)];
    }
    QList<CanFrame> written() const
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

protected:
    bool readFrames(QList<CanFrame> &frames, QString *error) override
    {
        std::unique_lock lock = enter(Call::Read);
        if (m_reads.empty())
            return true;
        ReadResult result = std::move(m_reads.front());
        m_reads.pop_front();
        frames.append(result.frames);
        if (!result.ok && error)
            *error = result.error;
        return result.ok;
    }
    bool writeFrame(const CanFrame &frame, QString *error) override
    {
        std::unique_lock lock = enter(Call::Write);
        if (!m_writeError.isEmpty()) {
            if (error)
                *error = m_writeError;
            return false;
        }
        m_written.append(frame);
        return true;
    }
    CanBusState readBusState() override
    {
        std::unique_lock lock = enter(Call::BusState);
        return m_busState;
    }
    bool recoverBus(QString *error) override
    {
        std::unique_lock lock = enter(Call::Recover);
        if (m_recoverError.isEmpty())
            return true;
        if (error)
            *error = m_recoverError;
        return false;
    }
    void waitForActivity(int timeoutMs) override
    {
        enter(Call::Wait).unlock();
        CanPollingBackend::waitForActivity(timeoutMs);
    }
    void wake() override
    {
        enter(Call::Wake).unlock();
        CanPollingBackend::wake();
    }

private:
    struct Gate {
        bool held = false;
        int passes = 0;
        int waiting = 0;
    };
    static constexpr std::size_t kCalls = std::size_t(Call::Count);
    static std::size_t index(Call call) { return std::size_t(call); }

    // Records the call, then waits while its gate holds it; returns with the script locked.
    std::unique_lock<std::mutex> enter(Call call)
    {
        std::unique_lock lock(m_mutex);
        const std::size_t i = index(call);
        ++m_counts[i];
        if (!m_threads[i].contains(QThread::currentThread()))
            m_threads[i].append(QThread::currentThread());
        Gate &gate = m_gates[i];
        if (gate.held && gate.passes > 0) {
            --gate.passes;
        } else if (gate.held) {
            ++gate.waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !gate.held; });
            --gate.waiting;
        }
        m_changed.notify_all();
        return lock;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ReadResult> m_reads;
    QString m_writeError;
    QString m_recoverError;
    CanBusState m_busState = CanBusState::Normal;
    std::array<Gate, kCalls> m_gates{};
    std::array<int, kCalls> m_counts{};
    std::array<QList<QThread *>, kCalls> m_threads{};
    QList<CanFrame> m_written;
    bool m_open = false;
};

} // namespace tmsl::test
