// The simulated slave on a TcpServerLink (delay 0) against the libmodbus server of the tests.
// RequestTime: one libmodbus client loops reads of 125 holding registers against our slave, then
// against the libmodbus server, in every iteration. Goals: at least 5000 requests/s from our slave,
// and its time per request at most 1.5 times libmodbus's (ratio).
// RtuResync: random garbage with a request now and then, cut by the RTU request framer in 256-byte
// chunks. Goal: at least 20 MB/s.
#include "comm/links/tcp_server_link.h"
#include "comm/modbus/modbus_request_framers.h"
#include "comm/modbus/modbus_slave.h"
#include "core/text/hex_text.h"
#include "tests/support/libmodbus_api.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>


#include <atomic>
#include <chrono>
#include <thread>

using namespace tmsl;

namespace {

constexpr int kSlaveRequests = 500;
constexpr int kSlaveQuantity = 125;
constexpr int kSlaveStart = 100;

void ensureSlaveBenchApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_modbus_slave_tcp";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Seconds for kSlaveRequests reads made on a thread while this thread runs the event loop (our
// slave needs it; the libmodbus server does not mind); negative on failure.
double clientRun(test::LibModbus &client, quint16 port)
{
    std::atomic<double> elapsed{-1};
    QEventLoop loop;
    std::thread worker([&] {
        if (modbus_t *context = client.connectTcp(port)) {
            uint16_t registers[kSlaveQuantity];
            bool ok = true;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kSlaveRequests && ok; ++i)
                ok = client.readRegisters(context, kSlaveStart, kSlaveQuantity, registers) == kSlaveQuantity;
            if (ok)
                elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            client.release(context);
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return elapsed;
}

void RequestTime(benchmark::State &state)
{
    ensureSlaveBenchApplication();
    test::LibModbus client;
    test::ModbusPeer peer;
    peer.setRegisterCount(kSlaveQuantity);
    QString error;
    const quint16 peerPort = test::freeTcpPort();
    if (!client.load() || !peer.startTcp(peerPort, &error)) {
        state.SkipWithError("libmodbus is not available");
        return;
    }
    ModbusSlave slave(ModbusSlave::Settings{},
                      ModbusSlaveStore::fromProperties(QJsonObject{{"slaveHrStart", kSlaveStart},
                                                                   {"slaveHrCount", kSlaveQuantity}}));
    TcpServerLink link;
    link.setModbusSlave(&slave);
    link.setParser(QStringLiteral("modbus_tcp"), {});
    const quint16 slavePort = test::freeTcpPort();
    if (!link.listen(QStringLiteral("127.0.0.1"), slavePort, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double measured = clientRun(client, slavePort);
        const double reference = clientRun(client, peerPort);
        if (measured < 0 || reference < 0) {
            state.SkipWithError("a request failed");
            return;
        }
        ours += measured;
        theirs += reference;
    }
    const double requests = double(state.iterations()) * kSlaveRequests;
    state.counters["ours_requests/s"] = requests / ours;
    state.counters["libmodbus_requests/s"] = requests / theirs;
    state.counters["ratio"] = ours / theirs;
    state.counters["goal_requests/s"] = 5000;
    state.counters["goal_ratio"] = 1.5;
}
BENCHMARK(RequestTime)->Unit(benchmark::kMillisecond)->Iterations(5);

void RtuResync(benchmark::State &state)
{
    QRandomGenerator random(42);
    QByteArray line;
    const QByteArray body = QByteArray::fromHex("010300000002");
    const QByteArray request = body + modbusCrc(body);
    while (line.size() < (1 << 20)) {
        QByteArray garbage(qsizetype(random.bounded(200, 2000)), Qt::Uninitialized);
        for (char &c : garbage)
            c = char(random.bounded(256));
        line += garbage + request;
    }
    qint64 found = 0;
    for (auto _ : state) {
        ModbusRtuRequestFramer framer;
        for (qsizetype at = 0; at < line.size(); at += 256)
            found += framer.frames(line.mid(at, 256)).size();
    }
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(state.iterations() * line.size());
    state.counters["goal_MB/s"] = 20;
}
BENCHMARK(RtuResync)->Unit(benchmark::kMillisecond);

} // namespace
