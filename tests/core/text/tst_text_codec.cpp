/*
 * Pins the conversion between QString and bytes for UTF-8, ASCII and GBK. The three paths treat
 * failure differently: LineParser::decode puts U+FFFD in place of unreadable bytes, encodeText
 * writes "?" for a character without a code, and buildLineFrame returns no frame and sets an
 * error. The GBK table is checked as a whole, by entry count and round trip, and then by single
 * pairs whose values are fixed here.
 */
#include "core/protocol/line_parser.h"
#include "core/text/gbk_table.h"
#include "core/text/text_codec.h"
#include "tests/support/test_main.h"

#include <QSet>
#include <QTest>

using namespace tmsl;

namespace {

// Builds a string from raw UTF-16 units, so a row can state a lone surrogate or the exact number
// of U+FFFD. The two units 0xD83D, 0xDE00 give one emoji.
QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

} // namespace

class TstTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodeReplacesWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii high bytes") << QByteArray::fromHex("41C3A9") << "ascii" << units({u'A', 0xFFFD, 0xFFFD});
        // C0 cannot begin a valid UTF-8 sequence and 80 is a bare continuation byte, so each of
        // them costs one replacement.
        QTest::newRow("utf-8 overlong") << QByteArray::fromHex("C080") << "utf-8" << units({0xFFFD, 0xFFFD});
        // After ED the next byte may be at most 9F. A0 therefore breaks the sequence at once, and
        // the three bytes are replaced one by one.
        QTest::newRow("utf-8 surrogate") << QByteArray::fromHex("EDA080") << "utf-8" << units({0xFFFD, 0xFFFD, 0xFFFD});
        // E2 82 is a correct start of a three-byte sequence, so the cut-off part counts as one
        // error and gives a single U+FFFD, unlike the rows above.
        QTest::newRow("utf-8 truncated at end") << QByteArray::fromHex("E282") << "utf-8" << units({0xFFFD});
        QTest::newRow("utf-8 truncated before A") << QByteArray::fromHex("E28241") << "utf-8" << units({0xFFFD, u'A'});
        QTest::newRow("utf-8 four bytes") << QByteArray::fromHex("F09F9880") << "utf-8" << units({0xD83D, 0xDE00});
        // F4 90 80 80 would be U+110000, one past the last code point, so no prefix longer than F4
        // is valid and four replacements result.
        QTest::newRow("utf-8 F4 90 above range") << QByteArray::fromHex("F4908080") << "utf-8"
                                                 << units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD});
        QTest::newRow("any other name is utf-8") << QByteArray::fromHex("E6B8A9") << "" << units({0x6E29});
        QTest::newRow("gbk one character") << QByteArray::fromHex("B0A1") << "gbk" << units({0x554A});
        QTest::newRow("gbk two characters") << QByteArray::fromHex("CEC2B6C8") << "gbk" << units({0x6E29, 0x5EA6});
        // 30 is below 40, the lowest GBK trail byte. Only the lead byte is given up, and 30 is
        // read again as "0", so a broken pair does not swallow the ASCII character after it.
        QTest::newRow("gbk bad trail") << QByteArray::fromHex("8130") << "gbk" << units({0xFFFD, u'0'});
        // Both bytes lie in the GBK ranges but the pair has no character. Here too the lead alone
        // is replaced and 40 is read as "@".
        QTest::newRow("gbk unassigned pair") << QByteArray::fromHex("A140") << "gbk" << units({0xFFFD, u'@'});
        QTest::newRow("gbk lone final lead") << QByteArray::fromHex("41B0") << "gbk" << units({u'A', 0xFFFD});
        QTest::newRow("gbk 80 and FF") << QByteArray::fromHex("80FF") << "gbk" << units({0xFFFD, 0xFFFD});
        // Decoding compares the name case-sensitively: "GBK" is treated as UTF-8, where neither B0
        // nor A1 can start a character.
        QTest::newRow("names are exact") << QByteArray::fromHex("B0A1") << "GBK" << units({0xFFFD, 0xFFFD});
    }
    void decodeReplacesWhatItCannotRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, text);
        QCOMPARE(LineParser::decode(bytes, encoding), text);
    }

    void gbkEncodingWritesQuestionMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("温度") << QStringLiteral("温度") << QByteArray::fromHex("CEC2B6C8");
        QTest::newRow("ascii kept") << QStringLiteral("a=1") << QByteArray("a=1");
        QTest::newRow("euro sign") << QStringLiteral("€") << QByteArray("?");
        // One "?" stands for one character, so the two units of a pair give a single mark. In the
        // next row the unpaired half takes its own mark and leaves the "x" alone.
        QTest::newRow("non-BMP character") << units({0xD83D, 0xDE00}) << QByteArray("?");
        QTest::newRow("lone surrogate") << units({0xD83D, u'x'}) << QByteArray("?x");
    }
    void gbkEncodingWritesQuestionMarks()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeText(text, u"gbk"), bytes);
    }

    // Visits each cell of the table; zero marks a pair without a character. The code comes from
    // encode() and not from row and column, so the loop proves that encode() and lookup() are
    // inverse, but not which bytes a character belongs to. That is left to the telling entries
    // below.
    void gbkTableHoldsCodePage936()
    {
        int assigned = 0;
        QSet<char16_t> seen;
        for (int row = 0; row < gbk::kLeadBytes; ++row) {
            for (int column = 0; column < gbk::kTrailBytes; ++column) {
                const char16_t unit = gbk::kTable[row][column];
                if (unit == 0)
                    continue;
                ++assigned;
                QVERIFY2(unit >= 0x80, qPrintable(QString::number(unit, 16)));
                QVERIFY2(unit < 0xD800 || unit > 0xDFFF, "surrogate in the table");
                // A character stored twice would have two codes, and encode() could return only
                // one of them.
                QVERIFY2(!seen.contains(unit), qPrintable(QString::number(unit, 16)));
                seen.insert(unit);
                const quint16 code = gbk::encode(unit);
                // The lead byte sits in the high half of the code: 0xB0A1 splits into B0 and A1.
                QCOMPARE(gbk::lookup(quint8(code >> 8), quint8(code & 0xFF)), unit);
            }
        }
        // The checks in the loop skip zero cells, so a lost entry would go unnoticed without this
        // count.
        QCOMPARE(assigned, 21791);
    }

    void gbkTableTellingEntries_data()
    {
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<int>("unit");
        QTest::newRow("81 40") << QByteArray::fromHex("8140") << 0x4E02;
        QTest::newRow("A1 A1") << QByteArray::fromHex("A1A1") << 0x3000;
        QTest::newRow("A1 A4") << QByteArray::fromHex("A1A4") << 0x00B7;
        QTest::newRow("A1 AA") << QByteArray::fromHex("A1AA") << 0x2014;
        QTest::newRow("A8 44") << QByteArray::fromHex("A844") << 0x2015;
        QTest::newRow("B0 A1") << QByteArray::fromHex("B0A1") << 0x554A;
        QTest::newRow("F7 FE") << QByteArray::fromHex("F7FE") << 0x9F44;
        QTest::newRow("FE 4F") << QByteArray::fromHex("FE4F") << 0xFA29;
        // These pairs must yield 0, the mark for unassigned. The hex text serves as both the row
        // name and the input.
        for (const char *pair : {"A140", "A2E3", "AAA1", "D7FA", "F8A1", "FE50", "FE51"})
            QTest::newRow(pair) << QByteArray::fromHex(pair) << 0;
    }
    void gbkTableTellingEntries()
    {
        QFETCH(QByteArray, pair);
        QFETCH(int, unit);
        // Where char is signed, B0 would be negative; the cast to quint8 makes it 176 again.
        QCOMPARE(int(gbk::lookup(quint8(pair[0]), quint8(pair[1]))), unit);
    }

    void lineTerminatorFollowsConfig()
    {
        // A missing terminator, or one that is not a string such as 5, means "\n". An empty string
        // is a valid choice and means no terminator at all.
        QCOMPARE(lineTerminator(QJsonObject()), QByteArray("\n"));
        const QJsonObject gbk{{"encoding", "GBK"}, {"terminator", QStringLiteral("。")}};
        // The terminator is encoded like the text, so the ideographic full stop becomes A1 A3. The
        // upper-case name works here, unlike in LineParser::decode.
        QCOMPARE(lineTerminator(gbk), QByteArray::fromHex("A1A3"));
        QCOMPARE(lineTerminator(QJsonObject{{"terminator", ""}}), QByteArray());
        QCOMPARE(lineTerminator(QJsonObject{{"terminator", 5}}), QByteArray("\n"));
    }

    void buildLineFrameEncodesOrRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("utf-8 with CR LF") << QStringLiteral("温度") << QJsonObject{{"terminator", "\r\n"}}
                                          << QByteArray::fromHex("E6B8A9E5BAA60D0A") << QString();
        QTest::newRow("gbk") << QStringLiteral("温度") << QJsonObject{{"encoding", "gbk"}}
                             << QByteArray::fromHex("CEC2B6C80A") << QString();
        QTest::newRow("ascii refuses text") << QStringLiteral("温度") << QJsonObject{{"encoding", "ascii"}} << QByteArray()
                                            << QStringLiteral("发送内容或行结束符包含 ASCII 无法编码的字符");
        // The text alone could be encoded. One bad character in the terminator is enough to refuse
        // the whole frame, with the same message as for bad text.
        QTest::newRow("ascii refuses terminator")
            << QStringLiteral("a") << QJsonObject{{"encoding", "ascii"}, {"terminator", QStringLiteral("¶")}} << QByteArray()
            << QStringLiteral("发送内容或行结束符包含 ASCII 无法编码的字符");
        QTest::newRow("gbk refuses euro") << QStringLiteral("5€") << QJsonObject{{"encoding", "gbk"}} << QByteArray()
                                          << QStringLiteral("发送内容或行结束符包含 GBK 无法编码的字符");
    }
    void buildLineFrameEncodesOrRefuses()
    {
        QFETCH(QString, text);
        QFETCH(QJsonObject, config);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // The preset text shows whether a successful call writes to the message: it must still be
        // there when a frame is returned.
        QString message = QStringLiteral("untouched");
        const auto frame = buildLineFrame(text, config, &message);
        // An empty error column stands for expected success, so a frame must exist exactly in
        // those rows.
        QCOMPARE(frame.has_value(), error.isEmpty());
        if (frame)
            QCOMPARE(*frame, bytes);
        QCOMPARE(message, error.isEmpty() ? QStringLiteral("untouched") : error);
    }

    void isAsciiStopsAbove7F()
    {
        QVERIFY(isAscii(u"\u007F abc"));
        QVERIFY(!isAscii(u"\u0080"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstTextCodec)
#include "tst_text_codec.moc"
