/*
 * Draws digital levels over time, one lane per channel, from samples that hold the levels of all
 * channels as a mask of known bits and a mask of high bits. Live samples come in through append(),
 * advance() moves the clock and drops aged ones, and a recording can take their place on screen
 * while they go on being stored. The visible range is set through updateRange() and
 * setTimeRange(), where settingRange tells the plot's own changes from the user's. Painting turns
 * the visible samples into rectangles per lane in one pass and fills those. The owner learns of
 * view changes through the viewChanged callback.
 */
#include "widgets/charts/digital_timing_widget.h"

#include "core/text/translation.h"
#include "kit/color.h"
#include "kit/scroll/scroll_bar.h"
#include "runtime/hmi_widget.h"
#include "widgets/charts/exact_raster.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace tmsl {

namespace {

constexpr int kMinimumLabelWidth = 58;
constexpr int kMinimumLaneHeight = 16;

// The order upper_bound needs. The comparison is strict, so a sample exactly at the time does not
// count as later.
bool earlierThanSample(double time, const TimingSample &sample)
{
    return time < sample.time;
}

// The first sample later than the time.
std::deque<TimingSample>::const_iterator firstAfter(const std::deque<TimingSample> &store, double time)
{
    // Needs the store sorted by time. With samples at 1, 2 and 3 s and time 2 it returns the one
    // at 3, so the element before the result is the sample in force at that time.
    return std::upper_bound(store.begin(), store.end(), time, earlierThanSample);
}

} // namespace

// Picks the smallest step of 1, 2, 5 or 10 times a power of ten that leaves roughly 72 px per
// tick. For 60 s on 600 px the target is 8 intervals, raw is 7.5 and base is 1; 1, 2 and 5 fall
// short, so the step is 10 s.
TimingTickStep timingTickStep(double span, double width)
{
    // Keeps the logarithm below away from a span of zero.
    span = std::max(span, kTimingMinimumSpan);
    const double target = std::max(2.0, std::trunc(width / 72.0));
    const double raw = span / target;
    const double base = std::pow(10.0, std::floor(std::log10(raw)));
    // Powers of ten are inexact below 1, so 5 × 0.001 may land a hair under 0.005.
    const double reach = raw * (1.0 - 1e-9);
    double step = 10.0 * base;
    if (base >= reach)
        step = base;
    else if (2.0 * base >= reach)
        step = 2.0 * base;
    else if (5.0 * base >= reach)
        step = 5.0 * base;
    // Just enough digits to tell ticks apart: a step of 0.05 gives ceil(1.301) = 2, and steps of 1
    // or more give 0. The small subtraction keeps an inexact 3.0000000001 from becoming 4.
    const int decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-9)));
    return {step, decimals};
}

// Stores a sample only when its levels differ from the last one, so each stored sample marks a
// change and holds until the next. Times are not checked: callers must append in time order, since
// lookups search by bisection.
bool appendTimingSample(std::deque<TimingSample> &store, const TimingSample &sample)
{
    if (!store.empty() && store.back().levels == sample.levels)
        return false;
    store.push_back(sample);
    // Beyond the limit the oldest samples go first.
    while (store.size() > std::size_t(kTimingStoreLimit))
        store.pop_front();
    return true;
}

DigitalTimingPlot::DigitalTimingPlot(QWidget *parent) : ChartViewport(parent)
{
    channelScroll = new LumoraQt::ScrollBar(Qt::Vertical, this);
    channelScroll->setAccessibleName(translated("通道滚动"));
    channelScroll->setRange(0, 0);
    channelScroll->hide();
    // The scroll value is the index of the first channel shown, so moving it needs just a repaint.
    connect(channelScroll, &LumoraQt::ScrollBar::valueChanged, this, [this] { update(); });

    setValueTagsVisible(true);
    setCrosshairVisible(false);
    setAutoYRange(false);

    connect(this, &LumoraQt::RealtimePlotWidget::rangeChanged, this, &DigitalTimingPlot::onRangeChanged);
    cursorMoved = [this](double) { onCursorPlaced(); };
    cursorCleared = [this] { notifyViewChanged(); };

    // Fills shownMin and shownMax before onRangeChanged() compares against them; settingRange
    // keeps that handler quiet during the call.
    updateRange(0.0);
}

DigitalTimingPlot::~DigitalTimingPlot() = default;

void DigitalTimingPlot::notifyViewChanged()
{
    if (viewChanged)
        viewChanged();
}

// Reading for display goes through here. append() and advance() work on the live samples directly,
// so the run goes on being stored behind a recording.
const std::deque<TimingSample> &DigitalTimingPlot::store() const
{
    return recording ? recording->samples : samples;
}

// Earliest time with data: a recording's first sample, or for the live run the start of the kept
// history, never before 0.
double DigitalTimingPlot::historyStart() const
{
    if (recording)
        return recording->samples.empty() ? 0.0 : recording->samples.front().time;
    return std::max(presentTime - kTimingHistorySeconds, 0.0);
}

// While paused the end stays at the moment of pausing, although newer samples are still stored.
double DigitalTimingPlot::dataEnd() const
{
    if (recording)
        return recording->samples.empty() ? 0.0 : recording->samples.back().time;
    return paused ? pauseTime : presentTime;
}

QRectF DigitalTimingPlot::plotArea() const
{
    QRectF area = ChartViewport::plotArea();
    // The upper limit is at least the lower one, as std::clamp requires. A 400 px widget allows
    // 120 px of labels; a 100 px one would allow 30 and gets 58 instead.
    const double widest = std::max(double(kMinimumLabelWidth), 0.3 * width());
    const double left = std::clamp(double(labelWidth), double(kMinimumLabelWidth), widest);
    // The right edge stays; the plot gives the label column its extra width.
    area.setLeft(left);
    return area;
}

// As many lanes of at least 16 px as fit, but no more than there are channels. A height of 100
// gives 6; below 32 a single lane takes whatever height there is. The result is 0 without
// channels, hence the lower limit of 1 where callers divide by it.
int DigitalTimingPlot::visibleLaneCount() const
{
    const int h = int(plotArea().height());
    const int fit = h < 2 * kMinimumLaneHeight ? 1 : h / kMinimumLaneHeight;
    return std::min(fit, int(channels.size()));
}

// The shown lanes share the whole height, so 3 channels in 120 px get 40 px each.
QRectF DigitalTimingPlot::laneRect(const QRectF &plot, int lane) const
{
    const double laneHeight = plot.height() / std::max(visibleLaneCount(), 1);
    return QRectF(plot.left(), plot.top() + lane * laneHeight, plot.width(), laneHeight);
}

void DigitalTimingPlot::updateChannelScroll()
{
    const QRectF plot = plotArea();
    const int top = int(plot.top());
    const int height = std::max(int(plot.height()), 0);
    // Both corners of a QRect are inclusive, which makes the bar 12 px wide.
    channelScroll->setGeometry(QRect(QPoint(width() - 14, top), QPoint(width() - 3, top + height - 1)));
    const int lanes = visibleLaneCount();
    channelScroll->setPageStep(lanes);
    // With 20 channels and 12 lanes the value runs from 0 to 8. The maximum cannot be negative
    // because visibleLaneCount() is capped at the channel count, and 0 means all lanes fit.
    channelScroll->setRange(0, int(channels.size()) - lanes);
    update();
}

// Rebuilds the shown channels from the definitions that the mask selects. A channel keeps the bit
// of its position among the definitions, not of its lane: mask 101 gives two lanes with bits 1 and
// 4.
void DigitalTimingPlot::setChannels(const QJsonArray &definitions, quint32 mask, bool measureNames)
{
    channels.clear();
    // Reset first, so the column also shrinks when long names go away.
    labelWidth = kMinimumLabelWidth;
    const QFontMetrics metrics(font());
    // Bit n of a 32-bit mask exists only for n < 32.
    const int count = std::min(int(definitions.size()), kMaxTimingChannels);
    for (int n = 0; n < count; ++n) {
        const quint32 bit = quint32(1) << n;
        if (!(mask & bit))
            continue;
        const QJsonObject definition = definitions.at(n).toObject();
        Channel channel;
        channel.mask = bit;
        channel.name = definition.value(QStringLiteral("name")).toVariant().toString();
        channel.color = QColor::fromString(definition.value(QStringLiteral("color")).toString());
        // paintEvent() leaves 16 px less than the column's width for the name, so the 20 px added
        // here let a measured name fit, up to the limit in plotArea().
        if (measureNames)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(channel.name) + 20);
        channels.append(channel);
    }
    updateChannelScroll();
    update();
}

bool DigitalTimingPlot::append(const TimingSample &sample)
{
    return appendTimingSample(samples, sample);
}

// Moves the live clock. Trimming comes before the recording check, so the live store stays bounded
// while a recording covers it; the view itself then stays put.
void DigitalTimingPlot::advance(double now)
{
    presentTime = now;
    const double cut = now - kTimingHistorySeconds;
    // One sample at or before the cut stays, so the level at the left edge of an hour stays known.
    while (samples.size() >= 2 && samples[1].time <= cut)
        samples.pop_front();
    if (recording)
        return;
    updateRange(0.0);
    notifyViewChanged();
    update();
}

void DigitalTimingPlot::setTimeRange(double lo, double hi)
{
    // The previous value is put back instead of false, so a nested call does not end the guard of
    // the outer one.
    const bool previous = settingRange;
    settingRange = true;
    // Remembered so that onRangeChanged() can recognize a report that moved nothing.
    shownMin = lo;
    shownMax = hi;
    setXRange(lo, hi);
    settingRange = previous;
}

// Fits the visible range to the data in one of three ways: a recording, a paused view or the live
// window. A positive span sets the length for a recording; 0 keeps the length shown now.
void DigitalTimingPlot::updateRange(double span)
{
    const double xMin = xMinimum();
    const double xMax = xMaximum();
    if (recording) {
        if (recording->samples.empty())
            return;
        const double first = recording->samples.front().time;
        const double last = recording->samples.back().time;
        const double s = span > 0.0 ? span : xMax - xMin;
        const double duration = last - first;
        // No shorter than the minimum span and no longer than the recording: with 20 s recorded, a
        // wish for 60 shows 20 and a wish for 5 shows 5.
        const double shown =
            s < kTimingMinimumSpan ? kTimingMinimumSpan : std::min(std::max(duration, kTimingMinimumSpan), s);
        // Keeps the window inside the recording. With samples from 0 to 20, 5 s shown and xMin at
        // 18, the start is pulled back to 15.
        const double start = std::min(std::max(first, last - shown), std::max(first, xMin));
        setTimeRange(start, start + shown);
        return;
    }
    const double from = historyStart();
    if (paused) {
        const double shown = std::clamp(xMax - xMin, kTimingMinimumSpan, kTimingHistorySeconds);
        // The same fitting for a paused view, with the pause as its right limit and the start of
        // the history as its left one. The latter moves on during a pause, so an old view can be
        // pushed right.
        const double start = std::min(std::max(pauseTime - shown, from), std::max(from, xMin));
        setTimeRange(start, start + shown);
        return;
    }
    // The widget keeps the window at 1 s or more; a smaller one still gives a usable view.
    const double shown = std::max(double(windowLength), kTimingMinimumSpan);
    // Early in the run the start stays at 0: at 3 s with a 10 s window the view is 0 to 10 and the
    // traces end at 3.
    const double start = std::max(presentTime - shown, from);
    setTimeRange(start, start + shown);
}

// Decides what a range change from outside setTimeRange() means. A recording is fitted again,
// restored auto scroll resumes following, and any other real change of the range pauses the live
// view.
void DigitalTimingPlot::onRangeChanged()
{
    if (settingRange)
        return;
    if (recording) {
        updateRange(0.0);
        notifyViewChanged();
        return;
    }
    if (autoScroll()) {
        setFollowing(true);
        return;
    }
    if (xMinimum() == shownMin && xMaximum() == shownMax)
        return;
    setFollowing(false);
}

void DigitalTimingPlot::onCursorPlaced()
{
    if (recording) {
        notifyViewChanged();
        return;
    }
    // Pausing keeps the marked moment from scrolling away. A view already paused keeps its earlier
    // pauseTime.
    if (!paused) {
        paused = true;
        pauseTime = presentTime;
    }
    updateRange(0.0);
    notifyViewChanged();
    update();
}

void DigitalTimingPlot::setFollowing(bool follow)
{
    // The live state is left as it is behind a recording; the owner is just told to refresh.
    if (recording) {
        notifyViewChanged();
        return;
    }
    if (follow) {
        paused = false;
        hideCursor();
    } else if (!paused) {
        paused = true;
        pauseTime = presentTime;
    }
    updateRange(0.0);
    notifyViewChanged();
    update();
}

void DigitalTimingPlot::setRecording(std::optional<TimingRecording> shown)
{
    // Stored before anything else, as setFollowing() below tests it: with no recording left, the
    // call brings back the live view and clears the pause.
    recording = std::move(shown);
    // The reader never yields a recording without samples; one that has none is not shown.
    if (recording && recording->samples.empty())
        recording.reset();
    channelScroll->setValue(0);
    if (!recording) {
        setFollowing(true);
        return;
    }
    hideCursor();
    const double first = recording->samples.front().time;
    const double duration = recording->samples.back().time - first;
    // Opens at the start of the recording, with the window length but no more than was recorded:
    // 20 s of data with a 60 s window shows 20 s.
    const double length = windowLength <= 0 ? kTimingMinimumSpan
                                            : std::min(std::max(duration, kTimingMinimumSpan), double(windowLength));
    setTimeRange(first, first + length);
}

// The levels at the cursor or, without one, at the right end of the visible data. A time outside
// the data, or before the first sample, gives levels with nothing known.
TimingLevels DigitalTimingPlot::displayedLevels() const
{
    const double t = cursorVisible ? cursorX : std::min(dataEnd(), xMaximum());
    if (t < historyStart() || t > dataEnd())
        return {};
    const auto &data = store();
    const auto after = firstAfter(data, t);
    if (after == data.begin())
        return {};
    return std::prev(after)->levels;
}

// Builds one lane's step line. Each stretch of known levels is a separate piece, so unknown times
// stay as gaps.
QPainterPath DigitalTimingPlot::tracePath(const QRectF &plot, const QRectF &lane, quint32 mask) const
{
    QPainterPath path;
    const auto &data = store();
    const double from = std::max(xMinimum(), historyStart());
    const double to = std::min(xMaximum(), dataEnd());
    if (data.empty() || from > to)
        return path;
    const auto yOf = [&lane](bool high) { return lane.top() + (high ? 0.25 : 0.75) * lane.height(); };
    auto it = firstAfter(data, from);
    std::optional<bool> state;
    if (it != data.begin()) {
        // The level at the left edge comes from the last sample at or before it, which may lie
        // outside the view.
        state = std::prev(it)->levels.level(mask);
        if (state)
            path.moveTo(toPixelX(from, plot), yOf(*state));
    }
    for (; it != data.end() && it->time <= to; ++it) {
        const std::optional<bool> v = it->levels.level(mask);
        // The level becomes known or unknown here: an old piece is drawn up to this point or a new
        // one begins, with no vertical line between them.
        if (v.has_value() != state.has_value()) {
            const double x = toPixelX(it->time, plot);
            if (state)
                path.lineTo(x, yOf(*state));
            if (v)
                path.moveTo(x, yOf(*v));
            state = v;
        } else if (v && *v != *state) {
            const double x = toPixelX(it->time, plot);
            // Across at the old level, then straight up or down to the new one.
            path.lineTo(x, yOf(*state));
            path.lineTo(x, yOf(*v));
            state = v;
        }
    }
    // A level holds until the next change, so the last one runs on to the end of the visible data.
    if (state)
        path.lineTo(toPixelX(to, plot), yOf(*state));
    return path;
}

namespace {

// A lane's trace being built: tracePath's moves and lines, each line turned into its stroke at once.
struct LaneTrace {
    QRectF lane;
    quint32 mask = 0;
    std::optional<bool> state;
    bool started = false;
    QPointF current; // the point the path's last element ends at
    QList<QRectF> *strokes = nullptr;

    // High lies a quarter and low three quarters down the lane: 4 and 12 px in a lane of 16.
    double yOf(bool high) const { return lane.top() + (high ? 0.25 : 0.75) * lane.height(); }

    // QPainterPath ignores points it cannot hold and lines to the point it is at.
    static bool holds(const QPointF &point)
    {
        return std::isfinite(point.x()) && std::isfinite(point.y()) && std::abs(point.x()) < 1e128
               && std::abs(point.y()) < 1e128;
    }
    void moveTo(const QPointF &point)
    {
        if (!holds(point))
            return;
        current = point;
        started = true;
    }
    void lineTo(const QPointF &point)
    {
        if (!holds(point))
            return;
        if (!started) {
            current = QPointF(); // a path begins at the origin
            started = true;
        }
        // A line of no length leaves no stroke, as when a level starts exactly at the right end.
        if (point == current)
            return;
        // Every segment is horizontal or vertical, so a 1.6 px solid stroke with square caps is the
        // segment's rectangle grown by 0.8 px on each side. Filling those is more than twenty times
        // faster than stroking the path antialiased, which a one-hour view of 32 busy lanes needs.
        // Clipped to the lane here rather than by the painter, which costs more per lane.
        constexpr double halfPen = 0.8;
        // A line from (10, 4) to (20, 4) becomes the rectangle from 9.2 to 20.8 across and 3.2 to
        // 4.8 down, before clipping.
        const QRectF stroke = QRectF(QPointF(std::min(current.x(), point.x()) - halfPen,
                                             std::min(current.y(), point.y()) - halfPen),
                                     QPointF(std::max(current.x(), point.x()) + halfPen,
                                             std::max(current.y(), point.y()) + halfPen))
                                  .intersected(lane);
        if (!stroke.isEmpty())
            strokes->append(stroke);
        // Moves on even if clipping left nothing, so the next line starts from the right point.
        current = point;
    }
};

} // namespace

// Gives one list of rectangles per lane, in the order of the lanes given; lists stay empty when
// there is nothing to draw. All lanes are built in a single pass over the samples instead of one
// pass each.
QList<QList<QRectF>> DigitalTimingPlot::traceStrokes(const QRectF &plot, const QList<QRectF> &lanes,
                                                      const QList<quint32> &masks) const
{
    const qsizetype count = std::min(lanes.size(), masks.size());
    QList<QList<QRectF>> strokes(count);
    const auto &data = store();
    const double from = std::max(xMinimum(), historyStart());
    const double to = std::min(xMaximum(), dataEnd());
    if (count == 0 || data.empty() || from > to)
        return strokes;
    std::vector<LaneTrace> traces(static_cast<size_t>(count));
    quint32 anyMask = 0;
    auto it = firstAfter(data, from);
    for (qsizetype n = 0; n < count; ++n) {
        LaneTrace &trace = traces[size_t(n)];
        trace.lane = lanes.at(n);
        trace.mask = masks.at(n);
        // These pointers stay valid because the outer list has its full size already and does not
        // grow while the traces are built.
        trace.strokes = &strokes[n];
        anyMask |= trace.mask;
        if (it != data.begin()) {
            trace.state = std::prev(it)->levels.level(trace.mask);
            if (trace.state)
                trace.moveTo(QPointF(toPixelX(from, plot), trace.yOf(*trace.state)));
        }
    }
    // A lane's level can change only at a sample that changes one of its bits; tracePath's steps
    // do nothing at the others, so only the lanes of the changed bits are visited at a sample
    // (a lane of several bits once), each lane as tracePath does.
    std::array<std::vector<qsizetype>, 32> lanesOfBit;
    for (qsizetype n = 0; n < count; ++n) {
        // Clearing the lowest set bit steps through the mask: 1010 enters the lane under bit 1,
        // then under bit 3.
        for (quint32 bits = traces[size_t(n)].mask; bits != 0; bits &= bits - 1)
            lanesOfBit[size_t(std::countr_zero(bits))].push_back(n);
    }
    // The number of the sample at which each lane was last handled. Visits count from 0, so -1
    // matches none.
    std::vector<qsizetype> visitedAt(static_cast<size_t>(count), -1);
    // toPixelX's very steps.
    const double xMin = xMinimum();
    // The lower limit avoids a division by zero.
    const double xSpan = std::max(xMaximum() - xMin, 1e-6);
    const auto pixelOf = [&](double time) { return plot.left() + plot.width() * (time - xMin) / xSpan; };
    // With no earlier sample nothing is known, which agrees with the unset state of the traces.
    TimingLevels previous = it != data.begin() ? std::prev(it)->levels : TimingLevels{0, 0};
    for (qsizetype visit = 0; it != data.end() && it->time <= to; ++it, ++visit) {
        // A bit counts as changed if its level or its being known differs. From high 01 to high
        // 11, both fully known, this is 10, so only lanes using bit 1 are visited.
        const quint32 changed = ((it->levels.high ^ previous.high) | (it->levels.known ^ previous.known)) & anyMask;
        previous = it->levels;
        for (quint32 bits = changed; bits != 0; bits &= bits - 1) {
            for (const qsizetype n : lanesOfBit[size_t(std::countr_zero(bits))]) {
                if (visitedAt[size_t(n)] == visit)
                    continue;
                visitedAt[size_t(n)] = visit;
                LaneTrace &trace = traces[size_t(n)];
                const std::optional<bool> v = it->levels.level(trace.mask);
                if (v.has_value() != trace.state.has_value()) {
                    const double x = pixelOf(it->time);
                    if (trace.state)
                        trace.lineTo(QPointF(x, trace.yOf(*trace.state)));
                    if (v)
                        trace.moveTo(QPointF(x, trace.yOf(*v)));
                    trace.state = v;
                } else if (v && *v != *trace.state) {
                    const double x = pixelOf(it->time);
                    trace.lineTo(QPointF(x, trace.yOf(*trace.state)));
                    trace.lineTo(QPointF(x, trace.yOf(*v)));
                    trace.state = v;
                }
            }
        }
    }
    for (LaneTrace &trace : traces) {
        if (trace.state)
            trace.lineTo(QPointF(toPixelX(to, plot), trace.yOf(*trace.state)));
    }
    return strokes;
}

// The rectangles already include the pen's width, so they are filled without an outline that would
// thicken them.
void DigitalTimingPlot::drawTrace(QPainter *painter, const QList<QRectF> &strokes, const Channel &channel) const
{
    if (strokes.isEmpty())
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(channel.color);
    painter->drawRects(strokes.constData(), int(strokes.size()));
}

void DigitalTimingPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    const QColor background = dark ? QColor(0x20, 0x20, 0x20) : QColor(0xff, 0xff, 0xff);
    const QColor plotFill = dark ? QColor(22, 22, 22) : QColor(248, 250, 252);
    const QColor band = dark ? QColor(29, 29, 29) : QColor(241, 245, 250);
    const QColor grid = dark ? QColor(255, 255, 255, 33) : QColor(0, 0, 0, 24);
    const QColor text = dark ? QColor(0xe8, 0xed, 0xf4) : QColor(0x27, 0x35, 0x49);

    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 8.0, 8.0);

    const QRectF plot = plotArea();
    if (plot.width() < 2.0 || plot.height() < 2.0)
        return;

    const int lanes = visibleLaneCount();
    const int first = channelScroll->value();
    const double xMin = xMinimum();
    const double xMax = xMaximum();
    const TimingTickStep tick = timingTickStep(xMax - xMin, plot.width());
    // The first multiple of the step at or after the left edge: for 3.2 s and a step of 1 it is 4.
    const double firstTick = std::ceil(xMin / tick.step) * tick.step;
    // A bound on the loop whatever the range; 720 px allow 23 ticks.
    const int maxTicks = int(plot.width() / 36.0) + 3;
    QList<double> ticks;
    for (int j = 0; j < maxTicks; ++j) {
        // Multiplied out from the first tick, so rounding errors do not add up along the axis.
        double t = firstTick + j * tick.step;
        // The small allowance keeps a tick that rounding put just beyond the right edge.
        if (t > xMax + 0.000001 * tick.step)
            break;
        if (t == 0.0)
            t = 0.0; // no "-0 s"
        ticks.append(t);
    }
    QList<QRectF> laneRects;
    QList<quint32> laneMasks;
    for (int i = 0; i < lanes && first + i >= 0 && first + i < channels.size(); ++i) {
        laneRects.append(laneRect(plot, i));
        laneMasks.append(channels.at(first + i).mask);
    }
    // The plot's ground: its fill, the lane bands and the grid, which the traces blend over.
    const auto paintGround = [&](QPainter *target) {
        target->fillRect(plot, plotFill);
        for (int i = 0; i < lanes; ++i) {
            // Goes by the channel's index rather than the lane's, so a channel keeps its shade
            // while scrolling.
            if ((first + i) % 2 == 1)
                target->fillRect(laneRect(plot, i), band);
        }
        for (const double t : ticks) {
            const double x = toPixelX(t, plot);
            drawAxisLine(target, QLineF(x, plot.top(), x, plot.bottom()), grid);
        }
        for (const QRectF &lane : laneRects)
            drawAxisLine(target, QLineF(plot.left(), lane.bottom(), plot.right(), lane.bottom()), grid);
    };
    const QList<QList<QRectF>> strokes = traceStrokes(plot, laneRects, laneMasks);

    // On a raster image the ground and the traces go through a layer of the plot and one pixel
    // around it, which the lines' ends reach: there the traces' thousands of rectangles blend as
    // the painter blends them, without its rasterizer's cost per rectangle. The pixel around lies
    // in the background's plain inside; the plot area's edges are whole pixels.
    QPointF shift;
    QSize deviceSize;
    const QRect layerArea = plot.toAlignedRect().adjusted(-1, -1, 1, 1);
    // Used only if the whole layer, its extra pixel included, lies inside the target; otherwise
    // the painter draws directly.
    const bool layered = exactRasterTarget(&painter, &shift, &deviceSize)
                         && QRect(QPoint(), deviceSize).contains(layerArea.translated(shift.toPoint()));
    if (layered) {
        // The layer is kept between paints and made anew when its size changes.
        if (plotLayer.size() != layerArea.size())
            plotLayer = QImage(layerArea.size(), QImage::Format_ARGB32_Premultiplied);
        // Clears the previous frame and makes all pixels opaque, the border around the plot too,
        // which the plain copy below depends on.
        plotLayer.fill(background);
        {
            // The inner scope ends this painter before the traces are written straight into the
            // image.
            QPainter layerPainter(&plotLayer);
            layerPainter.setRenderHint(QPainter::Antialiasing);
            layerPainter.translate(-layerArea.topLeft());
            paintGround(&layerPainter);
        }
        const QPoint origin = layerArea.topLeft() + shift.toPoint();
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            fillRectsExactly(&plotLayer, origin, shift, strokes.at(i).constData(), strokes.at(i).size(),
                             channels.at(first + int(i)).color);
        }
        // Every pixel of the layer is opaque: copied, not blended.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(layerArea.topLeft(), plotLayer);
        // Put back because the labels and the cursor drawn later must blend.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        paintGround(&painter);
        for (qsizetype i = 0; i < strokes.size(); ++i)
            drawTrace(&painter, strokes.at(i), channels.at(first + int(i)));
    }

    // The time axis's labels.
    const QLocale locale;
    painter.setFont(font());
    painter.setPen(text);
    for (const double t : ticks) {
        const double x = toPixelX(t, plot);
        painter.drawText(QRectF(x - 35.0, plot.bottom() + 2.0, 70.0, 18.0), Qt::AlignCenter,
                         locale.toString(t, 'f', tick.decimals) + QStringLiteral(" s"));
    }

    // Looked up once, so the values beside all lanes belong to the same moment.
    const TimingLevels levels = displayedLevels();
    const double laneHeight = plot.height() / std::max(lanes, 1);
    QFont laneFont = font();
    // The name's font follows the lane height: 12 px gives 10, and lanes of 15 px or more get the
    // largest size, 13.
    laneFont.setPixelSize(std::clamp(int(laneHeight) - 2, 8, 13));
    painter.setFont(laneFont);
    const QFontMetricsF laneMetrics(laneFont);
    // The value column ends at the scroll bar when there is something to scroll, otherwise at the
    // widget's edge.
    const double valueRight = channelScroll->maximum() != 0 ? channelScroll->x() : width();
    const double nameWidth = std::trunc(plot.left() - 16.0);
    const bool showValues = areValueTagsVisible();
    for (qsizetype i = 0; i < laneRects.size(); ++i) {
        const Channel &channel = channels.at(first + int(i));
        const QRectF &lane = laneRects.at(i);
        painter.fillRect(QRectF(6.0, lane.center().y() - 4.0, 3.0, 8.0), channel.color);
        painter.setPen(text);
        painter.drawText(QRectF(13.0, lane.top(), plot.left() - 16.0, lane.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         laneMetrics.elidedText(channel.name, Qt::ElideRight, nameWidth));
        if (showValues) {
            const std::optional<bool> level = levels.level(channel.mask);
            const QString value = !level ? QStringLiteral("—") : *level ? QStringLiteral("1") : QStringLiteral("0");
            painter.drawText(QRectF(plot.right(), lane.top(), valueRight - plot.right(), lane.height()),
                             Qt::AlignCenter, value);
        }
    }

    if (channels.isEmpty()) {
        painter.setFont(font());
        painter.setPen(text);
        painter.drawText(plot, Qt::AlignCenter, translated("请选择通道"));
    }

    drawCursor(&painter, plot, LumoraQt::themeColor());
}

void DigitalTimingPlot::mousePressEvent(QMouseEvent *event)
{
    // The right button neither zooms nor places the cursor here.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    ChartViewport::mousePressEvent(event);
}

void DigitalTimingPlot::wheelEvent(QWheelEvent *event)
{
    // The pixel distance is preferred where the device reports one; otherwise the wheel's angle
    // gives the direction.
    const int dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y();
    const QRectF plot = plotArea();
    const QPointF position = event->position();
    // Only the columns left and right of the plot scroll the lanes; over the plot the wheel goes
    // to the base class.
    const bool besidePlot = position.y() >= plot.top() && position.y() <= plot.bottom()
                            && (position.x() < plot.left() || position.x() > plot.right());
    if (channelScroll->maximum() > 0 && dy != 0 && besidePlot) {
        // One lane per event, whatever the distance.
        channelScroll->setValue(channelScroll->value() + (dy > 0 ? -1 : 1));
        event->accept();
        return;
    }
    ChartViewport::wheelEvent(event);
}

void DigitalTimingPlot::resizeEvent(QResizeEvent *event)
{
    ChartViewport::resizeEvent(event);
    // The number of lanes that fit depends on the height, so the bar's place and range are worked
    // out again.
    updateChannelScroll();
}

// Calls QWidget's handler rather than ChartViewport's; that one ignores the event, which passes it
// on to the parent.
void DigitalTimingPlot::contextMenuEvent(QContextMenuEvent *event)
{
    // The chart widget around the plot may offer its own menu.
    QWidget::contextMenuEvent(event);
}

} // namespace tmsl
