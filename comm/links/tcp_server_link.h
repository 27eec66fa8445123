#pragma once

#include "comm/link.h"
#include "comm/links/socket_read.h"

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>

#include <memory>
#include <optional>

class QTcpSocket;

namespace tmsl {

// The address a TCP server listens on for the text typed by the user: every IPv4 address of the
// machine for "" and "0.0.0.0" (after trimming white space), else the IP literal (IPv4 or IPv6).
// Empty for anything else: host names are never looked up.
std::optional<QHostAddress> tcpListenAddress(const QString &text);

// A link that listens on a local address and port and accepts any number of devices as TCP
// clients. Every client is a stream of its own, named by its endpoint "address:port" (IPv6 in
// square brackets) with the bare peer address as device identity, so records name the client they
// came from and sends reach one client or all of them.
//
// Errors of a client socket are not link errors: a broken connection ends as a client that left.
class TcpServerLink : public Link {
    Q_OBJECT
public:
    explicit TcpServerLink(QObject *parent = nullptr);
    // Emits nothing, also for the clients still connected.
    ~TcpServerLink() override;

    // Closes the link (dropping its clients and reporting connectedChanged(false) when it was
    // listening), then listens on the address and port (0 lets the system choose). An address that
    // is not an IP literal or a failed listen returns false with one sentence in error and emits
    // nothing more; the link stays closed.
    bool listen(const QString &address, quint16 port, QString *error = nullptr);

    // "TCP 服务端 :port" with the bound port; 0 while not listening.
    QString description() const override;
    bool isConnected() const override;
    // At least one client is connected.
    bool canSend() const override;
    // Stops listening and drops every client without a "device disconnected" message.
    void close() override;
    // The current endpoint of every client, in no defined order.
    QStringList sendEndpoints() const override;
    // The stream number of the client with exactly this endpoint; 0 for none and for "".
    quint64 sendSession(const QString &endpoint) const override;
    // Some client (with this endpoint, unless it is empty) still holds unwritten bytes.
    bool hasPendingWrite(const QString &endpoint) const override;
    bool hasPeerStreams() const override;

Q_SIGNALS:
    // The number of connected clients, after each accept and each drop.
    void clientCountChanged(int count);

protected:
    // Writes to every client: the byte count when at least one took them all, else -1.
    qint64 writeBytes(const QByteArray &bytes) override;
    // Writes to the client whose current endpoint is the text (all for ""); -1 silently when no
    // client has it.
    qint64 writeTo(const QByteArray &bytes, const QString &endpoint) override;
    // Writes to the client of the parser's stream; -1 when that client has gone.
    qint64 writeReply(Parser *parser, const QByteArray &bytes) override;

private:
    void onNewConnection();
    void onClientReadyRead(QTcpSocket *socket);
    // Hands over one slice of the client's buffer, paced unless whole; true when the client is
    // still there.
    bool readClientSlice(QTcpSocket *socket, bool whole = false);
    void onClientDisconnected(QTcpSocket *socket, const QString &endpoint);
    void dropClient(QTcpSocket *socket);

    QTcpServer m_server;
    // The sockets are children of the server; the parsers are shared so that a drop in the middle
    // of a delivery does not free the parser under it.
    QHash<QTcpSocket *, std::shared_ptr<Parser>> m_clients;
    // The same pairs by parser: a simulated slave's every reply looks its peer up.
    QHash<const Parser *, QTcpSocket *> m_clientSockets;
    // The client whose signal is being handled (a read delivered, its end told): Qt still uses the
    // socket after the signal returns.
    QTcpSocket *m_socketInSignal = nullptr;
    // The clients whose rest of a buffer is read in the next turn of the event loop.
    QSet<QTcpSocket *> m_readQueued;
    QHash<QTcpSocket *, ReadPace> m_readPaces;
};

} // namespace tmsl
