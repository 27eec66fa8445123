#include "core/protocol/line_parser.h"

#include "core/text/hex_digit.h"
#include "core/text/plain_number.h"

#include <QVarLengthArray>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <cmath>
#include <string_view>

namespace tmsl {

namespace {

// Bytes that step over blank lines and the remains of CR LF pairs before a line starts.
bool isLineBlank(char byte)
{
    return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20;
}

// The only bytes a JSON value may hold outside its strings.
constexpr std::array<bool, 256> kJsonBytes = [] {
    std::array<bool, 256> set{};
    for (const char c : std::string_view("{}[],:\"0123456789-+.eEtrufalsn \t\n\r"))
        set[quint8(c)] = true;
    return set;
}();

bool isStrippedSpace(char16_t c)
{
    if (c <= 0x7F)
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return c == 0x85 || c == 0xA0 || QChar::isSpace(c);
}

QStringView stripped(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isStrippedSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isStrippedSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

constexpr int kMaximumJsonDepth = 512;

// A strict JSON reader. The top-level object keeps its member order (through Message::insert);
// nested objects become maps ordered by key.
class JsonReader {
public:
    explicit JsonReader(QStringView text) : m_text(text) {}

    // The record of a top-level object or array; empty on any syntax error.
    Message readRecord()
    {
        Message message;
        skipBlanks();
        bool ok = false;
        if (peek() == u'{')
            ok = readObject(&message, nullptr);
        else if (peek() == u'[')
            ok = readArray(&message, nullptr);
        skipBlanks();
        if (!ok || m_pos != m_text.size())
            return {};
        return message;
    }

private:
    char16_t peek() const { return m_pos < m_text.size() ? m_text[m_pos].unicode() : 0; }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++m_pos;
        }
    }

    bool take(char16_t c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    bool enter()
    {
        return ++m_depth <= kMaximumJsonDepth;
    }

    bool readObject(Message *members, QVariantMap *map)
    {
        if (!take(u'{') || !enter())
            return false;
        skipBlanks();
        if (take(u'}')) {
            --m_depth;
            return true;
        }
        while (true) {
            skipBlanks();
            QString name;
            if (!readString(name))
                return false;
            skipBlanks();
            if (!take(u':'))
                return false;
            QVariant value;
            if (!readValue(value))
                return false;
            if (members)
                members->insert(name, value);
            else
                map->insert(name, value);
            skipBlanks();
            if (take(u'}'))
                break;
            if (!take(u','))
                return false;
        }
        --m_depth;
        return true;
    }

    bool readArray(Message *members, QVariantList *list)
    {
        if (!take(u'[') || !enter())
            return false;
        skipBlanks();
        if (take(u']')) {
            --m_depth;
            return true;
        }
        qsizetype position = 0;
        while (true) {
            QVariant value;
            if (!readValue(value))
                return false;
            if (members)
                members->insert(QString::number(position++), value);
            else
                list->append(value);
            skipBlanks();
            if (take(u']'))
                break;
            if (!take(u','))
                return false;
        }
        --m_depth;
        return true;
    }

    bool readValue(QVariant &value)
    {
        skipBlanks();
        switch (peek()) {
        case u'{': {
            QVariantMap map;
            if (!readObject(nullptr, &map))
                return false;
            value = map;
            return true;
        }
        case u'[': {
            QVariantList list;
            if (!readArray(nullptr, &list))
                return false;
            value = list;
            return true;
        }
        case u'"': {
            QString text;
            if (!readString(text))
                return false;
            value = text;
            return true;
        }
        case u't':
            value = true;
            return readWord(u"true");
        case u'f':
            value = false;
            return readWord(u"false");
        case u'n':
            value = QVariant::fromValue(nullptr);
            return readWord(u"null");
        default:
            return readNumber(value);
        }
    }

    bool readWord(QStringView word)
    {
        if (!m_text.sliced(m_pos).startsWith(word))
            return false;
        m_pos += word.size();
        return true;
    }

    bool readString(QString &text)
    {
        if (!take(u'"'))
            return false;
        while (true) {
            if (m_pos >= m_text.size())
                return false;
            const char16_t c = m_text[m_pos++].unicode();
            if (c == u'"')
                return true;
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                text.append(QChar(c));
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char16_t escape = m_text[m_pos++].unicode();
            switch (escape) {
            case u'"':
            case u'/':
            case u'\\':
                text.append(QChar(escape));
                break;
            case u'b':
                text.append(QChar(u'\b'));
                break;
            case u'f':
                text.append(QChar(u'\f'));
                break;
            case u'n':
                text.append(QChar(u'\n'));
                break;
            case u'r':
                text.append(QChar(u'\r'));
                break;
            case u't':
                text.append(QChar(u'\t'));
                break;
            case u'u': {
                if (m_pos + 4 > m_text.size())
                    return false;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigitValue(m_text[m_pos + i].unicode());
                    if (digit < 0)
                        return false;
                    unit = unit * 16 + digit;
                }
                m_pos += 4;
                text.append(QChar(char16_t(unit)));
                break;
            }
            default:
                return false;
            }
        }
    }

    bool readDigits()
    {
        const qsizetype start = m_pos;
        while (peek() >= u'0' && peek() <= u'9')
            ++m_pos;
        return m_pos > start;
    }

    bool readNumber(QVariant &value)
    {
        const qsizetype start = m_pos;
        take(u'-');
        if (take(u'0')) {
            // A leading zero stands alone.
        } else if (peek() >= u'1' && peek() <= u'9') {
            readDigits();
        } else {
            return false;
        }
        bool real = false;
        if (take(u'.')) {
            real = true;
            if (!readDigits())
                return false;
        }
        if (take(u'e') || take(u'E')) {
            real = true;
            if (!take(u'+'))
                take(u'-');
            if (!readDigits())
                return false;
        }
        const QStringView number = m_text.sliced(start, m_pos - start);
        bool ok = false;
        if (!real) {
            const qlonglong integer = number.toLongLong(&ok);
            if (ok) {
                value = integer;
                return true;
            }
        }
        const double real64 = number.toDouble(&ok);
        if (!ok && !std::isinf(real64))
            return false;
        value = real64;
        return true;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

namespace LineOptions {

const QStringList &kvSeparators()
{
    static const QStringList options{QStringLiteral("="), QStringLiteral(":")};
    return options;
}

const QStringList &encodings()
{
    static const QStringList options{QStringLiteral("utf-8"), QStringLiteral("gbk"), QStringLiteral("ascii")};
    return options;
}

} // namespace LineOptions

LineParser::LineParser(LineFrameConfig config, qsizetype maximumHeld)
    : m_config(std::move(config))
    , m_maximumHeld(maximumHeld)
{
    m_terminator = encodeText(m_config.terminator.isEmpty() ? QStringLiteral("\n") : m_config.terminator,
                              m_config.encoding);
    // Blanks at the head of a line are dropped, so a terminator that starts with a blank and goes
    // on with other bytes would lose its head when it arrives after the value it ends.
    bool allBlank = true;
    for (const char byte : std::as_const(m_terminator))
        allBlank = allBlank && isLineBlank(byte);
    m_terminatorSplitsOnBlank = !allBlank && isLineBlank(m_terminator.front());
}

void LineParser::reset()
{
    m_buffer.clear();
    m_discarding = false;
    m_scan = {};
}

LineParser::JsonScan LineParser::scanJson(QByteArrayView head)
{
    if (m_scan.jsonComplete)
        return JsonScan::Complete;
    const char *bytes = head.data();
    const qsizetype size = head.size();
    for (qsizetype i = m_scan.jsonOffset; i < size; ++i) {
        const char c = bytes[i];
        if (m_scan.inString) {
            if (m_scan.escaped)
                m_scan.escaped = false;
            else if (c == '\\')
                m_scan.escaped = true;
            else if (c == '"')
                m_scan.inString = false;
            continue;
        }
        if (!kJsonBytes[quint8(c)])
            return JsonScan::Invalid;
        if (c == '"') {
            m_scan.inString = true;
        } else if (c == '{' || c == '[') {
            ++m_scan.depth;
        } else if (c == '}' || c == ']') {
            if (--m_scan.depth == 0) {
                m_scan.jsonOffset = i + 1;
                m_scan.jsonComplete = true;
                return JsonScan::Complete;
            }
        }
    }
    m_scan.jsonOffset = size;
    return JsonScan::Incomplete;
}

QList<DecodedRecord> LineParser::decodeRecords(const QByteArray &chunk)
{
    QList<DecodedRecord> records;
    m_buffer.append(chunk);
    const QByteArrayView all(m_buffer);
    const qsizetype size = all.size();
    const qsizetype terminatorSize = m_terminator.size();
    // Consumed bytes are skipped with an offset and removed once, at the end of the call.
    qsizetype pos = 0;
    // A JSON value held back for its terminator may end before this chunk: its unit here is empty.
    const auto endOffset = [&] { return std::max<qint64>(0, qint64(chunk.size()) - qint64(size - pos)); };
    const auto publish = [&](Message &&message) {
        if (!message.isEmpty())
            records.append({std::move(message), endOffset(), {}});
    };

    while (true) {
        if (m_discarding) {
            const qsizetype found = all.indexOf(m_terminator, pos);
            if (found < 0) {
                // Keep what could be the start of a terminator split between two chunks.
                pos = std::max(pos, size - (terminatorSize - 1));
                break;
            }
            pos = found + terminatorSize;
            m_discarding = false;
            m_scan = {};
        }
        if (pos < size && isLineBlank(all[pos])) {
            while (pos < size && isLineBlank(all[pos]))
                ++pos;
            m_scan = {};
        }
        if (pos == size)
            break;
        const QByteArrayView head = all.sliced(pos);

        if (head[0] == '{' || head[0] == '[') {
            const JsonScan scan = scanJson(head);
            if (scan == JsonScan::Invalid) {
                m_discarding = true;
                m_scan = {};
                continue;
            }
            if (scan == JsonScan::Incomplete) {
                if (head.size() > m_maximumHeld) {
                    m_discarding = true;
                    m_scan = {};
                    continue;
                }
                break;
            }
            const qsizetype jsonSize = m_scan.jsonOffset;
            const QByteArrayView rest = head.sliced(jsonSize);
            // Wait until it is clear whether the terminator follows, so that the records do not
            // depend on where the chunks end.
            if (m_terminatorSplitsOnBlank && rest.size() < terminatorSize
                && QByteArrayView(m_terminator).startsWith(rest))
                break;
            Message message = JsonReader(decode(head.first(jsonSize), m_config.encoding)).readRecord();
            pos += jsonSize;
            if (rest.startsWith(m_terminator))
                pos += terminatorSize;
            m_scan = {};
            publish(std::move(message));
            continue;
        }

        const qsizetype found = all.indexOf(m_terminator, pos + m_scan.searched);
        if (found < 0) {
            if (head.size() > m_maximumHeld) {
                m_discarding = true;
                m_scan = {};
                continue;
            }
            m_scan.searched = std::max<qsizetype>(0, head.size() - (terminatorSize - 1));
            break;
        }
        const QByteArrayView lineBytes = all.sliced(pos, found - pos);
        pos = found + terminatorSize;
        m_scan = {};
        const QString text = decode(lineBytes, m_config.encoding);
        const QStringView trimmed = stripped(text);
        if (!trimmed.isEmpty())
            publish(parseRecord(trimmed, lineBytes));
    }
    m_buffer.remove(0, pos);
    return records;
}

Message LineParser::parseRecord(QStringView text, QByteArrayView lineBytes) const
{
    Message message;
    const qsizetype length = text.size();
    if (length >= 4 && (text[0] == u'$' || text[0] == u'!') && text[length - 3] == u'*'
        && hexDigitValue(text[length - 2].unicode()) >= 0 && hexDigitValue(text[length - 1].unicode()) >= 0) {
        const int stated = hexDigitValue(text[length - 2].unicode()) * 16 + hexDigitValue(text[length - 1].unicode());
        qsizetype first = 0;
        while (first < lineBytes.size() && lineBytes[first] != '$' && lineBytes[first] != '!')
            ++first;
        const qsizetype last = lineBytes.lastIndexOf('*');
        quint8 checksum = 0;
        for (qsizetype i = first + 1; i < last; ++i)
            checksum ^= quint8(lineBytes[i]);
        if (checksum != stated)
            return message;
        text = text.sliced(1, length - 4);
    }

    QVarLengthArray<QStringView, 16> parts;
    const QStringView separator(m_config.separator);
    qsizetype from = 0;
    while (true) {
        const qsizetype found = text.indexOf(separator, from);
        if (found < 0 || separator.isEmpty()) {
            parts.append(stripped(text.sliced(from)));
            break;
        }
        parts.append(stripped(text.sliced(from, found - from)));
        from = found + separator.size();
    }

    const QStringView kv(m_config.kvSeparator);
    bool keyValue = false;
    for (const QStringView part : parts)
        keyValue = keyValue || (!kv.isEmpty() && part.contains(kv));
    message.reserve(parts.size());
    if (keyValue) {
        qsizetype field = 0;
        for (const QStringView part : parts) {
            const qsizetype at = part.indexOf(kv);
            if (at < 0)
                continue;
            message.insert(sharedKey(field++, stripped(part.first(at))), autoNumber(stripped(part.sliced(at + kv.size()))));
        }
        return message;
    }
    for (qsizetype i = 0; i < parts.size(); ++i)
        message.insert(columnKey(i), autoNumber(parts[i]));
    return message;
}

QString LineParser::sharedKey(qsizetype field, QStringView key) const
{
    // A device repeats the same keys line after line: the records share one copy of each.
    if (field < m_lastKeys.size() && m_lastKeys.at(field) == key)
        return m_lastKeys.at(field);
    QString text = key.toString();
    if (field < m_lastKeys.size())
        m_lastKeys[field] = text;
    else if (field == m_lastKeys.size() && field < kSharedKeys)
        m_lastKeys.append(text);
    return text;
}

QString LineParser::columnKey(qsizetype column)
{
    static const QStringList keys = [] {
        QStringList list;
        for (int i = 0; i < kSharedKeys; ++i)
            list.append(QStringLiteral("ch") + QString::number(i));
        return list;
    }();
    return column < keys.size() ? keys.at(column) : QStringLiteral("ch") + QString::number(column);
}

QVariant LineParser::autoNumber(QStringView text)
{
    // Plain spellings skip Qt's locale machinery; an integer too long for the plain path must still
    // be tried as an integer before it is read as a double.
    if (const std::optional<qlonglong> integer = PlainNumber::integer(text))
        return *integer;
    if (!PlainNumber::hasIntegerShape(text)) {
        if (const std::optional<double> real = PlainNumber::real(text))
            return *real;
    }
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok, 10);
    if (ok)
        return integer;
    const double real = text.toDouble(&ok);
    if (ok)
        return real;
    return text.toString();
}

} // namespace tmsl
