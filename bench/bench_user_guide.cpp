// Loading each user guide into its browser (goal: at most 200 ms a guide), beside the bare
// Markdown parse of the same text, which the heading anchor pass and the set-up add to (goal: at
// most 1.5 times the bare parse).
#include "widgets/user_guide.h"

#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

const char *guideFile(int index)
{
    return index == 0 ? "guide.zh.md" : "guide.en.md";
}

void BM_LoadUserGuide(benchmark::State &state)
{
    QTextBrowser browser;
    const QString fileName = QString::fromLatin1(guideFile(int(state.range(0))));
    for (auto _ : state)
        tmsl::loadUserGuide(&browser, fileName);
    state.SetLabel(guideFile(int(state.range(0))));
}
BENCHMARK(BM_LoadUserGuide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareMarkdown(benchmark::State &state)
{
    QFile file(QStringLiteral(":/tamsel/help/") + QString::fromLatin1(guideFile(int(state.range(0)))));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("guide resource missing");
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    QTextBrowser browser;
    for (auto _ : state)
        browser.document()->setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    state.SetLabel(guideFile(int(state.range(0))));
}
BENCHMARK(BM_BareMarkdown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
