// Reviewing every reference of a project after a template edit runs between OK and the impact
// dialog. Target: 2,000 widgets (40 cards, 50 charts of 8 curves), 2,000 data points and 200 alarms
// with the edited template on 10 cards under 100 ms, and growing linearly: the full project at most
// 2.2 times the time of the same project at half its size.
#include "core/document/project.h"
#include "designer/frames/template_references.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

// scale 2 is the full project, 1 half of it.
Project makeProject(int scale)
{
    // Scale 2 gives 40 cards, 50 charts and 1,910 labels, 2,000 widgets in all; scale 1 gives 20,
    // 25 and 955. Labels fill up whatever cards and charts leave.
    const int cards = 20 * scale;
    const int charts = 25 * scale;
    const int labels = 1000 * scale - cards - charts;
    const int points = 1000 * scale;
    const int alarms = 100 * scale;
    Project project;
    project.frameTemplates.insert(
        QStringLiteral("T"),
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Boiler")},
                    {QStringLiteral("parser"), QStringLiteral("hex")},
                    {QStringLiteral("parserConfig"),
                     QJsonObject{{QStringLiteral("header"), QStringLiteral("A1")},
                                 {QStringLiteral("fields"), QJsonArray{QJsonArray{"temp", 0, 2, "uint16"},
                                                                       QJsonArray{"rpm", 2, 2, "uint16"}}}}}});
    QJsonArray widgets;
    for (int i = 0; i < cards; ++i) {
        QJsonObject properties;
        // Cards 0, 4, 8 and so on receive through the template: 10 of 40, or 5 of 20. runReview
        // lists the same cards, so both steps must change together.
        if (i % 4 == 0)
            properties.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("T"));
        widgets.append(QJsonObject{{"id", QStringLiteral("card%1").arg(i)}, {"type", "TcpConfigCard"}, {"properties", properties}});
    }
    // Wraps around the cards, so every reference names a card that exists: with 40 cards, 56 gives
    // card16.
    const auto cardOf = [cards](int i) { return QStringLiteral("card%1").arg(i % cards); };
    for (int i = 0; i < charts; ++i) {
        QJsonObject properties;
        for (int c = 0; c < 8; ++c) {
            // Odd curves read temp, even ones rpm, from eight cards in a row. Chart 1 thus reads
            // temp from card4 and card8, which use the template, while the temp curves of chart 0
            // fall on cards 1, 3, 5 and 7, which don't.
            properties.insert(QStringLiteral("_curve_%1_key").arg(c), c % 2 ? QStringLiteral("temp") : QStringLiteral("rpm"));
            properties.insert(QStringLiteral("_curve_%1_sourceCardId").arg(c), cardOf(i + c));
        }
        widgets.append(QJsonObject{{"id", QStringLiteral("chart%1").arg(i)}, {"type", "RealtimeChart"}, {"properties", properties}});
    }
    for (int i = 0; i < labels; ++i) {
        widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(i)},
                                   {"type", "Label"},
                                   {"properties", QJsonObject{{"text", QStringLiteral("L%1").arg(i)}}},
                                   {"binding", QJsonObject{{"key", "temp"}, {"sourceCardId", cardOf(i)}}}});
    }
    QJsonArray pointList;
    for (int i = 0; i < points; ++i) {
        // Even points bind to a card and odd ones compute from the point before: P1 reads P0, so
        // no expression depends on another expression.
        if (i % 2 == 0)
            pointList.append(QJsonObject{{"name", QStringLiteral("P%1").arg(i)},
                                         {"binding", QJsonObject{{"key", "temp"}, {"sourceCardId", cardOf(i)}}}});
        else
            pointList.append(QJsonObject{{"name", QStringLiteral("P%1").arg(i)},
                                         {"expression", QStringLiteral("T[\"P%1\"] + 1").arg(i - 1)}});
    }
    QJsonArray alarmList;
    // Steps of nine spread the alarms over bound and computed points alike: A1 watches P9, which
    // is computed from P8.
    for (int i = 0; i < alarms; ++i)
        alarmList.append(QJsonObject{{"id", QStringLiteral("A%1").arg(i)}, {"condition", QStringLiteral("T[\"P%1\"] > 5").arg(i * 9 % points)}});
    project.widgets = widgets;
    project.logic = QJsonObject{{"points", pointList}, {"alarms", alarmList}};
    return project;
}

// The project and the change sets are built before the loop, so the time covers the review, its
// inputs and one copy of the project.
void runReview(benchmark::State &state, int scale)
{
    const Project before = makeProject(scale);
    FieldChanges rename;
    // Only temp changes; references to rpm are there to be looked at and have no entry.
    rename.changes.insert(QStringLiteral("temp"), {QStringLiteral("temperature"), QString(), false});
    QHash<QString, FieldChanges> cards;
    for (int i = 0; i < 20 * scale; i += 4)
        cards.insert(QStringLiteral("card%1").arg(i), rename);
    for (auto _ : state) {
        ReceiveReferences refs;
        // refs holds plain pointers, so before, rename and cards must outlive it.
        refs.project = &before;
        refs.defaultChanges = &rename;
        refs.cardChanges = &cards;
        refs.projectParser = before.parserType();
        // A new copy each time, so every iteration starts from the same unedited project.
        Project kept = before;
        QList<ReferenceRow> rows;
        reviewReferences(kept, refs, rows, QStringLiteral("T"), rename);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_ReviewFull(benchmark::State &state)
{
    runReview(state, 2);
}

void BM_ReviewHalf(benchmark::State &state)
{
    runReview(state, 1);
}

} // namespace

BENCHMARK(BM_ReviewFull)->Name("ReviewFull")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewHalf)->Name("ReviewHalf")->Unit(benchmark::kMillisecond);
