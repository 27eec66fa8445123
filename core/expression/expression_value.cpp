/*
 * Computes the operators, comparisons, built-in functions and number literals of an expression
 * language. Results travel as Value, whose kind tells which field counts, and a failure such as
 * integer overflow comes back as an error value. The inline apply in the header passes missing
 * operands through, sends two integers or booleans to applyIntegral unless the operator is
 * division, and gives the rest to applyReal, which leaves its rarer operators to applyRealRare.
 * Comparison chains, min, max and clamp share one compare, so they order values alike. No state is
 * kept between calls.
 */
#include "core/expression/expression_value.h"

#include "core/text/decimal_number.h"
#include "core/text/hex_digit.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tmsl::expression_internal {

QVariant toVariant(const Value &v)
{
    switch (v.kind) {
    case Kind::Integer:
        return QVariant(qlonglong(v.integer)); // qint64 itself, without fromValue's general constructor
    case Kind::Boolean:
        return QVariant(v.integer != 0);
    case Kind::Real:
        // Real addition or multiplication may overflow to infinity and carry on as a real inside
        // the expression; it becomes invalid only here.
        return std::isfinite(v.real) ? QVariant(v.real) : QVariant();
    default:
        return {};
    }
}

// -1, 0 or 1 as a is below, equal to or above b; 2 when a NaN makes them unordered.
int compare(const Value &a, const Value &b)
{
    auto order = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (isIntegral(a) && isIntegral(b))
        return order(a.integer, b.integer);
    // NaN must be tested first: both tests in order fail for it, which would report equality.
    if (!isIntegral(a) && !isIntegral(b)) {
        if (std::isnan(a.real) || std::isnan(b.real))
            return 2;
        return order(a.real, b.real);
    }
    // Mixed: compared exactly, since converting the integer to a double may round it.
    const bool integerFirst = isIntegral(a);
    const qint64 integer = integerFirst ? a.integer : b.integer;
    const double real = integerFirst ? b.real : a.real;
    if (std::isnan(real))
        return 2;
    int integerAgainstReal;
    // Rounding to double keeps the order, so unequal doubles decide at once. Equal ones may hide a
    // rounded integer: 9007199254740993 converts to 9007199254740992.0, and the comparison as
    // integers then gives 1. A real of 2 ** 63 is above any qint64 and must not reach the cast,
    // which would be undefined.
    const double converted = double(integer);
    if (converted != real)
        integerAgainstReal = order(converted, real);
    else if (real >= kTwoTo63)
        integerAgainstReal = -1;
    else
        integerAgainstReal = order(integer, qint64(real));
    // The order was worked out with the integer on the left, so it is reversed when the real was
    // a.
    return integerFirst ? integerAgainstReal : -integerAgainstReal;
}

// The unordered result 2 satisfies NotEqual alone, so a NaN differs even from itself and fails the
// other five comparisons.
bool holds(Comparison op, int order)
{
    switch (op) {
    case Comparison::LessEqual: return order == -1 || order == 0;
    case Comparison::GreaterEqual: return order == 0 || order == 1;
    case Comparison::Equal: return order == 0;
    case Comparison::NotEqual: return order != 0;
    case Comparison::Less: return order == -1;
    case Comparison::Greater: return order == 1;
    }
    return false;
}

namespace {

// Squares the base once per exponent bit and multiplies in those whose bit is set: 3 ** 5 takes 3,
// skips 9, then takes 81 for 243. The exponent must not be negative; zero gives 1 for any base.
// The square after the last bit is skipped, or 2 ** 32 would fail on an unneeded 2 ** 64.
std::optional<qint64> integerPower(qint64 base, qint64 exponent)
{
    qint64 result = 1;
    while (exponent > 0) {
        if ((exponent & 1) && __builtin_mul_overflow(result, base, &result))
            return std::nullopt;
        exponent >>= 1;
        // A square that overflows with exponent bits left would make the result overflow too.
        if (exponent > 0 && __builtin_mul_overflow(base, base, &base))
            return std::nullopt;
    }
    return result;
}

// Rounds the quotient towards minus infinity. For -7.0 and 2.0, fmod gives -1, (x - m) / y gives
// -3, and the differing signs lower it to -4.
double floorQuotient(double x, double y)
{
    const double m = std::fmod(x, y);
    double q = (x - m) / y;
    if (m != 0.0 && ((y < 0) != (m < 0)))
        q -= 1.0;
    // A zero quotient keeps the sign of the true one, so a tiny negative ratio is not lost as
    // plain zero.
    if (q == 0.0)
        return std::copysign(0.0, x / y);
    double f = std::floor(q);
    // The division can land just below the whole number meant, where floor alone would be one too
    // low.
    if (q - f > 0.5)
        f += 1.0;
    return f;
}

// The result takes the sign of the divisor, a zero included: for -7.0 and 3.0, fmod gives -1 and
// adding 3 gives 2.
double floorRemainder(double x, double y)
{
    double m = std::fmod(x, y);
    if (m == 0.0)
        return std::copysign(0.0, y);
    if ((y < 0) != (m < 0))
        m += y;
    return m;
}

Value realPower(double x, double y)
{
    if (x == 0.0 && y < 0 && std::isfinite(y))
        return errorValue();
    if (x < 0 && std::isfinite(x) && std::isfinite(y) && std::floor(y) != y)
        return errorValue();
    const double result = std::pow(x, y);
    // Infinity is kept only when an operand was already infinite; 10.0 ** 400 overflows from
    // finite operands and is an error.
    if (!std::isfinite(result) && !std::isinf(x) && !std::isinf(y))
        return errorValue();
    return realValue(result);
}

} // namespace

// Booleans arrive as 0 and 1 and count as integers, so true + true is 2. Overflow is an error; it
// neither wraps nor turns into a real.
Value applyIntegral(Op op, qint64 a, qint64 b, bool bothBoolean)
{
    qint64 result = 0;
    switch (op) {
    case Op::Add:
        return __builtin_add_overflow(a, b, &result) ? errorValue() : integerValue(result);
    case Op::Subtract:
        return __builtin_sub_overflow(a, b, &result) ? errorValue() : integerValue(result);
    case Op::Multiply:
        return __builtin_mul_overflow(a, b, &result) ? errorValue() : integerValue(result);
    case Op::FloorDivide: {
        // Dividing the smallest integer by -1 would give 2 ** 63, which qint64 cannot hold, and is
        // undefined in C++.
        if (b == 0 || (a == kIntegerMin && b == -1))
            return errorValue();
        qint64 q = a / b;
        // C++ truncates towards zero, so an inexact quotient of operands with different signs is
        // lowered: -7 by 2 gives -3, then -4.
        if (a % b != 0 && ((a < 0) != (b < 0)))
            --q;
        return integerValue(q);
    }
    case Op::Modulo: {
        if (b == 0)
            return errorValue();
        // Answered early because the smallest integer % -1 is undefined in C++, although the
        // remainder is zero.
        if (b == -1)
            return integerValue(0);
        qint64 r = a % b;
        // Moves the remainder to the divisor's sign: -7 by 3 goes from -1 to 2, and 7 by -3 from 1
        // to -2.
        if (r != 0 && ((r < 0) != (b < 0)))
            r += b;
        return integerValue(r);
    }
    case Op::Power: {
        // A negative exponent leaves the integers: 2 ** -1 is the real 0.5, while 0 ** -1 is an
        // error from realPower.
        if (b < 0)
            return realPower(double(a), double(b));
        const auto power = integerPower(a, b);
        return power ? integerValue(*power) : errorValue();
    }
    case Op::BitAnd:
    case Op::BitOr:
    case Op::BitXor: {
        result = op == Op::BitAnd ? (a & b) : op == Op::BitOr ? (a | b) : (a ^ b);
        // Only two booleans give a boolean: true & true is true, but true & 1 is the integer 1.
        return bothBoolean ? booleanValue(result != 0) : integerValue(result);
    }
    case Op::ShiftLeft: {
        if (b < 0)
            return errorValue();
        // Zero stays zero at any distance, so this comes before the limit of 64, past which a C++
        // shift is undefined.
        if (a == 0)
            return integerValue(0);
        if (b >= 64)
            return errorValue();
        // Shifting back reveals lost bits or a changed sign: 1 << 63 comes back as -1 and is
        // refused, while -1 << 63 comes back intact.
        result = qint64(quint64(a) << b);
        return (result >> b) == a ? integerValue(result) : errorValue();
    }
    case Op::ShiftRight:
        if (b < 0)
            return errorValue();
        // Beyond 63 places only the sign is left, so the capped count gives the same answer: -5 >>
        // 100 is -1.
        return integerValue(a >> std::min<qint64>(b, 63));
    // apply sends division to applyReal even for two integers, so 7 / 2 is 3.5.
    case Op::Divide:
        break;
    }
    return errorValue();
}

Value applyRealRare(Op op, double x, double y)
{
    switch (op) {
    case Op::FloorDivide: return y == 0.0 ? errorValue() : realValue(floorQuotient(x, y));
    case Op::Modulo: return y == 0.0 ? errorValue() : realValue(floorRemainder(x, y));
    case Op::Power: return realPower(x, y);
    default: return errorValue(); // bitwise operators and shifts take integers only
    }
}



// A boolean becomes an integer, so -true is -1; absent and error values pass through unchanged.
Value negate(const Value &v)
{
    if (v.kind == Kind::Real)
        return realValue(-v.real);
    if (!isIntegral(v))
        return v;
    return v.integer == kIntegerMin ? errorValue() : integerValue(-v.integer);
}

namespace {

// Halves away from zero, as std::round does.
Value roundBuiltin(const Value &x)
{
    if (isIntegral(x))
        return integerValue(x.integer);
    if (!std::isfinite(x.real))
        return errorValue();
    const double rounded = std::round(x.real);
    // The range is tested before the cast, since casting a real outside qint64 is undefined.
    if (std::fabs(rounded) >= kTwoTo63)
        return errorValue();
    return integerValue(qint64(rounded));
}

// The result keeps the number type of x, unlike the form with one argument: round(2.0, 0) is the
// real 2.0, while round(2.0) is the integer 2.
Value roundBuiltin(const Value &x, const Value &digits)
{
    if (!isIntegral(digits))
        return errorValue();
    const qint64 n = digits.integer;
    if (isIntegral(x)) {
        if (n >= 0)
            return integerValue(x.integer);
        if (n < -18)
            return integerValue(0);
        // Negative digits round to tens, hundreds and so on: 1250 with -2 becomes 12.5, then 13,
        // then 1300.
        const double scale = std::pow(10.0, double(-n));
        const double rounded = std::round(double(x.integer) / scale) * scale;
        if (!std::isfinite(rounded) || std::fabs(rounded) >= kTwoTo63)
            return errorValue();
        return integerValue(qint64(rounded));
    }
    if (!std::isfinite(x.real))
        return errorValue();
    if (n < -300)
        return realValue(0.0);
    if (n < 0) {
        const double scale = std::pow(10.0, double(-n));
        return realValue(std::round(x.real / scale) * scale);
    }
    if (n > 300)
        return x;
    const double scale = std::pow(10.0, double(n));
    const double scaled = x.real * scale;
    // When scaling overflows, x is too large to have digits at that place, so it is already
    // rounded.
    if (!std::isfinite(scaled))
        return x;
    return realValue(std::round(scaled) / scale);
}

bool isHex(QChar c)
{
    return hexDigitValue(c.unicode()) >= 0;
}
bool isOctal(QChar c) { return c.unicode() >= '0' && c.unicode() <= '7'; }
bool isBinary(QChar c) { return c.unicode() == '0' || c.unicode() == '1'; }
} // namespace

// ASCII digits only, unlike QChar::isDigit; number() relies on this when it narrows characters to
// char.
bool isDecimal(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Judged per UTF-16 code unit: a surrogate is neither a letter nor a number.
bool isIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    return c.isLetterOrNumber();
}

namespace {

// Reads literals for scanNumber; pos moves along the text.
class LiteralScanner {
public:
    LiteralScanner(const QChar *data, qint64 size, qint64 pos) : m_data(data), m_size(size), m_pos(pos) {}

    qint64 position() const { return m_pos; }

    // None means malformed text. An error value means a well-formed literal that does not fit, or
    // one whose value was not asked for. The start must lie inside the text, as its first
    // character is read unchecked.
    std::optional<Value> number(bool parseOnly)
    {
        const qint64 start = m_pos;
        const QChar prefix = at(start + 1).toLower();
        if (m_data[start] == u'0' && (prefix == u'x' || prefix == u'o' || prefix == u'b'))
            return radixNumber(prefix == u'x' ? 16 : prefix == u'o' ? 8 : 2, parseOnly);

        const bool integerDigits = skipDigits(isDecimal);
        const qint64 integerEnd = m_pos;
        bool isReal = false;
        if (at(m_pos) == u'.') {
            ++m_pos;
            const bool fractionDigits = skipDigits(isDecimal);
            if (!integerDigits && !fractionDigits)
                return std::nullopt;
            isReal = true;
        }
        const QChar e = at(m_pos);
        if (e == u'e' || e == u'E') {
            const qint64 exponentStart = m_pos;
            ++m_pos;
            if (at(m_pos) == u'+' || at(m_pos) == u'-')
                ++m_pos;
            // An exponent alone makes the literal real, so 1e3 is 1000.0.
            if (skipDigits(isDecimal))
                isReal = true;
            else
                m_pos = exponentStart; // not an exponent: the e is left for the caller to refuse
        }
        const QChar after = at(m_pos);
        if (after == u'j' || after == u'J')
            return std::nullopt;

        if (!isReal) {
            qint64 integer = 0;
            bool fits = true;
            bool allZero = true;
            qint64 digits = 0;
            for (qint64 i = start; i < integerEnd; ++i) {
                if (m_data[i] == u'_')
                    continue;
                ++digits;
                const int digit = hexDigitValue(m_data[i].unicode());
                allZero = allZero && digit == 0;
                // After an overflow the loop goes on, because the test for leading zeros needs the
                // whole run of digits.
                if (fits && (__builtin_mul_overflow(integer, qint64(10), &integer)
                             || __builtin_add_overflow(integer, qint64(digit), &integer)))
                    fits = false;
            }
            // Refuses 007 but accepts 0 and 000. Reals do not come through here, so 007.5 is
            // valid.
            if (digits > 1 && m_data[start] == u'0' && !allZero)
                return std::nullopt;
            if (parseOnly)
                return errorValue();
            return fits ? integerValue(integer) : errorValue();
        }
        if (parseOnly)
            return errorValue();
        QVarLengthArray<char, 64> ascii;
        for (qint64 i = start; i < m_pos; ++i) {
            if (m_data[i] != u'_')
                ascii.append(char(m_data[i].unicode()));
        }
        // Overflow gives infinity and underflow zero or a subnormal, which is what a literal means;
        // the process locale (which may use a decimal comma) plays no part.
        return realValue(decimalToDouble(QByteArrayView(ascii.constData(), ascii.size())));
    }

private:
    // Gives a null character past the end, so callers can look ahead without a bounds test of
    // their own.
    QChar at(qint64 pos) const { return pos < m_size ? m_data[pos] : QChar(); }
    bool atEnd() const { return m_pos >= m_size; }

    // Skips a run of digits with single underscores between them; false when none was there.
    bool skipDigits(bool (*isDigit)(QChar))
    {
        if (atEnd() || !isDigit(m_data[m_pos]))
            return false;
        ++m_pos;
        // An underscore is taken only together with a digit after it: 1_000 is read whole, while
        // 1_ and 1__0 stop after the 1.
        for (;;) {
            if (m_pos < m_size && isDigit(m_data[m_pos]))
                ++m_pos;
            else if (at(m_pos) == u'_' && isDigit(at(m_pos + 1)))
                m_pos += 2;
            else
                return true;
        }
    }

    std::optional<Value> radixNumber(int radix, bool parseOnly)
    {
        bool (*isDigit)(QChar) = radix == 16 ? isHex : radix == 8 ? isOctal : isBinary;
        m_pos += 2;
        // One underscore may follow the prefix, as in 0x_ff.
        if (at(m_pos) == u'_' && isDigit(at(m_pos + 1)))
            ++m_pos;
        const qint64 digitsStart = m_pos;
        if (!skipDigits(isDigit))
            return std::nullopt;
        const QChar after = at(m_pos);
        // Refuses a literal that runs on into a wrong digit or a letter, such as 0b102.
        if (m_pos < m_size && isIdentifierChar(after))
            return std::nullopt;
        if (parseOnly)
            return errorValue();
        qint64 integer = 0;
        for (qint64 i = digitsStart; i < m_pos; ++i) {
            if (m_data[i] == u'_')
                continue;
            // Too large is an error value, not a syntax error: 0xffffffffffffffff does not wrap to
            // -1.
            if (__builtin_mul_overflow(integer, qint64(radix), &integer)
                || __builtin_add_overflow(integer, qint64(hexDigitValue(m_data[i].unicode())), &integer))
                return errorValue();
        }
        return integerValue(integer);
    }

    const QChar *m_data;
    qint64 m_size;
    qint64 m_pos;
};

} // namespace

std::optional<Value> scanNumber(const QChar *data, qint64 size, qint64 *pos, bool parseOnly)
{
    LiteralScanner scanner(data, size, *pos);
    // The position is written back for a malformed literal too, and may then stand inside it.
    const auto result = scanner.number(parseOnly);
    *pos = scanner.position();
    return result;
}

Value unaryPlus(const Value &v) { return isIntegral(v) ? integerValue(v.integer) : v; }

// A boolean is inverted as an integer, so ~true is -2.
Value invert(const Value &v)
{
    if (isIntegral(v))
        return integerValue(~v.integer);
    return v.kind == Kind::Real ? errorValue() : v;
}

Value logicalNot(const Value &v) { return hasNoValue(v) ? v : booleanValue(!truth(v)); }

Value logicalAnd(const Value &a, const Value &b, bool threeValued)
{
    // Returns an operand itself, not a boolean: 0 and 5 gives 0, 3 and 5 gives 5. A missing a wins
    // whatever b is.
    if (!threeValued)
        return hasNoValue(a) || !truth(a) ? a : b;
    if (a.kind == Kind::Error)
        return a;
    // A false a settles the result even when b is an error. An absent a goes on, since a false b
    // can still settle it.
    if (a.kind != Kind::Absent && !truth(a))
        return booleanValue(false);
    if (hasNoValue(b))
        return b;
    if (!truth(b))
        return booleanValue(false);
    return a.kind == Kind::Absent ? a : booleanValue(true);
}

// Mirrors logicalAnd with true as the settling value: absent or true is true, absent or false is
// absent. Without three values, 3 or 5 gives 3.
Value logicalOr(const Value &a, const Value &b, bool threeValued)
{
    if (!threeValued)
        return hasNoValue(a) || truth(a) ? a : b;
    if (a.kind == Kind::Error)
        return a;
    if (a.kind != Kind::Absent && truth(a))
        return booleanValue(true);
    if (hasNoValue(b))
        return b;
    if (truth(b))
        return booleanValue(true);
    return a.kind == Kind::Absent ? a : booleanValue(false);
}

void compareLink(std::optional<Value> *decided, const Value &previous, Comparison op, const Value &next)
{
    // The first outcome stands: in 1 < 3 < 2 < x the second link decides false, and even an error
    // in x no longer changes it.
    if (*decided)
        return;
    if (hasNoValue(previous) || hasNoValue(next))
        *decided = previous.kind == Kind::Error || next.kind == Kind::Error ? errorValue() : absentValue();
    else if (!holds(op, compare(previous, next)))
        *decided = booleanValue(false);
}

// The last case stands for min and max but would take any other name too, so the caller must
// already know the name is a built-in.
bool builtinTakes(QLatin1StringView name, qsizetype count)
{
    return name == QLatin1StringView("abs") ? count == 1
           : name == QLatin1StringView("round") ? (count == 1 || count == 2)
           : name == QLatin1StringView("clamp") ? count == 3
                                                : count >= 2;
}

std::optional<Value> applyBuiltin(QLatin1StringView name, const Value *arguments, qsizetype count)
{
    if (!builtinTakes(name, count))
        return std::nullopt;

    // An absent argument is only noted at first, so that an error further on still takes
    // precedence over it.
    std::optional<Value> absent;
    for (qsizetype i = 0; i < count; ++i) {
        if (arguments[i].kind == Kind::Error)
            return errorValue();
        if (arguments[i].kind == Kind::Absent)
            absent = arguments[i];
    }
    if (absent)
        return *absent;

    if (name == QLatin1StringView("abs")) {
        const Value &x = arguments[0];
        if (x.kind == Kind::Real)
            return realValue(std::fabs(x.real));
        return x.integer == kIntegerMin ? errorValue() : integerValue(x.integer < 0 ? -x.integer : x.integer);
    }
    if (name == QLatin1StringView("min") || name == QLatin1StringView("max")) {
        const bool isMin = name == QLatin1StringView("min");
        Value chosen = arguments[0];
        for (qsizetype i = 1; i < count; ++i) {
            const int order = compare(arguments[i], chosen);
            // Ties keep the earlier argument along with its type. Min passes over a later NaN; max
            // takes it, but then replaces it by the next argument, so max(1, NaN, 2) is 2.
            if (isMin ? order == -1 : (order == 1 || order == 2))
                chosen = arguments[i];
        }
        return chosen;
    }
    if (name == QLatin1StringView("round"))
        return count == 1 ? roundBuiltin(arguments[0]) : roundBuiltin(arguments[0], arguments[1]);
    // clamp
    const Value &x = arguments[0];
    const Value &lo = arguments[1];
    const Value &hi = arguments[2];
    // Above zero covers both crossed bounds and a NaN bound, which compares as 2.
    if (compare(lo, hi) > 0)
        return errorValue();
    if (compare(x, lo) == -1)
        return lo;
    const int againstHi = compare(x, hi);
    // A bound is returned as it is, so clamp(5, 0, 3.0) is the real 3.0. A NaN x is unordered
    // against both bounds and gives hi.
    return againstHi == -1 || againstHi == 0 ? x : hi;
}

} // namespace tmsl::expression_internal
