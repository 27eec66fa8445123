/*
 * Turns a controller clock, bit rate and sample point into CAN bit timings, and reads the texts in
 * which such values are typed. compute tries the prescalers in the limits, keeps the candidates
 * that hit the bit rate without remainder and ranks them with better. The text readers answer 0 or
 * nullopt for input they refuse, so a caller has to test the result before using it. parseCustom
 * only splits and converts; comparing its numbers with a controller's limits is the separate step
 * check. No state is kept between calls.
 */
#include "core/can/can_timing.h"

#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QList>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace tmsl {

namespace CanBitTiming {

namespace {

struct Candidate {
    CanTiming timing;
    // The sample-point error in billionths, kept as an integer so that two equally distant sample
    // points compare as a real tie.
    qint64 error = 0;
    qint64 distance = 0;
    double samplePoint = 0;
};

// Smaller sample-point error, then nearer the preferred quanta, then smaller BRP, then the
// later sample point.
bool better(const Candidate &a, const Candidate &b)
{
    if (a.error != b.error)
        return a.error < b.error;
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.timing.brp != b.timing.brp)
        return a.timing.brp < b.timing.brp;
    return a.samplePoint > b.samplePoint;
}

std::optional<int> readInt(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

CanTiming compute(quint32 clockHz, quint32 bitrate, double samplePoint, const CanTimingLimits &limits,
                  int preferredQuanta)
{
    if (bitrate == 0 || clockHz == 0 || limits.brpMin > limits.brpMax)
        return {};
    // One quantum of every bit is the fixed sync segment, hence the + 1. Sja1000 gives 8 to 25
    // quanta: minQuanta outweighs 1 + 1 + 1, and 16 + 8 + 1 is the top.
    const qint64 lowest = std::max<qint64>(qint64(limits.tseg1Min) + limits.tseg2Min + 1, limits.minQuanta);
    const qint64 highest = qint64(limits.tseg1Max) + limits.tseg2Max + 1;
    std::optional<Candidate> best;
    for (qint64 brp = std::max(limits.brpMin, 1); brp <= limits.brpMax; ++brp) {
        const quint64 divisor = quint64(brp) * bitrate;
        // Only exact divisions count. At 80 MHz and 500 kbit/s, BRP 10 gives 16 quanta, while BRP
        // 3 leaves a remainder and is skipped.
        if (clockHz % divisor != 0)
            continue;
        const qint64 quanta = qint64(clockHz / divisor);
        if (quanta < lowest || quanta > highest)
            continue;
        const double exact = double(quanta) * samplePoint;
        // Tries the whole quantum on either side of the wanted point; the 1e-9 keeps a product
        // such as 14 from slipping to a neighbour through rounding. With 20 quanta and 0.875 the
        // candidates are 17 and 18, both off by 0.025, and better takes the later one, 18.
        const double positions[2] = {std::floor(exact + 1e-9), std::ceil(exact - 1e-9)};
        for (const double position : positions) {
            // Also refuses a sample point that is not a number.
            if (!(position >= 1 && position <= double(quanta)))
                continue;
            const qint64 sample = qint64(position);
            // The sync segment lies before TSEG1, so sampling after quantum 14 of 16 means TSEG1
            // 13 and TSEG2 2.
            const qint64 tseg1 = sample - 1;
            const qint64 tseg2 = quanta - sample;
            if (tseg1 < limits.tseg1Min || tseg1 > limits.tseg1Max || tseg2 < limits.tseg2Min || tseg2 > limits.tseg2Max)
                continue;
            Candidate candidate;
            candidate.timing = CanTiming{int(brp), int(tseg1), int(tseg2), 0};
            candidate.samplePoint = double(sample) / double(quanta);
            candidate.error = std::llround(std::fabs(candidate.samplePoint - samplePoint) * 1e9);
            candidate.distance = std::llabs(quanta - qint64(preferredQuanta));
            if (!best || better(candidate, *best))
                best = candidate;
        }
    }
    if (!best)
        return {};
    CanTiming timing = best->timing;
    // The jump width takes the largest value allowed, but never more than TSEG2, the same bound
    // that check applies.
    timing.sjw = std::min(limits.sjwMax, timing.tseg2);
    return timing;
}

quint16 sja1000Btr(const CanTiming &timing)
{
    // Unsigned, so fields outside the limits (a typed custom timing is checked only after its
    // pair is made) wrap into the byte instead of overflowing.
    const quint32 btr0 = ((quint32(timing.brp) - 1u) + 64u * (quint32(timing.sjw) - 1u)) & 0xFFu;
    const quint32 btr1 = ((quint32(timing.tseg1) - 1u) + 16u * (quint32(timing.tseg2) - 1u)) & 0xFFu;
    // Each field is stored as its value minus one. BRP 10, TSEG1 13, TSEG2 2, SJW 2 give 9 + 64 =
    // 0x49 and 12 + 16 = 0x1C, so 0x491C.
    return quint16(btr0 * 256u + btr1);
}

int bitrateValue(QStringView text)
{
    QStringView number = text.trimmed();
    double multiplier = 1;
    if (number.endsWith(u'k') || number.endsWith(u'K')) {
        multiplier = 1e3;
        number.chop(1);
    } else if (number.endsWith(u'M') || number.endsWith(u'm')) {
        multiplier = 1e6;
        number.chop(1);
    }
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok) * multiplier;
    // Written as !(value > 0) so that NaN is refused too; the upper bound is tested before
    // rounding so that the result fits an int.
    if (!ok || !(value > 0) || value >= double(INT_MAX))
        return 0;
    return int(std::llround(value));
}

double samplePointValue(QStringView text)
{
    QStringView number = text.trimmed();
    if (number.endsWith(u'%'))
        number.chop(1);
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok || !(value > 0 && value < 100))
        return 0;
    return value / 100;
}

bool check(const CanTiming &timing, const CanTimingLimits &limits, QString *error)
{
    // The order decides which field is reported. SJW comes last because its upper bound depends on
    // TSEG2, which has passed its own test by then.
    const struct {
        const char *name;
        int value;
        int low;
        int high;
    } fields[] = {{"BRP", timing.brp, limits.brpMin, limits.brpMax},
                  {"TSEG1", timing.tseg1, limits.tseg1Min, limits.tseg1Max},
                  {"TSEG2", timing.tseg2, limits.tseg2Min, limits.tseg2Max},
                  {"SJW", timing.sjw, 1, std::min(limits.sjwMax, timing.tseg2)}};
    for (const auto &field : fields) {
        if (field.value >= field.low && field.value <= field.high)
            continue;
        if (error) {
            *error = translated("自定义位时序 %1=%2 超出此适配器的范围 %3–%4")
                         .arg(QString::fromLatin1(field.name), QString::number(field.value),
                              QString::number(field.low), QString::number(field.high));
        }
        return false;
    }
    return true;
}

std::optional<CustomTiming> parseCustom(QStringView text, QString *error)
{
    const auto fail = [&]() -> std::optional<CustomTiming> {
        if (error)
            *error = translated("自定义位时序格式错误: %1（应为 BRP,TSEG1,TSEG2,SJW）").arg(quotedInput(text.trimmed()));
        return std::nullopt;
    };
    const QList<QStringView> parts = text.split(u';');
    // Splitting keeps empty parts, so a trailing semicolon yields a second part with one item
    // instead of four and the text is refused.
    if (parts.size() > 2)
        return fail();
    QList<CanTiming> timings;
    for (const QStringView part : parts) {
        const QList<QStringView> items = part.split(u',');
        if (items.size() != 4)
            return fail();
        int values[4] = {};
        for (int i = 0; i < 4; ++i) {
            const auto value = readInt(items.at(i));
            if (!value)
                return fail();
            values[i] = *value;
        }
        timings.append(CanTiming{values[0], values[1], values[2], values[3]});
    }
    CustomTiming custom;
    custom.nominal = timings.at(0);
    if (timings.size() == 2)
        custom.data = timings.at(1);
    return custom;
}

} // namespace CanBitTiming

} // namespace tmsl
