#pragma once

// An HTTP/1.1 server on 127.0.0.1 for clients of web services: a QTcpServer on a free port that
// records every request and answers per path from a script of raw writes. It builds its answers
// byte by byte, so the client meets a peer that does not share Qt's HTTP code. Qt only, so every
// layer's tests may use it. Every answer closes its connection. Given a TLS configuration it
// serves https instead (a QSslServer with the test's own certificate).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>

class QTcpSocket;

namespace tmsl::test {

// One write of an answer, after waiting delayMs since the previous one.
struct HttpStep {
    QByteArray bytes;
    int delayMs = 0;
};

struct HttpRequest {
    QByteArray method;
    QByteArray path; // with the query, as on the request line
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpAnswer {
    enum class Framing { ContentLength, Chunked, CloseDelimited };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // besides the framing's own
    QList<HttpStep> body;                         // each step one chunk with Chunked framing
    Framing framing = Framing::ContentLength;
    // The status line and headers are written, then nothing more until the server goes.
    bool stallAfterHeaders = false;
    // The connection is dropped once this many bytes of the whole answer are written.
    qsizetype dropAfterBytes = -1;
    // Written exactly as given instead of an answer built from the fields above.
    QList<HttpStep> raw;

    static HttpAnswer json(int status, const QByteArray &body);
    static HttpAnswer stream(const QList<HttpStep> &body, Framing framing = Framing::ContentLength,
                             const QByteArray &contentType = "text/event-stream");
    static HttpAnswer redirect(const QByteArray &location, int status = 302);
};

class FakeHttpServer : public QObject {
    Q_OBJECT

public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    // https with tls's certificate and private key.
    explicit FakeHttpServer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~FakeHttpServer() override;

    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }
    // "http://127.0.0.1:<port>", "https://…" in TLS mode
    QString baseUrl() const;

    // The answer for a path (the query left out); paths without one get a 404.
    void route(const QByteArray &path, const HttpAnswer &answer);
    const QList<HttpRequest> &requests() const { return m_requests; }
    // Stops listening and drops every open connection; later connections are refused.
    void close();

Q_SIGNALS:
    void requestReceived(const tmsl::test::HttpRequest &request);
    // After each write of an answer; index counts the writes of that answer from 0.
    void stepWritten(int index);

private:
    void start(QTcpServer *server);
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpRequest &request);
    void writeSteps(QPointer<QTcpSocket> socket, QList<HttpStep> steps, int index, qsizetype written,
                    qsizetype dropAfter, bool closeAtEnd);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QHash<QByteArray, HttpAnswer> m_routes;
    QList<HttpRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace tmsl::test

Q_DECLARE_METATYPE(tmsl::test::HttpAnswer)
