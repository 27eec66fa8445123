/*
 * Checks LineParser in two ways: against tables of records written out by hand, and against a
 * second reading of the same input made by a simpler route. Table rows go through run(), which
 * feeds chunks to a parser in order and gathers the records with their end offsets, and
 * messagesText() turns those into one string to compare. The differential tests use the exactly()
 * overloads instead, which tell apart values that would print alike. A parser keeps unfinished
 * input between calls, so chunk order matters within a test, and parsers are local to the test or
 * helper that uses them. Random input comes from fixed seeds, so a failing round comes back on the
 * next run.
 */
#include "core/protocol/line_parser.h"
#include "fuzz/line_reference.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace tmsl;

namespace {

// Type and exact value: doubles by their bits, so -0 and 0 differ.
QString exactly(const QVariant &value)
{
    // Comparing bits also lets a NaN equal the same NaN, which == on doubles would refuse. The
    // type prefix keeps the integer 1 and the text "1" from comparing equal.
    if (value.metaType().id() == QMetaType::Double) {
        const double number = value.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        return QStringLiteral("double:") + QString::number(bits, 16);
    }
    return QString::fromLatin1(value.typeName()) + u':' + value.toString();
}

// The reading of the same characters as received ASCII bytes, or text when they are not ASCII.
QString exactlyFromBytes(const QString &text)
{
    // Text with a character above 0x7F has no ASCII bytes to read, so the reference reading is
    // returned and the caller's comparison holds by itself. This lets one list of spellings serve
    // both the text and the byte reading.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return exactly(qtAutoNumber(text));
    }
    // The Latin-1 view owns nothing, so the byte array has to stay a named local until autoNumber
    // has returned.
    const QByteArray bytes = text.toLatin1();
    return exactly(LineParser::autoNumber(QLatin1StringView(bytes.constData(), bytes.size())));
}

// Readable form for the expected strings in the tables. A type without a case of its own comes out
// as "?" and its type name, so an unexpected type shows up in the failed comparison.
QString valueText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        return QStringLiteral("int=") + value.toString();
    case QMetaType::Double: {
        // QString::number gives six significant digits by default, so 1e20 is written 1e+20 and
        // nearby doubles can print the same. Where the last bit matters, the tests compare with
        // exactly() instead.
        const double number = value.toDouble();
        return QStringLiteral("double=") + (std::isinf(number) ? QStringLiteral("inf") : QString::number(number));
    }
    case QMetaType::QString:
        return QStringLiteral("text=") + value.toString();
    case QMetaType::Bool:
        return QStringLiteral("bool=") + value.toString();
    case QMetaType::Nullptr:
        return QStringLiteral("null");
    case QMetaType::QVariantMap:
        return QStringLiteral("map=")
               + QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
        return QStringLiteral("list=")
               + QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("?") + QString::fromLatin1(value.typeName());
    }
}

// Records as "key:type=value;..." joined with " | ".
QString messagesText(const QList<Message> &messages)
{
    // A record with the pairs a=1 and b=2.5 becomes "a:int=1;b:double=2.5", with the pairs in the
    // order the message holds them. No records at all give the empty string, which is what rows
    // expecting nothing compare with.
    QStringList records;
    for (const Message &message : messages) {
        QStringList fields;
        for (const auto &[key, value] : message.pairs)
            fields.append(key + u':' + valueText(value));
        records.append(fields.join(u';'));
    }
    return records.join(QStringLiteral(" | "));
}

// Type, exact value and null-ness of every key and value, in order.
QString exactly(const Message &message)
{
    // The control characters 0x1F after a key and 0x1E after a value keep the borders visible, so
    // key "pq" with value 1 cannot look like key "p" with some longer value. Null is marked apart
    // because Qt's == treats a null and an empty QString as equal.
    QString text;
    for (const auto &[key, value] : message.pairs) {
        text += (key.isNull() ? QStringLiteral("<null>") : key) + u'\x1F' + exactly(value)
                + (value.metaType().id() == QMetaType::QString && value.toString().isNull() ? QStringLiteral("<null>")
                                                                                           : QString())
                + u'\x1E';
    }
    return text;
}

// Feeds ASCII lines one by one and compares each record with the one parseRecord makes of the
// decoded, trimmed text: the path every line took before ASCII lines were read from their bytes.
// Both parsers see the same sequence, so the keys and values they keep from line to line match.
void compareWithDecodedText(const LineFrameConfig &lineConfig, const QList<QByteArray> &lines)
{
    LineParser parser(lineConfig, 1 << 20);
    LineParser reference(lineConfig, 1 << 20);
    const QByteArray terminator = lineConfig.terminator.toUtf8();
    for (const QByteArray &line : lines) {
        // The terminator is appended and the whole line goes in as one chunk, so at most one
        // record may come back. The reference skips framing and gets the text already decoded and
        // trimmed.
        const QList<DecodedRecord> records = parser.decodeRecords(line + terminator);
        const QString text = LineParser::decode(line, lineConfig.encoding);
        // The stripped view points into the decoded text, which therefore has to outlive the
        // parseRecord call below.
        const QStringView trimmed = strippedAscii(text);
        const Message expected = trimmed.isEmpty() ? Message() : reference.parseRecord(trimmed, line);
        // Three ways to fail: more than one record, a record on only one side, or two records that
        // differ in any type, bit or null-ness. The emptiness test comes before front(), which
        // must not be called on an empty list. qFatal ends the run at the first difference, as a
        // plain helper cannot stop the test function that called it.
        if (records.size() > 1 || (records.isEmpty() != expected.isEmpty())
            || (!records.isEmpty() && exactly(records.front().message) != exactly(expected)))
            qFatal("line %s with separator '%s', key-value separator '%s': %s instead of %s",
                   line.toHex(' ').constData(), qPrintable(lineConfig.separator), qPrintable(lineConfig.kvSeparator),
                   qPrintable(records.isEmpty() ? QString() : exactly(records.front().message)),
                   qPrintable(exactly(expected)));
        // Bytes left over here would be joined to the next line and shift the two parsers'
        // sequences against each other.
        QCOMPARE(parser.bufferedSize(), 0);
    }
}

// Whether a line goes through the line reader (not the JSON one) and is ASCII.
bool isPlainAsciiLine(const QByteArray &line, const QByteArray &terminator)
{
    for (const char byte : line) {
        if (quint8(byte) > 0x7F)
            return false;
    }
    // Blanks are trimmed first so that an indented brace or bracket counts as JSON too. A line
    // that contains the terminator is refused because it would be cut into several records, while
    // the comparison expects one at most.
    const QByteArray head = line.trimmed();
    return !line.contains(terminator) && !head.startsWith('{') && !head.startsWith('[');
}

LineFrameConfig config(const QString &separator = QStringLiteral(","), const QString &terminator = QStringLiteral("\n"),
                       const QString &kv = QStringLiteral("="), const QString &encoding = QStringLiteral("utf-8"))
{
    // The braces fill LineFrameConfig by position: separator, terminator, key-value separator,
    // encoding. The parameters above keep the same order, and a swap would still compile since all
    // four are strings.
    return {separator, terminator, kv, encoding};
}

// The two lists run in parallel: ends[i] belongs to messages[i]. An end counts bytes from the
// start of the chunk that completed the record, not from the start of the stream.
struct Run {
    QList<Message> messages;
    QList<qint64> ends;
};

Run run(LineParser &parser, const QList<QByteArray> &chunks)
{
    Run result;
    for (const QByteArray &chunk : chunks) {
        // Starts again at zero for each chunk because the ends do. With the chunks "a=1\r" and
        // "\nb=2\r\n" and a CR LF terminator, both records end in the second chunk, at 1 and 6.
        qint64 previous = 0;
        for (const DecodedRecord &record : parser.decodeRecords(chunk)) {
            // Ends may not run backwards or past the chunk. Equal ends are allowed.
            if (!(record.end >= previous && record.end <= chunk.size()))
                qFatal("end %lld after %lld in a chunk of %lld: %s", qlonglong(record.end), qlonglong(previous),
                       qlonglong(chunk.size()), chunk.toHex().constData());
            // Checked only in builds where Q_ASSERT is active.
            Q_ASSERT(record.frame.isEmpty());
            previous = record.end;
            result.messages.append(record.message);
            result.ends.append(record.end);
        }
    }
    return result;
}

} // namespace

// Qt Test runs the private slots as test functions and calls a slot named like another plus _data
// first, to fill its table. The class has no fields, so no slot can lean on what another left
// behind in it.
class TstLineParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row streams its values in the order of the addColumn calls, and decodesLines() fetches
    // them by these names and with these types, so a renamed or retyped column has to change in
    // both places.
    void decodesLines_data()
    {
        QTest::addColumn<LineFrameConfig>("lineConfig");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QList<qint64>>("ends"); // empty: not checked

        using Chunks = QList<QByteArray>;
        using Ends = QList<qint64>;
        // The end includes the terminator: eight bytes of "temp=253" and the line feed make 9.
        QTest::newRow("key-value integer") << config() << Chunks{"temp=253\n"} << "temp:int=253" << Ends{9};
        QTest::newRow("mixed values") << config() << Chunks{"a=1, b=2.5, c=x\n"} << "a:int=1;b:double=2.5;c:text=x" << Ends{};
        // One key-value pair is enough to make the line a key-value record, and the bare x is then
        // left out. A line with no pair at all, as in the next row, becomes columns named ch0, ch1
        // and so on, where an empty column keeps its place so that abc stays ch2.
        QTest::newRow("parts without separator ignored") << config() << Chunks{"x, y=1\n"} << "y:int=1" << Ends{};
        QTest::newRow("csv with empty column") << config() << Chunks{"1,,abc\n"} << "ch0:int=1;ch1:text=;ch2:text=abc"
                                               << Ends{};
        // The first line ends at 5, after its CR LF. The blank line that follows gives no record
        // and so no end.
        QTest::newRow("CR trimmed, blank lines") << config() << Chunks{"a=1\r\n\r\n"} << "a:int=1" << Ends{5};
        // The two hex digits are the XOR of the characters between $ and *: the letters of GPGGA
        // give 0x56, the two commas cancel out, and '1' with '2' gives 0x03, so the result is
        // 0x55. With 56, as in the next row, the whole line is dropped and reading goes on after
        // it.
        QTest::newRow("NMEA checksum") << config() << Chunks{"$GPGGA,1,2*55\n"} << "ch0:text=GPGGA;ch1:int=1;ch2:int=2"
                                       << Ends{};
        QTest::newRow("NMEA wrong checksum") << config() << Chunks{"$GPGGA,1,2*56\nq=1\n"} << "q:int=1" << Ends{};
        QTest::newRow("NMEA lower-case digits") << config() << Chunks{"!AB*03\n"} << "ch0:text=AB" << Ends{};
        QTest::newRow("JSON object") << config() << Chunks{"{\"a\":{\"b\":1},\"c\":[1,2]}\n"}
                                     << "a:map={\"b\":1};c:list=[1,2]" << Ends{};
        QTest::newRow("JSON array") << config() << Chunks{"[10,20]\n"} << "0:int=10;1:int=20" << Ends{};
        QTest::newRow("empty JSON") << config() << Chunks{"{}\n[]\nz=0\n"} << "z:int=0" << Ends{};
        // A line feed inside an open JSON value is blank space, not the end of a line. The record
        // is completed in the third chunk, where ":2}" and the line feed make 4 bytes, and "rest"
        // stays behind as the start of the next line.
        QTest::newRow("JSON over three chunks") << config() << Chunks{"{\"a\":", "1,\n\"b\"", ":2}\nrest"}
                                                << "a:int=1;b:int=2" << Ends{4};
        QTest::newRow("JSON literals") << config() << Chunks{"{\"t\":true,\"n\":null,\"s\":\"x}\\\"y\\u00e9\"}\n"}
                                       << QStringLiteral("t:bool=true;n:null;s:text=x}\"yé") << Ends{};
        QTest::newRow("JSON repeated name") << config() << Chunks{"{\"a\":1,\"b\":2,\"a\":3}\n"} << "a:int=3;b:int=2"
                                            << Ends{};
        QTest::newRow("JSON big integer") << config() << Chunks{"[99999999999999999999,-0,1e400]\n"}
                                          << "0:double=1e+20;1:int=0;2:double=inf" << Ends{};
        QTest::newRow("JSON syntax error consumed") << config() << Chunks{"{\"a\":1,}\n[01]\nk=v\n"} << "k:text=v"
                                                    << Ends{};
        // A brace that turns out not to open JSON costs the rest of its line: temp:1 is not tried
        // as a key-value pair, and reading resumes after the line feed.
        QTest::newRow("non-JSON letter dropped to line end") << config() << Chunks{"{temp:1}\nb=2\n"} << "b:int=2"
                                                             << Ends{};
        QTest::newRow("bracketed log line dropped") << config() << Chunks{"[INFO] a=1\nb=1\n"} << "b:int=1" << Ends{};
        // The closing brace completes the object without waiting for a terminator. The object is 7
        // bytes, and "b=2" with its line feed brings the second end to 11.
        QTest::newRow("JSON then key-value on one line")
            << config() << Chunks{"{\"a\":1}b=2\n"} << "a:int=1 | b:int=2" << Ends{7, 11};
        QTest::newRow("JSON terminator taken with it") << config(",", "\n;") << Chunks{"{\"a\":1}\n;b=2\n;"}
                                                       << "a:int=1 | b:int=2" << Ends{9, 14};
        // The first chunk stops halfway through the terminator, so the object's record comes only
        // with the second chunk and ends at 1, after the ";". In the next row no byte of END has
        // arrived yet: the record is given at once, at 7, and the late END makes no record of its
        // own.
        QTest::newRow("JSON terminator split off") << config(",", "\n;") << Chunks{"{\"a\":1}\n", ";b=2\n;"}
                                                   << "a:int=1 | b:int=2" << Ends{1, 6};
        QTest::newRow("JSON word terminator split off") << config(",", "END") << Chunks{"{\"a\":1}", "ENDb=2END"}
                                                        << "a:int=1 | b:int=2" << Ends{7, 9};
        QTest::newRow("multi-character separator") << config("||") << Chunks{"a=1||b=2|c=3\n"} << "a:int=1;b:text=2|c=3"
                                                   << Ends{};
        QTest::newRow("colon key-value") << config(",", "\n", ":") << Chunks{"a:1,b=2\n"} << "a:int=1" << Ends{};
        QTest::newRow("empty key") << config() << Chunks{"=5\n"} << ":int=5" << Ends{};
        QTest::newRow("inf and nan are doubles") << config() << Chunks{"v=inf\n"} << "v:double=inf" << Ends{};
        QTest::newRow("gbk line") << config(",", "\n", "=", "gbk") << Chunks{QByteArray::fromHex("CEC2B6C83D310A")}
                                  << QStringLiteral("温度:int=1") << Ends{};
        // Past the line's last whole word of eight bytes.
        QTest::newRow("UTF-8 only at the end of a line") << config() << Chunks{"name=caf\xC3\xA9\n"}
                                                         << QStringLiteral("name:text=café") << Ends{};
        QTest::newRow("CR LF terminator in pieces") << config(",", "\r\n") << Chunks{"a=1\r", "\nb=2\r\n"}
                                                    << "a:int=1 | b:int=2" << Ends{1, 6};
        // 70000 bytes without a terminator pass the limit of 65536 that decodesLines() sets. The
        // rest of that line, "yyy" and its line feed, is thrown away with it, and ok=1 then ends
        // at 4 + 5 = 9.
        QTest::newRow("over-long line discarded") << config()
                                                  << Chunks{QByteArray(70000, 'x'), "yyy\nok=1\n"} << "ok:int=1" << Ends{9};
        // The CR arrives while the over-long line is being discarded, yet it has to be remembered
        // as half of a terminator. Otherwise the LF in the next chunk would not end the discarding
        // and q=1 would be lost.
        QTest::newRow("discard ends on CR | LF") << config(",", "\r\n")
                                                 << Chunks{QByteArray(70000, 'x') + '\r', "\nq=1\r\n"} << "q:int=1"
                                                 << Ends{};
        // The limit applies to unfinished input, not to line length: this line is longer than
        // 65536 bytes as well, but its terminator comes in the same chunk.
        QTest::newRow("long line complete in one chunk") << config() << Chunks{"k=" + QByteArray(70000, 'x') + "\n"}
                                                         << "k:text=" + QString(70000, u'x') << Ends{};
        QTest::newRow("unterminated line waits") << config() << Chunks{"a=1"} << "" << Ends{};
    }
    void decodesLines()
    {
        QFETCH(LineFrameConfig, lineConfig);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, records);
        QFETCH(QList<qint64>, ends);
        LineParser parser(lineConfig, 65536);
        const Run result = run(parser, chunks);
        QCOMPARE(messagesText(result.messages), records);
        if (!ends.isEmpty())
            QCOMPARE(result.ends, ends);
        // Holds for every row, including those that leave "a=1" or "rest" unfinished: flushing
        // does not turn an unterminated line into a record.
        QVERIFY(parser.flush().isEmpty());
    }

    // 512 nested arrays are accepted and 513 are refused. A refused value must also leave the
    // parser usable, which is why z=1 follows the 600 levels and the same parser is used for all
    // the inputs.
    void deepJsonIsRefusedWithoutRecursion()
    {
        LineParser parser(config(), 65536);
        const QByteArray deep = QByteArray(600, '[') + QByteArray(600, ']') + "\nz=1\n";
        QCOMPARE(messagesText(run(parser, {deep}).messages), QStringLiteral("z:int=1"));
        const QByteArray limit = QByteArray(512, '[') + QByteArray(512, ']') + "\n";
        QCOMPARE(run(parser, {limit}).messages.size(), 1);
        const QByteArray beyond = QByteArray(513, '[') + QByteArray(513, ']') + "\n";
        QVERIFY(run(parser, {beyond}).messages.isEmpty());
    }

    void bufferStaysBounded()
    {
        // Forty chunks of 4096 bytes make 163840 in total, well past the limit, and no terminator
        // ever comes. The bound checked is the limit plus one chunk, so the parser may take in a
        // whole chunk before it cuts back.
        LineParser parser(config(), 65536);
        const QByteArray chunk(4096, 'a');
        for (int i = 0; i < 40; ++i) {
            parser.decodeRecords(chunk);
            QVERIFY(parser.bufferedSize() <= 65536 + chunk.size());
        }
        const QByteArray json = "{" + QByteArray(4096, ' ');
        // Without the reset, the bytes that open with a brace would be taken as the rest of the
        // unterminated line of a's.
        parser.reset();
        for (int i = 0; i < 40; ++i) {
            parser.decodeRecords(json);
            QVERIFY(parser.bufferedSize() <= 65536 + json.size());
        }
    }

    void resetForgetsPartialLine()
    {
        // If the reset left "a=" in the buffer, the next input would complete the line "a=b=1"
        // instead of "b=1".
        LineParser parser(config(), 65536);
        parser.decodeRecords("a=");
        parser.reset();
        QCOMPARE(messagesText(parser.feed("b=1\n")), QStringLiteral("b:int=1"));
    }

    void numbersReadAsQtReadsThem_data()
    {
        QTest::addColumn<QStringList>("spellings");
        // No results are written down here: qtAutoNumber decides what each spelling is.
        // 9223372036854775807 is the largest qint64 and the number after it no longer fits, so the
        // pair checks where integers stop. The Arabic and full-width digits reach only the reading
        // from text, as they have no ASCII bytes.
        QTest::newRow("signs and digits") << QStringList{
            "0", "-0", "+0", "7", "-7", "+7", "007", "-007", "00", "123456789012345678", "-123456789012345678",
            "999999999999999999", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
            "-9223372036854775809", "18446744073709551616", "1234567890123456789012345", "-", "+", "--1", "+-1", "1-",
            "1_000", "1,5", "1 000", "١٢٣", "１２３"};
        // 1.7976931348623157e308 is the largest finite double and 4.9e-324 rounds to the smallest
        // one above zero, so 1e309 overflows and 1e-400 underflows. 9007199254740993 is 2^53 + 1,
        // which a double cannot hold exactly.
        QTest::newRow("fractions and exponents") << QStringList{
            "0.0", "-0.0", "0.5", ".5", "5.", "-.5", "+.5", "1.25", "-40.5", "1e3", "1E3", "1e+3", "1e-3", "-1e3",
            "1.5e3", "1.5E-3", "1e", "1e+", "e5", "1.e5", ".e5", "1.2.3", "1e3.5", "1e308", "1.7976931348623157e308",
            "1.7976931348623159e308", "1e309", "-1e309", "2.2250738585072014e-308", "2.2250738585072011e-308",
            "4.9e-324", "1e-320", "1e-400", "0e-400", "0.0000e99999", "1e99999", "0.1", "0.2", "0.30000000000000004",
            "9007199254740993", "9007199254740993.0", "123456789012345678901234567890.5", "0.000000000000000000001",
            "3.141592653589793238462643383279502884197"};
        QTest::newRow("blanks, hex and words") << QStringList{
            " 1", "1 ", " 1.5", "1.5 ", "\t2", "2\t", "0x10", "0X1F", "0x", "1A", "0b1", "0o7", "nan", "NaN", "-nan",
            "inf", "-inf", "+inf", "Inf", "INF", "infinity", "-Infinity", "1e3f", "1.0d", "12abc", "abc", "true", "",
            "٣.٥", "1\u00a0", "½"};
        // Reals that are computed from an exact mantissa and power of ten, and the edges of that.
        QTest::newRow("short reals and their edges") << QStringList{
            "40.5", "-40.5", "1e3", "1e22", "1e-22", "1e23", "1e-23", "123456789012345", "1234567890123456.5",
            "123456789012345.6", "12345678901234.56e8", "0.000000000000001", "0.1e-22", "0.1e-21", "9007199254740993e0",
            "9007199254740993.5", "-0.0e5", "0.0e-400", "00000000000000012.5", "1.5e-0007", "1e0000", "1e0001", "2.5e+022",
            "7e-22", "3.3e21", "4.35", "0.3", "-1.7976931348623157e308", "5e-324", "1.0000000000000002", "1.00000000000000022"};
        // Texts that hold no digit are texts, unless Qt reads them as NaN or infinity.
        QTest::newRow("words") << QStringList{
            "OK", "n", "N", "N/A", "none", "NAN", "nAn", "+nan", "-NaN", "Infinity", "iNF", "+INFINITY", "infinit", "nan1",
            ".", "-.", "e", "E5", "x", "-", "Ok!", "\x01", "\x7f", "inf inf"};
    }

    void numbersReadAsQtReadsThem()
    {
        QFETCH(QStringList, spellings);
        for (const QString &text : std::as_const(spellings))
            QCOMPARE(exactly(LineParser::autoNumber(text)), exactly(qtAutoNumber(text)));
        // Received ASCII bytes are read straight from the bytes: the same values.
        for (const QString &text : std::as_const(spellings))
            QCOMPARE(exactlyFromBytes(text), exactly(qtAutoNumber(text)));
    }

    void numbersReadAsQtReadsThemOverRandomAndCorpusSpellings()
    {
        // Random plain spellings near the edges: long mantissas, large and small exponents.
        QRandomGenerator random(20240917);
        const QString alphabet = QStringLiteral("0123456789");
        for (int round = 0; round < 20000; ++round) {
            QString text;
            if (random.bounded(3) == 0)
                text += u'-';
            // The upper bound is exclusive, so this gives 1 to 21 digits. The longest no longer
            // fit a qint64, whose largest value has 19.
            const int integerDigits = random.bounded(1, 22);
            for (int i = 0; i < integerDigits; ++i)
                text += alphabet.at(random.bounded(10));
            if (random.bounded(2)) {
                text += u'.';
                for (int i = random.bounded(1, 20); i > 0; --i)
                    text += alphabet.at(random.bounded(10));
            }
            if (random.bounded(2)) {
                text += random.bounded(2) ? u'e' : u'E';
                // 0 writes no sign, 1 a minus and 2 a plus, since "1e5" and "1e+5" are both valid
                // spellings.
                const int sign = random.bounded(3);
                if (sign)
                    text += sign == 1 ? u'-' : u'+';
                // Half of the exponents stay below 30, and the others go up to 329, far enough to
                // overflow with a plus and to underflow with a minus.
                text += QString::number(random.bounded(random.bounded(2) ? 30 : 330));
            }
            const QString wanted = exactly(qtAutoNumber(text));
            QCOMPARE(exactly(LineParser::autoNumber(text)), wanted);
            QCOMPARE(exactlyFromBytes(text), wanted);
        }
        // Every field of every seed the fuzz targets keep.
        const QString root = test::fuzzCorpusDir(__FILE__, QString());
        QVERIFY2(!root.isEmpty(), "fuzz/corpus not found");
        static const QRegularExpression fieldSeparators(QStringLiteral("[,;=:\\n\\r\\x{1F}\\x{1E}\\[\\]{}\"|]"));
        qsizetype fields = 0;
        QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The first mebibyte at most, asked for at its own size: a mebibyte buffer for each of
            // the thousands of seeds costs the sanitizers' allocator more than the check itself.
            const QString text = QString::fromUtf8(file.read(std::min<qint64>(file.size(), 1 << 20)));
            // split() keeps empty parts, so two separators in a row also test the empty text.
            // Bytes that are not valid UTF-8 have already become replacement characters, the same
            // for both readers.
            for (const QString &field : text.split(fieldSeparators)) {
                const QString wanted = exactly(qtAutoNumber(field));
                QCOMPARE(exactly(LineParser::autoNumber(field)), wanted);
                // Each field is checked as it stands and again without outer blanks, because a
                // blank can decide whether a spelling counts as a number.
                const QString trimmed = field.trimmed();
                const QString wantedTrimmed = exactly(qtAutoNumber(trimmed));
                QCOMPARE(exactly(LineParser::autoNumber(trimmed)), wantedTrimmed);
                QCOMPARE(exactlyFromBytes(field), wanted);
                QCOMPARE(exactlyFromBytes(trimmed), wantedTrimmed);
                ++fields;
            }
        }
        // A corpus directory without files would otherwise pass without a single comparison.
        QVERIFY(fields > 0);
    }

    void chunkingDoesNotChangeRecords()
    {
        // Random streams of lines, JSON values, noise and blanks; every line well below the limit.
        static const QList<QByteArray> pieces{
            "temp=253", "a=1, b=2.5", "1,,abc", "$GPGGA,1,2*55", "$GPGGA,1,2*56", "{\"a\":{\"b\":[1,2]}}", "[10,20]", "{}",
            "{temp:1}", "[INFO] x=1", "{\"s\":\"a}\\\"\\n\"}", "\r\n", "\n", ";", "\r", " ", "{\"a\":\n1}", "k:v", "||",
            "x", "\xCE\xC2", "\xE2\x82", "{", "]", "}\"", "\"", "\\", "="};
        // Some of these begin with a blank or a line feed, which are also trimmed from lines, and
        // ";" can be drawn as terminator and separator at once. The last one is a single character
        // of two UTF-8 bytes, so feeding byte by byte cuts it in half.
        static const QStringList terminators{"\n", "\r\n", ";", "END", " END", "\n;", "\xC2\xB6"};
        static const QStringList separators{",", "||", ";"};
        static const QStringList encodings{"utf-8", "gbk", "ascii"};
        QRandomGenerator random(20240611);
        for (int round = 0; round < 400; ++round) {
            const LineFrameConfig lineConfig{separators.at(random.bounded(separators.size())),
                                             terminators.at(random.bounded(terminators.size())),
                                             random.bounded(2) ? "=" : ":", encodings.at(random.bounded(encodings.size()))};
            QByteArray stream;
            // At most 29 pieces, each of 17 bytes or fewer and followed by a terminator of at most
            // 4, so a stream stays under 700 bytes and the limit of 65536 never comes into play.
            const int count = random.bounded(1, 30);
            for (int i = 0; i < count; ++i) {
                stream += pieces.at(random.bounded(pieces.size()));
                if (random.bounded(3) == 0)
                    stream += lineConfig.terminator.toUtf8();
            }
            LineParser whole(lineConfig, 65536);
            const QList<Message> expected = run(whole, {stream}).messages;
            LineParser bytewise(lineConfig, 65536);
            QList<QByteArray> bytes;
            // Chunks of one byte put a border at every possible place: inside terminators,
            // multi-byte characters and JSON escapes.
            for (const char byte : std::as_const(stream))
                bytes.append(QByteArray(1, byte));
            // Only the messages are compared. The ends count from the start of each chunk and are
            // bound to differ between the two ways of feeding.
            QCOMPARE(messagesText(run(bytewise, bytes).messages), messagesText(expected));
            // What is left unfinished at the end of the stream must be equally long too, even when
            // no record shows a difference.
            QCOMPARE(bytewise.bufferedSize(), whole.bufferedSize());
        }
    }

    void asciiLinesGiveTheRecordsOfTheirDecodedText_data()
    {
        QTest::addColumn<LineFrameConfig>("lineConfig");
        QTest::newRow("comma, equals") << config();
        QTest::newRow("semicolon, colon, gbk") << config(";", "\r\n", ":", "gbk");
        QTest::newRow("tab, ascii") << config("\t", "\n", "=", "ascii");
        QTest::newRow("space") << config(" ");
        QTest::newRow("two-byte separator") << config("||");
        // The "=" that starts the separator is also the key-value separator, so the result depends
        // on which of the two is looked for first.
        QTest::newRow("separator holding the key-value separator") << config("=,");
        QTest::newRow("key-value separator equal to the separator") << config(",", "\n", ",");
        QTest::newRow("blank key-value separator") << config(",", "\n", " ");
        QTest::newRow("two-byte key-value separator") << config(",", "\n", "==");
        QTest::newRow("no key-value separator") << config(",", "\n", "");
        QTest::newRow("no separator") << config("", "\n");
        // An ASCII line cannot contain this separator. Random lines joined with it are filtered
        // out by isPlainAsciiLine(), and those left hold no separator at all.
        QTest::newRow("non-ASCII separator") << config(QStringLiteral("，"));
        // Bytes at the ends of the ASCII range, which the line is searched for eight at a time.
        QTest::newRow("control and DEL separators") << config("\x7f", "\n", "\x01");
    }

    void asciiLinesGiveTheRecordsOfTheirDecodedText()
    {
        QFETCH(LineFrameConfig, lineConfig);
        const QByteArray separator = lineConfig.separator.toUtf8();
        const QByteArray kv = lineConfig.kvSeparator.toUtf8();
        const QByteArray terminator = lineConfig.terminator.toUtf8();

        // The bench lines and their neighbours, then random lines from pieces that reach every
        // branch: repeated, changed and duplicated keys, blanks, words, odd numbers, checksums.
        QList<QByteArray> lines{"temp=253,hum=40.5,st=OK", "temp=254,hum=40.6,st=OK", "temp=254,hum=40.6,st=BAD",
                                "253,40.5,-7,1e3,OK,12,9", "253,40.5,-7,1e3,OK,12,9", "a=1,a=2", "a=1,b=2,a=3",
                                "a=1,b=2,a=3", "a=1,b=2", "b=1,a=2", "x, y=1", "1,,abc", "=5", " k = v ", "$GPGGA,1,2*55",
                                "$GPGGA,1,2*56", "!AB*03", "  \x1c$GPGGA,1,2*55\x1f ", "a=1=2", "a==1", "k=,k=", ",,,",
                                // Keys like the last line's: fewer, more, with a field between,
                                // with blanks, or the same bytes cut at another place.
                                "p=1,q=2", "p=3,q=4", "p=5", "p=6,q=7", "p=8,q=9,r=0", "p=1,q=2", "p=1, 7 ,q=2",
                                " p = 1 ,q=2", "pq=1,r=2", "p=1,qr=2", "p=1,qr=2", "p=1,p=2", "p=1,p=2", "p=1,q=2"};
        // Texts that many lines in a row repeat, which the parser then keeps in the process-wide
        // store of texts; changed, and repeated again.
        for (const char *repeated : {"st=OK,id=A7,e=,v=nan", "1,OK,,A7,nan", "st=BAD,id=A7,e=,v=nan", "st=OK,id=A7,e=,v=nan"}) {
            // The first text comes back as the last of the four, after a line with st changed, so
            // a repeated text is met again once another has taken its place.
            for (int i = 0; i < 40; ++i)
                lines.append(repeated);
        }
        static const QList<QByteArray> keys{"temp", "hum", "st", "a", "b", "", " k", "ch0", "k k", "1", "temp"};
        static const QList<QByteArray> values{
            "253", "-7", "40.5", "1e3", "OK", "", " OK ", "nan", "-inf", "Infinity", "+5", "0x10", "1e400", "1e-400",
            "123456789012345678901", "9007199254740993", "0.1", "1.5e-7", "-0", "007", "1 000", "N/A", "\x01", "e5", "1e22",
            "1e23", "12345678901234567890.5", "4.9e-324"};
        QRandomGenerator random(20251217);
        for (int round = 0; round < 3000; ++round) {
            QByteArray line;
            // Usually 1 to 8 fields, but one line in six may have up to 79.
            const int fields = random.bounded(1, random.bounded(6) == 0 ? 80 : 9);
            for (int i = 0; i < fields; ++i) {
                // Now and then a comma stands where the configured separator belongs, and further
                // down "=" stands in for the key-value separator. With other settings these are
                // ordinary characters of a key or value.
                if (i > 0)
                    line += random.bounded(12) == 0 ? QByteArray(",") : separator;
                if (random.bounded(8) == 0)
                    line += ' ';
                if (random.bounded(4) != 0)
                    line += keys.at(random.bounded(keys.size())) + (random.bounded(10) == 0 ? QByteArray("=") : kv);
                line += values.at(random.bounded(values.size()));
                if (random.bounded(8) == 0)
                    line += '\t';
            }
            if (random.bounded(10) == 0) {
                // The XOR is taken before $ and * are added, as neither counts. In about half of
                // these lines the lowest bit is flipped, so 0x55 is written as 54 and both parsers
                // have to drop the line. Padding turns 3 into "03".
                quint8 checksum = 0;
                for (const char byte : std::as_const(line))
                    checksum ^= quint8(byte);
                line = '$' + line + '*' + QByteArray::number(checksum ^ quint8(random.bounded(2)), 16).rightJustified(2, '0');
            }
            lines.append(line);
            // A device repeats its line with other numbers, so keep some lines twice.
            if (random.bounded(2) == 0)
                lines.append(line);
        }
        // And every line of the fuzz seeds of this parser.
        const QString root = test::fuzzCorpusDir(__FILE__, QString());
        QVERIFY2(!root.isEmpty(), "fuzz/corpus not found");
        QDirIterator files(root + QStringLiteral("/line_parser"), QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QByteArray &line : file.readAll().split('\n'))
                lines.append(line);
        }
        // Filtered for each row anew, because the terminator differs between rows. The order is
        // kept, so repeated lines stay next to each other and still meet the keys and values
        // remembered from the line before.
        QList<QByteArray> plain;
        for (const QByteArray &line : std::as_const(lines)) {
            if (isPlainAsciiLine(line, terminator))
                plain.append(line);
        }
        compareWithDecodedText(lineConfig, plain);
    }
};

// The moc output is included at the end because a class with Q_OBJECT defined in a .cpp file needs
// its generated code compiled where the class is visible.
TMSL_TEST_APPLESS_MAIN(TstLineParser)
#include "tst_line_parser.moc"
