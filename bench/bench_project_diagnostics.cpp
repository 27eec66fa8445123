// The project inspector over a generated project of 5,000 points (1,000 calculated, in chains of
// ten), 500 alarms, 200 rules and 2,000 widgets: the issue list and the references of all points.
#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

using namespace tmsl;

namespace {

// Builds one synthetic project in memory and times two inspector passes over it. The parts are
// tied together by name: points() lays out parameters, calculated points and device points in
// fixed index ranges, and the widgets, alarms and rules refer into those ranges through
// pointName(). project() joins them, and each benchmark builds its project before the timed loop,
// so generation is not measured. Nothing is random, so repeated runs inspect the same data.
constexpr int kPoints = 5000;
// The indices fall into parameters p0 to p499, calculated points p500 to p1499 and device points
// p1500 to p4999. Chain starts read as far as p1590, so kPoints has to stay above that.
constexpr int kCalculated = 1000;
constexpr int kParameters = 500;
constexpr int kChain = 10;
constexpr int kAlarms = 500;
constexpr int kRules = 200;
constexpr int kWidgets = 2000;

// Definitions and references both take their names from here, so a reference resolves as long as
// its index is below kPoints.
QString pointName(int index)
{
    return QStringLiteral("p%1").arg(index);
}

// Appends in index order without gaps, so the position of a point in the list equals the number in
// its name.
QJsonArray points()
{
    QJsonArray list;
    // The initial values are booleans that alternate: p0 starts true, p1 false.
    for (int i = 0; i < kParameters; ++i)
        list.append(QJsonObject{{QStringLiteral("name"), pointName(i)}, {QStringLiteral("initialValue"), i % 2 == 0}});
    // p500 reads p1500, p501 reads p500, and p510 starts the next chain on p1510. Chain starts are
    // multiples of ten, so i % 100 picks among ten device points, each shared by ten chains.
    for (int i = kParameters; i < kParameters + kCalculated; ++i) {
        // Each chain starts on a device point and runs through ten calculated points.
        const int previous = (i - kParameters) % kChain == 0 ? kParameters + kCalculated + i % 100 : i - 1;
        list.append(QJsonObject{{QStringLiteral("name"), pointName(i)},
                                {QStringLiteral("expression"), QStringLiteral("T['%1'] * 2 + 1").arg(pointName(previous))}});
    }
    // Even points listen to tcp0 and odd ones to tcp1, both of which widgets() creates. Keys are
    // distinct: p1500 has k1500.
    for (int i = kParameters + kCalculated; i < kPoints; ++i) {
        QJsonObject binding{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                            {QStringLiteral("key"), QStringLiteral("k%1").arg(i)},
                            {QStringLiteral("sourceCardId"), QStringLiteral("tcp%1").arg(i % 2)},
                            {QStringLiteral("expression"), QStringLiteral("value / 10")}};
        list.append(QJsonObject{{QStringLiteral("name"), pointName(i)}, {QStringLiteral("binding"), binding}});
    }
    return list;
}

// Five widgets stand at the top level and the other 1,995 are children of the tab widget. Arrays
// are stored by value, so children has to be complete before the tab widget is appended.
QJsonArray widgets()
{
    QJsonArray children;
    // The 5 stands for the top-level widgets added below; another one there needs a larger number
    // here to keep the total at kWidgets. The 1,995 children give 399 of each kind.
    for (int i = 0; i < kWidgets - 5; ++i) {
        const QString id = QStringLiteral("w%1").arg(i);
        switch (i % 5) {
        case 0:
            // The index runs from 0 to 1990 in steps of five, so these displays reach parameters,
            // calculated points and device points alike.
            children.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("NumericDisplay")},
                                        {QStringLiteral("properties"), QJsonObject{}},
                                        {QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("工程数据点")},
                                                                                {QStringLiteral("key"), pointName(i % kPoints)}}}});
            break;
        case 1:
            // Bound straight to a card by key, so this kind names no project point.
            children.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("NumericDisplay")},
                                        {QStringLiteral("properties"), QJsonObject{}},
                                        {QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                                                                {QStringLiteral("key"), QStringLiteral("t")},
                                                                                {QStringLiteral("sourceCardId"), QStringLiteral("tcp0")}}}});
            break;
        case 2:
            // The point name sits inside a nested input behind a prefix: widget w2 holds
            // "@point:p2". The outer QString gives the JSON value a real string even where +
            // yields a string builder expression.
            children.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("PushButton")},
                                        {QStringLiteral("properties"), QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("文本")},
                                                                                   {QStringLiteral("command"), QStringLiteral("set {p1}")},
                                                                                   {QStringLiteral("commandTargetId"), QStringLiteral("tcp1")},
                                                                                   {QStringLiteral("commandInputs"), QJsonArray{QJsonObject{
                                                                                       {QStringLiteral("inputId"), QString(QStringLiteral("@point:") + pointName(i % kPoints))}}}}}}});
            break;
        case 3:
            // The modulus keeps the name among the parameters: w503 refers to p3, not to the
            // calculated point p503.
            children.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("LineEdit")},
                                        {QStringLiteral("properties"), QJsonObject{{QStringLiteral("parameterName"), pointName(i % kParameters)}}}});
            break;
        default:
            // Two of the four curves name a point, so w4 refers to p4 and p5.
            children.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("RealtimeChart")},
                                        {QStringLiteral("properties"), QJsonObject{{QStringLiteral("curveCount"), 4},
                                                                                   {QStringLiteral("_curve_0_parseMode"), QStringLiteral("工程数据点")},
                                                                                   {QStringLiteral("_curve_0_key"), pointName(i % kPoints)},
                                                                                   {QStringLiteral("_curve_1_parseMode"), QStringLiteral("工程数据点")},
                                                                                   {QStringLiteral("_curve_1_key"), pointName((i + 1) % kPoints)}}}});
            break;
        }
    }
    QJsonArray tree;
    for (int i = 0; i < 2; ++i)
        tree.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("tcp%1").arg(i)}, {QStringLiteral("type"), QStringLiteral("TcpConfigCard")},
                                {QStringLiteral("properties"), QJsonObject{}}});
    tree.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("ser")}, {QStringLiteral("type"), QStringLiteral("SerialConfigCard")},
                            {QStringLiteral("properties"), QJsonObject{}}});
    tree.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("can")}, {QStringLiteral("type"), QStringLiteral("CanConfigCard")},
                            {QStringLiteral("properties"), QJsonObject{}}});
    // The two lines of tabNames match the tab indices 0 and 1 that the rules use, and the id is
    // the one they name.
    tree.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("tabs")}, {QStringLiteral("type"), QStringLiteral("TabWidget")},
                            {QStringLiteral("properties"), QJsonObject{{QStringLiteral("tabNames"), QStringLiteral("一\n二")}}},
                            {QStringLiteral("children"), children}});
    return tree;
}

Project project()
{
    Project result;
    result.widgets = widgets();
    QJsonArray alarms;
    // Alarm a0 watches p500 and a499 watches p999, all of them calculated points. The levels cycle
    // through 1, 2 and 3.
    for (int i = 0; i < kAlarms; ++i)
        alarms.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("a%1").arg(i)},
                                  {QStringLiteral("condition"), QStringLiteral("T['%1'] > 100").arg(pointName(kParameters + i))},
                                  {QStringLiteral("level"), 1 + i % 3}});
    QJsonArray rules;
    for (int i = 0; i < kRules; ++i) {
        // Rule r7 writes parameter p7 from calculated point p507, so each rule names two different
        // points.
        const QJsonObject action{{QStringLiteral("kind"), QStringLiteral("setParameter")},
                                 {QStringLiteral("target"), pointName(i % kParameters)},
                                 {QStringLiteral("expression"), QStringLiteral("T['%1'] + 1").arg(pointName(kParameters + i))}};
        rules.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("r%1").arg(i)},
                                 {QStringLiteral("trigger"), QStringLiteral("periodic")},
                                 {QStringLiteral("intervalMs"), 1000},
                                 {QStringLiteral("tabWidgetId"), QStringLiteral("tabs")},
                                 {QStringLiteral("tabIndex"), i % 2},
                                 {QStringLiteral("actions"), QJsonArray{action}}});
    }
    result.logic = QJsonObject{{QStringLiteral("points"), points()}, {QStringLiteral("alarms"), alarms}, {QStringLiteral("rules"), rules}};
    return result;
}

void BM_collectProjectIssues(benchmark::State &state)
{
    const Project generated = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(collectProjectIssues(generated));
    // Counted by one more call after the loop, outside the timing. A changed count tells that the
    // two runs being compared did not produce the same result.
    state.counters["issues"] = double(collectProjectIssues(generated).size());
}
BENCHMARK(BM_collectProjectIssues)->Unit(benchmark::kMillisecond);

void BM_collectAllReferences(benchmark::State &state)
{
    const Project generated = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(collectDataPointReferences(generated, {}));
    // The count likewise comes from an untimed call and shows how much output the measured time
    // paid for.
    state.counters["references"] = double(collectDataPointReferences(generated, {}).size());
}
BENCHMARK(BM_collectAllReferences)->Unit(benchmark::kMillisecond);

} // namespace
