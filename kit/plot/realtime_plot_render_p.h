// Private to the kit: the pure pieces of the real-time plot's painting, the tick rules and the
// two decimations, kept out of the widget so the tests call exactly what the paint uses.
//   realtime_plot_decimation.cpp: point runs, peak and largest-triangle decimation
//   realtime_plot_line_raster.cpp: decimated curves and fills written straight into a picture
//   realtime_plot_polygon_fill.cpp: the odd-even fill of a polygon written straight into a picture
//   realtime_plot_layer_composite.cpp: every decimated curve and fill written at once, band by band
//   realtime_plot_paint.cpp: ticks, the panel, drawing decimated curves, the rebuild counter
#pragma once

#include "kit/realtime_plot_widget.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QBrush;
class QByteArray;
class QImage;
class QPainter;

namespace LumoraQt::Private {

// ---- Ticks ----

// 1, 2 or 5 times a power of ten near the raw step; 0 (no ticks) for a raw step that is not
// finite or not positive.
double niceTickStep(double rawStep);
// The multiples of step within [minimum, maximum]; empty for more than 101 of them, for a step
// that is not positive and for ends that are not finite. Values within 1e-9 steps of zero are 0.
QList<double> tickValues(double minimum, double maximum, double step);
// The value with as many decimals as the step needs, trailing zeros dropped.
QString tickText(double value, double step);

// ---- The panel and the plot area ----

// The panel and the plot area's frame and colour, beneath everything else the plot draws.
struct PlotBackground {
    QSize size;
    QRectF plotArea;
    QColor panel;
    QColor plot;
    QColor grid;
};

// The rounded panel over the whole widget, antialiased.
void paintPanel(QPainter *painter, const PlotBackground &background);
// The plot area's colour and its one-pixel frame, antialiased.
void paintPlotArea(QPainter *painter, const PlotBackground &background);
// The panel's rounded, antialiased edge lies within this many pixels of the widget's border.
inline constexpr int kPanelEdge = 10;
// What paintPanel and then paintPlotArea give, for a painter whose device maps the widget onto
// whole pixels unscaled, except inside the plot area's frame (left as it was, for the plot's own
// picture): only the panel's edge is drawn, over what lies beneath; within it the pixels are
// copied from *layer, drawn again when *layerKey no longer describes the background. False, with
// nothing drawn, for another device mapping, colours that are not opaque or a plot area closer
// than two pixels to the panel's edge. Leaves the painter's pen and brush as paintPlotArea does.
bool paintBackgroundFromLayer(QPainter *painter, const PlotBackground &background, QImage *layer,
                              QByteArray *layerKey);

// ---- Drawing decimated curves (antialiasing off) ----

// The area between the curve and the bottom of the area with the painter's brush, as rectangles
// over bands of rows: the odd-even fill of the curve's polygon, which the raster engine fills far
// slower for a zigzag of thousands of edges. Each pixel is filled once. Points that go back in x
// get the odd-even fill of the polygon itself.
void fillUnderDecimatedCurve(QPainter *painter, const QList<QPointF> &points, const QRectF &area);
// The rectangles fillUnderDecimatedCurve fills, in the painter's coordinates, into *rects
// (cleared first); false, with *rects empty, for points that go back in x, whose area only the
// polygon's odd-even fill gives.
bool decimatedFillRects(const QList<QPointF> &points, const QRectF &area, QList<QRect> *rects);
// The pen of a decimated curve: this width, flat caps, no antialiasing.
inline constexpr double kDecimatedPenWidth = 1.35;

// Drops the segments that lie wholly beyond one side of the clip (in the painter's coordinates)
// by more than the decimated pen reaches: the painter, clipped there, draws nothing of them, yet
// strokes each. Unordered data shown in part leaves many such segments to the painter.
void dropSegmentsBeyondClip(QList<QLineF> *segments, const QRectF &clip);

// Each pair of consecutive points as one segment with the painter's pen: a long zigzag polyline
// goes through the general path stroker, separate lines through the line rasteriser.
void drawDecimatedCurve(QPainter *painter, const QList<QPointF> &points);

// An ARGB32 premultiplied picture written without a painter: its pixels, the device pixels a
// painter's clip leaves (inside the picture), and the translation from the painter's
// coordinates to the picture's pixels.
struct PlotRaster {
    uchar *bits = nullptr;
    qsizetype bytesPerLine = 0;
    QRect clip;
    QPointF offset;
};

// What drawDecimatedCurve gives with the decimated pen in the opaque colour on a painter whose
// only transform is the offset and whose clip is the raster's, written straight into the
// picture. Segments with an end outside the clip are not drawn but appended to *crossing (may
// be null) for the caller to draw with the painter; the pixels of one opaque colour do not
// depend on the order of its segments. The colour must be opaque: overlapping segments would
// otherwise blend twice where the painter blends once per segment.
void rasterizeDecimatedCurve(const PlotRaster &raster, const QList<QPointF> &points, QRgb color,
                             QList<QLineF> *crossing);
// One bit a pixel of a clip: rows of 64-pixel words from the clip's left edge on, bit k of a word
// for its k-th pixel.
struct CurveCoverage {
    QRect clip;
    int wordsPerRow = 0;
    QList<quint64> bits;

    // False outside the clip.
    bool covers(int x, int y) const;
};

// The pixels rasterizeDecimatedCurve writes, as bits of *coverage, which is sized to the raster's
// clip and cleared first; the picture itself is not read or written. The segments it would leave
// to the painter are appended to *crossing (may be null) the same way.
void coverDecimatedCurve(const PlotRaster &raster, const QList<QPointF> &points, CurveCoverage *coverage,
                         QList<QLineF> *crossing);
// Whether rasterizeDecimatedCurve takes its AVX2 code where the processor has it (the default);
// off, it takes the baseline code, which gives the same pixels, so tests compare both on one
// machine.
void setDecimatedCurveUsesAvx2(bool allowed);

// The rectangle (in the painter's coordinates) blended over the picture with the colour of each
// device row as a brush whose colour depends on the row only gives it: rowColors holds the
// premultiplied colour of each picture row, as the painter's source-over blend of an aliased
// fill reads it. The offset must be whole pixels; the rectangle is cut to the clip.
void blendRowColoredRect(const PlotRaster &raster, const QRect &rect, const QList<QRgb> &rowColors);
// A fill as spans of rows: [tops[k], ends[k]) of column k; for each group of eight columns from 0
// on, the rows any of them holds, [groupTops[g], groupEnds[g]), and the rows all eight hold,
// [fullTops[g], fullEnds[g]) (either empty for none). tops and ends are readable to the end of the
// last group.
struct ColumnSpans {
    const int *tops = nullptr;
    const int *ends = nullptr;
    const int *groupTops = nullptr;
    const int *groupEnds = nullptr;
    const int *fullTops = nullptr;
    const int *fullEnds = nullptr;
};
// Columns [from, to) of rows [firstRow, endRow) (bits points at row 0, column 0) blended as
// blendRowColoredRect blends them with the colour of each row (rowColors[row]) where the spans hold
// the row.
void blendColumnSpans(uchar *bits, qsizetype bytesPerLine, const ColumnSpans &spans, int from, int to, int firstRow,
                      int endRow, const QRgb *rowColors);
// Pixels [from, to) of a row (pixels points at its first column) set to the colour where the bit
// of the same index in bits is set.
void writeCoveredPixels(QRgb *pixels, const quint64 *bits, int from, int to, QRgb color);
// What fillUnderDecimatedCurve gives on a painter whose only transform is the raster's whole-pixel
// offset and whose clip is the raster's, with a brush of these row colours (brushRowColors),
// written straight into the picture. False, with nothing written, for points that go back in x.
bool blendUnderDecimatedCurve(const PlotRaster &raster, const QList<QPointF> &points, const QRectF &area,
                              const QList<QRgb> &rowColors);
// What the painter's odd-even fill of the closed polygon of count points gives without
// antialiasing, on a painter whose only transform is the raster's whole-pixel offset and whose
// clip is the raster's, with a brush of these row colours (brushRowColors), written straight into
// the picture. False, with nothing written, for an offset that is not whole pixels, more than
// 65,535 points or a device coordinate past 8192 pixels from the origin: the painter fills those
// its own way.
bool blendOddEvenPolygon(const PlotRaster &raster, const QPointF *points, qsizetype count,
                         const QList<QRgb> &rowColors);
// Whether blendOddEvenPolygon blends each row's odd pixels eight at a time with AVX2 where the
// processor has it (the default); off, it blends each run of them as a span, which gives the same
// pixels, so tests compare both on one machine.
void setOddEvenFillUsesAvx2(bool allowed);
// Whether the plot writes the fill under a decimated curve whose points go back in x with
// blendOddEvenPolygon (the default); off, the painter fills the polygon, which gives the same
// pixels, so tests compare both.
void setUnorderedFillWritten(bool written);
bool unorderedFillWritten();
// The area fillUnderDecimatedCurve fills, column by column in the painter's coordinates: rows
// [(*tops)[k], (*ends)[k]) of column *origin + k, none where the two are equal. False, with
// nothing found, for points that go back in x.
bool decimatedFillColumns(const QList<QPointF> &points, const QRectF &area, int *origin, std::vector<int> *tops,
                          std::vector<int> *ends);
// The premultiplied colour of picture rows [0, rows) under a brush whose colour depends on the row
// only (a vertical gradient), as a painter translated by the whole-pixel offset fills them; rows
// before firstRow are 0.
QList<QRgb> brushRowColors(const QBrush &brush, const QPointF &offset, int firstRow, int rows);

// ---- Every decimated curve of the plot area at once ----

// A curve drawn decimated into the plot's picture, after the fill under it.
struct LayerCurve {
    const QList<QPointF> *points = nullptr;
    QRgb color = 0;
    // The fill's row colours (brushRowColors); null for no fill.
    const QList<QRgb> *fillRowColors = nullptr;
};

// What drawing the curves one after another gives, each as blendUnderDecimatedCurve with its row
// colours, rasterizeDecimatedCurve and then the painter drawing the segments left to it (those
// wholly beyond the inside of the area dropped as dropSegmentsBeyondClip drops them): the painter
// is called through drawCrossing(curve index, segments), in curve order, for every curve that
// leaves it segments. The picture is written band by band of rows, every curve in a band before
// the next band, so it stays in the cache instead of going through it once a curve; the columns
// the painter may reach are written curve by curve around its calls. False, with nothing written
// or called, for an offset that is not whole pixels, a curve whose colour is not opaque or whose
// points go back in x; the caller then draws the curves one by one.
bool writeDecimatedCurves(const PlotRaster &raster, const QRectF &area, const QList<LayerCurve> &curves,
                          const std::function<void(qsizetype, const QList<QLineF> &)> &drawCrossing);
// How the plot writes its decimated curves: with writeDecimatedCurves where they travel far up and
// down (the default), there always, or one by one always. All give the same pixels, so tests
// compare them.
enum class CurveWriting { ByTravel, Banded, OneByOne };
void setDecimatedCurveWriting(CurveWriting writing);
CurveWriting decimatedCurveWriting();
// Rows a decimated curve's points travel up and down per pixel column from which writing the
// curves band by band costs less than one by one: below it, most segments are a few rows, which
// the picture takes directly while the bits and spans still cost their set-up.
inline constexpr double kBandedTravelPerColumn = 96.0;

// ---- Decimation ----

// The shown area and ranges a series is mapped into.
struct PlotFrame {
    QRectF area;
    double xMinimum = 0.0;
    double xMaximum = 1.0;
    double yMinimum = 0.0;
    double yMaximum = 1.0;

    double xScale() const;
    double yScale() const;
    // Widget position of a data point; may be infinite or NaN for data near the double range's
    // ends, which callers skip.
    QPointF map(const QPointF &point) const;
};

// Logical points [first, first + count) stored contiguously from physical index physicalFirst.
struct PlotPointRun {
    const QPointF *points = nullptr;
    int first = 0;
    int count = 0;
    int physicalFirst = 0;
};

// A series' points as contiguous runs in logical order: one or two for a ring, one per chunk for
// unlimited storage. The runs point into the series; they are valid until it changes.
struct PlotPoints {
    QList<PlotPointRun> runs;
    int count = 0;

    // The caller guarantees 0 <= logical < count.
    QPointF at(int logical) const;
};

PlotPoints plotSeriesPoints(const RealtimePlotWidget::PlotSeries &series, int capacity);

// The y-range block lists by physical block of 256 slots; a null pointer turns the block
// shortcut off. The peak summaries (a series' peakFine and peakCoarse, up to date with its
// points) let the decimation of x-ordered points read a long column's blocks instead of its
// points; null pointers read every point.
struct PlotBlocks {
    const QList<int> *minimumIndex = nullptr;
    const QList<int> *maximumIndex = nullptr;
    const QList<double> *peakFine = nullptr;
    const QList<double> *peakCoarse = nullptr;
};

// Slots summed up by one entry of peakFine and of peakCoarse; both divide the chunk size, so no
// block straddles two chunks.
inline constexpr int kPeakFineSlots = 16;
inline constexpr int kPeakCoarseSlots = 256;
// Values an entry holds: the lowest y, the highest y, the first slot holding each.
inline constexpr int kPeakEntrySize = 4;

// Brings the series' peak summaries up to date with its stored points: the blocks written since
// the last call are summed up again, every block after a storage reset or more writes than
// points. Unlimited storage is summed up over its stored points only.
void updatePeakSummaries(RealtimePlotWidget::PlotSeries *series, int capacity);

// Peak decimation of the x-ordered points [first, last): per pixel column (pixelWidth of them)
// the first, lowest, highest and last point, plus first and last - 1; strictly increasing
// logical indices, at most 4 × pixelWidth + 2, only points with a finite widget position.
// Points left or right of the area are skipped. With blocks and more than 32 points a column,
// whole blocks of 256 falling into one column are taken from the block lists; the result is
// the same as without them.
QList<int> peakDecimation(const PlotPoints &points, const PlotFrame &frame, int first, int last, int pixelWidth,
                          const PlotBlocks &blocks);

// Largest-triangle decimation of [first, last) for series that are not x-ordered: about
// max(3, 2 × pixelWidth) indices, first and last - 1 included when their widget positions are
// finite, never one index twice in a row.
QList<int> largestTriangleDecimation(const PlotPoints &points, const PlotFrame &frame, int first, int last,
                                     int pixelWidth);

// Appends the index unless it equals the list's last element.
void appendUniqueIndex(QList<int> *list, int index);

// How often any plot rebuilt a render cache in this process, for the tests of the cache.
qint64 renderCacheRebuildCount();
void countRenderCacheRebuild();

} // namespace LumoraQt::Private
