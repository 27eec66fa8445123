/*
 * Checks how a HEX frame format is read from JSON, how a frame is built with it, and which texts
 * come back when either is refused. A function ending in _data fills a table, and QtTest runs the
 * slot of the same name once per row, fetching the columns by name. hexFrameConfig turns the JSON
 * object into a HexFrameConfig, whose layout() yields sizes and byte ranges, while buildHexFrame
 * goes from payload and JSON straight to bytes. The tests share no state, so their order doesn't
 * matter.
 */
#include "core/protocol/hex_frame.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

class TstHexFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows named "x before y" break two rules at once and expect the message of the rule checked
    // first. Together they fix two chains: framing, header digits, length layout, maximum; and
    // command bytes, idle time, smallest possible frame, fields. Moving a check in hexFrameConfig
    // can therefore fail a row even when the same formats are still refused.
    void configChecksInOrder_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("error"); // empty: accepted
        const QString notHex = QStringLiteral("HEX 帧头或帧尾不是十六进制");
        const QString needsFraming = QStringLiteral("HEX 帧需要帧尾、长度字段、固定帧长或空闲超时之一来分帧");
        const QString lengthField = QStringLiteral("HEX 长度字段设置无效");
        const QString maximum = QStringLiteral("最大帧长须为 1–65536 字节，且不能小于固定帧长");
        const QString match = QStringLiteral("HEX 命令字位置或匹配值无效");
        const QString idle = QStringLiteral("HEX 空闲超时无效");
        QTest::newRow("empty object") << QByteArray("{}") << QString();
        QTest::newRow("no footer") << QByteArray(R"J({"footer":""})J") << needsFraming;
        QTest::newRow("no footer but idle time") << QByteArray(R"J({"footer":"","idleTimeout":50})J") << QString();
        QTest::newRow("no footer, length field") << QByteArray(R"J({"footer":"","lengthOffset":2})J") << QString();
        // An idle time that can't be read still counts as given: the framing rule lets it through,
        // and the refusal names the idle time.
        QTest::newRow("no footer, unreadable idle") << QByteArray(R"J({"footer":"","idleTimeout":"x"})J") << idle;
        QTest::newRow("odd header") << QByteArray(R"J({"header":"A"})J") << notHex;
        QTest::newRow("number header") << QByteArray(R"J({"header":5})J") << notHex;
        QTest::newRow("bad footer") << QByteArray(R"J({"footer":"G1"})J") << notHex;
        QTest::newRow("framing before header") << QByteArray(R"J({"footer":"","header":"Z"})J") << needsFraming;
        QTest::newRow("header before layout") << QByteArray(R"J({"header":"Z","lengthSize":3})J") << notHex;
        QTest::newRow("fixed and length field") << QByteArray(R"J({"lengthOffset":2,"fixedLength":8})J")
                                                << QStringLiteral("固定帧长和长度字段只能选一个");
        QTest::newRow("length size 3") << QByteArray(R"J({"lengthSize":3})J") << lengthField;
        QTest::newRow("fractional offset") << QByteArray(R"J({"lengthOffset":2.5})J") << lengthField;
        QTest::newRow("offset below -1") << QByteArray(R"J({"lengthOffset":-2})J") << lengthField;
        // A two-byte field at 65535 would end at 65537, past the largest frame of 65536 bytes, so
        // the offset is judged together with the field's size.
        QTest::newRow("offset past two-byte field") << QByteArray(R"J({"lengthOffset":65535,"lengthSize":2})J") << lengthField;
        QTest::newRow("unknown length order") << QByteArray(R"J({"lengthEndian":"LE"})J") << lengthField;
        QTest::newRow("null coverage") << QByteArray(R"J({"lengthCovers":null})J") << lengthField;
        QTest::newRow("negative fixed length") << QByteArray(R"J({"fixedLength":-1})J") << QStringLiteral("HEX 固定帧长无效");
        QTest::newRow("huge fixed length") << QByteArray(R"J({"fixedLength":70000})J") << QStringLiteral("HEX 固定帧长无效");
        QTest::newRow("lower-case checksum") << QByteArray(R"J({"checksum":"crc8"})J") << QStringLiteral("HEX 校验设置无效");
        QTest::newRow("negative checksum start") << QByteArray(R"J({"checksumStart":-1})J") << QStringLiteral("HEX 校验设置无效");
        QTest::newRow("maximum 65537") << QByteArray(R"J({"maxFrameLength":65537})J") << maximum;
        QTest::newRow("maximum 0") << QByteArray(R"J({"maxFrameLength":0})J") << maximum;
        QTest::newRow("maximum below fixed") << QByteArray(R"J({"maxFrameLength":10,"fixedLength":20})J") << maximum;
        QTest::newRow("layout before maximum") << QByteArray(R"J({"lengthSize":3,"maxFrameLength":0})J") << lengthField;
        // Command bytes may overlap the header if they repeat it. Position 1 of AA55 is 55, so 55
        // is accepted there and 56, which could not match together with the header, is refused.
        QTest::newRow("command bytes agree with header") << QByteArray(R"J({"matchBytes":"55","matchOffset":1})J") << QString();
        QTest::newRow("command bytes differ from header") << QByteArray(R"J({"matchBytes":"56","matchOffset":1})J")
                                                          << QStringLiteral("HEX 命令字与帧头重叠且内容不同");
        QTest::newRow("odd command bytes") << QByteArray(R"J({"matchBytes":"5"})J") << match;
        QTest::newRow("negative command offset") << QByteArray(R"J({"matchBytes":"01","matchOffset":-1})J") << match;
        QTest::newRow("command offset 65536") << QByteArray(R"J({"matchBytes":"01","matchOffset":65536})J") << match;
        QTest::newRow("command offset ignored without bytes") << QByteArray(R"J({"matchOffset":-5})J") << QString();
        // With a fixed length of 10 and the default two-byte footer, positions 8 and 9 belong to
        // the footer, so a command byte at 9 is out of range although it lies inside the frame.
        QTest::newRow("command bytes past fixed length")
            << QByteArray(R"J({"matchBytes":"01","matchOffset":9,"fixedLength":10})J")
            << QStringLiteral("HEX 命令字超出了帧的有效数据范围");
        QTest::newRow("idle 60001") << QByteArray(R"J({"idleTimeout":60001})J") << idle;
        QTest::newRow("idle -1") << QByteArray(R"J({"idleTimeout":-1})J") << idle;
        QTest::newRow("command bytes before idle") << QByteArray(R"J({"idleTimeout":-1,"matchBytes":"56","matchOffset":1})J")
                                                   << QStringLiteral("HEX 命令字与帧头重叠且内容不同");
        QTest::newRow("format too big for maximum") << QByteArray(R"J({"maxFrameLength":3})J")
                                                    << QStringLiteral("最大帧长无法容纳当前帧格式");
        QTest::newRow("idle before minimum") << QByteArray(R"J({"idleTimeout":-1,"maxFrameLength":3})J") << idle;
        QTest::newRow("fields not an array") << QByteArray(R"J({"fields":{}})J") << QStringLiteral("无效 HEX 字段: ");
        // Numeric types need their exact size, ASCII takes the size it is given, and type names
        // are case-sensitive. The message ends with the field's name, or with nothing when the
        // element has none.
        QTest::newRow("uint16 of size 3") << QByteArray(R"J({"fields":[["t",0,3,"uint16"]]})J")
                                          << QStringLiteral("无效 HEX 字段: t");
        QTest::newRow("ASCII of size 3") << QByteArray(R"J({"fields":[["t",0,3,"ASCII"]]})J") << QString();
        QTest::newRow("upper-case type") << QByteArray(R"J({"fields":[["t",0,2,"UINT16"]]})J")
                                         << QStringLiteral("无效 HEX 字段: t");
        QTest::newRow("fifth item LE") << QByteArray(R"J({"fields":[["t",0,2,"uint16","LE"]]})J")
                                       << QStringLiteral("无效 HEX 字段: t");
        QTest::newRow("six items, numeric name") << QByteArray(R"J({"fields":[[7,0,1,"uint8",1,2]]})J")
                                                 << QStringLiteral("无效 HEX 字段: 7");
        QTest::newRow("element not an array") << QByteArray(R"J({"fields":[5]})J") << QStringLiteral("无效 HEX 字段: ");
        QTest::newRow("zero size") << QByteArray(R"J({"fields":[["z",0,0,"HEX"]]})J") << QStringLiteral("无效 HEX 字段: z");
        QTest::newRow("null fields") << QByteArray(R"J({"fields":null})J") << QString();
        QTest::newRow("minimum before fields") << QByteArray(R"J({"fields":5,"maxFrameLength":3})J")
                                               << QStringLiteral("最大帧长无法容纳当前帧格式");
    }
    void configChecksInOrder()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, error);
        // Starting from a marker text shows that an accepted format leaves the caller's message
        // alone; with an empty start, clearing it would go unnoticed.
        QString message = QStringLiteral("untouched");
        const auto parsed = hexFrameConfig(objectFromJson(config), &message);
        QCOMPARE(parsed.has_value(), error.isEmpty());
        QCOMPARE(message, error.isEmpty() ? QStringLiteral("untouched") : error);
    }

    void configReadsEveryKey()
    {
        const auto defaults = hexFrameConfig(QJsonObject());
        QVERIFY(defaults);
        QCOMPARE(*defaults, HexFrameConfig());
        QCOMPARE(defaults->header, QByteArray::fromHex("AA55"));
        QCOMPARE(defaults->footer, QByteArray::fromHex("55AA"));
        QCOMPARE(defaults->maxFrameLength, 65536);
        QCOMPARE(defaults->lengthOffset, -1);

        // Hex text may be in lower case and contain spaces. The raw strings carry the J delimiter
        // because a value ending in (LE) puts a closing parenthesis right before a quote, which
        // would end a plain raw string.
        const auto full = hexFrameConfig(objectFromJson(R"J({"header":"aa 55","footer":"0d0A","lengthOffset":2,"lengthSize":2,
            "lengthEndian":"小端(LE)","lengthCovers":"整帧","checksum":"CRC16-CCITT","checksumStart":1,
            "checksumEndian":"小端(LE)","idleTimeout":20,"maxFrameLength":300,"matchBytes":"0102","matchOffset":4,
            "fields":[["t",0,2,"int16","小端(LE)"],["s",2,5,"ASCII","大端(BE)"]]})J"));
        QVERIFY(full);
        QCOMPARE(full->header, QByteArray::fromHex("AA55"));
        QCOMPARE(full->footer, QByteArray::fromHex("0D0A"));
        QCOMPARE(full->lengthOffset, 2);
        QCOMPARE(full->lengthSize, 2);
        QVERIFY(full->lengthLittleEndian);
        QCOMPARE(full->lengthCovers, 2);
        QCOMPARE(full->checksum, HexChecksum::Crc16Ccitt);
        QCOMPARE(full->checksumStart, 1);
        QVERIFY(full->checksumLittleEndian);
        QCOMPARE(full->idleTimeout, 20);
        QCOMPARE(full->maxFrameLength, 300);
        QCOMPARE(full->matchBytes, QByteArray::fromHex("0102"));
        QCOMPARE(full->matchOffset, 4);
        const QList<HexField> fields{{"t", 0, 2, "int16", true}, {"s", 2, 5, "ASCII", false}};
        QCOMPARE(full->fields, fields);
        const HexFrameLayout layout = full->layout();
        QCOMPARE(layout.headerSize, 2);
        QCOMPARE(layout.footerSize, 2);
        QCOMPARE(layout.checksumSize, 2);
        QCOMPARE(layout.lengthSize, 2);
        QCOMPARE(layout.lengthCovers, 2);
        // Without a length offset the layout reports a length size of 0, so sums over the layout
        // need no special case for formats that lack the field.
        QCOMPARE(HexFrameConfig().layout().lengthSize, 0);
    }

    void buildHexFrameGoldens_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("error");
        // The length 3 counts the data bytes after the field. The sum runs from the first header
        // byte up to the checksum: AA + 55 + 03 + 01 + 02 + 03 = 0x108, of which the low byte 08
        // is kept.
        QTest::newRow("length field and sum")
            << QByteArray::fromHex("010203") << QByteArray(R"J({"lengthOffset":2,"lengthCovers":"数据","checksum":"和校验"})J")
            << QByteArray::fromHex("AA550301020308 55AA") << QString();
        QTest::newRow("whole frame length") << QByteArray::fromHex("0102")
                                            << QByteArray(R"J({"header":"AA","footer":"","lengthOffset":1,"lengthCovers":"整帧"})J")
                                            << QByteArray::fromHex("AA040102") << QString();
        QTest::newRow("length after field") << QByteArray::fromHex("0102")
                                            << QByteArray(R"J({"header":"AA","footer":"","lengthOffset":1,"lengthCovers":"长度字段之后"})J")
                                            << QByteArray::fromHex("AA020102") << QString();
        QTest::newRow("length in the header") << QByteArray::fromHex("0102")
                                              << QByteArray(R"J({"header":"AA","footer":"","lengthOffset":0})J") << QByteArray()
                                              << QStringLiteral("长度字段位置须在帧头之后、数据末尾以内");
        QTest::newRow("length past the data") << QByteArray::fromHex("0102") << QByteArray(R"J({"lengthOffset":5})J")
                                              << QByteArray() << QStringLiteral("长度字段位置须在帧头之后、数据末尾以内");
        // The field may sit anywhere from the end of the header to the end of the data, here 2 to
        // 4. At 4 it follows both payload bytes, so it has no data left to count and holds 00; 5,
        // in the row above, is refused.
        QTest::newRow("length at the end of data") << QByteArray::fromHex("0102") << QByteArray(R"J({"lengthOffset":4})J")
                                                   << QByteArray::fromHex("AA5501020055AA") << QString();
        QTest::newRow("300 bytes in one byte") << QByteArray(300, 'x') << QByteArray(R"J({"lengthOffset":2})J") << QByteArray()
                                               << QStringLiteral("长度 300 超出 1 字节字段的范围");
        // 300 is 0x012C, sent low byte first as 2C 01. The row above shows that a one-byte field,
        // which ends at 255, refuses this payload instead of cutting the number down to 2C.
        QTest::newRow("two-byte little-endian length")
            << QByteArray(300, '\0') << QByteArray(R"J({"header":"","footer":"","lengthOffset":0,"lengthSize":2,"lengthEndian":"小端(LE)","idleTimeout":1})J")
            << QByteArray::fromHex("2C01") + QByteArray(300, '\0') << QString();
        // The CRC of the six bytes before it is 0x0A84. Big-endian order sends 0A 84; the next row
        // swaps them.
        QTest::newRow("crc16 big-endian") << QByteArray::fromHex("03000000 01")
                                          << QByteArray(R"J({"header":"01","footer":"","checksum":"CRC16-Modbus","fixedLength":8})J")
                                          << QByteArray::fromHex("0103000000010A84") << QString();
        QTest::newRow("crc16 little-endian")
            << QByteArray::fromHex("0300000001")
            << QByteArray(R"J({"header":"01","footer":"","checksum":"CRC16-Modbus","checksumEndian":"小端(LE)","idleTimeout":5})J")
            << QByteArray::fromHex("010300000001840A") << QString();
        QTest::newRow("checksum start past data") << QByteArray::fromHex("01")
                                                  << QByteArray(R"J({"checksum":"异或","checksumStart":4})J") << QByteArray()
                                                  << QStringLiteral("校验起点超出了数据范围");
        // Limits apply to the finished frame, not to the payload: 2 + 10 + 2 = 14 exceeds 12. In
        // the next row 2 + 3 + 2 = 7 is refused rather than padded to the fixed 8.
        QTest::newRow("over the maximum") << QByteArray(10, 'x') << QByteArray(R"J({"maxFrameLength":12})J") << QByteArray()
                                          << QStringLiteral("组帧后为 14 字节，超出最大帧长 12");
        QTest::newRow("fixed length differs") << QByteArray(3, 'x') << QByteArray(R"J({"fixedLength":8})J") << QByteArray()
                                              << QStringLiteral("组帧后为 7 字节，固定帧长为 8 字节");
        QTest::newRow("bad config") << QByteArray(3, 'x') << QByteArray(R"J({"header":"X"})J") << QByteArray()
                                    << QStringLiteral("HEX 帧头或帧尾不是十六进制");
    }
    void buildHexFrameGoldens()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, frame);
        QFETCH(QString, error);
        QString message;
        const auto built = buildHexFrame(payload, objectFromJson(config), &message);
        QCOMPARE(message, error);
        QCOMPARE(built.value_or(QByteArray()), frame);
        QCOMPARE(built.has_value(), error.isEmpty());
    }

    // This overload takes header and footer as bytes and doesn't read the config's own, so the
    // unreadable header zz does no harm. The error pointer may be null. The layout describes the
    // frame as built, with the one-byte delimiters given here instead of the two-byte defaults.
    void buildHexFrameUsesGivenDelimitersAndReportsLayout()
    {
        HexFrameLayout layout;
        const auto frame = buildHexFrame(QByteArray::fromHex("0102"), QByteArray::fromHex("7E"), QByteArray::fromHex("0D"),
                                         objectFromJson(R"J({"lengthOffset":1,"checksum":"CRC8","header":"zz"})J"), nullptr, &layout);
        QVERIFY(frame);
        QCOMPARE(*frame, QByteArray::fromHex("7E0201023B0D"));
        QCOMPARE(layout.headerSize, 1);
        QCOMPARE(layout.footerSize, 1);
        QCOMPARE(layout.checksumSize, 1);
        QCOMPARE(layout.lengthOffset, 1);
        QCOMPARE(layout.lengthSize, 1);
        QCOMPARE(layout.checksum, HexChecksum::Crc8);
    }

    // A FrameByteRange holds a start and a byte count. In a 10-byte frame the header is 0-1, the
    // length 2, the data 3-6, the checksum 7 and the footer 8-9, so the length covers 4 bytes from
    // 3 and the checksum covers 7 bytes from 0.
    void layoutCoverage()
    {
        HexFrameLayout layout;
        layout.headerSize = 2;
        layout.footerSize = 2;
        layout.checksumSize = 1;
        layout.lengthOffset = 2;
        layout.lengthSize = 1;
        layout.checksumStart = 0;
        // The base is added to the length field's value to get the frame size. For data coverage
        // it is 2 + 1 + 1 + 2 = 6, so a value of 4 means 10 bytes, and a frame of 5 has no
        // coverage at all. It is 0 when the field counts the whole frame.
        QCOMPARE(layout.lengthBase(), 6);
        QCOMPARE(layout.lengthCoverage(10), (FrameByteRange{3, 4}));
        QCOMPARE(layout.checksumCoverage(10), (FrameByteRange{0, 7}));
        QVERIFY(!layout.lengthCoverage(5));
        layout.lengthCovers = 2;
        QCOMPARE(layout.lengthBase(), 0);
        QCOMPARE(layout.lengthCoverage(10), (FrameByteRange{0, 10}));
        layout.lengthCovers = 1;
        QCOMPARE(layout.lengthCoverage(10), (FrameByteRange{3, 7}));
        // Coverage ends at 7, where the checksum begins, so a start of 8 yields no range.
        layout.checksumStart = 8;
        QVERIFY(!layout.checksumCoverage(10));
        QVERIFY(!HexFrameLayout().lengthCoverage(10));
        QVERIFY(!HexFrameLayout().checksumCoverage(10));
    }

    void optionsAndKeys()
    {
        // The list is indexed by the enum's value, so its order must follow HexChecksum; a text
        // inserted in the middle would select another algorithm.
        QCOMPARE(HexOptions::checksums().at(int(HexChecksum::Crc16Modbus)), QStringLiteral("CRC16-Modbus"));
        QCOMPARE(HexOptions::checksums().size(), 6);
        QCOMPARE(HexOptions::lengthCovers(), (QStringList{"数据", "长度字段之后", "整帧"}));
        QCOMPARE(HexOptions::byteOrders(), (QStringList{"大端(BE)", "小端(LE)"}));
        QCOMPARE(HexOptions::fieldSize(u"float64"), 8);
        QCOMPARE(HexOptions::fieldSize(u"ASCII"), 0);
        QCOMPARE(HexOptions::fieldSize(u"Float64"), 0);
        // The template ID is percent-encoded, dots included, while the field name is kept as it
        // is. The first dot of a key thus ends the ID, even with a name like x.y.
        QCOMPARE(hexTemplateFieldKey("tpl.1", "temp"), QStringLiteral("tpl%2E1.temp"));
        QCOMPARE(hexTemplateFieldKey("a-b_c~Z9", "x.y"), QStringLiteral("a-b_c~Z9.x.y"));
        QCOMPARE(hexTemplateFieldKey(QStringLiteral("温 /"), ""), QStringLiteral("%E6%B8%A9%20%2F."));
    }
};

// A class with Q_OBJECT that is declared in a .cpp needs its generated .moc included in that same
// file, after the class.
TMSL_TEST_APPLESS_MAIN(TstHexFrame)
#include "tst_hex_frame.moc"
