// The serial-line CAN driver over a socat pty with a scripted adapter on the other end.
// A line of 22 characters (an 8-byte standard frame and its carriage return) takes 220 bit times at
// 10 bits a character: 115200 / 220 = 524 lines/s, 921600 / 220 = 4,189 lines/s. A pty has no
// line rate, so the figures show the driver's own cost. Goals: acknowledged sends at least
// 5,000 frames/s (each waits for its "z\r"); receive at least 5,760 lines/s, the project's serial
// receive goal.
#include "comm/can/slcan_backend.h"
#include "tests/comm/support/slcan_peer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace tmsl;

namespace {

constexpr double kLinesAt115200 = 115200.0 / 10.0 / 22.0;
constexpr double kLinesAt921600 = 921600.0 / 10.0 / 22.0;
// The receive run rounds this up to whole blocks: 4000 / 64 = 62.5, so 63 blocks or 4,032 lines go
// out, enough for its count to reach kFrames.
constexpr int kFrames = 4000;
constexpr int kLinesPerInject = 64;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so all of these
    // are static rather than locals.
    static int argc = 1;
    static char name[] = "bench_slcan";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

void SlcanAcknowledgedSends(benchmark::State &state)
{
    ensureApplication();
    // Declared before the driver, so the driver is destroyed first, while the pty pair still
    // exists.
    test::SlcanBench bench{test::SlcanPeer::Mode::AnswerAll};
    if (!bench.start()) {
        state.SkipWithError("socat or the peer did not start");
        return;
    }
    SlcanBackend driver;
    QString error;
    if (!driver.open(test::slcanSettings(bench.socat.deviceA()), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray::fromHex("0102030405060708");
    int sent = 0;
    QEventLoop loop;
    // The signal carries a list, so the count grows by its size and can step past kFrames, hence
    // >= rather than ==.
    QObject::connect(&driver, &CanBackend::framesSent, [&](const QList<CanFrame> &frames) {
        sent += int(frames.size());
        if (sent >= kFrames)
            loop.quit();
    });
    // A failure ends the wait at once, and the iteration then adds only the frames sent so far.
    QObject::connect(&driver, &CanBackend::failed, &loop, &QEventLoop::quit);
    double elapsed = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        sent = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            driver.send(frame);
        // Bounds the wait at 60 s, after which the loop ends even if the count is short.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += sent;
    }
    // Uses the wall time summed above, since the library's default CPU time leaves out waiting in
    // the loop. Three iterations of 4,000 frames in 2.4 s give 12000 / 2.4 = 5,000 frames/s.
    const double rate = double(frames) / elapsed;
    state.counters["frames/s"] = rate;
    state.counters["ratio_to_115200_baud"] = rate / kLinesAt115200;
}
BENCHMARK(SlcanAcknowledgedSends)->Unit(benchmark::kMillisecond)->Iterations(3);

void SlcanReceive(benchmark::State &state)
{
    ensureApplication();
    test::SlcanBench bench{test::SlcanPeer::Mode::AnswerAll};
    if (!bench.start()) {
        state.SkipWithError("socat or the peer did not start");
        return;
    }
    SlcanBackend driver;
    QString error;
    if (!driver.open(test::slcanSettings(bench.socat.deviceA()), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QByteArray block;
    // One standard frame: "t", id 123, length 8, 16 hex digits and the carriage return, 1 + 3 + 1
    // + 16 + 1 = 22 characters, so a block is 1,408 bytes.
    for (int i = 0; i < kLinesPerInject; ++i)
        block += QByteArrayLiteral("t12380102030405060708\r");
    int received = 0;
    QEventLoop loop;
    QObject::connect(&driver, &CanBackend::framesReceived, [&](const QList<CanFrame> &frames) {
        received += int(frames.size());
        if (received >= kFrames)
            loop.quit();
    });
    double elapsed = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        received = 0;
        const auto start = std::chrono::steady_clock::now();
        // A second thread feeds so that this one can enter the event loop while blocks are still
        // going out.
        std::thread feeder([&] {
            for (int fed = 0; fed < kFrames; fed += kLinesPerInject)
                bench.peer.inject(block);
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        // Needed before the thread object goes out of scope, as destroying a joinable std::thread
        // terminates the program. The measured time includes this wait.
        feeder.join();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lines += received;
    }
    const double rate = double(lines) / elapsed;
    state.counters["lines/s"] = rate;
    state.counters["ratio_to_115200_baud"] = rate / kLinesAt115200;
    // At the goal of 5,760 lines/s this reads 5760 / 4189 = 1.375, and the ratio above it 11.
    state.counters["ratio_to_921600_baud"] = rate / kLinesAt921600;
}
BENCHMARK(SlcanReceive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
