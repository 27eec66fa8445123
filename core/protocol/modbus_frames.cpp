#include "core/protocol/modbus_frames.h"

#include "core/text/hex_digit.h"
#include "core/text/hex_text.h"

namespace tmsl {

namespace {

// The length of requestBody's bytes.
qsizetype requestBodySize(int function, const QList<quint16> &registers)
{
    return (function & 0xFF) == 16 ? 7 + registers.size() * 2 : 6;
}

char *putModbusWord(char *out, int value)
{
    *out++ = char((value >> 8) & 0xFF);
    *out++ = char(value & 0xFF);
    return out;
}

// Slave address, function code and data, the RTU frame without its CRC, written at out: every
// request of a poll frames one, so it is written in place rather than appended a byte at a time.
void writeRequestBody(char *out, int slave, int function, int address, int value, int count,
                      const QList<quint16> &registers)
{
    *out++ = char(slave & 0xFF);
    *out++ = char(function & 0xFF);
    out = putModbusWord(out, address);
    switch (function & 0xFF) {
    case 5:
    case 6:
        putModbusWord(out, value);
        break;
    case 16:
        out = putModbusWord(out, int(registers.size()));
        *out++ = char((registers.size() * 2) & 0xFF);
        for (const quint16 reg : registers)
            out = putModbusWord(out, reg);
        break;
    default:
        putModbusWord(out, count);
        break;
    }
}

QByteArray requestBody(int slave, int function, int address, int value, int count, const QList<quint16> &registers)
{
    QByteArray body(requestBodySize(function, registers), Qt::Uninitialized);
    writeRequestBody(body.data(), slave, function, address, value, count, registers);
    return body;
}

} // namespace

QByteArray buildModbusRtuFrame(int slave, int function, int address, int value, int count,
                               const QList<quint16> &registers)
{
    QByteArray frame = requestBody(slave, function, address, value, count, registers);
    frame.append(modbusCrc(frame));
    return frame;
}

QByteArray buildModbusAsciiFrame(int slave, int function, int address, int value, int count,
                                 const QList<quint16> &registers)
{
    return modbusAsciiFrame(requestBody(slave, function, address, value, count, registers));
}

QByteArray buildModbusTcpFrame(int slave, int function, int address, int value, int count, int transactionId,
                               const QList<quint16> &registers)
{
    const qsizetype bodySize = requestBodySize(function, registers);
    QByteArray frame(6 + bodySize, Qt::Uninitialized);
    char *out = putModbusWord(frame.data(), transactionId);
    out = putModbusWord(out, 0);
    out = putModbusWord(out, int(bodySize));
    writeRequestBody(out, slave, function, address, value, count, registers);
    return frame;
}

QByteArray modbusAsciiFrame(QByteArrayView bytes)
{
    QByteArray frame;
    frame.reserve(bytes.size() * 2 + 5);
    frame.append(':');
    frame.append(bytes.toByteArray().toHex().toUpper());
    frame.append(QByteArray(1, char(modbusLrc(bytes))).toHex().toUpper());
    frame.append("\r\n");
    return frame;
}

std::optional<QByteArray> modbusAsciiBody(QByteArrayView frame)
{
    if (frame.size() <= 6 || frame.front() != ':' || !frame.endsWith("\r\n") || frame.size() % 2 == 0)
        return std::nullopt;
    const QByteArrayView digits = frame.sliced(1, frame.size() - 3);
    QByteArray bytes(digits.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(digits[2 * i]);
        const int low = hexDigitValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = char((high << 4) | low);
    }
    const quint8 lrc = quint8(bytes.back());
    bytes.chop(1);
    if (modbusLrc(bytes) != lrc)
        return std::nullopt;
    return bytes;
}

} // namespace tmsl
