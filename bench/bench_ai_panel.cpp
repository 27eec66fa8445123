// The assistant panel's reply label under a streamed answer: 2,000 pieces of 10 characters, each
// re-setting the whole text, beside setting the same final text once on the same label.
#include "designer/ai/ai_assistant_panel.h"
#include "designer/ai/secret_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

using namespace tmsl;

namespace {

constexpr int kPieces = 2000;

// A panel whose request goes to a closed loopback port; the pieces are handed to it before the
// event loop ever runs, so the bubble stays open.
struct PanelGround {
    PanelGround()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("TamselBench"));
        QCoreApplication::setApplicationName(QStringLiteral("bench_ai_panel"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        // Never the desktop's keyring.
        installSecretStore(std::make_unique<MemorySecretStore>());
        QSettings settings;
        settings.setValue(QStringLiteral("ai/provider"), QStringLiteral("ollama"));
        settings.setValue(QStringLiteral("ai/ollama/baseUrl"), QStringLiteral("http://127.0.0.1:9/v1"));
        panel.resize(380, 640);
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        QApplication::processEvents();
    }
    QLabel *reply() const { return panel.findChildren<QLabel *>(QStringLiteral("aiReplyLabel")).value(0); }

    QTemporaryDir folder;
    AiAssistantPanel panel;
};

const QString kPiece = QStringLiteral("0123456789");

void BM_StreamedReply(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto ground = std::make_unique<PanelGround>();
        ground->panel.sendPrompt(QStringLiteral("q"));
        state.ResumeTiming();
        for (int i = 0; i < kPieces; ++i)
            Q_EMIT ground->panel.aiService()->chunkReceived(kPiece);
        ground->reply()->repaint();
        state.PauseTiming();
        if (ground->reply()->text().size() != kPieces * kPiece.size())
            state.SkipWithError("the reply label did not follow the stream");
        ground->panel.aiService()->abort();
        ground.reset();
        state.ResumeTiming();
    }
}

void BM_FinalTextOnce(benchmark::State &state)
{
    const QString text = kPiece.repeated(kPieces);
    for (auto _ : state) {
        state.PauseTiming();
        auto ground = std::make_unique<PanelGround>();
        ground->panel.sendPrompt(QStringLiteral("q"));
        state.ResumeTiming();
        ground->reply()->setText(text);
        ground->reply()->repaint();
        state.PauseTiming();
        ground->panel.aiService()->abort();
        ground.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_StreamedReply)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FinalTextOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
