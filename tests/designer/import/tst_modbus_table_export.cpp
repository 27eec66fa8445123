// The Modbus point table export: which connection, endpoint and slave targets a project offers
// and in what order, the chooser and its preselection, and the file written for the chosen
// target, through the real kit dialogs answered by the modal driver and the fileDialogs() seam.
#include "designer/import/modbus_table_export.h"

#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/data_route.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "tests/designer/import/map_dialog_picture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A Modbus device point on a card and endpoint; slave -2 leaves "mbSlaveFilter" out.
QJsonObject boundModbusPoint(const QString &name, const QString &card, const QString &endpoint = {}, int slave = -2,
                        int address = 0)
{
    // uint16 fills a single 16-bit register, so points given different addresses never overlap in
    // the exported map.
    QJsonObject binding{{"parseMode", "Modbus"}, {"mbRegIndex", address},
                        {"mbDataType", "uint16"}};
    // An empty card or endpoint leaves its key out of the binding instead of storing an empty
    // text, which gives the rows their "no card" and "card as a whole" cases.
    if (!card.isEmpty())
        binding.insert(QLatin1StringView("sourceCardId"), card);
    if (!endpoint.isEmpty())
        binding.insert(QLatin1StringView("sourceEndpoint"), endpoint);
    // Only -2 leaves the key out. -1 and 0 are stored as they are: -1 is expected to fall back to
    // the card's slave just like a missing key, while 0 counts as a set slave and fails the range
    // check.
    if (slave != -2)
        binding.insert(QLatin1StringView("mbSlaveFilter"), slave);
    return QJsonObject{{"name", name}, {"binding", binding}};
}

// Cards "c" (no slave set), "m5" ("modbusSlave" 5, inside a group) and "tcp".
Project projectWith(const QJsonArray &points)
{
    Project project;
    // "m5" sits one level down on purpose: its slave 5 is found only if the card search descends
    // into "children". A search of the top level alone would treat the card as unknown and give
    // its points slave 1.
    project.widgets = QJsonDocument::fromJson(R"([
        {"id": "c", "type": "SerialConfigCard", "properties": {}},
        {"id": "box", "type": "GroupBox", "properties": {}, "children": [
            {"id": "m5", "type": "SerialConfigCard", "properties": {"modbusSlave": 5}}]},
        {"id": "tcp", "type": "TcpConfigCard", "properties": {}}
    ])").array();
    project.logic.insert(QLatin1StringView("points"), points);
    return project;
}

// Keeps the order of the targets, so one comparison of the labels checks order, duplicates and
// wording together.
QStringList labelsOf(const QList<ModbusExportTarget> &targets)
{
    QStringList labels;
    for (const ModbusExportTarget &target : targets)
        labels.append(modbusExportTargetLabel(target));
    return labels;
}

// Points on card "c" (slaves 1 and 2), "tcp" (endpoints "b" and "A") and "m5".
QJsonArray mixedPoints()
{
    // Five points give five targets. In the expected order they are p2 (c, slave 1), p1 (c, slave
    // 2), p5 (m5, slave 5), p4 (tcp, A) and p3 (tcp, b). The chooser tests use these positions as
    // indexes 0 to 4, so a point added here shifts their numbers.
    return QJsonArray{boundModbusPoint("p1", "c", {}, 2, 0), boundModbusPoint("p2", "c", {}, -2, 1),
                      boundModbusPoint("p3", "tcp", "b", -2, 2), boundModbusPoint("p4", "tcp", "A", -2, 3),
                      boundModbusPoint("p5", "m5", {}, -2, 4)};
}

// What the chooser showed before the driver answered it.
struct ChooserSeen {
    QString objectName;
    QString title;
    QSize preferred;
    QStringList items;
    // Starts at a value no row expects, so a chooser whose combo box was not found fails the
    // comparison instead of passing as index 0.
    int current = -2;

    // Copies plain values out of the dialog while it is still open, because the comparisons run
    // after exportModbusPoints() has returned.
    void read(QDialog *dialog)
    {
        objectName = dialog->objectName();
        auto *app = qobject_cast<AppDialog *>(dialog);
        title = app->titleLabel()->text();
        preferred = app->preferredSize();
        if (auto *choice = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("modbusExportRoute"))) {
            for (int i = 0; i < choice->count(); ++i)
                items.append(choice->itemText(i));
            current = choice->currentIndex();
        }
    }
};

// Answers the save dialog with one name below folder and counts the questions.
struct SaveAnswer {
    explicit SaveAnswer(QString answered = {}, QString picked = {})
        : name(std::move(answered)), filter(std::move(picked))
    {
    }

    // The path handed back as the user's choice. Empty stands for a cancelled dialog, as with
    // QFileDialog.
    QString name;
    // The name filter reported as picked; empty leaves the caller's value untouched.
    QString filter;
    int asked = 0;
    QString start;

    // The installed function holds a pointer to this object, so the object must stay where it is
    // and outlive the export call. cleanup() takes the function out again once the test's local
    // answer is gone.
    void install()
    {
        fileDialogs().saveFileNameWithFilter = [this](QWidget *, const QString &, const QString &proposed,
                                                      const QString &, QString *chosen) {
            ++asked;
            start = proposed;
            // The out parameter may be null, so it is tested before the filter is written.
            if (chosen && !filter.isEmpty())
                *chosen = filter;
            return name;
        };
    }
};

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data", and calls
// cleanup() after each of those runs.
class ModbusTableExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Replaces a function that still points at the finished test's SaveAnswer. The empty name
        // acts as a cancel, so a later test that installs no answer of its own opens no real file
        // dialog.
        fileDialogs().saveFileNameWithFilter = [](QWidget *, const QString &, const QString &, const QString &,
                                                  QString *) { return QString(); };
    }

    void targetsAreUniqueAndOrdered_data()
    {
        QTest::addColumn<QJsonArray>("points");
        QTest::addColumn<QStringList>("labels");
        // Three points but two targets: "b" and "d" share card and slave and merge, and the stored
        // slave order 2, 1, 1 comes out as 1, 2.
        QTest::newRow("slave filters 1 and 2 on one card")
            << QJsonArray{boundModbusPoint("a", "c", {}, 2), boundModbusPoint("b", "c", {}, 1), boundModbusPoint("d", "c", {}, 1, 1)}
            << QStringList{"c · 从站 1", "c · 从站 2"};
        // Compared as text, "10" would come before "9".
        QTest::newRow("slaves compared as numbers")
            << QJsonArray{boundModbusPoint("a", "c", {}, 10), boundModbusPoint("b", "c", {}, 9)}
            << QStringList{"c · 从站 9", "c · 从站 10"};
        QTest::newRow("endpoints by code unit, capitals first")
            << QJsonArray{boundModbusPoint("a", "tcp", "b"), boundModbusPoint("b", "tcp", "A")}
            << QStringList{"tcp · A · 从站 1", "tcp · b · 从站 1"};
        // The code units are B 0x42, C 0x43 and c 0x63. "C" and "c" remain two different cards; a
        // comparison that ignores case would see them as equal.
        QTest::newRow("cards by code unit")
            << QJsonArray{boundModbusPoint("a", "c"), boundModbusPoint("b", "C"), boundModbusPoint("d", "B")}
            << QStringList{"B · 从站 1", "C · 从站 1", "c · 从站 1"};
        // The missing endpoint is an empty text, which sorts before "A" although its point is
        // stored second.
        QTest::newRow("card as a whole before its endpoints")
            << QJsonArray{boundModbusPoint("a", "tcp", "A"), boundModbusPoint("b", "tcp")}
            << QStringList{"tcp · 从站 1", "tcp · A · 从站 1"};
        // Without a card the label starts with a fixed text in place of the card id, and the point
        // still forms a target of its own.
        QTest::newRow("no card") << QJsonArray{boundModbusPoint("a", {})} << QStringList{"自动连接 · 从站 1"};
        QTest::newRow("no card, an endpoint") << QJsonArray{boundModbusPoint("a", {}, "COM3")}
                                              << QStringList{"自动连接 · COM3 · 从站 1"};
        // "a" has no filter and "b" has -1, so both take the card's 5 and merge into one target.
        // The 7 set on "d" wins over the card.
        QTest::newRow("card slave stands in for a missing filter")
            << QJsonArray{boundModbusPoint("a", "m5"), boundModbusPoint("b", "m5", {}, -1, 1), boundModbusPoint("d", "m5", {}, 7, 2)}
            << QStringList{"m5 · 从站 5", "m5 · 从站 7"};
        // No widget is called "gone", so there is no "modbusSlave" to read and the default 1
        // applies, as it does for card "c", which has no slave set.
        QTest::newRow("unknown card counts as slave 1") << QJsonArray{boundModbusPoint("a", "gone")} << QStringList{"gone · 从站 1"};
        // Here the binding alone would qualify; it is the added "initialValue" that takes the
        // point out of the export.
        QJsonObject parameter = boundModbusPoint("param", "c");
        parameter.insert(QLatin1StringView("initialValue"), 1);
        QJsonObject calculated{{"name", "calc"}, {"expression", "T[\"a\"] * 2"}};
        // A filled expression outranks a complete Modbus binding on the same point.
        QJsonObject withExpression = boundModbusPoint("expr", "c", {}, 4);
        withExpression.insert(QLatin1StringView("expression"), QStringLiteral("T[\"a\"] + 1"));
        QJsonObject keyValue = boundModbusPoint("kv", "c", {}, 6);
        // toObject() returns a copy, so the changed binding has to be inserted back into its
        // point.
        QJsonObject binding = keyValue.value(QLatin1StringView("binding")).toObject();
        binding.insert(QLatin1StringView("parseMode"), QStringLiteral("键值匹配"));
        keyValue.insert(QLatin1StringView("binding"), binding);
        // The parse mode is matched with its exact case.
        QJsonObject lowerCase = boundModbusPoint("lc", "c", {}, 8);
        binding = lowerCase.value(QLatin1StringView("binding")).toObject();
        binding.insert(QLatin1StringView("parseMode"), QStringLiteral("modbus"));
        lowerCase.insert(QLatin1StringView("binding"), binding);
        // The slaves 1, 4, 6 and 8 of the four bound points differ, so if one is let in by mistake
        // its label in the failure output tells which. The 5 at the end is an entry that is no
        // object and must be skipped too.
        QTest::newRow("only Modbus device points")
            << QJsonArray{parameter, calculated, withExpression, keyValue, lowerCase, QJsonObject{{"name", "bare"}}, 5}
            << QStringList();
        // The expression is two blanks. It counts as empty, so the binding decides.
        QTest::newRow("a blank expression still reads the device")
            << QJsonArray{QJsonObject{{"name", "x"}, {"expression", "  "}, {"binding", boundModbusPoint("x", "c").value("binding")}}}
            << QStringList{"c · 从站 1"};
    }
    void targetsAreUniqueAndOrdered()
    {
        QFETCH(QJsonArray, points);
        QFETCH(QStringList, labels);
        QCOMPARE(labelsOf(modbusExportTargets(projectWith(points))), labels);
    }

    void nothingToExportIsShownOnce()
    {
        // Installed although no question is expected, so that a save dialog asked for by mistake
        // is counted.
        SaveAnswer answer;
        answer.install();
        QString objectName, title, text;
        // The driver has to exist before the export starts, because the modal dialog keeps the
        // call from returning until it is answered.
        ModalDialogDriver driver([&](QDialog *dialog) {
            objectName = dialog->objectName();
            title = qobject_cast<AppDialog *>(dialog)->titleLabel()->text();
            if (auto *label = dialog->findChild<LumoraQt::BodyLabel *>())
                text = label->text();
            acceptDialog(dialog);
        });
        // False is the result for an export that wrote no file, here because there was no target
        // at all.
        QVERIFY(!exportModbusPoints(projectWith({}), DataRoute{}, nullptr));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(objectName, QStringLiteral("modbusMapNotice"));
        QCOMPARE(title, QStringLiteral("导出 Modbus 点表…"));
        QCOMPARE(text, QStringLiteral("工程中还没有可导出的 Modbus 设备数据点。"));
        QCOMPARE(answer.asked, 0);
    }

    void chooserOffersEveryTargetWithThePreferredFirst_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("current");
        // Order: c·1, c·2, m5·5, tcp·A·1, tcp·b·1.
        QTest::newRow("card and endpoint") << "tcp" << "b" << 4;
        // The targets of "tcp" are at 3 (endpoint A) and 4 (endpoint b). An empty endpoint takes
        // the first of them.
        QTest::newRow("card alone picks its first") << "tcp" << "" << 3;
        // An endpoint that matches nothing does not discard the card: the preselection is still 3,
        // not the general fallback 0.
        QTest::newRow("endpoint the card lacks") << "tcp" << "zz" << 3;
        // A route carries no slave, so the card's first target, the one with the lower slave, is
        // taken.
        QTest::newRow("card with two slaves") << "c" << "" << 0;
        QTest::newRow("route that matches nothing") << "other" << "" << 0;
        QTest::newRow("no route") << "" << "" << 0;
    }
    void chooserOffersEveryTargetWithThePreferredFirst()
    {
        QFETCH(QString, card);
        QFETCH(QString, endpoint);
        QFETCH(int, current);
        SaveAnswer answer;
        answer.install();
        ChooserSeen seen;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // Read before cancelling, while the dialog still shows its first state.
            seen.read(dialog);
            cancelDialog(dialog);
        });
        QVERIFY(!exportModbusPoints(projectWith(mixedPoints()), DataRoute{card, endpoint}, nullptr));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(seen.objectName, QStringLiteral("modbusExportRouteDialog"));
        QCOMPARE(seen.title, QStringLiteral("选择导出的连接与从站"));
        QCOMPARE(seen.preferred, QSize(560, 240));
        // The extra parentheses are needed: braces do not keep the preprocessor from splitting
        // macro arguments at the commas.
        QCOMPARE(seen.items, (QStringList{"c · 从站 1", "c · 从站 2", "m5 · 从站 5", "tcp · A · 从站 1", "tcp · b · 从站 1"}));
        QCOMPARE(seen.current, current);
        // Cancelling the chooser asks nothing more.
        QCOMPARE(answer.asked, 0);
    }

    void chosenTargetIsWrittenAlone_data()
    {
        QTest::addColumn<int>("pick");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("slave");
        // p2 is on the same card with slave 1 and must stay out.
        QTest::newRow("slave 2 of c") << 1 << QStringList{"p1"} << 2;
        // The point has no filter, so the 5 written as the default slave of the map comes from the
        // card.
        QTest::newRow("card slave 5") << 2 << QStringList{"p5"} << 5;
        // p3 uses the same card through endpoint "b" and must stay out.
        QTest::newRow("endpoint A") << 3 << QStringList{"p4"} << 1;
    }
    void chosenTargetIsWrittenAlone()
    {
        QFETCH(int, pick);
        QFETCH(QStringList, names);
        QFETCH(int, slave);
        QTemporaryDir folder;
        Project project = projectWith(mixedPoints());
        project.filePath = folder.filePath(QStringLiteral("panel.qdsn"));
        // The name has no suffix and no filter is picked. The exporter adds ".mbmap.json" itself,
        // which is the name loaded below.
        SaveAnswer answer{folder.filePath(QStringLiteral("export"))};
        answer.install();
        ModalDialogDriver driver([&](QDialog *dialog) {
            dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("modbusExportRoute"))->setCurrentIndex(pick);
            acceptDialog(dialog);
        });
        QVERIFY(exportModbusPoints(project, DataRoute{}, nullptr));
        QVERIFY(driver.answered());
        QCOMPARE(answer.asked, 1);
        // The save dialog starts in the folder of the project file.
        QCOMPARE(answer.start, folder.path());
        const std::optional<ModbusMap> map = ModbusMap::load(folder.filePath(QStringLiteral("export.mbmap.json")));
        QVERIFY(map);
        QStringList written;
        for (const ModbusMapPoint &point : map->points)
            written.append(point.name);
        QCOMPARE(written, names);
        QCOMPARE(map->device.defaultSlave, slave);
    }

    void singleTargetNeedsNoChooser()
    {
        QTemporaryDir folder;
        // One point names slave 1 and the other takes the default 1, so both fall into one target
        // and there is nothing to choose. The addresses are 16 and 17, expected in the file as
        // 0x0010 and 0x0011.
        Project project = projectWith(QJsonArray{boundModbusPoint("温度", "c", {}, -2, 0x10), boundModbusPoint("压力", "c", {}, 1, 0x11)});
        project.filePath = folder.filePath(QStringLiteral("panel.qdsn"));
        // Here the picked filter decides the format, and "points" becomes "points.csv".
        SaveAnswer answer{folder.filePath(QStringLiteral("points")), QStringLiteral("CSV 点表 (*.csv)")};
        answer.install();
        ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); });
        QVERIFY(exportModbusPoints(project, DataRoute{QStringLiteral("other"), QString()}, nullptr));
        // The driver would have cancelled a dialog. That it answered none shows that no chooser
        // came up, even though the route names a card without a target.
        QVERIFY(!driver.answered());
        QFile file(folder.filePath(QStringLiteral("points.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file has to begin with the UTF-8 byte order mark and use CRLF line ends.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\r\n"));
        QVERIFY2(bytes.contains(",0x0010,") && bytes.contains(",0x0011,"), bytes.constData());
        QVERIFY(bytes.contains("温度") && bytes.contains("压力"));
    }

    void mapThatCannotBeBuiltIsShownOnce_data()
    {
        QTest::addColumn<QJsonArray>("points");
        QTest::addColumn<QString>("text");
        // 70000 is above 65535, and the text names "far" but not the valid point beside it.
        QTest::newRow("address out of range")
            << QJsonArray{boundModbusPoint("ok", "c", {}, -2, 0), boundModbusPoint("far", "c", {}, -2, 70000)}
            << QStringLiteral("数据点 far · 寄存器地址或占用范围超出 0 到 65535");
        // Slave 0 forms a target of its own and is turned down only when the map is built. The
        // text names no point.
        QTest::newRow("slave out of range") << QJsonArray{boundModbusPoint("zero", "c", {}, 0, 0)}
                                            << QStringLiteral("从站地址必须在 1 到 247 之间");
    }
    void mapThatCannotBeBuiltIsShownOnce()
    {
        QFETCH(QJsonArray, points);
        QFETCH(QString, text);
        SaveAnswer answer;
        answer.install();
        QString objectName, shown;
        ModalDialogDriver driver([&](QDialog *dialog) {
            objectName = dialog->objectName();
            if (auto *label = dialog->findChild<LumoraQt::BodyLabel *>())
                shown = label->text();
            acceptDialog(dialog);
        });
        QVERIFY(!exportModbusPoints(projectWith(points), DataRoute{}, nullptr));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(objectName, QStringLiteral("modbusMapNotice"));
        QCOMPARE(shown, text);
        // Nothing that fails its checks reaches a file dialog, let alone a file.
        QCOMPARE(answer.asked, 0);
    }

    void cancelledSaveWritesNothing()
    {
        QTemporaryDir folder;
        Project project = projectWith(QJsonArray{boundModbusPoint("a", "c")});
        project.filePath = folder.filePath(QStringLiteral("panel.qdsn"));
        // Without a name the answer is empty, which the export takes as a cancel. A single target
        // opens no chooser, so no driver is needed.
        SaveAnswer answer;
        answer.install();
        QVERIFY(!exportModbusPoints(project, DataRoute{}, nullptr));
        QCOMPARE(answer.asked, 1);
        // The project path was only set, never written, so even one file left by the export would
        // show here.
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void picturesOfTheChooserInBothThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(LumoraQt::Theme::Light);
        QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
    }
    void picturesOfTheChooserInBothThemes()
    {
        QFETCH(int, theme);
        auto *themes = LumoraQt::ThemeManager::instance();
        // The theme manager is shared by the whole process. The old theme goes back before the
        // first check, since a failed QVERIFY leaves the function at once and would carry the
        // theme into later runs.
        const LumoraQt::Theme before = themes->theme();
        themes->setTheme(LumoraQt::Theme(theme));
        QWidget window;
        // Lets the window count as shown, and serve as parent of the dialog, without appearing on
        // the screen.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(900, 600);
        window.show();
        QImage picture;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // The picture has to be taken inside the callback, as the dialog is open only until it
            // is cancelled.
            picture = settledPicture(dialog, &window);
            cancelDialog(dialog);
        });
        exportModbusPoints(projectWith(mixedPoints()), DataRoute{QStringLiteral("tcp"), QStringLiteral("A")}, &window);
        themes->setTheme(before);
        QVERIFY(driver.answered());
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(picturePath(QStringLiteral("modbus_export_route"), LumoraQt::Theme(theme))));
    }
};

TMSL_TEST_MAIN(ModbusTableExportTest)
#include "tst_modbus_table_export.moc"
