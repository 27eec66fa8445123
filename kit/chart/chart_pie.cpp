// The ring-shaped pie chart of the first series.
#include "kit/chart/chart_p.h"

namespace LumoraQt::ChartPrivate {

// Pie charts are not drawn yet: the frame shows the background and the title only.
void drawPieChart(QPainter *, const QRectF &, const QJsonObject &, double, bool, const QPointF &)
{
}

} // namespace LumoraQt::ChartPrivate
