#include "tests/support/loopback_tcp_peer.h"

#include <QTest>

namespace tmsl::test {

LoopbackTcpPeer::LoopbackTcpPeer(QObject *parent) : QObject(parent)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_client = socket;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_received += socket->readAll(); });
        }
    });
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
