// Fingerprinting a prepared package on the GUI thread, beside the least a plain library needs for
// the same digest in the same process: the file read in 1 MiB blocks into libcrypto's SHA-256
// (Qt's QCryptographicHash in a build without libcrypto, as the installer then uses).

#include "designer/update/update_installer.h"
#include "plain_sha256.h"

#include <QFile>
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
    if (installer.digest().size() != 64)
        state.SkipWithError("the package was not prepared");
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_Prepare)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSha256(benchmark::State &state)
{
    const QString path = packageFile();
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the package");
            return;
        }
        PlainSha256 hash;
        for (qint64 got; (got = in.read(block.data(), block.size())) > 0;)
            hash.addData(QByteArrayView(block.constData(), got));
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_PlainSha256)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
