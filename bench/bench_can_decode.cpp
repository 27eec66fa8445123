// Decoding received frames with a channel's signal set: a defined 8-signal message, and frames
// that the set does not define.
#include "bench/dbc_fixture.h"
#include "core/can/can_signal_set.h"
#include "core/can/dbc.h"

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

// 200 messages of 8 signals, the first with a value table. Indexed names (S7_0 … S7_7) also
// gather the values into a list.
CanSignalSet generatedSet(bool indexedNames)
{
    const QByteArray separator = indexedNames ? "_" : "x";
    QByteArray text;
    for (int m = 0; m < 200; ++m) {
        const quint32 number = m % 2 == 0 ? 0x80000000u | (0x18F00000u + quint32(m) * 256 + 0x21) : quint32(m);
        text += "BO_ " + QByteArray::number(number) + " M" + QByteArray::number(m) + ": 8 ECU\n";
        for (int s = 0; s < 8; ++s) {
            text += " SG_ S" + QByteArray::number(m) + separator + QByteArray::number(s) + " : "
                + QByteArray::number(s * 8) + "|8@1+ (0.5,-10) [0|0] \"V\" GW\n";
        }
        text += "VAL_ " + QByteArray::number(number) + " S" + QByteArray::number(m) + separator + "0 0 \"Off\" 1 \"On\" ;\n";
    }
    auto database = Dbc::parse(text);
    return *CanSignalSet::build(std::make_shared<const CanDatabase>(std::move(*database)), QString());
}

CanFrame frameOf(quint32 id, bool extended)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.data = QByteArray::fromHex("0102030405060708");
    return frame;
}

void decodeFrame(benchmark::State &state, const CanFrame &frame, bool indexedNames)
{
    const CanSignalSet set = generatedSet(indexedNames);
    for (auto _ : state) {
        Message message = set.decode(frame);
        benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(state.iterations());
}

// M100 with another priority, so the lookup goes through the J1939 index.
BENCHMARK_CAPTURE(decodeFrame, defined8Signals, frameOf((0x18F00000u + 100u * 256 + 0x21) & ~(7u << 26), true),
                  false);
BENCHMARK_CAPTURE(decodeFrame, defined8IndexedSignals,
                  frameOf((0x18F00000u + 100u * 256 + 0x21) & ~(7u << 26), true), true);
BENCHMARK_CAPTURE(decodeFrame, undefinedExtended, frameOf(0x0CFE0042, true), false);
BENCHMARK_CAPTURE(decodeFrame, undefinedStandard, frameOf(0x7FF, false), false);

// The floor: the record of defined8Signals written by hand, its keys known in advance and each
// value taken from its byte with the same scale and offset (the first signal's value table as a
// comparison); no lookup, no plan, no checks.
void handDecoderFloor(benchmark::State &state)
{
    const CanFrame frame = frameOf((0x18F00000u + 100u * 256 + 0x21) & ~(7u << 26), true);
    const Message reference = generatedSet(false).decode(frame);
    // Which signal each key of the record carries; -1 for the value text of the first.
    QStringList keys;
    QList<int> sources;
    for (qsizetype i = 0; i < reference.size(); ++i) {
        const QVariant &value = reference.pairs.at(i).second;
        keys.append(reference.keyAt(i));
        sources.append(value.typeId() == QMetaType::QString ? -1 : int((value.toDouble() + 10) * 2) - 1);
    }
    for (auto _ : state) {
        const auto *bytes = reinterpret_cast<const uchar *>(frame.data.constData());
        QVariant values[8];
        for (int s = 0; s < 8; ++s)
            values[s] = QVariant(bytes[s] * 0.5 - 10);
        const QVariant text(bytes[0] == 0 ? QStringLiteral("Off") : QStringLiteral("On"));
        MessagePairs pairs;
        pairs.reserve(keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            pairs.append({keys.at(i), sources.at(i) < 0 ? text : values[sources.at(i)]});
        benchmark::DoNotOptimize(pairs);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(handDecoderFloor);

void summaryOfDefinedFrame(benchmark::State &state)
{
    const CanSignalSet set = generatedSet(false);
    const CanFrame frame = frameOf(101, false);
    for (auto _ : state) {
        QString text = set.signalsText(frame);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(summaryOfDefinedFrame);

// The look-up and decode a receiver makes for 10,000 frames spread over the 2,000 messages of
// the large DBC (16 signals each, value tables on four), the comparison made with canmatrix.
void decodeLargeDatabase(benchmark::State &state)
{
    auto database = Dbc::parse(bench::generatedDbc());
    const CanSignalSet set = *CanSignalSet::build(std::make_shared<const CanDatabase>(std::move(*database)), QString());
    QList<CanFrame> frames;
    for (int i = 0; i < 10000; ++i) {
        const int m = int((qint64(i) * 7919) % 2000);
        const quint32 number = bench::generatedDbcNumber(m);
        CanFrame frame = frameOf(number & 0x1FFFFFFFu, (number & 0x80000000u) != 0);
        frame.data[0] = char(i);
        frames.append(frame);
    }
    qint64 decoded = 0;
    for (auto _ : state) {
        for (const CanFrame &frame : frames) {
            Message message = set.decode(frame);
            decoded += message.size();
            benchmark::DoNotOptimize(message);
        }
    }
    if (decoded == 0)
        state.SkipWithError("no frame decoded");
    state.SetItemsProcessed(state.iterations() * frames.size());
}
BENCHMARK(decodeLargeDatabase)->Unit(benchmark::kMillisecond);

} // namespace
