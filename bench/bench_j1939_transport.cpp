// The J1939 transport alone with a manual clock: a 1785-byte RTS/CTS transfer received as the
// addressed receiver, and sent with no packet gap and every wire frame confirmed at once. The
// floor is the cost of only handing the same frames over; the physical limits of the bus are
// reported beside the rates.
#include "comm/can/j1939_transport.h"

#include "core/can/j1939.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

using namespace tmsl;

namespace {

// Classic frames at 1 Mbit/s: the shortest (standard, no data) and 29-bit 8-byte frames.
constexpr double kClassicFramesPerSecond = 21300;
constexpr double kExtended8ByteFramesPerSecond = 7630;
constexpr int kSize = 1785;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps using argc and argv after construction, so they must live as long as
    // it does; hence static.
    static int argc = 1;
    static char name[] = "bench_j1939_transport";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

CanFrame wire(quint32 pgn, quint8 source, quint8 destination, const QByteArray &data)
{
    CanFrame frame;
    // makeId takes the destination before the source, the reverse of this function's own
    // parameters. 7 is the lowest priority.
    frame.id = J1939::makeId(7, pgn, destination, source);
    frame.extended = true;
    frame.data = data;
    return frame;
}

// RTS and 255 TP.DT packets of a 1785-byte message from 0x10 to 0x80.
std::vector<CanFrame> receivedTransfer()
{
    std::vector<CanFrame> frames;
    // F9 06 is the size, low byte first: 0x06F9 = 1785. The FF after it is the count of 255
    // packets, and the closing 00 EF 00 is the carried PGN 0xEF00.
    frames.push_back(wire(0xEC00, 0x10, 0x80, QByteArray::fromHex("10F906FFFF00EF00")));
    // Byte 0 is the sequence number and the other seven are data: 255 * 7 = 1785, so the last
    // packet is full and needs no padding. The counter is an int because a quint8 would wrap from
    // 255 to 0 and never end the loop.
    for (int sequence = 1; sequence <= 255; ++sequence) {
        QByteArray bytes(8, char(sequence));
        bytes[0] = char(sequence);
        frames.push_back(wire(0xEB00, 0x10, 0x80, bytes));
    }
    return frames;
}

void addLimits(benchmark::State &state, qint64 frames)
{
    state.SetItemsProcessed(frames);
    state.counters["classic 1M frames/s"] = kClassicFramesPerSecond;
    state.counters["29-bit 8-byte 1M frames/s"] = kExtended8ByteFramesPerSecond;
}

CanSettings channel()
{
    CanSettings settings;
    settings.transport = QStringLiteral("J1939");
    // Must match the address 0x80 that receivedTransfer() sends to and that
    // transmitConfirmedAtOnce() sends from.
    settings.localAddress = QStringLiteral("80");
    settings.tpIntervalMs = 0;
    return settings;
}

void receiveFloor(benchmark::State &state)
{
    const std::vector<CanFrame> frames = receivedTransfer();
    std::vector<CanFrame> copies;
    copies.reserve(frames.size());
    for (auto _ : state) {
        copies.clear();
        for (const CanFrame &frame : frames)
            copies.push_back(frame);
        benchmark::DoNotOptimize(copies.data());
    }
    addLimits(state, qint64(state.iterations()) * qint64(frames.size()));
}
BENCHMARK(receiveFloor);

void receiveAddressed(benchmark::State &state)
{
    ensureApplication();
    const std::vector<CanFrame> frames = receivedTransfer();
    int answers = 0;
    // Never advanced, so no timeout can run out by this clock, however slow the run is.
    qint64 clock = 0;
    J1939Transport transport(
        [&](const CanFrame &, QString *) {
            ++answers;
            return true;
        },
        nullptr, [&] { return clock; });
    transport.configure(channel());
    for (auto _ : state) {
        std::optional<CanFrame> message;
        // Each call overwrites message, so the check below sees the result of the last packet, the
        // one that completes the transfer.
        for (const CanFrame &frame : frames)
            message = transport.receive(frame);
        if (!message || message->data.size() != kSize)
            state.SkipWithError("the transfer did not complete");
        benchmark::DoNotOptimize(message);
    }
    addLimits(state, qint64(state.iterations()) * qint64(frames.size()));
    state.counters["answers"] = answers / double(state.iterations());
}
BENCHMARK(receiveAddressed);

void transmitConfirmedAtOnce(benchmark::State &state)
{
    ensureApplication();
    std::vector<CanFrame> pending;
    qint64 clock = 0;
    bool finished = false;
    J1939Transport transport(
        [&](const CanFrame &frame, QString *) {
            pending.push_back(frame);
            return true;
        },
        nullptr, [&] { return clock; });
    transport.configure(channel());
    QObject::connect(&transport, &J1939Transport::transmitFinished, &transport,
                     [&](const CanFrame &, const QString &error) { finished = error.isEmpty(); });
    CanFrame message;
    message.id = 0x18EF2080;
    message.extended = true;
    message.data = QByteArray(kSize, char(0x5A));
    // The peer 0x20 answers 0x80, the source in the id above. FF 01 clears all 255 packets at
    // once, starting with packet 1, so one CTS serves the whole transfer.
    const CanFrame cts = wire(0xEC00, 0x20, 0x80, QByteArray::fromHex("11FF01FFFF00EF00"));
    const CanFrame ack = wire(0xEC00, 0x20, 0x80, QByteArray::fromHex("13F906FFFF00EF00"));
    qint64 frames = 0;
    for (auto _ : state) {
        finished = false;
        transport.startTransmit(message);
        // startTransmit() has queued the RTS, which is confirmed here before the CTS arrives.
        // Since pending is then cleared, the RTS is added to frames separately after the loop.
        transport.wireSent(pending.back());
        pending.clear();
        transport.receive(cts);
        // The limit of 1000 turns a stalled transfer into an error instead of an endless loop.
        for (int step = 0; step < 1000 && !finished; ++step) {
            transport.processTimers();
            for (const CanFrame &frame : pending)
                transport.wireSent(frame);
            frames += qint64(pending.size());
            pending.clear();
            // With one packet a round, steps 0 to 254 send the 255 packets and the acknowledgement
            // follows in step 255.
            if (step == 255)
                transport.receive(ack);
        }
        if (!finished)
            state.SkipWithError("the transfer did not finish");
        frames += 1;
    }
    addLimits(state, frames);
}
BENCHMARK(transmitConfirmedAtOnce);

} // namespace
