/*
 * Reads plainly spelled numbers in two stages: one pass checks the shape and copies the characters
 * to ASCII bytes, then an integer or a real is computed from those bytes. The stages are joined by
 * templates, so UTF-16 and Latin-1 texts follow the same rules. No value means that the text is
 * outside what is handled here, not that it is no number. No state is kept between calls.
 */
#include "core/text/plain_number.h"

#include <charconv>
#include <cmath>

namespace tmsl::PlainNumber {

namespace {

constexpr qsizetype kLongest = kLongestPlain;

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
    // Filled only when plainShape succeeds, and not ended by a zero, so readers must carry the
    // text's size along.
    char bytes[kLongest];
    qsizetype integerDigits = 0;
    bool integerOnly = true;
    bool mantissaNonZero = false;
};

// Expects a freshly made shape, because the flags are only ever switched, never reset. For
// "-12.50e3" it leaves two integer digits, integerOnly false and mantissaNonZero true.
template <typename Text>
bool plainShape(Text text, PlainShape &shape)
{
    const qsizetype size = text.size();
    if (size == 0 || size > kLongest)
        return false;
    qsizetype at = unitOf(text[0]) == u'-' ? 1 : 0;
    // Exponent digits are passed over without touching mantissaNonZero: "0e5" is a true zero
    // although it holds a 5.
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
    // Each character has matched an ASCII one by now, so narrowing to char loses nothing.
    for (qsizetype i = 0; i < size; ++i)
        shape.bytes[i] = char(unitOf(text[i]));
    return true;
}

std::optional<qlonglong> integerFrom(const PlainShape &shape, qsizetype size)
{
    // The count leaves out the minus but includes leading zeros, so nineteen zeros are refused
    // too.
    if (!shape.integerOnly || shape.integerDigits > 18)
        return std::nullopt;
    // At most 18 digits cannot overflow, so the digits are summed without from_chars' checks.
    const bool negative = shape.bytes[0] == '-';
    // For "-42" the loop starts after the minus and goes 0, 4, 42; the sign is applied last.
    qlonglong value = 0;
    for (qsizetype i = negative ? 1 : 0; i < size; ++i)
        value = value * 10 + (shape.bytes[i] - '0');
    return negative ? -value : value;
}

// from_chars ignores the locale and must use up all the bytes. "0.000" gives zero, since its
// mantissa has no other digit, while "4e-320" is refused as subnormal.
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

// Has no length limit, unlike integer: a text of 40 digits is true here yet gets no value there,
// which lets a caller tell a long integer from a real. An empty text and a lone minus both fail
// the size test.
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

namespace detail {

std::optional<double> longReal(QLatin1StringView text)
{
    // The shape is worked out again because realFrom needs the copied bytes and the zero flag,
    // which the text alone doesn't carry.
    PlainShape shape;
    if (!plainShape(text, shape))
        return std::nullopt;
    return realFrom(shape, text.size());
}

} // namespace detail

} // namespace tmsl::PlainNumber
