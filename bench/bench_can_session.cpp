// CAN session throughput and the GUI thread's freedom while a session opens a slow adapter.
// No single CAN channel carries more than about 24,000 frames/s (21,300 classic 8-byte frames at
// 1 Mbit/s, 23,800 CAN FD frames at 1M/8M). Goals: at least 100,000 frames/s from
// CanSession::send through a loopback virtual driver on the session thread back to framesSent on
// the GUI thread, and no GUI gap over 16 ms while an slcan open waits for a silent adapter
// (about 1.2 s on the session thread). The bare virtual driver on the GUI thread is the floor the
// session's thread hand-off is measured against.
#include "comm/can/can_session.h"
#include "comm/can/virtual_can_backend.h"
#include "tests/comm/support/slcan_peer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace tmsl;

namespace {

constexpr double kBusCeilingFramesPerSecond = 24000.0;
constexpr int kFrames = 100000;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_can_session";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

CanSettings loopbackSettings()
{
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.channel = QStringLiteral("loopback");
    return settings;
}

CanFrame benchFrame()
{
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray::fromHex("0102030405060708");
    return frame;
}

void reportRate(benchmark::State &state, qint64 frames, double seconds)
{
    const double rate = double(frames) / seconds;
    state.counters["frames/s"] = rate;
    state.counters["ratio_to_bus_ceiling"] = rate / kBusCeilingFramesPerSecond;
}

// The floor: the driver called directly on the GUI thread, no thread hand-off.
void VirtualLoopbackDirect(benchmark::State &state)
{
    ensureApplication();
    const auto driver = createVirtualCanBackend();
    driver->open(loopbackSettings());
    qint64 confirmed = 0;
    QObject::connect(driver.get(), &CanBackend::framesSent,
                     [&](const QList<CanFrame> &frames) { confirmed += frames.size(); });
    const CanFrame frame = benchFrame();
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
            driver->send(frame);
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportRate(state, confirmed, elapsed);
}
BENCHMARK(VirtualLoopbackDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

void SessionLoopbackRoundTrip(benchmark::State &state)
{
    ensureApplication();
    CanSession session;
    QEventLoop openLoop;
    bool opened = false;
    QObject::connect(&session, &CanSession::opened, [&](bool success) {
        opened = success;
        openLoop.quit();
    });
    session.open(loopbackSettings());
    QTimer::singleShot(5000, &openLoop, &QEventLoop::quit);
    openLoop.exec();
    if (!opened) {
        state.SkipWithError("the virtual session did not open");
        return;
    }
    qint64 confirmed = 0;
    QObject::connect(&session, &CanBackend::framesSent,
                     [&](const QList<CanFrame> &frames) { confirmed += frames.size(); });
    const CanFrame frame = benchFrame();
    double elapsed = 0;
    qint64 total = 0;
    for (auto _ : state) {
        confirmed = 0;
        int submitted = 0;
        const auto start = std::chrono::steady_clock::now();
        while (confirmed < kFrames) {
            // At most 4096 frames wait; a refused send means the worker has to catch up first.
            while (submitted < kFrames && session.send(frame))
                ++submitted;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += confirmed;
    }
    reportRate(state, total, elapsed);
    QEventLoop closeLoop;
    QObject::connect(&session, &CanSession::closed, &closeLoop, &QEventLoop::quit);
    session.close();
    closeLoop.exec();
}
BENCHMARK(SessionLoopbackRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

// Longest gap between ticks of a 1 ms timer on the GUI thread while the loop runs until done.
struct GapProbe {
    QTimer timer;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;

    GapProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
    }
    void start()
    {
        longestGap = 0;
        clock.start();
        lastTick = 0;
        timer.start();
    }
};

void GuiGapWhileSlcanOpens(benchmark::State &state)
{
    ensureApplication();
    test::SlcanBench bench{test::SlcanPeer::Mode::Silent};
    if (!bench.start()) {
        state.SkipWithError("socat or the silent reader did not start");
        return;
    }
    CanSettings settings;
    settings.adapter = QStringLiteral("slcan");
    settings.channel = bench.socat.deviceA();
    settings.bitrate = 500000;
    GapProbe probe;
    qint64 longestGap = 0;
    qint64 idleGap = 0;
    qint64 openMs = 0;
    for (auto _ : state) {
        CanSession session;
        QEventLoop loop;
        QObject::connect(&session, &CanSession::opened, &loop, &QEventLoop::quit);
        QObject::connect(&session, &CanSession::closed, &loop, &QEventLoop::quit);
        probe.start();
        session.open(settings);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        openMs = std::max(openMs, probe.clock.elapsed());
        longestGap = std::max(longestGap, probe.longestGap);
        session.close();
        loop.exec();
        probe.timer.stop();

        // The same timer for as long with nothing else going on: the floor of the gap.
        QEventLoop idle;
        probe.start();
        QTimer::singleShot(int(openMs), &idle, &QEventLoop::quit);
        idle.exec();
        probe.timer.stop();
        idleGap = std::max(idleGap, probe.longestGap);
    }
    state.counters["longest_gui_gap_ms"] = double(longestGap);
    state.counters["idle_gui_gap_ms"] = double(idleGap);
    state.counters["open_wait_ms"] = double(openMs);
}
BENCHMARK(GuiGapWhileSlcanOpens)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
