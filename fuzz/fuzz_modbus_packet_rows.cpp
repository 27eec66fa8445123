// A captured Modbus frame cut into preview rows. The first byte picks the protocol (bits 0-1),
// the request flag (bit 2) and whether the message has a "start" (bit 3); with one, two bytes of
// start address and a count of area keys follow. Every row's bytes must lie inside the working
// frame, and a frame that fails its check yields no rows at all.
#include "fuzz/fuzz_check.h"
#include "widgets/frames/modbus_packet_rows.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    size_t at = 0;
    const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    const int flags = next();
    const ModbusPacketProtocol protocol = (flags & 3) == 1   ? ModbusPacketProtocol::Ascii
                                          : (flags & 3) == 2 ? ModbusPacketProtocol::Tcp
                                                             : ModbusPacketProtocol::Rtu;
    const bool request = flags & 4;
    Message message;
    if (flags & 8) {
        const int start = next() << 8 | next();
        const int keys = next();
        message.insert(QStringLiteral("start"), start);
        for (const char *prefix : {"hr", "ir", "co", "di"})
            for (int i = 0; i < keys; ++i)
                message.insert(QString::fromLatin1(prefix) + QString::number(start + i), i);
    }
    const QByteArray frame(reinterpret_cast<const char *>(data) + at, qsizetype(size - at));
    const std::optional<ModbusPacketRows> rows = modbusPacketRows(frame, protocol, request, message);
    if (!rows)
        return 0;
    check(!rows->rows.isEmpty());
    for (qsizetype i = 0; i < rows->rows.size(); ++i) {
        const FrameByteSpan &span = rows->rows.at(i).span;
        check(span.key == QString::number(i));
        check(span.offset >= 0 && span.length > 0 && span.offset + span.length <= rows->frame.size());
    }
    check(rows->bitCount == 0 || (rows->firstBitRow >= 0 && rows->firstBitRow + rows->bitCount <= rows->rows.size()));
    check(rows->bitDataOffset + rows->bitDataLength <= rows->frame.size());
    return 0;
}
