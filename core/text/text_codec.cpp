/*
 * Converts between raw bytes and QString for three encoding names, and frames outgoing text lines.
 * Decoding allocates one UTF-16 unit per input byte, lets decodeUtf8 or decodeGbk fill the buffer
 * in place, then cuts it to the count they return. Encoding goes through encodeText, which
 * substitutes what GBK lacks, so buildLineFrame checks encodability first and refuses instead.
 * Line configuration is read through lineSettings, which supplies the defaults and the
 * lower-casing that the exact name comparisons rely on. No function here keeps state between
 * calls, so a character split over two buffers is not joined.
 */
#include "core/text/text_codec.h"

#include "core/text/gbk_table.h"
#include "core/text/translation.h"

namespace tmsl {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(quint8 byte)
{
    return (byte & 0xC0) == 0x80;
}

// Writes the text of well-formed UTF-8 and one replacement per maximal ill-formed subpart.
qsizetype decodeUtf8(const quint8 *in, qsizetype size, char16_t *out)
{
    char16_t *const begin = out;
    qsizetype i = 0;
    while (i < size) {
        const quint8 lead = in[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        int need = 0;
        quint32 code = 0;
        // The second byte carries the restrictions that the lead alone cannot express. After E0
        // and F0 the raised minimum rejects overlong forms, after ED the lowered maximum rejects
        // surrogates, and after F4 it rejects code points above U+10FFFF.
        quint8 low = 0x80, high = 0xBF; // allowed range of the second byte
        // C0 and C1 could only begin overlong forms, so they fall to the last branch together with
        // stray continuation bytes and F5 to FF, each giving one replacement.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            *out++ = kReplacement;
            ++i;
            continue;
        }
        // j stops at the first byte that does not fit and leaves it unread. For E4 B8 41 it
        // accepts B8, stops at 41, writes one U+FFFD for the first two bytes and then decodes 41
        // as "A".
        qsizetype j = i + 1;
        bool complete = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= size) {
                complete = false;
                break;
            }
            const quint8 byte = in[j];
            const bool fits = k == 0 ? (byte >= low && byte <= high) : isContinuation(byte);
            if (!fits) {
                complete = false;
                break;
            }
            code = (code << 6) | (byte & 0x3F);
        }
        if (!complete) {
            // The valid bytes so far form one subpart; decoding resumes at the offending byte.
            *out++ = kReplacement;
            i = j;
            continue;
        }
        // Code points beyond the 16-bit range become a surrogate pair. U+1F600 leaves 0xF600 after
        // the subtraction, giving D83D and DE00: four bytes in, two units out, so the buffer sized
        // by bytes still suffices.
        if (code >= 0x10000) {
            code -= 0x10000;
            *out++ = char16_t(0xD800 + (code >> 10));
            *out++ = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            *out++ = char16_t(code);
        }
        i = j;
    }
    return out - begin;
}

qsizetype decodeGbk(const quint8 *in, qsizetype size, char16_t *out)
{
    char16_t *const begin = out;
    qsizetype i = 0;
    while (i < size) {
        const quint8 lead = in[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        // Zero stands for "no character", both for an unmapped pair and for a lead byte at the end
        // of the input. Only one byte is then skipped, so an ASCII byte after a bad lead is still
        // read as itself.
        const char16_t unit = i + 1 < size ? gbk::lookup(lead, in[i + 1]) : 0;
        if (unit != 0) {
            *out++ = unit;
            i += 2;
        } else {
            *out++ = kReplacement;
            ++i;
        }
    }
    return out - begin;
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

QByteArray encodeGbk(QStringView text)
{
    QByteArray bytes;
    // Two bytes per UTF-16 unit is the most this loop appends, so the array does not grow while it
    // is filled.
    bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes.append(char(unit));
            continue;
        }
        // Both halves are consumed here, otherwise the low half would be looked up on its own in
        // the next round. An unpaired half falls through to the table lookup like other units.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1].unicode())) {
            bytes.append('?');
            ++i;
            continue;
        }
        const quint16 code = gbk::encode(unit);
        if (code == 0) {
            bytes.append('?');
        } else {
            // The lead byte goes first, the order in which decodeGbk reads a pair.
            bytes.append(char(code >> 8));
            bytes.append(char(code & 0xFF));
        }
    }
    return bytes;
}

struct LineSettings {
    QString encoding;
    QString terminator;
};

// A value that is absent or not a string gets its default; a terminator that is a string is taken
// as written, even when empty.
LineSettings lineSettings(const QJsonObject &config)
{
    const QJsonValue encoding = config.value(QLatin1String("encoding"));
    const QJsonValue terminator = config.value(QLatin1String("terminator"));
    return {encoding.isString() ? encoding.toString().toLower() : QStringLiteral("utf-8"),
            terminator.isString() ? terminator.toString() : QStringLiteral("\n")};
}

} // namespace

QString decodeText(QByteArrayView bytes, QStringView encoding)
{
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
    const qsizetype size = bytes.size();
    // One byte gives exactly one unit here, so the text needs no truncation.
    if (encoding == u"ascii") {
        QString text(size, Qt::Uninitialized);
        auto *out = reinterpret_cast<char16_t *>(text.data());
        for (qsizetype i = 0; i < size; ++i)
            out[i] = in[i] < 0x80 ? char16_t(in[i]) : kReplacement;
        return text;
    }
    // Neither decoder writes more code units than there are bytes.
    QString text(size, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const qsizetype written = encoding == u"gbk" ? decodeGbk(in, size, out) : decodeUtf8(in, size, out);
    text.truncate(written);
    return text;
}

QByteArray encodeText(QStringView text, QStringView encoding)
{
    if (encoding == u"gbk")
        return encodeGbk(text);
    return text.toUtf8();
}

bool isGbkEncodable(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && gbk::encode(c.unicode()) == 0)
            return false;
    }
    return true;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

QByteArray lineTerminator(const QJsonObject &config)
{
    const LineSettings settings = lineSettings(config);
    return encodeText(settings.terminator, settings.encoding);
}

std::optional<QByteArray> buildLineFrame(const QString &text, const QJsonObject &config, QString *error)
{
    const LineSettings settings = lineSettings(config);
    // encodeText writes UTF-8 for "ascii", so without this test "é" would go out as the two bytes
    // C3 A9. Text that passes has the same bytes in both encodings.
    if (settings.encoding == u"ascii" && !(isAscii(text) && isAscii(settings.terminator))) {
        if (error)
            *error = translated("发送内容或行结束符包含 ASCII 无法编码的字符");
        return std::nullopt;
    }
    // A "?" in place of a character would go to the device as if the operator had typed it.
    if (settings.encoding == u"gbk" && !(isGbkEncodable(text) && isGbkEncodable(settings.terminator))) {
        if (error)
            *error = translated("发送内容或行结束符包含 GBK 无法编码的字符");
        return std::nullopt;
    }
    return encodeText(text, settings.encoding) + encodeText(settings.terminator, settings.encoding);
}

} // namespace tmsl
