#pragma once

#include "comm/link.h"
#include "comm/links/device_holder.h"

#include <QHostAddress>
#include <QMap>
#include <QUdpSocket>

#include <memory>

namespace tmsl {

// A link over one bound UDP socket. It may have a fixed remote peer; whoever sends, every sender
// gets a stream of its own (endpoint "address:port", IPv6 in square brackets) and every datagram is
// one whole message. Sends without endpoint go to the fixed peer, else to the last sender; replies
// of a simulated slave go to the sender that asked.
//
// A fixed peer does not filter what is received: devices often answer from another port, and a
// route can still limit a binding to one endpoint.
class UdpLink : public Link {
    Q_OBJECT
public:
    // One sender's stream. It hides Link::Stream inside this class.
    struct Stream {
        QHostAddress address;
        quint16 port = 0;
        std::shared_ptr<Parser> parser;
    };

    // Senders beyond this many first end every sender's stream, which bounds the parsers kept.
    static constexpr int kMaxSenderStreams = 256;
    // The largest UDP payload over IPv4 (65535 less the IP and UDP headers).
    static constexpr qsizetype kMaxDatagram = 65507;

    explicit UdpLink(QObject *parent = nullptr);
    // Emits nothing: the sender streams end without streamClosed.
    ~UdpLink() override;

    // Binds to the local port (0 lets the system choose) and sets or clears the fixed peer. A host
    // that is not an IP literal is looked up synchronously, which blocks until the resolver answers.
    // Bad settings return false with "UDP 参数无效: …" in error and change nothing, so an open link
    // stays open. Otherwise the link closes first; a failed bind returns false with
    // "UDP 绑定失败: …" and leaves it closed.
    bool open(quint16 localPort, const QString &remoteHost, qint32 remotePort, QString *error = nullptr);

    // The address open binds to. Null (the default) binds every address: every IPv6 and IPv4
    // address for an IPv6 remote, else every IPv4 address. Takes effect at the next open.
    void setLocalAddress(const QHostAddress &address) { m_localAddress = address; }

    // Sends one datagram. Over kMaxDatagram bytes, or a datagram the socket did not take whole, is
    // reported with errorOccurred and returns -2; otherwise the number of bytes sent.
    qint64 writeTo(const QByteArray &bytes, const QHostAddress &address, quint16 port);

    // "UDP :local port → remote host:port", or "→ 最后发送方" without a fixed peer.
    QString description() const override;
    bool isConnected() const override;
    // Bound, with a fixed peer or a last sender to send to.
    bool canSend() const override;
    // Unbinds and ends every sender's stream; the fixed peer is kept for description().
    void close() override;
    // The fixed peer's endpoint, else the last sender's, else none.
    QStringList sendEndpoints() const override;
    // "": canSend(); otherwise bound and the endpoint names an IP address and a port.
    bool canSendTo(const QString &endpoint) const override;
    bool hasPeerStreams() const override;

protected:
    // To the fixed peer, else the last sender; -2 without a message when there is neither.
    qint64 writeBytes(const QByteArray &bytes) override;
    // To any "address:port" (IPv6 in brackets), known sender or not; -1 without a message when the
    // text names no IP address and port of 1–65535 (host names are not looked up).
    qint64 writeTo(const QByteArray &bytes, const QString &endpoint) override;
    // To the sender of the parser's stream; -1 when that stream has ended.
    qint64 writeReply(Parser *parser, const QByteArray &bytes) override;

private:
    void onReadyRead();
    void onSocketError();
    void receive(const QHostAddress &address, quint16 port, const QByteArray &bytes);
    void dropStreams();

    DeviceHolder<QUdpSocket> m_socket;
    bool m_bound = false;
    bool m_readQueued = false;
    // Set while a datagram is handed to the socket, whose own error signal is then not reported.
    bool m_sending = false;
    QString m_remoteHost;
    QHostAddress m_remoteAddress;
    quint16 m_remotePort = 0;
    bool m_hasLastSender = false;
    QHostAddress m_lastSenderAddress;
    quint16 m_lastSenderPort = 0;
    // Keyed by "address|port".
    QMap<QString, Stream> m_peerStreams;
    QHostAddress m_localAddress;
};

} // namespace tmsl
