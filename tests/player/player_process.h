#pragma once

// The built TamselRuntime run as a process: offscreen, with configuration and data folders of the
// test's own, optionally from a copy placed in a folder of the test (the build tree's absolute
// run path lets the copy find its libraries).

#include "player_binary.h"
#include "tests/support/program_sandbox.h"

namespace tmsl::test {

using PlayerResult = ProgramResult;

class PlayerSandbox : public ProgramSandbox {
public:
    PlayerSandbox() { QDir().mkpath(root.filePath(QStringLiteral("work"))); }

    // The kit settings: theme mode and language as the kit writes them.
    bool writeKitSettings(const QString &themeMode, const QString &locale) const
    {
        const QJsonObject own{{"ThemeMode", themeMode}, {"LocaleName", locale}};
        return write(QStringLiteral("config/Tamsel/lumora.json"),
                     QJsonDocument(QJsonObject{{"LumoraQtWidgets", own}}).toJson());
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
        QProcessEnvironment environment = sandboxEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LANGUAGE"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path(QStringLiteral("work")));
        process.start(program.isEmpty() ? QStringLiteral(TMSL_PLAYER_BINARY) : program, arguments);
        return finish(process, timeoutMs);
    }
};

} // namespace tmsl::test
