// Line traffic through a running preview: a LoopbackTcpPeer writes key-value lines in 64 KiB
// chunks to a one-target TCP card (parser "line") as fast as the card's parser takes them, and
// each iteration waits until the hub has delivered every record. PreviewObserved runs the card on
// a PreviewPage, whose observers hear every chunk and every record and pass them on to connected
// listeners; SurfaceOnly runs the same card on a bare RuntimeSurface. The parser, not the page, is
// to be the limit: the observers may cost at most a tenth.
#include "bench/bench_support.h"
#include "comm/comm_hub.h"
#include "core/document/project.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "studio/preview_page.h"
#include "tests/support/loopback_tcp_peer.h"
#include "widgets/cards/link_cards.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tmsl;

namespace {

constexpr int kLinesPerChunk = 4096;
constexpr int kChunks = 16;

Project lineProject(quint16 port)
{
    const QJsonArray targets{QJsonObject{{"name", "device"}, {"host", "127.0.0.1"}, {"port", int(port)}}};
    Project project;
    project.widgets = QJsonArray{QJsonObject{{"id", "card"},
                                             {"type", "TcpConfigCard"},
                                             {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 360}, {"h", 320}}},
                                             {"properties", QJsonObject{{"defaultParser", "line"}, {"tcpTargets", targets}}}}};
    return project;
}

// Connects the surface's card to the peer, then feeds kChunks chunks per iteration and waits for
// every record.
void feedLines(benchmark::State &state, RuntimeSurface *surface, test::LoopbackTcpPeer &peer)
{
    auto *card = surface->widgets().isEmpty() ? nullptr : qobject_cast<TcpConfigCardWidget *>(surface->widgets().first());
    if (!card) {
        state.SkipWithError("no TCP card");
        return;
    }
    card->connectEndpoint(0);
    if (!peer.waitForClient() || !bench::waitUntil([card] { return card->connectionState(0) == 2; }, 5000)) {
        state.SkipWithError("the card did not connect");
        return;
    }
    qint64 records = 0;
    const QMetaObject::Connection counting = QObject::connect(
        surface->context()->hub(), &CommHub::messageReceived, [&records] { ++records; });
    QByteArray chunk;
    for (int line = 0; line < kLinesPerChunk; ++line)
        chunk += "temp=" + QByteArray::number(line % 1000) + ",flow=12.5\n";
    qint64 expected = 0;
    const auto feed = [&] {
        for (int i = 0; i < kChunks; ++i)
            peer.write(chunk);
        expected += qint64(kLinesPerChunk) * kChunks;
        return bench::waitUntil([&] { return records >= expected; }, 30000);
    };
    // One untimed round first: whichever of the two runs comes first would otherwise pay for the
    // process's first records (allocator, caches) and lose the comparison for it.
    if (!feed()) {
        state.SkipWithError("the records did not arrive");
        return;
    }
    const qint64 warmUp = records;
    for (auto _ : state) {
        if (!feed()) {
            state.SkipWithError("the records did not arrive");
            break;
        }
    }
    QObject::disconnect(counting);
    state.counters["records/s"] = benchmark::Counter(double(records - warmUp), benchmark::Counter::kIsRate);
}

void PreviewObserved(benchmark::State &state)
{
    test::LoopbackTcpPeer peer;
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        PreviewPage page;
        qint64 observations = 0;
        QObject::connect(&page, &PreviewPage::endpointObserved, [&observations] { ++observations; });
        QObject::connect(&page, &PreviewPage::textSampleObserved, [&observations] { ++observations; });
        page.setProject(lineProject(peer.port()));
        page.start();
        feedLines(state, page.surface(), peer);
        state.counters["observations"] = double(observations);
        page.stop();
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(PreviewObserved)->Unit(benchmark::kMillisecond)->Iterations(5);

void SurfaceOnly(benchmark::State &state)
{
    test::LoopbackTcpPeer peer;
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        surface.build(lineProject(peer.port()), true);
        feedLines(state, &surface, peer);
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(SurfaceOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
