/*
 * Tests the tab kit at three levels: the tab bar, the single tab item and the tab widget that
 * pairs a bar with pages, plus the free functions for drop targets and text layout. The kit is
 * reset before each test function and data row, so cases may switch the theme without undoing it.
 * Signal tests fill the bar or widget first and attach their spies afterwards where setup signals
 * would blur the result. Geometry rules are checked with plain numbers and no widget, while
 * pointer, tooltip and pixel checks send events to real widgets or grab a shown window.
 */
#include "kit/tab/tab_view.h"
#include "kit/theme.h"
#include "kit/tooltip/tool_tip_filter.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace LumoraQt;

namespace {

// Flattens the first argument of each recorded emission into a list, so one QCOMPARE checks
// number, order and values together. The spied signal must have at least one argument, as at(0)
// asserts on an empty list. With no emissions the result is an empty list, which stands for
// "nothing was emitted".
QList<int> spiedInts(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toInt());
    return values;
}

// A bar with tabs A, B, C (route keys "a", "b", "c") and the given current index.
void fillBar(TabBar &bar, int current)
{
    // The first tab added to an empty bar becomes current and emits currentChanged, so tests that
    // judge emissions create their spy after this helper has run.
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        bar.addTab(key, key.toUpper());
    bar.setCurrentIndex(current);
}

// Records what reaches a parent: the wheel events a child leaves alone.
class WheelCounter : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        // Accepting marks the event as handled here, which ends its way up the parent chain.
        event->accept();
    }
};

} // namespace

// QTest runs each private slot as a test, except init() and the slots ending in _data, which
// supply the rows for the slot of the same name. Since Q_OBJECT stands in a source file, the moc
// output has to be included after the class, at the end of the file.
class TstTabView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so a theme set by
    // one row does not reach the next.
    void init() { test::resetKit(); }

    // Rows hold the current index, the removed index, the expected currentChanged values and the
    // key that is current afterwards. The start is always a, b, c. With b current at 1, removing a
    // shifts b to 0 and emits 0 although b stays current; removing b emits 1 although the number
    // stays the same, because c now stands there.
    void removalSequence_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QList<int>>("emitted");
        QTest::addColumn<QString>("currentKey");
        QTest::newRow("current removed: the next slides in") << 1 << 1 << QList<int>{1} << "c";
        QTest::newRow("behind the current: nothing") << 1 << 2 << QList<int>{} << "b";
        QTest::newRow("before the current: index drops") << 1 << 0 << QList<int>{0} << "b";
        QTest::newRow("last and current: the new last") << 2 << 2 << QList<int>{1} << "b";
        QTest::newRow("out of range: nothing") << 1 << 7 << QList<int>{} << "b";
    }

    void removalSequence()
    {
        QFETCH(int, current);
        QFETCH(int, removed);
        QFETCH(QList<int>, emitted);
        QFETCH(QString, currentKey);
        TabBar bar;
        fillBar(bar, current);
        // Attached after fillBar(), so the emissions from adding tabs and choosing the start index
        // are not in the list.
        QSignalSpy spy(&bar, &TabBar::currentChanged);
        bar.removeTab(removed);
        QCOMPARE(spiedInts(spy), emitted);
        QCOMPARE(bar.currentRouteKey(), currentKey);
        // The selected look must follow the current index: after a removal the tab that is now
        // current has to be marked as selected too.
        QVERIFY(bar.currentTab()->isSelected());
    }

    // Walks one bar through its insertion rules; the later numbers depend on the earlier steps.
    // After the accepted insertions the order is z, a, y and the tab with the generated key, with
    // a still current at index 1.
    void insertionSequence()
    {
        TabBar bar;
        QSignalSpy spy(&bar, &TabBar::currentChanged);
        QCOMPARE(bar.addTab(QStringLiteral("a"), QStringLiteral("A")), 0);
        QCOMPARE(spiedInts(spy), QList<int>{0});
        // A route key that is already in the bar is refused with -1 and adds no tab.
        QCOMPARE(bar.addTab(QStringLiteral("a"), QStringLiteral("again")), -1);
        // Inserting in front of the current tab moves it from 0 to 1 without a currentChanged.
        // Removing a tab in front of it does emit the new index, so a listener cannot rely on the
        // signal for each index shift.
        QCOMPARE(bar.insertTab(0, QStringLiteral("z"), QStringLiteral("Z")), 0);
        QCOMPARE(bar.currentIndex(), 1);
        QCOMPARE(spy.count(), 1);
        // An index beyond the end is clamped: with two tabs in the bar, 99 becomes 2.
        QCOMPARE(bar.insertTab(99, QStringLiteral("y"), QStringLiteral("Y")), 2);
        // An empty key makes the bar generate one of 36 characters, and the tab can be looked up
        // by it like by a given key.
        const int generated = bar.addTab(QString(), QStringLiteral("no key"));
        const QString key = bar.tabItem(generated)->routeKey();
        QCOMPARE(key.size(), 36);
        QCOMPARE(bar.indexOf(key), generated);
        // Neither call may emit: 7 is out of range for four tabs and is ignored, and 1 is already
        // current.
        bar.setCurrentIndex(7);
        bar.setCurrentIndex(1);
        QCOMPARE(spy.count(), 1);
        bar.removeTabByKey(QStringLiteral("nobody"));
        QCOMPARE(bar.count(), 4);
        bar.clear();
        // Emptying the bar ends with -1, the index that stands for no current tab. Just the last
        // value is compared, so the test leaves open whether other indices are emitted on the way.
        QCOMPARE(spiedInts(spy).last(), -1);
        QCOMPARE(bar.currentIndex(), -1);
    }

    // Without a neighbour to take over, the removal emits -1 once instead of a tab index.
    void removingTheOnlyTab()
    {
        TabBar bar;
        bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
        QSignalSpy spy(&bar, &TabBar::currentChanged);
        bar.removeTab(0);
        QCOMPARE(spiedInts(spy), QList<int>{-1});
    }

    void moveKeepsTheCurrentTab()
    {
        TabBar bar;
        fillBar(bar, 1);
        QSignalSpy current(&bar, &TabBar::currentChanged);
        QSignalSpy moved(&bar, &TabBar::tabMoved);
        // Takes a from 0 and puts it at 2, which gives b, c, a. The current tab b slides from 1 to
        // 0, and its index is updated silently because the same tab stays current.
        bar.moveTab(0, 2);
        QCOMPARE(bar.routeKeys(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
        QCOMPARE(bar.currentIndex(), 0);
        QCOMPARE(bar.currentRouteKey(), QStringLiteral("b"));
        QCOMPARE(current.count(), 0);
        // A move by code does not emit tabMoved, so a listener that moves its own data on that
        // signal is not triggered by a moveTab() call.
        QCOMPARE(moved.count(), 0);
    }

    void settings()
    {
        TabBar bar;
        fillBar(bar, 0);
        // The maximum width has a floor: 30 is raised to 48.
        bar.setTabMaximumWidth(30);
        QCOMPARE(bar.tabMaximumWidth(), 48);
        bar.setTabMaximumWidth(240);
        // In a scrollable bar the minimum width of a tab rises to the maximum, 240, so tabs keep
        // their width and the strip scrolls. Back in a fixed bar the minimum returns to 64 and
        // tabs may shrink.
        bar.setScrollable(true);
        QCOMPARE(bar.tabItem(1)->minimumWidth(), 240);
        bar.setScrollable(false);
        QCOMPARE(bar.tabItem(1)->minimumWidth(), 64);
        // Closability is expressed through the display mode: switching it off sets Never on each
        // existing tab, and choosing OnHover afterwards makes tabsClosable() true again.
        bar.setTabsClosable(false);
        for (int i = 0; i < bar.count(); ++i)
            QCOMPARE(bar.tabItem(i)->closeButtonDisplayMode(), TabCloseButtonDisplayMode::Never);
        bar.setCloseButtonDisplayMode(TabCloseButtonDisplayMode::OnHover);
        QVERIFY(bar.tabsClosable());
        // Reading the mode as text through the property works because the enum is known to Qt's
        // meta-object system; style sheet selectors match on such property values.
        QCOMPARE(bar.tabItem(0)->property("closeButtonDisplayMode").toString(), QStringLiteral("OnHover"));
        bar.setTabData(1, 42);
        QCOMPARE(bar.tabData(1).toInt(), 42);
        // Data asked for at an index without a tab comes back as an invalid QVariant, not as an
        // error.
        QVERIFY(!bar.tabData(9).isValid());
        QVERIFY(!bar.isAddButtonVisible());
        QVERIFY(qobject_cast<QScrollArea *>(bar.scrollArea()));
        QCOMPARE(bar.scrollArea()->parentWidget(), &bar);
        QCOMPARE(bar.addButton()->toolTip(), QStringLiteral("New tab"));
    }

    void clickOrder()
    {
        TabBar bar;
        fillBar(bar, 0);
        bar.resize(600, 46);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // One recorder for all three signals, because separate spies would give counts but not
        // which signal came first.
        test::SignalRecorder recorder;
        recorder.record(&bar, &TabBar::tabBarClicked);
        recorder.record(&bar, &TabBar::currentChanged);
        recorder.record(&bar, &TabBar::tabCloseRequested);
        // The point lies near the left end of the tab, away from the close button at its right
        // end. A listener gets the click before the change of the current tab.
        QTest::mouseClick(bar.tabItem(2), Qt::LeftButton, {}, QPoint(10, 18));
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("tabBarClicked"), QStringLiteral("currentChanged")}));
        recorder.clear();
        // The close button only asks: the request carries index 1, neither a click nor a change of
        // the current tab is reported, and all three tabs remain. Removing the tab is up to
        // whoever handles the signal.
        QTest::mouseClick(bar.tabItem(1)->closeButton(), Qt::LeftButton);
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("tabCloseRequested")});
        QCOMPARE(recorder.emissions().first().arguments.first().toInt(), 1);
        QCOMPARE(bar.count(), 3);
    }

    void wheelReachesTheParentOfAFixedBar()
    {
        WheelCounter parent;
        parent.resize(600, 60);
        auto *bar = new TabBar(&parent);
        fillBar(*bar, 0);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QWheelEvent wheel(QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Left unaccepted, Qt hands a wheel event on to the parent.
        QApplication::sendEvent(bar, &wheel);
        // A new QWheelEvent starts out accepted, so a false flag here shows that the fixed bar
        // ignored it. The flag is the thing judged.
        QVERIFY(!wheel.isAccepted());
        bar->setScrollable(true);
        // A second event is built because the first one still carries the flag left by its
        // delivery.
        QWheelEvent again(QPointF(10, 10), bar->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &again);
        QVERIFY(again.isAccepted());
    }

    // The expected targets agree with counting the tab centres left of x, here 50, 150 and 250,
    // limited to the last index. At 120 one centre is passed, giving 1; at 160 two, giving 2; at
    // 400 three, limited to 2. The rows for A and C at 120 share the target 1.
    void dropRule_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("target");
        QTest::newRow("A at 120") << 0 << 120 << 1;
        QTest::newRow("A at 160") << 0 << 160 << 2;
        QTest::newRow("A at 30") << 0 << 30 << 0;
        QTest::newRow("C at 120") << 2 << 120 << 1;
        QTest::newRow("C at 400") << 2 << 400 << 2;
        QTest::newRow("before the strip") << 1 << -50 << 0;
    }

    void dropRule()
    {
        QFETCH(int, x);
        QFETCH(int, target);
        QCOMPARE(tabDropTarget({100, 100, 100}, x), target);
        // Without tabs there is no place to drop, which is reported as -1.
        QCOMPARE(tabDropTarget({}, x), -1);
    }

    void foreignDropsAreRefused()
    {
        // A drop made up here has no drag source, as a drop from another application or widget.
        TabBar bar;
        fillBar(bar, 0);
        QMimeData data;
        // The data has the tab format and a plausible index, so a refusal cannot be put down to an
        // unknown format or an empty payload.
        data.setData(QStringLiteral("application/x-lumora-tab-index"), "0");
        QSignalSpy moved(&bar, &TabBar::tabMoved);
        // Both settings are tried, since a movable bar is the one that takes drops of its own tabs
        // and must still turn this one down.
        for (const bool movable : {true, false}) {
            bar.setMovable(movable);
            QDropEvent drop(QPointF(250, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
            // The flag is cleared before sending, so a true value afterwards could come only from
            // the handling of the event.
            drop.setAccepted(false);
            QApplication::sendEvent(&bar, &drop);
            QVERIFY(!drop.isAccepted());
            QDragEnterEvent enter(QPoint(250, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            enter.setAccepted(false);
            QApplication::sendEvent(&bar, &enter);
            QVERIFY(!enter.isAccepted());
        }
        // Refusing the event is not enough: the bar must not have reported a move or changed its
        // order either.
        QCOMPARE(moved.count(), 0);
        QCOMPARE(bar.routeKeys(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    // The fade covers the last 10 pixels of the text area, given as fractions of the whole text
    // width: an area 73 wide and text 200 wide give 63/200 to 73/200. The close button takes the
    // right edge of the text to 37 pixels before the tab's end, so a tab of 120 ends its text at
    // 83, with or without an icon.
    void textLayout_data()
    {
        QTest::addColumn<int>("tabWidth");
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<bool>("hasIcon");
        QTest::addColumn<bool>("closeShown");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<double>("fadeStart");
        QTest::addColumn<double>("fadeEnd");
        QTest::newRow("long text, close shown") << 120 << 200 << false << true << QRect(10, 0, 73, 36) << 63 / 200.0
                                                << 73 / 200.0;
        QTest::newRow("long text, no close") << 120 << 200 << false << false << QRect(10, 0, 100, 36) << 90 / 200.0
                                             << 100 / 200.0;
        QTest::newRow("icon and close") << 120 << 200 << true << true << QRect(33, 0, 50, 36) << 40 / 200.0
                                        << 50 / 200.0;
        QTest::newRow("icon, no close") << 120 << 200 << true << false << QRect(33, 0, 75, 36) << 65 / 200.0
                                        << 75 / 200.0;
        // When the text fits, 50 pixels into 193, both fade values are -1, which stands for no
        // fade.
        QTest::newRow("text fits: no fade") << 240 << 50 << false << true << QRect(10, 0, 193, 36) << -1.0 << -1.0;
        // The area is 54 - 47 = 7 pixels, narrower than the fade itself. The start would be 7 - 10
        // = -3 and is held at 0.
        QTest::newRow("narrow tab: stops at 0") << 54 << 200 << false << true << QRect(10, 0, 7, 36) << 0.0
                                                << 7 / 200.0;
    }

    void textLayout()
    {
        QFETCH(int, tabWidth);
        QFETCH(int, textWidth);
        QFETCH(bool, hasIcon);
        QFETCH(bool, closeShown);
        QFETCH(QRect, rect);
        QFETCH(double, fadeStart);
        QFETCH(double, fadeEnd);
        // The function takes plain numbers, the tab height 36 among them, so the rule is checked
        // without fonts, whose text widths differ between machines.
        const TabTextLayout layout = tabTextLayout(tabWidth, 36, textWidth, hasIcon, closeShown);
        QCOMPARE(layout.rect, rect);
        QCOMPARE(layout.fadeStart, fadeStart);
        QCOMPARE(layout.fadeEnd, fadeEnd);
    }

    // Builds all twelve combinations of three modes, hovered or not and selected or not. Always
    // and Never disregard the other two; OnHover shows the button when the tab is hovered or
    // selected.
    void closeButtonVisibility_data()
    {
        QTest::addColumn<TabCloseButtonDisplayMode>("mode");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("visible");
        using M = TabCloseButtonDisplayMode;
        for (bool hovered : {false, true}) {
            for (bool selected : {false, true}) {
                const QByteArray tag = QByteArray(hovered ? "hovered" : "away") + (selected ? ", selected" : "");
                QTest::newRow(QByteArray("Always " + tag).constData()) << M::Always << hovered << selected << true;
                QTest::newRow(QByteArray("OnHover " + tag).constData()) << M::OnHover << hovered << selected
                                                              << (hovered || selected);
                QTest::newRow(QByteArray("Never " + tag).constData()) << M::Never << hovered << selected << false;
            }
        }
    }

    void closeButtonVisibility()
    {
        QFETCH(TabCloseButtonDisplayMode, mode);
        QFETCH(bool, hovered);
        QFETCH(bool, selected);
        QFETCH(bool, visible);
        QWidget window;
        auto *tab = new TabItem(QStringLiteral("k"), QStringLiteral("Tab"), QIcon(), &window);
        tab->setCloseButtonDisplayMode(mode);
        tab->setSelected(selected);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        // Each row enters the tab first, and the rows that are not hovered then leave it. So they
        // check that leaving hides the button again, not just that it starts hidden.
        QApplication::sendEvent(tab, &enter);
        if (!hovered)
            QApplication::sendEvent(tab, &leave);
        // The window is never shown, so isVisible() would be false in each row. isVisibleTo()
        // tells whether the button would show if the tab did, which is the choice under test.
        QCOMPARE(tab->closeButton()->isVisibleTo(tab), visible);
    }

    void tabToolTipComesThroughTheKitFilter()
    {
        QWidget window;
        window.resize(400, 100);
        auto *tab = new TabItem(QStringLiteral("k"), QStringLiteral("Pump 1"), QIcon(), &window);
        tab->setToolTip(QStringLiteral("Pump 1 <running>"));
        // Placed 50 pixels down in the window, with the tip expected above the tab.
        tab->move(50, 50);
        window.show();
        // The search is limited to direct children, because the close button inside the tab has a
        // tooltip of its own and a filter found deeper could belong to it.
        auto *filter = tab->findChild<ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(filter);
        QCOMPARE(filter->toolTipDelay(), 1000);
        QCOMPARE(filter->position(), ToolTipPosition::Top);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), tab->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(tab, &enter);
        QVERIFY(filter->showTimer()->isActive());
        // The tip appears after the delay of 1000 ms, so the check polls for up to 3000 ms. The
        // pointer is tested first because the tip may not exist before it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(filter->toolTip() && filter->toolTip()->isVisible(), 3000);
        // The angle brackets must come back unchanged rather than be dropped as markup.
        QCOMPARE(filter->toolTip()->text(), QStringLiteral("Pump 1 <running>"));
        // Above the tab.
        QVERIFY(filter->toolTip()->geometry().bottom() <= tab->mapToGlobal(QPoint(0, 0)).y());
        filter->hideToolTip();
    }

    void tabItemBasics()
    {
        TabItem tab(QStringLiteral("k"), QStringLiteral("Tab"), QIcon());
        QCOMPARE(tab.height(), 36);
        QCOMPARE(tab.minimumWidth(), 64);
        QCOMPARE(tab.maximumWidth(), 240);
        QCOMPARE(tab.font().pixelSize(), 12);
        QCOMPARE(tab.closeButton()->size(), QSize(32, 24));
        QCOMPARE(tab.closeButton()->iconSize(), QSize(10, 10));
        QCOMPARE(tab.closeButton()->toolTip(), QStringLiteral("Close"));
        // The shadow effect is there from the start and is switched through its colour: alpha 0
        // while unselected, 50 when selected.
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(tab.graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->blurRadius(), 5.0);
        QCOMPARE(shadow->color().alpha(), 0);
        tab.setSelected(true);
        QCOMPARE(shadow->color(), QColor(0, 0, 0, 50));
        // Disabling the shadow on a selected tab makes it transparent but keeps the same effect
        // object. Removing the effect would have Qt delete it, and the pointer held here would
        // dangle.
        tab.setShadowEnabled(false);
        QCOMPARE(shadow->color().alpha(), 0);
        QCOMPARE(tab.graphicsEffect(), shadow);
        tab.setMaximumWidth(200);
        tab.resize(200, 36);
        tab.show();
        // The button is 32 by 24 in a tab of 200 by 36: x = 162 leaves 200 - 162 - 32 = 6 pixels
        // on the right, and y = 6 centres it, as (36 - 24) / 2.
        QCOMPARE(tab.closeButton()->pos(), QPoint(200 - 38, 6));

        // An unchanged selection does not repaint.
        QTest::qWait(50);
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Adds 1 for a paint event and 0 for others; returning false lets the tab handle
                // each event as usual.
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        // Installed after the wait, so the paints of the first show are not counted.
        tab.installEventFilter(&counter);
        // The tab was selected above, so this is a real change and must repaint. It also proves
        // that the counter works, without which the zero below would mean nothing.
        tab.setSelected(false);
        QTRY_VERIFY(counter.paints > 0);
        QVERIFY(!tab.property("selected").toBool());
        counter.paints = 0;
        // The same value again: an update() would post a paint that processEvents() delivers, so a
        // count of 0 shows that none was requested.
        tab.setSelected(false);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
    }

    void doubleClickAndRightDrag()
    {
        TabBar bar;
        fillBar(bar, 0);
        bar.setMovable(true);
        bar.resize(600, 46);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        TabItem *tab = bar.tabItem(1);
        QSignalSpy doubles(tab, &TabItem::doubleClicked);
        QSignalSpy barDoubles(&bar, &TabBar::tabBarDoubleClicked);
        QSignalSpy drags(tab, &TabItem::dragStarted);
        // The double click is reported on both levels, by the tab itself and by the bar with the
        // tab's index.
        QTest::mouseDClick(tab, Qt::LeftButton, {}, QPoint(10, 18));
        QCOMPARE(doubles.count(), 1);
        QCOMPARE(spiedInts(barDoubles), QList<int>{1});
        QTest::mousePress(tab, Qt::RightButton, {}, QPoint(10, 18));
        // Built by hand because QTest::mouseMove() takes no button, while a drag is told by the
        // buttons held during the move. It travels 50 pixels, from x 10 to 60, with the right
        // button down; even in a movable bar that must not start a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 18), tab->mapToGlobal(QPointF(60, 18)), Qt::NoButton,
                         Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(tab, &move);
        QTest::mouseRelease(tab, Qt::RightButton, {}, QPoint(60, 18));
        QCOMPARE(drags.count(), 0);
    }

    void toolButtonTintFollowsTheTheme()
    {
        TabToolButton button(LumoraIcon::Add);
        // Kept as an image, since the same button is asked again after the theme switch and must
        // then give an icon in the new colour.
        const QImage light = button.icon().pixmap(QSize(12, 12)).toImage();
        ThemeManager::instance()->setTheme(Theme::Dark);
        const QImage dark = button.icon().pixmap(QSize(12, 12)).toImage();
        // The most opaque pixel of the glyph carries the tint.
        auto opaque = [](const QImage &image) {
            // Edge pixels are partly transparent and may carry an inexact colour, so the strongest
            // one is taken. Its alpha is then set to 255, as sameColor() compares alpha too and
            // the expected colours are opaque. An empty glyph would yield black, which is far
            // outside the tolerance of 8.
            QColor best(0, 0, 0, 0);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > best.alpha())
                        best = image.pixelColor(x, y);
            best.setAlpha(255);
            return best;
        };
        QVERIFY2(test::sameColor(opaque(light), QColor(QStringLiteral("#484848")), 8), qPrintable(test::colorText(opaque(light))));
        QVERIFY(test::sameColor(opaque(dark), QColor(QStringLiteral("#eaeaea")), 8));
    }

    void tabWidgetPages()
    {
        TabWidget widget;
        QSignalSpy spy(&widget, &TabWidget::currentChanged);
        auto *first = new QWidget;
        auto *second = new QWidget;
        auto *third = new QWidget;
        QCOMPARE(widget.addTab(first, QStringLiteral("One")), 0);
        QCOMPARE(spiedInts(spy), QList<int>{0});
        // Adding a further page leaves the first one shown and emits nothing.
        QCOMPARE(widget.addTab(second, QStringLiteral("Two"), QIcon(), QStringLiteral("two")), 1);
        QCOMPARE(widget.currentWidget(), first);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(widget.routeKey(0).size(), 36);
        // The key is also stored on the page as a dynamic property, so the page alone is enough to
        // find its tab.
        QCOMPARE(first->property("routeKey").toString(), widget.routeKey(0));

        // A page already in the widget is refused, even though no key is given that could clash.
        QCOMPARE(widget.addTab(first, QStringLiteral("again")), -1);
        // Given a parent at once, so it is deleted with the widget although addTab() turns it
        // down.
        auto *clash = new QWidget(&widget);
        QCOMPARE(widget.addTab(clash, QStringLiteral("clash"), QIcon(), QStringLiteral("two")), -1);
        // The property is set on the refused page as well, so it does not prove that a page
        // belongs to the widget; indexOf() does, and gives -1 here.
        QCOMPARE(clash->property("routeKey").toString(), QStringLiteral("two"));
        QCOMPARE(widget.count(), 2);
        QCOMPARE(widget.indexOf(clash), -1);

        QCOMPARE(widget.addTab(third, QStringLiteral("Three")), 2);
        // Out of range for three pages, so the call is ignored and index 0 stays.
        widget.setCurrentIndex(5);
        QCOMPARE(widget.currentIndex(), 0);

        // A move from the bar takes the page along and keeps the shown page.
        spy.clear();
        // Emitted by hand in place of a real drag, which reports its move through this signal. The
        // pages go from first, second, third to second, third, first; the shown page keeps its
        // place on screen and currentChanged stays silent although its index is now 2.
        Q_EMIT widget.tabBar()->tabMoved(0, 2);
        QCOMPARE(widget.widget(2), first);
        QCOMPARE(widget.currentWidget(), first);
        QCOMPARE(spy.count(), 0);
    }

    void tabWidgetRemoval()
    {
        TabWidget widget;
        QWidget *pages[3] = {new QWidget, new QWidget, new QWidget};
        for (QWidget *page : pages)
            widget.addTab(page, QStringLiteral("page"));
        widget.setCurrentIndex(1);
        QSignalSpy spy(&widget, &TabWidget::currentChanged);
        // Removing the shown middle page lets the last one slide into index 1, which is emitted
        // although the number is unchanged, as in the bar.
        widget.removeTab(1);
        QCOMPARE(spiedInts(spy), QList<int>{1});
        QCOMPARE(widget.currentWidget(), pages[2]);
        QVERIFY(pages[1] != nullptr);
        // Index 0 twice, because the remaining page moves up after the first removal. The last
        // removal leaves no page and emits -1.
        widget.removeTab(0);
        widget.removeTab(0);
        QCOMPARE(spiedInts(spy).last(), -1);
        QCOMPARE(widget.count(), 0);
        // Removing a tab does not delete its page, so the test frees all three. If removeTab()
        // ever deleted pages, these lines would delete them a second time.
        delete pages[0];
        delete pages[1];
        delete pages[2];
    }

    void chineseTexts()
    {
        // The translator must be installed before the bar is made, because the tooltips are
        // translated during construction. They are compared after its removal, which shows that
        // texts already set keep their language.
        LumoraTranslator translator(QLocale(QStringLiteral("zh_CN")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        TabBar bar;
        bar.addTab(QStringLiteral("a"), QStringLiteral("A"));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(bar.addButton()->toolTip(), QStringLiteral("新建标签页"));
        QCOMPARE(bar.tabItem(0)->closeButton()->toolTip(), QStringLiteral("关闭"));
    }

    void renderedFacts_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << Theme::Light << QColor(249, 249, 249);
        QTest::newRow("dark") << Theme::Dark << QColor(40, 40, 40);
    }

    void renderedFacts()
    {
        QFETCH(Theme, theme);
        QFETCH(QColor, fill);
        ThemeManager::instance()->setTheme(theme);
        QWidget window;
        window.resize(700, 60);
        auto *bar = new TabBar(&window);
        bar->resize(700, 46);
        fillBar(*bar, 1);
        // D has no text, so its middle can later serve as a sample of the bare background.
        bar->addTab(QStringLiteral("d"), QString());
        bar->setTabMaximumWidth(120);
        // With the shadow off, the pixels next to the selected tab are not darkened by it.
        bar->setTabShadowEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Parks the pointer below the bar, which ends at y = 46, so no tab is drawn hovered.
        QTest::mouseMove(&window, QPoint(690, 55));
        // The layout may need a few event rounds. Four tabs of 120 take 480 of the 700 pixels, so
        // each one can reach its maximum width.
        QTRY_COMPARE(bar->tabItem(0)->width(), 120);
        TabItem *selected = bar->tabItem(1);
        // Far from the text: the card's fill.
        const QPoint card = selected->mapTo(&window, QPoint(selected->width() - 50, 30));
        const QImage image = window.grab().toImage();
        QVERIFY2(test::sameColor(image.pixelColor(card), fill, 3), qPrintable(test::colorText(image.pixelColor(card))));

        // Between C and D a separator; between A and the selected B none.
        QWidget *strip = bar->tabStripWidget();
        // Separators are sampled at half the strip's height, and the lambda maps strip coordinates
        // into the window because the image shows the whole window.
        const int middle = strip->height() / 2;
        auto stripPixel = [&](int x) { return image.pixelColor(strip->mapTo(&window, QPoint(x, middle))); };
        const QColor background = stripPixel(bar->tabItem(3)->x() + 60);
        // The last pixel column of the left tab is where its separator is drawn: x + 120 - 1.
        const int betweenCD = bar->tabItem(2)->x() + bar->tabItem(2)->width() - 1;
        const int betweenAB = bar->tabItem(0)->x() + bar->tabItem(0)->width() - 1;
        // The separator must differ from the background by more than 1 in some channel, while
        // beside the selected tab the colour must match exactly, so even a faint line there fails.
        QVERIFY2(!test::sameColor(stripPixel(betweenCD), background, 1),
                 qPrintable(test::colorText(stripPixel(betweenCD))));
        QVERIFY2(test::sameColor(stripPixel(betweenAB), background, 0),
                 qPrintable(test::colorText(stripPixel(betweenAB))));
    }
};

TMSL_TEST_MAIN(TstTabView)

#include "tst_tab_view.moc"
