/*
 * Logs Modbus read requests so that a reply can be matched to the address range it answers.
 * noteFrame checks a sent frame and reduces TCP and serial frames to the same
 * address-function-data body before note stores the read. Serial reads go into a hash with a
 * growing sequence number; TCP reads go into a ring searched by transaction id, whose bucket
 * counts must change together with it. take leaves the log unaltered, so the caller's answered map
 * remembers which serial requests were paired.
 */
#include "core/protocol/modbus_requests.h"

#include "core/protocol/modbus_frames.h"
#include "core/text/hex_text.h"

#include <algorithm>
#include <limits>

namespace tmsl {

namespace {

// 1,024 buckets for at most 256 ids: the ids a master numbers one after another never share one.
constexpr qsizetype kTcpBucketCount = 1024;

// The body (address, function, data) of a request frame whose CRC or LRC checks out.
std::optional<QByteArray> serialBody(QByteArrayView frame, QStringView mode)
{
    if (mode == u"modbus") {
        if (frame.size() <= 2 || modbusCrc(frame.first(frame.size() - 2)) != frame.last(2))
            return std::nullopt;
        return frame.first(frame.size() - 2).toByteArray();
    }
    if (mode == u"modbus_ascii")
        return modbusAsciiBody(frame);
    return std::nullopt;
}

} // namespace

void ModbusRequests::noteFrame(QByteArrayView frame, QStringView mode)
{
    QByteArrayView body;
    // Owns the bytes that body views on the serial path: verified ends with its block, so a view
    // into it would dangle.
    QByteArray serial;
    qint32 transactionId = -1;
    if (mode == u"modbus_tcp") {
        // The length word counts what follows the first six bytes: a 12-byte read request carries
        // 6. The size test comes first to keep the indexing in range.
        if (frame.size() < 7 || frame[2] != 0 || frame[3] != 0 || modbusWord(frame, 4) != frame.size() - 6)
            return;
        transactionId = modbusWord(frame, 0);
        // Done before the function is looked at: a write that reuses an id must also remove the
        // old read or expired mark, or its reply would be matched to that.
        if (const qsizetype held = findTcp(transactionId); held >= 0)
            removeTcpAt(held);
        body = frame.sliced(6);
    } else {
        const auto verified = serialBody(frame, mode);
        if (!verified)
            return;
        serial = *verified;
        body = serial;
    }
    if (body.size() <= 5)
        return;
    const int function = quint8(body[1]);
    if (function >= 1 && function <= 4 && body.size() == 6) {
        note(quint8(body[0]), function, modbusWord(body, 2), modbusWord(body, 4), transactionId);
    } else if (function == 23 && body.size() > 10 && body.size() == 11 + 2 * modbusWord(body, 8)) {
        // Bytes 8 and 9 count the registers written, two data bytes each after an 11-byte head:
        // writing 2 makes 15 bytes.
        note(quint8(body[0]), 23, modbusWord(body, 2), modbusWord(body, 4), transactionId);
    }
}

void ModbusRequests::note(qint32 slave, qint32 function, qint32 start, qint32 count, qint32 transactionId)
{
    if (transactionId < 0) {
        // A poller reaches 2^31 reads within weeks; the count wraps to 1, as 0 means "none paired".
        m_sequence = m_sequence == std::numeric_limits<qint32>::max() ? 1 : m_sequence + 1;
        m_latest.insert(slave * 256 + function, {start, count, m_sequence});
        return;
    }
    rememberTcp(transactionId, {slave, function, start, count, false});
}

// An id already held keeps its place in the ring, and so its age; only its read changes, so the
// bucket counts stay right.
void ModbusRequests::rememberTcp(qint32 transactionId, const Read &read)
{
    if (const qsizetype held = findTcp(transactionId); held >= 0)
        m_tcpReads[size_t(held)].read = read;
    else
        appendTcp(transactionId, read);
}

qsizetype ModbusRequests::tcpBucket(qint32 transactionId)
{
    // Unsigned, so a negative id cannot give a negative index. Ids 5 and 1029 share bucket 5.
    return qsizetype(quint32(transactionId) % quint32(kTcpBucketCount));
}

qsizetype ModbusRequests::findTcp(qint32 transactionId) const
{
    if (m_tcpBuckets.empty() || m_tcpBuckets[size_t(tcpBucket(transactionId))] == 0)
        return -1;
    // Newest first: a reply mostly answers the request sent last.
    const qsizetype count = qsizetype(m_tcpReads.size());
    for (qsizetype back = 1; back <= count; ++back) {
        // With 256 held and the oldest at 3, back = 1 gives 258 % 256 = 2, the slot written last,
        // and back = 256 gives 3.
        const qsizetype at = (m_tcpOldest + count - back) % count;
        if (m_tcpReads[size_t(at)].transactionId == transactionId)
            return at;
    }
    return -1;
}

void ModbusRequests::removeTcpAt(qsizetype at)
{
    --m_tcpBuckets[size_t(tcpBucket(m_tcpReads[size_t(at)].transactionId))];
    // Only a reused id comes out of the middle: the ring is laid out oldest first again, which
    // keeps the order of the rest.
    std::rotate(m_tcpReads.begin(), m_tcpReads.begin() + m_tcpOldest, m_tcpReads.end());
    const qsizetype count = qsizetype(m_tcpReads.size());
    // at is an index from before the rotation: with 256 held, the oldest at 3 and at = 1, the read
    // now stands at 254.
    m_tcpReads.erase(m_tcpReads.begin() + (at - m_tcpOldest + count) % count);
    m_tcpOldest = 0;
}

void ModbusRequests::appendTcp(qint32 transactionId, const Read &read)
{
    if (m_tcpBuckets.empty())
        m_tcpBuckets.assign(size_t(kTcpBucketCount), 0);
    ++m_tcpBuckets[size_t(tcpBucket(transactionId))];
    if (qsizetype(m_tcpReads.size()) < kMaximumTcpReads) {
        m_tcpReads.push_back({transactionId, read});
        return;
    }
    // Full: the newest takes the place of the oldest.
    TcpRead &oldest = m_tcpReads[size_t(m_tcpOldest)];
    --m_tcpBuckets[size_t(tcpBucket(oldest.transactionId))];
    oldest = {transactionId, read};
    m_tcpOldest = (m_tcpOldest + 1) % kMaximumTcpReads;
}

std::optional<ModbusRequests::Range> ModbusRequests::take(qint32 slave, qint32 function, qint32 transactionId,
                                                          Answered *answered) const
{
    const qint32 plainFunction = function & ~0x80;
    if (transactionId < 0) {
        const qint32 key = slave * 256 + plainFunction;
        const auto it = m_latest.constFind(key);
        if (it == m_latest.constEnd())
            return std::nullopt;
        if (answered) {
            // Sequences start at 1, so the default 0 for a key not yet paired never equals one.
            if (answered->value(key, 0) == it->sequence)
                return std::nullopt;
            answered->insert(key, it->sequence);
        }
        return Range{it->start, it->count};
    }
    const qsizetype held = findTcp(transactionId);
    if (held < 0)
        return std::nullopt;
    const Read &read = m_tcpReads[size_t(held)].read;
    if (read.expired || read.slave != slave || read.function != plainFunction)
        return std::nullopt;
    return Range{read.start, read.count};
}

void ModbusRequests::expireRequest(QByteArrayView frame, QStringView mode)
{
    if (mode == u"modbus_tcp") {
        if (frame.size() >= 2)
            expireTcpRequest(frame);
        return;
    }
    const auto body = serialBody(frame, mode);
    if (!body || body->size() <= 5)
        return;
    const qint32 key = quint8(body->at(0)) * 256 + quint8(body->at(1));
    const auto it = m_latest.constFind(key);
    // A newer read of another range must stay: expiring 0/10 after 100/2 was noted leaves 100/2.
    if (it != m_latest.constEnd() && it->start == modbusWord(*body, 2) && it->count == modbusWord(*body, 4))
        m_latest.remove(key);
}

void ModbusRequests::expireTcpRequest(QByteArrayView frame)
{
    // The zeros are never handed out, as take refuses an expired read. An id not held, such as a
    // write's, gets an entry too and may push out the oldest.
    rememberTcp(modbusWord(frame, 0), {0, 0, 0, 0, true});
}

bool ModbusRequests::expiredTcpReply(qint32 transactionId) const
{
    const qsizetype held = findTcp(transactionId);
    return held >= 0 && m_tcpReads[size_t(held)].read.expired;
}

void ModbusRequests::clear()
{
    // The sequence keeps counting: parsers remember sequences they paired, and a restarted count
    // would make a new request look already answered.
    m_latest.clear();
    m_tcpReads.clear();
    m_tcpOldest = 0;
    m_tcpBuckets.clear();
}

} // namespace tmsl
