// The receive preview dialogs: text, one HEX template and a group with its template chooser, the
// save button and the packet dialog's sample box.
#include "widgets/frames/receive_preview_dialogs.h"

#include "core/text/hex_text.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/receive_frame_preview.h"
#include "tests/support/test_main.h"
#include "tests/widgets/frames/frames_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Header AA nn, one byte "value" field, three bytes in all.
QJsonObject oneFieldFormat(const char *header, const char *field)
{
    // fixedLength counts the whole frame: two header bytes plus one uint8 value make 3. A caller
    // with a longer header has to replace it.
    return QJsonObject{{"header", header},
                       {"footer", ""},
                       {"fixedLength", 3},
                       {"fields", QJsonArray{QJsonArray{field, 0, 1, "uint8"}}}};
}

QJsonObject templateOf(const QString &id, const QString &name, const QJsonObject &config, const QString &sample = {})
{
    QJsonObject out{{"id", id}, {"name", name}, {"parserConfig", config}};
    // Without a sample the key is left out altogether, so such a template is distinct from one
    // that carries an empty string.
    if (!sample.isEmpty())
        out.insert("sample", sample);
    return out;
}

// Three templates: "t.1" AA 01 (temp), "t2" AA 02 (flow) with a sample, "t3" AA 03 10 (state).
QJsonObject threeTemplates()
{
    // This header has three bytes, so with the value byte the frame is 4 long; insert() overwrites
    // the 3 set by oneFieldFormat(). It also makes "AA 03" an incomplete header, which later rows
    // use as a frame that starts right but matches nothing.
    QJsonObject third = oneFieldFormat("AA 03 10", "state");
    third.insert("fixedLength", 4);
    // The dot in the id "t.1" matters: saved keys join id and field with a dot, and
    // savedKeysOfGroupedTemplatesCarryTheEncodedId() relies on this id to check that the two dots
    // can't be confused.
    return QJsonObject{{"templates", QJsonArray{templateOf("t.1", "温度帧", oneFieldFormat("AA 01", "temp")),
                                                templateOf("t2", "流量帧", oneFieldFormat("AA 02", "flow"), "AA 02 07"),
                                                templateOf("t3", "状态帧", third)}}};
}

// Looks the box up by object name. The result is null if no such child exists, and callers use it
// unchecked, so renaming the object breaks them.
QPlainTextEdit *sampleEdit(QWidget *dialog)
{
    return dialog->findChild<QPlainTextEdit *>(QStringLiteral("receiveFrameSample"));
}

// One call of the save callback, recorded so that a test can check the arguments after clicking.
struct SavedField {
    QString key;
    bool jsonPath = false;
};

} // namespace

// Qt Test runs the private slots as test cases, and a slot ending in _data supplies the rows for
// the slot of the same name. Dialogs are opened on a PreviewHost local to the test function, so
// each row starts without dialogs from an earlier one.
class TestReceivePreviewDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textPreviewShowsTheSample()
    {
        PreviewHost host;
        QList<SavedField> saved;
        openReceiveTextPreview(QJsonObject(), &host.window, QStringLiteral(R"({"temp":21.5})"),
                               [&](const QString &key, bool path) { saved.append({key, path}); });
        AppDialog *dialog = host.dialog("receiveTextPreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("文本与 JSON 解析预览"));
        QCOMPARE(dialog->preferredSize(), QSize(740, 610));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(dialog->cancelButton()->isHidden());
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("关闭"));
        auto *preview = dialog->findChild<ReceivePreview *>();
        QVERIFY(preview);
        auto *save = dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save);
        QCOMPARE(dialog->buttonLayout()->indexOf(save), 0);
        // Opening the text preview selects no field, so there is nothing to save yet. The loop
        // below has to select one before the button can be clicked.
        QVERIFY(!save->isEnabled());
        LumoraQt::TableWidget *fields = preview->fieldsTable();
        int row = -1;
        // Makes the rows current one after another and asks the preview which field that gives.
        // Rows may yield no field, hence the check before the dereference. The loop stops with the
        // "temp" row still current, which the clicks below depend on; if it is never found, row
        // stays -1 and the next check fails.
        for (int r = 0; r < fields->rowCount() && row < 0; ++r) {
            fields->setCurrentCell(r, 0);
            if (preview->selectedField() && preview->selectedField()->first == "temp")
                row = r;
        }
        QVERIFY(row >= 0);
        QVERIFY(save->isEnabled());
        // Two clicks on the same field must give two callbacks: saving neither disables the button
        // nor filters out repeats.
        save->click();
        save->click();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.first().key, QStringLiteral("temp"));
        // The dialog stays open for further fields.
        QVERIFY(host.dialog("receiveTextPreview"));
    }

    void noSaveButtonWithoutCallback()
    {
        PreviewHost host;
        openReceiveTextPreview(QJsonObject(), &host.window, QStringLiteral("a=1"), {});
        openReceiveFramePreview(oneFieldFormat("AA 01", "temp"), &host.window, QByteArray::fromHex("AA0105"), {}, "温度帧");
        openReceiveGroupPreview(threeTemplates(), &host.window, {}, {});
        // All three dialogs have to be open at once under the window. Otherwise the search for the
        // button below could pass simply because a dialog never opened.
        QCOMPARE(host.window.findChildren<AppDialog *>().size(), 3);
        QVERIFY(!host.window.findChild<QPushButton *>("saveReceivedField"));
    }

    void singleTemplateTitlesByItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sample");
        // The sample is a null QString here, not just an empty one. The test branches on isNull(),
        // so null marks the row where no saved sample is expected.
        QTest::newRow("no name, no sample") << QString() << QByteArray() << "接收帧预览" << QString();
        QTest::newRow("named with bytes") << "温度帧" << QByteArray::fromHex("AA0105") << "接收帧预览 · 温度帧" << "AA 01 05";
    }

    void singleTemplateTitlesByItsName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QString, sample);
        PreviewHost host;
        openReceiveFramePreview(oneFieldFormat("AA 01", "temp"), &host.window, bytes, {}, name);
        AppDialog *dialog = host.dialog("receiveFramePreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), title);
        QCOMPARE(dialog->preferredSize(), QSize(980, 640));
        // With a single template there is nothing to choose, so the combo box must not exist at
        // all, rather than be hidden.
        QVERIFY(!dialog->findChild<LumoraQt::ComboBox *>("receivePreviewTemplate"));
        auto *preview = dialog->findChild<ReceivePreview *>();
        if (!sample.isNull())
            QCOMPARE(preview->savedSample(), sample);
        else
            QVERIFY(preview->savedSample().isNull()); // the example stands in for the missing sample
    }

    void groupChoosesTheTemplateTheBytesFullyMatch_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("index");
        // AA 02 09 has the header of "t2" and the full three bytes, so index 1 is chosen. AA 03
        // begins the third header but lacks 10 and the value, so the choice falls back to index 0,
        // as it does with no bytes.
        QTest::newRow("second template") << QByteArray::fromHex("AA0209") << 1;
        QTest::newRow("only the start of the third") << QByteArray::fromHex("AA03") << 0;
        QTest::newRow("no bytes") << QByteArray() << 0;
    }

    void groupChoosesTheTemplateTheBytesFullyMatch()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, index);
        PreviewHost host;
        openReceiveGroupPreview(threeTemplates(), &host.window, {}, bytes);
        AppDialog *dialog = host.dialog("receiveFramePreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("接收帧预览"));
        QCOMPARE(dialog->preferredSize(), QSize(980, 700));
        auto *chooser = dialog->findChild<LumoraQt::ComboBox *>("receivePreviewTemplate");
        QVERIFY(chooser);
        QCOMPARE(chooser->accessibleName(), QStringLiteral("接收模板"));
        QCOMPARE(chooser->count(), 3);
        QCOMPARE(chooser->currentIndex(), index);
        // The item data holds the template id unencoded. Two outcomes suffice because the rows
        // expect index 0 or 1.
        QCOMPARE(chooser->currentData().toString(), index == 1 ? QStringLiteral("t2") : QStringLiteral("t.1"));
        auto *preview = dialog->findChild<ReceivePreview *>();
        // Bytes are shown even if they match no template: "AA 03" becomes the sample of template
        // 0.
        if (!bytes.isEmpty())
            QCOMPARE(preview->savedSample(), toHexString(bytes));
        // Other templates keep their own samples.
        if (index != 1) {
            // The bytes handed in belong to the template chosen at opening, so switching to "t2"
            // must bring up its configured sample. With index 1 this can't be checked, as AA 02 09
            // has already taken that sample's place.
            chooser->setCurrentIndex(1);
            QCOMPARE(preview->savedSample(), QStringLiteral("AA 02 07"));
        }
    }

    void groupWithoutTemplatesOpensNothing()
    {
        PreviewHost host;
        // An empty array and an absent "templates" key must behave alike; the single check at the
        // end covers both calls.
        openReceiveGroupPreview(QJsonObject{{"templates", QJsonArray{}}}, &host.window, {}, QByteArray::fromHex("AA0209"));
        openReceiveGroupPreview(QJsonObject(), &host.window, {}, {});
        QVERIFY(!host.window.findChild<AppDialog *>());
    }

    void groupThatDoesNotBuildOpensWithoutChoice()
    {
        // Two templates with one id do not build as a group.
        QJsonObject group{{"templates", QJsonArray{templateOf("a", "A", oneFieldFormat("AA 01", "temp")),
                                                   templateOf("a", "B", oneFieldFormat("AA 02", "flow"))}}};
        PreviewHost host;
        // These bytes would fit the second template, yet index 0 is expected: matching needs a
        // group that builds. The bytes still appear as the sample, so the user doesn't lose them.
        openReceiveGroupPreview(group, &host.window, {}, QByteArray::fromHex("AA0209"));
        AppDialog *dialog = host.dialog("receiveFramePreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<LumoraQt::ComboBox *>("receivePreviewTemplate")->currentIndex(), 0);
        QCOMPARE(dialog->findChild<ReceivePreview *>()->savedSample(), QStringLiteral("AA 02 09"));
    }

    void editedSamplesStayWithTheirTemplates()
    {
        PreviewHost host;
        openReceiveGroupPreview(threeTemplates(), &host.window, {}, {});
        AppDialog *dialog = host.dialog("receiveFramePreview");
        auto *chooser = dialog->findChild<LumoraQt::ComboBox *>("receivePreviewTemplate");
        auto *preview = dialog->findChild<ReceivePreview *>();
        // The edit is made before the chooser moves, so changing the index has to store the text
        // under the template being left before loading the next one.
        sampleEdit(dialog)->setPlainText("AA 01 05");
        chooser->setCurrentIndex(1);
        QCOMPARE(preview->savedSample(), QStringLiteral("AA 02 07"));
        sampleEdit(dialog)->setPlainText("AA 02 08");
        chooser->setCurrentIndex(0);
        QCOMPARE(preview->savedSample(), QStringLiteral("AA 01 05"));
        // The first visit to "t2" showed the configured AA 02 07; the second must show the edit,
        // which takes precedence from then on.
        chooser->setCurrentIndex(1);
        QCOMPARE(preview->savedSample(), QStringLiteral("AA 02 08"));
    }

    void pastingAnotherTemplatesFrameSwitchesSilently()
    {
        PreviewHost host;
        QList<SavedField> saved;
        openReceiveGroupPreview(threeTemplates(), &host.window,
                                [&](const QString &key, bool path) { saved.append({key, path}); }, {});
        AppDialog *dialog = host.dialog("receiveFramePreview");
        auto *chooser = dialog->findChild<LumoraQt::ComboBox *>("receivePreviewTemplate");
        auto *preview = dialog->findChild<ReceivePreview *>();
        QPlainTextEdit *edit = sampleEdit(dialog);
        edit->setPlainText("AA 01 05");
        // Created after the initial text is set, so it counts changes caused by the paste alone.
        // The index must become 1 with no signal sent, and the pasted text must survive instead of
        // giving way to the stored sample AA 02 07.
        QSignalSpy loads(chooser, &LumoraQt::ComboBox::currentIndexChanged);

        QGuiApplication::clipboard()->setText("AA 02 33");
        // Selecting everything first makes the paste replace the old frame. Otherwise the new text
        // would be inserted next to AA 01 05 and the box would hold neither frame.
        edit->selectAll();
        edit->paste();
        QCOMPARE(chooser->currentIndex(), 1);
        QCOMPARE(loads.size(), 0);
        QCOMPARE(preview->savedSample(), QStringLiteral("AA 02 33"));
        // The new template's configuration decodes the pasted frame: its one field is selected.
        QVERIFY(preview->selectedField());
        QCOMPARE(preview->selectedField()->first, QStringLiteral("flow"));
        dialog->findChild<QPushButton *>("saveReceivedField")->click();
        QCOMPARE(saved.size(), 1);
        // The prefix is "t2", so saving follows the template switched to by the paste and not the
        // one the dialog opened with.
        QCOMPARE(saved.first().key, QStringLiteral("t2.flow"));

        // The paste overwrote AA 01 05 in the box while template 0 was current. That text must
        // nevertheless come back here, and the pasted frame must be kept under "t2" alone.
        chooser->setCurrentIndex(0);
        QCOMPARE(preview->savedSample(), QStringLiteral("AA 01 05"));
        chooser->setCurrentIndex(1);
        QCOMPARE(preview->savedSample(), QStringLiteral("AA 02 33"));
    }

    void pastesThatMatchNoOtherTemplateStay_data()
    {
        QTest::addColumn<QString>("pasted");
        // Three reasons to stay: the text can't be read as hex, it fully fits the template already
        // chosen, or it is an incomplete frame of another one.
        QTest::newRow("not hex") << "zz 02";
        QTest::newRow("the current template") << "AA 01 09";
        QTest::newRow("only the start of another") << "AA 03";
    }

    void pastesThatMatchNoOtherTemplateStay()
    {
        QFETCH(QString, pasted);
        PreviewHost host;
        openReceiveGroupPreview(threeTemplates(), &host.window, {}, {});
        AppDialog *dialog = host.dialog("receiveFramePreview");
        auto *chooser = dialog->findChild<LumoraQt::ComboBox *>("receivePreviewTemplate");
        QPlainTextEdit *edit = sampleEdit(dialog);
        QGuiApplication::clipboard()->setText(pasted);
        edit->selectAll();
        edit->paste();
        QCOMPARE(chooser->currentIndex(), 0);
        // Going away and back forces the text to be stored and loaded again, which proves that the
        // paste was kept for template 0, character for character, even where it is not hex.
        chooser->setCurrentIndex(1);
        chooser->setCurrentIndex(0);
        QCOMPARE(dialog->findChild<ReceivePreview *>()->savedSample(), pasted);
    }

    void savedKeysOfGroupedTemplatesCarryTheEncodedId()
    {
        PreviewHost host;
        QList<SavedField> saved;
        openReceiveGroupPreview(threeTemplates(), &host.window,
                                [&](const QString &key, bool path) { saved.append({key, path}); },
                                QByteArray::fromHex("AA0105"));
        AppDialog *dialog = host.dialog("receiveFramePreview");
        auto *save = dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save);
        // AA 01 05 fully matches "t.1", so its field is already selected on opening and the button
        // works without the test picking a row.
        QVERIFY(save->isEnabled());
        save->click();
        QCOMPARE(saved.size(), 1);
        // The dot inside the id is written as %2E, its ASCII code in percent encoding. That leaves
        // one plain dot, which separates the id "t.1" from the field "temp".
        QCOMPARE(saved.first().key, QStringLiteral("t%2E1.temp"));
        QVERIFY(!saved.first().jsonPath);
    }

    void singleTemplateSavesThePlainKey()
    {
        PreviewHost host;
        QList<SavedField> saved;
        openReceiveFramePreview(oneFieldFormat("AA 01", "temp"), &host.window, QByteArray::fromHex("AA0105"),
                                [&](const QString &key, bool path) { saved.append({key, path}); }, "温度帧");
        auto *save = host.dialog("receiveFramePreview")->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save->isEnabled());
        save->click();
        QCOMPARE(saved.size(), 1);
        // A single template has no id to tell it apart, so the key is the bare field name, without
        // the prefix used for groups.
        QCOMPARE(saved.first().key, QStringLiteral("temp"));
    }

    void packetSampleBoxGrowsForLongTexts_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("height");
        // The two rows sit on either side of the limit: 76 characters still fit the low box, one
        // more needs the taller one.
        QTest::newRow("76 characters") << 76 << 40;
        QTest::newRow("77 characters") << 77 << 64;
    }

    void packetSampleBoxGrowsForLongTexts()
    {
        QFETCH(int, length);
        QFETCH(int, height);
        PreviewHost host;
        AppDialog *dialog = packetDialog("t", QString(length, QLatin1Char('A')), previewSourceOf("a<b>"), &host.window);
        auto *sample = dialog->findChild<LumoraQt::PlainTextEdit *>();
        QCOMPARE(sample->height(), height);
        // Equal minimum and maximum fix the height, so a layout can't stretch or squeeze the box.
        QCOMPARE(sample->minimumHeight(), height);
        QCOMPARE(sample->maximumHeight(), height);
        QCOMPARE(dialog->preferredSize(), QSize(960, 560));
        auto *caption = dialog->findChild<LumoraQt::CaptionLabel *>();
        QCOMPARE(caption->text(), QStringLiteral("a<b>"));
        // The source contains "<b>", which rich text would treat as a tag and swallow. Plain text
        // format keeps it visible as typed.
        QCOMPARE(caption->textFormat(), Qt::PlainText);
        delete dialog;
    }

    void packetTableIsReadOnlyWithTips()
    {
        QWidget parent;
        LumoraQt::TableWidget *table = packetTable({"字段", "字节", "解析值"}, &parent);
        packetRow(table, {"从站地址", "01", "1"});
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("解析值"));
        QCOMPARE(table->item(0, 1)->toolTip(), QStringLiteral("01"));
        // Editing is barred twice: the view offers no way to start it, and the items themselves
        // lack the editable flag, so a later change of the triggers alone would not open the
        // cells.
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(table->horizontalHeader()->minimumSectionSize(), 52);
        QVERIFY(table->horizontalHeader()->stretchLastSection());
    }
};

// A Q_OBJECT class defined in a .cpp needs its generated moc code included in the same file, after
// the class definition, or its meta-object would be undefined at link time.
TMSL_TEST_MAIN(TestReceivePreviewDialogs)
#include "tst_receive_preview_dialogs.moc"
