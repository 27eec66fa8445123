// The frame sequence page: adding HEX templates, moving and deleting frames, the stored array and
// the samples of the whole sequence.
#include "designer/frames/frame_sequence_editor.h"

#include "designer/properties/frame_field_inputs_editor.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/view/item_views.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Drives FrameSequenceEditor through its own list, add box and tool buttons, then compares the
// array from frames() with JSON literals. Each test builds an editor from the shared templates, a
// stored array and input samples, acts on the current row and checks that list texts, pages,
// button states and stored frames still agree. Frames other than the shown one get their widgets
// when first shown, so a test that reaches into a frame's table must select its row first.
// Callbacks are set after construction, so the counts cover what the test itself does.
QJsonObject oneFieldTemplate(const QString &name, const QString &field, const QString &type)
{
    const QJsonObject config{{"header", "AA"}, {"fields", QJsonArray{QJsonArray{field, 1, 2, type, "大端(BE)"}}}};
    return QJsonObject{{"name", name}, {"parser", "hex"}, {"parserConfig", config}};
}

// The keys are the ids that a frame stores, while the list shows the names. Alpha has a number
// field and Beta a text field, which makes them offer different samples for the same input. Json
// is there to be left out of the add box.
const QJsonObject kSequenceTemplates{{"A", oneFieldTemplate("Alpha", "temp", "uint16")},
                             {"B", oneFieldTemplate("Beta", "code", "ASCII")},
                             {"J", QJsonObject{{"name", "Json"}, {"parser", "json"}, {"parserConfig", QJsonObject()}}}};

// Each text carries the row number and the template name, such as "1. Alpha", so one comparison
// covers both the order and the renumbering after a move or a deletion.
QStringList orderTexts(const FrameSequenceEditor &editor)
{
    QStringList texts;
    for (int row = 0; row < editor.orderList()->count(); ++row)
        texts.append(editor.orderList()->item(row)->text());
    return texts;
}

// Index 0 moves up, 1 moves down and 2 deletes. The buttons are told apart by accessible name. A
// missing one ends the run, so callers can use the result without a null check.
LumoraQt::TransparentToolButton *toolButton(const FrameSequenceEditor &editor, int index)
{
    static const QString names[] = {QStringLiteral("上移"), QStringLiteral("下移"), QStringLiteral("删除所选")};
    for (auto *button : editor.findChildren<LumoraQt::TransparentToolButton *>()) {
        if (button->accessibleName() == names[index])
            return button;
    }
    qFatal("no tool button %d", index);
}

// The order is up, down, delete. {true, false, true} therefore means that the last of several rows
// is current, and {false, true, true} the first.
QList<bool> buttonStates(const FrameSequenceEditor &editor)
{
    return {toolButton(editor, 0)->isEnabled(), toolButton(editor, 1)->isEnabled(), toolButton(editor, 2)->isEnabled()};
}

// Gives null when the box is missing; addOffersOnlyHexTemplates checks for that.
LumoraQt::ComboBox *addBox(const FrameSequenceEditor &editor)
{
    return editor.findChild<LumoraQt::ComboBox *>(QStringLiteral("addSequenceFrame"));
}

} // namespace

class FrameSequenceEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptySequenceShowsTheHint()
    {
        FrameSequenceEditor editor(kSequenceTemplates, QJsonArray(), {}, false);
        QCOMPARE(editor.entries().size(), 0);
        // Page 0 is what the stack shows while there are no frames. Deleting the last frame must
        // lead back to it.
        QCOMPARE(editor.framePages()->currentIndex(), 0);
        QCOMPARE(buttonStates(editor), (QList<bool>{false, false, false}));
        QCOMPARE(editor.frames(), QJsonArray());
        QCOMPARE(editor.orderList()->objectName(), QStringLiteral("sendFrameSequence"));
    }

    void addOffersOnlyHexTemplates()
    {
        FrameSequenceEditor editor(kSequenceTemplates, QJsonArray(), {}, false);
        LumoraQt::ComboBox *box = addBox(editor);
        QVERIFY(box);
        // Two HEX templates give three entries, because index 0 is an entry that adds nothing.
        // Json is left out.
        QCOMPARE(box->count(), 3);
        QVERIFY(box->isEnabled());

        FrameSequenceEditor noHex(QJsonObject{{"J", kSequenceTemplates.value("J")}}, QJsonArray(), {}, false);
        // With no HEX template the neutral entry alone remains, and the box is disabled.
        QCOMPARE(addBox(noHex)->count(), 1);
        QVERIFY(!addBox(noHex)->isEnabled());
    }

    void addingTheSameTemplateTwiceGivesTwoFrames()
    {
        FrameSequenceEditor editor(kSequenceTemplates, QJsonArray(), {}, false);
        int changes = 0;
        editor.onChanged = [&changes] { ++changes; };
        // Index 1 is Alpha, and choosing it adds a frame. The box then goes back to index 0, which
        // makes the second choice of index 1 a change again.
        addBox(editor)->setCurrentIndex(1);
        addBox(editor)->setCurrentIndex(1);
        QCOMPARE(addBox(editor)->currentIndex(), 0);
        QCOMPARE(orderTexts(editor), (QStringList{"1. Alpha", "2. Alpha"}));
        QCOMPARE(editor.orderList()->currentRow(), 1);
        // This is a lower bound, at least one call per added frame; an add may report more than
        // once.
        QVERIFY(changes >= 2);
        // A new frame stores an empty binding list rather than leaving the key out.
        QCOMPARE(editor.frames(), arrayFromJson(R"([{"sendFrameTemplateId": "A", "sendFrameFieldBindings": []},
                                                {"sendFrameTemplateId": "A", "sendFrameFieldBindings": []}])"));
        // Two frames of one template need an editor each, or a value typed in one would show up in
        // the other.
        QVERIFY(editor.entries().at(0).editor != editor.entries().at(1).editor);
        QCOMPARE(editor.framePages()->currentWidget(), editor.entries().at(1).editor);
        QCOMPARE(buttonStates(editor), (QList<bool>{true, false, true}));
    }

    void unknownTemplateRoundTripsUnderItsId()
    {
        // The first frame names a template the project lacks, the second has no id and a number
        // where the bindings belong, and the third is not an object. Each keeps its row, and
        // whatever cannot be read comes back as an empty id and an empty list.
        const QJsonArray stored = arrayFromJson(R"([{"sendFrameTemplateId": "gone", "sendFrameFieldBindings": []},
                                                {"sendFrameFieldBindings": 5}, 7])");
        FrameSequenceEditor editor(kSequenceTemplates, stored, {}, false);
        QCOMPARE(orderTexts(editor), (QStringList{"1. gone", "2. ", "3. "}));
        QCOMPARE(editor.orderList()->currentRow(), 0);
        QCOMPARE(editor.frames(), arrayFromJson(R"([{"sendFrameTemplateId": "gone", "sendFrameFieldBindings": []},
                                                {"sendFrameTemplateId": "", "sendFrameFieldBindings": []},
                                                {"sendFrameTemplateId": "", "sendFrameFieldBindings": []}])"));
    }

    void deletingTheLastOfThreeMakesRowOneCurrent()
    {
        const QJsonArray stored = arrayFromJson(R"([{"sendFrameTemplateId": "A"}, {"sendFrameTemplateId": "B"},
                                                {"sendFrameTemplateId": "A"}])");
        FrameSequenceEditor editor(kSequenceTemplates, stored, {}, false);
        // The last row has no successor, so deleting it must select the row before: row 2 goes and
        // row 1 becomes current.
        editor.orderList()->setCurrentRow(2);
        int changes = 0;
        editor.onChanged = [&changes] { ++changes; };
        toolButton(editor, 2)->click();
        QVERIFY(changes >= 1);
        QCOMPARE(orderTexts(editor), (QStringList{"1. Alpha", "2. Beta"}));
        QCOMPARE(editor.orderList()->currentRow(), 1);
        QCOMPARE(buttonStates(editor), (QList<bool>{true, false, true}));

        // Here a successor exists. Beta moves up into row 0 and stays selected, and its text is
        // renumbered from 2 to 1.
        editor.orderList()->setCurrentRow(0);
        toolButton(editor, 2)->click();
        QCOMPARE(orderTexts(editor), (QStringList{"1. Beta"}));
        QCOMPARE(editor.orderList()->currentRow(), 0);
        // Without frames there is no current row (-1), the stack returns to page 0 and all three
        // buttons are disabled.
        toolButton(editor, 2)->click();
        QCOMPARE(editor.orderList()->currentRow(), -1);
        QCOMPARE(editor.framePages()->currentIndex(), 0);
        QCOMPARE(buttonStates(editor), (QList<bool>{false, false, false}));
        QCOMPARE(editor.frames(), QJsonArray());
    }

    void movingKeepsValuesAndSelection()
    {
        const QJsonArray stored = arrayFromJson(R"([{"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "value": "7"}]},
                                                {"sendFrameTemplateId": "B", "sendFrameFieldBindings": [{"field": "code", "value": "9"}]}])");
        FrameSequenceEditor editor(kSequenceTemplates, stored, {}, false);
        // Taken before the move so that the checks below can tell whether the same widget travels
        // with its frame. An editor made anew would have another address.
        FrameFieldInputsEditor *alpha = editor.entries().at(0).editor;
        QCOMPARE(buttonStates(editor), (QList<bool>{false, true, true}));
        // Moves Alpha from row 0 to row 1. The selection follows the frame rather than staying on
        // the row, so the shown page must still be Alpha's editor.
        toolButton(editor, 1)->click();
        QCOMPARE(orderTexts(editor), (QStringList{"1. Beta", "2. Alpha"}));
        QCOMPARE(editor.orderList()->currentRow(), 1);
        QCOMPARE(editor.framePages()->currentWidget(), alpha);
        QCOMPARE(editor.frames(), arrayFromJson(R"([{"sendFrameTemplateId": "B", "sendFrameFieldBindings": [{"field": "code", "value": "9"}]},
                                                {"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "value": "7"}]}])"));
        toolButton(editor, 0)->click();
        QCOMPARE(orderTexts(editor), (QStringList{"1. Alpha", "2. Beta"}));
        QCOMPARE(editor.orderList()->currentRow(), 0);
        QCOMPARE(editor.framePages()->currentWidget(), alpha);
    }

    void constructionSampleWinsUnlessEmpty()
    {
        const QJsonArray stored = arrayFromJson(R"([{"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "inputId": "x"}]},
                                                {"sendFrameTemplateId": "B", "sendFrameFieldBindings": [{"field": "code", "inputId": "x"}]}])");
        const CommandInputSamples given{{"x", CommandInputSample{QStringLiteral("5"), QStringLiteral("given"), std::nullopt}}};
        FrameSequenceEditor withValue(kSequenceTemplates, stored, given, false);
        QCOMPARE(withValue.sampleValues().value("x").value.toString(), QStringLiteral("5"));

        // An invalid QVariant is a sample that has a title but no value. It must not hide the
        // samples that the frames offer themselves.
        const CommandInputSamples empty{{"x", CommandInputSample{QVariant(), QStringLiteral("given"), std::nullopt}}};
        FrameSequenceEditor withoutValue(kSequenceTemplates, stored, empty, false);
        const QVariant first = withoutValue.entries().at(0).editor->sampleValues().value("x").value;
        const QVariant second = withoutValue.entries().at(1).editor->sampleValues().value("x").value;
        QVERIFY(first.isValid());
        // Guards the check that follows: if both frames offered the same value, it could not show
        // that the first frame wins.
        QVERIFY2(first != second, "the two frames should offer different samples");
        QCOMPARE(withoutValue.sampleValues().value("x").value, first);
    }

    void fieldSelectionOnlyFromTheShownFrame()
    {
        const QJsonArray stored = arrayFromJson(R"([{"sendFrameTemplateId": "A"}, {"sendFrameTemplateId": "B"}])");
        FrameSequenceEditor editor(kSequenceTemplates, stored, {}, false);
        QStringList selected;
        editor.onFieldSelected = [&selected](const QString &field) { selected.append(field); };
        // Row 0 is current after construction, so a selection in frame 1 must not get through.
        // Emitting the signal directly spares the test from building that frame's widgets.
        Q_EMIT editor.entries().at(1).editor->fieldSelected(QStringLiteral("code"));
        QVERIFY(selected.isEmpty());
        Q_EMIT editor.entries().at(0).editor->fieldSelected(QStringLiteral("temp"));
        QCOMPARE(selected, QStringList{"temp"});
    }

    void framesNotShownYetAnswerFromTheirStoredBindings()
    {
        // Besides plain bindings, the array holds a bare 5, a field that template B lacks and a
        // template that the project lacks. These have to survive both reading and showing the
        // frames.
        const QJsonArray stored = arrayFromJson(R"j([
            {"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "value": "7"}]},
            {"sendFrameTemplateId": "B", "sendFrameFieldBindings": [{"field": "code", "inputId": "x"}, 5,
                                                                    {"field": "gone", "inputId": "y"}]},
            {"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "inputId": "x", "valueExpression": "value * 2"}]},
            {"sendFrameTemplateId": "lost", "sendFrameFieldBindings": [{"field": "f", "value": "1"}]}])j");
        const CommandInputSamples empty{{"x", CommandInputSample{QVariant(), QStringLiteral("given"), std::nullopt}}};
        FrameSequenceEditor editor(kSequenceTemplates, stored, empty, false);
        // Only the frame shown has widgets; the others get them when first shown.
        QCOMPARE(editor.entries().size(), 4);
        QVERIFY(editor.entries().at(0).editor->interfaceBuilt());
        for (int row = 1; row < 4; ++row)
            QVERIFY(!editor.entries().at(row).editor->interfaceBuilt());
        // Both results are taken while three of the four frames have no widgets. They are compared
        // again once all are built, so a difference would mean that showing a frame alters the
        // send.
        const QJsonArray frames = editor.frames();
        const QVariant sample = editor.sampleValues().value("x").value;
        QVERIFY(sample.isValid());

        int changes = 0;
        editor.onChanged = [&changes] { ++changes; };
        QStringList selected;
        editor.onFieldSelected = [&selected](const QString &field) { selected.append(field); };
        for (int row = 1; row < 4; ++row) {
            editor.orderList()->setCurrentRow(row);
            QVERIFY(editor.entries().at(row).editor->interfaceBuilt());
            QCOMPARE(editor.framePages()->currentWidget(), editor.entries().at(row).editor);
        }
        // Three rows were selected and each selection reports one change. Building the widgets
        // must add no further call.
        QCOMPARE(changes, 3);
        QVERIFY(selected.isEmpty());
        QCOMPARE(editor.frames(), frames);
        QCOMPARE(editor.sampleValues().value("x").value, sample);
        // The bare 5 and the unknown field keep their places between and after the valid binding,
        // although the frame's table has now been built.
        QCOMPARE(editor.frames().at(1).toObject().value("sendFrameFieldBindings").toArray(),
                 arrayFromJson(R"([{"field": "code", "inputId": "x"}, 5, {"field": "gone", "inputId": "y"}])"));

        // A frame built late reports its field choices like any other.
        editor.entries().at(2).editor->table()->setCurrentCell(-1, -1);
        // The loop left row 3 current, and a frame that is not shown has its selections dropped,
        // so row 2 must come to the front before the field is chosen.
        editor.orderList()->setCurrentRow(2);
        editor.entries().at(2).editor->selectField(QStringLiteral("temp"));
        QCOMPARE(selected, QStringList{"temp"});
    }

    void editsReachTheFramesAfterMovesAndDeletions()
    {
        const QJsonArray stored = arrayFromJson(R"([{"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "value": "7"}]},
                                                {"sendFrameTemplateId": "B"}, {"sendFrameTemplateId": "A"}])");
        const CommandInputSamples given{{"x", CommandInputSample{QStringLiteral("5"), QStringLiteral("given"), std::nullopt}}};
        FrameSequenceEditor editor(kSequenceTemplates, stored, given, false);
        // Moves the frame holding 7 down one row, giving B, A with 7, A. From here on its place
        // differs from the one it was built at.
        toolButton(editor, 1)->click();
        FrameFieldInputsEditor *alpha = editor.entries().at(1).editor;
        // In this table column 4 holds the value edit and column 3 the source box. The cast gives
        // null if the columns change, which the next line catches.
        auto *value = qobject_cast<QLineEdit *>(alpha->table()->cellWidget(0, 4));
        QVERIFY(value);
        value->setText(QStringLiteral("8"));
        // The 8 must land in the second entry. An editor that still reported under its old row 0
        // would change Beta instead.
        QCOMPARE(editor.frames(), arrayFromJson(R"([{"sendFrameTemplateId": "B", "sendFrameFieldBindings": []},
                                                {"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "value": "8"}]},
                                                {"sendFrameTemplateId": "A", "sendFrameFieldBindings": []}])"));

        // Deletes Beta, which leaves the Alpha with 8 in row 0 and the untouched Alpha in row 1.
        // Selecting row 1 then builds its widgets, without which its table would have no source
        // box.
        editor.orderList()->setCurrentRow(0);
        toolButton(editor, 2)->click();
        editor.orderList()->setCurrentRow(1);
        auto *source = qobject_cast<LumoraQt::ComboBox *>(editor.entries().at(1).editor->table()->cellWidget(0, 3));
        QVERIFY(source);
        // A binding to an input stores inputId and no value, so the second frame differs in form
        // from the first, which keeps its fixed value.
        source->setCurrentIndex(source->findData(QStringLiteral("x")));
        QCOMPARE(editor.frames(), arrayFromJson(R"([{"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "value": "8"}]},
                                                {"sendFrameTemplateId": "A", "sendFrameFieldBindings": [{"field": "temp", "inputId": "x"}]}])"));
        QCOMPARE(editor.sampleValues().value("x").value.toString(), QStringLiteral("5"));
        // A frame added last is read like the stored ones.
        addBox(editor)->setCurrentIndex(addBox(editor)->findData(QStringLiteral("B")));
        QCOMPARE(editor.frames().size(), 3);
        QCOMPARE(editor.frames().at(2), QJsonValue(QJsonObject{{"sendFrameTemplateId", "B"},
                                                               {"sendFrameFieldBindings", QJsonArray()}}));
    }

    void frameValueChangeCallsOnChanged()
    {
        FrameSequenceEditor editor(kSequenceTemplates, arrayFromJson(R"([{"sendFrameTemplateId": "A"}])"), {}, false);
        int changes = 0;
        editor.onChanged = [&changes] { ++changes; };
        // One change inside a frame must give exactly one call, neither dropped nor doubled on its
        // way to onChanged.
        Q_EMIT editor.entries().at(0).editor->changed();
        QCOMPARE(changes, 1);
    }
};

TMSL_TEST_MAIN(FrameSequenceEditorTest)
#include "tst_frame_sequence_editor.moc"
