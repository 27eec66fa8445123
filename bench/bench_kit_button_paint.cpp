// One full repaint of 1,000 mixed kit buttons (checked toggle with icon, filled, outlined, pill)
// into an offscreen image, beside 1,000 QPushButtons with the same texts and icons. Status, chip
// and toggle buttons tint a new pixmap on every paint, and runtime panels hold hundreds.
// Goal: at most 100 ms per full pass.
#include "kit/button/button.h"
#include "kit/button/status_button.h"
#include "kit/icon.h"

#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int benchButtonCount = 1000;

QWidget *benchButtonPanel(bool kit)
{
    auto *panel = new QWidget;
    auto *grid = new QGridLayout(panel);
    const QIcon icon = LumoraQt::icon(LumoraQt::LumoraIcon::Send);
    for (int index = 0; index < benchButtonCount; ++index) {
        const QString text = QStringLiteral("泵 %1").arg(index);
        QAbstractButton *button = nullptr;
        if (!kit) {
            button = new QPushButton(icon, text, panel);
        } else {
            switch (index % 4) {
            case 0: {
                auto *toggle = new LumoraQt::TogglePushButton(icon, text, panel);
                toggle->setChecked(true);
                button = toggle;
                break;
            }
            case 1: {
                auto *filled = new LumoraQt::FilledPushButton(icon, text, panel);
                filled->setStatus(LumoraQt::ButtonStatus::Success);
                button = filled;
                break;
            }
            case 2: {
                auto *outlined = new LumoraQt::OutlinedPushButton(icon, text, panel);
                outlined->setChecked(true);
                button = outlined;
                break;
            }
            default:
                button = new LumoraQt::PillPushButton(icon, text, panel);
                break;
            }
        }
        grid->addWidget(button, index / 25, index % 25);
    }
    panel->ensurePolished();
    panel->adjustSize();
    return panel;
}

void benchRenderPanel(benchmark::State &state, bool kit)
{
    std::unique_ptr<QWidget> panel(benchButtonPanel(kit));
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    panel->render(&image); // the first pass polishes and lays out; not measured
    for (auto _ : state) {
        image.fill(Qt::transparent);
        panel->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * benchButtonCount);
}

void BM_KitButtonsPaint1000(benchmark::State &state)
{
    benchRenderPanel(state, true);
}
BENCHMARK(BM_KitButtonsPaint1000)->Unit(benchmark::kMillisecond);

void BM_QPushButtonsPaint1000(benchmark::State &state)
{
    benchRenderPanel(state, false);
}
BENCHMARK(BM_QPushButtonsPaint1000)->Unit(benchmark::kMillisecond);

} // namespace
