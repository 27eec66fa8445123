#pragma once

// What each CAN adapter kind can do, bit-rate texts, and the settings of one CAN channel.

#include "core/text/vocabulary.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tmsl {

namespace CanAdapter {

// The capability record of an adapter kind (and ZLG model); forms show their rows by it.
struct Caps {
    bool autoRecover = false;
    bool available = false;
    bool listsChannels = false;
    bool setsBitrate = false;
    bool samplePoint = false;
    bool fd = false;
    bool dataSamplePoint = false;
    bool listenOnly = false;
    bool termination = false;
    bool customTiming = false;
    // 0 when not fixed: channel numbers 0 to 7 are offered.
    int channelCount = 0;
    // Bit-rate texts from the lowest up; empty means the general presets apply.
    QStringList nominalBitrates;
    QStringList dataBitrates;
};

// Compared exactly: "PCAN", "ZLG", "SocketCAN", "虚拟 CAN"; any other text gets the serial-line
// record. The model matters only for "ZLG".
Caps caps(QStringView adapter, QStringView zlgModel);

// "500", "125k", "83.333k", "1M", "1.5M", "1250k": six significant digits at most; "M" only for
// whole multiples of 100000.
QString bitrateText(quint32 bitrate);

// "10k" … "1M", the nine general nominal choices.
QStringList nominalBitratePresets();
// "1M", "2M", "4M", "5M", "8M".
QStringList dataBitratePresets();

} // namespace CanAdapter

namespace CanTransportMode {
// Milliseconds between transport packets unless set: 10 for "GB/T 27930", 0 for "ISO-TP", else 50.
int defaultIntervalMs(QStringView mode);
} // namespace CanTransportMode

// The complete settings of one CAN channel.
struct CanSettings {
    QString adapter;
    QString channel;
    QString zlgModel;
    int zlgDeviceIndex = 0;
    int zlgChannel = 0;
    quint32 bitrate = 500000;
    // Fractions, not percent.
    double samplePoint = 0.875;
    bool fd = false;
    quint32 dataBitrate = 2000000;
    double dataSamplePoint = 0.75;
    bool bitrateSwitch = true;
    QString customTiming;
    bool autoRecover = false;
    bool listenOnly = false;
    bool termination = false;
    QString initialState;
    int initialStateMaxAgeMs = 2000;
    bool zlgStandardTiming = false;
    QString transport;
    QString localAddress;
    std::optional<int> tpIntervalMs;
    QString isoTpPairs = IsoTp::DefaultPairs;
    QString isoTpRole = IsoTpRole::Tester;
    QString isoTpPadding = IsoTpPadding::PadCC;
};

} // namespace tmsl
