#pragma once

// Runs the self-update for the studio's main window: shows what the last update left behind,
// checks for a newer release at start-up and on request, offers it in an UpdateDialog and hands a
// prepared package to the installer when the studio quits. runHeadless is the same chain without
// a window, for the command line.

#include "designer/update/release_info.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace tmsl {

class UpdateInstaller;
class UpdateService;

class UpdateController : public QObject {
    Q_OBJECT

public:
    static constexpr char CheckAtStartupKey[] = "update/checkAtStartup";
    static constexpr char SkippedVersionKey[] = "update/skippedVersion";

    // window shows the info bars and dialogs; it is also the parent.
    explicit UpdateController(QWidget *window);

    void check(bool manual);
    void checkNow() { check(true); }
    // The reports of the previous update, then an automatic check when the setting asks for it.
    void startupCheck();

    static bool checkAtStartup();
    static void setCheckAtStartup(bool enabled);

    // Presents a release a check returned; runs the dialog modally when it is worth offering.
    void offer(const ReleaseInfo &release, bool manual);
    // Called as the main window closes; launches the installation of a prepared package.
    bool finishOnExit(bool relaunch, QString *error = nullptr);

    // The command-line update: check, download, verify, launch. Returns the exit code (0 or 1).
    static int runHeadless();

    bool isChecking() const { return m_checking; }
    QString pendingVersion() const { return m_pendingVersion; }
    UpdateService *service() const { return m_service; }
    UpdateInstaller *installer() const { return m_installer; }

Q_SIGNALS:
    void checkingChanged(bool checking);
    void restartRequested();

private:
    void onChecked(const ReleaseInfo &release);
    void onCheckFailed(const QString &message);

    QPointer<QWidget> m_window;
    UpdateService *m_service = nullptr;
    UpdateInstaller *m_installer = nullptr;
    bool m_checking = false;
    bool m_manual = false;
    // A dialog drives the service: a check now would cancel its download.
    bool m_offering = false;
    QString m_pendingVersion;
};

} // namespace tmsl
