// ZLG channel timings from project settings: the model, rates, sample point, flags and the custom
// timing text all come from the input.
#include "comm/can/zlg_timing.h"

#include "fuzz_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Copies through memcpy because data + 4 or data + 8 may not be aligned for a quint32. The value
// has the host's byte order. The caller must make sure that four bytes are there; the 13-byte
// header covers both offsets.
quint32 readU32(const uint8_t *data)
{
    quint32 value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Half of the choices come from the model's own tables, so the accepting paths are reached too.
quint32 pickRate(quint8 choice, quint32 raw)
{
    using namespace tmsl::zlg;
    if (choice & 0x80)
        return raw;
    // Choices 0x40 to 0x7F land here and 0x00 to 0x3F fall through to the classic rates. The
    // modulo keeps the index inside the table.
    if (choice & 0x40)
        return kFdDataRates[choice % std::size(kFdDataRates)];
    return kClassicRates[choice % std::size(kClassicRates)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    // Byte 0 picks the model, 1 holds flags, 2 and 3 choose the rates, 4 to 11 hold two raw rates
    // and 12 the sample point. What follows is the custom timing text, empty for an input of
    // exactly 13 bytes.
    constexpr size_t header = 13;
    if (size < header)
        return 0;
    const zlg::Model &model = zlg::kModels[data[0] % std::size(zlg::kModels)];
    const quint8 flags = data[1];
    CanSettings settings;
    settings.adapter = QStringLiteral("ZLG");
    settings.zlgModel = QString::fromLatin1(model.name);
    settings.bitrate = pickRate(data[2], readU32(data + 4));
    settings.dataBitrate = pickRate(data[3], readU32(data + 8));
    // Without the not-a-number flag, the byte spans 0.0 to 1.0 inclusive: 51 gives 0.2.
    settings.samplePoint = (flags & 0x20) ? std::nan("") : data[12] / 255.0;
    settings.fd = flags & 1;
    settings.zlgStandardTiming = flags & 2;
    const QByteArray bytes(reinterpret_cast<const char *>(data + header), qsizetype(size - header));
    // Latin-1 turns every byte into one character, while UTF-8 also reaches characters above 0xFF.
    settings.customTiming = (flags & 4) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);

    QString error;
    const auto timing = zlg::channelTiming(model, settings, &error);
    check(timing.has_value() == error.isEmpty());
    if (timing) {
        check(!settings.fd || model.timingKind == 2);
        check(timing->registerPair.has_value() == (model.timingKind == 0));
        check(timing->properties.isEmpty() == (model.timingKind == 0));
        if (timing->registerPair) {
            // The pair must decode to a legal timing of at least 8 quanta times prescaler, the 1
            // being the sync segment: brp 1, tseg1 5 and tseg2 2 just pass.
            const CanTiming decoded = zlg::sja1000Timing(*timing->registerPair);
            check(CanBitTiming::check(decoded, CanBitTiming::Sja1000));
            check(decoded.brp * (1 + decoded.tseg1 + decoded.tseg2) >= 8);
        }
        for (const zlg::TimingProperty &property : timing->properties) {
            check(property.value.size() <= zlg::kMaxCustomTimingLength);
            for (const QChar c : property.value)
                check(c.unicode() >= 0x20 && c.unicode() <= 0x7E);
        }
    }

    // The calculator search is cheap enough (at most 8192 timings) to run on every input.
    const double wanted = double(readU32(data + 4) % 1100000);
    // The header bytes serve a second time here. A width of 0 to 5 goes one step past each end of
    // the SJA1000's 1 to 4, and the tolerance runs from -1000 to 10999, so negative ones occur.
    const int sjw = int(data[3] % 6);
    const int tolerance = int(readU32(data + 8) % 12000) - 1000;
    const auto candidates = zlg::sjaTimingCandidates(wanted, settings.samplePoint, sjw, tolerance);
    for (const zlg::SjaTimingCandidate &candidate : candidates) {
        check(candidate.deviation <= tolerance + 1e-9);
        check(candidate.registerPair == CanBitTiming::sja1000Btr(candidate.timing));
        check(CanBitTiming::check(candidate.timing, CanBitTiming::Sja1000));
    }
    zlg::customTimingPlaceholder(model);
    return 0;
}
