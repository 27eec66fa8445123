/*
 * Checks how ChartPlot fits its view to the data, switches between following the data and a view
 * set by the user, reduces long series to pixel columns, and paints overlays and cursor. Series
 * live twice, in the kit and in seriesValues, and setSeries() fills both in the same order.
 * autoFit tells the mode: fitView() moves the view while it is true, and a pan or wheel turn
 * clears it until a reset. Pixel numbers rest on margins of 58 left, 18 right, 18 top and 42
 * bottom around the plot area.
 */
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "widgets/chart_plot.h"

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tmsl;
using tmsl::test::doubleClickLeft;
using tmsl::test::dragLeft;
using tmsl::test::pressLeft;
using tmsl::test::releaseLeft;

using ValueLists = QList<QList<double>>;
using Range = QList<double>; // x minimum, x maximum, y minimum, y maximum

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// With the default start each value equals its index, so expected ranges are easy to read off:
// ramp(11) runs from 0 to 10 in both x and y.
QList<double> ramp(int count, double from = 0.0)
{
    QList<double> values;
    for (int index = 0; index < count; ++index)
        values.append(from + index);
    return values;
}

// Kit series and their copies for fitting, in step as the owning chart keeps them.
void setSeries(ChartPlot *plot, const ValueLists &lists)
{
    // Clearing first makes the kit count its series from none again, so that list n and kit series
    // n belong together.
    plot->clearSeries();
    for (const QList<double> &values : lists)
        plot->setSamples(plot->addSeries(), values);
    plot->seriesValues = lists;
}

Range viewOf(const ChartPlot &plot)
{
    return {plot.xMinimum(), plot.xMaximum(), plot.yMinimum(), plot.yMaximum()};
}

// The tolerance is relative for large bounds and absolute for small ones: 1e-9 near 0, 1.12e-7 at
// 112. A purely relative one would demand exact equality wherever the expected bound is 0.
bool sameRange(const Range &actual, const Range &expected)
{
    for (int index = 0; index < 4; ++index) {
        if (std::abs(actual.at(index) - expected.at(index)) > 1e-9 * std::max(1.0, std::abs(expected.at(index))))
            return false;
    }
    return true;
}

QByteArray rangeText(const Range &range)
{
    QStringList parts;
    for (const double value : range)
        parts.append(QString::number(value, 'g', 12));
    return parts.join(QStringLiteral(", ")).toUtf8();
}

// QRect's right() and bottom() are the last pixels inside, hence the <= in both loops. The caller
// has to keep the rectangle within the image.
int countPixels(const QImage &image, const QRect &within, const std::function<bool(QRgb)> &match)
{
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (match(image.pixel(x, y)))
                ++count;
        }
    }
    return count;
}

// The cursor's red at alpha 180 over either theme's plot background.
bool cursorRed(QRgb pixel)
{
    // Red must be strong and also lead green and blue by more than 100, so black, white and grey
    // fail, and so does the overlay green of 0, 200, 0.
    return qRed(pixel) > 150 && qRed(pixel) - qGreen(pixel) > 100 && qRed(pixel) - qBlue(pixel) > 100;
}

} // namespace

class TstChartPlot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    // A plot follows its data from the start, and with nothing to fit it shows x 0 to 1 and y -1
    // to 1. The kit's own scrolling, y range and legend stay off.
    void newPlotShowsUnitRanges()
    {
        ChartPlot plot;
        QVERIFY(plot.autoFit);
        QVERIFY(!plot.fitting);
        QCOMPARE(viewOf(plot), (Range{0.0, 1.0, -1.0, 1.0}));
        QCOMPARE(plot.fittedView.xMaximum, 1.0);
        QCOMPARE(plot.fittedView.yMinimum, -1.0);
        QVERIFY(!plot.autoScroll());
        QVERIFY(!plot.autoYRange());
        QVERIFY(!plot.isLegendVisible());
    }

    // x runs from 0 to the last index of the longest shown list, but at least to 1; y gets a
    // margin of 12 percent of its span at each end. Values 1 to 3 span 2, so the margin is 0.24
    // and the view 0.76 to 3.24. The margin does not carry the view across zero: 0 to 10 gives 0
    // to 11.2, and -10 to -0.1 stops at 0.
    void fitViewCoversTheShownData_data()
    {
        QTest::addColumn<ValueLists>("series");
        QTest::addColumn<QList<bool>>("seriesHidden");
        QTest::addColumn<ValueLists>("overlays");
        QTest::addColumn<QList<bool>>("overlayHidden");
        QTest::addColumn<Range>("view");
        QTest::newRow("no lists") << ValueLists{} << QList<bool>{} << ValueLists{} << QList<bool>{}
                                  << Range{0, 1, -1, 1};
        QTest::newRow("0 to 10") << ValueLists{ramp(11)} << QList<bool>{} << ValueLists{} << QList<bool>{}
                                 << Range{0, 10, 0, 11.2};
        // A constant has no span to take a share of, so the view reaches 0.2 to either side.
        QTest::newRow("constant 5") << ValueLists{{5, 5, 5}} << QList<bool>{} << ValueLists{} << QList<bool>{}
                                    << Range{0, 2, 4.8, 5.2};
        QTest::newRow("-10 to -0.1") << ValueLists{{-10, -5, -0.1}} << QList<bool>{} << ValueLists{}
                                     << QList<bool>{} << Range{0, 2, -11.188, 0};
        QTest::newRow("-10 to -2") << ValueLists{{-10, -2}} << QList<bool>{} << ValueLists{} << QList<bool>{}
                                   << Range{0, 1, -10.96, -1.04};
        QTest::newRow("one sample") << ValueLists{{3}} << QList<bool>{} << ValueLists{} << QList<bool>{}
                                    << Range{0, 1, 2.8, 3.2};
        QTest::newRow("empty list") << ValueLists{QList<double>{}} << QList<bool>{} << ValueLists{} << QList<bool>{}
                                    << Range{0, 1, -1, 1};
        QTest::newRow("hidden series counts for neither range")
            << ValueLists{ramp(11, 100), {1, 2, 3}} << QList<bool>{true, false} << ValueLists{} << QList<bool>{}
            << Range{0, 2, 0.76, 3.24};
        // No hidden flags are given, yet the overlay counts: an overlay without a flag is shown.
        // Its five samples take x to 4, and the span from -5 to 3 gives a margin of 0.96.
        QTest::newRow("overlay widens both ranges")
            << ValueLists{{1, 2, 3}} << QList<bool>{} << ValueLists{{-5, -5, -5, -5, -5}} << QList<bool>{}
            << Range{0, 4, -5.96, 3.96};
        QTest::newRow("hidden overlay counts for neither range")
            << ValueLists{{1, 2, 3}} << QList<bool>{} << ValueLists{ramp(100, 1000)} << QList<bool>{true}
            << Range{0, 2, 0.76, 3.24};
        QTest::newRow("overlays alone") << ValueLists{} << QList<bool>{} << ValueLists{ramp(11)} << QList<bool>{false}
                                        << Range{0, 10, 0, 11.2};
        // NaN is left out of y but keeps its place in x, so four samples still reach index 3.
        QTest::newRow("NaN skipped") << ValueLists{{notANumber, 1, notANumber, 3}} << QList<bool>{} << ValueLists{}
                                     << QList<bool>{} << Range{0, 3, 0.76, 3.24};
        QTest::newRow("only NaN") << ValueLists{{notANumber, notANumber}} << QList<bool>{} << ValueLists{} << QList<bool>{}
                                  << Range{0, 1, -1, 1};
        QTest::newRow("infinities skipped") << ValueLists{{1, infinity, 3, -infinity}} << QList<bool>{} << ValueLists{}
                                            << QList<bool>{} << Range{0, 3, 0.76, 3.24};
        // The span of 2e308 overflows a double, and a margin taken from it would be infinite, so
        // the data's own bounds are expected.
        QTest::newRow("extremes keep a finite range")
            << ValueLists{{-1e308, 1e308}} << QList<bool>{} << ValueLists{} << QList<bool>{}
            << Range{0, 1, -1e308, 1e308};
    }

    void fitViewCoversTheShownData()
    {
        QFETCH(ValueLists, series);
        QFETCH(QList<bool>, seriesHidden);
        QFETCH(ValueLists, overlays);
        QFETCH(QList<bool>, overlayHidden);
        QFETCH(Range, view);
        ChartPlot plot;
        setSeries(&plot, series);
        // Flags are applied one by one, so an empty list leaves each series shown.
        for (int index = 0; index < seriesHidden.size(); ++index)
            plot.setSeriesVisible(index, !seriesHidden.at(index));
        plot.overlayValues = overlays;
        plot.overlayHidden = overlayHidden;
        // The overlay lists are assigned as plain fields, which triggers no fit, so the test asks
        // for one.
        plot.fitView();
        QVERIFY2(sameRange(viewOf(plot), view), rangeText(viewOf(plot)));
        QVERIFY(plot.autoFit);
        QVERIFY(!plot.fitting);
        // A fit also records the view it chose, and the record must match what the plot shows.
        const Range fitted{plot.fittedView.xMinimum, plot.fittedView.xMaximum, plot.fittedView.yMinimum,
                           plot.fittedView.yMaximum};
        QCOMPARE(fitted, viewOf(plot));
    }

    // seriesValues holds two lists here but the kit has one series. If the extra list counted, it
    // would stretch x to 49 and y beyond 500.
    void listsBeyondTheKitSeriesAreNotFitted()
    {
        ChartPlot plot;
        setSeries(&plot, {{1, 2, 3}});
        plot.seriesValues.append(ramp(50, 500));
        plot.fitView();
        QVERIFY2(sameRange(viewOf(plot), {0, 2, 0.76, 3.24}), rangeText(viewOf(plot)));
    }

    void visibilityChangeRefitsWhileFollowing()
    {
        ChartPlot plot;
        setSeries(&plot, {ramp(11), {1, 2, 3}});
        plot.fitView();
        // No fitView() follows: while autoFit is true, the visibility change itself has to refit,
        // here to the remaining values 1 to 3.
        plot.setSeriesVisible(0, false);
        QVERIFY(plot.autoFit);
        QVERIFY2(sameRange(viewOf(plot), {0, 2, 0.76, 3.24}), rangeText(viewOf(plot)));
    }

    void manualViewHoldsUntilReset_data()
    {
        QTest::addColumn<QString>("reset");
        QTest::newRow("view all") << QStringLiteral("view all");
        QTest::newRow("kit reset") << QStringLiteral("kit reset");
        QTest::newRow("auto y range") << QStringLiteral("auto y range");
        QTest::newRow("double-click") << QStringLiteral("double-click");
    }

    // Pans the view, checks that new data leaves it alone, then takes one of four ways back, each
    // of which must turn following on again.
    void manualViewHoldsUntilReset()
    {
        QFETCH(QString, reset);
        ChartPlot plot;
        plot.resize(400, 300);
        setSeries(&plot, {ramp(11)});
        plot.fitView();
        // A pan with the mouse: beyond the drag distance.
        pressLeft(&plot, QPointF(220, 100));
        dragLeft(&plot, QPointF(260, 120));
        releaseLeft(&plot, QPointF(260, 120));
        QVERIFY(!plot.autoFit);
        QVERIFY(!plot.cursorVisible);
        const Range panned = viewOf(plot);
        // Dragging right brings smaller x into view: 40 of the 324 pixels are about 1.2 of the 10
        // units, which puts the minimum below 0.
        QVERIFY(panned.at(0) < 0.0);

        // New data and further fits leave the view where the user put it.
        setSeries(&plot, {ramp(101)});
        // Both calls would refit a plot that follows its data, but the panned view has to survive
        // them.
        plot.fitView();
        plot.setSeriesVisible(0, true);
        QCOMPARE(viewOf(plot), panned);
        QVERIFY(!plot.autoFit);

        // Each way back has to fit at once to the data set meanwhile, with no fitView() from the
        // test.
        if (reset == QLatin1String("view all"))
            plot.showAllData();
        else if (reset == QLatin1String("kit reset"))
            plot.resetView();
        else if (reset == QLatin1String("auto y range"))
            plot.setAutoYRange(true);
        else
            doubleClickLeft(&plot, QPointF(220, 100));
        QVERIFY(plot.autoFit);
        QVERIFY2(sameRange(viewOf(plot), {0, 100, 0, 112}), rangeText(viewOf(plot)));
        // Even setAutoYRange(true) ends in a plain fit: the kit's own automatic modes read as off
        // afterwards.
        QVERIFY(!plot.autoScroll());
        QVERIFY(!plot.autoYRange());
    }

    void wheelZoomStopsFollowing()
    {
        ChartPlot plot;
        plot.resize(400, 300);
        setSeries(&plot, {ramp(11)});
        plot.fitView();
        // 120 is one notch of a common mouse wheel, given as an angle without a pixel distance.
        // sendEvent() delivers it before the next check runs.
        QWheelEvent wheel(QPointF(220, 100), plot.mapToGlobal(QPointF(220, 100)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &wheel);
        QVERIFY(!plot.autoFit);
    }

    void polylineReducesToTwoPointsAColumn()
    {
        ChartPlot plot;
        // The margins are written out so that the plot area is exactly 300 pixels wide, which
        // leaves about 333 samples to a column.
        plot.resize(58 + 300 + 18, 300);
        QList<double> values;
        for (int index = 0; index < 100000; ++index)
            values.append(std::sin(index / 500.0));
        values[54321] = 50.0;
        values[12345] = -50.0;
        plot.seriesValues = {values};
        // Fitting takes no more lists than the kit has series, so an empty kit series is added to
        // make the values count.
        plot.addSeries();
        plot.fitView();
        const QRectF area = plot.plotArea();
        QCOMPARE(area.width(), 300.0);
        const QPolygonF points = plot.polyline(values, area);
        // Columns 58 to 358 are 301, as the last sample falls on the right edge itself, and two
        // points for each make 602.
        QVERIFY2(points.size() <= 602 && points.size() >= 598, QByteArray::number(points.size()));
        QMap<double, int> perColumn;
        for (const QPointF &point : points) {
            QCOMPARE(point.x(), std::trunc(point.x()));
            QVERIFY(point.x() >= 58 && point.x() <= 358);
            ++perColumn[point.x()];
        }
        for (const int count : std::as_const(perColumn))
            QCOMPARE(count, 2);
        // The single-sample spikes survive the reduction.
        const auto yOf = [&](double value) {
            // Pixel rows grow downwards, so the view's minimum lies on the bottom edge and larger
            // values are subtracted from it.
            return area.bottom() - area.height() * (value - plot.yMinimum()) / (plot.yMaximum() - plot.yMinimum());
        };
        bool top = false;
        bool bottom = false;
        for (const QPointF &point : points) {
            top = top || std::abs(point.y() - yOf(50.0)) < 1e-9;
            bottom = bottom || std::abs(point.y() - yOf(-50.0)) < 1e-9;
        }
        QVERIFY(top);
        QVERIFY(bottom);
    }

    // The reduction against the plain way: every finite sample mapped with toPixelX into its
    // column, each column's minimum and maximum.
    void polylineColumnsMatchEverySampleMapped_data()
    {
        QTest::addColumn<double>("xMinimum");
        QTest::addColumn<double>("xMaximum");
        QTest::addColumn<int>("count");
        QTest::newRow("whole") << 0.0 << 99999.0 << 100000;
        QTest::newRow("fractional view") << 1234.37 << 45678.91 << 100000;
        QTest::newRow("three samples a column") << 0.0 << 1000.0 << 1001;
        QTest::newRow("beyond the data") << -5000.5 << 150000.25 << 100000;
        // A column takes about 3654 samples here (1099999 / 301), so all 100000 samples share some
        // 28 columns.
        QTest::newRow("data in a few columns") << -1e6 << 99999.0 << 100000;
    }

    void polylineColumnsMatchEverySampleMapped()
    {
        QFETCH(double, xMinimum);
        QFETCH(double, xMaximum);
        QFETCH(int, count);
        ChartPlot plot;
        plot.resize(58 + 301 + 18, 300);
        // Following is turned off so that no fit replaces the ranges set next.
        plot.autoFit = false;
        plot.setXRange(xMinimum, xMaximum);
        plot.setYRange(-3.0, 3.0);
        QList<double> values;
        for (int index = 0; index < count; ++index)
            values.append(std::sin(index / 37.0) + std::cos(index / 3.0));
        // The step of 911 is odd, so odd and even indices alternate and both kinds of bad value
        // occur: index 7 gets NaN, index 918 infinity.
        for (int index = 7; index < count; index += 911)
            values[index] = index % 2 ? notANumber : infinity;
        // With the whole data in view a column takes about 332 samples, so a run of 1000 is long
        // enough to empty columns. min() keeps the run inside the list of 1001.
        for (int index = 500; index < std::min(count, 1500); ++index)
            values[index] = -infinity; // whole columns without a finite sample
        const QRectF area = plot.plotArea();

        const double yBase = plot.yMinimum();
        const double ySpan = plot.yMaximum() - yBase;
        const auto yOf = [&](double value) { return area.top() + area.height() - area.height() * (value - yBase) / ySpan; };
        // One sample beyond each edge is included so that the line runs on to the border, and both
        // ends are clamped to valid indices. The view 1234.37 to 45678.91 takes samples 1233 to
        // 45680.
        const qsizetype first = qsizetype(std::clamp(std::floor(plot.xMinimum()) - 1.0, 0.0, double(count - 1)));
        const qsizetype last = qsizetype(std::clamp(std::ceil(plot.xMaximum()) + 1.0, 0.0, double(count - 1)));
        QPolygonF expected;
        QMap<qint64, std::pair<double, double>> columns;
        for (qsizetype index = first; index <= last; ++index) {
            const double value = values.at(index);
            if (!std::isfinite(value))
                continue;
            // The cast drops the fraction, so positions from 58.0 up to just below 59 share column
            // 58.
            const auto column = qint64(plot.toPixelX(double(index), area));
            auto found = columns.find(column);
            if (found == columns.end())
                columns.insert(column, {value, value});
            else
                *found = {std::min(found->first, value), std::max(found->second, value)};
        }
        // QMap iterates in key order, so the points run from left to right, minimum before
        // maximum. A column with a single sample still gives two points, which are then equal.
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            if (it.key() < 0)
                continue;
            expected.append(QPointF(double(it.key()), yOf(it->first)));
            expected.append(QPointF(double(it.key()), yOf(it->second)));
        }
        const QPolygonF points = plot.polyline(values, area);
        QVERIFY(!points.isEmpty());
        QCOMPARE(points.size(), expected.size());
        for (qsizetype k = 0; k < points.size(); ++k) {
            QCOMPARE(points.at(k).x(), expected.at(k).x());
            QCOMPARE(points.at(k).y(), expected.at(k).y());
        }
    }

    void polylineTakesEverySampleOfTheViewAndOneBeyond()
    {
        ChartPlot plot;
        plot.resize(400, 300);
        plot.setXRange(10.5, 20.5);
        plot.setYRange(0.0, 100.0);
        const QRectF area = plot.plotArea();
        const QPolygonF points = plot.polyline(ramp(100), area);
        // floor(10.5) - 1 is 9 and ceil(20.5) + 1 is 22. So few samples are not reduced: each
        // gives one point at its own x, fraction included.
        QCOMPARE(points.size(), 14); // indices 9 to 22
        // Sample 9 has the value 9, which lies 0.09 of the way up the y range of 0 to 100.
        QCOMPARE(points.first(), QPointF(plot.toPixelX(9.0, area), area.bottom() - area.height() * 0.09));
        QCOMPARE(points.last().x(), plot.toPixelX(22.0, area));
        QVERIFY(plot.polyline({}, area).isEmpty());
        // Samples that are not finite never reach the painter.
        plot.setXRange(0.0, 3.0);
        QCOMPARE(plot.polyline({1, notANumber, 3, infinity}, area).size(), 2);
    }

    // All samples lie far to the left of the view, so the clamped index range shrinks to the last
    // sample and one point remains. Its position is a very large negative number that must still
    // be finite.
    void polylineOfAViewFarFromTheData()
    {
        ChartPlot plot;
        plot.resize(400, 300);
        plot.setXRange(1e15, 1e15 + 10);
        const QPolygonF points = plot.polyline(ramp(1000), plot.plotArea());
        QCOMPARE(points.size(), 1);
        QVERIFY(std::isfinite(points.first().x()));
    }

    void paintDrawsOverlaysAndTheCursor_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void paintDrawsOverlaysAndTheCursor()
    {
        QFETCH(bool, dark);
        tmsl::test::setKitTheme(dark);
        ChartPlot plot;
        plot.resize(400, 300);
        const QColor green(0, 200, 0);
        plot.overlayValues = {QList<double>(50, 1.0), QList<double>(50, -1.0)};
        plot.overlayColors = {green};
        // The fit widens y to -1.24 to 1.24, so the lines at 1 and -1 run inside the plot and not
        // along its edge.
        plot.fitView();
        const QRect inside = plot.plotArea().toRect().adjusted(1, 1, -1, -1);

        QImage image = plot.grab().toImage();
        QVERIFY(countPixels(image, inside, [&](QRgb pixel) { return QColor(pixel) == green; }) > 50);
        // The overlay without a colour paints in black.
        QVERIFY(countPixels(image, inside, [](QRgb pixel) { return (pixel & 0xffffff) == 0; }) > 50);
        QCOMPARE(countPixels(image, inside, cursorRed), 0);

        // The cursor on the middle of pixel column 200.
        plot.placeCursor(200.5);
        // grab() paints the widget afresh, so the image shows the state set just before it.
        image = plot.grab().toImage();
        QVERIFY(countPixels(image, QRect(200, inside.top(), 1, inside.height()), cursorRed) > 100);
        // These 130 columns end at 188, clear of the cursor in column 200.
        QCOMPARE(countPixels(image, QRect(inside.left(), inside.top(), 130, inside.height()), cursorRed), 0);

        plot.overlayHidden = {true};
        image = plot.grab().toImage();
        QCOMPARE(countPixels(image, inside, [&](QRgb pixel) { return QColor(pixel) == green; }), 0);
    }

    // Runs of the overlay's colour along its line: dashes of 4 pen widths plus the square caps, gaps
    // of 2 widths less the caps, the pattern running on through the polyline's vertices.
    void overlayDashesRunAcrossVertices()
    {
        ChartPlot plot;
        plot.resize(400, 300);
        const QColor green(0, 200, 0);
        // 50 samples on 324 pixels put a vertex about every 6.6 pixels, closer together than a
        // dash is long. A pattern that started over at each vertex would therefore show no regular
        // gaps.
        plot.overlayValues = {QList<double>(50, 1.0), QList<double>(50, -1.0)};
        plot.overlayColors = {green};
        plot.fitView();
        const QImage image = plot.grab().toImage();
        const QRect inside = plot.plotArea().toRect().adjusted(1, 1, -1, -1);
        int row = -1;
        // Finds an overlay line by its colour. Dashes cover about 10 of every 12 pixels, some 268
        // of the 322 in a row, so a limit of 100 is passed with ease.
        for (int y = inside.top(); y <= inside.bottom() && row < 0; ++y) {
            if (countPixels(image, QRect(inside.left(), y, inside.width(), 1),
                            [&](QRgb pixel) { return QColor(pixel) == green; }) > 100)
                row = y;
        }
        QVERIFY(row >= 0);
        QList<int> dashes;
        QList<int> gaps;
        int run = 0;
        bool inDash = QColor(image.pixel(inside.left(), row)) == green;
        // Goes one step past the right edge on purpose: that step closes the last run, and the
        // bounds test in front of image.pixel() keeps the extra column from being read.
        for (int x = inside.left(); x <= inside.right() + 1; ++x) {
            const bool green_ = x <= inside.right() && QColor(image.pixel(x, row)) == green;
            if (green_ == inDash && x <= inside.right()) {
                ++run;
                continue;
            }
            (inDash ? dashes : gaps).append(run);
            inDash = green_;
            run = 1;
        }
        // The first and last runs are cut by the clip.
        QVERIFY(dashes.size() > 20);
        // Starts at 1 and stops before the last element to leave out the cut runs. The pixel of
        // play allows for dash ends that do not fall on whole pixels.
        for (qsizetype index = 1; index + 1 < dashes.size(); ++index)
            QVERIFY2(dashes.at(index) >= 9 && dashes.at(index) <= 10, QByteArray::number(dashes.at(index)));
        for (qsizetype index = 1; index + 1 < gaps.size(); ++index)
            QVERIFY2(gaps.at(index) >= 2 && gaps.at(index) <= 3, QByteArray::number(gaps.at(index)));
    }

    void tinyAreaDrawsNeitherOverlaysNorCursor_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("2 px wide") << QSize(58 + 2 + 18, 300);
        QTest::newRow("2 px high") << QSize(400, 18 + 2 + 42);
        // Smaller than the margins alone, so nothing is left for a plot area, and painting still
        // has to return.
        QTest::newRow("1 px") << QSize(1, 1);
    }

    void tinyAreaDrawsNeitherOverlaysNorCursor()
    {
        QFETCH(QSize, size);
        ChartPlot plot;
        plot.resize(size);
        plot.overlayValues = {QList<double>(50, 0.0)};
        plot.overlayColors = {QColor(0, 200, 0)};
        plot.fitView();
        // Set directly and not through placeCursor(), so the cursor counts as visible and it is up
        // to the painting to leave it out.
        plot.cursorVisible = true;
        plot.cursorX = 0.5;
        const QImage image = plot.grab().toImage();
        QCOMPARE(countPixels(image, image.rect(), [](QRgb pixel) { return QColor(pixel) == QColor(0, 200, 0); }), 0);
        QCOMPARE(countPixels(image, image.rect(), cursorRed), 0);
    }

    // A view zoomed to the narrowest span puts the samples beyond the edges millions of pixels
    // away; the dashed overlay through them still paints.
    void extremeZoomStillPaints()
    {
        ChartPlot plot;
        plot.resize(400, 300);
        plot.overlayValues = {{0.0, 1.0, 0.0, 1.0}};
        plot.overlayColors = {QColor(0, 200, 0)};
        plot.fitView();
        // With 2e-6 across 324 pixels, one unit of x is 162 million pixels. Samples 1 and 2 are
        // half a unit from the view, about 81 million pixels away.
        plot.setXRange(1.5, 1.5 + 2e-6);
        // Confirms that the narrow span was not widened on the way in, as the samples would then
        // be much closer.
        QVERIFY(plot.xMaximum() - plot.xMinimum() < 1e-5);
        // What matters is that grab() gets through the long dashed segments and returns an image.
        const QImage image = plot.grab().toImage();
        QCOMPARE(image.size(), QSize(400, 300));
    }
};

TMSL_TEST_MAIN(TstChartPlot)
#include "tst_chart_plot.moc"
