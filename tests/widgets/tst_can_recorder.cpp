/*
 * Tests how CAN frames become CSV text and how CanRecorder saves them to numbered part files from
 * a thread of its own. The first tests check the text helpers alone, one checks CaptureWriter
 * directly on the test's thread, and the rest drive a recorder through start, append and stop.
 * Writing happens elsewhere, so these tests learn of results through the finished and failed
 * signals, which arrive only while the test's event loop runs. Files are therefore read after
 * finished has come or the capture threads are gone. Most recorder tests rely on the sequence
 * column running from 1 without a gap to prove that no frame was lost, doubled or reordered.
 */
#include "widgets/can_recorder.h"

#include "core/can/can_signal_set.h"
#include "core/can/dbc.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/can_capture_support.h"
#include "tests/widgets/support/zone_scope.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <ctime>

using namespace tmsl;
using tmsl::test::CapturePart;
using tmsl::test::ZoneScope;

namespace {

// Both texts are compared whole with the first argument of the failed signal, so a change of
// wording in the recorder has to be repeated here.
const char kFolderFailure[] = "无法创建 CAN 自动保存目录";
const char kBacklogFailure[] = "磁盘写入跟不上 CAN 报文，自动保存已停止";

// 2023-11-14T22:13:20.123Z
constexpr qint64 kInstant = 1700000000123;

// Makes frames that can be told apart: number n gets the identifier n & 0x7FF and the time
// kInstant + n. Identifiers wrap after 2047, so number 5000 has 5000 - 2 * 2048 = 904, while times
// keep rising.
QList<CanFrame> numberedFrames(int count, int first = 1)
{
    QList<CanFrame> frames;
    for (int i = 0; i < count; ++i) {
        CanFrame frame = canFrame(quint32(first + i) & 0x7FF, false, "0102");
        frame.timestampMs = kInstant + first + i;
        frames.append(frame);
    }
    return frames;
}

// The link id ends up in the connection_id column. With the default empty endpoint the channel
// column holds the channel text alone.
DataSource cardSource(const QString &endpoint = {})
{
    DataSource source;
    source.linkId = QStringLiteral("can1");
    source.endpoint = endpoint;
    source.isCan = true;
    return source;
}

// Waits for every capture thread the recorder started to finish and be deleted.
bool waitForCaptures(QSignalSpy &finished, int captures)
{
    // The count is the total since the spy was made, so a test that starts a second capture waits
    // for 2, not for 1 again. The spy has to exist before the capture can end, or the signal is
    // missed.
    if (!QTest::qWaitFor([&] { return finished.size() >= captures; }, 20000))
        return false;
    // The threads delete themselves through the event loop.
    QTest::qWait(1);
    return true;
}

// Collects the first column of all rows across the parts, in the order the parts are given.
// value(0) yields an empty string for a row without fields, so a damaged row shows up as a
// mismatch instead of an assertion.
QStringList partSequences(const QList<CapturePart> &parts)
{
    QStringList result;
    for (const CapturePart &part : parts)
        for (const QStringList &row : part.rows)
            result.append(row.value(0));
    return result;
}

// The expected counterpart of partSequences, as text because the CSV rows are read back as
// strings: numbersFrom(1, 3) is "1", "2", "3".
QStringList numbersFrom(int first, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(QString::number(first + i));
    return result;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table. A renamed test therefore needs its _data slot renamed with it.
class TestCanRecorder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typeNamesTheFrameKind_data();
    void typeNamesTheFrameKind();
    void timeIsLocalIsoWithOffset_data();
    void timeIsLocalIsoWithOffset();
    void channelLeadsWithTheEndpoint_data();
    void channelLeadsWithTheEndpoint();
    void lineQuotesEveryField_data();
    void lineQuotesEveryField();

    void partsHoldAtMostRowsPerFile_data();
    void partsHoldAtMostRowsPerFile();
    void rowsCarryEveryFrameField();
    void rowsEqualTheirFieldsAsLines_data();
    void rowsEqualTheirFieldsAsLines();
    void captureWithoutFramesLeavesNothingOnDisk();
    void unusableFolderFailsOnceAndStops();
    void framesHandedOverAfterAFailureAreCounted();
    void backlogAboveTheLimitDropsTheBatchAndStops();
    void stopWritesEveryQueuedBatch();
    void restartLeavesTheOldCaptureWhole();
    void oldWriterFailureLeavesTheNewCaptureRunning();
    void writeFailureCountsEveryUnconfirmedFrame();
    void capturesSurviveTightStartStopAndDestroyLoops();
};

// The rows fix an order of precedence: a transport frame count above zero decides first, then
// remote, then FD. The bit-rate switch matters only together with FD, so a frame that has it
// without FD is still plain "Data".
void TestCanRecorder::typeNamesTheFrameKind_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<bool>("bitrateSwitch");
    QTest::addColumn<int>("transportFrames");
    QTest::addColumn<QString>("type");

    QTest::newRow("transport count wins over remote") << true << false << false << 3 << "TP (3)";
    QTest::newRow("transport FD message") << false << true << true << 300 << "TP (300)";
    QTest::newRow("remote") << true << false << false << 0 << "RTR";
    QTest::newRow("FD with bit-rate switch") << false << true << true << 0 << "FD BRS";
    QTest::newRow("FD") << false << true << false << 0 << "FD";
    QTest::newRow("bit-rate switch without FD") << false << false << true << 0 << "Data";
    QTest::newRow("classic data") << false << false << false << 0 << "Data";
}

void TestCanRecorder::typeNamesTheFrameKind()
{
    QFETCH(bool, remote);
    QFETCH(bool, fd);
    QFETCH(bool, bitrateSwitch);
    QFETCH(int, transportFrames);
    QFETCH(QString, type);

    CanFrame frame = canFrame(0x100, false, "01");
    frame.remote = remote;
    frame.fd = fd;
    frame.bitrateSwitch = bitrateSwitch;
    // The table holds an int because QFETCH needs exactly the column's type; the frame's own field
    // is 16 bits wide, so table values must stay at or below 65535.
    frame.transportFrames = quint16(transportFrames);
    QCOMPARE(canCsvType(frame), type);
}

// Zones are POSIX TZ strings, whose sign is the reverse of the ISO offset: "CST-8" lies east of
// UTC and gives +08:00. For the summer row, 1689000000007 is 14:40:00.007 UTC on 10 July, and two
// hours of CEST make it 16:40. Zero and negative times give an empty text, while 1 ms is already a
// real time.
void TestCanRecorder::timeIsLocalIsoWithOffset_data()
{
    // A bare string literal streamed into a test row is stored as QString, so values for this
    // column need the explicit QByteArray.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("east of UTC") << QByteArray("CST-8") << kInstant << "2023-11-15T06:13:20.123+08:00";
    QTest::newRow("west of UTC, half hour") << QByteArray("<-0330>3:30") << kInstant << "2023-11-14T18:43:20.123-03:30";
    QTest::newRow("UTC has an offset, not Z") << QByteArray("UTC0") << kInstant << "2023-11-14T22:13:20.123+00:00";
    QTest::newRow("summer time offset of the instant")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << qint64(1689000000007) << "2023-07-10T16:40:00.007+02:00";
    QTest::newRow("winter time offset of the instant")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << kInstant << "2023-11-14T23:13:20.123+01:00";
    QTest::newRow("first millisecond") << QByteArray("CST-8") << qint64(1) << "1970-01-01T08:00:00.001+08:00";
    QTest::newRow("zero") << QByteArray("CST-8") << qint64(0) << "";
    QTest::newRow("negative") << QByteArray("CST-8") << qint64(-5) << "";
}

void TestCanRecorder::timeIsLocalIsoWithOffset()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, ms);
    QFETCH(QString, text);

    // The zone object needs a name so that it lives until the comparison is done; an unnamed
    // temporary would be gone before canCsvTime runs.
    ZoneScope scope(zone);
    QCOMPARE(canCsvTime(ms), text);
}

// The endpoint alone decides whether the separator appears. An empty channel after an endpoint
// still gets it, which leaves a trailing blank in the text.
void TestCanRecorder::channelLeadsWithTheEndpoint_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("text");

    QTest::newRow("no endpoint") << "" << "CAN0 · 底盘" << "CAN0 · 底盘";
    QTest::newRow("endpoint") << "ep" << "ch" << "ep · ch";
    QTest::newRow("endpoint, empty channel") << "192.168.1.5:5000" << "" << "192.168.1.5:5000 · ";
}

void TestCanRecorder::channelLeadsWithTheEndpoint()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, channel);
    QFETCH(QString, text);

    QCOMPARE(canCsvChannel(cardSource(endpoint), channel), text);
    // The middle dot is U+00B7 between two blanks.
    if (!endpoint.isEmpty())
        QVERIFY(canCsvChannel(cardSource(endpoint), channel).toUtf8().contains("\x20\xC2\xB7\x20"));
}

// Quoting is unconditional, which keeps a list with one empty field ("" and a line end) distinct
// from a list with no fields (a line end only). Inside a field only the quote character changes,
// by doubling; commas, line feeds and a leading equals sign pass through unchanged. Lines end in
// CR LF.
void TestCanRecorder::lineQuotesEveryField_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("quote doubled, empty field quoted") << QStringList{"a\"b", ""} << QByteArray("\"a\"\"b\",\"\"\r\n");
    QTest::newRow("no fields") << QStringList{} << QByteArray("\r\n");
    QTest::newRow("one empty field") << QStringList{""} << QByteArray("\"\"\r\n");
    QTest::newRow("comma, line feed and formula kept as they are")
        << QStringList{"1,2", "x\ny", "=SUM(A1)"} << QByteArray("\"1,2\",\"x\ny\",\"=SUM(A1)\"\r\n");
    QTest::newRow("UTF-8 without byte-order mark")
        << QStringList{"温度"} << QByteArray("\"\xE6\xB8\xA9\xE5\xBA\xA6\"\r\n");
}

void TestCanRecorder::lineQuotesEveryField()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, line);

    QCOMPARE(canCsvLine(fields), line);
}

// The partRows column follows from filling each file before the next is opened. With 3 rows per
// file and batches of 2, 2, 2 and 1, the second batch is split after its first row, and the 7 rows
// land as 3, 3, 1. A batch that just fills a part must not leave an empty part behind it.
void TestCanRecorder::partsHoldAtMostRowsPerFile_data()
{
    QTest::addColumn<int>("rowsPerFile");
    QTest::addColumn<QList<int>>("batches");
    QTest::addColumn<QList<int>>("partRows");

    QTest::newRow("two per file, five frames") << 2 << QList<int>{5} << QList<int>{2, 2, 1};
    QTest::newRow("zero counts as one") << 0 << QList<int>{3} << QList<int>{1, 1, 1};
    QTest::newRow("negative counts as one") << -4 << QList<int>{2} << QList<int>{1, 1};
    QTest::newRow("batch ending on a part boundary") << 2 << QList<int>{2} << QList<int>{2};
    QTest::newRow("next batch opens the next part") << 2 << QList<int>{2, 1} << QList<int>{2, 1};
    QTest::newRow("batches across parts") << 3 << QList<int>{2, 2, 2, 1} << QList<int>{3, 3, 1};
}

void TestCanRecorder::partsHoldAtMostRowsPerFile()
{
    QFETCH(int, rowsPerFile);
    QFETCH(QList<int>, batches);
    QFETCH(QList<int>, partRows);

    QTemporaryDir dir;
    // None of these three nested folders exists yet, so the capture has to create the whole path.
    const QString folder = dir.filePath(QStringLiteral("captures/can/today"));
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(folder, rowsPerFile);
    // next is the number of the first frame in the coming batch, so after the loop next - 1 is the
    // total number of frames handed over.
    int next = 1;
    for (int size : batches) {
        recorder.append(numberedFrames(size, next), false, cardSource(), QStringLiteral("CAN0"), nullptr);
        next += size;
    }
    recorder.stop();
    QVERIFY(waitForCaptures(finished, 1));
    QCOMPARE(failed.size(), 0);

    const auto captures = test::readCaptures(folder);
    QCOMPARE(captures.size(), 1);
    const QString name = captures.firstKey();
    // The capture name is a date, a time, milliseconds and 32 hex digits. All parts of one capture
    // share it and differ only in the part number, which is padded to five digits: the first ends
    // in "-00001.csv".
    QVERIFY2(QRegularExpression(QStringLiteral("^can-\\d{8}-\\d{6}-\\d{3}-[0-9a-f]{32}$")).match(name).hasMatch(),
             qPrintable(name));
    const QList<CapturePart> &parts = captures.first();
    QList<int> rows;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QCOMPARE(parts.at(i).fileName, QStringLiteral("%1-%2.csv").arg(name).arg(i + 1, 5, 10, QLatin1Char('0')));
        QVERIFY(parts.at(i).bomAndHeader);
        QVERIFY(parts.at(i).wellFormed);
        rows.append(int(parts.at(i).rows.size()));
    }
    QCOMPARE(rows, partRows);
    QCOMPARE(partSequences(parts), numbersFrom(1, next - 1));
}

// Compares a whole file byte for byte with a literal, so column order, quoting, line ends and
// encoding are all pinned without help from the recorder's own text functions.
void TestCanRecorder::rowsCarryEveryFrameField()
{
    ZoneScope zone("CST-8");
    // The decimal 256 in the message line is identifier 0x100, so of the frames below only those
    // with 0x100 can get the name "Engine".
    auto database = Dbc::parse(QByteArrayLiteral("BO_ 256 Engine: 8 ECU\n SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" ECU\n"));
    QVERIFY(database);
    auto set = CanSignalSet::build(std::make_shared<const CanDatabase>(std::move(*database)), QString());
    QVERIFY(set);
    const auto signalSet = std::make_shared<const CanSignalSet>(std::move(*set));

    CanFrame data = canFrame(0x100, false, "0AFF");
    data.timestampMs = kInstant;
    // No time is set on this frame. Its row is expected to have an empty time column but a
    // timestamp_ms of 0, and to give the length 4 while the data column stays empty, as a remote
    // frame shows no bytes.
    CanFrame remote = canFrame(0x18FF50E5, true, "00000000");
    remote.remote = true;
    CanFrame fd = canFrame(0x101, false, "000102030405060708090A0B");
    fd.fd = true;
    fd.bitrateSwitch = true;
    // 123 + 877 is exactly 1000 ms, so the time must carry into the next second and still print
    // its milliseconds as .000.
    fd.timestampMs = kInstant + 877;
    CanFrame transport = canFrame(0x18FECA00, true, "0102030405060708090A");
    transport.transportFrames = 3;
    transport.timestampMs = kInstant + 1;
    CanFrame empty = canFrame(0x7FF, false, "");
    empty.timestampMs = kInstant;

    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    recorder.start(dir.path(), 100);
    recorder.append({data, remote, fd, transport}, true, cardSource(QStringLiteral("192.168.1.5:5000")),
                    QStringLiteral("CAN0 · 底盘"), signalSet);
    // This batch differs from the first in direction, endpoint and signal set. The same 0x100
    // frame therefore loses its name, while the sequence goes on with 5 and 6, as it belongs to
    // the capture and not to the batch.
    recorder.append({empty, data}, false, cardSource(), QStringLiteral("CAN1"), nullptr);
    recorder.stop();
    QVERIFY(waitForCaptures(finished, 1));

    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.csv")});
    QCOMPARE(files.size(), 1);
    QFile file(dir.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A hex escape in a C++ literal swallows all hex digits that follow, so each run of escapes
    // here must be followed by a blank, a quote or another escape. A letter such as C directly
    // after \xB7 would change the byte.
    const QByteArray expected =
        "\xEF\xBB\xBF\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"name\",\"timestamp_ms\","
        "\"connection_id\",\"channel\"\r\n"
        "\"1\",\"2023-11-15T06:13:20.123+08:00\",\"0x100\",\"TX\",\"Data\",\"2\",\"0A FF\",\"Engine\",\"1700000000123\","
        "\"can1\",\"192.168.1.5:5000 \xC2\xB7 CAN0 \xC2\xB7 \xE5\xBA\x95\xE7\x9B\x98\"\r\n"
        "\"2\",\"\",\"0x18FF50E5\",\"TX\",\"RTR\",\"4\",\"\",\"\",\"0\",\"can1\","
        "\"192.168.1.5:5000 \xC2\xB7 CAN0 \xC2\xB7 \xE5\xBA\x95\xE7\x9B\x98\"\r\n"
        "\"3\",\"2023-11-15T06:13:21.000+08:00\",\"0x101\",\"TX\",\"FD BRS\",\"12\","
        "\"00 01 02 03 04 05 06 07 08 09 0A 0B\",\"\",\"1700000001000\",\"can1\","
        "\"192.168.1.5:5000 \xC2\xB7 CAN0 \xC2\xB7 \xE5\xBA\x95\xE7\x9B\x98\"\r\n"
        "\"4\",\"2023-11-15T06:13:20.124+08:00\",\"0x18FECA00\",\"TX\",\"TP (3)\",\"10\","
        "\"01 02 03 04 05 06 07 08 09 0A\",\"\",\"1700000000124\",\"can1\","
        "\"192.168.1.5:5000 \xC2\xB7 CAN0 \xC2\xB7 \xE5\xBA\x95\xE7\x9B\x98\"\r\n"
        "\"5\",\"2023-11-15T06:13:20.123+08:00\",\"0x7FF\",\"RX\",\"Data\",\"0\",\"\",\"\",\"1700000000123\",\"can1\","
        "\"CAN1\"\r\n"
        "\"6\",\"2023-11-15T06:13:20.123+08:00\",\"0x100\",\"RX\",\"Data\",\"2\",\"0A FF\",\"\",\"1700000000123\",\"can1\","
        "\"CAN1\"\r\n";
    QCOMPARE(file.readAll(), expected);
}

// Covers the rows that are easiest to get wrong when text is assembled piece by piece: padded
// milliseconds, missing times, quotes inside shared texts, and rows of very different lengths.
void TestCanRecorder::rowsEqualTheirFieldsAsLines_data()
{
    QTest::addColumn<QList<CanFrame>>("frames");
    QTest::addColumn<QString>("linkId");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("named");

    CanFrame zeroPadded = canFrame(0x100, true, "00");
    zeroPadded.timestampMs = kInstant - 118; // .005
    CanFrame lastMillisecond = canFrame(0x1FFFFFFF, true, "FF");
    lastMillisecond.timestampMs = kInstant + 876; // .999
    // A negative time has no text, yet its number must still appear, with its sign, in the
    // timestamp_ms column.
    CanFrame before = canFrame(0, false, "");
    before.timestampMs = -1700000000123;
    // In the zone the test sets, five hours behind UTC, this instant falls on the evening of 31
    // December 1969, so the local date lies before the epoch although the number is positive.
    CanFrame early = canFrame(0x7FF, false, "01");
    early.timestampMs = 1;
    QTest::newRow("times and identifiers at their edges")
        << QList<CanFrame>{zeroPadded, lastMillisecond, before, early} << QStringLiteral("can1") << QString()
        << QStringLiteral("CAN0") << false << false;

    CanFrame fd = canFrame(0x123, false, "");
    fd.data = QByteArray(64, char(0xA5));
    fd.fd = true;
    fd.timestampMs = kInstant;
    CanFrame remote = canFrame(0x18FF50E5, true, "0102030405060708");
    remote.remote = true;
    // The largest value of the 16-bit field gives the longest type text, "TP (65535)". The frame
    // is remote too, so the count wins in the type column while the data column remains empty.
    remote.transportFrames = 65535;
    remote.timestampMs = kInstant;
    QTest::newRow("quotes in the batch's texts")
        << QList<CanFrame>{fd, remote} << QStringLiteral("card \"1\"") << QStringLiteral("10.0.0.\"2\"")
        << QStringLiteral("\"CAN0\" · 底盘") << true << false;

    // Rows that fill the file's buffer several times, one longer than the buffer on its own.
    QList<CanFrame> many;
    // The identifiers cycle through 0x100, 0x101 and 0x102. The test's database names the first
    // and the last, so rows with and without a name alternate. The frame at index 250 has 6000
    // bytes, which become 6000 * 3 - 1 = 17999 characters of spaced hex.
    for (int i = 0; i < 400; ++i) {
        CanFrame frame = canFrame(quint32(0x100 + i % 3), false, "0A0B0C0D0E0F1011");
        frame.timestampMs = kInstant + i * 7;
        if (i == 250) {
            frame.data = QByteArray(6000, char(i));
            frame.transportFrames = 858;
            frame.isoTp = true;
        }
        many.append(frame);
    }
    QTest::newRow("rows beyond the file buffer, with message names")
        << many << QStringLiteral("can1") << QStringLiteral("ep") << QStringLiteral("CAN1") << false << true;
}

// Every row the writer writes is canCsvLine of the fields that its frame, direction, source and
// channel give, under the header and the byte-order mark.
void TestCanRecorder::rowsEqualTheirFieldsAsLines()
{
    QFETCH(QList<CanFrame>, frames);
    QFETCH(QString, linkId);
    QFETCH(QString, endpoint);
    QFETCH(QString, channel);
    QFETCH(bool, sent);
    QFETCH(bool, named);

    // The rows are compared with text computed by the same helpers, so the zone only has to stay
    // the same for both sides, from building the expected text until the writer has formatted its
    // last row.
    ZoneScope zone("EST5EDT");
    std::shared_ptr<const CanSignalSet> signalSet;
    if (named) {
        auto database = Dbc::parse(QByteArrayLiteral("BO_ 256 Engine: 8 ECU\n SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                                                     "BO_ 258 Gearbox: 8 ECU\n SG_ Rpm : 0|8@1+ (1,0) [0|0] \"\" ECU\n"));
        QVERIFY(database);
        auto set = CanSignalSet::build(std::make_shared<const CanDatabase>(std::move(*database)), QString());
        QVERIFY(set);
        signalSet = std::make_shared<const CanSignalSet>(std::move(*set));
    }
    DataSource source = cardSource(endpoint);
    source.linkId = linkId;

    QByteArray expected = "\xEF\xBB\xBF" + test::captureHeaderLine();
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const CanFrame &frame = frames.at(i);
        expected += canCsvLine({QString::number(i + 1), canCsvTime(frame.timestampMs),
                                Can::idText(frame.id, frame.extended), sent ? QStringLiteral("TX") : QStringLiteral("RX"),
                                canCsvType(frame), QString::number(frame.data.size()),
                                frame.remote ? QString() : QString::fromLatin1(frame.data.toHex(' ').toUpper()),
                                signalSet ? signalSet->messageName(CanId{frame.id, frame.extended}) : QString(),
                                QString::number(frame.timestampMs), source.linkId, canCsvChannel(source, channel)});
    }

    QTemporaryDir dir;
    // The counter starts at the full number of frames because no recorder is there to add them;
    // the writer takes them off as it works. It must be zero before closeCapture, so it measures
    // frames still waiting, not rows in closed files.
    auto pending = std::make_shared<CanCaptureCounter>(quint64(frames.size()));
    // The writer is used without a thread, so each append has done its work when it returns and
    // the checks need no waiting. The limit of 100000 rows keeps everything in the single file
    // rows-00001.csv.
    CaptureWriter writer(dir.path(), 100000, pending, QStringLiteral("rows"));
    // Two batches, so that a row's fields do not depend on its place in a batch.
    const qsizetype half = frames.size() / 2;
    writer.append(frames.first(half), sent, source, channel, signalSet);
    writer.append(frames.sliced(half), sent, source, channel, signalSet);
    QVERIFY(!writer.broken());
    QCOMPARE(pending->load(), quint64(0));
    QCOMPARE(writer.rowsInFile(), quint64(frames.size()));
    writer.closeCapture();

    QFile file(dir.filePath(QStringLiteral("rows-00001.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

// The folder is made only when there is a row to write. Neither a start, an empty batch nor a stop
// may create it, yet the capture still reports that it has finished.
void TestCanRecorder::captureWithoutFramesLeavesNothingOnDisk()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("captures"));
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    // active() follows start and stop at once, without a turn of the event loop in between.
    QVERIFY(!recorder.active());
    recorder.start(folder, 10);
    QVERIFY(recorder.active());
    recorder.append({}, false, cardSource(), QStringLiteral("CAN0"), nullptr);
    recorder.stop();
    QVERIFY(!recorder.active());
    // Frames after the stop are not recorded either.
    recorder.append(numberedFrames(3), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    QVERIFY(waitForCaptures(finished, 1));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(QDir(dir.path()).isEmpty());
}

// A regular file stands where a parent folder is needed, so creating the path below it must fail
// whatever the permissions are. The recorder then stops by itself, drops its writer and still
// reports the capture as finished.
void TestCanRecorder::unusableFolderFailsOnceAndStops()
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.filePath(QStringLiteral("plain/captures")), 10);
    recorder.append(numberedFrames(3), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    // The arguments are the message, the number of frames lost and whether the failure ended the
    // capture that was current.
    QCOMPARE(failed.at(0), (QVariantList{QString::fromUtf8(kFolderFailure), quint64(3), true}));
    QVERIFY(!recorder.active());
    QVERIFY(!recorder.writer());

    // These frames meet an inactive recorder, so they are ignored and must not cause a second
    // failed signal.
    recorder.append(numberedFrames(2), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    QVERIFY(waitForCaptures(finished, 1));
    QCOMPARE(failed.size(), 1);

    // A new start records again.
    const QString good = dir.filePath(QStringLiteral("good"));
    recorder.start(good, 10);
    recorder.append(numberedFrames(2), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    recorder.stop();
    QVERIFY(waitForCaptures(finished, 2));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(test::rowCount(test::readCaptures(good).first()), 2);
}

void TestCanRecorder::framesHandedOverAfterAFailureAreCounted()
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.filePath(QStringLiteral("plain/captures")), 10);
    recorder.append(numberedFrames(3), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    // The writer has failed, but its report has not reached this thread yet.
    QMetaObject::invokeMethod(recorder.writer(), [] {}, Qt::BlockingQueuedConnection);
    QVERIFY(recorder.active());
    recorder.append(numberedFrames(4), false, cardSource(), QStringLiteral("CAN0"), nullptr);

    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    // Both batches are lost, the one that failed and the one handed over afterwards: 3 + 4 = 7
    // frames in a single report.
    QCOMPARE(failed.at(0), (QVariantList{QString::fromUtf8(kFolderFailure), quint64(7), true}));
    QVERIFY(waitForCaptures(finished, 1));
    QCOMPARE(failed.size(), 1);
}

void TestCanRecorder::backlogAboveTheLimitDropsTheBatchAndStops()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("captures"));
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(folder, 1000);
    // One frame more than the limit of 250000, in a single batch. That makes the outcome
    // independent of the writer's speed, as the batch exceeds the limit even with nothing waiting.
    const QList<CanFrame> burst(qsizetype(CanRecorder::BacklogLimit + 1), canFrame(0x123, false, "01"));
    recorder.append(burst, false, cardSource(), QStringLiteral("CAN0"), nullptr);
    QVERIFY(!recorder.active());

    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QCOMPARE(failed.at(0), (QVariantList{QString::fromUtf8(kBacklogFailure), quint64(250001), true}));
    QVERIFY(waitForCaptures(finished, 1));
    // The batch is refused as a whole: if even a part of it had reached the writer, the folder
    // would exist.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestCanRecorder::stopWritesEveryQueuedBatch()
{
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.path(), 1000);
    // 200 batches of 25 frames make 5000 rows, or five full files of 1000. Stop follows at once,
    // so batches may still be queued then and have to be written before the thread ends.
    for (int batch = 0; batch < 200; ++batch)
        recorder.append(numberedFrames(25, batch * 25 + 1), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    recorder.stop();
    QVERIFY(waitForCaptures(finished, 1));
    QCOMPARE(failed.size(), 0);

    const auto captures = test::readCaptures(dir.path());
    QCOMPARE(captures.size(), 1);
    const QList<CapturePart> &parts = captures.first();
    QCOMPARE(parts.size(), 5);
    QCOMPARE(partSequences(parts), numbersFrom(1, 5000));
    for (const CapturePart &part : parts)
        QVERIFY(part.wellFormed);
    // Checks the id column of the last row as well, since sequence numbers alone would not show
    // that the frame's content is the right one: 5000 & 0x7FF is 904, or 0x388.
    QCOMPARE(parts.last().rows.last().value(2), Can::idText(5000 & 0x7FF, false));
}

void TestCanRecorder::restartLeavesTheOldCaptureWhole()
{
    QTemporaryDir dir;
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.path(), 100000);
    for (int batch = 0; batch < 100; ++batch)
        recorder.append(numberedFrames(30, batch * 30 + 1), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    // Starting while a capture is active ends the old one without a stop. Its 3000 frames must all
    // be written, and the new capture gets its own name and counts from 1 again.
    recorder.start(dir.path(), 100000);
    QVERIFY(recorder.active());
    recorder.append(numberedFrames(7), true, cardSource(), QStringLiteral("CAN0"), nullptr);
    recorder.stop();
    QVERIFY(waitForCaptures(finished, 2));
    QCOMPARE(failed.size(), 0);

    const auto captures = test::readCaptures(dir.path());
    QCOMPARE(captures.size(), 2);
    QList<qsizetype> rows;
    for (const QList<CapturePart> &parts : captures) {
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().fileName.right(10), QStringLiteral("-00001.csv"));
        rows.append(test::rowCount(parts));
        QCOMPARE(partSequences(parts), numbersFrom(1, int(rows.last())));
    }
    // Both captures can start in the same millisecond, and then the hex digits in their names
    // decide which comes first. Sorting the row counts makes the comparison independent of that.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (QList<qsizetype>{7, 3000}));
}

void TestCanRecorder::oldWriterFailureLeavesTheNewCaptureRunning()
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString good = dir.filePath(QStringLiteral("good"));

    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    recorder.start(dir.filePath(QStringLiteral("plain/captures")), 10);
    recorder.append(numberedFrames(5), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    // The old writer's failure can only reach the recorder after this restart.
    recorder.start(good, 10);
    recorder.append(numberedFrames(3), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    // The last argument is false because the failed capture is no longer the current one, and only
    // its own 5 frames are counted. The new capture must neither stop nor take over that loss.
    QCOMPARE(failed.at(0), (QVariantList{QString::fromUtf8(kFolderFailure), quint64(5), false}));
    QVERIFY(recorder.active());

    // Frames 4 and 5 are appended after the old failure was delivered; together with the first
    // three they must form one unbroken sequence from 1 to 5.
    recorder.append(numberedFrames(2, 4), false, cardSource(), QStringLiteral("CAN0"), nullptr);
    recorder.stop();
    QVERIFY(waitForCaptures(finished, 2));
    QCOMPARE(failed.size(), 1);
    const auto captures = test::readCaptures(good);
    QCOMPARE(captures.size(), 1);
    QCOMPARE(partSequences(captures.first()), numbersFrom(1, 5));
}

// A frame counts as saved only once its part is closed. Four batches of 100 fill two parts of 200
// rows, and the 500 long frames go to the third part, which never closes. Of the 900 frames 500
// are therefore reported lost, even though some of their rows may have reached the file.
void TestCanRecorder::writeFailureCountsEveryUnconfirmedFrame()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("captures"));
    CanRecorder recorder;
    QSignalSpy finished(&recorder, &CanRecorder::finished);
    QSignalSpy failed(&recorder, &CanRecorder::failed);
    quint64 handedOver = 0;
    {
        // Parts of 200 short rows (about 20 KiB) fit under the limit; the long FD rows that follow
        // (about 60 KiB a part) meet it in the third part.
        test::FileSizeLimit limit(32 * 1024);
        recorder.start(folder, 200);
        for (int batch = 0; batch < 4; ++batch) {
            QList<CanFrame> frames(100, canFrame(0x100, false, ""));
            recorder.append(frames, false, cardSource(), QStringLiteral("CAN0"), nullptr);
            handedOver += frames.size();
        }
        // 128 hex digits make 64 bytes, the largest CAN FD payload, each of them 0x77.
        CanFrame fd = canFrame(0x101, false, QByteArray(128, '7').constData());
        fd.fd = true;
        for (int batch = 0; batch < 10; ++batch) {
            QList<CanFrame> frames(50, fd);
            recorder.append(frames, false, cardSource(), QStringLiteral("CAN0"), nullptr);
            handedOver += frames.size();
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        // The limit object must outlive the writer's last write, so the block may end only after
        // the capture has finished.
        QVERIFY(waitForCaptures(finished, 1));
    }
    QCOMPARE(failed.at(0).at(0).toString(), qt_error_string(EFBIG));
    QCOMPARE(failed.at(0).at(2).toBool(), true);
    QVERIFY(!recorder.active());

    const QList<CapturePart> parts = test::readCaptures(folder).first();
    QCOMPARE(parts.size(), 3);
    qsizetype closedRows = 0;
    // The last part is left out because the failed write can have cut it off in the middle of a
    // row; only the closed parts have to be well formed.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        QVERIFY(parts.at(i).wellFormed);
        closedRows += parts.at(i).rows.size();
    }
    QCOMPARE(closedRows, 400);
    QCOMPARE(failed.at(0).at(1).value<quint64>(), handedOver - quint64(closedRows));
    // Gives a second failure report time to arrive, so that the final count proves there was just
    // one.
    QTest::qWait(20);
    QCOMPARE(failed.size(), 1);
}

// Ends captures in each possible way: rounds divisible by 3 call stop, the others are cut off by
// the next start or by destroying the recorder. Rounds divisible by 5 also let events run in
// between, so reports reach recorders at different stages. No way of ending may lose a frame.
void TestCanRecorder::capturesSurviveTightStartStopAndDestroyLoops()
{
    QTemporaryDir dir;
    QList<QPointer<QThread>> threads;
    for (int round = 0; round < 40; ++round) {
        const QString folder = dir.filePath(QString::number(round));
        auto recorder = std::make_unique<CanRecorder>();
        for (int capture = 0; capture < 3; ++capture) {
            recorder->start(folder, 7);
            // The thread is noted right after start, before a stop or restart can replace the
            // writer. QPointer turns null when the thread object is deleted, which is the only
            // sign of completion left once the recorder and its signals are gone.
            threads.append(recorder->writer()->thread());
            for (int batch = 0; batch < 5; ++batch)
                recorder->append(numberedFrames(10, batch * 10 + 1), batch % 2 == 0, cardSource(), QStringLiteral("CAN0"),
                                 nullptr);
            if (round % 3 == 0)
                recorder->stop();
            if (round % 5 == 0)
                QCoreApplication::processEvents();
        }
    }
    // All 120 threads must be gone before any file is read, as a running one could still be
    // writing.
    QVERIFY(QTest::qWaitFor(
        [&] { return std::all_of(threads.cbegin(), threads.cend(), [](const QPointer<QThread> &t) { return t.isNull(); }); },
        60000));

    for (int round = 0; round < 40; ++round) {
        const auto captures = test::readCaptures(dir.filePath(QString::number(round)));
        QCOMPARE(captures.size(), 3);
        for (const QList<CapturePart> &parts : captures) {
            // 50 frames at 7 rows per file fill seven parts, and the one row left over makes the
            // eighth.
            QCOMPARE(parts.size(), 8);
            QCOMPARE(partSequences(parts), numbersFrom(1, 50));
        }
    }
}

// The class with Q_OBJECT is defined in this source file, so its generated .moc code has to be
// included here, after the class.
TMSL_TEST_GUILESS_MAIN(TestCanRecorder)
#include "tst_can_recorder.moc"
