// The radar chart: one polygon per data element over a web of axes, with an inline legend of
// the items' averages.
#include "kit/chart/chart_p.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace LumoraQt::ChartPrivate {

namespace {

// In pixels, and inclusive: a vertex exactly this far from the mouse still counts as hovered.
constexpr double radarHoverReach = 18.0;

// Takes its corners from radarPoint, so they fall exactly on the axes. The first corner is not
// repeated, as drawPolygon closes the shape.
QPolygonF radarRing(const QPointF &centre, int count, double distance)
{
    QPolygonF ring;
    for (int axis = 0; axis < count; ++axis)
        ring.append(radarPoint(centre, axis, count, distance));
    return ring;
}

} // namespace

// Subtracting a quarter turn puts axis 0 at the top, and y pointing down makes growing angles run
// clockwise. With four axes, index 1 has angle 0 and lies to the right. count must not be 0; the
// callers here pass at least 3.
QPointF radarPoint(const QPointF &centre, int index, int count, double distance)
{
    const double angle = 2 * std::numbers::pi * index / count - std::numbers::pi / 2;
    return QPointF(centre.x() + distance * std::cos(angle), centre.y() + distance * std::sin(angle));
}

// Builds the items and looks for the vertex nearest to the mouse in the same pass, so the hover
// result refers to exactly the points that are drawn.
RadarLayout radarLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                        const QPointF &hoverPos)
{
    RadarLayout layout;
    const QJsonArray indicators =
        option.value(QLatin1String("radar")).toObject().value(QLatin1String("indicator")).toArray();
    const QJsonArray data = firstSeries(option).value(QLatin1String("data")).toArray();
    if (indicators.size() < 3 || data.isEmpty())
        return layout;
    layout.drawable = true;
    const int axes = int(indicators.size());
    // Adds one name per indicator, empty when there is none, so the list's size is also the axis
    // count that drawRadar uses.
    for (const QJsonValue &indicator : indicators)
        layout.indicatorNames.append(indicator.toObject().value(QLatin1String("name")).toString());

    const double top = optionTitle(option).isEmpty() ? 30 : 66;
    // Leaves 54 px at each side, enough for the half of an axis label, 48 px, that reaches past
    // the outer ring. An untitled rect of 500 × 300 leaves 392 × 216: radius 108, centre at 250,
    // 138 from the corner of rect.
    const double availableWidth = rect.width() - 108;
    const double availableHeight = rect.height() - 54 - top;
    layout.radius = std::min(availableWidth, availableHeight) / 2;
    layout.centre = QPointF(rect.x() + 54 + availableWidth / 2, rect.y() + top + availableHeight / 2);

    const double eased = easedProgress(progress);
    const bool hoverable = hovering && eased > 0.98;
    const QList<QColor> colours = palette();
    // Has no meaning until candidate is set; the first usable vertex is accepted whatever its
    // distance.
    double nearest = 0.0;
    bool candidate = false;
    for (int position = 0; position < data.size(); ++position) {
        const QJsonObject object = data.at(position).toObject();
        RadarItem item;
        item.color = colours.at(position % colours.size());
        item.name = object.value(QLatin1String("name")).toString();
        if (item.name.isEmpty())
            item.name = QCoreApplication::translate("LumoraQt::ChartWidget", "Series %1").arg(position + 1);
        const QJsonArray values = object.value(QLatin1String("value")).toArray();
        double sum = 0.0;
        // The average covers all entries, also those beyond the last axis, and an entry that is
        // not a number counts as 0. Values 10, 20, 30 and 40 on three axes give three points but a
        // legend value of 25.
        for (const QJsonValue &value : values)
            sum += value.toDouble();
        item.legendValue = formatNumber(values.isEmpty() ? 0.0 : sum / values.size());
        const int pointCount = std::min(int(values.size()), axes);
        for (int axis = 0; axis < pointCount; ++axis) {
            const double value = values.at(axis).toDouble();
            // A missing or non-numeric "max" counts as 100, while one of zero or below puts the
            // vertex on the centre. A value of 80 with "max" 200 gives 0.4, which is 43.2 px of a
            // radius of 108 at the end of the animation.
            const double maximum = indicators.at(axis).toObject().value(QLatin1String("max")).toDouble(100.0);
            // Not limited: values above the maximum reach beyond the outer ring.
            const double ratio = maximum > 0 ? value / maximum * eased : 0.0;
            const QPointF point = radarPoint(layout.centre, axis, axes, ratio * layout.radius);
            // Point and value are appended before the finite check, so both lists keep the axis
            // number as their index.
            item.points.append(point);
            item.values.append(value);
            // A ratio can overflow to infinity; the painter would only turn it into NaN arcs.
            if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
                // One such vertex suppresses the whole polygon of the item, but its legend entry
                // stays. Skipping the rest of the step also keeps the point out of the hover
                // search.
                item.finite = false;
                continue;
            }
            if (!hoverable)
                continue;
            const double distance = std::hypot(point.x() - hoverPos.x(), point.y() - hoverPos.y());
            // The strict comparison lets the earlier item win when two vertices coincide.
            if (!candidate || distance < nearest) {
                candidate = true;
                nearest = distance;
                layout.hoverPoint = point;
                layout.hoverColor = item.color;
                layout.tooltip = {item.name, layout.indicatorNames.at(axis), formatNumber(value)};
            }
        }
        layout.items.append(item);
    }
    // The reach is tested after the search, so hoverPoint and hoverColor may hold a vertex too far
    // away; they count only while hovered is true.
    layout.hovered = candidate && nearest <= radarHoverReach;
    if (!layout.hovered)
        layout.tooltip.clear();
    return layout;
}

void drawRadar(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
               const QPointF &hoverPos)
{
    const RadarLayout layout = radarLayout(rect, option, progress, hovering, hoverPos);
    if (!layout.drawable)
        return;
    const int axes = int(layout.indicatorNames.size());
    const QPen web(gridColor(), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(web);
    painter->setBrush(Qt::NoBrush);
    // The rings mark quarters of each axis: with "max" 200 they stand for 50, 100, 150 and 200.
    for (const double share : {0.25, 0.5, 0.75, 1.0})
        painter->drawPolygon(radarRing(layout.centre, axes, share * layout.radius));

    const double lineHeight = QFontMetricsF(painter->font()).height();
    for (int axis = 0; axis < axes; ++axis) {
        const QPointF outer = radarPoint(layout.centre, axis, axes, layout.radius);
        painter->drawLine(layout.centre, outer);
        painter->setPen(mutedTextColor());
        painter->drawText(QRectF(outer.x() - 48, outer.y() - lineHeight / 2, 96, lineHeight), Qt::AlignCenter,
                          layout.indicatorNames.at(axis));
        // Puts the web pen back after the label; otherwise the next axis line would take the text
        // colour.
        painter->setPen(web);
    }

    const double eased = easedProgress(progress);
    QStringList names;
    QStringList averages;
    for (const RadarItem &item : layout.items) {
        // Name and average are collected before the finite check, so each legend entry keeps the
        // position from which its item's colour was chosen.
        names.append(item.name);
        averages.append(item.legendValue);
        if (!item.finite)
            continue;
        QColor fill = item.color;
        // Stays faint even at full progress, 42 of 255, so that overlapping polygons and the web
        // show through.
        fill.setAlpha(int(std::round(42 * eased)));
        painter->setBrush(fill);
        painter->setPen(QPen(withOpacity(item.color, std::max(eased, 0.12)), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPolygon(QPolygonF(item.points));
    }

    if (layout.hovered) {
        // A stroke is centred on its outline, so this 4 px rim in the plot colour spans radii 3.5
        // to 7.5 and separates the dot from the polygon lines below it.
        painter->setPen(QPen(plotColor(), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(layout.hoverColor);
        painter->drawEllipse(layout.hoverPoint, 5.5, 5.5);
        QColor ring = layout.hoverColor;
        ring.setAlpha(110);
        painter->setPen(QPen(ring, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(layout.hoverPoint, 11, 11);
        // Anchored at the vertex rather than at the mouse, so the box stays still while the mouse
        // moves within reach.
        drawTooltip(painter, rect, layout.hoverPoint, layout.tooltip);
    }

    drawInlineLegend(painter, rect, names, averages, palette(), eased);
}

} // namespace LumoraQt::ChartPrivate
