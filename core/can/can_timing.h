#pragma once

// CAN bit timing: the search for a controller timing, SJA1000 registers, bit-rate and
// sample-point texts, and custom timing texts with their limit check.

#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

// One bit timing in time quanta; brp below 1 means "no timing".
struct CanTiming {
    int brp = 0;
    int tseg1 = 0;
    int tseg2 = 0;
    int sjw = 0;

    friend bool operator==(const CanTiming &a, const CanTiming &b) = default;
};

// What a controller accepts, and the fewest quanta per bit the search allows.
struct CanTimingLimits {
    int brpMin = 1;
    int brpMax = 1;
    int tseg1Min = 1;
    int tseg1Max = 1;
    int tseg2Min = 1;
    int tseg2Max = 1;
    int sjwMax = 1;
    int minQuanta = 1;
};

namespace CanBitTiming {

inline constexpr CanTimingLimits Sja1000{1, 64, 1, 16, 1, 8, 4, 8};
inline constexpr CanTimingLimits PcanFdNominal{1, 1024, 1, 256, 1, 128, 128, 8};
inline constexpr CanTimingLimits PcanFdData{1, 1024, 1, 32, 1, 16, 16, 5};

struct CustomTiming {
    CanTiming nominal;
    // The CAN FD data phase, when the text gives one.
    std::optional<CanTiming> data;
};

// The best exact timing for the clock, bit rate and sample point (a fraction) within the
// limits, nearest the preferred quanta count; all fields 0 when none fits. At most brpMax steps.
CanTiming compute(quint32 clockHz, quint32 bitrate, double samplePoint, const CanTimingLimits &limits,
                  int preferredQuanta);

// BTR0 in the high byte, BTR1 in the low byte; fields are expected within Sja1000.
quint16 sja1000Btr(const CanTiming &timing);

// "500k", "0.5M", "1.5m" (mega), "500000"; 0 when not a positive number.
int bitrateValue(QStringView text);

// Always percent: "87.5" and "87.5%" give 0.875; 0 unless strictly between 0 and 100.
double samplePointValue(QStringView text);

// BRP, TSEG1, TSEG2 and SJW in this order; the first out of range fails with
// "自定义位时序 %1=%2 超出此适配器的范围 %3–%4".
bool check(const CanTiming &timing, const CanTimingLimits &limits, QString *error = nullptr);

// "BRP,TSEG1,TSEG2,SJW" with an optional "; BRP,TSEG1,TSEG2,SJW" data phase; values are not
// range-checked here. None with the format message otherwise.
std::optional<CustomTiming> parseCustom(QStringView text, QString *error = nullptr);

} // namespace CanBitTiming

} // namespace tmsl
