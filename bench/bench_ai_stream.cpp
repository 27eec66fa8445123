// A streamed chat answer of N events (about 60 bytes each) from the loopback fake server, read by the
// chat client until it finishes; 10,000 and 20,000 events in the same run, so the ratio shows
// whether the stream buffer is consumed in linear time (removing each line from the front of the
// buffer is quadratic).
#include "designer/ai/ai_service.h"
#include "tests/support/fake_http_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTimer>

using namespace tmsl;

namespace {

QByteArray transcriptOf(int events)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(events) * 60);
    for (int event = 0; event < events; ++event)
        bytes += "data: {\"choices\":[{\"delta\":{\"content\":\"word" + QByteArray::number(event % 10) + " \"}}]}\n\n";
    return bytes + "data: [DONE]\n\n";
}

// Target: at most 150 ms for 10,000 events, and 20,000 at most 2.3 times that.
void aiStream(benchmark::State &state)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const int events = int(state.range(0));
    test::FakeHttpServer server;
    server.route("/v1/chat/completions", test::HttpAnswer::stream({{transcriptOf(events), 0}}));
    AiConfig config;
    config.provider = QStringLiteral("ollama");
    config.baseUrl = server.baseUrl();
    AiService service;
    qsizetype chunks = 0;
    bool done = false;
    QObject::connect(&service, &AiService::chunkReceived, [&chunks] { ++chunks; });
    QObject::connect(&service, &AiService::finished, [&done] { done = true; });
    QObject::connect(&service, &AiService::failed, [&done](const QString &error) {
        done = true;
        qWarning("%s", qPrintable(error));
    });
    for (auto _ : state) {
        chunks = 0;
        done = false;
        service.sendChat(config, {{QStringLiteral("user"), QStringLiteral("hi"), {}}});
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (chunks != events)
            state.SkipWithError("the stream was not read whole");
    }
    state.counters["events/s"] = benchmark::Counter(double(events), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(aiStream)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
