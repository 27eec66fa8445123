#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QTemporaryFile;

namespace tmsl {

// A timing recording has 1 to this many channels, one bit of TimingLevels each.
inline constexpr int kMaxTimingChannels = 32;

enum class ChartFileFormat { Csv = 0, Json = 1 };

// Json when the name ends with ".json" in any letter case, otherwise Csv.
ChartFileFormat chartFileFormat(const QString &fileName);

// Levels of up to 32 logic channels: bit i of high is set only when bit i of known is.
struct TimingLevels {
    quint32 high = 0;
    quint32 known = 0;

    // None when mask shares no bit with known; else whether it shares a bit with high.
    std::optional<bool> level(quint32 mask) const;
    // Acts on channel & 31; without a value the channel has no level.
    void setLevel(int channel, std::optional<bool> value);

    friend bool operator==(const TimingLevels &, const TimingLevels &) = default;
};

struct TimingSample {
    double time = 0.0; // seconds since the start of the recording
    TimingLevels levels;

    friend bool operator==(const TimingSample &, const TimingSample &) = default;
};

// Yields the next sample through the pointer and returns true, or returns false at the end or
// after a read failure (which it reports through the flag it was made with).
using SampleCursor = std::function<bool(double *)>;

// The history of one curve: the newest samples in memory, every accepted sample in a private
// temporary file that is removed with the history.
class ChartHistory {
public:
    // maxTail 0 or less keeps one sample in memory.
    explicit ChartHistory(int maxTail);
    ~ChartHistory();
    ChartHistory(const ChartHistory &) = delete;
    ChartHistory &operator=(const ChartHistory &) = delete;

    // Records one sample. A value that is not finite gives false and leaves error untouched; a
    // file failure gives false with the file's error text and changes nothing (the next call
    // tries again at the same offset).
    bool append(double value, QString *error = nullptr);

    // The newest sample, none when nothing was recorded since construction or clear().
    std::optional<double> last() const;
    // The newest min(max(n, 0), held) samples, oldest first.
    QList<double> tail(int n) const;

    // A cursor over every sample recorded so far, oldest first, read from the file in chunks of
    // at most 64 KiB. Samples appended later are not part of it. A short read, or use after
    // clear() or after the history is gone, ends the cursor and sets *readFailed (when given);
    // the cursor never clears the flag.
    SampleCursor samples(bool *readFailed = nullptr);

    // Forgets everything and removes the file; the next sample starts a new one.
    void clear();

    int maxTail() const { return m_maxTail; }
    qint64 count() const { return m_count; }
    // Path of the history file, empty while there is none.
    QString fileName() const;

private:
    int m_maxTail;
    std::deque<double> m_recent;
    qint64 m_count = 0;
    // Shared only so that cursors can tell a removed file from a live one.
    std::shared_ptr<QTemporaryFile> m_file;
};

// The samples of a digital timing chart in a private temporary file of 16-byte big-endian
// records (time, high, known), removed with the history.
class TimingChartHistory {
public:
    TimingChartHistory();
    ~TimingChartHistory();
    TimingChartHistory(const TimingChartHistory &) = delete;
    TimingChartHistory &operator=(const TimingChartHistory &) = delete;

    // Appends one record at offset count × 16. On a file failure returns false with the file's
    // error text; count is unchanged.
    bool append(const TimingSample &sample, QString *error = nullptr);

    // Closes and removes the file.
    void clear();

    // Exports the whole recording with channelNames.size() level columns (beyond 32 without a
    // level), and one more row at endTime when the last sample is older; a record whose time
    // isn't finite is left out. False with "暂无可导出的时序数据" when empty, with
    // "无法读取曲线历史" when the records can't be read back, with the device's error text when it
    // refuses bytes (the caller then discards the partial file). The history is unchanged.
    bool write(QIODevice *device, ChartFileFormat format, const QStringList &channelNames, double endTime,
               QString *error = nullptr) const;

    qint64 count() const { return m_count; }
    // Path of the history file, empty while there is none.
    QString fileName() const;

private:
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_count = 0;
};

// What a timing recording file holds.
struct TimingRecording {
    QStringList channels; // channel i is bit i of every sample's masks
    std::deque<TimingSample> samples;
};

// The byte-order mark and the CSV header record "time_s" + names.
QByteArray timingCsvHeader(const QStringList &channelNames);
// One CSV data record with CRLF for channels 0 to channelCount - 1: the time with six decimals,
// then 1, 0 or empty per channel; channels beyond 32 have no level.
QByteArray timingCsvRow(const TimingSample &sample, int channelCount);

// Reads a whole timing recording (CSV or JSON): 1 to 32 channels, times rising from 0, levels
// 0, 1 or none. None on failure, with one message in error; more than kMaxChartFileBytes fail
// with "无法读取曲线历史".
std::optional<TimingRecording> readTimingRecording(const QByteArray &bytes, ChartFileFormat format,
                                                   QString *error = nullptr);

// Saves the history to path (format from its name) through an atomic save file, as
// TimingChartHistory::write does; an existing file stays as it was on failure.
bool saveTimingRecording(const QString &path, const TimingChartHistory &history, const QStringList &channelNames,
                         double endTime, QString *error = nullptr);

} // namespace tmsl
