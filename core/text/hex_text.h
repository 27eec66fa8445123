#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tmsl {

// Bytes as upper-case hex, two digits a byte; with spaced set, one blank between bytes.
QString toHexString(QByteArrayView bytes, bool spaced = true);

// Hex text to bytes. White space is dropped and an odd count gets a leading "0"; any other
// character gives no value. An empty or all-blank text gives empty bytes (a value).
std::optional<QByteArray> parseHex(QStringView text);

// parseHex, with no value turned into empty bytes.
QByteArray parseHexOrEmpty(QStringView text);

enum class HexChecksum { None = 0, Sum = 1, Xor = 2, Crc8 = 3, Crc16Modbus = 4, Crc16Ccitt = 5 };

// Size in bytes of a checksum kind; 0 for None and for values outside the enumeration.
int hexChecksumSize(HexChecksum kind);

// The kind's checksum over all bytes as a number; None and unknown kinds give 0.
quint16 hexChecksum(HexChecksum kind, QByteArrayView bytes);

// CRC-16/MODBUS, low byte first, ready to append to an RTU frame.
QByteArray modbusCrc(QByteArrayView bytes);

// Modbus ASCII LRC: two's complement of the 8-bit sum.
quint8 modbusLrc(QByteArrayView bytes);

} // namespace tmsl
