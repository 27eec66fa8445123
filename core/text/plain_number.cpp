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
    // One pass over the bytes finds the shape and gathers the digits. A real whose digits form an
    // integer below 2^53 and whose power of ten is at most 22 either way is computed from those
    // two exact doubles with one rounding, which gives the correctly rounded value that
    // from_chars gives too; other plain reals are left to from_chars.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto digitAt = [](const char *at) { return unsigned(quint8(*at)) - unsigned('0'); };
    const qsizetype size = text.size();
    if (size == 0 || size > kLongest)
        return std::nullopt;
    const char *at = text.data();
    const char *const end = at + size;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    // Up to 32 digits may wrap around; the sum is used only for at most 18.
    quint64 mantissa = 0;
    const char *const integerStart = at;
    for (; at != end && digitAt(at) <= 9; ++at)
        mantissa = mantissa * 10 + digitAt(at);
    const qsizetype integerDigits = at - integerStart;
    if (integerDigits == 0)
        return std::nullopt;
    if (at == end) {
        // An integer too long for 64 bits without a check is left to Qt, never read as a real.
        if (integerDigits > 18)
            return std::nullopt;
        return negative ? -qlonglong(mantissa) : qlonglong(mantissa);
    }
    qsizetype fractionDigits = 0;
    if (*at == '.') {
        const char *const fractionStart = ++at;
        for (; at != end && digitAt(at) <= 9; ++at)
            mantissa = mantissa * 10 + digitAt(at);
        fractionDigits = at - fractionStart;
        if (fractionDigits == 0)
            return std::nullopt;
    }
    int exponent = 0;
    qsizetype exponentDigits = 0;
    if (at != end && (*at == 'e' || *at == 'E')) {
        ++at;
        const bool negativeExponent = at != end && *at == '-';
        if (at != end && (*at == '-' || *at == '+'))
            ++at;
        const char *const exponentStart = at;
        for (; at != end && digitAt(at) <= 9; ++at) {
            if (at - exponentStart < 4)
                exponent = exponent * 10 + int(digitAt(at));
        }
        exponentDigits = at - exponentStart;
        if (exponentDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (at != end)
        return std::nullopt;
    const qsizetype power = exponent - fractionDigits;
    if (integerDigits + fractionDigits <= 15 && exponentDigits <= 4 && power >= -22 && power <= 22) {
        const double magnitude = power >= 0 ? double(mantissa) * kPowers[power] : double(mantissa) / kPowers[-power];
        return negative ? -magnitude : magnitude;
    }
    PlainShape shape;
    if (!plainShape(text, shape))
        return std::nullopt;
    if (const std::optional<double> real = realFrom(shape, size))
        return *real;
    return std::nullopt;
}

} // namespace tmsl::PlainNumber
