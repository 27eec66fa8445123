#include "core/text/plain_number.h"

#include <charconv>
#include <cmath>

namespace tmsl::PlainNumber {

namespace {

constexpr qsizetype kLongest = 32;

bool isPlainDigit(QChar c)
{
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

bool plainShape(QStringView text, PlainShape &shape)
{
    const qsizetype size = text.size();
    if (size == 0 || size > kLongest)
        return false;
    qsizetype at = text[0] == u'-' ? 1 : 0;
    const auto skipDigits = [&](bool mantissa) {
        const qsizetype start = at;
        for (; at < size && isPlainDigit(text[at]); ++at)
            shape.mantissaNonZero = shape.mantissaNonZero || (mantissa && text[at] != u'0');
        return at - start;
    };
    shape.integerDigits = skipDigits(true);
    if (shape.integerDigits == 0)
        return false;
    if (at < size && text[at] == u'.') {
        ++at;
        if (skipDigits(true) == 0)
            return false;
        shape.integerOnly = false;
    }
    if (at < size && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < size && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        if (skipDigits(false) == 0)
            return false;
        shape.integerOnly = false;
    }
    if (at != size)
        return false;
    for (qsizetype i = 0; i < size; ++i)
        shape.bytes[i] = char(text[i].unicode());
    return true;
}

} // namespace

std::optional<qlonglong> integer(QStringView text)
{
    PlainShape shape;
    if (!plainShape(text, shape) || !shape.integerOnly || shape.integerDigits > 18)
        return std::nullopt;
    qlonglong value = 0;
    const char *const end = shape.bytes + text.size();
    const auto [stop, error] = std::from_chars(shape.bytes, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<double> real(QStringView text)
{
    PlainShape shape;
    if (!plainShape(text, shape))
        return std::nullopt;
    double value = 0;
    const char *const end = shape.bytes + text.size();
    const auto [stop, error] = std::from_chars(shape.bytes, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    // A zero from non-zero digits is an underflow, and subnormals are where conversions differ.
    if (value == 0 ? shape.mantissaNonZero : !std::isnormal(value))
        return std::nullopt;
    return value;
}

bool hasIntegerShape(QStringView text)
{
    qsizetype at = !text.isEmpty() && text[0] == u'-' ? 1 : 0;
    if (at == text.size())
        return false;
    for (; at < text.size(); ++at) {
        if (!isPlainDigit(text[at]))
            return false;
    }
    return true;
}

} // namespace tmsl::PlainNumber
