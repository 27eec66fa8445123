#pragma once

// The stream parsers of a link that plays a Modbus slave: they cut received bytes into whole
// request frames and decode nothing, since the slave answers the frames itself.

#include "core/protocol/parser.h"

#include <QByteArray>
#include <QList>

namespace tmsl {

// Cuts RTU requests (address, PDU, CRC-16). It never reports: bytes are dropped one by one until
// a request with a correct CRC lines up. The buffer holds at most 1024 bytes while cutting and 256
// while it waits for more, so garbage can never grow it.
class ModbusRtuRequestFramer final : public Parser {
public:
    static constexpr qsizetype kCutLimit = 1024;
    static constexpr qsizetype kWaitLimit = 256;

    QList<QByteArray> frames(const QByteArray &bytes) override;
    QList<DecodedRecord> decodeRecords(const QByteArray &frame) override;
    // The whole buffer as one frame when it holds more than 3 bytes ending in their CRC; nothing
    // otherwise. The buffer is emptied either way.
    QList<QByteArray> flush() override;
    // A request of a function without a known length comes out of flush after this silence.
    int idleTimeout() const override;
    void reset() override;

    // The length of a request starting at pos in the buffer: -1 while not yet known, 8 for
    // functions 1 to 6, 9 + byte count for 15 and 16, 0 for any other function.
    int knownLength(qsizetype pos) const;
    // A request of known length with a correct CRC lies whole in the buffer at pos.
    bool wholeAt(qsizetype pos) const;

    qsizetype bufferedSize() const { return m_buffer.size() - m_head; }

private:
    int lengthAt(qsizetype absolute) const;
    bool wholeAtAbsolute(qsizetype absolute) const;

    QByteArray m_buffer;
    // Start of the unconsumed bytes while frames runs; 0 between calls.
    qsizetype m_head = 0;
};

// Cuts TCP requests by their MBAP header. A header with a protocol id other than 0, or a length
// outside 2..254, empties the whole buffer: nothing after it can be trusted to line up. The
// buffer thus holds at most one unfinished frame of 260 bytes plus one chunk.
class ModbusTcpRequestFramer final : public Parser {
public:
    QList<QByteArray> frames(const QByteArray &bytes) override;
    QList<DecodedRecord> decodeRecords(const QByteArray &frame) override;
    void reset() override;

    qsizetype bufferedSize() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};

} // namespace tmsl
