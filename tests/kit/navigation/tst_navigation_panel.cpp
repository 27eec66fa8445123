/*
 * Tests the panel itself: its registry of route keys, the selection with its travelling indicator,
 * and the three display modes. Selecting an item starts the indicator, and the item's own flag
 * follows when it arrives; with the animation off, or with a marker that has no area, the flag is
 * set at once. expand() picks the full or the menu mode from the width of the window, and in menu
 * mode the panel becomes a child of the window until it collapses. Registry tests use a bare
 * panel, while mode tests need a window with a column around it.
 */
#include "kit/navigation/navigation_interface.h"
#include "kit/navigation/navigation_panel.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace LumoraQt;

namespace {

// An item whose marker has no area, so a selection can never travel to or from it.
class FlatItem : public NavigationWidget {
public:
    FlatItem()
        : NavigationWidget(true)
    {
    }
    // A default QRectF has neither width nor height, so there is no shape to move.
    QRectF indicatorRect() const override { return {}; }
};

// A window of the given width with a navigation column at its left edge.
struct NavigationWindow {
    // The return button is switched off for each window; just the menu button and the collapsible
    // flag vary.
    explicit NavigationWindow(int width, bool showMenuButton = true, bool collapsible = true)
    {
        window.resize(width, 600);
        column = new NavigationInterface(&window, showMenuButton, false, collapsible);
        column->resize(48, 600);
        panel = column->panel();
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    NavigationInterface *column = nullptr;
    NavigationPanel *panel = nullptr;
};

// Asks each registered entry for its own flag instead of trusting currentRouteKey(), so an entry
// left selected by mistake shows up. Sorting makes the result independent of the registry's order.
QStringList selectedKeys(const NavigationPanel &panel)
{
    QStringList keys;
    for (const QString &key : panel.routeKeys()) {
        if (panel.navigationWidget(key)->isSelected())
            keys.append(key);
    }
    keys.sort();
    return keys;
}

} // namespace

class TstNavigationPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { test::resetKit(); }

    void newPanelIsCompactAndSelectsNothing()
    {
        NavigationPanel panel;
        QCOMPARE(panel.width(), 48);
        QCOMPARE(panel.displayMode(), NavigationDisplayMode::Compact);
        QVERIFY(panel.currentRouteKey().isEmpty());
        // Top area: the menu button (36) with one spacing for each of its two buttons.
        QCOMPARE(panel.layoutMinHeight(), 36 + 0 + 36 + 8);
        QCOMPARE(panel.menuButton()->toolTip(), QStringLiteral("Open Navigation"));
        QCOMPARE(panel.returnButton()->toolTip(), QStringLiteral("Back"));
        // The return button has its tool tip from the start, although it is both hidden and
        // disabled.
        QVERIFY(panel.returnButton()->isHidden());
        QVERIFY(!panel.returnButton()->isEnabled());

        QVERIFY(panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A")));
        QVERIFY(panel.addItem(QStringLiteral("b"), QIcon(), QStringLiteral("B"), NavigationItemPosition::Scroll));
        // The first item added is not selected by itself; the choice is left to the caller.
        QVERIFY(panel.currentRouteKey().isEmpty());
        QVERIFY(selectedKeys(panel).isEmpty());
        QCOMPARE(panel.navigationWidget(QStringLiteral("a"))->size(), QSize(40, 36));
    }

    void refusedKeysChangeNothing()
    {
        NavigationPanel panel;
        QVERIFY(panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A")));
        QVERIFY(!panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("again")));
        QVERIFY(!panel.addItem(QString(), QIcon(), QStringLiteral("empty")));
        // A null widget is refused like an empty or duplicate key, and its key is not registered
        // either.
        QVERIFY(!panel.addWidget(QStringLiteral("b"), nullptr));
        // The refused second item must not have replaced or renamed the first.
        QCOMPARE(panel.widget(QStringLiteral("a"))->text(), QStringLiteral("A"));
        QCOMPARE(panel.routeKeys().size(), 1);
    }

    void selectionIgnoresUnusableKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("unknown") << QStringLiteral("zzz");
        QTest::newRow("empty") << QString();
        // Selecting the current key again counts as no change, just like an unknown or an empty
        // key.
        QTest::newRow("current") << QStringLiteral("a");
    }
    void selectionIgnoresUnusableKeys()
    {
        QFETCH(QString, key);
        NavigationPanel panel;
        panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        panel.addItem(QStringLiteral("b"), QIcon(), QStringLiteral("B"));
        panel.setCurrentItem(QStringLiteral("a"));
        // Attached after the first selection, so it can hear just the call under test. It listens
        // to the panel and to the selected entry, since a needless deselect and reselect would
        // show on the entry alone.
        test::SignalRecorder recorder;
        recorder.recordAll(&panel);
        recorder.recordAll(panel.navigationWidget(QStringLiteral("a")));
        panel.setCurrentItem(key);
        QCOMPARE(panel.currentRouteKey(), QStringLiteral("a"));
        QCOMPARE(selectedKeys(panel), QStringList{QStringLiteral("a")});
        QVERIFY2(recorder.names().isEmpty(), qPrintable(recorder.names().join(u',')));
    }

    void selectionWithoutAnimationIsImmediate()
    {
        NavigationWindow frame(1200);
        frame.show();
        // With the animation off the second selection is complete when the call returns, so
        // nothing is awaited and the indicator stays hidden.
        frame.panel->setIndicatorAnimationEnabled(false);
        for (const char *key : {"a", "b", "c"})
            frame.column->addItem(QString::fromLatin1(key), QIcon(), QString::fromLatin1(key));
        frame.panel->setCurrentItem(QStringLiteral("a"));
        frame.panel->setCurrentItem(QStringLiteral("c"));
        QCOMPARE(selectedKeys(*frame.panel), QStringList{QStringLiteral("c")});
        QVERIFY(frame.panel->indicator()->isHidden());
    }

    void hiddenChildSelectsThroughItsCollapsedParent()
    {
        NavigationWindow frame(1200);
        frame.column->addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        NavigationTreeWidget *parent = frame.column->addItem(QStringLiteral("p"), QIcon(), QStringLiteral("P"));
        NavigationTreeWidget *child = frame.column->addItem(QStringLiteral("c"), QIcon(), QStringLiteral("C"),
                                                            NavigationItemPosition::Top, QStringLiteral("p"));
        QCOMPARE(child->treeParent(), parent);
        frame.show();
        QVERIFY(child->isHidden());
        frame.panel->setCurrentItem(QStringLiteral("a"));
        // The first selection has to be finished, so that the next one has a settled start to
        // travel from.
        QTRY_VERIFY(frame.panel->navigationWidget(QStringLiteral("a"))->isSelected());

        // The child has no visible place to travel to, so the indicator heads for its folded
        // parent, which carries the about-selected mark meanwhile. During the travel neither the
        // old nor the new item is selected.
        frame.panel->setCurrentItem(QStringLiteral("c"));
        QVERIFY(parent->isAboutSelected());
        QVERIFY(!child->isSelected());
        QVERIFY(!frame.panel->navigationWidget(QStringLiteral("a"))->isSelected());
        QVERIFY(frame.panel->indicator()->isVisible());
        QCOMPARE(frame.panel->indicator()->animation()->duration(), 600);
        // The travel takes 600 ms, so a limit of 2000 leaves room for a slow machine. On arrival
        // the child gets the selection, the parent loses its mark and the indicator hides.
        QTRY_VERIFY_WITH_TIMEOUT(child->isSelected(), 2000);
        QVERIFY(!parent->isAboutSelected());
        QVERIFY(frame.panel->indicator()->isHidden());
        // The collapsed parent paints the mark of its hidden selected child.
        QVERIFY(parent->canDrawIndicator());
    }

    void flatMarkerSelectsAtOnce()
    {
        NavigationWindow frame(1200);
        frame.column->addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        auto *flat = new FlatItem;
        QCOMPARE(frame.column->addWidget(QStringLiteral("flat"), flat), flat);
        frame.show();
        frame.panel->setCurrentItem(QStringLiteral("a"));
        QTRY_VERIFY(frame.panel->navigationWidget(QStringLiteral("a"))->isSelected());
        frame.panel->setCurrentItem(QStringLiteral("flat"));
        // Checked without waiting: a target with no area skips the travel, and the item before it
        // is deselected in the same call.
        QVERIFY(flat->isSelected());
        QCOMPARE(selectedKeys(*frame.panel), QStringList{QStringLiteral("flat")});
    }

    void indicatorTravelsAlongOneColumn_data()
    {
        QTest::addColumn<int>("t");
        QTest::addColumn<QRectF>("expected");
        // Down from (0, 10, 3, 16) to (0, 90, 3, 16): the top stays while the marker stretches.
        QTest::newRow("start") << 0 << QRectF(0, 10, 3, 16);
        // The lower edge has reached its goal, 90 + 16 = 106, while the top is still at 10: 106 -
        // 10 = 96.
        QTest::newRow("stretched") << 200 << QRectF(0, 10, 3, 96);
        QTest::newRow("end") << 600 << QRectF(0, 90, 3, 16);
    }
    void indicatorTravelsAlongOneColumn()
    {
        QFETCH(int, t);
        QFETCH(QRectF, expected);
        // The rectangle is computed from the elapsed time alone, so the test needs neither a
        // widget nor a running animation.
        const QRectF rect = NavigationIndicator::travelRect(QRectF(0, 10, 3, 16), QRectF(0, 90, 3, 16), t);
        // Rounded to whole pixels, so small fractions left by the easing do not matter.
        QCOMPARE(rect.toRect(), expected.toRect());
    }

    void removalDropsTheItemAndItsChildren()
    {
        NavigationPanel panel;
        panel.setIndicatorAnimationEnabled(false);
        panel.addItem(QStringLiteral("p"), QIcon(), QStringLiteral("P"));
        panel.addItem(QStringLiteral("c"), QIcon(), QStringLiteral("C"), NavigationItemPosition::Top, QStringLiteral("p"));
        panel.addItem(QStringLiteral("d"), QIcon(), QStringLiteral("D"));
        panel.setCurrentItem(QStringLiteral("c"));
        // A QPointer turns null when its object dies, which makes the delayed deletion visible.
        QPointer<NavigationWidget> parent = panel.navigationWidget(QStringLiteral("p"));
        QSignalSpy clicked(&panel, &NavigationPanel::itemClicked);
        // Removing the parent also removes its child c. As c was the current item, the current key
        // is cleared with it.
        panel.removeWidget(QStringLiteral("p"));
        QVERIFY(!panel.contains(QStringLiteral("p")));
        QVERIFY(!panel.contains(QStringLiteral("c")));
        QVERIFY(panel.contains(QStringLiteral("d")));
        QVERIFY(panel.currentRouteKey().isEmpty());
        // The widget is hidden at once but still exists; it is deleted later, from the event loop.
        // Pointers to a removed item must not be kept.
        QVERIFY(parent && parent->isHidden());
        QTRY_VERIFY(parent.isNull());
        // Removing a key that is already gone does nothing.
        panel.removeWidget(QStringLiteral("p"));
        QCOMPARE(clicked.count(), 0);

        // An item deleted behind the panel's back leaves the registry.
        delete panel.navigationWidget(QStringLiteral("d"));
        QVERIFY(!panel.contains(QStringLiteral("d")));
    }

    void sizesFollowTheExpandWidth()
    {
        NavigationWindow frame(1200);
        NavigationTreeWidget *item = frame.column->addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        QFrame *separator = frame.column->addSeparator();
        QCOMPARE(separator->size(), QSize(48, 3));
        // 42 is refused and the width stays at 322, while 43 is accepted.
        frame.panel->setExpandWidth(42);
        QCOMPARE(frame.panel->expandWidth(), 322);
        // An item is 10 pixels narrower than the panel: 322 - 10 = 312, and 43 - 10 = 33 further
        // down. The menu button follows the same rule.
        QCOMPARE(item->expandWidth(), 312);
        frame.panel->setExpandWidth(43);
        QCOMPARE(item->expandWidth(), 33);
        QCOMPARE(frame.panel->menuButton()->expandWidth(), 33);
        frame.panel->setExpandWidth(300);
        frame.panel->expand(false);
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Expand);
        // A separator spans the full 300 pixels, without the 10 that items leave free.
        QCOMPARE(separator->size(), QSize(300, 3));
        QCOMPARE(item->size(), QSize(290, 36));
        QCOMPARE(frame.panel->width(), 300);
    }

    void modeFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("expandWidth");
        QTest::addColumn<NavigationDisplayMode>("mode");
        // The limit moves with the expand width: the window must be at least 686 pixels wider, 322
        // + 686 = 1008 and 400 + 686 = 1086. One pixel less gives the menu.
        QTest::newRow("1008 defaults") << 1008 << 322 << NavigationDisplayMode::Expand;
        QTest::newRow("1007 defaults") << 1007 << 322 << NavigationDisplayMode::Menu;
        QTest::newRow("1086 width 400") << 1086 << 400 << NavigationDisplayMode::Expand;
        QTest::newRow("1085 width 400") << 1085 << 400 << NavigationDisplayMode::Menu;
    }
    void modeFollowsTheWindowWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, expandWidth);
        QFETCH(NavigationDisplayMode, mode);
        NavigationWindow frame(windowWidth);
        frame.panel->setExpandWidth(expandWidth);
        QSignalSpy modes(frame.panel, &NavigationPanel::displayModeChanged);
        QSignalSpy menus(frame.panel, &NavigationPanel::menuChanged);
        frame.panel->expand(false);
        QCOMPARE(frame.panel->displayMode(), mode);
        QCOMPARE(frame.panel->width(), expandWidth);
        QCOMPARE(modes.count(), 1);
        QCOMPARE(frame.panel->isMenu(), mode == NavigationDisplayMode::Menu);
        QCOMPARE(frame.panel->property("menu").toBool(), mode == NavigationDisplayMode::Menu);
        // menuChanged tells of entering or leaving the menu mode, so a plain expansion does not
        // send it.
        QCOMPARE(menus.count(), mode == NavigationDisplayMode::Menu ? 1 : 0);
        // As a child of the window the menu can lie over the other content instead of being cut
        // off at the column's 48 pixels.
        QCOMPARE(frame.panel->parentWidget(), mode == NavigationDisplayMode::Menu ? &frame.window
                                                                                  : static_cast<QWidget *>(frame.column));
        QCOMPARE(frame.panel->menuButton()->toolTip(), QStringLiteral("Close Navigation"));

        // Collapsing gives the panel back to the column. Its position is relative to the new
        // parent, so it has to be set to (0, 0) again.
        frame.panel->collapse(false);
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Compact);
        QCOMPARE(frame.panel->parentWidget(), static_cast<QWidget *>(frame.column));
        QCOMPARE(frame.panel->pos(), QPoint(0, 0));
        QCOMPARE(frame.panel->width(), 48);
        QCOMPARE(frame.panel->menuButton()->toolTip(), QStringLiteral("Open Navigation"));
    }

    void growingWindowExpandsAPanelWithoutMenuButton()
    {
        // Without a menu button the user cannot open the panel, so it has to open by itself when
        // the window grows.
        NavigationWindow frame(900, false);
        frame.panel->setExpandWidth(400);
        frame.show();
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Compact);
        // 1050 is still below the limit of 1086 for a width of 400, so the panel opens as a menu
        // and not in full.
        frame.window.resize(1050, 600);
        QTRY_COMPARE(frame.panel->displayMode(), NavigationDisplayMode::Menu);
        QTRY_COMPARE(frame.panel->width(), 400);
    }

    void nonCollapsiblePanelStaysExpanded()
    {
        // At 500 pixels a collapsible panel would open as a menu; this one is expanded from the
        // start, and the menu button that was asked for stays away.
        NavigationWindow frame(500, true, false);
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Expand);
        QVERIFY(!frame.panel->isMenuButtonVisible());
        frame.show();
        frame.window.resize(400, 600);
        // x = 390 is to the right of the 322 pixel panel, a press that would close an open menu.
        QTest::mousePress(&frame.window, Qt::LeftButton, {}, QPoint(390, 10));
        // There is no signal for something not happening, so a fixed wait gives a wrong collapse
        // time to begin.
        QTest::qWait(200);
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Expand);
    }

    void menuCollapsesOnAnOutsidePress()
    {
        NavigationWindow frame(800);
        frame.show();
        frame.panel->expand(false);
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Menu);
        // x = 100 is within the 322 pixels of the open menu, so it stays open; x = 700 is outside
        // and closes it.
        QTest::mousePress(&frame.window, Qt::LeftButton, {}, QPoint(100, 10));
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Menu);
        QTest::mousePress(&frame.window, Qt::LeftButton, {}, QPoint(700, 10));
        QTRY_COMPARE(frame.panel->displayMode(), NavigationDisplayMode::Compact);
        // The panel has to be back in its column by the time the mode reads Compact.
        QCOMPARE(frame.panel->parentWidget(), static_cast<QWidget *>(frame.column));
    }

    void menuClicks_data()
    {
        QTest::addColumn<bool>("selectable");
        QTest::newRow("selectable") << true;
        QTest::newRow("action") << false;
    }
    void menuClicks()
    {
        QFETCH(bool, selectable);
        NavigationWindow frame(800);
        NavigationTreeWidget *item = frame.column->addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"),
                                                           NavigationItemPosition::Top, QString(), selectable);
        frame.show();
        frame.panel->expand(false);
        QSignalSpy clicked(frame.panel, &NavigationPanel::itemClicked);
        // x = 60 lies beyond a compact item's 40 pixels and is hit just because the menu is open.
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(60, 18));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("a"));
        if (selectable) {
            // The key changes during the click itself, while the menu closes afterwards and is
            // awaited.
            QCOMPARE(frame.panel->currentRouteKey(), QStringLiteral("a"));
            QTRY_COMPARE(frame.panel->displayMode(), NavigationDisplayMode::Compact);
        } else {
            // An action still reports its click, but it neither becomes current nor closes the
            // menu.
            QVERIFY(frame.panel->currentRouteKey().isEmpty());
            QTest::qWait(200);
            QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Menu);
        }
    }

    void collapseDuringTheAnimationIsIgnored()
    {
        NavigationWindow frame(1200);
        frame.show();
        frame.panel->expand(true);
        QCOMPARE(frame.panel->expandAnimation()->state(), QAbstractAnimation::Running);
        // The request is dropped, not queued: the panel runs on to its full 322 pixels and stays
        // expanded. A caller that wants it closed has to ask again after the animation.
        frame.panel->collapse(true);
        QTRY_COMPARE(frame.panel->width(), 322);
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Expand);
    }
};

TMSL_TEST_MAIN(TstNavigationPanel)
#include "tst_navigation_panel.moc"
