// The gauge: a 240° dial for a value from 0 to 100 with coloured value bands, ticks, a needle
// and the value as a percentage.
#include "kit/chart/chart_p.h"

#include "kit/color.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace LumoraQt::ChartPrivate {

namespace {

// Angles run counterclockwise from three o'clock, as in QPainter. The dial starts at the lower
// left and sweeps clockwise to 210 - 240 = -30 degrees at the lower right, so a value v sits at
// 210 - 2.4 * v and 50 points straight up.
constexpr double gaugeStartDegrees = 210.0;
constexpr double gaugeSweepDegrees = 240.0;

// The sine is subtracted because y grows downwards on screen; 90 degrees thus lands above the
// centre.
QPointF gaugePolar(const QPointF &centre, double degrees, double distance)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    return QPointF(centre.x() + distance * std::cos(radians), centre.y() - distance * std::sin(radians));
}

QPen gaugeArcPen(const QColor &color)
{
    return QPen(color, 14, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
}

} // namespace

// Cuts the filled part of the dial at the band limits. A fraction of 0.5 gives one arc for 0 to
// 0.35 and one for 0.35 to 0.5; the third band is not reached and adds nothing. A fraction of 0
// gives an empty list.
QList<GaugeArc> gaugeBandArcs(double fraction)
{
    // The stops must ascend, because each band begins where the one before it ends.
    const struct {
        double stop;
        QColor color;
    } bands[] = {{0.35, QColor(0x22, 0xC5, 0x5E)}, {0.75, themeColor()}, {1.0, QColor(0xEF, 0x44, 0x44)}};
    QList<GaugeArc> arcs;
    double begin = 0.0;
    for (const auto &band : bands) {
        const double end = std::min(fraction, band.stop);
        if (end > begin) {
            GaugeArc arc;
            arc.color = band.color;
            // QPainter counts arcs in sixteenths of a degree, and a negative span runs clockwise.
            // The part from 0.35 to 0.5 starts at 126 degrees, or 2016, and spans -36 degrees, or
            // -576.
            arc.startAngle = int(std::round((gaugeStartDegrees - gaugeSweepDegrees * begin) * 16));
            arc.spanAngle = int(std::round(-gaugeSweepDegrees * (end - begin) * 16));
            arcs.append(arc);
        }
        begin = band.stop;
    }
    return arcs;
}

GaugeLayout gaugeLayout(const QRectF &rect, const QJsonObject &option, double progress)
{
    GaugeLayout layout;
    // QJsonArray::at() yields an undefined value for an index out of range, so an empty data list
    // ends as value 0 with an empty name.
    const QJsonObject item = firstSeries(option).value(QLatin1String("data")).toArray().at(0).toObject();
    layout.value = std::clamp(item.value(QLatin1String("value")).toDouble(), 0.0, 100.0);
    layout.name = item.value(QLatin1String("name")).toString();
    const double top = optionTitle(option).isEmpty() ? 30 : 64;
    const double width = rect.width() - 88;
    // The tighter of the two limits wins. An untitled chart of 488 by 300 allows 0.46 * 400 = 184
    // by width and 0.72 * 240 = 172.8 by height, so the radius is 172.8.
    layout.radius = std::min(0.46 * width, 0.72 * (rect.height() - 30 - top));
    layout.centre = QPointF(rect.x() + 44 + width / 2, rect.y() + top + layout.radius + 18);
    layout.arcRect = QRectF(layout.centre.x() - layout.radius, layout.centre.y() - layout.radius, 2 * layout.radius,
                            2 * layout.radius);
    // Bands, needle and text all derive from this one number, which keeps them in step during the
    // animation. A value of 80 at progress 0.5 shows as 80 * 0.875 = 70.
    layout.animated = layout.value * easedProgress(progress);
    layout.bands = gaugeBandArcs(layout.animated / 100.0);

    const double needleDegrees = gaugeStartDegrees - 2.4 * layout.animated;
    const double radians = needleDegrees * std::numbers::pi / 180.0;
    const QPointF direction(std::cos(radians), -std::sin(radians));
    // Perpendicular to direction: for a needle pointing up, direction is (0, -1) and normal is (1,
    // 0).
    const QPointF normal(std::sin(radians), std::cos(radians));
    const QPointF &centre = layout.centre;
    // The corners go round the outline as tip, side, tail, side; another order would make the
    // polygon cross itself.
    layout.needle << centre + 0.62 * layout.radius * direction << centre - 5 * normal
                  << centre - 0.12 * layout.radius * direction << centre + 5 * normal;
    layout.valueText = QStringLiteral("%1%").arg(qint64(std::round(layout.animated)));
    return layout;
}

void drawGauge(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress)
{
    const GaugeLayout layout = gaugeLayout(rect, option, progress);
    const QPointF &centre = layout.centre;
    const double radius = layout.radius;

    painter->setBrush(Qt::NoBrush);
    // The full track goes first, so that the coloured bands cover it up to the current value.
    painter->setPen(gaugeArcPen(gridColor()));
    painter->drawArc(layout.arcRect, int(gaugeStartDegrees * 16), int(-gaugeSweepDegrees * 16));
    for (const GaugeArc &arc : layout.bands) {
        painter->setPen(gaugeArcPen(arc.color));
        painter->drawArc(layout.arcRect, arc.startAngle, arc.spanAngle);
    }

    const QFont tickFont = smallerFont(painter->font());
    painter->setFont(tickFont);
    const double lineHeight = QFontMetricsF(tickFont).height();
    for (int tick = 0; tick <= 10; ++tick) {
        // Ten steps of 24 degrees make up the sweep of 240, so tick 5 stands at 90 degrees and
        // carries the label 50.
        const double degrees = gaugeStartDegrees - 24.0 * tick;
        // Ticks 0, 5 and 10 are thicker and labelled; the rest are plain lines.
        const bool major = tick % 5 == 0;
        painter->setPen(QPen(gridColor(), major ? 2 : 1, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter->drawLine(gaugePolar(centre, degrees, 0.84 * radius), gaugePolar(centre, degrees, 0.94 * radius));
        if (major) {
            const QPointF at = gaugePolar(centre, degrees, 0.68 * radius);
            painter->setPen(mutedTextColor());
            painter->drawText(QRectF(at.x() - 22, at.y() - lineHeight / 2, 44, lineHeight), Qt::AlignCenter,
                              QString::number(10 * tick));
        }
    }

    const QColor accent = themeColor();
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawPolygon(layout.needle);
    // The hub is painted after the needle to cover its wide middle, first a disc in the plot
    // colour and then a smaller accent dot.
    painter->setBrush(plotColor());
    painter->drawEllipse(centre, 7, 7);
    painter->setBrush(accent);
    painter->drawEllipse(centre, 4, 4);

    // Grows from the tick font, not the caller's: a 10 point painter font gives 9 for the ticks
    // and 23 here.
    QFont valueFont = grownFont(tickFont, 14);
    valueFont.setWeight(QFont::Bold);
    painter->setFont(valueFont);
    painter->setPen(titleColor());
    painter->drawText(QRectF(centre.x() - 80, centre.y() + 0.22 * radius, 160, 48), Qt::AlignCenter, layout.valueText);

    QFont nameFont = tickFont;
    nameFont.setWeight(QFont::Normal);
    painter->setFont(nameFont);
    painter->setPen(mutedTextColor());
    painter->drawText(QRectF(centre.x() - 110, centre.y() + 0.5 * radius, 220, 28), Qt::AlignCenter, layout.name);
}

} // namespace LumoraQt::ChartPrivate
