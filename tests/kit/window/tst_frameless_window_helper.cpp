/*
 * Checks hit testing, cursor shapes, moving and resizing of frameless windows by calling the
 * helper directly, with presses and drags passed in as plain positions. A typical test shows a
 * window at a known place, presses on an edge or the title bar, applies a move or resize step and
 * compares the geometry and the helper's state. Hit tests and cursor updates take positions inside
 * the window, while presses, moves and resizes take global ones, hence the many mapToGlobal calls.
 * Some tests swap the window-system hooks, which are set for no particular window and so must be
 * put back before the next test.
 */
#include "kit/window/frameless_window_helper.h"
#include "kit/window/lumora_window.h"
#include "kit/window/title_bar.h"
#include "kit/label/label.h"
#include "tests/kit/support/kit_test.h"
#include "tests/kit/window/shown_window.h"
#include "tests/support/test_main.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::showWindowAt;

// Test data columns go through Qt's meta-type system, so the enum is made known to it here. The
// macro specialises a Qt template and therefore stands outside any namespace, with the full type
// name.
Q_DECLARE_METATYPE(LumoraQt::FramelessArea)

namespace {

// Restores the real window-system calls whatever the test did.
struct HookGuard {
    // A failed check returns from the test function at once, so the reset sits in a destructor,
    // which runs on that path too.
    ~HookGuard() { Private::setWindowSystemHooks({}); }
};

} // namespace

// Qt Test finds the tests by their private slots, and a slot with the suffix _data fills the rows
// for the slot of the same name, so the two must be renamed together.
class TstFramelessWindowHelper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }
    // Runs after failed tests too. Hooks may hold references to local variables of a test, so none
    // may stay installed once that test has returned.
    void cleanup() { Private::setWindowSystemHooks({}); }

    void hitTestBandsAndCorners_data()
    {
        // The rows assume the default 800 by 600 window. The bands reach from 0 to 4 and from 796
        // to 800, so 5 and 795 are the first positions outside them.
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<FramelessArea>("area");
        QTest::newRow("top left") << QPoint(0, 0) << FramelessArea::TopLeft;
        // One past the last pixel, 799 and 599, still counts, because the far bands are measured
        // from the width and height.
        QTest::newRow("bottom right outermost") << QPoint(800, 600) << FramelessArea::BottomRight;
        QTest::newRow("bottom right inner") << QPoint(796, 596) << FramelessArea::BottomRight;
        QTest::newRow("top right") << QPoint(798, 2) << FramelessArea::TopRight;
        QTest::newRow("bottom left") << QPoint(4, 597) << FramelessArea::BottomLeft;
        QTest::newRow("right band") << QPoint(796, 300) << FramelessArea::Right;
        QTest::newRow("left band") << QPoint(4, 300) << FramelessArea::Left;
        QTest::newRow("top band") << QPoint(400, 4) << FramelessArea::Top;
        QTest::newRow("bottom band") << QPoint(400, 600) << FramelessArea::Bottom;
        QTest::newRow("past left band") << QPoint(5, 300) << FramelessArea::NoArea;
        QTest::newRow("before right band") << QPoint(795, 300) << FramelessArea::NoArea;
        QTest::newRow("inside") << QPoint(400, 300) << FramelessArea::NoArea;
        QTest::newRow("title bar background") << QPoint(400, 30) << FramelessArea::Caption;
        // Not a real position: the test replaces (-1, -1) with the centre of the title label,
        // whose place is known only after layout.
        QTest::newRow("title text") << QPoint(-1, -1) << FramelessArea::NoArea;
        // Lies within the height of the title bar but on a button, which has to keep its own
        // clicks instead of starting a move.
        QTest::newRow("close button") << QPoint(780, 16) << FramelessArea::NoArea;
    }
    void hitTestBandsAndCorners()
    {
        QFETCH(QPoint, pos);
        QFETCH(FramelessArea, area);
        LumoraWidget window;
        window.setWindowTitle(QStringLiteral("Line 2"));
        showWindowAt(window);
        // The label's geometry is relative to the title bar. It serves as a window position
        // because this window's bar starts at (0, 0).
        if (pos == QPoint(-1, -1))
            pos = window.titleBar()->titleLabel()->geometry().center();
        QCOMPARE(window.framelessHelper()->hitTestFramelessArea(pos), area);
    }

    // With a width of 8 the right band starts at 8 - 4 = 4, where the left band ends, so x = 4
    // lies in both and counts as left. Height works the same way: y = 4 counts as top, y = 7 only
    // as bottom. The window is never shown, as the test needs only its size.
    void narrowWindowsLetLeftAndTopBandsWin()
    {
        QWidget window;
        window.resize(8, 8);
        FramelessWindowHelper helper(&window);
        QCOMPARE(helper.hitTestFramelessArea(QPoint(4, 4)), FramelessArea::TopLeft);
        QCOMPARE(helper.hitTestFramelessArea(QPoint(6, 2)), FramelessArea::TopRight);
        QCOMPARE(helper.hitTestFramelessArea(QPoint(8, 4)), FramelessArea::TopRight);
        QCOMPARE(helper.hitTestFramelessArea(QPoint(2, 7)), FramelessArea::BottomLeft);
    }

    void captionNeedsAVisibleLivingTitleBar()
    {
        LumoraWidget window;
        showWindowAt(window);
        FramelessWindowHelper *helper = window.framelessHelper();
        QCOMPARE(helper->hitTestFramelessArea(QPoint(400, 30)), FramelessArea::Caption);
        window.titleBar()->hide();
        QCOMPARE(helper->hitTestFramelessArea(QPoint(400, 30)), FramelessArea::NoArea);
        window.titleBar()->show();
        // The bar was shown again first, so the missing caption below comes from the deletion and
        // not from the earlier hide. The helper must then report null instead of keeping a
        // dangling pointer.
        delete window.titleBar();
        QCOMPARE(helper->titleBar(), nullptr);
        QCOMPARE(helper->hitTestFramelessArea(QPoint(400, 30)), FramelessArea::NoArea);
        // A press there now is nothing special and reaches the base class.
        helper->handleMousePress(window.mapToGlobal(QPoint(400, 30)), Qt::LeftButton);
        QVERIFY(!helper->isProcessingFramelessAction());
    }

    void maximisedWindowsHaveNoFramelessArea()
    {
        LumoraWidget window;
        showWindowAt(window);
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        FramelessWindowHelper *helper = window.framelessHelper();
        // In a normal window these three would be a corner, the opposite corner and the caption.
        for (const QPoint &pos : {QPoint(0, 0), QPoint(window.width(), window.height()), QPoint(400, 30)})
            QCOMPARE(helper->hitTestFramelessArea(pos), FramelessArea::NoArea);
        // The wait cursor is a marker: on a maximised window the helper must leave a cursor set by
        // others alone, even at a corner.
        window.setCursor(Qt::WaitCursor);
        helper->updateFramelessCursor(QPoint(0, 0));
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        helper->handleMousePress(window.mapToGlobal(QPoint(0, 0)), Qt::LeftButton);
        QVERIFY(!helper->isPressed());
        QVERIFY(!helper->isProcessingFramelessAction());
    }

    void hoverCursorFollowsTheArea_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("shape");
        QTest::newRow("caption") << QPoint(400, 30) << int(Qt::SizeAllCursor);
        QTest::newRow("left") << QPoint(2, 300) << int(Qt::SizeHorCursor);
        QTest::newRow("bottom") << QPoint(400, 598) << int(Qt::SizeVerCursor);
        QTest::newRow("top left") << QPoint(1, 1) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top right") << QPoint(799, 1) << int(Qt::SizeBDiagCursor);
        QTest::newRow("nothing") << QPoint(400, 300) << int(Qt::ArrowCursor);
    }
    void hoverCursorFollowsTheArea()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, shape);
        LumoraWidget window;
        showWindowAt(window);
        // No row expects the wait cursor, so every row proves that the helper has set a shape
        // itself, including the arrow where there is no area.
        window.setCursor(Qt::WaitCursor);
        window.framelessHelper()->updateFramelessCursor(pos);
        QCOMPARE(int(window.cursor().shape()), shape);
        // Tells an arrow that was set from one that merely shows because no cursor is set.
        QVERIFY(window.testAttribute(Qt::WA_SetCursor));
    }

    void leftEdgeResizeKeepsTheRightEdgeAtTheMinimumWidth()
    {
        LumoraWidget window;
        window.setMinimumSize(300, 200);
        showWindowAt(window, QRect(100, 100, 400, 300));
        FramelessWindowHelper *helper = window.framelessHelper();
        const QPoint press = window.mapToGlobal(QPoint(2, 150));
        helper->handleMousePress(press, Qt::LeftButton);
        QVERIFY(helper->isPressed());
        QVERIFY(helper->isManualResize());
        // The apply calls below work only while no system gesture is active, so this has to hold
        // first.
        QVERIFY(!helper->isSystemActionActive());
        QCOMPARE(helper->edges(), Qt::Edges(Qt::LeftEdge));
        const QRect start = window.geometry();
        QCOMPARE(helper->startGeometry(), start);
        // The window spans x 100 to 499. Moving its left edge by 250 would leave a width of 150,
        // so the edge stops at x = 200, where the minimum of 300 is reached.
        helper->applyManualResize(press + QPoint(250, 0));
        QCOMPARE(window.geometry().right(), start.right());
        QCOMPARE(window.geometry().width(), 300);
        // Each step is computed from the geometry at the press, not from the previous step: the
        // left edge goes to 100 - 30 = 70 and the width to 430, whatever the clamped step before
        // did.
        helper->applyManualResize(press + QPoint(-30, 0));
        QCOMPARE(window.geometry(), start.adjusted(-30, 0, 0, 0));
    }

    void topLeftCornerMovesBothEdges()
    {
        LumoraWidget window;
        showWindowAt(window, QRect(100, 100, 400, 300));
        FramelessWindowHelper *helper = window.framelessHelper();
        const QPoint press = window.mapToGlobal(QPoint(1, 1));
        helper->handleMousePress(press, Qt::LeftButton);
        QCOMPARE(helper->edges(), Qt::TopEdge | Qt::LeftEdge);
        const QRect start = window.geometry();
        // The top left goes from (100, 100) to (80, 90) and the size from 400 by 300 to 420 by
        // 310, while the bottom right stays.
        helper->applyManualResize(press + QPoint(-20, -10));
        QCOMPARE(window.geometry(), start.adjusted(-20, -10, 0, 0));
    }

    void resizeStopsAtTheAvailableGeometry()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        LumoraWidget window;
        showWindowAt(window, QRect(available.topLeft() + QPoint(50, 50), QSize(300, 200)));
        FramelessWindowHelper *helper = window.framelessHelper();
        const QRect start = window.geometry();
        // Pressed 4 pixels inside the corner and dragged to the screen's corner: the window's
        // corner would land 4 pixels beyond the available area.
        helper->handleMousePress(window.mapToGlobal(QPoint(4, 4)), Qt::LeftButton);
        QCOMPARE(helper->edges(), Qt::TopEdge | Qt::LeftEdge);
        helper->applyManualResize(available.topLeft());
        QCOMPARE(window.geometry().topLeft(), available.topLeft());
        // The stop at the screen edge shortens the resize; it must not push the window along.
        QCOMPARE(window.geometry().bottomRight(), start.bottomRight());
    }

    void otherButtonsClearTheStateAndAreNotConsumed_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void otherButtonsClearTheStateAndAreNotConsumed()
    {
        QFETCH(int, button);
        LumoraWidget window;
        showWindowAt(window);
        FramelessWindowHelper *helper = window.framelessHelper();
        helper->handleMousePress(window.mapToGlobal(QPoint(2, 300)), Qt::LeftButton);
        QVERIFY(helper->isProcessingFramelessAction());
        // Same position as the left press before it, so only the button makes the difference. The
        // first press is needed to have a state that can be cleared.
        helper->handleMousePress(window.mapToGlobal(QPoint(2, 300)), Qt::MouseButton(button));
        QVERIFY(!helper->isPressed());
        QVERIFY(!helper->isManualResize());
        QCOMPARE(helper->edges(), Qt::Edges());
        QVERIFY(!helper->isProcessingFramelessAction());
    }

    void waylandOnlyStartsTheSystemGesture()
    {
        HookGuard guard;
        QList<Qt::Edges> resizes;
        int moves = 0;
        // The hooks are, in order, the platform name, the start of a system move and the start of
        // a system resize. The name is longer than plain "wayland", so an exact comparison with
        // that word would miss it.
        Private::setWindowSystemHooks({[] { return QStringLiteral("wayland-egl"); },
                                       [&moves](QWindow *) { ++moves; return true; },
                                       [&resizes](QWindow *, Qt::Edges edges) { resizes.append(edges); return true; }});
        LumoraWidget window;
        showWindowAt(window);
        FramelessWindowHelper *helper = window.framelessHelper();
        helper->handleMousePress(window.mapToGlobal(QPoint(2, 300)), Qt::LeftButton);
        QCOMPARE(resizes, QList<Qt::Edges>{Qt::LeftEdge});
        // The system gesture is all that happens here: no press is remembered, so later moves find
        // nothing to continue by hand.
        QVERIFY(!helper->isPressed());
        QVERIFY(!helper->isProcessingFramelessAction());
        helper->handleMousePress(window.mapToGlobal(QPoint(400, 30)), Qt::LeftButton);
        QCOMPARE(moves, 1);
        QVERIFY(!helper->isProcessingFramelessAction());

        // Through the window's own handler the press reaches the base class, which ignores it.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 300), window.mapToGlobal(QPointF(2, 300)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Accepted beforehand, so that finding it ignored afterwards proves that a handler did it.
        press.setAccepted(true);
        QCoreApplication::sendEvent(&window, &press);
        QVERIFY(!press.isAccepted());
        QCOMPARE(resizes.size(), 2);
    }

    void acceptedSystemGestureStopsTheManualPath()
    {
        HookGuard guard;
        Private::setWindowSystemHooks({{}, [](QWindow *) { return true; }, [](QWindow *, Qt::Edges) { return true; }});
        LumoraWidget window;
        showWindowAt(window);
        FramelessWindowHelper *helper = window.framelessHelper();
        const QRect start = window.geometry();
        const QPoint press = window.mapToGlobal(QPoint(2, 300));
        helper->handleMousePress(press, Qt::LeftButton);
        QVERIFY(helper->isSystemActionActive());
        QVERIFY(helper->isProcessingFramelessAction());
        // Either call would shift an edge or the whole window by 50 pixels if it ignored the
        // running system gesture.
        helper->applyManualResize(press - QPoint(50, 0));
        helper->applyManualMove(press - QPoint(50, 0));
        QCOMPARE(window.geometry(), start);
        // No button is held any more: the window system ended the gesture without a release.
        QCOMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
        helper->handleMouseMove(press - QPoint(50, 0));
        QVERIFY(!helper->isPressed());
        QVERIFY(!helper->isSystemActionActive());
        QCOMPARE(window.geometry(), start);

        // The move above cleared the first gesture, so this press starts a new one, sent through
        // the window's event handler. Both checks hold together: one flag tells the kind of
        // gesture, the other that the window system carries it out.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(400, 30), window.mapToGlobal(QPointF(400, 30)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        QCoreApplication::sendEvent(&window, &event);
        QVERIFY(helper->isSystemActionActive());
        QVERIFY(helper->isManualMove());
    }

    void manualMoveFollowsTheCursor()
    {
        LumoraWidget window;
        showWindowAt(window, QRect(100, 100, 400, 300));
        FramelessWindowHelper *helper = window.framelessHelper();
        const QPoint press = window.mapToGlobal(QPoint(200, 30));
        helper->handleMousePress(press, Qt::LeftButton);
        QVERIFY(helper->isManualMove());
        QVERIFY(!helper->isSystemActionActive());
        // No button is really held here either, but without a system gesture that does not end the
        // drag. The window keeps its offset to the cursor: 100 + 15 = 115 and 100 + 25 = 125.
        helper->handleMouseMove(press + QPoint(15, 25));
        QCOMPARE(window.pos(), QPoint(115, 125));
    }

    void releaseUnsetsThenReevaluatesTheCursor()
    {
        LumoraWidget window;
        showWindowAt(window);
        FramelessWindowHelper *helper = window.framelessHelper();
        helper->handleMousePress(window.mapToGlobal(QPoint(2, 300)), Qt::LeftButton);
        window.setCursor(Qt::WaitCursor);
        // The release takes no position, so the real cursor is placed where the helper will look
        // it up.
        QCursor::setPos(window.mapToGlobal(QPoint(400, 300)));
        helper->handleMouseRelease();
        QVERIFY(!helper->isPressed());
        QCOMPARE(helper->edges(), Qt::Edges());
        // Re-evaluated at the cursor: inside the window, so the explicit arrow.
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(window.testAttribute(Qt::WA_SetCursor));
    }

    void windowStateChangeClearsTheStateWord()
    {
        LumoraWidget window;
        showWindowAt(window);
        FramelessWindowHelper *helper = window.framelessHelper();
        helper->handleMousePress(window.mapToGlobal(QPoint(2, 300)), Qt::LeftButton);
        QVERIFY(helper->isPressed());
        // Maximises in the middle of a press. The state change may arrive through the event loop,
        // so the check waits for it.
        window.showMaximized();
        QTRY_VERIFY(!helper->isPressed());
        QCOMPARE(helper->edges(), Qt::Edges());
    }

    void nativeEventsAreNeverHandled()
    {
        QWidget window;
        FramelessWindowHelper helper(&window);
        qintptr result = 0;
        // The message is null, so the helper has to answer without reading it.
        QVERIFY(!helper.handleNativeEvent("xcb_generic_event_t", nullptr, &result));
        QCOMPARE(helper.pressPosition(), QPoint());
        QVERIFY(helper.startGeometry().isNull());
    }

    void globalPositionsRoundToWholePixels_data()
    {
        QTest::addColumn<QPointF>("global");
        QTest::addColumn<QPoint>("expected");
        // Truncating would give 10 and -10, and adding a half before flooring would give -10 for
        // the second value.
        QTest::newRow("halves away from zero") << QPointF(10.5, -10.5) << QPoint(11, -11);
        QTest::newRow("below half") << QPointF(3.49, 7.2) << QPoint(3, 7);
    }
    void globalPositionsRoundToWholePixels()
    {
        QFETCH(QPointF, global);
        QFETCH(QPoint, expected);
        QMouseEvent event(QEvent::MouseMove, QPointF(), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCOMPARE(eventGlobalPos(&event), expected);
        QCOMPARE(eventGlobalPos(nullptr), QPoint());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// right after it.
TMSL_TEST_MAIN(TstFramelessWindowHelper)
#include "tst_frameless_window_helper.moc"
