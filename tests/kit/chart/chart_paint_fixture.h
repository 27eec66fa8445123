#pragma once

// A chart option painted by the chart's private painter as the chart widget paints it, for the
// tests of its axes, helpers and pies.

#include "kit/chart/chart_p.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace LumoraQt::test {

// The area the tests lay a chart out in: the painted image less 10 on every side.
inline const QRectF plotRect(10, 10, 500, 300);

// The option document painted whole into a transparent image of the widget's usual size, at the
// animation's progress (0 to 1).
inline QImage paintedChart(const QJsonObject &option, double progress, bool hovering = false, const QPointF &hoverPos = {})
{
    QImage image(520, 320, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ChartPrivate::paintChart(&painter, image.size(), option, progress, hovering, hoverPos);
    return image;
}

} // namespace LumoraQt::test
