#pragma once

// Whole files read and written by tests that check what a save left on disk or give the code
// under test a file to open. Header only: every layer's tests link Qt Core.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tmsl::test {

// The bytes of the file; empty when it cannot be opened.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file holds exactly the bytes afterwards, created or truncated in a folder that must exist;
// false when it cannot be opened or a write or the flush fails.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace tmsl::test
