// A HEX frame format made from fuzz bytes, then a stream scanned in chunks, and a frame built with
// the format and received again.
#include "core/protocol/hex_frame_parser.h"
#include "fuzz/hex_scan_input.h"

#include <cstdint>
#include <optional>
#include <utility>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HexScanInput in{data, size};
    const QJsonObject json = hexScanFormat(in);
    const auto config = hexFrameConfig(json);
    if (!config)
        return 0;
    const QByteArray stream = in.rest();

    HexFrameParser parser(*config);
    quint32 seed = quint32(size);
    const auto checkNotice = [](const std::optional<FrameNotice> &notice) {
        if (notice
            && (notice->bytes.size() > 2048 || notice->received < notice->bytes.size() || notice->kind < 0 || notice->kind > 3))
            __builtin_trap();
    };
    const auto check = [&](const QList<QByteArray> &frames) {
        for (const QByteArray &frame : frames) {
            if (!parser.validLength(frame.size()) || parser.trailerIssue(frame) != HexFrameParser::NoIssue)
                __builtin_trap();
            parser.decodeRecords(frame);
        }
        checkNotice(parser.takeFrameNotice());
        if (parser.pendingSize() > config->maxFrameLength)
            __builtin_trap();
    };
    // The full scan of the same stream, which the parser may skip while a frame trickles in: both
    // give the same frames, notices and waiting state after every chunk.
    HexFrameParser::Buffer reference;
    const HexFrameParser::Matcher matcher = loneParserMatcher(parser);
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (seed >> 16) % 23, stream.size() - at);
        // Every third stream trickles in a byte at a time.
        const QByteArray chunk = stream.mid(at, size % 3 == 0 ? 1 : length);
        const QList<QByteArray> frames = parser.frames(chunk);
        reference.pending.append(chunk);
        if (frames != HexFrameParser::scan(reference, matcher, false) || parser.pendingSize() != reference.pending.size()
            || parser.idleTimeout() != reference.idle || parser.flushOnMessage() != reference.flushOnMessage
            || parser.frameProgress().expected != reference.expected)
            __builtin_trap();
        const std::optional<FrameNotice> notice = parser.takeFrameNotice();
        if (notice != std::exchange(reference.notice, std::nullopt))
            __builtin_trap();
        checkNotice(notice);
        check(frames);
        at += chunk.size();
    }
    check(parser.flush());
    if (parser.pendingSize() != 0)
        __builtin_trap();

    // Build then receive: a format with a length field or a fixed length gives the frame back.
    if (config->lengthOffset < 0 && config->fixedLength == 0)
        return 0;
    const auto built = buildHexFrame(stream.left(48), json);
    HexFrameParser receiver(*config);
    // The builder knows nothing of command bytes: only frames that carry them before the checksum
    // and footer are frames of this format.
    if (!built || matchHexFrame(*built, *config) != HexFrameMatch::Complete || !receiver.validLength(built->size()))
        return 0;
    const QList<QByteArray> frames = receiver.frames(*built + *built);
    if (frames != QList<QByteArray>{*built, *built} || receiver.takeFrameNotice())
        __builtin_trap();
    return 0;
}
