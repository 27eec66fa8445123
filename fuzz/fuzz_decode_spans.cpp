// A sample frame decoded into preview rows under a HEX format picked from a few and varied by
// the input; no row may reach past the sample, and the example payload stays within its limit.
#include "core/protocol/hex_frame_parser.h"
#include "fuzz/fuzz_check.h"
#include "widgets/frames/receive_frame_preview_internal.h"

#include <QJsonArray>

#include <cstdint>

using namespace tmsl;

namespace {

// Turns the input into a HEX frame format and a sample: the first bytes pick and vary a seed
// format, and whatever is left is the sample. The parser's verdict on the sample and its first
// record then go into decodeSpans, whose rows are checked against the sample's bounds and for
// their order. The example payload is checked last, from the format alone. The format bytes must
// all be read before the sample is cut, since both use the same position.
QJsonArray field(const QString &name, int offset, int size, const QString &type, const QString &order = {})
{
    QJsonArray out{name, offset, size, type};
    // Without an order the entry has four elements, not five with an empty last one.
    if (!order.isEmpty())
        out.append(order);
    return out;
}

QList<QJsonObject> seedFormats()
{
    // The seeds differ in how a frame ends: a length field, a fixed length, or a footer alone. The
    // third one has two fields with the same name.
    return {
        QJsonObject{{"header", "AA 55"},
                    {"footer", ""},
                    {"lengthOffset", 2},
                    {"checksum", "和校验"},
                    {"fields", QJsonArray{field("flags", 0, 1, "uint8"), field("temperature", 2, 2, "uint16")}}},
        QJsonObject{{"header", "AA"},
                    {"footer", "0D 0A"},
                    {"lengthOffset", 1},
                    {"lengthSize", 2},
                    {"matchBytes", "10 20"},
                    {"matchOffset", 3},
                    {"checksum", "CRC16-Modbus"},
                    {"fields", QJsonArray{field("len", 0, 2, "uint16"), field("id", 2, 2, "HEX"), field("v", 4, 4, "float32")}}},
        QJsonObject{{"header", "7E"}, {"footer", "7E"}, {"fixedLength", 8}, {"checksum", "异或"},
                    {"fields", QJsonArray{field("a", 0, 1, "int8"), field("a", 1, 4, "ASCII")}}},
        QJsonObject{{"header", ""}, {"footer", "55 AA"}, {"matchBytes", "01"}, {"matchOffset", 0},
                    {"fields", QJsonArray{field("x", 1, 2, "int16", "小端(LE)")}}},
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    // Built once and kept across runs; each run changes its own copy of a seed.
    static const QList<QJsonObject> formats = seedFormats();
    size_t at = 0;
    // Past the end of the input this gives 0, so a short input still makes a whole format.
    const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    // A byte is read for an option only if its flag is set, so the flags decide where the sample
    // starts. With first bytes 5 and 17, 5 % 4 picks the second seed, 17 sets bits 1 and 16, the
    // third byte gives lengthSize, the fourth matchOffset, and the sample starts at the fifth.
    QJsonObject json = formats.at(next() % formats.size());
    const int flags = next();
    if (flags & 1)
        json.insert("lengthSize", 1 + next() % 2);
    if (flags & 2)
        json.insert("lengthEndian", HexOptions::byteOrders().at(next() % 2));
    if (flags & 4)
        json.insert("lengthCovers", HexOptions::lengthCovers().at(next() % 3));
    if (flags & 8)
        json.insert("checksum", HexOptions::checksums().at(next() % 6));
    if (flags & 16)
        json.insert("matchOffset", next() % 8);
    if (flags & 32) {
        QJsonArray fields = json.value("fields").toArray();
        // This size hides the parameter only inside the block; next() still compares with the
        // input's length. A byte gives field offsets up to 255, which may lie well past a short
        // sample.
        const int size = 1 + next() % 2;
        fields.append(field(QStringLiteral("f%1").arg(next() % 3), next() % 300, size, size == 1 ? "uint8" : "uint16"));
        json.insert("fields", fields);
    }
    if (flags & 64)
        json.insert("checksumStart", next() % 6);
    if (flags & 128)
        json.insert("maxFrameLength", 4 + next() % 64);
    const std::optional<HexFrameConfig> config = hexFrameConfig(json);
    if (!config)
        return 0;
    const QByteArray sample = at < size ? QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(size - at)) : QByteArray();

    HexFrameParser parser(*config);
    QByteArray computed;
    const HexFrameParser::Issue issue = parser.sampleIssue(sample, &computed);
    check(issue >= HexFrameParser::NoIssue && issue <= HexFrameParser::ChecksumIssue);
    // Whatever the issue, the parser's records of the sample; the rows show them for issue 0 only.
    const QList<Message> messages = parser.parse(sample);
    // A sample without a record is decoded with an empty message.
    const Message message = messages.isEmpty() ? Message() : messages.first();
    for (const bool showConfigured : {false, true}) {
        const QList<DecodedSpan> rows = decodeSpans(*config, sample, message, issue, showConfigured);
        // Offsets may repeat but not fall. Starting at -1 lets rows without bytes carry offset -1,
        // as long as they come before rows with a real one.
        qint64 previous = -1;
        for (const DecodedSpan &row : rows) {
            check(row.span.length >= 0);
            if (row.span.length > 0)
                check(row.span.offset >= 0 && row.span.offset + row.span.length <= sample.size());
            check(row.span.offset >= previous);
            previous = row.span.offset;
            // Only the upper end is checked, so a negative index passes for a row.
            check(row.fieldIndex < config->fields.size());
        }
        if (sample.isEmpty())
            for (const DecodedSpan &row : rows)
                check(row.span.length == 0);
    }
    // No sample and no record, but an issue reported: run only to see that it returns.
    decodeSpans(*config, {}, {}, HexFrameParser::LengthIssue, true);

    const qint64 count = examplePayloadLength(*config);
    const std::optional<QByteArray> payload = examplePayload(*config);
    // The length and the payload must agree: 256 must give a payload, while 257 or a negative
    // count must give none.
    check(payload.has_value() == (count >= 0 && count <= 256));
    if (payload) {
        check(payload->size() <= 256 + 2);
        buildHexFrame(*payload, config->header, config->footer, json);
    }
    return 0;
}
