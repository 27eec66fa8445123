/*
 * Fills the application folder with what the project itself does not supply and packs it. copyTree
 * is the base: it recurses through folders, recreates links, and also carries the driver libraries
 * that bundleCanDrivers picks. The driver step looks at what is already in the folder, so it has
 * to run after the runtime files are copied; packFolder comes last, since it archives the folder
 * as it finds it. The steps keep no state between calls and share only the folder on disk.
 */
#include "designer/export/export_package.h"

#include "designer/export/export_internal.h"

#include "core/io/save_file.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>

namespace tmsl::exporting {

namespace {

const QStringList kDriverFilePatterns = {QStringLiteral("zlgcan.dll"), QStringLiteral("PCANBasic.dll"),
                                         QStringLiteral("ControlCAN.dll")};
const QStringList kDriverDirNames = {QStringLiteral("kerneldlls"), QStringLiteral("zlgcan")};

// The link's target as written, made absolute against the link's folder without resolving it any
// further: the copy must describe the same place, not where that place leads today.
QString absoluteLinkTarget(const QString &link, const QString &linkFolder)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    // readlink cuts a long target silently, so a completely filled buffer counts as a failure; the
    // empty result makes copyLink report it.
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), buffer.data(), buffer.size());
    if (length < 0 || length >= buffer.size())
        return {};
    const QString target = QFile::decodeName(buffer.left(length));
    return QDir::cleanPath(QDir::isAbsolutePath(target) ? target : linkFolder + u'/' + target);
}

bool copyLink(const QFileInfo &info, const QString &destination, QString *error)
{
    const QString folder = QDir::cleanPath(info.absolutePath());
    QString target = absoluteLinkTarget(info.filePath(), folder);
    // A link within its own folder must still work on another machine: /opt/player/libsnap7.so
    // pointing to /opt/player/libsnap7.so.1 is recreated with the target libsnap7.so.1. The
    // comparison includes the slash, so /opt/player2 does not count as inside /opt/player.
    if (target == folder || target.startsWith(folder + u'/'))
        target = QDir(folder).relativeFilePath(target);
    if (target.isEmpty()
        || ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(destination).constData()) != 0)
        return fail(error, translated("无法创建链接: %1").arg(destination));
    return true;
}

} // namespace

bool copyTree(const QString &source, const QString &destination, QString *error, const QString &skipFolder)
{
    const QFileInfo info(source);
    // Links come before the other tests because isDir and isFile follow them; tested later, a link
    // to a folder would be copied as a whole folder, and a dangling one would fail.
    if (info.isSymLink())
        return copyLink(info, destination, error);
    if (info.isDir()) {
        // The comparison is with a canonical path, so the caller has to pass one. Without this
        // stop a destination below the source would be copied into itself again and again.
        if (!skipFolder.isEmpty() && info.canonicalFilePath() == skipFolder)
            return true;
        if (!QDir().mkpath(destination))
            return fail(error, translated("无法创建目录: %1").arg(nativePath(destination)));
        // System makes Qt list dangling links, which are then recreated, and also pipes and
        // sockets, which then fail the copy instead of going missing unnoticed.
        const QStringList entries =
            QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : entries) {
            if (!copyTree(source + u'/' + name, destination + u'/' + name, error, skipFolder))
                return false;
        }
        return true;
    }
    if (!info.isFile() || !QFile::copy(source, destination) || !QFile::setPermissions(destination, info.permissions()))
        return fail(error, translated("无法复制: %1").arg(nativePath(source)));
    return true;
}

bool bundleCanDrivers(const QList<QDir> &searchFolders, const QString &appFolder, QString *error)
{
    for (const QDir &folder : searchFolders) {
        if (!folder.exists())
            continue;
        QStringList names = folder.entryList(kDriverFilePatterns, QDir::Files | QDir::Hidden);
        names += folder.entryList(kDriverDirNames, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);

        // The vendor's configuration names further libraries that its driver loads by itself.
        QFile config(folder.filePath(QStringLiteral("kerneldlls/dll_cfg.ini")));
        if (config.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromLocal8Bit(config.readAll()).split(u'\n');
            for (const QString &rawLine : lines) {
                const QString line = rawLine.trimmed();
                const qsizetype equals = line.indexOf(u'=');
                if (equals < 0 || line.startsWith(u';') || line.startsWith(u'#'))
                    continue;
                // For "3 = usbcan.dll extra" the text after the sign simplifies to "usbcan.dll
                // extra", and its first word, usbcan.dll, is kept. An empty value gives an empty
                // word, which is refused below.
                const QString word = line.mid(equals + 1).simplified().section(u' ', 0, 0);
                // A plain file name of this folder only: a pattern such as "*" or a path would
                // bundle files the driver never loads.
                const bool plain = std::none_of(word.cbegin(), word.cend(), [](QChar c) {
                    return QStringView(u"*?[]/\\").contains(c);
                });
                if (word.isEmpty() || word == u'.' || word == QLatin1String("..") || !plain)
                    continue;
                for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
                    if (name.compare(word, Qt::CaseInsensitive) == 0 && !names.contains(name))
                        names.append(name);
                }
            }
        }

        for (const QString &name : std::as_const(names)) {
            const QString destination = appFolder + u'/' + name;
            // A folder already present is skipped whole, not merged, so a kerneldlls that came
            // with the runtime files gets nothing added from a search folder.
            if (pathTaken(destination))
                continue;
            if (!copyTree(folder.filePath(name), destination, error))
                return false;
        }
    }
    return true;
}

bool writeStartScript(const QString &appFolder, const QString &executableName, QString *error)
{
    QString quoted = executableName;
    // Inside single quotes the shell only needs the quote itself replaced: it's becomes it'\''s,
    // which closes the string, adds an escaped quote and opens it again.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    // readlink -f lets the script find its folder when started through a link, and the :- forms
    // treat an empty variable like an unset one.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "cd \"$(dirname \"$(readlink -f \"$0\")\")\" || exit 1\n"
                                          "if [ -z \"${QT_QPA_PLATFORM:-}\" ] && [ -n \"${DISPLAY:-}\" ]; then\n"
                                          "    QT_QPA_PLATFORM=xcb\n"
                                          "    export QT_QPA_PLATFORM\n"
                                          "fi\n"
                                          "exec './")
                           + quoted + QStringLiteral("' \"$@\"\n");

    const QString path = appFolder + QStringLiteral("/start.sh");
    QSaveFile file(path);
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                          | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther;
    if (!file.open(QIODevice::WriteOnly) || !writeSaveFile(file, script.toUtf8())
        || !QFile::setPermissions(path, executable))
        return fail(error, translated("无法写入 %1").arg(path));
    return true;
}

bool packFolder(const QString &stagingFolder, const QString &folderName, const QString &archivePath, QString *error,
                std::chrono::milliseconds timeLimit)
{
    QProcess tar;
    tar.setProcessChannelMode(QProcess::MergedChannels);
    // "--" ends the options, so an application name starting with "-" stays a name.
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), archivePath, QStringLiteral("-C"), stagingFolder, QStringLiteral("--"), folderName});
    // waitForFinished returns false for a failed start as well as for a timeout, and true does not
    // mean success, so a crash and the exit code are tested too.
    const bool finished = tar.waitForFinished(int(timeLimit.count()));
    if (finished && tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0)
        return true;
    const QString detail = tar.error() == QProcess::FailedToStart ? tar.errorString()
                                                                  : QString::fromLocal8Bit(tar.readAll()).trimmed();
    // A process still alive here ran past the limit; its output so far is already in detail, and
    // the second wait lets the kill take effect.
    if (tar.state() != QProcess::NotRunning) {
        tar.kill();
        tar.waitForFinished(int(kPackKillWait.count()));
    }
    return fail(error, translated("无法打包应用: %1").arg(detail));
}

} // namespace tmsl::exporting
