// The built-in PDF text reader of AI attachments over a 20 MiB document of 2,000 compressed content
// streams, next to plain zlib inflation of the same streams. Targets: at most 3x the inflation
// alone, and at most 64 MB of peak memory growth.
#include "bench/bench_memory.h"
#include "designer/ai/pdf_text.h"

#include <QList>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <zlib.h>


namespace {

using tmsl::bench::currentRssKb;
using tmsl::bench::peakRssKb;

constexpr int kStreams = 2000;
constexpr qsizetype kDocumentSize = qsizetype(20) << 20;

// Page content as drawing programs write it: mostly path operators with numbers that compress
// poorly, and one short string shown per stream, so every stream is read and none is skipped.
QByteArray pageContent(QRandomGenerator &random, int page, qsizetype size)
{
    QByteArray content = "q 1 0 0 1 0 0 cm\n";
    while (content.size() < size) {
        content += QByteArray::number(random.bounded(100000) / 100.0, 'f', 2) + ' '
                   + QByteArray::number(random.bounded(100000) / 100.0, 'f', 2) + (random.bounded(2) ? " l\n" : " m\n");
    }
    return content + "BT /F1 9 Tf 72 720 Td (page " + QByteArray::number(page) + ") Tj ET\nQ\n";
}

struct Document {
    QByteArray pdf;
    QList<QByteArray> streams; // the zlib bodies
    qsizetype inflatedSize = 0;
};

const Document &document()
{
    static const Document built = [] {
        Document result;
        QRandomGenerator random(11);
        result.pdf = "%PDF-1.4\n";
        const qsizetype perStream = kDocumentSize / kStreams;
        for (int page = 0; page < kStreams; ++page) {
            // About 2.2 : 1 for these numbers, so each body comes near its share of 20 MiB.
            const QByteArray content = pageContent(random, page, perStream * 22 / 10);
            const QByteArray body = qCompress(content, 6).sliced(4);
            result.inflatedSize += content.size();
            result.streams.append(body);
            result.pdf += QByteArray::number(page + 1) + " 0 obj\n<< /Length " + QByteArray::number(body.size())
                          + " /Filter /FlateDecode >>\nstream\n" + body + "\nendstream\nendobj\n";
        }
        result.pdf += "%%EOF\n";
        return result;
    }();
    return built;
}

// Runs first: the peak of a process only rises, so a later benchmark could not show its growth.
void builtInReader(benchmark::State &state)
{
    const Document &doc = document();
    // From what is resident now, so an earlier benchmark's peak does not hide this one's growth.
    const long before = currentRssKb();
    for (auto _ : state) {
        const QString text = tmsl::pdftext::textOfContentStreams(doc.pdf);
        if (!text.startsWith(QLatin1String("page 0\npage 1\n"))) {
            state.SkipWithError("text not found");
            return;
        }
        benchmark::DoNotOptimize(text);
    }
    static const long firstGrowthKb = peakRssKb() - before;
    state.SetBytesProcessed(state.iterations() * doc.inflatedSize);
    state.counters["pdf_MB"] = double(doc.pdf.size()) / 1e6;
    state.counters["peak_growth_MB"] = double(firstGrowthKb) / 1e3;
}
BENCHMARK(builtInReader)->Unit(benchmark::kMillisecond);

// The floor: every stream inflated by zlib into one reused buffer, nothing else.
void zlibInflateFloor(benchmark::State &state)
{
    const Document &doc = document();
    QByteArray out(tmsl::pdftext::kStreamInflateLimit, Qt::Uninitialized);
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QByteArray &body : doc.streams) {
            uLongf size = uLongf(out.size());
            if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(body.constData()),
                           uLong(body.size())) != Z_OK) {
                state.SkipWithError("zlib inflate failed");
                return;
            }
            total += qsizetype(size);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * doc.inflatedSize);
}
BENCHMARK(zlibInflateFloor)->Unit(benchmark::kMillisecond);

} // namespace
