// The command inputs editor: its table and single-source layouts, appending existing and new
// inputs, moving and removing rows, the register cells of a multi-register write, the checks in
// their order and the stored rows.
#include "designer/properties/command_inputs_editor.h"

#include "kit/button/button.h"
#include "kit/button/drop_down_button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/menu/round_menu.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "tests/designer/support/combo_items.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tmsl;
using namespace tmsl::test;
using CommandEncoder::CommandInput;

namespace {

// One stored input row. The variable is left out when empty, because a row without that key reads
// back with a default name; the data type is written even when it is empty.
QJsonObject row(const QString &inputId, const QString &dataType, const QString &variable = {})
{
    QJsonObject object{{QStringLiteral("inputId"), inputId}, {QStringLiteral("dataType"), dataType}};
    if (!variable.isEmpty())
        object.insert(QStringLiteral("variable"), variable);
    return object;
}

// The command is taken by value, so the constants shared by the cases are never changed.
QJsonObject withRows(QJsonObject command, const QJsonArray &rows)
{
    command.insert(QStringLiteral("commandInputs"), rows);
    return command;
}

// The three sources differ on purpose: a has a value and a label, b has neither and samples as a
// dash, and the point of the project has a value without a label.
CommandInputSamples inputSamples()
{
    return {{QStringLiteral("a"), CommandInputSample{5, QStringLiteral("温度"), std::nullopt}},
            {QStringLiteral("b"), CommandInputSample{QVariant(), QString(), std::nullopt}},
            {QStringLiteral("@point:P"), CommandInputSample{1.5, QString(), std::nullopt}}};
}

// The command decides the column layout, and the cell lookups below depend on it: the register
// table has the data type in column 1 and the register range in column 2, while the HEX table has
// the variable in column 1 and the data type in column 2. The text table also keeps the variable
// in column 1.
const QJsonObject kRegisters = objectFromJson(R"({"commandMode": "Modbus", "mbFunc": "16 写多个寄存器", "mbAddress": 100})");
const QJsonObject kHex = objectFromJson(R"({"commandMode": "HEX", "commandTemplate": "AA {p1}"})");
const QJsonObject kText = objectFromJson(R"({"commandMode": "文本", "commandTemplate": "{p1}"})");

// Taken from the encoder's own description of function 16, so the offered types follow it.
QStringList registerTypes()
{
    return CommandEncoder::modbusFunctionSpec(16).dataTypes;
}

// The editor sits inside the cell's widget, so it is searched among the children. The result is
// null when the cell has no widget or holds another kind of editor.
template<typename Editor = LumoraQt::ComboBox>
Editor *cellEditor(const CommandInputsEditor &editor, int row, int column)
{
    QWidget *cell = editor.table()->cellWidget(row, column);
    return cell ? cell->findChild<Editor *>() : nullptr;
}

QString inputCellText(const CommandInputsEditor &editor, int row, int column)
{
    const QTableWidgetItem *item = editor.table()->item(row, column);
    // The marker tells a cell without an item from an item with empty text.
    return item ? item->text() : QStringLiteral("<none>");
}

// Chooses by item data because the visible text is a label: the source "a" is listed as "温度 · a".
// QFAIL returns from this helper only; the calling case goes on with the failure recorded.
void chooseInputData(LumoraQt::ComboBox *box, const QString &data)
{
    for (int index = 0; index < box->count(); ++index) {
        if (box->itemData(index).toString() == data) {
            box->setCurrentIndex(index);
            return;
        }
    }
    QFAIL("no such item");
}

// The move and remove buttons are found by accessible name, so the cases also pin those names.
// Returns null when nothing matches, which the caller has to check.
QAbstractButton *buttonNamed(const QWidget &editor, const QString &accessibleName)
{
    for (QAbstractButton *button : editor.findChildren<QAbstractButton *>()) {
        if (button->accessibleName() == accessibleName)
            return button;
    }
    return nullptr;
}

// Appends an existing source by triggering its menu action, without opening the menu. The action
// carries the input id as its data.
void triggerExisting(const CommandInputsEditor &editor, const QString &inputId)
{
    auto *menu = editor.findChild<LumoraQt::RoundMenu *>(QStringLiteral("existingCommandInputs"));
    QVERIFY(menu);
    // The search covers the whole editor, so an action is found even if the menu is not its
    // parent.
    for (QAction *action : editor.findChildren<QAction *>()) {
        if (action->data().toString() == inputId) {
            action->trigger();
            return;
        }
    }
    QFAIL("no such action");
}

// Variables in row order, enough to check appending, moving and removing in one comparison.
QStringList variablesOf(const CommandInputsEditor &editor)
{
    QStringList variables;
    for (const CommandInput &input : editor.rows())
        variables.append(input.variable);
    return variables;
}

// Page for the pictures with three layouts below each other: a HEX table with an unknown source in
// its second row, a register table and a single source. The editors have the page as their parent
// and are deleted with it.
QWidget *inputsPicturePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(680, 560);
    auto *layout = new QVBoxLayout(page);
    auto *hex = new CommandInputsEditor(
        withRows(kHex, {row(QStringLiteral("a"), QStringLiteral("uint16"), QStringLiteral("p1")),
                        row(QStringLiteral("ghost"), QStringLiteral("HEX字符串"), QStringLiteral("p2"))}),
        inputSamples(), CommandEncoder::hexDataTypes(), {}, true, page);
    auto *registers = new CommandInputsEditor(
        withRows(kRegisters, {row(QStringLiteral("a"), QStringLiteral("float32")), row(QStringLiteral("b"), QStringLiteral("uint16"))}),
        inputSamples(), registerTypes(), {}, true, page);
    auto *single = new CommandInputsEditor(objectFromJson(R"({"commandMode": "S7", "s7InputId": "a"})"), inputSamples(), {}, {}, true, page);
    // Both tables share the spare height; the single source row has no stretch and keeps to the
    // height it asks for.
    layout->addWidget(hex, 1);
    layout->addWidget(registers, 1);
    layout->addWidget(single);
    return page;
}

} // namespace

// Each case makes its own editor from a command, the sample values, the allowed data types, the
// widgets of the project and a flag that offers the buttons for new inputs. Rows are counted from
// 0 in the table but from 1 in the messages.
class TestCommandInputsEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each register range starts where the previous row ended, so a change of the start address or
    // of one type moves the rows after it.
    void registerCellsFollowTheStartAddress()
    {
        CommandInputsEditor editor(withRows(kRegisters, {row(QStringLiteral("a"), QStringLiteral("uint16")),
                                                         row(QStringLiteral("a"), QStringLiteral("float32")),
                                                         row(QStringLiteral("b"), QStringLiteral("int64")),
                                                         row(QStringLiteral("a"), QStringLiteral("bogus")),
                                                         row(QStringLiteral("@point:P"), QStringLiteral("uint16"))}),
                                   inputSamples(), registerTypes(), {}, true);
        QCOMPARE(editor.table()->columnCount(), 4);
        QCOMPARE(editor.table()->horizontalHeaderItem(2)->text(), QStringLiteral("寄存器范围"));
        QCOMPARE(editor.table()->horizontalHeaderItem(3)->text(), QStringLiteral("示例值"));
        QCOMPARE(editor.table()->columnWidth(2), 116);
        // From 100 on, uint16 takes one register, float32 two (101–102) and int64 four (103–106).
        // The unknown type has no width: it shows a dash and uses no address, so the last row goes
        // on at 107.
        const QStringList ranges{QStringLiteral("100"), QStringLiteral("101–102"), QStringLiteral("103–106"),
                                 QStringLiteral("—"), QStringLiteral("107")};
        // The sample follows the source and not the data type: a shows 5 in all its rows, and b
        // has no value to show.
        const QStringList samples{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("—"), QStringLiteral("5"),
                                  QStringLiteral("1.5")};
        for (int index = 0; index < ranges.size(); ++index) {
            QCOMPARE(inputCellText(editor, index, 2), ranges.at(index));
            QCOMPARE(inputCellText(editor, index, 3), samples.at(index));
            // The range is calculated from the rows and must not be editable, or it could disagree
            // with them.
            QVERIFY(!(editor.table()->item(index, 2)->flags() & Qt::ItemIsEditable));
        }
        // The unknown type shows as one more item of its own box and fails the type check.
        QCOMPARE(selectedValue(cellEditor(editor, 3, 1)), QStringLiteral("bogus"));
        // A failed check also makes the faulty row current, here index 3 for the fourth row.
        QCOMPARE(editor.validate(), QStringLiteral("第 4 行的数据类型不适用于当前模式"));
        QCOMPARE(editor.table()->currentRow(), 3);

        editor.setRegisterAddress(200);
        // The types are unchanged, so the whole list shifts by 100 and the last row goes from 107
        // to 207.
        QCOMPARE(inputCellText(editor, 4, 2), QStringLiteral("207"));
        chooseInputData(cellEditor(editor, 0, 1), QStringLiteral("float64"));
        QCOMPARE(editor.rows().at(0).dataType, QStringLiteral("float64"));
        // float64 needs four registers instead of one, so the first row grows to 200–203 and the
        // second is pushed to 204–205.
        QCOMPARE(inputCellText(editor, 0, 2), QStringLiteral("200–203"));
        QCOMPARE(inputCellText(editor, 1, 2), QStringLiteral("204–205"));

        // A new drop-down samples as its first option, a new text box has no sample yet.
        editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newCommandDropdown"))->click();
        editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newCommandInput"))->click();
        QCOMPARE(inputCellText(editor, 5, 3), QStringLiteral("0"));
        QCOMPARE(inputCellText(editor, 6, 3), QStringLiteral("—"));
        // The rows before it end at 203, 205, 209, 210 and 211, with nothing for the unknown type.
        // A new input therefore takes one register, the drop-down 211 and the text box 212.
        QCOMPARE(inputCellText(editor, 6, 2), QStringLiteral("212"));
    }

    // Register addresses end at 65535. A float32 starting there would need 65536 as well, while a
    // uint16 just fits. An empty problem means that the check passes.
    void registerAddressAtTheEndOfTheSpace_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("problem");
        QTest::newRow("two registers do not fit") << QStringLiteral("float32") << QStringLiteral("地址超出范围")
                                                  << QStringLiteral("第 1 行的寄存器地址超出范围");
        QTest::newRow("one register fits") << QStringLiteral("uint16") << QStringLiteral("65535") << QString();
    }
    void registerAddressAtTheEndOfTheSpace()
    {
        QFETCH(QString, dataType);
        CommandInputsEditor editor(withRows(kRegisters, {row(QStringLiteral("a"), dataType)}), inputSamples(), registerTypes(),
                                   {}, false);
        // Replaces the address 100 stored in the command, so the limit is tested through the
        // setter.
        editor.setRegisterAddress(65535);
        QTEST(inputCellText(editor, 0, 2), "range");
        QTEST(editor.validate(), "problem");
    }

    // One write frame of function 16 holds at most 123 registers. The count is checked before the
    // address range, so a list that breaks both reports the count.
    void registerCountLimitComesBeforeTheAddress_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("problem");
        QTest::newRow("123 registers pass") << 0 << QString();
        QTest::newRow("124 registers fail at the count") << 1 << QStringLiteral("FC16 每帧最多写入 123 个寄存器");
    }
    void registerCountLimitComesBeforeTheAddress()
    {
        QFETCH(int, extra);
        QJsonArray rows;
        // Thirty float64 rows take 120 registers and the float32 row brings them to 122; the
        // uint16 rows then reach 123, or 124 with one extra.
        for (int index = 0; index < 30; ++index)
            rows.append(row(QStringLiteral("a"), QStringLiteral("float64")));
        rows.append(row(QStringLiteral("a"), QStringLiteral("float32")));
        for (int index = 0; index <= extra; ++index)
            rows.append(row(QStringLiteral("a"), QStringLiteral("uint16")));
        CommandInputsEditor editor(withRows(kRegisters, rows), inputSamples(), registerTypes(), {}, false);
        // The last register of the space is the 123rd: one more breaks both limits at once.
        editor.setRegisterAddress(65536 - 123);
        QTEST(editor.validate(), "problem");
        // The message names no row, but the row that passes the limit still becomes current: 30 +
        // 1 + 2 rows, so index 32 is the last one.
        if (extra)
            QCOMPARE(editor.table()->currentRow(), 32);
    }

    // Covers stored addresses of the wrong kind. Text and a number far beyond the address space
    // read as 0, while a fraction loses its decimals, so 2.5 reads as 2.
    void storedAddressThatIsNoNumberStartsAtZero_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("text") << QByteArray(R"("x")");
        QTest::newRow("huge") << QByteArray("1e300");
        QTest::newRow("fraction") << QByteArray("2.5");
    }
    void storedAddressThatIsNoNumberStartsAtZero()
    {
        QFETCH(QByteArray, address);
        QJsonObject command = kRegisters;
        // The raw value is wrapped in an array because a JSON document is parsed here from an
        // array or an object; the first element is then the value with its JSON type kept.
        command.insert(QStringLiteral("mbAddress"), QJsonDocument::fromJson("[" + address + "]").array().at(0));
        CommandInputsEditor editor(withRows(command, {row(QStringLiteral("a"), QStringLiteral("uint16"))}), inputSamples(),
                                   registerTypes(), {}, false);
        QCOMPARE(inputCellText(editor, 0, 2), address == "2.5" ? QStringLiteral("2") : QStringLiteral("0"));
    }

    // Each entry gives a command, the allowed types, the expected message and the row that must
    // become current. The row is not compared when the message is empty.
    void validationReportsTheFirstProblemInOrder_data()
    {
        QTest::addColumn<QJsonObject>("command");
        QTest::addColumn<QStringList>("dataTypes");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("currentRow");

        const QStringList hexTypes = CommandEncoder::hexDataTypes();
        // The second row has three faults at once: an unknown source, an unknown type and a
        // variable starting with a digit. The source has to be the one reported.
        QTest::newRow("an unknown source comes before a bad type")
            << withRows(kHex, {row(QStringLiteral("a"), QStringLiteral("uint16"), QStringLiteral("p1")),
                               row(QStringLiteral("ghost"), QStringLiteral("bogus"), QStringLiteral("1x"))})
            << hexTypes << QStringLiteral("请选择第 2 行的输入来源") << 1;
        // The first use of p1 is valid; the repeated one is blamed. Malformed and repeated names
        // share one message.
        QTest::newRow("a duplicate variable fails at the second row")
            << withRows(kText, {row(QStringLiteral("a"), QString(), QStringLiteral("p1")),
                                row(QStringLiteral("b"), QString(), QStringLiteral("p1"))})
            << QStringList() << QStringLiteral("第 2 行的模板变量须以英文字母或下划线开头，只能包含字母、数字和下划线，且不能重复") << 1;
        QTest::newRow("a variable must start with a letter")
            << withRows(kText, {row(QStringLiteral("a"), QString(), QStringLiteral("1x"))}) << QStringList()
            << QStringLiteral("第 1 行的模板变量须以英文字母或下划线开头，只能包含字母、数字和下划线，且不能重复") << 0;
        // Register rows are written by position and show no variable, so a leftover duplicate name
        // must not block the command.
        QTest::newRow("duplicates pass without a variable column")
            << withRows(kRegisters, {row(QStringLiteral("a"), QStringLiteral("uint16"), QStringLiteral("p1")),
                                     row(QStringLiteral("b"), QStringLiteral("uint16"), QStringLiteral("p1"))})
            << registerTypes() << QString() << 0;
        QJsonObject numeric = row(QStringLiteral("a"), QStringLiteral("uint16"), QStringLiteral("p1"));
        // The conversion is stored as the JSON number 5 instead of text, a kind of value the
        // encoder reports as a problem.
        numeric.insert(QStringLiteral("valueExpression"), 5);
        QTest::newRow("a numeric conversion of a number type")
            << withRows(kHex, {numeric}) << hexTypes
            << QStringLiteral("第 1 行：%1").arg(CommandEncoder::valueExpressionProblem(QJsonValue(5))) << 0;
        // The same faulty conversion with the raw HEX type, which takes no conversion, so the
        // check has to skip it.
        QJsonObject rawHex = numeric;
        rawHex.insert(QStringLiteral("dataType"), QStringLiteral("HEX字符串"));
        QTest::newRow("the conversion of raw HEX is never checked") << withRows(kHex, {rawHex}) << hexTypes << QString() << 0;
    }
    void validationReportsTheFirstProblemInOrder()
    {
        QFETCH(QJsonObject, command);
        QFETCH(QStringList, dataTypes);
        QFETCH(QString, problem);
        // Among the expected messages only the conversion one contains a full-width colon. Its
        // text comes from the encoder, so this makes sure that there is a text and the comparison
        // is not about the bare row prefix.
        if (problem.contains(u'：'))
            QVERIFY(!CommandEncoder::valueExpressionProblem(QJsonValue(5)).isEmpty());
        CommandInputsEditor editor(command, inputSamples(), dataTypes, {}, false);
        // Taken before the check to show that validating reports faults without dropping rows.
        const QList<CommandInput> before = editor.rows();
        QCOMPARE(editor.validate(), problem);
        if (!problem.isEmpty())
            QTEST(editor.table()->currentRow(), "currentRow");
        QCOMPARE(editor.rows().size(), before.size());
    }

    // A row stored without a variable reads with its default one.
    void storedRowsLeaveOutEmptyParts()
    {
        // The first row tests two empty parts: a conversion made of spaces is not stored, whereas
        // an empty data type is kept as an empty string.
        QJsonObject blank = row(QStringLiteral("a"), QString(), QStringLiteral("p1"));
        blank.insert(QStringLiteral("valueExpression"), QStringLiteral("   "));
        QJsonObject numeric = row(QStringLiteral("b"), QStringLiteral("uint8"));
        // A numeric conversion must come back as the number 7 and not as text, so stored data is
        // not altered by opening the editor.
        numeric.insert(QStringLiteral("valueExpression"), 7);
        QJsonObject padded = row(QStringLiteral("a"), QStringLiteral("uint8"), QStringLiteral("p3"));
        // The spaces around this expression survive: only a conversion that is blank altogether is
        // left out, which is why the same object serves as the expected row.
        padded.insert(QStringLiteral("valueExpression"), QStringLiteral(" value*2 "));
        CommandInputsEditor editor(withRows(kHex, {blank, numeric, padded}), inputSamples(), CommandEncoder::hexDataTypes(),
                                   {}, false);
        const QJsonArray expected{
            QJsonObject{{QStringLiteral("inputId"), QStringLiteral("a")}, {QStringLiteral("dataType"), QString()},
                        {QStringLiteral("variable"), QStringLiteral("p1")}},
            QJsonObject{{QStringLiteral("inputId"), QStringLiteral("b")}, {QStringLiteral("dataType"), QStringLiteral("uint8")},
                        {QStringLiteral("variable"), QStringLiteral("p2")}, {QStringLiteral("valueExpression"), 7}},
            padded};
        QCOMPARE(editor.toJson(), expected);
    }

    // Covers the defaults an appended row gets: its variable name and its data type.
    void appendingTakesTheLowestFreeDefaultVariable()
    {
        // The widget sits inside a group, so its data type is found only if the search goes down
        // into the children.
        const QJsonArray widgets{QJsonObject{{QStringLiteral("id"), QStringLiteral("box")}, {QStringLiteral("type"), QStringLiteral("Group")},
                                             {QStringLiteral("children"),
                                              QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                                                                     {QStringLiteral("type"), QStringLiteral("LineEdit")},
                                                                     {QStringLiteral("properties"),
                                                                      objectFromJson(R"({"commandMode": "HEX", "dataType": "int32"})")}}}}}};
        CommandInputsEditor editor(withRows(kHex, {row(QStringLiteral("b"), QStringLiteral("uint8"), QStringLiteral("p1")),
                                                   row(QStringLiteral("b"), QStringLiteral("uint8"), QStringLiteral("p3"))}),
                                   inputSamples(), CommandEncoder::hexDataTypes(), widgets, false);
        QSignalSpy changes(&editor, &CommandInputsEditor::changed);
        triggerExisting(editor, QStringLiteral("a"));
        triggerExisting(editor, QStringLiteral("b"));
        // With p1 and p3 in use the new rows get p4 and p5, and the free p2 stays unused. That
        // fits a search that starts at the row's own position: the third row finds p3 taken and
        // moves to p4, the fourth finds p4 taken and moves to p5.
        QCOMPARE(variablesOf(editor), (QStringList{QStringLiteral("p1"), QStringLiteral("p3"), QStringLiteral("p4"), QStringLiteral("p5")}));
        // A HEX-sending input widget of the project brings its data type; others take uint16.
        QCOMPARE(editor.rows().at(2).dataType, QStringLiteral("int32"));
        QCOMPARE(editor.rows().at(3).dataType, QStringLiteral("uint16"));
        QCOMPARE(editor.table()->currentRow(), 3);
        QCOMPARE(changes.size(), 2);
        // Appending reports the change once, with two empty strings; a filled pair is kept for
        // renamed variables.
        QCOMPARE(changes.at(0), (QVariantList{QString(), QString()}));
    }

    // A new input exists only as a pending entry until the command is accepted by the caller, so
    // the editor has to report exactly the ones its rows use.
    void newInputsArePendingUntilNoRowUsesThem()
    {
        CommandInputSamples samples = inputSamples();
        // The id @input1 is already taken by a sample, so the new inputs have to start at @input2.
        samples.insert(QStringLiteral("@input1"), CommandInputSample{QStringLiteral("taken"), QString(), std::nullopt});
        CommandInputsEditor editor(withRows(kText, {row(QStringLiteral("a"), QString(), QStringLiteral("p1")),
                                                    row(QStringLiteral("b"), QString(), QStringLiteral("p2"))}),
                                   samples, {}, {}, true);
        auto *newInput = editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newCommandInput"));
        auto *newDropdown = editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newCommandDropdown"));
        QVERIFY(newInput && newDropdown);
        newInput->click();
        newDropdown->click();
        // Ids count up past the used ones, while the default variable and the title follow the
        // row: the third row is p3 and "参数 3", although its id is @input2.
        QCOMPARE(editor.rows().at(2).inputId, QStringLiteral("@input2"));
        QCOMPARE(editor.rows().at(3).inputId, QStringLiteral("@input3"));
        QCOMPARE(editor.rows().at(2).variable, QStringLiteral("p3"));

        const PendingCommandInputs pending = editor.pendingInputs();
        QCOMPARE(pending.keys(), (QStringList{QStringLiteral("@input2"), QStringLiteral("@input3")}));
        QCOMPARE(pending.value(QStringLiteral("@input2")), textInput(QStringLiteral("参数 3")));
        const PendingCommandInput dropdown = pending.value(QStringLiteral("@input3"));
        QCOMPARE(dropdown.type, QStringLiteral("ComboBox"));
        QCOMPARE(dropdown.title, QStringLiteral("下拉框 4"));
        // The drop-down starts with two options; the first one's value "0" is also its sample
        // below.
        QCOMPARE(dropdown.properties,
                 objectFromJson(R"({"options": [{"label": "选项1", "value": "0"}, {"label": "选项2", "value": "1"}], "sendOnSelect": false})"));

        CommandInputSamples values = editor.values();
        QCOMPARE(values.value(QStringLiteral("@input3")).value.toString(), QStringLiteral("0"));
        QCOMPARE(values.value(QStringLiteral("@input3")).label, QStringLiteral("下拉框 4"));
        QVERIFY(values.value(QStringLiteral("@input2")).value.isNull());
        QCOMPARE(editor.validate(), QString());

        auto *source = cellEditor(editor, 2, 0);
        QVERIFY(itemTexts(source).contains(QStringLiteral("新建 · 下拉框 4")));
        // Row 2 was the one use of @input2. Pointing it at a leaves that input without a row, so
        // it drops out of the pending inputs and of the values.
        chooseInputData(source, QStringLiteral("a"));
        QCOMPARE(editor.pendingInputs().keys(), QStringList{QStringLiteral("@input3")});
        // Read again because the earlier result is a snapshot from before the source changed.
        values = editor.values();
        QVERIFY(!values.contains(QStringLiteral("@input2")));
        // The box stays offered although nothing uses it.
        QVERIFY(itemTexts(cellEditor(editor, 0, 0)).contains(QStringLiteral("新建 · 参数 3")));
    }

    // The changed signal carries the old and the new variable name, so a listener can follow a
    // rename in the template. An edit that leaves the name the same must stay silent.
    void onlyARealRenameCarriesTheVariableNames()
    {
        CommandInputsEditor editor(withRows(kHex, {row(QStringLiteral("a"), QStringLiteral("uint16"), QStringLiteral("p1"))}),
                                   inputSamples(), CommandEncoder::hexDataTypes(), {}, false);
        QSignalSpy changes(&editor, &CommandInputsEditor::changed);
        auto *variable = cellEditor<LumoraQt::LineEdit>(editor, 0, 1);
        QVERIFY(variable);
        // Trimming "  p1 " gives the old name, so Return commits nothing.
        variable->setText(QStringLiteral("  p1 "));
        QTest::keyClick(variable, Qt::Key_Return);
        QCOMPARE(changes.size(), 0);
        variable->setText(QStringLiteral(" speed "));
        QTest::keyClick(variable, Qt::Key_Return);
        QCOMPARE(changes.size(), 1);
        // The pair holds the trimmed name, the same as the row stores.
        QCOMPARE(changes.at(0), (QVariantList{QStringLiteral("p1"), QStringLiteral("speed")}));
        QCOMPARE(editor.rows().at(0).variable, QStringLiteral("speed"));

        auto *conversion = editor.findChild<LumoraQt::LineEdit *>(QStringLiteral("commandInputValueExpression"));
        QVERIFY(conversion && conversion->isEnabled());
        // Unlike the variable, the conversion is taken over as soon as its text changes, without
        // Return. It is no rename, so both names in the signal are empty.
        conversion->setText(QStringLiteral("value * 10"));
        QCOMPARE(changes.last(), (QVariantList{QString(), QString()}));
        QCOMPARE(editor.rows().at(0).valueExpression, QJsonValue(QStringLiteral("value * 10")));
        // A raw HEX value takes no conversion.
        chooseInputData(cellEditor(editor, 0, 2), QStringLiteral("HEX字符串"));
        QVERIFY(!conversion->isEnabled());
        // Changing the type in a cell also makes that cell current, and the conversion field
        // follows the current row.
        QCOMPARE(editor.table()->currentColumn(), 2);
    }

    // Guards the rebuild against a late commit: a focused line edit can finish editing while it is
    // being destroyed.
    void rebuildingNeverFeedsDestroyedEditorsIntoTheRows()
    {
        CommandInputsEditor editor(withRows(kText, {row(QStringLiteral("a"), QString(), QStringLiteral("p1")),
                                                    row(QStringLiteral("b"), QString(), QStringLiteral("p2"))}),
                                   inputSamples(), {}, {}, false);
        editor.show();
        // The window has to be exposed so that the line edit can really take the focus; without
        // focus there would be no unfinished edit to lose.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *variable = cellEditor<LumoraQt::LineEdit>(editor, 1, 1);
        variable->setFocus();
        // No Return follows, so the text is still uncommitted when the rows are replaced. The edit
        // belongs to row 1, and the new list has row 0 only.
        variable->setText(QStringLiteral("typed"));
        // The rebuild destroys the focused editor, which then finishes its edit.
        editor.useRows({CommandInput{QStringLiteral("a"), QString(), QStringLiteral("p9")}});
        QCOMPARE(variablesOf(editor), QStringList{QStringLiteral("p9")});
    }

    // The buttons act on the current row, and their enabled state has to follow both its position
    // and the number of rows.
    void movingAndRemovingFollowTheCurrentRow()
    {
        CommandInputsEditor editor(withRows(kText, {row(QStringLiteral("a"), QString(), QStringLiteral("p1")),
                                                    row(QStringLiteral("b"), QString(), QStringLiteral("p2")),
                                                    row(QStringLiteral("a"), QString(), QStringLiteral("p3"))}),
                                   inputSamples(), {}, {}, false);
        QAbstractButton *up = buttonNamed(editor, QStringLiteral("上移输入"));
        QAbstractButton *down = buttonNamed(editor, QStringLiteral("下移输入"));
        QAbstractButton *remove = buttonNamed(editor, QStringLiteral("移除此输入"));
        QVERIFY(up && down && remove);
        QCOMPARE(up->toolTip(), QStringLiteral("上移输入"));
        QCOMPARE(editor.table()->currentRow(), 0);
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        down->click();
        QCOMPARE(variablesOf(editor), (QStringList{QStringLiteral("p2"), QStringLiteral("p1"), QStringLiteral("p3")}));
        // The selection travels with the moved input, so pressing the button again would carry the
        // same input further.
        QCOMPARE(editor.table()->currentRow(), 1);
        editor.table()->setCurrentCell(2, 0);
        QVERIFY(!down->isEnabled());
        remove->click();
        QCOMPARE(variablesOf(editor), (QStringList{QStringLiteral("p2"), QStringLiteral("p1")}));
        // Removing the last row selects the new last one, which lets the next two clicks empty the
        // list without choosing a row.
        QCOMPARE(editor.table()->currentRow(), 1);
        remove->click();
        remove->click();
        QVERIFY(editor.rows().isEmpty());
        // With no rows the current row is -1, and all three buttons must be off because they have
        // nothing to act on.
        QCOMPARE(editor.table()->currentRow(), -1);
        QVERIFY(!up->isEnabled() && !down->isEnabled() && !remove->isEnabled());
    }

    void unknownSourcesAndTypesStayVisible()
    {
        CommandInputsEditor editor(withRows(kHex, {row(QStringLiteral("ghost"), QStringLiteral("float64"), QStringLiteral("p1"))}),
                                   inputSamples(), CommandEncoder::hexDataTypes(), {}, false);
        // Sources are listed with the project point first, then the inputs by label or id. The
        // unknown id comes last, so the stored choice stays visible instead of turning into
        // another source.
        QCOMPARE(itemTexts(cellEditor(editor, 0, 0)),
                 (QStringList{QStringLiteral("P · 工程数据"), QStringLiteral("温度 · a"), QStringLiteral("b"), QStringLiteral("ghost")}));
        QCOMPARE(selectedValue(cellEditor(editor, 0, 0)), QStringLiteral("ghost"));
        QCOMPARE(selectedValue(cellEditor(editor, 0, 2)), QStringLiteral("float64"));
        // float64 is not among the HEX types, so this box alone offers one item more than the
        // list.
        QCOMPARE(cellEditor(editor, 0, 2)->count(), CommandEncoder::hexDataTypes().size() + 1);
        // The last constructor argument is false here, which hides the button. The editor itself
        // is never shown, so visibility is asked relative to it.
        QVERIFY(!editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newCommandInput"))->isVisibleTo(&editor));
        QVERIFY(editor.findChild<QWidget *>(QStringLiteral("commandInputConversionHelp")));
        QCOMPARE(editor.table()->columnCount(), 4);
        QCOMPARE(editor.table()->columnWidth(3), 168);
    }

    // Without samples there is no existing input to append, so that button is disabled, but the
    // list can still be started with a new one.
    void withoutSamplesOnlyNewInputsAreOffered()
    {
        CommandInputsEditor editor(kText, {}, {}, {}, true);
        auto *existing = editor.findChild<LumoraQt::DropDownPushButton *>();
        QVERIFY(existing);
        QVERIFY(!existing->isEnabled());
        editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newCommandInput"))->click();
        QCOMPARE(editor.rows().size(), 1);
        QCOMPARE(editor.rows().at(0).inputId, QStringLiteral("@input1"));
        QCOMPARE(editor.values().value(QStringLiteral("@input1")).label, QStringLiteral("参数 1"));
        // The conversion help belongs to the HEX layout, as the case before shows; a text command
        // has none.
        QVERIFY(!editor.findChild<QWidget *>(QStringLiteral("commandInputConversionHelp")));
    }

    // A Modbus command with a single input id instead of a list gets one source box and no table.
    // Choosing replaces the row, so there is never a second one.
    void singleSourceLayoutKeepsAtMostOneRow()
    {
        CommandInputsEditor editor(objectFromJson(R"({"commandMode": "Modbus", "mbInputId": "a"})"), inputSamples(), {}, {}, true);
        QCOMPARE(editor.mode(), CommandEncoder::InputListMode::ModbusSingle);
        QVERIFY(!editor.table());
        auto *source = editor.findChild<LumoraQt::ComboBox *>(QStringLiteral("singleCommandSource"));
        QVERIFY(source);
        QCOMPARE(itemTexts(source), (QStringList{QStringLiteral("固定值"), QStringLiteral("P · 工程数据"),
                                                 QStringLiteral("温度 · a"), QStringLiteral("b")}));
        QCOMPARE(selectedValue(source), QStringLiteral("a"));
        QSignalSpy changes(&editor, &CommandInputsEditor::changed);
        // The first entry stands for a fixed value and has no source behind it, so choosing it
        // leaves the list empty.
        source->setCurrentIndex(0);
        QVERIFY(editor.rows().isEmpty());
        chooseInputData(source, QStringLiteral("b"));
        QCOMPARE(editor.rows().size(), 1);
        QCOMPARE(editor.rows().at(0).inputId, QStringLiteral("b"));
        // A row of this layout carries its source and nothing else; the conversion is undefined,
        // which differs from an empty text.
        QCOMPARE(editor.rows().at(0).variable, QString());
        QCOMPARE(editor.rows().at(0).dataType, QString());
        QVERIFY(editor.rows().at(0).valueExpression.isUndefined());
        QCOMPARE(changes.size(), 2);

        editor.findChild<LumoraQt::PushButton *>(QStringLiteral("newCommandInput"))->click();
        QCOMPARE(editor.rows().size(), 1);
        QCOMPARE(editor.rows().at(0).inputId, QStringLiteral("@input1"));
        // The title counts the row that was there at the click, hence "参数 2", while the id is the
        // first free one, @input1.
        QCOMPARE(source->currentText(), QStringLiteral("新建 · 参数 2"));
        QCOMPARE(editor.pendingInputs().keys(), QStringList{QStringLiteral("@input1")});
        source->setCurrentIndex(0);
        QVERIFY(editor.pendingInputs().isEmpty());
        // A fixed value needs no input, so the empty list passes the check.
        QCOMPARE(editor.validate(), QString());
    }

    // Draws the page into a folder next to the test program; the returned number of problems has
    // to be zero.
    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        const int problems = LumoraQt::test::writeGalleryPictures(
            "command_inputs_editor", folder, {{QStringLiteral("command_inputs_editor"), &inputsPicturePage}});
        // The theme manager is one instance for the whole program. The light theme is set before
        // the first check, because a failing QCOMPARE returns at once and would skip it.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("command_inputs_editor-dark.png"))));
    }
};

// Provides the main function. The .moc file is included below because the Q_OBJECT class is
// defined in this source file, and without it the meta-object code would be missing at link time.
TMSL_TEST_MAIN(TestCommandInputsEditor)
#include "tst_command_inputs_editor.moc"
