// Chart history files and timing recordings as an operator loads them, in both forms.
#include "core/pointmap/chart_file.h"

#include <QBuffer>

#include <cmath>
#include <cstdint>

using namespace tmsl;

namespace {

bool sameNames(const QStringList &a, const QStringList &b)
{
    // CR comes back as LF from CSV and a lone surrogate can't be written as UTF-8.
    for (const QString &name : a) {
        // One such character in a name drops the comparison of the whole list to its length, since
        // the names can't be expected to come back unchanged.
        for (const QChar c : name) {
            if (c == u'\r' || c.isSurrogate())
                return a.size() == b.size();
        }
    }
    return a == b;
}

void checkChart(const QByteArray &bytes, ChartFileFormat format)
{
    QStringList names;
    QList<QList<double>> values;
    QString error;
    // A refused file must come with an error text; the lists aren't looked at in that case.
    if (!readChartFile(bytes, format, names, values, &error)) {
        if (error.isEmpty())
            __builtin_trap();
        return;
    }
    if (values.size() != names.size())
        __builtin_trap();
    QList<SampleCursor> cursors;
    for (const QList<double> &curve : values) {
        for (double v : curve) {
            // Infinity and NaN must not get through the reader. The exact comparison further down
            // needs this too, as NaN never equals itself.
            if (!std::isfinite(v))
                __builtin_trap();
        }
        // The position is held through a shared pointer, so copies of the cursor go on from the
        // same place. The lambda is not mutable and couldn't advance a counter of its own.
        auto at = std::make_shared<qsizetype>(0);
        cursors.append([curve, at](double *value) {
            // False marks the end of the curve and leaves the value untouched; an empty curve ends
            // at the first call.
            if (*at >= curve.size())
                return false;
            *value = curve.at((*at)++);
            return true;
        });
    }
    // Written back and read again, the file says the same.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writeChartFile(&buffer, format, names, cursors))
        __builtin_trap();
    QStringList namesBack;
    QList<QList<double>> valuesBack;
    if (!readChartFile(buffer.data(), format, namesBack, valuesBack) || !sameNames(names, namesBack))
        __builtin_trap();
    if (valuesBack.size() != values.size())
        __builtin_trap();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (valuesBack[i].size() != values[i].size())
            __builtin_trap();
        for (qsizetype k = 0; k < values[i].size(); ++k) {
            // Compared bit for bit in effect, without a tolerance: the writer has to put out
            // enough digits for each double to come back as the same number.
            if (valuesBack[i][k] != values[i][k])
                __builtin_trap();
        }
    }
}

void checkTiming(const QByteArray &bytes, ChartFileFormat format)
{
    QString error;
    const std::optional<TimingRecording> recording = readTimingRecording(bytes, format, &error);
    if (!recording) {
        if (error.isEmpty())
            __builtin_trap();
        return;
    }
    const qsizetype channels = recording->channels.size();
    // An accepted recording has at least one channel, no more than the limit, and at least one
    // sample.
    if (channels < 1 || channels > kMaxTimingChannels || recording->samples.empty())
        __builtin_trap();
    double previous = 0.0;
    for (const TimingSample &sample : recording->samples) {
        // Starting from 0, times may repeat but not go back, so a negative first time fails. A
        // channel can be high only where its level is known: high 101 with known 001 leaves 100
        // and stops the run.
        if (!std::isfinite(sample.time) || sample.time < previous || (sample.levels.high & ~sample.levels.known))
            __builtin_trap();
        previous = sample.time;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The same bytes go through both readers, so each also meets input in the other's form.
    for (ChartFileFormat format : {ChartFileFormat::Csv, ChartFileFormat::Json}) {
        checkChart(bytes, format);
        checkTiming(bytes, format);
    }
    const QString text = QString::fromUtf8(bytes);
    PyJsonValue value;
    QString error;
    if (!parsePyJson(text, value, &error) && error.isEmpty())
        __builtin_trap();
    double sample = 0.0;
    // An accepted text must give a finite number; a refused one makes no promise about the value.
    if (sampleFromText(text, sample) && !std::isfinite(sample))
        __builtin_trap();
    return 0;
}
