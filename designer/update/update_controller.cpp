/*
 * Drives one update from the check to the hand-over at exit. A check ends in onChecked or
 * onCheckFailed; a newer release goes to offer, whose modal dialog uses the same service and
 * installer to download and unpack. What remains afterwards is a prepared package in the
 * installer, which finishOnExit launches, or nothing. m_checking and m_offering keep a check and a
 * dialog from overlapping, and m_pendingVersion stops further checks once a package waits.
 * runHeadless uses a service and an installer of its own and none of this state.
 */
#include "designer/update/update_controller.h"

#include "core/text/error_text.h"
#include "core/text/program_version.h"
#include "core/text/translation.h"
#include "designer/notice/show_info_bar.h"
#include "designer/update/update_dialog.h"
#include "designer/update/update_installer.h"
#include "designer/update/update_service.h"
#include "runtime/runtime_context.h"

#include "kit/dialog/message_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace tmsl {

namespace {

constexpr int kUpToDateBarMs = 3000;
constexpr int kReadyBarMs = 4000;
constexpr int kCheckFailedBarMs = 5000;
constexpr int kFailureReportBarMs = 8000;

// The studio's settings store, named here so that the command line and tests reach the same one.
QVariant readUpdateSetting(const char *key, const QVariant &fallback)
{
    const QSettings settings(QStringLiteral("Tamsel"), QStringLiteral("Tamsel Studio"));
    return settings.value(QLatin1String(key), fallback);
}

void writeUpdateSetting(const char *key, const QVariant &value)
{
    QSettings settings(QStringLiteral("Tamsel"), QStringLiteral("Tamsel Studio"));
    settings.setValue(QLatin1String(key), value);
}

QString pendingUpdateText()
{
    return translated("退出 Studio 时会自动完成更新");
}

void writeConsoleLine(std::FILE *stream, const QString &line)
{
    // The flush shows each line at once even when the output goes to a pipe or file, where stdio
    // would hold it back.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

// The service and the installer are children of the controller and the controller is a child of
// window, so all of them end with the window.
UpdateController::UpdateController(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_service(new UpdateService(this))
    , m_installer(new UpdateInstaller(this))
{
    connect(m_service, &UpdateService::checked, this, &UpdateController::onChecked);
    connect(m_service, &UpdateService::failed, this, &UpdateController::onCheckFailed);
}

bool UpdateController::checkAtStartup()
{
    // Counts as enabled until the user has stored a choice.
    return readUpdateSetting(CheckAtStartupKey, true).toBool();
}

void UpdateController::setCheckAtStartup(bool enabled)
{
    writeUpdateSetting(CheckAtStartupKey, enabled);
}

void UpdateController::check(bool manual)
{
    if (m_checking || m_offering)
        return;
    // A prepared package already waits for the exit, so nothing new is fetched. Only a check the
    // user asked for gets an answer; an automatic one ends silently.
    if (!m_pendingVersion.isEmpty()) {
        if (manual)
            showInfoBar(m_window, translated("新版本 %1 已下载").arg(m_pendingVersion), pendingUpdateText(),
                        NotifyType::Info.toString(), kReadyBarMs);
        return;
    }
    m_manual = manual;
    // Set before the service starts, because onChecked and onCheckFailed ignore results while it
    // is false, including one reported from within the call.
    m_checking = true;
    Q_EMIT checkingChanged(true);
    m_service->check();
}

void UpdateController::onChecked(const ReleaseInfo &release)
{
    if (!m_checking)
        return;
    // Cleared and announced before offer, which may stay in a modal dialog for a long time; the
    // window would otherwise show a running check until it closes.
    m_checking = false;
    Q_EMIT checkingChanged(false);
    offer(release, m_manual);
}

void UpdateController::onCheckFailed(const QString &message)
{
    // The service reports failed downloads through the same signal. During a dialog's download
    // m_checking is false, so the dialog alone shows that failure.
    if (!m_checking)
        return;
    m_checking = false;
    Q_EMIT checkingChanged(false);
    if (m_manual)
        showInfoBar(m_window, translated("检查更新失败"), message, NotifyType::Error.toString(), kCheckFailedBarMs);
}

void UpdateController::offer(const ReleaseInfo &release, bool manual)
{
    if (!UpdateRelease::isNewer(release, programVersion())) {
        if (manual)
            showInfoBar(m_window, translated("已是最新版本"), translated("当前版本 v%1").arg(programVersion()),
                        NotifyType::Success.toString(), kUpToDateBarMs);
        return;
    }
    // Skipping silences automatic checks for exactly this tag. A later tag is offered again, and a
    // manual check ignores the setting.
    if (!manual && readUpdateSetting(SkippedVersionKey, QString()).toString() == release.tag)
        return;

    // exec runs a nested event loop in which check can be called again; the flag must stand before
    // it starts.
    m_offering = true;
    UpdateDialog dialog(release, m_service, m_installer, !manual, m_window);
    connect(&dialog, &UpdateDialog::skipRequested, this, [tag = release.tag] { writeUpdateSetting(SkippedVersionKey, tag); });
    const int result = dialog.exec();
    m_offering = false;

    // The installer decides here, not the dialog's result: closing the dialog with "later" once
    // the package is ready still leaves it to be installed at exit. Accepted only adds the request
    // to restart now.
    if (m_installer->hasPreparedPackage()) {
        m_pendingVersion = release.tag;
        if (result == QDialog::Accepted)
            Q_EMIT restartRequested();
        else
            showInfoBar(m_window, translated("新版本 %1 已就绪").arg(release.tag), pendingUpdateText(),
                        NotifyType::Info.toString(), kReadyBarMs);
        return;
    }
    // A cancelled or failed download leaves no partial file and no staging folder.
    m_service->abort();
    m_installer->discard();
}

void UpdateController::startupCheck()
{
    // Both reports of the previous update come before the new check. The notice box is modal, so
    // the check waits until the user has closed it.
    const QString report = UpdateInstaller::takeFailureReport(UpdateInstaller::stagingDir());
    if (!report.isEmpty())
        showInfoBar(m_window, translated("上次更新没有完成，仍在使用原来的版本"), report, NotifyType::Warning.toString(),
                    kFailureReportBarMs);
    const QString notice = UpdateInstaller::takeRestoreNotice();
    if (!notice.isEmpty()) {
        LumoraQt::MessageBox box(translated("更新已完成，部分原有文件已保留到备份目录"), notice, m_window);
        box.setObjectName(QStringLiteral("updateRestoreNotice"));
        box.yesButton()->setText(translated("确定"));
        box.yesButton()->setObjectName(QStringLiteral("updateRestoreNoticeOk"));
        box.hideCancelButton();
        box.exec();
    }
    if (checkAtStartup())
        check(false);
}

bool UpdateController::finishOnExit(bool relaunch, QString *error)
{
    // Having nothing to install counts as success, so false means that a launch was tried and
    // failed.
    if (!m_installer->hasPreparedPackage())
        return true;
    return m_installer->launch(relaunch, error);
}

int UpdateController::runHeadless()
{
    // Declared before the loop, so both outlive it. The connections use the loop as context and
    // are gone before either object is destroyed.
    UpdateService service;
    UpdateInstaller installer;
    QEventLoop loop;
    bool finished = false;
    // The first outcome sets the exit code; later calls change nothing.
    const auto finish = [&](int code) {
        if (finished)
            return;
        finished = true;
        loop.exit(code);
    };
    // Prints the reason and discards what was staged before ending with 1. After a finish it does
    // nothing, so a late failure cannot discard a package already handed to launch.
    const auto failWith = [&](const QString &message) {
        if (finished)
            return;
        writeConsoleLine(stderr, message);
        installer.discard();
        finish(1);
    };

    connect(&service, &UpdateService::failed, &loop, failWith);
    connect(&installer, &UpdateInstaller::failed, &loop, failWith);
    connect(&service, &UpdateService::checked, &loop, [&](const ReleaseInfo &release) {
        if (!UpdateRelease::isNewer(release, programVersion())) {
            writeConsoleLine(stdout, QStringLiteral("Tamsel Studio %1 is up to date (latest %2)")
                                         .arg(programVersion(), release.tag));
            finish(0);
            return;
        }
        if (!release.packageUrl.isValid() || !release.checksumUrl.isValid()) {
            failWith(translated("%1 没有适用于本平台的安装包").arg(release.tag));
            return;
        }
        QString error;
        // Asked before the download, so a system that cannot install fetches no package.
        if (!UpdateInstaller::canInstall(&error)) {
            failWith(error);
            return;
        }
        writeConsoleLine(stdout, QStringLiteral("downloading ") + release.packageName);
        service.download(release, UpdateInstaller::stagingDir());
    });
    connect(&service, &UpdateService::downloaded, &loop, [&](const QString &path) {
        writeConsoleLine(stdout, QStringLiteral("checksum verified, unpacking"));
        installer.prepare(path);
    });
    connect(&installer, &UpdateInstaller::prepared, &loop, [&] {
        QString error;
        if (!installer.launch(false, &error)) {
            failWith(error);
            return;
        }
        writeConsoleLine(stdout,
                         QStringLiteral("installing: the new version replaces this one once this process has exited"));
        finish(0);
    });

    // Started inside the loop: a failure reported at once must still end it.
    QTimer::singleShot(0, &loop, [&service] { service.check(); });
    return loop.exec();
}

} // namespace tmsl
