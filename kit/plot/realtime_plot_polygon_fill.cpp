// The odd-even fill of a polygon without antialiasing, written straight into the plot's picture.
// The fill under a curve of unordered data is a zigzag of a thousand edges or more that cross
// each row many times; the painter's scan converter sorts each row's crossings in a tree and
// walks it, which cost more than all the rest of such a frame's drawing. The fill here takes the
// scan converter's own rules: corners rounded to 1/64 pixel, a row taken by an edge when the
// row's centre line lies in (top, bottom] of it, the crossing x in 16.16 fixed point from the
// edge's top row on, stepped by the slope a row, and the pixel where it lands the first one
// whose parity changes. The converter clips each edge at the clip's sides, the part beyond
// becoming a vertical line on the side, and so is it done here. The parity of each row is then
// one running exclusive-or over a bit row, and the odd pixels are blended eight at a time under a
// mask (AVX2) or as one span a run.
#include "kit/plot/realtime_plot_render_p.h"
#include "kit/plot/realtime_plot_blend_p.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace LumoraQt::Private {

namespace {

// The painter rounds a device coordinate to 1/64 pixel half away from zero.
int toGridSteps(double value)
{
    const double steps = value * 64.0;
    return steps >= 0.0 ? int(steps + 0.5) : int(steps - 0.5);
}

// Far past the picture the painter clips the polygon before converting it; within these bounds
// it does not.
constexpr double kLargestCoordinate = 8192.0;
// The painter fills polygons of more points through another path.
constexpr qsizetype kMostPoints = 0xffff;

// The converter's 16.16 fixed point, kept in 64 bits.
using WideFixed = qint64;

struct GridPoint {
    int x;
    int y;
};

std::atomic<bool> unorderedFillIsWritten{true};

// The parity of a row's crossings at each of a word's 64 pixels: the running parity within the
// word, then the parity carried in from the words before, which it updates.
inline quint64 oddPixels(quint64 crossings, quint64 *carry)
{
    quint64 odd = crossings;
    odd ^= odd << 1;
    odd ^= odd << 2;
    odd ^= odd << 4;
    odd ^= odd << 8;
    odd ^= odd << 16;
    odd ^= odd << 32;
    odd ^= *carry;
    *carry = quint64(0) - (odd >> 63);
    return odd;
}

#if defined(__GNUC__) && defined(__x86_64__)
const bool oddEvenHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<bool> oddEvenAvx2Allowed{true};

// The blend of eight pixels, or the last one's result where they are the same as its.
__attribute__((target("avx2"))) inline __m256i blendEightAgain(__m256i in, __m256i colors, __m256i inverses,
                                                               __m256i *lastIn, __m256i *lastOut)
{
    const __m256i differ = _mm256_xor_si256(in, *lastIn);
    if (!_mm256_testz_si256(differ, differ)) {
        *lastIn = in;
        *lastOut = blendEightAvx2(in, colors, inverses);
    }
    return *lastOut;
}

// The pixels of a row whose parity is odd, given a word (64 pixels) at a time, blended eight at a
// time under a mask: a row of unordered data's fill holds dozens of short runs, and taking each
// as a span of its own cost more than blending it.
__attribute__((target("avx2"))) void blendOddPixelsAvx2(QRgb *pixels, const quint64 *row, int wordsPerRow,
                                                        int columns, QRgb color)
{
    const __m256i colors = _mm256_set1_epi32(int(color));
    const __m256i inverses = _mm256_set1_epi16(short(255 - qAlpha(color)));
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    // Beneath a fill lies mostly one colour (the plot area's, an earlier fill's): eight pixels the
    // same as the last eight take that result again.
    __m256i lastIn = _mm256_setzero_si256();
    __m256i lastOut = blendEightAvx2(lastIn, colors, inverses);
    quint64 carry = 0;
    for (int word = 0; word < wordsPerRow; ++word) {
        quint64 odd = oddPixels(row[word], &carry);
        if (columns - word * 64 < 64)
            odd &= ~(~quint64(0) << (columns - word * 64));
        while (odd != 0) {
            const int group = std::countr_zero(odd) / 8;
            const int byte = int((odd >> (8 * group)) & 0xff);
            odd &= ~(quint64(0xff) << (8 * group));
            QRgb *at = pixels + word * 64 + 8 * group;
            if (byte == 0xff) {
                auto *whole = reinterpret_cast<__m256i *>(at);
                const __m256i blended =
                    blendEightAgain(_mm256_loadu_si256(whole), colors, inverses, &lastIn, &lastOut);
                _mm256_storeu_si256(whole, blended);
                continue;
            }
            // The lanes left out are neither read nor written; they load as 0, so an equal load
            // still means equal pixels where it counts.
            const __m256i lanes = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(byte), laneBits), laneBits);
            auto *some = reinterpret_cast<int *>(at);
            const __m256i blended =
                blendEightAgain(_mm256_maskload_epi32(some, lanes), colors, inverses, &lastIn, &lastOut);
            _mm256_maskstore_epi32(some, lanes, blended);
        }
    }
}
#endif

} // namespace

void setOddEvenFillUsesAvx2(bool allowed)
{
#if defined(__GNUC__) && defined(__x86_64__)
    oddEvenAvx2Allowed.store(allowed, std::memory_order_relaxed);
#else
    Q_UNUSED(allowed)
#endif
}

void setUnorderedFillWritten(bool written)
{
    unorderedFillIsWritten.store(written, std::memory_order_relaxed);
}

bool unorderedFillWritten()
{
    return unorderedFillIsWritten.load(std::memory_order_relaxed);
}

bool blendOddEvenPolygon(const PlotRaster &raster, const QPointF *points, qsizetype count,
                         const QList<QRgb> &rowColors)
{
    if (!raster.bits || count > kMostPoints || raster.offset.x() != std::round(raster.offset.x())
        || raster.offset.y() != std::round(raster.offset.y()))
        return false;
    const QRect &clip = raster.clip;
    // The painter draws nothing for fewer than three corners.
    if (count < 3 || clip.isEmpty())
        return true;
    std::vector<GridPoint> corners(static_cast<size_t>(count));
    for (qsizetype index = 0; index < count; ++index) {
        const double x = points[index].x() + raster.offset.x();
        const double y = points[index].y() + raster.offset.y();
        if (!(std::abs(x) <= kLargestCoordinate && std::abs(y) <= kLargestCoordinate))
            return false;
        corners[size_t(index)] = {toGridSteps(x), toGridSteps(y)};
    }
    const int offsetX = int(raster.offset.x());
    const int offsetY = int(raster.offset.y());
    const int left = clip.left();
    const int columns = clip.width();
    const int top = clip.top();
    const int bottom = clip.bottom();
    const int wordsPerRow = (columns + 63) / 64;
    // One bit per pixel of each clip row, flipped at every crossing.
    thread_local std::vector<quint64> crossings;
    crossings.assign(size_t(bottom - top + 1) * size_t(wordsPerRow), 0);
    int firstRow = bottom + 1;
    int lastRow = top - 1;
    // Rows [from, to] of a line whose crossing starts at x and moves by step a row.
    const auto walk = [&](WideFixed x, WideFixed step, int from, int to) {
        if (from < top) {
            x += step * (top - from);
            from = top;
        }
        to = std::min(to, bottom);
        if (from > to)
            return;
        firstRow = std::min(firstRow, from);
        lastRow = std::max(lastRow, to);
        quint64 *row = crossings.data() + size_t(from - top) * size_t(wordsPerRow);
        for (int y = from; y <= to; ++y, row += wordsPerRow, x += step) {
            const WideFixed column = std::max<WideFixed>((x >> 16) - left, 0);
            if (column < columns)
                row[size_t(column) / 64] ^= quint64(1) << (size_t(column) % 64);
        }
    };
    const WideFixed leftEdge = WideFixed(left) << 16;
    const WideFixed rightEdge = WideFixed(clip.right() + 1) << 16;
    // The converter's clip of a line at one edge of the clip: the part beyond the edge becomes
    // a vertical line on it, the row where it crosses found from the slope in floating point.
    // True when nothing of the line is left.
    const auto clipAt = [&](WideFixed *x, int *lineTop, int *lineBottom, WideFixed step, WideFixed edge) {
        const bool right = edge == rightEdge;
        if (*x == edge) {
            if ((step > 0) != right)
                return false;
            walk(edge, 0, *lineTop, *lineBottom);
            return true;
        }
        const WideFixed last = *x + step * (*lineBottom - *lineTop);
        if (last == edge) {
            if ((step < 0) != right)
                return false;
            walk(edge, 0, *lineTop, *lineBottom);
            return true;
        }
        if ((last < edge) != (*x < edge)) {
            const WideFixed rows = WideFixed(double(edge - *x) / (double(step) / 65536.0));
            if ((*x < edge) != right) {
                const int height = int((rows + 1) >> 16);
                const int middle = *lineTop + height;
                walk(edge, 0, *lineTop, middle);
                if (middle == *lineBottom)
                    return true;
                *x += step * (height + 1);
                *lineTop = middle + 1;
            } else {
                const int middle = *lineTop + int(rows >> 16);
                if (middle != *lineBottom) {
                    walk(edge, 0, middle + 1, *lineBottom);
                    *lineBottom = middle;
                }
            }
            return false;
        }
        if ((*x < edge) != right) {
            walk(edge, 0, *lineTop, *lineBottom);
            return true;
        }
        return false;
    };
    for (qsizetype index = 0; index < count; ++index) {
        GridPoint from = corners[size_t(index)];
        GridPoint to = corners[size_t(index + 1 == count ? 0 : index + 1)];
        if (from.y > to.y)
            std::swap(from, to);
        int lineTop = std::max(top, (from.y + 32) >> 6);
        int lineBottom = std::min(bottom, (to.y - 32) >> 6);
        if (lineTop > lineBottom)
            continue;
        WideFixed x = 32768 + WideFixed(from.x) * 1024;
        if (to.x == from.x) {
            walk(std::clamp(x, leftEdge, rightEdge), 0, lineTop, lineBottom);
            continue;
        }
        const WideFixed step = WideFixed((to.x - from.x) / double(to.y - from.y) * 65536.0);
        x += (step * (WideFixed(lineTop) * 65536 + 32768 - WideFixed(from.y) * 1024)) >> 16;
        if (clipAt(&x, &lineTop, &lineBottom, step, leftEdge) || clipAt(&x, &lineTop, &lineBottom, step, rightEdge))
            continue;
        walk(x, step, lineTop, lineBottom);
    }
    // Rows without a colour get none, as blendRowColoredRect leaves them.
    lastRow = std::min(lastRow, int(rowColors.size()) - 1);
#if defined(__GNUC__) && defined(__x86_64__)
    if (oddEvenHasAvx2 && oddEvenAvx2Allowed.load(std::memory_order_relaxed)) {
        for (int y = firstRow; y <= lastRow; ++y) {
            const QRgb color = rowColors.at(y);
            // The span blend leaves a pixel as it is under a colour of no alpha.
            if (qAlpha(color) == 0)
                continue;
            blendOddPixelsAvx2(reinterpret_cast<QRgb *>(raster.bits + y * raster.bytesPerLine) + left,
                               crossings.data() + size_t(y - top) * size_t(wordsPerRow), wordsPerRow, columns, color);
        }
        return true;
    }
#endif
    for (int y = firstRow; y <= lastRow; ++y) {
        const quint64 *row = crossings.data() + size_t(y - top) * size_t(wordsPerRow);
        // Spans go back into the painter's coordinates for the row colours' blend.
        const int spanLeft = left - offsetX;
        const int spanRow = y - offsetY;
        const auto blend = [&](int from, int to) {
            blendRowColoredRect(raster, QRect(spanLeft + from, spanRow, to - from, 1), rowColors);
        };
        quint64 carry = 0;
        int runStart = -1;
        for (int word = 0; word < wordsPerRow; ++word) {
            const quint64 odd = oddPixels(row[word], &carry);
            // Where the parity changes within the word, runs of odd pixels start and stop.
            quint64 changes = odd ^ ((odd << 1) | (runStart >= 0 ? 1 : 0));
            while (changes) {
                const int column = word * 64 + std::countr_zero(changes);
                changes &= changes - 1;
                if (runStart < 0) {
                    runStart = column;
                } else {
                    blend(runStart, std::min(column, columns));
                    runStart = -1;
                }
            }
        }
        if (runStart >= 0 && runStart < columns)
            blend(runStart, columns);
    }
    return true;
}

} // namespace LumoraQt::Private
