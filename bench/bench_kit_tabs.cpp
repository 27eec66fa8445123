// A full repaint of a 50-tab TabBar into an image, with the tabs' drop shadows on and with them
// off (as the runtime's tab container has them), beside a QTabBar with the same 50 texts in the
// same run. Goals: 8 ms with shadows and 2 ms without, against the 16.7 ms of a 60 Hz frame.
#include "kit/tab/tab_view.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QTabBar>

#include <benchmark/benchmark.h>

using namespace LumoraQt;

namespace {

constexpr int tabsBenchCount = 50;

QString tabsBenchText(int i)
{
    return QStringLiteral("Page %1 of the panel").arg(i);
}

void tabsBenchRender(benchmark::State &state, QWidget &bar)
{
    bar.resize(tabsBenchCount * 120, 46);
    bar.show();
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        bar.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_TabBarWithShadows(benchmark::State &state)
{
    TabBar bar;
    bar.setScrollable(true);
    bar.setTabMaximumWidth(120);
    for (int i = 0; i < tabsBenchCount; ++i)
        bar.addTab(QString::number(i), tabsBenchText(i));
    tabsBenchRender(state, bar);
}
BENCHMARK(BM_TabBarWithShadows)->Unit(benchmark::kMillisecond);

void BM_TabBarWithoutEffects(benchmark::State &state)
{
    TabBar bar;
    bar.setTabsClosable(false);
    bar.setAddButtonVisible(false);
    bar.setTabShadowEnabled(false);
    bar.setScrollable(true);
    bar.setTabMaximumWidth(120);
    for (int i = 0; i < tabsBenchCount; ++i) {
        bar.addTab(QString::number(i), tabsBenchText(i));
        bar.tabItem(i)->graphicsEffect()->setEnabled(false);
    }
    tabsBenchRender(state, bar);
}
BENCHMARK(BM_TabBarWithoutEffects)->Unit(benchmark::kMillisecond);

void BM_QTabBarPeer(benchmark::State &state)
{
    QTabBar bar;
    for (int i = 0; i < tabsBenchCount; ++i)
        bar.addTab(tabsBenchText(i));
    tabsBenchRender(state, bar);
}
BENCHMARK(BM_QTabBarPeer)->Unit(benchmark::kMillisecond);

} // namespace
