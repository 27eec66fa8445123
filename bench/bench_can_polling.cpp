// The polling driver base with a scripted adapter: frames through send, the adapter's writeFrame
// on the poll thread and framesSent on the owner thread. No single CAN channel carries more than
// about 24,000 frames/s (1 Mbit/s, shortest classic frames), shown beside the figure. Goals: at
// least 100,000 frames/s through the base, and a median of at most 2 ms (the idle wait) plus the
// call itself from send to the writeFrame call.
#include "comm/can/can_polling_backend.h"
#include "tests/comm/support/fake_polling_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace tmsl;

namespace {

constexpr double kSingleChannelCeiling = 24000.0;
constexpr int kFramesPerRound = 2000;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_can_polling";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Notes the steady-clock time of each writeFrame call.
class TimedPollingBackend : public test::FakePollingBackend {
public:
    std::atomic<qint64> lastWriteNs{0};

protected:
    bool writeFrame(const CanFrame &frame, QString *error) override
    {
        lastWriteNs.store(std::chrono::steady_clock::now().time_since_epoch().count());
        return FakePollingBackend::writeFrame(frame, error);
    }
};

CanFrame benchFrame()
{
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray::fromHex("0102030405060708");
    return frame;
}

void PollingSendThroughput(benchmark::State &state)
{
    ensureApplication();
    test::FakePollingBackend driver;
    driver.open(CanSettings{});
    const CanFrame frame = benchFrame();
    qint64 sent = 0;
    qint64 confirmed = 0;
    QEventLoop loop;
    QObject::connect(&driver, &CanBackend::framesSent, [&](const QList<CanFrame> &frames) {
        confirmed += frames.size();
        if (confirmed >= sent)
            loop.quit();
    });
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            if (!driver.send(frame)) {
                state.SkipWithError("send refused");
                return;
            }
            ++sent;
        }
        if (confirmed < sent)
            loop.exec();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerRound);
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations() * kFramesPerRound),
                                                        benchmark::Counter::kIsRate);
    state.counters["single_channel_ceiling"] = kSingleChannelCeiling;
}
BENCHMARK(PollingSendThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// One frame at a time into an idle poll thread, the case where its 2 ms wait matters.
void PollingSendToWriteLatency(benchmark::State &state)
{
    ensureApplication();
    TimedPollingBackend driver;
    driver.open(CanSettings{});
    const CanFrame frame = benchFrame();
    std::vector<double> latenciesUs;
    int writes = 0;
    for (auto _ : state) {
        // Let the poll thread fall idle first.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const qint64 startNs = std::chrono::steady_clock::now().time_since_epoch().count();
        driver.send(frame);
        ++writes;
        if (!driver.waitForCalls(test::FakePollingBackend::Call::Write, writes)) {
            state.SkipWithError("frame not written");
            return;
        }
        latenciesUs.push_back(double(driver.lastWriteNs.load() - startNs) / 1000.0);
    }
    std::sort(latenciesUs.begin(), latenciesUs.end());
    state.counters["median_send_to_write_us"] = latenciesUs.empty() ? 0.0 : latenciesUs[latenciesUs.size() / 2];
    state.counters["idle_wait_us"] = 2000.0;
}
BENCHMARK(PollingSendToWriteLatency)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
