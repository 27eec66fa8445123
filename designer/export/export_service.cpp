/*
 * Turns a project into a tar.gz with a renamed player, the project file, its assets and a start
 * script. exportApplication first runs checks that write nothing and gathers their results in a
 * Staging object. Its build then fills a .partial folder beside the target, packs it and moves the
 * archive out; that folder is removed on success and on failure alike. The order inside build
 * matters, because later steps skip or rename what earlier ones put there. exportOverrides is
 * state shared by the whole process and is read at the moment a step needs it.
 */
#include "designer/export/export_service.h"

#include "designer/export/export_assets.h"
#include "designer/export/export_internal.h"
#include "designer/export/export_package.h"

#include "core/catalog/widget_tree.h"
#include "core/document/safe_path_name.h"
#include "core/io/save_file.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "widgets/appearance.h"

#include "kit/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QSet>

// Resource initialisers live in the global namespace.
static void registerExportResources()
{
    // Resources in a static library can be dropped by the linker unless this call refers to them;
    // the fallback logo is read from a resource path.
    Q_INIT_RESOURCE(tamsel_app);
}

namespace tmsl {

namespace exporting {

namespace {

constexpr int kIconSize = 256;
// A hostile multi-image file could claim any number of frames; real icons hold a handful.
constexpr int kMaxIconImages = 1024;

// Names the package reserves for its own files; nameClashes refuses them as application names, so
// a further fixed file belongs in this list too.
const QStringList kFixedPackageEntries = {QStringLiteral("start.sh"), QStringLiteral("project.qdsn"),
                                          kAppearanceFile.toString(), QStringLiteral("assets")};
const QStringList kDesignerExecutables = {QStringLiteral("TamselStudio"), QStringLiteral("TamselStudio.exe")};

} // namespace

bool pathTaken(const QString &path)
{
    const QFileInfo info(path);
    // exists follows a link and is false for a dangling one, so isSymLink has to be asked too.
    return info.exists() || info.isSymLink();
}

bool movePath(const QString &source, const QString &destination)
{
    if (pathTaken(destination))
        return false;
    const QFileInfo info(source);
    if (info.isDir() && !info.isSymLink())
        return QDir().rename(source, destination);
    return QFile::rename(source, destination);
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (pathTaken(path))
        QFile::remove(path);
}

QString backupPath(const QString &archive)
{
    QString candidate = archive + QStringLiteral(".old");
    // With App.tar.gz.old and App.tar.gz.old.1 taken the result is App.tar.gz.old.2, so an older
    // backup is not overwritten.
    for (int number = 1; pathTaken(candidate); ++number)
        candidate = archive + QStringLiteral(".old.") + QString::number(number);
    return candidate;
}

bool placeArchive(const QString &stagedArchive, const QString &archivePath, bool overwrite, QString *error,
                  const MoveFunction &move)
{
    QString backup;
    // The old archive is moved aside rather than deleted, since the final move can still fail.
    // Without overwrite nothing is moved aside, and movePath refuses a target that has appeared
    // since exportApplication looked.
    if (overwrite && pathTaken(archivePath)) {
        backup = backupPath(archivePath);
        if (!move(archivePath, backup))
            return fail(error, translated("无法覆盖已存在的目标: %1").arg(nativePath(archivePath)));
    }
    if (!move(stagedArchive, archivePath)) {
        if (!backup.isEmpty())
            move(backup, archivePath);
        return fail(error, translated("无法写入 %1").arg(nativePath(archivePath)));
    }
    // removeTree rather than a file removal, because the old target may have been a folder or a
    // link.
    if (!backup.isEmpty())
        removeTree(backup);
    return true;
}

QImage largestImage(const QString &path)
{
    QImageReader reader(path);
    // imageCount is 0 when the format cannot tell, which still has to mean one read; a claim of
    // 5000 is cut to 1024.
    const int count = qBound(1, reader.imageCount(), kMaxIconImages);
    QImage largest;
    qint64 largestArea = 0;
    for (int index = 0; index < count; ++index) {
        // Formats that read frame after frame (GIF) refuse the jump and simply read on.
        if (index > 0)
            reader.jumpToImage(index);
        QImage image;
        if (!reader.read(&image))
            break;
        // Widening before the multiplication matters: 50000 x 50000 is 2500000000, above the int
        // limit of 2147483647.
        const qint64 area = qint64(image.width()) * image.height();
        if (largest.isNull() || area > largestArea) {
            largest = image;
            largestArea = area;
        }
    }
    return largest;
}

QImage applicationIcon(const QImage &source)
{
    QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // A 512 x 128 source becomes 256 x 64 and is drawn at x 0, y (256 - 64) / 2 = 96; a smaller
    // one is enlarged in the same way.
    const QImage scaled = source.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    painter.drawImage((kIconSize - scaled.width()) / 2, (kIconSize - scaled.height()) / 2, scaled);
    return icon;
}

QStringList runtimeFileList(const QString &playerPath)
{
    const QFileInfo player(playerPath);
    const QDir folder = player.absoluteDir();
    QStringList entries;
    QFile list(folder.filePath(QStringLiteral("runtime-files.txt")));
    if (list.open(QIODevice::ReadOnly)) {
        for (const QString &line : QString::fromUtf8(list.readAll()).split(u'\n')) {
            const QString entry = line.trimmed();
            if (!entry.isEmpty())
                entries.append(entry);
        }
        // A list that opens but holds only blank lines gives an empty result, which
        // copyRuntimeFiles treats like no list: the whole folder is then copied.
        return entries;
    }
    // A cache file beside the player or one level up marks a build tree, where copying the whole
    // folder would take build products along.
    if (QFileInfo(folder.filePath(QStringLiteral("CMakeCache.txt"))).isFile()
        || QFileInfo(folder.filePath(QStringLiteral("../CMakeCache.txt"))).isFile()) {
        entries.append(player.fileName());
        entries += folder.entryList({QStringLiteral("snap7.dll"), QStringLiteral("libsnap7.so*")},
                                    QDir::Files | QDir::Hidden);
        // The user guide's example projects travel with the player; its guide looks beside it.
        for (const QString &shipped : {QStringLiteral("licenses"), QStringLiteral("examples")}) {
            if (pathTaken(folder.filePath(shipped)))
                entries.append(shipped);
        }
    }
    return entries;
}

bool runtimeEntryValid(const QString &entry)
{
    if (entry.isEmpty() || QDir::isAbsolutePath(entry))
        return false;
    // Cleaning first exposes hidden climbs: plugins/../../x becomes ../x and is refused, while
    // lib/../plugins becomes plugins and passes. The slash in the last test lets a name such as
    // ..data through.
    const QString cleaned = QDir::cleanPath(entry);
    return cleaned != u'.' && cleaned != QStringLiteral("..") && !cleaned.startsWith(QStringLiteral("../"));
}

ExportOverrides &exportOverrides()
{
    static ExportOverrides overrides;
    return overrides;
}

namespace {

// Whether any folder of the entry's path below root is a symbolic link: a copy through it would
// read or write outside the folder although the entry itself looks local.
bool leadsThroughLink(const QString &root, const QString &entry)
{
    const QStringList parts = entry.split(u'/', Qt::SkipEmptyParts);
    QString path = root;
    // The last part is left out, as copyTree recreates a link there instead of following it. For
    // lib/qt/a.so the folders lib and lib/qt are tested.
    for (qsizetype index = 0; index + 1 < parts.size(); ++index) {
        path += u'/' + parts.at(index);
        if (QFileInfo(path).isSymLink())
            return true;
    }
    return false;
}

QString firstElement(const QString &entry)
{
    return QDir::cleanPath(entry).section(u'/', 0, 0, QString::SectionSkipEmpty);
}

// The application name must not meet a file the package already holds under that name: the
// renamed player (or its icon) would replace it, or be replaced by it, and the broken package
// would still be reported as built. The player's own name is no clash, its rename does nothing.
bool nameClashes(const QString &appName, const QString &playerFolder, const QString &playerName,
                 const QStringList &runtimeFiles)
{
    // What is compared depends on what copyRuntimeFiles will copy: the folder's own entries
    // without a list, else the first path element of each list entry, so plugins/platforms/a.so
    // reserves plugins. The designer's programs leave the set because they are deleted from the
    // copy.
    QStringList taken = kFixedPackageEntries;
    if (runtimeFiles.isEmpty()) {
        taken += QDir(playerFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : kDesignerExecutables)
            taken.removeAll(name);
    } else {
        for (const QString &entry : runtimeFiles)
            taken.append(firstElement(entry));
    }
    taken.removeAll(playerName);
    return taken.contains(appName) || taken.contains(appName + QStringLiteral(".png"));
}

QString designerFolder()
{
    const ExportOverrides &overrides = exportOverrides();
    return overrides.designerFolder ? *overrides.designerFolder : QCoreApplication::applicationDirPath();
}

bool saveIcon(const QImage &icon, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !icon.save(&file, "PNG") || !commitSaveFile(file))
        return fail(error, translated("无法生成应用图标"));
    return true;
}

// Everything of one export that happens inside the staging folder.
struct Staging {
    explicit Staging(const Project &source) : project(source) {}

    // A reference, not a copy: the project must outlive this object, which holds in
    // exportApplication because the object ends with the call.
    const Project &project;
    QString appName;
    QString playerPath;
    QStringList runtimeFiles;
    QImage projectIcon;
    // A working copy: bundleAssets rewrites the paths in here while the caller's project keeps its
    // own.
    QJsonArray widgets;
    ExportService::Appearance look;
    QString folder;   // the staging folder
    QString archive;  // the final archive path
    bool overwrite = false;

    QString appFolder() const { return folder + u'/' + appName; }

    bool copyRuntimeFiles(QString *error) const
    {
        const QFileInfo player(playerPath);
        const QString playerFolder = player.absolutePath();
        if (runtimeFiles.isEmpty()) {
            // The chosen folder may lie inside the player's folder: the copy must not reach itself.
            if (!copyTree(playerFolder, appFolder(), error, QFileInfo(folder).canonicalFilePath()))
                return false;
            // These go before build renames the player, so an application that takes one of these
            // names is not deleted.
            for (const QString &name : kDesignerExecutables)
                QFile::remove(appFolder() + u'/' + name);
            return true;
        }
        for (const QString &entry : runtimeFiles) {
            if (!runtimeEntryValid(entry))
                return fail(error, translated("运行文件清单条目无效: %1").arg(entry));
        }
        for (const QString &entry : runtimeFiles) {
            const QString relative = QDir::cleanPath(entry);
            // Both sides are walked because copyTree recreates links: an earlier entry may have
            // placed one in the application folder, and a later copy would write through it.
            if (leadsThroughLink(playerFolder, relative) || leadsThroughLink(appFolder(), relative))
                return fail(error, translated("运行文件清单条目无效: %1").arg(entry));
            const QString destination = appFolder() + u'/' + relative;
            const QString holder = QFileInfo(destination).absolutePath();
            if (!QDir().mkpath(holder))
                return fail(error, translated("无法创建目录: %1").arg(nativePath(holder)));
            // QFile::copy does not overwrite, so a file listed twice, or listed after the folder
            // that holds it, fails the export here.
            if (!copyTree(playerFolder + u'/' + relative, destination, error))
                return false;
        }
        return true;
    }

    bool build(QString *error)
    {
        if (!copyRuntimeFiles(error))
            return false;

        const QFileInfo player(playerPath);
        // Comes after the runtime files because names already present are skipped; the player's
        // folder is searched first and wins over the designer's.
        if (!bundleCanDrivers({QDir(player.absolutePath()), QDir(designerFolder())}, appFolder(), error))
            return false;

        // The player's suffix is carried over: for an application Pump, TamselRuntime.exe becomes
        // Pump.exe and TamselRuntime becomes Pump.
        const QString executableName =
            player.suffix().isEmpty() ? appName : appName + u'.' + player.suffix();
        const QString copiedPlayer = appFolder() + u'/' + player.fileName();
        const QString renamedPlayer = appFolder() + u'/' + executableName;
        // With equal names nothing moves, but a runtime list without the player must still fail
        // rather than ship a package that cannot start.
        const bool renamed = copiedPlayer == renamedPlayer ? QFileInfo(renamedPlayer).isFile()
                                                           : movePath(copiedPlayer, renamedPlayer);
        if (!renamed)
            return fail(error, translated("无法重命名程序"));

        registerExportResources();
        const QImage iconSource = projectIcon.isNull() ? QImage(QStringLiteral(":/tamsel/logo.png")) : projectIcon;
        // Without a project icon the built-in logo is used, and if that cannot be loaded either
        // the package is built without a PNG.
        if (!iconSource.isNull()
            && !saveIcon(applicationIcon(iconSource), appFolder() + u'/' + appName + QStringLiteral(".png"), error))
            return false;

        if (!QDir().mkpath(appFolder()))
            return fail(error, translated("无法创建目录: %1").arg(nativePath(appFolder())));

        const QString assetsFolder = appFolder() + QStringLiteral("/assets");
        // One set serves the widgets' files and the icon below, so an icon logo.png becomes
        // logo_1.png when a widget's picture already took the name.
        QSet<QString> usedNames;
        if (!bundleAssets(widgets, project.assetBaseDir(), assetsFolder, usedNames, error))
            return false;

        Project exported = project;
        exported.widgets = widgets;
        if (!projectIcon.isNull()) {
            const QString iconPath = project.iconPath();
            const QString name = assetName(iconPath, usedNames);
            if (!QDir().mkpath(assetsFolder) || !QFile::copy(iconPath, assetsFolder + u'/' + name))
                return fail(error, translated("无法复制图标: %1").arg(nativePath(iconPath)));
            exported.icon = QStringLiteral("assets/") + name;
        }
        if (!exported.save(appFolder() + QStringLiteral("/project.qdsn"), error))
            return false;
        if (!writeAppearance(appFolder(), look.themeMode, look.themeColor, look.language, error))
            return false;
        if (!writeStartScript(appFolder(), executableName, error))
            return false;

        // The archive is written next to the application folder, not in it, so tar does not pack
        // its own output.
        const QString stagedArchive = folder + u'/' + QFileInfo(archive).fileName();
        if (!packFolder(folder, appName, stagedArchive, error))
            return false;
        const MoveFunction &move = exportOverrides().archiveMove;
        // The staged file sits in a folder beside the target, so the move normally stays on one
        // file system. An unset override is an empty function and gives way to movePath.
        return placeArchive(stagedArchive, archive, overwrite, error, move ? move : MoveFunction(movePath));
    }
};

} // namespace

} // namespace exporting


QString ExportService::exportApplication(const Project &project, const QString &folder, QString *error,
                                         bool overwrite, std::optional<Appearance> appearance)
{
    // Steps that only look: nothing on disk changes until the staging folder is cleared.
    const QString playerPath = runtimePath();
    if (playerPath.isEmpty()) {
        setError(error, translated("找不到 Tamsel Runtime，请确认它与 Studio 一同安装"));
        return {};
    }
    {
        // Refuse what the player would refuse to load.
        Project scratch;
        if (!Project::fromJson(project.toJson(), &scratch, error))
            return {};
    }
    exporting::Staging staging{project};
    staging.appName = safeName(project.appName);
    staging.playerPath = playerPath;
    staging.widgets = project.widgets;

    const QString iconPath = project.iconPath();
    if (!iconPath.isEmpty()) {
        // An icon that is set but unreadable stops the export; the logo stands in only when none
        // is set.
        staging.projectIcon = exporting::largestImage(iconPath);
        if (staging.projectIcon.isNull()) {
            setError(error, translated("图标不存在或不可读: %1").arg(QDir::toNativeSeparators(iconPath)));
            return {};
        }
    }
    if (!exporting::validateAssets(staging.widgets, project.assetBaseDir(), error))
        return {};

    staging.archive = targetPath(project, folder);
    staging.overwrite = overwrite;
    if (!overwrite && exporting::pathTaken(staging.archive)) {
        setError(error, translated("目标已存在: %1").arg(QDir::toNativeSeparators(staging.archive)));
        return {};
    }
    const QFileInfo player(playerPath);
    staging.runtimeFiles = exporting::runtimeFileList(playerPath);
    if (exporting::nameClashes(staging.appName, player.absolutePath(), player.fileName(), staging.runtimeFiles)) {
        setError(error, translated("应用名称与导出包中的固定文件重名: %1").arg(staging.appName));
        return {};
    }
    staging.look = appearance ? *appearance : currentAppearance();

    // From here on every failure removes the staging folder with everything in it.
    staging.folder = staging.archive + QStringLiteral(".partial");
    // For /out/Pump.tar.gz the folder is /out/Pump.tar.gz.partial; whatever an interrupted run
    // left under that name is cleared first, as the copies do not overwrite existing files.
    exporting::removeTree(staging.folder);
    QString failure;
    const bool built = QDir().mkpath(staging.folder)
                           ? staging.build(&failure)
                           : fail(&failure, translated("无法创建目录: %1").arg(QDir::toNativeSeparators(staging.folder)));
    // On success the archive has already been moved out, so only the working copy is removed.
    exporting::removeTree(staging.folder);
    if (!built) {
        setError(error, failure);
        return {};
    }
    return staging.archive;
}

QString ExportService::targetPath(const Project &project, const QString &folder)
{
    return QDir(folder).filePath(safeName(project.appName) + QStringLiteral(".tar.gz"));
}

QString ExportService::safeName(const QString &text)
{
    return safeFileName(text);
}

QString ExportService::runtimePath()
{
    const exporting::ExportOverrides &overrides = exporting::exportOverrides();
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Installed, the player sits beside the designer; in a build tree it has a folder of its own.
    const QStringList candidates =
        overrides.runtimeCandidates ? *overrides.runtimeCandidates
                                    : QStringList{programFolder + QStringLiteral("/TamselRuntime"),
                                                  programFolder + QStringLiteral("/../player/TamselRuntime")};
    for (const QString &candidate : candidates) {
        // cleanPath works on the text alone: /opt/build/designer/../player/TamselRuntime becomes
        // /opt/build/player/TamselRuntime. The first candidate that is a file wins.
        const QString cleaned = QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
        if (QFileInfo(cleaned).isFile())
            return cleaned;
    }
    return {};
}

ExportService::Appearance ExportService::currentAppearance()
{
    const LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
    return {config->themeMode(), config->themeColor(), config->localeName()};
}

QStringList ExportService::outsideAssets(const Project &project)
{
    const QString base = QDir::cleanPath(project.assetBaseDir());
    QStringList listed;
    // Paths are compared in resolved form, so two spellings of one file are listed once.
    const auto consider = [&](const QString &path) {
        if (path.isEmpty() || !exporting::outsideProjectFolder(path, base))
            return;
        const QString shown = QDir::toNativeSeparators(exporting::resolvedAssetPath(path, base));
        if (!listed.contains(shown))
            listed.append(shown);
    };
    consider(project.icon);
    visitWidgets(project.widgets, [&](const QJsonObject &node) {
        // mapAssetPaths needs a widget it may change, hence the copy; the visitor returns true
        // throughout so that the walk does not stop at the first outside file.
        QJsonObject widget = node;
        return exporting::mapAssetPaths(widget, [&](QString &path, const exporting::BundledAssetKind &) {
            consider(path);
            return true;
        });
    });
    return listed;
}

} // namespace tmsl
