#include "tests/support/loopback_tcp_peer.h"

#include "tests/support/test_support.h"

#include <QTest>

#include <cerrno>
#include <sys/socket.h>

namespace tmsl::test {

LoopbackTcpPeer::LoopbackTcpPeer(QObject *parent) : QObject(parent)
{
    // A held port: a link still reconnecting after this peer is gone is refused, not handed to
    // another test's peer.
    m_server.listen(QHostAddress::LocalHost, freeTcpPort());
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // One device, one client: another test's client that reconnects to a port it held
            // before (now this peer's) must not add its bytes to what the link sent.
            if (clientOpen()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            m_client = socket;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_received += socket->readAll(); });
        }
    });
}

bool LoopbackTcpPeer::clientOpen() const
{
    if (!hasClient())
        return false;
    // A client that closed and connected again is noticed anew before its end of stream is read.
    char byte = 0;
    const auto peeked = ::recv(int(m_client->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

bool LoopbackTcpPeer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return hasClient(); }, timeoutMs);
}

bool LoopbackTcpPeer::write(const QByteArray &bytes)
{
    if (!hasClient())
        return false;
    return m_client->write(bytes) == bytes.size() && m_client->flush();
}

void LoopbackTcpPeer::dropClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

} // namespace tmsl::test
