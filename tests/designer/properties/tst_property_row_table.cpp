// The row table's stored form, its checks at OK, the current option following its row, and the
// batch address entry of TCP targets.
#include "designer/properties/property_row_table.h"

#include "core/protocol/tcp_targets.h"
#include "core/text/value_text.h"
#include "designer/properties/binding_key_edit.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonObject>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Cells match columns by position: the first text of a test row is stored under the first key
// here, the second under the next. Reordering a list would therefore move the test texts to other
// keys.
const RowTableColumns kOptionColumns{{"label", "选项名称"}, {"value", "发送值"}};
const RowTableColumns kColorColumns{{"min", "下限（含）"}, {"color", "颜色"}};
const RowTableColumns kRecordColumns{{"field", "来源字段"}, {"label", "列标题"}};
// The last column is the optional one: a blank map file drops its key from the record, while a
// blank name is kept as an empty string.
const RowTableColumns kTargetColumns{{"name", "设备名称"}, {"host", "地址"}, {"port", "端口"}, {"modbusMapFile", "Modbus 点表"}};

// One table row per list, the cells carrying record indices (loaded order unless given).
std::unique_ptr<QTableWidget> tableOf(const QList<QStringList> &rows, const QList<int> &indices = {})
{
    // The caller owns the table. The items are created bare and pass to the table with setItem, so
    // they go when it goes.
    auto table = std::make_unique<QTableWidget>();
    // The first row sets the width for the whole table, so later rows must not be longer. An empty
    // list gives a table of no columns and no rows.
    table->setColumnCount(rows.isEmpty() ? 0 : int(rows.first().size()));
    for (int row = 0; row < rows.size(); ++row) {
        table->insertRow(row);
        for (int column = 0; column < rows.at(row).size(); ++column) {
            auto *cell = new QTableWidgetItem(rows.at(row).at(column));
            // The index sits on every cell of the row, in Qt::UserRole. With indices {1, 0, 2} the
            // cells of row 0 carry 1. A given list needs an entry for each row, as at() does not
            // allow reading past the end.
            cell->setData(Qt::UserRole, indices.isEmpty() ? row : indices.at(row));
            table->setItem(row, column, cell);
        }
    }
    return table;
}

// "options" has no branch of its own and gets the label and value columns from the last line, as
// would a key not named here.
RowTableColumns columnsOf(const QString &key)
{
    if (key == QLatin1String("colorRanges"))
        return kColorColumns;
    if (key == QLatin1String("recordColumns"))
        return kRecordColumns;
    if (key == QLatin1String("tcpTargets"))
        return kTargetColumns;
    return kOptionColumns;
}

} // namespace

// Calls the table functions directly on bare tables, with no dialog around them. Qt Test runs a
// slot once for each row its _data slot adds.
class PropertyRowTableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedFormTrimsCellsAndTypesTargetPorts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QJsonArray>("expected");

        // The blank value of B stays in its record as "", so a blank cell alone is no reason to
        // drop a key.
        QTest::newRow("cells trimmed") << "options" << QList<QStringList>{{" A ", " 1 "}, {"B", ""}}
                                       << arrayFromJson(R"([{"label": "A", "value": "1"}, {"label": "B", "value": ""}])");
        // Only ports become numbers. The bound " 10" is trimmed but stored as the string "10".
        QTest::newRow("colour bound stays text") << "colorRanges" << QList<QStringList>{{" 10", "#008040"}}
                                                 << QJsonArray{QJsonObject{{"min", "10"}, {"color", "#008040"}}};
        // " 502 " is trimmed before it is read as a number. The map cell " " is blank once
        // trimmed, so the first record has no modbusMapFile key.
        QTest::newRow("port an integer, empty map omitted")
            << "tcpTargets" << QList<QStringList>{{"a", "10.0.0.1", " 502 ", " "}, {"b", "10.0.0.2", "503", "m.mbmap.json"}}
            << arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}, {"name": "b", "host": "10.0.0.2", "port": 503, "modbusMapFile": "m.mbmap.json"}])");
        // A port that can't be read still gives a record with a port key. The 0 lets the target
        // reader refuse the list at OK.
        QTest::newRow("port not a number is 0") << "tcpTargets" << QList<QStringList>{{"", "h", "abc", ""}}
                                                << arrayFromJson(R"([{"name": "", "host": "h", "port": 0}])");
        // 4294967296 is 2^32, one more than 32 unsigned bits can hold.
        QTest::newRow("port beyond 32 bits is 0") << "tcpTargets" << QList<QStringList>{{"", "h", "4294967296", ""}}
                                                  << arrayFromJson(R"([{"name": "", "host": "h", "port": 0}])");
        QTest::newRow("no rows") << "options" << QList<QStringList>{} << QJsonArray();
    }

    void storedFormTrimsCellsAndTypesTargetPorts()
    {
        QFETCH(QString, key);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QJsonArray, expected);
        const auto table = tableOf(rows);
        // QJsonArray equality includes the value types, so the number 502 and the string "502"
        // differ here.
        QCOMPARE(rowTableRecords(*table, key, columnsOf(key)), expected);
    }

    void tableIsRefusedAtOkWithItsProblem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<bool>("pointsSource");
        QTest::addColumn<QString>("problem");
        // failingRow counts from 0 and the row in the message from 1: message row 2 goes with
        // failingRow 1. A table that passes gives an empty problem and -1.
        QTest::addColumn<int>("failingRow");

        QTest::newRow("options fine") << "options" << QList<QStringList>{{"A", ""}, {"B", "2"}} << false << QString() << -1;
        // Rows 1 and 2 both have a blank label, the first of them made of spaces. The earlier row
        // is the one reported.
        QTest::newRow("options blank label") << "options" << QList<QStringList>{{"A", ""}, {"  ", "2"}, {"", ""}} << false
                                             << QStringLiteral("请填写第 2 行的名称或来源字段") << 1;
        // Without a list of points a field may be any text that isn't blank.
        QTest::newRow("record field of a route") << "recordColumns" << QList<QStringList>{{"anything", "x"}} << false << QString()
                                                 << -1;
        QTest::newRow("record field blank") << "recordColumns" << QList<QStringList>{{"", "x"}} << false
                                            << QStringLiteral("请填写第 1 行的名称或来源字段") << 0;
        // "temp" is not among the points given below, so row 1 fails although its cell is filled.
        QTest::newRow("unknown point") << "recordColumns" << QList<QStringList>{{"flow", "F"}, {"temp", "T"}} << true
                                       << QStringLiteral("请为第 2 行选择工程数据点或 @time") << 1;
        // With a list of points a blank field gets the message about choosing a point, not the one
        // about a blank name.
        QTest::newRow("blank point") << "recordColumns" << QList<QStringList>{{" ", "F"}} << true
                                     << QStringLiteral("请为第 1 行选择工程数据点或 @time") << 0;
        // The field is trimmed before it is looked up, so " @time " matches "@time".
        QTest::newRow("time and points") << "recordColumns" << QList<QStringList>{{" @time ", "t"}, {"flow", "F"}} << true
                                         << QString() << -1;
        QTest::newRow("colours fine") << "colorRanges" << QList<QStringList>{{"", "#008040"}, {"10", "#ff0000"}} << false
                                      << QString() << -1;
    }

    void tableIsRefusedAtOkWithItsProblem()
    {
        QFETCH(QString, key);
        QFETCH(QList<QStringList>, rows);
        QFETCH(bool, pointsSource);
        QFETCH(QString, problem);
        QFETCH(int, failingRow);
        const QStringList points{QStringLiteral("flow"), QStringLiteral("level"), QStringLiteral("@time")};
        const auto table = tableOf(rows);
        // 42 is neither a row of these tables nor -1, so the comparison also shows that the
        // function writes the row when it finds no problem.
        int failing = 42;
        // The null pointer stands for a source that isn't the project's points and switches the
        // lookup off.
        QCOMPARE(rowTableProblem(*table, key, columnsOf(key), pointsSource ? &points : nullptr, &failing), problem);
        QCOMPARE(failing, failingRow);
    }

    // Lists checked at OK by their own readers give those readers' problems.
    void listProblemsComeFromTheirReaders_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<QStringList>>("rows");

        QTest::newRow("no colour") << "colorRanges" << QList<QStringList>{{"", "greenish?"}};
        QTest::newRow("bounds not rising") << "colorRanges" << QList<QStringList>{{"10", "#008040"}, {"5", "#ff0000"}};
        // "abc" is already 0 by the time the reader gets the records.
        QTest::newRow("port abc") << "tcpTargets" << QList<QStringList>{{"a", "10.0.0.1", "abc", ""}};
        // The names differ, yet host and port are the same, and that is enough for a refusal.
        QTest::newRow("same endpoint twice") << "tcpTargets"
                                             << QList<QStringList>{{"a", "10.0.0.1", "502", ""}, {"b", "10.0.0.1", "502", ""}};
    }

    void listProblemsComeFromTheirReaders()
    {
        QFETCH(QString, key);
        QFETCH(QList<QStringList>, rows);
        const auto table = tableOf(rows);
        // The expected text comes from running the reader on the same records, so a reworded
        // message needs no change here.
        const QJsonArray records = rowTableRecords(*table, key, columnsOf(key));
        QString expected;
        if (key == QLatin1String("colorRanges"))
            parseColorRanges(records, &expected);
        else
            parseTcpTargets(records, &expected);
        // Without this, a reader that accepted the list would leave two empty strings to compare
        // and the test would pass for nothing.
        QVERIFY(!expected.isEmpty());
        int failing = 42;
        QCOMPARE(rowTableProblem(*table, key, columnsOf(key), nullptr, &failing), expected);
        // These problems concern the list, so no row is named: failing is -1 although there is a
        // problem.
        QCOMPARE(failing, -1);
    }

    // Rows carry the index of the record they were loaded from; the current option follows it.
    void currentOptionFollowsItsRow_data()
    {
        QTest::addColumn<QList<int>>("indices");
        // An index into the records as loaded, whereas the expected value is a row of the table as
        // it is now.
        QTest::addColumn<int>("remembered");
        QTest::addColumn<int>("row");

        // Row 0 carries index 1, the remembered one, so the answer is row 0.
        QTest::newRow("B moved to the top") << QList<int>{1, 0, 2} << 1 << 0;
        // No row carries index 1 any more, and the answer falls back to row 0.
        QTest::newRow("B deleted") << QList<int>{0, 2} << 1 << 0;
        QTest::newRow("C after B moved down") << QList<int>{0, 2, 1} << 2 << 1;
        // Added rows carry -1 as they have no loaded record. Index 1 is found in row 3, behind two
        // of them.
        QTest::newRow("added rows before") << QList<int>{-1, -1, 0, 1} << 1 << 3;
        QTest::newRow("none remembered") << QList<int>{-1, 0} << -1 << 0;
    }

    void currentOptionFollowsItsRow()
    {
        QFETCH(QList<int>, indices);
        QFETCH(int, remembered);
        QFETCH(int, row);
        QList<QStringList> rows;
        // The cell text is mere filler; what counts is the index list passed to tableOf.
        for (int index : indices)
            rows.append({QString::number(index), QString()});
        const auto table = tableOf(rows, indices);
        QCOMPARE(followedRecordRow(*table, remembered), row);
    }

    void batchAddsOneTargetPerFilledLine_data()
    {
        QTest::addColumn<QJsonArray>("current");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonArray>("added");
        QTest::addColumn<QString>("problem");

        // The middle line is blank and skipped, the others are trimmed. The new records have no
        // name key, just the host and the common port.
        QTest::newRow("one blank of three") << QJsonArray() << QStringLiteral("10.0.0.1\n  \n plc-2 ")
                                            << arrayFromJson(R"([{"host": "10.0.0.1", "port": 502}, {"host": "plc-2", "port": 502}])")
                                            << QString();
        QTest::newRow("all blank") << QJsonArray() << QStringLiteral(" \n\n") << QJsonArray() << QStringLiteral("请先填写地址。");
        QTest::newRow("nothing") << QJsonArray() << QString() << QJsonArray() << QStringLiteral("请先填写地址。");
    }

    void batchAddsOneTargetPerFilledLine()
    {
        QFETCH(QJsonArray, current);
        QFETCH(QString, text);
        QFETCH(QJsonArray, added);
        QFETCH(QString, problem);
        // Starting from a text that isn't empty shows that a successful call clears the problem.
        QString found = QStringLiteral("stale");
        // The result holds the added targets alone, without the current ones.
        QCOMPARE(batchTcpTargets(current, text, 502, &found), added);
        QCOMPARE(found, problem);
    }

    void batchRefusesAnEndpointTheTableHolds()
    {
        const QJsonArray current = arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}])");
        QString expected;
        // The expected problem is the reader's own for the current list with the new target
        // appended, here the same endpoint twice.
        parseTcpTargets(arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}, {"host": "10.0.0.1", "port": 502}])"),
                        &expected);
        QVERIFY(!expected.isEmpty());
        QString found;
        // A refusal adds nothing at all.
        QCOMPARE(batchTcpTargets(current, QStringLiteral("10.0.0.1"), 502, &found), QJsonArray());
        QCOMPARE(found, expected);
    }

    // The field chooser lists the choices, opens on the cell's text and stores what was typed, trimmed.
    void recordFieldChooserEditsTheCell()
    {
        const auto table = tableOf({{"flow", "F"}});
        const QStringList choices{QStringLiteral("flow"), QStringLiteral("level"), QStringLiteral("@time")};
        auto *delegate = new RecordFieldDelegate(choices, {{QStringLiteral("flow"), QStringLiteral("flow (Pump)")}},
                                                 table->itemDelegate(), table.get());
        table->setItemDelegateForColumn(0, delegate);
        const QModelIndex index = table->model()->index(0, 0);

        // Declared after the table, the editor is destroyed first and leaves its parent viewport,
        // so it is not deleted twice.
        std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), QStyleOptionViewItem(), index));
        auto *edit = qobject_cast<BindingKeyEdit *>(editor.get());
        QVERIFY(edit);
        QCOMPARE(edit->names(), choices);
        // A new editor is empty; the cell's text arrives with setEditorData, which has to come
        // before any typing.
        QCOMPARE(edit->text(), QString());

        delegate->setEditorData(edit, index);
        QCOMPARE(edit->text(), QStringLiteral("flow"));
        edit->setText(QStringLiteral("  @time "));
        delegate->setModelData(edit, table->model(), index);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("@time"));
        // Storing the text must leave the record index on the cell, or the current option could no
        // longer follow its row.
        QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toInt(), 0);
    }
};

TMSL_TEST_MAIN(PropertyRowTableTest)
#include "tst_property_row_table.moc"
