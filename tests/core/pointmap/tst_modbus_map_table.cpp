/*
 * Checks how Modbus point tables are read and written: address notation, CSV splitting and
 * decoding, heading search, import, export and loading from disk. The import tests enter at three
 * levels: fromRows takes cells already split by readRows, parse takes CSV bytes, and load takes a
 * path to a text table or workbook. Two builder functions supply maps for the export and
 * round-trip tests, so changing one of their values affects several tests at once. The test class
 * holds no members, and files that tests write go into temporary directories, so the tests can run
 * in any order. Expected messages are compared as exact text, and rewording one in the importer
 * breaks tests here.
 */
#include "core/pointmap/modbus_map_table.h"

#include "tests/core/pointmap/modbus_map_issues.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using namespace tmsl;
using namespace tmsl::test;

namespace {

const QString kNeedColumns = QStringLiteral("点表需要名称列和地址列");
const QString kRowsOutside = QStringLiteral("数据起始行超出表格范围");

// The name is relative to the fixtures folder and carries its own subfolder, such as "xlsx/" or
// "modbus_map/".
QString mapFixturePath(const QString &name)
{
    return test::testDataDir(__FILE__) + QStringLiteral("/fixtures/") + name;
}

// Builds one expected line in the "index|field|message" shape compared with issueLines. The index
// counts points from 0 and skips blank rows, while the row counts table rows from 1 and includes
// headings and blank rows. A bad cell in the first data row under a heading row is therefore index
// 0, row 2.
QString rowFinding(qint64 index, int row, const QString &field)
{
    // The placeholder %2 occurs twice and one arg(field) call fills both. The row is passed last
    // because it belongs to %3, although it stands before the second %2 in the text.
    return QStringLiteral("%1|%2|点表第 %3 行的 %2 无效").arg(index).arg(field).arg(row);
}

QList<QStringList> rowsOf(const char *csv)
{
    return ModbusTable::readRows(QByteArray(csv));
}

ModbusTableOptions withBase(ModbusAddressBase base)
{
    ModbusTableOptions options;
    options.addressBase = base;
    return options;
}

// The two-point map whose export is committed as fixtures/modbus_map/two_points.csv.
ModbusMap twoPoints()
{
    // These values are tied to the committed CSV, which is compared byte by byte. The order of the
    // points matters too, since other tests address them by position: 0 is the temperature and 1
    // is the state.
    ModbusMap map;
    map.device.name = QStringLiteral("泵站");
    map.device.vendor = QStringLiteral("ACME");
    map.device.defaultSlave = 2;
    map.device.defaultRegOrder = QStringLiteral("小端(CD AB)");
    map.device.defaultPollMs = 100;
    map.device.maxGapRegisters = 4;
    ModbusMapPoint temperature;
    temperature.key = QStringLiteral("T1");
    temperature.name = QStringLiteral("温度");
    temperature.group = QStringLiteral("测量");
    temperature.address = 100;
    temperature.dataType = QStringLiteral("float32");
    temperature.scale = 0.1;
    temperature.decimals = 1;
    temperature.unit = QStringLiteral("℃");
    // The comma makes the export quote this cell; unquoted, it would split into two columns on the
    // way back.
    temperature.description = QStringLiteral("出口温度, 摄氏度");
    temperature.min = -50;
    ModbusMapPoint state;
    state.key = QStringLiteral("S1");
    state.name = QStringLiteral("状态");
    state.area = QStringLiteral("ir");
    // 43981 is 0xABCD. It has five digits and starts with 4, so in plain digits it could be
    // mistaken for a holding-register reference, although this point is an input register.
    state.address = 43981;
    state.enumTable = QStringLiteral("state");
    state.pollMs = 1000;
    state.defaultValue = 1;
    map.points = {temperature, state};
    // An enum table is stored as one text with a "value=label" entry on each line. Its map key
    // must match the enumTable name set on the point above.
    map.enums.insert(QStringLiteral("state"), QStringLiteral("0=停止\n1=运行"));
    return map;
}

// A map that uses every column, bits, own orders and write functions.
ModbusMap richMap()
{
    ModbusMap map = twoPoints();
    ModbusMapPoint bitPoint;
    // The blanks around the key must survive the round trip, so neither export nor import may trim
    // keys.
    bitPoint.key = QStringLiteral(" K3 ");
    // Quotes inside a cell have to be doubled on export, and the line break in this point's
    // description has to stay inside a quoted cell rather than start a new row.
    bitPoint.name = QStringLiteral("阀\"门\"");
    bitPoint.address = 7;
    // 15 is the highest bit of a 16-bit register; the address tests refuse 16.
    bitPoint.bit = 15;
    bitPoint.dataType = QStringLiteral("bool");
    bitPoint.access = ModbusAccess::RW;
    bitPoint.writeFunction = 6;
    bitPoint.description = QStringLiteral("第一行\n第二行");
    ModbusMapPoint coil;
    coil.key = QStringLiteral("C4");
    coil.name = QStringLiteral("复位");
    coil.area = QStringLiteral("co");
    // 65535 is the last address of the 16-bit Modbus range, so any shift by one during export or
    // import would show up here.
    coil.address = 65535;
    coil.dataType = QStringLiteral("bool");
    coil.access = ModbusAccess::W;
    // In Modbus, function 5 writes a single coil, 6 a single register and 16 several registers.
    // The codes chosen in this map fit the areas and widths of their points: 16 goes with the
    // four-register float64 below.
    coil.writeFunction = 5;
    ModbusMapPoint wide;
    wide.key = QStringLiteral("E5");
    wide.name = QStringLiteral("能耗");
    wide.address = 200;
    wide.dataType = QStringLiteral("float64");
    wide.regOrder = QStringLiteral("大端字节交换(BA DC)");
    // Neither 1e-7 nor -273.15 has an exact binary form, so they come back equal only if the
    // export prints enough digits.
    wide.scale = 1e-7;
    wide.offset = -273.15;
    wide.max = 1e20;
    wide.enumTable = QStringLiteral("mode");
    wide.pollMs = 20;
    wide.access = ModbusAccess::RW;
    wide.writeFunction = 16;
    map.points << bitPoint << coil << wide;
    map.enums.insert(QStringLiteral("mode"), QStringLiteral("0=自动|#00FF00\n1=手动"));
    return map;
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name with
// "_data" appended, where there is one. A type given to addColumn must be the type used in QFETCH,
// and the values streamed into newRow must follow the column order. This is why enum values travel
// as int and are cast back in the test body.
class TstModbusMapTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- address notation

    void addressNotation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("result"); // "area address bit", empty for none
        // The base is stored as int so that the table needs no metatype for the enum.
        const int autoBase = int(ModbusAddressBase::Auto);
        const int zero = int(ModbusAddressBase::ZeroBased);
        const int one = int(ModbusAddressBase::OneBased);
        const int modicon = int(ModbusAddressBase::Modicon);
        // Wraps the conversions so that the rows below stay readable. The literals go through
        // fromUtf8 because some area names are Chinese, and an empty literal in the last place
        // means that the notation must be refused.
        const auto row = [](const char *name, const char *address, const char *area, int base, const char *result) {
            QTest::newRow(name) << QString::fromUtf8(address) << QString::fromUtf8(area) << base << QString::fromUtf8(result);
        };
        // Auto and Modicon read a five- or six-digit number as a reference: the first digit names
        // the area and the rest counts from 1. So 40001 is holding register 0001 - 1 = 0.
        // ZeroBased takes the same digits literally as 40001, and OneBased takes them as 40001 - 1
        // = 40000.
        row("40001 auto", "40001", "", autoBase, "hr 0 -1");
        row("400001 auto", "400001", "", autoBase, "hr 0 -1");
        row("40001 zero", "40001", "", zero, "hr 40001 -1");
        row("40001 one", "40001", "", one, "hr 40000 -1");
        row("40001 modicon", "40001", "", modicon, "hr 0 -1");
        // A leading 1 selects discrete inputs: 2345 - 1 = 2344. In the same way 3 selects input
        // registers and 0 selects coils.
        row("12345 auto", "12345", "", autoBase, "di 2344 -1");
        row("30010 auto", "30010", "", autoBase, "ir 9 -1");
        row("00001 auto", "00001", "", autoBase, "co 0 -1");
        // The digit 2 names no area. Auto then falls back to a plain holding-register address,
        // while Modicon has no such fallback and refuses it.
        row("20001 auto", "20001", "", autoBase, "hr 20001 -1");
        row("20001 modicon", "20001", "", modicon, "");
        row("1234 modicon", "1234", "", modicon, "");
        // Reference numbers start at 1, so 40000 would lead to address -1. Auto does not fall back
        // to a plain address here, even though 40000 would fit into 16 bits.
        row("40000 auto", "40000", "", autoBase, "");
        row("4X0000 auto", "4X0000", "", autoBase, "");
        row("100 one", "100", "", one, "hr 99 -1");
        // With a letter prefix the number is taken as it stands under Auto. With the 4X form below
        // it is a reference counted from 1, so 4X0001 gives 0, unless ZeroBased is set, where it
        // gives 1.
        row("HR100 auto", "HR100", "", autoBase, "hr 100 -1");
        row("hr 100 auto", "hr 100", "", autoBase, "hr 100 -1");
        row("4X0001 auto", "4X0001", "", autoBase, "hr 0 -1");
        row("4x0001 zero", "4x0001", "", zero, "hr 1 -1");
        row("3X0002 modicon", "3X0002", "", modicon, "ir 1 -1");
        // Hexadecimal numbers are plain addresses and never references: 0x1A and 1AH are both 26,
        // and even Modicon reads 10h as 16. OneBased still subtracts one, so 0X10 becomes 15.
        row("0x1A auto", "0x1A", "", autoBase, "hr 26 -1");
        row("1AH auto", "1AH", "", autoBase, "hr 26 -1");
        row("10h modicon", "10h", "", modicon, "hr 16 -1");
        row("0X10 one", "0X10", "", one, "hr 15 -1");
        // The bit suffix is split off before the number is interpreted, so 40001.3 is still a
        // reference and gives register 0, bit 3. A dot, a colon and ".BIT" in either letter case
        // all introduce the bit.
        row("40001.3 auto", "40001.3", "", autoBase, "hr 0 3");
        row("100.BIT15 auto", "100.BIT15", "", autoBase, "hr 100 15");
        row("100.bit2 lower", "100.bit2", "", autoBase, "hr 100 2");
        row("IR5:2 auto", "IR5:2", "", autoBase, "ir 5 2");
        // Bits run from 0 to 15, so 16 is refused after a colon as well as after a dot.
        row("100:16", "100:16", "", autoBase, "");
        row("1.16", "1.16", "", autoBase, "");
        row("bit too long", "1.99999999999", "", autoBase, "");
        // Coils and discrete inputs are single bits already, so a bit suffix is refused there
        // whether the area comes from the area text or from the prefix.
        row("100.5 coil", "100.5", "coil", autoBase, "");
        row("DI5.2", "DI5.2", "", autoBase, "");
        // Area texts may be function codes: 04 reads input registers and 2 reads discrete inputs.
        // Code 15 writes coils and is not accepted as an area.
        row("100 FC 04 zero", "100", "FC 04", zero, "ir 100 -1");
        row("5 fc15", "5", "fc15", autoBase, "");
        // When both the address and the area text name an area, the two must agree. Area 4 is read
        // as function code 4, input registers, and so contradicts the holding register in 40001,
        // whereas 03 agrees with it.
        row("HR100 ir", "HR100", "ir", zero, "");
        row("40001 area 4", "40001", "4", autoBase, "");
        row("40001 area 03", "40001", "03", autoBase, "hr 0 -1");
        row("5 holding register", "5", " Holding Register ", autoBase, "hr 5 -1");
        row("5 保持寄存器", "5", "保持寄存器", autoBase, "hr 5 -1");
        row("5 线圈", "5", "线圈", autoBase, "co 5 -1");
        row("5 fc 2", "5", "fc 2", autoBase, "di 5 -1");
        row("5 holding registers", "5", "holding registers", autoBase, "");
        row("5 0x03", "5", "0x03", autoBase, "");
        // The upper limit applies to the address after the base has been removed: 65536 counted
        // from one is 65535 and passes, while 65537 gives 65536 and fails. At the lower end, 0
        // counted from one would be -1.
        row("65536 one", "65536", "", one, "hr 65535 -1");
        row("65537 one", "65537", "", one, "");
        row("0 one", "0", "", one, "");
        // The six-digit form reaches the whole range: 65536 - 1 = 65535. The five-digit 99999
        // names no area, and as a plain address it exceeds 65535.
        row("465536 auto", "465536", "", autoBase, "hr 65535 -1");
        row("99999 auto", "99999", "", autoBase, "");
        // This value needs 33 bits, so cutting it to 32 bits would wrongly turn it into address 0.
        row("huge hex", "0x100000000", "", zero, "");
        row("empty", "", "", autoBase, "");
        row("-1", "-1", "", autoBase, "");
        row("+1", "+1", "", zero, "");
        row("HR alone", "HR", "", zero, "");
        row("inner blank", "1 0", "", zero, "");
        row("0x alone", "0x", "", zero, "");
    }
    void addressNotation()
    {
        QFETCH(QString, address);
        QFETCH(QString, area);
        QFETCH(int, base);
        QFETCH(QString, result);
        // A refused address yields no value. It is shown as an empty string, which compares equal
        // to the empty expected result, so one comparison covers both outcomes.
        const std::optional<ModbusMapAddress> parsed = parseModbusMapAddress(address, area, ModbusAddressBase(base));
        const QString text = parsed ? QStringLiteral("%1 %2 %3").arg(parsed->area).arg(parsed->address).arg(parsed->bit)
                                    : QString();
        QCOMPARE(text, result);
    }

    void addressPreview_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("preview");
        QTest::newRow("register") << QStringLiteral("hr") << 100 << -1 << QStringLiteral("HR 100 (0x0064)");
        QTest::newRow("input") << QStringLiteral("ir") << 9 << -1 << QStringLiteral("IR 9 (0x0009)");
        // The hexadecimal part has four lower-case digits, padded with zeros, although the area is
        // printed in capitals. When a bit is given, ".bit" takes the place of the hexadecimal
        // part.
        QTest::newRow("hex letters") << QStringLiteral("hr") << 43981 << -1 << QStringLiteral("HR 43981 (0xabcd)");
        QTest::newRow("zero") << QStringLiteral("co") << 0 << -1 << QStringLiteral("CO 0 (0x0000)");
        QTest::newRow("bit") << QStringLiteral("hr") << 100 << 3 << QStringLiteral("HR 100.3");
    }
    void addressPreview()
    {
        QFETCH(QString, area);
        QFETCH(int, address);
        QFETCH(int, bit);
        QFETCH(QString, preview);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braced list at its commas and pass too many arguments to QCOMPARE.
        QCOMPARE((ModbusMapAddress{area, address, bit}.preview()), preview);
    }

    void addressPreviewOfParsedReference()
    {
        // The preview shows the converted zero-based address and not the typed reference, so 40001
        // appears as HR 0.
        QCOMPARE(parseModbusMapAddress(u"40001", u"", ModbusAddressBase::Auto)->preview(), QStringLiteral("HR 0 (0x0000)"));
        QCOMPARE(parseModbusMapAddress(u"40001.3", u"", ModbusAddressBase::Auto)->preview(), QStringLiteral("HR 0.3"));
    }

    // ---- rows

    void readRowsSplits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("empty") << QByteArray() << QList<QStringList>();
        // Broken quoting rejects the whole input instead of returning the rows read so far. This
        // holds for a quote left open, for text after a closing quote and for a quote that follows
        // a blank; a cell may open a quote only as its first character.
        QTest::newRow("unclosed quote") << QByteArray("a,\"b\n") << QList<QStringList>();
        QTest::newRow("text after closing quote") << QByteArray("\"a\"b;c\td\n") << QList<QStringList>();
        QTest::newRow("quote after a blank") << QByteArray("a, \"b\"") << QList<QStringList>();
        QTest::newRow("quote at cell start") << QByteArray("a,\"b\"") << QList<QStringList>{{"a", "b"}};
        // The line end after the last row adds no row, but one more line end does, as a row with a
        // single empty cell. Keeping that row keeps row numbers in messages in step with the
        // table.
        QTest::newRow("three CRLF lines") << QByteArray("a,b\r\nc,d\r\ne,f\r\n")
                                          << QList<QStringList>{{"a", "b"}, {"c", "d"}, {"e", "f"}};
        QTest::newRow("extra empty line") << QByteArray("a,b\r\nc,d\r\ne,f\r\n\r\n")
                                          << QList<QStringList>{{"a", "b"}, {"c", "d"}, {"e", "f"}, {""}};
        QTest::newRow("lone CR and no last line end") << QByteArray("a,b\rc,d")
                                                      << QList<QStringList>{{"a", "b"}, {"c", "d"}};
        // A delimiter at the end of a line opens one more cell, which is empty.
        QTest::newRow("trailing delimiter") << QByteArray("a,b,\n") << QList<QStringList>{{"a", "b", ""}};
        QTest::newRow("quoted delimiter and line end")
            << QByteArray("Name,Desc\r\n\"A\",\"x,\r\n\"\"y\"\"\"\r\nB,z\r\n")
            << QList<QStringList>{{"Name", "Desc"}, {"A", "x,\r\n\"y\""}, {"B", "z"}};
        QTest::newRow("blanks kept") << QByteArray(" a , b ") << QList<QStringList>{{" a ", " b "}};
        // The UTF-8 mark must be removed, or the first heading would not be recognised as "Name".
        // In the literal, the hex escape ends at N because N is no hex digit; a text starting with
        // A to F would have to be a separate literal.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFName,Address\nA,1")
                                         << QList<QStringList>{{"Name", "Address"}, {"A", "1"}};
        // The delimiter that yields known headings wins. Splitting at commas would give
        // "Name;Address;Unit" and "Remark", while semicolons give Name and Address, so the comma
        // stays inside the third cell.
        QTest::newRow("semicolons with headings")
            << QByteArray("Name;Address;Unit,Remark\nA;1;V,x\n")
            << QList<QStringList>{{"Name", "Address", "Unit,Remark"}, {"A", "1", "V,x"}};
        QTest::newRow("tabs with headings") << QByteArray("Name\tAddress\tUnit,Remark\nA\t1\tV,x\n")
                                            << QList<QStringList>{{"Name", "Address", "Unit,Remark"}, {"A", "1", "V,x"}};
        // Without headings the delimiter with the widest row wins: semicolons give three cells in
        // the first row, commas at most two. On a tie, as in the next case, the comma is preferred
        // to the semicolon.
        QTest::newRow("widest row without headings")
            << QByteArray("1;2;3\n4,5\n") << QList<QStringList>{{"1", "2", "3"}, {"4,5"}};
        QTest::newRow("tie goes to the earlier delimiter") << QByteArray("1,2;3\n")
                                                           << QList<QStringList>{{"1", "2;3"}};
    }
    void readRowsSplits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(ModbusTable::readRows(bytes), rows);
    }

    void readRowsDecodesGbk()
    {
        // The bytes are GBK and not UTF-8, so the comparisons below succeed only if readRows
        // detects the encoding without being told.
        const QList<QStringList> rows = ModbusTable::readRows(fileBytes(mapFixturePath(QStringLiteral("modbus_map/gbk_points.csv"))));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), (QStringList{"名称", "地址", "数据类型", "单位", "备注"}));
        QCOMPARE(rows.at(2), (QStringList{"压力", "40003", "int16", "kPa", "泵后, 管道"}));
        QCOMPARE(ModbusTable::headerRow(rows), 0);
    }

    // ---- headings

    void headerRowSearch_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<qint64>("header");
        QTest::newRow("Name and Reg") << QByteArray("title\nName,Reg\nA,1\n") << qint64(1);
        // A heading row needs both a name and an address column. Headings must match in full apart
        // from letter case and surrounding blanks, so an added unit in parentheses is enough to
        // miss the address.
        QTest::newRow("one heading only") << QByteArray("Name,Whatever\nA,1\n") << qint64(-1);
        QTest::newRow("heading with unit") << QByteArray("名称,地址(十进制)\nA,1\n") << qint64(-1);
        QTest::newRow("case and blanks") << QByteArray(" NAME , reG \nA,1\n") << qint64(0);
        QByteArray tenth;
        // Each pass adds one row with text and one row of empty cells. After nine passes there are
        // 18 rows but only nine that count, so the headings stand at index 18 and are still the
        // tenth non-blank row.
        for (int i = 0; i < 9; ++i)
            tenth += "x\n,\n";
        QTest::newRow("tenth non-blank row") << tenth + "名称,地址\n" << qint64(18);
        QByteArray eleventh;
        // Ten rows with text use up the search, and the headings behind them are no longer looked
        // at.
        for (int i = 0; i < 10; ++i)
            eleventh += "x\n";
        QTest::newRow("eleventh non-blank row") << eleventh + "名称,地址\n" << qint64(-1);
    }
    void headerRowSearch()
    {
        QFETCH(QByteArray, csv);
        QFETCH(qint64, header);
        QCOMPARE(ModbusTable::headerRow(ModbusTable::readRows(csv)), header);
    }

    void headingsChooseColumns_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("address");
        QTest::addColumn<double>("offset");
        QTest::newRow("Name and Reg") << QByteArray("Name,Reg\nA,7\n") << QStringLiteral("A") << 7 << 0.0;
        // When two headings mean the same field, the leftmost column is used, whichever wording it
        // has.
        QTest::newRow("leftmost of 名称 and Tag") << QByteArray("名称,Tag,地址\nA,B,1\n") << QStringLiteral("A") << 1 << 0.0;
        QTest::newRow("Tag before 名称") << QByteArray("Tag,名称,地址\nA,B,1\n") << QStringLiteral("A") << 1 << 0.0;
        // "Offset" has two meanings. It is the address if no other column supplies one, and the
        // scaling offset if there is an address column, on either side. With two such columns the
        // first becomes the address and the second the offset. An explicit 偏移 column takes the
        // offset, and the 9 under "Offset" is then ignored.
        QTest::newRow("Offset alone is the address") << QByteArray("Name,Offset\nA,5\n") << QStringLiteral("A") << 5 << 0.0;
        QTest::newRow("Offset beside Address") << QByteArray("Name,Address,Offset\nA,5,2.5\n") << QStringLiteral("A") << 5 << 2.5;
        QTest::newRow("Offset before Address") << QByteArray("Offset,Name,Address\n2.5,A,5\n") << QStringLiteral("A") << 5 << 2.5;
        QTest::newRow("偏移 takes the offset") << QByteArray("Name,Address,偏移,Offset\nA,5,1.5,9\n") << QStringLiteral("A") << 5 << 1.5;
        QTest::newRow("two Offset columns") << QByteArray("Name,OFFSET,offset\nA,5,3\n") << QStringLiteral("A") << 5 << 3.0;
    }
    void headingsChooseColumns()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, name);
        QFETCH(int, address);
        QFETCH(double, offset);
        QString error;
        // ZeroBased keeps the numbers as written, so the result depends on the choice of column
        // alone.
        const auto map = ModbusTable::parse(csv, withBase(ModbusAddressBase::ZeroBased), &error);
        QVERIFY2(map, qPrintable(error));
        QCOMPARE(map->points.size(), 1);
        QCOMPARE(map->points.at(0).name, name);
        QCOMPARE(map->points.at(0).address, address);
        QCOMPARE(map->points.at(0).offset, offset);
    }

    // ---- export

    void csvExportMatchesGolden()
    {
        const QByteArray expected = fileBytes(mapFixturePath(QStringLiteral("modbus_map/two_points.csv")));
        // Without this check, a missing fixture would show up as a confusing content mismatch
        // instead of an empty file.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(twoPoints().toCsv(), expected);
    }

    void csvExportOfMapWithoutPoints()
    {
        const QByteArray header = "\xEF\xBB\xBFkey,name,address,area,dataType,bit,regOrder,scale,offset,unit,access,group,"
                                  "defaultValue,description,enumTable,writeFunction,decimals,min,max,pollMs,deviceName,"
                                  "vendor,defaultSlave,defaultRegOrder,defaultPollMs,maxGapRegisters,enumDefinitions\r\n";
        // A map without points still gets one row, because device settings and enum definitions
        // have no other place in the table. The point cells stay empty and the device cells hold
        // the defaults: slave 1, order AB CD, poll 0 and gap 8.
        QCOMPARE(ModbusMap().toCsv(), header + ",,,,,,,,,,,,,,,,,,,,,,1,AB CD,0,8,\r\n");
        ModbusMap withTable;
        withTable.enums.insert(QStringLiteral("t"), QStringLiteral("0=a"));
        // The enum tables form one JSON object in the last cell. Its quotes are doubled for CSV,
        // so the cell reads {"t":"0=a"} once it is parsed.
        QCOMPARE(withTable.toCsv(), header + ",,,,,,,,,,,,,,,,,,,,,,1,AB CD,0,8,\"{\"\"t\"\":\"\"0=a\"\"}\"\r\n");
    }

    void csvNumbersUseSeventeenDigits()
    {
        ModbusMap map = twoPoints();
        map.points[1].defaultValue = 1e20;
        // Seventeen significant digits are enough to restore any double exactly. The price is that
        // 1e-5 prints as 1.0000000000000001e-05.
        map.points[0].offset = 1e-5;
        const QList<QStringList> rows = ModbusTable::readRows(map.toCsv());
        // Row 0 holds the headings, so row 2 is the second point. Cells are counted from 0 in the
        // exported order: 12 is defaultValue and 8 is offset.
        QCOMPARE(rows.at(2).at(12), QStringLiteral("1e+20"));
        QCOMPARE(rows.at(1).at(8), QStringLiteral("1.0000000000000001e-05"));
    }

    void saveCsvWritesTheExport()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("points.csv"));
        QString error;
        QVERIFY2(twoPoints().saveCsv(path, &error), qPrintable(error));
        QCOMPARE(fileBytes(path), twoPoints().toCsv());
    }

    // ---- round trips

    void exportThenImport_data()
    {
        QTest::addColumn<int>("base");
        QTest::newRow("auto") << int(ModbusAddressBase::Auto);
        // One-based import has its own test because it shifts every address. For the three bases
        // here the export must use a notation that they all read alike: Modicon refuses a plain
        // number such as 1234, and Auto would take a plain 43981 for a holding-register reference.
        QTest::newRow("zero based") << int(ModbusAddressBase::ZeroBased);
        QTest::newRow("modicon") << int(ModbusAddressBase::Modicon);
    }
    void exportThenImport()
    {
        QFETCH(int, base);
        const ModbusMap map = richMap();
        // Makes sure that the sample map is valid in itself, so that a later failure points at the
        // export or the import.
        QVERIFY(map.validate());
        QString error;
        const auto back = ModbusTable::parse(map.toCsv(), withBase(ModbusAddressBase(base)), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->device, map.device);
        QCOMPARE(back->enums, map.enums);
        QCOMPARE(back->points.size(), map.points.size());
        for (qsizetype i = 0; i < map.points.size(); ++i)
            QCOMPARE(back->points.at(i), map.points.at(i));
        QCOMPARE(*back, map);

        // The single row of an empty map must be recognised as device settings and must not come
        // back as a nameless point.
        const auto empty = ModbusTable::parse(ModbusMap().toCsv(), withBase(ModbusAddressBase(base)), &error);
        QVERIFY2(empty, qPrintable(error));
        QCOMPARE(*empty, ModbusMap());
    }

    void exportThenImportOneBased()
    {
        ModbusMap map = twoPoints();
        // The export has to happen before the loop below changes the map. Reading with OneBased
        // then subtracts one from each address, so 100 becomes 99 and 43981 becomes 43980.
        const auto back = ModbusTable::parse(map.toCsv(), withBase(ModbusAddressBase::OneBased));
        QVERIFY(back);
        for (ModbusMapPoint &point : map.points)
            point.address -= 1;
        QCOMPARE(*back, map);
    }

    // ---- import

    void importNameAndAddressOnly()
    {
        // The empty line and the line with only blanks in its cells are skipped, leaving two
        // points. The key is taken from the name when there is no key column, and without an
        // access column a point is read-only.
        const auto map = ModbusTable::parse("Name,Reg\nA,40001\n\n  ,  \nB,30003\n", ModbusTableOptions());
        QVERIFY(map);
        QCOMPARE(map->points.size(), 2);
        QCOMPARE(map->points.at(0).key, QStringLiteral("A"));
        QCOMPARE(map->points.at(0).area, QStringLiteral("hr"));
        QCOMPARE(map->points.at(0).address, 0);
        QCOMPARE(map->points.at(1).area, QStringLiteral("ir"));
        QCOMPARE(map->points.at(1).address, 2);
        QCOMPARE(map->points.at(1).access, ModbusAccess::R);
    }

    void importFailsWithoutTheNeededColumns_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("index");
        // A negative index removes a column that the headings would have supplied; any negative
        // number does, as the -3 below shows.
        QTest::newRow("name mapped away") << QByteArray("Name,Address\nA,1\n") << QStringLiteral("name") << -1;
        QTest::newRow("address mapped away") << QByteArray("Name,Address\nA,1\n") << QStringLiteral("address") << -3;
        QTest::newRow("no header") << QByteArray("A,1\n") << QString() << 0;
        QTest::newRow("no address column") << QByteArray("Name,Unit\nA,V\n") << QString() << 0;
    }
    void importFailsWithoutTheNeededColumns()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, column);
        QFETCH(int, index);
        ModbusTableOptions options;
        // An empty column name means that the case changes no mapping and relies on the headings
        // alone.
        if (!column.isEmpty())
            options.columns.insert(column, index);
        QString error;
        QList<ModbusMapIssue> issues{{4, QStringLiteral("old"), QStringLiteral("old")}};
        QVERIFY(!ModbusTable::fromRows(ModbusTable::readRows(csv), options, &error, &issues));
        QCOMPARE(error, kNeedColumns);
        // The missing columns are noticed before any row is read, so the caller's list keeps its
        // old entry.
        QCOMPARE(issues.size(), 1);
    }

    void importFirstDataRow()
    {
        const QList<QStringList> rows = rowsOf("Name,Address\nA,1\nB,2\n");
        ModbusTableOptions options;
        // firstDataRow counts from 0 and includes the heading row. There are three rows, so 3
        // points just past the end and is accepted as a table without data, while 4 is outside.
        options.firstDataRow = 3;
        const auto none = ModbusTable::fromRows(rows, options);
        QVERIFY(none);
        QVERIFY(none->points.isEmpty());
        QString error;
        options.firstDataRow = 4;
        QVERIFY(!ModbusTable::fromRows(rows, options, &error));
        QCOMPARE(error, kRowsOutside);
        options.firstDataRow = -1;
        // Cleared so that the next comparison cannot pass on the message left by the previous
        // call.
        error.clear();
        QVERIFY(!ModbusTable::fromRows(rows, options, &error));
        QCOMPARE(error, kRowsOutside);
        // Index 2 is the row of B, so the row of A is skipped and one point remains.
        options.firstDataRow = 2;
        QCOMPARE(ModbusTable::fromRows(rows, options)->points.size(), 1);
    }

    void importMappedColumnsWithoutHeader()
    {
        ModbusTableOptions options;
        options.columns.insert(QStringLiteral("name"), 0);
        options.columns.insert(QStringLiteral("address"), 1);
        // Column 7 does not exist in these two-cell rows. A mapped column beyond the end of a row
        // counts as an empty cell and is no error. As no heading row is found, both rows are data.
        options.columns.insert(QStringLiteral("unit"), 7);
        const auto map = ModbusTable::fromRows(rowsOf("A,1\nB,2\n"), options);
        QVERIFY(map);
        QCOMPARE(map->points.size(), 2);
        QCOMPARE(map->points.at(0).address, 1);
        QCOMPARE(map->points.at(1).name, QStringLiteral("B"));
    }

    void importReferenceNumberByBase()
    {
        QCOMPARE(ModbusTable::parse("Name,Address\nA,40001\n", withBase(ModbusAddressBase::Auto))->points.at(0).address, 0);
        QCOMPARE(ModbusTable::parse("Name,Address\nA,40001\n", withBase(ModbusAddressBase::ZeroBased))->points.at(0).address,
                 40001);
    }

    void importRecordsCellFindings_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("scaleMode");
        QTest::addColumn<QStringList>("findings");
        QTest::newRow("bad address") << QByteArray("Name,Address\nA,1\nB,x\n") << 0
                                     << QStringList{rowFinding(1, 3, QStringLiteral("address"))};
        // The address says bit 3 and the cell says bit 5. The conflict is reported against the bit
        // field and not against the address.
        QTest::newRow("bit cell differs") << QByteArray("Name,Address,Bit\nA,100.3,5\n") << 0
                                          << QStringList{rowFinding(0, 2, QStringLiteral("bit"))};
        QTest::newRow("bit cell x") << QByteArray("Name,Address,Bit\nA,100,x\n") << 0
                                    << QStringList{rowFinding(0, 2, QStringLiteral("bit"))};
        // In scale mode 1 the cell is a divisor, so 0 is not usable.
        QTest::newRow("divisor 0") << QByteArray("Name,Address,Scale\nA,1,0\n") << 1
                                   << QStringList{rowFinding(0, 2, QStringLiteral("scale"))};
        QTest::newRow("decimal comma") << QByteArray("Name,Address,Scale\nA,1,\"1,5\"\n") << 0
                                       << QStringList{rowFinding(0, 2, QStringLiteral("scale"))};
        QTest::newRow("inf") << QByteArray("Name,Address,Scale\nA,1,inf\n") << 0
                             << QStringList{rowFinding(0, 2, QStringLiteral("scale"))};
        // 1e999 is beyond the range of a double. Like "inf", it is reported and not stored as
        // infinity.
        QTest::newRow("overflow") << QByteArray("Name,Address,默认值\nA,1,1e999\n") << 0
                                  << QStringList{rowFinding(0, 2, QStringLiteral("defaultValue"))};
        QTest::newRow("full-width colon") << QByteArray("Name,Address,枚举\nA,1,0：停止\n") << 0
                                          << QStringList{rowFinding(0, 2, QStringLiteral("enum"))};
        QTest::newRow("repeated enum value") << QByteArray("Name,Address,枚举\nA,1,0=a;0=b\n") << 0
                                             << QStringList{rowFinding(0, 2, QStringLiteral("enum"))};
        // The inline enum of the first row creates a table named after its key, "pump". The second
        // row refers to the same table but brings different entries, so the finding belongs to the
        // second row.
        QTest::newRow("conflicting enum table")
            << QByteArray("key,Name,Address,enumTable,枚举\npump,A,1,,0=停止，1=运行\nB,B,2,pump,0=关\n") << 0
            << QStringList{rowFinding(1, 3, QStringLiteral("enumTable"))};
        // The key " p" would become the name of the new enum table, and a table name with
        // surrounding blanks is refused.
        QTest::newRow("enum table with blanks") << QByteArray("key,Name,Address,枚举\n p,A,1,0=a\n") << 0
                                                << QStringList{rowFinding(0, 2, QStringLiteral("enumTable"))};
        // Findings come row by row, and address comes before min within the row. The blank third
        // row counts for the table row but not for the point index, so C is index 2 in row 5, and
        // the valid B adds nothing.
        QTest::newRow("several rows") << QByteArray("Name,Address,Unit,Min\nA,HR,V,x\n\nB,2,V,1\nC,3,,y\n") << 0
                                      << QStringList{rowFinding(0, 2, QStringLiteral("address")),
                                                     rowFinding(0, 2, QStringLiteral("min")),
                                                     rowFinding(2, 5, QStringLiteral("min"))};
    }
    void importRecordsCellFindings()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, scaleMode);
        QFETCH(QStringList, findings);
        ModbusTableOptions options;
        options.scaleMode = scaleMode;
        // The stale entry must be gone afterwards: once rows are read, the list is replaced and
        // not extended.
        QList<ModbusMapIssue> issues{{7, QStringLiteral("old"), QStringLiteral("old")}};
        // With a list the import goes on past bad cells and still returns a map. No error text is
        // requested, hence the null pointer.
        const auto map = ModbusTable::fromRows(ModbusTable::readRows(csv), options, nullptr, &issues);
        QVERIFY(map);
        QCOMPARE(issueLines(issues), findings);
        // The map's own checks pass over every point named here.
        QCOMPARE(issueLines(map->diagnose(issues)), findings);

        // Without a list the first finding ends the import.
        QString error;
        QVERIFY(!ModbusTable::parse(csv, options, &error));
        QCOMPARE(error, issues.first().message);
    }

    void importCellValues()
    {
        QList<ModbusMapIssue> issues;
        ModbusTableOptions options;
        options.scaleMode = 1;
        // One row for each fallback. A has no usable address and gets -1 with an empty area. B
        // keeps the bit cell's 5 over the 3 in its address, and its divisor 10 becomes the factor
        // 0.1. C falls back to bit 0 and factor 1. The last row has no key column, so its enum
        // table is named after the point.
        const auto map = ModbusTable::fromRows(rowsOf("Name,Address,Bit,Scale,枚举\nA,x,,,\nB,100.3,5,10,\nC,7,x,0,\n"
                                                      "pump,8,,,\"0=停止，1=运行\"\n"),
                                               options, nullptr, &issues);
        QVERIFY(map);
        QCOMPARE(map->points.size(), 4);
        QCOMPARE(map->points.at(0).address, -1);
        QCOMPARE(map->points.at(0).area, QString());
        QCOMPARE(map->points.at(1).bit, 5);
        QCOMPARE(map->points.at(1).scale, 0.1);
        QCOMPARE(map->points.at(2).bit, 0);
        QCOMPARE(map->points.at(2).scale, 1.0);
        QCOMPARE(map->points.at(3).enumTable, QStringLiteral("pump"));
        QCOMPARE(map->enums.value(QStringLiteral("pump")), QStringLiteral("0=停止\n1=运行"));
    }

    void importFatalDeviceCells_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        QTest::newRow("slave 1.5") << QByteArray("Name,Address,defaultSlave\nA,1,\nB,2,1.5\n")
                                   << QStringLiteral("点表第 3 行的 defaultSlave 无效");
        // 2147483648 is one more than the largest 32-bit signed integer.
        QTest::newRow("poll beyond 32 bits") << QByteArray("Name,Address,defaultPollMs\nA,1,2147483648\n")
                                             << QStringLiteral("点表第 2 行的 defaultPollMs 无效");
        QTest::newRow("gap text") << QByteArray("Name,Address,maxGapRegisters\nA,1,many\n")
                                  << QStringLiteral("点表第 2 行的 maxGapRegisters 无效");
        QTest::newRow("definitions list") << QByteArray("Name,Address,enumDefinitions\nA,1,[1]\n")
                                          << QStringLiteral("点表第 2 行的 enumDefinitions 无效");
        QTest::newRow("definitions broken") << QByteArray("Name,Address,enumDefinitions\nA,1,{\n")
                                            << QStringLiteral("点表第 2 行的 enumDefinitions 无效");
        // The JSON itself is well formed here, but the table t is a number and not a text. This is
        // found at a later stage, so the message names the table and not a row.
        QTest::newRow("bad definition table") << QByteArray("Name,Address,enumDefinitions\nA,1,\"{\"\"t\"\":1}\"\n")
                                              << QStringLiteral("无效的枚举表 t");
    }
    void importFatalDeviceCells()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        QString text;
        QList<ModbusMapIssue> issues{{4, QStringLiteral("old"), QStringLiteral("old")}};
        // Device cells apply to the whole map, so a bad one ends the import even when a list is
        // passed.
        QVERIFY(!ModbusTable::fromRows(ModbusTable::readRows(csv), ModbusTableOptions(), &text, &issues));
        QCOMPARE(text, error);
        // A bad cell named by row stops the import before the list is replaced. The bad definition
        // table fails after that point, so the stale entry is not expected to survive there.
        if (error.startsWith(QStringLiteral("点表第")))
            QCOMPARE(issues.size(), 1); // untouched
    }

    void importReadingFailureKeepsRowFindings()
    {
        // The document is read and fails; the list holds the reading's findings (none) and the rows'.
        QString error;
        QList<ModbusMapIssue> issues{{4, QStringLiteral("old"), QStringLiteral("old")}};
        // The row has two faults: the address x is recorded as a finding, and the bad table then
        // makes the import fail. The recorded finding is still handed over and the old entry is
        // gone.
        QVERIFY(!ModbusTable::fromRows(rowsOf("Name,Address,enumDefinitions\nA,x,\"{\"\"t\"\":1}\"\n"), ModbusTableOptions(),
                                       &error, &issues));
        QCOMPARE(error, QStringLiteral("无效的枚举表 t"));
        QCOMPARE(issueLines(issues), QStringList{rowFinding(0, 2, QStringLiteral("address"))});
    }

    void importDeviceCells()
    {
        ModbusTableOptions options;
        // For each device column the last non-empty cell wins, so settings may be spread over
        // several rows. The slave goes 3, -0, 7 and ends as 7, while the vendor stays V1 because
        // the later cells are empty.
        const QList<QStringList> rows =
            rowsOf("Name,Address,deviceName,vendor,defaultSlave,defaultRegOrder,defaultPollMs,maxGapRegisters\n"
                   "A,1,first,V1,3,LE,,\n"
                   "B,2,last,,-0,,+50,0\n"
                   "C,3, ,,7,,,\n");
        QString error;
        const auto unchecked = ModbusTable::fromRows(rows, options, &error);
        QVERIFY2(unchecked, qPrintable(error));
        // A single blank is not an empty cell, so it replaces "last" and is stored untrimmed.
        QCOMPARE(unchecked->device.name, QStringLiteral(" "));
        QCOMPARE(unchecked->device.vendor, QStringLiteral("V1"));
        QCOMPARE(unchecked->device.defaultSlave, 7);
        // Short forms such as LE are replaced by the full name of the order.
        QCOMPARE(unchecked->device.defaultRegOrder, QStringLiteral("小端(CD AB)"));
        QCOMPARE(unchecked->device.defaultPollMs, 50);
        QCOMPARE(unchecked->device.maxGapRegisters, 0);

        // An order given in the options takes precedence over the one in the table. It is matched
        // without regard to letter case and also stored under its full name.
        options.defaultRegOrder = QStringLiteral("dc ba");
        QCOMPARE(ModbusTable::fromRows(rows, options)->device.defaultRegOrder,
                 QStringLiteral("小端字节交换(DC BA)"));
    }

    void importDeviceOnlyRow()
    {
        // A sole data row that has device cells but no name or address is taken as settings, which
        // is also the shape that exporting an empty map produces.
        const auto map = ModbusTable::parse("Name,Address,deviceName,defaultSlave\n,,Box,5\n", ModbusTableOptions());
        QVERIFY(map);
        QVERIFY(map->points.isEmpty());
        QCOMPARE(map->device.name, QStringLiteral("Box"));
        QCOMPARE(map->device.defaultSlave, 5);
        // With a second data row the same line is an ordinary point, here without a name.
        QString error;
        QVERIFY(!ModbusTable::parse("Name,Address,deviceName,defaultSlave\n,,Box,5\nA,1,,\n", ModbusTableOptions(), &error));
        QCOMPARE(error, QStringLiteral("点表第 2 行的 address 无效"));
    }

    void importKeepsRawAndTrimmedTexts()
    {
        // Free texts such as key, name and unit keep their blanks because they may be intended.
        // Cells with a fixed vocabulary, here type, access and byte order, are trimmed and matched
        // without regard to letter case.
        const auto map = ModbusTable::parse("key,Name,Address,Unit,类型,读写,字节序\n"
                                            "\" k \",\" A \",1, V , FLOAT32 , rw , le \n",
                                            ModbusTableOptions());
        QVERIFY(map);
        const ModbusMapPoint &point = map->points.at(0);
        QCOMPARE(point.key, QStringLiteral(" k "));
        QCOMPARE(point.name, QStringLiteral(" A "));
        QCOMPARE(point.unit, QStringLiteral(" V "));
        QCOMPARE(point.dataType, QStringLiteral("float32"));
        QCOMPARE(point.access, ModbusAccess::RW);
        QCOMPARE(point.regOrder, QStringLiteral("小端(CD AB)"));
    }

    void inlineEnumTexts_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        // Both ":" and "=" may stand between value and label; the result uses "=" and one line for
        // each entry.
        QTest::newRow("colons and semicolons") << QStringLiteral("0:停止;1:运行") << QStringLiteral("0=停止\n1=运行");
        QTest::newRow("full-width comma") << QStringLiteral("0=停止，1=运行") << QStringLiteral("0=停止\n1=运行");
        // A separator splits only where a new "number=" entry follows it. The comma before b
        // therefore stays in the label, and in the last case ";;2" stays part of the label of 1,
        // since 2 has no label of its own.
        QTest::newRow("comma inside a label") << QStringLiteral("0=a,b;1=c") << QStringLiteral("0=a,b\n1=c");
        QTest::newRow("line ends and signs") << QStringLiteral("-1 = 故障\r\n+2=好") << QStringLiteral("-1=故障\n+2=好");
        // A full-width colon does not separate value and label, so no entry is found and the
        // result is empty. The full-width comma above, in contrast, does separate entries.
        QTest::newRow("full-width colon") << QStringLiteral("0：停止") << QString();
        QTest::newRow("no value") << QStringLiteral("=停止") << QString();
        QTest::newRow("one bad entry") << QStringLiteral("0=a;1=b;;2") << QStringLiteral("0=a\n1=b;;2");
    }
    void inlineEnumTexts()
    {
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QCOMPARE(inlineEnum(cell), text);
    }

    // ---- files

    void loadVendorWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("libreoffice") << QStringLiteral("vendor_libreoffice.xlsx");
        QTest::newRow("gnumeric") << QStringLiteral("vendor_gnumeric.xlsx");
        QTest::newRow("openpyxl") << QStringLiteral("vendor_openpyxl.xlsx");
        QTest::newRow("xlsxwriter") << QStringLiteral("vendor_xlsxwriter.xlsx");
    }
    void loadVendorWorkbooks()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        // The extension is recognised in any letter case.
        const QString path = dir.filePath(QStringLiteral("VENDOR.XLSX"));
        QVERIFY(QFile::copy(mapFixturePath(QStringLiteral("xlsx/") + file), path));
        QString error;
        const auto map = ModbusTable::load(path, ModbusTableOptions(), &error);
        QVERIFY2(map, qPrintable(error));
        QCOMPARE(map->points.size(), 3);
        QCOMPARE(map->points.at(0).name, QStringLiteral("温度"));
        // The default base is Auto, so a reference number in the sheet arrives as a zero-based
        // address.
        QCOMPARE(map->points.at(0).address, 0);
        QCOMPARE(map->points.at(0).dataType, QStringLiteral("float32"));
        QCOMPARE(map->points.at(0).scale, 0.1);
        QCOMPARE(map->points.at(0).description, QStringLiteral("摄氏度"));
        QCOMPARE(map->points.at(1).scale, 3.14);
        QCOMPARE(map->points.at(2).address, 4);
        QCOMPARE(map->points.at(2).scale, 1e-3);

        // Sheets are counted from 0. The workbooks have two, so both -1 and 2 are out of range.
        QVERIFY(!ModbusTable::load(path, ModbusTableOptions(), &error, -1));
        QCOMPARE(error, QStringLiteral("工作表序号超出范围"));
        QVERIFY(!ModbusTable::load(path, ModbusTableOptions(), &error, 2));
        QCOMPARE(error, QStringLiteral("工作表序号超出范围"));
        // The notes sheet has no name and address columns.
        QVERIFY(!ModbusTable::load(path, ModbusTableOptions(), &error, 1));
        QCOMPARE(error, kNeedColumns);
    }

    void loadTextTables()
    {
        QString error;
        const auto gbk = ModbusTable::load(mapFixturePath(QStringLiteral("modbus_map/gbk_points.csv")), ModbusTableOptions(), &error);
        QVERIFY2(gbk, qPrintable(error));
        QCOMPARE(gbk->points.size(), 2);
        QCOMPARE(gbk->points.at(0).unit, QStringLiteral("℃"));
        QCOMPARE(gbk->points.at(1).description, QStringLiteral("泵后, 管道"));
        // The cell reads 40003, which Auto turns into 3 - 1 = 2.
        QCOMPARE(gbk->points.at(1).address, 2);

        QTemporaryDir dir;
        QVERIFY(!ModbusTable::load(dir.filePath(QStringLiteral("none.csv")), ModbusTableOptions(), &error));
        QVERIFY(!error.isEmpty());
        const QString notZip = dir.filePath(QStringLiteral("fake.xlsx"));
        // Plain CSV text under a workbook name: the extension decides which reader is used, so
        // this must fail instead of being read as text.
        QVERIFY(writeBytes(notZip, "Name,Address\nA,1\n"));
        // The failed load above left a message behind; without clearing it, the check below would
        // pass even if this call reported nothing.
        error.clear();
        QVERIFY(!ModbusTable::load(notZip, ModbusTableOptions(), &error));
        QVERIFY(!error.isEmpty());
        const QString tsv = dir.filePath(QStringLiteral("points.tsv"));
        // The tab is chosen because it yields the known headings, so the comma in "V,W" does not
        // split the cell.
        QVERIFY(writeBytes(tsv, "Name\tAddress\tUnit\nA\t1\tV,W\n"));
        const auto fromTsv = ModbusTable::load(tsv, ModbusTableOptions(), &error);
        QVERIFY2(fromTsv, qPrintable(error));
        QCOMPARE(fromTsv->points.at(0).unit, QStringLiteral("V,W"));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the generated .moc file has to be
// included after the class for its meta-object code to be compiled.
TMSL_TEST_APPLESS_MAIN(TstModbusMapTable)
#include "tst_modbus_map_table.moc"
