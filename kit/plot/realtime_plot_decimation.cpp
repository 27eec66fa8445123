// Which stored points a curve draws when more are in view than the plot has pixel columns: per
// column the entry, the exit and both extremes for x-ordered series, so no spike is lost, and
// the largest triangles for the others.
#include "kit/plot/realtime_plot_render_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace LumoraQt::Private {

namespace {

bool decimationFinite(const QPointF &position)
{
    return std::isfinite(position.x()) && std::isfinite(position.y());
}

struct PeakBucket {
    int first = -1;
    int last = -1;
    int minimumIndex = -1;
    int maximumIndex = -1;
    double minimum = 0.0;
    double maximum = 0.0;
};

// Strict comparisons: of equal extremes the earliest point stays.
inline void peakTake(PeakBucket &bucket, int index, double y)
{
    if (bucket.first < 0) {
        bucket.first = bucket.last = bucket.minimumIndex = bucket.maximumIndex = index;
        bucket.minimum = bucket.maximum = y;
        return;
    }
    bucket.first = std::min(bucket.first, index);
    bucket.last = std::max(bucket.last, index);
    if (y < bucket.minimum) {
        bucket.minimum = y;
        bucket.minimumIndex = index;
    }
    if (y > bucket.maximum) {
        bucket.maximum = y;
        bucket.maximumIndex = index;
    }
}

// The earliest indices of the lowest and the highest y of points [begin, end), end > begin, as a
// walk from begin with strict comparisons finds them (a NaN is an extreme only as the first
// point). The values are found two points at a time, then the first point holding each; a
// column of a dense series holds a hundred points and more, and this scan is most of the
// decimation.
struct StretchExtremes {
    int lowest;
    int highest;
};

StretchExtremes stretchExtremes(const QPointF *points, int begin, int end)
{
    double low = points[begin].y();
    double high = low;
    int point = begin + 1;
#ifdef __SSE2__
    if (end - point >= 8 && !std::isnan(low)) {
        // min(y, m) is y < m ? y : m, so a NaN y leaves m as the walk does.
        __m128d low0 = _mm_set1_pd(low);
        __m128d low1 = low0;
        __m128d high0 = low0;
        __m128d high1 = low0;
        for (; point + 4 <= end; point += 4) {
            const double *base = reinterpret_cast<const double *>(points + point);
            const __m128d first = _mm_unpackhi_pd(_mm_loadu_pd(base), _mm_loadu_pd(base + 2));
            const __m128d second = _mm_unpackhi_pd(_mm_loadu_pd(base + 4), _mm_loadu_pd(base + 6));
            low0 = _mm_min_pd(first, low0);
            high0 = _mm_max_pd(first, high0);
            low1 = _mm_min_pd(second, low1);
            high1 = _mm_max_pd(second, high1);
        }
        const __m128d lows = _mm_min_pd(low0, low1);
        const __m128d highs = _mm_max_pd(high0, high1);
        low = std::min(_mm_cvtsd_f64(lows), _mm_cvtsd_f64(_mm_unpackhi_pd(lows, lows)));
        high = std::max(_mm_cvtsd_f64(highs), _mm_cvtsd_f64(_mm_unpackhi_pd(highs, highs)));
    }
#endif
    for (; point < end; ++point) {
        const double y = points[point].y();
        if (y < low)
            low = y;
        if (y > high)
            high = y;
    }
    if (std::isnan(low))
        return {begin, begin};
    // Every value the walk kept is some point's y, so both searches stop inside the stretch.
    StretchExtremes found{-1, -1};
    point = begin;
#ifdef __SSE2__
    const __m128d lowValue = _mm_set1_pd(low);
    const __m128d highValue = _mm_set1_pd(high);
    for (; point + 4 <= end; point += 4) {
        const double *base = reinterpret_cast<const double *>(points + point);
        const __m128d first = _mm_unpackhi_pd(_mm_loadu_pd(base), _mm_loadu_pd(base + 2));
        const __m128d second = _mm_unpackhi_pd(_mm_loadu_pd(base + 4), _mm_loadu_pd(base + 6));
        // Bit k stands for point + k.
        const int lows = _mm_movemask_pd(_mm_cmpeq_pd(first, lowValue))
                         | _mm_movemask_pd(_mm_cmpeq_pd(second, lowValue)) << 2;
        const int highs = _mm_movemask_pd(_mm_cmpeq_pd(first, highValue))
                          | _mm_movemask_pd(_mm_cmpeq_pd(second, highValue)) << 2;
        if (found.lowest < 0 && lows != 0)
            found.lowest = point + std::countr_zero(unsigned(lows));
        if (found.highest < 0 && highs != 0)
            found.highest = point + std::countr_zero(unsigned(highs));
        if (found.lowest >= 0 && found.highest >= 0)
            return found;
    }
#endif
    for (; point < end && (found.lowest < 0 || found.highest < 0); ++point) {
        const double y = points[point].y();
        if (found.lowest < 0 && y == low)
            found.lowest = point;
        if (found.highest < 0 && y == high)
            found.highest = point;
    }
    return found;
}

// The lowest and highest y of a column's stretch from the peak summaries, with the first point
// holding each, as stretchExtremes finds them. Stored points are finite, so no NaN takes part.
// Whole blocks of 16 and 256 slots stand for their points wherever the stretch covers them, and
// each block names the first slot holding its extremes: a column of a dense series holds a
// hundred points and more, but only the points at its two ends are read.
struct SummarisedExtremes {
    int lowest;
    int highest;
    double low;
    double high;
};

class PeakSummaryReader {
public:
    PeakSummaryReader(const QPointF *stretch, int physical, int length, const double *fine, const double *coarse)
        : m_stretch(stretch), m_begin(physical), m_end(physical + length), m_fine(fine), m_coarse(coarse)
    {
    }

    SummarisedExtremes extremes() const
    {
        double low = y(m_begin);
        double high = low;
        int lowSlot = m_begin;
        int highSlot = m_begin;
        // Strict comparisons in slot order: of equal extremes the earliest stays.
        const auto take = [&](const double *entry) {
            if (entry[0] < low) {
                low = entry[0];
                lowSlot = int(entry[2]);
            }
            if (entry[1] > high) {
                high = entry[1];
                highSlot = int(entry[3]);
            }
        };
        int slot = m_begin;
        const auto takePoints = [&](int to) {
            for (; slot < to; ++slot) {
                const double value = y(slot);
                if (value < low) {
                    low = value;
                    lowSlot = slot;
                }
                if (value > high) {
                    high = value;
                    highSlot = slot;
                }
            }
        };
        takePoints(std::min(m_end, roundUp(m_begin, kPeakFineSlots)));
        for (; slot + kPeakFineSlots <= m_end && slot % kPeakCoarseSlots != 0; slot += kPeakFineSlots)
            take(m_fine + kPeakEntrySize * (slot / kPeakFineSlots));
        for (; slot + kPeakCoarseSlots <= m_end; slot += kPeakCoarseSlots)
            take(m_coarse + kPeakEntrySize * (slot / kPeakCoarseSlots));
        for (; slot + kPeakFineSlots <= m_end; slot += kPeakFineSlots)
            take(m_fine + kPeakEntrySize * (slot / kPeakFineSlots));
        takePoints(m_end);
        return {lowSlot - m_begin, highSlot - m_begin, low, high};
    }

private:
    static int roundUp(int value, int step) { return (value + step - 1) / step * step; }
    double y(int slot) const { return m_stretch[slot - m_begin].y(); }

    const QPointF *m_stretch;
    int m_begin;
    int m_end;
    const double *m_fine;
    const double *m_coarse;
};

// One summary entry of count points (count > 0) starting at slot first.
void peakSummarise(const QPointF *points, int count, int first, double *entry)
{
    double low = points[0].y();
    double high = low;
    int lowOffset = 0;
    int highOffset = 0;
    for (int point = 1; point < count; ++point) {
        const double y = points[point].y();
        if (y < low) {
            low = y;
            lowOffset = point;
        }
        if (y > high) {
            high = y;
            highOffset = point;
        }
    }
    entry[0] = low;
    entry[1] = high;
    entry[2] = first + lowOffset;
    entry[3] = first + highOffset;
}

// PlotFrame::map with the scales divided out once: the largest-triangle walk maps every point
// in view twice, and two divisions a point were most of its time. Same arithmetic, same values.
struct FrameMapper {
    explicit FrameMapper(const PlotFrame &frame)
        : left(frame.area.left()), bottom(frame.area.top() + frame.area.height()), xMinimum(frame.xMinimum),
          yMinimum(frame.yMinimum), xScale(frame.xScale()), yScale(frame.yScale())
    {
    }
    QPointF operator()(const QPointF &point) const
    {
        return {left + (point.x() - xMinimum) * xScale, bottom - (point.y() - yMinimum) * yScale};
    }
    double left;
    double bottom;
    double xMinimum;
    double yMinimum;
    double xScale;
    double yScale;
};

#if defined(__GNUC__) && defined(__x86_64__)
const bool mapperHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The even part of mapPositions; returns how many points it mapped and clears *finite when one
// of them is not. Each position is added to *sums ([x, y]) in order: one lane pair a point, so
// both sums take the same additions in the same order as a loop over the positions.
__attribute__((target("avx2"))) int mapPositionsAvx2(const FrameMapper &map, const QPointF *points, int count,
                                                    QPointF *into, bool *finite, __m128d *sums)
{
    const __m256d minimums = _mm256_setr_pd(map.xMinimum, map.yMinimum, map.xMinimum, map.yMinimum);
    const __m256d scales = _mm256_setr_pd(map.xScale, -map.yScale, map.xScale, -map.yScale);
    const __m256d bases = _mm256_setr_pd(map.left, map.bottom, map.left, map.bottom);
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d allFinite = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m128d sum = *sums;
    int point = 0;
    for (; point + 2 <= count; point += 2) {
        const __m256d stored = _mm256_loadu_pd(reinterpret_cast<const double *>(points + point));
        const __m256d position =
            _mm256_add_pd(bases, _mm256_mul_pd(_mm256_sub_pd(stored, minimums), scales));
        _mm256_storeu_pd(reinterpret_cast<double *>(into + point), position);
        allFinite = _mm256_and_pd(allFinite, _mm256_cmp_pd(_mm256_andnot_pd(sign, position), infinity, _CMP_LT_OQ));
        sum = _mm_add_pd(sum, _mm256_castpd256_pd128(position));
        sum = _mm_add_pd(sum, _mm256_extractf128_pd(position, 1));
    }
    if (_mm256_movemask_pd(allFinite) != 0xf)
        *finite = false;
    *sums = sum;
    return point;
}

// The areas of four candidates' triangles (NaN as 0), in the lane order 0, 2, 1, 3.
__attribute__((target("avx2"))) inline __m256d triangleAreasAvx2(const QPointF *four, __m256d anchorX, __m256d anchorY,
                                                                 __m256d factorX, __m256d factorY, __m256d sign,
                                                                 __m256d zero)
{
    const double *at = reinterpret_cast<const double *>(four);
    const __m256d first = _mm256_loadu_pd(at);
    const __m256d second = _mm256_loadu_pd(at + 4);
    const __m256d xs = _mm256_unpacklo_pd(first, second);
    const __m256d ys = _mm256_unpackhi_pd(first, second);
    const __m256d product = _mm256_sub_pd(_mm256_mul_pd(factorX, _mm256_sub_pd(ys, anchorY)),
                                          _mm256_mul_pd(_mm256_sub_pd(anchorX, xs), factorY));
    const __m256d area = _mm256_andnot_pd(sign, product);
    return _mm256_and_pd(area, _mm256_cmp_pd(area, zero, _CMP_GE_OQ));
}

// The part of largestTriangleCandidate a multiple of four candidates long, four a step: each lane
// keeps the earliest largest area of its candidates, each area the same operations on the same
// doubles; of the lanes' largest, the earliest candidate is the walk's. Returns how many
// candidates it looked at, with the best so far in *best and *bestArea.
__attribute__((target("avx2"))) int largestTriangleCandidateAvx2(const QPointF *candidates, int count,
                                                                const QPointF &anchor, double acrossX,
                                                                double acrossY, int *best, double *bestArea)
{
    const int stop = count / 4 * 4;
    if (stop == 0)
        return 0;
    const __m256d anchorX = _mm256_set1_pd(anchor.x());
    const __m256d anchorY = _mm256_set1_pd(anchor.y());
    const __m256d factorX = _mm256_set1_pd(acrossX);
    const __m256d factorY = _mm256_set1_pd(acrossY);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    // Unpacking two pairs of points gives the candidates in the lane order 0, 2, 1, 3.
    const __m256d four = _mm256_set1_pd(4.0);
    const __m256d eight = _mm256_set1_pd(8.0);
    // Two sets of lanes, each over every other group of four: the comparison and blend of one
    // group waits on the group before in the same set only, so the two chains run side by side.
    __m256d areas[2] = {_mm256_set1_pd(-1.0), _mm256_set1_pd(-1.0)};
    __m256d offsets[2] = {_mm256_set1_pd(-1.0), _mm256_set1_pd(-1.0)};
    __m256d groupOffsets = _mm256_setr_pd(0.0, 2.0, 1.0, 3.0);
    int offset = 0;
    for (; offset + 8 <= stop; offset += 8) {
        const __m256d area = triangleAreasAvx2(candidates + offset, anchorX, anchorY, factorX, factorY, sign, zero);
        const __m256d next =
            triangleAreasAvx2(candidates + offset + 4, anchorX, anchorY, factorX, factorY, sign, zero);
        const __m256d larger = _mm256_cmp_pd(area, areas[0], _CMP_GT_OQ);
        const __m256d nextLarger = _mm256_cmp_pd(next, areas[1], _CMP_GT_OQ);
        areas[0] = _mm256_blendv_pd(areas[0], area, larger);
        areas[1] = _mm256_blendv_pd(areas[1], next, nextLarger);
        offsets[0] = _mm256_blendv_pd(offsets[0], groupOffsets, larger);
        offsets[1] = _mm256_blendv_pd(offsets[1], _mm256_add_pd(groupOffsets, four), nextLarger);
        groupOffsets = _mm256_add_pd(groupOffsets, eight);
    }
    if (offset < stop) {
        const __m256d area = triangleAreasAvx2(candidates + offset, anchorX, anchorY, factorX, factorY, sign, zero);
        const __m256d larger = _mm256_cmp_pd(area, areas[0], _CMP_GT_OQ);
        areas[0] = _mm256_blendv_pd(areas[0], area, larger);
        offsets[0] = _mm256_blendv_pd(offsets[0], groupOffsets, larger);
    }
    // Of the lanes' largest, the earliest candidate; a lane that took no candidate holds -1.
    alignas(32) double laneAreas[8];
    alignas(32) double laneOffsetsFound[8];
    _mm256_store_pd(laneAreas, areas[0]);
    _mm256_store_pd(laneAreas + 4, areas[1]);
    _mm256_store_pd(laneOffsetsFound, offsets[0]);
    _mm256_store_pd(laneOffsetsFound + 4, offsets[1]);
    double found = -1.0;
    double foundOffset = -1.0;
    for (int lane = 0; lane < 8; ++lane) {
        if (laneAreas[lane] > found || (laneAreas[lane] == found && laneOffsetsFound[lane] < foundOffset)) {
            found = laneAreas[lane];
            foundOffset = laneOffsetsFound[lane];
        }
    }
    *best = int(foundOffset);
    *bestArea = found;
    return stop;
}
#endif

// The candidate with the largest triangle of the anchor and the next bucket's average, as the walk
// over the candidates in order with a strict comparison finds it: the earliest of the largest.
// Areas that are NaN count as 0. -1 for no candidate.
int largestTriangleCandidate(const QPointF *candidates, int count, const QPointF &anchor, double acrossX,
                             double acrossY)
{
    int best = -1;
    double bestArea = -1.0;
    int offset = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    if (mapperHasAvx2)
        offset = largestTriangleCandidateAvx2(candidates, count, anchor, acrossX, acrossY, &best, &bestArea);
#endif
    for (; offset < count; ++offset) {
        const QPointF &position = candidates[offset];
        double area = std::abs(acrossX * (position.y() - anchor.y()) - (anchor.x() - position.x()) * acrossY);
        area = area >= 0.0 ? area : 0.0; // NaN from an average that overflowed: no preference
        if (area > bestArea) {
            best = offset;
            bestArea = area;
        }
    }
    return best;
}

// The positions of count stored points written to into, as FrameMapper maps them; whether all are
// finite. With AVX2, two points a step: y's bottom - t is bottom + (-t) and t × -yScale is -(t ×
// yScale), so every lane holds the same double; products are not fused. Each position is added
// to *sumX and *sumY in order, the sums a bucket's average takes when all its points are finite.
bool mapPositions(const FrameMapper &map, const QPointF *points, int count, QPointF *into, double *sumX,
                  double *sumY)
{
    bool finite = true;
    int point = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    if (mapperHasAvx2) {
        __m128d sums = _mm_setr_pd(*sumX, *sumY);
        point = mapPositionsAvx2(map, points, count, into, &finite, &sums);
        *sumX = _mm_cvtsd_f64(sums);
        *sumY = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
    }
#endif
    for (; point < count; ++point) {
        into[point] = map(points[point]);
        finite = finite && decimationFinite(into[point]);
        *sumX += into[point].x();
        *sumY += into[point].y();
    }
    return finite;
}

// Calls visit(logical index, point) for [from, to) run by run, so the loops read memory in order.
template <typename Visit>
void decimationForEach(const PlotPoints &points, int from, int to, Visit visit)
{
    for (const PlotPointRun &run : points.runs) {
        const int begin = std::max(from, run.first);
        const int end = std::min(to, run.first + run.count);
        for (int index = begin; index < end; ++index)
            visit(index, run.points[index - run.first]);
    }
}

} // namespace

double PlotFrame::xScale() const
{
    return area.width() / std::max(xMaximum - xMinimum, 1e-6);
}

double PlotFrame::yScale() const
{
    return area.height() / std::max(yMaximum - yMinimum, 1e-6);
}

QPointF PlotFrame::map(const QPointF &point) const
{
    return {area.left() + (point.x() - xMinimum) * xScale(),
            area.top() + area.height() - (point.y() - yMinimum) * yScale()};
}

QPointF PlotPoints::at(int logical) const
{
    const auto run = std::upper_bound(runs.cbegin(), runs.cend(), logical,
                                      [](int index, const PlotPointRun &item) { return index < item.first; });
    const PlotPointRun &found = *(run - 1);
    return found.points[logical - found.first];
}

PlotPoints plotSeriesPoints(const RealtimePlotWidget::PlotSeries &series, int capacity)
{
    PlotPoints points;
    points.count = std::max(series.count, 0);
    if (points.count == 0)
        return points;
    if (capacity > 0) {
        // A ring holds the oldest points from head to its end, then the rest from slot 0.
        const int head = series.head;
        const int firstCount = std::min(points.count, capacity - head);
        points.runs.append({series.ring.constData() + head, 0, firstCount, head});
        if (firstCount < points.count)
            points.runs.append({series.ring.constData(), firstCount, points.count - firstCount, 0});
        return points;
    }
    int first = 0;
    for (const QList<QPointF> &chunk : series.chunks) {
        const int count = std::min(int(chunk.size()), points.count - first);
        if (count <= 0)
            break;
        points.runs.append({chunk.constData(), first, count, first});
        first += count;
    }
    return points;
}

void updatePeakSummaries(RealtimePlotWidget::PlotSeries *series, int capacity)
{
    if (!series)
        return;
    constexpr int chunkSize = RealtimePlotWidget::chunkSize;
    const int count = std::max(series->count, 0);
    const int slots = capacity > 0 ? capacity : count;
    if (capacity > 0 && series->ring.size() != capacity) {
        series->peakWrites = -1;
        return;
    }
    const qsizetype fineCount = (qsizetype(slots) + kPeakFineSlots - 1) / kPeakFineSlots;
    const qsizetype coarseCount = (qsizetype(slots) + kPeakCoarseSlots - 1) / kPeakCoarseSlots;
    const qint64 written = series->writeCount - series->peakWrites;
    // Unlimited storage only grows between resets, so its summaries must cover the points
    // stored before the writes.
    const qint64 before = capacity > 0 ? slots : count - written;
    const bool whole = series->peakWrites < 0 || written < 0 || written >= count
                       || series->peakFine.size() != kPeakEntrySize * ((before + kPeakFineSlots - 1) / kPeakFineSlots)
                       || series->peakCoarse.size()
                              != kPeakEntrySize * ((before + kPeakCoarseSlots - 1) / kPeakCoarseSlots);
    series->peakFine.resize(kPeakEntrySize * fineCount);
    series->peakCoarse.resize(kPeakEntrySize * coarseCount);
    double *fine = series->peakFine.data();
    double *coarse = series->peakCoarse.data();
    const auto summariseSlots = [&](int from, int to) {
        if (from >= to)
            return;
        for (int block = from / kPeakFineSlots; block <= (to - 1) / kPeakFineSlots; ++block) {
            const int first = block * kPeakFineSlots;
            const QPointF *points = capacity > 0 ? series->ring.constData() + first
                                                 : series->chunks.at(first / chunkSize).constData() + first % chunkSize;
            peakSummarise(points, std::min(kPeakFineSlots, slots - first), first, fine + kPeakEntrySize * block);
        }
        constexpr int finePerCoarse = kPeakCoarseSlots / kPeakFineSlots;
        for (int block = from / kPeakCoarseSlots; block <= (to - 1) / kPeakCoarseSlots; ++block) {
            const qsizetype firstFine = qsizetype(block) * finePerCoarse;
            const qsizetype endFine = std::min(fineCount, firstFine + finePerCoarse);
            double *into = coarse + kPeakEntrySize * block;
            std::copy_n(fine + kPeakEntrySize * firstFine, kPeakEntrySize, into);
            for (qsizetype item = firstFine + 1; item < endFine; ++item) {
                const double *entry = fine + kPeakEntrySize * item;
                if (entry[0] < into[0]) {
                    into[0] = entry[0];
                    into[2] = entry[2];
                }
                if (entry[1] > into[1]) {
                    into[1] = entry[1];
                    into[3] = entry[3];
                }
            }
        }
    };
    if (whole) {
        summariseSlots(0, slots);
    } else if (capacity > 0) {
        // The newest points, logical [count - written, count), in at most two pieces of the ring.
        const int start = int((qint64(series->head) + count - written) % capacity);
        const qint64 end = start + written;
        summariseSlots(start, int(std::min<qint64>(end, capacity)));
        if (end > capacity)
            summariseSlots(0, int(end - capacity));
    } else {
        summariseSlots(int(count - written), count);
    }
    series->peakWrites = series->writeCount;
}

void appendUniqueIndex(QList<int> *list, int index)
{
    if (list && (list->isEmpty() || list->constLast() != index))
        list->append(index);
}

QList<int> peakDecimation(const PlotPoints &points, const PlotFrame &frame, int first, int last, int pixelWidth,
                          const PlotBlocks &blocks)
{
    QList<int> chosen;
    first = std::max(first, 0);
    last = std::min(last, points.count);
    const int count = last - first;
    if (count <= 0)
        return chosen;
    const int bucketCount = std::max(1, pixelWidth);
    QList<PeakBucket> buckets(bucketCount);
    PeakBucket *bucket = buckets.data();

    const double left = frame.area.left();
    const double right = frame.area.left() + frame.area.width();
    const double bottom = frame.area.top() + frame.area.height();
    const double xMinimum = frame.xMinimum;
    const double yMinimum = frame.yMinimum;
    const double xScale = frame.xScale();
    const double yScale = frame.yScale();
    // The column of a point, or -1 outside the area or at a position that is not finite. The
    // offset is checked to lie in [0, width] first, so truncation is floor and the int is safe.
    const auto column = [&](const QPointF &point) {
        const double x = left + (point.x() - xMinimum) * xScale;
        if (!(x >= left && x <= right))
            return -1;
        if (!std::isfinite(bottom - (point.y() - yMinimum) * yScale))
            return -1;
        return std::min(int(x - left), bucketCount - 1);
    };

    // With a positive finite scale, the column of an x-ordered point never decreases along the
    // points: each column's points are one stretch of indices, found by searching, and only their
    // y values are scanned. -1 stands for left of the area, bucketCount for right of it.
    const bool stretches = std::isfinite(left) && std::isfinite(right) && std::isfinite(xMinimum)
                           && std::isfinite(xScale) && xScale > 0.0;
    const auto xColumn = [&](const QPointF &point) {
        const double x = left + (point.x() - xMinimum) * xScale;
        if (x < left)
            return -1;
        if (x > right)
            return bucketCount;
        return std::min(int(x - left), bucketCount - 1);
    };
    const auto rowFinite = [&](double y) { return std::isfinite(bottom - (y - yMinimum) * yScale); };
    if (stretches) {
        // Shorter stretches cost less as points than as blocks and their edges.
        constexpr int kSummarisedStretch = 3 * kPeakFineSlots;
        // A column's scan takes less time than a miss: asked for one column ahead, the border
        // points still arrived late.
        constexpr int kColumnsAhead = 2;
        const bool summaries = blocks.peakFine && blocks.peakCoarse;
        for (const PlotPointRun &run : points.runs) {
            const int begin = std::max(first, run.first);
            const int end = std::min(last, run.first + run.count);
            const QPointF *base = run.points;
            const int offset = run.first;
            const auto stored = [base, offset](int logical) -> const QPointF & { return base[logical - offset]; };
            int index = begin;
            int length = 1;
            while (index < end) {
                const int target = xColumn(stored(index));
                // The first later point of another column, guessed from the last column's length
                // (points are mostly evenly spaced) and corrected step by step: the steps forward
                // pass over points of this column once, the steps back over at most the guess.
                int beyond = std::min(end, index + std::max(length, 1));
                while (beyond - 1 > index && xColumn(stored(beyond - 1)) != target)
                    --beyond;
                while (beyond < end && xColumn(stored(beyond)) == target)
                    ++beyond;
                length = beyond - index;
                // The guesses jump ahead of the memory prefetcher's stream; asking for the border
                // two columns on now hides the miss behind the scans before it.
                const qint64 reach = qint64(kColumnsAhead) * length;
                if (beyond + reach - 1 < end) {
                    const int lead = int(reach);
                    if (summaries && length >= kSummarisedStretch) {
                        // Read by blocks, a column touches only the points of the partial blocks at
                        // its two ends: the block of slots holding the guessed border is asked for,
                        // no more (a wider reach cost as much memory traffic as it saved waiting).
                        const int border = beyond + lead - 1;
                        const int within = (run.physicalFirst + (border - offset)) % kPeakFineSlots;
                        const int blockFirst = std::max(begin, border - within);
                        const int blockLast = std::min(end - 1, border - within + kPeakFineSlots - 1);
                        const QPointF *ask = base + (blockFirst - offset);
                        const QPointF *const lastAsked = base + (blockLast - offset);
                        for (; ask < lastAsked; ask += 4)
                            __builtin_prefetch(ask);
                        __builtin_prefetch(lastAsked);
                        // And the fine entries that column reads between its ends.
                        const int slot = run.physicalFirst + (beyond + lead - length - offset);
                        const double *fine = blocks.peakFine->constData();
                        const int lastEntry = kPeakEntrySize * ((slot + length - 1) / kPeakFineSlots);
                        for (int entry = kPeakEntrySize * (slot / kPeakFineSlots); entry <= lastEntry;
                             entry += 2 * kPeakEntrySize)
                            __builtin_prefetch(fine + entry);
                        // Steps of a line from an entry that starts inside one can pass over the line
                        // holding the end of the last entry.
                        __builtin_prefetch(fine + lastEntry + kPeakEntrySize - 1);
                    } else {
                        __builtin_prefetch(base + (beyond + lead - 1 - offset));
                    }
                }
                if (target >= 0 && target < bucketCount) {
                    int lowest = index;
                    int highest = index;
                    double low = 0.0;
                    double high = 0.0;
                    if (summaries && beyond - index >= kSummarisedStretch) {
                        // The values come with the slots: reading the points again would miss the
                        // cache in every column.
                        const SummarisedExtremes found =
                            PeakSummaryReader(base + (index - offset), run.physicalFirst + (index - offset),
                                              beyond - index, blocks.peakFine->constData(),
                                              blocks.peakCoarse->constData())
                                .extremes();
                        lowest += found.lowest;
                        highest += found.highest;
                        low = found.low;
                        high = found.high;
                        // The caller maps these two points next; their lines are not in the cache.
                        __builtin_prefetch(&stored(lowest));
                        __builtin_prefetch(&stored(highest));
                    } else {
                        const StretchExtremes extremes = stretchExtremes(base + (index - offset), 0, beyond - index);
                        lowest += extremes.lowest;
                        highest += extremes.highest;
                        low = stored(lowest).y();
                        high = stored(highest).y();
                    }
                    PeakBucket &into = bucket[target];
                    if (rowFinite(low) && rowFinite(high)) {
                        // The extremes bound every y of the stretch, so every row is finite.
                        peakTake(into, index, stored(index).y());
                        peakTake(into, lowest, low);
                        peakTake(into, highest, high);
                        peakTake(into, beyond - 1, stored(beyond - 1).y());
                    } else {
                        for (int point = index; point < beyond; ++point) {
                            if (rowFinite(stored(point).y()))
                                peakTake(into, point, stored(point).y());
                        }
                    }
                }
                index = beyond;
            }
        }
    } else {
        const bool useBlocks = blocks.minimumIndex && blocks.maximumIndex && count > 32 * bucketCount;
        constexpr int blockSize = RealtimePlotWidget::yRangeBlockSize;
        for (const PlotPointRun &run : points.runs) {
            const int begin = std::max(first, run.first);
            const int end = std::min(last, run.first + run.count);
            // Indexed by logical index relative to the run's first point.
            const auto stored = [&run](int index) -> const QPointF & { return run.points[index - run.first]; };
            int index = begin;
            while (index < end) {
                // Inside one run physical order is logical order, so a whole block can stand in for
                // its 256 points when they all fall into one column.
                const int physical = run.physicalFirst + (index - run.first);
                if (useBlocks && physical % blockSize == 0 && index + blockSize - 1 < end) {
                    const int block = physical / blockSize;
                    const int lowest = block < blocks.minimumIndex->size() ? blocks.minimumIndex->at(block) : -1;
                    const int highest = block < blocks.maximumIndex->size() ? blocks.maximumIndex->at(block) : -1;
                    const int target = column(stored(index));
                    if (target >= 0 && lowest >= physical && lowest < physical + blockSize && highest >= physical
                        && highest < physical + blockSize && column(stored(index + blockSize - 1)) == target) {
                        const int lowestIndex = index + (lowest - physical);
                        const int highestIndex = index + (highest - physical);
                        // The extremes bound every y of the block, so their rows being finite means
                        // every row is.
                        if (column(stored(lowestIndex)) == target && column(stored(highestIndex)) == target) {
                            PeakBucket &into = bucket[target];
                            peakTake(into, index, stored(index).y());
                            peakTake(into, lowestIndex, stored(lowestIndex).y());
                            peakTake(into, highestIndex, stored(highestIndex).y());
                            peakTake(into, index + blockSize - 1, stored(index + blockSize - 1).y());
                            index += blockSize;
                            continue;
                        }
                    }
                }
                const QPointF &point = stored(index);
                const int target = column(point);
                if (target >= 0)
                    peakTake(bucket[target], index, point.y());
                ++index;
            }
        }
    }

    // Written into room for every index a column and the two ends may give, then cut to what was
    // written: an append an index cost as much as choosing it.
    chosen.resize(4 * qsizetype(bucketCount) + 2);
    int *written = chosen.data();
    int lastEmitted = -1;
    const auto emitIndex = [&](int index) {
        if (index >= first && index < last && index > lastEmitted) {
            *written++ = index;
            lastEmitted = index;
        }
    };
    if (decimationFinite(frame.map(points.at(first))))
        emitIndex(first);
    for (const PeakBucket &item : std::as_const(buckets)) {
        if (item.first < 0)
            continue;
        emitIndex(item.first);
        emitIndex(std::min(item.minimumIndex, item.maximumIndex));
        emitIndex(std::max(item.minimumIndex, item.maximumIndex));
        emitIndex(item.last);
    }
    if (decimationFinite(frame.map(points.at(last - 1))))
        emitIndex(last - 1);
    chosen.resize(written - chosen.constData());
    return chosen;
}

QList<int> largestTriangleDecimation(const PlotPoints &points, const PlotFrame &frame, int first, int last,
                                     int pixelWidth)
{
    QList<int> chosen;
    first = std::max(first, 0);
    last = std::min(last, points.count);
    const int count = last - first;
    if (count <= 0)
        return chosen;
    const FrameMapper map(frame);
    const int width = std::max(1, pixelWidth);
    const qint64 target = count < 2 * qint64(width) ? count : std::max<qint64>(3, 2 * qint64(width));
    if (target <= 2 || count <= 2) {
        decimationForEach(points, first, last, [&](int index, const QPointF &point) {
            if (decimationFinite(map(point)))
                chosen.append(index);
        });
        return chosen;
    }
    chosen.reserve(target);
    const double step = double(count - 2) / double(target - 2);
    // Bucket bounds are at most count, so the doubles convert to int safely.
    const auto bound = [&](qint64 bucket) { return first + 1 + int(std::floor(double(bucket) * step)); };

    QPointF anchor = map(points.at(first));
    if (decimationFinite(anchor))
        chosen.append(first);
    // The next bucket of one step is the current bucket of the step after: its widget positions,
    // mapped for the average, are kept for the choice instead of being mapped again. A bucket
    // whose positions are all finite (nearly always) takes loops without a check per point; the
    // sums and areas are the same operations in the same order either way.
    struct MappedBucket {
        std::vector<QPointF> positions;
        bool allFinite = true;
        // The positions summed in order while mapping them; the average's when all are finite.
        double sumX = 0.0;
        double sumY = 0.0;
    };
    MappedBucket upcoming;
    MappedBucket held;
    int heldStart = -1;
    int heldEnd = -1;
    // The buckets come in rising order: the runs before the last bucket's are not looked at again.
    qsizetype firstRun = 0;
    const auto mapRange = [&](int start, int end, MappedBucket *bucket) {
        bucket->positions.resize(size_t(end - start));
        QPointF *into = bucket->positions.data();
        bool finite = true;
        double sumX = 0.0;
        double sumY = 0.0;
        if (firstRun >= points.runs.size() || start < points.runs.at(firstRun).first)
            firstRun = 0;
        while (firstRun + 1 < points.runs.size() && points.runs.at(firstRun + 1).first <= start)
            ++firstRun;
        for (qsizetype index = firstRun; index < points.runs.size() && points.runs.at(index).first < end; ++index) {
            const PlotPointRun &run = points.runs.at(index);
            const int begin = std::max(start, run.first);
            const int stop = std::min(end, run.first + run.count);
            if (begin < stop
                && !mapPositions(map, run.points + (begin - run.first), stop - begin, into + (begin - start), &sumX,
                                 &sumY))
                finite = false;
        }
        bucket->allFinite = finite;
        bucket->sumX = sumX;
        bucket->sumY = sumY;
    };
    for (qint64 bucket = 0; bucket <= target - 3; ++bucket) {
        const int nextStart = std::clamp(bound(bucket + 1), first + 1, last - 1);
        const int nextEnd = std::max(std::min(bound(bucket + 2), last), nextStart + 1);
        mapRange(nextStart, nextEnd, &upcoming);
        double sumX = 0.0;
        double sumY = 0.0;
        int finiteCount = 0;
        if (upcoming.allFinite) {
            sumX = upcoming.sumX;
            sumY = upcoming.sumY;
            finiteCount = int(upcoming.positions.size());
        } else {
            for (const QPointF &position : upcoming.positions) {
                if (decimationFinite(position)) {
                    sumX += position.x();
                    sumY += position.y();
                    ++finiteCount;
                }
            }
        }
        const double averageX = finiteCount > 0 ? sumX / finiteCount : anchor.x();
        const double averageY = finiteCount > 0 ? sumY / finiteCount : anchor.y();

        const int currentStart = std::max(first + 1, std::min(last - 1, bound(bucket)));
        const int currentEnd = std::max(std::min(bound(bucket + 1), last), currentStart + 1);
        if (currentStart != heldStart || currentEnd != heldEnd)
            mapRange(currentStart, currentEnd, &held);
        const bool anchorFinite = decimationFinite(anchor);
        const std::vector<QPointF> &candidates = held.positions;
        int best = -1;
        double bestArea = -1.0;
        if (held.allFinite && anchorFinite) {
            best = largestTriangleCandidate(candidates.data(), int(candidates.size()), anchor,
                                            anchor.x() - averageX, averageY - anchor.y());
        } else {
            for (size_t offset = 0; offset < candidates.size(); ++offset) {
                const QPointF &position = candidates[offset];
                if (!decimationFinite(position))
                    continue;
                double area = anchorFinite ? std::abs((anchor.x() - averageX) * (position.y() - anchor.y())
                                                      - (anchor.x() - position.x()) * (averageY - anchor.y()))
                                           : 0.0;
                if (!(area >= 0.0))
                    area = 0.0;
                if (area > bestArea) {
                    best = int(offset);
                    bestArea = area;
                }
            }
        }
        if (best >= 0) {
            appendUniqueIndex(&chosen, currentStart + best);
            anchor = candidates[size_t(best)];
        }
        std::swap(held, upcoming);
        heldStart = nextStart;
        heldEnd = nextEnd;
    }
    if (decimationFinite(map(points.at(last - 1))))
        appendUniqueIndex(&chosen, last - 1);
    return chosen;
}

} // namespace LumoraQt::Private
