// Text lines on the receive hot path: bytes to records on the GUI thread.
#include "core/protocol/line_parser.h"

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

constexpr qsizetype kChunk = 1460; // one TCP segment

QList<QByteArray> chunksOf(const QByteArray &line, int lines)
{
    QByteArray stream;
    for (int i = 0; i < lines; ++i)
        stream += line;
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size(); at += kChunk)
        chunks.append(stream.mid(at, kChunk));
    return chunks;
}

void run(benchmark::State &state, const QByteArray &line)
{
    const QList<QByteArray> chunks = chunksOf(line, 10000);
    LineParser parser({}, 65536);
    qint64 records = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const QByteArray &chunk : chunks) {
            const QList<DecodedRecord> decoded = parser.decodeRecords(chunk);
            records += decoded.size();
            bytes += chunk.size();
            benchmark::DoNotOptimize(decoded.data());
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
}

// At least 500k records/s (about 12 MB/s, a saturated 100 Mbit/s link).
void keyValueLines(benchmark::State &state)
{
    run(state, "temp=253,hum=40.5,st=OK\n");
}
BENCHMARK(keyValueLines)->Unit(benchmark::kMillisecond);

// At least 100k records/s.
void jsonLines(benchmark::State &state)
{
    run(state, R"({"a":1,"b":2.5,"c":"x","d":true,"e":null,"f":-3,"g":"long text","h":1e3,"i":[1,2],"j":{"k":0}})"
               "\n");
}
BENCHMARK(jsonLines)->Unit(benchmark::kMillisecond);

} // namespace
