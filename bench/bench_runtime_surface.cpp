// Start and stop of a run on the runtime surface, offscreen: a live build of 500 widgets (300 of
// them with a key-value binding, 20 containers with two pages each), then clear with nothing
// pending. Targets: build and attach at most 300 ms, clear at most 50 ms, and the build at most
// twice the floor beside it: the bare factory loop that creates, places and shows the same 500
// widgets without context, registry or bindings.
#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

// The tree totals 1 card + 20 containers + 20 × 10 children + 279 top-level widgets = 500.
// Changing one of these constants means adjusting kTopLevelWidgets, or the figures no longer stand
// for 500 widgets.
constexpr int kContainers = 20;
constexpr int kChildrenPerContainer = 10;
constexpr int kTopLevelWidgets = 279; // with the card and the containers' 220: 500
// A cap, spent in creation order: the 200 container children take k0 to k199, then the first 100
// top-level displays take k200 to k299, the last of them at i = 148. The later displays stay
// unbound.
constexpr int kBoundWidgets = 300;

// A container with two page hosts, as the page containers of the widget library have.
class BenchPageContainer : public HmiWidget {
public:
    explicit BenchPageContainer(const WidgetMeta &meta, const QJsonObject &properties) : HmiWidget(meta)
    {
        setProperties(properties);
        // Each page is a Qt child of the container and is deleted with it. The pages start 30 px
        // down and are 200 px high, which fills the 300 × 230 that benchFactory gives the
        // container.
        for (QWidget *&page : m_pages) {
            page = new QWidget(this);
            page->setGeometry(0, 30, 300, 200);
        }
        // An explicitly hidden page stays hidden when the container is shown, so the children on
        // page 1 are created and placed but do not become visible.
        m_pages[1]->hide();
    }
    // Clamps instead of failing: -1 gives page 0 and 5 gives page 1, so a caller gets a real page
    // for any index.
    QWidget *childHost(int index) const override { return m_pages[qBound(0, index, 1)]; }

protected:
    void apply() override {}

private:
    QWidget *m_pages[2] = {nullptr, nullptr};
};

// Only TabWidget gets a real container here, because the benchmark needs its page hosts; other
// types become placeholders. TabWidget must be in the registry, since the result of find() is
// dereferenced at once. With a null parent the caller owns the widget.
HmiWidget *benchFactory(const QString &type, const QJsonObject &properties, QWidget *parent, const QString &assets)
{
    if (type == u"TabWidget") {
        auto *container = new BenchPageContainer(*WidgetRegistry::instance().find(type), properties);
        container->setParent(parent);
        container->resize(300, 230);
        return container;
    }
    return createPlaceholderHmiWidget(type, properties, parent, assets);
}

// Position depends on index alone, so each benchmark lays out the same tree: index 30 gives x =
// 1110 % 1100 = 10 and y = 1590 % 700 = 190. bound is a running count shared by all calls for one
// project.
QJsonObject benchNode(const QString &id, const QString &type, int index, int *bound)
{
    QJsonObject node{{"id", id}, {"type", type}, {"properties", QJsonObject()},
                     {"geometry", QJsonObject{{"x", (index * 37) % 1100}, {"y", (index * 53) % 700}, {"w", 100}, {"h", 30}}}};
    // The count moves on only when a binding is really added, so the keys have no gaps and no
    // duplicates.
    if (type == u"NumericDisplay" && *bound < kBoundWidgets) {
        node.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", QStringLiteral("k%1").arg(*bound)}});
        ++*bound;
    }
    return node;
}

Project benchProject()
{
    Project project;
    QJsonArray widgets{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}}};
    int bound = 0;
    int index = 0;
    for (int c = 0; c < kContainers; ++c) {
        QJsonObject container = benchNode(QStringLiteral("t%1").arg(c), QStringLiteral("TabWidget"), index++, &bound);
        QJsonArray children;
        for (int i = 0; i < kChildrenPerContainer; ++i) {
            QJsonObject child = benchNode(QStringLiteral("t%1c%2").arg(c).arg(i), QStringLiteral("NumericDisplay"),
                                          index++, &bound);
            // Alternates the children between the two pages, five on each; createTree passes this
            // value to childHost().
            child.insert("tabIndex", i % 2);
            children.append(child);
        }
        // Must follow the inner loop: insert() stores the array as it is now, and a child appended
        // afterwards would not reach the container. The same holds for appending the container to
        // widgets.
        container.insert("children", children);
        widgets.append(container);
    }
    for (int i = 0; i < kTopLevelWidgets; ++i) {
        // Every third widget is a Label, 93 of the 279. That leaves 186 displays, more than the
        // 100 bindings still to be given out.
        const QString type = i % 3 == 2 ? QStringLiteral("Label") : QStringLiteral("NumericDisplay");
        widgets.append(benchNode(QStringLiteral("w%1").arg(i), type, index++, &bound));
    }
    project.widgets = widgets;
    return project;
}

// Swaps the process-wide factory for the lifetime of a benchmark and puts the former one back on
// any exit. Declare it before the surface or canvas, so that it is destroyed after them.
struct FactoryScope {
    FactoryScope() { previous = setHmiWidgetFactory(benchFactory); }
    ~FactoryScope() { setHmiWidgetFactory(std::move(previous)); }
    HmiWidgetFactory previous;
};

void BM_SurfaceBuildLive(benchmark::State &state)
{
    FactoryScope factory;
    const Project project = benchProject();
    RuntimeSurface surface;
    qsizetype built = 0;
    for (auto _ : state) {
        surface.build(project, true);
        state.PauseTiming();
        // Has to be read before clear() empties the surface. The counter shows in the results
        // whether the build really produced the expected number of widgets.
        built = surface.widgets().size();
        surface.clear();
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(built);
}
BENCHMARK(BM_SurfaceBuildLive)->Unit(benchmark::kMillisecond);

// The mirror of the build benchmark: here the build is paused and clear() is timed. Each iteration
// needs its own build, or from the second one on clear() would find an empty surface.
void BM_SurfaceClear(benchmark::State &state)
{
    FactoryScope factory;
    const Project project = benchProject();
    RuntimeSurface surface;
    for (auto _ : state) {
        state.PauseTiming();
        surface.build(project, true);
        state.ResumeTiming();
        surface.clear();
    }
}
BENCHMARK(BM_SurfaceClear)->Unit(benchmark::kMillisecond);

// The floor: the same widgets, created, placed and shown, nothing else.
void createTree(const QJsonArray &nodes, QWidget *parent, bool top)
{
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        HmiWidget *widget = createHmiWidget(node.value("type").toString(), node.value("properties").toObject(), nullptr, {});
        const QJsonObject g = node.value("geometry").toObject();
        // The cast holds because only the first call has top set, with the plain canvas as parent;
        // deeper calls pass a widget from createHmiWidget(). A missing tabIndex reads as 0, the
        // first page.
        QWidget *host = top ? parent : static_cast<HmiWidget *>(parent)->childHost(node.value("tabIndex").toInt());
        widget->setParent(host ? host : parent);
        widget->setGeometry(g.value("x").toInt(), g.value("y").toInt(), g.value("w").toInt(), g.value("h").toInt());
        // Needed after setParent(), which leaves a widget hidden.
        widget->show();
        // Leaf nodes have no children key, which reads as an empty array and ends the recursion.
        createTree(node.value("children").toArray(), widget, false);
    }
}

void BM_FactoryLoopFloor(benchmark::State &state)
{
    FactoryScope factory;
    const Project project = benchProject();
    for (auto _ : state) {
        auto canvas = std::make_unique<QWidget>();
        createTree(project.widgets, canvas.get(), true);
        state.PauseTiming();
        // Deleting the canvas deletes the whole tree below it. It happens while the clock is
        // paused, so the floor counts creation only, as the surface build does.
        canvas.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FactoryLoopFloor)->Unit(benchmark::kMillisecond);

} // namespace
