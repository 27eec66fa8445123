// The CAN link's send pipeline over the virtual bus, with the sending and the receiving link each
// on its own session thread: commands are committed as fast as the caller can, wait in the
// message queues and go out one frame in flight per message. For scale, a 1 Mbit/s bus carries
// 7,400 to 9,000 standard 8-byte frames/s. Goals: at least 10,000 commits/s on one message id and
// at least 50,000 frames/s over 64 ids. The floor is the bare virtual driver on the GUI thread
// sending the same frames without a link.
#include "comm/can/can_link.h"
#include "comm/can/virtual_can_backend.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

using namespace tmsl;

namespace {

// Below the link's limit of 4,096 waiting commands, also with one frame in flight per id.
constexpr int kSendCommands = 4000;
constexpr double kSendBusFramesLow = 7400;
constexpr double kSendBusFramesHigh = 9000;

CanSettings sendBusSettings()
{
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.channel = QStringLiteral("bench-link-send");
    settings.bitrate = 1000000;
    return settings;
}

bool openSendLink(CanLink &link, QString *error)
{
    if (!link.openAsync(sendBusSettings(), {}, {}, {}, error))
        return false;
    if (bench::waitUntil([&link] { return link.isConnected(); }, 5000))
        return true;
    *error = QStringLiteral("the virtual channel did not connect");
    return false;
}

void reportSendRate(benchmark::State &state, double frames, double seconds)
{
    state.counters["frames/s"] = frames / seconds;
    state.counters["busFramesLow"] = kSendBusFramesLow;
    state.counters["busFramesHigh"] = kSendBusFramesHigh;
}

// ids message identifiers, kSendCommands raw 8-byte commands committed round robin.
void linkCommits(benchmark::State &state)
{
    bench::ensureApplication();
    const int ids = int(state.range(0));
    CanLink sender;
    CanLink receiver;
    QString error;
    if (!openSendLink(sender, &error) || !openSendLink(receiver, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 written = 0;
    QObject::connect(&sender, &CanLink::canFrames, &sender, [&written](const QList<CanFrame> &frames, bool sent) {
        if (sent)
            written += frames.size();
    });
    QList<CanLink::Prepared> prepared;
    for (int i = 0; i < ids; ++i) {
        CanFrame frame;
        frame.id = quint32(0x100 + i);
        frame.data = QByteArray::fromHex("0102030405060708");
        const std::optional<CanLink::Prepared> one = sender.prepareRawFrame(frame, &error);
        if (!one) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        prepared.append(*one);
    }
    double seconds = 0;
    qint64 commits = 0;
    for (auto _ : state) {
        written = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSendCommands; ++i) {
            if (!sender.commit(prepared.at(i % ids), &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        if (!bench::waitUntil([&written] { return written >= kSendCommands; }, 60000)) {
            state.SkipWithError("the link did not report every frame written");
            return;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        commits += kSendCommands;
    }
    state.counters["commits/s"] = double(commits) / seconds;
    reportSendRate(state, double(commits), seconds);
}
BENCHMARK(linkCommits)->Arg(1)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: the virtual driver alone on the GUI thread, the same number of frames.
void driverFloor(benchmark::State &state)
{
    bench::ensureApplication();
    const auto driver = createVirtualCanBackend();
    CanSettings settings = sendBusSettings();
    settings.channel = QStringLiteral("bench-link-send-floor");
    QString error;
    if (!driver->open(settings, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 written = 0;
    QObject::connect(driver.get(), &CanBackend::framesSent,
                     [&written](const QList<CanFrame> &frames) { written += frames.size(); });
    CanFrame frame;
    frame.id = 0x100;
    frame.data = QByteArray::fromHex("0102030405060708");
    double seconds = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        written = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSendCommands; ++i)
            driver->send(frame);
        if (!bench::waitUntil([&written] { return written >= kSendCommands; }, 60000)) {
            state.SkipWithError("the driver did not report every frame written");
            return;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        frames += kSendCommands;
    }
    reportSendRate(state, double(frames), seconds);
}
BENCHMARK(driverFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
