/*
 * Feeds single widget nodes, written as JSON, to widgetConfigurationIssues and compares the issues
 * it returns with the texts a row expects, order included. The data function supplies node and
 * expected texts; the test function of the same name parses the node, gives it an id and passes
 * one known enum table along. The id and that table are fixed in the test body, so the rows rely
 * on both. A separate test passes a node whose members have the wrong JSON types and expects no
 * issue.
 */
#include "core/validation/widget_configuration_issues.h"
#include "tests/core/support/project_fixture.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Expected texts have the form code|location|target|message. The target is empty here, hence the
// two bars in a row. The location stays chargeLow even when the warning limit is the one out of
// range.
const QString kCharge = QStringLiteral("widget.chargeThreshold|chargeLow||电量阈值必须满足 0 ≤ 低电量 ≤ 预警 ≤ 100");

} // namespace

class TstWidgetConfigurationIssues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksInStepOrder_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("charge 20/40") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": true, "chargeLow": 20, "chargeWarning": 40}})") << QStringList();
        // Limits left out are filled with defaults, which must satisfy the rule themselves.
        QTest::newRow("charge defaults") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": true}})") << QStringList();
        // Equal limits pass: 0 ≤ 30 ≤ 30 ≤ 100 holds, whereas 50 ≤ 40 in the next row does not.
        QTest::newRow("charge equal") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": true, "chargeLow": 30, "chargeWarning": 30}})") << QStringList();
        QTest::newRow("charge 50/40") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": true, "chargeLow": 50, "chargeWarning": 40}})") << QStringList(kCharge);
        QTest::newRow("charge low -1") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": true, "chargeLow": -1}})") << QStringList(kCharge);
        QTest::newRow("charge warning 101") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": true, "chargeWarning": 101}})") << QStringList(kCharge);
        // A limit stored as text is not converted to 90; it reads as missing and the default
        // applies.
        QTest::newRow("charge text is default") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": true, "chargeLow": "90"}})") << QStringList();
        // 90 and 10 are in the wrong order, but the limits are not checked while the flag is off.
        // The next row shows that the text "true" does not switch it on either.
        QTest::newRow("charge off") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": false, "chargeLow": 90, "chargeWarning": 10}})") << QStringList();
        QTest::newRow("charge flag as text") << QByteArray(R"({"type": "Battery", "properties": {"chargeColors": "true", "chargeLow": 90}})") << QStringList();

        // The unknown name appears twice: as the target and at the end of the message.
        QTest::newRow("enum table missing") << QByteArray(R"({"type": "Label", "properties": {"enumTable": "无"}})")
                                            << QStringList(QStringLiteral("widget.enumTable|enumTable|无|枚举表引用无效：无"));
        // A number cannot name a table, yet it is reported, with an empty target and nothing after
        // the colon. Empty text in the next row means no table is chosen and gives no issue.
        QTest::newRow("enum table number") << QByteArray(R"({"type": "Label", "properties": {"enumTable": 3}})")
                                           << QStringList(QStringLiteral("widget.enumTable|enumTable||枚举表引用无效："));
        QTest::newRow("enum table empty") << QByteArray(R"({"type": "Label", "properties": {"enumTable": ""}})") << QStringList();
        QTest::newRow("enum table known") << QByteArray(R"({"type": "Label", "properties": {"enumTable": "状态"}})") << QStringList();

        QTest::newRow("enum list array") << QByteArray(R"({"type": "NumericDisplay", "properties": {"displayFormat": "枚举", "textList": ["0=关"]}})")
                                         << QStringList(QStringLiteral("widget.enumMapping|textList||枚举映射必须是文本"));
        QTest::newRow("enum list bad line") << QByteArray(R"({"type": "NumericDisplay", "properties": {"displayFormat": "枚举", "textList": "0=关\nzz"}})")
                                            << QStringList(QStringLiteral("widget.enumMapping|textList||枚举映射第 2 行无效：使用 数值=文字|\043RRGGBB，数值不能重复"));
        // The array would be an issue by itself, as two rows above, but a chosen enum table takes
        // the place of the list and the list is not looked at.
        QTest::newRow("enum list behind table") << QByteArray(R"({"type": "NumericDisplay", "properties": {"displayFormat": "枚举", "enumTable": "状态", "textList": ["x"]}})")
                                                << QStringList();

        const QString effects = QStringLiteral("widget.ledEffects|ledEffects||灯效需要唯一数值键，取值为 off、steady、slow 或 fast");
        // In on/off mode neither the list nor the effects are read, so both wrong types pass. The
        // same two values give two issues in the multi-state row, mapping first.
        QTest::newRow("led on/off") << QByteArray(R"({"type": "LEDIndicator", "properties": {"stateMode": "开关量", "textList": [1], "ledEffects": 5}})") << QStringList();
        QTest::newRow("led multi-state") << QByteArray(R"({"type": "LEDIndicator", "properties": {"stateMode": "多状态", "textList": [1], "ledEffects": 5}})")
                                         << QStringList({QStringLiteral("widget.enumMapping|textList||枚举映射必须是文本"), effects});
        // The table removes the mapping issue but not the effects check.
        QTest::newRow("led multi-state with table") << QByteArray(R"({"type": "LEDIndicator", "properties": {"stateMode": "多状态", "enumTable": "状态", "ledEffects": 5}})")
                                                    << QStringList(effects);
        QTest::newRow("led other word") << QByteArray(R"({"type": "LEDIndicator", "properties": {"stateMode": "闪烁"}})")
                                        << QStringList(QStringLiteral("widget.stateMode|stateMode||小灯状态模式无效"));
        // A missing mode is accepted, unlike an unknown word, and on a Label even the unknown word
        // is ignored.
        QTest::newRow("led no mode") << QByteArray(R"({"type": "LEDIndicator", "properties": {}})") << QStringList();
        QTest::newRow("mode on another type") << QByteArray(R"({"type": "Label", "properties": {"stateMode": "闪烁"}})") << QStringList();

        // The w before the dot in this and the next messages is the id set in the test body.
        QTest::newRow("colour ranges") << QByteArray(R"({"type": "GaugeMeter", "properties": {"colorRanges": 1}})")
                                       << QStringList(QStringLiteral("widget.colorRanges|colorRanges||w · 颜色区间必须是列表"));
        QTest::newRow("line input") << QByteArray(R"({"type": "LineEdit", "properties": {"inputType": "hex"}})")
                                    << QStringList(QStringLiteral("widget.lineInput|inputType||w · 输入类型无效"));
        QTest::newRow("tcp targets") << QByteArray(R"({"type": "TcpConfigCard", "properties": {"tcpTargets": "a"}})")
                                     << QStringList(QStringLiteral("widget.tcpTargets|tcpTargets||w · TCP 目标设备必须是列表"));

        // GG is not a pair of hex digits, so it fails where the reply is matched as bytes. In text
        // mode, the next row, the same pattern is acceptable.
        QTest::newRow("can reply pattern") << QByteArray(R"({"type": "PushButton", "properties": {"commandMode": "CAN", "waitForReply": true, "replySuccess": "GG"}})")
                                           << QStringList(QStringLiteral("widget.reply|waitForReply||w · 成功条件不是有效的 HEX 字节"));
        QTest::newRow("text reply pattern") << QByteArray(R"({"type": "PushButton", "properties": {"commandMode": "文本", "waitForReply": true, "replySuccess": "GG"}})")
                                            << QStringList();

        // Pins the order of the steps: colour ranges, enum table, charge limits. QJsonObject keeps
        // its keys sorted, which would put the charge keys first, so this order cannot come from
        // walking the properties.
        QTest::newRow("several in order") << QByteArray(R"({"type": "NumericDisplay", "properties": {"colorRanges": {}, "enumTable": "无", "chargeColors": true, "chargeLow": 101}})")
                                          << QStringList({QStringLiteral("widget.colorRanges|colorRanges||w · 颜色区间必须是列表"),
                                                          QStringLiteral("widget.enumTable|enumTable|无|枚举表引用无效：无"), kCharge});
    }
    void checksInStepOrder()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QStringList, expected);
        QJsonObject node = QJsonDocument::fromJson(widget).object();
        // Must come before the id is inserted: a literal that fails to parse gives an empty
        // object, and with an id in it the node would no longer be empty and could pass a row that
        // expects no issues.
        QVERIFY(!node.isEmpty());
        node.insert(QStringLiteral("id"), QStringLiteral("w"));
        // 状态 is the one table that exists; a row naming another expects an issue.
        const QJsonObject enumTables{{QStringLiteral("状态"), QStringLiteral("0=关\n1=开")}};
        const QList<ProjectIssue> issues = widgetConfigurationIssues(node, enumTables);
        QCOMPARE(issueTexts(issues), expected);
        // The expected texts carry no owner, so it is checked separately for every issue.
        for (const ProjectIssue &issue : issues) {
            QCOMPARE(issue.ownerKind, ProjectOwnerKind::Widget);
            QCOMPARE(issue.ownerId, QStringLiteral("w"));
        }
    }

    void illTypedNodeReadsAsDefaults()
    {
        // The type is a number and the properties are an array. Both must be read as if absent, so
        // no check that depends on a widget type or a property reports anything.
        const QJsonObject node{{QStringLiteral("type"), 5}, {QStringLiteral("properties"), QJsonArray{1, 2}}};
        QVERIFY(widgetConfigurationIssues(node, {}).isEmpty());
    }
};

TMSL_TEST_APPLESS_MAIN(TstWidgetConfigurationIssues)
#include "tst_widget_configuration_issues.moc"
