// Line datagrams from one loopback sender through a UdpLink, each one record, next to a bare
// QUdpSocket that only reads the same datagrams. Goal: at least 50k datagrams/s through the link
// (counter "datagrams/s").
#include "comm/links/udp_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

constexpr int kDatagrams = 100000;
// Sent before the receiver catches up; small enough for the default receive buffer, so that no
// datagram is lost on the way.
constexpr int kBatch = 64;
const QByteArray kLine = "temp=253,hum=40.5\n";
const QHostAddress kLoopback(QHostAddress::LocalHost);

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "bench_udp_datagrams";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Sends kDatagrams to the port in batches, running the event loop until received() catches up.
// False when datagrams went missing.
bool sendAll(QUdpSocket &sender, quint16 port, const std::function<qint64()> &received)
{
    const qint64 start = received();
    for (int sent = 0; sent < kDatagrams;) {
        for (int i = 0; i < kBatch && sent < kDatagrams; ++i, ++sent)
            sender.writeDatagram(kLine, kLoopback, port);
        QElapsedTimer waited;
        waited.start();
        while (received() - start < sent) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            if (waited.elapsed() > 2000)
                return false;
        }
    }
    return true;
}

void bareSocket(benchmark::State &state)
{
    ensureApplication();
    QUdpSocket receiver;
    receiver.bind(kLoopback, 0);
    qint64 received = 0;
    QObject::connect(&receiver, &QUdpSocket::readyRead, [&] {
        while (receiver.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = receiver.receiveDatagram();
            benchmark::DoNotOptimize(datagram.data().constData());
            received += 1;
        }
    });
    QUdpSocket sender;
    sender.bind(kLoopback, 0);
    for (auto _ : state) {
        if (!sendAll(sender, receiver.localPort(), [&] { return received; })) {
            state.SkipWithError("datagrams were lost");
            break;
        }
    }
    state.counters["datagrams/s"] = benchmark::Counter(double(received), benchmark::Counter::kIsRate);
}
BENCHMARK(bareSocket)->Unit(benchmark::kMillisecond)->Iterations(3);

void throughLink(benchmark::State &state)
{
    ensureApplication();
    UdpLink link;
    link.setLocalAddress(kLoopback);
    // A fixed peer that is never sent to, so that the receive path is measured alone.
    if (!link.open(0, QStringLiteral("127.0.0.1"), 9)) {
        state.SkipWithError("the link did not open");
        return;
    }
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("^UDP :(\\d+) ")).match(link.description());
    qint64 records = 0;
    QObject::connect(&link, &Link::messageReceived, [&](const Message &message, const DataSource &) {
        benchmark::DoNotOptimize(message.pairs.constData());
        records += 1;
    });
    QObject::connect(&link, &Link::rawReceived, [](const QByteArray &bytes, const DataSource &) {
        benchmark::DoNotOptimize(bytes.constData());
    });
    QUdpSocket sender;
    sender.bind(kLoopback, 0);
    for (auto _ : state) {
        if (!sendAll(sender, quint16(port.captured(1).toUInt()), [&] { return records; })) {
            state.SkipWithError("datagrams were lost");
            break;
        }
    }
    if (records != qint64(state.iterations()) * kDatagrams)
        state.SkipWithError("a datagram did not make exactly one record");
    state.counters["datagrams/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}
BENCHMARK(throughLink)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
