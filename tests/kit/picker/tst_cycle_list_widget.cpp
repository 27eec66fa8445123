/*
 * Checks a picker column that scrolls endlessly when it has more items than visible rows, and is
 * padded with blank rows when it has not. Most tests build the column with shownColumn(), step it
 * by call, click, wheel or key, and compare the current row with the scroll position, which should
 * put that row in the middle slot. The arrows and the smooth scroll bar can be built after the
 * column, so several tests check that this leaves stacking, focus order and animation settings as
 * expected. The remaining tests cover rebuilding, alignment, arrow colour and styling. Texts are
 * the item numbers, so a row's text tells its place in the original list.
 */
#include "kit/picker/cycle_list_widget.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::SignalRecorder;

namespace {

// With the default nine visible rows a column is 9 * 37 = 333 pixels high, a number that returns
// in the geometry checks.
constexpr int cycleRowHeight = 37;

QStringList cycleNumbers(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(QString::number(i));
    return texts;
}

// A shown column: the viewport and the bar range only exist once the widget has its size.
std::unique_ptr<CycleListWidget> shownColumn(int itemCount)
{
    auto list = std::make_unique<CycleListWidget>(cycleNumbers(itemCount), QSize(80, cycleRowHeight));
    list->show();
    // A column that is not exposed in time gives a warning and the test goes on, so a later scroll
    // mismatch may have its cause here.
    if (!QTest::qWaitForWindowExposed(list.get()))
        qWarning("column not exposed");
    return list;
}

// The value is in pixels and marks the top of the first visible row. With nine rows the middle
// slot is the fifth, so a centred row r gives 37 * (r - 4).
int nativeScroll(CycleListWidget *list)
{
    return list->verticalScrollBar()->value();
}

void wheelOnList(QAbstractScrollArea *widget, int delta, bool *accepted)
{
    QWheelEvent wheel(QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Cleared first, so that an accepted event afterwards proves that the column took it. Sending
    // it to the viewport follows the way real wheel events enter a scroll area.
    wheel.setAccepted(false);
    QCoreApplication::sendEvent(widget->viewport(), &wheel);
    *accepted = wheel.isAccepted();
}

} // namespace

class TstCycleListWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void manyItemsCycleThroughTwoCopies()
    {
        // 24 items are more than the nine visible rows, so the list holds them twice, 48 rows in
        // all. It starts at row 24, the first of the second copy, with equal room to step both
        // ways.
        auto list = shownColumn(24);
        QVERIFY(list->isCycle());
        QCOMPARE(list->count(), 48);
        QCOMPARE(list->currentCycleIndex(), 24);
        QCOMPARE(list->originItems(), cycleNumbers(24));
        QCOMPARE(list->item(24)->text(), QStringLiteral("0"));
        QCOMPARE(list->property("cycleColumn").toBool(), true);
        QCOMPARE(list->property("lqw").toString(), QStringLiteral("CycleListWidget"));
        // No row is current in cycle mode until one is chosen.
        CycleListWidget hidden(cycleNumbers(24), QSize(80, cycleRowHeight));
        QCOMPARE(hidden.currentRow(), -1);
    }

    void aStepNearEitherEndJumpsToTheOtherCopy_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("centredByJump");
        // Row 43 shows the same item as row 43 - 24 = 19. The column first centres row 18 without
        // animation, one short of the goal, so that the step that follows still moves down by one
        // row. Upwards, row 4 becomes 4 + 24 = 28 and row 29 is centred first.
        QTest::newRow("down past the end") << 43 << 19 << 18;
        QTest::newRow("up past the start") << 4 << 28 << 29;
        QTest::newRow("middle, no jump") << 30 << 30 << -1;
    }
    void aStepNearEitherEndJumpsToTheOtherCopy()
    {
        QFETCH(int, target);
        QFETCH(int, current);
        QFETCH(int, centredByJump);
        auto list = shownColumn(24);
        const int before = nativeScroll(list.get());
        list->setCurrentIndex(target);
        QCOMPARE(list->currentCycleIndex(), current);
        QCOMPARE(list->currentRow(), current);
        // The row is made current without being selected, so the view's own selection look stays
        // away from it.
        QVERIFY(list->selectedItems().isEmpty());
        // -1 marks a target far enough from both ends, for which the scroll value must not change
        // before the animated step. For the first row the jump gives 37 * (18 - 4) = 518, and the
        // step then ends at 37 * 15 = 555.
        if (centredByJump >= 0)
            QCOMPARE(nativeScroll(list.get()), cycleRowHeight * (centredByJump - 4));
        else
            QCOMPARE(nativeScroll(list.get()), before);

        // The animated step that follows lands the current row in the middle slot.
        SignalRecorder recorder;
        recorder.record(list.get(), &CycleListWidget::cycleCurrentItemChanged);
        recorder.record(list.get(), &CycleListWidget::currentItemChanged);
        list->scrollToItem(list->currentItem());
        // The order is part of the contract: a listener to cycleCurrentItemChanged hears of the
        // step before one connected to currentItemChanged.
        QCOMPARE(recorder.names(), (QStringList{"cycleCurrentItemChanged", "currentItemChanged"}));
        QCOMPARE(recorder.emissions().at(1).arguments.at(0).value<QListWidgetItem *>(), list->item(current));
        QTRY_COMPARE(nativeScroll(list.get()), cycleRowHeight * (current - 4));
    }

    void stepsWrapEndlessly()
    {
        auto list = shownColumn(24);
        QSignalSpy changed(list.get(), &CycleListWidget::currentItemChanged);
        // From row 24 the nineteenth step aims at 43 and lands on 19, and the other eleven lead to
        // row 30, which shows 30 - 24 = 6.
        for (int i = 0; i < 30; ++i)
            list->scrollDown();
        QCOMPARE(changed.count(), 30);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("6"));
        // Eight steps up lead from row 30 to row 22 in the first copy, whose text is its own row
        // number.
        for (int i = 0; i < 8; ++i)
            list->scrollUp();
        QCOMPARE(list->currentItem()->text(), QStringLiteral("22"));
        // Every current row stays away from both ends, so a step is always possible.
        QVERIFY(list->currentCycleIndex() >= 5 && list->currentCycleIndex() < 43);
    }

    void fewItemsArePaddedAndClamped()
    {
        // Nine items fit the nine visible rows, so there is one copy with four blank rows on each
        // side, 9 + 2 * 4 = 17. The blanks allow the first and last item to reach the middle slot.
        // Real rows run from 4 to 12.
        auto list = shownColumn(9);
        QVERIFY(!list->isCycle());
        QCOMPARE(list->count(), 17);
        QCOMPARE(list->currentCycleIndex(), 4);
        QCOMPARE(list->currentRow(), 4);
        // The first and last blank row on each side. Without item flags they can be neither
        // selected nor made current by the user.
        for (const int padding : {0, 3, 13, 16}) {
            QCOMPARE(list->item(padding)->flags(), Qt::NoItemFlags);
            QVERIFY(list->item(padding)->text().isEmpty());
        }
        // Targets in the padding are held to the nearest real row: 0 becomes 4, and 100 becomes
        // 12, which shows item 12 - 4 = 8.
        list->setCurrentIndex(0);
        QCOMPARE(list->currentCycleIndex(), 4);
        list->setCurrentIndex(100);
        QCOMPARE(list->currentCycleIndex(), 12);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("8"));
    }

    void onlyRealRowsAnswerAClick()
    {
        auto list = shownColumn(9);
        QSignalSpy changed(list.get(), &CycleListWidget::currentItemChanged);
        // Row 0 is padding, at the top of the column.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(list->currentCycleIndex(), 4);
        // The column rests at scroll value 0, so row 6 is visible and can be clicked. Centring it
        // takes 37 * (6 - 4) = 74 pixels.
        const QRect realRow = list->visualItemRect(list->item(6));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, realRow.center());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QListWidgetItem *>(), list->item(6));
        QCOMPARE(list->currentCycleIndex(), 6);
        QTRY_COMPARE(nativeScroll(list.get()), cycleRowHeight * 2);
    }

    void stepsAnimateByHowTheyCame()
    {
        auto list = shownColumn(24);
        SmoothScrollBar *bar = list->verticalSmoothScrollBar();
        QVERIFY(bar->isForceHidden());
        QCOMPARE(bar->scrollAnimationDuration(), 250);
        QCOMPARE(bar->scrollAnimationEasing(), QEasingCurve::OutCubic);
        QTest::qWait(250);
        list->scrollDown();
        QCOMPARE(bar->scrollAnimationDuration(), 250);
        QCOMPARE(bar->scrollAnimationEasing(), QEasingCurve::OutQuad);
        QCOMPARE(bar->valueAnimation()->duration(), 250);
        // A held arrow that steps again quickly is an auto-repeat: short and linear.
        list->downButton()->setDown(true);
        list->scrollDown();
        QCOMPARE(bar->valueAnimation()->duration(), 100);
        QCOMPARE(bar->valueAnimation()->easingCurve().type(), QEasingCurve::Linear);
        // A quick step alone does not count as a repeat. Once the arrow is up again, the full
        // duration and the easing of a single step return.
        list->downButton()->setDown(false);
        list->scrollDown();
        QCOMPARE(bar->valueAnimation()->duration(), 250);
        QCOMPARE(bar->valueAnimation()->easingCurve().type(), QEasingCurve::OutQuad);
        // A negative duration is held to 0. Setting a duration also brings back OutCubic, the
        // easing the bar had before the first step.
        list->setScrollDuration(-5);
        QCOMPARE(list->scrollDuration(), 0);
        QCOMPARE(bar->scrollAnimationEasing(), QEasingCurve::OutCubic);
    }

    void heldArrowRepeatsAfterHalfASecond()
    {
        auto list = shownColumn(24);
        ScrollButton *down = list->downButton();
        QVERIFY(down->autoRepeat());
        QCOMPARE(down->autoRepeatDelay(), 500);
        QCOMPARE(down->autoRepeatInterval(), 50);
        QVERIFY(list->upButton()->autoRepeat());
        // The arrows are normally hidden, and the mouse press below needs a visible one to act on.
        list->setButtonsVisible(true);
        QSignalSpy changed(list.get(), &CycleListWidget::currentItemChanged);
        QTest::mousePress(down, Qt::LeftButton, {}, down->rect().center());
        QVERIFY(down->isPressed());
        // 300 ms is below the delay of 500 ms, so nothing has repeated yet. It also shows that
        // pressing alone does not step, as the arrow acts on a click. The third repeat is due at
        // about 500 + 2 * 50 = 600 ms.
        QTest::qWait(300);
        QCOMPARE(changed.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 3, 2000);
        QCOMPARE(list->verticalSmoothScrollBar()->scrollAnimationDuration(), 100);
        QCOMPARE(list->verticalSmoothScrollBar()->scrollAnimationEasing(), QEasingCurve::Linear);
        QTest::mouseRelease(down, Qt::LeftButton, {}, down->rect().center());
        QVERIFY(!down->isPressed());

        list->setScrollButtonRepeatEnabled(false);
        QVERIFY(!down->autoRepeat());
        QVERIFY(!list->upButton()->autoRepeat());
    }

    void theSizeFollowsEveryRebuild_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<QSize>("itemSize");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("cycle");
        // The width is the item width plus 8 and the height is visible rows times item height: 80
        // + 8 = 88 and 9 * 37 = 333. A visible number of 0 is raised to 1. With 25 visible rows
        // for 24 items the column stops cycling and is padded.
        QTest::newRow("default rows") << 9 << QSize(80, 37) << QSize(88, 333) << true;
        QTest::newRow("zero becomes one") << 0 << QSize(80, 37) << QSize(88, 37) << true;
        QTest::newRow("five rows") << 5 << QSize(120, 30) << QSize(128, 150) << true;
        QTest::newRow("more rows than items") << 25 << QSize(60, 20) << QSize(68, 500) << false;
    }
    void theSizeFollowsEveryRebuild()
    {
        QFETCH(int, visible);
        QFETCH(QSize, itemSize);
        QFETCH(QSize, expected);
        QFETCH(bool, cycle);
        CycleListWidget list(cycleNumbers(24), QSize(80, 37));
        QCOMPARE(list.size(), QSize(88, 333));
        list.setVisibleNumber(visible);
        QCOMPARE(list.visibleNumber(), std::max(1, visible));
        list.setItemSize(itemSize);
        QCOMPARE(list.size(), expected);
        // Equal minimum and maximum sizes mean the column is fixed, so a layout cannot cut off
        // part of a row and put the middle slot off centre.
        QCOMPARE(list.minimumSize(), expected);
        QCOMPARE(list.maximumSize(), expected);
        QCOMPARE(list.isCycle(), cycle);
        // The last row is a blank one in the padded case, so this also checks that blanks get the
        // new size. Scroll values are computed from equal row heights.
        QCOMPARE(list.item(list.count() - 1)->sizeHint(), itemSize);
    }

    void sameOrNegativeSizesDoNotRebuild()
    {
        CycleListWidget list(cycleNumbers(5), QSize(80, 37));
        // A rebuild creates new items, so keeping the same pointer shows that none took place.
        // Callers that hold an item across such a call depend on this.
        QListWidgetItem *first = list.item(0);
        list.setItemSize(QSize(80, 37));
        QCOMPARE(list.item(0), first);
        // One negative side is enough to reject the whole size, and the old one stays in force.
        list.setItemSize(QSize(-1, 37));
        QCOMPARE(list.itemSize(), QSize(80, 37));
        QCOMPARE(list.item(0), first);
        list.setVisibleNumber(9);
        QCOMPARE(list.item(0), first);
        list.setItemSize(QSize(90, 40));
        QVERIFY(list.item(0) != first);
        // 90 + 8 = 98 wide and 9 * 40 = 360 high.
        QCOMPARE(list.size(), QSize(98, 360));
    }

    void selectedItemCentresSilently()
    {
        auto list = shownColumn(24);
        QSignalSpy changed(list.get(), &CycleListWidget::currentItemChanged);
        QSignalSpy cycleChanged(list.get(), &CycleListWidget::cycleCurrentItemChanged);
        // A text that is not found, like an empty one, leaves the current row where it was.
        list->setSelectedItem(QStringLiteral("99"));
        list->setSelectedItem(QString());
        QCOMPARE(list->currentCycleIndex(), 24);
        list->setSelectedItem(QStringLiteral("10"));
        // The match in the second copy, centred at once.
        QCOMPARE(list->currentCycleIndex(), 34);
        QCOMPARE(list->currentItem(), list->item(34));
        // "10" is at rows 10 and 34, and the second is taken, which gives 37 * 30 = 1110. The
        // animation must not be running and neither signal may fire, so setting a value from code
        // is not mistaken for a choice by the user.
        QCOMPARE(nativeScroll(list.get()), cycleRowHeight * (34 - 4));
        QVERIFY(list->verticalSmoothScrollBar()->valueAnimation()->state() != QAbstractAnimation::Running);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(cycleChanged.count(), 0);

        auto padded = shownColumn(6);
        // Six items with four blanks on each side make 14 rows, and "5" is row 4 + 5 = 9. The
        // scroll value 37 * 5 is also the greatest possible one, as 14 - 9 = 5 rows lie outside
        // the view.
        padded->setSelectedItem(QStringLiteral("5"));
        QCOMPARE(padded->currentCycleIndex(), 9);
        QCOMPARE(nativeScroll(padded.get()), cycleRowHeight * 5);
    }

    void aHiddenColumnIsCentredWhenItShows()
    {
        CycleListWidget list(cycleNumbers(31), QSize(80, cycleRowHeight));
        list.setSelectedItem(QStringLiteral("20"));
        // The row is known before the column is shown, 31 + 20 = 51, but the scrolling has to be
        // made up for when it appears, since the native bar has no usable range until then.
        QCOMPARE(list.currentCycleIndex(), 51);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(nativeScroll(&list), cycleRowHeight * (51 - 4));
        // The point lies 5 pixels into the fifth visible row, the middle slot, so this confirms
        // the centring by what is really displayed there.
        QCOMPARE(list.indexAt(QPoint(40, 4 * cycleRowHeight + 5)).row(), 51);
    }

    void wheelAndKeysStepOnce()
    {
        auto list = shownColumn(24);
        bool accepted = false;
        // -360 is three notches of 120 in a single event, and it still moves the column by one
        // row. The sign gives the direction and the size is ignored.
        wheelOnList(list.get(), -360, &accepted);
        QVERIFY(accepted);
        QCOMPARE(list->currentCycleIndex(), 25);
        wheelOnList(list.get(), 120, &accepted);
        QCOMPARE(list->currentCycleIndex(), 24);
        QSignalSpy changed(list.get(), &CycleListWidget::currentItemChanged);
        // A vertical delta of 0, as from a purely sideways wheel, has no direction and must not
        // step or signal.
        wheelOnList(list.get(), 0, &accepted);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(list->currentCycleIndex(), 24);

        QTest::keyClick(list.get(), Qt::Key_Down);
        QCOMPARE(list->currentCycleIndex(), 25);
        QTest::keyClick(list.get(), Qt::Key_Up);
        QTest::keyClick(list.get(), Qt::Key_Up);
        QCOMPARE(list->currentCycleIndex(), 23);
        // The spy was created after the two wheel steps, so the three signals are those of the
        // three keys.
        QCOMPARE(changed.count(), 3);
    }

    void arrowsShowOnlyWhileHovered()
    {
        {
            CycleListWidget hidden(cycleNumbers(24), QSize(80, cycleRowHeight));
            QVERIFY(hidden.upButton()->isHidden());
            QVERIFY(hidden.downButton()->isHidden());
        }
        auto list = shownColumn(24);
        // The real pointer may happen to be over the column when it is shown, so a leave event
        // brings it to a known state first.
        QEvent leaveFirst(QEvent::Leave);
        QCoreApplication::sendEvent(list.get(), &leaveFirst);
        QVERIFY(list->upButton()->isHidden());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(list.get(), &enter);
        QVERIFY(list->upButton()->isVisible());
        QVERIFY(list->downButton()->isVisible());
        // Each arrow spans the full width of 80 + 8 = 88 and is 34 pixels high. The lower one
        // starts at 333 - 34 = 299.
        QCOMPARE(list->upButton()->geometry(), QRect(0, 0, 88, 34));
        QCOMPARE(list->downButton()->geometry(), QRect(0, 333 - 34, 88, 34));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(list.get(), &leave);
        QVERIFY(list->upButton()->isHidden());
        QCOMPARE(list->upButton()->property("lqw").toString(), QStringLiteral("ScrollButton"));
    }

    // The arrows are built when the mouse first enters a shown column; they must then lie
    // below the column's bar and come before it, and before anything built after the column,
    // in the focus chain, as arrows built with the column do.
    void arrowsBuiltOnFirstHoverTakeTheirPlace()
    {
        QWidget window;
        auto *list = new CycleListWidget(cycleNumbers(24), QSize(80, cycleRowHeight), Qt::AlignCenter, &window);
        auto *after = new QPushButton(QStringLiteral("after"), &window);
        // Placed below the column, which is 333 pixels high, so that the button does not cover it.
        after->move(0, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(list, &enter);
        ScrollButton *up = list->upButton();
        ScrollButton *down = list->downButton();
        QVERIFY(up->isVisible());
        QVERIFY(down->isVisible());
        QVERIFY(up->autoRepeat());
        QCOMPARE(up->autoRepeatDelay(), 500);
        QCOMPARE(down->autoRepeatInterval(), 50);
        QCOMPARE(down->geometry(), QRect(0, 333 - 34, 88, 34));

        const QObjectList children = list->children();
        QWidget *bar = list->verticalSmoothScrollBar();
        // Among siblings a later child is painted above an earlier one. Arrows built late would
        // come last and cover the bar unless they are moved down in this order.
        QVERIFY(children.indexOf(up) < children.indexOf(down));
        QVERIFY(children.indexOf(down) < children.indexOf(bar));

        // Tabbing visits only focusable widgets, so only their order counts.
        QList<QWidget *> chain;
        // The focus chain is a ring, so starting after the list and stopping on return to it
        // visits each other widget once.
        for (QWidget *widget = list->nextInFocusChain(); widget != list; widget = widget->nextInFocusChain()) {
            if (widget->focusPolicy() != Qt::NoFocus)
                chain.append(widget);
        }
        // The parts of the bar are added in the order in which they were found, so the check fixes
        // the place of the bar as a whole and leaves its inner order open.
        QList<QWidget *> expected{up, down};
        for (QWidget *widget : std::as_const(chain)) {
            if (widget == bar || bar->isAncestorOf(widget))
                expected.append(widget);
        }
        expected.append(after);
        QCOMPARE(chain.mid(chain.indexOf(up)), expected);
        // Whatever comes before the upper arrow has to belong to the column, so no outside widget
        // is reached between the column and its arrows.
        for (int i = 0; i < chain.indexOf(up); ++i)
            QVERIFY(chain.at(i) == list || list->isAncestorOf(chain.at(i)));

        QSignalSpy changed(list, &CycleListWidget::currentItemChanged);
        // Shows that an arrow built late is connected, and connected once: a double connection
        // would give two signals.
        down->click();
        QCOMPARE(changed.count(), 1);
    }

    // The smooth bar is built by the first step or when asked for; whenever that happens, it
    // must mirror the list's own bar, keep the animation asked for before it and sit where a bar
    // built with the column sat.
    void aSmoothBarBuiltLaterTakesEverythingAskedBefore_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("step");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("expectedDuration");
        QTest::addColumn<int>("expectedEasing");
        // -1 leaves the duration alone and an empty text leaves the selection alone. The expected
        // values are then the defaults, 250 ms with OutCubic, and a step changes the easing to
        // OutQuad.
        QTest::newRow("asked at once") << -1 << false << QString() << 250 << int(QEasingCurve::OutCubic);
        QTest::newRow("after a new duration") << 120 << false << QString() << 120 << int(QEasingCurve::OutCubic);
        QTest::newRow("after a centring") << -1 << false << QStringLiteral("17") << 250 << int(QEasingCurve::OutCubic);
        QTest::newRow("by a step") << 90 << true << QStringLiteral("3") << 90 << int(QEasingCurve::OutQuad);
    }

    void aSmoothBarBuiltLaterTakesEverythingAskedBefore()
    {
        QFETCH(int, duration);
        QFETCH(bool, step);
        QFETCH(QString, selected);
        QFETCH(int, expectedDuration);
        QFETCH(int, expectedEasing);
        QWidget window;
        auto *before = new QPushButton(QStringLiteral("before"), &window);
        auto *list = new CycleListWidget(cycleNumbers(24), QSize(80, cycleRowHeight), Qt::AlignCenter, &window);
        list->move(0, 40);
        auto *after = new QPushButton(QStringLiteral("after"), &window);
        after->move(0, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (duration >= 0)
            list->setScrollDuration(duration);
        if (!selected.isEmpty())
            list->setSelectedItem(selected);
        if (step)
            list->scrollDown();

        SmoothScrollBar *bar = list->verticalSmoothScrollBar();
        QVERIFY(bar);
        // Asking again must return the same bar. A second one would also follow the native bar and
        // compete with the first.
        QCOMPARE(list->verticalSmoothScrollBar(), bar);
        QCOMPARE(bar->parentWidget(), list);
        QVERIFY(bar->isForceHidden());
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->scrollAnimationDuration(), expectedDuration);
        QCOMPARE(int(bar->scrollAnimationEasing()), expectedEasing);
        QScrollBar *native = list->verticalScrollBar();
        QCOMPARE(bar->minimum(), native->minimum());
        QCOMPARE(bar->maximum(), native->maximum());
        // After a step the bar is still animating towards its goal, so the two values are compared
        // at once only where no step was made. The next check waits until they agree in either
        // case.
        if (!step)
            QCOMPARE(bar->value(), native->value());
        QTRY_COMPARE(bar->value(), native->value());

        // Tabbing: the column's own parts, then the bar's, then the widget built after the column.
        QList<QWidget *> chain;
        for (QWidget *widget = before->nextInFocusChain(); widget != before; widget = widget->nextInFocusChain()) {
            if (widget->focusPolicy() != Qt::NoFocus && widget != &window)
                chain.append(widget);
        }
        QCOMPARE(chain.first(), list);
        QCOMPARE(chain.last(), after);
        // Set once the first part of the bar is met. From then on a widget that is not part of the
        // bar fails the check, which keeps the bar in one block at the end of the column.
        bool inBar = false;
        const QList<QWidget *> column = chain.mid(0, chain.size() - 1);
        for (QWidget *widget : column) {
            QVERIFY(widget == list || list->isAncestorOf(widget));
            const bool partOfBar = widget == bar || bar->isAncestorOf(widget);
            QVERIFY(partOfBar || !inBar);
            inBar = inBar || partOfBar;
        }
    }

    void alignmentReachesEveryRow()
    {
        CycleListWidget list(cycleNumbers(3), QSize(80, 37), Qt::AlignLeft);
        // Row 4 is the first real item after four blanks. A purely horizontal alignment is
        // completed with vertical centring, or the text would stick to the top of its row.
        QCOMPARE(list.item(4)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        list.setAlignment(Qt::AlignRight);
        for (int row = 0; row < list.count(); ++row)
            QCOMPARE(list.item(row)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void arrowTintFollowsTheTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("tint");
        QTest::newRow("light") << int(Theme::Light) << QColor(94, 94, 94, 255);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(255, 255, 255, 255);
    }
    void arrowTintFollowsTheTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, tint);
        ThemeManager::instance()->setTheme(Theme(theme));
        ScrollButton button(LumoraIcon::CareDownSolid);
        button.resize(88, 34);
        QCOMPARE(ScrollButton::arrowColor(), tint);
        // The button is 88 by 34, so its 10 pixel box covers y from 12 to 22 around the centre
        // column x = 44. The point (44, 16) is well inside the triangle, away from its smoothed
        // edges.
        const QImage picture = LumoraQt::test::renderPainted(&button);
        // The solid triangle covers the middle of its 10 px box.
        const QColor middle = picture.pixelColor(44, 16);
        // The colours are rebuilt from red, green and blue, which leaves the alpha of the rendered
        // picture out of the comparison.
        QVERIFY2(LumoraQt::test::sameColor(QColor(middle.red(), middle.green(), middle.blue()),
                                           QColor(tint.red(), tint.green(), tint.blue()), 12),
                 qPrintable(LumoraQt::test::colorText(middle)));
        button.setLumoraIcon(LumoraIcon::CareUpSolid);
        QCOMPARE(button.lumoraIcon(), LumoraIcon::CareUpSolid);
    }

    // Outside a panel a column looks as one carrying its role's sheet does: alone in a window and
    // inside a styled frame, built with it or moved into it.
    void aColumnAloneLooksAsWithItsOwnSheet_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("place");
        // Two themes and three places make six rows, named like "dark moved into frame".
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const char *place : {"window", "frame", "moved into frame"})
                QTest::addRow("%s %s", theme == Theme::Dark ? "dark" : "light", place)
                    << int(theme) << QString::fromLatin1(place);
        }
    }
    void aColumnAloneLooksAsWithItsOwnSheet()
    {
        QFETCH(int, theme);
        QFETCH(QString, place);
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        QWidget *holder = &window;
        if (place != QLatin1String("window")) {
            auto *frame = new QFrame(&window);
            // Gives the frame a style sheet of its own, which Qt also applies to its descendants,
            // so the column is tested under inherited rules.
            LumoraStyleSheet::setRole(frame, QStringLiteral("TimePickerPanel"));
            auto *frameRow = new QHBoxLayout(frame);
            frameRow->setContentsMargins(0, 0, 0, 0);
            row->addWidget(frame);
            holder = frame;
        }
        const bool moved = place == QLatin1String("moved into frame");
        // In the moved case the column starts without a parent and joins the styled frame
        // afterwards, so its look must be worked out again after the change of parent.
        auto *column = new CycleListWidget(cycleNumbers(30), QSize(80, cycleRowHeight), Qt::AlignCenter,
                                           moved ? nullptr : holder);
        if (moved)
            column->setParent(holder);
        column->setSelectedItem(QStringLiteral("12"));
        holder->layout()->addWidget(column);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // The reference picture is taken while the column has no sheet of its own, which the next
        // line confirms. The role is then set on the same column, so both pictures share text,
        // selection and scroll position, and a difference can come just from the styling.
        const QImage alone = test::renderWidget(&window);
        QVERIFY(column->styleSheet().isEmpty());
        LumoraStyleSheet::setRole(column, QStringLiteral("CycleListWidget"));
        QVERIFY(!column->styleSheet().isEmpty());
        // Lets pending restyle and layout events run, so that the second picture shows the final
        // state. The images are compared exactly, with no tolerance.
        QCoreApplication::processEvents();
        QCOMPARE(alone, test::renderWidget(&window));
    }

};

TMSL_TEST_MAIN(TstCycleListWidget)
#include "tst_cycle_list_widget.moc"
