/*
 * Drives wheel and key events into scroll areas and checks how far, how smoothly and through which
 * object they scroll. A wheel event sent to a viewport meets the delegate's event filter first.
 * The delegate then hands it to a frame engine, moves the bars itself, or leaves it to the
 * viewport. Engines send their frames as wheel events to the native scroll bar, so a recorder
 * filter on that bar or on the viewport shows what got through. Tests that count frames call
 * step() by hand, while the others let the event loop run the timers. The later tests cover
 * overlay bars that are built, hidden, animated and destroyed with their area.
 */
#include "kit/edit/line_edit.h"
#include "kit/scroll/scroll_area.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/view/item_views.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>


using namespace LumoraQt;

namespace {

// Records the wheel events that reach an object, and swallows them when asked to.
class WheelRecorder : public QObject {
public:
    explicit WheelRecorder(bool swallow)
        : m_swallow(swallow)
    {
    }
    // Both lists grow together, one entry per wheel event in order of arrival, so the same index
    // in each describes the same event.
    QList<QPoint> deltas;
    QList<Qt::KeyboardModifiers> modifiers;

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other events return false even when swallowing, so the watched object still paints,
        // resizes and shows as usual.
        if (event->type() != QEvent::Wheel)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        deltas.append(wheel->angleDelta());
        modifiers.append(wheel->modifiers());
        // Returning true ends delivery: neither the object nor filters installed earlier see the
        // event. A swallowing recorder on a native bar therefore keeps that bar's value where the
        // test put it.
        return m_swallow;
    }

private:
    bool m_swallow;
};

QWheelEvent wheelOf(const QPoint &delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The pixel delta is null and the scroll phase is NoScrollPhase, so the distance comes from
    // the angle delta alone, as with a plain mouse wheel. 120 units of angle delta are one notch.
    return QWheelEvent(QPointF(20, 20), QPointF(20, 20), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                       false);
}

// A content widget of the given size in a 200 x 150 area, shown off screen.
void fill(QAbstractScrollArea *area, const QSize &contentSize)
{
    // Only a QScrollArea takes a content widget; another kind of area is just sized and shown.
    // setWidget() passes ownership of the content to the area.
    if (auto *scroll = qobject_cast<QScrollArea *>(area)) {
        auto *content = new QWidget;
        content->setMinimumSize(contentSize);
        scroll->setWidget(content);
    }
    area->resize(200, 150);
    area->setAttribute(Qt::WA_DontShowOnScreen);
    area->show();
    // Lets pending layout and show events run, so that the native bars have their ranges before a
    // caller sets a value. A value set while the maximum is still 0 would be clamped to 0.
    QCoreApplication::processEvents();
}

// The frames one notch gives in the mode, driven by hand.
QList<int> framesOf(SmoothMode mode, int notch)
{
    ScrollArea area;
    fill(&area, QSize(200, 100000));
    // Halfway down a very tall content there is room in both directions, so the sign of the notch
    // does not matter.
    area.verticalScrollBar()->setValue(50000);
    // Swallowing keeps the bar at 50000 while the frames are collected, so frames are measured as
    // sent and not by how far the bar moved.
    WheelRecorder recorder(true);
    area.verticalScrollBar()->installEventFilter(&recorder);
    SmoothScrollEngine *engine = area.scrollDelegate()->verticalEngine();
    engine->setSmoothMode(mode);
    QWheelEvent wheel = wheelOf(QPoint(0, notch));
    // The event goes to the engine directly, past the viewport and the delegate, so only the
    // engine's own splitting is measured.
    engine->wheelEvent(&wheel);
    // Frames past the last notch send nothing, so a few spare ones show where the run ends.
    QList<int> frames;
    // No event loop runs between the wheel event and these calls, so the engine's timer cannot
    // slip in frames of its own.
    for (int frame = 0; frame < 30; ++frame)
        engine->step();
    for (const QPoint &delta : std::as_const(recorder.deltas))
        frames.append(delta.y());
    return frames;
}

} // namespace

// The private slots are the tests, which Qt Test finds through the meta-object. A slot named like
// a test with _data added supplies that test's rows, so the two names have to change together.
class TstSmoothScroll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void delegateReplacesTheNativeBars()
    {
        QScrollArea area;
        auto *delegate = new SmoothScrollDelegate(&area);
        fill(&area, QSize(600, 1000));
        QCOMPARE(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(delegate->vScrollBar());
        QCOMPARE(delegate->vScrollBar()->parentWidget(), &area);
        // The overlay bar may take over the native range only after further events, so this polls
        // instead of comparing once.
        QTRY_COMPARE(delegate->vScrollBar()->maximum(), area.verticalScrollBar()->maximum());
        QVERIFY(delegate->vScrollBar()->isVisible());
        // The bar is a child of the area, which is still alive after the delete. The pointer
        // turning null therefore shows that the delegate takes its bars along.
        QPointer<SmoothScrollBar> bar = delegate->vScrollBar();
        delete delegate;
        QVERIFY(bar.isNull());
    }

    void listViewsScrollPerPixel()
    {
        QListView view;
        // Declared after the view and so destroyed before it: the delegate does not outlive the
        // view it was built on.
        SmoothScrollDelegate delegate(&view);
        QCOMPARE(view.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        // Unlike in a plain scroll area, the native horizontal bar of a list view stays switched
        // on and is squeezed to zero height by the style sheet checked next.
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(view.horizontalScrollBar()->styleSheet(), QStringLiteral("QScrollBar:horizontal{height:0px;}"));
        QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void oneLinearNotchSpreadsOver24Frames()
    {
        const QList<int> frames = framesOf(SmoothMode::Linear, -120);
        QCOMPARE(frames.size(), 24);
        QCOMPARE(frames.first(), 0);
        int sum = 0;
        for (int frame : frames)
            sum += frame;
        // The sum is negative for a downward notch, so adding 180 gives the error. 120 x 1.5 = 180
        // is the distance of one notch, and the tolerance of 3 covers the rounding of the single
        // frames.
        QVERIFY2(qAbs(sum + 180) <= 3, qPrintable(QString::number(sum)));
        // A triangle: the middle frames move most.
        QCOMPARE(frames.at(12), -15);
        QVERIFY(qAbs(frames.at(12)) >= qAbs(frames.at(3)));
        QVERIFY(qAbs(frames.at(12)) >= qAbs(frames.at(20)));
    }

    void everyModeHandsOutTheNotch_data()
    {
        QTest::addColumn<SmoothMode>("mode");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("middle");
        // 120 x 1.5 = 180 over 24 frames; the quadratic keeps about 99.8 % of it. Each frame is
        // rounded on its own, so the constant 7.5 a frame sends 8 every time.
        QTest::newRow("constant") << SmoothMode::Constant << 192 << 8;
        // The middle column is the size of frame 12. The mean is 7.5 a frame; linear and cosine
        // reach twice that, 15, while the flatter quadratic reaches 1.5 times it, 11.25, which
        // rounds to 11.
        QTest::newRow("linear") << SmoothMode::Linear << 180 << 15;
        QTest::newRow("quadratic") << SmoothMode::Quadratic << 180 << 11;
        QTest::newRow("cosine") << SmoothMode::Cosine << 180 << 15;
    }

    void everyModeHandsOutTheNotch()
    {
        QFETCH(SmoothMode, mode);
        QFETCH(int, expected);
        QFETCH(int, middle);
        const QList<int> frames = framesOf(mode, 120);
        QCOMPARE(frames.size(), 24);
        int sum = 0;
        for (int frame : frames)
            sum += frame;
        QVERIFY2(qAbs(sum - expected) <= 4, qPrintable(QString::number(sum)));
        // The sum alone would not tell linear from cosine or quadratic, all expected near 180; the
        // middle frame at least sets the quadratic apart.
        QCOMPARE(frames.at(12), middle);
    }

    void notchesOverlapFrameByFrame()
    {
        // The reference run uses an area of its own, so nothing of it is left in the engine
        // measured below.
        const QList<int> single = framesOf(SmoothMode::Linear, 120);
        ScrollArea area;
        fill(&area, QSize(200, 100000));
        area.verticalScrollBar()->setValue(50000);
        WheelRecorder recorder(true);
        area.verticalScrollBar()->installEventFilter(&recorder);
        SmoothScrollEngine *engine = area.scrollDelegate()->verticalEngine();
        QWheelEvent first = wheelOf(QPoint(0, 120));
        engine->wheelEvent(&first);
        // About 100 ms later, six frames on.
        for (int frame = 0; frame < 6; ++frame)
            engine->step();
        QWheelEvent second = wheelOf(QPoint(0, 120));
        engine->wheelEvent(&second);
        // Ends once the engine reports that no notch has frames left. The recorder then holds
        // exactly the frames that were sent, without spare steps.
        while (engine->isRunning())
            engine->step();
        // The second notch starts after 6 frames and runs for 24, so 6 + 24 = 30 events. Two
        // notches handled one after the other would give 48.
        QCOMPARE(recorder.deltas.size(), 30);
        // Frames 6 to 23 belong to both notches: frame 10, for example, carries frame 10 of the
        // first and frame 4 of the second. A sum rounded once can differ by 1 from two parts
        // rounded separately, as 7.4 + 7.4 gives 15 but 7 + 7 gives 14.
        for (int frame = 6; frame < 24; ++frame)
            QVERIFY(qAbs(recorder.deltas.at(frame).y() - single.at(frame) - single.at(frame - 6)) <= 1);
    }

    void engineRunsOnItsTimer()
    {
        ScrollArea area;
        fill(&area, QSize(200, 5000));
        SmoothScrollDelegate *delegate = area.scrollDelegate();
        QWheelEvent wheel = wheelOf(QPoint(0, -120));
        // Sent to the viewport, the event takes the whole path through the delegate's filter to
        // the engine; the true result means that it was handled.
        QVERIFY(QCoreApplication::sendEvent(area.viewport(), &wheel));
        QVERIFY(delegate->verticalEngine()->isRunning());
        // The polling macro runs the event loop, and that is what lets the engine's timer fire
        // here, as nothing calls step().
        QTRY_VERIFY(!delegate->verticalEngine()->isRunning());
        QVERIFY(area.verticalScrollBar()->value() > 0);
        QCOMPARE(delegate->vScrollBar()->value(), area.verticalScrollBar()->value());
    }

    void partialDeltasGoStraightToTheNativeBar_data()
    {
        QTest::addColumn<SmoothMode>("mode");
        QTest::addColumn<int>("delta");
        // Two reasons to skip the engine: a delta of 15, well short of a notch of 120, and a mode
        // that smooths nothing even for a whole notch.
        QTest::newRow("touchpad") << SmoothMode::Linear << -15;
        QTest::newRow("no smoothing") << SmoothMode::NoSmooth << -120;
    }

    void partialDeltasGoStraightToTheNativeBar()
    {
        QFETCH(SmoothMode, mode);
        QFETCH(int, delta);
        ScrollArea area;
        fill(&area, QSize(200, 5000));
        area.scrollDelegate()->setSmoothMode(mode);
        // This recorder only listens. The event has to go on to the bar, or the final check that
        // the bar moved would fail.
        WheelRecorder recorder(false);
        area.verticalScrollBar()->installEventFilter(&recorder);
        QWheelEvent wheel = wheelOf(QPoint(0, delta));
        QVERIFY(QCoreApplication::sendEvent(area.viewport(), &wheel));
        // One event with the delta unchanged: neither split into frames nor multiplied by 1.5.
        QCOMPARE(recorder.deltas, (QList<QPoint>{QPoint(0, delta)}));
        QVERIFY(!area.scrollDelegate()->verticalEngine()->isRunning());
        QVERIFY(area.verticalScrollBar()->value() > 0);
    }

    void zeroDeltaIsConsumed()
    {
        ScrollArea area;
        fill(&area, QSize(200, 5000));
        area.verticalScrollBar()->setValue(100);
        QWheelEvent wheel = wheelOf(QPoint(0, 0));
        // True means that the delegate keeps an event without any distance for itself. The value
        // of 100 is off both ends, so a step in either direction would show.
        QVERIFY(area.scrollDelegate()->handleWheelEvent(&wheel));
        QCOMPARE(area.verticalScrollBar()->value(), 100);
    }

    void controlWheelReachesTheViewport()
    {
        QScrollArea area;
        WheelRecorder recorder(true);
        // Filters run newest first, so this one sees only what the delegate lets through.
        area.viewport()->installEventFilter(&recorder);
        auto *delegate = new SmoothScrollDelegate(&area);
        fill(&area, QSize(200, 5000));
        area.verticalScrollBar()->setValue(100);
        QWheelEvent zoom = wheelOf(QPoint(0, -120), Qt::ControlModifier);
        QCoreApplication::sendEvent(area.viewport(), &zoom);
        QCOMPARE(recorder.deltas.size(), 1);
        QCOMPARE(recorder.modifiers.first(), Qt::KeyboardModifiers(Qt::ControlModifier));
        QWheelEvent plain = wheelOf(QPoint(0, -120));
        QCoreApplication::sendEvent(area.viewport(), &plain);
        // The count stays at 1 because the delegate took the plain notch before the older filter
        // was asked. The same notch with Control held had come through with its modifier intact.
        QCOMPARE(recorder.deltas.size(), 1);
        QVERIFY(delegate->verticalEngine()->isRunning());
    }

    void wheelAtAnEndIsLeftToTheViewport_data()
    {
        QTest::addColumn<QPoint>("delta");
        // Says where both native bars are put first: true is the maximum, false is 0. A notch is
        // consumed only if its direction still has room, so down at the top is consumed and down
        // at the bottom is not.
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("down at the bottom") << QPoint(0, -120) << true << false;
        QTest::newRow("up at the top") << QPoint(0, 120) << false << false;
        QTest::newRow("right at the right end") << QPoint(-120, 0) << true << false;
        QTest::newRow("left at the left end") << QPoint(120, 0) << false << false;
        QTest::newRow("down at the top") << QPoint(0, -120) << false << true;
        QTest::newRow("up at the bottom") << QPoint(0, 120) << true << true;
    }

    // What the delegate leaves alone reaches the viewport unaccepted, and from there Qt hands
    // the platform's wheel events on to the enclosing scroll area.
    void wheelAtAnEndIsLeftToTheViewport()
    {
        QFETCH(QPoint, delta);
        QFETCH(bool, atEnd);
        QFETCH(bool, consumed);
        QScrollArea area;
        WheelRecorder recorder(false);
        area.viewport()->installEventFilter(&recorder);
        auto *delegate = new SmoothScrollDelegate(&area);
        fill(&area, QSize(2000, 2000));
        // While a maximum is 0, the start and the end are the same place and the rows could not be
        // told apart, so wait for real ranges first.
        QTRY_VERIFY(delegate->vScrollBar()->maximum() > 0);
        QTRY_VERIFY(delegate->hScrollBar()->maximum() > 0);
        // Both bars away from the end under test, or both at it.
        area.verticalScrollBar()->setValue(atEnd ? area.verticalScrollBar()->maximum() : 0);
        area.horizontalScrollBar()->setValue(atEnd ? area.horizontalScrollBar()->maximum() : 0);
        QWheelEvent wheel = wheelOf(delta);
        // This direct call bypasses the viewport and its filters, so it adds nothing to the
        // recorder; only the second event, sent below, can.
        QCOMPARE(delegate->handleWheelEvent(&wheel), consumed);
        QWheelEvent sent = wheelOf(delta);
        QCoreApplication::sendEvent(area.viewport(), &sent);
        // The recorder was installed before the delegate's filter and so runs after it. It sees 0
        // events if the delegate consumed the notch and 1 if it did not.
        QCOMPARE(recorder.deltas.size(), consumed ? 0 : 1);
    }

    // Qt Test looks up rows by the test's own name, so the shared table needs this forwarding
    // slot.
    void wheelAtAnEndWithoutASidewaysOverlay_data() { wheelAtAnEndIsLeftToTheViewport_data(); }

    // An area built with a vertical overlay only reads its sideways end from the native bar.
    void wheelAtAnEndWithoutASidewaysOverlay()
    {
        QFETCH(QPoint, delta);
        QFETCH(bool, atEnd);
        QFETCH(bool, consumed);
        QScrollArea area;
        WheelRecorder recorder(false);
        area.viewport()->installEventFilter(&recorder);
        auto *delegate = new SmoothScrollDelegate(&area, false, Qt::Vertical);
        fill(&area, QSize(2000, 2000));
        QCOMPARE(area.findChildren<SmoothScrollBar *>().size(), 1);
        QTRY_VERIFY(delegate->vScrollBar()->maximum() > 0);
        QVERIFY(area.horizontalScrollBar()->maximum() > 0);
        area.verticalScrollBar()->setValue(atEnd ? area.verticalScrollBar()->maximum() : 0);
        area.horizontalScrollBar()->setValue(atEnd ? area.horizontalScrollBar()->maximum() : 0);
        QWheelEvent wheel = wheelOf(delta);
        QCOMPARE(delegate->handleWheelEvent(&wheel), consumed);
        QWheelEvent sent = wheelOf(delta);
        QCoreApplication::sendEvent(area.viewport(), &sent);
        QCOMPARE(recorder.deltas.size(), consumed ? 0 : 1);
        // Still one bar: handling the wheel, sideways rows included, must not build the missing
        // overlay as a side effect.
        QCOMPARE(area.findChildren<SmoothScrollBar *>().size(), 1);
    }

    // A bar left for later appears when first asked for, hidden, attached and in step with the
    // native bar, and the same bar answers from then on.
    void aBarLeftForLaterIsBuiltHiddenWhenAskedFor()
    {
        QScrollArea area;
        auto *delegate = new SmoothScrollDelegate(&area, false, Qt::Vertical);
        fill(&area, QSize(2000, 2000));
        area.horizontalScrollBar()->setValue(300);
        QCOMPARE(area.findChildren<SmoothScrollBar *>().size(), 1);
        // This first request builds the bar. The accessor and the property read below return the
        // same one, so the count goes from 1 to 2 and no further.
        SmoothScrollBar *bar = delegate->hScrollBar();
        QVERIFY(bar);
        QCOMPARE(delegate->horizontalScrollBar(), bar);
        QCOMPARE(delegate->property("hScrollBar").value<SmoothScrollBar *>(), bar);
        QCOMPARE(area.findChildren<SmoothScrollBar *>().size(), 2);
        QCOMPARE(bar->orientation(), Qt::Horizontal);
        QCOMPARE(bar->parentWidget(), &area);
        QVERIFY(bar->isForceHidden());
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->maximum(), area.horizontalScrollBar()->maximum());
        // 300 was set before the overlay existed, so a new bar copies the current value and does
        // not wait for the next change.
        QCOMPARE(bar->value(), 300);
        delete bar;
        // Once its bar has been destroyed, the accessor returns null and does not build a second
        // one.
        QCOMPARE(delegate->hScrollBar(), nullptr);
        QCOMPARE(area.findChildren<SmoothScrollBar *>().size(), 1);
        // As with both bars built, a destroyed bar leaves the wheel to the viewport.
        QWheelEvent wheel = wheelOf(QPoint(0, -120));
        // The lost bar is the horizontal one, yet a downward notch at the top, which otherwise has
        // room to scroll, is refused too.
        QVERIFY(!delegate->handleWheelEvent(&wheel));
    }

    void sidewaysWheelWithoutAnOverlayScrollsTheNativeBar()
    {
        QScrollArea area;
        auto *delegate = new SmoothScrollDelegate(&area, true, Qt::Vertical);
        fill(&area, QSize(2000, 2000));
        QWheelEvent wheel = wheelOf(QPoint(-120, 0));
        QVERIFY(delegate->handleWheelEvent(&wheel));
        QVERIFY(delegate->horizontalEngine()->isRunning());
        // More steps than the 24 frames of a notch, so the scroll has ended. No recorder swallows
        // the frames here, and they move the native bar.
        for (int frame = 0; frame < 30; ++frame)
            delegate->horizontalEngine()->step();
        QVERIFY(area.horizontalScrollBar()->value() > 0);
        QCOMPARE(area.findChildren<SmoothScrollBar *>().size(), 1);
    }

    void policiesSteerTheOverlayBars()
    {
        ScrollArea area;
        // The content fits into the 200 x 150 area, so there is nothing to scroll. That is why the
        // bar below is not force-hidden and still not visible.
        fill(&area, QSize(100, 100));
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The qualified call reads the policy of the base class. The native bar stays off while
        // the policy set on the area steers the overlay.
        QCOMPARE(area.QScrollArea::verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!area.vScrollBar()->isForceHidden());
        QVERIFY(!area.vScrollBar()->isVisible());
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QVERIFY(area.vScrollBar()->isForceHidden());
        QCOMPARE(area.scrollDelegate(), area.scrollDelagate());
        QCOMPARE(area.property("lqw").toString(), QStringLiteral("ScrollArea"));
        QCOMPARE(area.frameShape(), QFrame::NoFrame);
    }

    void transparencyFollowsTheContent()
    {
        ScrollArea untouched;
        auto *plain = new QWidget;
        plain->setAutoFillBackground(true);
        untouched.setWidget(plain);
        // An invalid property means it was never set: without a call to
        // enableTransparentBackground(), setWidget() leaves the content as it was.
        QVERIFY(!plain->property("transparent").isValid());

        ScrollArea area;
        area.enableTransparentBackground(true);
        QCOMPARE(area.property("transparent").toBool(), true);
        QCOMPARE(area.viewport()->property("transparent").toBool(), true);
        QVERIFY(!area.viewport()->autoFillBackground());
        area.enableTransparentBackground(false);
        auto *content = new QWidget;
        area.setWidget(content);
        QCOMPARE(content->property("transparent").toBool(), false);
        // A new QWidget does not fill its background by default, so true here shows that
        // setWidget() applied the area's current state to content that arrived later.
        QVERIFY(content->autoFillBackground());
    }

    void verticalAreaLeavesSidewaysKeysToItsParent()
    {
        struct KeyCatcher : QWidget {
            QList<int> keys;
            // A key event that a widget ignores goes on to its parent, so this records just what
            // the area did not use. Down is used by the area and stays out of the list.
            void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
        } parent;
        auto *area = new SingleDirectionScrollArea(Qt::Vertical, &parent);
        QCOMPARE(area->property("lqw").toString(), QStringLiteral("SingleDirectionScrollArea"));
        QVERIFY(area->hScrollBar()->isForceHidden());
        for (int key : {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Down)}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(area, &press);
        }
        QCOMPARE(parent.keys, (QList<int>{Qt::Key_Left, Qt::Key_Right}));
    }

    void horizontalAreaTurnsTheWheelSideways()
    {
        SingleDirectionScrollArea area(Qt::Horizontal);
        fill(&area, QSize(2000, 100));
        QVERIFY(area.vScrollBar()->isForceHidden());
        area.horizontalScrollBar()->setValue(500);
        QWheelEvent wheel = wheelOf(QPoint(0, -120));
        QCoreApplication::sendEvent(area.viewport(), &wheel);
        // The vertical notch moves the horizontal bar at once, 500 + 120 = 620, with no frames to
        // wait for and no factor of 1.5.
        QCOMPARE(area.horizontalScrollBar()->value(), 620);
    }

    // A page as the designer builds them: a search line, then a splitter with a table and a
    // scroll area holding details, in a shown window that is destroyed whole. The bars die while
    // their area is half destroyed; a pass that left anything pointing at them shows up as a crash
    // in a later pass, whose widgets reuse the memory.
    void pagesOfScrollAreasAreDestroyedWhole_data()
    {
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("hovered");
        QTest::newRow("frame engine") << false << false;
        QTest::newRow("frame engine, bars hovered") << false << true;
        QTest::newRow("animated bars") << true << false;
        QTest::newRow("animated bars, hovered") << true << true;
    }
    void pagesOfScrollAreasAreDestroyedWhole()
    {
        QFETCH(bool, smooth);
        QFETCH(bool, hovered);
        for (int pass = 0; pass < 40; ++pass) {
            auto window = std::make_unique<QWidget>();
            window->resize(1200, 800);
            auto *outer = new QVBoxLayout(window.get());
            auto *page = new QWidget(window.get());
            outer->addWidget(page);
            auto *layout = new QVBoxLayout(page);
            layout->addWidget(new LineEdit(page));
            auto *splitter = new QSplitter(Qt::Horizontal, page);
            auto *table = new TableWidget(splitter);
            table->setColumnCount(4);
            table->setRowCount(60);
            splitter->addWidget(table);
            ScrollArea *area = smooth ? new SmoothScrollArea(splitter) : new ScrollArea(splitter);
            auto *content = new QWidget;
            auto *details = new QVBoxLayout(content);
            for (int row = 0; row < 30; ++row)
                details->addWidget(new QLineEdit(content));
            area->setWidget(content);
            area->enableTransparentBackground(true);
            splitter->addWidget(area);
            splitter->setSizes({720, 275});
            layout->addWidget(splitter, 1);
            // Guarded pointers to the bar and to a button inside it turn null when the objects
            // die, so both can be checked after the window is gone.
            QPointer<ScrollBar> bar = area->vScrollBar();
            QPointer<ArrowButton> arrow = bar->upButton();
            window->show();
            QTRY_VERIFY(bar->maximum() > 0);
            if (hovered) {
                // The groove and handle fade while the page goes.
                bar->expand();
                // Starts a scroll as well, so that the engine or the bar animation is under way
                // when the window is destroyed.
                QWheelEvent wheel = wheelOf(QPoint(0, -120));
                QCoreApplication::sendEvent(area->viewport(), &wheel);
            }
            QCoreApplication::processEvents();
            // Destroys the whole tree at once, children included, with no deferred deletion. The
            // two null checks can follow directly.
            window.reset();
            QVERIFY(bar.isNull());
            QVERIFY(arrow.isNull());
            // Whatever the destruction left queued runs now, against freed widgets if at all.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void smoothAreaAnimatesTheBar()
    {
        SmoothScrollArea area;
        QCOMPARE(area.scrollAnimationDuration(Qt::Vertical), 500);
        QCOMPARE(area.scrollAnimationEasing(Qt::Vertical), QEasingCurve::OutCubic);
        QCOMPARE(area.delegate(), area.scrollDelegate());
        QVERIFY(area.delegate()->usesAnimation());
        QCOMPARE(area.findChildren<SmoothScrollBar *>().size(), 2);
        fill(&area, QSize(200, 5000));
        QTRY_VERIFY(area.vScrollBar()->maximum() > 0);
        area.setScrollAnimation(Qt::Vertical, 200, QEasingCurve::Linear);
        QCOMPARE(area.scrollAnimationDuration(Qt::Vertical), 200);
        QWheelEvent wheel = wheelOf(QPoint(0, -120));
        QCoreApplication::sendEvent(area.viewport(), &wheel);
        auto *bar = qobject_cast<SmoothScrollBar *>(area.vScrollBar());
        // The target jumps by the full notch at once while the value follows in the animation. The
        // distance is 120 here, not the 180 of the frame engine.
        QCOMPARE(bar->targetValue(), 120);
        QTRY_COMPARE(area.verticalScrollBar()->value(), 120);
    }
};

// The generated moc code is included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
TMSL_TEST_MAIN(TstSmoothScroll)
#include "tst_smooth_scroll.moc"
