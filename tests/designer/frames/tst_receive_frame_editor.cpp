// The visual receive frame format editor on the offscreen platform with the real kit, previews and
// framing rows: titles and sizes per call, the samples it hands back, the picked command byte, the
// field list with its origins, the value tab, the validation chain in its order, the modal run
// answered like a user, and the splitter that stacks the panes when narrow.
#include "designer/frames/receive_frame_editor.h"

#include "core/encoder/frame_template_rules.h"
#include "core/protocol/protocol_parser.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"
#include "widgets/frames/frame_bytes_view.h"
#include "widgets/frames/receive_frame_preview.h"
#include "widgets/ui_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QSplitter>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::ModalDialogDriver;

namespace {

// The whole frame is AA 55, three data bytes and 55 AA, seven bytes in all. Field offsets start
// behind the header, so a, b and c are frame bytes 2, 3 and 4, and the fields end at offset 3.
const char *threeFields = R"j({"header":"AA55","footer":"55AA",
    "fields":[["a",0,1,"uint8"],["b",1,1,"uint8"],["c",2,1,"uint8"]]})j";

const LinkParser::Format receiveHexFormat(const char *config = threeFields)
{
    return {QStringLiteral("hex"), objectFromJson(config)};
}

// An empty config is enough for the text mode; the separator and the other settings then take
// their defaults.
const LinkParser::Format lineFormat()
{
    return {QStringLiteral("line"), QJsonObject()};
}

// An empty binding still counts as value settings and brings up the value tab. Only std::nullopt
// opens the editor for the format alone.
ReceiveValueSettings numericBinding(const QJsonObject &binding = {})
{
    return {binding, QStringLiteral("NumericDisplay"), false};
}

// The editor built for inspection, without running it.
std::unique_ptr<ReceiveFrameFormatDialog> editor(const LinkParser::Format &format,
                                                 const std::optional<ReceiveValueSettings> &settings = std::nullopt,
                                                 const FrameEditorOptions &options = {})
{
    // The text passed here ends up in the subtitle label. The dialog's own title is chosen from
    // the options and the value settings. The dialog has no parent, so the unique_ptr is its sole
    // owner.
    return std::make_unique<ReceiveFrameFormatDialog>(format, QStringLiteral("编辑连接 串口1 的帧格式"), settings,
                                                      options);
}

// The lookup goes by object name and type through all descendants and gives null when nothing
// matches. The object names are thus part of what these tests rely on: renaming one in the editor
// breaks them.
template <typename Control>
Control *editorControl(const QWidget *dialog, const char *name)
{
    return dialog->findChild<Control *>(QString::fromLatin1(name));
}

// Asking for the Qt base class keeps the tests independent of which kit button class the editor
// uses.
QAbstractButton *editorButton(const QWidget *dialog, const char *name)
{
    return editorControl<QAbstractButton>(dialog, name);
}

// Whether the widget would show once its dialog is shown.
bool isShown(const QWidget *widget)
{
    // isVisible() would be false for every child of a dialog that is not shown, so the widget's
    // own hidden flag is read instead. A null pointer counts as not shown. A hidden ancestor is
    // not noticed.
    return widget && !widget->isHidden();
}

// The page owns the dialog and passes to the caller. The sample fits the format: behind the header
// come 01 02 for speed, 03 for mode and the checksum 06, which is 01 + 02 + 03 summed from byte 2.
QWidget *receiveEditorPage(bool withValue)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(1180, 860);
    FrameEditorOptions options;
    options.sample = QStringLiteral("AA 55 01 02 03 06 55 AA");
    auto *dialog = new ReceiveFrameFormatDialog(
        receiveHexFormat(R"j({"header":"AA55","footer":"55AA","checksum":"和校验","checksumStart":2,
                       "fields":[["speed",0,2,"uint16","大端(BE)"],["mode",2,1,"uint8"]]})j"),
        QStringLiteral("编辑连接 串口1 的帧格式 · 该连接上的数据点、控件和曲线共用"),
        withValue ? std::optional(numericBinding(objectFromJson(R"j({"key":"speed"})j"))) : std::nullopt, options, page);
    // A selected field makes the picture show the highlighted bytes and the state of the controls
    // that depend on a selection.
    dialog->hexPreview()->selectHexField(0);
    dialog->show();
    return page;
}

QWidget *formatPicturePage()
{
    return receiveEditorPage(false);
}

QWidget *valuePicturePage()
{
    return receiveEditorPage(true);
}

} // namespace

// The tests go through the editor's accessors and object names, mostly without showing it.
// hexConfig() and textConfig() hold one configuration per mode, edit() returns what would go back
// to the caller, and check() runs the validation that the accept button also depends on. Tests
// that open the field dialog or resize the splitter show the editor first, and a ModalDialogDriver
// answers each nested dialog from inside its event loop.
class ReceiveFrameEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogFollowsTheCall_data()
    {
        QTest::addColumn<bool>("withValue");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<QString>("addText");

        // Two inputs decide the rows. Value settings decide the title and the accept text, even
        // when a template name is given. The template name alone decides the text of the add
        // button. The taller size of 820 applies to a template without value settings.
        QTest::newRow("connection format")
            << false << QString() << QStringLiteral("可视化接收帧格式") << QSize(1110, 745)
            << QStringLiteral("应用帧格式") << QStringLiteral("添加接收字段");
        QTest::newRow("template") << false << QStringLiteral("模板A") << QStringLiteral("可视化帧格式模板")
                                  << QSize(1110, 820) << QStringLiteral("应用帧格式") << QStringLiteral("添加模板字段");
        QTest::newRow("binding") << true << QString() << QStringLiteral("可视化接收与取值") << QSize(1110, 745)
                                 << QStringLiteral("应用") << QStringLiteral("添加接收字段");
        QTest::newRow("template with binding")
            << true << QStringLiteral("模板A") << QStringLiteral("可视化接收与取值") << QSize(1110, 745)
            << QStringLiteral("应用") << QStringLiteral("添加模板字段");
    }

    void dialogFollowsTheCall()
    {
        QFETCH(bool, withValue);
        QFETCH(QString, templateName);
        FrameEditorOptions options;
        options.templateName = templateName;
        // The binding is empty, so this also shows that the mere presence of value settings, not
        // their content, brings the tabs and the value form.
        const auto dialog = editor(receiveHexFormat(), withValue ? std::optional(numericBinding()) : std::nullopt, options);
        QCOMPARE(dialog->objectName(), QStringLiteral("receiveFrameFormatEditor"));
        QTEST(dialog->titleLabel()->text(), "title");
        QTEST(dialog->preferredSize(), "size");
        QTEST(dialog->acceptButton()->text(), "okText");
        QTEST(editorButton(dialog.get(), "addReceiveFrameField")->text(), "addText");
        QCOMPARE(isShown(dialog->nameEdit()), !templateName.isEmpty());
        QCOMPARE(dialog->nameEdit()->text(), templateName);
        // Without value settings both accessors return null instead of giving hidden widgets, so
        // callers have to test them.
        QCOMPARE(dialog->tabs() != nullptr, withValue);
        QCOMPARE(dialog->valueForm() != nullptr, withValue);
        QCOMPARE(editorControl<QLabel>(dialog.get(), "receiveFrameSubtitle")->text(),
                 QStringLiteral("编辑连接 串口1 的帧格式"));
        QCOMPARE(dialog->splitter()->objectName(), QStringLiteral("receiveEditorPanes"));
        QCOMPARE(dialog->modeBox()->objectName(), QStringLiteral("receiveFrameMode"));
        QCOMPARE(dialog->mode(), QStringLiteral("hex"));
        QVERIFY(dialog->errorLabel()->isHidden());
        // The framing page of the other mode exists but stays hidden.
        QVERIFY(isShown(dialog->framingPage(QStringLiteral("hex"))));
        QVERIFY(!isShown(dialog->framingPage(QStringLiteral("line"))));
        // Rows are looked up by mode and config key. fields has no framing row, because the field
        // list is edited through the preview and its buttons, so that lookup gives null. The last
        // lookup shows that rows of the hidden mode can be reached as well.
        QVERIFY(dialog->framingRow(QStringLiteral("hex"), QStringLiteral("header")));
        QCOMPARE(dialog->framingRow(QStringLiteral("hex"), QStringLiteral("header"))->objectName(),
                 QStringLiteral("receiveFrame_header"));
        QVERIFY(!dialog->framingRow(QStringLiteral("hex"), QStringLiteral("fields")));
        QVERIFY(dialog->framingRow(QStringLiteral("line"), QStringLiteral("separator")));
    }

    void modesKeepBothConfigurations()
    {
        // The sequence edits the text page, switches to HEX, edits there and switches back. A mode
        // switch that rebuilt its page from the format passed in would lose one of the two edits.
        const auto dialog = editor(lineFormat());
        QCOMPARE(dialog->mode(), QStringLiteral("line"));
        QCOMPARE(dialog->currentPreview(), dialog->textPreview());
        QVERIFY(dialog->hintLabel()->isHidden());
        QVERIFY(!isShown(editorButton(dialog.get(), "addReceiveFrameField")));
        QVERIFY(!isShown(editorButton(dialog.get(), "generateReceiveSample")));

        auto *separator =
            qobject_cast<QLineEdit *>(dialog->framingRow(QStringLiteral("line"), QStringLiteral("separator")));
        QVERIFY(separator);
        // The framing rows are edited directly, with no explicit save: the new separator must
        // already be in the text configuration when the mode changes on the next line.
        separator->setText(QStringLiteral(";"));
        selectValue(dialog->modeBox(), QStringLiteral("hex"));
        QCOMPARE(dialog->currentPreview(), dialog->hexPreview());
        QVERIFY(isShown(dialog->framingPage(QStringLiteral("hex"))));
        QVERIFY(!isShown(dialog->framingPage(QStringLiteral("line"))));
        QVERIFY(isShown(dialog->hintLabel()));
        QVERIFY(isShown(editorButton(dialog.get(), "addReceiveFrameField")));
        QVERIFY(isShown(editorButton(dialog.get(), "generateReceiveSample")));
        qobject_cast<QLineEdit *>(dialog->framingRow(QStringLiteral("hex"), QStringLiteral("header")))
            ->setText(QStringLiteral("BB"));
        // edit() returns a single format, the one of the mode selected now. The other
        // configuration stays in the dialog and can be read through its own accessor.
        QCOMPARE(dialog->edit().format.parser, QStringLiteral("hex"));
        QCOMPARE(dialog->edit().format.config.value("header").toString(), QStringLiteral("BB"));

        selectValue(dialog->modeBox(), QStringLiteral("line"));
        QCOMPARE(dialog->edit().format.parser, QStringLiteral("line"));
        QCOMPARE(dialog->edit().format.config.value("separator").toString(), QStringLiteral(";"));
        // The HEX header is still BB after leaving that mode, so another switch would show it
        // again.
        QCOMPARE(dialog->hexConfig().value("header").toString(), QStringLiteral("BB"));
    }

    void otherParsersOpenAndReturnAsLine()
    {
        // modbus_rtu has no entry of its own among the two modes, so it opens as text. Its config
        // is taken over unchanged, the HEX side starts empty, and the format goes back under the
        // parser name line even though nothing was edited.
        const auto dialog = editor({QStringLiteral("modbus_rtu"), objectFromJson(R"j({"separator":"|"})j")});
        QCOMPARE(dialog->mode(), QStringLiteral("line"));
        QCOMPARE(dialog->textConfig(), objectFromJson(R"j({"separator":"|"})j"));
        QCOMPARE(dialog->hexConfig(), QJsonObject());
        QCOMPARE(dialog->edit().format.parser, QStringLiteral("line"));
        QCOMPARE(dialog->edit().format.config, objectFromJson(R"j({"separator":"|"})j"));
    }

    void lockModeDisablesTheModeBox()
    {
        FrameEditorOptions options;
        options.templateName = QStringLiteral("模板A");
        options.lockMode = true;
        const auto dialog = editor(receiveHexFormat(), std::nullopt, options);
        QVERIFY(!dialog->modeBox()->isEnabled());
        QCOMPARE(dialog->mode(), QStringLiteral("hex"));
        // The same format without the option leaves the box enabled, so it is the option that
        // locks it and not the HEX mode.
        QVERIFY(editor(receiveHexFormat())->modeBox()->isEnabled());
    }

    void sampleComesBackAsShown_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("returned");

        // A generated HEX sample is returned as an empty text, which tells the caller that there
        // is nothing to store. It can be generated again from the format.
        QTest::newRow("hex, generated") << QStringLiteral("hex") << QString() << QString();
        QTest::newRow("hex, stored") << QStringLiteral("hex") << QStringLiteral("AA 55 01 02 03 55 AA")
                                     << QStringLiteral("AA 55 01 02 03 55 AA");
        // Text mode differs here: its default sample has content of its own and is returned in
        // full, although the caller passed none.
        QTest::newRow("line, default") << QStringLiteral("line") << QString()
                                       << QStringLiteral("temperature=25.3,rpm=1500");
        QTest::newRow("line, stored") << QStringLiteral("line") << QStringLiteral("a=1,b=2")
                                      << QStringLiteral("a=1,b=2");
    }

    void sampleComesBackAsShown()
    {
        QFETCH(QString, parser);
        QFETCH(QString, sample);
        FrameEditorOptions options;
        options.sample = sample;
        // The text rows get an empty config, because the HEX fields would mean nothing to that
        // parser.
        const auto dialog = editor({parser, parser == QStringLiteral("hex") ? objectFromJson(threeFields) : QJsonObject()},
                                   std::nullopt, options);
        QTEST(dialog->edit().sample, "returned");
    }

    void generatedSampleIsTrackedAsEmpty()
    {
        FrameEditorOptions options;
        options.sample = QStringLiteral("AA 55 01 02 03 55 AA");
        const auto dialog = editor(receiveHexFormat(), numericBinding(), options);
        // With value settings the editor opens on the value tab, where sample changes are not
        // tracked. The switch to the format tab is needed for the click below to count.
        dialog->tabs()->setCurrentItem(QStringLiteral("format"));
        QCOMPARE(dialog->trackedSample(), options.sample);
        QVERIFY(isShown(editorButton(dialog.get(), "generateReceiveSample")));
        editorButton(dialog.get(), "generateReceiveSample")->click();
        // The tracked sample becomes empty rather than the generated bytes, so a stored sample is
        // dropped once the user asks for a generated one.
        QCOMPARE(dialog->trackedSample(), QString());
        QCOMPARE(dialog->edit().sample, QString());
    }

    void pickedByteBecomesTheCommandByte()
    {
        FrameEditorOptions options;
        // Eight bytes, indexed from the start of the frame with the header included: index 5 holds
        // 04, which lies just behind the three fields.
        options.sample = QStringLiteral("AA 55 01 02 03 04 55 AA");
        const auto dialog = editor(receiveHexFormat(), std::nullopt, options);
        QAbstractButton *useByte = editorButton(dialog.get(), "useSampleMatchByte");
        QVERIFY(!useByte->isEnabled());
        // Emitting the signal stands in for a mouse click and avoids depending on where the byte
        // is painted.
        Q_EMIT dialog->hexPreview()->bytesView()->byteClicked(5);
        QCOMPARE(dialog->hexPreview()->selectedSampleByteIndex(), 5);
        QVERIFY(useByte->isEnabled());
        useByte->click();
        // The match offset stays a frame index, without the header subtracted as it is for fields.
        // The byte value is taken from the sample as two HEX digits.
        QCOMPARE(dialog->hexConfig().value("matchOffset").toInt(), 5);
        QCOMPARE(dialog->hexConfig().value("matchBytes").toString(), QStringLiteral("04"));
        // The configuration and the visible row are checked separately, because the value has to
        // reach the spin box too; a stale row would show a different offset from the one being
        // saved.
        QCOMPARE(
            qobject_cast<QSpinBox *>(dialog->framingRow(QStringLiteral("hex"), QStringLiteral("matchOffset")))->value(),
            5);
        // The command byte row shows its offset row now.
        QVERIFY(isShown(dialog->framingRow(QStringLiteral("hex"), QStringLiteral("matchOffset"))));
    }

    void generatedSampleOffersNoByte()
    {
        // With no sample in the options the shown bytes are generated from the format, so a picked
        // byte says nothing about a real device and is not offered as a command byte.
        const auto dialog = editor(receiveHexFormat());
        Q_EMIT dialog->hexPreview()->bytesView()->byteClicked(3);
        QVERIFY(!editorButton(dialog.get(), "useSampleMatchByte")->isEnabled());
        // The slot is called directly as well, because the disabled button alone would not protect
        // the configuration from other callers.
        dialog->useSelectedByte();
        QVERIFY(!dialog->hexConfig().contains("matchBytes"));
    }

    // An origin is the index a field had in the format passed in, or -1 for a field added since.
    // Deleting a from {0, 1, 2} leaves {1, 2}, and adding gives {1, 2, -1}. The list has to change
    // in step with the fields, since confirm() receives it to tell kept fields from new ones.
    void deleteThenAddKeepsFieldOrigins()
    {
        QList<qint64> confirmed;
        FrameEditorOptions options;
        options.confirm = [&confirmed](const LinkParser::Format &, const QList<qint64> &origins, QWidget *) {
            confirmed = origins;
            return true;
        };
        const auto dialog = editor(receiveHexFormat(), std::nullopt, options);
        QCOMPARE(dialog->fieldOrigins(), (QList<qint64>{0, 1, 2}));
        // Nothing is selected at the start, so there is nothing to delete. The selection on the
        // next line enables both the delete and the edit button.
        QVERIFY(!editorButton(dialog.get(), "deleteReceiveFrameField")->isEnabled());
        dialog->hexPreview()->selectHexField(0);
        QVERIFY(editorButton(dialog.get(), "deleteReceiveFrameField")->isEnabled());
        QVERIFY(editorButton(dialog.get(), "editReceiveFrameField")->isEnabled());
        editorButton(dialog.get(), "deleteReceiveFrameField")->click();
        QCOMPARE(dialog->fieldOrigins(), (QList<qint64>{1, 2}));

        // The field dialog covers the editor's window, so the editor is up as for a user.
        dialog->show();
        bool offered = false;
        ModalDialogDriver driver([&offered](QDialog *field) {
            // The nested dialog is inspected while it is open, and the result is kept in a flag
            // that is verified after the driver has run.
            offered = field->objectName() == QStringLiteral("receiveFieldEditor")
                      && tmsl::test::dialogControl<QLineEdit>(field, QStringLiteral("receiveFieldName"))->text()
                             == QStringLiteral("field1");
            tmsl::test::acceptDialog(field);
        });
        // Index -1 means a new field. The call blocks until the nested dialog closes, so the
        // driver has to be in place before it.
        dialog->editFieldAt(-1);
        QVERIFY(driver.answered());
        QVERIFY(offered);
        // The new field has no counterpart in the original format, so its origin is -1, while b
        // and c keep 1 and 2 although they moved to positions 0 and 1.
        QCOMPARE(dialog->fieldOrigins(), (QList<qint64>{1, 2, -1}));
        const QJsonArray fields = dialog->hexConfig().value("fields").toArray();
        QCOMPARE(fields.size(), 3);
        // Proposed after the last remaining field.
        QCOMPARE(fields.at(2).toArray(), (QJsonArray{QStringLiteral("field1"), 3, 1, QStringLiteral("uint8")}));
        // The new field is the selected one.
        QCOMPARE(dialog->hexPreview()->selectedHexField(), 2);
        // check() is what calls confirm(), so the origins it received can be compared only
        // afterwards.
        QVERIFY(dialog->check());
        QCOMPARE(confirmed, (QList<qint64>{1, 2, -1}));
    }

    void newFieldStartsAtThePickedByte_data()
    {
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("offset");

        // The fields end at 3.
        QTest::newRow("past the fields") << 6 << 4;
        // 2 - 2 = 0 is proposed although a already starts there. The pick has priority over the
        // free space behind the fields.
        QTest::newRow("first byte after the header, whatever the fields say") << 2 << 0;
        QTest::newRow("inside the header: after the fields") << 1 << 3;
        QTest::newRow("nothing picked") << -1 << 3;
    }

    void newFieldStartsAtThePickedByte()
    {
        QFETCH(int, picked);
        FrameEditorOptions options;
        options.sample = QStringLiteral("AA 55 01 02 03 04 05 55 AA");
        const auto dialog = editor(receiveHexFormat(), std::nullopt, options);
        dialog->show();
        // A negative value stands for no click at all, so no signal is sent for it.
        if (picked >= 0)
            Q_EMIT dialog->hexPreview()->bytesView()->byteClicked(picked);
        // -1 is not an expected offset in any row, so a driver that never ran cannot make the
        // comparison pass.
        int proposed = -1;
        ModalDialogDriver driver([&proposed](QDialog *field) {
            proposed = tmsl::test::dialogControl<QSpinBox>(field, QStringLiteral("receiveFieldOffset"))->value();
            // The proposal can be read as soon as the dialog is open, so the dialog is cancelled
            // and no field is added.
            tmsl::test::cancelDialog(field);
        });
        editorButton(dialog.get(), "addReceiveFrameField")->click();
        QVERIFY(driver.answered());
        QTEST(proposed, "offset");
    }

    void cancelledFieldDialogChangesNothing()
    {
        FrameEditorOptions options;
        // The origins are kept when a confirm callback is given. It is set here so that the list
        // has content to compare, even though check() is not called.
        options.confirm = [](const LinkParser::Format &, const QList<qint64> &, QWidget *) { return true; };
        const auto dialog = editor(receiveHexFormat(), std::nullopt, options);
        dialog->show();
        ModalDialogDriver driver([](QDialog *field) { tmsl::test::cancelDialog(field); });
        dialog->editFieldAt(-1);
        QVERIFY(driver.answered());
        // The whole config is compared, so a field that was added before the dialog opened and not
        // taken back would be noticed.
        QCOMPARE(dialog->hexConfig(), objectFromJson(threeFields));
        QCOMPARE(dialog->fieldOrigins(), (QList<qint64>{0, 1, 2}));
    }

    void deleteRemovesTheSendRules_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QJsonObject>("after");

        // Once the last rule goes, both rule keys are removed. fields behaves differently and
        // stays as an empty array.
        QTest::newRow("only rules go") << objectFromJson(R"j({"header":"AA55","footer":"55AA","fields":[["a",0,1,"uint8"]],
                                                   "sendDefaults":{"a":"1"},"sendRequiredFields":["a"]})j")
                                       << objectFromJson(R"j({"header":"AA55","footer":"55AA","fields":[]})j");
        // a is listed before and after b, and both entries must go. Removing just the first match
        // would leave a required field that no longer exists.
        QTest::newRow("listed twice") << objectFromJson(R"j({"header":"AA55","footer":"55AA",
                                                  "fields":[["a",0,1,"uint8"],["b",1,1,"uint8"]],
                                                  "sendDefaults":{"a":"1","b":"2"},"sendRequiredFields":["a","b","a"]})j")
                                      << objectFromJson(R"j({"header":"AA55","footer":"55AA","fields":[["b",1,1,"uint8"]],
                                                  "sendDefaults":{"b":"2"},"sendRequiredFields":["b"]})j");
    }

    void deleteRemovesTheSendRules()
    {
        QFETCH(QJsonObject, config);
        FrameEditorOptions options;
        options.templateName = QStringLiteral("模板A");
        const auto dialog = editor({QStringLiteral("hex"), config}, std::nullopt, options);
        dialog->hexPreview()->selectHexField(0);
        dialog->deleteSelectedField();
        QTEST(dialog->hexConfig(), "after");
        // No confirm callback was given, so no origins are kept. In the second row field b is
        // still in the config and the list is empty all the same.
        QVERIFY(dialog->fieldOrigins().isEmpty());
    }

    // The binding refers to its field by name, so renaming b in the format would leave the binding
    // without a field. The editor carries the new name over to the value form, and from there into
    // the returned changes.
    void renamedFieldKeepsTheValueFormOnIt()
    {
        const auto dialog = editor(receiveHexFormat(), numericBinding(objectFromJson(R"j({"key":"b"})j")));
        // The edit button is hidden on the value tab, where the editor opens, so the format tab
        // has to be selected first, as a user would do.
        dialog->tabs()->setCurrentItem(QStringLiteral("format"));
        dialog->hexPreview()->selectHexField(1);
        dialog->show();
        ModalDialogDriver driver([](QDialog *field) {
            tmsl::test::dialogControl<QLineEdit>(field, QStringLiteral("receiveFieldName"))
                ->setText(QStringLiteral("speed"));
            tmsl::test::acceptDialog(field);
        });
        editorButton(dialog.get(), "editReceiveFrameField")->click();
        QVERIFY(driver.answered());
        QCOMPARE(dialog->hexConfig().value("fields").toArray().at(1).toArray().at(0).toString(),
                 QStringLiteral("speed"));
        QCOMPARE(editorControl<LumoraQt::EditableComboBox>(dialog->valueForm(), "receiveValueField")->text(),
                 QStringLiteral("speed"));
        // The key counts as a change of the value settings although the user never touched the
        // value form.
        QCOMPARE(dialog->edit().valueChanges, objectFromJson(R"j({"key":"speed"})j"));
        // The field list is rebuilt by the edit, and the selection has to return to the same index
        // so that the next click acts on the same field.
        QCOMPARE(dialog->hexPreview()->selectedHexField(), 1);
    }

    void templateRenameMovesTheSendRules()
    {
        FrameEditorOptions options;
        options.templateName = QStringLiteral("模板A");
        // A confirm callback that agrees does two jobs here: it makes the editor keep the origins
        // compared below and lets the final check() pass.
        options.confirm = [](const LinkParser::Format &, const QList<qint64> &, QWidget *) { return true; };
        const auto dialog = editor(receiveHexFormat(R"j({"header":"AA55","footer":"55AA",
            "fields":[["speed",0,2,"uint16","大端(BE)"],["mode",2,1,"uint8"]],
            "sendDefaults":{"speed":"7"},"sendRequiredFields":["speed"]})j"),
                                   std::nullopt, options);
        dialog->show();
        dialog->hexPreview()->selectHexField(0);
        ModalDialogDriver driver([](QDialog *field) {
            tmsl::test::dialogControl<QLineEdit>(field, QStringLiteral("receiveFieldName"))
                ->setText(QStringLiteral("rpm"));
            tmsl::test::acceptDialog(field);
        });
        editorButton(dialog.get(), "editReceiveFrameField")->click();
        QVERIFY(driver.answered());
        // Both rules follow the field from speed to rpm. Had they stayed behind, they would name a
        // field the format no longer has.
        QCOMPARE(dialog->hexConfig().value("sendDefaults").toObject(), objectFromJson(R"j({"rpm":"7"})j"));
        QCOMPARE(dialog->hexConfig().value("sendRequiredFields").toArray(), QJsonArray{QStringLiteral("rpm")});
        // An edit keeps where the field came from.
        QCOMPARE(dialog->fieldOrigins(), (QList<qint64>{0, 1}));
        QVERIFY(dialog->check());
    }

    void valueSettingsOpenOnTheValueTab()
    {
        const auto dialog = editor(receiveHexFormat(), numericBinding(objectFromJson(R"j({"key":"b"})j")));
        // Opened at the bound field.
        QCOMPARE(dialog->hexPreview()->selectedHexField(), 1);
        QCOMPARE(dialog->tabs()->objectName(), QStringLiteral("receiveEditorTabs"));
        QCOMPARE(dialog->tabs()->currentItem(), QStringLiteral("binding"));
        QCOMPARE(dialog->tabs()->item(QStringLiteral("binding"))->text(), QStringLiteral("当前取值"));
        QCOMPARE(dialog->tabs()->item(QStringLiteral("format"))->text(), QStringLiteral("帧格式"));
        QVERIFY(dialog->valueTabShown());
        // The format buttons and the button that takes over a field exclude each other: one tab
        // shows the first group, the other tab shows the second. QVERIFY2 prints the button name,
        // since the loop line alone would not tell which one failed.
        for (const char *name :
             {"addReceiveFrameField", "editReceiveFrameField", "deleteReceiveFrameField", "useSampleMatchByte"})
            QVERIFY2(!isShown(editorButton(dialog.get(), name)), name);
        QVERIFY(isShown(editorButton(dialog.get(), "applyReceiveField")));
        // The value form offers the HEX format's fields.
        auto *field = editorControl<LumoraQt::EditableComboBox>(dialog->valueForm(), "receiveValueField");
        // The list comes from the configured fields, in their order, so index 2 is c.
        QCOMPARE(field->count(), 3);
        QCOMPARE(field->itemText(2), QStringLiteral("c"));

        // Changing the current item in code must have the same effect as a click, because the
        // visibility is checked right after it.
        dialog->tabs()->setCurrentItem(QStringLiteral("format"));
        QVERIFY(!dialog->valueTabShown());
        for (const char *name :
             {"addReceiveFrameField", "editReceiveFrameField", "deleteReceiveFrameField", "useSampleMatchByte"})
            QVERIFY2(isShown(editorButton(dialog.get(), name)), name);
        QVERIFY(!isShown(editorButton(dialog.get(), "applyReceiveField")));
    }

    void manualBytesOnATextFormatUseTheRawHexPreview()
    {
        const auto dialog = editor(lineFormat(), numericBinding());
        QCOMPARE(dialog->currentPreview(), dialog->textPreview());
        QVERIFY(!isShown(editorButton(dialog.get(), "generateReceiveSample")));
        // Taking bytes by hand needs to show raw bytes even though the connection uses a text
        // format. The preview therefore follows the value mode, not just the frame mode.
        selectValue(editorControl<LumoraQt::ComboBox>(dialog->valueForm(), "receiveValueMode"),
                    QStringLiteral("HEX字节提取"));
        QCOMPARE(dialog->currentPreview(), dialog->hexPreview());
        QVERIFY(isShown(editorButton(dialog.get(), "generateReceiveSample")));
        // The raw preview has no HEX format behind it, so there is no field list to add to.
        QVERIFY(!isShown(editorButton(dialog.get(), "addReceiveFrameField")));
        dialog->tabs()->setCurrentItem(QStringLiteral("format"));
        // Back on the format tab the frame format decides again and the text preview returns,
        // while the value form keeps its mode.
        QCOMPARE(dialog->currentPreview(), dialog->textPreview());
        QVERIFY(!isShown(editorButton(dialog.get(), "generateReceiveSample")));
    }

    void sampleEditsOnTheValueTabAreNotTracked()
    {
        FrameEditorOptions options;
        options.sample = QStringLiteral("a=1");
        const auto dialog = editor(lineFormat(), numericBinding(), options);
        // The value tab lets the user try another sample without changing the stored one, so a=2
        // is shown but a=1 is returned. On the format tab the same call counts as an edit and a=3
        // is returned.
        dialog->textPreview()->setSample(QStringLiteral("a=2"));
        QCOMPARE(dialog->edit().sample, QStringLiteral("a=1"));
        dialog->tabs()->setCurrentItem(QStringLiteral("format"));
        dialog->textPreview()->setSample(QStringLiteral("a=3"));
        QCOMPARE(dialog->edit().sample, QStringLiteral("a=3"));
    }

    void selectedFieldBecomesTheBindingField()
    {
        // No sample is passed, so the default text temperature=25.3,rpm=1500 supplies the fields
        // in the table.
        const auto dialog = editor(lineFormat(), numericBinding());
        QAbstractButton *use = editorButton(dialog.get(), "applyReceiveField");
        QVERIFY(!use->isEnabled());
        LumoraQt::TableWidget *table = dialog->textPreview()->fieldsTable();
        int rpmRow = -1;
        for (int row = 0; row < table->rowCount(); ++row) {
            // The row is searched by name, so the test does not depend on the order in which the
            // preview lists the fields. Empty cells give a null item, hence the test before
            // text().
            if (table->item(row, 0) && table->item(row, 0)->text() == QStringLiteral("rpm"))
                rpmRow = row;
        }
        QVERIFY(rpmRow >= 0);
        table->setCurrentCell(rpmRow, 0);
        QVERIFY(use->isEnabled());
        use->click();
        // The changes hold just the key that was set. Value settings the user left alone are not
        // listed.
        QCOMPARE(dialog->edit().valueChanges, objectFromJson(R"j({"key":"rpm"})j"));
    }

    // The order the rows establish is template name, parser, template send rules, typed header or
    // footer, the extra check, then confirm(). Several rows contain two problems at once, and the
    // message shows which check came first.
    void validationChainInOrder_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("typedHeader");
        QTest::addColumn<QString>("validateText");
        QTest::addColumn<QString>("problem");

        const QString hex = QStringLiteral("hex");
        const QString line = QStringLiteral("line");
        const QString nameProblem = QStringLiteral("帧格式模板的名称不能为空或重复");
        const QJsonObject badHeader = objectFromJson(R"j({"header":"ZZ","footer":"55AA"})j");
        QString parserProblem;
        // The expected text comes from the parser itself, so the test checks that the message is
        // passed on and does not fix its wording. The send rule problem below is obtained in the
        // same way.
        QVERIFY(!createParser(hex, badHeader, &parserProblem));
        QJsonObject unknownRequired = objectFromJson(threeFields);
        unknownRequired.insert("sendRequiredFields", QJsonArray{QStringLiteral("zz")});
        const QString rulesProblem = FrameTemplates::sendFieldRulesProblem({hex, unknownRequired});
        QVERIFY(!rulesProblem.isEmpty());
        const QJsonObject manual = objectFromJson(R"j({"parseMode":"HEX字节提取"})j");
        const QJsonObject noBinding;

        QTest::newRow("blank name before a bad parser")
            << hex << badHeader << QStringLiteral("   ") << noBinding << QString() << QString() << nameProblem;
        QTest::newRow("name of another template") << hex << objectFromJson(threeFields) << QStringLiteral("Alpha") << noBinding
                                                  << QString() << QString() << nameProblem;
        // Alpha is among the other names, but the comparison respects case, so alpha passes the
        // name check and the chain goes on to the bad header.
        QTest::newRow("case differs, parser refuses")
            << hex << badHeader << QStringLiteral("alpha") << noBinding << QString() << QString() << parserProblem;
        QTest::newRow("template send rules")
            << hex << unknownRequired << QStringLiteral("Gamma") << noBinding << QString() << QString() << rulesProblem;
        // The same rules that are refused for a template are accepted here, because sending by
        // field applies to templates; without a template name the check is skipped.
        QTest::newRow("send rules outside a template")
            << hex << unknownRequired << QString() << noBinding << QString() << QString() << QString();
        // GG is not HEX. The problem is reported because the header was typed in this session.
        QTest::newRow("typed header not HEX") << line << QJsonObject() << QString() << manual << QStringLiteral("GG")
                                              << QString() << QStringLiteral("手动取值的帧头或帧尾不是有效的 HEX");
        QTest::newRow("typed header HEX")
            << line << QJsonObject() << QString() << manual << QStringLiteral("AA 55") << QString() << QString();
        // The stored header is just as unreadable but was not touched, so it does not keep the
        // user from saving another change.
        QTest::newRow("stored header untouched")
            << line << QJsonObject() << QString() << objectFromJson(R"j({"parseMode":"HEX字节提取","frameHeader":"GG"})j")
            << QString() << QString() << QString();
        QTest::newRow("extra check last") << hex << objectFromJson(threeFields) << QStringLiteral("Gamma") << noBinding
                                          << QString() << QStringLiteral("外部拒绝") << QStringLiteral("外部拒绝");
        // The parser refuses first, so the extra check's text must not appear.
        QTest::newRow("extra check not reached")
            << hex << badHeader << QString() << noBinding << QString() << QStringLiteral("外部拒绝") << parserProblem;
    }

    void validationChainInOrder()
    {
        QFETCH(QString, parser);
        QFETCH(QJsonObject, config);
        QFETCH(QString, templateName);
        QFETCH(QJsonObject, binding);
        QFETCH(QString, typedHeader);
        QFETCH(QString, validateText);
        QFETCH(QString, problem);
        FrameEditorOptions options;
        options.templateName = templateName;
        options.otherNames = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
        // The callback stays unset for an empty text, so those rows also cover an editor opened
        // without an extra check.
        if (!validateText.isEmpty())
            options.validate = [validateText](const LinkParser::Format &) { return validateText; };
        bool confirmAsked = false;
        options.confirm = [&confirmAsked](const LinkParser::Format &, const QList<qint64> &, QWidget *) {
            confirmAsked = true;
            return true;
        };
        // An empty binding column means no value settings at all, so those rows run without tabs
        // and without a value form.
        const auto dialog = editor({parser, config},
                                   binding.isEmpty() ? std::nullopt : std::optional(numericBinding(binding)), options);
        // The text is set through the control, because that is what marks the header as typed.
        // Putting it into the binding would test the stored case instead.
        if (!typedHeader.isEmpty())
            editorControl<QLineEdit>(dialog->valueForm(), "receiveValueHeader")->setText(typedHeader);
        QCOMPARE(dialog->check(), problem.isEmpty());
        QCOMPARE(dialog->errorLabel()->text(), problem);
        QCOMPARE(isShown(dialog->errorLabel()), !problem.isEmpty());
        // confirm() may put a question to the user, so it must not run for an edit that is going
        // to be refused anyway.
        QCOMPARE(confirmAsked, problem.isEmpty());
        // The next refresh hides the problem again.
        dialog->refresh(false);
        QVERIFY(dialog->errorLabel()->isHidden());
    }

    void confirmSeesTheFormatAndDecidesLast()
    {
        LinkParser::Format seen;
        QWidget *parentSeen = nullptr;
        // answer is captured by reference, so the same dialog can be checked twice with different
        // answers.
        bool answer = false;
        FrameEditorOptions options;
        options.templateName = QStringLiteral("模板A");
        options.confirm = [&](const LinkParser::Format &format, const QList<qint64> &, QWidget *parent) {
            seen = format;
            parentSeen = parent;
            return answer;
        };
        const auto dialog = editor(receiveHexFormat(), std::nullopt, options);
        QVERIFY(!dialog->check());
        // Declining is a decision of the user and not an error, so check() fails without showing a
        // message.
        QVERIFY(dialog->errorLabel()->isHidden());
        QCOMPARE(seen, receiveHexFormat());
        // The callback gets the editor as parent, so a question it opens can be placed above the
        // editor.
        QCOMPARE(parentSeen, dialog.get());
        answer = true;
        QVERIFY(dialog->check());
    }

    // The driver is created before the blocking call and answers twice: first with the name of
    // another template, which must leave the dialog open, then with a free name that closes it.
    void modalRunReturnsTheEditOrNothing()
    {
        QWidget window;
        window.resize(1200, 900);
        window.show();
        FrameEditorOptions options;
        options.templateName = QStringLiteral("模板A");
        options.otherNames = {QStringLiteral("模板B")};
        bool refusedStayedOpen = false;
        ModalDialogDriver driver([&refusedStayedOpen](QDialog *dialog) {
            auto *name = tmsl::test::dialogControl<QLineEdit>(dialog, QStringLiteral("frameTemplateName"));
            name->setText(QStringLiteral("模板B"));
            tmsl::test::acceptDialog(dialog);
            refusedStayedOpen = dialog->isVisible();
            name->setText(QStringLiteral(" 模板C "));
            tmsl::test::acceptDialog(dialog);
        });
        const std::optional<ReceiveFrameEdit> edit =
            editReceiveFrameFormat(receiveHexFormat(), QStringLiteral("编辑模板"), std::nullopt, &window, options);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QVERIFY(refusedStayedOpen);
        QVERIFY(edit);
        // The name was typed with spaces around it and comes back trimmed.
        QCOMPARE(edit->templateName, QStringLiteral("模板C"));
        QCOMPARE(edit->format, receiveHexFormat());
        // There were no value settings, so there are no changes to report. The sample is empty
        // because the shown one was generated.
        QCOMPARE(edit->valueChanges, QJsonObject());
        QCOMPARE(edit->sample, QString());

        // A second driver is needed for the second dialog. Cancelling gives no edit at all, as
        // opposed to an edit equal to the input.
        ModalDialogDriver cancelling([](QDialog *dialog) { tmsl::test::cancelDialog(dialog); });
        QVERIFY(!editReceiveFrameFormat(receiveHexFormat(), QString(), numericBinding(), &window, {}));
        QVERIFY(cancelling.answered());
    }

    // The splitter is resized on its own, so the result does not depend on the size of the dialog.
    // Below a width of 720 the panes stack. Each change of orientation sets a fresh division, 3/4
    // for the first pane when stacked and 2/3 when side by side.
    void splitterStacksThePanesWhenNarrow()
    {
        const auto dialog = editor(receiveHexFormat());
        // A resize reaches a hidden widget only when it is shown, so the dialog has to be visible
        // for the orientation to change within the resize() calls.
        dialog->show();
        QSplitter *splitter = dialog->splitter();
        // Side by side first, whatever size the offscreen screen gave the dialog.
        splitter->resize(1000, 1600);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        splitter->resize(600, 1600);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QList<int> sizes = splitter->sizes();
        // 3/4 of the height of 1600 is 1200. The handle takes a few pixels and the rest is
        // rounded, so a small tolerance is allowed.
        QVERIFY2(qAbs(sizes.at(0) - 1200) <= splitter->handleWidth() + 2, qPrintable(QString::number(sizes.at(0))));
        // Within one orientation the user's division stays.
        splitter->setSizes({900, 700});
        // The sizes are read back rather than assumed, because the handle takes part of the 1600
        // and QSplitter adjusts what was asked for.
        sizes = splitter->sizes();
        // 650 is still below 720 and the height is the same, so neither the orientation nor the
        // user's division may change.
        splitter->resize(650, 1600);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QCOMPARE(splitter->sizes().at(0), sizes.at(0));

        splitter->resize(900, 600);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        sizes = splitter->sizes();
        // The width is 900 now, and 2/3 of it is 600. The 900 set by hand for the stacked panes is
        // not carried over.
        QVERIFY2(qAbs(sizes.at(0) - 600) <= splitter->handleWidth() + 2, qPrintable(QString::number(sizes.at(0))));
        // 719 and 720 lie on either side of the limit, so 720 itself still counts as wide enough.
        splitter->resize(719, 600);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        splitter->resize(720, 600);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
    }

    void englishTexts()
    {
        // The scope comes before the editors, so all of them are built in English. Their Chinese
        // template names are user data and are not translated.
        const tmsl::test::LanguageScope english(QStringLiteral("en_US"));
        FrameEditorOptions options;
        options.templateName = QStringLiteral("模板A");
        // The template's own name is listed among the others, so check() fails at its first step
        // and the translated message can be read.
        options.otherNames = {QStringLiteral("模板A")};
        const auto dialog = editor(receiveHexFormat(), numericBinding(), options);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Visual receive and value"));
        QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("Apply"));
        QCOMPARE(dialog->tabs()->item(QStringLiteral("binding"))->text(), QStringLiteral("Current value"));
        QCOMPARE(dialog->tabs()->item(QStringLiteral("format"))->text(), QStringLiteral("Frame format"));
        QCOMPARE(editorButton(dialog.get(), "addReceiveFrameField")->text(), QStringLiteral("Add template field"));
        QCOMPARE(editorButton(dialog.get(), "useSampleMatchByte")->text(), QStringLiteral("Use selected byte as identifier"));
        QCOMPARE(dialog->modeBox()->itemText(0), QStringLiteral("Text / JSON"));
        QCOMPARE(dialog->modeBox()->itemText(1), QStringLiteral("HEX"));
        QVERIFY(!dialog->check());
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("Enter a unique frame template name"));
        // The temporary editor lives until the end of the full statement, long enough for its
        // title to be read.
        QCOMPARE(editor(receiveHexFormat())->titleLabel()->text(), QStringLiteral("Visual receive frame format"));
        // No other names are needed here, since just the title is read and check() is not called.
        FrameEditorOptions plainTemplate;
        plainTemplate.templateName = QStringLiteral("模板A");
        QCOMPARE(editor(receiveHexFormat(), std::nullopt, plainTemplate)->titleLabel()->text(),
                 QStringLiteral("Visual frame format template"));
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        // The pages are passed as plain functions without parameters, which is why the two small
        // wrappers around receiveEditorPage() exist. One picture set shows the format alone, the
        // other the value tab.
        const int problems =
            LumoraQt::test::writeGalleryPictures("receive_frame_editor", folder,
                                                 {{QStringLiteral("receive_frame_editor"), &formatPicturePage},
                                                  {QStringLiteral("receive_frame_editor_value"), &valuePicturePage}});
        // The theme applies to the whole process and is set back to light before the comparisons,
        // because a failing one returns at once.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("receive_frame_editor-dark.png"))));
    }
};

TMSL_TEST_MAIN(ReceiveFrameEditorTest)

#include "tst_receive_frame_editor.moc"
