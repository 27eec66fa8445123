// Painting the real-time plot: panel, grid and ticks, axes, the curves from their render caches,
// the crosshair readout, the value tags and the legend. Every colour comes from the theme at
// paint time. No coordinate that is not finite reaches the painter: data near the ends of the
// double range make spans and scales overflow.
#include "kit/plot/realtime_plot_render_p.h"

#include "kit/theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace LumoraQt {

namespace Private {

namespace {

std::atomic<qint64> paintRebuildCount{0};

} // namespace

double niceTickStep(double rawStep)
{
    if (!std::isfinite(rawStep) || rawStep <= 0.0)
        return 0.0;
    const double power = std::pow(10.0, std::floor(std::log10(rawStep)));
    const double ratio = rawStep / power;
    if (ratio < 1.4142)
        return power;
    if (ratio < 3.1623)
        return 2.0 * power;
    if (ratio < 7.0711)
        return 5.0 * power;
    return 10.0 * power;
}

QList<double> tickValues(double minimum, double maximum, double step)
{
    QList<double> values;
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(minimum) || !std::isfinite(maximum)
        || minimum > maximum)
        return values;
    // Counted in double: an overflowing quotient gives no ticks instead of an undefined int.
    const double first = std::ceil(minimum / step - 1e-9);
    const double last = std::floor(maximum / step + 1e-9);
    if (!std::isfinite(first) || !std::isfinite(last) || last - first > 100.0 || last < first)
        return values;
    const int count = int(last - first) + 1;
    values.reserve(count);
    for (int offset = 0; offset < count; ++offset) {
        const double value = (first + offset) * step;
        values.append(std::abs(value) < 1e-9 * step ? 0.0 : value);
    }
    return values;
}

QString tickText(double value, double step)
{
    const double size = std::abs(step);
    int decimals = 0;
    if (!std::isfinite(size) || size <= 1e-6)
        decimals = 8;
    else if (size >= 2.0)
        decimals = 0;
    else if (size >= 1.0)
        decimals = 1;
    else
        decimals = std::min(8, std::max(0, int(std::ceil(-std::log10(size))) + 1));
    QString text = QString::number(value, 'f', decimals);
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The area under a decimated curve, filled where pixel centres lie inside it. Without
// antialiasing the polygon (first point down to the bottom, the curve, back down) is filled
// where pixel centres lie inside it, and since the render points never go back in x, each
// column's centre line crosses the curve once: the span between that crossing and the bottom is
// the same area. The raster engine fills a zigzag polygon of thousands of edges far slower, and
// one rectangle per column still costs a span per pixel row and column; so the column spans are
// regrouped into bands of rows where the covered columns stay the same, one rectangle per run of
// columns in a band. Every pixel is filled once either way, with the brush's colour for its row.
bool decimatedFillColumns(const QList<QPointF> &points, const QRectF &area, int *origin, std::vector<int> *tops,
                          std::vector<int> *ends)
{
    *origin = 0;
    tops->clear();
    ends->clear();
    if (points.size() < 2)
        return true;
    // A series whose x goes back (largest-triangle points of unordered data) crosses a column's
    // centre line more than once: only the polygon's own odd-even fill gives its area.
    for (qsizetype point = 1; point < points.size(); ++point) {
        if (points.at(point).x() < points.at(point - 1).x())
            return false;
    }
    const double bottom = area.top() + area.height();
    const double firstColumn = std::max(std::ceil(points.constFirst().x() - 0.5), std::floor(area.left()));
    const double lastColumn = std::min(std::floor(points.constLast().x() - 0.5), std::ceil(area.right()));
    if (!(firstColumn <= lastColumn))
        return true;
    *origin = int(firstColumn);
    const int columns = int(lastColumn) - *origin + 1;
    tops->assign(size_t(columns), 0);
    ends->assign(size_t(columns), 0);
    qsizetype segment = 0;
    for (int column = *origin; column < *origin + columns; ++column) {
        const double centre = column + 0.5;
        while (segment + 2 < points.size() && points.at(segment + 1).x() < centre)
            ++segment;
        const QPointF &from = points.at(segment);
        const QPointF &to = points.at(segment + 1);
        const double run = to.x() - from.x();
        const double y = run > 0.0 ? from.y() + (to.y() - from.y()) * std::clamp((centre - from.x()) / run, 0.0, 1.0)
                                   : to.y();
        const double low = std::max(std::min(y, bottom), area.top() - 1.0);
        const double high = std::min(std::max(y, bottom), bottom + 1.0);
        const int top = int(std::ceil(low - 0.5));
        const int end = int(std::ceil(high - 0.5));
        if (end > top) {
            (*tops)[size_t(column - *origin)] = top;
            (*ends)[size_t(column - *origin)] = end;
        }
    }
    return true;
}

namespace {

// The sweep behind both fills: calls fill(QRect) for each rectangle, false for points that go back
// in x.
template <typename Fill>
bool sweepUnderDecimatedCurve(const QList<QPointF> &points, const QRectF &area, Fill fill)
{
    int origin = 0;
    // Rows [top, end) of each column; an empty column has top == end.
    std::vector<int> tops;
    std::vector<int> ends;
    if (!decimatedFillColumns(points, area, &origin, &tops, &ends))
        return false;
    const int columns = int(tops.size());
    int firstRow = std::numeric_limits<int>::max();
    int endRow = std::numeric_limits<int>::min();
    for (int column = 0; column < columns; ++column) {
        if (ends[size_t(column)] > tops[size_t(column)]) {
            firstRow = std::min(firstRow, tops[size_t(column)]);
            endRow = std::max(endRow, ends[size_t(column)]);
        }
    }
    if (firstRow >= endRow)
        return true;
    // The bands start at the rows where a column's span starts or ends. Walking down the rows, a
    // column joins the covered set at its top and leaves it at its end; the set is a bit mask, so
    // each band costs its runs and a word per 64 columns instead of a look at every column.
    const int rows = endRow - firstRow + 1;
    std::vector<int> startsAt(size_t(rows), -1);
    std::vector<int> endsAt(size_t(rows), -1);
    std::vector<int> nextStart(size_t(columns), -1);
    std::vector<int> nextEnd(size_t(columns), -1);
    for (int column = 0; column < columns; ++column) {
        if (ends[size_t(column)] <= tops[size_t(column)])
            continue;
        const size_t top = size_t(tops[size_t(column)] - firstRow);
        const size_t end = size_t(ends[size_t(column)] - firstRow);
        nextStart[size_t(column)] = std::exchange(startsAt[top], column);
        nextEnd[size_t(column)] = std::exchange(endsAt[end], column);
    }
    const int wordCount = (columns + 63) / 64;
    std::vector<quint64> covered(size_t(wordCount), 0);
    // The first column at or after from whose bit equals wanted, or columns when there is none.
    const auto seek = [&](int from, bool wanted) {
        int word = from / 64;
        if (word >= wordCount)
            return columns;
        quint64 bits = (wanted ? covered[size_t(word)] : ~covered[size_t(word)]) & (~quint64(0) << (from % 64));
        while (bits == 0) {
            if (++word == wordCount)
                return columns;
            bits = wanted ? covered[size_t(word)] : ~covered[size_t(word)];
        }
        return std::min(columns, word * 64 + std::countr_zero(bits));
    };
    int bandTop = -1;
    for (int row = 0; row < rows; ++row) {
        if (startsAt[size_t(row)] < 0 && endsAt[size_t(row)] < 0)
            continue;
        if (bandTop >= 0) {
            const int top = firstRow + bandTop;
            const int height = row - bandTop;
            for (int start = seek(0, true); start < columns;) {
                const int stop = seek(start, false);
                fill(QRect(origin + start, top, stop - start, height));
                start = stop < columns ? seek(stop, true) : columns;
            }
        }
        for (int column = startsAt[size_t(row)]; column >= 0; column = nextStart[size_t(column)])
            covered[size_t(column / 64)] |= quint64(1) << (column % 64);
        for (int column = endsAt[size_t(row)]; column >= 0; column = nextEnd[size_t(column)])
            covered[size_t(column / 64)] &= ~(quint64(1) << (column % 64));
        bandTop = row;
    }
    return true;
}

} // namespace

bool decimatedFillRects(const QList<QPointF> &points, const QRectF &area, QList<QRect> *rects)
{
    rects->clear();
    if (sweepUnderDecimatedCurve(points, area, [rects](const QRect &rect) { rects->append(rect); }))
        return true;
    rects->clear();
    return false;
}

bool blendUnderDecimatedCurve(const PlotRaster &raster, const QList<QPointF> &points, const QRectF &area,
                              const QList<QRgb> &rowColors)
{
    return sweepUnderDecimatedCurve(points, area,
                                    [&](const QRect &rect) { blendRowColoredRect(raster, rect, rowColors); });
}

void fillUnderDecimatedCurve(QPainter *painter, const QList<QPointF> &points, const QRectF &area)
{
    if (!painter || points.size() < 2)
        return;
    QList<QRect> rects;
    if (decimatedFillRects(points, area, &rects)) {
        painter->drawRects(rects);
        return;
    }
    const double bottom = area.top() + area.height();
    QPolygonF polygon;
    polygon.reserve(points.size() + 2);
    polygon.append(QPointF(points.constFirst().x(), bottom));
    polygon.append(points);
    polygon.append(QPointF(points.constLast().x(), bottom));
    painter->drawPolygon(polygon, Qt::OddEvenFill);
}

// One column of rows the painter itself fills with the brush, so the colours are its own.
QList<QRgb> brushRowColors(const QBrush &brush, const QPointF &offset, int firstRow, int rows)
{
    QList<QRgb> colors(rows, 0);
    if (firstRow >= rows)
        return colors;
    QImage column(1, rows, QImage::Format_ARGB32_Premultiplied);
    column.fill(0);
    {
        QPainter painter(&column);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setWorldTransform(QTransform::fromTranslate(0.0, offset.y()));
        painter.fillRect(QRectF(0.0, firstRow - offset.y(), 1.0, rows - firstRow), brush);
    }
    for (int row = firstRow; row < rows; ++row)
        colors[row] = reinterpret_cast<const QRgb *>(column.constScanLine(row))[0];
    return colors;
}

void dropSegmentsBeyondClip(QList<QLineF> *segments, const QRectF &clip)
{
    // More than half the decimated pen and the 1/64 pixel its corners are rounded by.
    constexpr double reach = 2.0;
    const double left = clip.left() - reach;
    const double right = clip.right() + reach;
    const double top = clip.top() - reach;
    const double bottom = clip.bottom() + reach;
    segments->removeIf([&](const QLineF &segment) {
        return (segment.x1() < left && segment.x2() < left) || (segment.x1() > right && segment.x2() > right)
               || (segment.y1() < top && segment.y2() < top) || (segment.y1() > bottom && segment.y2() > bottom);
    });
}

void drawDecimatedCurve(QPainter *painter, const QList<QPointF> &points)
{
    if (!painter || points.size() < 2)
        return;
    QList<QLineF> segments;
    segments.reserve(points.size() - 1);
    for (qsizetype point = 1; point < points.size(); ++point)
        segments.append(QLineF(points.at(point - 1), points.at(point)));
    painter->drawLines(segments);
}

void paintPanel(QPainter *painter, const PlotBackground &background)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(background.panel);
    painter->drawRoundedRect(QRectF(0.5, 0.5, background.size.width() - 1, background.size.height() - 1), 8, 8);
}

void paintPlotArea(QPainter *painter, const PlotBackground &background)
{
    painter->setBrush(background.plot);
    painter->setPen(QPen(background.grid, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawRect(background.plotArea);
}

// Within the panel's edge every pixel is opaque and the same each time: the panel covers it
// fully and the plot area and its frame go over that. The frame's antialiased pen went pixel by
// pixel through the painter's cosmetic stroker, which cost more than the rest of a repaint that
// found its curves unchanged.
bool paintBackgroundFromLayer(QPainter *painter, const PlotBackground &background, QImage *layer, QByteArray *layerKey)
{
    const QTransform device = painter->deviceTransform();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QRect widget(QPoint(0, 0), background.size);
    const QRect interior = widget.adjusted(kPanelEdge, kPanelEdge, -kPanelEdge, -kPanelEdge);
    const QRectF insideArea = background.plotArea.adjusted(1, 1, -1, -1);
    const QRect inside = insideArea.toRect();
    if (ratio != 1.0 || device.type() > QTransform::TxTranslate || device.dx() != std::round(device.dx())
        || device.dy() != std::round(device.dy()) || QRectF(inside) != insideArea || inside.isEmpty()
        || !interior.contains(background.plotArea.adjusted(-2, -2, 2, 2).toAlignedRect())
        || !background.panel.rgba64().isOpaque() || !background.plot.rgba64().isOpaque())
        return false;

    QByteArray key;
    const auto keep = [&key](const auto &value) { key.append(reinterpret_cast<const char *>(&value), sizeof value); };
    keep(background.size);
    keep(background.plotArea);
    keep(background.panel.rgba64());
    keep(background.plot.rgba64());
    keep(background.grid.rgba64());
    if (key != *layerKey || layer->size() != background.size) {
        *layer = QImage(background.size, QImage::Format_ARGB32_Premultiplied);
        layer->fill(0);
        QPainter onto(layer);
        onto.setRenderHint(QPainter::Antialiasing, true);
        paintPanel(&onto, background);
        paintPlotArea(&onto, background);
        *layerKey = key;
    }

    painter->save();
    painter->setClipRegion(QRegion(widget).subtracted(QRegion(interior)));
    paintPanel(painter, background);
    painter->restore();
    // Between the panel's edge and the inside of the plot area.
    const QRect bands[] = {
        QRect(interior.left(), interior.top(), interior.width(), inside.top() - interior.top()),
        QRect(interior.left(), inside.bottom() + 1, interior.width(), interior.bottom() - inside.bottom()),
        QRect(interior.left(), inside.top(), inside.left() - interior.left(), inside.height()),
        QRect(inside.right() + 1, inside.top(), interior.right() - inside.right(), inside.height()),
    };
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &band : bands)
        painter->drawImage(band.topLeft(), *layer, band);
    painter->restore();
    // The state the painter is left in when it draws the background itself.
    painter->setBrush(background.plot);
    painter->setPen(QPen(background.grid, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    return true;
}

qint64 renderCacheRebuildCount()
{
    return paintRebuildCount.load(std::memory_order_relaxed);
}

void countRenderCacheRebuild()
{
    paintRebuildCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace Private

namespace {

struct PlotSeriesFill {
    const QList<QPointF> *polygon;
    const QList<QPointF> *renderPoints;
    QRectF area;
    QColor color;
    bool decimated;
};

bool paintFinite(const QPointF &point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

QColor paintWithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QLinearGradient paintFillGradient(const PlotSeriesFill &fill)
{
    QLinearGradient gradient(fill.area.topLeft(), fill.area.bottomLeft());
    gradient.setColorAt(0.0, paintWithAlpha(fill.color, fill.decimated ? 34 : 48));
    gradient.setColorAt(1.0, paintWithAlpha(fill.color, 0));
    return gradient;
}

void paintSeriesFill(QPainter *painter, const PlotSeriesFill &fill)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(paintFillGradient(fill));
    if (fill.decimated)
        Private::fillUnderDecimatedCurve(painter, *fill.renderPoints, fill.area);
    else
        painter->drawPolygon(fill.polygon->constData(), int(fill.polygon->size()), Qt::OddEvenFill);
}

// The decimated fill written into the picture: the painter spends most of a frame's fill in its
// span machinery (handing the spans of eight curves to worker threads), not in the blend itself.
// Points that go back in x need the polygon's own fill and take the painter's way.
// The row colours of the last paint are taken over by the next where its gradient, offset and
// rows are the same: the painter's fill of one column cost a picture and a painter each time.
struct FillRowColors {
    const QList<QPair<QByteArray, QList<QRgb>>> *previous = nullptr;
    QList<QPair<QByteArray, QList<QRgb>>> *kept = nullptr;
};

// Points that go back in x: the odd-even fill of the polygon fillUnderDecimatedCurve hands the
// painter, written into the picture; its scan converter spent more on this zigzag than the rest of
// the frame's drawing.
bool blendUnorderedFill(const Private::PlotRaster &raster, const PlotSeriesFill &fill, const QList<QRgb> &rowColors)
{
    const QList<QPointF> &points = *fill.renderPoints;
    if (points.size() < 2)
        return true;
    const double bottom = fill.area.top() + fill.area.height();
    QList<QPointF> polygon;
    polygon.reserve(points.size() + 2);
    polygon.append(QPointF(points.constFirst().x(), bottom));
    polygon.append(points);
    polygon.append(QPointF(points.constLast().x(), bottom));
    return Private::blendOddEvenPolygon(raster, polygon.constData(), polygon.size(), rowColors);
}

// The fill's row colours in the picture, from the last paint where it kept them, with the key they
// are kept under.
QList<QRgb> fillRowColorsFor(const Private::PlotRaster &raster, const PlotSeriesFill &fill, const FillRowColors &cache,
                             QByteArray *key)
{
    key->clear();
    const auto keep = [key](const auto &value) { key->append(reinterpret_cast<const char *>(&value), sizeof value); };
    keep(fill.area);
    keep(fill.color.rgba64());
    keep(fill.decimated);
    keep(raster.offset);
    keep(raster.clip);
    for (const auto &entry : *cache.previous) {
        if (entry.first == *key)
            return entry.second;
    }
    return Private::brushRowColors(paintFillGradient(fill), raster.offset, raster.clip.top(), raster.clip.bottom() + 1);
}

bool wholePixelOffset(const Private::PlotRaster &raster)
{
    return raster.offset == QPointF(std::round(raster.offset.x()), std::round(raster.offset.y()));
}

void paintSeriesFillInto(QPainter *painter, const Private::PlotRaster &raster, const PlotSeriesFill &fill,
                         const FillRowColors &cache)
{
    if (wholePixelOffset(raster)) {
        QByteArray key;
        const QList<QRgb> rowColors = fillRowColorsFor(raster, fill, cache, &key);
        cache.kept->append({key, rowColors});
        if (Private::blendUnderDecimatedCurve(raster, *fill.renderPoints, fill.area, rowColors))
            return;
        if (fill.decimated && Private::unorderedFillWritten() && blendUnorderedFill(raster, fill, rowColors))
            return;
    }
    paintSeriesFill(painter, fill);
}

// What the inside of the plot area shows: the grid lines at their widget positions and the
// curves from their render caches.
struct PlotInside {
    struct Curve {
        const RealtimePlotWidget::PlotSeries *series;
        QColor color;
        bool decimate;
    };
    QRectF area;
    QColor grid;
    QList<double> gridX;
    QList<double> gridY;
    QList<Curve> curves;
    bool fill = true;
    bool points = false;
    // Set when the painter draws into the plot's own picture with no transform but a whole-pixel
    // offset: opaque decimated curves are then written into it directly.
    Private::PlotRaster raster;
    FillRowColors fillRowColors;
};

QPen decimatedPen(const QColor &color)
{
    return QPen(color, Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// Every curve decimated, opaque and written into the picture: all written at once, the picture
// band by band. False, with nothing drawn, where any curve takes another way.
bool writeCurvesAtOnce(QPainter *painter, const PlotInside &inside)
{
    const Private::CurveWriting writing = Private::decimatedCurveWriting();
    if (!inside.raster.bits || writing == Private::CurveWriting::OneByOne || !wholePixelOffset(inside.raster))
        return false;
    double travel = 0.0;
    for (const PlotInside::Curve &curve : inside.curves) {
        const QList<QPointF> &points = curve.series->renderPoints;
        if (!curve.decimate || !curve.color.rgba64().isOpaque() || points.size() == 1)
            return false;
        for (qsizetype point = 1; point < points.size(); ++point)
            travel += std::abs(points.at(point).y() - points.at(point - 1).y());
    }
    if (writing == Private::CurveWriting::ByTravel
        && !(travel >= Private::kBandedTravelPerColumn * inside.raster.clip.width() * double(inside.curves.size())))
        return false;
    QList<QList<QRgb>> rowColors(inside.curves.size());
    QList<QByteArray> keys(inside.curves.size());
    QList<Private::LayerCurve> curves;
    curves.reserve(inside.curves.size());
    for (qsizetype index = 0; index < inside.curves.size(); ++index) {
        const PlotInside::Curve &curve = inside.curves.at(index);
        const QList<QPointF> &points = curve.series->renderPoints;
        const bool filled = inside.fill && points.size() > 1;
        if (filled) {
            const PlotSeriesFill fill{&curve.series->fillPolygon, &points, inside.area, curve.color, true};
            rowColors[index] = fillRowColorsFor(inside.raster, fill, inside.fillRowColors, &keys[index]);
        }
        curves.append({&points, curve.color.rgba64().toArgb32(), filled ? &rowColors.at(index) : nullptr});
    }
    const auto drawCrossing = [&](qsizetype index, const QList<QLineF> &segments) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(decimatedPen(inside.curves.at(index).color));
        painter->drawLines(segments);
    };
    if (!Private::writeDecimatedCurves(inside.raster, inside.area, curves, drawCrossing))
        return false;
    for (qsizetype index = 0; index < inside.curves.size(); ++index) {
        if (curves.at(index).fillRowColors)
            inside.fillRowColors.kept->append({keys.at(index), rowColors.at(index)});
    }
    return true;
}

void paintPlotInside(QPainter *painter, const PlotInside &inside)
{
    const QRectF &r = inside.area;
    painter->save();
    painter->setClipRect(r.adjusted(1, 1, -1, -1));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(inside.grid, 1.0));
    for (const double x : inside.gridX)
        painter->drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    for (const double y : inside.gridY)
        painter->drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    if (writeCurvesAtOnce(painter, inside)) {
        painter->restore();
        return;
    }
    for (const PlotInside::Curve &curve : inside.curves) {
        const RealtimePlotWidget::PlotSeries &series = *curve.series;
        const QColor &color = curve.color;
        const bool decimate = curve.decimate;
        const QList<QPointF> &renderPoints = series.renderPoints;
        if (renderPoints.size() > 1) {
            painter->setRenderHint(QPainter::Antialiasing, !decimate);
            if (inside.fill) {
                const PlotSeriesFill fill{&series.fillPolygon, &renderPoints, r, color, decimate};
                if (decimate && inside.raster.bits)
                    paintSeriesFillInto(painter, inside.raster, fill, inside.fillRowColors);
                else
                    paintSeriesFill(painter, fill);
            }
            painter->setBrush(Qt::NoBrush);
            if (decimate) {
                painter->setPen(decimatedPen(color));
                if (inside.raster.bits && color.rgba64().isOpaque()) {
                    QList<QLineF> crossing;
                    Private::rasterizeDecimatedCurve(inside.raster, renderPoints, color.rgba64().toArgb32(),
                                                     &crossing);
                    Private::dropSegmentsBeyondClip(&crossing, r.adjusted(1, 1, -1, -1));
                    painter->drawLines(crossing);
                } else {
                    Private::drawDecimatedCurve(painter, renderPoints);
                }
            } else {
                painter->setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->drawPolyline(renderPoints.constData(), int(renderPoints.size()));
            }
        } else if (renderPoints.size() == 1) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawEllipse(renderPoints.constFirst(), 2.4, 2.4);
        }
        if (inside.points && !decimate && renderPoints.size() <= 1000) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            for (const QPointF &point : renderPoints)
                painter->drawEllipse(point, 2.4, 2.4);
        }
    }
    painter->restore();
}

bool paintDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

// ---- Colours ----

QColor RealtimePlotWidget::panelColor() const
{
    return paintDark() ? QColor(32, 32, 32, 255) : QColor(255, 255, 255, 255);
}

QColor RealtimePlotWidget::plotColor() const
{
    return paintDark() ? QColor(18, 18, 18, 255) : QColor(248, 250, 252, 255);
}

QColor RealtimePlotWidget::textColor() const
{
    return paintDark() ? QColor(243, 243, 243, 190) : QColor(31, 31, 31, 170);
}

QColor RealtimePlotWidget::gridColor() const
{
    return paintDark() ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 20);
}

// ---- Render cache ----

void RealtimePlotWidget::rebuildRenderCache(int seriesIndex, int first, int last, const QRectF &plotArea,
                                            double xMinimum, double xMaximum, double yMinimum, double yMaximum,
                                            int pixelWidth, bool decimate)
{
    if (!hasSeries(seriesIndex))
        return;
    Private::countRenderCacheRebuild();
    PlotSeries &series = m_series[seriesIndex];
    series.renderPoints.clear();
    series.fillPolygon.clear();

    const Private::PlotFrame frame{plotArea, xMinimum, xMaximum, yMinimum, yMaximum};
    const Private::PlotPoints points = Private::plotSeriesPoints(series, m_capacity);
    const int from = std::max(first, 0);
    const int to = std::min(last, series.count);
    const int count = to - from;
    if (count > 0) {
        // PlotFrame::map with its two divisions done once, and the run of each index found by
        // walking on from the last one, since the indices come in rising order.
        const double left = plotArea.left();
        const double bottom = plotArea.top() + plotArea.height();
        const double xScale = frame.xScale();
        const double yScale = frame.yScale();
        qsizetype run = 0;
        // Written through a pointer into room made beforehand and cut to what was written: an
        // append a point cost more than mapping it.
        QPointF *written = nullptr;
        const auto appendMapped = [&](int index) {
            if (index < points.runs.at(run).first)
                run = 0;
            while (run + 1 < points.runs.size() && index >= points.runs.at(run + 1).first)
                ++run;
            const Private::PlotPointRun &stored = points.runs.at(run);
            const QPointF &point = stored.points[index - stored.first];
            const QPointF position(left + (point.x() - xMinimum) * xScale, bottom - (point.y() - yMinimum) * yScale);
            if (paintFinite(position))
                *written++ = position;
        };
        const auto makeRoom = [&](qsizetype room) {
            series.renderPoints.resize(room);
            written = series.renderPoints.data();
        };
        const auto cutToWritten = [&] {
            series.renderPoints.resize(written - series.renderPoints.constData());
        };
        if (decimate && count > 3) {
            Private::PlotBlocks blocks{&series.blockMinimumIndex, &series.blockMaximumIndex};
            if (series.xOrdered) {
                Private::updatePeakSummaries(&series, m_capacity);
                if (series.peakWrites == series.writeCount) {
                    blocks.peakFine = &series.peakFine;
                    blocks.peakCoarse = &series.peakCoarse;
                }
            }
            const QList<int> chosen = series.xOrdered
                                          ? Private::peakDecimation(points, frame, from, to, pixelWidth, blocks)
                                          : Private::largestTriangleDecimation(points, frame, from, to, pixelWidth);
            makeRoom(chosen.size());
            // Run by run: the chosen indices rise, so each run's share is one stretch of them and
            // the points are found without a look-up each. The chosen points lie far apart in the
            // storage and mostly out of the cache: asking for the point a few indices ahead keeps
            // several misses in flight instead of one.
            constexpr qsizetype kAhead = 8;
            const int *const indices = chosen.constData();
            const qsizetype chosenCount = chosen.size();
            qsizetype at = 0;
            for (const Private::PlotPointRun &stored : points.runs) {
                const int runEnd = stored.first + stored.count;
                qsizetype stop = at;
                while (stop < chosenCount && indices[stop] < runEnd)
                    ++stop;
                const auto storedPoint = [&stored](int index) { return stored.points + (index - stored.first); };
                for (qsizetype ahead = at; ahead < std::min(at + kAhead, stop); ++ahead)
                    __builtin_prefetch(storedPoint(indices[ahead]));
                for (; at < stop; ++at) {
                    if (at + kAhead < stop)
                        __builtin_prefetch(storedPoint(indices[at + kAhead]));
                    const QPointF &point = *storedPoint(indices[at]);
                    const QPointF position(left + (point.x() - xMinimum) * xScale,
                                           bottom - (point.y() - yMinimum) * yScale);
                    if (paintFinite(position))
                        *written++ = position;
                }
            }
            cutToWritten();
        } else {
            makeRoom(count);
            for (int index = from; index < to; ++index)
                appendMapped(index);
            cutToWritten();
        }
        // A decimated curve's fill is found from its render points alone.
        if (!decimate && series.renderPoints.size() > 1) {
            series.fillPolygon.reserve(series.renderPoints.size() + 2);
            series.fillPolygon.append(QPointF(series.renderPoints.constFirst().x(), bottom));
            series.fillPolygon.append(series.renderPoints);
            series.fillPolygon.append(QPointF(series.renderPoints.constLast().x(), bottom));
        }
    }

    series.cachedRevision = series.dataRevision;
    series.cachedPlotRect = plotArea;
    series.cachedXMinimum = xMinimum;
    series.cachedXMaximum = xMaximum;
    series.cachedYMinimum = yMinimum;
    series.cachedYMaximum = yMaximum;
    series.cachedFirstIndex = first;
    series.cachedLastIndex = last;
    series.cachedPixelWidth = pixelWidth;
    series.cachedDecimated = decimate;
}

// ---- Painting ----

void RealtimePlotWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QRectF r = plotRect();
    const bool plotShown = r.width() > 2.0 && r.height() > 2.0;
    const QColor text = textColor();
    const QColor grid = gridColor();
    const QRectF insideRect = r.adjusted(1, 1, -1, -1);

    // The panel and the plot area.
    const Private::PlotBackground beneath{size(), r, panelColor(), plotColor(), grid};
    const bool backgroundCopied =
        plotShown
        && Private::paintBackgroundFromLayer(&painter, beneath, &m_backgroundLayer, &m_backgroundLayerKey);
    if (!backgroundCopied) {
        Private::paintPanel(&painter, beneath);
        if (!plotShown)
            return;
        Private::paintPlotArea(&painter, beneath);
    }

    // The shown ranges.
    const double x0 = viewXMinimum();
    const double x1 = viewXMaximum();
    double y0 = m_yMinimum;
    double y1 = m_yMaximum;
    visibleYRange(x0, x1, &y0, &y1);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const double fontHeight = metrics.height();
    const double xStep = Private::niceTickStep((x1 - x0) / 6.0);
    const double yStep = Private::niceTickStep((y1 - y0) / 5.0);
    const auto widgetPosition = [&](const QPointF &point) { return mapToPlot(point, r, x0, x1, y0, y1); };

    // Tick labels; the grid lines belong to the inside of the plot area, painted below.
    const QList<double> xTicks = m_gridVisible ? Private::tickValues(x0, x1, xStep) : QList<double>();
    const QList<double> yTicks = m_gridVisible ? Private::tickValues(y0, y1, yStep) : QList<double>();
    PlotInside inside;
    inside.area = r;
    inside.grid = grid;
    inside.fill = m_fillVisible;
    inside.points = m_pointsVisible;
    if (m_gridVisible) {
        for (const double tick : xTicks) {
            const double x = widgetPosition(QPointF(tick, y0)).x();
            if (std::isfinite(x))
                inside.gridX.append(x);
        }
        for (const double tick : yTicks) {
            const double y = widgetPosition(QPointF(x0, tick)).y();
            if (std::isfinite(y))
                inside.gridY.append(y);
        }
        painter.setPen(paintWithAlpha(text, 190));
        for (const double tick : yTicks) {
            const double y = widgetPosition(QPointF(x0, tick)).y();
            if (std::isfinite(y))
                painter.drawText(QRectF(4, y - fontHeight / 2, r.left() - 10, fontHeight),
                                 Qt::AlignRight | Qt::AlignVCenter, Private::tickText(tick, yStep));
        }
        for (const double tick : xTicks) {
            const double x = widgetPosition(QPointF(tick, y0)).x();
            if (!std::isfinite(x))
                continue;
            const QString label = m_xAxisFormatter ? m_xAxisFormatter(tick) : Private::tickText(tick, xStep);
            painter.drawText(QRectF(x - 36, r.bottom() + 7, 72, fontHeight), Qt::AlignCenter, label);
        }
    }

    // The axes.
    painter.setPen(QPen(paintWithAlpha(text, 145), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
    painter.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));

    const int pixelWidth = std::max(1, int(std::floor(r.width())));
    const bool crosshairActive =
        m_crosshairVisible && m_interaction.hoverActive && r.contains(m_interaction.hoverPosition);
    const QPointF hover = m_interaction.hoverPosition;
    const double crosshairX = crosshairActive ? mapFromPlot(hover, r, x0, x1, y0, y1).x() : 0.0;

    struct HoverSample {
        int series;
        QPointF point;
        QPointF position;
    };
    struct TagAnchor {
        int series;
        QPointF position;
    };
    QList<HoverSample> hoverSamples;
    QList<TagAnchor> anchors;

    // Everything drawn inside the plot area goes into the key of its cached picture.
    const QColor background = plotColor();
    QByteArray key;
    const auto keep = [&key](const auto &value) { key.append(reinterpret_cast<const char *>(&value), sizeof value); };
    keep(background.rgba64());
    keep(grid.rgba64());
    keep(inside.fill);
    keep(inside.points);
    for (const double x : std::as_const(inside.gridX))
        keep(x);
    keep(-1.0);
    for (const double y : std::as_const(inside.gridY))
        keep(y);
    bool rebuilt = false;
    const int budget = std::max(1600, 2 * pixelWidth);
    qint64 total = 0;
    for (int index = 0; index < m_series.size(); ++index) {
        if (!m_series.at(index).visible || m_series.at(index).count <= 0)
            continue;
        int lo = 0;
        int hi = 0;
        visibleIndexRange(index, x0, x1, &lo, &hi, true);
        if (hi - lo <= 0)
            continue;
        const QColor color = effectiveSeriesColor(index);
        const bool decimate = hi - lo > budget;
        {
            const PlotSeries &series = m_series.at(index);
            const bool valid = series.cachedRevision == series.dataRevision && series.cachedFirstIndex == lo
                               && series.cachedLastIndex == hi && series.cachedPixelWidth == pixelWidth
                               && series.cachedDecimated == decimate && series.cachedPlotRect == r
                               && series.cachedXMinimum == x0 && series.cachedXMaximum == x1
                               && series.cachedYMinimum == y0 && series.cachedYMaximum == y1;
            if (!valid) {
                rebuildRenderCache(index, lo, hi, r, x0, x1, y0, y1, pixelWidth, decimate);
                rebuilt = true;
            }
        }
        total += hi - lo;
        const PlotSeries &series = m_series.at(index);
        inside.curves.append({&series, color, decimate});
        keep(index);
        keep(color.rgba64());
        keep(decimate);
        keep(series.cachedRevision);
        keep(lo);
        keep(hi);
        if (crosshairActive) {
            const int nearest = nearestDataIndex(index, crosshairX, lo, hi);
            if (nearest >= 0) {
                const QPointF point = pointAt(index, nearest);
                hoverSamples.append({index, point, widgetPosition(point)});
            }
        }
        // The tag follows the newest point in view; an x-ordered series may hold one point past
        // the right edge because the range is widened.
        int anchor = -1;
        if (series.xOrdered) {
            for (int point = hi - 1; point >= lo; --point) {
                if (pointAt(index, point).x() <= x1) {
                    anchor = point;
                    break;
                }
            }
        } else {
            anchor = hi - 1;
        }
        if (anchor >= 0)
            anchors.append({index, widgetPosition(pointAt(index, anchor))});
    }

    // The inside of the plot area (background, grid lines, curves) as a picture of its own, kept
    // for the next paint: a repaint with nothing changed there copies it instead of drawing every
    // curve again. The picture shares the device's pixel grid from its origin on, since gradients
    // and edges are rasterised from device coordinates: its pixels are those direct painting gives.
    const QTransform device = painter.deviceTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QRectF deviceInside = device.mapRect(insideRect);
    const QRect layerSource = deviceInside.toAlignedRect();
    constexpr int kLayerLimit = 8192;
    bool layered = device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio
                   && QRectF(layerSource) == deviceInside && !layerSource.isEmpty() && layerSource.left() >= 0
                   && layerSource.top() >= 0 && layerSource.right() < kLayerLimit
                   && layerSource.bottom() < kLayerLimit;
    QList<QPair<QByteArray, QList<QRgb>>> previousRowColors;
    if (layered) {
        keep(device.m11());
        keep(device.m22());
        keep(device.dx());
        keep(device.dy());
        keep(layerSource);
        if (rebuilt || key != m_plotLayerKey || m_plotLayer.isNull()) {
            const QSize layerSize(layerSource.right() + 1, layerSource.bottom() + 1);
            if (m_plotLayer.size() != layerSize || m_plotLayer.devicePixelRatio() != ratio) {
                m_plotLayer = QImage(layerSize, QImage::Format_ARGB32_Premultiplied);
                m_plotLayer.setDevicePixelRatio(ratio);
            }
            // Opaque: the plot area's own colour covers everything beneath the inside.
            const QRgb fill = qPremultiply(background.rgba());
            for (int y = layerSource.top(); y <= layerSource.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(m_plotLayer.scanLine(y));
                std::fill(line + layerSource.left(), line + layerSource.right() + 1, fill);
            }
            if (ratio == 1.0 && device.type() <= QTransform::TxTranslate) {
                inside.raster.bits = m_plotLayer.bits();
                inside.raster.bytesPerLine = m_plotLayer.bytesPerLine();
                inside.raster.clip = layerSource;
                inside.raster.offset = QPointF(device.dx(), device.dy());
                // Only the fills of this paint are kept for the next.
                previousRowColors = std::exchange(m_fillRowColors, {});
                inside.fillRowColors = {&previousRowColors, &m_fillRowColors};
            }
            QPainter layer(&m_plotLayer);
            layer.setRenderHint(QPainter::Antialiasing, true);
            layer.setWorldTransform(QTransform::fromTranslate(device.dx() / ratio, device.dy() / ratio));
            if (layer.deviceTransform() == device) {
                paintPlotInside(&layer, inside);
                m_plotLayerKey = key;
            } else {
                layered = false;
            }
        }
    }
    if (layered) {
        // The picture is opaque (the plot area's colour with everything blended over it), so a plain
        // copy gives what blending it over the device gives, without the blend's test of every
        // pixel. Not under a painter state that weighs the source (opacity, an antialiased clip).
        const bool copied = background.alpha() == 255 && painter.opacity() == 1.0 && !painter.hasClipping()
                            && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
        painter.save();
        if (copied)
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(insideRect, m_plotLayer, QRectF(layerSource));
        painter.restore();
    } else {
        m_plotLayer = QImage();
        m_plotLayerKey.clear();
        if (backgroundCopied) {
            // Left out for the picture that was to cover it.
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(insideRect.topLeft(), m_backgroundLayer, insideRect.toRect());
            painter.restore();
        }
        paintPlotInside(&painter, inside);
    }

    painter.save();
    painter.setClipRect(insideRect);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (total == 0) {
        painter.setPen(QPen(paintWithAlpha(text, 55), 1.2, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin));
        const double middle = r.top() + r.height() / 2;
        painter.drawLine(QPointF(r.left() + 8, middle), QPointF(r.right() - 8, middle));
    }

    if (crosshairActive) {
        painter.setPen(QPen(paintWithAlpha(text, 120), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(QPointF(hover.x(), r.top()), QPointF(hover.x(), r.bottom()));
        painter.drawLine(QPointF(r.left(), hover.y()), QPointF(r.right(), hover.y()));

        QStringList lines;
        QList<QColor> lineColors;
        lines.append(QStringLiteral("x=%1").arg(m_crosshairXFormatter ? m_crosshairXFormatter(crosshairX)
                                                                      : Private::tickText(crosshairX, (x1 - x0) / 6.0)));
        lineColors.append(text);
        for (const HoverSample &sample : std::as_const(hoverSamples)) {
            const QString name = m_series.at(sample.series).name.isEmpty()
                                     ? QStringLiteral("Series %1").arg(sample.series + 1)
                                     : m_series.at(sample.series).name;
            lines.append(QStringLiteral("%1  %2").arg(name, Private::tickText(sample.point.y(), (y1 - y0) / 5.0)));
            lineColors.append(effectiveSeriesColor(sample.series));
        }

        // Markers before the box, so the box stays readable over them.
        for (const HoverSample &sample : std::as_const(hoverSamples)) {
            if (!paintFinite(sample.position))
                continue;
            painter.setPen(QPen(plotColor(), 3.0));
            painter.setBrush(effectiveSeriesColor(sample.series));
            painter.drawEllipse(sample.position, 4.5, 4.5);
        }

        double widest = 0.0;
        for (const QString &line : std::as_const(lines))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const double boxWidth = widest + 18.0;
        const double boxHeight = lines.size() * fontHeight + 12.0;
        double boxLeft = hover.x() + 10.0;
        if (hover.x() + 10.0 + boxWidth > r.right() - 4.0)
            boxLeft = hover.x() - boxWidth - 10.0;
        double boxTop = hover.y() - boxHeight - 10.0;
        if (boxTop < r.top() + 4.0)
            boxTop = hover.y() + 10.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(paintWithAlpha(panelColor(), 235));
        painter.drawRoundedRect(QRectF(boxLeft, boxTop, boxWidth, boxHeight), 5, 5);
        for (qsizetype line = 0; line < lines.size(); ++line) {
            painter.setPen(lineColors.at(line));
            painter.drawText(QPointF(boxLeft + 9.0, boxTop + 6.0 + metrics.ascent() + line * fontHeight),
                             lines.at(line));
        }
    }
    painter.restore();

    // Value tags right of the plot area, at the newest point in view of each series.
    if (m_valueTagsVisible) {
        const double tagWidth = std::min(44.0, (width() - 1) - r.right() - 8.0);
        const double tagHeight = fontHeight + 6.0;
        for (const TagAnchor &anchor : std::as_const(anchors)) {
            const double y = anchor.position.y();
            if (tagWidth <= 12.0 || !std::isfinite(anchor.position.x()) || !(y >= r.top() && y <= r.bottom()))
                continue;
            const QColor color = effectiveSeriesColor(anchor.series);
            const double value = mapFromPlot(anchor.position, r, x0, x1, y0, y1).y();
            const QString label = Private::tickText(value, (y1 - y0) / 5.0);
            const double left = r.right() + 6.0;
            const double top = y - fontHeight * 0.5 - 3.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(paintWithAlpha(color, 34));
            painter.drawRoundedRect(QRectF(left, top, tagWidth, tagHeight), 3, 3);
            painter.setPen(color);
            painter.drawText(QRectF(left + 4.0, top, tagWidth - 8.0, tagHeight), Qt::AlignCenter,
                             metrics.elidedText(label, Qt::ElideRight, tagWidth - 8.0));
        }
    }

    drawLegend(&painter, r);
}

void RealtimePlotWidget::drawLegend(QPainter *painter, const QRectF &plotArea)
{
    m_legendHitAreas = QList<QRectF>(m_series.size(), QRectF());
    if (!painter || !m_legendVisible || m_series.isEmpty())
        return;
    painter->save();
    QFont legendFont = font();
    if (legendFont.pointSizeF() > 0)
        legendFont.setPointSizeF(std::max(8.0, legendFont.pointSizeF() - 1.0));
    painter->setFont(legendFont);
    const QFontMetricsF metrics(legendFont);
    const QColor text = textColor();

    QStringList labels;
    labels.reserve(m_series.size());
    for (const PlotSeries &series : std::as_const(m_series))
        labels.append(series.name.isEmpty() ? QStringLiteral("Series") : series.name);
    const double height = metrics.height();
    if (labels != m_legendWidthLabels || legendFont != m_legendWidthFont || height != m_legendWidthHeight) {
        m_legendWidths.clear();
        for (const QString &label : std::as_const(labels))
            m_legendWidths.append(metrics.horizontalAdvance(label));
        m_legendWidthLabels = labels;
        m_legendWidthFont = legendFont;
        m_legendWidthHeight = height;
    }
    QList<double> entryWidths;
    double rowWidth = 16.0 * (m_series.size() - 1);
    for (const double labelWidth : std::as_const(m_legendWidths)) {
        entryWidths.append(labelWidth + 28.0);
        rowWidth += entryWidths.constLast();
    }
    double x = std::max(plotArea.left() + 8.0, plotArea.left() + plotArea.width() / 2.0 - rowWidth / 2.0);
    const double y = plotArea.top() + 8.0;
    const double entryHeight = metrics.height() + 8.0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (int index = 0; index < m_series.size(); ++index) {
        const PlotSeries &series = m_series.at(index);
        const double entryWidth = entryWidths.at(index);
        m_legendHitAreas[index] = QRectF(x, y, entryWidth, entryHeight);
        const QColor lineColor = series.visible ? effectiveSeriesColor(index) : paintWithAlpha(text, 82);
        const double middle = y + entryHeight / 2.0;
        painter->setPen(QPen(lineColor, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter->drawLine(QPointF(x + 3.0, middle), QPointF(x + 19.0, middle));
        painter->setPen(Qt::NoPen);
        painter->setBrush(lineColor);
        painter->drawEllipse(QPointF(x + 11.0, middle), 3.0, 3.0);
        painter->setPen(series.visible ? text : paintWithAlpha(text, 86));
        painter->drawText(QRectF(x + 26.0, y, entryWidth - 26.0, entryHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          series.name.isEmpty() ? QStringLiteral("Series") : series.name);
        x += entryWidth + 16.0;
    }
    painter->restore();
}

} // namespace LumoraQt
