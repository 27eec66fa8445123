#include "core/text/plain_number.h"

#include <charconv>
#include <cmath>

namespace tmsl::PlainNumber {

namespace {

constexpr qsizetype kLongest = 32;

// Characters as UTF-16 units or as Latin-1 bytes: both compare to the ASCII of a plain spelling.
char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(QLatin1Char c)
{
    return c.unicode();
}

template <typename Text>
bool isPlainDigit(Text text, qsizetype at)
{
    const char16_t c = unitOf(text[at]);
    return c >= u'0' && c <= u'9';
}

// The ASCII bytes of text when it has the plain shape; how many characters of it are the
// integer digits and whether the mantissa holds a digit other than zero.
struct PlainShape {
    char bytes[kLongest];
    qsizetype integerDigits = 0;
    bool integerOnly = true;
    bool mantissaNonZero = false;
};

template <typename Text>
bool plainShape(Text text, PlainShape &shape)
{
    const qsizetype size = text.size();
    if (size == 0 || size > kLongest)
        return false;
    qsizetype at = unitOf(text[0]) == u'-' ? 1 : 0;
    const auto skipDigits = [&](bool mantissa) {
        const qsizetype start = at;
        for (; at < size && isPlainDigit(text, at); ++at)
            shape.mantissaNonZero = shape.mantissaNonZero || (mantissa && unitOf(text[at]) != u'0');
        return at - start;
    };
    shape.integerDigits = skipDigits(true);
    if (shape.integerDigits == 0)
        return false;
    if (at < size && unitOf(text[at]) == u'.') {
        ++at;
        if (skipDigits(true) == 0)
            return false;
        shape.integerOnly = false;
    }
    if (at < size && (unitOf(text[at]) == u'e' || unitOf(text[at]) == u'E')) {
        ++at;
        if (at < size && (unitOf(text[at]) == u'+' || unitOf(text[at]) == u'-'))
            ++at;
        if (skipDigits(false) == 0)
            return false;
        shape.integerOnly = false;
    }
    if (at != size)
        return false;
    for (qsizetype i = 0; i < size; ++i)
        shape.bytes[i] = char(unitOf(text[i]));
    return true;
}

std::optional<qlonglong> integerFrom(const PlainShape &shape, qsizetype size)
{
    if (!shape.integerOnly || shape.integerDigits > 18)
        return std::nullopt;
    // At most 18 digits cannot overflow, so the digits are summed without from_chars' checks.
    const bool negative = shape.bytes[0] == '-';
    qlonglong value = 0;
    for (qsizetype i = negative ? 1 : 0; i < size; ++i)
        value = value * 10 + (shape.bytes[i] - '0');
    return negative ? -value : value;
}

std::optional<double> realFrom(const PlainShape &shape, qsizetype size)
{
    double value = 0;
    const char *const end = shape.bytes + size;
    const auto [stop, error] = std::from_chars(shape.bytes, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    // A zero from non-zero digits is an underflow, and subnormals are where conversions differ.
    if (value == 0 ? shape.mantissaNonZero : !std::isnormal(value))
        return std::nullopt;
    return value;
}

// A real whose digits form an integer below 2^53 and whose power of ten is at most 22 in either
// direction: both are exact doubles, so one multiplication or division rounds exactly once and
// gives the correctly rounded value that from_chars gives too. Empty for every other spelling.
std::optional<double> exactReal(const PlainShape &shape, qsizetype size)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *at = shape.bytes;
    const char *const end = at + size;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    quint64 mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool fraction = false;
    for (; at != end && *at != 'e' && *at != 'E'; ++at) {
        if (*at == '.') {
            fraction = true;
            continue;
        }
        // 15 digits stay below 10^15 < 2^53.
        if (++digits > 15)
            return std::nullopt;
        mantissa = mantissa * 10 + quint64(*at - '0');
        fractionDigits += fraction ? 1 : 0;
    }
    int exponent = 0;
    if (at != end) {
        ++at;
        const bool negativeExponent = *at == '-';
        if (*at == '-' || *at == '+')
            ++at;
        if (end - at > 3)
            return std::nullopt;
        for (; at != end; ++at)
            exponent = exponent * 10 + (*at - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    const int power = exponent - fractionDigits;
    if (power < -22 || power > 22)
        return std::nullopt;
    const double magnitude = power >= 0 ? double(mantissa) * kPowers[power] : double(mantissa) / kPowers[-power];
    return negative ? -magnitude : magnitude;
}

template <typename Text>
std::optional<qlonglong> integerOf(Text text)
{
    PlainShape shape;
    if (!plainShape(text, shape))
        return std::nullopt;
    return integerFrom(shape, text.size());
}

template <typename Text>
std::optional<double> realOf(Text text)
{
    PlainShape shape;
    if (!plainShape(text, shape))
        return std::nullopt;
    return realFrom(shape, text.size());
}

template <typename Text>
bool hasIntegerShapeOf(Text text)
{
    qsizetype at = !text.isEmpty() && unitOf(text[0]) == u'-' ? 1 : 0;
    if (at == text.size())
        return false;
    for (; at < text.size(); ++at) {
        if (!isPlainDigit(text, at))
            return false;
    }
    return true;
}

} // namespace

std::optional<qlonglong> integer(QStringView text)
{
    return integerOf(text);
}

std::optional<qlonglong> integer(QLatin1StringView text)
{
    return integerOf(text);
}

std::optional<double> real(QStringView text)
{
    return realOf(text);
}

std::optional<double> real(QLatin1StringView text)
{
    return realOf(text);
}

bool hasIntegerShape(QStringView text)
{
    return hasIntegerShapeOf(text);
}

bool hasIntegerShape(QLatin1StringView text)
{
    return hasIntegerShapeOf(text);
}

std::optional<std::variant<qlonglong, double>> number(QLatin1StringView text)
{
    // The usual short integer in one pass; an integer shape that fails here is too long for the
    // plain reading.
    const char *const bytes = text.data();
    const qsizetype size = text.size();
    const qsizetype first = size > 0 && bytes[0] == '-' ? 1 : 0;
    if (size - first >= 1 && size - first <= 18) {
        qlonglong value = 0;
        bool digits = true;
        for (qsizetype i = first; i < size && digits; ++i) {
            const unsigned digit = unsigned(quint8(bytes[i])) - unsigned('0');
            digits = digit <= 9;
            value = value * 10 + qlonglong(digit);
        }
        if (digits)
            return first ? -value : value;
    }
    PlainShape shape;
    if (!plainShape(text, shape) || shape.integerOnly)
        return std::nullopt;
    std::optional<double> real = exactReal(shape, size);
    if (!real)
        real = realFrom(shape, size);
    if (real)
        return *real;
    return std::nullopt;
}

} // namespace tmsl::PlainNumber
