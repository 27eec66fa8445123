// TamselStudio's command line, run as the built program: the headless export and update, help,
// version and argument errors, with the settings each run finds and leaves.
#include "tests/studio/studio_process.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"

#include <QDateTime>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QTest>

#include <optional>

using namespace tmsl::test;

namespace {

// The macro has to be a string literal, since it is joined to its neighbours at compile time. The
// newline belongs to the value because the tests compare whole output streams.
const QString kVersionLine = QStringLiteral("Tamsel Studio " TMSL_TEST_PROJECT_VERSION "\n");

// Builds one widget entry of a project file. Nodes share the same position and size, so several in
// one project lie on top of each other; id, type and properties tell them apart.
QJsonObject commandLineNode(const QString &id, const QString &type, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", 20}, {"y", 20}, {"w", 160}, {"h", 90}}},
                       {"properties", properties}};
}

// Builds the smallest project these tests export. The application name matters beyond the JSON:
// "Panel A" turns up again as the package "Panel A.tar.gz" and as the folder inside it.
QJsonObject panelProject(const QString &appName, const QJsonArray &widgets = {})
{
    // An empty array counts as "not given", so a project from here has at least one widget. A test
    // that needs a project without widgets cannot get it from this function.
    const QJsonArray shown = widgets.isEmpty()
                                 ? QJsonArray{commandLineNode(QStringLiteral("l1"), QStringLiteral("Label"), {{"text", "hello"}})}
                                 : widgets;
    return QJsonObject{{"version", "1.5"},
                       {"appName", appName},
                       {"canvas", QJsonObject{{"width", 480}, {"height", 320}}},
                       {"widgets", shown}};
}

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Expected paths go through this before they are compared with what the program prints, because Qt
// builds paths with forward slashes on every platform.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Every entry below the folder with its size and modification time, one a line.
QStringList listing(const QString &folder)
{
    QStringList entries;
    // Hidden entries are listed too, so a dot file left beside a package changes the result.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(QDir(folder).relativeFilePath(info.filePath()))
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    // QDirIterator promises no order; without sorting, two listings of an unchanged folder could
    // differ.
    entries.sort();
    return entries;
}

// Debian's tar; its standard output, nothing when it fails.
std::optional<QByteArray> runTar(const QStringList &arguments)
{
    // A tar that cannot be started, runs past two minutes, crashes or returns non-zero all end as
    // nullopt. Success without output is an engaged optional holding an empty array, so
    // extraction, which prints nothing, can be tested for success directly.
    QProcess tar;
    tar.start(QStringLiteral("tar"), arguments);
    if (!tar.waitForFinished(120000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return std::nullopt;
    return tar.readAllStandardOutput();
}

QStringList archiveEntries(const QString &archive)
{
    // A failed tar gives an empty list here, the same as an archive without entries. Callers
    // should first require an entry that must exist before they conclude anything from one that is
    // absent.
    return text(runTar({QStringLiteral("-tzf"), archive}).value_or(QByteArray())).split(u'\n', Qt::SkipEmptyParts);
}

// Reads one archive member without unpacking to disk: -O sends its content to standard output. A
// failed tar, a missing member and invalid JSON all come back as an empty object, so a later value
// lookup yields an empty string or array.
QJsonObject archivedJson(const QString &archive, const QString &member)
{
    return QJsonDocument::fromJson(runTar({QStringLiteral("-xzOf"), archive, member}).value_or(QByteArray())).object();
}

bool writeCyanImage(const QString &path)
{
    // QImage::save does not create folders, so the parent is made first. The result of mkpath is
    // not checked here; if it fails, save fails and returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, "PNG");
}

} // namespace

// Every test function, and so every data row, builds its own StudioSandbox. Settings, projects and
// packages of one run are therefore not carried into the next, and the tests do not depend on
// their order.
class TstStudioCommandLine : public QObject {
    Q_OBJECT

    enum Setup { Nothing, NotJson, EnglishSettings, NoDisplay, SettingsBlocked, SettingsGarbage };

private Q_SLOTS:
    void commandLineTable_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Setup travels as int, which QTest can store without the enum being registered as a
        // metatype; the rows cast it and commandLineTable compares the number with the
        // enumerators.
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // "{work}" stands for the working folder
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("errIsPrefix");

        // The sandbox does not exist yet while the rows are built, so the folder is left as a
        // placeholder that commandLineTable fills in.
        const QString package = QStringLiteral("{work}/out/Panel A.tar.gz\n");
        // This row expects exit code 2, while the other failing rows, unknown options included,
        // expect 1.
        QTest::newRow("export without project") << QStringList{"--export", "out"} << int(Nothing) << 2 << ""
                                                << "--export needs a project file\n" << false;
        QTest::newRow("missing project") << QStringList{"--export", "out", "missing.qdsn"} << int(Nothing) << 1 << ""
                                         << "无法读取 missing.qdsn: No such file or directory\n" << false;
        // The last column is true: just the start of the message is fixed, and the rest of the
        // line may be worded in any way.
        QTest::newRow("not JSON") << QStringList{"--export", "out", "bad.qdsn"} << int(NotJson) << 1 << ""
                                  << "JSON 格式错误: " << true;
        QTest::newRow("export") << QStringList{"--export", "out", "ok.qdsn"} << int(Nothing) << 0 << package << ""
                                << false;
        QTest::newRow("version") << QStringList{"--version"} << int(Nothing) << 0 << kVersionLine << "" << false;
        QTest::newRow("unknown option") << QStringList{"--bogus"} << int(Nothing) << 1 << ""
                                        << "Tamsel Studio: Unknown option 'bogus'.\n" << false;
        // The same command as "missing project", with LocaleName set to en_US. The program's own
        // words change language, while the reason after the colon reads the same in both rows.
        QTest::newRow("English") << QStringList{"--export", "out", "missing.qdsn"} << int(EnglishSettings) << 1 << ""
                                 << "Cannot read missing.qdsn: No such file or directory\n" << false;
        QTest::newRow("version without display") << QStringList{"--version"} << int(NoDisplay) << 0 << kVersionLine
                                                 << "" << false;
        QTest::newRow("unknown option without display") << QStringList{"--bogus"} << int(NoDisplay) << 1 << ""
                                                        << "Tamsel Studio: Unknown option 'bogus'.\n" << false;
        QTest::newRow("missing value without display") << QStringList{"--export"} << int(NoDisplay) << 1 << ""
                                                       << "Tamsel Studio: Missing value after '--export'.\n" << false;
        QTest::newRow("export without display") << QStringList{"--export", "out", "ok.qdsn"} << int(NoDisplay) << 0
                                                << package << "" << false;
        // Settings that cannot be stored, or in the next row cannot be parsed, must not stop an
        // export: both rows expect the normal package line, an empty error stream and exit code 0.
        QTest::newRow("settings folder cannot be made") << QStringList{"--export", "out", "ok.qdsn"}
                                                        << int(SettingsBlocked) << 0 << package << "" << false;
        QTest::newRow("kit settings unreadable") << QStringList{"--export", "out", "ok.qdsn"} << int(SettingsGarbage)
                                                 << 0 << package << "" << false;
    }
    // The exit code and both streams of each run; every run, failed ones included, leaves the
    // settings folder made and a kit settings file as it found it.
    void commandLineTable()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, setup);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(bool, errIsPrefix);

        StudioSandbox box;
        // Written for every row, also for those that name another project or none, so the setups
        // below add only what differs.
        QVERIFY(box.writeJson(QStringLiteral("work/ok.qdsn"), panelProject(QStringLiteral("Panel A"))));
        if (setup == NotJson)
            QVERIFY(box.write(QStringLiteral("work/bad.qdsn"), "{ this is not JSON"));
        if (setup == EnglishSettings)
            QVERIFY(box.writeKitSettings({{"LocaleName", "en_US"}}));
        // The array and the object are never closed, so this cannot be parsed as JSON.
        if (setup == SettingsGarbage)
            QVERIFY(box.write(QStringLiteral("config/Tamsel/lumora.json"), "{\"LumoraQtWidgets\": [1, 2"));
        // A file where the configuration folder belongs: nothing can be made below it.
        if (setup == SettingsBlocked)
            QVERIFY(box.write(QStringLiteral("config"), "not a folder"));
        box.withoutDisplay = setup == NoDisplay;
        // Taken after the setup and before the run. If the program rewrote unreadable settings
        // with defaults, the comparison at the end would fail.
        const QByteArray settingsBefore = fileBytes(box.kitSettings());

        const StudioResult result = box.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.status, QProcess::NormalExit);
        // In prefix mode the error must still be exactly one line: it has one newline, and that
        // newline is the last character.
        if (errIsPrefix) {
            QVERIFY2(text(result.err).startsWith(err), result.err.constData());
            QCOMPARE(text(result.err).count(u'\n'), 1);
            QVERIFY(result.err.endsWith('\n'));
        } else {
            QCOMPARE(text(result.err), err);
        }
        // replace() changes its string in place, so it works on a copy of the fetched value. Rows
        // without the placeholder pass through unchanged. The exit code is compared after both
        // streams, so a failing run reports its text first.
        QCOMPARE(text(result.out), QString(out).replace(QStringLiteral("{work}"), native(box.work())));
        QCOMPARE(result.code, exitCode);

        // With SettingsBlocked a plain file sits where the folder would have to go, so isDir()
        // must be false; in all other rows the run itself has to have made the folder.
        QCOMPARE(QFileInfo(box.settingsFolder()).isDir(), setup != SettingsBlocked);
        QCOMPARE(fileBytes(box.kitSettings()), settingsBefore);
    }

    // The parser's usage names the program's description, then its options and the project, in
    // that order, each with its own text; asking for it is no error.
    void helpNamesEveryOptionInOrder()
    {
        StudioSandbox box;
        const StudioResult result = box.run({"--help"});
        QVERIFY(result.finished);
        QCOMPARE(result.code, 0);
        QCOMPARE(text(result.err), QString());
        // The parser wraps long descriptions; the words stay in order.
        const QString usage = text(result.out).simplified();
        // Each part is written with single spaces because simplified() has reduced line breaks and
        // padding in the usage to that.
        const QStringList parts{
            "Tamsel Studio",
            "-h, --help",
            "-v, --version",
            "--export <dir> Export <project> as a standalone application into <dir>, then exit.",
            "--update Install the latest release if it is newer, then exit. The installation is replaced once this "
            "process has ended.",
            "--include-outside-assets Also bundle asset files that lie outside the project folder.",
            "project A .qdsn project to open.",
        };
        // The search resumes behind the previous match, which is what enforces the order. If
        // "Tamsel Studio" were found at 7, its 13 characters would move the start to 20; a part
        // that occurs only before that point gives -1 and fails.
        qsizetype from = 0;
        for (const QString &part : parts) {
            const qsizetype at = usage.indexOf(part, from);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("\"%1\" after %2 in: %3").arg(part).arg(from).arg(usage)));
            from = at + part.size();
        }
    }

    void anExistingPackageIsNeverReplaced()
    {
        StudioSandbox box;
        QVERIFY(box.writeJson(QStringLiteral("work/ok.qdsn"), panelProject(QStringLiteral("Panel A"))));
        const StudioResult first = box.run({"--export", "out", "ok.qdsn"});
        QCOMPARE(first.code, 0);
        const QString package = box.work(QStringLiteral("out/Panel A.tar.gz"));
        // The listing carries size and modification time, so even a rewrite with identical bytes
        // would show. The count of one also proves that the export leaves nothing besides the
        // package.
        const QStringList before = listing(box.work(QStringLiteral("out")));
        QCOMPARE(before.size(), 1);

        const StudioResult again = box.run({"--export", "out", "ok.qdsn"});
        QVERIFY(again.finished);
        QCOMPARE(text(again.err), QStringLiteral("目标已存在: %1\n").arg(native(package)));
        QCOMPARE(again.out, QByteArray());
        QCOMPARE(again.code, 1);
        QCOMPARE(listing(box.work(QStringLiteral("out"))), before);
    }

    void onlyTheFirstProjectIsExported()
    {
        StudioSandbox box;
        QVERIFY(box.writeJson(QStringLiteral("work/a.qdsn"), panelProject(QStringLiteral("A"))));
        QVERIFY(box.writeJson(QStringLiteral("work/b.qdsn"), panelProject(QStringLiteral("B"))));
        // The second project is dropped without a message: the error stream stays empty, the exit
        // code is 0 and no B.tar.gz appears.
        const StudioResult result = box.run({"--export", "out", "a.qdsn", "b.qdsn"});
        QCOMPARE(text(result.err), QString());
        QCOMPARE(text(result.out), native(box.work(QStringLiteral("out/A.tar.gz"))) + u'\n');
        QCOMPARE(result.code, 0);
        QCOMPARE(QDir(box.work(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"A.tar.gz"});
    }

    void aRelativeFolderLiesInTheWorkingFolder()
    {
        StudioSandbox box;
        QVERIFY(box.writeJson(QStringLiteral("work/a.qdsn"), panelProject(QStringLiteral("A"))));
        const QString elsewhere = box.path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // The project is given by absolute path and lies in a different folder from the one the
        // program runs in. That separates two readings of "rel": below the current folder, or
        // beside the project.
        const StudioResult result = box.run({"--export", "rel", box.work(QStringLiteral("a.qdsn"))}, elsewhere);
        QCOMPARE(text(result.err), QString());
        QCOMPARE(text(result.out), native(elsewhere + QStringLiteral("/rel/A.tar.gz")) + u'\n');
        QCOMPARE(result.code, 0);
        QVERIFY(QFileInfo(elsewhere + QStringLiteral("/rel/A.tar.gz")).isFile());
        QVERIFY(!QFileInfo::exists(box.work(QStringLiteral("rel"))));
    }

    void theUpdateRunsAndTheExportIsIgnored()
    {
        FakeHttpServer server;
        QVERIFY(server.isListening());
        const QJsonObject release{{"tag_name", "v" TMSL_TEST_PROJECT_VERSION},
                                  {"body", "notes"},
                                  {"html_url", "https://example.org/releases/v" TMSL_TEST_PROJECT_VERSION},
                                  {"assets", QJsonArray{}}};
        // The release carries the program's own version with a leading "v", so it is not newer and
        // nothing is to be installed. The route has to be in place before the program starts.
        server.route("/releases/latest", HttpAnswer::json(200, QJsonDocument(release).toJson()));

        StudioSandbox box;
        box.releaseUrl = server.baseUrl() + QStringLiteral("/releases/latest");
        QVERIFY(box.writeJson(QStringLiteral("work/a.qdsn"), panelProject(QStringLiteral("A"))));
        const StudioResult result = box.run({"--update", "--export", "out", "a.qdsn"});
        QVERIFY(result.finished);
        QCOMPARE(text(result.err), QString());
        // One arg() call fills both places, because QString::arg replaces every occurrence of the
        // lowest numbered marker.
        QCOMPARE(text(result.out), QStringLiteral("Tamsel Studio %1 is up to date (latest v%1)\n")
                                       .arg(QStringLiteral(TMSL_TEST_PROJECT_VERSION)));
        QCOMPARE(result.code, 0);
        // Exactly one request shows that the update check really ran; the missing "out" folder
        // below shows that the export did not, although the exit code is 0.
        QCOMPARE(server.requests().size(), qsizetype(1));
        QVERIFY(!QFileInfo::exists(box.work(QStringLiteral("out"))));
    }

    void outsideAssets_data()
    {
        QTest::addColumn<bool>("include");
        QTest::newRow("left out") << false;
        QTest::newRow("bundled") << true;
    }
    // A headless run cannot ask before files from elsewhere leave the machine: it names them and
    // leaves them out unless told to pack them. The project file stays as it is either way.
    void outsideAssets()
    {
        QFETCH(bool, include);
        StudioSandbox box;
        // This image is inside the working folder but outside the project's. From work/ext the
        // path "../pictures/pump.png" leads to work/pictures/pump.png, so the test pins the
        // boundary to the folder of the project file, not to the current folder.
        const QString outside = box.work(QStringLiteral("pictures/pump.png"));
        QVERIFY(writeCyanImage(outside));
        QVERIFY(writeCyanImage(box.work(QStringLiteral("ext/inside.png"))));
        QVERIFY(box.writeJson(QStringLiteral("work/ext/ext.qdsn"),
                              panelProject(QStringLiteral("Ext"),
                                           {commandLineNode(QStringLiteral("pump"), QStringLiteral("ImageDisplay"),
                                                       {{"imagePath", "../pictures/pump.png"}}),
                                            commandLineNode(QStringLiteral("kept"), QStringLiteral("ImageDisplay"),
                                                       {{"imagePath", "inside.png"}})})));
        const QByteArray projectBefore = fileBytes(box.work(QStringLiteral("ext/ext.qdsn")));

        QStringList arguments{"--export", "out", "ext/ext.qdsn"};
        if (include)
            arguments.prepend(QStringLiteral("--include-outside-assets"));
        const StudioResult result = box.run(arguments);
        const QString package = box.work(QStringLiteral("out/Ext.tar.gz"));
        // Leaving a file out is reported on the error stream, yet the package is still written and
        // the exit code stays 0. Scripts cannot detect it from the code alone.
        QCOMPARE(text(result.err), include ? QString()
                                           : QStringLiteral("未打包工程文件夹以外的文件: %1\n"
                                                            "使用 --include-outside-assets 可一并打包\n")
                                                 .arg(native(outside)));
        QCOMPARE(text(result.out), native(package) + u'\n');
        QCOMPARE(result.code, 0);

        const QStringList entries = archiveEntries(package);
        // Checked first because an unreadable archive gives an empty list, which would also
        // satisfy the "pump.png is absent" case below.
        QVERIFY2(entries.contains(QStringLiteral("Ext/assets/inside.png")), qPrintable(entries.join(u' ')));
        QCOMPARE(entries.contains(QStringLiteral("Ext/assets/pump.png")), include);
        const QJsonArray widgets = archivedJson(package, QStringLiteral("Ext/project.qdsn")).value("widgets").toArray();
        // The size check has to come before the lookups: a missing widget reads as an empty path,
        // which is just what the left-out case expects.
        QCOMPARE(widgets.size(), qsizetype(2));
        // An image that was left out has its path emptied in the packaged project, so it does not
        // point to a file that is not there. Bundled images are redirected to the assets folder.
        QCOMPARE(widgets.at(0)["properties"]["imagePath"].toString(),
                 include ? QStringLiteral("assets/pump.png") : QString());
        QCOMPARE(widgets.at(1)["properties"]["imagePath"].toString(), QStringLiteral("assets/inside.png"));
        QCOMPARE(fileBytes(box.work(QStringLiteral("ext/ext.qdsn"))), projectBefore);
    }

    void thePackageRunsOnItsOwn_data()
    {
        QTest::addColumn<QJsonObject>("kitSettings");
        QTest::addColumn<QString>("themeMode");
        // The kit settings exist here but have no ThemeMode, so the package must name the fallback
        // "Auto" itself.
        QTest::newRow("no theme mode") << QJsonObject{{"LocaleName", "zh_CN"}} << "Auto";
        QTest::newRow("dark") << QJsonObject{{"ThemeMode", "Dark"}} << "Dark";
    }
    // The archive holds the application folder with the player under the application's name, the
    // project, the look the kit settings give and the start script; unpacked, the player accepts it.
    void thePackageRunsOnItsOwn()
    {
        QFETCH(QJsonObject, kitSettings);
        QFETCH(QString, themeMode);
        StudioSandbox box;
        QVERIFY(box.writeKitSettings(kitSettings));
        QVERIFY(box.writeJson(QStringLiteral("work/ok.qdsn"), panelProject(QStringLiteral("Panel A"))));
        const StudioResult result = box.run({"--export", "out", "ok.qdsn"});
        QCOMPARE(text(result.err), QString());
        QCOMPARE(result.code, 0);
        const QString package = box.work(QStringLiteral("out/Panel A.tar.gz"));

        const QStringList entries = archiveEntries(package);
        // tar lists a folder with a trailing slash, hence "Panel A/". The second entry is the
        // player, which bears the application's name.
        for (const char *entry : {"Panel A/", "Panel A/Panel A", "Panel A/project.qdsn", "Panel A/appearance.json",
                                  "Panel A/start.sh"})
            QVERIFY2(entries.contains(QString::fromUtf8(entry)), entry);
        QCOMPARE(archivedJson(package, QStringLiteral("Panel A/appearance.json")).value("ThemeMode").toString(),
                 themeMode);

        const QString unpacked = box.path(QStringLiteral("target-machine"));
        // tar's -C needs an existing folder. This one lies outside the working folder, so the
        // player starts away from the project and the export folder.
        QVERIFY(QDir().mkpath(unpacked));
        QVERIFY(runTar({QStringLiteral("-xzf"), package, QStringLiteral("-C"), unpacked}));
        QProcess player;
        player.setProcessEnvironment(box.environment());
        player.setWorkingDirectory(unpacked + QStringLiteral("/Panel A"));
        // The path contains spaces but needs no quoting, since QProcess takes program and
        // arguments separately.
        player.start(unpacked + QStringLiteral("/Panel A/Panel A"), {QStringLiteral("--check")});
        QVERIFY(player.waitForFinished(120000));
        // Read before the checks so that the player's own error text can serve as the failure
        // message of the last one.
        const QByteArray errors = player.readAllStandardError();
        QCOMPARE(player.readAllStandardOutput(), QByteArray("ok: Panel A\n"));
        QVERIFY2(player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0, errors.constData());
    }
};

// The .moc include that follows is required because a Q_OBJECT class is declared in this source
// file and not in a header.
TMSL_TEST_GUILESS_MAIN(TstStudioCommandLine)
#include "tst_studio_command_line.moc"
