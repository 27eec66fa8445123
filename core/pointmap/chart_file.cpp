/*
 * Loads chart files into names and sample lists, and writes them from cursors that yield one
 * sample at a time. For a save, writeChartFile pulls the samples through a ChunkedWriter into a
 * QSaveFile, so no history is gathered here. For a load, readChartFile decodes the bytes, then
 * either lets DialectParser drive ChartSink or walks a CsvRecordReader. CSV cells and JSON strings
 * go through the same sampleFromText. The caller's lists are replaced only once the whole text has
 * been accepted.
 */
#include "core/pointmap/chart_file.h"

#include "core/pointmap/chart_dialect_internal.h"

#include "core/io/save_file.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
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

using namespace chart_internal;

// One channel of a chart JSON file as the reader met it.
struct ChartChannelRead {
    QString name;
    // The has flags say that a member was met, the Is flags that it had the right type. finish()
    // reports the two cases differently.
    bool hasName = false;
    bool hasValues = false;
    bool hasOtherMember = false;
    bool nameIsText = false;
    bool valuesIsArray = false;
    QList<double> values;
    // Kept until finish() instead of stopping the parse: a later "values" can still cancel it, and
    // a syntax error further on is reported in its place.
    QString sampleError; // the first sample that failed
};

// Reads a chart JSON file without building its tree: samples become doubles as they are met,
// so memory follows the number of samples, not the size of a value tree. The shape rules are
// applied by finish() once the whole text has parsed.
class ChartSink {
public:
    // A scalar opens nothing, so the frame that place() returns is dropped.
    void scalar(PyJsonValue &&value) { place(value.type, &value); }
    // Each container pushes exactly one frame, even one that is ignored, so that the pop in end()
    // always matches.
    void begin(PyJsonValue::Type type) { m_open.push_back(place(type, nullptr)); }
    void key(QString &&name)
    {
        Frame &top = m_open.back();
        if (top.role == Role::RootObject) {
            // The member name is the channel's name; it waits here until place() meets the value.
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
            // All channels are checked for missing or extra members before any type or sample
            // error is reported. Channels of a root object have their has flags set by place() and
            // need no such check. An empty array passes and gives no channels.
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
            // Moves the contents out of the channels, so finish() can be called only once.
            readNames.append(std::move(channel.name));
            readValues.append(std::move(channel.values));
        }
        names = std::move(readNames);
        values = std::move(readValues);
        return true;
    }

private:
    enum class Root { None, Object, Array, Other };
    // Skip marks a container whose contents don't count; whatever opens inside it gets Skip as
    // well, at any depth.
    enum class Role { RootObject, RootArray, Element, Samples, Skip };
    enum class Member { Name, Values, Other };
    struct Frame {
        Frame(Role role = Role::Skip, size_t channel = 0) : role(role), channel(channel) {}
        Role role;
        // An index, because a pointer into m_channels would break when the vector grows.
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
            // A bare scalar is noted here and refused by finish().
            m_root = Root::Other;
            return {};
        }
        Frame &top = m_open.back();
        switch (top.role) {
        case Role::Skip:
            return {};
        case Role::RootObject: {
            // Each member makes its own channel, so {"a":[1],"a":[2]} gives two channels named a.
            // A value that isn't an array is still recorded, for finish() to refuse.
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
            // Only noted; parsing goes on, and finish() refuses the file if the rest is valid
            // JSON.
            m_elementNotObject = true;
            return {};
        case Role::Element: {
            ChartChannelRead &channel = m_channels[top.channel];
            if (top.member == Member::Name) {
                channel.hasName = true;
                // scalar is null for containers, but those are never of type String, so it is read
                // only when it is set. The last "name" wins, even when it isn't text.
                channel.nameIsText = type == Type::String;
                channel.name = channel.nameIsText ? std::move(scalar->text) : QString();
            } else if (top.member == Member::Values) {
                // A later "values" replaces the earlier one.
                channel.hasValues = true;
                channel.valuesIsArray = type == Type::Array;
                channel.values = QList<double>();
                // The earlier error goes with the earlier samples:
                // {"name":"a","values":["x"],"values":[1]} is accepted.
                channel.sampleError.clear();
                if (type == Type::Array)
                    return {Role::Samples, top.channel};
            }
            return {};
        }
        case Role::Samples: {
            ChartChannelRead &channel = m_channels[top.channel];
            // After the first bad sample the rest of the array is passed over, so the message
            // names the first one.
            if (!channel.sampleError.isEmpty())
                return {};
            // The Skip frame returned here hides the nested contents. Past this test the value is
            // a scalar, so the pointer is set.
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
        // A fresh list gives the storage back, which clear() would keep.
        channel.values = QList<double>(); // no longer needed
    }

    static void addSample(ChartChannelRead &channel, const PyJsonValue &value)
    {
        using Type = PyJsonValue::Type;
        switch (value.type) {
        // null adds nothing and leaves no gap: [1,null,2] becomes two samples.
        case Type::Null:
            return;
        case Type::Bool:
            channel.values.append(value.boolean ? 1.0 : 0.0);
            return;
        case Type::Integer:
            // The literal Infinity is a Float, so an infinite Integer can only be one with too
            // many digits; hence its own message.
            if (std::isinf(value.number))
                return rejectSample(channel, translated("整数太大，无法转换为浮点数"));
            channel.values.append(value.number);
            return;
        case Type::Float:
            // NaN, Infinity and -Infinity are valid to the parser and are refused here.
            if (!std::isfinite(value.number))
                return rejectSample(channel, translated("曲线样本必须是有限数"));
            channel.values.append(value.number);
            return;
        case Type::String: {
            double sample = 0.0;
            QString message;
            // "1.5" in quotes counts as a number, as in a CSV cell. An empty string is an error,
            // though, while a blank CSV cell is skipped.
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

// Returns true when the file is refused, the reverse of the functions that return true for
// success. Exactly kMaxChartFileBytes is still accepted.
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
    // A dropped value leaves no gap: the next finite one takes its place in the row or array.
    while (cursor(&value)) {
        if (std::isfinite(value))
            return true;
    }
    return false;
}

} // namespace

bool writeChartFile(QIODevice *device, ChartFileFormat format, const QStringList &names,
                    const QList<SampleCursor> &cursors, QString *error)
{
    ChunkedWriter writer(device);
    // A missing or empty cursor counts as a channel without samples, so cursors may be shorter
    // than names; extra cursors are ignored.
    auto cursorOf = [&](qsizetype i) -> const SampleCursor * {
        return i < cursors.size() && cursors.at(i) ? &cursors.at(i) : nullptr;
    };
    char number[kNumberTextBytes];
    if (format == ChartFileFormat::Csv) {
        writer.add(csvRow(names));
        // Remembers which cursors have ended, so that they aren't called again.
        std::vector<bool> exhausted(size_t(names.size()), false);
        QByteArray row;
        // Each round takes one sample per channel. With samples 1, 2 and 3 alone the rows are
        // "1.0,3.0" and "2.0,"; a third round finds nothing and ends the loop before its row is
        // written.
        for (;;) {
            row.resize(0);
            bool any = false;
            for (qsizetype i = 0; i < names.size(); ++i) {
                // The comma comes before the exhausted test, so a finished channel still keeps its
                // column.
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
    // Equal names would repeat a key in one object, so then the file becomes an array of
    // {"name":…,"values":…} objects. Distinct names give {"a":[…],"b":[…]}, and no names at all
    // give {}. ChartSink reads both shapes.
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
    // Checked before decoding, which would roughly double the size of ASCII text in memory.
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
        // Only a complete parse gets here, so syntax errors come before complaints about the
        // shape.
        return sink.finish(names, values, error);
    }
    CsvRecordReader reader(text);
    QStringList record;
    QStringList readNames;
    QList<QList<double>> readValues;
    // The first record holds the names. Empty text has no record and succeeds with empty lists.
    if (reader.next(record)) {
        readNames = record;
        readValues.resize(readNames.size());
        while (reader.next(record)) {
            // Short records are allowed, and cells beyond the last name are ignored.
            const qsizetype cells = std::min(record.size(), readNames.size());
            for (qsizetype i = 0; i < cells; ++i) {
                const QString &cell = record.at(i);
                // Matches the blank cells that writeChartFile leaves for channels that ended
                // early. A blank in the middle is skipped too, so later samples move up.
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

// Brings the text down to ASCII, trims it, takes out underscores, checks the form and only then
// converts, much as Python's float() does. value is set on success alone.
bool sampleFromText(QStringView text, double &value, QString *error)
{
    auto notANumber = [&] { return fail(error, translated("不是数字: '%1'").arg(quotedInput(text.toString()))); };
    QVarLengthArray<char, 64> ascii;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        char32_t code = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(unit, text[++i]);
        // ASCII goes through unjudged, letters and controls included; the form check further down
        // sorts it out.
        if (code <= 126) {
            ascii.append(char(code));
        } else if (code == 127) {
            return notANumber();
        } else if (QChar::isSpace(code)) {
            // Becomes a plain space, so that the trimming below handles it. Inside a number it
            // still fails the form check.
            ascii.append(' ');
        } else if (QChar::category(code) == QChar::Number_DecimalDigit && QChar::digitValue(code) >= 0
                   && QChar::digitValue(code) <= 9) {
            // Decimal digits of other scripts count by their value, so full-width １２ reads as 12.
            ascii.append(char('0' + QChar::digitValue(code)));
        } else {
            return notANumber();
        }
    }
    // Narrower than isPyWhiteSpace: 0x1C to 0x1F aren't trimmed, so beside a digit they make the
    // text not a number.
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
        // An underscore may only separate two digits: "1_000" reads as 1000, while "_1", "1__0"
        // and "1_.5" are refused. The end tests come first, so p[-1] and p[1] stay inside the
        // text.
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
    // isDecimalNumber would refuse these words anyway; caught here, they get the message about
    // finite numbers instead of the one for text that isn't a number.
    if (rest.compare("inf", Qt::CaseInsensitive) == 0 || rest.compare("infinity", Qt::CaseInsensitive) == 0
        || rest.compare("nan", Qt::CaseInsensitive) == 0) {
        return fail(error, translated("曲线样本必须是有限数"));
    }
    if (!isDecimalNumber(signEnd, numberEnd))
        return notANumber();
    const double converted = decimalToDouble(QByteArrayView(number.constData(), number.size()));
    // A number can have the right form and still be too large for a double, such as 1e999, so the
    // result is tested as well.
    if (!std::isfinite(converted))
        return fail(error, translated("曲线样本必须是有限数"));
    value = converted;
    return true;
}

bool saveChartFile(const QString &path, const QStringList &names, const QList<ChartHistory *> &histories,
                   QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    // Must outlive the cursors, which are given its address. It can be judged only after writing,
    // since the samples are pulled during writeChartFile.
    bool readFailed = false;
    QList<SampleCursor> cursors;
    cursors.reserve(histories.size());
    // A null history still adds an empty cursor, because cursor i belongs to name i; leaving it
    // out would shift the later channels.
    for (ChartHistory *history : histories)
        cursors.append(history ? history->samples(&readFailed) : SampleCursor());
    if (!writeChartFile(&file, chartFileFormat(path), names, cursors, error)) {
        file.cancelWriting();
        return false;
    }
    // To the writer, a cursor that stops early looks like the end of its samples. Without this
    // test a shortened file could replace a good one.
    if (readFailed) {
        file.cancelWriting();
        return fail(error, translated("无法读取曲线历史"));
    }
    return commitSaveFile(file, error);
}

std::optional<QByteArray> readChartFileBytes(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    // Refuses a file of known size before anything is read; the test in the loop covers those that
    // report too little.
    if (file.size() > kMaxChartFileBytes) {
        fail(error, translated("无法读取曲线历史"));
        return std::nullopt;
    }
    // Read in pieces: a pipe or special file may not know its size.
    constexpr qint64 kPieceBytes = qint64(1) << 20;
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(kPieceBytes);
        // Both the end of the file and a read error give an empty piece; file.error() after the
        // loop tells them apart.
        if (piece.isEmpty())
            break;
        bytes.append(piece);
        // Tested after each piece, so at most one piece beyond the limit is ever held.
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
