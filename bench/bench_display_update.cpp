// A numeric display with three colour ranges takes bound values on a shown widget, without
// painting: formatting, ranges, the colour and fitting the font to the width (the widget is too
// narrow for the configured size). The readings wander like a sensor's across both thresholds a
// few times a cycle. Beside it, the floor: QLabel::setText of the same texts on a plain label; and
// a display whose every reading changes range, where each change of colour rewrites the value
// label's style sheet (the kit's way to colour a label). Goal: at least 50,000 updates a second,
// five times a panel of 500 displays at 20 Hz.
#include "core/logic/binding.h"
#include "runtime/hmi_widget.h"
#include "widgets/display_widgets.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace tmsl;

constexpr int kReadings = 256;

// One cycle of a reading between 30 and 95 with a little noise: two crossings of each threshold.
std::vector<double> readings()
{
    std::vector<double> values;
    for (int i = 0; i < kReadings; ++i)
        values.push_back(62.5 + 32.5 * std::sin(i * 2 * M_PI / kReadings) + (i % 5) * 0.013);
    return values;
}

void updateDisplay(benchmark::State &state, const std::vector<double> &values)
{
    const QJsonArray ranges{QJsonObject{{"color", "#00AA00"}}, QJsonObject{{"min", 60}, {"color", "#F7B900"}},
                            QJsonObject{{"min", 80}, {"color", "#D13438"}}};
    std::unique_ptr<HmiWidget> widget(buildHmiWidget(
        QStringLiteral("NumericDisplay"),
        QJsonObject{{"decimals", "3"}, {"unit", "°C"}, {"fontSize", 36}, {"colorRanges", ranges}}, nullptr, {}));
    widget->resize(90, 90);
    widget->show();
    QApplication::processEvents();
    const BindingEntry binding;
    std::size_t index = 0;
    for (auto _ : state) {
        widget->applyBoundValue(values[index], binding);
        index = (index + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DisplayUpdate(benchmark::State &state)
{
    updateDisplay(state, readings());
}
BENCHMARK(BM_DisplayUpdate);

// Green, red, green, ...: every reading recolours the label.
void BM_DisplayUpdateEveryRangeChange(benchmark::State &state)
{
    updateDisplay(state, {41.5, 87.25});
}
BENCHMARK(BM_DisplayUpdateEveryRangeChange);

void BM_PlainLabelSetText(benchmark::State &state)
{
    QLabel label;
    label.resize(90, 90);
    label.show();
    QApplication::processEvents();
    std::vector<QString> texts;
    for (double value : readings())
        texts.push_back(QString::number(value, 'f', 3));
    std::size_t index = 0;
    for (auto _ : state) {
        label.setText(texts[index]);
        index = (index + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLabelSetText);

} // namespace
