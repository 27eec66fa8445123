// Connecting a target-list TCP card of 32 devices on a live surface: 16 targets are
// LoopbackTcpPeers, 16 are listeners that never accept, so their attempts hang until the time-out.
// Each iteration connects every target and waits until the 16 live ones are connected, then
// disconnects them all (not timed). The peer in the same run is 32 bare TcpClientLinks doing the
// same. The card is to cost no more than 1.2 times the bare links, and a 1 ms timer on the GUI
// thread is never held up longer than one frame (16 ms) while the attempts run.
#include "bench/bench_support.h"
#include "comm/links/tcp_client_link.h"
#include "core/document/project.h"
#include "runtime/runtime_surface.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/never_accepting_listener.h"
#include "widgets/cards/link_cards.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tmsl;

namespace {

constexpr int kLive = 16;
constexpr int kHanging = 16;

// The devices: live peers first, then the listeners that never accept.
struct Devices {
    std::vector<std::unique_ptr<test::LoopbackTcpPeer>> live;
    std::vector<std::unique_ptr<test::NeverAcceptingListener>> hanging;
    QList<quint16> ports;

    bool start(QString *error)
    {
        for (int i = 0; i < kLive; ++i) {
            live.push_back(std::make_unique<test::LoopbackTcpPeer>());
            ports.append(live.back()->port());
        }
        for (int i = 0; i < kHanging; ++i) {
            hanging.push_back(std::make_unique<test::NeverAcceptingListener>());
            if (!hanging.back()->start(error))
                return false;
            ports.append(hanging.back()->port());
        }
        return true;
    }
};

void CardTcpConnect(benchmark::State &state)
{
    Devices devices;
    QString error;
    if (!devices.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QJsonArray targets;
    for (int i = 0; i < devices.ports.size(); ++i)
        targets.append(QJsonObject{{"name", QStringLiteral("d%1").arg(i)}, {"host", "127.0.0.1"}, {"port", devices.ports.at(i)}});
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "card"},
                                                 {"type", "TcpConfigCard"},
                                                 {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 360}, {"h", 120}}},
                                                 {"properties", QJsonObject{{"defaultParser", "line"}, {"tcpTargets", targets}}}}};
        surface.build(project, true);
        auto *card = surface.widgets().isEmpty() ? nullptr : qobject_cast<TcpConfigCardWidget *>(surface.widgets().first());
        if (!card || card->sessionCount() != kLive + kHanging) {
            state.SkipWithError("no target-list card");
        } else {
            bench::GapProbe probe;
            probe.start();
            const auto liveConnected = [card] {
                for (int i = 0; i < kLive; ++i) {
                    if (card->connectionState(i) != 2)
                        return false;
                }
                return true;
            };
            for (auto _ : state) {
                for (int i = 0; i < card->sessionCount(); ++i)
                    card->connectEndpoint(i);
                if (!bench::waitUntil(liveConnected, 10000)) {
                    state.SkipWithError("the live targets did not connect");
                    break;
                }
                state.PauseTiming();
                for (int i = 0; i < card->sessionCount(); ++i)
                    card->disconnectEndpoint(i);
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
BENCHMARK(CardTcpConnect)->Unit(benchmark::kMillisecond)->Iterations(10);

void BareTcpConnect(benchmark::State &state)
{
    Devices devices;
    QString error;
    if (!devices.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    std::vector<std::unique_ptr<TcpClientLink>> links;
    for (int i = 0; i < devices.ports.size(); ++i)
        links.push_back(std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(devices.ports.at(i))));
    bench::GapProbe probe;
    probe.start();
    const auto liveConnected = [&links] {
        for (int i = 0; i < kLive; ++i) {
            if (!links.at(size_t(i))->isConnected())
                return false;
        }
        return true;
    };
    for (auto _ : state) {
        for (int i = 0; i < devices.ports.size(); ++i)
            links.at(size_t(i))->connectTo(QStringLiteral("127.0.0.1"), devices.ports.at(i));
        if (!bench::waitUntil(liveConnected, 10000)) {
            state.SkipWithError("the live peers did not connect");
            break;
        }
        state.PauseTiming();
        for (const std::unique_ptr<TcpClientLink> &link : links)
            link->close();
        state.ResumeTiming();
    }
    probe.stop();
    state.counters["worst_gap_ms"] = double(probe.worst());
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BareTcpConnect)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
