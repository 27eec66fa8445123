#include "designer/update/update_installer.h"
#include "designer/update/update_scripts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Creates missing parent folders and replaces existing content. A failed QVERIFY returns from this
// helper only: the test is marked as failed, but its next line still runs.
void writeText(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // The execute bits are added to the mode the file already has, so the read and write bits left
    // by the umask stay.
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// Gives Debian's own name for the machine, such as amd64, because the control file and the install
// script compare in those terms. The output is trimmed since its newline would otherwise end up in
// file names.
QString hostArchitecture()
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    dpkg.waitForFinished();
    return QString::fromLatin1(dpkg.readAllStandardOutput()).trimmed();
}

// A tiny .deb built with the real dpkg-deb.
QString buildPackage(const QString &folder, const QString &name, const QString &version, const QString &arch)
{
    // Name, version and architecture are all part of the folder name, so variants built side by
    // side do not overwrite each other's control file.
    const QString tree = folder + QStringLiteral("/tree-") + name + version + arch;
    writeText(tree + QStringLiteral("/opt/TamselStudio/readme.txt"), "tamsel\n");
    writeText(tree + QStringLiteral("/DEBIAN/control"),
              QStringLiteral("Package: %1\nVersion: %2\nArchitecture: %3\nMaintainer: Tamsel <dev@tamsel.invalid>\n"
                             "Description: update fixture\n")
                  .arg(name, version, arch)
                  .toUtf8());
    const QString deb = folder + QStringLiteral("/%1_%2_%3.deb").arg(name, version, arch);
    QProcess build;
    // --root-owner-group records the files as owned by root, which lets an ordinary user build the
    // package without fakeroot.
    build.start(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), tree, deb});
    build.waitForFinished(60000);
    // A failed build only warns and the path is still returned. The caller notices through a
    // missing file, as initTestCase() does with its exists() check.
    if (build.exitCode() != 0)
        qWarning() << build.readAllStandardError();
    return deb;
}

// toHex() writes lower-case digits, the only form the install script accepts; the upper-case row
// below is refused.
QString sha256Of(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex());
}

// The script text with exactly one assignment line replaced; a missing or repeated line fails.
QString replacedLine(const QString &script, const QString &from, const QString &to)
{
    // The newlines on both sides tie the match to a whole line, so the text is not found inside a
    // longer assignment or a comment. An empty script has no match either, so a failed first
    // replacement stays empty through a second call.
    const QString line = QLatin1Char('\n') + from + QLatin1Char('\n');
    if (script.count(line) != 1) {
        qWarning() << "line" << from << "found" << script.count(line) << "times";
        return {};
    }
    QString result = script;
    result.replace(line, QLatin1Char('\n') + to + QLatin1Char('\n'));
    return result;
}

struct ScriptRun {
    // The exit code of a shell that ended normally, or -1 for one that was killed. Exit codes are
    // not negative, so the two cannot be confused.
    int status = -1;
    QString out;
    QString err;
};

ScriptRun runScript(const QString &script, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess sh;
    sh.setProcessEnvironment(env);
    // With "sh -c", the word after the script becomes $0 and the arguments start at $1. Leaving
    // out "tamsel-update" would shift every argument by one place.
    sh.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("tamsel-update")} + arguments);
    // QProcess collects both output streams while it waits, so a script that prints a lot does not
    // block on a full pipe.
    sh.waitForFinished(60000);
    return {sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1, QString::fromUtf8(sh.readAllStandardOutput()),
            QString::fromUtf8(sh.readAllStandardError())};
}

// A process that ends after seconds and is reaped by its own parent shell, so signal 0 stops
// finding it (a child of ours would linger as a zombie).
struct ShortLivedProcess {
    QProcess shell;
    QString pid;
    explicit ShortLivedProcess(const QString &seconds)
    {
        // $! is the process id of the background sleep, not of the shell. The final wait keeps the
        // shell alive to reap the sleep; without it the shell would leave at once and the sleep
        // would pass to another parent.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep \"$1\" & echo $!; wait"), QStringLiteral("sh"), seconds});
        // Returns as soon as the id has been printed, long before the sleep ends. If nothing
        // arrives within five seconds, pid stays empty.
        shell.waitForReadyRead(5000);
        pid = QString::fromLatin1(shell.readLine()).trimmed();
    }
    // Destroying a running QProcess kills it with a warning, so the shell is given time to end.
    // The sleeps used here last at most half a second.
    ~ShortLivedProcess() { shell.waitForFinished(10000); }
};

} // namespace

// The package and the script variant are made once and only read by the tests. Each test starts
// without a root override, cache folder or record file, while other folders below m_dir, such as
// bin and opt, stay for the whole run.
class TestUpdateInstaller : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Version 0.11.0 for this machine's architecture. It is newer than the 0.10.6 that the fake
    // dpkg-query reports, so the install script accepts it.
    QString m_good;
    QString m_installVariant; // apt-get and dpkg-query replaced by recorders
    // Written by the fake apt-get alone, so its absence shows that the script stopped before the
    // install step.
    QString m_recordFile;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
        // Moves the cache root into the temporary folder. The staging folder lies below it, so
        // tests that fill and delete staging do not touch the user's own cache.
        qputenv("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        m_good = buildPackage(m_dir.path(), QStringLiteral("tamsel-studio"), QStringLiteral("0.11.0"), hostArchitecture());
        // A failure in initTestCase() skips all the tests, so a machine without working dpkg tools
        // stops here instead of failing in each test.
        QVERIFY(QFileInfo::exists(m_good));

        m_recordFile = path(QStringLiteral("apt-record.txt"));
        // Records four lines: the arguments, DEBIAN_FRONTEND, the mode of the package and the mode
        // of its folder. $4 is the package because the expected call is "--yes --no-remove install
        // <package>". Only %1 is filled in by arg(); %s and %a belong to the shell commands.
        writeText(path(QStringLiteral("bin/fake-apt-get")),
                  QStringLiteral("#!/bin/sh\n{ printf '%s\\n' \"$*\"; printf 'DEBIAN_FRONTEND=%s\\n' \"$DEBIAN_FRONTEND\";"
                                 " stat -c %a \"$4\"; stat -c %a \"$(dirname \"$4\")\"; } >'%1'\n")
                      .arg(m_recordFile)
                      .toUtf8(),
                  true);
        // Answers 0.10.6 whatever it is asked, so the result does not depend on whether the studio
        // is installed on the test machine.
        writeText(path(QStringLiteral("bin/fake-dpkg-query")), "#!/bin/sh\nprintf '0.10.6'\n", true);
        // Only the two tool paths change; the rest of the text is the shipped script, so its
        // checks are the ones being tested.
        QString script = replacedLine(QString::fromUtf8(kUpdateInstallScript), QStringLiteral("APT_GET=/usr/bin/apt-get"),
                                      QStringLiteral("APT_GET=") + path(QStringLiteral("bin/fake-apt-get")));
        script = replacedLine(script, QStringLiteral("DPKG_QUERY=/usr/bin/dpkg-query"),
                              QStringLiteral("DPKG_QUERY=") + path(QStringLiteral("bin/fake-dpkg-query")));
        // Covers both replacements, because an empty result of the first makes the second come
        // back empty as well.
        QVERIFY(!script.isEmpty());
        m_installVariant = script;
    }

    void cleanup()
    {
        // Tests run in the order of their declaration, and canInstallChecksRootToolsAndStaging()
        // expects no root at its start. A root left over from the launch test would break it.
        UpdateInstaller::overrideInstallRoot(std::nullopt);
        QDir(path(QStringLiteral("cache"))).removeRecursively();
        // A record left by a successful install would make the later "no record" checks fail.
        QFile::remove(m_recordFile);
    }

    // Each row spoils one input and keeps the others valid, so the message tells which check
    // refused it. Altered packages come with their own correct digest; otherwise the digest check
    // would hide the one under test.
    void installScriptRefusesWhatItCannotTrust_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("message");

        // This process outlives the script, so a script that waited for it first would end with
        // "Tamsel Studio did not exit". The expected messages therefore also prove that these
        // checks come before the wait.
        const QString self = QString::number(QCoreApplication::applicationPid());
        const QString good = sha256Of(m_good);
        // Well formed with 64 lower-case hex digits, so it passes the check of the form and fails
        // only when compared with the package.
        const QString other = QString::fromLatin1(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex());
        // Any architecture but the host's will do: arm64 normally, amd64 on an arm64 host.
        // dpkg-deb only packs files, so it can build for a foreign one.
        const QString foreign = hostArchitecture() == QLatin1String("arm64") ? QStringLiteral("amd64") : QStringLiteral("arm64");
        const auto variant = [&](const QString &name, const QString &version, const QString &arch) {
            return buildPackage(m_dir.path(), name, version, arch);
        };
        const QString link = path(QStringLiteral("link.deb"));
        // The link leads to the good package and the digest matches its bytes, which leaves the
        // link itself as the only reason to refuse.
        QFile::link(m_good, link);

        QTest::newRow("pid with a letter") << m_good << "12a" << good << "invalid process id";
        QTest::newRow("empty pid") << m_good << "" << good << "invalid process id";
        QTest::newRow("upper-case digest") << m_good << self << good.toUpper() << "invalid digest";
        QTest::newRow("63 characters") << m_good << self << good.left(63) << "invalid digest";
        QTest::newRow("digest of other bytes") << m_good << self << other << "the package does not match the release";
        const QString renamed = variant(QStringLiteral("tamsel-player"), QStringLiteral("0.11.0"), hostArchitecture());
        QTest::newRow("other package") << renamed << self << sha256Of(renamed) << "not a Tamsel Studio package";
        const QString arm = variant(QStringLiteral("tamsel-studio"), QStringLiteral("0.11.0"), foreign);
        QTest::newRow("other architecture") << arm << self << sha256Of(arm) << "the package is for another architecture";
        QTest::newRow("symbolic link") << link << self << good << "the package is a symbolic link";
        // Equal to the version the fake dpkg-query reports, so reinstalling the same version
        // counts as not newer.
        const QString same = variant(QStringLiteral("tamsel-studio"), QStringLiteral("0.10.6"), hostArchitecture());
        QTest::newRow("installed version") << same << self << sha256Of(same) << "the package is not newer than the installed version";
        // As plain text "0.9.0" sorts after "0.10.6", so a comparison by characters would accept
        // this package. Only a comparison by version numbers refuses it.
        const QString older = variant(QStringLiteral("tamsel-studio"), QStringLiteral("0.9.0"), hostArchitecture());
        QTest::newRow("older version") << older << self << sha256Of(older) << "the package is not newer than the installed version";
    }

    void installScriptRefusesWhatItCannotTrust()
    {
        QFETCH(QString, package);
        QFETCH(QString, pid);
        QFETCH(QString, digest);
        QFETCH(QString, message);
        const ScriptRun run = runScript(m_installVariant, {pid, package, digest});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err.trimmed(), message);
        // The message alone could be printed after an install; the missing record shows that
        // apt-get was not called.
        QVERIFY(!QFileInfo::exists(m_recordFile));
    }

    void installScriptInstallsTheVerifiedCopyOnceTheStudioHasGone()
    {
        // Lives for half a second, so the script normally starts while the process still exists
        // and has to wait for it to go.
        ShortLivedProcess studio(QStringLiteral("0.5"));
        QVERIFY(!studio.pid.isEmpty());
        const ScriptRun run = runScript(m_installVariant, {studio.pid, m_good, sha256Of(m_good)});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QStringList record = QString::fromUtf8(fileBytes(m_recordFile)).split(QLatin1Char('\n'));
        // The recorder writes four lines and the last newline adds an empty fifth entry. The size
        // is checked first because the lines below index entries 0 to 3.
        QVERIFY2(record.size() >= 4, qPrintable(record.join(QLatin1Char('|'))));
        // The path must be a copy in a folder of its own below /tmp, not m_good, which a user
        // could still change after the digest was compared. --no-remove makes apt-get fail rather
        // than remove other packages.
        QVERIFY2(QRegularExpression(QStringLiteral("^--yes --no-remove install /tmp/tamsel-update\\.[A-Za-z0-9]{6}/package\\.deb$"))
                     .match(record[0])
                     .hasMatch(),
                 qPrintable(record[0]));
        QCOMPARE(record[1], QStringLiteral("DEBIAN_FRONTEND=noninteractive"));
        // Modes of the copy and of its folder. Both must be open to other users, since apt reads
        // packages as its unprivileged _apt user where it can.
        QCOMPARE(record[2], QStringLiteral("644"));
        QCOMPARE(record[3], QStringLiteral("755"));
        // Skips the three words "--yes", "--no-remove" and "install" and keeps the path. The
        // script has to delete the temporary folder after the install.
        const QString copy = record[0].section(QLatin1Char(' '), 3);
        QVERIFY(!QFileInfo::exists(QFileInfo(copy).absolutePath()));
    }

    void installScriptStopsWhenTheStudioDoesNotExit()
    {
        // The shipped 600 tries would make the test slow. Three are enough, because the awaited
        // process is this test, which cannot end while it waits for the script.
        const QString script = replacedLine(m_installVariant, QStringLiteral("WAIT_TRIES=600"), QStringLiteral("WAIT_TRIES=3"));
        QVERIFY(!script.isEmpty());
        const ScriptRun run = runScript(script, {QString::number(QCoreApplication::applicationPid()), m_good, sha256Of(m_good)});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err.trimmed(), QStringLiteral("Tamsel Studio did not exit"));
        QVERIFY(!QFileInfo::exists(m_recordFile));
    }

    void launchScriptClearsOrReportsAfterTheInstallStep_data()
    {
        QTest::addColumn<bool>("matching");
        QTest::newRow("installed") << true;
        QTest::newRow("refused") << false;
    }

    void launchScriptClearsOrReportsAfterTheInstallStep()
    {
        QFETCH(bool, matching);
        // Stands in for pkexec and runs its arguments without asking for rights. exec replaces the
        // shell, so the exit status of the install script passes through unchanged.
        const QString pkexec = path(QStringLiteral("bin/pass-pkexec"));
        writeText(pkexec, "#!/bin/sh\nexec \"$@\"\n", true);
        const QString staging = path(QStringLiteral("launch-staging"));
        QVERIFY(QDir().mkpath(staging));
        // The refused case needs 64 valid hex digits to get past the check of the form and fail at
        // the comparison, as the report below confirms.
        const QString digest = matching ? sha256Of(m_good) : QString(64, QLatin1Char('0'));
        ShortLivedProcess studio(QStringLiteral("0.3"));
        // The install script travels as text in the last argument, which is how the variant with
        // the fake tools gets in. The "0" sits where launch(true) puts "1" in the next test.
        const ScriptRun run = runScript(QString::fromUtf8(kUpdateLaunchScript),
                                        {pkexec, studio.pid, m_good, digest, staging, QStringLiteral("0"), m_installVariant});
        // The status is 0 even when the install was refused: a failure is told through
        // update-failed.txt, not through the exit status.
        QCOMPARE(run.status, 0);
        if (matching) {
            QVERIFY(!QFileInfo::exists(staging));
            return;
        }
        const QString report = QString::fromUtf8(fileBytes(staging + QStringLiteral("/update-failed.txt")));
        // The first line carries the status 1 of the refusing install script, and that script's
        // own message follows.
        QVERIFY2(report.startsWith(QStringLiteral("pkexec exit status 1\n")), qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("the package does not match the release")));
        QVERIFY(QDir(staging).removeRecursively());
    }

    void launchHandsEveryValueOverAsItsOwnArgument()
    {
        const QString root = path(QStringLiteral("opt/TamselStudio"));
        QVERIFY(QDir().mkpath(root));
        UpdateInstaller::overrideInstallRoot(root);
        const QString fakeBin = path(QStringLiteral("recording-bin"));
        const QString cmdline = path(QStringLiteral("launch-cmdline"));
        const QString cwd = path(QStringLiteral("launch-cwd"));
        // Records the launch script's own argument vector and working folder, then ends it so
        // nothing waits for this test's process.
        writeText(fakeBin + QStringLiteral("/pkexec"),
                  QStringLiteral("#!/bin/sh\nreadlink /proc/$PPID/cwd >'%1.tmp'\ncat /proc/$PPID/cmdline >'%2.tmp'\n"
                                 "mv '%1.tmp' '%1'\nmv '%2.tmp' '%2'\nkill $PPID\n")
                      .arg(cwd, cmdline)
                      .toUtf8(),
                  true);
        const QByteArray oldPath = qgetenv("PATH");
        // The recorder has to be found before a real pkexec. The old entries stay behind it, since
        // the recorder itself needs readlink, cat and mv.
        qputenv("PATH", fakeBin.toUtf8() + ':' + oldPath);

        UpdateInstaller installer;
        QString error;
        // Without a prepared package launch() fails with a message and starts nothing.
        QVERIFY(!installer.launch(false, &error));
        QCOMPARE(error, QStringLiteral("没有准备好的新版本"));
        // Spaces, quotes and $( ) would be split or expanded if the path were pasted into script
        // text. It has to arrive unchanged as a single argument.
        const QString package = path(QStringLiteral("a package 'with' $(quotes).deb"));
        writeText(package, "package bytes");
        QVERIFY(QDir().mkpath(UpdateInstaller::stagingDir())); // the download put the package there
        installer.prepare(package);
        QVERIFY(installer.hasPreparedPackage());
        const bool launched = installer.launch(true, &error);
        // Restored before the result is checked, because a failed check returns at once and would
        // leave the changed PATH to the following tests.
        qputenv("PATH", oldPath);
        QVERIFY2(launched, qPrintable(error));
        // launch() does not wait for the script, so the files are polled for. The recorder renames
        // them into place when they are complete, so a file that exists can be read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cmdline) && QFileInfo::exists(cwd), 10000);

        QList<QByteArray> arguments = fileBytes(cmdline).split('\0');
        // The kernel ends each argument with a zero byte, so splitting 11 arguments gives 12
        // pieces, the last one empty.
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        const QList<QByteArray> expected{"/bin/sh",
                                         "-c",
                                         kUpdateLaunchScript,
                                         "tamsel-update",
                                         (fakeBin + QStringLiteral("/pkexec")).toUtf8(),
                                         QByteArray::number(QCoreApplication::applicationPid()),
                                         package.toUtf8(),
                                         sha256Of(package).toLatin1(),
                                         UpdateInstaller::stagingDir().toUtf8(),
                                         "1",
                                         kUpdateInstallScript};
        // Compared before the loop, which would otherwise index past the end of a shorter list.
        QCOMPARE(arguments.size(), 11);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(arguments[i], expected[i]);
        // The script runs in the parent of the install root, not inside the folder that the update
        // replaces. The path is made canonical because /proc shows it with symbolic links
        // resolved.
        QCOMPARE(fileBytes(cwd).trimmed(), QFileInfo(QFileInfo(root).absolutePath()).canonicalFilePath().toUtf8());
        QVERIFY(UpdateInstaller::stagingDir().startsWith(path(QStringLiteral("cache"))));
    }

    void failureReportIsReadOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("extraFolder");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("folderKept");
        // A byte-order mark and line ends count as no text. With nothing stranded beside the
        // report there is nothing to tell, and the folder goes.
        QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF\r\n\n") << QString() << QString() << false;
        // The same blank report next to a "new" folder gives a general sentence instead, and the
        // folder is kept.
        QTest::newRow("empty with new") << QByteArray("\xEF\xBB\xBF\r\n") << "new" << "无法替换旧版本" << true;
        QTest::newRow("text") << QByteArray("pkexec exit status 126\nrefused\n") << QString()
                              << "pkexec exit status 126\nrefused" << false;
        QTest::newRow("stranded by a backup") << QByteArray("swap failed") << "old-1" << "swap failed" << true;
    }

    void failureReportIsReadOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, extraFolder);
        QFETCH(QString, expected);
        QFETCH(bool, folderKept);
        const QString staging = path(QStringLiteral("report-staging"));
        writeText(staging + QStringLiteral("/update-failed.txt"), content);
        writeText(staging + QStringLiteral("/install.log"), "log");
        if (!extraFolder.isEmpty())
            QVERIFY(QDir().mkpath(staging + QLatin1Char('/') + extraFolder));
        QVERIFY(UpdateInstaller::hasStrandedState(staging));
        QCOMPARE(UpdateInstaller::takeFailureReport(staging), expected);
        QCOMPARE(QFileInfo::exists(staging), folderKept);
        QVERIFY(!QFileInfo::exists(staging + QStringLiteral("/update-failed.txt")));
        // The first call deleted the report, so a second one finds nothing and the user does not
        // see the same failure twice.
        QCOMPARE(UpdateInstaller::takeFailureReport(staging), QString());
        // This folder lies outside the cache folder that cleanup() empties, and the next row needs
        // a fresh one.
        QDir(staging).removeRecursively();
    }

    void canInstallChecksRootToolsAndStaging()
    {
        QString error;
        // Without an override the test binary is not part of an installed package, so both the
        // root and the staging path are empty.
        QVERIFY(!UpdateInstaller::canInstall(&error));
        QCOMPARE(error, QStringLiteral("当前运行的不是安装包中的 Studio（例如从构建目录运行）"));
        QCOMPARE(UpdateInstaller::installRoot(), QString());
        QCOMPARE(UpdateInstaller::stagingDir(), QString());

        const QString root = path(QStringLiteral("opt/TamselStudio"));
        QVERIFY(QDir().mkpath(root));
        UpdateInstaller::overrideInstallRoot(root);
        const QByteArray oldPath = qgetenv("PATH");
        const QString emptyBin = path(QStringLiteral("empty-bin"));
        QVERIFY(QDir().mkpath(emptyBin));
        // PATH holds one empty folder, so pkexec cannot be found even on a machine that has it.
        qputenv("PATH", emptyBin.toUtf8());
        const bool withoutPkexec = UpdateInstaller::canInstall(&error);
        const QString fakeBin = path(QStringLiteral("pkexec-bin"));
        writeText(fakeBin + QStringLiteral("/pkexec"), "#!/bin/sh\nexit 0\n", true);
        qputenv("PATH", fakeBin.toUtf8() + ':' + oldPath);
        QVERIFY(!withoutPkexec);
        QCOMPARE(error, QStringLiteral("自动安装需要系统提供 pkexec 和 apt-get，请使用系统软件安装器安装已下载的 DEB。"));

        const QString staging = UpdateInstaller::stagingDir();
        QVERIFY(staging.startsWith(path(QStringLiteral("cache"))));
        QVERIFY(staging.endsWith(QStringLiteral("/update")));
        // A partial download alone is not worth keeping: canInstall() succeeds and removes the
        // whole folder.
        writeText(staging + QStringLiteral("/old.part"), "left over");
        // This and the next results are kept in variables and checked after PATH is restored,
        // since a failed check would return before that.
        const bool fresh = UpdateInstaller::canInstall(&error);
        const bool freshGone = !QFileInfo::exists(staging);

        // A failure report has not been shown yet, so the folder must survive. Only the probe file
        // that tests write access has to disappear.
        writeText(staging + QStringLiteral("/update-failed.txt"), "report");
        const bool stranded = UpdateInstaller::canInstall(&error);
        const bool reportKept = QFileInfo::exists(staging + QStringLiteral("/update-failed.txt"));
        const bool probeGone = !QFileInfo::exists(staging + QStringLiteral("/probe"));
        QDir(staging).removeRecursively();

        // A plain file in the folder's place stops even root from creating it, which read-only
        // permissions would not do.
        writeText(staging, "a file where the folder belongs");
        // Cleared so that the comparison at the end cannot pass on text from an earlier call.
        error.clear();
        const bool blocked = UpdateInstaller::canInstall(&error);
        qputenv("PATH", oldPath);
        QFile::remove(staging);

        QVERIFY(fresh);
        QVERIFY(freshGone);
        QVERIFY(stranded);
        QVERIFY(reportKept);
        QVERIFY(probeGone);
        QVERIFY(!blocked);
        QCOMPARE(error, QStringLiteral("没有写入 %1 的权限").arg(QDir::toNativeSeparators(staging)));
    }

    void discardKeepsWhatAStrandedFolderHasNotShown()
    {
        UpdateInstaller::overrideInstallRoot(path(QStringLiteral("opt/TamselStudio")));
        const QString staging = UpdateInstaller::stagingDir();
        writeText(staging + QStringLiteral("/restore-notice.txt"), "restored");
        writeText(staging + QStringLiteral("/new/bin/tamsel"), "x");
        writeText(staging + QStringLiteral("/swap.ps1"), "x");
        writeText(staging + QStringLiteral("/old/bin/tamsel"), "x");
        writeText(staging + QStringLiteral("/install.log"), "x");
        UpdateInstaller installer;
        installer.prepare(m_good);
        // Drops the prepared package, "new" and "swap.ps1", but keeps "old", the log and the
        // notice that has not been read.
        installer.discard();
        QVERIFY(!installer.hasPreparedPackage());
        QCOMPARE(QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("install.log"), QStringLiteral("old"), QStringLiteral("restore-notice.txt")}));
        // Reading the notice does not remove "old", which may hold the only copy of the earlier
        // installation.
        QCOMPARE(UpdateInstaller::takeRestoreNotice(), QStringLiteral("restored"));
        QVERIFY(QFileInfo::exists(staging + QStringLiteral("/old")));

        QDir(staging).removeRecursively();
        // Nothing here is stranded, so discard() removes the whole folder, even though this
        // installer no longer holds a package.
        writeText(staging + QStringLiteral("/tamsel-studio.deb.part"), "x");
        installer.discard();
        QVERIFY(!QFileInfo::exists(staging));
    }

    void prepareFingerprintsThePackage()
    {
        UpdateInstaller installer;
        QSignalSpy prepared(&installer, &UpdateInstaller::prepared);
        QSignalSpy failed(&installer, &UpdateInstaller::failed);
        const QString package = path(QStringLiteral("abc.deb"));
        writeText(package, "abc");
        installer.prepare(package);
        QCOMPARE(prepared.count(), 1);
        // The published SHA-256 of "abc", a check that does not depend on the hash class used
        // elsewhere in these tests.
        QCOMPARE(installer.digest(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(installer.preparedPackage(), package);

        // Many read blocks, the last one short.
        QByteArray large((qsizetype(5) << 18) + 1001, Qt::Uninitialized);
        // i * 131 alone repeats every 256 bytes; i / 4093 shifts the pattern so that blocks
        // differ. Byte 0 is 0 and byte 4096 is 1, so a block read twice or out of order changes
        // the digest.
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 131 + i / 4093) & 0xff);
        const QString largePackage = path(QStringLiteral("large.deb"));
        writeText(largePackage, large);
        installer.prepare(largePackage);
        QCOMPARE(prepared.count(), 2);
        QCOMPARE(installer.digest(), QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex());

        const QString missing = path(QStringLiteral("missing.deb"));
        installer.prepare(missing);
        QCOMPARE(failed.count(), 1);
        // Only the beginning is compared, because the rest is the system's own error text.
        QVERIFY(failed.at(0).at(0).toString().startsWith(QStringLiteral("无法读取 %1: ").arg(missing)));
        // A failed prepare() also forgets the package prepared before it, so launch() cannot
        // install an earlier file by mistake.
        QVERIFY(!installer.hasPreparedPackage());
        QCOMPARE(installer.digest(), QByteArray());
    }
};

TMSL_TEST_GUILESS_MAIN(TestUpdateInstaller)
#include "tst_update_installer.moc"
