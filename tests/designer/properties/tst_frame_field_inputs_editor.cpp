// The frame field inputs editor: byte positions and types of the template fields, the three kinds
// of source with their values, new input boxes, bindings of fields a template no longer writes,
// and the current field.
#include "designer/properties/frame_field_inputs_editor.h"

#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "tests/designer/support/combo_items.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The fields cover one type of each kind the editor treats differently. Each HexField here holds
// name, offset, byte count, type and the little-endian flag. Offsets are not what the table shows:
// with this config the first shown byte is the offset plus 2, so "temp" at offset 2 with two bytes
// reads "4–5". No field covers offset 1.
HexFrameConfig format()
{
    HexFrameConfig config;
    config.fields = {HexField{QStringLiteral("cmd"), 0, 1, QStringLiteral("uint8"), false},
                     HexField{QStringLiteral("temp"), 2, 2, QStringLiteral("uint16"), true},
                     HexField{QStringLiteral("code"), 4, 3, QStringLiteral("HEX"), false},
                     HexField{QStringLiteral("name"), 7, 4, QStringLiteral("ASCII"), false}};
    return config;
}

// "cmd" has a default to send and "temp" is required without one, so rows 0 and 1 name their first
// source choice differently. The other two fields are neither.
const QJsonObject kTemplate = objectFromJson(R"({"sendDefaults": {"cmd": "12"}, "sendRequiredFields": ["temp"]})");

// "edit1" has a value and a label. "edit2" has neither, so it exercises both fallbacks: its bare
// id in the source list, and the bound field's own example as its sample.
CommandInputSamples fieldSamples()
{
    return {{QStringLiteral("edit1"), CommandInputSample{QStringLiteral("21.5"), QStringLiteral("温度"), std::nullopt}},
            {QStringLiteral("edit2"), CommandInputSample{QVariant(), QString(), std::nullopt}}};
}

QString fieldCellText(const FrameFieldInputsEditor &editor, int row, int column)
{
    const QTableWidgetItem *item = editor.table()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// The choice box sits in column 3. The cast gives null when the cell holds no such widget, and
// most callers use the result unchecked, so a wrong row number ends in a crash, not in a failed
// comparison.
LumoraQt::ComboBox *sourceBox(const FrameFieldInputsEditor &editor, int row)
{
    return qobject_cast<LumoraQt::ComboBox *>(editor.table()->cellWidget(row, 3));
}

// Null here is a meaningful answer: column 5 has no editor for fields that cannot be converted,
// and the tests check for exactly that.
LumoraQt::LineEdit *cellLineEdit(const FrameFieldInputsEditor &editor, int row, int column)
{
    return qobject_cast<LumoraQt::LineEdit *>(editor.table()->cellWidget(row, column));
}

// Picks an input by its id, since its position in the list depends on the samples. Signals are not
// blocked, so the editor reacts as it does to a choice by hand.
void chooseFieldData(LumoraQt::ComboBox *box, const QString &data)
{
    // Entries 0 and 1 are "no source or template default" and "fixed value"; the inputs start at
    // index 2.
    for (int index = 2; index < box->count(); ++index) {
        if (box->itemData(index).toString() == data) {
            box->setCurrentIndex(index);
            return;
        }
    }
    // QFAIL only returns from this helper. The calling test is marked as failed but goes on with
    // its next statement.
    QFAIL("no such item");
}

// The samples as comparable text: id, value and label of each.
QStringList sampleTexts(const CommandInputSamples &samples)
{
    QStringList texts;
    // Rules count only as present or absent, so samples with different rules would compare equal.
    // From the samples above come "edit1=21.5/温度" and "edit2=/".
    for (auto it = samples.cbegin(); it != samples.cend(); ++it)
        texts.append(it.key() + u'=' + it->value.toString() + u'/' + it->label + (it->rules ? u"+rules" : u""));
    return texts;
}

// What the rows show: every cell's text, each source's choice and each value's text.
QStringList shownRows(const FrameFieldInputsEditor &editor)
{
    // Each row adds six texts: three cell items, the source choice, the value and the conversion.
    // The fixed count keeps two lists aligned, so a difference points to one row and column.
    QStringList texts;
    // For an editor that builds its widgets when asked, this call to table() is the one that makes
    // it build them.
    for (int row = 0; row < editor.table()->rowCount(); ++row) {
        for (int column = 0; column < 3; ++column)
            texts.append(fieldCellText(editor, row, column));
        texts.append(sourceBox(editor, row)->currentText());
        texts.append(cellLineEdit(editor, row, 4)->text());
        // HEX, ASCII and unavailable fields have no conversion editor, so a null pointer is normal
        // here and gets a text of its own.
        LumoraQt::LineEdit *conversion = cellLineEdit(editor, row, 5);
        texts.append(conversion ? conversion->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// The three bindings put different states into one picture: "temp" takes an input with a
// conversion, "code" has a fixed value, "old" is in no template, and "cmd" and "name" are left
// unbound. The editor is a child of the page and goes away with it.
QWidget *framePicturePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(920, 320);
    auto *layout = new QVBoxLayout(page);
    // The raw string needs the delimiter j, because the expression ends in a parenthesis followed
    // by a quote, which would close a plain raw string in the middle of the JSON.
    auto *editor = new FrameFieldInputsEditor(
        arrayFromJson(R"j([{"field": "temp", "inputId": "edit1", "valueExpression": "round(value * 10)"},
                      {"field": "code", "value": "0A0B0C"}, {"field": "old", "inputId": "gone"}])j"),
        fieldSamples(), true, true, page);
    editor->setFormat(format(), kTemplate);
    layout->addWidget(editor);
    return page;
}

} // namespace

// Qt Test runs each private slot as a test, apart from the _data slots, which fill the table for
// the slot they are named after. Every test builds its own editor, so none depends on what another
// left behind.
class TestFrameFieldInputsEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsShowBytePositionsAndTypes()
    {
        FrameFieldInputsEditor editor({}, fieldSamples(), true, true);
        // The editor has no bindings and has not been given a format, so there is nothing to make
        // a row from.
        QCOMPARE(editor.table()->rowCount(), 0);
        editor.setFormat(format(), kTemplate);
        QCOMPARE(editor.rowFields(), (QStringList{QStringLiteral("cmd"), QStringLiteral("temp"), QStringLiteral("code"), QStringLiteral("name")}));
        // The last byte is offset + 2 + size - 1: "name" at offset 7 with four bytes runs from 9
        // to 12. A single byte shows one number without a range, and only the little-endian
        // two-byte field names its byte order.
        const QList<QStringList> expected{
            {QStringLiteral("cmd"), QStringLiteral("2"), QStringLiteral("uint8")},
            {QStringLiteral("temp（必填）"), QStringLiteral("4–5"), QStringLiteral("uint16 · 小端(LE)")},
            {QStringLiteral("code"), QStringLiteral("6–8"), QStringLiteral("HEX")},
            {QStringLiteral("name"), QStringLiteral("9–12"), QStringLiteral("ASCII")}};
        for (int row = 0; row < expected.size(); ++row) {
            for (int column = 0; column < 3; ++column)
                QCOMPARE(fieldCellText(editor, row, column), expected.at(row).at(column));
        }
        // Only the first two entries are compared, since the inputs that follow are the same for
        // every row and are checked on row 1.
        QCOMPARE(itemTexts(sourceBox(editor, 0)).mid(0, 2), (QStringList{QStringLiteral("模板默认值"), QStringLiteral("固定值")}));
        // "temp" has no template default, so its first entry reads as unset. An input with a label
        // shows label and id; "edit2" has no label and shows its id alone.
        QCOMPARE(itemTexts(sourceBox(editor, 1)).mid(0, 4),
                 (QStringList{QStringLiteral("未设置"), QStringLiteral("固定值"), QStringLiteral("温度 · edit1"), QStringLiteral("edit2")}));
        // The template default shows, read-only; numbers get a conversion editor, texts none.
        QCOMPARE(cellLineEdit(editor, 0, 4)->text(), QStringLiteral("12"));
        QVERIFY(cellLineEdit(editor, 0, 4)->isReadOnly());
        // The conversion editor exists for a number even while no source is chosen, but it is
        // disabled, as there is no value to convert yet.
        QVERIFY(cellLineEdit(editor, 1, 5) && !cellLineEdit(editor, 1, 5)->isEnabled());
        QVERIFY(!cellLineEdit(editor, 2, 5));
        QVERIFY(!cellLineEdit(editor, 3, 5));
        // These widths belong to the table with a conversion column. Without that column the value
        // column is wider, 180 instead of 144, as the fixed value test checks.
        QCOMPARE(editor.table()->columnWidth(4), 144);
        QCOMPARE(editor.table()->columnWidth(5), 168);
        QVERIFY(editor.findChild<QWidget *>(QStringLiteral("frameFieldConversionHelp")));
        QCOMPARE(editor.table()->currentRow(), 0);
    }

    // Each row names a table row and the value a fresh fixed value must start with. A template
    // default wins over the type's own example, which is "0" for a number, two digits for each HEX
    // byte (three bytes give "000000") and empty text for ASCII.
    void fixedValuesStartAtTheFieldDefault_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        QTest::newRow("template default") << 0 << QStringLiteral("12");
        QTest::newRow("number") << 1 << QStringLiteral("0");
        QTest::newRow("three HEX bytes") << 2 << QStringLiteral("000000");
        QTest::newRow("ASCII") << 3 << QString();
    }
    void fixedValuesStartAtTheFieldDefault()
    {
        QFETCH(int, row);
        QFETCH(QString, value);
        FrameFieldInputsEditor editor({}, fieldSamples(), false, false);
        editor.setFormat(format(), kTemplate);
        // The last constructor flag is false here, which leaves out the conversion column and so
        // gives five columns instead of six.
        QCOMPARE(editor.table()->columnCount(), 5);
        QCOMPARE(editor.table()->columnWidth(4), 180);
        QSignalSpy changes(&editor, &FrameFieldInputsEditor::changed);
        // Choosing "fixed value" also fills the value editor. That must count as one change, so
        // the filling may not announce itself a second time.
        sourceBox(editor, row)->setCurrentIndex(1);
        QCOMPARE(changes.size(), 1);
        const QString field = editor.rowFields().at(row);
        // The ASCII row shows that an empty fixed value is still a binding: the element is stored
        // with an empty "value" and is not dropped.
        QCOMPARE(editor.bindings(), (QJsonArray{QJsonObject{{QStringLiteral("field"), field}, {QStringLiteral("value"), value}}}));
        LumoraQt::LineEdit *edit = cellLineEdit(editor, row, 4);
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->text(), value);
        edit->setText(QStringLiteral("7"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(editor.bindings().at(0).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("7"));
    }

    // Follows one conversion through an input, another input, a fixed value and back to no source.
    // The last step is the only change of source that discards it.
    void conversionSurvivesEverySourceButTheDefault()
    {
        FrameFieldInputsEditor editor(arrayFromJson(R"([{"field": "temp", "inputId": "edit1"}])"), fieldSamples(), false, true);
        editor.setFormat(format(), kTemplate);
        // The stored input id is found in the list again: "edit1" is the first input, right after
        // the two general entries.
        QCOMPARE(sourceBox(editor, 1)->currentIndex(), 2);
        QCOMPARE(cellLineEdit(editor, 1, 4)->text(), QStringLiteral("21.5"));
        QVERIFY(cellLineEdit(editor, 1, 4)->isReadOnly());
        // The pointer is used until the end of the test, so a change of source must update the
        // row's editors in place. Rebuilding the row would leave it dangling.
        LumoraQt::LineEdit *conversion = cellLineEdit(editor, 1, 5);
        QCOMPARE(conversion->objectName(), QStringLiteral("frameFieldValueExpression"));
        QVERIFY(conversion->isEnabled());
        // The leading spaces are stored as typed. Only a text of nothing but spaces counts as no
        // conversion, and then the "valueExpression" key is left out.
        conversion->setText(QStringLiteral("  value * 2"));
        QCOMPARE(editor.bindings().at(0).toObject().value(QStringLiteral("valueExpression")).toString(), QStringLiteral("  value * 2"));

        chooseFieldData(sourceBox(editor, 1), QStringLiteral("edit2"));
        QCOMPARE(editor.bindings(), arrayFromJson(R"([{"field": "temp", "inputId": "edit2", "valueExpression": "  value * 2"}])"));
        // An input without a value samples as the field's example.
        QCOMPARE(cellLineEdit(editor, 1, 4)->text(), QStringLiteral("0"));
        sourceBox(editor, 1)->setCurrentIndex(1);
        QCOMPARE(editor.bindings(), arrayFromJson(R"([{"field": "temp", "value": "0", "valueExpression": "  value * 2"}])"));
        conversion->setText(QStringLiteral("   "));
        QCOMPARE(editor.bindings(), arrayFromJson(R"([{"field": "temp", "value": "0"}])"));
        conversion->setText(QStringLiteral("value"));
        // Going back to the first entry removes the whole binding, and with it the conversion's
        // text. Choosing a source again therefore starts without an old expression.
        sourceBox(editor, 1)->setCurrentIndex(0);
        QCOMPARE(editor.bindings(), QJsonArray());
        QCOMPARE(conversion->text(), QString());
        QVERIFY(!conversion->isEnabled());
    }

    void newInputBoxIsPendingWhileItsFieldUsesIt()
    {
        FrameFieldInputsEditor editor({}, fieldSamples(), true, true);
        editor.setFormat(format(), kTemplate);
        // The button creates an input for the current field, so the row has to be selected first.
        // Otherwise the new input would go to row 0.
        editor.selectField(QStringLiteral("temp"));
        auto *button = editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newFrameFieldInput"));
        QVERIFY(button && button->isEnabled());
        QSignalSpy changes(&editor, &FrameFieldInputsEditor::changed);
        button->click();
        QCOMPARE(changes.size(), 1);
        const QString inputId = editor.bindings().at(0).toObject().value(QStringLiteral("inputId")).toString();
        // The id is the prefix and a lower-case UUID without braces: 32 hex digits and 4 hyphens
        // make the 36 characters.
        QVERIFY2(QRegularExpression(QStringLiteral("^@frameInput-[0-9a-f-]{36}$")).match(inputId).hasMatch(), qPrintable(inputId));
        QCOMPARE(editor.table()->currentRow(), 1);
        QCOMPARE(sourceBox(editor, 1)->currentText(), QStringLiteral("新建 · temp"));
        // A new input is offered to every field at once, not just to the one it was made for.
        QVERIFY(itemTexts(sourceBox(editor, 3)).contains(QStringLiteral("新建 · temp")));
        QCOMPARE(editor.pendingInputs().value(inputId), textInput(QStringLiteral("temp")));
        // The new input gets a sample at once, with the field's example as value and the field's
        // name as label. Without a sample, validate() would report it as a source with no valid
        // value.
        const CommandInputSample sample = editor.sampleValues().value(inputId);
        QCOMPARE(sample.value.toString(), QStringLiteral("0"));
        QCOMPARE(sample.label, QStringLiteral("temp"));
        QCOMPARE(editor.validate(), QString());

        // Once no field uses the new input it is no longer pending, but it stays in the list, so
        // it can be chosen again.
        chooseFieldData(sourceBox(editor, 1), QStringLiteral("edit1"));
        QVERIFY(editor.pendingInputs().isEmpty());
        QVERIFY(itemTexts(sourceBox(editor, 1)).contains(QStringLiteral("新建 · temp")));
    }

    void bindingsOfMissingFieldsStayVisible()
    {
        // "old" is stored first but is not in the format, and "x" is not among the samples. Both
        // must stay visible, so that the user can see and clear them.
        FrameFieldInputsEditor editor(arrayFromJson(R"([{"field": "old", "inputId": "x"}, {"field": "cmd", "value": "3"}])"),
                                      fieldSamples(), true, false);
        editor.setFormat(format(), kTemplate);
        // Unavailable fields come after the four template fields, which puts "old" in row 4.
        QCOMPARE(editor.rowFields().last(), QStringLiteral("old"));
        QCOMPARE(fieldCellText(editor, 4, 1), QString());
        QCOMPARE(fieldCellText(editor, 4, 2), QStringLiteral("字段不可用"));
        QCOMPARE(sourceBox(editor, 4)->currentText(), QStringLiteral("x"));
        QCOMPARE(editor.validate(), QStringLiteral("字段 old 的输入来源 x 没有有效值"));
        // The result follows the rows and not the stored order, so "cmd" now comes before "old".
        QCOMPARE(editor.bindings(), arrayFromJson(R"([{"field": "cmd", "value": "3"}, {"field": "old", "inputId": "x"}])"));
        editor.selectField(QStringLiteral("old"));
        // No new input can be made for a field the template does not write.
        QVERIFY(!editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newFrameFieldInput"))->isEnabled());
        sourceBox(editor, 4)->setCurrentIndex(0);
        QCOMPARE(editor.validate(), QString());
        // With its binding cleared, nothing holds the "old" row any longer, and the next
        // setFormat() leaves the four template fields.
        editor.setFormat(format(), kTemplate);
        QCOMPARE(editor.table()->rowCount(), 4);
    }

    // The cases cover bindings in template order, bindings of missing fields, elements that are no
    // usable binding, and no bindings at all. The third runs without a format, so its rows come
    // from the bindings alone.
    void anEditorBuiltWhenAskedAnswersAsOneBuiltAtOnce_data()
    {
        QTest::addColumn<QJsonArray>("bindings");
        QTest::addColumn<bool>("withFormat");
        QTest::newRow("bound fields and defaults")
            << arrayFromJson(R"j([{"field": "temp", "inputId": "edit2", "valueExpression": "value * 2"},
                              {"field": "code", "value": "0A0B0C"}, {"field": "name", "inputId": "edit1"}])j")
            << true;
        QTest::newRow("fields the template no longer writes")
            << arrayFromJson(R"([{"field": "old", "inputId": "x"}, {"field": "cmd", "value": "3"}])") << true;
        QTest::newRow("no format and unreadable elements")
            << arrayFromJson(R"([{"field": "b", "value": "1"}, 5, {"value": "2"}, {"field": "a", "inputId": "edit1"}])")
            << false;
        QTest::newRow("nothing bound") << QJsonArray() << true;
    }

    void anEditorBuiltWhenAskedAnswersAsOneBuiltAtOnce()
    {
        QFETCH(QJsonArray, bindings);
        QFETCH(bool, withFormat);
        const std::optional<HexFrameConfig> frameFormat = withFormat ? std::optional(format()) : std::nullopt;
        FrameFieldInputsEditor now(bindings, fieldSamples(), true, true);
        now.setFormat(frameFormat, kTemplate);
        FrameFieldInputsEditor later(bindings, fieldSamples(), true, true, nullptr, FrameFieldInputsEditor::Build::WhenAsked);
        // The spies are attached before setFormat(), so they cover the format, every question
        // asked and the later building of the widgets.
        QSignalSpy changes(&later, &FrameFieldInputsEditor::changed);
        QSignalSpy selections(&later, &FrameFieldInputsEditor::fieldSelected);
        later.setFormat(frameFormat, kTemplate);

        // Before any widget exists, every answer comes from the stored bindings alone.
        QVERIFY(!later.interfaceBuilt());
        QVERIFY(later.findChildren<QWidget *>().isEmpty());
        // These questions must not build the interface as a side effect. The editor built at once
        // serves as the reference, so no expected values are repeated here.
        QCOMPARE(later.rowFields(), now.rowFields());
        QCOMPARE(later.bindings(), now.bindings());
        QCOMPARE(sampleTexts(later.sampleValues()), sampleTexts(now.sampleValues()));
        QCOMPARE(later.validate(), now.validate());
        QVERIFY(later.pendingInputs().isEmpty());

        // Built on asking, it shows what the other shows, and says nothing of it.
        QCOMPARE(shownRows(later), shownRows(now));
        QVERIFY(later.interfaceBuilt());
        QCOMPARE(later.table()->currentRow(), now.table()->currentRow());
        QCOMPARE(later.findChild<LumoraQt::PushButton *>(QStringLiteral("newFrameFieldInput"))->isEnabled(),
                 now.findChild<LumoraQt::PushButton *>(QStringLiteral("newFrameFieldInput"))->isEnabled());
        // Filling the new widgets must not write anything back. A signal or a changed binding here
        // would mark a document as edited just because it was looked at.
        QCOMPARE(later.bindings(), now.bindings());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(selections.size(), 0);
    }

    void withoutFormatOnlyBoundFieldsShow()
    {
        FrameFieldInputsEditor editor(arrayFromJson(R"([{"field": "b", "value": "1"}, 5, {"value": "2"}, {"field": "a", "inputId": "edit1"}])"),
                                      fieldSamples(), true, true);
        editor.setFormat(std::nullopt, {});
        // Without a format the rows are sorted by name, not in stored order. Elements without a
        // field name share one row under the empty name.
        QCOMPARE(editor.rowFields(), (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")}));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(fieldCellText(editor, row, 2), QStringLiteral("字段不可用"));
            QVERIFY(!cellLineEdit(editor, row, 5));
        }
        // The later element under the empty name wins; a stored element comes back as it was.
        QCOMPARE(editor.bindings(), arrayFromJson(R"([{"value": "2"}, {"field": "a", "inputId": "edit1"}, {"field": "b", "value": "1"}])"));
        // An element that is not even an object is kept as well: 7 goes in and comes out
        // unchanged.
        FrameFieldInputsEditor foreign(arrayFromJson(R"([7])"), fieldSamples(), false, false);
        foreign.setFormat(std::nullopt, {});
        QCOMPARE(foreign.bindings(), arrayFromJson(R"([7])"));
    }

    void fieldSelectionFollowsTheUserOnly()
    {
        FrameFieldInputsEditor editor(arrayFromJson(R"([{"field": "temp", "inputId": "edit1"}])"), fieldSamples(), true, true);
        QSignalSpy selections(&editor, &FrameFieldInputsEditor::fieldSelected);
        editor.setFormat(format(), kTemplate);
        // A new format fills the table again and sets a current row, but nobody chose that row, so
        // no selection is announced.
        editor.setFormat(format(), {});
        QCOMPARE(selections.size(), 0);
        // An unknown name is ignored: the current row stays and nothing is emitted.
        editor.selectField(QStringLiteral("nothing"));
        QCOMPARE(selections.size(), 0);
        editor.selectField(QStringLiteral("code"));
        QCOMPARE(selections.size(), 1);
        QCOMPARE(selections.at(0).at(0).toString(), QStringLiteral("code"));
        // Clearing the current cell is announced with an empty name, so a listener can drop its
        // own mark. With no current field there is nothing to create an input for either.
        editor.table()->setCurrentCell(-1, -1);
        QCOMPARE(selections.last().at(0).toString(), QString());
        QVERIFY(!editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newFrameFieldInput"))->isEnabled());
    }

    void englishTextsComeFromTheTable()
    {
        // The scope has to be open before the editor is created, since headers and cells take
        // their texts while they are built.
        const test::LanguageScope english(QStringLiteral("en_US"));
        FrameFieldInputsEditor editor(arrayFromJson(R"([{"field": "old", "inputId": "x"}])"), fieldSamples(), true, true);
        editor.setFormat(format(), kTemplate);
        QStringList headers;
        for (int column = 0; column < editor.table()->columnCount(); ++column)
            headers.append(editor.table()->horizontalHeaderItem(column)->text());
        QCOMPARE(headers, (QStringList{QStringLiteral("Template field"), QStringLiteral("Frame bytes"), QStringLiteral("Data type"),
                                       QStringLiteral("Value source"), QStringLiteral("Fixed / sample value"),
                                       QStringLiteral("Send value conversion")}));
        QCOMPARE(fieldCellText(editor, 1, 0), QStringLiteral("temp (required)"));
        QCOMPARE(fieldCellText(editor, 4, 2), QStringLiteral("Unavailable field"));
        QCOMPARE(sourceBox(editor, 0)->itemText(0), QStringLiteral("Template default"));
        QCOMPARE(sourceBox(editor, 1)->itemText(0), QStringLiteral("Unassigned"));
        // The accessible name uses the plain field name, without the "(required)" that the first
        // column adds.
        QCOMPARE(sourceBox(editor, 1)->accessibleName(), QStringLiteral("Value source for temp"));
        QCOMPARE(editor.validate(), QStringLiteral("Input x has no valid value for field old"));
        QCOMPARE(editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newFrameFieldInput"))->text(),
                 QStringLiteral("Create input for selected field"));
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        const int problems = LumoraQt::test::writeGalleryPictures(
            "frame_field_inputs_editor", folder, {{QStringLiteral("frame_field_inputs_editor"), &framePicturePage}});
        // Writing the pictures changes the theme of a shared instance, so it is set back for
        // whatever runs next. This stands before the checks because a failed QCOMPARE leaves the
        // function at once.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("frame_field_inputs_editor-dark.png"))));
    }
};

TMSL_TEST_MAIN(TestFrameFieldInputsEditor)
#include "tst_frame_field_inputs_editor.moc"
