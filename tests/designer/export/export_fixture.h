/*
 * Writes files, images and folders for the export tests, runs external tools and reads back what
 * an export left on disk. ExportFixture lays out its folders with these writers and points the
 * shared export overrides at them until its destructor resets them, so two fixtures must not be
 * alive at once. SearchPathScope changes another piece of process-wide state, PATH, and puts it
 * back when the scope ends. The listing functions sort their results, so a test can compare a
 * whole list with a literal one. The writers return success instead of asserting, which leaves the
 * caller to wrap them in QVERIFY.
 */
#pragma once

// A scratch installation for the export tests: a fake player folder with its runtime file list, a
// project folder with assets, an empty designer folder and the chosen output folder, all in one
// temporary folder, with the export's seams pointed at them for the life of the fixture.

#include "core/document/project.h"
#include "designer/export/export_internal.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace tmsl::test {

// A player that reports where it runs, its arguments and the platform it was given, one a line.
inline const QByteArray kFakePlayerScript = "#!/bin/sh\n"
                                            "pwd\n"
                                            "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done\n"
                                            "printf 'QT_QPA_PLATFORM=%s\\n' \"${QT_QPA_PLATFORM-}\"\n";

// Succeeds only if the parent folders exist or can be made, the whole text is accepted and the
// mode is set. Setting the mode explicitly makes it independent of the umask and of the mode an
// existing file had.
inline bool writeFile(const QString &path, const QByteArray &bytes,
                      QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && file.setPermissions(permissions);
}

inline bool writeImage(const QString &path, int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // The pixels of a new QImage are uninitialised, so they must be filled before saving.
    image.fill(color);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG");
}

// The text a symbolic link holds, as written.
inline QString linkText(const QString &path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    // readlink adds no terminating zero, so the text is cut to the returned length.
    // QFileInfo::symLinkTarget would give an absolute path and hide whether the link was written
    // as a relative one.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size());
    return length < 0 ? QString() : QFile::decodeName(buffer.left(length));
}

// Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100755 becomes
// 0755. stat follows links, so a link reports the mode of its target; a failed stat gives 0.
inline unsigned modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Equals mode 0755, the value the tests compare with modeOf.
inline constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::ExeOther;

// Every entry under folder, relative, sorted, folders with a trailing "/".
inline QStringList folderListing(const QString &folder)
{
    QStringList entries;
    const QDir root(folder);
    // A std::function held by name, because the lambda has to call itself for nested folders.
    const std::function<void(const QString &)> walk = [&](const QString &path) {
        const QDir dir(path);
        for (const QFileInfo &info :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // isDir follows links, so a link to a folder needs the second test. It is then listed
            // without "/" and not entered, which also keeps a link to a parent folder from causing
            // an endless walk.
            const bool isFolder = info.isDir() && !info.isSymLink();
            entries.append(root.relativeFilePath(info.filePath()) + (isFolder ? QStringLiteral("/") : QString()));
            if (isFolder)
                walk(info.filePath());
        }
    };
    walk(folder);
    entries.sort();
    return entries;
}

// Returns standard output and standard error mixed in one text. The default environment is read at
// each call, so it includes a PATH set by SearchPathScope.
inline QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    // A process that crashed has no useful exit code; -1 cannot be confused with a real one, which
    // lies between 0 and 255.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// The sorted member list of a .tar.gz.
inline QStringList archiveListing(const QString &archive)
{
    QStringList members = runTool(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive}).split(u'\n', Qt::SkipEmptyParts);
    members.sort();
    return members;
}

inline bool extractArchive(const QString &archive, const QString &folder)
{
    int code = -1;
    // tar changes into the folder given with -C but does not create it.
    QDir().mkpath(folder);
    runTool(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), folder}, &code);
    return code == 0;
}

// PATH replaced for one scope, so the export's "tar" is the one the test provides (or none).
class SearchPathScope {
public:
    // The old value is saved in the initialiser list, before the body overwrites it. While the
    // scope lasts only this one folder is searched, so a script run inside it must name other
    // external tools by absolute path.
    explicit SearchPathScope(const QString &folder) : m_previous(qgetenv("PATH"))
    {
        qputenv("PATH", folder.toLocal8Bit());
    }
    ~SearchPathScope() { qputenv("PATH", m_previous); }
    SearchPathScope(const SearchPathScope &) = delete;
    SearchPathScope &operator=(const SearchPathScope &) = delete;

private:
    QByteArray m_previous;
};

class ExportFixture {
public:
    ExportFixture()
    {
        // The paths derive from m_root, which is already constructed when this body runs.
        for (const QString &folder : {playerFolder(), projectFolder(), designerFolder(), targetFolder()})
            QDir().mkpath(folder);
        writeFile(playerPath(), kFakePlayerScript, kExecutable);
        setRuntimeList("TamselRuntime\nlicenses\n");
        writeFile(playerFolder() + "/licenses/README.txt", "licence text\n");
        exporting::ExportOverrides &overrides = exporting::exportOverrides();
        // Cleared first, so that every override not set below has its default value.
        overrides = {};
        overrides.runtimeCandidates = QStringList{playerPath()};
        overrides.designerFolder = designerFolder();
    }
    // Runs before m_root deletes the temporary folder, so the overrides do not keep paths to a
    // folder that is gone.
    ~ExportFixture() { exporting::exportOverrides() = {}; }
    ExportFixture(const ExportFixture &) = delete;
    ExportFixture &operator=(const ExportFixture &) = delete;

    QString root() const { return m_root.path(); }
    QString playerFolder() const { return root() + "/install"; }
    QString playerPath() const { return playerFolder() + "/TamselRuntime"; }
    QString projectFolder() const { return root() + "/project"; }
    QString designerFolder() const { return root() + "/designer"; }
    QString targetFolder() const { return root() + "/out"; }

    void setRuntimeList(const QByteArray &text) const { writeFile(playerFolder() + "/runtime-files.txt", text); }
    void removeRuntimeList() const { QFile::remove(playerFolder() + "/runtime-files.txt"); }

    // A project whose file would lie in the project folder, so relative assets resolve there.
    Project project(const QString &appName, const QJsonArray &widgets = {}) const
    {
        Project project;
        project.appName = appName;
        project.widgets = widgets;
        project.filePath = projectFolder() + "/panel.qdsn";
        return project;
    }

private:
    QTemporaryDir m_root;
};

inline QJsonObject node(const QString &id, const QString &type, const QJsonObject &properties = {},
                        const QJsonArray &children = {})
{
    QJsonObject widget{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 200}, {"h", 150}}},
                       {"properties", properties}};
    // A widget without children has no "children" key at all, rather than an empty array.
    if (!children.isEmpty())
        widget.insert("children", children);
    return widget;
}

} // namespace tmsl::test
