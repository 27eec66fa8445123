#pragma once

// The steps of an application export that prepare the target machine rather than the project:
// copying files and folders, the CAN driver libraries, the start script and the archive. Used by
// the export sequence (export_service.cpp) and its tests, not by other callers. Each returns true
// on success and otherwise false with one translated sentence in the optional error text, which it
// leaves untouched on success. Anything written before a failure is the caller's to remove.

#include <QDir>
#include <QList>
#include <QString>

#include <chrono>

namespace tmsl::exporting {

// Copies a file, folder or symbolic link. A link is recreated, never followed: relative when its
// target lies inside the link's own folder, otherwise with its absolute target ("无法创建链接: %1",
// the destination). A folder is created with its parents ("无法创建目录: %1") and copied entry by
// entry, hidden ones included. A regular file is copied with its permission bits ("无法复制: %1",
// the source); anything that is not a regular file (a device, a pipe, nothing at all) fails the same
// way, because reading a pipe would block forever. An existing destination file fails the copy.
// A folder whose canonical path equals skipFolder is left out with everything in it (the export
// stages inside the folder it copies when the user chose such a place).
bool copyTree(const QString &source, const QString &destination, QString *error = nullptr,
              const QString &skipFolder = {});

// Copies the vendor CAN libraries ("zlgcan.dll", "PCANBasic.dll", "ControlCAN.dll"), the driver
// folders "kerneldlls" and "zlgcan" and the files that "kerneldlls/dll_cfg.ini" names from each
// existing search folder, in order, into appFolder. A name already present in appFolder (from the
// runtime files or an earlier search folder) is skipped, so the first folder wins. Success when
// nothing is found; a copy failure stops with the text of copyTree.
bool bundleCanDrivers(const QList<QDir> &searchFolders, const QString &appFolder, QString *error = nullptr);

// Writes "start.sh" (mode 0755, LF line ends) that changes to its own real folder, picks the xcb
// platform when a display is set and none is chosen, and replaces itself with ./executableName,
// passing every argument on. Failure: "无法写入 %1" with the script's path.
bool writeStartScript(const QString &appFolder, const QString &executableName, QString *error = nullptr);

inline constexpr std::chrono::milliseconds kPackTimeLimit{600000};
inline constexpr std::chrono::milliseconds kPackKillWait{5000};

// Runs "tar -czf <archive> -C <stagingFolder> -- <folderName>" from the search path without a
// shell. Output and errors are read as one channel. A failure to start, a crash, an exit code other
// than 0 or running past timeLimit kills the process (waiting at most kPackKillWait) and fails with
// "无法打包应用: %1", the process's own error text when it did not start, else its trimmed output.
bool packFolder(const QString &stagingFolder, const QString &folderName, const QString &archivePath,
                QString *error = nullptr, std::chrono::milliseconds timeLimit = kPackTimeLimit);

} // namespace tmsl::exporting
