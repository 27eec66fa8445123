#include "comm/links/socket_read.h"

#include "comm/alive_guard.h"
#include "comm/latest_reading.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <limits>
#include <utility>

namespace tmsl {

namespace {

QByteArray readBuffered(QTcpSocket &socket, qint64 most)
{
    const qint64 available = std::min(socket.bytesAvailable(), most);
    // Still read, so that the socket takes an empty buffer as its cue as it always did.
    if (available <= 0)
        return socket.read(available);
    QByteArray bytes(available, Qt::Uninitialized);
    const qint64 read = socket.read(bytes.data(), available);
    bytes.truncate(std::max<qint64>(read, 0));
    return bytes;
}

// The reads of one thread's stream links, handed out by turns of its event loop.
class ReadTurns : public QObject {
public:
    static ReadTurns *current()
    {
        static thread_local QPointer<ReadTurns> turns;
        if (!turns) {
            turns = new ReadTurns;
            QCoreApplication *app = QCoreApplication::instance();
            if (app && app->thread() == QThread::currentThread())
                turns->setParent(app);
            else if (QThread *thread = QThread::currentThread())
                connect(thread, &QThread::finished, turns.data(), &QObject::deleteLater);
        }
        return turns;
    }

    void queue(QObject *link, bool &queued, std::function<void()> read)
    {
        if (queued)
            return;
        queued = true;
        m_waiting.append(Waiting{link, &queued, std::move(read)});
        if (!m_timer.isActive())
            m_timer.start(0, this);
    }

    void readNowOrQueue(QObject *link, bool &queued, std::function<void()> read)
    {
        if (queued)
            return;
        // A spent share ends only with a turn of the timer, once the loop served its other events:
        // measured from the first read, the reads themselves would let every share run out and
        // start the next, ten links behind taking ten slices in a row.
        if (m_spent >= m_turnShare) {
            queue(link, queued, std::move(read));
            return;
        }
        // Reads that come while no turn is queued share a turn of their own, as long as one lasts.
        const qint64 now = m_clock.nsecsElapsed();
        if (!m_timer.isActive() && now - m_turnStart >= m_share) {
            m_turnStart = now;
            m_spent = 0;
            m_turnShare = m_share;
        }
        const AliveGuard alive(m_aliveGuards);
        read();
        if (alive)
            m_spent += m_clock.nsecsElapsed() - now;
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            return QObject::timerEvent(event);
        m_timer.stop();
        m_turnStart = m_clock.nsecsElapsed();
        m_spent = 0;
        m_turnShare = m_share;
        QList<Waiting> turn = std::exchange(m_waiting, {});
        const AliveGuard alive(m_aliveGuards);
        qsizetype next = 0;
        {
            // A display shows the last reading of the turn's reads once, after them.
            const LatestReadingScope latest;
            while (m_spent < m_turnShare) {
                // Those that asked again meanwhile go round once more while the share lasts.
                if (next == turn.size()) {
                    if (m_waiting.isEmpty())
                        break;
                    turn = std::exchange(m_waiting, {});
                    next = 0;
                }
                const Waiting &waiting = turn.at(next++);
                if (!waiting.link)
                    continue;
                *waiting.queued = false;
                const qint64 start = m_clock.nsecsElapsed();
                waiting.read();
                if (!alive)
                    return;
                m_spent += m_clock.nsecsElapsed() - start;
            }
        }
        if (!alive)
            return;
        // The rest of the round comes first in the next turn, before those that asked again.
        if (next < turn.size())
            m_waiting = turn.mid(next) + m_waiting;
        // Links still behind after their share take a larger one in the next turn, up to the
        // longest; caught up, the usual one again. Until then the spent share stays this turn's:
        // against the larger one, a read told between the turns would pass those still waiting.
        if (m_waiting.isEmpty())
            m_share = kReadTurnShareNs;
        else
            m_share = std::min(m_share + kReadTurnShareNs / 4, kLongestReadTurnShareNs);
        // A read asking again during the turn started the timer; the turn may have served it.
        if (m_waiting.isEmpty())
            m_timer.stop();
        else if (!m_timer.isActive())
            m_timer.start(0, this);
    }

private:
    ReadTurns() { m_clock.start(); }

    struct Waiting {
        QPointer<QObject> link;
        bool *queued = nullptr; // the link's own, valid while it lives
        std::function<void()> read;
    };
    QList<Waiting> m_waiting;
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_turnStart = 0;
    qint64 m_spent = 0;
    // The share of the turn under way or last served, and the share of the next.
    qint64 m_turnShare = kReadTurnShareNs;
    qint64 m_share = kReadTurnShareNs;
    // For the reads, in which a link's slot may end the application or the thread.
    AliveGuards m_aliveGuards;
};

} // namespace

void readInNextTurn(QObject *link, bool &queued, std::function<void()> read)
{
    ReadTurns::current()->queue(link, queued, std::move(read));
}

void readInTurn(QObject *link, bool &queued, std::function<void()> read)
{
    ReadTurns::current()->readNowOrQueue(link, queued, std::move(read));
}

QByteArray readBufferedBytes(QTcpSocket &socket)
{
    return readBuffered(socket, std::numeric_limits<qint64>::max());
}

QByteArray readBufferedSlice(QTcpSocket &socket, qint64 most)
{
    return readBuffered(socket, std::clamp<qint64>(most, 1, kReadSliceBytes));
}

QByteArray readBufferedSliceInto(QByteArray &block, QTcpSocket &socket, qint64 most)
{
    const qint64 available = std::min(socket.bytesAvailable(), std::clamp<qint64>(most, 1, kReadSliceBytes));
    if (available <= 0 || available > kReusedReadBytes)
        return readBuffered(socket, available);
    // Detached: the last read's listeners and records let it go, so it is written over in place.
    if (!block.isDetached() || block.capacity() < available) {
        block = QByteArray();
        block.reserve(std::max<qint64>(available, 256));
    }
    block.resize(available);
    const qint64 read = socket.read(block.data(), available);
    block.truncate(std::max<qint64>(read, 0));
    return block;
}

void ReadPace::handed(qint64 bytes, qint64 ns, bool behind)
{
    if (!behind || bytes <= 0) {
        m_slice = kReadSliceBytes;
        return;
    }
    // Slices that took no measurable time grow back to a whole one.
    const double fits = ns > 0 ? double(bytes) * double(kReadTurnNs) / double(ns) : double(kReadSliceBytes);
    m_slice = qint64(std::clamp<double>(fits, double(kLeastReadSliceBytes), double(kReadSliceBytes)));
}

} // namespace tmsl
