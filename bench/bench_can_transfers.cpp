// Multi-frame transfers between two CAN links on the virtual bus, each on its own session thread,
// from the sender's sendFrame to the receiver's reassembled message and the sender's completion.
// The bus times for scale: ISO-TP 16,384 bytes with STmin 0 take 2,342 classic frames, 260 to
// 316 ms at 1 Mbit/s, or 261 FD 64-byte frames, 36 to 43 ms at 1M/5M; J1939 1,785 bytes by
// RTS/CTS with packet gap 0 take about 257 frames, 34 to 41 ms at 1 Mbit/s. Goals: at most
// 300 ms classic, 40 ms FD and 40 ms J1939. The floor is the same number of single frames sent
// link to link without a transport.
#include "comm/can/can_link.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

using namespace tmsl;

namespace {

enum class TransferKind { IsoTpClassic, IsoTpFd, J1939, SingleFrames };

CanSettings transferSettings(TransferKind kind, bool receiver)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.bitrate = 1000000;
    settings.tpIntervalMs = 0;
    switch (kind) {
    case TransferKind::IsoTpFd:
        settings.fd = true;
        settings.dataBitrate = 5000000;
        [[fallthrough]];
    case TransferKind::IsoTpClassic:
        settings.channel = QStringLiteral("bench-transfers-isotp");
        settings.transport = QStringLiteral("ISO-TP");
        settings.isoTpPairs = QStringLiteral("7E0:7E8");
        if (receiver)
            settings.isoTpRole = QStringLiteral("模拟节点 (ECU)");
        break;
    case TransferKind::J1939:
        settings.channel = QStringLiteral("bench-transfers-j1939");
        settings.transport = QStringLiteral("J1939");
        settings.localAddress = receiver ? QStringLiteral("20") : QStringLiteral("80");
        break;
    case TransferKind::SingleFrames:
        settings.channel = QStringLiteral("bench-transfers-floor");
        break;
    }
    return settings;
}

bool openTransferLink(CanLink &link, const CanSettings &settings, QString *error)
{
    if (!link.openAsync(settings, {}, {}, {}, error))
        return false;
    if (bench::waitUntil([&link] { return link.isConnected(); }, 5000))
        return true;
    *error = QStringLiteral("the virtual channel did not connect");
    return false;
}

CanFrame transferMessage(TransferKind kind)
{
    CanFrame frame;
    if (kind == TransferKind::J1939) {
        frame.id = 0x18EF20FE;
        frame.extended = true;
        frame.data = QByteArray(1785, '\0');
    } else {
        frame.id = 0x7E0;
        frame.fd = kind == TransferKind::IsoTpFd;
        frame.data = QByteArray(16384, '\0');
    }
    for (int i = 0; i < frame.data.size(); ++i)
        frame.data[i] = char(i * 7);
    return frame;
}

void transfer(benchmark::State &state, TransferKind kind, double busLowMs, double busHighMs)
{
    bench::ensureApplication();
    CanLink sender;
    CanLink receiver;
    QString error;
    if (!openTransferLink(sender, transferSettings(kind, false), &error)
        || !openTransferLink(receiver, transferSettings(kind, true), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    int completed = 0;
    int delivered = 0;
    int wireFrames = 0;
    QObject::connect(&sender, &CanLink::canFrames, &sender, [&](const QList<CanFrame> &frames, bool sent) {
        for (const CanFrame &frame : frames) {
            if (sent && frame.transportFrames != 0) {
                ++completed;
                wireFrames = frame.transportFrames;
            }
        }
    });
    QObject::connect(&receiver, &CanLink::frameDecoded, &receiver, [&delivered](const CanFrame &frame, const Message &) {
        if (frame.transportFrames != 0)
            ++delivered;
    });
    const CanFrame message = transferMessage(kind);
    double totalMs = 0;
    for (auto _ : state) {
        completed = 0;
        delivered = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!sender.sendFrame(message, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        if (!bench::waitUntil([&] { return completed == 1 && delivered == 1; }, 30000)) {
            state.SkipWithError("the transfer did not complete");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        totalMs += seconds * 1000;
    }
    // The wall time, which the goals judge: the CPU time of this thread leaves out the sessions.
    state.counters["wallMs"] = totalMs / double(state.iterations());
    state.counters["wireFrames"] = wireFrames;
    state.counters["busLowMs"] = busLowMs;
    state.counters["busHighMs"] = busHighMs;
}

void isoTpClassic(benchmark::State &state)
{
    transfer(state, TransferKind::IsoTpClassic, 260, 316);
}
BENCHMARK(isoTpClassic)->UseManualTime()->Unit(benchmark::kMillisecond);

void isoTpFd(benchmark::State &state)
{
    transfer(state, TransferKind::IsoTpFd, 36, 43);
}
BENCHMARK(isoTpFd)->UseManualTime()->Unit(benchmark::kMillisecond);

void j1939RtsCts(benchmark::State &state)
{
    transfer(state, TransferKind::J1939, 34, 41);
}
BENCHMARK(j1939RtsCts)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: as many single 8-byte frames, link to link without a transport, all committed at
// once on distinct ids so that none waits behind another.
void singleFramesFloor(benchmark::State &state)
{
    bench::ensureApplication();
    const int frames = int(state.range(0));
    CanLink sender;
    CanLink receiver;
    QString error;
    if (!openTransferLink(sender, transferSettings(TransferKind::SingleFrames, false), &error)
        || !openTransferLink(receiver, transferSettings(TransferKind::SingleFrames, true), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    int received = 0;
    QObject::connect(&receiver, &CanLink::canFrames, &receiver, [&received](const QList<CanFrame> &batch, bool sent) {
        if (!sent)
            received += int(batch.size());
    });
    for (auto _ : state) {
        received = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            CanFrame frame;
            frame.id = quint32(i & 0x7FF);
            frame.data = QByteArray(8, char(i));
            if (!sender.sendFrame(frame, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        if (!bench::waitUntil([&] { return received >= frames; }, 30000)) {
            state.SkipWithError("the frames did not arrive");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(singleFramesFloor)->Arg(2342)->Arg(261)->Arg(257)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
