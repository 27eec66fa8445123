/*
 * Drives UpdateController through whole update runs: check, dialog, download, and the hand-over to
 * pkexec on exit. A ControllerRun supplies a loopback release server, a shown window and signal
 * spies, while a ModalDialogDriver answers the dialogs that open inside the check. Results are
 * read from the info bars, the request count, the stored settings and the files in the staging
 * folder. The environment, PATH and settings are shared by the whole process, so init() and
 * cleanup() put them back around each case.
 */
#include "designer/update/update_controller.h"
#include "designer/update/update_dialog.h"
#include "designer/update/update_installer.h"
#include "designer/update/update_service.h"
#include "tests/designer/support/shown_bar.h"

#include "kit/dialog/message_box.h"
#include "kit/notice/info_bar.h"

#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

#include <memory>

#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/update/update_fixture.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;
using LumoraQt::InfoBar;
using LumoraQt::InfoBarIcon;

namespace {

// A shown main window with its controller, checking against a loopback release.
struct ControllerRun {
    // Declared first and so destroyed last: the server outlives the window and the spies.
    LoopbackRelease published;
    QWidget window;
    // Not owned by this struct's members; the window is passed to its constructor.
    UpdateController *controller = nullptr;
    std::unique_ptr<QSignalSpy> checking;
    std::unique_ptr<QSignalSpy> restart;

    explicit ControllerRun(qint64 packageSize = 64 * 1024) : published(packageSize)
    {
        // Set before the controller is made, so that the address is in place from its first
        // moment. The destructor unsets it, otherwise the next run could inherit the address of a
        // server that is gone.
        qputenv("TMSL_UPDATE_URL", published.releaseUrl());
        window.resize(900, 680);
        window.show();
        controller = new UpdateController(&window);
        // The spies are attached before a check starts, so they also hold the first change to
        // checking.
        checking = std::make_unique<QSignalSpy>(controller, &UpdateController::checkingChanged);
        restart = std::make_unique<QSignalSpy>(controller, &UpdateController::restartRequested);
    }
    ~ControllerRun() { qunsetenv("TMSL_UPDATE_URL"); }

    QList<ShownBar> bars() const { return shownBars(window); }

    // Checks and waits until the check and whatever dialog it opened are over.
    bool checkAndWait(bool manual)
    {
        controller->check(manual);
        return QTest::qWaitFor([this] { return !controller->isChecking(); }, 10000);
    }
};

// Null when the dialog is of another type, which the skip case uses to tell whether the update
// dialog opened at all.
UpdateDialog *updateDialog(QDialog *dialog)
{
    return qobject_cast<UpdateDialog *>(dialog);
}

} // namespace

class TestUpdateController : public QObject {
    Q_OBJECT

    UpdateFolders m_folders;
    // PATH as it was before the first case, kept by initTestCase(); installable() builds on it and
    // cleanup() restores it.
    QByteArray m_path;

    // Arranges for an update to be installable: the install root points into the fixture, and the
    // fixture's pkexecBin() folder goes to the front of PATH, where it is found ahead of the
    // system's. It has to run before the check that should offer a package.
    void installable()
    {
        UpdateInstaller::overrideInstallRoot(m_folders.installRoot());
        qputenv("PATH", m_folders.pkexecBin().toUtf8() + ':' + m_path);
    }

    // Opens the settings anew, so the answer is what the controller stored and not something it
    // holds itself.
    static QString skippedVersion()
    {
        return QSettings(QStringLiteral("Tamsel"), QStringLiteral("Tamsel Studio"))
            .value(QLatin1String(UpdateController::SkippedVersionKey))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folders.make(true));
        // On Linux, Qt finds the user's cache and settings folders through these variables. They
        // must be set before this test's first QSettings, since init() clears the settings and
        // would otherwise wipe the user's own.
        qputenv("XDG_CACHE_HOME", m_folders.cache().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_folders.config().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
        // A proxy configured on the machine must not get between the client and the loopback
        // server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        m_path = qgetenv("PATH");
    }

    void init()
    {
        // A skipped version or a switched-off start-up check left by one case would silence the
        // checks of the next.
        QSettings(QStringLiteral("Tamsel"), QStringLiteral("Tamsel Studio")).clear();
        // Several cases judge by whether this file exists, so an old one would pass for a new
        // launch.
        QFile::remove(m_folders.pkexecRecord());
    }

    // Runs after failed cases too. One case leaves PATH pointing at an empty folder, and the cache
    // may still hold a downloaded package.
    void cleanup()
    {
        UpdateInstaller::overrideInstallRoot(std::nullopt);
        qputenv("PATH", m_path);
        QDir(m_folders.cache()).removeRecursively();
    }

    void theStartupSwitchIsStoredAndOnByDefault()
    {
        // init() has just cleared the settings, so this reads the default.
        QVERIFY(UpdateController::checkAtStartup());
        UpdateController::setCheckAtStartup(false);
        QVERIFY(!UpdateController::checkAtStartup());
        // Reads the key by its literal name, so renaming it, which would lose users' stored
        // choice, fails here.
        QCOMPARE(QSettings(QStringLiteral("Tamsel"), QStringLiteral("Tamsel Studio")).value("update/checkAtStartup"),
                 QVariant(false));
        UpdateController::setCheckAtStartup(true);
        QVERIFY(UpdateController::checkAtStartup());
    }

    // The same outcome is tried once as a manual and once as an automatic check: the manual one
    // gets a bar for success or failure, the automatic one an empty list for both.
    void aCheckWithoutANewerReleaseSpeaksOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<ShownBar>>("expected");
        const ShownBar upToDate{QStringLiteral("已是最新版本"), QStringLiteral("当前版本 v0.10.6"), InfoBarIcon::Success, 3000};
        const ShownBar failed{QStringLiteral("检查更新失败"), QStringLiteral("服务器返回 HTTP 500"), InfoBarIcon::Error, 5000};
        QTest::newRow("manual, up to date") << true << 200 << QList<ShownBar>{upToDate};
        QTest::newRow("automatic, up to date") << false << 200 << QList<ShownBar>{};
        QTest::newRow("manual, server 500") << true << 500 << QList<ShownBar>{failed};
        QTest::newRow("automatic, server 500") << false << 500 << QList<ShownBar>{};
    }

    void aCheckWithoutANewerReleaseSpeaksOnlyWhenAsked()
    {
        QFETCH(bool, manual);
        QFETCH(int, status);
        QFETCH(QList<ShownBar>, expected);
        ControllerRun run;
        // The published version equals the running one, so there is nothing to offer.
        run.published.routeRelease(QStringLiteral("v0.10.6"));
        if (status != 200)
            run.published.server.route(kUpdateReleasePath, HttpAnswer::json(status, "{}"));
        // Just a stand-by: it would close a dialog that opened by mistake, and answered() below
        // then tells of it.
        ModalDialogDriver driver([](QDialog *dialog) { dialog->reject(); });
        run.controller->check(manual);
        // Already true when check() returns, while the answer arrives later through the event
        // loop.
        QVERIFY(run.controller->isChecking());
        run.controller->check(manual); // already running: no second request
        QVERIFY(QTest::qWaitFor([&] { return !run.controller->isChecking(); }, 10000));
        QCOMPARE(run.bars(), expected);
        QVERIFY(!driver.answered());
        // One change to true and one to false; the repeated check() must not add a pair of its
        // own.
        QCOMPARE(run.checking->size(), 2);
        QCOMPARE(run.checking->at(0).first().toBool(), true);
        QCOMPARE(run.checking->at(1).first().toBool(), false);
        QCOMPARE(run.published.requestCount(), 1);
    }

    void anAutomaticCheckOffersTheSkipButtonAndThenLeavesThatVersionAlone()
    {
        installable();
        ControllerRun run;
        bool skipShown = false;
        // The dialog is examined before the button is pressed, because the press ends it. The null
        // checks come first, so a wrong dialog gives false and not a crash.
        ModalDialogDriver driver([&](QDialog *dialog) {
            skipShown = updateDialog(dialog) && updateDialog(dialog)->skipButton()
                && updateDialog(dialog)->skipButton()->isVisible();
            pressDialogButton(dialog, QStringLiteral("updateSkipButton"));
        });
        QVERIFY(run.checkAndWait(false));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QVERIFY(skipShown);
        QCOMPARE(skippedVersion(), QStringLiteral("v0.11.0"));
        QCOMPARE(run.controller->pendingVersion(), QString());
        // Skipping at the offer must leave no staging folder, as nothing was downloaded.
        QVERIFY(!QFileInfo::exists(UpdateInstaller::stagingDir()));

        ModalDialogDriver again([](QDialog *dialog) { dialog->reject(); });
        QVERIFY(run.checkAndWait(false));
        // Leaves time for a dialog that opens late, so that the next line can't pass merely by
        // looking too early.
        QTest::qWait(100);
        QVERIFY(!again.answered());
        QCOMPARE(run.bars(), QList<ShownBar>{});
        // The second check did ask the server; the skipped version is held back only after the
        // answer is in.
        QCOMPARE(run.published.requestCount(), 2);
    }

    void aManualCheckOffersTheSkippedVersionWithoutASkipButton()
    {
        installable();
        QSettings(QStringLiteral("Tamsel"), QStringLiteral("Tamsel Studio")).setValue("update/skippedVersion", "v0.11.0");
        ControllerRun run;
        // Starts as true so that the case fails if the driver never reaches a dialog.
        bool hasSkip = true;
        QString title;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // Searches for the button itself and not its visibility: a manual check must not even
            // create it.
            hasSkip = !dialog->findChildren<QPushButton *>(QStringLiteral("updateSkipButton")).isEmpty();
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("updateTitle")))
                title = label->text();
            pressDialogButton(dialog, QStringLiteral("cancelButton"));
        });
        QVERIFY(run.checkAndWait(true));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QVERIFY(!hasSkip);
        QCOMPARE(title, QStringLiteral("发现新版本 v0.11.0"));
        QCOMPARE(run.bars(), QList<ShownBar>{});
        // Turning down the offer leaves nothing to install on exit.
        QCOMPARE(run.controller->pendingVersion(), QString());
    }

    void laterKeepsThePackageForTheExitAndLaterChecksAskNobody()
    {
        installable();
        ControllerRun run;
        QString readyStatus;
        ModalDialogDriver driver(
            [&](QDialog *dialog) {
                if (!pressDialogButton(dialog, QStringLiteral("updateProceedButton")))
                    return;
                auto *update = updateDialog(dialog);
                // The dialog stays open during the download, so the event loop is run here until
                // it is ready. If that takes too long, readyStatus stays empty and the comparison
                // below fails.
                if (!QTest::qWaitFor([update] { return update->state() == UpdateDialog::Ready; }, 10000))
                    return;
                readyStatus = update->statusLabel()->text();
                pressDialogButton(dialog, QStringLiteral("cancelButton")); // "稍后"
            },
            {}, 20000);
        QVERIFY(run.checkAndWait(true));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(readyStatus, QStringLiteral("新版本已就绪。重启 Studio 即完成更新；也可以稍后，退出时会自动更新。"));
        QCOMPARE(run.controller->pendingVersion(), QStringLiteral("v0.11.0"));
        // Choosing later keeps the package pending but must not ask for a restart; that signal
        // belongs to the case after this one.
        QCOMPARE(run.restart->size(), 0);
        const ShownBar ready{QStringLiteral("新版本 v0.11.0 已就绪"), QStringLiteral("退出 Studio 时会自动完成更新"),
                             InfoBarIcon::Information, 4000};
        QCOMPARE(run.bars(), QList<ShownBar>{ready});
        const QString package = UpdateInstaller::stagingDir() + QLatin1Char('/') + kUpdatePackage;
        // The staged file is compared byte for byte with the published one, so a cut or altered
        // download would show.
        QCOMPARE(readFixtureFile(package), run.published.package);

        // A pending package: no request, a manual check only says so, an automatic one nothing.
        const int requests = run.published.requestCount();
        run.checking->clear();
        run.controller->check(false);
        QCOMPARE(run.bars(), QList<ShownBar>{ready});
        run.controller->check(true);
        const ShownBar downloaded{QStringLiteral("新版本 v0.11.0 已下载"), QStringLiteral("退出 Studio 时会自动完成更新"),
                                  InfoBarIcon::Information, 4000};
        QCOMPARE(run.bars(), (QList<ShownBar>{ready, downloaded}));
        QTest::qWait(100);
        QCOMPARE(run.published.requestCount(), requests);
        // Neither call even began a check, so the signal stays silent as well.
        QCOMPARE(run.checking->size(), 0);

        // Quitting hands the package over: pkexec is asked to install exactly this file.
        QString error;
        QVERIFY2(run.controller->finishOnExit(false, &error), qPrintable(error));
        // finishOnExit() returns before the launched program has left its record, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folders.pkexecRecord()), 10000);
        const QStringList arguments = QString::fromUtf8(readFixtureFile(m_folders.pkexecRecord())).split(QLatin1Char('\n'));
        QVERIFY(arguments.contains(package));
        // The arguments are recorded one to a line. The digest must be among them along with the
        // path, so that the installing side can compare the file with it.
        QVERIFY(arguments.contains(QString::fromLatin1(sha256Hex(run.published.package))));
    }

    void restartAndUpdateAsksForTheRestart()
    {
        installable();
        ControllerRun run;
        ModalDialogDriver driver(
            [&](QDialog *dialog) {
                if (!pressDialogButton(dialog, QStringLiteral("updateProceedButton")))
                    return;
                auto *update = updateDialog(dialog);
                if (!QTest::qWaitFor([update] { return update->state() == UpdateDialog::Ready; }, 10000))
                    return;
                // The same button serves both steps: it starts the download at first and, once the
                // state is Ready, carries this text. Checking the text prevents a second press
                // with the earlier meaning.
                if (update->yesButton()->text() == QStringLiteral("重启并更新"))
                    pressDialogButton(dialog, QStringLiteral("updateProceedButton"));
            },
            {}, 20000);
        QVERIFY(run.checkAndWait(true));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        // Exactly one request, and no bar, since the message about updating on exit is for those
        // who chose later.
        QCOMPARE(run.restart->size(), 1);
        QCOMPARE(run.controller->pendingVersion(), QStringLiteral("v0.11.0"));
        QCOMPARE(run.bars(), QList<ShownBar>{});

        // Without pkexec the launch fails and says why; the window decides what to do.
        qputenv("PATH", m_folders.emptyBin().toUtf8());
        QString error;
        QVERIFY(!run.controller->finishOnExit(true, &error));
        QCOMPARE(error, QStringLiteral("自动安装需要系统提供 pkexec 和 apt-get，请使用系统软件安装器安装已下载的 DEB。"));
    }

    void quittingWithoutAPreparedPackageLaunchesNothing()
    {
        installable();
        ControllerRun run;
        QString error;
        // True means that nothing failed, so a window may close on it even though no package was
        // there to launch.
        QVERIFY(run.controller->finishOnExit(true, &error));
        QVERIFY(error.isEmpty());
        // A launch would need a moment to leave its record; the fixture's pkexec is in PATH, so a
        // mistaken one could be seen.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(m_folders.pkexecRecord()));
    }

    void cancellingTheDownloadLeavesNothingBehind()
    {
        installable();
        ControllerRun run(1024 * 1024);
        run.published.routePackage(40);
        bool sawPartial = false;
        ModalDialogDriver driver(
            [&](QDialog *dialog) {
                auto *update = updateDialog(dialog);
                // Created before the press, so that the first progress signal can't slip by.
                QSignalSpy progress(run.controller->service(), &UpdateService::progress);
                if (!pressDialogButton(dialog, QStringLiteral("updateProceedButton")))
                    return;
                if (!QTest::qWaitFor([&] { return !progress.isEmpty(); }, 10000))
                    return;
                // The download is written under the package name plus ".part". Seeing it here
                // proves that there was something for the cancelling to remove.
                sawPartial = QFileInfo::exists(UpdateInstaller::stagingDir() + QLatin1Char('/') + kUpdatePackage
                                               + QStringLiteral(".part"));
                // The button cancels only while the state is Working; once Ready, the same button
                // means later and would keep the package. The state and text are therefore checked
                // before the press.
                if (update->state() == UpdateDialog::Working && update->cancelButton()->text() == QStringLiteral("取消"))
                    pressDialogButton(dialog, QStringLiteral("cancelButton"));
            },
            {}, 20000);
        QVERIFY(run.checkAndWait(true));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QVERIFY(sawPartial);
        QVERIFY(!QFileInfo::exists(UpdateInstaller::stagingDir()));
        // Checked apart from the folder: the installer must also have forgotten the package in
        // memory, or quitting would try to install it.
        QVERIFY(!run.controller->installer()->hasPreparedPackage());
        QCOMPARE(run.controller->pendingVersion(), QString());
        QCOMPARE(run.bars(), QList<ShownBar>{});

        // The next check starts from scratch.
        const int requests = run.published.requestCount();
        ModalDialogDriver again([](QDialog *dialog) { pressDialogButton(dialog, QStringLiteral("cancelButton")); });
        QVERIFY(run.checkAndWait(true));
        QVERIFY(again.answered());
        // One request for the release alone, because this dialog is dismissed before a download
        // begins.
        QCOMPARE(run.published.requestCount(), requests + 1);
    }

    void aCheckWhileTheDialogDownloadsDoesNotCancelIt()
    {
        installable();
        ControllerRun run(512 * 1024);
        run.published.routePackage(20);
        // This and the state below start with values the final comparisons reject, so a driver
        // that gives up early can't pass.
        int requestsDuringDialog = -1;
        UpdateDialog::State finalState = UpdateDialog::Offer;
        ModalDialogDriver driver(
            [&](QDialog *dialog) {
                auto *update = updateDialog(dialog);
                if (!pressDialogButton(dialog, QStringLiteral("updateProceedButton")))
                    return;
                // Counted right after the press; the expected 2 relies on both download requests
                // arriving after this point.
                const int before = run.published.requestCount();
                run.controller->check(false); // the start-up timer firing late, say
                run.controller->check(true);
                (void)QTest::qWaitFor([update] { return update->state() != UpdateDialog::Working; }, 15000);
                // Recorded even when the wait runs out, so a stuck or cancelled download shows up
                // as a state other than Ready.
                finalState = update->state();
                requestsDuringDialog = run.published.requestCount() - before;
                pressDialogButton(dialog, QStringLiteral("cancelButton"));
            },
            {}, 30000);
        QVERIFY(run.checkAndWait(true));
        QVERIFY(driver.answered());
        QCOMPARE(finalState, UpdateDialog::Ready);
        // One true and one false from the outer check, which lasts as long as its dialog; the two
        // inner calls added nothing.
        QCOMPARE(run.checking->size(), 2);
        // Only the download's own requests: checksum and package.
        QCOMPARE(requestsDuringDialog, 2);
    }

    void startupShowsWhatTheLastUpdateLeftEvenWithoutAChecking_data()
    {
        QTest::addColumn<bool>("checkAtStartup");
        QTest::newRow("checking off") << false;
        QTest::newRow("checking on") << true;
    }

    void startupShowsWhatTheLastUpdateLeftEvenWithoutAChecking()
    {
        QFETCH(bool, checkAtStartup);
        installable();
        UpdateController::setCheckAtStartup(checkAtStartup);
        ControllerRun run;
        // Equal to the running version, so no offer can mix with the messages this case is about.
        run.published.routeRelease(QStringLiteral("v0.10.6"));
        const QString staging = UpdateInstaller::stagingDir();
        // Puts in place what a failed and a finished update leave in the staging folder, so that
        // one start has to report both: the failure as a bar, the notice as a dialog.
        QVERIFY(writeFixtureFile(staging + QStringLiteral("/update-failed.txt"), "pkexec exit status 126\nrefused\n"));
        QVERIFY(writeFixtureFile(staging + QStringLiteral("/restore-notice.txt"), "旧文件在 old-1"));
        QVERIFY(QDir().mkpath(staging + QStringLiteral("/old-1")));
        QString title;
        QString content;
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *box = qobject_cast<LumoraQt::MessageBox *>(dialog);
            if (!box)
                return;
            title = box->titleLabel()->text();
            content = box->message();
            // The notice is only to be acknowledged, so a visible cancel button is wrong; the text
            // is then left without the press.
            if (box->cancelButton()->isVisible())
                return;
            pressDialogButton(dialog, QStringLiteral("updateRestoreNoticeOk"));
        });
        run.controller->startupCheck();
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(title, QStringLiteral("更新已完成，部分原有文件已保留到备份目录"));
        QCOMPARE(content, QStringLiteral("旧文件在 old-1"));
        // The file ends in a line break but the bar's text does not: the end is trimmed, while the
        // break between its two lines stays.
        const ShownBar report{QStringLiteral("上次更新没有完成，仍在使用原来的版本"), QStringLiteral("pkexec exit status 126\nrefused"),
                              InfoBarIcon::Warning, 8000};
        QCOMPARE(run.bars(), QList<ShownBar>{report});
        // The reports appear with the switch on or off; the switch decides only whether a check
        // follows them.
        QCOMPARE(run.controller->isChecking(), checkAtStartup);
        QVERIFY(QTest::qWaitFor([&] { return !run.controller->isChecking(); }, 10000));
        // With checking off, the wait above returns at once and the server must not have been
        // asked.
        QCOMPARE(run.published.requestCount(), checkAtStartup ? 1 : 0);
        QCOMPARE(run.bars(), QList<ShownBar>{report}); // an automatic check that finds nothing is silent

        // Each report is shown once.
        run.controller->startupCheck();
        // With checking on, this second start asks the server again; the list still holds one bar,
        // as that check is silent too.
        QVERIFY(QTest::qWaitFor([&] { return !run.controller->isChecking(); }, 10000));
        QCOMPARE(run.bars(), QList<ShownBar>{report});
    }
};

TMSL_TEST_MAIN(TestUpdateController)
#include "tst_update_controller.moc"
