// The report files an update leaves in its staging folder, as a failed installation or another
// program may have written them: the text comes back once (whitespace and one byte-order mark
// taken off, the fallback for an empty report), the file is gone afterwards, and a second read
// finds nothing. The first input byte picks the file and whether a "new" folder stays behind.
#include "designer/update/update_installer.h"

#include "fuzz_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    ensureApplication();
    static QTemporaryDir root;
    check(root.isValid());
    const bool failure = (data[0] & 1) == 0;
    const bool withNew = (data[0] & 2) != 0;
    const bool withOld = (data[0] & 4) != 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    const QString staging = root.filePath(QStringLiteral("update"));
    QDir(staging).removeRecursively();
    check(QDir().mkpath(staging));
    const QString name = QLatin1String(failure ? UpdateInstaller::FailureFile : UpdateInstaller::RestoreNoticeFile);
    {
        QFile file(QDir(staging).filePath(name));
        check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    if (withNew)
        check(QDir().mkpath(staging + QStringLiteral("/new")));
    if (withOld)
        check(QDir().mkpath(staging + QStringLiteral("/old-1")));

    const QString fallback = QStringLiteral("fallback");
    const QString text = UpdateInstaller::takeReportFile(staging, name, fallback);

    QString expected = QString::fromUtf8(bytes).trimmed();
    if (expected.startsWith(QChar(0xFEFF)))
        expected.remove(0, 1);
    const bool keepsFolder = withOld || (failure && expected.isEmpty() && withNew);
    if (expected.isEmpty())
        expected = failure && !keepsFolder ? QString() : fallback;
    check(text == expected);
    // Read once: the report is gone, and the folder only stays while something in it is unseen.
    check(!QFileInfo::exists(QDir(staging).filePath(name)));
    check(QFileInfo::exists(staging) == keepsFolder);
    check(UpdateInstaller::takeReportFile(staging, name, fallback).isEmpty());
    QDir(staging).removeRecursively();
    return 0;
}
