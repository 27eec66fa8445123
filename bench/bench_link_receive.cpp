// Key-value lines through a link's receive path, next to the line parser alone on the same bytes.
// Goal: the link's time per record at most 1.5 times the parser's (counter "link/parser").
#include "core/protocol/protocol_parser.h"
#include "tests/comm/support/script_link.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tmsl;

namespace {

constexpr qsizetype kChunk = 1460; // one TCP segment
const QByteArray kLine = "temp=253,hum=40.5,st=OK\n"; // 24 bytes, three records' worth of keys

// Joins 10,000 lines into 240,000 bytes and cuts them into 165 chunks, the last holding 560 bytes.
// The cuts ignore line ends: the first chunk stops 20 bytes into its 61st line, so a receiver must
// keep the partial line until the next feed. The whole stream ends in a newline, so a parser
// reused for another pass starts on a line boundary.
QList<QByteArray> chunks()
{
    QByteArray stream;
    for (int i = 0; i < 10000; ++i)
        stream += kLine;
    QList<QByteArray> list;
    for (qsizetype at = 0; at < stream.size(); at += kChunk)
        list.append(stream.mid(at, kChunk));
    return list;
}

// A connected line link with one listener on each signal; counts the records it publishes.
struct ListenedLink {
    ListenedLink()
    {
        link.setConnected(true);
        // The connections have no context object, so they last as long as the link does.
        QObject::connect(&link, &Link::wireReceived, [](const QByteArray &bytes, const DataSource &) {
            benchmark::DoNotOptimize(bytes.constData());
        });
        QObject::connect(&link, &Link::rawReceived, [](const QByteArray &bytes, const DataSource &) {
            benchmark::DoNotOptimize(bytes.constData());
        });
        // Captures this to count, so the struct must stay where it was constructed.
        QObject::connect(&link, &Link::messageReceived, [this](const Message &message, const DataSource &) {
            records += 1;
            benchmark::DoNotOptimize(message.pairs.constData());
        });
        QObject::connect(&link, &Link::unitReceived, [](const QByteArray &bytes, const Message &, const DataSource &) {
            benchmark::DoNotOptimize(bytes.constData());
        });
    }
    ScriptLink link;
    qint64 records = 0;
};

double seconds(std::chrono::steady_clock::duration duration)
{
    // A floating-point duration keeps the fraction of a second and needs no duration_cast.
    return std::chrono::duration<double>(duration).count();
}

void parserAlone(benchmark::State &state)
{
    const QList<QByteArray> input = chunks();
    // Built once, outside the timed loop, so construction is not measured and parser state carries
    // over from chunk to chunk.
    std::unique_ptr<Parser> parser = createParser(QStringLiteral("line"), {{QStringLiteral("separator"), QStringLiteral(",")}});
    qint64 records = 0;
    for (auto _ : state) {
        for (const QByteArray &chunk : input) {
            const QList<Message> messages = parser->feed(chunk);
            records += messages.size();
            benchmark::DoNotOptimize(messages.constData());
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}
BENCHMARK(parserAlone)->Unit(benchmark::kMillisecond);

void linkReceive(benchmark::State &state)
{
    const QList<QByteArray> input = chunks();
    // No parser is set on the link here, so it runs with the one it starts with.
    ListenedLink listened;
    for (auto _ : state) {
        for (const QByteArray &chunk : input)
            listened.link.feed(chunk);
    }
    // kIsRate makes the library divide the total by the measured time, so the raw count over all
    // iterations is passed.
    state.counters["records/s"] = benchmark::Counter(double(listened.records), benchmark::Counter::kIsRate);
}
BENCHMARK(linkReceive)->Unit(benchmark::kMillisecond);

// Both on the same bytes in every iteration, so the ratio does not depend on the machine's load.
void linkOverParser(benchmark::State &state)
{
    const QList<QByteArray> input = chunks();
    std::unique_ptr<Parser> parser = createParser(QStringLiteral("line"), {{QStringLiteral("separator"), QStringLiteral(",")}});
    ListenedLink listened;
    double parserSeconds = 0;
    double linkSeconds = 0;
    qint64 parsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QByteArray &chunk : input)
            parsed += parser->feed(chunk).size();
        // One clock reading ends the parser's span and starts the link's, leaving no untimed work
        // between them.
        const auto middle = std::chrono::steady_clock::now();
        for (const QByteArray &chunk : input)
            listened.link.feed(chunk);
        const auto end = std::chrono::steady_clock::now();
        parserSeconds += seconds(middle - start);
        linkSeconds += seconds(end - middle);
    }
    // Compares totals only, not the contents of the records; a mismatch marks the run as failed,
    // since the times would then cover different work.
    if (parsed != listened.records)
        state.SkipWithError("the link and the parser disagree on the records");
    // A ratio of summed times, not a mean of per-iteration ratios: 2 ms of parsing against 3 ms in
    // the link gives 1.5. The goal is reported against, not enforced.
    state.counters["link/parser"] = linkSeconds / parserSeconds;
    // The lower bound of 1 avoids dividing by zero when nothing was published.
    state.counters["link ns/record"] = linkSeconds * 1e9 / double(std::max<qint64>(1, listened.records));
    state.counters["parser ns/record"] = parserSeconds * 1e9 / double(std::max<qint64>(1, parsed));
}
BENCHMARK(linkOverParser)->Unit(benchmark::kMillisecond);

} // namespace
