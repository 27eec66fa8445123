// Reading a large DBC file beside the floor of decoding it and finding its lines, and the per-frame
// message lookup.
#include "bench/dbc_fixture.h"
#include "core/can/dbc.h"

#include <QStringDecoder>

#include <benchmark/benchmark.h>

using namespace tmsl;
using bench::generatedDbc;

namespace {

void parseLargeFile(benchmark::State &state)
{
    const QByteArray text = generatedDbc();
    for (auto _ : state) {
        auto database = Dbc::parse(text);
        benchmark::DoNotOptimize(database);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(parseLargeFile)->Unit(benchmark::kMillisecond);

// The floor of any reader of the file: decoding it and finding its lines.
void decodeAndSplitFloor(benchmark::State &state)
{
    const QByteArray text = generatedDbc();
    for (auto _ : state) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(text);
        qsizetype lines = 0;
        for (qsizetype at = decoded.indexOf(u'\n'); at >= 0; at = decoded.indexOf(u'\n', at + 1))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(decodeAndSplitFloor)->Unit(benchmark::kMillisecond);

void findMessage(benchmark::State &state)
{
    const auto database = Dbc::parse(generatedDbc());
    // Another priority, so every lookup goes through the J1939 index.
    const CanId received{(0x18F00000u + 1000u * 256 + 0x21) & ~(7u << 26), true};
    for (auto _ : state)
        benchmark::DoNotOptimize(database->find(received));
}
BENCHMARK(findMessage);

} // namespace
