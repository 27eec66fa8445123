#pragma once

// One file attached to a request to the AI assistant, in the form the chat client sends it.

#include <QByteArray>
#include <QString>

class QImage;

namespace tmsl {

struct AiAttachment {
    enum class Kind : qint32 { Image = 0, Pdf = 1, Text = 2 };

    Kind kind = Kind::Image;
    QString name;     // the file name without its folder
    QString mimeType; // "image/png", "image/jpeg", "application/pdf" or "text/plain"
    QByteArray data;  // the encoded picture or the whole PDF; empty for text files
    QString text;     // the text of a PDF or text file, at most 60000 UTF-16 code units

    // Reads a picture ("png", "jpg", "jpeg", "webp", "bmp", "gif" in any letter case; scaled down
    // to 1536 pixels and re-encoded), a PDF (its bytes and its text) or any other file as UTF-8
    // text. Files over 20 MiB are refused. On failure returns false with one translated sentence in
    // error (may be null) and leaves out (may be null) unchanged. Blocks for up to about 4 s while
    // "pdftotext" reads a PDF.
    static bool fromFile(const QString &path, AiAttachment *out, QString *error);

    // A picture from the clipboard or a drop, named "剪贴板图片_<index>.png" (translated). A null
    // image gives empty data and an empty MIME type.
    static AiAttachment fromClipboardImage(const QImage &image, int index);

    friend bool operator==(const AiAttachment &, const AiAttachment &) = default;
};

} // namespace tmsl
