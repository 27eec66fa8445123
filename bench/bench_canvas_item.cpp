// Canvas items offscreen, with live hosted widgets. Goals: a 1,000-node tree (20 containers) loads
// within a second and at most 1.5 times the bare widget loop beside it (the same 1,000 nodes built
// by createHmiWidget alone); one resize step of a flex layout of 100 children (the size and the
// arrangement) fits in a 60 Hz frame.
#include "designer/canvas/canvas_item.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "widgets/widget_factory.h"

#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace tmsl;

// The root and 19 containers inside it, 50 widgets in each and 30 more in the root: 1,000 nodes.
constexpr int kInnerContainers = 19;
constexpr int kChildrenPerContainer = 50;
constexpr int kRootWidgets = 30;
// 19 * 51 is 969, and the root and its 30 widgets bring it to 1,000.
constexpr int kNodes = 1 + kInnerContainers * (1 + kChildrenPerContainer) + kRootWidgets;
// Changing one constant alone stops the build, because the goals are set for 1,000 nodes.
static_assert(kNodes == 1000);

void ensureFactory()
{
    // The comma expression installs the factory on the first call and yields true for the static,
    // so later calls do nothing. A benchmark calls this before it creates widgets.
    static const bool installed = (installHmiWidgetFactory(), true);
    Q_UNUSED(installed);
}

const QStringList &childTypes()
{
    static const QStringList types = {QStringLiteral("PushButton"), QStringLiteral("Label"),
                                      QStringLiteral("LineEdit"), QStringLiteral("SpinBox"),
                                      QStringLiteral("ToggleSwitch"), QStringLiteral("Slider")};
    return types;
}

// The id joins type and index, as in Slider_5, so callers must pass a fresh index to keep ids
// unique within a tree.
QJsonObject node(const QString &type, int index, int x, int y, int w, int h)
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("%1_%2").arg(type).arg(index)},
        {QStringLiteral("type"), type},
        {QStringLiteral("geometry"), QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}}},
        {QStringLiteral("properties"), QJsonObject()},
    };
}

// Free cards and flex layouts, each child a live basic widget.
QJsonObject thousandNodeTree()
{
    QJsonArray rootChildren;
    int index = 0;
    for (int c = 0; c < kInnerContainers; ++c) {
        const QString type = c % 2 ? QStringLiteral("FlexLayout") : QStringLiteral("CardContainer");
        // Five containers to a row: c = 7 is a FlexLayout at x 840, y 620. The steps of 420 and
        // 620 leave 20 units between the 400 by 600 boxes.
        QJsonObject container = node(type, index++, (c % 5) * 420, (c / 5) * 620, 400, 600);
        QJsonArray children;
        for (int i = 0; i < kChildrenPerContainer; ++i) {
            const QString childType = childTypes().at(i % childTypes().size());
            children.append(node(childType, index++, 8 + (i % 3) * 130, 8 + (i / 3) * 36, 120, 32));
        }
        container.insert(QStringLiteral("children"), children);
        rootChildren.append(container);
    }
    // This row starts below the containers, whose fourth row ends at 3 * 620 + 600 = 2460.
    for (int i = 0; i < kRootWidgets; ++i)
        rootChildren.append(node(childTypes().at(i % childTypes().size()), index++, 10 + i * 30, 2500, 120, 32));
    // The 999 nodes before it used indexes 0 to 998, so the root becomes CardContainer_999.
    QJsonObject root = node(QStringLiteral("CardContainer"), index, 0, 0, 2200, 2600);
    root.insert(QStringLiteral("children"), rootChildren);
    return root;
}

void collect(const QJsonObject &tree, std::vector<QJsonObject> &nodes)
{
    // Parent first, then its subtree. A node without children yields an empty array, which ends
    // the recursion. A stored parent still holds its children, but the bare loop reads just type
    // and properties.
    nodes.push_back(tree);
    for (const QJsonValue &child : tree.value(QStringLiteral("children")).toArray())
        collect(child.toObject(), nodes);
}

void BM_FromJsonTree(benchmark::State &state)
{
    ensureFactory();
    const QJsonObject tree = thousandNodeTree();
    for (auto _ : state) {
        std::unique_ptr<CanvasItem> item(CanvasItem::fromJson(tree, QString()));
        benchmark::DoNotOptimize(item.get());
        state.PauseTiming();
        // Destroyed while the clock is stopped; left to the end of the scope, the teardown would
        // count as loading.
        item.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = kNodes;
}
BENCHMARK(BM_FromJsonTree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareCreateLoop(benchmark::State &state)
{
    ensureFactory();
    std::vector<QJsonObject> nodes;
    collect(thousandNodeTree(), nodes);
    for (auto _ : state) {
        std::vector<std::unique_ptr<HmiWidget>> widgets;
        // One allocation up front, so the vector does not regrow while the widgets are being
        // timed.
        widgets.reserve(nodes.size());
        for (const QJsonObject &each : nodes) {
            widgets.emplace_back(createHmiWidget(each.value(QStringLiteral("type")).toString(),
                                                 each.value(QStringLiteral("properties")).toObject(), nullptr,
                                                 QString()));
        }
        benchmark::DoNotOptimize(widgets.data());
        state.PauseTiming();
        widgets.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareCreateLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FlexResizeStep(benchmark::State &state)
{
    ensureFactory();
    QJsonObject flex = node(QStringLiteral("FlexLayout"), 0, 0, 0, 800, 600);
    QJsonArray children;
    for (int i = 0; i < 100; ++i)
        children.append(node(childTypes().at(i % childTypes().size()), i + 1, 0, 0, 60 + (i % 4) * 20, 32));
    flex.insert(QStringLiteral("children"), children);
    QGraphicsScene scene;
    CanvasItem *item = CanvasItem::fromJson(flex, QString());
    // The scene owns the item once it is added, so nothing here deletes it.
    scene.addItem(item);
    // Runs 810, 820 and on to 900, then drops to 700 and climbs again, so each step changes the
    // width and no call repeats the size before it.
    qreal width = 800;
    for (auto _ : state) {
        // A mouse-move step of the right handle: one grid step wider or narrower.
        width = width >= 900 ? 700 : width + 10;
        item->setSize(QSizeF(width, 600), true);
    }
}
BENCHMARK(BM_FlexResizeStep)->Unit(benchmark::kMillisecond);

} // namespace
