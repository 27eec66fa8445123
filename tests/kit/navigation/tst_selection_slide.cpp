/*
 * Checks the pure geometry behind a sliding selection mark: the rectangle for a given time, the
 * point-to-point variant with its easing curve, and the rounding to whole pixels. When start and
 * end lie on one line, the mark stretches until 200 ms to cover both places, then shrinks onto the
 * target until 600 ms. When they do not, it grows inside the target from the edge nearer to the
 * start. Data functions supply the rows for the test of the same name, and no widget is involved.
 */
#include "kit/navigation/selection_slide.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace LumoraQt;

class TstSelectionSlide : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameLine_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QRectF>("end");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QRectF>("expected");
        // Both marks share x 0 and width 3, which puts them on one vertical line. They span y 10
        // to 26 and y 110 to 126, so the rectangle covering both starts at 10 and is 126 - 10 =
        // 116 high.
        const QRectF top(0, 10, 3, 16), bottom(0, 110, 3, 16);
        QTest::newRow("down, start") << Qt::Vertical << top << bottom << 0 << top;
        QTest::newRow("down, ms 200 covers both") << Qt::Vertical << top << bottom << 200 << QRectF(0, 10, 3, 116);
        QTest::newRow("down, ms 600") << Qt::Vertical << top << bottom << 600 << bottom;
        // Times outside 0 to 600 are clamped: 900 gives the end rectangle and -40 the start, so a
        // late or early tick cannot overshoot.
        QTest::newRow("down, past the end") << Qt::Vertical << top << bottom << 900 << bottom;
        QTest::newRow("down, before the start") << Qt::Vertical << top << bottom << -40 << top;
        QTest::newRow("up, ms 200 covers both") << Qt::Vertical << bottom << top << 200 << QRectF(0, 10, 3, 116);
        QTest::newRow("up, ms 600") << Qt::Vertical << bottom << top << 600 << top;
        // The horizontal rows repeat this along x: the far edge is 200 + 16 = 216, and y and
        // height stay as they are.
        const QRectF left(0, 37, 16, 3), right(200, 37, 16, 3);
        QTest::newRow("right, ms 200 spans 0 to 216") << Qt::Horizontal << left << right << 200
                                                      << QRectF(0, 37, 216, 3);
        QTest::newRow("right, ms 600") << Qt::Horizontal << left << right << 600 << right;
        QTest::newRow("left, ms 200") << Qt::Horizontal << right << left << 200 << QRectF(0, 37, 216, 3);
        QTest::newRow("left, ms 600") << Qt::Horizontal << right << left << 600 << left;
    }

    void sameLine()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QRectF, start);
        QFETCH(QRectF, end);
        QFETCH(int, ms);
        QFETCH(QRectF, expected);
        const QRectF actual = stretchSlideRect(start, end, ms, orientation);
        // Each component is compared with an absolute tolerance, which also works where the
        // expected value is 0. The message prints the actual rectangle, as the row name alone
        // would not show which component is off.
        QVERIFY2(qAbs(actual.x() - expected.x()) < 1e-6 && qAbs(actual.y() - expected.y()) < 1e-6
                     && qAbs(actual.width() - expected.width()) < 1e-6
                     && qAbs(actual.height() - expected.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(actual.x()).arg(actual.y()).arg(actual.width()).arg(actual.height())));
    }

    void leadingEdges()
    {
        const QRectF top(0, 10, 3, 16), bottom(0, 110, 3, 16);
        // Moving down: the bottom edge runs ahead, the top stays; then the top catches up while
        // the bottom waits at the target's bottom.
        QRectF r = stretchSlideRect(top, bottom, 100, Qt::Vertical);
        QCOMPARE(r.y(), 10.0);
        QVERIFY(r.bottom() > 26 && r.bottom() < 126);
        r = stretchSlideRect(top, bottom, 400, Qt::Vertical);
        // QRectF::bottom() is y plus height, so the target's bottom is 110 + 16 = 126. At 400 ms
        // the second phase, from 200 to 600, is half done.
        QVERIFY(qAbs(r.bottom() - 126) < 1e-9);
        QVERIFY(r.y() > 10 && r.y() < 110);
        // Moving up: the top edge runs ahead, the bottom stays; then the bottom catches up.
        r = stretchSlideRect(bottom, top, 100, Qt::Vertical);
        QVERIFY(qAbs(r.bottom() - 126) < 1e-9);
        QVERIFY(r.y() < 110 && r.y() > 10);
        r = stretchSlideRect(bottom, top, 400, Qt::Vertical);
        QCOMPARE(r.y(), 10.0);
        QVERIFY(r.bottom() > 26 && r.bottom() < 126);
        // Phase 1 starts slowly, phase 2 fast: the stretch is mostly done late, the shrink early.
        QVERIFY(stretchSlideRect(top, bottom, 100, Qt::Vertical).height() < 16 + 50);
        // Stretched, the mark is 116 high, 100 more than at rest, so 16 + 50 marks the halfway
        // point. At 100 ms, half of phase 1, less than half of the growth is done; at 300 ms, a
        // quarter of phase 2, more than half of the shrinking is.
        QVERIFY(stretchSlideRect(top, bottom, 300, Qt::Vertical).height() < 16 + 50);
    }

    void growsInOffTheLine_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QRectF>("end");
        QTest::addColumn<QRectF>("atStart");
        // The target's x of 5 differs from the x of both starts, so neither lies on its line; the
        // second start is only 1 px off and still counts. A start at y 10 is above 110, so growth
        // begins at the top edge with height 0; one at y 200 is below, so it begins at 110 + 16 =
        // 126.
        const QRectF target(5, 110, 3, 16);
        QTest::newRow("from above: the top edge") << Qt::Vertical << QRectF(0, 10, 3, 16) << target
                                                  << QRectF(5, 110, 3, 0);
        QTest::newRow("from below: the bottom edge") << Qt::Vertical << QRectF(4, 200, 3, 16) << target
                                                     << QRectF(5, 126, 3, 0);
        const QRectF under(100, 40, 16, 3);
        // Horizontally y decides whether the marks share a line and x picks the edge: a start at 0
        // grows from x 100, one at 300 from 100 + 16 = 116.
        QTest::newRow("from the left: the left edge") << Qt::Horizontal << QRectF(0, 37, 16, 3) << under
                                                      << QRectF(100, 40, 0, 3);
        QTest::newRow("from the right: the right edge") << Qt::Horizontal << QRectF(300, 38.5, 16, 3) << under
                                                        << QRectF(116, 40, 0, 3);
    }

    void growsInOffTheLine()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QRectF, start);
        QFETCH(QRectF, end);
        QFETCH(QRectF, atStart);
        QCOMPARE(stretchSlideRect(start, end, 0, orientation), atStart);
        QCOMPARE(stretchSlideRect(start, end, 600, orientation), end);
        const QRectF mid = stretchSlideRect(start, end, 100, orientation);
        // Partway through, the mark must stay inside the target, have an area and not be complete
        // yet; a jump straight to the end would fail here.
        QVERIFY(end.contains(mid));
        QVERIFY(mid.width() * mid.height() > 0 && mid != end);
    }

    void pointToPointKeepsTheSize()
    {
        const QRectF from(0, 0, 40, 30), to(100, 10, 80, 20);
        // Only the position is interpolated: halfway from (0, 0) to (100, 10) is (50, 5). The size
        // stays 40 by 30 even at 1.0, although the target is 80 by 20.
        QCOMPARE(pointToPointSlideRect(from, to, 0.5), QRectF(50, 5, 40, 30));
        QCOMPARE(pointToPointSlideRect(from, to, 1.0), QRectF(100, 10, 40, 30));
        const QEasingCurve curve = pointToPointSlideCurve();
        QCOMPARE(curve.valueForProgress(0), 0.0);
        QCOMPARE(curve.valueForProgress(1), 1.0);
        // Being past half the way at half the time means that the curve runs ahead of a linear
        // one.
        QVERIFY(curve.valueForProgress(0.5) > 0.5);
        QCOMPARE(pointToPointSlideDuration, 187);
    }

    void pixelRounding_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("whole") << QRectF(3, 4, 16, 3) << QRect(3, 4, 16, 3);
        // The expected values match rounding the edges, not the size: 10.4 becomes 10 and the
        // right edge 13.7 becomes 14, so the width is 4 although 3.3 alone would round to 3.
        QTest::newRow("half pixel") << QRectF(10.4, 20.6, 3.3, 16.2) << QRect(10, 21, 4, 16);
        // Here the edges 0.5 and 10.9 become 1 and 11, which leaves a width of 10.
        QTest::newRow("x rounded up") << QRectF(0.5, 0, 10.4, 3) << QRect(1, 0, 10, 3);
    }

    void pixelRounding()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRect, pixels);
        QCOMPARE(slideRectToPixels(rect), pixels);
    }
};

TMSL_TEST_APPLESS_MAIN(TstSelectionSlide)

#include "tst_selection_slide.moc"
