#pragma once

// The built TamselStudio run as a process in a sandbox of the test's own: fresh configuration,
// home, cache and data folders, the release address on a closed loopback port and no session bus,
// so nothing leaves the machine and no credential store is reached. The process runs while the
// test's event loop turns, so peers in the test process (an HTTP server) can answer it.

#include "studio_binary.h"
#include "tests/support/program_sandbox.h"
#include "tests/support/test_support.h"

#include <QTest>

namespace tmsl::test {

using StudioResult = ProgramResult;

class StudioSandbox : public ProgramSandbox {
public:
    StudioSandbox()
    {
        for (const char *folder : {"work", "home", "cache", "data"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        releaseUrl = QStringLiteral("http://127.0.0.1:%1/releases/latest").arg(m_closedPort.port());
    }

    QString work(const QString &relative = {}) const
    {
        return relative.isEmpty() ? path(QStringLiteral("work")) : path(QStringLiteral("work/") + relative);
    }
    QString settingsFolder() const { return configHome() + QStringLiteral("/Tamsel"); }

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
        QProcessEnvironment environment = sandboxEnvironment(platform);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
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
    StudioResult run(const QStringList &arguments, const QString &folder = {}, int timeoutMs = 300000) const
    {
        QProcess process;
        start(process, arguments, folder);
        return finish(process, timeoutMs, [](QProcess &running, int ms) {
            return QTest::qWaitFor([&running] { return running.state() == QProcess::NotRunning; }, ms);
        });
    }

    QString releaseUrl;
    QString platform = QStringLiteral("offscreen");
    QString display;

private:
    ClosedTcpPort m_closedPort;
};

} // namespace tmsl::test
