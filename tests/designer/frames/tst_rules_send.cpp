// Which send rows the form shows: the rows of the send mode, trigger and release rows, reply wait
// rows and their placeholders, input lists and their button caption, write points, the periodic
// caption, and the send field choice of a frame template. Runs the real catalogue on a real design
// scene; refreshing the rows never commits.
#include "designer/properties/property_editor.h"

#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"
#include "tests/designer/properties/row_rules_fixture.h"
#include "tests/designer/support/combo_items.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QCompleter>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The command rows that an input list replaces, as far as a push button has them.
const QStringList kInputListRows = {"command",        "commandTemplate",    "frameHeader",     "frameTail",
                                    "dataType",       "byteOrder",          "commandNewline",  "commandJsonNewline",
                                    "s7Command.value", "mbValue"};

QJsonObject frameTemplates()
{
    return objectFromJson(R"({"t1": {"name": "Frame", "parser": "hex", "parserConfig": {
        "header": "AA",
        "fields": [["a", 0, 2, "uint16"], ["b", 2, 1, "uint8"], ["tag", 3, 4, "ASCII"]],
        "sendRequiredFields": ["a"]}}})");
}

QString rowLabelText(const PropertyEditor &editor, const QString &key)
{
    QWidget *label = editor.rows.value(key).first;
    if (auto *plain = qobject_cast<QLabel *>(label))
        return plain->text();
    auto *inner = label ? label->findChild<QLabel *>() : nullptr;
    return inner ? inner->text() : QString();
}

} // namespace

class TestRulesSend : public QObject {
    Q_OBJECT

    SharedPanel<RowRulesPanel> m_shared;

private Q_SLOTS:
    void initTestCase()
    {
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        m_shared.make();
    }
    void cleanupTestCase() { m_shared.drop(); }

    void rowsFollowModeAndTrigger_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QStringList>("shownKeys");
        QTest::addColumn<QStringList>("hiddenKeys");

        QTest::newRow("combo box that sends nothing")
            << "ComboBox" << QByteArray(R"({"sendOnSelect": false, "commandMode": "HEX", "waitForReply": true})")
            << QStringList{"sendOnSelect"}
            << QStringList{"commandMode", "commandTemplate", "frameHeader", "frameTail", "dataType", "byteOrder",
                           "waitForReply", "replyTimeoutMs", "replySuccess", "commandTargetId", "sendPreview",
                           "confirmBeforeSend", "mbSlave", "canId", "canWriteSignal", "sendTemplate"};
        QTest::newRow("HEX switch without inputs")
            << "ToggleSwitch" << QByteArray(R"({"commandMode": "HEX", "dataType": "uint16"})")
            << QStringList{"commandMode", "onCommand", "offCommand", "commandTemplate", "frameHeader", "frameTail",
                           "dataType", "byteOrder", "transmitFormat", "sendTemplate", "commandTargetId", "sendPreview",
                           "waitForReply", "confirmBeforeSend"}
            << QStringList{"commandNewline", "commandJsonNewline", "replyTimeoutMs", "replyCanId", "canId", "mbSlave",
                           "s7Command.address", "modbusSwitchWrite", "canWriteSignal"};
        QTest::newRow("text switch")
            << "ToggleSwitch" << QByteArray(R"({"commandMode": "文本"})")
            << QStringList{"onCommand", "commandNewline", "commandTemplate", "sendTemplate"}
            << QStringList{"frameHeader", "dataType", "byteOrder", "transmitFormat", "commandJsonNewline"};
        QTest::newRow("waiting for a CAN reply")
            << "PushButton" << QByteArray(R"({"commandMode": "CAN", "waitForReply": true})")
            << QStringList{"waitForReply", "replyTimeoutMs", "replyCanId", "replySuccess", "replyFailure",
                           "replySuccessText", "replyFailureText", "canId", "canCycle", "sendIntervalMs"}
            << QStringList{"mbSlave"};
        QTest::newRow("waiting for a HEX reply")
            << "PushButton" << QByteArray(R"({"commandMode": "HEX", "waitForReply": true})")
            << QStringList{"waitForReply", "replyTimeoutMs", "replySuccess"} << QStringList{"replyCanId", "canId"};
        QTest::newRow("Modbus waits for no reply")
            << "PushButton" << QByteArray(R"({"commandMode": "Modbus", "waitForReply": true})") << QStringList{"mbFunc"}
            << QStringList{"waitForReply", "replyTimeoutMs", "sendIntervalMs"};
        QTest::newRow("momentary button in S7")
            << "PushButton" << QByteArray(R"({"triggerMode": "按住点动", "commandMode": "S7"})")
            << QStringList{"triggerMode", "releaseCommand", "commandInputs", "sendPreview"}
            << QStringList{"s7Command.address", "s7Command.dataType", "s7Command.value", "s7Command.onValue",
                           "sendIntervalMs", "confirmBeforeSend", "showSendConfirmationDetails", "releaseMbBitAction"};
        QTest::newRow("momentary coil write")
            << "PushButton"
            << QByteArray(R"({"triggerMode": "按住点动", "commandMode": "Modbus", "mbFunc": "05 写单线圈"})")
            << QStringList{"releaseCommand", "mbSlave", "mbAddress"}
            << QStringList{"releaseMbBitAction", "mbBit", "mbBitAction", "mbDataType", "mbRegOrder"};
        QTest::newRow("momentary register bit write")
            << "PushButton"
            << QByteArray(R"({"triggerMode": "按住点动", "commandMode": "Modbus", "mbFunc": "06 写单寄存器", "mbBit": 3})")
            << QStringList{"releaseMbBitAction", "mbBit", "mbBitAction"}
            << QStringList{"releaseCommand", "mbDataType", "mbRegOrder", "mbValue"};
        QTest::newRow("single register write")
            << "PushButton" << QByteArray(R"({"commandMode": "Modbus", "mbFunc": "06 写单寄存器", "mbDataType": "uint16"})")
            << QStringList{"mbDataType", "mbBit"} << QStringList{"releaseCommand", "mbBitAction", "mbRegOrder"};
        QTest::newRow("clicked button has no release")
            << "PushButton" << QByteArray(R"({"commandMode": "文本"})")
            << QStringList{"triggerMode", "sendIntervalMs", "confirmBeforeSend", "commandTargetId"}
            << QStringList{"releaseCommand"};
        QTest::newRow("switch writing a holding register bit")
            << "ToggleSwitch" << QByteArray(R"({"commandMode": "Modbus", "mbArea": "保持寄存器位"})")
            << QStringList{"mbBit", "mbArea", "modbusSwitchWrite"} << QStringList{"transmitFormat"};
        QTest::newRow("switch writing a coil")
            << "ToggleSwitch" << QByteArray(R"({"commandMode": "Modbus", "mbArea": "线圈"})")
            << QStringList{"mbArea", "mbAddress", "modbusSwitchWrite"} << QStringList{"mbBit"};
        QTest::newRow("S7 switch")
            << "ToggleSwitch" << QByteArray(R"({"commandMode": "S7"})")
            << QStringList{"s7Command.address", "s7Command.dataType", "s7Command.onValue", "s7Command.offValue"}
            << QStringList{"s7Command.value", "modbusSwitchWrite"};
        QTest::newRow("write point decides the address")
            << "PushButton" << QByteArray(R"({"commandMode": "Modbus", "mbFunc": "06 写单寄存器", "mbWritePoint": "level"})")
            << QStringList{"effectiveWriteTarget", "commandInputs", "mbFunc"}
            << QStringList{"mbSlave", "mbAddress", "mbDataType", "mbRegOrder", "commandTargetId"};
    }
    void rowsFollowModeAndTrigger()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, properties);
        QFETCH(QStringList, shownKeys);
        QFETCH(QStringList, hiddenKeys);
        RowRulesPanel &panel = m_shared.get();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.show(type, objectFromJson(properties));
        panel.expectRows(shownKeys, hiddenKeys);
        QCOMPARE(modified.count(), 0);
    }

    void byteOrderOnlyForWideHexTypes_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<bool>("byteOrder");
        QTest::newRow("uint8") << "uint8" << false;
        QTest::newRow("int8") << "int8" << false;
        QTest::newRow("ASCII") << "ASCII" << false;
        QTest::newRow("HEX text") << "HEX字符串" << false;
        QTest::newRow("uint16") << "uint16" << true;
        QTest::newRow("float32") << "float32" << true;
    }
    void byteOrderOnlyForWideHexTypes()
    {
        QFETCH(QString, dataType);
        QFETCH(bool, byteOrder);
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("ToggleSwitch"), QJsonObject{{"commandMode", "HEX"}, {"dataType", dataType}});
        QVERIFY(panel.shown(QStringLiteral("dataType")));
        QCOMPARE(panel.shown(QStringLiteral("byteOrder")), byteOrder);
    }

    void valueExpressionNeedsAFixedSizeValueSlot_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QString>("commandTemplate");
        QTest::addColumn<bool>("expression");
        QTest::newRow("fixed size with the placeholder") << "uint16" << "AA {value} 55" << true;
        QTest::newRow("text has no fixed size") << "ASCII" << "{value}" << false;
        QTest::newRow("no placeholder") << "uint16" << "AA 55" << false;
        QTest::newRow("placeholder is case-sensitive") << "uint16" << "{VALUE}" << false;
    }
    void valueExpressionNeedsAFixedSizeValueSlot()
    {
        QFETCH(QString, dataType);
        QFETCH(QString, commandTemplate);
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("LineEdit"),
                   QJsonObject{{"commandMode", "HEX"}, {"dataType", dataType}, {"commandTemplate", commandTemplate}});
        QTEST(panel.shown(QStringLiteral("sendValueExpression")), "expression");
    }

    void releaseRowIsNamedByTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("S7") << "S7" << "松开值";
        QTest::newRow("Modbus") << "Modbus" << "松开值";
        QTest::newRow("text") << "文本" << "松开发送内容";
        QTest::newRow("CAN") << "CAN" << "松开发送内容";
    }
    void releaseRowIsNamedByTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, label);
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("PushButton"),
                   QJsonObject{{"triggerMode", "按住点动"}, {"commandMode", mode}, {"mbFunc", "05 写单线圈"}});
        QCOMPARE(rowLabelText(panel.editor, QStringLiteral("releaseCommand")), label);
        QWidget *rowLabel = panel.editor.rows.value(QStringLiteral("releaseCommand")).first;
        auto *buddyLabel = qobject_cast<QLabel *>(rowLabel);
        if (!buddyLabel)
            buddyLabel = rowLabel->findChild<QLabel *>();
        QVERIFY(buddyLabel && buddyLabel->buddy());
        QCOMPARE(buddyLabel->buddy()->accessibleName(), label);
    }

    void inputListsReplaceTheCommandRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("alsoHidden");
        QTest::newRow("text") << "文本" << QStringList();
        QTest::newRow("JSON") << "JSON" << QStringList();
        QTest::newRow("HEX") << "HEX" << QStringList();
        QTest::newRow("CAN") << "CAN" << QStringList();
        QTest::newRow("Modbus 16") << "Modbus" << QStringList{"mbRegOrder"};
        QTest::newRow("S7") << "S7" << QStringList{"s7Command.address", "s7Command.dataType"};
    }
    void inputListsReplaceTheCommandRows()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, alsoHidden);
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("PushButton"),
                   QJsonObject{{"commandMode", mode},
                               {"mbFunc", "16 写多个寄存器"},
                               {"commandInputs", QJsonArray{QJsonObject{{"inputId", "edit1"}, {"dataType", "float32"}}}}});
        panel.expectRows({QStringLiteral("commandInputs")}, kInputListRows + alsoHidden);
        auto *button = panel.rowField<QAbstractButton>(QStringLiteral("commandInputs"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("编辑发送配置"));
    }

    void inputButtonNamesWritePointOrFrameSequence_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("caption");
        QTest::newRow("write point")
            << QByteArray(R"({"commandMode": "Modbus", "mbWritePoint": "level"})") << "编辑发送配置 · level";
        QTest::newRow("frame sequence")
            << QByteArray(R"({"commandMode": "HEX", "sendFrameSequence": [{"sendFrameTemplateId": "t1"}, {"sendFrameTemplateId": "t1"}, {}]})")
            << "编辑混发配置（3 帧）";
        QTest::newRow("plain") << QByteArray(R"({"commandMode": "HEX"})") << "编辑发送配置";
    }
    void inputButtonNamesWritePointOrFrameSequence()
    {
        QFETCH(QByteArray, properties);
        RowRulesPanel &panel = m_shared.get();
        panel.project.frameTemplates = frameTemplates();
        panel.show(QStringLiteral("PushButton"), objectFromJson(properties));
        auto *button = panel.rowField<QAbstractButton>(QStringLiteral("commandInputs"));
        QVERIFY(button);
        QTEST(button->text(), "caption");
    }

    void writePointTargetShowsWhereTheWriteGoes()
    {
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("PushButton"),
                   QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWritePoint", "level"}});
        auto *target = panel.rowField<QLabel>(QStringLiteral("effectiveWriteTarget"));
        QVERIFY(target);
        QVERIFY(!target->text().isEmpty());

        RowRulesPanel &missing = m_shared.get();
        missing.show(QStringLiteral("PushButton"),
                     QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbWritePoint", "nowhere"}});
        auto *problem = missing.rowField<QLabel>(QStringLiteral("effectiveWriteTarget"));
        QVERIFY(problem);
        QVERIFY2(problem->text().contains(QStringLiteral("nowhere")), qPrintable(problem->text()));
    }

    void periodicCaptionFollowsCanFrameSettings_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain CAN button") << "PushButton" << QByteArray(R"({"commandMode": "CAN"})") << "沿用 CAN 报文设置";
        QTest::newRow("CAN button with inputs")
            << "PushButton" << QByteArray(R"({"commandMode": "CAN", "commandInputs": [{"inputId": "edit1", "dataType": "uint8"}]})")
            << "单次发送";
        QTest::newRow("send card") << "DataSendCard" << QByteArray(R"({"commandMode": "CAN"})") << "单次发送";
        QTest::newRow("HEX button") << "PushButton" << QByteArray(R"({"commandMode": "HEX"})") << "单次发送";
    }
    void periodicCaptionFollowsCanFrameSettings()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, properties);
        RowRulesPanel &panel = m_shared.get();
        panel.show(type, objectFromJson(properties));
        auto *interval = panel.rowField<QSpinBox>(QStringLiteral("sendIntervalMs"));
        QVERIFY(interval);
        QTEST(interval->specialValueText(), "caption");
    }

    void replyPlaceholdersFollowTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        QTest::newRow("CAN") << "CAN" << "如 62 F1 90" << "如 7F 22";
        QTest::newRow("HEX") << "HEX" << "如 AA 55 00，留空则收到任意回复即成功" << "如 AA 55 FF，留空则不判定失败";
        QTest::newRow("text") << "文本" << "如 OK，留空则收到任意回复即成功" << "如 ERR，留空则不判定失败";
        // Set although the rows stay hidden: the widget sends nothing.
        QTest::newRow("JSON") << "JSON" << "如 OK，留空则收到任意回复即成功" << "如 ERR，留空则不判定失败";
    }
    void replyPlaceholdersFollowTheMode()
    {
        QFETCH(QString, mode);
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("ComboBox"), QJsonObject{{"commandMode", mode}, {"sendOnSelect", mode != u"JSON"}});
        QCOMPARE(panel.rowField<QLineEdit>(QStringLiteral("replyCanId"))->placeholderText(), QStringLiteral("如 7E8"));
        QTEST(panel.rowField<QLineEdit>(QStringLiteral("replySuccess"))->placeholderText(), "success");
        QTEST(panel.rowField<QLineEdit>(QStringLiteral("replyFailure"))->placeholderText(), "failure");
    }

    void canFramesFromTheDbcAreLaidOutBySignals()
    {
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("LineEdit"), QJsonObject{{"commandMode", "CAN"}, {"commandTargetId", "can1"}, {"canId", "Motor"}});
        panel.expectRows({QStringLiteral("canId"), QStringLiteral("canCycle"), QStringLiteral("canWriteSignal")},
                         {QStringLiteral("transmitFormat"), QStringLiteral("sendTemplate"), QStringLiteral("dataType"),
                          QStringLiteral("byteOrder")});
        auto *canId = panel.rowField<LumoraQt::LineEdit>(QStringLiteral("canId"));
        QVERIFY(canId && canId->completer());

        RowRulesPanel &raw = m_shared.get();
        raw.show(QStringLiteral("LineEdit"), QJsonObject{{"commandMode", "CAN"}, {"commandTargetId", "can1"}, {"canId", "0x7FF"}});
        raw.expectRows({QStringLiteral("transmitFormat"), QStringLiteral("sendTemplate"), QStringLiteral("dataType")}, {});
    }

    void staleSendFieldStaysSelectedAndDisabled()
    {
        RowRulesPanel &panel = m_shared.get();
        panel.project.frameTemplates = frameTemplates();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.show(QStringLiteral("LineEdit"), QJsonObject{{"commandMode", "HEX"},
                                                          {"sendFrameTemplateId", "t1"},
                                                          {"sendFrameField", "gone"},
                                                          {"commandTemplate", "{value}"},
                                                          {"dataType", "uint16"}});
        auto *box = panel.rowField<LumoraQt::ComboBox>(QStringLiteral("sendFrameField"));
        QVERIFY(box);
        QVERIFY(panel.shown(QStringLiteral("sendFrameField")));
        QCOMPARE(itemTexts(box), (QStringList{QStringLiteral("整段 HEX"), QStringLiteral("a（必填） · uint16"),
                                                QStringLiteral("b · uint8"), QStringLiteral("tag · ASCII"),
                                                QStringLiteral("gone（字段不可用）")}));
        QCOMPARE(selectedValue(box), QStringLiteral("gone"));
        QVERIFY(!box->items().last().isEnabled);
        panel.expectRows({QStringLiteral("sendTemplate")},
                         {QStringLiteral("commandTemplate"), QStringLiteral("dataType"), QStringLiteral("byteOrder"),
                          QStringLiteral("sendValueExpression"), QStringLiteral("frameHeader"), QStringLiteral("frameTail"),
                          QStringLiteral("transmitFormat")});
        auto *templates = panel.editor.rows.value(QStringLiteral("sendTemplate")).second->findChild<LumoraQt::ComboBox *>();
        QVERIFY(templates);
        QCOMPARE(selectedValue(templates), QStringLiteral("t1"));
        QVERIFY(templates->isEnabled());
        QCOMPARE(modified.count(), 0);
    }

    void aFixedSizeTemplateFieldIsAValueSlot_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("expression");
        QTest::newRow("uint16 field") << "a" << true;
        QTest::newRow("text field") << "tag" << false;
    }
    void aFixedSizeTemplateFieldIsAValueSlot()
    {
        QFETCH(QString, field);
        RowRulesPanel &panel = m_shared.get();
        panel.project.frameTemplates = frameTemplates();
        panel.show(QStringLiteral("LineEdit"), QJsonObject{{"commandMode", "HEX"},
                                                          {"sendFrameTemplateId", "t1"},
                                                          {"sendFrameField", field},
                                                          {"dataType", "ASCII"}});
        QCOMPARE(selectedValue(panel.rowField<LumoraQt::ComboBox>(QStringLiteral("sendFrameField"))), field);
        QTEST(panel.shown(QStringLiteral("sendValueExpression")), "expression");
    }

    void sendFieldRowNeedsATemplateWithFields()
    {
        RowRulesPanel &panel = m_shared.get();
        panel.project.frameTemplates = frameTemplates();
        panel.show(QStringLiteral("LineEdit"), QJsonObject{{"commandMode", "HEX"}});
        QVERIFY(panel.hidden(QStringLiteral("sendFrameField")));
        auto *templates = panel.editor.rows.value(QStringLiteral("sendTemplate")).second->findChild<LumoraQt::ComboBox *>();
        QCOMPARE(itemTexts(templates), (QStringList{QStringLiteral("独立配置"), QStringLiteral("Frame")}));
        QVERIFY(panel.shown(QStringLiteral("frameHeader")));

        RowRulesPanel &text = m_shared.get();
        text.project.frameTemplates = frameTemplates();
        text.show(QStringLiteral("LineEdit"), QJsonObject{{"commandMode", "文本"}, {"sendFrameField", "a"}});
        QVERIFY(text.hidden(QStringLiteral("sendFrameField")));
        QVERIFY(text.shown(QStringLiteral("commandTemplate")));
    }
};

TMSL_TEST_MAIN(TestRulesSend)
#include "tst_rules_send.moc"
