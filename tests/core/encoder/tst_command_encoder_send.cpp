/*
 * Runs the public functions of CommandEncoder on small widget objects and compares the
 * CommandResult they return, which holds a command, an error text, or neither when there is
 * nothing to send. Slots paired with a _data function run once for each table row, and the others
 * build their widget inline. Button tests feed input values through a lookup built by lookupOf,
 * which can also count how often an id is asked for. Frame templates, enum tables and inputs are
 * passed as arguments, so the tests share no state and can run in any order.
 */
#include "core/encoder/command_encoder.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

using Segments = QList<qint64>;
using Registers = QList<quint16>;
using Options = QList<SelectionOption>;
// The data table of selectionOptionLists stores this list type in a column, and QTest moves column
// values through Qt's meta-type system.
Q_DECLARE_METATYPE(Options)

namespace {

// Builds the lookup a button test hands to the encoder. An id outside the hash gives nullopt,
// which the encoder reports as a row without an available value. The optional counter is held by
// pointer, so it must outlive the returned lookup.
InputLookup lookupOf(QHash<QString, InputValue> values, QHash<QString, int> *asked = nullptr)
{
    // The hash is captured by value because the lambda is returned and used after this function
    // has ended.
    return [values, asked](const QString &id) -> std::optional<InputValue> {
        if (asked)
            ++(*asked)[id];
        // The count is raised before the search, so ids without a value are counted too.
        const auto it = values.constFind(id);
        return it == values.constEnd() ? std::nullopt : std::optional<InputValue>(*it);
    };
}

// Makes one row of "commandInputs". Without a data type the key is left out entirely, so the
// encoder's own default applies; the FC16 tests below show that to be a single uint16 register.
QJsonObject inputRowOfType(const QString &inputId, const QString &dataType = {})
{
    QJsonObject object{{"inputId", inputId}};
    if (!dataType.isEmpty())
        object.insert("dataType", dataType);
    return object;
}

} // namespace

class TstCommandEncoderSend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- encode ----

    void encodeModes_data()
    {
        // Each row gives either the expected payload or the expected error. An empty error column
        // means that a command must come back.
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("error");
        QTest::newRow("value alone") << QJsonObject() << "hello" << QByteArray("hello\r\n") << "";
        // Every occurrence of the placeholder is replaced, so 7 gives 7-7, and the default CR LF
        // follows.
        QTest::newRow("placeholder twice") << QJsonObject{{"commandTemplate", "{value}-{value}"}} << "7" << QByteArray("7-7\r\n") << "";
        // A template without a placeholder is sent as it stands and the value 7 does not appear.
        QTest::newRow("no placeholder") << QJsonObject{{"commandTemplate", "RESET"}} << "7" << QByteArray("RESET\r\n") << "";
        // The setting 无 adds no line ending, but the CR LF that belongs to the value itself must
        // survive.
        QTest::newRow("value with line break") << QJsonObject{{"commandNewline", "无"}} << "a\r\nb" << QByteArray("a\r\nb") << "";
        QTest::newRow("hex text") << QJsonObject{{"commandMode", "HEX"}} << "A1 B2" << QByteArray::fromHex("A1B2") << "";
        QTest::newRow("hex letters") << QJsonObject{{"commandMode", "HEX"}} << "A1 XY" << QByteArray()
                                     << "HEX 格式错误，请检查内容、帧头和帧尾";
        // 258 is 0x0102, written high byte first by default, so the bytes after the literal AA are
        // 01 02.
        QTest::newRow("hex uint16") << QJsonObject{{"commandMode", "HEX"}, {"dataType", "uint16"}, {"commandTemplate", "AA {value}"}}
                                    << "258" << QByteArray::fromHex("AA0102") << "";
        // A byte order of "x" gives the low byte first: 0x0102 is sent as 02 01.
        QTest::newRow("hex uint16 other order") << QJsonObject{{"commandMode", "HEX"}, {"dataType", "uint16"}, {"byteOrder", "x"}}
                                                << "258" << QByteArray::fromHex("0201") << "";
        // Mode names are matched exactly. A different case here, or a trailing blank in the next
        // row, makes the mode unknown, and the error quotes the name unchanged.
        QTest::newRow("lower-case modbus") << QJsonObject{{"commandMode", "modbus"}} << "1" << QByteArray() << "未知发送模式：modbus";
        QTest::newRow("JSON blank") << QJsonObject{{"commandMode", "JSON "}} << "1" << QByteArray() << "未知发送模式：JSON ";
    }
    void encodeModes()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, value);
        QFETCH(QByteArray, payload);
        QFETCH(QString, error);
        const CommandResult result = encode(widget, value, nullptr, QJsonObject());
        QCOMPARE(result.error, error);
        // Command and error exclude each other here: a command exists exactly when the error text
        // is empty.
        QCOMPARE(result.command.has_value(), error.isEmpty());
        if (result.command)
            QCOMPARE(result.command->payload, payload);
    }

    // The expression would turn 3 into 6, but the template has no {value} to receive it. The fixed
    // bytes AA 05 are sent, and no input value is recorded because none was used.
    void encodeConversionNeedsPlaceholder()
    {
        const QJsonObject widget{{"commandMode", "HEX"}, {"dataType", "uint8"}, {"sendValueExpression", "value * 2"},
                                 {"commandTemplate", "AA 05"}};
        const CommandResult result = encode(widget, "3", nullptr, QJsonObject());
        QVERIFY(result.command);
        QCOMPARE(result.command->payload, QByteArray::fromHex("AA05"));
        QVERIFY(result.command->inputValues.isEmpty());
    }

    // In CAN mode a value that cannot be encoded does not fail the whole command. 300 exceeds the
    // uint8 maximum of 255, so the byte payload is absent and the reason sits in payloadError,
    // while signalText still carries the filled template.
    void encodeCanValue()
    {
        const QJsonObject widget{{"commandMode", "CAN"}, {"canId", "Msg"}, {"dataType", "uint8"}, {"commandTemplate", "v={value}"},
                                 {"sendValueExpression", "value * 2"}};
        const CommandResult result = encode(widget, "300", nullptr, QJsonObject());
        QVERIFY(result.command);
        QVERIFY(!result.command->can.payload);
        QCOMPARE(result.command->can.payloadError, QStringLiteral("数值无效或超出数据类型范围"));
        QCOMPARE(result.command->can.signalText, QStringLiteral("v=300"));
        // CAN never converts here, so 100 stays 100 (0x64), in the payload as in the text.
        const CommandResult plain = encode(QJsonObject{{"commandMode", "CAN"}, {"canId", "1"}, {"dataType", "uint8"},
                                                       {"sendValueExpression", "value * 2"}},
                                           "100", nullptr, QJsonObject());
        QCOMPARE(plain.command->can.payload, std::optional<QByteArray>(QByteArray::fromHex("64")));
        // Without a data type the filled template is itself read as HEX text. "speed=5" is not
        // HEX, so again only payloadError is set and the command remains.
        const CommandResult text = encode(QJsonObject{{"commandMode", "CAN"}, {"canId", "1"}, {"commandTemplate", "speed={value}"}},
                                          "5", nullptr, QJsonObject());
        QCOMPARE(text.command->can.payloadError, QStringLiteral("CAN 数据不是有效的 HEX: speed=5"));
    }

    // The message depends on whether a conversion took place. 3 * 100 gives 300, which does not
    // fit uint8, and the error names the converted result; the same 300 typed directly gets the
    // plain range message.
    void encodeHexConversionErrors()
    {
        const QJsonObject widget{{"commandMode", "HEX"}, {"dataType", "uint8"}, {"sendValueExpression", "value * 100"}};
        QCOMPARE(encode(widget, "3", nullptr, QJsonObject()).error,
                 QStringLiteral("换算结果 300 无法按 uint8 编码，请检查整数要求和取值范围"));
        QCOMPARE(encode(QJsonObject{{"commandMode", "HEX"}, {"dataType", "uint8"}}, "300", nullptr, QJsonObject()).error,
                 QStringLiteral("数值无效或超出数据类型范围"));
    }

    // The segments are the byte lengths of the template's parts in order. With a uint16 value, "AA
    // {value} 55" splits into 1, 2 and 1 bytes.
    void encodeSegments_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<Segments>("segments");
        QTest::newRow("literal value literal") << "AA {value} 55" << Segments{1, 2, 1};
        // Another variable in the template leaves no usable split, so the list must come back
        // empty.
        QTest::newRow("other variable") << "AA {p1} {value}" << Segments{};
        QTest::newRow("value only") << "{value}" << Segments{2};
    }
    void encodeSegments()
    {
        QFETCH(QString, templateText);
        const QJsonObject widget{{"commandMode", "HEX"}, {"dataType", "uint16"}, {"commandTemplate", templateText}};
        BinaryFrameLayout layout;
        // The stale 9 proves that encode replaces the caller's layout. Without it, the row that
        // expects an empty list would pass even if the layout were left untouched.
        layout.segmentLengths = {9};
        encode(widget, "258", &layout, QJsonObject());
        QTEST(layout.segmentLengths, "segments");
    }

    // Sends a value through one field of a frame template: the header AA followed by the uint8
    // field v. The same widget is encoded twice with only the mode changed, which shows that CAN
    // ignores the expression and HEX applies it.
    void encodeFieldSend()
    {
        const QJsonObject config{{"header", "AA"}, {"footer", ""}, {"idleTimeout", 10},
                                 {"fields", QJsonArray{QJsonArray{"v", 0, 1, "uint8"}}}};
        const QJsonObject templates{{"t", QJsonObject{{"name", "T"}, {"parser", "hex"}, {"parserConfig", config}}}};
        const QJsonObject widget{{"commandMode", "CAN"}, {"canId", "1"}, {"sendFrameTemplateId", "t"}, {"sendFrameField", "v"},
                                 {"sendValueExpression", "value * 2"}};
        const CommandResult can = encode(widget, "3", nullptr, templates);
        QVERIFY2(can.command, qPrintable(can.error));
        // CAN places the raw 3 in the field, giving AA 03, even though the widget has an
        // expression.
        QCOMPARE(can.command->can.payload, std::optional<QByteArray>(QByteArray::fromHex("AA03")));
        // No cycle time is configured, so it must be absent rather than zero.
        QCOMPARE(can.command->can.cycleMs, std::nullopt);
        QJsonObject hex = widget;
        hex.insert("commandMode", "HEX");
        const CommandResult converted = encode(hex, "3", nullptr, templates);
        // HEX converts before filling the field: 3 * 2 = 6, so the frame is AA 06. The recorded
        // input value holds the converted text as well.
        QCOMPARE(converted.command->payload, QByteArray::fromHex("AA06"));
        QCOMPARE(converted.command->inputValues.first().converted, QStringLiteral("6"));
    }

    // ---- buttons ----

    void bitButtonPressAndRelease()
    {
        // Neither a press nor a release action is stored, so the press falls back to setting bit 3
        // and the release to resetting it.
        const QJsonObject widget{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbBit", 3}, {"triggerMode", "按住点动"}};
        const CommandResult press = buttonFromProperties(widget, {}, nullptr, QJsonObject());
        QVERIFY(press.command);
        QCOMPARE(press.command->modbus.bit, 3);
        QCOMPARE(press.command->modbus.bitAction, BitAction::Set);
        const CommandResult release = buttonReleaseFromProperties(widget, nullptr, QJsonObject());
        QVERIFY(release.command);
        QCOMPARE(release.command->modbus.bitAction, BitAction::Reset);
        QJsonObject toggled = widget;
        // An explicit release action replaces the default reset; 取反 inverts the bit instead.
        toggled.insert("releaseMbBitAction", "取反");
        QCOMPARE(buttonReleaseFromProperties(toggled, nullptr, QJsonObject()).command->modbus.bitAction, BitAction::Toggle);
    }

    void singleInputModbusReads()
    {
        QHash<QString, int> asked;
        const QJsonObject widget{{"commandMode", "Modbus"}, {"mbInputId", "count"}};
        // The input holds the text " 10 ", blanks included, and is still read as the number 10.
        // For a read function that number becomes the command's value, and function 3 is used
        // because "mbFunc" is absent.
        const CommandResult result = buttonFromProperties(widget, lookupOf({{"count", {QStringLiteral(" 10 "), "C"}}}, &asked), nullptr,
                                                          QJsonObject());
        QVERIFY2(result.command, qPrintable(result.error));
        QCOMPARE(result.command->modbus.function, 3);
        QCOMPARE(result.command->modbus.value, 10);
        QCOMPARE(result.command->inputValues.size(), 1);
        QCOMPARE(result.command->inputValues.first().label, QStringLiteral("C"));
        // With no lookup the input cannot be resolved. The error counts rows from 1 and names the
        // id, even though the widget refers to a single input and has no list.
        QCOMPARE(buttonFromProperties(widget, {}, nullptr, QJsonObject()).error,
                 QStringLiteral("输入列表第 1 行没有可用的输入值（count）"));
        // Without an input the stored value is read; without "mbFunc" that is a read of 1.
        const CommandResult bare = buttonFromProperties(QJsonObject{{"commandMode", "Modbus"}}, {}, nullptr, QJsonObject());
        QCOMPARE(bare.command->modbus.function, 3);
        QCOMPARE(bare.command->modbus.value, 1);
    }

    void jogReleases_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("value");
        // The rows share one press-and-hold widget with a stored release value and vary only the
        // function, so a difference in the result comes from the function or from the missing
        // release.
        const QJsonObject jog{{"commandMode", "Modbus"}, {"triggerMode", "按住点动"}, {"releaseCommand", "0"}};
        QJsonObject fc3 = jog;
        fc3.insert("mbFunc", "03 读保持寄存器");
        QJsonObject fc5 = jog;
        fc5.insert("mbFunc", "05 写单线圈");
        QJsonObject noRelease = fc5;
        noRelease.remove("releaseCommand");
        // A read has nothing to undo, so function 3 sends nothing on release although a release
        // value is stored.
        QTest::newRow("fc3") << fc3 << false << 0 << 0;
        // A coil write does send its release value, here 0, which switches the coil off again.
        QTest::newRow("fc5") << fc5 << true << 5 << 0;
        QTest::newRow("fc5 without release") << noRelease << false << 0 << 0;
        QTest::newRow("text blank release") << QJsonObject{{"releaseCommand", "  "}} << false << 0 << 0;
    }
    void jogReleases()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(bool, sends);
        const CommandResult result = buttonReleaseFromProperties(widget, nullptr, QJsonObject());
        // Sending nothing is a normal outcome, not a failure: the error is empty in each row, and
        // only the presence of a command differs.
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.command.has_value(), sends);
        // Rows that send nothing carry zeros in the last two columns as fillers, so they must not
        // be compared.
        if (!sends)
            return;
        QTEST(result.command->modbus.function, "function");
        QTEST(result.command->modbus.value, "value");
    }

    // The release text is trimmed before sending, so " STOP " goes out as STOP. An unknown mode is
    // reported on release just as on encode, and "Hex" counts as unknown because case matters.
    void textRelease()
    {
        const CommandResult result = buttonReleaseFromProperties(QJsonObject{{"releaseCommand", " STOP "}, {"commandNewline", "无"}},
                                                                 nullptr, QJsonObject());
        QCOMPARE(result.command->payload, QByteArray("STOP"));
        QCOMPARE(buttonReleaseFromProperties(QJsonObject{{"releaseCommand", "x"}, {"commandMode", "Hex"}}, nullptr, QJsonObject()).error,
                 QStringLiteral("未知发送模式：Hex"));
    }

    void fc16InputLists_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<int>("start");
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QString>("error");
        // 500 with scale 10 becomes 50 in register 100. The float 1.5 is 0x3FC00000 and fills
        // registers 101 and 102, high word first, so the third row starts at 103. The scale leaves
        // the 1.5 and the 7 as they are.
        QTest::newRow("three rows") << QJsonArray{inputRowOfType("a"), inputRowOfType("b", "float32"), inputRowOfType("c")} << 100
                                    << Registers{50, 0x3FC0, 0, 7} << QList<int>{100, 101, 103} << "";
        // Each uint64 takes four registers, so 31 rows need 124, one more than the frame limit of
        // 123.
        QJsonArray many;
        for (int i = 0; i < 31; ++i)
            many.append(inputRowOfType("c", "uint64"));
        QTest::newRow("124 registers") << many << 0 << Registers{} << QList<int>{} << "FC16 每帧最多写入 123 个寄存器";
        // A float32 needs two registers. Starting at 65535, the second would lie at 65536, past
        // the last Modbus address, although the start address itself is valid.
        QTest::newRow("past the end") << QJsonArray{inputRowOfType("b", "float32")} << 65535 << Registers{} << QList<int>{}
                                      << "Modbus 从站地址或寄存器地址超出范围";
        // The error names the input by its label 坏 and not by its id, and it gives the type used
        // when the row has none.
        QTest::newRow("bad value") << QJsonArray{inputRowOfType("bad")} << 0 << Registers{} << QList<int>{}
                                   << "坏 的写入值无效：Modbus 值无效或超出 uint16 的范围";
        // The first row is fine, so the reported row number 2 shows that positions are counted
        // from 1.
        QTest::newRow("missing") << QJsonArray{inputRowOfType("a"), inputRowOfType("gone")} << 0 << Registers{} << QList<int>{}
                                 << "输入列表第 2 行没有可用的输入值（gone）";
        // Here the start address itself is already one past the highest register.
        QTest::newRow("start 65536") << QJsonArray{inputRowOfType("a")} << 65536 << Registers{} << QList<int>{}
                                     << "Modbus 从站地址或寄存器地址超出范围";
    }
    void fc16InputLists()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(int, start);
        QFETCH(Registers, registers);
        QFETCH(QList<int>, addresses);
        QFETCH(QString, error);
        const QJsonObject widget{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"mbAddress", start}, {"mbScale", 10},
                                 {"commandInputs", rows}};
        QHash<QString, int> asked;
        const CommandResult result = buttonFromProperties(
            widget,
            lookupOf({{"a", {500, "A"}}, {"b", {1.5, "B"}}, {"c", {7, "C"}}, {"bad", {QStringLiteral("x"), QStringLiteral("坏")}}},
                     &asked),
            nullptr, QJsonObject());
        QCOMPARE(result.error, error);
        if (!error.isEmpty())
            return;
        QCOMPARE(result.command->modbus.function, 16);
        QCOMPARE(result.command->modbus.address, start);
        // For function 16 the value holds the number of registers and not the number of rows:
        // three rows give 4.
        QCOMPARE(result.command->modbus.value, registers.size());
        QCOMPARE(result.command->modbus.registers, registers);
        QList<int> found;
        // A missing address becomes -1, which no row expects, so it shows up as a mismatch instead
        // of being skipped.
        for (const CommandInputValue &value : result.command->inputValues)
            found.append(value.address.value_or(-1));
        QCOMPARE(found, addresses);
        // Each press should ask for an input once, so that checking and encoding work on the same
        // reading.
        QCOMPARE(asked.value("a"), 1);
    }

    // Covers lists of unusual shape. An object in place of the array is an error, while an empty
    // array behaves as if there were no list and the stored command is sent, trimmed.
    void inputListShapes()
    {
        const QJsonObject objectList{{"command", "X"}, {"commandInputs", QJsonObject()}};
        QCOMPARE(buttonFromProperties(objectList, {}, nullptr, QJsonObject()).error, QStringLiteral("输入列表必须是数组"));
        const CommandResult emptyList = buttonFromProperties(QJsonObject{{"command", " X "}, {"commandInputs", QJsonArray()},
                                                                         {"commandNewline", "无"}},
                                                             {}, nullptr, QJsonObject());
        QCOMPARE(emptyList.command->payload, QByteArray("X"));
        // A command of blanks only gives neither a command nor an error: there is nothing to send,
        // which is different from a failed encoding.
        QVERIFY(!buttonFromProperties(QJsonObject{{"command", "  "}}, {}, nullptr, QJsonObject()).command);
        QVERIFY(buttonFromProperties(QJsonObject{{"command", "  "}}, {}, nullptr, QJsonObject()).error.isEmpty());
        QHash<QString, int> asked;
        // Two rows name the same input. Both placeholders are filled from a single lookup, so p1
        // and p2 cannot show different readings of one input.
        const QJsonObject twice{{"commandTemplate", "{p1}{p2}"}, {"commandInputs", QJsonArray{inputRowOfType("a"), inputRowOfType("a")}}};
        QVERIFY(buttonFromProperties(twice, lookupOf({{"a", {1, ""}}}, &asked), nullptr, QJsonObject()).command);
        QCOMPARE(asked.value("a"), 1);
    }

    // ---- switches and selections ----

    void switches_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QByteArray>("bytes"); // S7 value bytes or text payload; empty: nothing to send
        // Neither an on nor an off value is stored, so the switch falls back to 1 and 0.
        const QJsonObject s7{{"commandMode", "S7"}, {"commandTargetId", "plc"}, {"s7Command", QJsonObject{{"address", "M0.0"}, {"dataType", "BOOL"}}}};
        QJsonObject s7True = s7;
        // The stored values may be a JSON boolean or a number; for BOOL, true must give the byte
        // 01 and 0 the byte 00.
        s7True.insert("s7Command", QJsonObject{{"address", "M0.0"}, {"dataType", "BOOL"}, {"onValue", true}, {"offValue", 0}});
        QTest::newRow("s7 default on") << s7 << true << QByteArray::fromHex("01");
        QTest::newRow("s7 default off") << s7 << false << QByteArray::fromHex("00");
        QTest::newRow("s7 true text") << s7True << true << QByteArray::fromHex("01");
        QTest::newRow("s7 number") << s7True << false << QByteArray::fromHex("00");
        // A blank off command means that switching off sends nothing, so no command is returned
        // and no error is reported.
        QTest::newRow("text off blank") << QJsonObject{{"onCommand", "ON"}, {"offCommand", "  "}} << false << QByteArray();
        QTest::newRow("text on") << QJsonObject{{"onCommand", " ON "}, {"commandNewline", "无"}} << true << QByteArray("ON");
    }
    void switches()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(bool, on);
        QFETCH(QByteArray, bytes);
        const CommandResult result = switchFromProperties(widget, on, QJsonObject());
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.command.has_value(), !bytes.isEmpty());
        if (!result.command)
            return;
        // One column serves both kinds of row: S7 writes keep their bytes in the S7 part of the
        // command and text commands keep them in the payload.
        QCOMPARE(result.command->kind == EncodedCommand::S7Write ? result.command->s7.data : result.command->payload, bytes);
    }

    // A stored JSON true reaches the S7 encoder as the text "true". BOOL accepts that in the table
    // above, but INT rejects it, and the error quotes the text.
    void s7SwitchWritesValueText()
    {
        const QJsonObject widget{{"commandMode", "S7"}, {"commandTargetId", "plc"},
                                 {"s7Command", QJsonObject{{"address", "MW0"}, {"dataType", "INT"}, {"onValue", true}}}};
        QCOMPARE(switchFromProperties(widget, true, QJsonObject()).error, QStringLiteral("值“true”无效或超出 INT 范围"));
        const QJsonObject modbus{{"commandMode", "Modbus"}, {"mbArea", "线圈"}};
        // 0xFF00 is the value Modbus defines for switching on a single coil.
        QCOMPARE(switchFromProperties(modbus, true, QJsonObject()).command->modbus.value, 0xFF00);
    }

    void selectionOptionLists_data()
    {
        QTest::addColumn<QJsonArray>("options");
        QTest::addColumn<QString>("enumName");
        QTest::addColumn<Options>("expected");
        // The entries cover the cleaning rules. Label and value are trimmed, an entry with an
        // empty label is dropped, a value that is not a string becomes empty while its label
        // stays, and the bare 5 is skipped because it is not an object.
        const QJsonArray options{QJsonObject{{"label", " Low "}, {"value", " 1 "}}, QJsonObject{{"label", ""}, {"value", "2"}},
                                 QJsonObject{{"label", "High"}, {"value", 3}}, 5};
        QTest::newRow("options") << options << "" << Options{{"Low", "1"}, {"High", ""}};
        // An enum name takes precedence over the options. The part after the bar is not included
        // in the label, and the blank line in the table is skipped.
        QTest::newRow("enum") << options << "modes" << Options{{"停止", "0"}, {"运行", "1"}};
        // An unknown enum gives an empty list and does not fall back to the options; a table that
        // defines the key 0 twice is treated the same way.
        QTest::newRow("missing enum") << options << "nope" << Options{};
        QTest::newRow("bad enum") << options << "bad" << Options{};
    }
    void selectionOptionLists()
    {
        QFETCH(QJsonArray, options);
        QFETCH(QString, enumName);
        const QJsonObject tables{{"modes", "0=停止|#808080\n\n1=运行"}, {"bad", "0=a\n0=b"}};
        QTEST(selectionOptions(options, enumName, tables), "expected");
    }

    // An option without a value sends its label instead, so High goes out as text while Low sends
    // 1.
    void selectionSendsValueOrLabel()
    {
        const QJsonObject widget{{"commandNewline", "无"}};
        QCOMPARE(selectionFromProperties(widget, {"High", ""}, QJsonObject()).command->payload, QByteArray("High"));
        QCOMPARE(selectionFromProperties(widget, {"Low", "1"}, QJsonObject()).command->payload, QByteArray("1"));
    }

    // ---- S7 writes ----

    void s7Writes_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("value"); // "<none>": no caller value
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QJsonObject real{{"commandTargetId", "plc"}, {"s7Command", QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "REAL"}}}};
        // With neither a caller value nor a stored one, the write uses 1, which is 3F800000 as a
        // REAL.
        QTest::newRow("default value 1") << real << "<none>" << QByteArray::fromHex("3F800000") << "";
        QTest::newRow("caller value") << real << "1.5" << QByteArray::fromHex("3FC00000") << "";
        QJsonObject stored = real;
        stored.insert("s7Command", QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "REAL"}, {"value", 2}});
        // A stored value replaces that default when the caller passes none: 2 is 40000000.
        QTest::newRow("stored value") << stored << "<none>" << QByteArray::fromHex("40000000") << "";
        // This row and the next two contain more than one fault, so the expected text fixes the
        // order of the checks: endpoint, then address and type, then target, then memory area.
        QTest::newRow("endpoint first") << QJsonObject{{"commandEndpoint", "x"}} << "1" << QByteArray() << "当前模式不支持子通道";
        QTest::newRow("point before target") << QJsonObject{{"s7Command", QJsonObject{{"dataType", "REAL"}}}} << "1" << QByteArray()
                                             << "请填写 S7 地址和数据类型";
        // IW0 lies in the read-only input area, but the missing target is reported first. The next
        // row adds the target, and only then does the area error appear.
        QTest::newRow("target before area") << QJsonObject{{"s7Command", QJsonObject{{"address", "IW0"}, {"dataType", "INT"}}}} << "1"
                                            << QByteArray() << "请选择 S7 目标连接";
        QTest::newRow("input area") << QJsonObject{{"commandTargetId", "plc"}, {"s7Command", QJsonObject{{"address", "IW0"}, {"dataType", "INT"}}}}
                                    << "1" << QByteArray() << "S7 输入区 I 只读，请选择 DB、M 或 Q 写入";
        QTest::newRow("value") << real << "abc" << QByteArray() << "值“abc”无效或超出 REAL 范围";
    }
    void s7Writes()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, value);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // The marker text stands for a missing optional, because an empty string would be a real
        // caller value and could not express that.
        const CommandResult result = s7FromProperties(widget, value == u"<none>" ? std::nullopt : std::optional<QString>(value));
        QCOMPARE(result.error, error);
        if (!error.isEmpty())
            return;
        QCOMPARE(result.command->kind, EncodedCommand::S7Write);
        QCOMPARE(result.command->s7.data, bytes);
        QCOMPARE(result.command->s7.card, QStringLiteral("plc"));
        QCOMPARE(result.command->s7.point.address.text, QStringLiteral("DB1.DBD4"));
        // The route consists of the target connection with an empty second part, since no endpoint
        // is configured.
        QCOMPARE(result.command->target, (DataRoute{"plc", ""}));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output included below is needed for the
// slots to be found and linked.
TMSL_TEST_APPLESS_MAIN(TstCommandEncoderSend)
#include "tst_command_encoder_send.moc"
