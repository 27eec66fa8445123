/*
 * Checks wrapText() and textColumns() against tables of inputs and expected results. Both measure
 * text in display columns, not in code units: a wide character such as 温 takes two, and a letter
 * with its combining accent takes one. Each _data() slot fills a table, and Qt Test runs the slot
 * of the matching name once per row, so a new case is usually just a new row.
 */
#include "kit/text_wrap.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace LumoraQt::Private;

class TstTextWrap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapBreaksAtColumns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("word per line") << QStringLiteral("hello world") << 5 << QStringLiteral("hello\nworld");
        QTest::newRow("trailing blank removed") << QStringLiteral("hello world") << 8 << QStringLiteral("hello\nworld");
        QTest::newRow("fits unchanged") << QStringLiteral("hello world") << 11 << QStringLiteral("hello world");
        QTest::newRow("ideographs two a line") << QStringLiteral("温度过高") << 4 << QStringLiteral("温度\n过高");
        QTest::newRow("long word cut") << QStringLiteral("abcdefgh") << 3 << QStringLiteral("abc\ndef\ngh");
        // abc and def each fill three columns, so the blank would open the third line; it is
        // dropped and gh starts that line.
        QTest::newRow("blank after full line dropped") << QStringLiteral("abcdef gh") << 3
                                                       << QStringLiteral("abc\ndef\ngh");
        // Widths of 0 and -7 both act as 1, so ab comes out one letter a line.
        QTest::newRow("zero width is one") << QStringLiteral("ab") << 0 << QStringLiteral("a\nb");
        QTest::newRow("negative width is one") << QStringLiteral("ab") << -7 << QStringLiteral("a\nb");
        // CR LF counts as one break, so two in a row leave a single empty line. A lone CR breaks
        // too, and a break at the end of the text is kept.
        QTest::newRow("empty paragraph kept") << QStringLiteral("a\r\n\r\nb") << 10 << QStringLiteral("a\n\nb");
        QTest::newRow("lone carriage return") << QStringLiteral("a\rb\n") << 10 << QStringLiteral("a\nb\n");
        QTest::newRow("whitespace collapsed") << QStringLiteral(" \tab \t  cd\t ") << 20 << QStringLiteral("ab cd");
        // ab and 温 would need 4 columns, so the line breaks between them although there is no
        // blank. 温 and c would fit in 3, but cd is one word and moves down whole.
        QTest::newRow("word then ideograph") << QStringLiteral("ab温cd") << 3 << QStringLiteral("ab\n温\ncd");
        // The rest of a cut word can share its line: d, a blank and e make exactly 3 columns. In
        // the next row de, a blank and f would make 4, so f moves down.
        QTest::newRow("cut word shares line") << QStringLiteral("abcd e") << 3 << QStringLiteral("abc\nd e");
        QTest::newRow("full piece ends line") << QStringLiteral("abcde f") << 3 << QStringLiteral("abc\nde\nf");
        // A second 温 would make 4 columns, so each line leaves one of its 3 unused.
        QTest::newRow("wide never split past budget") << QStringLiteral("温温温") << 3
                                                      << QStringLiteral("温\n温\n温");
        QTest::newRow("empty text") << QString() << 5 << QString();
    }
    void wrapBreaksAtColumns()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, wrapped);
        QCOMPARE(wrapText(text, width), wrapped);
    }

    void longWordBreaksBetweenClusters()
    {
        // e + combining acute is one cluster of one column and is never split.
        const QString accented = QStringLiteral("ae\u0301bc");
        // Five code units make four columns here. Cutting after two code units would part the e
        // from its accent.
        QCOMPARE(wrapText(accented, 2), QStringLiteral("ae\u0301\nbc"));
    }

    void columnsCountClusters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("ascii") << QStringLiteral("abc") << 3;
        QTest::newRow("combining accent") << QStringLiteral("e\u0301") << 1;
        QTest::newRow("plane 2 ideograph") << QString::fromUcs4(U"\U00020000") << 2;
        // An unpaired surrogate is not valid UTF-16 but still counts as one column.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 1;
        QTest::newRow("full-width letter") << QStringLiteral("\uFF21") << 2;
        QTest::newRow("hangul") << QStringLiteral("\uAC00") << 2;
        QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600") << 2;
        QTest::newRow("no-break space") << QStringLiteral("\u00A0") << 1;
        QTest::newRow("mixed") << QStringLiteral("A温") << 3;
    }
    void columnsCountClusters()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QCOMPARE(textColumns(text), columns);
    }
};

TMSL_TEST_APPLESS_MAIN(TstTextWrap)
#include "tst_text_wrap.moc"
