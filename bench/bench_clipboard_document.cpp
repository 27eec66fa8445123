// Pasting copied widgets reads the clipboard document, imports the enumeration tables it carries and
// rebases its asset paths before the project check. Target: those steps over 500 widgets with 50
// frame templates and 20 tables under 50 ms together, and no slower than the project check of the
// same document in pasted mode, which every paste runs as well.
#include "core/document/project.h"
#include "designer/commands/clipboard_document.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

using tmsl::Project;

QJsonObject makeNode(const QString &id, const QString &type, const QJsonObject &properties, int index)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("geometry"),
                        QJsonObject{{QStringLiteral("x"), 10 + (index % 10) * 130}, {QStringLiteral("y"), 10 + (index / 10) * 40},
                                    {QStringLiteral("w"), 120}, {QStringLiteral("h"), 32}}},
                       {QStringLiteral("properties"), properties}};
}

// 50 group boxes of 9 widgets each: combo boxes naming the 20 tables, images and labels.
QJsonObject makeDocument()
{
    QJsonArray widgets;
    int index = 0;
    for (int group = 0; group < 50; ++group) {
        QJsonArray children;
        for (int child = 0; child < 9; ++child, ++index) {
            const QString id = QStringLiteral("w%1").arg(index);
            switch (child % 3) {
            case 0:
                children.append(makeNode(id, QStringLiteral("ComboBox"),
                                         {{QStringLiteral("enumTable"), QStringLiteral("Table %1").arg(index % 20)}}, child));
                break;
            case 1:
                children.append(makeNode(id, QStringLiteral("ImageDisplay"),
                                         {{QStringLiteral("imagePath"), QStringLiteral("img/picture%1.png").arg(index)}}, child));
                break;
            default:
                children.append(makeNode(id, QStringLiteral("Label"), {{QStringLiteral("text"), id}}, child));
            }
        }
        QJsonObject box = makeNode(QStringLiteral("g%1").arg(group), QStringLiteral("GroupBox"),
                                   {{QStringLiteral("title"), QStringLiteral("组 %1").arg(group)}}, group);
        box.insert(QStringLiteral("children"), children);
        widgets.append(box);
    }
    QJsonObject tables;
    for (int table = 0; table < 20; ++table)
        tables.insert(QStringLiteral("Table %1").arg(table), QStringLiteral("0=关;1=开;2=状态 %1").arg(table));
    QJsonObject templates;
    for (int id = 0; id < 50; ++id) {
        templates.insert(QStringLiteral("T%1").arg(id),
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("帧 %1").arg(id)},
                                     {QStringLiteral("parser"), QStringLiteral("line")},
                                     {QStringLiteral("parserConfig"), QJsonObject()}});
    }
    return QJsonObject{{QStringLiteral("version"), Project::formatVersion(widgets, {}, {}, tables)},
                       {QStringLiteral("widgets"), widgets},
                       {QStringLiteral("assetBaseDir"), QStringLiteral("/projects/a")},
                       {QStringLiteral("frameTemplates"), templates},
                       {QStringLiteral("enumTables"), tables}};
}

// Every other table of the target has the same name and different rows, so half arrive renamed.
QJsonObject makeTargetTables()
{
    QJsonObject tables;
    for (int table = 0; table < 20; table += 2)
        tables.insert(QStringLiteral("Table %1").arg(table), QStringLiteral("0=停;1=走"));
    return tables;
}

void BM_PasteSteps(benchmark::State &state)
{
    const QByteArray bytes = QJsonDocument(makeDocument()).toJson(QJsonDocument::Compact);
    const QJsonObject targetTables = makeTargetTables();
    const QDir from(QStringLiteral("/projects/a"));
    const QDir to(QStringLiteral("/projects/b"));
    for (auto _ : state) {
        const std::optional<QJsonObject> document = tmsl::clipboardDocument(bytes, false);
        QJsonObject tables = targetTables;
        QJsonArray widgets = tmsl::importEnumReferences(document->value(QStringLiteral("widgets")).toArray(),
                                                        document->value(QStringLiteral("enumTables")).toObject(), tables);
        widgets = tmsl::rebasedAssets(widgets, from, to);
        benchmark::DoNotOptimize(widgets);
    }
}

// The peer: the project check that a paste runs on the same document.
void BM_FromJsonPasted(benchmark::State &state)
{
    const QJsonObject document = makeDocument();
    QString error;
    Project project;
    if (!Project::fromJson(document, &project, &error, tmsl::DocumentScope::Pasted)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Project::fromJson(document, &project, nullptr, tmsl::DocumentScope::Pasted));
}

BENCHMARK(BM_PasteSteps)->Name("PasteSteps")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromJsonPasted)->Name("FromJsonPasted")->Unit(benchmark::kMillisecond);

} // namespace
