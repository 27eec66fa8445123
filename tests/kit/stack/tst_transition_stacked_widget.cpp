/*
 * Checks the transition stacks by reading the animations they build and by moving the group's
 * clock by hand. A change fills one parallel group, whose children are looked up by position, so
 * their order is part of what is tested. In the drill-in stack two snapshot labels stand in for
 * the pages while these stay hidden; the entrance stack moves the real new page when going
 * forward. When the group reaches its end, the index changes and aniFinished is emitted.
 */
#include "kit/stack/transition_stacked_widget.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/stack/stack_fixture.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::fillStack;
using LumoraQt::test::recordChanges;

namespace {

// Null when the animation is a group or a pause, which the caller has to check.
QPropertyAnimation *propertyAnimation(QAbstractAnimation *animation)
{
    return qobject_cast<QPropertyAnimation *>(animation);
}

// A failed check returns from this helper only: the test is marked as failed, but its remaining
// lines still run.
void checkAnimation(QAbstractAnimation *animation, QObject *target, const QByteArray &property, int duration,
                    const QVariant &start, const QVariant &end)
{
    QPropertyAnimation *property_ = propertyAnimation(animation);
    // Stops here on null, before the pointer is used below.
    QVERIFY(property_);
    QCOMPARE(property_->targetObject(), target);
    QCOMPARE(property_->propertyName(), property);
    QCOMPARE(property_->duration(), duration);
    QCOMPARE(property_->startValue(), start);
    QCOMPARE(property_->endValue(), end);
}

} // namespace

class TstTransitionStackedWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme outlives a test: the last one leaves the dark theme on, and this puts the light
    // one back.
    void init() { test::resetKit(); }

    void baseSwitchesAtOnce()
    {
        TransitionStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 2);
        // The fixture does not set this attribute, so it comes from the stack.
        QVERIFY(pages.at(0)->testAttribute(Qt::WA_TranslucentBackground));
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1);
        QCOMPARE(stack.currentIndex(), 1);
        // The empty group finishes inside its start.
        QCOMPARE(recorder.names(), (QStringList{"aniFinished", "aniStart"}));
        // The target is kept after the end, where the pop-up stack goes back to -1.
        QCOMPARE(stack.nextIndex(), 1);
        QCOMPARE(pages.at(1)->geometry(), QRect(0, 0, 400, 300));
        QVERIFY(!stack.currentSnapshot()->isVisible());
    }

    // The first three rows ask for a change that is refused, so page 0 stays current. The last one
    // does change the page, but without a transition.
    void changesWithoutATransitionAreSilent_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("current") << 3 << true << 0 << 0;
        QTest::newRow("minus one") << 3 << true << -1 << 0;
        QTest::newRow("count") << 3 << true << 3 << 0;
        QTest::newRow("animation off") << 3 << false << 2 << 2;
    }

    void changesWithoutATransitionAreSilent()
    {
        QFETCH(int, pages);
        QFETCH(bool, animated);
        QFETCH(int, index);
        QFETCH(int, expected);
        // A drill-in stack has animations to run, so a transition started by mistake would show as
        // a running group. The base stack's empty group would have stopped again already.
        DrillInTransitionStackedWidget stack;
        fillStack(stack, pages);
        stack.setAnimationEnabled(animated);
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(index);
        QCOMPARE(stack.currentIndex(), expected);
        QVERIFY(recorder.names().isEmpty());
        QCOMPARE(stack.animationGroup()->state(), QAbstractAnimation::Stopped);
    }

    void drillInGrowsTheNewPageFromTheMiddle()
    {
        DrillInTransitionStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 2, QSize(1000, 600));
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1);
        QCOMPARE(recorder.names(), QStringList{"aniStart"});
        // The index stays on the old page until the end, and both pages are hidden so that only
        // the snapshots are seen.
        QCOMPARE(stack.currentIndex(), 0);
        QVERIFY(pages.at(0)->isHidden());
        QVERIFY(pages.at(1)->isHidden());
        QLabel *old = stack.currentSnapshot();
        QLabel *next = stack.nextSnapshot();
        // The animations change the geometry of the labels, and the picture follows only if it is
        // scaled to the label.
        QVERIFY(old->hasScaledContents() && next->hasScaledContents());
        QCOMPARE(old->pixmap().size(), QSize(1000, 600));

        QParallelAnimationGroup *group = stack.animationGroup();
        QCOMPARE(group->animationCount(), 4);
        const QRect full(0, 0, 1000, 600);
        // The old page grows to 1.04 of its size about its centre: 1000 x 600 becomes 1040 x 624,
        // moved by half the gain, 20 and 12.
        checkAnimation(group->animationAt(0), old, "geometry", 100, full, QRect(-20, -12, 1040, 624));
        checkAnimation(group->animationAt(1), old->graphicsEffect(), "opacity", 100, 1.0, 0.0);
        // The new page starts at 0.94: 940 x 564, inset by 30 and 18.
        checkAnimation(group->animationAt(2), next, "geometry", 333, QRect(30, 18, 940, 564), full);
        checkAnimation(group->animationAt(3), next->graphicsEffect(), "opacity", 333, 0.0, 1.0);

        // The group has been running in real time since the change; setting its time gives the
        // checks a fixed point.
        group->setCurrentTime(0);
        QCOMPARE(next->geometry(), QRect(30, 18, 940, 564));
        group->setCurrentTime(100);
        QCOMPARE(old->geometry(), QRect(-20, -12, 1040, 624));
        QCOMPARE(static_cast<QGraphicsOpacityEffect *>(old->graphicsEffect())->opacity(), 0.0);
        // 333 ms is the longest child and so the length of the group. Getting there finishes the
        // transition inside this call.
        group->setCurrentTime(333);
        QCOMPARE(recorder.names(), (QStringList{"aniStart", "aniFinished"}));
        QCOMPARE(stack.currentIndex(), 1);
        QVERIFY(pages.at(1)->isVisible());
        QCOMPARE(pages.at(1)->geometry(), full);
        QVERIFY(!old->isVisible() && !next->isVisible());
        // The group is used again for the next change, so it must be left empty.
        QCOMPARE(group->animationCount(), 0);
    }

    void drillInBackZooms()
    {
        DrillInTransitionStackedWidget stack;
        fillStack(stack, 2, QSize(1000, 600));
        stack.setCurrentIndex(1, 200, true);
        QParallelAnimationGroup *group = stack.animationGroup();
        const QRect full(0, 0, 1000, 600);
        // Going back, both scales are reversed: the old page shrinks to 0.96 (960 x 576) and the
        // new one starts at 1.06 (1060 x 636). The given 200 ms applies to the new page only; the
        // old one keeps its 100.
        checkAnimation(group->animationAt(0), stack.currentSnapshot(), "geometry", 100, full, QRect(20, 12, 960, 576));
        checkAnimation(group->animationAt(2), stack.nextSnapshot(), "geometry", 200, QRect(-30, -18, 1060, 636), full);
        QCOMPARE(propertyAnimation(group->animationAt(2))->easingCurve().type(), QEasingCurve::BezierSpline);
    }

    void entranceRisesTheNewPage()
    {
        EntranceTransitionStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 2);
        stack.setCurrentIndex(1, 0);
        QParallelAnimationGroup *group = stack.animationGroup();
        // 150 ms of fading, then 300 ms (the length for 0) of rising.
        QCOMPARE(group->duration(), 450);
        checkAnimation(group->animationAt(0), stack.currentSnapshot()->graphicsEffect(), "opacity", 150, 1.0, 0.0);
        // The sequence first waits out the 150 ms of the fade, and the rise is its second element.
        auto *sequence = qobject_cast<QSequentialAnimationGroup *>(group->animationAt(1));
        QVERIFY(sequence);
        checkAnimation(sequence->animationAt(1), pages.at(1), "pos", 300, QPoint(0, 140), QPoint(0, 0));
        group->setCurrentTime(100);
        QVERIFY(pages.at(1)->isHidden());
        // One millisecond into the rise the page is shown still close to its start at y 140. It
        // must be placed there before it becomes visible, or it would flash at its final place.
        group->setCurrentTime(151);
        QVERIFY(!pages.at(1)->isHidden());
        QVERIFY(pages.at(1)->y() > 100);
        group->setCurrentTime(450);
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(pages.at(1)->geometry(), QRect(0, 0, 400, 300));
    }

    void entranceBackShowsTheNewPageAfterThePause()
    {
        EntranceTransitionStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 2);
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1, 0, true);
        QParallelAnimationGroup *group = stack.animationGroup();
        QCOMPARE(group->duration(), 150);
        // Going back, the snapshot of the old page drops by 140 while the real new page waits
        // hidden at its final place.
        checkAnimation(group->animationAt(1), stack.currentSnapshot(), "pos", 150, QPoint(0, 0), QPoint(0, 140));
        // The last millisecond before the end, to show that the page does not appear early.
        group->setCurrentTime(149);
        QVERIFY(pages.at(1)->isHidden());
        QCOMPARE(pages.at(1)->pos(), QPoint(0, 0));
        group->setCurrentTime(150);
        QVERIFY(pages.at(1)->isVisible());
        QCOMPARE(pages.at(1)->pos(), QPoint(0, 0));
        QCOMPARE(stack.currentIndex(), 1);
        QCOMPARE(recorder.names(), (QStringList{"aniStart", "aniFinished"}));
    }

    void changeDuringATransitionCompletesItFirst()
    {
        DrillInTransitionStackedWidget stack;
        const QList<QWidget *> pages = fillStack(stack, 3);
        test::SignalRecorder recorder;
        recordChanges(recorder, stack);
        stack.setCurrentIndex(1);
        stack.setCurrentIndex(2);
        QCOMPARE(recorder.names(), (QStringList{"aniStart", "aniFinished", "aniStart"}));
        // The first change was completed, so page 1 is current while the one to page 2 is under
        // way.
        QCOMPARE(stack.currentIndex(), 1);
        // Four and not eight: the animations of the first change were cleared before those of the
        // second were added.
        QCOMPARE(stack.animationGroup()->animationCount(), 4);
        stack.animationGroup()->setCurrentTime(333);
        QCOMPARE(stack.currentWidget(), pages.at(2));
    }

    // A page never shown still carries the sheet of the theme it was made in; its snapshot must
    // show the theme in force.
    void snapshotOfAPageNeverShownFollowsTheTheme()
    {
        DrillInTransitionStackedWidget stack;
        fillStack(stack, 1);
        auto *page = new QWidget;
        auto *swatch = new QLabel(page);
        swatch->setGeometry(0, 0, 50, 50);
        // Red for the light theme and blue for the dark one, so the pixel tells which sheet was in
        // force.
        LumoraStyleSheet::setCustomStyleSheet(swatch, QStringLiteral("QLabel { background: rgb(255, 0, 0); }"),
                                              QStringLiteral("QLabel { background: rgb(0, 0, 255); }"));
        stack.addWidget(page);
        // The page was added under the light theme and page 0 is current, so nothing has painted
        // it before the snapshot.
        ThemeManager::instance()->setTheme(Theme::Dark);
        stack.setCurrentIndex(1);
        const QImage snapshot = stack.nextSnapshot()->pixmap().toImage();
        QVERIFY(test::sameColor(snapshot.pixelColor(25, 25), QColor(0, 0, 255)));
    }
};

TMSL_TEST_MAIN(TstTransitionStackedWidget)
#include "tst_transition_stacked_widget.moc"
