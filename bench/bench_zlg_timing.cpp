// The timing dialog lists SJA1000 timings on the GUI thread each time its inputs change, so one
// call must stay far below the 16 ms a GUI-thread stall may take. The floor is the bare walk over
// the same 64 × 16 × 8 timings without keeping or sorting anything.
#include "comm/can/zlg_timing.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tmsl;

namespace {

constexpr double kStandardRates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};

// Target: well under 16 ms a call at the widest tolerance (1 %).
void candidatesAtOnePercent(benchmark::State &state)
{
    const double rate = kStandardRates[state.range(0)];
    qsizetype found = 0;
    for (auto _ : state) {
        const auto candidates = zlg::sjaTimingCandidates(rate, 0.875, 1, 10000);
        found = candidates.size();
        benchmark::DoNotOptimize(candidates.constData());
    }
    state.counters["candidates"] = double(found);
    state.SetLabel(CanAdapter::bitrateText(quint32(rate)).toStdString());
}
BENCHMARK(candidatesAtOnePercent)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// Floor: the same walk counting the timings within the tolerance.
void bareSearchFloor(benchmark::State &state)
{
    const double rate = kStandardRates[state.range(0)];
    for (auto _ : state) {
        int within = 0;
        for (int brp = 1; brp <= 64; ++brp) {
            for (int tseg1 = 1; tseg1 <= 16; ++tseg1) {
                for (int tseg2 = 1; tseg2 <= 8; ++tseg2) {
                    const int quanta = 1 + tseg1 + tseg2;
                    const double achieved = 8000000.0 / (brp * quanta);
                    if (quanta >= 8 && achieved <= 1000000 && std::fabs(achieved - rate) / rate * 1e6 <= 10000)
                        ++within;
                }
            }
        }
        benchmark::DoNotOptimize(within);
    }
}
BENCHMARK(bareSearchFloor)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace
