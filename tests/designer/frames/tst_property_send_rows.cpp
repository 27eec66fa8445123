// The send rows of the property form: the automatic send template following the inputs, an
// accepted send configuration creating its new input widgets, and the transmit framing.
#include "designer/frames/send_configuration_apply.h"

#include "core/encoder/command_encoder.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/frames/default_frame_template.h"
#include "designer/properties/property_editor.h"
#include "kit/combo/combo_box.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Counts by exact type name over the whole scene, so comparing the count with an expected number
// shows a missing widget as well as a surplus one.
int itemsOfType(const DesignScene &scene, const QString &type)
{
    int count = 0;
    for (const CanvasItem *item : scene.allItems())
        count += item->meta->type == type ? 1 : 0;
    return count;
}

// The title goes in twice, as a member of its own and inside the properties object. The tests read
// the second copy back as the "title" property of the created widget.
PendingCommandInput pendingOf(const QString &type, const QString &title)
{
    return PendingCommandInput{type, title, QJsonObject{{QStringLiteral("title"), title}}};
}

} // namespace

// The tests call the editor directly and then read the item's properties back. Each test builds
// its own PropertyFormFixture, so scenes, items and recorded modifications do not carry over.
// Where a list holding one empty string is expected from modifiedLabels(), exactly one
// modification without a label must have been reported.
class TestPropertySendRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before every test function and every data row. The theme manager is a
    // process-wide instance, so it is put back to a known theme each time.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // A row reads as: the configuration went from "previous" to "current" while the template held
    // "text", and "after" is what the template must hold then. The column names have to match the
    // QFETCH names in the test function.
    void anAutomaticTemplateFollowsTheInputs_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QString>("text");
        // "new default" / "old default" stand for the computed defaults.
        QTest::addColumn<QString>("after");

        // These three differ only in their input list (empty, p1, p1 and p2), so a row's outcome
        // depends on the change of inputs and on the text alone.
        const QByteArray none = R"({"commandMode": "文本", "commandInputs": []})";
        const QByteArray one = R"({"commandMode": "文本", "commandInputs": [{"inputId": "a", "variable": "p1"}]})";
        const QByteArray two = R"({"commandMode": "文本", "commandInputs": [{"inputId": "a", "variable": "p1"},
                                   {"inputId": "b", "variable": "p2"}]})";
        // With no inputs before, {value} is the automatic text, so it gives way to the default
        // computed for p1.
        QTest::newRow("{value} gets the first input") << none << one << QStringLiteral("{value}")
                                                      << QStringLiteral("new default");
        // This text mentions {p1} but is neither blank, nor {value}, nor the old default, so it
        // counts as the user's own.
        QTest::newRow("user text kept") << none << one << QStringLiteral("CMD {p1} now") << QStringLiteral("CMD {p1} now");
        // Three blanks are not equal to the old default, yet they must be treated like an empty
        // template.
        QTest::newRow("blanks replaced") << one << two << QStringLiteral("   ") << QStringLiteral("new default");
        QTest::newRow("empty replaced") << one << two << QString() << QStringLiteral("new default");
        // Blanks alone count as empty, but {value} has to match exactly: with a blank on each side
        // it is user text and keeps its blanks.
        QTest::newRow("blanks around {value} kept") << none << one << QStringLiteral(" {value} ")
                                                    << QStringLiteral(" {value} ");
        QTest::newRow("old default follows") << one << two << QStringLiteral("old default")
                                             << QStringLiteral("new default");
        // The inputs shrink from two to none. If the computed default for no inputs is empty, the
        // test function expects {value} here instead.
        QTest::newRow("all inputs removed") << two << none << QStringLiteral("old default")
                                            << QStringLiteral("new default");
        // One input's variable is itself called "value", so {value} in the template refers to that
        // input and is no sign of an automatic text. It has to stay even though the new list no
        // longer has such a variable.
        const QByteArray valueInput = R"({"commandMode": "文本", "commandInputs": [{"inputId": "a", "variable": "value"},
                                          {"inputId": "b", "variable": "p2"}]})";
        QTest::newRow("{value} of a value variable kept") << valueInput << two << QStringLiteral("{value}")
                                                          << QStringLiteral("{value}");
        // An empty text would be replaced in text mode, as the row "empty replaced" shows. With
        // this Modbus write list it has to stay empty although an input was added.
        const QByteArray modbusList = R"({"commandMode": "Modbus", "mbFunc": "16 写多个寄存器",
                                          "mbWriteInputs": [{"inputId": "a", "dataType": "uint16"}]})";
        QTest::newRow("a Modbus list is never touched")
            << QByteArray(R"({"commandMode": "Modbus", "mbFunc": "16 写多个寄存器", "mbWriteInputs": []})") << modbusList
            << QString() << QString();
    }
    // The item already holds the new configuration when updateDefaultFrameTemplate() is called;
    // the argument carries the old one. The method compares the two and rewrites the item's
    // template in place.
    void anAutomaticTemplateFollowsTheInputs()
    {
        QFETCH(QByteArray, previous);
        QFETCH(QByteArray, current);
        QFETCH(QString, text);
        QFETCH(QString, after);
        const QJsonObject before = objectFromJson(previous);
        const QJsonObject now = objectFromJson(current);
        // Both defaults come from the production function, so the rows check when a text is
        // replaced and do not depend on the wording of the default.
        const QString oldDefault = defaultFrameTemplate(before, {}, {});
        QString newDefault = defaultFrameTemplate(now, {}, {});
        // An empty default is not written as such; the template falls back to the plain {value}
        // placeholder.
        if (newDefault.isEmpty())
            newDefault = QStringLiteral("{value}");
        // Without the check for a non-empty default, these rows could silently turn into the
        // "empty replaced" case and pass for the wrong reason.
        if (text == u"old default") {
            QVERIFY(!oldDefault.isEmpty());
            text = oldDefault;
        }
        if (after == u"new default")
            after = newDefault;

        PropertyFormFixture form;
        QJsonObject properties = now;
        properties.insert(QStringLiteral("commandTemplate"), text);
        CanvasItem *button = form.place(QStringLiteral("PushButton"), properties);
        form.editor.showItem(button);
        // Cleared after the item is placed and shown, so the count at the end covers the template
        // update alone.
        form.modified.clear();
        // The old state is the item's full properties with the previous keys laid over them. For
        // the first row that gives an empty commandInputs in "stored" while the button has p1;
        // commandTemplate is in neither configuration, so it is the same on both sides.
        QJsonObject stored = button->properties;
        for (auto it = before.begin(); it != before.end(); ++it)
            stored.insert(it.key(), it.value());
        form.editor.updateDefaultFrameTemplate(stored);
        QCOMPARE(button->propertyValue(QStringLiteral("commandTemplate")).toString(), after);
        // Following the inputs is a side effect of another edit and must not report a modification
        // of its own.
        QCOMPARE(form.modified.count(), 0);
    }

    // Complements the row with a "value" variable above: here that input stays and a second one
    // joins it, so {value} may be either the old default or the user's text.
    void aValueVariableDefaultIsReplacedOnlyWhenItWasTheDefault()
    {
        const QJsonObject before = objectFromJson(R"({"commandMode": "文本",
                                              "commandInputs": [{"inputId": "a", "variable": "value"}]})");
        const QJsonObject now = objectFromJson(R"({"commandMode": "文本", "commandInputs": [{"inputId": "a", "variable": "value"},
                                           {"inputId": "b", "variable": "p2"}]})");
        PropertyFormFixture form;
        QJsonObject properties = now;
        properties.insert(QStringLiteral("commandTemplate"), QStringLiteral("{value}"));
        CanvasItem *button = form.place(QStringLiteral("PushButton"), properties);
        form.editor.showItem(button);
        QJsonObject stored = button->properties;
        // Only the input list is rolled back; the template and the mode are equal in the old and
        // new state.
        stored.insert(QStringLiteral("commandInputs"), before.value(QStringLiteral("commandInputs")));
        form.editor.updateDefaultFrameTemplate(stored);
        // The expected result depends on the default itself. If the single input "value" yields
        // {value}, the text was automatic and must become the default for two inputs; otherwise it
        // must be kept.
        const bool wasDefault = defaultFrameTemplate(before, {}, {}) == u"{value}";
        QCOMPARE(button->propertyValue(QStringLiteral("commandTemplate")).toString(),
                 wasDefault ? defaultFrameTemplate(now, {}, {}) : QStringLiteral("{value}"));
    }

    // A CAN default names the signal an input fills; the sample label of the input's widget picks it.
    void aCanDefaultTakesItsSignalFromTheInputTitle()
    {
        PropertyFormFixture form;
        // Both signals have the id 123, so the button's canId alone cannot decide between Speed
        // and Mode. The input's title has to.
        form.place(QStringLiteral("CanConfigCard"),
                   QJsonObject{{QStringLiteral("canSignals"), QStringLiteral("123 Speed : 0|8@1+ (1,0) [0|0] \"\"\n"
                                                                             "123 Mode : 8|8@1+ (1,0) [0|0] \"\"")}},
                   QStringLiteral("can1"));
        // The title has a blank on each side while the signal name has none, so the match must
        // ignore surrounding blanks.
        form.place(QStringLiteral("LineEdit"), objectFromJson(R"({"title": " Speed "})"), QStringLiteral("in1"));
        CanvasItem *button = form.place(QStringLiteral("PushButton"),
                                        objectFromJson(R"({"commandMode": "CAN", "commandTargetId": "can1", "canId": "123",
                                                   "commandTemplate": "{value}",
                                                   "commandInputs": [{"inputId": "in1", "variable": "p1"}]})"));
        form.editor.showItem(button);
        QJsonObject previous = button->properties;
        // With no inputs in the old state, the stored {value} counts as automatic and may be
        // replaced.
        previous.insert(QStringLiteral("commandInputs"), QJsonArray());
        form.editor.updateDefaultFrameTemplate(previous);
        const QString text = button->propertyValue(QStringLiteral("commandTemplate")).toString();
        // Just the start is checked: it proves which signal was picked and leaves the rest of the
        // default's format open.
        QVERIFY2(text.startsWith(QStringLiteral("Speed=")), qPrintable(text));
    }

    void aPlaceholderReferencedTwiceCreatesOneWidget()
    {
        PropertyFormFixture form;
        CanvasItem *button = form.place(QStringLiteral("PushButton"), objectFromJson(R"({"commandMode": "HEX"})"));
        form.editor.showItem(button);
        // "@input1" stands for a widget that does not exist yet. It occurs in the input list and
        // in the field bindings, and both places must end up with the id of the same new widget.
        const QJsonObject changes = objectFromJson(R"({"commandMode": "HEX", "commandTemplate": "AA {p1}",
            "commandInputs": [{"inputId": "@input1", "variable": "p1", "dataType": "uint8"}],
            "sendFrameFieldBindings": [{"field": "x", "inputId": "@input1"}]})");
        // "@input2" is pending but the changes do not refer to it, so no ComboBox may appear in
        // the scene.
        const PendingCommandInputs pending{{QStringLiteral("@input1"), pendingOf(QStringLiteral("LineEdit"), QStringLiteral("速度"))},
                                           {QStringLiteral("@input2"), pendingOf(QStringLiteral("ComboBox"), QStringLiteral("档位"))}};
        const int lineEdits = itemsOfType(form.scene, QStringLiteral("LineEdit"));
        const QPointer<DesignScene> scene = &form.scene;
        applySendConfiguration(&form.editor, button, scene, changes, pending);
        QCOMPARE(itemsOfType(form.scene, QStringLiteral("LineEdit")), lineEdits + 1);
        QCOMPARE(itemsOfType(form.scene, QStringLiteral("ComboBox")), 0);
        const QString inputId = button->properties.value(QStringLiteral("commandInputs")).toArray().at(0)
                                    .toObject().value(QStringLiteral("inputId")).toString();
        const QString fieldId = button->properties.value(QStringLiteral("sendFrameFieldBindings")).toArray().at(0)
                                    .toObject().value(QStringLiteral("inputId")).toString();
        // A leading @ marks a placeholder. Finding one in the stored properties would mean that
        // the real id was not filled in.
        QVERIFY(!inputId.startsWith(u'@'));
        QCOMPARE(fieldId, inputId);
        CanvasItem *created = form.scene.findItem(inputId);
        QVERIFY(created);
        QCOMPARE(created->meta->type, QStringLiteral("LineEdit"));
        QCOMPARE(created->properties.value(QStringLiteral("title")).toString(), QStringLiteral("速度"));
        // Creating the widget and writing the button's properties must be reported together as one
        // modification.
        QCOMPARE(form.modifiedLabels(), QStringList{QString()});
    }

    void equalValuesChangeNothing()
    {
        PropertyFormFixture form;
        CanvasItem *button = form.place(QStringLiteral("PushButton"), objectFromJson(R"({"commandMode": "文本", "command": "GO"})"));
        form.editor.showItem(button);
        // The content widget is kept to compare pointers later: the same pointer means that the
        // form was not rebuilt.
        QWidget *content = form.editor.content;
        const QPointer<DesignScene> scene = &form.scene;
        applySendConfiguration(&form.editor, button, scene,
                               objectFromJson(R"({"commandMode": "文本", "command": "GO"})"), {});
        QCOMPARE(form.modified.count(), 0);
        QCOMPARE(form.editor.content, content);
    }

    void aChangeRebuildsAtTheSameScrollPosition()
    {
        PropertyFormFixture form;
        // A small height makes the form taller than its viewport, so there is something to scroll.
        form.editor.resize(380, 200);
        form.editor.show();
        CanvasItem *button = form.place(QStringLiteral("PushButton"), objectFromJson(R"({"commandMode": "文本", "command": "GO"})"));
        form.editor.showItem(button);
        form.settle();
        QScrollBar *bar = form.editor.verticalScrollBar();
        // A scroll bar clamps its value to its maximum. If the range ended below 40, setValue(40)
        // would store less and the final comparison would say nothing about the restored position.
        QVERIFY(bar->maximum() > 40);
        bar->setValue(40);
        QWidget *content = form.editor.content;
        const QPointer<DesignScene> scene = &form.scene;
        applySendConfiguration(&form.editor, button, scene, objectFromJson(R"({"command": "STOP"})"), {});
        QCOMPARE(button->properties.value(QStringLiteral("command")).toString(), QStringLiteral("STOP"));
        // A different content pointer proves that the form was rebuilt, so the scroll position
        // checked next was restored and not merely left alone. There is no settle() in between, so
        // it has to be right when the call returns.
        QVERIFY(form.editor.content != content);
        QCOMPARE(bar->value(), 40);
        QCOMPARE(form.modified.count(), 1);
    }

    // The form has moved on to b2 by the time the answer for b1 arrives. An answer applies only
    // while its widget is still the one shown.
    void aStaleAnswerIsDropped()
    {
        PropertyFormFixture form;
        CanvasItem *button = form.place(QStringLiteral("PushButton"), objectFromJson(R"({"command": "GO"})"), QStringLiteral("b1"));
        CanvasItem *other = form.place(QStringLiteral("PushButton"), objectFromJson(R"({"command": "GO"})"), QStringLiteral("b2"));
        form.editor.showItem(other);
        const QPointer<DesignScene> scene = &form.scene;
        applySendConfiguration(&form.editor, button, scene, objectFromJson(R"({"command": "STOP"})"), {});
        QCOMPARE(button->properties.value(QStringLiteral("command")).toString(), QStringLiteral("GO"));
        QCOMPARE(form.modified.count(), 0);
    }

    // The changes include "command", which needs no new widget. It must be dropped too, because
    // writing part of the answer would leave a template whose {p1} has no input.
    void pendingInputsWithoutTheSceneDropEverything()
    {
        PropertyFormFixture form;
        CanvasItem *button = form.place(QStringLiteral("PushButton"), objectFromJson(R"({"command": "GO"})"));
        form.editor.showItem(button);
        const QJsonObject changes = objectFromJson(R"({"command": "STOP", "commandMode": "文本", "commandTemplate": "{p1}",
            "commandInputs": [{"inputId": "@input1", "variable": "p1"}]})");
        const PendingCommandInputs pending{{QStringLiteral("@input1"), pendingOf(QStringLiteral("LineEdit"), QStringLiteral("值"))}};
        // A null scene pointer stands for a scene that is gone when the answer arrives; the form's
        // real scene is still there and must not be used in its place.
        applySendConfiguration(&form.editor, button, QPointer<DesignScene>(), changes, pending);
        QCOMPARE(button->properties.value(QStringLiteral("command")).toString(), QStringLiteral("GO"));
        QCOMPARE(itemsOfType(form.scene, QStringLiteral("LineEdit")), 0);
        QCOMPARE(form.modified.count(), 0);
    }

    // All or nothing: the first pending input is a valid LineEdit, the second has an unknown type.
    // The valid one must not stay behind in the scene, and no property may be written.
    void anUnknownPendingTypeCreatesAndWritesNothing()
    {
        PropertyFormFixture form;
        QSignalSpy messages(&form.editor, &PropertyEditor::message);
        CanvasItem *button = form.place(QStringLiteral("PushButton"), objectFromJson(R"({"command": "GO"})"));
        form.editor.showItem(button);
        const QJsonObject changes = objectFromJson(R"({"command": "STOP", "commandMode": "文本", "commandTemplate": "{p1}{p2}",
            "commandInputs": [{"inputId": "@input1", "variable": "p1"}, {"inputId": "@input2", "variable": "p2"}]})");
        const PendingCommandInputs pending{{QStringLiteral("@input1"), pendingOf(QStringLiteral("LineEdit"), QStringLiteral("值"))},
                                           {QStringLiteral("@input2"), pendingOf(QStringLiteral("NoSuchWidget"), QStringLiteral("坏"))}};
        // Counts all items and not just LineEdits, so a leftover of any type would show.
        const int before = form.scene.allItems().size();
        const QPointer<DesignScene> scene = &form.scene;
        applySendConfiguration(&form.editor, button, scene, changes, pending);
        QCOMPARE(form.scene.allItems().size(), before);
        QCOMPARE(button->properties.value(QStringLiteral("command")).toString(), QStringLiteral("GO"));
        // The key may be missing or hold a list; what must not occur is a placeholder id inside
        // it.
        QVERIFY(!button->properties.contains(QStringLiteral("commandInputs"))
                || !QJsonDocument(button->properties.value(QStringLiteral("commandInputs")).toArray())
                        .toJson().contains("@input"));
        QCOMPARE(form.modified.count(), 0);
        QCOMPARE(messages.count(), 1);
        // The signal's arguments are read by position: the text at 1 and a flag at 2, which must
        // be true for this failure. The text has to name the type that could not be created.
        QCOMPARE(messages.at(0).at(2).toBool(), true);
        QVERIFY(messages.at(0).at(1).toString().contains(QStringLiteral("NoSuchWidget")));
    }

    void theSendConfigurationOpensWithoutBlocking()
    {
        PropertyFormFixture form;
        form.editor.resize(1000, 720);
        form.editor.show();
        form.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        form.place(QStringLiteral("LineEdit"), {}, QStringLiteral("x"));
        CanvasItem *button = form.place(QStringLiteral("PushButton"),
                                        objectFromJson(R"({"commandMode": "文本", "commandTargetId": "tcp1",
                                                   "commandTemplate": "{p1}",
                                                   "commandInputs": [{"inputId": "x", "variable": "p1",
                                                                      "dataType": "uint16"}]})"));
        form.editor.showItem(button);
        form.modified.clear();
        const QJsonObject before = button->properties;
        // The call has to return while the dialog is open. If it waited for an answer, the lines
        // below that find and accept the dialog would not be reached.
        form.editor.editFrameTemplate();
        // The search starts at the top-level window, so it also finds a dialog whose parent is not
        // the editor itself.
        auto *dialog = form.editor.window()->findChild<AppDialog *>(QStringLiteral("frameTemplateEditor"));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        auto *newInput = dialog->findChild<QAbstractButton *>(QStringLiteral("newCommandInput"));
        QVERIFY(newInput);
        QVERIFY(!newInput->isHidden());
        // The dialog may be deleted once it closes, and its error label with it. QPointer turns
        // null then, so the wait below can test both without touching a deleted object.
        const QPointer<AppDialog> open = dialog;
        const QPointer<QLabel> error = dialog->findChild<QLabel *>(QStringLiteral("sendConfigurationError"));
        QVERIFY(acceptDialog(dialog));
        // Closing may take some turns of the event loop, so this polls. If the dialog refuses to
        // close, the failure message shows its own error text.
        QTRY_VERIFY2(!open || !open->isVisible(), error ? qPrintable(error->text()) : "closed");
        // Accepting without an edit must leave every property equal and report no modification.
        QCOMPARE(button->properties, before);
        QCOMPARE(form.modified.count(), 0);
    }

    void aNewInputBoxIsCreatedBesideTheWidget()
    {
        PropertyFormFixture form;
        form.editor.resize(1000, 720);
        form.editor.show();
        form.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        CanvasItem *button = form.place(QStringLiteral("PushButton"),
                                        objectFromJson(R"({"commandMode": "文本", "commandTargetId": "tcp1"})"));
        form.editor.showItem(button);
        form.modified.clear();
        form.editor.editFrameTemplate();
        auto *dialog = form.editor.window()->findChild<AppDialog *>(QStringLiteral("frameTemplateEditor"));
        QVERIFY(dialog);
        auto *newInput = dialog->findChild<QAbstractButton *>(QStringLiteral("newCommandInput"));
        QVERIFY(newInput);
        // The button starts without any inputs, so the single input and the single LineEdit found
        // after accepting both come from this click.
        newInput->click();
        const QPointer<AppDialog> open = dialog;
        const QPointer<QLabel> error = dialog->findChild<QLabel *>(QStringLiteral("sendConfigurationError"));
        QVERIFY(acceptDialog(dialog));
        QTRY_VERIFY2(!open || !open->isVisible(), error ? qPrintable(error->text()) : "closed");
        QCOMPARE(itemsOfType(form.scene, QStringLiteral("LineEdit")), 1);
        const QJsonArray inputs = button->properties.value(QStringLiteral("commandInputs")).toArray();
        QCOMPARE(inputs.size(), 1);
        // The id is read from the stored configuration and looked up in the scene. This proves
        // that the input refers to the widget that was created; on failure the message shows the
        // id.
        const QString inputId = inputs.at(0).toObject().value(QStringLiteral("inputId")).toString();
        CanvasItem *created = form.scene.findItem(inputId);
        QVERIFY2(created, qPrintable(inputId));
        QCOMPARE(created->meta->type, QStringLiteral("LineEdit"));
        QCOMPARE(form.modifiedLabels(), QStringList{QString()});
    }

    void aWidgetOutsideTheSceneMayNotAskForInputs()
    {
        PropertyFormFixture form;
        form.editor.resize(1000, 720);
        form.editor.show();
        // The button lives in this second scene while the editor belongs to the form's scene. The
        // dialog still opens, but it must not offer to create inputs.
        DesignScene elsewhere;
        auto *button = new CanvasItem(QStringLiteral("PushButton"),
                                      objectFromJson(R"({"commandMode": "文本", "commandTemplate": "{p1}",
                                                 "commandInputs": [{"inputId": "x", "variable": "p1"}]})"),
                                      QStringLiteral("away"), QDir::currentPath());
        elsewhere.addItem(button);
        form.editor.showItem(button);
        form.editor.editFrameTemplate();
        auto *dialog = form.editor.window()->findChild<AppDialog *>(QStringLiteral("frameTemplateEditor"));
        QVERIFY(dialog);
        auto *newInput = dialog->findChild<QAbstractButton *>(QStringLiteral("newCommandInput"));
        // Either is accepted: the button for new inputs does not exist, or it exists but is
        // hidden.
        QVERIFY(!newInput || newInput->isHidden());
        QVERIFY(cancelDialog(dialog));
        // "elsewhere" is declared after "form" and is therefore destroyed first. Showing nothing
        // makes the editor let go of the button before its scene goes away.
        form.editor.showItem(nullptr);
    }

    void transmitFramingWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    // Both rows make the same edit in the dialog; they differ only in how it is closed.
    void transmitFramingWritesOnlyWhatChanged()
    {
        QFETCH(bool, accept);
        PropertyFormFixture form;
        form.editor.resize(1000, 720);
        form.editor.show();
        CanvasItem *card = form.place(QStringLiteral("DataSendCard"), objectFromJson(R"({"commandMode": "CAN"})"));
        form.editor.showItem(card);
        form.modified.clear();
        const QJsonObject before = card->properties;
        // Starts as true, so the check below fails if the callback does not run.
        bool headerOffered = true;
        // The driver has to exist before editTransmitFormat() is called, because its callback
        // answers the dialog during that call. It captures by reference, so the test can read
        // headerOffered afterwards.
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *header = dialog->findChild<QWidget *>(QStringLiteral("transmitFrameHeader"));
            // A missing header widget counts as not offered, the same as a hidden one. For this
            // card in CAN mode no header may be offered.
            headerOffered = header && !header->isHidden();
            auto *lengthMode = dialog->findChild<LumoraQt::ComboBox *>(QStringLiteral("txFrame_lengthMode"));
            QVERIFY(lengthMode);
            // Gives both rows a real edit: the accepted row then has to store a lengthOffset, and
            // the cancelled row has something to discard.
            lengthMode->setCurrentIndex(2);
            QVERIFY(accept ? acceptDialog(dialog) : cancelDialog(dialog));
        });
        form.editor.editTransmitFormat();
        QVERIFY(driver.answered());
        QVERIFY(!headerOffered);
        QJsonObject after = card->properties;
        if (accept) {
            QVERIFY(after.value(QStringLiteral("txFrame")).toObject().contains(QStringLiteral("lengthOffset")));
            // With txFrame taken out of both objects the rest must be equal, which shows that
            // accepting touched no other property. Its content is checked beforehand, through
            // lengthOffset.
            after.remove(QStringLiteral("txFrame"));
            QJsonObject expected = before;
            expected.remove(QStringLiteral("txFrame"));
            QCOMPARE(after, expected);
            QCOMPARE(form.modifiedLabels(), QStringList{QString()});
        } else {
            // The length mode was changed in the dialog, so equality here means that the edit
            // stayed in the dialog and did not reach the card.
            QCOMPARE(after, before);
            QCOMPARE(form.modified.count(), 0);
        }
        form.settle();
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included at the end, where
// the full class definition is already known.
TMSL_TEST_MAIN(TestPropertySendRows)
#include "tst_property_send_rows.moc"
