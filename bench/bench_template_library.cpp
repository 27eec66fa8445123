// Pasting widgets that bring 50 frame templates into a project of 500: the merge, the id rewrite
// and the review of the pasted widgets' references. Target: the whole import over the 2,000-widget
// project under 50 ms (a paste should feel immediate), and at most 5× the id rewrite alone over
// the same widgets.
#include "bench/project_fixture.h"
#include "core/document/project.h"
#include "designer/frames/template_merge.h"

#include <benchmark/benchmark.h>

namespace {

using tmsl::Project;

QJsonObject benchTemplate(const QString &name, int header)
{
    const QString bytes = QStringLiteral("%1%2").arg(header / 256 + 1, 2, 16, QLatin1Char('0')).arg(header % 256, 2, 16, QLatin1Char('0'));
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("parser"), QStringLiteral("hex")},
                       {QStringLiteral("parserConfig"),
                        QJsonObject{{QStringLiteral("header"), bytes},
                                    {QStringLiteral("fields"),
                                     QJsonArray{QJsonArray{QStringLiteral("temp"), 0, 2, QStringLiteral("uint16")},
                                                QJsonArray{QStringLiteral("rpm"), 2, 2, QStringLiteral("uint16")}}}}}};
}

// The library holds T0..T499; the clipboard's T0..T49 differ from them, so every pasted id moves.
QJsonObject benchLibrary()
{
    QJsonObject library;
    for (int index = 0; index < 500; ++index)
        library.insert(QStringLiteral("T%1").arg(index), benchTemplate(QStringLiteral("库模板 %1").arg(index), index));
    return library;
}

// The 2,000-widget project with its 20 cards receiving through the 50 pasted templates (the TCP
// cards as groups of two) and its widgets sending through them.
Project benchPasted()
{
    QJsonArray widgets = bench::makeWidgets();
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        QJsonObject widget = widgets.at(index).toObject();
        QJsonObject properties = widget.value(QStringLiteral("properties")).toObject();
        const QString type = widget.value(QStringLiteral("type")).toString();
        if (type == QStringLiteral("SerialConfigCard"))
            properties.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("T%1").arg(index % 50));
        else if (type == QStringLiteral("TcpConfigCard"))
            properties.insert(QStringLiteral("receiveFrameTemplateIds"),
                              QJsonArray{QStringLiteral("T%1").arg(index % 50), QStringLiteral("T%1").arg((index + 1) % 50)});
        else
            properties.insert(QStringLiteral("sendFrameTemplateId"), QStringLiteral("T%1").arg(index % 50));
        widget.insert(QStringLiteral("properties"), properties);
        widgets.replace(index, widget);
    }
    Project pasted;
    pasted.widgets = widgets;
    pasted.logic = bench::makeLogic();
    for (int index = 0; index < 50; ++index)
        pasted.frameTemplates.insert(QStringLiteral("T%1").arg(index),
                                     benchTemplate(QStringLiteral("剪贴板模板 %1").arg(index), 1000 + index));
    return pasted;
}

void BM_ImportClipboardTemplates(benchmark::State &state)
{
    const QJsonObject library = benchLibrary();
    const Project pasted = benchPasted();
    for (auto _ : state) {
        Project copy = pasted;
        const QJsonObject merged = tmsl::importClipboardFrameTemplates(copy, library);
        benchmark::DoNotOptimize(merged);
        benchmark::DoNotOptimize(copy.widgets);
    }
}
BENCHMARK(BM_ImportClipboardTemplates)->Unit(benchmark::kMillisecond);

void BM_RemapAlone(benchmark::State &state)
{
    const Project pasted = benchPasted();
    QHash<QString, QString> idMap;
    for (int index = 0; index < 50; ++index)
        idMap.insert(QStringLiteral("T%1").arg(index), QStringLiteral("00000000-0000-0000-0000-%1").arg(index, 12, 10, QLatin1Char('0')));
    for (auto _ : state) {
        QJsonArray widgets = pasted.widgets;
        tmsl::remapClipboardTemplates(widgets, idMap);
        benchmark::DoNotOptimize(widgets);
    }
}
BENCHMARK(BM_RemapAlone)->Unit(benchmark::kMillisecond);

} // namespace
