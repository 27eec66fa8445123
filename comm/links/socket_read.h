#pragma once

#include <QByteArray>

class QTcpSocket;

namespace tmsl {

// Everything a buffered socket holds, copied out into a block of its own size. Reading it all with
// QTcpSocket::read(qint64) hands over the socket's 16 KiB chunk instead: the socket then allocates a
// new chunk for its next read, and a listener that keeps a record's bytes keeps the whole chunk.
// Empty when nothing is buffered.
QByteArray readBufferedBytes(QTcpSocket &socket);

} // namespace tmsl
