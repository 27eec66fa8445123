// The application export started from the main window: the folder and the questions before it, the
// progress dialog nobody can close, and the result. The exporter is the real one, packing the built
// TamselRuntime with Debian's tar; the folder dialog is answered through fileDialogs(), the kit
// questions by the modal driver.

#include "studio/main_window.h"

#include "designer/export/export_service.h"
#include "player_binary.h"
#include "studio/designer_page.h"
#include "studio/export_progress_dialog.h"
#include "tests/designer/export/export_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/support/shown_bar.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/studio/main_window_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/file_dialogs.h"

#include "kit/dialog/message_box.h"
#include "kit/label/label.h"
#include "kit/progress/progress_bar.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QUrl>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The tests read, seed and clear this setting themselves, so the string has to match the one the
// window uses; if the window's key changes, the checks on the stored folder fail.
const QString kLastExportDirKey = QStringLiteral("studio/lastExportDir");

// Takes the URLs the window asks the desktop to open.
class UrlReceiver : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by the name "open", given as a string to setUrlHandler, so it
    // must stay a slot with one QUrl parameter. A rename would not be caught at build time.
    void open(const QUrl &url) { urls.append(url); }
};

// Returns an empty string when nothing is stored. Tests rely on that to tell "never chosen" from a
// folder.
QString storedExportDir()
{
    return QSettings().value(kLastExportDirKey).toString();
}

// A tar that packs only once the file "go" exists beside it (30 s at most), so the test decides how
// long the export runs.
QString heldTarFolder(const QString &root)
{
    // The real tar is looked up as a full path before the search path is changed. Looked up later,
    // the name would lead back to this script, which would then start itself.
    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    const QString folder = root + QStringLiteral("/held-bin");
    // The loop gives up after 600 turns of 0.05 s and runs tar anyway, so a test that never
    // releases it still ends. Because of exec the exit code seen by the exporter is tar's own, and
    // "$@" hands its arguments on unchanged.
    writeFile(folder + QStringLiteral("/tar"),
              "#!/bin/sh\n"
              "n=0\n"
              "while [ ! -e '" + folder.toUtf8() + "/go' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
              "exec '" + tar.toUtf8() + "' \"$@\"\n",
              kExecutable);
    return folder;
}

void releaseTar(const QString &folder)
{
    // Only the existence of "go" counts for the waiting script, so the file may be empty.
    writeFile(folder + QStringLiteral("/go"), "");
}

// The real player in the fixture's installation, a shown window and answered folder dialogs.
struct ExportRun {
    // Declared first, so the installation and project folder exist before the window is made and
    // are removed only after it is gone.
    ExportFixture fixture;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QString answer;
    QList<QStringList> asked;
    UrlReceiver opened;
    // This copy is taken before the constructor's body replaces existingFolder, so the destructor
    // can put the earlier dialogs back.
    FileDialogs previous = fileDialogs();

    ExportRun()
    {
        // QFile::copy does not overwrite, so whatever the fixture placed there has to go first.
        QFile::remove(fixture.playerPath());
        QFile::copy(QStringLiteral(TMSL_PLAYER_BINARY), fixture.playerPath());
        QFile::setPermissions(fixture.playerPath(), kExecutable);
        // The answer is read when the dialog is asked for, not here, so a test may set it later.
        // Left empty, it stands for a cancelled dialog.
        fileDialogs().existingFolder = [this](QWidget *, const QString &caption, const QString &folder) {
            asked.append({caption, folder});
            return answer;
        };
        // The handler applies to the whole process: until it is unset, opening a local folder
        // lands in opened instead of starting a file manager.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        window->show();
        // An earlier test may have exported and left its folder in the settings; each run has to
        // start with none stored.
        QSettings().remove(kLastExportDirKey);
    }
    ~ExportRun()
    {
        // Runs before the members are destroyed, so neither the URL handler nor the dialog
        // function can reach an opened or asked list that no longer exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        fileDialogs() = previous;
    }
    // The dialog function holds this and the URL handler holds the address of opened; a copy would
    // leave both pointing at the first object.
    ExportRun(const ExportRun &) = delete;
    ExportRun &operator=(const ExportRun &) = delete;

    DesignerPage *page() const { return window->designPage(); }
    // The project as saved in the fixture's project folder.
    void load(const QString &appName, const QJsonArray &widgets = {})
    {
        QVERIFY(page()->load(fixture.project(appName, widgets)));
    }
    // An empty folder to export into, chosen in the dialog.
    QString chooseNewFolder(const QString &name = QStringLiteral("out"))
    {
        // Sets the answer that both the folder dialog and archive() use, so it has to come before
        // either. The default name gives the folder "out" under the fixture's root.
        answer = fixture.root() + u'/' + name;
        QDir().mkpath(answer);
        return answer;
    }
    // Worked out from the page's current project and the chosen folder, so it needs load() and
    // chooseNewFolder() first and a window that still exists.
    QString archive() const { return ExportService::targetPath(page()->snapshot(), answer); }
};

// The question's title and message, then the button with that text pressed.
std::unique_ptr<ModalDialogDriver> answerQuestion(const QString &buttonText, QStringList *shown)
{
    // Create the driver before calling exportApplication(), which does not return until the
    // question is closed, and keep it until then. The list behind shown must live as long; it
    // stays empty if the dialog is not a kit message box.
    return std::make_unique<ModalDialogDriver>([buttonText, shown](QDialog *dialog) {
        if (auto *box = qobject_cast<LumoraQt::MessageBox *>(dialog))
            *shown = {box->titleLabel()->text(), box->message()};
        if (QAbstractButton *button = buttonWithText(dialog, buttonText))
            QTest::mouseClick(button, Qt::LeftButton);
    });
}

} // namespace

// Each test builds its own ExportRun, but the settings last for the whole class, which is why
// ExportRun clears the stored folder.
class TestMainWindowExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_settings = std::make_unique<MainWindowSettings>(); }
    void cleanupTestCase() { m_settings.reset(); }

    void theFolderDialogStartsInTheLastFolderStillThere_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("start");
        // The last column names the folder the dialog should start in. "deleted" stores the path
        // root/last without creating it: a saved project then falls back to its project folder,
        // and one without a file path to the desktop.
        QTest::newRow("last folder") << "existing" << true << "stored";
        QTest::newRow("last folder deleted") << "deleted" << true << "project";
        QTest::newRow("never saved") << "deleted" << false << "desktop";
        QTest::newRow("nothing stored") << QString() << false << "desktop";
    }
    void theFolderDialogStartsInTheLastFolderStillThere()
    {
        QFETCH(QString, stored);
        QFETCH(bool, saved);
        QFETCH(QString, start);
        ExportRun run;
        Project project = run.fixture.project(QStringLiteral("Panel"));
        // The empty path is what makes the project count as never saved; it has to be cleared
        // before the page loads it.
        if (!saved)
            project.filePath.clear();
        QVERIFY(run.page()->load(project));
        const QString storedFolder = run.fixture.root() + QStringLiteral("/last");
        if (stored == "existing")
            QDir().mkpath(storedFolder);
        if (!stored.isEmpty())
            QSettings().setValue(kLastExportDirKey, storedFolder);

        // Cancelled: nothing is stored, nothing runs.
        run.window->exportApplication();
        const QString expected = start == "stored"    ? storedFolder
                                 : start == "project" ? run.fixture.projectFolder()
                                                      : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QCOMPARE(run.asked, (QList<QStringList>{{QStringLiteral("选择导出目录"), expected}}));
        // Cancelling leaves the setting as it was, even when it names a folder that is gone.
        QCOMPARE(storedExportDir(), stored.isEmpty() ? QString() : storedFolder);
        QVERIFY(!run.window->isExportRunning());
        QVERIFY(run.window->findChildren<ExportProgressDialog *>().isEmpty());
    }

    void decliningTheOverwriteKeepsTheFolderAndThePackage()
    {
        ExportRun run;
        run.load(QStringLiteral("Panel"));
        run.chooseNewFolder();
        QVERIFY(writeFile(run.archive(), "old package"));

        QStringList question;
        const auto driver = answerQuestion(QStringLiteral("取消"), &question);
        run.window->exportApplication();
        QVERIFY(driver->answered());
        QCOMPARE(question, (QStringList{QStringLiteral("覆盖已有应用？"),
                                        QStringLiteral("“%1”已存在，是否覆盖？").arg(QDir::toNativeSeparators(run.archive()))}));
        // The folder is stored once it is chosen, before the overwrite question, so declining that
        // question does not undo it.
        QCOMPARE(storedExportDir(), run.answer);
        QCOMPARE(fileBytes(run.archive()), QByteArray("old package"));
        QVERIFY(!run.window->isExportRunning());
        // Declining is not a failure, so no bar of either kind appears.
        QCOMPARE(shownBars(*run.window), QList<ShownBar>{});
    }

    void anExportReportsThePackageAndOpensTheFolder()
    {
        ExportRun run;
        run.load(QStringLiteral("Line 7"), {node("title", "Label", {{"text", "Line 7"}})});
        run.chooseNewFolder();
        // No outside files: the folder dialog is the first thing asked.
        ModalDialogDriver unexpected([](QDialog *dialog) { dialog->reject(); },
                                     [](QDialog *dialog) { return !qobject_cast<ExportProgressDialog *>(dialog); });

        run.window->exportApplication();
        // The driver's filter leaves out the progress dialog, so answered() would be true only if
        // some other question had come up.
        QVERIFY(!unexpected.answered());
        QVERIFY(QFileInfo(run.archive()).isFile());
        QVERIFY(archiveListing(run.archive()).contains(QStringLiteral("Line 7/project.qdsn")));
        QCOMPARE(shownBars(*run.window), (QList<ShownBar>{{QStringLiteral("导出完成"), QDir::toNativeSeparators(run.archive()),
                                                           LumoraQt::InfoBarIcon::Success, 4000}}));
        // What is opened is the folder chosen, not the package in it.
        QCOMPARE(run.opened.urls, QList<QUrl>{QUrl::fromLocalFile(run.answer)});
        QCOMPARE(storedExportDir(), run.answer);
        QVERIFY(!run.window->isExportRunning());
        // The progress dialog may outlive the call by a few turns of the event loop, hence the
        // wait instead of a direct check.
        QTRY_VERIFY(run.window->findChildren<ExportProgressDialog *>().isEmpty());
    }

    void aFolderInThePackagesPlaceIsReplacedAfterTheQuestion()
    {
        ExportRun run;
        run.load(QStringLiteral("Panel"));
        run.chooseNewFolder();
        // Writing a file below the package's path turns that path into a folder with content,
        // which has to be removed as a whole before a file can take its name.
        QVERIFY(writeFile(run.archive() + QStringLiteral("/inside.txt"), "x"));

        QStringList question;
        const auto driver = answerQuestion(QStringLiteral("覆盖"), &question);
        run.window->exportApplication();
        QVERIFY(driver->answered());
        QCOMPARE(question.value(0), QStringLiteral("覆盖已有应用？"));
        QVERIFY(QFileInfo(run.archive()).isFile());
        QCOMPARE(shownBars(*run.window).value(0).title, QStringLiteral("导出完成"));
    }

    void exportFailuresAreShownUnchanged_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no player") << "player";
        QTest::newRow("no tar") << "tar";
    }
    void exportFailuresAreShownUnchanged()
    {
        QFETCH(QString, failure);
        ExportRun run;
        run.load(QStringLiteral("Panel"));
        run.chooseNewFolder();
        // Held outside the branch so the changed search path covers both the direct export and the
        // one through the window.
        std::unique_ptr<SearchPathScope> path;
        // With no candidates there is no player to pack. In the other case "empty-bin" is never
        // created, so a search path of just that folder holds no tar.
        if (failure == "player")
            exporting::exportOverrides().runtimeCandidates = QStringList{};
        else
            path = std::make_unique<SearchPathScope>(run.fixture.root() + QStringLiteral("/empty-bin"));

        QString expected;
        // The expected text comes from the service itself, run under the same conditions, so the
        // test checks that the window passes the message on and does not depend on its wording.
        QVERIFY(ExportService::exportApplication(run.page()->snapshot(), run.answer, &expected, false,
                                                 ExportService::currentAppearance())
                    .isEmpty());
        QVERIFY(!expected.isEmpty());

        run.window->exportApplication();
        QCOMPARE(shownBars(*run.window),
                 (QList<ShownBar>{{QStringLiteral("导出失败"), expected, LumoraQt::InfoBarIcon::Error, 5000}}));
        QCOMPARE(run.opened.urls, QList<QUrl>{});
        QVERIFY(!run.window->isExportRunning());
        // A failed export must not leave anything under the package's final name.
        QVERIFY(!QFileInfo::exists(run.archive()));
    }

    // exportApplication() blocks while the progress dialog is up, so the checks happen in the
    // driver's callback, which records them in seen. They are asserted afterwards, since a failing
    // QVERIFY inside the callback would leave only the callback.
    void nothingEndsAnExportButItsResult()
    {
        ExportRun run;
        // The package's file name must lose the slash and colon; the dialog shows the name as written.
        run.load(QStringLiteral("Line/7: Panel"));
        run.chooseNewFolder();
        const QString held = heldTarFolder(run.fixture.root());
        // The held folder comes first so that its tar is the one found; the system folders stay
        // because the script itself needs sleep.
        const SearchPathScope path(held + QStringLiteral(":/usr/bin:/bin"));

        // Each default is a value the assertions below reject, such as windowClosed = true or
        // foldersAskedAgain = -1, so a check that was never reached cannot pass.
        struct Seen {
            QStringList texts;
            int barMinimumWidth = 0;
            bool buttonsHidden = false;
            bool running = false;
            bool openAfterEscape = false;
            bool openAfterClose = false;
            bool openAfterMaskClick = false;
            bool windowClosed = true;
            int foldersAskedAgain = -1;
        } seen;
        MainWindow *window = run.window.get();
        ModalDialogDriver driver(
            [&](QDialog *dialog) {
                auto *progress = qobject_cast<ExportProgressDialog *>(dialog);
                seen.texts = {progress->findChild<LumoraQt::SubtitleLabel *>()->text(),
                              progress->findChild<LumoraQt::BodyLabel *>()->text()};
                seen.barMinimumWidth = progress->progressBar()->minimumWidth();
                seen.buttonsHidden = progress->buttonGroup()->isHidden();
                seen.running = window->isExportRunning();
                // Escape, close() and a click on the mask around the dialog are tried in turn; the
                // dialog must still be visible after each.
                QTest::keyClick(progress, Qt::Key_Escape);
                seen.openAfterEscape = progress->isVisible();
                progress->close();
                seen.openAfterClose = progress->isVisible();
                QTest::mouseClick(progress->windowMask(), Qt::LeftButton, {}, QPoint(2, 2));
                seen.openAfterMaskClick = progress->isVisible();
                // close() returns false when the window refuses the close event.
                seen.windowClosed = window->close();
                const int asked = run.asked.size();
                // The shortcut and the direct call both come during the running export. The folder
                // was asked for once so far; a second export would ask again and make the
                // difference 1 or more instead of 0.
                QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
                window->exportApplication();
                seen.foldersAskedAgain = run.asked.size() - asked;
                // Last in the callback: once tar is released the export may finish, and the checks
                // above need it still running.
                releaseTar(held);
            },
            [](QDialog *dialog) { return qobject_cast<ExportProgressDialog *>(dialog) != nullptr; }, 60000);

        window->exportApplication();
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(seen.texts, (QStringList{QStringLiteral("正在导出应用"), QStringLiteral("正在打包“Line/7: Panel”，请稍候…")}));
        QCOMPARE(seen.barMinimumWidth, 360);
        QVERIFY(seen.buttonsHidden);
        QVERIFY(seen.running);
        QVERIFY(seen.openAfterEscape);
        QVERIFY(seen.openAfterClose);
        QVERIFY(seen.openAfterMaskClick);
        QVERIFY(!seen.windowClosed);
        QCOMPARE(seen.foldersAskedAgain, 0);
        QVERIFY(window->isVisible());
        // The slash and the colon each become an underscore and the space stays: "Line/7: Panel"
        // gives "Line_7_ Panel".
        QCOMPARE(QFileInfo(run.archive()).fileName(), QStringLiteral("Line_7_ Panel.tar.gz"));
        QVERIFY(QFileInfo(run.archive()).isFile());
        QCOMPARE(shownBars(*window).value(0).title, QStringLiteral("导出完成"));
        QVERIFY(!window->isExportRunning());
    }

    void outsideFilesAreAskedAboutBeforeTheFolder_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("exported");
        QTest::newRow("cancel") << QStringLiteral("取消") << false;
        QTest::newRow("export anyway") << QStringLiteral("仍然导出") << true;
    }
    void outsideFilesAreAskedAboutBeforeTheFolder()
    {
        QFETCH(QString, answer);
        QFETCH(bool, exported);
        ExportRun run;
        // A temporary folder of its own, so the image lies outside the fixture's project folder
        // and triggers the question.
        QTemporaryDir elsewhere;
        const QString image = elsewhere.filePath(QStringLiteral("pump.png"));
        QVERIFY(writeImage(image, 32, 24));
        run.load(QStringLiteral("Panel"), {node("picture", "ImageDisplay", {{"imagePath", image}})});
        run.chooseNewFolder();

        QStringList question;
        const auto driver = answerQuestion(answer, &question);
        run.window->exportApplication();
        QVERIFY(driver->answered());
        QCOMPARE(question,
                 (QStringList{QStringLiteral("打包工程文件夹以外的文件？"),
                              QStringLiteral("以下文件不在工程文件夹中，导出时会被复制进应用包：\n") + QDir::toNativeSeparators(image)}));
        // Although a folder answer is ready, cancelling the question must end the export before
        // the folder dialog is reached.
        QCOMPARE(run.asked.size(), exported ? 1 : 0);
        QCOMPARE(storedExportDir(), exported ? run.answer : QString());
        QCOMPARE(QFileInfo(run.archive()).isFile(), exported);
        if (exported) {
            const QStringList members = archiveListing(run.archive());
            // Only the folder and the "pump" in the name are fixed; the packed file may carry
            // additions before or after it.
            QVERIFY2(!members.filter(QRegularExpression(QStringLiteral("^Panel/assets/.*pump.*\\.png$"))).isEmpty(),
                     qPrintable(members.join(u'\n')));
        }
    }

    void aLongListOfOutsideFilesIsCut()
    {
        ExportRun run;
        QJsonArray widgets;
        QStringList paths;
        // 22 files are two more than the question lists: image1.png to image20.png are named and
        // the closing line counts the other 2.
        for (int i = 1; i <= 22; ++i) {
            paths.append(QStringLiteral("/elsewhere/image%1.png").arg(i));
            widgets.append(node(QStringLiteral("picture%1").arg(i), "ImageDisplay", {{"imagePath", paths.last()}}));
        }
        run.load(QStringLiteral("Panel"), widgets);

        QStringList question;
        const auto driver = answerQuestion(QStringLiteral("取消"), &question);
        run.window->exportApplication();
        QVERIFY(driver->answered());
        QStringList lines = paths.mid(0, 20);
        for (QString &line : lines)
            line = QDir::toNativeSeparators(line);
        lines.append(QStringLiteral("…以及另外 2 个文件"));
        QCOMPARE(question.value(1), QStringLiteral("以下文件不在工程文件夹中，导出时会被复制进应用包：\n") + lines.join(u'\n'));
        QVERIFY(run.asked.isEmpty());
    }

    void aWindowGoneDuringTheExportDropsTheResult()
    {
        ExportRun run;
        run.load(QStringLiteral("Panel"));
        run.chooseNewFolder();
        // Taken now because archive() asks the window's page, which will be gone by the time the
        // package is checked.
        const QString archive = run.archive();
        const QString held = heldTarFolder(run.fixture.root());
        const SearchPathScope path(held + QStringLiteral(":/usr/bin:/bin"));

        // The callback deletes the window, so the unique_ptr has to give it up or it would be
        // deleted twice. run.page() must not be used after this.
        MainWindow *window = run.window.release();
        ModalDialogDriver driver(
            [window, held](QDialog *) {
                // The window goes before tar is released, so the result always arrives when there
                // is no window left to take it. exportApplication() is still on the stack here and
                // has to return without touching its object.
                delete window;
                releaseTar(held);
            },
                                 [](QDialog *dialog) { return qobject_cast<ExportProgressDialog *>(dialog) != nullptr; });
        window->exportApplication();
        QVERIFY(driver.answered());
        // The worker packs on; once done it is gone and nothing was opened or shown.
        QTRY_VERIFY_WITH_TIMEOUT(!qApp->findChild<QThread *>(QStringLiteral("exportWorker")), 60000);
        // Losing the window does not cancel the export: the package is still completed.
        QVERIFY(QFileInfo(archive).isFile());
        QCOMPARE(run.opened.urls, QList<QUrl>{});
    }

private:
    std::unique_ptr<MainWindowSettings> m_settings;
};

// UrlReceiver and the test class have Q_OBJECT in this source file, so the moc output has to be
// included here, after both definitions.
TMSL_TEST_MAIN(TestMainWindowExport)
#include "tst_main_window_export.moc"
