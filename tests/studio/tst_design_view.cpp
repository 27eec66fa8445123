// The canvas view on its own: Ctrl+wheel zoom within its limits, the middle-button pan and how it
// ends, the right-click hook, and the mirrored icon of the Redo action.

#include "studio/design_view.h"

#include "tests/support/test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace tmsl;

namespace {

// Counts the presses that reach the scene, so a test sees whether the view swallowed one.
class RecordingScene : public QGraphicsScene {
public:
    using QGraphicsScene::QGraphicsScene;
    // Grows only when a press gets through the view's own handlers, so zero after a sent press
    // means the view kept it.
    int presses = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++presses;
        // The base handler still runs, so items and the event's accepted flag behave as in a plain
        // scene and the counting changes nothing for the view.
        QGraphicsScene::mousePressEvent(event);
    }
};

// A view much smaller than its scene, scrolled to the middle so it can move both ways.
struct ShownView {
    // Declared before the view because members are built in this order and destroyed in reverse:
    // the view takes the scene's address and must be gone before the scene is.
    RecordingScene scene{0, 0, 3000, 3000};
    DesignView view{&scene};

    ShownView()
    {
        // Bars that are always shown keep the viewport the same size at every zoom, so positions
        // and scroll ranges don't shift because a bar came or went.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(400, 300);
        view.show();
        // A scroll bar clamps its value to its range, and the range depends on the view's size, so
        // this comes after resizing and showing. At scale 1 the ranges run to about 2600 and 2700,
        // which leaves 1000 well away from both ends.
        view.horizontalScrollBar()->setValue(1000);
        view.verticalScrollBar()->setValue(1000);
    }

    QPoint scrollPosition() const { return {view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()}; }

    // "button" is the one that caused the event and "buttons" the state after it: a move passes
    // NoButton for the first, a release no longer has its button in the second. Returns whether a
    // handler accepted the event.
    bool send(QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(position), QPointF(view.viewport()->mapToGlobal(position)), button, buttons,
                          Qt::NoModifier);
        // A new mouse event starts out accepted; without clearing the flag the return value would
        // be true even if nobody handled it.
        event.setAccepted(false);
        QApplication::sendEvent(view.viewport(), &event);
        return event.isAccepted();
    }

    // Sends one turn at a fixed point near the middle of the viewport. The delta is the vertical
    // angle, 120 for one notch, positive away from the user; there is no pixel delta.
    bool wheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        const QPoint position(200, 150);
        QWheelEvent event(QPointF(position), QPointF(view.viewport()->mapToGlobal(position)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        event.setAccepted(false);
        QApplication::sendEvent(view.viewport(), &event);
        return event.isAccepted();
    }
};

// Red on the left half, blue on the right.
QIcon halvesIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(QRect(8, 0, 8, 16), Qt::blue);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// Each test that needs a view builds its own ShownView, so no scroll position, cursor or running
// pan carries over. Events are sent synchronously, so the state can be checked on the very next
// line.
class TestDesignView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ctrlWheelZoomsOnlyWithinTheLimits_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("after");

        // One turn multiplies or divides the scale by 1.1, and a step that would leave 0.2 to 4 is
        // dropped whole, not clamped: 3.7 * 1.1 = 4.07 stays at 3.7, and 0.21 / 1.1 = 0.191 stays
        // at 0.21.
        QTest::newRow("up from 1.0") << 1.0 << 120 << 1.1;
        QTest::newRow("down from 1.0") << 1.0 << -120 << 1.0 / 1.1;
        QTest::newRow("up from 3.6 reaches 3.96") << 3.6 << 120 << 3.96;
        QTest::newRow("up from 3.7 would pass 4") << 3.7 << 120 << 3.7;
        QTest::newRow("down from 0.21 would pass 0.2") << 0.21 << -120 << 0.21;
        QTest::newRow("down from 0.23 reaches 0.209") << 0.23 << -120 << 0.23 / 1.1;
        QTest::newRow("a turn without vertical delta zooms out") << 1.0 << 0 << 1.0 / 1.1;
    }

    void ctrlWheelZoomsOnlyWithinTheLimits()
    {
        QFETCH(double, before);
        QFETCH(int, delta);
        QFETCH(double, after);
        ShownView shown;
        shown.view.setTransform(QTransform::fromScale(before, before));
        // Read after the transform is set, since scaling itself changes the scroll bars.
        const QPoint scroll = shown.scrollPosition();

        const bool accepted = shown.wheel(delta, Qt::ControlModifier);

        // Holds for the refused steps too: a Ctrl+wheel at the limit must not fall through to
        // ordinary scrolling, which the last check confirms by the unmoved bars.
        QVERIFY(accepted);
        QVERIFY(qFuzzyCompare(shown.view.transform().m11(), after));
        QVERIFY(qFuzzyCompare(shown.view.transform().m22(), after));
        if (qFuzzyCompare(after, before))
            QCOMPARE(shown.scrollPosition(), scroll);
    }

    void wheelWithoutCtrlScrolls()
    {
        ShownView shown;
        const int before = shown.view.verticalScrollBar()->value();
        shown.wheel(-120, Qt::NoModifier);
        QVERIFY(shown.view.verticalScrollBar()->value() > before);
        QCOMPARE(shown.view.transform().m11(), 1.0);
    }

    void middleDragMovesTheScrollBarsByTheDistance()
    {
        ShownView shown;
        const QPoint before = shown.scrollPosition();

        QVERIFY(shown.send(QEvent::MouseButtonPress, {200, 150}, Qt::MiddleButton, Qt::MiddleButton));
        QVERIFY(shown.view.isPanning());
        QCOMPARE(shown.view.viewport()->cursor().shape(), Qt::ClosedHandCursor);
        QCOMPARE(shown.scene.presses, 0);
        QVERIFY(shown.send(QEvent::MouseMove, {150, 120}, Qt::NoButton, Qt::MiddleButton));
        QVERIFY(shown.send(QEvent::MouseMove, {100, 50}, Qt::NoButton, Qt::MiddleButton));
        // The pointer went 100 px left and 100 px up, so the bars grow by 100 each: 50 and 30 from
        // the first move, 50 and 70 from the second. Adding the distance from the press point on
        // each move would give 150 and 130 instead.
        QCOMPARE(shown.scrollPosition(), before + QPoint(100, 100));

        QVERIFY(shown.send(QEvent::MouseButtonRelease, {100, 50}, Qt::MiddleButton, Qt::NoButton));
        QVERIFY(!shown.view.isPanning());
        QCOMPARE(shown.scrollPosition(), before + QPoint(100, 100));
    }

    void middlePressWithAnotherButtonHeldIsSwallowedWithoutPanning()
    {
        ShownView shown;
        QVERIFY(shown.send(QEvent::MouseButtonPress, {200, 150}, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton));
        QVERIFY(!shown.view.isPanning());
        QCOMPARE(shown.scene.presses, 0);
        // The attribute is set only while a widget has a cursor of its own, so this shows that the
        // closed hand was never put on.
        QVERIFY(!shown.view.viewport()->testAttribute(Qt::WA_SetCursor));
    }

    void pressesWhilePanningNeverReachTheScene()
    {
        ShownView shown;
        QVERIFY(shown.send(QEvent::MouseButtonPress, {200, 150}, Qt::MiddleButton, Qt::MiddleButton));
        QVERIFY(shown.send(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton));
        QVERIFY(shown.send(QEvent::MouseButtonDblClick, {200, 150}, Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton));
        // A left release does not end the pan; it is still swallowed.
        QVERIFY(shown.send(QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::MiddleButton));
        QVERIFY(shown.view.isPanning());
        QCOMPARE(shown.scene.presses, 0);

        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(200, 150), shown.view.viewport()->mapToGlobal(QPoint(200, 150)));
        int handled = 0;
        // Installed while the pan is running, so a count of zero means the view held the menu back
        // although a handler was there.
        shown.view.contextMenuHandler = [&handled](const QPoint &, const QPointF &) { ++handled; };
        QApplication::sendEvent(shown.view.viewport(), &menu);
        QVERIFY(menu.isAccepted());
        QCOMPARE(handled, 0);
    }

    void aMoveWithoutTheButtonEndsThePanWithoutScrolling_data()
    {
        QTest::addColumn<bool>("ownCursor");
        QTest::newRow("viewport without a cursor of its own") << false;
        QTest::newRow("viewport with a cross cursor") << true;
    }

    void aMoveWithoutTheButtonEndsThePanWithoutScrolling()
    {
        QFETCH(bool, ownCursor);
        ShownView shown;
        if (ownCursor)
            shown.view.viewport()->setCursor(Qt::CrossCursor);
        else
            shown.view.viewport()->unsetCursor();
        const QPoint before = shown.scrollPosition();

        QVERIFY(shown.send(QEvent::MouseButtonPress, {200, 150}, Qt::MiddleButton, Qt::MiddleButton));
        // The release went elsewhere; the next move comes without the button.
        QVERIFY(shown.send(QEvent::MouseMove, {100, 50}, Qt::NoButton, Qt::NoButton));

        QVERIFY(!shown.view.isPanning());
        QCOMPARE(shown.scrollPosition(), before);
        // Showing an arrow again would not be enough: a viewport that had no cursor of its own
        // must end without one, so that it goes on inheriting its parent's.
        QCOMPARE(shown.view.viewport()->testAttribute(Qt::WA_SetCursor), ownCursor);
        if (ownCursor)
            QCOMPARE(shown.view.viewport()->cursor().shape(), Qt::CrossCursor);
    }

    void middleDoubleClickIsSwallowed()
    {
        ShownView shown;
        // Qt reports the second press of a quick pair as a double click instead of a press, so the
        // view has to catch this type separately.
        QVERIFY(shown.send(QEvent::MouseButtonDblClick, {200, 150}, Qt::MiddleButton, Qt::MiddleButton));
        QCOMPARE(shown.scene.presses, 0);
        // A left press outside a pan still reaches the scene.
        shown.send(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(shown.scene.presses, 1);
    }

    void rightClickHandsTheGlobalAndTheScenePositionToTheHandler()
    {
        ShownView shown;
        // At scale 2 a viewport pixel is half a scene unit, so a handler given unscaled
        // coordinates would fail the comparison below.
        shown.view.setTransform(QTransform::fromScale(2, 2));
        const QPoint position(120, 80);
        QPoint global;
        QPointF scene;
        shown.view.contextMenuHandler = [&](const QPoint &g, const QPointF &s) {
            global = g;
            scene = s;
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, shown.view.viewport()->mapToGlobal(position));
        event.setAccepted(false);
        QApplication::sendEvent(shown.view.viewport(), &event);

        QVERIFY(event.isAccepted());
        QCOMPARE(global, shown.view.viewport()->mapToGlobal(position));
        QCOMPARE(scene, shown.view.mapToScene(position));
    }

    void mirroredIconSwapsTheHalves_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QSize>("canvas");
        // The null rectangle selects the pixmap() path in the test; the other rows go through
        // paint().
        QTest::newRow("pixmap") << QRect() << QSize(16, 16);
        QTest::newRow("paint at the origin") << QRect(0, 0, 16, 16) << QSize(16, 16);
        // The icon covers x 5 to 20 and y 3 to 18 of the canvas, so mirroring about the canvas or
        // its origin instead of the rectangle would put the colours in the wrong place.
        QTest::newRow("paint at an offset") << QRect(5, 3, 16, 16) << QSize(24, 24);
    }

    void mirroredIconSwapsTheHalves()
    {
        QFETCH(QRect, rect);
        QFETCH(QSize, canvas);
        const QIcon source = halvesIcon();
        MirroredIconEngine engine(source);
        // QIcon clones its engine when it detaches, so a copy has to mirror as well. The caller
        // owns the clone.
        const std::unique_ptr<QIconEngine> copy(engine.clone());

        for (QIconEngine *drawn : {static_cast<QIconEngine *>(&engine), copy.get()}) {
            QImage image;
            QPoint origin;
            if (rect.isNull()) {
                image = drawn->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).toImage();
            } else {
                image = QImage(canvas, QImage::Format_ARGB32);
                // A new QImage has undefined pixels, so it is cleared before the icon is painted.
                image.fill(Qt::transparent);
                QPainter painter(&image);
                drawn->paint(&painter, rect, QIcon::Normal, QIcon::Off);
                painter.end();
                origin = rect.topLeft();
            }
            for (int x = 0; x < 16; ++x) {
                // The source is red on the left, so blue is expected first. One row is enough
                // because the colour changes only along x; at the offset (5, 3) it is row 11, blue
                // from x 5 to 12 and red from 13 to 20.
                const QColor expected = x < 8 ? QColor(Qt::blue) : QColor(Qt::red);
                QCOMPARE(image.pixelColor(origin + QPoint(x, 8)), expected);
            }
        }
    }
};

TMSL_TEST_MAIN(TestDesignView)
#include "tst_design_view.moc"
