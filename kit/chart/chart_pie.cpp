// The ring-shaped pie chart of the first series.
#include "kit/chart/chart_p.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace LumoraQt::ChartPrivate {

namespace {

// The point at distance from centre in the direction degrees clockwise from 12 o'clock.
QPointF pieDirection(const QPointF &centre, double degrees, double distance)
{
    // Screen y grows downwards, so the cosine is subtracted: 0 degrees gives a point straight
    // above the centre, 90 degrees one to its right.
    const double radians = degrees * std::numbers::pi / 180.0;
    return QPointF(centre.x() + distance * std::sin(radians), centre.y() - distance * std::cos(radians));
}

} // namespace

// Works in two passes, because a share needs the sum of all positive values before the first span
// can be computed. An element that is not an object still yields an item, with value 0 and the
// numbered name, so item indexes match positions in "data".
QList<PieItem> pieItems(const QJsonObject &option, double *total)
{
    const QJsonArray data = firstSeries(option).value(QLatin1String("data")).toArray();
    QList<PieItem> items;
    items.reserve(data.size());
    double sum = 0.0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QJsonObject object = data.at(i).toObject();
        PieItem item;
        item.name = object.value(QLatin1String("name")).toString();
        if (item.name.isEmpty())
            item.name = QCoreApplication::translate("LumoraQt::ChartWidget", "Item %1").arg(i + 1);
        item.value = object.value(QLatin1String("value")).toDouble();
        item.valueText = formatNumber(item.value);
        // Negative values are left out of the sum, so they cannot shrink the total the other
        // slices are measured against: 30, -10 and 70 add up to 100.
        sum += std::max(item.value, 0.0);
        items.append(item);
    }
    // A share of the total rather than 360 × value / total: the product could overflow for
    // values near the largest double.
    double start = 0.0;
    // Lays the slices end to end. Values 1 and 3 give shares 0.25 and 0.75, hence starts 0 and 90
    // and spans 90 and 270. A zero or negative value gets span 0 and leaves the next start where
    // it was.
    for (PieItem &item : items) {
        const double share = sum > 0 ? item.value / sum : 0.0;
        item.start = start;
        item.span = std::isfinite(share) ? 360.0 * std::max(share, 0.0) : 0.0;
        start += item.span;
        // Both texts go through one arg() call, so a name that itself contains "%2" is not taken
        // for a placeholder.
        item.labelText = QStringLiteral("%1  %2%").arg(item.name, QString::number(share * 100, 'f', 1));
    }
    if (total)
        *total = sum;
    return items;
}

// Works on the full, unscaled spans, so the answer matches the drawn slices only once the sweep is
// practically complete.
int pieItemAt(const QList<PieItem> &items, const QPointF &centre, double innerRadius, double outerRadius,
              const QPointF &point)
{
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    const double distance = std::hypot(dx, dy);
    if (distance < innerRadius || distance > outerRadius)
        return -1;
    // With y pointing down, atan2 already runs clockwise, but from 3 o'clock; adding 90 moves zero
    // to 12 o'clock, and adding 360 keeps the operand of fmod positive. A point straight left
    // gives 180 + 450 = 630, hence 270.
    const double angle = std::fmod(std::atan2(dy, dx) * 180.0 / std::numbers::pi + 90.0 + 360.0, 360.0);
    double sum = 0.0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const double span = items.at(i).span;
        // The upper bound is exclusive, so a shared edge belongs to the later slice and an item of
        // span 0 can never match.
        if (sum <= angle && angle < sum + span)
            return int(i);
        sum += span;
    }
    // Reached when no span covers the angle, for instance when rounding leaves the spans adding up
    // to slightly less than 360.
    return -1;
}

PieLayout pieLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                    const QPointF &hoverPos)
{
    PieLayout layout;
    layout.items = pieItems(option, &layout.total);
    // A total that overflowed would leave every share zero or undefined.
    layout.drawable = !layout.items.isEmpty() && layout.total > 0 && std::isfinite(layout.total);
    const double eased = easedProgress(progress);
    const double reserve = optionTitle(option).isEmpty() ? 28 : 64;
    // Keeps 40 px free on each side, the title reserve above and 58 px below for the legend row.
    // An untitled rect of 500 × 300 leaves 420 × 214, so the radius is 107.
    const QRectF box(rect.left() + 40, rect.top() + reserve, rect.width() - 80, rect.height() - 58 - reserve);
    // In a very small rect the box sides turn negative; the lower bound keeps the radius at 0.
    layout.radius = std::max(0.0, std::min(box.width(), box.height()) / 2);
    layout.centre = box.center();
    layout.outerRadius = layout.radius * (0.72 + 0.28 * eased);
    layout.innerRadius = 0.34 * layout.outerRadius;
    layout.square = QRectF(layout.centre.x() - layout.outerRadius, layout.centre.y() - layout.outerRadius,
                           2 * layout.outerRadius, 2 * layout.outerRadius);
    // Slices are still turning before this point, so the hit test would name the wrong one. Eased
    // progress passes 0.98 at a raw progress of about 0.73.
    if (layout.drawable && hovering && eased > 0.98)
        layout.hovered = pieItemAt(layout.items, layout.centre, layout.innerRadius, layout.outerRadius, hoverPos);
    return layout;
}

void drawPieChart(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                  const QPointF &hoverPos)
{
    const PieLayout layout = pieLayout(rect, option, progress, hovering, hoverPos);
    if (!layout.drawable)
        return;
    const double eased = easedProgress(progress);
    const QList<QColor> colours = palette();

    painter->setPen(Qt::NoPen);
    // drawPie counts sixteenths of a degree counter-clockwise from 3 o'clock, so 90 × 16 is 12
    // o'clock and the negative spans below run clockwise.
    int start = 90 * 16;
    for (qsizetype i = 0; i < layout.items.size(); ++i) {
        // Each span is scaled by the eased progress, so the whole ring sweeps open from the top: a
        // 90 degree slice is -720 units at 0.5 and -1440 at the end. Advancing start by the
        // rounded span keeps neighbours touching.
        const int span = int(std::lround(-layout.items.at(i).span * eased * 16));
        painter->setBrush(withOpacity(colours.at(i % colours.size()), eased > 0.12 ? eased : 0.12));
        const QRectF square = i == layout.hovered ? layout.square.adjusted(-5, -5, 5, 5) : layout.square;
        painter->drawPie(square, start, span);
        start += span;
    }

    // Covers the middle with the background colour to make the ring. The inset is taken from the
    // edges of the square, so an outer radius of 100 leaves a disc of radius 66.
    painter->setBrush(backgroundColor());
    painter->drawEllipse(layout.square.adjusted(layout.innerRadius, layout.innerRadius, -layout.innerRadius,
                                                -layout.innerRadius));

    QStringList names;
    QStringList values;
    for (const PieItem &item : layout.items) {
        names.append(item.name);
        values.append(item.valueText);
    }

    if (eased > 0.82) {
        // Labels fade in over the last part of the run: an eased progress of 0.91 gives 0.5.
        const double fade = (eased - 0.82) / 0.18;
        painter->setFont(smallerFont(painter->font()));
        const double lineHeight = QFontMetricsF(painter->font()).height();
        const double r = layout.outerRadius;
        const QPointF &c = layout.centre;
        for (qsizetype i = 0; i < layout.items.size(); ++i) {
            const PieItem &item = layout.items.at(i);
            // Uses the final, unscaled angles, so labels appear at their resting places while the
            // slices still sweep towards them.
            const double middle = item.start + item.span / 2;
            const QPointF p1 = pieDirection(c, middle, 0.78 * r);
            const QPointF p2 = pieDirection(c, middle, 1.08 * r);
            const bool left = p2.x() < c.x();
            const QPointF p3 = p2 + QPointF(left ? -20 : 20, 0);
            painter->setPen(QPen(withOpacity(colours.at(i % colours.size()), fade), 1.2));
            painter->drawLine(p1, p2);
            painter->drawLine(p2, p3);
            painter->setPen(withOpacity(mutedTextColor(), fade));
            const bool rightOf = p3.x() >= c.x();
            // The text box is 114 px wide and starts 4 px beyond the end of the leader line,
            // mirrored on the left side, where the text is right-aligned towards the line.
            const QRectF box(rightOf ? p3.x() + 4 : p3.x() - 118, p3.y() - lineHeight / 2, 114, lineHeight);
            painter->drawText(box, (rightOf ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, item.labelText);
        }
    }

    drawInlineLegend(painter, rect, names, values, colours, eased);

    // Drawn last so that the tooltip lies over slices, labels and legend.
    if (layout.hovered >= 0) {
        const PieItem &item = layout.items.at(layout.hovered);
        drawTooltip(painter, rect, hoverPos, {item.name, item.valueText});
    }
}

} // namespace LumoraQt::ChartPrivate
