// The pie chart: items with their texts and spans, the hover lookup by angle and a few pixels of
// painted pies in both themes.
#include "kit/chart/chart_p.h"
#include "kit/color.h"
#include "kit/theme.h"
#include "tests/kit/chart/chart_paint_fixture.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace LumoraQt;
using namespace LumoraQt::ChartPrivate;
using LumoraQt::test::paintedChart;
using LumoraQt::test::plotRect;
using tmsl::test::objectFromJson;

namespace {

// Without a title the pie box is (50, 38, 420 x 214): R = 107 around (260, 145).
const QPointF pieCentre(260, 145);
// Half the 214 px height of the box, which is its shorter side. The tests state positions as
// fractions of this radius, so they move along if the geometry changes.
constexpr double pieRadius = 107;

QJsonObject pieOption(const QJsonArray &data)
{
    return QJsonObject{{"series", QJsonArray{QJsonObject{{"type", "pie"}, {"data", data}}}}};
}

} // namespace

class TstChartPie : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row. The last test
    // compares with the light background without choosing a theme, so it relies on this reset
    // after the dark row of the pixel test.
    void init() { test::resetKit(); }

    void itemsCarryTextsAndSpans_data();
    void itemsCarryTextsAndSpans();
    void geometryGrowsWithTheRun();
    void hoverPicksTheSliceByAngle_data();
    void hoverPicksTheSliceByAngle();
    void pixelsOfRingAndHole_data();
    void pixelsOfRingAndHole();
    void piesWithoutPositiveTotalShowOnlyTheTitle_data();
    void piesWithoutPositiveTotalShowOnlyTheTitle();
};

// A span is the item's share of 360 degrees. The total adds up the positive values, while the
// percentage in a label is worked out from the raw value, so the two can disagree for negative
// items.
void TstChartPie::itemsCarryTextsAndSpans_data()
{
    QTest::addColumn<QJsonArray>("data");
    QTest::addColumn<double>("total");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("valueTexts");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<double>>("spans");
    // 1 of 4 gives 25.0% and 90 degrees, 3 of 4 gives 75.0% and 270 degrees. Items without a name
    // are numbered from 1.
    QTest::newRow("one and three") << QJsonArray{QJsonObject{{"value", 1}}, QJsonObject{{"value", 3}}} << 4.0
                                   << QStringList{"Item 1", "Item 2"} << QStringList{"1", "3"}
                                   << QStringList{"Item 1  25.0%", "Item 2  75.0%"} << QList<double>{90, 270};
    QTest::newRow("zero value") << QJsonArray{QJsonObject{{"name", "Idle"}, {"value", 0}}, QJsonObject{{"value", 2.5}}}
                                << 2.5 << QStringList{"Idle", "Item 2"} << QStringList{"0", "2.5"}
                                << QStringList{"Idle  0.0%", "Item 2  100.0%"} << QList<double>{0, 360};
    // The -1 is left out of the total, which stays 3, and takes no angle. Its label still shows
    // the signed share: -1 / 3 is -33.3%.
    QTest::newRow("negative value") << QJsonArray{QJsonObject{{"name", "Loss"}, {"value", -1}}, QJsonObject{{"value", 3}}}
                                    << 3.0 << QStringList{"Loss", "Item 2"} << QStringList{"-1", "3"}
                                    << QStringList{"Loss  -33.3%", "Item 2  100.0%"} << QList<double>{0, 360};
    // Data entries that are not objects count as 0, yet they stay in the list with a default name.
    // The total of 0 must still give 0.0% rather than the result of a division by zero.
    QTest::newRow("bare numbers") << QJsonArray{4, 6} << 0.0 << QStringList{"Item 1", "Item 2"} << QStringList{"0", "0"}
                                  << QStringList{"Item 1  0.0%", "Item 2  0.0%"} << QList<double>{0, 0};
    // Nothing is converted between JSON types: the number 7 is no name and the string "5" is no
    // value. The row also pins the rounding of 12.34 to "12.3" in the value text, while the total
    // keeps both decimals.
    QTest::newRow("mistyped value") << QJsonArray{QJsonObject{{"name", 7}, {"value", "5"}}, QJsonObject{{"value", 12.34}}}
                                    << 12.34 << QStringList{"Item 1", "Item 2"} << QStringList{"0", "12.3"}
                                    << QStringList{"Item 1  0.0%", "Item 2  100.0%"} << QList<double>{0, 360};
}

void TstChartPie::itemsCarryTextsAndSpans()
{
    QFETCH(QJsonArray, data);
    QFETCH(double, total);
    QFETCH(QStringList, names);
    QFETCH(QStringList, valueTexts);
    QFETCH(QStringList, labels);
    QFETCH(QList<double>, spans);
    // No row expects -1, so a call that left the total unwritten would fail the comparison below.
    double sum = -1;
    const QList<PieItem> items = pieItems(pieOption(data), &sum);
    QCOMPARE(sum, total);
    // QCOMPARE leaves the function on a mismatch, so this check keeps the at() calls in the loop
    // within the expected lists.
    QCOMPARE(items.size(), names.size());
    double start = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCOMPARE(items.at(i).name, names.at(i));
        QCOMPARE(items.at(i).valueText, valueTexts.at(i));
        QCOMPARE(items.at(i).labelText, labels.at(i));
        QCOMPARE(items.at(i).span, spans.at(i));
        // Slices follow each other without gaps: each start is the sum of the spans before it. For
        // spans of 90 and 270 the starts are 0 and 90, and an item with no span leaves the next
        // start where it was.
        QCOMPARE(items.at(i).start, start);
        start += spans.at(i);
    }
    QCOMPARE(pieLayout(plotRect, pieOption(data), 1.0, false, {}).drawable, total > 0);
}

void TstChartPie::geometryGrowsWithTheRun()
{
    const QJsonObject option = pieOption({QJsonObject{{"value", 1}}});
    const PieLayout done = pieLayout(plotRect, option, 1.0, false, {});
    QCOMPARE(done.centre, pieCentre);
    QCOMPARE(done.radius, pieRadius);
    QCOMPARE(done.outerRadius, pieRadius);
    QCOMPARE(done.innerRadius, 0.34 * pieRadius);
    // The square encloses the full circle: 260 - 107 = 153, 145 - 107 = 38, and the side is 2 *
    // 107 = 214.
    QCOMPARE(done.square, QRectF(153, 38, 214, 214));
    // From 72 % of the size at the start.
    QCOMPARE(pieLayout(plotRect, option, 0.0, false, {}).outerRadius, 0.72 * pieRadius);
    // A title reserves 64 instead of 28 above the box: (50, 74, 420 x 178).
    QJsonObject titled = option;
    // The box loses 36 px of height at the top, so the radius falls to 178 / 2 = 89 and the centre
    // moves down to 74 + 89 = 163. Its x stays at 260.
    titled.insert("title", QJsonObject{{"text", "T"}});
    const PieLayout withTitle = pieLayout(plotRect, titled, 1.0, false, {});
    QCOMPARE(withTitle.radius, 89.0);
    QCOMPARE(withTitle.centre, QPointF(260, 163));
}

void TstChartPie::hoverPicksTheSliceByAngle_data()
{
    // Offsets are relative to the pie centre with y pointing down, so a negative y lies towards 12
    // o'clock. An item of -1 means that no slice is picked.
    QTest::addColumn<double>("progress");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<int>("item");
    // Four quarters, clockwise from 12 o'clock; a slice starts at its own angle.
    QTest::newRow("12 o'clock") << 1.0 << QPointF(0, -0.5 * pieRadius) << 0;
    // Exactly 90 degrees is both the end of item 0 and the start of item 1; the later slice wins.
    QTest::newRow("3 o'clock") << 1.0 << QPointF(0.5 * pieRadius, 0) << 1;
    QTest::newRow("6 o'clock") << 1.0 << QPointF(0, 0.5 * pieRadius) << 2;
    QTest::newRow("9 o'clock") << 1.0 << QPointF(-0.5 * pieRadius, 0) << 3;
    // One pixel left of the vertical is about 359 degrees, which must land in the last slice and
    // not wrap round to the first.
    QTest::newRow("just before 12") << 1.0 << QPointF(-1, -0.5 * pieRadius) << 3;
    // The hole between 0.34 and 0.66 still picks the slice.
    QTest::newRow("in the hole") << 1.0 << QPointF(0.4 * pieRadius, 0) << 1;
    QTest::newRow("0.2 R") << 1.0 << QPointF(0.2 * pieRadius, 0) << -1;
    // The outer limit is inclusive: a distance of exactly R still hits, and one pixel more in the
    // next row misses.
    QTest::newRow("on the rim") << 1.0 << QPointF(pieRadius, 0) << 1;
    QTest::newRow("outside") << 1.0 << QPointF(pieRadius + 1, 0) << -1;
    // The same point picks item 1 in the 3 o'clock row. With the run at 0.7 the layout must report
    // no hover.
    QTest::newRow("before the end of the run") << 0.7 << QPointF(0.5 * pieRadius, 0) << -1;
}

void TstChartPie::hoverPicksTheSliceByAngle()
{
    QFETCH(double, progress);
    QFETCH(QPointF, offset);
    QFETCH(int, item);
    const QJsonObject option = objectFromJson(
        R"({"series": [{"type": "pie", "data": [{"value": 1}, {"value": 1}, {"value": 1}, {"value": 1}]}]})");
    const PieLayout layout = pieLayout(plotRect, option, progress, true, pieCentre + offset);
    QCOMPARE(layout.hovered, item);
    // pieItemAt takes no progress, so it would find item 1 in the 0.7 row too. It is compared just
    // for the finished run.
    if (progress == 1.0)
        QCOMPARE(pieItemAt(layout.items, pieCentre, 0.34 * pieRadius, pieRadius, pieCentre + offset), item);
    // A position alone picks nothing while the hover flag is off. The chart widget keeps its last
    // mouse position after a leave event, so the flag has to decide.
    QCOMPARE(pieLayout(plotRect, option, progress, false, pieCentre + offset).hovered, -1);
}

void TstChartPie::pixelsOfRingAndHole_data()
{
    QTest::addColumn<Theme>("theme");
    QTest::addColumn<QColor>("background");
    QTest::newRow("light") << Theme::Light << QColor(249, 249, 249);
    QTest::newRow("dark") << Theme::Dark << QColor(32, 32, 32);
}

void TstChartPie::pixelsOfRingAndHole()
{
    QFETCH(Theme, theme);
    QFETCH(QColor, background);
    ThemeManager::instance()->setTheme(theme);
    const QJsonObject option = objectFromJson(
        R"({"series": [{"type": "pie", "data": [{"name": "A", "value": 2}, {"name": "B", "value": 1}, {"name": "C", "value": 1}]}]})");
    const QImage image = paintedChart(option, 1.0);
    const QColor hole = image.pixelColor(pieCentre.toPoint());
    QVERIFY2(test::sameColor(hole, background, 0), qPrintable(test::colorText(hole)));
    // The values 2, 1 and 1 give spans of 180, 90 and 90 degrees. This point is at about 2 degrees
    // and 0.8 R, inside the ring, and the 3 px keep it off the edge shared with the last slice.
    const QPoint first(int(pieCentre.x()) + 3, int(pieCentre.y() - 0.8 * pieRadius));
    QVERIFY2(test::sameColor(image.pixelColor(first), themeColor(), 2), qPrintable(test::colorText(image.pixelColor(first))));
    // The third item lies between 9 and 12 o'clock.
    const QPoint third(int(pieCentre.x() - 0.6 * pieRadius), int(pieCentre.y() - 0.6 * pieRadius));
    // The point is at 315 degrees, the middle of the span from 270 to 360, and at 0.6 * sqrt(2),
    // about 0.85 R, so it is on the ring.
    QVERIFY(test::sameColor(image.pixelColor(third), QColor(0xF5, 0x9E, 0x0B), 2));

    // A second series leaves no trace.
    QJsonObject twice = option;
    // toArray() returns a copy, so the extended array has to be inserted into the option again
    // below.
    QJsonArray series = twice.value("series").toArray();
    series.append(QJsonObject{{"type", "pie"}, {"data", QJsonArray{QJsonObject{{"value", 9}}}}});
    twice.insert("series", series);
    QCOMPARE(paintedChart(twice, 1.0), image);

    // The hovered slice grows by 5 px beyond the ring (at 45 degrees, away from the leader at 90).
    const QPointF beyond = pieCentre + QPointF(1, -1) * ((pieRadius + 3) / std::sqrt(2.0));
    // The point is 3 px outside the ring: background while nothing is hovered, but within the 5 px
    // that a hovered slice gains.
    QVERIFY(test::sameColor(image.pixelColor(beyond.toPoint()), background, 0));
    // The mouse is at about 91 degrees, inside the first slice, which covers 0 to 180 and
    // therefore also the probed 45 degrees.
    const QImage hovered = paintedChart(option, 1.0, true, pieCentre + QPointF(0.5 * pieRadius, 1));
    QVERIFY2(test::sameColor(hovered.pixelColor(beyond.toPoint()), themeColor(), 2),
             qPrintable(test::colorText(hovered.pixelColor(beyond.toPoint()))));
}

void TstChartPie::piesWithoutPositiveTotalShowOnlyTheTitle_data()
{
    QTest::addColumn<QJsonObject>("option");
    QTest::newRow("bare numbers") << objectFromJson(R"({"title": {"text": "T"}, "series": [{"type": "pie", "data": [1, 2, 3]}]})");
    QTest::newRow("empty data") << objectFromJson(R"({"title": {"text": "T"}, "series": [{"type": "pie", "data": []}]})");
    QTest::newRow("no data") << objectFromJson(R"({"title": {"text": "T"}, "series": [{"type": "pie"}]})");
    QTest::newRow("zero and negative")
        << objectFromJson(R"({"title": {"text": "T"}, "series": [{"type": "pie", "data": [{"value": 0}, {"value": -4}]}]})");
    // The sum of two values near the largest double overflows.
    QTest::newRow("total overflows")
        << objectFromJson(R"({"title": {"text": "T"}, "series": [{"type": "pie", "data": [{"value": 1.7e308}, {"value": 1.7e308}]}]})");
}

void TstChartPie::piesWithoutPositiveTotalShowOnlyTheTitle()
{
    QFETCH(QJsonObject, option);
    // An infinite total, as in the overflow row, must be refused just like a total of 0.
    QVERIFY(!pieLayout(plotRect, option, 1.0, true, pieCentre).drawable);
    // The reference is a titled pie without data, painted without hover. The compared image is
    // painted with the mouse on the centre, so a hover effect on an undrawable pie would show up
    // as a difference.
    const QImage expected = paintedChart(QJsonObject{{"title", QJsonObject{{"text", "T"}}},
                                                     {"series", QJsonArray{QJsonObject{{"type", "pie"}}}}},
                                         1.0);
    QCOMPARE(paintedChart(option, 1.0, true, pieCentre), expected);
    // Nothing but the background below the title.
    for (int y = 60; y < 320; y += 7) {
        // A sample every 7 px is enough here, since the image under test has already been compared
        // with this one in full.
        for (int x = 0; x < 520; x += 7)
            QVERIFY(test::sameColor(expected.pixelColor(x, y), QColor(249, 249, 249), 0));
    }
}

// The test class has Q_OBJECT inside a .cpp file, so its moc output must be included after the
// class definition.
TMSL_TEST_MAIN(TstChartPie)
#include "tst_chart_pie.moc"
