// A log box attached on a live surface, fed decoded records through the hub on the GUI thread as
// a line-parsed link would: LogBoxStream/5760 at the 921,600-baud limit of 16-byte lines for one
// second per iteration, LogBoxStream/20000 for five. Reported: the GUI-thread time per record and
// the event loop's worst gap (1 ms probe). The floor, LogBoxFloor/5760: the same lines as HTML in
// one edit block per event-loop turn into a bare QTextDocument. The log box writes the lines of
// one turn in one edit block too: appended one by one, 5,760 records/s took 2.7 cores.
#include "bench/bench_support.h"
#include "comm/comm_hub.h"
#include "core/document/project.h"
#include "core/protocol/message.h"
#include "kit/edit/text_edit.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "widgets/data/log_box.h"
#include "widgets/data/receive_log.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QTimer>

#include <ctime>

using namespace tmsl;

namespace {

constexpr int kPaceMs = 10;

Message recordOf(qint64 number)
{
    Message message;
    message.insert(QStringLiteral("n"), number);
    return message;
}

// CPU time of the calling (GUI) thread: the records' whole cost, layout and painting included.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs the pace timer for seconds, handing each turn's share of rate records to emit; returns the
// GUI thread's CPU nanoseconds meanwhile.
template <class Emit>
qint64 paced(int rate, int seconds, qint64 &sent, Emit emit)
{
    const qint64 start = sent;
    const qint64 target = start + qint64(rate) * seconds;
    QElapsedTimer clock;
    clock.start();
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        // Follow the wall clock, so a slow turn does not lower the rate.
        const qint64 due = std::min(target, start + qint64(rate) * clock.elapsed() / 1000);
        if (due <= sent)
            return;
        const qint64 first = sent;
        sent = due;
        emit(first, due);
    });
    const qint64 cpuStart = threadCpuNs();
    pace.start(kPaceMs);
    bench::waitUntil([&] { return sent >= target; }, seconds * 1000 + 10000);
    pace.stop();
    // The last turn's lines are written when the loop runs once more.
    QCoreApplication::processEvents();
    return threadCpuNs() - cpuStart;
}

void LogBoxStream(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const int seconds = rate > 10000 ? 5 : 1;
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        surface.resize(700, 500);
        surface.show();
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "log"},
                                                 {"type", "LogBox"},
                                                 {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 640}, {"h", 400}}},
                                                 {"properties", QJsonObject{{"maxLines", 500}}}}};
        surface.build(project, true);
        CommHub *hub = surface.context()->hub();
        DataSource source;
        source.linkId = QStringLiteral("card");
        bench::GapProbe probe;
        probe.start();
        qint64 sent = 0;
        qint64 busy = 0;
        for (auto _ : state) {
            busy += paced(rate, seconds, sent, [&](qint64 first, qint64 end) {
                for (qint64 n = first; n < end; ++n)
                    Q_EMIT hub->messageReceived(recordOf(n), source);
            });
        }
        probe.stop();
        state.counters["records"] = double(sent);
        state.counters["gui_us_per_record"] = sent ? double(busy) / 1000.0 / double(sent) : 0.0;
        state.counters["gui_core_share"] = double(busy) / 1e9 / (double(state.iterations()) * seconds);
        state.counters["worst_gap_ms"] = double(probe.worst());
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(LogBoxStream)->Arg(5760)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor: the same lines, one edit block per event-loop turn, into a bare document.
void LogBoxFloor(benchmark::State &state)
{
    bench::ensureApplication();
    const int rate = int(state.range(0));
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setMaximumBlockCount(500);
    DataSource source;
    source.linkId = QStringLiteral("card");
    qint64 sent = 0;
    qint64 busy = 0;
    for (auto _ : state) {
        busy += paced(rate, 1, sent, [&](qint64 first, qint64 end) {
            QTextCursor cursor(&document);
            cursor.movePosition(QTextCursor::End);
            cursor.beginEditBlock();
            for (qint64 n = first; n < end; ++n) {
                if (!document.isEmpty())
                    cursor.insertBlock();
                cursor.insertHtml(QStringLiteral("<span style=\"color:#9399b2\">[%1]</span> <span style=\"color:%2\">%3</span>")
                                      .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                                           QStringLiteral("#a8d8ea"),
                                           terminalEscape(withSource(messageText(recordOf(n)), source))));
            }
            cursor.endEditBlock();
        });
    }
    state.counters["records"] = double(sent);
    state.counters["gui_us_per_record"] = sent ? double(busy) / 1000.0 / double(sent) : 0.0;
}
BENCHMARK(LogBoxFloor)->Arg(5760)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
