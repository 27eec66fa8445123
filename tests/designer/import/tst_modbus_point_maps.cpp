// Point map files of Modbus cards: the name and format a save takes from the answered file
// dialog, the question before replacing a file under a changed name, failures shown once in the
// notice, and the compare-and-set association of a map with a card or a TCP client target. The
// file dialog is answered through the fileDialogs() seam, the kit dialogs by the modal driver, on
// the offscreen platform with real temporary folders.
#include "designer/import/modbus_point_maps.h"

#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/data_route.h"
#include "designer/properties/property_rows.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "tests/designer/import/map_dialog_picture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "widgets/file_dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <utility>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Both filters are compared word for word with what the save dialog is offered: joined by ";;"
// with the point map first, or the point map filter alone. They also serve as the filter the user
// leaves picked, so a changed wording shows up as a failing comparison.
const QString kJsonFilter = QStringLiteral("Tamsel Modbus 点表 (*.mbmap.json)");
const QString kCsvFilter = QStringLiteral("CSV 点表 (*.csv)");

// The two points differ on purpose: the first leaves area, data type and access at their defaults,
// the second sets all three. The Chinese names and the degree sign put non-ASCII text into every
// file written from this map.
ModbusMap sampleMap()
{
    ModbusMap map;
    map.device.defaultSlave = 3;
    ModbusMapPoint temperature;
    temperature.key = QStringLiteral("temp");
    temperature.name = QStringLiteral("温度");
    // The CSV check looks for this address as the field 0x0010.
    temperature.address = 0x10;
    temperature.unit = QStringLiteral("°C");
    ModbusMapPoint running;
    running.key = QStringLiteral("run");
    running.name = QStringLiteral("运行");
    running.area = QStringLiteral("co");
    running.address = 1;
    running.dataType = QStringLiteral("bool");
    running.access = ModbusAccess::RW;
    map.points = {temperature, running};
    return map;
}

// What the save dialog was asked, and the answer it gives.
struct SaveDialogAnswer {
    // Built without arguments, the answer has an empty name and so plays a cancelled dialog.
    explicit SaveDialogAnswer(QString answered = {}, QString picked = {})
        : name(std::move(answered)), filter(std::move(picked))
    {
    }

    QString name;   // answered file name; empty = cancelled
    QString filter; // the filter the user leaves picked; empty = the preselected one
    int asked = 0;
    QString title;
    QString start;
    QString filters;
    QString preselected;

    // The hook keeps a pointer to this object, so the object must stay where it is and outlive
    // every save that may open the dialog. cleanup() swaps the hook out after each test.
    void install()
    {
        fileDialogs().saveFileNameWithFilter = [this](QWidget *, const QString &caption, const QString &proposed,
                                                      const QString &offered, QString *chosen) {
            ++asked;
            title = caption;
            start = proposed;
            filters = offered;
            // The last parameter works both ways: on entry it holds the preselected filter, on
            // return the one the user left picked. It has to be read before the lines below
            // overwrite it.
            preselected = chosen ? *chosen : QString();
            if (chosen && !filter.isEmpty())
                *chosen = filter;
            return name;
        };
    }
};

// What a text dialog (notice or overwrite question) showed.
struct TextDialogSeen {
    QString objectName;
    QString title;
    QString text;
    // The starting values of format and wrapped are the opposite of what the tests expect, so a
    // dialog in which read() finds no body label fails the checks instead of passing by default.
    Qt::TextFormat format = Qt::RichText;
    bool wrapped = false;
    bool cancelShown = true;
    QSize preferred;

    // Call this from the driver's callback while the dialog is open. It copies plain values out,
    // so the checks can run after the save or notice has returned and the dialog is closed. The
    // dialog has to be an AppDialog.
    void read(QDialog *dialog)
    {
        objectName = dialog->objectName();
        auto *app = qobject_cast<AppDialog *>(dialog);
        title = app->titleLabel()->text();
        preferred = app->preferredSize();
        // Visibility is tested rather than existence, because the button is looked up in the
        // notice too, where it is expected to be hidden. A widget counts as visible only while its
        // window is shown.
        cancelShown = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogCancel"))->isVisible();
        if (auto *label = dialog->findChild<LumoraQt::BodyLabel *>()) {
            text = label->text();
            format = label->textFormat();
            wrapped = label->wordWrap();
        }
    }
};

// A TCP client card with two targets, a serial card and a TCP card in server mode.
QJsonArray cardWidgets()
{
    return arrayFromJson(R"([
        {"id": "tcp", "type": "TcpConfigCard", "properties": {"modbusMapFile": "card.mbmap.json",
            "tcpTargets": [{"name": "plc", "host": "10.0.0.5", "port": 502},
                           {"host": "10.0.0.6", "port": 502, "modbusMapFile": "old.mbmap.json"}]}},
        {"id": "box", "type": "GroupBox", "properties": {}, "children": [
            {"id": "rtu", "type": "SerialConfigCard", "properties": {}}]},
        {"id": "srv", "type": "TcpConfigCard", "properties": {"defaultMode": "服务端",
            "tcpTargets": [{"host": "10.0.0.5", "port": 502}]}}
    ])");
}

} // namespace

// Qt Test runs each private slot as a test, once for every row filled in by the slot of the same
// name ending in _data. The tests share the process-wide file dialog hook, theme and current
// folder, so whatever a test changes there has to be put back.
class ModbusPointMapsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and every data row. It replaces a hook that still points at the
    // SaveDialogAnswer of the finished test, or one left null, with a dialog that is always
    // cancelled.
    void cleanup()
    {
        fileDialogs().saveFileNameWithFilter = [](QWidget *, const QString &, const QString &, const QString &,
                                                  QString *) { return QString(); };
    }

    // The rows fix the order of the rules. A known ending in the answer wins over the picked
    // filter, and its case does not matter; the filter decides only when no known ending is there.
    // A plain .json ending is replaced by .mbmap.json, while an ending that is already right keeps
    // its spelling.
    void saveTakesFormatAndEndingFromTheAnswer_data()
    {
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("allowCsv");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("csv");
        QTest::newRow("json ending becomes a point map") << "points.json" << kJsonFilter << true << "points.mbmap.json" << false;
        QTest::newRow("json ending in capitals") << "points.JSON" << kJsonFilter << true << "points.mbmap.json" << false;
        QTest::newRow("json ending under the CSV filter") << "points.json" << kCsvFilter << true << "points.mbmap.json" << false;
        QTest::newRow("bare name, CSV filter") << "points" << kCsvFilter << true << "points.csv" << true;
        QTest::newRow("bare name, JSON filter") << "points" << kJsonFilter << true << "points.mbmap.json" << false;
        QTest::newRow("csv ending under the JSON filter") << "POINTS.CSV" << kJsonFilter << true << "POINTS.CSV" << true;
        QTest::newRow("point map name kept") << "points.mbmap.json" << kJsonFilter << true << "points.mbmap.json" << false;
        QTest::newRow("point map ending in mixed case") << "P.MbMap.Json" << kCsvFilter << true << "P.MbMap.Json" << false;
        // Here .v2 is not a known ending, so .csv is added after it and nothing is cut off:
        // plant.v2 becomes plant.v2.csv.
        QTest::newRow("dotted name, CSV filter") << "plant.v2" << kCsvFilter << true << "plant.v2.csv" << true;
        // With CSV not on offer, .csv is just part of the name, and the point map ending goes
        // behind it.
        QTest::newRow("csv ending without CSV on offer") << "x.csv" << kJsonFilter << false << "x.csv.mbmap.json" << false;
        QTest::newRow("bare name without CSV on offer") << "points" << kJsonFilter << false << "points.mbmap.json" << false;
    }
    void saveTakesFormatAndEndingFromTheAnswer()
    {
        QFETCH(QString, answered);
        QFETCH(QString, filter);
        QFETCH(bool, allowCsv);
        QFETCH(QString, written);
        QFETCH(bool, csv);
        QTemporaryDir folder;
        SaveDialogAnswer answer{folder.filePath(answered), filter};
        answer.install();

        const ModbusMap map = sampleMap();
        const QString path = saveMap(map, folder.path(), nullptr,
                                     allowCsv ? MapSaveFormats::PointMapOrCsv : MapSaveFormats::PointMap);
        QCOMPARE(path, folder.filePath(written));
        // Listing the whole folder also proves that nothing was left under the answered name, for
        // example points.json beside points.mbmap.json, and that no temporary file stayed behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});

        QCOMPARE(answer.asked, 1);
        QCOMPARE(answer.start, folder.path());
        // The point map filter is preselected even when CSV is offered as well.
        QCOMPARE(answer.preselected, kJsonFilter);
        QCOMPARE(answer.title, allowCsv ? QStringLiteral("导出 Modbus 点表…") : QStringLiteral("另存为标准点表 (.mbmap.json)…"));
        QCOMPARE(answer.filters, allowCsv ? kJsonFilter + QStringLiteral(";;") + kCsvFilter : kJsonFilter);

        const QByteArray bytes = fileBytes(path);
        if (csv) {
            // The CSV starts with the UTF-8 byte order mark and uses CRLF line ends, which lets
            // spreadsheet programs recognise the encoding of the Chinese text.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QVERIFY(bytes.contains("\r\n"));
            // Address 0x10 is written with four hex digits. The commas on both sides make sure it
            // is a whole field and not part of another value.
            QVERIFY2(bytes.contains(",0x0010,"), bytes.constData());
        } else {
            // The file is read twice: as raw JSON for the schema name, then through
            // ModbusMap::load to show that points, names and the default slave survive the round
            // trip.
            const QJsonObject document = QJsonDocument::fromJson(bytes).object();
            QCOMPARE(document.value(QLatin1StringView("schema")).toString(), QStringLiteral("tamsel.modbus-map/v1"));
            const std::optional<ModbusMap> loaded = ModbusMap::load(path);
            // A failed QVERIFY leaves the test function, so the optional is dereferenced below
            // only when it holds a map.
            QVERIFY(loaded);
            QCOMPARE(loaded->points.size(), map.points.size());
            QCOMPARE(loaded->points.at(0).name, QStringLiteral("温度"));
            QCOMPARE(loaded->device.defaultSlave, 3);
        }
    }

    void cancelledFileDialogWritesNothing()
    {
        QTemporaryDir folder;
        SaveDialogAnswer answer;
        answer.install();
        QCOMPARE(saveMap(sampleMap(), folder.path(), nullptr, MapSaveFormats::PointMapOrCsv), QString());
        QCOMPARE(answer.asked, 1);
        // A seam left empty counts as a cancelled dialog.
        fileDialogs().saveFileNameWithFilter = nullptr;
        // The result has to be the same empty path as after a cancelled dialog, so the save may
        // not simply call the hook without looking whether one is set.
        QCOMPARE(saveMap(sampleMap(), folder.path(), nullptr, MapSaveFormats::PointMap), QString());
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void renamedFileReplacesAnExistingOneOnlyWhenAgreed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("agreed") << QStringLiteral("appDialogAccept") << true;
        QTest::newRow("cancelled") << QStringLiteral("appDialogCancel") << false;
    }
    // The user answers points.json, which the save turns into points.mbmap.json. The file dialog
    // never asked about that second name, so the save itself has to ask before it replaces the
    // file.
    void renamedFileReplacesAnExistingOneOnlyWhenAgreed()
    {
        QFETCH(QString, button);
        QFETCH(bool, replaced);
        QTemporaryDir folder;
        const QString existing = folder.filePath(QStringLiteral("points.mbmap.json"));
        // These bytes are not a point map, so a successful load afterwards proves that the file
        // was really replaced.
        const QByteArray old("old contents\n");
        QVERIFY(writeBytes(existing, old));
        SaveDialogAnswer answer{folder.filePath(QStringLiteral("points.json"))};
        answer.install();

        TextDialogSeen seen;
        // The driver has to exist before saveMap is called: the question is modal and holds up the
        // call until someone answers it.
        ModalDialogDriver driver([&](QDialog *dialog) {
            seen.read(dialog);
            pressDialogButton(dialog, button);
        });
        const QString path = saveMap(sampleMap(), folder.path(), nullptr, MapSaveFormats::PointMapOrCsv);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(seen.objectName, QStringLiteral("modbusMapOverwrite"));
        QCOMPARE(seen.title, QStringLiteral("覆盖现有文件？"));
        QCOMPARE(seen.text, QDir::toNativeSeparators(existing));
        QCOMPARE(seen.format, Qt::PlainText);
        QVERIFY(seen.wrapped);
        QVERIFY(seen.cancelShown);
        QCOMPARE(seen.preferred, QSize(480, 240));
        // A refused replacement gives back an empty path, just like a cancelled file dialog, so
        // the caller sees one result for "nothing saved".
        QCOMPARE(path, replaced ? existing : QString());
        if (replaced)
            QVERIFY(ModbusMap::load(existing));
        else
            QCOMPARE(fileBytes(existing), old);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("points.mbmap.json")});
    }

    void unchangedNameIsNotAskedAgain()
    {
        // The platform dialog asked about the very name it returned.
        QTemporaryDir folder;
        const QString existing = folder.filePath(QStringLiteral("points.csv"));
        QVERIFY(writeBytes(existing, "old\n"));
        SaveDialogAnswer answer{existing, kCsvFilter};
        answer.install();
        // No dialog is expected. The driver is there so that an unwanted question gets cancelled
        // instead of blocking the run; answered() would then be true and the returned path empty.
        ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); });
        QCOMPARE(saveMap(sampleMap(), folder.path(), nullptr, MapSaveFormats::PointMapOrCsv), existing);
        QVERIFY(!driver.answered());
        // The path would be the same for the old file, so the byte order mark is what shows that
        // new contents were written.
        QVERIFY(fileBytes(existing).startsWith("\xEF\xBB\xBF"));
    }

    void failedWriteIsShownInTheNotice_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("valid");
        QTest::newRow("missing folder") << QStringLiteral("missing") << true;
        QTest::newRow("folder in the way") << QStringLiteral("in the way") << true;
        QTest::newRow("read-only folder") << QStringLiteral("read-only") << true;
        // The place stays empty because the target is a writable path here; only the map itself
        // makes the save fail.
        QTest::newRow("map that does not validate") << QString() << false;
    }
    void failedWriteIsShownInTheNotice()
    {
        QFETCH(QString, where);
        QFETCH(bool, valid);
        // File permissions do not stop root, so the save would succeed and this row would prove
        // nothing.
        if (where == u"read-only" && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir folder;
        QString target = folder.filePath(QStringLiteral("points.mbmap.json"));
        if (where == u"missing") {
            target = folder.filePath(QStringLiteral("absent/points.mbmap.json"));
        } else if (where == u"in the way") {
            // A folder with the name of the target keeps a file from being written there. The
            // answered name already has its final ending, so no overwrite question comes up and
            // the failure goes straight to the notice.
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("points.mbmap.json")));
        } else if (where == u"read-only") {
            // Read and execute still allow listing and entering the folder; without the write bit
            // no file can be created in it.
            QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                             | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                             | QFileDevice::ReadOther | QFileDevice::ExeOther));
        }
        ModbusMap map = sampleMap();
        // Register addresses end at 65535, so 70000 is out of range. The second point is the one
        // named 运行, and the message checked at the end has to name it.
        if (!valid)
            map.points[1].address = 70000;
        // Saving directly first gives the reference text. The notice is compared with it, so the
        // test does not depend on how the system words its errors. Both saves have to meet the
        // same obstacle, which is why the permissions are restored only after the second one.
        QString expected;
        QVERIFY(!map.save(target, &expected));
        QVERIFY(!expected.isEmpty());

        SaveDialogAnswer answer{target};
        answer.install();
        TextDialogSeen seen;
        ModalDialogDriver driver([&](QDialog *dialog) {
            seen.read(dialog);
            acceptDialog(dialog);
        });
        const QString path = saveMap(map, folder.path(), nullptr, MapSaveFormats::PointMap);
        // Restored before the first check, because a failing check returns at once and the
        // temporary folder could then not be emptied and removed.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(path, QString());
        QCOMPARE(seen.objectName, QStringLiteral("modbusMapNotice"));
        QCOMPARE(seen.title, QStringLiteral("另存为标准点表 (.mbmap.json)…"));
        QCOMPARE(seen.text, expected);
        QVERIFY(!seen.cancelShown);
        // Asks for a file rather than for mere existence, since in the "folder in the way" row a
        // folder of that name is still there.
        QVERIFY(!QFileInfo(target).isFile());
        if (!valid)
            QCOMPARE(expected, QStringLiteral("数据点 运行 · 寄存器地址或占用范围超出 0 到 65535"));
    }

    void noticeShowsPlainTextWithOnlyOk()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        TextDialogSeen seen;
        bool acceptShown = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            seen.read(dialog);
            acceptShown = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"))->isVisible();
            acceptDialog(dialog);
        });
        // The text carries a tag and an ampersand, as a path or an error message might. The label
        // returns its raw text in any format, so it takes the plain text format checked below to
        // show that the tag is displayed and not interpreted.
        notice(&window, QStringLiteral("导出 Modbus 点表…"), QStringLiteral("<b>无法写入</b> a&b"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(seen.objectName, QStringLiteral("modbusMapNotice"));
        QCOMPARE(seen.title, QStringLiteral("导出 Modbus 点表…"));
        QCOMPARE(seen.text, QStringLiteral("<b>无法写入</b> a&b"));
        QCOMPARE(seen.format, Qt::PlainText);
        QVERIFY(seen.wrapped);
        QCOMPARE(seen.preferred, QSize(480, 240));
        QVERIFY(acceptShown);
        QVERIFY(!seen.cancelShown);
    }

    // Stored paths are relative to the folder of the project file, with ../ when the map lies
    // outside it. An empty endpoint addresses the card itself, and host:port addresses one client
    // target. An endpoint that fits no client target changes nothing; it does not fall back to the
    // card's own map.
    void associationWritesTheCardOrTargetKey_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("file");        // below the test folder; the project sits in "project/"
        QTest::addColumn<QStringList>("property"); // where the value lands: key, or key, row, key
        QTest::addColumn<QString>("stored");       // empty: nothing changes
        QTest::newRow("card without endpoint") << "rtu" << "" << "project/maps/a.mbmap.json"
                                               << QStringList{"modbusMapFile"} << "maps/a.mbmap.json";
        QTest::newRow("outside the project folder") << "rtu" << "" << "shared/a.csv" << QStringList{"modbusMapFile"}
                                                    << "../shared/a.csv";
        QTest::newRow("tcp card without endpoint") << "tcp" << "" << "project/b.mbmap.json"
                                                   << QStringList{"modbusMapFile"} << "b.mbmap.json";
        // This target already has old.mbmap.json, which is replaced. The card's own
        // card.mbmap.json has to stay as it is.
        QTest::newRow("client target") << "tcp" << "10.0.0.6:502" << "project/b.mbmap.json"
                                       << QStringList{"tcpTargets", "1", "modbusMapFile"} << "b.mbmap.json";
        QTest::newRow("client target without a map yet") << "tcp" << "10.0.0.5:502" << "project/b.mbmap.json"
                                                         << QStringList{"tcpTargets", "0", "modbusMapFile"}
                                                         << "b.mbmap.json";
        QTest::newRow("endpoint no target has") << "tcp" << "10.0.0.7:502" << "project/b.mbmap.json" << QStringList()
                                                << "";
        QTest::newRow("endpoint of a server-mode card") << "srv" << "10.0.0.5:502" << "project/b.mbmap.json"
                                                        << QStringList() << "";
        QTest::newRow("endpoint of a card without targets") << "rtu" << "COM1" << "project/b.mbmap.json"
                                                            << QStringList() << "";
        QTest::newRow("no such card") << "gone" << "" << "project/b.mbmap.json" << QStringList() << "";
    }
    // Neither the project file nor the map file is created on disk: the association has to work
    // from the paths alone.
    void associationWritesTheCardOrTargetKey()
    {
        QFETCH(QString, cardId);
        QFETCH(QString, endpoint);
        QFETCH(QString, file);
        QFETCH(QStringList, property);
        QFETCH(QString, stored);
        QTemporaryDir folder;
        Project project;
        project.filePath = folder.filePath(QStringLiteral("project/panel.qdsn"));
        project.widgets = cardWidgets();
        const Project before = project;
        // Taken before the call, the card has two uses: it is passed in as what the caller last
        // saw, and it is the base from which the expected result is built.
        QJsonObject card = widgetById(project.widgets, cardId);
        // An unknown id yields an empty object. The call gets a well-formed card instead, so that
        // the refusal comes from the project not having it and not from malformed input.
        if (card.isEmpty())
            card = QJsonObject{{"id", cardId}, {"type", "SerialConfigCard"}, {"properties", QJsonObject()}};

        const bool changed = associateMap(project, card, DataRoute{cardId, endpoint}, folder.filePath(file));
        QCOMPARE(changed, !stored.isEmpty());
        if (!changed) {
            QCOMPARE(project.widgets, before.widgets);
            return;
        }
        // Expected: the card as it was with the one value set.
        QJsonObject properties = card.value(QLatin1StringView("properties")).toObject();
        if (property.size() == 1) {
            properties.insert(property.at(0), stored);
        } else {
            // Values read from a QJsonObject or QJsonArray are copies. The changed row therefore
            // has to go back into the array, the array into the properties and those into the
            // card, or the edit would be lost.
            QJsonArray rows = properties.value(property.at(0)).toArray();
            QJsonObject row = rows.at(property.at(1).toInt()).toObject();
            row.insert(property.at(2), stored);
            rows[property.at(1).toInt()] = row;
            properties.insert(property.at(0), rows);
        }
        card.insert(QLatin1StringView("properties"), properties);
        QCOMPARE(widgetById(project.widgets, cardId), card);
        // Every other widget as it was.
        for (const QString &other : {QStringLiteral("tcp"), QStringLiteral("rtu"), QStringLiteral("srv")}) {
            if (other != cardId)
                QCOMPARE(widgetById(project.widgets, other), widgetById(before.widgets, other));
        }
    }

    // Every row differs from what the caller saw in a way that matters for the association, so
    // writing would overwrite someone else's change.
    void associationRefusesACardChangedSinceItWasSeen_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("changedCard"); // the project's card after the caller looked
        QTest::newRow("own map changed") << "rtu" << ""
                                         << QByteArray(R"({"id": "rtu", "type": "SerialConfigCard", "properties": {"modbusMapFile": "x.mbmap.json"}})");
        // The properties stay empty as before, so the type is the only difference.
        QTest::newRow("type changed") << "rtu" << ""
                                      << QByteArray(R"({"id": "rtu", "type": "UdpConfigCard", "properties": {}})");
        QTest::newRow("targets changed") << "tcp" << "10.0.0.6:502"
                                         << QByteArray(R"({"id": "tcp", "type": "TcpConfigCard", "properties": {"modbusMapFile": "card.mbmap.json",
            "tcpTargets": [{"host": "10.0.0.6", "port": 502, "modbusMapFile": "new.mbmap.json"}]}})");
    }
    void associationRefusesACardChangedSinceItWasSeen()
    {
        QFETCH(QString, cardId);
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, changedCard);
        QTemporaryDir folder;
        Project project;
        project.filePath = folder.filePath(QStringLiteral("panel.qdsn"));
        project.widgets = cardWidgets();
        const QJsonObject seen = widgetById(project.widgets, cardId);
        // The project moves on: the card is replaced where it sits.
        QJsonArray widgets;
        // The client card is found at the top level, while the serial card is replaced through the
        // children of its group box. The widgets are collected in a new array because the loop's
        // values are copies.
        for (const QJsonValue &value : std::as_const(project.widgets)) {
            QJsonObject widget = value.toObject();
            if (widget.value(QLatin1StringView("id")).toString() == cardId)
                widget = QJsonDocument::fromJson(changedCard).object();
            else if (widget.value(QLatin1StringView("id")).toString() == u"box" && cardId == u"rtu")
                widget.insert(QLatin1StringView("children"), QJsonArray{QJsonDocument::fromJson(changedCard).object()});
            widgets.append(widget);
        }
        project.widgets = widgets;
        const QJsonArray moved = project.widgets;
        // The call gets the outdated card together with the changed project and has to notice the
        // difference. The comparison below covers the whole widget array, so a partial write would
        // fail too.
        QVERIFY(!associateMap(project, seen, DataRoute{cardId, endpoint}, folder.filePath(QStringLiteral("a.mbmap.json"))));
        QCOMPARE(project.widgets, moved);
    }

    // The project has no file path here, so there is no project folder to be relative to and the
    // current folder takes its place: maps/plc.mbmap.json below it is stored in just that form.
    void unsavedProjectStoresThePathBelowTheCurrentFolder()
    {
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        Project project;
        project.widgets = cardWidgets();
        const QJsonObject card = widgetById(project.widgets, QStringLiteral("rtu"));
        const bool changed = associateMap(project, card, DataRoute{QStringLiteral("rtu"), QString()},
                                          folder.filePath(QStringLiteral("maps/plc.mbmap.json")));
        // The current folder belongs to the whole process. It is put back before the checks, which
        // may return early, and before the temporary folder is removed.
        QDir::setCurrent(previous);
        QVERIFY(changed);
        QCOMPARE(widgetById(project.widgets, QStringLiteral("rtu"))
                     .value(QLatin1StringView("properties"))
                     .toObject()
                     .value(QLatin1StringView("modbusMapFile"))
                     .toString(),
                 QStringLiteral("maps/plc.mbmap.json"));
    }

    void picturesOfTheDialogsInBothThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("dialog");
        for (const auto &[theme, themeName] : {std::pair{LumoraQt::Theme::Light, "light"}, std::pair{LumoraQt::Theme::Dark, "dark"}}) {
            QTest::addRow("notice %s", themeName) << int(theme) << QStringLiteral("notice");
            QTest::addRow("overwrite %s", themeName) << int(theme) << QStringLiteral("overwrite");
        }
    }
    void picturesOfTheDialogsInBothThemes()
    {
        QFETCH(int, theme);
        QFETCH(QString, dialog);
        auto *themes = LumoraQt::ThemeManager::instance();
        const LumoraQt::Theme before = themes->theme();
        themes->setTheme(LumoraQt::Theme(theme));
        QTemporaryDir folder;
        QWidget window;
        // The window counts as shown, so it can be the parent of a visible dialog, yet it never
        // appears on a screen.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(900, 600);
        window.show();
        QImage picture;
        // The picture has to be taken while the dialog is open, before it is answered. Cancelling
        // comes first so that the overwrite question leaves the file alone; if that reports false,
        // the dialog is accepted instead.
        ModalDialogDriver driver([&](QDialog *shown) {
            picture = settledPicture(shown, &window);
            if (!cancelDialog(shown))
                acceptDialog(shown);
        });
        if (dialog == u"notice") {
            notice(&window, QStringLiteral("导出 Modbus 点表…"),
                   QStringLiteral("无法写入 /home/operator/plant/maps/boiler-room/points.mbmap.json: 权限不足"));
        } else {
            const QString existing = folder.filePath(QStringLiteral("points.mbmap.json"));
            // The existing file together with the answer points.json brings up the overwrite
            // question, because the final name differs from the answered one. Cancelling it makes
            // the save return an empty path.
            QVERIFY(writeBytes(existing, "old\n"));
            SaveDialogAnswer answer{folder.filePath(QStringLiteral("points.json"))};
            answer.install();
            QCOMPARE(saveMap(sampleMap(), folder.path(), &window, MapSaveFormats::PointMapOrCsv), QString());
        }
        themes->setTheme(before);
        QVERIFY(driver.answered());
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(picturePath(QStringLiteral("modbus_map_%1").arg(dialog), LumoraQt::Theme(theme))));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
TMSL_TEST_MAIN(ModbusPointMapsTest)
#include "tst_modbus_point_maps.moc"
