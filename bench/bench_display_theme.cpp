// A theme switch in a window of 1,000 display widgets (numeric displays with colour ranges, which
// re-apply themselves on a theme change, and LED lamps), beside the same window of 1,000 plain kit
// labels and beside 1,000 kit labels with colours of their own (each its own sheet, as the
// displays' titles, values and units have). Goal: at most 100 ms a switch, the kit's goal for
// 1,000 widgets; the ratios to the kit labels tell the displays' own share (a numeric display is
// five kit labels, four of them with their own colours). The floor, BM_PlainLabelPaletteSwitch: a
// new text colour in the palette of each of 1,000 plain QLabels in the same window, within 3 times.
#include "kit/label/label.h"
#include "kit/theme.h"
#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPalette>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace tmsl;
using LumoraQt::Theme;
using LumoraQt::ThemeManager;

constexpr int kWidgets = 1000;

// A canvas of 1280 × 800 with the widgets placed as a project places them, overlapping.
std::unique_ptr<QWidget> canvasOf(const std::function<QWidget *(int, QWidget *)> &make)
{
    auto canvas = std::make_unique<QWidget>();
    canvas->resize(1280, 800);
    for (int i = 0; i < kWidgets; ++i) {
        QWidget *widget = make(i, canvas.get());
        widget->setGeometry((i * 37) % 1120, (i * 53) % 700, 160, 90);
    }
    canvas->show();
    QApplication::processEvents();
    return canvas;
}

QWidget *displayWidget(int index, QWidget *parent)
{
    const QJsonArray ranges{QJsonObject{{"color", "#00AA00"}}, QJsonObject{{"min", 60}, {"color", "#F7B900"}},
                            QJsonObject{{"min", 80}, {"color", "#D13438"}}};
    if (index % 2)
        return buildHmiWidget(QStringLiteral("LEDIndicator"), QJsonObject{{"label", QStringLiteral("灯 %1").arg(index)}},
                              parent, {});
    return buildHmiWidget(QStringLiteral("NumericDisplay"),
                          QJsonObject{{"value", index % 100}, {"colorRanges", ranges}}, parent, {});
}

QWidget *kitLabel(int index, QWidget *parent)
{
    return new LumoraQt::BodyLabel(QStringLiteral("标签 %1").arg(index), parent);
}

QWidget *colouredKitLabel(int index, QWidget *parent)
{
    auto *label = new LumoraQt::CaptionLabel(QStringLiteral("标签 %1").arg(index), parent);
    label->setTextColor(QColor(0x60, 0x60, 0x60), QColor(0xb3, 0xb3, 0xb3));
    return label;
}

void switchThemes(benchmark::State &state, const std::function<QWidget *(int, QWidget *)> &make)
{
    ThemeManager::instance()->setTheme(Theme::Light);
    const auto canvas = canvasOf(make);
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QApplication::processEvents();
    }
    ThemeManager::instance()->setTheme(Theme::Light);
    benchmark::DoNotOptimize(canvas.get());
}

void BM_DisplayThemeSwitch(benchmark::State &state)
{
    switchThemes(state, displayWidget);
}
BENCHMARK(BM_DisplayThemeSwitch)->Unit(benchmark::kMillisecond);

void BM_KitLabelThemeSwitch(benchmark::State &state)
{
    switchThemes(state, kitLabel);
}
BENCHMARK(BM_KitLabelThemeSwitch)->Unit(benchmark::kMillisecond);

void BM_KitColouredLabelThemeSwitch(benchmark::State &state)
{
    switchThemes(state, colouredKitLabel);
}
BENCHMARK(BM_KitColouredLabelThemeSwitch)->Unit(benchmark::kMillisecond);

void BM_PlainLabelPaletteSwitch(benchmark::State &state)
{
    QList<QLabel *> labels;
    const auto canvas = canvasOf([&](int index, QWidget *parent) {
        labels.append(new QLabel(QStringLiteral("标签 %1").arg(index), parent));
        return labels.last();
    });
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        for (QLabel *label : std::as_const(labels)) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
            label->setPalette(palette);
        }
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PlainLabelPaletteSwitch)->Unit(benchmark::kMillisecond);

} // namespace
