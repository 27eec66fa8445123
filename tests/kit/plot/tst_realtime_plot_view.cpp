// The real-time plot's view: the shown x and y ranges, the index ranges in view, the range
// setters with their exact signals, the throttled refresh counted in paint events, the mouse and
// wheel gestures sent as events, and the context menu.
#include "kit/menu/checkable_menu.h"
#include "kit/realtime_plot_widget.h"
#include "tests/kit/plot/file_dialog_driver.h"
#include "tests/kit/plot/probe_plot.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace LumoraQt;
using LumoraQt::test::largest;
using LumoraQt::test::noValue;
using LumoraQt::test::PaintCounter;
using LumoraQt::test::ProbePlot;
using LumoraQt::test::recordPlot;
using tmsl::test::sendMouse;

namespace {

// Each value is computed from its index rather than by adding up, so rounding does not build up
// along the list. A count of 0 gives an empty list, which setSamples is called with for the rows
// without data.
QList<qreal> ramp(int count, double first = 0.0, double step = 1.0)
{
    QList<qreal> values;
    for (int index = 0; index < count; ++index)
        values.append(first + index * step);
    return values;
}

// Asks for the y range over exactly the x range now shown. Both values start as NaN, so a call
// that wrote nothing would fail each comparison instead of passing with a stale number.
std::pair<double, double> shownY(const RealtimePlotWidget &plot)
{
    double minimum = noValue;
    double maximum = noValue;
    plot.visibleYRange(plot.viewXMinimum(), plot.viewXMaximum(), &minimum, &maximum);
    return {minimum, maximum};
}

// The tolerance is relative above 1 and absolute below: about 1e-7 at 98.8, and 1e-9 at 0, where a
// relative one would shrink to nothing. NaN and an infinite actual value compare false.
bool nearlyEqual(double actual, double expected)
{
    return std::abs(actual - expected) <= 1e-9 * std::max(1.0, std::abs(expected));
}

// sendEvent delivers the event before it returns, so the event may live on the stack and the
// caller can check the effect on the next line.
void sendContextMenu(QWidget *widget, const QPoint &position)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
    QApplication::sendEvent(widget, &event);
}

// The plot's open context menus: its direct CheckableMenu children that are shown.
QList<CheckableMenu *> openMenus(QWidget *plot)
{
    QList<CheckableMenu *> shown;
    // Only direct children are taken, because a sub-menu is a child of its menu and would
    // otherwise count as a second open menu.
    for (CheckableMenu *menu : plot->findChildren<CheckableMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (menu->isVisible())
            shown.append(menu);
    }
    return shown;
}

void closeMenus(QWidget *plot)
{
    for (CheckableMenu *menu : plot->findChildren<CheckableMenu *>(QString(), Qt::FindDirectChildrenOnly))
        menu->close();
    // The menus delete themselves on close, but only through a posted event. Sending those events
    // here makes the deletion happen now, before the caller goes on or the plot is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One text a row: "-" for a separator, "> title" for a sub-menu, "[x] text" or "[ ] text" for a
// checkable entry and the text for a plain one.
QStringList menuRows(RoundMenu *menu)
{
    QStringList rows;
    for (int row = 0; row < menu->view()->count(); ++row) {
        // A row keeps its action or its sub-menu as a pointer in the user data. Reading it as the
        // other type gives null, so a row that is neither falls through to the separator.
        const QVariant data = menu->view()->item(row)->data(Qt::UserRole);
        if (auto *action = data.value<QAction *>()) {
            // The mark is worked out for each action but used only for a checkable one.
            const QString mark = action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
            rows.append(action->isCheckable() ? mark + action->text() : action->text());
        } else if (auto *subMenu = data.value<RoundMenu *>()) {
            rows.append(QStringLiteral("> ") + subMenu->title());
        } else {
            rows.append(QStringLiteral("-"));
        }
    }
    return rows;
}

// Searches the given menu alone, not its sub-menus, for the exact text. Callers have to check for
// null, which is returned when no entry matches.
QAction *actionNamed(RoundMenu *menu, const QString &text)
{
    for (QAction *action : menu->menuActions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Most expected numbers rest on the state of a new plot: one series, x range 0 to 9999, span 9999,
// 10000 visible points, and both auto-scroll and the automatic y range on. A change to one of
// these defaults shifts many rows at once.
class TstRealtimePlotView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each of its data rows, so no
    // row starts from kit state left by the one before.
    void init() { test::resetKit(); }

    void shownXRange_data()
    {
        QTest::addColumn<QList<QPointF>>("points"); // appended to series 0 in order
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QList<QPointF> hundred;
        for (int x = 0; x < 100; ++x)
            hundred.append(QPointF(x, 1));
        QList<QPointF> twentyThousand;
        for (int x = 0; x < 20000; ++x)
            twentyThousand.append(QPointF(x, 1));
        // The data are narrower than the span of 9999, so the view fits them and does not leave
        // the rest of the window empty.
        QTest::newRow("100 samples") << hundred << 0.0 << 99.0;
        // The window ends at the newest x and is one span wide: 19999 - 9999 = 10000.
        QTest::newRow("20000 samples") << twentyThousand << 10000.0 << 19999.0;
        QTest::newRow("no data") << QList<QPointF>() << 0.0 << 1.0;
        // A single x has no width, so the view is made one unit wide, from 5 to 6.
        QTest::newRow("one point") << QList<QPointF>{{5, 1}} << 5.0 << 6.0;
        // Not x-ordered: the window ends at the newest x and may start before the oldest point.
        QTest::newRow("not ordered") << QList<QPointF>{{100, 1}, {50, 1}, {200, 1}} << 200.0 - 9999.0 << 200.0;
        // The newest point lies before the oldest: one unit from the oldest.
        QTest::newRow("newest before oldest") << QList<QPointF>{{10, 1}, {5, 1}} << 11.0 - 9999.0 << 11.0;
    }
    void shownXRange()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        RealtimePlotWidget plot;
        for (const QPointF &point : points)
            plot.appendPoint(0, point.x(), point.y());
        QCOMPARE(plot.viewXMinimum(), minimum);
        QCOMPARE(plot.viewXMaximum(), maximum);
    }

    void shownXRangeConsidersOnlyVisibleSeries()
    {
        RealtimePlotWidget plot;
        plot.setSamples(0, ramp(50));
        plot.addSeries();
        // The single point at 500 lies far to the right of series 0, which ends at 49, so the
        // shown maximum tells which series were counted.
        plot.appendPoint(1, 500, 1);
        QCOMPARE(plot.viewXMaximum(), 500.0);
        plot.setSeriesVisible(1, false);
        QCOMPARE(plot.viewXMaximum(), 49.0);
        // A range set by hand replaces the one taken from the data and turns auto-scroll off.
        plot.setXRange(-3, 7);
        QCOMPARE(plot.viewXMinimum(), -3.0);
        QCOMPARE(plot.viewXMaximum(), 7.0);
        plot.clearSeries();
        // With auto-scroll off the manual range would stay, even without data. Resetting the view
        // goes back to the automatic range, which is 0 to 1 for an empty plot.
        plot.resetView();
        QCOMPARE(plot.viewXMinimum(), 0.0);
        QCOMPARE(plot.viewXMaximum(), 1.0);
    }

    void automaticYRange_data()
    {
        QTest::addColumn<QList<qreal>>("values");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        // The margin is 12% of the data's height: 0.12 × 10 = 1.2 on each side of 100 and 110.
        QTest::newRow("100..110") << ramp(11, 100) << 98.8 << 111.2;
        // The margin does not carry the range past zero when all values lie on one side of it, so
        // the lower end stays at 0 while the upper one still gets its 1.2. The next row shows the
        // same for values up to 0.
        QTest::newRow("0..10") << ramp(11, 0) << 0.0 << 11.2;
        QTest::newRow("-10..0") << ramp(11, -10) << -11.2 << 0.0;
        // Here the margin is 0.12 × 8 = 0.96, and the upper end, -1.04, does not reach zero, so
        // both sides get it in full.
        QTest::newRow("-10..-2") << ramp(9, -10) << -10.96 << -1.04;
        // Constant data have no height, so 12% of it would be nothing; the margin is at least 0.2.
        QTest::newRow("constant 5") << QList<qreal>(20, 5.0) << 4.8 << 5.2;
        QTest::newRow("-1..1") << ramp(3, -1) << -1.24 << 1.24;
        // 12% of 0.05 is 0.006, so the least margin of 0.2 applies: 0.1 + 0.2 = 0.3 above, while
        // below 0.05 - 0.2 would pass zero and is held there.
        QTest::newRow("0.05..0.1, small margin") << QList<qreal>{0.05, 0.1} << 0.0 << 0.3;
        // The margin would overflow; the ends stay the largest finite doubles.
        QTest::newRow("extremes") << QList<qreal>{-1e308, 1e308} << -largest << largest;
    }
    void automaticYRange()
    {
        QFETCH(QList<qreal>, values);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        RealtimePlotWidget plot;
        plot.setSamples(0, values);
        // A hidden series far outside does not count.
        plot.addSeries();
        // The hidden series has as many samples as the visible one, so it covers the same x
        // values. If it counted, the minimum would fall to -5000 or lower.
        plot.setSamples(1, QList<qreal>(values.size(), -5000.0));
        plot.setSeriesVisible(1, false);
        const auto [low, high] = shownY(plot);
        // Seventeen significant digits are enough to tell any two doubles apart, so a failure
        // shows the exact value found.
        QVERIFY2(nearlyEqual(low, minimum), qPrintable(QString::number(low, 'g', 17)));
        QVERIFY2(nearlyEqual(high, maximum), qPrintable(QString::number(high, 'g', 17)));
    }

    void manualYRangeWhenNothingIsInView()
    {
        RealtimePlotWidget plot;
        plot.setSamples(0, ramp(10, 100));
        // This range is remembered after the automatic one is switched on again and comes back
        // whenever no point is in view.
        plot.setYRange(-2, 3);
        QCOMPARE(shownY(plot), std::make_pair(-2.0, 3.0));
        // The values 100 to 109 get a margin of 0.12 × 9 = 1.08, hence 98.92 and 110.08.
        plot.setAutoYRange(true);
        const auto [automaticLow, automaticHigh] = shownY(plot);
        QVERIFY(nearlyEqual(automaticLow, 98.92) && nearlyEqual(automaticHigh, 110.08));
        // Only the points inside the x range count.
        double low = 0.0;
        double high = 0.0;
        // Samples 2 to 4 have the values 102 to 104, so the margin is 0.12 × 2 = 0.24. The shown x
        // range plays no part, since the caller passes its own.
        plot.visibleYRange(2, 4, &low, &high);
        QVERIFY(nearlyEqual(low, 101.76) && nearlyEqual(high, 104.24));
        // The last sample is at x 9, so nothing lies between 20 and 30 and the range set by hand
        // is given instead.
        plot.visibleYRange(20, 30, &low, &high);
        QCOMPARE(std::make_pair(low, high), std::make_pair(-2.0, 3.0));
        plot.clearSeries();
        QCOMPARE(shownY(plot), std::make_pair(-2.0, 3.0));
        plot.visibleYRange(0, 1, nullptr, &high); // ignored
    }

    // An index range includes its first index and stops before its last, so an equal pair means
    // that no point is in view.
    void indexRanges()
    {
        RealtimePlotWidget plot;
        plot.setSamples(0, ramp(10));
        int first = -1;
        int last = -1;
        // The first x at or above 2.5 is 3, and 7 is one past the point at 6, which still counts.
        plot.visibleIndexRange(0, 2.5, 6, &first, &last, false);
        QCOMPARE(std::make_pair(first, last), std::make_pair(3, 7));
        // The flag adds one point on each side, giving 2 to 8; with it the range also takes in the
        // points just outside the view.
        plot.visibleIndexRange(0, 2.5, 6, &first, &last, true);
        QCOMPARE(std::make_pair(first, last), std::make_pair(2, 8));
        // All ten points are in view, so there is no neighbour to add and the range stays within 0
        // to 10.
        plot.visibleIndexRange(0, -50, 50, &first, &last, true);
        QCOMPARE(std::make_pair(first, last), std::make_pair(0, 10));
        // A view to the right of all points gives an empty range at the end, 10 to 10.
        plot.visibleIndexRange(0, 20, 30, &first, &last, false);
        QCOMPARE(std::make_pair(first, last), std::make_pair(10, 10));
        // There is no series 7; the range is empty and the outputs are still written, as 0 and 0.
        plot.visibleIndexRange(7, 0, 5, &first, &last, false);
        QCOMPARE(std::make_pair(first, last), std::make_pair(0, 0));

        // A wrapped ring: logical indices count from the oldest stored point.
        plot.setCapacity(10);
        // The series holds x values 0 to 9 in a ring of ten. Five more overwrite 0 to 4, so x 5 is
        // now logical index 0.
        plot.appendSamples(0, ramp(5));
        QCOMPARE(plot.points(0).first().x(), 5.0);
        // With 5 as the oldest x, the points at 7, 8 and 9 have the indices 2, 3 and 4.
        plot.visibleIndexRange(0, 7, 9, &first, &last, false);
        QCOMPARE(std::make_pair(first, last), std::make_pair(2, 5));

        // Not x-ordered: everything is visible.
        plot.addSeries();
        for (const double x : {30.0, 10.0, 50.0})
            plot.appendPoint(1, x, 0);
        // No point lies between 100 and 200, yet all three are reported, because a search by
        // bounds would need ordered x values.
        plot.visibleIndexRange(1, 100, 200, &first, &last, false);
        QCOMPARE(std::make_pair(first, last), std::make_pair(0, 3));
    }

    // The index search guesses from the spacing of the x values; any spacing gives the bounds a
    // plain search over the points gives.
    void indexRangesOfUnevenSpacing_data()
    {
        QTest::addColumn<QString>("spacing");
        QTest::addColumn<int>("capacity");
        // Each spacing is tried without a limit and in a ring of 300. With 420 points appended,
        // the ring drops the oldest 120, so its start lies in the middle of the storage.
        for (const QString &spacing : {QStringLiteral("even"), QStringLiteral("runs of equal x"),
                                       QStringLiteral("growing gaps"), QStringLiteral("random gaps")}) {
            QTest::addRow("%s, unlimited", qPrintable(spacing)) << spacing << 0;
            QTest::addRow("%s, wrapped ring", qPrintable(spacing)) << spacing << 300;
        }
    }
    void indexRangesOfUnevenSpacing()
    {
        QFETCH(QString, spacing);
        QFETCH(int, capacity);
        RealtimePlotWidget plot;
        plot.setCapacity(capacity);
        std::mt19937 engine(5u);
        std::uniform_real_distribution<double> gap(0.0, 3.0);
        double x = -40.0;
        for (int index = 0; index < 420; ++index) {
            plot.appendPoint(0, x, index % 7);
            // The x of the next point is chosen here. Equal runs share one x for five points and
            // then jump by 2; the growing gaps reach about 1756 at the end; of the random gaps
            // about one in three is zero.
            if (spacing == QLatin1String("even"))
                x += 0.5;
            else if (spacing == QLatin1String("runs of equal x"))
                x += index % 5 == 4 ? 2.0 : 0.0;
            else if (spacing == QLatin1String("growing gaps"))
                x += 0.01 * index * index;
            else
                x += gap(engine) < 1.0 ? 0.0 : gap(engine);
        }
        // The x values are read back from the plot, not collected while appending, so for the ring
        // they are just the 300 that remain, oldest first.
        QList<double> xs;
        for (const QPointF &point : plot.points(0))
            xs.append(point.x());
        // The standard searches below need sorted input, and an unordered series would have every
        // point reported as visible. Equal neighbours are allowed.
        QVERIFY(std::is_sorted(xs.cbegin(), xs.cend()));
        // The places reach 5 units beyond both ends, so views that start before the first point or
        // after the last are met too.
        std::uniform_real_distribution<double> place(xs.constFirst() - 5.0, xs.constLast() + 5.0);
        // Stored x values are probed exactly, since a random place hardly ever hits one, and a
        // view that begins right on a point is where an index could be off by one.
        QList<double> ends{xs.constFirst(), xs.constLast(), xs.at(xs.size() / 2), xs.at(1), xs.at(xs.size() - 2)};
        for (int probe = 0; probe < 200; ++probe)
            ends.append(place(engine));
        for (const double low : std::as_const(ends)) {
            for (const double high : {low, low + 0.25, low + 7.0, low + 1000.0, xs.constLast()}) {
                // The lower bound finds the first of several equal x values and the upper bound
                // stops after the last, so a run of equal points at either end of the view is
                // taken in whole.
                const int first = int(std::lower_bound(xs.cbegin(), xs.cend(), low) - xs.cbegin());
                // Searching onward from first keeps last from falling below it. When low lies past
                // the final x, the view ending at that x runs backwards, and both indices are then
                // the number of points.
                const int last = int(std::upper_bound(xs.cbegin() + first, xs.cend(), high) - xs.cbegin());
                int foundFirst = -1;
                int foundLast = -1;
                plot.visibleIndexRange(0, low, high, &foundFirst, &foundLast, false);
                QCOMPARE(std::make_pair(foundFirst, foundLast), std::make_pair(first, last));
            }
            const int nearest = plot.nearestDataIndex(0, low, 0, int(xs.size()));
            const auto bound = std::lower_bound(xs.cbegin(), xs.cend(), low) - xs.cbegin();
            // The bound equals the number of points when low lies past them all, so it is held to
            // the last index.
            int expected = int(std::clamp<qsizetype>(bound, 0, xs.size() - 1));
            // The point before is taken when it is as near or nearer, so a tie goes to the earlier
            // point. For x values 0, 0, 2 and a place of 1, the bound is index 2 and the answer
            // index 1.
            if (bound > 0 && bound < xs.size() && std::abs(xs.at(bound - 1) - low) <= std::abs(xs.at(bound) - low))
                expected = int(bound - 1);
            QCOMPARE(nearest, expected);
        }
    }

    void nearestIndex_data()
    {
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("nearest");
        const QList<double> ordered{0, 10, 20, 30};
        QTest::newRow("midpoint: the earlier") << ordered << 5.0 << 0 << 4 << 0;
        // From 16 it is 4 to the point at 20 and 6 to the one at 10, so the later one wins.
        QTest::newRow("nearer the later") << ordered << 16.0 << 0 << 4 << 2;
        QTest::newRow("exact") << ordered << 20.0 << 0 << 4 << 2;
        // Only the indices 1 to 3 are allowed, so the point at 10 is the answer although the one
        // at 0 is nearer.
        QTest::newRow("before the first") << ordered << -100.0 << 1 << 4 << 1;
        // The last index is not part of the range: with 3 the search ends at index 2, the point at
        // 20.
        QTest::newRow("after the last") << ordered << 1000.0 << 0 << 3 << 2;
        // Bounds outside the points are cut to 0 and 4 rather than refused.
        QTest::newRow("range clamped to the count") << ordered << 1000.0 << -5 << 99 << 3;
        // An empty range has no nearest point, which is reported as -1.
        QTest::newRow("empty range") << ordered << 5.0 << 2 << 2 << -1;
        QTest::newRow("range beyond the points") << ordered << 5.0 << 6 << 9 << -1;
        // Both 30 and 10 are 10 away from 20; without order the earliest such index is given.
        QTest::newRow("not ordered: first of equals") << QList<double>{30, 10, 50} << 20.0 << 0 << 3 << 0;
        QTest::newRow("not ordered: nearest") << QList<double>{30, 10, 50, 19} << 20.0 << 0 << 4 << 3;
        // Of the indices 1 and 2, x 10 is nearer than x 50. The point at 19 would win but has
        // index 3, outside the range.
        QTest::newRow("not ordered: inside the range") << QList<double>{30, 10, 50, 19} << 20.0 << 1 << 3 << 1;
    }
    void nearestIndex()
    {
        QFETCH(QList<double>, xs);
        QFETCH(double, x);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, nearest);
        RealtimePlotWidget plot;
        for (const double pointX : xs)
            plot.appendPoint(0, pointX, 0);
        QCOMPARE(plot.nearestDataIndex(0, x, first, last), nearest);
        // The plot has only series 0, so any other index gives -1.
        QCOMPARE(plot.nearestDataIndex(1, x, first, last), -1);
    }

    void setters_data()
    {
        QTest::addColumn<bool>("manualFirst"); // setXRange(0, 9999) before the call
        QTest::addColumn<QString>("call");
        QTest::addColumn<double>("argument1");
        QTest::addColumn<double>("argument2");
        QTest::addColumn<QList<double>>("stored"); // x minimum, x maximum, span, maximum visible points
        QTest::addColumn<bool>("autoScroll");
        QTest::addColumn<QStringList>("signalNames");
        // The names are compared as a list, so the order in which the signals are sent is part of
        // what is checked, as is their number.
        const QStringList range{QStringLiteral("rangeChanged")};
        const QStringList rangeAndInteraction{QStringLiteral("rangeChanged"), QStringLiteral("interactionChanged")};
        const QList<double> defaults{0, 9999, 9999, 10000};
        // A range without width is opened to one unit, 3 to 4. Setting x by hand turns auto-scroll
        // off, which brings the second signal.
        QTest::newRow("x range too narrow") << false << "setXRange" << 3.0 << 3.0 << QList<double>{3, 4, 1, 10000}
                                           << false << rangeAndInteraction;
        // A range with NaN or infinity at either end is dropped as a whole: nothing is stored,
        // auto-scroll stays on and nothing is sent.
        QTest::newRow("x range with NaN") << false << "setXRange" << noValue << 5.0 << defaults << true << QStringList();
        QTest::newRow("x range with infinity") << false << "setXRange" << 0.0 << qInf() << defaults << true
                                               << QStringList();
        QTest::newRow("same x range, manual") << true << "setXRange" << 0.0 << 9999.0 << defaults << false
                                              << QStringList();
        // A difference of 1e-14 counts as no change, so rounding in a caller does not set off
        // signals.
        QTest::newRow("same x range, nearly") << true << "setXRange" << 1e-14 << 9999.0 << defaults << false
                                              << QStringList();
        // The numbers stay the same, but auto-scroll goes off, so this call is a change and is
        // announced, unlike the same call on a range already manual.
        QTest::newRow("same x range, auto-scroll") << false << "setXRange" << 0.0 << 9999.0 << defaults << false
                                                   << rangeAndInteraction;
        // The new minimum pushes the maximum along to just above itself, while the stored span
        // does not go below 1.
        QTest::newRow("x minimum past the maximum") << true << "setXMinimum" << 20000.0 << 0.0
                                                    << QList<double>{20000, 20000 + 1e-6, 1, 10000} << false
                                                    << rangeAndInteraction;
        QTest::newRow("x maximum") << true << "setXMaximum" << 50.0 << 0.0 << QList<double>{0, 50, 50, 10000}
                                   << false << rangeAndInteraction;
        // A span is held to at least 1. The number of visible points follows from it as the span
        // rounded up plus one, here 2.
        QTest::newRow("span 0.5") << false << "setVisibleSpan" << 0.5 << 0.0 << QList<double>{0, 9999, 1, 2} << true
                                  << range;
        // 99.2 is rounded up to 100 and one is added for the point at the other end, which gives
        // 101, while the span itself keeps its fraction.
        QTest::newRow("span 99.2") << false << "setVisibleSpan" << 99.2 << 0.0 << QList<double>{0, 9999, 99.2, 101}
                                   << true << range;
        // NaN ends up as the smallest span, 1, and is announced, whereas the infinite span in the
        // next row is ignored.
        QTest::newRow("span NaN") << false << "setVisibleSpan" << noValue << 0.0 << QList<double>{0, 9999, 1, 2}
                                  << true << range;
        QTest::newRow("span infinity") << false << "setVisibleSpan" << qInf() << 0.0 << defaults << true
                                       << QStringList();
        // The span is kept as given, but the count that follows from it stops at the largest int
        // instead of overflowing.
        QTest::newRow("span too large for a count")
            << false << "setVisibleSpan" << 1e300 << 0.0
            << QList<double>{0, 9999, 1e300, double(std::numeric_limits<int>::max())} << true << range;
        QTest::newRow("span unchanged") << false << "setVisibleSpan" << 9999.0 << 0.0 << defaults << true
                                        << QStringList();
        // With a manual range the minimum stays and the maximum moves to one span beyond it, 0 +
        // 50. Auto-scroll remains off, so only the range is announced.
        QTest::newRow("span, manual x range") << true << "setVisibleSpan" << 50.0 << 0.0
                                              << QList<double>{0, 50, 50, 51} << false << range;
        // Fewer than two points would leave no span, so one is raised to 2 and the span becomes 1.
        QTest::newRow("one visible point") << false << "setMaximumVisiblePoints" << 1.0 << 0.0
                                           << QList<double>{0, 9999, 1, 2} << true << range;
        // The count sets the span the other way round: 101 points cover 101 - 1 = 100 units, so
        // the maximum moves to 100.
        QTest::newRow("points, manual x range") << true << "setMaximumVisiblePoints" << 101.0 << 0.0
                                                << QList<double>{0, 100, 100, 101} << false << range;
        QTest::newRow("points unchanged") << false << "setMaximumVisiblePoints" << 10000.0 << 0.0 << defaults
                                          << true << QStringList();
    }
    void setters()
    {
        QFETCH(bool, manualFirst);
        QFETCH(QString, call);
        QFETCH(double, argument1);
        QFETCH(double, argument2);
        QFETCH(QList<double>, stored);
        QFETCH(bool, autoScroll);
        QFETCH(QStringList, signalNames);
        RealtimePlotWidget plot;
        // This comes before the recorder is attached, so its own signals are not among those
        // compared.
        if (manualFirst)
            plot.setXRange(0, 9999);
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        // The data row names the setter. A new one needs a branch here, since a name without one
        // calls nothing.
        if (call == QLatin1String("setXRange"))
            plot.setXRange(argument1, argument2);
        else if (call == QLatin1String("setXMinimum"))
            plot.setXMinimum(argument1);
        else if (call == QLatin1String("setXMaximum"))
            plot.setXMaximum(argument1);
        else if (call == QLatin1String("setVisibleSpan"))
            plot.setVisibleSpan(argument1);
        else if (call == QLatin1String("setMaximumVisiblePoints"))
            plot.setMaximumVisiblePoints(int(argument1));
        QCOMPARE(recorder.names(), signalNames);
        QVERIFY(nearlyEqual(plot.xMinimum(), stored.at(0)));
        QVERIFY(nearlyEqual(plot.xMaximum(), stored.at(1)));
        QVERIFY(nearlyEqual(plot.visibleSpan(), stored.at(2)));
        QCOMPARE(plot.maximumVisiblePoints(), int(stored.at(3)));
        QCOMPARE(plot.autoScroll(), autoScroll);
    }

    void yRangeSetters()
    {
        RealtimePlotWidget plot;
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.setYRange(noValue, 1);
        // The range without height becomes 2 to 3 and turns the automatic y range off. The NaN
        // call before it sends nothing, so these calls and the repeat of 2 to 3 below make a
        // single signal.
        plot.setYRange(2, 2);
        QCOMPARE(std::make_pair(plot.yMinimum(), plot.yMaximum()), std::make_pair(2.0, 3.0));
        QVERIFY(!plot.autoYRange());
        plot.setYRange(2, 3);
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("rangeChanged")});
        plot.setAutoYRange(true);
        plot.setYRange(2, 3); // the same range, but auto y range was on
        // One signal came from the first accepted range, one from switching the automatic range on
        // and one from switching it off again through setYRange.
        QCOMPARE(recorder.names().size(), 3);
        QVERIFY(!plot.autoYRange());
    }

    void restoringAutomaticRanges_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("span");
        // The samples end at x 49, but the span is not made smaller than 9999 to fit them.
        QTest::newRow("50 samples") << 50 << 9999.0;
        // The span grows to reach from x 0 to 49999, so all samples are shown.
        QTest::newRow("50000 samples") << 50000 << 49999.0;
        QTest::newRow("no data") << 0 << 9999.0;
    }
    void restoringAutomaticRanges()
    {
        QFETCH(int, samples);
        QFETCH(double, span);
        RealtimePlotWidget plot;
        plot.setSamples(0, ramp(samples));
        // Both ranges are set by hand first, so that showing all data has an automatic mode to
        // restore on each axis.
        plot.setXRange(10, 20);
        plot.setYRange(0, 1);
        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.showAllData();
        QCOMPARE(plot.visibleSpan(), span);
        QVERIFY(plot.autoScroll() && plot.autoYRange());
        // Two modes and the span change, yet each signal comes just once, the interaction before
        // the range.
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("interactionChanged"), QStringLiteral("rangeChanged")}));

        // resetView keeps the span and announces even when nothing changed.
        plot.setVisibleSpan(30);
        recorder.clear();
        plot.resetView();
        QCOMPARE(plot.visibleSpan(), 30.0);
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("interactionChanged"), QStringLiteral("rangeChanged")}));
    }

    void viewAllCoversUnorderedSeries()
    {
        RealtimePlotWidget plot;
        // Two visible points mean a span of 1, so the large span found at the end can only come
        // from the data.
        plot.setMaximumVisiblePoints(2);
        // The smallest x is in the middle and the largest at the start, so taking the first and
        // last points would give the wrong width. The right one is 500 + 20000 = 20500.
        for (const double x : {500.0, -20000.0, 40.0})
            plot.appendPoint(0, x, 0);
        plot.addSeries();
        // Were the hidden series counted, the span would be 110000.
        plot.appendPoint(1, 90000, 0);
        plot.setSeriesVisible(1, false);
        plot.showAllData();
        QCOMPARE(plot.visibleSpan(), 20500.0);
    }

    // Each burst runs inside this one test function, so the event loop cannot run in between.
    void manyPointsInViewRepaintOncePerInterval()
    {
        ProbePlot plot;
        plot.resize(800, 400); // throttle threshold max(2000, 3200)
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        // The timer is found as the plot's only direct QTimer child; a second one there would make
        // this lookup unclear.
        auto *timer = plot.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        plot.setSamples(0, ramp(5000));
        QVERIFY(plot.shouldThrottleDataUpdates());
        // Setting the samples may itself start the timer. Waiting for it and then handling the
        // paint it asks for lets the counter below start with nothing pending.
        QTRY_VERIFY(!timer->isActive());
        QCoreApplication::processEvents();
        PaintCounter counter;
        plot.installEventFilter(&counter);

        plot.appendSample(0, 1.0);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 17);
        // Restarting a QTimer changes its id, so an unchanged id shows that later appends leave
        // the running timer alone. If each one restarted it, a steady stream of data would put the
        // repaint off without end.
        const int timerId = timer->timerId();
        for (int append = 1; append < 100; ++append) {
            plot.appendSample(0, 1.0);
            QCOMPARE(timer->timerId(), timerId);
        }
        QCOMPARE(counter.paints, 0);
        QTRY_COMPARE(counter.paints, 1);
        QVERIFY(!timer->isActive());
        // Handling the remaining events shows that no second paint was waiting behind the first.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);

        // Repaints for any other cause are never throttled.
        plot.setGridVisible(false);
        QVERIFY(!timer->isActive());
        // The grid change is painted through the event loop alone, as the second paint, with the
        // timer still at rest.
        QTRY_COMPARE(counter.paints, 2);
    }

    void fewPointsInViewRepaintAtOnce()
    {
        ProbePlot plot;
        plot.resize(800, 400);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        auto *timer = plot.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        // Even after the 100 appends below there are 1500 points, under the threshold of 3200 for
        // this width.
        plot.setSamples(0, ramp(1400));
        QVERIFY(!plot.shouldThrottleDataUpdates());
        // The paint asked for by setSamples is dealt with before counting starts.
        QCoreApplication::processEvents();
        PaintCounter counter;
        plot.installEventFilter(&counter);
        for (int append = 0; append < 100; ++append) {
            plot.appendSample(0, 1.0);
            QVERIFY(!timer->isActive());
        }
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1); // Qt merges the update() calls
    }

    void throttleCountsTheVisibleSeriesInView()
    {
        ProbePlot plot;
        plot.resize(800, 400);
        plot.setSamples(0, ramp(2000));
        plot.addSeries();
        plot.setSamples(1, ramp(1201));
        // The threshold is four times the width, 4 × 800, and has to be exceeded: 2000 + 1201
        // points are throttled, 2000 + 1200 are not.
        QVERIFY(plot.shouldThrottleDataUpdates()); // 3201 points in view, threshold 3200
        plot.setSamples(1, ramp(1200));
        QVERIFY(!plot.shouldThrottleDataUpdates());
        plot.setSamples(1, ramp(1201));
        plot.setSeriesVisible(1, false);
        QVERIFY(!plot.shouldThrottleDataUpdates());
        plot.setSeriesVisible(1, true);
        // The count is taken from the points in view, x 0 to 1000 in both series, and not from the
        // 3201 stored.
        plot.setXRange(0, 1000); // only 2 × 1001 points in view
        QVERIFY(!plot.shouldThrottleDataUpdates());
        // Four times 100 is only 400, so the lower limit of 2000 applies, and the 2002 points in
        // view pass it.
        plot.resize(100, 400); // threshold 2000
        QVERIFY(plot.shouldThrottleDataUpdates());
    }

    void stoppingTheRefreshRateDeliversThePendingRedraw()
    {
        ProbePlot plot;
        plot.resize(800, 400);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        auto *timer = plot.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        plot.setSamples(0, ramp(5000));
        QTRY_VERIFY(!timer->isActive());
        QCoreApplication::processEvents();
        PaintCounter counter;
        plot.installEventFilter(&counter);
        plot.appendSample(0, 1.0);
        QVERIFY(timer->isActive());

        // A new rate restarts the pending timer with its own interval.
        plot.setRefreshRate(10);
        QVERIFY(timer->isActive());
        // Ten refreshes a second leave 1000 / 10 = 100 ms between them.
        QCOMPARE(timer->interval(), 100);

        test::SignalRecorder recorder;
        recordPlot(&recorder, &plot);
        plot.setRefreshRate(0);
        // Stopping the timer alone would lose the redraw it was holding back, so the plot has to
        // ask for it at once; the paint counted below is that one.
        QVERIFY(!timer->isActive());
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("refreshRateChanged")});
        QCOMPARE(recorder.emissions().first().arguments.value(0).toInt(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
        // Rate 0 never throttles.
        plot.appendSample(0, 1.0);
        QVERIFY(!timer->isActive());
    }

    void geometry()
    {
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        // The margins are 58 on the left, 18 at the top, 800 - 58 - 684 = 58 on the right and 400
        // - 18 - 340 = 42 at the bottom.
        QCOMPARE(plot.plotRect(), QRectF(58, 18, 684, 340));
        plot.setValueTagsVisible(false);
        // Without the value tags the right margin shrinks from 58 to 18, which gives the area 40
        // pixels more.
        QCOMPARE(plot.plotRect(), QRectF(58, 18, 724, 340));
        const QRectF area(58, 18, 684, 340);
        // Halfway along x is 58 + 342 = 400. The y axis points up, so the value 5 of 10 is
        // measured from the bottom: 358 - 170 = 188.
        QCOMPARE(plot.mapToPlot({50, 5}, area, 0, 100, 0, 10), QPointF(400, 188));
        QCOMPARE(plot.mapFromPlot({400, 188}, area, 0, 100, 0, 10), QPointF(50, 5));
        QCOMPARE(plot.mapFromPlot({58, 358}, area, 0, 100, 0, 10), QPointF(0, 0));
        // Degenerate ranges and areas divide by neither zero nor a fraction of a pixel.
        QCOMPARE(plot.mapToPlot({1, 1}, area, 1, 1, 1, 1), QPointF(58, 358));
        // The area is taken as at least 1 pixel and the x range as at least 1e-6 wide, so x is 2 /
        // 1 × 1e-6. For y the point lies 18.5 - 10 = 8.5 pixels above the bottom, each worth 100.
        QCOMPARE(plot.mapFromPlot({60, 10}, QRectF(58, 18, 0.5, 0.5), 0, 1e-9, 0, 100), QPointF(2e-6, 100 * 8.5));
        plot.resize(0, 0);
        // The margins are taken off without a lower limit, 0 - 58 - 18 = -76, so code that uses
        // the area has to expect a negative size.
        QVERIFY(plot.plotRect().width() < 0);
    }

    void rightDragZoomsAroundThePressPoint_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("factor");
        // Each pixel to the right narrows the range by the factor 1 / 1.01, so 100 pixels leave
        // about 0.37 of it.
        QTest::newRow("100 px") << 100.0 << std::pow(1.01, -100.0);
        // 1.01 to the power -1000 is about 0.00005, far below the limit of 0.02; the other way it
        // would be about 21000, held at 50.
        QTest::newRow("1000 px: limited") << 1000.0 << 0.02;
        QTest::newRow("-1000 px: limited") << -1000.0 << 50.0;
    }
    void rightDragZoomsAroundThePressPoint()
    {
        QFETCH(double, distance);
        QFETCH(double, factor);
        RealtimePlotWidget plot;
        plot.resize(800, 400); // plot area (58, 18, 684, 340)
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.setXRange(0, 100);
        plot.setYRange(0, 10);
        // The press is at the middle of the area, so zooming around it moves both ends by the same
        // amount.
        const QPointF press(400, 188); // data (50, 5)
        sendMouse(&plot, QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
        // The plot holds the mouse from the press on, so moves outside it still belong to the
        // gesture.
        QCOMPARE(QWidget::mouseGrabber(), &plot);
        // Within the drag distance nothing zooms.
        sendMouse(&plot, QEvent::MouseMove, press + QPointF(1, 0), Qt::NoButton, Qt::RightButton);
        QCOMPARE(plot.xMaximum(), 100.0);
        sendMouse(&plot, QEvent::MouseMove, press + QPointF(distance, 0), Qt::NoButton, Qt::RightButton);
        // For 100 pixels the range becomes about 31.5 to 68.5, with x 50 still under the press
        // point.
        QVERIFY(nearlyEqual(plot.xMinimum(), 50 - 50 * factor));
        QVERIFY(nearlyEqual(plot.xMaximum(), 50 + 50 * factor));
        QCOMPARE(std::make_pair(plot.yMinimum(), plot.yMaximum()), std::make_pair(0.0, 10.0));
        // Dragging down widens y; back at the press point both ranges are restored.
        sendMouse(&plot, QEvent::MouseMove, press + QPointF(distance, 100), Qt::NoButton, Qt::RightButton);
        // 100 pixels down multiply the height by 1.01 to the power 100, about 2.7, so 10 becomes
        // about 27.
        QVERIFY(nearlyEqual(plot.yMaximum() - plot.yMinimum(), 10 * std::pow(1.01, 100.0)));
        // This works because each move is reckoned from the ranges at the press. Zooming step by
        // step from the current range would not come back after the limit had cut a factor.
        sendMouse(&plot, QEvent::MouseMove, press, Qt::NoButton, Qt::RightButton);
        QVERIFY(nearlyEqual(plot.xMinimum(), 0) && nearlyEqual(plot.xMaximum(), 100));
        QVERIFY(nearlyEqual(plot.yMinimum(), 0) && nearlyEqual(plot.yMaximum(), 10));

        sendMouse(&plot, QEvent::MouseButtonRelease, press, Qt::RightButton, Qt::NoButton);
        // The context-menu event that belongs to the right button still arrives after a drag and
        // must not open a menu.
        sendContextMenu(&plot, press.toPoint());
        QVERIFY(openMenus(&plot).isEmpty());
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    void rightClickOpensExactlyOneMenu_data()
    {
        // Platforms differ here: Windows sends the context-menu event on the release of the
        // button, others on the press. Both orders have to lead to a single menu.
        QTest::addColumn<bool>("contextMenuFirst");
        QTest::newRow("context-menu event before the release") << true;
        QTest::newRow("context-menu event after the release") << false;
    }
    void rightClickOpensExactlyOneMenu()
    {
        QFETCH(bool, contextMenuFirst);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        const QPoint at(300, 200);
        sendMouse(&plot, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        if (contextMenuFirst)
            sendContextMenu(&plot, at);
        // When the event comes first the button is still down and a drag may follow, so no menu
        // may be open yet. In the other order nothing has been sent that could open one, and the
        // check passes by itself.
        QVERIFY(openMenus(&plot).isEmpty() || !contextMenuFirst);
        sendMouse(&plot, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        if (!contextMenuFirst)
            sendContextMenu(&plot, at);
        // The release and the context-menu event each could open a menu, so exactly one shows that
        // they do not both do it.
        QCOMPARE(openMenus(&plot).size(), 1);
        // The open menu may hold the mouse itself, so the check is only that the plot no longer
        // does.
        QCOMPARE(QWidget::mouseGrabber() == &plot, false);
        closeMenus(&plot);
        QVERIFY(plot.findChildren<CheckableMenu *>().isEmpty());
    }

    void menuKeyOpensTheMenuInsideThePlotAreaOnly()
    {
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        // The point lies in the margin, left of 58 and above 18. No button press comes before
        // either event, as with the menu key, so the event alone has to open the menu.
        sendContextMenu(&plot, QPoint(5, 5));
        QVERIFY(openMenus(&plot).isEmpty());
        sendContextMenu(&plot, QPoint(300, 200));
        QCOMPARE(openMenus(&plot).size(), 1);
        closeMenus(&plot);
    }

    void aMoveWithoutTheButtonEndsALostGesture()
    {
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.setXRange(0, 100);
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(400, 188), Qt::RightButton, Qt::RightButton);
        QCOMPARE(QWidget::mouseGrabber(), &plot);
        // A move with no button down means that the release went elsewhere. The plot lets go of
        // the mouse and does not use the 200 pixels of this move to zoom.
        sendMouse(&plot, QEvent::MouseMove, QPointF(600, 188), Qt::NoButton, Qt::NoButton);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(plot.xMaximum(), 100.0);
        // A release that turns up later belongs to no gesture any more, so it is not taken for a
        // click and opens no menu.
        sendMouse(&plot, QEvent::MouseButtonRelease, QPointF(600, 188), Qt::RightButton, Qt::NoButton);
        QVERIFY(openMenus(&plot).isEmpty());

        // A lost pan ends the same way.
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(400, 188), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&plot, QEvent::MouseMove, QPointF(500, 188), Qt::NoButton, Qt::NoButton);
        // Had the pan still been running, 100 pixels to the right would have lowered the maximum.
        QCOMPARE(plot.xMaximum(), 100.0);
    }

    void leftDragPans()
    {
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setXRange(0, 100);
        plot.setYRange(0, 10);
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(400, 188), Qt::LeftButton, Qt::LeftButton);
        // 171 of 684 pixels is a quarter of the width, 25 units, and 34 of 340 is a tenth of the
        // height, 1 unit. The mouse goes up, so the y range moves down to -1 to 9.
        sendMouse(&plot, QEvent::MouseMove, QPointF(400 + 171, 188 - 34), Qt::NoButton, Qt::LeftButton);
        // The data follow the mouse: a quarter of the width right shows 25 units further left.
        QVERIFY(nearlyEqual(plot.xMinimum(), -25) && nearlyEqual(plot.xMaximum(), 75));
        QVERIFY(nearlyEqual(plot.yMinimum(), -1) && nearlyEqual(plot.yMaximum(), 9));
        sendMouse(&plot, QEvent::MouseButtonRelease, QPointF(571, 154), Qt::LeftButton, Qt::NoButton);
        // After the release the same way back without a button leaves the range where the pan put
        // it.
        sendMouse(&plot, QEvent::MouseMove, QPointF(400, 188), Qt::NoButton, Qt::NoButton);
        QVERIFY(nearlyEqual(plot.xMinimum(), -25));
    }

    void legendClickTogglesTheSeriesWithoutPanning()
    {
        ProbePlot plot;
        plot.resize(800, 400);
        plot.addSeries();
        plot.setSamples(0, ramp(100));
        // The plot is never shown, so the area is entered by hand for series 1 instead of coming
        // from a painted legend.
        plot.m_legendHitAreas[1] = QRectF(300, 30, 80, 20); // inside the plot area
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(320, 40), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!plot.isSeriesVisible(1));
        sendMouse(&plot, QEvent::MouseMove, QPointF(500, 100), Qt::NoButton, Qt::LeftButton);
        // A pan would have set both ranges by hand and so turned these two off. The press was used
        // up by the legend, and the move that follows it does nothing.
        QVERIFY(plot.autoScroll() && plot.autoYRange());
        sendMouse(&plot, QEvent::MouseButtonRelease, QPointF(500, 100), Qt::LeftButton, Qt::NoButton);
        // The series switches on the press, not on the release, so this second press alone brings
        // it back.
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(320, 40), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(plot.isSeriesVisible(1));
    }

    void wheelZoomsXOnly_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        // One step forward leaves 82% of the width around the middle: 50 - 41 = 9 and 50 + 41 =
        // 91.
        QTest::newRow("forward") << 120 << 9.0 << 91.0;
        // Only the sign of the delta counts, so a touchpad's small step zooms as much as a full
        // notch of 120.
        QTest::newRow("forward, a small step") << 15 << 9.0 << 91.0;
        // A step back widens to 118%. Since 0.82 × 1.18 is about 0.97, a step each way does not
        // quite restore the range.
        QTest::newRow("back") << -120 << -9.0 << 109.0;
        QTest::newRow("no vertical delta") << 0 << 0.0 << 100.0;
    }
    void wheelZoomsXOnly()
    {
        QFETCH(int, delta);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setXRange(0, 100);
        const QPointF middle(400, 188);
        // The first, empty point is the pixel delta; the value under test goes into the angle
        // delta's y.
        QWheelEvent event(middle, plot.mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &event);
        QVERIFY(nearlyEqual(plot.xMinimum(), minimum) && nearlyEqual(plot.xMaximum(), maximum));
        // The wheel leaves y alone, so the automatic y range has to stay on.
        QVERIFY(plot.autoYRange());
    }

    void hoverAndDoubleClick()
    {
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.setXRange(0, 100);
        plot.setYRange(0, 10);
        // The position is announced even when the crosshair itself is hidden.
        plot.setCrosshairVisible(false);
        QSignalSpy moved(&plot, &RealtimePlotWidget::crosshairMoved);
        sendMouse(&plot, QEvent::MouseMove, QPointF(400, 188), Qt::NoButton, Qt::NoButton);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().first().toPointF(), QPointF(50, 5));
        sendMouse(&plot, QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::NoButton);
        // The point at 10, 10 is in the margin, so the move adds no signal and the count stays at
        // one.
        QCOMPARE(moved.size(), 1);

        sendMouse(&plot, QEvent::MouseButtonDblClick, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
        // Auto-scroll was turned off by setXRange above; a double click in the margin does not
        // bring it back, one inside the plot area does.
        QVERIFY(!plot.autoScroll());
        sendMouse(&plot, QEvent::MouseButtonDblClick, QPointF(400, 188), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(plot.autoScroll() && plot.autoYRange());
    }

    void gesturesSurviveDataClearedMidway()
    {
        RealtimePlotWidget plot;
        plot.resize(800, 400);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.setSamples(0, ramp(1000));
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(400, 188), Qt::RightButton, Qt::RightButton);
        // The data go away between press and move, so the rest of the zoom has to work from what
        // was noted at the press, with no points left to look up.
        plot.clearSeries();
        sendMouse(&plot, QEvent::MouseMove, QPointF(500, 100), Qt::NoButton, Qt::RightButton);
        sendMouse(&plot, QEvent::MouseButtonRelease, QPointF(500, 100), Qt::RightButton, Qt::NoButton);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(400, 188), Qt::LeftButton, Qt::LeftButton);
        plot.clear();
        sendMouse(&plot, QEvent::MouseMove, QPointF(300, 100), Qt::NoButton, Qt::LeftButton);
        // The left button is never released here; the move without a button ends the pan.
        sendMouse(&plot, QEvent::MouseMove, QPointF(300, 100), Qt::NoButton, Qt::NoButton);
        // A division by an empty range would have left NaN or infinity in the stored limits.
        QVERIFY(std::isfinite(plot.xMinimum()) && std::isfinite(plot.yMaximum()));

        // A plot too small for its margins has no plot area: (58, 18) with size (-16, -10) takes
        // no gesture, though Qt's normalised rectangle would contain the point.
        plot.resize(60, 50);
        // A shown window may get its new size only after the window system has answered, so the
        // test waits for it before sending events.
        QTRY_COMPARE(plot.size(), QSize(60, 50));
        // Turned into a positive size, the area would run from 42 to 58 across and 8 to 18 down
        // and contain this point, so a plain contains() would start a gesture here.
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(50, 10), Qt::RightButton, Qt::RightButton);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QSignalSpy moved(&plot, &RealtimePlotWidget::crosshairMoved);
        sendMouse(&plot, QEvent::MouseMove, QPointF(50, 10), Qt::NoButton, Qt::NoButton);
        QCOMPARE(moved.size(), 0);
    }

    void contextMenuRows()
    {
        RealtimePlotWidget plot;
        // Both settings are put opposite to their defaults, so the marks in the menu have to
        // follow the plot's state and not a fixed list.
        plot.setPointsVisible(true);
        plot.setAutoYRange(false);
        // The plot itself is not shown. The menu is a window of its own, so openMenus still finds
        // it visible.
        plot.showContextMenu(QPoint(100, 100));
        const QList<CheckableMenu *> menus = openMenus(&plot);
        QCOMPARE(menus.size(), 1);
        CheckableMenu *menu = menus.first();
        // closeMenus relies on this attribute: without it a closed menu would stay a child of the
        // plot.
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInDropDown);
        const QStringList expected{
            "View All", "Auto Range", "-", "> Maximum visible points", "-", "[x] Auto-scroll X", "[ ] Auto Y Range",
            "-", "[x] Grid", "[x] Fill under curves", "[x] Points", "[x] Crosshair", "[x] Legend", "-",
            "Export CSV", "Export image"};
        QCOMPARE(menuRows(menu), expected);

        QCOMPARE(menu->subMenus().size(), 1);
        RoundMenu *pointsMenu = menu->subMenus().first();
        // As a child of the menu the sub-menu is deleted along with it and stays out of what
        // openMenus counts.
        QCOMPARE(pointsMenu->parent(), menu);
        QCOMPARE(menuRows(pointsMenu),
                 (QStringList{"[ ] 1000", "[ ] 5000", "[x] 10000", "[ ] 50000", "[ ] 100000"}));
        QActionGroup *group = pointsMenu->menuActions().first()->actionGroup();
        // An exclusive group keeps a single number checked. The loop after it makes sure that no
        // entry was left out of the group.
        QVERIFY(group && group->isExclusive());
        for (QAction *action : pointsMenu->menuActions())
            QCOMPARE(action->actionGroup(), group);
        closeMenus(&plot);
    }

    // The menu is closed before an entry runs, so the entry's signals find it hidden.
    void choosingAnEntryClosesTheMenuFirst_data()
    {
        QTest::addColumn<bool>("subMenu");
        QTest::addColumn<QString>("entry");
        QTest::newRow("50000 from the sub-menu") << true << "50000";
        QTest::newRow("grid") << false << "Grid";
        QTest::newRow("auto-scroll") << false << "Auto-scroll X";
        QTest::newRow("view all") << false << "View All";
        QTest::newRow("auto range") << false << "Auto Range";
        QTest::newRow("export CSV") << false << "Export CSV";
    }
    void choosingAnEntryClosesTheMenuFirst()
    {
        QFETCH(bool, subMenu);
        QFETCH(QString, entry);
        RealtimePlotWidget plot;
        // A manual range turns auto-scroll off, so the entries that restore it have something to
        // change, and their signals show when they ran.
        plot.setXRange(0, 10);
        plot.showContextMenu(QPoint(100, 100));
        // The menu deletes itself once closed, so it is held by a QPointer, which then turns null.
        // With no open menu, value(0) gives null as well and the next line fails.
        QPointer<CheckableMenu> menu = openMenus(&plot).value(0);
        QVERIFY(menu);
        // The cast gives both branches the same type, since the sub-menu is a RoundMenu and the
        // menu itself a CheckableMenu.
        RoundMenu *owner = subMenu ? menu->subMenus().first() : static_cast<RoundMenu *>(menu);
        QAction *action = actionNamed(owner, entry);
        QVERIFY(action);
        QList<bool> shownWhenRun;
        // Writes down, each time it is called, whether the menu is still on screen. A menu already
        // deleted counts as hidden.
        const auto note = [&] { shownWhenRun.append(menu && menu->isVisible()); };
        connect(&plot, &RealtimePlotWidget::rangeChanged, this, note);
        connect(&plot, &RealtimePlotWidget::appearanceChanged, this, note);
        connect(&plot, &RealtimePlotWidget::interactionChanged, this, note);
        // The export's save dialog runs modally: it is noted, then cancelled.
        test::FileDialogDriver cancelDialog([&](QFileDialog *dialog) {
            // The export sends none of the three signals before its dialog, so the dialog's
            // opening is the moment noted for that entry.
            note();
            dialog->reject();
        });
        // The entry runs in full inside this call, including the modal dialog of the export, so
        // everything has been noted when it returns.
        action->trigger();
        QVERIFY(!menu || !menu->isVisible());
        QVERIFY(!shownWhenRun.contains(true));
        if (entry == QLatin1String("50000"))
            QCOMPARE(plot.maximumVisiblePoints(), 50000);
        // The grid is on in a new plot, so choosing its entry turns it off.
        if (entry == QLatin1String("Grid"))
            QVERIFY(!plot.isGridVisible());
        if (entry == QLatin1String("Auto-scroll X") || entry.startsWith(QLatin1String("Auto Range"))
            || entry == QLatin1String("View All"))
            QVERIFY(plot.autoScroll());
        // An empty list holds no true value either, so without this line an entry that did nothing
        // would pass the check above.
        QVERIFY(!shownWhenRun.isEmpty());
        QCOMPARE(cancelDialog.seen(), entry == QLatin1String("Export CSV"));
        // The deletion asked for by the close is still only posted; once it is sent, the QPointer
        // has to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(menu.isNull());
    }
};

// The generated moc code follows the class for the same reason as in any source file that defines
// its own Q_OBJECT class: it needs the full definition before it.
TMSL_TEST_MAIN(TstRealtimePlotView)

#include "tst_realtime_plot_view.moc"
