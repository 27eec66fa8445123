#pragma once

// The drawing surface of the digital timing chart: one lane per shown channel with its level over
// time (high, low, or a gap while unknown), a time axis, the lane names on the left and the levels
// at the displayed time on the right. It owns the live store of level changes (the last hour, at
// most 10000 samples) and may show an imported recording instead. The kit plot underneath holds
// only the x range, the pan and zoom gestures and the value-tag flag; no series are added to it.

#include "core/pointmap/chart_history.h"
#include "widgets/chart_viewport.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class QContextMenuEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QResizeEvent;
class QWheelEvent;

namespace LumoraQt {
class ScrollBar;
}

namespace tmsl {

// The live store keeps at most this many level changes and the last hour of them.
inline constexpr int kTimingStoreLimit = 10000;
inline constexpr double kTimingHistorySeconds = 3600.0;
// No view of the time axis is ever narrower.
inline constexpr double kTimingMinimumSpan = 0.02;

// The grid step of the time axis: 1, 2 or 5 × 10^k, and the decimals its labels need.
struct TimingTickStep {
    double step = 1.0;
    int decimals = 0;
};
// About one tick per 72 px of the width over the span (spans below the minimum count as it).
TimingTickStep timingTickStep(double span, double width);

// Stores a sample at the end of the store unless its levels repeat the newest ones (whatever its
// time); drops the oldest beyond kTimingStoreLimit. True when the sample was stored.
bool appendTimingSample(std::deque<TimingSample> &store, const TimingSample &sample);

class DigitalTimingPlot : public ChartViewport {
    Q_OBJECT
public:
    struct Channel {
        quint32 mask = 0; // the bit of the channel's definition index
        QString name;
        QColor color;
    };

    explicit DigitalTimingPlot(QWidget *parent = nullptr);
    ~DigitalTimingPlot() override;

    // Definitions are {"name", "color"} objects, index n being channel n; the mask picks the shown
    // ones. Indices from 32 on have no bit and are ignored. With measureNames the label column
    // widens to the longest name.
    void setChannels(const QJsonArray &definitions, quint32 mask, bool measureNames);
    bool append(const TimingSample &sample);
    // Moves the present, trims the store to the last hour and, live, moves a following view.
    void advance(double now);
    void setFollowing(bool follow);
    // Span in seconds, used only with a recording; 0 or less keeps the current span.
    void updateRange(double span);
    void setTimeRange(double lo, double hi);
    // None returns to the live view, following.
    void setRecording(std::optional<TimingRecording> recording);
    // The levels at the cursor, or at the end of the shown data within the view.
    TimingLevels displayedLevels() const;
    int visibleLaneCount() const;
    void updateChannelScroll();
    QRectF plotArea() const override;

    // The channel's trace over the plot's current view, in the lane (tests compare its elements).
    QPainterPath tracePath(const QRectF &plot, const QRectF &lane, quint32 mask) const;
    // The rectangles that fill each lane's trace over the current view (lanes[i] for masks[i]):
    // every segment of the trace grown by half the 1.6 px pen and cut to its lane, in the trace's
    // order, empty ones left out. The view's samples are read once for all lanes.
    QList<QList<QRectF>> traceStrokes(const QRectF &plot, const QList<QRectF> &lanes,
                                      const QList<quint32> &masks) const;
    // Screen lane i of the plot area.
    QRectF laneRect(const QRectF &plot, int lane) const;
    // The earliest and latest time the shown data covers.
    double historyStart() const;
    double dataEnd() const;

    std::function<void()> viewChanged;
    LumoraQt::ScrollBar *channelScroll = nullptr;
    QList<Channel> channels;
    std::deque<TimingSample> samples;
    std::optional<TimingRecording> recording;
    double pauseTime = 0.0;
    bool paused = false;
    double presentTime = 0.0;
    double shownMin = 0.0;
    double shownMax = 10.0;
    int windowLength = 10;
    int labelWidth = 58;
    bool settingRange = false;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void onRangeChanged();
    void onCursorPlaced();
    void notifyViewChanged();
    const std::deque<TimingSample> &store() const;
    void drawTrace(QPainter *painter, const QList<QRectF> &strokes, const Channel &channel) const;

    // The plot area's layer of the last paint, kept for the next one.
    QImage plotLayer;
};

} // namespace tmsl
