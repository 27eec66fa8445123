#pragma once

// Private to the export's own files and tests: the steps of the export sequence that
// export_service.cpp keeps to itself, and the places tests may redirect. Not for other callers.

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tmsl::exporting {

// Paths in messages are shown with the platform's separators.
inline QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Renames a file, folder or symbolic link; a folder that is not a link by folder rename, anything
// else by file rename. Fails when the destination exists (a dangling link counts).
bool movePath(const QString &source, const QString &destination);

// True when something, a dangling symbolic link included, is at path.
bool pathTaken(const QString &path);

// Removes a folder with everything in it; a link or file at the path is removed itself, so a link
// planted where a staging folder belongs never leads the removal elsewhere.
void removeTree(const QString &path);

// archive + ".old", or while that is taken ".old.<n>" with the smallest free n from 1.
QString backupPath(const QString &archive);

using MoveFunction = std::function<bool(const QString &source, const QString &destination)>;

// Puts the staged archive at archivePath. With overwrite set an existing archive is first moved to
// backupPath ("无法覆盖已存在的目标: %1" on failure); when the final move fails the backup goes back
// and the failure is "无法写入 %1". The backup is deleted once the new archive is in place.
bool placeArchive(const QString &stagedArchive, const QString &archivePath, bool overwrite, QString *error,
                  const MoveFunction &move = movePath);

// Every image of the file (each frame of a multi-image one), keeping the first of the strictly
// largest area; a null image when none can be read.
QImage largestImage(const QString &path);

// The 256 x 256 application icon: transparent, the source scaled smoothly to fit and centred.
QImage applicationIcon(const QImage &source);

// What the export copies of the player's folder: the entries of "runtime-files.txt" (trimmed,
// blank lines dropped) when it opens, else in a build tree the player, the snap7 libraries,
// "licenses" and "examples", else nothing (the whole folder is then copied).
QStringList runtimeFileList(const QString &playerPath);

// Whether a runtime-file entry stays inside the player's folder: relative, not "." and never
// climbing out with "..".
bool runtimeEntryValid(const QString &entry);

// Test seams; production leaves them unset.
struct ExportOverrides {
    std::optional<QStringList> runtimeCandidates; // replaces the player candidates of runtimePath
    std::optional<QString> designerFolder;        // replaces the designer's folder searched for CAN drivers
    MoveFunction archiveMove;                      // replaces movePath when the archive is placed
};
ExportOverrides &exportOverrides();

} // namespace tmsl::exporting
