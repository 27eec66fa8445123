/*
 * Keeps the points of several plot series and an index of their lowest and highest y, and
 * announces changes through repaints and signals. With a capacity above zero each series is a
 * fixed ring whose head is the oldest point once full; with capacity zero it grows in fixed-size
 * chunks. Public append and replace calls make sure the target series exists, write points through
 * one internal path (or a faster batch path for full rings), then mark the render cache stale,
 * schedule an update and emit. Every write must keep count, head, the tally of x descents and the
 * block extremes in agreement, because range queries read whole blocks from the index instead of
 * the points.
 */
#include "kit/realtime_plot_widget.h"

#include "kit/color.h"
#include "kit/theme.h"

#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace LumoraQt {

namespace {

// Inverted bounds for a block without points: the smallest bound is huge and the largest hugely
// negative, so merging an empty block into a range by min and max changes nothing.
constexpr double plotEmptyBlockMinimum = std::numeric_limits<double>::max();
constexpr double plotEmptyBlockMaximum = -std::numeric_limits<double>::max();

bool plotBlankName(const QString &name)
{
    return name.trimmed().isEmpty();
}

QString plotDefaultSeriesName(qsizetype number)
{
    return QStringLiteral("Series %1").arg(number);
}

// The lowest and the highest y of a stretch of slots and the first slot holding each, as a forward
// walk with strict comparisons finds them; index -1 for an empty stretch.
struct PlotSlotExtremes {
    // Index -1 marks the empty state, and the values mean nothing until a slot has been taken.
    double minimum = 0.0;
    int minimumIndex = -1;
    double maximum = 0.0;
    int maximumIndex = -1;

    // Slots must come in ascending order: equal values keep the slot already held, which is the
    // first one only if the walk goes forward.
    void take(int slot, double y)
    {
        if (minimumIndex < 0) {
            *this = {y, slot, y, slot};
            return;
        }
        if (y < minimum) {
            minimum = y;
            minimumIndex = slot;
        }
        if (y > maximum) {
            maximum = y;
            maximumIndex = slot;
        }
    }
    // A stretch lying after this one.
    void takeLater(const PlotSlotExtremes &later)
    {
        // Both guards treat an empty stretch as neutral, so the caller can merge stretches without
        // checking which of them hold anything.
        if (later.minimumIndex < 0)
            return;
        if (minimumIndex < 0) {
            *this = later;
            return;
        }
        if (later.minimum < minimum) {
            minimum = later.minimum;
            minimumIndex = later.minimumIndex;
        }
        if (later.maximum > maximum) {
            maximum = later.maximum;
            maximumIndex = later.maximumIndex;
        }
    }
};

// Values written over the oldest points of a full ring at the series' next x, with every block
// entry left exactly as writing them one by one leaves it: the same checks after every write, and
// where a write dropped its block's extreme, the block's rescan. A rescan reads the block as the
// write left it: the slots of the block before this visit's writes, the values written so far
// and the older slots after them. The first two are summed up once a visit, the last as extremes
// of every tail, so a rescan costs a few comparisons instead of 256 reads; a ramp drops its
// block's extreme at every write. Returns how many values were stored.
int overwriteFullRing(RealtimePlotWidget::PlotSeries &series, int capacity, const qreal *values, qsizetype count)
{
    // The caller guarantees a full ring of at least two slots and a block index covering all of
    // it. The raw pointers stay usable because nothing here resizes the lists.
    constexpr int blockSize = RealtimePlotWidget::yRangeBlockSize;
    QPointF *const ring = series.ring.data();
    double *const blockMinimum = series.blockMinimum.data();
    double *const blockMaximum = series.blockMaximum.data();
    int *const blockMinimumIndex = series.blockMinimumIndex.data();
    int *const blockMaximumIndex = series.blockMaximumIndex.data();
    // Extremes of slots [slot, blockEnd) at tails[slot - blockFirst].
    PlotSlotExtremes tails[blockSize];
    int stored = 0;
    qsizetype next = 0;
    // Each pass handles the writes that fall into one block. With capacity 1000 and head 300 the
    // pass covers slots 300 to 511 of block 1, the next one starts at 512, and the last block ends
    // at 1000 rather than 1024.
    while (next < count) {
        const int visitFirst = series.head;
        const int block = visitFirst / blockSize;
        const int blockFirst = block * blockSize;
        const int blockEnd = std::min(capacity, blockFirst + blockSize);
        // The block's entry is held in locals during the visit and stored back once after the last
        // write to it.
        double minimum = blockMinimum[block];
        double maximum = blockMaximum[block];
        int minimumIndex = blockMinimumIndex[block];
        int maximumIndex = blockMaximumIndex[block];
        PlotSlotExtremes before;
        bool beforeKnown = false;
        PlotSlotExtremes written;
        int tailsFrom = blockEnd;
        int slot = visitFirst;
        while (next < count && slot < blockEnd) {
            const double x = series.nextX;
            const double y = values[next++];
            // A refused value uses up neither a slot nor an x, so the next good value takes both.
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            // As appendPointInternal: the pair with the newest point gained, the oldest pair lost.
            const int newest = slot == 0 ? capacity - 1 : slot - 1;
            if (x < ring[newest].x())
                ++series.descentCount;
            const int second = slot + 1 == capacity ? 0 : slot + 1;
            // This comparison needs the old point, so it must run before the slot is overwritten.
            if (ring[second].x() < ring[slot].x())
                --series.descentCount;
            const double oldY = ring[slot].y();
            ring[slot] = QPointF(x, y);
            series.head = second;
            series.nextX += 1.0;
            ++series.writeCount;
            ++stored;
            written.take(slot, y);
            // qFuzzyCompare is relative and useless around zero, hence the shift by 1. A match
            // that is too generous costs only a rescan, while a missed one would leave a stale
            // extreme in the index.
            const bool heldExtreme = slot == minimumIndex || slot == maximumIndex
                                     || qFuzzyCompare(oldY + 1.0, minimum + 1.0)
                                     || qFuzzyCompare(oldY + 1.0, maximum + 1.0);
            if (heldExtreme) {
                // Slots before the visit's first write are not touched during the visit, so they
                // are read once, at the first rescan that needs them.
                if (!beforeKnown) {
                    for (int earlier = blockFirst; earlier < visitFirst; ++earlier)
                        before.take(earlier, ring[earlier].y());
                    beforeKnown = true;
                }
                // The tails not yet summed up still hold the older points.
                for (int later = tailsFrom - 1; later > slot; --later) {
                    const double laterY = ring[later].y();
                    PlotSlotExtremes &tail = tails[later - blockFirst];
                    if (later + 1 == blockEnd) {
                        tail = {laterY, later, laterY, later};
                        continue;
                    }
                    tail = tails[later + 1 - blockFirst];
                    // Of equal values the earlier slot is the one a forward walk keeps.
                    if (laterY <= tail.minimum) {
                        tail.minimum = laterY;
                        tail.minimumIndex = later;
                    }
                    if (laterY >= tail.maximum) {
                        tail.maximum = laterY;
                        tail.maximumIndex = later;
                    }
                }
                tailsFrom = std::min(tailsFrom, slot + 1);
                // Merged in slot order, so that on equal values the earliest slot wins, just as in
                // a plain walk of the block.
                PlotSlotExtremes all = before;
                all.takeLater(written);
                if (slot + 1 < blockEnd)
                    all.takeLater(tails[slot + 1 - blockFirst]);
                minimum = all.minimum;
                maximum = all.maximum;
                minimumIndex = all.minimumIndex;
                maximumIndex = all.maximumIndex;
            } else {
                // The dropped value was not an extreme, so the new value can only widen the block.
                if (minimumIndex == -1 || y < minimum) {
                    minimum = y;
                    minimumIndex = slot;
                }
                if (maximumIndex == -1 || y > maximum) {
                    maximum = y;
                    maximumIndex = slot;
                }
            }
            ++slot;
        }
        blockMinimum[block] = minimum;
        blockMaximum[block] = maximum;
        blockMinimumIndex[block] = minimumIndex;
        blockMaximumIndex[block] = maximumIndex;
    }
    return stored;
}

} // namespace

RealtimePlotWidget::RealtimePlotWidget(QWidget *parent)
    : QWidget(parent)
{
    // Single-shot: each start gives at most one flush. The precise type avoids the coarse timer's
    // drift of several percent.
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setTimerType(Qt::PreciseTimer);
    connect(m_redrawTimer, &QTimer::timeout, this, &RealtimePlotWidget::flushScheduledDataUpdate);

    // A new widget starts with one series, so the calls without a series index have a target at
    // once.
    addSeries(QStringLiteral("Series 1"), QColor());

    // Without tracking, move events arrive only while a button is held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);

    // Every colour is computed from the theme at paint time, so a repaint is all a change needs.
    ThemeManager *theme = ThemeManager::instance();
    connect(theme, &ThemeManager::effectiveThemeChanged, this, qOverload<>(&QWidget::update));
    connect(theme, &ThemeManager::accentColorChanged, this, qOverload<>(&QWidget::update));
}

RealtimePlotWidget::~RealtimePlotWidget() = default;

QSize RealtimePlotWidget::sizeHint() const
{
    return {640, 320};
}

QSize RealtimePlotWidget::minimumSizeHint() const
{
    return {220, 140};
}

// ---- Readers ----

bool RealtimePlotWidget::hasSeries(int seriesIndex) const
{
    return seriesIndex >= 0 && seriesIndex < m_series.size();
}

int RealtimePlotWidget::seriesCount() const
{
    return int(m_series.size());
}

QString RealtimePlotWidget::seriesName(int seriesIndex) const
{
    return hasSeries(seriesIndex) ? m_series.at(seriesIndex).name : QString();
}

QColor RealtimePlotWidget::seriesColor(int seriesIndex) const
{
    return hasSeries(seriesIndex) ? effectiveSeriesColor(seriesIndex) : QColor();
}

QColor RealtimePlotWidget::curveColor() const
{
    return effectiveSeriesColor(0);
}

QColor RealtimePlotWidget::effectiveSeriesColor(int seriesIndex) const
{
    // A valid stored colour wins. Otherwise the colours repeat every six series: index 7 looks
    // like index 1, and indexes 0 and 6 follow the theme. An invalid colour therefore means
    // automatic, not invisible.
    if (hasSeries(seriesIndex) && m_series.at(seriesIndex).color.isValid())
        return m_series.at(seriesIndex).color;
    switch (seriesIndex < 0 ? 0 : seriesIndex % 6) {
    case 1: return QColor(0x16, 0xa3, 0x4a);
    case 2: return QColor(0xf5, 0x9e, 0x0b);
    case 3: return QColor(0xef, 0x44, 0x44);
    case 4: return QColor(0x8b, 0x5c, 0xf6);
    case 5: return QColor(0x0e, 0xa5, 0xe9);
    default: return themeColor();
    }
}

bool RealtimePlotWidget::isSeriesVisible(int seriesIndex) const
{
    return hasSeries(seriesIndex) && m_series.at(seriesIndex).visible;
}

// Returns a copy in logical order, oldest first, whatever the storage layout; an unknown series
// gives an empty list.
QList<QPointF> RealtimePlotWidget::points(int seriesIndex) const
{
    if (!hasSeries(seriesIndex))
        return {};
    const PlotSeries &series = m_series.at(seriesIndex);
    QList<QPointF> result;
    result.reserve(series.count);
    if (m_capacity > 0) {
        // At most two pieces: from the head to the end of the ring, then from its start.
        const qsizetype firstPiece = std::min<qsizetype>(series.count, m_capacity - series.head);
        const QPointF *ring = series.ring.constData();
        std::copy(ring + series.head, ring + series.head + firstPiece, std::back_inserter(result));
        std::copy(ring, ring + (series.count - firstPiece), std::back_inserter(result));
    } else {
        for (const QList<QPointF> &chunk : series.chunks)
            result.append(chunk);
    }
    return result;
}

QList<QPointF> RealtimePlotWidget::points() const
{
    return points(0);
}

int RealtimePlotWidget::capacity() const
{
    return m_capacity;
}

// The count of the fullest series, hidden ones included, not the sum over all of them.
int RealtimePlotWidget::sampleCount() const
{
    int largest = 0;
    for (const PlotSeries &series : m_series)
        largest = std::max(largest, series.count);
    return largest;
}

int RealtimePlotWidget::refreshRate() const { return m_refreshRate; }
int RealtimePlotWidget::maximumVisiblePoints() const { return m_maximumVisiblePoints; }
double RealtimePlotWidget::visibleSpan() const { return m_visibleSpan; }
double RealtimePlotWidget::xMinimum() const { return m_xMinimum; }
double RealtimePlotWidget::xMaximum() const { return m_xMaximum; }
double RealtimePlotWidget::yMinimum() const { return m_yMinimum; }
double RealtimePlotWidget::yMaximum() const { return m_yMaximum; }
bool RealtimePlotWidget::autoScroll() const { return m_autoScroll; }
bool RealtimePlotWidget::autoYRange() const { return m_autoYRange; }
bool RealtimePlotWidget::isGridVisible() const { return m_gridVisible; }
bool RealtimePlotWidget::isFillVisible() const { return m_fillVisible; }
bool RealtimePlotWidget::arePointsVisible() const { return m_pointsVisible; }
bool RealtimePlotWidget::isCrosshairVisible() const { return m_crosshairVisible; }
bool RealtimePlotWidget::isLegendVisible() const { return m_legendVisible; }
bool RealtimePlotWidget::areValueTagsVisible() const { return m_valueTagsVisible; }

int RealtimePlotWidget::refreshInterval() const
{
    // Rounds to whole milliseconds: 60 per second gives 17 and 144 gives 7. A rate below 1 counts
    // as 1, and very high rates stop at 1 ms instead of rounding down to 0.
    return std::max(1, int(1000.0 / std::max(1, m_refreshRate) + 0.5));
}

void RealtimePlotWidget::setXAxisValueFormatter(std::function<QString(double)> formatter)
{
    m_xAxisFormatter = std::move(formatter);
    update();
}

void RealtimePlotWidget::setCrosshairXValueFormatter(std::function<QString(double)> formatter)
{
    m_crosshairXFormatter = std::move(formatter);
    update();
}

QString RealtimePlotWidget::crosshairXText(double x) const
{
    return m_crosshairXFormatter ? m_crosshairXFormatter(x) : QString::number(x, 'g', 6);
}

// Logical index 0 is the oldest point. With capacity 5 and head 3, logical 3 lies in slot 1.
// Neither index is checked here, so callers must pass an existing series and a logical index below
// its count. The sum is widened because head plus index can exceed an int.
QPointF RealtimePlotWidget::pointAt(int seriesIndex, int logicalIndex) const
{
    const PlotSeries &series = m_series.at(seriesIndex);
    if (m_capacity > 0)
        return series.ring.at((qint64(logicalIndex) + series.head) % m_capacity);
    return storedPointAt(series, logicalIndex);
}

QPointF RealtimePlotWidget::storedPointAt(const PlotSeries &series, int physicalIndex) const
{
    if (m_capacity > 0)
        return series.ring.at(physicalIndex);
    // The division works only while every chunk except the last is exactly full, which
    // appendUnlimitedPoint ensures.
    return series.chunks.at(physicalIndex / chunkSize).at(physicalIndex % chunkSize);
}

// ---- Storage ----

int RealtimePlotWidget::physicalSlotCount(const PlotSeries &series) const
{
    // A ring reports all its slots even when partly filled, so a slot below this number may still
    // hold no point; isPhysicalIndexValid tells the two apart.
    return m_capacity > 0 ? m_capacity : series.count;
}

bool RealtimePlotWidget::appendPointInternal(int seriesIndex, double x, double y, bool markDirty)
{
    // NaN and infinities are kept out of storage because the index relies on ordinary comparisons:
    // the searches in rebuildYRangeBlock would run past the block's end on a NaN.
    if (!hasSeries(seriesIndex) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    PlotSeries &series = m_series[seriesIndex];
    // The count is an int: unlimited storage stops short of overflowing it (tens of gigabytes).
    if (m_capacity == 0 && series.count == std::numeric_limits<int>::max())
        return false;
    // Ring positions advance by one and wrap with a comparison: a division per point would cost
    // more than the rest of the write.
    const auto ringSlot = [this](qint64 slot) { return int(slot >= m_capacity ? slot - m_capacity : slot); };
    // descentCount tallies neighbouring pairs whose x goes down. For x values 1, 3, 2, 4 it is 1.
    // Keeping a tally rather than a flag lets a ring become ordered again once the offending pair
    // has been dropped, without a scan.
    if (series.count > 0) {
        const double newestX = m_capacity > 0 ? series.ring.at(ringSlot(qint64(series.head) + series.count - 1)).x()
                                              : storedPointAt(series, series.count - 1).x();
        if (x < newestX)
            ++series.descentCount;
    }

    const QPointF point(x, y);
    int physicalIndex = 0;
    bool overwrote = false;
    double oldY = 0.0;
    if (m_capacity > 0 && series.count < m_capacity) {
        physicalIndex = ringSlot(qint64(series.head) + series.count);
        series.ring[physicalIndex] = point;
        ++series.count;
    } else if (m_capacity > 0) {
        // The oldest point is dropped, and with it its pair with the next one.
        physicalIndex = series.head;
        const int second = ringSlot(qint64(physicalIndex) + 1);
        if (series.count > 1 && series.ring.at(second).x() < series.ring.at(physicalIndex).x())
            --series.descentCount;
        // The old y must be read before the slot is overwritten; the index needs it to tell
        // whether an extreme was lost.
        oldY = series.ring.at(physicalIndex).y();
        overwrote = true;
        series.ring[physicalIndex] = point;
        // In a full ring the slot after the newest point is the oldest one, so the head moves on
        // by one with each overwrite and count stays at capacity.
        series.head = second;
    } else {
        physicalIndex = appendUnlimitedPoint(series, point);
        ++series.count;
    }
    series.xOrdered = series.descentCount == 0;
    ++series.writeCount;
    // Must follow both the store and the count change: the update reads the new y back from
    // storage, and in unlimited mode an index not yet covered by count would be turned away.
    updateYRangeBlockAfterWrite(series, physicalIndex, overwrote, oldY);
    if (markDirty)
        markSeriesRenderCacheDirty(&series);
    return true;
}

int RealtimePlotWidget::appendUnlimitedPoint(PlotSeries &series, const QPointF &point)
{
    // Chunks never grow past their reservation, so appending never copies stored points.
    if (series.chunks.isEmpty() || series.chunks.constLast().size() >= chunkSize) {
        series.chunks.append(QList<QPointF>());
        series.chunks.last().reserve(chunkSize);
    }
    series.chunks.last().append(point);
    // The count before the caller raises it is the index of the point just added.
    return series.count;
}

void RealtimePlotWidget::reserveUnlimitedStorage(PlotSeries &series, qsizetype pointCount)
{
    if (pointCount > 0)
        series.chunks.reserve((pointCount + chunkSize - 1) / chunkSize);
}

void RealtimePlotWidget::clearStorage(PlotSeries &series)
{
    // Fresh lists rather than clear(): the old storage is released (or stays with a copy).
    series.ring = QList<QPointF>();
    series.chunks = QList<QList<QPointF>>();
    series.peakWrites = -1;
}

void RealtimePlotWidget::resetStorage(PlotSeries &series, qsizetype reserveCount)
{
    // nextX is left alone, so each caller decides where numbering goes on: clear and setSamples
    // set it, setCapacity keeps it.
    clearStorage(series);
    if (m_capacity > 0)
        series.ring.resize(m_capacity);
    else
        reserveUnlimitedStorage(series, reserveCount);
    // The count must be zero before the blocks are sized, since for unlimited storage the number
    // of blocks follows from it.
    series.head = 0;
    series.count = 0;
    series.xOrdered = true;
    series.descentCount = 0;
    resizeYRangeBlocks(series);
}

void RealtimePlotWidget::markSeriesRenderCacheDirty(PlotSeries *series)
{
    if (!series)
        return;
    // The revision changes with each call, and the cached index range is set to -1 so that it
    // matches no real range.
    ++series->dataRevision;
    series->cachedFirstIndex = -1;
    series->cachedLastIndex = -1;
    series->renderPoints.clear();
    series->fillPolygon.clear();
}

// ---- Y-range block index ----

bool RealtimePlotWidget::isPhysicalIndexValid(const PlotSeries &series, int physicalIndex) const
{
    const int slots = physicalSlotCount(series);
    if (physicalIndex < 0 || physicalIndex >= slots || series.count <= 0)
        return false;
    if (m_capacity == 0)
        return physicalIndex < series.count;
    if (series.count >= m_capacity)
        return true;
    // For a partly filled ring whose points wrap: capacity 10, head 7 and count 5 give end 2, so
    // slots 7 to 9 and 0 to 1 are valid.
    const int end = int((qint64(series.head) + series.count) % m_capacity);
    if (series.head < end)
        return physicalIndex >= series.head && physicalIndex < end;
    return physicalIndex >= series.head || physicalIndex < end;
}

void RealtimePlotWidget::resizeYRangeBlocks(PlotSeries &series)
{
    const qint64 slots = physicalSlotCount(series);
    // Rounded up with at least one block: 1000 slots in blocks of 256 give 4, the last one
    // partial. All four lists have to keep the same length.
    const qsizetype blocks = slots <= yRangeBlockSize ? 1 : qsizetype((slots + yRangeBlockSize - 1) / yRangeBlockSize);
    series.blockMinimum = QList<double>(blocks, plotEmptyBlockMinimum);
    series.blockMaximum = QList<double>(blocks, plotEmptyBlockMaximum);
    series.blockMinimumIndex = QList<int>(blocks, -1);
    series.blockMaximumIndex = QList<int>(blocks, -1);
}

void RealtimePlotWidget::ensureYRangeBlockCount(PlotSeries &series, int block)
{
    // Grows the lists but does not shrink them; new blocks start empty. Unlimited storage gains
    // its blocks this way as points arrive.
    if (block < 0 || block < series.blockMinimum.size())
        return;
    series.blockMinimum.resize(block + 1, plotEmptyBlockMinimum);
    series.blockMaximum.resize(block + 1, plotEmptyBlockMaximum);
    series.blockMinimumIndex.resize(block + 1, -1);
    series.blockMaximumIndex.resize(block + 1, -1);
}

// Recomputes one block's entry from the stored points, giving the same first-slot result for equal
// values as the incremental update does.
void RealtimePlotWidget::rebuildYRangeBlock(PlotSeries &series, int block) const
{
    if (block < 0 || block >= series.blockMinimum.size())
        return;
    const qint64 first = qint64(block) * yRangeBlockSize;
    const qint64 end = std::min<qint64>(physicalSlotCount(series), first + yRangeBlockSize);
    double minimum = plotEmptyBlockMinimum;
    double maximum = plotEmptyBlockMaximum;
    int minimumIndex = -1;
    int maximumIndex = -1;
    const auto take = [&](int index, double y) {
        if (y < minimum) {
            minimum = y;
            minimumIndex = index;
        }
        if (y > maximum) {
            maximum = y;
            maximumIndex = index;
        }
    };
    // With every slot filled, the values can be read straight through a pointer. A partly filled
    // ring goes slot by slot, because its unused slots hold default points whose zero would spoil
    // the range.
    const bool everySlotStored = m_capacity == 0 || series.count >= m_capacity;
    if (first < end && everySlotStored) {
        // A block never straddles two chunks (4096 is a multiple of 256), so one pointer walks it.
        const QPointF *slots = m_capacity > 0 ? series.ring.constData() + first
                                              : series.chunks.at(first / chunkSize).constData() + first % chunkSize;
        // Values first, in a loop without stores the compiler can vectorise, then the lowest
        // index holding each: two short passes beat one pass with two data-dependent branches.
        const qint64 size = end - first;
        double low = slots[0].y();
        double high = low;
        for (qint64 offset = 1; offset < size; ++offset) {
            const double y = slots[offset].y();
            low = y < low ? y : low;
            high = y > high ? y : high;
        }
        qint64 offset = 0;
        // Needs no bound check: low was read from this same block and no stored value is NaN, so a
        // match comes before the end. The search for high rests on the same fact.
        while (slots[offset].y() != low)
            ++offset;
        minimumIndex = int(first + offset);
        offset = 0;
        while (slots[offset].y() != high)
            ++offset;
        maximumIndex = int(first + offset);
        minimum = low;
        maximum = high;
    } else {
        for (qint64 index = first; index < end; ++index) {
            if (isPhysicalIndexValid(series, int(index)))
                take(int(index), storedPointAt(series, int(index)).y());
        }
    }
    series.blockMinimum[block] = minimum;
    series.blockMaximum[block] = maximum;
    series.blockMinimumIndex[block] = minimumIndex;
    series.blockMaximumIndex[block] = maximumIndex;
}

void RealtimePlotWidget::updateYRangeBlockAfterWrite(PlotSeries &series, int physicalIndex, bool overwrote, double oldY)
{
    if (physicalIndex < 0 || physicalIndex >= physicalSlotCount(series))
        return;
    const int block = physicalIndex / yRangeBlockSize;
    ensureYRangeBlockCount(series, block);
    const double y = storedPointAt(series, physicalIndex).y();
    // A write into an unused slot can only widen the block, so the rescan is considered just for
    // overwritten points.
    if (overwrote) {
        // The dropped value may have been the block's extreme; only a rescan can tell the next one.
        const bool heldExtreme = physicalIndex == series.blockMinimumIndex.at(block)
                                 || physicalIndex == series.blockMaximumIndex.at(block)
                                 || qFuzzyCompare(oldY + 1.0, series.blockMinimum.at(block) + 1.0)
                                 || qFuzzyCompare(oldY + 1.0, series.blockMaximum.at(block) + 1.0);
        if (heldExtreme) {
            rebuildYRangeBlock(series, block);
            return;
        }
    }
    // The -1 test lets the first point of an empty block in, even if its y equals the placeholder
    // bound.
    if (series.blockMinimumIndex.at(block) == -1 || y < series.blockMinimum.at(block)) {
        series.blockMinimum[block] = y;
        series.blockMinimumIndex[block] = physicalIndex;
    }
    if (series.blockMaximumIndex.at(block) == -1 || y > series.blockMaximum.at(block)) {
        series.blockMaximum[block] = y;
        series.blockMaximumIndex[block] = physicalIndex;
    }
}

// Widens the caller's range by the slots from first up to but not including end. The bounds are
// not reset here, so several pieces or series can be merged into one pair, which the caller must
// seed.
void RealtimePlotWidget::accumulatePhysicalYRange(const PlotSeries &series, int first, int end, double *minimum,
                                                  double *maximum) const
{
    if (!minimum || !maximum || first >= end)
        return;
    const auto widen = [&](double low, double high) {
        *minimum = std::min(*minimum, low);
        *maximum = std::max(*maximum, high);
    };
    // Slots 100 to 999 are read as singles up to 255, then blocks 1 and 2 come from the index,
    // then singles from 768. The last part stays single because its block is not wholly inside the
    // range.
    qint64 index = first;
    for (; index < end && index % yRangeBlockSize != 0; ++index) {
        const double y = storedPointAt(series, int(index)).y();
        widen(y, y);
    }
    for (; index + yRangeBlockSize - 1 < end; index += yRangeBlockSize) {
        const qint64 block = index / yRangeBlockSize;
        if (block < series.blockMinimum.size())
            widen(series.blockMinimum.at(block), series.blockMaximum.at(block));
    }
    for (; index < end; ++index) {
        const double y = storedPointAt(series, int(index)).y();
        widen(y, y);
    }
}

void RealtimePlotWidget::seriesYRange(int seriesIndex, int first, int last, double *minimum, double *maximum) const
{
    // Takes logical indexes with last excluded. When nothing is stored in the range, the caller's
    // bounds remain as they were.
    if (!hasSeries(seriesIndex) || !minimum || !maximum)
        return;
    const PlotSeries &series = m_series.at(seriesIndex);
    // Outside the stored points there is nothing to read; a range beyond them is cut.
    first = std::max(first, 0);
    last = std::min(last, series.count);
    if (first >= last)
        return;
    if (m_capacity == 0) {
        accumulatePhysicalYRange(series, first, last, minimum, maximum);
        return;
    }
    // Turns the logical range into at most two physical ones. Capacity 10, head 7 and range 0 to 5
    // give start 7 and end 12, read as slots 7 to 9 and then 0 to 1.
    const int start = int((qint64(first) + series.head) % m_capacity);
    const qint64 end = qint64(start) + (last - first);
    if (end > m_capacity) {
        accumulatePhysicalYRange(series, start, m_capacity, minimum, maximum);
        accumulatePhysicalYRange(series, 0, int(end - m_capacity), minimum, maximum);
    } else {
        accumulatePhysicalYRange(series, start, int(end), minimum, maximum);
    }
}

// ---- Series list ----

int RealtimePlotWidget::addSeries(const QString &name, const QColor &color)
{
    // The default number counts from one and is the new position in the list, so it can repeat a
    // name after an earlier series has been removed.
    PlotSeries series(plotBlankName(name) ? plotDefaultSeriesName(m_series.size() + 1) : name, color);
    if (m_capacity > 0)
        series.ring.resize(m_capacity);
    resizeYRangeBlocks(series);
    m_series.append(std::move(series));
    // Appending may move the whole series list, so a PlotSeries reference taken before this call
    // must not be used after it. The hit areas are kept at one per series.
    m_legendHitAreas.resize(m_series.size());
    update();
    Q_EMIT seriesChanged();
    return int(m_series.size() - 1);
}

void RealtimePlotWidget::removeSeries(int seriesIndex)
{
    if (!hasSeries(seriesIndex))
        return;
    // Later series move down by one index, so indexes held by callers must be renewed.
    m_series.removeAt(seriesIndex);
    m_legendHitAreas.resize(m_series.size());
    update();
    Q_EMIT seriesChanged();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::clearSeries()
{
    if (m_series.isEmpty())
        return;
    m_series.clear();
    m_legendHitAreas.clear();
    update();
    Q_EMIT seriesChanged();
    Q_EMIT samplesChanged();
}

// Removes the points but keeps each series with its name, colour and visibility.
void RealtimePlotWidget::clear()
{
    bool heldPoints = false;
    for (PlotSeries &series : m_series) {
        heldPoints = heldPoints || series.count > 0;
        resetStorage(series, 0);
        series.nextX = 0.0;
        markSeriesRenderCacheDirty(&series);
    }
    // Even without points the numbering has been reset by now; just the update and the signal are
    // skipped.
    if (!heldPoints)
        return;
    // Hover state may refer to a point that is gone.
    m_interaction.hoverActive = false;
    scheduleDataUpdate();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::setSeriesName(int seriesIndex, const QString &name)
{
    if (!hasSeries(seriesIndex))
        return;
    // A blank name becomes the default for the position: index 2 is stored as Series 3. Comparing
    // the stored form means blanking a name that is already the default emits nothing.
    const QString stored = plotBlankName(name) ? plotDefaultSeriesName(qsizetype(seriesIndex) + 1) : name;
    if (stored == m_series.at(seriesIndex).name)
        return;
    m_series[seriesIndex].name = stored;
    update();
    Q_EMIT seriesChanged();
}

void RealtimePlotWidget::setSeriesColor(int seriesIndex, const QColor &color)
{
    if (!hasSeries(seriesIndex) || m_series.at(seriesIndex).color == color)
        return;
    m_series[seriesIndex].color = color;
    update();
    Q_EMIT appearanceChanged();
}

void RealtimePlotWidget::setSeriesVisible(int seriesIndex, bool visible)
{
    if (!hasSeries(seriesIndex) || m_series.at(seriesIndex).visible == visible)
        return;
    m_series[seriesIndex].visible = visible;
    update();
    // Showing or hiding a series leaves its points and index alone; both signals go out because
    // the visible set matters to the ranges as well.
    Q_EMIT seriesChanged();
    Q_EMIT rangeChanged();
}

void RealtimePlotWidget::setCurveColor(const QColor &color)
{
    if (color == m_curveColor)
        return;
    m_curveColor = color;
    if (!m_series.isEmpty())
        m_series[0].color = color;
    update();
    Q_EMIT appearanceChanged();
}

// ---- Capacity ----

void RealtimePlotWidget::setCapacity(int capacity)
{
    // One point draws no line, so the smallest bounded history is two.
    const int normalized = capacity == 0 ? 0 : std::max(capacity, 2);
    if (normalized == m_capacity)
        return;

    // The points are copied out while the old capacity is still set, since pointAt interprets
    // storage through m_capacity. Going from 10 points to capacity 4 keeps logical 6 to 9, the
    // newest.
    QList<QList<QPointF>> kept;
    kept.reserve(m_series.size());
    for (int index = 0; index < m_series.size(); ++index) {
        const int count = m_series.at(index).count;
        const int keep = normalized == 0 || count < normalized ? count : normalized;
        QList<QPointF> newest;
        newest.reserve(keep);
        for (int logical = count - keep; logical < count; ++logical)
            newest.append(pointAt(index, logical));
        kept.append(std::move(newest));
    }

    m_capacity = normalized;
    for (int index = 0; index < m_series.size(); ++index) {
        PlotSeries &series = m_series[index];
        resetStorage(series, kept.at(index).size());
        for (const QPointF &point : std::as_const(kept.at(index)))
            appendPointInternal(index, point.x(), point.y(), false);
        markSeriesRenderCacheDirty(&series);
        kept[index] = QList<QPointF>(); // release the copy as soon as the series holds it again
    }
    update();
    Q_EMIT capacityChanged(m_capacity);
    Q_EMIT samplesChanged();
}

// ---- Appending and replacing ----

bool RealtimePlotWidget::ensureTargetSeries(int seriesIndex)
{
    // Only index 0 of an empty plot is created on demand; any other unknown index makes the caller
    // drop its data. Call this before taking a PlotSeries reference, because adding a series can
    // move the list.
    if (seriesIndex == 0 && m_series.isEmpty())
        addSeries(QStringLiteral("Series 1"), QColor());
    return hasSeries(seriesIndex);
}

// Expects a valid series index and returns the number of values stored. Non-finite values are
// skipped without using an x, unlike in setSamples.
int RealtimePlotWidget::appendSeriesValues(int seriesIndex, const QList<qreal> &samples)
{
    PlotSeries &series = m_series[seriesIndex];
    if (m_capacity == 0)
        reserveUnlimitedStorage(series, qsizetype(series.count) + samples.size());
    int stored = 0;
    qsizetype next = 0;
    // Until a ring is full no write drops a point, so no block is rescanned.
    for (; next < samples.size() && (m_capacity == 0 || series.count < m_capacity); ++next) {
        if (appendPointInternal(seriesIndex, series.nextX, samples.at(next), false)) {
            series.nextX += 1.0;
            ++stored;
        }
    }
    // Unlimited storage has taken everything by now, so leftovers mean a full ring. With capacity
    // 100, 95 points and 10 finite samples, the loop stores 5 and the batch overwrites the oldest
    // 5.
    if (next < samples.size()) {
        ensureYRangeBlockCount(series, (m_capacity - 1) / yRangeBlockSize);
        const int overwritten = overwriteFullRing(series, m_capacity, samples.constData() + next, samples.size() - next);
        if (overwritten > 0)
            series.xOrdered = series.descentCount == 0;
        stored += overwritten;
    }
    if (stored > 0)
        markSeriesRenderCacheDirty(&series);
    return stored;
}

void RealtimePlotWidget::appendSample(double y)
{
    appendSample(0, y);
}

void RealtimePlotWidget::appendSample(int seriesIndex, double y)
{
    if (!ensureTargetSeries(seriesIndex))
        return;
    PlotSeries &series = m_series[seriesIndex];
    if (!appendPointInternal(seriesIndex, series.nextX, y, true))
        return;
    // Advances after a successful store, so a refused value leaves no gap in x.
    series.nextX += 1.0;
    scheduleDataUpdate();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::appendSamples(const QList<qreal> &samples)
{
    appendSamples(0, samples);
}

void RealtimePlotWidget::appendSamples(int seriesIndex, const QList<qreal> &samples)
{
    if (!ensureTargetSeries(seriesIndex))
        return;
    if (appendSeriesValues(seriesIndex, samples) == 0)
        return;
    scheduleDataUpdate();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::appendSamples(const QList<QList<qreal>> &seriesSamples)
{
    if (seriesSamples.isEmpty())
        return;
    // Missing series are added first, one per inner list; an empty inner list still gets its
    // series but no points.
    while (m_series.size() < seriesSamples.size())
        addSeries(plotDefaultSeriesName(m_series.size() + 1), QColor());
    bool storedAny = false;
    for (int index = 0; index < seriesSamples.size(); ++index)
        storedAny = appendSeriesValues(index, seriesSamples.at(index)) > 0 || storedAny;
    if (!storedAny)
        return;
    scheduleDataUpdate();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::appendPoint(double x, double y)
{
    appendPoint(0, x, y);
}

void RealtimePlotWidget::appendPoint(int seriesIndex, double x, double y)
{
    if (!ensureTargetSeries(seriesIndex))
        return;
    if (!appendPointInternal(seriesIndex, x, y, true))
        return;
    PlotSeries &series = m_series[seriesIndex];
    // Automatic numbering moves forward only: with nextX 3, a point at x 5 sets it to 6, while a
    // point at x 2 leaves it at 3.
    if (x >= series.nextX)
        series.nextX = x + 1.0;
    scheduleDataUpdate();
    Q_EMIT samplesChanged();
}

void RealtimePlotWidget::setSamples(const QList<qreal> &samples)
{
    setSamples(0, samples);
}

void RealtimePlotWidget::setSamples(int seriesIndex, const QList<qreal> &samples)
{
    if (!ensureTargetSeries(seriesIndex))
        return;
    PlotSeries &series = m_series[seriesIndex];
    // Replaces all points of the series; an empty list leaves it empty and still schedules an
    // update and emits.
    resetStorage(series, samples.size());
    series.nextX = 0.0;
    // A refused value leaves a gap in x, so every stored value keeps its own index as x.
    for (qsizetype index = 0; index < samples.size(); ++index)
        appendPointInternal(seriesIndex, double(index), samples.at(index), false);
    // Counts refused values too: 1, NaN, 3 are stored at x 0 and 2, and the next sample gets x 3.
    // In a smaller ring the last values remain, with their original x.
    series.nextX = double(samples.size());
    markSeriesRenderCacheDirty(&series);
    scheduleDataUpdate();
    Q_EMIT samplesChanged();
}

} // namespace LumoraQt
