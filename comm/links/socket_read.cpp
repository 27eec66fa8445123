#include "comm/links/socket_read.h"

#include <QTcpSocket>

#include <algorithm>
#include <limits>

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

} // namespace

QByteArray readBufferedBytes(QTcpSocket &socket)
{
    return readBuffered(socket, std::numeric_limits<qint64>::max());
}

QByteArray readBufferedSlice(QTcpSocket &socket, qint64 most)
{
    return readBuffered(socket, std::clamp<qint64>(most, 1, kReadSliceBytes));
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
