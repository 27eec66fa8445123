#pragma once

// What a ZLG channel's settings become on the device: an SJA1000 register pair for the older
// models or named device properties for the newer ones, with a short label for display; and the
// SJA1000 timings near a wanted bit rate for the timing calculator.
//
// Everything here is pure apart from two patterns compiled once, so it may run on the GUI thread
// and on CAN session threads at the same time.

#include "core/can/can_settings.h"
#include "core/can/can_timing.h"
#include "core/can/zlg_tables.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tmsl::zlg {

// Device property keys.
inline constexpr char kBaudRate[] = "baud_rate";
inline constexpr char kFdArbitrationBaudRate[] = "canfd_abit_baud_rate";
inline constexpr char kFdDataBaudRate[] = "canfd_dbit_baud_rate";
inline constexpr char kCustomBaudRate[] = "baud_rate_custom";

// Custom timing texts longer than this never reach a device.
inline constexpr int kMaxCustomTimingLength = 512;

// One device value to set.
struct TimingProperty {
    QByteArray key;
    QString value;

    friend bool operator==(const TimingProperty &a, const TimingProperty &b) = default;
};

// The timing of one channel.
struct ChannelTiming {
    // BTR0 in the high byte, BTR1 in the low byte; present for timing kind 0 only.
    std::optional<quint16> registerPair;
    // Device values to set in this order; empty for timing kind 0.
    QList<TimingProperty> properties;
    QString label;
};

// One timing offered by the calculator.
struct SjaTimingCandidate {
    CanTiming timing;
    quint16 registerPair = 0;
    // Achieved bit rate in bit/s.
    double bitRate = 0;
    // Distance from the wanted bit rate in parts per million.
    double deviation = 0;
};

// BRP, SJW, TSEG1 and TSEG2 of a register pair (BTR0 high); bit 7 of BTR1 (triple sampling) is
// ignored. Every pair decodes within the SJA1000 field ranges, but SJW may exceed TSEG2.
CanTiming sja1000Timing(quint16 registerPair);

// The timing of a channel of this model from its bit rates, sample point, device-standard flag,
// FD flag and custom timing text (the model name of the settings is used only in messages).
// None on failure, with one translated sentence in error when given. A result carries a register
// pair exactly for timing kind 0, and then one that passes CanBitTiming::check against Sja1000 and
// gives at most 1 Mbit/s; a custom text reaches a property only as printable ASCII of at most
// kMaxCustomTimingLength characters. FD succeeds only on timing kind 2.
std::optional<ChannelTiming> channelTiming(const Model &model, const CanSettings &settings,
                                           QString *error = nullptr);

// SJA1000 timings at an 8 MHz clock within tolerancePpm of the wanted bit rate, best first (least
// deviation, then nearest sample point, nearest 16 quanta, smaller BRP, later sample point).
// Empty unless 1 <= bitRate <= 1000000, 0 < samplePoint < 1, 1 <= sjw <= 4 and
// 0 <= tolerancePpm <= 10000. Visits at most 64 × 16 × 8 timings.
QList<SjaTimingCandidate> sjaTimingCandidates(double bitRate, double samplePoint, int sjw, int tolerancePpm);

// The placeholder of the custom-timing field for this model.
QString customTimingPlaceholder(const Model &model);

} // namespace tmsl::zlg
