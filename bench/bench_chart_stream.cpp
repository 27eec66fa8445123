// A real-time chart of 8 curves on one TCP card on a live surface, fed by a loopback device that
// sends "c0=…,c1=…,…,c7=…\n" lines. Each iteration sends 2,000 lines and waits until the chart has
// recorded all of them (with the history file writes and the 33 ms redraws); a 1 ms timer on the
// GUI thread tracks the event loop's worst gap meanwhile. In the same run, the two floors of the
// same samples and lines alone: ChartHistory::append and the line parser. A refresh of 8 curves of
// 10,000 display points is timed on its own.
#include "bench/bench_support.h"
#include "core/document/project.h"
#include "core/pointmap/chart_history.h"
#include "core/protocol/line_parser.h"
#include "runtime/runtime_surface.h"
#include "tests/support/loopback_tcp_peer.h"
#include "widgets/cards/link_cards.h"
#include "widgets/charts/realtime_chart.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tmsl;

namespace {

constexpr int kCurves = 8;
constexpr int kBatchLines = 2000;

// The lines of one batch: each curve's value changes from line to line.
QByteArray batchOf(qint64 first)
{
    QByteArray bytes;
    for (qint64 line = first; line < first + kBatchLines; ++line) {
        for (int c = 0; c < kCurves; ++c) {
            bytes += 'c' + QByteArray::number(c) + '=' + QByteArray::number(double(line % 1000) * 0.25 + c);
            bytes += c + 1 < kCurves ? ',' : '\n';
        }
    }
    return bytes;
}

template <class Done>
bool waitUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

QJsonObject chartProperties()
{
    QJsonObject properties{{"curveCount", kCurves}, {"displayPoints", 10000}};
    for (int c = 0; c < kCurves; ++c) {
        properties.insert(QStringLiteral("_curve_%1_parseMode").arg(c), "键值匹配");
        properties.insert(QStringLiteral("_curve_%1_sourceCardId").arg(c), "card");
        properties.insert(QStringLiteral("_curve_%1_key").arg(c), QStringLiteral("c%1").arg(c));
    }
    return properties;
}

// Target: at least 20k lines/s (160k samples/s), the event loop never held up beyond 100 ms.
void ChartStream(benchmark::State &state)
{
    test::LoopbackTcpPeer device;
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        surface.resize(900, 700);
        surface.show();
        Project project;
        project.widgets = QJsonArray{
            QJsonObject{{"id", "card"},
                        {"type", "TcpConfigCard"},
                        {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 360}, {"h", 250}}},
                        {"properties", QJsonObject{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(device.port())},
                                                   {"defaultParser", "line"}}}},
            QJsonObject{{"id", "chart"},
                        {"type", "RealtimeChart"},
                        {"geometry", QJsonObject{{"x", 0}, {"y", 260}, {"w", 800}, {"h", 400}}},
                        {"properties", chartProperties()}}};
        surface.build(project, true);
        TcpConfigCardWidget *card = nullptr;
        RealtimeChartWidget *chart = nullptr;
        for (HmiWidget *widget : surface.widgets()) {
            card = card ? card : qobject_cast<TcpConfigCardWidget *>(widget);
            chart = chart ? chart : qobject_cast<RealtimeChartWidget *>(widget);
        }
        if (card)
            card->connectEndpoint(0);
        if (!card || !chart || !device.waitForClient() || !waitUntil([card] { return card->connectionState(0) == 2; })) {
            state.SkipWithError("the chart's card did not connect");
        } else {
            bench::GapProbe probe;
            probe.start();
            qint64 sent = 0;
            for (auto _ : state) {
                state.PauseTiming();
                const QByteArray batch = batchOf(sent);
                state.ResumeTiming();
                device.write(batch);
                sent += kBatchLines;
                const qint64 target = chart->history(kCurves - 1)->count() + kBatchLines;
                if (!waitUntil([chart, target] { return chart->history(kCurves - 1)->count() >= target; })) {
                    state.SkipWithError("the chart did not record every line");
                    break;
                }
            }
            state.counters["lines/s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
            state.SetItemsProcessed(sent * kCurves);
            state.counters["worst_gap_ms"] = double(probe.worst());
            state.counters["history_bytes"] = double(chart->history(0)->count() * 8 * kCurves);
        }
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(ChartStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor of the histories: the same samples appended to 8 histories.
void ChartStreamHistoryAppend(benchmark::State &state)
{
    std::vector<std::unique_ptr<ChartHistory>> histories;
    for (int c = 0; c < kCurves; ++c)
        histories.push_back(std::make_unique<ChartHistory>(RealtimeChartWidget::kHistoryTail));
    qint64 line = 0;
    for (auto _ : state) {
        for (int k = 0; k < kBatchLines; ++k, ++line) {
            for (int c = 0; c < kCurves; ++c)
                histories[size_t(c)]->append(double(line % 1000) * 0.25 + c);
        }
        if (line % (1 << 20) < kBatchLines) {
            for (const auto &history : histories)
                history->clear();
        }
    }
    state.SetItemsProcessed(line * kCurves);
}
BENCHMARK(ChartStreamHistoryAppend)->Unit(benchmark::kMillisecond);

// The floor of the parser: the same lines cut into TCP segments and decoded.
void ChartStreamLineParse(benchmark::State &state)
{
    const QByteArray batch = batchOf(0);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < batch.size(); at += 1460)
        chunks.append(batch.mid(at, 1460));
    LineParser parser({}, 65536);
    qint64 records = 0;
    for (auto _ : state) {
        for (const QByteArray &chunk : chunks) {
            const QList<DecodedRecord> decoded = parser.decodeRecords(chunk);
            records += decoded.size();
            benchmark::DoNotOptimize(decoded.data());
        }
    }
    state.SetItemsProcessed(records * kCurves);
}
BENCHMARK(ChartStreamLineParse)->Unit(benchmark::kMillisecond);

// Target: a refresh of 8 curves of 10,000 display points within 5 ms.
void ChartRefresh8x10000(benchmark::State &state)
{
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        std::unique_ptr<HmiWidget> widget(buildHmiWidget(QStringLiteral("RealtimeChart"), chartProperties(), nullptr, {}));
        auto *chart = qobject_cast<RealtimeChartWidget *>(widget.get());
        if (!chart) {
            state.SkipWithError("no chart");
        } else {
            chart->resize(1200, 600);
            for (int k = 0; k < 10000; ++k) {
                for (int c = 0; c < kCurves; ++c)
                    chart->appendSample(c, double(k % 977) * 0.5 + c);
            }
            for (auto _ : state)
                chart->refresh();
        }
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(ChartRefresh8x10000)->Unit(benchmark::kMillisecond);

} // namespace
