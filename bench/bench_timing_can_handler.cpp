// The digital timing chart's CAN handler with 32 channels, each a one-bit "CAN信号" of the same
// frame, on a running surface: frames whose levels repeat (nothing stored) and frames whose levels
// toggle (every frame stores a sample in the plot and the run history). Physical limits per bus
// for comparison: 21.3k frames/s classic CAN at 1 Mbit/s, 23.8k CAN FD at 1M/8M; the runtime's own
// dispatch of CAN frames is bench_runtime_dispatch BM_DispatchCanFrames.
#include "comm/comm_hub.h"
#include "core/can/can_frame.h"
#include "core/document/project.h"
#include "runtime/runtime_surface.h"
#include "widgets/charts/digital_timing_chart.h"
#include "widgets/widget_factory.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tmsl;

namespace {

constexpr int kChannels = 32;

QJsonObject chartProperties()
{
    QJsonObject properties{{"timingSource", "逐路绑定"}, {"curveCount", kChannels}};
    for (int n = 0; n < kChannels; ++n) {
        const QString prefix = QStringLiteral("_curve_%1_").arg(n);
        properties.insert(prefix + "parseMode", "CAN信号");
        properties.insert(prefix + "sourceCardId", "can1");
        properties.insert(prefix + "canId", "100");
        properties.insert(prefix + "canStartBit", n);
        properties.insert(prefix + "canBitLength", 1);
    }
    return properties;
}

void runFrames(benchmark::State &state, bool toggle)
{
    const HmiWidgetFactory previous = installHmiWidgetFactory();
    {
        RuntimeSurface surface;
        Project project;
        project.widgets = QJsonArray{
            QJsonObject{{"id", "can1"},
                        {"type", "CanConfigCard"},
                        {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 360}, {"h", 300}}},
                        {"properties", QJsonObject()}},
            QJsonObject{{"id", "chart"},
                        {"type", "DigitalTimingChart"},
                        {"geometry", QJsonObject{{"x", 0}, {"y", 310}, {"w", 800}, {"h", 400}}},
                        {"properties", chartProperties()}}};
        surface.build(project, true);
        DigitalTimingChartWidget *chart = nullptr;
        for (HmiWidget *widget : surface.widgets())
            chart = chart ? chart : qobject_cast<DigitalTimingChartWidget *>(widget);
        int bound = 0;
        if (chart) {
            for (const DigitalTimingChartWidget::Input &input : chart->inputs)
                bound += input.binding ? 1 : 0;
        }
        if (!chart || bound != kChannels) {
            state.SkipWithError("the chart did not bind its 32 channels");
        } else {
            CanFrame frames[2];
            frames[0].id = frames[1].id = 0x100;
            frames[0].data = QByteArray("\x55\x55\x55\x55", 4);
            frames[1].data = QByteArray("\xAA\xAA\xAA\xAA", 4);
            DataSource source;
            source.linkId = QStringLiteral("can1");
            source.isCan = true;
            source.streamId = 1;
            const Message message;
            qint64 count = 0;
            for (auto _ : state) {
                for (int i = 0; i < 1000; ++i) {
                    chart->onCanFrame(frames[toggle ? (count & 1) : 0], message, source);
                    ++count;
                }
            }
            state.counters["frames/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsRate);
            state.counters["stored"] = double(chart->history.count());
        }
        surface.clear();
    }
    setHmiWidgetFactory(previous);
}

} // namespace

// Target: at least 500k frames/s.
void TimingCanRepeat(benchmark::State &state)
{
    runFrames(state, false);
}
BENCHMARK(TimingCanRepeat);

// Target: at least 100k frames/s.
void TimingCanToggle(benchmark::State &state)
{
    runFrames(state, true);
}
BENCHMARK(TimingCanToggle);
