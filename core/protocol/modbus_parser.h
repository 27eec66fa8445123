#pragma once

#include "core/protocol/modbus_requests.h"
#include "core/protocol/parser.h"

#include <QStringList>

#include <memory>

namespace tmsl {

// True exactly for "modbus", "modbus_tcp" and "modbus_ascii" (case-sensitive).
bool isModbusParser(QStringView mode);

// Decodes one reply: data is the PDU after the function code; request the (start, count) of the
// request it answers, when known. Keys: "slave", "fc", then per function the values ("reg%1",
// "coil%1" or the given names; "address"/"value"; "error"; ...), and with a fitting request
// "start" and one address key per value ("co", "di", "hr", "ir" and the address).
Message modbusResponse(int slave, int function, QByteArrayView data, const QStringList &names,
                       std::optional<ModbusRequests::Range> request);

// Parsers of Modbus replies: every chunk is one frame; decodeRecords returns one record per
// complete reply, with its frame, paired with its request through the shared log (a null log
// gives a private empty one). Malformed input is dropped silently; slave 0 and above 247 are never
// decoded. Between calls RTU and TCP hold less than one maximal reply, ASCII at most 512 bytes.

class ModbusRtuParser final : public Parser {
public:
    ModbusRtuParser(QStringList names, std::shared_ptr<ModbusRequests> requests);

    QList<DecodedRecord> decodeRecords(const QByteArray &bytes) override;
    // Empties the buffer; the log and the pairing memory stay.
    void reset() override;

    qsizetype bufferedSize() const { return m_buffer.size(); }
    const std::shared_ptr<ModbusRequests> &requests() const { return m_requests; }

    // Length, CRC included, of the RTU reply at position: -1 with fewer than 3 bytes there, 0 when
    // the bytes cannot begin a reply.
    static int frameLength(QByteArrayView bytes, qsizetype position);

private:
    QStringList m_names;
    std::shared_ptr<ModbusRequests> m_requests;
    ModbusRequests::Answered m_answered;
    QByteArray m_buffer;
};

class ModbusAsciiParser final : public Parser {
public:
    ModbusAsciiParser(QStringList names, std::shared_ptr<ModbusRequests> requests);

    QList<DecodedRecord> decodeRecords(const QByteArray &bytes) override;
    void reset() override;

    qsizetype bufferedSize() const { return m_buffer.size(); }
    const std::shared_ptr<ModbusRequests> &requests() const { return m_requests; }

private:
    QStringList m_names;
    std::shared_ptr<ModbusRequests> m_requests;
    ModbusRequests::Answered m_answered;
    QByteArray m_buffer;
};

class ModbusTcpParser final : public Parser {
public:
    ModbusTcpParser(QStringList names, std::shared_ptr<ModbusRequests> requests);

    QList<DecodedRecord> decodeRecords(const QByteArray &bytes) override;
    void reset() override;

    qsizetype bufferedSize() const { return m_buffer.size(); }
    const std::shared_ptr<ModbusRequests> &requests() const { return m_requests; }

    // Length, MBAP header included, of the TCP reply at the start (at least 9 bytes given); 0 when
    // the bytes cannot begin a reply.
    static int frameLength(QByteArrayView bytes);

private:
    QStringList m_names;
    std::shared_ptr<ModbusRequests> m_requests;
    QByteArray m_buffer;
};

} // namespace tmsl
