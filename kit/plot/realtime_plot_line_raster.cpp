// Decimated curves written straight into the plot's picture. A frame of eight curves is tens of
// thousands of short segments, and the painter spends most of its time per segment, not per
// pixel: the path from drawLines to the raster engine's line rasteriser and its span buffer. This
// file rasterises each segment as that rasteriser does for a pen wider than one pixel without
// antialiasing: the four corners of the segment's rectangle taken on a grid of 1/64 pixel, every
// pixel row between them filled from the left edge to the right edge where the row's centre line
// crosses them, in 16.16 fixed point. Segments closer than 1/64 pixel to horizontal or vertical
// are filled as rectangles. Segments that leave the clip by more than the pen are clipped by the
// rasteriser in a way not reproduced here; they go back to the caller for the painter.
#include "kit/plot/realtime_plot_render_p.h"
#include "kit/plot/realtime_plot_blend_p.h"

#include <QLineF>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

// The segment code is compiled twice, for the baseline and for processors with AVX2, where a
// segment's corners, slopes and edges are found four lanes at a time and the floor is one rounding
// instruction; neither allows fused multiply-adds, so both give the same doubles.
#if defined(__GNUC__) && defined(__x86_64__)
#define TMSL_RASTER_INLINE inline __attribute__((always_inline))
#define TMSL_RASTER_DISPATCH 1
#else
#define TMSL_RASTER_INLINE inline
#define TMSL_RASTER_DISPATCH 0
#endif

namespace LumoraQt::Private {

namespace {

using Fixed = int; // 16.16

TMSL_RASTER_INLINE Fixed toFixed(double value)
{
    // A corner pair on one grid row gives an infinite slope whose rows are never walked; the
    // comparison is false for it and for NaN alike.
    return std::abs(value) < 32767.0 ? Fixed(value * 65536.0) : 0;
}

TMSL_RASTER_INLINE int fixedFloor(Fixed value)
{
    return value >> 16;
}

// Whether two coordinates lie within 1/64 pixel, as the rasteriser compares them.
TMSL_RASTER_INLINE bool onOneGridStep(double from, double to)
{
    return int((to - from) * 64.0) == 0;
}

// The floor without a library call; the coordinates here lie within the picture, far inside int.
TMSL_RASTER_INLINE int floorToInt(double value)
{
    const int truncated = int(value);
    return truncated - (double(truncated) > value ? 1 : 0);
}

TMSL_RASTER_INLINE double onGrid(double value)
{
    return floorToInt(value * 64.0) / 64.0;
}

TMSL_RASTER_INLINE QPointF onGrid(const QPointF &point)
{
    return QPointF(onGrid(point.x()), onGrid(point.y()));
}

#if TMSL_RASTER_DISPATCH
// Pixels [0, count) from pixel on, count > 0, as plain stores that may overlap within the run: a
// row of a steep segment is one to three pixels, and on this code's usual processors a masked
// store costs several plain ones. Nothing outside the run is read or written.
__attribute__((target("avx2"))) inline void writeRunAvx2(QRgb *pixel, int count, QRgb color)
{
    if (count >= 8) {
        const __m256i colors = _mm256_set1_epi32(int(color));
        QRgb *const last = pixel + count - 8;
        for (; pixel < last; pixel += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixel), colors);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(last), colors);
    } else if (count >= 4) {
        const __m128i colors = _mm_set1_epi32(int(color));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixel), colors);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixel + count - 4), colors);
    } else if (count >= 2) {
        const quint64 pair = quint64(color) << 32 | color;
        std::memcpy(pixel, &pair, sizeof pair);
        std::memcpy(pixel + count - 2, &pair, sizeof pair);
    } else {
        *pixel = color;
    }
}
#endif

#if TMSL_RASTER_DISPATCH
// Pixels [from, from + count) of rows rows from at on, 0 < count <= 8: the run's stores chosen once
// for all its rows.
__attribute__((target("avx2"))) inline uchar *writeShortRowsAvx2(uchar *at, qsizetype bytesPerLine, int from,
                                                                int count, int rows, QRgb color)
{
    if (count >= 4) {
        const __m128i colors = _mm_set1_epi32(int(color));
        for (int row = 0; row < rows; ++row, at += bytesPerLine) {
            QRgb *const pixel = reinterpret_cast<QRgb *>(at) + from;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(pixel), colors);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(pixel + count - 4), colors);
        }
    } else if (count >= 2) {
        const quint64 pair = quint64(color) << 32 | color;
        for (int row = 0; row < rows; ++row, at += bytesPerLine) {
            QRgb *const pixel = reinterpret_cast<QRgb *>(at) + from;
            std::memcpy(pixel, &pair, sizeof pair);
            std::memcpy(pixel + count - 2, &pair, sizeof pair);
        }
    } else {
        for (int row = 0; row < rows; ++row, at += bytesPerLine)
            reinterpret_cast<QRgb *>(at)[from] = color;
    }
    return at;
}
#endif

// Where a curve's rows go: its colour into the picture's pixels.
struct PixelSink {
    uchar *bits;
    qsizetype bytesPerLine;
    QRgb color;

    using Line = uchar *;
    TMSL_RASTER_INLINE Line line(int row) const { return bits + row * bytesPerLine; }
    TMSL_RASTER_INLINE Line next(Line at) const { return at + bytesPerLine; }
    TMSL_RASTER_INLINE Line advance(Line at, int rows) const { return at + rows * bytesPerLine; }
    // Pixels [from, to] of the row, from <= to. A steep segment's rows are one to three pixels
    // wide, where a plain loop beats a general fill's set-up.
    template <bool Avx2>
    TMSL_RASTER_INLINE void write(Line at, int from, int to) const
    {
        QRgb *pixel = reinterpret_cast<QRgb *>(at) + from;
#if TMSL_RASTER_DISPATCH
        if constexpr (Avx2) {
            writeRunAvx2(pixel, to - from + 1, color);
            return;
        }
#endif
        for (int x = from; x <= to; ++x)
            *pixel++ = color;
    }
    // The same pixels of rows rows from at on.
    template <bool Avx2>
    TMSL_RASTER_INLINE Line writeRows(Line at, int from, int to, int rows) const
    {
#if TMSL_RASTER_DISPATCH
        if constexpr (Avx2) {
            if (to - from < 8)
                return writeShortRowsAvx2(at, bytesPerLine, from, to - from + 1, rows, color);
        }
#endif
        for (int row = 0; row < rows; ++row, at += bytesPerLine)
            write<Avx2>(at, from, to);
        return at;
    }
};

// Or one bit a pixel of the clip: the same rows as the pixels would get, without touching the
// picture, so they can be written later in the order the picture is laid out.
struct CoverageSink {
    quint64 *bits;
    int wordsPerRow;
    int firstRow;
    int firstColumn;

    using Line = quint64 *;
    TMSL_RASTER_INLINE Line line(int row) const { return bits + qsizetype(row - firstRow) * wordsPerRow; }
    TMSL_RASTER_INLINE Line next(Line at) const { return at + wordsPerRow; }
    TMSL_RASTER_INLINE Line advance(Line at, int rows) const { return at + qsizetype(rows) * wordsPerRow; }
    template <bool Avx2>
    TMSL_RASTER_INLINE void write(Line at, int from, int to) const
    {
        const int first = from - firstColumn;
        const int last = to - firstColumn;
        const int firstWord = first >> 6;
        const int lastWord = last >> 6;
        if (firstWord == lastWord) {
            at[firstWord] |= (~quint64(0) >> (63 - (last - first))) << (first & 63);
            return;
        }
        at[firstWord] |= ~quint64(0) << (first & 63);
        for (int word = firstWord + 1; word < lastWord; ++word)
            at[word] = ~quint64(0);
        at[lastWord] |= ~quint64(0) >> (63 - (last & 63));
    }
    template <bool Avx2>
    TMSL_RASTER_INLINE Line writeRows(Line at, int from, int to, int rows) const
    {
        const int first = from - firstColumn;
        const int last = to - firstColumn;
        if (first >> 6 == last >> 6) {
            const quint64 mask = (~quint64(0) >> (63 - (last - first))) << (first & 63);
            quint64 *word = at + (first >> 6);
            for (int row = 0; row < rows; ++row, word += wordsPerRow)
                *word |= mask;
            return at + qsizetype(rows) * wordsPerRow;
        }
        for (int row = 0; row < rows; ++row, at += wordsPerRow)
            write<Avx2>(at, from, to);
        return at;
    }
};

// How many rows from this one on an edge stepping by step a row keeps the floor it has here, at
// least 1. A steep segment's edges keep theirs for many rows: its rows are written run by run
// instead of finding each row's ends again. The integer steps add up exactly, so k steps are k
// times the step.
TMSL_RASTER_INLINE int rowsOnOneFloor(Fixed edge, Fixed step)
{
    if (step == 0)
        return std::numeric_limits<int>::max();
    // Half a pixel a row or more: the floor changes every row or two, not worth a division.
    if (step >= 32768 || step <= -32768)
        return 1;
    // The distance to the next grid line the edge crosses, below 65536, and the step's size.
    const unsigned within = unsigned(edge) & 0xffffu;
    if (step > 0)
        return int((65536u - within + unsigned(step) - 1u) / unsigned(step));
    return int(within / unsigned(-step) + 1u);
}

// The rows of one stretch of the rectangle, [y, next), between a left and a right edge. The edges
// and the row are kept in locals: written through pointers, every pixel stored could alias them
// and each row would read them again.
template <bool Avx2, typename Sink>
TMSL_RASTER_INLINE void fillRows(const QRect &clip, const Sink &sink, int *y, int next, Fixed *left, Fixed *right,
                                 Fixed leftStep, Fixed rightStep)
{
    int row = *y;
    Fixed leftEdge = *left;
    Fixed rightEdge = *right;
    const int skipTo = std::min(next, clip.top());
    if (row < skipTo) {
        leftEdge += leftStep * (skipTo - row);
        rightEdge += rightStep * (skipTo - row);
        row = skipTo;
    }
    next = std::min(next, clip.bottom() + 1);
    if (row >= next) {
        *y = row;
        *left = leftEdge;
        *right = rightEdge;
        return;
    }
    const int clipLeft = clip.left();
    const int clipRight = clip.right();
    typename Sink::Line line = sink.line(row);
    // A few rows cost less one by one than the search for their runs.
    if (next - row <= 4) {
        for (; row < next; ++row, line = sink.next(line)) {
            const int from = std::max(fixedFloor(leftEdge), clipLeft);
            const int to = std::min(fixedFloor(rightEdge), clipRight);
            if (from <= to)
                sink.template write<Avx2>(line, from, to);
            leftEdge += leftStep;
            rightEdge += rightStep;
        }
        *y = row;
        *left = leftEdge;
        *right = rightEdge;
        return;
    }
    int leftRun = rowsOnOneFloor(leftEdge, leftStep);
    int rightRun = rowsOnOneFloor(rightEdge, rightStep);
    while (row < next) {
        // Rows [row, row + run) all go from one pixel to one pixel.
        const int run = std::min({next - row, leftRun, rightRun});
        const int from = std::max(fixedFloor(leftEdge), clipLeft);
        const int to = std::min(fixedFloor(rightEdge), clipRight);
        if (from <= to) {
            line = sink.template writeRows<Avx2>(line, from, to, run);
        } else {
            line = sink.advance(line, run);
        }
        row += run;
        leftEdge += leftStep * run;
        rightEdge += rightStep * run;
        leftRun -= run;
        rightRun -= run;
        if (leftRun == 0)
            leftRun = rowsOnOneFloor(leftEdge, leftStep);
        if (rightRun == 0)
            rightRun = rowsOnOneFloor(rightEdge, rightStep);
    }
    *y = row;
    *left = leftEdge;
    *right = rightEdge;
}

// The rows a segment's rectangle spans, from its corners on the grid, and its edges' x at the
// first row of each and their steps a row; false when its rows lie outside the clip. The segment
// runs downwards (from.y() <= to.y()).
struct SegmentEdges {
    int topRow;
    int leftRow;
    int rightRow;
    int bottomRow;
    Fixed upperLeft;
    Fixed lowerLeft;
    Fixed upperRight;
    Fixed lowerRight;
    Fixed topLeftStep;
    Fixed topRightStep;
    Fixed leftBottomStep;
    Fixed rightBottomStep;
};

// The width of a segment's pen as a share of its length comes from the painter's hypot, a library
// call that cost as much as the rest of a short segment. The corners only matter as their floor on
// the grid, and the square root of the summed squares lies within a few units in the last place of
// the hypot: a corner of that width more than kGridMargin grid steps from a grid line has the floor
// the hypot's width gives (the two corners differ by less than 1e-9 steps in a picture of 8192
// pixels). Corners nearer a line are found again with the hypot's width.
inline constexpr double kGridMargin = 1e-6;

TMSL_RASTER_INLINE bool nearGridLine(double value)
{
    const double scaled = value * 64.0;
    const double above = scaled - floorToInt(scaled);
    return above < kGridMargin || above > 1.0 - kGridMargin;
}

// With nearGrid set, the corners are taken from a width that need not be the hypot's: false, with
// *nearGrid true, when one of them lies near a grid line.
TMSL_RASTER_INLINE bool segmentEdges(const QRect &clip, QPointF from, QPointF to, double width, SegmentEdges *edges,
                                     bool *nearGrid)
{
    const QPointF half = (to - from) * (0.5 * width);
    const QPointF across(half.y(), -half.x());
    QPointF top;
    QPointF left;
    QPointF right;
    QPointF bottom;
    if (from.x() < to.x()) {
        top = from + across;
        left = from - across;
        right = to + across;
        bottom = to - across;
    } else {
        top = from - across;
        left = to - across;
        right = from + across;
        bottom = to + across;
    }
    if (nearGrid
        && (nearGridLine(top.x()) || nearGridLine(top.y()) || nearGridLine(left.x()) || nearGridLine(left.y())
            || nearGridLine(right.x()) || nearGridLine(right.y()) || nearGridLine(bottom.x())
            || nearGridLine(bottom.y()))) {
        *nearGrid = true;
        return false;
    }
    top = onGrid(top);
    left = onGrid(left);
    right = onGrid(right);
    bottom = onGrid(bottom);
    const double topBound = std::clamp(top.y(), double(clip.top()), double(clip.bottom() + 1));
    const double bottomBound = std::clamp(bottom.y(), double(clip.top()), double(clip.bottom() + 1));
    if (onOneGridStep(topBound, bottomBound))
        return false;

    const double topLeftSlope = (left.x() - top.x()) / (left.y() - top.y());
    const double topRightSlope = (right.x() - top.x()) / (right.y() - top.y());
    const double leftBottomSlope = (bottom.x() - left.x()) / (bottom.y() - left.y());
    const double rightBottomSlope = (bottom.x() - right.x()) / (bottom.y() - right.y());
    const int topRow = edges->topRow = int(top.y() + 0.5);
    const int leftRow = edges->leftRow = left.y() < 0.5 ? -1 : int(left.y() + 0.5);
    const int rightRow = edges->rightRow = right.y() < 0.5 ? -1 : int(right.y() + 0.5);
    edges->bottomRow = bottom.y() < 0.5 ? -1 : int(bottom.y() + 0.5);
    // Edge x at each row's centre, half a pixel towards the inside, so the floor is the first or
    // last pixel whose centre lies within.
    edges->upperLeft = toFixed(top.x() + 0.5 + (topRow + 0.5 - top.y()) * topLeftSlope);
    edges->lowerLeft = toFixed(left.x() + 0.5 + (leftRow + 0.5 - left.y()) * leftBottomSlope);
    edges->upperRight = toFixed(top.x() - 0.5 + (topRow + 0.5 - top.y()) * topRightSlope);
    edges->lowerRight = toFixed(right.x() - 0.5 + (rightRow + 0.5 - right.y()) * rightBottomSlope);
    edges->topLeftStep = toFixed(topLeftSlope);
    edges->topRightStep = toFixed(topRightSlope);
    edges->leftBottomStep = toFixed(leftBottomSlope);
    edges->rightBottomStep = toFixed(rightBottomSlope);
    return true;
}

#if TMSL_RASTER_DISPATCH
// toFixed of four lanes: values of 32767 and more, and NaN, become 0.
__attribute__((target("avx2"))) inline __m128i toFixedLanes(__m256d values)
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), values);
    const __m256d inRange = _mm256_cmp_pd(magnitude, _mm256_set1_pd(32767.0), _CMP_LT_OQ);
    return _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_mul_pd(values, _mm256_set1_pd(65536.0)), inRange));
}

// Both ends of the segment within [left, right] × [top, bottom]; false for a coordinate that is NaN.
__attribute__((target("avx2"))) inline bool endsWithinAvx2(const QLineF &segment, double left, double right,
                                                           double top, double bottom)
{
    const __m256d ends = _mm256_setr_pd(segment.x1(), segment.y1(), segment.x2(), segment.y2());
    const __m256d low = _mm256_setr_pd(left, top, left, top);
    const __m256d high = _mm256_setr_pd(right, bottom, right, bottom);
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(ends, low, _CMP_GE_OQ), _mm256_cmp_pd(ends, high, _CMP_LE_OQ));
    return _mm256_movemask_pd(inside) == 0xf;
}

// Whether the scaled corner coordinates lie within kGridMargin of a grid line.
__attribute__((target("avx2"))) inline __m256d nearGridLineAvx2(__m256d scaled, __m256d floored)
{
    const __m256d above = _mm256_sub_pd(scaled, floored);
    return _mm256_or_pd(_mm256_cmp_pd(above, _mm256_set1_pd(kGridMargin), _CMP_LT_OQ),
                        _mm256_cmp_pd(above, _mm256_set1_pd(1.0 - kGridMargin), _CMP_GT_OQ));
}

// segmentEdges four lanes at a time: the corners, their floor on the grid, the slopes and the
// edges each come from the same operations on the same doubles as there, lane by lane; the floor
// is the rounding instruction's, the same for coordinates within int. Products are not fused.
__attribute__((target("avx2"))) bool segmentEdgesAvx2(const QRect &clip, QPointF from, QPointF to, double width,
                                                      SegmentEdges *edges, bool *nearGrid)
{
    const QPointF half = (to - from) * (0.5 * width);
    // (from, to) plus and minus (across, across), across = (half.y, -half.x).
    const __m256d ends = _mm256_setr_pd(from.x(), from.y(), to.x(), to.y());
    const __m256d across = _mm256_setr_pd(half.y(), -half.x(), half.y(), -half.x());
    const __m256d toGrid = _mm256_set1_pd(64.0);
    const __m256d fromGrid = _mm256_set1_pd(1.0 / 64.0);
    const __m256d scaledPlus = _mm256_mul_pd(_mm256_add_pd(ends, across), toGrid);
    const __m256d scaledMinus = _mm256_mul_pd(_mm256_sub_pd(ends, across), toGrid);
    const __m256d floorPlus = _mm256_floor_pd(scaledPlus);
    const __m256d floorMinus = _mm256_floor_pd(scaledMinus);
    if (nearGrid) {
        const __m256d near =
            _mm256_or_pd(nearGridLineAvx2(scaledPlus, floorPlus), nearGridLineAvx2(scaledMinus, floorMinus));
        if (_mm256_movemask_pd(near) != 0) {
            *nearGrid = true;
            return false;
        }
    }
    const __m256d plus = _mm256_mul_pd(floorPlus, fromGrid);
    const __m256d minus = _mm256_mul_pd(floorMinus, fromGrid);
    alignas(32) double corners[8];
    _mm256_store_pd(corners, plus);
    _mm256_store_pd(corners + 4, minus);
    // plus: from + across, to + across; minus: from - across, to - across.
    const double *top;
    const double *left;
    const double *right;
    const double *bottom;
    if (from.x() < to.x()) {
        top = corners;
        left = corners + 4;
        right = corners + 2;
        bottom = corners + 6;
    } else {
        top = corners + 4;
        left = corners + 6;
        right = corners;
        bottom = corners + 2;
    }
    const double topBound = std::clamp(top[1], double(clip.top()), double(clip.bottom() + 1));
    const double bottomBound = std::clamp(bottom[1], double(clip.top()), double(clip.bottom() + 1));
    if (onOneGridStep(topBound, bottomBound))
        return false;

    // Slopes in the order top-left, left-bottom, top-right, right-bottom.
    const __m256d slopes = _mm256_div_pd(
        _mm256_sub_pd(_mm256_setr_pd(left[0], bottom[0], right[0], bottom[0]),
                      _mm256_setr_pd(top[0], left[0], top[0], right[0])),
        _mm256_sub_pd(_mm256_setr_pd(left[1], bottom[1], right[1], bottom[1]),
                      _mm256_setr_pd(top[1], left[1], top[1], right[1])));
    const int topRow = edges->topRow = int(top[1] + 0.5);
    const int leftRow = edges->leftRow = left[1] < 0.5 ? -1 : int(left[1] + 0.5);
    const int rightRow = edges->rightRow = right[1] < 0.5 ? -1 : int(right[1] + 0.5);
    edges->bottomRow = bottom[1] < 0.5 ? -1 : int(bottom[1] + 0.5);
    const __m256d half0 = _mm256_set1_pd(0.5);
    const __m256d startX = _mm256_add_pd(_mm256_setr_pd(top[0], left[0], top[0], right[0]),
                                         _mm256_setr_pd(0.5, 0.5, -0.5, -0.5));
    const __m256d rowOffset =
        _mm256_sub_pd(_mm256_add_pd(_mm256_setr_pd(topRow, leftRow, topRow, rightRow), half0),
                      _mm256_setr_pd(top[1], left[1], top[1], right[1]));
    const __m256d starts = _mm256_add_pd(startX, _mm256_mul_pd(rowOffset, slopes));
    alignas(16) int fixedStarts[4];
    alignas(16) int fixedSteps[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(fixedStarts), toFixedLanes(starts));
    _mm_store_si128(reinterpret_cast<__m128i *>(fixedSteps), toFixedLanes(slopes));
    edges->upperLeft = fixedStarts[0];
    edges->lowerLeft = fixedStarts[1];
    edges->upperRight = fixedStarts[2];
    edges->lowerRight = fixedStarts[3];
    edges->topLeftStep = fixedSteps[0];
    edges->leftBottomStep = fixedSteps[1];
    edges->topRightStep = fixedSteps[2];
    edges->rightBottomStep = fixedSteps[3];
    return true;
}
#endif

// Whether a value lies within kGridMargin of a whole number, where its truncation could differ
// from that of the value the hypot's width gives.
TMSL_RASTER_INLINE bool nearWhole(double value)
{
    const double above = value - floorToInt(value);
    return above < kGridMargin || above > 1.0 - kGridMargin;
}

// The pixels of a segment within a grid step of vertical or horizontal: columns [firstColumn,
// endColumn) of rows [firstRow, endRow), none when empty.
struct AxisRect {
    bool empty;
    int firstColumn;
    int endColumn;
    int firstRow;
    int endRow;
};

// The rectangle of a segment with this pen width (as a share of its length), as the rasteriser
// fills it. Guarded, for a width that need not be the hypot's: false when a value the pixels
// depend on lies near a whole number (the edges and the width differ from the hypot's by far less
// than kGridMargin).
TMSL_RASTER_INLINE bool axisRect(const QRect &clip, QPointF from, QPointF to, double width, bool level, AxisRect *rect,
                                 bool guarded)
{
    if (level) {
        // Nearly horizontal: the same rectangle turned into a vertical one.
        const double x = (from.x() + to.x()) * 0.5;
        const double halfLength = std::abs(to.x() - from.x()) * 0.5;
        const double y = from.y();
        const double halfHeight = width * halfLength;
        from = QPointF(x, y - halfHeight);
        to = QPointF(x, y + halfHeight);
        width = 1.0 / width;
    }
    if (from.y() > to.y())
        std::swap(from, to);
    const double halfWidth = 0.5 * width * (to.y() - from.y());
    const double left = std::clamp(from.x() - halfWidth, double(clip.left()), double(clip.right() + 1));
    const double right = std::clamp(from.x() + halfWidth, double(clip.left()), double(clip.right() + 1));
    const double top = std::clamp(from.y(), double(clip.top()), double(clip.bottom() + 1));
    const double bottom = std::clamp(to.y(), double(clip.top()), double(clip.bottom() + 1));
    // A vertical segment's rows do not depend on the width.
    if (guarded
        && (nearWhole(left + 0.5) || nearWhole(right + 0.5) || nearWhole((right - left) * 64.0)
            || (level && (nearWhole(top + 0.5) || nearWhole(bottom + 0.5) || nearWhole((bottom - top) * 64.0)))))
        return false;
    rect->empty = onOneGridStep(left, right) || onOneGridStep(top, bottom);
    rect->firstColumn = int(left + 0.5);
    rect->endColumn = int(right + 0.5);
    rect->firstRow = int(top + 0.5);
    rect->endRow = int(bottom + 0.5);
    return true;
}

// The rows of a segment's rectangle between its edges, stretch by stretch.
template <bool Avx2, typename Sink>
TMSL_RASTER_INLINE void fillSegment(const QRect &clip, const Sink &sink, const SegmentEdges &edges)
{
    const int leftRow = edges.leftRow;
    const int rightRow = edges.rightRow;
    const int bottomRow = edges.bottomRow;
    Fixed upperLeft = edges.upperLeft;
    Fixed lowerLeft = edges.lowerLeft;
    Fixed upperRight = edges.upperRight;
    Fixed lowerRight = edges.lowerRight;
    const Fixed topLeftStep = edges.topLeftStep;
    const Fixed topRightStep = edges.topRightStep;
    const Fixed leftBottomStep = edges.leftBottomStep;
    const Fixed rightBottomStep = edges.rightBottomStep;

    int y = edges.topRow;
    fillRows<Avx2>(clip, sink, &y, std::min(leftRow, rightRow), &upperLeft, &upperRight, topLeftStep,
                   topRightStep);
    if (leftRow < rightRow) {
        fillRows<Avx2>(clip, sink, &y, rightRow, &lowerLeft, &upperRight, leftBottomStep, topRightStep);
        fillRows<Avx2>(clip, sink, &y, bottomRow, &lowerLeft, &lowerRight, leftBottomStep, rightBottomStep);
    } else {
        fillRows<Avx2>(clip, sink, &y, leftRow, &upperLeft, &lowerRight, topLeftStep, rightBottomStep);
        fillRows<Avx2>(clip, sink, &y, bottomRow, &lowerLeft, &lowerRight, leftBottomStep, rightBottomStep);
    }
}

// One segment from a to b, already known to lie within the clip widened by the pen; false, with
// nothing written, for a pen whose width as a share of the segment's length is not finite (ends
// that meet in the picture's coordinates), which the caller leaves to the painter.
template <bool Avx2, typename Sink>
TMSL_RASTER_INLINE bool rasterizeSegment(const QRect &clip, const Sink &sink, QPointF from, QPointF to)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const bool level = onOneGridStep(from.y(), to.y());
    if (level || onOneGridStep(from.x(), to.x())) {
        // The square root's width where it is finite and no edge lies near a pixel's border, else
        // QLineF::length() without the call into the library: the same hypot of the same sides.
        const double lengthSquared = dx * dx + dy * dy;
        AxisRect rect;
        if (!(lengthSquared > 1e-200)
            || !axisRect(clip, from, to, kDecimatedPenWidth / std::sqrt(lengthSquared), level, &rect, true)) {
            const double width = kDecimatedPenWidth / std::hypot(dx, dy);
            if (!std::isfinite(width))
                return false;
            axisRect(clip, from, to, width, level, &rect, false);
        }
        if (rect.empty)
            return true;
        if (rect.endColumn <= rect.firstColumn || rect.endRow <= rect.firstRow)
            return true;
        // Every row the same pixels: the step from one column to the next within a pixel column,
        // a quarter of a decimated curve's segments and often tens of rows tall.
        sink.template writeRows<Avx2>(sink.line(rect.firstRow), rect.firstColumn, rect.endColumn - 1,
                                      rect.endRow - rect.firstRow);
        return true;
    }

    if (from.y() > to.y())
        std::swap(from, to);
    // Both sides are at least a grid step long here, so the width is finite.
    const double width = kDecimatedPenWidth / std::sqrt(dx * dx + dy * dy);
    SegmentEdges edges;
    bool nearGrid = false;
    bool drawn = false;
#if TMSL_RASTER_DISPATCH
    if constexpr (Avx2) {
        drawn = segmentEdgesAvx2(clip, from, to, width, &edges, &nearGrid);
        if (nearGrid)
            drawn = segmentEdgesAvx2(clip, from, to, kDecimatedPenWidth / std::hypot(dx, dy), &edges, nullptr);
    } else
#endif
    {
        drawn = segmentEdges(clip, from, to, width, &edges, &nearGrid);
        if (nearGrid)
            drawn = segmentEdges(clip, from, to, kDecimatedPenWidth / std::hypot(dx, dy), &edges, nullptr);
    }
    if (drawn)
        fillSegment<Avx2>(clip, sink, edges);
    return true;
}

// Each channel times alpha / 255 with the painter's rounding: t = c × a, (t + t / 256 + 128) / 256.
inline QRgb byteMultiply(QRgb pixel, uint alpha)
{
    uint redBlue = (pixel & 0xff00ff) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((pixel >> 8) & 0xff00ff) * alpha;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) void blendSpanAvx2(QRgb *pixels, int count, QRgb color, uint inverse)
{
    const __m256i colors = _mm256_set1_epi32(int(color));
    const __m256i inverses = _mm256_set1_epi16(short(inverse));
    int pixel = 0;
    // A fill's rows are mostly one value beneath it (the plot's colour, an earlier fill's): eight
    // pixels the same as the last eight take their result again instead of the blend's arithmetic.
    __m256i lastIn = _mm256_setzero_si256();
    __m256i lastOut = blendEightAvx2(lastIn, colors, inverses);
    // The last eight pixels blended before any is written: stored after the loop, they give the
    // pixels it wrote again the same values and the last few theirs, without a masked store.
    const bool ragged = count % 8 != 0 && count >= 8;
    const __m256i lastEight =
        ragged ? blendEightAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + count - 8)), colors,
                                inverses)
               : lastOut;
    for (; pixel + 8 <= count; pixel += 8) {
        auto *at = reinterpret_cast<__m256i *>(pixels + pixel);
        const __m256i in = _mm256_loadu_si256(at);
        const __m256i differ = _mm256_xor_si256(in, lastIn);
        if (!_mm256_testz_si256(differ, differ)) {
            lastIn = in;
            lastOut = blendEightAvx2(in, colors, inverses);
        }
        _mm256_storeu_si256(at, lastOut);
    }
    if (ragged) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + count - 8), lastEight);
        return;
    }
    for (; pixel < count; ++pixel)
        pixels[pixel] = color + byteMultiply(pixels[pixel], inverse);
}

const bool blendHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Source-over of one premultiplied colour on count pixels, as the painter blends a solid span:
// colour + pixel × (255 - alpha) / 255 per channel.
void blendSpan(QRgb *pixels, int count, QRgb color)
{
    const uint inverse = 255 - qAlpha(color);
    if (inverse == 255)
        return;
    if (inverse == 0) {
        std::fill(pixels, pixels + count, color);
        return;
    }
#if defined(__GNUC__) && defined(__x86_64__)
    if (blendHasAvx2) {
        blendSpanAvx2(pixels, count, color, inverse);
        return;
    }
#endif
    int pixel = 0;
#ifdef __SSE2__
    const __m128i colors = _mm_set1_epi32(int(color));
    const __m128i inverses = _mm_set1_epi16(short(inverse));
    const __m128i redBlueMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    for (; pixel + 4 <= count; pixel += 4) {
        auto *at = reinterpret_cast<__m128i *>(pixels + pixel);
        const __m128i destination = _mm_loadu_si128(at);
        __m128i alphaGreen = _mm_mullo_epi16(_mm_srli_epi16(destination, 8), inverses);
        __m128i redBlue = _mm_mullo_epi16(_mm_and_si128(destination, redBlueMask), inverses);
        alphaGreen = _mm_add_epi16(_mm_add_epi16(alphaGreen, _mm_srli_epi16(alphaGreen, 8)), half);
        redBlue = _mm_add_epi16(_mm_add_epi16(redBlue, _mm_srli_epi16(redBlue, 8)), half);
        const __m128i product = _mm_or_si128(_mm_andnot_si128(redBlueMask, alphaGreen), _mm_srli_epi16(redBlue, 8));
        _mm_storeu_si128(at, _mm_add_epi32(product, colors));
    }
#endif
    for (; pixel < count; ++pixel)
        pixels[pixel] = color + byteMultiply(pixels[pixel], inverse);
}

} // namespace

void blendRowColoredRect(const PlotRaster &raster, const QRect &rect, const QList<QRgb> &rowColors)
{
    if (!raster.bits)
        return;
    const int offsetX = int(raster.offset.x());
    const int offsetY = int(raster.offset.y());
    const int left = std::max(rect.left() + offsetX, raster.clip.left());
    const int right = std::min(rect.right() + offsetX, raster.clip.right());
    const int top = std::max(rect.top() + offsetY, raster.clip.top());
    const int bottom = std::min({rect.bottom() + offsetY, raster.clip.bottom(), int(rowColors.size()) - 1});
    if (left > right)
        return;
    for (int y = top; y <= bottom; ++y) {
        auto *row = reinterpret_cast<QRgb *>(raster.bits + y * raster.bytesPerLine);
        blendSpan(row + left, right - left + 1, rowColors.at(y));
    }
}

namespace {

#if defined(__GNUC__) && defined(__x86_64__)
// The blend of eight pixels in one colour, or the last one's result where both are the same.
__attribute__((target("avx2"))) inline __m256i blendAgainAvx2(__m256i in, QRgb color, uint inverse, QRgb *lastColor,
                                                              __m256i *lastIn, __m256i *lastOut)
{
    const __m256i differ = _mm256_xor_si256(in, *lastIn);
    if (color != *lastColor || !_mm256_testz_si256(differ, differ)) {
        *lastColor = color;
        *lastIn = in;
        *lastOut = blendEightAvx2(in, _mm256_set1_epi32(int(color)), _mm256_set1_epi16(short(inverse)));
    }
    return *lastOut;
}

// Group by group of eight columns, the rows between the group's bounds; rows every column of the
// group holds are blended without a mask.
__attribute__((target("avx2"))) void blendColumnSpansAvx2(uchar *bits, qsizetype bytesPerLine,
                                                          const ColumnSpans &spans, int from, int to, int firstRow,
                                                          int endRow, const QRgb *rowColors)
{
    const int *const tops = spans.tops;
    const int *const ends = spans.ends;
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int group = from / 8; group * 8 < to; ++group) {
        const int top = std::max(firstRow, spans.groupTops[group]);
        const int end = std::min(endRow, spans.groupEnds[group]);
        if (top >= end)
            continue;
        const int first = group * 8;
        const bool wholeGroup = first >= from && first + 8 <= to;
        const __m256i inRange =
            _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(from - first), laneIndex),
                                _mm256_cmpgt_epi32(_mm256_set1_epi32(to - first), laneIndex));
        const __m256i groupTops = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(tops + first));
        const __m256i groupEnds = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ends + first));
        const int fullTop = wholeGroup ? spans.fullTops[group] : endRow;
        const int fullEnd = wholeGroup ? spans.fullEnds[group] : endRow;
        uchar *line = bits + top * bytesPerLine + first * qsizetype(sizeof(QRgb));
        // Down a group the colour stays for rows on end and the pixels beneath are mostly the same:
        // eight pixels and a colour the same as the last take that result again.
        QRgb lastColor = rowColors[top];
        __m256i lastIn = _mm256_setzero_si256();
        __m256i lastOut = blendEightAvx2(lastIn, _mm256_set1_epi32(int(lastColor)),
                                         _mm256_set1_epi16(short(255 - qAlpha(lastColor))));
        for (int row = top; row < end; ++row, line += bytesPerLine) {
            const QRgb color = rowColors[row];
            const uint inverse = 255 - qAlpha(color);
            if (inverse == 255)
                continue;
            if (row >= fullTop && row < fullEnd) {
                auto *at = reinterpret_cast<__m256i *>(line);
                _mm256_storeu_si256(
                    at, blendAgainAvx2(_mm256_loadu_si256(at), color, inverse, &lastColor, &lastIn, &lastOut));
                continue;
            }
            const __m256i rows = _mm256_set1_epi32(row);
            // top <= row < end, inside [from, to).
            const __m256i lanes = _mm256_and_si256(
                _mm256_andnot_si256(_mm256_cmpgt_epi32(groupTops, rows), _mm256_cmpgt_epi32(groupEnds, rows)), inRange);
            const int chosen = _mm256_movemask_ps(_mm256_castsi256_ps(lanes));
            if (chosen == 0)
                continue;
            if (wholeGroup) {
                // Every lane lies inside the columns: the lanes left out are stored back as they
                // were loaded, cheaper than a masked store.
                auto *at = reinterpret_cast<__m256i *>(line);
                const __m256i in = _mm256_loadu_si256(at);
                const __m256i out = blendAgainAvx2(in, color, inverse, &lastColor, &lastIn, &lastOut);
                _mm256_storeu_si256(at, _mm256_blendv_epi8(in, out, lanes));
                continue;
            }
            // The lanes left out load as 0 and are not stored, so the result of equal loads serves.
            auto *at = reinterpret_cast<int *>(line);
            _mm256_maskstore_epi32(
                at, lanes,
                blendAgainAvx2(_mm256_maskload_epi32(at, lanes), color, inverse, &lastColor, &lastIn, &lastOut));
        }
    }
}

__attribute__((target("avx2"))) void writeCoveredPixelsAvx2(QRgb *pixels, const quint64 *bits, int from, int to,
                                                            QRgb color)
{
    const __m256i colors = _mm256_set1_epi32(int(color));
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (int word = from / 64; word * 64 < to; ++word) {
        quint64 covered = bits[word];
        if (word * 64 < from)
            covered &= ~quint64(0) << (from - word * 64);
        if (to - word * 64 < 64)
            covered &= ~(~quint64(0) << (to - word * 64));
        while (covered != 0) {
            // The eight pixels holding the lowest bit left: a curve's row mostly covers one run of
            // them, written as plain stores within it.
            const int group = std::countr_zero(covered) / 8;
            unsigned byte = unsigned(covered >> (8 * group)) & 0xffu;
            covered &= ~(quint64(0xff) << (8 * group));
            QRgb *at = pixels + word * 64 + 8 * group;
            if (byte == 0xffu) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), colors);
                continue;
            }
            if (word * 64 + 8 * group + 8 <= to) {
                // All eight inside the row's columns: those left out are stored back as loaded.
                const __m256i lanes =
                    _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(byte)), laneBits), laneBits);
                auto *eight = reinterpret_cast<__m256i *>(at);
                _mm256_storeu_si256(eight, _mm256_blendv_epi8(_mm256_loadu_si256(eight), colors, lanes));
                continue;
            }
            const int first = std::countr_zero(byte);
            const unsigned run = byte >> first;
            if ((run & (run + 1u)) == 0) {
                writeRunAvx2(at + first, std::popcount(run), color);
                continue;
            }
            for (; byte != 0; byte &= byte - 1u)
                at[std::countr_zero(byte)] = color;
        }
    }
}
#endif

} // namespace

void blendColumnSpans(uchar *bits, qsizetype bytesPerLine, const ColumnSpans &spans, int from, int to, int firstRow,
                      int endRow, const QRgb *rowColors)
{
    if (from >= to || firstRow >= endRow)
        return;
#if defined(__GNUC__) && defined(__x86_64__)
    if (blendHasAvx2) {
        blendColumnSpansAvx2(bits, bytesPerLine, spans, from, to, firstRow, endRow, rowColors);
        return;
    }
#endif
    for (int row = firstRow; row < endRow; ++row) {
        const QRgb color = rowColors[row];
        const uint inverse = 255 - qAlpha(color);
        if (inverse == 255)
            continue;
        auto *pixels = reinterpret_cast<QRgb *>(bits + row * bytesPerLine);
        for (int pixel = from; pixel < to; ++pixel) {
            if (spans.tops[pixel] <= row && row < spans.ends[pixel])
                pixels[pixel] = inverse == 0 ? color : color + byteMultiply(pixels[pixel], inverse);
        }
    }
}

void writeCoveredPixels(QRgb *pixels, const quint64 *bits, int from, int to, QRgb color)
{
    if (from >= to)
        return;
#if defined(__GNUC__) && defined(__x86_64__)
    if (blendHasAvx2) {
        writeCoveredPixelsAvx2(pixels, bits, from, to, color);
        return;
    }
#endif
    for (int pixel = from; pixel < to; ++pixel) {
        if ((bits[pixel / 64] >> (pixel % 64)) & 1u)
            pixels[pixel] = color;
    }
}

namespace {

// The clip's bounds as the ends of a segment are compared with them.
struct ClipBounds {
    double left;
    double right;
    double top;
    double bottom;
};

template <bool Avx2, typename Sink>
TMSL_RASTER_INLINE void rasterizeCurveSegment(const PlotRaster &raster, const Sink &sink, const QPointF &from,
                                              const QPointF &to, const ClipBounds &bounds, QList<QLineF> *crossing)
{
    // A flat-capped segment of no length draws nothing.
    if (from == to)
        return;
    const QLineF device(from + raster.offset, to + raster.offset);
    // The rasteriser clips a segment reaching past the clip widened by the pen, which moves
    // its corners; any end outside the clip itself is left to the painter.
    bool inside = false;
#if TMSL_RASTER_DISPATCH
    if constexpr (Avx2)
        inside = endsWithinAvx2(device, bounds.left, bounds.right, bounds.top, bounds.bottom);
    else
#endif
        inside = device.x1() >= bounds.left && device.x1() <= bounds.right && device.y1() >= bounds.top
                 && device.y1() <= bounds.bottom && device.x2() >= bounds.left && device.x2() <= bounds.right
                 && device.y2() >= bounds.top && device.y2() <= bounds.bottom;
    if (!inside || !rasterizeSegment<Avx2>(raster.clip, sink, device.p1(), device.p2())) {
        if (crossing)
            crossing->append(QLineF(from, to));
    }
}

#if TMSL_RASTER_DISPATCH
// The x and the y of four points, in their order.
__attribute__((target("avx2"))) inline void splitPointsAvx2(const QPointF *points, __m256d *x, __m256d *y)
{
    const __m256d first = _mm256_loadu_pd(reinterpret_cast<const double *>(points));
    const __m256d second = _mm256_loadu_pd(reinterpret_cast<const double *>(points + 2));
    // Unpacking gives the points in the order 0, 2, 1, 3; the permutation restores it.
    *x = _mm256_permute4x64_pd(_mm256_unpacklo_pd(first, second), 0xd8);
    *y = _mm256_permute4x64_pd(_mm256_unpackhi_pd(first, second), 0xd8);
}

__attribute__((target("avx2"))) inline __m256d segmentAbsAvx2(__m256d values)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), values);
}

// The four segments points[0] → points[1] … points[3] → points[4], a lane each. A segment that
// takes the general path, both ends inside the clip and neither side within a grid step, has its
// edges found here with the operations segmentEdges does on the same doubles, lane by lane; the
// others, and those with a corner near a grid line, go one by one in their order. A curve of
// peak-decimated points is mostly such segments, whose set-up cost more than their rows.
template <typename Sink>
__attribute__((target("avx2"))) void rasterizeFourSegmentsAvx2(const PlotRaster &raster, const Sink &sink,
                                                               const QPointF *points, const ClipBounds &bounds,
                                                               QList<QLineF> *crossing)
{
    __m256d fromX;
    __m256d fromY;
    __m256d toX;
    __m256d toY;
    splitPointsAvx2(points, &fromX, &fromY);
    splitPointsAvx2(points + 1, &toX, &toY);
    const __m256d offsetX = _mm256_set1_pd(raster.offset.x());
    const __m256d offsetY = _mm256_set1_pd(raster.offset.y());
    fromX = _mm256_add_pd(fromX, offsetX);
    fromY = _mm256_add_pd(fromY, offsetY);
    toX = _mm256_add_pd(toX, offsetX);
    toY = _mm256_add_pd(toY, offsetY);

    const __m256d left = _mm256_set1_pd(bounds.left);
    const __m256d right = _mm256_set1_pd(bounds.right);
    const __m256d top = _mm256_set1_pd(bounds.top);
    const __m256d bottom = _mm256_set1_pd(bounds.bottom);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d toGrid = _mm256_set1_pd(64.0);
    const __m256d dx = _mm256_sub_pd(toX, fromX);
    const __m256d dy = _mm256_sub_pd(toY, fromY);
    // Inside (NaN is not), and a side within a grid step truncates (d × 64) to 0.
    __m256d general = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(fromX, left, _CMP_GE_OQ),
                                                  _mm256_cmp_pd(fromX, right, _CMP_LE_OQ)),
                                    _mm256_and_pd(_mm256_cmp_pd(fromY, top, _CMP_GE_OQ),
                                                  _mm256_cmp_pd(fromY, bottom, _CMP_LE_OQ)));
    general = _mm256_and_pd(general, _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(toX, left, _CMP_GE_OQ),
                                                                 _mm256_cmp_pd(toX, right, _CMP_LE_OQ)),
                                                   _mm256_and_pd(_mm256_cmp_pd(toY, top, _CMP_GE_OQ),
                                                                 _mm256_cmp_pd(toY, bottom, _CMP_LE_OQ))));
    general = _mm256_and_pd(general,
                            _mm256_and_pd(_mm256_cmp_pd(segmentAbsAvx2(_mm256_mul_pd(dx, toGrid)), one, _CMP_GE_OQ),
                                          _mm256_cmp_pd(segmentAbsAvx2(_mm256_mul_pd(dy, toGrid)), one, _CMP_GE_OQ)));
    const int generalLanes = _mm256_movemask_pd(general);
    int vectorLanes = 0;
    int drawnLanes = 0;
    alignas(16) int rows[4][4];
    alignas(16) int starts[4][4];
    alignas(16) int steps[4][4];
    if (generalLanes != 0) {
        // Downwards: from and to swapped where from lies lower.
        const __m256d swap = _mm256_cmp_pd(fromY, toY, _CMP_GT_OQ);
        const __m256d upperX = _mm256_blendv_pd(fromX, toX, swap);
        const __m256d upperY = _mm256_blendv_pd(fromY, toY, swap);
        const __m256d lowerX = _mm256_blendv_pd(toX, fromX, swap);
        const __m256d lowerY = _mm256_blendv_pd(toY, fromY, swap);
        const __m256d width = _mm256_div_pd(_mm256_set1_pd(kDecimatedPenWidth),
                                            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy))));
        const __m256d share = _mm256_mul_pd(_mm256_set1_pd(0.5), width);
        const __m256d acrossX = _mm256_mul_pd(_mm256_sub_pd(lowerY, upperY), share);
        const __m256d acrossY = _mm256_xor_pd(_mm256_mul_pd(_mm256_sub_pd(lowerX, upperX), share), _mm256_set1_pd(-0.0));
        // from ± across and to ± across, scaled to the grid.
        const __m256d scaled[8] = {
            _mm256_mul_pd(_mm256_add_pd(upperX, acrossX), toGrid), _mm256_mul_pd(_mm256_add_pd(upperY, acrossY), toGrid),
            _mm256_mul_pd(_mm256_sub_pd(upperX, acrossX), toGrid), _mm256_mul_pd(_mm256_sub_pd(upperY, acrossY), toGrid),
            _mm256_mul_pd(_mm256_add_pd(lowerX, acrossX), toGrid), _mm256_mul_pd(_mm256_add_pd(lowerY, acrossY), toGrid),
            _mm256_mul_pd(_mm256_sub_pd(lowerX, acrossX), toGrid), _mm256_mul_pd(_mm256_sub_pd(lowerY, acrossY), toGrid),
        };
        __m256d grid[8];
        __m256d near = _mm256_setzero_pd();
        for (int coordinate = 0; coordinate < 8; ++coordinate) {
            const __m256d floored = _mm256_floor_pd(scaled[coordinate]);
            near = _mm256_or_pd(near, nearGridLineAvx2(scaled[coordinate], floored));
            grid[coordinate] = _mm256_mul_pd(floored, _mm256_set1_pd(1.0 / 64.0));
        }
        vectorLanes = generalLanes & ~_mm256_movemask_pd(near);
        // grid: upper + across, upper - across, lower + across, lower - across, x then y each.
        const __m256d rightward = _mm256_cmp_pd(upperX, lowerX, _CMP_LT_OQ);
        const __m256d topX = _mm256_blendv_pd(grid[2], grid[0], rightward);
        const __m256d topY = _mm256_blendv_pd(grid[3], grid[1], rightward);
        const __m256d leftX = _mm256_blendv_pd(grid[6], grid[2], rightward);
        const __m256d leftY = _mm256_blendv_pd(grid[7], grid[3], rightward);
        const __m256d rightX = _mm256_blendv_pd(grid[0], grid[4], rightward);
        const __m256d rightY = _mm256_blendv_pd(grid[1], grid[5], rightward);
        const __m256d bottomX = _mm256_blendv_pd(grid[4], grid[6], rightward);
        const __m256d bottomY = _mm256_blendv_pd(grid[5], grid[7], rightward);
        // Rows between the clamped top and bottom: fewer than a grid step draws nothing.
        const __m256d topBound = _mm256_max_pd(_mm256_min_pd(topY, bottom), top);
        const __m256d bottomBound = _mm256_max_pd(_mm256_min_pd(bottomY, bottom), top);
        drawnLanes = _mm256_movemask_pd(_mm256_cmp_pd(
            segmentAbsAvx2(_mm256_mul_pd(_mm256_sub_pd(bottomBound, topBound), toGrid)), one, _CMP_GE_OQ));

        const __m256d topLeftSlope = _mm256_div_pd(_mm256_sub_pd(leftX, topX), _mm256_sub_pd(leftY, topY));
        const __m256d topRightSlope = _mm256_div_pd(_mm256_sub_pd(rightX, topX), _mm256_sub_pd(rightY, topY));
        const __m256d leftBottomSlope = _mm256_div_pd(_mm256_sub_pd(bottomX, leftX), _mm256_sub_pd(bottomY, leftY));
        const __m256d rightBottomSlope =
            _mm256_div_pd(_mm256_sub_pd(bottomX, rightX), _mm256_sub_pd(bottomY, rightY));
        const __m256d half = _mm256_set1_pd(0.5);
        const __m256d none = _mm256_set1_pd(-1.0);
        const __m256d topRow = _mm256_round_pd(_mm256_add_pd(topY, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d leftRow =
            _mm256_blendv_pd(_mm256_round_pd(_mm256_add_pd(leftY, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), none,
                             _mm256_cmp_pd(leftY, half, _CMP_LT_OQ));
        const __m256d rightRow =
            _mm256_blendv_pd(_mm256_round_pd(_mm256_add_pd(rightY, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
                             none, _mm256_cmp_pd(rightY, half, _CMP_LT_OQ));
        const __m256d bottomRow =
            _mm256_blendv_pd(_mm256_round_pd(_mm256_add_pd(bottomY, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
                             none, _mm256_cmp_pd(bottomY, half, _CMP_LT_OQ));
        const __m256d topOffset = _mm256_sub_pd(_mm256_add_pd(topRow, half), topY);
        const __m256d upperLeft =
            _mm256_add_pd(_mm256_add_pd(topX, half), _mm256_mul_pd(topOffset, topLeftSlope));
        const __m256d lowerLeft = _mm256_add_pd(
            _mm256_add_pd(leftX, half), _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(leftRow, half), leftY), leftBottomSlope));
        const __m256d upperRight =
            _mm256_add_pd(_mm256_sub_pd(topX, half), _mm256_mul_pd(topOffset, topRightSlope));
        const __m256d lowerRight = _mm256_add_pd(
            _mm256_sub_pd(rightX, half),
            _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(rightRow, half), rightY), rightBottomSlope));
        _mm_store_si128(reinterpret_cast<__m128i *>(rows[0]), _mm256_cvttpd_epi32(topRow));
        _mm_store_si128(reinterpret_cast<__m128i *>(rows[1]), _mm256_cvttpd_epi32(leftRow));
        _mm_store_si128(reinterpret_cast<__m128i *>(rows[2]), _mm256_cvttpd_epi32(rightRow));
        _mm_store_si128(reinterpret_cast<__m128i *>(rows[3]), _mm256_cvttpd_epi32(bottomRow));
        _mm_store_si128(reinterpret_cast<__m128i *>(starts[0]), toFixedLanes(upperLeft));
        _mm_store_si128(reinterpret_cast<__m128i *>(starts[1]), toFixedLanes(lowerLeft));
        _mm_store_si128(reinterpret_cast<__m128i *>(starts[2]), toFixedLanes(upperRight));
        _mm_store_si128(reinterpret_cast<__m128i *>(starts[3]), toFixedLanes(lowerRight));
        _mm_store_si128(reinterpret_cast<__m128i *>(steps[0]), toFixedLanes(topLeftSlope));
        _mm_store_si128(reinterpret_cast<__m128i *>(steps[1]), toFixedLanes(topRightSlope));
        _mm_store_si128(reinterpret_cast<__m128i *>(steps[2]), toFixedLanes(leftBottomSlope));
        _mm_store_si128(reinterpret_cast<__m128i *>(steps[3]), toFixedLanes(rightBottomSlope));
    }
    for (int lane = 0; lane < 4; ++lane) {
        if (!(vectorLanes & (1 << lane))) {
            rasterizeCurveSegment<true>(raster, sink, points[lane], points[lane + 1], bounds, crossing);
            continue;
        }
        if (!(drawnLanes & (1 << lane)))
            continue;
        const SegmentEdges edges{rows[0][lane],   rows[1][lane],   rows[2][lane],   rows[3][lane],
                                 starts[0][lane], starts[1][lane], starts[2][lane], starts[3][lane],
                                 steps[0][lane],  steps[1][lane],  steps[2][lane],  steps[3][lane]};
        fillSegment<true>(raster.clip, sink, edges);
    }
}
#endif

template <bool Avx2, typename Sink>
TMSL_RASTER_INLINE void rasterizeCurveSegments(const PlotRaster &raster, const QList<QPointF> &points, const Sink &sink,
                                               QList<QLineF> *crossing)
{
    const QRect &clip = raster.clip;
    const ClipBounds bounds{double(clip.left()), double(clip.right() + 1), double(clip.top()),
                            double(clip.bottom() + 1)};
    const QPointF *const data = points.constData();
    qsizetype point = 1;
#if TMSL_RASTER_DISPATCH
    if constexpr (Avx2) {
        for (; point + 3 < points.size(); point += 4)
            rasterizeFourSegmentsAvx2(raster, sink, data + point - 1, bounds, crossing);
    }
#endif
    for (; point < points.size(); ++point)
        rasterizeCurveSegment<Avx2>(raster, sink, data[point - 1], data[point], bounds, crossing);
}

std::atomic<bool> curveUsesAvx2{true};

template <typename Sink>
void rasterizeCurvePlain(const PlotRaster &raster, const QList<QPointF> &points, const Sink &sink,
                         QList<QLineF> *crossing)
{
    rasterizeCurveSegments<false>(raster, points, sink, crossing);
}

#if TMSL_RASTER_DISPATCH
template <typename Sink>
__attribute__((target("avx2"))) void rasterizeCurveAvx2(const PlotRaster &raster, const QList<QPointF> &points,
                                                        const Sink &sink, QList<QLineF> *crossing)
{
    rasterizeCurveSegments<true>(raster, points, sink, crossing);
}
#endif

// The vector code where the processor has it and tests allow it, else the plain code.
template <typename Sink>
void rasterizeCurve(const PlotRaster &raster, const QList<QPointF> &points, const Sink &sink, QList<QLineF> *crossing)
{
#if TMSL_RASTER_DISPATCH
    if (blendHasAvx2 && curveUsesAvx2.load(std::memory_order_relaxed)) {
        rasterizeCurveAvx2(raster, points, sink, crossing);
        return;
    }
#endif
    rasterizeCurvePlain(raster, points, sink, crossing);
}

} // namespace

void setDecimatedCurveUsesAvx2(bool allowed)
{
    curveUsesAvx2.store(allowed, std::memory_order_relaxed);
}

void rasterizeDecimatedCurve(const PlotRaster &raster, const QList<QPointF> &points, QRgb color,
                             QList<QLineF> *crossing)
{
    if (!raster.bits || raster.clip.isEmpty() || points.size() < 2)
        return;
    const PixelSink sink{raster.bits, raster.bytesPerLine, color};
    rasterizeCurve(raster, points, sink, crossing);
}

void coverDecimatedCurve(const PlotRaster &raster, const QList<QPointF> &points, CurveCoverage *coverage,
                         QList<QLineF> *crossing)
{
    const QRect &clip = raster.clip;
    coverage->clip = clip;
    coverage->wordsPerRow = clip.isEmpty() ? 0 : (clip.width() + 63) / 64;
    coverage->bits.resize(qsizetype(coverage->wordsPerRow) * std::max(0, clip.height()));
    std::fill(coverage->bits.begin(), coverage->bits.end(), quint64(0));
    if (clip.isEmpty() || points.size() < 2)
        return;
    const CoverageSink sink{coverage->bits.data(), coverage->wordsPerRow, clip.top(), clip.left()};
    rasterizeCurve(raster, points, sink, crossing);
}

bool CurveCoverage::covers(int x, int y) const
{
    if (!clip.contains(x, y))
        return false;
    const int column = x - clip.left();
    return (bits.at(qsizetype(y - clip.top()) * wordsPerRow + column / 64) >> (column % 64)) & 1u;
}

} // namespace LumoraQt::Private
