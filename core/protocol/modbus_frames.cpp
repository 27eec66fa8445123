#include "core/protocol/modbus_frames.h"

#include "core/text/hex_digit.h"
#include "core/text/hex_text.h"

namespace tmsl {

namespace {

void appendModbusWord(QByteArray &bytes, int value)
{
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
}

// Slave address, function code and data: the RTU frame without its CRC.
QByteArray requestBody(int slave, int function, int address, int value, int count, const QList<quint16> &registers)
{
    QByteArray body;
    body.reserve(9 + registers.size() * 2);
    body.append(char(slave & 0xFF));
    body.append(char(function & 0xFF));
    appendModbusWord(body, address);
    switch (function & 0xFF) {
    case 5:
    case 6:
        appendModbusWord(body, value);
        break;
    case 16:
        appendModbusWord(body, int(registers.size()));
        body.append(char((registers.size() * 2) & 0xFF));
        for (const quint16 reg : registers)
            appendModbusWord(body, reg);
        break;
    default:
        appendModbusWord(body, count);
        break;
    }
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
    const QByteArray body = requestBody(slave, function, address, value, count, registers);
    QByteArray frame;
    frame.reserve(6 + body.size());
    appendModbusWord(frame, transactionId);
    appendModbusWord(frame, 0);
    appendModbusWord(frame, int(body.size()));
    frame.append(body);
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
