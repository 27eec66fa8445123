/*
 * Table-driven checks of how a QVariant becomes display text or a typed value, of how Modbus
 * register lists are decoded and of how a poll period is read. A data function fills a table, and
 * the test of the same name runs once per row, calls the code under test and gives the result to
 * sameValue. Results that arrive as std::optional pass through optionalValue first, so "no result"
 * becomes an invalid QVariant, written QVariant() in the tables. Types count as much as numbers:
 * qint64 42 and int 42 are different results here.
 */
#include "core/logic/value_format.h"
#include "tests/support/non_finite.h"
#include "tests/support/test_main.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tmsl;
using tmsl::test::kInf;
using tmsl::test::kNaN;

namespace {

// 18446744073709551615 doesn't fit a signed 64-bit integer and isn't exact as a double, so the
// rows using it reveal a detour through either type.
constexpr quint64 kMaxU64 = std::numeric_limits<quint64>::max();

// An empty optional becomes an invalid QVariant, while a held false or 0 stays valid, so "refused"
// and "false" remain distinct. fromValue stores T itself, which is the type sameValue compares.
template <typename T>
QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// A valid QVariant holding std::nullptr_t. QVariant() holds no type at all; the display rows need
// both, as both must read "None".
QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

// Same type and value; NaN equals NaN, and an invalid expectation means "nothing".
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // This comes first because an invalid expectation has no type to compare.
    if (!expected.isValid())
        return !actual.isValid();
    // QVariant's own == converts between number types, so without this check a qint64 7 would pass
    // for an expected 7.0.
    if (actual.typeId() != expected.typeId())
        return false;
    if (expected.typeId() == QMetaType::Double) {
        const double a = actual.toDouble();
        const double e = expected.toDouble();
        // NaN differs from itself under ==, hence the isnan pair. The plain == also accepts -0.0
        // for 0.0, so a double result doesn't show which zero it is.
        return (std::isnan(a) && std::isnan(e)) || a == e;
    }
    return actual == expected;
}

// The type name is included because an int 7 and a qint64 7 print alike. The text comes from
// displayString, itself under test: an error there can spoil a message, but sameValue decides
// without it.
QString displayedValueText(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("<nothing>");
    // The two-argument arg() fills both places in one pass, so a "%1" inside the value's text is
    // left alone.
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), displayString(value));
}

} // namespace

class TstValueFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversions_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QVariant>("input");
        // Extra arguments: the on and off texts for bindingLed, the number of decimals for
        // bindingDecimals, and the format and decimals for formatDisplayValue. Rows of other
        // functions leave both blank.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QVariant>("expected");

        const QString hex = QStringLiteral("十六进制(HEX)");
        const QString bin = QStringLiteral("二进制(BIN)");
        const QString dec = QStringLiteral("十进制");
        const QString automatic = QStringLiteral("自动");
        // "b" is listed before "a", but a QVariantMap iterates in key order, so the expected text
        // starts with "a".
        const QVariantMap map{{QStringLiteral("b"), QVariantList{true, nullValue()}}, {QStringLiteral("a"), 1}};

        // A literal's C++ type becomes the type inside the QVariant, so 42 arrives as an int and
        // qint64(42) doesn't. The cells are streamed in the order of the columns above.
        auto row = [](const char *name, const char *function, const QVariant &input, const QString &first,
                      const QString &second, const QVariant &expected) {
            QTest::newRow(name) << QString::fromLatin1(function) << input << first << second << expected;
        };

        row("display null", "displayString", nullValue(), {}, {}, QStringLiteral("None"));
        row("display invalid", "displayString", QVariant(), {}, {}, QStringLiteral("None"));
        row("display true", "displayString", true, {}, {}, QStringLiteral("True"));
        row("display false", "displayString", false, {}, {}, QStringLiteral("False"));
        row("display 2.5", "displayString", 2.5, {}, {}, QStringLiteral("2.5"));
        row("display 2.0", "displayString", 2.0, {}, {}, QStringLiteral("2.0"));
        row("display -12.0", "displayString", -12.0, {}, {}, QStringLiteral("-12.0"));
        // Negative zero loses its sign, unlike -12.0.
        row("display -0.0", "displayString", -0.0, {}, {}, QStringLiteral("0.0"));
        // 1e16 is shorter with an exponent, 5 characters against 17, whereas the next number would
        // take 22 characters with one and 17 without.
        row("display 1e16", "displayString", 1e16, {}, {}, QStringLiteral("1e+16"));
        // Shortest form in plain digits: the ".0" keeps it a real when read back.
        row("display 17 whole digits", "displayString", 22337203685478084.0, {}, {},
            QStringLiteral("22337203685478084.0"));
        // The 17 digits 12345678901234568 identify this double and the remaining places are filled
        // with zeros, so the text ends in 800 where the exact value ends in 768.
        row("display -19 whole digits", "displayString", -1234567890123456768.0, {}, {},
            QStringLiteral("-1234567890123456800.0"));
        row("display 0.1", "displayString", 0.1, {}, {}, QStringLiteral("0.1"));
        row("display 1.5e-7", "displayString", 1.5e-7, {}, {}, QStringLiteral("1.5e-07"));
        row("display 0.1+0.2", "displayString", 0.1 + 0.2, {}, {}, QStringLiteral("0.30000000000000004"));
        row("display float", "displayString", QVariant::fromValue(0.5f), {}, {}, QStringLiteral("0.5"));
        row("display nan", "displayString", kNaN, {}, {}, QStringLiteral("nan"));
        row("display inf", "displayString", kInf, {}, {}, QStringLiteral("inf"));
        row("display -inf", "displayString", -kInf, {}, {}, QStringLiteral("-inf"));
        // Inside a container the text is compact JSON with lower-case true and null, unlike the
        // "True" and "None" of a bare value.
        row("display map", "displayString", map, {}, {}, QStringLiteral("{\"a\":1,\"b\":[true,null]}"));
        row("display list", "displayString", QVariantList{1, QStringLiteral("x")}, {}, {}, QStringLiteral("[1,\"x\"]"));
        row("display integer", "displayString", qint64(-42), {}, {}, QStringLiteral("-42"));
        row("display text", "displayString", QStringLiteral(" abc "), {}, {}, QStringLiteral(" abc "));

        row("real INF with blanks", "toReal", QStringLiteral(" INF "), {}, {}, kInf);
        row("real -Infinity", "toReal", QStringLiteral("-Infinity"), {}, {}, -kInf);
        row("real +nan", "toReal", QStringLiteral("+NaN"), {}, {}, kNaN);
        row("real 1e3", "toReal", QStringLiteral("1e3"), {}, {}, 1000.0);
        // A comma is refused whichever way it is meant: "12,5" must not turn into 12.5 or 125, nor
        // "1,000" into 1 or 1000.
        row("real comma", "toReal", QStringLiteral("12,5"), {}, {}, QVariant());
        row("real group separator", "toReal", QStringLiteral("1,000"), {}, {}, QVariant());
        row("real hex", "toReal", QStringLiteral("0x10"), {}, {}, QVariant());
        row("real empty", "toReal", QString(), {}, {}, QVariant());
        row("real bool", "toReal", true, {}, {}, 1.0);
        // The literal rounds to 2^64 as a double, and so does the largest quint64 when converted.
        row("real uint64", "toReal", QVariant::fromValue(kMaxU64), {}, {}, 18446744073709551615.0);
        row("real invalid", "toReal", QVariant(), {}, {}, QVariant());
        row("real byte array", "toReal", QByteArray("5"), {}, {}, QVariant());

        // toReal accepts NaN and the infinities; bindingFloat refuses them.
        row("float nan", "bindingFloat", QStringLiteral("nan"), {}, {}, QVariant());
        row("float inf", "bindingFloat", kInf, {}, {}, QVariant());
        row("float text", "bindingFloat", QStringLiteral(" 2.5 "), {}, {}, 2.5);

        // 3000000000 fits qint64 but lies above the int32 maximum 2147483647. The answer is
        // nothing, not a clamped or wrapped number.
        row("integer 3000000000", "bindingInteger", qint64(3000000000), {}, {}, QVariant());
        row("integer text -7", "bindingInteger", QStringLiteral(" -7 "), {}, {}, qint32(-7));
        // Reals are cut toward zero: -3.9 gives -3, where rounding down would give -4. Text with a
        // fraction, such as "3.5" below, is refused instead.
        row("integer 3.9", "bindingInteger", 3.9, {}, {}, qint32(3));
        row("integer -3.9", "bindingInteger", -3.9, {}, {}, qint32(-3));
        row("integer decimal text", "bindingInteger", QStringLiteral("3.5"), {}, {}, QVariant());
        row("integer hex text", "bindingInteger", QStringLiteral("0x10"), {}, {}, QVariant());
        row("integer empty", "bindingInteger", QString(), {}, {}, QVariant());
        row("integer bool", "bindingInteger", true, {}, {}, qint32(1));
        // A cast to a signed type would turn this value into -1, which looks like a proper result.
        row("integer largest uint64", "bindingInteger", QVariant::fromValue(kMaxU64), {}, {}, QVariant());
        // Converting a double to an integer type that can't hold it is undefined in C++, so the
        // range has to be checked while the value is still a double. The NaN row needs the same
        // care.
        row("integer 1e19", "bindingInteger", 1e19, {}, {}, QVariant());
        row("integer int32 max", "bindingInteger", 2147483647.0, {}, {}, qint32(2147483647));
        row("integer int32 min text", "bindingInteger", QStringLiteral("-2147483648"), {}, {},
            qint32(-2147483647 - 1));
        row("integer beyond int32 text", "bindingInteger", QStringLiteral("2147483648"), {}, {}, QVariant());
        // Twenty nines exceed even quint64, so a 64-bit parse fails before any narrowing to 32
        // bits.
        row("integer 20 digits", "bindingInteger", QStringLiteral("99999999999999999999"), {}, {}, QVariant());
        row("integer nan", "bindingInteger", kNaN, {}, {}, QVariant());

        row("boolean Yes", "bindingBoolean", QStringLiteral("Yes"), {}, {}, true);
        row("boolean OFF", "bindingBoolean", QStringLiteral(" OFF "), {}, {}, false);
        // 2 counts as true here, while bindingLed below takes the same 2 as off.
        row("boolean 2", "bindingBoolean", qint64(2), {}, {}, true);
        row("boolean 0.0", "bindingBoolean", 0.0, {}, {}, false);
        row("boolean text 1", "bindingBoolean", QStringLiteral("1"), {}, {}, true);
        row("boolean text 0", "bindingBoolean", QStringLiteral("0"), {}, {}, false);
        row("boolean empty", "bindingBoolean", QString(), {}, {}, QVariant());
        row("boolean letters", "bindingBoolean", QStringLiteral("abc"), {}, {}, QVariant());
        row("boolean false", "bindingBoolean", false, {}, {}, false);

        row("led empty texts", "bindingLed", QString(), QString(), QString(), true);
        // 1.0 displays as "1.0", so it matches the on text "1" by value and not by spelling.
        row("led 1.0 numeric", "bindingLed", 1.0, QStringLiteral("1"), QStringLiteral("0"), true);
        row("led 2 is off", "bindingLed", qint64(2), QStringLiteral("1"), QStringLiteral("0"), false);
        // "on" equals neither "1" nor "0" and still means true, while "abc" in the next row gives
        // nothing rather than false.
        row("led text on", "bindingLed", QStringLiteral("on"), QStringLiteral("1"), QStringLiteral("0"), true);
        row("led letters", "bindingLed", QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("0"), QVariant());
        row("led off text", "bindingLed", QStringLiteral(" 关 "), QStringLiteral("开"), QStringLiteral("关"), false);
        row("led bool True", "bindingLed", true, QStringLiteral("True"), QStringLiteral("False"), true);

        // The sum is 0.30000000000000004, so it equals 0.3 only after rounding. Without a count
        // the result stays a double.
        row("decimals 0.1+0.2", "bindingDecimals", 0.1 + 0.2, automatic, {}, 0.3);
        row("decimals empty", "bindingDecimals", 0.1 + 0.2, QString(), {}, 0.3);
        // With a count the result is text, as a number can't carry trailing zeros.
        row("decimals integer 42 with 2", "bindingDecimals", qint64(42), QStringLiteral("2"), {}, QStringLiteral("42.00"));
        row("decimals integer 7 with 0", "bindingDecimals", qint64(7), QStringLiteral("0"), {}, QStringLiteral("7"));
        // The digits must come from the integer itself: by way of a double they would end in 616,
        // not 615.
        row("decimals uint64 with 1", "bindingDecimals", QVariant::fromValue(kMaxU64), QStringLiteral("1"), {},
            QStringLiteral("18446744073709551615.0"));
        row("decimals real 7.0 with 0", "bindingDecimals", 7.0, QStringLiteral("0"), {}, QStringLiteral("7"));
        row("decimals 3.14159 with 2", "bindingDecimals", 3.14159, QStringLiteral("2"), {}, QStringLiteral("3.14"));
        row("decimals 32-bit integer", "bindingDecimals", 42, QStringLiteral("2"), {}, QStringLiteral("42.00"));
        row("decimals bool with 2", "bindingDecimals", true, QStringLiteral("2"), {}, true);
        // A count that can't be used leaves the value as it came, still a double. "-1" and
        // "2147483647" below act the same way, so a count can't ask for a gigantic text.
        row("decimals not a count", "bindingDecimals", 1.5, QStringLiteral("abc"), {}, 1.5);
        row("decimals text number", "bindingDecimals", QStringLiteral("2.26"), QStringLiteral("1"), {},
            QStringLiteral("2.3"));
        row("decimals letters", "bindingDecimals", QStringLiteral("x"), QStringLiteral("2"), {}, QStringLiteral("x"));
        row("decimals above 6", "bindingDecimals", qint64(3), QStringLiteral("8"), {}, QStringLiteral("3.00000000"));
        row("decimals negative", "bindingDecimals", 1.5, QStringLiteral("-1"), {}, 1.5);
        row("decimals huge count", "bindingDecimals", 1.5, QStringLiteral("2147483647"), {}, 1.5);
        row("decimals nan", "bindingDecimals", kNaN, QStringLiteral("2"), {}, kNaN);

        // Digits are padded to at least two in hex and eight in binary. The sign stands before the
        // prefix, so -10 gives "-0x0A" and not a two's complement pattern.
        row("format 255 hex", "formatDisplayValue", qint64(255), hex, automatic, QStringLiteral("0xFF"));
        row("format 10 hex", "formatDisplayValue", qint64(10), hex, automatic, QStringLiteral("0x0A"));
        row("format -10 hex", "formatDisplayValue", qint64(-10), hex, automatic, QStringLiteral("-0x0A"));
        row("format 5 bin", "formatDisplayValue", qint64(5), bin, automatic, QStringLiteral("0b00000101"));
        row("format true bin", "formatDisplayValue", true, bin, automatic, QStringLiteral("0b00000001"));
        // The text is read as a real and cut to 12, though bindingInteger refuses text with a
        // fraction.
        row("format text 12.7 decimal", "formatDisplayValue", QStringLiteral("12.7"), dec, automatic, QStringLiteral("12"));
        row("format 3.99 decimal", "formatDisplayValue", 3.99, dec, automatic, QStringLiteral("3"));
        row("format largest uint64 hex", "formatDisplayValue", QVariant::fromValue(kMaxU64), hex, automatic,
            QStringLiteral("0xFFFFFFFFFFFFFFFF"));
        // The magnitude 9223372036854775808 doesn't fit qint64, so negating within that type would
        // overflow; it needs an unsigned type.
        row("format smallest int64 hex", "formatDisplayValue", QVariant::fromValue(std::numeric_limits<qint64>::min()),
            hex, automatic, QStringLiteral("-0x8000000000000000"));
        row("format letters hex", "formatDisplayValue", QStringLiteral("abc"), hex, automatic, QStringLiteral("abc"));
        // 1e19 is above the qint64 maximum of about 9.22e18, and the same double comes back
        // instead of text.
        row("format 1e19 decimal", "formatDisplayValue", 1e19, dec, automatic, 1e19);
        row("format automatic", "formatDisplayValue", 0.1 + 0.2, automatic, automatic, 0.3);
        row("format automatic 2", "formatDisplayValue", 2.0, automatic, QStringLiteral("2"), QStringLiteral("2.00"));
        row("format unknown", "formatDisplayValue", qint64(255), QString(), automatic, qint64(255));
    }
    void conversions()
    {
        QFETCH(QString, function);
        QFETCH(QVariant, input);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QVariant, expected);

        QVariant actual;
        // A row picks its function by name, so rows for a further function need a branch here; an
        // unknown name ends in QFAIL.
        if (function == u"displayString")
            actual = displayString(input);
        else if (function == u"toReal")
            actual = optionalValue(toReal(input));
        else if (function == u"bindingFloat")
            actual = optionalValue(bindingFloat(input));
        else if (function == u"bindingInteger")
            actual = optionalValue(bindingInteger(input));
        else if (function == u"bindingBoolean")
            actual = optionalValue(bindingBoolean(input));
        else if (function == u"bindingLed")
            actual = optionalValue(bindingLed(input, first, second));
        else if (function == u"bindingDecimals")
            actual = bindingDecimals(input, first);
        else if (function == u"formatDisplayValue")
            actual = formatDisplayValue(input, first, second);
        else
            QFAIL("unknown function");
        QVERIFY2(sameValue(actual, expected),
                 qPrintable(QStringLiteral("%1 gave %2, expected %3").arg(function, displayedValueText(actual), displayedValueText(expected))));
    }

    void modbusRegistersDecode_data()
    {
        QTest::addColumn<QList<quint16>>("registers");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QString>("order");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QVariant>("expected");

        const QString abcd = QStringLiteral("大端(AB CD)");
        const QString cdab = QStringLiteral("小端(CD AB)");
        const QString badc = QStringLiteral("大端字节交换(BA DC)");
        const QList<quint16> allOnes{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

        // 0x41200000 as an IEEE 754 float has the exponent field 130, meaning 2^3, and the
        // fraction 0.25: 1.25 * 8 = 10.
        QTest::newRow("float32 10.0") << QList<quint16>{0x4120, 0x0000} << "float32" << abcd << 1.0 << 0.0 << QVariant(10.0);
        // The scale is applied before the offset: 10 * 2 + 1 = 21, where the other order would
        // give 22.
        QTest::newRow("float32 scaled") << QList<quint16>{0x4120, 0x0000} << "float32" << abcd << 2.0 << 1.0 << QVariant(21.0);
        QTest::newRow("float32 word swap") << QList<quint16>{0x0000, 0x4120} << "float32" << cdab << 1.0 << 0.0 << QVariant(10.0);
        QTest::newRow("int16 -1") << QList<quint16>{0xFFFF} << "int16" << abcd << 1.0 << 0.0 << QVariant(qint64(-1));
        QTest::newRow("uint16 65535") << QList<quint16>{0xFFFF} << "uint16" << abcd << 1.0 << 0.0 << QVariant(qint64(65535));
        // Integers with scale 1 and offset 0 come back as integers; a scale of 0.1, or the offset
        // of 0.5 further down, makes the result a double.
        QTest::newRow("uint16 scaled") << QList<quint16>{0xFFFF} << "uint16" << abcd << 0.1 << 0.0 << QVariant(6553.5);
        // An order that swaps bytes leaves a single register alone: the result is 0x1234, not
        // 0x3412.
        QTest::newRow("single register kept") << QList<quint16>{0x1234} << "uint16" << badc << 1.0 << 0.0 << QVariant(qint64(0x1234));
        QTest::newRow("uint32") << QList<quint16>{0x0001, 0x0000} << "uint32" << abcd << 1.0 << 0.0 << QVariant(qint64(65536));
        QTest::newRow("int32 -2") << QList<quint16>{0xFFFF, 0xFFFE} << "int32" << abcd << 1.0 << 0.0 << QVariant(qint64(-2));
        QTest::newRow("uint64 largest") << allOnes << "uint64" << abcd << 1.0 << 0.0
                                        << QVariant::fromValue(std::numeric_limits<quint64>::max());
        // The stored type follows the value: 7 fits qint64 and comes as one, while the largest
        // value above needs quint64.
        QTest::newRow("uint64 small stays signed") << QList<quint16>{0, 0, 0, 7} << "uint64" << abcd << 1.0 << 0.0
                                                   << QVariant(qint64(7));
        QTest::newRow("int64 -1") << allOnes << "int64" << abcd << 1.0 << 0.0 << QVariant(qint64(-1));
        QTest::newRow("float64 1.5") << QList<quint16>{0x3FF8, 0, 0, 0} << "float64" << abcd << 1.0 << 0.0 << QVariant(1.5);
        QTest::newRow("int16 offset") << QList<quint16>{0xFFFF} << "int16" << abcd << 1.0 << 0.5 << QVariant(-0.5);
        // The register count must match the type: int32 takes two, and a third isn't ignored.
        QTest::newRow("three registers for int32") << QList<quint16>{1, 2, 3} << "int32" << abcd << 1.0 << 0.0 << QVariant();
        QTest::newRow("empty list") << QList<quint16>{} << "uint16" << abcd << 1.0 << 0.0 << QVariant();
        QTest::newRow("unknown data type") << QList<quint16>{1} << "uint8" << abcd << 1.0 << 0.0 << QVariant();
        QTest::newRow("unknown order") << QList<quint16>{1, 2} << "uint32" << "ABCD" << 1.0 << 0.0 << QVariant();
    }
    void modbusRegistersDecode()
    {
        QFETCH(QList<quint16>, registers);
        QFETCH(QString, dataType);
        QFETCH(QString, order);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(QVariant, expected);
        const QVariant actual = decodeModbusRegisters(registers, dataType, order, scale, offset);
        QVERIFY2(sameValue(actual, expected), qPrintable(displayedValueText(actual)));
    }

    void pollPeriodFromParameter_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer 1000") << QVariant(1000) << QVariant(qint32(1000));
        QTest::newRow("int64 1000") << QVariant(qint64(1000)) << QVariant(qint32(1000));
        QTest::newRow("real 250.0") << QVariant(250.0) << QVariant(qint32(250));
        // Whole numbers from 0 to 60000 are accepted, both ends included, and come back as qint32
        // whichever number type went in.
        QTest::newRow("zero") << QVariant(0) << QVariant(qint32(0));
        QTest::newRow("60000") << QVariant(60000.0) << QVariant(qint32(60000));
        QTest::newRow("250.5") << QVariant(250.5) << QVariant();
        QTest::newRow("-1") << QVariant(-1) << QVariant();
        QTest::newRow("60001") << QVariant(60001) << QVariant();
        // A bool and a text are refused by their type, even though toReal would read both as
        // numbers.
        QTest::newRow("bool") << QVariant(true) << QVariant();
        QTest::newRow("digit text") << QVariant(QStringLiteral("1000")) << QVariant();
        QTest::newRow("nan") << QVariant(kNaN) << QVariant();
        QTest::newRow("invalid") << QVariant() << QVariant();
    }
    void pollPeriodFromParameter()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariant actual = optionalValue(ModbusPoll::parameterPeriod(value));
        QVERIFY2(sameValue(actual, expected), qPrintable(displayedValueText(actual)));
    }
};

// The moc include has to follow the class, as the generated code needs its full definition.
TMSL_TEST_APPLESS_MAIN(TstValueFormat)
#include "tst_value_format.moc"
