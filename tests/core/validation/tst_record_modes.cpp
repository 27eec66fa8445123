// The checks take a widget's command and parse modes from its record instead of reading them
// again. These cases hold the shortcuts to the answers of the full reads for every kind of mode
// value a file may carry: texts, an empty text, numbers, truth values, null, arrays and objects.
#include "core/catalog/widget_records.h"
#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/logic/binding.h"
#include "core/protocol/frame_templates.h"
#include "core/text/vocabulary.h"

#include <QJsonArray>
#include <QTest>

#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Every value a mode key may hold in a file; absent when the value is undefined.
QList<QJsonValue> recordModeValues(const QStringList &texts)
{
    // Nine fixed values come first, so the seven send modes give 16 values and the ten parse modes
    // give 19. QString() becomes an empty text here, a different case from the null before it, and
    // the array holds the text HEX so that a read that looked inside it would give itself away.
    QList<QJsonValue> values{QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null), QString(), 5, 0.5,
                             true, false, QJsonArray{QStringLiteral("HEX")}, QJsonObject{{QStringLiteral("a"), 1}}};
    for (const QString &text : texts)
        values.append(text);
    return values;
}

// The object is taken by value, so the caller's object stays unchanged. An undefined value skips
// the insert and leaves the object as it came; none of the settings and bindings passed in carries
// the mode key, so the key is then absent.
QJsonObject withValue(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (!value.isUndefined())
        object.insert(key, value);
    return object;
}

// The send input ids as read before the mode was passed in: the frame check on the stored value,
// then the references or the rows.
QStringList referenceInputIds(const QJsonObject &widget)
{
    const QJsonValue mode = widget.value(QLatin1String("commandMode"));
    const QJsonValue sequence = widget.value(FrameTemplates::SendSequence);
    const QJsonValue enabled = widget.value(FrameTemplates::SendFieldsEnabled);
    // Two separate ways lead to frames. A sequence counts only when the stored mode is exactly the
    // text HEX and the array has entries. Separate fields use the mode text from prop and need a
    // real true: with 'sendFieldsEnabled': 1 this way fails and the rows are read instead.
    const bool frames = (mode.isString() && mode.toString() == u"HEX" && sequence.isArray() && !sequence.toArray().isEmpty())
        || (FrameTemplates::isBinarySend(CommandEncoder::prop(widget, QStringLiteral("commandMode"))) && enabled.isBool()
            && enabled.toBool());
    QStringList ids;
    if (frames) {
        for (const CommandEncoder::CommandInputReference &reference : CommandEncoder::commandInputReferences(widget))
            ids.append(reference.inputId);
        // Frames may name one input several times, as the setting with 'a' in two bindings does;
        // the id is kept once, at its first place. The rows further down keep their repeats.
        ids.removeDuplicates();
        return ids;
    }
    for (const CommandEncoder::CommandInput &row : CommandEncoder::commandInputs(widget))
        ids.append(row.inputId);
    return ids;
}

// The send mode as the route check takes it from a record.
QString recordSendMode(const WidgetRecord &record)
{
    // An empty record mode is not taken as the answer: the property is then read in full, so
    // whatever text the encoder makes of a number or a truth value still decides the route.
    return record.commandMode.isEmpty() ? CommandEncoder::prop(record.properties, QStringLiteral("commandMode"))
                                        : record.commandMode;
}

} // namespace

// Qt Test calls the slot ending in _data first and then runs the slot of the same name once per
// row, so the two names must stay in step. The last slot has no table and loops over its values
// itself.
class TstRecordModes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendSettingsReadWithTheRecordModeMatchTheFullRead_data();
    void sendSettingsReadWithTheRecordModeMatchTheFullRead();
    void bindingAcceptanceWithTheRecordModeMatchesTheFullEntry_data();
    void bindingAcceptanceWithTheRecordModeMatchesTheFullEntry();
    void encoderTextOfAValueIsTheVariantText();
};

void TstRecordModes::sendSettingsReadWithTheRecordModeMatchTheFullRead_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("properties");
    // Where several sources compete in one setting their ids differ, such as 'a' in the sequence
    // against 'b' in the rows, so a wrong choice of source shows up as a wrong id. mbFunc and
    // mbSlave appear both as text and as number because a file may hold either.
    const QList<QByteArray> settings{
        "{}",
        "{'command': 'AA {v}', 'commandInputs': [{'inputId': 'in1'}, {'inputId': '@point:p1', 'variable': 'v'}, 3]}",
        "{'sendSequence': [{'sendBindings': [{'inputId': 'a'}, {'inputId': 'a'}]}], 'commandInputs': [{'inputId': 'b'}]}",
        "{'sendFieldsEnabled': true, 'sendBindings': [{'inputId': 'c'}], 'commandInputs': [{'inputId': 'd'}]}",
        "{'sendFieldsEnabled': 1, 'sendBindings': [{'inputId': 'c'}], 'commandInputs': [{'inputId': 'd'}]}",
        "{'mbFunc': '16 写多个寄存器', 'mbWriteInputs': [{'inputId': 'e'}], 'mbSlave': 4}",
        "{'mbFunc': 16, 'commandInputs': [{'inputId': 'f'}], 'mbInputId': 'g'}",
        "{'mbFunc': '06 写单个寄存器', 'mbInputId': 'g', 'mbBit': 3}",
        "{'mbFunc': '05 写单个线圈', 'mbInputId': 'g', 'mbSlave': '7'}",
        "{'s7InputId': 'h', 'mbInputId': 'g'}",
    };
    const QStringList modes{QStringLiteral("HEX"), QStringLiteral("Modbus"), QStringLiteral("S7"), QStringLiteral("CAN"),
                            QStringLiteral("文本"), QStringLiteral("JSON"), QStringLiteral("other")};
    const QList<QString> types{WidgetType::PushButton.toString(), WidgetType::ToggleSwitch.toString(),
                               WidgetType::DataSendCard.toString()};
    int row = 0;
    // Settings, mode values and types are crossed in full: 10 by 16 by 3 make 480 rows. A setting
    // written for one mode is thereby also read under the others.
    for (const QByteArray &setting : settings) {
        for (const QJsonValue &mode : recordModeValues(modes)) {
            for (const QString &type : types) {
                const QJsonObject properties =
                    withValue(objectFromSingleQuotedJson(setting), QStringLiteral("commandMode"), mode);
                // The running number keeps the row names apart, as the type alone repeats. It also
                // leads back to the inputs, with the type changing fastest: row 4 is the empty
                // setting with a null mode on the second type.
                QTest::addRow("%d %s", row++, qPrintable(type)) << type << properties;
            }
        }
    }
}

void TstRecordModes::sendSettingsReadWithTheRecordModeMatchTheFullRead()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, properties);
    const WidgetRecord record = widgetRecord(QJsonObject{{QStringLiteral("type"), type},
                                                         {QStringLiteral("id"), QStringLiteral("w")},
                                                         {QStringLiteral("properties"), properties}});
    // A mode text in the record is the text the encoder reads.
    QVERIFY(record.commandMode.isEmpty()
            || record.commandMode == CommandEncoder::prop(properties, QStringLiteral("commandMode")));
    const QString mode = recordSendMode(record);
    // Both overloads are held to the local reference and not to each other, so they cannot pass by
    // sharing one wrong answer. The order of the ids counts too.
    QCOMPARE(CommandEncoder::commandInputIds(properties, mode), referenceInputIds(properties));
    QCOMPARE(CommandEncoder::commandInputIds(properties), referenceInputIds(properties));
    // The route filter has no local reference; only agreement between the calls with and without
    // the mode is checked.
    QVERIFY(CommandEncoder::sendRouteFilter(properties, type, mode) == CommandEncoder::sendRouteFilter(properties, type));
}

void TstRecordModes::bindingAcceptanceWithTheRecordModeMatchesTheFullEntry_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QJsonObject>("binding");
    // Plain entries stand beside empty, wrongly typed and partial ones, because the shortcuts have
    // to agree with the full read on refusals as well as on acceptance.
    const QList<QByteArray> bindings{
        "{}",
        "{'key': 'k', 'sourceCardId': 'tcp'}",
        "{'key': '', 'jsonPath': 'a.b'}",
        "{'jsonPath': 'a.b', 'sourceEndpoint': 'x'}",
        "{'key': 5, 'jsonPath': true}",
        "{'mbArea': '保持寄存器', 'mbRegIndex': 1, 'mbPollEnableParameter': 'p'}",
        "{'mbArea': '保持寄存器', 'mbPollPeriodParameter': 3}",
        "{'s7': {'address': 'DB1.DBW2', 'dataType': 'INT'}}",
        "{'s7': {'address': 'DB1.DBW2', 'dataType': 'INT'}, 'sourceEndpoint': 'a'}",
        "{'s7': {'address': 'nonsense'}}",
        "{'canId': '100', 'canStartBit': 0, 'canBitLength': 8, 'key': 'k'}",
        "{'frameHeader': 'AA', 'byteOffset': 1, 'dataType': 'uint8'}",
    };
    const QStringList modes{ParseMode::KeyValue.toString(), ParseMode::JsonPath.toString(), ParseMode::DataPoint.toString(),
                            ParseMode::Modbus.toString(),   ParseMode::S7.toString(),       ParseMode::CanSignal.toString(),
                            ParseMode::CanField.toString(), ParseMode::HexBytes.toString(), ParseMode::None.toString(),
                            QStringLiteral("other")};
    const QList<std::pair<QString, QByteArray>> widgets{
        {WidgetType::NumericDisplay.toString(), "{}"},
        {QStringLiteral("Label"), "{}"},
        {WidgetType::ToggleSwitch.toString(), "{}"},
        {WidgetType::ToggleSwitch.toString(), "{'commandMode': 'HEX', 'command': 'AA'}"},
    };
    int row = 0;
    // 12 bindings by 19 mode values by 4 widgets make 912 rows.
    for (const QByteArray &text : bindings) {
        for (const QJsonValue &mode : recordModeValues(modes)) {
            for (const auto &[type, properties] : widgets) {
                const QJsonObject binding = withValue(objectFromSingleQuotedJson(text), QStringLiteral("parseMode"), mode);
                QTest::addRow("%d %s", row++, qPrintable(type)) << type << objectFromSingleQuotedJson(properties) << binding;
            }
        }
    }
}

void TstRecordModes::bindingAcceptanceWithTheRecordModeMatchesTheFullEntry()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, properties);
    QFETCH(QJsonObject, binding);
    const QJsonObject widget{{QStringLiteral("type"), type},
                             {QStringLiteral("id"), QStringLiteral("w")},
                             {QStringLiteral("properties"), properties},
                             {QStringLiteral("binding"), binding}};
    const WidgetRecord record = widgetRecord(widget);
    // Only the presence of an entry serves as the reference; its contents are not compared. The
    // three calls below differ in what they are handed: the record's parts with the parse mode,
    // the parts without it, and the whole widget.
    const bool full = BindingEntry::fromWidget(widget).has_value();
    QCOMPARE(BindingEntry::accepts(record.type, record.properties, record.binding, record.parseMode), full);
    QCOMPARE(BindingEntry::accepts(record.type, record.properties, record.binding), full);
    QCOMPARE(BindingEntry::accepts(widget), full);
}

void TstRecordModes::encoderTextOfAValueIsTheVariantText()
{
    const QList<QJsonValue> values{QJsonValue(QJsonValue::Null), QString(), QStringLiteral("HEX"),
                                   QStringLiteral(" 16 写多个寄存器 "), QStringLiteral("中文"), 5, -0.25, 1e21, true,
                                   false, QJsonArray{1}, QJsonObject{{QStringLiteral("a"), 1}}};
    for (const QJsonValue &value : values) {
        const QJsonObject object{{QStringLiteral("k"), value}};
        // Null counts as missing and gives the fallback, while an array or object gives an empty
        // text instead. The rest follow QVariant: 5 becomes "5", true becomes "true", and the
        // spaces around a text are kept.
        const QString expected = value.isNull() ? QStringLiteral("fallback")
            : value.isArray() || value.isObject()     ? QString()
                                                      : value.toVariant().toString();
        QCOMPARE(CommandEncoder::prop(object, QStringLiteral("k"), QStringLiteral("fallback")), expected);
    }
    // An absent key ends at the fallback as well, the same as a stored null.
    QCOMPARE(CommandEncoder::prop(QJsonObject(), QStringLiteral("k"), QStringLiteral("fallback")), QStringLiteral("fallback"));
}

// The moc file is included after this because the Q_OBJECT class is defined in the .cpp itself.
TMSL_TEST_APPLESS_MAIN(TstRecordModes)
#include "tst_record_modes.moc"
