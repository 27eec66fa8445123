#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace tmsl {

// The read requests a connection has sent, so that its reply parser can name values by address. A
// link notes each request frame once written; the Modbus master expires the request it stops
// waiting for; the parser pairs replies with take. Shared by the link and its parser (one thread,
// no locking). RTU and ASCII keep the newest read per slave and function; TCP keeps up to 256
// transaction ids.
class ModbusRequests {
public:
    struct Latest {
        qint32 start = 0;
        qint32 count = 0;
        qint32 sequence = 0;
    };
    struct Read {
        qint32 slave = 0;
        qint32 function = 0;
        qint32 start = 0;
        qint32 count = 0;
        bool expired = false;
    };
    // (start, count) of the request a reply answers.
    using Range = std::pair<qint32, qint32>;
    // Per reply parser: request key (slave * 256 + function) -> sequence of the request it has
    // already paired.
    using Answered = QHash<qint32, qint32>;

    static constexpr qsizetype kMaximumTcpReads = 256;

    // Records a request frame just written under the parse mode "modbus", "modbus_ascii" or
    // "modbus_tcp". Reads (1 to 4, 23) are noted; writes, frames with a bad CRC, LRC or MBAP
    // header and other modes are not.
    void noteFrame(QByteArrayView frame, QStringView mode);
    // A read: with a transaction id below 0 as the newest RTU/ASCII read, else for that TCP id.
    void note(qint32 slave, qint32 function, qint32 start, qint32 count, qint32 transactionId);
    // Stores a read under a TCP transaction id; beyond 256 ids the oldest is dropped.
    void rememberTcp(qint32 transactionId, const Read &read);
    // The request a reply answers (transaction id -1 for RTU and ASCII; the exception bit of the
    // function is ignored). With answered given, an RTU/ASCII request pairs only once per parser.
    std::optional<Range> take(qint32 slave, qint32 function, qint32 transactionId, Answered *answered) const;
    // Forgets the request of a frame whose reply is no longer awaited: TCP marks its id expired
    // (any request frame), RTU and ASCII remove the stored read when its range matches.
    void expireRequest(QByteArrayView frame, QStringView mode);
    // Marks the transaction id in the first two bytes (the frame has at least two) as expired.
    void expireTcpRequest(QByteArrayView frame);
    // Whether a reply with this transaction id is to be discarded.
    bool expiredTcpReply(qint32 transactionId) const;
    // Forgets every request in place, so every holder sees the empty log.
    void clear();

    qsizetype tcpCount() const { return qsizetype(m_tcpReads.size()); }

private:
    struct TcpRead {
        qint32 transactionId = 0;
        Read read;
    };
    // Where the id is held in m_tcpReads; -1 when it is not.
    qsizetype findTcp(qint32 transactionId) const;
    void removeTcpAt(qsizetype at);
    void appendTcp(qint32 transactionId, const Read &read);
    static qsizetype tcpBucket(qint32 transactionId);

    QHash<qint32, Latest> m_latest;
    qint32 m_sequence = 0;
    // The TCP reads in the order they were noted, oldest first: from index 0 while fewer than 256,
    // from m_tcpOldest on and around once full, so that a new read overwrites the oldest in place.
    std::vector<TcpRead> m_tcpReads;
    qsizetype m_tcpOldest = 0;
    // How many held ids fall in each bucket of their low bits: an id whose bucket is empty, a new
    // request's usual case, is known absent without a search.
    std::vector<quint16> m_tcpBuckets;
};

} // namespace tmsl
