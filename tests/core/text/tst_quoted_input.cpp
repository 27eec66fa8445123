/*
 * Feeds raw strings to quotedInput() and compares the result with the exact text expected:
 * control, bidirectional and line-separating characters turn into visible escapes, and long text
 * is cut and marked with an ellipsis. Two tests are table-driven: the function ending in _data
 * fills the rows, and Qt Test runs its partner once per row. The last test passes a limit of its
 * own, while the others rely on the default of 80.
 */
#include "core/text/quoted_input.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

class TstQuotedInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outsideTextStaysOnOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << QStringLiteral("PushButton") << QStringLiteral("PushButton");
        QTest::newRow("empty") << QString() << QString();
        // Just the control characters change: U+001B becomes \x1B, and the "[31m" behind it stays
        // as ordinary text.
        QTest::newRow("newline and terminal colour")
            << QStringLiteral("x\ny\u001b[31mred") << QStringLiteral("x\\x0Ay\\x1B[31mred");
        QTest::newRow("carriage return and tab") << QStringLiteral("a\r\tb") << QStringLiteral("a\\x0D\\x09b");
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << QStringLiteral("a\\x00b");
        QTest::newRow("DEL and C1") << QStringLiteral("a\u007f\u0085b") << QStringLiteral("a\\x7F\\x85b");
        QTest::newRow("bidi override") << QStringLiteral("abc\u202Efed") << QStringLiteral("abc\\u202Efed");
        QTest::newRow("isolates, separators and BOM")
            << QStringLiteral("\u2066a\u2069\u2028\uFEFF") << QStringLiteral("\\u2066a\\u2069\\u2028\\uFEFF");
        QTest::newRow("CJK kept") << QStringLiteral("温度·按钮 一") << QStringLiteral("温度·按钮 一");
        QTest::newRow("emoji kept whole") << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F600b");
        // Half a pair is escaped by its unit value, whereas the complete pair in the row above
        // passes unchanged.
        QTest::newRow("lone surrogate") << QString(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                        << QStringLiteral("a\\uD800b");
        // Backslashes are not doubled, so the result cannot be decoded back: a typed \x0A looks
        // the same as an escaped newline.
        QTest::newRow("backslash is not an escape") << QStringLiteral("C:\\dir") << QStringLiteral("C:\\dir");
    }
    void outsideTextStaysOnOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(quotedInput(text), quoted);
    }

    void longTextIsShortened_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        const QString eighty(80, QLatin1Char('a'));
        QTest::newRow("exactly the limit") << eighty << eighty;
        QTest::newRow("one more") << eighty + QLatin1Char('b') << eighty + QChar(0x2026);
        QTest::newRow("3000 characters") << QString(3000, QLatin1Char('t')) << QString(80, QLatin1Char('t')) + QChar(0x2026);
        QTest::newRow("CJK counts as one each")
            << QString(100, QChar(0x6309)) << QString(80, QChar(0x6309)) + QChar(0x2026);
        // The limit counts characters, not UTF-16 units: 81 emoji are 162 units, and 80 of them,
        // 160 units, remain before the ellipsis.
        QTest::newRow("pairs count as one")
            << QString(QStringLiteral("\U0001F600")).repeated(81) << QStringLiteral("\U0001F600").repeated(80) + QChar(0x2026);
        // An escape that would cross the limit is left out whole.
        QTest::newRow("escape at the edge")
            << QString(78, QLatin1Char('a')) + QStringLiteral("\nb") << QString(78, QLatin1Char('a')) + QChar(0x2026);
        // 76 letters and the four characters of \x0A make exactly 80, so nothing is cut. With 78
        // letters, as above, the escape would reach 82.
        QTest::newRow("escape fits") << QString(76, QLatin1Char('a')) + QStringLiteral("\n")
                                     << QString(76, QLatin1Char('a')) + QStringLiteral("\\x0A");
    }
    void longTextIsShortened()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(quotedInput(text), quoted);
    }

    void theLimitCanBeChosen()
    {
        // The ellipsis comes on top of the limit: a limit of 3 leaves three letters plus U+2026,
        // and a text of exactly three gets none.
        QCOMPARE(quotedInput(QStringLiteral("abcdef"), 3), QStringLiteral("abc…"));
        QCOMPARE(quotedInput(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstQuotedInput)
#include "tst_quoted_input.moc"
