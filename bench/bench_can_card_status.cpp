// The CAN card's 250 ms status tick with 8 virtual channels connected, each receiving 21.3k
// frames/s (the classic CAN limit at 1 Mbit/s; the counts grow by a quarter second's frames before
// each tick), beside the eight bare status texts of the same channels without label writes (the
// floor). Goal: a tick of at most 1 ms. The same program probes the GUI thread with a 1 ms timer
// while a discovery's listing blocks for 1 s: no gap above 16 ms.
#include "comm/can/can_link.h"
#include "core/document/project.h"
#include "runtime/runtime_surface.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/widget_factory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kChannels = 8;
// 21.3k frames/s for 250 ms.
constexpr quint64 kFramesPerTick = 5325;

struct ConnectedCard {
    ConnectedCard()
    {
        tmsl::installHmiWidgetFactory();
        const QString bus = QStringLiteral("bench-") + QUuid::createUuid().toString(QUuid::Id128);
        QJsonArray channels;
        for (int i = 0; i < kChannels; ++i)
            channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(i)}, {"channel", bus}});
        tmsl::Project project;
        project.widgets = QJsonArray{QJsonObject{
            {"id", "can"},
            {"type", "CanConfigCard"},
            {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 380}, {"h", 400}}},
            {"properties", QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}}}}};
        surface = std::make_unique<tmsl::RuntimeSurface>();
        surface->build(project, true);
        for (tmsl::HmiWidget *widget : surface->widgets()) {
            if (auto *found = qobject_cast<tmsl::CanConfigCardWidget *>(widget))
                card = found;
        }
        if (!card)
            return;
        card->toggleConnection();
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            bool all = true;
            for (int i = 0; i < kChannels; ++i)
                all = all && card->channelState(i) == 2;
            if (all)
                break;
        }
        // The tick is driven by hand.
        card->refreshTimerObject()->stop();
    }

    void addTraffic() const
    {
        for (const tmsl::CanConfigCardWidget::ChannelSession &session : card->channelSessions())
            session.link->receivedFrames += kFramesPerTick;
    }

    std::unique_ptr<tmsl::RuntimeSurface> surface;
    tmsl::CanConfigCardWidget *card = nullptr;
};

void BM_StatusTick(benchmark::State &state)
{
    ConnectedCard run;
    if (!run.card || run.card->channelState(kChannels - 1) != 2) {
        state.SkipWithError("the channels did not connect");
        return;
    }
    for (auto _ : state) {
        run.addTraffic();
        run.card->showChannels();
        run.card->refreshTimerObject()->stop();
    }
}
BENCHMARK(BM_StatusTick)->Unit(benchmark::kMicrosecond);

void BM_BareStatusTexts(benchmark::State &state)
{
    ConnectedCard run;
    if (!run.card || run.card->channelState(kChannels - 1) != 2) {
        state.SkipWithError("the channels did not connect");
        return;
    }
    for (auto _ : state) {
        run.addTraffic();
        for (int i = 0; i < kChannels; ++i)
            benchmark::DoNotOptimize(run.card->channelStatusText(i, false));
    }
}
BENCHMARK(BM_BareStatusTexts)->Unit(benchmark::kMicrosecond);

// The longest pause of a 1 ms timer while a discovery's listing blocks for 1 s.
void BM_GuiGapDuringDiscovery(benchmark::State &state)
{
    tmsl::installHmiWidgetFactory();
    const tmsl::CanDiscoveryLister previous =
        tmsl::setCanDiscoveryLister([](const QString &, tmsl::CanDiscoveryResult &) { QThread::msleep(1000); });
    double worstMs = 0;
    for (auto _ : state) {
        std::unique_ptr<tmsl::HmiWidget> card(
            tmsl::buildHmiWidget(QStringLiteral("CanConfigCard"), QJsonObject{{"defaultAdapter", "slcan"}}, nullptr, {}));
        auto *can = qobject_cast<tmsl::CanConfigCardWidget *>(card.get());
        QTimer probe;
        probe.setInterval(1);
        QElapsedTimer clock;
        qint64 last = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worstMs = std::max(worstMs, double(now - last) / 1e6);
            last = now;
        });
        clock.start();
        probe.start();
        can->refreshChannels(true);
        while (can->isDiscoveryRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        probe.stop();
    }
    state.counters["max_gap_ms"] = worstMs;
    tmsl::setCanDiscoveryLister(previous);
}
BENCHMARK(BM_GuiGapDuringDiscovery)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
