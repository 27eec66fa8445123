// Which commits rebuild the item form, and what a new Modbus function repairs.
#include "designer/properties/property_commit_rules.h"

#include "tests/support/test_main.h"

#include <QJsonObject>
#include <QTest>

using namespace tmsl;

// Tests the rules as plain functions, without an editor or a scene. The repair functions receive
// the properties with the new value already in them and return just the keys to change, so an
// empty object means nothing needs repair. Whole objects are compared, so one repair too many
// fails a row as surely as a missing one.
class PropertyCommitRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void structuralCommitsRebuildTheForm_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("hasModbusValue");
        QTest::addColumn<bool>("structural");

        // These keys rebuild the form whatever the item's type. They are tried on a Label without
        // a Modbus value so that neither of the conditional rules below can be the reason.
        const QStringList always{"bitProfile", "currentCurve", "curveCount", "timingSource", "tabNames",
                                 "defaultParser", "options", "recordColumns", "commandInputs", "enumTable",
                                 "colorRanges", "feedbackMode", "parameterName"};
        for (const QString &key : always)
            QTest::newRow(qPrintable(key)) << "Label" << key << false << true;
        QTest::newRow("plain text") << "Label" << "text" << false << false;
        QTest::newRow("SpinBox numberMode") << "SpinBox" << "numberMode" << false << true;
        // The same key is structural for a SpinBox but not for a NumericDisplay, so type and key
        // have to be judged together.
        QTest::newRow("SpinBox decimals") << "SpinBox" << "decimals" << false << true;
        QTest::newRow("decimals elsewhere") << "NumericDisplay" << "decimals" << false << false;
        QTest::newRow("mbFunc with mbValue") << "PushButton" << "mbFunc" << true << true;
        QTest::newRow("mbDataType with mbValue") << "PushButton" << "mbDataType" << true << true;
        // Without an mbValue on the item the function key changes no other row, so the form can
        // stay.
        QTest::newRow("mbFunc without mbValue") << "Switch" << "mbFunc" << false << false;
    }

    void structuralCommitsRebuildTheForm()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(bool, hasModbusValue);
        QFETCH(bool, structural);
        QCOMPARE(isStructuralCommit(type, key, hasModbusValue), structural);
    }

    void newModbusFunctionRepairsWhatItCannotDo_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("hasModbusValue");
        QTest::addColumn<QJsonObject>("repairs");

        // The value is a QJsonValue because mbValue may be stored as text or as a number. The data
        // type defaults to uint16, which fits each function used here, so a row names another type
        // just when that matters.
        const auto props = [](const char *function, const QJsonValue &value, const char *dataType = "uint16") {
            return QJsonObject{{"mbFunc", QString::fromUtf8(function)}, {"mbValue", value}, {"mbDataType", dataType}};
        };
        // A value that does not fit is reset to "1" instead of being cut to the limit. The next
        // row shows that 125 itself is still accepted.
        QTest::newRow("read registers beyond 125") << props("03 读保持寄存器", "200") << true << QJsonObject{{"mbValue", "1"}};
        QTest::newRow("read registers 125") << props("04 读输入寄存器", "125") << true << QJsonObject{};
        QTest::newRow("read coils 2000 kept") << props("01 读线圈", "2000") << true << QJsonObject{};
        // One above the 2000 that the row before accepts, which fixes the limit for reading single
        // bits from both sides.
        QTest::newRow("read inputs 2001") << props("02 读离散输入", "2001") << true << QJsonObject{{"mbValue", "1"}};
        QTest::newRow("read zero") << props("03 读保持寄存器", "0") << true << QJsonObject{{"mbValue", "1"}};
        // Text that is no number is treated like a count of 0: there is nothing to read, so it
        // becomes "1".
        QTest::newRow("read not a number") << props("03 读保持寄存器", "abc") << true << QJsonObject{{"mbValue", "1"}};
        QTest::newRow("read number value") << props("03 读保持寄存器", 10) << true << QJsonObject{};
        QTest::newRow("coil 2") << props("05 写单线圈", "2") << true << QJsonObject{{"mbValue", "1"}};
        QTest::newRow("coil 0 kept") << props("05 写单线圈", "0") << true << QJsonObject{};
        // 70000 is above what 16 bits hold, but values for register writes are not checked here.
        // The float32 stays as well, since function 16 can write the two registers it needs.
        QTest::newRow("register write leaves value") << props("16 写多个寄存器", "70000", "float32") << true << QJsonObject{};
        QTest::newRow("single register float32") << props("06 写单寄存器", "5", "float32") << true
                                                 << QJsonObject{{"mbDataType", "uint16"}};
        // The properties do contain an mbValue of 200, yet the flag says the item has no such
        // property, and the flag wins.
        QTest::newRow("no mbValue property") << props("03 读保持寄存器", "200") << false << QJsonObject{};
    }

    void newModbusFunctionRepairsWhatItCannotDo()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, hasModbusValue);
        QFETCH(QJsonObject, repairs);
        QCOMPARE(modbusFunctionRepairs(properties, hasModbusValue), repairs);
    }

    void intervalFollowsTheTransportWhileAtItsDefault_data()
    {
        QTest::addColumn<QString>("oldTransport");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("repairs");

        // The new transport is in the properties and the old one is passed separately, since the
        // old default is what the stored interval is compared with. The rows together give 50 for
        // J1939, 0 for ISO-TP, 10 for GB/T 27930 and 50 for off.
        QTest::newRow("J1939 to ISO-TP at 50") << "J1939" << QJsonObject{{"canTransport", "ISO-TP"}, {"canTpIntervalMs", 50}}
                                               << QJsonObject{{"canTpIntervalMs", 0}};
        QTest::newRow("J1939 to ISO-TP at 20 kept") << "J1939"
                                                    << QJsonObject{{"canTransport", "ISO-TP"}, {"canTpIntervalMs", 20}}
                                                    << QJsonObject{};
        // A missing interval counts as being at the default, so the new transport's 10 is written
        // out.
        QTest::newRow("no interval stored") << "ISO-TP" << QJsonObject{{"canTransport", "GB/T 27930"}}
                                            << QJsonObject{{"canTpIntervalMs", 10}};
        QTest::newRow("GB/T 27930 to off at 10") << "GB/T 27930"
                                                 << QJsonObject{{"canTransport", "关闭"}, {"canTpIntervalMs", 10}}
                                                 << QJsonObject{{"canTpIntervalMs", 50}};
        QTest::newRow("same transport") << "J1939" << QJsonObject{{"canTransport", "J1939"}, {"canTpIntervalMs", 50}}
                                        << QJsonObject{};
    }

    void intervalFollowsTheTransportWhileAtItsDefault()
    {
        QFETCH(QString, oldTransport);
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, repairs);
        QCOMPARE(transportIntervalRepairs(properties, oldTransport), repairs);
    }

    void newCurvesAreNamedAndTheCurrentCurveClamped_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("oldCount");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("repairs");

        // The old count of 1 marks where the new curves begin, so indexes 1 and 2 are named while
        // the existing name of index 0 is left out of the result.
        QTest::newRow("1 to 3") << "RealtimeChart" << 1 << QJsonObject{{"curveCount", 3}, {"_curve_0_name", "T"}}
                                << QJsonObject{{"_curve_1_name", "曲线2"}, {"_curve_2_name", "曲线3"}};
        QTest::newRow("named curve kept") << "RealtimeChart" << 1
                                          << QJsonObject{{"curveCount", 2}, {"_curve_1_name", "P"}} << QJsonObject{};
        // Reducing the count does not touch any names; the one repair moves the current curve from
        // 2 to 0, the last index left.
        QTest::newRow("3 to 1 clamps current") << "RealtimeChart" << 3
                                               << QJsonObject{{"curveCount", 1}, {"currentCurve", 2}}
                                               << QJsonObject{{"currentCurve", 0}};
        // Growing from 1 to 3 is the same step as in the first row, but this chart type gets no
        // default names.
        QTest::newRow("timing chart names nothing") << "DigitalTimingChart" << 1 << QJsonObject{{"curveCount", 3}}
                                                    << QJsonObject{};
    }

    void newCurvesAreNamedAndTheCurrentCurveClamped()
    {
        QFETCH(QString, type);
        QFETCH(int, oldCount);
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, repairs);
        QCOMPARE(curveCountRepairs(type, oldCount, properties), repairs);
    }

    void holdToJogGetsAReleaseCommand_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("repairs");

        // The starting point for the rows below. Most of them copy it and change a single field,
        // so a different result can be traced to that field.
        const QJsonObject jog{{"triggerMode", "按住点动"}, {"commandMode", "S7"}, {"releaseCommand", " "}};
        QTest::newRow("S7 blank release") << "PushButton" << "triggerMode" << jog << QJsonObject{{"releaseCommand", "0"}};
        QJsonObject modbus = jog;
        modbus.insert("commandMode", "Modbus");
        // The repair also runs when mbFunc is the key being committed, not just when the trigger
        // or the command mode changes.
        QTest::newRow("Modbus on mbFunc") << "PushButton" << "mbFunc" << modbus << QJsonObject{{"releaseCommand", "0"}};
        QJsonObject chosen = jog;
        chosen.insert("releaseCommand", "5");
        QTest::newRow("release kept") << "PushButton" << "commandMode" << chosen << QJsonObject{};
        QJsonObject text = jog;
        text.insert("commandMode", "文本");
        // In text mode a blank release command is left as it is, although the button is still
        // hold-to-jog.
        QTest::newRow("text mode") << "PushButton" << "commandMode" << text << QJsonObject{};
        QJsonObject click = jog;
        click.insert("triggerMode", "单击发送");
        QTest::newRow("click") << "PushButton" << "triggerMode" << click << QJsonObject{};
        // The properties would call for a repair, but an unrelated key must not set it off. The
        // next row does the same with another widget type.
        QTest::newRow("other key") << "PushButton" << "text" << jog << QJsonObject{};
        QTest::newRow("other type") << "Switch" << "triggerMode" << jog << QJsonObject{};
    }

    void holdToJogGetsAReleaseCommand()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, repairs);
        QCOMPARE(releaseCommandRepairs(type, key, properties), repairs);
    }

    // The ending TargetId or CardId gives way to Endpoint, so curveSourceCardId leads to
    // curveSourceEndpoint. A key that does not name a card, such as an endpoint key itself, gives
    // an empty string.
    void cardKeysNameTheirSubChannel()
    {
        QCOMPARE(cardEndpointKey(QStringLiteral("commandTargetId")), QStringLiteral("commandEndpoint"));
        QCOMPARE(cardEndpointKey(QStringLiteral("curveSourceCardId")), QStringLiteral("curveSourceEndpoint"));
        QCOMPARE(cardEndpointKey(QStringLiteral("sourceCardId")), QStringLiteral("sourceEndpoint"));
        QCOMPARE(cardEndpointKey(QStringLiteral("commandEndpoint")), QString());
    }
};

TMSL_TEST_MAIN(PropertyCommitRulesTest)
#include "tst_property_commit_rules.moc"
