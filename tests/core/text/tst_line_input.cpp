/*
 * Checks how LineInputRules reads its limits from a JSON object and how check() then judges typed
 * text. An answer holds an optional value and a message, and the two are independent: a clamped
 * input has both. Faulty settings are kept in error and errorKey, and such rules refuse input
 * whatever is typed. A last test covers the splitting of tab names.
 */
#include "core/text/line_input.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

class TstLineInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksTypedText_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QByteArray clamp = R"({"inputType": "integer", "inputMin": 0, "inputMax": 100, "outOfRange": "clamp"})";
        const QByteArray reject = R"({"inputType": "integer", "inputMin": 0, "inputMax": 100})";
        // Clamping accepts the input but replaces it with the limit, and the message tells the
        // user so.
        QTest::newRow("clamp above") << clamp << "250" << true << "100" << "超出输入上限，已调整为 100";
        QTest::newRow("clamp below") << clamp << "-5" << true << "0" << "低于输入下限，已调整为 0";
        // The spelling decides, not the value: 12.0 is whole and within the limits, yet it is
        // refused, and clamping does not rescue it.
        QTest::newRow("fraction for integer") << clamp << "12.0" << false << "" << "请输入整数";
        QTest::newRow("reject above") << reject << "250" << false << "" << "输入值不能大于 100";
        QTest::newRow("reject below") << reject << "-1" << false << "" << "输入值不能小于 0";
        // Outer blanks are dropped from a number, but the sign and leading zeros stay as typed.
        QTest::newRow("kept as typed") << reject << " +007 " << true << "+007" << "";
        QTest::newRow("minus zero inside") << reject << "-000" << true << "-000" << "";
        // The limits are strings because a JSON number of twenty digits would become a double and
        // lose its last digits. The comparison must be exact too: as doubles, 99999999999999999999
        // and 100000000000000000000 are both 1e20, and the row above the limit would pass.
        const QByteArray wide = R"({"inputType": "integer", "inputMin": "-99999999999999999999", "inputMax": "99999999999999999999"})";
        QTest::newRow("twenty digits at the limit") << wide << "99999999999999999999" << true << "99999999999999999999" << "";
        QTest::newRow("twenty digits above") << wide << "100000000000000000000" << false << "" << "输入值不能大于 99999999999999999999";
        QTest::newRow("twenty digits below") << wide << "-100000000000000000000" << false << "" << "输入值不能小于 -99999999999999999999";
        const QByteArray decimal = R"({"inputType": "decimal", "inputMin": 0, "inputMax": 10000})";
        QTest::newRow("inf refused") << decimal << "inf" << false << "" << "请输入有限数值";
        QTest::newRow("nan refused") << decimal << "nan" << false << "" << "请输入有限数值";
        QTest::newRow("exponent as written") << decimal << "1e3" << true << "1e3" << "";
        // Without an inputType the text is free, so its outer blanks are kept, unlike those of a
        // number.
        QTest::newRow("text untrimmed") << QByteArray("{}") << "  a b  " << true << "  a b  " << "";
        // A null outOfRange is not the same as an absent one: it is a faulty setting, so even 5,
        // with no limit set, is refused.
        QTest::newRow("bad setting refuses all")
            << QByteArray(R"({"inputType": "integer", "outOfRange": null})") << "5" << false << "" << "超范围处理方式无效";
        QTest::newRow("absent outOfRange rejects")
            << QByteArray(R"({"inputType": "integer", "inputMax": 3})") << "4" << false << "" << "输入值不能大于 3";
        QTest::newRow("limit number written short")
            << QByteArray(R"({"inputType": "decimal", "inputMax": 10.0, "outOfRange": "clamp"})") << "11" << true << "10"
            << "超出输入上限，已调整为 10";
    }
    void checksTypedText()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const LineInputRules rules(QJsonDocument::fromJson(properties).object());
        const LineInputValue answer = rules.check(typed);
        QCOMPARE(answer.value.has_value(), accepted);
        // The value may be read only when there is one; the message is compared either way.
        if (accepted)
            QCOMPARE(*answer.value, value);
        QCOMPARE(answer.message, message);
    }

    void configurationErrors_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("key");
        QTest::newRow("unknown type") << QByteArray(R"({"inputType": "hex"})") << "输入类型无效" << "inputType";
        // Both limits are faulty here, but the lower one is checked first and its error is not
        // overwritten by the second.
        QTest::newRow("first error kept")
            << QByteArray(R"({"inputType": "integer", "inputMin": 10.5, "inputMax": "x"})") << "输入下限与数值类型不匹配" << "inputMin";
        QTest::newRow("max mismatch") << QByteArray(R"({"inputType": "integer", "inputMax": true})") << "输入上限与数值类型不匹配" << "inputMax";
        // Equal limits are allowed and leave 5 as the one value in range.
        QTest::newRow("equal limits") << QByteArray(R"({"inputType": "integer", "inputMin": 5, "inputMax": 5})") << "" << "";
        // When the limits are the wrong way round, the upper one is named as the faulty key.
        QTest::newRow("upper below lower")
            << QByteArray(R"({"inputType": "integer", "inputMin": 6, "inputMax": 5})") << "输入上限必须大于或等于下限" << "inputMax";
        QTest::newRow("blank limit is none") << QByteArray(R"({"inputType": "decimal", "inputMin": "  "})") << "" << "";
        // For the text type the number settings are not looked at, so the faulty outOfRange raises
        // no error.
        QTest::newRow("text type reads nothing else") << QByteArray(R"({"inputType": "text", "outOfRange": 3})") << "" << "";
    }
    void configurationErrors()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, error);
        QFETCH(QString, key);
        const LineInputRules rules(QJsonDocument::fromJson(properties).object());
        QCOMPARE(rules.error, error);
        QCOMPARE(rules.errorKey, key);
    }

    void tabPageNames()
    {
        // With only blank lines there is still one page, under a default name, so the list does
        // not come back empty.
        QCOMPARE(tabNames(QStringLiteral(" \n\n ")), QStringList{QStringLiteral("标签1")});
        // Names are trimmed and blank lines dropped. The outer parentheses keep the macro from
        // splitting its arguments at the comma inside the braces.
        QCOMPARE(tabNames(QStringLiteral("a\n\n b ")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
};

TMSL_TEST_APPLESS_MAIN(TstLineInput)
#include "tst_line_input.moc"
