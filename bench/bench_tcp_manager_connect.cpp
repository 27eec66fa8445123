// "连接全部" in the TCP connections manager of a target-list card of 32 devices on a live surface:
// 16 LoopbackTcpPeers and 16 listeners that never accept. Each iteration clicks the button and
// waits until the 16 live targets are connected, then disconnects them all (not timed); every
// state change repaints its row in the manager. The peer in the same run connects the same card
// without a manager. The manager is to cost no more than 1.2 times that, and a 1 ms timer on the
// GUI thread is never held up longer than one frame (16 ms) meanwhile.
#include "core/document/project.h"
#include "runtime/runtime_surface.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/never_accepting_listener.h"
#include "widgets/cards/link_cards.h"
#include "widgets/views/tcp_connections_view.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tmsl;

namespace {

constexpr int kLive = 16;
constexpr int kHanging = 16;

struct Devices {
    std::vector<std::unique_ptr<test::LoopbackTcpPeer>> live;
    std::vector<std::unique_ptr<test::NeverAcceptingListener>> hanging;
    QJsonArray targets;

    bool start(QString *error)
    {
        QList<quint16> ports;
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
        for (int i = 0; i < ports.size(); ++i)
            targets.append(QJsonObject{{"name", QStringLiteral("d%1").arg(i)}, {"host", "127.0.0.1"}, {"port", ports.at(i)}});
        return true;
    }
};

// The longest gap between ticks of a 1 ms timer on the GUI thread while it runs.
class GapProbe {
public:
    GapProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(1);
    }
    qint64 worst() const { return m_worst; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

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

// Connects every target of a running card, through its manager or directly, once per iteration.
void connectAll(benchmark::State &state, bool throughManager)
{
    Devices devices;
    QString error;
    if (!devices.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        surface.resize(900, 700);
        surface.show();
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "card"},
                                                 {"type", "TcpConfigCard"},
                                                 {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 360}, {"h", 120}}},
                                                 {"properties", QJsonObject{{"defaultParser", "line"}, {"tcpTargets", devices.targets}}}}};
        surface.build(project, true);
        auto *card = surface.widgets().isEmpty() ? nullptr : qobject_cast<TcpConfigCardWidget *>(surface.widgets().first());
        ConnectionsDialog *manager = card ? openTcpConnectionsDialog(card) : nullptr;
        QPushButton *button = manager ? manager->findChild<QPushButton *>(QStringLiteral("tcpConnectAll")) : nullptr;
        if (!card || card->sessionCount() != kLive + kHanging || !button) {
            state.SkipWithError("no target-list card with its manager");
        } else {
            GapProbe probe;
            const auto liveConnected = [card] {
                for (int i = 0; i < kLive; ++i) {
                    if (card->connectionState(i) != 2)
                        return false;
                }
                return true;
            };
            for (auto _ : state) {
                if (throughManager) {
                    button->click();
                } else {
                    for (int i = 0; i < card->sessionCount(); ++i)
                        card->connectEndpoint(i);
                }
                if (!waitUntil(liveConnected)) {
                    state.SkipWithError("the live targets did not connect");
                    break;
                }
                state.PauseTiming();
                for (int i = 0; i < card->sessionCount(); ++i)
                    card->disconnectEndpoint(i);
                state.ResumeTiming();
            }
            state.counters["worst_gap_ms"] = double(probe.worst());
            state.counters["goal_ms"] = 16;
        }
        delete manager;
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}

void ManagerConnectAll(benchmark::State &state)
{
    connectAll(state, true);
}
BENCHMARK(ManagerConnectAll)->Unit(benchmark::kMillisecond)->Iterations(10);

void CardConnectAll(benchmark::State &state)
{
    connectAll(state, false);
}
BENCHMARK(CardConnectAll)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
