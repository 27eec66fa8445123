// The serial receive benchmarks' feed: a thread writes 16-byte lines ("t=12345,h=67890\n") into
// the far end of a pty while the event loop counts the records a link or hub announces.
#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace tmsl::bench {

// A 921,600-baud line (10 bits a character) carries 921600 / 10 / 16 = 5,760 such lines a second.
constexpr double kSerialLineLimit = 921600.0 / 10.0 / 16.0;

// Sends `lineCount` lines per iteration into `writer`, 64 a write, and waits (60 s at most) until
// `source` has emitted `signal` once per line. Sets the counters "lines/s" and
// "ratio_to_921600_baud".
template <typename Source, typename Signal>
void feedSerialLines(benchmark::State &state, const Source *source, Signal signal, int writer, int lineCount = 20000)
{
    constexpr int linesPerWrite = 64;
    QByteArray block;
    for (int i = 0; i < linesPerWrite; ++i)
        block += QByteArrayLiteral("t=12345,h=67890\n");
    int records = 0;
    QEventLoop loop;
    const QMetaObject::Connection counter = QObject::connect(source, signal, &loop, [&] {
        if (++records == lineCount)
            loop.quit();
    });
    double elapsed = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        records = 0;
        const auto start = std::chrono::steady_clock::now();
        std::thread feeder([&] {
            for (int sent = 0; sent < lineCount; sent += linesPerWrite) {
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
    QObject::disconnect(counter);
    const double rate = elapsed > 0 ? double(lines) / elapsed : 0.0;
    state.counters["lines/s"] = rate;
    state.counters["ratio_to_921600_baud"] = rate / kSerialLineLimit;
}

} // namespace tmsl::bench
