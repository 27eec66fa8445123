/*
 * Cuts a received byte stream into whole Modbus requests, keeping unfinished bytes in a buffer
 * from one call of frames to the next. The RTU side has no length field for the whole frame, so it
 * derives the length from the function code and accepts a cut only when the CRC agrees. Requests
 * it cannot measure stay buffered until flush takes the buffer after a silence. The TCP side
 * follows the length in the header and empties its buffer when a header is implausible.
 */
#include "comm/modbus/modbus_request_framers.h"

#include "core/text/hex_text.h"

#include <algorithm>
#include <utility>

namespace tmsl {

namespace {

// Whether the bytes at pos, len long, end in the CRC of the rest.
bool framerCrcMatches(const QByteArray &buffer, qsizetype pos, qsizetype length)
{
    // Needs a length of at least 2, or the slice would be negative; flush checks its size first,
    // and known lengths start at 8.
    const QByteArray crc = modbusCrc(QByteArrayView(buffer).sliced(pos, length - 2));
    return buffer.at(pos + length - 2) == crc.at(0) && buffer.at(pos + length - 1) == crc.at(1);
}

} // namespace

// ---- RTU ----

int ModbusRtuRequestFramer::lengthAt(qsizetype absolute) const
{
    const qsizetype available = m_buffer.size() - absolute;
    if (available < 2)
        return -1;
    const int function = quint8(m_buffer.at(absolute + 1));
    if (function >= 1 && function <= 6)
        return 8;
    if (function == 15 || function == 16) {
        if (available < 7)
            return -1;
        // The 9 bytes are address, function, start (2), quantity (2), byte count and CRC (2). Two
        // registers carry 4 data bytes, which gives a length of 13.
        return quint8(m_buffer.at(absolute + 6)) + 9;
    }
    return 0;
}

bool ModbusRtuRequestFramer::wholeAtAbsolute(qsizetype absolute) const
{
    const int length = lengthAt(absolute);
    return length > 0 && m_buffer.size() - absolute >= length && framerCrcMatches(m_buffer, absolute, length);
}

int ModbusRtuRequestFramer::knownLength(qsizetype pos) const
{
    return lengthAt(m_head + pos);
}

bool ModbusRtuRequestFramer::wholeAt(qsizetype pos) const
{
    return wholeAtAbsolute(m_head + pos);
}

QList<QByteArray> ModbusRtuRequestFramer::frames(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    // The oldest bytes go first, so the newest 1024 remain for cutting.
    if (m_buffer.size() > kCutLimit)
        m_buffer.remove(0, m_buffer.size() - kCutLimit);
    QList<QByteArray> out;
    // Consumed bytes are only counted here and cut once at the end, so dropping garbage byte by
    // byte costs no copying.
    m_head = 0;
    for (;;) {
        const qsizetype available = m_buffer.size() - m_head;
        if (available <= 1)
            break;
        const int length = lengthAt(m_head);
        if (length < 0)
            break;
        if (length > 0) {
            if (available < length)
                break;
            if (framerCrcMatches(m_buffer, m_head, length)) {
                out.append(m_buffer.mid(m_head, length));
                m_head += length;
            } else {
                // Moves on one byte only, because a real request may start inside the bytes that
                // failed.
                ++m_head;
            }
            continue;
        }
        if (available == 2)
            break;
        qsizetype found = -1;
        // The last start tried leaves two bytes, the least from which lengthAt can read a
        // function.
        for (qsizetype pos = 1; pos <= available - 2; ++pos) {
            if (wholeAtAbsolute(m_head + pos)) {
                found = pos;
                break;
            }
        }
        // The bytes stay, since they may be a request of unknown length that flush can still
        // deliver.
        if (found < 0)
            break;
        m_head += found;
    }
    // One removal drops both the consumed bytes and whatever exceeds the newest 256 waiting.
    const qsizetype keep = std::min(m_buffer.size() - m_head, kWaitLimit);
    m_buffer.remove(0, m_buffer.size() - keep);
    m_head = 0;
    return out;
}

QList<DecodedRecord> ModbusRtuRequestFramer::decodeRecords(const QByteArray &)
{
    return {};
}

QList<QByteArray> ModbusRtuRequestFramer::flush()
{
    const QByteArray buffer = std::exchange(m_buffer, QByteArray());
    m_head = 0;
    if (buffer.size() > 3 && framerCrcMatches(buffer, 0, buffer.size()))
        return {buffer};
    return {};
}

int ModbusRtuRequestFramer::idleTimeout() const
{
    return 50;
}

void ModbusRtuRequestFramer::reset()
{
    m_buffer.clear();
    m_head = 0;
}

// ---- TCP ----

QList<QByteArray> ModbusTcpRequestFramer::frames(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QList<QByteArray> out;
    qsizetype head = 0;
    while (m_buffer.size() - head >= 6) {
        const int protocol = (quint8(m_buffer.at(head + 2)) << 8) | quint8(m_buffer.at(head + 3));
        const int length = (quint8(m_buffer.at(head + 4)) << 8) | quint8(m_buffer.at(head + 5));
        // The length counts the unit and the PDU: 6 means a frame of 12 bytes, and 254 the longest
        // one, 260.
        if (protocol != 0 || length < 2 || length > 254) {
            m_buffer.clear();
            // Requests already cut from this buffer are still delivered.
            return out;
        }
        if (m_buffer.size() - head < length + 6)
            break;
        out.append(m_buffer.mid(head, length + 6));
        head += length + 6;
    }
    // A read of whole requests, the usual case, is handed on whole: removing it from the shared
    // buffer would copy what is left, nothing, into a new block.
    if (head == m_buffer.size())
        m_buffer.clear();
    else
        m_buffer.remove(0, head);
    return out;
}

QList<DecodedRecord> ModbusTcpRequestFramer::decodeRecords(const QByteArray &)
{
    return {};
}

void ModbusTcpRequestFramer::reset()
{
    m_buffer.clear();
}

} // namespace tmsl
