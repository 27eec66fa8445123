/*
 * Builds XLSX archives in memory with ZipBuilder, damages chosen fields or parts, and checks that
 * XlsxReader returns the expected rows or the exact error text. Small XML builders produce the
 * relationship, workbook, sheet and shared-string parts, and simpleWorkbook() joins three of them
 * into the readable file that many cases start from. A bit writer and canonical Huffman helpers
 * assemble raw DEFLATE streams by hand, so Deflate::inflate can be tested apart from the archive
 * layer, partly against zlib. The _data functions fill tables of cases, and the function of the
 * same name runs once for each row. Cases that need compressed input are left out or skipped when
 * zlib is missing.
 */
#include "core/pointmap/deflate.h"
#include "core/pointmap/xlsx_reader.h"

#include "tests/core/fixtures/xlsx/zip_fixture.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The tests compare complete messages, because the message tells which stage refused the file: the
// archive, the relationships, the sheet list, the shared strings or one sheet. A change to the
// reader's wording has to be repeated here character for character.
const QString kArchiveError = QStringLiteral("无效或过大的 XLSX 压缩包");
const QString kRelationsError = QStringLiteral("无法读取 XLSX 工作簿关系");
const QString kSheetListError = QStringLiteral("无法读取 XLSX 工作表目录");
const QString kSharedError = QStringLiteral("无法读取 XLSX 共享字符串");

// The name is the one shown in the workbook's sheet list, not the path of the part, so a test can
// tell which of several sheets failed.
QString sheetError(const QString &name)
{
    return QStringLiteral("无法读取 XLSX 工作表 %1").arg(name);
}

// Relationship targets are written relative to xl/, so the target worksheets/sheet1.xml has to
// lead to kSheetEntry.
const QByteArray kRelationsEntry = "xl/_rels/workbook.xml.rels";
const QByteArray kWorkbookEntry = "xl/workbook.xml";
const QByteArray kSheetEntry = "xl/worksheets/sheet1.xml";
const QByteArray kSharedEntry = "xl/sharedStrings.xml";

// The fragment is inserted without escaping or checking, so callers can pass several relationships
// or none.
QByteArray relationsXml(const QByteArray &relations)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           + relations + "</Relationships>";
}

// The text in more lands directly behind the closing quote of Target, so it must begin with a
// space, as in TargetMode="External" below.
QByteArray relation(const QByteArray &id, const QByteArray &target, const QByteArray &more = {})
{
    return "<Relationship Id=\"" + id
           + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\""
           + target + "\"" + more + "/>";
}

// The elements before and after the sheet list are there so that the reader has to step over
// siblings it does not need.
QByteArray workbookXml(const QByteArray &sheets)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<bookViews><workbookView/></bookViews><sheets>"
           + sheets + "</sheets><calcPr/></workbook>";
}

// Other tests search this text: the nesting rows replace the dimension element and the extraction
// budget test inserts at the sheetData tag. If either spelling changes here, those searches find
// nothing.
QByteArray sheetXml(const QByteArray &sheetData)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"A1\"/><sheetData>"
           + sheetData + "</sheetData><pageMargins/></worksheet>";
}

// An item's position in the list is the index that cells of type s refer to, starting at 0.
QByteArray sharedXml(const QList<QByteArray> &items)
{
    QByteArray out = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Items are raw XML, so one may hold a plain t element or several formatted runs.
    for (const QByteArray &item : items)
        out += "<si>" + item + "</si>";
    return out + "</sst>";
}

// Must stay in step with kSimpleResult, which is what this row reads as. One cell is an inline
// string and the other a plain number, so no shared-strings part is needed.
const QByteArray kSimpleRows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>温度</t></is></c><c r=\"B1\"><v>42</v></c></row>";

// One sheet "Sheet1" with one row: 温度, 42.
ZipBuilder simpleWorkbook(const QByteArray &rows = kSimpleRows)
{
    ZipBuilder zip;
    // Tests depend on this entry order: they remove the first entry to lose the relationships,
    // remove index 1 to lose the workbook, and use header offset 0 to reach the relationships'
    // local header.
    zip.stored(kRelationsEntry, relationsXml(relation("rId1", "worksheets/sheet1.xml")));
    zip.stored(kWorkbookEntry, workbookXml("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"));
    zip.stored(kSheetEntry, sheetXml(rows));
    return zip;
}

// Same parts and order as simpleWorkbook(), but compressed, so callers first check haveZlib().
ZipBuilder deflatedWorkbook()
{
    ZipBuilder zip;
    zip.deflated(kRelationsEntry, relationsXml(relation("rId1", "worksheets/sheet1.xml")));
    zip.deflated(kWorkbookEntry, workbookXml("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"));
    zip.deflated(kSheetEntry, sheetXml(kSimpleRows));
    return zip;
}

using Rows = QList<QStringList>;

// Expected result wherever an alteration to the simple workbook must not change what is read.
const Rows kSimpleResult = {{QStringLiteral("温度"), QStringLiteral("42")}};

// ---- DEFLATE streams by hand ----------------------------------------------------------------

class BitWriter {
public:
    // value's count low bits, least significant first.
    void put(quint32 value, int count)
    {
        // Header fields and extra bits use this order. For example, put(2, 2) writes 0 and then 1.
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    // A Huffman code, most significant bit first.
    void code(quint32 value, int length)
    {
        // Huffman codes run the other way from plain numbers: the 8-bit fixed code of 'a',
        // 10010001, goes out with its leading 1 first. Using put() for a code would reverse it.
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    void align()
    {
        while (m_used)
            bit(0);
    }
    void bytes(const QByteArray &data)
    {
        align();
        m_bytes += data;
    }
    QByteArray result() const { return m_bytes; }

private:
    // Fills each byte from its lowest bit upwards, the packing DEFLATE uses. Both bit orders above
    // end up here, so they differ only in the sequence of calls.
    void bit(quint32 b)
    {
        // Zero means that there is no byte yet or that the last one is full, so a new zero byte
        // has to exist before a bit is merged into it.
        if (m_used == 0)
            m_bytes.append('\0');
        // The new bit goes to position m_used. The higher positions are still zero, so OR is
        // enough, and whatever is never written remains as zero padding.
        m_bytes[m_bytes.size() - 1] = char(quint8(m_bytes.back()) | (b << m_used));
        m_used = (m_used + 1) % 8;
    }
    QByteArray m_bytes;
    // Number of bits already used in the last byte, 0 to 7.
    int m_used = 0;
};

// Both lists are indexed by symbol and have the same size. A length of 0 means that the symbol has
// no code, and its entry in codes then stays 0 without meaning.
struct Code {
    QList<int> lengths;
    QList<quint32> codes;
};

// Assigns codes as DEFLATE prescribes: shorter codes first, and ascending symbols within one
// length. Lengths 1, 2, 2 for 'a', 256 and 257 give 0, 10 and 11. Nothing checks that the lengths
// form a complete code, which lets tests build incomplete and over-subscribed ones.
Code canonical(const QList<int> &lengths)
{
    Code code{lengths, QList<quint32>(lengths.size(), 0)};
    // Indexed by code length 0 to 16, so a length above 16 would write outside the array.
    std::array<int, 17> count{};
    for (int len : lengths)
        ++count[len];
    // Symbols without a code must not push the first code upwards. With the 255 unused symbols of
    // matchLiterals() still counted, the 1-bit codes would start at 510 instead of 0.
    count[0] = 0;
    std::array<quint32, 17> next{};
    quint32 value = 0;
    for (int len = 1; len <= 16; ++len) {
        // The first code of a length is the end of the previous length's range with one bit
        // appended. With one 1-bit code, the 2-bit codes start at (0 + 1) * 2 = 2, binary 10.
        value = (value + count[len - 1]) << 1;
        next[len] = value;
    }
    // Ascending order matters, because symbols of equal length take consecutive codes.
    for (int s = 0; s < lengths.size(); ++s) {
        if (lengths[s])
            code.codes[s] = next[lengths[s]]++;
    }
    return code;
}

// A symbol whose length is 0 writes no bits at all, so a missing end-of-block code simply leaves
// the marker out.
void symbol(BitWriter &w, const Code &code, int s)
{
    w.code(code.codes[s], code.lengths[s]);
}

// The literal/length code of block type 1. It covers 288 symbols although 286 and 287 stand for
// nothing, because they take part in the code assignment and the tests need to write them.
Code fixedLiterals()
{
    QList<int> lengths(288);
    for (int s = 0; s < 288; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return canonical(lengths);
}

// With 32 codes of equal length, each 5-bit code equals its symbol. Codes 30 and 31 are included
// so that tests can write these reserved distances.
Code fixedDistances()
{
    return canonical(QList<int>(32, 5));
}

// One item of the run-length coded list in a dynamic header. Symbols 0 to 15 are a length
// themselves, 16 repeats the previous length 3 + extra times, and 17 and 18 stand for 3 + extra
// and 11 + extra zeros.
struct LengthSymbol {
    int symbol;
    quint32 extra = 0;
};

// The code-length code used by the hand-made dynamic headers: 0 to 12 four bits, 13 to 18 five.
QList<int> defaultCodeLengthLengths()
{
    // Thirteen 4-bit and six 5-bit codes fill the code space exactly: 13/16 + 6/32 = 1. A decoder
    // that insists on a complete code therefore accepts it.
    QList<int> lengths(19, 4);
    for (int s = 13; s < 19; ++s)
        lengths[s] = 5;
    return lengths;
}

// A dynamic block header; without a sequence the lengths are written one symbol each.
void dynamicHeader(BitWriter &w, bool final, const QList<int> &literals, const QList<int> &distances,
                   QList<LengthSymbol> sequence = {}, const QList<int> &codeLengthLengths = defaultCodeLengthLengths())
{
    // DEFLATE stores the code-length lengths in this fixed order, not by symbol, so both the
    // header and any decoder have to use it.
    static constexpr std::array<int, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.put(final, 1);
    // Block type 2, a dynamic Huffman block.
    w.put(2, 2);
    // The field holds the count minus 257, so at least 257 literal lengths are required. 257 is
    // written as 0 and the deliberately excessive 287 as 30.
    w.put(quint32(literals.size() - 257), 5);
    w.put(quint32(distances.size() - 1), 5);
    // The field holds the count minus 4, so 15 announces all 19 lengths and the loop below can
    // write the whole order without trimming.
    w.put(15, 4);
    // Each length has three bits, which limits the entries of codeLengthLengths to 7.
    for (int i = 0; i < 19; ++i)
        w.put(quint32(codeLengthLengths[kOrder[i]]), 3);
    // An explicit sequence replaces the spelled-out lengths completely, while the two lists still
    // set the announced counts. Such a sequence has to cover the distance lengths as well.
    if (sequence.isEmpty()) {
        // Literal and distance lengths form one continuous list in the stream, which is why they
        // are joined here.
        for (int len : literals + distances)
            sequence.append(LengthSymbol{len});
    }
    const Code code = canonical(codeLengthLengths);
    for (const LengthSymbol &s : sequence) {
        // The extra bits follow directly after the code, in plain bit order: two for symbol 16,
        // three for 17 and seven for 18.
        symbol(w, code, s.symbol);
        if (s.symbol == 16)
            w.put(s.extra, 2);
        else if (s.symbol == 17)
            w.put(s.extra, 3);
        else if (s.symbol == 18)
            w.put(s.extra, 7);
    }
}

// Literal lengths for 'a' to 'c' (2 bits) and end-of-block (2 bits): a complete code.
QList<int> smallLiterals()
{
    // Four codes of 2 bits use the space exactly. Tests add 'd' to exceed it or clear 'c' to leave
    // a gap.
    QList<int> lengths(257, 0);
    lengths['a'] = lengths['b'] = lengths['c'] = lengths[256] = 2;
    return lengths;
}

// Writes one block of type 1. Clearing final or endOfBlock produces streams that stop too early in
// two different ways.
QByteArray fixedStream(const QByteArray &literals, bool final = true, bool endOfBlock = true)
{
    BitWriter w;
    const Code code = fixedLiterals();
    w.put(final, 1);
    w.put(1, 2);
    // The cast keeps bytes above 127 from becoming negative symbol numbers.
    for (const char c : literals)
        symbol(w, code, quint8(c));
    if (endOfBlock)
        symbol(w, code, 256);
    return w.result();
}

// A literal/length symbol of a hand-made block; a length carries its distance code.
struct Step {
    // No extra bits are written after a symbol, so usable matches are those that have none, such
    // as symbol 257 (length 3) with distance code 0 (distance 1).
    int symbol;
    // A negative value writes no distance. That suits literals, and also the test of a length
    // symbol in a block without distance codes.
    int distanceCode = -1;
};

// A final fixed-Huffman block: the steps and end-of-block.
QByteArray fixedBlock(std::initializer_list<Step> steps)
{
    // Takes symbols instead of text, so a test can write matches and also the reserved symbols
    // that no valid encoder emits.
    const Code literals = fixedLiterals();
    const Code distances = fixedDistances();
    BitWriter w;
    w.put(1, 1);
    w.put(1, 2);
    for (const Step &step : steps) {
        symbol(w, literals, step.symbol);
        if (step.distanceCode >= 0)
            symbol(w, distances, step.distanceCode);
    }
    symbol(w, literals, 256);
    return w.result();
}

// A final dynamic block: its header, the steps and end-of-block.
QByteArray dynamicBlock(const QList<int> &literals, const QList<int> &distances, std::initializer_list<Step> steps = {},
                        const QList<LengthSymbol> &sequence = {},
                        const QList<int> &codeLengthLengths = defaultCodeLengthLengths())
{
    // The two length lists serve twice, for the header and for coding the body. When a sequence is
    // given, it has to spell the same lengths if the body is meant to decode.
    BitWriter w;
    dynamicHeader(w, true, literals, distances, sequence, codeLengthLengths);
    const Code lit = canonical(literals);
    const Code dist = canonical(distances);
    for (const Step &step : steps) {
        symbol(w, lit, step.symbol);
        if (step.distanceCode >= 0)
            symbol(w, dist, step.distanceCode);
    }
    symbol(w, lit, 256);
    return w.result();
}

// 'a' 1 bit, length 3 (symbol 257) and end-of-block 2 bits each.
QList<int> matchLiterals()
{
    QList<int> lengths(258, 0);
    lengths['a'] = 1;
    lengths[257] = lengths[256] = 2;
    return lengths;
}

// The rows of "Sheet1", or the failure of that sheet.
void expectSheet1(const QByteArray &archive, bool valid, const Rows &rows)
{
    // The QtTest macros return from this helper only, not from the test that called it, so callers
    // use it as their last statement.
    QString error;
    const auto sheets = XlsxReader::parse(archive, &error);
    if (valid) {
        QVERIFY2(sheets, qPrintable(error));
        QCOMPARE(sheets->at(0).rows, rows);
    } else {
        QVERIFY(!sheets);
        // Checking the sheet's own message makes sure that the sheet was refused, and not the
        // archive or the shared strings before it.
        QCOMPARE(error, sheetError(QStringLiteral("Sheet1")));
    }
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each function with the slot of
// the same name ending in _data, so the two names must be changed together.
class TstXlsxReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void producersReadAlike_data();
    void producersReadAlike();
    void archiveStructure_data();
    void archiveStructure();
    void rowsAndCells_data();
    void rowsAndCells();
    void xmlDocuments_data();
    void xmlDocuments();
    void sheetsInWorkbookOrder();
    void repeatedCellTextsReadAsWritten();
    void errorUntouchedOnSuccess();
    void inflateMatchesZlib_data();
    void inflateMatchesZlib();
    void inflateHandMadeStreams_data();
    void inflateHandMadeStreams();
    void sharedStringsExhaustItemBudget();
    void extractionBudgetSpansEntries();
    void loadChecksFileSize();
    void loadReportsUnreadableFile();
};

// ---- files from real producers ------------------------------------------------------------

void TstXlsxReader::producersReadAlike_data()
{
    // The same table saved by different programs. Only the spelling of numbers and booleans may
    // differ between rows; everything else is fixed in the test itself.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("numbers"); // D2, D3, D4 as each producer spells them
    QTest::addColumn<QStringList>("flags");   // E2, E3, E4
    const QStringList asWritten = {QStringLiteral("0.1"), QStringLiteral("3.14"), QStringLiteral("0.001")};
    const QStringList booleans = {QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("TRUE")};
    // LibreOffice and Gnumeric keep booleans as numbers with a boolean format.
    const QStringList numericFlags = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")};
    QTest::newRow("openpyxl") << "vendor_openpyxl.xlsx" << asWritten << booleans;
    QTest::newRow("xlsxwriter") << "vendor_xlsxwriter.xlsx" << asWritten << booleans;
    QTest::newRow("libreoffice, data descriptors") << "vendor_libreoffice.xlsx" << asWritten << numericFlags;
    // These digits must come back exactly as stored. Going through a double would turn the first
    // into 0.1 and fail the row.
    QTest::newRow("gnumeric") << "vendor_gnumeric.xlsx"
                              << QStringList{QStringLiteral("0.100000000000000000001"),
                                             QStringLiteral("3.1400000000000000001"),
                                             QStringLiteral("0.000999999999999999999958")}
                              << numericFlags;
}

void TstXlsxReader::producersReadAlike()
{
    QFETCH(QString, file);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, flags);
    const QString path = testDataDir() + QStringLiteral("/fixtures/xlsx/") + file;
    QString error;
    const auto sheets = XlsxReader::load(path, &error);
    QVERIFY2(sheets, qPrintable(error));
    // Checked before any at() call, since indexing a list that is too short would assert instead
    // of reporting a failure.
    QCOMPARE(sheets->size(), 2);
    QCOMPARE(sheets->at(0).name, QStringLiteral("点表"));
    // The empty sixth column must keep its place so that the remarks stay at index 6. Lists of
    // different length do not compare equal, so the empty text that ends the 压力 row counts too.
    const Rows points = {
        {"名称", "地址", "类型", "系数", "启用", "", "备注"},
        {"温度", "40001", "float32", numbers[0], flags[0], "", "摄氏度"},
        {"压力", "40003", "int16", numbers[1], flags[1], "", ""},
        {"流量", "40005", "uint32", numbers[2], flags[2], "", "累计"},
    };
    QCOMPARE(sheets->at(0).rows, points);
    QCOMPARE(sheets->at(1).name, QStringLiteral("说明"));
    // The blank second row is an empty list rather than being dropped, which keeps the third row
    // at index 2.
    const Rows notes = {{"版本", "2"}, {}, {"说明", "厂家点表"}};
    QCOMPARE(sheets->at(1).rows, notes);
}

// ---- archive structure ----------------------------------------------------------------------

void TstXlsxReader::archiveStructure_data()
{
    // The expected message names the stage that has to refuse the file. Damage to the directory
    // fails the archive as a whole, while damage to a single entry shows up only when the stage
    // that needs the entry reads it.
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("error"); // empty: reads as kSimpleResult

    QTest::newRow("stored entries") << simpleWorkbook().build() << QString();
    {
        ZipBuilder zip = simpleWorkbook();
        zip.prefix = QByteArray(100, 'x'); // data before the first entry is never looked at
        QTest::newRow("leading bytes") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // The largest value of the 16-bit comment length. The end record then starts 22 + 65535 =
        // 65557 bytes before the end of the file, which is as far back as the search ever has to
        // go.
        zip.comment = QByteArray(65535, 'c');
        QTest::newRow("65535-byte comment") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        QByteArray stray;
        // Signature plus 18 zero bytes make 22 bytes, a complete end record by size. The search
        // must not settle for the signature alone but go on to the real record further forward.
        put32(stray, 0x06054b50);
        stray += QByteArray(18, '\0'); // its comment length 0 does not reach the end of the file
        zip.comment = "note " + stray + " end";
        QTest::newRow("stray end record in comment") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        QByteArray stray;
        // The zero fields describe an empty directory at offset 0, although the record itself lies
        // much later in the file.
        put32(stray, 0x06054b50);
        stray += QByteArray(18, '\0'); // ends the file exactly, so it is the one taken
        zip.comment = "note " + stray;
        zip.commentLength = quint32(zip.comment.size());
        QTest::newRow("stray end record ending the file") << zip.build() << kArchiveError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.trailer = "junk";
        QTest::newRow("bytes after the end record") << zip.build() << kArchiveError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.zip64 = true;
        QTest::newRow("zip64") << zip.build() << kArchiveError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.thisDisk = 1;
        QTest::newRow("split archive, last disk") << zip.build() << kArchiveError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entryDisk = 1;
        QTest::newRow("entry on another disk") << zip.build() << kArchiveError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // The end record holds the number of entries on this disk and in total. They have to agree
        // in an archive that is not split.
        zip.totalCountExtra = 1;
        QTest::newRow("entry counts differ") << zip.build() << kArchiveError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // The comment is one byte but announced as none, so the record appears to end one byte
        // before the file does.
        zip.comment = "x";
        zip.commentLength = 0;
        QTest::newRow("comment length short") << zip.build() << kArchiveError;
    }
    {
        QByteArray archive = simpleWorkbook().build();
        // Without a comment the end record is the last 22 bytes, and the directory size starts at
        // offset 12 within it. Adding 1 to its low byte makes offset plus size miss the start of
        // the record.
        archive[archive.size() - 22 + 12] = char(archive.at(archive.size() - 22 + 12) + 1); // directory size
        QTest::newRow("directory does not end at the record") << archive << kArchiveError;
    }
    {
        QByteArray archive = simpleWorkbook().build();
        // Finds the first central directory header by its signature. Changing the fourth byte
        // leaves all sizes and offsets intact, so only the signature check can object.
        const qsizetype directory = archive.indexOf(QByteArray::fromHex("504b0102"));
        archive[directory + 3] = 0x03;
        QTest::newRow("bad central signature") << archive << kArchiveError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // The name is found twice in the directory, so the archive is refused before any part is
        // read. Otherwise the result would depend on which copy is taken.
        zip.stored(kWorkbookEntry, "<other/>");
        QTest::newRow("duplicate names") << zip.build() << kArchiveError;
    }
    QTest::newRow("empty input") << QByteArray() << kArchiveError;
    // Starts like a local file header but is only 15 bytes long, shorter than the smallest end
    // record.
    QTest::newRow("no end record") << QByteArray("PK\x03\x04 not really") << kArchiveError;
    // A directory without entries is a valid archive, so this gets past the archive stage and
    // fails at the first part the reader needs.
    QTest::newRow("empty archive") << ZipBuilder().build() << kRelationsError;

    // Entries.
    for (const QByteArray &entry : {kRelationsEntry, kWorkbookEntry, kSheetEntry}) {
        // The parts are read in the order relationships, workbook, sheets, so the same damage
        // gives a different message depending on the entry that carries it.
        const QString error = entry == kRelationsEntry ? kRelationsError
                              : entry == kWorkbookEntry ? kSheetListError
                                                        : sheetError(QStringLiteral("Sheet1"));
        {
            ZipBuilder zip = simpleWorkbook();
            // Bit 0 marks an encrypted entry.
            zip.entry(entry).flags |= 0x0001;
            QTest::addRow("encrypted %s", entry.constData()) << zip.build() << error;
        }
        {
            ZipBuilder zip = simpleWorkbook();
            // Neither 0 (stored) nor 8 (DEFLATE), the two methods these tests expect to be
            // readable.
            zip.entry(entry).method = 12;
            QTest::addRow("method 12 %s", entry.constData()) << zip.build() << error;
        }
    }
    const QString sheet1 = sheetError(QStringLiteral("Sheet1"));
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry).flags |= 0x0040; // strong encryption
        QTest::newRow("flag bit 6") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry).flags |= 0x0806; // options and UTF-8 names are harmless
        QTest::newRow("allowed flags") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry).localFlags = 0x0800;
        QTest::newRow("local flags differ") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        ZipEntry &e = zip.entry(kSheetEntry);
        // Bit 3 says that sizes and CRC follow the data in a descriptor. The local header then
        // cannot be held against the directory, and the directory's values are the ones to use.
        e.flags = 0x0008;
        e.descriptor = true;
        QTest::newRow("data descriptor, central sizes") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // Without bit 3 the local header has to repeat the directory's sizes, so zeros count as a
        // contradiction here.
        zip.entry(kSheetEntry).localSize = 0;
        zip.entry(kSheetEntry).localCompressedSize = 0;
        QTest::newRow("local sizes differ without bit 3") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry).localCrc = 0;
        QTest::newRow("local CRC differs without bit 3") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry).localName = "xl/worksheets/sheet2.xml";
        QTest::newRow("local name differs") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // Both copies of the CRC get the same wrong value, so comparing the headers finds nothing
        // and only the sum over the data can reveal it.
        zip.entry(kSheetEntry).crc ^= 1;
        zip.entry(kSheetEntry).localCrc = zip.entry(kSheetEntry).crc;
        QTest::newRow("bad CRC, stored") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        ZipEntry &e = zip.entry(kSheetEntry);
        // Raised in both headers for the same reason. What remains wrong is that stored data must
        // have equal compressed and uncompressed sizes.
        e.size += 1;
        e.localSize = e.size;
        QTest::newRow("stored with differing sizes") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry).compressedSize += 200; // runs into the central directory
        zip.entry(kSheetEntry).localCompressedSize = zip.entry(kSheetEntry).compressedSize;
        QTest::newRow("data overlaps the directory") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // A valid header stands at offset 0, but it names another entry, so checking the signature
        // alone would not be enough.
        zip.entry(kSheetEntry).headerOffset = 0; // the relationships' local header
        QTest::newRow("header of another entry") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // Adding the 30 bytes of a local header to this offset passes 2^31, so a bounds check done
        // in signed 32-bit arithmetic would overflow.
        zip.entry(kSheetEntry).headerOffset = 0x7FFFFFF0;
        QTest::newRow("header offset far outside") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // One byte more than 64 MiB (67108864). Method 8 is set because a stored entry would
        // already fail for its differing sizes.
        zip.entry(kRelationsEntry).size = 67108865;
        zip.entry(kRelationsEntry).method = 8;
        zip.entry(kRelationsEntry).localSize = 67108865;
        QTest::newRow("declared size over the extraction budget") << zip.build() << kRelationsError;
    }

    // Deflated entries.
    if (haveZlib()) {
        QTest::newRow("deflated entries") << deflatedWorkbook().build() << QString();
        {
            ZipBuilder zip = deflatedWorkbook();
            ZipEntry &e = zip.entry(kSheetEntry);
            e.flags = 0x0808;
            e.descriptor = true;
            QTest::newRow("deflated with data descriptor") << zip.build() << QString();
        }
        {
            ZipBuilder zip = deflatedWorkbook();
            ZipEntry &e = zip.entry(kSheetEntry);
            // Output, size and CRC are still correct, so only a check that the final block ends
            // exactly at the end of the input refuses this.
            e.payload += '\0';
            e.compressedSize += 1;
            QTest::newRow("trailing byte after the final block") << zip.build() << sheet1;
        }
        {
            ZipBuilder zip = deflatedWorkbook();
            ZipEntry &e = zip.entry(kSheetEntry);
            e.size += 1;
            QTest::newRow("output shorter than declared") << zip.build() << sheet1;
        }
        {
            ZipBuilder zip = deflatedWorkbook();
            ZipEntry &e = zip.entry(kSheetEntry);
            e.size -= 1;
            QTest::newRow("output longer than declared") << zip.build() << sheet1;
        }
        {
            ZipBuilder zip = deflatedWorkbook();
            ZipEntry &e = zip.entry(kSheetEntry);
            // Flips the highest bit, where the stored row flips the lowest, so a comparison of
            // only part of the CRC would be noticed.
            e.crc ^= 0x80000000u;
            QTest::newRow("bad CRC, deflated") << zip.build() << sheet1;
        }
        {
            ZipBuilder zip = deflatedWorkbook();
            ZipEntry &e = zip.entry(kSheetEntry);
            // The compressed size is lowered along with the payload, so the entry's bounds still
            // fit and the failure has to come from the decoder.
            e.payload.chop(1);
            e.compressedSize -= 1;
            QTest::newRow("deflate stream cut short") << zip.build() << sheet1;
        }
    }

    // Parts.
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entries.removeFirst();
        QTest::newRow("no relationships") << zip.build() << kRelationsError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // Replaces the entry with a newly built one whose sizes and CRC belong to the new content,
        // so only the XML is wrong. The assignment copies the entry before the temporary
        // ZipBuilder is destroyed at the end of the statement.
        zip.entry(kRelationsEntry) = ZipBuilder().stored(kRelationsEntry, "<Types/>");
        QTest::newRow("relationships root") << zip.build() << kRelationsError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // The needed relationship is complete before the error comes, yet the part must fail: it
        // is read to its end, not only as far as it is useful.
        zip.entry(kRelationsEntry) = ZipBuilder().stored(kRelationsEntry, relationsXml(relation("rId1", "x")) + "<more/>");
        QTest::newRow("relationships malformed") << zip.build() << kRelationsError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kRelationsEntry) = ZipBuilder().stored(
            kRelationsEntry, relationsXml(relation("rId2", "http://example.com/", " TargetMode=\"External\"")
                                          + relation("rId1", "worksheets/sheet1.xml")));
        QTest::newRow("external relationship ignored") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // An external target does not count as a relationship at all, so the sheet's id leads
        // nowhere and the sheet list fails, not the sheet.
        zip.entry(kRelationsEntry) = ZipBuilder().stored(
            kRelationsEntry, relationsXml(relation("rId1", "worksheets/sheet1.xml", " TargetMode=\"External\"")));
        QTest::newRow("sheet pointing at an external relationship") << zip.build() << kSheetListError;
    }
    // A leading slash starts at the root of the package, and other targets start at xl/. In the
    // second one the dot and the empty segment drop out and the double dot steps back, which again
    // gives xl/worksheets/sheet1.xml.
    for (const QByteArray target : {"/xl/worksheets/sheet1.xml", "./worksheets/../worksheets//sheet1.xml"}) {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kRelationsEntry) = ZipBuilder().stored(kRelationsEntry, relationsXml(relation("rId1", target)));
        QTest::addRow("target %s", target.constData()) << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // The first target does not exist, so if the earlier relationship won, the sheet would
        // fail as in the next row.
        zip.entry(kRelationsEntry) = ZipBuilder().stored(
            kRelationsEntry, relationsXml(relation("rId1", "worksheets/none.xml") + relation("rId1", "worksheets/sheet1.xml")));
        QTest::newRow("later relationship with the same id wins") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kRelationsEntry) = ZipBuilder().stored(kRelationsEntry, relationsXml(relation("rId1", "worksheets/none.xml")));
        QTest::newRow("sheet entry missing") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entries.removeAt(1);
        QTest::newRow("no workbook") << zip.build() << kSheetListError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // A workbook without sheets is an error, not an empty result.
        zip.entry(kWorkbookEntry) = ZipBuilder().stored(kWorkbookEntry, workbookXml(""));
        QTest::newRow("no sheets") << zip.build() << kSheetListError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kWorkbookEntry) = ZipBuilder().stored(kWorkbookEntry, workbookXml("<sheet name=\"Sheet1\" r:id=\"rId9\"/>"));
        QTest::newRow("sheet id without relationship") << zip.build() << kSheetListError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // Elements and the id attribute are recognised by local name. The made-up namespace
        // addresses show that neither the prefix nor the address is compared.
        zip.entry(kWorkbookEntry) = ZipBuilder().stored(
            kWorkbookEntry, "<w:workbook xmlns:w=\"urn:w\" xmlns:x=\"urn:x\"><w:sheets>"
                            "<w:sheet name=\"Sheet1\" x:id=\"rId1\"/></w:sheets></w:workbook>");
        QTest::newRow("prefixed names, id by local name") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // The sheet list is complete at this point, but the root is never closed, so the whole
        // part is refused.
        zip.entry(kWorkbookEntry) = ZipBuilder().stored(
            kWorkbookEntry, workbookXml("<sheet name=\"Sheet1\" r:id=\"rId1\"/>").replace("</workbook>", "<x>"));
        QTest::newRow("workbook malformed after the sheets") << zip.build() << kSheetListError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry) = ZipBuilder().stored(kSheetEntry, "<chartsheet/>");
        QTest::newRow("sheet root") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // Cuts off the XML declaration, because a second one after the document type would be an
        // error of its own. The offset taken from an empty sheet fits here since the row data
        // comes after it.
        zip.entry(kSheetEntry) = ZipBuilder().stored(
            kSheetEntry, "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
                         + sheetXml(kSimpleRows).mid(sheetXml({}).indexOf("<worksheet")));
        QTest::newRow("document type declaration") << zip.build() << sheet1;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.entry(kSheetEntry) = ZipBuilder().stored(kSheetEntry, sheetXml(kSimpleRows + "<row r=\"2\"><c><v>&undefined;</v></c></row>"));
        QTest::newRow("undefined entity") << zip.build() << sheet1;
    }
    // Nesting is bounded at 256 elements, the root included.
    for (const auto &[name, depth, valid] : {std::tuple{"nesting at the limit", 255, true},
                                             std::tuple{"nesting past the limit", 256, false},
                                             std::tuple{"hostile nesting", 1000000, false}}) {
        ZipBuilder zip = simpleWorkbook();
        // With the root, 255 nested elements reach exactly 256 levels and 256 make 257. The row
        // with a million levels would exhaust the stack of a parser that recursed without a limit.
        const QByteArray deep = QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth);
        zip.entry(kSheetEntry) = ZipBuilder().stored(kSheetEntry, sheetXml(kSimpleRows).replace("<dimension ref=\"A1\"/>", deep));
        QTest::newRow(name) << zip.build() << (valid ? QString() : sheet1);
    }
    {
        // The first cell takes its text from shared string 0 instead of holding it inline, so the
        // result is still kSimpleResult.
        ZipBuilder zip = simpleWorkbook(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>42</v></c></row>");
        zip.stored(kSharedEntry, sharedXml({"<t>温度</t>"}));
        QTest::newRow("shared strings") << zip.build() << QString();
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // No cell of this workbook uses shared strings, yet a part that is present has to be
        // readable.
        zip.stored(kSharedEntry, "<sst><si><t>a</t></si>");
        QTest::newRow("shared strings malformed") << zip.build() << kSharedError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        zip.stored(kSharedEntry, "<strings/>");
        QTest::newRow("shared strings root") << zip.build() << kSharedError;
    }
    {
        ZipBuilder zip = simpleWorkbook();
        // stored() gives access to the new entry, so its method can be changed directly. A missing
        // shared-strings part is accepted, as in the simple workbook, but one that cannot be
        // extracted is not.
        zip.stored(kSharedEntry, sharedXml({})).method = 12;
        QTest::newRow("shared strings refused") << zip.build() << kSharedError;
    }
}

void TstXlsxReader::archiveStructure()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, error);
    QString message;
    const auto sheets = XlsxReader::parse(archive, &message);
    // The success rows must all read as the simple workbook. The failure rows check the message as
    // well, because a refusal at the wrong stage counts as a failed test.
    if (error.isEmpty()) {
        QVERIFY2(sheets, qPrintable(message));
        QCOMPARE(sheets->size(), 1);
        QCOMPARE(sheets->at(0).name, QStringLiteral("Sheet1"));
        QCOMPARE(sheets->at(0).rows, kSimpleResult);
    } else {
        QVERIFY(!sheets);
        QCOMPARE(message, error);
    }
}

// ---- rows and cells -------------------------------------------------------------------------

void TstXlsxReader::rowsAndCells_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QList<QByteArray>>("shared");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Rows>("rows");

    // An empty shared list means that the archive gets no shared-strings part at all.
    const auto ok = [](const char *name, const QByteArray &data, const Rows &rows, const QList<QByteArray> &shared = {}) {
        QTest::newRow(name) << data << shared << true << rows;
    };
    const auto bad = [](const char *name, const QByteArray &data, const QList<QByteArray> &shared = {}) {
        QTest::newRow(name) << data << shared << false << Rows();
    };

    // A row's number decides its index: row 4 lands at index 3 and empty rows fill the gap.
    ok("gap rows filled", "<row r=\"1\"><c><v>1</v></c></row><row r=\"4\"><c><v>4</v></c></row>", {{"1"}, {}, {}, {"4"}});
    // Row numbers have to rise strictly; neither going back nor repeating one is accepted.
    bad("rows 1, 4, 2", "<row r=\"1\"/><row r=\"4\"/><row r=\"2\"/>");
    bad("row repeated", "<row r=\"1\"/><row r=\"1\"/>");
    // A row without a number takes the previous one plus 1, here 3 after 2.
    ok("rows without numbers follow", "<row r=\"2\"><c><v>2</v></c></row><row><c><v>3</v></c></row>", {{}, {"2"}, {"3"}});
    bad("row number zero", "<row r=\"0\"/>");
    bad("row number not a number", "<row r=\"x\"/>");
    // This is 2^32 + 1, which would pass as row 1 if it were cut to 32 bits.
    bad("row number past 32 bits", "<row r=\"4294967297\"/>");
    // The last permitted row is 1048576.
    bad("row 1048577", "<row r=\"1048577\"/>");
    ok("empty sheet", "", {});
    ok("A1 and C1", "<row r=\"1\"><c r=\"A1\"><v>a</v></c><c r=\"C1\"><v>c</v></c></row>", {{"a", "", "c"}});
    // Unlike rows, cells may step back. The later A1 replaces the text in its place and leaves C1
    // alone.
    ok("second A1 wins", "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>9</v></c></row>",
       {{"9", "", "3"}});
    ok("cell without reference follows the last", "<row r=\"1\"><c r=\"B1\"><v>1</v></c><c><v>2</v></c></row>",
       {{"", "1", "2"}});
    // Only the letters place a cell. The row part may disagree with the row, but it must be a
    // number from 1 to 1048576, as the rows below show.
    ok("row part not compared", "<row r=\"1\"><c r=\"B7\"><v>1</v></c></row>", {{"", "1"}});
    // Column letters count in base 26 with A as 1, so AA is 1 * 26 + 1 = 27 and 26 empty texts
    // come before it.
    ok("AA is column 27", "<row r=\"1\"><c r=\"AA1\"><v>x</v></c></row>", Rows{QStringList(26) << "x"});
    bad("lower-case reference", "<row r=\"1\"><c r=\"a1\"><v>1</v></c></row>");
    bad("row part 0", "<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>");
    bad("row part 1048577", "<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>");
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last permitted column, so XFE is one too many.
    bad("column XFE", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>");
    // Adding up this many letters before comparing would overflow a 32-bit column number, so the
    // limit has to be applied along the way.
    bad("column far past XFD", "<row r=\"1\"><c r=\"ZZZZZZZZZZZZZZ1\"><v>1</v></c></row>");
    bad("no letters", "<row r=\"1\"><c r=\"1\"><v>1</v></c></row>");
    bad("no row part", "<row r=\"1\"><c r=\"A\"><v>1</v></c></row>");
    bad("row part with a letter", "<row r=\"1\"><c r=\"A1B\"><v>1</v></c></row>");
    {
        // The last cell of the largest permitted sheet: 16383 empty texts before it and 1048575
        // empty rows above it.
        QStringList last(16383);
        last << "z";
        Rows rows(1048575);
        rows << last;
        ok("XFD1048576", "<row r=\"1048576\"><c r=\"XFD1048576\"><v>z</v></c></row>", rows);
    }
    bad("implicit column past XFD", "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>");
    // A cell element without a value still widens the row, so the result has three texts and not
    // one.
    ok("styled empty cell counts", "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\" s=\"3\"/></row>", {{"1", "", ""}});
    // The four spellings that XML Schema allows for a boolean become TRUE or FALSE, and a missing
    // value stays empty. Spelling is case-sensitive, so even TRUE is refused below.
    ok("boolean 1", "<row><c t=\"b\"><v>1</v></c><c t=\"b\"><v>true</v></c><c t=\"b\"><v>0</v></c>"
                    "<c t=\"b\"><v>false</v></c><c t=\"b\"/></row>",
       {{"TRUE", "TRUE", "FALSE", "FALSE", ""}});
    bad("boolean yes", "<row><c t=\"b\"><v>yes</v></c></row>");
    bad("boolean TRUE", "<row><c t=\"b\"><v>TRUE</v></c></row>");
    // The runs of the second string are joined, including the preserved space, while the phonetic
    // rPh text is left out, giving 一 二.
    const QList<QByteArray> two = {"<t>零</t>", "<r><t>一</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 二</t></r><rPh><t>いち</t></rPh>"};
    ok("shared strings and runs", "<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>0</v></c></row>", {{"一 二", "零"}}, two);
    // Two strings make 0 and 1 the valid indexes.
    bad("shared index equal to the count", "<row><c t=\"s\"><v>2</v></c></row>", two);
    bad("shared index negative", "<row><c t=\"s\"><v>-1</v></c></row>", two);
    bad("shared index not a number", "<row><c t=\"s\"><v>one</v></c></row>", two);
    bad("shared index without shared strings", "<row><c t=\"s\"><v>0</v></c></row>");
    ok("empty shared value stays empty", "<row><c t=\"s\"><v></v></c><c t=\"s\"/></row>", {{"", ""}}, two);
    // The text of a number is passed on unchanged: no rounding, no rewriting of exponents, and no
    // conversion to a date because of the cell's style.
    ok("numbers as stored", "<row><c><v>42</v></c><c><v>3.1400000000000001</v></c><c t=\"n\"><v>1E-3</v></c>"
                            "<c s=\"1\"><v>45000</v></c></row>",
       {{"42", "3.1400000000000001", "1E-3", "45000"}});
    ok("formula gives its cached value", "<row><c><f>1+1</f><v>2</v></c><c t=\"str\"><f>A1&amp;\"x\"</f><v>2x</v></c></row>",
       {{"2", "2x"}});
    ok("error cell", "<row><c t=\"e\"><v>#DIV/0!</v></c></row>", {{"#DIV/0!"}});
    // The cell type does not choose between v and is; whichever comes later in the document
    // supplies the text.
    ok("last value wins", "<row><c><v>1</v><is><t>a</t></is></c><c t=\"inlineStr\"><is><t>a</t></is><v>1</v></c></row>",
       {{"a", "1"}});
    ok("inline text keeps white space and entities",
       "<row><c t=\"inlineStr\"><is><t xml:space=\"preserve\"> a&amp;b&#x4E00; </t></is></c></row>", {{" a&b一 "}});
    // Only a v that is a direct child of the cell counts, and only cells that are direct children
    // of the row.
    ok("nested values are not the cell's", "<row><c><extLst><v>9</v></extLst><v>1</v></c><x><c><v>8</v></c></x></row>",
       {{"1"}});
    bad("element inside a value", "<row><c><v>1<b/></v></c></row>");
    ok("other elements skipped", "<x><row><c><v>0</v></c></row></x><row><c><v>1</v></c></row>", {{"1"}});
}

void TstXlsxReader::rowsAndCells()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QList<QByteArray>, shared);
    QFETCH(bool, valid);
    QFETCH(Rows, rows);
    ZipBuilder zip = simpleWorkbook(sheetData);
    // Leaving the part out matters for the row that refers to a shared string when there are none.
    if (!shared.isEmpty())
        zip.stored(kSharedEntry, sharedXml(shared));
    expectSheet1(zip.build(), valid, rows);
}

// Many rows of texts that repeat, that differ in one character or only in length, numbers,
// inline strings and long texts: every cell reads as written however texts are shared.
void TstXlsxReader::repeatedCellTextsReadAsWritten()
{
    QByteArray sheetData;
    Rows expected;
    for (int r = 1; r <= 3000; ++r) {
        const QByteArray row = QByteArray::number(r);
        // The factor 7919 shares no divisor with 40000, so the second column has a different value
        // in each of the 3000 rows, while the first has only seven values. The sixth text grows
        // from 0 to 29 characters, so neighbours differ only in length.
        const QList<QByteArray> texts{QByteArray::number(r % 7), QByteArray::number((r * 7919) % 40000 / 100.0),
                                      "uint16", r % 2 ? "R" : "RW", QByteArray::number(r),
                                      QByteArray(r % 30, 'x'), "点" + QByteArray::number(r % 5)};
        sheetData += "<row r=\"" + row + "\">";
        QStringList cells;
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const QByteArray reference = QByteArray(1, char('A' + c)) + row;
            // The last column is written as an inline string, so texts from both ways of storing a
            // cell pass through the same run.
            if (c == 6)
                sheetData += "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + texts.at(c) + "</t></is></c>";
            else
                sheetData += "<c r=\"" + reference + "\"><v>" + texts.at(c) + "</v></c>";
            cells << QString::fromUtf8(texts.at(c));
        }
        sheetData += "</row>";
        expected << cells;
    }
    // The archive is compared as one large result, so a text mixed up in any single cell fails the
    // test.
    expectSheet1(simpleWorkbook(sheetData).build(), true, expected);
}

void TstXlsxReader::xmlDocuments_data()
{
    // Each document replaces the entire sheet part, so these rows also control the declaration,
    // the encoding and whatever stands outside the root.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Rows>("rows");
    const auto ok = [](const char *name, const QByteArray &document, const Rows &rows) {
        QTest::newRow(name) << document << true << rows;
    };
    const auto bad = [](const char *name, const QByteArray &document) {
        QTest::newRow(name) << document << false << Rows();
    };
    // The shortest sheet with one cell. Row and cell carry no reference, so the text is expected
    // at row 1, column A.
    const auto cell = [](const QByteArray &inner) -> QByteArray {
        return "<worksheet><sheetData><row><c>" + inner + "</c></row></sheetData></worksheet>";
    };
    const auto text = [&cell](const QByteArray &t) -> QByteArray { return cell("<is><t>" + t + "</t></is>"); };

    ok("byte-order mark", "\xEF\xBB\xBF" + sheetXml(kSimpleRows), kSimpleResult);
    {
        // The declaration has to name the encoding actually used, so it is changed before the text
        // is turned into bytes.
        const QString document = QString::fromUtf8(sheetXml(kSimpleRows)).replace("UTF-8", "UTF-16");
        QByteArray little("\xFF\xFE");
        QByteArray big("\xFE\xFF");
        for (const QChar c : document) {
            // Written byte by byte, so the result does not depend on the byte order of the machine
            // running the test.
            little.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            big.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        ok("UTF-16LE", little, kSimpleResult);
        ok("UTF-16BE", big, kSimpleResult);
    }
    // The literal is split because C is also a hexadecimal digit and would otherwise be taken into
    // the escape for the degree sign.
    ok("Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + text("25\xB0" "C"), {{"25°C"}});
    bad("unknown encoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?>" + text("a"));
    // The bytes are really one per character, so following the declaration would pair them up
    // wrongly.
    bad("UTF-16 declared without byte-order mark", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + text("a"));
    // C3 announces a two-byte sequence, but 28 is not a continuation byte.
    bad("invalid UTF-8", text("\xC3\x28"));
    // Two bytes for the slash, which has a one-byte form; UTF-8 allows only the shortest.
    bad("overlong UTF-8", text("\xC0\xAF"));
    bad("UTF-8 surrogate", text("\xED\xA0\x80"));
    bad("U+FFFF", text("\xEF\xBF\xBF"));
    // The first two bytes of a three-byte character at the very end of the input, so the decoder
    // has to notice that the input ends inside a character.
    bad("truncated UTF-8", text("") + "\xE6\xB8");
    bad("control character", text("a\x01"));
    bad("reference to character 0", text("&#0;"));
    bad("reference past U+10FFFF", text("&#x110000;"));
    bad("reference without semicolon", text("a &amp b"));
    bad("empty character reference", text("&#x;"));
    // U+1F600 lies above U+FFFF and therefore needs two UTF-16 units in a QString.
    ok("character references", text("&#x1F600;&#20013;&lt;&gt;&apos;&quot;"), {{"😀中<>'\""}});
    // Both CR LF and a lone CR become LF, but a carriage return written as a character reference
    // is kept.
    ok("line ends normalised", text("a\r\nb\rc&#13;"), {{"a\nb\nc\r"}});
    ok("CDATA", cell("<v><![CDATA[1<2]]></v>"), {{"1<2"}});
    // The comment inside the value does not split it: 1 and 2 join to 12.
    ok("comments and processing instructions",
       "<?xml version=\"1.0\"?><!-- c --><?pi x?><worksheet><!-- c --><sheetData><row><?pi?><c><v>1<!--x-->2</v></c>"
       "</row></sheetData></worksheet><!-- end --><?pi?>\n",
       {{"12"}});
    ok("prefixed elements", "<s:worksheet xmlns:s=\"urn:s\"><s:sheetData><s:row><s:c><s:v>1</s:v></s:c></s:row>"
                            "</s:sheetData></s:worksheet>",
       {{"1"}});
    // &#66; is the letter B, so the reference has to be decoded before the column is worked out.
    // The index 0 refers to the shared string x that xmlDocuments() adds.
    ok("attribute quotes and references", "<worksheet><sheetData><row r='1'><c r=\"&#66;1\" t = 's'><v>0</v></c></row>"
                                          "</sheetData></worksheet>",
       {{"", "x"}});
    // Even a single space before the XML declaration makes it invalid.
    bad("declaration not at the start", " <?xml version=\"1.0\"?>" + text("a"));
    bad("declaration inside", "<worksheet><?xml version=\"1.0\"?></worksheet>");
    bad("text before the root", "x" + text("a"));
    bad("text after the root", text("a") + "x");
    bad("CDATA outside the root", text("a") + "<![CDATA[x]]>");
    bad("second root", text("a") + "<worksheet/>");
    bad("end tag mismatched", "<worksheet><sheetData></sheetdata></worksheet>");
    bad("element not closed", "<worksheet><sheetData>");
    bad("comment not closed", "<worksheet><!-- </worksheet>");
    bad("unquoted attribute", "<worksheet><sheetData><row r=1/></sheetData></worksheet>");
    bad("attribute repeated", "<worksheet><sheetData><row r=\"1\" r=\"1\"/></sheetData></worksheet>");
    bad("attribute with <", "<worksheet><sheetData><row x=\"<\"/></sheetData></worksheet>");
    bad("attributes not separated", "<worksheet><sheetData><row r=\"1\"x=\"2\"/></sheetData></worksheet>");
    bad("name starting with a digit", "<worksheet><1/></worksheet>");
    {
        // Names differ from a0 to a128, so the row fails for the number of attributes and not for
        // a repeated name.
        QByteArray many;
        for (int i = 0; i < 129; ++i)
            many += " a" + QByteArray::number(i) + "=\"\"";
        bad("129 attributes", "<worksheet><sheetData><row" + many + "/></sheetData></worksheet>");
        // Drops the last attribute, from its leading space to the end, which leaves exactly 128.
        many.chop(many.size() - many.lastIndexOf(' '));
        // The expected value is one empty row, since a row element without cells still counts as a
        // row.
        ok("128 attributes", "<worksheet><sheetData><row" + many + "/></sheetData></worksheet>", Rows{{}});
    }
    bad("empty part", "");
    bad("no root", "<?xml version=\"1.0\"?><!-- nothing -->");
}

void TstXlsxReader::xmlDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, valid);
    QFETCH(Rows, rows);
    ZipBuilder zip = simpleWorkbook();
    zip.entry(kSheetEntry) = ZipBuilder().stored(kSheetEntry, document);
    // Present for each document so that a cell of type s can be resolved. The other documents do
    // not use it.
    zip.stored(kSharedEntry, sharedXml({"<t>x</t>"}));
    expectSheet1(zip.build(), valid, rows);
}

void TstXlsxReader::sheetsInWorkbookOrder()
{
    ZipBuilder zip;
    zip.stored(kRelationsEntry, relationsXml(relation("rId1", "worksheets/sheet1.xml") + relation("rId2", "worksheets/sheet2.xml")));
    // Lists the second sheet first, so that neither the order of entries nor that of relationships
    // gives the right result by chance.
    zip.stored(kWorkbookEntry, workbookXml("<sheet name=\"二\" r:id=\"rId2\"/><sheet name=\"一\" r:id=\"rId1\"/>"));
    zip.stored(kSheetEntry, sheetXml("<row><c><v>1</v></c></row>"));
    zip.stored("xl/worksheets/sheet2.xml", sheetXml("<row><c><v>2</v></c></row>"));
    auto sheets = XlsxReader::parse(zip.build());
    QVERIFY(sheets);
    QCOMPARE(sheets->size(), 2);
    QCOMPARE(sheets->at(0).name, QStringLiteral("二"));
    QCOMPARE(sheets->at(0).rows, Rows({{"2"}}));
    QCOMPARE(sheets->at(1).name, QStringLiteral("一"));
    QCOMPARE(sheets->at(1).rows, Rows({{"1"}}));

    // One bad sheet fails the file, even after a good one.
    zip.entry("xl/worksheets/sheet1.xml") = ZipBuilder().stored(kSheetEntry, sheetXml("<row r=\"0\"/>"));
    QString error;
    sheets = XlsxReader::parse(zip.build(), &error);
    QVERIFY(!sheets);
    // The failing sheet is the second in workbook order. The good one before it is not returned
    // either.
    QCOMPARE(error, sheetError(QStringLiteral("一")));
}

void TstXlsxReader::errorUntouchedOnSuccess()
{
    QString error = QStringLiteral("before");
    QVERIFY(XlsxReader::parse(simpleWorkbook().build(), &error));
    QCOMPARE(error, QStringLiteral("before"));
    // Without an error pointer a failure must still be reported through the empty result alone.
    QVERIFY(!XlsxReader::parse(QByteArray()));
}

// ---- DEFLATE --------------------------------------------------------------------------------

void TstXlsxReader::inflateMatchesZlib_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("strategy");
#ifdef TMSL_TEST_ZLIB
    // The seed is fixed, so each run tests the same bytes and a failure can be repeated.
    QRandomGenerator random(20240611);
    // Left uninitialised because fillRange covers all of it: 70000 / 4 = 17500 words without
    // remainder. The size is more than the 65535 bytes a stored block can hold, so incompressible
    // data needs several blocks.
    QByteArray noise(70000, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QByteArray text;
    for (int row = 1; text.size() < 150000; ++row) {
        text += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) + "\" t=\"s\"><v>"
                + QByteArray::number(random.bounded(500)) + "</v></c><c r=\"B" + QByteArray::number(row) + "\"><v>"
                + QByteArray::number(random.generateDouble() * 1000, 'g', 17) + "</v></c></row>\n";
    }
    // Skewed bytes give long Huffman codes (past the one-look-up width).
    QByteArray skewed;
    // Half of the values give 'a', a quarter 'b' and so on, so rare letters get long codes.
    // Setting the top bit keeps the argument from being zero and the count at 31 or below.
    for (int i = 0; i < 60000; ++i)
        skewed += char(qCountTrailingZeroBits(random.generate() | 0x80000000u) + 'a');
    const std::array<std::pair<const char *, int>, 5> strategies = {{{"default", Z_DEFAULT_STRATEGY},
                                                                      {"filtered", Z_FILTERED},
                                                                      {"huffman", Z_HUFFMAN_ONLY},
                                                                      {"rle", Z_RLE},
                                                                      {"fixed", Z_FIXED}}};
    for (const auto &[name, strategy] : strategies) {
        // Level 0 stores without compressing, so stored blocks are covered along with the Huffman
        // ones.
        for (int level = 0; level <= 9; ++level) {
            QTest::addRow("text %s %d", name, level) << text << level << strategy;
            QTest::addRow("random %s %d", name, level) << noise << level << strategy;
            QTest::addRow("skewed %s %d", name, level) << skewed << level << strategy;
        }
        QTest::addRow("empty %s", name) << QByteArray() << 6 << strategy;
        QTest::addRow("one byte %s", name) << QByteArray("x") << 6 << strategy;
        QTest::addRow("long run %s", name) << QByteArray(100000, 'r') << 9 << strategy;
    }
#endif
}

void TstXlsxReader::inflateMatchesZlib()
{
#ifdef TMSL_TEST_ZLIB
    // The header was there at build time, but the library itself may still be missing at run time.
    if (!zlib().ok)
        QSKIP("zlib is not available");
    QFETCH(QByteArray, data);
    QFETCH(int, level);
    QFETCH(int, strategy);
    const QByteArray stream = rawDeflate(data, level, strategy);
    QVERIFY(!stream.isEmpty());
    const auto result = Deflate::inflate(stream, data.size());
    QVERIFY(result);
    QCOMPARE(*result, data);
    // The declared size is exact in both directions.
    QVERIFY(!Deflate::inflate(stream, data.size() + 1));
    // An empty input has no smaller size; subtracting 1 would pass a negative one.
    if (!data.isEmpty())
        QVERIFY(!Deflate::inflate(stream, data.size() - 1));
#else
    QSKIP("zlib.h is not available");
#endif
}

void TstXlsxReader::inflateHandMadeStreams_data()
{
    // zlibAgrees is false where zlib gives the opposite verdict on the same stream, so that the
    // comparison with it is left out.
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("zlibAgrees");

    const auto ok = [](const char *name, const QByteArray &stream, const QByteArray &output) {
        QTest::newRow(name) << stream << output.size() << true << output << true;
    };
    // The declared size should match what the stream would yield where that is known, so that the
    // size check does not hide the fault being tested.
    const auto bad = [](const char *name, const QByteArray &stream, qsizetype size, bool zlibAgrees = true) {
        QTest::newRow(name) << stream << size << false << QByteArray() << zlibAgrees;
    };
    ok("fixed literals", fixedStream("ab"), "ab");
    // Checks the bit writer against bytes written out by hand. Three header bits, 8 + 8 for the
    // letters and 7 for end-of-block make 26 bits, hence four bytes.
    QTest::newRow("fixed literals, golden bytes") << QByteArray::fromHex("4b4c0200") << qsizetype(2) << true
                                                  << QByteArray("ab") << true;
    // The match reaches into its own output: with distance 1 each copied byte is the one just
    // written, so the copy has to go forward byte by byte.
    ok("fixed match", fixedBlock({{'a'}, {257, 0}}), "aaaa"); // length 3, distance 1
    // 01 is a final stored block, 0300 the length 3, fcff its complement, and then the three bytes
    // follow.
    ok("stored block", QByteArray::fromHex("010300fcff616263"), "abc");
    // A stored block ends on a byte boundary, so a separately built stream can simply be appended.
    ok("empty stored block, then fixed", QByteArray::fromHex("000000ffff") + fixedStream("x"), "x");
    ok("empty output", QByteArray::fromHex("0300"), "");
    // The three low bits of 07 are the final flag and type 3, which is reserved.
    bad("block type 3", QByteArray::fromHex("07"), 0);
    bad("stored length not complemented", QByteArray::fromHex("01030000006162"), 3);
    bad("stored longer than the input", QByteArray::fromHex("010500faff6162"), 5);
    bad("stored longer than the output", QByteArray::fromHex("010300fcff616263"), 2);
    // The block takes 3 + 8 + 7 = 18 bits of three bytes. The six padding zeros then read as the
    // header of a stored block whose length is missing.
    bad("non-final block, then nothing", fixedStream("a", false), 1);
    // Header and letter take 11 of 16 bits. Five padding zeros remain, too few for the seven zeros
    // of end-of-block, so the padding cannot stand in for it.
    bad("no end-of-block before the input ends", fixedStream("a", true, false), 1);
    bad("trailing byte", fixedStream("ab") + '\0', 2);
    bad("output over the limit", fixedStream("abc"), 2);
    bad("output short of the declared size", fixedStream("ab"), 3);
    // Distance code 1 means two bytes back, but only one byte has been written.
    bad("distance too far back", fixedBlock({{'a'}, {257, 1}}), 4);
    // 286 and 287 have codes in the fixed table but no meaning, so the decoder must refuse the
    // symbol after decoding it. Distances 30 and 31 below are the same case.
    bad("fixed literal/length 286", fixedBlock({{286}}), 10);
    bad("fixed literal/length 287", fixedBlock({{287}}), 10);
    bad("fixed distance 30", fixedBlock({{'a'}, {257, 30}}), 4);
    bad("fixed distance 31", fixedBlock({{'a'}, {257, 31}}), 4);

    // Dynamic blocks.
    const QList<int> oneDistance = {1};
    const QList<int> small = smallLiterals();
    const QList<int> withMatch = matchLiterals();
    ok("dynamic literals", dynamicBlock(small, oneDistance, {{'c'}, {'a'}}), "ca");
    ok("single distance code of length 1", dynamicBlock(withMatch, oneDistance, {{'a'}, {257, 0}}), "aaaa");
    {
        QList<int> lit(257, 0);
        lit[256] = 1;
        ok("only end-of-block, one code of length 1", dynamicBlock(lit, {0}), "");
    }
    // One distance length of zero is how a block made only of literals says that it has no
    // distances.
    ok("no distances, single zero length", dynamicBlock(small, {0}, {{'b'}}), "b");
    bad("length without distance code", dynamicBlock(withMatch, {0}, {{'a'}, {257}}), 4);
    bad("all-zero distance code of two lengths", dynamicBlock(small, {0, 0}, {{'b'}}), 1, false);
    {
        // Thirty-two 5-bit codes are complete, so this decodes as long as 30 and 31 are not used.
        // The next row uses 30 and must fail.
        const QList<int> dist(32, 5);
        QTest::newRow("32 distance codes, 30 and 31 unused")
            << dynamicBlock(withMatch, dist, {{'a'}, {257, 0}}) << qsizetype(4) << true << QByteArray("aaaa") << false;
        bad("dynamic distance 30", dynamicBlock(withMatch, dist, {{'a'}, {257, 30}}), 4);
    }
    {
        QList<int> lit = small;
        // The added lengths are zero and leave the code itself complete, so only the announced
        // count, above the permitted 286, is at fault.
        lit.resize(287);
        bad("287 literal/length codes", dynamicBlock(lit, oneDistance), 0);
    }
    bad("code-length code incomplete", dynamicBlock(small, oneDistance, {}, {}, QList<int>(19, 5)), 0);
    {
        // Three 1-bit codes need 3/2 of the code space.
        QList<int> lengths(19, 0);
        lengths[0] = lengths[1] = lengths[2] = 1;
        bad("code-length code over-subscribed", dynamicBlock(small, oneDistance, {}, {}, lengths), 0);
        lengths.fill(0);
        lengths[2] = 1;
        // The allowance for a single 1-bit code does not extend to the code-length code, which has
        // to be complete.
        bad("code-length code of one length-1 code", dynamicBlock(small, oneDistance, {}, {{2}}, lengths), 0);
    }
    // Symbol 16 repeats the length before it, and at the start of the list there is none.
    bad("repeat without a previous length", dynamicBlock(small, oneDistance, {}, {{16, 0}}), 0);
    {
        // 97 zeros, 3 and three repeats of it ('a' to 'd'), 155 zeros, end-of-block 1 bit.
        QList<int> lit(257, 0);
        for (int c = 'a'; c <= 'd'; ++c)
            lit[c] = 3;
        lit[256] = 1;
        // Adds up to 97 + 1 + 3 + 138 + 17 + 1 = 257 literal lengths, where 138 is 11 + 127 and 17
        // is 11 + 6. The last item is the single distance length.
        const QList<LengthSymbol> sequence = {{18, 86}, {3}, {16, 0}, {18, 127}, {18, 6}, {1}, {1}};
        ok("repeat codes", dynamicBlock(lit, oneDistance, {{'a'}, {'d'}}, sequence), "ad");
    }
    // 257 + 1 = 258 lengths are announced, but two runs of 138 zeros already make 276.
    bad("repeat past the announced lengths", dynamicBlock(small, oneDistance, {}, {{18, 127}, {18, 127}, {17, 7}}), 0);
    {
        // Two 1-bit codes are complete, so the only fault is that the block could never end.
        QList<int> lit(257, 0);
        lit['a'] = lit['b'] = 1;
        bad("no end-of-block code", dynamicBlock(lit, oneDistance), 0);
        lit = small;
        // A fifth 2-bit code takes 5/4 of the space. Removing 'c' below leaves only 3/4 used.
        lit['d'] = 2;
        bad("literal code over-subscribed", dynamicBlock(lit, oneDistance), 0);
        lit = small;
        lit['c'] = 0;
        bad("literal code incomplete", dynamicBlock(lit, oneDistance), 0);
    }
    bad("distance code incomplete", dynamicBlock(small, {2, 2, 2}), 0);
    bad("distance code over-subscribed", dynamicBlock(small, {1, 1, 1}), 0);
    // The exception for a lone distance code covers length 1 only.
    bad("single distance code of length 2", dynamicBlock(small, {2}), 0);
    {
        // Codes of every length up to 15: 'a' to 'n' take 1 to 14 bits, 'o' and end-of-block 15.
        QList<int> lit(257, 0);
        // The lengths 1 to 14 and two codes of 15 fill the space exactly, and 15 is the longest
        // code DEFLATE has. The decoder must therefore resolve codes too long for a short table.
        for (int i = 0; i < 14; ++i)
            lit['a' + i] = i + 1;
        lit['o'] = 15;
        lit[256] = 15;
        ok("codes up to 15 bits", dynamicBlock(lit, oneDistance, {{'o'}, {'n'}, {'a'}, {'m'}, {'o'}}), "onamo");
    }
    {
        QList<int> lit(257, 0);
        lit[256] = 1;
        BitWriter w;
        dynamicHeader(w, true, lit, {0});
        // End-of-block is the only symbol and has the code 0, so a 1 matches nothing.
        w.code(1, 1); // the pattern the single code leaves free
        // Supplies enough further bits that the stream fails on the unassigned pattern and not
        // because the input ends.
        w.put(0, 16);
        bad("unassigned code", w.result(), 0);
    }
}

void TstXlsxReader::inflateHandMadeStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(qsizetype, size);
    QFETCH(bool, valid);
    QFETCH(QByteArray, output);
    QFETCH(bool, zlibAgrees);
    const auto result = Deflate::inflate(stream, size);
    // Compared before the content, since reading the value of an empty optional is not allowed.
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, output);
#ifdef TMSL_TEST_ZLIB
    // zlib refuses 31 and 32 distance codes and accepts an all-zero distance code of any length.
    if (zlib().ok && zlibAgrees)
        QCOMPARE(zlibAccepts(stream, size), valid);
#else
    Q_UNUSED(zlibAgrees);
#endif
}

// ---- limits ---------------------------------------------------------------------------------

void TstXlsxReader::sharedStringsExhaustItemBudget()
{
    if (!haveZlib())
        QSKIP("zlib is not available");
    QByteArray strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Uses up the item budget of 2097152 exactly. At five bytes each this is only about 10 MiB,
    // well below the extraction budget, so the two limits do not mix.
    strings += QByteArray("<si/>").repeated(2097152);
    strings += "</sst>";
    // The sheet needs just one more item, its only row. That it fails shows that strings and rows
    // draw on the same budget.
    ZipBuilder zip = simpleWorkbook("<row r=\"1\"/>");
    zip.deflated(kSharedEntry, strings);
    QString error;
    QVERIFY(!XlsxReader::parse(zip.build(), &error));
    QCOMPARE(error, sheetError(QStringLiteral("Sheet1")));

    // One string more than the budget fails the shared strings themselves.
    zip.entry(kSharedEntry) = ZipBuilder().deflated(kSharedEntry, strings.replace("</sst>", "<si/></sst>"));
    QVERIFY(!XlsxReader::parse(zip.build(), &error));
    QCOMPARE(error, kSharedError);
}

void TstXlsxReader::extractionBudgetSpansEntries()
{
    if (!haveZlib())
        QSKIP("zlib is not available");
    // Two sheets of 32 MiB + 1 byte each: the first fits the 64 MiB budget, the second is refused.
    QByteArray big = sheetXml(kSimpleRows);
    // Pads with spaces between two elements, where white space is harmless, so the sheet would
    // read normally if size were no matter. Two of them make 67108866 bytes, two over the budget.
    big.insert(big.indexOf("<sheetData>"), QByteArray(33554433 - big.size(), ' '));
    QCOMPARE(big.size(), 33554433);
    ZipBuilder zip;
    zip.stored(kRelationsEntry, relationsXml(relation("rId1", "worksheets/sheet1.xml") + relation("rId2", "worksheets/sheet2.xml")));
    zip.stored(kWorkbookEntry, workbookXml("<sheet name=\"A\" r:id=\"rId1\"/><sheet name=\"B\" r:id=\"rId2\"/>"));
    // Compressed, so the archive itself stays small and only the extracted size counts.
    zip.deflated(kSheetEntry, big);
    zip.deflated("xl/worksheets/sheet2.xml", big);
    QString error;
    QVERIFY(!XlsxReader::parse(zip.build(), &error));
    // The message names B, so A was extracted and read before the budget ran out.
    QCOMPARE(error, sheetError(QStringLiteral("B")));

    // The same entry twice counts twice.
    zip.entries.removeLast();
    // Both sheets now lead to the one remaining entry. Its size has to be charged at each
    // extraction, or the second sheet would be accepted.
    zip.entry(kRelationsEntry) = ZipBuilder().stored(
        kRelationsEntry, relationsXml(relation("rId1", "worksheets/sheet1.xml") + relation("rId2", "worksheets/sheet1.xml")));
    QVERIFY(!XlsxReader::parse(zip.build(), &error));
    QCOMPARE(error, sheetError(QStringLiteral("B")));
}

void TstXlsxReader::loadChecksFileSize()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sparse.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Exactly 128 MiB, the largest accepted size. resize() fills the file with zeros, so no end
    // record can be found in it.
    QVERIFY(file.resize(134217728));
    file.close();
    QString error;
    QVERIFY(!XlsxReader::load(path, &error));
    QCOMPARE(error, kArchiveError); // past the size check, then no archive

    // One byte more is refused by size alone. The message now carries the path, which tells this
    // case apart from the one above. QFile resizes a closed file by its name.
    QVERIFY(file.resize(134217729));
    QVERIFY(!XlsxReader::load(path, &error));
    QCOMPARE(error, QStringLiteral("无法读取 XLSX 文件 %1").arg(path));
}

void TstXlsxReader::loadReportsUnreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("缺少.xlsx"));
    QString error;
    QVERIFY(!XlsxReader::load(path, &error));
    // The same message as for a file that is too large: the file could not be read, whatever its
    // content.
    QCOMPARE(error, QStringLiteral("无法读取 XLSX 文件 %1").arg(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(simpleWorkbook().build());
    // Closing writes out buffered data; loading earlier could find an incomplete file.
    file.close();
    // The same path now loads, so the earlier failure came from the missing file and not from the
    // non-ASCII name.
    const auto sheets = XlsxReader::load(path, &error);
    QVERIFY(sheets);
    QCOMPARE(sheets->at(0).rows, kSimpleResult);
}

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// itself, so its meta-object code has to be compiled here too.
TMSL_TEST_GUILESS_MAIN(TstXlsxReader)
#include "tst_xlsx_reader.moc"
