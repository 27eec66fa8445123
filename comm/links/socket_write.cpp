/*
 * Sends bytes on a Unix socket by one direct system call while Qt's write buffer is empty, and
 * through that buffer in the other cases.
 */
#include "comm/links/socket_write.h"

#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>

#include <cerrno>
#endif

namespace tmsl {

qint64 writeSocketNow(QTcpSocket &socket, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    const qintptr descriptor = socket.socketDescriptor();
    // Only with an empty buffer, so that the bytes keep their order on the wire.
    if (!bytes.isEmpty() && descriptor >= 0 && socket.state() == QAbstractSocket::ConnectedState
        && socket.bytesToWrite() == 0) {
        ssize_t sent = -1;
        do {
            sent = ::send(int(descriptor), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (sent < 0 && errno == EINTR);
        if (sent == bytes.size())
            return sent;
        // A partly taken block: of 300 bytes with 100 sent, the other 200 go to Qt's buffer and
        // the result is 300.
        if (sent > 0) {
            const qint64 rest = socket.write(bytes.constData() + sent, bytes.size() - sent);
            return rest < 0 ? rest : sent + rest;
        }
    }
#endif
    return socket.write(bytes);
}

} // namespace tmsl
