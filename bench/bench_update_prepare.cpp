// Fingerprinting a prepared package on the GUI thread, beside the system's sha256sum of the same
// file in the same run.

#include "designer/update/update_installer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kPackageBytes = qint64(64) << 20;

const QString &packageFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("tamsel-studio.deb"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, Qt::Uninitialized);
            for (qint64 written = 0; written < kPackageBytes; written += block.size()) {
                for (int i = 0; i < block.size(); ++i)
                    block[i] = char((written + i) * 131 >> 3);
                out.write(block);
            }
        }
        return file;
    }();
    return path;
}

void BM_Prepare(benchmark::State &state)
{
    const QString path = packageFile();
    tmsl::UpdateInstaller installer;
    for (auto _ : state) {
        installer.prepare(path);
        benchmark::DoNotOptimize(installer.digest());
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_Prepare)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sum(benchmark::State &state)
{
    const QString path = packageFile();
    for (auto _ : state) {
        QProcess sum;
        sum.start(QStringLiteral("sha256sum"), {path});
        sum.waitForFinished(-1);
        benchmark::DoNotOptimize(sum.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_Sha256sum)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
