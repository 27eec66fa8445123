#include "widgets/chart_plot.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// Far beyond any screen, well inside int: a column of a wildly zoomed view stays defined.
constexpr double chartColumnLimit = 1e9;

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
    // Infinities are skipped with NaN: one of them would make the whole range unusable.
    const auto take = [&](const QList<double> &values) {
        longest = std::max(longest, values.size());
        for (const double value : values) {
            if (!std::isfinite(value))
                continue;
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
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
        const auto here = qint64(std::clamp(pixel, -chartColumnLimit, chartColumnLimit));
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

void ChartPlot::paintEvent(QPaintEvent *event)
{
    ChartViewport::paintEvent(event);
    const QRectF area = plotArea();
    if (area.width() <= 2.0 || area.height() <= 2.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(area.adjusted(1.0, 1.0, -1.0, -1.0));
    for (int index = 0; index < overlayValues.size(); ++index) {
        if (index < overlayHidden.size() && overlayHidden.at(index))
            continue;
        const QColor color = index < overlayColors.size() ? overlayColors.at(index) : QColor();
        painter.setPen(QPen(QBrush(color), 2.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawPolyline(polyline(overlayValues.at(index), area));
    }
    drawCursor(&painter, area, QColor(255, 0, 0, 180));
}

} // namespace tmsl
