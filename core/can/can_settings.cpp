#include "core/can/can_settings.h"

#include "core/can/zlg_tables.h"

#include <iterator>

namespace tmsl {

namespace CanAdapter {

namespace {

template <std::size_t N>
QStringList ascendingTexts(const quint32 (&ratesDescending)[N])
{
    QStringList texts;
    texts.reserve(qsizetype(N));
    for (auto it = std::rbegin(ratesDescending); it != std::rend(ratesDescending); ++it)
        texts.append(bitrateText(*it));
    return texts;
}

QString shortNumber(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

Caps caps(QStringView adapter, QStringView zlgModel)
{
    Caps caps;
    if (adapter == Pcan) {
        caps.autoRecover = true;
        caps.listsChannels = true;
        caps.setsBitrate = true;
        caps.samplePoint = true;
        caps.fd = true;
        caps.dataSamplePoint = true;
        caps.listenOnly = true;
        caps.customTiming = true;
    } else if (adapter == Zlg) {
        caps.autoRecover = true;
        caps.setsBitrate = true;
        caps.listenOnly = true;
        caps.fd = true;
        if (const zlg::Model *model = zlg::findModel(zlgModel)) {
            caps.samplePoint = model->timingKind == 0;
            caps.fd = model->timingKind == 2;
            caps.termination = model->termination;
            caps.customTiming = true;
            caps.channelCount = model->channelCount;
            if (model->timingKind == 2) {
                caps.nominalBitrates = ascendingTexts(zlg::kFdArbitrationRates);
                caps.dataBitrates = ascendingTexts(zlg::kFdDataRates);
            } else {
                caps.nominalBitrates = ascendingTexts(zlg::kClassicRates);
            }
        }
    } else if (adapter == SocketCan) {
        caps.autoRecover = true;
        caps.available = true;
        caps.listsChannels = true;
        caps.fd = true;
    } else if (adapter == Virtual) {
        caps.available = true;
        caps.fd = true;
    } else {
        caps.available = true;
        caps.listsChannels = true;
        caps.setsBitrate = true;
        caps.listenOnly = true;
    }
    return caps;
}

QString bitrateText(quint32 bitrate)
{
    if (bitrate < 1000)
        return QString::number(bitrate);
    if (bitrate >= 1000000 && bitrate % 100000 == 0)
        return shortNumber(bitrate / 1e6) + u'M';
    return shortNumber(bitrate / 1e3) + u'k';
}

QStringList nominalBitratePresets()
{
    return {QStringLiteral("10k"),  QStringLiteral("20k"),  QStringLiteral("50k"),
            QStringLiteral("100k"), QStringLiteral("125k"), QStringLiteral("250k"),
            QStringLiteral("500k"), QStringLiteral("800k"), QStringLiteral("1M")};
}

QStringList dataBitratePresets()
{
    return {QStringLiteral("1M"), QStringLiteral("2M"), QStringLiteral("4M"), QStringLiteral("5M"), QStringLiteral("8M")};
}

} // namespace CanAdapter

namespace CanTransportMode {

int defaultIntervalMs(QStringView mode)
{
    if (mode == Gb27930)
        return 10;
    if (mode == IsoTp)
        return 0;
    return 50;
}

} // namespace CanTransportMode

} // namespace tmsl
