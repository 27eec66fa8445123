// Serial receive through a socat pty: a writer on side b sends 16-byte lines (15 characters and
// "\n"), a SerialLink on side a decodes them into records. A 921,600-baud line (10 bits a
// character) carries 921600 / 10 / 16 = 5,760 such lines a second; a pty has no line rate, so the
// figure to watch is lines/s and its ratio to 5,760. Goal: at least 1, with headroom.
#include "bench/serial_line_feed.h"
#include "comm/links/serial_link.h"
#include "tests/support/socat_pair.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

using namespace tmsl;

namespace {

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
    bench::feedSerialLines(state, &link, &Link::messageReceived, writer);
    ::close(writer);
}
BENCHMARK(SerialLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
