/*
 * Binds one UDP socket and splits what arrives into a stream per sender, each with its own parser.
 * open() checks and resolves the remote before it gives up the old binding; onReadyRead passes
 * datagrams to receive, which finds or makes the sender's stream. Sends without an endpoint go to
 * the fixed remote or, lacking one, to whoever sent last. Slots may close or delete the link
 * during an emit or a delivery, so the receiving path checks both the guard and m_bound before it
 * goes on.
 */
#include "comm/links/udp_link.h"

#include "comm/links/socket_read.h"
#include "core/protocol/parser.h"
#include "core/protocol/tcp_targets.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace tmsl {

namespace {

// Large enough for a datagram of the largest size with room for the kernel's own overhead.
constexpr int kSendBufferBytes = 66560;

// The bar keeps the port apart from an IPv6 address, whose own text contains colons.
QString senderKey(const QHostAddress &address, quint16 port)
{
    return address.toString() + u'|' + QString::number(port);
}

struct Peer {
    QHostAddress address;
    quint16 port = 0;
};

// "address:port" with a literal IP address (IPv6 in brackets) and a port of 1–65535.
std::optional<Peer> parsePeer(const QString &endpoint)
{
    // The scheme is there only so that QUrl splits host and port and takes off IPv6 brackets. A
    // text without a port gives -1 and fails the range check; "plc:502" passes as a URL but fails
    // at setAddress, since no name is looked up.
    const QUrl url(QStringLiteral("udp://") + endpoint);
    const int port = url.port();
    if (!url.isValid() || port < 1 || port > 65535)
        return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(url.host(QUrl::FullyDecoded)))
        return std::nullopt;
    return Peer{address, quint16(port)};
}

} // namespace

UdpLink::UdpLink(QObject *parent) : Link(parent)
{
    m_socket.react(this, &QUdpSocket::readyRead, &UdpLink::onReadyRead);
    m_socket.react(this, &QUdpSocket::errorOccurred, &UdpLink::onSocketError);
}

UdpLink::~UdpLink()
{
    m_socket->blockSignals(true);
    m_socket->abort();
}

bool UdpLink::open(quint16 localPort, const QString &remoteHost, qint32 remotePort, QString *error)
{
    const QString host = remoteHost.trimmed();
    QHostAddress address;
    QString problem;
    // With neither a remote nor a local port there is no one to send to and no known port to be
    // reached on. A local port alone is enough: the remote port is then ignored.
    if (host.isEmpty() && localPort == 0) {
        problem = tr("请填写远程地址或本地端口");
    } else if (!host.isEmpty()) {
        if (remotePort < 1 || remotePort > 65535) {
            problem = tr("端口必须在 1–65535 之间");
        } else if (!address.setAddress(host)) {
            // Blocks the calling thread until the look-up ends. The first IPv4 result wins even
            // when IPv6 ones stand before it; without any IPv4, the first result is taken.
            const QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
            const auto ipv4 = std::find_if(found.cbegin(), found.cend(), [](const QHostAddress &candidate) {
                return candidate.protocol() == QAbstractSocket::IPv4Protocol;
            });
            if (ipv4 != found.cend())
                address = *ipv4;
            else if (!found.isEmpty())
                address = found.constFirst();
            else
                problem = tr("无法解析地址 %1").arg(host);
        }
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = tr("UDP 参数无效: %1").arg(problem);
        return false;
    }

    const QPointer<UdpLink> alive(this);
    // Nothing of the link has changed up to here, so parameters refused above leave an open link
    // working. A bind that fails below leaves it closed.
    close();
    if (!alive)
        return false;
    QHostAddress bindAddress = m_localAddress;
    // Without a set local address the remote's family decides. With no remote the address is null,
    // which is not IPv6, so the socket binds to IPv4.
    if (bindAddress.isNull()) {
        bindAddress = address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::Any)
                                                                           : QHostAddress(QHostAddress::AnyIPv4);
    }
    // m_bound is still false, so onSocketError stays silent and a failed bind is told by the
    // result and the error text alone.
    if (!m_socket->bind(bindAddress, localPort)) {
        const QString reason = m_socket->errorString();
        m_socket->blockSignals(true);
        m_socket->abort();
        m_socket->blockSignals(false);
        if (error)
            *error = tr("UDP 绑定失败: %1").arg(reason);
        return false;
    }
    if (m_socket->socketOption(QAbstractSocket::SendBufferSizeSocketOption).toInt() < kSendBufferBytes)
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    // The remote and m_bound are set before connectedChanged, so a slot of that signal can already
    // send.
    m_remoteHost = host;
    m_remoteAddress = host.isEmpty() ? QHostAddress() : address;
    m_remotePort = host.isEmpty() ? 0 : quint16(remotePort);
    m_bound = true;
    Q_EMIT connectedChanged(true);
    return true;
}

void UdpLink::close()
{
    // Cleared before any slot runs: the receiving loop stops on it, and a nested close finds it
    // false and does not report the end twice.
    const bool wasBound = std::exchange(m_bound, false);
    m_socket->blockSignals(true);
    m_socket->abort();
    m_socket->blockSignals(false);
    const QPointer<UdpLink> alive(this);
    dropStreams();
    if (!alive)
        return;
    m_hasLastSender = false;
    m_lastSenderAddress.clear();
    m_lastSenderPort = 0;
    if (wasBound)
        Q_EMIT connectedChanged(false);
}

void UdpLink::onSocketError()
{
    if (m_bound && !m_sending)
        Q_EMIT errorOccurred(tr("UDP 错误: %1").arg(m_socket->errorString()), QString());
}

void UdpLink::onReadyRead()
{
    const QPointer<UdpLink> alive(this);
    // A slot may close or delete the link during a delivery; that ends the loop. At most a slice
    // of bytes goes over in one turn of the event loop, the rest in the next.
    qint64 handed = 0;
    while (m_bound && m_socket->hasPendingDatagrams()) {
        // Checked before each datagram, so the last one may overshoot: with 1400 bytes each, 93
        // make 130200, the 94th still goes over, and the next waits.
        if (handed >= kReadSliceBytes) {
            readInNextTurn(this, m_readQueued, [this] { onReadyRead(); });
            return;
        }
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!alive)
            return;
        if (!datagram.isValid())
            break;
        // An empty datagram counts as one byte, or an endless run of them would never use up the
        // slice.
        handed += std::max<qint64>(datagram.data().size(), 1);
        receive(datagram.senderAddress(), quint16(datagram.senderPort()), datagram.data());
        if (!alive)
            return;
    }
}

void UdpLink::receive(const QHostAddress &address, quint16 port, const QByteArray &bytes)
{
    // Returns before the last sender is noted, so an empty datagram neither redirects sends nor
    // opens a stream.
    if (bytes.isEmpty())
        return;
    const QPointer<UdpLink> alive(this);
    if (!m_hasLastSender || address != m_lastSenderAddress || port != m_lastSenderPort) {
        m_hasLastSender = true;
        m_lastSenderAddress = address;
        m_lastSenderPort = port;
        // Only without a fixed remote does a new sender change where sends go.
        if (m_remoteAddress.isNull()) {
            Q_EMIT canSendChanged();
            if (!alive || !m_bound)
                return;
        }
    }
    const QString key = senderKey(address, port);
    std::shared_ptr<Parser> parser = m_peerStreams.value(key).parser;
    if (!parser) {
        // At the limit all streams end together, not just the oldest. The table starts again with
        // this sender, and the others get a fresh stream and parser with their next datagram.
        if (m_peerStreams.size() >= kMaxSenderStreams) {
            dropStreams();
            if (!alive || !m_bound)
                return;
        }
        const QString endpoint = endpointText(address.toString(), port);
        parser = createStreamParser(endpoint);
        // Stored before registerStream, so that a slot run by it can already reply through
        // writeReply.
        m_peerStreams.insert(key, Stream{address, port, parser});
        registerStream(parser.get(), endpoint);
        if (!alive || !m_bound)
            return;
    }
    // The local copy keeps the parser alive when a slot ends the stream during the delivery.
    deliver(parser.get(), bytes, Boundary::Packet);
}

void UdpLink::dropStreams()
{
    // The table is emptied before the first slot runs, so a nested call drops no stream twice. The
    // local map keeps the parsers alive until the loop ends, even if the link is deleted.
    const QMap<QString, Stream> streams = std::exchange(m_peerStreams, {});
    const QPointer<UdpLink> alive(this);
    for (const Stream &stream : streams) {
        dropStream(stream.parser.get());
        if (!alive)
            return;
    }
}

qint64 UdpLink::writeTo(const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    if (bytes.size() > kMaxDatagram) {
        Q_EMIT errorOccurred(tr("UDP 数据报过大: %1 字节（最多 65507）").arg(bytes.size()), QString());
        return -2;
    }
    // Makes onSocketError skip an error raised inside writeDatagram, so that a failed send is
    // reported once, below.
    m_sending = true;
    const qint64 written = m_socket->writeDatagram(bytes, address, port);
    m_sending = false;
    // A datagram is sent whole or not at all, so any other count is a failure.
    if (written == bytes.size())
        return written;
    Q_EMIT errorOccurred(tr("发送失败: %1").arg(m_socket->errorString()), QString());
    return -2;
}

QString UdpLink::description() const
{
    const QString peer = m_remoteHost.isEmpty() ? tr("最后发送方")
                                                : m_remoteHost + u':' + QString::number(m_remotePort);
    return tr("UDP :%1 → %2").arg(m_socket->localPort()).arg(peer);
}

bool UdpLink::isConnected() const
{
    return m_bound;
}

bool UdpLink::canSend() const
{
    return m_bound && (!m_remoteAddress.isNull() || m_hasLastSender);
}

QStringList UdpLink::sendEndpoints() const
{
    if (!m_remoteAddress.isNull())
        return {endpointText(m_remoteAddress.toString(), m_remotePort)};
    if (m_hasLastSender)
        return {endpointText(m_lastSenderAddress.toString(), m_lastSenderPort)};
    return {};
}

bool UdpLink::canSendTo(const QString &endpoint) const
{
    if (endpoint.isEmpty())
        return canSend();
    // Any literal address and port will do, whether or not that peer has ever sent something.
    return m_bound && parsePeer(endpoint).has_value();
}

bool UdpLink::hasPeerStreams() const
{
    return true;
}

qint64 UdpLink::writeBytes(const QByteArray &bytes)
{
    if (!m_remoteAddress.isNull())
        return writeTo(bytes, m_remoteAddress, m_remotePort);
    if (m_hasLastSender)
        return writeTo(bytes, m_lastSenderAddress, m_lastSenderPort);
    return -2;
}

qint64 UdpLink::writeTo(const QByteArray &bytes, const QString &endpoint)
{
    if (endpoint.isEmpty())
        return writeBytes(bytes);
    const std::optional<Peer> peer = parsePeer(endpoint);
    // -1 tells, without a signal, that the text is no usable endpoint; -2 from the send below
    // follows an emitted error.
    if (!peer)
        return -1;
    return writeTo(bytes, peer->address, peer->port);
}

qint64 UdpLink::writeReply(Parser *parser, const QByteArray &bytes)
{
    // The reply goes to the stream's own sender, even when another has sent since. A stream
    // already dropped is not found and gives -1.
    for (const Stream &stream : std::as_const(m_peerStreams)) {
        if (stream.parser.get() == parser)
            return writeTo(bytes, stream.address, stream.port);
    }
    return -1;
}

} // namespace tmsl
