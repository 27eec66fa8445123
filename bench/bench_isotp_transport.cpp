// The ISO-TP transport alone with a manual clock: reassembling and sending a 16384-byte message.
// The counters give the wire frames per second next to what one bus can carry at most: about
// 21300 classic frames/s at 1 Mbit/s and 23800 CAN FD frames/s at 1M/8M; the goal for the receive
// path is 1M frames/s on one core. The codec alone is the floor of the receive path.
#include "comm/can/isotp_transport.h"
#include "core/text/vocabulary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace tmsl;

namespace {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_isotp_transport";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

CanSettings settingsFor(const QString &role)
{
    CanSettings settings;
    settings.transport = CanTransportMode::IsoTp.toString();
    settings.isoTpPairs = QStringLiteral("7E0:7E8");
    settings.isoTpRole = role;
    return settings;
}

CanFrame wireFrame(quint32 id, QByteArray bytes)
{
    CanFrame frame;
    frame.id = id;
    frame.data = std::move(bytes);
    return frame;
}

// FF and 2341 CFs of a 16384-byte message on 0x7E0, padded to 8 bytes.
QList<CanFrame> longestTransfer()
{
    const QByteArray payload(IsoTp::kMaxMessageLength, '\x5A');
    QList<CanFrame> frames{wireFrame(0x7E0, IsoTp::encodeFf(payload, 8))};
    int sequence = 1;
    for (qsizetype offset = 2; offset < payload.size(); offset += 7) {
        QByteArray bytes = IsoTp::encodeCf(sequence++, payload.mid(offset, 7));
        IsoTp::padFrame(bytes, false, quint8(0xCC));
        frames.append(wireFrame(0x7E0, bytes));
    }
    return frames;
}

void setRates(benchmark::State &state, qint64 frames)
{
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["classic 1M limit"] = 21300;
    state.counters["fd 1M/8M limit"] = 23800;
}

void receiveLongest(benchmark::State &state)
{
    ensureApplication();
    qint64 now = 0;
    IsoTpTransport transport([](const CanFrame &, QString *) { return true; }, [&now] { return now; });
    transport.configure(settingsFor(IsoTpRole::Ecu.toString()));
    const QList<CanFrame> frames = longestTransfer();
    qint64 received = 0;
    for (auto _ : state) {
        for (const CanFrame &frame : frames) {
            auto message = transport.receive(frame);
            benchmark::DoNotOptimize(message);
        }
        received += frames.size();
    }
    setRates(state, received);
}
BENCHMARK(receiveLongest)->Unit(benchmark::kMicrosecond);

void decodeLongestFloor(benchmark::State &state)
{
    const QList<CanFrame> frames = longestTransfer();
    qint64 decoded = 0;
    for (auto _ : state) {
        for (const CanFrame &frame : frames) {
            auto pci = IsoTp::decodePci(frame);
            benchmark::DoNotOptimize(pci);
        }
        decoded += frames.size();
    }
    setRates(state, decoded);
}
BENCHMARK(decodeLongestFloor)->Unit(benchmark::kMicrosecond);

void transmitLongest(benchmark::State &state)
{
    ensureApplication();
    CanFrame last;
    qint64 sent = 0;
    IsoTpTransport transport(
        [&](const CanFrame &frame, QString *) {
            last = frame;
            ++sent;
            return true;
        },
        [] { return qint64(0); });
    transport.configure(settingsFor(IsoTpRole::Tester.toString()));
    const CanFrame message = wireFrame(0x7E0, QByteArray(IsoTp::kMaxMessageLength, '\x5A'));
    const CanFrame flowControl = wireFrame(0x7E8, QByteArray::fromHex("300000"));
    for (auto _ : state) {
        transport.startTransmit(message);
        transport.receive(flowControl);
        while (transport.transmissionCount() > 0) {
            transport.wireSent(last);
            transport.processTimers();
        }
    }
    setRates(state, sent);
}
BENCHMARK(transmitLongest)->Unit(benchmark::kMicrosecond);

} // namespace
