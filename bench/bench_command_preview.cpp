// The send preview is recomputed on every keystroke in a sample editor. Targets: a HEX template
// command with 16 inputs within 1 ms and a CAN signal command over two sources with a 500-signal
// DBC within 5 ms, each at most 3 times the cost of encoding the same command alone.
#include "core/can/can_signal_set.h"
#include "core/can/dbc.h"
#include "core/encoder/command_encoder.h"
#include "designer/properties/command_preview_text.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>

namespace {

constexpr int kInputs = 16;

QJsonObject hexCommand()
{
    QJsonArray rows;
    QString templateText = QStringLiteral("AA 55");
    for (int index = 0; index < kInputs; ++index) {
        const QString variable = QStringLiteral("p%1").arg(index + 1);
        rows.append(QJsonObject{{QStringLiteral("inputId"), QStringLiteral("in%1").arg(index)},
                                {QStringLiteral("variable"), variable},
                                {QStringLiteral("dataType"), index % 2 ? QStringLiteral("uint16") : QStringLiteral("float32")},
                                {QStringLiteral("valueExpression"), QStringLiteral("value * 10")}});
        templateText += QStringLiteral(" {%1}").arg(variable);
    }
    return QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("HEX")},
                       {QStringLiteral("commandTemplate"), templateText},
                       {QStringLiteral("commandInputs"), rows}};
}

tmsl::CommandInputSamples hexSamples()
{
    tmsl::CommandInputSamples samples;
    for (int index = 0; index < kInputs; ++index)
        samples.insert(QStringLiteral("in%1").arg(index), tmsl::CommandInputSample{index * 3, QStringLiteral("参数 %1").arg(index), std::nullopt});
    return samples;
}

// 50 messages of 10 signals: 500 signals.
QByteArray fiveHundredSignals()
{
    QByteArray text = "VERSION \"\"\n\n";
    for (int m = 0; m < 50; ++m) {
        text += "BO_ " + QByteArray::number(256 + m) + " M" + QByteArray::number(m) + ": 8 ECU\n";
        for (int s = 0; s < 10; ++s)
            text += " SG_ S" + QByteArray::number(s) + " : " + QByteArray::number(s * 6) + "|6@1+ (1,0) [0|63] \"\" ECU\n";
        text += '\n';
    }
    return text;
}

QList<tmsl::CanPreviewSource> canSources()
{
    const std::optional<tmsl::CanDatabase> database = tmsl::Dbc::parse(fiveHundredSignals());
    QList<tmsl::CanPreviewSource> sources;
    for (const char *card : {"can1", "can2"}) {
        tmsl::CanPreviewSource source;
        source.cardId = QString::fromLatin1(card);
        source.channel = QStringLiteral("CAN0");
        source.canFd = false;
        if (database)
            source.signalSet = tmsl::CanSignalSet::build(std::make_shared<const tmsl::CanDatabase>(*database), QString());
        sources.append(source);
    }
    return sources;
}

const QJsonObject kCanCommand{{QStringLiteral("commandMode"), QStringLiteral("CAN")},
                              {QStringLiteral("canId"), QStringLiteral("M37")},
                              {QStringLiteral("commandTemplate"), QStringLiteral("S1={p1},S4={p2}")},
                              {QStringLiteral("commandInputs"),
                               QJsonArray{QJsonObject{{QStringLiteral("inputId"), QStringLiteral("a")}, {QStringLiteral("variable"), QStringLiteral("p1")}},
                                          QJsonObject{{QStringLiteral("inputId"), QStringLiteral("b")}, {QStringLiteral("variable"), QStringLiteral("p2")}}}}};

const tmsl::CommandInputSamples kCanSamples{{QStringLiteral("a"), tmsl::CommandInputSample{12, QString(), std::nullopt}},
                                            {QStringLiteral("b"), tmsl::CommandInputSample{7, QString(), std::nullopt}}};

tmsl::InputLookup lookupOf(const tmsl::CommandInputSamples &samples)
{
    return [&samples](const QString &id) -> std::optional<tmsl::CommandEncoder::InputValue> {
        const auto found = samples.constFind(id);
        if (found == samples.constEnd())
            return std::nullopt;
        return tmsl::CommandEncoder::InputValue{found->value, found->label};
    };
}

void hexPreview(benchmark::State &state)
{
    const QJsonObject command = hexCommand();
    const tmsl::CommandInputSamples samples = hexSamples();
    tmsl::BinaryFrameExample example;
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::previewInputCommand(command, {}, samples, true, &example, {}));
    if (example.bytes.isEmpty())
        state.SkipWithError("the HEX command did not encode");
}

void hexEncodeAlone(benchmark::State &state)
{
    const QJsonObject command = hexCommand();
    const tmsl::CommandInputSamples samples = hexSamples();
    const tmsl::InputLookup lookup = lookupOf(samples);
    tmsl::CommandEncoder::BinaryFrameLayout layout;
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::CommandEncoder::buttonFromProperties(command, lookup, &layout, {}));
}

void canPreview(benchmark::State &state)
{
    const QList<tmsl::CanPreviewSource> sources = canSources();
    QString text;
    for (auto _ : state) {
        text = tmsl::previewInputCommand(kCanCommand, sources, kCanSamples, true, nullptr, {});
        benchmark::DoNotOptimize(text);
    }
    if (!text.contains(QStringLiteral("本次写入")))
        state.SkipWithError(qPrintable(text));
}

// The floor of the CAN preview: the encoding plus the payload of each source.
void canEncodeWithPayloads(benchmark::State &state)
{
    const QList<tmsl::CanPreviewSource> sources = canSources();
    const tmsl::InputLookup lookup = lookupOf(kCanSamples);
    for (auto _ : state) {
        const tmsl::CommandResult result = tmsl::CommandEncoder::buttonFromProperties(kCanCommand, lookup, nullptr, {});
        benchmark::DoNotOptimize(result);
        if (result.command) {
            for (const tmsl::CanPreviewSource &source : sources)
                benchmark::DoNotOptimize(source.signalSet->preparePayload(result.command->can));
        }
    }
}

} // namespace

BENCHMARK(hexPreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(hexEncodeAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(canPreview)->Unit(benchmark::kMicrosecond);
BENCHMARK(canEncodeWithPayloads)->Unit(benchmark::kMicrosecond);
