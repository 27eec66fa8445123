#pragma once

// A Link whose transport is a script: the test sets the connection state, the endpoints and the
// results of the writes, and feeds received chunks itself. Header-only, so that the fuzz targets
// and benchmarks use the same link as the tests.

#include "comm/link.h"
#include "core/protocol/parser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class ScriptLink : public tmsl::Link {
public:
    explicit ScriptLink(QObject *parent = nullptr) : tmsl::Link(parent) {}

    QString description() const override { return QStringLiteral("script"); }
    bool isConnected() const override { return m_connected; }
    void close() override { setConnected(false); }
    QStringList sendEndpoints() const override { return endpoints; }
    QString defaultEndpoint() const override { return defaultEndpointText; }
    bool addressedModbusReplies() const override { return addressedReplies; }
    bool hasPendingWrite(const QString &) const override { return pendingWrite; }

    // Emits connectedChanged when the state changes.
    void setConnected(bool connected)
    {
        if (m_connected == connected)
            return;
        m_connected = connected;
        Q_EMIT connectedChanged(connected);
    }

    // Calls the receive path with a chunk of the parser's stream (null: the default stream).
    void feed(tmsl::Parser *parser, const QByteArray &bytes, Boundary boundary = Boundary::Chunk)
    {
        deliver(parser, bytes, boundary);
    }
    void feed(const QByteArray &bytes, Boundary boundary = Boundary::Chunk) { deliver(nullptr, bytes, boundary); }

    using tmsl::Link::createStreamParser;
    using tmsl::Link::defaultParser;
    using tmsl::Link::dropStream;
    using tmsl::Link::registerStream;
    using tmsl::Link::resetDefaultParser;

    QStringList endpoints{QString()};
    QString defaultEndpointText;
    bool addressedReplies = true;
    bool pendingWrite = false;
    // Whether any named endpoint is written to (a multi-peer link); otherwise only the default one.
    bool acceptsEndpoints = false;
    // Results of the next writes, in order; when empty a write takes all bytes.
    QList<qint64> writeResults;
    // Every write, in order, and the endpoint each was meant for.
    QList<QByteArray> written;
    QStringList writtenTo;
    // Runs on each write, before send() notes the request: answer from a queued call to be decoded
    // against it.
    std::function<void(const QByteArray &)> onWrite;

protected:
    qint64 writeTo(const QByteArray &bytes, const QString &endpoint) override
    {
        if (!acceptsEndpoints)
            return tmsl::Link::writeTo(bytes, endpoint);
        m_target = endpoint;
        return writeBytes(bytes);
    }

    qint64 writeBytes(const QByteArray &bytes) override
    {
        written.append(bytes);
        writtenTo.append(std::exchange(m_target, QString()));
        const qint64 result = writeResults.isEmpty() ? bytes.size() : writeResults.takeFirst();
        if (onWrite)
            onWrite(bytes);
        return result;
    }

private:
    bool m_connected = false;
    QString m_target;
};
