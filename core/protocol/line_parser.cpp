#include "core/protocol/line_parser.h"

#include "core/text/hex_digit.h"
#include "core/text/interned_text.h"
#include "core/text/plain_number.h"

#include <QVarLengthArray>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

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

constexpr bool isStrippedSpace(char16_t c)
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

// isStrippedSpace of the ASCII characters, by byte.
constexpr std::array<bool, 128> kStrippedAscii = [] {
    std::array<bool, 128> set{};
    for (char16_t c = 0; c < 128; ++c)
        set[c] = isStrippedSpace(c);
    return set;
}();

// stripped for ASCII text, whose characters are its bytes. Taken once or twice a field, where a
// call would cost more than the look at its ends.
Q_ALWAYS_INLINE QLatin1StringView stripped(QLatin1StringView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && kStrippedAscii[quint8(*begin)])
        ++begin;
    while (end > begin && kStrippedAscii[quint8(end[-1])])
        --end;
    return QLatin1StringView(begin, end);
}

// A QString equal to ASCII text, compared without Qt's general comparison.
Q_ALWAYS_INLINE bool equalsAscii(const QString &text, QLatin1StringView ascii)
{
    if (text.size() != ascii.size())
        return false;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const char *bytes = ascii.data();
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        if (units[i] != char16_t(quint8(bytes[i])))
            return false;
    }
    return true;
}

// variant = QVariant(number) for a variant made empty, in place: the same variant without a call
// into Qt for every field.
template <typename Number>
Q_ALWAYS_INLINE void setNumber(QVariant &variant, Number number)
{
    static_assert(std::is_same_v<Number, qlonglong> || std::is_same_v<Number, double>);
    QVariant::Private &made = variant.data_ptr();
    made.packedType = quintptr(QMetaType::fromType<Number>().iface()) >> 2;
    made.is_null = false;
    made.set(number);
}

// variant = kept for a variant made empty: a kept text (the usual kind) is copied in place, as
// QVariant's copy would copy it, without a call into Qt; any other value through QVariant.
Q_ALWAYS_INLINE void copyKept(QVariant &variant, const QVariant &kept)
{
    const QVariant::Private &from = kept.data_ptr();
    if (from.is_shared || from.is_null || from.packedType != quintptr(QMetaType::fromType<QString>().iface()) >> 2) {
        variant = kept;
        return;
    }
    QVariant::Private &made = variant.data_ptr();
    MessagePairs::copyTextTo(&made.data, *static_cast<const QString *>(from.storage()));
    made.packedType = from.packedType;
    made.is_null = false;
}

constexpr quint64 kLineEveryByte = 0x0101010101010101ULL;

// Whether the size bytes at a and b are equal: the few bytes of a key, compared where a call to
// memcmp would cost more.
Q_ALWAYS_INLINE bool sameBytes(const char *a, const char *b, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The bytes of word equal to the byte that pattern repeats, as the top bit of each; exact, since
// no sum carries into the next byte.
inline quint64 lineBytesEqual(quint64 word, quint64 pattern)
{
    constexpr quint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    const quint64 x = word ^ pattern;
    return ~(((x & low7) + low7) | x | low7);
}

bool isAsciiLine(QByteArrayView bytes)
{
    // Eight bytes at a time: a line is ASCII when no byte has its top bit.
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    quint64 high = 0;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        high |= word;
    }
    // The rest within the line's last word, read again from its start.
    if (at != end && bytes.size() >= 8) {
        quint64 word;
        std::memcpy(&word, end - 8, 8);
        high |= word;
        at = end;
    }
    for (; at != end; ++at)
        high |= quint8(*at);
    return (high & (kLineEveryByte * 0x80)) == 0;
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
    // The bytes of the last configuration's texts, kept per thread: the many links of a card are
    // made with equal configurations.
    struct Bytes {
        LineFrameConfig config;
        QByteArray terminator;
        QByteArray separator;
        QByteArray kvSeparator;
    };
    thread_local std::optional<Bytes> last;
    const auto same = [this](const LineFrameConfig &other) {
        return other.separator == m_config.separator && other.terminator == m_config.terminator
               && other.kvSeparator == m_config.kvSeparator && other.encoding == m_config.encoding;
    };
    const bool known = last && same(last->config);
    m_terminator = known ? last->terminator
                         : encodeText(m_config.terminator.isEmpty() ? QStringLiteral("\n") : m_config.terminator,
                                      m_config.encoding);
    // Blanks at the head of a line are dropped, so a terminator that starts with a blank and goes
    // on with other bytes would lose its head when it arrives after the value it ends.
    bool allBlank = true;
    for (const char byte : std::as_const(m_terminator))
        allBlank = allBlank && isLineBlank(byte);
    m_terminatorSplitsOnBlank = !allBlank && isLineBlank(std::as_const(m_terminator).front());
    m_asciiSeparators = isAscii(m_config.separator) && isAscii(m_config.kvSeparator);
    if (m_asciiSeparators) {
        m_asciiSeparator = known ? last->separator : m_config.separator.toLatin1();
        m_asciiKvSeparator = known ? last->kvSeparator : m_config.kvSeparator.toLatin1();
        if (!known)
            last = Bytes{m_config, m_terminator, m_asciiSeparator, m_asciiKvSeparator};
        const char kvFront = m_asciiKvSeparator.isEmpty() ? '\0' : std::as_const(m_asciiKvSeparator).front();
        m_kvByteInLine = m_asciiKvSeparator.size() == 1 && !isStrippedSpace(char16_t(kvFront))
                         && !m_asciiSeparator.contains(kvFront);
        m_byteFields = m_asciiSeparator.size() == 1 && (m_asciiKvSeparator.isEmpty() || m_kvByteInLine);
        const auto inNumber = [](char byte) {
            return (byte >= '0' && byte <= '9') || byte == '-' || byte == '+' || byte == '.' || byte == 'e' || byte == 'E';
        };
        m_columnScan = m_byteFields && !isStrippedSpace(char16_t(std::as_const(m_asciiSeparator).front()))
                       && !inNumber(std::as_const(m_asciiSeparator).front())
                       && (m_asciiKvSeparator.isEmpty() || !inNumber(std::as_const(m_asciiKvSeparator).front()));
    }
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
    // A stream keeps its line length, so the last call's count (with room for the few more a
    // chunk may hold) sizes the list once; a record takes at least a byte, so a short chunk does
    // not take a long list.
    records.reserve(std::min(m_lastRecordCount + (m_lastRecordCount + 3) / 4, m_buffer.size()));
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

        // A one-byte terminator (the usual kind) is looked for with memchr itself, once a line.
        qsizetype found = -1;
        if (terminatorSize == 1) {
            const qsizetype from = pos + m_scan.searched;
            const void *at = std::memchr(all.data() + from, m_terminator.front(), size_t(size - from));
            found = at ? static_cast<const char *>(at) - all.data() : -1;
        } else {
            found = all.indexOf(m_terminator, pos + m_scan.searched);
        }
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
        // Every encoding decodes ASCII bytes to the same characters, so such a line (the usual
        // kind) is cut and read from its bytes without a QString of the whole line.
        if (m_asciiSeparators && isAsciiLine(lineBytes)) {
            const QLatin1StringView trimmed = stripped(QLatin1StringView(lineBytes.data(), lineBytes.size()));
            if (!trimmed.isEmpty()) {
                // Built where it stays, so the record is not moved into the list.
                DecodedRecord &record = records.emplaceBack();
                parseAsciiRecord(trimmed, record.message);
                if (record.message.isEmpty())
                    records.removeLast();
                else
                    record.end = endOffset();
            }
            continue;
        }
        const QString text = decode(lineBytes, m_config.encoding);
        const QStringView trimmed = stripped(text);
        if (!trimmed.isEmpty())
            publish(parseRecord(trimmed, lineBytes));
    }
    m_buffer.remove(0, pos);
    m_lastRecordCount = records.size();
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
    keepKey(field, text);
    return text;
}

namespace {

// "ch0" ... "ch63", each in a row ended by zeros: static text, so the keys that point at it are
// copied and freed without touching a reference count (every record holds each of them).
constexpr qsizetype kColumnNameRow = 5;
using ColumnNames = std::array<std::array<char16_t, kColumnNameRow>, 64>;
constexpr ColumnNames kColumnNames = [] {
    ColumnNames names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto &name = names[i];
        name[0] = u'c';
        name[1] = u'h';
        if (i < 10) {
            name[2] = char16_t(u'0' + i);
        } else {
            name[2] = char16_t(u'0' + i / 10);
            name[3] = char16_t(u'0' + i % 10);
        }
    }
    return names;
}();

} // namespace

const QStringList &LineParser::columnKeys()
{
    static_assert(kSharedKeys == qsizetype(kColumnNames.size()));
    static const QStringList keys = [] {
        QStringList list;
        for (const auto &name : kColumnNames) {
            const qsizetype size = name[3] ? 4 : 3;
            list.append(QString::fromRawData(reinterpret_cast<const QChar *>(name.data()), size));
        }
        return list;
    }();
    return keys;
}

QString LineParser::columnKey(qsizetype column)
{
    const QStringList &keys = columnKeys();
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

void LineParser::parseAsciiRecord(QLatin1StringView text, Message &message) const
{
    // The steps of parseRecord on bytes. The text is trimmed, so a checked sentence starts at its
    // first byte and its "*" is the last one.
    const qsizetype length = text.size();
    const char *const bytes = text.data();
    if (length >= 4 && (bytes[0] == '$' || bytes[0] == '!') && bytes[length - 3] == '*'
        && hexDigitValue(char16_t(bytes[length - 2])) >= 0 && hexDigitValue(char16_t(bytes[length - 1])) >= 0) {
        const int stated = hexDigitValue(char16_t(bytes[length - 2])) * 16 + hexDigitValue(char16_t(bytes[length - 1]));
        quint8 checksum = 0;
        for (qsizetype i = 1; i < length - 3; ++i)
            checksum ^= quint8(bytes[i]);
        if (checksum != stated)
            return;
        text = text.sliced(1, length - 4);
    }
    if (m_byteFields) {
        if (m_columnScan && !m_lastLineKeyValue) {
            if (parseColumns(text, message))
                return;
            message = Message();
        }
        parseByteFields(text, message);
        return;
    }

    QVarLengthArray<QLatin1StringView, 16> parts;
    const QByteArrayView line(text.data(), text.size());
    const QByteArrayView separator(m_asciiSeparator);
    qsizetype from = 0;
    while (true) {
        const qsizetype found = separator.isEmpty() ? -1 : line.indexOf(separator, from);
        if (found < 0) {
            parts.append(stripped(text.sliced(from)));
            break;
        }
        parts.append(stripped(text.sliced(from, found - from)));
        from = found + separator.size();
    }

    const QByteArrayView kv(m_asciiKvSeparator);
    bool keyValue = false;
    if (m_kvByteInLine) {
        // A single byte that is neither a blank nor in the separator is in a part exactly when it
        // is in the line.
        keyValue = line.contains(kv.front());
    } else if (!kv.isEmpty()) {
        for (const QLatin1StringView part : parts)
            keyValue = keyValue || QByteArrayView(part.data(), part.size()).contains(kv);
    }
    message.reserve(parts.size());
    if (keyValue) {
        qsizetype field = 0;
        for (const QLatin1StringView part : parts) {
            const qsizetype at = QByteArrayView(part.data(), part.size()).indexOf(kv);
            if (at < 0)
                continue;
            bool shared = false;
            const QString key = sharedKey(field, stripped(part.first(at)), &shared);
            message.insert(key, sharedValue(field, stripped(part.sliced(at + kv.size()))));
            ++field;
        }
        return;
    }
    for (qsizetype i = 0; i < parts.size(); ++i)
        message.appendNew(columnKey(i), sharedValue(i, parts[i]));
}

void LineParser::parseByteFields(QLatin1StringView text, Message &message) const
{
    // One pass over the bytes finds the separators and the first key-value separator of each
    // field. The latter is no blank, so finding it before the field is stripped finds the same
    // one; nor is it part of the separator, so the line holds one exactly when a field does.
    struct Field {
        const char *begin;
        const char *end;
        const char *kv;
    };
    QVarLengthArray<Field, 16> fields;
    const char separator = m_asciiSeparator.front();
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    // Without a key-value separator the separator stands in, which the first test always takes.
    const char kv = m_asciiKvSeparator.isEmpty() ? separator : m_asciiKvSeparator.front();
    const char *fieldBegin = begin;
    const char *kvAt = nullptr;
    bool keyValue = false;
    const auto take = [&](const char *at) {
        if (*at == separator) {
            fields.append({fieldBegin, at, kvAt});
            fieldBegin = at + 1;
            kvAt = nullptr;
        } else if (!kvAt) {
            kvAt = at;
            keyValue = true;
        }
    };
    // Eight bytes at a time: a word holds few separators, so most bytes cost no step of their own.
    const char *at = begin;
    if constexpr (std::endian::native == std::endian::little) {
        const quint64 separators = kLineEveryByte * quint8(separator);
        const quint64 kvs = kLineEveryByte * quint8(kv);
        for (; end - at >= 8; at += 8) {
            quint64 word;
            std::memcpy(&word, at, 8);
            quint64 hits = lineBytesEqual(word, separators) | lineBytesEqual(word, kvs);
            while (hits) {
                take(at + (std::countr_zero(hits) >> 3));
                hits &= hits - 1;
            }
        }
        // The rest as the top bytes of the line's last word.
        if (at != end && end - begin >= 8) {
            const char *const last = end - 8;
            quint64 word;
            std::memcpy(&word, last, 8);
            quint64 hits = (lineBytesEqual(word, separators) | lineBytesEqual(word, kvs)) & (~quint64(0) << (8 * (at - last)));
            while (hits) {
                take(last + (std::countr_zero(hits) >> 3));
                hits &= hits - 1;
            }
            at = end;
        }
    }
    for (; at != end; ++at) {
        if (*at == separator || *at == kv)
            take(at);
    }
    fields.append({fieldBegin, end, kvAt});

    message.reserve(fields.size());
    m_lastLineKeyValue = keyValue;
    if (!keyValue) {
        // Column names are distinct by construction.
        const QStringList &names = *m_columnKeys;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            appendValue(message, i < names.size() ? names.at(i) : columnKey(i), i,
                        stripped(QLatin1StringView(fields[i].begin, fields[i].end)));
        }
        return;
    }
    // The same keys as the last line, which were distinct: the line takes them whole.
    if (const qsizetype runKeys = m_runKeyEnds.size()) {
        const char *const stored = m_runKeyBytes.constData();
        qsizetype count = 0;
        qsizetype from = 0;
        bool same = true;
        for (const Field &field : fields) {
            if (!field.kv)
                continue;
            if (count == runKeys) {
                same = false;
                break;
            }
            const QLatin1StringView key = stripped(QLatin1StringView(field.begin, field.kv));
            const qsizetype to = m_runKeyEnds[count];
            if (key.size() != to - from || !sameBytes(key.data(), stored + from, key.size())) {
                same = false;
                break;
            }
            from = to;
            ++count;
        }
        if (same && count == runKeys) {
            qsizetype index = 0;
            for (const Field &field : fields) {
                if (!field.kv)
                    continue;
                appendValue(message, m_lastKeys.at(index), index, stripped(QLatin1StringView(field.kv + 1, field.end)));
                ++index;
            }
            return;
        }
    }
    // While every key is the shared one of the last line and those were distinct, the keys need no
    // search; after the first other key insert searches as usual.
    bool knownDistinct = true;
    qsizetype index = 0;
    for (const Field &field : fields) {
        if (!field.kv)
            continue;
        bool shared = false;
        QString key = sharedKey(index, stripped(QLatin1StringView(field.begin, field.kv)), &shared);
        const QLatin1StringView value = stripped(QLatin1StringView(field.kv + 1, field.end));
        knownDistinct = knownDistinct && shared && sharedKeyIsDistinct(index);
        if (knownDistinct)
            appendValue(message, std::move(key), index, value);
        else
            message.insert(key, sharedValue(index, value));
        ++index;
    }
    // Every key was kept in its place (keepKey keeps the first kSharedKeys) and none replaced the
    // value of an earlier one: the next line may take them whole.
    m_runKeyBytes.clear();
    m_runKeyEnds.clear();
    if (index <= kSharedKeys && message.size() == index) {
        for (const Field &field : fields) {
            if (!field.kv)
                continue;
            const QLatin1StringView key = stripped(QLatin1StringView(field.begin, field.kv));
            m_runKeyBytes.append(key.data(), key.size());
            m_runKeyEnds.append(m_runKeyBytes.size());
        }
    }
}

bool LineParser::parseColumns(QLatin1StringView text, Message &message) const
{
    // Neither separator is a blank or a byte of a number, so a field's blanks and its number are
    // read up to the next separator without looking for it first; anything else in a field is
    // read as parseByteFields reads it, from its stripped text.
    const char separator = m_asciiSeparator.front();
    const bool hasKv = !m_asciiKvSeparator.isEmpty();
    const char kv = hasKv ? m_asciiKvSeparator.front() : separator;
    const QStringList &names = *m_columnKeys;
    const char *at = text.data();
    const char *const end = at + text.size();
    // A stream keeps its column count: past the fields a message holds in itself, one allocation.
    message.reserve(m_lastColumns);
    // Every blank is a control character or the space, so the usual field start needs no table.
    const auto skipBlanks = [end](const char *from) {
        while (from != end && quint8(*from) <= 0x20 && kStrippedAscii[quint8(*from)])
            ++from;
        return from;
    };
    for (qsizetype column = 0;; ++column) {
        const char *const fieldBegin = at;
        at = skipBlanks(at);
        const PlainNumber::Prefix number = PlainNumber::readPrefix(at, end);
        at = skipBlanks(number.stop);
        if ((at == end || *at == separator)
            && (number.kind == PlainNumber::Prefix::Integer || number.kind == PlainNumber::Prefix::Real)) {
            // What PlainNumber::number reads from the stripped field, which is at most 23 bytes.
            QVariant &value = column < names.size() && message.pairs.size() < MessageIndex::kLinearKeys
                                  ? message.pairs.appendKey(names.at(column))
                                  : (message.emplaceNew(columnKey(column)), message.pairs.last().second);
            if (number.kind == PlainNumber::Prefix::Integer)
                setNumber(value, number.integer);
            else
                setNumber(value, number.real);
        } else {
            // The bytes read so far are blanks and bytes of a number, neither separator among them.
            for (; at != end && *at != separator; ++at) {
                if (hasKv && *at == kv)
                    return false;
            }
            // A plain spelling readPrefix leaves to others is the whole field or none of it; any
            // other field is no plain number at all.
            appendColumnText(message, column, stripped(QLatin1StringView(fieldBegin, at)),
                             number.kind == PlainNumber::Prefix::LongReal);
        }
        if (at == end) {
            m_lastColumns = column + 1;
            return true;
        }
        ++at;
    }
}

// This and the key lookups below are inlined into the field loop, which takes them for every field.
Q_ALWAYS_INLINE void LineParser::appendValue(Message &message, const QString &key, qsizetype field,
                                             QLatin1StringView text) const
{
    if (const auto plain = PlainNumber::number(text)) {
        message.emplaceNew(key);
        QVariant &value = message.pairs.last().second;
        if (const qlonglong *integer = std::get_if<qlonglong>(&*plain))
            setNumber(value, *integer);
        else
            setNumber(value, *std::get_if<double>(&*plain));
        return;
    }
    appendOtherValue(message, key, field, text);
}

Q_ALWAYS_INLINE void LineParser::appendOtherValue(Message &message, const QString &key, qsizetype field,
                                                  QLatin1StringView text) const
{
    if (const QVariant *kept = keptValue(field, text)) {
        message.emplaceNew(key);
        copyKept(message.pairs.last().second, *kept);
    } else {
        message.emplaceNew(key, keepValue(field, text));
    }
}

Q_NEVER_INLINE void LineParser::appendColumnText(Message &message, qsizetype column, QLatin1StringView text,
                                                 bool mayBeNumber) const
{
    const QStringList &names = *m_columnKeys;
    QString farColumn;
    const QString &key = column < names.size() ? names.at(column) : (farColumn = columnKey(column));
    if (mayBeNumber)
        appendValue(message, key, column, text);
    else
        appendOtherValue(message, key, column, text);
}

Q_ALWAYS_INLINE bool LineParser::sharedKeyIsDistinct(qsizetype field) const
{
    // Called for the fields in order, so only the next one needs a look at those before it.
    if (field < m_distinctKeys)
        return true;
    if (field > m_distinctKeys)
        return false;
    for (qsizetype i = 0; i < field; ++i) {
        if (m_lastKeys.at(i) == m_lastKeys.at(field))
            return false;
    }
    ++m_distinctKeys;
    return true;
}

void LineParser::keepKey(qsizetype field, const QString &key) const
{
    // A changed key among those of the last line's run ends that run.
    if (field < m_runKeyEnds.size()) {
        m_runKeyBytes.clear();
        m_runKeyEnds.clear();
    }
    if (field < m_lastKeys.size())
        m_lastKeys[field] = key;
    else if (field == m_lastKeys.size() && field < kSharedKeys)
        m_lastKeys.append(key);
    else
        return;
    m_distinctKeys = std::min(m_distinctKeys, field);
}

Q_ALWAYS_INLINE QString LineParser::sharedKey(qsizetype field, QLatin1StringView key, bool *shared) const
{
    if (field < m_lastKeys.size() && equalsAscii(m_lastKeys.at(field), key)) {
        *shared = true;
        return m_lastKeys.at(field);
    }
    *shared = false;
    QString text = InternedText::latin1(key);
    keepKey(field, text);
    return text;
}

QVariant LineParser::sharedValue(qsizetype field, QLatin1StringView text) const
{
    if (const auto plain = PlainNumber::number(text))
        return std::visit([](auto number) { return QVariant(number); }, *plain);
    return sharedOtherValue(field, text);
}

QVariant LineParser::sharedOtherValue(qsizetype field, QLatin1StringView text) const
{
    if (const QVariant *kept = keptValue(field, text))
        return *kept;
    return keepValue(field, text);
}

Q_ALWAYS_INLINE const QVariant *LineParser::keptValue(qsizetype field, QLatin1StringView text) const
{
    // What is left is mostly a state word that the device repeats line after line: the records
    // share one copy of it, as they share their keys.
    // A place not filled yet holds an invalid value, never a match.
    // isValid, read from the variant itself: the call would be Qt's, once a field.
    if (field >= m_lastValues.size())
        return nullptr;
    SharedValue &kept = m_lastValues[field];
    if (kept.value.data_ptr().packedType == 0 || !equalsAscii(kept.text, text))
        return nullptr;
    if (Q_UNLIKELY(kept.repeats < kRepeatsBeforeStored) && ++kept.repeats == kRepeatsBeforeStored)
        storeKeptText(kept, text);
    return &kept.value;
}

void LineParser::storeKeptText(SharedValue &kept, QLatin1StringView text) const
{
    // A text taken so often in a row is a state word; one that changes sooner (a clock, a serial
    // number) stays an ordinary copy and leaves the store's room to the texts that repeat.
    if (kept.value.metaType().id() != QMetaType::QString)
        return;
    QString stored = InternedText::latin1(text, InternedText::Pool::Values);
    if (stored.data_ptr().d_ptr())
        return; // past the store's budget
    kept.text = stored;
    kept.value = QVariant(stored);
}

QVariant LineParser::keepValue(qsizetype field, QLatin1StringView text) const
{
    // Only texts that are no plain number come here.
    QVariant value = otherAutoNumber(text);
    if (field < kSharedKeys) {
        if (field >= m_lastValues.size())
            m_lastValues.resize(field + 1);
        m_lastValues[field] = {value.metaType().id() == QMetaType::QString ? value.toString() : QString(text), value};
    }
    return value;
}

QVariant LineParser::autoNumber(QLatin1StringView asciiText)
{
    if (const auto plain = PlainNumber::number(asciiText))
        return std::visit([](auto number) { return QVariant(number); }, *plain);
    return otherAutoNumber(asciiText);
}

QVariant LineParser::otherAutoNumber(QLatin1StringView asciiText)
{
    // Every spelling Qt reads as a number holds a digit, or is a NaN or infinity text and so
    // holds an "n": a text with neither is a text without asking Qt.
    bool mayBeNumber = false;
    for (const char c : asciiText)
        mayBeNumber = mayBeNumber || (c >= '0' && c <= '9') || c == 'n' || c == 'N';
    const QString text(asciiText);
    return mayBeNumber ? autoNumber(QStringView(text)) : QVariant(text);
}

} // namespace tmsl
