/*
 * Checks the kit's window classes and its splash screen from outside: title bar layout, window
 * mask, painted colours, page handling and going back. Page tests add named widgets with
 * addSubInterface, change pages through navigation signals or switchTo, and check that the stack,
 * the selected item, the history and the return button still agree. The first page added becomes
 * the current one and the bottom of the history, and many expected values build on that. Colours
 * are read from widgets rendered into images. The theme is shared by all windows and some tests
 * leave it dark, so init resets the kit before each test.
 */
#include "kit/window/lumora_window.h"
#include "kit/label/icon_widget.h"
#include "kit/label/label.h"
#include "kit/navigation/navigation_bar.h"
#include "kit/navigation/navigation_history.h"
#include "kit/navigation/navigation_interface.h"
#include "kit/stack/animated_stacked_widget.h"
#include "kit/theme.h"
#include "kit/window/frameless_window_helper.h"
#include "kit/window/splash_screen.h"
#include "kit/window/title_bar.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::PaintCounter;

namespace {

// A failed check in here returns only from this helper. The calling test is marked as failed but
// carries on with its next line.
void showResized(QWidget &window, const QSize &size)
{
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// The object name matters because the windows use it as the route key when none is given. The page
// has no parent: a window that accepts it takes it over, and a refused one stays with the test,
// which deletes it.
QWidget *namedPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    return page;
}

// Emits the panel's signal instead of clicking with the mouse, so the window need not be shown and
// even a key without an item can be sent.
void clickItem(LumoraWindow &window, const QString &key)
{
    Q_EMIT window.navigationInterface()->panel()->itemClicked(key);
}

// The history is kept per stacked widget. The keys run from the oldest to the newest, with the
// current page last.
QStringList historyKeys(LumoraWindow &window)
{
    return window.navigationHistory()->history(window.stackedWidget()).stack;
}

bool returnEnabled(LumoraWindow &window)
{
    return window.navigationInterface()->panel()->returnButton()->isEnabled();
}

} // namespace

class TstLumoraWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void layoutMarginsPerWindow()
    {
        LumoraWidget widget;
        QCOMPARE(widget.titleBar()->layout()->contentsMargins(), QMargins(16, 0, 0, 0));
        QCOMPARE(widget.titleBar()->titleLabel()->contentsMargins(), QMargins(4, 0, 4, 0));
        LumoraWindow window;
        // No left margin inside the bar here, because in this window the bar itself starts further
        // right, at x = 48.
        QCOMPARE(window.titleBar()->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(window.titleBar()->titleLabel()->contentsMargins(), QMargins(4, 0, 4, 0));
        MSLumoraWindow ms;
        auto *msLayout = qobject_cast<QHBoxLayout *>(ms.titleBar()->layout());
        QCOMPARE(msLayout->contentsMargins(), QMargins(20, 0, 0, 0));
        // The positions in the layout are fixed: icon, a spacer 2 pixels wide, title. Anything
        // inserted before the title shifts the indexes checked here.
        QCOMPARE(msLayout->itemAt(0)->widget(), ms.titleBar()->iconLabel());
        QVERIFY(msLayout->itemAt(1)->spacerItem());
        QCOMPARE(msLayout->itemAt(1)->sizeHint().width(), 2);
        QCOMPARE(msLayout->itemAt(2)->widget(), ms.titleBar()->titleLabel());
        QCOMPARE(ms.titleBar()->titleLabel()->contentsMargins(), QMargins(10, 0, 10, 0));
        SplitLumoraWindow split;
        // This bar starts at the window's left edge, so the free space before the icon has to come
        // from its layout.
        QCOMPARE(split.titleBar()->layout()->contentsMargins(), QMargins(58, 0, 0, 0));
        QCOMPARE(split.titleBar()->titleLabel()->contentsMargins(), QMargins(5, 0, 5, 0));
    }

    void widgetIsFramelessWithTheBarAcrossTheTop()
    {
        LumoraWidget window;
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        // The window paints its own background; an automatic fill would also cover the corners
        // that have to stay clear.
        QVERIFY(!window.autoFillBackground());
        QCOMPARE(window.property("lqw").toString(), QStringLiteral("LumoraWidget"));
        QCOMPARE(window.framelessHelper()->titleBar(), window.titleBar());
        showResized(window, QSize(640, 480));
        QCOMPARE(window.titleBar()->geometry(), QRect(0, 0, 640, 48));
        // Worked out from the size passed in: 640 - 75 = 565 for x, 8 pixels from the top, and the
        // full height that was given.
        QCOMPARE(window.systemTitleBarRect(QSize(640, 480)), QRect(565, 8, 75, 480));
        window.setSystemTitleBarButtonVisible(true);
        QVERIFY(window.isSystemTitleBarButtonVisible());
    }

    void setTitleBarReplacesOnlyWithANewBar()
    {
        LumoraWidget window;
        showResized(window, QSize(500, 300));
        QPointer<LumoraTitleBar> old = window.titleBar();
        // Null and the bar already in use are both ignored. Treating the second as a replacement
        // would delete the bar that the window still shows.
        window.setTitleBar(nullptr);
        window.setTitleBar(old);
        QCOMPARE(window.titleBar(), old.data());
        auto *bar = new LumoraTitleBar;
        window.setTitleBar(bar);
        QCOMPARE(window.titleBar(), bar);
        QCOMPARE(bar->parentWidget(), &window);
        QCOMPARE(window.framelessHelper()->titleBar(), bar);
        // The new bar gets its place at once, without waiting for a resize of the window.
        QCOMPARE(bar->geometry(), QRect(0, 0, 500, 48));
        // The old bar is hidden at once but still exists here. It is deleted later, from the event
        // loop, which is why the next check waits.
        QVERIFY(old && old->isHidden());
        QTRY_VERIFY(!old);
    }

    void maskAndBackgroundFollowTheWindowState()
    {
        LumoraWidget window;
        showResized(window, QSize(400, 300));
        // Checked first because an empty region contains no point, so the corner check below would
        // pass even without a mask.
        QVERIFY(!window.mask().isEmpty());
        QVERIFY(!window.mask().contains(QPoint(0, 0)));
        QVERIFY(window.mask().contains(QPoint(200, 150)));
        // Two points are accepted, since the exact pixel where the rounded corner meets the top
        // edge may vary a little.
        QVERIFY(window.mask().contains(QPoint(8, 0)) || window.mask().contains(QPoint(10, 0)));
        QVERIFY(test::sameColor(test::pixelAt(&window, QPoint(200, 150)), QColor(240, 244, 249)));
        // The mask alone is not enough: the painting has to leave the corner transparent as well.
        QCOMPARE(test::renderPainted(&window).pixelColor(0, 0).alpha(), 0);
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // The mask goes away in reaction to the state change, possibly later than the state
        // itself, so it gets its own wait.
        QTRY_VERIFY(window.mask().isEmpty());
        // Without a mask the corner is visible and has to be painted, unlike in the normal state
        // above.
        QVERIFY(test::sameColor(test::renderPainted(&window).pixelColor(0, 0), QColor(240, 244, 249)));
        // Back to normal first, so that the empty mask under full screen is a fresh result and not
        // left over from maximising.
        window.showNormal();
        QTRY_VERIFY(!window.mask().isEmpty());
        window.showFullScreen();
        QTRY_VERIFY(window.mask().isEmpty());
    }

    void backgroundColoursByTheme()
    {
        LumoraWidget window;
        window.resize(300, 200);
        QVERIFY(test::sameColor(test::renderPainted(&window).pixelColor(150, 100), QColor(240, 244, 249)));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(test::sameColor(test::renderPainted(&window).pixelColor(150, 100), QColor(32, 32, 32)));
        // The light colour comes first and the dark one second. The theme is dark at this point,
        // so the second shows until the switch back.
        window.setCustomBackgroundColor(QColor(10, 20, 30), QColor(40, 50, 60));
        QVERIFY(test::sameColor(test::renderPainted(&window).pixelColor(150, 100), QColor(40, 50, 60)));
        ThemeManager::instance()->setTheme(Theme::Light);
        QVERIFY(test::sameColor(test::renderPainted(&window).pixelColor(150, 100), QColor(10, 20, 30)));
        // Asking for the effect has no result here: it reads back as off and the background stays
        // opaque.
        window.setMicaEffectEnabled(true);
        QVERIFY(!window.isMicaEffectEnabled());
        QCOMPARE(window.backgroundColor().alpha(), 255);
    }

    void themeSignalsOfOneTurnRepaintOnce()
    {
        LumoraWidget window;
        showResized(window, QSize(400, 300));
        // Lets the paints caused by showing the window finish, so that the counter sees only those
        // caused by the signals.
        QTest::qWait(50);
        PaintCounter counter;
        window.installEventFilter(&counter);
        // All five signals are sent before control returns to the event loop, so the window has to
        // merge them into a single repaint.
        for (int round = 0; round < 5; ++round)
            Q_EMIT ThemeManager::instance()->themeChangedFinished();
        QTRY_COMPARE(counter.paints, 1);
        // The check above stops waiting as soon as the count is 1. This extra time would reveal a
        // late second paint.
        QTest::qWait(50);
        QCOMPARE(counter.paints, 1);
    }

    void lumoraWindowConstruction()
    {
        LumoraWindow window;
        QCOMPARE(window.minimumSize(), QSize(900, 620));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        showResized(window, QSize(1000, 700));
        QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("LumoraWindowContent"));
        QCOMPARE(window.stackedWidget()->objectName(), QStringLiteral("NavigationStack"));
        QCOMPARE(window.stackedWidget()->property("lqw").toString(), QStringLiteral("NavigationStack"));
        QVERIFY(!returnEnabled(window));
        QCOMPARE(window.contentTopMargin(), 48);
        window.resize(1000, 700);
        // The bar leaves 48 pixels free on the left: 1000 - 48 = 952.
        QCOMPARE(window.titleBar()->geometry(), QRect(48, 0, 952, 48));
        window.setTitleBarLeftMargin(0);
        QCOMPARE(window.titleBar()->geometry(), QRect(0, 0, 1000, 48));
        // A negative margin selects the automatic offset of 48 again but reads back as it was set.
        // The content margin below behaves differently and is raised to 0.
        window.setTitleBarLeftMargin(-3);
        QCOMPARE(window.titleBarLeftMargin(), -3);
        QCOMPARE(window.titleBar()->x(), 48);
        window.setContentTopMargin(-5);
        QCOMPARE(window.contentTopMargin(), 0);
        window.setMicaEffectEnabled(true);
        QVERIFY(!window.isMicaEffectEnabled());
        QCOMPARE(window.backgroundColor(), QColor(240, 244, 249));
    }

    void addSubInterfaceKeysAndRefusals()
    {
        LumoraWindow window;
        // The result is the page's index in the stack, or -1 when the page is refused.
        QCOMPARE(window.addSubInterface(nullptr, QIcon(), QStringLiteral("None")), -1);
        QWidget *first = namedPage(QStringLiteral("home"));
        QCOMPARE(window.addSubInterface(first, QIcon(), QStringLiteral("Home")), 0);
        QCOMPARE(window.addSubInterface(first, QIcon(), QStringLiteral("Home")), -1);
        auto *twin = namedPage(QStringLiteral("home"));
        // A second widget with a key in use is refused untouched: its name stays, the stack does
        // not grow, and the test still owns it.
        QCOMPARE(window.addSubInterface(twin, QIcon(), QStringLiteral("Twin")), -1);
        QCOMPARE(twin->objectName(), QStringLiteral("home"));
        QCOMPARE(window.stackedWidget()->count(), 1);
        delete twin;
        window.navigationInterface()->addItem(QStringLiteral("action"), QIcon(), QStringLiteral("Action"));
        auto *clash = new QWidget;
        // This key belongs to a navigation item without a page. Keys therefore have to be unique
        // among all items, not just among pages, and a refused widget must not get the key as its
        // name.
        QCOMPARE(window.addSubInterface(clash, QIcon(), QStringLiteral("Clash"), QStringLiteral("action")), -1);
        QVERIFY(clash->objectName().isEmpty());
        delete clash;

        auto *anonymous = new QWidget;
        // With neither a key nor an object name, the window generates a key and stores it as the
        // name. Its 36 characters are a UUID without braces: 32 digits and 4 hyphens. The index 1
        // shows that the refusals above used up no place.
        QCOMPARE(window.addSubInterface(anonymous, QIcon(), QStringLiteral("Anonymous"), QString(), true), 1);
        QCOMPARE(anonymous->objectName().size(), 36);
        QVERIFY(!anonymous->objectName().contains(QLatin1Char('{')));
        QVERIFY(window.navigationInterface()->widget(anonymous->objectName()));
        QCOMPARE(anonymous->property("isStackedTransparent").toBool(), true);
        QCOMPARE(first->property("isStackedTransparent").toBool(), false);

        auto *keyed = namedPage(QStringLiteral("ignored"));
        // A key that is passed in wins over the object name and replaces it.
        QCOMPARE(window.addSubInterface(keyed, QIcon(), QStringLiteral("Keyed"), QStringLiteral("given"),
                                        NavigationItemPosition::Bottom),
                 2);
        QCOMPARE(keyed->objectName(), QStringLiteral("given"));
        QCOMPARE(window.findInterface(QStringLiteral("given")), keyed);
        // An empty key finds nothing, and the lookup is case-sensitive.
        QCOMPARE(window.findInterface(QString()), nullptr);
        QCOMPARE(window.findInterface(QStringLiteral("GIVEN")), nullptr);

        // The later additions changed neither the current page nor the history. With a single
        // entry there is nothing to go back to.
        QCOMPARE(window.currentInterface(), first);
        QCOMPARE(window.currentRouteKey(), QStringLiteral("home"));
        QVERIFY(window.navigationInterface()->widget(QStringLiteral("home"))->isSelected());
        QCOMPARE(historyKeys(window), QStringList{QStringLiteral("home")});
        QVERIFY(!returnEnabled(window));
        const QList<PopUpAniInfo> infos = window.stackedWidget()->animationInfos();
        QCOMPARE(infos.at(0).deltaY, 76);
        QCOMPARE(infos.at(0).deltaX, 0);
    }

    void historyFollowsClicksAndGoesBack()
    {
        LumoraWindow window;
        QWidget *a = namedPage(QStringLiteral("A"));
        QWidget *b = namedPage(QStringLiteral("B"));
        window.addSubInterface(a, QIcon(), QStringLiteral("A"));
        window.addSubInterface(b, QIcon(), QStringLiteral("B"));
        clickItem(window, QStringLiteral("B"));
        QCOMPARE(window.currentInterface(), b);
        QVERIFY(returnEnabled(window));
        clickItem(window, QStringLiteral("A"));
        // A repeated visit is recorded again instead of being merged with the first.
        QCOMPARE(historyKeys(window), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
        // An unknown key must change nothing, neither the page nor the history.
        clickItem(window, QStringLiteral("nowhere"));
        QCOMPARE(window.currentInterface(), a);
        // Drops the last entry and shows the one before it: A, B, A becomes A, B, and the selected
        // item follows.
        QVERIFY(window.goBack());
        QCOMPARE(window.currentInterface(), b);
        QVERIFY(window.navigationInterface()->widget(QStringLiteral("B"))->isSelected());
        // The return button's signal has the same effect as goBack. Only A is left afterwards, and
        // the last entry cannot be dropped.
        Q_EMIT window.navigationInterface()->panel()->returnRequested();
        QCOMPARE(window.currentInterface(), a);
        QCOMPARE(historyKeys(window), QStringList{QStringLiteral("A")});
        QVERIFY(!returnEnabled(window));
        QVERIFY(!window.canGoBack());
        QVERIFY(!window.goBack());
    }

    void switchToTheCurrentPageDoesNotMove()
    {
        LumoraWindow window;
        showResized(window, QSize(1000, 700));
        QWidget *a = namedPage(QStringLiteral("A"));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("S"));
        auto *tall = new QWidget;
        // Much taller than the window, so that the scroll bar has a range and can be moved away
        // from 0.
        tall->setFixedSize(200, 3000);
        scroll->setWidget(tall);
        window.addSubInterface(a, QIcon(), QStringLiteral("A"));
        window.addSubInterface(scroll, QIcon(), QStringLiteral("S"));
        const QPoint place = a->pos();
        // Switching to the current page succeeds but must not start the slide, which would move
        // the page from its place.
        QVERIFY(window.switchTo(a));
        QCOMPARE(a->pos(), place);
        QVERIFY(!window.switchTo(QStringLiteral("unknown")));
        // A widget that was never added is refused and stays with the test.
        auto *stranger = new QWidget;
        QVERIFY(!window.switchTo(stranger));
        delete stranger;
        // Scrolled down beforehand, so that the 0 read later proves that switching takes the page
        // back to its top.
        scroll->verticalScrollBar()->setValue(500);
        QVERIFY(window.switchTo(QStringLiteral("S")));
        QCOMPARE(window.currentInterface(), scroll);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // The page slides up from 76 pixels below its place.
        QVERIFY(scroll->y() > 0);
        // The slide takes time, so the final place is waited for.
        QTRY_COMPARE(scroll->y(), 0);
    }

    void removingPagesKeepsTheHistoryHonest()
    {
        LumoraWindow window;
        QWidget *a = namedPage(QStringLiteral("A"));
        QWidget *b = namedPage(QStringLiteral("B"));
        QWidget *c = namedPage(QStringLiteral("C"));
        window.addSubInterface(a, QIcon(), QStringLiteral("A"));
        window.addSubInterface(b, QIcon(), QStringLiteral("B"));
        window.addSubInterface(c, QIcon(), QStringLiteral("C"));
        clickItem(window, QStringLiteral("B"));
        clickItem(window, QStringLiteral("C"));
        QVERIFY(!window.removeInterface(QStringLiteral("unknown")));
        // With false the page is not deleted but handed back without a parent, so the test has to
        // delete it. C was the current page, so another one has to take its place, and C's key
        // leaves the history along with its navigation item.
        QVERIFY(window.removeInterface(c, false));
        QCOMPARE(c->parent(), nullptr);
        delete c;
        QVERIFY(window.currentInterface() != nullptr);
        QVERIFY(!historyKeys(window).contains(QStringLiteral("C")));
        QVERIFY(!window.navigationInterface()->widget(QStringLiteral("C")));
        QCOMPARE(window.stackedWidget()->count(), 2);
    }

    void goBackToARemovedDefaultPageFails()
    {
        LumoraWindow window;
        QWidget *a = namedPage(QStringLiteral("A"));
        QWidget *b = namedPage(QStringLiteral("B"));
        window.addSubInterface(a, QIcon(), QStringLiteral("A"));
        window.addSubInterface(b, QIcon(), QStringLiteral("B"));
        clickItem(window, QStringLiteral("B"));
        // Clears itself when the page is deleted, which shows at the end that the removal without
        // a second argument destroys it, though not at once.
        QPointer<QWidget> removed = a;
        QVERIFY(window.removeInterface(QStringLiteral("A")));
        // The default entry stays in the history although its page is gone.
        QCOMPARE(historyKeys(window), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        // Going back leads to A, which has no page any more. The call fails and B stays, but the
        // dead entry is dropped: A, B becomes B, so the return button is disabled as well.
        QVERIFY(!window.goBack());
        QCOMPARE(window.currentInterface(), b);
        QCOMPARE(historyKeys(window), QStringList{QStringLiteral("B")});
        QVERIFY(!returnEnabled(window));
        QTRY_VERIFY(!removed);
    }

    void transparentPagesClearTheStack()
    {
        LumoraWindow window;
        showResized(window, QSize(1000, 700));
        window.addSubInterface(namedPage(QStringLiteral("A")), QIcon(), QStringLiteral("A"));
        window.addSubInterface(namedPage(QStringLiteral("T")), QIcon(), QStringLiteral("T"), QString(), true);
        PopUpAniStackedWidget *stack = window.stackedWidget();
        QCOMPARE(stack->property("isTransparent").toBool(), false);
        // The test finds this widget only by its size among the direct children of the central
        // widget. If the size of 12 by 12 changes, the search has to change with it.
        auto *backdrop = [&]() -> QWidget * {
            for (QWidget *child : window.centralWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (child->size() == QSize(12, 12))
                    return child;
            return nullptr;
        }();
        QVERIFY(backdrop);
        QCOMPARE(backdrop->pos(), stack->pos());
        // Sits at the stack's top left corner and paints the window colour at its outer corner
        // only; its opposite corner stays clear.
        QImage corner = test::renderPainted(backdrop);
        QVERIFY(test::sameColor(corner.pixelColor(0, 0), QColor(240, 244, 249)));
        QCOMPARE(corner.pixelColor(11, 11).alpha(), 0);
        // The transparent flag belongs to the page, so the stack and the backdrop have to change
        // with every switch, in both directions.
        QVERIFY(window.switchTo(QStringLiteral("T")));
        QCOMPARE(stack->property("isTransparent").toBool(), true);
        QCOMPARE(test::renderPainted(backdrop).pixelColor(0, 0).alpha(), 0);
        // The sheet's transparent rule leaves no border: the stack paints nothing of its own.
        QCOMPARE(test::renderPainted(stack).pixelColor(0, 5).alpha(), 0);
        QVERIFY(window.switchTo(QStringLiteral("A")));
        QCOMPARE(stack->property("isTransparent").toBool(), false);
        // At the same pixel that was clear for the transparent page, the stack paints again.
        QVERIFY(test::renderPainted(stack).pixelColor(0, 5).alpha() > 0);
    }

    void splashCoversTheWindow()
    {
        LumoraWindow window;
        showResized(window, QSize(1000, 700));
        // Created without a parent or a size: the window adopts it, stretches it over its whole
        // area and shows it.
        auto *splash = new SplashScreen(QIcon(), nullptr, false);
        window.setSplashScreen(splash);
        QCOMPARE(window.splashScreen(), splash);
        QCOMPARE(splash->parentWidget(), &window);
        QCOMPARE(splash->size(), QSize(1000, 700));
        QVERIFY(splash->isVisible());
        // The cover has to follow later size changes as well, or the new strip of the window would
        // show beside it.
        window.resize(1100, 720);
        QCOMPARE(splash->size(), QSize(1100, 720));
        splash->finish();
        QVERIFY(!splash->isVisible());
        window.setSplashScreen(nullptr);
        QCOMPARE(window.splashScreen(), nullptr);
    }

    void splitWindowPutsTheBarOverThePages()
    {
        SplitLumoraWindow window;
        showResized(window, QSize(1000, 700));
        window.addSubInterface(namedPage(QStringLiteral("A")), QIcon(), QStringLiteral("A"));
        QCOMPARE(window.titleBar()->geometry(), QRect(0, 0, 1000, 48));
        QCOMPARE(window.titleBar()->iconLabel()->x(), 58);
        // The pages start at the very top, so the bar, 48 pixels high, lies over them instead of
        // pushing them down.
        QCOMPARE(window.contentTopMargin(), 0);
        QCOMPARE(window.stackedWidget()->mapTo(&window, QPoint(0, 0)).y(), 0);
    }

    void msWindowPagesAndBar()
    {
        MSLumoraWindow window;
        QCOMPARE(window.minimumSize(), QSize(900, 620));
        // The content starts below the bar: the top margin equals the bar's height of 48.
        QCOMPARE(window.centralWidget()->layout()->contentsMargins(), QMargins(0, 48, 0, 0));
        QCOMPARE(window.addSubInterface(nullptr, QIcon(), QStringLiteral("None")), -1);
        QWidget *a = namedPage(QStringLiteral("A"));
        QWidget *b = namedPage(QStringLiteral("B"));
        QWidget *c = namedPage(QStringLiteral("C"));
        QCOMPARE(window.addSubInterface(a, QIcon(), QStringLiteral("A")), 0);
        QCOMPARE(window.currentInterface(), a);
        QCOMPARE(window.navigationInterface()->currentRouteKey(), QStringLiteral("A"));
        QCOMPARE(window.addSubInterface(b, QIcon(), QStringLiteral("B")), 1);
        // The argument order differs from LumoraWindow: a second icon follows the text, and the
        // transparent flag comes last, after the position.
        QCOMPARE(window.addSubInterface(c, QIcon(), QStringLiteral("C"), QIcon(), NavigationItemPosition::Top, true), 2);
        QCOMPARE(window.currentInterface(), a);
        QCOMPARE(b->property("routeKey").toString(), QStringLiteral("B"));
        auto *clash = namedPage(QStringLiteral("B"));
        QCOMPARE(window.addSubInterface(clash, QIcon(), QStringLiteral("B")), -1);
        delete clash;
        // Null gives an empty key. A widget without a name gets a generated key, but unlike in
        // LumoraWindow its object name stays empty; the routeKey property checked above holds a
        // page's key.
        QCOMPARE(window.ensureRouteKey(nullptr), QString());
        QWidget anonymous;
        QCOMPARE(window.ensureRouteKey(&anonymous).size(), 36);
        QVERIFY(anonymous.objectName().isEmpty());

        Q_EMIT window.navigationInterface()->itemClicked(QStringLiteral("B"));
        QCOMPARE(window.currentInterface(), b);
        // The page is at its final place right after the click, with no slide to wait for.
        QCOMPARE(b->pos(), QPoint(0, 0));
        // Changes the stack directly, past switchTo, to show that the navigation and the
        // transparent look follow the stack itself.
        window.stackedWidget()->setCurrentIndex(2);
        QCOMPARE(window.navigationInterface()->currentRouteKey(), QStringLiteral("C"));
        QCOMPARE(window.stackedWidget()->property("isTransparent").toBool(), true);
        QVERIFY(window.switchTo(a));
        QCOMPARE(window.currentRouteKey(), QStringLiteral("A"));
        QVERIFY(!window.switchTo(QStringLiteral("nowhere")));

        // A was current before this call. Afterwards the window shows B, the neighbour of the
        // removed page, and the selected item moves with it.
        QVERIFY(window.removeInterface(QStringLiteral("C")));
        QCOMPARE(window.currentInterface(), b);
        QCOMPARE(window.navigationInterface()->currentRouteKey(), QStringLiteral("B"));
        QVERIFY(window.removeInterface(a, false));
        delete a;
        // The key was given up together with the page, so a second removal finds nothing.
        QVERIFY(!window.removeInterface(QStringLiteral("A")));
        const QString selected = window.navigationInterface()->currentRouteKey();
        // Removing the last page is allowed and leaves an empty stack and no keys.
        QVERIFY(window.removeInterface(QStringLiteral("B")));
        QCOMPARE(window.stackedWidget()->count(), 0);
        QCOMPARE(window.routeKeys(), QStringList());
        Q_UNUSED(selected);
    }

    void msWindowIsFramedLikeTheWidget()
    {
        MSLumoraWindow window;
        showResized(window, QSize(1000, 700));
        QCOMPARE(window.titleBar()->geometry(), QRect(0, 0, 1000, 48));
        QVERIFY(!window.mask().contains(QPoint(0, 0)));
        QVERIFY(window.mask().contains(QPoint(500, 350)));
        window.setMicaEffectEnabled(true);
        QVERIFY(!window.isMicaEffectEnabled());
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(window.backgroundColor(), QColor(32, 32, 32));
    }

    void splashFollowsItsParent()
    {
        QWidget parent;
        showResized(parent, QSize(800, 600));
        SplashScreen splash(QIcon(), &parent, false);
        splash.show();
        QCOMPARE(splash.size(), QSize(800, 600));
        // The icon is centred: (800 - 96) / 2 = 352 and (600 - 96) / 2 = 252.
        QCOMPARE(splash.iconWidget()->pos(), QPoint(352, 252));
        QCOMPARE(splash.iconWidget()->size(), QSize(96, 96));
        QCOMPARE(splash.iconWidget()->graphicsEffect(), nullptr);
        // Only the parent is resized; the splash has to notice and centre its icon again: (900 -
        // 96) / 2 = 402 and (500 - 96) / 2 = 202.
        parent.resize(900, 500);
        QCOMPARE(splash.size(), QSize(900, 500));
        QCOMPARE(splash.iconWidget()->pos(), QPoint(402, 202));
        // A new icon size centres the icon again without any resize: (900 - 128) / 2 = 386 and
        // (500 - 128) / 2 = 186.
        splash.setIconSize(QSize(128, 128));
        QCOMPARE(splash.iconWidget()->pos(), QPoint(386, 186));
        QCOMPARE(splash.iconWidget()->iconSize(), QSize(128, 128));
        // Children later in the list are drawn on top, so a widget created now would cover the
        // splash unless the splash raises itself again.
        auto *later = new QWidget(&parent);
        const QObjectList children = parent.children();
        QVERIFY(children.indexOf(&splash) > children.indexOf(later));

        QVERIFY(splash.titleBar());
        QVERIFY(splash.titleBar()->isHidden());
        QPointer<LumoraTitleBar> old = splash.titleBar();
        auto *bar = new LumoraTitleBar;
        // The new bar is adopted and fitted to the width of 900, yet stays hidden like the one it
        // replaces, which is deleted later.
        splash.setTitleBar(bar);
        QCOMPARE(splash.titleBar(), bar);
        QCOMPARE(bar->parentWidget(), &splash);
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->width(), 900);
        QTRY_VERIFY(!old);
        // Null really removes the bar here, whereas LumoraWidget ignores it.
        splash.setTitleBar(nullptr);
        QCOMPARE(splash.titleBar(), nullptr);

        // The last argument asks for the icon's shadow; with false, as above, the icon has no
        // graphics effect at all.
        SplashScreen shadowed(QIcon(), &parent, true);
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(shadowed.iconWidget()->graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->color(), QColor(0, 0, 0, 50));
        QCOMPARE(shadow->blurRadius(), 15.0);
        QCOMPARE(shadow->offset(), QPointF(0, 4));
    }

    void splashCoverByTheme()
    {
        // Braces are needed here: with round brackets this line would declare a function. There is
        // no parent to follow, so the size is set by hand.
        SplashScreen splash{QIcon()};
        splash.resize(200, 100);
        // The light cover is pure white, not the window's light background of 240, 244, 249, while
        // the dark cover has the same colour as a dark window.
        QVERIFY(test::sameColor(test::renderPainted(&splash).pixelColor(0, 0), QColor(255, 255, 255)));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(test::sameColor(test::renderPainted(&splash).pixelColor(0, 0), QColor(32, 32, 32)));
    }
};

TMSL_TEST_MAIN(TstLumoraWindow)
#include "tst_lumora_window.moc"
