/*
 * Converts between CAN payload bytes and signal values, and parses and writes the text form of
 * signal definitions. A definition line goes through a fast scanner, with a regular expression as
 * fallback, and the parts are then turned into a CanSignalDef that has to pass validate before it
 * is handed out. Reading goes from rawBits through sign extension to factor and offset; writing
 * goes the other way and ends in putRawBits, which also marks the written bits in a mask. ASCII
 * signals skip the raw integer and copy whole bytes. The bit routines do little checking
 * themselves, so callers run fits or validate first. Failures come back as an empty result or
 * false, with a translated message in the error argument.
 */
#include "core/can/can_signal.h"

#include "core/text/error_text.h"
#include "core/can/signal_body.h"
#include "core/text/hex_digit.h"
#include "core/text/plain_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace tmsl {

namespace {

// The last bit of 4096 bytes: 4096 * 8 - 1. It agrees with the payload size that validate passes
// to fits.
constexpr int kMaxStartBit = 32767;
// 255 bytes of 8 bits, the upper length named in the ASCII message of validate.
constexpr int kMaxAsciiBits = 2040;
// Stays below 2^63, about 9.22e18, so a double under this limit can be cast to qint64 without
// leaving its range.
constexpr double kExactLimit = 9e18;

// All ones in the low bits; built without shifting by 64.
quint64 lowMask(int bits)
{
    if (bits <= 0)
        return 0;
    if (bits >= 64)
        return ~quint64(0);
    return (quint64(1) << bits) - 1;
}

// Tells whether a factor or offset can take part in 64-bit integer arithmetic. NaN and infinity
// fail the first test, 0.5 the second, 1e19 the third.
bool isExactWhole(double value)
{
    return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kExactLimit;
}

QString invalidValueMessage(const QString &name, const QString &value)
{
    return translated("信号 %1 的值无效: %2").arg(quotedInput(name), quotedInput(value));
}

QString outOfRangeMessage(const QString &name, const QString &value)
{
    return translated("信号 %1 的值 %2 超出范围").arg(quotedInput(name), quotedInput(value));
}

// Gives the shortest text that reads back as the same double, so 0.1 is written as "0.1" and a
// saved definition keeps its numbers.
QString shortestNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Strict unsigned 64-bit hex: digits only, no sign or blank, overflow refused.
std::optional<quint64> readHex64(QStringView digits)
{
    // A bare "0x" arrives here as an empty text and is refused instead of reading as 0.
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigitValue(c.unicode());
        // The top four bits are tested before the shift, because the shift would push them out.
        // Leading zeros never set them, so a text of more than 16 digits still passes while its
        // value fits 64 bits.
        if (digit < 0 || (value >> 60) != 0)
            return std::nullopt;
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

// Number of bytes a payload needs to hold the whole signal. A Motorola start bit is the most
// significant bit and the signal runs down from it, so the unused lead counts from bit 7;
// otherwise it counts from bit 0. Motorola with start 3 and length 8: lead is 7 - 3 = 4, and 0 +
// (4 + 8 + 7) / 8 gives 2 bytes. The sums use 64 bits so that extreme field values cannot overflow
// an int.
int CanSignalDef::bytesNeeded() const
{
    const qint64 start = startBit;
    const qint64 inByte = start % 8;
    const qint64 lead = motorola ? 7 - inByte : inByte;
    const qint64 bytes = start / 8 + (lead + qint64(length) + 7) / 8;
    return int(std::clamp<qint64>(bytes, INT_MIN, INT_MAX));
}

// The gate before any bit access: decode, valueText and the payload form of encode call it first.
// It checks position and size, not whether the length suits the value type; validate does that.
bool CanSignalDef::fits(qint64 payloadLength) const
{
    const int maxLength = valueType == ValueType::Ascii ? kMaxAsciiBits : 64;
    return startBit >= 0 && startBit <= kMaxStartBit && length >= 1 && length <= maxLength
        && bytesNeeded() <= payloadLength;
}

// Collects the signal's bits into the low end of a 64-bit word, without sign extension or scaling.
// It does not call fits; reading just stops at the end of a short payload, so a caller that needs
// the complete value has to check beforehand. A negative start bit gives 0.
quint64 CanSignalDef::rawBits(const QByteArray &payload) const
{
    const auto *bytes = reinterpret_cast<const quint8 *>(payload.constData());
    const qint64 size = payload.size();
    quint64 raw = 0;
    int done = 0;
    int position = startBit;
    if (position < 0)
        return 0;
    if (!motorola) {
        // Within the first eight bytes of a full payload the signal is one shift of them.
        if (size >= 8 && length >= 1 && position + length <= 64) {
            quint64 word = 0;
            // Copying avoids reading a 64-bit word from an address that may not be aligned for
            // one; the endian conversion then makes byte 0 the lowest byte on every host.
            std::memcpy(&word, bytes, sizeof word);
            return (qFromLittleEndian(word) >> position) & lowMask(length);
        }
        // Takes up to eight bits per byte, lowest part first. Start 4, length 8 over bytes 12 34
        // (hex): the first pass takes the high half 1, the second the low half 4 placed at bit 4,
        // which gives 0x41.
        while (done < length && done < 64) {
            const qint64 byte = position >> 3;
            if (byte >= size)
                break;
            const int bit = position & 7;
            const int take = std::min(8 - bit, length - done);
            const quint64 chunk = (bytes[byte] >> bit) & lowMask(take);
            raw |= chunk << done;
            done += take;
            position += take;
        }
        return raw & lowMask(length);
    }
    // Takes the most significant part first and moves earlier bits up. Start 7, length 12 over
    // bytes 12 34 (hex): the first pass gives 0x12, the second takes the upper half 3, so raw
    // becomes 0x123.
    while (done < length) {
        const qint64 byte = position >> 3;
        if (byte >= size)
            break;
        const int top = position & 7;
        const int take = std::min(top + 1, length - done);
        const quint64 chunk = (bytes[byte] >> (top + 1 - take)) & lowMask(take);
        raw = (raw << take) | chunk;
        done += take;
        // A Motorola signal goes on at bit 7 of the next byte, whatever bit it started on.
        position = int(byte + 1) * 8 + 7;
    }
    return raw;
}

// The counterpart of rawBits: replaces just the signal's bits and keeps its neighbours in shared
// bytes. A payload that is too short gets the part that fits, so the caller checks the size first.
// encode calls it a second time with all ones to mark the same bits in the mask.
void CanSignalDef::putRawBits(QByteArray &payload, quint64 raw) const
{
    if (startBit < 0 || length < 1)
        return;
    const qint64 size = payload.size();
    // The non-const data() detaches a shared QByteArray, so other copies of the payload keep their
    // contents.
    auto *bytes = reinterpret_cast<quint8 *>(payload.data());
    int done = 0;
    int position = startBit;
    while (done < length) {
        const qint64 byte = position >> 3;
        if (byte >= size)
            return;
        int low;
        int take;
        int shift;
        if (!motorola) {
            low = position & 7;
            take = std::min(8 - low, length - done);
            shift = done;
        } else {
            const int top = position & 7;
            take = std::min(top + 1, length - done);
            low = top + 1 - take;
            // Motorola bytes receive the highest remaining bits first. For raw 0x123 with start 7
            // and length 12, the first byte uses shift 12 - 0 - 8 = 4 and gets 0x12; the second
            // uses shift 0 and gets 3 in its upper half.
            shift = length - done - take;
        }
        // Shifting a 64-bit value by 64 or more is undefined in C++, so positions beyond the raw
        // word are written as zero bits.
        const quint64 bits = shift < 64 ? (raw >> shift) & lowMask(take) : 0;
        const auto field = quint8(lowMask(take) << low);
        // Clears the signal's field before setting it, so that old one bits do not remain where
        // the new value has zeros.
        bytes[byte] = quint8((bytes[byte] & ~field) | quint8(bits << low));
        done += take;
        position = motorola ? int(byte + 1) * 8 + 7 : position + take;
    }
}

// Lists the payload bit numbers the signal covers, in the order it runs from its start bit:
// upwards from the least significant bit, or for Motorola downwards from the most significant.
// From bit 0, Motorola jumps by 15 to bit 7 of the next byte, so start 2 with length 5 gives 2, 1,
// 0, 15, 14.
QList<int> CanSignalDef::bitPositions() const
{
    QList<int> positions;
    positions.reserve(std::max(0, length));
    int position = startBit;
    for (int i = 0; i < length; ++i) {
        positions.append(position);
        if (!motorola)
            ++position;
        else
            position = (position % 8 != 0) ? position - 1 : position + 15;
    }
    return positions;
}

// Reads the physical value. The result is an invalid QVariant when the signal does not fit, a
// string for ASCII, and otherwise a double or a 64-bit integer, so callers must not assume one
// fixed type.
QVariant CanSignalDef::decode(const QByteArray &payload) const
{
    if (!fits(payload.size()))
        return {};
    if (valueType == ValueType::Ascii) {
        QByteArray text = payload.mid(startBit / 8, length / 8);
        const qsizetype zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        // encode fills the unused end of an ASCII field with 0xFF, and this strips it again along
        // with trailing spaces. The text was already cut at the first zero byte.
        while (!text.isEmpty() && (quint8(text.back()) == 0xFF || text.back() == ' '))
            text.chop(1);
        return QString::fromLatin1(text);
    }
    quint64 raw = rawBits(payload);
    if (valueType == ValueType::Float)
        return double(std::bit_cast<float>(quint32(raw & 0xFFFFFFFFu))) * factor + offset;
    if (valueType == ValueType::Double)
        return std::bit_cast<double>(raw) * factor + offset;
    // Sign extension: if the signal's top bit is set, all higher bits are set too. A 12-bit 0xFFF
    // becomes 64 one bits, which read as -1. At length 64 the sign bit is already in place.
    if (isSigned && length < 64 && ((raw >> (length - 1)) & 1))
        raw |= ~lowMask(length);
    // An unsigned value of 2^63 or more would turn negative as qint64, so it is scaled as a double
    // instead.
    if (!isSigned && (raw >> 63) != 0)
        return double(raw) * factor + offset;
    const auto value = qint64(raw);
    // With a whole factor and offset the result stays an integer, which keeps digits that a double
    // loses above 2^53. If the product or the sum overflows, the double formula at the end is
    // used.
    if (isExactWhole(factor) && isExactWhole(offset)) {
        qint64 product = 0;
        qint64 sum = 0;
        if (!__builtin_mul_overflow(value, qint64(factor), &product)
            && !__builtin_add_overflow(product, qint64(offset), &sum))
            return QVariant(qlonglong(sum)); // qint64 itself, without fromValue's general constructor
    }
    return double(value) * factor + offset;
}

// Looks up the label of the current raw value. Table keys are raw values after sign extension,
// with no factor or offset applied, so a signed 8-bit 0xFF looks up -1. A missing label gives an
// empty text.
QString CanSignalDef::valueText(const QByteArray &payload) const
{
    if (valueTable.isEmpty() || valueType != ValueType::Integer || !fits(payload.size()))
        return {};
    quint64 raw = rawBits(payload);
    if (isSigned && length < 64 && ((raw >> (length - 1)) & 1))
        raw |= ~lowMask(length);
    return valueTable.value(qint64(raw));
}

namespace {

// An integer value to raw bits under the signal's width and signedness.
std::optional<quint64> rawFromInteger(const CanSignalDef &signal, quint64 bits, bool readAsUnsigned)
{
    const int length = std::clamp(signal.length, 1, 64);
    if (signal.isSigned) {
        if (readAsUnsigned && (bits >> 63) != 0)
            return std::nullopt;
        // The full width needs no range test, and it has to leave here because 1 << 63 below would
        // not fit a qint64.
        if (length == 64)
            return bits;
        const auto value = qint64(bits);
        const qint64 limit = qint64(1) << (length - 1);
        if (value < -limit || value > limit - 1)
            return std::nullopt;
        return bits & lowMask(length);
    }
    if (!readAsUnsigned && qint64(bits) < 0)
        return std::nullopt;
    if (length == 64)
        return bits;
    if (bits > lowMask(length))
        return std::nullopt;
    return bits;
}

} // namespace

// Raw bits of the start value, which is taken as a raw number: factor and offset are not applied.
// A missing, non-finite or out-of-range start value, or a signal that is not an integer, gives 0.
quint64 CanSignalDef::initialBits() const
{
    if (!startValue || valueType != ValueType::Integer || !std::isfinite(*startValue))
        return 0;
    const double rounded = std::round(*startValue);
    if (std::fabs(rounded) >= kExactLimit)
        return 0;
    return rawFromInteger(*this, quint64(qint64(rounded)), false).value_or(0);
}

// Checks a definition on its own, without a payload. Parsed signals must pass it before they are
// handed out, and the payload form of encode repeats it because the fields may have been set
// directly.
bool CanSignalDef::validate(QString *error) const
{
    if (valueType == ValueType::Ascii) {
        // ASCII data is copied as whole bytes, so the signal must begin on a byte boundary. That
        // is bit 7 for Motorola, whose start is the most significant bit, and bit 0 otherwise.
        const bool aligned = motorola ? startBit % 8 == 7 : startBit % 8 == 0;
        if (length < 8 || length > kMaxAsciiBits || length % 8 != 0 || !aligned) {
            setError(error, translated("ASCII 信号 %1 需要字节对齐，长度为 1–255 字节").arg(quotedInput(name)));
            return false;
        }
    } else {
        if (length < 1 || length > 64) {
            setError(error, translated("信号 %1 的长度必须在 1–64 位之间").arg(quotedInput(name)));
            return false;
        }
        if (valueType == ValueType::Float && length != 32) {
            setError(error, translated("信号 %1 是 float，长度必须是 32 位").arg(quotedInput(name)));
            return false;
        }
        if (valueType == ValueType::Double && length != 64) {
            setError(error, translated("信号 %1 是 double，长度必须是 64 位").arg(quotedInput(name)));
            return false;
        }
    }
    // Lengths are already checked for the type here, so what fails now is the position: a negative
    // start bit, or an end beyond the last byte.
    if (!fits(4096)) {
        setError(error, translated("信号 %1 的位置超出 4096 字节").arg(quotedInput(name)));
        return false;
    }
    return true;
}

// Turns a physical value into raw bits by undoing offset and factor. With factor 0.1 and offset
// -40, the value 10 becomes (10 + 40) / 0.1 = 500. Out-of-range values are refused, not clamped.
std::optional<quint64> CanSignalDef::encode(double physical, QString *error) const
{
    if (valueType == ValueType::Ascii) {
        setError(error, translated("信号 %1 需要按 ASCII 字节写入").arg(quotedInput(name)));
        return std::nullopt;
    }
    const QString valueText = QString::number(physical, 'g', 15);
    if (!std::isfinite(physical) || factor == 0.0) {
        setError(error, invalidValueMessage(name, valueText));
        return std::nullopt;
    }
    double scaled = (physical - offset) / factor;
    std::optional<quint64> raw;
    switch (valueType) {
    case ValueType::Float:
        // Converting a double beyond the float range is undefined in C++, so the limit is tested
        // before the cast.
        if (std::isfinite(scaled) && std::fabs(scaled) <= double(FLT_MAX))
            raw = std::bit_cast<quint32>(float(scaled));
        break;
    case ValueType::Double:
        if (std::isfinite(scaled))
            raw = std::bit_cast<quint64>(scaled);
        break;
    default: {
        const int bits = std::clamp(length, 1, 64);
        // Rounding comes before the range test. For an unsigned signal -0.3 becomes negative zero,
        // which passes the >= 0 test and is stored as 0, while -0.5 rounds to -1 and is refused.
        scaled = std::round(scaled);
        if (isSigned) {
            // The upper bound is compared with <, since 2^63 - 1 has no exact double but 2^63
            // does. With 8 bits the limit is 128, so 127 passes and 128 does not.
            const double limit = std::ldexp(1.0, bits - 1);
            if (scaled >= -limit && scaled < limit)
                raw = quint64(qint64(scaled)) & lowMask(bits);
        } else if (scaled >= 0 && scaled < std::ldexp(1.0, bits)) {
            raw = quint64(scaled);
        }
        break;
    }
    }
    if (!raw)
        setError(error, outOfRangeMessage(name, valueText));
    return raw;
}

// Tries the readings in a fixed order: raw hex, exact integer, floating-point number, then
// value-table label. A label that itself looks like a number is therefore read as the number.
std::optional<quint64> CanSignalDef::encode(const QString &text, QString *error) const
{
    if (valueType == ValueType::Ascii) {
        setError(error, translated("信号 %1 需要按 ASCII 字节写入").arg(quotedInput(name)));
        return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const auto raw = readHex64(QStringView(trimmed).mid(2));
        if (!raw) {
            setError(error, invalidValueMessage(name, trimmed));
            return std::nullopt;
        }
        // Hex text is the raw bit pattern: factor, offset and sign are not applied. For a signed
        // 8-bit signal 0xFF is accepted and means -1, and for a float signal the digits are its 32
        // stored bits.
        if (*raw > lowMask(length)) {
            setError(error, outOfRangeMessage(name, trimmed));
            return std::nullopt;
        }
        return raw;
    }
    // With factor 1 the value can stay in integers, which avoids the rounding a double brings
    // above 2^53. Offset -40 and text "10" give 10 - (-40) = 50.
    if (valueType == ValueType::Integer && factor == 1.0 && isExactWhole(offset)) {
        bool ok = false;
        const qint64 value = trimmed.toLongLong(&ok, 10);
        if (ok) {
            qint64 shifted = 0;
            std::optional<quint64> raw;
            if (!__builtin_sub_overflow(value, qint64(offset), &shifted))
                raw = rawFromInteger(*this, quint64(shifted), false);
            if (!raw)
                setError(error, outOfRangeMessage(name, trimmed));
            return raw;
        }
        // Reached when the text is no qint64, for example a whole number from 2^63 up. With a
        // non-zero offset it goes on to the floating-point reading.
        const quint64 unsignedValue = trimmed.toULongLong(&ok, 10);
        if (ok && offset == 0.0) {
            const auto raw = rawFromInteger(*this, unsignedValue, true);
            if (!raw)
                setError(error, outOfRangeMessage(name, trimmed));
            return raw;
        }
    }
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber)
        return encode(number, error);
    if (valueType == ValueType::Integer) {
        // The table key is already the raw value, so no scaling follows, but it still has to fit
        // the signal. The comparison is case-sensitive, and the first entry with this label
        // decides.
        for (auto it = valueTable.cbegin(); it != valueTable.cend(); ++it) {
            if (it.value() != trimmed)
                continue;
            const auto raw = rawFromInteger(*this, quint64(it.key()), false);
            if (!raw)
                setError(error, outOfRangeMessage(name, trimmed));
            return raw;
        }
    }
    setError(error, invalidValueMessage(name, trimmed));
    return std::nullopt;
}

// Writes a value into the payload and sets the same bits in the mask. Existing mask bits stay set,
// so several signals can be written one after another into the same pair. Every check comes before
// the first write, so a failure leaves both arrays unchanged.
bool CanSignalDef::encode(const QVariant &value, QByteArray &payload, QByteArray &mask, QString *error) const
{
    if (!validate(error))
        return false;
    // Both arrays are written at the same positions, so the shorter one sets the limit.
    if (!fits(std::min(payload.size(), mask.size()))) {
        setError(error, translated("信号 %1 超出载荷长度").arg(quotedInput(name)));
        return false;
    }
    if (valueType == ValueType::Ascii) {
        const QString text = value.toString();
        // Latin-1 conversion would turn other characters into "?" and send a wrong payload.
        for (const QChar c : text) {
            if (c.unicode() > 0xFF) {
                setError(error, invalidValueMessage(name, text));
                return false;
            }
        }
        QByteArray bytes = text.toLatin1();
        const int capacity = length / 8;
        if (bytes.size() > capacity) {
            setError(error, translated("ASCII 信号 %1 最多可写入 %2 字节").arg(quotedInput(name), QString::number(capacity)));
            return false;
        }
        // Pads to the full field so that no bytes of an older, longer text stay behind. Two
        // characters in a 4-byte field are followed by two 0xFF bytes.
        bytes.append(QByteArray(capacity - bytes.size(), char(0xFF)));
        const int first = startBit / 8;
        std::copy(bytes.cbegin(), bytes.cend(), payload.begin() + first);
        std::fill(mask.begin() + first, mask.begin() + first + capacity, char(0xFF));
        return true;
    }
    // Going through text gives numbers, hex patterns and labels in the QVariant the same parsing
    // rules.
    const auto raw = encode(value.toString(), error);
    if (!raw)
        return false;
    putRawBits(payload, *raw);
    putRawBits(mask, lowMask(length));
    return true;
}

// Converts the least significant bit position of a Motorola signal into its most significant one,
// the form CanSignalDef uses as start bit. It walks bitPositions backwards: up within a byte, then
// from bit 7 to bit 0 of the byte before. Position 8 with length 16 goes up to 15, jumps to 0 and
// ends at 7. The result is empty if the walk would pass the front of the payload.
std::optional<int> motorolaMsbStart(int position, int length)
{
    if (length < 1 || length > kMaxAsciiBits || position < 0 || position > kMaxStartBit)
        return std::nullopt;
    int bit = position;
    for (int i = 1; i < length; ++i) {
        if (bit % 8 != 7) {
            ++bit;
        } else {
            bit -= 15;
            if (bit < 0)
                return std::nullopt;
        }
    }
    return bit;
}

namespace SignalBody {

// The full grammar, used when scan gives up. The groups are views into the caller's text, so that
// text has to outlive them.
bool match(QStringView trimmed, Groups &groups)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"re(^([A-Za-z_][A-Za-z0-9_]*)\s*(M|m\d+M?)?\s*:\s*(\d+)\s*\|\s*(\d+)\s*@\s*([01])\s*([+fda-])\s*)re"
        R"re((?:\(\s*([^,()]*?)\s*,\s*([^,()]*?)\s*\))?\s*(?:\[\s*([^|\]]*?)\s*\|\s*([^\]]*?)\s*\])?\s*)re"
        R"re((?:"((?:[^"\\]|\\.)*)")?\s*(.*)$)re"));
    const QRegularExpressionMatch found = pattern.match(trimmed);
    if (!found.hasMatch())
        return false;
    for (int group = 1; group < int(groups.size()); ++group)
        groups[group] = found.capturedView(group);
    return true;
}

// Hand-written fast path for the grammar in match; both must be changed together. False means "not
// decided here", not "invalid": the caller then tries the expression. The groups may be partly
// filled at that point.
bool scan(QStringView text, Groups &groups)
{
    const char16_t *const s = text.utf16();
    const qsizetype size = text.size();
    // Only blanks and tabs are white space here, and nothing can be a line break: then every
    // step below is the one the expression takes (its optional parts either match in full or are
    // skipped, and its lazy parts end before trailing blanks).
    // Without an early exit, so that the compiler can test many characters at once.
    char16_t unsure = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = s[i];
        unsure |= char16_t((char16_t(u < 0x20) & char16_t(u != u'\t')) | char16_t(u == 0x85) | char16_t((u | 1) == 0x2029));
    }
    if (unsure)
        return false;
    // Past the end reads as a zero character, which no test below accepts.
    const auto at = [&](qsizetype i) -> char16_t { return i < size ? s[i] : u'\0'; };
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto view = [&](qsizetype from, qsizetype to) { return QStringView(s + from, to - from); };
    qsizetype i = 0;
    const auto blanks = [&] {
        while (isBlank(at(i)))
            ++i;
    };
    const auto withoutTrailingBlanks = [&](qsizetype from, qsizetype to) {
        while (to > from && isBlank(s[to - 1]))
            --to;
        return view(from, to);
    };
    // Digits for a bit position: at most 9, so that toInt cannot overflow them.
    const auto number = [&](QStringView &group) {
        const qsizetype from = i;
        while (isDigit(at(i)))
            ++i;
        group = view(from, i);
        // A longer run of digits is left to the expression, whose result goes through an
        // overflow-checked conversion. So 0000000012 is still accepted as 12, just on the slower
        // path.
        return i > from && i - from <= 9;
    };
    groups = {};

    const auto isNameStart = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!isNameStart(at(0)))
        return false;
    while (isNameStart(at(i)) || isDigit(at(i)))
        ++i;
    groups[1] = view(0, i);
    blanks();
    const qsizetype multiplexer = i;
    if (at(i) == u'M') {
        ++i;
    } else if (at(i) == u'm' && isDigit(at(i + 1))) {
        ++i;
        while (isDigit(at(i)))
            ++i;
        if (at(i) == u'M')
            ++i;
    }
    // Empty when there is no multiplexer mark, since i has not moved. A lone "m" without digits is
    // not consumed either, and the colon test then fails.
    groups[2] = view(multiplexer, i);
    blanks();
    if (at(i) != u':')
        return false;
    ++i;
    blanks();
    if (!number(groups[3]))
        return false;
    blanks();
    if (at(i) != u'|')
        return false;
    ++i;
    blanks();
    if (!number(groups[4]))
        return false;
    blanks();
    if (at(i) != u'@')
        return false;
    ++i;
    blanks();
    if (at(i) != u'0' && at(i) != u'1')
        return false;
    groups[5] = view(i, i + 1);
    ++i;
    blanks();
    const char16_t type = at(i);
    if (type != u'+' && type != u'f' && type != u'd' && type != u'a' && type != u'-')
        return false;
    groups[6] = view(i, i + 1);
    ++i;
    blanks();

    // (factor,offset): neither part may hold a comma or a parenthesis.
    const auto isListEnd = [](char16_t c) { return c == u',' || c == u'(' || c == u')'; };
    // The part is optional as a whole. A separate cursor looks ahead, and i moves on only after
    // the closing parenthesis is found; a malformed list sets neither group and falls into the
    // rest in group 12.
    if (at(i) == u'(') {
        qsizetype cursor = i + 1;
        while (isBlank(at(cursor)))
            ++cursor;
        qsizetype end = cursor;
        while (end < size && !isListEnd(s[end]))
            ++end;
        if (at(end) == u',') {
            const QStringView factor = withoutTrailingBlanks(cursor, end);
            cursor = end + 1;
            while (isBlank(at(cursor)))
                ++cursor;
            end = cursor;
            while (end < size && !isListEnd(s[end]))
                ++end;
            if (at(end) == u')') {
                groups[7] = factor;
                groups[8] = withoutTrailingBlanks(cursor, end);
                i = end + 1;
            }
        }
    }
    blanks();
    // [minimum|maximum]: the minimum ends at the first bar, the maximum at the first bracket.
    if (at(i) == u'[') {
        qsizetype cursor = i + 1;
        while (isBlank(at(cursor)))
            ++cursor;
        qsizetype end = cursor;
        while (end < size && s[end] != u'|' && s[end] != u']')
            ++end;
        if (at(end) == u'|') {
            const QStringView minimum = withoutTrailingBlanks(cursor, end);
            cursor = end + 1;
            while (isBlank(at(cursor)))
                ++cursor;
            end = cursor;
            // Unlike the minimum, the maximum may contain a bar, just as in the expression.
            while (end < size && s[end] != u']')
                ++end;
            if (end < size) {
                groups[9] = minimum;
                groups[10] = withoutTrailingBlanks(cursor, end);
                i = end + 1;
            }
        }
    }
    blanks();
    // "unit": a backslash keeps the next character in it.
    if (at(i) == u'"') {
        qsizetype end = i + 1;
        bool closed = false;
        while (end < size) {
            if (s[end] == u'"') {
                closed = true;
                break;
            }
            // Skipping two characters may step past the end after a final backslash. The loop then
            // stops with closed still false, and the quote and what follows stay in the rest.
            end += s[end] == u'\\' ? 2 : 1;
        }
        if (closed) {
            groups[11] = view(i + 1, end);
            i = end + 1;
        }
    }
    blanks();
    groups[12] = view(i, size);
    return true;
}

// Reads plain decimals such as "-0.125" without the general conversion: mantissa 125, three
// fraction digits, 125 / 1000, then the sign. An empty result means "use another reader", not "no
// number"; exponents, a leading plus and forms like "5." or ".5" are left to that reader.
std::optional<double> shortDecimal(QStringView text)
{
    // At most 15 digits are exact in a double and so is every power of ten up to 10^15: one
    // division then rounds once, to the nearest double, as the general conversion does.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const qsizetype size = text.size();
    // 17 characters are a sign, a point and 15 digits. The limit also keeps the mantissa far from
    // overflowing 64 bits.
    if (size == 0 || size > 17)
        return std::nullopt;
    const char16_t *const s = text.utf16();
    const bool negative = s[0] == u'-';
    qsizetype at = negative ? 1 : 0;
    quint64 mantissa = 0;
    const qsizetype integerStart = at;
    while (at < size && s[at] >= u'0' && s[at] <= u'9')
        mantissa = mantissa * 10 + (s[at++] - u'0');
    if (at == integerStart)
        return std::nullopt;
    qsizetype fraction = 0;
    if (at < size && s[at] == u'.') {
        const qsizetype fractionStart = ++at;
        while (at < size && s[at] >= u'0' && s[at] <= u'9')
            mantissa = mantissa * 10 + (s[at++] - u'0');
        fraction = at - fractionStart;
        if (fraction == 0)
            return std::nullopt;
    }
    // Counts the digits without the point. Leading zeros count as well, so some exact values also
    // take the slower way. Anything left after the digits makes the text unsuitable.
    if (at != size || at - integerStart - (fraction > 0 ? 1 : 0) > 15)
        return std::nullopt;
    const double value = double(mantissa) / kPowers[fraction];
    return negative ? -value : value;
}

} // namespace SignalBody

namespace {

// QStringView::toInt, with plain digits read without the locale machinery.
int signalBodyInt(QStringView text, bool *ok)
{
    if (const std::optional<qlonglong> plain = PlainNumber::integer(text)) {
        *ok = *plain >= INT_MIN && *plain <= INT_MAX;
        return *ok ? int(*plain) : 0;
    }
    return text.toInt(ok);
}

// The 1 to 9 digits the scanner takes for a bit position.
int signalBodyDigits(QStringView digits)
{
    int value = 0;
    // Needs no overflow test, because the scanner passes nothing but digits and 999999999 fits an
    // int.
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// The work of parseSignalBody up to the texts it hands back: matched tells whether the grammar
// matched (then groups hold its parts). units, when given, shares the text of repeated units.
bool readSignalBody(QStringView body, SignalBody::Groups &groups, bool &matched, CanSignalDef &out, QString *error,
                    bool dbc, SignalBody::UnitTable *units)
{
    const QStringView trimmed = body.trimmed();
    const bool scanned = SignalBody::scan(trimmed, groups);
    matched = scanned || SignalBody::match(trimmed, groups);
    if (!matched) {
        setError(error, translated("信号格式错误"));
        return false;
    }
    // Built in a local and moved to out at the very end, so the caller's signal is unchanged on
    // failure.
    CanSignalDef signal;
    signal.name = groups[1].toString();

    if (scanned) {
        signal.startBit = signalBodyDigits(groups[3]);
        signal.length = signalBodyDigits(groups[4]);
    } else {
        bool startOk = false;
        bool lengthOk = false;
        signal.startBit = signalBodyInt(groups[3], &startOk);
        signal.length = signalBodyInt(groups[4], &lengthOk);
        if (!startOk || !lengthOk) {
            setError(error, translated("信号格式错误"));
            return false;
        }
    }
    // One character each, when the grammar matched.
    signal.motorola = groups[5].front() == u'0';
    const char16_t type = groups[6].front().unicode();
    signal.isSigned = type == u'-';

    const struct {
        int group;
        double *field;
    } numbers[] = {{7, &signal.factor}, {8, &signal.offset}, {9, &signal.minimum}, {10, &signal.maximum}};
    for (const auto &number : numbers) {
        const QStringView text = groups[number.group];
        // An absent or empty part keeps the default value of the field.
        if (text.isEmpty())
            continue;
        if (const std::optional<double> exact = SignalBody::shortDecimal(text)) {
            *number.field = *exact;
            continue;
        }
        bool ok = true;
        const std::optional<double> plain = PlainNumber::real(text);
        const double value = plain ? *plain : text.toDouble(&ok);
        // Texts that convert to infinity or NaN are refused, since every later scaling would carry
        // them on.
        if (!ok || !std::isfinite(value)) {
            setError(error, translated("信号 %1 的因子、偏移或范围不是数字").arg(quotedInput(signal.name)));
            return false;
        }
        *number.field = value;
    }
    // Encoding divides by the factor, so zero can never be written back.
    if (signal.factor == 0.0) {
        setError(error, translated("信号 %1 的因子、偏移或范围不是数字").arg(quotedInput(signal.name)));
        return false;
    }

    const QStringView unit = groups[11];
    if (!units || unit.isEmpty()) {
        signal.unit = unit.toString();
    } else if (unit == units->lastText) {
        // Neighbouring signals with the same unit take this path and need no table lookup. QString
        // shares its data, so the copies refer to one text.
        signal.unit = units->last;
    } else {
        const auto known = units->known.constFind(unit);
        signal.unit = known != units->known.constEnd() ? *known : *units->known.insert(unit, unit.toString());
        units->lastText = unit;
        units->last = signal.unit;
    }
    // Case folding maps one character to one, so texts of another length never compare equal.
    const bool textUnit = (unit.size() == 5 && unit.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
        || (unit.size() == 6 && unit.compare(QLatin1String("STRING"), Qt::CaseInsensitive) == 0);
    // The type letter "a" always selects ASCII. In dbc mode a length above 64 or a unit of ASCII
    // or STRING does so too, and this is tested before "f" and "d". Sign is dropped because the
    // bits are text.
    if (type == u'a' || (dbc && (signal.length > 64 || textUnit))) {
        signal.valueType = CanSignalDef::ValueType::Ascii;
        signal.isSigned = false;
    } else if (type == u'f') {
        signal.valueType = CanSignalDef::ValueType::Float;
    } else if (type == u'd') {
        signal.valueType = CanSignalDef::ValueType::Double;
    }
    // Runs after the value type is settled, because the allowed lengths and alignment depend on
    // it.
    if (!signal.validate(error))
        return false;
    out = std::move(signal);
    return true;
}

} // namespace

// Reads one signal in dbc mode with shared unit texts. multiplexed is true for marks such as "m3"
// or "m3M" and false for a plain "M". It is set even when the definition itself is refused, and
// text after the unit is ignored.
bool SignalBody::readDbcSignal(QStringView body, CanSignalDef &out, bool &multiplexed, QString *error,
                               UnitTable &units)
{
    Groups groups;
    bool matched = false;
    const bool ok = readSignalBody(body, groups, matched, out, error, true, &units);
    multiplexed = matched && groups[2].startsWith(u'm');
    return ok;
}

bool parseSignalBody(QStringView body, CanSignalDef &out, QString &multiplexer, QString &rest, QString *error,
                     bool dbc)
{
    SignalBody::Groups groups;
    bool matched = false;
    const bool ok = readSignalBody(body, groups, matched, out, error, dbc, nullptr);
    // Both texts are handed back whenever the grammar matched, even if the signal was then
    // refused; otherwise they keep their old contents. They are copied because the groups are just
    // views into body.
    if (matched) {
        multiplexer = groups[2].toString();
        rest = groups[12].trimmed().toString();
    }
    return ok;
}

// Reads one signal per line as an id followed by a body, with an optional "SG_" between them.
// Blank lines and lines starting with # or // are skipped. The first bad line ends the whole
// parse, so there is never a partial list.
std::optional<QList<InlineSignal>> parseInlineSignals(const QString &text, QString *error)
{
    static const QRegularExpression linePattern(QStringLiteral(R"(^(\S+)\s+(?:SG_\s+)?(.*)$)"));
    QList<InlineSignal> signalList;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("//")))
            continue;
        QString reason;
        InlineSignal entry;
        const QRegularExpressionMatch match = linePattern.match(line);
        if (!match.hasMatch()) {
            reason = translated("信号格式错误");
        } else if (const auto id = Can::parseId(match.capturedView(1), &reason)) {
            entry.id = *id;
            QString multiplexer;
            QString rest;
            // An inline signal may have neither a multiplexer mark nor text after the unit, so a
            // body that parses well is still refused here. The captured string is a temporary that
            // lives until the condition has been evaluated, and the results are copies.
            if (parseSignalBody(match.captured(2), entry.signal, multiplexer, rest, &reason, false)
                && (!multiplexer.isEmpty() || !rest.isEmpty()))
                reason = translated("信号格式错误");
        }
        // A non-empty reason is the sole sign of failure, so each step that can fail above has to
        // fill it.
        if (!reason.isEmpty()) {
            setError(error, translated("CAN 信号第 %1 行: %2").arg(QString::number(i + 1), reason));
            return std::nullopt;
        }
        // Counted from 0, while the error message counts lines from 1.
        entry.line = qint32(i);
        signalList.append(std::move(entry));
    }
    return signalList;
}

// Writes a signal in the form parseInlineSignals reads. The letter carries both type and sign, as
// in the grammar.
QString formatInlineSignal(const InlineSignal &inlineSignal)
{
    const CanSignalDef &signal = inlineSignal.signal;
    QString typeLetter;
    switch (signal.valueType) {
    case CanSignalDef::ValueType::Double:
        typeLetter = QStringLiteral("d");
        break;
    case CanSignalDef::ValueType::Ascii:
        typeLetter = QStringLiteral("a");
        break;
    case CanSignalDef::ValueType::Float:
        typeLetter = QStringLiteral("f");
        break;
    default:
        typeLetter = signal.isSigned ? QStringLiteral("-") : QStringLiteral("+");
        break;
    }
    // A bare quote or a trailing lone backslash would end the unit early on the next load.
    QString unit;
    unit.reserve(signal.unit.size() + 2);
    for (qsizetype i = 0; i < signal.unit.size(); ++i) {
        const QChar c = signal.unit.at(i);
        // Units are stored with their backslashes, so an existing pair is copied as it stands and
        // not escaped again. A unit 5" is written as 5\", loads as 5\" and is written the same way
        // from then on.
        if (c == u'\\') {
            unit += c;
            unit += i + 1 < signal.unit.size() ? signal.unit.at(++i) : QChar(u'\\');
        } else {
            if (c == u'"')
                unit += u'\\';
            unit += c;
        }
    }
    return Can::idText(inlineSignal.id.value, inlineSignal.id.extended) % u' ' % signal.name % u" : "
        % QString::number(signal.startBit) % u'|' % QString::number(signal.length) % u'@'
        % (signal.motorola ? u'0' : u'1') % typeLetter % u" (" % shortestNumber(signal.factor) % u','
        % shortestNumber(signal.offset) % u") [" % shortestNumber(signal.minimum) % u'|'
        % shortestNumber(signal.maximum) % u"] \"" % unit % u'"';
}

// Combines id and name, since the same signal name may occur under different ids.
QString inlineSignalKey(const CanId &id, const QString &name)
{
    return Can::idText(id.value, id.extended) % u'.' % name;
}

// Splits text such as "a=1, b=2" at commas, semicolons and line breaks. Pairs keep their order,
// and repeated names are kept too. Values stay texts; they are not checked against a signal here.
std::optional<QList<QPair<QString, QString>>> parseAssignments(const QString &text, QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    QList<QPair<QString, QString>> pairs;
    const QStringList parts = text.split(separators);
    for (const QString &part : parts) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        // Splits at the first equals sign, so a value may contain more of them: "a=b=c" gives the
        // name a and the value b=c.
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? QString() : item.left(equals).trimmed();
        const QString value = equals < 0 ? QString() : item.mid(equals + 1).trimmed();
        if (name.isEmpty() || value.isEmpty()) {
            setError(error, translated("CAN 命令应写成 信号=值，用逗号分隔: %1").arg(quotedInput(item)));
            return std::nullopt;
        }
        pairs.append({name, value});
    }
    // Text made up of nothing but blanks and separators is an error, so a successful result holds
    // at least one pair.
    if (pairs.isEmpty()) {
        setError(error, translated("CAN 命令应写成 信号=值，用逗号分隔: %1").arg(quotedInput(text)));
        return std::nullopt;
    }
    return pairs;
}

} // namespace tmsl
