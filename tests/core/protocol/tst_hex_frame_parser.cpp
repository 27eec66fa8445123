/*
 * Feeds byte streams to the HEX frame receivers and compares the frames, the fault notice and the
 * waiting state that come out. Bytes go in through frames(), and flush() ends the wait for more;
 * takeFrameNotice, frameProgress and idleTimeout then tell what was dropped and what is still
 * awaited, and decodeRecords turns a frame into named values. Tables of worked streams fix the
 * rules, while seeded random streams go through two paths that must agree, such as one call
 * against many. Template groups run through HexFrameGroupParser, which picks the template by
 * header and command bytes.
 */
#include "core/protocol/hex_frame_parser.h"
#include "fuzz/hex_scan_input.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// For formats known to be valid. A test that expects a refusal, or reads its format from a file,
// calls hexFrameConfig itself and checks the optional.
HexFrameParser parserOf(const char *config)
{
    auto parsed = hexFrameConfig(objectFromJson(config));
    Q_ASSERT(parsed);
    return HexFrameParser(std::move(*parsed));
}

QStringList hexList(const QList<QByteArray> &frames)
{
    QStringList list;
    for (const QByteArray &frame : frames)
        list.append(toHexString(frame, false));
    return list;
}

// Packs a notice into one line, so that tables can hold it as text and one comparison covers its
// four values. The scenarios show the kinds: 0 for a frame over the maximum, 1 for bytes given up
// at a flush, 2 for a wrong checksum, 3 for a wrong footer. A declared length of -1 means that
// none was known.
QString noticeText(const std::optional<FrameNotice> &notice)
{
    if (!notice)
        return QStringLiteral("none");
    return QStringLiteral("kind %1 bytes %2 received %3 declared %4")
        .arg(notice->kind)
        .arg(toHexString(notice->bytes, false))
        .arg(notice->received)
        .arg(notice->declared);
}

// The length byte counts the whole frame, and the last byte is the sum of those before it. AA 04
// 05 B3 is good: it has 4 bytes, and AA + 04 + 05 = B3. Tests get a bad frame from it by changing
// the last byte.
const char *const kSumByLength = R"J({"header":"AA","footer":"","lengthOffset":1,"lengthCovers":"整帧","checksum":"和校验"})J";

QJsonObject groupOf(std::initializer_list<QJsonObject> templates)
{
    QJsonArray list;
    for (const QJsonObject &item : templates)
        list.append(item);
    return QJsonObject{{"templates", list}};
}

QJsonObject templateOf(const QString &id, const QString &name, const char *config)
{
    return QJsonObject{{"id", id}, {"name", name}, {"parser", "hex"}, {"parserConfig", objectFromJson(config)}};
}

enum class Split { OneByte, RandomPieces, OnePiece };

// Feeds the stream to a parser in the given split and, beside it, rescans everything pending
// from its start after every chunk (no footer search resumed). Returns the first difference in
// frames, notice or waiting state, or an empty text when there is none.
QString differenceFromFullScan(const HexFrameConfig &config, const QByteArray &stream, Split split, quint32 seed)
{
    HexFrameParser parser(config);
    // The reference uses the parser's own static scan with the same matcher, so a difference
    // points to state carried between calls, not to the format rules. Agreement doesn't prove both
    // right; the scenario tables do that part.
    const HexFrameParser::Matcher matcher = loneParserMatcher(parser);
    HexFrameParser::Buffer reference;
    QRandomGenerator random(seed);
    const auto state = [](const QList<QByteArray> &frames, const std::optional<FrameNotice> &notice, qsizetype pending,
                          int idle, bool flushOnMessage, int expected) {
        return QStringLiteral("frames [%1] notice %2 pending %3 idle %4 flushOnMessage %5 expected %6")
            .arg(hexList(frames).join(u' '), noticeText(notice))
            .arg(pending)
            .arg(idle)
            .arg(flushOnMessage)
            .arg(expected);
    };
    // The random size runs from 1 to 39; a size of 0 would not move on. mid() cuts the last piece
    // short, so the position advances by the chunk's real size. An empty stream, such as an empty
    // seed file, goes straight to the flush.
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype size = split == Split::OneByte        ? 1
                               : split == Split::RandomPieces ? random.bounded(1, 40)
                                                              : stream.size();
        const QByteArray chunk = stream.mid(at, size);
        at += chunk.size();
        const QList<QByteArray> frames = parser.frames(chunk);
        // The notice is taken after each chunk, here and on the reference side. One left in place
        // would keep later ones from being recorded, and the comparison would no longer see them.
        const QString got = state(frames, parser.takeFrameNotice(), parser.pendingSize(), parser.idleTimeout(),
                                  parser.flushOnMessage(), parser.frameProgress().expected);
        reference.pending.append(chunk);
        // Otherwise scan() could carry on the footer search where the last call left it. Clearing
        // the format makes it search from the start of the pending bytes, which is what makes this
        // side the reference.
        reference.footerSearchFormat = nullptr;
        const QList<QByteArray> scanned = HexFrameParser::scan(reference, matcher, false);
        const QString want = state(scanned, std::exchange(reference.notice, std::nullopt), reference.pending.size(),
                                   reference.idle, reference.flushOnMessage, reference.expected);
        if (got != want)
            return QStringLiteral("after %1 bytes: got %2, full scan %3").arg(at).arg(got, want);
    }
    const QList<QByteArray> flushed = parser.flush();
    // Idle time, flag and expected length are set to the same constants on both sides, so after
    // the flush just frames, notice and pending size are compared.
    const QString got = state(flushed, parser.takeFrameNotice(), parser.pendingSize(), 0, false, 0);
    reference.footerSearchFormat = nullptr;
    const QList<QByteArray> scanned = HexFrameParser::scan(reference, matcher, true);
    const QString want = state(scanned, reference.notice, reference.pending.size(), 0, false, 0);
    return got == want ? QString() : QStringLiteral("flush: got %1, full scan %2").arg(got, want);
}

} // namespace

class TstHexFrameParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected column is the frame length being waited for: 0 when nothing is pending, -1 when
    // bytes are pending but their frame's length isn't known yet. The state columns are read after
    // the last chunk, or after the flush if the row asks for one.
    void receiverScenarios_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("flush");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("idle");
        QTest::addColumn<bool>("flushOnMessage");
        using Chunks = QList<QByteArray>;
        const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
        QTest::newRow("noise before a frame") << QByteArray("{}") << Chunks{hex("00AA550155AA")} << false
                                              << QStringList{"AA550155AA"} << "none" << 0 << 0 << false;
        QTest::newRow("frame over two chunks") << QByteArray("{}") << Chunks{hex("AA5501"), hex("0255AA")} << false
                                               << QStringList{"AA55010255AA"} << "none" << 0 << 0 << false;
        QTest::newRow("lone header byte") << QByteArray("{}") << Chunks{hex("AA")} << false << QStringList() << "none" << -1
                                          << 0 << false;
        QTest::newRow("length and sum") << QByteArray(kSumByLength) << Chunks{hex("AA0405B3")} << false
                                        << QStringList{"AA0405B3"} << "none" << 0 << 0 << false;
        QTest::newRow("checksum mismatch") << QByteArray(kSumByLength) << Chunks{hex("AA040500")} << false << QStringList()
                                           << "kind 2 bytes AA040500 received 4 declared 4" << 0 << 0 << false;
        // Once the length is known, an unfinished frame gets an idle time of 1000. A frame that
        // ends at a footer has no such limit by default, hence the 0 in the row with the lone
        // header byte.
        QTest::newRow("unfinished with length") << QByteArray(kSumByLength) << Chunks{hex("AA0405")} << false
                                                << QStringList() << "none" << 4 << 1000 << false;
        // 01 2C announces 300 bytes against a maximum of 256. The frame is rejected on its first
        // three bytes, without waiting for the rest, and the search goes on behind them and finds
        // AA000407.
        QTest::newRow("announced length over maximum")
            << QByteArray(R"J({"header":"AA","footer":"","lengthOffset":1,"lengthSize":2,"lengthCovers":"整帧","maxFrameLength":256})J")
            << Chunks{hex("AA012C") + hex("AA000407")} << false << QStringList{"AA000407"}
            << "kind 0 bytes AA012C received 3 declared 300" << 0 << 0 << false;
        QTest::newRow("flush gives up") << QByteArray("{}") << Chunks{hex("AA5501")} << true << QStringList()
                                        << "kind 1 bytes AA5501 received 3 declared -1" << 0 << 0 << false;
        // With neither footer nor length, the pause itself ends the frame. The bytes are held,
        // idleTimeout and flushOnMessage tell the caller about it, and in the next row flush()
        // delivers them as a frame, unlike the unfinished AA5501 above, which it drops.
        QTest::newRow("idle-framed held") << QByteArray(R"J({"footer":"","idleTimeout":50})J") << Chunks{hex("AA550102")}
                                          << false << QStringList() << "none" << -1 << 50 << true;
        QTest::newRow("idle-framed flushed") << QByteArray(R"J({"footer":"","idleTimeout":50})J") << Chunks{hex("AA550102")}
                                             << true << QStringList{"AA550102"} << "none" << 0 << 0 << false;
        // Bad frames that follow one another in one call are joined into one notice: 4 + 4 = 8
        // bytes received, while the declared length stays that of a single frame. The good frame
        // behind them is still delivered.
        QTest::newRow("two faults, one notice")
            << QByteArray(kSumByLength) << Chunks{hex("AA040500AA040501AA0405B3")} << false << QStringList{"AA0405B3"}
            << "kind 2 bytes AA040500AA040501 received 8 declared 4" << 0 << 0 << false;
        QTest::newRow("footer mismatch") << QByteArray(R"J({"fixedLength":5})J") << Chunks{hex("AA550155AB")} << false
                                         << QStringList() << "kind 3 bytes AA550155AB received 5 declared 5" << 0 << 0
                                         << false;
        // Without a header, a footer is the one mark to restart from. The seven bytes up to 0D
        // exceed the maximum of 4 and are skipped as a whole; restarting inside them could deliver
        // a tail such as 05060D as a false frame.
        QTest::newRow("headerless frame too long skipped whole")
            << QByteArray(R"J({"header":"","footer":"0D","maxFrameLength":4})J") << Chunks{hex("0102030405060D01020D")} << false
            << QStringList{"01020D"} << "kind 0 bytes 0102030405060D received 7 declared 7" << 0 << 0 << false;
        QTest::newRow("headerless flush drops all") << QByteArray(R"J({"header":"","footer":"","fixedLength":4})J")
                                                    << Chunks{hex("0102")} << true << QStringList()
                                                    << "kind 1 bytes 0102 received 2 declared 4" << 0 << 0 << false;
        // Pending bytes are held up to and including the maximum of 6. The seventh, in the next
        // row, exceeds it, and they are dropped with a declared length of -1 because no footer was
        // seen.
        QTest::newRow("no length beyond maximum")
            << QByteArray(R"J({"maxFrameLength":6})J") << Chunks{hex("AA5501020304")} << false << QStringList()
            << "none" << -1 << 0 << false;
        QTest::newRow("no length beyond maximum, one more")
            << QByteArray(R"J({"maxFrameLength":6})J") << Chunks{hex("AA5501020304"), hex("05")} << false << QStringList()
            << "kind 0 bytes AA550102030405 received 7 declared -1" << 0 << 0 << false;
        // AA + 55 = FF, not FD, so this five-byte frame fails. Its last AA may begin the next
        // header and stays pending, which is why the notice has 4 bytes received against 5
        // declared and why the parser is again waiting with -1.
        QTest::newRow("checksum mismatch, then a held header byte")
            << QByteArray(R"J({"checksum":"和校验"})J") << Chunks{hex("AA55FD55AA")} << false << QStringList()
            << "kind 2 bytes AA55FD55 received 4 declared 5" << -1 << 0 << false;
    }
    void receiverScenarios()
    {
        QFETCH(QByteArray, config);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, flush);
        QFETCH(QStringList, frames);
        QFETCH(QString, notice);
        QFETCH(int, expected);
        QFETCH(int, idle);
        QFETCH(bool, flushOnMessage);
        HexFrameParser parser = parserOf(config);
        QList<QByteArray> received;
        for (const QByteArray &chunk : chunks)
            received += parser.frames(chunk);
        if (flush) {
            received += parser.flush();
            QCOMPARE(parser.pendingSize(), 0);
        }
        QCOMPARE(hexList(received), frames);
        QCOMPARE(noticeText(parser.takeFrameNotice()), notice);
        QVERIFY(!parser.takeFrameNotice());
        QCOMPARE(parser.frameProgress().expected, expected);
        QCOMPARE(parser.idleTimeout(), idle);
        QCOMPARE(parser.flushOnMessage(), flushOnMessage);
    }

    void progressAndReset()
    {
        HexFrameParser parser = parserOf(kSumByLength);
        parser.frames(QByteArray::fromHex("AA0405"));
        QCOMPARE(parser.frameProgress(), (FrameProgress{3, 4}));
        parser.frames(QByteArray::fromHex("00"));
        QVERIFY(parser.takeFrameNotice());
        parser.frames(QByteArray::fromHex("AA04"));
        // The AA04 fed just before must be gone: progress is back to its default, no idle time is
        // asked for, and the next frame is read from its own first byte.
        parser.reset();
        QCOMPARE(parser.frameProgress(), FrameProgress());
        QCOMPARE(parser.idleTimeout(), 0);
        QCOMPARE(hexList(parser.frames(QByteArray::fromHex("AA0405B3"))), QStringList{"AA0405B3"});
    }

    // A notice stays until it is taken. The second fault comes in a later call and neither
    // replaces the first nor joins it, so a caller that wants to see both must take the notice
    // after each call to frames().
    void untakenNoticeIsNeverOverwritten()
    {
        HexFrameParser parser = parserOf(kSumByLength);
        parser.frames(QByteArray::fromHex("AA040500"));
        parser.frames(QByteArray::fromHex("AA0405FF"));
        QCOMPARE(noticeText(parser.takeFrameNotice()), QStringLiteral("kind 2 bytes AA040500 received 4 declared 4"));
        QVERIFY(!parser.takeFrameNotice());
    }

    // A run of faults can be long, so the notice keeps its first 2048 bytes while received counts
    // the full run: 1000 frames of 4 bytes give 4000. The good frame behind the run must still be
    // found.
    void noticeBytesAreCapped()
    {
        HexFrameParser parser = parserOf(kSumByLength);
        QByteArray stream;
        for (int i = 0; i < 1000; ++i)
            stream += QByteArray::fromHex("AA040500");
        QVERIFY(parser.frames(stream + QByteArray::fromHex("AA0405B3")).size() == 1);
        const auto notice = parser.takeFrameNotice();
        QVERIFY(notice);
        QCOMPARE(notice->kind, qint32(FrameNotice::ChecksumMismatch));
        QCOMPARE(notice->bytes, stream.first(2048));
        QCOMPARE(notice->received, 4000);
        QCOMPARE(notice->declared, 4);
    }

    // Field offsets count from the payload's first byte, not the frame's; the test puts the
    // default header and footer around the payload. Fields may overlap, as u8 and u16 do below.
    void fieldsDecode_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QVariantList>("values"); // one per field, invalid: skipped
        // FF FE as a big-endian int16 is 0xFFFE - 0x10000 = -2. b covers 41 42 00 43 and yields
        // AB, since the text ends at the zero byte. c would start at 6, the end of the six-byte
        // payload, so it is left out of the message while the other fields are kept.
        QTest::newRow("int16, ASCII, beyond payload")
            << QByteArray(R"J([["a",0,2,"int16"],["b",2,4,"ASCII"],["c",6,1,"uint8"]])J") << QByteArray::fromHex("FFFE41420043")
            << QVariantList{qint64(-2), QStringLiteral("AB"), QVariant()};
        QTest::newRow("float32 both orders") << QByteArray(R"J([["x",0,4,"float32"],["y",4,4,"float32","小端(LE)"]])J")
                                             << QByteArray::fromHex("4120000000002041") << QVariantList{10.0, 10.0};
        // Integers arrive as qint64 whatever their field type, so the same four bytes can be
        // 4278190208 as uint32 and -16777088 as int32.
        QTest::newRow("unsigned and signed")
            << QByteArray(R"J([["u8",0,1,"uint8"],["i8",0,1,"int8"],["u16",0,2,"uint16","小端(LE)"],["u32",0,4,"uint32"],["i32",0,4,"int32"]])J")
            << QByteArray::fromHex("FF000080")
            << QVariantList{qint64(255), qint64(-1), qint64(0x00FF), qint64(0xFF000080LL), qint64(qint32(0xFF000080))};
        QTest::newRow("float64 and HEX and high ASCII") << QByteArray(R"J([["d",0,8,"float64"],["h",0,2,"HEX"],["s",9,2,"ASCII"]])J")
                                                        << QByteArray::fromHex("3FF000000000000001AB41")
                                                        << QVariantList{1.0, QStringLiteral("3ff0"), QStringLiteral("\uFFFDA")};
        QTest::newRow("every HEX digit") << QByteArray(R"J([["h",0,8,"HEX"]])J") << QByteArray::fromHex("0123456789ABCDEF")
                                         << QVariantList{QStringLiteral("0123456789abcdef")};
        // A name given twice keeps the later field's value.
        QTest::newRow("repeated name") << QByteArray(R"J([["a",0,1,"uint8"],["a",1,1,"int8"]])J") << QByteArray::fromHex("01FF")
                                       << QVariantList{qint64(-1), qint64(-1)};
    }
    void fieldsDecode()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QByteArray, payload);
        QFETCH(QVariantList, values);
        QJsonObject config;
        config.insert("fields", QJsonDocument::fromJson(fields).array());
        const auto parsed = hexFrameConfig(config);
        QVERIFY(parsed);
        HexFrameParser parser(*parsed);
        const QByteArray frame = QByteArray::fromHex("AA55") + payload + QByteArray::fromHex("55AA");
        const QList<DecodedRecord> records = parser.decodeRecords(frame);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().end, frame.size());
        QVERIFY(records.first().frame.isEmpty());
        const Message &message = records.first().message;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString name = parsed->fields.at(i).name;
            const QVariant expected = values.at(i);
            if (!expected.isValid()) {
                QVERIFY2(!message.contains(name), qPrintable(name));
                continue;
            }
            // QVariant can find numbers of different types equal, so 10.0 would pass for an
            // integer 10; the type is therefore compared on its own first.
            QCOMPARE(message.value(name).metaType(), expected.metaType());
            QCOMPARE(message.value(name), expected);
        }
    }

    // The field needs payload bytes 4 and 5, and the payload has two. When no field fits there is
    // no record at all, rather than one with an empty message.
    void frameWithoutFittingFieldsHasNoRecord()
    {
        HexFrameParser parser = parserOf(R"J({"fields":[["a",4,2,"uint16"]]})J");
        QVERIFY(parser.decodeRecords(QByteArray::fromHex("AA55010255AA")).isEmpty());
    }

    void sampleIssues_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("sample");
        QTest::addColumn<int>("issue");
        QTest::addColumn<QByteArray>("checksum");
        QTest::newRow("0 fine") << QByteArray("{}") << QByteArray::fromHex("AA550155AA") << 0 << QByteArray();
        QTest::newRow("1 header") << QByteArray("{}") << QByteArray::fromHex("00550155AA") << 1 << QByteArray();
        QTest::newRow("2 command bytes") << QByteArray(R"J({"matchBytes":"01","matchOffset":2})J")
                                         << QByteArray::fromHex("AA550255AA") << 2 << QByteArray();
        QTest::newRow("3 length") << QByteArray(R"J({"fixedLength":6})J") << QByteArray::fromHex("AA550155AA") << 3
                                  << QByteArray();
        QTest::newRow("4 footer") << QByteArray("{}") << QByteArray::fromHex("AA550155AB") << 4 << QByteArray();
        // The checksum of this six-byte sample sits at 3, just before the footer. A start of 5
        // lies behind it, so there is nothing to compute.
        QTest::newRow("5 checksum start") << QByteArray(R"J({"checksum":"和校验","checksumStart":5})J")
                                          << QByteArray::fromHex("AA55010055AA") << 5 << QByteArray();
        // AA + 55 + 02 = 0x101, so 01 is reported as the right value in place of 00. The value is
        // given in the order its bytes have in the frame, 84 0A for the little-endian CRC in the
        // next row.
        QTest::newRow("6 checksum") << QByteArray(R"J({"checksum":"和校验"})J") << QByteArray::fromHex("AA55020055AA") << 6
                                    << QByteArray::fromHex("01");
        QTest::newRow("6 crc little-endian")
            << QByteArray(R"J({"header":"01","footer":"","fixedLength":8,"checksum":"CRC16-Modbus","checksumEndian":"小端(LE)"})J")
            << QByteArray::fromHex("0103000000010000") << 6 << QByteArray::fromHex("840A");
        // With neither footer nor length field, the sample is taken as one whole frame. AA ^ 55 ^
        // 01 = FE matches, and the computed value is handed out although there is no issue.
        QTest::newRow("0 without footer or length")
            << QByteArray(R"J({"footer":"","idleTimeout":5,"checksum":"异或"})J") << QByteArray::fromHex("AA5501FE") << 0
            << QByteArray::fromHex("FE");
    }
    void sampleIssues()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, sample);
        QFETCH(int, issue);
        QFETCH(QByteArray, checksum);
        const HexFrameParser parser = parserOf(config);
        // The stale text shows whether the output is written. For issues 1 to 5 it must be
        // cleared, as those rows expect no checksum; for issue 0 without an expected checksum
        // nothing is asked of it.
        QByteArray computed("stale");
        QCOMPARE(int(parser.sampleIssue(sample, &computed)), issue);
        if (issue != 6 && checksum.isEmpty())
            QVERIFY(computed.isEmpty() || issue == 0);
        if (!checksum.isEmpty())
            QCOMPARE(computed, checksum);
    }

    void declaredLengthAndValidLength()
    {
        const HexFrameParser parser = parserOf(R"J({"lengthOffset":2,"lengthSize":2,"lengthEndian":"小端(LE)","checksum":"CRC8"})J");
        // The length takes bytes 2 and 3; with just one of them present it is unknown, which gives
        // -1. Then 03 00 is 3 in little-endian order, plus 4 bytes up to the end of the field, 1
        // for CRC8 and 2 for the footer. With a length of 0 this makes 7, the smallest valid
        // frame.
        QCOMPARE(parser.declaredLength(QByteArray::fromHex("AA5503")), -1);
        QCOMPARE(parser.declaredLength(QByteArray::fromHex("AA550300")), 3 + 4 + 1 + 2);
        QVERIFY(parser.validLength(7));
        QVERIFY(!parser.validLength(6));
        QCOMPARE(parser.incompleteTimeout(), 1000);
        const HexFrameParser footer = parserOf("{}");
        // The footer search starts behind the header's two bytes, so the 55AA at 0 doesn't count
        // and the one at 3 gives 3 + 2 = 5. Whether the header bytes themselves match plays no
        // part here.
        QCOMPARE(footer.declaredLength(QByteArray::fromHex("55AA0155AA")), 5);
        QCOMPARE(footer.incompleteTimeout(), 0);
    }

    // TooShort means that the bytes so far fit and more could complete the match, so a receiver
    // has to keep them. Mismatch comes as soon as one byte differs, even before the pattern is
    // whole: AA550001 still waits for 02 at position 4, while AA550002 is refused at position 3.
    // With neither header nor command bytes, even empty input is a complete match.
    void matchHexFrameResults()
    {
        const auto config = hexFrameConfig(objectFromJson(R"J({"matchBytes":"0102","matchOffset":3})J"));
        QCOMPARE(matchHexFrame(QByteArray::fromHex("AA"), *config), HexFrameMatch::TooShort);
        QCOMPARE(matchHexFrame(QByteArray::fromHex("AB"), *config), HexFrameMatch::Mismatch);
        QCOMPARE(matchHexFrame(QByteArray::fromHex("AA550001"), *config), HexFrameMatch::TooShort);
        QCOMPARE(matchHexFrame(QByteArray::fromHex("AA550002"), *config), HexFrameMatch::Mismatch);
        QCOMPARE(matchHexFrame(QByteArray::fromHex("AA55000102"), *config), HexFrameMatch::Complete);
        HexFrameConfig anything;
        anything.header.clear();
        QCOMPARE(matchHexFrame(QByteArray(), anything), HexFrameMatch::Complete);
    }

    void rawFrameBufferSplitsHeaderToTail()
    {
        // The 01 before the header is dropped and AA03 stays as an unfinished frame. The next
        // three bytes make it 5 long, over the maximum of 4 with no tail found, so it is
        // discarded.
        RawFrameBuffer buffer(QByteArray::fromHex("AA"), QByteArray::fromHex("55"), 4);
        QCOMPARE(hexList(buffer.feed(QByteArray::fromHex("01AA0255AA03"))), QStringList{"AA0255"});
        QCOMPARE(buffer.pending(), QByteArray::fromHex("AA03"));
        QCOMPARE(hexList(buffer.feed(QByteArray::fromHex("040506"))), QStringList());
        QCOMPARE(buffer.pending(), QByteArray());

        // Without a tail there is no frame end to look for: a chunk that contains the header is
        // passed on whole, including the 01 in front of it, and one without it is dropped. With
        // neither delimiter, chunks pass through as they are, even an empty one.
        RawFrameBuffer headerOnly(QByteArray::fromHex("AA"), QByteArray(), 10);
        QCOMPARE(hexList(headerOnly.feed(QByteArray::fromHex("01AA02"))), QStringList{"01AA02"});
        QVERIFY(headerOnly.feed(QByteArray::fromHex("0102")).isEmpty());
        RawFrameBuffer none(QByteArray(), QByteArray(), 10);
        QCOMPARE(none.feed(QByteArray()), QList<QByteArray>{QByteArray()});

        // Arriving byte by byte, both delimiters are cut in two. The frame is 2 + 50 + 2 = 54
        // bytes from position 1, and the last AA is kept because it may begin the next header.
        RawFrameBuffer trickle(QByteArray::fromHex("AA55"), QByteArray::fromHex("0D0A"), 100);
        const QByteArray stream = QByteArray::fromHex("00AA55") + QByteArray(50, 'x') + QByteArray::fromHex("0D0AAA");
        QList<QByteArray> frames;
        for (const char byte : stream)
            frames += trickle.feed(QByteArray(1, byte));
        QCOMPARE(frames, QList<QByteArray>{stream.mid(1, 54)});
        QCOMPARE(trickle.pending(), QByteArray::fromHex("AA"));
    }

    // What the builder makes, the parser must take apart again, over 300 random formats. Each
    // format has either a length field or a fixed length, so one without a footer is still
    // accepted, and payload bytes that happen to equal the footer can't end a frame early.
    void buildThenReceiveRoundTrip()
    {
        QRandomGenerator random(77);
        for (int round = 0; round < 300; ++round) {
            const QByteArray header = QByteArray::fromHex(QByteArrayList{"", "7E", "AA55", "AA55CC"}.at(random.bounded(4)));
            const QByteArray footer = QByteArray::fromHex(QByteArrayList{"", "0D", "55AA"}.at(random.bounded(3)));
            const int payloadSize = random.bounded(2, 40);
            QByteArray payload(payloadSize, Qt::Uninitialized);
            for (char &byte : payload)
                byte = char(random.bounded(256));
            const quint16 packed = quint16(random.bounded(65536));
            // The payload starts with a known big-endian number that field v has to give back at
            // the end; hence the minimum of 2 payload bytes.
            payload[0] = char(packed >> 8);
            payload[1] = char(packed & 0xFF);
            QJsonObject config{{"header", toHexString(header)}, {"footer", toHexString(footer)}};
            const QString checksum = HexOptions::checksums().at(random.bounded(6));
            config.insert("checksum", checksum);
            config.insert("checksumEndian", HexOptions::byteOrders().at(random.bounded(2)));
            config.insert("checksumStart", random.bounded(int(header.size()) + 1));
            int fieldOffset = 0;
            const int checksumSize = hexChecksumSize(HexChecksum(HexOptions::checksums().indexOf(checksum)));
            if (random.bounded(2)) {
                const int lengthSize = random.bounded(1, 3);
                int lengthOffset = int(header.size()) + random.bounded(payloadSize + 1);
                // A length field one byte into the payload would split the number that v reads, so
                // it is moved in front of it. With header AA55, offset 3 becomes 2.
                if (lengthOffset == header.size() + 1)
                    lengthOffset = int(header.size());
                // The length field counts as part of what follows the header, so in front of the
                // payload it shifts v by its own size; further back it leaves v at 0.
                fieldOffset = lengthOffset == header.size() ? lengthSize : 0;
                config.insert("lengthOffset", lengthOffset);
                config.insert("lengthSize", lengthSize);
                config.insert("lengthEndian", HexOptions::byteOrders().at(random.bounded(2)));
                config.insert("lengthCovers", HexOptions::lengthCovers().at(random.bounded(3)));
            } else {
                config.insert("fixedLength", int(header.size() + payloadSize + footer.size()) + checksumSize);
            }
            config.insert("fields", QJsonArray{QJsonArray{"v", fieldOffset, 2, "uint16"}});
            const auto format = hexFrameConfig(config);
            QVERIFY2(format, QJsonDocument(config).toJson().constData());
            const auto frame = buildHexFrame(payload, config);
            QVERIFY2(frame, QJsonDocument(config).toJson().constData());

            HexFrameParser parser(*format);
            const QByteArray stream = *frame + *frame;
            QList<QByteArray> frames;
            qsizetype at = 0;
            while (at < stream.size()) {
                const qsizetype size = std::min<qsizetype>(random.bounded(1, 12), stream.size() - at);
                frames += parser.frames(stream.mid(at, size));
                at += size;
            }
            QCOMPARE(frames, (QList<QByteArray>{*frame, *frame}));
            QVERIFY(!parser.takeFrameNotice());
            QCOMPARE(parser.frameProgress(), FrameProgress());
            QCOMPARE(int(parser.sampleIssue(*frame)), 0);
            const auto records = parser.decodeRecords(*frame);
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.first().message.value("v"), QVariant(qint64(packed)));
        }
    }

    // A stream given in one call and in pieces of 1 to 5 bytes must yield the same frames, pending
    // size and flush result. Notices may differ and aren't compared: one call can join faults that
    // separate calls would keep apart.
    void chunkingDoesNotChangeFrames()
    {
        static const QList<QByteArray> configs{
            "{}", R"J({"maxFrameLength":8})J", kSumByLength, R"J({"header":"AA","footer":"55","checksum":"CRC8"})J",
            R"J({"matchBytes":"01","matchOffset":2,"fixedLength":5})J"};
        // These are header, footer, length, command and checksum bytes of the formats above, so
        // whole and nearly whole frames turn up often; evenly random bytes would rarely form one.
        static const QByteArray alphabet = QByteArray::fromHex("AA5501000455AAB3");
        QRandomGenerator random(5150);
        for (int round = 0; round < 500; ++round) {
            const QByteArray config = configs.at(random.bounded(configs.size()));
            QByteArray stream(random.bounded(1, 80), Qt::Uninitialized);
            for (char &byte : stream)
                byte = alphabet.at(random.bounded(alphabet.size()));
            HexFrameParser whole = parserOf(config);
            const QList<QByteArray> expected = whole.frames(stream);
            HexFrameParser pieces = parserOf(config);
            QList<QByteArray> frames;
            for (qsizetype at = 0; at < stream.size();) {
                const qsizetype size = std::min<qsizetype>(random.bounded(1, 6), stream.size() - at);
                frames += pieces.frames(stream.mid(at, size));
                at += size;
            }
            QCOMPARE(hexList(frames), hexList(expected));
            QCOMPARE(pieces.pendingSize(), whole.pendingSize());
            QCOMPARE(hexList(pieces.flush()), hexList(whole.flush()));
        }
    }

    // ---- Template groups ----

    void groupAcceptance_data()
    {
        // Two templates are accepted together if both fix a byte at some common position and those
        // bytes differ, so that no frame can fit both. Header and command bytes count alike for
        // this.
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("different headers") << QByteArray(R"J({"header":"AA55"})J") << QByteArray(R"J({"header":"AA66"})J") << true;
        QTest::newRow("same header, different command")
            << QByteArray(R"J({"matchBytes":"01","matchOffset":2})J") << QByteArray(R"J({"matchBytes":"02","matchOffset":2})J")
            << true;
        // A frame that begins AA5501 would fit both headers. In the next row, AA with command byte
        // 55 at position 1 asks for the same two bytes as header AA55.
        QTest::newRow("header prefix") << QByteArray(R"J({"header":"AA55"})J") << QByteArray(R"J({"header":"AA5501"})J") << false;
        QTest::newRow("command equals header byte")
            << QByteArray(R"J({"header":"AA55"})J") << QByteArray(R"J({"header":"AA","matchBytes":"55","matchOffset":1})J") << false;
        // The second template leaves position 0 open, but its 66 against the header's 55 at
        // position 1 is enough to tell them apart.
        QTest::newRow("headerless command differs")
            << QByteArray(R"J({"header":"AA55"})J") << QByteArray(R"J({"header":"","matchBytes":"66","matchOffset":1})J") << true;
    }
    void groupAcceptance()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, accepted);
        QString error;
        const auto variants = hexFrameVariants(groupOf({templateOf("a", "A", first), templateOf("b", "B", second)}), &error);
        QCOMPARE(variants.has_value(), accepted);
        if (!accepted)
            QCOMPARE(error, QStringLiteral("模板 A 与 B 的匹配规则重叠，请用不同帧头或同一位置的不同命令字区分"));
    }

    void groupMessages_data()
    {
        QTest::addColumn<QJsonObject>("group");
        QTest::addColumn<QString>("error");
        const QJsonObject a = templateOf("a", "A", R"J({"header":"01"})J");
        QTest::newRow("one template") << groupOf({a}) << QStringLiteral("请选择至少两个 HEX 接收模板");
        QTest::newRow("templates not a list") << QJsonObject{{"templates", 5}} << QStringLiteral("请选择至少两个 HEX 接收模板");
        QTest::newRow("duplicate id") << groupOf({a, templateOf("a", "B", R"J({"header":"02"})J")})
                                      << QStringLiteral("接收模板 ID 不能为空或重复");
        QTest::newRow("empty id") << groupOf({a, templateOf("", "B", R"J({"header":"02"})J")})
                                  << QStringLiteral("接收模板 ID 不能为空或重复");
        QTest::newRow("non-object element") << QJsonObject{{"templates", QJsonArray{a, 5}}}
                                            << QStringLiteral("接收模板 ID 不能为空或重复");
        QTest::newRow("no header or command") << groupOf({a, templateOf("b", "Pump", R"J({"header":"","footer":"0D"})J")})
                                              << QStringLiteral("接收模板 Pump 需要帧头或命令字");
        QTest::newRow("bad format") << groupOf({a, templateOf("b", "Pump", R"J({"idleTimeout":-1})J")})
                                    << QStringLiteral("模板 Pump · HEX 空闲超时无效");
        QTest::newRow("name defaults to id") << groupOf({a, QJsonObject{{"id", "p9"}, {"parserConfig", objectFromJson(R"J({"header":""})J")}}})
                                             << QStringLiteral("接收模板 p9 需要帧头或命令字");
    }
    void groupMessages()
    {
        QFETCH(QJsonObject, group);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!hexFrameVariants(group, &message));
        QCOMPARE(message, error);
    }

    // Values are filed under template ID plus field name, and once more under the bare name where
    // that is unambiguous. temp occurs in both templates and gets no bare key, while mode and flow
    // do. The field b1.temp gets none either: its bare name is already the qualified key of
    // Boiler's temp, so the two would be mixed up.
    void groupKeysQualifiedAndBare()
    {
        const auto variants = hexFrameVariants(groupOf(
            {templateOf("b1", "Boiler",
                        R"J({"header":"B1","footer":"","fixedLength":3,"fields":[["temp",0,1,"uint8"],["mode",1,1,"uint8"]]})J"),
             templateOf("p.2", "Pump",
                        R"J({"header":"B2","footer":"","fixedLength":4,"fields":[["temp",0,1,"uint8"],["flow",1,1,"uint8"],["b1.temp",2,1,"uint8"]]})J")}));
        QVERIFY(variants);
        HexFrameGroupParser parser(*variants);
        const QList<QByteArray> frames = parser.frames(QByteArray::fromHex("00B10A01B2140507"));
        QCOMPARE(hexList(frames), (QStringList{"B10A01", "B2140507"}));
        const auto keys = [&](const QByteArray &frame) {
            QStringList list;
            const auto records = parser.decodeRecords(frame);
            // QCOMPARE leaves its function with a plain return, so it can't be used in a lambda
            // that returns a list.
            Q_ASSERT(records.size() == 1 && records.first().end == frame.size());
            for (const auto &[key, value] : records.first().message.pairs)
                list.append(key + u'=' + value.toString());
            return list;
        };
        QCOMPARE(keys(frames.at(0)), (QStringList{"b1.temp=10", "b1.mode=1", "mode=1"}));
        QCOMPARE(keys(frames.at(1)), (QStringList{"p%2E2.temp=20", "p%2E2.flow=5", "flow=5", "p%2E2.b1.temp=7"}));
        QVERIFY(parser.decodeRecords(QByteArray::fromHex("B3000000")).isEmpty());
    }

    void groupWaitsWithLongestIdle()
    {
        const auto variants = hexFrameVariants(groupOf(
            {templateOf("a", "A", R"J({"header":"AA55","footer":"","lengthOffset":2,"lengthCovers":"整帧"})J"),
             templateOf("b", "B", R"J({"header":"AA66","footer":"0D","idleTimeout":200})J")}));
        QVERIFY(variants);
        HexFrameGroupParser parser(*variants);
        // AA begins both headers, so either template may still apply and the group waits as long
        // as the slower one: 1000, from A's length field, against 200 for B. Until the template is
        // settled the frame length is unknown, hence -1. Once 66 has arrived just B is left, and
        // the wait falls to its 200.
        QVERIFY(parser.frames(QByteArray::fromHex("AA")).isEmpty());
        QCOMPARE(parser.idleTimeout(), 1000);
        QCOMPARE(parser.frameProgress(), (FrameProgress{1, -1}));
        QCOMPARE(hexList(parser.frames(QByteArray::fromHex("66010D"))), QStringList{"AA66010D"});
        QCOMPARE(parser.idleTimeout(), 0);
        QVERIFY(parser.frames(QByteArray::fromHex("AA6601")).isEmpty());
        QCOMPARE(parser.idleTimeout(), 200);
        // B has a footer, so its idle time marks a frame that broke off, not one that is finished:
        // flushing AA6601 reports it instead of delivering it.
        QVERIFY(parser.flush().isEmpty());
        QCOMPARE(noticeText(parser.takeFrameNotice()), QStringLiteral("kind 1 bytes AA6601 received 3 declared -1"));
    }

    void groupChecksumFailureIsNotAnotherTemplate()
    {
        const auto variants = hexFrameVariants(groupOf(
            {templateOf("a", "A", R"J({"header":"AA","footer":"","fixedLength":3,"checksum":"异或","fields":[["x",0,1,"uint8"]]})J"),
             templateOf("b", "B", R"J({"header":"AB","footer":"","fixedLength":3,"fields":[["y",0,1,"uint8"]]})J")}));
        QVERIFY(variants);
        HexFrameGroupParser parser(*variants);
        // The header assigns AA0100 to A. AA ^ 01 = AB, not 00, so it is reported as a bad frame
        // of A and not decoded as one of B.
        QVERIFY(parser.frames(QByteArray::fromHex("AA0100")).isEmpty());
        QCOMPARE(noticeText(parser.takeFrameNotice()), QStringLiteral("kind 2 bytes AA0100 received 3 declared 3"));
        // AB is both the right checksum of A's frame and the header of B. A's frame must be taken
        // whole before the second AB can start a frame of B.
        QCOMPARE(hexList(parser.frames(QByteArray::fromHex("AA01ABAB0102"))), (QStringList{"AA01AB", "AB0102"}));
        QCOMPARE(parser.decodeRecords(QByteArray::fromHex("AA01AB")).first().message.keyAt(0), QStringLiteral("a.x"));
        QCOMPARE(parser.decodeRecords(QByteArray::fromHex("AB0102")).first().message.keyAt(0), QStringLiteral("b.y"));
    }

    // A frame trickling in a byte at a time skips the full scan until its footer can be there:
    // frames, notices and the waiting state after every byte are those of the full scan.
    void tricklingFramesAsTheFullScanSeesThem_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("footer") << QByteArray(R"({"header":"AA55","footer":"55AA"})");
        QTest::newRow("footer and checksum") << QByteArray(R"({"header":"AA","footer":"0D0A","checksum":"和校验"})");
        QTest::newRow("one-byte footer, no header") << QByteArray(R"({"header":"","footer":"7E"})");
        QTest::newRow("three-byte footer, small maximum") << QByteArray(R"({"header":"AA","footer":"010203","maxFrameLength":12})");
        QTest::newRow("footer and length field") << QByteArray(R"({"header":"AA","footer":"55","lengthOffset":1,"lengthSize":1})");
    }
    void tricklingFramesAsTheFullScanSeesThem()
    {
        QFETCH(QByteArray, config);
        HexFrameParser parser = parserOf(config.constData());
        HexFrameParser::Buffer reference;
        const HexFrameParser::Matcher matcher = loneParserMatcher(parser);
        QRandomGenerator random(35);
        // The delimiter bytes of the five formats, with 06 and 11 as filler. A braced char array
        // has no terminating zero, so sizeof gives the number of bytes to choose from.
        const char alphabet[] = {'\xAA', '\x55', '\x0D', '\x0A', '\x7E', '\x01', '\x02', '\x03', '\x06', '\x11'};
        QByteArray stream;
        // Random bytes with, now and then, a run that ends a frame of every format.
        for (int i = 0; i < 4000; ++i) {
            stream.append(alphabet[random.bounded(int(sizeof alphabet))]);
            if (random.bounded(40) == 0)
                stream.append(QByteArray::fromHex("AA11010203550D0A55AA7E"));
        }
        int frameCount = 0;
        for (const char byte : std::as_const(stream)) {
            const QByteArray chunk(1, byte);
            const QList<QByteArray> frames = parser.frames(chunk);
            reference.pending.append(chunk);
            QCOMPARE(hexList(frames), hexList(HexFrameParser::scan(reference, matcher, false)));
            QCOMPARE(parser.pendingSize(), reference.pending.size());
            QCOMPARE(parser.idleTimeout(), reference.idle);
            QCOMPARE(parser.flushOnMessage(), reference.flushOnMessage);
            QCOMPARE(parser.frameProgress().expected, reference.expected);
            QCOMPARE(noticeText(parser.takeFrameNotice()), noticeText(std::exchange(reference.notice, std::nullopt)));
            frameCount += int(frames.size());
        }
        QCOMPARE(hexList(parser.flush()), hexList(HexFrameParser::scan(reference, matcher, true)));
        // Two scans that find nothing would also agree, so at least one frame is demanded.
        QVERIFY(frameCount > 0);
    }

    // The frames, notices and waiting state after every chunk are those of a full scan of all
    // bytes so far, however the stream is cut: over the formats and streams above, long trickled
    // frames, and the HEX fuzz seeds (each with the format its fuzz target reads from it, and as a
    // stream for every format here).
    void everySplitAsTheFullScanSeesIt_data()
    {
        QTest::addColumn<int>("split");
        QTest::newRow("one byte per call") << int(Split::OneByte);
        QTest::newRow("random pieces") << int(Split::RandomPieces);
        QTest::newRow("one piece") << int(Split::OnePiece);
    }
    void everySplitAsTheFullScanSeesIt()
    {
        QFETCH(int, split);
        // The last format is a hard case for a resumed footer search: its header AA5555 ends in
        // the byte that begins the footer 55AA55, and that footer can overlap itself, as in
        // 55AA55AA55.
        static const QList<QByteArray> formats{
            "{}",
            R"J({"maxFrameLength":8})J",
            kSumByLength,
            R"J({"header":"AA","footer":"55","checksum":"CRC8"})J",
            R"J({"matchBytes":"01","matchOffset":2,"fixedLength":5})J",
            R"J({"header":"AA","footer":"0D0A","checksum":"和校验"})J",
            R"J({"header":"","footer":"7E"})J",
            R"J({"header":"AA","footer":"010203","maxFrameLength":12})J",
            R"J({"header":"AA","footer":"55","lengthOffset":1,"lengthSize":1})J",
            R"J({"header":"","footer":"0D","maxFrameLength":4})J",
            R"J({"footer":"","idleTimeout":50})J",
            R"J({"header":"AA55","footer":"55AA","maxFrameLength":700})J",
            R"J({"header":"AA5555","footer":"55AA55","checksum":"和校验","checksumStart":1})J",
        };
        const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
        QList<QByteArray> streams{
            hex("00AA550155AA"), hex("AA55010255AA"), hex("AA"), hex("AA0405B3AA040500AA040501AA0405B3"),
            hex("AA012CAA000407"), hex("AA550155AB"), hex("0102030405060D01020D"), hex("AA55FD55AA"),
            hex("AA550102030405"), hex("AA5555AA55AA5555AA55"), hex("AA11010203550D0A55AA7E"),
            // Long frames that trickle in: both within the maximum of most formats, the second
            // beyond that of the format with a maximum of 700.
            hex("AA55") + QByteArray(600, '\x11') + hex("55AA") + hex("AA55") + QByteArray(800, '\x55') + hex("55AA0D0A7E"),
        };
        QRandomGenerator random(35);
        const QByteArray alphabet = hex("AA550D0A7E010203061100");
        for (int round = 0; round < 6; ++round) {
            QByteArray stream;
            for (int i = 0; i < 600; ++i) {
                stream.append(alphabet.at(random.bounded(alphabet.size())));
                if (random.bounded(30) == 0)
                    stream.append(hex("AA11010203550D0A55AA7E"));
            }
            streams.append(stream);
        }

        struct Case {
            QString name;
            HexFrameConfig config;
            QByteArray stream;
        };
        QList<Case> cases;
        for (const QByteArray &format : formats) {
            const auto config = hexFrameConfig(objectFromJson(format.constData()));
            QVERIFY2(config, format.constData());
            for (qsizetype i = 0; i < streams.size(); ++i)
                cases.append({QStringLiteral("%1, stream %2").arg(QString::fromUtf8(format)).arg(i), *config, streams.at(i)});
        }
        // A missing corpus is a failure, not a skip: the built-in streams alone would still pass
        // and hide that the seeds were gone. The check of the seed count below does the same for
        // empty folders.
        const QString root = test::fuzzCorpusDir(__FILE__, QString());
        QVERIFY2(!root.isEmpty(), "fuzz/corpus not found");
        int seeds = 0;
        for (const QString &folder : {QStringLiteral("hex_scan"), QStringLiteral("hex_group"), QStringLiteral("hex_text")}) {
            QDirIterator files(QDir(root).filePath(folder), QDir::Files);
            while (files.hasNext()) {
                const QString path = files.next();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                const QByteArray seed = file.readAll();
                ++seeds;
                if (folder == u"hex_scan") {
                    // hexScanFormat reads the format from the input first, and rest() then gives
                    // the bytes left over as the stream, so the order of the two matters. If
                    // hexFrameConfig refuses the format, the seed still serves below as a plain
                    // stream.
                    HexScanInput in{reinterpret_cast<const uint8_t *>(seed.constData()), size_t(seed.size())};
                    const QJsonObject format = hexScanFormat(in);
                    if (const auto config = hexFrameConfig(format))
                        cases.append({path + QStringLiteral(" as read by its fuzz target"), *config, in.rest()});
                }
                // The optional is dereferenced without a check because the loop above has already
                // verified that these same formats are accepted.
                for (const QByteArray &format : formats)
                    cases.append({path + QStringLiteral(" with ") + QString::fromUtf8(format), *hexFrameConfig(objectFromJson(format.constData())), seed});
            }
        }
        QVERIFY(seeds > 0);
        // Counts up per case, so the random cuts differ from case to case; the number affects the
        // split into random pieces and neither of the other two.
        quint32 seed = 0;
        for (const Case &item : std::as_const(cases)) {
            const QString difference = differenceFromFullScan(item.config, item.stream, Split(split), ++seed);
            QVERIFY2(difference.isEmpty(), qPrintable(item.name + QStringLiteral(": ") + difference));
        }
    }
};

TMSL_TEST_APPLESS_MAIN(TstHexFrameParser)
#include "tst_hex_frame_parser.moc"
