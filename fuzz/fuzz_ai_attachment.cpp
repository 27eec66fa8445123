// A user's file attached to an AI request: the first byte chooses the suffix (pictures, PDF, text),
// the rest is the content. Every file becomes an attachment within its limits or one of the
// messages; a picture never comes out larger than 1536 pixels a side.
#include "designer/ai/ai_attachment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The external PDF reader would make every input a process start; the built-in reader is the
    // decoder under test.
    static const bool noReader = qputenv("PATH", QByteArray());
    static QTemporaryDir dir;
    check(noReader && dir.isValid());
    if (size == 0)
        return 0;
    static const char *const suffixes[] = {"png", "JPG", "jpeg", "gif", "bmp", "webp", "pdf", "txt", "dbc"};
    const char *suffix = suffixes[data[0] % (sizeof(suffixes) / sizeof(*suffixes))];
    const QString path = dir.filePath(QStringLiteral("input.") + QLatin1String(suffix));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data) + 1, qint64(size - 1));
    }
    AiAttachment attachment;
    QString error;
    if (!AiAttachment::fromFile(path, &attachment, &error)) {
        check(error.startsWith(QStringLiteral("无法读取图片：")));
        check(attachment == AiAttachment());
        return 0;
    }
    check(error.isEmpty() && attachment.text.size() <= 60000);
    check(attachment.text.isEmpty() || !attachment.text.back().isHighSurrogate()
          || attachment.text.size() < 60000);
    if (attachment.kind == AiAttachment::Kind::Image && !attachment.data.isEmpty()) {
        const QImage sent = QImage::fromData(attachment.data);
        check(!sent.isNull() && sent.width() <= 1536 && sent.height() <= 1536);
        check(attachment.mimeType == u"image/png" || attachment.mimeType == u"image/jpeg");
    }
    return 0;
}
