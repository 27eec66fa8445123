// A 64 MiB package from the loopback fake server, hashed and written to the staging folder as it
// streams, next to plain libcrypto's SHA-256 over the same bytes in memory: the download should
// cost little more than its hash, and its memory stays flat because no body is buffered whole.
#include "designer/update/update_service.h"
#include "plain_sha256.h"
#include "tests/support/fake_http_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTemporaryDir>

using namespace tmsl;

namespace {

constexpr qint64 kUpdateBenchSize = qint64(64) << 20;

const QByteArray &packageBytes()
{
    static const QByteArray bytes = [] {
        QByteArray made(kUpdateBenchSize, Qt::Uninitialized);
        for (qint64 i = 0; i < kUpdateBenchSize; ++i)
            made[i] = char((i * 131 + i / 4096) & 0xff);
        return made;
    }();
    return bytes;
}

void hashAlone(benchmark::State &state)
{
    const QByteArray &bytes = packageBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainSha256::hash(bytes));
    state.SetBytesProcessed(state.iterations() * kUpdateBenchSize);
}

// Target: at least 150 MiB/s, and at most twice the hash alone.
void downloadPackage(benchmark::State &state)
{
    const QByteArray &bytes = packageBytes();
    const QString name = QStringLiteral("p-linux-x64.deb");
    test::FakeHttpServer server;
    QList<test::HttpStep> steps;
    for (qint64 at = 0; at < kUpdateBenchSize; at += qint64(1) << 20)
        steps.append({bytes.mid(at, qint64(1) << 20), 0});
    server.route("/p", test::HttpAnswer::stream(steps, test::HttpAnswer::Framing::ContentLength, "application/octet-stream"));
    const QByteArray digest = PlainSha256::hash(bytes).toHex();
    server.route("/p.sha256", test::HttpAnswer::stream({{digest + "  " + name.toUtf8() + "\n", 0}}));
    ReleaseInfo release;
    release.packageName = name;
    release.packageUrl = QUrl(server.baseUrl() + QStringLiteral("/p"));
    release.packageSize = kUpdateBenchSize;
    release.checksumName = name + QStringLiteral(".sha256");
    release.checksumUrl = QUrl(server.baseUrl() + QStringLiteral("/p.sha256"));
    QTemporaryDir staging;
    UpdateService service;
    service.setProxy(QNetworkProxy::NoProxy);
    bool done = false;
    QObject::connect(&service, &UpdateService::downloaded, [&done] { done = true; });
    QObject::connect(&service, &UpdateService::failed, [&done, &state](const QString &error) {
        done = true;
        state.SkipWithError(qPrintable(error));
    });
    for (auto _ : state) {
        done = false;
        service.download(release, staging.path());
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    state.SetBytesProcessed(state.iterations() * kUpdateBenchSize);
}

} // namespace

BENCHMARK(hashAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(downloadPackage)->Unit(benchmark::kMillisecond);
