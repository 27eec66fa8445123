// Text lines as devices send them: the first bytes pick separator, terminator, key-value separator,
// encoding and chunking; the rest is the stream.
#include "core/protocol/line_parser.h"
#include "fuzz/line_reference.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <cstring>

using namespace tmsl;

namespace {

QString describe(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantList) {
        QString text = QStringLiteral("[");
        for (const QVariant &item : value.toList())
            text += describe(item) + u',';
        return text + u']';
    }
    if (value.metaType().id() == QMetaType::QVariantMap) {
        QString text = QStringLiteral("{");
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += it.key() + u':' + describe(it.value()) + u',';
        return text + u'}';
    }
    return QString::fromLatin1(value.typeName()) + u'=' + value.toString();
}

QStringList describe(const QList<DecodedRecord> &records)
{
    QStringList list;
    for (const DecodedRecord &record : records) {
        QString text;
        for (const auto &[key, value] : record.message.pairs)
            text += key + u'\x1F' + describe(value) + u'\x1E';
        list.append(text);
    }
    return list;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType().id() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

bool isAsciiText(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

bool sameMessage(const Message &a, const Message &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.pairs.at(i).first != b.pairs.at(i).first || !sameValue(a.pairs.at(i).second, b.pairs.at(i).second))
            return false;
    }
    return true;
}

// Feeds the chunks and checks the invariants every owner relies on.
QList<DecodedRecord> feed(LineParser &parser, const QList<QByteArray> &chunks, qsizetype maximumHeld)
{
    QList<DecodedRecord> all;
    for (const QByteArray &chunk : chunks) {
        qint64 previous = 0;
        for (const DecodedRecord &record : parser.decodeRecords(chunk)) {
            if (record.end < previous || record.end > chunk.size() || record.message.isEmpty())
                __builtin_trap();
            previous = record.end;
            all.append(record);
        }
        if (parser.bufferedSize() > maximumHeld + chunk.size())
            __builtin_trap();
    }
    if (!parser.flush().isEmpty())
        __builtin_trap();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    static const QStringList separators{",", ";", "||", " ", "\t", "=,"};
    static const QStringList terminators{"\n", "\r\n", ";", "END", " END", "\n;", "\xC2\xB6", "\r"};
    static const QStringList encodings{"utf-8", "gbk", "ascii"};
    if (data[0] == 0xFF) {
        // Deep nesting: the input's own brackets, repeated so the reader's nesting limit is
        // crossed however short the input is. It must neither recurse without bound nor hang.
        const QByteArray unit(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
        LineParser deep({}, 1 << 20);
        deep.decodeRecords(unit.repeated(std::max<qsizetype>(1, 4096 / unit.size())) + '\n');
        return 0;
    }
    const LineFrameConfig config{separators.at(data[0] % separators.size()), terminators.at(data[1] % terminators.size()),
                                 data[2] % 2 ? QStringLiteral(":") : QStringLiteral("="),
                                 encodings.at(data[3] % encodings.size())};
    quint32 seed = data[4];
    const QByteArray stream(reinterpret_cast<const char *>(data + 5), qsizetype(size - 5));

    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (seed >> 16) % 17, stream.size() - at);
        chunks.append(stream.mid(at, length));
        at += length;
    }

    // Every field between separators and blanks reads as Qt reads it.
    const QString text = QString::fromUtf8(stream);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !QStringLiteral(",;=:\n\r").contains(text.at(i)))
            continue;
        const QStringView field = QStringView(text).sliced(start, i - start);
        if (!sameValue(LineParser::autoNumber(field), qtAutoNumber(field))
            || !sameValue(LineParser::autoNumber(field.trimmed()), qtAutoNumber(field.trimmed())))
            __builtin_trap();
        const QByteArray latin1 = field.toLatin1();
        if (isAsciiText(field)
            && !sameValue(LineParser::autoNumber(QLatin1StringView(latin1.constData(), latin1.size())), qtAutoNumber(field)))
            __builtin_trap();
        start = i + 1;
    }

    // ASCII lines are cut and read from their bytes: each gives the record that parseRecord makes
    // of its decoded, trimmed text.
    LineParser lineByLine(config, 65536);
    LineParser reference(config, 65536);
    // The terminator as the parser looks for it: in the line encoding.
    const QByteArray terminator = encodeText(config.terminator, config.encoding);
    for (const QByteArray &line : stream.split('\n')) {
        const QByteArray head = line.trimmed();
        if (!isAsciiText(QString::fromLatin1(line)) || line.contains(terminator) || head.startsWith('{')
            || head.startsWith('['))
            continue;
        const QList<DecodedRecord> records = lineByLine.decodeRecords(line + terminator);
        const QString decoded = LineParser::decode(line, config.encoding);
        const QStringView trimmed = strippedAscii(decoded);
        const Message expected = trimmed.isEmpty() ? Message() : reference.parseRecord(trimmed, line);
        if (records.size() > 1 || records.isEmpty() != expected.isEmpty()
            || (!records.isEmpty() && !sameMessage(records.front().message, expected)))
            __builtin_trap();
        // A blank line drops the leading blank of a terminator such as " END" with its own blanks,
        // so the rest of that terminator waits as the start of a line: the next line starts afresh
        // (reset keeps the keys shared between lines).
        if (lineByLine.bufferedSize() != 0)
            lineByLine.reset();
    }

    LineParser whole(config, 65536);
    const QList<DecodedRecord> expected = feed(whole, {stream}, 65536);
    LineParser pieces(config, 65536);
    const QList<DecodedRecord> chunked = feed(pieces, chunks, 65536);
    if (stream.size() < 65536 && describe(expected) != describe(chunked))
        __builtin_trap();

    // A small limit reaches the discard paths with short inputs.
    LineParser small(config, 16);
    feed(small, chunks, 16);
    return 0;
}
