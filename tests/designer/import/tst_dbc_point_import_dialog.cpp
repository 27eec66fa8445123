// The DBC point import on the offscreen platform with the real kit widgets: the preview rows of a
// DBC file copied into a project folder, filtering and selection, the points one import writes,
// where a browsed file is recorded, and the refusal of an import whose project or file changed
// while the dialog was open. Every dialog is answered by the modal driver.
#include "designer/import/dbc_point_import_dialog.h"

#include "core/can/dbc.h"
#include "core/document/project.h"
#include "core/protocol/data_route.h"
#include "designer/can/can_sources.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/combo_items.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/support/project_edits_fixture.h"
#include "tests/designer/support/widget_lookup.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"
#include "widgets/file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QString importDbcSource()
{
    // The path is built from the TMSL_TEST_DATA folder, so the test program can be started from
    // any working directory as long as that variable is set.
    return QDir(qEnvironmentVariable("TMSL_TEST_DATA")).absoluteFilePath(QStringLiteral("../data/dbc/import.dbc"));
}

// can1 has two channels that both use the card's file; can2 has no channels; "Temp" is taken and
// MsgC.Volt is imported on can1/CAN0 already.
const QByteArray importWidgets = R"j([
  {"type":"Frame","id":"frame","children":[
    {"type":"CanConfigCard","id":"can1","properties":{"dbcFile":"import.dbc",
      "canChannels":[{"id":"CAN0"},{"id":"CAN1","name":"Motor"}]}}]},
  {"type":"CanConfigCard","id":"can2","properties":{"dbcFile":"import.dbc"}},
  {"type":"CanConfigCard","id":"can3","properties":{"canChannels":[{"id":"CAN2"},{"id":"CAN3"}]}},
  {"type":"CanConfigCard","id":"can4","properties":{}}
])j";
const QByteArray importLogic = R"j({"points":[
  {"name":"Temp","initialValue":20},
  {"name":"BusVolt","binding":{"parseMode":"CAN 信号名称","key":"MsgC.Volt","sourceCardId":"can1","sourceEndpoint":"CAN0"}}
],"dataPointGroups":["Line 1"]})j";

bool copyFile(const QString &from, const QString &to)
{
    // QFile::copy() refuses to overwrite, so an earlier copy goes first. The copy also inherits
    // the permissions of its source; making it writable lets appendByte() open it even when the
    // test data is read-only.
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

bool appendByte(const QString &path)
{
    QFile file(path);
    // One more line end changes the file but not its signals: the preview rebuilt after this
    // change shows the same rows as before.
    return file.open(QIODevice::Append) && file.write("\n", 1) == 1;
}

// A project folder holding import.dbc and a project of importWidgets and importLogic that has a
// file there (not written: only its folder matters).
struct ImportFolder {
    // Declared before fixture and therefore destroyed after it, so the folder outlives the project
    // that points into it.
    QTemporaryDir dir;
    ProjectEditsFixture fixture;

    // Lays out three places a DBC file can come from: the project folder, a folder below it and a
    // sibling outside it. import.dbc lies beside the project file path, so the relative name
    // "import.dbc" in the widgets leads to it.
    ImportFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("proj/sub"));
        QDir(dir.path()).mkpath(QStringLiteral("other"));
        copyFile(importDbcSource(), path("proj/import.dbc"));
        fixture.project.filePath = path("proj/project.qdsn");
        fixture.project.widgets = arrayFromJson(importWidgets);
        fixture.project.logic = objectFromJson(importLogic);
    }
    QString path(const char *relative) const { return QDir(dir.path()).filePath(QString::fromUtf8(relative)); }
    // Writes to the project directly, past fixture.edits(), so no step is recorded. Tests use it
    // to prepare a project and also to play a change made elsewhere while the dialog is open.
    void addPoint(const QByteArray &json)
    {
        // toArray() gives a copy, so the longer array has to be inserted again for the project to
        // see the new point.
        QJsonArray points = fixture.project.logic.value(QLatin1String("points")).toArray();
        points.append(objectFromJson(json));
        fixture.project.logic.insert(QStringLiteral("points"), points);
    }
};

// A shown window the dialog covers, as in the program.
std::unique_ptr<QWidget> importWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 860);
    window->show();
    return window;
}

LumoraQt::TableWidget *dbcSignalTable(QDialog *dialog)
{
    return dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("dbcImportSignals"));
}

QString statusText(QDialog *dialog)
{
    return dialogControl<LumoraQt::BodyLabel>(dialog, QStringLiteral("dbcImportStatus"))->text();
}

QString sourceText(QDialog *dialog)
{
    return dialogControl<LumoraQt::BodyLabel>(dialog, QStringLiteral("dbcImportSource"))->text();
}

bool importOkEnabled(QDialog *dialog)
{
    // The accept button is enabled only while at least one importable row is checked, so this also
    // tells whether the selection counts.
    return dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"))->isEnabled();
}

// "key|name|group|status|checked|checkable" for every row.
QStringList rowLines(QDialog *dialog)
{
    // Reads hidden rows as well, so a filter does not shorten the result. The cells are key in
    // column 2, new name in 5, group in 6, status in 7 and the check box in 0. A renamed row reads
    // "MsgA.Temp|MsgA_Temp|MsgA|已调整点名|1|1", and one that was imported before reads
    // "MsgC.Volt|||已存在（跳过）|0|0".
    QStringList lines;
    LumoraQt::TableWidget *table = dbcSignalTable(dialog);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *check = table->item(row, 0);
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(table->item(row, 2)->text(), table->item(row, 5)->text(), table->item(row, 6)->text(),
                          table->item(row, 7)->text(), check->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"),
                          check->flags().testFlag(Qt::ItemIsUserCheckable) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return lines;
}

QStringList visibleSignalKeys(QDialog *dialog)
{
    // Rows that the filter leaves out are hidden, not removed, so rowCount() stays the same and
    // each row has to be asked.
    QStringList keys;
    LumoraQt::TableWidget *table = dbcSignalTable(dialog);
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row))
            keys << table->item(row, 2)->text();
    return keys;
}

QStringList checkedKeys(QDialog *dialog)
{
    // Goes through hidden rows too, because a row keeps its check mark when a filter hides it and
    // is then still imported.
    QStringList keys;
    LumoraQt::TableWidget *table = dbcSignalTable(dialog);
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->checkState() == Qt::Checked)
            keys << table->item(row, 2)->text();
    return keys;
}

void search(QDialog *dialog, const QString &text)
{
    dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("dbcImportSearch"))->setText(text);
}

void showMessage(QDialog *dialog, const QString &message)
{
    auto *filter = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcMessageFilter"));
    // Index 0 is the entry for all messages. A message is looked up by its item data, not by the
    // text shown.
    filter->setCurrentIndex(message.isEmpty() ? 0 : filter->findData(message));
}

// Checks exactly the rows of these keys through the dialog's own buttons and the search.
void selectOnly(QDialog *dialog, const QStringList &keys)
{
    // Starts from nothing checked, then narrows the table to one key at a time and checks what is
    // visible; rows checked in earlier rounds keep their marks. It works because no key of the
    // test file is part of another one. The message filter must stand on all messages, or a key
    // could be out of reach. The search is emptied at the end, so the dialog is left unfiltered.
    pressDialogButton(dialog, QStringLiteral("dbcClearSelection"));
    for (const QString &key : keys) {
        search(dialog, key);
        pressDialogButton(dialog, QStringLiteral("dbcSelectVisible"));
    }
    search(dialog, QString());
}

// Runs the import over a shown window with step answering the dialog; the created names.
QStringList runDbcImport(ProjectEditsFixture &fixture, const DataRoute &route, const std::function<void(QDialog *)> &step,
                      bool *answered = nullptr)
{
    // The order matters: the window must be there for the dialog to cover, and the driver must be
    // waiting before importDbcPoints() opens the modal dialog, because that call returns only
    // after the dialog has closed. The step runs inside that call.
    const std::unique_ptr<QWidget> window = importWindow();
    ModalDialogDriver driver(step);
    const QStringList names = importDbcPoints(fixture.edits(), route, window.get());
    // Set to true only when the step ran and the driver did not have to close the dialog itself. A
    // QVERIFY inside a step returns from the step alone, so a test that passes this flag also
    // notices a dialog left unanswered.
    if (answered)
        *answered = driver.answered() && !driver.forcedClosed();
    return names;
}

// Answers the file dialogs of one test and restores the program's own afterwards.
class FileDialogAnswer {
public:
    // Keeps a copy of the program's whole set of file dialogs before replacing openFileName, so
    // the destructor can put it back even when a QVERIFY ends the test early.
    explicit FileDialogAnswer(QString chosen) : m_saved(fileDialogs())
    {
        // The handler captures this to record the question, so the object must stay alive and in
        // place while it is installed. That is also why copying is ruled out below. An empty
        // chosen path plays a cancelled dialog.
        fileDialogs().openFileName = [this, chosen](QWidget *, const QString &caption, const QString &folder,
                                                    const QString &filter) {
            asked = QStringList{caption, folder, filter};
            return chosen;
        };
    }
    ~FileDialogAnswer() { fileDialogs() = m_saved; }
    FileDialogAnswer(const FileDialogAnswer &) = delete;
    FileDialogAnswer &operator=(const FileDialogAnswer &) = delete;

    // Caption, start folder and filter of the latest request, in this order; empty as long as no
    // file dialog was asked for.
    QStringList asked;

private:
    FileDialogs m_saved;
};

QJsonObject projectWidgetProperties(const Project &project, const QString &id)
{
    // Searches parents before children and keeps the first match that has properties; an empty
    // object means that there was none. Children must be followed because can1 sits inside a
    // Frame. The walk is a std::function so that it can call itself.
    QJsonObject found;
    std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &widgets) {
        for (const QJsonValue &value : widgets) {
            const QJsonObject widget = value.toObject();
            if (widget.value(QLatin1String("id")).toString() == id && found.isEmpty())
                found = widget.value(QLatin1String("properties")).toObject();
            walk(widget.value(QLatin1String("children")).toArray());
        }
    };
    walk(project.widgets);
    return found;
}

} // namespace

// Tests open the real dialog through runDbcImport(), copy what they need out of it inside the step
// and compare after it has closed. The widgets are not to be touched once the call returns, so a
// step stores texts and flags rather than control pointers.
class DbcPointImportDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsNameNewPointsAndSkipImportedKeys_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("takenNames");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("count");

        const QString speed = QStringLiteral("MsgA.Speed|Speed|MsgA|待导入|1|1");
        const QString flag = QStringLiteral("MsgB.Flag|Flag|MsgB|待导入|1|1");
        const QString otherSpeed = QStringLiteral("MsgB.Speed|MsgB_Speed|MsgB|已调整点名|1|1");
        // Five signals, four checked: MsgC.Volt already has a point on can1/CAN0. "Temp" is taken
        // by a project point, so MsgA.Temp gets its message name in front. MsgB.Speed is renamed
        // for another reason: MsgA.Speed, an earlier row of the same preview, has claimed "Speed".
        QTest::newRow("CAN0")
            << QStringLiteral("CAN0") << QStringList()
            << QStringList{speed, QStringLiteral("MsgA.Temp|MsgA_Temp|MsgA|已调整点名|1|1"), otherSpeed, flag,
                           QStringLiteral("MsgC.Volt|||已存在（跳过）|0|0")}
            << QStringLiteral("可见 5 / 共 5 个信号，已选 4 项");
        // With "Temp" and "MsgA_Temp" both taken, a counter is added and starts at 2.
        QTest::newRow("qualified name taken too")
            << QStringLiteral("CAN0") << QStringList{QStringLiteral("MsgA_Temp")}
            << QStringList{speed, QStringLiteral("MsgA.Temp|MsgA_Temp_2|MsgA|已调整点名|1|1"), otherSpeed, flag,
                           QStringLiteral("MsgC.Volt|||已存在（跳过）|0|0")}
            << QStringLiteral("可见 5 / 共 5 个信号，已选 4 项");
        QTest::newRow("counter counts on")
            << QStringLiteral("CAN0") << QStringList{QStringLiteral("MsgA_Temp"), QStringLiteral("MsgA_Temp_2")}
            << QStringList{speed, QStringLiteral("MsgA.Temp|MsgA_Temp_3|MsgA|已调整点名|1|1"), otherSpeed, flag,
                           QStringLiteral("MsgC.Volt|||已存在（跳过）|0|0")}
            << QStringLiteral("可见 5 / 共 5 个信号，已选 4 项");
        // A signal counts as imported only for its own card and channel. The point on CAN0 does
        // not block CAN1, so MsgC.Volt is free here and all five rows are checked.
        QTest::newRow("same key on another channel")
            << QStringLiteral("CAN1") << QStringList()
            << QStringList{speed, QStringLiteral("MsgA.Temp|MsgA_Temp|MsgA|已调整点名|1|1"), otherSpeed, flag,
                           QStringLiteral("MsgC.Volt|Volt|MsgC|待导入|1|1")}
            << QStringLiteral("可见 5 / 共 5 个信号，已选 5 项");
        // Taken names are compared without the blanks around them: " Flag " blocks "Flag", and the
        // row becomes MsgB_Flag.
        QTest::newRow("name taken with blanks around it")
            << QStringLiteral("CAN1") << QStringList{QStringLiteral(" Flag ")}
            << QStringList{speed, QStringLiteral("MsgA.Temp|MsgA_Temp|MsgA|已调整点名|1|1"), otherSpeed,
                           QStringLiteral("MsgB.Flag|MsgB_Flag|MsgB|已调整点名|1|1"),
                           QStringLiteral("MsgC.Volt|Volt|MsgC|待导入|1|1")}
            << QStringLiteral("可见 5 / 共 5 个信号，已选 5 项");
        QTest::newRow("names are compared case-sensitively")
            << QStringLiteral("CAN1") << QStringList{QStringLiteral("speed"), QStringLiteral("FLAG")}
            << QStringList{speed, QStringLiteral("MsgA.Temp|MsgA_Temp|MsgA|已调整点名|1|1"), otherSpeed, flag,
                           QStringLiteral("MsgC.Volt|Volt|MsgC|待导入|1|1")}
            << QStringLiteral("可见 5 / 共 5 个信号，已选 5 项");
    }
    void rowsNameNewPointsAndSkipImportedKeys()
    {
        QFETCH(QString, endpoint);
        QFETCH(QStringList, takenNames);
        QFETCH(QStringList, rows);
        QFETCH(QString, count);
        ImportFolder folder;
        // The taken names are added before the dialog opens, as points with an expression and no
        // binding. They can collide by name only, not as signals that were imported already.
        for (const QString &name : takenNames)
            folder.addPoint(QStringLiteral(R"({"name":"%1","expression":"1"})").arg(name).toUtf8());
        QStringList shownRows, messages, headers;
        QString shownCount, source;
        bool ok = false;
        QList<int> widths;
        bool answered = false;
        const QStringList names = runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), endpoint}, [&](QDialog *dialog) {
            shownRows = rowLines(dialog);
            messages = itemTexts(dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcMessageFilter")));
            shownCount = statusText(dialog);
            source = sourceText(dialog);
            ok = importOkEnabled(dialog);
            LumoraQt::TableWidget *table = dbcSignalTable(dialog);
            for (int column = 0; column < table->columnCount(); ++column) {
                headers << table->horizontalHeaderItem(column)->text();
                // Column 2, the full key, is left out of the width check, so the seven collected
                // widths belong to columns 0, 1, 3, 4, 5, 6 and 7.
                if (column != 2)
                    widths << table->columnWidth(column);
            }
            cancelDialog(dialog);
        }, &answered);
        QVERIFY(answered);
        // The dialog was cancelled: it names no points and, as checked at the end, records no
        // step, although its accept button was enabled.
        QVERIFY(names.isEmpty());
        QCOMPARE(shownRows, rows);
        QCOMPARE(messages, (QStringList{QStringLiteral("全部报文"), QStringLiteral("MsgA"), QStringLiteral("MsgB"),
                                        QStringLiteral("MsgC")}));
        QCOMPARE(shownCount, count);
        QCOMPARE(source, QStringLiteral("import.dbc"));
        QVERIFY(ok);
        QCOMPARE(headers, (QStringList{QStringLiteral("报文"), QStringLiteral("信号名称"), QStringLiteral("完整键"),
                                       QStringLiteral("单位"), QStringLiteral("起始位 / 位长"), QStringLiteral("新点名称"),
                                       QStringLiteral("分类"), QStringLiteral("导入状态")}));
        // The start widths, widened where a title needs more room ("起始位 / 位长" in 108 px loses
        // its end).
        const QList<int> startWidths{168, 136, 66, 108, 146, 144, 132};
        // The sizes are compared first because the loop reads both lists by the same index.
        QCOMPARE(widths.size(), startWidths.size());
        for (qsizetype column = 0; column < widths.size(); ++column)
            QVERIFY2(widths.at(column) >= startWidths.at(column) && widths.at(column) <= startWidths.at(column) + 40,
                     qPrintable(QString::number(widths.at(column))));
        QVERIFY(folder.fixture.steps.isEmpty());
    }

    void cellsShowUnitsBitsAndTooltips()
    {
        ImportFolder folder;
        QStringList cells, tips;
        runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            LumoraQt::TableWidget *table = dbcSignalTable(dialog);
            for (int row = 0; row < table->rowCount(); ++row) {
                cells << table->item(row, 0)->text() + u'|' + table->item(row, 1)->text() + u'|'
                             + table->item(row, 3)->text() + u'|' + table->item(row, 4)->text();
                // Each cell repeats its text as its tooltip. Cells that differ are collected as
                // "row,column", so a failure shows which ones they are instead of only that
                // something is wrong.
                for (int column = 0; column < table->columnCount(); ++column)
                    if (table->item(row, column)->toolTip() != table->item(row, column)->text())
                        tips << QStringLiteral("%1,%2").arg(row).arg(column);
            }
            cancelDialog(dialog);
        });
        // Start bit and length share one cell, so "16 / 8" is eight bits from bit 16. MsgB.Flag
        // has no unit, and its cell stays empty.
        QCOMPARE(cells, (QStringList{QStringLiteral("MsgA|Speed|km/h|0 / 16"), QStringLiteral("MsgA|Temp|degC|16 / 8"),
                                     QStringLiteral("MsgB|Speed|rpm|8 / 16"), QStringLiteral("MsgB|Flag||24 / 1"),
                                     QStringLiteral("MsgC|Volt|V|0 / 16")}));
        QCOMPARE(tips, QStringList());
    }

    // Steps: "search:<text>", "message:<name>" (empty for every message), "clear", "select".
    void filterAndSelection_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("ok");

        const QStringList all{QStringLiteral("MsgA.Speed"), QStringLiteral("MsgA.Temp"), QStringLiteral("MsgB.Speed"),
                              QStringLiteral("MsgB.Flag"), QStringLiteral("MsgC.Volt")};
        // The first four keys. MsgC.Volt has a point on this channel already, so it can be shown
        // but not checked.
        const QStringList importable = all.mid(0, 4);
        // The blanks around the text are dropped and case is ignored, so " msga.SP " finds
        // MsgA.Speed through its full key. The other three importable rows stay checked while
        // hidden, which is why the count says 1 visible and 4 selected.
        QTest::newRow("search trimmed, any case")
            << QStringList{QStringLiteral("search: msga.SP ")} << QStringList{QStringLiteral("MsgA.Speed")} << importable
            << QStringLiteral("可见 1 / 共 5 个信号，已选 4 项") << true;
        QTest::newRow("message exact")
            << QStringList{QStringLiteral("message:MsgB")} << QStringList{QStringLiteral("MsgB.Speed"), QStringLiteral("MsgB.Flag")}
            << importable << QStringLiteral("可见 2 / 共 5 个信号，已选 4 项") << true;
        // Both filters must match: "speed" alone would leave two rows, and MsgB leaves one of
        // them.
        QTest::newRow("message and search")
            << QStringList{QStringLiteral("message:MsgB"), QStringLiteral("search:speed")}
            << QStringList{QStringLiteral("MsgB.Speed")} << importable << QStringLiteral("可见 1 / 共 5 个信号，已选 4 项") << true;
        QTest::newRow("every message again")
            << QStringList{QStringLiteral("message:MsgB"), QStringLiteral("message:")} << all << importable
            << QStringLiteral("可见 5 / 共 5 个信号，已选 4 项") << true;
        // The unit column is visible but not searched. An empty table view does not disable the
        // import, since four hidden rows are still checked.
        QTest::newRow("unit not searched")
            << QStringList{QStringLiteral("search:km/h")} << QStringList() << importable
            << QStringLiteral("可见 0 / 共 5 个信号，已选 4 项") << true;
        QTest::newRow("new name not searched")
            << QStringList{QStringLiteral("search:MsgA_Temp")} << QStringList() << importable
            << QStringLiteral("可见 0 / 共 5 个信号，已选 4 项") << true;
        // "speed" leaves MsgA.Speed and MsgB.Speed, and the button checks just these two. The
        // hidden rows stay as "clear" left them.
        QTest::newRow("select visible checks visible rows only")
            << QStringList{QStringLiteral("clear"), QStringLiteral("search:speed"), QStringLiteral("select")}
            << QStringList{QStringLiteral("MsgA.Speed"), QStringLiteral("MsgB.Speed")}
            << QStringList{QStringLiteral("MsgA.Speed"), QStringLiteral("MsgB.Speed")}
            << QStringLiteral("可见 2 / 共 5 个信号，已选 2 项") << true;
        // The one visible row was imported before, so selecting the visible rows checks nothing
        // and the accept button stays disabled.
        QTest::newRow("select visible skips imported rows")
            << QStringList{QStringLiteral("clear"), QStringLiteral("message:MsgC"), QStringLiteral("select")}
            << QStringList{QStringLiteral("MsgC.Volt")} << QStringList() << QStringLiteral("可见 1 / 共 5 个信号，已选 0 项")
            << false;
        // Clearing ignores the filter: with only MsgB.Flag visible, the marks of the hidden rows
        // go as well.
        QTest::newRow("clear unchecks hidden rows too")
            << QStringList{QStringLiteral("search:Flag"), QStringLiteral("clear"), QStringLiteral("search:")} << all
            << QStringList() << QStringLiteral("可见 5 / 共 5 个信号，已选 0 项") << false;
        // The only checked row, MsgA.Temp, is hidden by the second search and still counts, so "1
        // visible" and "1 selected" are two different rows here.
        QTest::newRow("hidden checked rows are counted")
            << QStringList{QStringLiteral("clear"), QStringLiteral("search:Temp"), QStringLiteral("select"),
                           QStringLiteral("search:Flag")}
            << QStringList{QStringLiteral("MsgB.Flag")} << QStringList{QStringLiteral("MsgA.Temp")}
            << QStringLiteral("可见 1 / 共 5 个信号，已选 1 项") << true;
    }
    void filterAndSelection()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, checked);
        QFETCH(QString, count);
        QFETCH(bool, ok);
        ImportFolder folder;
        QStringList shownVisible, shownChecked;
        QString shownCount;
        // Starts as the opposite of the expected value, so the test fails if the step ends before
        // it has read the button.
        bool shownOk = !ok;
        runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            for (const QString &step : steps) {
                // The text after the prefix is taken as it is, 7 characters for "search:" and 8
                // for "message:". Blanks in it reach the dialog, which has to trim them itself.
                if (step.startsWith(QLatin1String("search:")))
                    search(dialog, step.mid(7));
                else if (step.startsWith(QLatin1String("message:")))
                    showMessage(dialog, step.mid(8));
                else if (step == QLatin1String("clear"))
                    QVERIFY(pressDialogButton(dialog, QStringLiteral("dbcClearSelection")));
                else if (step == QLatin1String("select"))
                    QVERIFY(pressDialogButton(dialog, QStringLiteral("dbcSelectVisible")));
            }
            shownVisible = visibleSignalKeys(dialog);
            shownChecked = checkedKeys(dialog);
            shownCount = statusText(dialog);
            shownOk = importOkEnabled(dialog);
            cancelDialog(dialog);
        });
        QCOMPARE(shownVisible, visible);
        QCOMPARE(shownChecked, checked);
        QCOMPARE(shownCount, count);
        QCOMPARE(shownOk, ok);
    }

    void groupColumnFollowsTheGroupingChoice()
    {
        ImportFolder folder;
        QStringList automatic, common, blank, again;
        bool enabledWhileAutomatic = true, enabledWhileCommon = false;
        QStringList offered;
        runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            auto *autoGroup = dialogControl<LumoraQt::CheckBox>(dialog, QStringLiteral("dbcAutoGroup"));
            auto *group = dialogControl<LumoraQt::EditableComboBox>(dialog, QStringLiteral("dbcImportGroup"));
            LumoraQt::TableWidget *table = dbcSignalTable(dialog);
            // Reads text and tooltip of the group cell together, so a cell that changes only one
            // of them on a new choice shows up.
            const auto groups = [table] {
                QStringList texts;
                for (int row = 0; row < table->rowCount(); ++row)
                    texts << table->item(row, 6)->text() + u'/' + table->item(row, 6)->toolTip();
                return texts;
            };
            for (int i = 0; i < group->count(); ++i)
                offered << group->itemText(i);
            automatic = groups();
            enabledWhileAutomatic = group->isEnabled();
            // Grouping by message is the start state and locks the common group box. Unchecking it
            // unlocks the box, and from then on each edit must reach the rows at once, without a
            // press of a button.
            autoGroup->setChecked(false);
            enabledWhileCommon = group->isEnabled();
            group->setText(QStringLiteral("  Bus  "));
            common = groups();
            group->setText(QString());
            blank = groups();
            autoGroup->setChecked(true);
            again = groups();
            cancelDialog(dialog);
        });
        QCOMPARE(offered, (QStringList{QString(), QStringLiteral("Line 1")}));
        // The last row, MsgC.Volt, was imported before and gets no group in any of the four
        // states, since no point will be made for it.
        QCOMPARE(automatic, (QStringList{QStringLiteral("MsgA/MsgA"), QStringLiteral("MsgA/MsgA"), QStringLiteral("MsgB/MsgB"),
                                         QStringLiteral("MsgB/MsgB"), QStringLiteral("/")}));
        QVERIFY(!enabledWhileAutomatic);
        QVERIFY(enabledWhileCommon);
        QCOMPARE(common, (QStringList{QStringLiteral("Bus/Bus"), QStringLiteral("Bus/Bus"), QStringLiteral("Bus/Bus"),
                                      QStringLiteral("Bus/Bus"), QStringLiteral("/")}));
        QCOMPARE(blank, (QStringList{QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/"),
                                     QStringLiteral("/")}));
        // Back on automatic, the message names return; the common group that was typed in between
        // leaves nothing behind.
        QCOMPARE(again, automatic);
    }

    void importWritesOnePointPerCheckedRow_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("byMessage");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("searchBeforeOk");
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QStringList>("groups");

        const QString can1 = QStringLiteral("can1");
        const QString can0 = QStringLiteral("CAN0");
        const QStringList speed{QStringLiteral("MsgA.Speed")};
        QTest::newRow("grouped by message")
            << can1 << can0 << speed << true << QString() << QString()
            << QByteArray(R"([{"name":"Speed","binding":{"parseMode":"CAN 信号名称","key":"MsgA.Speed","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"km/h","group":"MsgA"}])")
            << QStringList{QStringLiteral("Line 1"), QStringLiteral("MsgA")};
        // Without any group the point has no "group" key at all, rather than an empty one, and the
        // declared groups stay as they were.
        QTest::newRow("no group")
            << can1 << can0 << speed << false << QString() << QString()
            << QByteArray(R"([{"name":"Speed","binding":{"parseMode":"CAN 信号名称","key":"MsgA.Speed","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"km/h"}])")
            << QStringList{QStringLiteral("Line 1")};
        // Both points carry the trimmed "Bus", which is declared once. MsgB.Flag has no unit, and
        // its point says so with an empty "unit" instead of leaving the key out.
        QTest::newRow("common group trimmed, declared once, empty unit kept")
            << can1 << can0 << QStringList{QStringLiteral("MsgA.Speed"), QStringLiteral("MsgB.Flag")} << false
            << QStringLiteral("  Bus ") << QString()
            << QByteArray(R"([{"name":"Speed","binding":{"parseMode":"CAN 信号名称","key":"MsgA.Speed","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"km/h","group":"Bus"},
                             {"name":"Flag","binding":{"parseMode":"CAN 信号名称","key":"MsgB.Flag","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"","group":"Bus"}])")
            << QStringList{QStringLiteral("Line 1"), QStringLiteral("Bus")};
        QTest::newRow("declared group not repeated")
            << can1 << can0 << speed << false << QStringLiteral("Line 1") << QString()
            << QByteArray(R"([{"name":"Speed","binding":{"parseMode":"CAN 信号名称","key":"MsgA.Speed","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"km/h","group":"Line 1"}])")
            << QStringList{QStringLiteral("Line 1")};
        // The keys are checked in the order Flag, Temp, Speed, but the points come in table order:
        // Temp, Speed, Flag. The search for "Flag" hides two of them before the dialog is
        // accepted, and they are imported all the same.
        QTest::newRow("hidden rows imported in row order")
            << can1 << can0
            << QStringList{QStringLiteral("MsgB.Flag"), QStringLiteral("MsgA.Temp"), QStringLiteral("MsgB.Speed")} << true
            << QString() << QStringLiteral("Flag")
            << QByteArray(R"([{"name":"MsgA_Temp","binding":{"parseMode":"CAN 信号名称","key":"MsgA.Temp","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"degC","group":"MsgA"},
                             {"name":"MsgB_Speed","binding":{"parseMode":"CAN 信号名称","key":"MsgB.Speed","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"rpm","group":"MsgB"},
                             {"name":"Flag","binding":{"parseMode":"CAN 信号名称","key":"MsgB.Flag","sourceCardId":"can1","sourceEndpoint":"CAN0"},"unit":"","group":"MsgB"}])")
            << QStringList{QStringLiteral("Line 1"), QStringLiteral("MsgA"), QStringLiteral("MsgB")};
        // can2 has no channels, so the binding holds an empty sourceEndpoint. MsgC.Volt is free
        // here because its existing point belongs to can1.
        QTest::newRow("card without channels")
            << QStringLiteral("can2") << QString() << QStringList{QStringLiteral("MsgC.Volt")} << true << QString() << QString()
            << QByteArray(R"([{"name":"Volt","binding":{"parseMode":"CAN 信号名称","key":"MsgC.Volt","sourceCardId":"can2","sourceEndpoint":""},"unit":"V","group":"MsgC"}])")
            << QStringList{QStringLiteral("Line 1"), QStringLiteral("MsgC")};
    }
    void importWritesOnePointPerCheckedRow()
    {
        QFETCH(QString, card);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, keys);
        QFETCH(bool, byMessage);
        QFETCH(QString, group);
        QFETCH(QString, searchBeforeOk);
        QFETCH(QByteArray, points);
        QFETCH(QStringList, groups);
        ImportFolder folder;
        const QJsonArray before = folder.fixture.project.logic.value(QLatin1String("points")).toArray();
        const QJsonArray widgets = folder.fixture.project.widgets;
        bool accepted = false;
        bool answered = false;
        const QStringList names = runDbcImport(folder.fixture, DataRoute{card, endpoint}, [&](QDialog *dialog) {
            // The search set last is the one in force when the dialog is accepted. It must come
            // after selectOnly(), which uses the same search box and empties it when done.
            selectOnly(dialog, keys);
            dialogControl<LumoraQt::CheckBox>(dialog, QStringLiteral("dbcAutoGroup"))->setChecked(byMessage);
            dialogControl<LumoraQt::EditableComboBox>(dialog, QStringLiteral("dbcImportGroup"))->setText(group);
            search(dialog, searchBeforeOk);
            accepted = acceptDialog(dialog);
        }, &answered);
        QVERIFY(answered);
        QVERIFY(accepted);
        const QJsonArray expected = arrayFromJson(points);
        QStringList expectedNames;
        for (const QJsonValue &point : expected)
            expectedNames << point.toObject().value(QLatin1String("name")).toString();
        // The returned names must match the new points in both number and order.
        QCOMPARE(names, expectedNames);
        const QJsonArray after = folder.fixture.project.logic.value(QLatin1String("points")).toArray();
        // New points go behind the existing ones, so the i-th new point stands at before.size() +
        // i: with two points in the project, the first import lands at index 2.
        QCOMPARE(after.size(), before.size() + expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(after.at(before.size() + i).toObject(), expected.at(i).toObject());
        QStringList declared;
        for (const QJsonValue &value : folder.fixture.project.logic.value(QLatin1String("dataPointGroups")).toArray())
            declared << value.toString();
        QCOMPARE(declared, groups);
        // No file was browsed, so the import has no reason to touch the widgets.
        QCOMPARE(folder.fixture.project.widgets, widgets);
        // Points and new groups are written in a single step, so one undo takes back the whole
        // import however many rows were checked.
        QCOMPARE(folder.fixture.steps.size(), 1);
        QCOMPARE(folder.fixture.steps.constFirst().label, QString());
    }

    void browsedFileIsRecordedWithTheImport_data()
    {
        QTest::addColumn<bool>("projectFile");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored"); // "@" stands for the chosen file's absolute path

        // Inside the project folder or below it the file is stored relative to that folder, which
        // keeps the project movable.
        QTest::newRow("project folder") << true << QStringLiteral("can3") << QStringLiteral("CAN3")
                                        << QStringLiteral("proj/import.dbc") << QStringLiteral("import.dbc");
        QTest::newRow("folder below") << true << QStringLiteral("can3") << QStringLiteral("CAN2")
                                      << QStringLiteral("proj/sub/b.dbc") << QStringLiteral("sub/b.dbc");
        // A file outside the project folder is stored with its absolute path, not as a relative
        // path that climbs up with "..".
        QTest::newRow("sibling folder") << true << QStringLiteral("can3") << QStringLiteral("CAN2")
                                        << QStringLiteral("other/c.dbc") << QStringLiteral("@");
        // Without a project file there is no folder to be relative to, so the path stays absolute.
        QTest::newRow("no project file") << false << QStringLiteral("can3") << QStringLiteral("CAN3")
                                         << QStringLiteral("proj/sub/b.dbc") << QStringLiteral("@");
        QTest::newRow("card without channels") << true << QStringLiteral("can4") << QString()
                                               << QStringLiteral("proj/sub/b.dbc") << QStringLiteral("sub/b.dbc");
    }
    void browsedFileIsRecordedWithTheImport()
    {
        QFETCH(bool, projectFile);
        QFETCH(QString, card);
        QFETCH(QString, endpoint);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        ImportFolder folder;
        // The two copies hold the same signals as the test file, so the expected names do not
        // depend on which file is chosen.
        QVERIFY(copyFile(importDbcSource(), folder.path("proj/sub/b.dbc")));
        QVERIFY(copyFile(importDbcSource(), folder.path("other/c.dbc")));
        if (!projectFile)
            folder.fixture.project.filePath.clear();
        const QString absolute = QDir(folder.dir.path()).absoluteFilePath(chosen);
        if (stored == QLatin1String("@"))
            stored = absolute;
        // A copy taken before the dialog opens. It serves as the base for the expected channels
        // and as the state that undo must restore exactly.
        const Project original = folder.fixture.project;
        FileDialogAnswer answer(absolute);

        QString sourceBefore, countBefore, sourceAfter, channelText;
        bool okBefore = true, accepted = false, answered = false;
        const QStringList names = runDbcImport(folder.fixture, DataRoute{card, endpoint}, [&](QDialog *dialog) {
            channelText = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcImportEndpoint"))->currentText();
            sourceBefore = sourceText(dialog);
            countBefore = statusText(dialog);
            okBefore = importOkEnabled(dialog);
            // The channel starts without a file, so there is nothing to import until this press.
            // The faked file dialog answers at once, and the preview is rebuilt before the next
            // line reads it.
            QVERIFY(pressDialogButton(dialog, QStringLiteral("browseImportDbc")));
            sourceAfter = sourceText(dialog);
            accepted = acceptDialog(dialog);
        }, &answered);
        QVERIFY(answered);
        QCOMPARE(answer.asked, (QStringList{QStringLiteral("选择 DBC 文件"), original.assetBaseDir(),
                                            QStringLiteral("DBC 文件 (*.dbc)")}));
        QCOMPARE(channelText, endpoint.isEmpty() ? QStringLiteral("单通道") : endpoint);
        QCOMPARE(sourceBefore, QStringLiteral("此通道尚未关联 DBC 文件"));
        QCOMPARE(countBefore, QStringLiteral("可见 0 / 共 0 个信号，已选 0 项"));
        QVERIFY(!okBefore);
        QCOMPARE(sourceAfter, stored);
        QVERIFY(accepted);
        // No signal was imported on this card before, so all five become points. Names count
        // across the whole project, though: "Temp" is still taken, which gives MsgA_Temp.
        QCOMPARE(names, (QStringList{QStringLiteral("Speed"), QStringLiteral("MsgA_Temp"), QStringLiteral("MsgB_Speed"),
                                     QStringLiteral("Flag"), QStringLiteral("Volt")}));

        const QJsonObject properties = projectWidgetProperties(folder.fixture.project, card);
        // A card without channels keeps the file in its own properties. Otherwise it goes into the
        // entry of the chosen channel, and the card itself must not get one, since its other
        // channels would then pick it up as well.
        if (endpoint.isEmpty()) {
            QCOMPARE(properties.value(QLatin1String("dbcFile")).toString(), stored);
        } else {
            QVERIFY(!properties.contains(QLatin1String("dbcFile")));
            QJsonArray channels = projectWidgetProperties(original, card).value(QLatin1String("canChannels")).toArray();
            // The expected list is the original one with a single entry changed, so the comparison
            // also fails if another channel was given the file or lost a property.
            for (qsizetype i = 0; i < channels.size(); ++i) {
                QJsonObject entry = channels.at(i).toObject();
                if (entry.value(QLatin1String("id")).toString() == endpoint)
                    entry.insert(QStringLiteral("dbcFile"), stored);
                channels.replace(i, entry);
            }
            QCOMPARE(properties.value(QLatin1String("canChannels")).toArray(), channels);
        }
        QCOMPARE(pointNamed(folder.fixture.project, QStringLiteral("Volt"))
                     .value(QLatin1String("binding")).toObject().value(QLatin1String("sourceEndpoint")).toString(),
                 endpoint);

        // Points and the file are one step and go back together.
        QCOMPARE(folder.fixture.steps.size(), 1);
        QVERIFY(folder.fixture.undo());
        QCOMPARE(folder.fixture.project.toJson(), original.toJson());
    }

    void cancelledBrowsingChangesNothing()
    {
        ImportFolder folder;
        FileDialogAnswer answer{QString()};
        QStringList rows;
        QString source;
        runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            // Clearing first makes a rebuilt preview visible: a rebuild checks the importable rows
            // again, so a selection that is still empty shows that the cancelled file dialog left
            // the preview alone.
            pressDialogButton(dialog, QStringLiteral("dbcClearSelection"));
            QVERIFY(pressDialogButton(dialog, QStringLiteral("browseImportDbc")));
            rows = checkedKeys(dialog);
            source = sourceText(dialog);
            cancelDialog(dialog);
        });
        // Three recorded texts prove that the file dialog was really asked for; without this the
        // test would also pass if the button did nothing.
        QCOMPARE(answer.asked.size(), 3);
        QCOMPARE(rows, QStringList());
        QCOMPARE(source, QStringLiteral("import.dbc"));
    }

    void staleProjectOrFileRefusesTheWholeImport_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<QStringList>("rowsAfter");

        const QString existing = QStringLiteral("MsgC.Volt|||已存在（跳过）|0|0");
        const QStringList fresh{QStringLiteral("MsgA.Speed|Speed|MsgA|待导入|1|1"),
                                QStringLiteral("MsgA.Temp|MsgA_Temp|MsgA|已调整点名|1|1"),
                                QStringLiteral("MsgB.Speed|MsgB_Speed|MsgB|已调整点名|1|1"),
                                QStringLiteral("MsgB.Flag|Flag|MsgB|待导入|1|1"), existing};
        // The signals are the same after the change, but the file is not the one the preview was
        // made from, so the import is refused and the user must look again.
        QTest::newRow("file grew by a byte") << QStringLiteral("append") << false << fresh;
        // A point named "Speed" appears while the dialog is open. The preview had promised that
        // name to MsgA.Speed; instead of quietly importing it under another name, the dialog
        // refuses and shows the new name MsgA_Speed.
        QTest::newRow("new name taken")
            << QStringLiteral("name") << false
            << QStringList{QStringLiteral("MsgA.Speed|MsgA_Speed|MsgA|已调整点名|1|1"), fresh.at(1), fresh.at(2), fresh.at(3),
                           existing};
        QTest::newRow("new name taken with blanks around it")
            << QStringLiteral("blank name") << false
            << QStringList{QStringLiteral("MsgA.Speed|MsgA_Speed|MsgA|已调整点名|1|1"), fresh.at(1), fresh.at(2), fresh.at(3),
                           existing};
        // The channel now names other.dbc, which is not in the project folder, so the rebuilt
        // preview has no rows.
        QTest::newRow("channel DBC changed") << QStringLiteral("dbc") << false << QStringList();
        QTest::newRow("card removed") << QStringLiteral("card") << false << QStringList();
        QTest::newRow("every checked key imported meanwhile")
            << QStringLiteral("imported") << false
            << QStringList{QStringLiteral("MsgA.Speed|||已存在（跳过）|0|0"), QStringLiteral("MsgA.Temp|||已存在（跳过）|0|0"),
                           QStringLiteral("MsgB.Speed|||已存在（跳过）|0|0"), QStringLiteral("MsgB.Flag|||已存在（跳过）|0|0"),
                           existing};
        // The file browsed before the refusal is dropped, and the rows come from import.dbc of the
        // channel again.
        QTest::newRow("browsed file forgotten")
            << QStringLiteral("name") << true
            << QStringList{QStringLiteral("MsgA.Speed|MsgA_Speed|MsgA|已调整点名|1|1"), fresh.at(1), fresh.at(2), fresh.at(3),
                           existing};
    }
    void staleProjectOrFileRefusesTheWholeImport()
    {
        QFETCH(QString, change);
        QFETCH(bool, browse);
        QFETCH(QStringList, rowsAfter);
        ImportFolder folder;
        QVERIFY(copyFile(importDbcSource(), folder.path("proj/sub/b.dbc")));
        FileDialogAnswer answer(folder.path("proj/sub/b.dbc"));
        Project changed;
        QString status, source;
        QStringList rows;
        bool stillOpen = false, okAfter = false, answered = false;
        const QStringList names = runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            if (browse)
                QVERIFY(pressDialogButton(dialog, QStringLiteral("browseImportDbc")));
            Project &live = folder.fixture.project;
            if (change == QLatin1String("append")) {
                QVERIFY(appendByte(folder.path("proj/import.dbc")));
            } else if (change == QLatin1String("name")) {
                folder.addPoint(R"({"name":"Speed","expression":"2"})");
            } else if (change == QLatin1String("blank name")) {
                folder.addPoint(R"({"name":"Speed ","expression":"2"})");
            } else if (change == QLatin1String("dbc")) {
                // {"id":"CAN0"} occurs once in importWidgets, so only the first channel of can1
                // gets a file of its own, which then counts before the file of the card.
                live.widgets = arrayFromJson(QByteArray(importWidgets).replace(R"({"id":"CAN0"})", R"({"id":"CAN0","dbcFile":"other.dbc"})"));
            } else if (change == QLatin1String("card")) {
                // The first top-level widget is the Frame around can1, so the card goes away
                // together with its parent.
                live.widgets.removeFirst();
            } else if (change == QLatin1String("imported")) {
                // The points are named "x_" plus the key, so they take none of the names in the
                // preview. What makes the rows unavailable is the binding to the same key, card
                // and channel.
                for (const char *key : {"MsgA.Speed", "MsgA.Temp", "MsgB.Speed", "MsgB.Flag"})
                    folder.addPoint(QStringLiteral(R"({"name":"x_%1","binding":{"parseMode":"CAN 信号名称","key":"%1","sourceCardId":"can1","sourceEndpoint":"CAN0"}})")
                                        .arg(QLatin1String(key)).toUtf8());
            }
            // Taken after the outside change and before the dialog is accepted, so the comparison
            // below shows whether the refused import itself wrote anything.
            changed = live;
            // The press goes through, but the dialog stays open with a rebuilt preview. The values
            // are read after it, and the step then has to cancel the dialog itself.
            QVERIFY(acceptDialog(dialog));
            stillOpen = dialog->isVisible();
            status = statusText(dialog);
            source = sourceText(dialog);
            rows = rowLines(dialog);
            okAfter = importOkEnabled(dialog);
            cancelDialog(dialog);
        }, &answered);
        QVERIFY(answered);
        QVERIFY(stillOpen);
        QVERIFY(names.isEmpty());
        QCOMPARE(status, QStringLiteral("工程或 DBC 已变化，请重新核对预览"));
        QCOMPARE(folder.fixture.project.toJson(), changed.toJson());
        QVERIFY(folder.fixture.steps.isEmpty());
        QCOMPARE(rows, rowsAfter);
        // The first row is enough to tell: in each case above the first four rows are either all
        // importable and checked again, or none of them is.
        QCOMPARE(okAfter, rowsAfter.size() == 5 && rowsAfter.constFirst().endsWith(QLatin1String("|1|1")));
        // A refusal forgets a browsed file: the preview is the channel's own file again.
        if (change == QLatin1String("dbc"))
            QCOMPARE(source, QStringLiteral("other.dbc"));
        else if (change == QLatin1String("card"))
            QCOMPARE(source, QStringLiteral("此通道尚未关联 DBC 文件"));
        else
            QCOMPARE(source, QStringLiteral("import.dbc"));
    }

    void keysImportedMeanwhileAreSkipped()
    {
        ImportFolder folder;
        bool answered = false;
        const QStringList names = runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            // One of the four checked signals gets its point elsewhere, under a name the preview
            // does not use. The remaining rows still mean what the preview said, so the import
            // goes on without that row instead of being refused; it is refused only when no
            // checked key is left, as in the "imported" case above.
            folder.addPoint(R"({"name":"Other","binding":{"parseMode":"CAN 信号名称","key":"MsgA.Speed","sourceCardId":"can1","sourceEndpoint":"CAN0"}})");
            acceptDialog(dialog);
        }, &answered);
        QVERIFY(answered);
        QCOMPARE(names, (QStringList{QStringLiteral("MsgA_Temp"), QStringLiteral("MsgB_Speed"), QStringLiteral("Flag")}));
        // No second point may be made for MsgA.Speed, whose new name would have been "Speed".
        QVERIFY(pointNamed(folder.fixture.project, QStringLiteral("Speed")).isEmpty());
        QCOMPARE(folder.fixture.steps.size(), 1);
    }

    void problemsLeaveAnEmptyTableAndNoImport_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("dbcText"); // written to proj/bad.dbc when not empty
        QTest::addColumn<QString>("status");     // "@" stands for the missing file's message
        QTest::addColumn<bool>("browsable");

        QTest::newRow("no CAN card") << QByteArray(R"([{"type":"SerialConfigCard","id":"ser"}])") << QByteArray()
                                     << QStringLiteral("请先在画布添加 CAN 连接卡") << false;
        // A card without a file is not an error: the ordinary count line is shown with zeros, and
        // browsing is offered so that a file can be chosen.
        QTest::newRow("no DBC file") << QByteArray(R"([{"type":"CanConfigCard","id":"c","properties":{}}])") << QByteArray()
                                     << QStringLiteral("可见 0 / 共 0 个信号，已选 0 项") << true;
        QTest::newRow("missing file") << QByteArray(R"([{"type":"CanConfigCard","id":"c","properties":{"dbcFile":"gone.dbc"}}])")
                                      << QByteArray() << QStringLiteral("@") << true;
        QTest::newRow("no message")
            << QByteArray(R"([{"type":"CanConfigCard","id":"c","properties":{"dbcFile":"bad.dbc"}}])")
            << QByteArray("VERSION \"\"\n\nthis is not a database\n") << QString() << true;
    }
    void problemsLeaveAnEmptyTableAndNoImport()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, dbcText);
        QFETCH(QString, status);
        QFETCH(bool, browsable);
        ImportFolder folder;
        folder.fixture.project.widgets = arrayFromJson(widgets);
        if (!dbcText.isEmpty()) {
            QFile file(folder.path("proj/bad.dbc"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(dbcText);
            file.close();
            QString error;
            // The expected text is taken from the parser itself, so the test does not repeat its
            // wording. It also makes sure that the file really fails to load.
            QVERIFY(!Dbc::load(file.fileName(), &error));
            status = error;
        }
        if (status == QLatin1String("@"))
            status = QStringLiteral("无法读取 DBC 文件: %1").arg(folder.path("proj/gone.dbc"));
        QString shownStatus;
        int rows = -1;
        // The start values are the opposite of what is expected, so a step that never ran cannot
        // pass for a good result.
        bool ok = true, browse = !browsable, answered = false;
        runDbcImport(folder.fixture, DataRoute{}, [&](QDialog *dialog) {
            shownStatus = statusText(dialog);
            rows = dbcSignalTable(dialog)->rowCount();
            ok = importOkEnabled(dialog);
            browse = dialogControl<QPushButton>(dialog, QStringLiteral("browseImportDbc"))->isEnabled();
            cancelDialog(dialog);
        }, &answered);
        QVERIFY(answered);
        // Guards the comparison below: two empty texts would be equal and would hide that a
        // problem was never reported.
        QVERIFY(!status.isEmpty());
        QCOMPARE(shownStatus, status);
        QCOMPARE(rows, 0);
        QVERIFY(!ok);
        QCOMPARE(browse, browsable);
        QVERIFY(folder.fixture.steps.isEmpty());
    }

    void routePreselectsCardAndChannel_data()
    {
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("channel");

        // A channel is listed by its id, followed by its name when it has one: CAN1 is named
        // "Motor", CAN0 has no name.
        const QStringList can1{QStringLiteral("CAN0"), QStringLiteral("CAN1 · Motor")};
        QTest::newRow("empty route") << QString() << QString() << QStringLiteral("can1") << can1 << QStringLiteral("CAN0");
        QTest::newRow("every connection") << QStringLiteral("@all") << QString() << QStringLiteral("can1") << can1
                                          << QStringLiteral("CAN0");
        // An unknown card falls back to the first one, yet the wanted channel is still looked up
        // there. can1 happens to have a CAN1, so that channel is chosen and not the first.
        QTest::newRow("unknown card") << QStringLiteral("nope") << QStringLiteral("CAN1") << QStringLiteral("can1") << can1
                                      << QStringLiteral("CAN1 · Motor");
        QTest::newRow("channel") << QStringLiteral("can1") << QStringLiteral("CAN1") << QStringLiteral("can1") << can1
                                 << QStringLiteral("CAN1 · Motor");
        // can3 has no CAN7, so its first channel is taken; the card of the route is kept.
        QTest::newRow("unknown channel") << QStringLiteral("can3") << QStringLiteral("CAN7") << QStringLiteral("can3")
                                         << QStringList{QStringLiteral("CAN2"), QStringLiteral("CAN3")} << QStringLiteral("CAN2");
        QTest::newRow("card without channels") << QStringLiteral("can2") << QString() << QStringLiteral("can2")
                                               << QStringList{QStringLiteral("单通道")} << QStringLiteral("单通道");
    }
    void routePreselectsCardAndChannel()
    {
        QFETCH(QString, linkId);
        QFETCH(QString, endpoint);
        QFETCH(QString, card);
        QFETCH(QStringList, channels);
        QFETCH(QString, channel);
        ImportFolder folder;
        QStringList cards, shownChannels;
        QString shownCard, shownChannel, title, objectName, ok;
        QSize size;
        runDbcImport(folder.fixture, DataRoute{linkId, endpoint}, [&](QDialog *dialog) {
            auto *cardBox = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcImportCard"));
            auto *channelBox = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcImportEndpoint"));
            cards = itemTexts(cardBox);
            shownCard = cardBox->currentText();
            shownChannels = itemTexts(channelBox);
            shownChannel = channelBox->currentText();
            auto *app = qobject_cast<AppDialog *>(dialog);
            title = app->titleLabel()->text();
            size = app->preferredSize();
            objectName = dialog->objectName();
            ok = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"))->text();
            cancelDialog(dialog);
        });
        // can1 comes first although it is nested in a Frame: cards are listed in the order of the
        // widget tree, whatever their depth.
        QCOMPARE(cards, (QStringList{QStringLiteral("can1"), QStringLiteral("can2"), QStringLiteral("can3"),
                                     QStringLiteral("can4")}));
        QCOMPARE(shownCard, card);
        QCOMPARE(shownChannels, channels);
        QCOMPARE(shownChannel, channel);
        QCOMPARE(title, QStringLiteral("从 DBC 批量导入数据点"));
        QCOMPARE(objectName, QStringLiteral("dbcPointImportDialog"));
        QCOMPARE(size, QSize(1160, 770));
        QCOMPARE(ok, QStringLiteral("导入所选数据点"));
    }

    void changingCardOrChannelRebuildsThePreview()
    {
        ImportFolder folder;
        FileDialogAnswer answer(folder.path("proj/import.dbc"));
        QStringList can3Channels, afterChannel, afterCard;
        QString sourceAfterBrowse, sourceAfterCard;
        runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            auto *cardBox = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcImportCard"));
            auto *channelBox = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcImportEndpoint"));
            // Index 1 is CAN1. The row of MsgC.Volt turns from skipped to importable, which shows
            // that the rows were worked out again for the new channel.
            channelBox->setCurrentIndex(1);
            afterChannel = rowLines(dialog);
            // Another card brings its own list of channels, so the second box must be refilled and
            // must not keep CAN0 and CAN1.
            cardBox->setCurrentIndex(cardBox->findData(QStringLiteral("can3")));
            can3Channels = itemTexts(channelBox);
            QVERIFY(pressDialogButton(dialog, QStringLiteral("browseImportDbc")));
            sourceAfterBrowse = sourceText(dialog);
            // A browsed file belongs to the card and channel it was chosen for. can4 has no file
            // of its own, so the preview must become empty instead of carrying the browsed one
            // along.
            cardBox->setCurrentIndex(cardBox->findData(QStringLiteral("can4")));
            sourceAfterCard = sourceText(dialog);
            afterCard = rowLines(dialog);
            cancelDialog(dialog);
        });
        QCOMPARE(afterChannel.constLast(), QStringLiteral("MsgC.Volt|Volt|MsgC|待导入|1|1"));
        QCOMPARE(can3Channels, (QStringList{QStringLiteral("CAN2"), QStringLiteral("CAN3")}));
        QCOMPARE(sourceAfterBrowse, QStringLiteral("import.dbc"));
        QCOMPARE(sourceAfterCard, QStringLiteral("此通道尚未关联 DBC 文件"));
        QCOMPARE(afterCard, QStringList());
    }

    void secondOpenUsesTheCachedDatabase()
    {
        ImportFolder folder;
        // The cache's own object; a parse for the dialog would replace it there.
        const CanDatabasePtr cached = designerCanDatabase(&folder.fixture.project, QStringLiteral("import.dbc"));
        QVERIFY(cached);
        QList<long> holders;
        for (int open = 0; open < 2; ++open) {
            runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
                // Counted while the dialog is open. A dialog that parsed the file for itself would
                // not hold this object, and the count would be 2; one that kept it after closing
                // would raise the second count to 4.
                holders << cached.use_count();
                cancelDialog(dialog);
            });
        }
        // The cache, this test and the open dialog.
        QCOMPARE(holders, (QList<long>{3, 3}));
        QCOMPARE(designerCanDatabase(&folder.fixture.project, QStringLiteral("import.dbc")), cached);
        // Back to the cache and this test: the closed dialogs have let go of the database.
        QCOMPARE(cached.use_count(), 2);
    }

    void englishTexts()
    {
        // Must be set before the dialog is opened, since the dialog takes its texts while it is
        // being built.
        const LanguageScope english(QStringLiteral("en_US"));
        ImportFolder folder;
        QString title, ok, status, existing, placeholder, first;
        runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            title = qobject_cast<AppDialog *>(dialog)->titleLabel()->text();
            ok = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"))->text();
            status = statusText(dialog);
            // Row 4 is MsgC.Volt, the signal that already has a point, and column 7 is the import
            // status.
            existing = dbcSignalTable(dialog)->item(4, 7)->text();
            placeholder = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("dbcImportSearch"))->placeholderText();
            first = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcMessageFilter"))->itemText(0);
            cancelDialog(dialog);
        });
        QCOMPARE(title, QStringLiteral("Import data points from DBC"));
        QCOMPARE(ok, QStringLiteral("Import selected points"));
        QCOMPARE(status, QStringLiteral("5 visible of 5 signals, 4 selected"));
        QCOMPARE(existing, QStringLiteral("Exists (skipped)"));
        QCOMPARE(placeholder, QStringLiteral("Search messages, signals or full keys"));
        QCOMPARE(first, QStringLiteral("All messages"));
    }

    void picturesInBothThemes()
    {
        ImportFolder folder;
        const QString pictures = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        // Saving a picture does not create missing folders, so the folder has to be there first.
        QVERIFY(QDir().mkpath(pictures));
        QStringList written;
        runDbcImport(folder.fixture, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, [&](QDialog *dialog) {
            // "msg" is part of each full key, so the search box is filled in the picture while no
            // row disappears.
            search(dialog, QStringLiteral("msg"));
            const QList<std::pair<LumoraQt::Theme, QString>> themes{{LumoraQt::Theme::Light, QStringLiteral("light")},
                                                                     {LumoraQt::Theme::Dark, QStringLiteral("dark")}};
            for (const auto &[theme, name] : themes) {
                LumoraQt::ThemeManager::instance()->setTheme(theme);
                // Runs the event loop for 300 ms, so the widgets can repaint in the new theme
                // before they are grabbed.
                QTest::qWait(300);
                const QString file = QDir(pictures).filePath(QStringLiteral("dbc_point_import-%1.png").arg(name));
                if (dialog->window()->grab().save(file))
                    written << file;
            }
            // The theme is shared by the whole program and would otherwise stay dark after this
            // test.
            LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
            cancelDialog(dialog);
        });
        QCOMPARE(written.size(), 2);
    }
};

TMSL_TEST_MAIN(DbcPointImportDialogTest)

#include "tst_dbc_point_import_dialog.moc"
