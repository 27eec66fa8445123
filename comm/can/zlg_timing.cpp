/*
 * Turns the CAN settings of a channel into what its ZLG model takes: an SJA1000 register pair or a
 * set of device properties, each with a label for display. channelTiming trims the custom text and
 * hands over by timing kind to registerTiming or propertyTiming. In both, empty custom text means
 * the rate settings apply, and any other text replaces them once it passes the format checks. A
 * refusal returns no timing and one translated sentence. sjaTimingCandidates stands apart: it
 * searches the SJA1000 settings near a wanted rate and sorts them best first.
 */
#include "comm/can/zlg_timing.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tmsl::zlg {

namespace {

// The timing clock of every SJA1000-based model.
constexpr quint32 kSjaClock = 8000000;
// In bit/s. It bounds computed register timings, the plain-number custom rate and the candidate
// search.
constexpr quint32 kMaxClassicRate = 1000000;

// The high byte of registerPair is BTR0 and the low byte BTR1. 0x001C decodes to BRP 1, TSEG1 13
// and TSEG2 2: 16 quanta at 8 MHz give 500 kbit/s, sampled at 14/16 = 87.5 %.
struct StandardBtr {
    quint32 bitRate;
    quint16 registerPair;
};

// The register pairs the vendor's own tools use for the usual rates (sample point 87.5 % up to
// 500k, 75 % and 80 % above).
constexpr StandardBtr standardBtr[] = {
    {10000, 0x311C},  {20000, 0x181C},  {50000, 0x091C},  {100000, 0x041C},  {125000, 0x031C},
    {250000, 0x011C}, {500000, 0x001C}, {800000, 0x0016}, {1000000, 0x0014},
};

// Translations are looked up under the context "ZlgTiming"; with another context the existing
// entries would no longer be found.
QString tr(const char *text)
{
    return QCoreApplication::translate("ZlgTiming", text);
}

// Returns the empty result so that a caller can report and leave in one statement; error may be
// null.
std::optional<ChannelTiming> fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

// Exact comparison: a rate between two listed ones is not rounded to either.
template <std::size_t N>
bool listed(const quint32 (&rates)[N], quint32 rate)
{
    return std::find(std::begin(rates), std::end(rates), rate) != std::end(rates);
}

// Bit length in time quanta; the 1 is the sync segment, which the fields do not store.
int quantaOf(const CanTiming &timing)
{
    return 1 + timing.tseg1 + timing.tseg2;
}

// A match that covers the whole text; QRegularExpression's "$" would also accept a final newline.
QRegularExpressionMatch wholeMatch(const QRegularExpression &pattern, const QString &text)
{
    QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch() && match.capturedStart(0) == 0 && match.capturedLength(0) == text.size())
        return match;
    return {};
}

// Two bytes of one or two hex digits, with or without "0x": "00,1C" and "0x0, 0x1c" both match.
// The digit limit keeps each value within 0xFF. The pattern is built once and then shared.
const QRegularExpression &registerPairPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*((?:0[xX])?[0-9a-fA-F]{1,2})\s*,\s*((?:0[xX])?[0-9a-fA-F]{1,2})\s*$)"));
    return pattern;
}

// Group 1 is the first rate with its sample point, group 2 an optional second one, group 3 the
// words inside the last parentheses. "500Kbps(87.5%),(00,1C)" gives "500Kbps(87.5%),", nothing and
// "00,1C".
const QRegularExpression &calculatorPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]+(?:\.[0-9]+)?\s*[kKmM]?[bB][pP][sS]\s*\(\s*[0-9]+(?:\.[0-9]+)?%\s*\)\s*,\s*))"
        R"((?:([0-9]+(?:\.[0-9]+)?\s*[kKmM]?[bB][pP][sS]\s*\(\s*[0-9]+(?:\.[0-9]+)?%\s*\)\s*,\s*))?)"
        R"(\(\s*((?:0[xX])?[0-9a-fA-F]{1,8}(?:\s*,\s*(?:0[xX])?[0-9a-fA-F]{1,8})*)\s*\)$)"));
    return pattern;
}

// Whether a text is a vendor calculator result of the expected shape: rates with sample points,
// then the register words in parentheses.
bool calculatorString(const QString &text, bool withDataPhase, int words)
{
    const QRegularExpressionMatch match = wholeMatch(calculatorPattern(), text);
    if (!match.hasMatch())
        return false;
    // An absent second rate has length 0. The text is refused both when a needed data rate is
    // missing and when one is given but not wanted.
    if ((match.capturedLength(2) > 0) != withDataPhase)
        return false;
    return match.captured(3).split(u',', Qt::KeepEmptyParts).size() == words;
}

// Expects text captured by registerPairPattern, so the conversion result is not checked.
int hexByte(QStringView text)
{
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        text = text.mid(2);
    return text.toInt(nullptr, 16);
}

QString registerLabel(const CanTiming &timing, quint16 registerPair)
{
    const int quanta = quantaOf(timing);
    // Divides by BRP times quanta, so both must be positive; registerTiming sees to that before
    // calling. The division drops the fraction: BRP 3 with 16 quanta gives 166666.
    const quint32 rate = kSjaClock / quint32(timing.brp * quanta);
    // The sample point lies after the sync segment and TSEG1, hence + 1. Two decimals are always
    // printed, so trimming zeros stops at the point: "87.50" becomes "87.5", and "80.00" becomes
    // "80", not "8".
    QString percent = QString::number(double(timing.tseg1 + 1) * 100.0 / quanta, 'f', 2);
    while (percent.endsWith(u'0'))
        percent.chop(1);
    if (percent.endsWith(u'.'))
        percent.chop(1);
    const auto hex = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("%1 · %2% · BTR %3,%4")
        .arg(CanAdapter::bitrateText(rate), percent, hex(registerPair >> 8), hex(registerPair & 0xFF));
}

// Timing kind 0: a register pair from the standard table, the sample point or the custom text.
std::optional<ChannelTiming> registerTiming(const CanSettings &settings, const QString &custom, QString *error)
{
    CanTiming timing;
    quint16 registerPair = 0;
    if (custom.isEmpty() && settings.zlgStandardTiming) {
        const auto row = std::find_if(std::begin(standardBtr), std::end(standardBtr),
                                      [&](const StandardBtr &entry) { return entry.bitRate == settings.bitrate; });
        if (row == std::end(standardBtr))
            return fail(error, tr("%1 不支持波特率 %2").arg(settings.zlgModel, CanAdapter::bitrateText(settings.bitrate)));
        // The pair is fixed by the table and only decoded to build the label.
        registerPair = row->registerPair;
        timing = sja1000Timing(registerPair);
    } else if (custom.isEmpty()) {
        // isfinite is tested first because each comparison with NaN is false and would let it
        // through.
        const double samplePoint = settings.samplePoint;
        if (!std::isfinite(samplePoint) || samplePoint <= 0 || samplePoint >= 1 || settings.bitrate < 1
            || settings.bitrate > kMaxClassicRate)
            return fail(error, tr("ZLG 波特率或采样点无效"));
        timing = CanBitTiming::compute(kSjaClock, settings.bitrate, samplePoint, CanBitTiming::Sja1000, 16);
        // A BRP below 1 is taken as no solution; without this exit registerLabel would divide by
        // zero.
        if (timing.brp < 1)
            return fail(error, tr("此适配器无法实现波特率 %1").arg(CanAdapter::bitrateText(settings.bitrate)));
        // Must be set before the pair is encoded, since the jump width is part of BTR0.
        timing.sjw = 1;
        registerPair = CanBitTiming::sja1000Btr(timing);
    } else {
        QString text = custom;
        // A calculator result ends in the register pair: "500Kbps(87.5%),(00,1C)".
        if (calculatorString(custom, false, 2))
            text = custom.mid(custom.lastIndexOf(u'('));
        // Removes the parentheses left from a calculator result; a typed "(00,1C)" is accepted the
        // same way.
        if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')'))
            text = text.mid(1, text.size() - 2);
        // The pair form is tried first. It allows exactly two fields, so "1,13,2,1" does not match
        // and goes on to parseCustom.
        if (const QRegularExpressionMatch pair = wholeMatch(registerPairPattern(), text); pair.hasMatch()) {
            registerPair = quint16(hexByte(pair.capturedView(1)) * 256 + hexByte(pair.capturedView(2)));
            timing = sja1000Timing(registerPair);
        } else {
            // Parses the full custom text, not the shortened one.
            const auto parsed = CanBitTiming::parseCustom(custom);
            if (!parsed)
                return fail(error, tr("ZLG 位时序格式无效：请填 BTR0,BTR1、BRP,TSEG1,TSEG2,SJW 或 ZCANPRO 结果"));
            if (parsed->data)
                return fail(error, tr("此 ZLG 型号只有经典 CAN 位时序，不能填写数据域"));
            timing = parsed->nominal;
            // Out-of-range fields are refused below, before the pair is used.
            registerPair = CanBitTiming::sja1000Btr(timing);
        }
        // Both typed forms pass this check; its own message is handed on unchanged.
        QString limitError;
        if (!CanBitTiming::check(timing, CanBitTiming::Sja1000, &limitError))
            return fail(error, limitError);
        // Fewer than 8 clocks a bit would be above 1 Mbit/s at 8 MHz.
        if (qint64(timing.brp) * quantaOf(timing) < 8)
            return fail(error, tr("ZLG 经典 CAN 自定义波特率不能超过 1M"));
    }
    // The properties stay empty: this timing kind is carried by the register pair alone.
    ChannelTiming result;
    result.registerPair = registerPair;
    result.label = registerLabel(timing, registerPair);
    return result;
}

// Timing kinds 1 and 2: device properties from the rate tables or the vendor calculator text.
std::optional<ChannelTiming> propertyTiming(const Model &model, const CanSettings &settings, const QString &custom,
                                            QString *error)
{
    const bool fdModel = model.timingKind == 2;
    ChannelTiming result;
    if (custom.isEmpty()) {
        // FD models and classic models have separate rate tables, so a rate may be valid for one
        // and refused for the other.
        const bool rateListed = fdModel ? listed(kFdArbitrationRates, settings.bitrate)
                                        : listed(kClassicRates, settings.bitrate);
        if (!rateListed)
            return fail(error, tr("%1 不支持波特率 %2").arg(settings.zlgModel, CanAdapter::bitrateText(settings.bitrate)));
        // The data rate is held to its table only when FD is on.
        if (fdModel && settings.fd && !listed(kFdDataRates, settings.dataBitrate))
            return fail(error,
                        tr("%1 不支持数据域波特率 %2").arg(settings.zlgModel, CanAdapter::bitrateText(settings.dataBitrate)));
        if (fdModel) {
            result.properties = {{kFdArbitrationBaudRate, QString::number(settings.bitrate)},
                                 {kFdDataBaudRate, QString::number(settings.dataBitrate)}};
        } else {
            result.properties = {{kBaudRate, QString::number(settings.bitrate)}};
        }
        result.label = CanAdapter::bitrateText(settings.bitrate);
        // channelTiming has already refused FD for other kinds, so only an FD model gets the
        // "arbitration/data" form.
        if (settings.fd)
            result.label += u'/' + CanAdapter::bitrateText(settings.dataBitrate);
        return result;
    }

    // The text goes to the device as it is, so only short printable ASCII is let through.
    const bool printable = std::all_of(custom.cbegin(), custom.cend(),
                                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
    // A tab or line break is refused here, although the calculator pattern would take it as white
    // space.
    if (custom.size() > kMaxCustomTimingLength || !printable)
        return fail(error, tr("ZLG 自定义位时序格式无效，请粘贴此型号的 ZCANPRO 完整计算结果"));

    if (model.deviceType == 31) {
        // This model takes a plain number instead of a calculator result. The digits are checked
        // before converting, so a sign or an inner space is refused; a number too large for the
        // conversion leaves ok false.
        const bool digits = std::all_of(custom.cbegin(), custom.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        const qulonglong rate = digits ? custom.toULongLong(&ok, 10) : 0;
        if (!ok || rate < 1 || rate > kMaxClassicRate)
            return fail(error, tr("USBCAN-4E-U 自定义位时序须为 1–1000000 的十进制波特率（bps）"));
        result.label = CanAdapter::bitrateText(quint32(rate));
    } else {
        // The number of register words in the calculator text depends on the device type. Type 59
        // is tested before the general FD case, so its 8 words take priority over 3.
        int words = 1;
        if (model.deviceType == 59)
            words = 8;
        else if (fdModel)
            words = 3;
        else if (model.deviceType == 34)
            words = 2;
        if (!calculatorString(custom, fdModel, words))
            return fail(error,
                        tr("ZLG 自定义位时序格式与 %1 不符，请粘贴此型号的 ZCANPRO 完整计算结果").arg(settings.zlgModel));
        // The last "(" opens the register words, so everything before it is the rate part.
        // "500Kbps(80%),2Mbps(80%),(...)" leaves "500Kbps(80%),2Mbps(80%)" once the final comma is
        // cut.
        QString label = custom.left(custom.lastIndexOf(u'(')).trimmed();
        if (label.endsWith(u','))
            label.chop(1);
        result.label = label;
    }
    // Passes on the trimmed text itself; the label is for display only.
    result.properties = {{kCustomBaudRate, custom}};
    return result;
}

} // namespace

// Undoes the SJA1000 register layout, in which each field is stored as its value minus one. BTR0
// holds BRP in its low six bits and SJW in the top two; BTR1 holds TSEG1 in its low four and TSEG2
// in the next three. The top bit of BTR1, the sampling mode, is dropped.
CanTiming sja1000Timing(quint16 registerPair)
{
    const int btr0 = registerPair >> 8;
    const int btr1 = registerPair & 0xFF;
    // 0x031C gives BRP 4, TSEG1 13, TSEG2 2 and SJW 1: 8 MHz / (4 * 16) = 125 kbit/s.
    return CanTiming{(btr0 & 0x3F) + 1, (btr1 & 0x0F) + 1, ((btr1 >> 4) & 0x07) + 1, (btr0 >> 6) + 1};
}

std::optional<ChannelTiming> channelTiming(const Model &model, const CanSettings &settings, QString *error)
{
    if (settings.fd && model.timingKind != 2)
        return fail(error, tr("%1 不支持 CAN FD").arg(settings.zlgModel));
    // Trimmed before the choice below, so text of blanks alone counts as empty.
    const QString custom = settings.customTiming.trimmed();
    if (model.timingKind == 0)
        return registerTiming(settings, custom, error);
    return propertyTiming(model, settings, custom, error);
}

QList<SjaTimingCandidate> sjaTimingCandidates(double bitRate, double samplePoint, int sjw, int tolerancePpm)
{
    QList<SjaTimingCandidate> candidates;
    // Also keeps the deviation below from dividing by zero. The tolerance is in parts per million,
    // so 10000 is 1 %. Out-of-range input gives an empty list without an error.
    if (!std::isfinite(bitRate) || bitRate < 1 || bitRate > kMaxClassicRate || !std::isfinite(samplePoint)
        || samplePoint <= 0 || samplePoint >= 1 || sjw < 1 || sjw > 4 || tolerancePpm < 0 || tolerancePpm > 10000)
        return candidates;
    const CanTimingLimits &limits = CanBitTiming::Sja1000;
    for (int brp = limits.brpMin; brp <= limits.brpMax; ++brp) {
        for (int tseg1 = limits.tseg1Min; tseg1 <= limits.tseg1Max; ++tseg1) {
            // Starts at sjw because the jump width must not exceed the second phase segment.
            for (int tseg2 = sjw; tseg2 <= limits.tseg2Max; ++tseg2) {
                const int quanta = 1 + tseg1 + tseg2;
                if (quanta < limits.minQuanta)
                    continue;
                const double rate = double(kSjaClock) / double(brp * quanta);
                if (rate > kMaxClassicRate)
                    continue;
                // Relative to the wanted rate. For 83333 bit/s, BRP 6 with 16 quanta gives
                // 83333.33, about 4 ppm off: kept at a tolerance of 5, dropped at 3.
                const double deviation = std::fabs(rate - bitRate) / bitRate * 1e6;
                // The margin keeps exact rates that rounding puts a hair outside a zero tolerance.
                if (deviation > tolerancePpm + 1e-9)
                    continue;
                SjaTimingCandidate candidate;
                candidate.timing = CanTiming{brp, tseg1, tseg2, sjw};
                candidate.registerPair = CanBitTiming::sja1000Btr(candidate.timing);
                candidate.bitRate = rate;
                candidate.deviation = deviation;
                candidates.append(candidate);
            }
        }
    }
    // The first two keys are rounded to integers, so values that differ only by floating-point
    // noise compare equal and the next key decides.
    struct Keys {
        qint64 deviation;
        qint64 sampleDistance;
        int quantaDistance;
        int brp;
        double samplePoint;
    };
    const auto keysOf = [samplePoint](const SjaTimingCandidate &candidate) {
        const int quanta = quantaOf(candidate.timing);
        const double achieved = double(candidate.timing.tseg1 + 1) / quanta;
        // Of settings otherwise equal, the one nearest 16 quanta is preferred. For 100 kbit/s at
        // 75 %, BRP 5 with 16 quanta (12/16) and BRP 4 with 20 (15/20) tie on rate and sample
        // point, and the first wins.
        return Keys{std::llround(candidate.deviation * 1e6), std::llround(std::fabs(achieved - samplePoint) * 1e9),
                    std::abs(quanta - 16), candidate.timing.brp, achieved};
    };
    std::sort(candidates.begin(), candidates.end(), [&](const SjaTimingCandidate &a, const SjaTimingCandidate &b) {
        const Keys x = keysOf(a);
        const Keys y = keysOf(b);
        if (x.deviation != y.deviation)
            return x.deviation < y.deviation;
        if (x.sampleDistance != y.sampleDistance)
            return x.sampleDistance < y.sampleDistance;
        if (x.quantaDistance != y.quantaDistance)
            return x.quantaDistance < y.quantaDistance;
        if (x.brp != y.brp)
            return x.brp < y.brp;
        // The last tie is between sample points equally far on either side: for 84.375 % at 16
        // quanta, 87.5 % goes before 81.25 %.
        return x.samplePoint > y.samplePoint;
    });
    return candidates;
}

QString customTimingPlaceholder(const Model &model)
{
    // Both forms describe the same timing: 00,1C decodes to BRP 1, TSEG1 13, TSEG2 2, SJW 1.
    if (model.timingKind == 0)
        return QStringLiteral("00,1C / 1,13,2,1");
    // Matches the plain decimal rate that propertyTiming demands for this device type.
    if (model.deviceType == 31)
        return QStringLiteral("200000");
    return tr("粘贴此型号的 ZCANPRO 计算结果");
}

} // namespace tmsl::zlg
