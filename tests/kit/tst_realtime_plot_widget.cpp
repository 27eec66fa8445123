// The real-time plot's storage: capacity, rings and chunks, the append and replace operations
// with their exact signals, the series list, and the y-range block index, the last also against
// a plain reference over long random operation sequences.
#include "kit/color.h"
#include "kit/realtime_plot_widget.h"
#include "tests/kit/plot/probe_plot.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QTest>
#include <QTimer>

#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <random>

using namespace LumoraQt;
using LumoraQt::test::largest;
using LumoraQt::test::noValue;
using LumoraQt::test::ProbePlot;
using LumoraQt::test::recordPlot;

namespace {

// Reduces points to their x values, in the order given. As x numbers the samples, the result shows
// at once which ones a ring kept.
QList<double> xsOf(const QList<QPointF> &points)
{
    QList<double> xs;
    for (const QPointF &point : points)
        xs.append(point.x());
    return xs;
}

// Builds the expected list in the form that the recorder's names() returns, so that one comparison
// covers the number, the kind and the order of the signals.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result.append(QString::fromLatin1(name));
    return result;
}

} // namespace

// The tests drive the plot through its public calls and then read its storage through ProbePlot,
// so they pin down the layout (head, count, ring, chunks, blocks) as well as the visible result.
// Recorders are mostly attached after the setup, or cleared before the step of interest, so that
// the expected names cover that step alone.
class TstRealtimePlotWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void startsWithOneSeriesAndTheDefaults()
    {
        ProbePlot plot;
        QCOMPARE(plot.seriesCount(), 1);
        QCOMPARE(plot.seriesName(0), QStringLiteral("Series 1"));
        QCOMPARE(plot.m_legendHitAreas.size(), 1);
        QCOMPARE(plot.capacity(), 120000);
        // The ring has its full size from the start. How much of it holds data is told by count,
        // not by the size of the list.
        QCOMPARE(plot.series(0).ring.size(), 120000);
        QVERIFY(plot.series(0).chunks.isEmpty());
        QCOMPARE(plot.series(0).blockMinimum.size(), 469); // ceil(120000 / 256)
        // An index of -1 marks a block without any stored point.
        QCOMPARE(plot.series(0).blockMinimumIndex.at(0), -1);
        QCOMPARE(plot.series(0).cachedFirstIndex, -1);
        QCOMPARE(plot.series(0).cachedLastIndex, -1);
        QVERIFY(plot.series(0).xOrdered);
        QVERIFY(!plot.series(0).color.isValid());
        QCOMPARE(plot.refreshRate(), 60);
        // The interval is 1000 ms divided by the rate and rounded to the nearest: 1000 / 60 =
        // 16.67 gives 17, and a rate of 30 gives 33.
        QCOMPARE(plot.refreshInterval(), 17);
        QCOMPARE(plot.maximumVisiblePoints(), 10000);
        // The span counts the gaps between points one unit apart, so 10000 points cover 9999
        // units.
        QCOMPARE(plot.visibleSpan(), 9999.0);
        QCOMPARE(plot.xMinimum(), 0.0);
        QCOMPARE(plot.xMaximum(), 9999.0);
        QCOMPARE(plot.yMinimum(), -1.0);
        QCOMPARE(plot.yMaximum(), 1.0);
        QVERIFY(plot.autoScroll() && plot.autoYRange());
        QVERIFY(plot.isGridVisible() && plot.isFillVisible() && plot.isCrosshairVisible());
        QVERIFY(plot.isLegendVisible() && plot.areValueTagsVisible());
        QVERIFY(!plot.arePointsVisible());
        QCOMPARE(plot.sampleCount(), 0);
        QCOMPARE(plot.sizeHint(), QSize(640, 320));
        QCOMPARE(plot.minimumSizeHint(), QSize(220, 140));
        QVERIFY(plot.hasMouseTracking());
        QCOMPARE(plot.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(plot.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(plot.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QVERIFY(plot.testAttribute(Qt::WA_StyledBackground));
        // A new plot owns a single timer, and with nothing to show yet it must not be running.
        const QList<QTimer *> timers = plot.findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.first()->isSingleShot());
        QCOMPARE(timers.first()->timerType(), Qt::PreciseTimer);
        QVERIFY(!timers.first()->isActive());
    }

    void propertiesNameTheirSignals()
    {
        // The static meta object is enough here, so no plot has to be built to read the property
        // declarations.
        const QMetaObject &meta = RealtimePlotWidget::staticMetaObject;
        const struct {
            const char *property;
            const char *notify;
            bool writable;
        } rows[] = {
            {"capacity", "capacityChanged", true},     {"sampleCount", "samplesChanged", false},
            {"seriesCount", "seriesChanged", false},    {"maximumVisiblePoints", "rangeChanged", true},
            {"visibleSpan", "rangeChanged", true},      {"xMinimum", "rangeChanged", true},
            {"xMaximum", "rangeChanged", true},         {"yMinimum", "rangeChanged", true},
            {"yMaximum", "rangeChanged", true},         {"autoScroll", "interactionChanged", true},
            {"autoYRange", "rangeChanged", true},       {"gridVisible", "appearanceChanged", true},
            {"fillVisible", "appearanceChanged", true}, {"pointsVisible", "appearanceChanged", true},
            {"crosshairVisible", "appearanceChanged", true}, {"legendVisible", "appearanceChanged", true},
            {"valueTagsVisible", "appearanceChanged", true}, {"curveColor", "appearanceChanged", true},
            {"refreshRate", "refreshRateChanged", true},
        };
        for (const auto &row : rows) {
            // An unknown name gives index -1 and from that an invalid property, which the next
            // check reports by its name.
            const QMetaProperty property = meta.property(meta.indexOfProperty(row.property));
            QVERIFY2(property.isValid(), row.property);
            QCOMPARE(property.notifySignal().name(), QByteArray(row.notify));
            QCOMPARE(property.isWritable(), row.writable);
        }
        QStringList signalOrder;
        // Starting at methodOffset() leaves out the signals inherited from QWidget and QObject.
        // The comparison fixes the order of declaration too, so adding, removing or moving a
        // signal in the plot class means changing the list below.
        for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
            if (meta.method(index).methodType() == QMetaMethod::Signal)
                signalOrder.append(QString::fromLatin1(meta.method(index).name()));
        }
        QCOMPARE(signalOrder, names({"samplesChanged", "capacityChanged", "seriesChanged", "rangeChanged",
                                     "appearanceChanged", "interactionChanged", "refreshRateChanged",
                                     "crosshairMoved"}));
    }

    void capacityIsNormalised_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("signalNames");
        const QStringList changed = names({"capacityChanged", "samplesChanged"});
        // Zero stands for unlimited storage, and other values below two are raised to two.
        QTest::newRow("one becomes two") << 1 << 2 << changed;
        QTest::newRow("negative becomes two") << -5 << 2 << changed;
        QTest::newRow("zero is unlimited") << 0 << 0 << changed;
        QTest::newRow("two stays") << 2 << 2 << changed;
        QTest::newRow("seven stays") << 7 << 7 << changed;
        // 120000 is what a new plot already has, so setting it must not emit anything.
        QTest::newRow("the current value again") << 120000 << 120000 << QStringList();
    }
    void capacityIsNormalised()
    {
        QFETCH(int, requested);
        QFETCH(int, stored);
        QFETCH(QStringList, signalNames);
        ProbePlot plot;
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.setCapacity(requested);
        QCOMPARE(plot.capacity(), stored);
        QCOMPARE(recorder.names(), signalNames);
        // The row that expects no signals has no first emission to read, so the argument is looked
        // at only when something was emitted. It must carry the stored capacity, not the requested
        // one: 2 for a request of -5.
        if (!signalNames.isEmpty())
            QCOMPARE(recorder.emissions().first().arguments.value(0).toInt(), stored);
        // For unlimited storage this means an empty ring, and no chunk exists either until a point
        // arrives.
        QCOMPARE(plot.series(0).ring.size(), stored);
        QVERIFY(plot.series(0).chunks.isEmpty());
    }

    void shrinkingKeepsTheNewestPoints()
    {
        ProbePlot plot;
        plot.setCapacity(10);
        // Colour and visibility get values other than the defaults, so that the checks after the
        // resize can tell whether they were carried over.
        plot.setSeriesColor(0, QColor(Qt::red));
        plot.setSeriesVisible(0, false);
        // Each y is twice its x, so the newest four points, x = 6 to 9, have y = 12 to 18.
        for (int value = 0; value < 10; ++value)
            plot.appendSample(value * 2.0);
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.setCapacity(4);
        QCOMPARE(xsOf(plot.points(0)), QList<double>({6, 7, 8, 9}));
        QCOMPARE(plot.points(0).first().y(), 12.0);
        // The resize packs the kept points from slot 0 on, so head starts again at 0.
        QCOMPARE(plot.series(0).head, 0);
        QCOMPARE(plot.series(0).count, 4);
        QCOMPARE(plot.series(0).ring.size(), 4);
        // The numbering goes on where it was: ten samples were taken, so the next one gets x = 10
        // although four points remain.
        QCOMPARE(plot.series(0).nextX, 10.0);
        QCOMPARE(plot.seriesColor(0), QColor(Qt::red));
        QVERIFY(!plot.isSeriesVisible(0));
        QCOMPARE(recorder.names(), names({"capacityChanged", "samplesChanged"}));
        QCOMPARE(recorder.emissions().first().arguments.value(0).toInt(), 4);
        // Dropping points has to rebuild the block index as well. An entry left from the old ring
        // would still report 0 as the minimum.
        QCOMPARE(plot.yRange(0, 0, 4), std::make_pair(12.0, 18.0));

        // To unlimited and back: nothing is lost while the new capacity holds everything.
        plot.setCapacity(0);
        QCOMPARE(xsOf(plot.points(0)), QList<double>({6, 7, 8, 9}));
        QVERIFY(plot.series(0).ring.isEmpty());
        // Four points fit into one chunk, which has room for 4096.
        QCOMPARE(plot.series(0).chunks.size(), 1);
        plot.setCapacity(300);
        QCOMPARE(xsOf(plot.points(0)), QList<double>({6, 7, 8, 9}));
        // 300 slots need two blocks: one of 256 and a short one of 44.
        QCOMPARE(plot.series(0).blockMinimum.size(), 2);
    }

    void aFullRingDropsItsOldestPoint()
    {
        ProbePlot plot;
        plot.setCapacity(3);
        for (int x = 0; x < 3; ++x)
            plot.appendPoint(0, x, x * 10.0);
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.appendPoint(0, 3, 30.0);
        QCOMPARE(plot.points(0), QList<QPointF>({{1, 10}, {2, 20}, {3, 30}}));
        // The new point overwrites the oldest in slot 0, and head moves on to slot 1. Logical
        // index 0 therefore means slot 1 from here on, while count stays at the capacity.
        QCOMPARE(plot.series(0).head, 1);
        QCOMPARE(plot.series(0).count, 3);
        QCOMPARE(plot.pointAt(0, 0), QPointF(1, 10));
        // Next x follows the x that was given: 3 + 1 = 4.
        QCOMPARE(plot.series(0).nextX, 4.0);
        QCOMPARE(recorder.names(), names({"samplesChanged"}));
    }

    void descentsFollowTheStoredPairs()
    {
        ProbePlot plot;
        plot.setCapacity(3);
        plot.appendPoint(0, 7, 1);
        QVERIFY(plot.series(0).xOrdered);
        plot.appendPoint(0, 5, 1);
        QVERIFY(!plot.series(0).xOrdered);
        // A descent is a pair of neighbouring stored points whose x falls, here 7 to 5. The series
        // counts as ordered while that count is zero.
        QCOMPARE(plot.series(0).descentCount, 1);
        QCOMPARE(plot.series(0).nextX, 8.0); // a falling x does not move next x back
        // 5 to 6 rises, but the pair 7, 5 is still stored, so the series stays unordered.
        plot.appendPoint(0, 6, 1);
        QVERIFY(!plot.series(0).xOrdered);
        plot.appendPoint(0, 9, 1); // drops x = 7, and with it the only descent
        QCOMPARE(xsOf(plot.points(0)), QList<double>({5, 6, 9}));
        QVERIFY(plot.series(0).xOrdered);
        QCOMPARE(plot.series(0).descentCount, 0);
        // Equal x is no descent.
        plot.appendPoint(0, 9, 2);
        QVERIFY(plot.series(0).xOrdered);
    }

    void nonFiniteValuesAreRefused_data()
    {
        // Operation 0 appends a sample, 1 appends a point and 2 appends a list. The x column
        // matters for operation 1 alone.
        QTest::addColumn<int>("operation");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("sample NaN") << 0 << 0.0 << noValue;
        QTest::newRow("sample infinity") << 0 << 0.0 << infinity;
        QTest::newRow("sample minus infinity") << 0 << 0.0 << -infinity;
        QTest::newRow("point NaN x") << 1 << noValue << 1.0;
        QTest::newRow("point infinite x") << 1 << infinity << 1.0;
        QTest::newRow("point NaN y") << 1 << 4.0 << noValue;
        QTest::newRow("samples of NaN only") << 2 << 0.0 << noValue;
    }
    void nonFiniteValuesAreRefused()
    {
        QFETCH(int, operation);
        QFETCH(double, x);
        QFETCH(double, y);
        ProbePlot plot;
        // One accepted sample first, so that there is a point, a next x of 1 and a revision that a
        // refused value could disturb.
        plot.appendSample(0, 5.0);
        const qint64 revision = plot.series(0).dataRevision;
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        if (operation == 0)
            plot.appendSample(0, y);
        else if (operation == 1)
            plot.appendPoint(0, x, y);
        else
            plot.appendSamples(0, {y, y});
        QCOMPARE(plot.points(0), QList<QPointF>({{0, 5}}));
        QCOMPARE(plot.series(0).nextX, 1.0);
        // The revision must stand still too, so that a refused value does not pass for a change of
        // the data.
        QCOMPARE(plot.series(0).dataRevision, revision);
        QVERIFY(recorder.names().isEmpty());
    }

    void aRefusedValueDoesNotAdvanceNextX()
    {
        ProbePlot plot;
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        // In an append the refused value uses up no x: 1 gets x = 0 and 3 gets x = 1. Replacing
        // the samples works differently and leaves a gap. The whole list is announced once.
        plot.appendSamples(0, {1, noValue, 3});
        QCOMPARE(plot.points(0), QList<QPointF>({{0, 1}, {1, 3}}));
        QCOMPARE(plot.series(0).nextX, 2.0);
        QCOMPARE(recorder.names(), names({"samplesChanged"}));
    }

    void onlyTheFirstMissingSeriesIsCreated()
    {
        ProbePlot plot;
        plot.clearSeries();
        QCOMPARE(plot.seriesCount(), 0);
        QVERIFY(plot.m_legendHitAreas.isEmpty());
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.appendSample(1, 1.0); // only index 0 is created implicitly
        plot.setSamples(2, {1, 2});
        // The element type is spelled out to choose the overload that feeds one list to series 0,
        // not the one that takes a list per series.
        plot.appendSamples(QList<qreal>());
        QCOMPARE(plot.seriesCount(), 1); // the empty list still created series 0
        // Creating the series is announced, but as no value was stored, samplesChanged must not
        // follow.
        QCOMPARE(recorder.names(), names({"seriesChanged"}));
        plot.clearSeries();
        recorder.clear();
        plot.appendSample(1.0);
        QCOMPARE(plot.seriesCount(), 1);
        QCOMPARE(plot.seriesName(0), QStringLiteral("Series 1"));
        QVERIFY(!plot.series(0).color.isValid());
        QCOMPARE(plot.points(0), QList<QPointF>({{0, 1}}));
        QCOMPARE(recorder.names(), names({"seriesChanged", "samplesChanged"}));

        // With two series, index 2 is the first one past the end. From here a missing series is
        // not created, whatever the index.
        plot.addSeries();
        recorder.clear();
        plot.appendSample(3, 1.0);
        plot.appendPoint(-1, 0, 1.0);
        plot.appendSamples(2, {1, 2});
        QCOMPARE(plot.seriesCount(), 2);
        QCOMPARE(plot.sampleCount(), 1);
        QVERIFY(recorder.names().isEmpty());
    }

    void addSeriesNamesBlankSeries()
    {
        ProbePlot plot;
        plot.addSeries(QStringLiteral("Second"));
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        QCOMPARE(plot.addSeries(QStringLiteral("  ")), 2);
        // The default name is the index plus one, so the series at index 2 becomes "Series 3".
        QCOMPARE(plot.seriesName(2), QStringLiteral("Series 3"));
        QCOMPARE(plot.addSeries(QStringLiteral(" a "), QColor(Qt::blue)), 3);
        // Spaces matter only when deciding whether a name is blank. A name with text in it is
        // stored as given, without trimming.
        QCOMPARE(plot.seriesName(3), QStringLiteral(" a "));
        QCOMPARE(plot.seriesColor(3), QColor(Qt::blue));
        // A series added later gets a ring of the plot's current capacity right away.
        QCOMPARE(plot.series(3).ring.size(), 120000);
        QCOMPARE(plot.m_legendHitAreas.size(), 4);
        QCOMPARE(recorder.names(), names({"seriesChanged", "seriesChanged"}));
    }

    void appendingListsAddsTheMissingSeries()
    {
        ProbePlot plot;
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        // One list for each series, counted from index 0. The plot starts with one series and
        // needs three, hence two seriesChanged, and then a single samplesChanged for all the
        // values together.
        plot.appendSamples(QList<QList<qreal>>{{1, 2}, {3}, {4, noValue, 5}});
        QCOMPARE(plot.seriesCount(), 3);
        QCOMPARE(plot.seriesName(1), QStringLiteral("Series 2"));
        QCOMPARE(plot.seriesName(2), QStringLiteral("Series 3"));
        QCOMPARE(plot.points(0), QList<QPointF>({{0, 1}, {1, 2}}));
        QCOMPARE(plot.points(1), QList<QPointF>({{0, 3}}));
        QCOMPARE(plot.points(2), QList<QPointF>({{0, 4}, {1, 5}}));
        QCOMPARE(plot.series(2).nextX, 2.0);
        QCOMPARE(recorder.names(), names({"seriesChanged", "seriesChanged", "samplesChanged"}));

        // Series beyond the lists are untouched; nothing stored means nothing emitted.
        recorder.clear();
        // Series 2 has no list in the next call, so an unchanged revision shows that it was left
        // alone.
        const qint64 revision = plot.series(2).dataRevision;
        plot.appendSamples(QList<QList<qreal>>{{noValue}, {}});
        QCOMPARE(plot.series(2).dataRevision, revision);
        plot.appendSamples(QList<QList<qreal>>());
        QVERIFY(recorder.names().isEmpty());
    }

    void setSamplesReplacesAndAlwaysAnnounces()
    {
        ProbePlot plot;
        plot.setCapacity(4);
        plot.appendSamples(0, {1, 2, 3});
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.setSamples(0, {});
        QCOMPARE(plot.points(0), QList<QPointF>());
        // Replacing starts the numbering afresh, so an empty list takes next x back to 0.
        QCOMPARE(plot.series(0).nextX, 0.0);
        QCOMPARE(recorder.names(), names({"samplesChanged"}));

        // Longer than the capacity: the last values stay, each at its index; a refused value
        // leaves a gap in x.
        plot.setSamples(0, {0, 1, 2, 3, 4, noValue, 6, 7});
        QCOMPARE(plot.points(0), QList<QPointF>({{3, 3}, {4, 4}, {6, 6}, {7, 7}}));
        // Next x is the length of the list, refused value included, so that a later append
        // continues at index 8.
        QCOMPARE(plot.series(0).nextX, 8.0);
        QCOMPARE(plot.series(0).ring.size(), 4);
        plot.appendSample(0, 8);
        QCOMPARE(xsOf(plot.points(0)), QList<double>({4, 6, 7, 8}));
    }

    void clearKeepsTheSeries()
    {
        ProbePlot plot;
        plot.addSeries(QStringLiteral("Pressure"), QColor(Qt::green));
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        // Nothing is stored yet, so clearing must not emit.
        plot.clear();
        QVERIFY(recorder.names().isEmpty());

        plot.appendPoint(1, 5, 7);
        // x falls from 5 to 3 to create a descent. Without it, the checks that clearing resets the
        // order could not fail.
        plot.appendPoint(1, 3, 7);
        recorder.clear();
        plot.clear();
        QCOMPARE(recorder.names(), names({"samplesChanged"}));
        QCOMPARE(plot.seriesCount(), 2);
        QCOMPARE(plot.seriesName(1), QStringLiteral("Pressure"));
        QCOMPARE(plot.seriesColor(1), QColor(Qt::green));
        QCOMPARE(plot.sampleCount(), 0);
        QCOMPARE(plot.series(1).nextX, 0.0);
        QVERIFY(plot.series(1).xOrdered);
        QCOMPARE(plot.series(1).descentCount, 0);
        // Clearing keeps the ring at its full size. The points are gone because count is zero and
        // the block entries are reset.
        QCOMPARE(plot.series(1).ring.size(), 120000);
        QCOMPARE(plot.series(1).blockMinimumIndex.at(0), -1);
    }

    void sampleCountIsTheLargestSeries()
    {
        ProbePlot plot;
        plot.addSeries();
        // The lengths differ, 5 and 8, so that a sum (13) or the length of the first series would
        // be noticed.
        plot.appendSamples(0, QList<qreal>(5, 1.0));
        plot.appendSamples(1, QList<qreal>(8, 1.0));
        QCOMPARE(plot.sampleCount(), 8);
        plot.clearSeries();
        QCOMPARE(plot.sampleCount(), 0);
    }

    void seriesEditsEmitTheirSignals()
    {
        ProbePlot plot;
        plot.addSeries(QStringLiteral("Two"));
        plot.addSeries(QStringLiteral("Three"));
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);

        // A blank name becomes "Series 2", which differs from "Two" and is announced. Setting that
        // same text again changes nothing, so one signal is expected in all.
        plot.setSeriesName(1, QStringLiteral(" "));
        QCOMPARE(plot.seriesName(1), QStringLiteral("Series 2"));
        plot.setSeriesName(1, QStringLiteral("Series 2"));
        QCOMPARE(recorder.names(), names({"seriesChanged"}));

        recorder.clear();
        plot.setSeriesColor(1, QColor(Qt::cyan));
        plot.setSeriesColor(1, QColor(Qt::cyan));
        QCOMPARE(recorder.names(), names({"appearanceChanged"}));

        recorder.clear();
        plot.setSeriesVisible(2, false);
        plot.setSeriesVisible(2, false);
        QVERIFY(!plot.isSeriesVisible(2));
        // Hiding a series is also announced as a range change. The second call finds it hidden
        // already and adds nothing.
        QCOMPARE(recorder.names(), names({"seriesChanged", "rangeChanged"}));

        recorder.clear();
        plot.setCurveColor(QColor(Qt::magenta));
        plot.setCurveColor(QColor(Qt::magenta));
        QCOMPARE(plot.series(0).color, QColor(Qt::magenta));
        QCOMPARE(plot.curveColor(), QColor(Qt::magenta));
        // The accessor reports series 0, not the stored curve colour.
        plot.setSeriesColor(0, QColor(Qt::yellow));
        QCOMPARE(plot.curveColor(), QColor(Qt::yellow));
        QCOMPARE(recorder.names(), names({"appearanceChanged", "appearanceChanged"}));

        recorder.clear();
        // Gives the last series a point to recognise it by. Once series 0 is removed, the name and
        // the point must be found together at index 1.
        plot.appendSample(2, 4.0);
        recorder.clear();
        plot.removeSeries(0);
        QCOMPARE(plot.seriesCount(), 2);
        QCOMPARE(plot.seriesName(1), QStringLiteral("Three"));
        QCOMPARE(plot.points(1), QList<QPointF>({{0, 4}}));
        QCOMPARE(plot.m_legendHitAreas.size(), 2);
        QCOMPARE(recorder.names(), names({"seriesChanged", "samplesChanged"}));

        recorder.clear();
        plot.clearSeries();
        plot.clearSeries();
        // The second clearSeries() finds no series and stays silent, so each signal appears once.
        QCOMPARE(recorder.names(), names({"seriesChanged", "samplesChanged"}));
    }

    void badIndicesAreIgnored()
    {
        ProbePlot plot;
        plot.appendSample(1.0);
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        // -1 and 1 lie on either side of the one valid index. The limits of int would expose a
        // bounds check whose arithmetic overflows.
        for (const int index : {-1, 1, 99, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
            plot.removeSeries(index);
            plot.setSeriesName(index, QStringLiteral("x"));
            plot.setSeriesColor(index, QColor(Qt::red));
            plot.setSeriesVisible(index, false);
            plot.appendSample(index, 1.0);
            plot.appendSamples(index, {1.0});
            plot.appendPoint(index, 1.0, 1.0);
            plot.setSamples(index, {1.0});
            QVERIFY(!plot.hasSeries(index));
            QCOMPARE(plot.seriesName(index), QString());
            QVERIFY(!plot.seriesColor(index).isValid());
            QVERIFY(!plot.isSeriesVisible(index));
            QVERIFY(plot.points(index).isEmpty());
            double minimum = 0.0;
            double maximum = 0.0;
            // For a bad index the outputs must keep what the caller put in, here 0.0.
            plot.seriesYRange(index, 0, 1, &minimum, &maximum);
            QCOMPARE(minimum, 0.0);
        }
        QCOMPARE(plot.seriesCount(), 1);
        QCOMPARE(plot.points(), QList<QPointF>({{0, 1}}));
        QVERIFY(recorder.names().isEmpty());
    }

    void seriesColoursFallBackToThePalette()
    {
        ProbePlot plot;
        // Seven series are needed to see the colours repeat: the theme colour and five fixed ones
        // make a cycle of six, so index 6 starts over with the theme colour.
        for (int index = 1; index < 7; ++index)
            plot.addSeries();
        QCOMPARE(plot.seriesColor(0), themeColor());
        QCOMPARE(plot.seriesColor(1), QColor(QStringLiteral("#16a34a")));
        QCOMPARE(plot.seriesColor(2), QColor(QStringLiteral("#f59e0b")));
        QCOMPARE(plot.seriesColor(3), QColor(QStringLiteral("#ef4444")));
        QCOMPARE(plot.seriesColor(4), QColor(QStringLiteral("#8b5cf6")));
        QCOMPARE(plot.seriesColor(5), QColor(QStringLiteral("#0ea5e9")));
        QCOMPARE(plot.seriesColor(6), themeColor());
        plot.setSeriesColor(6, QColor(Qt::black));
        QCOMPARE(plot.seriesColor(6), QColor(Qt::black));
    }

    void unlimitedStorageGrowsInChunks()
    {
        ProbePlot plot;
        plot.setCapacity(0);
        // Exactly 4096 values fill the first chunk, and a second one must not be opened before the
        // next value needs it.
        plot.appendSamples(0, QList<qreal>(4096, 1.0));
        QCOMPARE(plot.series(0).chunks.size(), 1);
        QVERIFY(plot.series(0).chunks.at(0).capacity() >= 4096);
        plot.appendSample(0, 2.0);
        const auto &series = plot.series(0);
        QCOMPARE(series.chunks.size(), 2);
        QCOMPARE(series.chunks.at(1).size(), 1);
        // The new chunk reserves its room at once, though it holds a single point, so that filling
        // it needs no reallocation.
        QVERIFY(series.chunks.at(1).capacity() >= 4096);
        QCOMPARE(series.chunks.at(1).at(0), QPointF(4096, 2));
        // Unlimited storage drops no points as it grows, so head stays 0 and a logical index is
        // also the physical one.
        QCOMPARE(series.head, 0);
        QCOMPARE(series.count, 4097);
        QCOMPARE(series.blockMinimum.size(), 17); // the block of physical index 4096 exists
        QCOMPARE(series.blockMaximumIndex.at(16), 4096);
        QVERIFY(plot.isPhysicalIndexValid(series, 4096));
        QVERIFY(!plot.isPhysicalIndexValid(series, 4097));
        // The end of a range is exclusive: up to 4097 takes in the 2.0 at index 4096, up to 4096
        // leaves it out.
        QCOMPARE(plot.yRange(0, 4000, 4097), std::make_pair(1.0, 2.0));
        QCOMPARE(plot.yRange(0, 0, 4096), std::make_pair(1.0, 1.0));
    }

    void anOverwrittenBlockExtremeLeavesTheRange()
    {
        ProbePlot plot;
        plot.setCapacity(300);
        // The lowest value is the oldest point, so the first write into the full ring removes it.
        plot.appendSample(0, -100.0);
        for (int index = 1; index < 300; ++index)
            plot.appendSample(0, 5.0);
        QCOMPARE(plot.yRange(0, 0, 300), std::make_pair(-100.0, 5.0));
        plot.appendSample(0, 7.0); // drops the -100
        QCOMPARE(plot.yRange(0, 0, 300), std::make_pair(5.0, 7.0));
        // Taking the minimum of the old entry and the new value would leave -100 here. When the
        // overwritten slot held the extreme, the block has to be worked out again from its stored
        // slots.
        QCOMPARE(plot.series(0).blockMinimum.at(0), 5.0);
        // Likewise a maximum.
        plot.setSamples(0, QList<qreal>(300, 1.0));
        plot.setSamples(0, {});
        plot.appendSample(0, 900.0);
        // The ring fills up at index 299, and index 300 pushes out the 900. The 300 samples left
        // at the end alternate between 1 and 2.
        for (int index = 1; index < 600; ++index)
            plot.appendSample(0, index % 2 ? 1.0 : 2.0);
        QCOMPARE(plot.yRange(0, 0, 300), std::make_pair(1.0, 2.0));
    }

    void rebuildKeepsTheLowestIndexOfEqualExtremes()
    {
        ProbePlot plot;
        // A capacity of 256 makes exactly one block, and the 256 values fill it, so the positions
        // in the list below are also the slots.
        plot.setCapacity(256);
        QList<qreal> values(256, 0.0);
        values[10] = -3;
        values[20] = -3;
        values[30] = 8;
        values[40] = 8;
        plot.setSamples(0, values);
        plot.rebuildYRangeBlock(plot.m_series[0], 0);
        // On a tie the earlier slot stays: 10 wins over 20 for the minimum, 30 over 40 for the
        // maximum. A scan that replaced its candidate on an equal value would give 20 and 40.
        QCOMPARE(plot.series(0).blockMinimumIndex.at(0), 10);
        QCOMPARE(plot.series(0).blockMaximumIndex.at(0), 30);
        plot.rebuildYRangeBlock(plot.m_series[0], 1); // beyond the lists: nothing
        plot.rebuildYRangeBlock(plot.m_series[0], -1);
        QCOMPARE(plot.series(0).blockMinimum.size(), 1);

        // A partly filled block ignores the slots not yet stored.
        plot.setSamples(0, {4, 6});
        plot.rebuildYRangeBlock(plot.m_series[0], 0);
        // Of 256 slots two are in use. Counting a slot that still holds a zero from before would
        // give a minimum below 4.
        QCOMPARE(plot.series(0).blockMinimum.at(0), 4.0);
        QCOMPARE(plot.series(0).blockMaximum.at(0), 6.0);
        plot.setSamples(0, {});
        plot.rebuildYRangeBlock(plot.m_series[0], 0);
        // An empty block goes back to its start values: the largest double as minimum, which gives
        // way to any smaller value, and index -1.
        QCOMPARE(plot.series(0).blockMinimum.at(0), largest);
        QCOMPARE(plot.series(0).blockMaximumIndex.at(0), -1);
    }

    // A list appended in one call leaves the storage exactly as its values appended one at a
    // time: the same slots, head, order counts and every block entry, indices of equal extremes
    // and the sign of a zero included, since later rescans and the decimation read them.
    void aBatchLeavesTheBlocksAsSingleAppends_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("batch");
        QTest::addRow("random, one lap") << 1000 << "random" << 1000 << 1000;
        // The batch first fills the 300 free slots and then overwrites 600, so it crosses from
        // filling to wrapping within one call.
        QTest::addRow("random, ring not yet full") << 1000 << "random" << 700 << 900;
        // With rising values the oldest point is the smallest, so overwriting keeps removing the
        // minimum of a block. The falling ramp does the same to the maximum.
        QTest::addRow("rising ramp") << 1000 << "rising" << 1000 << 2500;
        QTest::addRow("falling ramp") << 1000 << "falling" << 1000 << 1300;
        QTest::addRow("few levels, many equal extremes") << 1000 << "levels" << 1000 << 3000;
        // 1024 slots are four blocks. The batch of 600 overwrites two of them and 88 slots of the
        // third, so that block still holds its old values at slots 200 to 230, each extreme twice.
        QTest::addRow("equal extremes in the older slots") << 1024 << "plateaus" << 1024 << 600;
        QTest::addRow("signed zeros") << 512 << "zeros" << 512 << 1100;
        QTest::addRow("refused values between") << 1000 << "refused" << 1000 << 1500;
        // 300 slots leave a second block of 44, and 950 values pass over its end several times.
        QTest::addRow("short last block") << 300 << "random" << 300 << 950;
        QTest::addRow("one block") << 256 << "levels" << 256 << 700;
        QTest::addRow("tiny ring") << 7 << "rising" << 7 << 40;
        QTest::addRow("two slots") << 2 << "levels" << 2 << 9;
        // The points at x = 10 and x = 5 added during the setup make two descents. The batch of
        // 1200 pushes both out of the ring of 1000, so the count has to come back down within the
        // one call.
        QTest::addRow("x going back before") << 1000 << "descents" << 1000 << 1200;
        QTest::addRow("many laps") << 300 << "walk" << 300 << 5000;
    }
    void aBatchLeavesTheBlocksAsSingleAppends()
    {
        QFETCH(int, capacity);
        QFETCH(QString, shape);
        QFETCH(int, before);
        QFETCH(int, batch);
        // The seed comes from the row's own numbers, so a failing row produces the same values on
        // the next run.
        std::mt19937 engine(unsigned(capacity * 31 + batch));
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        double level = 0.0;
        // The generator and the walk's level move on with each call, so asking twice for the same
        // index gives different values. That is why the values are collected in lists once and the
        // same lists are fed to both plots.
        const auto value = [&](int index) -> double {
            if (shape == QLatin1String("rising"))
                return index * 0.5;
            if (shape == QLatin1String("falling"))
                return -index * 0.25;
            // Just four levels, -1, 0, 1 and 2, so most blocks hold their extremes many times and
            // the index depends on how ties are settled.
            if (shape == QLatin1String("levels") || shape == QLatin1String("descents"))
                return double(int(engine() % 4)) - 1.0;
            // Each block's first slot holds its maximum, so the first write over it rescans,
            // and the older slots after it hold both extremes twice.
            if (shape == QLatin1String("plateaus")) {
                // 6 lies between the old extremes 1 and 9, so new values do not take over as an
                // extreme while the old ones are still in the block.
                if (index >= before)
                    return 6.0;
                const int slot = index % 256;
                return slot == 0 || slot == 210 || slot == 230 ? 9.0 : slot == 200 || slot == 220 ? 1.0 : 5.0;
            }
            // The two zeros compare equal but differ in their sign bit, so which one ends up in a
            // block entry depends on the order in which ties are settled.
            if (shape == QLatin1String("zeros"))
                return engine() % 2 ? 0.0 : -0.0;
            if (shape == QLatin1String("refused")) {
                // About one value in four is refused, half of these NaN and half infinity, so the
                // batch must skip slots and numbers just as single appends do.
                const unsigned pick = engine() % 8;
                return pick == 0 ? noValue : pick == 1 ? std::numeric_limits<double>::infinity() : uniform(engine);
            }
            if (shape == QLatin1String("walk")) {
                // The level drifts slowly and the noise on top is wider than a single step, so
                // extremes leave and enter the blocks irregularly over many laps.
                level += uniform(engine);
                return level + 4.0 * uniform(engine);
            }
            return 1000.0 * uniform(engine);
        };
        QList<qreal> first;
        for (int index = 0; index < before; ++index)
            first.append(value(index));
        QList<qreal> values;
        for (int index = 0; index < batch; ++index)
            values.append(value(before + index));

        ProbePlot batched;
        ProbePlot single;
        // Both plots are filled by the same single appends, so a difference found later can only
        // come from the batch.
        for (ProbePlot *plot : {&batched, &single}) {
            plot->setCapacity(capacity);
            for (const qreal y : std::as_const(first))
                plot->appendSample(0, y);
            if (shape == QLatin1String("descents")) {
                plot->appendPoint(0, 10.0, 1.0);
                plot->appendPoint(0, 5.0, 2.0);
            }
        }
        batched.appendSamples(0, values);
        for (const qreal y : std::as_const(values))
            single.appendSample(0, y);

        // Comparing the bits is exact. QCOMPARE allows doubles a small tolerance, and even ==
        // takes 0.0 and -0.0 for equal.
        const auto bits = [](double y) { return std::bit_cast<quint64>(y); };
        const auto &got = batched.series(0);
        const auto &wanted = single.series(0);
        QCOMPARE(got.head, wanted.head);
        QCOMPARE(got.count, wanted.count);
        QCOMPARE(got.nextX, wanted.nextX);
        QCOMPARE(got.writeCount, wanted.writeCount);
        QCOMPARE(got.descentCount, wanted.descentCount);
        QCOMPARE(got.xOrdered, wanted.xOrdered);
        QCOMPARE(got.ring.size(), wanted.ring.size());
        // Goes through the ring by slot, not by logical index, so points that are right but stored
        // in another place are noticed as well.
        for (qsizetype slot = 0; slot < got.ring.size(); ++slot) {
            QCOMPARE(got.ring.at(slot).x(), wanted.ring.at(slot).x());
            QCOMPARE(bits(got.ring.at(slot).y()), bits(wanted.ring.at(slot).y()));
        }
        QCOMPARE(got.blockMinimum.size(), wanted.blockMinimum.size());
        for (qsizetype block = 0; block < got.blockMinimum.size(); ++block) {
            // The failure text names the block, as the failing line alone would not tell which one
            // differed.
            const QString where = QStringLiteral("block %1").arg(block);
            QVERIFY2(bits(got.blockMinimum.at(block)) == bits(wanted.blockMinimum.at(block)), qPrintable(where));
            QVERIFY2(bits(got.blockMaximum.at(block)) == bits(wanted.blockMaximum.at(block)), qPrintable(where));
            QVERIFY2(got.blockMinimumIndex.at(block) == wanted.blockMinimumIndex.at(block), qPrintable(where));
            QVERIFY2(got.blockMaximumIndex.at(block) == wanted.blockMaximumIndex.at(block), qPrintable(where));
        }
    }

    void storedSlotsOfAPartlyFilledRing()
    {
        ProbePlot plot;
        plot.setCapacity(5);
        // Head and count are set by hand because this concerns the slot arithmetic alone. The
        // contents of the ring play no part.
        plot.m_series[0].head = 3; // a wrapped partial ring: slots 3, 4 and 0
        plot.m_series[0].count = 3;
        const auto &series = plot.series(0);
        const QList<bool> expected{true, false, false, true, true};
        for (int slot = 0; slot < 5; ++slot)
            QCOMPARE(plot.isPhysicalIndexValid(series, slot), expected.at(slot));
        QVERIFY(!plot.isPhysicalIndexValid(series, -1));
        QVERIFY(!plot.isPhysicalIndexValid(series, 5));
    }

    void rangeReadsStayInsideTheStoredPoints()
    {
        ProbePlot plot;
        plot.setCapacity(7);
        plot.appendSamples(0, {3, 1, 4});
        // Both ends are cut back to the stored points, so -5 to 100 reads logical indices 0 to 2.
        QCOMPARE(plot.yRange(0, -5, 100), std::make_pair(1.0, 4.0));
        // An empty range gives the start values of a minimum and maximum search, so merging it
        // with another range changes nothing.
        QCOMPARE(plot.yRange(0, 2, 2), std::make_pair(largest, -largest));
        plot.setCapacity(0);
        // The same limits must hold for chunks: indices 1 and 2 are read, with the values 1 and 4.
        QCOMPARE(plot.yRange(0, 1, 1000), std::make_pair(1.0, 4.0));
        double minimum = 0.0;
        plot.seriesYRange(0, 0, 3, &minimum, nullptr);
        // Here the variable stands in the place of the maximum. Had either call written its one
        // valid output, it would now hold 1 or 4. With one pointer null, both must leave it alone.
        plot.accumulatePhysicalYRange(plot.series(0), 0, 3, nullptr, &minimum);
        QCOMPARE(minimum, 0.0);
    }

    void copiesKeepTheirData()
    {
        // Runs once with a ring and once with chunks, as the two stores are written to in
        // different ways.
        for (const int capacity : {3, 0}) {
            ProbePlot plot;
            plot.setCapacity(capacity);
            plot.appendSamples(0, {1, 2, 3});
            // Qt lists share their data until one side writes. The appends below must therefore
            // detach or otherwise leave the copy's points and block entries as they were.
            const RealtimePlotWidget::PlotSeries copy = plot.series(0);
            plot.appendSample(0, 40.0);
            // x = 1 falls behind the sample before it, so the plot's series becomes unordered
            // while the copy must still say ordered.
            plot.appendPoint(0, 1.0, -40.0);
            QCOMPARE(copy.count, 3);
            if (capacity > 0) {
                QCOMPARE(copy.ring, QList<QPointF>({{0, 1}, {1, 2}, {2, 3}}));
            } else {
                QCOMPARE(copy.chunks.size(), 1);
                QCOMPARE(copy.chunks.at(0), QList<QPointF>({{0, 1}, {1, 2}, {2, 3}}));
            }
            QCOMPARE(copy.blockMinimum.at(0), 1.0);
            QCOMPARE(copy.blockMaximum.at(0), 3.0);
            QVERIFY(copy.xOrdered);
            QCOMPARE(plot.series(0).blockMinimum.at(0), -40.0);
            // A copy taken before a replacement and a clear keeps its points as well.
            const RealtimePlotWidget::PlotSeries before = plot.series(0);
            // The expected points are taken out as a separate list before the plot is changed,
            // because afterwards it can no longer supply them.
            const QList<QPointF> held = plot.points(0);
            plot.setSamples(0, {9});
            plot.clear();
            QCOMPARE(before.count, int(held.size()));
            QList<QPointF> kept;
            for (int logical = 0; logical < before.count; ++logical)
                kept.append(capacity > 0 ? before.ring.at((before.head + logical) % capacity) : before.chunks.at(0).at(logical));
            QCOMPARE(kept, held);
            QCOMPARE(plot.points(0), QList<QPointF>());
        }
    }

    void viewSettersEmitOnlyOnChange()
    {
        ProbePlot plot;
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.setXRange(10, 10); // too narrow: one unit wide
        QCOMPARE(plot.xMaximum(), 11.0);
        // Choosing an x range by hand switches auto scroll off, which is where the
        // interactionChanged in the list below comes from.
        QVERIFY(!plot.autoScroll());
        QCOMPARE(plot.visibleSpan(), 1.0);
        // 10 to 11 is what the corrected range already holds, and a range with NaN is refused, so
        // neither call may emit.
        plot.setXRange(10, 11);
        plot.setXRange(noValue, 3);
        QCOMPARE(recorder.names(), names({"rangeChanged", "interactionChanged"}));

        recorder.clear();
        plot.setYMinimum(-5);
        QCOMPARE(plot.yMinimum(), -5.0);
        QCOMPARE(plot.yMaximum(), 1.0);
        // Setting either end of y by hand ends the automatic y range.
        QVERIFY(!plot.autoYRange());
        plot.setYMaximum(-10); // the minimum moves below the new maximum
        // The two ends must not meet, so the minimum is placed 1e-6 below the new maximum of -10.
        QCOMPARE(plot.yMinimum(), -10.0 - 1e-6);
        QCOMPARE(recorder.names(), names({"rangeChanged", "rangeChanged"}));

        recorder.clear();
        plot.setVisibleSpan(0.5);
        // 0.5 is raised to the smallest span of 1, which is already the current one, so no signal
        // comes from this call.
        QCOMPARE(plot.visibleSpan(), 1.0);
        plot.setVisibleSpan(99.5);
        // 99.5 units are rounded to 100 gaps, and these have 101 end points. The left edge stays
        // at 10 while the right one moves.
        QCOMPARE(plot.maximumVisiblePoints(), 101);
        QCOMPARE(plot.xMaximum(), 10.0 + 99.5);
        plot.setMaximumVisiblePoints(1);
        // One point would have no width. Two is the least, giving a span of 1, and asking for 2
        // afterwards is no change.
        QCOMPARE(plot.maximumVisiblePoints(), 2);
        QCOMPARE(plot.visibleSpan(), 1.0);
        plot.setMaximumVisiblePoints(2);
        QCOMPARE(recorder.names(), names({"rangeChanged", "rangeChanged"}));

        recorder.clear();
        plot.resetView();
        QVERIFY(plot.autoScroll() && plot.autoYRange());
        plot.setAutoScroll(false);
        // The repeated call must not add a third interactionChanged to the list.
        plot.setAutoScroll(false);
        plot.setAutoYRange(false);
        QCOMPARE(recorder.names(), names({"interactionChanged", "rangeChanged", "interactionChanged", "rangeChanged",
                                          "rangeChanged"}));

        recorder.clear();
        // Each switch is turned away from its default, which for the points means on. The last
        // call repeats a value, so seven calls give six signals.
        plot.setGridVisible(false);
        plot.setFillVisible(false);
        plot.setPointsVisible(true);
        plot.setCrosshairVisible(false);
        plot.setLegendVisible(false);
        plot.setValueTagsVisible(false);
        plot.setValueTagsVisible(false);
        QVERIFY(!plot.isGridVisible() && !plot.isFillVisible() && plot.arePointsVisible());
        QVERIFY(!plot.isCrosshairVisible() && !plot.isLegendVisible() && !plot.areValueTagsVisible());
        QCOMPARE(recorder.names().size(), 6);
        QCOMPARE(recorder.names().count(QStringLiteral("appearanceChanged")), 6);
    }

    void refreshRateRules()
    {
        ProbePlot plot;
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        // 60 is the default, so this first call is silent. The two signals expected below belong
        // to 30 and to the step down to 0.
        plot.setRefreshRate(60);
        plot.setRefreshRate(30);
        QCOMPARE(plot.refreshInterval(), 33);
        plot.setRefreshRate(-4);
        // Negative rates become 0, which gives an interval of a full second instead of a division
        // by zero. Setting 0 afterwards is therefore no change.
        QCOMPARE(plot.refreshRate(), 0);
        QCOMPARE(plot.refreshInterval(), 1000);
        plot.setRefreshRate(0);
        QCOMPARE(recorder.names(), names({"refreshRateChanged", "refreshRateChanged"}));
        QCOMPARE(recorder.emissions().last().arguments.value(0).toInt(), 0);
        // Without a formatter the text has six significant digits.
        QCOMPARE(plot.crosshairXText(1.0 / 3.0), QStringLiteral("0.333333"));
        plot.setCrosshairXValueFormatter([](double x) { return QStringLiteral("t=%1").arg(x); });
        QCOMPARE(plot.crosshairXText(2), QStringLiteral("t=2"));
        // An empty function takes the formatter away and brings the default text back.
        plot.setCrosshairXValueFormatter({});
        QCOMPARE(plot.crosshairXText(2), QStringLiteral("2"));
    }

    void randomOperationsMatchAPlainReference_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make a failure repeatable. The last one is above the range of a signed int
        // but fits into quint32.
        for (const quint32 seed : {1u, 2024u, 77731u, 4000000007u})
            QTest::addRow("seed %u", seed) << seed;
    }
    // Defined further down because it needs the reference model and the generator, which are
    // declared after this class.
    void randomOperationsMatchAPlainReference();
};

namespace {

// The plain model the plot must agree with: a deque per series with the same capacity rule.
struct ReferencePlot {
    // The oldest point is at the front. nextX is the x of the next plain sample and is kept up by
    // the callers, not by store().
    struct Series {
        std::deque<QPointF> points;
        double nextX = 0.0;
    };
    // One series from the start, as in a new plot.
    QList<Series> series{Series()};
    int capacity = 120000;

    bool has(int index) const { return index >= 0 && index < series.size(); }
    // Mirrors the plot's rule for missing series: index 0 is created when there are no series, and
    // other missing indices are refused. As it may add a series, it has to run before
    // series[index] is used.
    bool target(int index)
    {
        if (index == 0 && series.isEmpty())
            series.append(Series());
        return has(index);
    }
    // Returns false for a refused value and leaves nextX alone, because the operations differ
    // there: an appended sample adds one, a point may jump ahead and a replacement uses the length
    // of its list.
    bool store(int index, double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        auto &points = series[index].points;
        points.push_back(QPointF(x, y));
        // One point was added, so taking one from the front is enough to get back to the capacity.
        if (capacity > 0 && int(points.size()) > capacity)
            points.pop_front();
        return true;
    }
    void setCapacity(int value)
    {
        capacity = value == 0 ? 0 : std::max(value, 2);
        for (Series &one : series) {
            // A smaller capacity can drop many points at once, so this repeats until the series
            // fits.
            while (capacity > 0 && int(one.points.size()) > capacity)
                one.points.pop_front();
        }
    }
};

// One engine supplies the operations, the values and the ranges to check, so a seed fixes the
// whole run. An extra draw anywhere shifts everything after it, and the standard library's
// distributions may turn one seed into other numbers on another platform.
class RandomSteps {
public:
    explicit RandomSteps(quint32 seed)
        : m_engine(seed)
    {
    }
    // Gives 0 to bound - 1, so bound must be at least 1.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_engine); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_engine); }

    // Random, ramps, constants, a few repeated levels (equal extremes) and the odd refused value.
    double y()
    {
        // Of twenty cases two are refused values, five move the ramp, two give one constant, three
        // give a level of 0, 1 or 2, and the remaining eight are spread between -1000 and 1000.
        switch (below(20)) {
        case 0: return noValue;
        case 1: return below(2) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        // The ramp keeps its level from call to call and is shared by all series, so it goes on
        // across operations.
        case 2: case 3: case 4: return m_ramp += 1.0;
        case 5: case 6: return m_ramp -= 0.5;
        case 7: case 8: return 3.25;
        case 9: case 10: case 11: return double(below(3));
        default: return uniform(-1000.0, 1000.0);
        }
    }
    QList<qreal> values()
    {
        // Mostly fewer than 20 values, sometimes up to 299 and rarely up to 4999, which can pass
        // the end of a 4096-point chunk or lap a ring several times. Zero is possible, so empty
        // lists are tried too.
        const int size = below(20) == 0 ? below(5000) : (below(4) == 0 ? below(300) : below(20));
        QList<qreal> list;
        list.reserve(size);
        // Whole ramps too: every overwrite in a full ring then hits its block's minimum.
        const bool ramp = below(3) == 0;
        for (int index = 0; index < size; ++index)
            list.append(ramp ? (m_ramp += 1.0) : y());
        return list;
    }

private:
    std::mt19937 m_engine;
    double m_ramp = 0.0;
};

QString pointsText(const QList<QPointF> &points)
{
    QStringList parts;
    // Eight points keep the failure text readable. The full counts are printed beside them.
    for (qsizetype index = 0; index < std::min<qsizetype>(points.size(), 8); ++index)
        parts.append(QStringLiteral("(%1,%2)").arg(points.at(index).x()).arg(points.at(index).y()));
    return parts.join(QLatin1Char(' '));
}

// Empty when the plot agrees with the reference, else what differs.
QString compareWithReference(const ProbePlot &plot, const ReferencePlot &reference, RandomSteps *random)
{
    // Has to come first, as the loop below uses the plot's indices to read the reference.
    if (plot.seriesCount() != reference.series.size())
        return QStringLiteral("series count %1, expected %2").arg(plot.seriesCount()).arg(reference.series.size());
    if (plot.capacity() != reference.capacity)
        return QStringLiteral("capacity %1, expected %2").arg(plot.capacity()).arg(reference.capacity);
    for (int index = 0; index < plot.seriesCount(); ++index) {
        const auto &expected = reference.series.at(index);
        const QList<QPointF> actual = plot.points(index);
        const QList<QPointF> wanted(expected.points.begin(), expected.points.end());
        // x and y are compared with plain ==, since QPointF's own comparison is fuzzy and would
        // let small errors through. Unequal sizes skip the loop, so neither list is read past its
        // end.
        bool same = actual.size() == wanted.size();
        for (qsizetype point = 0; same && point < actual.size(); ++point)
            same = actual.at(point).x() == wanted.at(point).x() && actual.at(point).y() == wanted.at(point).y();
        if (!same)
            return QStringLiteral("series %1 holds %2 points [%3], expected %4 [%5]")
                .arg(index).arg(actual.size()).arg(pointsText(actual)).arg(wanted.size()).arg(pointsText(wanted));
        const auto &series = plot.series(index);
        if (series.nextX != expected.nextX)
            return QStringLiteral("series %1 next x %2, expected %3").arg(index).arg(series.nextX).arg(expected.nextX);
        // Counted afresh from the expected points. The plot keeps its count up to date as pairs
        // come and go, and a pair missed on eviction would show here.
        int descents = 0;
        for (qsizetype point = 1; point < wanted.size(); ++point)
            descents += wanted.at(point).x() < wanted.at(point - 1).x() ? 1 : 0;
        if (series.descentCount != descents || series.xOrdered != (descents == 0))
            return QStringLiteral("series %1 descent count %2 (x-ordered %3), expected %4")
                .arg(index).arg(series.descentCount).arg(series.xOrdered).arg(descents);

        // Every block holds the extremes of its stored slots, at a slot that holds them.
        const int slots = plot.capacity() > 0 ? plot.capacity() : series.count;
        for (int block = 0; block < series.blockMinimum.size(); ++block) {
            double minimum = largest;
            double maximum = -largest;
            // The last block may be short: with 300 slots the second one ends at 300, not at 512.
            for (int slot = block * 256; slot < std::min(slots, block * 256 + 256); ++slot) {
                // Slots outside the stored points may hold old data and must not count towards the
                // expected extremes.
                if (!plot.isPhysicalIndexValid(series, slot))
                    continue;
                // Without a limit a slot is split into chunk and offset: slot 5000 is at offset
                // 904 of chunk 1.
                const double y = plot.capacity() > 0 ? series.ring.at(slot).y()
                                                     : series.chunks.at(slot / 4096).at(slot % 4096).y();
                minimum = std::min(minimum, y);
                maximum = std::max(maximum, y);
            }
            const auto slotY = [&](int slot) {
                return plot.capacity() > 0 ? series.ring.at(slot).y() : series.chunks.at(slot / 4096).at(slot % 4096).y();
            };
            // A block without stored points must have index -1. Otherwise the index must name a
            // stored slot that holds the extreme. Which of several equal slots it names is left
            // open here.
            const auto indexHolds = [&](int slot, double value) {
                return value == largest || value == -largest ? slot == -1
                                                             : plot.isPhysicalIndexValid(series, slot) && slotY(slot) == value;
            };
            const int minimumIndex = series.blockMinimumIndex.at(block);
            const bool indicesHold = indexHolds(minimumIndex, minimum) && indexHolds(series.blockMaximumIndex.at(block), maximum);
            if (series.blockMinimum.at(block) != minimum || series.blockMaximum.at(block) != maximum || !indicesHold)
                return QStringLiteral("series %1 block %2 holds %3..%4 (index %5), expected %6..%7")
                    .arg(index).arg(block).arg(series.blockMinimum.at(block)).arg(series.blockMaximum.at(block))
                    .arg(minimumIndex).arg(minimum).arg(maximum);
        }

        // The y range of the whole series and of random logical ranges, against a scan.
        const int count = int(wanted.size());
        // Ranges are half-open, and the whole series comes first. An empty series gets just the
        // range 0 to 0, whose result must be the unchanged start values.
        QList<std::pair<int, int>> ranges{{0, count}};
        for (int trial = 0; trial < 3 && count > 0; ++trial) {
            // first may equal count, which gives an empty range. With 10 points and first = 4,
            // last lies between 4 and 10, so both ends stay within the series.
            const int first = random->below(count + 1);
            ranges.append({first, first + random->below(count - first + 1)});
        }
        for (const auto &[first, last] : ranges) {
            double minimum = largest;
            double maximum = -largest;
            for (int point = first; point < last; ++point) {
                minimum = std::min(minimum, wanted.at(point).y());
                maximum = std::max(maximum, wanted.at(point).y());
            }
            const auto [actualMinimum, actualMaximum] = plot.yRange(index, first, last);
            if (actualMinimum != minimum || actualMaximum != maximum)
                return QStringLiteral("series %1 y range [%2, %3) is %4..%5, expected %6..%7")
                    .arg(index).arg(first).arg(last).arg(actualMinimum).arg(actualMaximum).arg(minimum).arg(maximum);
        }
    }
    return {};
}

} // namespace

void TstRealtimePlotWidget::randomOperationsMatchAPlainReference()
{
    QFETCH(quint32, seed);
    RandomSteps random(seed);
    ProbePlot plot;
    ReferencePlot reference;
    // Covers no limit, the smallest ring, one shorter than a block, exactly one block, one block
    // and a single slot, and two rings with a short last block.
    const int capacities[] = {0, 2, 7, 256, 257, 300, 1000};
    plot.setCapacity(300);
    reference.setCapacity(300);
    plot.addSeries();
    plot.addSeries();
    reference.series.append(ReferencePlot::Series());
    reference.series.append(ReferencePlot::Series());

    for (int step = 0; step < 10000; ++step) {
        // Unlimited storage is kept to a size the checks can scan after every step.
        const bool tooLarge = plot.capacity() == 0 && plot.sampleCount() > 12000;
        // When unlimited storage has grown past 12000 points, the step is forced to 98, which ends
        // in the clear() branch. Otherwise the ranges of kind below act as percentages.
        const int kind = tooLarge ? 98 : random.below(100);
        // With three series this gives -1 to 3, so both ends are out of range. After clearSeries()
        // it gives -1 or 0, and 0 makes both sides create a series again.
        const int index = random.below(reference.series.size() + 2) - 1; // a bad index now and then
        QString operation;
        if (kind < 30) {
            const double y = random.y();
            operation = QStringLiteral("appendSample(%1, %2)").arg(index).arg(y);
            plot.appendSample(index, y);
            // The order of the conditions matters: target() may create the series that the
            // arguments of store() then read. Next x moves on only when the value was accepted.
            if (reference.target(index) && reference.store(index, reference.series[index].nextX, y))
                reference.series[index].nextX += 1.0;
        } else if (kind < 45) {
            const QList<qreal> values = random.values();
            operation = QStringLiteral("appendSamples(%1, %2 values)").arg(index).arg(values.size());
            plot.appendSamples(index, values);
            if (reference.target(index)) {
                // The reference takes the list value by value, so the plot's call for a whole list
                // has to end up the same as single appends.
                for (const qreal y : values) {
                    if (reference.store(index, reference.series[index].nextX, y))
                        reference.series[index].nextX += 1.0;
                }
            }
        } else if (kind < 65) {
            // Mostly rising x, sometimes falling, now and then refused.
            const double base = reference.has(index) ? reference.series.at(index).nextX : 0.0;
            const int shape = random.below(10);
            // One x in ten is NaN, three fall behind the expected position by up to 50, and the
            // rest lie 0, 1 or 2 ahead of it.
            const double x = shape == 0 ? noValue : (shape < 4 ? base - random.uniform(0.0, 50.0) : base + random.below(3));
            const double y = random.y();
            operation = QStringLiteral("appendPoint(%1, %2, %3)").arg(index).arg(x).arg(y);
            plot.appendPoint(index, x, y);
            // Next x follows a point that is not behind it: with 10 expected, x = 12 makes it 13.
            // A point at 9.5 leaves it at 10, although 9.5 + 1 would be more.
            if (reference.target(index) && reference.store(index, x, y) && x >= reference.series[index].nextX)
                reference.series[index].nextX = x + 1.0;
        } else if (kind < 70) {
            QList<QList<qreal>> lists;
            const int listCount = random.below(5);
            for (int list = 0; list < listCount; ++list)
                lists.append(random.values());
            operation = QStringLiteral("appendSamples(%1 lists)").arg(listCount);
            plot.appendSamples(lists);
            // Missing series are added even for lists that are empty or hold refused values alone.
            while (reference.series.size() < lists.size())
                reference.series.append(ReferencePlot::Series());
            for (int list = 0; list < lists.size(); ++list) {
                for (const qreal y : lists.at(list)) {
                    if (reference.store(list, reference.series[list].nextX, y))
                        reference.series[list].nextX += 1.0;
                }
            }
        } else if (kind < 75) {
            const int capacity = capacities[random.below(7)];
            operation = QStringLiteral("setCapacity(%1)").arg(capacity);
            plot.setCapacity(capacity);
            reference.setCapacity(capacity);
        } else if (kind < 79) {
            const QList<qreal> values = random.values();
            operation = QStringLiteral("setSamples(%1, %2 values)").arg(index).arg(values.size());
            plot.setSamples(index, values);
            if (reference.target(index)) {
                reference.series[index].points.clear();
                // Each value takes its position in the list as x, so a refused one leaves a gap.
                // Next x becomes the full length afterwards, whatever was refused or dropped.
                for (qsizetype value = 0; value < values.size(); ++value)
                    reference.store(index, double(value), values.at(value));
                reference.series[index].nextX = double(values.size());
            }
        } else if (kind < 81) {
            operation = QStringLiteral("addSeries()");
            // Six is the limit for this operation, because every step compares all series in full.
            // At the limit the step changes nothing on either side.
            if (reference.series.size() < 6) {
                plot.addSeries();
                reference.series.append(ReferencePlot::Series());
            }
        } else if (kind < 83) {
            operation = QStringLiteral("removeSeries(%1)").arg(index);
            // The index may be a bad one, in which case both sides must leave their series as they
            // are.
            plot.removeSeries(index);
            if (reference.has(index))
                reference.series.removeAt(index);
        } else if (kind < 84) {
            operation = QStringLiteral("clearSeries()");
            plot.clearSeries();
            reference.series.clear();
        } else if (kind < 98) {
            // A long rising ramp through one series: in a full ring every overwrite hits its
            // block's minimum.
            const int length = random.below(1500);
            const double start = random.uniform(-100.0, 100.0);
            QList<qreal> values;
            for (int value = 0; value < length; ++value)
                values.append(start + value * 0.5);
            operation = QStringLiteral("appendSamples(%1, ramp of %2)").arg(index).arg(length);
            plot.appendSamples(index, values);
            if (reference.target(index)) {
                for (const qreal y : values) {
                    if (reference.store(index, reference.series[index].nextX, y))
                        reference.series[index].nextX += 1.0;
                }
            }
        } else {
            operation = QStringLiteral("clear()");
            plot.clear();
            // The series themselves stay. Their points go and their numbering starts again at 0.
            for (ReferencePlot::Series &series : reference.series) {
                series.points.clear();
                series.nextX = 0.0;
            }
        }
        // Comparing after each step means that a failure names the first operation after which the
        // two differ. The check draws its ranges from the same generator, so it belongs to the
        // sequence that the seed repeats.
        const QString problem = compareWithReference(plot, reference, &random);
        if (!problem.isEmpty())
            QFAIL(qPrintable(QStringLiteral("step %1 after %2: %3").arg(step).arg(operation, problem)));
    }
}

TMSL_TEST_MAIN(TstRealtimePlotWidget)
#include "tst_realtime_plot_widget.moc"
