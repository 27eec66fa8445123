// The key completer of a binding asks for the names its route publishes on every refresh of the
// form. On the 2,000-widget project, with the binding's card decoding a two-template HEX group of
// 64 fields each, that must stay within 2 ms and within 5 times reading the group config alone.
#include "designer/properties/property_rows.h"

#include "bench/project_fixture.h"
#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame_parser.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// Entry 1 of a field runs 0, 2, 4 up to 126 and entry 2 stays 2, so the 64 fields sit side by side
// without overlap. The names carry the template's name, as in A_f0 to A_f63, which keeps two
// templates in one group from sharing a field name.
QJsonObject hexTemplate(const QString &name, const QString &header)
{
    QJsonArray fields;
    for (int field = 0; field < 64; ++field)
        fields.append(QJsonArray{QStringLiteral("%1_f%2").arg(name).arg(field), field * 2, 2, QStringLiteral("uint16"),
                                 QStringLiteral("大端(BE)")});
    QString sample = header;
    // The header plus 199 bytes, 00 up to C6, makes 200 bytes, equal to fixedLength. That sum
    // holds for a one-byte header such as A1; a longer header needs fewer bytes here.
    for (int byte = 0; byte < 199; ++byte)
        sample += QStringLiteral(" %1").arg(byte % 256, 2, 16, QLatin1Char('0'));
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("parser"), QStringLiteral("hex")},
                       {QStringLiteral("parserConfig"), QJsonObject{{QStringLiteral("header"), header},
                                                                    {QStringLiteral("footer"), QString()},
                                                                    {QStringLiteral("fixedLength"), 200},
                                                                    {QStringLiteral("fields"), fields}}},
                       {QStringLiteral("sample"), sample.toUpper()}};
}

tmsl::Project groupProject()
{
    tmsl::Project project;
    project.frameTemplates = QJsonObject{{QStringLiteral("ta"), hexTemplate(QStringLiteral("A"), QStringLiteral("A1"))},
                                         {QStringLiteral("tb"), hexTemplate(QStringLiteral("B"), QStringLiteral("B2"))}};
    project.widgets = bench::makeWidgets();
    // Only the top level of the widget list is searched. If no widget there has the card's id, the
    // project comes back without the two templates on a card.
    for (qsizetype i = 0; i < project.widgets.size(); ++i) {
        QJsonObject card = project.widgets.at(i).toObject();
        if (card.value(QStringLiteral("id")).toString() != bench::tcpCard(0))
            continue;
        // toObject() returns a copy, so the new ids reach the project only by going back up:
        // properties into card, then card into project.widgets.
        QJsonObject properties = card.value(QStringLiteral("properties")).toObject();
        properties.insert(QStringLiteral("receiveFrameTemplateIds"), QJsonArray{QStringLiteral("ta"), QStringLiteral("tb")});
        card.insert(QStringLiteral("properties"), properties);
        // Last in the tree: finding it walks every node.
        project.widgets.removeAt(i);
        project.widgets.append(card);
        // The removal has moved the next widget into slot i, so going on with this index would
        // skip it.
        break;
    }
    return project;
}

void BM_ReceivedFieldNames(benchmark::State &state)
{
    const tmsl::Project project = groupProject();
    const tmsl::DataRoute route{bench::tcpCard(0), {}};
    // 2 templates of 64 fields give 128 names. Checking it before the timing keeps a route that
    // finds nothing from passing as a very fast run.
    if (tmsl::receivedFieldNames(&project, project.widgets, route, false).size() != 128) {
        state.SkipWithError("the group publishes no fields");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::receivedFieldNames(&project, project.widgets, route, false));
}

// The floor: reading the same group config once.
void BM_HexFrameVariants(benchmark::State &state)
{
    const tmsl::Project project = groupProject();
    // The config is put together once, outside the loop, so only hexFrameVariants is timed. The
    // two ids match those on the card in groupProject, which keeps both benchmarks on the same 128
    // fields.
    const QJsonObject config =
        project
            .linkReceiveFormat(QJsonObject{
                {QStringLiteral("receiveFrameTemplateIds"), QJsonArray{QStringLiteral("ta"), QStringLiteral("tb")}}})
            .config;
    if (!tmsl::hexFrameVariants(config)) {
        state.SkipWithError("the group does not parse");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::hexFrameVariants(config));
}

} // namespace

BENCHMARK(BM_ReceivedFieldNames)->Name("receivedFieldNames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexFrameVariants)->Name("hexFrameVariants")->Unit(benchmark::kMillisecond);
