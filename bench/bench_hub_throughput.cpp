// Records of four line links reaching three listeners through the hub, next to the same listeners
// connected straight to the links, on the same bytes in every iteration.
// Goal: the hub adds at most 25 % to the time per record (counter "hub/direct" at most 1.25).
// Also sendTargets over 50 connected links: goal at most 20 µs per call ("us/call").
#include "comm/comm_hub.h"
#include "tests/comm/support/script_link.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

using namespace tmsl;

namespace {

constexpr qsizetype kChunk = 1460; // one TCP segment
// 24 bytes, which does not divide 1460: the first chunk holds 60 whole lines and 20 bytes of the
// next, so lines have to be joined across chunks.
const QByteArray kLine = "temp=253,hum=40.5,st=OK\n";

QList<QByteArray> chunks()
{
    QByteArray stream;
    for (int i = 0; i < 2500; ++i)
        stream += kLine;
    // 2500 lines make 60,000 bytes: 41 full chunks and one of 140 bytes. The last chunk ends with
    // a newline, so no partial line is left over for the next iteration.
    QList<QByteArray> list;
    for (qsizetype at = 0; at < stream.size(); at += kChunk)
        list.append(stream.mid(at, kChunk));
    return list;
}

// Three listeners of the kinds a running project has: records, raw text and units.
struct Listeners {
    // Sender is Link or CommHub, which offer the same three signals. The record listener captures
    // this, so the object must stay at its address for as long as the sender can emit.
    template <class Sender>
    void attach(Sender *sender)
    {
        QObject::connect(sender, &Sender::messageReceived, [this](const Message &message, const DataSource &source) {
            records += 1;
            // DoNotOptimize keeps the listener's read of the arguments from being dropped, so both
            // sides pay for it.
            benchmark::DoNotOptimize(message.pairs.constData());
            benchmark::DoNotOptimize(source.streamId);
        });
        QObject::connect(sender, &Sender::rawReceived, [](const QByteArray &bytes, const DataSource &source) {
            benchmark::DoNotOptimize(bytes.constData());
            benchmark::DoNotOptimize(source.streamId);
        });
        QObject::connect(sender, &Sender::unitReceived,
                         [](const QByteArray &bytes, const Message &, const DataSource &source) {
                             benchmark::DoNotOptimize(bytes.constData());
                             benchmark::DoNotOptimize(source.streamId);
                         });
    }
    qint64 records = 0;
};

// Each link lives on the heap and keeps its address while the array is returned, so raw pointers
// taken from it later stay valid as long as the array lives.
std::array<std::unique_ptr<ScriptLink>, 4> connectedLinks()
{
    std::array<std::unique_ptr<ScriptLink>, 4> links;
    for (auto &link : links) {
        link = std::make_unique<ScriptLink>();
        link->setConnected(true);
    }
    return links;
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void hubOverDirect(benchmark::State &state)
{
    const QList<QByteArray> input = chunks();
    auto direct = connectedLinks();
    Listeners directListeners;
    for (auto &link : direct)
        directListeners.attach<Link>(link.get());

    CommHub hub;
    auto viaHub = connectedLinks();
    // The hub gets a raw pointer; viaHub remains the owner.
    for (auto &link : viaHub)
        hub.addLink(link.get(), QStringLiteral("card"));
    Listeners hubListeners;
    hubListeners.attach<CommHub>(&hub);

    double directSeconds = 0;
    double hubSeconds = 0;
    // Both sides run in every iteration, so a change in machine load tends to reach both. The
    // benchmark's own time covers the two halves together; only the counters separate them.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QByteArray &chunk : input) {
            for (auto &link : direct)
                link->feed(chunk);
        }
        const auto middle = std::chrono::steady_clock::now();
        for (const QByteArray &chunk : input) {
            for (auto &link : viaHub)
                link->feed(chunk);
        }
        const auto end = std::chrono::steady_clock::now();
        directSeconds += seconds(middle - start);
        hubSeconds += seconds(end - middle);
    }
    // The ratio means something only for equal work. Two zero counts would also be equal, hence
    // the second test.
    if (directListeners.records != hubListeners.records || hubListeners.records == 0)
        state.SkipWithError("the hub and the links disagree on the records");
    state.counters["hub/direct"] = hubSeconds / directSeconds;
    state.counters["hub ns/record"] = hubSeconds * 1e9 / double(std::max<qint64>(1, hubListeners.records));
    state.counters["direct ns/record"] = directSeconds * 1e9 / double(std::max<qint64>(1, directListeners.records));
}
BENCHMARK(hubOverDirect)->Unit(benchmark::kMillisecond);

void sendTargetsOverFiftyLinks(benchmark::State &state)
{
    CommHub hub;
    std::vector<std::unique_ptr<ScriptLink>> links;
    for (int i = 0; i < 50; ++i) {
        auto link = std::make_unique<ScriptLink>();
        link->setConnected(true);
        // i % 5 spreads the 50 links over five names, card0 to card4, with ten links each.
        hub.addLink(link.get(), QStringLiteral("card%1").arg(i % 5));
        links.push_back(std::move(link));
    }
    EncodedCommand command;
    command.payload = "ping";
    command.target.linkId = QString(DataRoute::Broadcast);
    qint64 calls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QList<SendTarget> targets = hub.sendTargets(command);
        benchmark::DoNotOptimize(targets.constData());
        ++calls;
        if (targets.size() != 50)
            state.SkipWithError("not every link was a target");
    }
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    // For example, 0.002 s over 100 calls gives 20 µs. The time includes the size check and the
    // loop overhead; max keeps the divisor above zero when no call was made.
    state.counters["us/call"] = elapsed * 1e6 / double(std::max<qint64>(1, calls));
}
BENCHMARK(sendTargetsOverFiftyLinks)->Unit(benchmark::kMicrosecond);

} // namespace
