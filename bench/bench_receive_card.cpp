// The receive card on a live surface. ReceiveStream: a loopback device sends 16-byte lines to a
// TCP card at the 921,600-baud limit (5,760 lines/s) for one second per iteration; the card must
// show every line (none dropped from its queue at maxLines 1000) while a 1 ms timer on the GUI
// thread tracks the event loop's worst gap. FlushTick512: one flush tick of 512 such lines into a
// full terminal, beside its floor WriteReceiveLogFloor512 (the same lines written with
// writeReceiveLog into a bare QTextDocument). FormatSwitch50000: re-rendering 50,000 lines.
#include "bench/bench_memory.h"
#include "bench/bench_support.h"
#include "comm/comm_hub.h"
#include "core/document/project.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/text_edit.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/loopback_tcp_peer.h"
#include "widgets/cards/data_recv_card.h"
#include "widgets/cards/link_cards.h"
#include "widgets/data/receive_log.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

using namespace tmsl;

namespace {

constexpr int kLinesPerSecond = 5760;
constexpr int kPaceMs = 10;

// "n=0000000123abc\n": 16 bytes with the line's number.
QByteArray lineOf(qint64 number)
{
    return "n=" + QByteArray::number(number).rightJustified(10, '0') + "abc\n";
}

QJsonObject node(const QString &id, const QString &type, int y, int h, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", 0}, {"y", y}, {"w", 640}, {"h", h}}},
                       {"properties", properties}};
}

// A shown surface with a receive card (and, with a port, a TCP card "card" it listens to).
struct Surface {
    explicit Surface(int maxLines, quint16 port = 0)
    {
        surface.resize(700, 700);
        surface.show();
        Project project;
        QJsonArray widgets{node("recv", "DataRecvCard", 260, 400, {{"maxLines", maxLines}, {"sourceCardId", "card"}})};
        if (port)
            widgets.append(node("card", "TcpConfigCard", 0, 250,
                                {{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", "line"}}));
        project.widgets = widgets;
        surface.build(project, true);
        for (HmiWidget *widget : surface.widgets()) {
            recv = recv ? recv : qobject_cast<DataRecvCardWidget *>(widget);
            tcp = tcp ? tcp : qobject_cast<TcpConfigCardWidget *>(widget);
        }
    }
    ~Surface()
    {
        surface.clear();
        setHmiWidgetFactory(previous);
    }

    HmiWidgetFactory previous = installHmiWidgetFactory();
    RuntimeSurface surface;
    DataRecvCardWidget *recv = nullptr;
    TcpConfigCardWidget *tcp = nullptr;
};

// Lines queued through the hub as the TCP card's link would deliver them.
void queueLines(Surface &run, qint64 first, int count)
{
    DataSource source;
    source.linkId = QStringLiteral("card");
    for (qint64 n = first; n < first + count; ++n)
        Q_EMIT run.surface.context()->hub()->rawReceived(lineOf(n), source);
}

// Target: 5,760 lines/s shown without a drop, the event loop never held up beyond 16 ms.
void ReceiveStream(benchmark::State &state)
{
    test::LoopbackTcpPeer device;
    Surface run(1000, device.port());
    if (!run.recv || !run.tcp) {
        state.SkipWithError("no cards");
        return;
    }
    run.tcp->connectEndpoint(0);
    if (!device.waitForClient() || !bench::waitUntil([&] { return run.tcp->connectionState(0) == 2; }, 5000)) {
        state.SkipWithError("the card did not connect");
        return;
    }
    bench::GapProbe probe;
    probe.start();
    QElapsedTimer wall;
    wall.start();
    qint64 sent = 0;
    qint64 dropped = 0;
    for (auto _ : state) {
        const qint64 target = sent + kLinesPerSecond;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            QByteArray chunk;
            const qint64 end = std::min(target, sent + kLinesPerSecond * kPaceMs / 1000);
            for (; sent < end; ++sent)
                chunk += lineOf(sent);
            device.write(chunk);
        });
        pace.start(kPaceMs);
        // A line-parsed link hands its chunks over as packets: done when the last line is shown.
        const QTextDocument *document = run.recv->terminalView()->document();
        const QString last = QString::fromLatin1(lineOf(target - 1).chopped(1));
        const bool shown = bench::waitUntil(
            [&] {
                return sent >= target && run.recv->pendingCount() == 0
                    && document->lastBlock().text().contains(last);
            },
            10000);
        pace.stop();
        if (!shown) {
            state.SkipWithError("the card did not show every line");
            break;
        }
        // The lines on screen must be consecutive: a queue drop leaves a gap.
        qint64 previous = -1;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            for (qsizetype at = text.indexOf(QLatin1String("n=")); at >= 0; at = text.indexOf(QLatin1String("n="), at + 2)) {
                const qint64 number = text.mid(at + 2, 10).toLongLong();
                if (previous >= 0 && number != previous + 1)
                    ++dropped;
                previous = number;
            }
        }
    }
    probe.stop();
    state.counters["lines/s"] = double(sent) / (double(wall.elapsed()) / 1000.0);
    state.counters["worst_gap_ms"] = double(probe.worst());
    state.counters["dropped"] = double(dropped);
}
BENCHMARK(ReceiveStream)->Unit(benchmark::kMillisecond)->Iterations(3);

// Target: one tick of 512 lines into a full terminal of 1,000 within 10 ms.
void FlushTick512(benchmark::State &state)
{
    Surface run(1000);
    qint64 next = 0;
    queueLines(run, next, 1000);
    next += 1000;
    while (run.recv->pendingCount() > 0)
        run.recv->flushLog();
    for (auto _ : state) {
        state.PauseTiming();
        queueLines(run, next, DataRecvCardWidget::kFlushBatch);
        next += DataRecvCardWidget::kFlushBatch;
        // The card's own tick must not write the queued lines while the clock is stopped.
        run.recv->flushTimerObject()->stop();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        run.recv->flushLog();
    }
    state.SetItemsProcessed(state.iterations() * DataRecvCardWidget::kFlushBatch);
}
BENCHMARK(FlushTick512)->Unit(benchmark::kMillisecond);

// The floor: the same 512 lines written with writeReceiveLog into a bare document of 1,000 blocks.
void WriteReceiveLogFloor512(benchmark::State &state)
{
    bench::ensureApplication();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setMaximumBlockCount(1000);
    DataSource source;
    source.linkId = QStringLiteral("card");
    const QColor colour(0xA6, 0xE3, 0xA1);
    qint64 next = 0;
    for (auto _ : state) {
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        for (int i = 0; i < DataRecvCardWidget::kFlushBatch; ++i, ++next) {
            if (!document.isEmpty())
                cursor.insertBlock();
            writeReceiveLog(cursor, QTime::currentTime(), QStringLiteral("收"), QString::fromLatin1(lineOf(next)), source,
                            colour);
        }
        cursor.endEditBlock();
    }
    state.SetItemsProcessed(state.iterations() * DataRecvCardWidget::kFlushBatch);
}
BENCHMARK(WriteReceiveLogFloor512)->Unit(benchmark::kMillisecond);

// Target: a format switch with 50,000 lines within 1 s.
void FormatSwitch50000(benchmark::State &state)
{
    Surface run(50000);
    for (qint64 first = 0; first < 50000; first += 5000) {
        queueLines(run, first, 5000);
        while (run.recv->pendingCount() > 0)
            run.recv->flushLog();
    }
    int format = 0;
    for (auto _ : state) {
        format = format == 1 ? 2 : 1;
        run.recv->formatChoice()->setCurrentIndex(format);
    }
    state.counters["lines"] = double(run.recv->terminalView()->document()->blockCount());
}
BENCHMARK(FormatSwitch50000)->Unit(benchmark::kMillisecond)->Iterations(4);

// The resident memory one 64 KiB packet costs a shown card: its bytes, its sample and its line.
// Measured on 100 packets; maxLines bounds the card's memory only through the packet size.
void ResidentPer64KiBPacket(benchmark::State &state)
{
    constexpr int kPackets = 100;
    Surface run(1000);
    const QByteArray packet(64 * 1024, 'a');
    DataSource source;
    source.linkId = QStringLiteral("card");
    qint64 perPacket = 0;
    for (auto _ : state) {
        const qint64 before = tmsl::bench::currentRssKb();
        for (int i = 0; i < kPackets; ++i)
            Q_EMIT run.surface.context()->hub()->rawReceived(packet, source);
        while (run.recv->pendingCount() > 0)
            run.recv->flushLog();
        QCoreApplication::processEvents();
        perPacket = (tmsl::bench::currentRssKb() - before) / kPackets;
    }
    state.counters["rss_kib_per_packet"] = double(perPacket);
}
BENCHMARK(ResidentPer64KiBPacket)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
