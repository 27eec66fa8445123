// The send configuration dialog: title, size and rows per send mode, the target and setting rows,
// the properties it hands back, the check on OK and its life beside the item it edits.
#include "designer/frames/frame_template_editor.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/frame_sequence_editor.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/frame_field_inputs_editor.h"
#include "kit/view/item_views.h"
#include "kit/edit/line_edit.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/text_edit.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/spin/spin_box.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "widgets/frames/frame_bytes_view.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Exercises the send dialog on a PushButton item: which rows a send mode builds, what changes()
// and draft() hold after edits, and how OK, cancel and closing end it. Tests of rows and results
// build the dialog hidden through openWith, and find its controls by object name with child. Tests
// of OK, cancel and closing go through openFrameTemplateEditor in a shown window, where a callback
// receives the result. changes() holds the keys to write back, and draft() shows how the send
// reads with them applied.
QJsonObject tempFieldTemplate(const QString &name)
{
    const QJsonObject config{{"header", "AA"},
                             {"fields", QJsonArray{QJsonArray{"temp", 0, 2, "uint16", "大端(BE)"}}}};
    return QJsonObject{{"name", name}, {"parser", "hex"}, {"parserConfig", config}};
}

// Connection cards for every send kind, each named by the sends that use it.
Project sendProject(const QJsonObject &frameTemplates = {})
{
    // Two TCP clients are needed: a text send that stores no target then has more than one match,
    // which the "ambiguous target" row relies on. The serial and S7 cards give the other kinds a
    // target.
    Project project = projectOf(QJsonArray{tcpClient("tcp1"), tcpClient("tcp2"),
                                           cardNode("ser1", "SerialConfigCard", QJsonObject{{"defaultParser", "modbus"}}),
                                           cardNode("s7a", "S7ConfigCard")});
    project.frameTemplates = frameTemplates;
    return project;
}

// Passing this to sendProject gives the project a template, and with it a HEX send offers the
// template choice and the sequence page. Tests that leave it out get neither.
const QJsonObject kEditorTemplates{{"tplA", tempFieldTemplate("Alpha")}};

// The rows carry the same three keys that the dialog writes for an input, so a list made here can
// be compared directly with commandInputs in the result.
QJsonArray inputRows(const QList<QPair<QString, QString>> &rows)
{
    QJsonArray list;
    for (const auto &[inputId, variable] : rows)
        list.append(QJsonObject{{"inputId", inputId}, {"variable", variable}, {"dataType", "uint16"}});
    return list;
}

// Keeps the item and its dialog together. The dialog deletes itself when closed, hence the
// QPointer. The destructor body runs before the members are destroyed, so a dialog still open goes
// before the item, and deleting null does nothing.
struct Opened {
    std::unique_ptr<CanvasItem> item;
    QPointer<FrameTemplateEditor> dialog;

    Opened() = default;
    Opened(Opened &&) = default;
    ~Opened() { delete dialog.data(); }
    FrameTemplateEditor *operator->() const { return dialog.data(); }
};

// Only the given properties are stored; the others read as the type's defaults.
std::unique_ptr<CanvasItem> pushButton(const QJsonObject &properties)
{
    // Stops a debug build at once if the type is not registered, as the defaults for properties
    // that are not stored come from it.
    Q_ASSERT(WidgetRegistry::instance().find(QStringLiteral("PushButton")));
    return std::make_unique<CanvasItem>(QStringLiteral("PushButton"), properties, QStringLiteral("btn1"),
                                        QDir::currentPath());
}

Opened openWith(const QJsonObject &overrides, const Project &project = sendProject(),
                QList<CanPreviewSource> sources = {})
{
    // The default project is a temporary that ends with the calling statement, while the dialog
    // lives on in the result. Nothing in the dialog may refer to that project later.
    Opened opened;
    opened.item = pushButton(overrides);
    // The dialog is built without a parent and is not shown here, so isVisible() would be false
    // for each control. That is why shown() asks isHidden().
    opened.dialog = new FrameTemplateEditor(*opened.item, project, std::move(sources), {}, true, nullptr);
    return opened;
}

// Gives null when no child has both this name and this type. With QWidget as the type it tests
// whether a row was built at all.
template<typename Control>
Control *child(const FrameTemplateEditor *dialog, const QString &name)
{
    return dialog->findChild<Control *>(name);
}

// True for a control that has not been hidden itself, even in a dialog that is not on screen. A
// hidden parent does not count, so tests pass the parent where a row hides as a whole. Null counts
// as not shown.
bool shown(const QWidget *widget)
{
    return widget && !widget->isHidden();
}

// Every named control of the dialog outside the sequence page with what it shows, in a stable order.
QStringList namedControls(const FrameTemplateEditor *dialog)
{
    QStringList result;
    const QWidget *sequence = dialog->sequence();
    for (const QWidget *widget : dialog->findChildren<QWidget *>()) {
        // Skips unnamed widgets and the helpers Qt names itself. The sequence page is skipped too,
        // because one of the two compared dialogs opened on a sequence with a frame and the other
        // on an empty one.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"))
            || (sequence && (widget == sequence || sequence->isAncestorOf(widget))))
            continue;
        QString value;
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            value = edit->text();
        else if (const auto *box = qobject_cast<const QComboBox *>(widget))
            value = box->currentText();
        else if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
            value = text->toPlainText();
        else if (const auto *segments = qobject_cast<const LumoraQt::SegmentedWidget *>(widget))
            value = segments->currentItem();
        else if (const auto *label = qobject_cast<const QLabel *>(widget))
            value = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            value = button->text();
        // isVisibleTo tells whether the control would be visible if the dialog were shown, so it
        // also notices a hidden parent within the dialog. The comparison therefore covers name,
        // class, content, visibility and enabled state.
        result.append(QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(widget->objectName(), QLatin1String(widget->metaObject()->className()), value)
                          .arg(widget->isVisibleTo(dialog))
                          .arg(widget->isEnabled()));
    }
    // Children are found in the order they were attached, which may differ when rows are built
    // later. Sorting takes that out of the comparison, and rowOrder checks the visible order
    // separately.
    result.sort();
    return result;
}

// The dialog's rows from top to bottom, by object name.
QStringList rowOrder(const FrameTemplateEditor *dialog)
{
    QStringList names;
    // Layout items without a widget, such as stretches, are passed over. A row without an object
    // name adds an empty string and so still counts towards the order.
    for (int index = 0; index < dialog->viewLayout()->count(); ++index) {
        if (const QWidget *row = dialog->viewLayout()->itemAt(index)->widget())
            names.append(row->objectName());
    }
    return names;
}

// The signal text writes the message id as 100, and the test that uses it stores 0x100 as canId.
// The two must meet for the dialog to work on signal names.
QList<CanPreviewSource> speedModeSources()
{
    CanPreviewSource source;
    source.cardId = QStringLiteral("can1");
    source.signalSet = CanSignalSet::build(nullptr, QStringLiteral("100 speed : 0|8@1+ (1,0) [0|255] \"\"\n"
                                                                   "100 mode : 8|8@1+ (1,0) [0|255] \"\"\n"));
    return {source};
}

} // namespace

// The tests share no state: each builds its own items and project, so a dialog that fails halfway
// cannot affect the next row.
class FrameTemplateEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modeDecidesTitleSizeAndRows_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // These rows are common to the Modbus cases, and an unknown mode gets them too.
        const QStringList modbusRows{"sendConfigurationConnection", "modbusSlaveEditor", "modbusAddressEditor",
                                     "frameTemplate_mbValue"};
        // Function 16 writes a list of registers. It therefore gets the register order row and a
        // taller dialog, and the bit rows are not built.
        QTest::newRow("Modbus 16")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}} << "Modbus 写入列表"
            << QSize(760, 740) << modbusRows + QStringList{"frameTemplate_mbRegOrder"}
            << QStringList{"modbusBitEditor", "frameTemplate_mbBitAction", "frameTemplateExpression"};
        QTest::newRow("Modbus 06")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}} << "Modbus 操作配置"
            << QSize(620, 510) << modbusRows + QStringList{"modbusBitEditor", "frameTemplate_mbBitAction"}
            << QStringList{"frameTemplate_mbRegOrder"};
        // A function text that matches nothing is treated as 06, down to the bit row, so an odd
        // stored value still opens a usable dialog.
        QTest::newRow("Modbus unknown function counts as 06")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "写点什么"}} << "Modbus 操作配置" << QSize(620, 510)
            << modbusRows + QStringList{"modbusBitEditor"} << QStringList();
        QTest::newRow("Modbus 03 has no bit row")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "03 读保持寄存器"}} << "Modbus 操作配置"
            << QSize(620, 510) << modbusRows << QStringList{"modbusBitEditor", "frameTemplate_mbBitAction"};
        // An unknown mode gets a title of its own and the common Modbus rows. It gets no bit row
        // although the stored function is 06, so the mode decides before the function does.
        QTest::newRow("unknown mode") << QJsonObject{{"commandMode", "Telex"}, {"mbFunc", "06 写单寄存器"}}
                                      << "发送配置" << QSize(620, 510) << modbusRows
                                      << QStringList{"frameTemplateExpression", "modbusBitEditor"};
        QTest::newRow("text") << QJsonObject{{"commandMode", "文本"}} << "文本模板" << QSize(1070, 680)
                              << QStringList{"frameTemplate_command", "frameTemplateExpression", "frameTemplatePreview",
                                             "sendConfigurationTarget"}
                              << QStringList{"sendConfigurationConnection", "sendConfigurationEndpoint",
                                             "writeDevicePoint", "sendFramePayloadMode", "frameTemplate_dataType"};
        QTest::newRow("JSON") << QJsonObject{{"commandMode", "JSON"}} << "JSON 模板" << QSize(1070, 680)
                              << QStringList{"frameTemplate_command", "frameTemplateExpression"}
                              << QStringList{"sendConfigurationConnection", "sendFramePayloadMode"};
        // The default project has no frame templates, so the switch between one frame and a
        // sequence is not built, while the payload row is.
        QTest::newRow("HEX without templates")
            << QJsonObject{{"commandMode", "HEX"}} << "HEX 帧格式" << QSize(1070, 765)
            << QStringList{"frameTemplate_dataType", "sendFramePayloadMode", "frameTemplate_frameHeader",
                           "frameTemplate_frameTail", "copyFrameHex"}
            << QStringList{"sendTemplateSequenceMode", "sendConfigurationConnection"};
        // No CAN source is passed, so there are no signal names and the send is edited as raw
        // bytes. Compare the 710 high dialog here with the 680 in signal mode.
        QTest::newRow("CAN raw") << QJsonObject{{"commandMode", "CAN"}, {"canId", "0x100"}} << "CAN 帧格式"
                                 << QSize(1070, 710)
                                 << QStringList{"frameTemplate_dataType", "sendFramePayloadMode", "copyFrameHex"}
                                 << QStringList{"sendTemplateSequenceMode", "frameTemplate_frameHeader"};
        QTest::newRow("S7") << QJsonObject{{"commandMode", "S7"}} << "S7 写入配置" << QSize(620, 510)
                            << QStringList{"sendConfigurationConnection", "s7WriteAddress", "s7WriteDataType"}
                            << QStringList{"sendConfigurationEndpoint", "modbusSlaveEditor", "frameTemplateExpression"};
    }

    void modeDecidesTitleSizeAndRows()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);

        Opened dialog = openWith(properties);
        QCOMPARE(dialog->objectName(), QStringLiteral("frameTemplateEditor"));
        // The dialog frees itself on close. Code that holds it past that point needs a guarded
        // pointer, as Opened has.
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->titleLabel()->text(), title);
        QCOMPARE(dialog->preferredSize(), size);
        // Present means that the row was built, whether or not it is hidden at the moment. Absent
        // is stricter than hidden: the control must not exist at all.
        for (const QString &name : present)
            QVERIFY2(child<QWidget>(dialog.dialog, name), qPrintable(name));
        for (const QString &name : absent)
            QVERIFY2(!child<QWidget>(dialog.dialog, name), qPrintable(name));
    }

    void hexWithProjectTemplatesOffersTemplatesAndSequence()
    {
        Opened dialog = openWith({{"commandMode", "HEX"}}, sendProject(kEditorTemplates));
        QVERIFY(shown(child<QWidget>(dialog.dialog, "sendTemplateSequenceMode")));
        QVERIFY(shown(child<QWidget>(dialog.dialog, "sendConfigurationFrameTemplate")));
        QVERIFY(dialog->sequence());
        // Page 0 is the raw frame and page 1 the template's fields, as
        // payloadChoiceFollowsTheTemplate shows. The sequence takes the page that is left.
        QCOMPARE(dialog->pageStack()->count(), 3);
    }

    void canWithSignalsWorksOnSignalNames()
    {
        Opened dialog = openWith({{"commandMode", "CAN"}, {"canId", "0x100"}, {"command", "speed=3"}}, sendProject(),
                                 speedModeSources());
        // The names come in the order in which the signal text defines them.
        QCOMPARE(dialog->signalList(), (QStringList{"speed", "mode"}));
        QCOMPARE(dialog->preferredSize(), QSize(1070, 680));
        QVERIFY(!child<QWidget>(dialog.dialog, "sendConfigurationFrameTemplate"));
        QVERIFY(!child<QWidget>(dialog.dialog, "sendFramePayloadMode"));
        QVERIFY(!child<QWidget>(dialog.dialog, "copyFrameHex"));
        // The command box is built but its row is hidden, since the large pane takes over its
        // content. A second visible editor for the same property could disagree with it.
        QVERIFY(!shown(child<QWidget>(dialog.dialog, "frameTemplate_command")->parentWidget()));
        // Without inputs the pane edits the assignments, stored under "command".
        QCOMPARE(dialog->templateText(), QStringLiteral("speed=3"));
        // The text of the pane goes to command, so the template must be the bare {value} that
        // stands for the command. Writing speed=3 to both would leave the command without a place
        // in the template.
        const QJsonObject changes = dialog->changes();
        QCOMPARE(changes.value("command").toString(), QStringLiteral("speed=3"));
        QCOMPARE(changes.value("commandTemplate").toString(), QStringLiteral("{value}"));
    }

    void bitRowSwitchesBetweenBitActionAndInputs_data()
    {
        QTest::addColumn<QJsonValue>("storedBit");
        // An undefined value makes the test leave mbBit out of the properties. The other row
        // stores 20, past bit 15, the highest bit of a 16-bit register. Both must read as no bit
        // chosen.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("above 15") << QJsonValue(20);
    }

    void bitRowSwitchesBetweenBitActionAndInputs()
    {
        QFETCH(QJsonValue, storedBit);
        QJsonObject properties{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"commandTargetId", "ser1"}};
        if (!storedBit.isUndefined())
            properties.insert("mbBit", storedBit);
        Opened dialog = openWith(properties);
        auto *bit = child<LumoraQt::SpinBox>(dialog.dialog, "modbusBitEditor");
        QVERIFY(bit);
        // -1 stands for the whole register, and the spin box shows it in words instead of as a
        // number.
        QCOMPARE(bit->value(), -1);
        QCOMPARE(bit->text(), QStringLiteral("整个寄存器"));
        // The parent is the row that holds the control, and the row is what gets hidden, so the
        // checks ask the parent rather than the control.
        QWidget *bitAction = child<QWidget>(dialog.dialog, "frameTemplate_mbBitAction")->parentWidget();
        QWidget *value = child<QWidget>(dialog.dialog, "frameTemplate_mbValue")->parentWidget();
        QVERIFY(!shown(bitAction));
        QVERIFY(shown(dialog->inputs()));
        QVERIFY(shown(value));

        // A chosen bit is set by its bit action, so the inputs and the value row give way to it.
        // All three have to switch together, or the dialog would show settings that the send does
        // not use.
        bit->setValue(3);
        QVERIFY(shown(bitAction));
        QVERIFY(!shown(dialog->inputs()));
        QVERIFY(!shown(value));
        QCOMPARE(dialog->changes().value("mbBit"), QJsonValue(3));
        QVERIFY(dialog->writesModbusBit());

        bit->setValue(-1);
        QVERIFY(!shown(bitAction));
        QVERIFY(shown(dialog->inputs()));
        QVERIFY(shown(value));
        // Going back writes -1 instead of dropping the key. A key left out would let a stored 20
        // stand, or lose the fact that the user chose the whole register.
        QCOMPARE(dialog->changes().value("mbBit"), QJsonValue(-1));
    }

    void connectionChangeClearsTheSubChannelFirst()
    {
        Opened dialog = openWith({{"commandMode", "Modbus"},
                                  {"mbFunc", "06 写单寄存器"},
                                  {"commandTargetId", "tcp1"},
                                  {"commandEndpoint", "10.0.0.5:502"}});
        auto *connection = child<ConnectionSourceEdit>(dialog.dialog, "sendConfigurationConnection");
        auto *endpoint = child<LumoraQt::LineEdit>(dialog.dialog, "sendConfigurationEndpoint");
        QVERIFY(connection && endpoint);
        QCOMPARE(endpoint->text(), QStringLiteral("10.0.0.5:502"));
        QVERIFY(shown(endpoint));

        // Notes, at the moment the sub-channel text changes, whether the new connection has been
        // recorded already. It must not have been: in that order the draft would for a moment pair
        // the new connection with the old sub-channel.
        bool targetRecordedBeforeEndpoint = false;
        connect(endpoint, &QLineEdit::textChanged, this, [&] {
            targetRecordedBeforeEndpoint = dialog->changes().contains("commandTargetId");
        });
        // Picks an entry that is not current, so that setting it is a change. The check on the
        // count makes sure that index 1 exists.
        const int other = connection->currentIndex() == 0 ? 1 : 0;
        QVERIFY(connection->count() > 1);
        const QString otherId = connection->itemData(other).toString();
        connection->setCurrentIndex(other);
        QCOMPARE(endpoint->text(), QString());
        QVERIFY(!targetRecordedBeforeEndpoint);
        const QJsonObject changes = dialog->changes();
        QCOMPARE(changes.value("commandEndpoint").toString(), QString());
        QCOMPARE(changes.value("commandTargetId").toString(), otherId);
    }

    void slaveRowTakesZeroToTwoFortySeven()
    {
        Opened dialog = openWith({{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbSlave", "abc"}});
        auto *slave = child<LumoraQt::SpinBox>(dialog.dialog, "modbusSlaveEditor");
        // The stored "abc" is not a number and reads as 0, the lowest value the row takes. The
        // upper end, 247, is the highest slave address Modbus assigns.
        QCOMPARE(slave->value(), 0);
        QCOMPARE(slave->minimum(), 0);
        QCOMPARE(slave->maximum(), 247);
        slave->setValue(5);
        QCOMPARE(dialog->changes().value("mbSlave"), QJsonValue(5));
        // The edit shows in both views: changes() holds the new key, and draft() holds the stored
        // properties with that key laid over them.
        QCOMPARE(dialog->draft().value("mbSlave"), QJsonValue(5));
    }

    void s7SettingsMergeIntoTheStoredCommand()
    {
        // The S7 settings live in one object that is written back whole. The address, type and
        // period that are not being edited must be copied into it, or changing the value would
        // erase them.
        Opened dialog = openWith(
            {{"commandMode", "S7"}, {"s7Command", QJsonObject{{"address", "DB1.DBW2"}, {"dataType", "INT"}, {"period", 200}}}});
        auto *valueEdit = child<LumoraQt::LineEdit>(dialog.dialog, "s7WriteValue");
        QVERIFY(valueEdit);
        valueEdit->setText(QStringLiteral("12"));
        QCOMPARE(dialog->changes().value("s7Command").toObject(),
                 (QJsonObject{{"address", "DB1.DBW2"}, {"dataType", "INT"}, {"period", 200}, {"value", "12"}}));
        // The second edit builds on the first: the value 12 is still there next to the new
        // address, so edits are merged into the draft and not into the object as it was stored.
        child<LumoraQt::LineEdit>(dialog.dialog, "s7WriteAddress")->setText(QStringLiteral("DB1.DBW4"));
        QCOMPARE(dialog->changes().value("s7Command").toObject(),
                 (QJsonObject{{"address", "DB1.DBW4"}, {"dataType", "INT"}, {"period", 200}, {"value", "12"}}));
    }

    void missingS7TypeShowsAsReal()
    {
        Opened dialog = openWith({{"commandMode", "S7"}, {"s7Command", QJsonObject{{"address", "DB1.DBD0"}}}});
        auto *type = child<LumoraQt::ComboBox>(dialog.dialog, "s7WriteDataType");
        QCOMPARE(type->currentData().toString(), QStringLiteral("REAL"));
        // REAL is just what the row shows for a missing type. Opening the dialog must not count as
        // an edit, so s7Command stays out of the result.
        QVERIFY(!dialog->changes().contains("s7Command"));
    }

    // expected holds the keys the result must carry with their values; absent the keys it must not.
    void changesFollowStoredPropertiesAndActions_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("expected");
        QTest::addColumn<QStringList>("absent");

        const QJsonObject bitWrite{{"commandMode", "Modbus"},
                                   {"mbFunc", "06 写单寄存器"},
                                   {"commandTargetId", "ser1"},
                                   {"mbInputId", "edit1"}};
        // With a bit chosen the input list is not in use, so neither form of it is written. The
        // stored mbInputId then stays as it was, and is still there if the whole register is
        // chosen again.
        QTest::newRow("bit write keeps the single input") << bitWrite << "bit 3" << QJsonObject{{"mbBit", 3}}
                                                          << QStringList{"mbInputId", "commandInputs"};
        // The same send without a bit. Its one input is shown in the list, yet goes back under
        // mbInputId, the key it came from, and not as a list in commandInputs.
        QTest::newRow("Modbus single input") << bitWrite << "none" << QJsonObject{{"mbInputId", "edit1"}}
                                             << QStringList{"commandInputs", "mbBit"};
        QTest::newRow("S7 with one row") << QJsonObject{{"commandMode", "S7"}, {"s7InputId", "edit1"}} << "none"
                                         << QJsonObject{{"s7InputId", "edit1"}} << QStringList{"commandInputs"};
        // With nothing stored and nothing chosen, both input keys are left out rather than written
        // empty.
        QTest::newRow("S7 without an input writes nothing")
            << QJsonObject{{"commandMode", "S7"}} << "none" << QJsonObject() << QStringList{"s7InputId", "commandInputs"};

        const QJsonObject sequence{{"commandMode", "HEX"},
                                   {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", "tplA"}}}},
                                   {"commandInputs", inputRows({{"edit1", "speed"}})}};
        // The inputs stored next to the sequence belong to the single frame. They must not appear
        // in the result, so that the stored ones remain untouched. The frame gains an empty
        // binding list, as the sequence editor writes one for each frame.
        QTest::newRow("sequence writes only the sequence")
            << sequence << "none"
            << QJsonObject{{"sendFrameSequence",
                            QJsonArray{QJsonObject{{"sendFrameTemplateId", "tplA"}, {"sendFrameFieldBindings", QJsonArray()}}}}}
            << QStringList{"commandInputs", "commandTemplate", "sendUseTemplateFields"};
        // The empty array has to be written. If the key were left out, the stored sequence would
        // stay in force and the choice of a single frame would be lost.
        QTest::newRow("leaving a sequence ends it")
            << sequence << "single" << QJsonObject{{"sendFrameSequence", QJsonArray()}} << QStringList();

        const QJsonObject fields{{"commandMode", "HEX"},
                                 {"sendFrameTemplateId", "tplA"},
                                 {"sendUseTemplateFields", true},
                                 {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "temp"}, {"value", "5"}}}}};
        QTest::newRow("stored fields payload") << fields << "none" << QJsonObject{{"sendUseTemplateFields", true}}
                                               << QStringList{"commandTemplate", "commandInputs"};
        // The flag is written as false, because a missing key would leave the stored true in
        // place. The bindings are not written, so the stored ones survive the switch to raw.
        QTest::newRow("raw after a fields payload")
            << fields << "raw" << QJsonObject{{"sendUseTemplateFields", false}}
            << QStringList{"sendFrameFieldBindings"};

        // Neither the flag nor the list is stored, and nothing was entered, so opening and
        // accepting adds no keys.
        QTest::newRow("JSON without inputs") << QJsonObject{{"commandMode", "JSON"}} << "none" << QJsonObject()
                                             << QStringList{"commandInputs", "jsonUseInputs"};
        // A flag that is already stored is written back with its value, while the list still stays
        // out of the result.
        QTest::newRow("JSON with a stored false flag")
            << QJsonObject{{"commandMode", "JSON"}, {"jsonUseInputs", false}} << "none"
            << QJsonObject{{"jsonUseInputs", false}} << QStringList{"commandInputs"};
        // Emptying a list that was in use writes both keys: the empty array replaces the stored
        // rows, and the flag turns false because no inputs are left to use.
        QTest::newRow("JSON list emptied")
            << QJsonObject{{"commandMode", "JSON"}, {"jsonUseInputs", true}, {"commandInputs", inputRows({{"edit1", "t"}})}}
            << "clear inputs" << QJsonObject{{"commandInputs", QJsonArray()}, {"jsonUseInputs", false}} << QStringList();
        QTest::newRow("text with inputs")
            << QJsonObject{{"commandMode", "文本"}, {"commandInputs", inputRows({{"edit1", "speed"}})}} << "none"
            << QJsonObject{{"commandInputs", inputRows({{"edit1", "speed"}})}} << QStringList{"jsonUseInputs"};
    }

    void changesFollowStoredPropertiesAndActions()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, action);
        QFETCH(QJsonObject, expected);
        QFETCH(QStringList, absent);

        // Each row gets the project with tplA, so the sequence and field rows find their template.
        // For the other modes it makes no difference to the keys checked here.
        Opened dialog = openWith(properties, sendProject(kEditorTemplates));
        if (action == u"bit 3") {
            child<LumoraQt::SpinBox>(dialog.dialog, "modbusBitEditor")->setValue(3);
            // While a bit is written no new inputs may be asked for, as the list that would hold
            // them is not in use.
            QVERIFY(dialog->pendingInputs().isEmpty());
        } else if (action == u"single") {
            child<LumoraQt::SegmentedWidget>(dialog.dialog, "sendTemplateSequenceMode")->setCurrentItem("single");
        } else if (action == u"raw") {
            child<LumoraQt::SegmentedWidget>(dialog.dialog, "sendFramePayloadMode")->setCurrentItem("raw");
        } else if (action == u"clear inputs") {
            dialog->inputs()->useRows({});
        }
        const QJsonObject changes = dialog->changes();
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QVERIFY2(changes.value(it.key()) == it.value(), qPrintable(it.key()));
        for (const QString &key : absent)
            QVERIFY2(!changes.contains(key), qPrintable(key));
        // Whatever is going to be written must read the same in the draft, otherwise the preview
        // and the check on OK would judge another send than the one handed over.
        const QJsonObject draft = dialog->draft();
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            QCOMPARE(draft.value(it.key()), it.value());
    }

    void sequenceResultHoldsEditsAndSequenceOnly()
    {
        Opened dialog = openWith({{"commandMode", "HEX"},
                                  {"frameHeader", "AA"},
                                  {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", "tplA"}}}}},
                                 sendProject(kEditorTemplates));
        // A stored sequence with a frame decides the page on which the dialog opens.
        QCOMPARE(dialog->pageStack()->currentWidget(), dialog->sequence());
        child<LumoraQt::LineEdit>(dialog.dialog, "frameTemplate_frameHeader")->setText(QStringLiteral("AB"));
        // The comparison is exact, and QJsonObject gives its keys in sorted order. The edited
        // header and the sequence appear, and the inputs and template of the single frame do not,
        // though the dialog has rows for them.
        QCOMPARE(QStringList(dialog->changes().keys()), (QStringList{"frameHeader", "sendFrameSequence"}));
    }

    void leavingTheSequenceShowsTheSingleFrameAsOpened_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        const QJsonArray speed = inputRows({{"edit1", "speed"}});
        QTest::newRow("inputs and a template")
            << QJsonObject{{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}, {"commandInputs", speed},
                           {"commandTemplate", "AA {speed} 55"}, {"frameHeader", "AA"}, {"dataType", "uint16"}};
        QTest::newRow("nothing stored") << QJsonObject{{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}};
        QTest::newRow("a template chosen") << QJsonObject{{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplA"}};
        QTest::newRow("a fields payload")
            << QJsonObject{{"commandMode", "HEX"},
                           {"sendFrameTemplateId", "tplA"},
                           {"sendUseTemplateFields", true},
                           {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"field", "temp"}, {"value", "5"}}}}};
        QTest::newRow("a raw payload with inputs")
            << QJsonObject{{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplA"}, {"sendUseTemplateFields", false},
                           {"commandInputs", speed}, {"frameTail", "0D 0A"}};
    }

    // The single frame of a send opened on its sequence is the one a send without a sequence opens on.
    void leavingTheSequenceShowsTheSingleFrameAsOpened()
    {
        QFETCH(QJsonObject, properties);
        // This send holds the empty array from the start, which is what leaving a sequence writes.
        // Without it the two drafts could differ by that key although both stand for a single
        // frame.
        QJsonObject single = properties;
        single.insert("sendFrameSequence", QJsonArray());
        QJsonObject sequence = properties;
        sequence.insert("sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", "tplA"}}});

        Opened opened = openWith(single, sendProject(kEditorTemplates));
        Opened left = openWith(sequence, sendProject(kEditorTemplates));
        QCOMPARE(left->pageStack()->currentWidget(), left->sequence());
        // Leaving the sequence is what brings up the single frame in this dialog. From here on it
        // has to match the one that opened on it directly.
        child<LumoraQt::SegmentedWidget>(left.dialog, "sendTemplateSequenceMode")->setCurrentItem("single");

        // Compares first what is shown and written, then the controls and the row order. A control
        // that is set up just when the dialog opens, and not when the sequence is left, would show
        // up in one of these lists.
        QCOMPARE(left->pageStack()->currentIndex(), opened->pageStack()->currentIndex());
        QCOMPARE(left->changes(), opened->changes());
        QCOMPARE(left->draft(), opened->draft());
        QCOMPARE(left->templateText(), opened->templateText());
        QCOMPARE(left->fields(), opened->fields());
        // The input list must exist once the single frame is shown. The check comes first because
        // the next line calls through the pointer.
        QVERIFY(left->inputs());
        QCOMPARE(left->inputs()->toJson(), opened->inputs()->toJson());
        QCOMPARE(left->pendingInputs().keys(), opened->pendingInputs().keys());
        QCOMPARE(namedControls(left.dialog), namedControls(opened.dialog));
        QCOMPARE(rowOrder(left.dialog), rowOrder(opened.dialog));
    }

    void storedTemplateOrDefault_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("expected");
        const QJsonArray speed = inputRows({{"edit1", "speed"}});
        // No input is named value, so {value} counts as a template nobody typed, and the default
        // made from the inputs takes its place: speed={speed}.
        QTest::newRow("{value} without a value input")
            << QJsonObject{{"commandMode", "文本"}, {"commandInputs", speed}, {"commandTemplate", "{value}"}}
            << "speed={speed}";
        // Here an input really is named value, so the same text is a proper reference to it and
        // must be kept.
        QTest::newRow("{value} with a value input")
            << QJsonObject{{"commandMode", "文本"},
                           {"commandInputs", inputRows({{"edit1", "value"}})},
                           {"commandTemplate", "{value}"}}
            << "{value}";
        // With blanks around it the text is no longer exactly {value}, so it is taken as typed and
        // kept to the blank.
        QTest::newRow("blanks kept as typed")
            << QJsonObject{{"commandMode", "文本"}, {"commandInputs", speed}, {"commandTemplate", " {value} "}}
            << " {value} ";
        // A template of blanks alone counts as none. The HEX default puts bare placeholders in a
        // row, so one input gives {speed} without a name in front.
        QTest::newRow("blank stored template") << QJsonObject{{"commandMode", "HEX"}, {"commandInputs", speed},
                                                              {"commandTemplate", "  "}}
                                               << "{speed}";
        QTest::newRow("no inputs") << QJsonObject{{"commandMode", "文本"}} << "{value}";
    }

    void storedTemplateOrDefault()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, expected);
        Opened dialog = openWith(properties);
        QCOMPARE(dialog->templateText(), expected);
        // The text in the pane is also the one written, so a default that replaced the stored
        // template is saved with the send.
        QCOMPARE(dialog->changes().value("commandTemplate").toString(), expected);
    }

    void okShowsTheFirstProblemAndStaysOpen_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("problem");

        QTest::newRow("empty sequence") << QJsonObject{{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}}
                                        << "sequence" << "请添加至少一个发送帧模板";
        // The address, type and value are all filled in, so the read-only area is the one thing
        // left to refuse. The target is set for the same reason: a missing one could raise its own
        // problem first.
        QTest::newRow("S7 input area")
            << QJsonObject{{"commandMode", "S7"},
                           {"commandTargetId", "s7a"},
                           {"s7Command", QJsonObject{{"address", "IB0"}, {"dataType", "BYTE"}, {"value", "1"}}}}
            << "none" << "S7 输入区 I 只读，请选择 DB、M 或 Q 写入";
        QTest::newRow("S7 without address") << QJsonObject{{"commandMode", "S7"}, {"commandTargetId", "s7a"}}
                                            << "none" << "请填写 S7 地址和数据类型";
        // The variable x is in use when the dialog opens. The test then clears the list, which
        // leaves {x} in the template with nothing to fill it.
        const QJsonObject removed{{"commandMode", "文本"},
                                  {"commandTargetId", "tcp1"},
                                  {"commandInputs", inputRows({{"edit1", "x"}})},
                                  {"commandTemplate", "X={x};"},
                                  {"command", "abc"}};
        QTest::newRow("removed variable") << removed << "clear inputs" << "发送模板仍引用已移除的变量 {x}";
        // Differs from the row above in the missing command alone. Without inputs and without a
        // command the leftover {x} does not block OK, so the expected problem is empty.
        QJsonObject withoutCommand = removed;
        withoutCommand.remove("command");
        QTest::newRow("removed variable without command") << withoutCommand << "clear inputs" << QString();
        // No target is stored and the project has two TCP clients, so the dialog cannot choose
        // between them and must say so.
        QTest::newRow("ambiguous target") << QJsonObject{{"commandMode", "文本"}} << "none"
                                          << "有多个匹配的发送连接，请选择目标连接或明确启用广播";
        QTest::newRow("fine") << QJsonObject{{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}} << "none"
                              << QString();
    }

    void okShowsTheFirstProblemAndStaysOpen()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, action);
        QFETCH(QString, problem);

        const std::unique_ptr<CanvasItem> item = pushButton(properties);
        // The window has to be shown, as the test asks whether the dialog and its error text are
        // really visible. It is declared after the item and so is destroyed before it, together
        // with a dialog still open.
        QWidget window;
        window.resize(1200, 900);
        window.show();
        int accepted = 0;
        openFrameTemplateEditor(*item, sendProject(kEditorTemplates), {}, {}, true, &window,
                                [&](const QJsonObject &, const PendingCommandInputs &) { ++accepted; });
        // Guarded, because an accepted dialog deletes itself. The pointer turning null is how the
        // test sees that it has closed.
        QPointer<FrameTemplateEditor> dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        if (action == u"sequence")
            dialog->findChild<LumoraQt::SegmentedWidget *>("sendTemplateSequenceMode")->setCurrentItem("sequence");
        else if (action == u"clear inputs")
            dialog->inputs()->useRows({});

        QVERIFY(acceptDialog(dialog));
        // An empty problem means that OK must succeed. The deletion comes with a later event,
        // hence the wait, and the test returns because the lines below need a live dialog.
        if (problem.isEmpty()) {
            QTRY_VERIFY(!dialog);
            QCOMPARE(accepted, 1);
            return;
        }
        // A refused OK shows its reason, leaves the dialog open and does not call back.
        QCOMPARE(dialog->errorText()->text(), problem);
        QVERIFY(dialog->errorText()->isVisible());
        QVERIFY(dialog->isVisible());
        QCOMPARE(accepted, 0);
        // Cancelling after a refused OK must not deliver the result either, so the count is
        // checked once more when the dialog has gone.
        QVERIFY(cancelDialog(dialog));
        QTRY_VERIFY(!dialog);
        QCOMPARE(accepted, 0);
    }

    void okHandsOverChangesAfterTheItemWent()
    {
        std::unique_ptr<CanvasItem> item = pushButton({{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}});
        QWidget window;
        window.resize(1200, 900);
        window.show();
        // Stands in for the object that the callback would write to. The callback looks at the
        // guard, not the plain pointer, so it can tell that the object has been deleted.
        auto *propertyEditor = new QObject;
        QPointer<QObject> editorGuard = propertyEditor;
        QList<QJsonObject> results;
        openFrameTemplateEditor(*item, sendProject(), {}, {}, true, &window,
                                [&results, editorGuard](const QJsonObject &changes, const PendingCommandInputs &) {
                                    if (editorGuard)
                                        results.append(changes);
                                });
        QPointer<FrameTemplateEditor> dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
        QVERIFY(dialog);
        // The item goes while the dialog is open. From here on the edits and OK must rely on what
        // the dialog took over at the start and not reach back to the item.
        item.reset();
        dialog->findChild<LumoraQt::LineEdit *>("frameTemplate_frameHeader")->setText(QStringLiteral("55 AA"));
        // With the receiver deleted, a callback that still arrives finds the guard null and adds
        // nothing, so the list stays empty although OK succeeds.
        delete propertyEditor;
        QVERIFY(acceptDialog(dialog));
        QTRY_VERIFY(!dialog);
        QVERIFY(results.isEmpty());

        // The same with the editor alive: the result arrives once.
        item = pushButton({{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}});
        openFrameTemplateEditor(*item, sendProject(), {}, {}, true, &window,
                                [&results](const QJsonObject &changes, const PendingCommandInputs &) {
                                    results.append(changes);
                                });
        dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
        item.reset();
        dialog->findChild<LumoraQt::LineEdit *>("frameTemplate_frameHeader")->setText(QStringLiteral("55 AA"));
        QVERIFY(acceptDialog(dialog));
        QTRY_VERIFY(!dialog);
        // Exactly one result, and it carries the header typed after the item was deleted.
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().value("frameHeader").toString(), QStringLiteral("55 AA"));
    }

    void cancelAndCloseWriteNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("close") << "close";
        QTest::newRow("parent window deleted") << "parent";
    }

    void cancelAndCloseWriteNothing()
    {
        QFETCH(QString, how);
        std::unique_ptr<CanvasItem> item = pushButton({{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}});
        // On the heap because one row deletes the window itself, while the dialog is still open in
        // it.
        auto *window = new QWidget;
        window->resize(1200, 900);
        window->show();
        int calls = 0;
        openFrameTemplateEditor(*item, sendProject(), {}, {}, true, window,
                                [&calls](const QJsonObject &, const PendingCommandInputs &) { ++calls; });
        QPointer<FrameTemplateEditor> dialog = window->findChild<FrameTemplateEditor *>("frameTemplateEditor");
        QVERIFY(dialog);
        // Each way of closing is tried without the item, so none of them may touch it.
        item.reset();
        auto *slave = dialog->findChild<LumoraQt::SpinBox *>("modbusSlaveEditor");
        // Makes an unsaved change. Without it, a missing callback could also mean that there was
        // nothing to write.
        slave->setValue(9);
        // A focused row inside the dialog moves the focus while the dialog goes.
        requestWindowActivation(window);
        slave->setFocus();
        // The focus may sit on the line edit inside the spin box, so a focus widget within it
        // counts as well. The wait is needed because activating a window takes some events.
        QTRY_VERIFY(QApplication::focusWidget() == slave || slave->isAncestorOf(QApplication::focusWidget()));
        if (how == u"cancel")
            QVERIFY(cancelDialog(dialog));
        else if (how == u"close")
            dialog->close();
        else
            delete window;
        // Covers all three ways: cancel and close delete the dialog a little later, and deleting
        // the window takes the dialog along at once.
        QTRY_VERIFY(!dialog);
        QCOMPARE(calls, 0);
        // In the "parent" row the window has already been deleted above, and a second delete would
        // be undefined behaviour.
        if (how != u"parent")
            delete window;
    }

    void choosingAPointHidesTheTargetRows()
    {
        Project project = sendProject();
        // Both points read the same register and differ in their access alone, so whatever
        // separates them in the dialog comes from mbAccess.
        const QJsonObject modbusBinding{{"parseMode", "Modbus"}, {"sourceCardId", "ser1"},
                                        {"mbArea", "保持寄存器"},  {"mbRegIndex", 3}};
        QJsonObject readOnly = modbusBinding;
        readOnly.insert("mbAccess", "R");
        QJsonObject writable = modbusBinding;
        writable.insert("mbAccess", "RW");
        project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "speed"}, {"binding", writable}},
                                                          QJsonObject{{"name", "state"}, {"binding", readOnly}}}}};
        Opened dialog = openWith({{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"commandTargetId", "ser1"}},
                                 project);
        auto *points = child<LumoraQt::ComboBox>(dialog.dialog, "writeDevicePoint");
        QWidget *targetRows = child<QWidget>(dialog.dialog, "sendConfigurationConnection")->parentWidget();
        // Two entries for two points, yet one of them is the choice of no point at index 0. The
        // read-only state is not offered, which leaves speed at index 1.
        QCOMPARE(points->count(), 2);
        QVERIFY(shown(targetRows));

        // A point brings its own connection and register, so the rows that set the target by hand
        // are hidden and the target line starts with the name of the point.
        points->setCurrentIndex(1);
        QCOMPARE(dialog->changes().value("mbWritePoint").toString(), QStringLiteral("speed"));
        QVERIFY(!shown(targetRows));
        QVERIFY(child<QLabel>(dialog.dialog, "sendConfigurationTarget")->text().startsWith(QStringLiteral("speed · ")));
        // Index 0 clears the point again, and the rows for a target set by hand come back.
        points->setCurrentIndex(0);
        QCOMPARE(dialog->changes().value("mbWritePoint").toString(), QString());
        QVERIFY(shown(targetRows));

        // A stored point that cannot be written says why in the target line and blocks OK.
        Opened stored = openWith({{"commandMode", "Modbus"},
                                  {"mbFunc", "06 写单寄存器"},
                                  {"commandTargetId", "ser1"},
                                  {"mbWritePoint", "state"}},
                                 project);
        const QString target = child<QLabel>(stored.dialog, "sendConfigurationTarget")->text();
        QVERIFY2(target.contains(QStringLiteral("该数据点为只读")), qPrintable(target));
        // The preview stays empty, as no frame may be shown for a point that cannot be written.
        QCOMPARE(child<LumoraQt::PlainTextEdit>(stored.dialog, "frameTemplatePreview")->toPlainText(), QString());
    }

    void payloadChoiceFollowsTheTemplate_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<int>("page");

        const QJsonObject withTemplate{{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}, {"sendFrameTemplateId", "tplA"}};
        // A template is chosen and nothing has been typed for a raw frame, so the dialog starts on
        // the fields, page 1.
        QTest::newRow("nothing typed fills fields") << withTemplate << "fields" << false << 1;
        // The next three sends each add one thing that belongs to a raw frame: a command, a typed
        // template or inputs. Any one of them keeps the payload raw, so that stored work is not
        // hidden, and the hint appears.
        QJsonObject command = withTemplate;
        command.insert("command", "01");
        QTest::newRow("a command stays raw") << command << "raw" << true << 0;
        QJsonObject typed = withTemplate;
        typed.insert("commandTemplate", "AA {value}");
        QTest::newRow("a typed template stays raw") << typed << "raw" << true << 0;
        QJsonObject inputs = withTemplate;
        inputs.insert("commandInputs", inputRows({{"edit1", "speed"}}));
        QTest::newRow("inputs stay raw") << inputs << "raw" << true << 0;
        // Without a template there are no fields to fill, so raw is the one possibility and the
        // hint has nothing to point to.
        QTest::newRow("no template") << QJsonObject{{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}} << "raw"
                                     << false << 0;
    }

    void payloadChoiceFollowsTheTemplate()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, payload);
        QFETCH(bool, hint);
        QFETCH(int, page);

        Opened dialog = openWith(properties, sendProject(kEditorTemplates));
        auto *payloadSwitch = child<LumoraQt::SegmentedWidget>(dialog.dialog, "sendFramePayloadMode");
        QCOMPARE(payloadSwitch->currentItem(), payload);
        // The switch on screen and the state used for writing must agree.
        QCOMPARE(dialog->usesMappedFields(), payload == u"fields");
        QCOMPARE(shown(child<QWidget>(dialog.dialog, "sendTemplateHint")), hint);
        QCOMPARE(dialog->pageStack()->currentIndex(), page);
        // An automatic raw choice writes nothing; fields are written as the payload in use.
        const QJsonObject changes = dialog->changes();
        if (payload == u"fields")
            QCOMPARE(changes.value("sendUseTemplateFields"), QJsonValue(true));
        else
            QVERIFY(!changes.contains("sendUseTemplateFields"));
    }

    void standAloneConfigurationDisablesFields_data()
    {
        QTest::addColumn<bool>("userChoseFields");
        QTest::newRow("automatic choice") << false;
        QTest::newRow("fields chosen by the user") << true;
    }

    void standAloneConfigurationDisablesFields()
    {
        QFETCH(bool, userChoseFields);
        Opened dialog = openWith({{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}, {"sendFrameTemplateId", "tplA"}},
                                 sendProject(kEditorTemplates));
        auto *payloadSwitch = child<LumoraQt::SegmentedWidget>(dialog.dialog, "sendFramePayloadMode");
        QVERIFY(payloadSwitch->item("fields")->isEnabled());
        // The fields are already current by the automatic choice, and setting them again would be
        // no change. Going to raw and back makes it the user's own choice.
        if (userChoseFields) {
            payloadSwitch->setCurrentItem("raw");
            payloadSwitch->setCurrentItem("fields");
        }
        auto *choice = child<LumoraQt::ComboBox>(dialog.dialog, "sendConfigurationFrameTemplate");
        // The entry whose data is the empty id stands for no template.
        choice->setCurrentIndex(choice->findData(QString()));
        QCOMPARE(dialog->changes().value("sendFrameTemplateId").toString(), QString());
        QVERIFY(!payloadSwitch->item("fields")->isEnabled());
        // Without a choice of the user's the payload turns raw; the user's "fields" stays shown
        // until the user leaves it.
        QCOMPARE(payloadSwitch->currentItem(), userChoseFields ? QStringLiteral("fields") : QStringLiteral("raw"));
        QCOMPARE(shown(payloadSwitch), userChoseFields);
        QCOMPARE(dialog->pageStack()->currentIndex(), userChoseFields ? 1 : 0);
        if (userChoseFields) {
            // Once the user leaves the fields, there is no longer a reason to keep the switch on
            // screen. The raw choice was made by hand and is therefore written as false, while the
            // automatic one in the other branch writes nothing.
            payloadSwitch->setCurrentItem("raw");
            dialog->refreshFieldChoices();
            QVERIFY(!shown(payloadSwitch));
            QCOMPARE(dialog->changes().value("sendUseTemplateFields"), QJsonValue(false));
        } else {
            QVERIFY(!dialog->changes().contains("sendUseTemplateFields"));
        }
    }

    void jsonOffersTheStoredInputListOnce()
    {
        Opened dialog = openWith({{"commandMode", "JSON"},
                                  {"commandTargetId", "tcp1"},
                                  {"commandInputs", inputRows({{"edit1", "t"}, {"edit2", "h"}})}});
        // The list is stored but the flag is not, so the rows are not taken over silently. The
        // dialog starts without inputs and offers the stored list by a button.
        QVERIFY(dialog->inputs()->rows().isEmpty());
        auto *reuse = child<QAbstractButton>(dialog.dialog, "reuseCommandInputs");
        QVERIFY(shown(reuse));
        QCOMPARE(reuse->text(), QStringLiteral("沿用已有输入列表"));
        reuse->click();
        // After one click the offer is used up. The two rows are now in the list, the flag is
        // written as true, and the template at its default follows with one member for each input.
        QVERIFY(!shown(reuse));
        QCOMPARE(dialog->inputs()->rows().size(), 2);
        QCOMPARE(dialog->changes().value("jsonUseInputs"), QJsonValue(true));
        QCOMPARE(dialog->templateText(), QStringLiteral("{\"t\":{t},\"h\":{h}}"));

        Opened using_ = openWith({{"commandMode", "JSON"},
                                  {"jsonUseInputs", true},
                                  {"commandInputs", inputRows({{"edit1", "t"}})}});
        // Here the flag is already set, so the stored list is in use from the start and the button
        // is not built.
        QVERIFY(!child<QWidget>(using_.dialog, "reuseCommandInputs"));
    }

    void firstInputTakesOverTheValueToken()
    {
        Opened dialog = openWith({{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}, {"commandTemplate", "AA {value} 55"}});
        QCOMPARE(dialog->templateText(), QStringLiteral("AA {value} 55"));
        CommandEncoder::CommandInput speed;
        speed.inputId = QStringLiteral("edit1");
        speed.variable = QStringLiteral("speed");
        speed.dataType = QStringLiteral("uint16");
        // The first input takes the place of the typed value: {value} becomes {speed}, and the
        // fixed bytes AA and 55 around it stay as typed. Without the swap the template would name
        // a variable that no input has.
        dialog->inputs()->useRows({speed});
        QCOMPARE(dialog->templateText(), QStringLiteral("AA {speed} 55"));
        QCOMPARE(dialog->changes().value("commandTemplate").toString(), QStringLiteral("AA {speed} 55"));

        // A template still at its default follows the input list instead.
        Opened fresh = openWith({{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}});
        QCOMPARE(fresh->templateText(), QStringLiteral("{value}"));
        // Both inputs start as copies of speed, and b gets an id of its own so that the two rows
        // name different inputs.
        CommandEncoder::CommandInput a = speed;
        a.variable = QStringLiteral("a");
        CommandEncoder::CommandInput b = speed;
        b.inputId = QStringLiteral("edit2");
        b.variable = QStringLiteral("b");
        // The text was the plain default {value}, so it is made anew from the list. HEX joins its
        // placeholders by a blank, which gives {a} {b} for the two rows.
        fresh->inputs()->useRows({a, b});
        QCOMPARE(fresh->templateText(), QStringLiteral("{a} {b}"));
    }

    void previewShowsTargetAndBytes()
    {
        Opened dialog = openWith({{"commandMode", "HEX"},
                                  {"commandTargetId", "tcp1"},
                                  {"frameHeader", "AA"},
                                  {"command", "05"},
                                  {"commandTemplate", "01 {value}"}});
        QCOMPARE(child<QLabel>(dialog.dialog, "sendConfigurationTarget")->text(), QStringLiteral("目标连接 tcp1"));
        auto *bytes = dialog->findChild<FrameBytesView *>();
        QVERIFY(bytes);
        // The header AA comes first, then 01 from the template, then the command 05 in place of
        // {value}: three bytes, as the size label says.
        QCOMPARE(bytes->bytes(), QByteArray::fromHex("AA0105"));
        QCOMPARE(child<QLabel>(dialog.dialog, "sendFrameSize")->text(), QStringLiteral("3 字节"));
        QVERIFY(shown(child<QWidget>(dialog.dialog, "copyFrameHex")));
        // The header, then the template's fixed byte and its input, each a part of its own.
        QStringList keys;
        // Spans without a length cover no byte and are passed over, so the list names just the
        // parts that can be seen in the frame.
        for (const FrameByteSpan &span : bytes->spans()) {
            if (span.length > 0)
                keys.append(span.key);
        }
        QCOMPARE(keys, (QStringList{"header", "field:0", "field:1"}));
        // The tail goes behind the template's bytes, and the view follows the edit without a
        // further call.
        child<LumoraQt::LineEdit>(dialog.dialog, "frameTemplate_frameTail")->setText(QStringLiteral("0D"));
        QCOMPARE(bytes->bytes(), QByteArray::fromHex("AA01050D"));
        QCOMPARE(dialog->changes().value("frameTail").toString(), QStringLiteral("0D"));
    }

    void pendingInputsComeFromTheEditorInUse()
    {
        // Sequence: every frame's new inputs, in frame order.
        Opened sequence = openWith({{"commandMode", "HEX"},
                                    {"commandTargetId", "tcp1"},
                                    {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", "tplA"}},
                                                                     QJsonObject{{"sendFrameTemplateId", "tplA"}}}}},
                                   sendProject(kEditorTemplates));
        // The button for a new input works on the current field, so a cell must be current before
        // it can be clicked. Frame by frame, the loop asks for one new input each.
        for (const FrameSequenceEditor::Entry &entry : sequence->sequence()->entries()) {
            entry.editor->table()->setCurrentCell(0, 0);
            auto *create = entry.editor->findChild<QAbstractButton *>("newFrameFieldInput");
            QVERIFY(create && create->isEnabled());
            create->click();
        }
        const PendingCommandInputs framePending = sequence->pendingInputs();
        // Both frames use the same template and field, so the titles are equal. The keys must
        // still differ, or the second request would replace the first in the map.
        QCOMPARE(framePending.size(), 2);
        for (auto it = framePending.cbegin(); it != framePending.cend(); ++it) {
            QVERIFY(it.key().startsWith(QStringLiteral("@frameInput-")));
            QCOMPARE(it->title, QStringLiteral("temp"));
        }
        // Leaving the sequence hands over the input list's requests instead.
        sequence.dialog->findChild<LumoraQt::SegmentedWidget *>("sendTemplateSequenceMode")->setCurrentItem("single");
        // The requests of the frames no longer count once the single frame is in use. Inputs
        // created for them would have no frame to serve.
        QVERIFY(sequence->pendingInputs().isEmpty());
        sequence.dialog->findChild<QAbstractButton *>("newCommandInput")->click();
        const PendingCommandInputs listPending = sequence->pendingInputs();
        QCOMPARE(listPending.size(), 1);
        // The input list has a key prefix of its own, so its requests cannot be mistaken for those
        // of a frame.
        QVERIFY(listPending.firstKey().startsWith(QStringLiteral("@input")));
        // The row that is written carries the temporary key as its inputId. The receiver needs
        // this match to put the id of the input it creates in its place.
        QCOMPARE(sequence->changes().value("commandInputs").toArray().first().toObject().value("inputId").toString(),
                 listPending.firstKey());
    }

    // Writes the HEX and Modbus dialogs into the build folder for a look.
    void dialogsRender()
    {
        const QList<QPair<QString, QJsonObject>> shots{
            {"send_dialog_hex.png",
             {{"commandMode", "HEX"}, {"commandTargetId", "tcp1"}, {"command", "05"}, {"frameHeader", "AA"},
              {"commandTemplate", "01 {value}"}}},
            {"send_dialog_modbus.png",
             {{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"commandTargetId", "ser1"}, {"mbValue", "1"}}}};
        for (const auto &[file, properties] : shots) {
            const std::unique_ptr<CanvasItem> item = pushButton(properties);
            QWidget window;
            window.resize(1280, 900);
            window.show();
            // The callback is empty, which is fine here because the dialog is rejected below and
            // delivers no result.
            openFrameTemplateEditor(*item, sendProject(kEditorTemplates), {}, {}, true, &window, {});
            auto *dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
            QVERIFY(dialog);
            // Gives the dialog time to finish appearing before it is grabbed. The grab is taken
            // from the window, so the dialog is seen lying over it.
            QTest::qWait(800);
            // The pictures are not compared with anything. The test fails just when a dialog does
            // not open or its picture cannot be saved.
            QVERIFY(window.grab().save(QDir::current().absoluteFilePath(file)));
            dialog->reject();
        }
    }
};

TMSL_TEST_MAIN(FrameTemplateEditorTest)
#include "tst_frame_template_editor.moc"
