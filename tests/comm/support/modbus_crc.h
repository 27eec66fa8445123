#pragma once

// Modbus RTU frames written as hex digits in a test, with the CRC the wire carries.

#include "core/text/hex_text.h"

#include <QByteArray>

namespace tmsl::test {

// The bytes of the hex digits followed by their CRC, low byte first.
inline QByteArray withCrc(const char *hex)
{
    const QByteArray body = QByteArray::fromHex(hex);
    return body + modbusCrc(body);
}

} // namespace tmsl::test
