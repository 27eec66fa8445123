// The Modbus poller on the GUI thread.
// CycleOverhead: one poll cycle with 2,000 Modbus bindings (data points) planned into 20 blocks while
// the endpoint's master is busy, so no request goes out: what every timer tick and every result
// costs. Goal: at most 0.3 ms, against the 16 ms of one frame. NeedsAndPlanFloor gathers the same
// needs and plans them once, the work no poller can skip.
// Throughput: 200 one-item blocks (coils, holding and input registers of the test device, one
// address apart, gap limit 0) due every 1 ms on one Modbus TCP endpoint. A round of 200 reads takes
// far longer than the period, so every block is overdue whenever the master turns idle: the master
// is never idle and the figure is the poller's time per read, not the period. In the same run a
// libmodbus client reads the same 200 items one request each from the same server, both warmed by
// an untimed run and taking turns to go first, twice in every iteration. Each side is timed from
// the end of its first exchange, so that neither pays for what it does once (the poller plans and
// describes its 200 blocks). Goal: our time per read at most 1.2 times libmodbus's. For scale:
// Modbus RTU at 9600 baud carries about 20 such requests per second.
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "comm/modbus/modbus_master.h"
#include "core/document/project.h"
#include "runtime/modbus_poller.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/libmodbus_api.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_support.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace tmsl;

constexpr int kBlocks = 20;
constexpr int kBindingsPerBlock = 100;
// Far enough apart that no two groups share a block.
constexpr int kGroupStride = 200;

Project pollBenchProject()
{
    Project project;
    project.widgets = QJsonArray{QJsonObject{{"id", "s1"}, {"type", "TcpConfigCard"},
                                             {"properties", QJsonObject{{"defaultParser", "modbus_tcp"}}}}};
    QJsonArray points;
    for (int block = 0; block < kBlocks; ++block) {
        for (int i = 0; i < kBindingsPerBlock; ++i) {
            const int address = block * kGroupStride + i;
            points.append(QJsonObject{
                {"name", QStringLiteral("p%1").arg(address)},
                {"binding", QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "s1"}, {"mbRegIndex", address}}}});
        }
    }
    project.logic = QJsonObject{{"points", points}};
    return project;
}

// A running context whose only Modbus link has a command in flight that is never answered.
struct BusyRun {
    ScriptLink link;
    RuntimeContext context;
    QObject card;

    BusyRun()
    {
        link.setParser("modbus_tcp", {});
        link.setConnected(true);
        context.configureData(pollBenchProject());
        context.hub()->addLink(&link, "s1");
        ModbusRequest command;
        command.function = 6;
        link.modbusMaster()->enqueue(command, 3600 * 1000, ModbusMaster::Priority::Command, {});
        context.setActive(true);
    }
};

void CycleOverhead(benchmark::State &state)
{
    BusyRun run;
    ModbusPoller *poller = run.context.modbusPoller();
    poller->setLinkCard(&run.card, &run.link, {});
    if (run.link.written.size() != 1 || poller->toolTip(&run.link).count(QLatin1Char('\n')) != kBlocks - 1) {
        state.SkipWithError("the plan is not the expected one");
        return;
    }
    for (auto _ : state)
        poller->setLinkCard(&run.card, &run.link, {});
    state.counters["frame_ms"] = 16;
    state.counters["goal_ms"] = 0.3;
}
BENCHMARK(CycleOverhead)->Unit(benchmark::kMillisecond);

void NeedsAndPlanFloor(benchmark::State &state)
{
    BusyRun run;
    for (auto _ : state) {
        const QList<ModbusBlock> blocks = planBlocks(run.context.modbusNeeds(), 500);
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(NeedsAndPlanFloor)->Unit(benchmark::kMillisecond);

// The 200 items: every other coil of 0..19, every other input register of 0..4 and every other
// holding register of the widened map from 100.
constexpr int kPollItems = 200;
constexpr int kPollRegisters = 2 * (kPollItems - 10 - 3);

struct PollItem {
    const char *area;
    int address;
};
QList<PollItem> pollBenchItems()
{
    QList<PollItem> items;
    for (int address = 0; address < test::ModbusPeer::kCoilCount; address += 2)
        items.append({"co", address});
    for (int address = 0; address < test::ModbusPeer::kInputRegisterCount; address += 2)
        items.append({"ir", address});
    for (int i = 0; i < kPollRegisters; i += 2)
        items.append({"hr", test::ModbusPeer::kRegisterStart + i});
    return items;
}

// Twenty rounds of the items, timed after one exchange that is not.
constexpr int kReadsPerRun = 20 * kPollItems;
// Pairs of runs, taking turns to go first, in one iteration: more of them average out more of what
// else the machine does.
constexpr int kPairsPerIteration = 2;

double pollSeconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Seconds for kReadsPerRun reads by libmodbus, the items in turn; negative on failure.
double libmodbusReads(test::LibModbus &client, quint16 port)
{
    modbus_t *context = client.connectTcp(port);
    if (!context)
        return -1;
    // The area of every item is told apart before the clock starts: the poller, too, planned its
    // blocks before its first exchange.
    enum class Area { Coil, Holding, Input };
    struct Read {
        Area area;
        int address;
    };
    QList<Read> items;
    for (const PollItem &item : pollBenchItems()) {
        const QByteArrayView area(item.area);
        items.append({area == "co" ? Area::Coil : area == "hr" ? Area::Holding : Area::Input, item.address});
    }
    uint8_t bit = 0;
    uint16_t word = 0;
    bool ok = true;
    const auto read = [&](int i) {
        const Read &item = items.at(i % items.size());
        if (item.area == Area::Coil)
            ok = client.readBits(context, item.address, 1, &bit) == 1;
        else if (item.area == Area::Holding)
            ok = client.readRegisters(context, item.address, 1, &word) == 1;
        else
            ok = client.readInputRegisters(context, item.address, 1, &word) == 1;
    };
    // The first exchange, as the poller's, is not timed.
    read(0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kReadsPerRun && ok; ++i)
        read(i);
    const double elapsed = pollSeconds(std::chrono::steady_clock::now() - start);
    client.release(context);
    return ok ? elapsed : -1;
}

// Seconds for kReadsPerRun block reads by the poller; negative on failure.
double pollerReads(quint16 port)
{
    TcpClientLink link(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
    link.setParser(QStringLiteral("modbus_tcp"), {});
    RuntimeContext context;
    Project project;
    project.widgets = QJsonArray{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"},
                                             {"properties", QJsonObject{{"defaultParser", "modbus_tcp"}}}}};
    context.configureData(project);
    QObject curves;
    QList<ModbusNeed> needs;
    for (const PollItem &item : pollBenchItems()) {
        ModbusNeed need;
        need.area = QString::fromLatin1(item.area);
        need.address = item.address;
        need.periodMs = 1;
        need.route = DataRoute{"tcp1", {}};
        needs.append(need);
    }
    context.setCurveNeeds(&curves, needs);

    // The connection waits in a loop of its own: its guard timer and its quit on a change of the
    // connection must not end the reads early on a slow run (under valgrind, say).
    {
        QEventLoop connecting;
        QObject::connect(&link, &Link::connectedChanged, &connecting, &QEventLoop::quit);
        QTimer::singleShot(3000, &connecting, &QEventLoop::quit);
        context.hub()->addLink(&link, "tcp1");
        link.connectTo(QStringLiteral("127.0.0.1"), port);
        connecting.exec();
    }
    if (!link.isConnected())
        return -1;

    QEventLoop loop;
    int replies = 0;
    // Heard after the link's master has handled each reply: from the first reply to the last are
    // kReadsPerRun whole exchanges, as in the libmodbus run.
    std::chrono::steady_clock::time_point start;
    QObject::connect(&link, &Link::messageReceived, &loop, [&] {
        if (replies++ == 0)
            start = std::chrono::steady_clock::now();
        else if (replies > kReadsPerRun)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ModbusPoller::Settings settings;
    settings.periodMs = 1;
    settings.registerGapLimit = 0;
    context.setActive(true);
    context.modbusPoller()->setLinkCard(&link, &link, settings);
    loop.exec();
    const double elapsed = pollSeconds(std::chrono::steady_clock::now() - start);
    const bool planned = context.modbusPoller()->toolTip(&link).count(QLatin1Char('\n')) == kPollItems - 1;
    context.setActive(false);
    link.close();
    return replies > kReadsPerRun && planned ? elapsed : -1;
}

void Throughput(benchmark::State &state)
{
    test::ModbusPeer peer;
    peer.setRegisterCount(kPollRegisters);
    QString error;
    const quint16 port = test::freeTcpPort();
    test::LibModbus client;
    if (!client.load() || !peer.startTcp(port, &error)) {
        state.SkipWithError("libmodbus is not available");
        return;
    }
    // An untimed run of each first, so that neither pays for first use alone (the peer's thread,
    // the code, the first allocations); then the two take turns to go first.
    if (libmodbusReads(client, port) < 0 || pollerReads(port) < 0) {
        state.SkipWithError("a read failed or the plan is not the expected one");
        return;
    }
    double ours = 0;
    double theirs = 0;
    bool oursFirst = false;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairsPerIteration; ++pair) {
            const double early = oursFirst ? pollerReads(port) : libmodbusReads(client, port);
            const double late = oursFirst ? libmodbusReads(client, port) : pollerReads(port);
            const double reference = oursFirst ? late : early;
            const double measured = oursFirst ? early : late;
            oursFirst = !oursFirst;
            if (reference < 0 || measured < 0) {
                state.SkipWithError("a read failed or the plan is not the expected one");
                return;
            }
            theirs += reference;
            ours += measured;
        }
    }
    const double reads = double(state.iterations()) * kPairsPerIteration * kReadsPerRun;
    state.counters["reads/s"] = reads / ours;
    state.counters["ours_us/read"] = ours / reads * 1e6;
    state.counters["libmodbus_us/read"] = theirs / reads * 1e6;
    state.counters["ratio"] = ours / theirs;
    state.counters["goal_ratio"] = 1.2;
    state.counters["rtu_9600_reads/s"] = 20;
}
BENCHMARK(Throughput)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
