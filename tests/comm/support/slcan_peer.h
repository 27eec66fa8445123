#pragma once

// A scripted serial-line CAN adapter on the far end of a socat pty pair. It runs on a thread of its
// own, because the driver's open blocks the thread it runs on while it waits for answers.

#include "core/can/can_settings.h"
#include "tests/support/socat_pair.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace tmsl::test {

class SlcanPeer {
public:
    // How the adapter answers the lines it receives.
    enum class Mode {
        AnswerAll,      // CR to every command, "z"/"Z" and CR to frames, "F" replies from the script
        Silent,         // never answers
        AnswerSOnly,    // CR to "S" only
        BellToS,        // BEL to "S", else as AnswerAll
        BellToO,        // BEL to "O", else as AnswerAll
        BellToL,        // BEL to "L", else as AnswerAll
        BellToFrames,   // BEL to frame lines, else as AnswerAll
        BellToStatus,   // BEL to "F", else as AnswerAll
        HoldFrames,     // as AnswerAll, but frames get no answer (the test injects it)
    };

    explicit SlcanPeer(Mode mode = Mode::AnswerAll) : m_mode(mode) {}
    ~SlcanPeer() { stop(); }
    SlcanPeer(const SlcanPeer &) = delete;
    SlcanPeer &operator=(const SlcanPeer &) = delete;

    // Opens the device and starts the thread; false when the device cannot be opened.
    bool start(const QString &device)
    {
        m_fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        termios attributes{};
        if (::tcgetattr(m_fd, &attributes) == 0) {
            ::cfmakeraw(&attributes);
            ::tcsetattr(m_fd, TCSANOW, &attributes);
        }
        m_running = true;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    void setMode(Mode mode)
    {
        const std::lock_guard lock(m_mutex);
        m_mode = mode;
    }

    // Replies to "F", one per query, e.g. "F24"; after the last one "F00".
    void setStatusReplies(const QList<QByteArray> &replies)
    {
        const std::lock_guard lock(m_mutex);
        m_statusReplies = replies;
    }

    // Writes bytes to the driver at once: frame lines, answers or noise.
    void inject(const QByteArray &bytes)
    {
        const std::lock_guard lock(m_mutex);
        writeAll(bytes);
    }

    // Every byte the driver wrote so far.
    QByteArray received() const
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

    // The lines the driver wrote so far, each with its carriage return.
    QList<QByteArray> lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

    int count(const QByteArray &line) const
    {
        const std::lock_guard lock(m_mutex);
        return int(m_lines.count(line));
    }

    void clearLog()
    {
        const std::lock_guard lock(m_mutex);
        m_received.clear();
        m_lines.clear();
    }

private:
    void run()
    {
        QByteArray partial;
        char buffer[4096];
        while (m_running) {
            pollfd descriptor{m_fd, POLLIN, 0};
            const int ready = ::poll(&descriptor, 1, 10);
            if (ready <= 0)
                continue;
            if (!(descriptor.revents & POLLIN)) {
                // The other end went away (socat stopped); wait to be stopped.
                ::usleep(10000);
                continue;
            }
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0) {
                ::usleep(10000);
                continue;
            }
            const std::lock_guard lock(m_mutex);
            m_received.append(buffer, qsizetype(length));
            for (ssize_t i = 0; i < length; ++i) {
                partial.append(buffer[i]);
                if (buffer[i] == '\r') {
                    m_lines.append(partial);
                    answer(partial.chopped(1));
                    partial.clear();
                }
            }
        }
    }

    // Called with the mutex held.
    void answer(const QByteArray &line)
    {
        if (line.isEmpty() || m_mode == Mode::Silent)
            return;
        const char letter = line.front();
        const bool frame = letter == 't' || letter == 'T' || letter == 'r' || letter == 'R';
        if (m_mode == Mode::AnswerSOnly) {
            if (letter == 'S')
                writeAll("\r");
            return;
        }
        const bool refuse = (m_mode == Mode::BellToS && letter == 'S') || (m_mode == Mode::BellToO && letter == 'O')
            || (m_mode == Mode::BellToL && letter == 'L') || (m_mode == Mode::BellToFrames && frame)
            || (m_mode == Mode::BellToStatus && letter == 'F');
        if (refuse) {
            writeAll("\a");
            return;
        }
        if (frame) {
            if (m_mode != Mode::HoldFrames)
                writeAll(letter == 'T' || letter == 'R' ? "Z\r" : "z\r");
            return;
        }
        if (letter == 'F') {
            writeAll((m_statusReplies.isEmpty() ? QByteArray("F00") : m_statusReplies.takeFirst()) + '\r');
            return;
        }
        writeAll("\r");
    }

    void writeAll(const QByteArray &bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size() && m_fd >= 0) {
            const ssize_t written = ::write(m_fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (written > 0) {
                at += written;
            } else {
                pollfd descriptor{m_fd, POLLOUT, 0};
                if (::poll(&descriptor, 1, 100) <= 0 || (descriptor.revents & (POLLERR | POLLHUP)))
                    return;
            }
        }
    }

    Mode m_mode;
    int m_fd = -1;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_statusReplies;
    QByteArray m_received;
    QList<QByteArray> m_lines;
};

// A socat pair with the scripted adapter on device B; the driver opens device A.
struct SlcanBench {
    SocatPair socat;
    SlcanPeer peer;

    explicit SlcanBench(SlcanPeer::Mode mode) : peer(mode) {}

    bool start()
    {
        QString error;
        if (!socat.start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return peer.start(socat.deviceB());
    }
};

// The settings of an slcan channel at 500 kbit/s.
inline CanSettings slcanSettings(const QString &channel, bool listenOnly = false)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("slcan");
    settings.channel = channel;
    settings.bitrate = 500000;
    settings.listenOnly = listenOnly;
    return settings;
}

} // namespace tmsl::test
