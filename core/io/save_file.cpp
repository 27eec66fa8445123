/*
 * Finishes a QSaveFile and turns a failure into text for the caller. Both write functions hand
 * over to commitSaveFile once their bytes are accepted, so the target is replaced in one place. Qt
 * calls run with errno cleared beforehand, so a stale code from earlier work is not reported as
 * the cause.
 */
#include "core/io/save_file.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tmsl {

QString saveFailureReason(const QFileDevice &file, int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return translated("磁盘空间已满");
    case EDQUOT:
        return translated("磁盘配额已用完");
    case EFBIG:
        return translated("文件超出系统允许的大小");
    default:
        break;
    }
    // Qt reports "Unknown error" when a buffered write failed inside flush(); errno still knows.
    if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error"))
        return file.errorString();
    // Zero means no system error was recorded, so strerror would describe success; Qt's own text
    // is used instead.
    if (errorNumber != 0)
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    return file.errorString();
}

bool commitSaveFile(QSaveFile &file, QString *error)
{
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // Copied before cancelWriting, whose own system calls may overwrite errno.
        const int errorNumber = errno;
        const QString reason = saveFailureReason(file, errorNumber);
        file.cancelWriting();
        return fail(error, reason);
    }
    errno = 0;
    if (!file.commit())
        return fail(error, saveFailureReason(file, errno));
    return true;
}

bool writeSaveFile(QSaveFile &file, QByteArrayView bytes, QString *error)
{
    errno = 0;
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        const int errorNumber = errno;
        const QString reason = saveFailureReason(file, errorNumber);
        file.cancelWriting();
        return fail(error, reason);
    }
    return commitSaveFile(file, error);
}

bool writeDurableSaveFile(QSaveFile &file, QByteArrayView bytes, QString *error)
{
    errno = 0;
    // QSaveFile buffers, so a full disk may show only in flush. The flush must also precede fsync,
    // which covers only data already handed to the system.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const int errorNumber = errno;
        const QString reason = saveFailureReason(file, errorNumber);
        file.cancelWriting();
        return fail(error, reason);
    }
#ifdef Q_OS_UNIX
    // Must run before the commit, which closes the file and ends the use of its handle.
    if (::fsync(file.handle()) != 0) {
        const int errorNumber = errno;
        file.cancelWriting();
        return fail(error, QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
#endif
    if (!commitSaveFile(file, error))
        return false;
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(file.fileName()).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed open gives -1 and skips fsync, so errno still belongs to open; it is saved before
    // close can change it.
    if (descriptor < 0 || ::fsync(descriptor) != 0) {
        const int errorNumber = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        return fail(error, QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
    ::close(descriptor);
#endif
    return true;
}

} // namespace tmsl
