/*
 * Checks how stored widget properties are brought into the form the program works with, and which
 * widgets send commands or read a stored binding. The table in normalisation_data feeds
 * normalisation, which parses a row's JSON, normalises it and compares just the keys that row
 * names. The capability checks pass small property objects to free functions and look up widget
 * descriptions in the shared registry. The slots change no shared state, so their order doesn't
 * matter.
 */
#include "core/catalog/industrial_catalog.h"
#include "core/catalog/widget_properties.h"
#include "core/encoder/command_encoder.h"
#include "core/text/json_number.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

class TstWidgetProperties : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An expected object is a subset: keys the normaliser adds beyond it don't fail a row. A key
    // that has to disappear must therefore be listed in the absent column. The changed key tells
    // the normaliser which property was just edited, which matters when two properties contradict
    // each other.
    void normalisation_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("changedKey");
        QTest::addColumn<QByteArray>("expected"); // the keys that must hold these values
        QTest::addColumn<QStringList>("absent");
        // JSON unescapes once more inside the raw string: the input is one real line feed, while
        // the expected text is the two characters backslash and n.
        QTest::newRow("LF newline escaped") << "Unlisted" << QByteArray(R"({"commandNewline": "\n"})") << ""
                                            << QByteArray(R"({"commandNewline": "\\n"})") << QStringList();
        QTest::newRow("CR LF newline escaped") << "Unlisted" << QByteArray(R"({"commandNewline": "\r\n"})") << ""
                                               << QByteArray(R"({"commandNewline": "\\r\\n"})") << QStringList();
        // Normalising must be repeatable, so text that already holds backslash sequences may not
        // have its backslashes doubled.
        QTest::newRow("escaped stays") << "Unlisted" << QByteArray(R"({"commandNewline": "\\r\\n"})") << ""
                                       << QByteArray(R"({"commandNewline": "\\r\\n"})") << QStringList();
        // A true readOnly yields inputOnly and stays in place, whereas the false readOnly of the
        // next row is dropped once inputOnly has been derived.
        QTest::newRow("legacy read-only line edit")
            << "LineEdit" << QByteArray(R"({"readOnly": true})") << ""
            << QByteArray(R"({"inputOnly": true, "readOnly": true})") << QStringList();
        QTest::newRow("legacy send-on-enter line edit")
            << "LineEdit" << QByteArray(R"({"sendOnEnter": true, "readOnly": false, "commandMode": "文本"})") << ""
            << QByteArray(R"({"inputOnly": false})") << QStringList{"sendOnEnter", "readOnly"};
        QTest::newRow("legacy Modbus line edit") << "LineEdit" << QByteArray(R"({"commandMode": "Modbus"})") << ""
                                                 << QByteArray(R"({"inputOnly": false})") << QStringList();
        QTest::newRow("momentary Modbus button reads by default")
            << "PushButton" << QByteArray(R"({"triggerMode": "按住点动", "commandMode": "Modbus"})") << ""
            << QByteArray(R"({"mbFunc": "03 读保持寄存器"})") << QStringList();
        // The rows move over whole under the new key and the old key goes, so the list is never
        // held twice.
        QTest::newRow("legacy register inputs moved")
            << "PushButton" << QByteArray(R"({"commandMode": "Modbus", "mbFunc": "16 写多个寄存器", "mbWriteInputs": [{"inputId": "a"}]})")
            << "" << QByteArray(R"({"commandInputs": [{"inputId": "a"}]})") << QStringList{"mbWriteInputs"};
        // autoSaveRows is derived from maxMessages and held within 1 to 50000, so 80000 becomes
        // 50000 and, in the next row, 0 becomes 1.
        QTest::newRow("monitor rows clamped high") << "CanMonitor" << QByteArray(R"({"maxMessages": 80000})") << ""
                                                   << QByteArray(R"({"autoSaveRows": 50000})") << QStringList();
        QTest::newRow("monitor rows clamped low") << "CanMonitor" << QByteArray(R"({"maxMessages": 0})") << ""
                                                  << QByteArray(R"({"autoSaveRows": 1})") << QStringList();
        // An autoSaveRows that is already there wins; maxMessages is then not consulted, or the 0
        // would have turned 7 into 1.
        QTest::newRow("monitor rows kept") << "CanMonitor" << QByteArray(R"({"maxMessages": 0, "autoSaveRows": 7})") << ""
                                           << QByteArray(R"({"autoSaveRows": 7})") << QStringList();
        // The bound just edited wins. With maximum set to 5, the minimum of 10 is pulled down to
        // 5, and the value 7 is then clamped into 5 to 5.
        QTest::newRow("minimum follows changed maximum")
            << "SpinBox" << QByteArray(R"({"minimum": 10, "maximum": 5, "value": 7})") << "maximum"
            << QByteArray(R"({"minimum": 5, "maximum": 5, "value": 5})") << QStringList();
        // Same numbers without an edited key: now the minimum wins, the maximum rises from 5 to 10
        // and the value 7 follows to 10.
        QTest::newRow("maximum follows minimum")
            << "SpinBox" << QByteArray(R"({"minimum": 10, "maximum": 5, "value": 7})") << ""
            << QByteArray(R"({"minimum": 10, "maximum": 10, "value": 10})") << QStringList();
        // Halves round away from zero, so 2.5 becomes 3 here and -2.5 becomes -3 in the next row;
        // plain floor(x + 0.5) would give -2 there.
        QTest::newRow("integer spin box rounds half up")
            << "SpinBox" << QByteArray(R"({"minimum": 2.5, "maximum": 100, "value": 50})") << ""
            << QByteArray(R"({"minimum": 3})") << QStringList();
        QTest::newRow("integer spin box rounds half down")
            << "SpinBox" << QByteArray(R"({"minimum": -2.5, "maximum": 100, "value": 50})") << ""
            << QByteArray(R"({"minimum": -3})") << QStringList();
        // Rounded to two decimals, 0.004 would be 0 and the spin box could not move, so the step
        // is raised to the smallest one shown, 0.01.
        QTest::newRow("decimal step to shown decimals")
            << "SpinBox" << QByteArray(R"({"numberMode": "小数", "decimals": 2, "singleStep": 0.004})") << ""
            << QByteArray(R"({"singleStep": 0.01})") << QStringList();
        QTest::newRow("decimal step rounds")
            << "SpinBox" << QByteArray(R"({"numberMode": "小数", "decimals": 2, "singleStep": 0.126})") << ""
            << QByteArray(R"({"singleStep": 0.13})") << QStringList();
        // An unusable state falls back to 1 and is not clamped: clamping would turn -1 into 0 and
        // 7 into 2, yet both rows below expect 1.
        QTest::newRow("state 1.5 to design value") << "Pump" << QByteArray(R"({"value": 1.5})") << ""
                                                   << QByteArray(R"({"value": 1})") << QStringList();
        QTest::newRow("state -1 to design value") << "Pump" << QByteArray(R"({"value": -1})") << ""
                                                  << QByteArray(R"({"value": 1})") << QStringList();
        QTest::newRow("state 7 to design value") << "Pump" << QByteArray(R"({"value": 7})") << ""
                                                 << QByteArray(R"({"value": 1})") << QStringList();
        QTest::newRow("state 2 stays") << "Pump" << QByteArray(R"({"value": 2})") << ""
                                       << QByteArray(R"({"value": 2})") << QStringList();
    }
    void normalisation()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, properties);
        QFETCH(QString, changedKey);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, absent);
        // Row texts have to be well-formed JSON, because a text that fails to parse becomes an
        // empty object.
        const QJsonObject result = normalizedWidgetProperties(type, QJsonDocument::fromJson(properties).object(), changedKey);
        const QJsonObject wanted = QJsonDocument::fromJson(expected).object();
        // A key missing from the result reads as undefined and so differs from the wanted value.
        // The failure message prints the whole result, since the cause is often a neighbouring
        // key.
        for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it)
            QVERIFY2(result.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" = ") + QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact))));
        for (const QString &key : absent)
            QVERIFY2(!result.contains(key), qPrintable(key));
    }

    // Normalising may correct a value but must not invent one: both bounds are present here, and
    // the missing value still has to stay missing.
    void defaultValueStaysAbsent()
    {
        const WidgetMeta *spin = WidgetRegistry::instance().find(u"SpinBox");
        QVERIFY(spin);
        QJsonObject properties = spin->defaultProperties();
        properties.remove(QStringLiteral("value"));
        const QJsonObject result = normalizedWidgetProperties(QStringLiteral("SpinBox"), properties);
        QVERIFY(!result.contains(QStringLiteral("value")));
    }

    void capabilities()
    {
        const auto &registry = WidgetRegistry::instance();
        // A combo box sends once sendOnSelect is set, and the number 1 counts as set. A push
        // button needs no such property. Naming a parameter turns sending off for the toggle and
        // the line edit, as their input then goes to the parameter.
        QVERIFY(!widgetSendsCommands(u"ComboBox", {}));
        QVERIFY(widgetSendsCommands(u"ComboBox", objectFromJson(R"({"sendOnSelect": 1})")));
        QVERIFY(widgetSendsCommands(u"PushButton", {}));
        QVERIFY(!widgetSendsCommands(u"ToggleSwitch", objectFromJson(R"({"parameterName": "p"})")));
        QVERIFY(widgetSendsCommands(u"LineEdit", objectFromJson(R"({"inputOnly": false})")));
        QVERIFY(!widgetSendsCommands(u"LineEdit", objectFromJson(R"({"inputOnly": false, "parameterName": "p"})")));

        const WidgetMeta *lineEdit = registry.find(u"LineEdit");
        QVERIFY(lineEdit);
        // The line edit has no bind property, so its reading depends on its properties alone:
        // inputOnly and readOnly must both be true and no parameter may be named.
        QVERIFY(lineEdit->bindProperty().isEmpty());
        QVERIFY(widgetReadsStoredBinding(*lineEdit, objectFromJson(R"({"inputOnly": true, "readOnly": true})")));
        QVERIFY(!widgetReadsStoredBinding(*lineEdit, objectFromJson(R"({"inputOnly": true, "readOnly": true, "parameterName": "p"})")));
        QVERIFY(!widgetReadsStoredBinding(*lineEdit, objectFromJson(R"({"inputOnly": true})")));

        const WidgetMeta *toggle = registry.find(u"ToggleSwitch");
        QVERIFY(toggle);
        QCOMPARE(toggle->bindProperty(), QStringLiteral("checked"));
        // A bind property is not enough either: the toggle has one, but a named parameter takes
        // the place of the stored binding.
        QVERIFY(!widgetReadsStoredBinding(*toggle, objectFromJson(R"({"parameterName": "p"})")));

        const WidgetMeta *timing = registry.find(u"DigitalTimingChart");
        QVERIFY(timing);
        QVERIFY(!widgetReadsStoredBinding(*timing, objectFromJson(R"({"timingSource": "逐路绑定"})")));

        const WidgetMeta *pump = registry.find(u"Pump");
        QVERIFY(pump);
        QCOMPARE(pump->bindProperty(), QStringLiteral("value"));
        // With no properties given, the range comes from the description alone. It spans the
        // states 0 to 2, which fits the pump rows of the table above.
        QCOMPARE(widgetValueRange(*pump, {}), std::make_optional(std::make_pair(0.0, 2.0)));
        QCOMPARE(commandActivationProperty(u"Slider"), QStringLiteral("sendOnChange"));
        // Empty means there is no property to switch sending on, in line with the push button that
        // sends with no properties at all.
        QVERIFY(commandActivationProperty(u"PushButton").isEmpty());
    }
};

// The class carries Q_OBJECT inside a source file, so the generated .moc has to be included after
// it or its meta-object code would be missing at link time.
TMSL_TEST_GUILESS_MAIN(TstWidgetProperties)
#include "tst_widget_properties.moc"
