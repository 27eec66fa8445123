/*
 * Tests how a chart's flat `_curve_<n>_<name>` properties become a binding object, a single
 * binding member and a display name for curve n. Most cases pass literal JSON straight to
 * chartCurveBinding, chartCurveMember or chartCurveName. The binding tests also put the result
 * into a widget object and ask BindingEntry::fromWidget whether it counts as bound. The cases
 * share no state, so their order does not matter.
 */
#include "core/catalog/chart_curves.h"
#include "core/logic/binding.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Gives the entry that a widget of this type would get from one curve's binding, or nothing when
// fromWidget does not take the curve as bound. The tests use that empty result as their sign of an
// unbound curve.
std::optional<BindingEntry> curveEntry(const char *type, const QJsonObject &properties, int curve)
{
    return BindingEntry::fromWidget(QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)},
                                                {QStringLiteral("binding"), chartCurveBinding(properties, curve)}});
}

} // namespace

class TstChartCurves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A curve with nothing but a key must come out as a complete binding. The whole object is
    // compared, so a member added to or dropped from the defaults fails here as well as a changed
    // value.
    void onlyKeySetGivesCurveDefaults()
    {
        const QJsonObject properties = objectFromJson(R"J({"_curve_1_key": "temp"})J");
        const QJsonObject binding = chartCurveBinding(properties, 1);
        const QJsonObject expected = objectFromJson(R"J({
            "parseMode": "键值匹配", "sourceCardId": "", "sourceEndpoint": "", "s7": {}, "expression": "",
            "key": "temp", "jsonPath": "", "byteOffset": 0, "dataType": "float32", "byteOrder": "大端(BE)",
            "frameHeader": "", "frameTail": "", "mbRegIndex": 0, "mbBit": -1, "mbDataType": "uint16",
            "mbRegOrder": "大端(AB CD)", "mbFcFilter": -1, "mbSlaveFilter": -1, "mbPeriod": 0, "mbArea": "保持寄存器",
            "canId": "", "canPrefix": "", "canStartBit": 0, "canBitLength": 8, "canByteOrder": "Intel",
            "canSigned": false, "canValueType": ""})J");
        QCOMPARE(binding, expected);

        // The binding above has no mbScale or displayFormat, so the 1.0 and 自动 expected here are
        // filled in by fromWidget and not by the curve. Curve 0 has no key in these properties and
        // therefore yields no entry.
        const auto entry = curveEntry("RealtimeChart", properties, 1);
        QVERIFY(entry);
        QCOMPARE(entry->key, QStringLiteral("temp"));
        QCOMPARE(entry->dataType, QStringLiteral("float32"));
        QCOMPARE(entry->mbScale, 1.0);
        QCOMPARE(entry->displayFormat, QStringLiteral("自动"));
        QVERIFY(!curveEntry("RealtimeChart", properties, 0));
    }

    // With timingSource 逐路绑定 a key alone is not enough: parseMode defaults to 未绑定 and no entry
    // results until a mode is stored. Under 状态字 the default goes back to 键值匹配, which is why the
    // stored mode is removed again before the last check.
    void channelFedTimingChartStartsUnbound()
    {
        QJsonObject properties = objectFromJson(R"J({"timingSource": "逐路绑定", "_curve_1_key": "temp"})J");
        QCOMPARE(chartCurveBinding(properties, 1).value(QStringLiteral("parseMode")), QJsonValue(QStringLiteral("未绑定")));
        QVERIFY(!curveEntry("DigitalTimingChart", properties, 1));

        properties.insert(QStringLiteral("_curve_1_parseMode"), QStringLiteral("键值匹配"));
        QVERIFY(curveEntry("DigitalTimingChart", properties, 1));

        properties.insert(QStringLiteral("timingSource"), QStringLiteral("状态字"));
        properties.remove(QStringLiteral("_curve_1_parseMode"));
        QCOMPARE(chartCurveBinding(properties, 1).value(QStringLiteral("parseMode")), QJsonValue(QStringLiteral("键值匹配")));
    }

    // Stored values keep their JSON type, so the text "3" stays a text. The stored regIndex 40
    // wins over mbRegIndex 7, and a null dataType falls back to float32. Null is not treated alike
    // everywhere: a null mbScale is kept as null, while a null canFactor is left out of the
    // binding.
    void membersCopiedAsStored()
    {
        const QJsonObject binding = chartCurveBinding(objectFromJson(R"J({
            "_curve_2_regIndex": 40, "_curve_2_mbRegIndex": 7, "_curve_2_dataType": null, "_curve_2_byteOffset": "3",
            "_curve_2_mbScale": null, "_curve_2_mbMapKey": "p1", "_curve_2_canFactor": null, "_curve_2_canOffset": 2.5,
            "_curve_2_s7": {"address": "DB1.DBD0"}})J"), 2);
        QCOMPARE(binding.value(QStringLiteral("mbRegIndex")), QJsonValue(40));
        QCOMPARE(binding.value(QStringLiteral("dataType")), QJsonValue(QStringLiteral("float32")));
        QCOMPARE(binding.value(QStringLiteral("byteOffset")), QJsonValue(QStringLiteral("3")));
        QVERIFY(binding.contains(QStringLiteral("mbScale")));
        QVERIFY(binding.value(QStringLiteral("mbScale")).isNull());
        QCOMPARE(binding.value(QStringLiteral("mbMapKey")), QJsonValue(QStringLiteral("p1")));
        QVERIFY(!binding.contains(QStringLiteral("mbOffset")));
        QVERIFY(!binding.contains(QStringLiteral("canFactor")));
        QCOMPARE(binding.value(QStringLiteral("canOffset")), QJsonValue(2.5));
        QCOMPARE(binding.value(QStringLiteral("s7")), QJsonValue(objectFromJson(R"J({"address": "DB1.DBD0"})J")));
    }

    // The third row mixes nulls, a text where a number is usual, a number where a text is usual
    // and a member of another curve, so that a shortcut in the single-member lookup would show up
    // as a difference.
    void memberReadsAsTheBinding_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<int>("curve");
        QTest::newRow("nothing set") << "{}" << 0;
        QTest::newRow("channel-fed") << R"J({"timingSource": "逐路绑定", "_curve_1_key": "temp"})J" << 1;
        QTest::newRow("members as stored") << R"J({"_curve_2_regIndex": 40, "_curve_2_mbRegIndex": 7,
            "_curve_2_dataType": null, "_curve_2_byteOffset": "3", "_curve_2_mbScale": null,
            "_curve_2_mbMapKey": "p1", "_curve_2_canFactor": null, "_curve_2_canOffset": 2.5,
            "_curve_2_parseMode": "HEX字节提取", "_curve_2_sourceCardId": "tcp1", "_curve_2_sourceEndpoint": 5,
            "_curve_1_sourceCardId": "other"})J" << 2;
    }
    // chartCurveMember must give for one name what chartCurveBinding gives for the whole object.
    // The extra names cover members that the binding may lack, where both sides have to read as
    // undefined.
    void memberReadsAsTheBinding()
    {
        QFETCH(QString, properties);
        QFETCH(int, curve);
        const QJsonObject object = QJsonDocument::fromJson(properties.toUtf8()).object();
        const QJsonObject binding = chartCurveBinding(object, curve);
        QStringList keys = binding.keys();
        keys << QStringLiteral("mbOffset") << QStringLiteral("canFactor") << QStringLiteral("regIndex")
             << QStringLiteral("name");
        for (const QString &key : std::as_const(keys)) {
            // QLatin1StringView does not own its characters, so the bytes stay in a named variable
            // for as long as the view and the failure message use them.
            const QByteArray latin = key.toLatin1();
            const QJsonValue member = chartCurveMember(object, curve, QLatin1StringView(latin));
            QVERIFY2(member == binding.value(key) && member.type() == binding.value(key).type(), latin.constData());
        }
    }

    // The order of choice is a non-empty stored name, then a name derived from the channel, then a
    // numbered default. Numbers shown start at one, so curve 3 reads 曲线4. Derived names apply with
    // 逐路绑定: a CAN key such as BMS_Status.SOC gives SOC, a data point gives its key, and the
    // remaining channels give 通道 and the number.
    void curveNames_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<int>("curve");
        QTest::addColumn<QString>("name");
        QTest::newRow("first curve") << "{}" << 0 << QStringLiteral("曲线1");
        QTest::newRow("fourth curve") << "{}" << 3 << QStringLiteral("曲线4");
        QTest::newRow("stored name") << R"J({"_curve_0_name": "温度", "timingSource": "逐路绑定",
                                            "_curve_0_key": "a", "_curve_0_parseMode": "工程数据点"})J"
                                     << 0 << QStringLiteral("温度");
        QTest::newRow("empty stored name") << R"J({"_curve_0_name": ""})J" << 0 << QStringLiteral("曲线1");
        QTest::newRow("CAN signal name") << R"J({"timingSource": "逐路绑定", "_curve_0_key": "BMS_Status.SOC",
                                              "_curve_0_parseMode": "CAN 信号名称"})J"
                                         << 0 << QStringLiteral("SOC");
        QTest::newRow("CAN name without dot") << R"J({"timingSource": "逐路绑定", "_curve_0_key": "SOC",
                                                   "_curve_0_parseMode": "CAN 信号名称"})J"
                                              << 0 << QStringLiteral("SOC");
        QTest::newRow("data point") << R"J({"timingSource": "逐路绑定", "_curve_1_key": "压力",
                                         "_curve_1_parseMode": "工程数据点"})J"
                                    << 1 << QStringLiteral("压力");
        QTest::newRow("channel without key") << R"J({"timingSource": "逐路绑定", "_curve_0_parseMode": "CAN 信号名称"})J"
                                             << 0 << QStringLiteral("通道 1");
        QTest::newRow("channel other mode") << R"J({"timingSource": "逐路绑定", "_curve_2_key": "t"})J" << 2
                                            << QStringLiteral("通道 3");
        QTest::newRow("state word") << R"J({"timingSource": "状态字", "_curve_0_key": "t",
                                         "_curve_0_parseMode": "工程数据点"})J"
                                    << 0 << QStringLiteral("曲线1");
    }
    void curveNames()
    {
        QFETCH(QString, properties);
        QFETCH(int, curve);
        QFETCH(QString, name);
        QCOMPARE(chartCurveName(QJsonDocument::fromJson(properties.toUtf8()).object(), curve), name);
    }
};

// The class uses Q_OBJECT inside a source file, so its generated moc code has to be included here,
// after the class definition.
TMSL_TEST_APPLESS_MAIN(TstChartCurves)
#include "tst_chart_curves.moc"
