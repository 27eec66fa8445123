#pragma once

// The JSON and CSV dialect of chart histories and timing recordings: strict JSON with NaN and
// Infinity, numbers written as Python writes them, CSV with universal newlines, strict UTF-8 text,
// and a chunked writer for large exports.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

class QIODevice;

namespace tmsl {

// Chart and timing files are read whole; larger ones are refused.
inline constexpr qint64 kMaxChartFileBytes = qint64(256) * 1024 * 1024;

// One JSON value of the chart dialect. Integers and decimals stay apart; object members keep
// file order and duplicates (items[i] is the value of keys[i]).
struct PyJsonValue {
    enum class Type { Null = 0, Bool = 1, Integer = 2, Float = 3, String = 4, Array = 5, Object = 6 };

    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    QString text;
    std::vector<QString> keys;
    std::vector<PyJsonValue> items;
};

// Strict JSON plus NaN, Infinity and -Infinity, nested at most 512 deep. On failure sets error
// to "JSON 格式错误: <reason>（第 <n> 个字符）" (n counts UTF-16 units from 1) and leaves value as it was.
bool parsePyJson(QStringView text, PyJsonValue &value, QString *error = nullptr);

// s as a JSON string literal, quotes included; only quote, backslash and controls are escaped.
QString pyJsonString(QStringView s);

// The shortest text that reads back as exactly v, in the notation of Python's repr (1.0, 1e+16,
// 1e-05, -0.0). No history passes a value that isn't finite; such a value gives nan, inf or -inf.
QString pythonFloatRepr(double v);

// One CSV record with CRLF: fields with a comma, quote, CR or LF are quoted; a single empty field
// is written as "" so that it doesn't read back as a blank line.
QString csvRow(const QStringList &fields);

// CSV records of text, CR LF and CR read as LF (inside quotes too). Never fails: a blank line is
// a record with no fields, and an unterminated quote ends the last field.
QList<QStringList> csvRowsWithUniversalNewlines(QStringView text);

// Reads CSV records one at a time, as csvRowsWithUniversalNewlines does, so that a large file
// never has all its records in memory at once. The text must outlive the reader.
class CsvRecordReader {
public:
    explicit CsvRecordReader(QStringView text);
    // The next record into fields; false when the text is used up.
    bool next(QStringList &fields);

private:
    const char16_t *m_p;
    const char16_t *m_end;
};

// The text of a chart or timing file: strict UTF-8, with a leading byte-order mark kept as
// U+FEFF when keepBom is set and dropped otherwise. Fails with "文件不是 UTF-8 文本".
std::optional<QString> chartFileText(const QByteArray &bytes, bool keepBom, QString *error = nullptr);

// A decimal number with a point (ASCII digits, optional sign and exponent, no inf or nan),
// white space around it ignored; none for anything else.
std::optional<double> decimalFromText(QStringView text);

// Collects an export as UTF-8 and writes it to the device in pieces of about 64 KiB. After the
// first short write nothing more reaches the device.
class ChunkedWriter {
public:
    explicit ChunkedWriter(QIODevice *device);

    void add(QStringView text);
    // Bytes that are UTF-8 already.
    void addUtf8(QByteArrayView bytes);
    // Writes what is left; false when any write fell short, with the device's error text.
    bool finish(QString *error = nullptr);
    bool ok() const { return m_ok; }

private:
    void writeOut();

    QIODevice *m_device;
    QByteArray m_buffer;
    bool m_ok;
    int m_errorNumber = 0; // errno of the failed write: Qt may keep only "Unknown error"
};

} // namespace tmsl
