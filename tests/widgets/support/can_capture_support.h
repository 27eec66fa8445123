#pragma once

// Numbered frames for CAN captures and the reading back of their part files, for the recorder's
// tests and the child program they start.

#include "core/can/can_frame.h"

#include <QByteArray>
#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace tmsl::test {

// One part file as written: whether it began with the byte-order mark and the header line, and
// its frame rows split into fields.
struct CapturePart {
    QString fileName;
    bool bomAndHeader = false;
    QList<QStringList> rows;
    // Every line ended with CR LF and every field was quoted.
    bool wellFormed = true;
};

inline const QByteArray &captureHeaderLine()
{
    static const QByteArray line = "\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\",\"name\","
                                   "\"timestamp_ms\",\"connection_id\",\"channel\"\r\n";
    return line;
}

// The fields of one line of quoted fields; wellFormed cleared when a field is not quoted.
inline QStringList splitQuotedLine(const QByteArray &line, bool *wellFormed)
{
    const QString text = QString::fromUtf8(line);
    const QStringView view(text);
    QStringList fields;
    fields.reserve(view.count(u',') + 1);
    qsizetype i = 0;
    while (i < text.size()) {
        if (view.at(i) != u'"') {
            *wellFormed = false;
            return fields;
        }
        QString field;
        ++i;
        // Whole runs up to the next quote: a million-row capture is read back in the tests.
        for (;;) {
            const qsizetype quote = view.indexOf(u'"', i);
            if (quote < 0) {
                if (i < text.size())
                    field += view.mid(i);
                i = text.size();
                break;
            }
            if (quote > i)
                field += view.mid(i, quote - i);
            i = quote;
            if (i + 1 < text.size() && view.at(i + 1) == u'"') {
                field += u'"';
                i += 2;
                continue;
            }
            break;
        }
        ++i; // closing quote
        fields.append(std::move(field));
        if (i < text.size()) {
            if (view.at(i) != u',') {
                *wellFormed = false;
                return fields;
            }
            ++i;
        }
    }
    return fields;
}

// Calls row with the fields of every frame row of a part file, without keeping them; false when the
// file cannot be read, misses the byte-order mark and header, or holds a malformed line.
inline bool forEachCaptureRow(const QString &path, const std::function<void(const QStringList &)> &row)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QByteArray head = QByteArray("\xEF\xBB\xBF") + captureHeaderLine();
    if (!bytes.startsWith(head))
        return false;
    bool wellFormed = true;
    qsizetype at = head.size();
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0)
            return false;
        row(splitQuotedLine(bytes.mid(at, end - at), &wellFormed));
        at = end + 2;
    }
    return wellFormed;
}

inline CapturePart readCapturePart(const QString &path)
{
    CapturePart part;
    part.fileName = QFileInfo(path).fileName();
    QFile file(path);
    part.bomAndHeader = file.open(QIODevice::ReadOnly)
        && file.read(3 + captureHeaderLine().size()) == QByteArray("\xEF\xBB\xBF") + captureHeaderLine();
    part.wellFormed = forEachCaptureRow(path, [&](const QStringList &fields) { part.rows.append(fields); });
    return part;
}

// The part files of every capture in the folder, by capture name, each capture's parts in order.
inline QMap<QString, QList<CapturePart>> readCaptures(const QString &folder)
{
    QMap<QString, QList<CapturePart>> captures;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString capture = name.left(name.lastIndexOf(u'-'));
        captures[capture].append(readCapturePart(QDir(folder).filePath(name)));
    }
    return captures;
}

inline qsizetype rowCount(const QList<CapturePart> &parts)
{
    qsizetype count = 0;
    for (const CapturePart &part : parts)
        count += part.rows.size();
    return count;
}

// Frame number n (from 1): a standard identifier for most, an extended one for every seventh, and
// n as the eight payload bytes, so that a row read back shows which frame it holds.
inline CanFrame numberedCaptureFrame(quint64 n)
{
    CanFrame frame;
    frame.extended = n % 7 == 0;
    frame.id = frame.extended ? quint32(0x18000000 | (n & 0xFFFFFF)) : quint32(n & 0x7FF);
    frame.data = QByteArray(8, '\0');
    qToBigEndian(n, frame.data.data());
    frame.timestampMs = 1700000000000 + qint64(n);
    return frame;
}

inline QList<CanFrame> numberedCaptureFrames(quint64 first, int count)
{
    QList<CanFrame> frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i)
        frames.append(numberedCaptureFrame(first + quint64(i)));
    return frames;
}

// The id and data fields a row of frame n must hold.
inline bool rowHoldsFrame(const QStringList &fields, quint64 n)
{
    const CanFrame frame = numberedCaptureFrame(n);
    return fields.size() == 11 && fields.at(0) == QString::number(n)
        && fields.at(2) == Can::idText(frame.id, frame.extended)
        && fields.at(6) == QString::fromLatin1(frame.data.toHex(' ').toUpper());
}

} // namespace tmsl::test
