/*
 * Tests a flow layout that fills rows from left to right and wraps, and an adaptive variant that
 * shares the width out among equal columns. Positions, heights and minimum sizes are compared as
 * exact numbers for a given rectangle. Without animation setGeometry() places the widgets at once.
 * With animation it only arms a timer, and the later pass moves the widgets through an animation
 * group, so those tests either wait for the pass or call doLayout() themselves.
 */
#include "kit/layout/flow_layout.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace LumoraQt;

namespace {

// Fixing the size leaves the layout no freedom over it, so each expected position follows from the
// numbers passed in.
QWidget *fixedWidget(QWidget *parent, int width, int height)
{
    auto *widget = new QWidget(parent);
    widget->setFixedSize(width, height);
    return widget;
}

// Counts the placing passes, and when the last one ran.
class CountingFlowLayout : public FlowLayout {
public:
    using FlowLayout::FlowLayout;
    // Sees the delayed passes as well as direct calls, because the base class starts its own
    // passes through this virtual method. Calls with apply false are handed on uncounted, so
    // questions about height do not disturb the number.
    int doLayout(const QRect &rect, bool apply) override
    {
        if (apply) {
            ++passes;
            lastPass.start();
        }
        return FlowLayout::doLayout(rect, apply);
    }
    int passes = 0;
    QElapsedTimer lastPass;
};

} // namespace

class TstFlowLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    // The programs' own settings: margin 0, spacings 6 and 4.
    void rowsWrapAtTheLastPixelColumn()
    {
        QWidget host;
        auto *layout = new FlowLayout(0, 6, 4, &host);
        QWidget *first = fixedWidget(&host, 50, 20);
        QWidget *second = fixedWidget(&host, 50, 30);
        QWidget *third = fixedWidget(&host, 50, 20);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(third);
        layout->setGeometry(QRect(0, 0, 110, 100));
        // The second item ends at 56 + 50 = 106, inside the 110. The third would start at 112, so
        // it opens a new row below the tallest item of the first: 30 + 4 = 34. The height is then
        // 34 + 20 = 54.
        QCOMPARE(first->geometry(), QRect(0, 0, 50, 20));
        QCOMPARE(second->geometry(), QRect(56, 0, 50, 30));
        QCOMPARE(third->geometry(), QRect(0, 34, 50, 20));
        QCOMPARE(layout->heightForWidth(110), 54);
        QVERIFY(layout->hasHeightForWidth());
        QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    }

    void itemEndingAtTheEdgeWraps_data()
    {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<QPoint>>("places");
        // Two items and their spacings use up 40 + 10 + 40 + 10 = 100, so the third starts a row
        // at y = 10 + 10 = 20.
        QTest::newRow("third wraps") << 10 << QList<int>{40, 40, 30}
                                     << QList<QPoint>{{0, 0}, {50, 0}, {0, 20}};
        // 60 + 40 fills the width of 100 exactly, and still the second item wraps: an item has to
        // end short of the full width to stay in its row.
        QTest::newRow("ends exactly at the edge") << 0 << QList<int>{60, 40} << QList<QPoint>{{0, 0}, {0, 10}};
        // The 150 pixel item wraps once and then keeps a row to itself; it does not wrap again or
        // leave an empty row behind.
        QTest::newRow("too wide for any row") << 10 << QList<int>{30, 150, 30}
                                              << QList<QPoint>{{0, 0}, {0, 20}, {0, 40}};
    }

    void itemEndingAtTheEdgeWraps()
    {
        QFETCH(int, spacing);
        QFETCH(QList<int>, widths);
        QFETCH(QList<QPoint>, places);
        QWidget host;
        auto *layout = new FlowLayout(0, spacing, spacing, &host);
        QList<QWidget *> widgets;
        for (const int width : widths) {
            widgets.append(fixedWidget(&host, width, 10));
            layout->addWidget(widgets.last());
        }
        layout->setGeometry(QRect(0, 0, 100, 200));
        for (int index = 0; index < widgets.size(); ++index) {
            QCOMPARE(widgets.at(index)->pos(), places.at(index));
            // Never shrunk or clipped, even past the right edge.
            QCOMPARE(widgets.at(index)->width(), widths.at(index));
        }
    }

    void itemsSitInTheirRow_data()
    {
        QTest::addColumn<int>("layoutAlignment");
        QTest::addColumn<int>("itemAlignment");
        QTest::addColumn<int>("offset");
        // The row is 30 high and the low widget 20, so there are 10 spare pixels: 0 of them go
        // above it at the top, 5 in the centre and 10 at the bottom.
        QTest::newRow("top") << int(Qt::AlignTop) << 0 << 0;
        QTest::newRow("centre") << int(Qt::AlignVCenter) << 0 << 5;
        QTest::newRow("bottom") << int(Qt::AlignBottom) << 0 << 10;
        // An item's own vertical flag wins over the layout's. A horizontal flag alone does not
        // count as one, which is why the last row keeps the centring offset of 5.
        QTest::newRow("item bottom in a centring layout") << int(Qt::AlignVCenter) << int(Qt::AlignBottom) << 10;
        QTest::newRow("item top in a bottom layout") << int(Qt::AlignBottom) << int(Qt::AlignTop) << 0;
        QTest::newRow("item left only keeps the layout's") << int(Qt::AlignVCenter) << int(Qt::AlignLeft) << 5;
    }

    void itemsSitInTheirRow()
    {
        QFETCH(int, layoutAlignment);
        QFETCH(int, itemAlignment);
        QFETCH(int, offset);
        QWidget host;
        auto *layout = new FlowLayout(0, 6, 4, &host);
        layout->setVerticalAlignment(Qt::Alignment(layoutAlignment));
        QWidget *tall = fixedWidget(&host, 40, 30);
        QWidget *low = fixedWidget(&host, 40, 20);
        layout->addWidget(tall);
        layout->addWidget(low);
        layout->setAlignment(low, Qt::Alignment(itemAlignment));
        // The rectangle starts at y = 7, so a row measured from 0 instead of from the rectangle's
        // top would be noticed.
        layout->setGeometry(QRect(0, 7, 200, 100));
        QCOMPARE(tall->y(), 7);
        QCOMPARE(low->y(), 7 + offset);
    }

    void verticalAlignmentIsStoredAsOneVerticalPart_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        // When both flags are given, bottom wins over centre.
        QTest::newRow("bottom and centre") << int(Qt::AlignBottom | Qt::AlignVCenter) << int(Qt::AlignBottom);
        QTest::newRow("centre") << int(Qt::AlignVCenter | Qt::AlignRight) << int(Qt::AlignVCenter);
        // Anything with neither bottom nor centre in it falls back to top, the baseline flag
        // included.
        QTest::newRow("left") << int(Qt::AlignLeft) << int(Qt::AlignTop);
        QTest::newRow("baseline") << int(Qt::AlignBaseline) << int(Qt::AlignTop);
    }

    void verticalAlignmentIsStoredAsOneVerticalPart()
    {
        QFETCH(int, given);
        QFETCH(int, stored);
        FlowLayout layout;
        // Starting from bottom makes the fallback visible: a setter that ignored AlignLeft would
        // leave bottom in place, while the default is top already.
        layout.setVerticalAlignment(Qt::AlignBottom);
        layout.setVerticalAlignment(Qt::Alignment(given));
        QCOMPARE(int(layout.verticalAlignment()), stored);
    }

    void defaultsAndSetters()
    {
        FlowLayout layout;
        QCOMPARE(layout.horizontalSpacing(), 10);
        QCOMPARE(layout.verticalSpacing(), 10);
        QCOMPARE(layout.verticalAlignment(), Qt::AlignTop);
        QVERIFY(!layout.isAnimationEnabled());
        QVERIFY(!layout.isTight());
        QCOMPARE(layout.animationDuration(), 300);
        QCOMPARE(layout.animationEasing(), QEasingCurve::Linear);
        // A negative duration is raised to 0, and the easing curve given with it is still taken
        // over.
        layout.setAnimation(-5, QEasingCurve::OutQuad);
        QCOMPARE(layout.animationDuration(), 0);
        QCOMPARE(layout.animationEasing(), QEasingCurve::OutQuad);
        // A single bool switches animation on and leaves tight packing off.
        FlowLayout animated(true);
        QVERIFY(animated.isAnimationEnabled());
        QVERIFY(!animated.isTight());
    }

    void emptyLayoutAnswersItsMargins()
    {
        FlowLayout layout;
        layout.setContentsMargins(3, 4, 5, 6);
        // As no item raises the default QSize of -1 x -1, the result is one less than the margins:
        // 7 x 9.
        QCOMPARE(layout.minimumSize(), QSize(3 + 5 - 1, 4 + 6 - 1));
        QCOMPARE(layout.sizeHint(), layout.minimumSize());
        // The height for a width has no such offset: with no rows it is just the top and bottom
        // margins, 4 + 6.
        QCOMPARE(layout.heightForWidth(300), 10);
    }

    void minimumSizeIsTheLargestItemPlusMargins()
    {
        QWidget host;
        auto *layout = new FlowLayout(2, 6, 4, &host);
        layout->addWidget(fixedWidget(&host, 50, 20));
        layout->addWidget(fixedWidget(&host, 30, 40));
        // The largest width and the largest height are taken separately, here from different
        // items: 50 + 2 + 2 = 54 and 40 + 2 + 2 = 44.
        QCOMPARE(layout->minimumSize(), QSize(54, 44));
    }

    // Tight packing leaves a hidden widget out entirely; without it the widget keeps a 0 x 0 slot
    // and its spacing.
    void hiddenWidgetsAndTightPacking_data()
    {
        QTest::addColumn<bool>("tight");
        QTest::addColumn<int>("lastX");
        // The first widget and its spacing end at 54 + 6 = 60. The hidden widget's empty slot adds
        // 0 + 6, which puts the last one at 66; tight packing puts it at 60.
        QTest::newRow("loose") << false << 66;
        QTest::newRow("tight") << true << 60;
    }

    void hiddenWidgetsAndTightPacking()
    {
        QFETCH(bool, tight);
        QFETCH(int, lastX);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new FlowLayout(0, 6, 4, &host, false, tight);
        QWidget *first = fixedWidget(&host, 54, 20);
        QWidget *hidden = fixedWidget(&host, 40, 20);
        QWidget *last = fixedWidget(&host, 30, 20);
        layout->addWidget(first);
        layout->addWidget(hidden);
        layout->addWidget(last);
        hidden->hide();
        host.resize(300, 100);
        // Tight packing looks at whether widgets are really visible, so without a shown host it
        // would leave out all three.
        host.show();
        layout->setGeometry(QRect(0, 0, 300, 100));
        QCOMPARE(last->x(), lastX);
    }

    // Before its window shows, a tight layout sees no visible widget; the show lays out again.
    void showOfTheWatchedWidgetLaysOutAgain()
    {
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new FlowLayout(0, 6, 4, &host, false, true);
        QWidget *first = fixedWidget(&host, 50, 20);
        QWidget *second = fixedWidget(&host, 50, 20);
        layout->addWidget(first);
        layout->addWidget(second);
        // Both widgets are left out at this point, so there is no row and the height is 0.
        QCOMPARE(layout->heightForWidth(200), 0);
        host.resize(200, 100);
        host.show();
        // Nothing in the test calls setGeometry(), so this place, 50 + 6 = 56, comes from the pass
        // that the show brought about.
        QCOMPARE(second->pos(), QPoint(56, 0));
        QCOMPARE(layout->heightForWidth(200), 20);
    }

    void insertWidgetClampsTheIndex()
    {
        QWidget host;
        auto *layout = new FlowLayout(&host);
        QWidget *middle = fixedWidget(&host, 10, 10);
        layout->addWidget(middle);
        QWidget *front = fixedWidget(&host, 10, 10);
        QWidget *end = fixedWidget(&host, 10, 10);
        // A negative index lands at the front and one past the end at the back. A null widget is
        // not added, as the count below shows.
        layout->insertWidget(-3, front);
        layout->insertWidget(99, end);
        layout->insertWidget(0, nullptr);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->itemAt(0)->widget(), front);
        QCOMPARE(layout->itemAt(1)->widget(), middle);
        QCOMPARE(layout->itemAt(2)->widget(), end);
        QCOMPARE(layout->itemAt(3), nullptr);
        QCOMPARE(layout->itemAt(-1), nullptr);
        QCOMPARE(layout->takeAt(3), nullptr);
        layout->addItem(nullptr);
        QCOMPARE(layout->count(), 3);
    }

    void removingWidgets()
    {
        QWidget host;
        auto *layout = new FlowLayout(&host);
        QPointer<QWidget> first = fixedWidget(&host, 10, 10);
        QPointer<QWidget> second = fixedWidget(&host, 10, 10);
        QPointer<QWidget> stranger = fixedWidget(&host, 10, 10);
        layout->addWidget(first);
        layout->addWidget(second);
        // A widget that is a child of the host but was never added gives null, just like a null
        // pointer; a widget that was found is returned.
        QCOMPARE(layout->removeWidget(stranger), nullptr);
        QCOMPARE(layout->removeWidget(nullptr), nullptr);
        QCOMPARE(layout->removeWidget(second), second.data());
        QCOMPARE(layout->count(), 1);
        layout->addWidget(second);
        // Empties the layout but leaves the widgets alive under their parent, so they can be added
        // again below.
        layout->removeAllWidgets();
        QCOMPARE(layout->count(), 0);
        QVERIFY(first && second);
        QCOMPARE(first->parentWidget(), &host);

        layout->addWidget(first);
        layout->addWidget(second);
        // Empties the layout too, but also schedules its widgets for deletion. They are still
        // alive right after the call and are gone only once the deferred deletes have been sent.
        layout->takeAllWidgets();
        QCOMPARE(layout->count(), 0);
        QVERIFY(first && second);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first && !second);
        // It was never in the layout, so it must outlive the others.
        QVERIFY(stranger);
    }

    void deletedWidgetLeavesTheLayout()
    {
        QWidget host;
        auto *layout = new FlowLayout(&host, true);
        QWidget *doomed = fixedWidget(&host, 10, 10);
        layout->addWidget(doomed);
        layout->addWidget(fixedWidget(&host, 10, 10));
        delete doomed;
        QCOMPARE(layout->count(), 1);
        // Calling the pass directly skips the delay of the animated layout. It has to get through
        // without touching the deleted widget or an animation aimed at it.
        layout->doLayout(QRect(0, 0, 100, 100), true);
    }

    void adaptiveColumns_data()
    {
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("itemWidth");
        QTest::addColumn<QList<QPoint>>("places");
        // Three columns of at least 200 need 3 * 200 + 2 * 10 = 620 of the 700, and a fourth would
        // need 830. Each gets (700 - 20) / 3 = 226, rounded down, so the columns start at 5, 5 +
        // 236 = 241 and 477.
        QTest::newRow("three columns") << 700 << -1 << 226
                                       << QList<QPoint>{{5, 5}, {241, 5}, {477, 5}, {5, 35}};
        // The maximum narrows the items but does not add a column: the count stays at three, the
        // step becomes 220 + 10 = 230, and the rest stays free on the right.
        QTest::newRow("limited by the maximum") << 700 << 220 << 220
                                                << QList<QPoint>{{5, 5}, {235, 5}, {465, 5}, {5, 35}};
        // Too narrow even for one column of the minimum width, so a single column takes the 150
        // there is.
        QTest::newRow("one column") << 150 << -1 << 150
                                    << QList<QPoint>{{5, 5}, {5, 35}, {5, 65}, {5, 95}};
    }

    void adaptiveColumns()
    {
        QFETCH(int, innerWidth);
        QFETCH(int, maximum);
        QFETCH(int, itemWidth);
        QFETCH(QList<QPoint>, places);
        QWidget host;
        auto *layout = new AdaptiveFlowLayout(5, 10, 10, &host);
        QCOMPARE(layout->widgetMinimumWidth(), 200);
        layout->setWidgetMaximumWidth(maximum);
        QList<QWidget *> widgets;
        for (int index = 0; index < places.size(); ++index) {
            auto *widget = new QWidget(&host);
            widget->setMinimumSize(50, 20);
            // With minimum and maximum height both 20 the rows are predictable, while the width
            // stays free for the layout to set.
            widget->setMaximumHeight(20);
            widgets.append(widget);
            layout->addWidget(widget);
        }
        // The extra 10 are the left and right margins of 5, so innerWidth is exactly what the
        // columns share.
        layout->setGeometry(QRect(0, 0, innerWidth + 10, 500));
        for (int index = 0; index < widgets.size(); ++index) {
            QCOMPARE(widgets.at(index)->pos(), places.at(index));
            QCOMPARE(widgets.at(index)->width(), itemWidth);
        }
        // The last item's top plus its height and the bottom margin: 35 + 20 + 5 = 60 with three
        // columns, 95 + 20 + 5 = 120 with one.
        QCOMPARE(layout->heightForWidth(innerWidth + 10), places.last().y() + 20 + 5);
    }

    void adaptiveLimitsAreCorrected()
    {
        AdaptiveFlowLayout layout;
        // A minimum below 1 is raised to 1, and a maximum of 0 turns into -1, the value for no
        // limit.
        layout.setWidgetMinimumWidth(0);
        QCOMPARE(layout.widgetMinimumWidth(), 1);
        layout.setWidgetMaximumWidth(300);
        QCOMPARE(layout.widgetMaximumWidth(), 300);
        layout.setWidgetMaximumWidth(0);
        QCOMPARE(layout.widgetMaximumWidth(), -1);
        // Sets a limit again first; the maximum is already -1 here, so clearing it would otherwise
        // prove nothing.
        layout.setWidgetMaximumWidth(300);
        layout.clearWidgetMaximumWidth();
        QCOMPARE(layout.widgetMaximumWidth(), -1);
    }

    // A burst of geometry changes makes one pass, 80 ms after the last of them.
    void animatedRelayoutIsCoalesced()
    {
        QWidget host;
        auto *layout = new CountingFlowLayout(&host, true);
        layout->addWidget(fixedWidget(&host, 50, 20));
        layout->setGeometry(QRect(0, 0, 200, 100));
        // Blocks the event loop, so the first arming cannot fire in between.
        QTest::qSleep(50);
        QElapsedTimer sinceSecond;
        // Started before the second change, so the measured time covers the whole delay. A timer
        // still counting from the first change would fire about 30 ms after this point and fail
        // the check of 76 below.
        sinceSecond.start();
        layout->setGeometry(QRect(0, 0, 300, 100));
        QCOMPARE(layout->passes, 0);
        QTRY_COMPARE(layout->passes, 1);
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(sinceSecond.elapsed() >= 76, qPrintable(QString::number(sinceSecond.elapsed())));
        // Longer than the delay, so a second pass left pending by the first change would have run
        // by now.
        QTest::qWait(150);
        QCOMPARE(layout->passes, 1);
    }

    // With animation on, a pass retargets the move animations instead of moving the widgets.
    void animatedPassSlidesWidgetsToTheirPlaces()
    {
        QWidget host;
        auto *layout = new FlowLayout(0, 6, 4, &host, true);
        QWidget *first = fixedWidget(&host, 50, 20);
        QWidget *second = fixedWidget(&host, 50, 20);
        layout->addWidget(first);
        layout->addWidget(second);
        // Gives the widget a known start that differs from its target at x = 56, so there is a
        // move to animate.
        second->move(0, 0);
        layout->doLayout(QRect(0, 0, 200, 100), true);
        auto *group = layout->findChild<QParallelAnimationGroup *>();
        QVERIFY(group);
        QCOMPARE(group->state(), QAbstractAnimation::Running);
        QCOMPARE(second->pos(), QPoint(0, 0));
        // Jumps to the end of the animation instead of waiting for it, which writes the final
        // geometry to the widgets.
        group->setCurrentTime(group->duration());
        QCOMPARE(first->geometry(), QRect(0, 0, 50, 20));
        QCOMPARE(second->geometry(), QRect(56, 0, 50, 20));
        // Same targets again: nothing restarts.
        group->stop();
        layout->doLayout(QRect(0, 0, 200, 100), true);
        QCOMPARE(group->state(), QAbstractAnimation::Stopped);

        // Turned off, the layout places at once again.
        layout->setAnimationEnabled(false);
        // Now placed within the call itself: 56 + 50 = 106 is too wide for 80, so the second
        // widget wraps to y = 20 + 4 = 24.
        layout->setGeometry(QRect(0, 0, 80, 100));
        QCOMPARE(second->geometry(), QRect(0, 24, 50, 20));
    }
};

// The .moc include after this line is required because the Q_OBJECT class is defined in a source
// file, not in a header.
TMSL_TEST_MAIN(TstFlowLayout)
#include "tst_flow_layout.moc"
