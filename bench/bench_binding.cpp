// Extraction runs for every received record and every binding whose route accepts it. Targets on
// one core: key-value and Modbus float32 at least 1 M/s, a depth-4 JSON path at least 300 k/s,
// raw frames with header and tail (64-byte frames) at least 50 MB/s.
#include "core/logic/binding.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

using tmsl::BindingEntry;
using tmsl::Message;

void BM_KeyValue(benchmark::State &state)
{
    Message record;
    for (int i = 0; i < 8; ++i)
        record.insert(QStringLiteral("field%1").arg(i), i * 1.5);
    record.insert(QStringLiteral("temp"), 25.3);
    BindingEntry entry;
    entry.key = QStringLiteral("temp");
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.extractFromParsed(record));
    state.SetItemsProcessed(state.iterations());
}

void BM_ModbusFloat32(benchmark::State &state)
{
    Message record;
    record.insert(QStringLiteral("slave"), qint64(1));
    record.insert(QStringLiteral("fc"), qint64(3));
    for (int address = 100; address < 120; ++address)
        record.insert(QStringLiteral("hr%1").arg(address), qint64(address == 110 ? 0x4120 : 0));
    BindingEntry entry;
    entry.parseMode = QStringLiteral("Modbus");
    entry.mbSlaveFilter = 1;
    entry.mbRegIndex = 110;
    entry.mbDataType = QStringLiteral("float32");
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.extractFromParsed(record));
    state.SetItemsProcessed(state.iterations());
}

void BM_JsonPathDepth4(benchmark::State &state)
{
    const QJsonDocument document = QJsonDocument::fromJson(
        R"({"device": {"sensors": [{"name": "a", "reading": {"value": 1}}, {"name": "b", "reading": {"value": 2}}],
                       "status": "ok"}})");
    Message record;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        record.insert(it.key(), it.value().toVariant());
    BindingEntry entry;
    entry.parseMode = QStringLiteral("JSON路径");
    entry.jsonPath = QStringLiteral("device.sensors.-1.reading.value");
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.extractFromParsed(record));
    state.SetItemsProcessed(state.iterations());
}

void BM_RawFramesHeaderTail(benchmark::State &state)
{
    // 64-byte frames: header AA 55, 58 payload bytes, tail 0D 0A, 1024 frames a chunk.
    QByteArray frame = QByteArray::fromHex("AA55");
    frame.append(QByteArray(58, '\x11'));
    frame.append(QByteArray::fromHex("0D0A"));
    const QByteArray chunk = frame.repeated(1024);
    BindingEntry entry;
    entry.parseMode = QStringLiteral("HEX字节提取");
    entry.dataType = QStringLiteral("uint16");
    entry.byteOffset = 4;
    entry.frameHeader = QByteArray::fromHex("AA55");
    entry.frameTail = QByteArray::fromHex("0D0A");
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.extractAllFromRaw(chunk, 1));
    state.SetBytesProcessed(state.iterations() * chunk.size());
}

} // namespace

BENCHMARK(BM_KeyValue);
BENCHMARK(BM_ModbusFloat32);
BENCHMARK(BM_JsonPathDepth4);
BENCHMARK(BM_RawFramesHeaderTail);
