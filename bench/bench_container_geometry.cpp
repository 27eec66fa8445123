// The keeper of a page container's children, offscreen: a container of 10 pages with 500 children
// placed through its keeper, one application after every host moved, and 1,000 move and resize
// events in one turn. Goals: placing at most 50 ms, the application at most twice the floor beside
// it (the same 500 children given the same rectangles by setGeometry alone), one application per
// turn however many events arrive.
#include "runtime/child_geometry_keeper.h"
#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonObject>
#include <QTabWidget>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace tmsl;

constexpr int kPages = 10;
constexpr int kChildren = 500;

QRect designRect(int index)
{
    return QRect((index * 37) % 380, 40 + (index * 53) % 240, 60, 24);
}

struct PageContainer {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    HmiWidget *container = nullptr;

    PageContainer()
    {
        QStringList names;
        for (int i = 0; i < kPages; ++i)
            names.append(QStringLiteral("页面%1").arg(i + 1));
        container = buildHmiWidget(QStringLiteral("TabWidget"), {{"tabNames", names.join('\n')}}, window.get(), {});
        container->setGeometry(0, 0, 420, 320);
        window->resize(440, 340);
        window->show();
        QApplication::processEvents();
    }
};

void BM_PlaceChildren(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto ground = std::make_unique<PageContainer>();
        std::vector<QWidget *> children;
        for (int i = 0; i < kChildren; ++i)
            children.push_back(new QWidget);
        state.ResumeTiming();
        ChildGeometryKeeper *keeper = ChildGeometryKeeper::of(ground->container);
        for (int i = 0; i < kChildren; ++i)
            keeper->place(children[size_t(i)], ground->container->childHost(i % kPages), designRect(i));
        state.PauseTiming();
        QApplication::processEvents();
        ground.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaceChildren)->Unit(benchmark::kMillisecond);

// Placed children whose hosts all sit 10 px lower or higher from one iteration to the next.
struct MovedHosts {
    PageContainer ground;
    ChildGeometryKeeper *keeper = ChildGeometryKeeper::of(ground.container);
    QTabWidget *stack = ground.container->findChild<QTabWidget *>(QStringLiteral("hmiTabs"));
    std::vector<QWidget *> children;
    bool lowered = false;

    MovedHosts()
    {
        for (int i = 0; i < kChildren; ++i) {
            children.push_back(new QWidget);
            keeper->place(children.back(), ground.container->childHost(i % kPages), designRect(i));
        }
        QApplication::processEvents();
    }
    int shift()
    {
        lowered = !lowered;
        return lowered ? 10 : 0;
    }
};

void BM_ApplyAfterHostsMoved(benchmark::State &state)
{
    MovedHosts hosts;
    for (auto _ : state) {
        hosts.stack->move(0, hosts.shift());
        hosts.keeper->applyAll();
    }
}
BENCHMARK(BM_ApplyAfterHostsMoved)->Unit(benchmark::kMicrosecond);

// The floor: the same children, the same new rectangles, without mapping any host.
void BM_BareSetGeometry(benchmark::State &state)
{
    MovedHosts hosts;
    const QPoint pageOrigin = hosts.ground.container->childHost(0)->mapTo(hosts.ground.container, QPoint(0, 0));
    for (auto _ : state) {
        const int shift = hosts.shift();
        hosts.stack->move(0, shift);
        for (int i = 0; i < kChildren; ++i)
            hosts.children[size_t(i)]->setGeometry(designRect(i).translated(-pageOrigin - QPoint(0, shift)));
    }
}
BENCHMARK(BM_BareSetGeometry)->Unit(benchmark::kMicrosecond);

void BM_ThousandEventsOneTurn(benchmark::State &state)
{
    MovedHosts hosts;
    QWidget *page = hosts.ground.container->childHost(0);
    const QRect home = page->geometry();
    quint64 applications = 0;
    for (auto _ : state) {
        const quint64 before = hosts.keeper->applications();
        for (int i = 0; i < 500; ++i) {
            page->move(home.topLeft() + QPoint(0, i % 3));
            page->resize(home.size() + QSize(0, i % 2));
        }
        page->setGeometry(home);
        QApplication::processEvents();
        applications += hosts.keeper->applications() - before;
    }
    state.counters["applications_per_turn"] = double(applications) / double(state.iterations());
}
BENCHMARK(BM_ThousandEventsOneTurn)->Unit(benchmark::kMillisecond);

} // namespace
