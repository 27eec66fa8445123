// The chart widget's document handling, signals, render animation, theme reactions and a few
// painted pixels.
#include "kit/chart/chart_p.h"
#include "kit/chart/chart_widget.h"
#include "kit/color.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QTest>
#include <QVariantAnimation>

using namespace LumoraQt;

namespace {

// Opens the render state to the tests and counts paints.
class ProbeChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    using ChartWidget::m_animation;
    using ChartWidget::m_hovering;
    using ChartWidget::m_hoverPos;
    using ChartWidget::m_progress;
    using ChartWidget::m_renderPending;

    // Counts paint events since a test last set it to 0, which tells a plain repaint from a new
    // run of the animation.
    int paints = 0;

    // Jumps the running animation to its end, as 900 ms of waiting would.
    void finishRun() { m_animation->setCurrentTime(m_animation->duration()); }
    // Reaching the duration stops the animation at once, so this is false directly after
    // finishRun(), with no event loop in between.
    bool running() const { return m_animation->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        ChartWidget::paintEvent(event);
    }
};

// Each call builds a new document. Two calls with the same value are equal in content but are
// separate objects, which the test for equal documents depends on.
QJsonObject gaugeOption(double value)
{
    return QJsonObject{{"series", QJsonArray{QJsonObject{{"type", "gauge"},
                                                          {"data", QJsonArray{QJsonObject{{"value", value}}}}}}}};
}

// All three signals go into one list in the order of emission. A test that expects a single name
// therefore also proves that the other two stayed silent.
void recordChart(test::SignalRecorder *recorder, const ChartWidget *chart)
{
    recorder->record(chart, &ChartWidget::optionChanged);
    recorder->record(chart, &ChartWidget::chartThemeChanged);
    recorder->record(chart, &ChartWidget::loadFinished);
}

// Paints once (which starts the pending run) and ends the run.
void renderComplete(ProbeChart *chart)
{
    test::renderWidget(chart);
    // The picture painted above shows the start of the run. Tests that look at pixels have to
    // render once more after this.
    chart->finishRun();
}

} // namespace

class TstChartWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and data row. Some tests switch the kit to dark or change the
    // accent colour, while others expect the light theme without setting it.
    void init() { test::resetKit(); }

    void constructionStoresWithoutSignals();
    void chartThemeIsNormalised();
    void equalDocumentsAreIgnored();
    void requestsBeforeAPaintMergeIntoOneRun();
    void loadFinishedOncePerCompletedRun();
    void invalidJsonIsIgnoredSilently_data();
    void invalidJsonIsIgnoredSilently();
    void resolvedChartThemeFollowsTheKitOnlyForAuto();
    void kitThemeRepaintsOnlyForAuto();
    void pixelsFollowTheKitTheme_data();
    void pixelsFollowTheKitTheme();
    void kindIsChosenCaseSensitively();
    void hoverFollowsTheMouse();
};

void TstChartWidget::constructionStoresWithoutSignals()
{
    const QJsonObject option = gaugeOption(10);
    ProbeChart chart(option);
    QCOMPARE(chart.option(), option);
    QCOMPARE(chart.chartTheme(), QStringLiteral("auto"));
    QCOMPARE(chart.sizeHint(), QSize(520, 320));
    QCOMPARE(chart.m_progress, 0.0);
    // A new chart already has a run pending, and its first paint starts that run.
    QVERIFY(chart.m_renderPending);
    QCOMPARE(chart.m_animation->duration(), 900);
    QCOMPARE(chart.m_animation->easingCurve().type(), QEasingCurve::OutCubic);
    QCOMPARE(chart.property("option").toJsonObject(), option);
    ProbeChart empty;
    QVERIFY(empty.option().isEmpty());
}

void TstChartWidget::chartThemeIsNormalised()
{
    ProbeChart chart;
    // This paint uses up the run pending since construction. Without it the check for a pending
    // run below would pass whatever setChartTheme does.
    test::renderWidget(&chart);
    test::SignalRecorder recorder;
    recordChart(&recorder, &chart);

    chart.setChartTheme(QStringLiteral(" Dark "));
    QCOMPARE(chart.chartTheme(), QStringLiteral("dark"));
    QCOMPARE(recorder.names(), QStringList{"chartThemeChanged"});
    // The signal carries the trimmed, lower-case name and not the string that was passed in.
    QCOMPARE(recorder.emissions().at(0).arguments.at(0).toString(), QStringLiteral("dark"));
    QVERIFY(chart.m_renderPending);

    // Clears the pending flag again, so that the next call can be shown to request nothing.
    test::renderWidget(&chart);
    recorder.clear();
    chart.setChartTheme(QStringLiteral("dark"));
    QVERIFY(recorder.names().isEmpty());
    QVERIFY(!chart.m_renderPending);

    // Blank and null names both mean "auto". The blank one changes "dark" to "auto" and emits, the
    // null one finds "auto" already set and stays silent, and "Blue Steel" emits again: three
    // calls, two signals. A name the kit doesn't know is kept, including its inner space.
    chart.setChartTheme(QStringLiteral("  "));
    QCOMPARE(chart.chartTheme(), QStringLiteral("auto"));
    chart.setChartTheme(QString());
    chart.setChartTheme(QStringLiteral("Blue Steel"));
    QCOMPARE(chart.chartTheme(), QStringLiteral("blue steel"));
    QCOMPARE(recorder.names(), (QStringList{"chartThemeChanged", "chartThemeChanged"}));
}

void TstChartWidget::equalDocumentsAreIgnored()
{
    ProbeChart chart(gaugeOption(10));
    renderComplete(&chart);
    QVERIFY(!chart.running());
    test::SignalRecorder recorder;
    recordChart(&recorder, &chart);

    chart.setOption(gaugeOption(10));
    QVERIFY(recorder.names().isEmpty());
    QVERIFY(!chart.m_renderPending);
    // If the equal document had requested a run, this paint would start it and reset the progress
    // to 0.
    test::renderWidget(&chart);
    QVERIFY(!chart.running());
    QCOMPARE(chart.m_progress, 1.0);

    chart.setOption(gaugeOption(20));
    QCOMPARE(recorder.names(), QStringList{"optionChanged"});
    QCOMPARE(recorder.emissions().at(0).arguments.at(0).toJsonObject(), gaugeOption(20));
    QVERIFY(chart.m_renderPending);
    // Setting a document just marks a run as pending. The old progress stays until the next paint,
    // which resets it to 0 and starts the animation.
    QCOMPARE(chart.m_progress, 1.0);
    test::renderWidget(&chart);
    QVERIFY(chart.running());
    QVERIFY(!chart.m_renderPending);
    QCOMPARE(chart.m_progress, 0.0);
}

void TstChartWidget::requestsBeforeAPaintMergeIntoOneRun()
{
    ProbeChart chart(gaugeOption(10));
    renderComplete(&chart);
    test::SignalRecorder recorder;
    recorder.record(&chart, &ChartWidget::loadFinished);
    chart.reload();
    chart.renderChart();
    chart.applyPendingOption();
    // The value must differ from the current 10, because an equal document would be ignored and
    // add no request.
    chart.setOption(gaugeOption(30));
    chart.setChartTheme(QStringLiteral("light"));
    // A resize repaints only.
    chart.resizeChart();
    test::renderWidget(&chart);
    QVERIFY(chart.running());
    chart.finishRun();
    // One more paint after the end of the run must not report a second time.
    test::renderWidget(&chart);
    QCOMPARE(recorder.names(), QStringList{"loadFinished"});
}

void TstChartWidget::loadFinishedOncePerCompletedRun()
{
    ProbeChart chart(gaugeOption(50));
    test::SignalRecorder recorder;
    recorder.record(&chart, &ChartWidget::loadFinished);
    test::renderWidget(&chart);
    QVERIFY(chart.running());
    chart.finishRun();
    // The signal arrives inside finishRun(), so no waiting is needed before the check.
    QCOMPARE(recorder.names(), QStringList{"loadFinished"});
    QCOMPARE(recorder.emissions().at(0).arguments.at(0).toBool(), true);
    QCOMPARE(chart.m_progress, 1.0);

    // A run cut short by a new document reports nothing; only its successor does.
    recorder.clear();
    chart.setOption(gaugeOption(60));
    test::renderWidget(&chart);
    // This stops midway, at 400 of 900 ms. An OutCubic curve from 0 to 1 stands at 1 - (5/9)^3,
    // about 0.83, there; the test asks just for a value strictly between the ends.
    chart.m_animation->setCurrentTime(400);
    QVERIFY(chart.m_progress > 0.0 && chart.m_progress < 1.0);
    // The run in progress is replaced at the next paint, which takes the progress back to 0
    // without a loadFinished for the abandoned run.
    chart.setOption(gaugeOption(70));
    test::renderWidget(&chart);
    QCOMPARE(chart.m_progress, 0.0);
    QVERIFY(recorder.names().isEmpty());
    chart.finishRun();
    QCOMPARE(recorder.names(), QStringList{"loadFinished"});
}

// Some rows are broken JSON, others are valid JSON whose top level is not an object. Both kinds
// must leave the chart untouched, as must a valid object followed by more text.
void TstChartWidget::invalidJsonIsIgnoredSilently_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("array") << "[1]";
    QTest::newRow("open brace") << "{";
    QTest::newRow("empty") << "";
    QTest::newRow("null") << "null";
    QTest::newRow("text") << "\"gauge\"";
    QTest::newRow("trailing garbage") << "{} x";
}

void TstChartWidget::invalidJsonIsIgnoredSilently()
{
    QFETCH(QString, json);
    ProbeChart chart(gaugeOption(10));
    renderComplete(&chart);
    test::SignalRecorder recorder;
    recordChart(&recorder, &chart);
    chart.setOptionJson(json);
    QVERIFY(recorder.names().isEmpty());
    QCOMPARE(chart.option(), gaugeOption(10));
    QVERIFY(!chart.m_renderPending);

    // A valid object does get through, so the silence above is not that of a setter without
    // effect. The result holds the title alone: the new document replaces the gauge option and is
    // not merged into it.
    chart.setOptionJson(QStringLiteral(R"({"title": {"text": "温度"}})"));
    QCOMPARE(recorder.names(), QStringList{"optionChanged"});
    QCOMPARE(chart.option(), (QJsonObject{{"title", QJsonObject{{"text", "温度"}}}}));
}

void TstChartWidget::resolvedChartThemeFollowsTheKitOnlyForAuto()
{
    ChartWidget chart;
    QCOMPARE(chart.resolvedChartTheme(), QStringLiteral("light"));
    ThemeManager::instance()->setTheme(Theme::Dark);
    QCOMPARE(chart.resolvedChartTheme(), QStringLiteral("dark"));
    // An explicit name is returned as stored, in lower case, and a later change of the kit theme
    // doesn't alter it.
    chart.setChartTheme(QStringLiteral("Blue"));
    QCOMPARE(chart.resolvedChartTheme(), QStringLiteral("blue"));
    ThemeManager::instance()->setTheme(Theme::Light);
    QCOMPARE(chart.resolvedChartTheme(), QStringLiteral("blue"));
}

void TstChartWidget::kitThemeRepaintsOnlyForAuto()
{
    ProbeChart chart(gaugeOption(40));
    chart.resize(520, 320);
    chart.show();
    // Hidden widgets receive no paint events from update(), so this test needs an exposed window
    // instead of renderWidget().
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QTRY_VERIFY(chart.running());
    chart.finishRun();
    // Lets repaints that are still queued arrive before the counter is set to 0; otherwise they
    // would count as a reaction to the signal.
    QTest::qWait(50);

    // The signal alone, so the theme manager's own restyling of every widget stays out of it.
    chart.paints = 0;
    Q_EMIT ThemeManager::instance()->effectiveThemeChanged(Theme::Dark);
    QTRY_VERIFY(chart.paints > 0);

    chart.setChartTheme(QStringLiteral("blue"));
    // The new chart theme requests a run of its own. It has to be finished before the count, or
    // its frames would be taken for repaints caused by the kit theme.
    QTRY_VERIFY(chart.running());
    chart.finishRun();
    QTest::qWait(50);
    chart.paints = 0;
    Q_EMIT ThemeManager::instance()->effectiveThemeChanged(Theme::Light);
    // The absence of a repaint can't be polled for, so the test gives one a fixed time to arrive.
    QTest::qWait(100);
    QCOMPARE(chart.paints, 0);
    QVERIFY(!chart.running());

    // The accent colour matters under an explicit chart theme too: the chart repaints, but the
    // animation doesn't start again.
    ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#e81123")));
    QTRY_VERIFY(chart.paints > 0);
    QVERIFY(!chart.running());
}

void TstChartWidget::pixelsFollowTheKitTheme_data()
{
    QTest::addColumn<Theme>("theme");
    QTest::addColumn<QColor>("background");
    QTest::newRow("light") << Theme::Light << QColor(249, 249, 249);
    QTest::newRow("dark") << Theme::Dark << QColor(32, 32, 32);
}

void TstChartWidget::pixelsFollowTheKitTheme()
{
    QFETCH(Theme, theme);
    QFETCH(QColor, background);
    ThemeManager::instance()->setTheme(theme);
    // Another chart theme changes nothing of the colours.
    ProbeChart chart(gaugeOption(73));
    chart.setChartTheme(QStringLiteral("blue"));
    chart.resize(520, 320);
    renderComplete(&chart);
    const QImage image = test::renderWidget(&chart);
    // Both corner points lie in the 10 px margin around the chart area, so they must match the
    // background exactly.
    QVERIFY2(test::sameColor(image.pixelColor(2, 2), background, 0), qPrintable(test::colorText(image.pixelColor(2, 2))));
    QVERIFY(test::sameColor(image.pixelColor(517, 317), background, 0));
    // The rectangle is the 520 x 320 widget less 10 px on each side. It has to change together
    // with the resize above, or the probe misses the hub.
    const QPointF hub = ChartPrivate::gaugeLayout(QRectF(10, 10, 500, 300), gaugeOption(73), 1.0).centre;
    const QColor pixel = image.pixelColor(hub.toPoint());
    QVERIFY2(test::sameColor(pixel, themeColor(), 2), qPrintable(test::colorText(pixel)));
}

void TstChartWidget::kindIsChosenCaseSensitively()
{
    QJsonObject option = gaugeOption(73);
    option.insert("series", QJsonArray{QJsonObject{{"type", "Gauge"}, {"data", QJsonArray{QJsonObject{{"value", 73}}}}}});
    ProbeChart chart(option);
    chart.resize(520, 320);
    renderComplete(&chart);
    const QImage image = test::renderWidget(&chart);
    // The gauge geometry is used just to find where a hub would be if this document were drawn as
    // a gauge.
    const QPointF hub = ChartPrivate::gaugeLayout(QRectF(10, 10, 500, 300), option, 1.0).centre;
    // No gauge hub in the accent colour: "Gauge" is a series of an axis chart.
    QVERIFY(!test::sameColor(image.pixelColor(hub.toPoint()), themeColor(), 40));
    QCOMPARE(ChartPrivate::axisLayout(QRectF(10, 10, 500, 300), option, 1.0, false, {}).kind,
             ChartPrivate::AxisChartKind::Category);
}

void TstChartWidget::hoverFollowsTheMouse()
{
    ProbeChart chart;
    chart.resize(520, 320);
    // Without tracking, Qt sends move events just while a button is held, and hovering would go
    // unnoticed.
    QVERIFY(chart.hasMouseTracking());
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 50), QPointF(40, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers directly, so the state can be checked without running the event loop.
    QCoreApplication::sendEvent(&chart, &move);
    QVERIFY(chart.m_hovering);
    QCOMPARE(chart.m_hoverPos, QPointF(40, 50));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    QVERIFY(!chart.m_hovering);
    // Leaving clears the flag but keeps the last position, so the position counts only together
    // with the flag.
    QCOMPARE(chart.m_hoverPos, QPointF(40, 50));
}

// As the class with Q_OBJECT is defined in this .cpp file, its moc output is included after it.
TMSL_TEST_MAIN(TstChartWidget)
#include "tst_chart_widget.moc"
