#include "core/pointmap/chart_file.h"

#include "core/io/save_file.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tmsl {

namespace {

constexpr int kMaxJsonDepth = 512;
constexpr qsizetype kWriteChunkBytes = 65535; // the buffer is written once it holds more
constexpr int kNumberTextBytes = 32;          // room for any repr text

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Python's str.isspace for one code point.
bool isPyWhiteSpace(char32_t c)
{
    if (c <= 0x7F)
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return QChar::isSpace(c);
}

// Empty, or white space only, as Python's str.strip sees it.
bool isBlankCell(QStringView cell)
{
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar unit = cell[i];
        char32_t code = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < cell.size() && cell[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(unit, cell[++i]);
        if (!isPyWhiteSpace(code))
            return false;
    }
    return true;
}

// Digits [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa digit; no sign
// in front (the callers take it off).
bool isDecimalNumber(const char *p, const char *end)
{
    qsizetype digits = 0;
    while (p != end && *p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && *p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || *p < '0' || *p > '9')
            return false;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
    }
    return p == end;
}

// pythonFloatRepr into out (at least kNumberTextBytes); returns the length. Non-finite values,
// which no history passes, come out as Python writes them.
int reprChars(double v, char *out)
{
    char *p = out;
    if (std::isnan(v)) {
        std::memcpy(p, "nan", 3);
        return 3;
    }
    if (std::signbit(v))
        *p++ = '-';
    const double magnitude = std::fabs(v);
    if (std::isinf(magnitude)) {
        std::memcpy(p, "inf", 3);
        return int(p + 3 - out);
    }
    if (magnitude == 0.0) {
        std::memcpy(p, "0.0", 3);
        return int(p + 3 - out);
    }
    // The shortest round-trip digits; only their layout differs from Python's.
    char scientific[kNumberTextBytes];
    const auto converted = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                         std::chars_format::scientific);
    char digits[kNumberTextBytes];
    int count = 0;
    const char *s = scientific;
    digits[count++] = *s++;
    if (*s == '.') {
        ++s;
        while (*s != 'e')
            digits[count++] = *s++;
    }
    ++s; // 'e'
    const bool negativeExponent = *s == '-';
    ++s; // the exponent's sign is always written
    int exponent = 0;
    std::from_chars(s, converted.ptr, exponent);
    if (negativeExponent)
        exponent = -exponent;

    if (exponent < -4 || exponent >= 16) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, size_t(count - 1));
            p += count - 1;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int absolute = std::abs(exponent);
        if (absolute < 10)
            *p++ = '0';
        p = std::to_chars(p, out + kNumberTextBytes, absolute).ptr;
    } else if (exponent >= 0) {
        const int integerDigits = exponent + 1;
        for (int i = 0; i < integerDigits; ++i)
            *p++ = i < count ? digits[i] : '0';
        *p++ = '.';
        if (count > integerDigits) {
            std::memcpy(p, digits + integerDigits, size_t(count - integerDigits));
            p += count - integerDigits;
        } else {
            *p++ = '0';
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *p++ = '0';
        std::memcpy(p, digits, size_t(count));
        p += count;
    }
    return int(p - out);
}

// ---- JSON dialect reader ----

// One pass over the text, reporting values to a sink: scalar(value), begin(type), key(name),
// end(). The sink sees only what precedes the first failure.
template <typename Sink>
class DialectParser {
public:
    DialectParser(QStringView text, Sink &sink) : m_text(text.utf16()), m_size(text.size()), m_sink(sink) {}

    bool parse()
    {
        skipWhiteSpace();
        if (!value(0))
            return false;
        skipWhiteSpace();
        if (m_pos < m_size)
            return fail("多余的数据", m_pos);
        return true;
    }

    const QString &error() const { return m_error; }

private:
    bool fail(const char *reason, qsizetype at)
    {
        m_error = translated("JSON 格式错误: %1（第 %2 个字符）").arg(translated(reason), QString::number(at + 1));
        return false;
    }

    void skipWhiteSpace()
    {
        while (m_pos < m_size) {
            const char16_t c = m_text[m_pos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    bool startsWith(std::u16string_view literal) const
    {
        return m_size - m_pos >= qsizetype(literal.size())
            && std::u16string_view(m_text + m_pos, literal.size()) == literal;
    }

    bool literal(std::u16string_view word, PyJsonValue &&value)
    {
        if (!startsWith(word))
            return false;
        m_pos += qsizetype(word.size());
        m_sink.scalar(std::move(value));
        return true;
    }

    bool value(int depth)
    {
        if (depth > kMaxJsonDepth)
            return fail("嵌套太深", m_pos);
        if (m_pos < m_size) {
            switch (m_text[m_pos]) {
            case u'{':
                return object(depth);
            case u'[':
                return array(depth);
            case u'"': {
                PyJsonValue text;
                text.type = PyJsonValue::Type::String;
                if (!string(text.text))
                    return false;
                m_sink.scalar(std::move(text));
                return true;
            }
            case u'n':
                if (literal(u"null", PyJsonValue()))
                    return true;
                break;
            case u't':
                if (literal(u"true", boolean(true)))
                    return true;
                break;
            case u'f':
                if (literal(u"false", boolean(false)))
                    return true;
                break;
            case u'N':
                if (literal(u"NaN", decimal(std::numeric_limits<double>::quiet_NaN())))
                    return true;
                break;
            case u'I':
                if (literal(u"Infinity", decimal(std::numeric_limits<double>::infinity())))
                    return true;
                break;
            case u'-':
                if (literal(u"-Infinity", decimal(-std::numeric_limits<double>::infinity())))
                    return true;
                break;
            default:
                break;
            }
        }
        return number();
    }

    static PyJsonValue boolean(bool b)
    {
        PyJsonValue v;
        v.type = PyJsonValue::Type::Bool;
        v.boolean = b;
        return v;
    }

    static PyJsonValue decimal(double d)
    {
        PyJsonValue v;
        v.type = PyJsonValue::Type::Float;
        v.number = d;
        return v;
    }

    bool number()
    {
        const qsizetype start = m_pos;
        qsizetype p = m_pos;
        if (p < m_size && m_text[p] == u'-')
            ++p;
        if (p >= m_size || !isAsciiDigit(m_text[p]))
            return fail("缺少值", start);
        if (m_text[p] == u'0') {
            ++p;
        } else {
            while (p < m_size && isAsciiDigit(m_text[p]))
                ++p;
        }
        bool integer = true;
        if (p + 1 < m_size && m_text[p] == u'.' && isAsciiDigit(m_text[p + 1])) {
            p += 2;
            while (p < m_size && isAsciiDigit(m_text[p]))
                ++p;
            integer = false;
        }
        if (p < m_size && (m_text[p] == u'e' || m_text[p] == u'E')) {
            qsizetype q = p + 1;
            if (q < m_size && (m_text[q] == u'+' || m_text[q] == u'-'))
                ++q;
            if (q < m_size && isAsciiDigit(m_text[q])) {
                while (q < m_size && isAsciiDigit(m_text[q]))
                    ++q;
                p = q;
                integer = false;
            }
        }
        QVarLengthArray<char, 64> ascii(p - start);
        for (qsizetype i = start; i < p; ++i)
            ascii[i - start] = char(m_text[i]);
        PyJsonValue v;
        v.type = integer ? PyJsonValue::Type::Integer : PyJsonValue::Type::Float;
        v.number = decimalToDouble(QByteArrayView(ascii.constData(), ascii.size()));
        if (integer && v.number == 0.0)
            v.number = 0.0; // -0 is the integer zero
        m_pos = p;
        m_sink.scalar(std::move(v));
        return true;
    }

    // m_pos at the opening quote; leaves it after the closing one.
    bool string(QString &out)
    {
        qsizetype p = m_pos + 1;
        for (;;) {
            const qsizetype run = p;
            while (p < m_size) {
                const char16_t c = m_text[p];
                if (c == u'"' || c == u'\\' || c < 0x20)
                    break;
                ++p;
            }
            out.append(QStringView(m_text + run, p - run));
            if (p >= m_size)
                return fail("字符串没有结束", m_size);
            const char16_t c = m_text[p];
            if (c == u'"') {
                m_pos = p + 1;
                return true;
            }
            if (c < 0x20)
                return fail("字符串里有控制字符", p);
            if (p + 1 >= m_size)
                return fail("无效的转义", p);
            switch (m_text[p + 1]) {
            case u'"': out.append(u'"'); break;
            case u'\\': out.append(u'\\'); break;
            case u'/': out.append(u'/'); break;
            case u'b': out.append(QChar(8)); break;
            case u'f': out.append(QChar(12)); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'u': {
                char16_t code = 0;
                for (int i = 0; i < 4; ++i) {
                    const qsizetype at = p + 2 + i;
                    const char16_t h = at < m_size ? m_text[at] : 0;
                    int nibble = -1;
                    if (h >= u'0' && h <= u'9')
                        nibble = h - u'0';
                    else if (h >= u'a' && h <= u'f')
                        nibble = h - u'a' + 10;
                    else if (h >= u'A' && h <= u'F')
                        nibble = h - u'A' + 10;
                    if (nibble < 0)
                        return fail("无效的 \\u 转义", p);
                    code = char16_t(code * 16 + nibble);
                }
                out.append(QChar(code));
                p += 6;
                continue;
            }
            default:
                return fail("无效的转义", p);
            }
            p += 2;
        }
    }

    bool object(int depth)
    {
        m_sink.begin(PyJsonValue::Type::Object);
        ++m_pos;
        skipWhiteSpace();
        if (m_pos < m_size && m_text[m_pos] == u'}') {
            ++m_pos;
            m_sink.end();
            return true;
        }
        for (;;) {
            if (m_pos >= m_size || m_text[m_pos] != u'"')
                return fail("缺少用双引号括起的名称", m_pos);
            QString name;
            if (!string(name))
                return false;
            skipWhiteSpace();
            if (m_pos >= m_size || m_text[m_pos] != u':')
                return fail("缺少 ':'", m_pos);
            ++m_pos;
            skipWhiteSpace();
            m_sink.key(std::move(name));
            if (!value(depth + 1))
                return false;
            skipWhiteSpace();
            if (m_pos < m_size && m_text[m_pos] == u'}') {
                ++m_pos;
                m_sink.end();
                return true;
            }
            if (m_pos >= m_size || m_text[m_pos] != u',')
                return fail("缺少 ',' 或 '}'", m_pos);
            ++m_pos;
            skipWhiteSpace();
        }
    }

    bool array(int depth)
    {
        m_sink.begin(PyJsonValue::Type::Array);
        ++m_pos;
        skipWhiteSpace();
        if (m_pos < m_size && m_text[m_pos] == u']') {
            ++m_pos;
            m_sink.end();
            return true;
        }
        for (;;) {
            if (!value(depth + 1))
                return false;
            skipWhiteSpace();
            if (m_pos < m_size && m_text[m_pos] == u']') {
                ++m_pos;
                m_sink.end();
                return true;
            }
            if (m_pos >= m_size || m_text[m_pos] != u',')
                return fail("缺少 ',' 或 ']'", m_pos);
            ++m_pos;
            skipWhiteSpace();
        }
    }

    const char16_t *m_text;
    qsizetype m_size;
    qsizetype m_pos = 0;
    Sink &m_sink;
    QString m_error;
};

// Builds the value tree of parsePyJson.
class TreeSink {
public:
    void scalar(PyJsonValue &&value) { attach(std::move(value)); }
    void begin(PyJsonValue::Type type)
    {
        m_open.emplace_back();
        m_open.back().type = type;
    }
    void key(QString &&name) { m_open.back().keys.push_back(std::move(name)); }
    void end()
    {
        PyJsonValue done = std::move(m_open.back());
        m_open.pop_back();
        attach(std::move(done));
    }

    PyJsonValue root;

private:
    void attach(PyJsonValue &&value)
    {
        if (m_open.empty())
            root = std::move(value);
        else
            m_open.back().items.push_back(std::move(value));
    }

    std::vector<PyJsonValue> m_open;
};

// One channel of a chart JSON file as the reader met it.
struct ChartChannelRead {
    QString name;
    bool hasName = false;
    bool hasValues = false;
    bool hasOtherMember = false;
    bool nameIsText = false;
    bool valuesIsArray = false;
    QList<double> values;
    QString sampleError; // the first sample that failed
};

// Reads a chart JSON file without building its tree: samples become doubles as they are met,
// so memory follows the number of samples, not the size of a value tree. The shape rules are
// applied by finish() once the whole text has parsed.
class ChartSink {
public:
    void scalar(PyJsonValue &&value) { place(value.type, &value); }
    void begin(PyJsonValue::Type type) { m_open.push_back(place(type, nullptr)); }
    void key(QString &&name)
    {
        Frame &top = m_open.back();
        if (top.role == Role::RootObject) {
            top.key = std::move(name);
        } else if (top.role == Role::Element) {
            if (name == QLatin1String("name")) {
                top.member = Member::Name;
            } else if (name == QLatin1String("values")) {
                top.member = Member::Values;
            } else {
                top.member = Member::Other;
                m_channels[top.channel].hasOtherMember = true;
            }
        }
    }
    void end() { m_open.pop_back(); }

    bool finish(QStringList &names, QList<QList<double>> &values, QString *error)
    {
        if (m_root == Root::Other)
            return fail(error, translated("曲线 JSON 必须是对象或通道数组"));
        if (m_root == Root::Array) {
            bool complete = !m_elementNotObject;
            for (const ChartChannelRead &channel : m_channels)
                complete = complete && channel.hasName && channel.hasValues && !channel.hasOtherMember;
            if (!complete)
                return fail(error, translated("曲线 JSON 通道必须包含 name 和 values"));
        }
        QStringList readNames;
        QList<QList<double>> readValues;
        for (ChartChannelRead &channel : m_channels) {
            if (!channel.nameIsText || !channel.valuesIsArray)
                return fail(error, translated("曲线 JSON 通道名称必须是文本，样本必须是数组"));
            if (!channel.sampleError.isEmpty())
                return fail(error, channel.sampleError);
            readNames.append(std::move(channel.name));
            readValues.append(std::move(channel.values));
        }
        names = std::move(readNames);
        values = std::move(readValues);
        return true;
    }

private:
    enum class Root { None, Object, Array, Other };
    enum class Role { RootObject, RootArray, Element, Samples, Skip };
    enum class Member { Name, Values, Other };
    struct Frame {
        Frame(Role role = Role::Skip, size_t channel = 0) : role(role), channel(channel) {}
        Role role;
        size_t channel;
        Member member = Member::Other;
        QString key;
    };

    static bool isContainer(PyJsonValue::Type type)
    {
        return type == PyJsonValue::Type::Array || type == PyJsonValue::Type::Object;
    }

    // What a value met at the current place means; for a container, the frame it opens.
    Frame place(PyJsonValue::Type type, PyJsonValue *scalar)
    {
        using Type = PyJsonValue::Type;
        if (m_open.empty()) {
            if (type == Type::Object) {
                m_root = Root::Object;
                return {Role::RootObject};
            }
            if (type == Type::Array) {
                m_root = Root::Array;
                return {Role::RootArray};
            }
            m_root = Root::Other;
            return {};
        }
        Frame &top = m_open.back();
        switch (top.role) {
        case Role::Skip:
            return {};
        case Role::RootObject: {
            ChartChannelRead channel;
            channel.name = std::move(top.key);
            channel.hasName = channel.hasValues = channel.nameIsText = true;
            channel.valuesIsArray = type == Type::Array;
            m_channels.push_back(std::move(channel));
            return {type == Type::Array ? Role::Samples : Role::Skip, m_channels.size() - 1};
        }
        case Role::RootArray:
            if (type == Type::Object) {
                m_channels.emplace_back();
                return {Role::Element, m_channels.size() - 1};
            }
            m_elementNotObject = true;
            return {};
        case Role::Element: {
            ChartChannelRead &channel = m_channels[top.channel];
            if (top.member == Member::Name) {
                channel.hasName = true;
                channel.nameIsText = type == Type::String;
                channel.name = channel.nameIsText ? std::move(scalar->text) : QString();
            } else if (top.member == Member::Values) {
                // A later "values" replaces the earlier one.
                channel.hasValues = true;
                channel.valuesIsArray = type == Type::Array;
                channel.values = QList<double>();
                channel.sampleError.clear();
                if (type == Type::Array)
                    return {Role::Samples, top.channel};
            }
            return {};
        }
        case Role::Samples: {
            ChartChannelRead &channel = m_channels[top.channel];
            if (!channel.sampleError.isEmpty())
                return {};
            if (isContainer(type)) {
                rejectSample(channel, translated("曲线样本必须是数字"));
                return {};
            }
            addSample(channel, *scalar);
            return {};
        }
        }
        return {};
    }

    static void rejectSample(ChartChannelRead &channel, const QString &message)
    {
        channel.sampleError = message;
        channel.values = QList<double>(); // no longer needed
    }

    static void addSample(ChartChannelRead &channel, const PyJsonValue &value)
    {
        using Type = PyJsonValue::Type;
        switch (value.type) {
        case Type::Null:
            return;
        case Type::Bool:
            channel.values.append(value.boolean ? 1.0 : 0.0);
            return;
        case Type::Integer:
            if (std::isinf(value.number))
                return rejectSample(channel, translated("整数太大，无法转换为浮点数"));
            channel.values.append(value.number);
            return;
        case Type::Float:
            if (!std::isfinite(value.number))
                return rejectSample(channel, translated("曲线样本必须是有限数"));
            channel.values.append(value.number);
            return;
        case Type::String: {
            double sample = 0.0;
            QString message;
            if (!sampleFromText(value.text, sample, &message))
                return rejectSample(channel, message);
            channel.values.append(sample);
            return;
        }
        default:
            return;
        }
    }

    Root m_root = Root::None;
    bool m_elementNotObject = false;
    std::vector<ChartChannelRead> m_channels;
    std::vector<Frame> m_open;
};

bool refuseHugeFile(const QByteArray &bytes, QString *error)
{
    if (bytes.size() <= kMaxChartFileBytes)
        return false;
    fail(error, translated("无法读取曲线历史"));
    return true;
}

// The next finite sample of a cursor; values that are not finite never reach a file.
bool nextFiniteSample(const SampleCursor &cursor, double &value)
{
    while (cursor(&value)) {
        if (std::isfinite(value))
            return true;
    }
    return false;
}

} // namespace

// ---- The dialect ----

bool parsePyJson(QStringView text, PyJsonValue &value, QString *error)
{
    TreeSink sink;
    DialectParser<TreeSink> parser(text, sink);
    if (!parser.parse())
        return fail(error, parser.error());
    value = std::move(sink.root);
    return true;
}

QString pyJsonString(QStringView s)
{
    QString out;
    out.reserve(s.size() + 2);
    out.append(u'"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case 8: out.append(u"\\b"); break;
        case 9: out.append(u"\\t"); break;
        case 10: out.append(u"\\n"); break;
        case 12: out.append(u"\\f"); break;
        case 13: out.append(u"\\r"); break;
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        default:
            if (c.unicode() < 0x20) {
                static constexpr char16_t kHex[] = u"0123456789abcdef";
                out.append(u"\\u00");
                out.append(QChar(kHex[c.unicode() >> 4]));
                out.append(QChar(kHex[c.unicode() & 0xF]));
            } else {
                out.append(c);
            }
        }
    }
    out.append(u'"');
    return out;
}

QString pythonFloatRepr(double v)
{
    char text[kNumberTextBytes];
    return QString::fromLatin1(text, reprChars(v, text));
}

QString csvRow(const QStringList &fields)
{
    if (fields.size() == 1 && fields.constFirst().isEmpty())
        return QStringLiteral("\"\"\r\n");
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row.append(u',');
        const QString &field = fields.at(i);
        const bool quoted = field.contains(u',') || field.contains(u'"') || field.contains(u'\r')
            || field.contains(u'\n');
        if (quoted) {
            row.append(u'"');
            row.append(QString(field).replace(u'"', QLatin1String("\"\"")));
            row.append(u'"');
        } else {
            row.append(field);
        }
    }
    row.append(u"\r\n");
    return row;
}

QList<QStringList> csvRowsWithUniversalNewlines(QStringView text)
{
    QList<QStringList> rows;
    CsvRecordReader reader(text);
    QStringList fields;
    while (reader.next(fields))
        rows.append(fields);
    return rows;
}

CsvRecordReader::CsvRecordReader(QStringView text) : m_p(text.utf16()), m_end(text.utf16() + text.size()) {}

bool CsvRecordReader::next(QStringList &fields)
{
    fields.clear();
    if (m_p == m_end)
        return false;
    enum class State { StartRecord, StartField, InField, InQuoted, QuoteInQuoted };
    State state = State::StartRecord;
    QString field;
    auto endField = [&] {
        fields.append(std::move(field));
        field = QString();
    };
    while (m_p != m_end) {
        char16_t c = *m_p++;
        if (c == u'\r') {
            if (m_p != m_end && *m_p == u'\n')
                ++m_p;
            c = u'\n';
        }
        switch (state) {
        case State::StartRecord:
            if (c == u'\n')
                return true; // a blank line: a record with no fields
            state = State::StartField;
            [[fallthrough]];
        case State::StartField:
            if (c == u'"') {
                state = State::InQuoted;
            } else if (c == u',') {
                endField();
            } else if (c == u'\n') {
                endField();
                return true;
            } else {
                field.append(QChar(c));
                state = State::InField;
            }
            break;
        case State::InField:
            if (c == u',') {
                endField();
                state = State::StartField;
            } else if (c == u'\n') {
                endField();
                return true;
            } else {
                field.append(QChar(c));
            }
            break;
        case State::InQuoted:
            if (c == u'"')
                state = State::QuoteInQuoted;
            else
                field.append(QChar(c));
            break;
        case State::QuoteInQuoted:
            if (c == u'"') {
                field.append(u'"');
                state = State::InQuoted;
            } else if (c == u',') {
                endField();
                state = State::StartField;
            } else if (c == u'\n') {
                endField();
                return true;
            } else {
                field.append(QChar(c));
                state = State::InField;
            }
            break;
        }
    }
    endField(); // the last record needs no line end
    return true;
}

std::optional<QString> chartFileText(const QByteArray &bytes, bool keepBom, QString *error)
{
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (keepBom)
        flags |= QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        fail(error, translated("文件不是 UTF-8 文本"));
        return std::nullopt;
    }
    return text;
}

std::optional<double> decimalFromText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    QVarLengthArray<char, 64> ascii;
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.append(char(c.unicode()));
    }
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    const char *digits = begin != end && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    if (!isDecimalNumber(digits, end))
        return std::nullopt;
    return decimalToDouble(QByteArrayView(begin, end - begin));
}

ChunkedWriter::ChunkedWriter(QIODevice *device) : m_device(device), m_ok(device != nullptr)
{
    m_buffer.reserve(kWriteChunkBytes + 1024);
}

void ChunkedWriter::add(QStringView text)
{
    m_buffer.append(text.toUtf8());
    if (m_buffer.size() > kWriteChunkBytes)
        writeOut();
}

void ChunkedWriter::addUtf8(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() > kWriteChunkBytes)
        writeOut();
}

bool ChunkedWriter::finish(QString *error)
{
    if (!m_buffer.isEmpty())
        writeOut();
    if (m_ok)
        return true;
    if (const auto *file = qobject_cast<const QFileDevice *>(m_device))
        return fail(error, saveFailureReason(*file, m_errorNumber));
    return fail(error, m_device ? m_device->errorString() : translated("没有可写入的设备"));
}

void ChunkedWriter::writeOut()
{
    if (m_ok) {
        errno = 0;
        m_ok = m_device->write(m_buffer) == m_buffer.size();
        m_errorNumber = m_ok ? 0 : errno;
    }
    m_buffer.resize(0); // keeps its room for the next piece
}

// ---- Chart history files ----

bool writeChartFile(QIODevice *device, ChartFileFormat format, const QStringList &names,
                    const QList<SampleCursor> &cursors, QString *error)
{
    ChunkedWriter writer(device);
    auto cursorOf = [&](qsizetype i) -> const SampleCursor * {
        return i < cursors.size() && cursors.at(i) ? &cursors.at(i) : nullptr;
    };
    char number[kNumberTextBytes];
    if (format == ChartFileFormat::Csv) {
        writer.add(csvRow(names));
        std::vector<bool> exhausted(size_t(names.size()), false);
        QByteArray row;
        for (;;) {
            row.resize(0);
            bool any = false;
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (i > 0)
                    row.append(',');
                if (exhausted[size_t(i)])
                    continue;
                const SampleCursor *cursor = cursorOf(i);
                double value = 0.0;
                if (cursor && nextFiniteSample(*cursor, value)) {
                    row.append(number, reprChars(value, number));
                    any = true;
                } else {
                    exhausted[size_t(i)] = true;
                }
            }
            if (!any)
                break;
            // Number cells never need quotes, so this is csvRow of the cells.
            row.append("\r\n");
            writer.addUtf8(row);
        }
        return writer.finish(error);
    }

    auto writeValues = [&](qsizetype i) {
        writer.addUtf8("[");
        if (const SampleCursor *cursor = cursorOf(i)) {
            double value = 0.0;
            bool first = true;
            while (nextFiniteSample(*cursor, value)) {
                if (!first)
                    writer.addUtf8(",");
                first = false;
                writer.addUtf8(QByteArrayView(number, reprChars(value, number)));
            }
        }
        writer.addUtf8("]");
    };
    const bool distinct = QSet<QString>(names.begin(), names.end()).size() == names.size();
    writer.addUtf8(distinct ? "{" : "[");
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            writer.addUtf8(",");
        if (distinct) {
            writer.add(pyJsonString(names.at(i)));
            writer.addUtf8(":");
            writeValues(i);
        } else {
            writer.addUtf8("{\"name\":");
            writer.add(pyJsonString(names.at(i)));
            writer.addUtf8(",\"values\":");
            writeValues(i);
            writer.addUtf8("}");
        }
    }
    writer.addUtf8(distinct ? "}" : "]");
    return writer.finish(error);
}

bool readChartFile(const QByteArray &bytes, ChartFileFormat format, QStringList &names,
                   QList<QList<double>> &values, QString *error)
{
    if (refuseHugeFile(bytes, error))
        return false;
    // A byte-order mark stays as U+FEFF: part of the first CSV name, an error in JSON.
    const std::optional<QString> decoded = chartFileText(bytes, true, error);
    if (!decoded)
        return false;
    const QString &text = *decoded;
    if (format == ChartFileFormat::Json) {
        ChartSink sink;
        DialectParser<ChartSink> parser(text, sink);
        if (!parser.parse())
            return fail(error, parser.error());
        return sink.finish(names, values, error);
    }
    CsvRecordReader reader(text);
    QStringList record;
    QStringList readNames;
    QList<QList<double>> readValues;
    if (reader.next(record)) {
        readNames = record;
        readValues.resize(readNames.size());
        while (reader.next(record)) {
            const qsizetype cells = std::min(record.size(), readNames.size());
            for (qsizetype i = 0; i < cells; ++i) {
                const QString &cell = record.at(i);
                if (isBlankCell(cell))
                    continue;
                double sample = 0.0;
                if (!sampleFromText(cell, sample, error))
                    return false;
                readValues[i].append(sample);
            }
        }
    }
    names = std::move(readNames);
    values = std::move(readValues);
    return true;
}

bool sampleFromText(QStringView text, double &value, QString *error)
{
    auto notANumber = [&] { return fail(error, translated("不是数字: '%1'").arg(text.toString())); };
    QVarLengthArray<char, 64> ascii;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        char32_t code = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(unit, text[++i]);
        if (code <= 126) {
            ascii.append(char(code));
        } else if (code == 127) {
            return notANumber();
        } else if (QChar::isSpace(code)) {
            ascii.append(' ');
        } else if (QChar::category(code) == QChar::Number_DecimalDigit && QChar::digitValue(code) >= 0
                   && QChar::digitValue(code) <= 9) {
            ascii.append(char('0' + QChar::digitValue(code)));
        } else {
            return notANumber();
        }
    }
    auto isAsciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    while (begin != end && isAsciiSpace(*begin))
        ++begin;
    while (end != begin && isAsciiSpace(end[-1]))
        --end;
    QVarLengthArray<char, 64> number;
    for (const char *p = begin; p != end; ++p) {
        if (*p != '_') {
            number.append(*p);
            continue;
        }
        const bool betweenDigits = p != begin && p + 1 != end && isAsciiDigit(char16_t(p[-1]))
            && isAsciiDigit(char16_t(p[1]));
        if (!betweenDigits)
            return notANumber();
    }
    const char *signEnd = number.constData();
    const char *numberEnd = number.constData() + number.size();
    if (signEnd != numberEnd && (*signEnd == '+' || *signEnd == '-'))
        ++signEnd;
    const QByteArrayView rest(signEnd, numberEnd - signEnd);
    if (rest.compare("inf", Qt::CaseInsensitive) == 0 || rest.compare("infinity", Qt::CaseInsensitive) == 0
        || rest.compare("nan", Qt::CaseInsensitive) == 0) {
        return fail(error, translated("曲线样本必须是有限数"));
    }
    if (!isDecimalNumber(signEnd, numberEnd))
        return notANumber();
    const double converted = decimalToDouble(QByteArrayView(number.constData(), number.size()));
    if (!std::isfinite(converted))
        return fail(error, translated("曲线样本必须是有限数"));
    value = converted;
    return true;
}

bool saveChartFile(const QString &path, const QStringList &names, const QList<ChartHistory *> &histories,
                   QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    bool readFailed = false;
    QList<SampleCursor> cursors;
    cursors.reserve(histories.size());
    for (ChartHistory *history : histories)
        cursors.append(history ? history->samples(&readFailed) : SampleCursor());
    if (!writeChartFile(&file, chartFileFormat(path), names, cursors, error)) {
        file.cancelWriting();
        return false;
    }
    if (readFailed) {
        file.cancelWriting();
        return fail(error, translated("无法读取曲线历史"));
    }
    return commitSaveFile(file, error);
}

// ---- Reading the files ----

std::optional<QByteArray> readChartFileBytes(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    if (file.size() > kMaxChartFileBytes) {
        fail(error, translated("无法读取曲线历史"));
        return std::nullopt;
    }
    // Read in pieces: a pipe or special file may not know its size.
    constexpr qint64 kPieceBytes = qint64(1) << 20;
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(kPieceBytes);
        if (piece.isEmpty())
            break;
        bytes.append(piece);
        if (bytes.size() > kMaxChartFileBytes) {
            fail(error, translated("无法读取曲线历史"));
            return std::nullopt;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

} // namespace tmsl
