#pragma once

// The built TamselRuntime run as a process: offscreen, with configuration and data folders of the
// test's own, optionally from a copy placed in a folder of the test (the build tree's absolute
// run path lets the copy find its libraries).

#include "player_binary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace tmsl::test {

struct PlayerResult {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QByteArray err;
};

class PlayerSandbox {
public:
    PlayerSandbox() { QDir().mkpath(root.filePath(QStringLiteral("work"))); }

    QString path(const QString &relative) const { return root.filePath(relative); }
    QString configHome() const { return path(QStringLiteral("config")); }
    QString dataHome() const { return path(QStringLiteral("data")); }
    QString kitSettings() const { return configHome() + QStringLiteral("/Tamsel/lumora.json"); }

    // Writes a file under the root, making its folders.
    bool write(const QString &relative, const QByteArray &bytes) const
    {
        const QString target = path(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    bool writeJson(const QString &relative, const QJsonObject &object) const
    {
        return write(relative, QJsonDocument(object).toJson());
    }
    // The kit settings: theme mode and language as the kit writes them.
    bool writeKitSettings(const QString &themeMode, const QString &locale) const
    {
        const QJsonObject own{{"ThemeMode", themeMode}, {"LocaleName", locale}};
        QDir().mkpath(QFileInfo(kitSettings()).absolutePath());
        QFile file(kitSettings());
        const QByteArray bytes = QJsonDocument(QJsonObject{{"LumoraQtWidgets", own}}).toJson();
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // A copy of the program in the folder (made when missing); its path, empty on failure.
    QString copyProgram(const QString &relativeFolder) const
    {
        const QString folder = path(relativeFolder);
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/TamselRuntime");
        if (!QFile::exists(target) && !QFile::copy(QStringLiteral(TMSL_PLAYER_BINARY), target))
            return {};
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return target;
    }

    // Runs the program (the built one unless another is given) in the sandbox's "work" folder.
    PlayerResult run(const QStringList &arguments, const QString &program = {}, int timeoutMs = 60000) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (withoutDisplay) {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QString::fromLatin1(name));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LANGUAGE"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path(QStringLiteral("work")));
        process.start(program.isEmpty() ? QStringLiteral(TMSL_PLAYER_BINARY) : program, arguments);
        PlayerResult result;
        if (!process.waitForStarted(10000))
            return result;
        result.finished = process.waitForFinished(timeoutMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        result.status = process.exitStatus();
        result.code = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = withoutPlatformNotes(process.readAllStandardError());
        return result;
    }

    QTemporaryDir root;
    // Runs as on a server: no platform named and no display to connect to.
    bool withoutDisplay = false;

private:
    QString runtimeDir() const
    {
        const QString folder = path(QStringLiteral("runtime"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }
    // The offscreen platform notes on standard error what it cannot do (window masks, size hints);
    // a desktop says nothing there, so the notes are not the program's output.
    static QByteArray withoutPlatformNotes(const QByteArray &err)
    {
        QByteArray kept;
        for (const QByteArray &line : err.split('\n')) {
            if (!line.startsWith("This plugin does not support"))
                kept += line + '\n';
        }
        kept.chop(1);
        return kept;
    }
};

} // namespace tmsl::test
