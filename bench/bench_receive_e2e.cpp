// Key-value lines from a device on a loopback TCP port to the screen: the card's TcpClientLink in
// the hub of an active RuntimeContext with 25 widget bindings (recording widgets) and 5 data points
// with conversions. Beside it, the same socket through link and hub alone (to a listener of the
// records in batches), and the bare line parser on the same bytes in the same iteration, whose time
// is the floor of both. The end-to-end rounds run beside the least any dispatch does with the same
// widgets: each record's readings handed by hand to 25 such widgets ("hand/parser"; "e2e/hand" is
// the context's share above it).
// Goals: at least 500,000 records a second end to end and at most 4 times the parser ("e2e/parser");
// link and hub at most 1.5 times the parser ("hub/parser"). A socket is in the path, so the times
// are wall-clock times of whole rounds.
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/document/project.h"
#include "core/protocol/line_parser.h"
#include "runtime/runtime_context.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/loopback_tcp_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace tmsl;
using tmsl::test::LoopbackTcpPeer;
using tmsl::test::RecordingWidget;

constexpr int kLinesPerRound = 20000;
constexpr int kWidgets = 25;

// Lines whose temperature changes, so that no stage can skip a repeated value.
QByteArray deviceStream()
{
    QByteArray stream;
    for (int i = 0; i < kLinesPerRound; ++i)
        stream += "temp=" + QByteArray::number(200 + i % 100) + ",hum=40.5,st=OK\n";
    return stream;
}

double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The floor: the line parser over the bytes in TCP-segment chunks.
double parserSeconds(const QByteArray &stream, qint64 &records)
{
    LineParser parser(LineFrameConfig{});
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype at = 0; at < stream.size(); at += 1460)
        records += parser.decodeRecords(stream.mid(at, 1460)).size();
    return seconds(std::chrono::steady_clock::now() - start);
}

// A device on loopback and the card's link connected to it, registered in hub under "tcp1".
struct Device {
    LoopbackTcpPeer peer;
    std::unique_ptr<TcpClientLink> link;
    bool ready = false;

    explicit Device(CommHub *hub)
    {
        link = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(peer.port()));
        hub->addLink(link.get(), QStringLiteral("tcp1"));
        link->connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QElapsedTimer clock;
        clock.start();
        while (!(peer.hasClient() && link->isConnected()) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ready = peer.hasClient() && link->isConnected();
    }

    // Sends the stream and runs the event loop until done() or 10 s passed; the wall time.
    template <typename Done>
    double round(const QByteArray &stream, Done done)
    {
        const auto start = std::chrono::steady_clock::now();
        peer.write(stream);
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return seconds(std::chrono::steady_clock::now() - start);
    }
};

QJsonObject keyBinding(const QString &key, const QString &expression = {})
{
    QJsonObject binding{{"parseMode", "键值匹配"}, {"key", key}, {"sourceCardId", "tcp1"}};
    if (!expression.isEmpty())
        binding.insert("expression", expression);
    return binding;
}

// The running project: points temp, hum (conversions), st, and two computed ones; 25 widgets on
// temp, hum and st, some through points, some with their own conversions.
struct Screen {
    RuntimeContext context;
    QWidget canvas;
    std::vector<std::unique_ptr<RecordingWidget>> widgets;

    Screen()
    {
        Project project;
        project.widgets =
            QJsonArray{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}}};
        project.logic = QJsonObject{
            {"points", QJsonArray{QJsonObject{{"name", "temp"}, {"binding", keyBinding("temp", "value / 10")}},
                                  QJsonObject{{"name", "hum"}, {"binding", keyBinding("hum", "value * 1.0")}},
                                  QJsonObject{{"name", "st"}, {"binding", keyBinding("st")}},
                                  QJsonObject{{"name", "tempF"}, {"expression", "T['temp'] * 1.8 + 32"}},
                                  QJsonObject{{"name", "hot"}, {"expression", "T['temp'] > 25"}}}}};
        context.configureData(project);
        const QStringList keys{"temp", "hum", "st"};
        for (int i = 0; i < kWidgets; ++i) {
            const QString id = QStringLiteral("w%1").arg(i);
            auto widget = std::make_unique<RecordingWidget>(QStringLiteral("NumericDisplay"), QJsonObject(), &canvas);
            context.registerWidget(id, widget.get());
            const QString &key = keys.at(i % 3);
            // Conversions only where the key carries a number, as a project would have them.
            QJsonObject binding = keyBinding(key, i % 2 && key != "st" ? QStringLiteral("value * 0.1") : QString());
            if (i % 5 == 4)
                binding = QJsonObject{{"parseMode", "工程数据点"}, {"key", i % 2 ? "tempF" : "hot"}};
            const auto entry =
                BindingEntry::fromWidget(QJsonObject{{"id", id}, {"type", widget->typeName()}, {"binding", binding}});
            if (entry)
                context.addBinding(*entry);
            widgets.push_back(std::move(widget));
        }
        context.setActive(true);
    }

    // Values received by the first widget, bound to temp without a point in between.
    qsizetype firstWidgetValues() const { return widgets.front()->values.size(); }
    void clear()
    {
        for (const auto &widget : widgets)
            widget->values.clear();
    }
};

// The least any dispatch does for the screen above, by hand, behind its own device and hub: each
// record's readings go to 25 recording widgets as a live reading without a problem, the converted
// ones as plain products, the five on computed points as one. No point, source or conversion text
// is kept.
struct WidgetsByHand {
    CommHub hub;
    QWidget canvas;
    std::vector<std::unique_ptr<RecordingWidget>> widgets;
    struct Feed {
        BindingEntry entry;
        int position = 0;
        double factor = 0;
    };
    std::vector<Feed> feeds;

    WidgetsByHand()
    {
        const QStringList keys{"temp", "hum", "st"};
        for (int i = 0; i < kWidgets; ++i) {
            auto widget = std::make_unique<RecordingWidget>(QStringLiteral("NumericDisplay"), QJsonObject(), &canvas);
            const int position = i % 3;
            const QJsonObject binding = keyBinding(keys.at(position));
            const auto entry = BindingEntry::fromWidget(
                QJsonObject{{"id", QStringLiteral("w%1").arg(i)}, {"type", widget->typeName()}, {"binding", binding}});
            const bool converts = i % 2 && position != 2;
            feeds.push_back(Feed{entry.value_or(BindingEntry()), i % 5 == 4 ? 0 : position,
                                 i % 5 == 4 ? 0.18 : converts ? 0.1 : 0.0});
            widgets.push_back(std::move(widget));
        }
        QObject::connect(&hub, &CommHub::recordsReceived, &hub, [this](RecordBatch &records, const DataSource &) {
            while (const DecodedRecord *record = records.next())
                show(record->message);
        });
        QObject::connect(&hub, &CommHub::unitReceived, &hub,
                         [this](const QByteArray &, const Message &message, const DataSource &) {
                             if (!message.isEmpty())
                                 show(message);
                         });
    }

    void show(const Message &message)
    {
        for (size_t i = 0; i < feeds.size(); ++i) {
            HmiWidget &widget = *widgets[i];
            const Feed &feed = feeds[i];
            const QVariant &value = message.pairs.at(feed.position).second;
            widget.setBindingStatus(HmiWidget::BindingStatus::Live);
            widget.setBindingProblem(QString(), QString());
            if (feed.factor != 0)
                widget.applyBoundValue(QVariant(value.toDouble() * feed.factor), feed.entry);
            else
                widget.applyBoundValue(value, feed.entry);
        }
    }
    qsizetype firstWidgetValues() const { return widgets.front()->values.size(); }
    void clear()
    {
        for (const auto &widget : widgets)
            widget->values.clear();
    }
};

void socketToWidget(benchmark::State &state)
{
    const QByteArray stream = deviceStream();
    Screen screen;
    Device device(screen.context.hub());
    WidgetsByHand byHand;
    Device handDevice(&byHand.hub);
    if (!device.ready || !handDevice.ready) {
        state.SkipWithError("the loopback device did not connect");
        return;
    }
    double e2eTime = 0;
    double handTime = 0;
    double parserTime = 0;
    qint64 parsed = 0;
    qint64 delivered = 0;
    qint64 handed = 0;
    for (auto _ : state) {
        screen.clear();
        const double wall = device.round(stream, [&] { return screen.firstWidgetValues() >= kLinesPerRound; });
        delivered += screen.firstWidgetValues();
        e2eTime += wall;
        byHand.clear();
        handTime += handDevice.round(stream, [&] { return byHand.firstWidgetValues() >= kLinesPerRound; });
        handed += byHand.firstWidgetValues();
        parserTime += parserSeconds(stream, parsed);
        state.SetIterationTime(wall);
    }
    if (delivered != parsed || handed != parsed)
        state.SkipWithError("the widgets and the parser disagree on the records");
    state.counters["records/s"] = double(delivered) / e2eTime;
    state.counters["e2e/parser"] = e2eTime / parserTime;
    state.counters["hand/parser"] = handTime / parserTime;
    state.counters["hand records/s"] = double(handed) / handTime;
    state.counters["e2e/hand"] = e2eTime / handTime;
    state.counters["e2e ns/record"] = e2eTime * 1e9 / double(std::max<qint64>(1, delivered));
    state.counters["parser ns/record"] = parserTime * 1e9 / double(std::max<qint64>(1, parsed));
}
BENCHMARK(socketToWidget)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void socketThroughHub(benchmark::State &state)
{
    const QByteArray stream = deviceStream();
    CommHub hub;
    qint64 received = 0;
    // A listener of the records in batches, as the runtime takes them; the records the hub hands
    // on one by one come through unitReceived.
    QObject::connect(&hub, &CommHub::recordsReceived, &hub, [&](RecordBatch &records, const DataSource &) {
        while (const DecodedRecord *record = records.next()) {
            received += 1;
            benchmark::DoNotOptimize(record->message.pairs.constData());
        }
    });
    QObject::connect(&hub, &CommHub::unitReceived, &hub,
                     [&](const QByteArray &, const Message &message, const DataSource &) {
                         received += message.isEmpty() ? 0 : 1;
                         benchmark::DoNotOptimize(message.pairs.constData());
                     });
    Device device(&hub);
    if (!device.ready) {
        state.SkipWithError("the loopback device did not connect");
        return;
    }
    double hubTime = 0;
    double parserTime = 0;
    qint64 parsed = 0;
    for (auto _ : state) {
        const qint64 before = received;
        const double wall = device.round(stream, [&] { return received - before >= kLinesPerRound; });
        hubTime += wall;
        parserTime += parserSeconds(stream, parsed);
        state.SetIterationTime(wall);
    }
    if (received != parsed)
        state.SkipWithError("the hub and the parser disagree on the records");
    state.counters["records/s"] = double(received) / hubTime;
    state.counters["hub/parser"] = hubTime / parserTime;
}
BENCHMARK(socketThroughHub)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
