#include "core/validation/modbus_validation.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A node holding only a binding, as the preparation builds for a device data point.
QByteArray bindingNode(const char *binding)
{
    return QByteArray(R"({"id": "w1", "type": "NumericDisplay", "binding": )") + binding + "}";
}

QByteArray commandNode(const char *type, const char *properties)
{
    return QByteArray(R"({"id": "w1", "type": ")") + type + R"(", "properties": )" + properties + "}";
}

// A real-time chart whose first curve reads Modbus, with further curve members.
QByteArray modbusCurveChart(const char *members)
{
    return QByteArray(R"({"id": "w1", "type": "RealtimeChart", "properties": {"_curve_0_parseMode": "Modbus", )")
        + members + "}}";
}

const char kPeriodRange[] = "控件 w1 的 mbPeriod 必须是 0–60000 的整数";
const char kMapPeriod[] = "数据点 w1 的采集周期必须为非负整数";
const char kBitRange[] = "控件 w1 的 mbBit 必须是 -1–15 的整数";
const char kSwitchBitRange[] = "控件 w1 的 mbBit 必须是 0–15 的整数";

} // namespace

class TstModbusValidation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstProblemOfNode_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *name, const QByteArray &node, const char *problem) {
            QTest::newRow(name) << node << QString::fromUtf8(problem);
        };

        row("no Modbus setting", R"({"id": "w1", "type": "Label", "properties": {"text": "x"}})", "");
        row("period 60000", bindingNode(R"({"parseMode": "Modbus", "mbPeriod": 60000})"), "");
        row("period 60001", bindingNode(R"({"parseMode": "Modbus", "mbPeriod": 60001})"), kPeriodRange);
        row("period -1", bindingNode(R"({"parseMode": "Modbus", "mbPeriod": -1})"), kPeriodRange);
        row("period 2.5", bindingNode(R"({"parseMode": "Modbus", "mbPeriod": 2.5})"), kPeriodRange);
        row("period as text", bindingNode(R"({"parseMode": "Modbus", "mbPeriod": "100"})"), kPeriodRange);
        row("period null", bindingNode(R"({"parseMode": "Modbus", "mbPeriod": null})"), "");
        row("period outside Modbus", bindingNode(R"({"parseMode": "键值匹配", "mbPeriod": -1})"), "");
        row("map period 60001", bindingNode(R"({"parseMode": "Modbus", "mbMapKey": "k", "mbPeriod": 60001})"), "");
        row("map period 100000", bindingNode(R"({"parseMode": "Modbus", "mbMapKey": "k", "mbPeriod": 100000})"), "");
        row("map period 2147483647",
            bindingNode(R"({"parseMode": "Modbus", "mbMapKey": "k", "mbPeriod": 2147483647})"), "");
        row("map period -1", bindingNode(R"({"parseMode": "Modbus", "mbMapKey": "k", "mbPeriod": -1})"), kMapPeriod);
        row("map period 3000000000",
            bindingNode(R"({"parseMode": "Modbus", "mbMapKey": "k", "mbPeriod": 3000000000})"), kMapPeriod);
        row("map period null", bindingNode(R"({"parseMode": "Modbus", "mbMapKey": "k", "mbPeriod": null})"),
            kMapPeriod);

        row("bit -1", bindingNode(R"({"parseMode": "Modbus", "mbBit": -1})"), "");
        row("bit 15", bindingNode(R"({"parseMode": "Modbus", "mbBit": 15})"), "");
        row("bit 16", bindingNode(R"({"parseMode": "Modbus", "mbBit": 16})"), kBitRange);
        row("bit 1.5", bindingNode(R"({"parseMode": "Modbus", "mbBit": 1.5})"), kBitRange);
        row("bit as text", bindingNode(R"({"parseMode": "Modbus", "mbBit": "3"})"), kBitRange);

        row("area of the binding", bindingNode(R"({"parseMode": "Modbus", "mbArea": "保持寄存器位"})"),
            "控件 w1 的 mbArea 只能是 保持寄存器、输入寄存器、线圈、离散输入");
        row("area null", bindingNode(R"({"parseMode": "Modbus", "mbArea": null})"), "");
        row("data type", bindingNode(R"({"parseMode": "Modbus", "mbDataType": "float"})"),
            "控件 w1 的 mbDataType 只能是 uint16、int16、uint32、int32、float32、uint64、int64、float64");
        row("register order", bindingNode(R"({"parseMode": "Modbus", "mbRegOrder": "ABCD"})"),
            "控件 w1 的 mbRegOrder 只能是 大端(AB CD)、小端(CD AB)、大端字节交换(BA DC)、小端字节交换(DC BA)");

        row("scale 0", bindingNode(R"({"mbScale": 0})"), "w1 · 缩放系数必须为有限非零数值");
        row("scale 0.001", bindingNode(R"({"mbScale": 0.001})"), "");
        row("scale as text", bindingNode(R"({"mbScale": "2"})"), "w1 · 缩放系数必须为有限非零数值");
        row("offset -3.5", bindingNode(R"({"mbOffset": -3.5})"), "");
        row("offset null", bindingNode(R"({"mbOffset": null})"), "w1 · 偏移量必须为有限数值");
        row("access lower case", bindingNode(R"({"mbAccess": "r"})"), "w1 · 无效的 Modbus 访问权限");
        row("access null", bindingNode(R"({"mbAccess": null})"), "w1 · 无效的 Modbus 访问权限");
        row("read-write input registers",
            bindingNode(R"({"parseMode": "Modbus", "mbArea": "输入寄存器", "mbAccess": "RW"})"),
            "w1 · 输入寄存器和离散输入只允许读取");
        row("write discrete inputs", bindingNode(R"({"parseMode": "Modbus", "mbArea": "离散输入", "mbAccess": "W"})"),
            "w1 · 输入寄存器和离散输入只允许读取");
        row("read input registers", bindingNode(R"({"parseMode": "Modbus", "mbArea": "输入寄存器", "mbAccess": "R"})"),
            "");
        row("read-write input registers outside Modbus",
            bindingNode(R"({"parseMode": "键值匹配", "mbArea": "输入寄存器", "mbAccess": "RW"})"), "");

        row("FC16 float32", bindingNode(R"({"parseMode": "Modbus", "mbWriteFunc": 16, "mbDataType": "float32"})"), "");
        row("FC6 float32", bindingNode(R"({"parseMode": "Modbus", "mbWriteFunc": 6, "mbDataType": "float32"})"),
            "w1 · 写入功能码与区域或寄存器宽度不匹配");
        row("FC6 bit 3", bindingNode(R"({"parseMode": "Modbus", "mbWriteFunc": 6, "mbBit": 3})"), "");
        row("FC5 holding registers", bindingNode(R"({"parseMode": "Modbus", "mbWriteFunc": 5, "mbArea": "保持寄存器"})"),
            "w1 · 写入功能码与区域或寄存器宽度不匹配");
        row("FC5 coils", bindingNode(R"({"parseMode": "Modbus", "mbWriteFunc": 5, "mbArea": "线圈"})"), "");
        row("FC15", bindingNode(R"({"parseMode": "Modbus", "mbWriteFunc": 15})"), "w1 的 mbWriteFunc 必须为 5、6 或 16");
        row("FC15 outside Modbus", bindingNode(R"({"mbWriteFunc": 15})"), "w1 的 mbWriteFunc 必须为 5、6 或 16");
        row("FC as text", bindingNode(R"({"mbWriteFunc": "16"})"), "w1 的 mbWriteFunc 必须为 5、6 或 16");
        row("poll parameter not text", bindingNode(R"({"mbPollEnableParameter": 1})"),
            "w1 的字段 mbPollEnableParameter 类型错误");
        row("map key not text", bindingNode(R"({"mbMapKey": 7})"), "w1 的字段 mbMapKey 类型错误");
        row("scale before period", bindingNode(R"({"parseMode": "Modbus", "mbScale": 0, "mbPeriod": 70000})"),
            "w1 · 缩放系数必须为有限非零数值");

        row("button bit 16", commandNode("PushButton", R"({"commandMode": "Modbus", "mbBit": 16})"), kBitRange);
        row("button bit outside Modbus", commandNode("PushButton", R"({"commandMode": "HEX", "mbBit": 16})"), "");
        row("switch register bit -1",
            commandNode("ToggleSwitch", R"({"commandMode": "Modbus", "mbArea": "保持寄存器位", "mbBit": -1})"),
            kSwitchBitRange);
        row("switch register bit 0",
            commandNode("ToggleSwitch", R"({"commandMode": "Modbus", "mbArea": "保持寄存器位", "mbBit": 0})"), "");
        row("switch on coils, no bit check",
            commandNode("ToggleSwitch", R"({"commandMode": "Modbus", "mbArea": "线圈", "mbBit": 99})"), "");
        row("bit action", commandNode("PushButton", R"({"commandMode": "Modbus", "mbBitAction": "set"})"),
            "控件 w1 的 mbBitAction 只能是 置位、复位、取反");
        row("bit action 取反", commandNode("PushButton", R"({"commandMode": "Modbus", "mbBitAction": "取反"})"), "");
        row("command register order",
            commandNode("PushButton", R"({"commandMode": "Modbus", "mbRegOrder": "大端"})"),
            "控件 w1 的 mbRegOrder 只能是 大端(AB CD)、小端(CD AB)、大端字节交换(BA DC)、小端字节交换(DC BA)");
        row("FC16 row type", commandNode("PushButton", R"({"commandMode": "Modbus", "mbFunc": "16 写多个寄存器",
            "commandInputs": [{"dataType": "uint16"}, {"dataType": "bool"}]})"),
            "第 2 行的数据类型不适用于 FC16，请选择寄存器数据类型");
        row("FC16 older rows", commandNode("PushButton", R"({"commandMode": "Modbus", "mbFunc": "16 写多个寄存器",
            "mbWriteInputs": [{"dataType": "string"}]})"),
            "第 1 行的数据类型不适用于 FC16，请选择寄存器数据类型");
        row("FC6 rows not looked at", commandNode("PushButton", R"({"commandMode": "Modbus", "mbFunc": "06 写单寄存器",
            "commandInputs": [{"dataType": "bool"}]})"), "");

        row("curve beyond the count",
            R"({"id": "w1", "type": "RealtimeChart", "properties": {"curveCount": 2,
                "_curve_2_parseMode": "Modbus", "_curve_2_mbBit": 99}})",
            "");
        row("second curve bit",
            R"({"id": "w1", "type": "RealtimeChart", "properties": {"curveCount": 2,
                "_curve_1_parseMode": "Modbus", "_curve_1_mbBit": 99}})",
            kBitRange);
        row("chart count clamped to 8, curve 7",
            R"({"id": "w1", "type": "RealtimeChart", "properties": {"curveCount": 20,
                "_curve_7_parseMode": "Modbus", "_curve_7_mbBit": 99}})",
            kBitRange);
        row("chart count clamped to 8, curve 8",
            R"({"id": "w1", "type": "RealtimeChart", "properties": {"curveCount": 20,
                "_curve_8_parseMode": "Modbus", "_curve_8_mbBit": 99}})",
            "");
        row("timing count clamped to 32, curve 31",
            R"({"id": "w1", "type": "DigitalTimingChart", "properties": {"timingSource": "逐路绑定", "curveCount": 40,
                "_curve_31_parseMode": "Modbus", "_curve_31_mbBit": 99}})",
            kBitRange);
        row("timing count clamped to 32, curve 32",
            R"({"id": "w1", "type": "DigitalTimingChart", "properties": {"timingSource": "逐路绑定", "curveCount": 40,
                "_curve_32_parseMode": "Modbus", "_curve_32_mbBit": 99}})",
            "");
        row("curve count missing means one curve",
            R"({"id": "w1", "type": "RealtimeChart", "properties": {
                "_curve_1_parseMode": "Modbus", "_curve_1_mbBit": 99}})",
            "");
        row("curve area names the curve key",
            modbusCurveChart(R"("_curve_0_mbArea": "x")"),
            "控件 w1 的 _curve_0_mbArea 只能是 保持寄存器、输入寄存器、线圈、离散输入");
        row("curve period names the plain key",
            modbusCurveChart(R"("_curve_0_mbPeriod": 60001)"),
            kPeriodRange);
        row("curve scale",
            modbusCurveChart(R"("_curve_0_mbScale": 0)"),
            "w1 · 缩放系数必须为有限非零数值");
        row("curve data type",
            modbusCurveChart(R"("_curve_0_mbDataType": "bool")"),
            "控件 w1 的 _curve_0_mbDataType 只能是 uint16、int16、uint32、int32、float32、uint64、int64、float64");
        row("curve not Modbus",
            R"({"id": "w1", "type": "RealtimeChart", "properties": {
                "_curve_0_parseMode": "键值匹配", "_curve_0_mbBit": 99}})",
            "");
        row("timing chart fed by state word",
            R"({"id": "w1", "type": "DigitalTimingChart", "properties": {"timingSource": "状态字",
                "_curve_0_parseMode": "Modbus", "_curve_0_mbBit": 99}})",
            "");
        row("timing chart fed channel by channel",
            R"({"id": "w1", "type": "DigitalTimingChart", "properties": {"timingSource": "逐路绑定",
                "_curve_0_parseMode": "Modbus", "_curve_0_mbBit": 99}})",
            kBitRange);
        // A widget without binding settings still has its command and curves checked.
        row("empty binding, Modbus command",
            R"({"id": "w1", "type": "PushButton", "binding": {}, "properties": {"commandMode": "Modbus", "mbBit": 16}})",
            kBitRange);
        row("null binding, Modbus command",
            R"({"id": "w1", "type": "PushButton", "binding": null, "properties": {"commandMode": "Modbus", "mbBit": 16}})",
            kBitRange);
        row("binding not an object, Modbus command",
            R"({"id": "w1", "type": "PushButton", "binding": 3, "properties": {"commandMode": "Modbus", "mbBit": 16}})",
            kBitRange);
        row("empty binding, curve", R"({"id": "w1", "type": "RealtimeChart", "binding": {}, "properties": {
                "_curve_0_parseMode": "Modbus", "_curve_0_mbBit": 99}})",
            kBitRange);
        row("empty binding, HEX command",
            R"({"id": "w1", "type": "PushButton", "binding": {}, "properties": {"commandMode": "HEX", "mbBit": 16}})", "");
        row("curves of other types",
            R"({"id": "w1", "type": "Label", "properties": {"_curve_0_parseMode": "Modbus", "_curve_0_mbBit": 99}})",
            "");
    }
    void firstProblemOfNode()
    {
        QFETCH(QByteArray, node);
        QFETCH(QString, problem);
        const QJsonObject widget = objectFromJson(node);
        QVERIFY2(!widget.isEmpty(), node.constData());
        QCOMPARE(modbusConfigurationProblem(widget), problem);
        QString error = QStringLiteral("untouched");
        QCOMPARE(validateModbus(widget, &error), problem.isEmpty());
        if (!problem.isEmpty())
            QCOMPARE(error, problem);
        QCOMPARE(validateModbus(widget, nullptr), problem.isEmpty());
    }

    void mapBindingUsesCallersLabel()
    {
        QString error;
        QVERIFY(!validModbusMapBinding(objectFromJson(R"({"mbAccess": "X"})"), QStringLiteral("点A"), &error));
        QCOMPARE(error, QStringLiteral("点A · 无效的 Modbus 访问权限"));
        QVERIFY(validModbusMapBinding(QJsonObject(), QStringLiteral("点A"), &error));
    }

    void bindingFieldTypesChecksEveryKey_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *name, const char *binding, const char *problem) {
            QTest::newRow(name) << QByteArray(binding) << QString::fromUtf8(problem);
        };
        row("empty", "{}", "");
        row("well typed",
            R"({"parseMode": "Modbus", "key": "", "mbPeriod": 100, "canSigned": false, "expression": "value*2",
                "s7": {"address": "DB1.DBD0", "dataType": "REAL", "period": 100}})",
            "");
        row("point-map check first", R"({"mbScale": 0, "key": 1})", "b · 缩放系数必须为有限非零数值");
        row("expression null", R"({"expression": null})", "");
        row("expression number", R"({"expression": 1})", "b 的字段 expression 类型错误");
        row("text key null", R"({"sourceCardId": null})", "b 的字段 sourceCardId 类型错误");
        row("text keys in order", R"({"canValueType": 1, "parseMode": 2})", "b 的字段 parseMode 类型错误");
        row("number key as text", R"({"canOffset": "1"})", "b 的字段 canOffset 类型错误");
        row("text before number", R"({"byteOffset": "1", "canPrefix": 1})", "b 的字段 canPrefix 类型错误");
        row("boolean key", R"({"canSigned": 1})", "b 的字段 canSigned 类型错误");
        row("s7 not object", R"({"s7": []})", "b 的字段 s7 类型错误");
        row("s7 address", R"({"s7": {"address": 5}})", "b 的字段 address 类型错误");
        row("s7 period", R"({"s7": {"period": "100"}})", "b 的字段 period 类型错误");
    }
    void bindingFieldTypesChecksEveryKey()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QString, problem);
        QString error;
        QCOMPARE(bindingFieldTypes(objectFromJson(binding), QStringLiteral("b"), &error), problem.isEmpty());
        QCOMPARE(error, problem);
    }
};

TMSL_TEST_APPLESS_MAIN(TstModbusValidation)
#include "tst_modbus_validation.moc"
