#include "designer/ai/pdf_text.h"

#include <QByteArray>
#include <QStringList>

#include <zlib.h>

#include <algorithm>
#include <optional>

namespace tmsl::pdftext {

namespace {

// The inflated content of a zlib stream, at most limit bytes: nullopt when the data is not a
// complete zlib stream (then the body stands for itself) or inflates to nothing. Hitting the limit
// keeps what came out so far.
std::optional<QByteArray> inflatedStream(QByteArrayView body, qsizetype limit)
{
    if (limit <= 0)
        return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    QByteArray output;
    // Start near the usual ratio of content streams; the buffer grows only as output arrives.
    output.resize(std::min(limit, std::max<qsizetype>(body.size() * 6, 4096)));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data()));
    qsizetype inputLeft = body.size();
    qsizetype produced = 0;
    int status = Z_OK;
    while (true) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            const uInt chunk = uInt(std::min<qsizetype>(inputLeft, 1 << 30));
            stream.avail_in = chunk;
            inputLeft -= chunk;
        }
        if (produced == output.size()) {
            if (produced >= limit)
                break;
            output.resize(std::min(limit, produced * 2));
        }
        const qsizetype room = std::min<qsizetype>(output.size() - produced, 1 << 30);
        stream.next_out = reinterpret_cast<Bytef *>(output.data() + produced);
        stream.avail_out = uInt(room);
        status = inflate(&stream, Z_NO_FLUSH);
        produced += room - qsizetype(stream.avail_out);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK) {
            // Z_BUF_ERROR with input left over only means the output was full; anything else is
            // corrupt or truncated data.
            if (status == Z_BUF_ERROR && stream.avail_out == 0)
                continue;
            break;
        }
    }
    inflateEnd(&stream);
    const bool complete = status == Z_STREAM_END || produced >= limit;
    if (!complete || produced == 0)
        return std::nullopt;
    output.truncate(produced);
    return output;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A parenthesised string: an opening parenthesis, characters that are no parenthesis or backslash,
// each backslash escaping the next character but a line feed, then a closing parenthesis. Nested
// parentheses therefore yield the innermost part only. Returns the end of the match, or -1.
qsizetype matchLiteral(QByteArrayView content, qsizetype open)
{
    qsizetype at = open + 1;
    while (at < content.size()) {
        const char c = content.at(at);
        if (c == ')')
            return at + 1;
        if (c == '(')
            return -1;
        if (c == '\\') {
            if (at + 1 >= content.size() || content.at(at + 1) == '\n')
                return -1;
            at += 2;
        } else {
            ++at;
        }
    }
    return -1;
}

QString unescapedLiteral(QByteArrayView inner)
{
    QString text;
    text.reserve(inner.size());
    for (qsizetype at = 0; at < inner.size(); ++at) {
        const char c = inner.at(at);
        if (c == '\\' && at + 1 < inner.size()) {
            const char next = inner.at(at + 1);
            const char *replacement = nullptr;
            switch (next) {
            case 'n': replacement = "\n"; break;
            case 'r':
            case 't': replacement = " "; break;
            case '(': replacement = "("; break;
            case ')': replacement = ")"; break;
            case '\\': replacement = "\\"; break;
            default: break;
            }
            if (replacement) {
                text.append(QLatin1StringView(replacement));
                ++at;
                continue;
            }
        }
        text.append(QChar(uchar(c)));
    }
    return text;
}

// Half a surrogate pair would make the request's JSON invalid UTF-8; it stands for nothing the
// document meant to show.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            ++at;
        else if (c.isSurrogate())
            text[at] = QChar::ReplacementCharacter;
    }
    return text;
}

QString decodedHexString(QByteArrayView digits)
{
    QByteArray bytes((digits.size() + 1) / 2, '\0');
    for (qsizetype at = 0; at < digits.size(); ++at) {
        // An odd last digit stands for its high half, as the PDF format reads it.
        const int value = hexValue(digits.at(at)) << (at % 2 == 0 ? 4 : 0);
        bytes[at / 2] = char(uchar(bytes.at(at / 2)) | value);
    }
    if (bytes.size() >= 2 && uchar(bytes.at(0)) == 0xFE && uchar(bytes.at(1)) == 0xFF) {
        QString text;
        text.reserve((bytes.size() - 2) / 2);
        for (qsizetype at = 2; at + 1 < bytes.size(); at += 2)
            text.append(QChar(char16_t((uchar(bytes.at(at)) << 8) | uchar(bytes.at(at + 1)))));
        return withoutLoneSurrogates(text);
    }
    return QString::fromUtf8(bytes);
}

// The literal strings of a content stream, then its hexadecimal ones.
QString textOfStream(QByteArrayView content)
{
    QString text;
    for (qsizetype at = content.indexOf('('); at >= 0 && at < content.size(); at = content.indexOf('(', at)) {
        const qsizetype end = matchLiteral(content, at);
        if (end < 0) {
            ++at;
            continue;
        }
        const QString literal = unescapedLiteral(content.sliced(at + 1, end - at - 2));
        if (!literal.trimmed().isEmpty())
            text.append(literal);
        at = end;
    }
    for (qsizetype at = content.indexOf('<'); at >= 0 && at < content.size(); at = content.indexOf('<', at)) {
        qsizetype end = at + 1;
        while (end < content.size() && isHexDigit(content.at(end)))
            ++end;
        if (end - at - 1 < 4 || end >= content.size() || content.at(end) != '>') {
            ++at;
            continue;
        }
        const QString decoded = decodedHexString(content.sliced(at + 1, end - at - 1));
        if (!decoded.trimmed().isEmpty())
            text.append(decoded);
        at = end + 1;
    }
    return text.trimmed();
}

} // namespace

QString cutText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype size = std::max<qsizetype>(limit, 0);
    // A high surrogate as the last unit kept would leave its pair half in the request.
    if (size > 0 && text.at(size - 1).isHighSurrogate())
        --size;
    return text.first(size);
}

QString textOfContentStreams(QByteArrayView pdf)
{
    const QByteArrayView streamKeyword("stream");
    const QByteArrayView endKeyword("endstream");
    QStringList pages;
    qsizetype collected = 0;
    qsizetype inflateBudget = kTotalInflateLimit;
    qsizetype position = 0;
    while (collected < kTextLimit) {
        const qsizetype keyword = pdf.indexOf(streamKeyword, position);
        if (keyword < 0)
            break;
        qsizetype bodyStart = keyword + streamKeyword.size();
        if (bodyStart < pdf.size() && pdf.at(bodyStart) == '\r') {
            ++bodyStart;
            if (bodyStart < pdf.size() && pdf.at(bodyStart) == '\n')
                ++bodyStart;
        } else if (bodyStart < pdf.size() && pdf.at(bodyStart) == '\n') {
            ++bodyStart;
        }
        const qsizetype bodyEnd = pdf.indexOf(endKeyword, bodyStart);
        if (bodyEnd < 0)
            break;
        position = bodyEnd + endKeyword.size();
        QByteArrayView body = pdf.sliced(bodyStart, bodyEnd - bodyStart);
        while (!body.isEmpty() && (body.back() == '\r' || body.back() == '\n'))
            body.chop(1);

        std::optional<QByteArray> inflated;
        if (body.size() >= 2) {
            inflated = inflatedStream(body, std::min(kStreamInflateLimit, inflateBudget));
            if (inflated)
                inflateBudget -= inflated->size();
        }
        const QByteArrayView content = inflated ? QByteArrayView(*inflated) : body;
        if (content.contains("BT") || content.contains("Tj") || content.contains("TJ")) {
            const QString text = textOfStream(content);
            if (!text.isEmpty()) {
                pages.append(text);
                collected += text.size() + 1;
            }
        }
        // A document that has used up the inflation budget yields what it gave so far.
        if (inflateBudget <= 0)
            break;
    }
    return cutText(pages.join(u'\n'));
}

} // namespace tmsl::pdftext
