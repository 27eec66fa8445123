#pragma once

#include "comm/alive_guard.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tmsl {

class Link;
class ModbusMaster;

// The outcome of one request, handed by value to its callback.
struct ModbusResult {
    // A matched reply that is not an exception reply.
    bool ok = false;
    // The matched reply and its source; empty and default when nothing matched, and for a success
    // asked for its ok alone.
    Message reply;
    DataSource source;
    // Empty when ok; otherwise the translated failure text.
    QString error;
    // Set for a time-out and for a cancellation.
    bool timedOut = false;
    // Set only when the request was cancelled (disconnection, stream closed).
    bool cancelled = false;
    // Null once the master is gone.
    QPointer<ModbusMaster> master;
};

// The Modbus client of one endpoint of a link: queues requests, sends exactly one at a time,
// framed for the link's current parser mode, pairs the decoded reply the link delivers and hands
// the outcome to the request's callback. A single-bit write of a holding register is carried out as
// a read followed by a function-6 write. Nothing is retried.
//
// Every accepted request completes through exactly one callback, unless it is evicted from a full
// queue, or the master is destroyed (waiting and in-flight requests are then dropped silently). A
// callback may enqueue, cancel or destroy the master.
class ModbusMaster : public QObject {
    Q_OBJECT
public:
    enum class Priority : qint32 { Command = 0, Poll = 1 };
    // What a successful result carries: the reply and its source, or its ok alone, for a caller
    // that reads nothing else of a success (a poll). A failed result always carries its reply.
    enum class Success : quint8 { WithReply, OkOnly };
    using Callback = std::function<void(const ModbusResult &)>;

    // One queued request. The declared constructor lets clang see it as default-constructible
    // while ModbusMaster is still incomplete (m_inFlight below is a std::optional of it).
    struct Entry {
        Entry() {}
        ModbusRequest request;
        // request framed for parser.
        QByteArray bytes;
        QString parser;
        // parser is "modbus_tcp": replies are then paired by their transaction.
        bool tcp = false;
        int timeoutMs = 1;
        Priority priority = Priority::Command;
        Callback done;
        QString endpoint;
        // The caller's single-bit write while its register is being read.
        std::optional<ModbusRequest> writeBack;
        Success success = Success::WithReply;
    };

    // Requests that may wait besides the one in flight; each holds a frame of at most 260 bytes.
    static constexpr qsizetype kMaximumWaiting = 256;

    // A child of the link, serving the endpoint (empty: the link's default peer).
    ModbusMaster(Link *link, const QString &endpoint);
    // Drops every request without calling back.
    ~ModbusMaster() override;

    // Sends the request at once when the master is idle, else queues it: commands before every
    // waiting poll, after the waiting commands. A time-out of 0 or less counts as 1 ms; an empty
    // endpoint means the master's own. Returns the framed bytes when accepted; an empty array when
    // refused (the link cannot send to the endpoint, the queue is full, the immediate send failed),
    // and then done is never called.
    QByteArray enqueue(const ModbusRequest &request, int timeoutMs, Priority priority, Callback done,
                       const QString &endpoint = {}, Success success = Success::WithReply);
    // Whether a write is still to go on the wire: a queued command, or a bit write whose register
    // is being read.
    bool hasUnsentWrite() const;
    // Fails the request in flight, then every waiting one, in order, each as timed out and
    // cancelled. The link's request book stays as it is and queueIdle is not emitted.
    void cancelAll();

    Link *link() const { return m_link; }
    const QString &endpoint() const { return m_endpoint; }
    qsizetype waitingCount() const { return m_queue.size(); }
    // A request is on the wire, waiting for its reply or time-out.
    bool hasRequestInFlight() const { return m_inFlight.has_value(); }
    // Inside the send step, handing a queued request to the link.
    bool isSending() const { return m_pumping; }
    // Nothing in flight, nothing waiting, not sending: a request enqueued now goes out at once.
    bool isIdle() const { return !m_inFlight && m_queue.isEmpty() && !m_pumping; }

    // The request framed for a parser mode: TCP with a new transaction id for "modbus_tcp", ASCII
    // for "modbus_ascii", RTU for any other.
    static QByteArray frame(const ModbusRequest &request, const QString &parser);

Q_SIGNALS:
    // The queue ran empty (nothing in flight, nothing waiting).
    void queueIdle();

private:
    // Frames the entry's request for the parser mode, noting the mode.
    static void frameFor(Entry &entry, const QString &parser);
    void pump();
    // Starts the reply time of the request in flight, on a timer already running when it is due no
    // later than the new deadline.
    void armReplyTimer(int timeoutMs);
    void onTimeout();
    void onMessage(const Message &reply, const DataSource &source);
    bool matchesTransaction(const Message &reply) const;
    void writeStep(const ModbusResult &readResult);
    void finish(ModbusResult &&result);
    ModbusResult failure(bool timedOut, const QString &text);

    Link *m_link;
    QString m_endpoint;
    QTimer *m_replyTimer;
    // When the request in flight times out, and when the reply timer is due: never later.
    QDeadlineTimer m_replyDeadline;
    QDeadlineTimer m_replyTimerDue;
    QList<Entry> m_queue;
    std::optional<Entry> m_inFlight;
    bool m_pumping = false;
    // For the frames that call back or send, in which the master may be destroyed.
    AliveGuards m_aliveGuards;
};

// The text of an exception reply ("异常 02 非法数据地址"); empty when the reply has no "error".
QString modbusException(const Message &reply);

} // namespace tmsl
