// The bit map of a 64-byte frame fed new payloads at preview rates: setBits with the byte count
// unchanged (announced changes only) beside the same calls with a byte count that changes each
// time (a model reset each call). Goal: at most 1 ms a call without a reset. The same program
// times the CAN channels dialog's refresh of eight connected channels, run on every status tick.
#include "core/document/project.h"
#include "runtime/runtime_surface.h"
#include "widgets/bit_map_view.h"
#include "widgets/cards/can_channels_view.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/widget_factory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBytes = 64;

QList<tmsl::BitRange> fieldRanges()
{
    return {tmsl::BitRange{0, 16, QColor(0xcfefe9)}, tmsl::BitRange{64, 32, QColor(0xffe3b3)},
            tmsl::BitRange{200, 120, QColor(0xd6e4ff)}};
}

void runSetBits(benchmark::State &state, bool changingCount)
{
    tmsl::BitMapView view;
    view.resize(420, 360);
    view.show();
    QCoreApplication::processEvents();
    QByteArray data(kBytes, '\0');
    view.setBits(kBytes, &data, fieldRanges(), -1);
    quint8 seed = 0;
    int call = 0;
    for (auto _ : state) {
        for (char &byte : data)
            byte = char(seed++);
        const int count = changingCount ? kBytes - (call++ & 1) : kBytes;
        view.setBits(count, &data, fieldRanges(), -1);
        // Between two preview updates the view lays out and paints; not part of the call.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_SetBitsSameCount(benchmark::State &state)
{
    runSetBits(state, false);
}
BENCHMARK(BM_SetBitsSameCount)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_SetBitsChangingCount(benchmark::State &state)
{
    runSetBits(state, true);
}
BENCHMARK(BM_SetBitsChangingCount)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_ChannelsDialogRefresh(benchmark::State &state)
{
    tmsl::installHmiWidgetFactory();
    const QString bus = QStringLiteral("bench-") + QUuid::createUuid().toString(QUuid::Id128);
    QJsonArray channels;
    for (int i = 0; i < 8; ++i)
        channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(i)}, {"channel", bus}});
    tmsl::Project project;
    project.widgets = QJsonArray{QJsonObject{
        {"id", "can"},
        {"type", "CanConfigCard"},
        {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 380}, {"h", 400}}},
        {"properties", QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}}}}};
    auto surface = std::make_unique<tmsl::RuntimeSurface>();
    surface->resize(1000, 700);
    surface->build(project, true);
    surface->show();
    tmsl::CanConfigCardWidget *card = nullptr;
    for (tmsl::HmiWidget *widget : surface->widgets())
        card = card ? card : qobject_cast<tmsl::CanConfigCardWidget *>(widget);
    if (!card) {
        state.SkipWithError("no card");
        return;
    }
    card->toggleConnection();
    const QDeadlineTimer deadline(10000);
    while (card->channelState(7) != 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QPointer<tmsl::CanChannelsDialog> dialog = tmsl::openCanChannelsDialog(card);
    card->refreshTimerObject()->stop();
    for (auto _ : state)
        dialog->refresh();
    if (dialog)
        dialog->reject();
}
BENCHMARK(BM_ChannelsDialogRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
