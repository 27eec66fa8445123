// Periodic sends of one CAN link: 100 tasks at 10 ms over the virtual bus, with the driver on the
// link's session thread, for 10 s. That is 10,000 frames/s, about what a 1 Mbit/s bus carries
// with 8-byte frames (7,400 to 9,000). Every cycle reports one result, so the ticks are the
// submitted, skipped and failed results together; the ideal is 100 x 10 s / 10 ms = 100,000.
// Goals: at most 1 % of the cycles skipped, and the ticks within 1 % of the ideal. The floor is
// 100 bare precise timers at the same period on the same event loop: the most ticks the link's
// timers can get on this machine.
#include "comm/can/can_link.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace tmsl;

namespace {

constexpr int kPeriodicTasks = 100;
constexpr int kPeriodMs = 10;
constexpr double kBusFramesLow = 7400;
constexpr double kBusFramesHigh = 9000;

void ensurePeriodicApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_can_periodic";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitConnected(const CanLink &link)
{
    for (int i = 0; i < 500 && !link.isConnected(); ++i)
        runEventLoopFor(10);
    return link.isConnected();
}

void reportTicks(benchmark::State &state, double ticks, double ideal)
{
    state.counters["ticks"] = ticks;
    state.counters["idealTicks"] = ideal;
    state.counters["tickRatio"] = ticks / ideal;
    state.counters["tickDeviation%"] = 100.0 * std::abs(ticks - ideal) / ideal;
}

void periodicTasks(benchmark::State &state)
{
    ensurePeriodicApplication();
    const int durationMs = int(state.range(0));
    for (auto _ : state) {
        CanLink link;
        CanSettings settings;
        settings.adapter = QStringLiteral("虚拟 CAN");
        settings.channel = QStringLiteral("bench-periodic");
        QString error;
        if (!link.openAsync(settings, {}, {}, {}, &error) || !waitConnected(link)) {
            state.SkipWithError(error.isEmpty() ? "the virtual channel did not connect" : qPrintable(error));
            return;
        }
        double submitted = 0;
        double skipped = 0;
        double failed = 0;
        QObject::connect(&link, &CanLink::periodicResult, &link, [&](quint64, SendStatus status, const QString &) {
            if (status == SendStatus::Submitted)
                ++submitted;
            else if (status == SendStatus::Skipped)
                ++skipped;
            else
                ++failed;
        });
        for (int i = 0; i < kPeriodicTasks; ++i) {
            CanFrame frame;
            frame.id = quint32(0x100 + i);
            frame.data = QByteArray(8, char(i));
            const std::optional<CanLink::Prepared> prepared = link.prepareRawFrame(frame, &error);
            if (!prepared
                || !link.startPeriodic(*prepared, quint64(i + 1), QStringLiteral("bench"), kPeriodMs, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        runEventLoopFor(durationMs);
        const double ticks = submitted + skipped + failed;
        reportTicks(state, ticks, double(kPeriodicTasks) * durationMs / kPeriodMs);
        state.counters["skipped%"] = ticks > 0 ? 100.0 * skipped / ticks : 100.0;
        state.counters["failed"] = failed;
        state.counters["frames/s"] = submitted * 1000.0 / durationMs;
        state.counters["busFramesLow"] = kBusFramesLow;
        state.counters["busFramesHigh"] = kBusFramesHigh;
        link.close();
        runEventLoopFor(50);
    }
}
BENCHMARK(periodicTasks)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor: the same number of bare precise timers at the same period.
void timerFloor(benchmark::State &state)
{
    ensurePeriodicApplication();
    const int durationMs = int(state.range(0));
    for (auto _ : state) {
        double ticks = 0;
        std::vector<std::unique_ptr<QTimer>> timers;
        for (int i = 0; i < kPeriodicTasks; ++i) {
            auto timer = std::make_unique<QTimer>();
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer.get(), &QTimer::timeout, [&ticks] { ++ticks; });
            timer->start(kPeriodMs);
            timers.push_back(std::move(timer));
        }
        runEventLoopFor(durationMs);
        reportTicks(state, ticks, double(kPeriodicTasks) * durationMs / kPeriodMs);
    }
}
BENCHMARK(timerFloor)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
