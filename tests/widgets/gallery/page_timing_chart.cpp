/*
 * Fills one page with three charts from the widget factory, two of which get identical samples, so
 * the cursor is what sets them apart. A chart is configured through its properties, receives its
 * samples in time order and is then advanced to the end time. The cursor goes in last, because its
 * readout is refreshed from data that must already be there. The page is the parent of the charts
 * and so owns them.
 */
#include "gallery_pages.h"

// The digital timing chart: the bit-word design preview, channel mode with a few level changes,
// and the same with a placed cursor.
#include "widgets/charts/digital_timing_chart.h"
#include "widgets/charts/digital_timing_widget.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

DigitalTimingChartWidget *timingChart(const QJsonObject &properties, QWidget *parent)
{
    HmiWidget *widget = buildHmiWidget(QStringLiteral("DigitalTimingChart"), properties, parent, {});
    // The cast gives null for a null pointer as well as for another widget class, so callers test
    // the result before they use it.
    auto *chart = qobject_cast<DigitalTimingChartWidget *>(widget);
    if (chart)
        chart->setFixedSize(520, 260);
    return chart;
}

// Channel n toggles every n + 1 seconds; channel 2 turns unknown from 7 s on.
void feedChannels(DigitalTimingChartWidget *chart, int channels, double until)
{
    TimingLevels levels;
    for (int second = 0; second <= int(until); ++second) {
        for (int n = 0; n < channels; ++n) {
            // An unknown level counts as false, so a toggle turns it true.
            if (second % (n + 1) == 0)
                levels.setLevel(n, !levels.level(quint32(1) << n).value_or(false));
        }
        // Comes after the toggling, so the toggle of channel 2 at 9 s is overwritten before the
        // sample is stored.
        if (second >= 7)
            levels.setLevel(2, std::nullopt);
        chart->appendSample(TimingSample{double(second), levels});
    }
    // With 9.5 the last sample is at 9 s, and the plot still moves on to 9.5.
    chart->plot->advance(until);
}

QJsonObject channelProperties()
{
    // The curve count must agree with the four channels passed to feedChannels.
    return QJsonObject{{"timingSource", "逐路绑定"}, {"curveCount", 4}, {"title", "Conveyor"},
                       {"_curve_0_name", "Motor"}, {"_curve_1_name", "Door"}, {"_curve_2_name", "Sensor"},
                       {"_curve_3_name", "Pump"}};
}

} // namespace

QWidget *timingChartPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);

    if (DigitalTimingChartWidget *preview = timingChart({}, page))
        grid->addWidget(preview, 0, 0);
    if (DigitalTimingChartWidget *live = timingChart(channelProperties(), page)) {
        feedChannels(live, 4, 9.5);
        grid->addWidget(live, 0, 1);
    }
    if (DigitalTimingChartWidget *cursor = timingChart(channelProperties(), page)) {
        feedChannels(cursor, 4, 9.5);
        // These are plain fields, so writing them refreshes nothing and updateReadout has to
        // follow.
        cursor->plot->cursorX = 4.5;
        cursor->plot->cursorVisible = true;
        cursor->updateReadout();
        grid->addWidget(cursor, 1, 0);
    }
    page->resize(1080, 560);
    return page;
}

} // namespace tmsl::gallery
