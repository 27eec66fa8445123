#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace tmsl {

// The big-endian 16-bit word at offset at; the caller has checked that two bytes are there.
inline int modbusWord(QByteArrayView bytes, qsizetype at)
{
    return (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
}

// Modbus request frames. The builders check nothing and never fail: every integer is cut to the
// low 8 or 16 bits of its field. Functions 5 and 6 send value, 16 the registers (their number
// from the list, count ignored), every other function address + count. Callers keep function 16
// to at most 123 registers so the byte count fits.

// Slave, function, data and the CRC (low byte first).
QByteArray buildModbusRtuFrame(int slave, int function, int address, int value, int count,
                               const QList<quint16> &registers = {});
// ":", the hex text of slave, function, data and LRC, CR LF.
QByteArray buildModbusAsciiFrame(int slave, int function, int address, int value, int count,
                                 const QList<quint16> &registers = {});
// MBAP header (transaction id, protocol 0, length, unit id = slave) and the PDU.
QByteArray buildModbusTcpFrame(int slave, int function, int address, int value, int count, int transactionId,
                               const QList<quint16> &registers = {});

// Wraps bytes (slave, function, data) into an ASCII frame: ":", upper-case hex with the LRC, CR LF.
QByteArray modbusAsciiFrame(QByteArrayView bytes);

// The verified content of an ASCII frame without its LRC; no value for a wrong form, a non-hex
// character or a wrong LRC.
std::optional<QByteArray> modbusAsciiBody(QByteArrayView frame);

} // namespace tmsl
