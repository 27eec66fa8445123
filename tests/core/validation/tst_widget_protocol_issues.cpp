/*
 * Checks widgetProtocolIssues, which looks at the settings a widget sends and receives with,
 * against a small project that holds three frame templates. Each row gives a node and the expected
 * issues as text lines; the test function parses the node, runs the check with a fresh project and
 * compares lines and owner. Rows often come in pairs that differ in one value, so that a limit or
 * a skipped check shows up from both sides. A last test changes the project instead of the widget,
 * to cover a card without a receive format of its own.
 */
#include "core/document/project.h"
#include "core/validation/widget_protocol_issues.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Each issue as "code|location|target|message".
QStringList lines(const QList<ProjectIssue> &issues)
{
    // The owner is left out of the text; issuesOfOneWidget compares it by itself.
    QStringList result;
    for (const ProjectIssue &issue : issues)
        result << issue.code + u'|' + issue.location + u'|' + issue.target + u'|' + issue.message;
    return result;
}

// Two HEX templates and one line template let rows tell three cases apart: a usable id, an id that
// exists with the wrong parser (t_line), and ids that are not there, such as missing and gone.
Project projectWithTemplates()
{
    Project project;
    project.frameTemplates = objectFromJson(R"({
        "t_hex": {"name": "H", "parser": "hex", "parserConfig": {"header": "B1"}},
        "t_hex2": {"name": "H2", "parser": "hex", "parserConfig": {"header": "B2"}},
        "t_line": {"name": "L", "parser": "line", "parserConfig": {"separator": ","}}})");
    return project;
}

// Held as UTF-8 bytes, so it has to go through QString::fromUtf8 before it is joined to the
// message.
const char kTriggerWords[] = "单击发送、按住点动、按下即发";

} // namespace

class TstWidgetProtocolIssues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void issuesOfOneWidget_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QStringList>("expected");
        // Lets a row pass {} for an empty expected list, which means that the widget has no
        // issues.
        const auto row = [](const char *name, const char *widget, const QStringList &expected) {
            QTest::newRow(name) << QByteArray(widget) << expected;
        };

        row("no protocol settings", R"({"id": "l", "type": "Label", "properties": {"text": "x"}})", {});
        row("push button with an unknown trigger",
            R"({"id": "b", "type": "PushButton", "properties": {"triggerMode": "双击"}})",
            {QStringLiteral("widget.triggerMode|triggerMode||控件 b 的 triggerMode 只能是 ") + QString::fromUtf8(kTriggerWords)});
        row("push button without trigger", R"({"id": "b", "type": "PushButton", "properties": {}})", {});
        row("push button with unknown release action",
            R"({"id": "b", "type": "PushButton", "properties": {"releaseMbBitAction": "x"}})",
            {QStringLiteral("widget.releaseBitAction|releaseMbBitAction||控件 b 的 releaseMbBitAction 只能是 置位、复位、取反")});
        // A parameter name given as text turns off the sending checks, so the template id that
        // does not exist is not reported.
        row("parameter switch has nothing else checked",
            R"({"id": "s", "type": "ToggleSwitch", "properties": {"parameterName": "p1", "commandMode": "文本",
                "sendFrameTemplateId": "missing"}})",
            {});
        // The number 5 is no usable name. It is reported for its type, and the switch is then
        // treated as one that sends, which brings up the missing template too.
        row("non-text parameter name: the switch sends and is checked on",
            R"({"id": "s", "type": "ToggleSwitch", "properties": {"parameterName": 5, "sendFrameTemplateId": "missing"}})",
            {QStringLiteral("widget.parameter|parameterName||s 的字段 parameterName 类型错误"),
             QStringLiteral("widget.template|sendFrameTemplateId|missing|s 引用的帧格式模板不存在：missing")});
        // The issue about the widget type does not stop the check of the entries. Entries 0, 1 and
        // 3 are reported by index; entry 2 names a HEX template and passes. Unknown id, wrong
        // parser and empty id share one message, so the target is what tells them apart.
        row("send sequence outside a button",
            R"({"id": "l", "type": "Label", "properties": {"sendFrameSequence": [
                {"sendFrameTemplateId": "missing"}, {"sendFrameTemplateId": "t_line"}, {"sendFrameTemplateId": "t_hex"},
                {"sendFrameTemplateId": ""}]}})",
            {QStringLiteral("widget.sendSequence|sendFrameSequence||多模板混发只能配置在按钮上"),
             QStringLiteral("widget.template|sendFrameSequence[0].sendFrameTemplateId|missing|l 的混发序列引用了无效的 HEX 模板"),
             QStringLiteral("widget.template|sendFrameSequence[1].sendFrameTemplateId|t_line|l 的混发序列引用了无效的 HEX 模板"),
             QStringLiteral("widget.template|sendFrameSequence[3].sendFrameTemplateId||l 的混发序列引用了无效的 HEX 模板")});
        // The button is the right widget here, but an object instead of an array gives the same
        // message as a sequence on another widget.
        row("send sequence that is not an array",
            R"({"id": "b", "type": "PushButton", "properties": {"sendFrameSequence": {}}})",
            {QStringLiteral("widget.sendSequence|sendFrameSequence||多模板混发只能配置在按钮上")});
        // The template is valid, so that the wrong type of the bindings is the one issue left.
        row("sequence field bindings must be an array",
            R"({"id": "b", "type": "PushButton", "properties": {"sendFrameSequence": [
                {"sendFrameTemplateId": "t_hex", "sendFrameFieldBindings": {}}]}})",
            {QStringLiteral("widget.frameFields|sendFrameSequence[0].sendFrameFieldBindings||混发模板的字段配置必须是数组")});
        // This and the following encoder rows fix the range at 1 to 2^53-1, whole numbers stored
        // as numbers. 2.5 is not rounded and the text "100" is not converted.
        row("encoder pulses 0", R"({"id": "e", "type": "RotaryEncoder", "properties": {"pulsesPerTurn": 0}})",
            {QStringLiteral("widget.pulsesPerTurn|pulsesPerTurn||每圈脉冲必须是正的安全整数")});
        row("encoder pulses 2.5", R"({"id": "e", "type": "RotaryEncoder", "properties": {"pulsesPerTurn": 2.5}})",
            {QStringLiteral("widget.pulsesPerTurn|pulsesPerTurn||每圈脉冲必须是正的安全整数")});
        row("encoder pulses text", R"({"id": "e", "type": "RotaryEncoder", "properties": {"pulsesPerTurn": "100"}})",
            {QStringLiteral("widget.pulsesPerTurn|pulsesPerTurn||每圈脉冲必须是正的安全整数")});
        // 2^53 is 9007199254740992. A double can no longer tell it from 2^53+1, so the largest
        // accepted value is one less, 9007199254740991, tested further down.
        row("encoder pulses 2^53",
            R"({"id": "e", "type": "RotaryEncoder", "properties": {"pulsesPerTurn": 9007199254740992}})",
            {QStringLiteral("widget.pulsesPerTurn|pulsesPerTurn||每圈脉冲必须是正的安全整数")});
        row("encoder pulses 1", R"({"id": "e", "type": "RotaryEncoder", "properties": {"pulsesPerTurn": 1}})", {});
        row("encoder pulses 2^53-1",
            R"({"id": "e", "type": "RotaryEncoder", "properties": {"pulsesPerTurn": 9007199254740991}})", {});
        row("encoder pulses absent", R"({"id": "e", "type": "RotaryEncoder", "properties": {}})", {});
        // FD is 253 and the highest address allowed; FE is 254, one too many.
        row("CAN address FE", R"({"id": "c", "type": "CanConfigCard", "properties": {"canLocalAddress": "FE"}})",
            {QStringLiteral("widget.canAddress|canLocalAddress||c · 本地节点地址无效：FE（请输入 00–FD 的十六进制地址，或留空仅监听）")});
        // A value that is not text has a message of its own, without the widget id and without
        // quoting the value.
        row("CAN address not text", R"({"id": "c", "type": "CanConfigCard", "properties": {"canLocalAddress": 5}})",
            {QStringLiteral("widget.canAddress|canLocalAddress||本地节点地址必须是十六进制文本")});
        // An empty address is valid, and leaving out the pairs key is not an issue. The next row
        // differs in that the key is present but empty, which is one.
        row("ISO-TP defaults", R"({"id": "c", "type": "CanConfigCard", "properties": {"canLocalAddress": "",
                "canTransport": "ISO-TP"}})",
            {});
        row("ISO-TP without pairs", R"({"id": "c", "type": "CanConfigCard", "properties": {"canTransport": "ISO-TP",
                "canIsoTpPairs": ""}})",
            {QStringLiteral("widget.isoTp|canIsoTpPairs||c · 启用 ISO-TP 时请配置至少一条通道配对规则（如 7E0:7E8 或 18DA）")});
        row("ISO-TP rules that do not parse",
            R"({"id": "c", "type": "CanConfigCard", "properties": {"canTransport": "ISO-TP", "canIsoTpPairs": "zz"}})",
            {QStringLiteral("widget.isoTp|canIsoTpPairs||c · ISO-TP 通道配对规则无效：zz")});
        // The empty pairs would be reported on their own, as two rows above. The bad address ends
        // the card's check first, so one issue comes back instead of two.
        row("ISO-TP check skipped after an address error",
            R"({"id": "c", "type": "CanConfigCard", "properties": {"canLocalAddress": "zz", "canTransport": "ISO-TP",
                "canIsoTpPairs": ""}})",
            {QStringLiteral("widget.canAddress|canLocalAddress||c · 本地节点地址无效：zz（请输入 00–FD 的十六进制地址，或留空仅监听）")});
        row("missing receive template", R"({"id": "n", "type": "NumericDisplay", "properties": {"receiveFrameTemplateId": "gone"}})",
            {QStringLiteral("widget.template|receiveFrameTemplateId|gone|n 引用的帧格式模板不存在：gone")});
        // The widget names no template, so the format is built from its own settings and the
        // reason for the failure becomes the message.
        row("serial card whose receive format cannot be built",
            R"({"id": "s", "type": "SerialConfigCard", "properties": {"defaultParser": "bogus"}})",
            {QStringLiteral("widget.parser|parserConfig||卡片 s: 未知解析模式: bogus")});
        // The presence of the group key, even with an empty list, moves the location from
        // parserConfig to receiveFrameTemplateIds. The message stays the same.
        row("the same located at an empty group",
            R"({"id": "s", "type": "SerialConfigCard", "properties": {"defaultParser": "bogus", "receiveFrameTemplateIds": []}})",
            {QStringLiteral("widget.parser|receiveFrameTemplateIds||卡片 s: 未知解析模式: bogus")});
        // Both ids exist in the project, so the conflict between the two settings is what gets
        // reported, not a missing template.
        row("single template and group",
            R"({"id": "s", "type": "SerialConfigCard", "properties": {"receiveFrameTemplateIds": ["t_hex"],
                "receiveFrameTemplateId": "t_hex2"}})",
            {QStringLiteral("widget.parser|receiveFrameTemplateIds||卡片 s 同时设置了单个接收模板和接收模板组")});
        row("parser config not an object",
            R"({"id": "s", "type": "SerialConfigCard", "properties": {"parserConfig": "x"}})",
            {QStringLiteral("widget.parser|parserConfig||卡片 s 的 parserConfig 必须是对象")});
        row("usable group", R"({"id": "s", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateIds": ["t_hex", "t_hex2"]}})",
            {});
        // The same group passes on the TCP card in the row above; here the widget type is what
        // makes it an issue.
        row("group on a display", R"({"id": "n", "type": "NumericDisplay", "properties": {"receiveFrameTemplateIds": ["t_hex", "t_hex2"]}})",
            {QStringLiteral("widget.parser|receiveFrameTemplateIds||只有字节连接卡可以选择接收模板组")});
        // A null counts as a group that was set and is reported. An empty array in the next row
        // counts as no group.
        row("null group on a display", R"({"id": "n", "type": "NumericDisplay", "properties": {"receiveFrameTemplateIds": null}})",
            {QStringLiteral("widget.parser|receiveFrameTemplateIds||只有字节连接卡可以选择接收模板组")});
        row("empty group on a display", R"({"id": "n", "type": "NumericDisplay", "properties": {"receiveFrameTemplateIds": []}})",
            {});
        // The first input has no expression and passes. The second reads something besides value,
        // and its index 1 appears in the location.
        row("HEX input row expression reading a point",
            R"({"id": "b", "type": "PushButton", "properties": {"commandMode": "HEX",
                "commandInputs": [{"inputId": "x"}, {"inputId": "y", "valueExpression": "T['p'] + value"}]}})",
            {QStringLiteral("widget.sendExpression|commandInputs[1].valueExpression||数值换算表达式只支持用 value 引用当前输入值")});
        row("HEX send expression not text",
            R"({"id": "b", "type": "PushButton", "properties": {"commandMode": "HEX", "sendValueExpression": 3}})",
            {QStringLiteral("widget.sendExpression|sendValueExpression||数值换算表达式必须是文本")});
        // The expression that is refused in HEX mode is not checked in text mode.
        row("the same row in text mode",
            R"({"id": "b", "type": "PushButton", "properties": {"commandMode": "文本",
                "commandInputs": [{"inputId": "y", "valueExpression": "T['p'] + value"}]}})",
            {});
        // 60001 is one above the upper limit of 60000. The setting sits in the binding, yet the
        // location given is properties.
        row("Modbus problem of the node",
            R"({"id": "w1", "type": "NumericDisplay", "binding": {"parseMode": "Modbus", "mbPeriod": 60001}})",
            {QStringLiteral("widget.modbus|properties||控件 w1 的 mbPeriod 必须是 0–60000 的整数")});
    }
    void issuesOfOneWidget()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QStringList, expected);
        const QJsonObject node = objectFromJson(widget);
        // Stops a row whose literal yields no members; such a node could otherwise match an empty
        // expected list unnoticed.
        QVERIFY(!node.isEmpty());
        const QList<ProjectIssue> issues = widgetProtocolIssues(node, projectWithTemplates());
        // Joined into one text, a mismatch shows the whole lists and not just the first entry that
        // differs. An empty list cannot be confused with a list of one issue, since each line
        // contains bars.
        QCOMPARE(lines(issues).join(u'\n'), expected.join(u'\n'));
        // The owner id must be the id from the node itself, because the rows use different ids.
        for (const ProjectIssue &issue : issues) {
            QCOMPARE(issue.ownerKind, ProjectOwnerKind::Widget);
            QCOMPARE(issue.ownerId, node.value(QLatin1String("id")).toString());
        }
    }

    void inheritedReceiveFormatIsTheProjects()
    {
        // A card that inherits is checked against the project's own receive format.
        Project project;
        // The card sets no parser, so the word nonsense in the expected message can come from
        // nowhere but the project. This shows that the fallback is checked and not passed over.
        project.serial.insert(QStringLiteral("parser"), QStringLiteral("nonsense"));
        const QJsonObject card = objectFromJson(R"({"id": "u", "type": "UdpConfigCard", "properties": {}})");
        QCOMPARE(lines(widgetProtocolIssues(card, project)),
                 QStringList{QStringLiteral("widget.parser|parserConfig||卡片 u: 未知解析模式: nonsense")});
    }
};

TMSL_TEST_APPLESS_MAIN(TstWidgetProtocolIssues)
#include "tst_widget_protocol_issues.moc"
