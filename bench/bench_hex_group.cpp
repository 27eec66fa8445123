// A group of 8 HEX templates against a single template: at most twice the time.
#include "core/protocol/hex_frame_parser.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

QJsonObject templateConfig(int index)
{
    // Index 7 gives 0x57 and so the header AA57. Indexes 0 to 7 share the first header byte AA and
    // differ in the second, so that byte alone tells the templates apart.
    return QJsonObject{{"header", QStringLiteral("AA%1").arg(0x50 + index, 2, 16, QLatin1Char('0'))},
                       {"footer", "0D0A"},
                       {"lengthOffset", 2},
                       {"checksum", "CRC16-Modbus"},
                       {"fields", QJsonArray{QJsonArray{"a", 1, 2, "uint16"}, QJsonArray{"b", 3, 4, "float32"},
                                             QJsonArray{"c", 7, 2, "int16"}}}};
}

// Frames of the last template, so a group tries every other one first.
QByteArray streamOf(int index)
{
    QByteArray stream;
    for (int i = 0; i < 10000; ++i)
        stream += *buildHexFrame(QByteArray(25, char(i)), templateConfig(index));
    return stream;
}

// Works for both parser types because it needs just frames() and decodeRecords() from them. The
// caller builds parser and stream, which keeps their cost out of the timed loop.
template <typename Parser>
void run(benchmark::State &state, Parser &parser, const QByteArray &stream)
{
    qint64 frames = 0;
    for (auto _ : state) {
        for (qsizetype at = 0; at < stream.size(); at += 1460) {
            for (const QByteArray &frame : parser.frames(stream.mid(at, 1460))) {
                benchmark::DoNotOptimize(parser.decodeRecords(frame).data());
                ++frames;
            }
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void singleTemplate(benchmark::State &state)
{
    HexFrameParser parser(*hexFrameConfig(templateConfig(7)));
    // The same bytes as in eightTemplates, so the two times differ by the parser alone.
    run(state, parser, streamOf(7));
}
BENCHMARK(singleTemplate)->Unit(benchmark::kMillisecond);

void eightTemplates(benchmark::State &state)
{
    // Ids t0 to t7 go with the headers AA50 to AA57 in that order; the stream carries AA57, the
    // last one appended.
    QJsonArray templates;
    for (int i = 0; i < 8; ++i)
        templates.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)}, {"parserConfig", templateConfig(i)}});
    HexFrameGroupParser parser(*hexFrameVariants(QJsonObject{{"templates", templates}}));
    run(state, parser, streamOf(7));
}
BENCHMARK(eightTemplates)->Unit(benchmark::kMillisecond);

} // namespace
