// Opening a project parses and prepares it: the player's start-up and the designer's Open in Load
// mode, every save and assistant proposal in Strict mode. Target: parse and prepare of a
// 2,000-widget project with 500 data points and 20 connection cards under 300 ms in either mode.
#include "core/document/project.h"

#include "project_fixture.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

using bench::makeLogic;
using bench::makeWidgets;
using tmsl::Project;

QByteArray makeFile()
{
    const QJsonObject document{{QStringLiteral("version"), QStringLiteral("1.5")},
                               {QStringLiteral("widgets"), makeWidgets()},
                               {QStringLiteral("logic"), makeLogic()}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

template <bool Strict>
void BM_ParseAndPrepare(benchmark::State &state)
{
    const QByteArray bytes = makeFile();
    const auto prepare = [&](QString *error) {
        const QJsonObject document = QJsonDocument::fromJson(bytes).object();
        Project project;
        return Strict ? Project::validate(document, &project, error) : Project::fromJson(document, &project, error);
    };
    QString error;
    if (!prepare(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(prepare(nullptr));
}
// The floor: reading the same bytes as JSON, which every mode does first.
void BM_ParseOnly(benchmark::State &state)
{
    const QByteArray bytes = makeFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).object());
}
BENCHMARK(BM_ParseOnly)->Name("ParseOnlyFloor")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseAndPrepare, false)->Name("ParseAndPrepareLoad")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseAndPrepare, true)->Name("ParseAndPrepareStrict")->Unit(benchmark::kMillisecond);

} // namespace
