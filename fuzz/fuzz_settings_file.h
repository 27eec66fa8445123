#pragma once
// Targets that read the application settings file: the settings live in a temporary folder of the
// process, and each input becomes the whole file.
#include "fuzz_check.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

// The settings folder of the process, removed when the process ends normally.
inline QTemporaryDir &temporarySettingsFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Points the settings of the application name at a temporary folder, once.
inline void useTemporarySettings(const QString &application)
{
    QTemporaryDir &folder = temporarySettingsFolder();
    static const bool ready = [&] {
        QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
        QCoreApplication::setApplicationName(application);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder.path() + QStringLiteral("/system"));
        return folder.isValid();
    }();
    check(ready);
}

// Replaces the settings file with the bytes.
inline void writeSettingsFile(const char *data, qint64 size)
{
    static qint64 stamp = 0;
    const QString path = QSettings().fileName();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size);
    file.close();
    // The settings cache reloads a file whose time or size changed; every input gets a time of its own.
    check(file.open(QIODevice::ReadWrite));
    check(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1000000000000 + ++stamp), QFileDevice::FileModificationTime));
}
