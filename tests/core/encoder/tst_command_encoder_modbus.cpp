/*
 * Checks how text, numbers and widget properties become Modbus requests, and how requests become
 * frame bytes. Slots with a matching _data function are table driven: each row supplies the inputs
 * and the expected outcome, and the slot makes one encoder call per row. Coverage goes from the
 * label vocabulary through value-to-register conversion and request building to RTU, TCP and ASCII
 * frames, so a failure in an early slot often explains later ones. Expected labels and error
 * messages are compared as whole strings, so rewording one in the encoder means changing it here
 * too. The transaction counter is process-wide state, which the last slot depends on.
 */
#include "core/encoder/command_encoder.h"
#include "tests/support/test_main.h"

#include <QJsonObject>
#include <QTest>

#include <cstring>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

using Registers = QList<quint16>;
// Lets a register list be stored in a QVariant, which is how addColumn and QFETCH move table
// cells.
Q_DECLARE_METATYPE(Registers)

namespace {

// %1 takes the data type name exactly as the caller spelled it.
const QString kRangeText = QStringLiteral("Modbus 值无效或超出 %1 的范围");

} // namespace

class TstCommandEncoderModbus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- vocabulary ----

    void functionCodes()
    {
        QCOMPARE(functionCode(u"03 读保持寄存器"), 3);
        QCOMPARE(functionCode(u"16 写多个寄存器"), 16);
        // A code is recognised only by its complete label. A bare number, empty text or a label
        // outside the vocabulary silently yields 6, so the result alone does not tell a caller
        // that the text was unknown.
        QCOMPARE(functionCode(u"03"), 6);
        QCOMPARE(functionCode(u""), 6);
        QCOMPARE(functionCode(u"15 写多个线圈"), 6);
        // The result follows vocabulary order, not argument order: asking for {6, 5} lists 05
        // before 06.
        QCOMPARE(functionOptions({6, 5}), (QStringList{"05 写单线圈", "06 写单寄存器"}));
        QCOMPARE(functionOptions({15}), QStringList());
        // An empty filter means no filter and returns the full list, unlike {15} above, which
        // matches nothing.
        QCOMPARE(functionOptions({}).size(), 7);
        QCOMPARE(functionOptions({}).first(), QStringLiteral("01 读线圈"));
        QCOMPARE(functionOptions({}).last(), QStringLiteral("16 写多个寄存器"));
    }

    void functionSpecs()
    {
        // Function 6 carries a single register, so just the 16-bit types are offered; function 16
        // offers every type.
        QCOMPARE(modbusFunctionSpec(6).dataTypes, (QStringList{"uint16", "int16"}));
        QCOMPARE(modbusFunctionSpec(6).kind, ModbusFunctionKind::WriteRegisters);
        QCOMPARE(modbusFunctionSpec(16).dataTypes, dataTypes());
        QCOMPARE(modbusFunctionSpec(3).kind, ModbusFunctionKind::Read);
        QCOMPARE(modbusFunctionSpec(3).maxCount, 125);
        QVERIFY(modbusFunctionSpec(3).dataTypes.isEmpty());
        // An unsupported function still returns a usable spec, with kind None and no types, so
        // callers can test the kind.
        QCOMPARE(modbusFunctionSpec(15).kind, ModbusFunctionKind::None);
        QVERIFY(modbusFunctionSpec(15).dataTypes.isEmpty());
        QCOMPARE(registerCount(u"float64"), 4);
        // Type names are case sensitive; an unknown spelling counts as 0 registers.
        QCOMPARE(registerCount(u"Float64"), 0);
        QVERIFY(!usesRegisterOrder(u"int16"));
        QVERIFY(usesRegisterOrder(u"uint32"));
        // This is 2^64 - 2048, the largest double below 2^64. The true uint64 maximum would round
        // up to 2^64 as a double, and a bound of that size would let an unrepresentable value
        // pass.
        QCOMPARE(modbusValueRange(u"uint64")->second, 18446744073709549568.0);
        QVERIFY(!modbusValueRange(u"uint8"));
        QCOMPARE(bitActions(), (QStringList{"置位", "复位", "取反"}));
        QCOMPARE(bitAction(u"取反"), BitAction::Toggle);
        QCOMPARE(bitAction(u"复位"), BitAction::Reset);
        // Unknown action text falls back to Set, so the match is on the Chinese labels alone.
        QCOMPARE(bitAction(u"toggle"), BitAction::Set);
        QCOMPARE(registerOrders().first(), QStringLiteral("大端(AB CD)"));
    }

    void pointWriteFunctions_data()
    {
        QTest::addColumn<QString>("area");
        // -1 means that no single bit is addressed.
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("hr float32 fc16") << "hr" << -1 << "float32" << 16 << true;
        // A float32 fills two registers, so function 6 cannot write it and 16 is needed.
        QTest::newRow("hr float32 fc6") << "hr" << -1 << "float32" << 6 << false;
        QTest::newRow("hr bit 15 fc6") << "hr" << 15 << "uint16" << 6 << true;
        // Register bits run from 0 to 15, and here 16 is refused. modbusFromProperties treats
        // mbBit 16 differently: it drops the bit and writes the whole register.
        QTest::newRow("hr bit 16 fc6") << "hr" << 16 << "uint16" << 6 << false;
        QTest::newRow("coil fc5") << "co" << -1 << "" << 5 << true;
        QTest::newRow("coil bit fc5") << "co" << 0 << "" << 5 << false;
        QTest::newRow("hr uint16 fc6") << "hr" << -1 << "uint16" << 6 << true;
        QTest::newRow("hr uint16 fc16") << "hr" << -1 << "uint16" << 16 << true;
        QTest::newRow("ir fc6") << "ir" << -1 << "uint16" << 6 << false;
        QTest::newRow("hr unknown type fc16") << "hr" << -1 << "uint8" << 16 << false;
    }
    void pointWriteFunctions()
    {
        QFETCH(QString, area);
        QFETCH(int, bit);
        QFETCH(QString, dataType);
        QFETCH(int, function);
        QTEST(acceptsPointWriteFunction(area, bit, dataType, function), "accepted");
    }

    // The raw value is (value - offset) / scale, rounded for integer types: 12.34 at scale 0.1
    // gives 123.4 and so 123, while -5 at scale 10 and offset 5 gives -1, or 0xFFFF. With scale 1
    // and offset 0 an integer type instead parses the text directly as an integer, without
    // rounding.
    void registersOfValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QString>("order");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<QString>("error");
        // 0x0A0B0C0D: bytes A=0A B=0B C=0C D=0D.
        QTest::newRow("uint32 AB CD") << "168496141" << "uint32" << "大端(AB CD)" << 1.0 << 0.0 << Registers{0x0A0B, 0x0C0D} << "";
        QTest::newRow("uint32 CD AB") << "168496141" << "uint32" << "小端(CD AB)" << 1.0 << 0.0 << Registers{0x0C0D, 0x0A0B} << "";
        QTest::newRow("uint32 BA DC") << "168496141" << "uint32" << "大端字节交换(BA DC)" << 1.0 << 0.0 << Registers{0x0B0A, 0x0D0C} << "";
        QTest::newRow("uint32 DC BA") << "168496141" << "uint32" << "小端字节交换(DC BA)" << 1.0 << 0.0 << Registers{0x0D0C, 0x0B0A} << "";
        // The value is 0x0000000500060007. Word order is reversed across all four registers rather
        // than within pairs, and the bytes inside each word stay put: 0x0007, not 0x0700.
        QTest::newRow("uint64 DC BA reverses all") << "21475229703" << "uint64" << "小端(CD AB)" << 1.0 << 0.0
                                                   << Registers{0x0007, 0x0006, 0x0005, 0x0000} << "";
        // Empty order text means big-endian: 12.5 is 0x41480000, sent high word first.
        QTest::newRow("float32 12.5") << "12.5" << "float32" << "" << 1.0 << 0.0 << Registers{0x4148, 0x0000} << "";
        QTest::newRow("float64 -1.5") << "-1.5" << "float64" << "" << 1.0 << 0.0 << Registers{0xBFF8, 0, 0, 0} << "";
        // Order is not checked for a type that fits one register, so even nonsense text passes.
        QTest::newRow("int16 -1 unknown order") << "-1" << "int16" << "nonsense" << 1.0 << 0.0 << Registers{0xFFFF} << "";
        QTest::newRow("uint16 65536") << "65536" << "uint16" << "" << 1.0 << 0.0 << Registers{} << kRangeText.arg("uint16");
        // Under the identity scale a fraction is an error, whereas the offset 0.5 row below
        // accepts 2.5 because it goes through the conversion.
        QTest::newRow("uint16 1.5") << "1.5" << "uint16" << "" << 1.0 << 0.0 << Registers{} << kRangeText.arg("uint16");
        QTest::newRow("scale 0.1") << "12.34" << "uint16" << "" << 0.1 << 0.0 << Registers{123} << "";
        QTest::newRow("scale 10 offset 5") << "-5" << "int16" << "" << 10.0 << 5.0 << Registers{0xFFFF} << "";
        QTest::newRow("offset 0.5") << "2.5" << "uint16" << "" << 1.0 << 0.5 << Registers{2} << "";
        QTest::newRow("round half away") << "-2.5" << "int16" << "" << 1.0 << 0.0001 << Registers{0xFFFD} << "";
        QTest::newRow("scale 0") << "1" << "uint16" << "" << 0.0 << 0.0 << Registers{} << kRangeText.arg("uint16");
        QTest::newRow("scale with text left over") << "12abc" << "uint16" << "" << 2.0 << 0.0 << Registers{} << kRangeText.arg("uint16");
        // The direct unsigned parse refuses a minus sign even when the number is zero.
        QTest::newRow("uint64 -0") << "-0" << "uint64" << "" << 1.0 << 0.0 << Registers{} << kRangeText.arg("uint64");
        // All 64 bits survive because the identity path avoids double, which would round this
        // value up to 2^64.
        QTest::newRow("uint64 max") << "18446744073709551615" << "uint64" << "" << 1.0 << 0.0
                                    << Registers{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF} << "";
        // The range applies to the converted value, not the typed one: 2^64 / 2 is 2^63, which
        // fits.
        QTest::newRow("uint64 converted 2^64") << "18446744073709551616" << "uint64" << "" << 2.0 << 0.0
                                               << Registers{0x8000, 0, 0, 0} << "";
        QTest::newRow("int64 min") << "-9223372036854775808" << "int64" << "" << 1.0 << 0.0 << Registers{0x8000, 0, 0, 0} << "";
        QTest::newRow("int32 1e3 identity") << "1e3" << "int32" << "" << 1.0 << 0.0 << Registers{} << kRangeText.arg("int32");
        // The tiny offset forces the conversion path, where exponent notation is allowed: 999.9999
        // rounds to 1000. The same text fails in the identity row above.
        QTest::newRow("int32 1e3 offset") << "1e3" << "int32" << "" << 1.0 << 0.0001 << Registers{0, 1000} << "";
        QTest::newRow("float32 over") << "3.5e38" << "float32" << "" << 1.0 << 0.0 << Registers{} << kRangeText.arg("float32");
        QTest::newRow("float inf") << "inf" << "float64" << "" << 1.0 << 0.0 << Registers{} << kRangeText.arg("float64");
        QTest::newRow("unknown type") << "1" << "uint8" << "" << 1.0 << 0.0 << Registers{} << "未知的 Modbus 数据类型: uint8";
        QTest::newRow("unknown order") << "1" << "uint32" << "AB" << 1.0 << 0.0 << Registers{} << "未知的 Modbus 寄存器序: AB";
        // All three inputs are bad here, which fixes the order of checks: the type is reported
        // first.
        QTest::newRow("type before order") << "x" << "UINT32" << "AB" << 1.0 << 0.0 << Registers{} << "未知的 Modbus 数据类型: UINT32";
    }
    void registersOfValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, dataType);
        QFETCH(QString, order);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(Registers, registers);
        QFETCH(QString, error);
        QString message;
        const std::optional<Registers> result = modbusRegisters(value, dataType, order, &message, scale, offset);
        // A result and an error message exclude each other: a value exists exactly when the
        // message stays empty.
        QCOMPARE(result.has_value(), error.isEmpty());
        QCOMPARE(message, error);
        if (result)
            QCOMPARE(*result, registers);
    }

    // Reading the registers back through the same order restores the IEEE pattern of 12.5.
    void float32OrdersRoundTrip()
    {
        for (const QString &order : registerOrders()) {
            const Registers words = *modbusRegisters("12.5", "float32", order);
            // The bits come back as 64-bit; two registers fill the low 32, so the narrowing loses
            // nothing.
            const quint32 bits = quint32(*modbusRegisterBits(words, order));
            float value = 0;
            // Copies the bit pattern. A numeric cast would turn 0x41480000 into a huge number
            // instead of 12.5.
            std::memcpy(&value, &bits, sizeof value);
            QCOMPARE(value, 12.5f);
        }
    }

    void registerBits()
    {
        QCOMPARE(modbusRegisterBits({0x0C0D, 0x0A0B}, u"小端(CD AB)"), std::optional<quint64>(0x0A0B0C0D));
        QCOMPARE(modbusRegisterBits({}, u"大端(AB CD)"), std::optional<quint64>(0));
        // Reading is stricter than writing: empty order text is refused even for one word, while
        // modbusRegisters accepts it as big-endian.
        QCOMPARE(modbusRegisterBits({0x1234}, u""), std::nullopt);
        QCOMPARE(modbusRegisterBits({0x0B0A, 0x0D0C}, u"大端字节交换(BA DC)"), std::optional<quint64>(0x0A0B0C0D));
    }

    // ---- requests from widget properties ----

    void requestsFromProperties_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("value"); // "<none>": no caller value
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("address");
        // The meaning depends on the function: the register value for 6, 0 or 0xFF00 for 5, the
        // number of items for a read, and the number of registers for 16, whose data is in the
        // next column.
        QTest::addColumn<int>("written");
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<int>("bit");
        // BitAction as an integer: 0 sets, 1 resets, 2 toggles.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("error");
        const QString none = QStringLiteral("<none>");
        const QString integers = QStringLiteral("Modbus 地址和值必须是整数");
        const QString range = QStringLiteral("Modbus 从站地址或寄存器地址超出范围");
        const QString count = QStringLiteral("Modbus 值或读取数量超出功能码允许范围");
        const QJsonObject fc16{{"mbFunc", "16 写多个寄存器"}, {"mbDataType", "float32"}, {"mbAddress", 40}};
        const QJsonObject fc5{{"mbFunc", "05 写单线圈"}};
        const QJsonObject fc3{{"mbFunc", "03 读保持寄存器"}};
        const QJsonObject bit3{{"mbFunc", "06 写单寄存器"}, {"mbBit", 3}};
        // With no properties at all the request writes 1 to register 0 of slave 1 with function 6.
        QTest::newRow("defaults") << QJsonObject() << none << 6 << 0 << 1 << Registers{} << -1 << 0 << "";
        QTest::newRow("mbValue true") << QJsonObject{{"mbValue", false}} << none << 6 << 0 << 0 << Registers{} << -1 << 0 << "";
        QTest::newRow("fc16 float32") << fc16 << "12.5" << 16 << 40 << 2 << Registers{0x4148, 0} << -1 << 0 << "";
        QTest::newRow("fc6 float32") << QJsonObject{{"mbDataType", "float32"}} << "12.5" << 0 << 0 << 0 << Registers{} << -1 << 0
                                     << "32 位数据占两个寄存器，请用 16 写多个寄存器";
        QTest::newRow("fc6 int64") << QJsonObject{{"mbDataType", "int64"}} << "1" << 0 << 0 << 0 << Registers{} << -1 << 0
                                   << "64 位数据占四个寄存器，请用 16 写多个寄存器";
        QTest::newRow("fc6 unknown type") << QJsonObject{{"mbDataType", "uint8"}} << "1" << 0 << 0 << 0 << Registers{} << -1 << 0
                                          << "未知的 Modbus 数据类型: uint8";
        QTest::newRow("fc5 1") << fc5 << "1" << 5 << 0 << 0xFF00 << Registers{} << -1 << 0 << "";
        // 65280 is 0xFF00, the on value of a coil on the wire, and is accepted as a synonym for 1.
        QTest::newRow("fc5 65280") << fc5 << "65280" << 5 << 0 << 0xFF00 << Registers{} << -1 << 0 << "";
        QTest::newRow("fc5 0") << fc5 << "0" << 5 << 0 << 0 << Registers{} << -1 << 0 << "";
        QTest::newRow("fc5 2") << fc5 << "2" << 0 << 0 << 0 << Registers{} << -1 << 0 << "Modbus 线圈值应为 0 或 1";
        QTest::newRow("fc3 10") << fc3 << "10" << 3 << 0 << 10 << Registers{} << -1 << 0 << "";
        QTest::newRow("fc3 126") << fc3 << "126" << 0 << 0 << 0 << Registers{} << -1 << 0 << count;
        QJsonObject fc3End = fc3;
        fc3End.insert("mbAddress", 65530);
        // 65530 + 10 is 65540, past the 65536 addressable registers. A read reports this as a
        // count error, while the function 16 row below reports an address range error.
        QTest::newRow("fc3 past end") << fc3End << "10" << 0 << 0 << 0 << Registers{} << -1 << 0 << count;
        QTest::newRow("fc3 10.0") << fc3 << "10.0" << 0 << 0 << 0 << Registers{} << -1 << 0 << integers;
        QTest::newRow("slave 0") << QJsonObject{{"mbSlave", 0}} << none << 0 << 0 << 0 << Registers{} << -1 << 0 << range;
        QTest::newRow("slave 248") << QJsonObject{{"mbSlave", 248}} << none << 0 << 0 << 0 << Registers{} << -1 << 0 << range;
        QTest::newRow("slave abc") << QJsonObject{{"mbSlave", "abc"}} << none << 0 << 0 << 0 << Registers{} << -1 << 0 << integers;
        // A number too large for an integer gets the integer message, not the range one.
        QTest::newRow("slave 1e30") << QJsonObject{{"mbSlave", 1e30}} << none << 0 << 0 << 0 << Registers{} << -1 << 0 << integers;
        QTest::newRow("fc16 past end") << QJsonObject{{"mbFunc", "16 写多个寄存器"}, {"mbDataType", "uint32"}, {"mbAddress", 65535}}
                                       << "1" << 0 << 0 << 0 << Registers{} << -1 << 0 << range;
        // For a bit write the value stays 0; the bit index and action carry the whole instruction.
        QTest::newRow("bit set") << bit3 << "1" << 6 << 0 << 0 << Registers{} << 3 << 0 << "";
        QTest::newRow("bit reset") << bit3 << "0" << 6 << 0 << 0 << Registers{} << 3 << 1 << "";
        QTest::newRow("bit 2") << bit3 << "2" << 0 << 0 << 0 << Registers{} << -1 << 0 << "寄存器位的写入值应为 0 或 1";
        QJsonObject toggle = bit3;
        toggle.insert("mbBitAction", "取反");
        toggle.insert("mbValue", "7");
        QTest::newRow("bit toggle") << toggle << none << 6 << 0 << 0 << Registers{} << 3 << 2 << "";
        // The action property applies only when the caller passes no value. Here 0 turns the
        // configured toggle into a reset.
        QTest::newRow("caller value beats action") << toggle << "0" << 6 << 0 << 0 << Registers{} << 3 << 1 << "";
        QTest::newRow("bit 16 is a register") << QJsonObject{{"mbBit", 16}} << "7" << 6 << 0 << 7 << Registers{} << -1 << 0 << "";
        // Scale counts only as a JSON number. As text it is ignored and 7 stays 7; as the number
        // 10 in the next row, 70 becomes 7.
        QTest::newRow("scale as text counts as 1") << QJsonObject{{"mbScale", "10"}} << "7" << 6 << 0 << 7 << Registers{} << -1 << 0 << "";
        QTest::newRow("scale number") << QJsonObject{{"mbScale", 10}} << "70" << 6 << 0 << 7 << Registers{} << -1 << 0 << "";
    }
    void requestsFromProperties()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, value);
        QFETCH(QString, error);
        // Maps the marker to an absent value, which makes the encoder use the widget's own mbValue
        // or mbBitAction.
        const std::optional<QString> given = value == u"<none>" ? std::nullopt : std::optional<QString>(value);
        const CommandResult result = modbusFromProperties(widget, given);
        QCOMPARE(result.error, error);
        QCOMPARE(result.command.has_value(), error.isEmpty());
        // Error rows end here, so the zeros in their remaining columns are never compared.
        if (!result.command)
            return;
        const ModbusRequest &request = result.command->modbus;
        QCOMPARE(result.command->kind, EncodedCommand::Modbus);
        QCOMPARE(request.slave, 1);
        QTEST(request.function, "function");
        QTEST(request.address, "address");
        QTEST(request.value, "written");
        QTEST(request.registers, "registers");
        QTEST(request.bit, "bit");
        QTEST(int(request.bitAction), "action");
    }

    void commandCarriesTarget()
    {
        const CommandResult result = modbusFromProperties(
            QJsonObject{{"commandTargetId", "card1"}, {"commandEndpoint", "10.0.0.1:502"}, {"mbSlave", 7}}, std::nullopt);
        QVERIFY(result.command);
        QCOMPARE(result.command->target, (DataRoute{"card1", "10.0.0.1:502"}));
        QCOMPARE(result.command->modbus.slave, 7);
    }

    void integerRequests()
    {
        QString error;
        // Function 16 needs register data, which this integer-only call cannot supply, so it is
        // refused whatever the count.
        QVERIFY(!modbusRequest(1, 16, 0, 1, &error));
        QCOMPARE(error, QStringLiteral("Modbus 值或读取数量超出功能码允许范围"));
        QVERIFY(!modbusRequest(1, 15, 0, 1, &error));
        QVERIFY(!modbusRequest(1, 3, -1, 1, &error));
        QCOMPARE(error, QStringLiteral("Modbus 从站地址或寄存器地址超出范围"));
        // Coil reads allow 2000 items, against 125 for registers.
        QCOMPARE(modbusRequest(1, 1, 0, 2000)->value, 2000);
        QVERIFY(!modbusRequest(1, 1, 0, 2001));
        // The last register is readable on its own: 65535 + 1 just reaches the limit.
        QCOMPARE(modbusRequest(1, 3, 65535, 1)->address, 65535);
    }

    void switchWrites_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("written");
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("action");
        QTest::newRow("coil on") << QJsonObject{{"mbArea", "线圈"}} << true << 5 << 0xFF00 << Registers{} << -1 << 0;
        // mbBit has no effect on a coil.
        QTest::newRow("coil off") << QJsonObject{{"mbArea", "线圈"}, {"mbBit", 2}} << false << 5 << 0 << Registers{} << -1 << 0;
        QTest::newRow("no area") << QJsonObject() << true << 5 << 0xFF00 << Registers{} << -1 << 0;
        // Without mbWritePoint the configured type and function are ignored, and the switch writes
        // a plain 0 or 1 with function 6.
        QTest::newRow("holding uint16") << QJsonObject{{"mbArea", "保持寄存器"}, {"mbDataType", "float32"}, {"mbFunc", "16 写多个寄存器"}}
                                        << true << 6 << 1 << Registers{} << -1 << 0;
        // Once mbWritePoint is set, type and function apply: on becomes 1.0, which is 0x3F800000
        // in two registers.
        QTest::newRow("holding write point fc16")
            << QJsonObject{{"mbArea", "保持寄存器"}, {"mbWritePoint", "p"}, {"mbDataType", "float32"}, {"mbFunc", "16 写多个寄存器"}}
            << true << 16 << 2 << Registers{0x3F80, 0} << -1 << 0;
        // A missing mbBit means bit 0, and the switch state overrides mbBitAction, so on is a set,
        // never a toggle.
        QTest::newRow("holding bit default 0") << QJsonObject{{"mbArea", "保持寄存器位"}, {"mbBitAction", "取反"}} << true << 6 << 0
                                               << Registers{} << 0 << 0;
        QTest::newRow("holding bit 5 off") << QJsonObject{{"mbArea", "保持寄存器位"}, {"mbBit", 5}} << false << 6 << 0 << Registers{}
                                           << 5 << 1;
    }
    void switchWrites()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(bool, on);
        const CommandResult result = modbusSwitchFromProperties(widget, on);
        QVERIFY2(result.command, qPrintable(result.error));
        const ModbusRequest &request = result.command->modbus;
        QTEST(request.function, "function");
        QTEST(request.value, "written");
        QTEST(request.registers, "registers");
        QTEST(request.bit, "bit");
        QTEST(int(request.bitAction), "action");
    }

    void frames()
    {
        // Slave and function keep their defaults, which the expected bytes show to be 1 and 3.
        ModbusRequest read;
        read.address = 0;
        read.value = 1;
        // The last two bytes are the CRC, low byte first.
        QCOMPARE(rtuFrame(read), QByteArray::fromHex("010300000001840A"));
        // The header holds the transaction number, protocol 0 and length 6, which counts the unit
        // byte and the five bytes after it. There is no CRC.
        QCOMPARE(tcpFrame(read, 0x1234), QByteArray::fromHex("123400000006010300000001"));
        // The checksum is the negated byte sum: 01 + 03 + 01 is 05, giving FB.
        QCOMPARE(asciiFrame(read), QByteArray(":010300000001FB\r\n"));
        ModbusRequest write;
        write.function = 16;
        write.address = 1;
        write.value = 2;
        write.registers = {0x4148, 0};
        // Eleven bytes cover everything before the CRC: slave, function, address 1, count 2, byte
        // count 4 and the four data bytes.
        QCOMPARE(rtuFrame(write).left(11), QByteArray::fromHex("0110000100020441480000"));
    }

    // Runs alone in this process, so the counter starts fresh.
    void transactionCounterWraps()
    {
        QCOMPARE(nextTransaction(), 1);
        QCOMPARE(nextTransaction(), 2);
        // The loop makes 65533 calls; with the two above, 65535 numbers are used up. The next call
        // wraps to 0, and counting resumes at 1.
        for (int i = 3; i < 65536; ++i)
            nextTransaction();
        QCOMPARE(nextTransaction(), 0);
        QCOMPARE(nextTransaction(), 1);
    }
};

TMSL_TEST_APPLESS_MAIN(TstCommandEncoderModbus)
#include "tst_command_encoder_modbus.moc"
