#pragma once

#include "comm/link.h"
#include "comm/links/device_holder.h"
#include "comm/links/socket_read.h"

#include <QString>
#include <QTcpSocket>
#include <QTimer>

namespace tmsl {

// The link of a TCP client connected to one device. It never reconnects by itself: its owner calls
// connectTo again when it wants another attempt. A failed attempt is told only through signals:
// errorOccurred with the socket's text (no connectedChanged), or, for a time-out, the time-out text
// followed by connectedChanged(false).
class TcpClientLink : public Link {
    Q_OBJECT
public:
    // The target text ("host:port", an IPv6 host in brackets) is the endpoint the link reports and
    // answers to; it may be empty and never changes.
    TcpClientLink(QObject *parent, const QString &targetEndpoint,
                  MasterCreation masterCreation = MasterCreation::WithLink);
    // Emits nothing.
    ~TcpClientLink() override;

    // Starts one attempt, after ending the current connection or attempt (a connected link reports
    // connectedChanged(false) first). IPv4 or IPv6, whichever the host gives.
    void connectTo(const QString &host, quint16 port);
    // The limit of later attempts; 0 (and any negative value) means no limit. 10000 ms at first.
    void setConnectTimeoutMs(int milliseconds);
    int connectTimeoutMs() const { return m_connectTimeoutMs; }
    // The socket is looking the host up or connecting.
    bool isConnecting() const;

    QString description() const override;
    bool isConnected() const override;
    // Ends the connection or attempt, reporting connectedChanged(false) exactly once; does nothing
    // while unconnected.
    void close() override;
    QStringList sendEndpoints() const override;
    bool hasPendingWrite(const QString &endpoint) const override;
    bool hasPeerStreams() const override;
    // The target text, or without one the connected peer's "address:port" (":0" while unconnected).
    QString deviceIdentity() const override;
    QString defaultEndpoint() const override;

protected:
    qint64 writeBytes(const QByteArray &bytes) override;

private:
    void onConnected();
    // Reads a slice now, or in a later turn once the links' reads of this turn took their share.
    void onReadyRead();
    void readSlice();
    // Reads the rest of the buffer in the next turn of the event loop.
    void continueReading();
    // Hands over everything still buffered, before the connection ends.
    void drainBuffer();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onTimeout();

    DeviceHolder<QTcpSocket> m_socket;
    QTimer m_connectTimer;
    const QString m_targetEndpoint;
    // sendEndpoints, made once: every send and every target look-up asks for it.
    const QStringList m_sendEndpoints{m_targetEndpoint};
    int m_connectTimeoutMs = 10000;
    QString m_host;
    quint16 m_port = 0;
    bool m_readQueued = false;
    ReadPace m_readPace;
    // The block the last small read went into, written over by the next once nobody holds it.
    QByteArray m_readBlock;
};

} // namespace tmsl
