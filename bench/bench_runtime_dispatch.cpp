// The receive dispatch of a running project on the GUI thread. Records: the line
// "temp=253,hum=40.5,st=OK", decoded once, delivered to an active context with 25 bindings (two
// device points and two displays with conversions, a label, 20 bindings of other keys), one
// evaluation and the data-point refresh included; beside it the line parser fed the same lines in
// 1,460-byte chunks, which the dispatch may cost at most twice. CAN frames: a frame whose four
// signals reach two points and two widgets through the index among 500 CAN-signal bindings.
// Targets: 500,000 records and 500,000 frames a second (classic CAN at 1 Mbit/s carries 21,300).
#include "core/document/project.h"
#include "core/protocol/line_parser.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

constexpr int kOtherKeys = 20;
constexpr int kCanBindings = 500;

QJsonObject keyBinding(const QString &card, const QString &key, const QString &expression = {})
{
    QJsonObject binding{{"parseMode", "键值匹配"}, {"key", key}, {"sourceCardId", card}};
    if (!expression.isEmpty())
        binding.insert("expression", expression);
    return binding;
}

QJsonObject canBinding(quint32 id, int startBit)
{
    return QJsonObject{{"parseMode", "CAN信号"},
                       {"canId", QString::number(id, 16)},
                       {"canStartBit", startBit},
                       {"canBitLength", 8},
                       {"expression", "value * 0.5"},
                       {"sourceCardId", "can1"}};
}

// An active context over one card, its points, and widgets bound on a canvas.
struct DispatchRun {
    RuntimeContext context;
    QWidget canvas;

    DispatchRun(const QJsonObject &card, const QJsonArray &points, const QList<QJsonObject> &widgetBindings,
                const QString &widgetType)
    {
        Project project;
        project.widgets = QJsonArray{card};
        project.logic = QJsonObject{{"points", points}};
        context.configureData(project);
        for (qsizetype i = 0; i < widgetBindings.size(); ++i) {
            const QString id = QStringLiteral("w%1").arg(i);
            HmiWidget *widget = createHmiWidget(widgetType, {}, &canvas, {});
            context.registerWidget(id, widget);
            const auto entry =
                BindingEntry::fromWidget(QJsonObject{{"id", id}, {"type", widgetType}, {"binding", widgetBindings.at(i)}});
            if (entry)
                context.addBinding(*entry);
        }
        context.setActive(true);
    }
};

const QByteArray kLine = "temp=253,hum=40.5,st=OK\n";
// Both record benchmarks handle this many records an iteration, so their times compare directly.
constexpr int kRecordsPerIteration = 4096;

void BM_DispatchRecords(benchmark::State &state)
{
    const QJsonObject card{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}};
    const QJsonArray points{
        QJsonObject{{"name", "temp"}, {"binding", keyBinding("tcp1", "temp", "value / 10")}},
        QJsonObject{{"name", "hum"}, {"binding", keyBinding("tcp1", "hum", "value / 10")}}};
    QList<QJsonObject> widgets{keyBinding("tcp1", "temp", "value * 0.1"), keyBinding("tcp1", "hum", "value * 0.1"),
                               keyBinding("tcp1", "st")};
    for (int i = 0; i < kOtherKeys; ++i)
        widgets.append(keyBinding("tcp1", QStringLiteral("k%1").arg(i)));
    DispatchRun run(card, points, widgets, QStringLiteral("NumericDisplay"));

    LineParser parser(LineFrameConfig{});
    const QList<DecodedRecord> records = parser.decodeRecords(kLine);
    if (records.size() != 1) {
        state.SkipWithError("the line did not decode");
        return;
    }
    const Message message = records.constFirst().message;
    DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.streamId = nextDataStream();
    for (auto _ : state) {
        for (int i = 0; i < kRecordsPerIteration; ++i)
            run.context.onUnit(kLine, message, source);
    }
    const double handled = double(state.iterations()) * kRecordsPerIteration;
    state.SetItemsProcessed(qint64(handled));
    state.counters["records/s"] = benchmark::Counter(handled, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchRecords);

// The floor: the parser alone over the same lines, as a link feeds it. Like the dispatch above,
// which is handed a record made before the timing, the parser is handed chunks made before it:
// cutting them is the benchmark's work, not the parser's. The stream repeats every six chunks
// (six 1,460-byte chunks are 365 whole lines), so those six are the whole input, in cache as the
// dispatch's record is, and the parser is fed the very bytes of the stream in its order.
void BM_LineParserFeed(benchmark::State &state)
{
    constexpr qsizetype kChunk = 1460;
    constexpr qsizetype kCycle = 6;
    const QByteArray stream = kLine.repeated(kRecordsPerIteration);
    QList<QByteArray> cycle;
    for (qsizetype k = 0; k < kCycle; ++k)
        cycle.append(stream.mid(k * kChunk, kChunk));
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size(); at += kChunk) {
        const QByteArray &repeated = cycle.at((at / kChunk) % kCycle);
        chunks.append(stream.size() - at >= kChunk ? repeated : stream.mid(at, kChunk));
    }
    if (chunks.join() != stream) {
        state.SkipWithError("the chunks are not the stream");
        return;
    }
    qint64 lines = 0;
    for (auto _ : state) {
        LineParser parser(LineFrameConfig{});
        for (const QByteArray &chunk : chunks)
            lines += parser.decodeRecords(chunk).size();
    }
    state.SetItemsProcessed(lines);
    state.counters["records/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineParserFeed);

void BM_DispatchCanFrames(benchmark::State &state)
{
    const QJsonObject card{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", QJsonObject()}};
    const quint32 hot = 0x123;
    // The frame's four signals: two feed points, two feed widgets.
    const QJsonArray points{QJsonObject{{"name", "s0"}, {"binding", canBinding(hot, 0)}},
                            QJsonObject{{"name", "s1"}, {"binding", canBinding(hot, 8)}}};
    QList<QJsonObject> widgets{canBinding(hot, 16), canBinding(hot, 24)};
    for (int i = 0; widgets.size() + points.size() < kCanBindings; ++i)
        widgets.append(canBinding(0x200 + quint32(i), 0));
    DispatchRun run(card, points, widgets, QStringLiteral("NumericDisplay"));

    CanFrame frame;
    frame.id = hot;
    frame.data = QByteArray::fromHex("0102030400000000");
    DataSource source;
    source.linkId = QStringLiteral("can1");
    source.streamId = nextDataStream();
    source.isCan = true;
    for (auto _ : state) {
        frame.data[0] = char(state.iterations() & 0x7F);
        run.context.onCanFrame(frame, Message(), source);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bus_frames/s"] = 21300;
}
BENCHMARK(BM_DispatchCanFrames);

} // namespace
