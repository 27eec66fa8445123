// What part of the plot's data is shown and when it is repainted: the plot area, the shown x
// and y ranges, the index ranges in view, the range setters and the throttled refresh.
#include "kit/realtime_plot_widget.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace LumoraQt {

namespace {

constexpr double plotViewLargest = std::numeric_limits<double>::max();

// Ranges closer than this are taken as unchanged; +1 keeps values around zero comparable.
bool plotViewSameEnd(double a, double b)
{
    return qFuzzyCompare(a + 1.0, b + 1.0);
}

} // namespace

// ---- Geometry ----

QRectF RealtimePlotWidget::plotRect() const
{
    const double right = m_valueTagsVisible ? 58.0 : 18.0;
    return QRectF(58.0, 18.0, width() - 58.0 - right, height() - 18.0 - 42.0);
}

QPointF RealtimePlotWidget::mapToPlot(const QPointF &point, const QRectF &plotArea, double xMinimum, double xMaximum,
                                      double yMinimum, double yMaximum) const
{
    const double x = plotArea.left() + (point.x() - xMinimum) / std::max(xMaximum - xMinimum, 1e-6) * plotArea.width();
    const double y = plotArea.top() + plotArea.height()
                     - (point.y() - yMinimum) / std::max(yMaximum - yMinimum, 1e-6) * plotArea.height();
    return {x, y};
}

QPointF RealtimePlotWidget::mapFromPlot(const QPointF &point, const QRectF &plotArea, double xMinimum,
                                        double xMaximum, double yMinimum, double yMaximum) const
{
    // A plot area of a pixel or less would divide by almost nothing; the offset is used as is.
    double u = point.x() - plotArea.left();
    if (plotArea.width() > 1.0)
        u /= plotArea.width();
    double v = plotArea.top() + plotArea.height() - point.y();
    if (plotArea.height() > 1.0)
        v /= plotArea.height();
    return {xMinimum + std::max(xMaximum - xMinimum, 1e-6) * u, yMinimum + std::max(yMaximum - yMinimum, 1e-6) * v};
}

// ---- Shown ranges ----

double RealtimePlotWidget::logicalX(const PlotSeries &series, int logicalIndex) const
{
    if (m_capacity > 0) {
        // A comparison instead of a division: the throttle check runs on every append.
        const qint64 slot = qint64(series.head) + logicalIndex;
        return series.ring.at(int(slot >= m_capacity ? slot - m_capacity : slot)).x();
    }
    return series.chunks.at(logicalIndex / chunkSize).at(logicalIndex % chunkSize).x();
}

bool RealtimePlotWidget::visibleXExtent(double *oldest, double *newest, bool *allOrdered) const
{
    bool found = false;
    *oldest = plotViewLargest;
    *newest = -plotViewLargest;
    *allOrdered = true;
    for (const PlotSeries &series : m_series) {
        if (!series.visible || series.count <= 0)
            continue;
        found = true;
        *oldest = std::min(*oldest, logicalX(series, 0));
        *newest = std::max(*newest, logicalX(series, series.count - 1));
        *allOrdered = *allOrdered && series.xOrdered;
    }
    return found;
}

void RealtimePlotWidget::shownXRange(double *minimum, double *maximum) const
{
    if (!m_autoScroll) {
        *minimum = m_xMinimum;
        *maximum = m_xMaximum;
        return;
    }
    double oldest = 0.0;
    double newest = 0.0;
    bool allOrdered = true;
    if (!visibleXExtent(&oldest, &newest, &allOrdered)) {
        *maximum = 1.0;
        *minimum = std::max(1.0 - m_visibleSpan, 0.0);
        return;
    }
    *maximum = newest > oldest ? newest : oldest + 1.0;
    // A series that is not x-ordered may hold older x anywhere, so no floor applies.
    const double floor = allOrdered ? oldest : -plotViewLargest;
    *minimum = std::max(*maximum - m_visibleSpan, floor);
}

double RealtimePlotWidget::viewXMinimum() const
{
    double minimum = 0.0;
    double maximum = 0.0;
    shownXRange(&minimum, &maximum);
    return minimum;
}

double RealtimePlotWidget::viewXMaximum() const
{
    double minimum = 0.0;
    double maximum = 0.0;
    shownXRange(&minimum, &maximum);
    return maximum;
}

void RealtimePlotWidget::visibleYRange(double xMinimum, double xMaximum, double *yMinimum, double *yMaximum) const
{
    if (!yMinimum || !yMaximum)
        return;
    double minimum = plotViewLargest;
    double maximum = -plotViewLargest;
    if (m_autoYRange) {
        for (int index = 0; index < m_series.size(); ++index) {
            if (!m_series.at(index).visible)
                continue;
            int first = 0;
            int last = 0;
            visibleIndexRange(index, xMinimum, xMaximum, &first, &last, false);
            seriesYRange(index, first, last, &minimum, &maximum);
        }
    }
    if (!m_autoYRange || (minimum == plotViewLargest && maximum == -plotViewLargest)) {
        *yMinimum = m_yMinimum;
        *yMaximum = m_yMaximum;
        return;
    }
    const double span = maximum - minimum;
    const double margin = span > 1e-6 ? std::max(0.12 * span, 0.2) : 0.2;
    // Data near the ends of the double range would get infinite ends; the largest finite ones
    // show the same.
    double low = std::max(minimum - margin, -plotViewLargest);
    double high = std::min(maximum + margin, plotViewLargest);
    if (minimum >= 0.0) {
        if (low < 0.0)
            low = 0.0;
    } else if (maximum <= 0.0 && high > 0.0) {
        high = 0.0;
    }
    *yMinimum = low;
    *yMaximum = high;
}

void RealtimePlotWidget::shownRanges(double *xMinimum, double *xMaximum, double *yMinimum, double *yMaximum) const
{
    shownXRange(xMinimum, xMaximum);
    *yMinimum = m_yMinimum;
    *yMaximum = m_yMaximum;
    visibleYRange(*xMinimum, *xMaximum, yMinimum, yMaximum);
}

// ---- Index ranges ----

int RealtimePlotWidget::lowerBoundX(const PlotSeries &series, int from, int to, double x, bool strict) const
{
    int low = from;
    int high = to;
    const auto before = [strict, x](double value) { return strict ? !(value > x) : value < x; };
    // Samples are mostly evenly spaced in x, so the index interpolated between the ends and its
    // neighbour usually settle the search in two looks; the throttle check runs this on every
    // append, and a full binary search mispredicts a branch a step. Whatever the guess, it only
    // narrows [low, high) around the same answer.
    if (high - low > 16) {
        const double lowX = logicalX(series, low);
        const double highX = logicalX(series, high - 1);
        // A view's ends often lie at or past the series' ends.
        if (!before(lowX))
            return low;
        if (before(highX))
            return high;
        const double share = (x - lowX) / (highX - lowX);
        if (share > 0.0 && share < 1.0) {
            const int guess = low + int(share * double(high - 1 - low));
            // The first point is before x and the last is not, so the answer lies in (low, high).
            if (before(logicalX(series, guess))) {
                low = guess + 1;
                if (low == high || !before(logicalX(series, low)))
                    return low;
            } else {
                if (guess == low || before(logicalX(series, guess - 1)))
                    return guess;
                high = guess - 1;
            }
        }
    }
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(logicalX(series, middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void RealtimePlotWidget::visibleIndexRange(int seriesIndex, double xMinimum, double xMaximum, int *first, int *last,
                                           bool widen) const
{
    if (!first || !last)
        return;
    *first = 0;
    *last = 0;
    if (!hasSeries(seriesIndex))
        return;
    const PlotSeries &series = m_series.at(seriesIndex);
    if (series.count <= 0)
        return;
    if (!series.xOrdered) {
        // Unordered x can lie anywhere; scanning for them would cost more than drawing them.
        *last = series.count;
        return;
    }
    *first = lowerBoundX(series, 0, series.count, xMinimum, false);
    *last = lowerBoundX(series, *first, series.count, xMaximum, true);
    if (widen) {
        *first = std::max(0, *first - 1);
        *last = std::min(series.count, *last + 1);
    }
}

int RealtimePlotWidget::nearestDataIndex(int seriesIndex, double x, int first, int last) const
{
    if (!hasSeries(seriesIndex) || first >= last)
        return -1;
    const PlotSeries &series = m_series.at(seriesIndex);
    const int from = std::max(0, std::min(first, series.count));
    const int to = std::min(last, series.count);
    if (from >= to)
        return -1;
    if (series.xOrdered) {
        const int bound = lowerBoundX(series, from, to, x, false);
        if (bound <= from)
            return from;
        if (bound >= to)
            return to - 1;
        const double before = std::abs(logicalX(series, bound - 1) - x);
        const double after = std::abs(logicalX(series, bound) - x);
        return before <= after ? bound - 1 : bound;
    }
    int nearest = from;
    double nearestDistance = std::abs(logicalX(series, from) - x);
    for (int index = from + 1; index < to; ++index) {
        const double distance = std::abs(logicalX(series, index) - x);
        if (distance < nearestDistance) {
            nearest = index;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// ---- Setters ----

void RealtimePlotWidget::setXRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    if (maximum - minimum < 1e-6)
        maximum = minimum + 1.0;
    if (!m_autoScroll && plotViewSameEnd(minimum, m_xMinimum) && plotViewSameEnd(maximum, m_xMaximum))
        return;
    m_autoScroll = false;
    m_xMinimum = minimum;
    m_xMaximum = maximum;
    m_visibleSpan = std::max(maximum - minimum, 1.0);
    update();
    Q_EMIT rangeChanged();
    Q_EMIT interactionChanged();
}

void RealtimePlotWidget::setXMinimum(double minimum)
{
    setXRange(minimum, std::max(m_xMaximum, minimum + 1e-6));
}

void RealtimePlotWidget::setXMaximum(double maximum)
{
    setXRange(std::min(m_xMinimum, maximum - 1e-6), maximum);
}

void RealtimePlotWidget::setYRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    if (maximum - minimum < 1e-6)
        maximum = minimum + 1.0;
    if (!m_autoYRange && plotViewSameEnd(minimum, m_yMinimum) && plotViewSameEnd(maximum, m_yMaximum))
        return;
    m_autoYRange = false;
    m_yMinimum = minimum;
    m_yMaximum = maximum;
    update();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setYMinimum(double minimum)
{
    setYRange(minimum, std::max(m_yMaximum, minimum + 1e-6));
}

void RealtimePlotWidget::setYMaximum(double maximum)
{
    setYRange(std::min(m_yMinimum, maximum - 1e-6), maximum);
}

void RealtimePlotWidget::setVisibleSpan(double span)
{
    // An infinite window has no point count; like the other non-finite inputs it is ignored.
    if (std::isinf(span) && span > 0.0)
        return;
    if (!(span > 1.0))
        span = 1.0;
    if (plotViewSameEnd(span, m_visibleSpan))
        return;
    m_visibleSpan = span;
    // Counted in double and limited before the conversion: huge spans do not fit in an int.
    const double points = std::ceil(span) + 1.0;
    m_maximumVisiblePoints = points >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                : std::max(2, int(points));
    if (!m_autoScroll)
        m_xMaximum = m_xMinimum + span;
    update();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setMaximumVisiblePoints(int count)
{
    count = std::max(count, 2);
    if (count == m_maximumVisiblePoints)
        return;
    m_maximumVisiblePoints = count;
    m_visibleSpan = double(count) - 1.0;
    if (!m_autoScroll)
        m_xMaximum = m_xMinimum + double(count) - 1.0;
    update();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setAutoScroll(bool enabled)
{
    if (enabled == m_autoScroll)
        return;
    m_autoScroll = enabled;
    update();
    Q_EMIT interactionChanged();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setAutoYRange(bool enabled)
{
    if (enabled == m_autoYRange)
        return;
    m_autoYRange = enabled;
    update();
    Q_EMIT rangeChanged();
}

namespace {

// The six display flags share one rule: an unchanged flag does nothing.
template <typename Emit>
void plotViewSetFlag(bool *flag, bool value, QWidget *plot, Emit emitChange)
{
    if (*flag == value)
        return;
    *flag = value;
    plot->update();
    emitChange();
}

} // namespace

void RealtimePlotWidget::setGridVisible(bool visible)
{
    plotViewSetFlag(&m_gridVisible, visible, this, [this] { Q_EMIT appearanceChanged(); });
}

void RealtimePlotWidget::setFillVisible(bool visible)
{
    plotViewSetFlag(&m_fillVisible, visible, this, [this] { Q_EMIT appearanceChanged(); });
}

void RealtimePlotWidget::setPointsVisible(bool visible)
{
    plotViewSetFlag(&m_pointsVisible, visible, this, [this] { Q_EMIT appearanceChanged(); });
}

void RealtimePlotWidget::setCrosshairVisible(bool visible)
{
    if (!visible && m_crosshairVisible)
        m_interaction.hoverActive = false;
    plotViewSetFlag(&m_crosshairVisible, visible, this, [this] { Q_EMIT appearanceChanged(); });
}

void RealtimePlotWidget::setLegendVisible(bool visible)
{
    plotViewSetFlag(&m_legendVisible, visible, this, [this] { Q_EMIT appearanceChanged(); });
}

void RealtimePlotWidget::setValueTagsVisible(bool visible)
{
    plotViewSetFlag(&m_valueTagsVisible, visible, this, [this] { Q_EMIT appearanceChanged(); });
}

void RealtimePlotWidget::resetView()
{
    m_autoScroll = true;
    m_autoYRange = true;
    update();
    Q_EMIT interactionChanged();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::showAllData()
{
    double smallest = plotViewLargest;
    double largest = -plotViewLargest;
    for (int index = 0; index < m_series.size(); ++index) {
        const PlotSeries &series = m_series.at(index);
        if (!series.visible || series.count <= 0)
            continue;
        if (series.xOrdered) {
            smallest = std::min(smallest, logicalX(series, 0));
            largest = std::max(largest, logicalX(series, series.count - 1));
            continue;
        }
        for (int point = 0; point < series.count; ++point) {
            const double x = logicalX(series, point);
            smallest = std::min(smallest, x);
            largest = std::max(largest, x);
        }
    }
    // The extent of x near both ends of the double range would be infinite.
    const double extent = largest > smallest ? std::min(largest - smallest, plotViewLargest) : 0.0;
    m_visibleSpan = std::max(extent, double(m_maximumVisiblePoints) - 1.0);
    m_autoScroll = true;
    m_autoYRange = true;
    update();
    Q_EMIT interactionChanged();
    Q_EMIT rangeChanged();
}

// ---- Refresh ----

void RealtimePlotWidget::setRefreshRate(int framesPerSecond)
{
    if (framesPerSecond <= 0) {
        if (m_refreshRate == 0)
            return;
        m_refreshRate = 0;
        m_redrawTimer->stop();
        flushScheduledDataUpdate();
        Q_EMIT refreshRateChanged(0);
        return;
    }
    if (framesPerSecond == m_refreshRate)
        return;
    m_refreshRate = framesPerSecond;
    if (m_redrawPending)
        m_redrawTimer->start(refreshInterval());
    Q_EMIT refreshRateChanged(m_refreshRate);
}

void RealtimePlotWidget::scheduleDataUpdate()
{
    if (m_refreshRate != 0 && shouldThrottleDataUpdates()) {
        m_redrawPending = true;
        // A running timer is not restarted, so a stream of appends repaints once per interval.
        if (!m_redrawTimer->isActive())
            m_redrawTimer->start(refreshInterval());
        return;
    }
    m_redrawPending = false;
    if (m_redrawTimer->isActive())
        m_redrawTimer->stop();
    update();
}

bool RealtimePlotWidget::shouldThrottleDataUpdates() const
{
    const qint64 threshold = std::max<qint64>(2000, 4 * qint64(width()));
    double xMinimum = 0.0;
    double xMaximum = 0.0;
    shownXRange(&xMinimum, &xMaximum);
    qint64 inView = 0;
    for (int index = 0; index < m_series.size(); ++index) {
        if (!m_series.at(index).visible || m_series.at(index).count <= 0)
            continue;
        int first = 0;
        int last = 0;
        visibleIndexRange(index, xMinimum, xMaximum, &first, &last, false);
        inView += std::max(0, last - first);
        // Stops early: with many points in view the first series usually decides.
        if (inView > threshold)
            return true;
    }
    return false;
}

void RealtimePlotWidget::flushScheduledDataUpdate()
{
    if (!m_redrawPending)
        return;
    m_redrawPending = false;
    update();
}

} // namespace LumoraQt
