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

QByteArray readBufferedSlice(QTcpSocket &socket)
{
    return readBuffered(socket, kReadSliceBytes);
}

} // namespace tmsl
