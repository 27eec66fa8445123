// Modbus polling plans and a simulated slave's start records: both run while a project runs (the
// poller re-plans when needs change, the slave announces its whole store at every activation).
#include "comm/modbus/modbus_blocks.h"
#include "comm/modbus/modbus_slave_store.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

QList<ModbusNeed> randomNeeds(int size)
{
    static const QStringList areas = {"co", "di", "hr", "ir"};
    QRandomGenerator random(41);
    QList<ModbusNeed> needs;
    needs.reserve(size);
    for (int i = 0; i < size; ++i) {
        ModbusNeed need;
        need.slave = random.bounded(1, 5);
        need.area = areas.at(random.bounded(areas.size()));
        need.address = random.bounded(20000);
        need.count = 1 + random.bounded(4);
        const int periods[] = {0, 100, 500, 1000};
        need.periodMs = periods[random.bounded(4)];
        needs.append(need);
    }
    return needs;
}

// Target: at most 1 ms for 2,000 needs and 5 ms for 10,000.
void PlanBlocks(benchmark::State &state)
{
    const QList<ModbusNeed> needs = randomNeeds(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(planBlocks(needs, 1000, std::nullopt));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlanBlocks)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

ModbusSlaveStore fullStore()
{
    QJsonObject props;
    for (const QString &code : ModbusSlaveStore::tables())
        props.insert(ModbusSlaveStore::areaPropertyPrefix(code) + QStringLiteral("Count"), 10000);
    ModbusSlaveStore store = ModbusSlaveStore::fromProperties(props);
    for (const QString &code : ModbusSlaveStore::tables()) {
        for (int address = 0; address < 10000; ++address)
            store.write(code, address, {quint16(address & 1)});
    }
    return store;
}

// Target: at most 10 ms for 4 × 10,000 addresses; compare with the floor below.
void StartMessagesFullStore(benchmark::State &state)
{
    const ModbusSlaveStore store = fullStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.startMessages(1));
    state.SetItemsProcessed(state.iterations() * 4 * 10000);
}
BENCHMARK(StartMessagesFullStore)->Unit(benchmark::kMillisecond);

// The floor: the same 40,000 keys and 64-bit values put into plain records.
void PlainMessagesSameKeys(benchmark::State &state)
{
    for (auto _ : state) {
        QList<Message> messages;
        for (const QString &code : ModbusSlaveStore::tables()) {
            Message message;
            message.reserve(10002);
            message.insert(QStringLiteral("slave"), qint64(1));
            message.insert(QStringLiteral("fc"), qint64(3));
            for (int address = 0; address < 10000; ++address)
                message.insert(code + QString::number(address), qint64(address & 1));
            messages.append(std::move(message));
        }
        benchmark::DoNotOptimize(messages);
    }
    state.SetItemsProcessed(state.iterations() * 4 * 10000);
}
BENCHMARK(PlainMessagesSameKeys)->Unit(benchmark::kMillisecond);

} // namespace
