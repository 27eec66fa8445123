// Modbus replies from a device, against a request log filled from the same input.
#include "core/protocol/modbus_frames.h"
#include "core/protocol/modbus_parser.h"
#include "core/text/hex_text.h"

#include <cstdint>

using namespace tmsl;

namespace {

// Serial replies carry a slave address of 1 to 247; a TCP unit identifier may be anything.
template <typename Parser, typename Check>
void feed(Parser &parser, const QByteArray &stream, quint32 seed, qsizetype bound, bool serial, Check check)
{
    for (qsizetype at = 0; at < stream.size();) {
        // Cuts the stream into chunks of 1 to 40 bytes. The cuts depend only on the seed, so the
        // same input always repeats the same run.
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (seed >> 16) % 40, stream.size() - at);
        const QByteArray chunk = stream.mid(at, length);
        at += length;
        // Record ends count from the start of the current chunk, so the lower limit starts again
        // at 0 for each one.
        qint64 previous = 0;
        for (const DecodedRecord &record : parser.decodeRecords(chunk)) {
            if (record.end < previous || record.end > chunk.size() || !check(record.frame))
                __builtin_trap();
            // A serial record without a usable slave number reads as 0 and fails the range test.
            const qint64 slave = record.message.value(QStringLiteral("slave")).toLongLong();
            if (serial && (slave < 1 || slave > 247))
                __builtin_trap();
            previous = record.end;
        }
        // Checked after each chunk, so leftover bytes cannot pile up however the stream is cut.
        if (parser.bufferedSize() >= bound)
            __builtin_trap();
    }
}

} // namespace

// The front of the input fills the request log and the rest is the reply stream, which all three
// parsers read in turn with different chunk cuts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t at = 0;
    // Gives 0 once the input is used up, so a short input still builds complete requests.
    const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    auto log = std::make_shared<ModbusRequests>();
    const int requests = next() % 8;
    for (int i = 0; i < requests; ++i) {
        const int slave = next() % 4;
        const int function = 1 + next() % 4;
        const int start = next() * 256 + next();
        // Counts run from 1 to 130, past the 125 registers that one Modbus read may ask for.
        const int count = 1 + next() % 130;
        switch (next() % 4) {
        case 0:
            log->noteFrame(buildModbusRtuFrame(slave, function, start, count, count), u"modbus");
            break;
        case 1:
            log->noteFrame(buildModbusAsciiFrame(slave, function, start, count, count), u"modbus_ascii");
            break;
        case 2:
            log->noteFrame(buildModbusTcpFrame(slave, function, start, count, count, next()), u"modbus_tcp");
            break;
        default:
            // The frame is built from fresh input, so it may name a request that was never noted.
            log->expireRequest(buildModbusTcpFrame(slave, function, start, count, count, next()), u"modbus_tcp");
            break;
        }
    }
    const QByteArray stream = at < size ? QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(size - at)) : QByteArray();
    // Names that collide with the keys of the reply are overwritten in place, as a device map may do.
    const QStringList names{QStringLiteral("a"), QStringLiteral("start"), QStringLiteral("hr1")};

    // The RTU and TCP parsers share one log, so the second sees whatever state the first left in
    // it.
    ModbusRtuParser rtu(names, log);
    // Five bytes is the shortest reply: address, function, one byte and the two CRC bytes. The CRC
    // covers all but the last two.
    feed(rtu, stream, quint32(size), 255, true, [](const QByteArray &frame) {
        return frame.size() >= 5 && ModbusRtuParser::frameLength(frame, 0) == frame.size()
               && modbusCrc(QByteArrayView(frame).first(frame.size() - 2)) == QByteArrayView(frame).last(2);
    });
    ModbusTcpParser tcp(names, log);
    // Nine bytes are the 7-byte MBAP header, the function and one more byte. TCP has no checksum,
    // so the length is what can be compared.
    feed(tcp, stream, quint32(size) + 1, 259, false, [](const QByteArray &frame) {
        return frame.size() >= 9 && ModbusTcpParser::frameLength(frame) == frame.size();
    });
    // Has no log, so ASCII replies are decoded without knowing their request.
    ModbusAsciiParser ascii(names, nullptr);
    feed(ascii, stream, quint32(size) + 2, 512, true, [](const QByteArray &frame) { return modbusAsciiBody(frame).has_value(); });

    // Takes the whole stream as one ASCII frame. The bodies are compared rather than the text, so
    // wrapping a body and unwrapping it must give the same bytes.
    if (const auto body = modbusAsciiBody(stream)) {
        if (modbusAsciiBody(modbusAsciiFrame(*body)) != body)
            __builtin_trap();
    }
    return 0;
}
