#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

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

// As readBufferedSlice, read into block while nobody else holds it: a link that reads one small
// reply at a time then allocates nothing per read. A read of up to kReusedReadBytes leaves block
// sharing it for the next; block is the caller's own, kept between reads.
inline constexpr qint64 kReusedReadBytes = 4 * 1024;
QByteArray readBufferedSliceInto(QByteArray &block, QTcpSocket &socket, qint64 most = kReadSliceBytes);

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

// The time the stream links of a thread together spend handing over buffered bytes in one turn of
// the event loop. Ten links behind, each with a slice of about kReadTurnNs, would otherwise hold
// the loop for ten of them in every turn; Qt's loop serves its timers only every other turn while
// events keep being posted, so two such turns are what a timer waits. With the share, a turn gives
// timers, paints and input their time after at most about this much (plus the last slice).
inline constexpr qint64 kReadTurnShareNs = 8'000'000;
// While the links stay behind after their share, each turn gives them a quarter of it more, up to
// this: with the last slice a turn still ends within a frame of 60 Hz, and links behind on a
// stream faster than a share can read catch up instead of falling ever further behind.
inline constexpr qint64 kLongestReadTurnShareNs = 12'000'000;

// Calls read in a later turn of the event loop unless a call is queued already; queued is the
// link's own flag, set until the call, and the call goes with the link. The calls of a turn come
// one by one while the turn's share lasts, those asked for again meanwhile going round once more;
// the rest come first in the next turn. The turns are a zero timer's, so that the loop's own
// timers come in the same turns as the links' reads.
void readInNextTurn(QObject *link, bool &queued, std::function<void()> read);

// Calls read now while this turn's share is not spent and no call is queued for the link, in a
// later turn (readInNextTurn) when the share is spent, and not at all when a call is queued: that
// call reads then. A link's ready-read comes here, so that ten links told at once take a share.
void readInTurn(QObject *link, bool &queued, std::function<void()> read);

} // namespace tmsl
