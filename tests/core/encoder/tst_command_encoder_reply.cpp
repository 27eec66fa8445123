/*
 * Pins what happens around a send: when a widget waits for a reply, how the reply is judged, which
 * route may carry the command, and how the command is described to the user. Reply settings are
 * first turned into a ReplyExpectation, which can fail with an error text, and its match functions
 * then classify received bytes. Routes can be filtered from widget settings or from a finished
 * EncodedCommand, and the description tests start from such finished commands. Slots share only
 * the command builder below and keep no state between them.
 */
#include "core/encoder/command_encoder.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

namespace {

// Builds a Modbus command without going through widget JSON. The slave keeps its default of 1,
// which is why the expected descriptions name that station. Registers matter for function 16, and
// a bit of -1 leaves the value as a whole-register write.
EncodedCommand modbusCommand(int function, int address, int value, QList<quint16> registers = {}, int bit = -1,
                             BitAction action = BitAction::Set)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Modbus;
    command.modbus.function = function;
    command.modbus.address = address;
    command.modbus.value = value;
    command.modbus.registers = registers;
    command.modbus.bit = bit;
    command.modbus.bitAction = action;
    return command;
}

} // namespace

class TstCommandEncoderReply : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeouts_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("timeout");
        // Timeouts are clamped to 10 through 60000, so 5 becomes 10 and 70000 becomes 60000. The
        // send interval behaves differently and drops to 0 when it is too large.
        QTest::newRow("5") << QJsonValue(5) << 10;
        QTest::newRow("99.9") << QJsonValue(99.9) << 99;
        QTest::newRow("70000") << QJsonValue(70000) << 60000;
        // Text is not parsed as a number; like an absent setting, it gives the default 1000.
        QTest::newRow("text") << QJsonValue("500") << 1000;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1000;
    }
    void timeouts()
    {
        QFETCH(QJsonValue, stored);
        QJsonObject widget;
        if (!stored.isUndefined())
            widget.insert("replyTimeoutMs", stored);
        // The dereference relies on a widget without patterns still producing an expectation.
        QTEST(replyExpectation(widget)->timeoutMs, "timeout");
    }

    void expectationSettings()
    {
        QString error;
        // An unusable CAN ID makes the whole expectation fail, and the error quotes the text as
        // entered. The error pointer is optional, as the calls below that omit it show.
        QVERIFY(!replyExpectation(QJsonObject{{"commandMode", "CAN"}, {"replyCanId", "XYZ"}}, &error));
        QCOMPARE(error, QStringLiteral("CAN ID 无效: XYZ（十六进制，如 102 或 18FF50E5）"));
        const std::optional<ReplyExpectation> blankId = replyExpectation(QJsonObject{{"commandMode", "CAN"}, {"replyCanId", "  "}});
        // A blank ID is not an error: the expectation exists but carries no ID to compare.
        QVERIFY(blankId && !blankId->replyCanId);
        const std::optional<ReplyExpectation> canId = replyExpectation(QJsonObject{{"commandMode", "CAN"}, {"replyCanId", "7E8"}});
        // The ID is read as hexadecimal without a prefix, so "7E8" means 0x7E8, or 2024.
        QCOMPARE(canId->replyCanId, std::optional<CanId>(CanId{0x7E8, false}));
        QVERIFY(canId->can && canId->bytePatterns);
        // Both patterns are invalid here, and the message names the success one, so that pattern
        // is checked first.
        QVERIFY(!replyExpectation(QJsonObject{{"commandMode", "HEX"}, {"replySuccess", "0G"}, {"replyFailure", "ZZ"}}, &error));
        QCOMPARE(error, QStringLiteral("成功条件不是有效的 HEX 字节"));
        QVERIFY(!replyExpectation(QJsonObject{{"commandMode", "HEX"}, {"replyFailure", "ZZ"}}, &error));
        QCOMPARE(error, QStringLiteral("失败条件不是有效的 HEX 字节"));
        // The text refused in HEX mode is an ordinary pattern in text mode, and its trailing blank
        // is kept because it takes part in the match.
        const std::optional<ReplyExpectation> text = replyExpectation(QJsonObject{{"replySuccess", "0G "}});
        QCOMPARE(text->successText, QStringLiteral("0G "));
        QCOMPARE(text->successMessage, QStringLiteral("设置成功"));
        QCOMPARE(text->failureMessage, QStringLiteral("设置失败"));
        // The messages shown to the user are trimmed, unlike the patterns.
        QCOMPARE(replyExpectation(QJsonObject{{"replySuccessText", " 好 "}})->successMessage, QStringLiteral("好"));
    }

    void replies_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("match");
        // A HEX pattern may sit anywhere in the reply: 06 is found as the second byte of 01 06 00.
        QTest::newRow("hex anywhere") << QJsonObject{{"commandMode", "HEX"}, {"replySuccess", "06"}} << QByteArray::fromHex("010600") << 1;
        QTest::newRow("hex absent") << QJsonObject{{"commandMode", "HEX"}, {"replySuccess", "06"}} << QByteArray::fromHex("0100") << 0;
        // Failure wins when both patterns occur, even though the success text comes first in the
        // reply.
        QTest::newRow("failure first") << QJsonObject{{"replySuccess", "OK"}, {"replyFailure", "ERR"}} << QByteArray("OK ERR") << 2;
        QTest::newRow("case sensitive") << QJsonObject{{"replySuccess", "OK"}, {"replyFailure", "ERR"}} << QByteArray("ok") << 0;
        // Without patterns, a reply with content counts as success, while an empty reply decides
        // nothing.
        QTest::newRow("no patterns") << QJsonObject() << QByteArray("x") << 1;
        QTest::newRow("empty reply") << QJsonObject() << QByteArray() << 0;
        // With only a failure pattern set, a reply that lacks it stays undecided; it is not taken
        // as success.
        QTest::newRow("only failure") << QJsonObject{{"replyFailure", "E"}} << QByteArray("ok") << 0;
        QTest::newRow("utf-8 text") << QJsonObject{{"replySuccess", "成功"}} << QStringLiteral("设置成功").toUtf8() << 1;
    }
    void replies()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QByteArray, reply);
        const std::optional<ReplyExpectation> expectation = replyExpectation(widget);
        QVERIFY(expectation);
        // The result is compared as a number: 0 for no match, 1 for success and 2 for failure.
        QTEST(int(expectation->match(reply, "utf-8")), "match");
    }

    void gbkReply()
    {
        const std::optional<ReplyExpectation> expectation = replyExpectation(QJsonObject{{"replySuccess", "温度"}});
        // The encoding is supplied at match time, so the same text pattern can be found in GBK
        // bytes as well as in UTF-8 ones.
        QCOMPARE(expectation->match(QByteArray::fromHex("CEC2B6C8"), "GBK"), ReplyMatch::Succeeded);
    }

    void canPayloads_data()
    {
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("match");
        QTest::addColumn<bool>("pending");
        // This payload is reported as pending unless a pattern claims it in full, and the first
        // four rows vary only the patterns around it.
        const QByteArray waiting = QByteArray::fromHex("7F2278");
        QTest::newRow("pending") << "" << "" << waiting << 0 << true;
        QTest::newRow("claimed by success") << "7F 22 78" << "" << waiting << 1 << false;
        // The pattern 7F 22 is a prefix of 7F 22 78, yet the payload stays pending. A general
        // failure pattern must not end the wait early; only the full three bytes, as in the next
        // row, turn it into a failure.
        QTest::newRow("short failure") << "" << "7F 22" << waiting << 0 << true;
        QTest::newRow("claimed by failure") << "" << "7F 22 78" << waiting << 2 << false;
        QTest::newRow("prefix") << "62" << "" << QByteArray::fromHex("62F190") << 1 << false;
        // CAN patterns are compared from the first byte on. F1 is the second byte of 62 F1 90, so
        // it does not match here, whereas match() would find a HEX pattern at that position.
        QTest::newRow("not a prefix") << "F1" << "" << QByteArray::fromHex("62F190") << 0 << false;
        // The last byte is 31 and not 78, so the payload is not pending and the two-byte failure
        // pattern applies.
        QTest::newRow("negative answer") << "62" << "7F 22" << QByteArray::fromHex("7F2231") << 2 << false;
    }
    void canPayloads()
    {
        QFETCH(QString, success);
        QFETCH(QString, failure);
        QFETCH(QByteArray, payload);
        const std::optional<ReplyExpectation> expectation
            = replyExpectation(QJsonObject{{"commandMode", "CAN"}, {"replySuccess", success}, {"replyFailure", failure}});
        QVERIFY(expectation);
        // Starting from true shows that the call also clears the flag, not just sets it.
        bool pending = true;
        QTEST(int(expectation->matchCanPayload(payload, &pending)), "match");
        QTEST(pending, "pending");
    }

    void waiting_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<bool>("waits");
        QTest::newRow("text") << QJsonObject{{"waitForReply", true}} << true;
        // The setting must be the JSON value true; the string "true" does not ask for a wait.
        QTest::newRow("not asked") << QJsonObject{{"waitForReply", "true"}} << false;
        QTest::newRow("jog") << QJsonObject{{"waitForReply", true}, {"triggerMode", "按住点动"}} << false;
        // A command that repeats does not wait. The default text mode and click trigger make the
        // interval of 100 effective here.
        QTest::newRow("periodic") << QJsonObject{{"waitForReply", true}, {"sendIntervalMs", 100}} << false;
        QTest::newRow("modbus") << QJsonObject{{"waitForReply", true}, {"commandMode", "Modbus"}} << false;
        QTest::newRow("s7") << QJsonObject{{"waitForReply", true}, {"commandMode", "S7"}} << false;
        // A CAN cycle blocks the wait just as a send interval does, but only with the click
        // trigger. The next row has the same cycle with the press trigger and does wait.
        QTest::newRow("cyclic can") << QJsonObject{{"waitForReply", true}, {"commandMode", "CAN"}, {"canCycle", 100}} << false;
        QTest::newRow("cyclic can on press") << QJsonObject{{"waitForReply", true}, {"commandMode", "CAN"}, {"canCycle", 100},
                                                            {"triggerMode", "按下即发"}}
                                             << true;
    }
    void waiting()
    {
        QFETCH(QJsonObject, widget);
        QTEST(waitsForReply(widget), "waits");
    }

    void routeFilters_data()
    {
        // Transport is the enumerator as a number: 1 for bytes, 2 for CAN, 3 for S7 and 4 for
        // Modbus. Unknown command modes are routed as bytes.
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("transport");
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("criteria");
        const QJsonObject modbus{{"commandMode", "Modbus"}};
        // With no function stored, the widget type decides: a push button falls back to function
        // 3, a line edit to function 6.
        QTest::newRow("push button") << modbus << "PushButton" << 4 << 3 << true;
        QTest::newRow("line edit") << modbus << "LineEdit" << 4 << 6 << true;
        QTest::newRow("fc16") << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}} << "PushButton" << 4 << 16 << true;
        // The coil area overrides the stored function, so function 16 is ignored and the filter
        // asks for 5.
        QTest::newRow("coil switch") << QJsonObject{{"commandMode", "Modbus"}, {"mbArea", "线圈"}, {"mbFunc", "16 写多个寄存器"}}
                                     << "ToggleSwitch" << 4 << 5 << true;
        QTest::newRow("s7") << QJsonObject{{"commandMode", "S7"}} << "PushButton" << 3 << 0 << false;
        QTest::newRow("can") << QJsonObject{{"commandMode", "CAN"}} << "PushButton" << 2 << 0 << false;
        QTest::newRow("json") << QJsonObject{{"commandMode", "JSON"}} << "PushButton" << 1 << 0 << false;
        QTest::newRow("other") << QJsonObject{{"commandMode", "x"}} << "PushButton" << 1 << 0 << false;
    }
    void routeFilters()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, type);
        const RouteFilter filter = sendRouteFilter(widget, type);
        QTEST(int(filter.transport), "transport");
        QTEST(filter.modbusFunction, "function");
        QTEST(filter.modbusCriteria, "criteria");
        // No slave is stored in these rows, so the Modbus ones expect the default 1 and the others
        // 0. The value counts only when modbusCriteria is set.
        QCOMPARE(filter.modbusSlave, filter.modbusCriteria ? 1 : 0);
    }

    void commandRouteFilters()
    {
        // This overload works from a finished command, so slave and function come from the command
        // itself and no widget type is needed.
        const RouteFilter bytes = sendRouteFilter(EncodedCommand());
        QCOMPARE(bytes.transport, RouteTransport::Bytes);
        QVERIFY(!bytes.modbusCriteria);
        EncodedCommand modbus = modbusCommand(5, 0, 0xFF00);
        modbus.modbus.slave = 9;
        // The filter repeats slave 9 and function 5 from the command; the written value 0xFF00
        // plays no part in routing.
        QCOMPARE(sendRouteFilter(modbus), (RouteFilter{RouteTransport::Modbus, 9, 5, true}));
        EncodedCommand raw;
        raw.kind = EncodedCommand::RawCanFrame;
        QCOMPARE(sendRouteFilter(raw).transport, RouteTransport::Can);
        EncodedCommand s7;
        s7.kind = EncodedCommand::S7Write;
        QCOMPARE(sendRouteFilter(s7).transport, RouteTransport::S7);
    }

    // ---- descriptions ----

    void descriptions_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // For a read, the value field holds the number of registers, so 10 appears as a quantity
        // and not as a written value.
        QTest::newRow("read") << "" << "read" << "03 读保持寄存器\n从站 1 · 地址 100\n读取数量 10";
        // A bit write replaces the value line with the bit and its action, and adds a note that
        // the register is read first so that its other bits survive.
        QTest::newRow("toggle bit") << "" << "toggle" << "06 写单寄存器\n从站 1 · 地址 0\n位 3 取反\n先用 03 读出该寄存器，只改这一位再写回";
        QTest::newRow("set bit") << "" << "set" << "06 写单寄存器\n从站 1 · 地址 0\n位 3 = 1\n先用 03 读出该寄存器，只改这一位再写回";
        QTest::newRow("register") << "" << "register" << "06 写单寄存器\n从站 1 · 地址 0\n写入值 7";
        QTest::newRow("fc16 plain") << "" << "fc16" << "16 写多个寄存器\n从站 1 · 地址 0\n写入值 16712, 0";
        // Same registers as the row above, but with input values attached only the register count
        // is shown instead of the numbers.
        QTest::newRow("fc16 inputs") << "" << "fc16inputs" << "16 写多个寄存器\n从站 1 · 地址 0\n写入 2 个寄存器";
        QTest::newRow("coil on") << "" << "coilon" << "05 写单线圈\n从站 1 · 地址 0\n写入值 0xFF00";
        QTest::newRow("coil off") << "" << "coiloff" << "05 写单线圈\n从站 1 · 地址 0\n写入值 0x0000";
        // Function 15 has no name in the description and falls back to the bare code, with the
        // value in plain decimal.
        QTest::newRow("unknown function") << "" << "fc15" << "功能码 15\n从站 1 · 地址 0\n写入值 1";
        QTest::newRow("s7") << "" << "s7" << "写入 DB1.DBD4 (REAL)\n值 1.5";
        // "Hex" is not the exact word "HEX", so the payload is shown as text. Backslash, CR, LF
        // and tab get short escapes, other control characters a hex escape, and the invisible
        // direction mark U+202E its code point, while é stays readable.
        QTest::newRow("text escapes") << "Hex" << "text" << "a\\\\b\\r\\n\\tc\\x01\\x7F\\u{202E}é";
        // The same payload as raw UTF-8 bytes: U+202E takes three, E2 80 AE, and é takes two, C3
        // A9.
        QTest::newRow("hex mode") << "HEX" << "text" << "61 5C 62 0D 0A 09 63 01 7F E2 80 AE C3 A9";
        QTest::newRow("frames") << "" << "frames" << "1. A · 01 02\n2. B · 03";
        QTest::newRow("can") << "" << "can" << "CAN 报文 Engine\n信号赋值 ";
        QTest::newRow("raw can") << "" << "raw" << "0x18FF50E5 [FD] [BRS] [EXT] [2] 01 02";
    }
    void descriptions()
    {
        // The text column is a key that selects the command built below, not the payload. A key
        // without a branch would leave the default empty byte command.
        QFETCH(QString, mode);
        QFETCH(QString, text);
        EncodedCommand command;
        if (text == u"read") {
            command = modbusCommand(3, 100, 10);
        } else if (text == u"toggle") {
            command = modbusCommand(6, 0, 0, {}, 3, BitAction::Toggle);
        } else if (text == u"set") {
            command = modbusCommand(6, 0, 0, {}, 3, BitAction::Set);
        } else if (text == u"register") {
            command = modbusCommand(6, 0, 7);
        } else if (text == u"fc16" || text == u"fc16inputs") {
            command = modbusCommand(16, 0, 2, {16712, 0});
            // One input value is enough to switch the description to the count form; the registers
            // stay as they are.
            if (text == u"fc16inputs")
                command.inputValues.append(CommandInputValue{"p1", "float32", "12.5", 0, {}});
        } else if (text == u"coilon" || text == u"coiloff") {
            command = modbusCommand(5, 0, text == u"coilon" ? 0xFF00 : 0);
        } else if (text == u"fc15") {
            command = modbusCommand(15, 0, 1);
        } else if (text == u"s7") {
            command.kind = EncodedCommand::S7Write;
            command.s7.point = *S7::point(QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "REAL"}});
            // Big-endian IEEE 754 single: the exponent bits are 127 and the top fraction bit is
            // set, giving 1.5.
            command.s7.data = QByteArray::fromHex("3FC00000");
        } else if (text == u"text") {
            command.payload = QStringLiteral("a\\b\r\n\tc\u0001\u007f\u202eé").toUtf8();
        } else if (text == u"frames") {
            command.payload = QByteArray::fromHex("010203");
            // The part lengths cut the payload in order: two bytes, 01 02, go to the first label
            // and the remaining 03 to the second. They add up to the payload size of three.
            command.frameParts = {{"1. A", 2}, {"2. B", 1}};
        } else if (text == u"can") {
            command.kind = EncodedCommand::Can;
            command.can.canId = "Engine";
        } else if (text == u"raw") {
            command.kind = EncodedCommand::RawCanFrame;
            command.canFrame.id = 0x18FF50E5;
            command.canFrame.extended = true;
            command.canFrame.fd = true;
            command.canFrame.bitrateSwitch = true;
            command.canFrame.data = QByteArray::fromHex("0102");
        }
        QTEST(describe(command, mode), "expected");
    }

    void gbkTextDescription()
    {
        EncodedCommand command;
        command.payload = QByteArray::fromHex("CEC2B6C8");
        // The command carries its own encoding, and the lower-case name works as well. These four
        // bytes decode to two characters.
        command.textEncoding = "gbk";
        QCOMPARE(describe(command, u""), QStringLiteral("温度"));
        // A kind that no branch handles must give an empty description, even though a payload is
        // still present.
        command.kind = EncodedCommand::Kind(9);
        QCOMPARE(describe(command, u""), QString());
    }

    void inputValueLines()
    {
        EncodedCommand command;
        QCOMPARE(inputValuesText(command, true), QString());
        // The first value has neither an address nor a converted text, so its line stops after the
        // entry. The second shows 125 after the arrow; that text is stored in the command, not
        // computed from 12.5 here.
        command.inputValues = {CommandInputValue{"p1", "uint16", "3", std::nullopt, {}},
                               CommandInputValue{"p2", "uint16", "12.5", 40, "125"}};
        // The flag adds type and address in brackets, but only to the line whose value has an
        // address.
        QCOMPARE(inputValuesText(command, true), QStringLiteral("p1 = 3\np2 = 12.5 → 125 (uint16 · 地址 40)"));
        QCOMPARE(inputValuesText(command, false), QStringLiteral("p1 = 3\np2 = 12.5 → 125"));
    }

    void modbusValueTexts()
    {
        // With a bit chosen, Reset is shown as the bit becoming 0, and the register value is left
        // out.
        QCOMPARE(modbusValueText(modbusCommand(6, 0, 0, {}, 2, BitAction::Reset).modbus), QStringLiteral("位 2 = 0"));
        QCOMPARE(modbusValueText(modbusCommand(6, 0, 9, {}, -1).modbus), QStringLiteral("9"));
        // Function 16 takes its text from the register list, so an empty list gives an empty
        // string and not the value 0.
        QCOMPARE(modbusValueText(modbusCommand(16, 0, 0, {}).modbus), QString());
        QCOMPARE(modbusValueText(modbusCommand(5, 0, 0xFF00).modbus), QStringLiteral("0xFF00"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstCommandEncoderReply)
#include "tst_command_encoder_reply.moc"
