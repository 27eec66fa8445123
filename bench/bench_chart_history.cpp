// Chart histories: recording samples, exporting them and reading chart files back.
#include "core/pointmap/chart_file.h"

#include <QIODevice>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tmsl;

namespace {

// Takes every byte and keeps only the count, so that exports measure themselves, not a disk.
class CountingDevice : public QIODevice {
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        written += size;
        return size;
    }
};

double sampleAt(qint64 i)
{
    return 20.0 + 5.0 * std::sin(double(i) * 0.001) + double(i % 7) * 0.125;
}

// Target: at least 10M samples/s per curve.
void ChartHistoryAppend(benchmark::State &state)
{
    ChartHistory history(10000);
    qint64 i = 0;
    for (auto _ : state) {
        history.append(sampleAt(i));
        // Keeps the file at a few tens of MiB however long the run.
        if (++i % (1 << 22) == 0)
            history.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ChartHistoryAppend);

// Target: CSV export of at least 3M samples/s; a 10-hour 100 Hz curve is 3.6M samples.
void WriteChartFile(benchmark::State &state)
{
    const int curves = int(state.range(0));
    const qint64 perCurve = state.range(1);
    std::vector<std::unique_ptr<ChartHistory>> histories;
    QStringList names;
    for (int c = 0; c < curves; ++c) {
        histories.push_back(std::make_unique<ChartHistory>(10000));
        names.append(QStringLiteral("curve %1").arg(c));
        for (qint64 i = 0; i < perCurve; ++i)
            histories.back()->append(sampleAt(i + c));
    }
    const auto format = ChartFileFormat(state.range(2));
    qint64 bytes = 0;
    for (auto _ : state) {
        QList<SampleCursor> cursors;
        for (const auto &history : histories)
            cursors.append(history->samples());
        CountingDevice device;
        writeChartFile(&device, format, names, cursors);
        bytes += device.written;
    }
    state.SetItemsProcessed(state.iterations() * curves * perCurve);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(WriteChartFile)
    ->Args({1, 3600000, int(ChartFileFormat::Csv)})
    ->Args({8, 500000, int(ChartFileFormat::Csv)})
    ->Args({1, 3600000, int(ChartFileFormat::Json)})
    ->Unit(benchmark::kMillisecond);

QString chartJson(int samples)
{
    QString text = QStringLiteral("{\"Temp\":[");
    for (int i = 0; i < samples; ++i) {
        if (i > 0)
            text += u',';
        text += pythonFloatRepr(sampleAt(i));
    }
    return text + QStringLiteral("]}");
}

// Target: at least 50 MB/s. The large input also measures fresh memory for the value tree,
// which some virtual machines make far dearer than the parse.
void ParsePyJson(benchmark::State &state)
{
    const QString text = chartJson(int(state.range(0)));
    for (auto _ : state) {
        PyJsonValue value;
        benchmark::DoNotOptimize(parsePyJson(text, value));
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(ParsePyJson)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void ReadChartFile(benchmark::State &state)
{
    const QByteArray bytes = chartJson(int(state.range(0))).toUtf8();
    const auto format = ChartFileFormat::Json;
    for (auto _ : state) {
        QStringList names;
        QList<QList<double>> values;
        benchmark::DoNotOptimize(readChartFile(bytes, format, names, values));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(ReadChartFile)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void PythonFloatRepr(benchmark::State &state)
{
    qint64 i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pythonFloatRepr(sampleAt(i++)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PythonFloatRepr);

void TimingWrite(benchmark::State &state)
{
    TimingChartHistory history;
    TimingSample sample;
    for (int i = 0; i < 200000; ++i) {
        sample.time = i * 0.001;
        sample.levels.setLevel(i % 8, i % 3 == 0);
        history.append(sample);
    }
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                               QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H")};
    for (auto _ : state) {
        CountingDevice device;
        history.write(&device, ChartFileFormat::Csv, names, 300.0);
    }
    state.SetItemsProcessed(state.iterations() * history.count());
}
BENCHMARK(TimingWrite)->Unit(benchmark::kMillisecond);

} // namespace
