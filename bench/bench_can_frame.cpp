// The frame line that monitors and logs write for every frame.
#include "core/can/can_frame.h"

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

void frameLine(benchmark::State &state)
{
    CanFrame frame;
    frame.id = 0x18FF50E5;
    frame.extended = true;
    frame.data = QByteArray::fromHex("0102030405060708");
    for (auto _ : state)
        benchmark::DoNotOptimize(Can::frameLine(frame));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(frameLine);

} // namespace
