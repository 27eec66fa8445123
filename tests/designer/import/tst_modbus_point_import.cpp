// The Modbus point table import dialog, driven as a user would through the modal driver on the
// offscreen platform: sources (files, workbooks, clipboard) and what they become, the options and
// the column mapping, the preview planned against the project, the selection rules, and the
// commit with its stale checks and undo steps through the edits fixture.
#include "designer/import/modbus_point_import_dialog.h"

#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "core/pointmap/modbus_map_sync.h"
#include "core/pointmap/modbus_map_table.h"
#include "core/protocol/data_route.h"
#include "designer/import/modbus_table_export.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/theme.h"
#include "tests/designer/import/map_dialog_picture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/support/undo_history_fixture.h"
#include "tests/designer/support/widget_lookup.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "widgets/file_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QString dataFile(const QString &name)
{
    return QDir(qEnvironmentVariable("TMSL_TEST_DATA")).absoluteFilePath(QStringLiteral("../data/modbus/") + name);
}

// A TCP client card "tcp1" with target "A" (10.0.0.5:502), a serial card "com1" reading Modbus RTU
// and a UDP card "udp1"; the project file sits in folder.
Project sampleProject(const QString &folder, const QByteArray &points = "[]")
{
    Project project;
    project.filePath = QDir(folder).absoluteFilePath(QStringLiteral("panel.qdsn"));
    project.widgets = arrayFromJson(R"([
        {"id": "label1", "type": "Label", "properties": {}},
        {"id": "tcp1", "type": "TcpConfigCard", "properties": {"defaultMode": "客户端",
            "tcpTargets": [{"name": "A", "host": "10.0.0.5", "port": 502}]}},
        {"id": "com1", "type": "SerialConfigCard", "properties": {"defaultParser": "modbus"}},
        {"id": "udp1", "type": "UdpConfigCard", "properties": {}}
    ])");
    project.logic.insert(QStringLiteral("points"), arrayFromJson(points));
    return project;
}

const DataRoute kTargetA{QStringLiteral("tcp1"), QStringLiteral("10.0.0.5:502")};

// A Modbus device point of the route in the form the planner writes.
QJsonObject mergedModbusPoint(const QString &name, const QString &key, int address, const DataRoute &route = kTargetA)
{
    ModbusMapPoint point;
    point.key = key;
    point.name = name;
    point.address = address;
    return mergedPoint(QJsonObject(), name, point, ModbusMapDevice(), route);
}

QByteArray pointsJson(const QList<QJsonObject> &points)
{
    QJsonArray array;
    for (const QJsonObject &point : points)
        array.append(point);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

template<typename Control>
Control *importControl(QDialog *dialog, const char *name)
{
    return dialogControl<Control>(dialog, QString::fromLatin1(name));
}

// What the dialog showed, read inside the step.
struct Seen {
    QString source;
    QString summary;
    bool optionsShown = false;
    bool sheetShown = false;
    QStringList sheets;
    bool okEnabled = false;
    bool saveAsEnabled = false;
    QString registerOrder;
    QList<QStringList> cells; // rows of the table's eight texts
    QList<int> checkState;    // -1 not checkable, else 0 or 2
    QList<bool> nameEditable;
    QList<bool> hidden;
    QStringList cards;
    QStringList endpoints;
    QString cardId;
    QString endpoint;

    void read(QDialog *dialog)
    {
        source = importControl<QLabel>(dialog, "modbusImportSourceLabel")->text();
        summary = importControl<QLabel>(dialog, "modbusImportSummary")->text();
        optionsShown = !importControl<QWidget>(dialog, "modbusTableOptionsBar")->isHidden();
        auto *sheet = importControl<LumoraQt::ComboBox>(dialog, "modbusImportSheet");
        sheetShown = !sheet->isHidden();
        sheets.clear();
        for (int i = 0; i < sheet->count(); ++i)
            sheets.append(sheet->itemText(i));
        okEnabled = importControl<QPushButton>(dialog, "appDialogAccept")->isEnabled();
        saveAsEnabled = importControl<QPushButton>(dialog, "saveAsModbusMap")->isEnabled();
        auto *order = importControl<LumoraQt::ComboBox>(dialog, "modbusDefaultOrder");
        registerOrder = order->currentIndex() < 0 ? QString() : order->currentData().toString();
        auto *cardBox = importControl<LumoraQt::ComboBox>(dialog, "modbusImportCard");
        auto *endpointBox = importControl<LumoraQt::ComboBox>(dialog, "modbusImportEndpoint");
        cards.clear();
        for (int i = 0; i < cardBox->count(); ++i)
            cards.append(cardBox->itemData(i).toString());
        endpoints.clear();
        for (int i = 0; i < endpointBox->count(); ++i)
            endpoints.append(endpointBox->itemText(i));
        cardId = cardBox->currentData().toString();
        endpoint = endpointBox->currentData().toString();
        auto *table = importControl<QTableWidget>(dialog, "modbusImportTable");
        cells.clear();
        checkState.clear();
        nameEditable.clear();
        hidden.clear();
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < table->columnCount(); ++column)
                texts.append(table->item(row, column) ? table->item(row, column)->text() : QString());
            cells.append(texts);
            const QTableWidgetItem *first = table->item(row, 0);
            checkState.append(first->flags() & Qt::ItemIsUserCheckable ? int(first->checkState()) : -1);
            nameEditable.append(bool(table->item(row, 5)->flags() & Qt::ItemIsEditable));
            hidden.append(table->isRowHidden(row));
        }
    }

    QStringList column(int index) const
    {
        QStringList texts;
        for (const QStringList &row : cells)
            texts.append(row.value(index));
        return texts;
    }
};

// Runs the import over a shown window; step acts inside the dialog (browsing through the
// file dialog seam, typing, pressing) and may press OK or leave the dialog to be cancelled.
struct ImportRun {
    QStringList result;
    bool answered = false;
    bool forcedClosed = false;
};

ImportRun runModbusImport(UndoHistoryFixture &fixture, const DataRoute &route, const std::function<void(QDialog *)> &step,
                    bool cancelAfterStep = true)
{
    QWidget window;
    window.resize(1300, 860);
    window.show();
    ImportRun run;
    ModalDialogDriver driver(
        [&](QDialog *dialog) {
            step(dialog);
            if (cancelAfterStep && dialog->isVisible())
                cancelDialog(dialog);
        },
        [](QDialog *dialog) { return dialog->objectName() == QLatin1StringView("modbusPointImportDialog"); });
    run.result = importModbusPoints(fixture.edits(), route, &window);
    run.answered = driver.answered();
    run.forcedClosed = driver.forcedClosed();
    return run;
}

void browse(QDialog *dialog, const QString &path)
{
    fileDialogs().openFileName = [path](QWidget *, const QString &, const QString &, const QString &) { return path; };
    QVERIFY(pressDialogButton(dialog, QStringLiteral("browseModbusMap")));
}

void pasteText(QDialog *dialog, const QString &text)
{
    QApplication::clipboard()->setText(text);
    QVERIFY(pressDialogButton(dialog, QStringLiteral("pasteModbusClipboard")));
}

// The one-point map file of key "k1" named name at 40001 ("HR 0").
QByteArray mapFileBytes(const QList<std::pair<QString, int>> &points)
{
    ModbusMap map;
    for (const auto &[name, address] : points) {
        ModbusMapPoint point;
        point.key = QStringLiteral("k_") + name;
        point.name = name;
        point.address = address;
        map.points.append(point);
    }
    return map.toJsonBytes();
}

} // namespace

class ModbusPointImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sourceKindFollowsTheFileNameAndWhereItCameFrom_data();
    void sourceKindFollowsTheFileNameAndWhereItCameFrom();
    void workbookShowsTheSheetSelectorOnlyForSeveralSheets();
    void sourceFailuresLandInTheSummaryAndLeaveTheDialogUsable_data();
    void sourceFailuresLandInTheSummaryAndLeaveTheDialogUsable();
    void oversizedTableFileIsRefusedWithoutReadingIt();
    void columnMappingStartsBelowTheHeader_data();
    void columnMappingStartsBelowTheHeader();
    void columnMappingLabelsItemsFromTheRowAboveTheFirstDataRow();
    void columnMappingAcceptRewritesOptionsAndCancelKeepsThem();
    void previewShowsEveryKindOfChangeAgainstTheProject();
    void previewCellsWriteScalingAccessAndEnumTables_data();
    void previewCellsWriteScalingAccessAndEnumTables();
    void withoutConnectionCardsRowsCannotBeChosen();
    void targetsFollowTheRouteElseTheFirstModbusCard_data();
    void targetsFollowTheRouteElseTheFirstModbusCard();
    void repeatedNewNamesAreFlaggedUntilOneIsUnchecked();
    void searchFindsAddressesInTheTablesNumbering();
    void optionChangesKeepTypedNamesAndANewSourceDropsThem();
    void importWritesTheCheckedRowsAsOneStep();
    void browsedUnchangedMapIsOnlyAssociated();
    void savedMapAndImportMergeIntoOneStep();
    void staleProjectGetsNothingWritten_data();
    void staleProjectGetsNothingWritten();
    void enumTablesAreStoredOnlyForPointsThatNameThem_data();
    void enumTablesAreStoredOnlyForPointsThatNameThem();
    void emptyCommonGroupRemovesTheGroupOfUpdatedPoints();
    void exportedTableImportsBackUnchanged();
    void picturesOfTheImportDialogInBothThemes_data();
    void picturesOfTheImportDialogInBothThemes();
    void tableFilesAreReadInTheirEncodingAndDelimiter_data();
    void tableFilesAreReadInTheirEncodingAndDelimiter();
    void registerOrderShowsTheTablesDefault_data();
    void registerOrderShowsTheTablesDefault();
    void failedAssociationOfASavedMapReplansAndKeepsTheFile();
    void choosingAnotherCardLoadsItsConfiguredMap();
};

void ModbusPointImportTest::init()
{
    fileDialogs().openFileName = {};
    fileDialogs().saveFileNameWithFilter = {};
    QApplication::clipboard()->clear();
}

void ModbusPointImportTest::cleanup()
{
    fileDialogs().openFileName = {};
    fileDialogs().saveFileNameWithFilter = {};
}

void ModbusPointImportTest::sourceKindFollowsTheFileNameAndWhereItCameFrom_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("table");
    // A browsed map whose points are all unchanged may be accepted just to associate it.
    QTest::addColumn<bool>("onlyAssociate");

    QTest::newRow("browsed upper-case point map") << "X.MBMAP.JSON" << false << false << true;
    QTest::newRow("browsed plain json") << "y.json" << false << false << true;
    QTest::newRow("configured point map") << "X.MBMAP.JSON" << true << false << false;
    QTest::newRow("browsed txt") << "points.txt" << false << true << false;
    QTest::newRow("browsed dat") << "points.dat" << false << true << false;
    QTest::newRow("configured csv") << "points.csv" << true << true << false;
}

void ModbusPointImportTest::sourceKindFollowsTheFileNameAndWhereItCameFrom()
{
    QFETCH(QString, fileName);
    QFETCH(bool, configured);
    QFETCH(bool, table);
    QFETCH(bool, onlyAssociate);

    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QVERIFY(writeBytes(path, table ? QByteArray("名称,地址,key\n温度,0,k_温度\n") : mapFileBytes({{"温度", 0}})));
    Project project = sampleProject(dir.path(), pointsJson({mergedModbusPoint(QStringLiteral("温度"), QStringLiteral("k_温度"), 0)}));
    if (configured) {
        // Configured on target A of tcp1 (the second widget).
        QJsonObject card = project.widgets.at(1).toObject();
        QJsonObject properties = card.value(QLatin1StringView("properties")).toObject();
        QJsonArray targets = properties.value(QLatin1StringView("tcpTargets")).toArray();
        QJsonObject target = targets.at(0).toObject();
        target.insert(QStringLiteral("modbusMapFile"), fileName);
        targets.replace(0, target);
        properties.insert(QStringLiteral("tcpTargets"), targets);
        card.insert(QStringLiteral("properties"), properties);
        project.widgets.replace(1, card);
    }
    UndoHistoryFixture fixture(project);
    Seen seen;
    const ImportRun run = runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        if (!configured)
            browse(dialog, path);
        seen.read(dialog);
    });
    QVERIFY(run.answered);
    QCOMPARE(seen.source, fileName);
    QCOMPARE(seen.optionsShown, table);
    QCOMPARE(seen.cells.size(), 1);
    QCOMPARE(seen.okEnabled, onlyAssociate);
    QVERIFY2(!seen.summary.startsWith(QStringLiteral("无法")), qPrintable(seen.summary));
}

void ModbusPointImportTest::workbookShowsTheSheetSelectorOnlyForSeveralSheets()
{
    QTemporaryDir dir;
    UndoHistoryFixture fixture(sampleProject(dir.path()));
    Seen one, three, second;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, dataFile(QStringLiteral("one_sheet.xlsx")));
        one.read(dialog);
        browse(dialog, dataFile(QStringLiteral("three_sheets.xlsx")));
        three.read(dialog);
        // A register-order choice belongs to the sheet it was made on.
        auto *order = importControl<LumoraQt::ComboBox>(dialog, "modbusDefaultOrder");
        order->setCurrentIndex(1);
        importControl<LumoraQt::ComboBox>(dialog, "modbusImportSheet")->setCurrentIndex(1);
        second.read(dialog);
    });
    QVERIFY(!one.sheetShown);
    QCOMPARE(one.column(0), (QStringList{"温度", "压力"}));
    QVERIFY(three.sheetShown);
    QCOMPARE(three.sheets, (QStringList{"泵站", "阀门", "说明"}));
    QCOMPARE(three.column(0), (QStringList{"温度", "压力"}));
    QVERIFY(three.optionsShown);
    QCOMPARE(second.column(0), QStringList{"开度"});
    QCOMPARE(second.registerOrder, QStringLiteral("大端(AB CD)"));
    QCOMPARE(second.summary, QStringLiteral("新增 1 · 更新 0 · 无变化 0 · 异常 0 · 已选 1"));
}

void ModbusPointImportTest::sourceFailuresLandInTheSummaryAndLeaveTheDialogUsable_data()
{
    QTest::addColumn<QString>("fileName"); // empty: the clipboard
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("summary"); // empty: the error of the core reader

    QTest::newRow("blank clipboard") << QString() << QByteArray("  \n \n") << "剪贴板（0 行）"
                                     << "剪贴板中没有点表文本";
    QTest::newRow("missing file") << "missing.csv" << QByteArray() << "missing.csv" << QString();
    QTest::newRow("json that is no json") << "broken.json" << QByteArray("名称,地址\n") << "broken.json"
                                          << QString();
    QTest::newRow("table without a name column")
        << "points.csv" << QByteArray("地址,单位\n0,V\n") << "points.csv" << "点表需要名称列和地址列";
}

void ModbusPointImportTest::sourceFailuresLandInTheSummaryAndLeaveTheDialogUsable()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, source);
    QFETCH(QString, summary);

    QTemporaryDir dir;
    const QString path = fileName.isEmpty() ? QString() : dir.filePath(fileName);
    if (!fileName.isEmpty() && !content.isEmpty())
        QVERIFY(writeBytes(path, content));
    if (summary.isEmpty()) {
        // The texts of the readers themselves, whatever the platform says.
        if (fileName.endsWith(QLatin1StringView(".json")))
            QVERIFY(!ModbusMap::load(path, &summary));
        else
            QVERIFY(!readModbusMapFile(path, &summary));
        QVERIFY(!summary.isEmpty());
    }
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    QVERIFY(writeBytes(good, "名称,地址\n温度,0\n"));

    UndoHistoryFixture fixture(sampleProject(dir.path()));
    Seen failed, recovered;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        if (fileName.isEmpty())
            pasteText(dialog, QString::fromUtf8(content));
        else
            browse(dialog, path);
        failed.read(dialog);
        browse(dialog, good);
        recovered.read(dialog);
    });
    QCOMPARE(failed.source, source);
    QCOMPARE(failed.summary, summary);
    QVERIFY(failed.cells.isEmpty());
    QVERIFY(!failed.okEnabled);
    QCOMPARE(recovered.summary, QStringLiteral("新增 1 · 更新 0 · 无变化 0 · 异常 0 · 已选 1"));
    QVERIFY(recovered.okEnabled);
}

void ModbusPointImportTest::oversizedTableFileIsRefusedWithoutReadingIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sparse: no disk blocks behind the size.
        QVERIFY(file.resize(kMaxModbusMapFileBytes + 1));
    }
    UndoHistoryFixture fixture(sampleProject(dir.path()));
    Seen seen;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, path);
        seen.read(dialog);
    });
    QCOMPARE(seen.summary, QStringLiteral("文件太大"));
    QVERIFY(seen.cells.isEmpty());
}

namespace {

// What the column mapping offered, read inside its step.
struct MappingSeen {
    int start = 0;
    int minimum = 0;
    int maximum = 0;
    QStringList nameItems;
};

bool runMapping(const QList<QStringList> &rows, ModbusTableOptions &options, MappingSeen &seen,
                const std::function<void(QDialog *)> &act)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    ModalDialogDriver driver([&](QDialog *dialog) {
        auto *spin = importControl<QSpinBox>(dialog, "modbusFirstDataRow");
        seen.start = spin->value();
        seen.minimum = spin->minimum();
        seen.maximum = spin->maximum();
        auto *name = importControl<LumoraQt::ComboBox>(dialog, "modbusColumn_name");
        for (int i = 0; i < name->count(); ++i)
            seen.nameItems.append(name->itemText(i));
        act(dialog);
    });
    const bool accepted = configureColumns(&window, rows, options);
    return driver.answered() && accepted;
}

QList<QStringList> csvRows(const QStringList &lines)
{
    QList<QStringList> rows;
    for (const QString &line : lines)
        rows.append(line.split(u','));
    return rows;
}

} // namespace

void ModbusPointImportTest::columnMappingStartsBelowTheHeader_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("maximum");

    QTest::newRow("one row") << QStringList{"温度,0"} << 1 << 2;
    QTest::newRow("five rows without header") << QStringList{"a,1", "b,2", "c,3", "d,4", "e,5"} << 2 << 6;
    QTest::newRow("header in row index 3")
        << QStringList{"设备点表", "", "版本 2", "名称,地址,单位", "温度,0,°C"} << 5 << 6;
}

void ModbusPointImportTest::columnMappingStartsBelowTheHeader()
{
    QFETCH(QStringList, lines);
    QFETCH(int, start);
    QFETCH(int, maximum);

    ModbusTableOptions options;
    MappingSeen seen;
    QVERIFY(!runMapping(csvRows(lines), options, seen, [](QDialog *dialog) { cancelDialog(dialog); }));
    QCOMPARE(seen.start, start);
    QCOMPARE(seen.minimum, 1);
    QCOMPARE(seen.maximum, maximum);
    QCOMPARE(defaultFirstDataRow(csvRows(lines), options), start);
}

void ModbusPointImportTest::columnMappingLabelsItemsFromTheRowAboveTheFirstDataRow()
{
    const QList<QStringList> rows = csvRows({"名称,地址", "Name,  Reg  no ", "温度,0"});
    ModbusTableOptions options;
    options.firstDataRow = 0;
    MappingSeen first;
    runMapping(rows, options, first, [](QDialog *dialog) { cancelDialog(dialog); });
    QCOMPARE(first.nameItems, (QStringList{"自动识别", "不使用", "第 1 列: 名称", "第 2 列: 地址"}));

    options.firstDataRow = 2;
    MappingSeen third;
    runMapping(rows, options, third, [](QDialog *dialog) { cancelDialog(dialog); });
    QCOMPARE(third.nameItems, (QStringList{"自动识别", "不使用", "第 1 列: Name", "第 2 列: Reg no"}));

    // Moving the first data row relabels the items at once.
    MappingSeen moved;
    QStringList relabelled;
    runMapping(rows, options, moved, [&relabelled](QDialog *dialog) {
        importControl<QSpinBox>(dialog, "modbusFirstDataRow")->setValue(1);
        auto *name = importControl<LumoraQt::ComboBox>(dialog, "modbusColumn_name");
        relabelled = {name->itemText(2), name->itemText(3)};
        cancelDialog(dialog);
    });
    QCOMPARE(relabelled, (QStringList{"第 1 列: 名称", "第 2 列: 地址"}));
}

void ModbusPointImportTest::columnMappingAcceptRewritesOptionsAndCancelKeepsThem()
{
    const QList<QStringList> rows = csvRows({"名称,地址,单位", "温度,0,°C", "压力,1,kPa"});
    ModbusTableOptions options;
    options.columns.insert(QStringLiteral("unit"), 2);
    options.columns.insert(QStringLiteral("group"), -1);
    MappingSeen seen;
    const ModbusTableOptions before = options;
    QVERIFY(!runMapping(rows, options, seen, [](QDialog *dialog) {
        importControl<LumoraQt::ComboBox>(dialog, "modbusColumn_unit")->setCurrentIndex(0);
        cancelDialog(dialog);
    }));
    QCOMPARE(options.columns, before.columns);
    QVERIFY(!options.firstDataRow);

    QVERIFY(runMapping(rows, options, seen, [](QDialog *dialog) {
        // "自动识别" drops a key, "不使用" keeps it as -1, a column keeps its index.
        importControl<LumoraQt::ComboBox>(dialog, "modbusColumn_unit")->setCurrentIndex(0);
        importControl<LumoraQt::ComboBox>(dialog, "modbusColumn_name")->setCurrentIndex(3);
        importControl<LumoraQt::ComboBox>(dialog, "modbusColumn_key")->setCurrentIndex(1);
        importControl<QSpinBox>(dialog, "modbusFirstDataRow")->setValue(3);
        acceptDialog(dialog);
    }));
    const QHash<QString, qint32> expected{{"name", 1}, {"key", -1}, {"group", -1}};
    QCOMPARE(options.columns, expected);
    QCOMPARE(options.firstDataRow, std::optional<qint64>(2));
}

namespace {

// Project points on tcp1/A: "温度" (key t, HR 0), "压力" (key p, HR 1), two named "流量"; "电压"
// reads from com1.
QList<QJsonObject> goldenProjectPoints()
{
    return {mergedModbusPoint(QStringLiteral("温度"), QStringLiteral("t"), 0),
            mergedModbusPoint(QStringLiteral("压力"), QStringLiteral("p"), 1),
            mergedModbusPoint(QStringLiteral("流量"), QStringLiteral("f1"), 10),
            mergedModbusPoint(QStringLiteral("流量"), QStringLiteral("f2"), 11),
            mergedModbusPoint(QStringLiteral("电压"), QStringLiteral("v"), 0, DataRoute{QStringLiteral("com1"), QString()})};
}

const QByteArray kGoldenTable = "key,name,address,dataType,scale,offset,unit,regOrder\n"
                                "t,温度,0,uint16,,,°C,\n"
                                "p,压力,1,uint16,,,,\n"
                                "f9,流量,12,uint16,,,,\n"
                                "n1,电压,20,uint16,,,,\n"
                                "n2,电流,30,float32,,,A,CD AB\n"
                                "bad,坏点,40,uint16,x,,,\n"
                                "o1,油温,41,int16,0.1,-40,℃,\n";

} // namespace

void ModbusPointImportTest::previewShowsEveryKindOfChangeAgainstTheProject()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golden.csv"));
    QVERIFY(writeBytes(path, kGoldenTable));
    UndoHistoryFixture fixture(sampleProject(dir.path(), pointsJson(goldenProjectPoints())));
    Seen seen;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, path);
        seen.read(dialog);
    });
    const QList<QStringList> expected{
        {"温度", "HR 0 (0x0000)", "uint16", "°C", "R", "温度", "", "更新已有"},
        {"压力", "HR 1 (0x0001)", "uint16", "", "R", "压力", "", "无变化（跳过）"},
        {"流量", "HR 12 (0x000c)", "uint16", "", "R", "", "", "多个工程数据点匹配 流量"},
        {"电压", "HR 20 (0x0014)", "uint16", "", "R", "电压_2", "", "新增"},
        {"电流", "HR 30 (0x001e)", "float32 · CD AB", "A", "R", "电流", "", "新增"},
        {"坏点", "HR 40 (0x0028)", "uint16", "", "R", "", "", "点表第 7 行的 scale 无效"},
        {"油温", "HR 41 (0x0029)", "int16", "×0.1 −40 · ℃", "R", "油温", "", "新增"},
    };
    QCOMPARE(seen.cells.size(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(seen.cells.at(row), expected.at(row));
    QCOMPARE(seen.checkState, (QList<int>{2, -1, -1, 2, 2, -1, 2}));
    QCOMPARE(seen.nameEditable, (QList<bool>{false, false, false, true, true, false, true}));
    QCOMPARE(seen.summary, QStringLiteral("新增 3 · 更新 1 · 无变化 1 · 异常 2 · 已选 4"));
    QVERIFY(seen.okEnabled);
    QCOMPARE(seen.endpoints, QStringList{"A · 10.0.0.5:502"});
}

void ModbusPointImportTest::previewCellsWriteScalingAccessAndEnumTables_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("access");

    QTest::newRow("scale and negative offset") << QByteArray("a,0,0.1,-40,,,,") << "×0.1 −40" << "R";
    QTest::newRow("offset only") << QByteArray("a,0,1,5,,,,") << "+5" << "R";
    QTest::newRow("unit and enum table") << QByteArray("a,0,,,V,状态表,,") << "V · 枚举: 状态表" << "R";
    QTest::newRow("twelve digits") << QByteArray("a,0,0.333333333333333,,,,,") << "×0.333333333333" << "R";
    QTest::newRow("write function") << QByteArray("a,0,,,,,RW,16") << "" << "RW · FC16";
}

void ModbusPointImportTest::previewCellsWriteScalingAccessAndEnumTables()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, conversion);
    QFETCH(QString, access);

    UndoHistoryFixture fixture(sampleProject(QDir::tempPath()));
    Seen seen;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QString::fromUtf8("name,address,scale,offset,unit,enumTable,access,writeFunction\n" + row));
        seen.read(dialog);
    });
    QCOMPARE(seen.source, QStringLiteral("剪贴板（2 行）"));
    QCOMPARE(seen.cells.size(), 1);
    QCOMPARE(seen.cells.at(0).at(3), conversion);
    QCOMPARE(seen.cells.at(0).at(4), access);
}

void ModbusPointImportTest::withoutConnectionCardsRowsCannotBeChosen()
{
    Project project;
    project.widgets = arrayFromJson(R"([{"id": "label1", "type": "Label", "properties": {}}])");
    UndoHistoryFixture fixture(project);
    Seen seen;
    runModbusImport(fixture, DataRoute(), [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("名称,地址\n温度,0\n"));
        seen.read(dialog);
    });
    QCOMPARE(seen.summary, QStringLiteral("请先在画布添加串口、TCP、UDP 或 MQTT 连接卡"));
    QCOMPARE(seen.checkState, QList<int>{-1});
    QVERIFY(seen.cards.isEmpty());
    QVERIFY(seen.endpoints.isEmpty());
    QVERIFY(!seen.okEnabled);
}

void ModbusPointImportTest::targetsFollowTheRouteElseTheFirstModbusCard_data()
{
    QTest::addColumn<QString>("routeCard");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("endpoints");

    QTest::newRow("route's tcp card") << "tcp1" << "tcp1" << QStringList{"A · 10.0.0.5:502"};
    QTest::newRow("not a connection card") << "label1" << "com1" << QStringList{"默认端点"};
    QTest::newRow("udp card") << "udp1" << "udp1" << QStringList{"默认端点"};
}

void ModbusPointImportTest::targetsFollowTheRouteElseTheFirstModbusCard()
{
    QFETCH(QString, routeCard);
    QFETCH(QString, card);
    QFETCH(QStringList, endpoints);

    UndoHistoryFixture fixture(sampleProject(QDir::tempPath()));
    Seen seen;
    runModbusImport(fixture, DataRoute{routeCard, QString()}, [&](QDialog *dialog) { seen.read(dialog); });
    QCOMPARE(seen.cards, (QStringList{"tcp1", "com1", "udp1"}));
    QCOMPARE(seen.cardId, card);
    QCOMPARE(seen.endpoints, endpoints);
    QCOMPARE(seen.source, QStringLiteral("尚未选择点表"));
    QVERIFY(!seen.optionsShown);
}

void ModbusPointImportTest::repeatedNewNamesAreFlaggedUntilOneIsUnchecked()
{
    UndoHistoryFixture fixture(sampleProject(QDir::tempPath()));
    Seen typed, unchecked;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("名称,地址\n温度,0\n压力,1\n"));
        auto *table = importControl<QTableWidget>(dialog, "modbusImportTable");
        table->item(0, 5)->setText(QStringLiteral("X"));
        table->item(1, 5)->setText(QStringLiteral(" X "));
        typed.read(dialog);
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        unchecked.read(dialog);
    });
    const QString repeated = QStringLiteral("数据点名称不能为空或重复");
    QCOMPARE(typed.column(7), (QStringList{repeated, repeated}));
    QCOMPARE(typed.summary, QStringLiteral("新增 0 · 更新 0 · 无变化 0 · 异常 2 · 已选 2"));
    QVERIFY(!typed.okEnabled);
    QCOMPARE(unchecked.column(7), (QStringList{"新增", "新增"}));
    QCOMPARE(unchecked.summary, QStringLiteral("新增 2 · 更新 0 · 无变化 0 · 异常 0 · 已选 1"));
    QVERIFY(unchecked.okEnabled);
}

void ModbusPointImportTest::searchFindsAddressesInTheTablesNumbering()
{
    UndoHistoryFixture fixture(sampleProject(QDir::tempPath()));
    Seen modicon, byText, filtered, selectedVisible, cleared;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("名称,地址,分类,数据类型\n温度,40001,环境,uint16\n压力,40002,环境,uint16\n线圈,00001,输出,bool\n"));
        importControl<LumoraQt::ComboBox>(dialog, "modbusAddressBase")->setCurrentIndex(3);
        auto *search = importControl<QLineEdit>(dialog, "modbusImportSearch");
        search->setText(QStringLiteral("40001"));
        modicon.read(dialog);
        search->setText(QStringLiteral("输出"));
        byText.read(dialog);
        // "全选可见" leaves hidden rows alone; "清空选择" clears them too.
        QVERIFY(pressDialogButton(dialog, QStringLiteral("modbusClearSelection")));
        QVERIFY(pressDialogButton(dialog, QStringLiteral("modbusSelectVisible")));
        selectedVisible.read(dialog);
        search->clear();
        importControl<LumoraQt::ComboBox>(dialog, "modbusSyncFilter")->setCurrentIndex(2);
        filtered.read(dialog);
        QVERIFY(pressDialogButton(dialog, QStringLiteral("modbusClearSelection")));
        importControl<LumoraQt::ComboBox>(dialog, "modbusSyncFilter")->setCurrentIndex(0);
        cleared.read(dialog);
    });
    QCOMPARE(modicon.column(1), (QStringList{"HR 0 (0x0000)", "HR 1 (0x0001)", "CO 0 (0x0000)"}));
    QCOMPARE(modicon.hidden, (QList<bool>{false, true, true}));
    QCOMPARE(byText.hidden, (QList<bool>{true, true, false}));
    QCOMPARE(selectedVisible.checkState, (QList<int>{0, 0, 2}));
    QCOMPARE(filtered.hidden, (QList<bool>{true, true, true}));
    QCOMPARE(cleared.checkState, (QList<int>{0, 0, 0}));
    QVERIFY(!cleared.okEnabled);
}

void ModbusPointImportTest::optionChangesKeepTypedNamesAndANewSourceDropsThem()
{
    UndoHistoryFixture fixture(sampleProject(QDir::tempPath()));
    Seen kept, dropped;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("名称,地址,系数\n温度,1,10\n"));
        auto *table = importControl<QTableWidget>(dialog, "modbusImportTable");
        table->item(0, 5)->setText(QStringLiteral("室温"));
        importControl<LumoraQt::ComboBox>(dialog, "modbusScaleMode")->setCurrentIndex(1);
        importControl<LumoraQt::ComboBox>(dialog, "modbusAddressBase")->setCurrentIndex(2);
        importControl<LumoraQt::ComboBox>(dialog, "modbusDefaultOrder")->setCurrentIndex(3);
        kept.read(dialog);
        pasteText(dialog, QStringLiteral("名称,地址,系数\n温度,1,10\n"));
        dropped.read(dialog);
    });
    QCOMPARE(kept.cells.value(0).value(5), QStringLiteral("室温"));
    QCOMPARE(kept.cells.value(0).value(3), QStringLiteral("×0.1"));
    QCOMPARE(kept.cells.value(0).value(1), QStringLiteral("HR 0 (0x0000)"));
    QCOMPARE(kept.registerOrder, QStringLiteral("小端字节交换(DC BA)"));
    QCOMPARE(dropped.cells.value(0).value(5), QStringLiteral("温度"));
    QCOMPARE(dropped.registerOrder, QStringLiteral("大端(AB CD)"));
}

namespace {

QJsonArray projectPoints(const Project &project)
{
    return project.logic.value(QLatin1StringView("points")).toArray();
}

QJsonObject widgetNamed(const Project &project, const QString &id)
{
    for (const QJsonValue &value : project.widgets)
        if (value.toObject().value(QLatin1StringView("id")).toString() == id)
            return value.toObject();
    return {};
}

QString targetMapFile(const Project &project)
{
    return widgetNamed(project, QStringLiteral("tcp1"))
        .value(QLatin1StringView("properties"))
        .toObject()
        .value(QLatin1StringView("tcpTargets"))
        .toArray()
        .at(0)
        .toObject()
        .value(QLatin1StringView("modbusMapFile"))
        .toString();
}

// Edits one widget of the project in place.
void editWidget(Project &project, const QString &id, const std::function<void(QJsonObject &)> &edit)
{
    for (qsizetype i = 0; i < project.widgets.size(); ++i) {
        QJsonObject widget = project.widgets.at(i).toObject();
        if (widget.value(QLatin1StringView("id")).toString() != id)
            continue;
        edit(widget);
        project.widgets.replace(i, widget);
    }
}

void editProperties(Project &project, const QString &id, const std::function<void(QJsonObject &)> &edit)
{
    editWidget(project, id, [&edit](QJsonObject &widget) {
        QJsonObject properties = widget.value(QLatin1StringView("properties")).toObject();
        edit(properties);
        widget.insert(QStringLiteral("properties"), properties);
    });
}

} // namespace

void ModbusPointImportTest::importWritesTheCheckedRowsAsOneStep()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golden.csv"));
    QVERIFY(writeBytes(path, kGoldenTable));
    UndoHistoryFixture fixture(sampleProject(dir.path(), pointsJson(goldenProjectPoints())));
    const ImportRun run = runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, path);
        // The name being typed when OK is pressed counts.
        auto *table = importControl<QTableWidget>(dialog, "modbusImportTable");
        table->setCurrentCell(4, 5);
        table->editItem(table->item(4, 5));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("电流1"));
        QVERIFY(acceptDialog(dialog));
    });
    QVERIFY(!run.forcedClosed);
    QCOMPARE(run.result, (QStringList{"温度", "电压_2", "电流1", "油温"}));
    QCOMPARE(fixture.stepCount(), 1);
    const QString label = fixture.steps.last().label;
    QVERIFY(label.startsWith(u'{') && label.endsWith(u'}'));
    QVERIFY(!QUuid::fromString(label).isNull());
    const Project &after = fixture.project;
    QCOMPARE(projectPoints(after).size(), 8);
    QCOMPARE(pointNamed(after, QStringLiteral("温度")).value(QLatin1StringView("unit")).toString(), QStringLiteral("°C"));
    const QJsonObject binding = pointNamed(after, QStringLiteral("电流1")).value(QLatin1StringView("binding")).toObject();
    QCOMPARE(binding.value(QLatin1StringView("sourceCardId")).toString(), QStringLiteral("tcp1"));
    QCOMPARE(binding.value(QLatin1StringView("sourceEndpoint")).toString(), QStringLiteral("10.0.0.5:502"));
    QCOMPARE(binding.value(QLatin1StringView("mbRegIndex")).toInt(), 30);
    // A table source is never associated with the target.
    QCOMPARE(targetMapFile(after), QString());
}

void ModbusPointImportTest::browsedUnchangedMapIsOnlyAssociated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("maps/y.mbmap.json"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("maps")));
    QVERIFY(writeBytes(path, mapFileBytes({{"温度", 0}})));
    UndoHistoryFixture fixture(
        sampleProject(dir.path(), pointsJson({mergedModbusPoint(QStringLiteral("温度"), QStringLiteral("k_温度"), 0)})));
    const QJsonArray pointsBefore = projectPoints(fixture.project);
    Seen seen;
    const ImportRun run = runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, path);
        seen.read(dialog);
        QVERIFY(acceptDialog(dialog));
    });
    QCOMPARE(seen.column(7), QStringList{"无变化（跳过）"});
    QVERIFY(seen.okEnabled);
    QVERIFY(run.answered && !run.forcedClosed);
    QCOMPARE(run.result, QStringList());
    QCOMPARE(fixture.stepCount(), 1);
    QCOMPARE(targetMapFile(fixture.project), QStringLiteral("maps/y.mbmap.json"));
    QCOMPARE(projectPoints(fixture.project), pointsBefore);
}

void ModbusPointImportTest::savedMapAndImportMergeIntoOneStep()
{
    QTemporaryDir dir;
    UndoHistoryFixture fixture(sampleProject(dir.path()));
    const QString saved = dir.filePath(QStringLiteral("saved.mbmap.json"));
    fileDialogs().saveFileNameWithFilter = [saved](QWidget *, const QString &, const QString &, const QString &,
                                                   QString *) { return saved; };
    qsizetype stepsAfterSave = -1;
    Seen afterSave;
    const ImportRun run = runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("名称,地址\n温度,0\n压力,1\n"));
        QVERIFY(pressDialogButton(dialog, QStringLiteral("saveAsModbusMap")));
        stepsAfterSave = fixture.stepCount();
        afterSave.read(dialog);
        QVERIFY(acceptDialog(dialog));
    });
    QVERIFY(QFile::exists(saved));
    QCOMPARE(stepsAfterSave, 1);
    QCOMPARE(afterSave.summary, QStringLiteral("新增 2 · 更新 0 · 无变化 0 · 异常 0 · 已选 2"));
    QCOMPARE(run.result, (QStringList{"温度", "压力"}));
    // One undo step holds the association and the points.
    QCOMPARE(fixture.stepCount(), 1);
    QCOMPARE(targetMapFile(fixture.project), QStringLiteral("saved.mbmap.json"));
    QCOMPARE(projectPoints(fixture.project).size(), 2);
    QCOMPARE(targetMapFile(fixture.steps.at(1).after), QStringLiteral("saved.mbmap.json"));
    QCOMPARE(projectPoints(fixture.steps.at(1).after).size(), 2);
}

void ModbusPointImportTest::staleProjectGetsNothingWritten_data()
{
    QTest::addColumn<QString>("cause");
    // Whether the pasted table stays: only while the target's configured map is the same.
    QTest::addColumn<bool>("sourceKept");
    QTest::newRow("points") << "points" << true;
    QTest::newRow("enum tables") << "enum tables" << true;
    QTest::newRow("card type") << "card type" << false;
    QTest::newRow("endpoint") << "endpoint" << false;
    QTest::newRow("slave") << "slave" << true;
    QTest::newRow("configured map") << "configured map" << false;
}

void ModbusPointImportTest::staleProjectGetsNothingWritten()
{
    QFETCH(QString, cause);
    QFETCH(bool, sourceKept);

    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("other.mbmap.json")), mapFileBytes({{"湿度", 7}})));
    UndoHistoryFixture fixture(sampleProject(dir.path()));
    Project changed;
    Seen seen;
    bool stayedOpen = false;
    const ImportRun run = runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("名称,地址\n温度,0\n"));
        fixture.changeBehind([&cause](Project &project) {
            if (cause == u"points")
                project.logic.insert(QStringLiteral("points"),
                                     QJsonArray{mergedModbusPoint(QStringLiteral("温度"), QStringLiteral("t"), 0)});
            else if (cause == u"enum tables")
                project.enumTables.insert(QStringLiteral("状态"), QStringLiteral("0=关\n1=开"));
            else if (cause == u"card type")
                editWidget(project, QStringLiteral("tcp1"),
                           [](QJsonObject &card) { card.insert(QStringLiteral("type"), QStringLiteral("CanConfigCard")); });
            else if (cause == u"endpoint")
                editProperties(project, QStringLiteral("tcp1"), [](QJsonObject &properties) {
                    properties.insert(QStringLiteral("tcpTargets"),
                                      QJsonArray{QJsonObject{{"name", "A"}, {"host", "10.0.0.5"}, {"port", 503}}});
                });
            else if (cause == u"slave")
                editProperties(project, QStringLiteral("tcp1"),
                               [](QJsonObject &properties) { properties.insert(QStringLiteral("modbusSlave"), 5); });
            else
                editProperties(project, QStringLiteral("tcp1"), [](QJsonObject &properties) {
                    properties.insert(QStringLiteral("modbusMapFile"), QStringLiteral("other.mbmap.json"));
                });
        });
        changed = fixture.project;
        acceptDialog(dialog);
        stayedOpen = dialog->isVisible();
        seen.read(dialog);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(run.result, QStringList());
    QCOMPARE(seen.summary, QStringLiteral("工程已变化，请重新核对预览"));
    QCOMPARE(fixture.stepCount(), 0);
    QCOMPARE(fixture.project.toJson(), changed.toJson());
    QCOMPARE(seen.source == QStringLiteral("剪贴板（2 行）"), sourceKept);
}

void ModbusPointImportTest::enumTablesAreStoredOnlyForPointsThatNameThem_data()
{
    QTest::addColumn<bool>("otherPointNamesIt");
    QTest::newRow("only the unchecked update names it") << false;
    QTest::newRow("another point names it") << true;
}

void ModbusPointImportTest::enumTablesAreStoredOnlyForPointsThatNameThem()
{
    QFETCH(bool, otherPointNamesIt);

    QTemporaryDir dir;
    ModbusMap map;
    map.enums.insert(QStringLiteral("状态A"), QStringLiteral("0=停\n1=开"));
    map.enums.insert(QStringLiteral("状态B"), QStringLiteral("0=低\n1=高"));
    ModbusMapPoint updated;
    updated.key = QStringLiteral("t");
    updated.name = QStringLiteral("温度");
    updated.enumTable = QStringLiteral("状态A");
    ModbusMapPoint added;
    added.key = QStringLiteral("h");
    added.name = QStringLiteral("湿度");
    added.address = 5;
    added.enumTable = QStringLiteral("状态B");
    map.points = {updated, added};
    const QString path = dir.filePath(QStringLiteral("enums.mbmap.json"));
    QVERIFY(writeBytes(path, map.toJsonBytes()));

    QList<QJsonObject> points{mergedModbusPoint(QStringLiteral("温度"), QStringLiteral("t"), 0)};
    if (otherPointNamesIt) {
        QJsonObject other = mergedModbusPoint(QStringLiteral("压力"), QStringLiteral("p"), 0, DataRoute{QStringLiteral("com1"), {}});
        other.insert(QStringLiteral("enumTable"), QStringLiteral("状态A"));
        points.append(other);
    }
    UndoHistoryFixture fixture(sampleProject(dir.path(), pointsJson(points)));
    Seen seen;
    const ImportRun run = runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, path);
        importControl<QTableWidget>(dialog, "modbusImportTable")->item(0, 0)->setCheckState(Qt::Unchecked);
        seen.read(dialog);
        QVERIFY(acceptDialog(dialog));
    });
    QCOMPARE(seen.column(7), (QStringList{"更新已有", "新增"}));
    QCOMPARE(run.result, QStringList{"湿度"});
    QVERIFY(fixture.project.enumTables.contains(QStringLiteral("状态B")));
    QCOMPARE(fixture.project.enumTables.contains(QStringLiteral("状态A")), otherPointNamesIt);
    QVERIFY(!pointNamed(fixture.project, QStringLiteral("温度")).contains(QLatin1StringView("enumTable")));
}

void ModbusPointImportTest::emptyCommonGroupRemovesTheGroupOfUpdatedPoints()
{
    QTemporaryDir dir;
    ModbusMapPoint grouped;
    grouped.key = QStringLiteral("t");
    grouped.name = QStringLiteral("温度");
    grouped.group = QStringLiteral("环境");
    UndoHistoryFixture fixture(sampleProject(
        dir.path(), pointsJson({mergedPoint(QJsonObject(), grouped.name, grouped, ModbusMapDevice(), kTargetA)})));
    Seen kept, common;
    const ImportRun run = runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("key,名称,地址,分类\nt,温度,0,环境\n"));
        kept.read(dialog);
        importControl<QCheckBox>(dialog, "modbusKeepGroup")->setChecked(false);
        common.read(dialog);
        QVERIFY(acceptDialog(dialog));
    });
    QCOMPARE(kept.column(7), QStringList{"无变化（跳过）"});
    QCOMPARE(common.column(6), QStringList{""});
    QCOMPARE(common.column(7), QStringList{"更新已有"});
    QCOMPARE(run.result, QStringList{"温度"});
    QVERIFY(!pointNamed(fixture.project, QStringLiteral("温度")).contains(QLatin1StringView("group")));
}

void ModbusPointImportTest::exportedTableImportsBackUnchanged()
{
    QTemporaryDir dir;
    ModbusMapPoint level;
    level.key = QStringLiteral("lvl");
    level.name = QStringLiteral("液位");
    level.dataType = QStringLiteral("float32");
    level.regOrder = QStringLiteral("小端(CD AB)");
    level.scale = 0.1;
    level.offset = -40;
    level.unit = QStringLiteral("m");
    level.address = 4;
    ModbusMapPoint pump;
    pump.key = QStringLiteral("pump");
    pump.name = QStringLiteral("泵");
    pump.area = QStringLiteral("co");
    pump.dataType = QStringLiteral("bool");
    pump.access = ModbusAccess::RW;
    pump.writeFunction = 5;
    pump.group = QStringLiteral("输出");
    QList<QJsonObject> points;
    for (const ModbusMapPoint &point : {level, pump})
        points.append(mergedPoint(QJsonObject(), point.name, point, ModbusMapDevice(), kTargetA));
    points.append(mergedModbusPoint(QStringLiteral("温度"), QStringLiteral("t"), 0));
    const Project project = sampleProject(dir.path(), pointsJson(points));
    // Exported as a CSV table by the export itself, its save dialog answered.
    const QString path = dir.filePath(QStringLiteral("exported.csv"));
    fileDialogs().saveFileNameWithFilter = [path](QWidget *, const QString &, const QString &, const QString &,
                                                  QString *) { return path; };
    QVERIFY(exportModbusPoints(project, kTargetA, nullptr));
    QVERIFY(QFile(path).size() > 0);

    UndoHistoryFixture fixture(project);
    Seen seen;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, path);
        seen.read(dialog);
    });
    QCOMPARE(seen.column(7), QStringList(3, QStringLiteral("无变化（跳过）")));
    QVERIFY(!seen.okEnabled);
}

void ModbusPointImportTest::picturesOfTheImportDialogInBothThemes_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("light") << int(LumoraQt::Theme::Light);
    QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
}

void ModbusPointImportTest::picturesOfTheImportDialogInBothThemes()
{
    QFETCH(int, theme);
    auto *themes = LumoraQt::ThemeManager::instance();
    const LumoraQt::Theme before = themes->theme();
    themes->setTheme(LumoraQt::Theme(theme));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golden.csv"));
    QVERIFY(writeBytes(path, kGoldenTable));
    UndoHistoryFixture fixture(sampleProject(dir.path(), pointsJson(goldenProjectPoints())));
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1300, 860);
    window.show();
    QImage picture, mapping;
    ModalDialogDriver driver(
        [&](QDialog *dialog) {
            browse(dialog, path);
            picture = settledPicture(dialog, &window);
            cancelDialog(dialog);
        },
        [](QDialog *dialog) { return dialog->objectName() == QLatin1StringView("modbusPointImportDialog"); });
    importModbusPoints(fixture.edits(), kTargetA, &window);
    ModalDialogDriver mappingDriver([&](QDialog *dialog) {
        mapping = settledPicture(dialog, &window);
        cancelDialog(dialog);
    });
    ModbusTableOptions options;
    configureColumns(&window, ModbusTable::readRows(kGoldenTable), options);
    themes->setTheme(before);
    QVERIFY(driver.answered() && mappingDriver.answered());
    QVERIFY(picture.save(picturePath(QStringLiteral("modbus_import"), LumoraQt::Theme(theme))));
    QVERIFY(mapping.save(picturePath(QStringLiteral("modbus_import_columns"), LumoraQt::Theme(theme))));
}

void ModbusPointImportTest::tableFilesAreReadInTheirEncodingAndDelimiter_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("utf-8 with byte-order mark") << "bom.csv";
    QTest::newRow("tab separated") << "points.tsv";
    QTest::newRow("gbk") << "gbk.csv";
    QTest::newRow("semicolons") << "semicolon.csv";
}

void ModbusPointImportTest::tableFilesAreReadInTheirEncodingAndDelimiter()
{
    QFETCH(QString, fileName);
    UndoHistoryFixture fixture(sampleProject(QDir::tempPath()));
    Seen seen;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        browse(dialog, dataFile(fileName));
        seen.read(dialog);
    });
    QCOMPARE(seen.source, fileName);
    QCOMPARE(seen.column(0), (QStringList{"温度", "压力"}));
    QCOMPARE(seen.column(1), (QStringList{"HR 0 (0x0000)", "HR 1 (0x0001)"}));
    QCOMPARE(seen.summary, QStringLiteral("新增 2 · 更新 0 · 无变化 0 · 异常 0 · 已选 2"));
}

void ModbusPointImportTest::registerOrderShowsTheTablesDefault_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no default in the table") << "名称,地址\n温度,0\n" << "大端(AB CD)";
    QTest::newRow("table default") << "名称,地址,defaultRegOrder\n温度,0,CD AB\n" << "小端(CD AB)";
    QTest::newRow("unknown default") << "名称,地址,defaultRegOrder\n温度,0,XYZ\n" << "";
    QTest::newRow("no conversion") << "地址\n0\n" << "大端(AB CD)";
}

void ModbusPointImportTest::registerOrderShowsTheTablesDefault()
{
    QFETCH(QString, table);
    QFETCH(QString, shown);
    UndoHistoryFixture fixture(sampleProject(QDir::tempPath()));
    Seen seen, chosen;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, table);
        seen.read(dialog);
        // A choice becomes the default of the next conversion.
        importControl<LumoraQt::ComboBox>(dialog, "modbusDefaultOrder")->setCurrentIndex(2);
        chosen.read(dialog);
    });
    QCOMPARE(seen.registerOrder, shown);
    QCOMPARE(chosen.registerOrder, QStringLiteral("大端字节交换(BA DC)"));
}

void ModbusPointImportTest::failedAssociationOfASavedMapReplansAndKeepsTheFile()
{
    QTemporaryDir dir;
    UndoHistoryFixture fixture(sampleProject(dir.path()));
    const QString saved = dir.filePath(QStringLiteral("saved.mbmap.json"));
    fileDialogs().saveFileNameWithFilter = [saved](QWidget *, const QString &, const QString &, const QString &,
                                                   QString *) { return saved; };
    Seen seen;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        pasteText(dialog, QStringLiteral("名称,地址\n温度,0\n"));
        // Another editor gave target A a map meanwhile.
        fixture.changeBehind([](Project &project) {
            editProperties(project, QStringLiteral("tcp1"), [](QJsonObject &properties) {
                properties.insert(QStringLiteral("tcpTargets"),
                                  QJsonArray{QJsonObject{{"name", "A"}, {"host", "10.0.0.5"}, {"port", 502},
                                                         {"modbusMapFile", "theirs.mbmap.json"}}});
            });
        });
        QVERIFY(pressDialogButton(dialog, QStringLiteral("saveAsModbusMap")));
        seen.read(dialog);
    });
    QVERIFY(QFile::exists(saved));
    QCOMPARE(fixture.stepCount(), 0);
    QCOMPARE(targetMapFile(fixture.project), QStringLiteral("theirs.mbmap.json"));
    // The fresh snapshot names another map, which replaces the pasted table.
    QCOMPARE(seen.source, QStringLiteral("theirs.mbmap.json"));
}

void ModbusPointImportTest::choosingAnotherCardLoadsItsConfiguredMap()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("com.mbmap.json")), mapFileBytes({{"频率", 3}})));
    Project project = sampleProject(dir.path());
    editProperties(project, QStringLiteral("com1"), [](QJsonObject &properties) {
        properties.insert(QStringLiteral("modbusMapFile"), QStringLiteral(" com.mbmap.json "));
    });
    UndoHistoryFixture fixture(project);
    Seen opened, serial, back;
    runModbusImport(fixture, kTargetA, [&](QDialog *dialog) {
        opened.read(dialog);
        auto *cards = importControl<LumoraQt::ComboBox>(dialog, "modbusImportCard");
        cards->setCurrentIndex(1);
        serial.read(dialog);
        cards->setCurrentIndex(0);
        back.read(dialog);
    });
    QCOMPARE(opened.source, QStringLiteral("尚未选择点表"));
    QVERIFY(opened.cells.isEmpty());
    QCOMPARE(serial.cardId, QStringLiteral("com1"));
    QCOMPARE(serial.endpoints, QStringList{"默认端点"});
    QCOMPARE(serial.source, QStringLiteral("com.mbmap.json"));
    QVERIFY(!serial.optionsShown);
    QCOMPARE(serial.column(0), QStringList{"频率"});
    // A configured map is no browsed one: nothing to associate, nothing selected.
    QCOMPARE(serial.summary, QStringLiteral("新增 1 · 更新 0 · 无变化 0 · 异常 0 · 已选 1"));
    QCOMPARE(back.source, QStringLiteral("尚未选择点表"));
    QVERIFY(back.cells.isEmpty());
    QCOMPARE(back.endpoint, QStringLiteral("10.0.0.5:502"));
}

TMSL_TEST_MAIN(ModbusPointImportTest)

#include "tst_modbus_point_import.moc"
