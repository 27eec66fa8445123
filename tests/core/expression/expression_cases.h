/*
 * Tables of expression texts with the results expected from them, and the small helpers that
 * build, compare and label the rows. Each table function builds a fresh list, so callers share no
 * changeable state and may read the tables in any order. An evaluation row carries what one call
 * of evaluate needs, and mismatch then judges the result by type as well as by value. The
 * reference and rename tables describe the calls that list or replace the names in a text.
 * mapLookup turns a row's points into the callback that answers for names, and tag turns a text
 * into a printable label.
 */
#pragma once
// The expression texts of the evaluator's tests with their expected results, shared with the tests
// of the prepared form, which must agree with the evaluator on every one of them.

#include "core/expression/expression.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <limits>

namespace expression_cases {

using namespace tmsl;


// The magnitude of kMin is one more than kMax, so it has no positive counterpart. Several rows
// rest on this, such as negating it, taking its abs or dividing it by -1.
inline constexpr qint64 kMin = std::numeric_limits<qint64>::min();
inline constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// The explicit qint64 matters because mismatch compares stored types. A plain QVariant(2) would
// hold an int and differ from a qint64 result of the same value.
inline QVariant integer(qint64 number) { return QVariant::fromValue<qint64>(number); }
inline QVariant real(double number) { return QVariant(number); }
inline QVariant boolean(bool truth) { return QVariant(truth); }
// An invalid variant is the expected result both for an absent value and for a failed calculation.
// Rows that need to tell the two apart must wrap the expression.
inline const QVariant kNone;

// Reads up to the terminating zero, so a text with an embedded U+0000 cannot be made this way and
// has to be joined from pieces.
inline QString text(const char16_t *utf16) { return QString::fromUtf16(utf16); }

// How a row calls evaluate: a sample and no look-up (conversions), or no sample and a look-up
// answering from a map (calculated points and conditions).
enum class Caller { Conversion, Calculation };

// One call of evaluate and its outcome. Conversion rows leave points empty and calculation rows
// leave sample invalid; caller alone says whether a look-up is passed, so an empty map is not
// confused with having no look-up.
struct EvaluationRow {
    QString text;
    QVariant sample;
    Caller caller;
    QVariantMap points;
    QVariant expected;
};

// Points that the calculation rows may read; any other name has no value.
inline QVariantMap knownPoints()
{
    // Some entries matter for their type: "sh" holds a short, "s" a string, "n" a null pointer and
    // "big" a number above kMax. "if" checks that a keyword between quotes is an ordinary name.
    // "x" is left out, so the rows can use it as the absent name.
    return {
        {QStringLiteral("a"), integer(2)},
        {QStringLiteral("b"), real(2.5)},
        {QStringLiteral("flag"), boolean(true)},
        {QStringLiteral("big"), QVariant::fromValue<quint64>(std::numeric_limits<quint64>::max())},
        {QStringLiteral("s"), QStringLiteral("text")},
        {QStringLiteral("sh"), QVariant::fromValue<short>(1)},
        {QStringLiteral("n"), QVariant::fromValue(nullptr)},
        {QStringLiteral("if"), integer(1)},
        {QStringLiteral("点位"), integer(7)},
    };
}

// Two local helpers append to one list, so rows keep the order of the calls. The same text may
// occur several times with other samples or callers, because those are part of the row as well.
inline QList<EvaluationRow> evaluationRows()
{
    QList<EvaluationRow> rows;
    // The default sample is a usable integer 0, so rows that never mention value are not spoiled
    // by their sample. Passing QVariant() explicitly is a different case, with its own rows
    // further down.
    auto conversion = [&rows](const QString &expression, const QVariant &expected, const QVariant &sample = integer(0)) {
        rows.append({expression, sample, Caller::Conversion, {}, expected});
    };
    auto calculation = [&rows](const QString &expression, const QVariant &expected) {
        rows.append({expression, QVariant(), Caller::Calculation, knownPoints(), expected});
    };
    // 1e999 overflows to infinity, and infinity minus infinity is NaN. The parentheses keep it a
    // single operand wherever it is pasted into a longer text.
    const QString nan = QStringLiteral("(1e999 - 1e999)");

    // Floor division and remainder take the sign of the divisor.
    conversion(QStringLiteral("7 // -2"), integer(-4));
    // The minus belongs to the 7: -3.5 floors to -4, where C++ integer division would cut it to
    // -3.
    conversion(QStringLiteral("-7 // 2"), integer(-4));
    // The quotient -7 / 3 floors to -3, and -7 - (-3 * 3) leaves 2. C++ would give -1 here.
    conversion(QStringLiteral("-7 % 3"), integer(2));
    conversion(QStringLiteral("7 % -3"), integer(-2));
    conversion(QStringLiteral("5 % -1"), integer(0));
    // The remainder is 0, yet C++ leaves this operation undefined for these operands because the
    // quotient 2^63 does not fit. The next row asks for that quotient itself and so has no value.
    conversion(QStringLiteral("(-9223372036854775807 - 1) % -1"), integer(0));
    conversion(QStringLiteral("(-9223372036854775807 - 1) // -1"), kNone);
    conversion(QStringLiteral("7.5 // 2"), real(3.0));
    conversion(QStringLiteral("-7.5 // 2"), real(-4.0));
    // 5.5 / -2 is -2.75 and floors to -3; 5.5 - (-3 * -2) leaves -0.5.
    conversion(QStringLiteral("5.5 % -2"), real(-0.5));
    // Zero results carry a sign too. The quotient is -0.0, and in the next two rows a zero
    // remainder takes the sign of its divisor, so -0.0 % 2 is +0.0. mismatch would report a wrong
    // sign.
    conversion(QStringLiteral("0.0 // -3"), real(-0.0));
    conversion(QStringLiteral("0.0 % -2"), real(-0.0));
    conversion(QStringLiteral("-0.0 % 2"), real(0.0));
    // A single slash gives a real even for two integers that divide exactly, so 4 / 2 is 2.0 and
    // not the integer 2.
    conversion(QStringLiteral("7 / 2"), real(3.5));
    conversion(QStringLiteral("4 / 2"), real(2.0));
    conversion(QStringLiteral("0 / 5"), real(0.0));
    // A zero divisor gives no value whatever its type or sign, instead of the infinity or NaN that
    // C++ doubles would produce.
    conversion(QStringLiteral("1 / 0"), kNone);
    conversion(QStringLiteral("1 / 0.0"), kNone);
    conversion(QStringLiteral("1 / -0.0"), kNone);
    conversion(QStringLiteral("1 // 0"), kNone);
    conversion(QStringLiteral("1 // 0.0"), kNone);
    conversion(QStringLiteral("1 % 0"), kNone);
    conversion(QStringLiteral("1.0 % 0"), kNone);

    // Integers never wrap.
    conversion(QStringLiteral("9223372036854775807"), integer(kMax));
    conversion(QStringLiteral("9223372036854775807 + 1"), kNone);
    conversion(QStringLiteral("-9223372036854775807 - 2"), kNone);
    // The product is 9223372037000250000, just above kMax; 3037000500 is the smallest positive
    // integer whose square no longer fits.
    conversion(QStringLiteral("3037000500 * 3037000500"), kNone);
    conversion(QStringLiteral("2 ** 63"), kNone);
    // A power built by repeated squaring must not fail on a square it does not use: exponent 62
    // needs factors up to 2^32, while squaring once more would overflow.
    conversion(QStringLiteral("2 ** 62"), integer(4611686018427387904));
    // This is the largest power of 3 that fits; multiplied by 3 once more it passes kMax, so the
    // next row has no value.
    conversion(QStringLiteral("3 ** 39"), integer(4052555153018976267));
    conversion(QStringLiteral("3 ** 40"), kNone);
    conversion(QStringLiteral("(-3) ** 3"), integer(-27));
    conversion(QStringLiteral("abs(-9223372036854775807 - 1)"), kNone);
    conversion(QStringLiteral("1 << 63"), kNone);
    conversion(QStringLiteral("1 << 62"), integer(4611686018427387904));
    // -2^63 is exactly kMin, so this shift fits, although 1 << 63 is one too large.
    conversion(QStringLiteral("-1 << 63"), integer(kMin));
    conversion(QStringLiteral("-9223372036854775807 - 1"), integer(kMin));
    // The number is read before the minus is applied, and 2^63 does not fit as an integer. kMin
    // therefore has to be written as -9223372036854775807 - 1.
    conversion(QStringLiteral("-9223372036854775808"), kNone);
    conversion(QStringLiteral("-(-9223372036854775807 - 1)"), kNone);
    // The result is the lowest integer. Computing 2 ** 63 first and negating it afterwards would
    // overflow on the way.
    conversion(QStringLiteral("(-2) ** 63"), integer(kMin));
    conversion(QStringLiteral("9223372036854775808 - 1"), kNone);
    conversion(QStringLiteral("0x7FFFFFFFFFFFFFFF"), integer(kMax));
    conversion(QStringLiteral("0x8000000000000000"), kNone);
    // Hexadecimal numbers obey the same limit as decimal ones; a set top bit does not turn this
    // into -1.
    conversion(QStringLiteral("0xFFFFFFFFFFFFFFFF"), kNone);

    // Powers.
    conversion(QStringLiteral("2 ** -1"), real(0.5));
    conversion(QStringLiteral("0 ** -1"), kNone);
    conversion(QStringLiteral("0.0 ** -1"), kNone);
    conversion(QStringLiteral("0 ** 0"), integer(1));
    // 1 / 3 is a fractional real, and a negative base has no real power for it. A whole exponent
    // written as a real, as in the next row, is accepted and makes the result real.
    conversion(QStringLiteral("(-8) ** (1 / 3)"), kNone);
    conversion(QStringLiteral("(-8) ** 2.0"), real(64.0));
    conversion(QStringLiteral("2 ** 0.5"), real(std::pow(2.0, 0.5)));
    conversion(QStringLiteral("10.0 ** 400"), kNone);
    // Powers group from the right: 2 ** 9 is 512, whereas grouping from the left would give 8 ** 2
    // = 64.
    conversion(QStringLiteral("2 ** 3 ** 2"), integer(512));
    // The power binds tighter than a minus in front of it, so this is -(2 ** 2).
    conversion(QStringLiteral("-2 ** 2"), integer(-4));
    conversion(QStringLiteral("True ** 2"), integer(1));

    // Non-finite reals may occur inside, never as the result.
    conversion(QStringLiteral("1e308 * 10"), kNone);
    conversion(QStringLiteral("1e308 * 10 > 0"), boolean(true));
    conversion(QStringLiteral("1e999"), kNone);
    conversion(QStringLiteral("-1e999 < 0"), boolean(true));
    // Underflow is not an error: the number becomes 0.0, while the overflowing 1e999 becomes
    // infinity and is refused as a result.
    conversion(QStringLiteral("1e-999"), real(0.0));
    conversion(nan, kNone);

    // Shifts.
    conversion(QStringLiteral("1 << 64"), kNone);
    conversion(QStringLiteral("1 << -1"), kNone);
    // A negative count fails even for 0, but a count of 100 is accepted for 0 since no set bit is
    // lost.
    conversion(QStringLiteral("0 << -1"), kNone);
    conversion(QStringLiteral("0 << 100"), integer(0));
    conversion(QStringLiteral("5 >> 100"), integer(0));
    // A right shift floors, so a negative number ends at -1 and a positive one at 0. C++ leaves
    // shifts by 64 or more undefined for 64-bit integers, so large counts need handling of their
    // own.
    conversion(QStringLiteral("-5 >> 100"), integer(-1));
    conversion(QStringLiteral("256 >> 4"), integer(16));
    conversion(QStringLiteral("1 >> -1"), kNone);
    conversion(QStringLiteral("1.0 << 1"), kNone);

    // Booleans count as 0 and 1; bitwise operators keep them only between two booleans.
    conversion(QStringLiteral("True + 1"), integer(2));
    conversion(QStringLiteral("True * True"), integer(1));
    conversion(QStringLiteral("True & False"), boolean(false));
    conversion(QStringLiteral("True | False"), boolean(true));
    conversion(QStringLiteral("True ^ True"), boolean(false));
    conversion(QStringLiteral("True & 1"), integer(1));
    conversion(QStringLiteral("~True"), integer(-2));
    conversion(QStringLiteral("-True"), integer(-1));
    conversion(QStringLiteral("+True"), integer(1));
    conversion(QStringLiteral("1.5 & 1"), kNone);
    conversion(QStringLiteral("~1.5"), kNone);
    // Computing this as 0.0 - 0.0 would give +0.0; the sign has to be flipped instead.
    conversion(QStringLiteral("-0.0"), real(-0.0));
    conversion(QStringLiteral("+2.5"), real(2.5));
    // & binds tightest, then ^, then |: 6 & 3 is 2, 8 ^ 1 is 9, and 2 | 9 is 11.
    conversion(QStringLiteral("6 & 3 | 8 ^ 1"), integer(11));
    // Addition binds tighter than the shift: 3 << 1 is 6, not 1 + 4.
    conversion(QStringLiteral("1 + 2 << 1"), integer(6));

    // Comparisons, exact between integers and reals.
    conversion(QStringLiteral("1 == 1.0"), boolean(true));
    conversion(QStringLiteral("True == 1"), boolean(true));
    conversion(QStringLiteral("0.1 + 0.2 == 0.3"), boolean(false));
    conversion(QStringLiteral("1 < 2 < 3"), boolean(true));
    conversion(QStringLiteral("3 > 2 > 2"), boolean(false));
    // The link 1 > 2 is already false, so the failing 1 / 0 does not change the result. In the
    // next row the first link holds and the failure counts.
    conversion(QStringLiteral("1 > 2 > 1 / 0"), boolean(false));
    conversion(QStringLiteral("1 < 2 > 1 / 0"), kNone);
    conversion(QStringLiteral("1 <= 1 >= 1 != 2"), boolean(true));
    // As a real, this number rounds up to 2^63, one more than kMax. Converting the integer to a
    // real before comparing would wrongly make the two equal.
    conversion(QStringLiteral("9223372036854775807 == 9223372036854775807.0"), boolean(false));
    conversion(QStringLiteral("9223372036854775807 < 9223372036854775807.0"), boolean(true));
    conversion(QStringLiteral("9223372036854775807.0 > 9223372036854775807"), boolean(true));
    conversion(QStringLiteral("-9223372036854775807 - 1 == -9223372036854775808.0"), boolean(true));
    // 9007199254740993 is 2^53 + 1, the first positive integer that a double cannot hold.
    // Converted, it would become 2^53 and seem equal.
    conversion(QStringLiteral("9007199254740993 == 9007199254740992.0"), boolean(false));
    conversion(QStringLiteral("9007199254740993 > 9007199254740992.0"), boolean(true));
    conversion(nan + QStringLiteral(" != ") + nan, boolean(true));
    conversion(nan + QStringLiteral(" == ") + nan, boolean(false));
    conversion(nan + QStringLiteral(" <= 1"), boolean(false));
    // not binds looser than a comparison. Read as (not 1) == 2, the text would compare false with
    // 2 and give false.
    conversion(QStringLiteral("not 1 == 2"), boolean(true));
    // NaN counts as true because it is not zero, so not turns it into false.
    conversion(QStringLiteral("not ") + nan, boolean(false));

    // Without a look-up, "and" and "or" give one of their operands.
    conversion(QStringLiteral("5 and 3"), integer(3));
    conversion(QStringLiteral("0 and 1 / 0"), integer(0));
    conversion(QStringLiteral("0.0 and 1"), real(0.0));
    conversion(QStringLiteral("0 or 2.5"), real(2.5));
    conversion(QStringLiteral("2 or 3"), integer(2));
    // and binds tighter than or: (0 and 2) gives 0, and 0 or 3 gives 3.
    conversion(QStringLiteral("0 and 2 or 3"), integer(3));
    conversion(QStringLiteral("1 / 0 or True"), kNone);
    conversion(QStringLiteral("True or 1 / 0"), boolean(true));
    // A number may touch the word and, yet "1if value else 2" is among the syntax errors.
    conversion(QStringLiteral("1and 2"), integer(2));
    // The expected number comes from the same multiplication in C++, so both sides round alike and
    // can be compared bit for bit.
    conversion(QStringLiteral("value * 0.1"), real(250 * 0.1), integer(250));

    // With a look-up, three-valued logic; absent and error told apart by a following "or True".
    calculation(QStringLiteral("5 and 3"), boolean(true));
    calculation(QStringLiteral("0 and 1 / 0"), boolean(false));
    calculation(QStringLiteral("0 or 2.5"), boolean(true));
    calculation(QStringLiteral("0 or 0.0"), boolean(false));
    calculation(QStringLiteral("1 / 0 or True"), kNone);
    calculation(QStringLiteral("True or 1 / 0"), boolean(true));
    calculation(QStringLiteral("T['x'] + 1"), kNone);
    calculation(QStringLiteral("not T['x']"), kNone);
    calculation(QStringLiteral("1 if T['x'] else 2"), kNone);
    calculation(QStringLiteral("max(T['x'], 1)"), kNone);
    // An absent left side gives way to True, whereas a failed one, as in 1 / 0 or True, spoils the
    // whole. That difference is what the "or True" rows measure.
    calculation(QStringLiteral("T['x'] > 0 or True"), boolean(true));
    calculation(QStringLiteral("False and T['x']"), boolean(false));
    calculation(QStringLiteral("T['x'] > 0 and True"), kNone);
    calculation(QStringLiteral("True and T['x']"), kNone);
    calculation(QStringLiteral("1 if True else T['x']"), integer(1));
    calculation(QStringLiteral("(T['x'] and True) or True"), boolean(true));
    // A failure outweighs an absent value. The right side must therefore still be looked at when
    // the left one is absent.
    calculation(QStringLiteral("(T['x'] and 1 / 0) or True"), kNone);
    calculation(QStringLiteral("(T['x'] or False) or True"), boolean(true));
    calculation(QStringLiteral("(T['x'] + 1) or True"), boolean(true));
    // The same precedence holds in arithmetic, comparisons and max, with the failure on either
    // side in the addition rows. Stopping at the first absent operand would wrongly report true
    // here.
    calculation(QStringLiteral("(T['x'] + 1 / 0) or True"), kNone);
    calculation(QStringLiteral("(1 / 0 + T['x']) or True"), kNone);
    calculation(QStringLiteral("(T['x'] < 1) or True"), boolean(true));
    calculation(QStringLiteral("(T['x'] < 1 / 0) or True"), kNone);
    calculation(QStringLiteral("(not T['x']) or True"), boolean(true));
    calculation(QStringLiteral("(-T['x']) or True"), boolean(true));
    calculation(QStringLiteral("max(T['x'], 1) or True"), boolean(true));
    calculation(QStringLiteral("max(T['x'], 1 / 0) or True"), kNone);
    // An absent condition makes the whole form absent; it does not select the last argument as a
    // false condition would.
    calculation(QStringLiteral("ifelse(T['x'], 1, 2) or True"), boolean(true));
    // A null pointer counts as absent, while the string and the short in the next two rows count
    // as failures.
    calculation(QStringLiteral("T['n'] or True"), boolean(true));
    calculation(QStringLiteral("T['s'] or True"), kNone);
    calculation(QStringLiteral("T['sh'] or True"), kNone);
    calculation(QStringLiteral("T['a'] * T['b']"), real(5.0));
    calculation(QStringLiteral("T[\"a\"] + 1"), integer(3));
    calculation(QStringLiteral("T [ 'a' ]"), integer(2));
    calculation(QStringLiteral("T['flag']"), boolean(true));
    // 2^64 - 1 exceeds kMax and arrives as the nearest double, which is 2^64.
    calculation(QStringLiteral("T['big']"), real(18446744073709551615.0));
    calculation(QStringLiteral("T['if'] + 1"), integer(2));
    calculation(text(u"T['点位'] * 2"), integer(14));
    calculation(QStringLiteral("value + 1"), kNone);
    // With a look-up, the missing sample does not spoil a text whose result is decided without it.
    // Without a look-up, even 1 + 1 has no value then.
    calculation(QStringLiteral("True or value"), boolean(true));

    // No look-up: a reference has no value; an unusable sample spoils even a constant.
    conversion(QStringLiteral("T['x']"), kNone);
    conversion(QStringLiteral("1 + 1"), kNone, QVariant());
    // A string is not converted, even when it reads as a number.
    conversion(QStringLiteral("1 + 1"), kNone, QStringLiteral("5"));
    conversion(QStringLiteral("1 + 1"), kNone, QVariant::fromValue<short>(1));
    conversion(QStringLiteral("value"), kNone, QVariant::fromValue<short>(1));
    conversion(QStringLiteral("value"), kNone, QVariant::fromValue<ushort>(1));
    conversion(QStringLiteral("value"), kNone, QVariant::fromValue<char>('1'));
    // long is refused even where it is as wide as qint64, because QVariant keeps the two as
    // separate types.
    conversion(QStringLiteral("value"), kNone, QVariant::fromValue<long>(1));
    conversion(QStringLiteral("value"), integer(5), QVariant::fromValue<int>(5));
    conversion(QStringLiteral("value"), integer(5), QVariant::fromValue<uint>(5));
    conversion(QStringLiteral("value"), integer(5), QVariant::fromValue<quint64>(5));
    // An unsigned sample stays an integer up to kMax. One more, in the next row, becomes the real
    // 2^63, which a double holds exactly.
    conversion(QStringLiteral("value"), integer(kMax), QVariant::fromValue<quint64>(quint64(kMax)));
    conversion(QStringLiteral("value"), real(9223372036854775808.0), QVariant::fromValue<quint64>(quint64(kMax) + 1));
    // 1.5 is exact in both float and double, so widening adds no rounding error to the expected
    // value.
    conversion(QStringLiteral("value"), real(1.5), QVariant::fromValue<float>(1.5f));
    conversion(QStringLiteral("value"), boolean(true), boolean(true));
    conversion(QStringLiteral("value"), kNone, real(std::nan("")));
    // A NaN sample is accepted inside an expression and differs from itself; it is refused only
    // when it would be the result, as in the row before.
    conversion(QStringLiteral("value != value"), boolean(true), real(std::nan("")));

    // Conditional forms evaluate only the part they take.
    conversion(QStringLiteral("100 / value if value != 0 else 0"), integer(0), integer(0));
    conversion(QStringLiteral("100 / value if value != 0 else 0"), real(25.0), integer(4));
    conversion(QStringLiteral("ifelse(value != 0, 100 / value, 0)"), integer(0), integer(0));
    conversion(QStringLiteral("ifelse(value != 0, 100 / value, 0)"), real(25.0), integer(4));
    // The form groups to the right, as 1 if False else (2 if True else 3), which gives 2.
    conversion(QStringLiteral("1 if False else 2 if True else 3"), integer(2));
    conversion(QStringLiteral("(1 if value else 2) if True else 3"), integer(1), boolean(true));
    conversion(QStringLiteral("(1 if value else 2) if True else 3"), integer(2), boolean(false));
    // A parenthesis separates tokens well enough, so no white space is needed between it and if or
    // else.
    conversion(QStringLiteral("(1)if value else 2"), integer(1), integer(1));
    conversion(QStringLiteral("1 if(value)else(2)"), integer(2), integer(0));
    // A condition that fails spoils the result; it is not treated as false.
    conversion(QStringLiteral("1 if 1 / 0 else 2"), kNone);
    conversion(QStringLiteral("1 if ") + nan + QStringLiteral(" else 2"), integer(1));
    conversion(QStringLiteral("ifelse(1 / 0, 1, 2)"), kNone);
    conversion(QStringLiteral("ifelse(0, 1, 2)"), integer(2));
    conversion(QStringLiteral("ifelse(1, 1 / 0, 2)"), kNone);
    // With value 0 the inner form gives 0, so the outer one picks 4, and 4 * 2 is 8. White space
    // before the parenthesis of a call is allowed.
    conversion(QStringLiteral("ifelse (1 if value else 0, 3, 4) * 2"), integer(8), integer(0));
    // The samples 3, 2, 1 and 0 each take a different path through the nested forms and come back
    // as their own value.
    const QString nested = QStringLiteral("ifelse(value > 1, ifelse(value > 2, 3, 2), 1 if value == 1 else 0)");
    conversion(nested, integer(3), integer(3));
    conversion(nested, integer(2), integer(2));
    conversion(nested, integer(1), integer(1));
    conversion(nested, integer(0), integer(0));
    // With value 0 the call is max(5, 2) and the last term is 3, together 8. The conditional
    // inside an argument must end at the comma.
    conversion(QStringLiteral("max(1 if value else 5, 2) + (3 if not value else 4)"), integer(8), integer(0));

    // Built-in functions.
    conversion(QStringLiteral("round(2.5)"), integer(3));
    conversion(QStringLiteral("round(-0.5)"), integer(-1));
    conversion(QStringLiteral("round(-2.5)"), integer(-3));
    conversion(QStringLiteral("round(True)"), integer(1));
    // The number is finite but far outside the integer range, so there is no integer to return.
    conversion(QStringLiteral("round(1e300)"), kNone);
    conversion(QStringLiteral("round(1e999)"), kNone);
    conversion(QStringLiteral("round(12.3 * 10)"), integer(123));
    conversion(QStringLiteral("round(1234, -2)"), integer(1200));
    // Negative digits round to the left of the point, here to hundreds; 1250 lies halfway and goes
    // up to 1300. The result of an integer stays an integer.
    conversion(QStringLiteral("round(1250, -2)"), integer(1300));
    // The unit 10^19 does not fit in a qint64, yet the answer is still known: 5 is less than half
    // of it and rounds to 0.
    conversion(QStringLiteral("round(5, -19)"), integer(0));
    conversion(QStringLiteral("round(5, 2)"), integer(5));
    // Rounded to tens this would be 9223372036854775810, which is above kMax.
    conversion(QStringLiteral("round(9223372036854775807, -1)"), kNone);
    conversion(QStringLiteral("round(2.5, 1.0)"), kNone);
    // With a digits argument a real stays real, so 0 digits gives 3.0, while round(2.5) gives the
    // integer 3.
    conversion(QStringLiteral("round(2.5, 0)"), real(3.0));
    conversion(QStringLiteral("round(-2.5, 0)"), real(-3.0));
    conversion(QStringLiteral("round(1.25, 1)"), real(1.3));
    // The double nearest to 2.675 lies slightly below it, yet 2.68 is expected. Multiplying by 100
    // rounds to exactly 267.5, which goes up to 268.
    conversion(QStringLiteral("round(2.675, 2)"), real(2.68));
    conversion(QStringLiteral("round(123.456, -1)"), real(120.0));
    // Extreme digit counts must not leak an infinite or zero power of ten into the result: -400
    // gives 0.0, and 400 leaves the number unchanged. In the row for 1e300, scaling by 10^10 would
    // overflow the number itself.
    conversion(QStringLiteral("round(1.5, -400)"), real(0.0));
    conversion(QStringLiteral("round(1.5, 400)"), real(1.5));
    conversion(QStringLiteral("round(1e300, 10)"), real(1e300));
    // The chosen argument keeps its type, so this is integer 1 although the other argument is
    // real.
    conversion(QStringLiteral("min(1, 2.0)"), integer(1));
    conversion(QStringLiteral("min(3, 1, 2)"), integer(1));
    // On a tie the first argument wins, which shows in the type: integer 2 here, and True for
    // max(True, 1).
    conversion(QStringLiteral("max(2, 2.0)"), integer(2));
    conversion(QStringLiteral("max(1, 1.0)"), integer(1));
    conversion(QStringLiteral("max(True, 1)"), boolean(true));
    // NaN in first place gives way to 1 in max, while min gives no value for the same arguments.
    // The two are not mirror images, so one cannot be written by just swapping the operands of the
    // other.
    conversion(QStringLiteral("max(") + nan + QStringLiteral(", 1)"), integer(1));
    conversion(QStringLiteral("min(") + nan + QStringLiteral(", 1)"), kNone);
    conversion(QStringLiteral("min(1, 1 / 0)"), kNone);
    conversion(QStringLiteral("clamp(5, 0, 3)"), integer(3));
    conversion(QStringLiteral("clamp(-1, 0, 3)"), integer(0));
    // Inside the bounds the value keeps its own type, and outside it the bound is returned with
    // the bound's type, as integer 3 for clamp(5, 0, 3).
    conversion(QStringLiteral("clamp(2.5, 0, 3)"), real(2.5));
    conversion(QStringLiteral("clamp(3.0, 0, 3)"), real(3.0));
    // Bounds in the wrong order give no value; they are not swapped.
    conversion(QStringLiteral("clamp(1, 3, 0)"), kNone);
    // A NaN value ends at the upper bound, but a NaN bound, as in the next two rows, gives no
    // value.
    conversion(QStringLiteral("clamp(") + nan + QStringLiteral(", 0, 3)"), integer(3));
    conversion(QStringLiteral("clamp(1, ") + nan + QStringLiteral(", 3)"), kNone);
    conversion(QStringLiteral("clamp(1, 0, ") + nan + QStringLiteral(")"), kNone);
    conversion(QStringLiteral("abs(-3)"), integer(3));
    conversion(QStringLiteral("abs(-2.5)"), real(2.5));
    conversion(QStringLiteral("abs(-0.0)"), real(0.0));
    conversion(QStringLiteral("abs(True)"), integer(1));

    // Literals.
    conversion(QStringLiteral("1_000"), integer(1000));
    // A whole number may start with 0 only if all its digits are 0; "007" is a syntax error, but
    // 007.5 is read as a real.
    conversion(QStringLiteral("00"), integer(0));
    conversion(QStringLiteral("0_0"), integer(0));
    // One underscore may follow the prefix, but digits must come after it: "0x_" is refused.
    conversion(QStringLiteral("0x_FF"), integer(255));
    conversion(QStringLiteral("0XfF"), integer(255));
    conversion(QStringLiteral("0o17"), integer(15));
    conversion(QStringLiteral("0O1_7"), integer(15));
    conversion(QStringLiteral("0b1010_1010"), integer(170));
    conversion(QStringLiteral("0B11"), integer(3));
    conversion(QStringLiteral("1e3"), real(1000.0));
    conversion(QStringLiteral("1e+2"), real(100.0));
    conversion(QStringLiteral("1E-2"), real(0.01));
    conversion(QStringLiteral("1.5e1_0"), real(1.5e10));
    conversion(QStringLiteral("5."), real(5.0));
    conversion(QStringLiteral(".5"), real(0.5));
    conversion(QStringLiteral("00.5"), real(0.5));
    conversion(QStringLiteral("007.5"), real(7.5));
    conversion(QStringLiteral("1_0.2_5"), real(10.25));
    conversion(QStringLiteral("0e0"), real(0.0));

    // Unicode white space between any two tokens.
    conversion(text(u"\u00A01\u2028+\t2\n"), integer(3));
    conversion(text(u"1\u0085+\u30002\u000B\u000C\r"), integer(3));
    conversion(text(u"1 if\u00A0True\u2029else 2"), integer(1));
    calculation(text(u"T\u00A0[\u2028'a'\u3000]"), integer(2));
    return rows;
}

// Texts that do not parse: evaluate gives nothing and references reports ok == false.
inline QStringList syntaxErrors()
{
    // The whole text has to be refused, even where its beginning is valid, as in "1 2" or "1)".
    // Many entries differ by one character from an accepted row, so loosening a rule of the
    // grammar shows up here. Entries should also stay free of meaning in the calculation: 1 / 0
    // parses and belongs in the evaluation rows.
    QStringList texts = {
        QStringLiteral("007"), QStringLiteral("0_7"), QStringLiteral("1__000"), QStringLiteral("1_"),
        QStringLiteral("0x"), QStringLiteral("0x_"), QStringLiteral("0b"), QStringLiteral("0b2"),
        QStringLiteral("0b102"), QStringLiteral("0xfg"), QStringLiteral("0o8"), QStringLiteral("0b1010_"),
        QStringLiteral("1e5j"), QStringLiteral("5j"), QStringLiteral("1J"), QStringLiteral("1e"),
        QStringLiteral("1.5e+"), QStringLiteral("."), QStringLiteral("1.5.2"), QStringLiteral("1 2"),
        QStringLiteral("true"), QStringLiteral("="), QStringLiteral("1 = 2"), QStringLiteral("&&"),
        QStringLiteral("1 && 2"), QStringLiteral("1 || 2"), QStringLiteral("!1"), QStringLiteral("1 <> 2"),
        QStringLiteral("a"), QStringLiteral("x if y else z"), QStringLiteral("value1"), QStringLiteral("True1"),
        text(u"valueü"), text(u"value\u00B2"), QStringLiteral("T"), QStringLiteral("T['']"),
        QStringLiteral("T['a'b']"), QStringLiteral("T['a"), QStringLiteral("T['a'"), QStringLiteral("T[a]"),
        QStringLiteral("T'a'"), QStringLiteral("T['a\\b']"), QStringLiteral("T[\"a\\'\"]"),
        QStringLiteral("T['a']['b']"), QStringLiteral("Tx['a']"), QStringLiteral("'a'"), QStringLiteral("\"a\""),
        QStringLiteral("1if value else 2"), QStringLiteral("1 if value else2"), QStringLiteral("1 if 1else 2"),
        QStringLiteral("1 if True"), QStringLiteral("1 if value else"), QStringLiteral("1 if 1 else 2 else 3"),
        QStringLiteral("1 if 2 if 3 else 4 else 5"), QStringLiteral("1 == not 2"), QStringLiteral("not"),
        QStringLiteral("max(1)"), QStringLiteral("min(1, 2,)"), QStringLiteral("max(1 2)"), QStringLiteral("abs()"),
        QStringLiteral("abs 1"), QStringLiteral("abs(1, 2)"), QStringLiteral("round()"),
        QStringLiteral("round(1,2,3)"), QStringLiteral("clamp(1, 2)"), QStringLiteral("ifelse"),
        QStringLiteral("ifelse(1, 2)"), QStringLiteral("ifelse(1, 2, 3, 4)"), QStringLiteral("ifelse(1 if 0, 2, 3)"),
        QStringLiteral("(1"), QStringLiteral("1)"), QStringLiteral("()"), QStringLiteral("1 +"),
        QStringLiteral("1 ** ** 2"), QStringLiteral("-"), QStringLiteral("1 # 2"), QStringLiteral("1 andx 2"),
        QStringLiteral("1 or2"), QStringLiteral("notTrue"), QString(), QStringLiteral("   "), text(u"\u00A0\u2028"),
    };
    // A control character U+0000 between the quotes makes the reference invalid. It is joined as a
    // QChar because text() would stop reading at it.
    texts.append(QStringLiteral("T['a") + QChar(0) + QStringLiteral("']"));
    return texts;
}

// One call of references and what it reports. On a text that does not parse, names and usesValue
// still hold what was read before the error: "T['a'] + T['b'" lists "a" but not the unfinished
// "b".
struct ReferenceRow {
    QString text;
    // Unescaped names in order of first appearance, each once.
    QStringList names;
    bool ok;
    bool usesValue;
};

inline QList<ReferenceRow> referenceRows()
{
    // The first row gives b, a, because the second T['b'] adds nothing. The order is that of the
    // text, not of evaluation: "x" precedes the condition's "c". Names compare exactly, including
    // case and spaces, and either kind of quote gives the same name. A division by zero or a
    // number that is too large is no syntax error, so ok stays true for them.
    return {
        {QStringLiteral("T['b'] + T['a'] * T['b']"), {QStringLiteral("b"), QStringLiteral("a")}, true, false},
        {QStringLiteral("value * 0.1"), {}, true, true},
        {QStringLiteral("1 if T['a'] else T['b']"), {QStringLiteral("a"), QStringLiteral("b")}, true, false},
        {QStringLiteral("T['x'] if T['c'] else T['y']"),
         {QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("y")}, true, false},
        {QStringLiteral("ifelse(T['c'], T['a'], T['b'])"),
         {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}, true, false},
        {QStringLiteral("T['A'] + T['a']"), {QStringLiteral("A"), QStringLiteral("a")}, true, false},
        {QStringLiteral("T[' a '] + T['a']"), {QStringLiteral(" a "), QStringLiteral("a")}, true, false},
        {QStringLiteral("T['a'] + T[\"a\"]"), {QStringLiteral("a")}, true, false},
        {QStringLiteral("T[\"it's\"] + T['say \"hi\"'] + T['back\\\\slash'] + T['q\\'']"),
         {QStringLiteral("it's"), QStringLiteral("say \"hi\""), QStringLiteral("back\\slash"), QStringLiteral("q'")},
         true, false},
        {text(u"T['点位'] * 2"), {text(u"点位")}, true, false},
        {QStringLiteral("max(T['a'], value, T['b'])"), {QStringLiteral("a"), QStringLiteral("b")}, true, true},
        {QStringLiteral("1 / 0 + T['a']"), {QStringLiteral("a")}, true, false},
        {QStringLiteral("9223372036854775808 + T['a']"), {QStringLiteral("a")}, true, false},
        {QStringLiteral("T['a'] +"), {QStringLiteral("a")}, false, false},
        {QStringLiteral("T['a'] + T['b'"), {QStringLiteral("a")}, false, false},
        {QStringLiteral("value +"), {}, false, true},
        {QString(), {}, false, false},
    };
}

// One call of renameReference. Text outside the renamed quotes, including spaces and the kind of
// quote, must come back unchanged.
struct RenameRow {
    QString text;
    QString oldName;
    QString newName;
    QString expected;
};

inline QList<RenameRow> renameRows()
{
    // Whole names are compared, so renaming "a" leaves 'ab' and 'A' alone. Escapes depend on the
    // quote in use: it's becomes 'it\'s' between single quotes but stays "it's" between double
    // ones, and a backslash is doubled. A text that does not parse comes back as it was. An empty
    // new name is written as T[''], which no longer parses.
    return {
        {QStringLiteral("T['a'] + T[ \"a\" ] * T['ab']"), QStringLiteral("a"), QStringLiteral("b"),
         QStringLiteral("T['b'] + T[ \"b\" ] * T['ab']")},
        {QStringLiteral("T['a']"), QStringLiteral("a"), QStringLiteral("x\\y"), QStringLiteral("T['x\\\\y']")},
        {QStringLiteral("T['a']"), QStringLiteral("a"), QStringLiteral("it's"), QStringLiteral("T['it\\'s']")},
        {QStringLiteral("T[\"a\"]"), QStringLiteral("a"), QStringLiteral("it's"), QStringLiteral("T[\"it's\"]")},
        {QStringLiteral("T['a']"), QStringLiteral("a"), QStringLiteral("say \"hi\""),
         QStringLiteral("T['say \"hi\"']")},
        {QStringLiteral("T[\"a\"]"), QStringLiteral("a"), QStringLiteral("say \"hi\""),
         QStringLiteral("T[\"say \\\"hi\\\"\"]")},
        {QStringLiteral("T['it\\'s'] + 1"), QStringLiteral("it's"), QStringLiteral("plain"),
         QStringLiteral("T['plain'] + 1")},
        {QStringLiteral("T['A'] + T['a']"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("T['A'] + T['b']")},
        {QStringLiteral("1 if T['a'] else ifelse(T['a'], T['a'], 2)"), QStringLiteral("a"), text(u"长名"),
         text(u"1 if T['长名'] else ifelse(T['长名'], T['长名'], 2)")},
        {QStringLiteral("T['a'] +"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("T['a'] +")},
        {QStringLiteral("T['c'] + 1"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("T['c'] + 1")},
        {QStringLiteral("T['a']"), QStringLiteral("a"), QString(), QStringLiteral("T['']")},
    };
}

// Empty when the result matches in type and value (reals bit for bit, so signed zeros count).
inline QString mismatch(const QVariant &actual, const QVariant &expected)
{
    auto describe = [](const QVariant &v) -> QString {
        // An invalid variant has no type name to print, so it gets a word of its own.
        if (!v.isValid())
            return QStringLiteral("invalid");
        // 17 significant digits tell any two different finite doubles apart, so a message cannot
        // show the same number on both sides for nearly equal results.
        const QString number = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
        return QString::fromLatin1(v.metaType().name()) + QLatin1Char(' ') + number;
    };
    // Two invalid variants match, which is how rows expecting kNone pass.
    bool same = actual.isValid() == expected.isValid();
    if (same && expected.isValid()) {
        // The types are compared first because QVariant's == converts between numeric types, so
        // integer 2 and real 2.0 would pass as equal.
        same = actual.metaType() == expected.metaType();
        if (same && expected.typeId() == QMetaType::Double) {
            const double a = actual.toDouble();
            const double e = expected.toDouble();
            // == takes 0.0 and -0.0 as equal, hence the sign check. An expected NaN could never
            // match here.
            same = a == e && std::signbit(a) == std::signbit(e);
        } else if (same) {
            same = actual == expected;
        }
    }
    return same ? QString() : describe(actual) + QStringLiteral(" instead of ") + describe(expected);
}

// Row tags show white space and control characters as \uXXXX, so each stays on one line.
inline QByteArray tag(const QString &label)
{
    QString shown;
    for (const QChar c : label) {
        if (c == u' ' || (c.unicode() > 0x20 && c.unicode() < 0x7F) || (c.unicode() > 0xFF && !c.isSpace()))
            shown.append(c);
        else
            shown.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return shown.toUtf8();
}

// The callback holds its own copy of the map and so may outlive the argument. A name that is not
// in the map gives an invalid variant, which stands for an absent value.
inline Expression::Lookup mapLookup(const QVariantMap &points)
{
    return [points](const QString &name) { return points.value(name); };
}

} // namespace expression_cases
