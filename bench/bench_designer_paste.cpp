// A paste on the shown design page through the clipboard: 500 widgets naming 20 enumeration tables
// and 10 frame templates onto a 1,000-widget canvas whose tables and templates half clash, until the
// event loop has settled.
// Goals: within 300 ms, at most 4 times the project check in pasted mode of the same document
// beside it, which every paste runs as one of its steps, and at most 3 times the least plain Qt
// needs for the same paste: the clipboard's bytes parsed by QJsonDocument and each node made as the
// plain Qt class it stands for (QComboBox, QLabel, a QFrame for a card) in a QGraphicsProxyWidget of
// a scene that holds the 1,000 widgets already, shown in a view until the event loop has settled.
#include "core/document/project.h"
#include "designer/canvas/design_scene.h"
#include "designer/commands/clipboard_document.h"
#include "studio/designer_page.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

#include <memory>

#include <benchmark/benchmark.h>

#include "project_fixture.h"

namespace {

using namespace tmsl;

void ensurePasteFactory()
{
    static const bool installed = (installHmiWidgetFactory(), true);
    Q_UNUSED(installed);
}

QJsonObject pastedNode(int index)
{
    QJsonObject node{{QStringLiteral("id"), QStringLiteral("p%1").arg(index)},
                     {QStringLiteral("geometry"), bench::geometry(index)}};
    if (index % 50 == 0) {
        node.insert(QStringLiteral("type"), QStringLiteral("TcpConfigCard"));
        node.insert(QStringLiteral("properties"),
                    QJsonObject{{QStringLiteral("receiveFrameTemplateId"), QStringLiteral("T%1").arg(index / 50)}});
    } else if (index % 2 == 0) {
        node.insert(QStringLiteral("type"), QStringLiteral("ComboBox"));
        node.insert(QStringLiteral("properties"),
                    QJsonObject{{QStringLiteral("enumTable"), QStringLiteral("Table %1").arg(index % 20)}});
    } else {
        node.insert(QStringLiteral("type"), QStringLiteral("Label"));
        node.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("text"), QStringLiteral("标签 %1").arg(index)}});
    }
    return node;
}

QJsonObject pastedDocument()
{
    QJsonArray widgets;
    for (int index = 0; index < 500; ++index)
        widgets.append(pastedNode(index));
    QJsonObject tables;
    for (int table = 0; table < 20; ++table)
        tables.insert(QStringLiteral("Table %1").arg(table), QStringLiteral("0=关;1=开;2=状态 %1").arg(table));
    QJsonObject templates;
    for (int id = 0; id < 10; ++id)
        templates.insert(QStringLiteral("T%1").arg(id), bench::makeHexFrameTemplate(id));
    return QJsonObject{{QStringLiteral("version"), Project::formatVersion(widgets, {}, {}, tables)},
                       {QStringLiteral("widgets"), widgets},
                       {QStringLiteral("assetBaseDir"), QStringLiteral("/projects/a")},
                       {QStringLiteral("frameTemplates"), templates},
                       {QStringLiteral("enumTables"), tables}};
}

// 1,000 widgets; every other table and template of the document is held here with other content.
Project targetProject()
{
    Project project;
    const QJsonArray all = bench::makeWidgets();
    for (qsizetype index = 0; index < 1000; ++index)
        project.widgets.append(all.at(index));
    for (int table = 0; table < 20; table += 2)
        project.enumTables.insert(QStringLiteral("Table %1").arg(table), QStringLiteral("0=停;1=走"));
    for (int id = 0; id < 10; id += 2)
        project.frameTemplates.insert(QStringLiteral("T%1").arg(id), bench::makeHexFrameTemplate(id + 100));
    return project;
}

void BM_PagePaste(benchmark::State &state)
{
    ensurePasteFactory();
    const QByteArray bytes = QJsonDocument(pastedDocument()).toJson(QJsonDocument::Compact);
    const Project target = targetProject();
    // Shown (off screen), as a user pastes: a hidden page builds its widgets only when painted.
    DesignerPage page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1440, 900);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        page.load(target);
        QApplication::processEvents();
        auto *data = new QMimeData;
        data->setData(QLatin1String(kWidgetsMimeType), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        state.ResumeTiming();
        page.paste();
        QApplication::processEvents();
    }
    state.counters["items"] = double(page.designScene()->allItems().size());
}
BENCHMARK(BM_PagePaste)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the project check of the same document that the paste runs.
void BM_FromJsonPasted(benchmark::State &state)
{
    const QJsonObject document = pastedDocument();
    Project fragment;
    QString error;
    if (!Project::fromJson(document, &fragment, &error, DocumentScope::Pasted)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Project::fromJson(document, &fragment, nullptr, DocumentScope::Pasted));
}
BENCHMARK(BM_FromJsonPasted)->Unit(benchmark::kMillisecond);

// The floor: the same bytes parsed and each node built as a plain Qt widget on a plain scene, shown
// in a view of the page's size until the event loop has settled, as the page paints what it pastes.
void BM_PlainPasteFloor(benchmark::State &state)
{
    const QByteArray bytes = QJsonDocument(pastedDocument()).toJson(QJsonDocument::Compact);
    const QString comboType = QStringLiteral("ComboBox");
    const QString labelType = QStringLiteral("Label");
    QGraphicsView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1440, 900);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<QGraphicsScene>();
        for (int index = 0; index < 1000; ++index)
            scene->addWidget(new QLabel(QStringLiteral("w%1").arg(index)))->setPos(index % 40 * 30, index / 40 * 30);
        view.setScene(scene.get());
        QApplication::processEvents();
        state.ResumeTiming();
        const QJsonArray widgets = QJsonDocument::fromJson(bytes).object().value(QLatin1String("widgets")).toArray();
        for (const QJsonValue &value : widgets) {
            const QJsonObject node = value.toObject();
            const QString type = node.value(QLatin1String("type")).toString();
            const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
            QWidget *widget = nullptr;
            if (type == comboType) {
                auto *combo = new QComboBox;
                combo->addItems({QStringLiteral("关"), QStringLiteral("开"), properties.value(QLatin1String("enumTable")).toString()});
                widget = combo;
            } else if (type == labelType) {
                widget = new QLabel(properties.value(QLatin1String("text")).toString());
            } else {
                widget = new QFrame;
            }
            const QJsonObject geometry = node.value(QLatin1String("geometry")).toObject();
            widget->resize(geometry.value(QLatin1String("w")).toInt(), geometry.value(QLatin1String("h")).toInt());
            QGraphicsProxyWidget *proxy = scene->addWidget(widget);
            proxy->setPos(geometry.value(QLatin1String("x")).toInt(), geometry.value(QLatin1String("y")).toInt());
        }
        QApplication::processEvents();
        benchmark::DoNotOptimize(scene->items().size());
        state.PauseTiming();
        view.setScene(nullptr);
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainPasteFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
