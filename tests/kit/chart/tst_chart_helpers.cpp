// The chart's shared helpers and the per-element numbers of the gauge, heatmap and radar
// painters, checked as numbers; only a few pixels are read from painted images.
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
#include <QJsonDocument>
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

// Cells as a list of arrays: a braced single array would otherwise be copied, not wrapped.
QJsonObject heatmapOption(std::initializer_list<QJsonArray> cells, const QJsonArray &xLabels = {"a", "b", "c"},
                          const QJsonArray &yLabels = {"r"})
{
    // Each cell is [column, row, value], and its place in this list is the element number that the
    // stagger and the hover results refer to.
    QJsonArray data;
    for (const QJsonArray &cell : cells)
        data.append(cell);
    return QJsonObject{{"xAxis", QJsonObject{{"data", xLabels}}},
                       {"yAxis", QJsonObject{{"data", yLabels}}},
                       {"series", QJsonArray{QJsonObject{{"type", "heatmap"}, {"data", data}}}}};
}

// The items all go into the "data" of a single radar series, so one item is one polygon. Passing
// {} for the items gives an empty array, which is how a test asks for a radar with nothing to
// draw.
QJsonObject radarOption(const QJsonArray &indicators, const QJsonArray &items)
{
    return QJsonObject{{"radar", QJsonObject{{"indicator", indicators}}},
                       {"series", QJsonArray{QJsonObject{{"type", "radar"}, {"data", items}}}}};
}

// C has a maximum of 0 on purpose: it is the case where a value cannot be divided by its maximum.
// The radar tests count on A and B having 10, so that a value of 5 lies half-way out.
QJsonArray threeIndicators()
{
    return {QJsonObject{{"name", "A"}, {"max", 10}}, QJsonObject{{"name", "B"}, {"max", 10}},
            QJsonObject{{"name", "C"}, {"max", 0}}};
}

} // namespace

// Most tests build a small option object, pass it to a layout function with a progress from 0 to
// 1, and compare the returned geometry. Qt Test finds the slots by name and feeds each row of
// "x_data" to "x", so the two must be renamed together. The class is declared in a .cpp file, so
// the moc output has to be included at the end of it.
class TstChartHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and before each data row. The tests that call
    // setTheme() do not switch back themselves, so what they leave behind is left to this call.
    void init() { test::resetKit(); }

    void niceMaximumRoundsUpToOneTwoFive_data();
    void niceMaximumRoundsUpToOneTwoFive();
    void formatNumberKeepsTwoSignificantDecimals_data();
    void formatNumberKeepsTwoSignificantDecimals();
    void withOpacityRoundsAndClamps_data();
    void withOpacityRoundsAndClamps();
    void stagedProgressStaggersElements_data();
    void stagedProgressStaggersElements();
    void seriesListReadsEveryDataForm_data();
    void seriesListReadsEveryDataForm();
    void seriesListKeepsNonObjectSeries();
    void optionReadersTakeDefaultsForWrongTypes();
    void tooltipBoxFlipsThenClamps_data();
    void tooltipBoxFlipsThenClamps();
    void inlineLegendIsCentredAboveTheBottom();

    void gaugeBandsFollowTheValue_data();
    void gaugeBandsFollowTheValue();
    void gaugeWithoutSeriesRestsAtTheStart();
    void gaugeGrowsWithTheEasedProgress();

    void heatmapAlphaFollowsTheValue();
    void heatmapCellGrowsFromItsCentre();
    void heatmapTextTurnsWhiteAndFadesIn();
    void heatmapSkippedElementsDelayTheRest();
    void heatmapHoverTakesTheLastMatchWhenNearlyGrown();
    void heatmapCellsFarOutsideAreNeverDrawn();
    void heatmapWithoutRowLabelsDrawsNothing();

    void radarNeedsThreeIndicatorsAndAnItem();
    void radarPointsAreUnclamped();
    void radarNamesAndAveragesFeedTheLegend();
    void radarHoverNeedsNearnessAndACompleteRun();
};

void TstChartHelpers::niceMaximumRoundsUpToOneTwoFive_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // The result is 1, 2 or 5 times a power of ten and not below the value: 7 goes up to 10, 3 to
    // 5 and 0.03 to 0.05. A value already on a step, such as 100, stays there.
    QTest::newRow("7") << 7.0 << 10.0;
    QTest::newRow("3") << 3.0 << 5.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("100") << 100.0 << 100.0;
    QTest::newRow("0.03") << 0.03 << 0.05;
    // Zero, negative and non-finite values have no step of their own and give 1, so an axis can
    // still divide by the result.
    QTest::newRow("0") << 0.0 << 1.0;
    QTest::newRow("-1") << -1.0 << 1.0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 1.0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 1.0;
}

void TstChartHelpers::niceMaximumRoundsUpToOneTwoFive()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    // qFuzzyCompare compares relative to the size of the numbers and is of no use against 0. That
    // works here because no row expects 0.
    QVERIFY2(qFuzzyCompare(niceMaximum(value), expected), qPrintable(QString::number(niceMaximum(value))));
}

void TstChartHelpers::formatNumberKeepsTwoSignificantDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3.5") << 3.5 << "3.5";
    QTest::newRow("2") << 2.0 << "2";
    // The number of decimals shrinks as the magnitude grows: two for -0.126, one for 12.34, none
    // for 150.4. Trailing zeros are dropped, so 2 is "2" and not "2.00".
    QTest::newRow("12.34") << 12.34 << "12.3";
    QTest::newRow("150.4") << 150.4 << "150";
    QTest::newRow("-0.126") << -0.126 << "-0.13";
    QTest::newRow("0") << 0.0 << "0";
    // Rounding to one decimal carries into the next magnitude, 99.96 to 100.0, and the zero after
    // the point must still go.
    QTest::newRow("99.96") << 99.96 << "100";
    QTest::newRow("-250.7") << -250.7 << "-251";
}

void TstChartHelpers::formatNumberKeepsTwoSignificantDecimals()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value), expected);
}

void TstChartHelpers::withOpacityRoundsAndClamps_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("expected");
    // 255 × 0.5 = 127.5 rounds up to 128, where plain truncation would give 127.
    QTest::newRow("half of 255 rounds up") << 255 << 0.5 << 128;
    QTest::newRow("half of 100") << 100 << 0.5 << 50;
    QTest::newRow("above one clamps") << 200 << 2.0 << 255;
    QTest::newRow("negative clamps") << 255 << -1.0 << 0;
    // NaN passes through ordinary comparisons as false, so it needs its own row: the result must
    // be fully transparent, not an arbitrary alpha.
    QTest::newRow("NaN gives none") << 255 << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TstChartHelpers::withOpacityRoundsAndClamps()
{
    QFETCH(int, alpha);
    QFETCH(double, factor);
    QFETCH(int, expected);
    const QColor result = withOpacity(QColor(10, 20, 30, alpha), factor);
    QCOMPARE(result.alpha(), expected);
    // The mask drops the alpha byte, leaving red, green and blue: a change of opacity must not
    // touch them.
    QCOMPARE(result.rgb() & 0xffffff, QColor(10, 20, 30).rgb() & 0xffffff);
}

void TstChartHelpers::stagedProgressStaggersElements_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("expected");
    // A single element uses the whole run with a cubic ease-out: 1 - (1 - 0.5)³ = 0.875. Several
    // later tests rely on this number.
    QTest::newRow("one element at 0.5") << 0.5 << 0 << 1 << 0.875;
    // With several elements each one takes 0.58 of the run and the starts are spread over the
    // other 0.42. The last of five therefore starts at 0.42 and is complete exactly at 1.
    QTest::newRow("last of five not started") << 0.42 << 4 << 5 << 0.0;
    QTest::newRow("first of five nearly done") << 0.42 << 0 << 5 << 1 - std::pow(1 - 0.42 / 0.58, 3);
    QTest::newRow("first of five at the end") << 1.0 << 0 << 5 << 1.0;
    QTest::newRow("last of five at the end") << 1.0 << 4 << 5 << 1.0;
    // Index 9 of 5 is treated as index 4, so it gives the same 0 as the last element does at 0.42.
    QTest::newRow("index past the count is the last") << 0.42 << 9 << 5 << 0.0;
    // A count of 0 behaves like a single element, which avoids a division by the number of
    // elements.
    QTest::newRow("no elements") << 0.5 << 0 << 0 << 0.875;
}

void TstChartHelpers::stagedProgressStaggersElements()
{
    QFETCH(double, progress);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(double, expected);
    // An absolute tolerance is used because some rows expect 0, where a relative comparison would
    // demand an exact match.
    QVERIFY(std::abs(stagedProgress(progress, index, count) - expected) < 1e-9);
}

void TstChartHelpers::seriesListReadsEveryDataForm_data()
{
    // The data is kept as JSON text so that nested arrays such as [[7]] keep their depth; as
    // braced QJsonArray values the outer level could be lost to a copy.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::newRow("numbers") << QByteArray("[3, 5]") << QList<double>{3, 5} << QList<QPointF>{};
    // For pairs the second number is the value, and the whole pair is also kept as a point. The
    // other forms leave the point list empty.
    QTest::newRow("pairs") << QByteArray("[[1, 3], [2, 5]]") << QList<double>{3, 5}
                           << QList<QPointF>{{1, 3}, {2, 5}};
    // An object without "value" counts as 0 instead of being dropped, so later entries keep their
    // position on the category axis.
    QTest::newRow("value objects") << QByteArray("[{\"value\": 3}, {\"name\": \"x\"}]") << QList<double>{3, 0}
                                   << QList<QPointF>{};
    // An array with one entry is not a pair: it gives the value 0 and no point, and the 7 is not
    // used.
    QTest::newRow("one entry") << QByteArray("[[7]]") << QList<double>{0} << QList<QPointF>{};
    // Text is not converted to a number, so "7" gives 0 just as null and true do.
    QTest::newRow("text") << QByteArray("[\"7\", null, true]") << QList<double>{0, 0, 0} << QList<QPointF>{};
}

void TstChartHelpers::seriesListReadsEveryDataForm()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<double>, values);
    QFETCH(QList<QPointF>, points);
    const QJsonArray array = QJsonDocument::fromJson(data).array();
    const QList<ChartSeries> list =
        seriesList(QJsonObject{{"series", QJsonArray{QJsonObject{{"name", "s"}, {"data", array}}}}});
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().name, QStringLiteral("s"));
    // The option names no type, so this is the default.
    QCOMPARE(list.first().type, QStringLiteral("line"));
    QCOMPARE(list.first().values, values);
    QCOMPARE(list.first().points, points);
    QVERIFY(!list.first().area);
}

void TstChartHelpers::seriesListKeepsNonObjectSeries()
{
    // The 7 is not an object but still takes a place as an empty line series, which keeps the
    // indexes of the series after it. A "type" that is not text also falls back to "line".
    const QList<ChartSeries> list = seriesList(
        objectFromJson(R"({"series": [7, {"type": "bar", "areaStyle": null}, {"type": 3}]})"));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).type, QStringLiteral("line"));
    QVERIFY(list.at(0).name.isEmpty() && list.at(0).values.isEmpty() && !list.at(0).area);
    QCOMPARE(list.at(1).type, QStringLiteral("bar"));
    // The presence of the "areaStyle" key is what counts: null is enough to turn the area on.
    QVERIFY(list.at(1).area);
    QCOMPARE(list.at(2).type, QStringLiteral("line"));
}

void TstChartHelpers::optionReadersTakeDefaultsForWrongTypes()
{
    QCOMPARE(optionTitle(objectFromJson(R"({"title": {"text": "T"}})")), QStringLiteral("T"));
    // A title given as plain text is not accepted; the text has to sit in an object under "text",
    // and has to be a string.
    QVERIFY(optionTitle(objectFromJson(R"({"title": "T"})")).isEmpty());
    QVERIFY(optionTitle(objectFromJson(R"({"title": {"text": 5}})")).isEmpty());
    // Numbers and booleans become text, while null and nested arrays become empty labels. No entry
    // is dropped, because the position of a label is its category index.
    QCOMPARE(categoryLabels(objectFromJson(R"({"xAxis": {"data": ["a", 1, 2.5, true, null, [1]]}})"),
                            QStringLiteral("xAxis")),
             (QStringList{"a", "1", "2.5", "true", "", ""}));
    // When an axis is given as a list, its first entry is used and the others are ignored.
    QCOMPARE(categoryLabels(objectFromJson(R"({"xAxis": [{"data": ["first"]}, {"data": ["second"]}]})"),
                            QStringLiteral("xAxis")),
             QStringList{"first"});
    QVERIFY(axisObject(objectFromJson(R"({"xAxis": []})"), QStringLiteral("xAxis")).isEmpty());
    QVERIFY(axisObject(objectFromJson(R"({"xAxis": 4})"), QStringLiteral("xAxis")).isEmpty());
    // "series" must be an array. A lone object is not taken as a list of one.
    QVERIFY(firstSeries(objectFromJson(R"({"series": {"type": "gauge"}})")).isEmpty());
}

void TstChartHelpers::tooltipBoxFlipsThenClamps_data()
{
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QRectF>("expected");
    // By default the box opens 14 to the right of the anchor and ends 12 above it: x = 50 + 14 =
    // 64, y = 60 - 12 - 30 = 18.
    QTest::newRow("room right and above") << QPointF(50, 60) << QSizeF(60, 30) << QRectF(64, 18, 60, 30);
    // 190 + 14 + 60 = 264 passes the right edge at 200, so the box flips to the left: 190 - 14 -
    // 60 = 116.
    QTest::newRow("near the right edge opens left") << QPointF(190, 60) << QSizeF(60, 30) << QRectF(116, 18, 60, 30);
    // Above the anchor, y would be 10 - 12 - 30 = -32, so the box opens 14 below it, at 24.
    QTest::newRow("near the top opens below") << QPointF(50, 10) << QSizeF(60, 30) << QRectF(64, 24, 60, 30);
    // Both steps are needed here. Above does not fit, so the box goes below at 30 + 14 = 44; it
    // would then end at 94, past the margin of 8 at 92, and is moved up to 42.
    QTest::newRow("opened below, clamped above the bottom") << QPointF(50, 30) << QSizeF(60, 50) << QRectF(64, 42, 60, 50);
    // A box larger than the area cannot respect both sides. The left and top margins win, so the
    // start of the text stays in view.
    QTest::newRow("too large stays at the lower bounds") << QPointF(50, 50) << QSizeF(300, 200) << QRectF(8, 8, 300, 200);
}

void TstChartHelpers::tooltipBoxFlipsThenClamps()
{
    QFETCH(QPointF, anchor);
    QFETCH(QSizeF, size);
    QFETCH(QRectF, expected);
    QCOMPARE(tooltipBox(QRectF(0, 0, 200, 100), anchor, size), expected);
}

// An empty legend must paint nothing, and a legend with one item must have its dot where the
// centred row puts it.
void TstChartHelpers::inlineLegendIsCentredAboveTheBottom()
{
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QRectF rect(0, 0, 400, 200);
    {
        // The inner block ends this painter before the next one starts on the same image: a paint
        // device can have one active painter at a time.
        QPainter painter(&image);
        drawInlineLegend(&painter, rect, {}, {}, palette(), 1.0);
    }
    QCOMPARE(image.pixelColor(200, 180), QColor(Qt::white));

    // The font is taken from a painter on an image of the same kind, so that the measured width
    // matches what drawInlineLegend() gets when it lays out the text.
    QImage font(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter probe(&font);
    const QFontMetricsF metrics(smallerFont(probe.font()));
    probe.end();
    // An empty value shows the name alone, so the row is as wide as the name plus 36.
    const double width = metrics.horizontalAdvance(QStringLiteral("Item")) + 36;
    // The row is centred on x = 200, and the centre of the dot lies 6 in from its left end.
    // Vertically the row starts 28 above the bottom, and the dot is 8 further down, at 180.
    const QPointF dot(200 - width / 2 + 6, 200 - 28 + 8);
    {
        QPainter painter(&image);
        drawInlineLegend(&painter, rect, {QStringLiteral("Item")}, {QString()}, {QColor(Qt::red)}, 1.0);
    }
    QVERIFY2(test::sameColor(image.pixelColor(dot.toPoint()), QColor(Qt::red), 8),
             qPrintable(test::colorText(image.pixelColor(dot.toPoint()))));
}

void TstChartHelpers::gaugeBandsFollowTheValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("angles"); // start and span of each band, sixteenths of a degree
    QTest::addColumn<QStringList>("colours");
    const QString accent = QStringLiteral("accent");
    // The dial starts at 210° (3360 / 16) and runs clockwise, hence the negative spans, over 240°.
    // The bands span 84°, 96° and 60°, that is 35 %, 40 % and 25 % of it. A value of 150 is held
    // at 100.
    QTest::newRow("150 is full") << 150.0 << "100%" << QList<int>{3360, -1344, 2016, -1536, 480, -960}
                                 << QStringList{"#22c55e", accent, "#ef4444"};
    // Bands that the value does not reach are left out of the list, not stored with a span of
    // zero.
    QTest::newRow("-20 is empty") << -20.0 << "0%" << QList<int>{} << QStringList{};
    // Half of 240° is 120°: the first band takes its full 84°, and the second gets the remaining
    // 36°, or 576 sixteenths.
    QTest::newRow("50 crosses the first band") << 50.0 << "50%" << QList<int>{3360, -1344, 2016, -576}
                                               << QStringList{"#22c55e", accent};
    // The text is rounded but the angle is not: 72.6 % of 240° is 174.24°, less 84° leaves 90.24°,
    // or 1444 sixteenths. A value of 73 would give 1459.
    QTest::newRow("73 rounds the text") << 72.6 << "73%" << QList<int>{3360, -1344, 2016, -1444}
                                        << QStringList{"#22c55e", accent};
}

void TstChartHelpers::gaugeBandsFollowTheValue()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(QList<int>, angles);
    QFETCH(QStringList, colours);
    const QJsonObject option{{"series", QJsonArray{QJsonObject{
                                            {"type", "gauge"},
                                            {"data", QJsonArray{QJsonObject{{"value", value}, {"name", "Load"}}}}}}}};
    const GaugeLayout layout = gaugeLayout(plotRect, option, 1.0);
    QCOMPARE(layout.valueText, text);
    QCOMPARE(layout.name, QStringLiteral("Load"));
    QList<int> actual;
    QStringList actualColours;
    for (const GaugeArc &arc : layout.bands) {
        actual << arc.startAngle << arc.spanAngle;
        // The accent belongs to the theme, so the table holds a word for it and the real colour is
        // looked up at the time of the comparison.
        actualColours << (arc.color == themeColor() ? QStringLiteral("accent") : arc.color.name());
    }
    QCOMPARE(actual, angles);
    QCOMPARE(actualColours, colours);
}

void TstChartHelpers::gaugeWithoutSeriesRestsAtTheStart()
{
    // A "series" that is text holds no series at all. The gauge must still return a complete
    // layout, resting at 0.
    const GaugeLayout layout = gaugeLayout(plotRect, QJsonObject{{"series", "gauge"}}, 1.0);
    QCOMPARE(layout.valueText, QStringLiteral("0%"));
    QVERIFY(layout.bands.isEmpty());
    // Without a title: w = 412, r = min(189.52, 0.72 × 240), centre (260, 10 + 30 + r + 18).
    QCOMPARE(layout.radius, 0.72 * 240);
    // The height is the tighter limit: 0.72 × 240 = 172.8 is below 189.52, so the centre lies at y
    // = 230.8.
    QCOMPARE(layout.centre, QPointF(260, 58 + 0.72 * 240));
    // The needle's tip points at 210°, down and to the left of the centre.
    const QPointF tip = layout.needle.at(0) - layout.centre;
    // The needle is 0.62 of the radius long. The cosine of 210° is -√3 / 2; its sine is -1/2,
    // which becomes plus on screen because y grows downwards.
    QVERIFY(std::abs(tip.x() + 0.62 * layout.radius * std::sqrt(3.0) / 2) < 1e-9);
    QVERIFY(std::abs(tip.y() - 0.62 * layout.radius / 2) < 1e-9);
    QCOMPARE(layout.needle.size(), 4);
    // Track and ticks are painted: the track's left end is not background.
    const QImage image = paintedChart(QJsonObject{{"series", QJsonArray{QJsonObject{{"type", "gauge"}}}}}, 1.0);
    // The same 210° direction as the needle, but at the full radius, where the track begins.
    const QPointF trackStart(layout.centre.x() - layout.radius * std::sqrt(3.0) / 2,
                             layout.centre.y() + layout.radius / 2);
    QVERIFY(!test::sameColor(image.pixelColor(trackStart.toPoint()), backgroundColor(), 1));
}

void TstChartHelpers::gaugeGrowsWithTheEasedProgress()
{
    const QJsonObject option{{"title", QJsonObject{{"text", "G"}}},
                             {"series", QJsonArray{QJsonObject{{"type", "gauge"},
                                                               {"data", QJsonArray{QJsonObject{{"value", 80}}}}}}}};
    const GaugeLayout half = gaugeLayout(plotRect, option, 0.5);
    // The value itself is scaled by the eased progress, 80 × 0.875 = 70, so the text, the bands
    // and the needle grow together.
    QCOMPARE(half.animated, 80 * 0.875);
    QCOMPARE(half.valueText, QStringLiteral("70%"));
    // 70 is past the first band's end at 35 and short of the second one's at 75, so two bands
    // show.
    QCOMPARE(half.bands.size(), 2);
    // A title moves the dial down: t = 64.
    QCOMPARE(half.centre.y(), 10 + 64 + half.radius + 18);
    QCOMPARE(gaugeLayout(plotRect, option, 0.0).valueText, QStringLiteral("0%"));
}

void TstChartHelpers::heatmapAlphaFollowsTheValue()
{
    const HeatmapLayout layout = heatmapLayout(plotRect, heatmapOption({QJsonArray{0, 0, 0}, QJsonArray{1, 0, 5},
                                                                        QJsonArray{2, 0, 10}}),
                                               1.0, false, {}, QRectF(0, 0, 520, 320));
    QCOMPARE(layout.maximum, 10.0);
    QCOMPARE(layout.cells.size(), 3);
    // Alpha runs from 35 to 245 in proportion to value over maximum: 35 + 210 × 0.5 = 140 for the
    // middle cell. A value of 0 therefore stays faintly visible.
    QCOMPARE(layout.cells.at(0).alpha, 35);
    QCOMPARE(layout.cells.at(1).alpha, 140);
    QCOMPARE(layout.cells.at(2).alpha, 245);
    // The second argument is the growth of the cell and scales the whole alpha: 140 × 0.5 = 70.
    QCOMPARE(heatmapCellAlpha(0.5, 0.5), 70);

    // Values below 1 are divided by 1: the maximum never falls below 1.
    const HeatmapLayout small = heatmapLayout(plotRect, heatmapOption({QJsonArray{0, 0, 0.5}}), 1.0, false, {},
                                              QRectF(0, 0, 520, 320));
    QCOMPARE(small.maximum, 1.0);
    QCOMPARE(small.cells.at(0).alpha, 140);
}

void TstChartHelpers::heatmapCellGrowsFromItsCentre()
{
    const QRectF grid(0, 0, 100, 50);
    // The cell spans 50 to 100, and a gap of 2 on each side leaves 46.
    QCOMPARE(heatmapCellRect(grid, 1, 0, 50, 50, 1.0), QRectF(52, 2, 46, 46));
    // The size is scaled about the centre (75, 25): 46 × 0.5 = 23, so the left edge is 75 - 11.5 =
    // 63.5. A stage above 1 is held at 1, as the next line checks.
    QCOMPARE(heatmapCellRect(grid, 1, 0, 50, 50, 0.5), QRectF(63.5, 13.5, 23, 23));
    QCOMPARE(heatmapCellRect(grid, 1, 0, 50, 50, 1.5), QRectF(52, 2, 46, 46));
    QVERIFY(heatmapCellRect(grid, 1, 0, 50, 50, 0.0).isEmpty());
    // Indexes outside the labels are placed by the same formula.
    QCOMPARE(heatmapCellRect(grid, -1, 3, 50, 50, 1.0), QRectF(-48, 152, 46, 46));

    // Grid: 58 in from the left, 24 down without a title; 3 columns over R.w - 86.
    const HeatmapLayout layout = heatmapLayout(plotRect, heatmapOption({QJsonArray{1, 0, 5}}), 1.0, false, {},
                                               QRectF(0, 0, 520, 320));
    QCOMPARE(layout.grid, QRectF(68, 34, 414, 232));
    // A column is 414 / 3 = 138 wide, and the single row takes the full height of 232. The gap of
    // 2 on each side then gives 134 × 228.
    QCOMPARE(layout.cells.at(0).rect, QRectF(68 + 138 + 2, 36, 134, 228));
}

void TstChartHelpers::heatmapTextTurnsWhiteAndFadesIn()
{
    // The switch to white depends on the ratio of value to maximum and lies between 0.58 and 0.6.
    QCOMPARE(heatmapTextColor(0.6, 1.0), QColor(Qt::white));
    QCOMPARE(heatmapTextColor(0.58, 1.0), titleColor());
    // Up to a stage of 0.72 there is no text, which is reported as an invalid colour. From there
    // it fades in: 0.86 is half-way to 1, so alpha is 128.
    QVERIFY(!heatmapTextColor(0.9, 0.72).isValid());
    QCOMPARE(heatmapTextColor(0.9, 0.86).alpha(), 128);
    // The theme is global state and is changed last, so that the checks above still see the one
    // they started with.
    ThemeManager::instance()->setTheme(Theme::Dark);
    QCOMPARE(heatmapTextColor(0.1, 1.0), QColor(243, 243, 243));
}

void TstChartHelpers::heatmapSkippedElementsDelayTheRest()
{
    // [1, 2] has no value and gives no cell, but it keeps its element number and still counts in
    // the total of 2.
    const HeatmapLayout layout = heatmapLayout(plotRect, heatmapOption({QJsonArray{1, 2}, QJsonArray{0, 0, 5}}), 0.5,
                                               false, {}, QRectF(0, 0, 520, 320));
    QCOMPARE(layout.cells.size(), 1);
    QCOMPARE(layout.cells.at(0).element, 1);
    QCOMPARE(layout.cells.at(0).stage, stagedProgress(0.5, 1, 2));
    // If skipped elements were left out of the count, the remaining cell would be an only element
    // and already be at 0.875.
    QVERIFY(layout.cells.at(0).stage < stagedProgress(0.5, 0, 1));
}

void TstChartHelpers::heatmapHoverTakesTheLastMatchWhenNearlyGrown()
{
    const QJsonObject option = heatmapOption({QJsonArray{1, 0, 5}, QJsonArray{1, 0, 7}, QJsonArray{2, 0, 1}});
    const QRectF bounds(0, 0, 520, 320);
    // Column 1 covers x from 208 to 342 without its gaps, so this point at x = 266 is well inside
    // it.
    const QPointF inside(68 + 138 + 60, 100);
    const HeatmapLayout hovered = heatmapLayout(plotRect, option, 1.0, true, inside, bounds);
    // The first two elements share one cell. Later elements are drawn over earlier ones, so the
    // last match is the one the user sees, and its value 7 is shown.
    QCOMPARE(hovered.hovered, 1);
    QCOMPARE(hovered.tooltip, (QStringList{"b", "r", "7"}));
    QCOMPARE(heatmapLayout(plotRect, option, 1.0, false, inside, bounds).hovered, -1);
    // At 0.55 only the first cell is past 0.98; at 0.3 none is.
    QVERIFY(stagedProgress(0.55, 0, 3) > 0.98 && stagedProgress(0.55, 1, 3) <= 0.98);
    QCOMPARE(heatmapLayout(plotRect, option, 0.55, true, inside, bounds).hovered, 0);
    QCOMPARE(heatmapLayout(plotRect, option, 0.3, true, inside, bounds).hovered, -1);

    // Indexes outside the labels give empty label lines.
    const HeatmapLayout outside = heatmapLayout(plotRect, heatmapOption({QJsonArray{5, 0, 2}}, {"a"}), 1.0, true,
                                                QPointF(68 + 5 * 414 + 200, 100), QRectF(0, 0, 5000, 320));
    QCOMPARE(outside.tooltip, (QStringList{"", "r", "2"}));
}

void TstChartHelpers::heatmapCellsFarOutsideAreNeverDrawn()
{
    // These are the largest and smallest 32-bit integers. The smallest is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const QJsonObject option = heatmapOption({QJsonArray{2147483647, 0, 5}, QJsonArray{0, -2147483647 - 1, 9},
                                              QJsonArray{0, 0, 1}});
    const HeatmapLayout layout = heatmapLayout(plotRect, option, 1.0, true, QPointF(100, 100), QRectF(0, 0, 520, 320));
    QCOMPARE(layout.cells.size(), 3);
    QVERIFY(!layout.cells.at(0).visible);
    QVERIFY(!layout.cells.at(1).visible);
    QVERIFY(layout.cells.at(2).visible);
    // They still count for the maximum and the stagger.
    QCOMPARE(layout.maximum, 9.0);
    QCOMPARE(layout.cells.at(2).element, 2);
    // The cell in view shows its alpha at the pixel.
    const QImage image = paintedChart(option, 1.0);
    // With a maximum of 9 the value 1 gives an alpha of about 35 + 210 / 9 = 58, which is faint
    // but still different from the bare plot colour.
    const QColor pixel = image.pixelColor(layout.cells.at(2).rect.center().toPoint());
    QVERIFY(!test::sameColor(pixel, plotColor(), 1));
}

void TstChartHelpers::heatmapWithoutRowLabelsDrawsNothing()
{
    // The empty third argument replaces the default row label, so there are no rows to divide the
    // height by.
    const QJsonObject option = heatmapOption({QJsonArray{0, 0, 5}}, {"a", "b"}, {});
    QVERIFY(heatmapLayout(plotRect, option, 1.0, false, {}, QRectF(0, 0, 520, 320)).cells.isEmpty());
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        ThemeManager::instance()->setTheme(theme);
        const QImage image = paintedChart(option, 1.0);
        // Inside where the frame and the first cell would be.
        QVERIFY(test::sameColor(image.pixelColor(100, 100), backgroundColor(), 0));
        // This is the corner where the first cell would start: the grid's (68, 34) plus the gap of
        // 2.
        QVERIFY(test::sameColor(image.pixelColor(70, 36), backgroundColor(), 0));
    }
}

void TstChartHelpers::radarNeedsThreeIndicatorsAndAnItem()
{
    const QJsonArray item{QJsonObject{{"value", QJsonArray{5, 5}}}};
    QVERIFY(!radarLayout(plotRect, radarOption({QJsonObject{}, QJsonObject{}}, item), 1.0, false, {}).drawable);
    QVERIFY(!radarLayout(plotRect, radarOption(threeIndicators(), {}), 1.0, false, {}).drawable);
    const RadarLayout layout = radarLayout(plotRect, radarOption(threeIndicators(), item), 1.0, false, {});
    QVERIFY(layout.drawable);
    QCOMPARE(layout.items.size(), 1);
    // An item with fewer values than indicators gets a point for each value it has; the missing
    // one is not filled in.
    QCOMPARE(layout.items.at(0).points.size(), 2);
}

void TstChartHelpers::radarPointsAreUnclamped()
{
    // Index 0 points straight up, and the following indexes go clockwise: the second of four
    // points to the right.
    QCOMPARE(radarPoint(QPointF(0, 0), 0, 4, 10), QPointF(0, -10));
    // The cosine and sine leave a tiny rounding error, so the distance is checked instead of
    // equality.
    QVERIFY((radarPoint(QPointF(0, 0), 1, 4, 10) - QPointF(10, 0)).manhattanLength() < 1e-9);

    const RadarLayout layout = radarLayout(
        plotRect, radarOption(threeIndicators(), {QJsonObject{{"value", QJsonArray{20, -5, 7}}}}), 1.0, false, {});
    // Without a title: aw = 392, ah = 216, ρ = 108, centre (10 + 54 + 196, 10 + 30 + 108).
    QCOMPARE(layout.radius, 108.0);
    QCOMPARE(layout.centre, QPointF(260, 148));
    const QList<QPointF> &points = layout.items.at(0).points;
    QCOMPARE(points.size(), 3);
    // 20 of 10 lands at twice the radius, outside the web, and -5 of 10 lands half a radius out on
    // the opposite side of the centre.
    QVERIFY((points.at(0) - radarPoint(layout.centre, 0, 3, 2 * 108)).manhattanLength() < 1e-9);
    QVERIFY((points.at(1) - radarPoint(layout.centre, 1, 3, -0.5 * 108)).manhattanLength() < 1e-9);
    QCOMPARE(points.at(2), layout.centre); // "max" 0
    // Half-way through the run the ratios are scaled by the eased progress.
    const RadarLayout half = radarLayout(
        plotRect, radarOption(threeIndicators(), {QJsonObject{{"value", QJsonArray{10}}}}), 0.5, false, {});
    QVERIFY((half.items.at(0).points.at(0) - radarPoint(half.centre, 0, 3, 0.875 * 108)).manhattanLength() < 1e-9);
    QVERIFY(half.items.at(0).finite);

    // A value over a tiny maximum overflows: the item keeps its legend entry but no polygon
    // and no hover mark.
    const RadarLayout overflow = radarLayout(
        plotRect,
        radarOption({QJsonObject{{"max", 1e-300}}, QJsonObject{{"max", 1e-300}}, QJsonObject{{"max", 1e-300}}},
                    {QJsonObject{{"name", "Huge"}, {"value", QJsonArray{1e300, 1, 1}}}}),
        1.0, true, QPointF(260, 148));
    // 1e300 / 1e-300 would be 1e600, beyond the range of a double, so the ratio is infinite. The
    // other two points stay finite at about 1e302; one bad point is enough to rule out the
    // polygon.
    QVERIFY(!overflow.items.at(0).finite);
    QCOMPARE(overflow.items.at(0).name, QStringLiteral("Huge"));
}

void TstChartHelpers::radarNamesAndAveragesFeedTheLegend()
{
    const RadarLayout layout = radarLayout(
        plotRect,
        radarOption(threeIndicators(), {QJsonObject{{"value", QJsonArray{1, 2, 4}}}, QJsonObject{{"value", QJsonArray{}}},
                                        QJsonObject{{"name", "Named"}, {"value", QJsonArray{10, 10, 10, 30}}}}),
        1.0, false, {});
    QCOMPARE(layout.items.size(), 3);
    // An item without a name is numbered by its position, counting from 1.
    QCOMPARE(layout.items.at(0).name, QStringLiteral("Series 1"));
    // The legend shows the plain average of the raw values: (1 + 2 + 4) / 3 = 2.33. An item
    // without values shows 0, which avoids dividing by zero.
    QCOMPARE(layout.items.at(0).legendValue, QStringLiteral("2.33"));
    QCOMPARE(layout.items.at(1).name, QStringLiteral("Series 2"));
    QCOMPARE(layout.items.at(1).legendValue, QStringLiteral("0"));
    QCOMPARE(layout.items.at(2).name, QStringLiteral("Named"));
    // The average takes in all four values, 60 / 4 = 15, although there are points for just the
    // three that have an indicator.
    QCOMPARE(layout.items.at(2).legendValue, QStringLiteral("15"));
    QCOMPARE(layout.items.at(2).points.size(), 3);
    QCOMPARE(layout.items.at(1).color, QColor(0x16, 0xA3, 0x4A));
    QCOMPARE(layout.items.at(0).color, themeColor());
}

void TstChartHelpers::radarHoverNeedsNearnessAndACompleteRun()
{
    const QJsonObject option = radarOption(threeIndicators(), {QJsonObject{{"name", "P"}, {"value", QJsonArray{10, 5}}},
                                                               QJsonObject{{"name", "Q"}, {"value", QJsonArray{10}}}});
    // Both items have 10 of 10 on A, so they meet at the tip of the first axis, at (260, 40).
    const QPointF top = radarPoint(QPointF(260, 148), 0, 3, 108);
    const RadarLayout near = radarLayout(plotRect, option, 1.0, true, top + QPointF(0, 17));
    QVERIFY(near.hovered);
    // P and Q share the vertex; the first of equally near points wins.
    QCOMPARE(near.tooltip, (QStringList{"P", "A", "10"}));
    QCOMPARE(near.hoverColor, themeColor());
    // The reach of the pointer ends between 17 and 18.5 from the point.
    QVERIFY(!radarLayout(plotRect, option, 1.0, true, top + QPointF(0, 18.5)).hovered);
    QVERIFY(!radarLayout(plotRect, option, 1.0, false, top).hovered);
    // Hover waits until the eased progress is past 0.98. At 0.7 it is 1 - 0.3³ = 0.973, just
    // short, so even a pointer exactly on the old end position must find nothing.
    QVERIFY(easedProgress(0.7) <= 0.98);
    QVERIFY(!radarLayout(plotRect, option, 0.7, true, top).hovered);
}

TMSL_TEST_MAIN(TstChartHelpers)
#include "tst_chart_helpers.moc"
