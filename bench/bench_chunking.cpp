// Chunking ratios that catch quadratic behaviour: the same bytes fed in one piece and in small
// pieces should cost about the same (lines at most 2x, trickled values at most 5x, MQTT at most 2x).
#include "core/protocol/hex_frame_parser.h"
#include "core/protocol/line_parser.h"
#include "core/protocol/mqtt_codec.h"

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

QList<QByteArray> split(const QByteArray &bytes, qsizetype size)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        chunks.append(bytes.mid(at, size));
    return chunks;
}

// Results are read through constData: data() would allocate for every empty result and charge
// that allocation to the parser.
template <typename Feed>
void feedAll(benchmark::State &state, const QList<QByteArray> &chunks, Feed feed)
{
    for (auto _ : state) {
        for (const QByteArray &chunk : chunks)
            feed(chunk);
    }
}

QByteArray fourMegabytesOfLines()
{
    QByteArray stream;
    while (stream.size() < 4 * 1024 * 1024)
        stream += "temp=253,hum=40.5,st=OK\n";
    return stream;
}

void lines(benchmark::State &state)
{
    const QList<QByteArray> chunks = split(fourMegabytesOfLines(), state.range(0));
    LineParser parser({}, 65536);
    feedAll(state, chunks, [&](const QByteArray &chunk) { benchmark::DoNotOptimize(parser.decodeRecords(chunk).constData()); });
}
// Several iterations: the first one-chunk pass pays for the first touch of the memory that holds its
// 175k records at once, which says nothing about the parser.
BENCHMARK(lines)->Arg(4 * 1024 * 1024)->Arg(1460)->MinTime(3)->Unit(benchmark::kMillisecond);

QByteArray sixtyKilobytesOfJson()
{
    QByteArray json = "{\"a\":[";
    while (json.size() < 60 * 1024)
        json += "12345678,";
    json += "0]}\n";
    return json;
}

void trickledJson(benchmark::State &state)
{
    const QList<QByteArray> chunks = split(sixtyKilobytesOfJson(), state.range(0));
    LineParser parser({}, 65536);
    feedAll(state, chunks, [&](const QByteArray &chunk) { benchmark::DoNotOptimize(parser.decodeRecords(chunk).constData()); });
}
BENCHMARK(trickledJson)->Arg(1 << 20)->Arg(1)->Unit(benchmark::kMillisecond);

void trickledFooterFrame(benchmark::State &state)
{
    const QByteArray frame = QByteArray::fromHex("AA55") + QByteArray(60 * 1024, '\x11') + QByteArray::fromHex("55AA");
    const QList<QByteArray> chunks = split(frame, state.range(0));
    HexFrameParser parser(HexFrameConfig{});
    feedAll(state, chunks, [&](const QByteArray &chunk) { benchmark::DoNotOptimize(parser.frames(chunk).constData()); });
}
BENCHMARK(trickledFooterFrame)->Arg(1 << 20)->Arg(1)->Unit(benchmark::kMillisecond);

void mqttPackets(benchmark::State &state)
{
    QList<QByteArray> packets;
    for (int i = 0; i < 10000; ++i)
        packets.append(Mqtt::encodePublish({QStringLiteral("dev/%1").arg(i % 10), QByteArray(90, 'p'), 0, 0, false, false}));
    const QList<QByteArray> chunks = state.range(0) == 1 ? packets : QList<QByteArray>{packets.join()};
    Mqtt::StreamDecoder decoder;
    feedAll(state, chunks, [&](const QByteArray &chunk) { benchmark::DoNotOptimize(decoder.feed(chunk).constData()); });
}
BENCHMARK(mqttPackets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
