// Staging a CAN signal edit on a large project: 1,000 widgets (100 charts of 8 curves, 50 CAN
// sends, the rest bound displays) and 200 inline signals of which 20 are renamed. Goals: at most
// 50 ms, and at most 5 times building the old and new signal sets and matching their keys (the
// work every staging must do before it looks at a single reference).
#include "core/can/can_signal.h"
#include "core/can/can_signal_set.h"
#include "designer/can/project_can_signals.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSignals = 200;
constexpr int kRenamed = 20;

// Ten signals of one byte on each of twenty identifiers.
QString stagingSignals(bool renamed)
{
    QStringList lines;
    for (int i = 0; i < kSignals; ++i) {
        const QString name = renamed && i < kRenamed ? QStringLiteral("renamed%1").arg(i) : QStringLiteral("sig%1").arg(i);
        // Signal 13 becomes "101 sig13 : 40|8@1+": 13 / 10 adds 1 to 0x100, and 13 % 8 gives start
        // bit 5 * 8. Renaming changes the name alone; identifier and layout stay equal in both
        // texts.
        lines << QStringLiteral("%1 %2 : %3|8@1+ (1,0) [0|255] \"\"")
                     .arg(QString::number(0x100 + i / 10, 16), name, QString::number((i % 8) * 8));
    }
    return lines.join(u'\n');
}

// Repeats the identifier and name formulas of stagingSignals; change both together, or the keys in
// the project and the edit stop naming signals that the texts declare.
QString stagingKey(int i, bool renamed)
{
    const QString name = renamed && i < kRenamed ? QStringLiteral("renamed%1").arg(i) : QStringLiteral("sig%1").arg(i);
    return inlineSignalKey(tmsl::CanId{quint32(0x100 + i / 10), false}, name);
}

tmsl::Project stagingProject()
{
    tmsl::Project project;
    project.widgets.append(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("CanConfigCard")},
        {QStringLiteral("id"), QStringLiteral("can1")},
        {QStringLiteral("properties"), QJsonObject{{QStringLiteral("canSignals"), stagingSignals(false)}}}});
    // w 0 to 99 are charts, 100 to 149 sends and 150 to 998 displays; with the card above that
    // makes 1,000.
    for (int w = 0; w < 999; ++w) {
        QJsonObject properties;
        QJsonObject node{{QStringLiteral("id"), QStringLiteral("w%1").arg(w)}};
        if (w < 100) {
            node.insert(QStringLiteral("type"), QStringLiteral("RealtimeChart"));
            properties.insert(QStringLiteral("curveCount"), 8);
            // The 800 curves pass through the 200 signals four times, chart 25 starting at signal
            // 0 again, so 80 curves name a renamed signal.
            for (int c = 0; c < 8; ++c)
                properties.insert(QStringLiteral("_curve_%1_key").arg(c), stagingKey((w * 8 + c) % kSignals, false));
        } else if (w < 150) {
            node.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
            properties.insert(QStringLiteral("commandMode"), QStringLiteral("CAN"));
            properties.insert(QStringLiteral("canId"), QStringLiteral("100"));
            properties.insert(QStringLiteral("commandTargetId"), QStringLiteral("can1"));
            // All three signals lie on identifier 100 and below kRenamed, so the edit concerns
            // each send.
            properties.insert(QStringLiteral("commandTemplate"), QStringLiteral("sig0=1;sig1=2;sig5=3"));
        } else {
            node.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
            node.insert(QStringLiteral("binding"),
                        QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                    {QStringLiteral("key"), stagingKey(w % kSignals, false)},
                                    {QStringLiteral("sourceCardId"), QStringLiteral("can1")}});
        }
        // Must follow the branches: the node stores a copy, which later inserts into properties
        // would not reach.
        node.insert(QStringLiteral("properties"), properties);
        project.widgets.append(node);
    }
    return project;
}

tmsl::CanSignalEdit stagingEdit()
{
    tmsl::CanSignalEdit edit{stagingSignals(true), {}};
    // Just the renamed signals get an entry, such as sig3 to renamed3 on 0x100; the other 180 keep
    // their keys.
    for (int i = 0; i < kRenamed; ++i)
        edit.keyChanges.insert(stagingKey(i, false), stagingKey(i, true));
    return edit;
}

void BM_StageEdit(benchmark::State &state)
{
    const tmsl::Project project = stagingProject();
    const tmsl::CanSignalEdit edit = stagingEdit();
    for (auto _ : state) {
        // A fresh copy, made inside the timed part, keeps what staging does to its project out of
        // the next iteration.
        tmsl::Project copy = project;
        const QList<tmsl::ReferenceRow> rows = tmsl::stageCanSignalEdit(copy, QStringLiteral("can1"), edit);
        // Charts, sends and displays all name renamed signals, so no rows would mean that the
        // fixture's keys no longer fit and the time proves nothing.
        if (rows.isEmpty()) {
            state.SkipWithError("the renamed signals affected nothing");
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
}

// Both sets built, both texts parsed and the old keys looked up among the new ones.
void BM_BuildAndMatchFloor(benchmark::State &state)
{
    const QString oldText = stagingSignals(false);
    const tmsl::CanSignalEdit edit = stagingEdit();
    for (auto _ : state) {
        const auto oldSet = tmsl::CanSignalSet::build(nullptr, oldText);
        const auto newSet = tmsl::CanSignalSet::build(nullptr, edit.inlineSignals);
        const auto oldList = tmsl::parseInlineSignals(oldText);
        const auto newList = tmsl::parseInlineSignals(edit.inlineSignals);
        QSet<QString> newKeys;
        for (const tmsl::InlineSignal &signal : *newList)
            newKeys.insert(inlineSignalKey(signal.id, signal.signal.name));
        int matched = 0;
        for (const tmsl::InlineSignal &signal : *oldList) {
            const QString key = inlineSignalKey(signal.id, signal.signal.name);
            // A key without an entry stands for itself: sig50 is looked up unchanged, sig3 as
            // renamed3.
            matched += newKeys.contains(edit.keyChanges.value(key, key));
        }
        benchmark::DoNotOptimize(matched);
        // Nothing else reads the sets, so without this the optimizer could drop work the floor
        // must include.
        benchmark::DoNotOptimize(oldSet);
        benchmark::DoNotOptimize(newSet);
    }
}

} // namespace

BENCHMARK(BM_StageEdit)->Name("stageEdit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndMatchFloor)->Name("buildAndMatchFloor")->Unit(benchmark::kMillisecond);
