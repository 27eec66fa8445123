// The byte view paints only its visible columns: painting an 8 KB frame (a full ISO-TP or J1939
// transfer) at the same view size as a 16-byte frame costs about the same (goal: at most 1.5
// times). setFrame of an 8 KB frame with 1,000 spans, which the receive preview calls on every
// keystroke, beside copying the same bytes and spans alone (goal: at most 5 ms).
#include "widgets/frames/frame_bytes_view.h"

#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

constexpr int kWidth = 900;

QByteArray frameOf(int size)
{
    QByteArray frame(size, '\0');
    for (int i = 0; i < size; ++i)
        frame[i] = char(i * 37);
    return frame;
}

QList<FrameByteSpan> spansOver(int size, int count)
{
    QList<FrameByteSpan> spans;
    const int step = std::max(1, size / count);
    for (int i = 0; i < count; ++i) {
        spans.append({QStringLiteral("f%1").arg(i), QStringLiteral("字段 %1").arg(i), qint64(i) * step, step,
                      FrameByteKind::Field, i});
    }
    return spans;
}

HexFrameLayout layoutWithCoverages()
{
    HexFrameLayout layout;
    layout.headerSize = 2;
    layout.lengthOffset = 2;
    layout.lengthSize = 2;
    layout.checksumSize = 2;
    layout.checksumStart = 4;
    layout.checksum = HexChecksum::Crc16Modbus;
    return layout;
}

// Arg: frame size in bytes. The long frame is scrolled into its middle.
void BM_PaintFrame(benchmark::State &state)
{
    const int size = int(state.range(0));
    FrameBytesView view;
    view.resize(kWidth, 85);
    view.show();
    const QByteArray frame = frameOf(size);
    view.setFrame(frame, spansOver(size, std::min(size, 200)), layoutWithCoverages());
    view.selectPart(QStringLiteral("f3"));
    view.markRange(size / 2, 4);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    QImage image(kWidth, 85, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintFrame)->Arg(16)->Arg(8192)->Unit(benchmark::kMicrosecond);

void BM_SetLongFrame(benchmark::State &state)
{
    FrameBytesView view;
    view.resize(kWidth, 85);
    const QByteArray frame = frameOf(8192);
    const QList<FrameByteSpan> spans = spansOver(8192, 1000);
    for (auto _ : state)
        view.setFrame(frame, spans, layoutWithCoverages());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetLongFrame)->Unit(benchmark::kMicrosecond);

// The floor: the deep copies of the same bytes and spans.
void BM_CopyFrameAndSpans(benchmark::State &state)
{
    const QByteArray frame = frameOf(8192);
    const QList<FrameByteSpan> spans = spansOver(8192, 1000);
    for (auto _ : state) {
        QByteArray bytes(frame.constData(), frame.size());
        QList<FrameByteSpan> copy(spans.cbegin(), spans.cend());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyFrameAndSpans)->Unit(benchmark::kMicrosecond);

} // namespace
