/*
 * Accepts TCP clients and runs each as its own stream: a new connection gets a parser, a
 * registration and two signal handlers, its bytes go slice by slice to that parser, and its end
 * passes through dropClient, which close() uses as well. One table finds the parser by socket, the
 * other the socket by parser, and both change together. Slots run in the middle of many steps and
 * may close or delete the link, so the code checks a guard before it touches a member again. Sends
 * find their client by its current endpoint text, replies by parser.
 */
#include "comm/links/tcp_server_link.h"

#include "comm/links/socket_read.h"
#include "comm/links/socket_write.h"

#include "core/protocol/parser.h"
#include "core/protocol/tcp_targets.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>

namespace tmsl {

namespace {

constexpr int kListenBacklog = 1024;

QString currentEndpoint(const QTcpSocket *socket)
{
    return endpointText(socket->peerAddress().toString(), socket->peerPort());
}

} // namespace

std::optional<QHostAddress> tcpListenAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0.0.0.0"))
        return QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress address;
    if (!address.setAddress(trimmed))
        return std::nullopt;
    return address;
}

TcpServerLink::TcpServerLink(QObject *parent) : Link(parent)
{
    // Devices that come back together (after a power cut, a switch restart) connect at once; with
    // Qt's backlog of 50 the rest wait for the client's SYN retries, seconds each.
    m_server.setListenBacklogSize(kListenBacklog);
    connect(&m_server, &QTcpServer::newConnection, this, &TcpServerLink::onNewConnection);
}

TcpServerLink::~TcpServerLink()
{
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        QTcpSocket *socket = it.key();
        // Blocked first: abort would otherwise emit disconnected, and its handler would remove
        // entries from the table this loop walks through.
        socket->blockSignals(true);
        socket->abort();
        // A slot that deletes the link from within one of this client's signals: the socket goes
        // once that has returned, and not with the server.
        if (socket == m_socketInSignal) {
            socket->setParent(nullptr);
            socket->deleteLater();
        } else {
            delete socket;
        }
    }
}

bool TcpServerLink::listen(const QString &address, quint16 port, QString *error)
{
    // Comes before the address check, so a bad address also ends a server that was listening.
    close();
    const std::optional<QHostAddress> host = tcpListenAddress(address);
    if (!host) {
        if (error)
            *error = tr("无效的监听地址: %1").arg(address.trimmed());
        return false;
    }
    if (!m_server.listen(*host, port)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    const QPointer<TcpServerLink> alive(this);
    Q_EMIT connectedChanged(true);
    // A slot that closed or deleted the link leaves nothing to announce; the result stays true
    // because listening did begin.
    if (!alive || !m_server.isListening())
        return true;
    Q_EMIT infoMessage(tr("正在监听 %1:%2").arg(host->toString()).arg(m_server.serverPort()), QString());
    return true;
}

void TcpServerLink::onNewConnection()
{
    const QPointer<TcpServerLink> alive(this);
    // A slot may close the link while one client is announced: the server then hands out no more.
    while (alive && m_server.hasPendingConnections()) {
        QTcpSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            break;
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        const QString endpoint = currentEndpoint(socket);
        std::shared_ptr<Parser> parser(createStreamParser(endpoint));
        // Both tables hold the client before registerStream, which may run slots, so a slot
        // already finds the client by socket and by parser.
        m_clients.insert(socket, parser);
        m_clientSockets.insert(parser.get(), socket);
        registerStream(parser.get(), endpoint, socket->peerAddress().toString());
        if (!alive)
            return;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onClientReadyRead(socket); });
        // The endpoint is captured by value: the end is then told under the text the stream was
        // registered with, whatever the socket still reports.
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket, endpoint] { onClientDisconnected(socket, endpoint); });
        Q_EMIT infoMessage(tr("设备已连入: %1").arg(endpoint), endpoint);
        if (!alive)
            return;
        Q_EMIT clientCountChanged(int(m_clients.size()));
        if (!alive)
            return;
        Q_EMIT canSendChanged();
    }
}

void TcpServerLink::onClientReadyRead(QTcpSocket *socket)
{
    // One slice is read now, and at most one further call per client is queued for the rest, so a
    // busy client lets the others and the event loop have their turn between slices.
    if (!readClientSlice(socket) || m_readQueued.contains(socket) || socket->bytesAvailable() <= 0)
        return;
    m_readQueued.insert(socket);
    // With the socket as context: a client deleted meanwhile takes the call with it.
    QMetaObject::invokeMethod(
        socket,
        [this, socket] {
            // Taken out before reading, or the call below would see itself as still queued and
            // leave the rest unread.
            m_readQueued.remove(socket);
            onClientReadyRead(socket);
        },
        Qt::QueuedConnection);
}

bool TcpServerLink::readClientSlice(QTcpSocket *socket, bool whole)
{
    // Holding the parser keeps it alive when a slot drops this client during the delivery.
    const std::shared_ptr<Parser> parser = m_clients.value(socket);
    if (!parser)
        return false;
    const QPointer<TcpServerLink> alive(this);
    // Deliveries can nest: a slot run for client A may close the link, which drains client B. B is
    // then the one in signal, and A is put back afterwards.
    QTcpSocket *const outer = std::exchange(m_socketInSignal, socket);
    QElapsedTimer clock;
    clock.start();
    // A client without a pace yet gets a default one, so its first slice may be the full 128 KiB.
    // The drain in dropClient passes whole and ignores the pace.
    const QByteArray bytes = readBufferedSlice(*socket, whole ? kReadSliceBytes : m_readPaces.value(socket).slice());
    deliver(parser.get(), bytes, Boundary::Chunk);
    if (!alive)
        return false;
    m_socketInSignal = outer;
    if (!m_clients.contains(socket))
        return false;
    // Only after the check that the client is still listed, because operator[] would create a pace
    // again for a client just dropped.
    m_readPaces[socket].handed(bytes.size(), clock.nsecsElapsed(), socket->bytesAvailable() > 0);
    return true;
}

void TcpServerLink::onClientDisconnected(QTcpSocket *socket, const QString &endpoint)
{
    const QPointer<TcpServerLink> alive(this);
    // Marks the socket for dropClient and the destructor, which must not free it while its
    // disconnected signal is still running.
    QTcpSocket *const outer = std::exchange(m_socketInSignal, socket);
    Q_EMIT infoMessage(tr("设备已断开: %1").arg(endpoint), endpoint);
    if (!alive)
        return;
    dropClient(socket);
    if (alive)
        m_socketInSignal = outer;
}

void TcpServerLink::dropClient(QTcpSocket *socket)
{
    // Slots run below may drop the same client again. The inner call then finishes the work, and
    // the outer one stops when readClientSlice returns false or the parser is no longer found.
    const auto found = m_clients.constFind(socket);
    if (found == m_clients.constEnd())
        return;
    const QPointer<TcpServerLink> alive(this);
    // The bytes the client sent before it went belong to its stream.
    for (qint64 left = socket->bytesAvailable(); left > 0;) {
        if (!readClientSlice(socket, true))
            return;
        // A failed read leaves the rest, which is then dropped with the client.
        const qint64 rest = socket->bytesAvailable();
        // At 128 KiB a slice, 300 KiB goes down as 300, 172, 44, 0. A rest that has not shrunk
        // sets left to 0, so the loop cannot spin.
        left = rest < left ? rest : 0;
    }
    const std::shared_ptr<Parser> parser = m_clients.value(socket);
    if (!parser)
        return;
    dropStream(parser.get());
    if (!alive)
        return;
    m_clients.remove(socket);
    m_clientSockets.remove(parser.get());
    m_readQueued.remove(socket);
    m_readPaces.remove(socket);
    // Before abort, which emits disconnected on a connected socket: the handler would otherwise
    // announce a client that the link itself dropped.
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    // Dropped from within its own signal, the socket goes once that has returned; a slot that
    // deletes the link meanwhile must not take it along with the server.
    if (socket == m_socketInSignal)
        socket->setParent(nullptr);
    socket->deleteLater();
    Q_EMIT clientCountChanged(int(m_clients.size()));
    if (alive)
        Q_EMIT canSendChanged();
}

QString TcpServerLink::description() const
{
    return tr("TCP 服务端 :%1").arg(m_server.isListening() ? m_server.serverPort() : 0);
}

bool TcpServerLink::isConnected() const
{
    return m_server.isListening();
}

bool TcpServerLink::canSend() const
{
    return !m_clients.isEmpty();
}

void TcpServerLink::close()
{
    const bool wasListening = m_server.isListening();
    // The server stops first, so that no new client comes in while the present ones are dropped.
    m_server.close();
    const QPointer<TcpServerLink> alive(this);
    // A copy of the keys, since dropClient removes entries. A socket that a slot dropped meanwhile
    // is merely looked up there by its pointer, not used.
    const QList<QTcpSocket *> sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets) {
        dropClient(socket);
        if (!alive)
            return;
    }
    if (wasListening)
        Q_EMIT connectedChanged(false);
}

QStringList TcpServerLink::sendEndpoints() const
{
    QStringList endpoints;
    endpoints.reserve(m_clients.size());
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it)
        endpoints.append(currentEndpoint(it.key()));
    return endpoints;
}

quint64 TcpServerLink::sendSession(const QString &endpoint) const
{
    return endpoint.isEmpty() ? 0 : streamIdForEndpoint(endpoint);
}

bool TcpServerLink::hasPendingWrite(const QString &endpoint) const
{
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        const QTcpSocket *socket = it.key();
        if (socket->bytesToWrite() > 0 && (endpoint.isEmpty() || currentEndpoint(socket) == endpoint))
            return true;
    }
    return false;
}

bool TcpServerLink::hasPeerStreams() const
{
    return true;
}

qint64 TcpServerLink::writeBytes(const QByteArray &bytes)
{
    if (m_clients.isEmpty())
        return -1;
    bool anyWhole = false;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        if (it.key()->write(bytes) == bytes.size())
            anyWhole = true;
    }
    // One client that fails does not fail the send: with three clients and two that took
    // everything, the caller still gets the full count.
    return anyWhole ? bytes.size() : -1;
}

qint64 TcpServerLink::writeTo(const QByteArray &bytes, const QString &endpoint)
{
    if (endpoint.isEmpty())
        return writeBytes(bytes);
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        // The first match ends the search. With Modbus the bytes may go out at once; other sends
        // stay with the socket's buffering.
        if (currentEndpoint(it.key()) == endpoint)
            return parsesModbus() ? writeSocketNow(*it.key(), bytes) : it.key()->write(bytes);
    }
    return -1;
}

qint64 TcpServerLink::writeReply(Parser *parser, const QByteArray &bytes)
{
    // An unknown parser gives a null socket, so a reply to a client dropped meanwhile ends as -1.
    QTcpSocket *socket = m_clientSockets.value(parser);
    return socket ? writeSocketNow(*socket, bytes) : -1;
}

} // namespace tmsl
