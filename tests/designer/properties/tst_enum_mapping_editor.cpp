// The enum mapping dialog, run with the real widget factory behind its preview and answered by the
// modal driver: duplicate marks, the stored text of the rows, untouched texts kept byte for byte,
// lamp effects, project tables (switching, saving, missing ones), focus follow, the colour pick
// and a type without a widget.
#include "designer/properties/enum_mapping_editor.h"

#include "kit/combo/combo_box.h"
#include "kit/dialog/color_dialog.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"
#include "widgets/widget_factory.h"

#include <QAction>
#include <QTest>

#include <optional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The texts typed into columns 0, 1 and 2 of a row, in this order. The lamp effect of column 3 is
// left out and is set through effectCell.
struct Row {
    QString value;
    QString text;
    QString color;
};

// Looked up afresh on each call, so the other row helpers hold no table pointer between steps.
LumoraQt::TableWidget *rowsTable(QDialog *dialog)
{
    return dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("enumMappingRows"));
}

// Columns 0 to 2 hold line edits. The cast gives null for another kind of cell editor, and the
// callers dereference the result unchecked, so row and column must name an existing line edit.
LumoraQt::LineEdit *cell(QDialog *dialog, int row, int column)
{
    return qobject_cast<LumoraQt::LineEdit *>(editorTableCell(rowsTable(dialog), row, column));
}

// Column 3 is read as a combo box. The tests use it with the LEDIndicator type, whose table has
// the fourth header.
LumoraQt::ComboBox *effectCell(QDialog *dialog, int row)
{
    return qobject_cast<LumoraQt::ComboBox *>(editorTableCell(rowsTable(dialog), row, 3));
}

// The message under the rows; empty while it is hidden.
QString shownError(QDialog *dialog)
{
    auto *label = dialogControl<LumoraQt::BodyLabel>(dialog, QStringLiteral("enumMappingError"));
    // isHidden() tells whether the label itself was hidden and does not depend on its parents
    // being on screen, as isVisible() would.
    return label && !label->isHidden() ? label->text() : QString();
}

// Searches all descendants and gives null when the dialog holds no HMI widget, which
// unknownTypeIsEditedWithoutPreview relies on.
HmiWidget *previewOf(QDialog *dialog)
{
    return dialog->findChild<HmiWidget *>();
}

// The values of every row, as the value editors show them.
QStringList rowValues(QDialog *dialog)
{
    QStringList values;
    for (int row = 0; row < rowsTable(dialog)->rowCount(); ++row)
        values.append(cell(dialog, row, 0)->text());
    return values;
}

// Adds rows with the dialog's own button and then fills them. It can follow rows that are already
// there: with one row loaded, the first press makes two and index 1 is filled.
void appendRows(QDialog *dialog, const QList<Row> &rows)
{
    for (const Row &row : rows) {
        pressDialogButton(dialog, QStringLiteral("enumAddRow"));
        // The new row is taken to be the last one, so the count has to be read after the press.
        const int index = rowsTable(dialog)->rowCount() - 1;
        cell(dialog, index, 0)->setText(row.value);
        cell(dialog, index, 1)->setText(row.text);
        cell(dialog, index, 2)->setText(row.color);
    }
}

// Runs the dialog with the step answering it; the step must close it.
std::optional<EnumMappingEdit> runEditor(const QString &type, const QJsonObject &properties, const QJsonObject &tables,
                                         bool projectTables, const std::function<void(QDialog *)> &step)
{
    // The driver must exist before editEnumMapping is called, because the step has to run inside
    // that call. Matching on the object name keeps this driver away from other dialogs opened
    // meanwhile, such as the colour picker.
    ModalDialogDriver driver(step, [](QDialog *dialog) { return dialog->objectName() == QLatin1String("enumMappingEditor"); });
    std::optional<EnumMappingEdit> edit = editEnumMapping(type, properties, tables, projectTables, nullptr);
    // Only a warning, so the result still reaches the caller, whose own comparisons decide whether
    // the test passes.
    if (!driver.answered() || driver.forcedClosed())
        qWarning("the enum mapping dialog was not answered by its step");
    return edit;
}

} // namespace

// Lets QList<Row> be a column of a data-driven test. The macro specialises a Qt template and
// therefore has to stand at global scope, outside the anonymous namespace above.
Q_DECLARE_METATYPE(Row)

class EnumMappingEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The factory that was set before is kept, so that
    // cleanupTestCase can put it back after the last test.
    void initTestCase() { m_previousFactory = installHmiWidgetFactory(); }
    void cleanupTestCase() { setHmiWidgetFactory(std::move(m_previousFactory)); }

    // Values are compared as numbers: "1", "01" and "1.0" differ as text but form one group. The
    // first row of the group is marked like the later ones.
    void equalValuesMarkTheWholeGroup()
    {
        QStringList errors, tips, descriptions, fixedTips;
        QList<bool> marks, fixedMarks;
        // Both flags start at the opposite of what is expected, so a step that never ran could not
        // pass the checks.
        bool previewShown = true, previewBack = false;
        QString afterFix;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {}, {}, false, [&](QDialog *dialog) {
            appendRows(dialog, {{"1", "a", ""}, {"01", "b", ""}, {"1.0", "c", ""}});
            errors.append(shownError(dialog));
            for (int row = 0; row < 3; ++row) {
                marks.append(cell(dialog, row, 0)->isError());
                tips.append(cell(dialog, row, 0)->toolTip());
                descriptions.append(cell(dialog, row, 0)->accessibleDescription());
            }
            previewShown = !previewOf(dialog)->isHidden();
            // Row 0 is left alone. Its mark has to go because the other two rows no longer equal
            // it, which shows that an edit in one row updates the marks of the others.
            cell(dialog, 1, 0)->setText(QStringLiteral("2"));
            cell(dialog, 2, 0)->setText(QStringLiteral("3"));
            for (int row = 0; row < 3; ++row) {
                fixedMarks.append(cell(dialog, row, 0)->isError());
                fixedTips.append(cell(dialog, row, 0)->toolTip());
            }
            afterFix = shownError(dialog);
            previewBack = !previewOf(dialog)->isHidden();
            cancelDialog(dialog);
        });
        // A cancelled dialog gives no edit at all, not an edit holding the old values.
        QVERIFY(!edit);
        QCOMPARE(errors, QStringList{"第 1, 2, 3 行包含重复的枚举值"});
        QCOMPARE(marks, (QList<bool>{true, true, true}));
        QCOMPARE(tips, (QStringList{"第 1 行的数值重复", "第 2 行的数值重复", "第 3 行的数值重复"}));
        // The accessible description carries the same sentence as the tooltip.
        QCOMPARE(descriptions, tips);
        QVERIFY(!previewShown);
        QCOMPARE(fixedMarks, (QList<bool>{false, false, false}));
        QCOMPARE(fixedTips, (QStringList{"", "", ""}));
        QCOMPARE(afterFix, QString());
        QVERIFY(previewBack);
    }

    // An empty message means the rows are accepted and the stored text is compared; otherwise the
    // dialog must refuse them with that message. Bad values and texts get one wording, bad colours
    // another that explains the line format.
    void rowsBecomeTheStoredText_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("colour and none") << QList<Row>{{"1", "开", "#FF0000"}, {"2", "关", ""}} << QStringLiteral("1=开|#FF0000\n2=关")
                                         << QString();
        // The spaces go from all three cells and the number is rewritten, so " 01 " becomes 1. The
        // colour keeps the case it was typed in: lower here, upper in the row before.
        QTest::newRow("trimmed") << QList<Row>{{" 01 ", " 开 ", " #00ff00 "}} << QStringLiteral("1=开|#00ff00") << QString();
        QTest::newRow("real value") << QList<Row>{{"1.5", "半", ""}} << QStringLiteral("1.5=半") << QString();
        // The bar separates text and colour in the stored line. Written out, 1=a|b would read as
        // the text a with the colour b, so a text containing a bar is refused.
        QTest::newRow("bar in text") << QList<Row>{{"1", "a|b", ""}} << QString() << QStringLiteral("请检查第 1 行的数值和文字");
        // The text is two spaces and counts as empty once trimmed. The message names row 2, the
        // first one that fails, and not the valid row above it.
        QTest::newRow("empty text") << QList<Row>{{"1", "x", ""}, {"2", "  ", ""}} << QString()
                                    << QStringLiteral("请检查第 2 行的数值和文字");
        QTest::newRow("word value") << QList<Row>{{"on", "开", ""}} << QString() << QStringLiteral("请检查第 1 行的数值和文字");
        // Five hex digits after the # where the format needs six. The value and the text are fine,
        // so the row gets past the other message and fails on its colour.
        QTest::newRow("short colour") << QList<Row>{{"1", "开", "#12345"}} << QString()
                                      << QStringLiteral("枚举映射第 1 行无效：使用 数值=文字|#RRGGBB，数值不能重复");
        QTest::newRow("colour name") << QList<Row>{{"1", "开", "red"}} << QString()
                                     << QStringLiteral("枚举映射第 1 行无效：使用 数值=文字|#RRGGBB，数值不能重复");
    }
    void rowsBecomeTheStoredText()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QString shown;
        bool refusedStaysOpen = false;
        // Refused rows must not look like duplicates: the error mark on a value cell stays off
        // even for the value "on", which is not a number.
        bool anyMarked = false;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {}, {}, false, [&](QDialog *dialog) {
            appendRows(dialog, rows);
            // Read before the accept, so this covers the marks that typing alone produces.
            for (int row = 0; row < rows.size(); ++row)
                anyMarked = anyMarked || cell(dialog, row, 0)->isError();
            acceptDialog(dialog);
            shown = shownError(dialog);
            if (!message.isEmpty()) {
                // Gives a close that the accept might have begun time to finish. If the dialog is
                // still visible afterwards, it really was refused. It must then be cancelled,
                // since the step has to close it.
                QTest::qWait(150);
                refusedStaysOpen = dialog->isVisible();
                cancelDialog(dialog);
            }
        });
        QCOMPARE(shown, message);
        QVERIFY(!anyMarked);
        if (message.isEmpty()) {
            QVERIFY(edit);
            QCOMPARE(edit->textList, stored);
            QCOMPARE(edit->enumTable, QString());
        } else {
            QVERIFY(!edit);
            QVERIFY(refusedStaysOpen);
        }
    }

    void untouchedTextsComeBackAsStored()
    {
        // Written so that a rewrite would show: from its rows this text would come out as 1=开 and
        // 2=关|#00FF00, without the leading zero and the inner spaces. The cells show the trimmed
        // parts, "01" and "2".
        const QString own = QStringLiteral("01=开\n 2 = 关 |#00FF00");
        // Neither table is in normal form: 01 and 1.0 would both be rewritten as 1. Comparing the
        // whole object therefore also covers table u, which is never opened.
        const QJsonObject tables{{"t", "01=开"}, {"u", "1.0=x"}};
        QStringList values;
        auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", own}}, tables, true, [&](QDialog *dialog) {
            values = rowValues(dialog);
            acceptDialog(dialog);
        });
        QVERIFY(edit);
        QCOMPARE(values, (QStringList{"01", "2"}));
        QCOMPARE(edit->textList, own);
        QCOMPARE(edit->enumTables, tables);

        // The same check with table t as the one being edited. Both the table and the widget's own
        // list, which is not on show here, must come back unchanged.
        edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", own}, {"enumTable", "t"}}, tables, true,
                         [&](QDialog *dialog) { acceptDialog(dialog); });
        QVERIFY(edit);
        QCOMPARE(edit->enumTable, QStringLiteral("t"));
        QCOMPARE(edit->enumTables, tables);
        QCOMPARE(edit->textList, own);
    }

    void lampEffectsStoreOnlyWhatIsNotSteady()
    {
        // Value 1 has no stored effect and so opens as steady, while 0 opens as off and 2 as fast.
        const QJsonObject properties{{"textList", "0=关\n1=开\n2=故障"}, {"ledEffects", objectFromJson(R"({"2": "fast", "0": "off"})")}};
        QStringList shownEffects, headers;
        const auto edit = runEditor(QStringLiteral("LEDIndicator"), properties, {}, false, [&](QDialog *dialog) {
            for (int row = 0; row < 3; ++row)
                shownEffects.append(effectCell(dialog, row)->currentText());
            auto *table = rowsTable(dialog);
            for (int column = 0; column < table->columnCount(); ++column)
                headers.append(table->horizontalHeaderItem(column)->text());
            // Value 1 gains an entry and value 0 loses its own, because steady is stored as no
            // entry. From 0=off, 2=fast the result is 1=slow, 2=fast. The texts were not edited
            // and stay as they were.
            effectCell(dialog, 1)->setCurrentIndex(2); // slow
            effectCell(dialog, 0)->setCurrentIndex(0); // steady
            acceptDialog(dialog);
        });
        QVERIFY(edit);
        QCOMPARE(headers, (QStringList{"数值", "文字", "颜色", "灯效"}));
        QCOMPARE(shownEffects, (QStringList{"熄灭", "常亮", "快闪（0.5 秒）"}));
        QCOMPARE(edit->ledEffects, objectFromJson(R"({"1": "slow", "2": "fast"})"));
        QCOMPARE(edit->textList, QStringLiteral("0=关\n1=开\n2=故障"));
    }

    void invalidStoredEffectsOpenSteady()
    {
        // One unknown effect name discards the whole object: "blink" for value 2 makes value 1
        // open as steady too, although "slow" is valid.
        const QJsonObject properties{{"textList", "1=开\n2=关"}, {"ledEffects", objectFromJson(R"({"1": "slow", "2": "blink"})")}};
        QStringList shownEffects;
        const auto edit = runEditor(QStringLiteral("LEDIndicator"), properties, {}, false, [&](QDialog *dialog) {
            for (int row = 0; row < 2; ++row)
                shownEffects.append(effectCell(dialog, row)->currentData().toString());
            // Only the newly chosen effect is stored. The dropped "slow" of value 1 does not come
            // back, because its row now says steady.
            effectCell(dialog, 1)->setCurrentIndex(3); // fast
            acceptDialog(dialog);
        });
        QVERIFY(edit);
        QCOMPARE(shownEffects, (QStringList{"steady", "steady"}));
        QCOMPARE(edit->ledEffects, objectFromJson(R"({"2": "fast"})"));
    }

    // For this type the widget's own list cannot be the final target. Accepting is refused until
    // the rows have been saved as a named project table.
    void comboBoxNeedsAProjectTable()
    {
        QString refused, previewTable, firstItem;
        QJsonObject previewTables;
        bool stillOpen = false;
        const auto edit = runEditor(QStringLiteral("ComboBox"), {{"textList", "1=a"}}, {{"other", "5=e"}}, true, [&](QDialog *dialog) {
            firstItem = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("enumTableChooser"))->itemText(0);
            // The preview of this type gets the rows through a table named _preview, which exists
            // for the preview alone: the saved tables compared below do not contain it.
            previewTable = previewOf(dialog)->properties().value("enumTable").toString();
            previewTables = previewOf(dialog)->enumTables();
            acceptDialog(dialog);
            refused = shownError(dialog);
            QTest::qWait(150);
            stillOpen = dialog->isVisible();
            // The name is trimmed before use, so the table is stored as "modes".
            dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("enumTableName"))->setText(QStringLiteral(" modes "));
            pressDialogButton(dialog, QStringLiteral("enumSaveAsProject"));
            // The second accept passes because saving also made the new table the current target.
            acceptDialog(dialog);
        });
        QCOMPARE(firstItem, QStringLiteral("新枚举表"));
        QCOMPARE(previewTable, QStringLiteral("_preview"));
        QCOMPARE(previewTables, (QJsonObject{{"_preview", "1=a"}}));
        QCOMPARE(refused, QStringLiteral("请为枚举表命名并另存为工程枚举"));
        QVERIFY(stillOpen);
        QVERIFY(edit);
        QCOMPARE(edit->enumTable, QStringLiteral("modes"));
        QCOMPARE(edit->enumTables, (QJsonObject{{"other", "5=e"}, {"modes", "1=a"}}));
        // The widget's own list is still returned beside the table, with its text unchanged.
        QCOMPARE(edit->textList, QStringLiteral("1=a"));
    }

    void switchingTablesCommitsTheRowsFirst()
    {
        const QJsonObject tables{{"t", "1=x"}};
        QStringList afterSwitch;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", "5=w"}, {"enumTable", "t"}}, tables, true,
                                    [&](QDialog *dialog) {
                                        // The chooser stands on t at this point, with entry 0 for
                                        // the widget's own list. The edit therefore belongs to t
                                        // and must be written there before the rows are replaced.
                                        cell(dialog, 0, 1)->setText(QStringLiteral("y"));
                                        dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("enumTableChooser"))->setCurrentIndex(0);
                                        afterSwitch = rowValues(dialog);
                                        acceptDialog(dialog);
                                    });
        QVERIFY(edit);
        // The rows now come from 5=w, while t keeps the edit as 1=y. The empty table name in the
        // result shows that the widget went back to its own list.
        QCOMPARE(afterSwitch, QStringList{"5"});
        QCOMPARE(edit->enumTables, (QJsonObject{{"t", "1=y"}}));
        QCOMPARE(edit->textList, QStringLiteral("5=w"));
        QCOMPARE(edit->enumTable, QString());
    }

    void switchingInvalidRowsIsRefused()
    {
        int chooserIndex = -1;
        QString message;
        QStringList values;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", "5=w"}, {"enumTable", "t"}}, {{"t", "1=x"}}, true,
                                    [&](QDialog *dialog) {
                                        // An empty text makes the row invalid, so it cannot be
                                        // committed to t. Replacing the rows now would lose the
                                        // edit.
                                        cell(dialog, 0, 1)->clear();
                                        auto *chooser = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("enumTableChooser"));
                                        chooser->setCurrentIndex(0);
                                        // Read straight after the change: the chooser has to be
                                        // back on entry 1 by the time setCurrentIndex returns. The
                                        // rows still show value 1 of t and not value 5 of the
                                        // widget's list.
                                        chooserIndex = chooser->currentIndex();
                                        message = shownError(dialog);
                                        values = rowValues(dialog);
                                        cancelDialog(dialog);
                                    });
        QVERIFY(!edit);
        QCOMPARE(chooserIndex, 1);
        QCOMPARE(message, QStringLiteral("请检查第 1 行的数值和文字"));
        QCOMPARE(values, QStringList{"1"});
    }

    // An empty name and one already in use are refused with the same message, and neither attempt
    // may change the tables.
    void savingAsProjectTableNeedsAFreshName()
    {
        QString refusedEmpty, refusedTaken;
        bool nameFocused = false;
        QString chosen, nameLeft;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", "01=开"}}, {{"t", "1=x"}}, true, [&](QDialog *dialog) {
            auto *name = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("enumTableName"));
            pressDialogButton(dialog, QStringLiteral("enumSaveAsProject"));
            refusedEmpty = shownError(dialog);
            name->setText(QStringLiteral("t"));
            pressDialogButton(dialog, QStringLiteral("enumSaveAsProject"));
            refusedTaken = shownError(dialog);
            // Lets the event loop run briefly, so that a focus change still waiting there is done
            // before the focus is read.
            QTest::qWait(20);
            nameFocused = QApplication::focusWidget() == name;
            name->setText(QStringLiteral("copy"));
            pressDialogButton(dialog, QStringLiteral("enumSaveAsProject"));
            // A successful save selects the new table in the chooser and empties the name field.
            chosen = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("enumTableChooser"))->currentText();
            nameLeft = name->text();
            acceptDialog(dialog);
        });
        QCOMPARE(refusedEmpty, QStringLiteral("请填写尚未使用的枚举表名称"));
        QCOMPARE(refusedTaken, QStringLiteral("请填写尚未使用的枚举表名称"));
        QVERIFY(nameFocused);
        QCOMPARE(chosen, QStringLiteral("copy"));
        QCOMPARE(nameLeft, QString());
        QVERIFY(edit);
        // Unchanged rows are copied as stored; the widget's own list keeps its text.
        QCOMPARE(edit->enumTables, (QJsonObject{{"t", "1=x"}, {"copy", "01=开"}}));
        QCOMPARE(edit->enumTable, QStringLiteral("copy"));
        QCOMPARE(edit->textList, QStringLiteral("01=开"));
    }

    // Edits made before the save go to the new table alone. Since the row was edited, it is
    // written in normal form, 1=启动, whereas the widget's list keeps 01=开.
    void editedRowsSavedAsTableLeaveThePreviousTarget()
    {
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", "01=开"}}, {}, true, [&](QDialog *dialog) {
            cell(dialog, 0, 1)->setText(QStringLiteral("启动"));
            dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("enumTableName"))->setText(QStringLiteral("run"));
            pressDialogButton(dialog, QStringLiteral("enumSaveAsProject"));
            acceptDialog(dialog);
        });
        QVERIFY(edit);
        QCOMPARE(edit->enumTables, (QJsonObject{{"run", "1=启动"}}));
        QCOMPARE(edit->textList, QStringLiteral("01=开"));
    }

    // The widget names a table the project does not have. The dialog opens without rows and with
    // the chooser on entry 0, yet it remembers the name: accepting one row creates "gone" and
    // leaves t alone.
    void missingTableOpensEmptyAndIsCreated()
    {
        // Both start at -1, so the zeros expected below can only come from the step.
        int chooserIndex = -1, rows = -1;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"enumTable", "gone"}}, {{"t", "1=x"}}, true, [&](QDialog *dialog) {
            chooserIndex = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("enumTableChooser"))->currentIndex();
            rows = rowsTable(dialog)->rowCount();
            appendRows(dialog, {{"1", "a", ""}});
            acceptDialog(dialog);
        });
        QCOMPARE(chooserIndex, 0);
        QCOMPARE(rows, 0);
        QVERIFY(edit);
        QCOMPARE(edit->enumTable, QStringLiteral("gone"));
        QCOMPARE(edit->enumTables, (QJsonObject{{"t", "1=x"}, {"gone", "1=a"}}));
    }

    // The last line has no value before the equals sign, which makes the whole list invalid. Each
    // line still gives a row with its value, but text and colour are dropped even for the
    // well-formed first line.
    void invalidStoredListOpensWithValuesOnly()
    {
        QStringList values, texts;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", "1=a|#ff0000\n2=b\n=bad"}}, {}, false,
                                    [&](QDialog *dialog) {
                                        values = rowValues(dialog);
                                        // Text and colour are joined, so one empty string proves
                                        // that both cells are empty.
                                        for (int row = 0; row < values.size(); ++row)
                                            texts.append(cell(dialog, row, 1)->text() + cell(dialog, row, 2)->text());
                                        // Clearing every row stores an empty list, although it
                                        // equals the baseline the bad load could not replace.
                                        auto *table = rowsTable(dialog);
                                        while (table->rowCount() > 0) {
                                            // Deleting acts on the current row, so row 0 is made
                                            // current before each press. The loop ends when the
                                            // table has no rows.
                                            table->setCurrentCell(0, 0);
                                            pressDialogButton(dialog, QStringLiteral("enumDeleteRow"));
                                        }
                                        acceptDialog(dialog);
                                    });
        QCOMPARE(values, (QStringList{"1", "2", ""}));
        QCOMPARE(texts, (QStringList{"", "", ""}));
        QVERIFY(edit);
        QCOMPARE(edit->textList, QString());
    }

    void rowsEqualToAStaleBaselineAreStored()
    {
        // The widget's list loads first; the bad table then cannot replace that baseline.
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", "1=a"}}, {{"t", "1=a\nx"}}, true,
                                    [&](QDialog *dialog) {
                                        // The properties name no table, so the dialog starts on
                                        // the widget's list and entry 1 is t. The second line of
                                        // t, a lone x, is invalid and the rows load without their
                                        // texts.
                                        dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("enumTableChooser"))->setCurrentIndex(1);
                                        rowsTable(dialog)->setCurrentCell(1, 0);
                                        pressDialogButton(dialog, QStringLiteral("enumDeleteRow"));
                                        // With the second row gone and the text typed again, the
                                        // rows read 1=a, exactly like the widget's list loaded
                                        // first. They must still count as changed, or t would keep
                                        // its invalid second line.
                                        cell(dialog, 0, 1)->setText(QStringLiteral("a"));
                                        acceptDialog(dialog);
                                    });
        QVERIFY(edit);
        QCOMPARE(edit->enumTable, QStringLiteral("t"));
        QCOMPARE(edit->enumTables, (QJsonObject{{"t", "1=a"}}));
    }

    void deleteRemovesOnlyTheRowOfTheFocusedEditor()
    {
        QStringList untouched, afterClick;
        QString previewRerun;
        int currentAfterClick = -1;
        bool active = false;
        const auto edit = runEditor(QStringLiteral("NumericDisplay"), {{"textList", "1=a\n2=b\n3=c"}}, {}, false, [&](QDialog *dialog) {
            auto *table = rowsTable(dialog);
            // With no current row the delete button has no target and must leave the three rows
            // alone.
            table->setCurrentIndex(QModelIndex());
            // Empties the preview by hand, so the list read back after the press can only come
            // from a new preview run. The press refreshes the preview even though it removes no
            // row.
            previewOf(dialog)->setProperties(QJsonObject());
            pressDialogButton(dialog, QStringLiteral("enumDeleteRow"));
            untouched = rowValues(dialog);
            previewRerun = previewOf(dialog)->properties().value("textList").toString();
            // A click moves the keyboard focus only in an active window, so the test activates the
            // window and records whether that worked.
            QApplication::setActiveWindow(dialog->window());
            active = QTest::qWaitForWindowActive(dialog->window());
            // Clicks into the text editor of the second row, not on the table itself. The current
            // row has to follow the focus into that editor, so the next press removes value 2 and
            // not a neighbour.
            QTest::mouseClick(cell(dialog, 1, 1), Qt::LeftButton);
            QTest::qWait(20);
            currentAfterClick = table->currentRow();
            pressDialogButton(dialog, QStringLiteral("enumDeleteRow"));
            afterClick = rowValues(dialog);
            acceptDialog(dialog);
        });
        QVERIFY(active);
        QCOMPARE(untouched, (QStringList{"1", "2", "3"}));
        QCOMPARE(previewRerun, QStringLiteral("1=a\n2=b\n3=c"));
        QCOMPARE(currentAfterClick, 1);
        QCOMPARE(afterClick, (QStringList{"1", "3"}));
        QVERIFY(edit);
        QCOMPARE(edit->textList, QStringLiteral("1=a\n3=c"));
    }

    // The focus lands in the value cell of the new row, index 1 after the loaded one, and the
    // current row moves with it. The dialog is cancelled, as its result does not matter here.
    void addedRowTakesTheFocus()
    {
        bool focused = false;
        bool active = false;
        int current = -1;
        runEditor(QStringLiteral("NumericDisplay"), {{"textList", "1=a"}}, {}, false, [&](QDialog *dialog) {
            QApplication::setActiveWindow(dialog->window());
            active = QTest::qWaitForWindowActive(dialog->window());
            pressDialogButton(dialog, QStringLiteral("enumAddRow"));
            QTest::qWait(20);
            focused = QApplication::focusWidget() == cell(dialog, 1, 0);
            current = rowsTable(dialog)->currentRow();
            cancelDialog(dialog);
        });
        QVERIFY(active);
        QVERIFY(focused);
        QCOMPARE(current, 1);
    }

    void themeChangeRerunsThePreviewAndStylesFollow()
    {
        QJsonObject restored;
        QString light, dark;
        auto *themes = LumoraQt::ThemeManager::instance();
        const LumoraQt::Theme before = themes->theme();
        runEditor(QStringLiteral("NumericDisplay"), {{"textList", "1=a"}}, {}, false, [&](QDialog *dialog) {
            // The preview is emptied first, so the properties read after the theme change must
            // have been set again by the dialog.
            previewOf(dialog)->setProperties(QJsonObject());
            // Picks the theme that is not in use, so that a real change happens whichever one the
            // test starts with.
            themes->setTheme(before == LumoraQt::Theme::Dark ? LumoraQt::Theme::Light : LumoraQt::Theme::Dark);
            restored = previewOf(dialog)->properties();
            auto *editor = cell(dialog, 0, 0);
            light = LumoraQt::StyleSheetManager::instance()->customStyleSheet(editor, LumoraQt::Theme::Light);
            dark = LumoraQt::StyleSheetManager::instance()->customStyleSheet(editor, LumoraQt::Theme::Dark);
            cancelDialog(dialog);
        });
        // Restored before the comparisons, because a failing QCOMPARE leaves the function at once
        // and the later tests would run in the other theme.
        themes->setTheme(before);
        QCOMPARE(restored.value("textList").toString(), QStringLiteral("1=a"));
        // The selector needs isError to be true, so the red border and background show only on
        // marked cells. A rule for each theme is registered, whichever one is active.
        QCOMPARE(light, QStringLiteral("QLineEdit[lqw=\"LineEdit\"][isError=\"true\"] { border-color: #c42b1c; background-color: #fde7e9; }"));
        QCOMPARE(dark, QStringLiteral("QLineEdit[lqw=\"LineEdit\"][isError=\"true\"] { border-color: #ff99a4; background-color: #442726; }"));
    }

    void pickedColourIsWrittenInLowerCase()
    {
        QString written, tip;
        bool colourAnswered = false;
        runEditor(QStringLiteral("NumericDisplay"), {{"textList", "1=a"}}, {}, false, [&](QDialog *dialog) {
            auto *editor = cell(dialog, 0, 2);
            const QList<QAction *> actions = editor->actions();
            // The colour button is the last action of the colour cell's editor. Without one the
            // tooltip stays empty and the test fails on its comparison instead of on a null
            // pointer.
            QAction *swatch = actions.isEmpty() ? nullptr : actions.constLast();
            tip = swatch ? swatch->toolTip() : QString();
            // A second driver inside the step of the first. It has to exist before the trigger
            // opens the picker, and it matches on the class, so it does not answer the mapping
            // dialog around it.
            ModalDialogDriver colour(
                [&](QDialog *picker) {
                    colourAnswered = true;
                    // Each part contains a hex letter, so the case of the written text shows: the
                    // result must be #1a2b3c. Typed colours, in contrast, keep their case.
                    qobject_cast<LumoraQt::ColorDialog *>(picker)->setColor(QColor(0x1A, 0x2B, 0x3C));
                    QTest::mouseClick(qobject_cast<LumoraQt::ColorDialog *>(picker)->yesButton(), Qt::LeftButton);
                },
                [](QDialog *candidate) { return qobject_cast<LumoraQt::ColorDialog *>(candidate) != nullptr; });
            if (swatch)
                swatch->trigger();
            written = editor->text();
            cancelDialog(dialog);
        });
        QCOMPARE(tip, QStringLiteral("选择颜色"));
        QVERIFY(colourAnswered);
        QCOMPARE(written, QStringLiteral("#1a2b3c"));
    }

    // Without project tables the chooser is hidden. The preview starts from the widget's stored
    // value, and later edits of the value field and of the rows reach it at once.
    void previewShowsTheRowsAtThePreviewValue()
    {
        QString field, fieldAfter;
        QJsonObject first, second;
        bool chooserHidden = false;
        runEditor(QStringLiteral("LEDIndicator"), {{"textList", "1=开\n2=关"}, {"stateValue", 2}, {"ledEffects", objectFromJson(R"({"2": "slow"})")}},
                  {}, false, [&](QDialog *dialog) {
                      chooserHidden = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("enumTableChooser"))->isHidden();
                      auto *value = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("enumPreviewValue"));
                      field = value->text();
                      first = previewOf(dialog)->properties();
                      // Both the preview value and a colour are changed before the second reading,
                      // which must show the two changes together.
                      value->setText(QStringLiteral("1"));
                      cell(dialog, 0, 2)->setText(QStringLiteral("#00ff00"));
                      second = previewOf(dialog)->properties();
                      cancelDialog(dialog);
                  });
        QVERIFY(chooserHidden);
        QCOMPARE(field, QStringLiteral("2"));
        // The stored number 2 reaches the preview as the text "2", as the value field supplies
        // text.
        QCOMPARE(first.value("stateValue"), QJsonValue("2"));
        QCOMPARE(first.value("textList"), QJsonValue("1=开\n2=关"));
        QCOMPARE(first.value("ledEffects"), QJsonValue(objectFromJson(R"({"2": "slow"})")));
        QCOMPARE(second.value("stateValue"), QJsonValue("1"));
        QCOMPARE(second.value("textList"), QJsonValue("1=开|#00ff00\n2=关"));

        QJsonObject tables;
        // No value is stored this time, so the field falls back to 0. The preview value goes to
        // the property "value" for this type, while the lamp above takes it as "stateValue".
        runEditor(QStringLiteral("NumericDisplay"), {{"enumTable", "t"}}, {{"t", "01=x"}}, true, [&](QDialog *dialog) {
            fieldAfter = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("enumPreviewValue"))->text();
            first = previewOf(dialog)->properties();
            tables = previewOf(dialog)->enumTables();
            cancelDialog(dialog);
        });
        QCOMPARE(fieldAfter, QStringLiteral("0"));
        QCOMPARE(first.value("enumTable"), QJsonValue("t"));
        QCOMPARE(first.value("value"), QJsonValue("0"));
        // The preview gets the table rebuilt from the rows, so 01=x arrives as 1=x.
        QCOMPARE(tables, (QJsonObject{{"t", "1=x"}}));
    }

    // The factory makes no widget for this type, so the dialog has no preview. The rows can still
    // be loaded, extended and stored.
    void unknownTypeIsEditedWithoutPreview()
    {
        // Starts as true, so the check passes only if the step ran and found no preview.
        bool hasPreview = true;
        const auto edit = runEditor(QStringLiteral("FutureGauge"), {{"textList", "1=a"}}, {}, false, [&](QDialog *dialog) {
            hasPreview = previewOf(dialog) != nullptr;
            appendRows(dialog, {{"2", "b", ""}});
            acceptDialog(dialog);
        });
        QVERIFY(!hasPreview);
        QVERIFY(edit);
        QCOMPARE(edit->textList, QStringLiteral("1=a\n2=b"));
    }

private:
    // Holds the earlier factory between initTestCase and cleanupTestCase, which moves it out; it
    // must not be used after that.
    HmiWidgetFactory m_previousFactory;
};

TMSL_TEST_MAIN(EnumMappingEditorTest)
#include "tst_enum_mapping_editor.moc"
