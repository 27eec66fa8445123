// A channel's initial-state mapping as a project gives it, fed received frames, asked to fill
// command payloads and rewritten after a signal rename. Input: the mapping text, a NUL byte, then
// records of a received frame and a payload to fill:
//   flags (1: FD, 2: extended, 4: ISO-TP, 8: reassembled, 16: remote, 32: error, 64: negative
//   time), identifier choice, frame length (2 bytes), the frame bytes, the payload length, the
//   payload bytes, now and maximum age (one byte each, in tens of milliseconds around the frame).
#include "comm/can/can_initial_state.h"

#include "core/can/can_signal_set.h"
#include "core/can/dbc.h"

#include "fuzz_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Both messages carry Mode, Speed and Lamp, but at other bits and partly in the other byte order.
// Speed fills bytes 1 and 2 low byte first in message 256 (0x100), and bytes 2 and 3 high byte
// first in message 512 (0x200), so a mapping between them can't be a plain copy of bytes.
const char kInitialStateDbc[] = "VERSION \"\"\n\nBU_: Panel Device\n\n"
                                "BO_ 256 HMI: 8 Panel\n"
                                " SG_ Mode : 0|4@1+ (1,0) [0|15] \"\" Device\n"
                                " SG_ Speed : 8|16@1+ (0.1,0) [0|6553.5] \"km/h\" Device\n"
                                " SG_ Lamp : 24|1@1+ (1,0) [0|1] \"\" Device\n\n"
                                "BO_ 512 IO: 8 Device\n"
                                " SG_ Speed : 23|16@0+ (0.1,0) [0|6553.5] \"km/h\" Panel\n"
                                " SG_ Mode : 4|4@1+ (1,0) [0|15] \"\" Panel\n"
                                " SG_ Lamp : 39|1@0+ (1,0) [0|1] \"\" Panel\n";

// Bits 64 to 79 lie in bytes 8 and 9, so the two pressures need a frame longer than the 8 bytes of
// classic CAN. Wide starts at the lowest bit of byte 0 in Motorola order and so touches nine bytes
// (0 to 8), while WideFb with the same length fits bytes 0 to 7.
const char kInitialStateInline[] = "0x18FF0202 PressureSet : 64|16@1+ (1,0) [0|65535] \"kPa\"\n"
                                   "0x18FF0101 Pressure : 64|16@1+ (1,0) [0|65535] \"kPa\"\n"
                                   "0x300 Label : 0|32@1a (1,0) [0|0] \"\"\n"
                                   "0x301 LabelFb : 16|32@1a (1,0) [0|0] \"\"\n"
                                   "0x302 Wide : 0|64@0- (1,0) [0|0] \"\"\n"
                                   "0x303 WideFb : 7|64@0- (1,0) [0|0] \"\"\n";

tmsl::CanSignalSet initialStateSet(bool renamed)
{
    QByteArray dbc(kInitialStateDbc);
    QString inlineText = QString::fromUtf8(kInitialStateInline);
    // The search texts include the start bit or the identifier, so just one signal is hit: Mode at
    // bit 4 of message 512 and not the one at bit 0 of message 256. A text that no longer matches
    // is skipped silently, so edits to the tables above must be repeated here.
    if (renamed) {
        dbc.replace(" SG_ Mode : 4|4@1+", " SG_ IOMode : 4|4@1+");
        inlineText.replace(QStringLiteral("0x301 LabelFb"), QStringLiteral("0x301 Text"));
    }
    auto database = tmsl::Dbc::parse(dbc);
    check(database.has_value());
    auto set = tmsl::CanSignalSet::build(std::make_shared<const tmsl::CanDatabase>(std::move(*database)), inlineText);
    check(set.has_value());
    return *set;
}

// Borrows the input and never moves "at" past "size"; the subtraction in bytes() relies on that,
// as it would wrap otherwise.
struct InitialStateReader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    // Gives 0 once the input is used up, so a record cut short is completed with zeros instead of
    // being dropped.
    quint8 byte() { return at < size ? data[at++] : 0; }
    QByteArray bytes(size_t count)
    {
        count = std::min(count, size - at);
        QByteArray result(reinterpret_cast<const char *>(data + at), qsizetype(count));
        at += count;
        return result;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    // Both sets are built on the first input and shared by later runs, which is sound because they
    // are const.
    static const CanSignalSet oldSet = initialStateSet(false);
    static const CanSignalSet newSet = initialStateSet(true);
    // Keys are the message identifier in hex and the old name, values the new name. The entries
    // must agree with the renames made in initialStateSet().
    static const QHash<QString, QString> changes{{QStringLiteral("0x200.Mode"), QStringLiteral("IOMode")},
                                                 {QStringLiteral("0x301.LabelFb"), QStringLiteral("Text")}};

    // Without a NUL byte the whole input is mapping text; the reader then starts at the end and no
    // record is run.
    const uint8_t *end = static_cast<const uint8_t *>(memchr(data, 0, size));
    const size_t textSize = end ? size_t(end - data) : size;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(textSize));

    // Runs before build() so that texts which build() turns down are migrated too; the result
    // isn't looked at.
    CanInitialState::migrateSignalMapping(oldSet, newSet, text, changes);
    auto built = CanInitialState::build(oldSet, text);
    if (!built)
        return 0;
    CanInitialState state = std::move(*built);
    QList<CanId> ids;
    // A key holds the identifier in its low 32 bits and the extended flag above them: 0x118FF0101
    // gives identifier 0x18FF0101, extended.
    for (const quint64 key : state.sources().keys())
        ids.append(CanId{quint32(key), bool(key >> 32)});
    for (const quint64 key : state.rules().keys())
        ids.append(CanId{quint32(key), bool(key >> 32)});
    // Neither signal set defines this identifier. It also keeps the list from being empty, which
    // the modulo by ids.size() below depends on.
    ids.append(CanId{0x7FF, false});

    InitialStateReader reader{data, size, end ? textSize + 1 : size};
    qint64 clock = 0;
    while (reader.more()) {
        const quint8 flags = reader.byte();
        const CanId chosen = ids.at(reader.byte() % ids.size());
        CanFrame frame;
        frame.id = chosen.value;
        // Flag 2 flips the format rather than setting it, so the same number also arrives in the
        // format that the mapping doesn't name.
        frame.extended = (flags & 2) ? !chosen.extended : chosen.extended;
        frame.fd = flags & 1;
        frame.isoTp = flags & 4;
        frame.transportFrames = (flags & 8) ? 2 : 0;
        frame.remote = flags & 16;
        frame.error = flags & 32;
        // Limits the length to 0 to 16999, so 20000 becomes 3000. It may still exceed what is left
        // of the input; bytes() then shortens the frame.
        const size_t frameLength = (size_t(reader.byte()) << 8 | reader.byte()) % 17000;
        frame.data = reader.bytes(frameLength);
        // The first frame is at 10 ms and each later one 10 ms on; with flag 64 the time is
        // negated and runs backwards from record to record.
        clock += 10;
        state.observe(frame, (flags & 64) ? -clock : clock);

        const CanId target = ids.at(reader.byte() % ids.size());
        const QByteArray before = reader.bytes(reader.byte());
        // Ranges from 1280 ms before the clock to 1270 ms after it, so the payload may be asked
        // for before its frame arrived. A byte of 128 means the clock itself.
        const qint64 now = clock + (qint64(reader.byte()) - 128) * 10;
        const qint64 maxAge = qint64(reader.byte()) * 10;
        QByteArray payload = before;
        QString error;
        // A refusal must leave the payload as it was and say why; a half-filled payload would fail
        // here.
        if (!state.initialize(target, payload, now, maxAge, &error)) {
            check(payload == before && !error.isEmpty());
            continue;
        }
        check(payload.size() == before.size());
        // A target without a rule gets a default rule from value(). Bytes past the end of the mask
        // count as 0 below, so no bit there may change.
        const QByteArray used = state.rules().value(canIdKey(target)).usedBits;
        for (qsizetype i = 0; i < payload.size(); ++i) {
            const char allowed = i < used.size() ? used.at(i) : char(0);
            // XOR leaves the changed bits, and the inverted mask keeps those outside the rule.
            // From 0x0F to 0x3F the change is 0x30: mask 0xF0 leaves 0 and passes, mask 0x10
            // leaves 0x20 and stops the run.
            check(((payload.at(i) ^ before.at(i)) & ~allowed) == 0);
        }
    }
    state.clearReceived();
    return 0;
}
