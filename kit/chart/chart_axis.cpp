// Line, bar and scatter series on value and category axes.
//
// Every position is computed by axisLayout first and only then drawn, so a value that cannot
// be mapped (an infinite coordinate, a range that overflows the largest double) stops the whole
// chart before any of it reaches the painter.
#include "kit/chart/chart_p.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace LumoraQt::ChartPrivate {

namespace {

// A dot exactly at this distance from the pointer still counts as hovered, since the distance is
// compared with <=.
constexpr double axisCategoryHoverReach = 16.0;
constexpr double axisScatterHoverReach = 18.0;

// Position is zero-based, so an unnamed first series reads "Series 1". Legend and tooltips both
// take names from here and therefore agree.
QString axisSeriesName(const ChartSeries &series, int position)
{
    if (!series.name.isEmpty())
        return series.name;
    return QCoreApplication::translate("LumoraQt::ChartWidget", "Series %1").arg(position + 1);
}

// Equal within the relative tolerance 1e-12: the difference times 10^12 is not larger than the
// smaller magnitude.
bool axisNearlyEqual(double a, double b)
{
    // Two zeros are equal (0 <= 0), but zero never equals a nonzero value, because the smaller
    // magnitude is then 0. 1e15 and 1e15 + 1 are equal: 1e12 <= 1e15.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// A scale whose ends or span are not finite, or whose span vanished (x + 1 == x for huge x),
// would map points to infinities or NaN.
bool axisRangeUsable(const AxisRange &range)
{
    const double span = range.maximum - range.minimum;
    // The span needs its own finite check: -1e308 and 1e308 are both finite, yet their difference
    // overflows to infinity.
    return std::isfinite(range.minimum) && std::isfinite(range.maximum) && std::isfinite(span) && span > 0.0;
}

// A single point or a constant coordinate has no span to divide by, so {5, 5} becomes {5, 6} and
// its dot sits on the minimum edge. For huge values adding 1 changes nothing, so axisRangeUsable
// still has to be asked afterwards.
AxisRange axisWidened(AxisRange range)
{
    if (axisNearlyEqual(range.maximum, range.minimum))
        range.maximum = range.minimum + 1;
    return range;
}

// Needs a range that passed axisRangeUsable, as the span is the divisor. Nothing is clamped: a
// value outside the range lands outside the chart.
double axisMapX(const QRectF &chart, const AxisRange &range, double x)
{
    return chart.left() + (x - range.minimum) / (range.maximum - range.minimum) * chart.width();
}

// Subtracts from the bottom because y grows downwards: the minimum lies on the bottom edge and the
// maximum on the top one.
double axisMapY(const QRectF &chart, const AxisRange &range, double y)
{
    return chart.bottom() - (y - range.minimum) / (range.maximum - range.minimum) * chart.height();
}

bool axisDataFinite(const QList<ChartSeries> &series)
{
    for (const ChartSeries &record : series) {
        for (const double value : record.values) {
            if (!std::isfinite(value))
                return false;
        }
        for (const QPointF &point : record.points) {
            if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
                return false;
        }
    }
    return true;
}

QStringList axisTicks(const AxisRange &range)
{
    QStringList ticks;
    // Five quarter steps, lowest first: 0 to 200 gives 0, 50, 100, 150 and 200. The drawing loops
    // index entries 0 to 4 directly, so the count must stay in step with them.
    for (int i = 0; i <= 4; ++i)
        ticks.append(formatNumber(range.minimum + i * 0.25 * (range.maximum - range.minimum)));
    return ticks;
}

// The nearest point so far of a hover search; the first of equally near points wins.
struct AxisNearest {
    bool found = false;
    double distance = 0.0;
    AxisMark mark;

    void offer(const QPointF &centre, const QPointF &hoverPos, const AxisMark &candidate)
    {
        const double d = std::hypot(centre.x() - hoverPos.x(), centre.y() - hoverPos.y());
        // Without the found test the initial distance of 0.0 would turn away every candidate.
        if (found && d >= distance)
            return;
        found = true;
        distance = d;
        mark = candidate;
    }
};

// Returns one dot per point in the same order. The hover searches rely on this when they pair dot
// k with point k to build a tooltip.
QList<AxisDot> axisScatterDots(const QRectF &chart, const AxisRange &x, const AxisRange &y,
                               const QList<QPointF> &points, const QColor &color, double progress)
{
    QList<AxisDot> dots;
    dots.reserve(points.size());
    const int n = int(points.size());
    for (int k = 0; k < n; ++k) {
        const double t = stagedProgress(progress, k, n);
        const QPointF centre(axisMapX(chart, x, points.at(k).x()), axisMapY(chart, y, points.at(k).y()));
        // The radius grows from 0 to 5.5 with the dot's own stage, while the opacity argument
        // never drops below 0.1. At t = 0.5 the radius is 2.75.
        dots.append({centre, 5.5 * t, withOpacity(color, t <= 0.1 ? 0.1 : t)});
    }
    return dots;
}

// Expects layout.chart to be set. Returns false when a range cannot be mapped, leaving the layout
// partly filled, so the caller must drop it; a true result may still carry no hover data.
bool axisCategoryLayout(AxisLayout &layout, const QList<ChartSeries> &series, const QJsonObject &option,
                        double progress, bool hovering, const QPointF &hoverPos)
{
    const QRectF &chart = layout.chart;
    const QList<QColor> colours = palette();
    const double eased = easedProgress(progress);
    // Hover marks and tooltips wait until the entry animation has all but finished.
    const bool hoverable = hovering && eased > 0.98;

    layout.y = categoryRange(series);
    if (!axisRangeUsable(layout.y))
        return false;
    // The zero line is the base from which bars grow and to which area fills close, so it is
    // computed before either.
    layout.zeroY = axisMapY(chart, layout.y, 0.0);
    layout.yTicks = axisTicks(layout.y);

    layout.labels = categoryLabels(option, QStringLiteral("xAxis"));
    int longest = 0;
    for (const ChartSeries &record : series)
        longest = std::max(longest, int(record.values.size()));
    // Labels and values may differ in number: 3 labels with a longest series of 5 values give 5
    // slots.
    layout.count = std::max(int(layout.labels.size()), longest);
    if (layout.labels.isEmpty()) {
        for (int i = 1; i <= layout.count; ++i)
            layout.labels.append(QString::number(i));
    }
    layout.labelStep = categoryLabelStep(int(layout.labels.size()));

    // Each scatter series has its own scale; one that cannot be mapped stops the chart.
    QList<AxisRange> scatterX(series.size());
    // Indexed by series position. Entries of other types and of empty scatter series keep their
    // defaults, and the dot loop below skips those same series.
    QList<AxisRange> scatterY(series.size());
    for (int s = 0; s < series.size(); ++s) {
        const QList<QPointF> &points = series.at(s).points;
        if (series.at(s).type != QLatin1String("scatter") || points.isEmpty())
            continue;
        AxisRange x{points.first().x(), points.first().x()};
        AxisRange y{points.first().y(), points.first().y()};
        for (const QPointF &point : points) {
            x = {std::min(x.minimum, point.x()), std::max(x.maximum, point.x())};
            y = {std::min(y.minimum, point.y()), std::max(y.maximum, point.y())};
        }
        // Widening comes first, so a series with one point passes the range check instead of
        // stopping the chart.
        scatterX[s] = axisWidened(x);
        scatterY[s] = axisWidened(y);
        if (!axisRangeUsable(scatterX.at(s)) || !axisRangeUsable(scatterY.at(s)))
            return false;
    }

    int barCount = 0;
    for (const ChartSeries &record : series)
        barCount += record.type == QLatin1String("bar") ? 1 : 0;
    if (barCount > 0 && layout.count > 0) {
        // barIndex counts bar series only and places a bar within its group, while s picks the
        // colour. A bar series after one line series has barIndex 0 but the second colour,
        // matching its legend entry.
        int barIndex = 0;
        for (int s = 0; s < series.size(); ++s) {
            const ChartSeries &record = series.at(s);
            if (record.type != QLatin1String("bar"))
                continue;
            const int n = int(record.values.size());
            for (int i = 0; i < n; ++i) {
                // Each bar series starts one step behind its left neighbour: the second series'
                // first bar shares a stage with the first series' second bar. The highest index is
                // n + barCount - 2, which stays below the total.
                const double stage = stagedProgress(progress, barIndex + i, n + barCount);
                const double row = axisMapY(chart, layout.y, record.values.at(i));
                layout.bars.append({barRect(chart, layout.count, barCount, barIndex, i, layout.zeroY, row, stage),
                                    colours.at(s % colours.size())});
            }
            ++barIndex;
        }
    }

    for (int s = 0; s < series.size(); ++s) {
        const ChartSeries &record = series.at(s);
        if (record.type != QLatin1String("line"))
            continue;
        AxisLine line;
        line.color = colours.at(s % colours.size());
        line.area = record.area;
        const int n = int(record.values.size());
        for (int i = 0; i < n; ++i) {
            // Points run from edge to edge: 5 values on a width of 400 lie 100 apart. A lone value
            // goes to the middle, which also avoids dividing by n - 1 = 0.
            const double x = n < 2 ? chart.left() + chart.width() * 0.5 : chart.left() + i * chart.width() / (n - 1);
            line.points.append(QPointF(x, axisMapY(chart, layout.y, record.values.at(i))));
        }
        // The line is revealed from left to right by widening this clip; its points are already in
        // their final places. The extra 2 at the left and 8 above and below keep the stroke from
        // being cut at those edges, and at eased = 1 the clip ends at the chart's right edge.
        line.clip = QRectF(chart.left() - 2, chart.top() - 8, eased * chart.width() + 2, chart.height() + 16);
        layout.lines.append(line);
    }

    for (int s = 0; s < series.size(); ++s) {
        const ChartSeries &record = series.at(s);
        if (record.type != QLatin1String("scatter") || record.points.isEmpty())
            continue;
        const QColor color = colours.at(s % colours.size());
        const QList<AxisDot> dots = axisScatterDots(chart, scatterX.at(s), scatterY.at(s), record.points, color, progress);
        // Empty and non-scatter series add no list here, so an index into layout.dots is not a
        // series position. The mark below therefore takes its index from the list's size.
        layout.dots.append(dots);
        if (!hoverable)
            continue;
        // A fresh search per series, so each scatter series can contribute its own mark.
        AxisNearest nearest;
        for (int k = 0; k < dots.size(); ++k) {
            const QPointF &point = record.points.at(k);
            nearest.offer(dots.at(k).centre, hoverPos,
                          {dots.at(k).centre, color,
                           {axisSeriesName(record, s), QStringLiteral("x: %1").arg(formatNumber(point.x())),
                            QStringLiteral("y: %1").arg(formatNumber(point.y()))}});
        }
        if (nearest.found && nearest.distance <= axisCategoryHoverReach) {
            nearest.mark.afterDots = layout.dots.size() - 1;
            layout.marks.append(nearest.mark);
        }
    }

    // Scatter marks are already stored by now and do not depend on the pointer being inside the
    // chart; only the slot guide does. A count of 0 must also leave here, before the division by
    // it.
    if (!hoverable || layout.count <= 0 || !chart.contains(hoverPos))
        return true;
    const double slot = chart.width() / layout.count;
    // Clamped as a double: on a degenerate area the quotient may be infinite or NaN.
    const double slotIndex = (hoverPos.x() - chart.left()) / slot;
    // With a width of 400 and 5 slots, a pointer 170 from the left gives 2.125 and so slot 2. On
    // the right edge the quotient is 5 and is held at 4; NaN fails the comparison and gives 0.
    const int idx = slotIndex >= 0 ? int(std::min(std::trunc(slotIndex), double(layout.count - 1))) : 0;
    layout.slotHovered = true;
    layout.slotX = chart.left() + (idx + 0.5) * slot;
    if (idx < layout.labels.size())
        layout.slotTooltip.append(layout.labels.at(idx));
    // The tooltip anchor starts at the pointer's height and moves up to the highest dot in the
    // slot, as smaller y is higher.
    double anchorY = hoverPos.y();
    for (int s = 0; s < series.size(); ++s) {
        const ChartSeries &record = series.at(s);
        // A series shorter than the others has no value in the later slots and is left out of the
        // tooltip there.
        if (record.type == QLatin1String("scatter") || idx >= record.values.size())
            continue;
        const double row = axisMapY(chart, layout.y, record.values.at(idx));
        layout.slotDots.append({QPointF(layout.slotX, row), 4.5, colours.at(s % colours.size())});
        layout.slotTooltip.append(QStringLiteral("%1: %2").arg(axisSeriesName(record, s), formatNumber(record.values.at(idx))));
        anchorY = std::min(anchorY, row);
    }
    layout.slotAnchor = QPointF(layout.slotX, anchorY);
    return true;
}

// All series share one x and one y scale here, unlike scatter series on a category chart, which
// are each scaled alone. False again means a range that cannot be mapped.
bool axisScatterLayout(AxisLayout &layout, const QList<ChartSeries> &series, const QJsonObject &option,
                       double progress, bool hovering, const QPointF &hoverPos)
{
    const QRectF &chart = layout.chart;
    const QList<QColor> colours = palette();
    // Inverted seeds let the first point replace both ends. With no points at all the steps below
    // turn them into 0 to 1.
    constexpr double largest = std::numeric_limits<double>::max();
    AxisRange x{largest, -largest};
    AxisRange y{largest, -largest};
    for (const ChartSeries &record : series) {
        for (const QPointF &point : record.points) {
            x = {std::min(x.minimum, point.x()), std::max(x.maximum, point.x())};
            y = {std::min(y.minimum, point.y()), std::max(y.maximum, point.y())};
        }
    }
    // Both axes reach down to at least 0. Coordinates from -8 to -3 keep -8 as the minimum, and
    // their maximum, not being above 0, becomes 1.0.
    x.minimum = std::min(x.minimum, 0.0);
    y.minimum = std::min(y.minimum, 0.0);
    x.maximum = x.maximum > 0 ? niceMaximum(x.maximum) : 1.0;
    y.maximum = y.maximum > 0 ? niceMaximum(y.maximum) : 1.0;
    layout.x = axisWidened(x);
    layout.y = axisWidened(y);
    if (!axisRangeUsable(layout.x) || !axisRangeUsable(layout.y))
        return false;
    layout.xTicks = axisTicks(layout.x);
    layout.yTicks = axisTicks(layout.y);
    layout.xName = axisObject(option, QStringLiteral("xAxis")).value(QLatin1String("name")).toString();
    layout.yName = axisObject(option, QStringLiteral("yAxis")).value(QLatin1String("name")).toString();
    // The fallback words serve the tooltips only; xName and yName stay empty so that no axis title
    // is drawn.
    const QString xWord = layout.xName.isEmpty() ? QStringLiteral("x") : layout.xName;
    const QString yWord = layout.yName.isEmpty() ? QStringLiteral("y") : layout.yName;

    const bool hoverable = hovering && easedProgress(progress) > 0.98;
    // One search runs across all series, so at most one mark appears on the chart.
    AxisNearest nearest;
    for (int s = 0; s < series.size(); ++s) {
        const ChartSeries &record = series.at(s);
        const QColor color = colours.at(s % colours.size());
        const QList<AxisDot> dots = axisScatterDots(chart, layout.x, layout.y, record.points, color, progress);
        layout.dots.append(dots);
        if (!hoverable)
            continue;
        for (int k = 0; k < dots.size(); ++k) {
            const QPointF &point = record.points.at(k);
            nearest.offer(dots.at(k).centre, hoverPos,
                          {dots.at(k).centre, color,
                           {axisSeriesName(record, s), QStringLiteral("%1: %2").arg(xWord, formatNumber(point.x())),
                            QStringLiteral("%1: %2").arg(yWord, formatNumber(point.y()))}});
        }
    }
    if (nearest.found && nearest.distance <= axisScatterHoverReach) {
        // Tying the mark to the last list draws it above the dots of every series, not just its
        // own.
        nearest.mark.afterDots = layout.dots.size() - 1;
        layout.marks.append(nearest.mark);
    }
    return true;
}

// The caller must have set the grid pen already, because the first line is drawn before any pen
// change. Each pass restores it after the text, so it is also the pen left on return.
void axisDrawValueTicks(QPainter *painter, const AxisLayout &layout, const QPen &grid, double lineHeight)
{
    const QRectF &chart = layout.chart;
    for (int i = 0; i <= 4; ++i) {
        const double row = chart.bottom() - chart.height() * i * 0.25;
        painter->drawLine(QPointF(chart.left(), row), QPointF(chart.right(), row));
        painter->setPen(mutedTextColor());
        painter->drawText(QRectF(0, row - lineHeight / 2, chart.left() - 10, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                          layout.yTicks.at(i));
        painter->setPen(grid);
    }
}

void axisDrawMark(QPainter *painter, const QRectF &rect, const AxisMark &mark)
{
    painter->setPen(QPen(plotColor(), 4));
    painter->setBrush(mark.color);
    painter->drawEllipse(mark.centre, 7, 7);
    QColor ring = mark.color;
    ring.setAlpha(110);
    painter->setPen(QPen(ring, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(mark.centre, 12, 12);
    // Drawn last so that the tooltip covers the dot and its ring.
    drawTooltip(painter, rect, mark.centre, mark.tooltip);
}

void axisDrawDots(QPainter *painter, const QList<AxisDot> &dots)
{
    painter->setPen(Qt::NoPen);
    for (const AxisDot &dot : dots) {
        painter->setBrush(dot.color);
        painter->drawEllipse(dot.centre, dot.radius, dot.radius);
    }
}

// Paints back to front: grid and labels, bars, lines, dots with their marks, then the slot guide
// and its tooltip.
void axisDrawCategory(QPainter *painter, const QRectF &rect, const AxisLayout &layout)
{
    const QRectF &chart = layout.chart;
    const double lineHeight = QFontMetricsF(painter->font()).height();
    drawFrame(painter, chart);
    const QPen grid(gridColor(), 1, Qt::SolidLine);
    painter->setPen(grid);
    painter->setBrush(Qt::NoBrush);
    axisDrawValueTicks(painter, layout, grid, lineHeight);
    if (!layout.labels.isEmpty()) {
        painter->setPen(mutedTextColor());
        const int n = int(layout.labels.size());
        // The step must be at least 1 or this loop would not end; categoryLabelStep guarantees
        // that.
        for (int i = 0; i < n; i += layout.labelStep) {
            const double centre = chart.left() + (i + 0.5) * chart.width() / n;
            painter->drawText(QRectF(centre - 38, chart.bottom() + 8, 76, lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                              layout.labels.at(i));
        }
    }

    painter->setPen(Qt::NoPen);
    for (const AxisBar &bar : layout.bars) {
        painter->setBrush(bar.color);
        painter->drawRoundedRect(bar.rect, 2, 2);
    }

    const bool dark = darkChart();
    for (const AxisLine &line : layout.lines) {
        if (line.points.isEmpty())
            continue;
        QPainterPath path(line.points.first());
        for (qsizetype i = 1; i < line.points.size(); ++i)
            path.lineTo(line.points.at(i));
        // Save and restore confine the reveal clip to this line; otherwise it would also cut the
        // dots and hover guide drawn later.
        painter->save();
        painter->setClipRect(line.clip);
        // The outline runs from the zero line through the points and back to it, so negative
        // values are filled from above. Filling before stroking keeps the line on top.
        if (line.area) {
            QPainterPath area(QPointF(line.points.first().x(), layout.zeroY));
            for (const QPointF &point : line.points)
                area.lineTo(point);
            area.lineTo(QPointF(line.points.last().x(), layout.zeroY));
            area.closeSubpath();
            QColor fill = line.color;
            fill.setAlpha(dark ? 54 : 42);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawPath(area);
        }
        painter->setPen(QPen(line.color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    // Scatter series in order, each followed by its mark: several series may show a tooltip.
    for (qsizetype s = 0; s < layout.dots.size(); ++s) {
        axisDrawDots(painter, layout.dots.at(s));
        for (const AxisMark &mark : layout.marks) {
            if (mark.afterDots == s)
                axisDrawMark(painter, rect, mark);
        }
    }

    if (!layout.slotHovered)
        return;
    painter->setPen(QPen(gridColor(), 1, Qt::DashLine));
    painter->drawLine(QPointF(layout.slotX, chart.top()), QPointF(layout.slotX, chart.bottom()));
    for (const AxisDot &dot : layout.slotDots) {
        painter->setPen(QPen(plotColor(), 3));
        painter->setBrush(dot.color);
        painter->drawEllipse(dot.centre, dot.radius, dot.radius);
    }
    // A slot with a label but no values holds one line of text and shows just the dashed guide.
    if (layout.slotTooltip.size() >= 2)
        drawTooltip(painter, rect, layout.slotAnchor, layout.slotTooltip);
}

void axisDrawScatter(QPainter *painter, const QRectF &rect, const AxisLayout &layout)
{
    const QRectF &chart = layout.chart;
    const double lineHeight = QFontMetricsF(painter->font()).height();
    drawFrame(painter, chart);
    const QPen grid(gridColor(), 1, Qt::SolidLine);
    painter->setPen(grid);
    painter->setBrush(Qt::NoBrush);
    axisDrawValueTicks(painter, layout, grid, lineHeight);
    // Relies on axisDrawValueTicks having left the grid pen active, and restores it after each
    // label in the same way.
    for (int i = 0; i <= 4; ++i) {
        const double column = chart.left() + chart.width() * i * 0.25;
        painter->drawLine(QPointF(column, chart.top()), QPointF(column, chart.bottom()));
        painter->setPen(mutedTextColor());
        painter->drawText(QRectF(column - 34, chart.bottom() + 8, 68, lineHeight), Qt::AlignCenter, layout.xTicks.at(i));
        painter->setPen(grid);
    }
    painter->setPen(mutedTextColor());
    if (!layout.xName.isEmpty()) {
        // The extra lineHeight puts the axis name below the row of tick labels.
        painter->drawText(QRectF(chart.right() - 120, chart.bottom() + 10 + lineHeight, 120, lineHeight),
                          Qt::AlignRight | Qt::AlignVCenter, layout.xName);
    }
    if (!layout.yName.isEmpty()) {
        painter->drawText(QRectF(chart.left(), chart.top() - lineHeight - 8, 160, lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, layout.yName);
    }
    for (qsizetype s = 0; s < layout.dots.size(); ++s) {
        axisDrawDots(painter, layout.dots.at(s));
        for (const AxisMark &mark : layout.marks) {
            if (mark.afterDots == s)
                axisDrawMark(painter, rect, mark);
        }
    }
}

} // namespace

// Both ends start from 0, so zero belongs to the range. Negative values are rounded by magnitude:
// a lowest value of -3 gives -niceMaximum(3), with 0 on top if nothing is positive. Empty or
// all-zero data gives 0 to 1.
AxisRange categoryRange(const QList<ChartSeries> &series)
{
    double minV = 0.0;
    double maxV = 0.0;
    for (const ChartSeries &record : series) {
        for (const double value : record.values) {
            minV = std::min(minV, value);
            maxV = std::max(maxV, value);
        }
        for (const QPointF &point : record.points) {
            minV = std::min(minV, point.y());
            maxV = std::max(maxV, point.y());
        }
    }
    AxisRange range;
    range.minimum = minV >= 0 ? 0.0 : -niceMaximum(-minV);
    if (maxV > 0)
        range.maximum = niceMaximum(maxV);
    else
        range.maximum = range.minimum == 0.0 ? 1.0 : 0.0;
    return range;
}

// Thins out crowded labels: 13 are all drawn, 14 use step 2 and show 7, and 27 use step 3 and show
// 9.
int categoryLabelStep(int labelCount)
{
    return labelCount < 14 ? 1 : labelCount / 7;
}

// A title takes 32 more at the top and a legend 18 more at the bottom; the test for more than one
// series matches the one in drawLegend. A 600 by 400 rect with a title and two series leaves 514
// by 282.
QRectF axisChartArea(const QRectF &rect, bool titled, int seriesCount)
{
    const double top = titled ? 56 : 24;
    const double bottom = seriesCount > 1 ? 62 : 44;
    return rect.adjusted(58, top, -28, -bottom);
}

// Needs count and barCount above 0. On a width of 400 with 5 categories and 2 bar series, a slot
// is 80 and w is 28.8, so the first bar starts at 40 - 28.8 = 11.2 from the left. Only 0.82 of w
// is painted, which leaves the gap between neighbours.
QRectF barRect(const QRectF &chart, int count, int barCount, int barIndex, int index, double zeroY, double row,
               double stage)
{
    const double slot = chart.width() / count;
    const double w = std::min(34.0, slot * 0.72 / barCount);
    // The height is negative for values below zero. With zeroY 200, row 250 and stage 1 it is -50,
    // and normalized() turns the rect into top 200, height 50.
    const double h = (zeroY - row) * stage;
    const double left = chart.left() + (index + 0.5) * slot - barCount * w * 0.5 + barIndex * w;
    return QRectF(left, zeroY - h, w * 0.82, h).normalized();
}

// The kind is assigned only once a builder has succeeded, so callers can tell from it whether
// there is anything to draw.
AxisLayout axisLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                      const QPointF &hoverPos)
{
    AxisLayout layout;
    const QList<ChartSeries> series = seriesList(option);
    if (series.isEmpty() || !axisDataFinite(series))
        return layout;
    layout.chart = axisChartArea(rect, !optionTitle(option).isEmpty(), int(series.size()));
    for (int s = 0; s < series.size(); ++s)
        layout.legendNames.append(axisSeriesName(series.at(s), s));
    // One series of another type is enough to choose the category chart. An empty list would
    // satisfy all_of, but it has already returned above.
    const bool allScatter = std::all_of(series.begin(), series.end(), [](const ChartSeries &record) {
        return record.type == QLatin1String("scatter");
    });
    // The builder works on a copy, so a failure returns the layout with just the chart area and
    // legend names and none of the half-built parts.
    AxisLayout drawn = layout;
    // The builders stop early on a range that cannot be mapped; only a complete layout is drawn.
    const bool mapped = allScatter ? axisScatterLayout(drawn, series, option, progress, hovering, hoverPos)
                                   : axisCategoryLayout(drawn, series, option, progress, hovering, hoverPos);
    if (!mapped)
        return layout;
    drawn.kind = allScatter ? AxisChartKind::Scatter : AxisChartKind::Category;
    return drawn;
}

// Each entry is its text plus 38: 18 for the swatch and its gap, 20 before the next entry. Names
// 42 and 62 wide make entries of 80 and 100, which on a rect from 0 to 600 start at 210 and 290.
QList<double> legendEntryLefts(const QFontMetricsF &metrics, const QRectF &rect, const QStringList &names)
{
    QList<double> widths;
    double total = 0.0;
    for (const QString &name : names) {
        widths.append(metrics.horizontalAdvance(name) + 38);
        total += widths.last();
    }
    QList<double> lefts;
    double x = rect.x() + rect.width() / 2 - total / 2;
    for (const double width : widths) {
        lefts.append(x);
        x += width;
    }
    return lefts;
}

void drawLegend(QPainter *painter, const QRectF &rect, const QList<ChartSeries> &series)
{
    if (series.size() <= 1)
        return;
    QStringList names;
    for (int s = 0; s < series.size(); ++s)
        names.append(axisSeriesName(series.at(s), s));
    const QFontMetricsF metrics(painter->font());
    const QList<double> lefts = legendEntryLefts(metrics, rect, names);
    const QList<QColor> colours = palette();
    const double top = rect.y() + rect.height() - 28;
    for (int i = 0; i < names.size(); ++i) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colours.at(i % colours.size()));
        painter->drawRoundedRect(QRectF(lefts.at(i), top + 6, 12, 4), 2, 2);
        painter->setPen(mutedTextColor());
        // Drawing text at a point sets its baseline, so the ascent is added to bring the top of
        // the text to the row's top.
        painter->drawText(QPointF(lefts.at(i) + 18, top + metrics.ascent()), names.at(i));
    }
}

// An unusable layout returns before the painter is touched, so the legend is not drawn on its own
// either.
void drawAxisCharts(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                    const QPointF &hoverPos)
{
    const AxisLayout layout = axisLayout(rect, option, progress, hovering, hoverPos);
    if (layout.kind == AxisChartKind::None)
        return;
    if (layout.kind == AxisChartKind::Scatter)
        axisDrawScatter(painter, rect, layout);
    else
        axisDrawCategory(painter, rect, layout);
    drawLegend(painter, rect, seriesList(option));
}

} // namespace LumoraQt::ChartPrivate
