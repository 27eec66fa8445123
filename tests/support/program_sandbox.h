#pragma once

// A built program run as a process in folders of the test's own: the configuration, data, cache
// and runtime folders under one temporary root, so a run never reads or writes the user's.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace tmsl::test {

struct ProgramResult {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QByteArray err;
};

class ProgramSandbox {
public:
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

    // The system's environment with the platform (or none, withoutDisplay) and the folders set.
    QProcessEnvironment sandboxEnvironment(const QString &platform = QStringLiteral("offscreen")) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (withoutDisplay) {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QString::fromLatin1(name));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        return environment;
    }

    // Waits for the started process (killing it after timeoutMs) and collects what it printed.
    // waitFor turns the test's event loop while it waits, when a peer in the test must answer.
    template <typename WaitFor>
    static ProgramResult finish(QProcess &process, int timeoutMs, WaitFor waitFor)
    {
        ProgramResult result;
        if (!process.waitForStarted(10000))
            return result;
        result.finished = waitFor(process, timeoutMs);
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
    static ProgramResult finish(QProcess &process, int timeoutMs)
    {
        return finish(process, timeoutMs, [](QProcess &running, int ms) { return running.waitForFinished(ms); });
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

    // Private, as Qt asks of it.
    QString runtimeDir() const
    {
        const QString folder = path(QStringLiteral("runtime"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }

    QTemporaryDir root;
    // Runs as on a server: no platform named and no display to connect to.
    bool withoutDisplay = false;
};

} // namespace tmsl::test
