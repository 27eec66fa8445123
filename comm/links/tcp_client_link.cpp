#include "comm/links/tcp_client_link.h"

#include "comm/links/socket_read.h"
#include "comm/links/socket_write.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>

namespace tmsl {

TcpClientLink::TcpClientLink(QObject *parent, const QString &targetEndpoint, MasterCreation masterCreation)
    : Link(parent, masterCreation), m_targetEndpoint(targetEndpoint)
{
    m_connectTimer.setSingleShot(true);
    // A coarse timer may give up to 5 % early on a peer that was still within its time-out.
    m_connectTimer.setTimerType(Qt::PreciseTimer);
    m_connectTimer.setInterval(m_connectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &TcpClientLink::onTimeout);
    m_socket.react(this, &QTcpSocket::connected, &TcpClientLink::onConnected);
    m_socket.react(this, &QTcpSocket::disconnected, &TcpClientLink::onDisconnected);
    m_socket.react(this, &QTcpSocket::readyRead, &TcpClientLink::onReadyRead);
    m_socket.react(this, &QTcpSocket::errorOccurred, &TcpClientLink::onSocketError);
}

TcpClientLink::~TcpClientLink()
{
    m_connectTimer.stop();
    m_socket->blockSignals(true);
    m_socket->abort();
}

void TcpClientLink::connectTo(const QString &host, quint16 port)
{
    m_connectTimer.stop();
    const QPointer<TcpClientLink> alive(this);
    drainBuffer();
    if (!alive)
        return;
    // A connected socket reports its end here, before the new attempt begins.
    m_socket->abort();
    if (!alive)
        return;
    m_host = host;
    m_port = port;
    if (m_connectTimeoutMs > 0)
        m_connectTimer.start(m_connectTimeoutMs);
    m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TcpClientLink::setConnectTimeoutMs(int milliseconds)
{
    m_connectTimeoutMs = std::max(milliseconds, 0);
}

bool TcpClientLink::isConnecting() const
{
    const QAbstractSocket::SocketState state = m_socket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

// ---- Socket events ----

void TcpClientLink::onConnected()
{
    m_connectTimer.stop();
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const QPointer<TcpClientLink> alive(this);
    resetDefaultParser();
    if (alive)
        Q_EMIT connectedChanged(true);
}

void TcpClientLink::onReadyRead()
{
    readInTurn(this, m_readQueued, [this] { readSlice(); });
}

void TcpClientLink::readSlice()
{
    const AliveGuard alive(m_aliveGuards);
    QElapsedTimer clock;
    clock.start();
    const QByteArray bytes = readBufferedSliceInto(m_readBlock, *m_socket, m_readPace.slice());
    deliver(nullptr, bytes, Boundary::Chunk);
    if (!alive)
        return;
    // The time counts only while bytes are left behind: a link that keeps up reads no clock again.
    const bool behind = m_socket->bytesAvailable() > 0;
    m_readPace.handed(bytes.size(), behind ? clock.nsecsElapsed() : 0, behind);
    continueReading();
}

void TcpClientLink::continueReading()
{
    if (m_socket->bytesAvailable() > 0)
        readInNextTurn(this, m_readQueued, [this] { readSlice(); });
}

void TcpClientLink::drainBuffer()
{
    const QPointer<TcpClientLink> alive(this);
    for (qint64 left = m_socket->bytesAvailable(); alive && left > 0;) {
        deliver(nullptr, readBufferedSlice(*m_socket), Boundary::Chunk);
        // A failed read leaves the rest, which the end of the connection drops.
        const qint64 rest = alive ? m_socket->bytesAvailable() : 0;
        left = rest < left ? rest : 0;
    }
}

void TcpClientLink::onDisconnected()
{
    m_connectTimer.stop();
    const QPointer<TcpClientLink> alive(this);
    // The bytes that came before the end belong to this stream, not to the next connection's.
    drainBuffer();
    if (!alive)
        return;
    resetDefaultParser();
    if (alive)
        Q_EMIT connectedChanged(false);
}

void TcpClientLink::onSocketError(QAbstractSocket::SocketError error)
{
    m_connectTimer.stop();
    // The peer closing is an ordinary end, told by the disconnection alone.
    if (error != QAbstractSocket::RemoteHostClosedError)
        Q_EMIT errorOccurred(m_socket->errorString(), QString());
}

void TcpClientLink::onTimeout()
{
    if (!isConnecting())
        return;
    m_socket->abort();
    const QPointer<TcpClientLink> alive(this);
    Q_EMIT errorOccurred(tr("TCP 连接超时 (%1:%2)").arg(m_host).arg(m_port), QString());
    if (alive)
        Q_EMIT connectedChanged(false);
}

// ---- Link overrides ----

QString TcpClientLink::description() const
{
    return QStringLiteral("TCP %1:%2").arg(m_host).arg(m_port);
}

bool TcpClientLink::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TcpClientLink::close()
{
    m_connectTimer.stop();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    const QPointer<TcpClientLink> alive(this);
    drainBuffer();
    if (!alive || m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    const bool wasConnected = isConnected();
    // A connected socket reports its own end through the disconnected handler.
    m_socket->abort();
    if (alive && !wasConnected)
        Q_EMIT connectedChanged(false);
}

QStringList TcpClientLink::sendEndpoints() const
{
    return m_sendEndpoints;
}

bool TcpClientLink::hasPendingWrite(const QString &) const
{
    return m_socket->bytesToWrite() > 0;
}

bool TcpClientLink::hasPeerStreams() const
{
    return !m_targetEndpoint.isEmpty();
}

QString TcpClientLink::deviceIdentity() const
{
    if (!m_targetEndpoint.isEmpty())
        return m_targetEndpoint;
    QString address = m_socket->peerAddress().toString();
    if (address.contains(u':'))
        address = u'[' + address + u']';
    return address + u':' + QString::number(m_socket->peerPort());
}

QString TcpClientLink::defaultEndpoint() const
{
    return m_targetEndpoint;
}

qint64 TcpClientLink::writeBytes(const QByteArray &bytes)
{
    // A Modbus request is waited for; other sends keep the socket's own buffering.
    return parsesModbus() ? writeSocketNow(*m_socket, bytes) : m_socket->write(bytes);
}

} // namespace tmsl
