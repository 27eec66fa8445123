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

// What readPrefix found at the head of some bytes.
struct Prefix {
    enum Kind : quint8 {
        NotPlain,    // no plain spelling starts there (a minus alone, "1.", "1e")
        Integer,     // integer holds it
        Real,        // real holds it
        LongInteger, // more than 18 digits: left to Qt
        LongReal,    // a real that detail::longReal reads
    };
    Kind kind = NotPlain;
    const char *stop = nullptr; // the first byte not read
    qlonglong integer = 0;
    double real = 0;
};

// Reads the longest plain spelling from at on, as far as its shape goes (an optional minus,
// digits, a fraction, an exponent), without looking at what follows it: a caller that finds a
// separator or the end at stop has read the number of the text up to there in the same pass.
// Inline: a receive parser reads every field of every line with it.
Q_ALWAYS_INLINE Prefix readPrefix(const char *at, const char *const end)
{
    // One pass over the bytes finds the shape and gathers the digits. A real whose digits form an
    // integer below 2^53 and whose power of ten is at most 22 either way is computed from those
    // two exact doubles with one rounding, which gives the correctly rounded value that
    // from_chars gives too; other plain reals are left to from_chars.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto digitAt = [](const char *byte) { return unsigned(quint8(*byte)) - unsigned('0'); };
    Prefix prefix;
    const bool negative = at != end && *at == '-';
    if (negative)
        ++at;
    // Up to 32 digits may wrap around; the sum is used only for at most 18.
    quint64 mantissa = 0;
    const char *const integerStart = at;
    for (; at != end && digitAt(at) <= 9; ++at)
        mantissa = mantissa * 10 + digitAt(at);
    prefix.stop = at;
    const qsizetype integerDigits = at - integerStart;
    if (integerDigits == 0)
        return prefix;
    if (at == end || (*at != '.' && *at != 'e' && *at != 'E')) {
        // An integer too long for 64 bits without a check is left to Qt, never read as a real.
        if (integerDigits > 18) {
            prefix.kind = Prefix::LongInteger;
            return prefix;
        }
        prefix.kind = Prefix::Integer;
        prefix.integer = negative ? -qlonglong(mantissa) : qlonglong(mantissa);
        return prefix;
    }
    qsizetype fractionDigits = 0;
    if (*at == '.') {
        const char *const fractionStart = ++at;
        for (; at != end && digitAt(at) <= 9; ++at)
            mantissa = mantissa * 10 + digitAt(at);
        prefix.stop = at;
        fractionDigits = at - fractionStart;
        if (fractionDigits == 0)
            return prefix;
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
        prefix.stop = at;
        exponentDigits = at - exponentStart;
        if (exponentDigits == 0)
            return prefix;
        if (negativeExponent)
            exponent = -exponent;
    }
    const qsizetype power = exponent - fractionDigits;
    if (integerDigits + fractionDigits <= 15 && exponentDigits <= 4 && power >= -22 && power <= 22) {
        const double magnitude = power >= 0 ? double(mantissa) * kPowers[power] : double(mantissa) / kPowers[-power];
        prefix.kind = Prefix::Real;
        prefix.real = negative ? -magnitude : magnitude;
        return prefix;
    }
    prefix.kind = Prefix::LongReal;
    return prefix;
}

// integer, else (for a text not of integer shape) real, from one reading of the characters.
// Inline: a receive parser reads every field of every line with it.
Q_ALWAYS_INLINE std::optional<std::variant<qlonglong, double>> number(QLatin1StringView text)
{
    const qsizetype size = text.size();
    if (size == 0 || size > kLongestPlain)
        return std::nullopt;
    const char *const end = text.data() + size;
    const Prefix prefix = readPrefix(text.data(), end);
    if (prefix.stop != end)
        return std::nullopt;
    switch (prefix.kind) {
    case Prefix::Integer:
        return prefix.integer;
    case Prefix::Real:
        return prefix.real;
    case Prefix::LongReal:
        if (const std::optional<double> real = detail::longReal(text))
            return *real;
        return std::nullopt;
    case Prefix::NotPlain:
    case Prefix::LongInteger:
        break;
    }
    return std::nullopt;
}

} // namespace tmsl::PlainNumber
