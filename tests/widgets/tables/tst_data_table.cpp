/*
 * Checks the data table widget in both of its modes, row by row and latest frame. Detached tables,
 * built from a JSON property object once a WidgetFactoryScope is in place, cover layout, the row
 * limit, clearing and the CSV text. A CardRun starts a whole project where a test needs the hub,
 * the runtime context or notices: messages reach the table by emitting the hub's signal, and point
 * changes by setting parameters of the project data. Results are read back as lists of cell texts,
 * so that one comparison covers a whole row.
 */
#include "widgets/tables/data_table.h"

#include "comm/comm_hub.h"
#include "core/text/display_string.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"
#include "widgets/cards/link_cards.h"
#include "widgets/file_dialogs.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// An omitted label is written as an empty string, and the table then shows the field name as the
// header, as it does for hum in the "columns" case.
QJsonObject recordColumn(const QString &field, const QString &label = {})
{
    return QJsonObject{{"field", field}, {"label", label}};
}

// Properties of a table that records one row for each accepted record.
QJsonObject rowRecording(const QJsonArray &columns, const QJsonObject &more = {})
{
    QJsonObject properties{{"recordMode", "逐行记录"}, {"recordColumns", columns}};
    // Applied last, so a key in more replaces one of the two set above.
    for (auto it = more.begin(); it != more.end(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

// Builds a table without a runtime and hands ownership to the caller. The cast gives null when the
// installed factory makes another class, so a WidgetFactoryScope has to be alive before the call.
std::unique_ptr<DataTableWidget> detachedTable(const QJsonObject &properties)
{
    return std::unique_ptr<DataTableWidget>(
        qobject_cast<DataTableWidget *>(buildHmiWidget("DataTable", properties, nullptr, QString())));
}

// Keeps the pairs in the order written. That order matters in latest-frame mode, where temp before
// hum and hum before temp count as different sets of keys.
Message recordOf(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    Message message;
    for (const auto &[key, value] : pairs)
        message.insert(key, value);
    return message;
}

// Reads one row from left to right as text.
QStringList tableRowTexts(const QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *item = table->item(row, column);
        // A cell without an item gets a mark of its own, so it can't pass for an item whose text
        // is empty.
        texts.append(item ? item->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// Needs a header item in each column, since the pointer is used without a check.
QStringList headerTexts(const QTableWidget *table)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts.append(table->horizontalHeaderItem(column)->text());
    return texts;
}

// A file that can't be opened reads as a mark instead of empty bytes, so a comparison tells an
// absent file from an empty one.
QByteArray fileBytesOrMissing(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Answers the save dialog with a fixed path and records what it was asked.
class SaveNameAnswer {
public:
    // Copies the whole set of dialog functions before replacing one of them; the destructor writes
    // the copy back. Two such objects therefore have to end in the reverse order of their
    // creation.
    explicit SaveNameAnswer(const QString &answer) : m_previous(fileDialogs())
    {
        // Captures this, so the object must outlive any call of the dialog; the answer is held by
        // value.
        fileDialogs().saveFileName = [this, answer](QWidget *, const QString &caption, const QString &proposed,
                                                    const QString &filter) {
            asked = QStringList{caption, proposed, filter};
            return answer;
        };
    }
    ~SaveNameAnswer() { fileDialogs() = m_previous; }

    // Caption, proposed name and filter of the last question; empty as long as nothing has asked.
    QStringList asked;

private:
    FileDialogs m_previous;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data isn't a test: it
// fills the rows for the slot whose name it extends.
class TstDataTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void applyShapesColumnsHeadersAndPlaceholder_data();
    void applyShapesColumnsHeadersAndPlaceholder();
    void rowLimitDropsTheOldestRowFirst();
    void onlyTheTimeColumnNeverRecords();
    void messagesAddRowsWhenTheyCarryAColumnField();
    void linesOfATcpCardBecomeRows();
    void latestFrameUpdatesValuesInPlaceUntilTheKeysChange();
    void messagesOfAnotherRouteAreIgnored();
    void pausedTableDropsWhatArrives();
    void clearKeepsTheColumns();
    void intervalRecordsTheCurrentValuesWhileActive();
    void triggerPointRecordsOnlyOnItsOwnChange();
    void csvExportWritesTheShownTable();
    void csvExportAppendsTheExtensionOnce_data();
    void csvExportAppendsTheExtensionOnce();
    void failedExportKeepsTheOldFileAndSaysWhy_data();
    void failedExportKeepsTheOldFileAndSaysWhy();
    void exportIntoAFolderFailsAloudOnlyWhileAttached();
};

void TstDataTable::applyShapesColumnsHeadersAndPlaceholder_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<bool>("rowNumbers");
    QTest::addColumn<QList<int>>("widths");

    // Without a recordMode the table shows the latest frame: two fixed headers, no configured
    // fields, and row numbers on.
    QTest::newRow("latest frame") << QJsonObject{} << QStringList{"字段", "值"} << QStringList{} << false << true
                                  << QList<int>{170};
    // Fields and labels are trimmed, so " temp " becomes temp. An empty label falls back to 时间 for
    // @time and to the field name for hum. Two widths are listed for three columns because the
    // last one stretches.
    QTest::newRow("columns") << rowRecording({recordColumn(" @time "), recordColumn(" temp ", " 温度 "), recordColumn("hum")})
                             << QStringList{"时间", "温度", "hum"} << QStringList{"@time", "temp", "hum"} << false
                             << false << QList<int>{124, 136};
    // A blank field drops its column even when it has a label. An empty width list leaves the
    // widths unchecked.
    QTest::newRow("blank field with a label") << rowRecording({recordColumn("  ", "x"), recordColumn("temp")})
                                              << QStringList{"temp"} << QStringList{"temp"} << false << false
                                              << QList<int>{};
    // The column and its header are still built, but the placeholder is shown in place of the
    // table because there is no field to record.
    QTest::newRow("only the time") << rowRecording({recordColumn("@time", "T")}) << QStringList{"T"}
                                   << QStringList{"@time"} << true << false << QList<int>{};
    // An object where an array belongs counts as no columns at all.
    QTest::newRow("columns not an array")
        << QJsonObject{{"recordMode", "逐行记录"}, {"recordColumns", QJsonObject{{"field", "temp"}}}}
        << QStringList{} << QStringList{} << true << false << QList<int>{};
    // Elements of the wrong type are skipped one by one; the valid object after them still becomes
    // a column.
    QTest::newRow("elements not objects") << rowRecording({QJsonValue("temp"), 5, recordColumn("a")}) << QStringList{"a"}
                                          << QStringList{"a"} << false << false << QList<int>{};
}

void TstDataTable::applyShapesColumnsHeadersAndPlaceholder()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, fields);
    QFETCH(bool, placeholder);
    QFETCH(bool, rowNumbers);
    QFETCH(QList<int>, widths);

    WidgetFactoryScope factory;
    const auto widget = detachedTable(properties);
    QVERIFY(widget);
    QCOMPARE(headerTexts(widget->tableView()), headers);
    QCOMPARE(widget->columnFields(), fields);
    // isVisibleTo tells whether a part would show if the widget itself were shown, so no window
    // has to be opened. Placeholder and table exclude each other.
    QCOMPARE(widget->placeholder()->isVisibleTo(widget.get()), placeholder);
    QCOMPARE(widget->tableView()->isVisibleTo(widget.get()), !placeholder);
    // The text is set whether or not the placeholder is showing, so it is compared for all cases.
    QCOMPARE(widget->placeholder()->text(), QStringLiteral("请在设计器配置逐行记录的源字段和列标题"));
    QCOMPARE(widget->tableView()->verticalHeader()->isVisibleTo(widget.get()), rowNumbers);
    // The tool bar belongs to an attached table; this one has no runtime, so it stays hidden.
    QVERIFY(!widget->toolBar()->isVisibleTo(widget.get()));
    QHeaderView *header = widget->tableView()->horizontalHeader();
    QCOMPARE(header->minimumSectionSize(), 56);
    // The stretched last column takes its width from the widget's size, which is why the expected
    // widths leave it out.
    QVERIFY(header->stretchLastSection());
    for (int column = 0; column < widths.size(); ++column)
        QCOMPARE(widget->tableView()->columnWidth(column), widths.at(column));
    QCOMPARE(widget->tableView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(widget->tableView()->selectionBehavior(), QAbstractItemView::SelectRows);
}

void TstDataTable::rowLimitDropsTheOldestRowFirst()
{
    WidgetFactoryScope factory;
    // A maxRows of 5 is raised to 10. Twelve records then leave rows 3 to 12, so the top row reads
    // 3.
    const auto small = detachedTable(rowRecording({recordColumn("n")}, {{"maxRows", 5}}));
    for (int i = 1; i <= 12; ++i)
        small->appendRecord(recordOf({{"n", i}}));
    QCOMPARE(small->tableView()->rowCount(), 10);
    QCOMPARE(tableRowTexts(small->tableView(), 0), QStringList{"3"});

    // 500 records fill the limit without a loss. Record 501 pushes out record 1, so row 0 holds 2
    // and row 499 holds 501.
    const auto full = detachedTable(rowRecording({recordColumn("@time"), recordColumn("n")}, {{"maxRows", 500}}));
    for (int i = 1; i <= 500; ++i)
        full->appendRecord(recordOf({{"n", i}}));
    QCOMPARE(full->tableView()->rowCount(), 500);
    full->appendRecord(recordOf({{"n", 501}}));
    QCOMPARE(full->tableView()->rowCount(), 500);
    QCOMPARE(full->tableView()->item(0, 1)->text(), QStringLiteral("2"));
    QCOMPARE(full->tableView()->item(499, 1)->text(), QStringLiteral("501"));
    // The time comes from the clock and can't be compared with a fixed text, so the check is that
    // it parses in the expected form.
    QVERIFY(QTime::fromString(full->tableView()->item(499, 0)->text(), QStringLiteral("HH:mm:ss.zzz")).isValid());
}

void TstDataTable::onlyTheTimeColumnNeverRecords()
{
    WidgetFactoryScope factory;
    const auto widget = detachedTable(rowRecording({recordColumn("@time")}));
    // Even a record that carries an @time key adds no row: the table fills that column itself, so
    // the key doesn't count as recorded data.
    widget->appendRecord(recordOf({{"@time", 1}}));
    QCOMPARE(widget->tableView()->rowCount(), 0);
}

void TstDataTable::messagesAddRowsWhenTheyCarryAColumnField()
{
    CardRun run;
    run.start(QJsonArray{cardNode("table", "DataTable", rowRecording({recordColumn("@time"), recordColumn("a"), recordColumn("b"),
                                                                         recordColumn("c")}))});
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(widget);
    // The counterpart of the detached case: with a runtime attached, the tool bar shows.
    QVERIFY(widget->toolBar()->isVisibleTo(widget));
    QTableWidget *table = widget->tableView();

    // The table names no source card, so a message with a default DataSource is accepted.
    Q_EMIT run.hub()->messageReceived(recordOf({{"b", 2.5}, {"other", 1}}), DataSource());
    QCOMPARE(table->rowCount(), 1);
    // The time cell is cut off because it differs from run to run. Only b has a value: a and c are
    // missing from the message and give empty cells, and other has no column, so it is left out.
    QCOMPARE(tableRowTexts(table, 0).mid(1), (QStringList{"", "2.5", ""}));
    // Presence of the key is enough, whatever its value.
    Q_EMIT run.hub()->messageReceived(recordOf({{"c", QVariant()}}), DataSource());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(tableRowTexts(table, 1).mid(1), (QStringList{"", "", ""}));
    // Neither key earns a row: @time is a column but is filled by the table, and x matches no
    // column.
    Q_EMIT run.hub()->messageReceived(recordOf({{"@time", 1}, {"x", 1}}), DataSource());
    QCOMPARE(table->rowCount(), 2);

    // Stopped, nothing is recorded.
    run.context()->setActive(false);
    Q_EMIT run.hub()->messageReceived(recordOf({{"a", 1}}), DataSource());
    QCOMPARE(table->rowCount(), 2);
}

void TstDataTable::linesOfATcpCardBecomeRows()
{
    // Both cards point at the same peer, but only the first is connected. The second gives the
    // table another link to tell apart from the one named by sourceCardId.
    LoopbackTcpPeer peer;
    CardRun run;
    run.start(QJsonArray{
        cardNode("card", "TcpConfigCard",
                 {{"defaultHost", "127.0.0.1"}, {"defaultPort", int(peer.port())}, {"defaultParser", "line"}}),
        cardNode("other", "TcpConfigCard",
                 {{"defaultHost", "127.0.0.1"}, {"defaultPort", int(peer.port())}, {"defaultParser", "line"}}),
        cardNode("table", "DataTable",
                 rowRecording({recordColumn("temp", "温度"), recordColumn("hum")}, {{"sourceCardId", "card"}}))});
    auto *card = run.card<TcpConfigCardWidget>("card");
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(card && widget);
    card->connectButtonWidget()->click();
    // The card's state and the peer's accepted client are separate events, so both are awaited
    // before any bytes are written.
    QTRY_COMPARE_WITH_TIMEOUT(card->connectionState(0), 2, 5000);
    QVERIFY(peer.waitForClient());
    // Three lines make two rows, since noise=1 carries no configured field. The last line has hum
    // first, yet its values go to their columns by name and read 254, 40.
    QVERIFY(peer.write("temp=253\nnoise=1\nhum=40,temp=254\n"));
    QTRY_COMPARE_WITH_TIMEOUT(widget->tableView()->rowCount(), 2, 5000);
    QCOMPARE(tableRowTexts(widget->tableView(), 0), (QStringList{"253", ""}));
    QCOMPARE(tableRowTexts(widget->tableView(), 1), (QStringList{"254", "40"}));
}

// In this mode a message isn't appended as a row; each of its keys has a row with the name and the
// current value.
void TstDataTable::latestFrameUpdatesValuesInPlaceUntilTheKeysChange()
{
    CardRun run;
    run.start(QJsonArray{cardNode("table", "DataTable")});
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(widget);
    QTableWidget *table = widget->tableView();

    Q_EMIT run.hub()->messageReceived(recordOf({{"temp", 25}, {"hum", 40}}), DataSource());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(tableRowTexts(table, 0), (QStringList{"temp", "25"}));
    // The addresses of the items are kept because a rebuilt row could show the right text as well;
    // equal addresses prove that the row was updated in place.
    QTableWidgetItem *key = table->item(1, 0);
    QTableWidgetItem *value = table->item(1, 1);

    // Same keys in the same order, so the items stay, even though hum changes from a number to a
    // text.
    Q_EMIT run.hub()->messageReceived(recordOf({{"temp", 26}, {"hum", "41%"}}), DataSource());
    QCOMPARE(table->item(1, 0), key);
    QCOMPARE(table->item(1, 1), value);
    QCOMPARE(tableRowTexts(table, 0), (QStringList{"temp", "26"}));
    QCOMPARE(tableRowTexts(table, 1), (QStringList{"hum", "41%"}));

    // The same two keys in another order count as a change, and the rows take the new order.
    Q_EMIT run.hub()->messageReceived(recordOf({{"hum", 42}, {"temp", 27}}), DataSource());
    QCOMPARE(tableRowTexts(table, 0), (QStringList{"hum", "42"}));
    QCOMPARE(tableRowTexts(table, 1), (QStringList{"temp", "27"}));
    // A key missing from the new frame loses its row, so no old temp value stays on screen.
    Q_EMIT run.hub()->messageReceived(recordOf({{"hum", 43}}), DataSource());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(tableRowTexts(table, 0), (QStringList{"hum", "43"}));
}

void TstDataTable::messagesOfAnotherRouteAreIgnored()
{
    CardRun run;
    // The table compares this id with the linkId of each message's source: tcp2 leaves it empty,
    // tcp1 fills a row. The project needs no card of that name for this.
    run.start(QJsonArray{cardNode("table", "DataTable", {{"sourceCardId", "tcp1"}})});
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(widget);
    DataSource other;
    other.linkId = QStringLiteral("tcp2");
    DataSource own;
    own.linkId = QStringLiteral("tcp1");
    Q_EMIT run.hub()->messageReceived(recordOf({{"a", 1}}), other);
    QCOMPARE(widget->tableView()->rowCount(), 0);
    Q_EMIT run.hub()->messageReceived(recordOf({{"a", 1}}), own);
    QCOMPARE(widget->tableView()->rowCount(), 1);
}

void TstDataTable::pausedTableDropsWhatArrives()
{
    CardRun run;
    run.start(QJsonArray{cardNode("table", "DataTable", rowRecording({recordColumn("n")}))});
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(widget);
    Q_EMIT run.hub()->messageReceived(recordOf({{"n", 1}}), DataSource());
    // The tip names what the next click will do, not the present state.
    QCOMPARE(widget->pauseButton()->toolTip(), QStringLiteral("暂停刷新"));
    widget->pauseButton()->click();
    QVERIFY(widget->isPaused());
    QCOMPARE(widget->pauseButton()->toolTip(), QStringLiteral("恢复刷新"));
    // Arrives during the pause and isn't held back for later: after resuming, the rows are 1 and
    // 3.
    Q_EMIT run.hub()->messageReceived(recordOf({{"n", 2}}), DataSource());
    widget->pauseButton()->click();
    QCOMPARE(widget->pauseButton()->toolTip(), QStringLiteral("暂停刷新"));
    Q_EMIT run.hub()->messageReceived(recordOf({{"n", 3}}), DataSource());
    QCOMPARE(widget->tableView()->rowCount(), 2);
    QCOMPARE(tableRowTexts(widget->tableView(), 0), QStringList{"1"});
    QCOMPARE(tableRowTexts(widget->tableView(), 1), QStringList{"3"});

    // A new attach starts unpaused.
    widget->pauseButton()->click();
    RuntimeContext *runtime = run.context();
    // Detached while paused. The following attach has to reset both the paused flag and the
    // button's checked state, or the two would disagree.
    widget->detach();
    QVERIFY(!widget->toolBar()->isVisibleTo(widget));
    widget->attach(runtime);
    QVERIFY(!widget->isPaused());
    QVERIFY(!widget->pauseButton()->isChecked());
}

void TstDataTable::clearKeepsTheColumns()
{
    WidgetFactoryScope factory;
    const auto widget = detachedTable(rowRecording({recordColumn("a"), recordColumn("b")}));
    widget->appendRecord(recordOf({{"a", 1}}));
    // Clearing works without a runtime, although the tool bar with this button is hidden then.
    widget->clearButton()->click();
    QCOMPARE(widget->tableView()->rowCount(), 0);
    QCOMPARE(headerTexts(widget->tableView()), (QStringList{"a", "b"}));
}

void TstDataTable::intervalRecordsTheCurrentValuesWhileActive()
{
    CardRun run;
    // The points and their initial values live in the project's logic object, so the project is
    // completed by hand before it starts.
    Project project = projectOf(QJsonArray{cardNode(
        "table", "DataTable",
        rowRecording({recordColumn("p"), recordColumn("q")}, {{"recordSource", "points"}, {"recordIntervalMs", 1000}}))});
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 4}},
                                                      QJsonObject{{"name", "q"}, {"initialValue", 5}}}}};
    run.start(project);
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(widget);
    // With points as the source and an interval set, the timer runs as soon as the table is
    // attached.
    QVERIFY(widget->recordTimer()->isActive());
    QCOMPARE(widget->recordTimer()->interval(), 1000);

    // Messages are not this table's source.
    Q_EMIT run.hub()->messageReceived(recordOf({{"p", 1}}), DataSource());
    QCOMPARE(widget->tableView()->rowCount(), 0);

    // Fires the timer by hand, which gives two rows without waiting two seconds. Each row holds
    // the points' current values, here the initial 4 and 5.
    QMetaObject::invokeMethod(widget->recordTimer(), "timeout");
    QMetaObject::invokeMethod(widget->recordTimer(), "timeout");
    QCOMPARE(widget->tableView()->rowCount(), 2);
    QCOMPARE(tableRowTexts(widget->tableView(), 1), (QStringList{"4", "5"}));
    // This row has to come from the timer itself; one interval of 1000 ms fits well into the 3000
    // ms allowed.
    QTRY_COMPARE_WITH_TIMEOUT(widget->tableView()->rowCount(), 3, 3000);

    // The tick below is forced, so the check holds whether or not the timer still runs: an
    // inactive context adds no row. Detaching, by contrast, has to stop the timer.
    run.context()->setActive(false);
    const int rows = widget->tableView()->rowCount();
    QMetaObject::invokeMethod(widget->recordTimer(), "timeout");
    QCOMPARE(widget->tableView()->rowCount(), rows);

    widget->detach();
    QVERIFY(!widget->recordTimer()->isActive());
}

void TstDataTable::triggerPointRecordsOnlyOnItsOwnChange()
{
    // Starts a project with the points p and t, both shown as columns, so that the three cases
    // differ in the trigger's name alone. The caller owns the run, which keeps the returned widget
    // alive.
    const auto start = [](CardRun &run, const QString &trigger) {
        Project project = projectOf(QJsonArray{cardNode(
            "table", "DataTable",
            rowRecording({recordColumn("@time"), recordColumn("p"), recordColumn("t")},
                         {{"recordSource", "points"}, {"recordTriggerPoint", trigger}}))});
        project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 1}},
                                                          QJsonObject{{"name", "t"}, {"initialValue", 0}}}}};
        run.start(project);
        return run.card<DataTableWidget>("table");
    };
    {
        CardRun run;
        DataTableWidget *widget = start(run, QStringLiteral("t"));
        QVERIFY(widget);
        QVERIFY(!widget->recordTimer()->isActive());
        // Rows are counted from here, so the checks don't depend on whether starting the project
        // already recorded some.
        const int before = widget->tableView()->rowCount();
        ProjectData *data = run.context()->projectData();
        // p is a column but not the trigger, so its new value waits. The change of t then records
        // both columns, and the row includes the 7 set here.
        QVERIFY(data->setParameter("p", "7"));
        QCOMPARE(widget->tableView()->rowCount(), before);
        QVERIFY(data->setParameter("t", "1"));
        QCOMPARE(widget->tableView()->rowCount(), before + 1);
        // The expected texts come from the project data through the same display function. The
        // check after it pins the result: the text "7" set on p is shown as 7.0.
        QCOMPARE(tableRowTexts(widget->tableView(), before).mid(1),
                 (QStringList{displayString(data->values().value("p")), displayString(data->values().value("t"))}));
        QCOMPARE(tableRowTexts(widget->tableView(), before).at(1), QStringLiteral("7.0"));
    }
    {
        CardRun run;
        // A trigger that names no point stops recording; it doesn't fall back to the points of the
        // columns, as an empty name does.
        DataTableWidget *widget = start(run, QStringLiteral("nowhere"));
        QVERIFY(widget);
        const int before = widget->tableView()->rowCount();
        ProjectData *data = run.context()->projectData();
        QVERIFY(data->setParameter("p", "7"));
        QVERIFY(data->setParameter("t", "1"));
        QCOMPARE(widget->tableView()->rowCount(), before);
    }
    {
        // Without a trigger, a change of any column's point records.
        CardRun run;
        DataTableWidget *widget = start(run, QString());
        QVERIFY(widget);
        const int before = widget->tableView()->rowCount();
        QVERIFY(run.context()->projectData()->setParameter("p", "8"));
        QCOMPARE(widget->tableView()->rowCount(), before + 1);
    }
}

void TstDataTable::csvExportWritesTheShownTable()
{
    WidgetFactoryScope factory;
    // The quotes in this label make the header line go through the same escaping as the rows.
    const auto widget = detachedTable(rowRecording({recordColumn("a"), recordColumn("b", "B \"q\"")}));
    widget->appendRecord(recordOf({{"a", "x,y"}, {"b", "say \"hi\""}}));
    widget->appendRecord(recordOf({{"a", "line\nfeed"}, {"b", "cr\ronly"}}));
    widget->appendRecord(recordOf({{"a", -5}, {"b", QVariant()}}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    QString error;
    QVERIFY2(widget->exportCsvTo(path, &error), qPrintable(error));
    // The file starts with the UTF-8 byte order mark, and each line, the last included, ends in CR
    // LF. A comma, a quote or a line feed puts a field in quotes, with inner quotes doubled; a
    // lone CR doesn't. The null value leaves an empty field.
    QCOMPARE(fileBytesOrMissing(path), QByteArray("\xEF\xBB\xBF"
                                         "a,\"B \"\"q\"\"\"\r\n"
                                         "\"x,y\",\"say \"\"hi\"\"\"\r\n"
                                         "\"line\nfeed\",cr\ronly\r\n"
                                         "-5,\r\n"));

    // The latest frame exports its two columns.
    const auto latest = detachedTable({});
    // With no frame received yet, the header line is all there is.
    QCOMPARE(dataTableCsv(*latest->tableView()), QByteArray("\xEF\xBB\xBF字段,值\r\n"));
}

void TstDataTable::csvExportAppendsTheExtensionOnce_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "table" << "table.csv";
    // The extension is recognised in any case and kept as typed, so out.CSV doesn't become
    // out.CSV.csv.
    QTest::newRow("upper case") << "out.CSV" << "out.CSV";
    QTest::newRow("lower case") << "out.csv" << "out.csv";
    // A foreign extension is treated as part of the name, and .csv goes behind it.
    QTest::newRow("another extension") << "out.txt" << "out.txt.csv";
}

void TstDataTable::csvExportAppendsTheExtensionOnce()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    WidgetFactoryScope factory;
    QTemporaryDir dir;
    const auto widget = detachedTable(rowRecording({recordColumn("a")}));
    // Has to be in place before the click, which would otherwise open the real dialog and wait for
    // a person.
    SaveNameAnswer dialog(dir.filePath(answer));
    widget->exportButton()->click();
    QCOMPARE(dialog.asked, (QStringList{"导出表格 (CSV)", "table.csv", "CSV文件 (*.csv)"}));
    // The literal is split because a hex escape takes in as many hex digits as follow: joined, the
    // letter a would become part of the last one.
    QCOMPARE(fileBytesOrMissing(dir.filePath(written)), QByteArray("\xEF\xBB\xBF" "a\r\n"));
    // Listing the folder shows that no second file was left, for instance one under the name
    // without its extension.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
}

void TstDataTable::failedExportKeepsTheOldFileAndSaysWhy_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("limit");
    // Larger than the file's write buffer: the write itself fails.
    QTest::newRow("cut at once") << 3000 << 64;
    // Buffered whole: only the final flush fails.
    QTest::newRow("cut at the final flush") << 10 << 16;
}

void TstDataTable::failedExportKeepsTheOldFileAndSaysWhy()
{
    QFETCH(int, rows);
    QFETCH(int, limit);
    CardRun run;
    // The limit is set far above the 3000 rows of the larger case, so that dropped rows can't
    // shrink the file.
    run.start(QJsonArray{cardNode("table", "DataTable", rowRecording({recordColumn("n")}, {{"maxRows", 50000}}))});
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(widget);
    for (int i = 0; i < rows; ++i)
        widget->appendRecord(recordOf({{"n", QStringLiteral("value %1").arg(i)}}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    // An export that wrote straight into the target would destroy these bytes before it failed.
    QVERIFY(writeBytes(path, "old bytes"));
    QString error;
    {
        // Confined to the export, so that reading the files back and writing the test's own output
        // aren't restricted.
        FileSizeLimit cut(limit);
        QVERIFY(!widget->exportCsvTo(path, &error));
    }
    QCOMPARE(error, QStringLiteral("文件超出系统允许的大小"));
    QCOMPARE(fileBytesOrMissing(path), QByteArray("old bytes"));
    // The failed attempt leaves no partial or temporary file next to the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.csv"});
    // One failure gives one notice, and its text is the reason that the caller receives.
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("保存失败"));
    QCOMPARE(run.notices.first().text, error);
    QCOMPARE(run.notices.first().level, QStringLiteral("错误"));
    QCOMPARE(run.notices.first().durationMs, 2000);
}

void TstDataTable::exportIntoAFolderFailsAloudOnlyWhileAttached()
{
    QTemporaryDir dir;
    // A folder under the target's name makes the export fail without any limit on file size.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    const QString path = dir.filePath(QStringLiteral("folder.csv"));
    CardRun run;
    run.start(QJsonArray{cardNode("table", "DataTable")});
    auto *widget = run.card<DataTableWidget>("table");
    QVERIFY(widget);
    QString error;
    QVERIFY(!widget->exportCsvTo(path, &error));
    // The wording isn't fixed here; it has to be present and the same in the notice.
    QVERIFY(!error.isEmpty());
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("保存失败"));
    QCOMPARE(run.notices.first().text, error);

    widget->detach();
    // Without a runtime the failure still shows in the return value, but no notice is raised, so
    // the count stays at one.
    QVERIFY(!widget->exportCsvTo(path, &error));
    QCOMPARE(run.notices.size(), 1);
    // The failed exports haven't replaced the folder with a file.
    QVERIFY(QFileInfo(path).isDir());
}

TMSL_TEST_MAIN(TstDataTable)
#include "tst_data_table.moc"
