/*
 * Checks how a widget's JSON becomes a BindingEntry and how that entry converts, samples and
 * formats readings. The fromWidget rows cover which bindings are refused and which defaults the
 * accepted ones take. The conversion tests compare evaluateStrict with Expression::evaluate run
 * anew on the text, because an entry keeps a prepared form of its expression between calls.
 * Entries are therefore reused across texts, copied and called twice, so that a form kept from an
 * earlier text would give a wrong result. The last tests cover chart samples and display
 * formatting.
 */
#include "core/expression/expression.h"
#include "core/logic/binding.h"
#include "core/logic/value_format.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

#include <cstring>
#include <limits>
#include <optional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// What a binding's conversion gives, worked out with the text evaluator on every call: no value
// and blank texts pass the reading through, integers and truth values go in as they are, anything
// else as the real number it holds or not at all.
QVariant plainConversion(const QString &expression, const QVariant &input)
{
    // These cases come before the look at the type, so a blank expression returns even a text
    // reading such as "abc" unconverted and with its own type.
    if (!input.isValid() || input.typeId() == QMetaType::Nullptr || QStringView(expression).trimmed().isEmpty())
        return input;
    // Integers skip the detour through double, which would turn 9007199254740993 into
    // 9007199254740992 before the expression saw it.
    switch (input.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Expression::evaluate(expression, input);
    default: {
        // A text such as "12.5" goes in as the real 12.5. One that holds no number gives an
        // invalid result, even where the expression does not use the reading.
        const std::optional<double> number = toReal(input);
        return number ? Expression::evaluate(expression, QVariant(*number)) : QVariant();
    }
    }
}

// One value of one type, reals bit for bit.
bool sameConversion(const QVariant &a, const QVariant &b)
{
    // The types are compared first because QVariant's == converts between numbers and would call
    // the integer 42 and the real 42.0 equal.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull())
        return false;
    // Comparing bytes tells 0.0 from -0.0, which == does not, and lets a NaN match the same NaN,
    // which == would refuse.
    if (a.typeId() == QMetaType::Double)
        return std::memcmp(a.constData(), b.constData(), sizeof(double)) == 0;
    // Two invalid values count as the same result. They have already passed the check on type and
    // null state above.
    return !a.isValid() || a == b;
}

// The shape with every factor for K and offset for C, each reading converted twice (the second
// call meets the form the first one kept) by one entry whose text is set anew between texts, and
// by a copy of it when given, against the text evaluator.
void verifyShapeConversions(const QString &shape, const QStringList &factors, const QStringList &offsets,
                            const QVariantList &inputs, bool alsoByCopy)
{
    // One entry lives through all the texts, so each new text meets whatever the entry kept from
    // the one before.
    BindingEntry entry;
    for (const QString &factor : factors) {
        for (const QString &offset : offsets) {
            QString text = shape;
            // Capital K and C occur in the shapes only as placeholders, and no factor contains a C
            // that the second replacement could hit. "value * K + C" with 1.8 and 32 becomes
            // "value * 1.8 + 32". Signs go in without brackets, so "value - C" with -1 becomes
            // "value - -1"; both sides read that same text.
            text.replace(QLatin1Char('K'), factor).replace(QLatin1Char('C'), offset);
            entry.expression = text;
            // Made only when asked: a copy shares the entry's kept form.
            std::optional<BindingEntry> copy;
            // Taken after the new text is set but before it is used, so the copy starts out with
            // whatever the entry still keeps from the previous text.
            if (alsoByCopy)
                copy = entry;
            for (const QVariant &input : inputs) {
                const QVariant expected = plainConversion(text, input);
                // The null pointer stands for a copy that was not asked for.
                for (const BindingEntry *converter : {&entry, copy ? &*copy : nullptr}) {
                    if (!converter)
                        continue;
                    for (int pass = 0; pass < 2; ++pass) {
                        const QVariant result = converter->evaluateStrict(input);
                        // The macro returns from this helper and not from the test slot that
                        // called it, so the slots make this call their last statement.
                        QVERIFY2(sameConversion(result, expected),
                                 qPrintable(QStringLiteral("%1 on %2 %3: %4 %5 instead of %6 %7")
                                                .arg(text, QString::fromLatin1(input.typeName()), input.toString(),
                                                     QString::fromLatin1(result.typeName()), result.toString(),
                                                     QString::fromLatin1(expected.typeName()), expected.toString())));
                    }
                }
            }
        }
    }
}

// The fields a row can check, in JSON form.
QJsonObject fieldsOf(const BindingEntry &entry)
{
    // Values without a JSON form are reduced to something comparable: the S7 point to whether it
    // is there, byte arrays to lower-case hex, and the CAN identifier to a 64-bit integer. A row
    // can check only what is listed here, so a new field needs a line of its own.
    return QJsonObject{
        {QStringLiteral("sourceCardId"), entry.sourceCardId},
        {QStringLiteral("sourceEndpoint"), entry.sourceEndpoint},
        {QStringLiteral("s7"), entry.s7Point.has_value()},
        {QStringLiteral("widgetId"), entry.widgetId},
        {QStringLiteral("widgetType"), entry.widgetType},
        {QStringLiteral("boundProperty"), entry.boundProperty},
        {QStringLiteral("parseMode"), entry.parseMode},
        {QStringLiteral("key"), entry.key},
        {QStringLiteral("jsonPath"), entry.jsonPath},
        {QStringLiteral("byteOffset"), entry.byteOffset},
        {QStringLiteral("dataType"), entry.dataType},
        {QStringLiteral("byteOrder"), entry.byteOrder},
        {QStringLiteral("frameHeader"), QString::fromLatin1(entry.frameHeader.toHex())},
        {QStringLiteral("frameTail"), QString::fromLatin1(entry.frameTail.toHex())},
        {QStringLiteral("mbRegIndex"), entry.mbRegIndex},
        {QStringLiteral("mbBit"), entry.mbBit},
        {QStringLiteral("mbScale"), entry.mbScale},
        {QStringLiteral("mbArea"), entry.mbArea},
        {QStringLiteral("mbPollEnableParameter"), entry.mbPollEnableParameter},
        {QStringLiteral("displayFormat"), entry.displayFormat},
        {QStringLiteral("decimals"), entry.decimals},
        {QStringLiteral("onValue"), entry.onValue},
        {QStringLiteral("offValue"), entry.offValue},
        {QStringLiteral("canId"), qint64(entry.canId.value)},
        {QStringLiteral("canPrefix"), QString::fromLatin1(entry.canPrefix.toHex())},
    };
}

} // namespace

class TstBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromWidget_data()
    {
        // The whole widget is given as JSON text, since the result depends on its type, id and
        // properties as well as on the binding object.
        QTest::addColumn<QString>("widget");
        // "none" when no entry is expected, otherwise the fields the entry must hold.
        QTest::addColumn<QString>("expected");

        // The rows hold Chinese mode names and options, so the literals are read as UTF-8.
        auto row = [](const char *name, const char *widget, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(widget) << QString::fromUtf8(expected);
        };
        // A missing binding, an empty one and one that is not an object all come to the same: no
        // entry.
        row("no binding", R"J({"type": "NumericDisplay"})J", "none");
        row("empty binding", R"J({"type": "NumericDisplay", "binding": {}})J", "none");
        row("binding not an object", R"J({"type": "NumericDisplay", "binding": "temp"})J", "none");
        // Pins down the defaults. Without a parseMode the entry matches by key, and fields left
        // out of the JSON take the values listed here, such as -1 for mbBit, where 0 is a number
        // that could be meant.
        row("default mode", R"J({"id": "d1", "type": "NumericDisplay", "binding": {"key": "temp"}})J",
            R"J({"parseMode": "键值匹配", "key": "temp", "widgetId": "d1", "widgetType": "NumericDisplay",
                "boundProperty": "value", "dataType": "uint16", "byteOrder": "大端(BE)", "mbBit": -1,
                "mbArea": "保持寄存器", "displayFormat": "自动", "decimals": "自动", "onValue": "1", "offValue": "0"})J");
        // A mode that is not text counts as absent and falls back to matching by key. An empty or
        // unknown word, two and three rows further on, is refused instead.
        row("mode not text", R"J({"type": "Label", "binding": {"parseMode": 3, "key": "temp"}})J",
            R"J({"parseMode": "键值匹配", "boundProperty": "text"})J");
        // Matching by key needs a key; a source alone does not make a binding.
        row("default mode without key", R"J({"type": "NumericDisplay", "binding": {"sourceCardId": "tcp1"}})J", "none");
        row("unbound", R"J({"type": "NumericDisplay", "binding": {"parseMode": "未绑定", "key": "temp"}})J", "none");
        row("empty mode word", R"J({"type": "NumericDisplay", "binding": {"parseMode": "", "key": "temp"}})J", "none");
        row("unknown mode word", R"J({"type": "NumericDisplay", "binding": {"parseMode": "XML", "key": "temp"}})J", "none");
        // The same switch with and without a parameterName: with one its binding is refused,
        // without one it binds to "checked".
        row("toggle switch that sends nothing",
            R"J({"type": "ToggleSwitch", "properties": {"parameterName": "pump"}, "binding": {"key": "run"}})J", "none");
        row("toggle switch that sends", R"J({"type": "ToggleSwitch", "binding": {"key": "run"}})J",
            R"J({"boundProperty": "checked"})J");
        // In Modbus mode a poll parameter that is present must be text. A number and even a null
        // refuse the whole binding, while an empty text is accepted and simply names no parameter.
        row("poll parameter number", R"J({"type": "NumericDisplay",
                "binding": {"parseMode": "Modbus", "mbPollEnableParameter": 5}})J", "none");
        row("poll parameter null", R"J({"type": "NumericDisplay",
                "binding": {"parseMode": "Modbus", "mbPollPeriodParameter": null}})J", "none");
        row("poll parameter empty text", R"J({"type": "NumericDisplay",
                "binding": {"parseMode": "Modbus", "mbPollEnableParameter": ""}})J", R"J({"parseMode": "Modbus"})J");
        row("poll parameter name", R"J({"type": "NumericDisplay",
                "binding": {"parseMode": "Modbus", "mbPollEnableParameter": "pollOn"}})J",
            R"J({"mbPollEnableParameter": "pollOn"})J");
        // Outside Modbus mode the same number does no harm: the field is ignored and stays empty.
        row("poll parameter outside Modbus", R"J({"type": "NumericDisplay",
                "binding": {"key": "t", "mbPollEnableParameter": 5}})J", R"J({"mbPollEnableParameter": ""})J");
        // The cell matrix and the power supply refuse HEX, Modbus and CAN signals here, but take a
        // key or a JSON path in the rows that follow.
        row("cell matrix HEX", R"J({"type": "BmsCellMatrix", "binding": {"parseMode": "HEX字节提取"}})J", "none");
        row("cell matrix Modbus", R"J({"type": "BmsCellMatrix", "binding": {"parseMode": "Modbus"}})J", "none");
        row("power supply CAN", R"J({"type": "DcPowerSupply",
                "binding": {"parseMode": "CAN信号", "canId": "100", "canBitLength": 8}})J", "none");
        row("cell matrix key", R"J({"type": "BmsCellMatrix", "binding": {"key": "cells"}})J",
            R"J({"boundProperty": "value"})J");
        row("power supply JSON path", R"J({"type": "DcPowerSupply", "binding": {"parseMode": "JSON路径", "jsonPath": "psu"}})J",
            R"J({"jsonPath": "psu"})J");
        // The same modes on widgets that do accept them, so the refusals above are seen to come
        // from the widget type and not from the short binding.
        row("numeric display HEX", R"J({"type": "NumericDisplay", "binding": {"parseMode": "HEX字节提取"}})J",
            R"J({"parseMode": "HEX字节提取"})J");
        row("pressure gauge Modbus", R"J({"type": "PressureGauge", "binding": {"parseMode": "Modbus"}})J",
            R"J({"parseMode": "Modbus", "boundProperty": "value"})J");
        // Here the S7 point is complete, yet an endpoint without a source card is refused. The
        // next row has the same point with a card and is accepted.
        row("S7 with endpoint", R"J({"type": "NumericDisplay", "binding": {"parseMode": "S7", "sourceEndpoint": "x",
                "s7": {"address": "DB1.DBD0", "dataType": "REAL"}}})J", "none");
        row("S7", R"J({"type": "NumericDisplay", "binding": {"parseMode": "S7", "sourceCardId": "plc",
                "s7": {"address": "DB1.DBD0", "dataType": "REAL"}}})J", R"J({"s7": true, "sourceCardId": "plc"})J");
        row("S7 without address", R"J({"type": "NumericDisplay", "binding": {"parseMode": "S7", "s7": {}}})J", "none");
        // In another mode the S7 point is left out of the entry, but the binding itself stands.
        row("S7 point outside S7 mode", R"J({"type": "NumericDisplay", "binding": {"key": "t",
                "s7": {"address": "DB1.DBD0", "dataType": "REAL"}}})J", R"J({"s7": false})J");
        // The identifier is text read as hexadecimal: 18FF50E5 is 419385573. Unlike S7, a CAN
        // signal may come with an endpoint.
        row("CAN signal with endpoint", R"J({"type": "NumericDisplay", "binding": {"parseMode": "CAN信号",
                "sourceEndpoint": "CAN1", "canId": "18FF50E5", "canPrefix": "62", "canBitLength": 8}})J",
            R"J({"sourceEndpoint": "CAN1", "canId": 419385573, "canPrefix": "62"})J");
        // An identifier alone does not describe a signal, so the binding is refused.
        row("CAN signal invalid", R"J({"type": "NumericDisplay", "binding": {"parseMode": "CAN信号", "canId": "100"}})J",
            "none");
        // Outside CAN mode the signal's fields are dropped and keep their empty defaults, even
        // though they would be valid.
        row("CAN fields outside CAN mode", R"J({"type": "NumericDisplay", "binding": {"key": "t", "canId": "100",
                "canPrefix": "62", "canBitLength": 8}})J", R"J({"canId": 0, "canPrefix": ""})J");
        // This mode finds its signal through the key, so it needs no identifier, and without a key
        // it is refused. Its mode word contains a space.
        row("CAN signal name", R"J({"type": "NumericDisplay", "binding": {"parseMode": "CAN 信号名称", "key": "BMS.SOC"}})J",
            R"J({"key": "BMS.SOC"})J");
        row("CAN signal name without key", R"J({"type": "NumericDisplay", "binding": {"parseMode": "CAN 信号名称"}})J",
            "none");
        // A key does not stand in for the missing path.
        row("JSON path empty", R"J({"type": "NumericDisplay", "binding": {"parseMode": "JSON路径", "key": "x"}})J", "none");
        // A data point is found by its key alone, so the source card and endpoint are cleared even
        // when the JSON names them.
        row("data point drops route", R"J({"type": "NumericDisplay", "binding": {"parseMode": "工程数据点", "key": "温度",
                "sourceCardId": "tcp1", "sourceEndpoint": "1.2.3.4:5"}})J",
            R"J({"key": "温度", "sourceCardId": "", "sourceEndpoint": ""})J");
        // Decimals are kept as text whichever way they were written. An empty text counts as
        // absent and becomes the automatic setting.
        row("decimals number", R"J({"type": "NumericDisplay", "binding": {"key": "t"}, "properties": {"decimals": 2}})J",
            R"J({"decimals": "2"})J");
        row("decimals empty text", R"J({"type": "NumericDisplay", "binding": {"key": "t"}, "properties": {"decimals": ""}})J",
            R"J({"decimals": "自动"})J");
        // For the on and off values absent and empty differ: the missing onValue becomes "1",
        // while the empty offValue stays empty.
        row("on value absent and empty", R"J({"type": "LEDIndicator", "binding": {"key": "t"},
                "properties": {"offValue": "", "displayFormat": "十六进制(HEX)"}})J",
            R"J({"onValue": "1", "offValue": "", "displayFormat": "十六进制(HEX)", "boundProperty": "on"})J");
        row("on value number", R"J({"type": "LEDIndicator", "binding": {"key": "t"}, "properties": {"onValue": 1.5}})J",
            R"J({"onValue": "1.5"})J");
        // Blanks between the bytes and either letter case are accepted, so "aa 55" becomes the two
        // bytes AA and 55.
        row("frame header hex", R"J({"type": "NumericDisplay", "binding": {"parseMode": "HEX字节提取",
                "frameHeader": "aa 55", "frameTail": "0D 0A", "byteOffset": 2, "dataType": "int16", "byteOrder": "小端(LE)"}})J",
            R"J({"frameHeader": "aa55", "frameTail": "0d0a", "byteOffset": 2, "dataType": "int16", "byteOrder": "小端(LE)"})J");
        // A marker that is not hex, or not text at all, becomes an empty one and does not refuse
        // the binding.
        row("frame header bad hex", R"J({"type": "NumericDisplay", "binding": {"parseMode": "HEX字节提取",
                "frameHeader": "ZZ", "frameTail": 5}})J", R"J({"frameHeader": "", "frameTail": ""})J");
        // Numbers that do not fit fall back to their defaults one by one: 3000000000 is above the
        // largest int of 2147483647, 1.5 is not whole, and "2" is text and not a number.
        row("integers out of range", R"J({"type": "NumericDisplay", "binding": {"parseMode": "Modbus",
                "mbRegIndex": 3000000000, "mbBit": 1.5, "mbScale": "2", "mbArea": "输入寄存器"}})J",
            R"J({"mbRegIndex": 0, "mbBit": -1, "mbScale": 1, "mbArea": "输入寄存器"})J");
        // A type that is not known, or known without a property to bind, falls back to "text".
        row("unknown type", R"J({"type": "Whatever", "binding": {"key": "t"}})J", R"J({"boundProperty": "text"})J");
        row("type without bind property", R"J({"type": "LineEdit", "binding": {"key": "t"}})J",
            R"J({"boundProperty": "text"})J");
    }
    void fromWidget()
    {
        QFETCH(QString, widget);
        QFETCH(QString, expected);
        const auto entry = BindingEntry::fromWidget(objectFromJson(widget.toUtf8()));
        // The yes/no form answers exactly as the full entry.
        QCOMPARE(BindingEntry::accepts(objectFromJson(widget.toUtf8())), entry.has_value());
        if (expected == u"none") {
            QVERIFY(!entry);
            return;
        }
        QVERIFY(entry);
        const QJsonObject fields = fieldsOf(*entry);
        const QJsonObject wanted = objectFromJson(expected.toUtf8());
        // The loop runs over the expected fields, so a row checks what it names and passes over
        // the rest of the entry.
        for (auto it = wanted.begin(); it != wanted.end(); ++it) {
            // Catches a misspelt field name in a row, which would otherwise be reported as a wrong
            // value.
            QVERIFY2(fields.contains(it.key()), qPrintable(it.key()));
            // QJsonDocument can print an object but not a bare value, so the value is wrapped in
            // one for the message.
            QVERIFY2(fields.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2").arg(it.key(),
                                                             QString::fromUtf8(QJsonDocument(QJsonObject{
                                                                 {QStringLiteral("v"), fields.value(it.key())}})
                                                                                   .toJson(QJsonDocument::Compact)))));
        }
    }

    void modeSupportFollowsCatalogue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("supported");
        // Leaving a widget unbound counts as supported, although fromWidget gives no entry for
        // that mode.
        QTest::newRow("cells unbound") << "BmsCellMatrix" << "未绑定" << true;
        QTest::newRow("cells data point") << "BmsCellMatrix" << "工程数据点" << true;
        // The power supply also refuses S7 and CAN signals by name, while the pressure gauge two
        // rows on takes S7.
        QTest::newRow("supply S7") << "DcPowerSupply" << "S7" << false;
        QTest::newRow("supply CAN name") << "DcPowerSupply" << "CAN 信号名称" << false;
        QTest::newRow("gauge S7") << "PressureGauge" << "S7" << true;
        QTest::newRow("basic CAN") << "NumericDisplay" << "CAN信号" << true;
    }
    void modeSupportFollowsCatalogue()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(bool, supported);
        QCOMPARE(supportsBindingMode(type, mode), supported);
    }

    void rawDataTypesExcludeFloat64()
    {
        QCOMPARE(rawBindingDataTypes(),
                 (QStringList{"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32", "ASCII"}));
        // Comparing addresses shows that both calls return a reference to one list instead of
        // building a new one. Returning it by value would no longer compile here.
        QCOMPARE(&rawBindingDataTypes(), &rawBindingDataTypes());
    }

    // The strict result is what the expression gives, or an invalid value when it fails. The
    // lenient one falls back to the reading itself on failure, so "abc" through "value * 2" stays
    // "abc". Where the conversion works the two columns are equal.
    void conversion_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("strict");
        QTest::addColumn<QVariant>("lenient");
        const QString twice = QStringLiteral("value * 2");
        QTest::newRow("text becomes double") << twice << QVariant(QStringLiteral("21")) << QVariant(42.0) << QVariant(42.0);
        // An integer reading stays an integer: 21 // 2 gives 10, not 10.0.
        QTest::newRow("integer arithmetic") << QStringLiteral("value // 2") << QVariant(qint64(21)) << QVariant(qint64(10))
                                            << QVariant(qint64(10));
        // A 32-bit reading gives a 64-bit result, which the check on the type would catch if it
        // changed.
        QTest::newRow("32-bit integer kept") << twice << QVariant(21) << QVariant(qint64(42)) << QVariant(qint64(42));
        QTest::newRow("letters") << twice << QVariant(QStringLiteral("abc")) << QVariant() << QVariant(QStringLiteral("abc"));
        QTest::newRow("syntax error") << QStringLiteral("value *") << QVariant(2.0) << QVariant() << QVariant(2.0);
        QTest::newRow("no expression") << QStringLiteral("  ") << QVariant(QStringLiteral("abc"))
                                       << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"));
        QTest::newRow("invalid input") << twice << QVariant() << QVariant() << QVariant();
        // A binding converts without a look-up for other data points, so the reference fails and
        // the lenient form gives back the reading.
        QTest::newRow("data point reference") << QStringLiteral("T['x'] + value") << QVariant(1.0) << QVariant()
                                              << QVariant(1.0);
    }
    void conversion()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, input);
        QFETCH(QVariant, strict);
        QFETCH(QVariant, lenient);
        BindingEntry entry;
        entry.expression = expression;
        const QVariant strictResult = entry.evaluateStrict(input);
        // The type is compared before the value, because 42 and 42.0 would pass as equal variants.
        // The same order is kept for the lenient result.
        QCOMPARE(strictResult.typeId(), strict.typeId());
        QCOMPARE(strictResult, strict);
        const QVariant lenientResult = entry.evaluate(input);
        QCOMPARE(lenientResult.typeId(), lenient.typeId());
        QCOMPARE(lenientResult, lenient);
    }

    // The conversion is parsed once per text; it must give what parsing every time gives, and a
    // binding whose text changes after use (also in a copy) must convert with the new text.
    void preparedConversionMatchesTheEvaluator_data()
    {
        QTest::addColumn<QStringList>("expressions");
        QTest::addColumn<QVariantList>("inputs");
        // The last reading is the largest quint64, which does not fit a signed 64-bit integer. "x"
        // holds no number and has to come out as invalid.
        const QVariantList readings{QVariant(21), QVariant(qint64(-7)), QVariant(2.5), QVariant(true),
                                    QVariant(QStringLiteral("12.5")), QVariant(QStringLiteral("x")),
                                    QVariant(quint64(18446744073709551615ULL))};
        QTest::newRow("arithmetic") << QStringList{QStringLiteral("value * 0.1"), QStringLiteral("value // 3"),
                                                   QStringLiteral("(value + 1) % 4")}
                                    << readings;
        // "1 / (value - 21)" divides by zero for the reading 21, which is among the common
        // readings.
        QTest::newRow("conditionals and bits")
            << QStringList{QStringLiteral("value if value > 3 else -value"), QStringLiteral("value & 0xFF"),
                           QStringLiteral("1 / (value - 21)")}
            << readings;
        // 1e200 squared is beyond the largest double, and both zeros reach the else branch of
        // "value if value != 0 else 0". Texts that spell nan and -inf enter as reals through
        // toReal.
        QTest::newRow("numeric formulas on reals")
            << QStringList{QStringLiteral("(value - 32) / 1.8"), QStringLiteral("100 / value if value != 0 else 0"),
                           QStringLiteral("round(value, 1) if 0 <= value < 100 else -1.5"), QStringLiteral("value ** 2")}
            << (QVariantList(readings) << QVariant(0.0) << QVariant(-0.0) << QVariant(1e200) << QVariant(QStringLiteral("0"))
                                       << QVariant(QStringLiteral("-40.0")) << QVariant(float(98.6f))
                                       << QVariant(QStringLiteral("nan")) << QVariant(QStringLiteral("-inf")));
        // 9007199254740993 is 2^53 + 1, the first positive integer that a double cannot hold, and
        // 9223372036854775808 is one more than the largest qint64. The constants are both whole
        // and real, since "value * 2" keeps an integer where "value * 0.5" does not.
        QTest::newRow("integer readings through formulas on reals")
            << QStringList{QStringLiteral("value / 10"), QStringLiteral("value * 1.8 + 32"), QStringLiteral("value * 0.5"),
                           QStringLiteral("value / 0"), QStringLiteral("value * 1e999"), QStringLiteral("value - 32 / 1.8"),
                           QStringLiteral("value * 2"), QStringLiteral("value")}
            << (QVariantList(readings) << QVariant(0) << QVariant(-1) << QVariant(253) << QVariant(uint(4294967295u))
                                       << QVariant(qint64(9007199254740993)) << QVariant(qint64(-9007199254740993))
                                       << QVariant(std::numeric_limits<qint64>::min())
                                       << QVariant(std::numeric_limits<qint64>::max()) << QVariant(quint64(0))
                                       << QVariant(quint64(9223372036854775808ULL)) << QVariant(false) << QVariant()
                                       << QVariant(-2.5) << QVariant(QStringLiteral("nan")) << QVariant(QStringLiteral("7")));
        QTest::newRow("faults") << QStringList{QStringLiteral("value *"), QStringLiteral("T['x']"),
                                               QStringLiteral("((((value))))")}
                                << readings;
    }
    void preparedConversionMatchesTheEvaluator()
    {
        QFETCH(QStringList, expressions);
        QFETCH(QVariantList, inputs);
        // Kept outside the loop, so from the second expression on the entry has already converted
        // with another text.
        BindingEntry entry;
        for (const QString &expression : expressions) {
            entry.expression = expression;
            // Made before the entry converts with this text, so both have to get from the changed
            // text to the right result.
            const BindingEntry copy = entry;
            for (const QVariant &input : inputs) {
                // What the binding hands the evaluator: integers and truth values as they are,
                // anything else as a real number.
                QVariant operand = input;
                if (input.typeId() == QMetaType::Double || input.typeId() == QMetaType::QString) {
                    const std::optional<double> number = toReal(input);
                    operand = number ? QVariant(*number) : QVariant();
                }
                // A reading without a number gives an invalid result, and the expression is not
                // run for it.
                const QVariant expected = operand.isValid() ? Expression::evaluate(expression, operand) : QVariant();
                // The cast gives both pointers one type; a braced list of two different pointer
                // types cannot be looped over.
                for (const BindingEntry *converter : {static_cast<const BindingEntry *>(&entry), &copy}) {
                    const QVariant result = converter->evaluateStrict(input);
                    QCOMPARE(result.typeId(), expected.typeId());
                    QCOMPARE(result, expected);
                }
            }
        }
    }

    // Conversions of the shapes projects use, over constants that meet every edge of the numeric
    // form (zero of both signs, huge factors, integer limits), against the text evaluator run on
    // every reading. The entry's text is set anew between texts, so a kept form of the last one
    // must never convert with the next, also when it has the same length.
    void conversionsOfEveryShapeMatchTheEvaluator_data()
    {
        QTest::addColumn<QString>("shape");
        // Besides the usual scale and offset forms there are a text that does not parse, a
        // reference that cannot be resolved, one padded with blanks, and "value" alone. Shapes
        // without K or C repeat the same text, so the entry also meets an unchanged text set
        // again.
        for (const char *shape :
             {"value * K", "value / K", "value / K + C", "K - value", "value * K - C", "(value - C) / K", "K / value",
              "value // K", "value % K", "value ** K", "-value * K", "value * K if value > C else C",
              "round(value * K, 2)", "abs(value) / K", "value + C", "value > C", "value and K", "min(value, K)",
              "K * value * C", "value * K + value", "value * K *", "T['x'] * K", "  value * K  ", "K * value",
              "value + K", "value - C", "C + value * K", "(value + C) * K", "K / value + C", "value * K * C",
              "K < value", "value == K", "value"})
            QTest::newRow(shape) << QString::fromLatin1(shape);
    }
    void conversionsOfEveryShapeMatchTheEvaluator()
    {
        QFETCH(QString, shape);
        // "0" brings division by zero and "-0.0" the sign of a zero, "1e308" overflows with large
        // readings, and "True" and "0x10" are constants not written as plain decimals.
        const QStringList factors{"10", "0.1", "0", "-0.0", "1e308", "3", "-2", "1.8", "True", "0x10"};
        const QStringList offsets{"2", "32", "0.5", "-1"};
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Beside numbers of each width the readings include texts with and without a number, a
        // null, an invalid value, and a list and a byte array, which plainConversion passes
        // through toReal.
        const QVariantList inputs{
            QVariant(0), QVariant(-1), QVariant(253), QVariant(std::numeric_limits<int>::min()),
            QVariant(std::numeric_limits<int>::max()), QVariant(uint(4294967295u)),
            QVariant(qint64(9007199254740993)), QVariant(std::numeric_limits<qint64>::min()),
            QVariant(std::numeric_limits<qint64>::max()), QVariant(quint64(18446744073709551615ULL)), QVariant(true),
            QVariant(false), QVariant(0.0), QVariant(-0.0), QVariant(0.1), QVariant(-2.5), QVariant(1e308),
            QVariant(-1e308), QVariant(5e-324), QVariant(nan), QVariant(inf), QVariant(-inf), QVariant(float(98.6f)),
            QVariant(QStringLiteral("12")), QVariant(QStringLiteral(" 2.5 ")), QVariant(QStringLiteral("nan")),
            QVariant(QStringLiteral("-inf")), QVariant(QStringLiteral("abc")), QVariant(QString()),
            QVariant(QStringLiteral("1e999")), QVariant::fromValue(nullptr), QVariant(),
            QVariant(QStringList{QStringLiteral("1")}), QVariant(QByteArray("7"))};
        // Ten factors and four offsets make 40 texts per shape. A copy is checked as well, which
        // doubles the conversions.
        verifyShapeConversions(shape, factors, offsets, inputs, true);
    }

    // The short conversions a binding answers without the full evaluation ("value / 10",
    // "value * 1.0", "value * 1.8 + 32"), over the constants at the edges of their reals: the
    // non-finite ones, the smallest, integers a double cannot hold, and a truth value.
    void shortConversionsMatchTheEvaluatorAtTheEdges_data()
    {
        QTest::addColumn<QString>("shape");
        for (const char *shape : {"value * K", "K * value", "value / K", "K / value", "value + K", "K - value",
                                  "value * K + C", "(value - C) / K", "C - value / K", "value", "value > K"})
            QTest::newRow(shape) << QString::fromLatin1(shape);
    }
    void shortConversionsMatchTheEvaluatorAtTheEdges()
    {
        QFETCH(QString, shape);
        // "1e999" is beyond the range of a double. The difference of two such constants is
        // bracketed so that it stays one operand in "value / K". The last long one,
        // 9223372036854775807, is the largest qint64.
        const QStringList factors{"1.0", "1e999", "-1e999", "(1e999 - 1e999)", "5e-324", "9007199254740993",
                                  "9223372036854775807", "False", "-0.0", "0.1"};
        const QStringList offsets{"32", "0.0", "-1e999"};
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The readings come in several widths, float and short among them, and with both signs of
        // zero, NaN and infinity, because a shortcut chosen by type has to read each of them as
        // toReal does. The text "1,5" has a decimal comma and "0x10" is hex.
        const QVariantList inputs{
            QVariant(0), QVariant(7), QVariant(-40), QVariant(uint(0)), QVariant(std::numeric_limits<int>::min()),
            QVariant(qint64(-9007199254740993)), QVariant(std::numeric_limits<qint64>::max()),
            QVariant(quint64(9007199254740993ULL)), QVariant(std::numeric_limits<quint64>::max()), QVariant(true),
            QVariant(false), QVariant(0.0), QVariant(-0.0), QVariant(40.5), QVariant(-2.5), QVariant(1e308),
            QVariant(std::numeric_limits<double>::max()), QVariant(std::numeric_limits<double>::denorm_min()),
            QVariant(nan), QVariant(-nan), QVariant(inf), QVariant(-inf), QVariant(float(-0.0f)), QVariant(float(1e38f)),
            QVariant(short(-3)), QVariant(QStringLiteral("200")), QVariant(QStringLiteral("-0")),
            QVariant(QStringLiteral("inf")), QVariant(QStringLiteral("1,5")), QVariant(QStringLiteral("0x10")),
            QVariant::fromValue(nullptr), QVariant(), QVariant(QVariantList{QVariant(1.5)})};
        // Runs without copies, which the shapes above already cover, and so does half the
        // conversions.
        verifyShapeConversions(shape, factors, offsets, inputs, false);
    }

    // A text changed in place after a conversion (its block detaches from the kept form), set
    // from a literal, or set to another text of the same length converts with the new text.
    void changedTextsConvertWithTheNewText()
    {
        // One entry is used to the end, and the steps depend on their order: each text has to
        // replace the one converted just before it.
        BindingEntry entry;
        entry.expression = QStringLiteral("value * 2");
        QCOMPARE(entry.evaluateStrict(2.0), QVariant(4.0));
        // Index 8 is the last character, so "value * 2" becomes "value * 3" and 2.0 gives 6.0.
        // Writing through the index detaches the string, so a text shared with the kept form would
        // stay as it was.
        entry.expression[8] = u'3';
        QCOMPARE(entry.evaluateStrict(2.0), QVariant(6.0));
        // Nine characters again, so comparing lengths would not reveal the change.
        entry.expression = QString::fromLatin1("value * 4");
        QCOMPARE(entry.evaluateStrict(2.0), QVariant(8.0));
        // Same length once more, but now the operator differs too: 2.0 + 4 is 6.0, where the
        // previous text would give 8.0.
        entry.expression = QStringLiteral("value + 4");
        QCOMPARE(entry.evaluateStrict(2.0), QVariant(6.0));
        // A blank text switches the conversion off, and the form kept from "value + 4" must not be
        // used any more.
        entry.expression = QStringLiteral("   ");
        QCOMPARE(entry.evaluateStrict(2.0), QVariant(2.0));
        entry.expression.clear();
        // With no expression even a text reading comes back as it is; a conversion left over would
        // make it invalid.
        QCOMPARE(entry.evaluateStrict(QStringLiteral("x")), QVariant(QStringLiteral("x")));
        entry.expression = QStringLiteral("value / 10");
        // Dividing integers with / gives a real, here 253 / 10 = 25.3, after the entry has gone
        // through the empty text.
        QCOMPARE(entry.evaluateStrict(qint64(253)), QVariant(25.3));
    }

    void nullPassesThroughConversion()
    {
        BindingEntry entry;
        entry.expression = QStringLiteral("value * 2");
        const QVariant null = QVariant::fromValue(nullptr);
        // The result is still a null and not an invalid value, so a reading that is present but
        // null can be told from a failed conversion.
        QCOMPARE(entry.evaluateStrict(null).typeId(), int(QMetaType::Nullptr));
    }

    // An invalid sample in the table stands for no point at all.
    void chartSample_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("sample");
        QTest::newRow("plain text number") << QString() << QVariant(QStringLiteral(" 2.5 ")) << QVariant(2.5);
        QTest::newRow("converted") << QStringLiteral("value * 2") << QVariant(QStringLiteral("21")) << QVariant(42.0);
        // The expression does not use the reading, yet there is no point: a reading without a
        // number is turned away before the constant counts.
        QTest::newRow("letters with constant") << QStringLiteral("1") << QVariant(QStringLiteral("abc")) << QVariant();
        // A NaN is a real but not a point that can be drawn, so it gives none.
        QTest::newRow("nan") << QString() << QVariant(QStringLiteral("nan")) << QVariant();
        // A truth value is drawn as 1.0 or 0.0; for the reading 2 the comparison holds and gives
        // 1.0.
        QTest::newRow("comparison") << QStringLiteral("value > 1") << QVariant(2) << QVariant(1.0);
        // Unlike the lenient conversion, a failure does not fall back to the reading 2, which
        // would mix raw and converted points in one curve.
        QTest::newRow("failing conversion") << QStringLiteral("value /") << QVariant(2) << QVariant();
    }
    void chartSample()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, input);
        QFETCH(QVariant, sample);
        BindingEntry entry;
        entry.expression = expression;
        const auto result = entry.chartSample(input);
        // Whether there is a point is settled first, because the optional may be read only when it
        // holds one.
        QCOMPARE(result.has_value(), sample.isValid());
        if (result)
            QCOMPARE(*result, sample.toDouble());
    }

    void formatValueSkipsSpinBoxAndOtherProperties()
    {
        // This entry is the base of the copies below, each of which changes the fields its case
        // depends on.
        BindingEntry display;
        display.widgetType = QStringLiteral("NumericDisplay");
        display.boundProperty = QStringLiteral("value");
        display.displayFormat = QStringLiteral("十六进制(HEX)");
        QCOMPARE(display.formatValue(qint64(255)), QVariant(QStringLiteral("0xFF")));

        // With the automatic format the number of decimals decides, so 2.0 becomes the text
        // "2.00". The property is now "text", which is formatted just as "value" is.
        BindingEntry label = display;
        label.widgetType = QStringLiteral("Label");
        label.boundProperty = QStringLiteral("text");
        label.displayFormat = QStringLiteral("自动");
        label.decimals = QStringLiteral("2");
        QCOMPARE(label.formatValue(2.0), QVariant(QStringLiteral("2.00")));

        // Only the widget type differs from the display above, yet the integer comes back
        // unchanged where the display gave the text "0xFF".
        BindingEntry spin = display;
        spin.widgetType = QStringLiteral("SpinBox");
        QCOMPARE(spin.formatValue(qint64(255)), QVariant(qint64(255)));

        // The property "on" is not formatted either, although the hexadecimal setting is still
        // copied from the display, so the lamp keeps the number.
        BindingEntry lamp = display;
        lamp.widgetType = QStringLiteral("LEDIndicator");
        lamp.boundProperty = QStringLiteral("on");
        QCOMPARE(lamp.formatValue(qint64(255)), QVariant(qint64(255)));
    }
};

TMSL_TEST_APPLESS_MAIN(TstBinding)
#include "tst_binding.moc"
