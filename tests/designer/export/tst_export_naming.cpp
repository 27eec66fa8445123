// Names, paths and the placing of the archive: the rules an export follows before and after the
// files themselves are copied.

#include "designer/export/export_assets.h"
#include "designer/export/export_internal.h"
#include "designer/export/export_service.h"
#include "tests/designer/export/export_fixture.h"
#include "tests/support/test_main.h"

#include <QSet>

using namespace tmsl;
using namespace tmsl::test;

// Checks the naming functions with tables of input and expected result, and the moving functions
// on real files in a temporary folder per test.
class TestExportNaming : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void safeNameMakesAFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The outer blanks go first, leaving "a:b/c..", then the colon and the slash become "_"
        // and the trailing dots are dropped, which gives "a_b_c".
        QTest::newRow("separators and trailing dots") << "  a:b/c..  " << "a_b_c";
        // Once the dots are dropped nothing is left, so the fixed default name is used. The empty,
        // blank and ".." rows end the same way.
        QTest::newRow("only dots") << "..." << "Tamsel App";
        QTest::newRow("empty") << "" << "Tamsel App";
        QTest::newRow("blanks") << "   " << "Tamsel App";
        // Tabs at the ends are trimmed like blanks, while the one inside becomes "_".
        QTest::newRow("tabs") << "\ta\tb\t" << "a_b";
        QTest::newRow("line break") << "x\ny" << "x_y";
        QTest::newRow("quote kept") << "Bob's Panel" << "Bob's Panel";
        QTest::newRow("leading dash kept") << "-x" << "-x";
        // Each of the nine characters turns into its own "_"; the letters between them stay.
        QTest::newRow("every forbidden character") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
        // Left as it is, this name would refer to the folder above the target folder.
        QTest::newRow("parent folder") << ".." << "Tamsel App";
        QTest::newRow("chinese kept") << "上位机" << "上位机";
    }
    void safeNameMakesAFileName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ExportService::safeName(text), expected);
    }

    void targetPathNamesTheArchiveAfterTheApplication()
    {
        Project project;
        // The name goes through the same cleaning as in safeName: " a:b " becomes "a_b" before the
        // archive suffix is added.
        project.appName = QStringLiteral(" a:b ");
        QCOMPARE(ExportService::targetPath(project, QStringLiteral("/tmp/out")), QStringLiteral("/tmp/out/a_b.tar.gz"));
    }

    void assetNamesAreUniqueWithinOneExport_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same file twice") << QStringList{"a.png", "a.png"} << QStringList{"a.png", "a_1.png"};
        QTest::newRow("same name in two folders")
            << QStringList{"img/a.png", "other/a.png"} << QStringList{"a.png", "a_1.png"};
        // The number goes before the last suffix, so ".tar" counts as part of the base name.
        QTest::newRow("last suffix only") << QStringList{"data.tar.gz", "x/data.tar.gz"}
                                          << QStringList{"data.tar.gz", "data.tar_1.gz"};
        // ".mbmap.json" is the exception to the last-suffix rule: it is recognised in any letter
        // case as one suffix, and the number goes before both parts. Otherwise the result would be
        // "Pump.MBMAP_1.JSON", which no longer ends in the point map suffix.
        QTest::newRow("point map suffix kept as written")
            << QStringList{"Pump.MBMAP.JSON", "x/Pump.MBMAP.JSON"} << QStringList{"Pump.MBMAP.JSON", "Pump_1.MBMAP.JSON"};
        QTest::newRow("no suffix") << QStringList{"README", "x/README"} << QStringList{"README", "README_1"};
        // Names are compared exactly, so two that differ only in case do not collide and get no
        // number.
        QTest::newRow("case differs") << QStringList{"Logo.png", "logo.png"} << QStringList{"Logo.png", "logo.png"};
        QTest::newRow("numbers count on")
            << QStringList{"a.png", "b/a.png", "c/a.png"} << QStringList{"a.png", "a_1.png", "a_2.png"};
        // "a_1.png" and "a.png" are both free when they come up. The second "a.png" then tries
        // "a_1.png", finds it taken by the first file and moves on to "a_2.png".
        QTest::newRow("taken numbered name is skipped")
            << QStringList{"a_1.png", "a.png", "b/a.png"} << QStringList{"a_1.png", "a.png", "a_2.png"};
    }
    void assetNamesAreUniqueWithinOneExport()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        // One set serves all the calls of an export. assetName adds each name it hands out, and
        // this is how later calls learn what is taken; the last comparison checks that nothing
        // else was added.
        QSet<QString> used;
        QStringList names;
        for (const QString &path : paths)
            names.append(exporting::assetName(path, used));
        QCOMPARE(names, expected);
        QCOMPARE(used, QSet<QString>(expected.cbegin(), expected.cend()));
    }

    void outsideAssetsListsFilesFromElsewhere()
    {
        Project project;
        // The files need not exist, since the paths are resolved as text against /data/panels:
        // "../shared/icon.png" becomes /data/shared/icon.png, and "maps/../../x.mbmap.json" leaves
        // maps and then panels, giving /data/x.mbmap.json.
        project.filePath = QStringLiteral("/data/panels/line.qdsn");
        project.icon = QStringLiteral("../shared/icon.png");
        project.widgets = QJsonArray{
            node("a", "ImageDisplay", {{"imagePath", "images/a.png"}}),
            node("b", "GroupBox", {}, {node("c", "ImageDisplay", {{"imagePath", "../other/b.png"}})}),
            node("d", "TcpConfigCard",
                 {{"modbusMapFile", "/etc/hostname"},
                  {"tcpTargets", QJsonArray{QJsonObject{{"modbusMapFile", "maps/../../x.mbmap.json"}}}}}),
            node("e", "Label", {{"imagePath", "/etc/passwd"}}),
            node("f", "ImageDisplay", {{"imagePath", "../other/b.png"}}),
        };
        // The icon comes first, then the widgets in document order with nested children and the
        // entries of tcpTargets. Node "e" adds nothing because imagePath is not an asset of a
        // Label, and node "f" repeats a path already listed. "images/a.png" stays inside the
        // project folder.
        QCOMPARE(ExportService::outsideAssets(project),
                 (QStringList{"/data/shared/icon.png", "/data/other/b.png", "/etc/hostname", "/data/x.mbmap.json"}));

        // With the icon and the picture both below the project folder, the list must be empty.
        project.icon = QStringLiteral("icons/app.png");
        project.widgets = QJsonArray{node("a", "ImageDisplay", {{"imagePath", "images/a.png"}})};
        QVERIFY(ExportService::outsideAssets(project).isEmpty());
    }

    void runtimeEntriesStayInsideThePlayerFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("valid");
        QTest::newRow("file") << "TamselRuntime" << true;
        QTest::newRow("nested") << "lib/libsnap7.so" << true;
        // What counts is where the path ends: this one reduces to "licenses", inside the folder,
        // whereas "lib/../../x" reduces to "../x", outside it.
        QTest::newRow("climbing back in") << "lib/../licenses" << true;
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("climbing out") << "lib/../../x" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        // Refused although it does not leave the folder, because it names the whole player folder
        // and not an entry in it.
        QTest::newRow("the folder itself") << "." << false;
        QTest::newRow("only parent") << ".." << false;
    }
    void runtimeEntriesStayInsideThePlayerFolder()
    {
        QFETCH(QString, entry);
        QFETCH(bool, valid);
        QCOMPARE(exporting::runtimeEntryValid(entry), valid);
    }

    void movePathNeverReplacesAndNeverFollowsLinks()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(writeFile(root + "/a", "a"));
        QVERIFY(writeFile(root + "/b", "b"));
        QVERIFY(!exporting::movePath(root + "/a", root + "/b"));
        QCOMPARE(fileBytes(root + "/b"), QByteArray("b"));

        // The link's target does not exist, so a test that follows links would call the name free.
        // The move must still fail, because the link itself occupies the name.
        QVERIFY(QFile::link(root + "/nowhere", root + "/dangling"));
        QVERIFY(!exporting::movePath(root + "/a", root + "/dangling"));

        QVERIFY(writeFile(root + "/folder/inner", "inner"));
        QVERIFY(exporting::movePath(root + "/folder", root + "/moved"));
        QCOMPARE(fileBytes(root + "/moved/inner"), QByteArray("inner"));

        // Moving a link to a folder must move the link alone; the folder and the file in it stay
        // where they are.
        QVERIFY(QFile::link(root + "/moved", root + "/link"));
        QVERIFY(exporting::movePath(root + "/link", root + "/link2"));
        QVERIFY(QFileInfo(root + "/link2").isSymLink());
        QVERIFY(QFileInfo(root + "/moved/inner").isFile());
    }

    void removingAPlantedLinkKeepsItsTarget()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/precious/file", "keep"));
        // The link carries the name of an export's staging folder and leads to a folder with a
        // file worth keeping. removeTree has to delete the link itself and not descend through it.
        QVERIFY(QFile::link(dir.path() + "/precious", dir.path() + "/App.tar.gz.partial"));
        exporting::removeTree(dir.path() + "/App.tar.gz.partial");
        QVERIFY(!exporting::pathTaken(dir.path() + "/App.tar.gz.partial"));
        QCOMPARE(fileBytes(dir.path() + "/precious/file"), QByteArray("keep"));
    }

    void backupTakesTheSmallestFreeNumber()
    {
        QTemporaryDir dir;
        const QString archive = dir.path() + "/X.tar.gz";
        // The first backup has no number; counting starts at 1 only when ".old" is taken.
        QCOMPARE(exporting::backupPath(archive), archive + ".old");
        QVERIFY(writeFile(archive + ".old", "0"));
        QCOMPARE(exporting::backupPath(archive), archive + ".old.1");
        QVERIFY(writeFile(archive + ".old.1", "1"));
        // Leaves a gap at 2, so the test tells the smallest free number from one more than the
        // highest, which would be 4.
        QVERIFY(writeFile(archive + ".old.3", "3"));
        QCOMPARE(exporting::backupPath(archive), archive + ".old.2");
    }

    void placingRestoresThePreviousArchiveWhenTheFinalMoveFails()
    {
        QTemporaryDir dir;
        const QString archive = dir.path() + "/X.tar.gz";
        const QString staged = dir.path() + "/X.tar.gz.partial/X.tar.gz";
        QVERIFY(writeFile(archive, "previous"));
        QVERIFY(writeFile(staged, "new"));
        QStringList moves;
        // Refuses any move that starts at the staged archive and passes the others to the real
        // movePath. The final step therefore fails while setting the old archive aside and
        // bringing it back really happen on disk.
        const exporting::MoveFunction failFinal = [&](const QString &source, const QString &destination) {
            moves.append(QFileInfo(source).fileName() + " -> " + QFileInfo(destination).fileName());
            return source != staged && exporting::movePath(source, destination);
        };
        QString error;
        QVERIFY(!exporting::placeArchive(staged, archive, true, &error, failFinal));
        QCOMPARE(error, QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(archive)));
        // Only file names are recorded, and the staged file has the same name as the archive,
        // hence the middle entry. The order is: old archive aside, new one in (refused), old one
        // back.
        QCOMPARE(moves, (QStringList{"X.tar.gz -> X.tar.gz.old", "X.tar.gz -> X.tar.gz", "X.tar.gz.old -> X.tar.gz"}));
        QCOMPARE(fileBytes(archive), QByteArray("previous"));
        // The backup was moved back, not copied, so no ".old" file may remain.
        QVERIFY(!QFile::exists(archive + ".old"));
    }

    void placingWithoutOverwriteNeverReplaces()
    {
        QTemporaryDir dir;
        const QString archive = dir.path() + "/X.tar.gz";
        const QString staged = dir.path() + "/staged.tar.gz";
        QVERIFY(writeFile(archive, "previous"));
        QVERIFY(writeFile(staged, "new"));
        QString error;
        // Without permission to overwrite, a taken name ends in the same error as a failed final
        // move, and the archive keeps its content.
        QVERIFY(!exporting::placeArchive(staged, archive, false, &error));
        QCOMPARE(error, QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(archive)));
        QCOMPARE(fileBytes(archive), QByteArray("previous"));
    }

    void failingToMoveTheOldArchiveAsideKeepsIt()
    {
        QTemporaryDir dir;
        const QString archive = dir.path() + "/X.tar.gz";
        QVERIFY(writeFile(archive, "previous"));
        QVERIFY(writeFile(dir.path() + "/staged", "new"));
        QString error;
        // This mover refuses everything, so setting the old archive aside already fails. That step
        // has its own message, which sets it apart from a failure of the final move.
        QVERIFY(!exporting::placeArchive(dir.path() + "/staged", archive, true, &error,
                                         [](const QString &, const QString &) { return false; }));
        QCOMPARE(error, QStringLiteral("无法覆盖已存在的目标: %1").arg(QDir::toNativeSeparators(archive)));
        QCOMPARE(fileBytes(archive), QByteArray("previous"));
    }
};

TMSL_TEST_MAIN(TestExportNaming)
#include "tst_export_naming.moc"
