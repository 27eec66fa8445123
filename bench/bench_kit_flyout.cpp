// Opening a kit flyout (exec to the first frame painted) beside a plain frameless pop-up with the
// same labels and button. Goal: the flyout opens within 16 ms.
#include "kit/button/button.h"
#include "kit/flyout/flyout.h"
#include "kit/flyout/flyout_view.h"
#include "kit/icon.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks read these two strings, so the flyout and the plain pop-up lay out the same
// text. The line break makes the content two lines high in each.
const QString benchFlyoutTitle = QStringLiteral("泵站 Pump station");
const QString benchFlyoutContent = QStringLiteral("Inlet pressure 2.4 bar.\nThe second pump starts at 3.0 bar.");

// Building the view, its button and the flyout is left out of the time; only exec and the first
// paint count.
void BM_FlyoutOpen(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *view = new LumoraQt::FlyoutView(benchFlyoutTitle, benchFlyoutContent,
                                              LumoraQt::icon(LumoraQt::LumoraIcon::Info), QImage(), true);
        view->addWidget(new LumoraQt::PrimaryPushButton(QStringLiteral("Open details")), 0, Qt::AlignRight);
        auto *flyout = new LumoraQt::Flyout(view, nullptr, true);
        state.ResumeTiming();
        flyout->exec(QPoint(200, 200), LumoraQt::FlyoutAnimationType::PullUp);
        // repaint() paints at once, where update() would leave the frame to the event loop,
        // outside the timed stretch.
        flyout->repaint();
        state.PauseTiming();
        flyout->close();
        // Events left over from closing are handled while the clock stands, so they don't add to
        // the next pass.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlyoutOpen)->Unit(benchmark::kMillisecond);

void BM_PlainPopupOpen(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(popup);
        // The labels and the button need no parent here: the layout is installed on the popup,
        // which becomes their owner.
        layout->addWidget(new QLabel(benchFlyoutTitle));
        layout->addWidget(new QLabel(benchFlyoutContent));
        layout->addWidget(new QPushButton(QStringLiteral("Open details")), 0, Qt::AlignRight);
        state.ResumeTiming();
        popup->move(200, 200);
        popup->show();
        popup->repaint();
        state.PauseTiming();
        popup->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainPopupOpen)->Unit(benchmark::kMillisecond);

} // namespace
