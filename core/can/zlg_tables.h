#pragma once

// The ZLG adapter models and bit-rate tables, shared by the adapter capabilities, the channel
// list checks and the ZLG driver.

#include <QLatin1StringView>
#include <QStringView>

namespace tmsl::zlg {

// One adapter model (a read-only table row).
struct Model {
    // The vendor's model name, compared byte for byte.
    const char *name;
    // The device type number of the zlgcan library's device-open function.
    quint32 deviceType;
    // 0 means no bound: channel indexes are then not checked against the count.
    qint32 channelCount;
    // 0 SJA1000 register timing, 1 the E series' rate codes, 2 CAN FD.
    qint32 timingKind;
    // The adapter can switch bus termination.
    bool termination;
};

inline constexpr Model kModels[] = {
    {"USBCAN-I", 3, 1, 0, false},          {"USBCAN-I+", 3, 1, 0, false},       {"USBCAN-I-mini", 3, 1, 0, false},
    {"USBCAN-II", 4, 2, 0, false},         {"USBCAN-II+", 4, 2, 0, false},      {"USBCAN-E-mini", 20, 1, 1, false},
    {"USBCAN-E-U", 20, 1, 1, false},       {"USBCAN-2E-U", 21, 2, 1, false},    {"USBCAN-4E-U", 31, 4, 1, false},
    {"USBCAN-8E-U", 34, 8, 1, false},      {"USBCANFD-100U-mini", 43, 0, 2, false},
    {"USBCANFD-100U", 42, 1, 2, true},     {"USBCANFD-200U", 41, 2, 2, true},   {"USBCANFD-400U", 76, 4, 2, true},
    {"USBCANFD-800U", 59, 8, 2, true},
};

// Bit rates in bit/s, from the highest down.
inline constexpr quint32 kClassicRates[] = {1000000, 800000, 500000, 250000, 125000, 100000, 50000, 20000, 10000};
inline constexpr quint32 kFdArbitrationRates[] = {1000000, 800000, 500000, 250000, 125000, 100000, 50000};
inline constexpr quint32 kFdDataRates[] = {5000000, 4000000, 2000000, 1000000, 800000,
                                           500000,  250000,  125000,  100000};

// The first row whose name equals the model name exactly; null when the model is not listed.
inline const Model *findModel(QStringView name)
{
    for (const Model &model : kModels) {
        if (name == QLatin1StringView(model.name))
            return &model;
    }
    return nullptr;
}

} // namespace tmsl::zlg
