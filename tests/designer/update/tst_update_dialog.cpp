/*
 * Checks what UpdateDialog shows and emits when built with a real UpdateService and
 * UpdateInstaller. Most tests set a state or emit the service's signals by hand, so no network is
 * involved; the retry test lets a real download run against a loopback server. Install root, PATH
 * and URL handlers are process-wide: a test opts into an updatable studio with installable(), and
 * cleanup() undoes that after each test row. Links the dialog opens end in the recorders, which
 * init() empties first.
 */
#include "designer/update/update_dialog.h"
#include "designer/update/update_installer.h"
#include "designer/update/update_service.h"

#include "kit/button/status_button.h"
#include "kit/edit/text_edit.h"
#include "kit/progress/progress_bar.h"
#include "kit/theme.h"

#include <QDesktopServices>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include "tests/designer/update/update_fixture.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Bytes per MB as the dialog counts them: 3 * kMiB / 2 is 1572864 bytes and is shown as 1.5.
constexpr qint64 kMiB = 1048576;

// The default notes hold a Chinese part, then an English part under its own heading. Both download
// addresses point at a fixed loopback port, so a test that lets a download run must replace them
// and the size, as the retry test does.
ReleaseInfo sampleRelease(const QString &notes = QStringLiteral("修复了串口重连。\n## English\nFixed serial reconnects."))
{
    ReleaseInfo release;
    release.tag = QStringLiteral("v0.11.0");
    release.version = QVersionNumber(0, 11, 0);
    release.notes = notes;
    release.pageUrl = QUrl(QStringLiteral("https://example.org/releases/v0.11.0"));
    release.packageName = kUpdatePackage;
    release.packageUrl = QUrl(QStringLiteral("http://127.0.0.1:9/dl/") + kUpdatePackage);
    release.packageSize = 3 * kMiB;
    release.checksumName = kUpdatePackage + QStringLiteral(".sha256");
    release.checksumUrl = QUrl(QStringLiteral("http://127.0.0.1:9/dl/%1.sha256").arg(kUpdatePackage));
    return release;
}

// Answers openUrl for one scheme and remembers what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by the name given to setUrlHandler, so it must stay a slot
    // called open that takes one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// Turns a null button into a readable mismatch in QCOMPARE, which ends the test before later lines
// dereference the pointer.
QString textOfButton(const QPushButton *button)
{
    return button ? button->text() : QStringLiteral("<none>");
}

} // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT

    UpdateFolders m_folders;
    // PATH as it was before the first test. installable() prepends to this copy and not to the
    // current value, so repeated calls don't pile up entries.
    QByteArray m_path;
    // Registered by address as URL handlers; they belong to the test object and are unregistered
    // in cleanupTestCase().
    UrlRecorder m_https;
    UrlRecorder m_http;
    UrlRecorder m_file;

    // The installed studio with pkexec at hand: the dialog can update automatically.
    void installable()
    {
        // Stays in force for the whole process until cleanup() drops it.
        UpdateInstaller::overrideInstallRoot(m_folders.installRoot());
        // The fixture's folder comes first, so its pkexec is found before one the system may have.
        qputenv("PATH", m_folders.pkexecBin().toUtf8() + ':' + m_path);
    }

    // A line of the notes browser under the mouse, clicked; the link text must be unique.
    static void clickNotesText(LumoraQt::TextBrowser *browser, const QString &text)
    {
        // find() returns a null cursor when the text is absent. The check then leaves only this
        // helper: the test is marked as failed but runs on.
        QTextCursor cursor = browser->document()->find(text);
        QVERIFY2(!cursor.isNull(), qPrintable(text));
        // One character past the start puts the point inside the link and not on its edge, and
        // drops the selection find() made. In "xfile and yweb and zrel", yweb starts at 10, so the
        // cursor goes to 11, between y and w.
        cursor.setPosition(cursor.selectionStart() + 1);
        const QPoint at = browser->cursorRect(cursor).center();
        // cursorRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the browser itself.
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folders.make(true));
        // Standard cache and config locations now resolve inside the fixture's folders, which
        // keeps the run out of the user's own and lets cleanup() delete the cache.
        qputenv("XDG_CACHE_HOME", m_folders.cache().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_folders.config().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
        // A proxy configured on the machine must not get between the service and the loopback
        // server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Has to be read before any test calls installable(), or the restored value would still
        // contain the fixture's folder.
        m_path = qgetenv("PATH");
        // Without handlers for these schemes, openUrl would start real desktop programs.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_https, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_http, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_file, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void init()
    {
        // Runs before each data row as well, so a recorder holds only what the current row opened.
        m_https.opened.clear();
        m_http.opened.clear();
        m_file.opened.clear();
    }

    void cleanup()
    {
        // Done here and not at the end of a test, because cleanup() also runs after a failed
        // check. The build-folder row depends on no earlier override being left.
        UpdateInstaller::overrideInstallRoot(std::nullopt);
        qputenv("PATH", m_path);
        // The retry test leaves a downloaded package in the staging folder; the next test must not
        // find it.
        QDir(m_folders.cache()).removeRecursively();
    }

    // Each refusing row takes away one thing only, the package or the installed root, so the
    // reason shown can't come from the other. An empty status means that the label must be hidden.
    void theOfferShowsTheReleaseAndWhyItCannotInstallItself_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("withPackage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("primary");
        QTest::newRow("installable") << true << true << QString() << "立即更新";
        QTest::newRow("no package for this platform")
            << true << false << "无法自动更新：这个版本没有适用于本平台的安装包" << "前往下载";
        QTest::newRow("run from a build folder")
            << false << true << "无法自动更新：当前运行的不是安装包中的 Studio（例如从构建目录运行）" << "前往下载";
    }

    void theOfferShowsTheReleaseAndWhyItCannotInstallItself()
    {
        QFETCH(bool, installed);
        QFETCH(bool, withPackage);
        QFETCH(QString, status);
        QFETCH(QString, primary);
        if (installed)
            installable();
        ReleaseInfo release = sampleRelease();
        // An empty package address and name stand for a release that has nothing for this
        // platform.
        if (!withPackage) {
            release.packageUrl = QUrl();
            release.packageName.clear();
        }
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(release, &service, &installer, false);

        QCOMPARE(dialog.state(), UpdateDialog::Offer);
        // Found by object name. Renaming the label in the dialog makes findChild() return null,
        // and this line would dereference it.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateTitle"))->text(), QStringLiteral("发现新版本 v0.11.0"));
        // The version is spelled out, so this text has to follow the version the program reports
        // about itself.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("updateCurrentVersion"))->text(), QStringLiteral("当前版本 v0.10.6"));
        QCOMPARE(dialog.statusLabel()->text(), status);
        // The dialog is never shown here, so isVisible() would be false for every child.
        // isHidden() tells whether the widget itself was hidden.
        QCOMPARE(dialog.statusLabel()->isHidden(), status.isEmpty());
        QCOMPARE(dialog.yesButton()->text(), primary);
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("以后再说"));
        QVERIFY(dialog.progressBar()->isHidden());
        // The bar counts in thousandths: a half-finished download is 500.
        QCOMPARE(dialog.progressBar()->minimum(), 0);
        QCOMPARE(dialog.progressBar()->maximum(), 1000);
        QCOMPARE(dialog.notesBrowser()->height(), 220);
        QVERIFY(dialog.notesBrowser()->minimumWidth() >= 460);
        // Only the part above the English heading is shown, without the heading.
        QCOMPARE(dialog.notesBrowser()->toPlainText(), QStringLiteral("修复了串口重连。"));
        QCOMPARE(dialog.pageLink()->text(), QStringLiteral("在浏览器中查看发布页"));
        QCOMPARE(dialog.pageLink()->url(), release.pageUrl);
        // With false as the last constructor argument the button is not created at all, so callers
        // get null and not a hidden button.
        QVERIFY(!dialog.skipButton());
    }

    // The heading line divides the two languages and appears in neither result. Notes made only of
    // blanks count as none. In the last row HTML tags stay as typed characters while the Markdown
    // emphasis is applied.
    void theNotesFollowTheInterfaceLanguageOrSayThereAreNone_data()
    {
        QTest::addColumn<QString>("languageCode");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Chinese part") << "zh_CN" << "中文说明\n## English\nEnglish notes" << "中文说明";
        QTest::newRow("English part") << "en_US" << "中文说明\n## English\nEnglish notes" << "English notes";
        QTest::newRow("no notes") << "zh_CN" << "" << "（这个版本没有更新说明）";
        QTest::newRow("only blanks") << "zh_CN" << "  \n " << "（这个版本没有更新说明）";
        QTest::newRow("markup is text") << "zh_CN" << "<b>bold</b> **strong**" << "<b>bold</b> strong";
    }

    void theNotesFollowTheInterfaceLanguageOrSayThereAreNone()
    {
        QFETCH(QString, languageCode);
        QFETCH(QString, notes);
        QFETCH(QString, shown);
        // Must precede the dialog: its notes are read straight after construction, with no later
        // language change to refresh them.
        LanguageScope scope(languageCode);
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(sampleRelease(notes), &service, &installer, false);
        QCOMPARE(dialog.notesBrowser()->toPlainText(), shown);
    }

    // The primary button is disabled only in Working, the bar shows in Working and Ready, and
    // skipping is possible only in Offer. States travel as int and are cast back in the test.
    void eachStateLabelsItsButtons_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("primaryEnabled");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<bool>("skipShown");
        QTest::newRow("Offer") << int(UpdateDialog::Offer) << "立即更新" << true << "以后再说" << false << true;
        QTest::newRow("Working") << int(UpdateDialog::Working) << "正在更新…" << false << "取消" << true << false;
        QTest::newRow("Ready") << int(UpdateDialog::Ready) << "重启并更新" << true << "稍后" << true << false;
        QTest::newRow("Failed") << int(UpdateDialog::Failed) << "重试" << true << "关闭" << false << false;
    }

    // Sets each state directly on a fresh dialog, so no download or installer step has to lead
    // there.
    void eachStateLabelsItsButtons()
    {
        QFETCH(int, state);
        QFETCH(QString, primary);
        QFETCH(bool, primaryEnabled);
        QFETCH(QString, cancel);
        QFETCH(bool, barShown);
        QFETCH(bool, skipShown);
        installable();
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(sampleRelease(), &service, &installer, true);
        // Raised beforehand to prove that entering any state, Failed included, clears the error
        // look.
        dialog.progressBar()->setError(true);
        dialog.setState(UpdateDialog::State(state), QStringLiteral("状态"));
        QCOMPARE(int(dialog.state()), state);
        QCOMPARE(textOfButton(dialog.yesButton()), primary);
        QCOMPARE(dialog.yesButton()->isEnabled(), primaryEnabled);
        QCOMPARE(textOfButton(dialog.cancelButton()), cancel);
        QCOMPARE(!dialog.progressBar()->isHidden(), barShown);
        QVERIFY(!dialog.progressBar()->isError());
        QVERIFY(dialog.skipButton());
        QCOMPARE(!dialog.skipButton()->isHidden(), skipShown);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("状态"));
        QVERIFY(!dialog.statusLabel()->isHidden());
        // The same state again with empty text: the label must be updated even though the state
        // does not change.
        dialog.setState(UpdateDialog::State(state), QString());
        QVERIFY(dialog.statusLabel()->isHidden());
    }

    // The skip button reports the choice through skipRequested and then closes the dialog as
    // rejected, so a caller that looks only at the result sees no wish to update.
    void theSkipButtonSitsAfterThePrimaryButtonAndRejects()
    {
        installable();
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(sampleRelease(), &service, &installer, true);
        QCOMPARE(dialog.buttonLayout()->indexOf(dialog.yesButton()), 0);
        QCOMPARE(dialog.buttonLayout()->indexOf(dialog.skipButton()), 1);
        QCOMPARE(dialog.skipButton()->text(), QStringLiteral("跳过此版本"));
        QSignalSpy skipped(&dialog, &UpdateDialog::skipRequested);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.skipButton()->click();
        QCOMPARE(skipped.count(), 1);
        // The signal is expected at once, but closing may need the event loop, hence the waiting
        // comparison.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    }

    // Emitting the service's signals by hand runs the dialog's reactions before the next line, so
    // the checks need no waiting.
    void progressVerificationAndPreparationMoveTheStates()
    {
        installable();
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(sampleRelease(), &service, &installer, false);
        // Progress and results count only while a step is running, so the dialog has to be in
        // Working first.
        dialog.setState(UpdateDialog::Working, QStringLiteral("正在连接…"));

        Q_EMIT service.progress(3 * kMiB / 2, 3 * kMiB);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("正在下载 1.5 / 3.0 MB"));
        // 1572864 of 3145728 bytes is one half, which gives 500 of 1000.
        QCOMPARE(dialog.progressBar()->value(), 500);
        // A total of zero or an unknown one (-1) gives no ratio, so the earlier text and value
        // must stay.
        Q_EMIT service.progress(1000, 0);
        Q_EMIT service.progress(1000, -1);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("正在下载 1.5 / 3.0 MB"));
        QCOMPARE(dialog.progressBar()->value(), 500);
        Q_EMIT service.progress(2, 3);
        // 2 * 1000 / 3 is 666.67 and is cut to 666, not rounded up. Two bytes are far below a
        // tenth of a MB, so the text reads 0.0.
        QCOMPARE(dialog.progressBar()->value(), 666);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("正在下载 0.0 / 0.0 MB"));

        // The download puts the verified package in place; preparing fingerprints it.
        const QString package = m_folders.path(QStringLiteral("prepared.deb"));
        // The file must exist: preparation reads it, and an unreadable one leads to Failed, as the
        // next test shows.
        QVERIFY(writeFixtureFile(package, "package"));
        Q_EMIT service.downloaded(package);
        QCOMPARE(dialog.state(), UpdateDialog::Ready);
        // Ready fills the bar, although the last report had left it at 666.
        QCOMPARE(dialog.progressBar()->value(), 1000);
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("新版本已就绪。重启 Studio 即完成更新；也可以稍后，退出时会自动更新。"));
        QVERIFY(installer.hasPreparedPackage());

        // Reports that belong to no running step change nothing.
        Q_EMIT service.failed(QStringLiteral("late"));
        Q_EMIT service.progress(1, 2);
        QCOMPARE(dialog.state(), UpdateDialog::Ready);
        QCOMPARE(dialog.progressBar()->value(), 1000);

        QSignalSpy finished(&dialog, &QDialog::finished);
        // In Ready, proceed() accepts and closes the dialog; in Failed the same call starts the
        // download again.
        dialog.proceed();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    }

    void failuresLandInFailedAndRetryStartsAgain_data()
    {
        QTest::addColumn<bool>("fromService");
        QTest::addColumn<QString>("status");
        QTest::newRow("download") << true << "下载失败：连接超时";
        // The placeholder takes the path of the missing file. The system's own reason follows it,
        // so the test compares only the beginning.
        QTest::newRow("preparation") << false << "无法读取 %1: ";
    }

    // Reaches Failed from either the service or the preparation, then retries with a real download
    // that goes through to Ready.
    void failuresLandInFailedAndRetryStartsAgain()
    {
        QFETCH(bool, fromService);
        QFETCH(QString, status);
        installable();
        // Declared before the service and the dialog, so the server is still there when they are
        // destroyed.
        LoopbackRelease published;
        UpdateService service;
        UpdateInstaller installer;
        ReleaseInfo release = sampleRelease();
        release.packageUrl = QUrl(published.url(QStringLiteral("/dl/") + kUpdatePackage));
        release.checksumUrl = QUrl(published.url(QStringLiteral("/dl/%1.sha256").arg(kUpdatePackage)));
        // The sample's 3 MiB would not describe the bytes this server hands out.
        release.packageSize = published.package.size();
        UpdateDialog dialog(release, &service, &installer, false);
        dialog.setState(UpdateDialog::Working, QString());
        const QString missing = m_folders.path(QStringLiteral("missing.deb"));
        if (fromService) {
            Q_EMIT service.failed(QStringLiteral("连接超时"));
            QCOMPARE(dialog.statusLabel()->text(), status);
        } else {
            // Nothing creates this file, so the service reports success and the failure comes from
            // preparing.
            Q_EMIT service.downloaded(missing);
            QVERIFY2(dialog.statusLabel()->text().startsWith(status.arg(missing)), qPrintable(dialog.statusLabel()->text()));
        }
        QCOMPARE(dialog.state(), UpdateDialog::Failed);
        QVERIFY(dialog.progressBar()->isHidden());

        // A leftover value the retry has to reset to 0.
        dialog.progressBar()->setValue(700);
        // Created after the hand-made signal above, so the single count below belongs to the real
        // download.
        QSignalSpy downloaded(&service, &UpdateService::downloaded);
        dialog.proceed();
        QCOMPARE(dialog.state(), UpdateDialog::Working);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("正在连接…"));
        QCOMPARE(dialog.progressBar()->value(), 0);
        QVERIFY(!dialog.yesButton()->isEnabled());
        // Waiting runs the event loop, which the transfer needs. On a timeout the status label's
        // text tells where it stopped.
        QTRY_VERIFY2_WITH_TIMEOUT(dialog.state() == UpdateDialog::Ready, qPrintable(dialog.statusLabel()->text()), 10000);
        QCOMPARE(downloaded.count(), 1);
        QCOMPARE(downloaded.first().first().toString(), UpdateInstaller::stagingDir() + QLatin1Char('/') + kUpdatePackage);
        QCOMPARE(installer.digest(), sha256Hex(published.package));
    }

    void onlyWebLinksOfTheNotesOpen()
    {
        // Declared before the dialog it parents, so the dialog is destroyed first and the window
        // doesn't delete an object on the stack.
        QWidget window;
        window.resize(900, 700);
        window.show();
        // The clicks below need real layout positions, so everything has to be on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(sampleRelease(QStringLiteral("[xfile](file:///etc/passwd) and [yweb](https://example.org/y) "
                                                         "and [zrel](notes.html)")),
                            &service, &installer, false, &window);
        dialog.show();
        QTRY_VERIFY(dialog.notesBrowser()->isVisible());
        // With both switched off the browser follows no link by itself, which leaves the choice to
        // the dialog.
        QVERIFY(!dialog.notesBrowser()->openLinks());
        QVERIFY(!dialog.notesBrowser()->openExternalLinks());

        // The refused links go first, so both recorders must still be empty before the web link is
        // clicked.
        clickNotesText(dialog.notesBrowser(), QStringLiteral("xfile"));
        clickNotesText(dialog.notesBrowser(), QStringLiteral("zrel"));
        QCOMPARE(m_file.opened, QList<QUrl>());
        QCOMPARE(m_https.opened, QList<QUrl>());
        clickNotesText(dialog.notesBrowser(), QStringLiteral("yweb"));
        QCOMPARE(m_https.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/y"))});
        QCOMPARE(m_file.opened, QList<QUrl>());
        // An empty source shows that the relative link did not make the browser load another
        // document.
        QCOMPARE(dialog.notesBrowser()->source(), QUrl());
        dialog.reject();
    }

    // The page address comes with the release, so its scheme decides: of these rows only https may
    // reach a handler.
    void thePageOpensOnlyAsAWebPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/releases/v0.11.0" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }

    void thePageOpensOnlyAsAWebPage()
    {
        QFETCH(QString, page);
        QFETCH(bool, opens);
        ReleaseInfo release = sampleRelease();
        release.pageUrl = QUrl(page);
        // Without a package the primary button leads to the page, which gives the test a second
        // way to open the same address.
        release.packageUrl = QUrl();
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(release, &service, &installer, false);

        dialog.pageLink()->click();
        const QList<QUrl> expected = opens ? QList<QUrl>{QUrl(page)} : QList<QUrl>();
        QCOMPARE(m_https.opened, expected);
        QCOMPARE(m_file.opened, QList<QUrl>());

        // "前往下载" opens the same page and closes the dialog.
        m_https.opened.clear();
        QSignalSpy finished(&dialog, &QDialog::finished);
        QCOMPARE(dialog.yesButton()->text(), QStringLiteral("前往下载"));
        dialog.yesButton()->click();
        QTRY_COMPARE(finished.count(), 1);
        // The button closes the dialog as rejected in every row, also when the page was refused.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(m_https.opened, expected);
        QCOMPARE(m_file.opened, QList<QUrl>());
    }

    // Saves pictures to the current folder for viewing; the checks cover only that the window
    // appears and the files are written.
    void picturesInBothThemes()
    {
        installable();
        QWidget window;
        window.resize(760, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UpdateService service;
        UpdateInstaller installer;
        UpdateDialog dialog(sampleRelease(QStringLiteral("### 新功能\n- 串口自动重连\n- 更快的导出\n\n[完整说明](https://example.org/notes)")),
                            &service, &installer, true, &window);
        dialog.show();
        QTest::qWait(300);
        // Dark comes last, and the working picture taken after the loop relies on it.
        for (const auto theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            QTest::qWait(50);
            const QString name = theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(window.grab().save(QDir::current().filePath(QStringLiteral("update_dialog-%1.png").arg(name))));
        }
        dialog.setState(UpdateDialog::Working, QString());
        Q_EMIT service.progress(3 * kMiB / 2, 3 * kMiB);
        QTest::qWait(300);
        QVERIFY(window.grab().save(QDir::current().filePath(QStringLiteral("update_dialog-working-dark.png"))));
        // The theme manager is shared by the whole process, so the light theme is set again for
        // whatever runs next.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        dialog.reject();
    }
};

// The include below is needed because classes with Q_OBJECT are defined in this source file and
// not in a header.
TMSL_TEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
