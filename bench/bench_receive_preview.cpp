// One decoding of a HEX receive preview on a 256-byte frame with 64 fields, table rebuild
// included (goal: at most 10 ms, well inside typing at 10 keys a second), beside the parser's
// own check and decoding of the same frame.
#include "core/protocol/hex_frame_parser.h"
#include "core/text/hex_text.h"
#include "widgets/frames/receive_frame_preview.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

namespace {

// AA 55 | a 2-byte data length | 251 data bytes in 64 fields | sum: 256 bytes.
QJsonObject wideFormat()
{
    QJsonArray fields;
    int offset = 2;
    for (int i = 0; i < 64; ++i) {
        const bool wide = i < 61;
        fields.append(QJsonArray{QStringLiteral("f%1").arg(i), offset, wide ? 4 : 2, wide ? "uint32" : "uint16"});
        offset += wide ? 4 : 2;
    }
    return QJsonObject{{"header", "AA 55"}, {"footer", ""},       {"lengthOffset", 2},
                       {"lengthSize", 2},   {"checksum", "和校验"}, {"fields", fields}};
}

QByteArray wideFrame()
{
    QByteArray payload(251, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    return tmsl::buildHexFrame(payload, wideFormat()).value_or(QByteArray());
}

void BM_PreviewRefresh(benchmark::State &state)
{
    tmsl::ReceivePreview preview(true);
    preview.resize(900, 700);
    preview.setSettings(wideFormat(), std::nullopt, false, false);
    preview.setSample(tmsl::toHexString(wideFrame()));
    if (wideFrame().size() != 256)
        state.SkipWithError("the frame is not 256 bytes");
    for (auto _ : state)
        preview.refresh();
}
BENCHMARK(BM_PreviewRefresh)->Unit(benchmark::kMillisecond);

void BM_ParserAlone(benchmark::State &state)
{
    const auto config = tmsl::hexFrameConfig(wideFormat());
    const QByteArray frame = wideFrame();
    tmsl::HexFrameParser parser(*config);
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.sampleIssue(frame));
        benchmark::DoNotOptimize(parser.parse(frame));
    }
}
BENCHMARK(BM_ParserAlone)->Unit(benchmark::kMillisecond);

} // namespace
