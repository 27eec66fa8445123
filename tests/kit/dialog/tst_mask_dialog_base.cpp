/*
 * Checks a modal dialog that lays a translucent mask over its parent's whole window and fades in
 * and out. While a fade runs, a child widget named maskDialogBackdrop stands in for the window
 * with a copy of its pixels, so the window need not repaint for each frame. The tests follow that
 * copy from its creation, through the running fade, to the hand-back afterwards. They count the
 * paints of striped windows and labels and compare screen grabs with those of a full repaint. The
 * rest covers closing, dragging the panel and the painted shadow.
 */
#include "kit/dialog/mask_dialog_base.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace LumoraQt;

namespace {

// A shown window with a widget nested two levels inside it.
struct NestedWindow {
    // The dialog is given `inner` as its parent but has to cover `window`, two levels up.
    QWidget window;
    QWidget *inner = nullptr;
    NestedWindow()
    {
        window.resize(500, 300);
        auto *middle = new QWidget(&window);
        inner = new QWidget(middle);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// A window whose own paint shows whether it was copied right: stripes of two colours.
class StripedWindow : public QWidget {
public:
    // 480 by 320, so one complete paint covers 153600 pixels.
    StripedWindow() { resize(480, 320); }
    int paints = 0;
    // The area of every paint's region, counted as often as it is painted.
    qint64 paintedArea = 0;
    // Exchanges the two stripe colours. The next paint then differs in all stripes, so any part
    // left unpainted shows up in a screen grab.
    bool swapped = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        // The rectangles of a region do not overlap, so one paint counts no pixel twice. A sum
        // larger than the window means that separate paints overlapped.
        for (const QRect &part : event->region())
            paintedArea += qint64(part.width()) * part.height();
        QPainter painter(this);
        // Stripes 8 wide start every 16 pixels and alternate in colour: x = 0 takes the first, x =
        // 16 the second, x = 32 the first again.
        for (int x = 0; x < width(); x += 16)
            painter.fillRect(QRect(x, 0, 8, height()),
                             (x % 32 == 0) != swapped ? QColor(210, 60, 40) : QColor(40, 80, 190));
    }
};

// A label that counts its paints.
class CountingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Shows whether the dialog's panel was rendered again or an earlier rendering was reused.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QLabel::paintEvent(event);
    }
};

// Reads the pixels that are really on the screen. Rendering the widget instead would make it
// paint, which would spoil the paint counts and hide stale areas. The fixed format without alpha
// makes two grabs comparable.
QImage onScreen(QWidget &window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Takes the last animation found. Children are listed in the order they were added, so among
// several belonging directly to the dialog this is the newest. Null before the first fade has been
// created.
QPropertyAnimation *fadeOf(const MaskDialogBase &dialog)
{
    const QList<QPropertyAnimation *> animations = dialog.findChildren<QPropertyAnimation *>();
    return animations.isEmpty() ? nullptr : animations.last();
}

// Shows the dialog (and closes it again for a fade-out once its fade-in is over), waits for the
// fade to run, which starts once the copy beneath is complete, and holds it at `time`. Null when
// no fade ran.
QPropertyAnimation *pausedFade(MaskDialogBase *dialog, bool fadeOut, int time)
{
    dialog->show();
    if (fadeOut) {
        // The effect goes away when the fade-in ends; closing earlier would cut into the fade-in
        // instead of testing a full fade-out.
        if (!QTest::qWaitFor([dialog] { return !dialog->graphicsEffect(); }))
            return nullptr;
        dialog->done(2);
    }
    QPropertyAnimation *fade = nullptr;
    // The animation is looked up again on each try, since it may not exist yet or may still be
    // waiting for the copy.
    if (!QTest::qWaitFor([&fade, dialog] {
            fade = fadeOf(*dialog);
            return fade && fade->state() == QAbstractAnimation::Running;
        }))
        return nullptr;
    // Paused first, so the time set next stays put while the test repaints and grabs. The dialog
    // still owns the animation.
    fade->pause();
    fade->setCurrentTime(time);
    return fade;
}

// Sends the event straight to the target, without looking for the widget under the pointer. A move
// always reports the left button as held, even after a release, so whether a drag goes on is up to
// the dialog's own state. Positions are relative to the target and are mapped to the screen when
// sent.
void sendLeftMouse(QWidget *target, QEvent::Type type, const QPoint &position, Qt::MouseButton button)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(position), target->mapToGlobal(QPointF(position)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TstMaskDialogBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void coversTheWholeWindowOfADeepParentAndFollowsIt()
    {
        NestedWindow host;
        MaskDialogBase dialog(host.inner);
        // The dialog moves up from the nested parent to its window, and it is an embedded child
        // there, not a window of its own.
        QCOMPARE(dialog.parentWidget(), &host.window);
        QVERIFY(!dialog.isWindow());
        QCOMPARE(dialog.geometry(), QRect(0, 0, 500, 300));
        QCOMPARE(dialog.windowMask()->size(), QSize(500, 300));
        QVERIFY(dialog.isModal());
        host.window.resize(700, 420);
        // Checked without waiting: dialog and mask follow within the window's own resize.
        QCOMPARE(dialog.geometry(), QRect(0, 0, 700, 420));
        QCOMPARE(dialog.windowMask()->size(), QSize(700, 420));
    }

    void withoutParentIsAFramelessWindow()
    {
        MaskDialogBase dialog;
        QVERIFY(dialog.isWindow());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::NoDropShadowWindowHint);
        QCOMPARE(dialog.size(), QSize(600, 400));
        QCOMPARE(dialog.windowMask()->size(), QSize(600, 400));
        QCOMPARE(dialog.widget()->objectName(), QStringLiteral("centerWidget"));
        QCOMPARE(dialog.windowMask()->objectName(), QStringLiteral("windowMask"));
    }

    void maskColourFollowsTheThemeAtConstructionOnly_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("expected");
        // The alpha 153 is 60 percent of 255, in both themes.
        QTest::newRow("light") << int(Theme::Light) << QColor(255, 255, 255, 153);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(0, 0, 0, 153);
    }
    void maskColourFollowsTheThemeAtConstructionOnly()
    {
        QFETCH(int, theme);
        QFETCH(QColor, expected);
        ThemeManager::instance()->setTheme(Theme(theme));
        MaskDialogBase dialog;
        QCOMPARE(dialog.maskColor(), expected);
        QCOMPARE(dialog.windowMask()->styleSheet(), QStringLiteral("background: rgba(%1, %2, %3, 153);")
                                                        .arg(expected.red()).arg(expected.green()).arg(expected.blue()));
        // The switch to the other theme comes after construction and must leave the colour as it
        // was.
        ThemeManager::instance()->setTheme(Theme(theme) == Theme::Dark ? Theme::Light : Theme::Dark);
        QCOMPARE(dialog.maskColor(), expected);
    }

    void doneWhileHiddenFinishesAtOnce()
    {
        MaskDialogBase dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        // With nothing on screen there is nothing to fade, so done finishes before it returns and
        // no event loop is needed.
        dialog.done(3);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), 3);
        QVERIFY(!dialog.isFinishing());
    }

    void firstCodeOfADoubleDoneWins()
    {
        NestedWindow host;
        MaskDialogBase dialog(host.inner);
        // Runs inside exec. The first done starts the fade-out, and the second arrives while that
        // fade is pending, so its code is dropped and exec returns 5.
        QTimer::singleShot(50, &dialog, [&dialog] {
            dialog.done(5);
            QVERIFY(dialog.isFinishing());
            dialog.done(7);
        });
        QCOMPARE(dialog.exec(), 5);
        QVERIFY(!dialog.isFinishing());
        QVERIFY(!dialog.isVisible());
    }

    void maskReleaseRejectsOnlyWithTheLeftButtonAndTheFlag_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("closable");
        QTest::addColumn<bool>("rejects");
        QTest::newRow("left, flag on") << int(Qt::LeftButton) << true << true;
        QTest::newRow("right, flag on") << int(Qt::RightButton) << true << false;
        QTest::newRow("middle, flag on") << int(Qt::MiddleButton) << true << false;
        QTest::newRow("left, flag off") << int(Qt::LeftButton) << false << false;
    }
    void maskReleaseRejectsOnlyWithTheLeftButtonAndTheFlag()
    {
        QFETCH(int, button);
        QFETCH(bool, closable);
        QFETCH(bool, rejects);
        NestedWindow host;
        MaskDialogBase dialog(host.inner);
        dialog.setClosableOnMaskClicked(closable);
        dialog.open();
        QTest::mouseClick(dialog.windowMask(), Qt::MouseButton(button), {}, QPoint(5, 5));
        if (rejects) {
            // The click starts the fade-out at once; the dialog is hidden later, when the fade has
            // run.
            QVERIFY(dialog.isFinishing());
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        } else {
            QVERIFY(!dialog.isFinishing());
            // There is no event to wait for when nothing should happen, so a fixed time is given
            // in which a mistaken close would show.
            QTest::qWait(150);
            QVERIFY(dialog.isVisible());
        }
    }

    void dragMovesThePanelWithinTheDialogButNotFromAChild()
    {
        NestedWindow host;
        MaskDialogBase dialog(host.inner);
        dialog.setDraggable(true);
        QFrame *panel = dialog.widget();
        panel->setFixedSize(200, 100);
        auto *button = new QPushButton(QStringLiteral("b"), panel);
        button->setGeometry(10, 10, 50, 30);
        dialog.open();
        // The layout centres the panel: (500 − 200) / 2 = 150 and (300 − 100) / 2 = 100.
        QTRY_COMPARE(panel->pos(), QPoint(150, 100));

        // On the child the press reaches the child and starts no drag.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(button->isDown());
        // The panel itself never received a press, so this move must not drag it although it
        // reports the left button as held.
        sendLeftMouse(panel, QEvent::MouseMove, QPoint(100, 60), Qt::NoButton);
        QCOMPARE(panel->pos(), QPoint(150, 100));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));

        sendLeftMouse(panel, QEvent::MouseButtonPress, QPoint(100, 50), Qt::LeftButton);
        // From (100, 50) to (130, 40) is a step of +30 and −10, which takes the panel from (150,
        // 100) to (180, 90).
        sendLeftMouse(panel, QEvent::MouseMove, QPoint(130, 40), Qt::NoButton);
        QCOMPARE(panel->pos(), QPoint(180, 90));
        // Far beyond the edges the panel stops at them.
        sendLeftMouse(panel, QEvent::MouseMove, QPoint(2000, 2000), Qt::NoButton);
        // The farthest position still inside the dialog: 500 − 200 = 300 across and 300 − 100 =
        // 200 down.
        QCOMPARE(panel->pos(), QPoint(300, 200));
        sendLeftMouse(panel, QEvent::MouseMove, QPoint(-2000, -2000), Qt::NoButton);
        QCOMPARE(panel->pos(), QPoint(0, 0));
        sendLeftMouse(panel, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton);
        // Still reports the button as held, so it is the release before it that must have ended
        // the drag.
        sendLeftMouse(panel, QEvent::MouseMove, QPoint(150, 80), Qt::NoButton);
        QCOMPARE(panel->pos(), QPoint(0, 0));
    }

    void aPanelWiderThanTheDialogStaysAtTheLeftEdge()
    {
        NestedWindow host;
        MaskDialogBase dialog(host.inner);
        dialog.setDraggable(true);
        QFrame *panel = dialog.widget();
        // Taken out of the layout, so that the layout neither places the panel nor competes with
        // the positions set here.
        dialog.hBoxLayout()->removeWidget(panel);
        panel->setFixedSize(800, 100);
        dialog.open();
        panel->move(0, 50);
        sendLeftMouse(panel, QEvent::MouseButtonPress, QPoint(400, 50), Qt::LeftButton);
        sendLeftMouse(panel, QEvent::MouseMove, QPoint(450, 60), Qt::NoButton);
        // The room across is 500 − 800 = −300, so the right limit lies left of the left one. The
        // left edge wins and x stays 0, while y still follows the drag from 50 to 60.
        QCOMPARE(panel->pos(), QPoint(0, 60));
    }

    void withoutDraggableThePanelStays()
    {
        NestedWindow host;
        MaskDialogBase dialog(host.inner);
        QFrame *panel = dialog.widget();
        panel->setFixedSize(200, 100);
        dialog.open();
        QTRY_COMPARE(panel->pos(), QPoint(150, 100));
        sendLeftMouse(panel, QEvent::MouseButtonPress, QPoint(100, 50), Qt::LeftButton);
        sendLeftMouse(panel, QEvent::MouseMove, QPoint(130, 40), Qt::NoButton);
        QCOMPARE(panel->pos(), QPoint(150, 100));
    }

    // There is one layer for every two pixels of radius, rounded up and at most 30: radius 7 gives
    // 4, radius 60 gives 30 and radius 100 stays at 30. A zero radius or a transparent colour
    // gives no layers.
    void shadowLayerCountFollowsTheRadius_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<qreal>("alpha");
        QTest::addColumn<int>("layers");
        QTest::newRow("radius 7") << 7 << 0.4 << 4;
        QTest::newRow("radius 20") << 20 << 0.4 << 10;
        QTest::newRow("radius 60") << 60 << 0.4 << 30;
        QTest::newRow("radius 61") << 61 << 0.4 << 30;
        QTest::newRow("radius 100") << 100 << 0.4 << 30;
        QTest::newRow("radius 0") << 0 << 0.4 << 0;
        QTest::newRow("transparent") << 60 << 0.0 << 0;
        QTest::newRow("opaque") << 60 << 1.0 << 30;
    }
    void shadowLayerCountFollowsTheRadius()
    {
        QFETCH(int, radius);
        QFETCH(qreal, alpha);
        QFETCH(int, layers);
        const QList<qreal> alphas = MaskDialogBase::shadowLayerAlphas(radius, alpha);
        QCOMPARE(alphas.size(), layers);
        // Composited outermost first, the opacity inside layer i is a·((N+1−i)/N)².
        qreal transparency = 1.0;
        for (int index = 0; index < alphas.size(); ++index) {
            // The list starts with the outermost layer, so index 0 is layer N and the last index
            // is layer 1.
            const int layer = layers - index;
            QVERIFY(alphas.at(index) >= 0.0 && alphas.at(index) <= 1.0);
            // Layers painted over each other multiply what they let through. With radius 7 and
            // alpha 0.4 the opacity builds up as 0.025, 0.1, 0.225 and 0.4, so the innermost layer
            // reaches the full alpha.
            transparency *= 1.0 - alphas.at(index);
            const qreal share = qreal(layers + 1 - layer) / layers;
            QVERIFY2(qAbs((1.0 - transparency) - alpha * share * share) < 1e-9, qPrintable(QString::number(layer)));
        }
    }

    void negativeRadiusIsStoredAsZero()
    {
        MaskDialogBase dialog;
        dialog.setShadowEffect(-5, QPoint(1, 2), QColor(1, 2, 3, 4));
        QCOMPARE(dialog.shadowBlurRadius(), 0);
        QCOMPARE(dialog.shadowOffset(), QPoint(1, 2));
        QCOMPARE(dialog.shadowColor(), QColor(1, 2, 3, 4));
        // No effect is attached to the panel: the dialog paints the shadow itself.
        QCOMPARE(dialog.widget()->graphicsEffect(), nullptr);
    }

    // Each fade frame shows the window beneath as it was when the fade began, without repainting
    // the window's own widgets, and with the pixels a full repaint gives.
    void aFadeFrameShowsTheWindowBeneathUnchanged_data()
    {
        QTest::addColumn<bool>("fadeOut");
        QTest::addColumn<int>("time");
        QTest::newRow("fading in, early") << false << 40;
        QTest::newRow("fading in, late") << false << 160;
        QTest::newRow("fading out") << true << 50;
    }
    void aFadeFrameShowsTheWindowBeneathUnchanged()
    {
        QFETCH(bool, fadeOut);
        QFETCH(int, time);
        StripedWindow window;
        auto *above = new QLabel(QStringLiteral("above"), &window);
        above->setGeometry(10, 10, 120, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dialog = new MaskDialogBase(&window);
        dialog->widget()->setFixedSize(200, 120);
        // Stacked over the dialog, the label also has to look the same with the copy in place as
        // without it.
        above->raise();
        QPropertyAnimation *fade = pausedFade(dialog, fadeOut, time);
        QVERIFY(fade);
        QVERIFY(dialog->graphicsEffect());
        QWidget *backdrop = window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop"));
        QVERIFY(backdrop);
        QVERIFY(backdrop->isVisible());
        QVERIFY(backdrop->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Clears any pending paint first, so that a later change in the count can come only from
        // the dialog's update.
        window.repaint();
        const int paints = window.paints;
        dialog->update();
        QCoreApplication::processEvents();
        QCOMPARE(window.paints, paints);
        const QImage covered = onScreen(window);

        // Without the copy the window must paint itself again, which gives the reference picture
        // for the same paused frame. The higher paint count proves that it did.
        delete backdrop;
        window.repaint();
        QVERIFY(window.paints > paints);
        QCOMPARE(covered, onScreen(window));
        fade->resume();
        // The fade still has to run to its end although its copy was deleted from outside.
        QVERIFY(QTest::qWaitFor([dialog, fadeOut] { return fadeOut ? !dialog->isVisible() : !dialog->graphicsEffect(); }));
        delete dialog;
    }

    // A fade frame has the pixels the plain opacity effect gives; the panel is rendered again
    // only when something on it changed, and then the frame shows the change.
    void aFadeFrameShowsTheDialogAsThePlainEffectDoes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("fadeOut");
        QTest::addColumn<bool>("changed");
        // Where the fade is held before the paints are counted. The rendering reused later is made
        // there.
        QTest::addColumn<int>("start");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char *name = theme == Theme::Dark ? "dark" : "light";
            QTest::addRow("%s, fading in", name) << int(theme) << false << false << 30;
            QTest::addRow("%s, fading out", name) << int(theme) << true << false << 30;
            QTest::addRow("%s, fading in, a text changed", name) << int(theme) << false << true << 30;
            QTest::addRow("%s, fading out, a text changed", name) << int(theme) << true << true << 30;
            // The fade-out's first frame, still at full opacity, makes the rendering the others draw.
            QTest::addRow("%s, fading out from its first frame", name) << int(theme) << true << false << 0;
        }
    }
    void aFadeFrameShowsTheDialogAsThePlainEffectDoes()
    {
        QFETCH(int, theme);
        QFETCH(bool, fadeOut);
        QFETCH(bool, changed);
        QFETCH(int, start);
        ThemeManager::instance()->setTheme(Theme(theme));
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dialog = new MaskDialogBase(&window);
        auto *layout = new QVBoxLayout(dialog->widget());
        auto *label = new CountingLabel(QStringLiteral("rendered once"), dialog->widget());
        layout->addWidget(label);
        layout->addWidget(new QPushButton(QStringLiteral("OK"), dialog->widget()));
        dialog->widget()->setFixedSize(240, 140);
        QPropertyAnimation *fade = pausedFade(dialog, fadeOut, start);
        QVERIFY(fade);
        window.repaint();
        const int paints = label->paints;
        if (changed)
            label->setText(QStringLiteral("changed on the way"));
        // A changed text costs exactly one new rendering; without a change the earlier one serves
        // the later frames.
        const int renders = changed ? 1 : 0;
        fade->setCurrentTime(50);
        window.repaint();
        QCOMPARE(label->paints, paints + renders);
        // Another opacity with the same content: the count must not rise again.
        fade->setCurrentTime(70);
        window.repaint();
        QCOMPARE(label->paints, paints + renders);
        const QImage frame = onScreen(window);

        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(dialog->graphicsEffect());
        QVERIFY(effect);
        // At either end of the range the comparison would say little, as the dialog would be
        // invisible or fully opaque.
        QVERIFY(effect->opacity() > 0.0 && effect->opacity() < 1.0);
        auto *plain = new QGraphicsOpacityEffect(dialog);
        // The opacity has to be read before the new effect is set, because setGraphicsEffect
        // deletes the old one.
        plain->setOpacity(effect->opacity());
        dialog->setGraphicsEffect(plain);
        window.repaint();
        // The plain effect renders the panel again, so the two frames really come from different
        // paths.
        QVERIFY(label->paints > paints + renders);
        QCOMPARE(onScreen(window), frame);
        delete dialog;
    }

    void theCopyBeneathGoesWithTheFade()
    {
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MaskDialogBase dialog(&window);
        dialog.show();
        // The copy's widget exists as soon as show returns, even before its pixels are complete.
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")));
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.graphicsEffect(); }));
        // Waited for separately, because the copy is removed piece by piece after the effect has
        // gone.
        QVERIFY(QTest::qWaitFor([&window] { return !window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")); }));

        // A resize during a fade, and a dialog closed in the middle of one, leave nothing behind.
        dialog.done(1);
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")));
        window.resize(520, 340);
        // A copy of the old size no longer fits the window, so it goes within the resize, while
        // the fade-out still runs to its end.
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")));
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }));
        dialog.show();
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")));
        dialog.hide();
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")));
        {
            // The inner block ends the dialog's life in the middle of its fade-in; its destructor
            // has to take the copy along, since the copy is a child of the window.
            MaskDialogBase shortLived(&window);
            shortLived.show();
            QVERIFY(window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")));
        }
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")));
    }

    // What changed beneath while a fade ran is on screen, everywhere, once the copy has gone.
    void theWindowShowsItsChangesOnceAFadeIsOver()
    {
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto backdropGone = [&window] {
            return !window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop"));
        };
        auto *dialog = new MaskDialogBase(&window);
        dialog->show();
        // Changed while the copy lies over the window, so the new stripes cannot show until it has
        // gone.
        window.swapped = true;
        window.update();
        QVERIFY(QTest::qWaitFor([dialog, &backdropGone] { return !dialog->graphicsEffect() && backdropGone(); }));
        // Carries out paints that are still pending, so that the grab shows the final state.
        QCoreApplication::processEvents();
        const QImage afterFadeIn = onScreen(window);
        window.repaint();
        // A part that was not refreshed would still have the old stripes and differ from the full
        // repaint.
        QCOMPARE(afterFadeIn, onScreen(window));

        dialog->done(0);
        window.swapped = false;
        window.update();
        QVERIFY(QTest::qWaitFor([dialog, &backdropGone] { return !dialog->isVisible() && backdropGone(); }));
        QCoreApplication::processEvents();
        const QImage afterFadeOut = onScreen(window);
        window.repaint();
        QCOMPARE(afterFadeOut, onScreen(window));
        delete dialog;
    }

    // Once the copy is complete nothing but the hand-back after the fade paints the window, and
    // that paints each part of it once.
    void theWindowIsHandedBackOnePartAtATime_data()
    {
        QTest::addColumn<bool>("fadeOut");
        QTest::newRow("after the fade-in") << false;
        QTest::newRow("after the fade-out") << true;
    }
    void theWindowIsHandedBackOnePartAtATime()
    {
        QFETCH(bool, fadeOut);
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto backdrop = [&window] { return window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")); };
        auto *dialog = new MaskDialogBase(&window);
        dialog->show();
        if (fadeOut) {
            // The fade-in and its hand-back must be over first, or their paints would be counted
            // with those of the fade-out.
            QVERIFY(QTest::qWaitFor([dialog, &backdrop] { return !dialog->graphicsEffect() && !backdrop(); }));
            dialog->done(0);
        }
        QVERIFY(QTest::qWaitFor([dialog] {
            const QPropertyAnimation *fade = fadeOf(*dialog);
            return fade && fade->state() == QAbstractAnimation::Running;
        }));
        // Reset once the fade runs, when the copy is complete and the paints that made it are
        // past.
        window.paintedArea = 0;
        QVERIFY(QTest::qWaitFor([&backdrop] { return !backdrop(); }));
        QCoreApplication::processEvents();
        // Exactly 480 × 320 = 153600. A smaller sum means a part was left out, a larger one that a
        // part was painted twice.
        QCOMPARE(window.paintedArea, qint64(window.width()) * window.height());
        delete dialog;
    }

    // A dialog shown while the copy beneath another is still handed back band by band repaints
    // the whole window at once: the rest of that copy goes with its first paint.
    void aDialogShownOverAWindowBeingHandedBackTakesItWhole()
    {
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto backdrops = [&window] {
            return window.findChildren<QWidget *>(QStringLiteral("maskDialogBackdrop"), Qt::FindDirectChildrenOnly);
        };
        MaskDialogBase first(&window);
        first.setKeepsWindowCopy(true);
        first.show();
        QVERIFY(QTest::qWaitFor([&first] { return !first.graphicsEffect(); }));
        // Time enough to show that the copy is really kept and not merely waiting to be handed
        // back.
        QTest::qWait(30);
        QCOMPARE(backdrops().size(), 1);
        const QPointer<QWidget> handedBack = backdrops().constFirst();
        // Starts the hand-back, which runs from the event loop. The copy therefore still exists on
        // the next line.
        first.setKeepsWindowCopy(false);
        QVERIFY(handedBack);
        window.swapped = true;
        window.update();

        MaskDialogBase second(&window);
        second.show();
        // The old copy goes within show itself. What may remain is the second dialog's own copy,
        // hence at most one.
        QVERIFY(!handedBack);
        QVERIFY(backdrops().size() <= 1);
        QVERIFY(QTest::qWaitFor([&second, &backdrops] { return !second.graphicsEffect() && backdrops().isEmpty(); }));
        QCoreApplication::processEvents();
        const QImage shown = onScreen(window);
        window.repaint();
        QCOMPARE(shown, onScreen(window));
    }

    // Until its copy beneath is complete a dialog that fades out stays as the window shows it.
    void aFadeOutWaitsForItsCopyBeforeItsEffect()
    {
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto backdrop = [&window] { return window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")); };
        MaskDialogBase dialog(&window);
        dialog.show();
        QVERIFY(QTest::qWaitFor([&dialog, &backdrop] { return !dialog.graphicsEffect() && !backdrop(); }));
        dialog.done(1);
        QVERIFY(backdrop());
        // The copy exists but stays hidden while it is being made; until it is complete the dialog
        // gets no effect and looks unchanged.
        QVERIFY(!backdrop()->isVisible());
        QVERIFY(!dialog.graphicsEffect());
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.graphicsEffect() != nullptr; }));
        // Copy and effect appear together, so no frame of the fade is drawn without the copy
        // beneath it.
        QVERIFY(backdrop() && backdrop()->isVisible());
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }));
        QCOMPARE(dialog.result(), 1);
    }

    // A kept copy stands in for the window while the dialog shows; the fade-out starts from it at
    // once, and the window's changes show when the dialog has gone.
    void aKeptCopyStaysUntilTheDialogHasGone()
    {
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto backdrop = [&window] { return window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")); };
        auto *dialog = new MaskDialogBase(&window);
        dialog->setKeepsWindowCopy(true);
        QVERIFY(dialog->keepsWindowCopy());
        dialog->show();
        QVERIFY(QTest::qWaitFor([dialog] { return !dialog->graphicsEffect(); }));
        QTest::qWait(30);
        QWidget *kept = backdrop();
        QVERIFY(kept && kept->isVisible());
        QCOMPARE(kept->geometry(), window.rect());
        const QImage shown = onScreen(window);
        // From here on the window must not paint, although its stripes change and an update is
        // requested: the kept copy covers all of it.
        const int paints = window.paints;
        window.swapped = true;
        window.update();
        dialog->update();
        QCoreApplication::processEvents();
        QCOMPARE(window.paints, paints);
        QCOMPARE(onScreen(window), shown);

        dialog->done(0);
        // No waiting for a new copy this time: the effect is set within done, and the backdrop is
        // the same widget as before.
        QVERIFY(dialog->graphicsEffect());
        QCOMPARE(backdrop(), kept);
        QVERIFY(QTest::qWaitFor([dialog, &backdrop] { return !dialog->isVisible() && !backdrop(); }));
        QCoreApplication::processEvents();
        const QImage afterwards = onScreen(window);
        // Proves that the stripes swapped under the copy have reached the screen. Without this the
        // comparison below could pass on an unchanged window.
        QVERIFY(afterwards != shown);
        window.repaint();
        QCOMPARE(afterwards, onScreen(window));
        delete dialog;
    }

    void clearingTheKeptCopyHandsTheWindowBack()
    {
        StripedWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto backdrop = [&window] { return window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")); };
        MaskDialogBase dialog(&window);
        dialog.setKeepsWindowCopy(true);
        dialog.show();
        QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.graphicsEffect(); }));
        QTest::qWait(30);
        QVERIFY(backdrop());
        dialog.setKeepsWindowCopy(false);
        QVERIFY(QTest::qWaitFor([&backdrop] { return !backdrop(); }));
        // The window comes back while the dialog stays open, so changes beneath show through the
        // mask again.
        QVERIFY(dialog.isVisible());
        window.swapped = true;
        window.update();
        QCoreApplication::processEvents();
        const QImage live = onScreen(window);
        window.repaint();
        QCOMPARE(live, onScreen(window));
    }

    void shadowDarkensTheMaskBelowThePanel_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("shadow");
        QTest::newRow("radius 60") << 60 << true;
        QTest::newRow("radius 0") << 0 << false;
    }
    void shadowDarkensTheMaskBelowThePanel()
    {
        QFETCH(int, radius);
        QFETCH(bool, shadow);
        MaskDialogBase dialog;
        // The mask lies over the shadow; a clear one shows the shadow alone.
        dialog.setMaskColor(Qt::transparent);
        dialog.setShadowEffect(radius, QPoint(0, 10), QColor(0, 0, 0, 200));
        dialog.widget()->setFixedSize(200, 100);
        // The dialog is never shown, so the layout has to be run by hand before the panel's
        // geometry is read.
        dialog.hBoxLayout()->activate();
        const QRect panel = dialog.widget()->geometry();
        const QImage image = test::renderWidget(&dialog);
        // With the panel 100 high and centred in 400, its last row is 249 and this is row 261. The
        // offset of 10 moves the shadow's own edge to 260, so the sample lies just beyond it,
        // where only the blur of radius 60 reaches.
        const QColor below = image.pixelColor(panel.center().x(), panel.bottom() + 12);
        // The corner lies far outside the shadow, and the clear mask leaves it fully transparent.
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
        QCOMPARE(below.alpha() > 20, shadow);
        // Under the panel's middle the shadow reaches nearly the full alpha.
        if (shadow)
            QVERIFY2(image.pixelColor(panel.center().x(), panel.bottom() + 2).alpha() > 150,
                     qPrintable(test::colorText(image.pixelColor(panel.center().x(), panel.bottom() + 2))));
    }

    // Beside the panel the dialog shows exactly the layers painted around it, outermost first,
    // whatever the panel's size: a large panel's shadow is not painted layer by layer.
    void theShadowIsItsLayersAroundThePanel_data()
    {
        QTest::addColumn<QSize>("panelSize");
        QTest::addColumn<int>("radius");
        QTest::newRow("small panel") << QSize(40, 30) << 60;
        QTest::newRow("wide panel") << QSize(420, 50) << 60;
        QTest::newRow("large panel") << QSize(300, 220) << 30;
        QTest::newRow("narrow blur") << QSize(250, 180) << 7;
    }
    void theShadowIsItsLayersAroundThePanel()
    {
        QFETCH(QSize, panelSize);
        QFETCH(int, radius);
        const QColor colour(10, 20, 30, 160);
        const QPoint offset(3, 10);
        MaskDialogBase dialog;
        dialog.setMaskColor(Qt::transparent);
        dialog.setShadowEffect(radius, offset, colour);
        dialog.widget()->setFixedSize(panelSize);
        dialog.hBoxLayout()->activate();
        const QRect panel = dialog.widget()->geometry();
        const QImage image = test::renderWidget(&dialog).convertToFormat(QImage::Format_ARGB32_Premultiplied);

        QImage expected(image.size(), QImage::Format_ARGB32_Premultiplied);
        // Lets the reference be painted in the same logical coordinates as the dialog on a scaled
        // screen.
        expected.setDevicePixelRatio(image.devicePixelRatio());
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            const QList<qreal> layers = MaskDialogBase::shadowLayerAlphas(radius, colour.alphaF());
            // The outermost layer reaches half the radius beyond the shadow's rectangle, and the
            // layers step inwards evenly from there. Radius 7 has 4 layers that grow by 3.5,
            // 2.625, 1.75 and 0.875.
            const qreal spread = radius * 0.5;
            const QRectF shadow = QRectF(panel).translated(offset);
            for (int index = 0; index < layers.size(); ++index) {
                const qreal grow = qreal(layers.size() - index) / layers.size() * spread;
                QColor layer = colour;
                layer.setAlphaF(float(layers.at(index)));
                painter.setBrush(layer);
                // The corners widen by the same amount as the sides, from a base of 9, so the
                // outlines stay parallel.
                painter.drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), 9 + grow, 9 + grow);
            }
        }
        const qreal ratio = image.devicePixelRatio();
        // The panel's area in device pixels. It is left out of the comparison because the panel's
        // own surface lies over the shadow there.
        const QRect covered(panel.topLeft() * ratio, panel.size() * ratio);
        int differing = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Compared for exact equality, with no tolerance for rounding. Differences are
                // counted, so a failure reports how many pixels are off.
                if (!covered.contains(x, y) && image.pixel(x, y) != expected.pixel(x, y))
                    ++differing;
            }
        }
        QCOMPARE(differing, 0);
    }
};

TMSL_TEST_MAIN(TstMaskDialogBase)
#include "tst_mask_dialog_base.moc"
