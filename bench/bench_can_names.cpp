// The property form lists the CAN names of a route on every refresh of a CAN send, so the names
// of two cards sharing one DBC file must come from the DBC cache: at most 5 ms warm. The cold run
// beside it parses the file on every call, to show what the cache saves.
#include "designer/properties/property_rows.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 50 messages of 10 signals each.
QString fiveHundredSignalDbc()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QByteArray text = "VERSION \"\"\n\nBU_: ECU\n\n";
        for (int m = 0; m < 50; ++m) {
            text += "BO_ " + QByteArray::number(0x100 + m) + " Msg" + QByteArray::number(m) + ": 8 ECU\n";
            for (int s = 0; s < 10; ++s)
                text += " SG_ Sig" + QByteArray::number(s) + " : " + QByteArray::number(s * 6)
                    + "|6@1+ (0.5,0) [0|31.5] \"V\" ECU\n";
            text += '\n';
        }
        const QString file = dir.filePath(QStringLiteral("names.dbc"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text);
        return file;
    }();
    return path;
}

QJsonArray twoCardsSharing(const QString &dbc)
{
    QJsonArray widgets;
    for (int card = 0; card < 2; ++card) {
        widgets.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("CanConfigCard")},
                                   {QStringLiteral("id"), QStringLiteral("can%1").arg(card)},
                                   {QStringLiteral("properties"), QJsonObject{{QStringLiteral("dbcFile"), dbc}}}});
    }
    return widgets;
}

void BM_WarmCanNames(benchmark::State &state)
{
    const QJsonArray widgets = twoCardsSharing(fiveHundredSignalDbc());
    const tmsl::CanNames first = tmsl::canNames(nullptr, widgets, tmsl::DataRoute());
    if (first.sources.size() != 2 || !first.sources[0].signalSet || first.messageNames.size() != 50) {
        state.SkipWithError("the DBC file does not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::canNames(nullptr, widgets, tmsl::DataRoute()));
}

// A new modification time before every call: the cache reads the file again each time.
void BM_ColdCanNames(benchmark::State &state)
{
    const QString path = fiveHundredSignalDbc();
    const QJsonArray widgets = twoCardsSharing(path);
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(base.addSecs(++round % 2), QFileDevice::FileModificationTime);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(tmsl::canNames(nullptr, widgets, tmsl::DataRoute()));
    }
}

BENCHMARK(BM_WarmCanNames)->Name("warmCanNames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdCanNames)->Name("coldCanNames")->Unit(benchmark::kMillisecond);

} // namespace
