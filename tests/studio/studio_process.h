#pragma once

// The built TamselStudio run as a process in a sandbox of the test's own: fresh configuration,
// home, cache and data folders, the release address on a closed loopback port and no session bus,
// so nothing leaves the machine and no credential store is reached. The process runs while the
// test's event loop turns, so peers in the test process (an HTTP server) can answer it.

#include "studio_binary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace tmsl::test {

struct StudioResult {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// A port that was free a moment ago and has no listener now.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class StudioSandbox {
public:
    StudioSandbox()
    {
        for (const char *folder : {"work", "home", "cache", "data"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        releaseUrl = QStringLiteral("http://127.0.0.1:%1/releases/latest").arg(closedLoopbackPort());
    }

    QString path(const QString &relative) const { return root.filePath(relative); }
    QString work(const QString &relative = {}) const
    {
        return relative.isEmpty() ? path(QStringLiteral("work")) : path(QStringLiteral("work/") + relative);
    }
    QString configHome() const { return path(QStringLiteral("config")); }
    QString settingsFolder() const { return configHome() + QStringLiteral("/Tamsel"); }
    QString kitSettings() const { return settingsFolder() + QStringLiteral("/lumora.json"); }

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
    // The kit's own group of "lumora.json", as the kit writes it.
    bool writeKitSettings(const QJsonObject &own) const
    {
        return write(QStringLiteral("config/Tamsel/lumora.json"),
                     QJsonDocument(QJsonObject{{QStringLiteral("LumoraQtWidgets"), own}}).toJson());
    }
    // The designer's settings store with the start-up update check off.
    bool writeNoStartupCheck() const
    {
        return write(QStringLiteral("config/Tamsel/Tamsel Studio.conf"), "[update]\ncheckAtStartup=false\n");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (withoutDisplay) {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QString::fromLatin1(name));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        environment.insert(QStringLiteral("TMSL_UPDATE_URL"), releaseUrl);
        // A bus address that leads nowhere: the credential store fails at once instead of waiting.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + path(QStringLiteral("no-bus")));
        // Suppressions that matched are a note of the sanitizer build, not the program's output.
        const QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           leakOptions.isEmpty() ? QStringLiteral("print_suppressions=0")
                                                 : leakOptions + QStringLiteral(":print_suppressions=0"));
        // The interface language follows the system's while "lumora.json" says Auto: Chinese here.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
        return environment;
    }

    // Starts the built program in the "work" folder (or the one given).
    void start(QProcess &process, const QStringList &arguments, const QString &folder = {}) const
    {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(folder.isEmpty() ? work() : folder);
        process.start(QStringLiteral(TMSL_STUDIO_BINARY), arguments);
    }

    // Runs the program to its end while the event loop turns.
    StudioResult run(const QStringList &arguments, const QString &folder = {}, int timeoutMs = 120000) const
    {
        QProcess process;
        start(process, arguments, folder);
        StudioResult result;
        if (!process.waitForStarted(10000))
            return result;
        result.finished = QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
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
    QString releaseUrl;
    QString platform = QStringLiteral("offscreen");
    QString display;
    // Runs as on a server: no platform named and no display to connect to.
    bool withoutDisplay = false;
};

} // namespace tmsl::test
