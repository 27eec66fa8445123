// Reading a large DBC file beside the floor of decoding it and finding its lines, and the per-frame
// message lookup.
#include "core/can/dbc.h"

#include <QStringDecoder>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

// 2,000 messages of 16 signals with cycle times, frame formats, start values and value tables:
// about 2.5 MB.
QByteArray generatedDbc()
{
    QByteArray text = "VERSION \"\"\n\nNS_ :\n\tBA_DEF_\n\tVAL_\n\nBS_:\n\nBU_: ECU GW\n\n";
    for (int m = 0; m < 2000; ++m) {
        const quint32 number = m % 2 == 0 ? 0x80000000u | (0x18F00000u + quint32(m) * 256 + 0x21) : quint32(m % 2048);
        text += "BO_ " + QByteArray::number(number) + " M" + QByteArray::number(m) + ": 8 ECU\n";
        for (int s = 0; s < 16; ++s) {
            text += " SG_ S" + QByteArray::number(s) + " : " + QByteArray::number(s * 4)
                + "|4@1+ (0.5,-10) [-10|-2.5] \"V\" GW\n";
        }
        text += '\n';
    }
    text += "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
            "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 100000;\n"
            "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\",\"J1939PG\";\n"
            "BA_DEF_DEF_ \"GenMsgCycleTime\" 100;\n";
    for (int m = 0; m < 2000; ++m) {
        const quint32 number = m % 2 == 0 ? 0x80000000u | (0x18F00000u + quint32(m) * 256 + 0x21) : quint32(m % 2048);
        const QByteArray id = QByteArray::number(number);
        text += "BA_ \"GenMsgCycleTime\" BO_ " + id + " " + QByteArray::number(10 + m % 90) + ";\n";
        text += "BA_ \"VFrameFormat\" BO_ " + id + (m % 2 == 0 ? " 3;\n" : " 0;\n");
        for (int s = 0; s < 16; s += 2) {
            const QByteArray signal = "S" + QByteArray::number(s);
            text += "BA_ \"GenSigStartValue\" SG_ " + id + ' ' + signal + " 3;\n";
            if (s % 4 == 0)
                text += "VAL_ " + id + ' ' + signal + " 0 \"Off\" 1 \"On\" 2 \"Error\" 3 \"Not available\" ;\n";
        }
    }
    return text;
}

void parseLargeFile(benchmark::State &state)
{
    const QByteArray text = generatedDbc();
    for (auto _ : state) {
        auto database = Dbc::parse(text);
        benchmark::DoNotOptimize(database);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(parseLargeFile)->Unit(benchmark::kMillisecond);

// The floor of any reader of the file: decoding it and finding its lines.
void decodeAndSplitFloor(benchmark::State &state)
{
    const QByteArray text = generatedDbc();
    for (auto _ : state) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(text);
        qsizetype lines = 0;
        for (qsizetype at = decoded.indexOf(u'\n'); at >= 0; at = decoded.indexOf(u'\n', at + 1))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(decodeAndSplitFloor)->Unit(benchmark::kMillisecond);

void findMessage(benchmark::State &state)
{
    const auto database = Dbc::parse(generatedDbc());
    // Another priority, so every lookup goes through the J1939 index.
    const CanId received{(0x18F00000u + 1000u * 256 + 0x21) & ~(7u << 26), true};
    for (auto _ : state)
        benchmark::DoNotOptimize(database->find(received));
}
BENCHMARK(findMessage);

} // namespace
