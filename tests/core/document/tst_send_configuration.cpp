/*
 * Tests two things about widget trees: their conversion between the form held in memory and the
 * form saved in a project, and the widget problems reported for an automation rule.
 * projectSendConfiguration runs with true for saving and false for loading; saving a qualifying
 * widget gathers its send settings under "sendConfiguration" and puts a marker in commandMode, and
 * loading spreads them out again. The row tables for converted and unconverted widgets are used
 * twice, so widgetSendConfiguration is held to the same cases as the tree function. For rules,
 * automationRuleWidgetProblem returns a message, and an empty one means no problem.
 */
#include "core/document/project.h"
#include "core/document/send_configuration.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/validation/automation_widgets.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Does not fail on a missing level: an empty array or absent "properties" gives an empty object,
// so callers have to check for the keys they expect.
QJsonObject firstProperties(const QJsonArray &widgets)
{
    return widgets.at(0).toObject().value(QLatin1String("properties")).toObject();
}

// A button in memory form that qualifies through its non-empty frame sequence. It is shared by the
// direct conversion test and the project document test, so a change here affects both.
const char kSequenceButton[] = R"([{"id": "b1", "type": "PushButton", "properties": {
    "text": "go", "commandMode": "HEX", "commandTargetId": "c1",
    "sendFrameSequence": [{"sendFrameTemplateId": "t1"}, {"sendFrameTemplateId": "t2"}]}}])";

} // namespace

class TstSendConfiguration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one button through both directions, with the saved form written out in full.
    void sequenceButtonSavesGatheredAndLoadsBack()
    {
        const QJsonArray memory = arrayFromJson(kSequenceButton);
        const QJsonArray saved = projectSendConfiguration(memory, true);
        // commandMode and commandTargetId move into the configuration, while text and the sequence
        // stay where they were. commandMode is replaced, not removed, because loading recognises a
        // saved widget by that marker.
        const QJsonArray golden = arrayFromJson(R"([{"id": "b1", "type": "PushButton", "properties": {
            "text": "go", "commandMode": "requiresSendConfiguration",
            "sendConfiguration": {"commandMode": "HEX", "commandTargetId": "c1"},
            "sendFrameSequence": [{"sendFrameTemplateId": "t1"}, {"sendFrameTemplateId": "t2"}]}}])");
        QCOMPARE(saved, golden);
        // Equality with the input also shows that loading takes the gathered object away again.
        QCOMPARE(projectSendConfiguration(saved, false), memory);
    }

    void qualifyingWidgetsAreConverted_data()
    {
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<QByteArray>("saved");
        const auto row = [](const char *name, const char *memory, const char *saved) {
            QTest::newRow(name) << QByteArray(memory) << QByteArray(saved);
        };
        // Commands and mode leave a marker behind at the top level, whereas commandEndpoint
        // disappears from there. The Modbus address, mbArea and mbBit, is not a send setting and
        // stays put.
        row("switch writing a register bit",
            R"([{"type": "ToggleSwitch", "properties": {"commandMode": "Modbus", "mbArea": "保持寄存器位", "mbBit": 2,
                "onCommand": "1", "offCommand": "0", "commandEndpoint": "CAN1"}}])",
            R"([{"type": "ToggleSwitch", "properties": {"commandMode": "requiresSendConfiguration",
                "mbArea": "保持寄存器位", "mbBit": 2,
                "onCommand": "requiresSendConfiguration", "offCommand": "requiresSendConfiguration",
                "sendConfiguration": {"commandMode": "Modbus", "onCommand": "1", "offCommand": "0",
                    "commandEndpoint": "CAN1"}}}])");
        // Without a target or endpoint in memory, the configuration holds just commandMode; absent
        // settings are not filled in.
        row("button writing a point",
            R"([{"type": "PushButton", "properties": {"commandMode": "Modbus", "mbWritePoint": "p1"}}])",
            R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration", "mbWritePoint": "p1",
                "sendConfiguration": {"commandMode": "Modbus"}}}])");
        // s7WritePoint qualifies a button as mbWritePoint does, and stays outside the
        // configuration in the same way.
        row("button writing an S7 point",
            R"([{"type": "PushButton", "properties": {"commandMode": "S7", "s7WritePoint": "p1", "commandTargetId": "s7"}}])",
            R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration", "s7WritePoint": "p1",
                "sendConfiguration": {"commandMode": "S7", "commandTargetId": "s7"}}}])");
        // No write point here: the register function together with mbBit makes the button qualify.
        // The "empty write point" row further down has the same function without a bit and is left
        // alone.
        row("button writing a register bit with FC6",
            R"([{"type": "PushButton", "properties": {"commandMode": "Modbus", "mbFunc": "06 写单寄存器", "mbBit": 3}}])",
            R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration",
                "mbFunc": "06 写单寄存器", "mbBit": 3, "sendConfiguration": {"commandMode": "Modbus"}}}])");
        // The containers on the way down have no properties and must not gain any.
        row("child three levels deep",
            R"([{"type": "GroupBox", "children": [{"type": "Card", "children": [{"type": "TabWidget", "children": [
                {"type": "PushButton", "properties": {"commandMode": "Modbus", "mbWritePoint": "p1"}}]}]}]}])",
            R"([{"type": "GroupBox", "children": [{"type": "Card", "children": [{"type": "TabWidget", "children": [
                {"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration", "mbWritePoint": "p1",
                    "sendConfiguration": {"commandMode": "Modbus"}}}]}]}]}])");
        // The label must come through unchanged and keep its position before the button.
        row("only the qualifying sibling",
            R"([{"type": "Label", "properties": {"text": "a"}},
                {"type": "PushButton", "properties": {"commandMode": "Modbus", "mbWritePoint": "p1"}}])",
            R"([{"type": "Label", "properties": {"text": "a"}},
                {"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration", "mbWritePoint": "p1",
                    "sendConfiguration": {"commandMode": "Modbus"}}}])");
    }
    // Each direction starts from its own column instead of chaining the two calls, so a mistake
    // made in saving cannot be cancelled out by the matching mistake in loading.
    void qualifyingWidgetsAreConverted()
    {
        QFETCH(QByteArray, memory);
        QFETCH(QByteArray, saved);
        QCOMPARE(projectSendConfiguration(arrayFromJson(memory), true), arrayFromJson(saved));
        QCOMPARE(projectSendConfiguration(arrayFromJson(saved), false), arrayFromJson(memory));
    }

    // One column is enough, since these widgets look the same in memory and in a saved project.
    void otherWidgetsStayAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::newRow("empty write point") << QByteArray(
            R"([{"type": "PushButton", "properties": {"commandMode": "Modbus", "mbWritePoint": "", "mbFunc": "06 写单寄存器"}}])");
        // Has the register bit area that makes the switch in the other table qualify; the
        // parameterName is what keeps this one out.
        QTest::newRow("parameter switch") << QByteArray(
            R"([{"type": "ToggleSwitch", "properties": {"parameterName": "run", "commandMode": "Modbus",
                "mbArea": "保持寄存器位", "mbBit": 1, "onCommand": "1"}}])");
        // The same kind of switch on coils instead of register bits, so mode and command stay at
        // the top level.
        QTest::newRow("switch on coils") << QByteArray(
            R"([{"type": "ToggleSwitch", "properties": {"commandMode": "Modbus", "mbArea": "线圈", "onCommand": "1"}}])");
        // The sequence would qualify a widget that sends, but sendOnChange being false takes
        // precedence.
        QTest::newRow("slider that does not send") << QByteArray(
            R"([{"type": "Slider", "properties": {"sendOnChange": false, "commandMode": "HEX",
                "sendFrameSequence": [{"sendFrameTemplateId": "t1"}]}}])");
        // The key alone does not count; the sequence needs at least one entry.
        QTest::newRow("empty sequence") << QByteArray(
            R"([{"type": "PushButton", "properties": {"commandMode": "HEX", "sendFrameSequence": []}}])");
        // Covers a plain button inside a container as well as array elements that are not objects,
        // which keep both their value and their place.
        QTest::newRow("nested plain widgets") << QByteArray(
            R"([{"type": "GroupBox", "children": [{"type": "PushButton", "properties": {"commandMode": "文本"}}]},
                3, "text", null])");
    }
    void otherWidgetsStayAsTheyAre()
    {
        QFETCH(QByteArray, widgets);
        const QJsonArray input = arrayFromJson(widgets);
        QCOMPARE(projectSendConfiguration(input, true), input);
        QCOMPARE(projectSendConfiguration(input, false), input);
    }

    // One widget on its own converts to the element its whole tree gives for it, both ways.
    void singleWidgetsConvertAsInTheirTree_data() { qualifyingWidgetsAreConverted_data(); }
    // Passes both columns through both directions, so saving an already saved widget and loading
    // one in memory form are covered too. The reference is the tree function's result, whose
    // content the test above checks against the columns.
    void singleWidgetsConvertAsInTheirTree()
    {
        QFETCH(QByteArray, memory);
        QFETCH(QByteArray, saved);
        for (const QByteArray &json : {memory, saved}) {
            const QJsonArray widgets = arrayFromJson(json);
            for (const bool save : {true, false}) {
                const QJsonArray converted = projectSendConfiguration(widgets, save);
                // Comparing by index matters for the row with two siblings, where the label and
                // the button give different results.
                for (qsizetype index = 0; index < widgets.size(); ++index)
                    QCOMPARE(widgetSendConfiguration(widgets.at(index), save), converted.at(index));
            }
        }
    }

    void singleOtherWidgetsStayAsTheyAre_data() { otherWidgetsStayAsTheyAre_data(); }
    void singleOtherWidgetsStayAsTheyAre()
    {
        QFETCH(QByteArray, widgets);
        const QJsonArray input = arrayFromJson(widgets);
        // In the mixed row this also hands 3, "text" and null to the single-widget function, which
        // has to return them unchanged.
        for (const QJsonValue widget : input) {
            QCOMPARE(widgetSendConfiguration(widget, true), widget);
            QCOMPARE(widgetSendConfiguration(widget, false), widget);
        }
    }

    // Saved widgets whose marker and configuration do not fit together. The rows state what
    // loading gives for each, without an error.
    void loadFormOfIncompleteMarkers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("loaded");
        // Loading clears the top-level send settings before it copies the configuration up: the
        // "stale" endpoint goes although the configuration has none, and "c1" comes in. The marker
        // stays, as there is no gathered commandMode to replace it.
        QTest::newRow("configuration without commandMode")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration",
                   "commandEndpoint": "stale", "sendConfiguration": {"commandTargetId": "c1"}}}])")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration",
                   "commandTargetId": "c1"}}])");
        // Without an object to unpack, nothing is changed, and the text "HEX" is not taken for a
        // mode.
        QTest::newRow("configuration not an object")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration",
                   "sendConfiguration": "HEX"}}])")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration",
                   "sendConfiguration": "HEX"}}])");
        QTest::newRow("configuration missing")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration"}}])")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "requiresSendConfiguration"}}])");
        // The marker decides, not the presence of the key: with commandMode "HEX" the object is
        // ordinary data, and its "Modbus" must not overwrite the mode.
        QTest::newRow("configuration without marker stays")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "HEX",
                   "sendConfiguration": {"commandMode": "Modbus"}}}])")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "HEX",
                   "sendConfiguration": {"commandMode": "Modbus"}}}])");
    }
    void loadFormOfIncompleteMarkers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, loaded);
        QCOMPARE(projectSendConfiguration(arrayFromJson(stored), false), arrayFromJson(loaded));
    }

    // A converted widget's own "sendConfiguration" in memory is overwritten on save and removed on
    // load: the save form owns that key.
    void heldSendConfigurationIsDroppedOnSave()
    {
        // The write point makes the button qualify, and "note" is no send setting, so it can be
        // told apart from what the save gathers.
        const QJsonArray memory = arrayFromJson(R"([{"type": "PushButton", "properties": {"commandMode": "Modbus",
            "mbWritePoint": "p1", "sendConfiguration": {"note": "mine"}}}])");
        const QJsonArray saved = projectSendConfiguration(memory, true);
        const QJsonObject gathered{{QStringLiteral("commandMode"), QStringLiteral("Modbus")}};
        // Exact equality shows that the held object is replaced, not merged; a merge would leave
        // "note" next to commandMode.
        QCOMPARE(firstProperties(saved).value(QLatin1String("sendConfiguration")).toObject(), gathered);
        // The reloaded widget differs from the one in memory because "note" is lost, so single
        // keys are checked here instead of the whole array.
        const QJsonObject reloaded = firstProperties(projectSendConfiguration(saved, false));
        QVERIFY(!reloaded.contains(QLatin1String("sendConfiguration")));
        QCOMPARE(reloaded.value(QLatin1String("commandMode")).toString(), QStringLiteral("Modbus"));
    }

    // Ties the conversion to Project: toJson writes the save form and fromTrustedJson returns the
    // memory form.
    void projectDocumentsUseTheSaveForm()
    {
        Project project;
        project.widgets = arrayFromJson(kSequenceButton);
        const QJsonObject document = project.toJson();
        // Looks into the document before loading it, since the round trip below would also succeed
        // if neither side converted anything.
        const QJsonObject properties = firstProperties(document.value(QLatin1String("widgets")).toArray());
        QCOMPARE(properties.value(QLatin1String("commandMode")).toString(),
                 QStringLiteral("requiresSendConfiguration"));
        QCOMPARE(Project::fromTrustedJson(document).widgets, project.widgets);
    }

    // Rows hold a rule and the exact message expected for it; the widgets and points they name are
    // defined in the test slot.
    void ruleWidgetReferences_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *name, const char *rule, const char *problem) {
            QTest::newRow(name) << QByteArray(rule) << QString::fromUtf8(problem);
        };
        // Indexes start at 0, so with three pages 2 is the last valid one and 3 the first that
        // fails.
        row("page 2 of three", R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": 2})", "");
        row("page 3 of three", R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": 3})",
            "控件 tabs 的页签序号超出范围");
        row("page -1", R"({"trigger": "pageLeave", "tabWidgetId": "tabs", "tabIndex": -1})",
            "控件 tabs 的页签序号超出范围");
        // A missing index is an error and does not fall back to page 0.
        row("page missing", R"({"trigger": "pageEnter", "tabWidgetId": "tabs"})", "控件 tabs 的页签序号超出范围");
        // Page 1 exists, but a text is not converted to a number.
        row("page as text", R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": "1"})",
            "控件 tabs 的页签序号超出范围");
        // The label exists, yet the message is the one for a widget that cannot be found, because
        // the type has to match as well.
        row("label in place of the tabs", R"({"trigger": "pageEnter", "tabWidgetId": "label", "tabIndex": 0})",
            "找不到页签控件 label");
        // "inner" sits among the children of "box", so the search has to go below the top level.
        row("tabs nested in a group", R"({"trigger": "pageEnter", "tabWidgetId": "inner", "tabIndex": 0})", "");
        row("default single page", R"({"trigger": "pageEnter", "tabWidgetId": "inner", "tabIndex": 1})",
            "控件 inner 的页签序号超出范围");
        // For a periodic rule the page scope is optional. Index 9 is beyond both tab widgets here
        // but is not looked at.
        row("periodic without page scope", R"({"trigger": "periodic", "tabWidgetId": "", "tabIndex": 9})", "");
        // Once a periodic rule names a tab widget, that reference is checked as for the page
        // triggers.
        row("periodic with page scope", R"({"trigger": "periodic", "tabWidgetId": "nowhere", "tabIndex": 0})",
            "找不到页签控件 nowhere");
        // A leftover tab widget id does no harm under a trigger that has no page.
        row("startup ignores the page", R"({"trigger": "startup", "tabWidgetId": "nowhere"})", "");
        row("button found", R"({"trigger": "startup", "actions": [{"kind": "triggerButton", "target": "go"}]})", "");
        row("switch is no button",
            R"({"trigger": "startup", "actions": [{"kind": "triggerButton", "target": "switch"}]})",
            "找不到按钮控件 switch");
        // setParameter names no widget and is passed over, then "a" is reported and "b" is not
        // mentioned.
        row("first failing action wins",
            R"({"trigger": "startup", "actions": [{"kind": "setParameter", "target": "nothing"},
                {"kind": "triggerButton", "target": "a"}, {"kind": "triggerButton", "target": "b"}]})",
            "找不到按钮控件 a");
        // Both the page and the button are wrong; the page message wins, so the check has a fixed
        // order.
        row("page before actions",
            R"({"trigger": "pageEnter", "tabWidgetId": "tabs", "tabIndex": 7,
                "actions": [{"kind": "triggerButton", "target": "a"}]})",
            "控件 tabs 的页签序号超出范围");
        // "wired" is a data point, not a widget. It resolves through its sourceCardId to "ser1",
        // whose defaultParser matches the point's parseMode.
        row("point written through its card",
            R"({"trigger": "startup", "actions": [{"kind": "writePoint", "target": "wired", "expression": "1"}]})", "");
    }
    void ruleWidgetReferences()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, problem);
        // Inside the raw string \n reaches the JSON parser as an escape, so tabNames becomes three
        // lines and "tabs" has pages 0 to 2. "inner" has no tabNames and counts as having the
        // single page 0.
        const QJsonArray widgets = arrayFromJson(R"([
            {"id": "label", "type": "Label"},
            {"id": "tabs", "type": "TabWidget", "properties": {"tabNames": "一\n二\n三"}},
            {"id": "box", "type": "GroupBox", "children": [{"id": "inner", "type": "TabWidget"}]},
            {"id": "go", "type": "PushButton"},
            {"id": "switch", "type": "ToggleSwitch"},
            {"id": "ser1", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}}])");
        const QJsonObject logic = QJsonDocument::fromJson(R"({"points": [
            {"name": "wired", "binding": {"parseMode": "Modbus", "sourceCardId": "ser1", "mbArea": "保持寄存器",
                "mbRegIndex": 10, "mbDataType": "uint16"}}]})").object();
        const QJsonObject ruleObject = QJsonDocument::fromJson(rule).object();
        // Rule text that does not parse gives an empty object; this stops such a row before it can
        // pass as a rule without problems.
        QVERIFY(!ruleObject.isEmpty());
        QCOMPARE(automationRuleWidgetProblem(ruleObject, logic, widgets, QStringLiteral("line")), problem);
    }

    // Takes the expected text from resolvePointWrite itself, so the rule check has to hand on that
    // message unchanged and the wording can change without editing this test.
    void ruleGivesTheWriteResolutionProblem()
    {
        const QJsonArray widgets = arrayFromJson(R"([{"id": "label", "type": "Label"}])");
        // The point names no sourceCardId and the only widget is a label, so there is no card to
        // write through.
        const QJsonObject logic = QJsonDocument::fromJson(R"({"points": [
            {"name": "p1", "binding": {"parseMode": "Modbus", "mbArea": "保持寄存器", "mbRegIndex": 10}}]})").object();
        const QJsonObject rule = QJsonDocument::fromJson(
            R"({"name": "r", "trigger": "startup", "actions": [{"kind": "writePoint", "target": "p1"}]})").object();
        QString expected;
        // The call must fail, and it fills expected with the reason that the rule check is then
        // compared with.
        QVERIFY(!resolvePointWrite(automationWriteProperties(findDataPoint(logic, QStringLiteral("p1"))), logic, widgets,
                                   QStringLiteral("line"), &expected, QStringLiteral("PushButton"),
                                   ModbusParserChoice::ChooseAtConnect));
        // Makes sure a real message about this point came back; with an empty one the comparison
        // below could succeed without any problem being reported.
        QVERIFY(expected.startsWith(QStringLiteral("数据点 p1 · ")));
        QCOMPARE(automationRuleWidgetProblem(rule, logic, widgets, QStringLiteral("line")), expected);
    }

    // Wraps a qualifying button in 500 group boxes to show that the conversion returns on a tree
    // far deeper than the other rows use.
    void veryDeepTreesDoNotOverflow()
    {
        QJsonObject node{{QStringLiteral("type"), QStringLiteral("PushButton")},
                         {QStringLiteral("properties"), QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("Modbus")},
                                                                    {QStringLiteral("mbWritePoint"), QStringLiteral("p")}}}};
        // Each pass makes the previous node the only child of a new box, so the tree grows from
        // the button outwards.
        for (int depth = 0; depth < 500; ++depth)
            node = QJsonObject{{QStringLiteral("type"), QStringLiteral("GroupBox")},
                               {QStringLiteral("children"), QJsonArray{node}}};
        const QJsonArray saved = projectSendConfiguration(QJsonArray{node}, true);
        // Looks at the top level alone and makes no statement about whether the button at the
        // bottom was converted.
        QCOMPARE(saved.size(), 1);
    }
};

TMSL_TEST_APPLESS_MAIN(TstSendConfiguration)
#include "tst_send_configuration.moc"
