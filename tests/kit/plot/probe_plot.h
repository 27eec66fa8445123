#pragma once

// The real-time plot opened to the tests of its storage and its view, as the chart viewport and
// the timing plot see it; and the samples and signals both tests use.

#include "kit/realtime_plot_widget.h"
#include "tests/kit/support/kit_test.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <limits>
#include <utility>

namespace LumoraQt::test {

class ProbePlot : public RealtimePlotWidget {
public:
    using RealtimePlotWidget::accumulatePhysicalYRange;
    using RealtimePlotWidget::isPhysicalIndexValid;
    using RealtimePlotWidget::m_legendHitAreas;
    using RealtimePlotWidget::m_series;
    using RealtimePlotWidget::pointAt;
    using RealtimePlotWidget::rebuildYRangeBlock;
    using RealtimePlotWidget::seriesYRange;
    using RealtimePlotWidget::shouldThrottleDataUpdates;

    const PlotSeries &series(int index) const { return m_series.at(index); }
    // Widened from the empty range, as the automatic y range starts.
    std::pair<double, double> yRange(int index, int first, int last) const
    {
        double minimum = std::numeric_limits<double>::max();
        double maximum = -std::numeric_limits<double>::max();
        seriesYRange(index, first, last, &minimum, &maximum);
        return {minimum, maximum};
    }
};

inline constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
inline constexpr double largest = std::numeric_limits<double>::max();

// Only the plot's own signals, so QWidget's never blur the sequence.
inline void recordPlot(SignalRecorder *recorder, const RealtimePlotWidget *plot)
{
    const QMetaObject *meta = &RealtimePlotWidget::staticMetaObject;
    for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
        if (meta->method(index).methodType() == QMetaMethod::Signal)
            recorder->record(plot, meta->method(index));
    }
}

} // namespace LumoraQt::test
