// Modbus TCP over loopback against the libmodbus server of the tests (hr 100, quantity 10).
// RequestTime: our master on a TcpClientLink and a libmodbus client (modbus_read_registers, loaded
// at run time) do the same reads against the same server, one connection after the other, in every
// iteration, both warmed by an untimed run and taking turns to go first; the ratio our/libmodbus is
// the figure to watch. Goal: at most 1.2.
// ConnectStall: the longest gap of a 1 ms timer on the GUI thread while a TcpClientLink attempt to
// a listener that never accepts runs into its time-out. Goal: no gap over 16 ms (one frame at 60 Hz).
#include "comm/links/tcp_client_link.h"
#include "comm/modbus/modbus_master.h"
#include "tests/support/libmodbus_api.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>


#include <chrono>

using namespace tmsl;

namespace {

constexpr int kRequests = 200;
constexpr int kStart = 100;
constexpr int kQuantity = 10;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_modbus_master_tcp";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Seconds for kRequests reads through libmodbus; negative on failure.
double libmodbusRun(test::LibModbus &client, quint16 port)
{
    modbus_t *context = client.connectTcp(port);
    if (!context)
        return -1;
    uint16_t registers[kQuantity];
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < kRequests && ok; ++i)
        ok = client.readRegisters(context, kStart, kQuantity, registers) == kQuantity;
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    client.release(context);
    return ok ? elapsed : -1;
}

// Seconds for kRequests reads through our master, each sent when the previous reply came; negative
// on failure.
double masterRun(quint16 port)
{
    TcpClientLink link(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
    link.setParser(QStringLiteral("modbus_tcp"), {});
    QEventLoop loop;
    QObject::connect(&link, &Link::connectedChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    link.connectTo(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    if (!link.isConnected())
        return -1;
    ModbusRequest request;
    request.function = 3;
    request.address = kStart;
    request.value = kQuantity;
    int done = 0;
    bool ok = true;
    std::function<void()> next;
    next = [&] {
        link.modbusMaster()->enqueue(request, 1000, ModbusMaster::Priority::Poll, [&](const ModbusResult &result) {
            ok = ok && result.ok;
            if (++done < kRequests && ok)
                next();
            else
                loop.quit();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    next();
    loop.exec();
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    link.close();
    return ok && done == kRequests ? elapsed : -1;
}

void RequestTime(benchmark::State &state)
{
    ensureApplication();
    test::ModbusPeer peer;
    QString error;
    const quint16 port = test::freeTcpPort();
    test::LibModbus client;
    if (!client.load() || !peer.startTcp(port, &error)) {
        state.SkipWithError("libmodbus is not available");
        return;
    }
    // An untimed run of each first, so that neither pays for first use alone (the peer's thread,
    // the code, the first allocations); then the two take turns to go first.
    if (libmodbusRun(client, port) < 0 || masterRun(port) < 0) {
        state.SkipWithError("a request failed");
        return;
    }
    double ours = 0;
    double theirs = 0;
    bool oursFirst = false;
    for (auto _ : state) {
        const double early = oursFirst ? masterRun(port) : libmodbusRun(client, port);
        const double late = oursFirst ? libmodbusRun(client, port) : masterRun(port);
        const double reference = oursFirst ? late : early;
        const double measured = oursFirst ? early : late;
        oursFirst = !oursFirst;
        if (reference < 0 || measured < 0) {
            state.SkipWithError("a request failed");
            return;
        }
        theirs += reference;
        ours += measured;
    }
    const double requests = double(state.iterations()) * kRequests;
    state.counters["ours_us/request"] = ours / requests * 1e6;
    state.counters["libmodbus_us/request"] = theirs / requests * 1e6;
    state.counters["ratio"] = ours / theirs;
    state.counters["goal_ratio"] = 1.2;
}
BENCHMARK(RequestTime)->Unit(benchmark::kMillisecond)->Iterations(10);

void ConnectStall(benchmark::State &state)
{
    ensureApplication();
    test::NeverAcceptingListener listener;
    QString error;
    if (!listener.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 worstGap = 0;
    for (auto _ : state) {
        TcpClientLink link(nullptr, QString());
        link.setConnectTimeoutMs(300);
        QEventLoop loop;
        QObject::connect(&link, &Link::connectedChanged, &loop, &QEventLoop::quit);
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
        link.connectTo(QStringLiteral("127.0.0.1"), listener.port());
        loop.exec();
    }
    state.counters["worst_gap_ms"] = double(worstGap);
    state.counters["goal_ms"] = 16;
}
BENCHMARK(ConnectStall)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
