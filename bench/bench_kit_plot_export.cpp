// Exporting the real-time plot's data as CSV: 8 series of 120,000 points each.
// Goals: the merged layout (every series x-ordered) in 1 s or less, shown beside the disk's floor
// measured in the same run (one QFile::write of a buffer the size of that CSV into the same
// folder). The grouped layout (one series not x-ordered) sorts every stored point by x, so its
// time and the growth of the peak resident size it causes are reported beside the merged figures;
// its flat list of 24-byte entries plus the sort's buffer keep that near 35 MB (the merged layout
// needs no more than the lines it writes).
#include "bench/bench_memory.h"
#include "kit/realtime_plot_widget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace LumoraQt;

namespace {

constexpr int exportSeries = 8;
constexpr int exportPoints = 120000;

QTemporaryDir &exportFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Every series x-ordered at x = 0 … 119,999; with scrambled, the last series holds the same x
// values in a scrambled order, so the plot takes the grouped layout.
std::unique_ptr<RealtimePlotWidget> exportPlot(bool scrambled)
{
    auto plot = std::make_unique<RealtimePlotWidget>();
    plot->clearSeries();
    plot->setCapacity(exportPoints);
    for (int series = 0; series < exportSeries; ++series) {
        plot->addSeries(QStringLiteral("Series %1").arg(series + 1));
        const bool scrambleThis = scrambled && series == exportSeries - 1;
        for (int index = 0; index < exportPoints; ++index) {
            // 7919 is prime and does not divide 120,000, so index × 7919 walks every x once.
            const int x = scrambleThis ? int((qint64(index) * 7919) % exportPoints) : index;
            plot->appendPoint(series, x, 0.001 * x * (series + 1) - 17.25);
        }
    }
    return plot;
}

qint64 mergedCsvBytes = 0;

void BM_DiskFloor(benchmark::State &state)
{
    // The size of the merged CSV, written once here so the floor writes exactly as much.
    const QString probe = QDir(exportFolder().path()).filePath(QStringLiteral("probe.csv"));
    if (!exportPlot(false)->writeCsv(probe)) {
        state.SkipWithError("the CSV could not be written");
        return;
    }
    mergedCsvBytes = QFileInfo(probe).size();
    const QByteArray buffer(mergedCsvBytes, 'x');
    const QString path = QDir(exportFolder().path()).filePath(QStringLiteral("floor.bin"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(buffer) != buffer.size() || !file.flush()) {
            state.SkipWithError("the floor could not be written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * mergedCsvBytes);
}
BENCHMARK(BM_DiskFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

void exportCsvLayout(benchmark::State &state, bool scrambled)
{
    const long before = tmsl::bench::peakRssKb();
    const std::unique_ptr<RealtimePlotWidget> plot = exportPlot(scrambled);
    const long afterFilling = tmsl::bench::peakRssKb();
    const QString path = QDir(exportFolder().path()).filePath(QStringLiteral("plot.csv"));
    for (auto _ : state) {
        if (!plot->writeCsv(path)) {
            state.SkipWithError("the CSV could not be written");
            return;
        }
    }
    const qint64 bytes = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["points"] = double(exportSeries) * exportPoints;
    state.counters["csv_MB"] = double(bytes) / 1e6;
    // Peak growth during the export itself, the plot's own storage excluded.
    state.counters["export_peak_growth_MB"] = double(tmsl::bench::peakRssKb() - std::max(before, afterFilling)) / 1e3;
}

void BM_MergedCsv(benchmark::State &state)
{
    exportCsvLayout(state, false);
}
BENCHMARK(BM_MergedCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupedCsv(benchmark::State &state)
{
    exportCsvLayout(state, true);
}
BENCHMARK(BM_GroupedCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
