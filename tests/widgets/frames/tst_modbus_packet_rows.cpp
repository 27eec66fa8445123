// Captured Modbus frames cut into the rows of their packet preview: golden RTU, ASCII and TCP
// frames, frames that fail their check, and frames too short for a fixed position.
#include "widgets/frames/modbus_packet_rows.h"

#include "core/text/hex_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/frames/frames_fixture.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

// Runs the row decoder over whole Modbus frames and compares the rows it returns with hand-written
// lists. Frames enter as raw bytes, or as text for ASCII, together with a protocol, a direction
// and the answer message that supplies start address and keys. A well-formed frame must give
// labelled rows whose spans point into the decoded bytes, while a malformed one must give an empty
// result. Expected rows are compared as flat "label=value" texts, so labels, values, order and
// count are checked in one step.
Q_DECLARE_METATYPE(tmsl::ModbusPacketProtocol)

namespace {

// label=value per row.
QStringList packetRowTexts(const ModbusPacketRows &rows)
{
    QStringList out;
    for (const ModbusPacketRow &row : rows.rows)
        out << row.label + QLatin1Char('=') + row.valueText;
    return out;
}

} // namespace

class TestModbusPacketRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A start of -1 with no keys stands for a frame whose first address is not known from outside.
    // An empty "rows" list does not mean that no rows are expected: it tells the test to rebuild
    // the frame and use its own expectation.
    void goldenFramesDecodeRowByRow_data()
    {
        QTest::addColumn<ModbusPacketProtocol>("protocol");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("request");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("rows");

        const QStringList hr{"hr100", "hr101"};
        QTest::newRow("RTU register answer with start")
            << ModbusPacketProtocol::Rtu << hexBytes("01 03 04 00 0A 00 14 DA 3E") << false << 100 << hr
            << QStringList{"从站地址=1", "功能码=0X03", "数据字节数=4", "HR100=10", "HR101=20", "CRC16=校验通过"};
        QTest::newRow("RTU register answer without start")
            << ModbusPacketProtocol::Rtu << hexBytes("01 03 04 00 0A 00 14 DA 3E") << false << -1 << QStringList{}
            << QStringList{"从站地址=1", "功能码=0X03", "数据字节数=4", "寄存器值 1=10", "寄存器值 2=20",
                           "CRC16=校验通过"};
        // 00 64 is address 100 and 00 02 the quantity. A request carries no values, so its rows
        // end with these two and the check.
        QTest::newRow("RTU read request")
            << ModbusPacketProtocol::Rtu << hexBytes("01 03 00 64 00 02 85 D4") << true << -1 << QStringList{}
            << QStringList{"从站地址=1", "功能码=0X03", "起始地址=100", "数量=2", "CRC16=校验通过"};
        // Bits count from the least significant end: 05 is 00000101, so bits 0 and 2 are 1.
        // Without keys the whole byte is listed, as nothing tells how many of the eight bits were
        // asked for.
        QTest::newRow("coil answer without start")
            << ModbusPacketProtocol::Rtu << hexBytes("01 01 01 05 91 8B") << false << -1 << QStringList{}
            << QStringList{"从站地址=1", "功能码=0X01", "数据字节数=1", "位 0=1", "位 1=0", "位 2=1", "位 3=0",
                           "位 4=0", "位 5=0", "位 6=0", "位 7=0", "CRC16=校验通过"};
        // Three keys cut the eight bits down to three rows, and start 8 names them CO8 to CO10.
        QTest::newRow("coil answer with start 8 and three keys")
            << ModbusPacketProtocol::Rtu << hexBytes("01 01 01 05 91 8B") << false << 8
            << QStringList{"co8", "co9", "co10"}
            << QStringList{"从站地址=1", "功能码=0X01", "数据字节数=1", "CO8=1", "CO9=0", "CO10=1", "CRC16=校验通过"};
        // 83 is function 03 with the high bit set. The byte after it is then an exception code,
        // not a byte count.
        QTest::newRow("exception answer")
            << ModbusPacketProtocol::Rtu << hexBytes("01 83 02 C0 F1") << false << -1 << QStringList{}
            << QStringList{"从站地址=1", "功能码=0X83", "异常码=2", "CRC16=校验通过"};
        // The length field counts what follows it: address, function, byte count and four data
        // bytes make 7. TCP frames have no checksum, so the last row is a register.
        QTest::newRow("TCP register answer")
            << ModbusPacketProtocol::Tcp << hexBytes("00 01 00 00 00 07 01 03 04 00 0A 00 14") << false << 100 << hr
            << QStringList{"事务 ID=1", "协议 ID=0", "长度=7", "从站地址=1", "功能码=0X03", "数据字节数=4",
                           "HR100=10", "HR101=20"};
        // The seven bytes before the LRC add up to 38 (0x26), and 256 - 38 = 218 is DA.
        QTest::newRow("ASCII register answer")
            << ModbusPacketProtocol::Ascii << QByteArray(":010304000A0014DA\r\n") << false << 100 << hr
            << QStringList{"从站地址=1", "功能码=0X03", "数据字节数=4", "HR100=10", "HR101=20", "LRC=校验通过"};
        // Six header bytes, the address and the function use up all eight bytes, so a decoder that
        // went on to a byte count would read past the end.
        QTest::newRow("TCP of eight bytes reads nothing past the frame")
            << ModbusPacketProtocol::Tcp << hexBytes("00 01 00 00 00 02 01 03") << false << -1 << QStringList{}
            << QStringList{"事务 ID=1", "协议 ID=0", "长度=2", "从站地址=1", "功能码=0X03"};
        // The two zero bytes are placeholders that the test replaces with the real CRC. Only
        // address and function then precede it, so position 2, where an answer keeps its byte
        // count, already belongs to the checksum.
        QTest::newRow("RTU of four bytes never reads a CRC byte as a count")
            << ModbusPacketProtocol::Rtu << hexBytes("01 03 00 00") << false << -1 << QStringList{}
            << QStringList{};
        QTest::newRow("write single register answer")
            << ModbusPacketProtocol::Rtu << hexBytes("01 06 00 64 00 2A 49 CA") << false << -1 << QStringList{}
            << QStringList{"从站地址=1", "功能码=0X06", "起始地址=100", "写入值=42", "CRC16=校验通过"};
        // No start and no keys are passed, yet the registers get names: the frame's own start
        // address 00 64 gives HR100 and HR101.
        QTest::newRow("write multiple registers request names its registers")
            << ModbusPacketProtocol::Rtu << hexBytes("01 10 00 64 00 02 04 00 01 00 02 24 75") << true << -1 << QStringList{}
            << QStringList{"从站地址=1", "功能码=0X10", "起始地址=100", "数量=2", "数据字节数=4", "HR100=1", "HR101=2",
                           "CRC16=校验通过"};
        // The count says 5 but only four bytes stand between it and a valid CRC. The frame is
        // still accepted, but without count or register rows: one data row with an empty value
        // takes their place.
        QTest::newRow("byte count that does not fit gives one data row")
            << ModbusPacketProtocol::Rtu << hexBytes("01 03 05 00 0A 00 14 E7 FE") << false << 100 << hr
            << QStringList{"从站地址=1", "功能码=0X03", "数据=", "CRC16=校验通过"};
    }

    void goldenFramesDecodeRowByRow()
    {
        QFETCH(ModbusPacketProtocol, protocol);
        QFETCH(QByteArray, frame);
        QFETCH(bool, request);
        QFETCH(int, start);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, rows);

        // Frames whose checksum the table leaves out get it computed here.
        if (rows.isEmpty()) {
            frame = frame.first(2) + modbusCrc(frame.first(2));
            rows = QStringList{"从站地址=1", "功能码=0X03", "CRC16=校验通过"};
        } else if (protocol == ModbusPacketProtocol::Rtu) {
            // Checks the table itself: a mistyped CRC stops here and is not mistaken for a decoder
            // failure.
            QCOMPARE(modbusCrc(frame.first(frame.size() - 2)), frame.last(2));
        }
        const auto decoded = modbusPacketRows(frame, protocol, request, answerMessage(start, keys));
        // Must come before the dereferences below; on failure it leaves the test function.
        QVERIFY(decoded);
        QCOMPARE(packetRowTexts(*decoded), rows);
        for (qsizetype i = 0; i < decoded->rows.size(); ++i) {
            const FrameByteSpan &span = decoded->rows.at(i).span;
            // The key is the row index as text. The preview dialog relies on this to get from a
            // clicked byte to its table row.
            QCOMPARE(span.key, QString::number(i));
            QCOMPARE(span.label, decoded->rows.at(i).label);
            // The limit is the decoded frame, not the input. For ASCII that is 8 bytes, while the
            // captured text has 19 characters.
            QVERIFY(span.offset >= 0 && span.offset + span.length <= decoded->frame.size());
        }
    }

    void rowsCarryTheirBytesAndKinds()
    {
        const auto decoded = modbusPacketRows(hexBytes("01 03 04 00 0A 00 14 DA 3E"), ModbusPacketProtocol::Rtu, false,
                                              answerMessage(100, {"hr100", "hr101"}));
        QVERIFY(decoded);
        QStringList spans;
        for (const ModbusPacketRow &row : decoded->rows)
            spans << QStringLiteral("%1|%2|%3|%4").arg(row.bytesText).arg(row.span.offset).arg(row.span.length).arg(int(row.span.kind));
        // Each entry reads bytes|offset|length|kind. The spans join without gaps, from 0 to 7 + 2
        // = 9, the frame size. Kinds are compared as integers, so reordering the enumerators
        // breaks this list.
        QCOMPARE(spans, (QStringList{"01|0|1|4", "03|1|1|3", "04|2|1|2", "00 0A|3|2|4", "00 14|5|2|4", "DA 3E|7|2|5"}));
        // Address, function and byte count take rows 0 to 2, so the first register is row 3. The
        // preview selects this row when it opens.
        QCOMPARE(decoded->firstValueRow, 3);
        QCOMPARE(decoded->area, QStringLiteral("保持寄存器"));
        QCOMPARE(decoded->slave, 1);
        QCOMPARE(decoded->rows.at(3).address, 100);
        QCOMPARE(decoded->rows.at(4).address, 101);
        QVERIFY(decoded->rows.at(3).decoded && decoded->rows.at(4).decoded);
    }

    void asciiRowsPointIntoTheDecodedBytes()
    {
        const auto decoded = modbusPacketRows(":010304000A0014DA\r\n", ModbusPacketProtocol::Ascii, false,
                                              answerMessage(100, {"hr100"}));
        QVERIFY(decoded);
        QCOMPARE(decoded->frame, hexBytes("01 03 04 00 0A 00 14 DA"));
        QCOMPARE(decoded->rows.last().bytesText, QStringLiteral("DA"));
        // Byte 7 of the decoded frame, although the same LRC starts at character 15 of the text:
        // one colon plus two digits for each of the seven bytes before it.
        QCOMPARE(decoded->rows.last().span.offset, 7);
        // Only the key the decoder holds may be saved.
        QVERIFY(decoded->rows.at(3).decoded);
        QVERIFY(!decoded->rows.at(4).decoded);
    }

    void areaComesFromTheFunctionCode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("area");
        QTest::newRow("coils") << hexBytes("01 01 01 05") << QStringLiteral("线圈");
        QTest::newRow("discrete inputs") << hexBytes("01 02 01 05") << QStringLiteral("离散输入");
        QTest::newRow("input registers") << hexBytes("01 04 02 00 07") << QStringLiteral("输入寄存器");
        QTest::newRow("holding registers") << hexBytes("01 03 02 00 07") << QStringLiteral("保持寄存器");
        QTest::newRow("single write") << hexBytes("01 06 00 01 00 07") << QStringLiteral("保持寄存器");
        // This is the answer form, with start and quantity but no values. The area must still be
        // known, so it cannot depend on register rows.
        QTest::newRow("multiple write") << hexBytes("01 10 00 01 00 01") << QStringLiteral("保持寄存器");
    }

    void areaComesFromTheFunctionCode()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, area);
        // The table holds bodies without a checksum, and the CRC is added here. The default-made
        // message shows that the area needs no paired request.
        const auto decoded = modbusPacketRows(body + modbusCrc(body), ModbusPacketProtocol::Rtu, false, Message());
        QVERIFY(decoded);
        QCOMPARE(decoded->area, area);
    }

    void malformedFramesGiveNoRows_data()
    {
        QTest::addColumn<ModbusPacketProtocol>("protocol");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("RTU CRC byte changed") << ModbusPacketProtocol::Rtu << hexBytes("01 03 04 00 0A 00 14 DA 3F");
        QTest::newRow("request CRC byte changed") << ModbusPacketProtocol::Rtu << hexBytes("01 03 00 64 00 02 85 D5");
        QTest::newRow("coil CRC byte changed") << ModbusPacketProtocol::Rtu << hexBytes("01 01 01 05 90 8B");
        QTest::newRow("exception CRC byte changed") << ModbusPacketProtocol::Rtu << hexBytes("01 83 02 C0 F0");
        QTest::newRow("RTU of three bytes") << ModbusPacketProtocol::Rtu << hexBytes("01 03 00");
        QTest::newRow("empty") << ModbusPacketProtocol::Rtu << QByteArray();
        QTest::newRow("TCP protocol id 1") << ModbusPacketProtocol::Tcp << hexBytes("00 01 00 01 00 07 01 03 04 00 0A 00 14");
        // Seven bytes follow the length field, so a value of 8 contradicts the frame.
        QTest::newRow("TCP length 8") << ModbusPacketProtocol::Tcp << hexBytes("00 01 00 00 00 08 01 03 04 00 0A 00 14");
        // Here the length of 1 is right, but the frame ends before the function code. One byte
        // more, as in the golden eight-byte frame, is accepted.
        QTest::newRow("TCP of seven bytes") << ModbusPacketProtocol::Tcp << hexBytes("00 01 00 00 00 01 01");
        QTest::newRow("ASCII LRC changed") << ModbusPacketProtocol::Ascii << QByteArray(":010304000A0014DB\r\n");
        // The LRC is correct; the missing CR LF alone makes the frame incomplete.
        QTest::newRow("ASCII without line end") << ModbusPacketProtocol::Ascii << QByteArray(":010304000A0014DA");
        QTest::newRow("ASCII not hex") << ModbusPacketProtocol::Ascii << QByteArray(":01G304000A0014DA\r\n");
        // FF is the correct LRC for 01, so the check passes and only the missing function code
        // rules the frame out.
        QTest::newRow("ASCII of two bytes") << ModbusPacketProtocol::Ascii << QByteArray(":01FF\r\n");
    }

    void malformedFramesGiveNoRows()
    {
        QFETCH(ModbusPacketProtocol, protocol);
        QFETCH(QByteArray, frame);
        QVERIFY(!modbusPacketRows(frame, protocol, false, answerMessage(100, {"hr100", "hr101"})));
        // Tried again as a request and without keys, since neither the direction nor a paired
        // answer may rescue a broken frame.
        QVERIFY(!modbusPacketRows(frame, protocol, true, Message()));
    }

    void parserNamesPickTheProtocol()
    {
        QCOMPARE(modbusPacketProtocol("modbus_tcp"), ModbusPacketProtocol::Tcp);
        QCOMPARE(modbusPacketProtocol("modbus_ascii"), ModbusPacketProtocol::Ascii);
        QCOMPARE(modbusPacketProtocol("modbus_rtu"), ModbusPacketProtocol::Rtu);
        // Unknown names fall back to RTU and are not reported as an error.
        QCOMPARE(modbusPacketProtocol("anything"), ModbusPacketProtocol::Rtu);
        QCOMPARE(modbusProtocolWord(ModbusPacketProtocol::Ascii), QStringLiteral("Modbus ASCII"));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp; without it
// the meta-object code would be missing at link time.
TMSL_TEST_GUILESS_MAIN(TestModbusPacketRows)
#include "tst_modbus_packet_rows.moc"
