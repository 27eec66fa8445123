#include "comm/links/socket_read.h"

#include <QTcpSocket>

#include <algorithm>

namespace tmsl {

QByteArray readBufferedBytes(QTcpSocket &socket)
{
    const qint64 available = socket.bytesAvailable();
    // Still read, so that the socket takes an empty buffer as its cue as it always did.
    if (available <= 0)
        return socket.read(available);
    QByteArray bytes(available, Qt::Uninitialized);
    const qint64 read = socket.read(bytes.data(), available);
    bytes.truncate(std::max<qint64>(read, 0));
    return bytes;
}

} // namespace tmsl
