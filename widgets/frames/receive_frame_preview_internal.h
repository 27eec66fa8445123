// Internals of the receive preview, open only to its tests and fuzz target.
#pragma once

#include "core/protocol/hex_frame.h"
#include "core/protocol/hex_frame_parser.h"
#include "core/protocol/message.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tmsl {

// One row of a decoded sample frame: its bytes, the "type" and "decoded value" texts, and the
// template field it stands for (fieldIndex -1 for header, length, command bytes, checksum, footer).
struct DecodedSpan {
    FrameByteSpan span;
    QString typeText;
    QString valueText;
    int fieldIndex = -1;
    int fieldLength = 0;
    QString fieldName;
};

// The parts of sample under config, sorted by offset (stable). A sample is decodable for issue 0
// or 6; configured fields are listed without bytes when showConfigured is set or it is not.
QList<DecodedSpan> decodeSpans(const HexFrameConfig &config, const QByteArray &sample, const Message &message,
                               HexFrameParser::Issue issue, bool showConfigured);

// Payload length of the example frame of config: the fixed length minus header, footer and
// checksum, else enough to hold the length field position, checksum start, fields and command
// bytes (at least 3). May be negative; callers make no example outside 0..256.
qint64 examplePayloadLength(const HexFrameConfig &config);
// The example's data bytes (1, 2, 3, ... with the command bytes in place, length field left out),
// none when its length is outside 0..256.
std::optional<QByteArray> examplePayload(const HexFrameConfig &config);

} // namespace tmsl
