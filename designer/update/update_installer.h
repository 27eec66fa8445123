#pragma once

// Turns a downloaded, verified package into an installed new version: decides whether this studio
// can update itself, owns the staging folder, fingerprints the package and hands the installation
// to detached shell processes that run once the studio has exited.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace tmsl {

class UpdateInstaller : public QObject {
    Q_OBJECT

public:
    static constexpr char FailureFile[] = "update-failed.txt";
    static constexpr char RestoreNoticeFile[] = "restore-notice.txt";
    static const char *const LaunchScript;
    static const char *const InstallScript;

    explicit UpdateInstaller(QObject *parent = nullptr);

    // The folder the installed studio runs from (as seen, not resolved), or empty.
    static QString installRoot();
    // The cache location's "update" folder, or empty without an install root.
    static QString stagingDir();
    static bool canInstall(QString *error = nullptr);
    // Whether the staging folder holds something the user has not seen yet.
    static bool hasStrandedState(const QString &staging);

    bool hasPreparedPackage() const { return !m_package.isEmpty(); }
    QString preparedPackage() const { return m_package; }
    QByteArray digest() const { return m_digest; }

    // Synchronous: ends with prepared or failed.
    void prepare(const QString &path);
    bool launch(bool relaunch, QString *error = nullptr);
    void cancel();
    void discard();

    static QString takeFailureReport(const QString &staging);
    static QString takeRestoreNotice();
    static QString takeReportFile(const QString &staging, const QString &fileName, const QString &fallback);

    // Lets tests stand in for "/opt/TamselStudio"; nullopt restores the real check.
    static void overrideInstallRoot(std::optional<QString> root);

Q_SIGNALS:
    void prepared();
    void failed(const QString &message);

private:
    QString m_package;
    QByteArray m_digest;
};

} // namespace tmsl
