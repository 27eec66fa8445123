/*
 * Checks the bytes and error texts that CommandEncoder produces from JSON widget descriptions. In
 * the table-driven tests a _data slot fills rows and its partner fetches one row, builds a widget
 * and calls encode, which is handed the value, or buttonFromProperties, which pulls values through
 * a lookup. Frame templates are passed in as a JSON object keyed by template id. A result carries
 * a command or an error, so the bodies settle which of the two they have before they read the
 * payload. Widgets, templates and lookup counters are local to a slot, so the slots can run in any
 * order.
 */
#include "core/encoder/command_encoder.h"
#include "tests/core/encoder/hex_template_fixture.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;
using namespace tmsl::CommandEncoder;

using Spans = QList<BinaryFrameLayout::FieldSpan>;

namespace {

// Builds one row of sendFrameFieldBindings. Passing QJsonValue::Undefined leaves the "value" key
// out, and an empty inputId leaves its key out, so a row can have a literal, an input, both or no
// source at all. With both, as in binding("a", "9", "n5"), a test can see which one wins.
QJsonObject binding(const QString &fieldName, const QJsonValue &value, const QString &inputId = {})
{
    QJsonObject object{{"field", fieldName}};
    if (!value.isUndefined())
        object.insert("value", value);
    if (!inputId.isEmpty())
        object.insert("inputId", inputId);
    return object;
}

// The closure holds its own copy of values, so a temporary table may be passed in. It holds asked
// as a bare pointer, so the counter must outlive the lookup. The count goes up before the search,
// which means that ids without a value are counted too.
InputLookup countingLookup(QHash<QString, InputValue> values, QHash<QString, int> *asked)
{
    return [values, asked](const QString &id) -> std::optional<InputValue> {
        ++(*asked)[id];
        const auto it = values.constFind(id);
        // The explicit optional gives the two branches a common type; std::nullopt beside a bare
        // *it has none.
        return it == values.constEnd() ? std::nullopt : std::optional<InputValue>(*it);
    };
}

} // namespace

// QtTest finds the slots through the meta-object and ties a _data slot to its test by name alone.
// Renaming one of a pair without the other leaves the test with no rows to fetch.
class TstCommandEncoderBytes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- packing through the single-value HEX send ----

    void packing_data()
    {
        // The value travels as text, so spellings such as "12.0", "1e39" and "inf" reach the
        // encoder as typed.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<bool>("big");
        QTest::addColumn<QString>("hex"); // empty: refused
        // 258 is 0x0102: the high byte first gives 01 02, the low byte first 02 01.
        QTest::newRow("uint16 258 BE") << "258" << "uint16" << true << "0102";
        QTest::newRow("uint16 258 LE") << "258" << "uint16" << false << "0201";
        QTest::newRow("int8 -1") << "-1" << "int8" << true << "FF";
        // Negative numbers go out in two's complement. -2 in 16 bits is FFFE, which little-endian
        // order turns into FE FF.
        QTest::newRow("int16 -2 LE") << "-2" << "int16" << false << "FEFF";
        // One past the top of the range: uint8 ends at 255 and int8 at 127. Both are refused
        // rather than wrapped to 00 or 80.
        QTest::newRow("uint8 256") << "256" << "uint8" << true << "";
        QTest::newRow("int8 128") << "128" << "int8" << true << "";
        // Typed text with a decimal point is refused for an integer type even though the fraction
        // is zero. A conversion result is judged by its number instead, see "whole real" in
        // conversions_data.
        QTest::newRow("uint8 12.0") << "12.0" << "uint8" << true << "";
        // The outermost values that still fit, 2^32 - 1 and -2^31, must be accepted.
        QTest::newRow("uint32 max") << "4294967295" << "uint32" << true << "FFFFFFFF";
        QTest::newRow("int32 min") << "-2147483648" << "int32" << true << "80000000";
        // 1.5 is 1.1 in binary: sign 0, stored exponent 127 and the top fraction bit set, hence
        // 3FC00000. Little-endian reverses the four bytes.
        QTest::newRow("float32 1.5 BE") << "1.5" << "float32" << true << "3FC00000";
        QTest::newRow("float32 1.5 LE") << "1.5" << "float32" << false << "0000C03F";
        QTest::newRow("float64 1.0") << "1.0" << "float64" << true << "3FF0000000000000";
        // The largest float32 is about 3.4e38, so 1e39 would turn into infinity. It is refused,
        // just like an infinity typed as text.
        QTest::newRow("float32 1e39") << "1e39" << "float32" << true << "";
        QTest::newRow("float32 inf") << "inf" << "float32" << true << "";
        // The value 1 would fit, so this refusal comes from the data type.
        QTest::newRow("uint64") << "1" << "uint64" << true << "";
    }
    void packing()
    {
        QFETCH(QString, value);
        QFETCH(QString, dataType);
        QFETCH(bool, big);
        QFETCH(QString, hex);
        QJsonObject widget{{"commandMode", "HEX"}, {"dataType", dataType}};
        // The key is written for little-endian rows alone, so the big-endian rows also check that
        // a missing byteOrder means high byte first.
        if (!big)
            widget.insert("byteOrder", "小端(LE)");
        const CommandResult result = encode(widget, value, nullptr, QJsonObject());
        // An empty hex column stands for a refusal, so the command must be there exactly when the
        // column has text.
        QCOMPARE(result.command.has_value(), !hex.isEmpty());
        if (result.command)
            QCOMPARE(result.command->payload.toHex().toUpper(), hex.toLatin1());
        else
            QCOMPARE(result.error, QStringLiteral("数值无效或超出数据类型范围"));
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<QString>("error");
        // 2.5 * 10 is 25, a whole number, so it packs as the uint8 0x19 although the typed input
        // had a fraction. The converted text reads 25, without a decimal point.
        QTest::newRow("whole real") << "value*10" << "2.5" << "uint8" << "19" << "25" << "";
        // 2.25 * 10 is 22.5. The fraction is reported, not rounded away.
        QTest::newRow("fraction") << "value*10" << "2.25" << "uint8" << "" << ""
                                  << "换算结果 22.5 无法按 uint8 编码，请检查整数要求和取值范围";
        QTest::newRow("not a number") << "value*10" << "abc" << "uint8" << "" << "" << "数值换算需要有限的数值输入";
        // 5 > 3 gives a logical result, which is refused and not sent as 1.
        QTest::newRow("logical") << "value > 3" << "5" << "uint8" << "" << "" << "数值换算失败，表达式必须返回有限数值";
        QTest::newRow("float32") << "value*2" << "1.5" << "float32" << "40400000" << "3" << "";
        // The sign of zero survives both ways: float32 sets just the top bit, and the converted
        // text keeps its minus.
        QTest::newRow("negative zero") << "value" << "-0.0" << "float32" << "80000000" << "-0" << "";
        // An expression may refer to the current input through value and to nothing else, so a
        // reference to T["x"] is refused before any number matters.
        QTest::newRow("names a point") << "T[\"x\"]" << "1" << "uint8" << "" << ""
                                       << "数值换算表达式只支持用 value 引用当前输入值";
        // 254 + 1 lands on 255, the last value uint8 holds.
        QTest::newRow("integer input") << "value+1" << "254" << "uint8" << "FF" << "255" << "";
    }
    void conversions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, value);
        QFETCH(QString, dataType);
        QFETCH(QString, hex);
        QFETCH(QString, converted);
        QFETCH(QString, error);
        const QJsonObject widget{{"commandMode", "HEX"}, {"dataType", dataType}, {"sendValueExpression", expression}};
        const CommandResult result = encode(widget, value, nullptr, QJsonObject());
        QCOMPARE(result.error, error);
        // A refused row ends here, as there is no command to look into.
        if (!error.isEmpty())
            return;
        QVERIFY(result.command);
        QCOMPARE(result.command->payload.toHex().toUpper(), hex.toLatin1());
        // The record keeps the input as typed next to the number sent: for "whole real" the text
        // stays 2.5 while converted is 25.
        QCOMPARE(result.command->inputValues.size(), 1);
        QCOMPARE(result.command->inputValues.first().label, QStringLiteral("输入值"));
        QCOMPARE(result.command->inputValues.first().text, value);
        QCOMPARE(result.command->inputValues.first().converted, converted);
        QCOMPARE(result.command->inputValues.first().dataType, dataType);
    }

    // ---- framing ----

    void hexFraming()
    {
        // Header and tail are HEX text like the content, and blanks between bytes don't count: AA
        // 55, 01 02 and 0D join to AA5501020D.
        const QJsonObject widget{{"commandMode", "HEX"}, {"frameHeader", "AA 55"}, {"frameTail", "0D"}};
        const CommandResult framed = encode(widget, "01 02", nullptr, QJsonObject());
        QVERIFY(framed.command);
        QCOMPARE(framed.command->payload, QByteArray::fromHex("AA5501020D"));
        QJsonObject badFrame = widget;
        // txFrame has to be an object when the key is present. The number 5 is refused, and so is
        // an explicit null, which does not count as a missing key.
        badFrame.insert("txFrame", 5);
        QCOMPARE(encode(badFrame, "01", nullptr, QJsonObject()).error, QStringLiteral("无效的发送帧设置"));
        badFrame.insert("txFrame", QJsonValue());
        QCOMPARE(encode(badFrame, "01", nullptr, QJsonObject()).error, QStringLiteral("无效的发送帧设置"));
        QJsonObject badHeader = widget;
        badHeader.insert("frameHeader", "AG");
        QCOMPARE(encode(badHeader, "01", nullptr, QJsonObject()).error, QStringLiteral("HEX 格式错误，请检查内容、帧头和帧尾"));
        QJsonObject withLength = widget;
        // Offset 2 is the first byte after the two header bytes, so the length byte goes between
        // header and content.
        withLength.insert("txFrame", QJsonObject{{"lengthOffset", 2}, {"checksum", "和校验"}});
        BinaryFrameLayout layout;
        const CommandResult lengthFramed = encode(withLength, "01 02", &layout, QJsonObject());
        QVERIFY2(lengthFramed.command, qPrintable(lengthFramed.error));
        // The frame is AA 55, length 02 for the two content bytes, 01 02, checksum 04, tail 0D.
        // The checksum is the low byte of AA + 55 + 02 + 01 + 02 = 0x104, so it covers header and
        // length but not the tail.
        QCOMPARE(lengthFramed.command->payload, QByteArray::fromHex("AA5502010204" "0D"));
        QCOMPARE(layout.frameLayout.lengthOffset, 2);
        // The arguments are content, header, tail, while the bytes come out as header, content,
        // tail. A digit that isn't HEX gives an empty optional, without an error text.
        QCOMPARE(hexFrame(u"01", u"AA", u"55"), std::optional<QByteArray>(QByteArray::fromHex("AA0155")));
        QCOMPARE(hexFrame(u"0G", u"AA", u"55"), std::nullopt);
        // Pins the first entry and the size of the list, so adding or reordering data types has to
        // be matched here.
        QCOMPARE(hexDataTypes().first(), QStringLiteral("HEX字符串"));
        QCOMPARE(hexDataTypes().size(), 8);
    }

    void canCommands_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("cycle"); // -1: unset
        QTest::addColumn<bool>("fd");
        // The blanks around the id are deliberate: canCommands expects "123", so the accepted rows
        // check the trimming as well.
        const QJsonObject base{{"commandMode", "CAN"}, {"canId", " 123 "}};
        // Copies base for each row, so one row's key can't leak into the next. base is captured by
        // reference and has to stay in scope while the helper is used.
        const auto with = [&base](const QString &key, const QJsonValue &value) {
            QJsonObject widget = base;
            widget.insert(key, value);
            return widget;
        };
        const QString endpointText = QStringLiteral("当前模式不支持子通道");
        QTest::newRow("plain") << base << "" << -1 << false;
        // The two refused endpoints sit on either side of the accepted CAN7: one has a higher
        // number, the other is in lower case.
        QTest::newRow("CAN8") << with("commandEndpoint", "CAN8") << endpointText << -1 << false;
        QTest::newRow("can0") << with("commandEndpoint", "can0") << endpointText << -1 << false;
        QTest::newRow("CAN7") << with("commandEndpoint", "CAN7") << "" << -1 << false;
        // An id made of blanks is empty after trimming and counts as missing.
        QTest::newRow("no id") << with("canId", "  ") << "CAN 模式请填写报文名或 CAN ID" << -1 << false;
        QTest::newRow("cycle 100") << with("canCycle", 100) << "" << 100 << false;
        // Cycles of 0 and below leave the cycle unset, whereas 70000 is cut down to 60000 and
        // still accepted.
        QTest::newRow("cycle 0") << with("canCycle", 0) << "" << -1 << false;
        QTest::newRow("cycle 70000") << with("canCycle", 70000) << "" << 60000 << false;
        QTest::newRow("cycle -5") << with("canCycle", -5) << "" << -1 << false;
        // This trigger mode overrides the cycle: canCycle is 100, yet the command carries a set 0,
        // which is not the same as unset.
        QJsonObject jog = with("canCycle", 100);
        jog.insert("triggerMode", "按住点动");
        QTest::newRow("jog sends once") << jog << "" << 0 << false;
        // canFd accepts the boolean true and the number 1; the text "true" leaves it off.
        QTest::newRow("fd true") << with("canFd", true) << "" << -1 << true;
        QTest::newRow("fd 1") << with("canFd", 1) << "" << -1 << true;
        QTest::newRow("fd text") << with("canFd", "true") << "" << -1 << false;
    }
    void canCommands()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, error);
        QFETCH(int, cycle);
        const CommandResult result = encode(widget, "01 02", nullptr, QJsonObject());
        QCOMPARE(result.error, error);
        if (!error.isEmpty())
            return;
        QVERIFY(result.command);
        const CanCommand &can = result.command->can;
        QCOMPARE(result.command->kind, EncodedCommand::Can);
        QCOMPARE(can.canId, QStringLiteral("123"));
        // Turns the column's -1 back into an empty optional but lets 0 through, so that "unset"
        // and "set to 0" can't be mixed up.
        QCOMPARE(can.cycleMs, cycle < 0 ? std::nullopt : std::optional<qint32>(cycle));
        QTEST(can.fd, "fd");
        // The same input is kept in two forms, as bytes and as the text that was typed.
        QCOMPARE(can.payload, std::optional<QByteArray>(QByteArray::fromHex("0102")));
        QCOMPARE(can.signalText, QStringLiteral("01 02"));
    }

    void canRequiredFieldsNeedPayload()
    {
        // One uint16 at offset 0 fills the fixed length of 2, so the input 0102 satisfies the
        // template and provides the required field a. With header and footer empty, the payload is
        // the field data alone.
        const QJsonObject config{{"header", ""}, {"footer", ""}, {"fixedLength", 2},
                                 {"fields", QJsonArray{templateField("a", 0, 2, "uint16")}}, {"sendRequiredFields", QJsonArray{"a"}}};
        const QJsonObject templates{{"t", hexTemplate("T", config)}};
        const QJsonObject widget{{"commandMode", "CAN"}, {"canId", "123"}, {"sendFrameTemplateId", "t"}};
        // Required fields have to be read from bytes, so input that isn't HEX stops the send here.
        QCOMPARE(encode(widget, "zz", nullptr, templates).error, QStringLiteral("CAN 数据不是有效的 HEX: zz"));
        const CommandResult ok = encode(widget, "0102", nullptr, templates);
        QVERIFY2(ok.command, qPrintable(ok.error));
        QVERIFY(ok.command->can.templateFields);
        // Without required fields a bad payload still makes the command, for database messages.
        const QJsonObject free{{"t", hexTemplate("T", QJsonObject{{"header", ""}, {"footer", ""}, {"fixedLength", 2}})}};
        const CommandResult loose = encode(widget, "zz", nullptr, free);
        QVERIFY(loose.command);
        // The command exists but its payload is an empty optional, so code that uses it must check
        // before reading.
        QVERIFY(!loose.command->can.payload);
    }

    // ---- frame-template fields ----

    void mappedFrames_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QJsonArray>("bindings");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("frame"); // hex of the payload sent
        QTest::addColumn<QString>("error");
        // Field offsets count from the end of the header: a at 0 and b at 1 become bytes 1 and 2
        // of a frame that starts with AA.
        const QJsonObject plain{{"header", "AA"}, {"footer", ""}, {"idleTimeout", 10},
                                {"fields", QJsonArray{templateField("a", 0, 1, "uint8"), templateField("b", 1, 1, "uint8")}}};
        QJsonObject defaults = plain;
        defaults.insert("sendDefaults", QJsonObject{{"a", "01"}});
        QJsonObject requiredA = defaults;
        requiredA.insert("sendRequiredFields", QJsonArray{"a"});
        // a takes 7 from the binding in place of its default 01. b has no source and goes out as
        // 00, keeping its place in the frame.
        QTest::newRow("binding replaces default") << defaults << QJsonArray{binding("a", "7")} << "HEX" << QByteArray("AA0700") << "";
        QTest::newRow("default used") << defaults << QJsonArray{binding("b", "2")} << "HEX" << QByteArray("AA0102") << "";
        // A binding takes the field over completely: when its input has no value, the default 01
        // is not used as a fallback.
        QTest::newRow("input without value") << defaults << QJsonArray{binding("a", QJsonValue::Undefined, "gone")} << "HEX"
                                             << QByteArray() << "字段 a 的输入来源 gone 没有有效值";
        // The same gap gets another message once a is required.
        QTest::newRow("required input without value") << requiredA << QJsonArray{binding("a", QJsonValue::Undefined, "gone")} << "HEX"
                                                      << QByteArray() << "必填字段 a 缺少发送值";
        // The input wins over the literal: n5 delivers 5, and the 9 is ignored.
        QTest::newRow("input value") << defaults << QJsonArray{binding("a", "9", "n5")} << "HEX" << QByteArray("AA0500") << "";
        // A binding that names neither value nor input also hides the default and is reported.
        QTest::newRow("no source") << defaults << QJsonArray{binding("a", QJsonValue::Undefined)} << "HEX" << QByteArray()
                                   << "请为字段 a 设置值来源";
        // Defaults have to be text. The number 5 gives a no value, yet it still makes a a field to
        // be sent, so the error names a and isn't the general one of the "nothing" row.
        QJsonObject numericDefault = plain;
        numericDefault.insert("sendDefaults", QJsonObject{{"a", 5}});
        QTest::newRow("numeric default") << numericDefault << QJsonArray() << "HEX" << QByteArray() << "请为字段 a 设置值来源";
        QJsonObject numericRequired = numericDefault;
        numericRequired.insert("sendRequiredFields", QJsonArray{"a"});
        QTest::newRow("numeric default required") << numericRequired << QJsonArray() << "HEX" << QByteArray() << "必填字段 a 缺少发送值";
        // Two bindings for one field are treated as an overlap of byte ranges; neither of them
        // silently wins.
        QTest::newRow("two bindings") << plain << QJsonArray{binding("a", "1"), binding("a", "2")} << "HEX" << QByteArray()
                                      << "模板字段 a 与另一发送字段的字节范围重叠";
        QTest::newRow("unknown field") << plain << QJsonArray{binding("zz", "1")} << "HEX" << QByteArray() << "模板字段 zz 不存在或不可写";
        // With no binding and no default the send is refused, so a frame of bare zeros never goes
        // out.
        QTest::newRow("nothing") << plain << QJsonArray() << "HEX" << QByteArray() << "请为至少一个模板字段设置发送值";
        // An explicit null is a wrong type, not a missing key, and is refused even though the
        // binding alone would be enough.
        QJsonObject defaultsNull = plain;
        defaultsNull.insert("sendDefaults", QJsonValue());
        QTest::newRow("defaults null") << defaultsNull << QJsonArray{binding("a", "1")} << "HEX" << QByteArray()
                                       << "HEX 模板的发送默认值必须是按字段名设置的对象";
        // Short text is filled up with 00 to the field's four bytes, while five characters are
        // refused rather than cut.
        const QJsonObject ascii{{"header", ""}, {"footer", ""}, {"idleTimeout", 10}, {"fields", QJsonArray{templateField("s", 0, 4, "ASCII")}}};
        QTest::newRow("ascii padded") << ascii << QJsonArray{binding("s", "AB")} << "HEX" << QByteArray("41420000") << "";
        QTest::newRow("ascii too long") << ascii << QJsonArray{binding("s", "ABCDE")} << "HEX" << QByteArray()
                                        << "字段 s 无法按 ASCII 编码，请检查输入值";
        QTest::newRow("ascii non ascii") << ascii << QJsonArray{binding("s", "é")} << "HEX" << QByteArray()
                                         << "字段 s 无法按 ASCII 编码，请检查输入值";
        // QStringLiteral keeps the embedded NUL, where a conversion from a plain char pointer
        // would stop at it. In the frame such a character would look the same as the padding.
        QTest::newRow("ascii nul") << ascii << QJsonArray{binding("s", QStringLiteral("A\u0000"))} << "HEX" << QByteArray()
                                   << "字段 s 无法按 ASCII 编码，请检查输入值";
        // A HEX field has to be given exactly its size: one byte for a field of two is refused,
        // not padded as ASCII text is.
        const QJsonObject hexField{{"header", ""}, {"footer", ""}, {"idleTimeout", 10}, {"fields", QJsonArray{templateField("h", 0, 2, "HEX")}}};
        QTest::newRow("hex field") << hexField << QJsonArray{binding("h", "0102")} << "HEX" << QByteArray("0102") << "";
        QTest::newRow("hex field short") << hexField << QJsonArray{binding("h", "01")} << "HEX" << QByteArray()
                                         << "字段 h 无法按 HEX 编码，请检查输入值";
        // Nine bytes are one more than a classic CAN frame carries, but they fit a CAN FD frame,
        // so the same template fails in one mode and passes in the other.
        const QJsonObject nineBytes{{"header", ""}, {"footer", ""}, {"idleTimeout", 10}, {"fields", QJsonArray{templateField("h", 0, 9, "HEX")}}};
        QTest::newRow("can 9 bytes") << nineBytes << QJsonArray{binding("h", "010203040506070809")} << "CAN" << QByteArray()
                                     << "发送数据超出 CAN 帧的载荷上限";
        QTest::newRow("can fd 9 bytes") << nineBytes << QJsonArray{binding("h", "010203040506070809")} << "CANFD"
                                        << QByteArray("010203040506070809") << "";
        const QJsonObject numeric{{"header", ""}, {"footer", ""}, {"idleTimeout", 10}, {"fields", QJsonArray{templateField("n", 0, 2, "uint16", true)}}};
        // 3 * 100 is 300, or 0x012C, sent low byte first as 2C 01. In CAN mode the expression is
        // not applied, and the plain 3 goes out as 03 00.
        QJsonObject scaled = binding("n", "3");
        scaled.insert("valueExpression", "value * 100");
        QTest::newRow("numeric conversion LE") << numeric << QJsonArray{scaled} << "HEX" << QByteArray("2C01") << "";
        QTest::newRow("can ignores conversion") << numeric << QJsonArray{scaled} << "CAN" << QByteArray("0300") << "";
        QJsonObject badExpression = binding("n", "3");
        badExpression.insert("valueExpression", "value *");
        QTest::newRow("conversion error") << numeric << QJsonArray{badExpression} << "HEX" << QByteArray() << "字段 n：数值换算表达式无效";
        // matchOffset counts from the start of the frame, header included, so 7E belongs at byte 1
        // and 7F at byte 2. Field a already writes byte 1, so just the 7F is filled in: AA 01 7F.
        const QJsonObject matchBytes{{"header", "AA"}, {"footer", ""}, {"idleTimeout", 10}, {"matchBytes", "7E 7F"}, {"matchOffset", 1},
                                     {"fields", QJsonArray{templateField("a", 0, 1, "uint8")}}};
        QTest::newRow("command bytes fill free places") << matchBytes << QJsonArray{binding("a", "1")} << "HEX" << QByteArray("AA017F")
                                                        << "";
    }
    void mappedFrames()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QJsonArray, bindings);
        QFETCH(QString, mode);
        QFETCH(QByteArray, frame);
        QFETCH(QString, error);
        // "CANFD" is shorthand of this table; the widget gets the mode CAN and the canFd flag.
        QJsonObject widget{{"commandMode", mode == u"CANFD" ? QStringLiteral("CAN") : mode}, {"canId", "1"},
                           {"sendUseTemplateFields", true}, {"sendFrameTemplateId", "t"}, {"sendFrameFieldBindings", bindings}};
        if (mode == u"CANFD")
            widget.insert("canFd", true);
        QHash<QString, int> asked;
        // The lookup knows n5 alone, so the id "gone" stands for an input without a value.
        const CommandResult result = buttonFromProperties(widget, countingLookup({{"n5", {5, "N"}}}, &asked), nullptr,
                                                          QJsonObject{{"t", hexTemplate("T", config)}});
        QCOMPARE(result.error, error);
        // A row must end in either a command or an error, never both or neither.
        QCOMPARE(result.command.has_value(), error.isEmpty());
        if (!result.command)
            return;
        // CAN commands hold their bytes in an optional. If it were empty, value_or would give an
        // empty array, and the comparison with the row's frame would fail without reading an
        // absent value.
        const QByteArray sent = mode == u"HEX" ? result.command->payload : result.command->can.payload.value_or(QByteArray());
        QCOMPARE(sent.toHex().toUpper(), frame);
        if (mode != u"HEX")
            QVERIFY(result.command->can.templateFields);
    }

    void lengthFieldAndSpans()
    {
        // The length byte is the first one after the header, so v starts at field offset 1 to
        // leave room for it.
        const QJsonObject config{{"header", "AA 55"}, {"footer", ""}, {"lengthOffset", 2},
                                 {"fields", QJsonArray{templateField("v", 1, 2, "uint16")}}};
        const QJsonObject templates{{"t", hexTemplate("T", config)}};
        const QJsonObject widget{{"commandMode", "HEX"}, {"sendFrameTemplateId", "t"}};
        BinaryFrameLayout layout;
        // Takes the values by field name, so neither bindings nor a lookup are involved.
        const CommandResult result = frameFromFieldValues(widget, QJsonObject{{"v", "258"}}, templates, &layout);
        QVERIFY2(result.command, qPrintable(result.error));
        QCOMPARE(result.command->payload, QByteArray::fromHex("AA55020102"));
        // The span counts from the start of the frame: 2 header bytes plus field offset 1 is 3,
        // for 2 bytes. The length byte before it holds 02, the size of v without the length byte
        // itself.
        QCOMPARE(layout.fieldSpans, (Spans{{"v", 3, 2}}));
        QCOMPARE(layout.frameLayout.lengthOffset, 2);
        QCOMPARE(result.command->inputValues.size(), 1);
        QCOMPARE(result.command->inputValues.first().label, QStringLiteral("v"));
        QCOMPARE(result.command->inputValues.first().dataType, QStringLiteral("uint16"));
        QCOMPARE(result.command->inputValues.first().text, QStringLiteral("258"));
    }

    void checkInputsAndDefaults()
    {
        const QJsonObject config{{"header", "AA"}, {"footer", ""}, {"idleTimeout", 10},
                                 {"fields", QJsonArray{templateField("a", 0, 1, "uint8"), templateField("b", 1, 1, "uint8")}},
                                 {"sendRequiredFields", QJsonArray{"b"}}, {"sendDefaults", QJsonObject{{"a", "3"}}}};
        const QJsonObject templates{{"t", hexTemplate("T", config)}};
        // The check gets no lookup, so it judges the settings alone: an input id that has no value
        // is no problem, but a bad expression is.
        QJsonObject good = binding("b", QJsonValue::Undefined, "nothing");
        good.insert("valueExpression", "value * 2");
        const QJsonObject widget{{"commandMode", "HEX"}, {"sendUseTemplateFields", true}, {"sendFrameTemplateId", "t"},
                                 {"sendFrameFieldBindings", QJsonArray{good}}};
        QCOMPARE(frameFieldConfigurationProblem(widget, templates), QString());
        QJsonObject bad = good;
        bad.insert("valueExpression", "T[\"x\"]");
        QJsonObject badWidget = widget;
        badWidget.insert("sendFrameFieldBindings", QJsonArray{bad});
        QCOMPARE(frameFieldConfigurationProblem(badWidget, templates),
                 QStringLiteral("字段 b：数值换算表达式只支持用 value 引用当前输入值"));
        // Without template fields there is nothing to check, and the answer is an empty text.
        QCOMPARE(frameFieldConfigurationProblem(QJsonObject{{"commandMode", "HEX"}}, templates), QString());
        // Defaults alone, the required field b left empty.
        const CommandResult defaults = frameFromTemplateDefaults(config);
        QVERIFY2(defaults.command, qPrintable(defaults.error));
        // AA is the header, 03 the default of a, and 00 holds the place of b. Being required
        // doesn't stop b here, unlike in a real send.
        QCOMPARE(defaults.command->payload, QByteArray::fromHex("AA0300"));
    }

    void frameSequences()
    {
        // The match byte EE is expected at frame byte 1, the very byte that x fills. The frame
        // sent therefore differs from what the template would receive, which leads to the notice
        // checked below.
        const QJsonObject configA{{"header", "A1"}, {"footer", ""}, {"idleTimeout", 10}, {"matchBytes", "EE"}, {"matchOffset", 1},
                                  {"fields", QJsonArray{templateField("x", 0, 1, "uint8")}}};
        const QJsonObject configB{{"header", "B1"}, {"footer", ""}, {"idleTimeout", 10},
                                  {"fields", QJsonArray{templateField("x", 0, 1, "uint8"), templateField("y", 1, 1, "uint8")}}};
        const QJsonObject templates{{"a", hexTemplate("A", configA)}, {"b", hexTemplate("B", configB)},
                                    {"l", QJsonObject{{"name", "L"}, {"parser", "line"}, {"parserConfig", QJsonObject()}}}};
        // Both steps read the input "in", which is what makes the count of lookups below
        // meaningful.
        const QJsonArray sequence{
            QJsonObject{{"sendFrameTemplateId", "a"}, {"sendFrameFieldBindings", QJsonArray{binding("x", QJsonValue::Undefined, "in")}}},
            QJsonObject{{"sendFrameTemplateId", "b"},
                        {"sendFrameFieldBindings", QJsonArray{binding("x", QJsonValue::Undefined, "in"), binding("y", "2")}}}};
        const QJsonObject widget{{"commandMode", "HEX"}, {"commandTargetId", "c1"}, {"canId", "ignored"}, {"sendFrameSequence", sequence}};
        QHash<QString, int> asked;
        const CommandResult result = buttonFromProperties(widget, countingLookup({{"in", {7, "In"}}}, &asked), nullptr, templates);
        QVERIFY2(result.command, qPrintable(result.error));
        // The frames are joined in list order: A1 07 from the first step, then B1 07 02 from the
        // second.
        QCOMPARE(result.command->payload, QByteArray::fromHex("A107" "B10702"));
        QCOMPARE(result.command->target.linkId, QStringLiteral("c1"));
        QCOMPARE(result.command->frameParts.size(), 2);
        QCOMPARE(result.command->frameParts.at(0).label, QStringLiteral("1. A"));
        QCOMPARE(result.command->frameParts.at(0).size, 2);
        QCOMPARE(result.command->frameParts.at(1).label, QStringLiteral("2. B"));
        // The values of all steps share one list. Entry 0 belongs to the first frame, so entry 1
        // is x of the second, with step number and template name put in front.
        QCOMPARE(result.command->inputValues.at(1).label, QStringLiteral("2. B · x"));
        // Frame A has 07 where its template matches EE. This is reported as a notice beside a
        // valid command, not as an error.
        QCOMPARE(result.command->sendNotice,
                 QStringLiteral("1. A · 发送内容与接收模板的命令字不同（从字节 1 开始，接收匹配 EE）。"));
        // Two steps use the input but it is read once, so both frames carry the same value. This
        // must be checked before the calls below, which count into the same table.
        QCOMPARE(asked.value("in"), 1);

        // The second step names a template with the line parser, which can't build a HEX frame.
        // The message counts steps from 1.
        QJsonObject lineStep = widget;
        lineStep.insert("sendFrameSequence", QJsonArray{sequence.at(0), QJsonObject{{"sendFrameTemplateId", "l"}}});
        QCOMPARE(buttonFromProperties(lineStep, countingLookup({{"in", {7, ""}}}, &asked), nullptr, templates).error, QStringLiteral("第 2 帧缺少有效的 HEX 模板"));
        // One bad step fails the whole sequence, and its own message is prefixed with the step
        // number and template name.
        QJsonObject failing = widget;
        failing.insert("sendFrameSequence",
                       QJsonArray{sequence.at(0), QJsonObject{{"sendFrameTemplateId", "b"}, {"sendFrameFieldBindings", QJsonArray{binding("q", "1")}}}});
        QCOMPARE(buttonFromProperties(failing, countingLookup({{"in", {7, ""}}}, &asked), nullptr, templates).error,
                 QStringLiteral("第 2 帧 · B：模板字段 q 不存在或不可写"));
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included below the class it
// refers to.
TMSL_TEST_APPLESS_MAIN(TstCommandEncoderBytes)
#include "tst_command_encoder_bytes.moc"
