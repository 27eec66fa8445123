#pragma once

// A device on 127.0.0.1 for link tests: a QTcpServer on a free port that records what it receives,
// writes scripted bytes to its client and can drop the connection. Qt only, so every layer's tests
// may use it.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace tmsl::test {

class LoopbackTcpPeer : public QObject {
public:
    explicit LoopbackTcpPeer(QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    // Waits for the first client; false after the time-out.
    bool waitForClient(int timeoutMs = 5000);
    // Writes to the current client; false without one.
    bool write(const QByteArray &bytes);
    // Closes the client's connection.
    void dropClient();
    const QByteArray &received() const { return m_received; }

private:
    // True while the client is connected and has not closed its end.
    bool clientOpen() const;

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
};

} // namespace tmsl::test
