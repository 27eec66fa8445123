/*
 * Drives the pop-up and the opacity stacks through page changes without waiting for real time. A
 * typical test fills a stack, starts a change, and then jumps the property animation to its end,
 * which runs the stack's end-of-change work inside that call. Before and after the jump it reads
 * the current and the next index, the recorded order of aniStart and aniFinished, and the state of
 * the pages. Where a test needs another starting page it calls QStackedWidget::setCurrentIndex by
 * its qualified name, which bypasses the animation and leaves nothing running.
 */
#include "kit/stack/animated_stacked_widget.h"
#include "tests/kit/stack/stack_fixture.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::fillStack;
using LumoraQt::test::recordChanges;

namespace {

// The index is the page's position at the time of the call, so it moves down when a lower page is
// removed. The result is null for a page added through the base class.
QPropertyAnimation *slideOf(const PopUpAniStackedWidget &stack, int page)
{
    return stack.animationInfos().at(page).animation;
}

// Reaching the total duration stops a running animation and emits finished() synchronously, so the
// next line of a test already sees the result. An endless animation has no such end (its total
// duration is -1).
void finish(QAbstractAnimation *animation)
{
    animation->setCurrentTime(animation->totalDuration());
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data fills the table of rows for the
// slot of the same name.
class TstAnimatedStackedWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void popUpIgnoresIndexesItCannotChangeTo_data()
    {
        // The stack has pages 0 to 2 with page 1 current, so the rows are the current page, one
        // below the range and one past its end.
        QTest::addColumn<int>("index");
        QTest::newRow("current") << 1;
        QTest::newRow("minus one") << -1;
        QTest::newRow("count") << 3;
    }

    void popUpIgnoresIndexesItCannotChangeTo()
    {
        QFETCH(int, index);
        PopUpAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 3);
        // Page 1 becomes current without a slide that the calls under test would have to complete
        // first.
        stack.QStackedWidget::setCurrentIndex(1);
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(index);
        // The second argument asks for the old page to slide out, so both directions are tried.
        stack.setCurrentIndex(index, true);
        // This widget is a child of the stack but was never added as a page; the stack deletes it
        // as its parent.
        stack.setCurrentWidget(new QWidget(&stack));
        QVERIFY2(recorder.names().isEmpty(), qPrintable(recorder.names().join(',')));
        QCOMPARE(stack.currentIndex(), 1);
    }

    void popUpWithoutAnimationSwitchesSilently()
    {
        PopUpAniStackedWidget stack;
        fillStack(stack, 2);
        stack.setAnimationEnabled(false);
        QVERIFY(!stack.property("animationEnabled").toBool());
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1);
        QCOMPARE(stack.currentIndex(), 1);
        QVERIFY(recorder.names().isEmpty());
    }

    void popInSlidesTheNewPageUp()
    {
        PopUpAniStackedWidget stack;
        fillStack(stack, 1);
        auto *page = new QWidget;
        // The offset given here is where the slide starts: (10, 40) back to (0, 0).
        QCOMPARE(stack.addWidget(page, 10, 40), 1);
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1, false, true, 300, QEasingCurve::OutQuad);
        // Current at once, moving while visible.
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(recorder.names(), QStringList{"aniStart"});
        QPropertyAnimation *slide = slideOf(stack, 1);
        QCOMPARE(slide->targetObject(), page);
        QCOMPARE(slide->state(), QAbstractAnimation::Running);
        QCOMPARE(slide->duration(), 300);
        QCOMPARE(slide->easingCurve().type(), QEasingCurve::OutQuad);
        QCOMPARE(slide->startValue().toPoint(), QPoint(10, 40));
        QCOMPARE(slide->endValue().toPoint(), QPoint(0, 0));
        finish(slide);
        QCOMPARE(page->pos(), QPoint(0, 0));
        QCOMPARE(recorder.names(), (QStringList{"aniStart", "aniFinished"}));
        // -1 means that no change is pending.
        QCOMPARE(stack.nextIndex(), -1);
    }

    void interruptedPopInCompletesFirst()
    {
        PopUpAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 3);
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1);
        // The first slide is still running here. It is completed before the second starts, which
        // puts its aniFinished between the two aniStart signals.
        stack.setCurrentIndex(2);
        QCOMPARE(recorder.names(), (QStringList{"aniStart", "aniFinished", "aniStart"}));
        QCOMPARE(stack.currentIndex(), 2);
        finish(slideOf(stack, 2));
        QCOMPARE(stack.currentIndex(), 2);
        QCOMPARE(recorder.names().last(), QStringLiteral("aniFinished"));
    }

    // A zero-length animation finishes inside its start.
    void zeroDurationFinishesBeforeItStarts()
    {
        PopUpAniStackedWidget stack;
        fillStack(stack, 2);
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1, false, true, 0);
        QCOMPARE(stack.currentIndex(), 1);
        // aniStart is emitted after the animation has been started, so with no duration the end is
        // reported first. Code that listens to both must not count on their order.
        QCOMPARE(recorder.names(), (QStringList{"aniFinished", "aniStart"}));
    }

    void popOutKeepsTheNewPageHiddenUntilTheEnd()
    {
        PopUpAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 2);
        // Here the leaving page 0 moves, so the slide is looked up under 0, and the index changes
        // only when it ends.
        stack.setCurrentIndex(1, true, false);
        QCOMPARE(stack.currentIndex(), 0);
        QVERIFY(pages.at(1)->isHidden());
        QPropertyAnimation *slide = slideOf(stack, 0);
        QCOMPARE(slide->startValue().toPoint(), QPoint(0, 0));
        // 76 is the vertical offset of a page added without one of its own.
        QCOMPARE(slide->endValue().toPoint(), QPoint(0, 76));
        finish(slide);
        QCOMPARE(stack.currentIndex(), 1);
        QVERIFY(pages.at(1)->isVisible());
    }

    void removingAPageBelowTheTargetKeepsTheTarget()
    {
        PopUpAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 4);
        stack.QStackedWidget::setCurrentIndex(1);
        stack.setCurrentIndex(3, true);
        QCOMPARE(stack.nextIndex(), 3);
        // All pages above 0 move down by one: the target goes from 3 to 2 and the sliding page
        // from 1 to 0, which is why the slide is then looked up under 0.
        stack.removeWidget(pages.at(0));
        QCOMPARE(stack.nextIndex(), 2);
        finish(slideOf(stack, 0));
        QCOMPARE(stack.currentWidget(), pages.at(3));
        // removeWidget() takes a page out of the stack without deleting it.
        delete pages.at(0);
    }

    // The page being slid away is deleted during its slide: the change is dropped.
    void deletedSlidingPageEndsTheChange()
    {
        PopUpAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 3);
        stack.setCurrentIndex(2, true);
        delete pages.at(0);
        QCOMPARE(stack.nextIndex(), -1);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.animationInfos().size(), 2);
        // With page 0 gone, index 1 is the widget that was added third. The new change also shows
        // that the dropped one left nothing behind to block it.
        stack.setCurrentIndex(1);
        finish(slideOf(stack, 1));
        QCOMPARE(stack.currentWidget(), pages.at(2));
    }

    void animationInfosCoverEveryPage()
    {
        PopUpAniStackedWidget stack;
        auto *plain = new QWidget;
        auto *offset = new QWidget;
        // Added past the stack's own addWidget(), this page still gets an entry, with the default
        // offset and no animation.
        stack.QStackedWidget::addWidget(plain);
        stack.addWidget(offset, -30, 0);
        const QList<PopUpAniInfo> infos = stack.animationInfos();
        QCOMPARE(infos.size(), 2);
        QCOMPARE(infos.at(0).widget, plain);
        QCOMPARE(QPoint(infos.at(0).deltaX, infos.at(0).deltaY), QPoint(0, 76));
        QCOMPARE(infos.at(0).animation, nullptr);
        QCOMPARE(infos.at(1).widget, offset);
        QCOMPARE(QPoint(infos.at(1).deltaX, infos.at(1).deltaY), QPoint(-30, 0));
        QVERIFY(infos.at(1).animation);
        QCOMPARE(stack.addWidget(nullptr), -1);
    }

    void opacityForwardFadesTheNewPageIn()
    {
        OpacityAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 3);
        // Towards a higher index the new page becomes current at once and fades in from opacity 0.
        stack.setCurrentIndex(2);
        QCOMPARE(stack.currentIndex(), 2);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(pages.at(2)->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.0);
        auto *fade = stack.findChild<QPropertyAnimation *>();
        QVERIFY(fade);
        QCOMPARE(fade->duration(), 220);
        QCOMPARE(fade->easingCurve().type(), QEasingCurve::Linear);
        finish(fade);
        // The effect exists only for the fade; a page that kept it would go on being painted
        // through it.
        QCOMPARE(pages.at(2)->graphicsEffect(), nullptr);
        QCOMPARE(stack.currentIndex(), 2);
    }

    void opacityBackFadesTheOldPageOut()
    {
        OpacityAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 3);
        stack.QStackedWidget::setCurrentIndex(2);
        // Towards a lower index the old page stays current and fades out above the new one, which
        // is already visible beneath it.
        stack.setCurrentIndex(0);
        QCOMPARE(stack.currentIndex(), 2);
        QVERIFY(pages.at(0)->isVisible());
        // Raising a widget moves it to the end of its parent's children, so the last child is the
        // topmost.
        QCOMPARE(stack.children().last(), pages.at(2));
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(pages.at(2)->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 1.0);
        finish(stack.findChild<QPropertyAnimation *>());
        QCOMPARE(stack.currentIndex(), 0);
        QCOMPARE(pages.at(2)->graphicsEffect(), nullptr);
    }

    void opacityLeavesPagesWithTheirOwnEffectAlone()
    {
        OpacityAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 2);
        auto *own = new QGraphicsOpacityEffect;
        own->setOpacity(0.5);
        // A widget holds one graphics effect, and setting another deletes the first. A fade would
        // therefore destroy the page's own effect, so the change is made at once with no
        // animation.
        pages.at(1)->setGraphicsEffect(own);
        stack.setCurrentIndex(1);
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(pages.at(1)->graphicsEffect(), own);
        QCOMPARE(stack.findChild<QPropertyAnimation *>(), nullptr);
        stack.setCurrentIndex(5);
        stack.setCurrentIndex(-1);
        QCOMPARE(stack.currentIndex(), 1);
    }

    void opacityChangeDuringAFadeCompletesItFirst()
    {
        OpacityAniStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 3);
        stack.setCurrentIndex(1);
        stack.setCurrentIndex(2);
        // Page 1 lost its effect because its fade was completed when the second change began.
        QCOMPARE(pages.at(1)->graphicsEffect(), nullptr);
        QVERIFY(pages.at(2)->graphicsEffect());
        QCOMPARE(stack.nextIndex(), 2);
        // Removing a page during the fade completes it, so the index cannot shift under it.
        stack.removeWidget(pages.at(0));
        QCOMPARE(stack.nextIndex(), -1);
        // Compared by widget, as the removal moved this page from index 2 to 1.
        QCOMPARE(stack.currentWidget(), pages.at(2));
        QCOMPARE(pages.at(2)->graphicsEffect(), nullptr);
        delete pages.at(0);
    }
};

TMSL_TEST_MAIN(TstAnimatedStackedWidget)
#include "tst_animated_stacked_widget.moc"
