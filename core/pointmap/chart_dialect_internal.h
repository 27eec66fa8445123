/*
 * Reads JSON text in one recursive-descent pass and hands each value to a sink as soon as it is
 * known. value() chooses by the first unit; object() and array() call it again one level deeper,
 * while string() and number() read the leaves. m_pos is the shared place in the text, moved
 * forward by whichever method consumes it. A failing method records its message and returns false,
 * and its callers return false at once, so the first error stands. The parser holds only a pointer
 * to the text and a reference to the sink, which must both outlive it.
 */
#pragma once

// Private to the chart file code (chart_dialect.cpp and chart_file.cpp): the JSON dialect reader,
// which both the value tree and the streaming history reader drive, and the number helpers they
// share. Not for other callers.

#include "core/pointmap/chart_dialect.h"
#include "core/text/decimal_number.h"
#include "core/text/translation.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <string_view>
#include <utility>

namespace tmsl::chart_internal {

// The outermost value has depth 0, so a value at depth 512 is still read and one at 513 is
// refused. The limit also bounds the recursion, and with it the stack that a run of opening
// brackets can use.
inline constexpr int kMaxJsonDepth = 512;
// The longest is a sign, 17 digits, a point and an exponent such as e-308: 24 characters.
inline constexpr int kNumberTextBytes = 32; // room for any repr text

// ASCII only, unlike QChar::isDigit, because number() narrows what passes here to char.
inline bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Python's str.isspace for one code point.
inline bool isPyWhiteSpace(char32_t c)
{
    // Python counts 0x1C to 0x1F as white space and QChar::isSpace doesn't, so the ASCII range is
    // spelled out.
    if (c <= 0x7F)
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    return QChar::isSpace(c);
}

// Empty, or white space only, as Python's str.strip sees it.
bool isBlankCell(QStringView cell);

// Digits [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa digit; no sign
// in front (the callers take it off).
bool isDecimalNumber(const char *p, const char *end);

// pythonFloatRepr into out (at least kNumberTextBytes); returns the length. Non-finite values,
// which no history passes, come out as Python writes them.
int reprChars(double v, char *out);

// One pass over the text, reporting values to a sink: scalar(value), begin(type), key(name),
// end(). The sink sees only what precedes the first failure.
template <typename Sink>
class DialectParser {
public:
    DialectParser(QStringView text, Sink &sink) : m_text(text.utf16()), m_size(text.size()), m_sink(sink) {}

    // Good for one call: m_pos isn't set back, and the sink keeps what it was given.
    bool parse()
    {
        skipWhiteSpace();
        if (!value(0))
            return false;
        skipWhiteSpace();
        // For "1 2" the error names character 3. The sink has had the 1 by then, so its content
        // counts only when this returns true.
        if (m_pos < m_size)
            return fail("多余的数据", m_pos);
        return true;
    }

    const QString &error() const { return m_error; }

private:
    bool fail(const char *reason, qsizetype at)
    {
        // Both arguments go into one arg() call, so a percent sign in the reason can't be mistaken
        // for the number's place.
        m_error = translated("JSON 格式错误: %1（第 %2 个字符）").arg(translated(reason), QString::number(at + 1));
        return false;
    }

    void skipWhiteSpace()
    {
        // The four characters JSON allows, not isPyWhiteSpace. A leading U+FEFF therefore isn't
        // skipped and fails as a missing value at character 1.
        while (m_pos < m_size) {
            const char16_t c = m_text[m_pos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    bool startsWith(std::u16string_view literal) const
    {
        // The length is compared first, so the view never reaches past the text.
        return m_size - m_pos >= qsizetype(literal.size())
            && std::u16string_view(m_text + m_pos, literal.size()) == literal;
    }

    // On a mismatch it neither moves nor sets an error; that is left to number(). It doesn't look
    // at what follows the word: "nullx" delivers null, and the caller then stops at the x.
    bool literal(std::u16string_view word, PyJsonValue &&value)
    {
        if (!startsWith(word))
            return false;
        m_pos += qsizetype(word.size());
        m_sink.scalar(std::move(value));
        return true;
    }

    // Expects white space to be skipped already, and leaves m_pos just after the value it read.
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
            // "-Infinity" shares its first unit with negative numbers, so -5 fails this test and
            // goes on to number().
            case u'-':
                if (literal(u"-Infinity", decimal(-std::numeric_limits<double>::infinity())))
                    return true;
                break;
            default:
                break;
            }
        }
        // What matched nothing above ends here, the end of the text included; number() reports it
        // as a missing value.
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
        // A leading zero stands alone: "01" is read as 0, and the 1 left over is refused by the
        // caller.
        if (m_text[p] == u'0') {
            ++p;
        } else {
            while (p < m_size && isAsciiDigit(m_text[p]))
                ++p;
        }
        bool integer = true;
        // The point is taken only with a digit behind it. "1." is read as 1, and the point is left
        // for the caller to refuse.
        if (p + 1 < m_size && m_text[p] == u'.' && isAsciiDigit(m_text[p + 1])) {
            p += 2;
            while (p < m_size && isAsciiDigit(m_text[p]))
                ++p;
            integer = false;
        }
        if (p < m_size && (m_text[p] == u'e' || m_text[p] == u'E')) {
            // q looks ahead and p follows only once a digit is found, so "1e" is read as 1 with
            // the e left over. A complete exponent makes the value a Float, even for 1e5.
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
        // Integers are held as doubles too, so beyond 2^53 the last digits may be rounded.
        v.number = decimalToDouble(QByteArrayView(ascii.constData(), ascii.size()));
        // -0.0 == 0.0 is true, so the assignment drops the sign of "-0". The text "-0.0" is a
        // Float and isn't touched.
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
            // Plain text is copied a run at a time; the run is empty between two adjacent escapes.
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
            // Control characters must be escaped; a raw line break or tab inside the quotes is
            // refused.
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
                    // Past the end of the text h is 0, which is no hex digit, so a cut-off escape
                    // fails instead of reading on.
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
                // Each escape adds one UTF-16 unit. The two halves of a surrogate pair meet in
                // out, and a lone half is kept.
                out.append(QChar(code));
                // Passes the backslash, the u and four digits; continue avoids the two-unit step
                // of the short escapes.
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
        // Accepted only straight after the opening brace. After a comma the loop demands a name,
        // so {"a":1,} fails at the closing brace.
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
            // Reported only once the colon is seen, directly before the value. Repeated names are
            // passed on; what they mean is up to the sink.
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
        // As in object(), tested outside the loop: in [1,] the bracket after the comma goes to
        // value() and fails as a missing value at character 4.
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

} // namespace tmsl::chart_internal
