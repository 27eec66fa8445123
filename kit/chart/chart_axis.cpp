// Line, bar and scatter series on value and category axes.
#include "kit/chart/chart_p.h"

namespace LumoraQt::ChartPrivate {

// Axis charts are not drawn yet: the frame shows the background and the title only.
void drawAxisCharts(QPainter *, const QRectF &, const QJsonObject &, double, bool, const QPointF &)
{
}

} // namespace LumoraQt::ChartPrivate
