// The assistant's work on a large project: 2,000 labels in 40 group boxes and 200 data points.
// applyPatchObject with a basis (one widget changed, one point added, as a user's click on "apply"),
// beside Project::validate of the same document in the same run, and the system prompt.
#include "core/document/project.h"
#include "designer/ai/ai_patch_normalize.h"
#include "designer/ai/ai_service.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace tmsl;

namespace {

constexpr int kGroups = 40;
constexpr int kLabelsPerGroup = 49; // with the groups, 2,000 widgets in all
constexpr int kPoints = 200;

// The caller passes one id set for the whole project, by reference, so groups and labels go
// through the normalizer against the same set and not one set per call.
QJsonObject newWidget(const QJsonObject &entry, QSet<QString> &ids, int slot)
{
    QString error;
    return aipatch::normalizeNewWidgetTree(entry, ids, slot, error);
}

// Built on the first call and shared by all three benchmarks. Each of them calls it before its
// timed loop, so the construction is never measured.
const Project &largeProject()
{
    static const Project project = [] {
        Project made;
        made.canvasWidth = 4000;
        made.canvasHeight = 4000;
        QSet<QString> ids;
        for (int g = 0; g < kGroups; ++g) {
            // Eight boxes per row at a pitch of 480 by 760 leave 10 between neighbours. The last
            // one, g = 39, lands in column 7, row 4, at 3360, 3040 and ends at 3830, 3790, inside
            // the 4000 by 4000 canvas.
            QJsonObject group = newWidget(QJsonObject{{"id", QStringLiteral("g%1").arg(g)},
                                                      {"type", "GroupBox"},
                                                      {"geometry", QJsonObject{{"x", (g % 8) * 480}, {"y", (g / 8) * 760}, {"w", 470}, {"h", 750}}}},
                                          ids, g);
            QJsonArray children;
            for (int l = 0; l < kLabelsPerGroup; ++l) {
                // Three columns of labels fit the 470 by 750 box: the right column ends at 310 +
                // 140 = 450, and the last label, l = 48, at 670 + 30 = 700.
                children.append(newWidget(QJsonObject{{"id", QStringLiteral("l%1_%2").arg(g).arg(l)},
                                                      {"type", "Label"},
                                                      {"properties", QJsonObject{{"text", QStringLiteral("标签 %1").arg(l)}}},
                                                      {"geometry", QJsonObject{{"x", 10 + (l % 3) * 150}, {"y", 30 + (l / 3) * 40}, {"w", 140}, {"h", 30}}}},
                                          ids, l));
            }
            // This must come before the append below, which stores a copy of the group; children
            // inserted later would not reach the project.
            group.insert("children", children);
            made.widgets.append(group);
        }
        QJsonArray points;
        for (int p = 0; p < kPoints; ++p)
            points.append(QJsonObject{{"name", QStringLiteral("参数%1").arg(p)}, {"initialValue", p}});
        made.logic.insert("points", points);
        return made;
    }();
    return project;
}

// The id has to be one the generator makes: l20_7 needs more than 20 groups and more than 7 labels
// in each. The point's name differs from every generated one, so it counts as an addition.
const QJsonObject kPatch{{"upsertWidgets", QJsonArray{QJsonObject{{"id", "l20_7"}, {"properties", QJsonObject{{"text", "新文本"}}}}}},
                         {"points", QJsonArray{QJsonObject{{"name", "新参数"}, {"initialValue", 1}}}}};

// Target: at most 50 ms, and at most 3 times ValidateFloor.
void ApplyWithBasis(benchmark::State &state)
{
    const Project &project = largeProject();
    for (auto _ : state) {
        // A fresh result each time, with the project left const, keeps every iteration applying
        // the patch to the same starting document.
        Project result;
        QString error;
        if (!AiService::applyPatchObject(project, kPatch, &result, nullptr, nullptr, &error, &project))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(result);
    }
}

void ValidateFloor(benchmark::State &state)
{
    // Serialized once outside the loop, so only the validation is timed.
    const QJsonObject document = largeProject().toJson();
    for (auto _ : state) {
        Project result;
        if (!Project::validate(document, &result))
            state.SkipWithError("the generated project does not validate");
        benchmark::DoNotOptimize(result);
    }
}

// Target: at most 50 ms.
void SystemPrompt(benchmark::State &state)
{
    const Project &project = largeProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(AiService::buildSystemPrompt(project, {QStringLiteral("l1_1")}));
}

} // namespace

BENCHMARK(ApplyWithBasis)->Unit(benchmark::kMillisecond);
BENCHMARK(ValidateFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(SystemPrompt)->Unit(benchmark::kMillisecond);
