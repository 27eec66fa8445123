/*
 * Turns chart text into values and values into chart text: JSON into a value tree, CSV into
 * records, bytes into decoded text, and doubles into the shortest text that reads back the same.
 * parsePyJson lets DialectParser drive a sink that stacks the open containers, and
 * csvRowsWithUniversalNewlines drains a CsvRecordReader, which keeps only its place in the text
 * between calls. pythonFloatRepr wraps reprChars, so a number looks the same whichever of them
 * prints it. ChunkedWriter gathers pieces in one buffer and remembers the first failure; finish
 * has to come last, since the tail of the buffer goes out there.
 */
#include "core/pointmap/chart_dialect.h"

#include "core/pointmap/chart_dialect_internal.h"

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

namespace chart_internal {

// Empty, or white space only, as Python's str.strip sees it.
bool isBlankCell(QStringView cell)
{
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar unit = cell[i];
        char32_t code = unit.unicode();
        // A surrogate pair is joined into one code point, and ++i steps over its low half. A lone
        // surrogate is tested as it stands.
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
    // Counts digits on both sides of the point, so "5." and ".5" pass with one digit while "."
    // fails with none.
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
        // An exponent mark needs a digit after it: "1e" and "1e+" are refused.
        if (p == end || *p < '0' || *p > '9')
            return false;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
    }
    // The form must use up the whole text; "1.2.3" stops at the second point and fails here.
    return p == end;
}

// pythonFloatRepr into out (at least kNumberTextBytes); returns the length. Non-finite values,
// which no history passes, come out as Python writes them.
int reprChars(double v, char *out)
{
    char *p = out;
    // Tested before the sign, so a NaN with its sign bit set still gives "nan". No branch writes a
    // terminator: the returned length is all that bounds the text.
    if (std::isnan(v)) {
        std::memcpy(p, "nan", 3);
        return 3;
    }
    // signbit and not v < 0, which is false for -0.0 and would lose its minus sign.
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
    // Splits the number into bare digits and a decimal exponent: 1234.5 comes out as "1.2345e+03",
    // which leaves digits "12345", count 5 and exponent 3.
    const auto converted = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                         std::chars_format::scientific);
    char digits[kNumberTextBytes];
    int count = 0;
    const char *s = scientific;
    digits[count++] = *s++;
    // The point is missing when one digit is enough, as in "1e+16".
    if (*s == '.') {
        ++s;
        while (*s != 'e')
            digits[count++] = *s++;
    }
    ++s; // 'e'
    const bool negativeExponent = *s == '-';
    // from_chars takes no plus sign, so the sign is read and stepped over by hand.
    ++s; // the exponent's sign is always written
    int exponent = 0;
    std::from_chars(s, converted.ptr, exponent);
    if (negativeExponent)
        exponent = -exponent;

    // Python's limits for the exponent form: 0.0001 has exponent -4 and stays "0.0001", 0.00001
    // becomes "1e-05", and 1e16 becomes "1e+16".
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
        // The exponent has at least two digits: 5 is written as "05", 100 as it is.
        if (absolute < 10)
            *p++ = '0';
        p = std::to_chars(p, out + kNumberTextBytes, absolute).ptr;
    } else if (exponent >= 0) {
        // For 1234.5 the exponent 3 puts four digits before the point and leaves "5" after it. For
        // 100.0 the only digit is "1", so two zeros fill up the integer part and the last branch
        // adds the "0" after the point.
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
        // 0.00125 has digits "125" and exponent -3, so two zeros go between the point and the
        // digits.
        for (int i = 0; i < -exponent - 1; ++i)
            *p++ = '0';
        std::memcpy(p, digits, size_t(count));
        p += count;
    }
    return int(p - out);
}

} // namespace chart_internal

namespace {

using namespace chart_internal;

// This is a trigger, not a cap: a long piece is never split, so one write can be much larger.
constexpr qsizetype kWriteChunkBytes = 65535; // the buffer is written once it holds more

// Builds the value tree of parsePyJson.
class TreeSink {
public:
    void scalar(PyJsonValue &&value) { attach(std::move(value)); }
    void begin(PyJsonValue::Type type)
    {
        // An open container lives on the stack alone and joins its parent when it ends. The
        // outermost one, with no parent left, becomes root.
        m_open.emplace_back();
        m_open.back().type = type;
    }
    // The key arrives before its value. While a nested container is being read, its parent has one
    // key more than it has items; attach() evens them out when the container ends.
    void key(QString &&name) { m_open.back().keys.push_back(std::move(name)); }
    void end()
    {
        // Taken off the stack before attach(), which must find the parent at the back and not this
        // container itself.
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

} // namespace

using namespace chart_internal;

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
    // reprChars runs while the arguments are evaluated, so text is filled before fromLatin1 reads
    // it.
    return QString::fromLatin1(text, reprChars(v, text));
}

QString csvRow(const QStringList &fields)
{
    // Only a lone empty field needs this; two empty fields give a comma, which already marks the
    // record. An empty list gives a bare line end, read back as a record with no fields.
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
            // replace() edits in place, hence the copy. The field a"b is written as "a""b".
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

// Runs a state machine over single UTF-16 units and stops just past the record's line end, where
// the next call goes on. The state starts afresh each time, so nothing but m_p carries over.
bool CsvRecordReader::next(QStringList &fields)
{
    fields.clear();
    // Also reached right after a final line end, so "a\n" gives one record and no empty one after
    // it.
    if (m_p == m_end)
        return false;
    enum class State { StartRecord, StartField, InField, InQuoted, QuoteInQuoted };
    State state = State::StartRecord;
    QString field;
    auto endField = [&] {
        fields.append(std::move(field));
        // A moved-from string has no promised content, so the next field starts from a new one.
        field = QString();
    };
    while (m_p != m_end) {
        char16_t c = *m_p++;
        // Folded before the switch, so each state knows LF alone, and a CR LF pair is taken in one
        // step and can't end two records.
        if (c == u'\r') {
            if (m_p != m_end && *m_p == u'\n')
                ++m_p;
            c = u'\n';
        }
        switch (state) {
        case State::StartRecord:
            if (c == u'\n')
                return true; // a blank line: a record with no fields
            // Apart from the blank line, a record's first unit is simply the first unit of a
            // field. So "\n" gives no fields, but ",\n" gives two empty ones.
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
        // A quote inside an unquoted field is ordinary text: a"b is read as it stands.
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
        // The quote just seen either closed the field or was the first of a doubled pair; this
        // unit decides. "a""b" in quotes reads as a"b.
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
                // Text behind a closing quote is joined to the field: "ab"cd reads as abcd, and
                // later quotes in it are plain text.
                field.append(QChar(c));
                state = State::InField;
            }
            break;
        }
    }
    // Also adds the empty field after a trailing comma, so "a," gives two fields.
    endField(); // the last record needs no line end
    return true;
}

std::optional<QString> chartFileText(const QByteArray &bytes, bool keepBom, QString *error)
{
    // Stateless, so a sequence cut off at the end of the bytes counts as an error and isn't held
    // back for another call.
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (keepBom)
        flags |= QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    // decode() converts only when its result is turned into a QString, so the error test has to
    // come after this line.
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
    // The sign is skipped for the form check only; the conversion below gets it back. One sign is
    // allowed, so "+-5" fails.
    const char *digits = begin != end && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    if (!isDecimalNumber(digits, end))
        return std::nullopt;
    return decimalToDouble(QByteArrayView(begin, end - begin));
}

// Without a device m_ok starts out false, so writeOut() never touches the null pointer and
// finish() reports the missing device.
ChunkedWriter::ChunkedWriter(QIODevice *device) : m_device(device), m_ok(device != nullptr)
{
    // Before an add the buffer holds at most kWriteChunkBytes, so a piece of up to 1024 bytes fits
    // without growing it.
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
    // The cast gives null for a null device and for one that isn't a file; both take the line at
    // the end.
    if (const auto *file = qobject_cast<const QFileDevice *>(m_device))
        return fail(error, saveFailureReason(*file, m_errorNumber));
    return fail(error, m_device ? m_device->errorString() : translated("没有可写入的设备"));
}

void ChunkedWriter::writeOut()
{
    if (m_ok) {
        // Cleared so that a value left by some earlier call isn't taken for this write's reason,
        // and copied at once because later calls may change it.
        errno = 0;
        m_ok = m_device->write(m_buffer) == m_buffer.size();
        m_errorNumber = m_ok ? 0 : errno;
    }
    // Emptied after a failure too, so a long export doesn't pile up in memory once the device has
    // stopped taking it.
    m_buffer.resize(0); // keeps its room for the next piece
}

} // namespace tmsl
