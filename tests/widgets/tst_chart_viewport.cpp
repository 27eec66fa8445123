/*
 * Checks how a chart widget's value cursor is placed, drawn, dragged, hovered and cleared, and how
 * its plot area and series colours are worked out. The mouse tests start from a fixture of fixed
 * size and range, so that pixel columns convert to x values by hand. They send events straight to
 * the widget and then read its public cursor fields. The two callbacks fill a list and a counter,
 * which shows when the widget reports a change and when it stays silent. Functions ending in _data
 * supply the rows for the test of the same name.
 */
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "widgets/chart_viewport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tmsl;
using tmsl::test::doubleClickLeft;
using tmsl::test::dragLeft;
using tmsl::test::pressLeft;
using tmsl::test::releaseLeft;
using tmsl::test::sendMouse;

namespace {

// A 400 × 300 viewport over x 0 to 100: its area is (58, 18, 324, 240), so x 50 sits at 220.
struct Viewport {
    ChartViewport plot;
    QList<double> moves;
    int clears = 0;

    // The callbacks capture this, so the fixture has to stay where it was built; the tests declare
    // it as a local and do not hand it on.
    Viewport()
    {
        plot.resize(400, 300);
        // With 100 units over 324 px a column converts as (pixel − 58) / 324 × 100: column 220
        // gives 162 / 324 = 0.5, hence 50.
        plot.setXRange(0.0, 100.0);
        plot.setYRange(0.0, 1.0);
        plot.cursorMoved = [this](double x) { moves.append(x); };
        plot.cursorCleared = [this] { ++clears; };
    }
};

} // namespace

class TstChartViewport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before each test function and each data row, so the reset also comes
    // between two rows of one table.
    void init() { LumoraQt::test::resetKit(); }

    void constructorHidesLegendAndTags()
    {
        ChartViewport plot;
        // A larger minimum would stop resize() from reaching the widths of 76 and 77 px used
        // further down.
        QCOMPARE(plot.minimumSize(), QSize(1, 1));
        QVERIFY(!plot.isLegendVisible());
        QVERIFY(!plot.areValueTagsVisible());
        QVERIFY(!plot.cursorVisible);
        QVERIFY(!plot.draggingCursor);
        QVERIFY(!plot.pressedInPlot);
        QCOMPARE(plot.cursorX, 0.0);
    }

    void plotAreaFollowsTheValueTags_data()
    {
        QTest::addColumn<bool>("tags");
        QTest::addColumn<QRectF>("area");
        QTest::newRow("tags off") << false << QRectF(58, 18, 324, 240);
        // The tags take 40 px more on the right: 400 − 58 − 58 = 284. The left edge and the height
        // stay.
        QTest::newRow("tags on") << true << QRectF(58, 18, 284, 240);
    }

    void plotAreaFollowsTheValueTags()
    {
        QFETCH(bool, tags);
        QFETCH(QRectF, area);
        ChartViewport plot;
        plot.resize(400, 300);
        plot.setValueTagsVisible(tags);
        QCOMPARE(plot.plotArea(), area);
    }

    // The kit never keeps a view narrower than 1e-6; at that narrowest view the mapping stays
    // finite and exact.
    void toPixelXAtTheNarrowestView()
    {
        Viewport v;
        v.plot.setXRange(0.0, 1e-6);
        // Confirms that the view was not widened first; otherwise the pixels below would be
        // checked at another scale.
        QCOMPARE(v.plot.xMaximum(), 1e-6);
        const QRectF area = v.plot.plotArea();
        QCOMPARE(v.plot.toPixelX(0.5e-6, area), 220.0);
        QCOMPARE(v.plot.toPixelX(0.0, area), 58.0);
        QCOMPARE(v.plot.toPixelX(1e-6, area), 382.0);
    }

    void drawCursorOnlyInsideTheRange_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("inside") << true << 50.0 << true;
        QTest::newRow("hidden") << false << 50.0 << false;
        // Half a unit outside 0 to 100 is enough to leave the line out.
        QTest::newRow("left of the view") << true << -0.5 << false;
        QTest::newRow("right of the view") << true << 100.5 << false;
    }

    void drawCursorOnlyInsideTheRange()
    {
        QFETCH(bool, visible);
        QFETCH(double, x);
        QFETCH(bool, drawn);
        Viewport v;
        v.plot.cursorVisible = visible;
        v.plot.cursorX = x;
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        // On a transparent image a pixel with alpha above zero can only be ink from the cursor
        // line.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPen before = painter.pen();
        // The line at x 50.5 px lies on the middle of pixel column 50.
        v.plot.drawCursor(&painter, QRectF(0.5, 10, 100, 200), QColor(0, 0, 255));
        // Read before end(), because an ended painter has no pen to report.
        const QPen after = painter.pen();
        painter.end();
        int inked = 0;
        // Scans the whole image, so ink beside column 50 or past the line's ends fails at the
        // first such pixel.
        for (int y = 0; y < 300; ++y) {
            for (int column = 0; column < 400; ++column) {
                if (qAlpha(image.pixel(column, y)) != 0) {
                    QCOMPARE(column, 50);
                    QVERIFY(y >= 9 && y <= 210); // the square caps reach half a pixel out
                    ++inked;
                }
            }
        }
        QCOMPARE(inked > 0, drawn);
        if (!drawn) {
            QCOMPARE(after, before);
            return;
        }
        // The pen stays set for the caller.
        QCOMPARE(after.widthF(), 1.0);
        QCOMPARE(after.style(), Qt::DashLine);
        QCOMPARE(after.capStyle(), Qt::SquareCap);
        QCOMPARE(after.joinStyle(), Qt::BevelJoin);
        QCOMPARE(after.color(), QColor(0, 0, 255));
        // Drawn from the top, the first dash covers four pen widths from y 10, so row 12 is fully
        // inked by a 1 px pen.
        QCOMPARE(QColor(image.pixel(50, 12)), QColor(0, 0, 255));
    }

    void onCursorWithinFourPixels_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("on");
        QTest::newRow("on the line") << true << QPointF(220, 100) << true;
        QTest::newRow("4 px right") << true << QPointF(224, 100) << true;
        QTest::newRow("4 px left") << true << QPointF(216, 100) << true;
        QTest::newRow("5 px right") << true << QPointF(225, 100) << false;
        QTest::newRow("hidden") << false << QPointF(220, 100) << false;
        // The height counts too: the area runs from y 18 to 258, so 10 and 270 miss it even in the
        // cursor's own column.
        QTest::newRow("above the area") << true << QPointF(220, 10) << false;
        QTest::newRow("below the area") << true << QPointF(220, 270) << false;
    }

    void onCursorWithinFourPixels()
    {
        QFETCH(bool, visible);
        QFETCH(QPointF, point);
        QFETCH(bool, on);
        Viewport v;
        v.plot.cursorX = 50.0;
        v.plot.cursorVisible = visible;
        QCOMPARE(v.plot.onCursor(point), on);
    }

    void placeCursorClampsToTheArea_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("pixel");
        QTest::addColumn<double>("x");
        QTest::newRow("middle") << 400 << 220.0 << 50.0;
        // Columns outside 58 to 382 are pulled to the nearer edge first: 3 becomes 58, which is x
        // 0, and 1000 becomes 382, which is x 100.
        QTest::newRow("left of the area") << 400 << 3.0 << 0.0;
        QTest::newRow("right of the area") << 400 << 1000.0 << 100.0;
        // An area of 1 px or none: the fraction is the pixel offset itself, no division.
        QTest::newRow("1 px area") << 77 << 300.0 << 100.0;
        // The side margins take 76 px. At width 77 column 300 is clamped to 59, offset 1, hence
        // 100; at width 76 it is clamped to 58, offset 0, hence 0.
        QTest::newRow("0 px area") << 76 << 300.0 << 0.0;
    }

    void placeCursorClampsToTheArea()
    {
        QFETCH(int, width);
        QFETCH(double, pixel);
        QFETCH(double, x);
        Viewport v;
        v.plot.resize(width, 300);
        v.plot.placeCursor(pixel);
        QVERIFY(v.plot.cursorVisible);
        QCOMPARE(v.plot.cursorX, x);
        // One placement calls back once, with the clamped x.
        QCOMPARE(v.moves, QList<double>{x});
    }

    // Hiding from code ends a drag in progress too, yet neither callback runs. Clearing by double
    // click, tested below, does report.
    void hideCursorCallsNothingBack()
    {
        Viewport v;
        v.plot.placeCursor(220);
        v.plot.draggingCursor = true;
        // Drops the entry left by placeCursor, so the list shows what hideCursor adds.
        v.moves.clear();
        v.plot.hideCursor();
        QVERIFY(!v.plot.cursorVisible);
        QVERIFY(!v.plot.draggingCursor);
        QVERIFY(v.moves.isEmpty());
        QCOMPARE(v.clears, 0);
    }

    // A press only remembers its position. The cursor appears on release, unless the pointer has
    // moved far enough in between to make it a pan.
    void clickPlacesTheCursorAtTheClickColumn()
    {
        Viewport v;
        pressLeft(&v.plot, QPointF(220, 100));
        QVERIFY(v.plot.pressedInPlot);
        QCOMPARE(v.plot.pressPos, QPointF(220, 100));
        QVERIFY(!v.plot.cursorVisible);
        // A tremble below the drag distance is still a click and does not pan.
        dragLeft(&v.plot, QPointF(220 + QApplication::startDragDistance() - 1, 100));
        QCOMPARE(v.plot.xMinimum(), 0.0);
        releaseLeft(&v.plot, QPointF(220, 100));
        QVERIFY(v.plot.cursorVisible);
        QCOMPARE(v.plot.cursorX, 50.0);
        QCOMPARE(v.moves, QList<double>{50.0});
        QCOMPARE(v.plot.xMinimum(), 0.0);
        QCOMPARE(v.plot.xMaximum(), 100.0);
    }

    void dragBeyondTheDragDistancePansAndPlacesNothing()
    {
        Viewport v;
        pressLeft(&v.plot, QPointF(220, 100));
        dragLeft(&v.plot, QPointF(220 + QApplication::startDragDistance() + 30, 100));
        // Passing the drag distance ends the click, so the later release places nothing.
        QVERIFY(!v.plot.pressedInPlot);
        releaseLeft(&v.plot, QPointF(220 + QApplication::startDragDistance() + 30, 100));
        QVERIFY(!v.plot.cursorVisible);
        QVERIFY(v.moves.isEmpty());
        // Dragged right, the view moved left.
        QVERIFY(v.plot.xMinimum() < 0.0);
        // A pan shifts both ends by the same amount; the tolerance covers rounding.
        QVERIFY(qAbs(v.plot.xMaximum() - v.plot.xMinimum() - 100.0) < 1e-9);
    }

    void pressOnTheCursorDragsItWithoutPanning()
    {
        Viewport v;
        v.plot.placeCursor(220);
        v.moves.clear();
        // 3 px off the line is still within reach, so the press takes hold of the cursor instead
        // of starting a click or a pan.
        pressLeft(&v.plot, QPointF(223, 100));
        QVERIFY(v.plot.draggingCursor);
        QVERIFY(!v.plot.pressedInPlot);
        dragLeft(&v.plot, QPointF(139, 140));
        dragLeft(&v.plot, QPointF(301, 60));
        // 139 gives 81 / 324 = 0.25 and 301 gives 243 / 324 = 0.75. The cursor goes to the pointer
        // itself; the 3 px between press and line are not carried along.
        QCOMPARE(v.moves, (QList<double>{25.0, 75.0}));
        QCOMPARE(v.plot.cursorX, 75.0);
        releaseLeft(&v.plot, QPointF(301, 60));
        QVERIFY(!v.plot.draggingCursor);
        QCOMPARE(v.moves.size(), 2);
        QCOMPARE(v.plot.xMinimum(), 0.0);
        QCOMPARE(v.plot.xMaximum(), 100.0);
        // The pointer also moved up and down by tens of pixels, which a pan would have turned into
        // a shift of y.
        QCOMPARE(v.plot.yMinimum(), 0.0);
    }

    void cursorDraggedPastTheEdgesIsPinned()
    {
        Viewport v;
        v.plot.placeCursor(220);
        pressLeft(&v.plot, QPointF(220, 100));
        dragLeft(&v.plot, QPointF(5, 100));
        QCOMPARE(v.plot.cursorX, v.plot.xMinimum());
        dragLeft(&v.plot, QPointF(395, 100));
        QCOMPARE(v.plot.cursorX, v.plot.xMaximum());
        releaseLeft(&v.plot, QPointF(395, 100));
    }

    void pressLeftOfTheAreaIsNotInThePlot()
    {
        Viewport v;
        // Column 30 lies in the left margin, which ends at 58, so press and release there do not
        // make a click in the plot.
        pressLeft(&v.plot, QPointF(30, 100));
        QVERIFY(!v.plot.pressedInPlot);
        releaseLeft(&v.plot, QPointF(30, 100));
        QVERIFY(!v.plot.cursorVisible);
        QVERIFY(v.moves.isEmpty());
    }

    void otherButtonsReachTheKit()
    {
        Viewport v;
        v.plot.placeCursor(220);
        v.moves.clear();
        // A right press on the cursor line is the kit's (zoom or menu), not a cursor drag.
        sendMouse(&v.plot, QEvent::MouseButtonPress, QPointF(220, 100), Qt::RightButton, Qt::RightButton);
        QVERIFY(!v.plot.draggingCursor);
        QVERIFY(!v.plot.pressedInPlot);
        sendMouse(&v.plot, QEvent::MouseMove, QPointF(260, 100), Qt::NoButton, Qt::RightButton);
        sendMouse(&v.plot, QEvent::MouseButtonRelease, QPointF(260, 100), Qt::RightButton, Qt::NoButton);
        QVERIFY(v.moves.isEmpty());
        // The right drag zoomed.
        QVERIFY(v.plot.xMaximum() - v.plot.xMinimum() != 100.0);
    }

    void hoverOverTheCursorShowsTheResizeShape()
    {
        Viewport v;
        v.plot.placeCursor(220);
        sendMouse(&v.plot, QEvent::MouseMove, QPointF(222, 100), Qt::NoButton, Qt::NoButton);
        // Tells a shape set on the widget itself from one inherited from a parent.
        QVERIFY(v.plot.testAttribute(Qt::WA_SetCursor));
        QCOMPARE(v.plot.cursor().shape(), Qt::SizeHorCursor);
        sendMouse(&v.plot, QEvent::MouseMove, QPointF(300, 100), Qt::NoButton, Qt::NoButton);
        QCOMPARE(v.plot.cursor().shape(), Qt::ArrowCursor);
    }

    void doubleClickInsideClearsTheCursorAndResetsTheView()
    {
        Viewport v;
        v.plot.placeCursor(300);
        // Off beforehand, so the check after the double click proves that the reset turned it on.
        QVERIFY(!v.plot.autoScroll());
        doubleClickLeft(&v.plot, QPointF(220, 100));
        QVERIFY(!v.plot.cursorVisible);
        QVERIFY(!v.plot.draggingCursor);
        QVERIFY(!v.plot.pressedInPlot);
        QCOMPARE(v.clears, 1);
        QVERIFY(v.plot.autoScroll());
        QVERIFY(v.plot.autoYRange());
    }

    void doubleClickOutsideReachesOnlyTheKit()
    {
        Viewport v;
        v.plot.placeCursor(300);
        doubleClickLeft(&v.plot, QPointF(30, 100));
        QVERIFY(v.plot.cursorVisible);
        QCOMPARE(v.clears, 0);
        QVERIFY(!v.plot.autoScroll());
    }

    void seriesColoursFollowTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        QTest::newRow("light 0") << false << 0 << QColor(0x0078D4);
        QTest::newRow("light 7") << false << 7 << QColor(0x607D8B);
        QTest::newRow("light 9") << false << 9 << QColor(0xF44336);
        QTest::newRow("dark 0") << true << 0 << QColor(0x4AA3DF);
        QTest::newRow("dark 6") << true << 6 << QColor(0xBCAAA4);
        QTest::newRow("dark 9") << true << 9 << QColor(0xFF7069);
        // A negative index counts back from the end instead of reading outside the palette.
        QTest::newRow("light -1") << false << -1 << QColor(0x607D8B);
        QTest::newRow("dark -1") << true << -1 << QColor(0xB0BEC5);
        // The light rows for 7, -1 and -9 share one colour, as a wrap over eight entries gives: -1
        // + 8 = 7 and -9 + 16 = 7.
        QTest::newRow("light -9") << false << -9 << QColor(0x607D8B);
    }

    void seriesColoursFollowTheTheme()
    {
        QFETCH(bool, dark);
        QFETCH(int, index);
        QFETCH(QColor, color);
        // The colour lookup takes no theme argument, so the theme has to be set before the call.
        tmsl::test::setKitTheme(dark);
        QCOMPARE(chartSeriesColor(index), color);
        QCOMPARE(chartSeriesColor(index).alpha(), 255);
    }
};

TMSL_TEST_MAIN(TstChartViewport)
#include "tst_chart_viewport.moc"
