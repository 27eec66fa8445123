// The heatmap: category cells whose opacity shows the value, growing from their centres one
// after another.
#include "kit/chart/chart_p.h"

#include "kit/color.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace LumoraQt::ChartPrivate {

// At full stage the alpha runs from 35 to 245, so even a cell with ratio 0 stays faintly visible.
// Ratio 0.5 gives 140 at stage 1 and 70 at stage 0.5. The negated test sends NaN to 0 before the
// conversion to int.
int heatmapCellAlpha(double ratio, double stage)
{
    const double alpha = (210 * ratio + 35) * stage;
    if (!(alpha > 0.0))
        return 0;
    return alpha >= 255.0 ? 255 : int(std::round(alpha));
}

// The inset of 2 on each side leaves a gap of 4 between neighbours. A 40 by 30 cell is 36 by 26
// when full and 18 by 13 at stage 0.5, around the same centre.
QRectF heatmapCellRect(const QRectF &grid, int column, int row, double cellWidth, double cellHeight, double stage)
{
    const QRectF full(grid.x() + column * cellWidth + 2, grid.y() + row * cellHeight + 2, cellWidth - 4, cellHeight - 4);
    const double scale = std::clamp(stage, 0.0, 1.0);
    QRectF drawn(0, 0, full.width() * scale, full.height() * scale);
    drawn.moveCenter(full.center());
    return drawn;
}

QColor heatmapTextColor(double ratio, double stage)
{
    // The invalid colour is a signal: drawHeatmap checks isValid() and draws no number while the
    // cell is still small.
    if (!(stage > 0.72))
        return QColor();
    // Strongly filled cells get white text; paler ones let the plot behind show through and use
    // the theme's title colour.
    const QColor base = ratio > 0.58 ? QColor(Qt::white) : titleColor();
    // The text fades in over the last 28 % of the cell's own animation.
    return withOpacity(base, (stage - 0.72) / 0.28);
}

// Works out geometry, colours and the hovered cell without painting, so drawHeatmap only has to
// draw the result. Cells outside bounds are kept in the list but marked as not visible.
HeatmapLayout heatmapLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                            const QPointF &hoverPos, const QRectF &bounds)
{
    HeatmapLayout layout;
    const QStringList xLabels = categoryLabels(option, QStringLiteral("xAxis"));
    const QStringList yLabels = categoryLabels(option, QStringLiteral("yAxis"));
    // The label lists stay empty in this case, which is how drawHeatmap knows there is nothing to
    // draw. It also keeps the divisions by the label counts below away from zero.
    if (xLabels.isEmpty() || yLabels.isEmpty())
        return layout;
    layout.xLabels = xLabels;
    layout.yLabels = yLabels;
    const double top = optionTitle(option).isEmpty() ? 24 : 56;
    layout.grid = QRectF(rect.x() + 58, rect.y() + top, rect.width() - 86, rect.height() - 44 - top);
    layout.cellWidth = layout.grid.width() / xLabels.size();
    layout.cellHeight = layout.grid.height() / yLabels.size();

    const QJsonArray data = firstSeries(option).value(QLatin1String("data")).toArray();
    // The maximum needs a pass of its own, since each cell's ratio depends on the largest value of
    // the whole list.
    for (const QJsonValue &element : data) {
        const QJsonArray entries = element.toArray();
        if (entries.size() >= 3)
            layout.maximum = std::max(layout.maximum, entries.at(2).toDouble());
    }

    const int count = int(data.size());
    // The index counts malformed entries too, so cell.element is the position in the data and may
    // differ from the position in layout.cells. The stagger uses the same index, so a skipped
    // entry leaves its time slot empty.
    for (int element = 0; element < count; ++element) {
        const QJsonArray entries = data.at(element).toArray();
        if (entries.size() < 3)
            continue;
        HeatmapCell cell;
        cell.element = element;
        // toInt() gives 0 for anything but a whole number, so 1.5 or a text lands in column 0.
        cell.column = entries.at(0).toInt();
        cell.row = entries.at(1).toInt();
        cell.value = entries.at(2).toDouble();
        cell.ratio = std::clamp(cell.value / layout.maximum, 0.0, 1.0);
        cell.stage = stagedProgress(progress, element, count);
        cell.alpha = heatmapCellAlpha(cell.ratio, cell.stage);
        cell.rect = heatmapCellRect(layout.grid, cell.column, cell.row, layout.cellWidth, layout.cellHeight, cell.stage);
        cell.textColor = heatmapTextColor(cell.ratio, cell.stage);
        // Indexes from a document reach 2^31; such a cell is never drawn nor hovered, so the
        // raster engine never sees coordinates that far out.
        cell.visible = cell.rect.right() >= bounds.left() && cell.rect.left() <= bounds.right()
                       && cell.rect.bottom() >= bounds.top() && cell.rect.top() <= bounds.bottom();
        // Cells react once they have almost finished growing. Where several cells cover the
        // pointer, the last one wins, which is also the one painted on top.
        if (cell.visible && hovering && cell.stage > 0.98 && cell.rect.contains(hoverPos)) {
            // The size before the append below is the index this cell is about to get, so the
            // append must stay after this step.
            layout.hovered = int(layout.cells.size());
            // value() returns an empty string for a column or row without a label, where at()
            // would require a valid index.
            layout.tooltip = {xLabels.value(cell.column), yLabels.value(cell.row), formatNumber(cell.value)};
        }
        layout.cells.append(cell);
    }
    return layout;
}

void drawHeatmap(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                 const QPointF &hoverPos)
{
    // window() is in the painter's logical coordinates, the same system as the cell rectangles.
    const HeatmapLayout layout =
        heatmapLayout(rect, option, progress, hovering, hoverPos, QRectF(painter->window()));
    if (layout.xLabels.isEmpty())
        return;
    drawFrame(painter, layout.grid);

    const QColor accent = themeColor();
    const QPen separator(backgroundColor(), 1);
    painter->setPen(separator);
    for (const HeatmapCell &cell : layout.cells) {
        if (!cell.visible)
            continue;
        QColor fill = accent;
        fill.setAlpha(cell.alpha);
        painter->setBrush(fill);
        painter->drawRoundedRect(cell.rect, 3, 3);
        if (cell.textColor.isValid()) {
            painter->setPen(cell.textColor);
            painter->drawText(cell.rect, Qt::AlignCenter, formatNumber(cell.value));
            // The number was drawn with its own pen; without this reset the next cell would be
            // outlined in the text colour.
            painter->setPen(separator);
        }
    }

    // Done after the loop so that neighbouring cells cannot cover the outline or the tooltip.
    if (layout.hovered >= 0 && !layout.cells.at(layout.hovered).rect.isEmpty()) {
        const QRectF hovered = layout.cells.at(layout.hovered).rect;
        painter->setPen(QPen(accent, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(hovered.adjusted(-1, -1, 1, 1), 4, 4);
        drawTooltip(painter, rect, hovered.center(), layout.tooltip);
    }

    const double lineHeight = QFontMetricsF(painter->font()).height();
    const QRectF &grid = layout.grid;
    painter->setPen(mutedTextColor());
    for (int column = 0; column < layout.xLabels.size(); ++column)
        painter->drawText(QRectF(grid.x() + column * layout.cellWidth, grid.bottom() + 8, layout.cellWidth, lineHeight),
                          Qt::AlignCenter, layout.xLabels.at(column));
    // Row 0 is at the top. Each label is centred on the height of its row and ends 12 units left
    // of the grid.
    for (int row = 0; row < layout.yLabels.size(); ++row)
        painter->drawText(QRectF(0, grid.y() + row * layout.cellHeight + layout.cellHeight / 2 - lineHeight / 2,
                                 grid.x() - 12, lineHeight),
                          Qt::AlignRight | Qt::AlignVCenter, layout.yLabels.at(row));
}

} // namespace LumoraQt::ChartPrivate
