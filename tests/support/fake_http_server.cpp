/*
 * Serves scripted HTTP answers on a loopback port, over plain TCP or TLS. Bytes of a connection
 * collect in m_pending until parseRequest finds a whole request, which is then recorded, signalled
 * and matched by path against m_routes. answer() turns the matching HttpAnswer into timed steps,
 * and writeSteps sends them one after another from the event loop, so that loop must run for
 * anything to arrive. Unless an answer stalls or is cut short, the connection is closed after its
 * last step.
 */
#include "tests/support/fake_http_server.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace tmsl::test {

namespace {

// A request larger than this is a fault of the test; the connection is dropped.
constexpr qsizetype kLargestRequest = qsizetype(64) << 20;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The request at the front of bytes, or false while it is incomplete; consumed is its length.
bool parseRequest(const QByteArray &bytes, HttpRequest &request, qsizetype &consumed)
{
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on the lines; the trimmed() calls below
    // remove it.
    const QList<QByteArray> lines = bytes.first(headEnd).split('\n');
    // value() yields an empty array for a missing part, so a malformed request line gives an empty
    // method or path instead of an assertion.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        // Names are stored in lower case, so tests have to look them up that way.
        const QByteArray name = lines[i].first(colon).trimmed().toLower();
        const QByteArray value = lines[i].sliced(colon + 1).trimmed();
        request.headers.insert(name, value);
        if (name == "content-length")
            length = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    // With headEnd at 40 the body starts at 44; a Content-Length of 5 needs 49 bytes, and consumed
    // becomes 49. With fewer, request is already partly filled, so the caller must ignore it.
    if (bytes.size() - bodyStart < length)
        return false;
    request.body = bytes.mid(bodyStart, length);
    consumed = bodyStart + length;
    return true;
}

// Empty input gives no chunk, because a chunk of size zero would end the body early. Sizes are
// hexadecimal: 26 bytes start with 1a.
QByteArray chunkOf(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

} // namespace

HttpAnswer HttpAnswer::json(int status, const QByteArray &body)
{
    HttpAnswer answer;
    answer.status = status;
    answer.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    answer.body.append(HttpStep{body, 0});
    return answer;
}

HttpAnswer HttpAnswer::stream(const QList<HttpStep> &body, Framing framing, const QByteArray &contentType)
{
    HttpAnswer answer;
    answer.headers.append({QByteArray("Content-Type"), contentType});
    answer.body = body;
    answer.framing = framing;
    return answer;
}

HttpAnswer HttpAnswer::redirect(const QByteArray &location, int status)
{
    HttpAnswer answer;
    answer.status = status;
    answer.headers.append({QByteArray("Location"), location});
    return answer;
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent)
{
    start(new QTcpServer(this));
}

// m_tls only selects the scheme in baseUrl(); the encryption comes from the server object, which
// is configured before it listens.
FakeHttpServer::FakeHttpServer(const QSslConfiguration &tls, QObject *parent) : QObject(parent), m_tls(true)
{
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    start(server);
}

void FakeHttpServer::start(QTcpServer *server)
{
    m_server = server;
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    m_server->listen(QHostAddress::LocalHost, 0);
    // A TLS server hands its sockets over only after the handshake.
    const auto takeConnections = [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Drops the buffer with its socket; otherwise a later socket at the same address would
            // inherit old bytes.
            connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
        }
    };
    // Both signals may announce the same connection. The loop takes whatever is waiting, so the
    // second call finds nothing and does no harm.
    connect(m_server, &QTcpServer::newConnection, this, takeConnections);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, takeConnections);
}

FakeHttpServer::~FakeHttpServer()
{
    close();
}

QString FakeHttpServer::baseUrl() const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(port());
}

void FakeHttpServer::route(const QByteArray &path, const HttpAnswer &answer)
{
    // A second call for the same path replaces the answer. The path is given without a query,
    // which answer() cuts off.
    m_routes.insert(path, answer);
}

void FakeHttpServer::close()
{
    m_server->close();
    const QList<QTcpSocket *> sockets = m_server->findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        // Disconnected first so that abort() cannot call back into this object. That also removes
        // the destroyed handler, hence the clearing of m_pending below.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    m_pending.clear();
}

void FakeHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray &pending = m_pending[socket];
    pending += socket->readAll();
    if (pending.size() > kLargestRequest) {
        socket->abort();
        return;
    }
    HttpRequest request;
    qsizetype consumed = 0;
    if (!parseRequest(pending, request, consumed))
        return;
    // The buffer is not touched after this line: a slot on requestReceived may call close(), which
    // clears m_pending and would leave the reference dangling.
    pending.remove(0, consumed);
    m_requests.append(request);
    // Comes before the route is looked up, so a directly connected slot can still set the answer
    // for this request.
    Q_EMIT requestReceived(request);
    answer(socket, request);
}

void FakeHttpServer::answer(QTcpSocket *socket, const HttpRequest &request)
{
    // "/a?x=1" is matched as "/a", while the recorded request keeps its query.
    QByteArray path = request.path;
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    const HttpAnswer answer = m_routes.value(path, HttpAnswer::json(404, R"({"error":"no route"})"));
    // Raw steps go out as written, without status line, headers or framing, and the stall setting
    // is not looked at.
    if (!answer.raw.isEmpty()) {
        writeSteps(socket, answer.raw, 0, 0, answer.dropAfterBytes, true);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    QList<HttpStep> steps = answer.body;
    switch (answer.framing) {
    case HttpAnswer::Framing::ContentLength: {
        // Sums the body steps before the head is prepended: steps of 2 and 3 bytes announce 5.
        qsizetype length = 0;
        for (const HttpStep &step : steps)
            length += step.bytes.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        break;
    }
    case HttpAnswer::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        // A step becomes one chunk. An empty one stays empty and only adds its delay.
        for (HttpStep &step : steps)
            step.bytes = chunkOf(step.bytes);
        if (steps.isEmpty())
            steps.append(HttpStep{});
        // The end marker travels with the last step, so it causes no additional stepWritten.
        steps.last().bytes += "0\r\n\r\n";
        break;
    // No length is announced; the close after the last step marks the end of the body.
    case HttpAnswer::Framing::CloseDelimited:
        break;
    }
    head += "Connection: close\r\n\r\n";
    // The head still announces its framing, but no body follows and the connection stays open, so
    // the client is left waiting.
    if (answer.stallAfterHeaders) {
        writeSteps(socket, {{head, 0}}, 0, 0, answer.dropAfterBytes, false);
        return;
    }
    // The head goes with the first write, so the writes of a script are those of its body.
    if (steps.isEmpty())
        steps.append(HttpStep{});
    steps.first().bytes.prepend(head);
    writeSteps(socket, steps, 0, 0, answer.dropAfterBytes, true);
}

// Sends one step and schedules the next. written counts the bytes sent before this step, head
// included; a negative dropAfter means the connection is not cut.
void FakeHttpServer::writeSteps(QPointer<QTcpSocket> socket, QList<HttpStep> steps, int index, qsizetype written,
                                qsizetype dropAfter, bool closeAtEnd)
{
    if (index >= steps.size()) {
        if (socket && closeAtEnd)
            socket->disconnectFromHost();
        return;
    }
    const int delayMs = steps[index].delayMs;
    // A delay counts from the previous write. With this as context, a pending step dies with the
    // server.
    QTimer::singleShot(delayMs, this, [this, socket, steps, index, written, dropAfter, closeAtEnd] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray &bytes = steps[index].bytes;
        // With dropAfter 100, 80 bytes written and a step of 50, the first 20 go out and the
        // connection is aborted. A limit met exactly at a step's end cuts too.
        if (dropAfter >= 0 && written + bytes.size() >= dropAfter) {
            socket->write(bytes.first(dropAfter - written));
            // abort() discards buffered data, so the partial bytes are pushed out first.
            socket->flush();
            socket->abort();
            Q_EMIT stepWritten(index);
            return;
        }
        socket->write(bytes);
        socket->flush();
        Q_EMIT stepWritten(index);
        writeSteps(socket, steps, index + 1, written + bytes.size(), dropAfter, closeAtEnd);
    });
}

} // namespace tmsl::test
