// Lines from 100 loopback clients into one TcpServerLink, next to one client sending the same
// bytes. Goals: at least 150k records/s from the 100 clients (counter "records/s"), and 1000
// clients accepted in at most 1 s (counter "accept s").
#include "comm/links/tcp_server_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tmsl;

namespace {

// 100,000 lines of 9 bytes make 900,000 bytes per iteration, whichever number of clients shares
// them.
constexpr int kRecords = 100000;
const QByteArray kLine = "temp=253\n";

// QCoreApplication keeps referring to argc and argv for as long as it lives, so all of them are
// static, like the application itself.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_tcp_server_fanin";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// The link listens on port 0, which lets the system pick a free one, so the real port is read back
// from the digits that end the description.
quint16 listenPort(const TcpServerLink &link)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(":(\\d+)$")).match(link.description());
    return quint16(match.captured(1).toUInt());
}

// Runs the event loop until done() holds; false after 10 s without it.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (waited.elapsed() > 10000)
            return false;
    }
    return true;
}

// A listening link on loopback that counts its records and clients.
struct Server {
    Server()
    {
        ensureApplication();
        link.listen(QStringLiteral("127.0.0.1"), 0);
        QObject::connect(&link, &Link::messageReceived, [this](const Message &message, const DataSource &) {
            // Uses the parsed pairs, so reading them cannot be optimised away.
            benchmark::DoNotOptimize(message.pairs.constData());
            records += 1;
        });
        QObject::connect(&link, &TcpServerLink::clientCountChanged, [this](int count) { clients = count; });
    }

    // Connected clients, all accepted.
    std::vector<std::unique_ptr<QTcpSocket>> connect(int count)
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < count; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, listenPort(link));
        }
        // connectToHost only starts a connection and no events have run since, so clients still
        // holds the count from before this call. The wait's result is dropped here;
        // thousandAccepts compares the count itself.
        const int wanted = clients + count;
        waitFor([&] { return clients >= wanted; });
        return sockets;
    }

    TcpServerLink link;
    qint64 records = 0;
    int clients = 0;
};

// kRecords lines, spread evenly over the clients.
void sendLines(benchmark::State &state, Server &server, std::vector<std::unique_ptr<QTcpSocket>> &clients)
{
    // With 100 clients each writes 1,000 lines, 9,000 bytes. The division drops a remainder, so
    // wanted is built from perClient and not from kRecords.
    const int perClient = kRecords / int(clients.size());
    const QByteArray bytes = kLine.repeated(perClient);
    for (auto _ : state) {
        // records is never reset: the first iteration waits for 100,000, the second for 200,000.
        const qint64 wanted = server.records + qint64(perClient) * qint64(clients.size());
        for (const auto &client : clients)
            client->write(bytes);
        if (!waitFor([&] { return server.records >= wanted; })) {
            state.SkipWithError("records went missing");
            break;
        }
    }
    // The total of all iterations goes with kIsRate, which divides it by the time of the whole
    // run.
    state.counters["records/s"] = benchmark::Counter(double(server.records), benchmark::Counter::kIsRate);
}

void oneClient(benchmark::State &state)
{
    Server server;
    auto clients = server.connect(1);
    sendLines(state, server, clients);
}
BENCHMARK(oneClient)->Unit(benchmark::kMillisecond)->Iterations(5);

void hundredClients(benchmark::State &state)
{
    Server server;
    auto clients = server.connect(100);
    sendLines(state, server, clients);
}
BENCHMARK(hundredClients)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reports the slowest of its three rounds, each from the first connectToHost to the last accept.
void thousandAccepts(benchmark::State &state)
{
    Server server;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto clients = server.connect(1000);
        longest = std::max(longest, timer.nsecsElapsed() / 1e9);
        if (server.clients != 1000) {
            state.SkipWithError("not every client was accepted");
            break;
        }
        state.PauseTiming();
        // Closing the sockets is left out of the timing. The count must be back at 0 before the
        // next round, or its check for exactly 1000 would fail.
        clients.clear();
        waitFor([&] { return server.clients == 0; });
        state.ResumeTiming();
    }
    state.counters["accept s"] = longest;
}
BENCHMARK(thousandAccepts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
