// One encode per send; the periodic sender's fastest rate is 1 ms per widget. These catch
// per-call pattern compilation or template re-parsing.
#include "core/encoder/command_encoder.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

namespace {

InputLookup fixedLookup(const QHash<QString, InputValue> &values)
{
    return [values](const QString &id) -> std::optional<InputValue> {
        const auto it = values.constFind(id);
        return it == values.constEnd() ? std::nullopt : std::optional<InputValue>(*it);
    };
}

// Target: at least 50k encodes/s.
void hexButtonWithInputList(benchmark::State &state)
{
    const QJsonObject config{{"header", "AA 55"}, {"footer", "0D"}, {"lengthOffset", 2}, {"checksum", "CRC16-Modbus"}};
    const QJsonObject templates{{"t", QJsonObject{{"name", "T"}, {"parser", "hex"}, {"parserConfig", config}}}};
    const QJsonObject widget{
        {"commandMode", "HEX"},
        {"sendFrameTemplateId", "t"},
        {"commandTemplate", "01 {p1} {p2} {p3} {p4}"},
        {"commandInputs",
         QJsonArray{QJsonObject{{"inputId", "a"}, {"dataType", "uint16"}},
                    QJsonObject{{"inputId", "b"}, {"dataType", "int32"}, {"valueExpression", "value * 10"}},
                    QJsonObject{{"inputId", "c"}, {"dataType", "float32"}}, QJsonObject{{"inputId", "d"}, {"dataType", "HEX字符串"}}}}};
    const InputLookup lookup = fixedLookup({{"a", {258, "A"}}, {"b", {-7, "B"}}, {"c", {1.5, "C"}}, {"d", {QStringLiteral("A0B1"), "D"}}});
    BinaryFrameLayout layout;
    for (auto _ : state) {
        CommandResult result = buttonFromProperties(widget, lookup, &layout, templates);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(hexButtonWithInputList);

// Target: at least 20k encodes/s.
void jsonTemplateWithTwentyVariables(benchmark::State &state)
{
    QJsonArray rows;
    QStringList members;
    QHash<QString, InputValue> values;
    for (int i = 1; i <= 20; ++i) {
        const QString id = QStringLiteral("in%1").arg(i);
        rows.append(QJsonObject{{"inputId", id}});
        members.append(QStringLiteral("\"k%1\": {p%1}").arg(i));
        values.insert(id, {i % 2 ? QVariant(i * 1.5) : QVariant(QStringLiteral("text %1").arg(i)), QString()});
    }
    const QJsonObject widget{{"commandMode", "JSON"}, {"jsonUseInputs", true},
                             {"commandTemplate", QString(QLatin1Char('{') + members.join(", ") + QLatin1Char('}'))}, {"commandInputs", rows}};
    const InputLookup lookup = fixedLookup(values);
    for (auto _ : state) {
        CommandResult result = buttonFromProperties(widget, lookup, nullptr, QJsonObject());
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(jsonTemplateWithTwentyVariables);

} // namespace
