// QoS 0 messages published through mosquitto to a connected MQTT card on a live surface, counted by
// a hub listener; the peer in the same run is a bare MqttLink registered with a hub of its own and
// fed the same stream. Goals: at least 50k messages/s into the card, and the card's time per message
// no more than 1.1 times the bare link's. ConnectStall probes the GUI thread with a 1 ms timer while
// an S7 card and an MQTT card connect to listeners that never accept: no gap over one frame (16 ms).
#include "bench/bench_support.h"
#include "bench/mqtt_broker.h"
#include "comm/comm_hub.h"
#include "comm/links/mqtt_link.h"
#include "core/document/project.h"
#include "kit/button/button.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/never_accepting_listener.h"
#include "widgets/cards/link_cards.h"
#include "widgets/cards/s7_config_card.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <functional>

using namespace tmsl;
using tmsl::test::MosquittoBroker;

namespace {

constexpr int kMessages = 20000;
constexpr int kBatch = 500; // sends between two turns of the event loop, well below the send backlog

MosquittoBroker *broker()
{
    return bench::sharedBroker();
}

bool subscribed(const QString &topic)
{
    return bench::spinUntil([&topic] { return broker()->log().contains(topic + QStringLiteral(" (QoS")); });
}

// Publishes the stream into the topic and waits until the counter has grown by all of it; false
// when a send was refused or messages were lost.
bool runStream(MqttLink &publisher, const qint64 &received)
{
    const qint64 goal = received + kMessages;
    for (int sent = 0; sent < kMessages;) {
        for (int i = 0; i < kBatch && sent < kMessages; ++i, ++sent) {
            if (!publisher.send(QByteArrayLiteral("v=253")))
                return false;
        }
        QCoreApplication::processEvents();
    }
    return bench::spinUntil([&] { return received >= goal; });
}

MqttLink *connectedPublisher(const QString &topic, QObject *parent)
{
    auto *publisher = new MqttLink(parent);
    MqttSettings settings;
    settings.port = broker()->openPort;
    settings.publishTopic = topic;
    publisher->connectTo(settings);
    return bench::spinUntil([publisher] { return publisher->isConnected(); }) ? publisher : nullptr;
}

QJsonObject cardNode(const QString &id, const QString &type, const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 380}, {"h", 120}}},
                       {"properties", properties}};
}

void CardMqttReceive(benchmark::State &state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        Project project;
        project.widgets = QJsonArray{cardNode(
            "card", "MqttConfigCard",
            {{"defaultPort", int(broker()->openPort)}, {"defaultSubscribe", "bench/card"}, {"defaultParser", "line"}})};
        surface.build(project, true);
        auto *card = surface.widgets().isEmpty() ? nullptr : qobject_cast<MqttConfigCardWidget *>(surface.widgets().first());
        qint64 received = 0;
        QObject::connect(surface.context()->hub(), &CommHub::messageReceived, &surface,
                         [&received](const Message &, const DataSource &) { ++received; });
        MqttLink *publisher = connectedPublisher(QStringLiteral("bench/card"), &surface);
        if (card)
            card->connectButtonWidget()->click();
        if (!card || !publisher || !bench::spinUntil([card] { return card->isConnectedUi(); }) || !subscribed("bench/card")) {
            state.SkipWithError("the card did not connect");
        } else {
            for (auto _ : state) {
                if (!runStream(*publisher, received)) {
                    state.SkipWithError("messages were lost");
                    break;
                }
            }
            state.counters["messages"] =
                benchmark::Counter(double(state.iterations()) * kMessages, benchmark::Counter::kIsRate);
        }
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(CardMqttReceive)->Unit(benchmark::kMillisecond);

void BareMqttReceive(benchmark::State &state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    QObject owner;
    CommHub hub;
    qint64 received = 0;
    QObject::connect(&hub, &CommHub::messageReceived, &owner,
                     [&received](const Message &, const DataSource &) { ++received; });
    auto *link = new MqttLink(&owner);
    hub.addLink(link, QStringLiteral("card"));
    link->setParser(QStringLiteral("line"), QJsonObject());
    MqttSettings settings;
    settings.port = broker()->openPort;
    settings.topics = {QStringLiteral("bench/bare")};
    settings.session = hub.mqttTopicSession();
    link->connectTo(settings);
    MqttLink *publisher = connectedPublisher(QStringLiteral("bench/bare"), &owner);
    if (!publisher || !bench::spinUntil([link] { return link->isConnected(); }) || !subscribed("bench/bare")) {
        state.SkipWithError("the link did not connect");
        return;
    }
    for (auto _ : state) {
        if (!runStream(*publisher, received)) {
            state.SkipWithError("messages were lost");
            break;
        }
    }
    state.counters["messages"] = benchmark::Counter(double(state.iterations()) * kMessages, benchmark::Counter::kIsRate);
    hub.removeLink(link);
}
BENCHMARK(BareMqttReceive)->Unit(benchmark::kMillisecond);

void ConnectStall(benchmark::State &state)
{
    test::NeverAcceptingListener s7Listener;
    test::NeverAcceptingListener mqttListener;
    QString error;
    if (!s7Listener.start(&error) || !mqttListener.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        Project project;
        project.widgets = QJsonArray{
            cardNode("plc", "S7ConfigCard", {{"host", "127.0.0.1"}, {"port", int(s7Listener.port())}, {"timeout", 200}}),
            cardNode("mqtt", "MqttConfigCard", {{"defaultPort", int(mqttListener.port())}}),
        };
        surface.build(project, true);
        S7ConfigCardWidget *plc = nullptr;
        MqttConfigCardWidget *mqtt = nullptr;
        for (HmiWidget *widget : surface.widgets()) {
            if (auto *card = qobject_cast<S7ConfigCardWidget *>(widget))
                plc = card;
            if (auto *card = qobject_cast<MqttConfigCardWidget *>(widget))
                mqtt = card;
        }
        if (!plc || !mqtt) {
            state.SkipWithError("the cards are missing");
        } else {
            bench::GapProbe probe;
            probe.start();
            for (auto _ : state) {
                plc->connectButtonWidget()->click();
                mqtt->connectButtonWidget()->click();
                // Both attempts hang; the GUI thread keeps turning meanwhile.
                bench::spinUntil([] { return false; }, 100);
                state.PauseTiming();
                plc->connectButtonWidget()->click();
                mqtt->connectButtonWidget()->click();
                state.ResumeTiming();
            }
            probe.stop();
            state.counters["worst_gap_ms"] = double(probe.worst());
            state.counters["goal_ms"] = 16;
        }
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}
BENCHMARK(ConnectStall)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
