#pragma once

#include <QByteArray>

class QTcpSocket;

namespace tmsl {

// Writes the bytes to a connected socket at once when nothing of an earlier write still waits in
// its buffer, else appends them to that buffer as QTcpSocket::write does. The buffered write only
// goes out on a later pass of the event loop, and switching its write notifier on and off wakes the
// loop twice more: a cost every Modbus request and reply would pay while its peer waits. A failure
// of the direct write is left to the buffered one, which reports it the usual way. Returns what
// QTcpSocket::write would.
qint64 writeSocketNow(QTcpSocket &socket, const QByteArray &bytes);

} // namespace tmsl
