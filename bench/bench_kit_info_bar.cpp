// Twenty info bars shown on one parent, as a burst of operator notifications would: the whole
// burst and the slowest single placement (creation, show and stacking by the manager). Beside it
// the same twenty plain frames with two labels each, placed by hand. Goals: the burst within one
// second and no placement above one 60 Hz frame (16 ms).
#include "kit/notice/info_bar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int benchInfoBarCount = 20;

QString benchInfoBarContent(int index)
{
    return QStringLiteral("第 %1 号泵 Pump %1: inlet pressure above 3.0 bar").arg(index);
}

QWidget *benchInfoBarParent()
{
    auto *parent = new QWidget;
    parent->resize(1000, 1600);
    parent->show();
    QCoreApplication::processEvents();
    return parent;
}

void BM_InfoBarBurst(benchmark::State &state)
{
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QWidget *parent = benchInfoBarParent();
        state.ResumeTiming();
        QElapsedTimer clock;
        for (int i = 0; i < benchInfoBarCount; ++i) {
            clock.start();
            LumoraQt::InfoBar::warning(QStringLiteral("Alarm"), benchInfoBarContent(i), Qt::Horizontal, true, -1,
                                       LumoraQt::InfoBarPosition::TopRight, parent);
            worstMs = std::max(worstMs, clock.nsecsElapsed() / 1e6);
        }
        parent->repaint();
        state.PauseTiming();
        delete parent;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["worst_placement_ms"] = worstMs;
}
BENCHMARK(BM_InfoBarBurst)->Unit(benchmark::kMillisecond);

void BM_PlainFrameBurst(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QWidget *parent = benchInfoBarParent();
        state.ResumeTiming();
        int y = 24;
        for (int i = 0; i < benchInfoBarCount; ++i) {
            auto *frame = new QFrame(parent);
            auto *layout = new QHBoxLayout(frame);
            layout->addWidget(new QLabel(QStringLiteral("Alarm")));
            layout->addWidget(new QLabel(benchInfoBarContent(i)));
            frame->adjustSize();
            frame->move(parent->width() - frame->width() - 24, y);
            frame->show();
            y += frame->height() + 16;
        }
        parent->repaint();
        state.PauseTiming();
        delete parent;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainFrameBurst)->Unit(benchmark::kMillisecond);

} // namespace
