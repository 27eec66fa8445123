/*
 * Checks how configuration text and JSON become value texts, LED effects and colour ranges. Much
 * rests on valueTextKey(), which gives equal numbers one key whatever their type, so that 1, "1.0"
 * and true reach the same table entry and count as duplicates of each other. The parsers return an
 * empty result and set an error string on bad input, but an empty result is also correct for empty
 * input, so the tests look at both.
 */
#include "core/text/value_text.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tmsl;
using namespace tmsl::test;

// Colours are written with "\043" ("\u0023" inside JSON) for "#": moc 6.4 loses track of this
// file with many literal "#" inside strings and generates nothing.

namespace {

// An octal escape ends after three digits, so "\043" can be followed directly by digits:
// "\04300ff00" is the hash sign and then 00ff00. The text is stored as UTF-8 and has to go through
// QString::fromUtf8() before %1 is filled in.
const char kLineError[] = "枚举映射第 %1 行无效：使用 数值=文字|\043RRGGBB，数值不能重复";

} // namespace

class TstValueText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueKeys_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("leading zeros") << QVariant(QStringLiteral("007")) << "7";
        QTest::newRow("plus sign") << QVariant(QStringLiteral("+7")) << "7";
        QTest::newRow("minus zero") << QVariant(QStringLiteral("-0")) << "0";
        QTest::newRow("text 1.0") << QVariant(QStringLiteral("1.0")) << "1";
        QTest::newRow("text 1e3") << QVariant(QStringLiteral("1e3")) << "1000";
        QTest::newRow("double 2.0") << QVariant(2.0) << "2";
        QTest::newRow("double 1.5") << QVariant(1.5) << "1.5";
        // Fractions are written with 17 significant digits, enough to keep two different doubles
        // apart. For 0.1 this shows the stored value, while 1.5 is exact and stays short.
        QTest::newRow("double 0.1") << QVariant(0.1) << "0.10000000000000001";
        // 1e20 exceeds the 64-bit integers and keeps its exponent, whereas 2^63 below still fits
        // quint64 and is written in full.
        QTest::newRow("double 1e20") << QVariant(1e20) << "1e+20";
        QTest::newRow("true") << QVariant(true) << "1";
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << "";
        // One above the largest qint64, so a conversion through the signed type would overflow.
        QTest::newRow("2^63 as double") << QVariant(9223372036854775808.0) << "9223372036854775808";
        QTest::newRow("uint64 max") << QVariant(std::numeric_limits<quint64>::max()) << "18446744073709551615";
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min()) << "-9223372036854775808";
        QTest::newRow("unsigned text") << QVariant(QStringLiteral("18446744073709551615")) << "18446744073709551615";
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << "";
        QTest::newRow("nan") << QVariant(std::nan("")) << "";
        QTest::newRow("text inf") << QVariant(QStringLiteral("inf")) << "";
    }
    void valueKeys()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        QCOMPARE(valueTextKey(value), key);
    }

    void invalidEnumLines_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<int>("line");
        QTest::newRow("no value") << "=开" << 1;
        QTest::newRow("no equals") << "开关" << 1;
        QTest::newRow("value not a number") << "a=开" << 1;
        QTest::newRow("no text") << "1=" << 1;
        QTest::newRow("colour without text") << "1=|\043FF0000" << 1;
        QTest::newRow("three-digit colour") << "1=开|\043FFF" << 1;
        QTest::newRow("second bar") << "1=开|\043FF0000|x" << 1;
        // Values are compared by key: 1 and 1.0 both give "1", so the second line is reported as
        // the duplicate.
        QTest::newRow("repeated value") << "1=开\n1.0=关" << 2;
        // Blank lines are skipped but still counted, so the number in the message matches the line
        // the user sees.
        QTest::newRow("blank first line") << "\n开关" << 2;
    }
    void invalidEnumLines()
    {
        QFETCH(QString, mapping);
        QFETCH(int, line);
        QString error;
        // One bad line discards the whole mapping, including valid lines before it.
        QVERIFY(orderedEnumEntries(mapping, &error).isEmpty());
        QCOMPARE(error, QString::fromUtf8(kLineError).arg(line));
        // Without clearing, the message of the first parser could hide that the second one sets
        // none.
        error.clear();
        QVERIFY(parseValueText(mapping, &error).isEmpty());
        QCOMPARE(error, QString::fromUtf8(kLineError).arg(line));
    }

    void validEnumLines()
    {
        QString error;
        // Blanks around value, text and colour are dropped, and only the first equals sign
        // separates, so the last line keeps "停=止" as its text. The entry holds the value as
        // written, "007", not its key "7".
        const auto entries = orderedEnumEntries(QStringLiteral(" 2 = 运行 | \04300ff00 \n\n007=停=止\n"), &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(entries, (QList<EnumEntry>{{"2", "运行", "\04300ff00"}, {"007", "停=止", ""}}));
        const auto table = parseValueText(QStringLiteral("0=停止|\043808080\n1=运行"));
        // true has the key "1" and therefore finds the second line, which has no colour.
        QCOMPARE(table.value(valueTextKey(true)), (ValueText{"运行", ""}));
        QCOMPARE(table.value(QStringLiteral("0")).color, QStringLiteral("\043808080"));
        // A mapping of blank lines is valid and empty; it must not set an error.
        QVERIFY(orderedEnumEntries(QStringLiteral(" \n \n"), &error).isEmpty());
        QVERIFY(error.isEmpty());
    }

    void widgetMapping()
    {
        const QJsonObject tables{{"状态", "1=开"}};
        QCOMPARE(enumMapping({{"enumTable", "状态"}, {"textList", "1=x"}}, tables), QStringLiteral("1=开"));
        // A table name that does not exist gives an empty mapping and does not fall back to
        // textList, which counts when no table is named.
        QCOMPARE(enumMapping({{"enumTable", "缺失"}, {"textList", "1=x"}}, tables), QString());
        QCOMPARE(enumMapping({{"textList", "1=x"}}, tables), QStringLiteral("1=x"));
    }

    void importSkipsTakenNames()
    {
        QJsonObject target{{"状态", "1=a"}, {"状态 (2)", "1=b"}};
        const QJsonObject source{{"状态", "1=c"}};
        // The plain name and "(2)" are both taken by other contents, so the first free suffix is
        // 3.
        QCOMPARE(importEnumTable(QStringLiteral("状态"), source, target), QStringLiteral("状态 (3)"));
        QCOMPARE(target.value(u"状态 (3)").toString(), QStringLiteral("1=c"));
        // A second import finds the same content under "(3)" and returns that name, so repeated
        // imports add no copies.
        QCOMPARE(importEnumTable(QStringLiteral("状态"), source, target), QStringLiteral("状态 (3)"));

        QJsonObject same{{"状态", "1=c"}};
        QCOMPARE(importEnumTable(QStringLiteral("状态"), source, same), QStringLiteral("状态"));
        QCOMPARE(same.size(), 1);

        // A suffixed name that the source itself holds for another table is not taken.
        QJsonObject other{{"A", "1=x"}};
        const QJsonObject pair{{"A", "1=y"}, {"A (2)", "1=z"}};
        // "A (2)" is free in the target, but the source uses it for "1=z". Storing "1=y" there
        // would mix up the two tables, so the suffix moves on to 3.
        QCOMPARE(importEnumTable(QStringLiteral("A"), pair, other), QStringLiteral("A (3)"));
    }

    void ledEffects_data()
    {
        QTest::addColumn<QJsonValue>("effects");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("size");
        // A missing value means no effects and is valid, while an explicit null further down is an
        // error. Both have size 0, so the error string alone tells them apart.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << 0;
        QTest::newRow("empty object") << valueFromJson("{}") << true << 0;
        QTest::newRow("valid") << valueFromJson(R"({"0": "off", "1": "slow", "2.5": "fast"})") << true << 3;
        // The two names are different members in JSON but share the value key "1", which would
        // make the effect ambiguous.
        QTest::newRow("1 and 1.0 collide") << valueFromJson(R"({"1": "off", "1.0": "slow"})") << false << 0;
        QTest::newRow("name not a number") << valueFromJson(R"({"on": "off"})") << false << 0;
        QTest::newRow("unknown word") << valueFromJson(R"({"1": "blink"})") << false << 0;
        QTest::newRow("number effect") << valueFromJson(R"({"1": 2})") << false << 0;
        QTest::newRow("array") << valueFromJson("[]") << false << 0;
        QTest::newRow("null") << valueFromJson("null") << false << 0;
    }
    void ledEffects()
    {
        QFETCH(QJsonValue, effects);
        QFETCH(bool, valid);
        QFETCH(int, size);
        QString error;
        QCOMPARE(parseLedEffects(effects, &error).size(), size);
        QCOMPARE(error.isEmpty(), valid);
        if (!valid)
            QCOMPARE(error, QStringLiteral("灯效需要唯一数值键，取值为 off、steady、slow 或 fast"));
    }

    void multiStateMode()
    {
        QVERIFY(usesMultiStateLed({{"stateMode", "多状态"}}));
        // The mode is compared exactly, so a trailing blank already switches it off.
        QVERIFY(!usesMultiStateLed({{"stateMode", "多状态 "}}));
        QVERIFY(!usesMultiStateLed({}));
    }

    void rangeLookup_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("color");
        // The first range has no lower bound and takes everything below 50. A range starts at its
        // own bound, so 50 itself already belongs to the second, which reaches up to 80.
        QTest::newRow("below 50") << 10.0 << "\043ff0000";
        QTest::newRow("bound inclusive") << 50.0 << "\04300ff00";
        QTest::newRow("79.9") << 79.9 << "\04300ff00";
        QTest::newRow("huge") << 1e9 << "\0430000FF";
        // NaN gets no colour, even though the first range is open below.
        QTest::newRow("nan") << std::nan("") << "";
    }
    void rangeLookup()
    {
        QFETCH(double, value);
        QFETCH(QString, color);
        QString error;
        const auto ranges = parseColorRanges(
            valueFromJson(R"([{"color": "\u0023ff0000"}, {"min": 50, "color": "\u002300ff00"}, {"min": "80", "color": "\u00230000FF"}])"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rangeColor(ranges, value), color);
        // Here the first range starts at 50, so 49 lies below all ranges and has no colour.
        const auto closed = parseColorRanges(valueFromJson(R"([{"min": 50, "color": "\u0023ff0000"}, {"min": 80, "color": "\u002300ff00"}])"));
        QCOMPARE(rangeColor(closed, 49), QString());
    }

    void invalidRanges_data()
    {
        QTest::addColumn<QJsonValue>("ranges");
        QTest::addColumn<QString>("error");
        // Rows are counted from 1, and the message names the row that breaks the rule: with two
        // equal bounds that is the second.
        const QString row2 = QStringLiteral("颜色区间第 2 行无效：下限须递增，仅首行可留空，颜色格式为 \043RRGGBB");
        const QString row1 = QStringLiteral("颜色区间第 1 行无效：下限须递增，仅首行可留空，颜色格式为 \043RRGGBB");
        QTest::newRow("object") << valueFromJson("{}") << QStringLiteral("颜色区间必须是列表");
        QTest::newRow("same bound") << valueFromJson(R"([{"min": 0, "color": "\u0023000000"}, {"min": 0, "color": "\u0023111111"}])") << row2;
        QTest::newRow("open second row") << valueFromJson(R"([{"min": 0, "color": "\u0023000000"}, {"color": "\u0023111111"}])") << row2;
        // valueTextKey() accepts true as 1, but a bound must be a number or numeric text.
        QTest::newRow("boolean bound") << valueFromJson(R"([{"min": true, "color": "\u0023000000"}])") << row1;
        // Leaving out "min" opens the first row; writing null does not.
        QTest::newRow("null bound") << valueFromJson(R"([{"min": null, "color": "\u0023000000"}])") << row1;
        QTest::newRow("colour with blank") << valueFromJson(R"([{"color": "\u0023000000 "}])") << row1;
        QTest::newRow("colour name") << valueFromJson(R"([{"color": "red"}])") << row1;
        QTest::newRow("text bound not a number") << valueFromJson(R"([{"min": "x", "color": "\u0023000000"}])") << row1;
    }
    void invalidRanges()
    {
        QFETCH(QJsonValue, ranges);
        QFETCH(QString, error);
        QString message;
        QVERIFY(parseColorRanges(ranges, &message).isEmpty());
        QCOMPARE(message, error);
    }

    void textBoundAndEmptyRanges()
    {
        QString error;
        // Blanks around a bound given as text are ignored, while a blank after a colour is refused
        // above.
        const auto ranges = parseColorRanges(valueFromJson(R"([{"min": " 12.5 ", "color": "\u0023abcdef"}])"), &error);
        QCOMPARE(ranges.size(), 1);
        QCOMPARE(ranges.first().min, 12.5);
        // Absent ranges and an empty list are both valid; the error is still empty after all three
        // calls.
        QVERIFY(parseColorRanges(QJsonValue(QJsonValue::Undefined), &error).isEmpty());
        QVERIFY(parseColorRanges(valueFromJson("[]"), &error).isEmpty());
        QCOMPARE(error, QString());
    }
};

TMSL_TEST_APPLESS_MAIN(TstValueText)
#include "tst_value_text.moc"
