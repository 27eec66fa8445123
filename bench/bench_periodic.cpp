// Periodic jobs of the runtime to a TCP device on loopback that drains what it receives.
// Jitter: one 10 ms job for 10 s; the device stamps each frame on arrival. Goals: the mean interval
// within 0.2 ms of 10 ms and the 99th percentile at most 12 ms on an idle machine. The floor is a
// bare precise timer at the same period on the same event loop, stamped when it fires.
// Load: 100 jobs at 10 ms for 10 s, each on a link of its own (10,000 frames/s), use at most 5 % of
// one core: the CPU time of the sending thread (its event loop, the jobs, the links and the kernel's
// loopback TCP send) over the wall time. The draining device runs on a thread of its own and is
// left out, as a real device is another machine; the process's share, device included, is reported
// beside it.
// The load's floor, in the same run: what plain Qt needs for the same traffic, 100 precise QTimers
// at 10 ms, each writing the frame to a QTcpSocket of its own connected to the same device.
// For scale: a serial line at 115,200 baud carries about 11.5 KB/s, so the link, not the sender,
// limits real periodic traffic.
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "runtime/periodic_sender.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace tmsl;

namespace {

constexpr int kJitterPeriodMs = 10;
constexpr int kLoadJobs = 100;
constexpr QByteArrayView kFrame = "P\n";

void ensurePeriodicBenchApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_periodic";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

void runPeriodicLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitPeriodicFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        runPeriodicLoopFor(10);
    return condition();
}

// The device: accepts its clients, reads everything and stamps every frame on arrival. It runs on
// a thread of its own, so that its draining of the sockets is not counted as the sender's work.
class DrainingDevice : public QObject {
public:
    DrainingDevice()
    {
        moveToThread(&m_thread);
        m_thread.start();
        // The server and its sockets are made, served and closed on the device's thread.
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~DrainingDevice() override { finish(); }
    quint16 port() const { return m_port; }
    int clients() const { return m_clients.load(); }
    // Closes the server and its clients and ends the thread; the figures below are final after it.
    void finish()
    {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(this, [this] {
            delete m_server;
            m_server = nullptr;
            m_thread.quit();
        }, Qt::BlockingQueuedConnection);
        m_thread.wait();
    }
    // Read them only after finish().
    std::vector<double> arrivalsMs;
    qint64 frames = 0;

private:
    void listen()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                ++m_clients;
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drain(socket); });
            }
        });
        m_clock.start();
    }
    void drain(QTcpSocket *socket)
    {
        // Every frame ends with the one line feed it holds, so counting them needs no buffer.
        const qsizetype count = socket->readAll().count('\n');
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        frames += count;
        arrivalsMs.insert(arrivalsMs.end(), size_t(count), now);
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    std::atomic<int> m_clients{0};
    QElapsedTimer m_clock;
};

// One link per job: a TCP link skips a round while an earlier write of it is still pending, so
// jobs sharing one link would mostly skip.
struct PeriodicBenchGround {
    DrainingDevice device;
    CommHub hub;
    std::vector<std::unique_ptr<TcpClientLink>> links;
    PeriodicSender sender{&hub};

    bool connect(int count)
    {
        for (int i = 0; i < count; ++i) {
            links.push_back(std::make_unique<TcpClientLink>(nullptr, QStringLiteral("bench")));
            hub.addLink(links.back().get(), QStringLiteral("tcp%1").arg(i));
            links.back()->connectTo(QStringLiteral("127.0.0.1"), device.port());
        }
        return waitPeriodicFor([this] {
            return device.clients() >= int(links.size())
                   && std::all_of(links.cbegin(), links.cend(), [](const auto &link) { return link->isConnected(); });
        });
    }
    ~PeriodicBenchGround()
    {
        sender.stopAll();
        for (const auto &link : links) {
            hub.removeLink(link.get());
            link->close();
        }
        device.finish();
    }
};

EncodedCommand periodicBenchCommand(int link = 0)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.payload = kFrame.toByteArray();
    command.target = {QStringLiteral("tcp%1").arg(link), QString()};
    return command;
}

void reportIntervals(benchmark::State &state, const std::vector<double> &stamps)
{
    std::vector<double> intervals;
    for (size_t i = 1; i < stamps.size(); ++i)
        intervals.push_back(stamps[i] - stamps[i - 1]);
    if (intervals.empty()) {
        state.SkipWithError("no intervals were measured");
        return;
    }
    double sum = 0;
    for (const double interval : intervals)
        sum += interval;
    const double mean = sum / double(intervals.size());
    std::sort(intervals.begin(), intervals.end());
    const double p99 = intervals[std::min(intervals.size() - 1, size_t(double(intervals.size()) * 0.99))];
    state.counters["meanIntervalMs"] = mean;
    state.counters["meanDeviationMs"] = std::abs(mean - kJitterPeriodMs);
    state.counters["p99IntervalMs"] = p99;
    state.counters["intervals"] = double(intervals.size());
}

// One job at 10 ms; intervals between the frames' arrivals at the device.
void jitter(benchmark::State &state)
{
    ensurePeriodicBenchApplication();
    const int durationMs = int(state.range(0));
    for (auto _ : state) {
        PeriodicBenchGround ground;
        if (!ground.connect(1)) {
            state.SkipWithError("the TCP link did not connect");
            return;
        }
        const EncodedCommand command = periodicBenchCommand();
        QString error;
        if (!ground.sender.start(QStringLiteral("w1"), QStringLiteral("bench"), command, QStringLiteral("文本"),
                                 ground.hub.sendTargets(command), kJitterPeriodMs, {}, &error, {})) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        runPeriodicLoopFor(durationMs);
        ground.sender.stopAll();
        ground.device.finish();
        reportIntervals(state, ground.device.arrivalsMs);
    }
}
BENCHMARK(jitter)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor: a bare precise timer at the same period, stamped as it fires.
void jitterFloor(benchmark::State &state)
{
    ensurePeriodicBenchApplication();
    const int durationMs = int(state.range(0));
    for (auto _ : state) {
        std::vector<double> stamps;
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] { stamps.push_back(double(clock.nsecsElapsed()) / 1e6); });
        timer.start(kJitterPeriodMs);
        runPeriodicLoopFor(durationMs);
        reportIntervals(state, stamps);
    }
}
BENCHMARK(jitterFloor)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The shares of one core the sending thread and the whole process used while the loop ran.
struct LoadShares {
    double threadMs = 0;
    double processMs = 0;
    double wallMs = 1;

    // frames: what the device counted, read after it finished.
    void report(benchmark::State &state, qint64 frames) const
    {
        state.counters["cpu%"] = 100.0 * threadMs / wallMs;
        state.counters["processCpu%"] = 100.0 * processMs / wallMs;
        state.counters["frames/s"] = double(frames) * 1000.0 / wallMs;
    }
};

LoadShares runLoadFor(int durationMs)
{
    QElapsedTimer wall;
    wall.start();
    const double processBefore = processCpuMs();
    const double threadBefore = threadCpuMs();
    runPeriodicLoopFor(durationMs);
    LoadShares shares;
    shares.threadMs = threadCpuMs() - threadBefore;
    shares.processMs = processCpuMs() - processBefore;
    shares.wallMs = double(wall.nsecsElapsed()) / 1e6;
    return shares;
}

// 100 jobs at 10 ms to one device; the share of one core the sending thread used meanwhile (the
// process's share, device included, beside it).
void load(benchmark::State &state)
{
    ensurePeriodicBenchApplication();
    const int durationMs = int(state.range(0));
    for (auto _ : state) {
        PeriodicBenchGround ground;
        if (!ground.connect(kLoadJobs)) {
            state.SkipWithError("the TCP links did not connect");
            return;
        }
        QString error;
        for (int i = 0; i < kLoadJobs; ++i) {
            const EncodedCommand command = periodicBenchCommand(i);
            if (!ground.sender.start(QStringLiteral("w%1").arg(i), QStringLiteral("bench"), command,
                                     QStringLiteral("文本"), ground.hub.sendTargets(command), kJitterPeriodMs, {},
                                     &error, {})) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        const LoadShares shares = runLoadFor(durationMs);
        ground.sender.stopAll();
        ground.device.finish();
        shares.report(state, ground.device.frames);
        state.counters["idealFrames/s"] = double(kLoadJobs) * 1000.0 / kJitterPeriodMs;
    }
}
BENCHMARK(load)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void loadFloor(benchmark::State &state)
{
    ensurePeriodicBenchApplication();
    const int durationMs = int(state.range(0));
    for (auto _ : state) {
        DrainingDevice device;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        std::vector<std::unique_ptr<QTimer>> timers;
        for (int i = 0; i < kLoadJobs; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, device.port());
        }
        const bool connected = waitPeriodicFor([&] {
            return device.clients() >= kLoadJobs && std::all_of(sockets.cbegin(), sockets.cend(), [](const auto &socket) {
                       return socket->state() == QAbstractSocket::ConnectedState;
                   });
        });
        if (!connected) {
            state.SkipWithError("the sockets did not connect");
            return;
        }
        for (const auto &socket : sockets) {
            timers.push_back(std::make_unique<QTimer>());
            timers.back()->setTimerType(Qt::PreciseTimer);
            QTcpSocket *target = socket.get();
            QObject::connect(timers.back().get(), &QTimer::timeout, [target] { target->write(kFrame.data(), kFrame.size()); });
            target->write(kFrame.data(), kFrame.size());
            timers.back()->start(kJitterPeriodMs);
        }
        const LoadShares shares = runLoadFor(durationMs);
        timers.clear();
        for (const auto &socket : sockets)
            socket->abort();
        device.finish();
        shares.report(state, device.frames);
    }
}
BENCHMARK(loadFloor)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
