// The property editor asks for a binding's CAN problem on every row refresh, so a DBC file must
// be parsed once per content change. Targets: a cache hit (two file-system reads) at least 1000
// times cheaper than a miss (a parse of the 2,000-message file), and the whole check of a binding
// on a project with 20 CAN cards within 1 ms once warm.
#include "bench/dbc_fixture.h"
#include "designer/can/can_sources.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

bool setBenchFileTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

void BM_CacheHit(benchmark::State &state)
{
    const QString path = bench::generatedDbcPath();
    if (!tmsl::designerCanDatabase(nullptr, path)) {
        state.SkipWithError("the generated DBC file does not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::designerCanDatabase(nullptr, path));
}

// A new modification time before every call: each call parses the file again.
void BM_CacheMiss(benchmark::State &state)
{
    const QString path = bench::generatedDbcPath();
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setBenchFileTime(path, base.addSecs(++round % 2));
        state.ResumeTiming();
        benchmark::DoNotOptimize(tmsl::designerCanDatabase(nullptr, path));
    }
}

// 20 CAN cards of two channels each, the bound one with the generated DBC file.
QJsonArray twentyCards(const QString &dbcPath)
{
    QJsonArray widgets;
    for (int card = 0; card < 20; ++card) {
        const QJsonArray channels{QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN0")}},
                                  QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN1")},
                                              {QStringLiteral("canTransport"), QStringLiteral("J1939")}}};
        widgets.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("CanConfigCard")},
            {QStringLiteral("id"), QStringLiteral("can%1").arg(card)},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("dbcFile"), dbcPath}, {QStringLiteral("canChannels"), channels}}}});
    }
    return widgets;
}

void BM_WarmProblem(benchmark::State &state)
{
    const QJsonArray widgets = twentyCards(bench::generatedDbcPath());
    const QJsonObject binding{{QStringLiteral("sourceCardId"), QStringLiteral("can19")},
                              {QStringLiteral("sourceEndpoint"), QStringLiteral("CAN1")},
                              {QStringLiteral("canId"), QStringLiteral("18F00021")},
                              {QStringLiteral("canStartBit"), 8},
                              {QStringLiteral("canBitLength"), 8}};
    const QString first = tmsl::canSignalProblem(nullptr, widgets, binding);
    if (!first.isEmpty()) {
        state.SkipWithError(qPrintable(first));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::canSignalProblem(nullptr, widgets, binding));
}

BENCHMARK(BM_CacheHit)->Name("cacheHit");
BENCHMARK(BM_CacheMiss)->Name("cacheMiss")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmProblem)->Name("warmProblem")->Unit(benchmark::kMicrosecond);

} // namespace
