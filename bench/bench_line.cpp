// Text lines on the receive hot path: bytes to records on the GUI thread.
#include "core/protocol/line_parser.h"

#include <benchmark/benchmark.h>

#include <cstring>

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

constexpr char kKeyValueLine[] = "temp=253,hum=40.5,st=OK\n"; // 24 bytes
constexpr char kCsvLine[] = "253,40.5,-7,1e3,OK,12,9\n";   // 24 bytes

// At least 2M records/s, and within 20 times the bare line split below.
void keyValueLines(benchmark::State &state)
{
    run(state, kKeyValueLine);
}
BENCHMARK(keyValueLines)->Unit(benchmark::kMillisecond);

void csvLines(benchmark::State &state)
{
    run(state, kCsvLine);
}
BENCHMARK(csvLines)->Unit(benchmark::kMillisecond);

// The floor: the same chunks cut into lines with memchr and nothing else.
void lineSplitFloor(benchmark::State &state)
{
    const QList<QByteArray> chunks = chunksOf(kKeyValueLine, 10000);
    qint64 lines = 0;
    for (auto _ : state) {
        for (const QByteArray &chunk : chunks) {
            const char *at = chunk.constData();
            const char *const end = at + chunk.size();
            while (const void *found = std::memchr(at, '\n', size_t(end - at))) {
                benchmark::DoNotOptimize(at);
                at = static_cast<const char *>(found) + 1;
                ++lines;
            }
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(lineSplitFloor)->Unit(benchmark::kMillisecond);

// The records alone: each chunk's records rebuilt, field by field, from the parser's own records
// of the same lines (the same keys, shared as the parser shares them, and the same values), so the
// figure is what a record costs to make, hand out and free without reading a byte.
void recordFloor(benchmark::State &state, const QByteArray &line)
{
    const QList<QByteArray> chunks = chunksOf(line, 10000);
    LineParser parser({}, 65536);
    QList<QList<DecodedRecord>> decoded;
    for (const QByteArray &chunk : chunks)
        decoded.append(parser.decodeRecords(chunk));
    qint64 records = 0;
    for (auto _ : state) {
        for (const QList<DecodedRecord> &model : decoded) {
            QList<DecodedRecord> built;
            built.reserve(model.size());
            for (const DecodedRecord &from : model) {
                DecodedRecord &record = built.emplaceBack();
                record.message.reserve(from.message.size());
                for (const auto &[key, value] : from.message.pairs)
                    record.message.emplaceNew(key, value);
                record.end = from.end;
            }
            records += built.size();
            benchmark::DoNotOptimize(built.data());
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

void keyValueRecordFloor(benchmark::State &state)
{
    recordFloor(state, kKeyValueLine);
}
BENCHMARK(keyValueRecordFloor)->Unit(benchmark::kMillisecond);

void csvRecordFloor(benchmark::State &state)
{
    recordFloor(state, kCsvLine);
}
BENCHMARK(csvRecordFloor)->Unit(benchmark::kMillisecond);

// At least 100k records/s.
void jsonLines(benchmark::State &state)
{
    run(state, R"({"a":1,"b":2.5,"c":"x","d":true,"e":null,"f":-3,"g":"long text","h":1e3,"i":[1,2],"j":{"k":0}})"
               "\n");
}
BENCHMARK(jsonLines)->Unit(benchmark::kMillisecond);

} // namespace
