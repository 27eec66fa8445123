/*
 * Holds decimalToDouble to exact bit patterns, first against the C library's strtod_l over fixed
 * and random spellings, then against written-out results for overflow, underflow and signed zero.
 * Comparisons mostly go through the bits, because QCOMPARE on doubles is approximate and == takes
 * 0.0 and -0.0 as equal. The last test changes the numeric locale of the whole process, so it has
 * to put it back before anything can end it early.
 */
#include "core/text/decimal_number.h"
#include "tests/support/non_finite.h"
#include "tests/support/test_main.h"

#include <QRandomGenerator>
#include <QTest>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

using namespace tmsl;
using tmsl::test::kInf;

namespace {

quint64 doubleBits(double value)
{
    return std::bit_cast<quint64>(value);
}

// The C library's reading in the C locale: the reference the converter must match bit for bit.
double referenceValue(const QByteArray &text)
{
    // Made on the first call and reused, so the 20000 random rounds do not each build a locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // No end pointer is taken, so a spelling that strtod_l reads only in part would go unnoticed
    // here; the rows must be numbers from end to end.
    return strtod_l(text.constData(), nullptr, cLocale);
}

} // namespace

class TstDecimalNumber : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesTheCLibrary_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Several rows sit on rounding edges: 9007199254740993 is 2^53 + 1, halfway between two
        // doubles, and goes to the even one, ...992; 2e-324 is less than half the smallest
        // denormal and becomes 0, while 4.9e-324 stays.
        for (const char *text :
             {"0", "1", "-1", "+1", "1.", ".5", "-.5", "0.1", "3.14159", "1e5", "1E5", "1e+5", "1e-5", "2.5e-3",
              "00012", "0.000", "-0", "-0.0", "1e308", "1.7976931348623157e308", "1.7976931348623159e308", "1e309",
              "-1e999", "4.9e-324", "2e-324", "1e-310", "1e-400", "-1e-400", "123456789012345678901234567890",
              "0.30000000000000004", "9007199254740993", "1e0000000000000000000000001",
              "1e-99999999999999999999999", "0.0000000000000000000000000000000000000001e40"}) {
            QTest::newRow(text) << QByteArray(text);
        }
        // Far more digits than a double holds. Alone they pass the largest double and give
        // infinity; with e-400 the value is just under 1 and rounds to 1.0.
        const QByteArray longDigits(400, '9');
        QTest::newRow("400 nines") << longDigits;
        QTest::newRow("400 nines e-400") << longDigits + "e-400";
        // This is 1e-331 spelled without an exponent, so the underflow to zero has to come from
        // counting the fraction's zeros.
        QTest::newRow("tiny without exponent") << QByteArray("0.") + QByteArray(330, '0') + "1";
    }
    void matchesTheCLibrary()
    {
        QFETCH(QByteArray, text);
        const double expected = referenceValue(text);
        const double actual = decimalToDouble(text);
        QCOMPARE(std::bit_cast<quint64>(actual), std::bit_cast<quint64>(expected));
    }

    void randomSpellingsMatchTheCLibrary()
    {
        // The fixed seed makes each run try the same spellings, so a failure can be repeated.
        QRandomGenerator random(20261217);
        for (int round = 0; round < 20000; ++round) {
            QByteArray text;
            if (random.bounded(4) == 0)
                text += random.bounded(2) ? '-' : '+';
            const int integerDigits = random.bounded(25);
            for (int i = 0; i < integerDigits; ++i)
                text += char('0' + random.bounded(10));
            // Without integer digits the point is forced and the fraction gets 1 to 24 digits, so
            // the text has at least one digit. After integer digits the fraction may be empty,
            // which yields forms such as "12.".
            if (integerDigits == 0 || random.bounded(2)) {
                text += '.';
                const int fractionDigits = random.bounded(integerDigits == 0 ? 1 : 0, 25);
                for (int i = 0; i < fractionDigits; ++i)
                    text += char('0' + random.bounded(10));
            }
            if (random.bounded(2)) {
                text += random.bounded(2) ? 'e' : 'E';
                if (random.bounded(2))
                    text += random.bounded(2) ? '-' : '+';
                // Exponents up to 399 in either direction reach past both ends of the double
                // range.
                text += QByteArray::number(random.bounded(400));
            }
            if (text == "." || text == "-." || text == "+.")
                continue;
            const double expected = referenceValue(text);
            const double actual = decimalToDouble(text);
            // The spelling is the failure message; without it only the unequal comparison would
            // show.
            QVERIFY2(std::bit_cast<quint64>(actual) == std::bit_cast<quint64>(expected), text.constData());
        }
    }

    void decimalToDoubleSaturates_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("1e400") << QByteArray("1e400") << kInf;
        QTest::newRow("-1e400") << QByteArray("-1e400") << -kInf;
        QTest::newRow("400 digits") << QByteArray("1") + QByteArray(399, '0') << kInf;
        QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999") << kInf;
        QTest::newRow("1e-400") << QByteArray("1e-400") << 0.0;
        // Underflow keeps the sign, which only the bit comparison can tell from plain 0.0.
        QTest::newRow("-1e-400") << QByteArray("-1e-400") << -0.0;
        QTest::newRow("long fraction") << QByteArray("0.") + QByteArray(400, '0') + "1" << 0.0;
        // Neither half decides alone: 1e300 times 1e-700 is 1e-400, which is zero, and in the next
        // row 1e-301 times 1e700 is 1e399, which is infinity.
        QTest::newRow("big mantissa, tiny exponent") << QByteArray("1") + QByteArray(300, '0') + "e-700" << 0.0;
        QTest::newRow("tiny mantissa, big exponent") << QByteArray("0.") + QByteArray(300, '0') + "1e700" << kInf;
        // A zero mantissa wins over any exponent, so this must be neither infinity nor NaN.
        QTest::newRow("zero, big exponent") << QByteArray("0e99999") << 0.0;
        QTest::newRow("-0") << QByteArray("-0") << -0.0;
        QTest::newRow("plus sign") << QByteArray("+2.5") << 2.5;
        QTest::newRow("5.") << QByteArray("5.") << 5.0;
        QTest::newRow(".5") << QByteArray(".5") << 0.5;
        QTest::newRow("denormal") << QByteArray("4.9e-324") << 5e-324;
    }
    void decimalToDoubleSaturates()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        QCOMPARE(doubleBits(decimalToDouble(text)), doubleBits(value));
    }

    void theProcessLocaleDoesNotMatter()
    {
        // A locale with a decimal comma, where the system has one; the C locale otherwise.
        const char *previous = std::setlocale(LC_NUMERIC, nullptr);
        // Copied at once, since a later setlocale call may overwrite the string it returned.
        const QByteArray saved = previous ? QByteArray(previous) : QByteArray("C");
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        const double value = decimalToDouble("2.5");
        // Restored before the check, because a failing QCOMPARE returns from the function and
        // would leave the other tests in the changed locale.
        std::setlocale(LC_NUMERIC, saved.constData());
        QCOMPARE(value, 2.5);
    }
};

TMSL_TEST_GUILESS_MAIN(TstDecimalNumber)
#include "tst_decimal_number.moc"
