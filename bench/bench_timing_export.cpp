// The timing chart's files: the automatic CSV export of a chart with 8 channels whose every sample
// is a level change (one row each, flushed once a second), beside a plain QFile write of the same
// bytes; and the full export of a run of 1,000,000 samples from its history, beside a plain copy
// of the history's own temporary file, with the growth of the resident size while it streams.
#include "bench/bench_memory.h"
#include "core/pointmap/chart_history.h"
#include "widgets/charts/digital_timing_chart.h"
#include "widgets/charts/digital_timing_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace tmsl;

namespace {

constexpr int kChannels = 8;
constexpr int kRows = 200000;
constexpr qint64 kHistorySamples = 1000000;

std::unique_ptr<DigitalTimingChartWidget> makeChart()
{
    QJsonObject properties{{"timingSource", "逐路绑定"}, {"curveCount", kChannels}};
    for (int n = 0; n < kChannels; ++n)
        properties.insert(QStringLiteral("_curve_%1_name").arg(n), QStringLiteral("channel %1").arg(n));
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    HmiWidget *widget = buildHmiWidget(QStringLiteral("DigitalTimingChart"), properties, nullptr, QString());
    setHmiWidgetFactory(previous);
    return std::unique_ptr<DigitalTimingChartWidget>(qobject_cast<DigitalTimingChartWidget *>(widget));
}

// Sample i: every one differs from the one before, 1 ms apart.
TimingSample sampleAt(qint64 i)
{
    TimingSample sample;
    sample.time = double(i) * 0.001;
    sample.levels.known = 0xFFu;
    sample.levels.high = quint32(i * 37 + (i >> 3)) & 0xFFu;
    if (i > 0 && sample.levels.high == (quint32((i - 1) * 37 + ((i - 1) >> 3)) & 0xFFu))
        sample.levels.high ^= 1u;
    return sample;
}

// Target: at least 100,000 rows/s, each row a sample the chart accepts.
void BM_AutoExportRows(benchmark::State &state)
{
    QTemporaryDir folder;
    auto chart = makeChart();
    if (!chart) {
        state.SkipWithError("no chart");
        return;
    }
    chart->exportDirectory = folder.path();
    qint64 run = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        chart->autoExportNamer = [run] { return QStringLiteral("timing-%1.csv").arg(run); };
        chart->startAutoExport();
        QElapsedTimer sinceFlush;
        sinceFlush.start();
        for (qint64 i = 0; i < kRows; ++i) {
            chart->appendSample(sampleAt(i));
            // The flush timer's share, without an event loop.
            if (sinceFlush.elapsed() >= 1000) {
                chart->flushAutoExport();
                sinceFlush.restart();
            }
        }
        chart->stopAutoExport();
        state.PauseTiming();
        const QString path = QDir(folder.path()).filePath(QStringLiteral("timing-%1.csv").arg(run));
        bytes += QFileInfo(path).size();
        QFile::remove(path);
        chart->plot->samples.clear();
        ++run;
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_AutoExportRows)->Iterations(5)->Unit(benchmark::kMillisecond);

// The peer: the same bytes through a plain QFile, flushed once a second.
void BM_PlainFileRows(benchmark::State &state)
{
    QTemporaryDir folder;
    QList<QByteArray> rows;
    rows.reserve(kRows);
    for (qint64 i = 0; i < kRows; ++i)
        rows.append(timingCsvRow(sampleAt(i), kChannels));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("plain.csv"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        QElapsedTimer sinceFlush;
        sinceFlush.start();
        for (const QByteArray &row : std::as_const(rows)) {
            file.write(row);
            if (sinceFlush.elapsed() >= 1000) {
                file.flush();
                sinceFlush.restart();
            }
        }
        file.close();
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFileRows)->Iterations(5)->Unit(benchmark::kMillisecond);

// A chart whose run history holds kHistorySamples samples.
struct FilledChart {
    FilledChart()
    {
        chart = makeChart();
        if (!chart)
            return;
        for (qint64 i = 0; i < kHistorySamples; ++i)
            chart->history.append(sampleAt(i));
    }
    std::unique_ptr<DigitalTimingChartWidget> chart;
};

// Target: streams from the history file (resident size grows by less than 1 MiB) at a rate close
// to a copy of that file.
void BM_FullExport(benchmark::State &state)
{
    QTemporaryDir folder;
    FilledChart filled;
    if (!filled.chart || filled.chart->history.count() != kHistorySamples) {
        state.SkipWithError("no history");
        return;
    }
    const QString path = QDir(folder.path()).filePath(QStringLiteral("run.csv"));
    qint64 bytes = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = tmsl::bench::currentRssKb();
        if (!filled.chart->saveHistory(path))
            state.SkipWithError("export failed");
        growth = std::max(growth, tmsl::bench::currentRssKb() - before);
        state.PauseTiming();
        bytes += QFileInfo(path).size();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kHistorySamples);
    state.counters["rss_growth_KiB"] = double(growth);
}
BENCHMARK(BM_FullExport)->Iterations(3)->Unit(benchmark::kMillisecond);

// The peer: a plain copy of the history's temporary file.
void BM_CopyHistoryFile(benchmark::State &state)
{
    QTemporaryDir folder;
    FilledChart filled;
    if (!filled.chart) {
        state.SkipWithError("no history");
        return;
    }
    const QString source = filled.chart->history.fileName();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("copy.bin"));
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!QFile::copy(source, path))
            state.SkipWithError("copy failed");
        state.PauseTiming();
        bytes += QFileInfo(path).size();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CopyHistoryFile)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
