// The widget catalogue is built once at start-up; these runs show what that costs.

#include "core/catalog/builtin_widgets_parts.h"
#include "core/catalog/industrial_catalog.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// Cold start: the first call loads and parses the industrial resource and builds every list.
// Only one iteration can be cold, so the run is a single shot.
void coldCatalogue(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<tmsl::WidgetMeta> all = tmsl::builtinWidgets();
        benchmark::DoNotOptimize(all.size());
    }
}
BENCHMARK(coldCatalogue)->Iterations(1)->Unit(benchmark::kMillisecond);

// The lists and the post-pass alone, the industrial catalogue being loaded already.
void warmCatalogue(benchmark::State &state)
{
    const QJsonArray industrial = tmsl::industrialCatalog();
    for (auto _ : state) {
        const QList<tmsl::WidgetMeta> all = tmsl::catalogue::assembleCatalogue(industrial);
        benchmark::DoNotOptimize(all.size());
    }
}
BENCHMARK(warmCatalogue)->Unit(benchmark::kMillisecond);

// Parsing the industrial resource, which the cold start does once.
void parseIndustrial(benchmark::State &state)
{
    tmsl::industrialCatalog();
    QFile file(QString::fromLatin1(tmsl::kIndustrialCatalogPath));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no industrial resource");
        return;
    }
    const QByteArray document = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::parseIndustrialCatalog(document).size());
}
BENCHMARK(parseIndustrial)->Unit(benchmark::kMillisecond);

} // namespace
