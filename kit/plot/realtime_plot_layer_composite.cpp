// Every decimated curve of the plot area written into its picture at once. Drawn one after
// another, each curve's fill and rows go through the whole picture (about a megabyte, more than the
// core's cache), and a dense curve's steep segments touch a new cache line every row: eight curves
// over the full height cost more in cache misses than in arithmetic. Here each curve's rows are
// first set as bits (a few tens of kilobytes a curve) and each fill kept as its column spans; the
// picture is then written band by band of rows, all curves in a band in their order, so each
// pixel gets the same operations in the same order as before while the band stays in the cache.
// The painter draws the few segments the curve writer leaves to it; the columns those may reach
// are written curve by curve around the painter's calls, as the one-by-one drawing writes them.
#include "kit/plot/realtime_plot_render_p.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace LumoraQt::Private {

namespace {

std::atomic<CurveWriting> curveWriting{CurveWriting::ByTravel};

// Rows a band holds: eight rows of a wide plot area are some 24 KB of picture, within the core's
// first-level cache with the bits and spans read beside them.
constexpr int kBandRows = 8;
// Columns beyond a segment's ends that the painter's stroke of it may reach: half the decimated
// pen, the rounding of its corners and a pixel's centre, with room to spare.
constexpr int kPainterReach = 3;

// One curve prepared for writing: its rows as bits of the clip, its fill as spans in the
// picture's rows, and the segments left to the painter.
struct PreparedCurve {
    CurveCoverage coverage;
    // Per clip column (from the clip's left on, padded by eight for the vector reads): rows
    // [fillTops[k], fillEnds[k]) of the picture, cut to the clip and the row colours.
    std::vector<int> fillTops;
    std::vector<int> fillEnds;
    // Per group of eight of those columns, the rows any of them holds.
    std::vector<int> groupTops;
    std::vector<int> groupEnds;
    // And the rows all eight hold.
    std::vector<int> fullTops;
    std::vector<int> fullEnds;
    int fillFirstRow = 0;
    int fillEndRow = 0;
    QList<QLineF> crossing;
};

// Kept between paints: sizing them again each frame cost an allocation of every curve's bits.
thread_local std::vector<PreparedCurve> preparedCurves;

// Columns [first, end) of the clip, counted from its left edge.
struct ColumnRange {
    int first;
    int end;
};

} // namespace

void setDecimatedCurveWriting(CurveWriting writing)
{
    curveWriting.store(writing, std::memory_order_relaxed);
}

CurveWriting decimatedCurveWriting()
{
    return curveWriting.load(std::memory_order_relaxed);
}

bool writeDecimatedCurves(const PlotRaster &raster, const QRectF &area, const QList<LayerCurve> &curves,
                          const std::function<void(qsizetype, const QList<QLineF> &)> &drawCrossing)
{
    const QRect &clip = raster.clip;
    if (!raster.bits || clip.isEmpty() || clip.left() < 0 || clip.top() < 0
        || raster.offset != QPointF(std::round(raster.offset.x()), std::round(raster.offset.y())))
        return false;
    for (const LayerCurve &curve : curves) {
        if (!curve.points || curve.points->size() == 1 || qAlpha(curve.color) != 255)
            return false;
        const QList<QPointF> &points = *curve.points;
        for (qsizetype point = 1; point < points.size(); ++point) {
            if (points.at(point).x() < points.at(point - 1).x())
                return false;
        }
    }
    const int offsetX = int(raster.offset.x());
    const int offsetY = int(raster.offset.y());
    const int width = clip.width();
    if (preparedCurves.size() < size_t(curves.size()))
        preparedCurves.resize(size_t(curves.size()));

    // Everything a curve writes, found before the first pixel is written.
    std::vector<bool> reached(size_t(width), false);
    const auto markReached = [&](double low, double high) {
        if (!(low <= high)) {
            std::fill(reached.begin(), reached.end(), true);
            return;
        }
        const int first = int(std::clamp(std::floor(low), double(clip.left()), double(clip.right() + 1)));
        const int last = int(std::clamp(std::ceil(high), double(clip.left() - 1), double(clip.right())));
        for (int column = first; column <= last; ++column)
            reached[size_t(column - clip.left())] = true;
    };
    int origin = 0;
    std::vector<int> tops;
    std::vector<int> ends;
    for (qsizetype index = 0; index < curves.size(); ++index) {
        const LayerCurve &curve = curves.at(index);
        PreparedCurve &prepared = preparedCurves[size_t(index)];
        prepared.crossing.clear();
        coverDecimatedCurve(raster, *curve.points, &prepared.coverage, &prepared.crossing);
        dropSegmentsBeyondClip(&prepared.crossing, area.adjusted(1, 1, -1, -1));
        for (const QLineF &segment : std::as_const(prepared.crossing))
            markReached(std::min(segment.x1(), segment.x2()) + offsetX - kPainterReach,
                        std::max(segment.x1(), segment.x2()) + offsetX + kPainterReach);

        prepared.fillTops.assign(size_t(width) + 8, 0);
        prepared.fillEnds.assign(size_t(width) + 8, 0);
        prepared.groupTops.assign(size_t(width) / 8 + 1, 0);
        prepared.groupEnds.assign(size_t(width) / 8 + 1, 0);
        prepared.fullTops.assign(size_t(width) / 8 + 1, 0);
        prepared.fullEnds.assign(size_t(width) / 8 + 1, 0);
        prepared.fillFirstRow = clip.bottom() + 1;
        prepared.fillEndRow = clip.top();
        if (!curve.fillRowColors)
            continue;
        // The rectangles blendRowColoredRect blends are these spans moved by the offset and cut
        // to the clip and the rows that have a colour.
        decimatedFillColumns(*curve.points, area, &origin, &tops, &ends);
        const int endRow = std::min(clip.bottom(), int(curve.fillRowColors->size()) - 1) + 1;
        for (size_t column = 0; column < tops.size(); ++column) {
            const int x = origin + int(column) + offsetX;
            if (ends[column] <= tops[column] || x < clip.left() || x > clip.right())
                continue;
            const int top = std::max(tops[column] + offsetY, clip.top());
            const int end = std::min(ends[column] + offsetY, endRow);
            if (end <= top)
                continue;
            const size_t at = size_t(x - clip.left());
            prepared.fillTops[at] = top;
            prepared.fillEnds[at] = end;
            int &groupTop = prepared.groupTops[at / 8];
            int &groupEnd = prepared.groupEnds[at / 8];
            groupTop = groupEnd > groupTop ? std::min(groupTop, top) : top;
            groupEnd = std::max(groupEnd, end);
            prepared.fillFirstRow = std::min(prepared.fillFirstRow, top);
            prepared.fillEndRow = std::max(prepared.fillEndRow, end);
        }
        for (size_t group = 0; group < prepared.fullTops.size(); ++group) {
            int top = std::numeric_limits<int>::min();
            int end = std::numeric_limits<int>::max();
            for (size_t column = 8 * group; column < 8 * group + 8; ++column) {
                top = std::max(top, prepared.fillTops[column]);
                end = std::min(end, prepared.fillEnds[column]);
            }
            if (end > top) {
                prepared.fullTops[group] = top;
                prepared.fullEnds[group] = end;
            }
        }
    }

    // The columns the painter may reach and those it never does, as runs.
    std::vector<ColumnRange> painted;
    std::vector<ColumnRange> unpainted;
    for (int column = 0; column < width;) {
        const bool byPainter = reached[size_t(column)];
        int end = column + 1;
        while (end < width && reached[size_t(end)] == byPainter)
            ++end;
        (byPainter ? painted : unpainted).push_back({column, end});
        column = end;
    }

    const auto rowPixels = [&](int row) {
        return reinterpret_cast<QRgb *>(raster.bits + row * raster.bytesPerLine) + clip.left();
    };
    // Curve index's fill and rows over rows [firstRow, endRow) of the columns.
    const auto writeCurve = [&](qsizetype index, int firstRow, int endRow, const ColumnRange &columns) {
        const LayerCurve &curve = curves.at(index);
        const PreparedCurve &prepared = preparedCurves[size_t(index)];
        if (curve.fillRowColors) {
            const ColumnSpans spans{prepared.fillTops.data(),  prepared.fillEnds.data(), prepared.groupTops.data(),
                                    prepared.groupEnds.data(), prepared.fullTops.data(), prepared.fullEnds.data()};
            blendColumnSpans(raster.bits + clip.left() * qsizetype(sizeof(QRgb)), raster.bytesPerLine, spans,
                             columns.first, columns.end, std::max(firstRow, prepared.fillFirstRow),
                             std::min(endRow, prepared.fillEndRow), curve.fillRowColors->constData());
        }
        const CurveCoverage &coverage = prepared.coverage;
        for (int row = firstRow; row < endRow; ++row)
            writeCoveredPixels(rowPixels(row),
                               coverage.bits.constData() + qsizetype(row - clip.top()) * coverage.wordsPerRow,
                               columns.first, columns.end, curve.color);
    };
    for (int band = clip.top(); band <= clip.bottom(); band += kBandRows) {
        const int bandEnd = std::min(band + kBandRows, clip.bottom() + 1);
        for (const ColumnRange &columns : unpainted) {
            for (qsizetype index = 0; index < curves.size(); ++index)
                writeCurve(index, band, bandEnd, columns);
        }
    }
    for (qsizetype index = 0; index < curves.size(); ++index) {
        for (const ColumnRange &columns : painted)
            writeCurve(index, clip.top(), clip.bottom() + 1, columns);
        const QList<QLineF> &crossing = preparedCurves[size_t(index)].crossing;
        if (!crossing.isEmpty())
            drawCrossing(index, crossing);
    }
    return true;
}

} // namespace LumoraQt::Private
