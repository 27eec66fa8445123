#include "widgets/chart_plot.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// Far beyond any screen, well inside int: a column of a wildly zoomed view stays defined.
constexpr double chartColumnLimit = 1e9;

// Qt::DashLine at the overlay's width: 4 widths drawn, 2 left out.
constexpr double overlayPenWidth = 2.0;
constexpr double overlayDash = 4.0 * overlayPenWidth;
constexpr double overlayGap = 2.0 * overlayPenWidth;

// The part [enter, leave] (fractions of the way) of the segment that lies in the rectangle; false
// when none does.
bool overlaySpanInside(const QPointF &from, const QPointF &to, const QRectF &rect, double *enter, double *leave)
{
    double first = 0.0;
    double last = 1.0;
    // One side: direction × t ≤ room.
    const auto side = [&](double direction, double room) {
        if (direction == 0.0)
            return room >= 0.0;
        const double t = room / direction;
        if (direction < 0.0) {
            if (t > last)
                return false;
            first = std::max(first, t);
        } else {
            if (t < first)
                return false;
            last = std::min(last, t);
        }
        return true;
    };
    const QPointF delta = to - from;
    if (!side(-delta.x(), from.x() - rect.left()) || !side(delta.x(), rect.right() - from.x())
        || !side(-delta.y(), from.y() - rect.top()) || !side(delta.y(), rect.bottom() - from.y()))
        return false;
    *enter = first;
    *leave = last;
    return first <= last;
}

// The dashes of an open polyline, stroked as separate lines with the solid pen set on the painter
// (a dash through a vertex is two lines whose square caps cover the corner). Qt strokes a dashed
// polyline as one outline, and the outline of a reduced curve (a dense zigzag over every pixel
// column) rasterised about twenty times slower than its pieces one by one. Only the stretches inside the rectangle are dashed; the
// pattern's phase runs on across the others, so a sample millions of pixels away costs nothing.
void drawOverlayDashes(QPainter *painter, const QPolygonF &line, const QRectF &visible)
{
    if (line.isEmpty())
        return;
    const double period = overlayDash + overlayGap;
    double phase = 0.0; // distance into the current period; below overlayDash inside a dash
    QPolygonF dash{line.first()};
    QList<QLineF> pieces;
    const auto flush = [&] {
        for (qsizetype k = 1; k < dash.size(); ++k)
            pieces.append(QLineF(dash.at(k - 1), dash.at(k)));
        dash.clear();
    };
    const auto skip = [&](double distance, const QPointF &resume) {
        flush();
        phase = std::fmod(phase + distance, period);
        if (phase < overlayDash)
            dash.append(resume);
    };
    for (qsizetype index = 1; index < line.size(); ++index) {
        const QPointF from = line.at(index - 1);
        const QPointF to = line.at(index);
        const double length = QLineF(from, to).length();
        if (!(length > 0.0))
            continue;
        if (!std::isfinite(length)) {
            flush();
            phase = 0.0;
            dash.append(to);
            continue;
        }
        const auto pointAt = [&](double distance) { return from + (to - from) * (distance / length); };
        double enter = 0.0;
        double leave = 0.0;
        if (!overlaySpanInside(from, to, visible, &enter, &leave)) {
            skip(length, to);
            continue;
        }
        double travelled = enter * length;
        if (travelled > 0.0)
            skip(travelled, pointAt(travelled));
        const double end = leave * length;
        while (travelled < end) {
            const bool inDash = phase < overlayDash;
            const double boundary = (inDash ? overlayDash : period) - phase;
            if (boundary > end - travelled) {
                // The visible stretch ends inside this dash or gap; a dash goes on through it.
                phase += end - travelled;
                if (inDash)
                    dash.append(end < length ? pointAt(end) : to);
                break;
            }
            travelled += boundary;
            const QPointF at = pointAt(travelled);
            if (inDash) {
                dash.append(at);
                flush();
                phase = overlayDash;
            } else {
                dash.append(at);
                phase = 0.0;
            }
        }
        if (end < length)
            skip(length - end, to);
    }
    flush();
    painter->drawLines(pieces);
}

} // namespace

ChartPlot::ChartPlot(QWidget *parent) : ChartViewport(parent)
{
    connect(this, &LumoraQt::RealtimePlotWidget::rangeChanged, this, &ChartPlot::watchRange);
    fitView();
}

void ChartPlot::fitView()
{
    if (!autoFit) {
        update();
        return;
    }
    double lowest = std::numeric_limits<double>::max();
    double highest = -std::numeric_limits<double>::max();
    qsizetype longest = 0;
    // NaN never wins a comparison. Infinities are skipped as well, since one of them would make the
    // whole range unusable; they are rare, so only a list that holds one is scanned a second time.
    const auto take = [&](const QList<double> &values) {
        longest = std::max(longest, values.size());
        double low = lowest;
        double high = highest;
        for (const double value : values) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
        if (std::isinf(low) || std::isinf(high)) {
            low = lowest;
            high = highest;
            for (const double value : values) {
                if (!std::isfinite(value))
                    continue;
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        lowest = low;
        highest = high;
    };
    for (int index = 0; index < seriesValues.size(); ++index) {
        if (isSeriesVisible(index))
            take(seriesValues.at(index));
    }
    for (int index = 0; index < overlayValues.size(); ++index) {
        if (!(index < overlayHidden.size() && overlayHidden.at(index)))
            take(overlayValues.at(index));
    }

    double yLow = -1.0;
    double yHigh = 1.0;
    if (!(seriesValues.isEmpty() && overlayValues.isEmpty()) && lowest <= highest) {
        const double span = highest - lowest;
        const double pad = span > 1e-6 ? std::max(0.12 * span, 0.2) : 0.2;
        yLow = lowest - pad;
        yHigh = highest + pad;
        // Data that never cross zero keep their axis on the zero line rather than across it.
        if (lowest >= 0.0 && yLow <= 0.0)
            yLow = 0.0;
        if (lowest < 0.0 && highest <= 0.0 && yHigh >= 0.0)
            yHigh = 0.0;
        // Near the ends of the double range the margin overflows; the kit refuses such a range.
        if (!std::isfinite(yLow) || !std::isfinite(yHigh)) {
            yLow = lowest;
            yHigh = highest;
        }
    }
    const double xHigh = longest - 1 > 0 ? double(longest - 1) : 1.0;

    fitting = true;
    setXRange(0.0, xHigh);
    setYRange(yLow, yHigh);
    fitting = false;
    fittedView = {xMinimum(), xMaximum(), yMinimum(), yMaximum()};
    update();
}

void ChartPlot::watchRange()
{
    if (fitting)
        return;
    if (autoScroll() || autoYRange()) {
        autoFit = true;
        fitView();
        return;
    }
    if (xMinimum() == fittedView.xMinimum && xMaximum() == fittedView.xMaximum && yMinimum() == fittedView.yMinimum
        && yMaximum() == fittedView.yMaximum) {
        if (autoFit)
            fitView();
        return;
    }
    autoFit = false;
}

QPolygonF ChartPlot::polyline(const QList<double> &values, const QRectF &area) const
{
    QPolygonF points;
    const qsizetype count = values.size();
    if (count == 0)
        return points;
    // Clamped as doubles first: a view far from the data would overflow the index type.
    const double lastIndex = double(count - 1);
    const auto first = qsizetype(std::clamp(std::floor(xMinimum()) - 1.0, 0.0, lastIndex));
    const auto last = qsizetype(std::clamp(std::ceil(xMaximum()) + 1.0, 0.0, lastIndex));
    const double yBase = yMinimum();
    const double ySpan = std::max(yMaximum() - yBase, 1e-6);
    const auto yOf = [&](double value) { return area.top() + area.height() - area.height() * (value - yBase) / ySpan; };

    if (2.0 * area.width() >= double(last - first + 1)) {
        points.reserve(last - first + 1);
        for (qsizetype index = first; index <= last; ++index) {
            const QPointF point(toPixelX(double(index), area), yOf(values.at(index)));
            if (std::isfinite(point.x()) && std::isfinite(point.y()))
                points.append(point);
        }
        return points;
    }

    points.reserve(qsizetype(2.0 * area.width()) + 4);
    // toPixelX's very steps, so that every sample lands in the column it always did.
    const double left = area.left();
    const double width = area.width();
    const double xMin = xMinimum();
    const double xSpan = std::max(xMaximum() - xMin, 1e-6);
    const auto pixelOf = [&](qsizetype index) { return left + width * (double(index) - xMin) / xSpan; };
    const auto columnOf = [&](double pixel) { return qint64(std::clamp(pixel, -chartColumnLimit, chartColumnLimit)); };
    // The pixel grows with the index (each step of it rounds monotonically), so a column's samples
    // are one run of indices: its end is searched for instead of mapping every sample. Between two
    // finite ends every pixel is finite.
    const bool monotonic = width > 0.0 && std::isfinite(left) && std::isfinite(width) && std::isfinite(xMin)
                           && std::isfinite(xSpan) && std::isfinite(pixelOf(first)) && std::isfinite(pixelOf(last));
    if (!monotonic) {
        bool open = false;
        qint64 column = 0;
        double minimum = 0.0;
        double maximum = 0.0;
        const auto finish = [&] {
            if (!open || column < 0)
                return;
            const QPointF low(double(column), yOf(minimum));
            const QPointF high(double(column), yOf(maximum));
            if (std::isfinite(low.y()) && std::isfinite(high.y())) {
                points.append(low);
                points.append(high);
            }
        };
        for (qsizetype index = first; index <= last; ++index) {
            const double value = values.at(index);
            const double pixel = toPixelX(double(index), area);
            if (!std::isfinite(value) || !std::isfinite(pixel))
                continue;
            const qint64 here = columnOf(pixel);
            if (open && here == column) {
                minimum = std::min(minimum, value);
                maximum = std::max(maximum, value);
                continue;
            }
            finish();
            open = true;
            column = here;
            minimum = value;
            maximum = value;
        }
        finish();
        return points;
    }
    const double samplesPerPixel = xSpan / width;
    qsizetype index = first;
    while (index <= last) {
        const qint64 column = columnOf(pixelOf(index));
        // The first index of the next column, guessed from the scale and confirmed by its
        // neighbours; a guess a few samples off is walked to it, a worse one searched for by
        // doubling steps, then halving between them.
        qsizetype beyond = -1;
        const double guess = std::ceil(xMin + (double(column + 1) - left) * samplesPerPixel);
        if (guess > double(index)) {
            auto at = qsizetype(std::min(guess, double(last) + 1.0));
            for (int tries = 0; tries < 4 && at > index && at <= last + 1; ++tries) {
                if (at - 1 > index && columnOf(pixelOf(at - 1)) != column) {
                    --at;
                } else if (at <= last && columnOf(pixelOf(at)) == column) {
                    ++at;
                } else {
                    beyond = at;
                    break;
                }
            }
        }
        if (beyond < 0) {
            qsizetype inside = index;
            qsizetype step = qsizetype(std::clamp(std::floor(samplesPerPixel), 1.0, double(last - index + 1)));
            for (;;) {
                beyond = inside + step;
                if (beyond > last || columnOf(pixelOf(beyond)) != column)
                    break;
                inside = beyond;
                step *= 2;
            }
            beyond = std::min(beyond, last + 1);
            while (beyond - inside > 1) {
                const qsizetype middle = inside + (beyond - inside) / 2;
                if (columnOf(pixelOf(middle)) == column)
                    inside = middle;
                else
                    beyond = middle;
            }
        }
        if (column >= 0) {
            // Four running bounds at once. NaN never wins a comparison, so it drops out by itself;
            // an infinity does win, and only a column holding one is scanned again without it.
            constexpr double infinity = std::numeric_limits<double>::infinity();
            const double *data = values.constData();
            double low0 = infinity, low1 = infinity, low2 = infinity, low3 = infinity;
            double high0 = -infinity, high1 = -infinity, high2 = -infinity, high3 = -infinity;
            const auto take = [](double value, double &low, double &high) {
                low = value < low ? value : low;
                high = value > high ? value : high;
            };
            qsizetype k = index;
            for (; k + 4 <= beyond; k += 4) {
                take(data[k], low0, high0);
                take(data[k + 1], low1, high1);
                take(data[k + 2], low2, high2);
                take(data[k + 3], low3, high3);
            }
            for (; k < beyond; ++k)
                take(data[k], low0, high0);
            double minimum = std::min(std::min(low0, low1), std::min(low2, low3));
            double maximum = std::max(std::max(high0, high1), std::max(high2, high3));
            if (minimum == -infinity || maximum == infinity) {
                minimum = infinity;
                maximum = -infinity;
                for (k = index; k < beyond; ++k) {
                    const double value = data[k];
                    if (!std::isfinite(value))
                        continue;
                    minimum = std::min(minimum, value);
                    maximum = std::max(maximum, value);
                }
            }
            if (minimum <= maximum) {
                const QPointF low(double(column), yOf(minimum));
                const QPointF high(double(column), yOf(maximum));
                if (std::isfinite(low.y()) && std::isfinite(high.y())) {
                    points.append(low);
                    points.append(high);
                }
            }
        }
        index = beyond;
    }
    return points;
}

void ChartPlot::paintEvent(QPaintEvent *event)
{
    ChartViewport::paintEvent(event);
    const QRectF area = plotArea();
    if (area.width() <= 2.0 || area.height() <= 2.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(area.adjusted(1.0, 1.0, -1.0, -1.0));
    // Dashes cut at the edge of this rectangle keep their caps outside the clip.
    const QRectF visible = area.adjusted(-1.0, -1.0, 1.0, 1.0);
    for (int index = 0; index < overlayValues.size(); ++index) {
        if (index < overlayHidden.size() && overlayHidden.at(index))
            continue;
        const QColor color = index < overlayColors.size() ? overlayColors.at(index) : QColor();
        painter.setPen(QPen(QBrush(color), overlayPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        drawOverlayDashes(&painter, polyline(overlayValues.at(index), area), visible);
    }
    drawCursor(&painter, area, QColor(255, 0, 0, 180));
}

} // namespace tmsl
