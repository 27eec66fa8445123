#include "designer/ai/ai_attachment.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "designer/ai/pdf_text.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tmsl {

namespace {

constexpr qint64 kLargestFile = 20971520;
constexpr int kLargestPictureSide = 1536;
constexpr int kJpegQuality = 88;
constexpr int kPictureAllocationLimitMb = 256;
constexpr int kPdfReaderWaitMs = 4000;
// The external reader's output is read up to this size; far more than the text kept, so leading
// layout blanks fit, and a document that makes it write without end cannot fill memory.
constexpr qint64 kPdfReaderOutputLimit = qint64(4) << 20;

const QSet<QString> &imageExts()
{
    static const QSet<QString> suffixes{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")};
    return suffixes;
}

QByteArray encodeImageForAi(const QImage &image, QString &mimeType)
{
    if (image.isNull())
        return {};
    QImage scaled = image;
    if (image.width() > kLargestPictureSide || image.height() > kLargestPictureSide)
        scaled = image.scaled(kLargestPictureSide, kLargestPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format's alpha channel decides, not the pixels: an opaque picture in an alpha format
    // stays lossless.
    if (scaled.hasAlphaChannel()) {
        mimeType = QStringLiteral("image/png");
        if (!scaled.save(&buffer, "PNG"))
            return {};
    } else {
        mimeType = QStringLiteral("image/jpeg");
        if (!scaled.save(&buffer, "JPEG", kJpegQuality))
            return {};
    }
    return bytes;
}

// The text "pdftotext" reads from the file, or empty when it is missing, fails, is too slow or
// finds nothing. A run that outlasts the wait is killed with everything it started.
QString textFromPdfReader(const QString &path)
{
    QProcess process;
    process.setProgram(QStringLiteral("pdftotext"));
    process.setArguments({QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so a kill reaches whatever the reader started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(kPdfReaderWaitMs))
        return {};

    QByteArray output;
    const QDeadlineTimer deadline(kPdfReaderWaitMs);
    while (process.state() != QProcess::NotRunning && output.size() < kPdfReaderOutputLimit
           && !deadline.hasExpired()) {
        // False when the output is closed or the time is up; the state and the clock decide then.
        if (!process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            process.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)));
        output.append(process.readAllStandardOutput());
    }
    if (process.state() != QProcess::NotRunning) {
        const bool outputFull = output.size() >= kPdfReaderOutputLimit;
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(-1);
        // Text up to the output limit is still text; a run stopped by the clock is not trusted.
        if (!outputFull)
            return {};
    } else {
        output.append(process.readAllStandardOutput());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return {};
    }
    return QString::fromUtf8(output.left(kPdfReaderOutputLimit)).trimmed();
}

QString extractTextFromPdfBytes(const QByteArray &bytes, const QString &path)
{
    if (!path.isEmpty()) {
        const QString text = textFromPdfReader(path);
        if (!text.isEmpty())
            return pdftext::cutText(text);
    }
    return pdftext::textOfContentStreams(bytes);
}

} // namespace

bool AiAttachment::fromFile(const QString &path, AiAttachment *out, QString *error)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return fail(error, translated("文件不存在：%1").arg(path));
    const QString name = info.fileName();
    if (info.size() > kLargestFile)
        return fail(error, translated("文件不能超过 20 MB：%1").arg(name));

    const QString suffix = info.suffix().toLower();
    AiAttachment result;
    result.name = name;
    if (imageExts().contains(suffix)) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        // A small file may declare a huge picture; refuse to allocate more than this for it.
        reader.setAllocationLimit(kPictureAllocationLimitMb);
        const QImage image = reader.read();
        if (image.isNull())
            return fail(error, translated("无法读取图片：%1").arg(name));
        result.kind = Kind::Image;
        result.data = encodeImageForAi(image, result.mimeType);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, translated("无法打开文件：%1").arg(name));
        // The size was checked, but the file may have grown since.
        const QByteArray bytes = file.read(kLargestFile);
        if (suffix == u"pdf") {
            result.kind = Kind::Pdf;
            result.mimeType = QStringLiteral("application/pdf");
            result.text = extractTextFromPdfBytes(bytes, path);
            result.data = bytes;
        } else {
            result.kind = Kind::Text;
            result.mimeType = QStringLiteral("text/plain");
            result.text = pdftext::cutText(QString::fromUtf8(bytes));
        }
    }
    if (out)
        *out = std::move(result);
    return true;
}

AiAttachment AiAttachment::fromClipboardImage(const QImage &image, int index)
{
    AiAttachment result;
    result.kind = Kind::Image;
    result.name = translated("剪贴板图片_%1.png").arg(index);
    result.data = encodeImageForAi(image, result.mimeType);
    return result;
}

} // namespace tmsl
