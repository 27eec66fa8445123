// HEX frames on the receive hot path: 32-byte frames with header, length, CRC, footer, 6 fields.
#include "core/protocol/hex_frame_parser.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

QJsonObject format()
{
    QJsonArray fields;
    const char *const types[] = {"uint16", "int16", "uint32", "float32", "int8", "HEX"};
    const int sizes[] = {2, 2, 4, 4, 1, 6};
    // Each field starts where the one before it ends: offsets 1, 3, 5, 9, 13 and 14, so the last
    // covers 14 to 19. Types and sizes are paired by index and must change together.
    int offset = 1;
    for (int i = 0; i < 6; ++i) {
        fields.append(QJsonArray{QStringLiteral("f%1").arg(i), offset, sizes[i], types[i]});
        offset += sizes[i];
    }
    return QJsonObject{{"header", "AA55"}, {"footer", "0D0A"}, {"lengthOffset", 2}, {"checksum", "CRC16-Modbus"},
                       {"fields", fields}};
}

QByteArray hexBenchStream(const QJsonObject &config, int frames)
{
    QByteArray payload(25, '\x11');
    QByteArray stream;
    for (int i = 0; i < frames; ++i) {
        // Overwrites one byte so that neighbouring frames differ; the values repeat after 256
        // frames.
        payload[3] = char(i);
        stream += *buildHexFrame(payload, config);
    }
    return stream;
}

// At least 400k frames/s (a saturated 100 Mbit/s link carries about 390k of them).
void hexFrames(benchmark::State &state)
{
    const QJsonObject config = format();
    const QByteArray stream = hexBenchStream(config, 10000);
    HexFrameParser parser(*hexFrameConfig(config));
    qint64 frames = 0;
    for (auto _ : state) {
        // 1460 is no multiple of 32, so frame 46 is split between the first two chunks and the
        // parser has to carry its start over to the next call. The 320,000 bytes end on a whole
        // frame, so no rest enters the next iteration.
        for (qsizetype at = 0; at < stream.size(); at += 1460) {
            for (const QByteArray &frame : parser.frames(stream.mid(at, 1460))) {
                const QList<DecodedRecord> records = parser.decodeRecords(frame);
                benchmark::DoNotOptimize(records.data());
                ++frames;
            }
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(hexFrames)->Unit(benchmark::kMillisecond);

} // namespace
