// Messages from one MQTT link through mosquitto to another on loopback, next to the broker's own
// clients (mosquitto_pub -l into mosquitto_sub -C) carrying the same count in the same run.
// Goal: at least 50k QoS 0 messages/s through the links (counter "messages"); the peer's figure is
// the broker's own ceiling. Also the median one-way latency of single messages and the QoS 1 rate,
// which the window of 8 unacknowledged publishes bounds to about 8 per round trip.
#include "comm/links/mqtt_link.h"
#include "bench/mqtt_broker.h"
#include "tests/support/mosquitto_broker.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace tmsl;
using tmsl::test::MosquittoBroker;

namespace {

constexpr int kMessages = 20000;
constexpr int kBatch = 500; // sends between two turns of the event loop, well below the 256 KiB backlog

QCoreApplication *application()
{
    static int argc = 1;
    static char name[] = "bench_mqtt_qos0";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return &app;
}

// The broker of the whole run; null when it cannot start.
MosquittoBroker *broker()
{
    application();
    return bench::sharedBroker();
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A publisher and a subscriber link on one topic; the subscriber counts what arrives.
struct LinkPair {
    explicit LinkPair(int qos, const QString &topic)
    {
        MqttSettings settings;
        settings.port = broker()->openPort;
        settings.qos = qos;
        settings.topics = {topic};
        subscriber.connectTo(settings);
        settings.topics.clear();
        settings.publishTopic = topic;
        publisher.connectTo(settings);
        QObject::connect(&subscriber, &Link::wireReceived, [this](const QByteArray &bytes, const DataSource &) {
            ++received;
            // The payload starts with the send time in nanoseconds.
            latencies.append(nowNs() - bytes.left(bytes.indexOf(',')).toLongLong());
        });
        QObject::connect(&subscriber, &Link::messageReceived,
                         [](const Message &message, const DataSource &) { benchmark::DoNotOptimize(message.pairs.constData()); });
        ready = bench::spinUntil([this] { return subscriber.isConnected() && publisher.isConnected(); })
                && bench::spinUntil([this, topic] {
                       return broker()->log().contains(QStringLiteral("%1 (QoS").arg(topic));
                   });
    }

    QByteArray payload() const { return QByteArray::number(nowNs()) + ",v=253"; }

    MqttLink publisher;
    MqttLink subscriber;
    qint64 received = 0;
    QList<qint64> latencies;
    bool ready = false;
};

void linksQos0(benchmark::State &state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    LinkPair pair(0, QStringLiteral("bench/qos0"));
    if (!pair.ready) {
        state.SkipWithError("the links did not connect");
        return;
    }
    for (auto _ : state) {
        const qint64 goal = pair.received + kMessages;
        for (int sent = 0; sent < kMessages;) {
            for (int i = 0; i < kBatch && sent < kMessages; ++i, ++sent) {
                if (!pair.publisher.send(pair.payload())) {
                    state.SkipWithError("a send was refused");
                    return;
                }
            }
            QCoreApplication::processEvents();
        }
        if (!bench::spinUntil([&] { return pair.received >= goal; })) {
            state.SkipWithError("messages were lost");
            return;
        }
    }
    state.counters["messages"] = benchmark::Counter(double(state.iterations()) * kMessages, benchmark::Counter::kIsRate);
}

void linksQos0Latency(benchmark::State &state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    LinkPair pair(0, QStringLiteral("bench/latency"));
    if (!pair.ready) {
        state.SkipWithError("the links did not connect");
        return;
    }
    for (auto _ : state) {
        const qint64 goal = pair.received + 1;
        pair.publisher.send(pair.payload());
        if (!bench::spinUntil([&] { return pair.received >= goal; })) {
            state.SkipWithError("a message was lost");
            return;
        }
    }
    std::sort(pair.latencies.begin(), pair.latencies.end());
    if (!pair.latencies.isEmpty())
        state.counters["median_us"] = double(pair.latencies.at(pair.latencies.size() / 2)) / 1000.0;
}

void linksQos1(benchmark::State &state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    constexpr int kQos1Messages = 2000;
    LinkPair pair(1, QStringLiteral("bench/qos1"));
    if (!pair.ready) {
        state.SkipWithError("the links did not connect");
        return;
    }
    for (auto _ : state) {
        const qint64 goal = pair.received + kQos1Messages;
        for (int sent = 0; sent < kQos1Messages;) {
            if (pair.publisher.hasPendingWrite(QString())) {
                QCoreApplication::processEvents();
                continue;
            }
            pair.publisher.send(pair.payload());
            ++sent;
        }
        if (!bench::spinUntil([&] { return pair.received >= goal; })) {
            state.SkipWithError("messages were lost");
            return;
        }
    }
    state.counters["messages"] = benchmark::Counter(double(state.iterations()) * kQos1Messages, benchmark::Counter::kIsRate);
}

// The broker's own clients with the same count: mosquitto_pub reads one message a line.
void brokerPeerQos0(benchmark::State &state)
{
    if (!broker()) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    const QString port = QString::number(broker()->openPort);
    QByteArray lines;
    for (int i = 0; i < kMessages; ++i)
        lines += QByteArray::number(nowNs()) + ",v=253\n";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = QStringLiteral("bench-sub-%1").arg(++round);
        QProcess subscriber;
        subscriber.start(QStringLiteral("mosquitto_sub"),
                         {"-h", "127.0.0.1", "-p", port, "-t", "bench/peer", "-C", QString::number(kMessages), "-i", id});
        if (!subscriber.waitForStarted(3000)
            || !bench::spinUntil([&] { return broker()->log().contains(id + QStringLiteral(" 0 bench/peer")); })) {
            state.SkipWithError("mosquitto_sub did not subscribe");
            return;
        }
        QProcess publisher;
        publisher.start(QStringLiteral("mosquitto_pub"), {"-h", "127.0.0.1", "-p", port, "-t", "bench/peer", "-l"});
        if (!publisher.waitForStarted(3000)) {
            state.SkipWithError("mosquitto_pub did not start");
            return;
        }
        state.ResumeTiming();
        publisher.write(lines);
        publisher.closeWriteChannel(); // closes once every line is written
        // Blocking waits drive both pipes: the lines into the publisher and the subscriber's
        // output, read as it comes so that its pipe never fills.
        QDeadlineTimer deadline(20000);
        while (subscriber.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            if (publisher.bytesToWrite() > 0)
                publisher.waitForBytesWritten(5);
            subscriber.waitForReadyRead(5);
            subscriber.readAllStandardOutput();
        }
        state.PauseTiming();
        publisher.waitForFinished(3000);
        const bool complete = subscriber.state() == QProcess::NotRunning && subscriber.exitCode() == 0;
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("mosquitto_sub did not get every message");
            return;
        }
    }
    state.counters["messages"] = benchmark::Counter(double(state.iterations()) * kMessages, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(linksQos0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(brokerPeerQos0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(linksQos0Latency)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(linksQos1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
