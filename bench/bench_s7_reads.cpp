// The S7 client against the in-process snap7 server over loopback.
// ReadsPerCard: 200 points of period 0 on a card of period 100 ms, so up to 2000 reads/s fall due,
// one read per worker step. Goal: at least 700, and at least 0.9 times the floor (card/bare). The
// floor is a bare snap7 client on a thread of its own reading the same areas and sizes in a tight
// loop for the same time, in the same iteration; step_cap is what one read per step would allow
// with a 1 ms rearm after each at that bare read time.
// WriteLatency: the median time from write() to writeFinished on a card that is reading the same
// 200 points. Goal: at most 3 ms.
// ConnectStall: the longest gap of a 1 ms timer on the GUI thread while one card reads and another
// card's connect hangs on a listener that never accepts. Goal: no gap over 16 ms.
#include "comm/s7/s7_client.h"
#include "comm/s7/s7_worker.h"
#include "comm/s7/snap7_api.h"
#include "tests/comm/support/snap7_server.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace tmsl;
using test::Snap7Server;

namespace {

constexpr int kWindowMs = 2000;
constexpr int kWrites = 200;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_s7_reads";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Runs the GUI event loop for ms milliseconds, or until done() holds when given.
bool runFor(int ms, const std::function<bool()> &done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done && done())
            return true;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done && done();
}

// 200 distinct points within DB1's 64 bytes: every byte, word, double word and 12 bits.
QList<S7::Point> points()
{
    QList<S7::Point> list;
    const auto add = [&list](const QString &address, const QString &type) {
        list.append(*S7::point(QJsonObject{{"address", address}, {"dataType", type}, {"period", 0}}));
    };
    for (int i = 0; i < 64; ++i)
        add(QStringLiteral("DB1.DBB%1").arg(i), QStringLiteral("BYTE"));
    for (int i = 0; i < 63; ++i)
        add(QStringLiteral("DB1.DBW%1").arg(i), QStringLiteral("WORD"));
    for (int i = 0; i < 61; ++i)
        add(QStringLiteral("DB1.DBD%1").arg(i), QStringLiteral("DWORD"));
    for (int i = 0; i < 12; ++i)
        add(QStringLiteral("DB1.DBX%1.%2").arg(40 + i / 8).arg(i % 8), QStringLiteral("BOOL"));
    return list;
}

QJsonObject card(quint16 port, int timeout = 1000)
{
    return {{"host", "127.0.0.1"}, {"port", port}, {"period", 100}, {"timeout", timeout}, {"reconnectInterval", 500}};
}

// Starts card "c1" reading all points; false when it does not connect.
bool openReading(S7Client &client, quint16 port)
{
    client.configure(QStringLiteral("c1"), card(port));
    QList<S7::Need> needs;
    for (const S7::Point &point : points())
        needs.append({QStringLiteral("c1"), point});
    client.setNeeds(needs);
    client.open(QStringLiteral("c1"));
    return runFor(3000, [&client] { return client.connected(QStringLiteral("c1")); });
}

// Ends every session and lets the worker threads finish.
void closeAll(S7Client &client)
{
    client.clear();
    runFor(5000, [] { return S7Worker::alive() == 0; });
}

// Reads per second of a bare library client cycling through the same reads; negative on failure.
double bareReadsPerSecond(quint16 port)
{
    const QList<S7::Point> list = points();
    std::atomic<double> result{-1};
    std::thread worker([&] {
        S7Object client = Cli_Create();
        std::uint16_t remotePort = port;
        Cli_SetParam(client, S7::RemotePort, &remotePort);
        if (Cli_ConnectTo(client, "127.0.0.1", 0, 1) != 0) {
            Cli_Destroy(&client);
            return;
        }
        unsigned char buffer[8] = {};
        long reads = 0;
        bool ok = true;
        QElapsedTimer clock;
        clock.start();
        for (qsizetype i = 0; ok && clock.elapsed() < kWindowMs; i = (i + 1) % list.size(), ++reads) {
            const S7::Point &point = list.at(i);
            ok = Cli_ReadArea(client, 0x84, 1, point.address.byteOffset, point.dataType.size, S7::WordLengthByte,
                              buffer) == 0;
        }
        const double seconds = double(clock.elapsed()) / 1000.0;
        Cli_Disconnect(client);
        Cli_Destroy(&client);
        if (ok)
            result = double(reads) / seconds;
    });
    worker.join();
    return result;
}

void ReadsPerCard(benchmark::State &state)
{
    ensureApplication();
    Snap7Server server;
    if (!server.start()) {
        state.SkipWithError("the snap7 server did not start");
        return;
    }
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        const double floor = bareReadsPerSecond(server.port());
        S7Client client;
        long good = 0;
        QObject::connect(&client, &S7Client::sampleReceived, [&good](const S7::Sample &sample) {
            good += sample.quality == QLatin1String("good");
        });
        if (floor < 0 || !openReading(client, server.port())) {
            closeAll(client);
            state.SkipWithError("a connection failed");
            return;
        }
        // The first round of reads is due at once; measure the steady state after it.
        runFor(500);
        good = 0;
        QElapsedTimer clock;
        clock.start();
        runFor(kWindowMs);
        ours += double(good) * 1000.0 / double(clock.elapsed());
        bare += floor;
        closeAll(client);
    }
    const auto iterations = double(state.iterations());
    state.counters["reads_per_s"] = ours / iterations;
    state.counters["bare_reads_per_s"] = bare / iterations;
    // The card's reads beside the bare client's in the same iterations, the figure to trust on a
    // loaded machine.
    state.counters["card/bare"] = bare > 0 ? ours / bare : 0;
    // What one read per step plus the 1 ms rearm allows at the bare client's read time.
    state.counters["step_cap_reads_per_s"] = 1.0 / (1e-3 + iterations / bare);
    state.counters["goal_reads_per_s"] = 700;
}
BENCHMARK(ReadsPerCard)->Unit(benchmark::kMillisecond)->Iterations(3);

void WriteLatency(benchmark::State &state)
{
    ensureApplication();
    Snap7Server server;
    if (!server.start()) {
        state.SkipWithError("the snap7 server did not start");
        return;
    }
    std::vector<qint64> latencies;
    for (auto _ : state) {
        S7Client client;
        bool finished = false;
        bool failed = false;
        QObject::connect(&client, &S7Client::writeFinished, [&](const QString &, bool success, const QString &) {
            finished = true;
            failed = failed || !success;
        });
        if (!openReading(client, server.port())) {
            closeAll(client);
            state.SkipWithError("the card did not connect");
            return;
        }
        runFor(200);
        const S7::Point target = *S7::point(QJsonObject{{"address", "DB1.DBW60"}, {"dataType", "WORD"}});
        for (int i = 0; i < kWrites && !failed; ++i) {
            finished = false;
            QElapsedTimer clock;
            clock.start();
            QByteArray data(2, '\0');
            data[0] = char(i >> 8);
            data[1] = char(i);
            if (!client.write({QStringLiteral("c1"), target, data})) {
                failed = true;
                break;
            }
            runFor(1000, [&finished] { return finished; });
            latencies.push_back(clock.nsecsElapsed());
            failed = failed || !finished;
        }
        closeAll(client);
        if (failed) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_write_ms"] = double(latencies.at(latencies.size() / 2)) / 1e6;
    state.counters["goal_ms"] = 3;
}
BENCHMARK(WriteLatency)->Unit(benchmark::kMillisecond)->Iterations(3);

void ConnectStall(benchmark::State &state)
{
    ensureApplication();
    Snap7Server server;
    test::NeverAcceptingListener listener;
    QString error;
    if (!server.start() || !listener.start(&error)) {
        state.SkipWithError("the server or the silent listener did not start");
        return;
    }
    qint64 worstGap = 0;
    for (auto _ : state) {
        S7Client client;
        if (!openReading(client, server.port())) {
            closeAll(client);
            state.SkipWithError("the reading card did not connect");
            return;
        }
        bool lost = false;
        QObject::connect(&client, &S7Client::errorOccurred, [&lost](const QString &id) {
            lost = lost || id == QLatin1String("hung");
        });
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        qint64 last = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worstGap = std::max(worstGap, now - last);
            last = now;
        });
        clock.start();
        probe.start(1);
        client.configure(QStringLiteral("hung"), card(listener.port(), 1000));
        client.open(QStringLiteral("hung"));
        runFor(3000, [&lost] { return lost; });
        probe.stop();
        closeAll(client);
    }
    state.counters["worst_gap_ms"] = double(worstGap);
    state.counters["goal_ms"] = 16;
}
BENCHMARK(ConnectStall)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
