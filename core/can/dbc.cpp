/*
 * Reads a DBC text into a CanDatabase and answers look-ups in it by identifier and by name.
 * Dbc::load fetches the bytes and Dbc::parse drives a Reader in a fixed order: run collects
 * messages, signals and attribute statements, applyAttributes settles formats, start values and
 * value tables from them, and CanDatabase::index builds the look-up tables last. Because
 * statements are only gathered during the pass, they may stand before or after the messages they
 * speak of. A message or signal line that can't be used is normally dropped and reading goes on;
 * an over-long standard frame, a text without messages or a failed read gives no database.
 */
#include "core/can/dbc.h"

#include "core/can/signal_body.h"
#include "core/protocol/line_parser.h"
#include "core/text/plain_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace tmsl {

namespace {

constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;
// The most a J1939 multi-packet transfer carries: 255 packets of 7 bytes.
constexpr int kMaxMessageLength = 1785;
constexpr quint32 kPseudoMessage = 0xC0000000u;

// One value of a statement. Whether it was quoted matters later: attributeName takes a bare 3 as
// an index but a quoted "3" as a name.
struct Token {
    QString text;
    bool quoted = false;
};

struct AttributeDef {
    QStringList enumValues;
    std::optional<Token> defaultValue;
};

// A signal by message number and name; the name is a view into the reader's text or its kept
// copies, so that a statement's key needs no string of its own.
using SignalKey = QPair<quint32, QStringView>;

// The attributes that decide anything; values and definitions of others have no effect, so
// they are not kept.
enum DbcAttribute { DbcCycleTime, DbcFrameFormat, DbcProtocolType, DbcSignalType, DbcStartValue, DbcAttributeCount };

// The values one object was given, by attribute.
using AttributeValues = std::array<std::optional<Token>, DbcAttributeCount>;

// What the statements after the messages say about one signal: one entry per signal, so that
// applying them takes one look-up.
struct DbcSignalStatements {
    AttributeValues values;
    QMap<qint64, QString> valueTable;
    int valueType = 0;
};

// Matches what follows BO_: number, name, length and an optional sender. Anything after these is
// ignored, and the sender is not used by messageLine.
const QRegularExpression &messagePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d+)\s+([A-Za-z_][A-Za-z0-9_]*)\s*:\s*(\d+)\s*(\S*))"));
    return pattern;
}

const QRegularExpression &keywordLine()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*[A-Za-z_][A-Za-z0-9_]*\s*$)"));
    return pattern;
}

// Equal texts, compared in line: keywords and signal names are short, so a call would cost more
// than comparing.
bool dbcSameWord(QStringView text, QStringView word)
{
    return text.size() == word.size() && std::equal(text.utf16(), text.utf16() + text.size(), word.utf16());
}

// Compared in place: a set of strings would ask for a string of every keyword read.
bool isDbcStatementKeyword(QStringView keyword)
{
    // These statements run to a semicolon and may span lines. A keyword that is absent here, other
    // than BO_, SG_ and NS_, costs just its own line, so a multi-line statement left out of the
    // list would have its later lines read as new statements.
    static constexpr QStringView keywords[] = {
        u"BA_", u"VAL_", u"CM_", u"BA_DEF_", u"BA_DEF_DEF_", u"VAL_TABLE_", u"SIG_VALTYPE_", u"BO_TX_BU_", u"EV_",
        u"ENVVAR_DATA_", u"SGTYPE_", u"SGTYPE_VAL_", u"SIG_GROUP_", u"SIG_TYPE_REF_", u"BA_DEF_SGTYPE_", u"BA_SGTYPE_",
        u"BA_DEF_REL_", u"BA_REL_", u"BA_DEF_DEF_REL_", u"BU_SG_REL_", u"BU_EV_REL_", u"BU_BO_REL_", u"SG_MUL_VAL_",
        u"CAT_DEF_", u"CAT_", u"FILTER", u"EV_DATA_"};
    for (const QStringView known : keywords) {
        if (dbcSameWord(keyword, known))
            return true;
    }
    return false;
}

bool isDbcIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    return c.isLetterOrNumber();
}

// A decimal integer that fits unsigned 32 bits, digits only.
std::optional<quint32> readNumber(QStringView text)
{
    // Ten digits are enough for 4294967295 and can't overflow the 64-bit sum; the exact limit is
    // tested after the loop. Longer spellings with leading zeros are refused.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return quint32(value);
}

QString decodeDbcText(const QByteArray &bytes)
{
    // Stateful, so an incomplete sequence at the very end stays behind and is dropped; the
    // default flags skip a leading byte-order mark.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // A single invalid sequence sends the whole text, not just the affected part, through the GBK
    // reading.
    return LineParser::decode(bytes, u"gbk");
}

// A token of a statement body: a view into the text, or into the unescaped copy of a quoted
// string with backslashes. Only values that are kept become Tokens.
struct Piece {
    QStringView text;
    bool quoted = false;
    // The view points into a copy, which lives only as long as the statement.
    bool escaped = false;

    // Text from the file is shared, not copied: tokens live no longer than the reader's text.
    Token token() const
    {
        if (escaped)
            return Token{text.toString(), quoted};
        // fromRawData leaves the characters where they are, so such a string must not get into the
        // database, which outlives the reader.
        return Token{QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size()), quoted};
    }
};

// Into pieces and the unescaped copies they point to, both emptied first: the reader hands the
// same lists to every statement, so their room is allocated once per file.
void tokenize(QStringView body, std::vector<Piece> &pieces, QStringList &unescaped)
{
    pieces.clear();
    unescaped.clear();
    const char16_t *const s = body.utf16();
    const qsizetype size = body.size();
    const auto isSpace = [](char16_t c) { return c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : QChar(c).isSpace(); };
    const auto view = [s](qsizetype from, qsizetype to) { return QStringView(s + from, to - from); };
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = s[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (c == u'"') {
            QString copy;
            bool escaped = false;
            const qsizetype start = ++i;
            while (i < size) {
                const char16_t inner = s[i];
                // A backslash keeps the next character literally, whatever it is, so "a\"b"
                // becomes a"b. Copying starts at the first backslash, with the part read so far;
                // strings without one stay plain views.
                if (inner == u'\\') {
                    if (!escaped) {
                        escaped = true;
                        copy = view(start, i).toString();
                    }
                    copy += QChar(i + 1 < size ? s[i + 1] : inner);
                    i += 2;
                    continue;
                }
                if (inner == u'"')
                    break;
                if (escaped)
                    copy += QChar(inner);
                ++i;
            }
            if (escaped) {
                // The view refers to the string's character data, which stays in place when the
                // list grows and moves its elements, so earlier pieces remain valid.
                unescaped.append(std::move(copy));
                pieces.push_back(Piece{unescaped.constLast(), true, true});
            } else {
                pieces.push_back(Piece{view(start, std::min(i, size)), true, false});
            }
            // Steps over the closing quote. An unclosed string leaves i at the end, and a final
            // backslash leaves it one beyond, so the position is clamped.
            i = std::min(i + 1, size);
            continue;
        }
        // Commas and colons are pieces of their own even without spaces around them, and handle
        // counts on that: "256 Speed:1" gives the four pieces 256, Speed, a colon and 1.
        if (c == u',' || c == u':') {
            pieces.push_back(Piece{view(i, i + 1), false, false});
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < size) {
            const char16_t w = s[i];
            if (isSpace(w) || w == u'"' || w == u',' || w == u':')
                break;
            ++i;
        }
        pieces.push_back(Piece{view(start, i), false, false});
    }
}

// A value-table key written as plain digits: what toLongLong gives for it, without the locale
// machinery. None for every other spelling.
std::optional<qint64> dbcPlainInteger(QStringView text)
{
    const qsizetype size = text.size();
    const qsizetype first = size > 0 && text[0] == u'-' ? 1 : 0;
    // Refuses an empty text and a lone minus sign. Eighteen digits always fit in qint64, so the
    // loop needs no overflow test; longer numbers go to the caller's slower reading.
    if (size == first || size - first > 18)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return first ? -value : value;
}

// The attribute of this name, or -1 when it is none of the used ones.
int usedAttribute(QStringView name)
{
    // The order must follow DbcAttribute, because the position found here is used as the index
    // into AttributeValues and m_definitions.
    static constexpr QStringView names[DbcAttributeCount] = {u"GenMsgCycleTime", u"VFrameFormat", u"ProtocolType",
                                                             u"SigType", u"GenSigStartValue"};
    for (int attribute = 0; attribute < DbcAttributeCount; ++attribute) {
        if (dbcSameWord(name, names[attribute]))
            return attribute;
    }
    return -1;
}

// Reads one file. Kept per parse; nothing survives it.
class Reader {
public:
    explicit Reader(QString text) : m_text(std::move(text)) {}

    bool run(QString *error);
    void applyAttributes();
    // Moves the database out, so it has to come after applyAttributes and hasMessages.
    CanDatabase take() { return std::move(m_database); }
    bool hasMessages() const { return !m_database.messages.isEmpty(); }

private:
    QStringView restOfLine();
    void skipSpace();
    void warn(int line, const QString &reason);
    bool messageLine(int line, QStringView rest, QString *error);
    void signalLine(int line, QStringView rest);
    void newSymbols();
    void semicolonStatement(QStringView keyword);
    void handle(QStringView keyword, const std::vector<Piece> &tokens);
    SignalKey signalKey(quint32 number, const Piece &name);
    QString valueText(const Piece &piece);

    std::optional<Token> attribute(const AttributeValues *values, DbcAttribute attribute) const;
    QString attributeName(const std::optional<Token> &token, const QStringList &enumNames,
                          const QHash<int, QString> &fallback) const;

    // Pieces, signal keys and raw tokens all point into this text, so it must stay unchanged for
    // as long as the reader is in use.
    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    CanDatabase m_database;

    // Position of the message that SG_ lines belong to; empty after a message line that was not
    // accepted. A position rather than a pointer, because appending messages may move them.
    std::optional<qsizetype> m_current;
    QHash<quint32, qsizetype> m_acceptedNumbers;
    // The numbers as written, including the extended flag in bit 31, in step with
    // m_database.messages. Statements name messages by this number, not by the masked identifier.
    QList<quint32> m_rawNumbers;
    QSet<qsizetype> m_multiplexWarned;
    std::array<AttributeDef, DbcAttributeCount> m_definitions;
    AttributeValues m_networkValues;
    QHash<quint32, AttributeValues> m_messageValues;
    QHash<SignalKey, DbcSignalStatements> m_signalStatements;
    // The pieces of the statement being handled.
    std::vector<Piece> m_pieces;
    // Signals accepted so far, used to size m_signalStatements at its first entry.
    qsizetype m_signalCount = 0;
    QStringList m_unescaped;
    // Unescaped signal names of statements, kept for the keys that view them.
    QStringList m_keptNames;
    // Value-table texts met so far: repeated texts share one string.
    QHash<QStringView, QString> m_valueTexts;
    SignalBody::UnitTable m_units;
};

// Returns the text up to the line feed and moves to the next line, counting it. The last line may
// lack a line feed; then the position goes to the end and the count stays.
QStringView Reader::restOfLine()
{
    const qsizetype start = m_pos;
    const qsizetype lineFeed = m_text.indexOf(QLatin1Char('\n'), start);
    if (lineFeed < 0) {
        m_pos = m_text.size();
        return QStringView(m_text).mid(start);
    }
    m_pos = lineFeed + 1;
    ++m_line;
    return QStringView(m_text).mid(start, lineFeed - start);
}

void Reader::skipSpace()
{
    const QChar *data = m_text.constData();
    const qsizetype size = m_text.size();
    while (m_pos < size && data[m_pos].isSpace()) {
        if (data[m_pos] == u'\n')
            ++m_line;
        ++m_pos;
    }
}

void Reader::warn(int line, const QString &reason)
{
    m_database.warnings.append(translated("DBC 第 %1 行: %2，已跳过").arg(QString::number(line), reason));
}

bool Reader::run(QString *error)
{
    const QChar *data = m_text.constData();
    const qsizetype size = m_text.size();
    while (true) {
        skipSpace();
        if (m_pos >= size)
            break;
        // Taken before restOfLine or semicolonStatement advances m_line, so that a warning names
        // the line on which the statement starts.
        const int line = m_line;
        const qsizetype start = m_pos;
        while (m_pos < size && isDbcIdentifierChar(data[m_pos]))
            ++m_pos;
        const QStringView keyword = QStringView(m_text).mid(start, m_pos - start);
        if (dbcSameWord(keyword, u"BO_")) {
            if (!messageLine(line, restOfLine(), error))
                return false;
        } else if (dbcSameWord(keyword, u"SG_")) {
            signalLine(line, restOfLine());
        } else if (dbcSameWord(keyword, u"NS_")) {
            restOfLine();
            newSymbols();
        } else if (isDbcStatementKeyword(keyword)) {
            semicolonStatement(keyword);
        } else {
            // Also reached with an empty keyword, when the line starts with some other character.
            // Dropping the line guarantees that the loop moves on.
            restOfLine();
        }
    }
    return true;
}

bool Reader::messageLine(int line, QStringView rest, QString *error)
{
    // Cleared before any test, so every early return below also drops the SG_ lines that follow
    // instead of adding them to the previous message.
    m_current.reset();
    const QRegularExpressionMatch match = messagePattern().match(rest);
    std::optional<quint32> number;
    bool lengthOk = false;
    int length = 0;
    if (match.hasMatch()) {
        number = readNumber(match.capturedView(1));
        length = match.capturedView(3).toInt(&lengthOk);
    }
    if (!number || !lengthOk || length < 0 || length > kMaxMessageLength) {
        warn(line, translated("报文格式错误"));
        return true;
    }
    // A placeholder for signals without a message: skipped without a warning, and its signals with
    // it.
    if (*number == kPseudoMessage)
        return true;
    CanMessageDef message;
    message.name = match.captured(2);
    // Bit 31 marks a 29-bit identifier. 2364540158 is 0x8CF004FE, which becomes the extended
    // identifier 0x0CF004FE.
    message.id = CanId{*number & 0x1FFFFFFFu, (*number & 0x80000000u) != 0};
    message.length = length;
    if (!message.id.extended) {
        // This ends the whole parse instead of skipping the message. A length above 64 makes
        // applyAttributes choose J1939, and that works with 29-bit identifiers only.
        if (length > 64) {
            if (error)
                *error = translated("DBC 报文 %1 超过 64 字节，必须使用 29 位扩展帧 ID").arg(quotedInput(message.name));
            return false;
        }
        // A standard identifier has 11 bits: 2047 passes, 2048 sets bit 11 and is skipped with a
        // warning.
        if ((*number & 0x1FFFF800u) != 0) {
            warn(line, translated("报文 %1 的 ID 无效或重复").arg(quotedInput(message.name)));
            return true;
        }
    }
    // Compared by the number as written, so a standard and an extended message with the same
    // identifier value can both exist. Of two equal numbers the first is kept.
    if (m_acceptedNumbers.contains(*number)) {
        warn(line, translated("报文 %1 的 ID 无效或重复").arg(quotedInput(message.name)));
        return true;
    }
    const qsizetype position = m_database.messages.size();
    m_database.messages.append(std::move(message));
    m_acceptedNumbers.insert(*number, position);
    m_rawNumbers.append(*number);
    m_current = position;
    return true;
}

void Reader::signalLine(int line, QStringView rest)
{
    if (!m_current)
        return;
    CanSignalDef signal;
    bool multiplexed = false;
    QString problem;
    if (!SignalBody::readDbcSignal(rest, signal, multiplexed, &problem, m_units)) {
        warn(line, problem);
        return;
    }
    CanMessageDef &message = m_database.messages[*m_current];
    // The message stays usable with its other signals; only the multiplexed ones are left out,
    // with one warning per message however many there are.
    if (multiplexed) {
        if (!m_multiplexWarned.contains(*m_current)) {
            m_multiplexWarned.insert(*m_current);
            warn(line, translated("报文 %1 的多路复用信号不支持").arg(quotedInput(message.name)));
        }
        return;
    }
    // The first signal of a name wins. Statements address signals by message number and name, so
    // two equal names could not be told apart later.
    for (const CanSignalDef &existing : std::as_const(message.signalDefs)) {
        if (dbcSameWord(existing.name, signal.name)) {
            warn(line, translated("报文 %1 的信号 %2 重复").arg(quotedInput(message.name), quotedInput(signal.name)));
            return;
        }
    }
    message.signalDefs.append(std::move(signal));
    ++m_signalCount;
}

// Skips the bare keywords listed under NS_. Read by run instead, a lone CM_ or BA_ would count as
// a statement and swallow everything up to the next semicolon. Blank lines are passed over, and
// the first line that is more than one word, such as "BS_:", is left unread for run.
void Reader::newSymbols()
{
    const qsizetype size = m_text.size();
    while (m_pos < size) {
        qsizetype lineFeed = m_text.indexOf(QLatin1Char('\n'), m_pos);
        if (lineFeed < 0)
            lineFeed = size;
        const QStringView trimmed = QStringView(m_text).mid(m_pos, lineFeed - m_pos).trimmed();
        if (!trimmed.isEmpty() && !keywordLine().match(trimmed).hasMatch())
            return;
        if (trimmed == u"BS_" || trimmed == u"BU_" || trimmed == u"BO_")
            return;
        restOfLine();
    }
}

void Reader::semicolonStatement(QStringView keyword)
{
    const QChar *data = m_text.constData();
    const qsizetype size = m_text.size();
    const qsizetype start = m_pos;
    // A semicolon inside quotes belongs to the text, so a comment such as "on; off" does not end
    // its statement.
    bool quoted = false;
    while (m_pos < size) {
        const QChar c = data[m_pos];
        if (c == u'\n')
            ++m_line;
        if (quoted) {
            // Steps over the escaped character so that \" does not close the string, by the same
            // rule as tokenize. A line feed skipped this way still has to be counted.
            if (c == u'\\' && m_pos + 1 < size) {
                ++m_pos;
                if (data[m_pos] == u'\n')
                    ++m_line;
            } else if (c == u'"') {
                quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            break;
        }
        ++m_pos;
    }
    const QStringView body = QStringView(m_text).mid(start, m_pos - start);
    if (m_pos < size)
        ++m_pos;
    // The other statements, comments among them, needed reading only to find where they end.
    if (dbcSameWord(keyword, u"BA_DEF_") || dbcSameWord(keyword, u"BA_DEF_DEF_") || dbcSameWord(keyword, u"BA_")
        || dbcSameWord(keyword, u"VAL_") || dbcSameWord(keyword, u"SIG_VALTYPE_")) {
        tokenize(body, m_pieces, m_unescaped);
        handle(keyword, m_pieces);
    }
}

void Reader::handle(QStringView keyword, const std::vector<Piece> &tokens)
{
    const qsizetype count = qsizetype(tokens.size());
    if (count == 0)
        return;
    if (dbcSameWord(keyword, u"BA_DEF_")) {
        // The object type before the name is optional: BO_ "GenMsgCycleTime" INT has the name at
        // 1, while "ProtocolType" STRING has it at 0.
        const qsizetype k = tokens.at(0).quoted ? 0 : 1;
        if (count <= k || !tokens.at(k).quoted)
            return;
        const int name = usedAttribute(tokens.at(k).text);
        if (name < 0)
            return;
        AttributeDef &definition = m_definitions[name];
        if (k + 2 < count && dbcSameWord(tokens.at(k + 1).text, u"ENUM")) {
            // Only quoted pieces are names; this passes over the commas between them, so that a
            // name's place in the list equals the index a value refers to.
            for (qsizetype i = k + 2; i < count; ++i) {
                if (tokens.at(i).quoted)
                    definition.enumValues.append(tokens.at(i).text.toString());
            }
        }
        return;
    }
    if (dbcSameWord(keyword, u"BA_DEF_DEF_")) {
        if (count < 2 || !tokens.at(0).quoted)
            return;
        if (const int name = usedAttribute(tokens.at(0).text); name >= 0)
            m_definitions[name].defaultValue = tokens.at(1).token();
        return;
    }
    if (dbcSameWord(keyword, u"BA_")) {
        const int name = tokens.at(0).quoted ? usedAttribute(tokens.at(0).text) : -1;
        if (name < 0)
            return;
        // The number of pieces tells whom the value is for: "ProtocolType" "J1939" is for the
        // network, "GenMsgCycleTime" BO_ 256 100 for a message, "GenSigStartValue" SG_ 256 Speed 5
        // for a signal. Values for other object types are ignored, and a repeated statement
        // replaces the earlier value.
        if (count == 2) {
            m_networkValues[name] = tokens.at(1).token();
        } else if (count >= 4 && dbcSameWord(tokens.at(1).text, u"BO_")) {
            if (const auto number = readNumber(tokens.at(2).text))
                m_messageValues[*number][name] = tokens.at(3).token();
        } else if (count >= 5 && dbcSameWord(tokens.at(1).text, u"SG_")) {
            if (const auto number = readNumber(tokens.at(2).text))
                m_signalStatements[signalKey(*number, tokens.at(3))].values[name] = tokens.at(4).token();
        }
        return;
    }
    // Both remaining statements start with a message number. A VAL_ that starts with a name
    // instead is dropped here.
    const auto number = readNumber(tokens.at(0).text);
    if (!number)
        return;
    if (dbcSameWord(keyword, u"VAL_")) {
        if (count < 2)
            return;
        QMap<qint64, QString> &table = m_signalStatements[signalKey(*number, tokens.at(1))].valueTable;
        // i stands on the text and i - 1 on its key. For 256 Gear 0 "Park" 1 "Drive", i = 3 pairs
        // 0 with Park and i = 5 pairs 1 with Drive; a last key without a text is never reached.
        for (qsizetype i = 3; i < count; i += 2) {
            const QStringView keyText = tokens.at(i - 1).text;
            bool ok = true;
            qint64 value = 0;
            if (const std::optional<qint64> plain = dbcPlainInteger(keyText)) {
                value = *plain;
            } else {
                // Keys above the signed range are read as unsigned and keep their 64 bits, so
                // 18446744073709551615 becomes -1.
                value = keyText.toLongLong(&ok, 10);
                if (!ok)
                    value = qint64(keyText.toULongLong(&ok, 10));
            }
            if (ok && tokens.at(i).quoted)
                table.insert(value, valueText(tokens.at(i)));
        }
        return;
    }
    // The type is the last piece, after the colon. Unreadable text gives 0, which applyAttributes
    // treats as no change of type.
    if (dbcSameWord(keyword, u"SIG_VALTYPE_") && count >= 4)
        m_signalStatements[signalKey(*number, tokens.at(1))].valueType = tokens.back().text.toInt();
}

SignalKey Reader::signalKey(quint32 number, const Piece &name)
{
    // Statements mostly speak of signals read before: room for them all spares the rehashing.
    if (m_signalStatements.isEmpty())
        m_signalStatements.reserve(m_signalCount);
    // Keys compare by characters, not by address, so every mention of a signal reaches the same
    // entry, and so does the signal's own name in applyAttributes.
    if (!name.escaped)
        return SignalKey(number, name.text);
    // The unescaped list is emptied by the next statement, so the key needs a copy that lasts as
    // long as the map.
    m_keptNames.append(name.text.toString());
    return SignalKey(number, m_keptNames.constLast());
}

QString Reader::valueText(const Piece &piece)
{
    // An escaped piece can't become a key of m_valueTexts, because its view ends with the
    // statement.
    if (piece.escaped || piece.text.isEmpty())
        return piece.text.toString();
    const auto known = m_valueTexts.constFind(piece.text);
    return known != m_valueTexts.constEnd() ? *known : *m_valueTexts.insert(piece.text, piece.text.toString());
}

// QString::toDouble, with plain spellings read without the locale machinery.
double dbcAttributeReal(const QString &text, bool *ok)
{
    if (const std::optional<double> plain = PlainNumber::real(text)) {
        *ok = true;
        return *plain;
    }
    return text.toDouble(ok);
}

// The object's own value, else the definition's default. values is null for an object without any.
std::optional<Token> Reader::attribute(const AttributeValues *values, DbcAttribute attribute) const
{
    if (values && (*values)[attribute])
        return (*values)[attribute];
    return m_definitions[attribute].defaultValue;
}

QString Reader::attributeName(const std::optional<Token> &token, const QStringList &enumNames,
                              const QHash<int, QString> &fallback) const
{
    if (!token)
        return {};
    bool isInt = false;
    const int index = token->text.toInt(&isInt, 10);
    // A quoted value or one that is not a number already is the name; only bare numbers are looked
    // up as an index.
    if (token->quoted || !isInt)
        return token->text;
    const bool inList = index >= 0 && index < enumNames.size();
    // An empty or "reserved" entry gives way to the fallback table: index 14 listed as "reserved"
    // still yields StandardCAN_FD. An index that the fallback doesn't know either returns the
    // list's own entry, or an empty name when it is outside the list.
    if (inList && !enumNames.at(index).isEmpty()
        && enumNames.at(index).compare(QLatin1String("reserved"), Qt::CaseInsensitive) != 0)
        return enumNames.at(index);
    const auto named = fallback.constFind(index);
    if (named != fallback.constEnd())
        return *named;
    return inList ? enumNames.at(index) : QString();
}

// Runs once, after the whole text has been read, because definitions, defaults and values may come
// in any order. An object's own value goes before the default, and a message's own protocol before
// the network's.
void Reader::applyAttributes()
{
    static const QHash<int, QString> frameFormats = {{0, QStringLiteral("StandardCAN")},
                                                     {1, QStringLiteral("ExtendedCAN")},
                                                     {3, QStringLiteral("J1939PG")},
                                                     {14, QStringLiteral("StandardCAN_FD")},
                                                     {15, QStringLiteral("ExtendedCAN_FD")}};
    static const QHash<int, QString> signalTypes = {{8, QStringLiteral("ASCII")}};
    const QStringList frameFormatNames = m_definitions[DbcFrameFormat].enumValues;
    const QStringList signalTypeNames = m_definitions[DbcSignalType].enumValues;
    const std::optional<Token> networkProtocol = attribute(&m_networkValues, DbcProtocolType);

    for (qsizetype p = 0; p < m_database.messages.size(); ++p) {
        CanMessageDef &message = m_database.messages[p];
        const quint32 number = m_rawNumbers.at(p);
        const auto ownValues = m_messageValues.constFind(number);
        // A pointer into the hash, which holds because nothing is inserted into it during this
        // loop. Null means that the message has no values of its own.
        const AttributeValues *values = ownValues != m_messageValues.constEnd() ? &*ownValues : nullptr;

        if (const auto cycle = attribute(values, DbcCycleTime)) {
            bool ok = false;
            const double milliseconds = std::trunc(dbcAttributeReal(cycle->text, &ok));
            // Fractions are cut off before the range test, so 100.7 gives 100. Unreadable,
            // negative or too large values give 0, no cycle.
            message.cycleMs = ok && milliseconds >= 0 && milliseconds <= INT_MAX ? int(milliseconds) : 0;
        }
        const QString formatName =
            attributeName(attribute(values, DbcFrameFormat), frameFormatNames, frameFormats);
        QString protocol;
        if (values && (*values)[DbcProtocolType])
            protocol = (*values)[DbcProtocolType]->text;
        else if (networkProtocol)
            protocol = networkProtocol->text;
        // Only a format given to this message itself counts as explicit. A mere default of
        // StandardCAN must not stop the length rule in the last branch, which makes a 12-byte
        // message CAN FD.
        const bool explicitClassic = values && (*values)[DbcFrameFormat]
            && (formatName == u"StandardCAN" || formatName == u"ExtendedCAN");
        // The order is the precedence: an FD format wins even in a J1939 network, and J1939 wins
        // over an explicit classic format. Each branch sets both flags, so fd and j1939 are never
        // true together.
        if (formatName.endsWith(QLatin1String("_FD"), Qt::CaseInsensitive)) {
            message.fd = true;
            message.j1939 = false;
        } else if (formatName.contains(QLatin1String("J1939"), Qt::CaseInsensitive)
                   || protocol.compare(QLatin1String("J1939"), Qt::CaseInsensitive) == 0 || message.length > 64) {
            message.j1939 = true;
            message.fd = false;
        } else if (explicitClassic) {
            message.fd = false;
            message.j1939 = false;
        } else {
            message.fd = message.length > 8;
            message.j1939 = false;
        }

        // No step in the loop header: after removeAt the next signal already stands at i, so only
        // the paths that keep the signal advance.
        for (qsizetype i = 0; i < message.signalDefs.size();) {
            CanSignalDef &signal = message.signalDefs[i];
            const SignalKey key(number, signal.name);
            const auto own = m_signalStatements.isEmpty() ? m_signalStatements.constEnd() : m_signalStatements.constFind(key);
            const DbcSignalStatements *statements = own != m_signalStatements.constEnd() ? &*own : nullptr;
            const AttributeValues *signalValues = statements ? &statements->values : nullptr;
            const QString typeName = attributeName(attribute(signalValues, DbcSignalType), signalTypeNames, signalTypes);
            if (typeName.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
                signal.valueType = CanSignalDef::ValueType::Ascii;
            // A text signal takes no value table, start value or float type. It is validated again
            // because its type may just have changed, and one that fails is removed with a
            // warning.
            if (signal.valueType == CanSignalDef::ValueType::Ascii) {
                signal.isSigned = false;
                QString problem;
                if (!signal.validate(&problem)) {
                    m_database.warnings.append(problem);
                    message.signalDefs.removeAt(i);
                    continue;
                }
                ++i;
                continue;
            }
            if (statements)
                signal.valueTable = statements->valueTable;
            if (const auto start = attribute(signalValues, DbcStartValue)) {
                bool ok = false;
                const double value = dbcAttributeReal(start->text, &ok);
                if (ok)
                    signal.startValue = value;
            }
            const int valueType = statements ? statements->valueType : 0;
            // 1 is float and 2 is double. The change is tried on a copy, so a signal whose layout
            // doesn't suit the type stays as it was, with a warning, instead of being removed. The
            // copy is made after the table and start value are set and carries them along.
            if (valueType == 1 || valueType == 2) {
                CanSignalDef typed = signal;
                typed.valueType = valueType == 1 ? CanSignalDef::ValueType::Float : CanSignalDef::ValueType::Double;
                QString problem;
                if (typed.validate(&problem))
                    signal = std::move(typed);
                else
                    m_database.warnings.append(problem);
            }
            ++i;
        }
    }
}

} // namespace

// The tables hold positions in messages, so this must run again after messages are added, removed
// or reordered. When two messages share a name, the later one is found by it.
void CanDatabase::index()
{
    idIndex.clear();
    nameIndex.clear();
    pgnIndex = J1939::IdIndex();
    idIndex.reserve(messages.size());
    nameIndex.reserve(messages.size());
    for (qsizetype p = 0; p < messages.size(); ++p) {
        const CanMessageDef &message = messages.at(p);
        idIndex.insert(canIdKey(message.id), p);
        nameIndex.insert(message.name, p);
        if (message.id.extended)
            pgnIndex.add(message.id.value);
    }
}

// The pointer leads into messages and is valid only while that list stays unchanged; null means
// not found.
const CanMessageDef *CanDatabase::findExact(const CanId &id) const
{
    const auto it = idIndex.constFind(canIdKey(id));
    return it == idIndex.constEnd() ? nullptr : &messages.at(*it);
}

const CanMessageDef *CanDatabase::find(const CanId &id) const
{
    if (!id.extended)
        return findExact(id);
    // An extended identifier may differ from the defined one and still belong to it, so the J1939
    // index is asked first; without a match the identifier itself is looked up.
    const auto mapped = pgnIndex.find(id.value);
    return findExact(CanId{mapped.value_or(id.value), true});
}

const CanMessageDef *CanDatabase::findByName(const QString &name) const
{
    const auto it = nameIndex.constFind(name);
    return it == nameIndex.constEnd() ? nullptr : &messages.at(*it);
}

namespace Dbc {

std::optional<CanDatabase> parse(const QByteArray &bytes, QString *error)
{
    Reader reader(decodeDbcText(bytes));
    QString fatal;
    if (!reader.run(&fatal)) {
        if (error)
            *error = fatal;
        return std::nullopt;
    }
    // Also true when every message line was rejected; the warnings gathered on the way are then
    // lost with the reader.
    if (!reader.hasMessages()) {
        if (error)
            *error = translated("DBC 文件中没有报文");
        return std::nullopt;
    }
    reader.applyAttributes();
    CanDatabase database = reader.take();
    database.index();
    return database;
}

std::optional<CanDatabase> load(const QString &path, QString *error)
{
    QFile file(path);
    QByteArray bytes;
    // A wrongly chosen huge file must not exhaust memory; one byte more tells it is too big.
    bool readable = file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileBytes;
    while (readable && !file.atEnd() && bytes.size() <= kMaxFileBytes) {
        const QByteArray chunk = file.read(qint64(1) << 20);
        // An empty read before the end means that nothing more can be had; whether it was an error
        // is decided by file.error() below.
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // The size is tested again on the bytes actually read, because a file can grow after the first
    // test.
    readable = readable && file.error() == QFileDevice::NoError && bytes.size() <= kMaxFileBytes;
    if (!readable) {
        if (error)
            *error = translated("无法读取 DBC 文件: %1").arg(path);
        return std::nullopt;
    }
    return parse(bytes, error);
}

CanDatabasePtr loadShared(const QString &path, QString *error)
{
    auto database = load(path, error);
    if (!database)
        return nullptr;
    // Moving is enough for the look-up tables too, since they hold positions and not pointers. The
    // result is const, so its holders can share it without copying.
    return std::make_shared<const CanDatabase>(std::move(*database));
}

} // namespace Dbc

} // namespace tmsl
