#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

class QTcpSocket;

namespace tmsl {

// Everything a buffered socket holds, copied out into a block of its own size. Reading it all with
// QTcpSocket::read(qint64) hands over the socket's 16 KiB chunk instead: the socket then allocates a
// new chunk for its next read, and a listener that keeps a record's bytes keeps the whole chunk.
// Empty when nothing is buffered.
QByteArray readBufferedBytes(QTcpSocket &socket);

// The most a stream link hands over from its buffer in one turn of the event loop: a burst then
// never holds timers, paints and input for long, and the rest follows in the next turn. A packet
// of up to twice the receive card's 64 KiB sample still comes whole.
inline constexpr qint64 kReadSliceBytes = 128 * 1024;

// The first bytes of the socket's buffer, at most kReadSliceBytes (or most); readBufferedBytes
// otherwise.
QByteArray readBufferedSlice(QTcpSocket &socket, qint64 most = kReadSliceBytes);

// The time a link's slice of its buffer should take to hand over while the link is behind, and the
// least slice it then hands over.
inline constexpr qint64 kReadTurnNs = 1'000'000;
inline constexpr qint64 kLeastReadSliceBytes = 4 * 1024;

// How much of its buffer a stream link hands over in the next turn: a whole slice while the link
// keeps up, so that a packet comes whole; while bytes stay buffered after a slice, as much as the
// last slice handed over in about kReadTurnNs, so that records costly to handle hold timers, paints
// and input no longer than that either.
class ReadPace {
public:
    qint64 slice() const { return m_slice; }
    // The last slice was bytes long and took ns; behind: bytes are still buffered after it.
    void handed(qint64 bytes, qint64 ns, bool behind);

private:
    qint64 m_slice = kReadSliceBytes;
};

// Calls read in the next turn of the event loop unless a call is queued already; queued is the
// link's own flag and the call goes with the link.
template <typename Read>
void readInNextTurn(QObject *link, bool &queued, Read read)
{
    if (queued)
        return;
    queued = true;
    QMetaObject::invokeMethod(
        link,
        [&queued, read] {
            queued = false;
            read();
        },
        Qt::QueuedConnection);
}

} // namespace tmsl
