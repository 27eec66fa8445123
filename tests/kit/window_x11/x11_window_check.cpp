// Frameless window gestures against a real X server without a window manager (started by
// xvfb_launcher): the window system refuses the gestures, the manual path takes over, and the
// geometry the server reports back follows the mouse.
#include "kit/window/frameless_window_helper.h"
#include "kit/window/lumora_window.h"
#include "kit/window/title_bar.h"
#include "tests/kit/support/kit_test.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

using namespace LumoraQt;

namespace {

// What the window system answered, one entry per request. Comparing with a list of one false
// therefore proves both the refusal and that the gesture was asked for just once.
struct GestureAnswers {
    QList<bool> moves;
    QList<bool> resizes;
};

// Calls the real window system and keeps what it answered.
void recordGestureAnswers(GestureAnswers *answers)
{
    // The hooks keep the raw pointer, so the answers must outlive them. Each answer is passed on
    // unchanged, so that a refusal still leads to the manual path.
    Private::WindowSystemHooks hooks;
    hooks.startSystemMove = [answers](QWindow *window) {
        const bool accepted = window->startSystemMove();
        answers->moves.append(accepted);
        return accepted;
    };
    hooks.startSystemResize = [answers](QWindow *window, Qt::Edges edges) {
        const bool accepted = window->startSystemResize(edges);
        answers->resizes.append(accepted);
        return accepted;
    };
    Private::setWindowSystemHooks(hooks);
}

// The geometry of the native window as the server last reported it.
QRect nativeGeometry(const QWidget &window)
{
    // Before the native window exists this gives a null rectangle, so a polling comparison goes on
    // waiting instead of dereferencing null.
    return window.windowHandle() ? window.windowHandle()->geometry() : QRect();
}

} // namespace

class X11WindowCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes QTest skip the test functions, which would say nothing about an X
        // server on another platform plugin.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void init()
    {
        test::resetKit();
        recordGestureAnswers(&m_answers);
        // Assigning empties the lists in place, so the pointer held by the hooks stays valid.
        m_answers = {};
        m_window.reset(new LumoraWidget);
        m_window->setMinimumSize(400, 300);
        m_window->setGeometry(QRect(100, 100, 800, 600));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // An exposed window may not have its final geometry yet, and the results expected below
        // are all counted from this rectangle.
        QTRY_COMPARE(nativeGeometry(*m_window), QRect(100, 100, 800, 600));
    }

    void cleanup()
    {
        // QTest runs this after a failed test too, so no window or hook is carried into the next
        // one.
        m_window.reset();
        Private::setWindowSystemHooks({});
    }

    void nativeWindowIsFramelessAndRounded()
    {
        QVERIFY(m_window->windowHandle()->flags() & Qt::FramelessWindowHint);
        // The middle belongs to the mask while the first and last pixels of the 800x600 window are
        // cut off, as rounded corners require.
        const QRegion mask = m_window->mask();
        QVERIFY(!mask.isEmpty());
        QVERIFY(mask.contains(QPoint(400, 300)));
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(!mask.contains(QPoint(799, 599)));
    }

    void captionDragMovesTheWindowByHand()
    {
        const QPoint caption(400, 30);
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, caption);
        QCOMPARE(m_answers.moves, QList<bool>{false});
        QTest::mouseMove(m_window.get(), caption + QPoint(50, 40));
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, caption + QPoint(50, 40));
        // 100 + 50 = 150 and 100 + 40 = 140, with the size unchanged.
        QTRY_COMPARE(nativeGeometry(*m_window), QRect(150, 140, 800, 600));
    }

    void leftEdgeResizeKeepsTheRightEdge()
    {
        // Two pixels from the left border and halfway down, so only the left edge is grabbed and
        // no corner.
        const QPoint edge(2, 300);
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, edge);
        QCOMPARE(m_answers.resizes, QList<bool>{false});
        QTest::mouseMove(m_window.get(), edge - QPoint(60, 0));
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, edge - QPoint(60, 0));
        // The left side moves from 100 to 40 and the width grows by the same 60, so the right side
        // stays at 40 + 860 = 900.
        QTRY_COMPARE(nativeGeometry(*m_window), QRect(40, 100, 860, 600));
    }

    void cornerResizeStopsAtTheMinimumSize()
    {
        const QPoint corner(798, 598);
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, corner);
        QCOMPARE(m_answers.resizes, QList<bool>{false});
        QTest::mouseMove(m_window.get(), corner - QPoint(600, 500));
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, corner - QPoint(600, 500));
        // The drag asks for 200x100, which is below the minimum, so the size stops at 400x300 and
        // the top left corner stays put.
        QTRY_COMPARE(nativeGeometry(*m_window), QRect(100, 100, 400, 300));
        // The mask follows the new size.
        QVERIFY(m_window->mask().contains(QPoint(390, 290)));
        // This point was inside the old 800x600 mask, so a mask that was not updated would still
        // contain it.
        QVERIFY(!m_window->mask().contains(QPoint(450, 350)));
    }

private:
    // The hooks point at this member. It is declared before the window and so is destroyed after
    // it.
    GestureAnswers m_answers;
    std::unique_ptr<LumoraWidget> m_window;
};

QTEST_MAIN(X11WindowCheck)
#include "x11_window_check.moc"
