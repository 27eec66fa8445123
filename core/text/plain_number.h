#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace tmsl::PlainNumber {

// Numbers in their plain spelling, read straight from the characters with std::from_chars instead
// of the locale machinery of QString's conversions; the Latin-1 forms read received bytes without
// widening them to a QString first. Each gives exactly what Qt's conversion gives,
// or nothing: then the caller asks Qt, so the result never depends on which path read it.

// An optional minus and 1 to 18 digits (always inside 64 bits): QStringView::toLongLong(base 10).
std::optional<qlonglong> integer(QStringView text);
std::optional<qlonglong> integer(QLatin1StringView text);

// An optional minus, digits, an optional fraction and exponent, at most 32 characters, whose
// value is a zero written with zero digits or a normal double: QStringView::toDouble. Blanks,
// plus signs, hex, NaN and inf texts, overflow and underflow are left to Qt.
std::optional<double> real(QStringView text);
std::optional<double> real(QLatin1StringView text);

// True when text is an optional minus and digits only.
bool hasIntegerShape(QStringView text);
bool hasIntegerShape(QLatin1StringView text);

namespace detail {
// real of a text that number does not compute itself.
std::optional<double> longReal(QLatin1StringView text);
} // namespace detail

// The longest text read as a plain number.
inline constexpr qsizetype kLongestPlain = 32;

// integer, else (for a text not of integer shape) real, from one reading of the characters.
// Inline: a receive parser reads every field of every line with it.
Q_ALWAYS_INLINE std::optional<std::variant<qlonglong, double>> number(QLatin1StringView text)
{
    // One pass over the bytes finds the shape and gathers the digits. A real whose digits form an
    // integer below 2^53 and whose power of ten is at most 22 either way is computed from those
    // two exact doubles with one rounding, which gives the correctly rounded value that
    // from_chars gives too; other plain reals are left to from_chars.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto digitAt = [](const char *at) { return unsigned(quint8(*at)) - unsigned('0'); };
    const qsizetype size = text.size();
    if (size == 0 || size > kLongestPlain)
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
    if (const std::optional<double> real = detail::longReal(text))
        return *real;
    return std::nullopt;
}

} // namespace tmsl::PlainNumber
