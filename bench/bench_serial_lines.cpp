// Serial receive through a socat pty: a writer on side b sends 16-byte lines (15 characters and
// "\n"), a SerialLink on side a decodes them into records. A 921,600-baud line (10 bits a
// character) carries 921600 / 10 / 16 = 5,760 such lines a second; a pty has no line rate, so the
// figure to watch is lines/s and its ratio to 5,760. Goal: at least 1, with headroom.
#include "comm/links/serial_link.h"
#include "tests/support/socat_pair.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace tmsl;

namespace {

constexpr double kLineLimit = 921600.0 / 10.0 / 16.0;
constexpr int kLines = 20000;
constexpr int kLinesPerWrite = 64;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_serial_lines";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

void SerialLines(benchmark::State &state)
{
    ensureApplication();
    test::SocatPair socat;
    QString error;
    if (!socat.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    SerialLink link(nullptr, nullptr);
    SerialSettings settings;
    settings.portName = socat.deviceA();
    settings.baudRate = 921600;
    if (!link.open(settings, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const int writer = ::open(socat.deviceB().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (writer < 0) {
        state.SkipWithError("cannot open side b");
        return;
    }
    QByteArray block;
    for (int i = 0; i < kLinesPerWrite; ++i)
        block += QByteArrayLiteral("t=12345,h=67890\n");
    int records = 0;
    QEventLoop loop;
    QObject::connect(&link, &Link::messageReceived, [&] {
        if (++records == kLines)
            loop.quit();
    });
    double elapsed = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        records = 0;
        const auto start = std::chrono::steady_clock::now();
        std::thread feeder([&] {
            for (int sent = 0; sent < kLines; sent += kLinesPerWrite) {
                qsizetype offset = 0;
                while (offset < block.size()) {
                    const ssize_t written = ::write(writer, block.constData() + offset, size_t(block.size() - offset));
                    if (written <= 0)
                        return;
                    offset += written;
                }
            }
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        feeder.join();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lines += records;
    }
    ::close(writer);
    const double rate = double(lines) / elapsed;
    state.counters["lines/s"] = rate;
    state.counters["ratio_to_921600_baud"] = rate / kLineLimit;
}
BENCHMARK(SerialLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
