// One step of the selection slide, the pure function plus the geometry change it causes, for the
// navigation panel's indicator and the pivot's underline; the goal is 0.2 ms a step, a small part
// of a 16.7 ms frame. Beside them a floor that only moves the indicator, to show what the slide
// itself adds on a loaded machine.
#include "kit/navigation/navigation_widget.h"
#include "kit/navigation/selection_slide.h"
#include "kit/pivot/pivot.h"

#include <QVariantAnimation>

#include <benchmark/benchmark.h>

using namespace LumoraQt;

namespace {

void BM_SlideFunction(benchmark::State &state)
{
    const QRectF start(0, 10, 3, 16), end(0, 410, 3, 16);
    int ms = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(slideRectToPixels(stretchSlideRect(start, end, ms, Qt::Vertical)));
        ms = (ms + 7) % 601;
    }
}
BENCHMARK(BM_SlideFunction)->Unit(benchmark::kMicrosecond);

void BM_IndicatorMoveFloor(benchmark::State &state)
{
    QWidget panel;
    panel.resize(300, 600);
    auto *indicator = new NavigationIndicator(&panel);
    panel.show();
    indicator->show();
    int y = 0;
    for (auto _ : state) {
        indicator->setGeometry(0, 10 + y, 3, 16 + y);
        y = (y + 7) % 400;
    }
}
BENCHMARK(BM_IndicatorMoveFloor)->Unit(benchmark::kMicrosecond);

void BM_IndicatorSlideStep(benchmark::State &state)
{
    QWidget panel;
    panel.resize(300, 600);
    auto *indicator = new NavigationIndicator(&panel);
    indicator->setStartRect(QRectF(0, 10, 3, 16));
    indicator->setEndRect(QRectF(0, 410, 3, 16));
    panel.show();
    indicator->show();
    QVariantAnimation *animation = indicator->animation();
    animation->start();
    animation->pause();
    int ms = 0;
    for (auto _ : state) {
        animation->setCurrentTime(ms);
        ms = (ms + 7) % 600;
    }
}
BENCHMARK(BM_IndicatorSlideStep)->Unit(benchmark::kMicrosecond);

void BM_PivotSlideStep(benchmark::State &state)
{
    Pivot pivot;
    for (int i = 0; i < 6; ++i)
        pivot.addItem(QString::number(i), QStringLiteral("Item %1").arg(i));
    pivot.show();
    pivot.setCurrentItem(QStringLiteral("0"));
    pivot.setCurrentItem(QStringLiteral("5"));
    QVariantAnimation *animation = pivot.animation();
    animation->pause();
    int ms = 0;
    for (auto _ : state) {
        animation->setCurrentTime(ms);
        ms = (ms + 7) % 600;
    }
}
BENCHMARK(BM_PivotSlideStep)->Unit(benchmark::kMicrosecond);

} // namespace
