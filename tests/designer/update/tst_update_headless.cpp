/*
 * Runs the command-line update as a separate process against an HTTP server living in this one.
 * Each test sets up a LoopbackRelease, hands it to runHeadless() and judges the run by exit code,
 * both output streams and what is left on disk. A file written by the fixture's pkexec shows
 * whether an installation was started. Since its absence is used as proof too, cleanup() removes
 * it together with the cache after every test row.
 */
#include "designer/update/update_installer.h"

#include <QProcess>

#include "tests/designer/update/update_fixture.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The child program has to be built into the same folder as this test.
QString headlessProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/update_headless_child");
}

// An exit code of -1 means that the child crashed or ran out of time; no test expects it, so such
// a run always fails.
struct HeadlessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestUpdateHeadless : public QObject {
    Q_OBJECT

    UpdateFolders m_folders;

    // Runs the command-line update against published, the server answering while it waits.
    HeadlessRun runHeadless(LoopbackRelease &published, bool installed, bool withPkexec)
    {
        // A copy for the child only; this process keeps its own environment.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMSL_UPDATE_URL"), QString::fromUtf8(published.releaseUrl()));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_folders.cache());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folders.config());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Without pkexec the whole PATH is replaced, so one installed on the system can't be found
        // either. The child still starts, because it is called by its full path.
        env.insert(QStringLiteral("PATH"), withPkexec ? m_folders.pkexecBin() + QLatin1Char(':') + env.value(QStringLiteral("PATH"))
                                                      : m_folders.emptyBin());
        QProcess process;
        process.setProcessEnvironment(env);
        // The install root is the only argument; leaving it out makes the child see itself as run
        // from a build folder.
        process.start(headlessProgram(), installed ? QStringList{m_folders.installRoot()} : QStringList{});
        HeadlessRun run;
        // Waits with the event loop running. Blocking in waitForFinished() would keep the server
        // here from answering, and the child would wait for it in vain.
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // After a crash exitCode() has no meaning, so it must not pass for a real result.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Worked out in this process; it matches the child's folder only while cache location,
    // application names and install root agree, which initTestCase() arranges.
    QString staging() const { return UpdateInstaller::stagingDir(); }

private Q_SLOTS:
    void initTestCase()
    {
        // A child that was not built is reported once here, not as a puzzling failure in each
        // test.
        QVERIFY(QFileInfo(headlessProgram()).isExecutable());
        QVERIFY(m_folders.make(false));
        QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
        qputenv("XDG_CACHE_HOME", m_folders.cache().toUtf8());
        // Only to name the staging folder the program uses.
        UpdateInstaller::overrideInstallRoot(m_folders.installRoot());
    }

    void cleanup()
    {
        QDir(m_folders.cache()).removeRecursively();
        QFile::remove(m_folders.pkexecRecord());
    }

    // The first two rows are not refusals: being up to date goes to standard output with code 0.
    void everyRefusalIsOneLineOnStandardErrorAndExitCodeOne_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withPackage");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("withPkexec");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("up to date") << "v0.10.6" << 200 << true << true << true
                                    << "Tamsel Studio 0.10.6 is up to date (latest v0.10.6)\n" << "" << 0;
        // Versions compare by number: 9 is below 10, though "0.9.0" sorts after "0.10.6" as text.
        // The row also lacks pkexec, which must not matter when there is nothing to install.
        QTest::newRow("older release") << "v0.9.0" << 200 << true << true << false
                                       << "Tamsel Studio 0.10.6 is up to date (latest v0.9.0)\n" << "" << 0;
        QTest::newRow("no package") << "v0.11.0" << 200 << false << true << true << ""
                                    << "v0.11.0 没有适用于本平台的安装包\n" << 1;
        QTest::newRow("without pkexec")
            << "v0.11.0" << 200 << true << true << false << ""
            << "自动安装需要系统提供 pkexec 和 apt-get，请使用系统软件安装器安装已下载的 DEB。\n" << 1;
        QTest::newRow("build folder") << "v0.11.0" << 200 << true << false << true << ""
                                      << "当前运行的不是安装包中的 Studio（例如从构建目录运行）\n" << 1;
        QTest::newRow("server 500") << "v0.11.0" << 500 << true << true << true << "" << "服务器返回 HTTP 500\n" << 1;
    }

    void everyRefusalIsOneLineOnStandardErrorAndExitCodeOne()
    {
        QFETCH(QString, tag);
        QFETCH(int, status);
        QFETCH(bool, withPackage);
        QFETCH(bool, installed);
        QFETCH(bool, withPkexec);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, exitCode);
        LoopbackRelease published;
        published.routeRelease(tag, QStringLiteral("notes"), withPackage);
        // Comes after routeRelease(), so that this answer takes the place of the normal one on the
        // release path.
        if (status != 200)
            published.server.route(kUpdateReleasePath, HttpAnswer::json(status, "{}"));
        const HeadlessRun run = runHeadless(published, installed, withPkexec);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, exitCode);
        // The release query is the only request: each of these outcomes is settled before the
        // package or its checksum is fetched.
        QCOMPARE(published.requestCount(), 1);
        QVERIFY(!QFileInfo::exists(m_folders.pkexecRecord()));
    }

    void aPackageThatFailsItsChecksumIsNotInstalled()
    {
        LoopbackRelease published;
        // One flipped bit leaves the length unchanged, so only the hash can reveal the damage.
        published.package[100] = char(published.package[100] ^ 1);
        published.routePackage(0); // the checksum file still names the original bytes
        const HeadlessRun run = runHeadless(published, true, true);
        // The line about a verified checksum must be missing: the run stops between download and
        // unpacking.
        QCOMPARE(run.out, QStringLiteral("downloading %1\n").arg(kUpdatePackage));
        QCOMPARE(run.err, QStringLiteral("安装包校验失败：SHA-256 与发布的校验文件不一致\n"));
        QCOMPARE(run.exitCode, 1);
        // The rejected download must not stay behind in the staging folder.
        QVERIFY(!QFileInfo::exists(staging()));
        QVERIFY(!QFileInfo::exists(m_folders.pkexecRecord()));
    }

    void theFullChainHandsTheVerifiedPackageToPkexec()
    {
        LoopbackRelease published(256 * 1024);
        const HeadlessRun run = runHeadless(published, true, true);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QStringLiteral("downloading %1\n"
                                         "checksum verified, unpacking\n"
                                         "installing: the new version replaces this one once this process has exited\n")
                              .arg(kUpdatePackage));
        QCOMPARE(run.exitCode, 0);
        // Installing starts only once the child has exited, so the record may appear after
        // runHeadless() returns.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folders.pkexecRecord()), 10000);
        const QStringList arguments = QString::fromUtf8(readFixtureFile(m_folders.pkexecRecord())).split(QLatin1Char('\n'));
        // The record holds one argument per line, and contains() compares whole lines: path and
        // hash must each be a complete argument of their own.
        QVERIFY(arguments.contains(staging() + QLatin1Char('/') + kUpdatePackage));
        QVERIFY(arguments.contains(QString::fromLatin1(sha256Hex(published.package))));
        // The recording pkexec "succeeds", so the launch step clears the staging folder once the
        // program has gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(staging()), 10000);
    }
};

TMSL_TEST_GUILESS_MAIN(TestUpdateHeadless)
#include "tst_update_headless.moc"
