// Modbus RTU replies of 125 registers (about 250 keys each): at least 20k replies/s.
#include "core/protocol/modbus_frames.h"
#include "core/protocol/modbus_parser.h"
#include "core/text/hex_text.h"

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

// Times the decoding of one fixed reply; its request is noted before each decode in a log shared
// with the parser, because a Modbus read reply carries no start address.
void registerReplies(benchmark::State &state)
{
    auto log = std::make_shared<ModbusRequests>();
    ModbusRtuParser parser({}, log);
    const QByteArray request = buildModbusRtuFrame(1, 3, 1000, 125, 125);
    // FA is the byte count: 250 for 125 registers of two bytes, so it must change with the loop
    // bound below.
    QByteArray body = QByteArray::fromHex("0103FA");
    for (int i = 0; i < 125; ++i) {
        // High byte first, as Modbus orders registers: i = 124 gives 00 7C.
        body.append(char(i >> 8));
        body.append(char(i));
    }
    const QByteArray reply = body + modbusCrc(body);
    qint64 replies = 0;
    for (auto _ : state) {
        log->noteFrame(request, u"modbus");
        const QList<DecodedRecord> records = parser.decodeRecords(reply);
        benchmark::DoNotOptimize(records.data());
        // Counts decoded records, not calls, so a reply that yields none adds nothing to the rate.
        replies += records.size();
    }
    state.counters["replies/s"] = benchmark::Counter(double(replies), benchmark::Counter::kIsRate);
}
BENCHMARK(registerReplies);

} // namespace
