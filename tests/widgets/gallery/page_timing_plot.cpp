/*
 * Puts four plots on one page, each prepared in a different way: fed sample by sample, fed and
 * scrolled, left without channels or data, and given a finished recording. The fed plots get their
 * channels first, then samples in time order, then the advance to the end time. Scroll position
 * and cursor depend on real widget sizes, so they are set at the very end, after the layout has
 * run.
 */
#include "gallery_pages.h"

// The digital timing plot in its live, scrolled, empty and recording states.
#include "kit/scroll/scroll_bar.h"
#include "widgets/charts/digital_timing_widget.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

QJsonArray channelList(const QStringList &names)
{
    QJsonArray list;
    // The colour is stored as its text name, since JSON has no colour type.
    for (int n = 0; n < names.size(); ++n)
        list.append(QJsonObject{{"name", names.at(n)}, {"color", chartSeriesColor(n).name()}});
    return list;
}

// Lane n changes every n + 1 seconds; lane 2 is unknown between 6 and 9 s.
void feed(DigitalTimingPlot *plot, int lanes, double until)
{
    TimingLevels levels;
    // Counting whole tenths keeps the times exact where it matters: 60 / 10.0 is 6.0, while adding
    // 0.1 repeatedly would drift past the limits tested below. 14 s gives 141 samples, both ends
    // included.
    for (int tenth = 0; tenth <= int(until * 10); ++tenth) {
        const double time = tenth / 10.0;
        for (int lane = 0; lane < lanes; ++lane) {
            if (tenth % ((lane + 1) * 10) == 0)
                levels.setLevel(lane, !levels.level(quint32(1) << lane).value_or(false));
        }
        // Overrides the toggle of lane 2 at 6 s. At 9 s the lane toggles from unknown, which
        // counts as false, and so comes back high.
        if (time >= 6.0 && time < 9.0)
            levels.setLevel(2, std::nullopt);
        plot->append(TimingSample{time, levels});
    }
}

} // namespace

QWidget *timingPlotPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);

    auto *live = new DigitalTimingPlot(page);
    live->setChannels(channelList({"Start", "Stop", "Door closed", "Motor on", "Fault", "Pump", "Valve A", "Valve B"}),
                      0xffu, false);
    feed(live, 8, 14.0);
    live->advance(14.0);
    live->setMinimumSize(560, 300);

    auto *scrolled = new DigitalTimingPlot(page);
    QStringList names;
    for (int n = 0; n < 12; ++n)
        names << (n == 3 ? QStringLiteral("输送带电机运行反馈信号 %1").arg(n) : QStringLiteral("Digital input %1").arg(n));
    // The mask has one bit for each of the twelve names.
    scrolled->setChannels(channelList(names), 0xfffu, true);
    feed(scrolled, 12, 30.0);
    // Set before advance and equal to the 30 s fed.
    scrolled->windowLength = 30;
    scrolled->advance(30.0);
    // 160 px of plot hold ten of the twelve lanes.
    scrolled->setFixedHeight(220);
    scrolled->setMinimumWidth(560);

    auto *empty = new DigitalTimingPlot(page);
    empty->setMinimumSize(560, 160);

    auto *recorded = new DigitalTimingPlot(page);
    TimingRecording recording;
    recording.channels = QStringList{"A", "B", "C"};
    // The samples are unevenly spaced and start at 2 s, not at zero.
    recording.samples = {TimingSample{2.0, {0b001, 0b011}}, TimingSample{2.5, {0b011, 0b111}},
                         TimingSample{3.4, {0b110, 0b111}}, TimingSample{4.0, {0b100, 0b101}},
                         TimingSample{5.2, {0b101, 0b111}}};
    recorded->setChannels(channelList(recording.channels), 0b111u, true);
    recorded->setRecording(recording);
    recorded->setMinimumSize(560, 160);

    grid->addWidget(live, 0, 0);
    grid->addWidget(scrolled, 0, 1, Qt::AlignTop);
    grid->addWidget(empty, 1, 0);
    grid->addWidget(recorded, 1, 1);
    page->resize(1160, 560);
    // The page is not shown yet, so the layout is run by hand; without it plotArea would still
    // have its size from before the layout.
    grid->activate();
    scrolled->channelScroll->setValue(1);
    // placeCursor takes a pixel, so the time of 10.5 s goes through the plot's own mapping first.
    live->placeCursor(live->toPixelX(10.5, live->plotArea()));
    return page;
}

} // namespace tmsl::gallery
