/*
 * Keeps chart samples in temporary files as fixed-size binary records and turns timing recordings
 * into CSV or JSON and back. Appending places each record at count × record size and raises the
 * count last, so the count alone says how much of the file is valid. Appends, cursors and exports
 * move one shared file position, which is why each seeks before it touches the file. Reading a
 * recording back goes through one entry that picks a parser; both parsers demand time_s first,
 * non-decreasing times and levels of 0, 1 or nothing. Saving commits the target only after the
 * whole export succeeded.
 */
#include "core/pointmap/chart_history.h"

#include "core/io/save_file.h"
#include "core/pointmap/chart_file.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tmsl {

namespace {

// One double copied byte for byte in memory order, so the file is only meant for the process that
// wrote it.
constexpr qint64 kSampleBytes = 8;
// Eight bytes of time and two four-byte masks, as QDataStream writes them; changing the fields in
// append means changing this and the reads in write.
constexpr qint64 kTimingRecordBytes = 16;
// Must stay a multiple of kSampleBytes (here 8192 samples), or a full chunk would end inside a
// sample and be taken for a read failure.
constexpr qint64 kCursorChunkBytes = 65536;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Shared by the copies of one cursor.
struct Cursor {
    // Weak, so a cursor left lying around doesn't keep the temporary file on disk after its
    // history let go of it.
    std::weak_ptr<QTemporaryFile> file;
    // Byte length fixed when the cursor is made; samples appended later are not seen by it.
    qint64 total = 0;
    // Optional flag of the caller, which must outlive every copy of the cursor. It is only ever
    // set to true, so the caller clears it beforehand.
    bool *readFailed = nullptr;
    // File bytes already loaded into buffer, not bytes handed out; offset counts those within
    // buffer.
    qint64 consumed = 0;
    QByteArray buffer;
    qsizetype offset = 0;

    // Ends the cursor for good: with an empty buffer and nothing left to consume, later calls
    // return false without touching the file.
    bool fail()
    {
        if (readFailed)
            *readFailed = true;
        buffer.clear();
        offset = 0;
        consumed = total; // stays at its end
        return false;
    }

    // Serves samples from the buffer and refills it when it runs out. False means end or failure,
    // told apart only by the flag. With 8193 samples, total is 65544: the first refill takes 65536
    // bytes, the second the last 8.
    bool next(double *value)
    {
        if (offset + kSampleBytes <= buffer.size()) {
            std::memcpy(value, buffer.constData() + offset, kSampleBytes);
            offset += kSampleBytes;
            return true;
        }
        // Checked before the file is locked, so a cursor that has read everything ends normally
        // even if the file is gone.
        if (consumed >= total)
            return false;
        const std::shared_ptr<QTemporaryFile> source = file.lock();
        // A file that was cleared or dropped with its history no longer holds these samples.
        if (!source || !source->isOpen())
            return fail();
        // Emptied first, so a failed seek leaves nothing in the buffer and is caught by the same
        // test as a failed read.
        buffer.clear();
        if (source->seek(consumed))
            buffer = source->read(std::min(total - consumed, kCursorChunkBytes));
        // A short read of whole samples is accepted and the rest fetched by the next refill; one
        // that splits a sample is a failure.
        if (buffer.isEmpty() || buffer.size() % kSampleBytes != 0)
            return fail();
        consumed += buffer.size();
        offset = 0;
        // Goes one level deep at most, since the buffer now holds at least one sample.
        return next(value);
    }
};

bool openTemporaryFile(QTemporaryFile &file, QString *error)
{
    return file.open() || fail(error, file.errorString());
}

// ---- Timing recordings ----

// The time of a timing row: six decimals, fixed notation.
int timeChars(double seconds, char *out, int capacity)
{
    // to_chars ignores the locale, so the decimal point stays '.'; 1.5 becomes 1.500000 with
    // length 8. Too little room gives length 0.
    const auto result = std::to_chars(out, out + capacity, seconds, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? int(result.ptr - out) : 0;
}

QStringList timingColumns(const QStringList &names)
{
    QStringList columns;
    columns.reserve(names.size() + 1);
    columns.append(QStringLiteral("time_s"));
    columns.append(names);
    return columns;
}

// timingFields joined by ',': the time, then per channel "1", "0" or missing. Written into the
// row's own bytes, grown once: a live export makes one row per sample.
void appendTimingFields(QByteArray &row, const TimingSample &sample, int channelCount, QByteArrayView missing)
{
    // 309 digits, a sign, the point and six decimals need 317 characters.
    char time[400]; // six decimals of the largest double
    const int timeLength = timeChars(sample.time, time, int(sizeof time));
    const qsizetype start = row.size();
    // An upper bound: each channel takes a comma plus the longer of one level character and the
    // missing text, so 5 bytes with "null" and 2 with an empty text.
    row.resize(start + timeLength + qsizetype(channelCount) * (1 + std::max(missing.size(), qsizetype(1))));
    char *out = row.data() + start;
    out = std::copy_n(time, timeLength, out);
    for (int channel = 0; channel < channelCount; ++channel) {
        *out++ = ',';
        // Only 32 channels have bits; a column beyond them has no level.
        const std::optional<bool> level = channel < kMaxTimingChannels
            ? sample.levels.level(quint32(1) << channel)
            : std::nullopt;
        if (level)
            *out++ = *level ? '1' : '0';
        else
            out = std::copy_n(missing.data(), missing.size(), out);
    }
    // Cuts off what the bound left over: time 0.5 with levels 1 and missing gives "0.500000,1,",
    // 11 of the 12 bytes made room for.
    row.resize(out - row.constData());
}

QString columnsMessage()
{
    return translated("时序文件首列须为 time_s，并包含 1–%1 个通道").arg(kMaxTimingChannels);
}

QString timingRowMessage(qsizetype row)
{
    return translated("时序数据第 %1 行无效：检查时间、列数和 0/1 状态").arg(row);
}

// Equal times pass because the text keeps six decimals: 1.0000001 and 1.0000002 both read back as
// 1.000000. Callers start previous at 0.
bool acceptsTime(double time, double previous)
{
    return std::isfinite(time) && time >= 0.0 && time >= previous;
}

// Parses the header, then one sample per record; the first bad record discards the whole
// recording. An empty cell sets no level, so "0.5,1," sets channel 0 high and leaves channel 1
// alone.
std::optional<TimingRecording> readTimingCsv(const QByteArray &bytes, QString *error)
{
    const std::optional<QString> text = chartFileText(bytes, false, error);
    if (!text)
        return std::nullopt;
    CsvRecordReader reader(*text);
    QStringList record;
    // The upper limit on columns also protects setLevel, which would wrap channel 32 onto the bit
    // of channel 0.
    if (!reader.next(record) || record.size() < 2 || record.size() > kMaxTimingChannels + 1
        || record.constFirst() != QLatin1String("time_s")) {
        fail(error, columnsMessage());
        return std::nullopt;
    }
    TimingRecording recording;
    recording.channels = record.mid(1);
    const qsizetype channelCount = recording.channels.size();
    double previous = 0.0;
    qsizetype row = 0;
    while (reader.next(record)) {
        // Counted before the test for an empty record, so skipped records still count towards the
        // row number in the message.
        ++row;
        if (record.isEmpty())
            continue;
        TimingSample sample;
        // A wrong number of cells yields no time, which rejects the row before the loop below
        // indexes its cells.
        const std::optional<double> time =
            record.size() == channelCount + 1 ? decimalFromText(record.constFirst()) : std::nullopt;
        sample.time = time.value_or(0.0);
        bool valid = time && acceptsTime(sample.time, previous);
        for (qsizetype channel = 0; valid && channel < channelCount; ++channel) {
            const QString cell = record.at(channel + 1).trimmed();
            if (cell.isEmpty())
                continue;
            valid = cell == QLatin1String("0") || cell == QLatin1String("1");
            // Also runs for a cell that is neither 0 nor 1, but such a sample is dropped with the
            // recording right after the loop.
            sample.levels.setLevel(int(channel), cell == QLatin1String("1"));
        }
        if (!valid) {
            fail(error, timingRowMessage(row));
            return std::nullopt;
        }
        previous = sample.time;
        recording.samples.push_back(sample);
    }
    return recording;
}

// Invalid UTF-8 gets a message of its own without a position; the others name a reason and the
// byte, counted from 1. Errors not listed keep the general reason.
QString timingJsonSyntaxMessage(const QJsonParseError &parseError)
{
    const char *reason = "无效的值";
    switch (parseError.error) {
    case QJsonParseError::UnterminatedObject: reason = "缺少 ',' 或 '}'"; break;
    case QJsonParseError::MissingNameSeparator: reason = "缺少 ':'"; break;
    case QJsonParseError::UnterminatedArray: reason = "缺少 ',' 或 ']'"; break;
    case QJsonParseError::MissingValueSeparator: reason = "缺少 ','"; break;
    case QJsonParseError::TerminationByNumber: reason = "数字不完整"; break;
    case QJsonParseError::IllegalNumber: reason = "无效的数字"; break;
    case QJsonParseError::IllegalEscapeSequence: reason = "无效的转义"; break;
    case QJsonParseError::IllegalUTF8String: return translated("文件不是 UTF-8 文本");
    case QJsonParseError::UnterminatedString: reason = "字符串没有结束"; break;
    case QJsonParseError::MissingObject: reason = "缺少值"; break;
    case QJsonParseError::DeepNesting: reason = "嵌套太深"; break;
    case QJsonParseError::DocumentTooLarge: reason = "文件太大"; break;
    case QJsonParseError::GarbageAtEnd: reason = "多余的数据"; break;
    default: break;
    }
    return translated("JSON 格式错误: %1（第 %2 个字节）").arg(translated(reason), QString::number(parseError.offset + 1));
}

// true, false and strings are refused; 1.0 counts as 1, because the comparison is on the number.
bool isLevelCell(const QJsonValue &cell)
{
    return cell.isNull() || (cell.isDouble() && (cell.toDouble() == 0.0 || cell.toDouble() == 1.0));
}

// Applies the rules of the CSV reader to an object with "columns" and "rows". The row [0.5,1,null]
// sets channel 0 high and leaves channel 1 without a level.
std::optional<TimingRecording> readTimingJson(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The toolkit refuses a lone number, string or literal at the root; that is valid JSON
        // whose root isn't an object.
        PyJsonValue root;
        // A root number that is not finite stays a syntax error; a root such as 5 gets the message
        // about the columns.
        const bool scalarRoot = parseError.error == QJsonParseError::IllegalValue
            && parsePyJson(QString::fromUtf8(bytes), root)
            && !(root.type == PyJsonValue::Type::Float && !std::isfinite(root.number));
        fail(error, scalarRoot ? columnsMessage() : timingJsonSyntaxMessage(parseError));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue columnsValue = object.value(QLatin1String("columns"));
    const QJsonValue rowsValue = object.value(QLatin1String("rows"));
    const QJsonArray columns = columnsValue.toArray();
    // The size test comes before first(), which must not be called on an empty array. A root that
    // isn't an object or a value that isn't an array arrives here as an empty one.
    bool columnsValid = document.isObject() && columnsValue.isArray() && rowsValue.isArray()
        && columns.size() >= 2 && columns.size() <= kMaxTimingChannels + 1
        && columns.first().isString() && columns.first().toString() == QLatin1String("time_s");
    TimingRecording recording;
    for (qsizetype i = 1; columnsValid && i < columns.size(); ++i) {
        columnsValid = columns.at(i).isString();
        recording.channels.append(columns.at(i).toString());
    }
    if (!columnsValid) {
        fail(error, columnsMessage());
        return std::nullopt;
    }
    const QJsonArray rows = rowsValue.toArray();
    double previous = 0.0;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QJsonArray cells = rows.at(row).toArray();
        TimingSample sample;
        // Equal sizes imply at least two cells, so first() has an element to return.
        bool valid = rows.at(row).isArray() && cells.size() == columns.size() && cells.first().isDouble();
        if (valid) {
            sample.time = cells.first().toDouble();
            valid = acceptsTime(sample.time, previous);
        }
        for (qsizetype channel = 1; valid && channel < cells.size(); ++channel) {
            const QJsonValue cell = cells.at(channel);
            valid = isLevelCell(cell);
            if (valid && !cell.isNull())
                sample.levels.setLevel(int(channel - 1), cell.toDouble() == 1.0);
        }
        if (!valid) {
            // row starts at 0 here; adding 1 gives numbers counted from 1, as in the CSV reader.
            fail(error, timingRowMessage(row + 1));
            return std::nullopt;
        }
        previous = sample.time;
        recording.samples.push_back(sample);
    }
    return recording;
}

} // namespace

// Anything but a .json ending, including no extension at all, means CSV.
ChartFileFormat chartFileFormat(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? ChartFileFormat::Json
                                                                            : ChartFileFormat::Csv;
}

// With known 0b011 and high 0b001, mask 1 gives true, mask 2 false and mask 4 no level.
std::optional<bool> TimingLevels::level(quint32 mask) const
{
    if ((mask & known) == 0)
        return std::nullopt;
    return (mask & high) != 0;
}

// Clears both bits first, so high is not left set without known, and an empty value forgets the
// level. Channels outside 0–31 wrap around, so callers must check the range.
void TimingLevels::setLevel(int channel, std::optional<bool> value)
{
    const quint32 mask = quint32(1) << (channel & 31);
    high &= ~mask;
    known &= ~mask;
    if (value) {
        known |= mask;
        if (*value)
            high |= mask;
    }
}

// At least one value is kept, so last() has an answer after any successful append.
ChartHistory::ChartHistory(int maxTail) : m_maxTail(maxTail > 0 ? maxTail : 1) {}

ChartHistory::~ChartHistory() = default;

// A value that isn't finite returns false and leaves error untouched. Count and tail change only
// after the write succeeded, so the next append overwrites a record that was cut short.
bool ChartHistory::append(double value, QString *error)
{
    if (!std::isfinite(value))
        return false;
    if (!m_file) {
        auto file = std::make_shared<QTemporaryFile>();
        if (!openTemporaryFile(*file, error))
            return false;
        // Taken over only once open, so a failed open is tried again by the next append.
        m_file = std::move(file);
    }
    // A cursor moves the shared position and a failed write may leave it past the records, so
    // every record goes to offset count × 8.
    const qint64 end = m_count * kSampleBytes;
    if (m_file->pos() != end && !m_file->seek(end)) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    char bytes[kSampleBytes];
    std::memcpy(bytes, &value, kSampleBytes);
    if (m_file->write(bytes, kSampleBytes) != kSampleBytes) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    m_recent.push_back(value);
    if (m_recent.size() > size_t(m_maxTail))
        m_recent.pop_front();
    ++m_count;
    return true;
}

std::optional<double> ChartHistory::last() const
{
    if (m_recent.empty())
        return std::nullopt;
    return m_recent.back();
}

// Oldest first, and limited to what memory holds: of 3, 4, 5, a request for 2 gives 4, 5. A
// negative n gives an empty list.
QList<double> ChartHistory::tail(int n) const
{
    const size_t take = std::min(size_t(std::max(n, 0)), m_recent.size());
    QList<double> values;
    values.reserve(qsizetype(take));
    for (auto it = m_recent.end() - std::ptrdiff_t(take); it != m_recent.end(); ++it)
        values.append(*it);
    return values;
}

// Without a file the cursor ends at once and the flag stays untouched. Otherwise pending writes
// are flushed and the length is fixed at the present count.
SampleCursor ChartHistory::samples(bool *readFailed)
{
    if (!m_file)
        return [](double *) { return false; };
    m_file->flush();
    auto cursor = std::make_shared<Cursor>();
    cursor->file = m_file;
    cursor->total = m_count * kSampleBytes;
    cursor->readFailed = readFailed;
    return [cursor](double *value) { return cursor->next(value); };
}

// Cursors still out deliver what they have buffered, then report a failure if samples remained.
void ChartHistory::clear()
{
    m_file.reset(); // closes and removes it
    m_count = 0;
    m_recent.clear();
}

QString ChartHistory::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}

TimingChartHistory::TimingChartHistory() = default;

TimingChartHistory::~TimingChartHistory() = default;

// Stores the time unchecked; write() leaves out the ones that aren't finite.
bool TimingChartHistory::append(const TimingSample &sample, QString *error)
{
    if (!m_file) {
        auto file = std::make_unique<QTemporaryFile>();
        if (!openTemporaryFile(*file, error))
            return false;
        m_file = std::move(file);
    }
    const qint64 end = m_count * kTimingRecordBytes;
    if (m_file->pos() != end && !m_file->seek(end)) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    // A new stream per record, so the error status of an earlier failure doesn't carry over.
    QDataStream stream(m_file.get());
    stream << sample.time << sample.levels.high << sample.levels.known;
    if (stream.status() != QDataStream::Ok) {
        if (error)
            *error = m_file->errorString();
        return false;
    }
    ++m_count;
    return true;
}

void TimingChartHistory::clear()
{
    m_file.reset();
    m_count = 0;
}

QString TimingChartHistory::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}

// ---- Timing recordings ----

QByteArray timingCsvHeader(const QStringList &channelNames)
{
    return QByteArray(kUtf8Bom) + csvRow(timingColumns(channelNames)).toUtf8();
}

// For exports written row by row after timingCsvHeader. A negative channel count is treated as 0,
// leaving only the time.
QByteArray timingCsvRow(const TimingSample &sample, int channelCount)
{
    QByteArray row;
    // The time's usual length, a comma and a level per channel, the line end.
    row.reserve(24 + 2 * qsizetype(std::max(channelCount, 0)) + 2);
    appendTimingFields(row, sample, std::max(channelCount, 0), QByteArrayView());
    row.append("\r\n");
    return row;
}

// Replays the records from the start. Moving the file position is harmless to later appends, as
// they seek to the end of the records themselves.
bool TimingChartHistory::write(QIODevice *device, ChartFileFormat format, const QStringList &channelNames,
                               double endTime, QString *error) const
{
    if (m_count == 0 || !m_file)
        return fail(error, translated("暂无可导出的时序数据"));
    if (!m_file->flush() || !m_file->seek(0))
        return fail(error, m_file->errorString());
    const bool json = format == ChartFileFormat::Json;
    const int channelCount = int(channelNames.size());
    // JSON needs a value in every place, CSV can leave the cell empty; the readers take both as no
    // level.
    const QByteArrayView missing = json ? QByteArrayView("null") : QByteArrayView();
    ChunkedWriter writer(device);
    const QStringList columns = timingColumns(channelNames);
    if (json) {
        writer.addUtf8("{\"columns\":[");
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                writer.addUtf8(",");
            writer.add(pyJsonString(columns.at(i)));
        }
        writer.addUtf8("],\"rows\":[");
    } else {
        writer.addUtf8(kUtf8Bom);
        writer.add(csvRow(columns));
    }
    QByteArray row;
    bool firstRow = true;
    auto writeRow = [&](const TimingSample &sample) {
        row.resize(0);
        if (json) {
            if (!firstRow)
                row.append(',');
            row.append('[');
            appendTimingFields(row, sample, channelCount, missing);
            row.append(']');
        } else {
            appendTimingFields(row, sample, channelCount, missing);
            row.append("\r\n");
        }
        firstRow = false;
        writer.addUtf8(row);
    };

    QDataStream stream(m_file.get());
    std::optional<TimingSample> last;
    for (qint64 i = 0; i < m_count; ++i) {
        TimingSample sample;
        stream >> sample.time >> sample.levels.high >> sample.levels.known;
        // Part of the output may already be on the device by now, so the caller has to discard it.
        if (stream.status() != QDataStream::Ok)
            return fail(error, translated("无法读取曲线历史"));
        // A time that is not finite has no text that reads back.
        if (!std::isfinite(sample.time))
            continue;
        writeRow(sample);
        last = sample;
    }
    // Repeats the last levels at endTime to show how long they held: a last sample at 2.0 and an
    // endTime of 5.0 add a row at 5.0. An endTime that isn't later adds none.
    if (last && last->time < endTime && std::isfinite(endTime)) {
        TimingSample closing = *last;
        closing.time = endTime;
        writeRow(closing);
    }
    if (json)
        writer.addUtf8("]}");
    return writer.finish(error);
}

std::optional<TimingRecording> readTimingRecording(const QByteArray &bytes, ChartFileFormat format, QString *error)
{
    if (bytes.size() > kMaxChartFileBytes) {
        fail(error, translated("无法读取曲线历史"));
        return std::nullopt;
    }
    std::optional<TimingRecording> recording =
        format == ChartFileFormat::Json ? readTimingJson(bytes, error) : readTimingCsv(bytes, error);
    // Both parsers accept a valid header without rows; refusing it here means a returned recording
    // has at least one sample.
    if (recording && recording->samples.empty()) {
        fail(error, translated("文件没有时序样本"));
        return std::nullopt;
    }
    return recording;
}

// QSaveFile collects the output beside the target and replaces it on commit, so a failed export
// leaves an existing file as it was.
bool saveTimingRecording(const QString &path, const TimingChartHistory &history, const QStringList &channelNames,
                         double endTime, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (!history.write(&file, chartFileFormat(path), channelNames, endTime, error)) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file, error);
}

} // namespace tmsl
