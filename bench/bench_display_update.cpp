// A numeric display with three colour ranges takes bound values on a shown widget, without
// painting: formatting, ranges, the colour and fitting the font to the width. Beside it, the
// floor: QLabel::setText of the same texts on a plain label. Goal: at least 50,000 updates a
// second, five times a panel of 500 displays at 20 Hz.
#include "core/logic/binding.h"
#include "runtime/hmi_widget.h"
#include "widgets/display_widgets.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace tmsl;

// Readings that wander across both thresholds, some with many digits.
std::vector<double> readings()
{
    std::vector<double> values;
    for (int i = 0; i < 256; ++i)
        values.push_back(i % 7 == 0 ? 1234567.891 + i : 40.0 + (i * 0.37));
    return values;
}

void BM_DisplayUpdate(benchmark::State &state)
{
    const QJsonArray ranges{QJsonObject{{"color", "#00AA00"}}, QJsonObject{{"min", 60}, {"color", "#F7B900"}},
                            QJsonObject{{"min", 80}, {"color", "#D13438"}}};
    std::unique_ptr<HmiWidget> widget(buildHmiWidget(
        QStringLiteral("NumericDisplay"), QJsonObject{{"decimals", "1"}, {"unit", "°C"}, {"colorRanges", ranges}},
        nullptr, {}));
    widget->resize(160, 90);
    widget->show();
    QApplication::processEvents();
    const std::vector<double> values = readings();
    const BindingEntry binding;
    std::size_t index = 0;
    for (auto _ : state) {
        widget->applyBoundValue(values[index], binding);
        index = (index + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayUpdate);

void BM_PlainLabelSetText(benchmark::State &state)
{
    QLabel label;
    label.resize(160, 90);
    label.show();
    QApplication::processEvents();
    std::vector<QString> texts;
    for (double value : readings())
        texts.push_back(QString::number(value, 'f', 1));
    std::size_t index = 0;
    for (auto _ : state) {
        label.setText(texts[index]);
        index = (index + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLabelSetText);

} // namespace
