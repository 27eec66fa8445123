// Request/reply pairs through a Modbus master whose link answers each request on the next pass of
// the event loop. Goal: at least 100k pairs/s. For scale, a 115,200-baud RTU line carries
// 115200 / 242 = 476 pairs/s of one-register reads: an 8-byte request and a 7-byte reply, each
// followed by a 3.5-character silence, are 22 characters of 11 bits.
#include "comm/modbus/modbus_master.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/script_link.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

using namespace tmsl;

namespace {

constexpr double kRtuLinePairsPerSecond = 115200.0 / 242.0;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_modbus_master_queue";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// The reply to a one-register RTU read: the register holds its address.
QByteArray replyTo(const QByteArray &request)
{
    QByteArray body = request.first(2);
    body.append(char(2));
    body.append(request.mid(2, 2));
    return body + modbusCrc(body);
}

void run(benchmark::State &state, const QString &mode, ModbusMaster::Priority priority)
{
    ensureApplication();
    constexpr int kPairs = 2000;
    ScriptLink link;
    link.setParser(mode, {});
    link.setConnected(true);
    const bool tcp = mode == u"modbus_tcp";
    link.onWrite = [&](const QByteArray &request) {
        QByteArray reply;
        if (tcp) {
            const QByteArray pdu = QByteArray::fromHex("0302") + request.mid(8, 2);
            reply = request.first(4) + QByteArray::fromHex("0005") + request.mid(6, 1) + pdu;
        } else {
            reply = replyTo(request);
        }
        QTimer::singleShot(0, &link, [&link, reply] { link.feed(reply); });
    };
    ModbusMaster *master = link.modbusMaster();
    qint64 pairs = 0;
    qint64 failures = 0;
    for (auto _ : state) {
        int done = 0;
        int sent = 0;
        QEventLoop loop;
        ModbusMaster::Callback next;
        next = [&](const ModbusResult &result) {
            if (result.cancelled)
                return;
            failures += result.ok ? 0 : 1;
            if (++done == kPairs)
                loop.quit();
            if (sent == kPairs)
                return;
            ModbusRequest request;
            request.address = sent++ % 1000;
            master->enqueue(request, 1000, priority, next);
        };
        // Keep a few requests waiting, as a poller with several blocks does.
        for (int i = 0; i < 4; ++i) {
            ModbusRequest request;
            request.address = sent++;
            master->enqueue(request, 1000, priority, next);
        }
        loop.exec();
        pairs += done;
    }
    if (failures)
        state.SkipWithError("a request failed");
    state.counters["pairs/s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
    state.counters["RTU line pairs/s"] = kRtuLinePairsPerSecond;
}

void rtuPolls(benchmark::State &state)
{
    run(state, QStringLiteral("modbus"), ModbusMaster::Priority::Poll);
}
BENCHMARK(rtuPolls)->Unit(benchmark::kMillisecond);

void tcpCommands(benchmark::State &state)
{
    run(state, QStringLiteral("modbus_tcp"), ModbusMaster::Priority::Command);
}
BENCHMARK(tcpCommands)->Unit(benchmark::kMillisecond);

} // namespace
