/*
 * Pins how a widget's JSON settings are read before a command is built: mode and trigger words,
 * send interval, property text, byte order, line ending, integers, and the state of a freshly
 * constructed command. Table-driven slots take their rows from the matching _data slot, which Qt
 * Test runs first, while the remaining slots check literals directly. The slots share no members,
 * so they can run in any order or alone.
 */
#include "core/encoder/command_encoder.h"
#include "tests/support/test_main.h"

#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

// Lets the optional serve as a test-data column, since addColumn and QFETCH both go through the
// meta-type system. The macro has to stay at global scope and ahead of the first use of the type.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TstCommandEncoderModes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandModeWords_data()
    {
        // The mode column holds the enumerator cast to int, so reordering the enum breaks these
        // rows. Missing and empty settings both count as mode 0, the same as the explicit text
        // word.
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("periodic");
        QTest::newRow("missing") << QJsonObject() << 0 << true;
        QTest::newRow("empty") << QJsonObject{{"commandMode", ""}} << 0 << true;
        QTest::newRow("文本") << QJsonObject{{"commandMode", "文本"}} << 0 << true;
        QTest::newRow("JSON") << QJsonObject{{"commandMode", "JSON"}} << 1 << true;
        QTest::newRow("HEX") << QJsonObject{{"commandMode", "HEX"}} << 2 << true;
        QTest::newRow("CAN") << QJsonObject{{"commandMode", "CAN"}} << 3 << true;
        QTest::newRow("Modbus") << QJsonObject{{"commandMode", "Modbus"}} << 4 << false;
        QTest::newRow("S7") << QJsonObject{{"commandMode", "S7"}} << 5 << false;
        // Words are matched exactly. A different case or a leading blank gives mode 6, which
        // neither sends periodically nor waits for a reply, instead of falling back to text mode.
        QTest::newRow("json") << QJsonObject{{"commandMode", "json"}} << 6 << false;
        QTest::newRow("Hex") << QJsonObject{{"commandMode", "Hex"}} << 6 << false;
        QTest::newRow("blank HEX") << QJsonObject{{"commandMode", " HEX"}} << 6 << false;
    }
    void commandModeWords()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(int, mode);
        QFETCH(bool, periodic);
        const QString text = prop(widget, "commandMode");
        QCOMPARE(int(commandMode(text)), mode);
        QCOMPARE(supportsPeriodicSend(text), periodic);
        // Reply waiting is expected to follow periodic sending in all rows, so one column serves
        // both checks.
        QCOMPARE(supportsReplyWait(QStringView(text)), periodic);
    }

    void triggerModes()
    {
        QCOMPARE(buttonTriggerMode(QJsonObject()), QStringLiteral("单击发送"));
        // A number stored here yields the default trigger, not the text "3", although prop() on
        // its own turns numbers into text.
        QCOMPARE(buttonTriggerMode(QJsonObject{{"triggerMode", 3}}), QStringLiteral("单击发送"));
        // An unknown word comes back unchanged, blank included. It is not replaced by the default,
        // which is why a misspelt trigger later disables periodic sending.
        QCOMPARE(buttonTriggerMode(QJsonObject{{"triggerMode", "单击发 送"}}), QStringLiteral("单击发 送"));
        QVERIFY(usesMomentaryRelease(QJsonObject{{"triggerMode", "按住点动"}}));
        QVERIFY(!usesMomentaryRelease(QJsonObject{{"triggerMode", "按住点动 "}}));
    }

    void periodicInterval_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<int>("interval");
        // Neither mode nor trigger is set, so the text and click defaults apply and the interval
        // passes through.
        QTest::newRow("text click") << QJsonObject{{"sendIntervalMs", 500}} << 500;
        QTest::newRow("hex click") << QJsonObject{{"commandMode", "HEX"}, {"triggerMode", "单击发送"}, {"sendIntervalMs", 500}} << 500;
        QTest::newRow("can click") << QJsonObject{{"commandMode", "CAN"}, {"sendIntervalMs", 500}} << 500;
        // Periodic sending needs the click trigger as well as a suitable mode; otherwise the
        // interval is 0, meaning no repetition.
        QTest::newRow("press") << QJsonObject{{"triggerMode", "按下即发"}, {"sendIntervalMs", 500}} << 0;
        QTest::newRow("modbus") << QJsonObject{{"commandMode", "Modbus"}, {"sendIntervalMs", 500}} << 0;
        // An interval above 60000 is rejected to 0, not clamped to the limit.
        QTest::newRow("60001") << QJsonObject{{"sendIntervalMs", 60001}} << 0;
        QTest::newRow("60000") << QJsonObject{{"sendIntervalMs", 60000}} << 60000;
        QTest::newRow("fraction") << QJsonObject{{"sendIntervalMs", 0.5}} << 0;
        // The interval must be a JSON number; numeric text is not converted.
        QTest::newRow("text 500") << QJsonObject{{"sendIntervalMs", "500"}} << 0;
        QTest::newRow("misspelt trigger") << QJsonObject{{"triggerMode", "单击"}, {"sendIntervalMs", 500}} << 0;
    }
    void periodicInterval()
    {
        QFETCH(QJsonObject, widget);
        // QTEST fetches the expected column by name and compares it, so that column needs no
        // QFETCH.
        QTEST(periodicSendInterval(widget), "interval");
    }

    void propTexts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("number 1") << QJsonValue(1) << "1";
        QTest::newRow("9600") << QJsonValue(9600) << "9600";
        QTest::newRow("0.5") << QJsonValue(0.5) << "0.5";
        QTest::newRow("true") << QJsonValue(true) << "true";
        QTest::newRow("empty string") << QJsonValue("") << "";
        QTest::newRow("untrimmed") << QJsonValue(" a ") << " a ";
        // The default replaces only null and missing values. An empty string stays empty, and
        // arrays and objects give empty text without using the default.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "default";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "default";
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "";
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << "";
    }
    void propTexts()
    {
        QFETCH(QJsonValue, value);
        QJsonObject widget;
        // An undefined value stands for a key that is absent, so nothing is inserted. The null row
        // does insert its key, which keeps the two cases distinct.
        if (!value.isUndefined())
            widget.insert("key", value);
        QTEST(prop(widget, "key", "default"), "text");
    }

    void byteOrders()
    {
        // Big endian is the default for a missing setting, but a stored word must match exactly:
        // one trailing blank is enough to make the result little endian.
        QVERIFY(bigEndian(QJsonObject()));
        QVERIFY(bigEndian(QJsonObject{{"byteOrder", "大端(BE)"}}));
        QVERIFY(!bigEndian(QJsonObject{{"byteOrder", "大端(BE) "}}));
        QVERIFY(!bigEndian(QJsonObject{{"byteOrder", "小端(LE)"}}));
    }

    void newlines_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("ending");
        QTest::newRow("none") << "无" << "";
        // Only the word for "none" suppresses the ending. Empty and unrecognised settings both
        // fall back to CR LF.
        QTest::newRow("empty") << "" << "\r\n";
        // The setting holds the typed characters backslash, r, backslash, n; the expected ending
        // holds the two real control characters.
        QTest::newRow("default") << "\\r\\n" << "\r\n";
        QTest::newRow("lf") << "\\n" << "\n";
        QTest::newRow("cr") << "\\r" << "\r";
        QTest::newRow("other") << "crlf" << "\r\n";
    }
    void newlines()
    {
        QFETCH(QString, setting);
        QTEST(newline(setting), "ending");
    }

    void integerTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("value");
        // Surrounding blanks are accepted here, unlike in the mode words, and a sign is allowed.
        QTest::newRow("blanks") << " 42 " << std::optional<qint64>(42);
        QTest::newRow("plus") << "+7" << std::optional<qint64>(7);
        QTest::newRow("minus") << "-7" << std::optional<qint64>(-7);
        // Only plain decimal digits count, so 1e3, 4.0 and 0x10 give no value even though each
        // denotes a whole number.
        QTest::newRow("exponent") << "1e3" << std::optional<qint64>();
        QTest::newRow("fraction") << "4.0" << std::optional<qint64>();
        QTest::newRow("hex") << "0x10" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
        QTest::newRow("sign only") << "-" << std::optional<qint64>();
        // This is one more than the largest qint64; it must give no value instead of wrapping or
        // saturating.
        QTest::newRow("overflow") << "9223372036854775808" << std::optional<qint64>();
        QTest::newRow("max") << "9223372036854775807" << std::optional<qint64>(9223372036854775807LL);
    }
    void integerTexts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, value);
        QCOMPARE(integerText(text), value);
    }

    void integerProps_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<std::optional<qint64>>("value");
        // Stored numbers are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. The text form is
        // stricter and refuses a fraction.
        QTest::newRow("3.9") << QJsonValue(3.9) << std::optional<qint64>(3);
        QTest::newRow("-3.9") << QJsonValue(-3.9) << std::optional<qint64>(-3);
        QTest::newRow("true") << QJsonValue(true) << std::optional<qint64>(1);
        QTest::newRow("false") << QJsonValue(false) << std::optional<qint64>(0);
        QTest::newRow("text") << QJsonValue(" 12 ") << std::optional<qint64>(12);
        QTest::newRow("abc") << QJsonValue("abc") << std::optional<qint64>();
        QTest::newRow("1e30") << QJsonValue(1e30) << std::optional<qint64>();
        QTest::newRow("-1e30") << QJsonValue(-1e30) << std::optional<qint64>();
        // 2^63 is exact as a double, while the largest qint64, 2^63 - 1, rounds up to it on
        // conversion. The upper bound therefore has to exclude 2^63 itself, because converting it
        // would be undefined behaviour.
        QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << std::optional<qint64>();
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << std::optional<qint64>();
        // The fallback 5 is for null and missing only; unusable values such as "abc" or an array
        // give an empty optional.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << std::optional<qint64>(5);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << std::optional<qint64>(5);
    }
    void integerProps()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(std::optional<qint64>, value);
        QJsonObject widget;
        if (!stored.isUndefined())
            widget.insert("key", stored);
        QCOMPARE(integerProp(widget, "key", 5), value);
    }

    void defaultCommand()
    {
        const EncodedCommand command;
        QCOMPARE(command.kind, EncodedCommand::Bytes);
        QVERIFY(command.payload.isEmpty());
        QCOMPARE(command.target, DataRoute());
        QCOMPARE(command.modbus.slave, 1);
        QCOMPARE(command.modbus.function, 3);
        QCOMPARE(command.modbus.address, 0);
        QCOMPARE(command.modbus.value, 1);
        // Bit -1 means that the whole register is written; the Set action beside it matters only
        // once a bit is chosen.
        QCOMPARE(command.modbus.bit, -1);
        QCOMPARE(command.modbus.bitAction, BitAction::Set);
        QCOMPARE(command.s7.point.dataType.name, QStringLiteral("REAL"));
        QCOMPARE(command.s7.point.dataType.size, 4);
        QVERIFY(command.s7.card.isEmpty());
        QCOMPARE(command.canFrame.monotonicMs, -1);
        QVERIFY(!command.can.cycleMs);
        QVERIFY(!command.can.payload);
        // A default result carries neither a command nor an error, so an empty error alone does
        // not prove that a command exists.
        const CommandResult nothing;
        QVERIFY(!nothing.command);
        QVERIFY(nothing.error.isEmpty());
    }
};

// The moc include has to follow because the Q_OBJECT class is defined in this source file and not
// in a header.
TMSL_TEST_APPLESS_MAIN(TstCommandEncoderModes)
#include "tst_command_encoder_modes.moc"
