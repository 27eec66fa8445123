#include "core/pointmap/xml_reader.h"

#include "core/text/hex_digit.h"

#include <QStringDecoder>

#include <array>

namespace tmsl {

namespace {

constexpr int kMaxDepth = 256;
constexpr int kMaxAttributes = 128;

// XML name characters, loosely: ASCII letters, digits, '_', ':', '-', '.' and every byte of a
// multi-byte UTF-8 character.
constexpr std::array<bool, 256> makeNameTable()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
                   || c == '-' || c == '.' || c >= 0x80;
    return table;
}

constexpr std::array<bool, 256> kNameChar = makeNameTable();

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool isXmlChar(quint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(QByteArray &out, quint32 c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | c >> 6)).append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | c >> 12)).append(char(0x80 | ((c >> 6) & 0x3F))).append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | c >> 18))
            .append(char(0x80 | ((c >> 12) & 0x3F)))
            .append(char(0x80 | ((c >> 6) & 0x3F)))
            .append(char(0x80 | (c & 0x3F)));
    }
}

// Resolves the references of raw text into out (UTF-8); with attribute set, white space becomes
// blanks as XML asks of attribute values. Only the predefined entities and character references
// exist, because documents with a DTD are refused. out may be null to only check.
bool decodeReferences(QByteArrayView raw, bool attribute, QByteArray *out)
{
    for (qsizetype i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c != '&') {
            if (out)
                out->append(attribute && isSpace(c) ? ' ' : c);
            ++i;
            continue;
        }
        const qsizetype end = raw.indexOf(';', i + 1);
        if (end < 0 || end - i > 12)
            return false;
        const QByteArrayView name = raw.sliced(i + 1, end - i - 1);
        quint32 code = 0;
        if (name == "lt") {
            code = '<';
        } else if (name == "gt") {
            code = '>';
        } else if (name == "amp") {
            code = '&';
        } else if (name == "apos") {
            code = '\'';
        } else if (name == "quot") {
            code = '"';
        } else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const QByteArrayView digits = name.sliced(hex ? 2 : 1);
            if (digits.isEmpty())
                return false;
            for (const char d : digits) {
                const int value = hex ? hexDigitValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
                if (value < 0)
                    return false;
                code = code * (hex ? 16 : 10) + quint32(value);
                if (code > 0x10FFFF)
                    return false;
            }
            if (!isXmlChar(code))
                return false;
        } else {
            return false;
        }
        if (out)
            appendUtf8(*out, code);
        i = end + 1;
    }
    return true;
}

// A small pull reader for package parts: elements, attributes, text, CDATA, comments and
// processing instructions in UTF-8 (or UTF-16 with a byte-order mark, or an encoding Qt knows by
// its declared name). A DTD is refused: no part has one, and without it no entity can expand.
// Nesting is bounded, so hostile depth costs neither stack nor unbounded memory.
// The reader is positioned on a start tag (atStart) or just after an end tag.

} // namespace

bool XmlReader::toRoot()
{
    if (m_error)
        return false;
    if (m_text.starts_with("<?xml") && m_text.size() > 5 && isSpace(m_text[5])) {
        const size_t end = m_text.find("?>");
        if (end == std::string_view::npos)
            return fail();
        m_pos = qsizetype(end + 2);
    }
    return next(nullptr) == Token::Start;
}

bool XmlReader::skipElement()
{
    const qsizetype depth = m_open.size();
    for (;;) {
        const Token token = next(nullptr);
        if (token == Token::Error)
            return false;
        if (token == Token::End && m_open.size() < depth)
            return true;
    }
}

bool XmlReader::readText(QString &text)
{
    const Token token = next(&text);
    if (token == Token::End)
        return true;
    if (token != Token::Error)
        fail();
    return false;
}

bool XmlReader::finish()
{
    const Token token = next(nullptr);
    if (token == Token::EndOfDocument)
        return true;
    if (token != Token::Error)
        fail();
    return false;
}

QByteArrayView XmlReader::name() const
{
    const qsizetype colon = m_name.indexOf(':');
    return colon < 0 ? m_name : m_name.sliced(colon + 1);
}

std::optional<QByteArrayView> XmlReader::attributeBytes(QByteArrayView qualifiedName, QByteArray &storage) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name == qualifiedName)
            return valueOf(attribute, storage);
    }
    return std::nullopt;
}

QString XmlReader::attribute(QByteArrayView qualifiedName) const
{
    QByteArray storage;
    return QString::fromUtf8(attributeBytes(qualifiedName, storage).value_or(QByteArrayView()));
}

std::optional<QString> XmlReader::lastAttributeByLocalName(QByteArrayView localName) const
{
    std::optional<QString> found;
    for (const Attribute &attribute : m_attributes) {
        const QByteArrayView name = attribute.name;
        if (name == "xmlns" || name.startsWith("xmlns:"))
            continue;
        const qsizetype colon = name.indexOf(':');
        if ((colon < 0 ? name : name.sliced(colon + 1)) == localName) {
            QByteArray storage;
            found = QString::fromUtf8(valueOf(attribute, storage));
        }
    }
    return found;
}

bool XmlReader::fail()
{
    m_error = true;
    return false;
}

QByteArrayView XmlReader::valueOf(const Attribute &attribute, QByteArray &storage)
{
    const QByteArrayView raw = attribute.value;
    bool plain = true;
    for (const char c : raw) {
        if (c == '&' || c == '\t' || c == '\n') {
            plain = false;
            break;
        }
    }
    if (plain)
        return raw;
    storage.clear();
    decodeReferences(raw, true, &storage); // checked when the tag was read
    return storage;
}

bool XmlReader::prepare()
{
    const QByteArrayView head(m_bytes.constData(), qMin<qsizetype>(m_bytes.size(), 4));
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_bytes.remove(0, 3);
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder.decode(QByteArrayView(m_bytes).sliced(2));
        if (decoder.hasError())
            return false;
        m_bytes = text.toUtf8();
    } else if (m_bytes.startsWith("<?xml")) {
        // A declared encoding other than UTF-8 is decoded when Qt knows it.
        const qsizetype end = m_bytes.indexOf("?>");
        const QByteArrayView declaration(m_bytes.constData(), end < 0 ? 0 : end);
        const qsizetype at = declaration.indexOf("encoding");
        if (at >= 0) {
            qsizetype i = at + 8;
            while (i < declaration.size() && (isSpace(declaration[i]) || declaration[i] == '='))
                ++i;
            if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
                return false;
            const qsizetype close = declaration.indexOf(declaration[i], i + 1);
            if (close < 0)
                return false;
            const QByteArray encoding = declaration.sliced(i + 1, close - i - 1).toByteArray().toLower();
            if (encoding != "utf-8" && encoding != "utf8" && encoding != "us-ascii" && encoding != "ascii") {
                if (encoding.startsWith("utf-16") || encoding.startsWith("utf-32"))
                    return false; // would need a byte-order mark
                QStringDecoder decoder(encoding.constData());
                if (!decoder.isValid())
                    return false;
                const QString text = decoder.decode(m_bytes);
                if (decoder.hasError())
                    return false;
                m_bytes = text.toUtf8();
            }
        }
    }
    char *data = m_bytes.data();
    const qsizetype size = m_bytes.size();
    qsizetype out = 0;
    for (qsizetype i = 0; i < size;) {
        const uchar c = uchar(data[i]);
        if (c >= 0x20 && c < 0x80) {
            data[out++] = char(c);
            ++i;
            continue;
        }
        if (c == '\t' || c == '\n') {
            data[out++] = char(c);
            ++i;
            continue;
        }
        if (c == '\r') {
            data[out++] = '\n';
            ++i;
            if (i < size && data[i] == '\n')
                ++i;
            continue;
        }
        int length = 0;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        if (length == 0 || size - i < length)
            return false;
        const uchar second = uchar(data[i + 1]);
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90)
            || (c == 0xF4 && second > 0x8F))
            return false;
        for (int k = 1; k < length; ++k) {
            if ((uchar(data[i + k]) & 0xC0) != 0x80)
                return false;
        }
        if (c == 0xEF && second == 0xBF && uchar(data[i + 2]) >= 0xBE) // U+FFFE, U+FFFF
            return false;
        for (int k = 0; k < length; ++k)
            data[out++] = data[i + k];
        i += length;
    }
    m_bytes.truncate(out);
    m_text = std::string_view(m_bytes.constData(), size_t(m_bytes.size()));
    return true;
}

QByteArrayView XmlReader::readName()
{
    const qsizetype start = m_pos;
    while (m_pos < qsizetype(m_text.size()) && kNameChar[uchar(m_text[m_pos])])
        ++m_pos;
    const QByteArrayView name(m_text.data() + start, m_pos - start);
    if (!name.isEmpty() && ((name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.'))
        return {};
    return name;
}

bool XmlReader::skipSpace()
{
    const qsizetype start = m_pos;
    while (m_pos < qsizetype(m_text.size()) && isSpace(m_text[m_pos]))
        ++m_pos;
    return m_pos > start;
}

bool XmlReader::readStartTag(bool &selfClosing)
{
    m_name = readName();
    if (m_name.isEmpty())
        return false;
    m_attributes.clear();
    const qsizetype size = qsizetype(m_text.size());
    for (;;) {
        const bool spaced = skipSpace();
        if (m_pos >= size)
            return false;
        if (m_text[m_pos] == '>') {
            ++m_pos;
            selfClosing = false;
            return true;
        }
        if (m_text[m_pos] == '/') {
            if (m_pos + 1 >= size || m_text[m_pos + 1] != '>')
                return false;
            m_pos += 2;
            selfClosing = true;
            return true;
        }
        const QByteArrayView name = readName();
        if (!spaced || name.isEmpty())
            return false;
        skipSpace();
        if (m_pos >= size || m_text[m_pos] != '=')
            return false;
        ++m_pos;
        skipSpace();
        if (m_pos >= size || (m_text[m_pos] != '"' && m_text[m_pos] != '\''))
            return false;
        const size_t close = m_text.find(m_text[m_pos], size_t(m_pos + 1));
        if (close == std::string_view::npos)
            return false;
        const QByteArrayView value(m_text.data() + m_pos + 1, qsizetype(close) - m_pos - 1);
        m_pos = qsizetype(close) + 1;
        if (value.contains('<') || (value.contains('&') && !decodeReferences(value, true, nullptr)))
            return false;
        if (m_attributes.size() >= kMaxAttributes)
            return false;
        for (const Attribute &other : m_attributes) {
            if (other.name == name)
                return false;
        }
        m_attributes.append({name, value});
    }
}

bool XmlReader::appendText(QByteArrayView raw, QString *text)
{
    if (!raw.contains('&')) {
        if (text && text->isEmpty())
            *text = QString::fromUtf8(raw); // the usual case, one allocation
        else if (text)
            text->append(QString::fromUtf8(raw));
        return true;
    }
    if (!text)
        return decodeReferences(raw, false, nullptr);
    QByteArray decoded;
    decoded.reserve(raw.size());
    if (!decodeReferences(raw, false, &decoded))
        return false;
    text->append(QString::fromUtf8(decoded));
    return true;
}

bool XmlReader::skipPast(std::string_view terminator)
{
    const size_t end = m_text.find(terminator, size_t(m_pos));
    if (end == std::string_view::npos)
        return false;
    m_pos = qsizetype(end + terminator.size());
    return true;
}

XmlReader::Token XmlReader::error()
{
    fail();
    m_atStart = false;
    return Token::Error;
}

XmlReader::Token XmlReader::next(QString *text)
{
    m_atStart = false;
    if (m_error)
        return Token::Error;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_open.removeLast();
        return Token::End;
    }
    const qsizetype size = qsizetype(m_text.size());
    for (;;) {
        if (m_pos >= size) {
            if (!m_open.isEmpty() || !m_rootSeen)
                return error();
            return Token::EndOfDocument;
        }
        if (m_text[m_pos] != '<') {
            size_t end = m_text.find('<', size_t(m_pos));
            if (end == std::string_view::npos)
                end = m_text.size();
            const QByteArrayView raw(m_text.data() + m_pos, qsizetype(end) - m_pos);
            m_pos = qsizetype(end);
            if (m_open.isEmpty()) {
                for (const char c : raw) {
                    if (!isSpace(c))
                        return error();
                }
            } else if (!appendText(raw, text)) {
                return error();
            }
            continue;
        }
        const std::string_view rest = m_text.substr(size_t(m_pos));
        if (rest.starts_with("<!--")) {
            m_pos += 4;
            if (!skipPast("-->"))
                return error();
            continue;
        }
        if (rest.starts_with("<?")) {
            m_pos += 2;
            const QByteArrayView target = readName();
            if (target.isEmpty() || target.compare("xml", Qt::CaseInsensitive) == 0 || !skipPast("?>"))
                return error();
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            m_pos += 9;
            const qsizetype start = m_pos;
            if (m_open.isEmpty() || !skipPast("]]>"))
                return error();
            if (text)
                text->append(QString::fromUtf8(m_text.data() + start, m_pos - 3 - start));
            continue;
        }
        if (rest.starts_with("<!")) // a DTD, or anything else of the kind
            return error();
        if (rest.starts_with("</")) {
            m_pos += 2;
            const QByteArrayView name = readName();
            skipSpace();
            if (m_open.isEmpty() || name != m_open.last() || m_pos >= size || m_text[m_pos] != '>')
                return error();
            ++m_pos;
            m_open.removeLast();
            return Token::End;
        }
        ++m_pos;
        bool selfClosing = false;
        if ((m_open.isEmpty() && m_rootSeen) || m_open.size() >= kMaxDepth || !readStartTag(selfClosing))
            return error();
        m_open.append(m_name);
        m_rootSeen = true;
        m_pendingEnd = selfClosing;
        m_atStart = true;
        return Token::Start;
    }
}

} // namespace tmsl
