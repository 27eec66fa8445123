// The pending writes of a stopping run. One pump tick: hasPendingWrites over 50 tracked Modbus
// writes to the 50 clients of a TCP server link (each queued behind a request its device leaves
// unanswered) and 5 S7 writes in flight to the snap7 server on loopback; the event loop does not run
// while measured, so nothing completes and every tick does the whole check. Reported next to the pump's 10 ms period
// and beside the floor of asking each target only whether its connection is still the same.
// Target: at most 50 us a tick. The stop path with nothing pending (flushPendingWrites returning
// at once) beside a bare hasPendingWrites of an empty context; target: at most 1 ms.
#include "bench/bench_support.h"
#include "comm/comm_hub.h"
#include "comm/links/tcp_server_link.h"
#include "comm/s7/s7_client.h"
#include "comm/s7/s7_worker.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/snap7_server.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace tmsl;

constexpr int kModbusTargets = 50;
constexpr int kS7Cards = 5;
constexpr double kPumpPeriodUs = 10000;

QString pendingCardId(int index)
{
    return QStringLiteral("plc%1").arg(index);
}

// The server card "srv" with its 50 silent clients and the S7 cards plc0..plc4 on one snap7
// server, each with its writes tracked as a stop tracks them.
struct PendingRun {
    test::Snap7Server plc;
    std::unique_ptr<RuntimeContext> context = std::make_unique<RuntimeContext>();
    TcpServerLink server;
    std::vector<std::unique_ptr<QTcpSocket>> clients;

    ~PendingRun()
    {
        clients.clear();
        // The S7 sessions end while the server still answers.
        context.reset();
        bench::waitUntil([] { return S7Worker::alive() == 0; }, 10000);
    }

    bool start(QString *reason)
    {
        if (!plc.start()) {
            *reason = QStringLiteral("the snap7 server did not start");
            return false;
        }
        const QJsonObject s7Card{{"host", "127.0.0.1"}, {"port", plc.port()}, {"period", 100}, {"timeout", 1000},
                                 {"reconnectInterval", 300}, {"autoReconnect", true}};
        QJsonArray cards{QJsonObject{{"id", "srv"}, {"type", "TcpConfigCard"},
                                     {"properties", QJsonObject{{"defaultParser", "modbus_tcp"}}}}};
        for (int i = 0; i < kS7Cards; ++i)
            cards.append(QJsonObject{{"id", pendingCardId(i)}, {"type", "S7ConfigCard"}, {"properties", s7Card}});
        Project project;
        project.widgets = cards;
        context->configureData(project);

        S7Client *s7 = context->s7Client();
        for (int i = 0; i < kS7Cards; ++i) {
            s7->configure(pendingCardId(i), s7Card);
            s7->open(pendingCardId(i));
        }
        if (!server.setParser(QStringLiteral("modbus_tcp"), {}, reason))
            return false;
        context->hub()->addLink(&server, QStringLiteral("srv"));
        const quint16 port = test::freeTcpPort();
        if (!server.listen(QStringLiteral("127.0.0.1"), port, reason))
            return false;
        for (int i = 0; i < kModbusTargets; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        }
        if (!bench::waitUntil(
                [this, s7] {
                    for (int i = 0; i < kS7Cards; ++i) {
                        if (!s7->connected(pendingCardId(i)))
                            return false;
                    }
                    return server.sendEndpoints().size() == kModbusTargets;
                },
                10000)) {
            *reason = QStringLiteral("the clients or the S7 cards did not connect");
            return false;
        }

        // As the stop sends them: two releases to every client (the second queued behind the
        // first, which its device leaves unanswered), a write to every PLC.
        for (const QString &endpoint : server.sendEndpoints()) {
            const CommandResult release = CommandEncoder::modbusFromProperties(
                QJsonObject{{"commandTargetId", "srv"}, {"commandEndpoint", endpoint}, {"mbFunc", "06 写单寄存器"},
                            {"mbAddress", 101}, {"mbValue", "0"}},
                std::nullopt);
            context->sendMomentaryRelease(release);
            context->sendMomentaryRelease(release);
        }
        for (int i = 0; i < kS7Cards; ++i) {
            const CommandResult write = CommandEncoder::s7FromProperties(
                QJsonObject{{"commandTargetId", pendingCardId(i)},
                            {"s7Command", QJsonObject{{"address", "DB1.DBB3"}, {"dataType", "BYTE"}, {"value", "5"}}}},
                std::nullopt);
            context->sendMomentaryRelease(write);
        }
        // The requests leave the sockets, as they do between two ticks; the devices never answer,
        // so the masters keep them in flight until their time-out.
        bench::waitUntil([this] { return !server.hasPendingWrite(QString()); }, 500);
        if (!context->hasPendingWrites() || context->pendingTargets().size() != kModbusTargets) {
            *reason = QStringLiteral("the writes were not tracked");
            return false;
        }
        return true;
    }
};

void BM_PendingPumpTick(benchmark::State &state)
{
    PendingRun run;
    QString reason;
    if (!run.start(&reason)) {
        state.SkipWithError(reason.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run.context->hasPendingWrites());
    if (run.context->pendingTargets().size() != kModbusTargets)
        state.SkipWithError("targets completed while measured");
    state.counters["pumpPeriodUs"] = kPumpPeriodUs;
    state.SetItemsProcessed(state.iterations() * (kModbusTargets + kS7Cards));
}
BENCHMARK(BM_PendingPumpTick)->Unit(benchmark::kMicrosecond);

// The least a tick must do: ask each target whether its link still has the same connection.
void BM_PendingTargetFloor(benchmark::State &state)
{
    PendingRun run;
    QString reason;
    if (!run.start(&reason)) {
        state.SkipWithError(reason.toStdString().c_str());
        return;
    }
    const QList<SendTarget> targets = run.context->pendingTargets();
    for (auto _ : state) {
        int current = 0;
        for (const SendTarget &target : targets)
            current += target.isCurrent() ? 1 : 0;
        benchmark::DoNotOptimize(current);
    }
    state.SetItemsProcessed(state.iterations() * kModbusTargets);
}
BENCHMARK(BM_PendingTargetFloor)->Unit(benchmark::kMicrosecond);

void BM_StopWithNothingPending(benchmark::State &state)
{
    RuntimeContext context;
    for (auto _ : state)
        context.flushPendingWrites();
}
BENCHMARK(BM_StopWithNothingPending)->Unit(benchmark::kMicrosecond);

void BM_EmptyPendingCheck(benchmark::State &state)
{
    RuntimeContext context;
    for (auto _ : state)
        benchmark::DoNotOptimize(context.hasPendingWrites());
}
BENCHMARK(BM_EmptyPendingCheck)->Unit(benchmark::kMicrosecond);

} // namespace
