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

#include <QLineF>

#include <algorithm>
#include <atomic>
#include <cmath>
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

class SpanWriter {
public:
    SpanWriter(const PlotRaster &raster, QRgb color) : m_raster(raster), m_color(color) {}

    // Pixels [x, x + count) of row y; the callers keep them inside the clip. A steep segment's
    // rows are one to three pixels wide, where a plain loop beats a general fill's set-up.
    TMSL_RASTER_INLINE void fill(int x, int count, int y) const
    {
        if (count <= 0)
            return;
        QRgb *pixel = reinterpret_cast<QRgb *>(m_raster.bits + y * m_raster.bytesPerLine) + x;
        const QRgb *const end = pixel + count;
        do {
            *pixel = m_color;
        } while (++pixel < end);
    }

private:
    const PlotRaster &m_raster;
    QRgb m_color;
};

// The rows of one stretch of the rectangle, [y, next), between a left and a right edge. The edges
// and the row are kept in locals: written through pointers, every pixel stored could alias them
// and each row would read them again.
TMSL_RASTER_INLINE void fillRows(const PlotRaster &raster, QRgb color, int *y, int next, Fixed *left, Fixed *right,
                     Fixed leftStep, Fixed rightStep)
{
    const QRect &clip = raster.clip;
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
    const qsizetype bytesPerLine = raster.bytesPerLine;
    uchar *line = raster.bits + row * bytesPerLine;
    for (; row < next; ++row, line += bytesPerLine) {
        const int from = std::max(fixedFloor(leftEdge), clipLeft);
        const int to = std::min(fixedFloor(rightEdge), clipRight);
        QRgb *pixel = reinterpret_cast<QRgb *>(line) + from;
        for (int x = from; x <= to; ++x)
            *pixel++ = color;
        leftEdge += leftStep;
        rightEdge += rightStep;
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

TMSL_RASTER_INLINE bool segmentEdges(const QRect &clip, QPointF from, QPointF to, double width, SegmentEdges *edges)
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

// segmentEdges four lanes at a time: the corners, their floor on the grid, the slopes and the
// edges each come from the same operations on the same doubles as there, lane by lane; the floor
// is the rounding instruction's, the same for coordinates within int. Products are not fused.
__attribute__((target("avx2"))) bool segmentEdgesAvx2(const QRect &clip, QPointF from, QPointF to, double width,
                                                      SegmentEdges *edges)
{
    const QPointF half = (to - from) * (0.5 * width);
    // (from, to) plus and minus (across, across), across = (half.y, -half.x).
    const __m256d ends = _mm256_setr_pd(from.x(), from.y(), to.x(), to.y());
    const __m256d across = _mm256_setr_pd(half.y(), -half.x(), half.y(), -half.x());
    const __m256d toGrid = _mm256_set1_pd(64.0);
    const __m256d fromGrid = _mm256_set1_pd(1.0 / 64.0);
    const __m256d plus =
        _mm256_mul_pd(_mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(ends, across), toGrid)), fromGrid);
    const __m256d minus =
        _mm256_mul_pd(_mm256_floor_pd(_mm256_mul_pd(_mm256_sub_pd(ends, across), toGrid)), fromGrid);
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

// One segment from a to b, pen width given as a share of the segment's length, already known to
// lie within the clip widened by the pen.
template <bool Avx2>
TMSL_RASTER_INLINE void rasterizeSegment(const PlotRaster &raster, QRgb color, QPointF from, QPointF to, double width)
{
    const QRect &clip = raster.clip;
    const SpanWriter writer(raster, color);
    if (onOneGridStep(from.y(), to.y())) {
        // Nearly horizontal: the same rectangle turned into a vertical one.
        const double x = (from.x() + to.x()) * 0.5;
        const double halfLength = std::abs(to.x() - from.x()) * 0.5;
        const double y = from.y();
        const double halfHeight = width * halfLength;
        from = QPointF(x, y - halfHeight);
        to = QPointF(x, y + halfHeight);
        width = 1.0 / width;
    }
    if (onOneGridStep(from.x(), to.x())) {
        if (from.y() > to.y())
            std::swap(from, to);
        const double halfWidth = 0.5 * width * (to.y() - from.y());
        const double left = std::clamp(from.x() - halfWidth, double(clip.left()), double(clip.right() + 1));
        const double right = std::clamp(from.x() + halfWidth, double(clip.left()), double(clip.right() + 1));
        const double top = std::clamp(from.y(), double(clip.top()), double(clip.bottom() + 1));
        const double bottom = std::clamp(to.y(), double(clip.top()), double(clip.bottom() + 1));
        if (onOneGridStep(left, right) || onOneGridStep(top, bottom))
            return;
        const int firstColumn = int(left + 0.5);
        const int endColumn = int(right + 0.5);
        const int endRow = int(bottom + 0.5);
        for (int y = int(top + 0.5); y < endRow; ++y)
            writer.fill(firstColumn, endColumn - firstColumn, y);
        return;
    }

    if (from.y() > to.y())
        std::swap(from, to);
    SegmentEdges edges;
    bool drawn = false;
#if TMSL_RASTER_DISPATCH
    if constexpr (Avx2)
        drawn = segmentEdgesAvx2(clip, from, to, width, &edges);
    else
#endif
        drawn = segmentEdges(clip, from, to, width, &edges);
    if (!drawn)
        return;
    const int topRow = edges.topRow;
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

    int y = topRow;
    fillRows(raster, color, &y, std::min(leftRow, rightRow), &upperLeft, &upperRight, topLeftStep, topRightStep);
    if (leftRow < rightRow) {
        fillRows(raster, color, &y, rightRow, &lowerLeft, &upperRight, leftBottomStep, topRightStep);
        fillRows(raster, color, &y, bottomRow, &lowerLeft, &lowerRight, leftBottomStep, rightBottomStep);
    } else {
        fillRows(raster, color, &y, leftRow, &upperLeft, &lowerRight, topLeftStep, rightBottomStep);
        fillRows(raster, color, &y, bottomRow, &lowerLeft, &lowerRight, leftBottomStep, rightBottomStep);
    }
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
// Eight pixels a step where the processor has them; the same arithmetic as the loops below.
__attribute__((target("avx2"))) inline __m256i blendEightAvx2(__m256i destination, __m256i colors,
                                                              __m256i inverses)
{
    const __m256i redBlueMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i alphaGreen = _mm256_mullo_epi16(_mm256_srli_epi16(destination, 8), inverses);
    __m256i redBlue = _mm256_mullo_epi16(_mm256_and_si256(destination, redBlueMask), inverses);
    alphaGreen = _mm256_add_epi16(_mm256_add_epi16(alphaGreen, _mm256_srli_epi16(alphaGreen, 8)), half);
    redBlue = _mm256_add_epi16(_mm256_add_epi16(redBlue, _mm256_srli_epi16(redBlue, 8)), half);
    const __m256i product =
        _mm256_or_si256(_mm256_andnot_si256(redBlueMask, alphaGreen), _mm256_srli_epi16(redBlue, 8));
    return _mm256_add_epi32(product, colors);
}

__attribute__((target("avx2"))) void blendSpanAvx2(QRgb *pixels, int count, QRgb color, uint inverse)
{
    const __m256i colors = _mm256_set1_epi32(int(color));
    const __m256i inverses = _mm256_set1_epi16(short(inverse));
    int pixel = 0;
    for (; pixel + 8 <= count; pixel += 8) {
        auto *at = reinterpret_cast<__m256i *>(pixels + pixel);
        _mm256_storeu_si256(at, blendEightAvx2(_mm256_loadu_si256(at), colors, inverses));
    }
    if (pixel < count) {
        // The last few pixels as one masked step; the masked-off lanes are neither read nor written.
        const __m256i lanes =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count - pixel), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        auto *at = reinterpret_cast<int *>(pixels + pixel);
        _mm256_maskstore_epi32(at, lanes, blendEightAvx2(_mm256_maskload_epi32(at, lanes), colors, inverses));
    }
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

template <bool Avx2>
TMSL_RASTER_INLINE void rasterizeCurveSegments(const PlotRaster &raster, const QList<QPointF> &points, QRgb color,
                                               QList<QLineF> *crossing)
{
    const QRect &clip = raster.clip;
    const double left = clip.left();
    const double right = clip.right() + 1;
    const double top = clip.top();
    const double bottom = clip.bottom() + 1;
    const QPointF *const data = points.constData();
    for (qsizetype point = 1; point < points.size(); ++point) {
        const QPointF &from = data[point - 1];
        const QPointF &to = data[point];
        // A flat-capped segment of no length draws nothing.
        if (from == to)
            continue;
        const QLineF device(from + raster.offset, to + raster.offset);
        // The rasteriser clips a segment reaching past the clip widened by the pen, which moves
        // its corners; any end outside the clip itself is left to the painter.
        bool inside = false;
#if TMSL_RASTER_DISPATCH
        if constexpr (Avx2)
            inside = endsWithinAvx2(device, left, right, top, bottom);
        else
#endif
            inside = device.x1() >= left && device.x1() <= right && device.y1() >= top && device.y1() <= bottom
                     && device.x2() >= left && device.x2() <= right && device.y2() >= top && device.y2() <= bottom;
        // QLineF::length() without the call into the library: the same hypot of the same sides.
        const double width = inside ? kDecimatedPenWidth / std::hypot(device.dx(), device.dy()) : 0.0;
        if (!inside || !std::isfinite(width)) {
            if (crossing)
                crossing->append(QLineF(from, to));
            continue;
        }
        rasterizeSegment<Avx2>(raster, color, device.p1(), device.p2(), width);
    }
}

std::atomic<bool> curveUsesAvx2{true};

void rasterizeCurvePlain(const PlotRaster &raster, const QList<QPointF> &points, QRgb color, QList<QLineF> *crossing)
{
    rasterizeCurveSegments<false>(raster, points, color, crossing);
}

#if TMSL_RASTER_DISPATCH
__attribute__((target("avx2"))) void rasterizeCurveAvx2(const PlotRaster &raster, const QList<QPointF> &points,
                                                        QRgb color, QList<QLineF> *crossing)
{
    rasterizeCurveSegments<true>(raster, points, color, crossing);
}
#endif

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
#if TMSL_RASTER_DISPATCH
    if (blendHasAvx2 && curveUsesAvx2.load(std::memory_order_relaxed)) {
        rasterizeCurveAvx2(raster, points, color, crossing);
        return;
    }
#endif
    rasterizeCurvePlain(raster, points, color, crossing);
}

} // namespace LumoraQt::Private
