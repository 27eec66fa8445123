/*
 * Runs a table of widget trees, written as single-quoted JSON, through validateRoutes and compares
 * both the verdict and the exact error text. The rows share a few config cards and one logic
 * document, so whether a reference is valid depends on the names those constants define. A row's
 * mode selects the document scope and the validation mode together, and several trees appear twice
 * to show that a problem reported in one mode is let through in another. An empty expected problem
 * means the tree must be accepted with no error text left behind.
 */
#include "core/validation/route_validation.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Cards every row may name; rows add their own widgets after them.
const char kRouteCards[] = " "
    "{'id': 'ser', 'type': 'SerialConfigCard', 'properties': {}}, "
    "{'id': 'plc', 'type': 'S7ConfigCard', 'properties': {}}";
// Both cards have a CAN0, so a channel id alone does not single out a card, while CAN1 exists only
// on can1. Rows rely on this for ambiguous sources and for a channel, CAN5, that neither card has.
const char kTwoMultiChannelCanCards[] = " "
    "{'id': 'can1', 'type': 'CanConfigCard', 'properties': {'canChannels': [{'id': 'CAN0'}, {'id': 'CAN1'}]}}, "
    "{'id': 'can2', 'type': 'CanConfigCard', 'properties': {'canChannels': [{'id': 'CAN0'}]}}";

// The rows take p as a parameter and expect x to be refused as one, although both are points: x
// has a binding, p an initial value. The names ghost, q and y must stay out of this list, as rows
// use them for missing references.
const char kRouteLogic[] = "{'points': [ "
    "{'name': 'x', 'binding': {'parseMode': '键值匹配', 'key': 'x'}}, "
    "{'name': 't', 'binding': {'parseMode': '键值匹配', 'key': 't'}}, "
    "{'name': 'p', 'initialValue': 1}, "
    "{'name': 'flag', 'initialValue': true}]}";

// Paste stands for a pasted scope checked in load mode, so the table has no strict check of pasted
// content.
enum class Mode { Load, Paste, Strict };

} // namespace

// The macro specialises a Qt template, so it stands at global scope outside the unnamed namespace,
// and ahead of the addColumn and QFETCH calls that carry a Mode.
Q_DECLARE_METATYPE(Mode)

class TstRouteValidation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksRoutesAndReferences_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("problem");
        // The expected texts are UTF-8 literals and are decoded here; an empty literal means the
        // tree is accepted.
        const auto row = [](const char *name, const QByteArray &widgets, Mode mode, const char *problem) {
            QTest::newRow(name) << widgets << mode << QString::fromUtf8(problem);
        };
        // The cards come first and the row's widgets follow in the same array. The stated return
        // type turns the concatenation into a QByteArray before the lambda returns, even where
        // Qt's + yields a lazy builder that refers to temporaries.
        const auto withCards = [](const char *widgets) -> QByteArray {
            return QByteArray("[") + kRouteCards + ", " + widgets + "]";
        };
        const auto withCanCards = [](const char *widgets) -> QByteArray {
            return QByteArray("[") + kTwoMultiChannelCanCards + ", " + widgets + "]";
        };

        row("nothing to check", withCards("{'id': 'l', 'type': 'Label'}"), Mode::Load, "");
        // A source key that is present must hold a text: a number here and a null in the next row
        // are refused, while the label above without the key passes.
        row("source card id a number",
            withCards("{'id': 'l', 'type': 'Label', 'properties': {'sourceCardId': 5}}"), Mode::Load, "连接和子通道必须是文本");
        row("source endpoint null",
            withCards("{'id': 'l', 'type': 'Label', 'properties': {'sourceEndpoint': null}}"), Mode::Load, "连接和子通道必须是文本");
        row("binding to a missing card",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'ghost'}}"),
            Mode::Load, "连接引用不存在：ghost");
        // The id comes from the file: quoted on one line.
        row("binding to a missing card with a line break",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'gh\\r\\nost\\u001b'}}"),
            Mode::Load, "连接引用不存在：gh\\x0D\\x0Aost\\x1B");
        // The same binding as in load mode passes here, since a pasted part may name a card that
        // is not among the pasted widgets.
        row("binding to a missing card while pasting",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'ghost'}}"),
            Mode::Paste, "");
        row("binding to the S7 card in key-value mode",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'plc'}}"),
            Mode::Load, "连接 plc 与收发模式不匹配");
        // The number 3 as a card id would be refused on a routed binding; in this mode the source
        // card is not looked at.
        row("binding to a data point is not a route",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': '工程数据点', 'key': 'x', 'sourceCardId': 3}}"),
            Mode::Load, "");
        // Five send modes accept the broadcast target; S7 is left out and has its own row below.
        for (const char *mode : {"文本", "JSON", "HEX", "CAN", "Modbus"}) {
            const QByteArray widget = QByteArray("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': '") + mode
                + "', 'commandTargetId': '@all'}}";
            QTest::newRow(qPrintable(QStringLiteral("broadcast %1 send").arg(QString::fromUtf8(mode))))
                << QByteArray(QByteArray("[") + kRouteCards + ", " + widget + "]") << Mode::Load << QString();
        }
        // For S7 the broadcast mark is treated like an ordinary card id, so the error reports it
        // as a connection that does not exist.
        row("broadcast S7 send",
            withCards("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': 'S7', 'commandTargetId': '@all'}}"),
            Mode::Load, "连接引用不存在：@all");
        row("S7 send with a sub-channel",
            withCards("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': 'S7', 'commandTargetId': 'plc', "
                "'commandEndpoint': 'x'}}"),
            Mode::Load, "当前模式不支持子通道");
        row("HEX send to the S7 card",
            withCards("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': 'HEX', 'commandTargetId': 'plc'}}"),
            Mode::Load, "连接 plc 与收发模式不匹配");
        // The serial card has no properties at all and still takes a Modbus binding, in load mode
        // here and in strict mode below. The S7 card is refused with its own text, not the general
        // mismatch one.
        row("Modbus binding on a text serial card",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'ser'}}"),
            Mode::Load, "");
        row("the same in strict mode resolves with Modbus chosen at connect",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'ser'}}"),
            Mode::Strict, "");
        row("Modbus binding on the S7 card",
            withCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'plc'}}"),
            Mode::Load, "连接 plc 未启用 Modbus 解析");
        row("CAN monitor without a card among multi-channel cards",
            withCanCards("{'id': 'm', 'type': 'CanMonitor', 'properties': {'sourceCardId': ''}}"), Mode::Load, "");
        // Both cards could supply the signal, so leaving the card out is ambiguous. The monitor in
        // the row above may leave it empty among the same cards.
        row("CAN signal without a card among multi-channel cards",
            withCanCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': 'CAN信号', 'canId': '123', "
                "'canStartBit': 0, 'canBitLength': 8}}"),
            Mode::Load, "有多个匹配的来源连接，请明确选择");
        row("CAN signal naming a missing channel",
            withCanCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': 'CAN信号', 'canId': '123', "
                "'canStartBit': 0, 'canBitLength': 8, 'sourceCardId': 'can1', 'sourceEndpoint': 'CAN5'}}"),
            Mode::Load, "CAN 连接 can1 中没有子通道 CAN5");
        row("CAN signal naming a channel",
            withCanCards("{'id': 'n', 'type': 'NumericDisplay', 'binding': {'parseMode': 'CAN信号', 'canId': '123', "
                "'canStartBit': 0, 'canBitLength': 8, 'sourceCardId': 'can1', 'sourceEndpoint': 'CAN1'}}"),
            Mode::Load, "");
        // The message counts rows from one, so the second entry is row 2. It names the point
        // without its @point: prefix, whereas a failing @widget: reference is quoted whole.
        row("push button row naming a missing point",
            withCards("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': '文本', 'command': '{v}', "
                "'commandInputs': [{'inputId': '@point:x'}, {'inputId': '@point:ghost'}]}}"),
            Mode::Load, "b 的发送配置第 2 行来源不存在：ghost");
        row("the same while pasting",
            withCards("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': '文本', 'command': '{v}', "
                "'commandInputs': [{'inputId': '@point:x'}, {'inputId': '@point:ghost'}]}}"),
            Mode::Paste, "");
        // The label exists in the tree but is not an input, so it is reported as a missing source.
        // A line edit named by its bare id is accepted in the next row.
        row("push button row naming a label",
            withCards("{'id': 'lbl', 'type': 'Label'}, {'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': '文本', "
                "'command': '{v}', 'commandInputs': [{'inputId': '@widget:lbl'}]}}"),
            Mode::Load, "b 的发送配置第 1 行来源不存在：@widget:lbl");
        row("push button row naming a line edit",
            withCards("{'id': 'in', 'type': 'LineEdit'}, {'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': '文本', "
                "'command': '{v}', 'commandInputs': [{'inputId': 'in'}]}}"),
            Mode::Load, "");
        // The text @data:x can be read as point x or as the line edit with that very id. Strict
        // mode refuses to choose, while load mode lets it pass.
        row("legacy input that is also a line edit id",
            withCards("{'id': '@data:x', 'type': 'LineEdit'}, {'id': 'b', 'type': 'PushButton', 'properties': { "
                "'commandMode': '文本', 'commandTargetId': 'ser', 'command': '{v}', 'commandInputs': [{'inputId': '@data:x'}]}}"),
            Mode::Strict, "b 的发送来源 @data:x 有歧义，请重新选择");
        row("the same outside strict mode",
            withCards("{'id': '@data:x', 'type': 'LineEdit'}, {'id': 'b', 'type': 'PushButton', 'properties': { "
                "'commandMode': '文本', 'commandTargetId': 'ser', 'command': '{v}', 'commandInputs': [{'inputId': '@data:x'}]}}"),
            Mode::Load, "");
        row("line edit parameter missing",
            withCards("{'id': 'e', 'type': 'LineEdit', 'properties': {'parameterName': 'x'}}"), Mode::Load, "工程参数不存在：x");
        row("line edit parameter present",
            withCards("{'id': 'e', 'type': 'LineEdit', 'properties': {'parameterName': 'p'}}"), Mode::Load, "");
        // The @time column and the empty field pass without a point of that name; only x and the
        // trigger t are found among the points.
        row("record columns",
            withCards("{'id': 'd', 'type': 'DataTable', 'properties': {'recordSource': 'points', 'recordTriggerPoint': 't', "
                "'recordColumns': [{'field': '@time'}, {'field': 'x'}, {'field': ''}]}}"),
            Mode::Load, "");
        row("record trigger missing",
            withCards("{'id': 'd', 'type': 'DataTable', 'properties': {'recordSource': 'points', 'recordTriggerPoint': 'q'}}"),
            Mode::Load, "记录触发点不存在：q");
        row("record column missing",
            withCards("{'id': 'd', 'type': 'DataTable', 'properties': {'recordSource': 'points', "
                "'recordColumns': [{'field': 'x'}, {'field': 'y'}]}}"),
            Mode::Load, "记录数据点不存在：y");
        // Without recordSource set to points the column y is not looked up, although the same name
        // fails in the row above.
        row("record columns of another source",
            withCards("{'id': 'd', 'type': 'DataTable', 'properties': {'recordColumns': [{'field': 'y'}]}}"), Mode::Load, "");
        // Curve keys count from zero: a curveCount of 2 covers _curve_0_ and _curve_1_, so the
        // missing card is found. With a count of 1 in the next row, _curve_1_ lies past the end
        // and is ignored.
        row("second chart curve to a missing card",
            withCards("{'id': 'c', 'type': 'RealtimeChart', 'properties': {'curveCount': 2, "
                "'_curve_1_parseMode': '键值匹配', '_curve_1_key': 'k', '_curve_1_sourceCardId': 'ghost'}}"),
            Mode::Load, "连接引用不存在：ghost");
        row("curves past the count are not checked",
            withCards("{'id': 'c', 'type': 'RealtimeChart', 'properties': {'curveCount': 1, "
                "'_curve_1_parseMode': '键值匹配', '_curve_1_key': 'k', '_curve_1_sourceCardId': 'ghost'}}"),
            Mode::Load, "");
        // Curve 0 and the widget's own binding name different missing cards, so the error tells
        // which one was read. Strict mode reports ghost from the curve, not ghost2, and load mode
        // reports neither.
        const char *channelChart = "{'id': 'c', 'type': 'DigitalTimingChart', 'properties': {'timingSource': '逐路绑定', "
            "'curveCount': 1, '_curve_0_parseMode': '键值匹配', '_curve_0_key': 'k', '_curve_0_sourceCardId': 'ghost'}, "
            "'binding': {'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'ghost2'}}";
        row("per-channel timing chart in load mode", withCards(channelChart), Mode::Load, "");
        row("per-channel timing chart in strict mode", withCards(channelChart), Mode::Strict, "连接引用不存在：ghost");
        // The key index 1 appears in the message as curve 2. The point x exists but is no
        // parameter, so only strict mode's owner prefix is expected here.
        row("curve poll parameter that is no parameter",
            withCards("{'id': 'c', 'type': 'RealtimeChart', 'properties': {'curveCount': 2, '_curve_1_parseMode': 'Modbus', "
                "'_curve_1_sourceCardId': 'ser', '_curve_1_mbPollEnableParameter': 'x'}}"),
            Mode::Strict, "c 的曲线 2 · ");
        row("parameter switch naming a missing parameter",
            withCards("{'id': 's', 'type': 'ToggleSwitch', 'properties': {'parameterName': 'ghost', 'sourceCardId': 1}}"),
            Mode::Strict, "s · ");
        // The number in sourceCardId would be refused on a label, yet this switch passes in load
        // mode because it works on a parameter.
        row("parameter switch outside strict mode",
            withCards("{'id': 's', 'type': 'ToggleSwitch', 'properties': {'parameterName': 'ghost', 'sourceCardId': 1}}"),
            Mode::Load, "");
        // The tree is built by hand because the shared cards hold only one byte card, the serial
        // one, and two are needed to make the missing target ambiguous.
        row("button without target among two byte cards",
            QByteArray("[{'id': 'a', 'type': 'SerialConfigCard'}, {'id': 'b2', 'type': 'TcpConfigCard'}, "
                "{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': '文本', 'command': 'A'}}]"),
            Mode::Strict, "b · 有多个匹配的发送连接，请选择目标连接或明确启用广播");
        // A command of blanks sends nothing, so the choice between the two cards no longer
        // matters.
        row("the same with nothing to send",
            QByteArray("[{'id': 'a', 'type': 'SerialConfigCard'}, {'id': 'b2', 'type': 'TcpConfigCard'}, "
                "{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': '文本', 'command': '  '}}]"),
            Mode::Strict, "");
        row("point write of a missing point",
            withCards("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': 'Modbus', 'mbWritePoint': 'ghost'}}"),
            Mode::Strict, "b · 数据点 ghost · ");
        row("point write outside strict mode",
            withCards("{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': 'Modbus', 'mbWritePoint': 'ghost'}}"),
            Mode::Load, "");
        // The faulty label sits inside a group box, so the check has to descend into children to
        // find the array used as a card id.
        row("children are checked",
            withCards("{'id': 'g', 'type': 'GroupBox', 'children': [{'id': 'l', 'type': 'Label', 'properties': {'sourceCardId': []}}]}"),
            Mode::Load, "连接和子通道必须是文本");
    }
    void checksRoutesAndReferences()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(Mode, mode);
        QFETCH(QString, problem);
        const QJsonArray tree = arrayFromSingleQuotedJson(widgets);
        // An empty tree has nothing to check, so a row expecting no problem would pass without
        // testing anything.
        QVERIFY(!tree.isEmpty());
        QString error;
        const bool accepted =
            validateRoutes(tree, QStringLiteral("line"), objectFromSingleQuotedJson(kRouteLogic), &error,
                           mode == Mode::Paste ? DocumentScope::Pasted : DocumentScope::Whole,
                           mode == Mode::Strict ? ValidationMode::Strict : ValidationMode::Load);
        // The verdict is checked apart from the text, so a refusal without a message and an
        // acceptance that leaves one both fail.
        QCOMPARE(accepted, problem.isEmpty());
        // Rows ending in " · " name the owner; the rest of the text belongs to another check.
        if (problem.endsWith(QStringLiteral(" · ")))
            QVERIFY2(error.startsWith(problem) && error.size() > problem.size(), qPrintable(error));
        else
            QCOMPARE(error, problem);
    }
};

TMSL_TEST_APPLESS_MAIN(TstRouteValidation)
#include "tst_route_validation.moc"
