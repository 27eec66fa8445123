#pragma once

// Settings of their own for the main window tests: the standard paths in test mode, the settings
// store in a temporary folder, no update check at start-up and the release address on a closed
// loopback port, so nothing leaves the machine.

#include "designer/update/update_controller.h"

#include "tests/support/test_support.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tmsl::test {

class MainWindowSettings {
public:
    MainWindowSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        UpdateController::setCheckAtStartup(false);
        qputenv("TMSL_UPDATE_URL",
                QStringLiteral("http://127.0.0.1:%1/releases/latest").arg(m_closedPort.port()).toUtf8());
    }
    ~MainWindowSettings() { qunsetenv("TMSL_UPDATE_URL"); }
    MainWindowSettings(const MainWindowSettings &) = delete;
    MainWindowSettings &operator=(const MainWindowSettings &) = delete;

private:
    QTemporaryDir m_folder;
    ClosedTcpPort m_closedPort;
};

} // namespace tmsl::test
