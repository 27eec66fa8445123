// A widget's direct send through the runtime context: requestSend without confirmation of a
// 16-byte bytes command to one connected TcpClientLink, whose loopback device drains everything.
// Beside it the hub's own send of the same command to the targets computed once; the context
// resolves the route and the targets twice by design and may cost at most twice the hub's send.
#include "bench/bench_support.h"
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

// Both benchmarks let the sockets write this often, so their loop costs match.
constexpr int kSendsPerFlush = 256;

// A device on loopback that reads and forgets whatever arrives.
class DrainingDevice {
public:
    DrainingDevice()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                    m_drained += client->readAll().size();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    qint64 drained() const { return m_drained; }

private:
    QTcpServer m_server;
    qint64 m_drained = 0;
};

// A context whose card "tcp1" runs a client link connected to the draining device, and a push
// button on a canvas attached to it.
struct SendRun {
    DrainingDevice device;
    RuntimeContext context;
    TcpClientLink link{nullptr, QString()};
    QWidget canvas;
    HmiWidget *button = nullptr;
    CommandResult command;

    bool start()
    {
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}}};
        context.configureData(project);
        context.hub()->addLink(&link, QStringLiteral("tcp1"));
        link.connectTo(QStringLiteral("127.0.0.1"), device.port());
        if (!bench::waitUntil([this] { return link.isConnected(); }, 5000))
            return false;
        button = createHmiWidget(QStringLiteral("PushButton"), {}, &canvas, {});
        if (!button)
            return false;
        button->attach(&context);
        context.setActive(true);
        command = CommandEncoder::encode(QJsonObject{{"commandMode", "HEX"},
                                                     {"commandTemplate", "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"},
                                                     {"commandTargetId", "tcp1"}},
                                         QString(), nullptr, {});
        return command.command && command.command->payload.size() == 16;
    }
    // Lets the socket write and the device drain what the loop queued.
    void flush() { QCoreApplication::processEvents(); }
};

void BM_RequestSend(benchmark::State &state)
{
    SendRun run;
    if (!run.start()) {
        state.SkipWithError("the send ground did not start");
        return;
    }
    int sends = 0;
    for (auto _ : state) {
        run.context.requestSend(run.button, run.command, false, false, QStringLiteral("HEX"));
        if (++sends % kSendsPerFlush == 0)
            run.flush();
    }
    run.flush();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 16);
}
BENCHMARK(BM_RequestSend);

void BM_HubSend(benchmark::State &state)
{
    SendRun run;
    if (!run.start()) {
        state.SkipWithError("the send ground did not start");
        return;
    }
    EncodedCommand command = *run.command.command;
    const QList<SendTarget> targets = run.context.commandTargets(command).sendTargets;
    if (targets.size() != 1) {
        state.SkipWithError("no send target");
        return;
    }
    int sends = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run.context.hub()->send(command, targets, nullptr, nullptr));
        if (++sends % kSendsPerFlush == 0)
            run.flush();
    }
    run.flush();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 16);
}
BENCHMARK(BM_HubSend);

} // namespace
