/*
 * Everything depends on the install root: without one the staging path is empty, and canInstall,
 * launch and discard stop early. prepare hashes a package and keeps its path and digest. launch
 * hands both to a detached shell, which gets root rights through pkexec, waits for this process to
 * exit and writes a failure report into the staging folder if the installation did not succeed.
 * The take methods read such reports in a later run. The staging folder is deleted whole only
 * while it holds no unread report and no old copy.
 */
#include "designer/update/update_installer.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "designer/update/release_info.h"
#include "designer/update/sha256.h"
#include "designer/update/update_scripts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tmsl {

namespace {

std::optional<QString> &installRootOverride()
{
    static std::optional<QString> root;
    return root;
}

QString missingInstallToolsText()
{
    return translated("自动安装需要系统提供 pkexec 和 apt-get，请使用系统软件安装器安装已下载的 DEB。");
}

// A folder is removed with its contents; a link in its place loses only the link, never the
// folder it points at. Anything else is left alone.
bool removeStagingEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (info.isDir())
        return QDir(path).removeRecursively();
    // A missing entry counts as removed; a plain file in its place is kept and gives false.
    return !info.exists();
}

} // namespace

const char *const UpdateInstaller::LaunchScript = kUpdateLaunchScript;
const char *const UpdateInstaller::InstallScript = kUpdateInstallScript;

UpdateInstaller::UpdateInstaller(QObject *parent) : QObject(parent) {}

void UpdateInstaller::overrideInstallRoot(std::optional<QString> root)
{
    installRootOverride() = std::move(root);
}

QString UpdateInstaller::installRoot()
{
    // Tested before the override, so an override cannot make a platform without packages look
    // installable.
    if (UpdateRelease::packageSuffix().isEmpty())
        return {};
    if (installRootOverride())
        return *installRootOverride();
    const QString seen = QFileInfo(QCoreApplication::applicationDirPath()).absoluteFilePath();
    // Links are resolved only for this comparison; the caller gets the unresolved path.
    if (QFileInfo(seen).canonicalFilePath() != QLatin1String("/opt/TamselStudio"))
        return {};
    return seen;
}

QString UpdateInstaller::stagingDir()
{
    if (installRoot().isEmpty())
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/update");
}

// Decides for canInstall, discard and takeReportFile whether the folder may be deleted whole.
// Either report file, or a folder named "old" or, for example, "old-2", is enough to keep it; an
// install log alone is not.
bool UpdateInstaller::hasStrandedState(const QString &staging)
{
    if (staging.isEmpty())
        return false;
    const QDir dir(staging);
    if (!dir.exists())
        return false;
    if (QFileInfo::exists(dir.filePath(QLatin1String(FailureFile)))
        || QFileInfo::exists(dir.filePath(QLatin1String(RestoreNoticeFile))))
        return true;
    return !dir.entryList({QStringLiteral("old"), QStringLiteral("old-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty();
}

bool UpdateInstaller::canInstall(QString *error)
{
    if (installRoot().isEmpty()) {
        if (UpdateRelease::packageSuffix().isEmpty())
            return fail(error, translated("这个平台没有安装包"));
        return fail(error, translated("当前运行的不是安装包中的 Studio（例如从构建目录运行）"));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty()
        || !QFileInfo::exists(QStringLiteral("/usr/bin/apt-get")))
        return fail(error, missingInstallToolsText());

    // Write access is tested by creating a file, because the folder may not exist yet. The
    // stranded state is read once, before the probe: if set, only the probe file is removed
    // afterwards. Otherwise the whole folder goes before and after the test, along with anything
    // else stored in it.
    const QString staging = stagingDir();
    const bool stranded = hasStrandedState(staging);
    if (!stranded)
        removeStagingEntry(staging);
    const QString probePath = staging + QStringLiteral("/probe");
    if (QDir().mkpath(staging)) {
        QFile probe(probePath);
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            if (stranded)
                QFile::remove(probePath);
            else
                removeStagingEntry(staging);
            return true;
        }
    }
    if (!stranded)
        removeStagingEntry(staging);
    return fail(error, translated("没有写入 %1 的权限").arg(QDir::toNativeSeparators(staging)));
}

void UpdateInstaller::prepare(const QString &path)
{
    // The earlier package is forgotten first, so after a failure here launch finds nothing
    // prepared and refuses.
    cancel();
    QFile file(path);
    Sha256 hash;
    // Unbuffered: the hash reads large blocks, which QFile's buffer would only copy once more.
    const bool read = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && hash.addData(&file)
        && file.error() == QFileDevice::NoError;
    const QByteArray digest = read ? hash.result() : QByteArray();
    if (digest.isEmpty()) {
        Q_EMIT failed(translated("无法读取 %1: %2").arg(path, file.errorString()));
        return;
    }
    // Hex turns the 32 bytes into 64 lower-case characters, the only form the install script
    // accepts.
    m_digest = digest.toHex();
    m_package = path;
    Q_EMIT prepared();
}

bool UpdateInstaller::launch(bool relaunch, QString *error)
{
    const QString root = installRoot();
    if (root.isEmpty() || !hasPreparedPackage())
        return fail(error, translated("没有准备好的新版本"));
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return fail(error, missingInstallToolsText());

    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setWorkingDirectory(QFileInfo(root).absolutePath());
    // The argument after the script text becomes $0, so "tamsel-update" fills that place and
    // pkexec arrives as $1. The order must match the list the launch script reads, up to the
    // install script as $7.
    process.setArguments({QStringLiteral("-c"), QString::fromUtf8(kUpdateLaunchScript), QStringLiteral("tamsel-update"),
                          pkexec, QString::number(QCoreApplication::applicationPid()), m_package,
                          QString::fromLatin1(m_digest), stagingDir(),
                          relaunch ? QStringLiteral("1") : QStringLiteral("0"),
                          QString::fromUtf8(kUpdateInstallScript)});
    // Success means only that the shell started; the result of the installation shows up later, in
    // the staging folder.
    if (!process.startDetached())
        return fail(error, translated("无法启动更新程序: %1").arg(process.errorString()));
    return true;
}

void UpdateInstaller::cancel()
{
    m_package.clear();
    m_digest.clear();
}

void UpdateInstaller::discard()
{
    cancel();
    const QString staging = stagingDir();
    if (staging.isEmpty())
        return;
    if (hasStrandedState(staging)) {
        const QDir dir(staging);
        removeStagingEntry(dir.filePath(QStringLiteral("new")));
        QFile::remove(dir.filePath(QStringLiteral("swap.ps1")));
        return;
    }
    removeStagingEntry(staging);
}

QString UpdateInstaller::takeReportFile(const QString &staging, const QString &fileName, const QString &fallback)
{
    if (staging.isEmpty())
        return {};
    QFile file(QDir(staging).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll()).trimmed();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The report is deleted before the state is looked at again, so it cannot count itself. If the
    // folder is still stranded, another report or an old copy remains and must survive.
    file.close();
    file.remove();

    if (hasStrandedState(staging))
        return text.isEmpty() ? fallback : text;
    // An empty failure file counts as a failure only while "new" exists; then the folder stays and
    // the fallback is returned. Otherwise the folder goes and nothing is reported.
    if (fileName == QLatin1String(FailureFile) && text.isEmpty()) {
        if (QFileInfo::exists(QDir(staging).filePath(QStringLiteral("new"))))
            return fallback;
        removeStagingEntry(staging);
        return {};
    }
    removeStagingEntry(staging);
    return text.isEmpty() ? fallback : text;
}

QString UpdateInstaller::takeFailureReport(const QString &staging)
{
    return takeReportFile(staging, QLatin1String(FailureFile), translated("无法替换旧版本"));
}

QString UpdateInstaller::takeRestoreNotice()
{
    return takeReportFile(stagingDir(), QLatin1String(RestoreNoticeFile), QString());
}

} // namespace tmsl
