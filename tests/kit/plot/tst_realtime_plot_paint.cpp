// The real-time plot's painting: golden ticks, the two decimations checked against a brute-force
// reading of every pixel column over fixed seeds, the render cache counted in rebuilds, and
// pixel probes of the painted widget in the light and the dark theme.
#include "kit/color.h"
#include "kit/plot/realtime_plot_render_p.h"
#include "kit/realtime_plot_widget.h"
#include "kit/theme.h"
#include "tests/kit/plot/noise_canvas.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>

using namespace LumoraQt;

namespace {

// Brings the widget's render state into public view through using-declarations, which work because
// a derived class may name its base's accessible members. It adds no state and overrides nothing,
// so what it paints is what the widget itself paints, and a test can read the cache and the legend
// areas that a paint left behind.
class PaintProbePlot : public RealtimePlotWidget {
public:
    using RealtimePlotWidget::m_legendHitAreas;
    using RealtimePlotWidget::m_series;
    using RealtimePlotWidget::rebuildRenderCache;
};

// The order of the enumerators is part of the contract: paintShapeName indexes its table with the
// enumerator's number, and several tests carry a shape through an int column and cast it back. In
// those int columns -1 stands for free segments instead of a shape. A new enumerator needs a name
// at the same position.
enum class PaintShape { Noise, Walk, Sine, Spikes, Ties };
// As with the shapes, the order is used as an index, by paintStorageName and by the table of names
// in renderPointsAreTheChosenPointsMapped_data. The three forms hold the same logical points; what
// differs is where the points lie in storage.
enum class PaintStorage { Unlimited, RingAtHead, WrappedRing };

// Every plot area of these tests is 340 pixels high, as on an 800×400 widget.
constexpr double paintAreaHeight = 340.0;

// Builds the y values of one series, the index of a value being its x. The result depends on
// nothing but the arguments, so calls with equal arguments give equal data, which the tests that
// fill several plots and compare them rely on. pixelWidth matters to the spikes alone. Noise and
// sine stay within [-1, 1], ties take 0, 1 and 2, spikes reach 5 either way, and a walk has no
// bound.
QList<qreal> paintShapeValues(PaintShape shape, int count, int pixelWidth, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    QList<qreal> values(count, 0.0);
    double walk = 0.0;
    for (int index = 0; index < count; ++index) {
        switch (shape) {
        case PaintShape::Noise: values[index] = unit(engine); break;
        // The running sum lives outside the loop, so each value is the previous one plus a step of
        // at most 1. Neighbouring columns then cover different heights, unlike with noise, where
        // nearly every column spans the same range.
        case PaintShape::Walk: walk += unit(engine); values[index] = walk; break;
        // A step of 0.37 radians gives about 17 samples a period (2π / 0.37 = 16.98), so the phase
        // drifts against the pixel columns instead of repeating in each one.
        case PaintShape::Sine: values[index] = std::sin(index * 0.37); break;
        case PaintShape::Spikes: values[index] = 0.0; break;
        // Runs of 97 equal values that cycle through three levels: indexes 0 to 96 give 0, 97 to
        // 193 give 1, 194 to 290 give 2, and 291 starts again at 0. Most points then share their
        // column's extreme with others, which shows which of several equal points a decimation
        // keeps.
        case PaintShape::Ties: values[index] = double((index / 97) % 3); break;
        }
    }
    // The guard on count matters: with no values the distribution below would get the range 0 to
    // -1, whose upper end lies under its lower end, and the fixed spots would index an empty list.
    if (shape == PaintShape::Spikes && count > 0) {
        // Single-sample spikes at random places, at both ends and at a column's first and last
        // point (the shown x range is [0, count - 1], so a column holds about count / width).
        std::uniform_int_distribution<int> place(0, count - 1);
        // The two ends come first because they are the points a decimation has to keep for another
        // reason as well, as the curve's first and last.
        QList<int> spots{0, count - 1};
        // Whole points a column, at least 1 so that the spots below still make sense with fewer
        // points than pixels. For 100000 points on 700 pixels it is 142, which puts the two spots
        // at 426 and 567; for 4 points on 50 pixels it is 1, and both spots are held at index 3.
        const int perColumn = std::max(1, count / std::max(1, pixelWidth));
        spots << std::min(count - 1, 3 * perColumn) << std::min(count - 1, 4 * perColumn - 1);
        // Twelve random spots join the four fixed ones. Spots may coincide, and then the later one
        // decides the value.
        for (int spike = 0; spike < 12; ++spike)
            spots.append(place(engine));
        // Even positions in the list go up and odd ones down, so index 0 becomes 5 and index count
        // - 1 becomes -5 unless a later spot overwrites them. Both signs are needed, since a
        // decimation could keep maxima and still lose minima.
        for (int spot = 0; spot < spots.size(); ++spot)
            values[spots.at(spot)] = spot % 2 == 0 ? 5.0 : -5.0;
    }
    // For count 0 the list is empty, and paintFrameFor, which reads the smallest and largest
    // value, must not be given it.
    return values;
}

// The same logical points (x = index) in the asked storage form; a wrapped ring first holds
// older points at negative x, so its head ends away from slot 0.
void paintFillSeries(RealtimePlotWidget *plot, PaintStorage storage, const QList<qreal> &values)
{
    // Each branch sets the capacity before it writes data, so the values go straight into the
    // storage form under test and are not moved there from another one.
    const int count = int(values.size());
    switch (storage) {
    case PaintStorage::Unlimited:
        // Capacity 0 is the setting for storage without a limit.
        plot->setCapacity(0);
        plot->setSamples(0, values);
        break;
    case PaintStorage::RingAtHead:
        // The ring is exactly as large as the data, so it is full after the write although no
        // point has been overwritten. The lower bound of 2 matters for counts 0 and 1.
        plot->setCapacity(std::max(2, count));
        plot->setSamples(0, values);
        break;
    case PaintStorage::WrappedRing: {
        // The capacity equals the count of wanted points, which is what makes the second loop
        // below push out every older point and leave the asked values alone.
        plot->setCapacity(std::max(2, count));
        // Emptying the series first means that what the ring holds afterwards comes from the two
        // loops below and nothing else.
        plot->setSamples(0, {});
        // The number of older points decides where the ring's head ends. For count 4 there are 4 /
        // 3 + 5 = 6 of them, and counted from slot 0 the 6 + 4 = 10 writes leave the oldest point
        // in slot 10 % 4 = 2. Their x runs from -6 to -1, so x keeps rising across both loops and
        // the series remains x-ordered. Their y of 100 is far above the noise, sine, spike and tie
        // values, so a leftover would stand out.
        const int older = std::max(1, count / 3 + 5);
        for (int index = 0; index < older; ++index)
            plot->appendPoint(0, index - older, 100.0);
        // The wanted points are appended one at a time, as a stream would bring them, and
        // overwrite the older ones while they go.
        for (int index = 0; index < count; ++index)
            plot->appendPoint(0, index, values.at(index));
        break;
    }
    }
}

// Gives the view that shows a whole series whose x is its index. values must not be empty, since
// the smallest and largest elements are dereferenced.
Private::PlotFrame paintFrameFor(const QList<qreal> &values, int pixelWidth)
{
    // Half a unit of room on both sides keeps the extremes off the border and keeps the height
    // from being zero: a flat series at 0 gets the range -0.5 to 0.5. For the same reason the x
    // range is at least 1 wide, which matters for a single point.
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    return {QRectF(58, 18, pixelWidth, paintAreaHeight), 0.0, std::max(1.0, double(values.size() - 1)), *low - 0.5,
            *high + 0.5};
}

// The column of a data x by the plot's own formula, or -1 outside the area.
int paintColumn(const Private::PlotFrame &frame, double x, int pixelWidth)
{
    // Written out here instead of calling the plot's code, so that the decimation is checked
    // against a second reading of the formula. The lower bound of 1e-6 keeps an empty x range from
    // dividing by zero.
    const double scale = frame.area.width() / std::max(frame.xMaximum - frame.xMinimum, 1e-6);
    const double position = frame.area.left() + (x - frame.xMinimum) * scale;
    // Both borders belong to the area. Points beyond them get -1, and the brute-force check leaves
    // those out of every column.
    if (position < frame.area.left() || position > frame.area.left() + frame.area.width())
        return -1;
    // A point exactly on the right border would floor to one column too many: with a width of 700
    // it gives 700 and is held at 699. Inside, x = 50000 in the range 0 to 99999 lies at 50000 ×
    // 700 / 99999 = 350.004, so in column 350.
    return std::clamp(int(std::floor(position - frame.area.left())), 0, std::max(1, pixelWidth) - 1);
}

// Widget rows grow downwards while values grow upwards, so the offset is taken from the bottom: in
// an area from 18 to 358 the range's minimum lands on 358 and its maximum on 18. A column's
// highest value is therefore its smallest row, which matters wherever tops and bottoms are
// compared.
double paintRow(const Private::PlotFrame &frame, double y)
{
    // The same lower bound as for x keeps a y range of no height from dividing by zero.
    const double scale = frame.area.height() / std::max(frame.yMaximum - frame.yMinimum, 1e-6);
    return frame.area.top() + frame.area.height() - (y - frame.yMinimum) * scale;
}

// The name goes into the data row's label, and the labels are what tells the rows apart in the
// test output, so two shapes must not share one.
QString paintShapeName(PaintShape shape)
{
    // Indexed by the enumerator's number with no check of the bounds; the table must have an entry
    // for each shape, in the order of PaintShape.
    static const char *const names[] = {"noise", "walk", "sine", "spikes", "ties"};
    return QString::fromLatin1(names[int(shape)]);
}

QString paintStorageName(PaintStorage storage)
{
    // Follows the order of PaintStorage in the same way, again without a check of the bounds.
    static const char *const names[] = {"unlimited", "ring at head 0", "wrapped ring"};
    return QString::fromLatin1(names[int(storage)]);
}

// Hands the widget a pointer move with no button held, so it counts as hovering and not as
// dragging. position is in the widget's own coordinates.
void paintSendMove(QWidget *widget, const QPointF &position)
{
    QMouseEvent event(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the hover state is in place for the render that
    // follows; a posted event would wait for the event loop.
    QApplication::sendEvent(widget, &event);
}

// Source-over blending of a translucent colour on an opaque one, giving the opaque colour a pixel
// should show. A grey of 243 at alpha 55 over 18 gives 18 + 225 × 55 / 255, about 66.5. The
// painter works in whole channel values, so callers compare with a tolerance.
QColor paintBlend(const QColor &over, const QColor &under)
{
    const double alpha = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// The largest-triangle rule read plainly: each bucket keeps its point of the largest triangle
// with the last kept point and the next bucket's mean, the earliest of equal ones. Counts ties.
QList<int> largestTrianglesByTheRule(const QList<QPointF> &data, const Private::PlotFrame &frame, int count,
                                     int pixelWidth, int *ties = nullptr)
{
    // The first point is kept without a contest and is the first anchor, so the data must hold at
    // least one point.
    QList<int> expected{0};
    // Below two points a pixel the target is the count itself, and each bucket then holds one
    // point. Otherwise it is two points a pixel but at least 3, because a triangle needs a point
    // between the ends: 5000 points on 50 pixels aim at 100, and 50 points on 1 pixel aim at 3.
    const qint64 target = count < 2 * pixelWidth ? count : std::max(3, 2 * pixelWidth);
    // The points between the two ends are shared evenly among target - 2 buckets: 5000 points and
    // a target of 100 give 4998 / 98 = 51 points a bucket. The share may be fractional, as with
    // 601 points and a target of 600, where it is 599 / 598.
    const double step = double(count - 2) / double(target - 2);
    // Start index of a bucket; the 1 skips the first point, which belongs to none. With 51 points
    // a bucket, bucket 0 starts at 1 and bucket 1 at 52. Flooring the product instead of adding up
    // steps keeps rounding from piling up over the buckets.
    const auto bound = [&](qint64 bucket) { return 1 + int(std::floor(double(bucket) * step)); };
    // Triangles are measured in widget pixels, not in data units, so what counts as large depends
    // on the frame the curve is shown in.
    QPointF anchor = frame.map(data.at(0));
    for (qint64 bucket = 0; bucket <= target - 3; ++bucket) {
        // The next bucket gives the triangle its third corner. After the last bucket the range
        // narrows to the single index count - 1, so the third corner is then the last point
        // itself.
        const int nextStart = std::clamp(bound(bucket + 1), 1, count - 1);
        // Ending at least one past the start keeps the range from being empty, so the mean below
        // does not divide by zero.
        const int nextEnd = std::max(std::min(bound(bucket + 2), count), nextStart + 1);
        double sumX = 0.0;
        double sumY = 0.0;
        // The additions run in index order on purpose. Floating-point sums depend on their order,
        // and the decimation is compared with this one for identical choices, so the order is part
        // of the rule.
        for (int index = nextStart; index < nextEnd; ++index) {
            sumX += frame.map(data.at(index)).x();
            sumY += frame.map(data.at(index)).y();
        }
        const double averageX = sumX / (nextEnd - nextStart);
        const double averageY = sumY / (nextEnd - nextStart);
        // The same two limits as for the next bucket: the bucket stays inside the data and holds
        // at least one candidate.
        const int start = std::max(1, std::min(count - 1, bound(bucket)));
        const int end = std::max(std::min(bound(bucket + 1), count), start + 1);
        int best = start;
        // Lower than any area, so the first candidate wins even when its triangle is flat, as on a
        // level line where the areas are 0.
        double bestArea = -1.0;
        for (int index = start; index < end; ++index) {
            const QPointF p = frame.map(data.at(index));
            // The cross product is twice the triangle's area. The missing half changes no
            // comparison, and the absolute value makes points on both sides of the line count
            // alike.
            const double area = std::abs((anchor.x() - averageX) * (p.y() - anchor.y())
                                         - (anchor.x() - p.x()) * (averageY - anchor.y()));
            // The count is taken before the best is updated; afterwards each new best would equal
            // itself and count as a tie. It compares with the best so far, so an equal pair counts
            // even when a larger triangle follows it.
            if (ties)
                *ties += area == bestArea;
            // Strictly greater, so that of equal areas the earlier point stays. With >= the latest
            // one would be chosen.
            if (area > bestArea) {
                best = index;
                bestArea = area;
            }
        }
        Private::appendUniqueIndex(&expected, best);
        // The chosen point becomes the next anchor, so each choice depends on the one before. A
        // single wrong choice can therefore change the points after it as well.
        anchor = frame.map(data.at(best));
    }
    // The last point closes the list whatever its triangle; the unique append keeps it from
    // standing there twice when the final bucket has already chosen it.
    Private::appendUniqueIndex(&expected, count - 1);
    return expected;
}

// The pixels of a decimated curve written straight into a picture, as one curve and segment by
// segment, that differ from the painter's drawing of it; the picture is the dark plot colour and
// no segment may leave the clip.
struct PaintCurveDifferences {
    // -1 means that no comparison took place. Callers ask for 0, so a run that stopped early fails
    // instead of passing as without differences.
    qsizetype asCurve = -1;
    qsizetype bySegment = -1;
    // Tells whether the painter changed any pixel. Without it two blank pictures would agree and
    // prove nothing.
    bool painted = false;
};

// Draws one curve three ways on equal canvases: by the painter, by the direct writer in a single
// call, and by the direct writer with a call for each segment. The painter's picture is the
// reference for the other two. The vector or baseline code is chosen by the caller beforehand.
PaintCurveDifferences paintCurveDifferences(const QList<QPointF> &points, const QRectF &clip, const QPoint &offset)
{
    const QColor color(0xd9, 0x46, 0xef);
    // The painter must draw with the width, cap and join the direct writer assumes; the writer
    // itself receives nothing of the pen but its colour.
    const QPen pen(color, Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const auto canvas = [] {
        QImage image(660, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(18, 18, 18));
        return image;
    };
    QImage painted = canvas();
    {
        // The inner block ends the painter before its picture is read. The translation comes
        // before the clip, so the clip is given in the curve's own coordinates and lands where
        // clip.translated(offset) lies in device pixels.
        QPainter painter(&painted);
        painter.translate(offset);
        painter.setClipRect(clip);
        painter.setPen(pen);
        Private::drawDecimatedCurve(&painter, points);
    }
    QImage written = canvas();
    QImage writtenAlone = canvas();
    PaintCurveDifferences differences;
    // The direct writer works on device pixels and takes its clip there. toRect rounds, so the
    // clip and the offset have to be whole pixels for both sides to clip alike.
    const QRect deviceClip = clip.translated(offset).toRect();
    // Receives the segments the writer leaves to the painter. They are not drawn here, so the list
    // has to stay empty for the comparison to mean anything.
    QList<QLineF> crossing;
    Private::rasterizeDecimatedCurve({written.bits(), written.bytesPerLine(), deviceClip, QPointF(offset)}, points,
                                     color.rgba(), &crossing);
    const Private::PlotRaster alone{writtenAlone.bits(), writtenAlone.bytesPerLine(), deviceClip, QPointF(offset)};
    // Each call gets two neighbouring points, so no segment is handled together with others.
    // Segments that share pixels do no harm: the colour is opaque, and writing it twice gives the
    // same pixel.
    for (qsizetype point = 1; point < points.size(); ++point)
        Private::rasterizeDecimatedCurve(alone, {points.at(point - 1), points.at(point)}, color.rgba(), &crossing);
    // Returns with both counts still at -1 and painted false, so a curve that leaves the clip
    // shows up as a failed check.
    if (!crossing.isEmpty())
        return differences;
    differences.painted = painted != canvas();
    differences.asCurve = 0;
    differences.bySegment = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            // The comparison gives 0 or 1, so the sum is the number of differing pixels; a failure
            // then tells one stray pixel from a missing curve.
            differences.asCurve += painted.pixel(x, y) != written.pixel(x, y);
            differences.bySegment += painted.pixel(x, y) != writtenAlone.pixel(x, y);
        }
    }
    return differences;
}

// The opaque colours the pixel probes expect: the panel around the plot and the plot area itself.
struct PaintThemeColors {
    QColor panel;
    QColor plot;
};

// Switches the theme for the whole process, since the manager is a single instance, and returns
// the colours to probe for. Tests call it before they build their plot. The colours are written as
// numbers, so a change of the theme's palette shows up here.
PaintThemeColors paintUseTheme(Theme theme)
{
    ThemeManager::instance()->setTheme(theme);
    if (theme == Theme::Dark)
        return {QColor(32, 32, 32), QColor(18, 18, 18)};
    return {QColor(255, 255, 255), QColor(248, 250, 252)};
}

} // namespace

// A type has to be known to Qt's meta-type system to travel through a test column and QFETCH. The
// macro specialises a Qt template, so it stands at global scope, after the unnamed namespace and
// before the class that uses the types.
Q_DECLARE_METATYPE(PaintShape)
Q_DECLARE_METATYPE(PaintStorage)

class TstRealtimePlotPaint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and again before each of its data rows. State
    // kept in single instances, such as the theme, thus meets the reset before the next row;
    // tinyPlotAreaPaintsOnlyThePanel counts on it when it expects a white panel without choosing a
    // theme.
    void init() { test::resetKit(); }

    void goldenTicks()
    {
        // 9999 / 6 is 1666.5, which rounds to the nice step 2000. The ticks are the multiples of
        // the step inside the range, so 8000 is the last; 10000 would lie past the end.
        const double xStep = Private::niceTickStep(9999.0 / 6.0);
        QCOMPARE(xStep, 2000.0);
        QCOMPARE(Private::tickValues(0, 9999, xStep), (QList<double>{0, 2000, 4000, 6000, 8000}));

        // 2.48 / 5 is 0.496, which gives the step 0.5. The first tick is then -1, the first
        // multiple of 0.5 not below -1.24.
        const double yStep = Private::niceTickStep(2.48 / 5.0);
        QCOMPARE(yStep, 0.5);
        QStringList labels;
        for (const double tick : Private::tickValues(-1.24, 1.24, yStep))
            labels.append(Private::tickText(tick, yStep));
        // The middle label has to read 0: a zero reached from the negative side must not be
        // written with a minus sign.
        QCOMPARE(labels, (QStringList{"-1", "-0.5", "0", "0.5", "1"}));

        // These values sit beside the places where the step changes, which agree with the
        // geometric means of neighbouring steps: √2 = 1.41421, √10 = 3.16228 and √50 = 7.07107. So
        // 1.4141 still gives 1, 3.1622 still gives 2, and 7.07 and 7.0711 fall on different sides
        // of the last one.
        QCOMPARE(Private::niceTickStep(1.4141), 1.0);
        QCOMPARE(Private::niceTickStep(3.1622), 2.0);
        QCOMPARE(Private::niceTickStep(7.07), 5.0);
        QCOMPARE(Private::niceTickStep(7.0711), 10.0);
        // A step of 0 is the answer for a width no step fits. tickValues in turn returns no ticks
        // for a step of 0, so the two can be chained without a check in between.
        QCOMPARE(Private::niceTickStep(0.0), 0.0);
        QCOMPARE(Private::niceTickStep(std::numeric_limits<double>::infinity()), 0.0);
    }

    void tickTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("text");
        QTest::newRow("half steps") << 2.5 << 0.5 << "2.5";
        QTest::newRow("large step") << 1000.0 << 200.0 << "1000";
        QTest::newRow("small step") << 0.1 << 0.05 << "0.1";
        QTest::newRow("step of one") << 3.0 << 1.0 << "3";
        // Small values have to come out in plain decimals and not with an exponent, with as many
        // digits as the value needs below the step's own precision.
        QTest::newRow("tiny step") << 0.00000125 << 1e-7 << "0.00000125";
        // An infinite step says nothing about how many decimals to show, and its logarithm is
        // infinite too; the value still has to be written with its own digits.
        QTest::newRow("infinite step") << 1.5 << std::numeric_limits<double>::infinity() << "1.5";
        // The sign of the step must not matter to the number of decimals.
        QTest::newRow("negative step") << -0.25 << -0.05 << "-0.25";
    }

    void tickTexts()
    {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, text);
        QCOMPARE(Private::tickText(value, step), text);
    }

    void tickValuesRefuse_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        const double infinity = std::numeric_limits<double>::infinity();
        // 0 to 100 in steps of 1 has both ends as ticks, so 101 of them, the largest number that
        // is still returned. One more and the list is empty, not cut short: an axis with some of
        // its ticks would mislead.
        QTest::newRow("101 ticks") << 0.0 << 100.0 << 1.0 << 101;
        QTest::newRow("102 ticks") << 0.0 << 101.0 << 1.0 << 0;
        QTest::newRow("infinite end") << 0.0 << infinity << 1.0 << 0;
        // Comparisons with NaN are false, so a loop bound or a range check built from them has to
        // be written with that in mind; the expected answer is no ticks.
        QTest::newRow("NaN end") << std::nan("") << 1.0 << 0.1 << 0;
        QTest::newRow("zero step") << 0.0 << 1.0 << 0.0 << 0;
        QTest::newRow("reversed") << 1.0 << 0.0 << 0.1 << 0;
        // The span of 3.4e308 is already beyond the largest double, about 1.8e308, and dividing by
        // 1e-300 takes it further. The number of ticks is then infinite and must be refused before
        // it is turned into an integer.
        QTest::newRow("quotient overflows") << -1.7e308 << 1.7e308 << 1e-300 << 0;
        // The multiples of 1 next to this range are 0 and 1, both outside it. The range is valid
        // and the answer is still an empty list.
        QTest::newRow("between two ticks") << 0.2 << 0.8 << 1.0 << 0;
    }

    void tickValuesRefuse()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, count);
        QCOMPARE(Private::tickValues(minimum, maximum, step).size(), count);
    }

    // The central promise: every column shows where the curve enters and leaves it and both of
    // its extremes, so no spike is lost, whatever the storage and the data.
    void peakDecimationKeepsEveryColumnsExtremes_data()
    {
        // Three widths, four counts, five shapes and three storage forms give 180 rows. A count of
        // 4 leaves nearly every column empty; 32 × width + 1 and 33 × width hold just over 32 and
        // exactly 33 points a pixel, for a width of 50 that is 1601 and 1650.
        QTest::addColumn<PaintShape>("shape");
        QTest::addColumn<PaintStorage>("storage");
        QTest::addColumn<int>("pixelWidth");
        QTest::addColumn<int>("count");
        for (const int width : {50, 700, 800}) {
            for (const int count : {4, 32 * width + 1, 33 * width, 100000}) {
                for (const auto shape : {PaintShape::Noise, PaintShape::Walk, PaintShape::Sine, PaintShape::Spikes,
                                         PaintShape::Ties}) {
                    for (const auto storage :
                         {PaintStorage::Unlimited, PaintStorage::RingAtHead, PaintStorage::WrappedRing}) {
                        QTest::addRow("%s, %s, %d px, %d points", qPrintable(paintShapeName(shape)),
                                      qPrintable(paintStorageName(storage)), width, count)
                            << shape << storage << width << count;
                    }
                }
            }
        }
    }

    void peakDecimationKeepsEveryColumnsExtremes()
    {
        QFETCH(PaintShape, shape);
        QFETCH(PaintStorage, storage);
        QFETCH(int, pixelWidth);
        QFETCH(int, count);
        // The seed does not depend on the storage, so the three storage forms of a row's shape,
        // width and count hold the same values.
        const QList<qreal> values = paintShapeValues(shape, count, pixelWidth, 17u + unsigned(count));
        PaintProbePlot plot;
        paintFillSeries(&plot, storage, values);
        // A reference into the plot, not a copy. The points read through it below are the ones in
        // the plot's storage, so nothing may be written to the plot from here on.
        const RealtimePlotWidget::PlotSeries &series = plot.m_series.at(0);
        // Makes sure the wrapped ring has dropped its older points; a leftover would shift every
        // index the checks below use.
        QCOMPARE(plot.points(0).size(), count);
        // The view starts half a point in, so the first point lies left of the area.
        Private::PlotFrame frame = paintFrameFor(values, pixelWidth);
        // Point 0 now maps left of the area and has no column. It must still be chosen, as the
        // start of the curve, which is why the size limit below has 2 beyond four a column.
        frame.xMinimum = 0.5;
        const Private::PlotPoints points = Private::plotSeriesPoints(series, plot.capacity());
        const int lo = 0;
        const int hi = count;
        // The indexes the series keeps for the lowest and highest point of each block are passed
        // in, so the decimation may use them instead of reading the points. The second call passes
        // none and has to arrive at the same list.
        const QList<int> chosen = Private::peakDecimation(points, frame, lo, hi, pixelWidth,
                                                          {&series.blockMinimumIndex, &series.blockMaximumIndex});
        // The block shortcut changes nothing.
        QCOMPARE(Private::peakDecimation(points, frame, lo, hi, pixelWidth, {}), chosen);

        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen.constFirst(), lo);
        QCOMPARE(chosen.constLast(), hi - 1);
        // Four points a column (entry, exit, lowest, highest) and the two ends of the series,
        // which may lie outside every column: at most 2802 points for 700 pixels.
        QVERIFY(chosen.size() <= 4 * pixelWidth + 2);
        // A strict rise rules out repeats and keeps the curve in its order. The binary search
        // further down also needs a sorted list.
        for (qsizetype index = 1; index < chosen.size(); ++index)
            QVERIFY2(chosen.at(index - 1) < chosen.at(index), "indices rise strictly");

        // What a column must show, gathered by reading every point. An index of -1 means that the
        // column has no point; the infinite rows give way to the first point that comes.
        struct Column {
            int first = -1;
            int last = -1;
            int lowest = -1;
            int highest = -1;
            double top = std::numeric_limits<double>::infinity();
            double bottom = -std::numeric_limits<double>::infinity();
        };
        QList<Column> columns(pixelWidth);
        for (int index = lo; index < hi; ++index) {
            const int column = paintColumn(frame, index, pixelWidth);
            if (column < 0)
                continue;
            Column &item = columns[column];
            const double y = values.at(index);
            // Indexes are visited in rising order, so the first point seen is where the curve
            // enters the column, and last simply ends at the latest one.
            if (item.first < 0)
                item.first = index;
            item.last = index;
            // Strict comparisons keep the earliest of equal extremes, and that very index is
            // looked for in the result below. A decimation that kept a later one of equal points
            // would draw the same rows and still fail here, which is what the ties shape brings
            // out.
            if (item.lowest < 0 || y < values.at(item.lowest))
                item.lowest = index;
            if (item.highest < 0 || y > values.at(item.highest))
                item.highest = index;
            // Besides the indexes the pixel rows are kept. top is the smallest row and so belongs
            // to the column's highest value.
            item.top = std::min(item.top, paintRow(frame, y));
            item.bottom = std::max(item.bottom, paintRow(frame, y));
        }
        // The same summary, but taken from the chosen points alone; the two are compared column by
        // column.
        QList<int> perColumn(pixelWidth, 0);
        QList<double> chosenTop(pixelWidth, std::numeric_limits<double>::infinity());
        QList<double> chosenBottom(pixelWidth, -std::numeric_limits<double>::infinity());
        for (const int index : chosen) {
            // Chosen points outside the area, such as the first one here, count towards no column.
            const int column = paintColumn(frame, index, pixelWidth);
            if (column < 0)
                continue;
            ++perColumn[column];
            chosenTop[column] = std::min(chosenTop.at(column), paintRow(frame, values.at(index)));
            chosenBottom[column] = std::max(chosenBottom.at(column), paintRow(frame, values.at(index)));
        }
        for (int column = 0; column < pixelWidth; ++column) {
            const Column &item = columns.at(column);
            const QByteArray where = QByteArray("column ") + QByteArray::number(column);
            QVERIFY2(perColumn.at(column) <= 4, where.constData());
            // A column without points has nothing to show, which is common when there are fewer
            // points than pixels. The limit of four has been checked for it all the same.
            if (item.first < 0)
                continue;
            // Entry, exit and both extremes must be among the chosen indexes. Several of the four
            // may be the same point, and a column with one point needs just that one.
            for (const int index : {item.first, item.last, item.lowest, item.highest})
                QVERIFY2(std::binary_search(chosen.cbegin(), chosen.cend(), index), where.constData());
            QCOMPARE(chosenTop.at(column), item.top);
            QCOMPARE(chosenBottom.at(column), item.bottom);
        }
    }

    // Unlimited storage allows the block shortcut, a wrapped ring does not: the same points must
    // come out.
    void shortcutChangesNoRenderPoint_data()
    {
        QTest::addColumn<PaintShape>("shape");
        QTest::addColumn<int>("pixelWidth");
        for (const int width : {50, 700}) {
            for (const auto shape : {PaintShape::Noise, PaintShape::Spikes, PaintShape::Ties})
                QTest::addRow("%s, %d px", qPrintable(paintShapeName(shape)), width) << shape << width;
        }
    }

    void shortcutChangesNoRenderPoint()
    {
        // The points come from the plot's own cache, so this covers the path a paint takes and not
        // just the decimation function.
        QFETCH(PaintShape, shape);
        QFETCH(int, pixelWidth);
        const QList<qreal> values = paintShapeValues(shape, 100000, pixelWidth, 5u);
        const Private::PlotFrame frame = paintFrameFor(values, pixelWidth);
        QList<QList<QPointF>> rendered;
        for (const auto storage : {PaintStorage::Unlimited, PaintStorage::RingAtHead, PaintStorage::WrappedRing}) {
            PaintProbePlot plot;
            paintFillSeries(&plot, storage, values);
            // The arguments are the series, the half-open index range, the area, the x and y
            // range, the width in pixels, and true for decimating. The cache is filled directly,
            // with no paint and no window.
            plot.rebuildRenderCache(0, 0, 100000, frame.area, frame.xMinimum, frame.xMaximum, frame.yMinimum,
                                    frame.yMaximum, pixelWidth, true);
            rendered.append(plot.m_series.at(0).renderPoints);
        }
        // Rules out that three empty or trivial lists agree with one another.
        QVERIFY(rendered.at(0).size() > 4);
        QCOMPARE(rendered.at(1), rendered.at(0));
        QCOMPARE(rendered.at(2), rendered.at(0));
    }

    // A rebuilt cache holds exactly the decimation's chosen points, each mapped as PlotFrame::map
    // maps it, in every storage form (many unlimited chunks, a ring at its head, a wrapped one),
    // for the whole series and a window of it, and with y ranges that put points beyond the area.
    void renderPointsAreTheChosenPointsMapped_data()
    {
        QTest::addColumn<PaintStorage>("storage");
        QTest::addColumn<bool>("ordered");
        QTest::addColumn<bool>("window");
        QTest::addColumn<double>("yShare");
        for (const auto storage : {PaintStorage::Unlimited, PaintStorage::RingAtHead, PaintStorage::WrappedRing}) {
            for (const bool ordered : {true, false}) {
                for (const bool window : {false, true}) {
                    // The share is the part of the y range that stays in view, taken around its
                    // middle: with 0.3 the frame shows three tenths of the range, and the extremes
                    // map above and below the area.
                    for (const double yShare : {1.0, 0.3}) {
                        // Indexed by the number of the storage form, so its order follows
                        // PaintStorage.
                        static const char *const storageNames[] = {"unlimited", "ring at head", "wrapped ring"};
                        QTest::addRow("%s, %s, %s, y share %.1f", storageNames[int(storage)],
                                      ordered ? "x-ordered" : "not x-ordered", window ? "window" : "whole", yShare)
                            << storage << ordered << window << yShare;
                    }
                }
            }
        }
    }

    void renderPointsAreTheChosenPointsMapped()
    {
        QFETCH(PaintStorage, storage);
        QFETCH(bool, ordered);
        QFETCH(bool, window);
        QFETCH(double, yShare);
        constexpr int count = 30000;
        constexpr int pixelWidth = 700;
        const QList<qreal> values = paintShapeValues(PaintShape::Walk, count, pixelWidth, 17u);
        PaintProbePlot plot;
        if (ordered) {
            paintFillSeries(&plot, storage, values);
        } else {
            // Unordered data cannot come from setSamples with a list of y values, so points with
            // random x are appended one by one. With a capacity of count, the 10000 older points
            // and the 30000 wanted ones make 40000 writes, and the ring wraps once.
            plot.setCapacity(storage == PaintStorage::Unlimited ? 0 : count);
            plot.setSamples(0, {});
            std::mt19937 engine(19u);
            std::uniform_real_distribution<double> place(0.0, double(count));
            // A wrapped ring overwrites older points first.
            const int older = storage == PaintStorage::WrappedRing ? count / 3 : 0;
            for (int index = 0; index < older; ++index)
                plot.appendPoint(0, place(engine), 100.0);
            for (const qreal y : values)
                plot.appendPoint(0, place(engine), y);
        }
        const RealtimePlotWidget::PlotSeries &series = plot.m_series.at(0);
        // The order of x decides which decimation the cache uses, and the expected list below is
        // chosen by the same condition. If the data missed the intended path, the comparison would
        // be between two different rules.
        QCOMPARE(series.xOrdered, ordered);
        Private::PlotFrame frame = paintFrameFor(values, pixelWidth);
        // Narrows the y range around its middle; a share of 1 leaves it as it was.
        const double middle = (frame.yMinimum + frame.yMaximum) / 2;
        const double half = (frame.yMaximum - frame.yMinimum) / 2 * yShare;
        frame.yMinimum = middle - half;
        frame.yMaximum = middle + half;
        // The window is the half-open index range from 6000 to 24000.
        const int first = window ? count / 5 : 0;
        const int last = window ? count * 4 / 5 : count;
        if (window) {
            // The x range starts half a unit after the window's first point and ends half a unit
            // before its last: 6000.5 to 23998.5 for the points 6000 to 23999. With ordered data a
            // point on each side then maps just outside the area, as the points do that lead a
            // curve to the border.
            frame.xMinimum = first + 0.5;
            frame.xMaximum = last - 1.5;
        }
        plot.rebuildRenderCache(0, first, last, frame.area, frame.xMinimum, frame.xMaximum, frame.yMinimum,
                                frame.yMaximum, pixelWidth, true);

        const Private::PlotPoints points = Private::plotSeriesPoints(series, plot.capacity());
        // No block indexes are passed for the ordered case, so the expected points come from the
        // plain scan, whatever shortcut the cache takes.
        const QList<int> chosen = ordered
                                      ? Private::peakDecimation(points, frame, first, last, pixelWidth, {})
                                      : Private::largestTriangleDecimation(points, frame, first, last, pixelWidth);
        QList<QPointF> expected;
        for (const int index : chosen) {
            const QPointF position = frame.map(points.at(index));
            // Positions that are not finite do not belong in the cache, since the painter could
            // not draw them, and the expected list leaves them out too.
            if (std::isfinite(position.x()) && std::isfinite(position.y()))
                expected.append(position);
        }
        // With fewer points the comparison would say little about a curve 700 pixels wide.
        QVERIFY(expected.size() > 100);
        // Byte for byte: QPointF's own comparison allows a fuzz.
        const auto bytes = [](const QList<QPointF> &list) {
            // A QPointF is two doubles with nothing between them, so its bytes are its whole
            // value. Comparing them also tells 0.0 from -0.0, which == does not.
            return QByteArray(reinterpret_cast<const char *>(list.constData()), list.size() * qsizetype(sizeof(QPointF)));
        };
        // The lengths are compared first, so a missing or extra point is reported as a number and
        // not as two long byte arrays.
        QCOMPARE(series.renderPoints.size(), expected.size());
        QCOMPARE(bytes(series.renderPoints), bytes(expected));
    }

    // The per-block summaries the decimation reads instead of the points follow every write:
    // after each batch of appends (a ring wrapping or still filling up, unlimited chunks
    // growing, more writes than points) the same points come out as from a scan of every point.
    void peakSummariesFollowEveryWrite_data()
    {
        // roomyRing marks the rows where the ring is enlarged after the first fill; its storage
        // form is given as a ring at its head.
        QTest::addColumn<PaintShape>("shape");
        QTest::addColumn<PaintStorage>("storage");
        QTest::addColumn<bool>("roomyRing");
        QTest::addColumn<int>("pixelWidth");
        for (const int width : {50, 700}) {
            for (const auto shape : {PaintShape::Noise, PaintShape::Walk, PaintShape::Spikes, PaintShape::Ties}) {
                for (const auto storage :
                     {PaintStorage::Unlimited, PaintStorage::RingAtHead, PaintStorage::WrappedRing}) {
                    QTest::addRow("%s, %s, %d px", qPrintable(paintShapeName(shape)),
                                  qPrintable(paintStorageName(storage)), width)
                        << shape << storage << false << width;
                }
                QTest::addRow("%s, ring never filled, %d px", qPrintable(paintShapeName(shape)), width)
                    << shape << PaintStorage::RingAtHead << true << width;
            }
        }
    }

    void peakSummariesFollowEveryWrite()
    {
        QFETCH(PaintShape, shape);
        QFETCH(PaintStorage, storage);
        QFETCH(bool, roomyRing);
        QFETCH(int, pixelWidth);
        constexpr int count = 20000;
        PaintProbePlot plot;
        paintFillSeries(&plot, storage, paintShapeValues(shape, count, pixelWidth, 11u));
        // Room for every later write: the ring keeps its head at slot 0 and is never full.
        if (roomyRing)
            plot.setCapacity(4 * count);
        // More values than are used: the batches below add up to 29416, so the running index stays
        // inside the 60000.
        const QList<qreal> later = paintShapeValues(shape, 60000, pixelWidth, 12u);
        qsizetype used = 0;
        // The first fill ended at x = count - 1, so going on from count keeps the series x-ordered
        // through every batch, as the peak decimation needs.
        double nextX = count;
        // The batch sizes are picked for their edges. 0 takes the state left by the first fill, 1
        // and 17 touch little, 4096 fills a power of two, 25000 writes more than the 20000 points
        // a full ring holds, so every slot is overwritten within one batch, and 2 checks that
        // small updates still work after that.
        for (const int batch : {0, 1, 17, 300, 4096, 25000, 2}) {
            for (int point = 0; point < batch; ++point)
                plot.appendPoint(0, nextX++, later.at(used++));
            // Fetched anew in each round and writable, because the summaries live in the series
            // and are updated in place.
            RealtimePlotWidget::PlotSeries &series = plot.m_series[0];
            Private::updatePeakSummaries(&series, plot.capacity());
            // The summaries note the write count they were brought up to. If it lagged behind, the
            // decimation would read extremes of points that have since been overwritten.
            QCOMPARE(series.peakWrites, series.writeCount);
            const Private::PlotPoints points = Private::plotSeriesPoints(series, plot.capacity());
            // The points as the widget hands them out, oldest first, so the front and the back
            // give the x range that is really stored.
            const QList<QPointF> stored = plot.points(0);
            QList<qreal> values;
            for (const QPointF &point : stored)
                values.append(point.y());
            Private::PlotFrame frame = paintFrameFor(values, pixelWidth);
            // paintFrameFor assumes that x starts at 0. Once a ring has dropped points that no
            // longer holds, so the range is taken from the stored points, again leaving the first
            // one half a unit outside.
            frame.xMinimum = stored.constFirst().x() + 0.5;
            frame.xMaximum = stored.constLast().x();
            const QList<int> scanned = Private::peakDecimation(points, frame, 0, points.count, pixelWidth, {});
            // The first two entries, the block indexes, are left null, so any difference from the
            // plain scan comes from the fine and coarse summaries alone.
            const QList<int> summarised = Private::peakDecimation(
                points, frame, 0, points.count, pixelWidth, {nullptr, nullptr, &series.peakFine, &series.peakCoarse});
            QVERIFY(scanned.size() > 4);
            QCOMPARE(summarised, scanned);
        }
    }

    void largestTriangleDecimation_data()
    {
        // The rows cover a single inner bucket (1 pixel), fewer points than two a pixel, where all
        // of them may stay, and about 51 and 71 candidates a bucket.
        QTest::addColumn<int>("pixelWidth");
        QTest::addColumn<int>("count");
        QTest::newRow("1 px") << 1 << 50;
        QTest::newRow("50 px") << 50 << 4;
        QTest::newRow("50 px, many") << 50 << 5000;
        QTest::newRow("700 px") << 700 << 100000;
    }

    void largestTriangleDecimation()
    {
        QFETCH(int, pixelWidth);
        QFETCH(int, count);
        // x jumps back and forth: not x-ordered. A flat line with one spike in the middle.
        std::mt19937 engine(9u);
        std::uniform_real_distribution<double> place(0.0, 1000.0);
        PaintProbePlot plot;
        plot.setCapacity(0);
        // The spike sits in the middle of the series by index. Its x is random like the others, so
        // it is the index, not the position, that puts it in a middle bucket.
        const int spike = count / 2;
        for (int index = 0; index < count; ++index)
            plot.appendPoint(0, place(engine), index == spike ? 1.0 : 0.0);
        // A precondition: if x happened to be in order, the plot itself would use the other
        // decimation for such data.
        QVERIFY(!plot.m_series.at(0).xOrdered);
        const Private::PlotFrame frame{QRectF(58, 18, pixelWidth, paintAreaHeight), 0.0, 1000.0, -0.2, 1.2};
        const Private::PlotPoints points = Private::plotSeriesPoints(plot.m_series.at(0), plot.capacity());
        const QList<int> chosen = Private::largestTriangleDecimation(points, frame, 0, count, pixelWidth);
        // The limit is the larger of 3, two points a pixel, and the count itself where it is below
        // that: 3 for 50 points on 1 pixel, 100 for 5000 points on 50.
        QVERIFY(chosen.size() <= std::max(3, std::max(count < 2 * pixelWidth ? count : 0, 2 * pixelWidth)));
        QCOMPARE(chosen.constFirst(), 0);
        QCOMPARE(chosen.constLast(), count - 1);
        // The indexes need not be compared for order here; what matters is that no point follows
        // itself, which would give a segment of no length.
        for (qsizetype index = 1; index < chosen.size(); ++index)
            QVERIFY(chosen.at(index) != chosen.at(index - 1));
        // In a flat line every triangle without the spike is flat or small, so its bucket must
        // choose it. With 4 points the inner buckets hold one point each and there is nothing to
        // choose.
        if (count > 4)
            QVERIFY(chosen.contains(spike));
    }

    // The walk written out as the rule reads, each point mapped where it is used: the decimation
    // must choose exactly these points, whatever it keeps between buckets.
    void largestTriangleDecimationChoosesTheRulesPoints_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::addColumn<int>("pixelWidth");
        QTest::addColumn<int>("count");
        for (const bool ring : {false, true}) {
            // 599 and 601 points on 300 pixels lie on both sides of two a pixel: with 599 the
            // target is the count and a bucket holds exactly one point, with 601 the target is 600
            // and the buckets become fractional.
            for (const auto &[width, count] :
                 std::initializer_list<std::pair<int, int>>{{1, 50}, {50, 5000}, {300, 599}, {300, 601}, {700, 100000}})
                QTest::addRow("%s, %d px, %d points", ring ? "wrapped ring" : "unlimited", width, count)
                    << ring << width << count;
        }
    }

    void largestTriangleDecimationChoosesTheRulesPoints()
    {
        QFETCH(bool, ring);
        QFETCH(int, pixelWidth);
        QFETCH(int, count);
        // A fixed seed makes the data repeatable, so a failing row can be run again with the same
        // points.
        std::mt19937 engine(23u);
        std::uniform_real_distribution<double> place(0.0, 1000.0);
        std::normal_distribution<double> noise(0.0, 0.3);
        PaintProbePlot plot;
        plot.setCapacity(ring ? count : 0);
        // A ring first holds older points, so its head ends away from slot 0.
        for (int index = 0; index < (ring ? count + count / 3 : count); ++index)
            plot.appendPoint(0, place(engine), noise(engine));
        QVERIFY(!plot.m_series.at(0).xOrdered);
        // Oldest first, so an index means the same in this list as in the decimation's view of the
        // ring, wherever the head lies.
        const QList<QPointF> data = plot.points(0);
        QCOMPARE(data.size(), count);
        // The left edge lies at half a pixel and both ranges are narrower than the data: x from 0
        // to 1000 is shown from 100 to 900. Many positions are therefore fractional or outside the
        // area, and they take part in the means and areas like the others.
        const Private::PlotFrame frame{QRectF(58.5, 18, pixelWidth, paintAreaHeight), 100.0, 900.0, -1.0, 1.1};

        const QList<int> expected = largestTrianglesByTheRule(data, frame, count, pixelWidth);

        const Private::PlotPoints points = Private::plotSeriesPoints(plot.m_series.at(0), plot.capacity());
        QCOMPARE(Private::largestTriangleDecimation(points, frame, 0, count, pixelWidth), expected);
    }

    // A bucket's mean is its positions summed in order: with values of 2^53 and small ones, whose
    // sums lose the small ones or not by the order of the additions, any other order gives other
    // means and, over many seeds, other points.
    void largestTriangleDecimationSumsEachBucketInOrder_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::addColumn<int>("pixelWidth");
        QTest::addColumn<int>("count");
        for (const bool ring : {false, true}) {
            for (const auto &[width, count] : std::initializer_list<std::pair<int, int>>{{50, 400}, {300, 9000}})
                QTest::addRow("%s, %d px, %d points", ring ? "wrapped ring" : "unlimited", width, count)
                    << ring << width << count;
        }
    }

    void largestTriangleDecimationSumsEachBucketInOrder()
    {
        QFETCH(bool, ring);
        QFETCH(int, pixelWidth);
        QFETCH(int, count);
        constexpr double huge = 9007199254740992.0;
        // Near 2^53 neighbouring doubles are 1 or 2 apart, so (2^53 + 1) - 2^53 gives 0 while
        // (2^53 - 2^53) + 1 gives 1. A mean thus shows whether the same numbers were added in
        // another order.
        const double values[] = {huge, -huge, 1.0, 3.0, 0.5, 2.0, 1.0, 0.25};
        // One data unit a pixel on both axes, so the positions are the values themselves.
        const Private::PlotFrame frame{QRectF(0, 0, pixelWidth, paintAreaHeight), 0.0, double(pixelWidth), 0.0,
                                       paintAreaHeight};
        // One series might choose the same points in spite of a different mean. A hundred seeds
        // make it likely that a changed order changes at least one choice.
        for (unsigned seed = 0; seed < 100; ++seed) {
            std::mt19937 engine(seed);
            std::uniform_real_distribution<double> place(0.0, 1000.0);
            std::uniform_int_distribution<int> pick(0, 7);
            PaintProbePlot plot;
            plot.setCapacity(ring ? count : 0);
            // x is rounded to whole numbers, whose sums here are exact in any order, so the order
            // of the additions shows in y alone.
            for (int index = 0; index < (ring ? count + count / 3 : count); ++index)
                plot.appendPoint(0, std::round(place(engine)), values[pick(engine)]);
            QVERIFY(!plot.m_series.at(0).xOrdered);
            const QList<QPointF> data = plot.points(0);
            const Private::PlotPoints points = Private::plotSeriesPoints(plot.m_series.at(0), plot.capacity());
            QCOMPARE(Private::largestTriangleDecimation(points, frame, 0, count, pixelWidth),
                     largestTrianglesByTheRule(data, frame, count, pixelWidth));
        }
    }

    // Of equal triangles the earliest point is chosen, however the walk compares its candidates:
    // values on a coarse grid make many areas equal, a level line makes all of them 0.
    void largestTriangleDecimationKeepsTheEarliestOfEqualTriangles_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pixelWidth");
        // The rows differ in how ties arise: one level makes every area 0, while a few levels on a
        // coarse grid repeat the same offsets from the anchor. 1500 points on 300 pixels give
        // buckets of two or three candidates, 50000 on 100 pixels about 250.
        QTest::newRow("level line") << 1 << 20000 << 300;
        QTest::newRow("two levels") << 2 << 20000 << 300;
        QTest::newRow("three levels, short buckets") << 3 << 1500 << 300;
        QTest::newRow("five levels, long buckets") << 5 << 50000 << 100;
    }

    void largestTriangleDecimationKeepsTheEarliestOfEqualTriangles()
    {
        QFETCH(int, levels);
        QFETCH(int, count);
        QFETCH(int, pixelWidth);
        std::mt19937 engine(41u);
        // Forty-one places, ten units apart, for up to 50000 points: many points share a position
        // exactly, which gives exactly equal areas.
        std::uniform_int_distribution<int> place(0, 40);
        std::uniform_int_distribution<int> level(0, levels - 1);
        PaintProbePlot plot;
        plot.setCapacity(0);
        for (int index = 0; index < count; ++index)
            plot.appendPoint(0, 10.0 * place(engine), double(level(engine)));
        QVERIFY(!plot.m_series.at(0).xOrdered);
        const QList<QPointF> data = plot.points(0);
        // Whole-pixel scales, so equal offsets give equal areas.
        const Private::PlotFrame frame{QRectF(58, 18, pixelWidth, 200), 0.0, 400.0 * 400.0 / pixelWidth, -1.0, 3.0};

        // Filled by the reference walk. The check that follows proves that the data really holds
        // equal triangles; without them the test would pass and say nothing about which one is
        // kept.
        int ties = 0;
        const QList<int> expected = largestTrianglesByTheRule(data, frame, count, pixelWidth, &ties);
        QVERIFY(ties > 0);

        const Private::PlotPoints points = Private::plotSeriesPoints(plot.m_series.at(0), plot.capacity());
        // Any point other than the earliest would also move the next anchor, so a tie resolved
        // differently tends to show in several indexes.
        QCOMPARE(Private::largestTriangleDecimation(points, frame, 0, count, pixelWidth), expected);
    }

    // The candidates of a bucket are compared several at a time, in groups and sets of groups, with
    // the few past the last whole group walked one by one: buckets of every length from one group
    // to a few sets of them, on a coarse grid of levels where many triangles are equal.
    void largestTriangleDecimationKeepsTheEarliestAtEveryBucketLength_data()
    {
        QTest::addColumn<int>("bucketLength");
        QTest::addColumn<int>("levels");
        // Sixteen lengths, among them multiples of four and eight and the numbers next to them, so
        // that whole groups alone and every kind of remainder after them occur.
        for (const int length : {4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 20, 23, 24, 28, 31})
            for (const int levels : {1, 2, 3})
                QTest::addRow("%d candidates, %d levels", length, levels) << length << levels;
    }

    void largestTriangleDecimationKeepsTheEarliestAtEveryBucketLength()
    {
        QFETCH(int, bucketLength);
        QFETCH(int, levels);
        constexpr int pixelWidth = 60;
        // Buckets of exactly bucketLength points.
        const int count = (2 * pixelWidth - 2) * bucketLength + 2;
        // The bucket length goes into the seed, so each length sees other points instead of a
        // longer piece of the same ones.
        std::mt19937 engine(53u + unsigned(bucketLength));
        std::uniform_int_distribution<int> place(0, 40);
        std::uniform_int_distribution<int> level(0, levels - 1);
        PaintProbePlot plot;
        plot.setCapacity(0);
        for (int index = 0; index < count; ++index)
            plot.appendPoint(0, 10.0 * place(engine), double(level(engine)));
        QVERIFY(!plot.m_series.at(0).xOrdered);
        const QList<QPointF> data = plot.points(0);
        // Whole-pixel scales, so equal offsets give equal areas.
        const Private::PlotFrame frame{QRectF(58, 18, pixelWidth, 200), 0.0, 400.0, -1.0, 3.0};

        int ties = 0;
        // The target is 2 × 60 = 120, so 118 buckets share the count - 2 inner points. For a
        // length of 4 that is 472 / 118 = 4 exactly, with the buckets 1 to 4, 5 to 8 and so on; no
        // bucket is longer or shorter than the row says.
        const QList<int> expected = largestTrianglesByTheRule(data, frame, count, pixelWidth, &ties);
        QVERIFY(ties > 0);
        const Private::PlotPoints points = Private::plotSeriesPoints(plot.m_series.at(0), plot.capacity());
        QCOMPARE(Private::largestTriangleDecimation(points, frame, 0, count, pixelWidth), expected);
    }

    // The comparison is with the last entry alone, not with the whole list, so 3 may come back
    // once 4 stands between. That is enough for indexes that are appended in order.
    void appendUniqueIndexSkipsARepeat()
    {
        QList<int> list;
        Private::appendUniqueIndex(&list, 3);
        Private::appendUniqueIndex(&list, 3);
        Private::appendUniqueIndex(&list, 4);
        Private::appendUniqueIndex(&list, 3);
        QCOMPARE(list, (QList<int>{3, 4, 3}));
        // A null list is accepted and nothing happens; reaching the end of the test is the check.
        Private::appendUniqueIndex(nullptr, 1);
    }

    // Data and ranges near the ends of the double range overflow spans and scales; the chosen
    // points still all have finite widget positions.
    void decimationReturnsOnlyFinitePositions()
    {
        PaintProbePlot plot;
        plot.setCapacity(0);
        QList<qreal> values;
        // Three values in turn, so neighbouring points are up to 2e308 apart, which is more than a
        // double can hold.
        for (int index = 0; index < 20000; ++index)
            values.append(index % 3 == 0 ? 1e308 : (index % 3 == 1 ? -1e308 : 0.0));
        plot.setSamples(0, values);
        // The height of this range, 3.4e308, overflows to infinity, and by the formula of paintRow
        // the scale becomes 340 / ∞ = 0. For y = 1e308 the distance to the minimum overflows as
        // well, and ∞ × 0 is NaN. Choosing points must not let such a position through.
        const Private::PlotFrame frame{QRectF(58, 18, 700, paintAreaHeight), 0.0, 19999.0, -1.7e308, 1.7e308};
        const Private::PlotPoints points = Private::plotSeriesPoints(plot.m_series.at(0), plot.capacity());
        const QList<int> peaks = Private::peakDecimation(points, frame, 0, 20000, 700, {});
        const QList<int> triangles = Private::largestTriangleDecimation(points, frame, 0, 20000, 700);
        // The loops below would pass on an empty list, so there have to be peaks first.
        QVERIFY(!peaks.isEmpty());
        for (const QList<int> &chosen : {peaks, triangles}) {
            for (const int index : chosen) {
                const QPointF position = frame.map(points.at(index));
                QVERIFY(std::isfinite(position.x()) && std::isfinite(position.y()));
            }
        }
    }

    void thresholds_data()
    {
        QTest::addColumn<int>("areaWidth");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("decimated");
        // The rows stand at the edges of two conditions. 1600 points are drawn as they are and
        // 1601 are decimated on 700 pixels, but on 801 pixels 1601 is still fewer than two points
        // a pixel (1602) and they are drawn as they are.
        QTest::newRow("1600 on 700 px") << 700 << 1600 << false;
        QTest::newRow("1601 on 700 px") << 700 << 1601 << true;
        QTest::newRow("1601 on 801 px") << 801 << 1601 << false;
        QTest::newRow("100000 on 800 px") << 800 << 100000 << true;
    }

    void thresholds()
    {
        QFETCH(int, areaWidth);
        QFETCH(int, count);
        QFETCH(bool, decimated);
        PaintProbePlot plot;
        // With value tags shown, the margins left and right of the plot area take 58 pixels each,
        // so a widget 116 pixels wider than the wanted area gives exactly that area.
        plot.resize(areaWidth + 116, 400);
        plot.setCapacity(0);
        // The limit on visible points and the span are set wide enough for the whole series, so
        // the count in view is the count of the row and not a part of it.
        plot.setMaximumVisiblePoints(count);
        plot.setSamples(0, paintShapeValues(PaintShape::Noise, count, areaWidth, 3u));
        plot.setVisibleSpan(count + 10);
        // The cache is built by painting; before this call there is nothing to read in it.
        test::renderWidget(&plot);
        const RealtimePlotWidget::PlotSeries &series = plot.m_series.at(0);
        // The cached range is half-open, so the difference is the number of points.
        QCOMPARE(series.cachedLastIndex - series.cachedFirstIndex, count);
        QCOMPARE(series.cachedDecimated, decimated);
        QCOMPARE(series.cachedPixelWidth, areaWidth);
        if (decimated)
            QVERIFY(series.renderPoints.size() <= 4 * areaWidth + 2);
        else
            QCOMPARE(series.renderPoints.size(), count);
    }

    void cacheRebuildsOnlyOnAChange()
    {
        PaintProbePlot plot;
        plot.resize(800, 400);
        plot.setSamples(0, paintShapeValues(PaintShape::Walk, 5000, 684, 4u));
        // The counter runs on for the whole process, so the test measures from where it stands
        // now. One series is shown, so each needed rebuild counts one.
        const qint64 start = Private::renderCacheRebuildCount();
        test::renderWidget(&plot);
        test::renderWidget(&plot);
        QCOMPARE(Private::renderCacheRebuildCount() - start, 1);

        // One pixel more width moves the columns, so every cached position is out of date, though
        // the data has not changed.
        plot.resize(801, 400);
        test::renderWidget(&plot);
        test::renderWidget(&plot);
        QCOMPARE(Private::renderCacheRebuildCount() - start, 2);

        // A new view takes other points and another scale from the same data.
        plot.setXRange(100, 3000);
        test::renderWidget(&plot);
        QCOMPARE(Private::renderCacheRebuildCount() - start, 3);

        // A write to the series has to drop the cache too, and once. The second render after it
        // again finds everything unchanged.
        plot.appendSample(0, 0.5);
        test::renderWidget(&plot);
        test::renderWidget(&plot);
        QCOMPARE(Private::renderCacheRebuildCount() - start, 4);
    }

    // A single sample among 100,000 survives into the picture, up or down.
    void spikeReachesTheScreen_data()
    {
        QTest::addColumn<double>("spike");
        QTest::newRow("up") << 1.0;
        QTest::newRow("down") << -1.0;
    }

    void spikeReachesTheScreen()
    {
        QFETCH(double, spike);
        constexpr int count = 100000;
        // Neither end of the series nor a round position: with about 146 samples a pixel column
        // the spike is one of many in its column and survives if the column's extremes do.
        constexpr int spikeIndex = 23456;
        PaintProbePlot plot;
        plot.resize(800, 400);
        plot.setCapacity(count);
        plot.setMaximumVisiblePoints(count);
        // Without the crosshair nothing is drawn over the curve where the probe looks.
        plot.setCrosshairVisible(false);
        QList<qreal> values(count, 0.0);
        values[spikeIndex] = spike;
        plot.setSamples(0, values);
        const QImage image = test::renderWidget(&plot);
        const QRectF area = plot.plotRect();
        // The y range is the one the widget chose for itself, so the tip's position is asked for
        // with the widget's own ranges and not computed from assumed ones.
        double y0 = 0.0;
        double y1 = 0.0;
        plot.visibleYRange(plot.viewXMinimum(), plot.viewXMaximum(), &y0, &y1);
        const QPointF tip = plot.mapToPlot(QPointF(spikeIndex, spike), area, plot.viewXMinimum(), plot.viewXMaximum(),
                                           y0, y1);
        // If the curve were drawn point by point the spike would be visible in any case, and the
        // test would say nothing about decimation.
        QVERIFY(plot.m_series.at(0).cachedDecimated);
        const QColor color = plot.seriesColor(0);
        bool found = false;
        // The tip lies between pixels and the pen has a width, so the 3 × 3 pixels around it are
        // searched and one match is enough.
        for (int dx = -1; dx <= 1 && !found; ++dx) {
            for (int dy = -1; dy <= 1 && !found; ++dy)
                found = test::sameColor(image.pixelColor(int(tip.x()) + dx, int(tip.y()) + dy), color, 4);
        }
        QVERIFY2(found, qPrintable(QStringLiteral("no %1 near (%2, %3)")
                                       .arg(test::colorText(color))
                                       .arg(tip.x())
                                       .arg(tip.y())));
    }

    void panelAndEmptyPlotArea_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void panelAndEmptyPlotArea()
    {
        QFETCH(Theme, theme);
        const PaintThemeColors colors = paintUseTheme(theme);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setGridVisible(false);
        const QImage image = test::renderWidget(&plot);
        const QRectF area = plot.plotRect();
        // Three pixels from the left edge at half height, well inside the left margin and away
        // from the rounded corners.
        QVERIFY(test::sameColor(image.pixelColor(3, 200), colors.panel, 1));
        // 80 pixels below the area's top is clear of the dashed line, which runs at half the
        // height, 170 below it.
        QVERIFY(test::sameColor(image.pixelColor(int(area.center().x()), int(area.top() + 80)), colors.plot, 1));

        // No data: a dashed line along half the plot height, the plot colour a few pixels above.
        const int middle = int(area.top() + area.height() / 2);
        // The line's full colour, a translucent grey over the plot colour. In the dark theme its
        // red is about 66 over 18, in the light theme about 201 over 248.
        const QColor dash = paintBlend(theme == Theme::Dark ? QColor(243, 243, 243, 55) : QColor(31, 31, 31, 55),
                                       colors.plot);
        // One channel is enough, as the colours are greys or close to it. The limits are sorted
        // because the line is lighter than the plot in one theme and darker in the other, and 2
        // allows for rounding.
        const int lowest = std::min(dash.red(), colors.plot.red()) - 2;
        const int highest = std::max(dash.red(), colors.plot.red()) + 2;
        int marked = 0;
        int gaps = 0;
        for (int x = int(area.left()) + 10; x < int(area.right()) - 10; ++x) {
            // The line's middle is at 18 + 170 = 188, the border between rows 187 and 188, so its
            // ink may lie in either row or be shared by both. A column is marked if one of the two
            // differs from the plot colour.
            const QColor above = image.pixelColor(x, middle - 1);
            const QColor below = image.pixelColor(x, middle);
            const bool lineHere = !test::sameColor(above, colors.plot, 1) || !test::sameColor(below, colors.plot, 1);
            if (lineHere) {
                ++marked;
                // Part of the line's colour, never another one: between the plot colour and it.
                for (const QColor &pixel : {above, below})
                    QVERIFY(pixel.red() >= lowest && pixel.red() <= highest);
            } else {
                ++gaps;
            }
            // Checked at each x, so nothing else, such as a grid line or a thicker stroke, may lie
            // just above.
            QVERIFY(test::sameColor(image.pixelColor(x, middle - 5), colors.plot, 1));
        }
        // Both numbers are needed: marks alone would also fit a solid line, gaps alone an empty
        // area. The loop visits 664 columns.
        QVERIFY2(marked > 200 && gaps > 20, qPrintable(QStringLiteral("%1 marked, %2 gaps").arg(marked).arg(gaps)));
    }

    // The two themes are all that the rows hold, so the list is shared and not written twice.
    void hiddenGridKeepsTheAxes_data() { panelAndEmptyPlotArea_data(); }

    void hiddenGridKeepsTheAxes()
    {
        QFETCH(Theme, theme);
        const PaintThemeColors colors = paintUseTheme(theme);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setSamples(0, paintShapeValues(PaintShape::Sine, 300, 684, 1u));
        plot.setGridVisible(false);
        const QImage image = test::renderWidget(&plot);
        const QRectF area = plot.plotRect();
        // Labels of the y axis would stand left of the plot area, so that margin is searched pixel
        // by pixel over the area's height, two pixels clear of its edges.
        for (int y = int(area.top()); y < int(area.bottom()); ++y) {
            for (int x = 2; x < int(area.left()) - 2; ++x)
                QVERIFY2(test::sameColor(image.pixelColor(x, y), colors.panel, 1), "no tick label");
        }
        // The x labels would stand below the area; a probe every 7 pixels along one row is used
        // for them.
        for (int x = int(area.left()) + 10; x < int(area.right()) - 10; x += 7)
            QVERIFY2(test::sameColor(image.pixelColor(x, int(area.bottom()) + 14), colors.panel, 1), "no x label");
        // The axes are still drawn.
        QVERIFY(!test::sameColor(image.pixelColor(int(area.left()), int(area.center().y())), colors.plot, 6));
        QVERIFY(!test::sameColor(image.pixelColor(int(area.center().x()), int(area.bottom())), colors.plot, 6));

        // The same margin searched once more with the grid on. It shows that the region examined
        // above is where labels appear, so finding nothing there meant something.
        plot.setGridVisible(true);
        const QImage withGrid = test::renderWidget(&plot);
        bool labelled = false;
        for (int y = int(area.top()); y < int(area.bottom()) && !labelled; ++y) {
            for (int x = 2; x < int(area.left()) - 2 && !labelled; ++x)
                labelled = !test::sameColor(withGrid.pixelColor(x, y), colors.panel, 1);
        }
        QVERIFY(labelled);
    }

    void valueTagsOffWidenThePlotArea_data() { panelAndEmptyPlotArea_data(); }

    void valueTagsOffWidenThePlotArea()
    {
        QFETCH(Theme, theme);
        const PaintThemeColors colors = paintUseTheme(theme);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setGridVisible(false);
        plot.setValueTagsVisible(false);
        const QImage image = test::renderWidget(&plot);
        // Without tags the right margin shrinks from 58 to 18 pixels, and the area ends at 782.
        QCOMPARE(plot.plotRect().right(), 800.0 - 18.0);
        // The two probes lie 3 pixels on either side of that border, at 779 and 785.
        QVERIFY(test::sameColor(image.pixelColor(800 - 18 - 3, 100), colors.plot, 1));
        QVERIFY(test::sameColor(image.pixelColor(800 - 18 + 3, 100), colors.panel, 1));
        plot.setValueTagsVisible(true);
        const QImage tagged = test::renderWidget(&plot);
        // With the tags back the area ends at 742, so the pixel at 779, plot colour a moment ago,
        // is panel again.
        QVERIFY(test::sameColor(tagged.pixelColor(800 - 18 - 3, 100), colors.panel, 1));
    }

    // A series whose newest point lies above a manual y range shows no tag; one inside it does.
    void valueTagOnlyInsideTheRange_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<double>("newest");
        QTest::addColumn<bool>("tagged");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char *name = theme == Theme::Light ? "light" : "dark";
            QTest::addRow("%s, inside", name) << theme << 0.5 << true;
            QTest::addRow("%s, above", name) << theme << 5.0 << false;
            QTest::addRow("%s, below", name) << theme << -5.0 << false;
        }
    }

    void valueTagOnlyInsideTheRange()
    {
        QFETCH(Theme, theme);
        QFETCH(double, newest);
        QFETCH(bool, tagged);
        const PaintThemeColors colors = paintUseTheme(theme);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setAutoYRange(false);
        // The range has to be set by hand. An automatic one would grow to take in the newest
        // value, and it could not lie outside.
        plot.setYRange(-1, 1);
        // The tag follows the newest point, so the last value is the one that differs between the
        // rows.
        plot.setSamples(0, {0.0, 0.1, 0.2, newest});
        const QImage image = test::renderWidget(&plot);
        const QRectF area = plot.plotRect();
        bool marked = false;
        // Clear of the panel's rounded corners.
        for (int y = int(area.top()) - 10; y < int(area.bottom()) + 10 && !marked; ++y) {
            // Searches the whole strip right of the area, where a tag would stand. It reaches 10
            // pixels above and below the area, because a tag held at the end of the range would
            // stick out there.
            for (int x = int(area.right()) + 4; x < 796 && !marked; ++x)
                marked = !test::sameColor(image.pixelColor(x, y), colors.panel, 1);
        }
        QCOMPARE(marked, tagged);
    }

    // The readout box sits up and right of the crosshair, flips left near the right edge and
    // below near the top edge.
    void readoutBoxFlips_data()
    {
        QTest::addColumn<Theme>("theme");
        // The hover position is in widget coordinates; inside and outside are offsets from it to a
        // pixel the box must cover and to one it must leave free.
        QTest::addColumn<QPointF>("hover");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("outside");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char *name = theme == Theme::Light ? "light" : "dark";
            // The plot area of an 800×400 widget is (58, 18, 684, 340).
            QTest::addRow("%s, middle", name) << theme << QPointF(300, 200) << QPoint(15, -15) << QPoint(-15, -15);
            // The free pixel is just 5 to the right, as 730 + 15 would already lie beyond the
            // area's right edge at 742, where the plot colour cannot be expected.
            QTest::addRow("%s, right edge", name) << theme << QPointF(730, 200) << QPoint(-15, -15) << QPoint(5, -15);
            QTest::addRow("%s, top edge", name) << theme << QPointF(120, 40) << QPoint(15, 15) << QPoint(15, -15);
        }
    }

    void readoutBoxFlips()
    {
        QFETCH(Theme, theme);
        QFETCH(QPointF, hover);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        const PaintThemeColors colors = paintUseTheme(theme);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setGridVisible(false);
        plot.setLegendVisible(false);
        plot.setFillVisible(false);
        plot.setSamples(0, QList<qreal>(200, 0.0)); // a flat line along the bottom
        // The hover comes before the render, so the picture includes the crosshair and its box.
        paintSendMove(&plot, hover);
        const QImage image = test::renderWidget(&plot);
        // The box is the panel colour at alpha 235, so a little of the plot shows through: in the
        // dark theme 18 + 14 × 235 / 255, about 31, where the panel itself is 32.
        const QColor box = paintBlend(QColor(colors.panel.red(), colors.panel.green(), colors.panel.blue(), 235),
                                      colors.plot);
        const QPoint at = hover.toPoint();
        QVERIFY2(test::sameColor(image.pixelColor(at + inside), box, 1),
                 qPrintable(test::colorText(image.pixelColor(at + inside))));
        const QPoint away = at + outside;
        if (away.y() >= 18)
            QVERIFY2(test::sameColor(image.pixelColor(away), colors.plot, 1),
                     qPrintable(test::colorText(image.pixelColor(away))));
    }

    void accentColourFollowsAtPaint_data() { panelAndEmptyPlotArea_data(); }

    void accentColourFollowsAtPaint()
    {
        QFETCH(Theme, theme);
        paintUseTheme(theme);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setGridVisible(false);
        plot.setLegendVisible(false);
        plot.setFillVisible(false);
        plot.setAutoYRange(false);
        plot.setYRange(-1, 1);
        // Series 6 is the first of the palette that takes the accent colour, so seven are needed.
        // The other six are hidden and the pixel probed further down can belong to no other curve.
        while (plot.seriesCount() < 7)
            plot.addSeries();
        for (int series = 0; series < 6; ++series)
            plot.setSeriesVisible(series, false);
        plot.setSamples(6, QList<qreal>(100, 0.0)); // y 0 lies on the row boundary 188
        // Colours are asked for by index: series 6 gives the theme's colour, 1 and 5 give fixed
        // ones.
        QCOMPARE(plot.seriesColor(6), themeColor());
        QCOMPARE(plot.seriesColor(1), QColor(0x16, 0xa3, 0x4a));
        QCOMPARE(plot.seriesColor(5), QColor(0x0e, 0xa5, 0xe9));
        // An index one past the last series and a negative one give an invalid colour and do not
        // reach into the list.
        QVERIFY(!plot.seriesColor(7).isValid());
        QVERIFY(!plot.seriesColor(-1).isValid());
        QCOMPARE(plot.curveColor(), themeColor());
        // The area runs from 18 to 358, so 0 in the range -1 to 1 lies at y = 188, and row 187 is
        // the one right above that border.
        QVERIFY(test::sameColor(test::renderWidget(&plot).pixelColor(400, 187), themeColor(), 2));

        // Repaint requests of a hidden widget lead to no paint event, so the plot has to be on
        // screen for what follows.
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        // Lets paints that are still waiting from showing the window go through before the counter
        // is attached, so that they are not taken for the accent's repaint.
        QCoreApplication::processEvents();
        int paints = 0;
        // A local class cannot have signals or slots of its own, and this one needs none:
        // overriding the virtual event filter is enough. It counts through a pointer into the
        // test's own variable.
        struct Counter : QObject {
            int *count;
            explicit Counter(int *target) : count(target) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                // false passes the event on, so the plot still paints while it is watched.
                return false;
            }
        } counter(&paints);
        plot.installEventFilter(&counter);
        ThemeManager::instance()->setAccentColor(QColor(0xd1, 0x34, 0x38));
        // Runs the event loop until a paint arrives or the time is up. A colour change that
        // updated the state without asking for a repaint would fail here.
        QTRY_VERIFY(paints > 0);
        QCOMPARE(plot.seriesColor(6), themeColor());
        QVERIFY(test::sameColor(test::renderWidget(&plot).pixelColor(400, 187), themeColor(), 2));
        // Detached before the counter and the variable it writes to go out of scope.
        plot.removeEventFilter(&counter);
    }

    void hiddenSeriesFadesItsLegendEntry()
    {
        PaintProbePlot plot;
        plot.resize(800, 400);
        plot.addSeries(QStringLiteral("Second"));
        plot.setSamples(0, QList<qreal>(50, 0.0));
        plot.setSamples(1, QList<qreal>(50, 0.5));
        plot.setSeriesVisible(1, false);
        const QImage image = test::renderWidget(&plot);
        QCOMPARE(plot.m_legendHitAreas.size(), 2);
        // The hit area of the second legend entry, filled by the paint just done. It stays present
        // for a hidden series, since a click on it is the way to show the series again.
        const QRectF entry = plot.m_legendHitAreas.at(1);
        QVERIFY(!entry.isEmpty());
        // 11 pixels from the left lies on the short line that shows the series' colour, ahead of
        // the label.
        const QColor line = image.pixelColor(int(entry.left() + 11), int(entry.center().y()));
        QVERIFY(!test::sameColor(line, plot.seriesColor(1), 20));
        const QColor shown = image.pixelColor(int(plot.m_legendHitAreas.at(0).left() + 11),
                                              int(plot.m_legendHitAreas.at(0).center().y()));
        // The visible series is the control: at the same place of its own entry the full colour
        // appears, so the difference above comes from the fading and not from probing beside the
        // line.
        QVERIFY(test::sameColor(shown, plot.seriesColor(0), 20));

        plot.setLegendVisible(false);
        test::renderWidget(&plot);
        // Without a legend the areas have to be emptied, or a click on the bare plot would still
        // toggle a series. The list keeps an entry for each series.
        QVERIFY(plot.m_legendHitAreas.at(0).isEmpty() && plot.m_legendHitAreas.at(1).isEmpty());
    }

    // The legend's label widths are measured once and kept: after each change of the labels or
    // the font, the legend lies and looks as on a plot painted for the first time.
    void keptLegendWidthsFollowEveryChange_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("renamed") << 0;
        QTest::newRow("named empty") << 1;
        QTest::newRow("series added") << 2;
        QTest::newRow("series removed") << 3;
        QTest::newRow("larger font") << 4;
        QTest::newRow("bold font") << 5;
        QTest::newRow("other theme") << 6;
    }

    void keptLegendWidthsFollowEveryChange()
    {
        QFETCH(int, change);
        paintUseTheme(Theme::Light);
        // Three series with labels of different length and script, so that a width kept for the
        // wrong label shows as a shifted entry.
        const auto setUp = [](PaintProbePlot *plot) {
            plot->resize(800, 400);
            plot->addSeries(QStringLiteral("Druck"));
            plot->addSeries(QStringLiteral("温度"));
            for (int series = 0; series < plot->seriesCount(); ++series)
                plot->setSamples(series, QList<qreal>(50, 0.25 * series));
        };
        const auto apply = [change](PaintProbePlot *plot) {
            switch (change) {
            case 0: plot->setSeriesName(1, QStringLiteral("Durchfluss")); break;
            // An empty name gives a label of another width, or a fallback text, and in both cases
            // the old width must not be used.
            case 1: plot->setSeriesName(2, QString()); break;
            case 2: plot->addSeries(QStringLiteral("Wide series name")); break;
            // Removing the first series moves the others down by one, so widths kept by index
            // would now belong to the wrong labels.
            case 3: plot->removeSeries(0); break;
            case 4: {
                QFont font = plot->font();
                // The font is copied, changed and set again, so everything but the size stays as
                // it was.
                font.setPointSizeF(font.pointSizeF() + 4.0);
                plot->setFont(font);
                break;
            }
            case 5: {
                QFont font = plot->font();
                font.setBold(true);
                plot->setFont(font);
                break;
            }
            default:
                paintUseTheme(Theme::Dark);
                // Lets notices of the theme change that may be waiting in the event loop reach the
                // plot before it is painted.
                QCoreApplication::processEvents();
                break;
            }
        };
        PaintProbePlot kept;
        setUp(&kept);
        // This first render is what fills the kept widths; without it both plots would be
        // measuring for the first time.
        test::renderWidget(&kept);
        apply(&kept);
        const QImage keptImage = test::renderWidget(&kept);
        // Goes through the same steps but has never been painted before the change, so it cannot
        // hold an old width.
        PaintProbePlot fresh;
        setUp(&fresh);
        apply(&fresh);
        const QImage freshImage = test::renderWidget(&fresh);
        // The rectangles are compared ahead of the pictures, since they tell a wrong width more
        // plainly than a pixel difference does.
        QCOMPARE(kept.m_legendHitAreas, fresh.m_legendHitAreas);
        QCOMPARE(keptImage, freshImage);
    }

    void tinyPlotAreaPaintsOnlyThePanel()
    {
        RealtimePlotWidget plot;
        // The side margins of 58 pixels each leave a plot area 2 pixels wide, too narrow for a
        // curve or a frame.
        plot.resize(118, 200);
        plot.setSamples(0, {1, 2, 3});
        const QImage image = test::renderWidget(&plot);
        // Samples every third pixel in both directions, a few pixels in from the edges because of
        // the panel's border and corners.
        for (int x = 2; x < 116; x += 3) {
            for (int y = 4; y < 196; y += 3)
                QVERIFY(test::sameColor(image.pixelColor(x, y), QColor(255, 255, 255), 1));
        }
    }

    void singlePointIsADot()
    {
        PaintProbePlot plot;
        plot.resize(800, 400);
        plot.setGridVisible(false);
        // With scrolling on, the view would follow the newest point and the range set next would
        // not hold.
        plot.setAutoScroll(false);
        plot.setXRange(-10, 10);
        plot.setAutoYRange(false);
        plot.setYRange(-1, 1);
        plot.appendPoint(0, 0.0, 0.0);
        const QImage image = test::renderWidget(&plot);
        // One point makes no segment, so a curve drawn as lines would show nothing; the cache
        // still has to hold the point for the dot.
        QCOMPARE(plot.m_series.at(0).renderPoints.size(), 1);
        const QPointF centre = plot.m_series.at(0).renderPoints.constFirst();
        QVERIFY(test::sameColor(image.pixelColor(centre.toPoint()), plot.seriesColor(0), 30));
    }

    // Data and ranges near the ends of the double range paint without undefined behaviour.
    void extremeValuesPaint_data()
    {
        QTest::addColumn<bool>("manualRange");
        QTest::addColumn<int>("count");
        QTest::newRow("auto range, few") << false << 100;
        QTest::newRow("auto range, decimated") << false << 5000;
        QTest::newRow("manual range, few") << true << 100;
        QTest::newRow("manual range, decimated") << true << 5000;
    }

    void extremeValuesPaint()
    {
        QFETCH(bool, manualRange);
        QFETCH(int, count);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.addSeries();
        // The second series steps back from x = 0 to x = -1, so both ordered and unordered data
        // are painted in each row.
        plot.appendPoint(1, 0.0, 1.0);
        plot.appendPoint(1, -1.0, 1.0); // not x-ordered
        QList<qreal> values;
        for (int index = 0; index < count; ++index)
            values.append(index % 2 == 0 ? 1e308 : -1e308);
        plot.setSamples(0, values);
        if (manualRange) {
            plot.setAutoYRange(false);
            plot.setYRange(-1.7e308, 1.7e308);
        }
        // A hover adds the crosshair and its readout to the paint, which have to cope with the
        // same extreme values.
        paintSendMove(&plot, QPointF(300, 200));
        const QImage image = test::renderWidget(&plot);
        // The picture's content is not judged. What counts is that the paint gets through values
        // whose differences overflow, with whatever checks the build has switched on.
        QVERIFY(!image.isNull());
    }

    // Opaque decimated curves are written into the plot's picture without the painter; each pixel
    // must be the one the painter's own drawing of the segments gives, compared exactly: curves as
    // the peak decimation leaves them (steep runs a few thousandths of a pixel apart in x), and
    // segments in every direction, within 1/64 pixel of level or upright, and leaving the clip,
    // at no offset and at a whole-pixel offset of the painter.
    void decimatedCurvesWrittenDirectlyMatchThePainter_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QPoint>("offset");
        for (const QPoint &offset : {QPoint(0, 0), QPoint(17, 9)}) {
            // The offset goes into the row's name, so that the same shape at two offsets gives two
            // different names.
            const QString at = QStringLiteral(" at (%1, %2)").arg(offset.x()).arg(offset.y());
            for (const PaintShape shape :
                 {PaintShape::Noise, PaintShape::Walk, PaintShape::Sine, PaintShape::Spikes, PaintShape::Ties})
                QTest::newRow(qPrintable(paintShapeName(shape) + at)) << int(shape) << offset;
            // -1 is no shape: the test then makes up its own segments.
            QTest::newRow(qPrintable(QStringLiteral("segments") + at)) << -1 << offset;
        }
    }

    void decimatedCurvesWrittenDirectlyMatchThePainter()
    {
        QFETCH(int, shape);
        QFETCH(QPoint, offset);
        const QRectF area(58, 18, 684, paintAreaHeight);
        // One pixel in from the area on all sides, so the curve does not cover the frame.
        const QRectF clip = area.adjusted(1, 1, -1, -1);
        QList<QPointF> points;
        if (shape >= 0) {
            PaintProbePlot plot;
            plot.resize(800, 400);
            plot.setCapacity(0);
            plot.setMaximumVisiblePoints(60000);
            const QList<qreal> values = paintShapeValues(PaintShape(shape), 60000, 684, 9u);
            plot.setSamples(0, values);
            const Private::PlotFrame frame = paintFrameFor(values, 684);
            // Fills the cache for the whole series at the width of the area, so the points
            // compared are decimated ones.
            plot.rebuildRenderCache(0, 0, 60000, area, frame.xMinimum, frame.xMaximum, frame.yMinimum,
                                    frame.yMaximum, 684, true);
            points = plot.m_series.at(0).renderPoints;
            QVERIFY(points.size() > 2);
        } else {
            std::mt19937 engine(17u);
            std::uniform_real_distribution<double> across(area.left() - 20.0, area.right() + 20.0);
            std::uniform_real_distribution<double> up(area.top() - 20.0, area.bottom() + 20.0);
            // ±0.03 is about twice 1/64 = 0.0156, so nearly level and nearly upright segments fall
            // on both sides of that limit.
            std::uniform_real_distribution<double> near(-0.03, 0.03);
            std::uniform_real_distribution<double> far(-40.0, 40.0);
            QPointF at(across(engine), up(engine));
            points.append(at);
            for (int index = 0; index < 20000; ++index) {
                // Four kinds in turn: nearly upright, nearly level, any short direction, and a
                // jump to anywhere, which brings long segments and new starting places.
                switch (index % 4) {
                case 0: at += QPointF(near(engine), far(engine)); break;
                case 1: at += QPointF(far(engine), near(engine)); break;
                case 2: at += QPointF(far(engine), far(engine)); break;
                default: at = QPointF(across(engine), up(engine)); break;
                }
                // Held within 20 pixels around the area. Points may still lie outside the clip,
                // and segments do cross it, but the walk cannot drift away for good.
                at = QPointF(std::clamp(at.x(), area.left() - 20.0, area.right() + 20.0),
                             std::clamp(at.y(), area.top() - 20.0, area.bottom() + 20.0));
                points.append(at);
            }
        }
        const QColor color(0x16, 0xa3, 0x4a);
        const QPen pen(color, Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        const auto canvas = [] {
            QImage image(840, 430, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(248, 250, 252));
            return image;
        };
        QImage painted = canvas();
        {
            QPainter painter(&painted);
            painter.translate(offset);
            painter.setClipRect(clip);
            painter.setPen(pen);
            Private::drawDecimatedCurve(&painter, points);
        }
        QImage written = canvas();
        QList<QLineF> crossing;
        {
            // The pixel pointer is taken before a painter opens on the picture. bits() detaches a
            // shared image, and the writer and the painter have to work on the same memory.
            const Private::PlotRaster raster{written.bits(), written.bytesPerLine(), clip.translated(offset).toRect(),
                                             QPointF(offset)};
            QPainter painter(&written);
            painter.translate(offset);
            painter.setClipRect(clip);
            painter.setPen(pen);
            // The writer draws the segments it can place inside the clip and puts the rest into
            // crossing, which the painter adds on the next line. The colour is opaque, so it makes
            // no difference that those come last.
            Private::rasterizeDecimatedCurve(raster, points, color.rgba(), &crossing);
            painter.drawLines(crossing);
        }
        // Were most segments handed back, the painter would be compared with itself. Less than a
        // quarter may be.
        QVERIFY(crossing.size() < points.size() / 4);
        QVERIFY(painted != canvas());
        // Counted rather than compared as a whole, so that a failure gives the number of wrong
        // pixels.
        qsizetype differing = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x)
                differing += painted.pixel(x, y) != written.pixel(x, y);
        }
        QCOMPARE(differing, qsizetype(0));
    }

    // Each segment alone, in a cell of its own, so no pixel of one can hide a wrong pixel of
    // another: every direction and length a decimated curve has, ends anywhere within a pixel,
    // in every series colour of both themes, at no offset and at whole-pixel offsets; by the
    // processor's vector code and by the baseline code.
    void decimatedSegmentsWrittenAloneMatchThePainter_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("vector");
        // Indexed by kind, in the order of the cases in the test below.
        const char *const kinds[] = {"steep", "shallow", "any", "nearly level", "nearly upright", "short"};
        for (const bool vector : {true, false}) {
            for (const Theme theme : {Theme::Light, Theme::Dark}) {
                for (int kind = 0; kind < 6; ++kind) {
                    for (const QPoint &offset : {QPoint(0, 0), QPoint(3, 11)}) {
                        QTest::newRow(qPrintable(QStringLiteral("%1 %2 at (%3, %4)%5")
                                                     .arg(theme == Theme::Dark ? "dark" : "light", kinds[kind])
                                                     .arg(offset.x())
                                                     .arg(offset.y())
                                                     .arg(vector ? "" : ", baseline")))
                            << theme << kind << offset << vector;
                    }
                }
            }
        }
    }

    void decimatedSegmentsWrittenAloneMatchThePainter()
    {
        QFETCH(Theme, theme);
        QFETCH(int, kind);
        QFETCH(QPoint, offset);
        QFETCH(bool, vector);
        paintUseTheme(theme);
        // The switch holds for the whole process, not for one plot or one call.
        Private::setDecimatedCurveUsesAvx2(vector);
        // QVERIFY and QCOMPARE leave the function when they fail, so the switch is put back by a
        // guard. Otherwise a failure in a baseline row would leave later tests on the baseline
        // code.
        const auto restore = qScopeGuard([] { Private::setDecimatedCurveUsesAvx2(true); });
        RealtimePlotWidget plot;
        // The plot serves as the source of the series colours and is not painted.
        while (plot.seriesCount() < 6)
            plot.addSeries();
        // 30 × 16 cells of 24 pixels give 480 segments, each with room around it.
        constexpr int cell = 24;
        constexpr int columns = 30;
        constexpr int rows = 16;
        const QRect clip(2, 2, columns * cell - 4, rows * cell - 4);
        std::mt19937 engine(23u + unsigned(kind));
        std::uniform_real_distribution<double> within(0.0, 1.0);
        std::uniform_real_distribution<double> tiny(-1.0 / 64.0, 1.0 / 64.0);
        // Ends of at most 9 pixels from the cell's middle, so a pen of 1.35 stays inside the cell.
        const auto segmentIn = [&](int column, int row) {
            // The middle lies at 12 to 13 pixels into the cell, at a random fraction, so the ends
            // fall anywhere within a pixel.
            const QPointF middle(column * cell + 12.0 + within(engine), row * cell + 12.0 + within(engine));
            QPointF across;
            // Each kind limits the vector from one end to the other. Steep, for one, is at most
            // 0.75 pixels in x and 8 in y either way, and nearly upright stays within 1/64 pixel
            // in x.
            switch (kind) {
            case 0: across = QPointF(within(engine) * 1.5 - 0.75, within(engine) * 16.0 - 8.0); break;
            case 1: across = QPointF(within(engine) * 16.0 - 8.0, within(engine) * 1.5 - 0.75); break;
            case 2: across = QPointF(within(engine) * 16.0 - 8.0, within(engine) * 16.0 - 8.0); break;
            case 3: across = QPointF(within(engine) * 16.0 - 8.0, tiny(engine)); break;
            case 4: across = QPointF(tiny(engine), within(engine) * 16.0 - 8.0); break;
            default: across = QPointF(within(engine) * 2.0 - 1.0, within(engine) * 2.0 - 1.0); break;
            }
            // Laid evenly around the middle, so an end is at most 4 pixels away from it in each
            // direction, and the half pen of 0.675 still fits into the cell.
            return QLineF(middle - across / 2.0, middle + across / 2.0);
        };
        QList<QLineF> segments;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                segments.append(segmentIn(column, row));
        }
        for (int series = 0; series < plot.seriesCount(); ++series) {
            const QColor color = plot.seriesColor(series);
            // Opaque colour is a precondition of the direct writer, which sets pixels and does not
            // blend them.
            QVERIFY(color.alpha() == 255);
            const QPen pen(color, Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            const auto canvas = [&] {
                // The extra 8 and 16 pixels make room for the offset of (3, 11), so the moved clip
                // still lies inside the picture.
                QImage image(columns * cell + 8, rows * cell + 16, QImage::Format_ARGB32_Premultiplied);
                image.fill(theme == Theme::Dark ? QColor(18, 18, 18) : QColor(248, 250, 252));
                return image;
            };
            QImage painted = canvas();
            {
                QPainter painter(&painted);
                painter.translate(offset);
                painter.setClipRect(clip);
                painter.setPen(pen);
                painter.drawLines(segments);
            }
            QImage written = canvas();
            {
                const Private::PlotRaster raster{written.bits(), written.bytesPerLine(), clip.translated(offset),
                                                 QPointF(offset)};
                QList<QLineF> crossing;
                // One call for each segment, so the code that takes several at once has no part in
                // it.
                for (const QLineF &segment : std::as_const(segments))
                    Private::rasterizeDecimatedCurve(raster, {segment.p1(), segment.p2()}, color.rgba(), &crossing);
                // All cells lie inside the clip with pixels to spare, so nothing may be handed
                // back. If something were, it would be missing from the picture.
                QVERIFY(crossing.isEmpty());
            }
            QVERIFY(painted != canvas());
            qsizetype differing = 0;
            for (int y = 0; y < painted.height(); ++y) {
                for (int x = 0; x < painted.width(); ++x)
                    differing += painted.pixel(x, y) != written.pixel(x, y);
            }
            QCOMPARE(differing, qsizetype(0));
        }
    }

    // The baseline code writes the pixels the vector code writes, on curves as the peak decimation
    // leaves them, with segments leaving the clip handed back alike.
    void decimatedCurvesByTheBaselineCodeMatchTheVectorCode_data()
    {
        QTest::addColumn<int>("shape");
        for (const PaintShape shape :
             {PaintShape::Noise, PaintShape::Walk, PaintShape::Sine, PaintShape::Spikes, PaintShape::Ties})
            QTest::newRow(qPrintable(paintShapeName(shape))) << int(shape);
    }

    void decimatedCurvesByTheBaselineCodeMatchTheVectorCode()
    {
        QFETCH(int, shape);
        const QRectF area(58, 18, 684, paintAreaHeight);
        PaintProbePlot plot;
        plot.resize(800, 400);
        plot.setCapacity(0);
        plot.setMaximumVisiblePoints(60000);
        const QList<qreal> values = paintShapeValues(PaintShape(shape), 60000, 684, 5u);
        plot.setSamples(0, values);
        const Private::PlotFrame frame = paintFrameFor(values, 684);
        // A range a little narrower than the data's, so the curve leaves the clip at both ends.
        plot.rebuildRenderCache(0, 0, 60000, area, frame.xMinimum, frame.xMaximum, frame.yMinimum + 0.2,
                                frame.yMaximum - 0.2, 684, true);
        const QList<QPointF> points = plot.m_series.at(0).renderPoints;
        QVERIFY(points.size() > 2);
        // Sets the switch for one picture and puts it back before returning. Nothing in between
        // can leave early, so no guard is needed.
        const auto written = [&](bool vector, QList<QLineF> *crossing) {
            QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(248, 250, 252));
            Private::setDecimatedCurveUsesAvx2(vector);
            const Private::PlotRaster raster{image.bits(), image.bytesPerLine(), area.adjusted(1, 1, -1, -1).toRect(),
                                             QPointF(0, 0)};
            Private::rasterizeDecimatedCurve(raster, points, qRgb(0x0e, 0xa5, 0xe9), crossing);
            Private::setDecimatedCurveUsesAvx2(true);
            return image;
        };
        QList<QLineF> vectorCrossing;
        QList<QLineF> baselineCrossing;
        const QImage vector = written(true, &vectorCrossing);
        const QImage baseline = written(false, &baselineCrossing);
        // The order counts as well as the content: both codes have to hand back the same segments
        // in the same sequence.
        QCOMPARE(baselineCrossing, vectorCrossing);
        QImage blank(800, 400, QImage::Format_ARGB32_Premultiplied);
        blank.fill(QColor(248, 250, 252));
        QVERIFY(vector != blank);
        // The first point maps onto the area's left edge, one pixel outside the clip, so there has
        // to be at least one such segment. An empty list on both sides would make the comparison
        // above worthless.
        QVERIFY(!vectorCrossing.isEmpty());
        QCOMPARE(baseline, vector);
    }

    // Curves whose pen corners lie a hair from a grid line of 1/64 pixel, where the floor of a corner
    // depends on the last bits of the pen's width: each segment turns so that an end's corner x
    // falls on a grid line, just before it or just after it. The written pixels are the painter's,
    // by the vector code (four segments at a time and one by one) and by the baseline code.
    void decimatedCurvesWithCornersOnGridLinesMatchThePainter_data()
    {
        // The shift is the distance from the grid line in pixels: none, or a few times the spacing
        // of doubles at such coordinates, in both directions.
        QTest::addColumn<double>("shift");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("vector");
        for (const bool vector : {true, false}) {
            for (const double shift : {0.0, 1e-13, -1e-13, 2e-12, -2e-12}) {
                for (const QPoint &offset : {QPoint(0, 0), QPoint(3, 11)}) {
                    QTest::newRow(qPrintable(QStringLiteral("shift %1 at (%2, %3)%4")
                                                 .arg(shift)
                                                 .arg(offset.x())
                                                 .arg(offset.y())
                                                 .arg(vector ? "" : ", baseline")))
                        << shift << offset << vector;
                }
            }
        }
    }

    void decimatedCurvesWithCornersOnGridLinesMatchThePainter()
    {
        QFETCH(double, shift);
        QFETCH(QPoint, offset);
        QFETCH(bool, vector);
        Private::setDecimatedCurveUsesAvx2(vector);
        const auto restore = qScopeGuard([] { Private::setDecimatedCurveUsesAvx2(true); });
        const QRectF clip(20, 20, 600, 300);
        std::mt19937 engine(41u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        QList<QPointF> points{QPointF(300.0, 170.0)};
        for (int index = 0; index < 6000; ++index) {
            // A copy, not a reference: the append at the end of the loop may move the list's
            // memory.
            const QPointF at = points.constLast();
            // The corner across the pen from this end lies 0.675 × |dy| / length to its side.
            const double gridLine = std::ceil((at.x() + 0.2 + 0.3 * unit(engine)) * 64.0) / 64.0 + shift;
            // The corner's sideways offset is half the pen times the sine of the segment's slope,
            // solved here for the sine. The grid line lies 0.2 to about 0.516 pixels away, so with
            // half a pen of 0.675 the sine is between about 0.30 and 0.76 and the root below is
            // real.
            const double sine = (gridLine - at.x()) / (0.5 * Private::kDecimatedPenWidth);
            const double cosine = std::sqrt(1.0 - sine * sine);
            const double length = 2.0 + 6.0 * unit(engine);
            // The signs are drawn at random. They mirror the segment and leave |dy| / length as it
            // is, so one of the end's two corners still falls on the grid line.
            double dx = length * cosine * (unit(engine) < 0.5 ? -1.0 : 1.0);
            double dy = length * sine * (unit(engine) < 0.5 ? -1.0 : 1.0);
            if (!clip.adjusted(4, 4, -4, -4).contains(at + QPointF(dx, 0)))
                dx = -dx;
            if (!clip.adjusted(4, 4, -4, -4).contains(at + QPointF(0, dy)))
                dy = -dy;
            // Each step turns back where it would come within 4 pixels of the clip's border. No
            // segment is then handed back to the painter, which paintCurveDifferences requires.
            points.append(at + QPointF(dx, dy));
        }
        const PaintCurveDifferences differences = paintCurveDifferences(points, clip, offset);
        QVERIFY(differences.painted);
        QCOMPARE(differences.asCurve, qsizetype(0));
        QCOMPARE(differences.bySegment, qsizetype(0));
    }

    // Staircases of upright and level segments whose pen edges lie a hair from a pixel's border
    // (the rasteriser fills the pixels whose centres lie within), where the filled columns and rows
    // depend on the last bits of the pen's width. The written pixels are the painter's, by the
    // vector code and by the baseline code.
    void decimatedStaircasesWithEdgesOnPixelBordersMatchThePainter_data()
    {
        // The same shifts, offsets and codes apply, so the rows are shared.
        decimatedCurvesWithCornersOnGridLinesMatchThePainter_data();
    }

    void decimatedStaircasesWithEdgesOnPixelBordersMatchThePainter()
    {
        QFETCH(double, shift);
        QFETCH(QPoint, offset);
        QFETCH(bool, vector);
        Private::setDecimatedCurveUsesAvx2(vector);
        const auto restore = qScopeGuard([] { Private::setDecimatedCurveUsesAvx2(true); });
        const QRectF clip(20, 20, 600, 300);
        std::mt19937 engine(43u);
        // Both ranges keep at least 10 pixels from the clip's border, so no segment has to be left
        // to the painter.
        std::uniform_int_distribution<int> column(30, 600);
        std::uniform_int_distribution<int> row(30, 300);
        std::uniform_int_distribution<int> side(0, 1);
        // Half the pen beside an upright or level segment's line: an edge at x - 0.675 + 0.5 or
        // x + 0.675 - 0.5 falls on a whole number at these offsets from one.
        const auto nearBorder = [&](int whole) { return whole + (side(engine) ? 0.175 : -0.175) + shift; };
        // At x = 100.175 the pen's left edge is 100.175 - 0.675 = 99.5, the centre of pixel column
        // 99; at 99.825 the right edge is 100.5, the centre of column 100. Whether that column is
        // filled then hangs on the shift of 1e-13 or so.
        QList<QPointF> points{QPointF(nearBorder(column(engine)), nearBorder(row(engine)))};
        for (int index = 0; index < 4000; ++index) {
            const QPointF at = points.constLast();
            // Changes one coordinate at a time and repeats the other exactly, so the segments are
            // truly upright or level and alternate.
            points.append(index % 2 == 0 ? QPointF(at.x(), nearBorder(row(engine)))
                                         : QPointF(nearBorder(column(engine)), at.y()));
        }
        const PaintCurveDifferences differences = paintCurveDifferences(points, clip, offset);
        QVERIFY(differences.painted);
        QCOMPARE(differences.asCurve, qsizetype(0));
        QCOMPARE(differences.bySegment, qsizetype(0));
    }

    // The fill under a decimated curve covers, once, exactly the pixels of the per-column spans
    // from the curve's crossing of each column's centre line down to the bottom.
    void theFillUnderACurveCoversEachColumnSpanOnce_data()
    {
        QTest::addColumn<PaintShape>("shape");
        // The left edge of the area moves in fractions of a pixel between the rows, so the first
        // and last column are cut at different places.
        QTest::addColumn<double>("left");
        QTest::newRow("noise") << PaintShape::Noise << 58.0;
        QTest::newRow("walk, fractional area") << PaintShape::Walk << 57.35;
        QTest::newRow("spikes") << PaintShape::Spikes << 58.5;
        QTest::newRow("ties") << PaintShape::Ties << 60.8;
    }

    void theFillUnderACurveCoversEachColumnSpanOnce()
    {
        QFETCH(PaintShape, shape);
        QFETCH(double, left);
        const QRectF area(left, 18.25, 500.0, paintAreaHeight);
        // Four points a column from just left of the area to just right of it, some above the
        // top and some below the bottom.
        const QList<qreal> values = paintShapeValues(shape, 2016, 504, 5u);
        QList<QPointF> points;
        for (int index = 0; index < values.size(); ++index) {
            // The value is limited to ±2 and then scaled by 0.3, so y runs from -0.1 to 1.1 of the
            // height. Spikes reach 34 pixels beyond the area at the top and at the bottom.
            const double y = area.top() + area.height() * (0.5 - 0.3 * std::clamp(values.at(index), -2.0, 2.0));
            points.append(QPointF(area.left() - 2.0 + index * 0.25, y));
        }
        // Translucent at the top and fading to nothing. A pixel filled twice would come out
        // darker, so equal pictures also prove that each is covered once.
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0.0, QColor(37, 99, 235, 34));
        gradient.setColorAt(1.0, QColor(37, 99, 235, 0));

        const auto canvas = [] {
            QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(248, 250, 252));
            return image;
        };
        QImage filled = canvas();
        {
            QPainter painter(&filled);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            Private::fillUnderDecimatedCurve(&painter, points, area);
        }
        // The reference: the same brush, with one rectangle for each pixel column.
        QImage columns = canvas();
        {
            QPainter painter(&columns);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            const double bottom = area.top() + area.height();
            // The first column is the one whose centre is not left of the first point, and not
            // left of the area. With the points starting at 56 and the area at 58, that is the
            // larger of 56 and 58.
            const int first = int(std::max(std::ceil(points.constFirst().x() - 0.5), std::floor(area.left())));
            // The same at the other end: the last column's centre is not right of the last point,
            // and the column does not go past the area's right edge.
            const int last = int(std::min(std::floor(points.constLast().x() - 0.5), std::ceil(area.right())));
            for (int column = first; column <= last; ++column) {
                const double centre = column + 0.5;
                qsizetype segment = 0;
                // Looks for the segment that reaches the column's centre. The bound keeps one
                // point after the segment's start, so the last segment serves any centre further
                // right.
                while (segment + 2 < points.size() && points.at(segment + 1).x() < centre)
                    ++segment;
                const QPointF from = points.at(segment);
                const QPointF to = points.at(segment + 1);
                // How far along the segment the centre lies. The limits keep a centre outside the
                // points on an end's height instead of extending the line.
                const double share = std::clamp((centre - from.x()) / (to.x() - from.x()), 0.0, 1.0);
                const double y = from.y() + (to.y() - from.y()) * share;
                // The span runs between the curve and the bottom, whichever is higher. It is cut
                // one pixel beyond the area, so a point far above the area does not make a span of
                // any length.
                const double low = std::max(std::min(y, bottom), area.top() - 1.0);
                const double high = std::min(std::max(y, bottom), bottom + 1.0);
                // A pixel row belongs to the span if its centre does: from 100.3 on the first row
                // is 100, whose centre is at 100.5, and from 100.6 on it is 101.
                const int top = int(std::ceil(low - 0.5));
                const int end = int(std::ceil(high - 0.5));
                // Where the curve meets the bottom there is no row centre in between, and no
                // rectangle is drawn.
                if (end > top)
                    painter.drawRect(QRect(column, top, 1, end - top));
            }
        }
        QVERIFY(filled != canvas());
        QVERIFY(filled == columns);
    }

    // The fill written into the picture blends each pixel as the painter's gradient fill does, over
    // any picture beneath, for any colour and whole-pixel offset.
    void decimatedFillsWrittenDirectlyMatchThePainter_data()
    {
        QTest::addColumn<PaintShape>("shape");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<double>("top");
        QTest::newRow("noise") << PaintShape::Noise << QColor(37, 99, 235) << QPoint() << 18.0;
        QTest::newRow("walk, offset") << PaintShape::Walk << QColor(0x16, 0xa3, 0x4a) << QPoint(17, 9) << 18.0;
        QTest::newRow("spikes, fractional top") << PaintShape::Spikes << QColor(220, 38, 38) << QPoint(3, 0)
                                                << 18.4;
        QTest::newRow("ties, light colour") << PaintShape::Ties << QColor(250, 250, 240) << QPoint(0, 21) << 17.6;
        QTest::newRow("noise, black") << PaintShape::Noise << QColor(0, 0, 0) << QPoint(1, 1) << 18.0;
    }

    void decimatedFillsWrittenDirectlyMatchThePainter()
    {
        QFETCH(PaintShape, shape);
        QFETCH(QColor, color);
        QFETCH(QPoint, offset);
        QFETCH(double, top);
        const QRectF area(58, top, 684, paintAreaHeight);
        // The clip is widened to whole pixels after taking a pixel off each side, so it is exact
        // even where the area's top is fractional.
        const QRectF clip = QRectF(area.adjusted(1, 1, -1, -1).toAlignedRect());
        const QList<qreal> values = paintShapeValues(shape, 2740, 685, 13u);
        QList<QPointF> points;
        for (int index = 0; index < values.size(); ++index) {
            const double y = area.top() + area.height() * (0.5 - 0.3 * std::clamp(values.at(index), -2.0, 2.0));
            points.append(QPointF(area.left() - 1.0 + index * 0.25, y));
        }
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        // The two stops share a hue and differ in alpha, 34 at the top and 0 at the bottom, so
        // over the height the fill goes through every weak alpha, where rounding shows most.
        color.setAlpha(34);
        gradient.setColorAt(0.0, color);
        color.setAlpha(0);
        gradient.setColorAt(1.0, color);
        // Every channel value beneath, so each step of the blend's rounding is met.
        const auto canvas = [] { return LumoraQt::test::noiseCanvas(); };
        QImage painted = canvas();
        {
            QPainter painter(&painted);
            painter.translate(offset);
            painter.setClipRect(clip);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            Private::fillUnderDecimatedCurve(&painter, points, area);
        }
        QImage written = canvas();
        // The device rows and columns the writer may touch, the painter's clip moved by the
        // offset.
        const QRect deviceClip = clip.translated(offset).toRect();
        const Private::PlotRaster raster{written.bits(), written.bytesPerLine(), deviceClip, QPointF(offset)};
        // The colours are prepared for the rows of the clip alone. QRect::bottom is the last row
        // inside, so 1 is added for the end of the half-open range. The gradient is placed by the
        // offset, as the painter's translation would place it.
        QVERIFY(Private::blendUnderDecimatedCurve(
            raster, points, area,
            Private::brushRowColors(gradient, QPointF(offset), deviceClip.top(), deviceClip.bottom() + 1)));
        QVERIFY(painted != canvas());
        // Points that go back in x are left to the painter's polygon fill, with nothing written.
        QImage untouched = canvas();
        QList<QPointF> back = points;
        // Two neighbours trade places, so x goes back once, by a quarter of a pixel. That is
        // enough for the column spans not to apply.
        std::swap(back[10], back[11]);
        const Private::PlotRaster untouchedRaster{untouched.bits(), untouched.bytesPerLine(), deviceClip,
                                                  QPointF(offset)};
        // The row colours are visible ones, so a writer that began before it noticed the order
        // would leave a trace in the comparison that follows.
        QVERIFY(!Private::blendUnderDecimatedCurve(untouchedRaster, back, area, QList<QRgb>(500, qRgba(9, 9, 9, 9))));
        QVERIFY(untouched == canvas());
        qsizetype differing = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x)
                differing += painted.pixel(x, y) != written.pixel(x, y);
        }
        QCOMPARE(differing, qsizetype(0));
    }

    // The fill's blend takes the last eight pixels' result again where the pixels beneath are the
    // same: over pictures of long runs of one value, broken here and there, along rows and down
    // columns, translucent too, the fill written alone and the curves written at once still give
    // the painter's pixels.
    void fillsOverRunsOfEqualPixelsMatchThePainter_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<QPoint>("offset");
        // The position in this list is the number the canvas switches on, so the two have to be
        // kept in step.
        const QStringList patterns{QStringLiteral("one colour"),           QStringLiteral("a stray pixel every 13"),
                                   QStringLiteral("runs of 8 along rows"), QStringLiteral("runs of 5 along rows"),
                                   QStringLiteral("one colour a column"),  QStringLiteral("two colours by 8 columns"),
                                   QStringLiteral("transparent, a stray pixel every 13")};
        for (int pattern = 0; pattern < patterns.size(); ++pattern) {
            for (const bool atOnce : {false, true}) {
                for (const QPoint &offset : {QPoint(), QPoint(3, 7)}) {
                    const QString name = patterns.at(pattern)
                                         + (atOnce ? QStringLiteral(", at once") : QStringLiteral(", fill alone"))
                                         + (offset.isNull() ? QString() : QStringLiteral(", offset"));
                    QTest::newRow(qPrintable(name)) << pattern << atOnce << offset;
                }
            }
        }
    }

    void fillsOverRunsOfEqualPixelsMatchThePainter()
    {
        QFETCH(int, pattern);
        QFETCH(bool, atOnce);
        QFETCH(QPoint, offset);
        const QRectF area(58, 18, 684, paintAreaHeight);
        const QRectF clip = QRectF(area.adjusted(1, 1, -1, -1).toAlignedRect());
        // The walk puts the curve at a different height in neighbouring columns, so groups of
        // eight pixels are partly filled at the top and full further down.
        const QList<qreal> values = paintShapeValues(PaintShape::Walk, 2740, 685, 29u);
        QList<QPointF> points;
        for (int index = 0; index < values.size(); ++index) {
            const double y = area.top() + area.height() * (0.5 - 0.3 * std::clamp(values.at(index), -2.0, 2.0));
            points.append(QPointF(area.left() - 1.0 + index * 0.25, y));
        }
        QColor fillColor(0x16, 0xa3, 0x4a);
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        fillColor.setAlpha(34);
        gradient.setColorAt(0.0, fillColor);
        fillColor.setAlpha(0);
        gradient.setColorAt(1.0, fillColor);
        const QColor curveColor(0x25, 0x63, 0xeb);
        const QPen pen(curveColor, Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // Seeded afresh on each call, so every canvas of a row is the same picture. The painter
        // and the writer start from equal pixels, and a further call gives the blank one.
        const auto canvas = [pattern] {
            QImage image(840, 460, QImage::Format_ARGB32_Premultiplied);
            std::mt19937 engine(41u);
            std::uniform_int_distribution<int> channel(0, 255);
            // Half of the pixels are opaque, the rest have any alpha. They are premultiplied, as
            // the image format stores them.
            const auto anyPixel = [&] {
                const int alpha = channel(engine) % 2 == 0 ? 255 : channel(engine);
                return qPremultiply(qRgba(channel(engine), channel(engine), channel(engine), alpha));
            };
            const QRgb plain = qRgb(248, 250, 252);
            const QRgb other = qPremultiply(qRgba(30, 60, 90, 200));
            QList<QRgb> columns(image.width());
            for (QRgb &column : columns)
                column = anyPixel();
            QRgb run = plain;
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    switch (pattern) {
                    case 0: line[x] = plain; break;
                    // 13 shares no factor with 8, so the stray pixel takes each place within a
                    // group of eight in turn and breaks the reuse at different pixels.
                    case 1: line[x] = (y * image.width() + x) % 13 == 0 ? anyPixel() : plain; break;
                    case 6: line[x] = (y * image.width() + x) % 13 == 0 ? anyPixel() : 0; break;
                    case 2:
                    case 3:
                        // Runs of 8 can line up with the groups that are blended together, runs of
                        // 5 change in the middle of them. Each row starts a new run, since x is 0
                        // there.
                        if (x % (pattern == 2 ? 8 : 5) == 0)
                            run = anyPixel();
                        line[x] = run;
                        break;
                    case 4: line[x] = columns.at(x); break;
                    // Two colours that swap every 8 columns: each group may be even in itself and
                    // still differ from the one before, so a result taken over without a look at
                    // the pixels would be wrong.
                    default: line[x] = (x / 8) % 2 == 0 ? plain : other; break;
                    }
                }
            }
            return image;
        };
        QImage painted = canvas();
        {
            QPainter painter(&painted);
            painter.translate(offset);
            painter.setClipRect(clip);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            // The order is the one a plot has, the fill first and the opaque curve over it.
            Private::fillUnderDecimatedCurve(&painter, points, area);
            if (atOnce) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(pen);
                Private::drawDecimatedCurve(&painter, points);
            }
        }
        QImage written = canvas();
        const QRect deviceClip = clip.translated(offset).toRect();
        const Private::PlotRaster raster{written.bits(), written.bytesPerLine(), deviceClip, QPointF(offset)};
        const QList<QRgb> rowColors =
            Private::brushRowColors(gradient, QPointF(offset), deviceClip.top(), deviceClip.bottom() + 1);
        if (atOnce) {
            QPainter painter(&written);
            painter.translate(offset);
            painter.setClipRect(clip);
            painter.setPen(pen);
            // The entry holds pointers to the points and the row colours, so both have to outlive
            // the call. Fill and curve are written in one go.
            const QList<Private::LayerCurve> curves{{&points, curveColor.rgba(), &rowColors}};
            // The callback is given a curve's index and those of its segments the writer cannot
            // place; the painter opened above draws them with its pen, clip and offset already
            // set.
            QVERIFY(Private::writeDecimatedCurves(raster, area, curves,
                                                  [&painter](qsizetype, const QList<QLineF> &segments) {
                                                      painter.drawLines(segments);
                                                  }));
        } else {
            // For the fill alone the return value matters too: false would mean that the points
            // were left to the painter.
            QVERIFY(Private::blendUnderDecimatedCurve(raster, points, area, rowColors));
        }
        QVERIFY(painted != canvas());
        qsizetype differing = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x)
                differing += painted.pixel(x, y) != written.pixel(x, y);
        }
        QCOMPARE(differing, qsizetype(0));
    }

    // Points of unordered data go back in x and cross a column's centre line more than once: the
    // fill is then the odd-even fill of the polygon from the first point down to the bottom, along
    // the curve and back down.
    // The panel and the plot area's frame are copied from a picture within the panel's edge; every
    // pixel outside the inside of the plot area must be the one the painter's own drawing gives,
    // over any picture beneath (translucent too), in both themes' colours, at whole-pixel offsets,
    // when the picture is drawn and when it is reused. The inside is left as it was.
    void theBackgroundCopiedFromItsPictureMatchesThePainter_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("rightMargin");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("800x400, tags, light") << QSize(800, 400) << 58.0 << false << QPoint();
        QTest::newRow("800x400, tags, dark, offset") << QSize(800, 400) << 58.0 << true << QPoint(17, 9);
        QTest::newRow("640x320, no tags, light, offset") << QSize(640, 320) << 18.0 << false << QPoint(3, 21);
        QTest::newRow("151x97, no tags, dark") << QSize(151, 97) << 18.0 << true << QPoint(1, 0);
    }

    void theBackgroundCopiedFromItsPictureMatchesThePainter()
    {
        QFETCH(QSize, size);
        QFETCH(double, rightMargin);
        QFETCH(bool, dark);
        QFETCH(QPoint, offset);
        // The margins are 58 pixels on the left and 18 at the top, while 60 taken off the height
        // leaves 42 below.
        const QRectF area(58.0, 18.0, size.width() - 58.0 - rightMargin, size.height() - 60.0);
        const Private::PlotBackground background =
            dark ? Private::PlotBackground{size, area, QColor(32, 32, 32), QColor(18, 18, 18), QColor(255, 255, 255, 24)}
                 : Private::PlotBackground{size, area, QColor(255, 255, 255), QColor(248, 250, 252), QColor(0, 0, 0, 20)};
        // Larger than the panel, so that it fits at each offset and pixels beside it can be
        // checked for being left alone.
        QImage beneath(size + QSize(40, 30), QImage::Format_ARGB32_Premultiplied);
        std::mt19937 engine(29u);
        std::uniform_int_distribution<int> channel(0, 255);
        for (int y = 0; y < beneath.height(); ++y) {
            for (int x = 0; x < beneath.width(); ++x) {
                const int alpha = channel(engine);
                // The channels are multiplied by alpha by hand, since setPixel stores the value as
                // it is and the format requires no channel to exceed alpha.
                beneath.setPixel(x, y, qRgba(channel(engine) * alpha / 255, channel(engine) * alpha / 255,
                                             channel(engine) * alpha / 255, alpha));
            }
        }
        QImage painted = beneath;
        {
            QPainter painter(&painted);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(offset);
            Private::paintPanel(&painter, background);
            Private::paintPlotArea(&painter, background);
        }
        // The part the background leaves to the plot's own picture, in device pixels: the area
        // without its one-pixel frame.
        const QRect inside = area.adjusted(1, 1, -1, -1).toRect().translated(offset);
        // Both start out empty and live through the two passes. The first pass has to draw the
        // picture and fill them in, the second finds them and reuses them.
        QImage layer;
        QByteArray key;
        for (const char *pass : {"drawn", "reused"}) {
            QImage copied = beneath;
            {
                QPainter painter(&copied);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.translate(offset);
                QVERIFY2(Private::paintBackgroundFromLayer(&painter, background, &layer, &key), pass);
            }
            qsizetype differing = 0;
            for (int y = 0; y < copied.height(); ++y) {
                for (int x = 0; x < copied.width(); ++x) {
                    // Inside, the pixels beneath must show through unchanged, even though the
                    // painter's version covered them; elsewhere the two must agree.
                    const QImage &expected = inside.contains(x, y) ? beneath : painted;
                    differing += copied.pixel(x, y) != expected.pixel(x, y);
                }
            }
            QVERIFY2(differing == 0, pass);
        }
        // Another mapping onto the device is refused with nothing drawn.
        QImage scaled = beneath;
        {
            // A scaled painter would need the picture in another size, and copying pixels one to
            // one would be wrong. The layer is already filled at this point, so the refusal cannot
            // be for want of a picture.
            QPainter painter(&scaled);
            painter.scale(2.0, 2.0);
            QVERIFY(!Private::paintBackgroundFromLayer(&painter, background, &layer, &key));
        }
        QVERIFY(scaled == beneath);
    }

    void theFillUnderAnUnorderedCurveIsItsPolygonsOddEvenFill()
    {
        const QRectF area(58.0, 18.25, 500.0, paintAreaHeight);
        std::mt19937 engine(11u);
        std::uniform_real_distribution<double> across(area.left() - 2.0, area.right() + 2.0);
        std::uniform_real_distribution<double> up(area.top() - 3.0, area.bottom() + 3.0);
        QList<QPointF> points;
        // x is drawn at random for each point, so the curve crosses itself many times. The
        // positions go 2 to 3 pixels beyond the area, which brings in the edges.
        for (int index = 0; index < 400; ++index)
            points.append(QPointF(across(engine), up(engine)));
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0.0, QColor(37, 99, 235, 34));
        gradient.setColorAt(1.0, QColor(37, 99, 235, 0));
        const auto paint = [&](bool byPolygon) {
            QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(248, 250, 252));
            QPainter painter(&image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            if (!byPolygon) {
                Private::fillUnderDecimatedCurve(&painter, points, area);
                return image;
            }
            const double bottom = area.top() + area.height();
            // Straight down from both ends to the bottom, with the closing side along it. Odd-even
            // filling leaves out a region that is enclosed twice, and here this happens all over
            // the area.
            QPolygonF polygon;
            polygon.append(QPointF(points.constFirst().x(), bottom));
            polygon.append(points);
            polygon.append(QPointF(points.constLast().x(), bottom));
            painter.drawPolygon(polygon, Qt::OddEvenFill);
            return image;
        };
        const QImage filled = paint(false);
        QVERIFY(filled == paint(true));
        QImage blank(640, 400, QImage::Format_ARGB32_Premultiplied);
        blank.fill(QColor(248, 250, 252));
        // Compared with the bare canvas, so that two fills which drew nothing do not count as
        // equal.
        QVERIFY(filled != blank);
    }

    // The inside of the plot area is kept as a picture between paints; after any change there a
    // repaint must show what a plot painted for the first time in that state shows.
    void aRepaintShowsEveryChangeOfThePlotArea_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"nothing", "a new point", "series colour", "dark theme", "fill off", "grid off",
                                   "series hidden", "points shown", "y range", "resized", "at an offset"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void aRepaintShowsEveryChangeOfThePlotArea()
    {
        QFETCH(QString, change);
        paintUseTheme(Theme::Light);
        const auto build = [](RealtimePlotWidget *plot) {
            plot->resize(640, 320);
            plot->setCapacity(5000);
            plot->setMaximumVisiblePoints(5000);
            while (plot->seriesCount() < 3)
                plot->addSeries();
            for (int series = 0; series < 3; ++series) {
                // Decimated (5000 points) and drawn point by point (400 points) curves.
                const int count = series == 2 ? 400 : 5000;
                plot->setSamples(series, paintShapeValues(PaintShape::Walk, count, 520, 7u + unsigned(series)));
            }
        };
        // Two of the changes, nothing and at an offset, match no branch here: the first checks
        // plain reuse, and the second is made by the way the plot is painted.
        const auto alter = [&change](RealtimePlotWidget *plot) {
            if (change == QStringLiteral("a new point"))
                plot->appendSample(1, 40.0);
            else if (change == QStringLiteral("series colour"))
                plot->setSeriesColor(0, QColor(0xd1, 0x34, 0x38));
            else if (change == QStringLiteral("dark theme"))
                paintUseTheme(Theme::Dark);
            else if (change == QStringLiteral("fill off"))
                plot->setFillVisible(false);
            else if (change == QStringLiteral("grid off"))
                plot->setGridVisible(false);
            else if (change == QStringLiteral("series hidden"))
                plot->setSeriesVisible(1, false);
            else if (change == QStringLiteral("points shown"))
                plot->setPointsVisible(true);
            else if (change == QStringLiteral("y range")) {
                // The range has to be released from the automatic choice first, or the next paint
                // would replace it.
                plot->setAutoYRange(false);
                plot->setYRange(-20, 20);
            } else if (change == QStringLiteral("resized"))
                plot->resize(600, 300);
        };
        const auto paint = [&change](RealtimePlotWidget *plot) {
            if (change != QStringLiteral("at an offset"))
                return test::renderPainted(plot);
            QImage image(plot->size() + QSize(40, 30), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            // Drawn without the widget's own window background, so the white beneath is what shows
            // wherever the plot does not paint.
            plot->render(&image, QPoint(17, 9), QRegion(), QWidget::DrawChildren);
            return image;
        };

        PaintProbePlot cached;
        build(&cached);
        // This paint fills the kept picture in the state before the change.
        const QImage before = test::renderPainted(&cached);
        alter(&cached);
        const QImage repainted = paint(&cached);
        // Built in the theme that alter may have switched to, and painted for the first time after
        // the change, so nothing in it can be out of date.
        PaintProbePlot fresh;
        build(&fresh);
        alter(&fresh);
        const QImage first = paint(&fresh);
        // The theme is put back before the checks, because a failing check leaves the function.
        paintUseTheme(Theme::Light);
        QCOMPARE(repainted.size(), first.size());
        QVERIFY(repainted == first);
        // Equality with the fresh plot is not enough on its own: a change that alters no pixel
        // would prove nothing about the kept picture. The offset row is left out, as its picture
        // has another size.
        if (change == QStringLiteral("nothing"))
            QVERIFY(repainted == before);
        else if (change != QStringLiteral("at an offset"))
            QVERIFY(repainted != before);
    }

    // The plot area's picture is copied over what lies beneath instead of blended over it, being
    // opaque. A painter holding a clip takes the blend; both give the same pixels over any picture
    // beneath (translucent and noisy too), in both themes, with fill on and off, translucent and
    // hidden series, at whole-pixel offsets, when the picture is drawn and when it is reused.
    void thePlotAreasPictureCopiedMatchesItBlended_data()
    {
        QTest::addColumn<bool>("noise");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("over noise, light, filled") << true << Theme::Light << true << QPoint();
        QTest::newRow("over noise, dark, no fill, offset") << true << Theme::Dark << false << QPoint(17, 9);
        QTest::newRow("over transparency, light, filled, offset") << false << Theme::Light << true << QPoint(3, 21);
        QTest::newRow("over transparency, dark, filled") << false << Theme::Dark << true << QPoint();
    }

    void thePlotAreasPictureCopiedMatchesItBlended()
    {
        QFETCH(bool, noise);
        QFETCH(Theme, theme);
        QFETCH(bool, filled);
        QFETCH(QPoint, offset);
        paintUseTheme(theme);
        const auto restore = qScopeGuard([] { paintUseTheme(Theme::Light); });
        const auto build = [filled](RealtimePlotWidget *plot) {
            plot->resize(640, 320);
            plot->setCapacity(5000);
            plot->setMaximumVisiblePoints(5000);
            plot->setFillVisible(filled);
            while (plot->seriesCount() < 4)
                plot->addSeries();
            for (int series = 0; series < 4; ++series) {
                // 5000 points are decimated and 400 are drawn as they are, so both ways of drawing
                // a curve end up in the kept picture.
                const int count = series == 3 ? 400 : 5000;
                plot->setSamples(series, paintShapeValues(PaintShape::Walk, count, 520, 61u + unsigned(series)));
            }
            // A translucent curve has to be blended, so it cannot simply be written into the
            // picture like the opaque ones.
            plot->setSeriesColor(1, QColor(0xd1, 0x34, 0x38, 128));
        };
        const auto beneath = [noise, &offset](const QSize &size) {
            if (noise)
                return test::noiseCanvas().copy(QRect(QPoint(), size + QSize(offset.x(), offset.y())));
            QImage image(size + QSize(offset.x(), offset.y()), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
        const auto paint = [&](RealtimePlotWidget *plot, bool clipped) {
            QImage image = beneath(plot->size());
            QPainter painter(&image);
            // The clip covers the whole image and so changes no pixel. It is there because a
            // painter with a clip is sent down the blending path.
            if (clipped)
                painter.setClipRect(image.rect());
            plot->render(&painter, offset, QRegion(), QWidget::DrawChildren);
            // Ended by hand, so that the painter has let go of the image when it is returned.
            painter.end();
            return image;
        };
        const QList<std::function<void(RealtimePlotWidget *)>> steps{
            [](RealtimePlotWidget *) {},
            // Nothing changed: the picture is reused.
            [](RealtimePlotWidget *) {},
            [](RealtimePlotWidget *plot) { plot->appendSamples(0, QList<qreal>(300, 2.5)); },
            [](RealtimePlotWidget *plot) { plot->setSeriesVisible(2, false); },
        };
        PaintProbePlot copied;
        PaintProbePlot blended;
        build(&copied);
        build(&blended);
        for (qsizetype step = 0; step < steps.size(); ++step) {
            // Both plots go through the same steps, and the changes add up: the last step still
            // has the samples of the one before it.
            steps.at(step)(&copied);
            steps.at(step)(&blended);
            const QImage copy = paint(&copied, false);
            const QImage blend = paint(&blended, true);
            // The canvas is built anew for this check and gives the untouched background, so a
            // paint that did nothing is caught.
            QVERIFY(copy != beneath(copied.size()));
            QCOMPARE(copy.size(), blend.size());
            qsizetype differing = 0;
            for (int y = 0; y < copy.height(); ++y) {
                for (int x = 0; x < copy.width(); ++x)
                    differing += copy.pixel(x, y) != blend.pixel(x, y);
            }
            QCOMPARE(differing, qsizetype(0));
        }
    }

    // The coverage of a curve is the set of pixels the curve writer writes, and it leaves the same
    // segments to the painter: dense curves of every shape, steep and shallow, and segments
    // reaching past the clip, by the vector and the baseline code, at no offset and at an offset.
    void curveCoverageIsWhatTheCurveWriterWrites_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("vector");
        QTest::addColumn<QPoint>("offset");
        for (const bool vector : {true, false}) {
            const QString code = vector ? QStringLiteral(", vector") : QStringLiteral(", baseline");
            for (const PaintShape shape :
                 {PaintShape::Noise, PaintShape::Walk, PaintShape::Sine, PaintShape::Spikes, PaintShape::Ties})
                QTest::newRow(qPrintable(paintShapeName(shape) + code)) << int(shape) << vector << QPoint();
            QTest::newRow(qPrintable(QStringLiteral("segments") + code)) << -1 << vector << QPoint();
            QTest::newRow(qPrintable(QStringLiteral("walk at an offset") + code))
                << int(PaintShape::Walk) << vector << QPoint(17, 9);
        }
    }

    void curveCoverageIsWhatTheCurveWriterWrites()
    {
        QFETCH(int, shape);
        QFETCH(bool, vector);
        QFETCH(QPoint, offset);
        Private::setDecimatedCurveUsesAvx2(vector);
        const auto restore = qScopeGuard([] { Private::setDecimatedCurveUsesAvx2(true); });
        const QRectF area(58, 18, 684, paintAreaHeight);
        QList<QPointF> points;
        if (shape >= 0) {
            PaintProbePlot plot;
            plot.resize(800, 400);
            plot.setCapacity(0);
            plot.setMaximumVisiblePoints(60000);
            const QList<qreal> values = paintShapeValues(PaintShape(shape), 60000, 684, 5u);
            plot.setSamples(0, values);
            const Private::PlotFrame frame = paintFrameFor(values, 684);
            plot.rebuildRenderCache(0, 0, 60000, area, frame.xMinimum, frame.xMaximum, frame.yMinimum + 0.3,
                                    frame.yMaximum - 0.3, 684, true);
            // A copy of the points, since the plot they came from ends with this block.
            points = plot.m_series.at(0).renderPoints;
        } else {
            std::mt19937 engine(23u);
            std::uniform_real_distribution<double> across(area.left() - 20.0, area.right() + 20.0);
            std::uniform_real_distribution<double> up(area.top() - 20.0, area.bottom() + 20.0);
            // Index 0 is a multiple of 3, so the list has a point before constLast is first asked
            // for. The two points after each jump go up to about 8 pixels sideways and over 100
            // down, which carries some of them out of the clip.
            for (int index = 0; index < 4000; ++index)
                points.append(index % 3 == 0 ? QPointF(across(engine), up(engine))
                                             : points.constLast() + QPointF(across(engine) * 0.01, up(engine) * 0.3));
        }
        QVERIFY(points.size() > 2);
        const QRgb color = qRgb(0x16, 0xa3, 0x4a);
        const QRgb canvas = qRgb(248, 250, 252);
        QImage written(840, 430, QImage::Format_ARGB32_Premultiplied);
        // The canvas has another colour than the curve, so a pixel was written exactly where it
        // shows the curve's colour.
        written.fill(canvas);
        const Private::PlotRaster raster{written.bits(), written.bytesPerLine(),
                                         area.adjusted(1, 1, -1, -1).translated(offset).toRect(), QPointF(offset)};
        QList<QLineF> leftByWriter;
        Private::rasterizeDecimatedCurve(raster, points, color, &leftByWriter);
        Private::CurveCoverage coverage;
        QList<QLineF> leftByCoverage;
        // The same raster and points go to both functions, so the clip and the offset cannot
        // differ between them.
        Private::coverDecimatedCurve(raster, points, &coverage, &leftByCoverage);
        QCOMPARE(coverage.clip, raster.clip);
        QCOMPARE(leftByCoverage, leftByWriter);
        qsizetype covered = 0;
        qsizetype differing = 0;
        for (int y = 0; y < written.height(); ++y) {
            for (int x = 0; x < written.width(); ++x) {
                // Asked for every pixel of the picture, also outside the clip, where the answer
                // has to be no.
                const bool bit = coverage.covers(x, y);
                covered += bit;
                differing += bit != (written.pixel(x, y) == color);
            }
        }
        // Sets aside the case in which neither function touches anything.
        QVERIFY(covered > 1000);
        QCOMPARE(differing, qsizetype(0));
    }

    // A plot's decimated curves written all at once, band by band of rows, give the picture that
    // drawing them one after another gives: after every step of a stream of appends, a ring that
    // wraps, views that shift by a few samples and by many, y ranges that change and that cut the
    // curves (so the painter draws segments in the middle of the plot), series hidden and
    // recoloured, in both themes, with and without the fill, drawn at an offset, with spikes on
    // the columns' first and last points.
    void curvesWrittenAtOnceMatchCurvesDrawnOneByOne_data()
    {
        QTest::addColumn<PaintShape>("shape");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QPoint>("offset");
        for (const PaintShape shape :
             {PaintShape::Noise, PaintShape::Walk, PaintShape::Sine, PaintShape::Spikes, PaintShape::Ties}) {
            for (const bool filled : {true, false}) {
                for (const bool cut : {false, true}) {
                    const QString name = paintShapeName(shape) + (filled ? QStringLiteral(", filled")
                                                                         : QStringLiteral(", no fill"))
                                         + (cut ? QStringLiteral(", cut by the y range") : QString());
                    // The rows combine five shapes with fill and cut in the light theme; the dark
                    // theme and the offsets are tried with single rows after them.
                    QTest::newRow(qPrintable(name)) << shape << filled << cut << Theme::Light << QPoint();
                }
            }
        }
        QTest::newRow("walk, dark") << PaintShape::Walk << true << false << Theme::Dark << QPoint();
        QTest::newRow("spikes, dark, cut") << PaintShape::Spikes << true << true << Theme::Dark << QPoint();
        QTest::newRow("walk at an offset") << PaintShape::Walk << true << false << Theme::Light << QPoint(17, 9);
        QTest::newRow("spikes at an offset, cut")
            << PaintShape::Spikes << true << true << Theme::Light << QPoint(5, 3);
    }

    void curvesWrittenAtOnceMatchCurvesDrawnOneByOne()
    {
        QFETCH(PaintShape, shape);
        QFETCH(bool, filled);
        QFETCH(bool, cut);
        QFETCH(Theme, theme);
        QFETCH(QPoint, offset);
        paintUseTheme(theme);
        // Both the way of writing and the theme outlast the test, and the checks below may leave
        // early.
        const auto restore = qScopeGuard([] {
            Private::setDecimatedCurveWriting(Private::CurveWriting::ByTravel);
            paintUseTheme(Theme::Light);
        });
        constexpr int seriesCount = 4;
        // Two plots are built by this, so it must give the same result each time: the seeds depend
        // on the series alone.
        const auto build = [&](RealtimePlotWidget *plot) {
            plot->resize(640, 320);
            plot->setCapacity(6000);
            plot->setMaximumVisiblePoints(6000);
            plot->setFillVisible(filled);
            while (plot->seriesCount() < seriesCount)
                plot->addSeries();
            for (int series = 0; series < seriesCount; ++series)
                plot->setSamples(series, paintShapeValues(shape, 5000, 520, 3u + unsigned(series)));
            if (cut) {
                // The range of -0.4 to 0.6 cuts through noise, walk and sine alike, so the curves
                // leave and enter the clip all along the plot and not just at its ends.
                plot->setAutoYRange(false);
                plot->setYRange(-0.4, 0.6);
            }
        };
        const QList<std::function<void(RealtimePlotWidget *)>> steps{
            [](RealtimePlotWidget *) {},
            [&](RealtimePlotWidget *plot) {
                // 5000 and 700 samples make 5700, still below the capacity of 6000: the ring fills
                // up and does not wrap yet. The next step's 900 take it to 6600 writes.
                for (int series = 0; series < seriesCount; ++series)
                    plot->appendSamples(series, paintShapeValues(shape, 700, 520, 40u + unsigned(series)));
            },
            [&](RealtimePlotWidget *plot) {
                // Past the capacity: the ring wraps and the view moves on.
                for (int series = 0; series < seriesCount; ++series)
                    plot->appendSamples(series, paintShapeValues(shape, 900, 520, 50u + unsigned(series)));
            },
            [](RealtimePlotWidget *plot) {
                // One sample to each series, up for even ones and down for odd ones. The automatic
                // y range changes with it, and so do all positions, not just those of the new
                // point.
                for (int series = 0; series < seriesCount; ++series)
                    plot->appendSample(series, series % 2 == 0 ? 7.5 : -7.5);
            },
            [](RealtimePlotWidget *plot) {
                // From here on the range is fixed, until the last step makes it automatic again.
                plot->setAutoYRange(false);
                plot->setYRange(-3.0, 2.0);
            },
            [](RealtimePlotWidget *plot) { plot->setSeriesVisible(1, false); },
            [](RealtimePlotWidget *plot) { plot->setSeriesColor(2, QColor(0xd1, 0x34, 0x38, 128)); },
            [](RealtimePlotWidget *plot) {
                // The step before made this series translucent, so it could not be written
                // directly; now it is opaque again and goes back among the others.
                plot->setSeriesColor(2, QColor(0xd1, 0x34, 0x38));
                plot->setAutoYRange(true);
                // Appends to all series in one call, 37 equal samples each, which gives a level
                // stretch at the end of the curves.
                plot->appendSamples(QList<QList<qreal>>(seriesCount, QList<qreal>(37, 0.25)));
            },
        };
        // The way of writing holds for the process and not for a plot, so it is set again before
        // each render; the two plots take turns within a step.
        const auto paint = [&offset](RealtimePlotWidget *plot, bool banded) {
            Private::setDecimatedCurveWriting(banded ? Private::CurveWriting::Banded
                                                     : Private::CurveWriting::OneByOne);
            QImage image(plot->size() + QSize(offset.x(), offset.y()), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            plot->render(&image, offset, QRegion(), QWidget::DrawChildren);
            return image;
        };
        PaintProbePlot atOnce;
        PaintProbePlot oneByOne;
        build(&atOnce);
        build(&oneByOne);
        // Both plots stay alive through all steps, so their kept pictures and caches are carried
        // from one step to the next, and a mistake in updating them shows at the step that made
        // it.
        for (qsizetype step = 0; step < steps.size(); ++step) {
            steps.at(step)(&atOnce);
            steps.at(step)(&oneByOne);
            const QImage written = paint(&atOnce, true);
            const QImage drawn = paint(&oneByOne, false);
            QCOMPARE(written.size(), drawn.size());
            // The pictures are compared as a whole first; pixels are counted only after a
            // mismatch, to put the step and the extent into the message.
            if (written != drawn) {
                qsizetype differing = 0;
                for (int y = 0; y < drawn.height(); ++y) {
                    for (int x = 0; x < drawn.width(); ++x)
                        differing += written.pixel(x, y) != drawn.pixel(x, y);
                }
                QFAIL(qPrintable(QStringLiteral("step %1: %2 pixels differ").arg(step).arg(differing)));
            }
        }
    }
};

TMSL_TEST_MAIN(TstRealtimePlotPaint)
#include "tst_realtime_plot_paint.moc"
