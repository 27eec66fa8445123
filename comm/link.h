#pragma once

#include "comm/alive_guard.h"
#include "comm/record_batch.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"
#include "core/protocol/modbus_requests.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

namespace tmsl {

class ModbusMaster;
class ModbusSlave;
class Parser;
struct ModbusSlaveAnswer;

// The outcome of one round of a periodic send.
enum class SendStatus : qint32 { Submitted = 0, Skipped = 1, Failed = 2 };

// The base of every connection. A subclass only moves bytes: it opens and closes its transport,
// writes, and hands every received chunk to deliver with the parser of the peer's stream. The link
// cuts chunks into units and records and publishes them as signals, each with the DataSource of
// its stream; it writes through send, renews its send session at every connection change and
// keeps the Modbus masters and request books of its endpoints.
//
// Everything runs on the thread that owns the link. A slot may close or delete the link while a
// signal of the receive or send path is being emitted: the delivery then stops quietly.
class Link : public QObject {
    Q_OBJECT
public:
    // One parser stream: the peer it serves and the number that tells its records apart.
    struct Stream {
        quint64 id = 0;
        QString endpoint;
        QString deviceIdentity;
    };

    // What a received chunk is: a piece of a byte stream, or a whole transport message.
    enum class Boundary : qint32 { Chunk = 0, Packet = 1 };

    // A simulated slave's reply waiting for its due time. The time is read from a monotonic clock
    // (ms since an arbitrary start), so setting the system clock neither holds nor hurries replies.
    struct PendingReply {
        Parser *parser = nullptr; // not owned; names the peer
        QByteArray bytes;
        std::shared_ptr<ModbusSlaveAnswer> answer;
        qint64 dueMs = 0;
    };

    // When the default Modbus master is made. A link whose owner chooses its parser before anyone
    // listens to it may leave the master until the parser is a Modbus mode or the master is asked
    // for: a link of another mode never uses one.
    enum class MasterCreation : qint32 { WithLink = 0, WithModbusParser = 1 };

    // Parser mode "line" with {"separator": ","}, a fresh send session and, made with the link by
    // default, the default master.
    explicit Link(QObject *parent = nullptr, MasterCreation masterCreation = MasterCreation::WithLink);
    // Emits nothing; the masters and timers go with the link as its children.
    ~Link() override;

    virtual QString description() const = 0;
    virtual bool isConnected() const = 0;
    // isConnected() unless a subclass knows better (a server without clients cannot send).
    virtual bool canSend() const;
    virtual void close() = 0;
    virtual bool isCan() const;
    // The endpoints a send without endpoint reaches, in order; one empty endpoint by default.
    virtual QStringList sendEndpoints() const;
    // False while disconnected or unable to send; true for the empty endpoint; otherwise whether
    // the endpoint is one of sendEndpoints() (case-sensitive).
    virtual bool canSendTo(const QString &endpoint) const;
    // The session number a sender keeps to notice a connection change later: the current session
    // while canSendTo(endpoint), else 0.
    virtual quint64 sendSession(const QString &endpoint) const;
    // Whether bytes of an earlier write still wait in the transport; false by default.
    virtual bool hasPendingWrite(const QString &endpoint) const;
    // Whether Modbus replies are told apart by endpoint (one master and book per endpoint).
    virtual bool addressedModbusReplies() const;
    // Whether the link keeps a stream per peer rather than one default stream.
    virtual bool hasPeerStreams() const;
    // The identity of the device behind the default endpoint; empty when unknown.
    virtual QString deviceIdentity() const;

protected:
    // Writes to the default peer: the number of bytes written, negative on failure.
    virtual qint64 writeBytes(const QByteArray &bytes) = 0;
    // Writes to one endpoint: the bytes written, negative on failure, -2 when the write was refused
    // and already reported. By default the empty and the default endpoint go to writeBytes and any
    // other is refused with one errorOccurred.
    virtual qint64 writeTo(const QByteArray &bytes, const QString &endpoint);

public:
    // The endpoint of the default peer; empty for single-peer links.
    virtual QString defaultEndpoint() const;

protected:
    // Adds to every decoded record before it is published; does nothing by default.
    virtual void annotateMessage(Message &message, const DataSource &source) const;
    // Writes a simulated slave's reply to the peer of the parser's stream; writeBytes by default.
    virtual qint64 writeReply(Parser *parser, const QByteArray &bytes);

public:
    // The card id under which the link joined the hub; empty before.
    const QString &id() const { return m_id; }
    // An empty id leaves the current one.
    void setId(const QString &id);
    const QString &parserName() const { return m_parserName; }
    const QJsonObject &parserConfig() const { return m_parserConfig; }

    // Chooses the receive parser of the default stream. A mode or configuration the parser factory
    // refuses returns false with its text in error and changes nothing; otherwise the default
    // stream ends (streamClosed) and the new parser replaces the old one.
    bool setParser(const QString &name, const QJsonObject &config, QString *error = nullptr);

    // The source of the parser's stream (null: the default parser), making the stream on first use.
    DataSource dataSource(Parser *parser = nullptr);
    DataSource dataSource(const Stream &stream) const;
    // The source of an event about the endpoint (empty: the default endpoint); stream 0 always.
    DataSource eventSource(const QString &endpoint = {}) const;
    // Whether eventSource(endpoint) names the source's link, endpoint and device identity, found
    // without building a source.
    bool namesEventSource(const DataSource &source, const QString &endpoint = {}) const;
    // Whether a stream with the number exists and, for a non-empty endpoint, serves it.
    bool ownsStream(quint64 streamId, const QString &endpoint = {}) const;
    // The number of the oldest stream serving exactly this endpoint; 0 when none does.
    quint64 streamIdForEndpoint(const QString &endpoint) const;
    // The frame progress of the stream's parser; empty for an unknown stream or a missing parser.
    FrameProgress frameProgress(quint64 streamId) const;
    // The lower-case "encoding" of a line configuration ("utf-8" when missing or not a text);
    // "utf-8" for every other mode.
    QString textEncoding() const;

    // Writes the bytes once to the endpoint, or with an empty endpoint to sendEndpoints(). Returns
    // false without any signal while disconnected or for empty bytes. A failed or short write is
    // reported with errorOccurred and returns false; a whole write notes a Modbus request in the
    // book of every endpoint of the send and emits bytesSent once per endpoint, in order.
    bool send(const QByteArray &bytes, const QString &endpoint = {});
    // Names the connection through which a relay (the hub) hears bytesSent only to pass it on to
    // listeners of its own, and whether it has any. While that connection is the signal's only one
    // and the relay has no listeners, send emits no bytesSent: nobody would hear it.
    void setSentRelay(const QMetaObject::Connection &relay, bool heard);
    void setSentRelayHeard(bool heard) { m_sentRelayHeard = heard; }
    // The same for rawReceived: while the relay's connection is its only one and the relay has no
    // listeners, a unit or record is published without rawReceived.
    void setRawRelay(const QMetaObject::Connection &relay, bool heard);
    void setRawRelayHeard(bool heard) { m_rawRelayHeard = heard; }

    // One round of a periodic send: Failed when canSendTo is false, Skipped (nothing written) while
    // an earlier write is pending, else Submitted when send succeeds and Failed when it does not.
    SendStatus sendPeriodic(const QByteArray &bytes, const QString &endpoint = {});

    // Attaches a simulated slave (null detaches). The link holds a guarded reference only and never
    // owns it; attach before setParser so that the Modbus modes cut requests instead of replies.
    void setModbusSlave(ModbusSlave *slave);
    // The attached slave; null when none or destroyed.
    ModbusSlave *modbusSlave() const;
    // A live slave is attached and the mode is "modbus" or "modbus_tcp".
    bool answersModbus() const { return m_slaveMode && !m_slave.isNull(); }
    // The mode is a Modbus mode and the link does not answer ("modbus_ascii" is always a master).
    bool parsesModbus() const { return m_modbusMode && !answersModbus(); }
    // The master that sends to the endpoint: the default master for the empty or default endpoint
    // or without addressed replies; otherwise the endpoint's own, made anew after its stream ended.
    ModbusMaster *modbusMaster(const QString &endpoint = {});
    // The request book that pairs the endpoint's replies with the requests written to it, chosen
    // like modbusMaster.
    std::shared_ptr<ModbusRequests> requestsFor(const QString &endpoint);
    // While messageReceived is being emitted for a record that the link alone holds, and message
    // is that record: the record, writable; null otherwise. A slot may move the message out while
    // it works and must move it back before it returns, as every later listener and unitReceived
    // are handed the same object.
    Message *recordBeingPublished(const Message &message) const
    {
        return m_publishedRecord == &message ? m_publishedRecord : nullptr;
    }
    // While messageReceived is being emitted for a decoded record and message is that record: the
    // bytes rawReceived handed on just before it (the record's own while the stream is parsed as
    // Modbus, else its unit's); null otherwise.
    const QByteArray *recordBytesBeingPublished(const Message &message) const
    {
        return m_publishedMessage == &message ? m_publishedBytes : nullptr;
    }

Q_SIGNALS:
    void connectedChanged(bool connected);
    void canSendChanged();
    void messageReceived(const tmsl::Message &message, const tmsl::DataSource &source = tmsl::DataSource());
    void rawReceived(const QByteArray &bytes, const tmsl::DataSource &source = tmsl::DataSource());
    void unitReceived(const QByteArray &bytes, const tmsl::Message &message, const tmsl::DataSource &source);
    // The records of one unit at once, emitted in place of their messageReceived and unitReceived
    // only while its one listener is the only listener of those two (the link's idle Modbus masters
    // aside) and the stream is not parsed as Modbus. Its listener therefore listens to both as well;
    // direct connections only.
    void recordsReceived(tmsl::RecordBatch &records, const tmsl::DataSource &source);
    void wireReceived(const QByteArray &bytes, const tmsl::DataSource &source);
    void frameRejected(const tmsl::FrameNotice &notice, const tmsl::DataSource &source);
    void bytesSent(const QByteArray &bytes, const tmsl::DataSource &source = tmsl::DataSource());
    void streamClosed(const tmsl::DataSource &source);
    void errorOccurred(const QString &message, const QString &endpoint = QString());
    void warningMessage(const QString &message, const QString &endpoint = QString());
    void infoMessage(const QString &message, const QString &endpoint = QString());

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

    // Feeds one received chunk of the parser's stream (null: the default parser). An empty chunk
    // does nothing.
    void deliver(Parser *parser, const QByteArray &bytes, Boundary boundary);
    // A new parser for a peer in the link's mode, holding the endpoint's request book; null when
    // the mode cannot be made.
    std::unique_ptr<Parser> createStreamParser(const QString &endpoint);
    // Starts a fresh stream for the peer's parser; a stream it already had is announced closed.
    void registerStream(Parser *parser, const QString &endpoint, const QString &deviceIdentity = {});
    // Ends the parser's stream (call before destroying a peer's parser); drops its idle timer and
    // queued slave replies even when it had no stream.
    void dropStream(Parser *parser);
    // Ends the default stream and forgets what the default parser buffered.
    void resetDefaultParser();
    // The default stream's parser, made on first use; never null.
    Parser *defaultParser() const;

private:
    friend class RecordBatch;

    // source: the parser's, taken by the caller after the stream was found open.
    void deliverUnits(Parser *parser, const QList<QByteArray> &units, Boundary boundary, const DataSource &source);
    // Publishes one unit: rawReceived for it (for each record instead while the stream parses
    // Modbus), messageReceived and unitReceived for each record, then unitReceived for the bytes
    // after the last record. With a piece parser the records are not given but decoded from the
    // unit a piece at a time, each piece's signals sent before the next piece is decoded.
    void publishUnit(const QByteArray &unit, QList<DecodedRecord> &records, const DataSource &source,
                     Parser *pieceParser = nullptr);
    // Whether the records of a unit of the source may go as one recordsReceived.
    bool recordsGoInBatches(const DataSource &source) const;
    // Counts the listeners anew when a disconnection of every signal at once left them unknown.
    void countListenersIfStale() const;
    // The relay named by setSentRelay listens alone and passes nothing on.
    bool onlyUnheardRelayListens() const;
    // Whether anyone listens to the signal, told by the counts: emitting one nobody hears still
    // walks Qt's tables, four times for every record.
    bool hearsWire() const;
    // Also false while the relay named by setRawRelay listens alone and passes nothing on.
    bool hearsRaw() const;
    bool hearsUnits() const;
    void reportFramingState(Parser *parser, const DataSource &source);
    void idleFlush(Parser *parser);
    std::unique_ptr<Parser> makeParser(const QString &name, const QJsonObject &config, QString *error,
                                       std::shared_ptr<ModbusRequests> requests) const;
    void onConnectedChanged();
    // requestsFor's book in place, which a send notes its request in without taking a reference.
    std::shared_ptr<ModbusRequests> &requestBook(const QString &endpoint);
    const Stream *firstStreamWithEndpoint(const QString &endpoint) const;
    DataSource sendSource(const QString &endpoint);
    // The simulated slave's side of the receive path.
    std::unique_ptr<Parser> makeRequestFramer(const QString &name) const;
    // source: the parser's, which the caller found open.
    void answer(Parser *parser, const QByteArray &request, const DataSource &source);
    void sendNextReply();
    void sendReply();
    void dropReplies(Parser *parser);

    QString m_parserName;
    QJsonObject m_parserConfig;
    std::shared_ptr<ModbusRequests> m_sharedRequests;
    // Null until defaultParser or setParser makes it.
    mutable std::unique_ptr<Parser> m_defaultParser;
    QHash<Parser *, QTimer *> m_idleTimers;
    QPointer<ModbusMaster> m_defaultMaster;
    MasterCreation m_masterCreation = MasterCreation::WithLink;
    QHash<QString, QPointer<ModbusMaster>> m_endpointMasters;
    QHash<QString, std::shared_ptr<ModbusRequests>> m_endpointRequests;
    QPointer<ModbusSlave> m_slave;
    QList<PendingReply> m_replies;
    QTimer *m_replyTimer = nullptr;
    QString m_id;
    quint64 m_session = 0;
    QHash<Parser *, Stream> m_streams;
    // Stream number -> parser, so the per-signal stream check is one lookup.
    QHash<quint64, Parser *> m_streamParsers;
    // Counts the streams ended; while it stands still, a stream found open is open still.
    quint64 m_endedStreams = 0;
    // Whether the mode is a Modbus mode, and one a simulated slave answers in ("modbus",
    // "modbus_tcp"): asked for every record and every send, so kept with the mode.
    bool m_modbusMode = false;
    bool m_slaveMode = false;
    // The record of the messageReceived being emitted, when the link holds it alone.
    Message *m_publishedRecord = nullptr;
    // The record of the messageReceived being emitted and the bytes rawReceived gave for it.
    const Message *m_publishedMessage = nullptr;
    const QByteArray *m_publishedBytes = nullptr;
    // Derived from the mode and configuration when they change; read per chunk.
    QString m_textEncoding;
    QByteArray m_packetTerminator;
    // Counted when read after such a disconnection: a link taken from the hub and deleted, as
    // a card's every disconnect does, never asks for them again.
    mutable RecordListeners m_recordListeners;
    // The listeners of bytesSent, never fewer than there are; the relay's connection and whether
    // the relay passes the signal on to anyone.
    mutable int m_bytesSentListeners = 0;
    // The same for wireReceived and rawReceived, which a link alone (a master's) has none of.
    mutable int m_wireListeners = 0;
    mutable int m_rawListeners = 0;
    mutable bool m_listenerCountsStale = false;
    QMetaObject::Connection m_sentRelay;
    bool m_sentRelayHeard = true;
    QMetaObject::Connection m_rawRelay;
    bool m_rawRelayHeard = true;
protected:
    // For the frames of the link's receive and send steps, which a slot may delete the link in.
    AliveGuards m_aliveGuards;
};

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::Link::Boundary)
Q_DECLARE_METATYPE(tmsl::SendStatus)
