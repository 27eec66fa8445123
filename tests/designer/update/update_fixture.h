// A published release on loopback for the update controller, dialog and command-line tests: the
// release document, its checksum file and its package served by a FakeHttpServer, an install root
// standing in for the installed studio, a cache folder for the staging folder and a fake pkexec
// that records how it was called.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/support/fake_http_server.h"

namespace tmsl::test {

inline const QByteArray kUpdateReleasePath = "/repos/o/r/releases/latest";
inline const QString kUpdatePackage = QStringLiteral("tamsel-0.11.0-linux-x64.deb");

inline QByteArray updatePackageBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4096) & 0xff);
    return bytes;
}

inline QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

inline bool writeFixtureFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}

inline QByteArray readFixtureFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct LoopbackRelease {
    FakeHttpServer server;
    QByteArray package;

    explicit LoopbackRelease(qint64 packageSize = 64 * 1024) : package(updatePackageBytes(packageSize))
    {
        routeRelease(QStringLiteral("v0.11.0"));
        routeChecksum();
        routePackage(0);
    }

    QString url(const QString &path) const { return server.baseUrl() + path; }
    QByteArray releaseUrl() const { return server.baseUrl().toUtf8() + kUpdateReleasePath; }

    // withPackage false publishes no package for this platform.
    void routeRelease(const QString &tag, const QString &notes = QStringLiteral("修复。\n## English\nFixed."),
                      bool withPackage = true)
    {
        QJsonArray assets;
        if (withPackage) {
            assets.append(QJsonObject{{QStringLiteral("name"), QString(kUpdatePackage + QStringLiteral(".sha256"))},
                                      {QStringLiteral("browser_download_url"),
                                       url(QStringLiteral("/dl/%1.sha256").arg(kUpdatePackage))},
                                      {QStringLiteral("size"), 96}});
            assets.append(QJsonObject{{QStringLiteral("name"), kUpdatePackage},
                                      {QStringLiteral("browser_download_url"), url(QStringLiteral("/dl/") + kUpdatePackage)},
                                      {QStringLiteral("size"), qint64(package.size())}});
        }
        const QJsonObject root{{QStringLiteral("tag_name"), tag},
                               {QStringLiteral("body"), notes},
                               {QStringLiteral("html_url"), QString(QStringLiteral("https://example.org/releases/") + tag)},
                               {QStringLiteral("assets"), assets}};
        server.route(kUpdateReleasePath, HttpAnswer::json(200, QJsonDocument(root).toJson()));
    }

    void routeChecksum()
    {
        server.route("/dl/" + kUpdatePackage.toUtf8() + ".sha256",
                     HttpAnswer::stream({HttpStep{sha256Hex(package) + "  " + kUpdatePackage.toUtf8() + "\n", 0}},
                                        HttpAnswer::Framing::ContentLength, "text/plain"));
    }

    // The package in writes of 16 KiB, each delayMs after the one before.
    void routePackage(int delayMs)
    {
        QList<HttpStep> steps;
        for (qsizetype at = 0; at < package.size(); at += 16384)
            steps.append(HttpStep{package.mid(at, 16384), delayMs});
        server.route("/dl/" + kUpdatePackage.toUtf8(),
                     HttpAnswer::stream(steps, HttpAnswer::Framing::ContentLength, "application/octet-stream"));
    }

    int requestCount() const { return int(server.requests().size()); }
};

// The folders an update run touches, inside one temporary folder: "opt/TamselStudio" (the install
// root), "cache" (XDG_CACHE_HOME), "config" (XDG_CONFIG_HOME) and "bin" with a pkexec that writes
// its arguments, one a line, to "pkexec-args.txt" and then, with killLauncher, ends the shell that
// called it so nothing waits for the test process to exit.
struct UpdateFolders {
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    QString installRoot() const { return path(QStringLiteral("opt/TamselStudio")); }
    QString cache() const { return path(QStringLiteral("cache")); }
    QString config() const { return path(QStringLiteral("config")); }
    QString pkexecBin() const { return path(QStringLiteral("bin")); }
    QString emptyBin() const { return path(QStringLiteral("empty-bin")); }
    QString pkexecRecord() const { return path(QStringLiteral("pkexec-args.txt")); }

    bool make(bool killLauncher)
    {
        if (!dir.isValid() || !QDir().mkpath(installRoot()) || !QDir().mkpath(emptyBin()))
            return false;
        const QString record = pkexecRecord();
        QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >'%1.tmp'\nmv '%1.tmp' '%1'\n").arg(record);
        if (killLauncher)
            script += QStringLiteral("kill $PPID\n");
        return writeFixtureFile(pkexecBin() + QStringLiteral("/pkexec"), script.toUtf8(), true);
    }
};

} // namespace tmsl::test
