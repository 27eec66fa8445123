// The axis charts: value range, category labels, bar and line geometry, scatter scales, hover
// and legend, checked on the computed layout; a few pixels of painted charts besides.
#include "kit/chart/chart_p.h"
#include "kit/color.h"
#include "kit/theme.h"
#include "tests/kit/chart/chart_paint_fixture.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using namespace LumoraQt;
using namespace LumoraQt::ChartPrivate;
using LumoraQt::test::paintedChart;
using LumoraQt::test::plotRect;
using tmsl::test::objectFromJson;

namespace {

// plotRect without title minus left 58, top 24, right 28 and bottom 44 (one series) or 62.
const QRectF oneSeriesChart(68, 34, 414, 232);
// Same left, top and width as above and 18 less in height, so its bottom edge, where a value of 0
// lies on a range starting at zero, is row 248 instead of 266.
const QRectF twoSeriesChart(68, 34, 414, 214);

// The absolute tolerance suits pixel coordinates of a few hundred, where the rounding of doubles
// stays far below 1e-9. A factor such as 0.82 has no exact binary form, so exact equality would be
// too strict.
bool near(const QPointF &a, const QPointF &b)
{
    return (a - b).manhattanLength() < 1e-9;
}

// Comparing opposite corners covers position and size together: a wrong width or height shows up
// in the bottom right corner.
bool near(const QRectF &a, const QRectF &b)
{
    return near(a.topLeft(), b.topLeft()) && near(a.bottomRight(), b.bottomRight());
}

// QVERIFY2 prints no operands, so the tests that compare with near() pass this text along to show
// the rectangle that was computed.
QString rectText(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// JSON text has no notation for infinity, so the rows that need it build their option from
// QJsonObject and QJsonArray instead of objectFromJson().
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

// Qt Test runs the private slots; one ending in _data fills the table for the slot of the same
// name, which then runs once per row. Most tests hand axisLayout() an option, a progress, a
// hovering flag and a mouse position, and compare the returned structure, so geometry is checked
// without depending on antialiasing or fonts.
class TstChartAxis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each data row as well as before each test function, so a row
    // starts from a fresh resetKit() and not from what the previous row left.
    void init() { test::resetKit(); }

    void categoryRangeStartsAtZero_data();
    void categoryRangeStartsAtZero();
    void oneValueSitsInTheMiddle();
    void labelStepThinsLongAxes_data();
    void labelStepThinsLongAxes();
    void missingLabelsCountFromOne();
    void marginsFollowTitleAndSeriesCount_data();
    void marginsFollowTitleAndSeriesCount();
    void barsGrowFromTheZeroRow_data();
    void barsGrowFromTheZeroRow();
    void barWidthShrinksWithManySlots();
    void negativeBarsHangBelowTheZeroRow();
    void linesSpanTheWidthAndAreRevealed();
    void otherTypesCountButAreNotDrawn();
    void capitalPieIsAnAxisChart();
    void categoryHoverShowsTheSlot_data();
    void categoryHoverShowsTheSlot();
    void mixedScatterHasItsOwnScale();
    void scatterChartIncludesZeroAndRoundsUp();
    void scatterHoverReach_data();
    void scatterHoverReach();
    void unmappableChartsDrawNothing_data();
    void unmappableChartsDrawNothing();
    void legendOnlyWithSeveralSeries_data();
    void legendOnlyWithSeveralSeries();
    void areaFillFollowsTheTheme_data();
    void areaFillFollowsTheTheme();
};

// The expected ends are rounded away from zero to 1, 2 or 5 times a power of ten: 3 gives 5, -7
// gives -10, 12 gives 20 and 150 gives 200. Zero itself stays inside the range or is one of its
// ends.
void TstChartAxis::categoryRangeStartsAtZero_data()
{
    QTest::addColumn<QJsonObject>("option");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::newRow("one value") << objectFromJson(R"({"series": [{"data": [5]}]})") << 0.0 << 5.0;
    QTest::newRow("three and minus seven") << objectFromJson(R"({"series": [{"type": "bar", "data": [3, -7]}]})") << -10.0 << 5.0;
    // A range of 0..0 would have no height to map values onto, so the maximum becomes 1, the same
    // as with no values at all.
    QTest::newRow("only zeros") << objectFromJson(R"({"series": [{"data": [0, 0]}]})") << 0.0 << 1.0;
    QTest::newRow("no values") << objectFromJson(R"({"series": [{"data": []}]})") << 0.0 << 1.0;
    // The upper end stays at zero instead of moving down to the data, so the bars still have a
    // zero row to hang from.
    QTest::newRow("only negative") << objectFromJson(R"({"series": [{"data": [-3]}]})") << -5.0 << 0.0;
    // The second number of a scatter pair is its y; here the 12 lifts the maximum to 20, which the
    // line's value of 1 could not do.
    QTest::newRow("scatter points count") << objectFromJson(R"({"series": [{"data": [1]}, {"type": "scatter", "data": [[0, 12]]}]})")
                                          << 0.0 << 20.0;
    // A value may also be wrapped in an object with "value". The larger series comes second, so a
    // range taken from the first series alone would fail here.
    QTest::newRow("every series") << objectFromJson(R"({"series": [{"data": [0.03]}, {"data": [{"value": 150}]}]})") << 0.0 << 200.0;
}

// The range is checked twice: straight from categoryRange(), then as the layout carries it, which
// shows that axisLayout() neither pads nor rounds it again.
void TstChartAxis::categoryRangeStartsAtZero()
{
    QFETCH(QJsonObject, option);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    const AxisRange range = categoryRange(seriesList(option));
    QCOMPARE(range.minimum, minimum);
    QCOMPARE(range.maximum, maximum);
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, false, {});
    QCOMPARE(layout.kind, AxisChartKind::Category);
    QCOMPARE(layout.y.minimum, minimum);
    QCOMPARE(layout.y.maximum, maximum);
}

void TstChartAxis::oneValueSitsInTheMiddle()
{
    const AxisLayout layout = axisLayout(plotRect, objectFromJson(R"({"series": [{"data": [5]}]})"), 1.0, false, {});
    QCOMPARE(layout.chart, oneSeriesChart);
    // The five ticks sit at the quarters of the range, so the step is 5 / 4 = 1.25 and the texts
    // need not be round numbers.
    QCOMPARE(layout.yTicks, (QStringList{"0", "1.25", "2.5", "3.75", "5"}));
    QCOMPARE(layout.labels, QStringList{"1"});
    QCOMPARE(layout.count, 1);
    QCOMPARE(layout.lines.size(), 1);
    // Points are spread from side to side by their index, which gives no spacing for a lone value;
    // it goes to the middle, 68 + 414 / 2 = 275. As 5 is also the maximum, it lies on the top row,
    // 34.
    QCOMPARE(layout.lines.at(0).points, QPolygonF({QPointF(275, 34)}));
    QCOMPARE(layout.zeroY, 266.0);
}

// The expected steps equal the label count divided by 7 in whole numbers, but at least 1: 13 / 7
// gives 1, 14 / 7 gives 2, 20 / 7 still 2, and 100 / 7 gives 14. The rows sit on both sides of
// each change.
void TstChartAxis::labelStepThinsLongAxes_data()
{
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("step");
    // The step must stay at 1 here, as a step of 0 would never get from one label to the next.
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("13") << 13 << 1;
    QTest::newRow("14") << 14 << 2;
    QTest::newRow("20") << 20 << 2;
    QTest::newRow("21") << 21 << 3;
    QTest::newRow("100") << 100 << 14;
}

void TstChartAxis::labelStepThinsLongAxes()
{
    QFETCH(int, labels);
    QFETCH(int, step);
    QCOMPARE(categoryLabelStep(labels), step);
    // With no labels this array is empty, and the two bar values alone make up the slots.
    QJsonArray texts;
    for (int i = 0; i < labels; ++i)
        texts.append(QStringLiteral("c%1").arg(i));
    const QJsonObject option{{"xAxis", QJsonObject{{"data", texts}}},
                             {"series", QJsonArray{QJsonObject{{"type", "bar"}, {"data", QJsonArray{1, 2}}}}}};
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, false, {});
    QCOMPARE(layout.labelStep, step);
    // The slot count is the larger of the label count and the longest series, so it is 2 for the
    // row without labels.
    QCOMPARE(layout.count, std::max(labels, 2));
}

void TstChartAxis::missingLabelsCountFromOne()
{
    // The labels of the first "xAxis" element; numbers keep their shortest form.
    const AxisLayout named = axisLayout(
        plotRect, objectFromJson(R"({"xAxis": [{"data": ["Mon", 2.5, true]}], "series": [{"data": [1]}]})"), 1.0, false, {});
    QCOMPARE(named.labels, (QStringList{"Mon", "2.5", "true"}));
    // Three labels make three slots although the series has a single value.
    QCOMPARE(named.count, 3);
    const AxisLayout counted = axisLayout(
        plotRect, objectFromJson(R"({"xAxis": {"name": "t"}, "series": [{"data": [1, 2]}, {"data": [1, 2, 3, 4]}]})"), 1.0,
        false, {});
    // An axis object without "data" counts as having no labels. The numbering then runs to the
    // length of the longest series, 4, and not to that of the first, 2.
    QCOMPARE(counted.labels, (QStringList{"1", "2", "3", "4"}));
}

void TstChartAxis::marginsFollowTitleAndSeriesCount_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<int>("seriesCount");
    QTest::addColumn<QRectF>("chart");
    QTest::newRow("one series") << false << 1 << oneSeriesChart;
    QTest::newRow("two series") << false << 2 << twoSeriesChart;
    // A title takes 32 px off the top: the area starts at 66 instead of 34 and is 200 high instead
    // of 232, while its bottom edge stays at 266.
    QTest::newRow("titled") << true << 1 << QRectF(68, 66, 414, 200);
    // Three series get the same bottom margin as two: 200 - 18 = 182.
    QTest::newRow("titled with legend") << true << 3 << QRectF(68, 66, 414, 182);
}

void TstChartAxis::marginsFollowTitleAndSeriesCount()
{
    QFETCH(bool, titled);
    QFETCH(int, seriesCount);
    QFETCH(QRectF, chart);
    // The margins are checked on the function itself and then through a whole option, where the
    // title and the series count have to be read from the JSON.
    QCOMPARE(axisChartArea(plotRect, titled, seriesCount), chart);
    QJsonArray series;
    for (int i = 0; i < seriesCount; ++i)
        series.append(QJsonObject{{"data", QJsonArray{1}}});
    QJsonObject option{{"series", series}};
    if (titled)
        option.insert("title", QJsonObject{{"text", "T"}});
    QCOMPARE(axisLayout(plotRect, option, 1.0, false, {}).chart, chart);
}

void TstChartAxis::barsGrowFromTheZeroRow_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QRectF>("expected");
    // Two bar series over three slots on 0..5 in the two-series area (68, 34, 414 x 214):
    // slot = 414 / 3 = 138, w = min(34, 138 x 0.72 / 2) = 34, each bar 34 x 0.82 = 27.88 wide,
    // bar i of series j starts at 68 + (i + 0.5) x 138 - 34 + 34 j; a value v is 42.8 v high
    // above the zero row 248.
    // First series [4, 2, 1], second [1, 3, 5].
    QTest::newRow("first series, slot 0") << 1.0 << 0 << QRectF(103, 248 - 171.2, 27.88, 171.2);
    // The bar column is an index into one flat list that holds the first series' bars and then the
    // second's, so 2 is slot 2 of the first series and 3 is slot 0 of the second.
    QTest::newRow("first series, slot 2") << 1.0 << 2 << QRectF(379, 248 - 42.8, 27.88, 42.8);
    QTest::newRow("second series, slot 0") << 1.0 << 3 << QRectF(137, 248 - 42.8, 27.88, 42.8);
    QTest::newRow("second series, slot 1") << 1.0 << 4 << QRectF(275, 248 - 128.4, 27.88, 128.4);
    // The value 5 is the range maximum, so the bar fills the whole height: 5 x 42.8 = 214.
    QTest::newRow("second series, slot 2") << 1.0 << 5 << QRectF(413, 34, 27.88, 214);
    // At progress 0 a bar already has its final place and width, and its height of 0 lies on the
    // zero row.
    QTest::newRow("start") << 0.0 << 0 << QRectF(103, 248, 27.88, 0);
    QTest::newRow("start, last") << 0.0 << 5 << QRectF(413, 248, 27.88, 0);
}

void TstChartAxis::barsGrowFromTheZeroRow()
{
    QFETCH(double, progress);
    QFETCH(int, bar);
    QFETCH(QRectF, expected);
    const QJsonObject option =
        objectFromJson(R"({"series": [{"type": "bar", "data": [4, 2, 1]}, {"type": "bar", "data": [1, 3, 5]}]})");
    const AxisLayout layout = axisLayout(plotRect, option, progress, false, {});
    QCOMPARE(layout.chart, twoSeriesChart);
    QCOMPARE(layout.zeroY, 248.0);
    QCOMPARE(layout.bars.size(), 6);
    QVERIFY2(near(layout.bars.at(bar).rect, expected), qPrintable(rectText(layout.bars.at(bar).rect)));
    // Colours follow the series and not the slot: the first three bars take the accent colour, the
    // other three the fixed green of the second series.
    QCOMPARE(layout.bars.at(bar).color, bar < 3 ? themeColor() : QColor(0x16, 0xA3, 0x4A));
}

void TstChartAxis::barWidthShrinksWithManySlots()
{
    // 20 slots of 20.7 px for two bar series: w = 20.7 x 0.72 / 2 = 7.452; half-grown.
    const QRectF rect = barRect(twoSeriesChart, 20, 2, 1, 4, 248, 48, 0.5);
    // The two 7.452 cancel out: the pair of bars is centred on its slot, so the second bar starts
    // at the slot's centre, 68 + 4.5 x 20.7 = 161.15. The full height is 248 - 48 = 200, half of
    // which puts the top at 148.
    QVERIFY2(near(rect, QRectF(68 + 4.5 * 20.7 - 7.452 + 7.452, 148, 7.452 * 0.82, 100)), qPrintable(rectText(rect)));
}

void TstChartAxis::negativeBarsHangBelowTheZeroRow()
{
    const AxisLayout layout = axisLayout(plotRect, objectFromJson(R"({"series": [{"type": "bar", "data": [3, -7]}]})"), 1.0,
                                         false, {});
    // Ticks divide the range into quarters of 15 / 4 = 3.75 without regard to zero, so the zero
    // row need not coincide with a tick.
    QCOMPARE(layout.yTicks, (QStringList{"-10", "-6.25", "-2.5", "1.25", "5"}));
    // Range -10..5 over 232 px: the zero row lies 232 × 10 / 15 above the bottom.
    const double zero = 266 - 232.0 * 10 / 15;
    QVERIFY(std::abs(layout.zeroY - zero) < 1e-9);
    QCOMPARE(layout.bars.size(), 2);
    QVERIFY(std::abs(layout.bars.at(0).rect.bottom() - zero) < 1e-9);
    // Guards the direction: a bar of the right bottom edge that grew downwards, or not at all,
    // would pass the check before this one.
    QVERIFY(layout.bars.at(0).rect.top() < zero);
    // The rectangle of a negative value has its top on the zero row and a positive height, so it
    // needs no normalizing before it is drawn.
    QVERIFY(std::abs(layout.bars.at(1).rect.top() - zero) < 1e-9);
    QVERIFY(std::abs(layout.bars.at(1).rect.height() - 232.0 * 7 / 15) < 1e-9);
    // One bar series over two slots: w = min(34, 207 × 0.72) = 34.
    QVERIFY(std::abs(layout.bars.at(1).rect.left() - (68 + 1.5 * 207 - 17)) < 1e-9);
}

void TstChartAxis::linesSpanTheWidthAndAreRevealed()
{
    // Two labels but three values: the slots must extend to the third value. An empty "areaStyle"
    // object is enough to ask for the fill.
    const QJsonObject option = objectFromJson(R"({"xAxis": {"data": ["a", "b"]}, "series": [{"data": [0, 5, 10], "areaStyle": {}}]})");
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, false, {});
    QCOMPARE(layout.count, 3);
    QCOMPARE(layout.lines.size(), 1);
    QVERIFY(layout.lines.at(0).area);
    // The first and last values touch the sides, whatever the slots.
    QCOMPARE(layout.lines.at(0).points, QPolygonF({QPointF(68, 266), QPointF(275, 150), QPointF(482, 34)}));
    // The clip reaches 2 px beyond the left edge and 8 px above and below the area, leaving room
    // for the line's width at the extreme values: 34 - 8 = 26 and 232 + 16 = 248. On the right it
    // ends at the area's edge, 482.
    QCOMPARE(layout.lines.at(0).clip, QRectF(66, 26, 416, 248));
    const AxisLayout start = axisLayout(plotRect, option, 0.0, false, {});
    QCOMPARE(start.lines.at(0).clip, QRectF(66, 26, 2, 248));
    const AxisLayout half = axisLayout(plotRect, option, 0.5, false, {});
    // The reveal is eased, not linear: at half the run 0.875 of the width is open, which is 1 - (1
    // - 0.5)^3. The 2 px of the left overhang are added afterwards.
    QCOMPARE(half.lines.at(0).clip.width(), 0.875 * 414 + 2);
    QVERIFY(!axisLayout(plotRect, objectFromJson(R"({"series": [{"data": [1]}]})"), 1.0, false, {}).lines.at(0).area);
}

void TstChartAxis::otherTypesCountButAreNotDrawn()
{
    const QJsonObject option = objectFromJson(
        R"({"xAxis": {"data": ["a"]}, "series": [{"type": "area", "name": "A", "data": [8]}, {"type": "line", "name": "L", "data": [1, 2]}]})");
    // Two values make two slots of 207 px, so x = 100 lies in the first one, labelled "a".
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, true, QPointF(100, 200));
    QCOMPARE(layout.kind, AxisChartKind::Category);
    // The 8 comes from the series of type "area", which gets no line, yet it raises the maximum to
    // 10.
    QCOMPARE(layout.y.maximum, 10.0);
    QCOMPARE(layout.lines.size(), 1);
    QVERIFY(layout.bars.isEmpty());
    QVERIFY(layout.dots.isEmpty());
    QCOMPARE(layout.legendNames, (QStringList{"A", "L"}));
    QVERIFY(layout.slotHovered);
    QCOMPARE(layout.slotTooltip, (QStringList{"a", "A: 8", "L: 1"}));
    // The undrawn series also gets its hover dot, matching its line in the tooltip.
    QCOMPARE(layout.slotDots.size(), 2);
}

// Type names are matched with their case: "PIE" is not the pie type, so the series takes part in
// an ordinary category chart and its 3 gives the range 0..5.
void TstChartAxis::capitalPieIsAnAxisChart()
{
    const QJsonObject option = objectFromJson(R"({"series": [{"type": "PIE", "data": [{"value": 3}]}]})");
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, false, {});
    QCOMPARE(layout.kind, AxisChartKind::Category);
    QCOMPARE(layout.y.maximum, 5.0);
    // The plot face between the grid lines, where a pie would leave the background.
    const QImage image = paintedChart(option, 1.0);
    QCOMPARE(image.pixelColor(75, 60), QColor(255, 255, 255));
}

void TstChartAxis::categoryHoverShowsTheSlot_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QPointF>("hoverPos");
    QTest::addColumn<bool>("slotHovered");
    QTest::addColumn<double>("slotX");
    QTest::addColumn<QStringList>("tooltip");
    QTest::addColumn<double>("anchorY");
    // Three slots of 138 px; "A" [1, 2, 3] and "B" [4, 5] over 0..5 (rows 266 - 46.4 × v); one label.
    QTest::newRow("first slot, with heading") << 1.0 << QPointF(100, 250) << true << 137.0
                                              << QStringList{"a", "A: 1", "B: 4"} << 266 - 46.4 * 4;
    // The second slot has no label, so the tooltip starts with the values. The anchor is at the
    // highest value of the slot, here 5 on the top row.
    QTest::newRow("slot beyond the labels") << 1.0 << QPointF(250, 40) << true << 275.0 << QStringList{"A: 2", "B: 5"}
                                            << 34.0;
    // "B" has two values, so the third slot lists "A" alone and the anchor follows its 3.
    QTest::newRow("one value only") << 1.0 << QPointF(480, 250) << true << 413.0 << QStringList{"A: 3"}
                                    << 266 - 46.4 * 3;
    // The right edge still belongs to the chart, but (482 - 68) / 138 is exactly 3, one past the
    // last slot, so the index has to be held at 2.
    QTest::newRow("right edge") << 1.0 << QPointF(482, 250) << true << 413.0 << QStringList{"A: 3"} << 266 - 46.4 * 3;
    QTest::newRow("outside") << 1.0 << QPointF(60, 250) << false << 0.0 << QStringList{} << 0.0;
    // The mouse is over the first slot, yet at progress 0.7 no hover is shown.
    QTest::newRow("before the end of the run") << 0.7 << QPointF(100, 250) << false << 0.0 << QStringList{} << 0.0;
}

void TstChartAxis::categoryHoverShowsTheSlot()
{
    QFETCH(double, progress);
    QFETCH(QPointF, hoverPos);
    QFETCH(bool, slotHovered);
    QFETCH(double, slotX);
    QFETCH(QStringList, tooltip);
    QFETCH(double, anchorY);
    const QJsonObject option = objectFromJson(
        R"({"xAxis": {"data": ["a"]}, "series": [{"name": "A", "data": [1, 2, 3]}, {"name": "B", "type": "bar", "data": [4, 5]}]})");
    // The one-series margins make the slots easy to count; the legend's are checked elsewhere.
    const QRectF rect = plotRect.adjusted(0, 0, 0, 18);
    const AxisLayout layout = axisLayout(rect, option, progress, true, hoverPos);
    QCOMPARE(layout.chart, oneSeriesChart);
    QCOMPARE(layout.slotHovered, slotHovered);
    QCOMPARE(layout.slotTooltip, tooltip);
    if (!slotHovered)
        return;
    QCOMPARE(layout.slotX, slotX);
    // The anchor's row comes from fractions such as 46.4, hence the tolerance; the slot centres
    // are whole numbers.
    QVERIFY(std::abs(layout.slotAnchor.y() - anchorY) < 1e-9);
    QCOMPARE(layout.slotAnchor.x(), slotX);
    // There is one dot per value line, so the heading is taken off where there is one: three lines
    // under "a" mean two dots. first() needs a non-empty list, which the return above ensures.
    QCOMPARE(layout.slotDots.size(), tooltip.size() - (tooltip.first() == "a" ? 1 : 0));
    QCOMPARE(layout.slotDots.at(0).radius, 4.5);
    // Not hovering at all shows nothing either.
    QVERIFY(!axisLayout(rect, option, progress, false, hoverPos).slotHovered);
}

void TstChartAxis::mixedScatterHasItsOwnScale()
{
    const QJsonObject option = objectFromJson(
        R"({"series": [{"data": [100]}, {"type": "scatter", "name": "S", "data": [[3, 1], [3, 5], [3, 3]]}]})");
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, false, {});
    QCOMPARE(layout.kind, AxisChartKind::Category);
    // The value axis takes in the points' y too: 0..100 from the line.
    QCOMPARE(layout.y.maximum, 100.0);
    // This list has one entry per scatter series, so the second series of the option is entry 0
    // here, while its colour further down is still that of the second series.
    QCOMPARE(layout.dots.size(), 1);
    const QList<AxisDot> &dots = layout.dots.at(0);
    // x spans 3..4, y 1..5 (zero not included): the points sit at the left edge.
    QCOMPARE(dots.at(0).centre, QPointF(68, 248));
    QCOMPARE(dots.at(1).centre, QPointF(68, 34));
    // On the scale 1..5 the value 3 is half way: 248 - 214 / 2 = 141. On the value axis of 0..100
    // it would lie near the bottom.
    QCOMPARE(dots.at(2).centre, QPointF(68, 141));
    QCOMPARE(dots.at(0).radius, 5.5);
    QCOMPARE(dots.at(0).color, QColor(0x16, 0xA3, 0x4A));

    // Staged: at the start every point has radius 0 and the alpha floor of 0.1.
    const AxisLayout start = axisLayout(plotRect, option, 0.0, false, {});
    QCOMPARE(start.dots.at(0).at(2).radius, 0.0);
    // 0.1 x 255 = 25.5, rounded up to 26. The last point is taken because a staged run would reach
    // it last.
    QCOMPARE(start.dots.at(0).at(2).color.alpha(), 26);

    // Hovered within 16 px: marked with "x" and "y" lines; a scatter series adds nothing to
    // the slot tooltip.
    const AxisLayout hovered = axisLayout(plotRect, option, 1.0, true, QPointF(68 + 15, 34));
    QCOMPARE(hovered.marks.size(), 1);
    QCOMPARE(hovered.marks.at(0).centre, QPointF(68, 34));
    QCOMPARE(hovered.marks.at(0).tooltip, (QStringList{"S", "x: 3", "y: 5"}));
    // The mouse is in the single slot as well, so a point's mark and the slot tooltip appear
    // together. The heading "1" is the counted label, and an unnamed series is called by its
    // position.
    QCOMPARE(hovered.slotTooltip, (QStringList{"1", "Series 1: 100"}));
    // One pixel beyond the reach of 16, the same point is not marked.
    QVERIFY(axisLayout(plotRect, option, 1.0, true, QPointF(68 + 17, 34)).marks.isEmpty());
}

void TstChartAxis::scatterChartIncludesZeroAndRoundsUp()
{
    // The bare 7 is not an x and y pair. "yAxis" comes as an array and "xAxis" as an object, so
    // both forms are read for the name.
    const QJsonObject option = objectFromJson(
        R"({"xAxis": {"name": "t"}, "yAxis": [{"name": "level"}], "series": [{"type": "scatter", "data": [[2, 3], [4, 8], 7]}, {"type": "scatter", "name": "Q", "data": [[-3, 1]]}]})");
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, false, {});
    QCOMPARE(layout.kind, AxisChartKind::Scatter);
    QCOMPARE(layout.chart, twoSeriesChart);
    // The lower end keeps the smallest value as it is, whereas a category range would round -3 to
    // -5. The upper end is rounded: 4 becomes 5.
    QCOMPARE(layout.x.minimum, -3.0);
    QCOMPARE(layout.x.maximum, 5.0);
    QCOMPARE(layout.y.minimum, 0.0);
    QCOMPARE(layout.y.maximum, 10.0);
    // The quarters of -3..5 are 2 apart and pass zero by.
    QCOMPARE(layout.xTicks, (QStringList{"-3", "-1", "1", "3", "5"}));
    QCOMPARE(layout.yTicks, (QStringList{"0", "2.5", "5", "7.5", "10"}));
    QCOMPARE(layout.xName, QStringLiteral("t"));
    QCOMPARE(layout.yName, QStringLiteral("level"));
    QCOMPARE(layout.dots.size(), 2);
    // The bare number is left out and the two pairs keep their order.
    QCOMPARE(layout.dots.at(0).size(), 2);
    // (4, 8): 7/8 of the width, 8/10 of the height.
    QCOMPARE(layout.dots.at(0).at(1).centre, QPointF(68 + 414 * 7.0 / 8, 248 - 214 * 0.8));
    QCOMPARE(layout.dots.at(1).at(0).centre, QPointF(68, 248 - 21.4));

    // No point at all: 0..1 both ways.
    const AxisLayout empty = axisLayout(plotRect, objectFromJson(R"({"series": [{"type": "scatter", "data": [1, 2]}]})"), 1.0,
                                        false, {});
    // The kind follows from the series types, not from usable points: two bare numbers leave no
    // point, but the chart is still a scatter chart.
    QCOMPARE(empty.kind, AxisChartKind::Scatter);
    QCOMPARE(empty.x.maximum, 1.0);
    QCOMPARE(empty.y.minimum, 0.0);
    QCOMPARE(empty.y.maximum, 1.0);
}

// In a pure scatter chart the reach is 18 px, the limit included, against 16 px for the points of
// a mixed chart.
void TstChartAxis::scatterHoverReach_data()
{
    QTest::addColumn<QString>("xName");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QStringList>("tooltip");
    QTest::newRow("named axis, 17 px") << "t" << 17.0 << QStringList{"Series 2", "t: 4", "y: 8"};
    // An empty axis name counts as none, so the tooltip falls back to "x".
    QTest::newRow("unnamed axis, on the point") << "" << 0.0 << QStringList{"Series 2", "x: 4", "y: 8"};
    QTest::newRow("18 px") << "t" << 18.0 << QStringList{"Series 2", "t: 4", "y: 8"};
    QTest::newRow("19 px") << "t" << 19.0 << QStringList{};
}

void TstChartAxis::scatterHoverReach()
{
    QFETCH(QString, xName);
    QFETCH(double, distance);
    QFETCH(QStringList, tooltip);
    QJsonObject option = objectFromJson(
        R"({"series": [{"type": "scatter", "data": [[1, 1]]}, {"type": "scatter", "data": [[4, 8], [4.2, 8]]}]})");
    option.insert("xAxis", QJsonObject{{"name", xName}});
    // (4, 8) on 0..5 × 0..10 in the two-series area; the mouse below it, away from (4.2, 8).
    const QPointF point(68 + 414 * 0.8, 248 - 214 * 0.8);
    // (4.2, 8) lies 414 x 0.2 / 5 = 16.56 px to the right of the point. With the mouse 17 px
    // below, it is about 23.7 px away and out of reach.
    const QPointF hoverPos = point + QPointF(0, distance);
    const AxisLayout layout = axisLayout(plotRect, option, 1.0, true, hoverPos);
    QCOMPARE(layout.marks.isEmpty(), tooltip.isEmpty());
    if (tooltip.isEmpty())
        return;
    // With the mouse right on (4, 8), the neighbour at 16.56 px is within reach too, and still a
    // single mark is expected.
    QCOMPARE(layout.marks.size(), 1);
    QCOMPARE(layout.marks.at(0).tooltip, tooltip);
    QCOMPARE(layout.marks.at(0).centre, point);
    QCOMPARE(layout.marks.at(0).color, QColor(0x16, 0xA3, 0x4A));
    // Drawn after the last series.
    QCOMPARE(layout.marks.at(0).afterDots, 1);
    QVERIFY(axisLayout(plotRect, option, 0.7, true, hoverPos).marks.isEmpty());
}

// Each chart here lacks a usable range: an end or a span is missing, infinite or zero. From the
// third row on there are two series, so that a legend wrongly painted would change the image.
void TstChartAxis::unmappableChartsDrawNothing_data()
{
    QTest::addColumn<QJsonObject>("option");
    QTest::newRow("no series") << objectFromJson(R"({"title": {"text": "T"}})");
    QTest::newRow("empty series") << objectFromJson(R"({"title": {"text": "T"}, "series": []})");
    QTest::newRow("infinite scatter coordinate")
        << QJsonObject{{"title", QJsonObject{{"text", "T"}}},
                       {"series", QJsonArray{QJsonObject{{"type", "scatter"}, {"data", QJsonArray{QJsonArray{1, 2}}}},
                                             QJsonObject{{"type", "scatter"},
                                                         {"data", QJsonArray{QJsonArray{infinity, 2}}}}}}};
    // The infinity is negative here, so this row tests the lower end of the value range.
    QTest::newRow("infinite value")
        << QJsonObject{{"title", QJsonObject{{"text", "T"}}},
                       {"series", QJsonArray{QJsonObject{{"data", QJsonArray{1, -infinity}}}, QJsonObject{}}}};
    // niceMaximum(1.7e308) is 2e308, beyond the largest double.
    QTest::newRow("range end overflows") << objectFromJson(R"({"title": {"text": "T"}, "series": [{"type": "bar", "data": [1.7e308]}, {}]})");
    // Both ends are finite, but 1e308 - (-1e308) exceeds the largest double and becomes infinite,
    // so checking the ends alone is not enough.
    QTest::newRow("range span overflows") << objectFromJson(R"({"title": {"text": "T"}, "series": [{"data": [1e308, -1e308]}, {}]})");
    QTest::newRow("scatter range end overflows")
        << objectFromJson(R"({"title": {"text": "T"}, "series": [{"type": "scatter", "data": [[1.7e308, 1]]}, {"type": "scatter"}]})");
    // Equal huge x: the span widened by 1 is still 0.
    QTest::newRow("mixed scatter span vanishes")
        << objectFromJson(R"({"title": {"text": "T"}, "series": [{"data": [1]}, {"type": "scatter", "data": [[1e300, 1], [1e300, 2]]}]})");
}

void TstChartAxis::unmappableChartsDrawNothing()
{
    QFETCH(QJsonObject, option);
    // The mouse is over the middle of the plot and the run is complete, so hover output would
    // appear if the layout went on.
    QCOMPARE(axisLayout(plotRect, option, 1.0, true, QPointF(260, 150)).kind, AxisChartKind::None);
    // Background and title only: no frame, no legend.
    const QImage expected = paintedChart(QJsonObject{{"title", QJsonObject{{"text", "T"}}}}, 1.0);
    // Whole images are compared, so a single stray pixel of a frame, legend or tooltip fails the
    // row.
    QCOMPARE(paintedChart(option, 1.0, true, QPointF(260, 150)), expected);
    QCOMPARE(paintedChart(option, 0.5), expected);
}

void TstChartAxis::legendOnlyWithSeveralSeries_data()
{
    QTest::addColumn<QJsonObject>("option");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one series") << objectFromJson(R"({"series": [{"name": "A", "data": [1]}]})") << QStringList{};
    QTest::newRow("two series") << objectFromJson(R"({"series": [{"name": "A", "data": [1]}, {"type": "bar", "data": [2]}]})")
                                << QStringList{"A", "Series 2"};
    // A series without data still gets its legend entry.
    QTest::newRow("scatter chart") << objectFromJson(R"({"series": [{"type": "scatter", "data": [[1, 2]]}, {"type": "scatter", "name": "B"}]})")
                                   << QStringList{"Series 1", "B"};
}

void TstChartAxis::legendOnlyWithSeveralSeries()
{
    QFETCH(QJsonObject, option);
    QFETCH(QStringList, names);
    const QImage image = paintedChart(option, 1.0);
    const QRectF rect(10, 10, 500, 300);
    const double top = rect.bottom() - 28;
    // The legend's places depend on the width of its texts, so the metrics are taken from the
    // default font of a painter on the same kind of image as the chart's.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    const QFontMetricsF metrics(painter.font());
    painter.end();
    if (names.isEmpty()) {
        // Nothing below the plot face: the bottom margin of 44 holds only the category labels.
        for (int x = 10; x < 510; ++x)
            QVERIFY(test::sameColor(image.pixelColor(x, int(top + 8)), QColor(249, 249, 249), 0));
        return;
    }
    const QList<double> lefts = legendEntryLefts(metrics, rect, names);
    // Each entry takes its text's width plus 38 px for the swatch and gaps. The row of entries is
    // centred on the middle of the area, 10 + 500 / 2 = 260.
    double total = 0;
    for (const QString &name : names)
        total += metrics.horizontalAdvance(name) + 38;
    QCOMPARE(lefts.first(), 260 - total / 2);
    QCOMPARE(lefts.at(1), lefts.first() + metrics.horizontalAdvance(names.first()) + 38);
    const QList<QColor> colours{themeColor(), QColor(0x16, 0xA3, 0x4A)};
    for (int i = 0; i < 2; ++i) {
        // Samples a point inside the swatch, 6 px right and 8 px below the entry's corner, clear
        // of its edges.
        const QPoint swatch(int(lefts.at(i) + 6), int(top + 8));
        QVERIFY2(test::sameColor(image.pixelColor(swatch), colours.at(i), 8), qPrintable(test::colorText(image.pixelColor(swatch))));
    }
}

void TstChartAxis::areaFillFollowsTheTheme_data()
{
    QTest::addColumn<Theme>("theme");
    QTest::addColumn<QColor>("plot");
    QTest::addColumn<int>("alpha");
    // The fill's opacity depends on the theme too: 42 of 255 on the light plot face and 54 on the
    // dark one.
    QTest::newRow("light") << Theme::Light << QColor(255, 255, 255) << 42;
    QTest::newRow("dark") << Theme::Dark << QColor(39, 39, 39) << 54;
}

void TstChartAxis::areaFillFollowsTheTheme()
{
    QFETCH(Theme, theme);
    QFETCH(QColor, plot);
    QFETCH(int, alpha);
    // The theme has to be set before painting and before themeColor() is read below, so that the
    // image and the expected colour belong to the same theme.
    ThemeManager::instance()->setTheme(theme);
    // A flat line at the top of 0..10 (value 10): the area covers the whole chart area.
    const QJsonObject option = objectFromJson(R"({"series": [{"data": [10, 10], "areaStyle": null}]})");
    const QImage image = paintedChart(option, 1.0);
    const QColor accent = themeColor();
    // Ordinary source-over blending in whole numbers; the 127 rounds to the nearest instead of
    // down. For 0 over 255 at alpha 42 it gives (255 x 213 + 127) / 255 = 213.
    const auto blend = [&](int over, int under) { return (over * alpha + under * (255 - alpha) + 127) / 255; };
    const QColor expected(blend(accent.red(), plot.red()), blend(accent.green(), plot.green()), blend(accent.blue(), plot.blue()));
    // Between grid lines, away from the line.
    const QColor pixel = image.pixelColor(200, 90);
    // The tolerance of 3 per comparison leaves room for the rounding of a premultiplied image, yet
    // the fill stays clearly apart from the bare plot face.
    QVERIFY2(test::sameColor(pixel, expected, 3), qPrintable(test::colorText(pixel) + " " + test::colorText(expected)));
    // At the start the fill is clipped to a 2-pixel strip at the left.
    QVERIFY(test::sameColor(paintedChart(option, 0.0).pixelColor(200, 90), plot, 0));
}

TMSL_TEST_MAIN(TstChartAxis)
#include "tst_chart_axis.moc"
