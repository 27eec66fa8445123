// A group of HEX receive templates made from fuzz bytes, then a stream scanned in chunks.
#include "core/protocol/hex_frame_parser.h"

#include <QJsonArray>

#include <cstdint>

using namespace tmsl;

// Builds two to four receive templates from the first bytes and feeds the rest to a group parser
// in uneven chunks. Each frame that comes out is checked against stand-alone parsers made from the
// same variants, which tell which template should own it. Notices and the waiting bytes are
// checked after every chunk and once more after the final flush.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t at = 0;
    const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    const auto bytes = [&](int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out.append(char(next()));
        return out;
    };
    QJsonArray templates;
    const int count = 2 + next() % 3;
    for (int i = 0; i < count; ++i) {
        const int flags = next();
        // The same flag byte sets the lengths here and the options below. With 200, 200 % 3 gives
        // a two-byte header, 200 / 3 % 2 gives no footer, and bits 8 and 64 add a length field and
        // a checksum.
        QJsonObject config{{"header", toHexString(bytes(flags % 3))}, {"footer", toHexString(bytes(flags / 3 % 2))}};
        // Bit 8 wins over bit 16, so a template gets a length field, a fixed length or an idle
        // timeout, and no two of them together.
        if (flags & 8) {
            config.insert("lengthOffset", next() % 4);
            config.insert("lengthCovers", HexOptions::lengthCovers().at(next() % 3));
        } else if (flags & 16) {
            config.insert("fixedLength", next() % 12);
        } else {
            config.insert("idleTimeout", 50);
        }
        if (flags & 32) {
            config.insert("matchBytes", toHexString(bytes(1)));
            config.insert("matchOffset", next() % 4);
        }
        if (flags & 64)
            config.insert("checksum", HexOptions::checksums().at(next() % 6));
        config.insert("maxFrameLength", 8 + next() % 64);
        config.insert("fields", QJsonArray{QJsonArray{"v", 0, 1, "uint8"}, QJsonArray{QString::number(i), 1, 1, "int8"}});
        // Both id forms contain i, so the ids in a group always differ.
        templates.append(QJsonObject{{"id", next() % 5 == 0 ? QStringLiteral("x.%1").arg(i) : QString::number(i)},
                                     {"name", QStringLiteral("T%1").arg(i)},
                                     {"parserConfig", config}});
    }
    const auto variants = hexFrameVariants(QJsonObject{{"templates", templates}});
    if (!variants)
        return 0;
    // Kept in the order of the variants, because the search for a frame's owner depends on it.
    std::vector<std::unique_ptr<HexFrameParser>> formats;
    int largest = 0;
    for (const HexFrameVariant &variant : *variants) {
        formats.push_back(std::make_unique<HexFrameParser>(variant.config));
        largest = std::max(largest, variant.config.maxFrameLength);
    }
    HexFrameGroupParser parser(*variants);
    const QByteArray stream = at < size ? QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(size - at)) : QByteArray();
    const auto check = [&](const QList<QByteArray> &frames) {
        for (const QByteArray &frame : frames) {
            // Exactly the first template whose header and command bytes match framed it.
            const HexFrameParser *owner = nullptr;
            for (const auto &format : formats) {
                if (matchHexFrame(frame, format->config()) == HexFrameMatch::Complete) {
                    owner = format.get();
                    // A later template may match the same frame too; only the first one counts.
                    break;
                }
            }
            if (!owner || !owner->validLength(frame.size()) || owner->trailerIssue(frame) != HexFrameParser::NoIssue)
                __builtin_trap();
            for (const DecodedRecord &record : parser.decodeRecords(frame)) {
                if (record.end != frame.size() || record.message.isEmpty())
                    __builtin_trap();
            }
        }
        if (const auto notice = parser.takeFrameNotice()) {
            // A notice may carry fewer bytes than were received, but not more, and at most 2048.
            if (notice->bytes.size() > 2048 || notice->received < notice->bytes.size())
                __builtin_trap();
        }
        // What waits for more data may not exceed the largest frame any template allows.
        if (parser.pendingSize() > largest)
            __builtin_trap();
    };
    // Seeding from the input's size makes the chunks the same on every run. For 20 input bytes the
    // first step gives 595480765, whose upper half is 9086; 9086 % 19 is 4, so the first chunk is
    // up to 5 bytes.
    quint32 seed = quint32(size);
    for (qsizetype offset = 0; offset < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (seed >> 16) % 19, stream.size() - offset);
        check(parser.frames(stream.mid(offset, length)));
        offset += length;
    }
    check(parser.flush());
    return 0;
}
