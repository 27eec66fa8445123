// One completion pass of a kit line edit (prefix, candidate rows, popup) on a 10,000-row
// completer model, beside the completer's own setCompletionPrefix alone.
// Goal: at most 50 ms per keystroke.
#include "kit/edit/completer_menu.h"
#include "kit/edit/line_edit.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QStringListModel>

#include <benchmark/benchmark.h>

namespace {

QStringList completerBenchRows()
{
    QStringList rows;
    rows.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        rows.append(QStringLiteral("item %1").arg(i));
    return rows;
}

// Typing "item 1234" one key at a time: 1,111, 111, 11 and 1 candidates.
const QStringList completerBenchPrefixes{QStringLiteral("item 1"), QStringLiteral("item 12"),
                                         QStringLiteral("item 123"), QStringLiteral("item 1234")};

void BM_CompletionPass(benchmark::State &state)
{
    QStringListModel model(completerBenchRows());
    QCompleter completer(&model);
    LumoraQt::LineEdit edit;
    edit.resize(300, 33);
    edit.setCompleter(&completer);
    qsizetype step = 0;
    for (auto _ : state) {
        edit.setText(completerBenchPrefixes.at(step++ % completerBenchPrefixes.size()));
        QMetaObject::invokeMethod(&edit, "showCompleterMenu", Qt::DirectConnection);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (edit.completerMenu())
        edit.completerMenu()->close();
}
BENCHMARK(BM_CompletionPass)->Unit(benchmark::kMillisecond);

// One pass per candidate count: the rows of the popup are the cost that grows.
void BM_CompletionPassRows(benchmark::State &state)
{
    QStringListModel model(completerBenchRows());
    QCompleter completer(&model);
    LumoraQt::LineEdit edit;
    edit.resize(300, 33);
    edit.setCompleter(&completer);
    const QString prefix = completerBenchPrefixes.at(3 - state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (edit.completerMenu())
            edit.completerMenu()->close();
        edit.setText(prefix);
        state.ResumeTiming();
        QMetaObject::invokeMethod(&edit, "showCompleterMenu", Qt::DirectConnection);
    }
    if (edit.completerMenu())
        edit.completerMenu()->close();
}
BENCHMARK(BM_CompletionPassRows)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_SetCompletionPrefixFloor(benchmark::State &state)
{
    QStringListModel model(completerBenchRows());
    QCompleter completer(&model);
    qsizetype step = 0;
    for (auto _ : state) {
        completer.setCompletionPrefix(completerBenchPrefixes.at(step++ % completerBenchPrefixes.size()));
        benchmark::DoNotOptimize(completer.completionModel()->rowCount());
    }
}
BENCHMARK(BM_SetCompletionPrefixFloor)->Unit(benchmark::kMillisecond);

} // namespace
