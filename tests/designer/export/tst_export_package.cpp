// The steps that prepare the target machine: copying trees without following links, the CAN
// driver files, the start script and the archive made by "tar".

#include "designer/export/export_package.h"
#include "tests/designer/export/export_fixture.h"
#include "tests/support/test_main.h"

#include <sys/stat.h>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A QDir may name a folder that does not exist, which lets the tests pass missing search folders.
QList<QDir> dirs(const QStringList &paths)
{
    QList<QDir> result;
    for (const QString &path : paths)
        result.append(QDir(path));
    return result;
}

} // namespace

// Runs each packaging step on small trees in a temporary folder and compares the listing,
// contents, modes and link texts that result. Failures are checked down to the exact message.
class TestExportPackage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copyTreeRecreatesLinksAndKeepsModesAndHiddenFiles()
    {
        QTemporaryDir dir;
        const QString source = dir.path() + "/player";
        QVERIFY(writeFile(source + "/TamselRuntime", "binary", kExecutable));
        QVERIFY(writeFile(source + "/.hidden", "hidden"));
        QVERIFY(writeFile(source + "/lib/libsnap7.so.1", "library"));
        // Three kinds of link: to a file inside the tree, to a file outside it and to a folder
        // inside it. The two inner ones are made with absolute paths into the source tree.
        QVERIFY(QFile::link(source + "/lib/libsnap7.so.1", source + "/lib/libsnap7.so"));
        QVERIFY(QFile::link("/etc/hostname", source + "/hostname"));
        QVERIFY(QFile::link(source + "/lib", source + "/libraries"));

        QString error;
        QVERIFY2(exporting::copyTree(source, dir.path() + "/copy", &error), qPrintable(error));
        const QString copy = dir.path() + "/copy";
        QCOMPARE(modeOf(copy + "/TamselRuntime"), 0755u);
        QCOMPARE(fileBytes(copy + "/.hidden"), QByteArray("hidden"));
        QCOMPARE(QFileInfo(copy + "/lib/libsnap7.so").symLinkTarget(), copy + "/lib/libsnap7.so.1");
        // A link into the tree is rewritten relative to its own folder, so it leads to the copied
        // library. Copying the absolute text unchanged would tie the copy to the source folder.
        QCOMPARE(linkText(copy + "/lib/libsnap7.so"), QStringLiteral("libsnap7.so.1"));
        // The target lies outside the tree, so there is nothing in the copy to point to and the
        // absolute text is kept.
        QCOMPARE(linkText(copy + "/hostname"), QStringLiteral("/etc/hostname"));
        // The folder behind the link is not copied a second time; the link is recreated as a link.
        QCOMPARE(linkText(copy + "/libraries"), QStringLiteral("lib"));
        QVERIFY(!QFileInfo(copy + "/libraries").canonicalFilePath().startsWith(source));
    }

    void copyTreeRefusesWhatIsNotARegularFile()
    {
        QTemporaryDir dir;
        const QString pipe = dir.path() + "/pipe";
        // Opening a pipe for reading blocks until somebody writes to it, so copyTree has to judge
        // by file type before it opens anything. Otherwise this test would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QString error;
        QVERIFY(!exporting::copyTree(pipe, dir.path() + "/copy", &error));
        QCOMPARE(error, QStringLiteral("无法复制: %1").arg(pipe));

        QVERIFY(!exporting::copyTree(dir.path() + "/missing", dir.path() + "/copy", &error));
        QCOMPARE(error, QStringLiteral("无法复制: %1").arg(dir.path() + "/missing"));

        QVERIFY(writeFile(dir.path() + "/a", "a"));
        QVERIFY(writeFile(dir.path() + "/b", "b"));
        // An existing destination is refused, and its content must survive the attempt.
        QVERIFY(!exporting::copyTree(dir.path() + "/a", dir.path() + "/b", &error));
        QCOMPARE(fileBytes(dir.path() + "/b"), QByteArray("b"));
    }

    void copyTreeReportsALinkThatCannotBeMade()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link("/etc/hostname", dir.path() + "/link"));
        QVERIFY(writeFile(dir.path() + "/taken", "x"));
        QString error;
        // The source is itself a link, so copyTree has to create a link where a regular file
        // already stands. The message names the destination, unlike the copy errors above, which
        // name the source.
        QVERIFY(!exporting::copyTree(dir.path() + "/link", dir.path() + "/taken", &error));
        QCOMPARE(error, QStringLiteral("无法创建链接: %1").arg(dir.path() + "/taken"));
    }

    void driversInOneFolderSearchedTwiceAreCopiedOnce()
    {
        QTemporaryDir dir;
        const QString player = dir.path() + "/player";
        QVERIFY(writeFile(player + "/zlgcan.dll", "zlg"));
        // Driver names match in any letter case, and the copy keeps the spelling found on disk.
        QVERIFY(writeFile(player + "/pcanbasic.DLL", "pcan"));
        QVERIFY(writeFile(player + "/kerneldlls/usbcan.dll", "kernel"));
        QVERIFY(writeFile(player + "/zlgcan/driver.so", "zlg folder"));
        QVERIFY(writeFile(player + "/unrelated.dll", "no"));
        QVERIFY(QDir().mkpath(dir.path() + "/app"));

        QString error;
        // On the second pass every driver is already in the application folder. It has to be
        // skipped, since copying onto an existing file would be an error.
        QVERIFY2(exporting::bundleCanDrivers(dirs({player, player}), dir.path() + "/app", &error), qPrintable(error));
        // "zlgcan.dll" sorts before "zlgcan/" because "." comes before "/" in character order.
        QCOMPARE(folderListing(dir.path() + "/app"),
                 (QStringList{"kerneldlls/", "kerneldlls/usbcan.dll", "pcanbasic.DLL", "zlgcan.dll", "zlgcan/",
                              "zlgcan/driver.so"}));
    }

    void theFirstSearchFolderWins()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/player/ControlCAN.dll", "from player"));
        QVERIFY(writeFile(dir.path() + "/designer/ControlCAN.dll", "from designer"));
        QVERIFY(writeFile(dir.path() + "/designer/PCANBasic.dll", "pcan"));
        QVERIFY(QDir().mkpath(dir.path() + "/app"));
        QString error;
        // The missing folder is passed over without an error. Precedence holds for each file and
        // not for the folder as a whole: ControlCAN.dll comes from the player, yet PCANBasic.dll
        // is still taken from the designer.
        QVERIFY(exporting::bundleCanDrivers(dirs({dir.path() + "/missing", dir.path() + "/player", dir.path() + "/designer"}),
                                            dir.path() + "/app", &error));
        QCOMPARE(fileBytes(dir.path() + "/app/ControlCAN.dll"), QByteArray("from player"));
        QCOMPARE(fileBytes(dir.path() + "/app/PCANBasic.dll"), QByteArray("pcan"));
    }

    void driversAlreadyInTheApplicationAreKept()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/player/zlgcan.dll", "driver"));
        QVERIFY(writeFile(dir.path() + "/app/zlgcan.dll", "runtime file"));
        // The file already in the application came with the runtime and must win over a driver of
        // the same name. The error argument may be left out.
        QVERIFY(exporting::bundleCanDrivers(dirs({dir.path() + "/player"}), dir.path() + "/app"));
        QCOMPARE(fileBytes(dir.path() + "/app/zlgcan.dll"), QByteArray("runtime file"));
    }

    void theVendorConfigurationAddsTheFirstWordOfEachValue()
    {
        QTemporaryDir dir;
        const QString player = dir.path() + "/player";
        // "b" yields foo.dll, its first word, and "d" yields usbcan.dll through a match that
        // ignores case. "a" names no existing file and is passed over without an error. The
        // patterns, the paths, "..", both comment lines and the line without "=" add nothing. The
        // first line ends in CR LF and the rest in LF, so both endings must be read.
        QVERIFY(writeFile(player + "/kerneldlls/dll_cfg.ini",
                          "[section]\r\n;c=skip.dll\n#c=skip.dll\na=31\nb=  foo.dll   bar\nc=USB*.dll\n"
                          "d=USBCAN.DLL 4\ne=*\nf=../outside.dll\ng=kerneldlls/dll_cfg.ini\nh=fo?.dll\n"
                          "i=..\nnothing here\n"));
        // Most of these files are there to be left out: "bar" is a second word, skip.dll stands in
        // comment lines, USBCANFD.DLL would match "USB*.dll", and "fo?.dll" even exists under that
        // literal name. Because they exist, their absence from the result shows that the rule
        // works.
        for (const char *name : {"foo.dll", "bar", "skip.dll", "usbcan.dll", "USBCANFD.DLL", "fo?.dll"})
            QVERIFY(writeFile(player + "/" + name, name));
        QVERIFY(writeFile(dir.path() + "/outside.dll", "outside"));
        QVERIFY(QDir().mkpath(dir.path() + "/app"));
        QString error;
        QVERIFY2(exporting::bundleCanDrivers(dirs({player}), dir.path() + "/app", &error), qPrintable(error));
        // Values are plain file names of the folder, in any letter case: no patterns, no paths.
        QCOMPARE(folderListing(dir.path() + "/app"),
                 (QStringList{"foo.dll", "kerneldlls/", "kerneldlls/dll_cfg.ini", "usbcan.dll"}));
    }

    void noDriversAnywhereIsNoFailure()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/player"));
        QVERIFY(QDir().mkpath(dir.path() + "/app"));
        // Filled in beforehand, so the test can see that success does not write to the error text.
        QString error = QStringLiteral("untouched");
        QVERIFY(exporting::bundleCanDrivers(dirs({dir.path() + "/player", dir.path() + "/none"}), dir.path() + "/app",
                                            &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(folderListing(dir.path() + "/app").isEmpty());
    }

    void theStartScriptIsSevenLinesWithTheNameQuoted()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(exporting::writeStartScript(dir.path(), QStringLiteral("Bob's Panel"), &error));
        // The script first changes to its own folder, resolving links, so it works from any
        // directory. It picks xcb only if no platform is set and DISPLAY is. In the last line the
        // quoting closes, adds an escaped quote and opens again, "./" keeps the name from being
        // looked up in PATH, and exec hands the exit code of the application straight to the
        // caller.
        QCOMPARE(fileBytes(dir.path() + "/start.sh"),
                 QByteArray("#!/bin/sh\n"
                            "cd \"$(dirname \"$(readlink -f \"$0\")\")\" || exit 1\n"
                            "if [ -z \"${QT_QPA_PLATFORM:-}\" ] && [ -n \"${DISPLAY:-}\" ]; then\n"
                            "    QT_QPA_PLATFORM=xcb\n"
                            "    export QT_QPA_PLATFORM\n"
                            "fi\n"
                            "exec './Bob'\\''s Panel' \"$@\"\n"));
        QCOMPARE(modeOf(dir.path() + "/start.sh"), 0755u);

        // The folder has to exist already; the function does not create it and reports the full
        // path of the script.
        QVERIFY(!exporting::writeStartScript(dir.path() + "/missing", QStringLiteral("x"), &error));
        QCOMPARE(error, QStringLiteral("无法写入 %1").arg(dir.path() + "/missing/start.sh"));
    }

    void packFolderStoresTheFolderUnderItsName()
    {
        QTemporaryDir dir;
        // A folder named "-x" would be read by tar as an option if it were passed bare. The
        // archive is also written next to that folder, inside staging, and must not turn up in its
        // own listing.
        QVERIFY(writeFile(dir.path() + "/staging/-x/start.sh", "script", kExecutable));
        QString error;
        QVERIFY2(exporting::packFolder(dir.path() + "/staging", "-x", dir.path() + "/staging/-x.tar.gz", &error),
                 qPrintable(error));
        QCOMPARE(archiveListing(dir.path() + "/staging/-x.tar.gz"), (QStringList{"-x/", "-x/start.sh"}));
    }

    void packFolderReportsWhatWentWrong_data()
    {
        QTest::addColumn<QByteArray>("fakeTar");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("detail");
        // Empty text means that no tar is created, so the search folder stays empty. The detail is
        // filled in by the test itself.
        QTest::newRow("no tar on the path") << QByteArray() << 600000 << QString();
        // Standard error holds only blanks, so the detail must come from what tar printed on
        // standard output, with the white space around it trimmed.
        QTest::newRow("tar fails") << QByteArray("#!/bin/sh\necho boom\necho '  ' >&2\nexit 2\n") << 600000
                                   << "boom";
        // exec makes sleep take over the shell's process, so stopping "tar" stops it too and
        // leaves no child holding the output open. The path is absolute because PATH holds only
        // the test's folder. The limit of 1000 ms ends it long before the 30 seconds are up.
        QTest::newRow("tar runs too long") << QByteArray("#!/bin/sh\necho started\nexec /bin/sleep 30\n") << 1000
                                           << "started";
        // The script sends the signal to itself, so it ends by a crash and not with an exit code.
        // What it printed before must still be reported.
        QTest::newRow("tar crashes") << QByteArray("#!/bin/sh\necho dying\nkill -SEGV $$\n") << 600000 << "dying";
    }
    void packFolderReportsWhatWentWrong()
    {
        QFETCH(QByteArray, fakeTar);
        QFETCH(int, limitMs);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        const QString tools = dir.path() + "/bin";
        QVERIFY(QDir().mkpath(tools));
        if (!fakeTar.isEmpty())
            QVERIFY(writeFile(tools + "/tar", fakeTar, kExecutable));
        QVERIFY(writeFile(dir.path() + "/staging/App/start.sh", "script"));

        QString error;
        {
            const SearchPathScope path(tools);
            if (fakeTar.isEmpty()) {
                // The text for a program that cannot be started comes from Qt and may differ
                // between systems. A second process started under the same PATH supplies the text
                // to expect.
                QProcess probe;
                probe.start("tar", {});
                probe.waitForFinished();
                detail = probe.errorString();
            }
            QVERIFY(!exporting::packFolder(dir.path() + "/staging", "App", dir.path() + "/staging/App.tar.gz", &error,
                                           std::chrono::milliseconds(limitMs)));
        }
        // With an empty detail the comparison below would also accept a message that gives no
        // reason.
        QVERIFY(!detail.isEmpty());
        QCOMPARE(error, QStringLiteral("无法打包应用: %1").arg(detail));
    }
};

TMSL_TEST_MAIN(TestExportPackage)
#include "tst_export_package.moc"
