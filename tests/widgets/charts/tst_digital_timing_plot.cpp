/*
 * These Qt Test cases pin down how DigitalTimingPlot turns time-stamped channel levels into lanes,
 * traces, a visible time range and mouse behaviour. Samples enter through append or setRecording,
 * advance moves the present, and the checks read the range, levels, paths or grabbed pixels that
 * result. Three states decide the range: following the present, paused at a fixed time, or showing
 * a recording. Much of the arithmetic rests on a 400 px wide plot, where time t over [0, 10] falls
 * at x = 58 + 28.4 t.
 */
#include "kit/scroll/scroll_bar.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"
#include "widgets/charts/digital_timing_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QJsonObject>
#include <QTest>
#include <QWheelEvent>

#include <random>

using namespace tmsl;
using tmsl::test::doubleClickLeft;
using tmsl::test::sendMouse;

// The data tables keep their cells as variants, so traceShapes_data needs the list of samples
// known to the meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tmsl::TimingSample)
Q_DECLARE_METATYPE(QList<tmsl::TimingSample>)

namespace {

// Both words are bit masks with one bit per channel. A clear bit in known makes that channel's
// level unknown whatever high says, so sample(4, 0, 0) means unknown for all channels, not low.
TimingSample sample(double time, quint32 high, quint32 known)
{
    return TimingSample{time, TimingLevels{high, known}};
}

// The channels share one colour, #0078d4, which is what the pixel check in
// tracesAreDrawnInTheChannelColour looks for.
QJsonArray definitions(int count)
{
    QJsonArray list;
    for (int n = 0; n < count; ++n)
        list.append(QJsonObject{{"name", QStringLiteral("CH%1").arg(n)}, {"color", "#0078d4"}});
    return list;
}

quint32 allBits(int count)
{
    // Shifting a 32-bit value by 32 is undefined, so 32 or more channels take the full mask
    // directly. For 3 channels the result is 8 − 1 = 0b111, and for 0 it is 0.
    return count >= 32 ? 0xffffffffu : (quint32(1) << count) - 1;
}

// A plot whose area is (58, 18, W − 116, H − 60) with the label column at its narrowest.
struct Plot {
    DigitalTimingPlot plot;
    int viewChanges = 0;

    // The size is set before the channels because a hidden widget gets no resize event; the lane
    // and scroll bar checks read the layout straight after construction. The callback captures
    // this, so a Plot must stay where it was built.
    Plot(int width, int height, int channelCount = 3)
    {
        plot.resize(width, height);
        plot.viewChanged = [this] { ++viewChanges; };
        plot.setChannels(definitions(channelCount), allBits(channelCount), false);
    }
    // The pixel depends on the range shown at the moment of the call, so it has to be taken after
    // advance or setRecording and again whenever the range moves.
    QPointF pixelOf(double time, double y = 100.0) const { return {plot.toPixelX(time, plot.plotArea()), y}; }
};

// An angle of 120 is one notch of an ordinary wheel; a negative angle scrolls down. The event is
// delivered synchronously, so its accepted flag already holds the widget's answer on return.
bool wheel(QWidget *widget, const QPointF &position, int angle)
{
    QWheelEvent event(position, widget->mapToGlobal(position), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// "M x y" / "L x y" per element, rounded to a tenth of a pixel.
QStringList pathText(const QPainterPath &path)
{
    QStringList out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Rounding removes floating-point noise so that paths can be compared as text: 58 + 28.4 ×
        // 2 prints as 114.8. Anything that is not a move is written as L, which fits paths made of
        // straight lines.
        out << QStringLiteral("%1 %2 %3")
                   .arg(e.isMoveTo() ? "M" : "L")
                   .arg(std::round(e.x * 10.0) / 10.0)
                   .arg(std::round(e.y * 10.0) / 10.0);
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// its namesake, which then runs once per row and reads the row with QFETCH; the names in addColumn
// and QFETCH must match.
class TstDigitalTimingPlot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. A fixed family and pixel size keep text measurement from
    // following the desktop's default font.
    void initTestCase()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
    // Runs before each test and each data row. themeColours switches the shared theme manager to
    // dark and does not switch it back, while the image tests after it expect light colours.
    void init() { LumoraQt::test::resetKit(); }

    void constructionStartsFollowingTheFirstWindow()
    {
        DigitalTimingPlot plot;
        QVERIFY(plot.areValueTagsVisible());
        QVERIFY(!plot.isCrosshairVisible());
        QVERIFY(!plot.autoYRange());
        QVERIFY(plot.channelScroll->isHidden());
        QCOMPARE(plot.channelScroll->accessibleName(), QStringLiteral("通道滚动"));
        QCOMPARE(plot.channelScroll->maximum(), 0);
        QVERIFY(plot.channels.isEmpty());
        QVERIFY(plot.samples.empty());
        QVERIFY(!plot.recording);
        QVERIFY(!plot.paused);
        QCOMPARE(plot.presentTime, 0.0);
        QCOMPARE(plot.windowLength, 10);
        QCOMPARE(plot.labelWidth, 58);
        QVERIFY(!plot.settingRange);
        // With the present at 0 the window cannot end at the present without starting before 0, so
        // the range is [0, 10] and not [−10, 0].
        QCOMPARE(plot.xMinimum(), 0.0);
        QCOMPARE(plot.xMaximum(), 10.0);
        QCOMPARE(plot.shownMin, 0.0);
        QCOMPARE(plot.shownMax, 10.0);
        QCOMPARE(plot.visibleLaneCount(), 0);
    }

    void lanesFitTheHeightAndScrollTheRest_data()
    {
        QTest::addColumn<int>("plotHeight");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<double>("laneHeight");
        QTest::addColumn<int>("scrollMaximum");
        QTest::addColumn<bool>("barShown");
        // The rows follow from a smallest lane height of 16 px: 160 / 16 = 10 lanes fit, so 12
        // channels leave 12 − 10 = 2 scroll steps, and 31 px holds one lane with 2 steps. The
        // lanes shown then share the full height, so 3 channels in 160 px get 53.3 px each.
        QTest::newRow("31 px holds one lane") << 31 << 3 << 1 << 31.0 << 2 << true;
        QTest::newRow("160 px, 12 channels") << 160 << 12 << 10 << 16.0 << 2 << true;
        QTest::newRow("160 px, 3 channels") << 160 << 3 << 3 << 160.0 / 3.0 << 0 << false;
        QTest::newRow("no channels") << 160 << 0 << 0 << 160.0 << 0 << false;
    }

    void lanesFitTheHeightAndScrollTheRest()
    {
        QFETCH(int, plotHeight);
        QFETCH(int, channels);
        QFETCH(int, lanes);
        QFETCH(double, laneHeight);
        QFETCH(int, scrollMaximum);
        QFETCH(bool, barShown);
        // The area is 60 px lower than the widget, 18 above and 42 below, hence the addition to
        // get the height a row asks for.
        Plot p(400, plotHeight + 60, channels);
        QCOMPARE(p.plot.visibleLaneCount(), lanes);
        const QRectF area = p.plot.plotArea();
        QCOMPARE(area, QRectF(58, 18, 284, plotHeight));
        // laneRect does not limit its index to the lanes shown: in the 31 px row lane 1 starts at
        // 18 + 31 = 49, the bottom edge of the area. Without channels the height is divided by
        // one, not by zero.
        QCOMPARE(p.plot.laneRect(area, 1), QRectF(58, 18 + laneHeight, 284, laneHeight));
        QCOMPARE(p.plot.channelScroll->minimum(), 0);
        QCOMPARE(p.plot.channelScroll->maximum(), scrollMaximum);
        // The page step stays at least 1 even when no lane is shown.
        QCOMPARE(p.plot.channelScroll->pageStep(), std::max(lanes, 1));
        QCOMPARE(!p.plot.channelScroll->isHidden(), barShown);
        QCOMPARE(p.plot.channelScroll->geometry(), QRect(386, 18, 12, plotHeight));
    }

    void resizingRefitsTheScrollBar()
    {
        Plot p(400, 220, 12);
        QVERIFY(!p.plot.channelScroll->isHidden());
        // A hidden widget gets its resize event only when shown.
        p.plot.show();
        // 60 + 12 × 16 = 252 px is exactly enough for twelve lanes of the smallest height, so
        // nothing is left to scroll. The bar keeps its place 14 px from the right edge: 500 − 14 =
        // 486.
        p.plot.resize(500, 60 + 12 * 16);
        QCOMPARE(p.plot.visibleLaneCount(), 12);
        QVERIFY(p.plot.channelScroll->isHidden());
        QCOMPARE(p.plot.channelScroll->geometry(), QRect(486, 18, 12, 12 * 16));
    }

    void labelColumnFollowsMeasuredNames_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("measure");
        QTest::addColumn<bool>("limited");
        QTest::newRow("measured") << 1000 << true << false;
        QTest::newRow("measured, limited to 30 %") << 300 << true << true;
        QTest::newRow("not measured") << 1000 << false << false;
    }

    void labelColumnFollowsMeasuredNames()
    {
        QFETCH(int, width);
        QFETCH(bool, measure);
        QFETCH(bool, limited);
        DigitalTimingPlot plot;
        plot.resize(width, 300);
        const QString name = QStringLiteral("Spindle enable feedback");
        QJsonArray list{QJsonObject{{"name", "A"}, {"color", "#ff0000"}}, QJsonObject{{"name", name}, {"color", "#00ff00"}}};
        plot.setChannels(list, 0b11, measure);
        // A measured column is the widest name plus 20 px; without measuring it keeps the
        // narrowest width of 58, however long the names are.
        const int expected = measure ? QFontMetrics(plot.font()).horizontalAdvance(name) + 20 : 58;
        // Proves that the name is long enough for the limited row to mean something: 30 % of 300
        // px is 90, which a name column of over 100 px must exceed.
        QVERIFY(expected > 100 || !measure);
        QCOMPARE(plot.labelWidth, expected);
        // The limit applies to the area and not to labelWidth, which still holds the full measured
        // width. At 300 px the area starts at 90 and is 300 − 58 − 90 = 152 px wide.
        const double left = limited ? 0.3 * width : expected;
        QCOMPARE(plot.plotArea(), QRectF(left, 18, width - 58 - left, 240));
    }

    void channelsComeFromTheMaskedDefinitions()
    {
        DigitalTimingPlot plot;
        QJsonArray list = definitions(40);
        // A number as a name and an unreadable colour check that a faulty definition still gives a
        // channel: the name becomes text and the colour stays invalid.
        list[1] = QJsonObject{{"name", 7}, {"color", "no colour"}};
        // Mask 0b1010 picks definitions 1 and 3. The channel list is packed to two entries, but
        // each keeps the bit of its definition, so position 1 in the list has mask 0b1000.
        plot.setChannels(list, 0b1010, false);
        QCOMPARE(plot.channels.size(), 2);
        QCOMPARE(plot.channels.at(0).mask, 0b10u);
        QCOMPARE(plot.channels.at(0).name, QStringLiteral("7"));
        QVERIFY(!plot.channels.at(0).color.isValid());
        QCOMPARE(plot.channels.at(1).mask, 0b1000u);
        QCOMPARE(plot.channels.at(1).color, QColor("#0078d4"));
        // A full mask over 40 definitions shows the 32 that have a bit.
        plot.setChannels(list, 0xffffffffu, false);
        QCOMPARE(plot.channels.size(), 32);
        QCOMPARE(plot.channels.last().mask, 0x80000000u);
    }

    void tickStepIsOneTwoOrFiveTimesAPowerOfTen_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        // The decimals are those needed to write the step: 0.005 needs 3, 0.5 needs 1, 500 needs
        // none. In the 50 px row the step is the 1 s span halved.
        QTest::newRow("720 px over 10 s") << 10.0 << 720.0 << 1.0 << 0;
        QTest::newRow("300 px over 0.02 s") << 0.02 << 300.0 << 0.005 << 3;
        QTest::newRow("600 px over 3600 s") << 3600.0 << 600.0 << 500.0 << 0;
        QTest::newRow("narrow plot counts as two ticks") << 1.0 << 50.0 << 0.5 << 1;
        // A span of 0 must not lead to a step of 0. The result is a tenth of the one for 0.2 s at
        // the same width, which is the step for a span of 0.02 s, the smallest view used in these
        // tests.
        QTest::newRow("span below the smallest") << 0.0 << 720.0 << 0.002 << 3;
        QTest::newRow("20 ms over 720 px") << 0.2 << 720.0 << 0.02 << 2;
    }

    void tickStepIsOneTwoOrFiveTimesAPowerOfTen()
    {
        QFETCH(double, span);
        QFETCH(double, width);
        QFETCH(double, step);
        QFETCH(int, decimals);
        const TimingTickStep tick = timingTickStep(span, width);
        QCOMPARE(tick.step, step);
        QCOMPARE(tick.decimals, decimals);
    }

    void followingShowsTheLastWindow_data()
    {
        QTest::addColumn<double>("present");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // The lower end is the present less the window, but not below 0, and the upper end is one
        // window later: at 3 s this gives [0, 10], at 25 s [15, 25].
        QTest::newRow("early in the run") << 3.0 << 0.0 << 10.0;
        QTest::newRow("after the window") << 25.0 << 15.0 << 25.0;
        QTest::newRow("after an hour") << 4000.0 << 3990.0 << 4000.0;
    }

    void followingShowsTheLastWindow()
    {
        QFETCH(double, present);
        QFETCH(double, lo);
        QFETCH(double, hi);
        Plot p(400, 300);
        p.plot.advance(present);
        QCOMPARE(p.plot.xMinimum(), lo);
        QCOMPARE(p.plot.xMaximum(), hi);
        // shownMin and shownMax mirror the range the plot itself set last. They let it tell its
        // own range from one set by a pan when rangeChanged arrives.
        QCOMPARE(p.plot.shownMin, lo);
        QCOMPARE(p.plot.shownMax, hi);
        // One notification covers construction and advance together, also in the first row, where
        // the range stays at [0, 10].
        QCOMPARE(p.viewChanges, 1);
        QVERIFY(!p.plot.paused);
    }

    void aFollowingWindowIsNeverBelowTheSmallestSpan()
    {
        Plot p(400, 300);
        // A window of 0 would give an empty range and a division by zero in the time scale. The
        // span is raised to 0.02 s with the end held at the present: 5 − 0.02 = 4.98.
        p.plot.windowLength = 0;
        p.plot.advance(5.0);
        QCOMPARE(p.plot.xMinimum(), 4.98);
        QCOMPARE(p.plot.xMaximum(), 5.0);
        // The range the kit shows is the one the plot set, so a later signal changes nothing.
        Q_EMIT p.plot.rangeChanged();
        QVERIFY(!p.plot.paused);
    }

    void aPanWhileLiveIsPushedBackBeforeThePause()
    {
        Plot p(400, 300);
        p.plot.advance(100.0);
        p.plot.setFollowing(false);
        QVERIFY(p.plot.paused);
        QCOMPARE(p.plot.pauseTime, 100.0);
        // The requested view ends 5 s after the pause time. It is shifted, not cut, so it keeps
        // its 10 s and ends at the pause: [90, 100].
        p.plot.setXRange(95.0, 105.0);
        QCOMPARE(p.plot.xMinimum(), 90.0);
        QCOMPARE(p.plot.xMaximum(), 100.0);
        // The view stays while the present moves on; pausing again keeps the first pause time.
        p.plot.advance(130.0);
        p.plot.setFollowing(false);
        QCOMPARE(p.plot.pauseTime, 100.0);
        QCOMPARE(p.plot.xMinimum(), 90.0);
        // A pan before the history start comes back to it.
        p.plot.setXRange(-50.0, -40.0);
        QCOMPARE(p.plot.xMinimum(), 0.0);
        QCOMPARE(p.plot.xMaximum(), 10.0);
        // Following starts again from the current present, 130, and not from the pause time, so
        // the window jumps to [120, 130].
        p.plot.setFollowing(true);
        QVERIFY(!p.plot.paused);
        QCOMPARE(p.plot.xMinimum(), 120.0);
        QCOMPARE(p.plot.xMaximum(), 130.0);
    }

    void aPanWhileFollowingPausesTheView()
    {
        Plot p(400, 300);
        p.plot.advance(50.0);
        // A range that differs from the one the plot set is taken as a pan and pauses at the
        // present, 50. Both ends lie inside the history, so the view is kept as asked, with its
        // span of 6 s instead of the window's 10.
        p.plot.setXRange(42.0, 48.0);
        QVERIFY(p.plot.paused);
        QCOMPARE(p.plot.pauseTime, 50.0);
        QCOMPARE(p.plot.xMinimum(), 42.0);
        QCOMPARE(p.plot.xMaximum(), 48.0);
        // Setting the range the plot already shows changes nothing.
        p.plot.setFollowing(true);
        // Read after setFollowing, which may itself notify, so that only the bare signal below is
        // measured.
        const int changes = p.viewChanges;
        Q_EMIT p.plot.rangeChanged();
        QVERIFY(!p.plot.paused);
        QCOMPARE(p.viewChanges, changes);
    }

    void aRecordingOpensAtItsStart_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<int>("window");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // The view runs from the first sample to the earlier of the last sample and one window
        // later. The smallest span of 0.02 s goes before the end of the data, which is why a
        // single sample at 3 gives [3, 3.02].
        QTest::newRow("shorter than the window") << QList<double>{2.0, 4.0, 7.0} << 10 << 2.0 << 7.0;
        QTest::newRow("longer than the window") << QList<double>{2.0, 4.0, 7.0} << 2 << 2.0 << 4.0;
        QTest::newRow("one sample") << QList<double>{3.0} << 10 << 3.0 << 3.02;
        QTest::newRow("no window") << QList<double>{2.0, 7.0} << 0 << 2.0 << 2.02;
    }

    void aRecordingOpensAtItsStart()
    {
        QFETCH(QList<double>, times);
        QFETCH(int, window);
        QFETCH(double, lo);
        QFETCH(double, hi);
        Plot p(400, 300);
        p.plot.advance(100.0);
        p.plot.windowLength = window;
        // Leaves a cursor and a scroll offset behind for setRecording to clear. placeCursor takes
        // a pixel, not a time, so 200 is the middle of the area.
        p.plot.placeCursor(200.0);
        // Three channels fit in 240 px, so the maximum is 0 and a value of 3 would be clamped to
        // it. Widening the range first makes the later check for 0 meaningful.
        p.plot.channelScroll->setRange(0, 5);
        p.plot.channelScroll->setValue(3);
        TimingRecording recording;
        recording.channels = QStringList{"A", "B"};
        quint32 high = 0;
        for (double time : times)
            recording.samples.push_back(sample(time, high ^= 1u, 3u));
        p.plot.setRecording(recording);
        QVERIFY(!p.plot.cursorVisible);
        QCOMPARE(p.plot.channelScroll->value(), 0);
        QCOMPARE(p.plot.xMinimum(), lo);
        QCOMPARE(p.plot.xMaximum(), hi);
        // The present moving on leaves a recording alone.
        p.plot.advance(200.0);
        QCOMPARE(p.plot.xMinimum(), lo);
    }

    void aRecordingKeepsTheViewInside()
    {
        Plot p(400, 300);
        TimingRecording recording;
        recording.channels = QStringList{"A"};
        recording.samples = {sample(2.0, 1, 1), sample(7.0, 0, 1)};
        p.plot.windowLength = 2;
        p.plot.setRecording(recording);
        p.viewChanges = 0;
        // The recording covers [2, 7]. A view of 4 s starting at 0 is shifted to [2, 6], while the
        // next one, 10 s long, cannot fit and becomes the whole recording.
        p.plot.setXRange(0.0, 4.0);
        QCOMPARE(p.plot.xMinimum(), 2.0);
        QCOMPARE(p.plot.xMaximum(), 6.0);
        p.plot.setXRange(6.0, 16.0);
        QCOMPARE(p.plot.xMinimum(), 2.0);
        QCOMPARE(p.plot.xMaximum(), 7.0);
        p.plot.setXRange(3.0, 3.001);
        QCOMPARE(p.plot.xMinimum(), 3.0);
        QCOMPARE(p.plot.xMaximum(), 3.02);
        // Three requests give three notifications, although each was corrected by the plot: the
        // correction does not count as a further change.
        QCOMPARE(p.viewChanges, 3);
        // A recording has no present to stop, so moving its view does not set the paused state.
        QVERIFY(!p.plot.paused);
        // Leaving the recording follows the present again.
        p.plot.presentTime = 30.0;
        // presentTime was set directly, without advance, so the range can only change through
        // leaving the recording: 30 less the window of 2 gives [28, 30].
        p.plot.setRecording(std::nullopt);
        QVERIFY(!p.plot.recording);
        QCOMPARE(p.plot.xMinimum(), 28.0);
        QCOMPARE(p.plot.xMaximum(), 30.0);
    }

    void theStoreKeepsLevelChangesOnly()
    {
        DigitalTimingPlot plot;
        // append returns whether the sample was stored. A sample whose two masks equal those of
        // the newest one is refused, so a level holds until the next stored sample.
        QVERIFY(plot.append(sample(1.0, 1, 1)));
        QVERIFY(!plot.append(sample(2.0, 1, 1)));
        // Only known differs here, which counts as a change just as a new level does.
        QVERIFY(plot.append(sample(2.0, 1, 3)));
        QVERIFY(!plot.append(sample(3.0, 1, 3)));
        QVERIFY(plot.append(sample(3.0, 0, 0)));
        QCOMPARE(plot.samples.size(), std::size_t(3));
        QCOMPARE(plot.samples.back().time, 3.0);
    }

    void theStoreHoldsTenThousandSamples()
    {
        DigitalTimingPlot plot;
        // Bit 0 alternates so that each sample differs from the one before; equal levels would be
        // refused and the store would not fill.
        for (int i = 0; i < kTimingStoreLimit; ++i)
            QVERIFY(plot.append(sample(i, quint32(i & 1), 1)));
        QCOMPARE(plot.samples.size(), std::size_t(kTimingStoreLimit));
        QCOMPARE(plot.samples.front().time, 0.0);
        // Its known mask of 0 differs from the last sample whatever that one's level was, so it is
        // stored and pushes out the oldest, the one at time 0.
        QVERIFY(plot.append(sample(kTimingStoreLimit, 0, 0)));
        QCOMPARE(plot.samples.size(), std::size_t(kTimingStoreLimit));
        QCOMPARE(plot.samples.front().time, 1.0);
        QCOMPARE(plot.samples.back().time, double(kTimingStoreLimit));
    }

    void advanceKeepsOneSampleBeforeTheHour_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<double>("oldest");
        // At a present of 5000 s the hour begins at 5000 − 3600 = 1400. The newest sample at or
        // before that cut stays, since it gives the level at the start of the history; older ones
        // go. So 1399.5 survives when nothing lies at 1400, and 20 survives when nothing is later.
        QTest::newRow("a sample at the cut") << QList<double>{0.0, 1000.0, 1399.0, 1400.0, 1401.0, 4000.0} << 1400.0;
        QTest::newRow("none at the cut") << QList<double>{0.0, 1000.0, 1399.5, 1401.0} << 1399.5;
        QTest::newRow("all after the cut") << QList<double>{1500.0, 1600.0} << 1500.0;
        QTest::newRow("all before the cut") << QList<double>{10.0, 20.0} << 20.0;
    }

    void advanceKeepsOneSampleBeforeTheHour()
    {
        QFETCH(QList<double>, times);
        QFETCH(double, oldest);
        DigitalTimingPlot plot;
        // The level is flipped for each sample because append refuses repeats.
        quint32 high = 0;
        for (double time : times)
            QVERIFY(plot.append(sample(time, high ^= 1u, 1)));
        plot.advance(5000.0);
        QCOMPARE(plot.samples.front().time, oldest);
        QCOMPARE(plot.historyStart(), 1400.0);
    }

    void displayedLevelsFollowTheCursorOrThePresent()
    {
        Plot p(400, 300);
        p.plot.append(sample(1.0, 0b01, 0b11));
        p.plot.append(sample(5.0, 0b10, 0b11));
        p.plot.advance(8.0);
        // Without a cursor the levels are those at the present, 8 s, given by the sample at 5 s.
        QCOMPARE(p.plot.displayedLevels(), (TimingLevels{0b10, 0b11}));
        // Placing a cursor pauses the plot, so the time under it stays still. At 3 s the sample at
        // 1 s still holds.
        p.plot.placeCursor(p.pixelOf(3.0).x());
        QVERIFY(p.plot.paused);
        QCOMPARE(p.plot.pauseTime, 8.0);
        QCOMPARE(p.plot.displayedLevels(), (TimingLevels{0b01, 0b11}));
        // Before the first sample nothing is known, so both masks are 0.
        p.plot.placeCursor(p.pixelOf(0.5).x());
        QCOMPARE(p.plot.displayedLevels(), TimingLevels{});
        // After the data end every lane is unknown.
        p.plot.placeCursor(p.pixelOf(9.0).x());
        QCOMPARE(p.plot.displayedLevels(), TimingLevels{});
    }

    void displayedLevelsOfARecording()
    {
        Plot p(400, 300);
        TimingRecording recording;
        recording.channels = QStringList{"A"};
        recording.samples = {sample(2.0, 1, 1), sample(4.0, 0, 1), sample(7.0, 0, 0)};
        p.plot.setRecording(recording);
        // Without a cursor the levels at the end of the view; [2, 7] ends on the last sample.
        QCOMPARE(p.plot.displayedLevels(), (TimingLevels{0, 0}));
        p.plot.placeCursor(p.pixelOf(3.0).x());
        QVERIFY(!p.plot.paused);
        QCOMPARE(p.plot.displayedLevels(), (TimingLevels{1, 1}));
        p.plot.placeCursor(p.pixelOf(5.0).x());
        QCOMPARE(p.plot.displayedLevels(), (TimingLevels{0, 1}));
    }

    // Channel 0 over [0, 10] on a 284 px area from x 58: time t sits at 58 + 28.4 t; in the lane
    // (58, 18, 284, 40) high is y 28 and low y 48.
    void traceShapes_data()
    {
        QTest::addColumn<QList<TimingSample>>("store");
        QTest::addColumn<double>("present");
        QTest::addColumn<QStringList>("path");
        // A gap starts a new subpath: 2 s lies at 114.8, 4 s at 171.6 and 6 s at 228.4, and no
        // vertical edge joins the high part to the low one.
        QTest::newRow("high, unknown, low leaves a gap")
            << QList<TimingSample>{sample(2, 1, 1), sample(4, 0, 0), sample(6, 0, 1)} << 10.0
            << QStringList{"M 114.8 28", "L 171.6 28", "M 228.4 48", "L 342 48"};
        QTest::newRow("high to low is a vertical edge")
            << QList<TimingSample>{sample(2, 1, 1), sample(5, 0, 1)} << 10.0
            << QStringList{"M 114.8 28", "L 200 28", "L 200 48", "L 342 48"};
        // At a present of 15 s the view is [5, 15], so the sample at 1 s lies outside it but still
        // sets the level at the left edge.
        QTest::newRow("a level from before the view starts at the left edge")
            << QList<TimingSample>{sample(1, 1, 1)} << 15.0 << QStringList{"M 58 28", "L 342 28"};
        // The second and third samples flip bit 1 only. Asked for mask 1, the path must stay one
        // line without extra points.
        QTest::newRow("another channel's change adds nothing")
            << QList<TimingSample>{sample(0, 1, 3), sample(3, 3, 3), sample(6, 1, 1)} << 10.0
            << QStringList{"M 58 28", "L 342 28"};
        // The view reaches to 10 s, but the line stops at the present: 58 + 28.4 × 5 = 200.
        QTest::newRow("ends at the present") << QList<TimingSample>{sample(0, 0, 1)} << 5.0
                                             << QStringList{"M 58 48", "L 200 48"};
        QTest::newRow("unknown throughout") << QList<TimingSample>{sample(0, 0, 2), sample(4, 2, 2)} << 10.0
                                            << QStringList{};
        QTest::newRow("empty store") << QList<TimingSample>{} << 10.0 << QStringList{};
    }

    void traceShapes()
    {
        QFETCH(QList<TimingSample>, store);
        QFETCH(double, present);
        QFETCH(QStringList, path);
        Plot p(400, 300);
        for (const TimingSample &s : store)
            p.plot.append(s);
        p.plot.advance(present);
        // The lane is passed in and need not be one the plot shows. High and low lie a quarter of
        // the lane height from its top and bottom: in 40 px from y 18, at 28 and 48.
        QCOMPARE(pathText(p.plot.tracePath(p.plot.plotArea(), QRectF(58, 18, 284, 40), 1u)), path);
    }

    // The one pass over the view against the plain way: each lane's tracePath, every line element
    // grown by half the pen and cut to the lane.
    void traceStrokesMatchEachLanesPath_data()
    {
        QTest::addColumn<double>("viewStart");
        QTest::addColumn<double>("viewEnd");
        QTest::addColumn<int>("sameTimeEvery");
        QTest::addColumn<bool>("twoBitsAtOnce");
        // Rows with both ends at 0 stand for the whole store, since the test sets a view of its
        // own unless the end is greater than the start.
        QTest::newRow("whole store") << 0.0 << 0.0 << 0 << false;
        QTest::newRow("a view inside the store") << 1234.5 << 1300.25 << 0 << false;
        QTest::newRow("several changes at one time") << 0.0 << 0.0 << 3 << false;
        QTest::newRow("a view before the store") << -50.0 << -10.0 << 0 << false;
        // The two-channel lane sees both of its bits change in one sample.
        QTest::newRow("two bits a sample") << 0.0 << 0.0 << 0 << true;
    }

    void traceStrokesMatchEachLanesPath()
    {
        QFETCH(double, viewStart);
        QFETCH(double, viewEnd);
        QFETCH(int, sameTimeEvery);
        QFETCH(bool, twoBitsAtOnce);
        DigitalTimingPlot plot;
        plot.resize(1200, 600);
        plot.setChannels(definitions(8), allBits(8), false);
        // The fixed seed gives the same sequence on each run, so a mismatch can be repeated.
        std::mt19937 engine(5u);
        std::uniform_int_distribution<int> bit(0, 7);
        TimingLevels levels{0, 0xffu};
        for (int index = 0; index < 3000; ++index) {
            // Mostly level changes, some channels unknown for a while.
            const int changed = bit(engine);
            // The second bit is the next channel, with 7 wrapping to 0. Changed bits 0 and 1
            // together exercise the lane with mask 3.
            const quint32 bits = (quint32(1) << changed) | (twoBitsAtOnce ? quint32(1) << ((changed + 1) % 8) : 0u);
            if (index % 5 == 0)
                levels.known ^= bits;
            else
                levels.high ^= bits;
            // The integer division gives groups of equal times: with 3, samples 0 to 2 fall at 0
            // and samples 3 to 5 at 1. Otherwise they are 0.7 s apart.
            const double time = sameTimeEvery ? double(index / sameTimeEvery) : index * 0.7;
            plot.samples.push_back(TimingSample{time, levels});
        }
        // One second past the last sample gives the last level a length to draw. The latest time
        // is about 2100 s, below an hour, so advance drops no sample from the front.
        plot.advance(plot.samples.back().time + 1.0);
        if (viewEnd > viewStart)
            plot.setTimeRange(viewStart, viewEnd);
        else
            plot.setTimeRange(0.0, plot.samples.back().time + 1.0);
        const QRectF area = plot.plotArea();
        QList<QRectF> lanes;
        // One mask of two channels: its level is known when either is and high when either is.
        const QList<quint32> masks{1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 3u};
        for (int lane = 0; lane < masks.size(); ++lane)
            lanes.append(QRectF(area.left(), area.top() + lane * 20.0, area.width(), 20.0));
        const QList<QList<QRectF>> strokes = plot.traceStrokes(area, lanes, masks);
        QCOMPARE(strokes.size(), masks.size());
        qsizetype total = 0;
        for (int lane = 0; lane < masks.size(); ++lane) {
            const QPainterPath path = plot.tracePath(area, lanes.at(lane), masks.at(lane));
            QList<QRectF> expected;
            // Holds the end of the last element, moves included, so that a line after a gap starts
            // at its own move and no stroke spans the gap.
            QPointF previous;
            for (int i = 0; i < path.elementCount(); ++i) {
                const QPainterPath::Element element = path.elementAt(i);
                const QPointF point(element.x, element.y);
                if (element.isLineTo()) {
                    // Growing by 0.8 on each side stands for a pen 1.6 px wide and gives a
                    // horizontal or vertical line, which has no area of its own, a rectangle that
                    // can be cut to the lane.
                    const QRectF stroke = QRectF(QPointF(std::min(previous.x(), point.x()) - 0.8,
                                                         std::min(previous.y(), point.y()) - 0.8),
                                                 QPointF(std::max(previous.x(), point.x()) + 0.8,
                                                         std::max(previous.y(), point.y()) + 0.8))
                                              .intersected(lanes.at(lane));
                    if (!stroke.isEmpty())
                        expected.append(stroke);
                }
                previous = point;
            }
            // Compares number and order as well as shape: the strokes of a lane must come in the
            // order of its path.
            QCOMPARE(strokes.at(lane), expected);
            total += expected.size();
        }
        // Two empty lists would also match, so the views over the data must yield a good number of
        // strokes, and the view before the store none.
        if (viewStart >= 0.0)
            QVERIFY(total > 100);
        else
            QCOMPARE(total, 0);
    }

    void aPausedTraceEndsAtThePause()
    {
        Plot p(400, 300);
        p.plot.append(sample(0, 1, 1));
        p.plot.advance(5.0);
        p.plot.setFollowing(false);
        // The present moves on to 8 s, but the line must still end at x 200, which is 5 s, the
        // time of the pause.
        p.plot.advance(8.0);
        QCOMPARE(pathText(p.plot.tracePath(p.plot.plotArea(), QRectF(58, 18, 284, 40), 1u)),
                 (QStringList{"M 58 28", "L 200 28"}));
    }

    void wheelBesideThePlotScrollsTheLanes_data()
    {
        QTest::addColumn<QPointF>("position");
        // The area covers x 58 to 342, so 20 lies left of it and 360 right of it.
        QTest::newRow("label column") << QPointF(20, 60);
        QTest::newRow("value column") << QPointF(360, 60);
    }

    void wheelBesideThePlotScrollsTheLanes()
    {
        QFETCH(QPointF, position);
        Plot p(400, 220, 12);
        p.plot.advance(20.0);
        QVERIFY(wheel(&p.plot, position, -120));
        QCOMPARE(p.plot.channelScroll->value(), 1);
        QVERIFY(wheel(&p.plot, position, -120));
        // The third notch meets the end of the scroll range, 12 − 10 = 2. The event is still
        // accepted, and the value stays at 2.
        QVERIFY(wheel(&p.plot, position, -120));
        QCOMPARE(p.plot.channelScroll->value(), 2);
        QVERIFY(wheel(&p.plot, position, 120));
        QCOMPARE(p.plot.channelScroll->value(), 1);
        QVERIFY(!p.plot.paused);
        QCOMPARE(p.plot.xMinimum(), 10.0);
        QCOMPARE(p.plot.xMaximum(), 20.0);
    }

    void wheelOverThePlotZoomsAndPauses()
    {
        Plot p(400, 220, 12);
        p.plot.advance(20.0);
        QVERIFY(wheel(&p.plot, QPointF(200, 60), 120));
        QCOMPARE(p.plot.channelScroll->value(), 0);
        QVERIFY(p.plot.paused);
        QCOMPARE(p.plot.pauseTime, 20.0);
        // The 10 s span must shrink clearly. The end may not pass 20, the time at which the zoom
        // paused the plot.
        QVERIFY(p.plot.xMaximum() - p.plot.xMinimum() < 9.0);
        QVERIFY(p.plot.xMaximum() <= 20.0);
    }

    void aRightPressNeitherZoomsNorPlacesTheCursor()
    {
        Plot p(400, 300);
        p.plot.advance(20.0);
        // Both points lie inside the area and are 100 px apart, so this is a full drag and not
        // only a click.
        QVERIFY(sendMouse(&p.plot, QEvent::MouseButtonPress, {150, 100}, Qt::RightButton, Qt::RightButton));
        sendMouse(&p.plot, QEvent::MouseMove, {250, 150}, Qt::NoButton, Qt::RightButton);
        sendMouse(&p.plot, QEvent::MouseButtonRelease, {250, 150}, Qt::RightButton, Qt::NoButton);
        QVERIFY(!p.plot.cursorVisible);
        QVERIFY(!p.plot.paused);
        QCOMPARE(p.plot.xMinimum(), 10.0);
        QCOMPARE(p.plot.xMaximum(), 20.0);
    }

    void theContextMenuGoesToTheParent()
    {
        Plot p(400, 300);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(150, 100), p.plot.mapToGlobal(QPoint(150, 100)));
        QApplication::sendEvent(&p.plot, &event);
        // Qt hands an ignored context menu event on to the parent widget. The plot has no parent
        // here, so the flag is what shows it.
        QVERIFY(!event.isAccepted());
    }

    void aDoubleClickFollowsAgain()
    {
        Plot p(400, 300);
        p.plot.advance(20.0);
        p.plot.setXRange(5.0, 9.0);
        p.plot.placeCursor(150.0);
        QVERIFY(p.plot.paused);
        QVERIFY(p.plot.cursorVisible);
        const int changes = p.viewChanges;
        // The present moves while the plot is paused, so the double click has to return to [20,
        // 30] and not to the window at the pause.
        p.plot.advance(30.0);
        doubleClickLeft(&p.plot, QPointF(150, 100));
        QVERIFY(!p.plot.paused);
        QVERIFY(!p.plot.cursorVisible);
        QVERIFY(p.viewChanges > changes);
        QCOMPARE(p.plot.xMinimum(), 20.0);
        QCOMPARE(p.plot.xMaximum(), 30.0);
    }

    void themeColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("band");
        QTest::newRow("light") << false << QColor(255, 255, 255) << QColor(248, 250, 252) << QColor(241, 245, 250);
        QTest::newRow("dark") << true << QColor(32, 32, 32) << QColor(22, 22, 22) << QColor(29, 29, 29);
    }

    // 12 channels in 160 px: ten lanes of 16 px; with the scroll value 1 the bands lie on screen
    // lanes 0, 2 and 4 (channel positions 1, 3, 5).
    void themeColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QFETCH(QColor, fill);
        QFETCH(QColor, band);
        // The theme is set before the plot is built and drawn.
        if (dark)
            LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        Plot p(400, 220, 12);
        p.plot.channelScroll->setValue(1);
        const QImage image = p.plot.grab().toImage();
        // The area ends at y 178, so this pixel lies below the label column and shows the plain
        // background.
        QCOMPARE(image.pixelColor(30, 205).rgb(), background.rgb());
        for (int lane = 0; lane < 6; ++lane) {
            // The bands belong to channel positions and scroll with them, so with an offset of 1
            // the even screen lanes are the banded ones. The store is empty, so no trace covers
            // the sampled points.
            const QColor expected = lane % 2 == 0 ? band : fill;
            QCOMPARE(image.pixelColor(100, 18 + 16 * lane + 8).rgb(), expected.rgb());
        }
    }

    // Lane 0 of three is (58, 18, 284, 80): high at y 38, low at y 78; channel 0 is high from 2 s
    // to 5 s, unknown to 7 s and low after it, over [0, 10] (x = 58 + 28.4 t).
    void tracesAreDrawnInTheChannelColour()
    {
        Plot p(400, 300);
        p.plot.append(sample(2, 1, 1));
        p.plot.append(sample(5, 0, 0));
        p.plot.append(sample(7, 0, 1));
        p.plot.advance(10.0);
        const QImage image = p.plot.grab().toImage();
        const auto isTrace = [&image](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            // The channel colour #0078d4 has red 0 and blue 212. The light fill also has much
            // blue, so the limit on red is what tells them apart.
            return c.blue() > 180 && c.red() < 100;
        };
        QVERIFY(!isTrace(100, 38)); // 1.5 s, before the first sample
        QVERIFY(!isTrace(100, 78));
        QVERIFY(isTrace(150, 38)); // 3.2 s high
        QVERIFY(!isTrace(150, 78));
        QVERIFY(!isTrace(115, 58)); // a segment starting at 2 s has no edge
        QVERIFY(!isTrace(230, 38)); // 6 s unknown: a gap
        QVERIFY(!isTrace(230, 78));
        QVERIFY(isTrace(300, 78)); // 8.5 s low
        QVERIFY(!isTrace(300, 38));
    }

    void withoutChannelsThePlotAsksForThem()
    {
        Plot p(400, 300, 0);
        QVERIFY(p.plot.channels.isEmpty());
        const QImage image = p.plot.grab().toImage();
        const QColor fill(248, 250, 252);
        int marked = 0;
        // The prompt is looked for around the middle of the area by counting pixels that differ
        // from the fill. Column 200, where 5 s falls, is left out so that a vertical line there
        // cannot pass for text.
        for (int y = 130; y < 170; ++y) {
            for (int x = 100; x < 300; ++x)
                marked += image.pixelColor(x, y).rgb() != fill.rgb() && x != 200 ? 1 : 0;
        }
        QVERIFY(marked > 20);
    }

    void aTinyPlotShowsOnlyTheBackground()
    {
        // A height of 61 leaves an area 1 px high, and the sampled pixel is in that row. It must
        // be pure white, not the light fill of 248, 250, 252.
        Plot p(120, 61, 3);
        const QImage image = p.plot.grab().toImage();
        QCOMPARE(image.pixelColor(60, 18).rgb(), QColor(255, 255, 255).rgb());
    }
};

// The test class has Q_OBJECT and is defined in a source file, so the output of moc is included
// below, after the class definition it needs.
TMSL_TEST_MAIN(TstDigitalTimingPlot)
#include "tst_digital_timing_plot.moc"
