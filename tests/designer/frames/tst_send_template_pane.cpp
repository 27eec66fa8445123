// The send template pane and the send preview of the send configuration dialog: segments, row
// actions, the two views, following the input list, byte spans and selection between the views.

#include "designer/frames/frame_template_editor.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/view/item_views.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Drives a FrameTemplateEditor dialog through its named buttons, segment table, text view and byte
// preview, and checks how a send template is split into segments, composed back to text and mapped
// onto frame bytes. openPane builds a project, a canvas item and the dialog, and PaneDialog keeps
// the last two together for one test. The tests feed in a template or input rows, act on the
// widgets, then compare templateText() or flattened string forms of segments and byte spans, so a
// failure prints readable text. Each pane is built afresh; the window focus and the clipboard are
// what the tests share, and the tests that need them set them up first.
struct PaneDialog {
    // The dialog is built on a reference to this item. The destructor body deletes the dialog
    // before members are destroyed, so the item outlives it. Being on the heap, the item also
    // keeps its address when PaneDialog is moved.
    std::unique_ptr<CanvasItem> item;
    // A QPointer turns null if the dialog is destroyed elsewhere, which keeps the delete in the
    // destructor from running twice on one object.
    QPointer<FrameTemplateEditor> dialog;

    PaneDialog() = default;
    // Declaring the destructor suppresses the implicit move, and the unique_ptr rules out a copy,
    // so openPane could not return its local without this. A moved-from PaneDialog holds null
    // pointers and deletes nothing.
    PaneDialog(PaneDialog &&) = default;
    ~PaneDialog() { delete dialog.data(); }
    // "pane->" reaches the dialog while "pane." reaches the helpers here, so both forms appear
    // side by side in the tests.
    FrameTemplateEditor *operator->() const { return dialog.data(); }

    // Searches the whole child tree by object name and gives null when nothing matches;
    // canWithoutSignalsEditsBytes relies on that null to prove a button is absent.
    template<typename Control>
    Control *find(const QString &name) const
    {
        return dialog->findChild<Control *>(name);
    }
    void click(const QString &button) const
    {
        auto *found = find<QAbstractButton>(button);
        // A failed check returns from click() only, so it prevents the null call below while the
        // calling test runs on to its next check. Clicking a disabled button does nothing and is
        // not reported.
        QVERIFY2(found, qPrintable(button));
        found->click();
    }
};

// One library entry under the key "tplA", which a send picks through sendFrameTemplateId. Its list
// holds only "temp", so another name, such as "ghost" in mappedFieldOutsideTheListIsNeutral, falls
// outside it.
QJsonObject paneTemplateLibrary()
{
    const QJsonObject config{{"header", "AA"},
                             {"fields", QJsonArray{QJsonArray{"temp", 0, 2, "uint16", "大端(BE)"}}}};
    return QJsonObject{{"tplA", QJsonObject{{"name", "Alpha"}, {"parser", "hex"}, {"parserConfig", config}}}};
}

PaneDialog openPane(QJsonObject properties, const QJsonObject &frameTemplates = {},
                    QList<CanPreviewSource> sources = {})
{
    Project project = projectOf(QJsonArray{tcpClient("tcp1")});
    project.frameTemplates = frameTemplates;
    // The project holds the single card "tcp1", so a send without a target gets that one; a test
    // can still name its own. This insertion is why properties is taken by value.
    if (!properties.contains("commandTargetId"))
        properties.insert("commandTargetId", "tcp1");
    PaneDialog opened;
    opened.item = std::make_unique<CanvasItem>(QStringLiteral("PushButton"), properties, QStringLiteral("btn1"),
                                               QDir::currentPath());
    opened.dialog = new FrameTemplateEditor(*opened.item, project, std::move(sources), {}, true, nullptr);
    return opened;
}

// Two signals under one frame id: speed takes the 8 bits from bit 0 and mode the 8 bits from bit
// 8. rowsListInputsAndKeepUnknownNames counts on exactly two.
QList<CanPreviewSource> paneSignalSources()
{
    CanPreviewSource source;
    source.cardId = QStringLiteral("can1");
    source.signalSet = CanSignalSet::build(nullptr, QStringLiteral("100 speed : 0|8@1+ (1,0) [0|255] \"\"\n"
                                                                   "100 mode : 8|8@1+ (1,0) [0|255] \"\"\n"));
    return {source};
}

// Byte mode is a HEX send; signal mode a CAN send on a card with signals and no inputs.
PaneDialog openMode(bool signalMode)
{
    // The canId must match the id the two signals are listed under. Without signals for it a CAN
    // send falls back to byte editing, as canWithoutSignalsEditsBytes shows, and the signal mode
    // tests would have no signal column.
    if (signalMode)
        return openPane({{"commandMode", "CAN"}, {"canId", "0x100"}}, {}, paneSignalSources());
    return openPane({{"commandMode", "HEX"}});
}

// The struct form of an input, as useRows() takes it; paneInputRows writes the same three values
// as JSON for the item's properties.
CommandEncoder::CommandInput paneInput(const QString &inputId, const QString &variable)
{
    CommandEncoder::CommandInput input;
    input.inputId = inputId;
    input.variable = variable;
    input.dataType = QStringLiteral("uint16");
    return input;
}

QJsonArray paneInputRows(const QStringList &variables)
{
    QJsonArray rows;
    for (qsizetype index = 0; index < variables.size(); ++index) {
        // Ids count from 1 by position, so {"a", "b"} gives edit1 and edit2.
        // inputChangesFollowTheTemplate numbers its rows the same way, so a row kept in first
        // place keeps its id.
        rows.append(QJsonObject{{"inputId", QStringLiteral("edit%1").arg(index + 1)},
                                {"variable", variables.at(index)},
                                {"dataType", "uint16"}});
    }
    return rows;
}

// "signal|input|text" per segment, the form the test tables write rows in.
QStringList segmentTexts(const QList<FrameField> &fields)
{
    // There are two bars per segment even when parts are empty: signal s1 with input a and no text
    // gives "s1|a|". previewSpansFollowTheParts splits such strings back into three parts.
    QStringList texts;
    for (const FrameField &field : fields)
        texts.append(field.signal + QLatin1Char('|') + field.input + QLatin1Char('|') + field.text);
    return texts;
}

// Every span past the four envelope spans, as "key@offset+length".
QStringList partSpans(const QList<FrameByteSpan> &spans)
{
    QStringList texts;
    // Starting at 4 drops the envelope spans by position, so a change in their number shifts every
    // expected list. With four spans or fewer the result is empty.
    for (qsizetype index = 4; index < spans.size(); ++index) {
        const FrameByteSpan &span = spans.at(index);
        texts.append(QStringLiteral("%1@%2+%3").arg(span.key).arg(span.offset).arg(span.length));
    }
    return texts;
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. Column names and types must match the QFETCH lines exactly.
class SendTemplatePaneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "segments" is the raw split of the text, while "composed" is what the table writes back, so
    // the two differ in case and spacing wherever the table normalises.
    void segmentsRoundTrip_data()
    {
        QTest::addColumn<bool>("signalMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("composed");

        QTest::newRow("empty") << false << "" << QStringList() << "";
        QTest::newRow("adjacent tokens") << false << "{a}{b}" << QStringList{"|a|", "|b|"} << "{a} {b}";
        // The split keeps "0d" as typed; composing upper-cases it and joins the three pieces with
        // single spaces, giving "AA 55 {x} 0D".
        QTest::newRow("hex around a token")
            << false << "AA 55{x}0d" << QStringList{"||AA 55", "|x|", "||0d"} << "AA 55 {x} 0D";
        QTest::newRow("hex re-spaced") << false << "aa55 {v}" << QStringList{"||aa55", "|v|"} << "AA 55 {v}";
        // A name starting with a digit is not a token, so the braces stay literal text. As the
        // text is not hex either, it is written back unchanged.
        QTest::newRow("no token, no hex") << false << "{9x}" << QStringList{"||{9x}"} << "{9x}";
        // The semicolon and the line break both end an assignment, and both come back as a comma.
        // "s3=" keeps its row although its value is empty.
        QTest::newRow("signals over three separators")
            << true << "s1={a};s2=12\ns3=" << QStringList{"s1|a|", "s2||12", "s3||"} << "s1={a},s2=12,s3=";
        QTest::newRow("signals re-joined") << true << "a={x}; b=5" << QStringList{"a|x|", "b||5"} << "a={x},b=5";
        // Only a value that is exactly one token becomes an input; "0x{t}" has text around it and
        // so stays whole in the text part.
        QTest::newRow("a value around a token stays fixed")
            << true << "temp=0x{t}" << QStringList{"temp||0x{t}"} << "temp=0x{t}";
        // Without "=" there is no signal name, so both tokens stay together as fixed text, and no
        // "=" is added on composing.
        QTest::newRow("a value without a signal") << true << "{a}{b}" << QStringList{"||{a}{b}"} << "{a}{b}";
    }

    void segmentsRoundTrip()
    {
        QFETCH(bool, signalMode);
        QFETCH(QString, text);
        QFETCH(QStringList, segments);
        QFETCH(QString, composed);

        QCOMPARE(segmentTexts(FrameTemplateEditor::frameFields(text, signalMode)), segments);
        PaneDialog pane = openMode(signalMode);
        // Confirms that openMode gave the intended mode; otherwise the rows below would be checked
        // against the wrong kind of table.
        QCOMPARE(pane->signalList().isEmpty(), !signalMode);
        pane->setTemplate(text);
        QCOMPARE(pane->segmentTable()->rowCount(), segments.size());
        QCOMPARE(segmentTexts(pane->fields()), segments);
        QCOMPARE(pane->templateText(), composed);
        // Composed text reads back into the same segments.
        QCOMPARE(FrameTemplateEditor::frameFields(composed, signalMode).size(), segments.size());
    }

    // An empty row still counts when the pieces are joined, but it has no text form of its own, so
    // it does not survive reading the text back.
    void emptyRowComposesToAnEmptyPiece()
    {
        PaneDialog bytes = openMode(false);
        bytes->setTemplate(QStringLiteral("AA"));
        bytes.click("addFrameLiteral");
        bytes.click("addFrameLiteral");
        // "AA" is row 0 and the two added rows are 1 and 2. Adding a fixed row puts the current
        // cell on its content column, ready for typing.
        QCOMPARE(bytes->segmentTable()->currentRow(), 2);
        QCOMPARE(bytes->segmentTable()->currentColumn(), 1);
        auto *edit = bytes->segmentTable()->cellWidget(2, 1)->findChild<LumoraQt::LineEdit *>();
        QVERIFY(edit);
        edit->setText(QStringLiteral("bb"));
        // The pieces "AA", "" and "BB" are joined by single spaces, so the empty middle row shows
        // as a double space. Read back, there is no token to split at and all of it becomes one
        // segment.
        QCOMPARE(bytes->templateText(), QStringLiteral("AA  BB"));
        QCOMPARE(segmentTexts(FrameTemplateEditor::frameFields(bytes->templateText(), false)),
                 QStringList{"||AA  BB"});

        PaneDialog assignments = openMode(true);
        assignments->setTemplate(QStringLiteral("speed=1"));
        assignments.click("addFrameLiteral");
        // A row with neither signal nor value writes no "=", only the comma before it. Reading
        // back drops this empty end, unlike "s3=" in the round trip rows, which has a name.
        QCOMPARE(assignments->templateText(), QStringLiteral("speed=1,"));
        QCOMPARE(FrameTemplateEditor::frameFields(assignments->templateText(), true).size(), 1);
    }

    void rowsListInputsAndKeepUnknownNames()
    {
        PaneDialog pane = openMode(true);
        pane->setTemplate(QStringLiteral("speed={value},other={ghost}"));
        auto *table = pane->segmentTable();
        // With signals, column 0 picks the signal, column 1 the input and column 2 holds the
        // content. In byte mode there is no signal column and the others move one to the left.
        const auto box = [table](int row, int column) {
            return table->cellWidget(row, column)->findChild<LumoraQt::ComboBox *>();
        };
        // Known signals, then an unknown one as an extra last item.
        QCOMPARE(box(0, 0)->count(), 2);
        QCOMPARE(box(0, 0)->currentText(), QStringLiteral("speed"));
        // The two known signals plus "other", which no signal matches. Keeping it as an item means
        // that showing the template does not lose the name.
        QCOMPARE(box(1, 0)->count(), 3);
        QCOMPARE(box(1, 0)->currentText(), QStringLiteral("other"));
        // Fixed content, the implicit value input, then an unknown input by its token.
        QCOMPARE(box(0, 1)->itemText(0), QStringLiteral("固定内容"));
        QCOMPARE(box(0, 1)->currentText(), QStringLiteral("发送内容 · {value}"));
        QCOMPARE(box(1, 1)->count(), 3);
        QCOMPARE(box(1, 1)->currentText(), QStringLiteral("{ghost}"));
        // The combo box carries the key of its row's bytes, in the same "field:N" form that the
        // byte view uses for selection.
        QCOMPARE(box(1, 1)->property("framePart").toString(), QStringLiteral("field:1"));
        auto *label = table->cellWidget(1, 2)->findChild<LumoraQt::BodyLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("{ghost}"));
        // An empty signal leaves the placeholder showing.
        pane.click("addFrameLiteral");
        QCOMPARE(box(2, 0)->currentIndex(), -1);

        PaneDialog bytes = openPane({{"commandMode", "HEX"}, {"commandInputs", paneInputRows({"speed"})}});
        bytes->setTemplate(QStringLiteral("01 {speed}"));
        auto *byteTable = bytes->segmentTable();
        QCOMPARE(byteTable->columnCount(), 2);
        auto *marker = byteTable->cellWidget(1, 0)->findChild<QLabel *>(QStringLiteral("frameFieldMarker"));
        QVERIFY(marker);
        QCOMPARE(marker->property("byteKind").toInt(), int(FrameByteKind::Field));
        // The tint is the row number, so the token in "01 {speed}" at row 1 has tint 1.
        QCOMPARE(marker->property("byteTint").toInt(), 1);
        auto *fixedMarker = byteTable->cellWidget(0, 0)->findChild<QLabel *>(QStringLiteral("frameFieldMarker"));
        QCOMPARE(fixedMarker->property("byteKind").toInt(), 3);
        // An input row shows its data type in place of the fixed bytes.
        auto *pages = byteTable->cellWidget(1, 1)->findChild<QStackedWidget *>();
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(byteTable->cellWidget(1, 1)->findChild<LumoraQt::BodyLabel *>()->text(), QStringLiteral("uint16"));
        // Item 0 is the fixed content entry. Choosing it drops the token and leaves empty fixed
        // text, so the template ends as "01" plus the joining space.
        byteTable->cellWidget(1, 0)->findChild<LumoraQt::ComboBox *>()->setCurrentIndex(0);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(marker->property("byteKind").toInt(), 3);
        QCOMPARE(bytes->templateText(), QStringLiteral("01 "));
    }

    // Walks one table through moves and deletions down to empty. Moves carry the current cell
    // along with the row, and each button is enabled only when it could act on the current row.
    void rowActionsFollowTheCurrentRow()
    {
        PaneDialog pane = openMode(false);
        pane->setTemplate(QStringLiteral("AA {value} 55"));
        auto *table = pane->segmentTable();
        auto *up = pane.find<QWidget>("moveFrameFieldUp");
        auto *down = pane.find<QWidget>("moveFrameFieldDown");
        auto *remove = pane.find<QWidget>("deleteFrameField");
        QCOMPARE(table->currentRow(), 0);
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        QVERIFY(remove->isEnabled());

        pane.click("moveFrameFieldDown");
        QCOMPARE(pane->templateText(), QStringLiteral("{value} AA 55"));
        QCOMPARE(table->currentRow(), 1);
        QVERIFY(up->isEnabled());
        pane.click("moveFrameFieldDown");
        QCOMPARE(pane->templateText(), QStringLiteral("{value} 55 AA"));
        QCOMPARE(table->currentRow(), 2);
        QVERIFY(!down->isEnabled());
        pane.click("moveFrameFieldUp");
        QCOMPARE(pane->templateText(), QStringLiteral("{value} AA 55"));
        QCOMPARE(table->currentRow(), 1);

        // The markers take the new row numbers as tints.
        auto *marker = table->cellWidget(0, 0)->findChild<QLabel *>(QStringLiteral("frameFieldMarker"));
        QCOMPARE(marker->property("byteTint").toInt(), 0);
        QCOMPARE(table->cellWidget(0, 0)->findChild<LumoraQt::ComboBox *>()->property("framePart").toString(),
                 QStringLiteral("field:0"));

        // The rows are {value}, AA, 55 with AA current. Deleting it leaves row 1 current, now
        // holding 55; deleting that last row moves back to row 0.
        pane.click("deleteFrameField");
        QCOMPARE(pane->templateText(), QStringLiteral("{value} 55"));
        QCOMPARE(table->currentRow(), 1);
        pane.click("deleteFrameField");
        QCOMPARE(table->currentRow(), 0);
        pane.click("deleteFrameField");
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(pane->templateText(), QString());
        QVERIFY(!up->isEnabled());
        QVERIFY(!down->isEnabled());
        QVERIFY(!remove->isEnabled());

        // Without inputs the implicit value input is offered; once used it is offered again.
        pane.click("addFrameInput");
        pane.click("addFrameInput");
        QCOMPARE(pane->templateText(), QStringLiteral("{value} {value}"));
        // An added input row starts on the input column, while an added fixed row starts on the
        // content column.
        QCOMPARE(table->currentColumn(), 0);

        // {a} is already used, so the first click takes {b}. With both used, the second click
        // starts again from the first input and adds {a}.
        PaneDialog two = openPane({{"commandMode", "HEX"}, {"commandInputs", paneInputRows({"a", "b"})}});
        two->setTemplate(QStringLiteral("{a}"));
        two.click("addFrameInput");
        two.click("addFrameInput");
        QCOMPARE(two->templateText(), QStringLiteral("{a} {b} {a}"));
    }

    void canWithoutSignalsEditsBytes()
    {
        PaneDialog pane = openPane({{"commandMode", "CAN"}, {"canId", "0x100"}, {"commandTemplate", "01{value}ff"}});
        // There is a CAN id but no signal source, so "01{value}ff" is split as bytes and composed
        // with spaces and upper case.
        QVERIFY(pane->signalList().isEmpty());
        QCOMPARE(pane->segmentTable()->columnCount(), 2);
        QCOMPARE(pane.find<QAbstractButton>("addFrameLiteral")->text(), QStringLiteral("添加固定段"));
        QCOMPARE(pane->templateText(), QStringLiteral("01 {value} FF"));
        // Text mode has no table at all.
        PaneDialog text = openPane({{"commandMode", "文本"}});
        // segmentTable() is null in text mode, so code shared between the modes must check it
        // before use.
        QVERIFY(!text->segmentTable());
        QVERIFY(!text.find<QWidget>("toggleFrameTemplateText"));
    }

    void switchingViewsCarriesTheTemplate()
    {
        PaneDialog pane = openMode(true);
        auto *toggle = pane.find<QAbstractButton>("toggleFrameTemplateText");
        // The table is one page of a stacked widget and the text edit is the other; the toggle
        // button changes the page.
        auto *stack = pane->segmentTable()->parentWidget();
        QCOMPARE(toggle->text(), QStringLiteral("模板文本"));
        // The dialog is never shown here, so isVisible() would be false for every widget.
        // isVisibleTo() asks whether the widget would show along with the dialog.
        QVERIFY(!pane.find<QWidget>("insertFrameVariable")->isVisibleTo(pane.dialog));

        toggle->click();
        auto *edit = pane.find<LumoraQt::PlainTextEdit>("frameTemplateExpression");
        QCOMPARE(qobject_cast<QStackedWidget *>(stack)->currentWidget(), edit);
        QCOMPARE(toggle->text(), QStringLiteral("字段编辑"));
        QVERIFY(pane.find<QWidget>("insertFrameVariable")->isVisibleTo(pane.dialog));
        QVERIFY(!pane.find<QWidget>("addFrameLiteral")->isVisibleTo(pane.dialog));
        edit->setPlainText(QStringLiteral("a={x}; b=5"));
        // The text view returns the text exactly as typed. It is normalised only after a pass
        // through the table, which is why the second switch back shows "a={x},b=5".
        QCOMPARE(pane->templateText(), QStringLiteral("a={x}; b=5"));

        toggle->click();
        QCOMPARE(segmentTexts(pane->fields()), (QStringList{"a|x|", "b||5"}));
        toggle->click();
        QCOMPARE(edit->toPlainText(), QStringLiteral("a={x},b=5"));
        // The changes carry the composed text from the table pass, not the "a={x}; b=5" typed
        // before it.
        QCOMPARE(pane->changes().value("command").toString(), QStringLiteral("a={x},b=5"));
    }

    // Generating replaces the existing "01" rather than adding to it, with one token per input in
    // list order.
    void generateLoadsTheDefaultIntoTheTable()
    {
        PaneDialog pane = openPane({{"commandMode", "HEX"}, {"commandInputs", paneInputRows({"a", "b"})},
                                    {"commandTemplate", "01"}});
        QCOMPARE(pane->templateText(), QStringLiteral("01"));
        pane.click("generateFrameTemplate");
        QCOMPARE(segmentTexts(pane->fields()), (QStringList{"|a|", "|b|"}));
        QCOMPARE(pane->templateText(), QStringLiteral("{a} {b}"));
    }

    // A row describes one of two actions: a rename when "previous" is filled, otherwise a new
    // input list from "rowsAfter".
    void inputChangesFollowTheTemplate_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");

        const QJsonObject text{{"commandMode", "文本"},
                               {"commandInputs", paneInputRows({"temp"})},
                               {"commandTemplate", "SET {temp} {temp}\r\n"}};
        // Text mode has no table, so this rename works on the text itself. Both uses of {temp}
        // change and the closing \r\n stays.
        QTest::newRow("rename keeps the line end") << text << QStringList() << "temp" << "t2" << "SET {t2} {t2}\r\n";
        // "2t" starts with a digit and could not be read back as a token, so the old name is kept.
        QTest::newRow("an invalid name leaves the text") << text << QStringList() << "temp" << "2t"
                                                          << "SET {temp} {temp}\r\n";
        const QJsonObject hex{{"commandMode", "HEX"}, {"commandInputs", paneInputRows({"temp", "b"})}};
        QJsonObject custom = hex;
        custom.insert("commandTemplate", "AA {temp} {b}");
        // The template was given explicitly, so removing input b leaves {b} in place instead of
        // rewriting the user's text.
        QTest::newRow("a removed input's token stays") << custom << QStringList{"temp"} << "" << ""
                                                       << "AA {temp} {b}";
        // The same two inputs with no template given: the text is still the default, so it follows
        // the list and shrinks to {temp}.
        QTest::newRow("the default is regenerated") << hex << QStringList{"temp"} << "" << "" << "{temp}";
        // Without inputs {value} stands for the sent content. Once a first input exists its token
        // takes that place, and the bytes around it stay.
        QTest::newRow("a first input takes over {value}")
            << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "AA {value} 55"}} << QStringList{"speed"} << ""
            << "" << "AA {speed} 55";
        QTest::newRow("a first input replaces the default")
            << QJsonObject{{"commandMode", "HEX"}} << QStringList{"speed"} << "" << "" << "{speed}";
        QTest::newRow("rename in the table")
            << QJsonObject{{"commandMode", "HEX"}, {"commandInputs", paneInputRows({"temp"})},
                           {"commandTemplate", "01 {temp}"}}
            << QStringList() << "temp" << "t2" << "01 {t2}";
    }

    void inputChangesFollowTheTemplate()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QStringList, rowsAfter);
        QFETCH(QString, previous);
        QFETCH(QString, current);
        QFETCH(QString, expected);

        PaneDialog pane = openPane(properties);
        if (!previous.isEmpty()) {
            // Reports the rename straight to the dialog and leaves the input list as it was; the
            // other branch goes through the inputs editor and so tests that connection too.
            pane->inputChanged(previous, current);
        } else {
            QList<CommandEncoder::CommandInput> rows;
            for (const QString &variable : rowsAfter)
                rows.append(paneInput(QStringLiteral("edit%1").arg(rows.size() + 1), variable));
            pane->inputs()->useRows(rows);
        }
        QCOMPARE(pane->templateText(), expected);
    }

    // Parts start at offset 1, after the header. Segment lengths count only the parts' bytes, so a
    // length field lying among them has to be stepped over.
    void previewSpansFollowTheParts_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<qint64>>("lengths");
        QTest::addColumn<int>("lengthOffset");
        QTest::addColumn<int>("frameLength");
        QTest::addColumn<int>("byteCount");
        QTest::addColumn<QStringList>("spans");

        // A one-byte header ahead of the parts; a one-byte length field where given.
        const QStringList cutTemplate{"||AA BB CC", "|v|"};
        // Byte 0 is the header, byte 1 is AA, byte 2 the length field, bytes 3 and 4 are BB CC,
        // and byte 5 is v. Part 0 therefore gets two spans, 1+1 and 3+2.
        QTest::newRow("a fixed part cut by the length field")
            << false << cutTemplate << QList<qint64>{3, 1} << 2 << 6 << 6
            << QStringList{"field:0@1+1", "field:0@3+2", "field:1@5+1"};
        // With the length field at byte 1 the parts begin at 2, and no empty span is left in front
        // of it.
        QTest::newRow("the length field at a part's first byte")
            << false << cutTemplate << QList<qint64>{3, 1} << 1 << 6 << 6
            << QStringList{"field:0@2+3", "field:1@5+1"};
        // The text view holds "{a} {b} {c}", where the two spaces are parts of their own. That
        // makes five lengths, and c has key 4; the zero-length parts get no span.
        QTest::newRow("a zero-length part") << false << QStringList{"|a|", "|b|", "|c|"}
                                            << QList<qint64>{1, 0, 0, 0, 1} << -1 << 3 << 3
                                            << QStringList{"field:0@1+1", "field:4@2+1"};
        // The frame ends after 2 of the 4 bytes. The rest forms one span at 2 with an empty key,
        // listed ahead of the part spans.
        QTest::newRow("padding after the frame") << false << QStringList{"|v|"} << QList<qint64>{1} << -1 << 2 << 4
                                                 << QStringList{"@2+2", "field:0@1+1"};
        // One part against two lengths cannot be paired up, so no part spans are given rather than
        // wrong ones.
        QTest::newRow("part count differs") << false << QStringList{"|v|"} << QList<qint64>{1, 1} << -1 << 2 << 2
                                            << QStringList();
        // The payload is 2 - 1 = 1 byte but the lengths add up to 5, which again gives no part
        // spans.
        QTest::newRow("lengths do not fill the payload")
            << false << QStringList{"|v|"} << QList<qint64>{5} << -1 << 2 << 2 << QStringList();
        // Adjacent fixed rows are a single segment of 3 bytes in the layout. The table divides it
        // by each row's own hex: AA takes 1 and BB CC takes 2, then v takes the next segment's
        // byte.
        QTest::newRow("table rows measured by their hex")
            << true << QStringList{"||AA", "||BB CC", "|v|"} << QList<qint64>{3, 1} << 2 << 6 << 6
            << QStringList{"field:0@1+1", "field:1@3+2", "field:2@5+1"};
        // "ZZ" is not hex and measures 0 bytes, which does not account for the segment's 2, so no
        // row gets a span.
        QTest::newRow("table row of bad hex counts nothing")
            << true << QStringList{"||ZZ", "|v|"} << QList<qint64>{2, 1} << -1 << 3 << 3 << QStringList();
        // An input row has no hex to measure, so v takes 2 from its segment (offset 1) and the
        // fixed 01 follows at 3.
        QTest::newRow("table input rows take their part's length")
            << true << QStringList{"|v|", "||01"} << QList<qint64>{2, 1} << -1 << 4 << 4
            << QStringList{"field:0@1+2", "field:1@3+1"};
    }

    void previewSpansFollowTheParts()
    {
        QFETCH(bool, table);
        QFETCH(QStringList, rows);
        QFETCH(QList<qint64>, lengths);
        QFETCH(int, lengthOffset);
        QFETCH(int, frameLength);
        QFETCH(int, byteCount);
        QFETCH(QStringList, spans);

        PaneDialog pane = openMode(false);
        // Clears whatever rows the dialog opened with, so that the appended rows are numbered from
        // 0.
        pane->setTemplate(QString());
        for (const QString &row : rows) {
            const QStringList parts = row.split(QLatin1Char('|'));
            pane->appendField(FrameField{parts.at(0), parts.at(1), parts.at(2)});
        }
        // Moves the same content to the text view, where spans go by the parts of the text instead
        // of by table rows.
        if (!table) {
            const QString text = pane->templateText();
            pane.click("toggleFrameTemplateText");
            pane->setTemplate(text);
        }
        BinaryFrameExample example;
        example.bytes = QByteArray(byteCount, '\x01');
        example.frameLength = frameLength;
        example.layout.frameLayout.headerSize = 1;
        example.layout.frameLayout.lengthOffset = lengthOffset;
        // An offset of -1 stands for no length field, so its size must be 0 as well.
        example.layout.frameLayout.lengthSize = lengthOffset < 0 ? 0 : 1;
        example.layout.segmentLengths = lengths;
        const QList<FrameByteSpan> result = pane->previewSpans(example);
        QCOMPARE(partSpans(result), spans);
        for (const FrameByteSpan &span : result) {
            if (span.key.startsWith(QStringLiteral("field:"))) {
                // mid(6) strips "field:", leaving the part number, which must equal the tint:
                // "field:4" has tint 4. Table markers use the same rule, so a row and its bytes
                // share a colour.
                QCOMPARE(span.tint, span.key.mid(6).toInt());
                QCOMPARE(int(span.kind), span.label == u"固定" ? 3 : int(FrameByteKind::Field));
            }
        }
    }

    // With a frame template chosen, the spans come from the layout's named fields. The bytes are
    // AA, then 00 01 for temp, then 02 for ghost.
    void mappedFieldOutsideTheListIsNeutral()
    {
        PaneDialog pane = openPane({{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplA"}}, paneTemplateLibrary());
        QVERIFY(pane->usesMappedFields());
        BinaryFrameExample example;
        example.bytes = QByteArray::fromHex("AA000102");
        example.frameLength = 4;
        example.layout.frameLayout.headerSize = 1;
        example.layout.fieldSpans = {{QStringLiteral("temp"), 1, 2}, {QStringLiteral("ghost"), 3, 1}};
        const QList<FrameByteSpan> spans = pane->previewSpans(example);
        QCOMPARE(partSpans(spans), (QStringList{"mapped:temp@1+2", "mapped:ghost@3+1"}));
        QCOMPARE(spans.at(4).tint, 0);
        // temp is entry 0 of the template's list and gets tint 0. ghost is not in it and gets -1,
        // which frameByteColor paints like plain data.
        QCOMPARE(spans.at(5).tint, -1);
        QCOMPARE(spans.at(5).kind, FrameByteKind::Field);
        QCOMPARE(frameByteColor(spans.at(5).kind, spans.at(5).tint), frameByteColor(FrameByteKind::Data, 0));
        QVERIFY(frameByteColor(spans.at(4).kind, spans.at(4).tint) != frameByteColor(FrameByteKind::Data, 0));
    }

    void selectionFollowsBetweenBytesAndEditors()
    {
        PaneDialog pane = openPane({{"commandMode", "HEX"},
                                    {"frameHeader", "AA"},
                                    {"commandInputs", paneInputRows({"a"})},
                                    {"commandTemplate", "01 {a} 02"}});
        pane->show();
        QApplication::setActiveWindow(pane.dialog);
        // Focus only moves inside an active window, so the focus checks below would fail without
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(pane.dialog));
        auto *bytes = pane->findChild<FrameBytesView *>();
        auto *table = pane->segmentTable();
        auto *tabs = pane.find<LumoraQt::SegmentedWidget>("frameTemplateTabs");
        QVERIFY(bytes && tabs);
        QCOMPARE(table->rowCount(), 3);

        // A click on a template part's bytes makes its row current.
        Q_EMIT bytes->partClicked(QStringLiteral("field:2"));
        QCOMPARE(table->currentRow(), 2);
        QCOMPARE(table->currentColumn(), 0);
        QCOMPARE(bytes->selectedPart(), QStringLiteral("field:2"));
        table->setCurrentCell(1, 0);
        QCOMPARE(bytes->selectedPart(), QStringLiteral("field:1"));
        // A key whose end is not a number leads to row 0 instead of being ignored.
        Q_EMIT bytes->partClicked(QStringLiteral("field:nonsense"));
        QCOMPARE(table->currentRow(), 0);

        // A frame rule's bytes open the rules tab and focus the control.
        Q_EMIT bytes->partClicked(QStringLiteral("length"));
        QCOMPARE(tabs->currentItem(), QStringLiteral("options"));
        QVERIFY(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
        QString focusedKey;
        // Focus may sit on an inner child of the tagged control, so the walk goes up the parents
        // to the first one with a framePart.
        for (QWidget *widget = QApplication::focusWidget(); widget && focusedKey.isEmpty();
             widget = widget->parentWidget())
            focusedKey = widget->property("framePart").toString();
        QCOMPARE(focusedKey, QStringLiteral("length"));

        // A second control for the header: clicks focus the first, focusing the second still
        // selects the header bytes.
        auto *first = pane.find<QWidget>("frameTemplate_frameHeader");
        QVERIFY(first);
        auto *second = new LumoraQt::LineEdit(first->parentWidget());
        pane->addByteControl(QStringLiteral("header"), second);
        second->show();
        Q_EMIT bytes->partClicked(QStringLiteral("header"));
        QCOMPARE(tabs->currentItem(), QStringLiteral("fields"));
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // Selects another part first; otherwise the header would still be selected from the click
        // and the last check would prove nothing.
        table->setCurrentCell(1, 0);
        QCOMPARE(bytes->selectedPart(), QStringLiteral("field:1"));
        second->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), second);
        QCOMPARE(bytes->selectedPart(), QStringLiteral("header"));

        // A row's editor taking the focus makes its row current and selects its bytes.
        tabs->setCurrentItem(QStringLiteral("fields"));
        auto *edit = table->cellWidget(2, 1)->findChild<LumoraQt::LineEdit *>();
        edit->setFocus(Qt::OtherFocusReason);
        // Focus changes may arrive after the event loop runs, so the check repeats until the row
        // follows or the time runs out.
        QTRY_COMPARE(table->currentRow(), 2);
        QCOMPARE(table->currentColumn(), 1);
        QCOMPARE(bytes->selectedPart(), QStringLiteral("field:2"));
    }

    // The dialog is destroyed while one of its own editors has the focus; moving the focus
    // elsewhere afterwards must not reach the deleted dialog.
    void focusChangesAfterTheDialogWentAreHarmless()
    {
        QWidget other;
        auto *otherEdit = new LumoraQt::LineEdit(&other);
        other.show();
        {
            PaneDialog pane = openPane({{"commandMode", "HEX"}, {"commandTemplate", "01 {value}"}, {"command", "02"}});
            pane->show();
            QApplication::setActiveWindow(pane.dialog);
            QVERIFY(QTest::qWaitForWindowActive(pane.dialog));
            pane->segmentTable()->cellWidget(0, 1)->findChild<LumoraQt::LineEdit *>()->setFocus();
            // Waiting here proves the dialog was following the focus before it goes; without this
            // the test could pass with nothing to follow.
            QTRY_COMPARE(pane->segmentTable()->currentColumn(), 1);
        }
        QApplication::setActiveWindow(&other);
        otherEdit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), otherEdit);
    }

    void copyHexPutsTheSpacedFrameOnTheClipboard()
    {
        PaneDialog pane = openPane(
            {{"commandMode", "HEX"}, {"frameHeader", "AA 55"}, {"frameTail", "55 AA"},
             {"command", "02"},
             {"commandTemplate", "01 {value} 03"}});
        auto *bytes = pane->findChild<FrameBytesView *>();
        // The header AA 55, the template 01 {value} 03 with {value} filled from command "02", then
        // the tail 55 AA.
        QCOMPARE(bytes->bytes(), QByteArray::fromHex("AA5501020355AA"));
        // Cleared first so that text left from earlier cannot satisfy the comparison.
        QApplication::clipboard()->clear();
        pane.click("copyFrameHex");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AA 55 01 02 03 55 AA"));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc file has to be included after it; linking
// fails without it.
TMSL_TEST_MAIN(SendTemplatePaneTest)
#include "tst_send_template_pane.moc"
