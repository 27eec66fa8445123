// One keystroke in the CAN signal dialog's search on a 2,000-message DBC file: filtering the
// messages, refilling the message box and the signal table. Goals: at most 30 ms, and at most 3
// times a plain loop that tests every message label and signal name with the same
// case-insensitive contains (the rest is filling the box and the table).
#include "bench/dbc_fixture.h"
#include "designer/can/can_signal_editor.h"
#include "designer/can/can_signal_editor_p.h"
#include "designer/can/can_sources.h"

#include <QJsonObject>
#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

// Two queries that both list every message, so each keystroke refills everything.
const QString kQueries[] = {QStringLiteral("s1"), QStringLiteral("S15")};

void BM_SearchKeystroke(benchmark::State &state)
{
    const tmsl::CanSignalSource source{QStringLiteral("can1"), QString(),
                                       QJsonObject{{QStringLiteral("dbcFile"), bench::generatedDbcPath()}}, QString()};
    tmsl::CanSignalDialog dialog(nullptr, {source}, tmsl::DataRoute(), QString(), false, nullptr);
    auto *search = dialog.findChild<QLineEdit *>(QStringLiteral("canSignalSearch"));
    if (!search || dialog.rows().isEmpty()) {
        state.SkipWithError("the dialog did not load the generated DBC file");
        return;
    }
    int round = 0;
    for (auto _ : state)
        search->setText(kQueries[++round % 2]);
}

// Every label and every signal name tested with the same contains, nothing filled.
void BM_ContainsFloor(benchmark::State &state)
{
    const tmsl::CanDatabasePtr database = tmsl::designerCanDatabase(nullptr, bench::generatedDbcPath());
    if (!database) {
        state.SkipWithError("the generated DBC file does not load");
        return;
    }
    QStringList labels;
    for (const tmsl::CanMessageDef &message : database->messages)
        labels << QStringLiteral("%1 · %2").arg(tmsl::Can::idText(message.id.value, message.id.extended), message.name);
    int round = 0;
    for (auto _ : state) {
        const QString &query = kQueries[++round % 2];
        int hits = 0;
        for (qsizetype m = 0; m < labels.size(); ++m) {
            hits += labels.at(m).contains(query, Qt::CaseInsensitive);
            for (const tmsl::CanSignalDef &def : database->messages.at(m).signalDefs)
                hits += def.name.contains(query, Qt::CaseInsensitive);
        }
        benchmark::DoNotOptimize(hits);
    }
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->Name("searchKeystroke")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsFloor)->Name("containsFloor")->Unit(benchmark::kMillisecond);
