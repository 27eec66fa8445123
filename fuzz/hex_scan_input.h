#pragma once

// How the HEX scan fuzz target reads its input: a frame format, then the stream. Shared with the
// tests that replay its corpus, so they see the formats the fuzzer saw.
#include "core/protocol/hex_frame.h"
#include "core/protocol/hex_frame_parser.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace tmsl {

// Reads bytes off the front of the input, with zeros once it is used up.
struct HexScanInput {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    int next() { return at < size ? data[at++] : 0; }
    QByteArray bytes(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out.append(char(next()));
        return out;
    }
    QByteArray rest() const
    {
        return at < size ? QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(size - at)) : QByteArray();
    }
};

// A format whose every setting comes from the input, valid or not.
inline QJsonObject hexScanFormat(HexScanInput &in)
{
    const int flags = in.next();
    QJsonObject config;
    config.insert("header", toHexString(in.bytes(in.next() % 4)));
    config.insert("footer", toHexString(in.bytes(in.next() % 3)));
    if (flags & 1) {
        config.insert("lengthOffset", in.next() % 8);
        config.insert("lengthSize", 1 + in.next() % 2);
        config.insert("lengthCovers", HexOptions::lengthCovers().at(in.next() % 3));
        config.insert("lengthEndian", HexOptions::byteOrders().at(in.next() % 2));
    }
    if (flags & 2)
        config.insert("fixedLength", in.next() % 40);
    config.insert("checksum", HexOptions::checksums().at(in.next() % 6));
    config.insert("checksumStart", in.next() % 4);
    config.insert("checksumEndian", HexOptions::byteOrders().at(in.next() % 2));
    if (flags & 4)
        config.insert("idleTimeout", in.next() % 3 * 100);
    if (flags & 8)
        config.insert("maxFrameLength", 1 + in.next() % 64);
    if (flags & 16) {
        config.insert("matchBytes", toHexString(in.bytes(1 + in.next() % 2)));
        config.insert("matchOffset", in.next() % 6);
    }
    if (flags & 32)
        config.insert("fields", QJsonArray{QJsonArray{"a", in.next() % 6, 2, "uint16"}, QJsonArray{"b", in.next() % 6, 3, "HEX"}});
    if (flags & 64)
        config.insert("header", QJsonValue(in.next())); // unreadable on purpose
    return config;
}

// The matcher of a lone parser, for the full scans run beside it.
inline HexFrameParser::Matcher loneParserMatcher(const HexFrameParser &parser)
{
    return [&parser](QByteArrayView view) -> HexFrameParser::Match {
        switch (matchHexFrame(view, parser.config())) {
        case HexFrameMatch::Complete:
            return {&parser, std::nullopt};
        case HexFrameMatch::TooShort:
            return {nullptr, parser.incompleteTimeout()};
        case HexFrameMatch::Mismatch:
            break;
        }
        return {};
    };
}

} // namespace tmsl
