// The row table dialog as a user drives it: its buttons, its checks at OK, the commit of the whole
// list, the current option following its row and the batch address entry of TCP targets.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/value_text.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "kit/dialog/color_dialog.h"
#include "kit/notice/info_bar.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "widgets/file_dialogs.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Puts an item in a scene, shows it in a property editor and opens one row table on it. Members
// are destroyed in reverse order, so the editor goes before the scene and the project it points
// to. Tests that need a project must set it before open().
struct RowsFixture {
    Project project;
    DesignScene scene;
    PropertyEditor editor;
    // Owned by the scene once added, so it can still be read after the dialog is gone.
    CanvasItem *item = nullptr;
    // Turns null when the dialog is deleted, which is how accept() knows that closing is finished.
    QPointer<AppDialog> dialog;
    // A plain pointer into the dialog: don't use it after accept() has returned true.
    QTableWidget *table = nullptr;

    // A child widget counts as visible only when its ancestors are shown, so the editor must be
    // shown before the tests ask isVisible(). Its size exceeds both preferred dialog sizes checked
    // below, 560 x 430 and 800 x 650.
    RowsFixture()
    {
        editor.scene = &scene;
        editor.resize(900, 700);
        editor.show();
    }

    // Shows an item of the type and opens the row table of key on it.
    void open(const QString &type, const QString &key, const QJsonObject &overrides = {})
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        QVERIFY(meta);
        // Starts from the type's default properties and replaces those named in overrides. A test
        // that depends on an empty list therefore passes one explicitly.
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        item = new CanvasItem(type, properties, QStringLiteral("w"), QDir::currentPath());
        scene.addItem(item);
        // The item must be shown before its rows are edited, because a commit for an item that
        // isn't shown is dropped.
        editor.showItem(item);
        const PropDef *def = meta->prop(key);
        QVERIFY(def);
        editor.editPropertyRows(*def);
        // Looked up without a name, so it must happen before the batch entry opens: that is an
        // AppDialog under the same editor, and the tests find it by its object name.
        dialog = editor.findChild<AppDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The table's object name is the property key plus "Rows", for example "optionsRows".
        table = dialog->findChild<QTableWidget *>(key + QStringLiteral("Rows"));
        QVERIFY(table);
    }

    void press(const QString &button) const
    {
        auto *found = dialog->findChild<QPushButton *>(button);
        // Prints the object name of the button that is missing.
        QVERIFY2(found, qPrintable(button));
        QTest::mouseClick(found, Qt::LeftButton);
    }

    // Adds a row and leaves the cell editor the button opened, so cells can be set directly.
    int addRow() const
    {
        press(QStringLiteral("rowTableAdd"));
        // Relies on the button appending the new row at the end.
        const int row = table->rowCount() - 1;
        // The current cell has to change for the open editor to be left. Going to the last column
        // first makes sure of that even when the new row's first cell is already current; in a
        // table of two columns the steps are column 1, then column 0.
        table->setCurrentCell(row, table->columnCount() - 1);
        table->setCurrentCell(row, 0);
        return row;
    }

    // The cell must already have an item, as QTableWidget::item() returns null for one without.
    void setCell(int row, int column, const QString &text) const { table->item(row, column)->setText(text); }

    // Gives an empty string when the label is missing or hidden, so text left in a hidden label
    // doesn't count as a problem.
    QString problem() const
    {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("rowTableProblem"));
        return label && label->isVisible() ? label->text() : QString();
    }

    // OK with a valid table closes the dialog after its fade and commits.
    bool accept() const
    {
        // For tables expected to pass. A refused table keeps the dialog open, and this would wait
        // the full 30 seconds before returning false, so the tests of refusals click the OK button
        // themselves and look at the dialog at once.
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        // Generous: the fade's timer runs late on a loaded machine.
        return QTest::qWaitFor([this] { return dialog.isNull(); }, 30000);
    }
};

// Labels in stored order, enough to check moves and deletions.
QStringList optionLabels(const CanvasItem *item)
{
    QStringList labels;
    for (const QJsonValue &option : item->properties.value(QStringLiteral("options")).toArray())
        labels.append(option.toObject().value(QStringLiteral("label")).toString());
    return labels;
}

// B is in the middle, at index 1, so it can move either way, and the three labels and values all
// differ.
const QJsonArray kAbc = arrayFromJson(R"([{"label": "A", "value": "1"}, {"label": "B", "value": "2"}, {"label": "C", "value": "3"}])");

} // namespace

// Each test works on a RowsFixture of its own, so no item, editor or dialog is carried over to the
// next.
class TestPropertyRowTableDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each of its data rows, so a theme set
    // earlier can't affect the next run.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    void theTableShowsTheStoredRows()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("ComboBox"), QStringLiteral("options"), {{"options", kAbc}});
        QCOMPARE(fixture.dialog->preferredSize(), QSize(560, 430));
        QCOMPARE(fixture.table->rowCount(), 3);
        QCOMPARE(fixture.table->item(1, 0)->text(), QStringLiteral("B"));
        QCOMPARE(fixture.table->item(2, 1)->text(), QStringLiteral("3"));
        // Loaded rows carry their record's index in Qt::UserRole, here 2 for C. The current option
        // is followed by it.
        QCOMPARE(fixture.table->item(2, 1)->data(Qt::UserRole).toInt(), 2);
        QCOMPARE(fixture.table->horizontalHeaderItem(0)->text(), QStringLiteral("选项名称"));
    }

    // The current option follows its entry through moves; a deleted one gives way to the first.
    void theCurrentOptionFollowsItsRow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("currentIndex");
        // B goes from row 1 to row 0, and currentIndex goes with it from 1 to 0.
        QTest::newRow("B moved up") << "rowTableUp" << QStringList{"B", "A", "C"} << 0;
        QTest::newRow("B moved down") << "rowTableDown" << QStringList{"A", "C", "B"} << 2;
        // The deleted B was the current option; the stored index becomes 0, which is A.
        QTest::newRow("B deleted") << "rowTableDelete" << QStringList{"A", "C"} << 0;
    }

    void theCurrentOptionFollowsItsRow()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, labels);
        QFETCH(int, currentIndex);
        RowsFixture fixture;
        fixture.open(QStringLiteral("ComboBox"), QStringLiteral("options"), {{"options", kAbc}, {"currentIndex", 1}});
        // The buttons act on the table's current row, so B is made current first.
        fixture.table->setCurrentCell(1, 1);
        fixture.press(button);
        QVERIFY(fixture.accept());
        QCOMPARE(optionLabels(fixture.item), labels);
        // The index is committed together with the list, although the user edited only the rows.
        QCOMPARE(fixture.item->properties.value(QStringLiteral("currentIndex")).toInt(), currentIndex);
    }

    void movesStopAtTheEnds()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("ComboBox"), QStringLiteral("options"), {{"options", kAbc}});
        fixture.table->setCurrentCell(0, 1);
        fixture.press(QStringLiteral("rowTableUp"));
        // Row 2 is the last one, so moving down must leave the order and the current row as they
        // are.
        fixture.table->setCurrentCell(2, 1);
        fixture.press(QStringLiteral("rowTableDown"));
        QCOMPARE(fixture.table->item(0, 0)->text(), QStringLiteral("A"));
        QCOMPARE(fixture.table->item(2, 0)->text(), QStringLiteral("C"));
        QCOMPARE(fixture.table->currentRow(), 2);
    }

    void cellsAreStoredTrimmedWithTheButtonCaption()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("ComboBox"), QStringLiteral("options"), {{"options", QJsonArray()}});
        // The list starts empty, so this is row 0 and becomes the single record.
        const int row = fixture.addRow();
        fixture.setCell(row, 0, QStringLiteral(" One "));
        fixture.setCell(row, 1, QStringLiteral(" 1 "));
        QVERIFY(fixture.accept());
        QCOMPARE(fixture.item->properties.value(QStringLiteral("options")),
                 QJsonValue(arrayFromJson(R"([{"label": "One", "value": "1"}])")));
    }

    void aBlankOptionKeepsTheDialogOpen()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("ComboBox"), QStringLiteral("options"), {{"options", kAbc}});
        fixture.setCell(2, 0, QStringLiteral("  "));
        // Puts the current cell somewhere else, so that finding it at row 2, column 0 afterwards
        // shows that the refusal moved it to the failing cell.
        fixture.table->setCurrentCell(0, 1);
        QTest::mouseClick(fixture.dialog->yesButton(), Qt::LeftButton);
        QVERIFY(fixture.dialog && fixture.dialog->isVisible());
        QCOMPARE(fixture.problem(), QStringLiteral("请填写第 3 行的名称或来源字段"));
        QCOMPARE(fixture.table->currentRow(), 2);
        QCOMPARE(fixture.table->currentColumn(), 0);
        // The refusal commits nothing, not even the rows that are fine.
        QCOMPARE(fixture.item->properties.value(QStringLiteral("options")), QJsonValue(kAbc));
    }

    // New colour rows start green; the swatch follows the text and a text that is no colour has none
    // and is refused at OK with the reader's own problem.
    void colourRowsShowSwatches()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("NumericDisplay"), QStringLiteral("colorRanges"), {{"colorRanges", QJsonArray()}});
        QVERIFY(fixture.dialog->findChild<QPushButton *>(QStringLiteral("rowTableColor")));
        const int row = fixture.addRow();
        QCOMPARE(fixture.table->item(row, 1)->text(), QStringLiteral("#008040"));
        QTest::qWait(400); // past the fade-in, for a picture to look at
        // The picture goes to the working directory for a person to look at; no check depends on
        // it.
        fixture.dialog->grab().save(QDir::current().filePath(QStringLiteral("row_table_colours.png")));
        QCOMPARE(fixture.table->item(row, 1)->data(Qt::DecorationRole).value<QColor>(), QColor(0x00, 0x80, 0x40));
        fixture.setCell(row, 1, QStringLiteral("#ff0000"));
        QCOMPARE(fixture.table->item(row, 1)->data(Qt::DecorationRole).value<QColor>(), QColor(Qt::red));
        fixture.setCell(row, 1, QStringLiteral("nothing"));
        // The old red swatch must be removed and not left beside a text that is no colour.
        QVERIFY(!fixture.table->item(row, 1)->data(Qt::DecorationRole).isValid());

        QString expected;
        // Reads the same record the table holds at this point, a blank bound with the text
        // "nothing", to get the reader's message.
        parseColorRanges(arrayFromJson(R"([{"min": "", "color": "nothing"}])"), &expected);
        QVERIFY(!expected.isEmpty());
        QTest::mouseClick(fixture.dialog->yesButton(), Qt::LeftButton);
        QVERIFY(fixture.dialog->isVisible());
        QCOMPARE(fixture.problem(), expected);

        // The dialog that refused the table stays usable: with the cell corrected, the next OK
        // commits it.
        fixture.setCell(row, 1, QStringLiteral("#008040"));
        QVERIFY(fixture.accept());
        QCOMPARE(fixture.item->properties.value(QStringLiteral("colorRanges")),
                 QJsonValue(arrayFromJson(R"([{"min": "", "color": "#008040"}])")));
    }

    // The chosen colour lands in the current row's cell as lower-case "#rrggbb", starting from it.
    void theColourChooserFillsTheCurrentRow()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("NumericDisplay"), QStringLiteral("colorRanges"),
                     {{"colorRanges", QJsonArray{QJsonObject{{"min", ""}, {"color", "#FF0000"}}}}});
        // The current cell is in the bound column. The chooser goes by the row and writes to the
        // colour column, so the result is checked in column 1.
        fixture.table->setCurrentCell(0, 0);
        QColor started;
        // Set up before the button is pressed, because the chooser must have been answered by the
        // time press() returns.
        test::ModalDialogDriver driver(
            [&started](QDialog *dialog) {
                // The static_cast relies on the second lambda, which accepts nothing but a
                // ColorDialog.
                auto *chooser = static_cast<LumoraQt::ColorDialog *>(dialog);
                started = chooser->color();
                chooser->setColor(QColor(0x12, 0xAB, 0xCD));
                QTest::mouseClick(chooser->yesButton(), Qt::LeftButton);
            },
            [](QDialog *dialog) { return qobject_cast<LumoraQt::ColorDialog *>(dialog) != nullptr; });
        fixture.press(QStringLiteral("rowTableColor"));
        QVERIFY(driver.answered());
        // The cell's "#FF0000" was read as the starting colour, so its upper-case digits don't
        // matter.
        QCOMPARE(started, QColor(Qt::red));
        // 0x12, 0xAB and 0xCD are written as "#12abcd".
        QCOMPARE(fixture.table->item(0, 1)->text(), QStringLiteral("#12abcd"));
        QCOMPARE(fixture.table->item(0, 1)->data(Qt::DecorationRole).value<QColor>(), QColor(0x12, 0xAB, 0xCD));
    }

    void targetPortsAreCheckedAsIntegers()
    {
        RowsFixture fixture;
        // defaultPort fills the port cell of a new row, checked below as "502".
        fixture.open(QStringLiteral("TcpConfigCard"), QStringLiteral("tcpTargets"), {{"defaultPort", 502}});
        QCOMPARE(fixture.dialog->preferredSize(), QSize(800, 650));
        const int row = fixture.addRow();
        QTest::qWait(400); // past the fade-in, for a picture to look at
        fixture.dialog->grab().save(QDir::current().filePath(QStringLiteral("row_table_targets.png")));
        QCOMPARE(fixture.table->item(row, 2)->text(), QStringLiteral("502"));
        fixture.setCell(row, 1, QStringLiteral("10.0.0.1"));
        fixture.setCell(row, 2, QStringLiteral("abc"));
        QString expected;
        // The cell "abc" becomes port 0 in the record, so the expected message is the reader's for
        // a port of 0.
        parseTcpTargets(arrayFromJson(R"([{"name": "", "host": "10.0.0.1", "port": 0}])"), &expected);
        QVERIFY(!expected.isEmpty());
        QTest::mouseClick(fixture.dialog->yesButton(), Qt::LeftButton);
        QVERIFY(fixture.dialog->isVisible());
        QCOMPARE(fixture.problem(), expected);
    }

    // Targets are committed after the dialog closed, as a card route change; an empty map file is
    // left out of its record.
    void targetsAreCommittedAfterTheDialog()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("TcpConfigCard"), QStringLiteral("tcpTargets"), {{"tcpTargets", QJsonArray()}});
        // Created after open(), so the count covers the commit and nothing from showing the item.
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        const int first = fixture.addRow();
        fixture.setCell(first, 0, QStringLiteral(" plc "));
        fixture.setCell(first, 1, QStringLiteral("10.0.0.1"));
        fixture.setCell(first, 2, QStringLiteral(" 502 "));
        // The port cell of this row is left alone. It holds the card's default, which shows up as
        // 8080 in the second record.
        const int second = fixture.addRow();
        fixture.setCell(second, 1, QStringLiteral("10.0.0.2"));
        fixture.setCell(second, 3, QStringLiteral("maps/a.mbmap.json"));
        QVERIFY(fixture.accept());
        // The commit may come after the dialog is gone, so this waits for the signal before the
        // property is read.
        QTRY_COMPARE(modified.count(), 1);
        QCOMPARE(fixture.item->properties.value(QStringLiteral("tcpTargets")),
                 QJsonValue(arrayFromJson(R"([{"name": "plc", "host": "10.0.0.1", "port": 502},
                                          {"name": "", "host": "10.0.0.2", "port": 8080, "modbusMapFile": "maps/a.mbmap.json"}])")));
    }

    // A target list changed elsewhere while the dialog was open is not overwritten.
    void aTargetListChangedMeanwhileIsKept()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("TcpConfigCard"), QStringLiteral("tcpTargets"), {{"tcpTargets", QJsonArray()}});
        const int row = fixture.addRow();
        fixture.setCell(row, 1, QStringLiteral("10.0.0.1"));
        const QJsonArray elsewhere = arrayFromJson(R"([{"name": "x", "host": "10.0.0.9", "port": 1}])");
        // Changes the item behind the open dialog, so the list it was opened on is no longer the
        // item's list when OK is clicked.
        fixture.item->setPropertyValue(QStringLiteral("tcpTargets"), elsewhere);
        QVERIFY(fixture.accept());
        // The info bar shows that the commit was tried and turned down. Waiting for it keeps the
        // next check from passing merely because nothing has happened yet.
        QTRY_VERIFY(!fixture.editor.findChildren<LumoraQt::InfoBar *>().isEmpty());
        QCOMPARE(fixture.item->properties.value(QStringLiteral("tcpTargets")), QJsonValue(elsewhere));
    }

    void aPointsTableTakesOnlyPointsOrTime()
    {
        RowsFixture fixture;
        fixture.project.logic = QJsonDocument::fromJson(R"({"points": [{"name": "flow"}, {"name": "level"}]})").object();
        // The project with its points is in place before open(), as the table offers and checks
        // the names it finds there.
        fixture.editor.project = &fixture.project;
        fixture.open(QStringLiteral("DataTable"), QStringLiteral("recordColumns"),
                     {{"recordSource", "points"},
                      {"recordColumns", arrayFromJson(R"([{"field": "flow", "label": "F"}, {"field": "temp", "label": "T"}])")}});
        QCOMPARE(fixture.table->horizontalHeaderItem(0)->text(), QStringLiteral("工程数据点"));
        QTest::mouseClick(fixture.dialog->yesButton(), Qt::LeftButton);
        QVERIFY(fixture.dialog->isVisible());
        QCOMPARE(fixture.problem(), QStringLiteral("请为第 2 行选择工程数据点或 @time"));
        QCOMPARE(fixture.table->currentRow(), 1);

        // "@time" is accepted although the project has no point of that name.
        fixture.setCell(1, 0, QStringLiteral("@time"));
        QVERIFY(fixture.accept());
        QCOMPARE(fixture.item->properties.value(QStringLiteral("recordColumns")),
                 QJsonValue(arrayFromJson(R"([{"field": "flow", "label": "F"}, {"field": "@time", "label": "T"}])")));
    }

    // The batch entry adds one row per filled line on the common port, and refuses an all-blank
    // text; its button stays disabled while it is open.
    void batchAddressesFillRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QString>("problem");
        QTest::newRow("three lines, one blank") << "10.0.0.1\n   \nplc-2" << QStringList{"10.0.0.1", "plc-2"} << QString();
        // Lines of spaces count as blank, so no host is left and the entry is refused.
        QTest::newRow("all blank") << " \n\n" << QStringList() << QStringLiteral("请先填写地址。");
    }

    void batchAddressesFillRows()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, hosts);
        QFETCH(QString, problem);
        RowsFixture fixture;
        fixture.open(QStringLiteral("TcpConfigCard"), QStringLiteral("tcpTargets"), {{"tcpTargets", QJsonArray()}});
        auto *batchButton = fixture.dialog->findChild<QPushButton *>(QStringLiteral("tcpBatchEndpoints"));
        QVERIFY(batchButton);
        QTest::mouseClick(batchButton, Qt::LeftButton);
        // Both dialogs are under the editor at this moment, so the object name is needed to get
        // the batch entry.
        QPointer<AppDialog> batch = fixture.editor.findChild<AppDialog *>(QStringLiteral("tcpBatchEndpointDialog"));
        QVERIFY(batch && batch->isVisible());
        QVERIFY(!batchButton->isEnabled());
        auto *port = batch->findChild<QSpinBox *>(QStringLiteral("tcpBatchPort"));
        // The entry suggests the card's default port. The limits leave out 0, which the target
        // reader refuses.
        QCOMPARE(port->value(), 8080);
        QCOMPARE(port->minimum(), 1);
        QCOMPARE(port->maximum(), 65535);
        // A value other than the suggested 8080, so the port cells below show that the entry's own
        // port was used.
        port->setValue(502);
        batch->findChild<QPlainTextEdit *>(QStringLiteral("tcpBatchAddresses"))->setPlainText(text);
        QTest::mouseClick(batch->yesButton(), Qt::LeftButton);
        // A refused entry stays open and adds no rows. It is cancelled here so that the checks
        // after this block serve both cases.
        if (!problem.isEmpty()) {
            QVERIFY(batch->isVisible());
            auto *label = batch->findChild<QLabel *>(QStringLiteral("tcpBatchProblem"));
            QVERIFY(label->isVisible());
            QCOMPARE(label->text(), problem);
            QCOMPARE(fixture.table->rowCount(), 0);
            QTest::mouseClick(batch->cancelButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(batch.isNull());
        // The button comes back however the entry was closed, by OK or by Cancel.
        QVERIFY(batchButton->isEnabled());
        QCOMPARE(fixture.table->rowCount(), hosts.size());
        for (int row = 0; row < hosts.size(); ++row) {
            QCOMPARE(fixture.table->item(row, 1)->text(), hosts.at(row));
            QCOMPARE(fixture.table->item(row, 2)->text(), QStringLiteral("502"));
            // A batch row gets a host and a port; its name stays blank.
            QCOMPARE(fixture.table->item(row, 0)->text(), QString());
        }
        // The first added row becomes current, not the last: with two hosts it is row 0.
        if (!hosts.isEmpty())
            QCOMPARE(fixture.table->currentRow(), 0);
        // Nothing reaches the card before the table dialog's own OK.
        QCOMPARE(fixture.item->properties.value(QStringLiteral("tcpTargets")), QJsonValue(QJsonArray()));
    }

    void closingTheTableClosesTheBatchEntry()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("TcpConfigCard"), QStringLiteral("tcpTargets"));
        QTest::mouseClick(fixture.dialog->findChild<QPushButton *>(QStringLiteral("tcpBatchEndpoints")), Qt::LeftButton);
        QPointer<AppDialog> batch = fixture.editor.findChild<AppDialog *>(QStringLiteral("tcpBatchEndpointDialog"));
        QVERIFY(batch);
        // The batch entry is still open here. It must go with the table, since it would otherwise
        // be left with no table to add rows to.
        fixture.dialog->reject();
        QTRY_VERIFY(fixture.dialog.isNull());
        QTRY_VERIFY(batch.isNull());
    }

    // A commit for an item no longer shown is dropped.
    void anItemNoLongerShownGetsNothing()
    {
        RowsFixture fixture;
        fixture.open(QStringLiteral("ComboBox"), QStringLiteral("options"), {{"options", kAbc}});
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        fixture.setCell(0, 0, QStringLiteral("Z"));
        // The dialog stays open when the editor turns to no item, so OK can still be clicked
        // below.
        fixture.editor.showItem(nullptr);
        QVERIFY(fixture.accept());
        // Gives a commit that was put off a chance to run, so the checks below don't pass just
        // because they came too early.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.item->properties.value(QStringLiteral("options")), QJsonValue(kAbc));
        QCOMPARE(modified.count(), 0);
    }

    void theMapFileIsStoredRelativeToTheAssetFolder()
    {
        RowsFixture fixture;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The folder of the project file is what the chosen path is made relative to. The file
        // itself is not created; its path is enough.
        fixture.project.filePath = folder.filePath(QStringLiteral("p.qdsn"));
        fixture.editor.project = &fixture.project;
        fixture.open(QStringLiteral("TcpConfigCard"), QStringLiteral("tcpTargets"),
                     {{"tcpTargets", arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}])")}});
        // fileDialogs() gives access to hooks shared by the whole program, so a copy is kept to
        // put back afterwards.
        const FileDialogs saved = fileDialogs();
        QString shownCaption;
        fileDialogs().openFileName = [&](QWidget *, const QString &caption, const QString &, const QString &) {
            shownCaption = caption;
            return folder.filePath(QStringLiteral("maps/plc.mbmap.json"));
        };
        fixture.table->setCurrentCell(0, 0);
        fixture.press(QStringLiteral("rowTableMapFile"));
        // Restored right after the press and before the checks, because a failing QCOMPARE returns
        // at once and would skip it.
        fileDialogs() = saved;
        QCOMPARE(shownCaption, QStringLiteral("选择点表文件…"));
        // The folder part is cut off, leaving "maps/plc.mbmap.json". It lands in column 3 of the
        // current row although the current cell is in column 0.
        QCOMPARE(fixture.table->item(0, 3)->text(), QStringLiteral("maps/plc.mbmap.json"));
    }
};

TMSL_TEST_MAIN(TestPropertyRowTableDialog)
#include "tst_property_row_table_dialog.moc"
