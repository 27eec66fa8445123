/*
 * Drives a real NavigationPanel through adding items, foreign widgets, user cards and headers,
 * then checks what it returns and how the resulting widgets are placed. Tests about keys and
 * parents work on a panel that is never shown, while those about layout, display mode or animation
 * first show a host window and wait for its exposure. Refused calls are checked twice: by their
 * null result and by the absence of side effects.
 */
#include "kit/navigation/navigation_panel.h"
#include "kit/navigation/navigation_tree_widget.h"
#include "kit/label/avatar_widget.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QParallelAnimationGroup>
#include <QTest>

using namespace LumoraQt;

class TstNavigationPanelItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, so no test starts with kit state left by the
    // one before.
    void init() { test::resetKit(); }

    void repeatedKeyCreatesNoSecondItem()
    {
        NavigationPanel panel;
        // The baseline is measured, not assumed to be zero, so the check holds however many tree
        // widgets the panel makes for itself.
        const int before = int(panel.findChildren<NavigationTreeWidget *>().size());
        QVERIFY(panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A")));
        QVERIFY(!panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("again")));
        QCOMPARE(panel.findChildren<NavigationTreeWidget *>().size(), before + 1);
    }

    void refusedWidgetIsLeftAlone()
    {
        NavigationPanel panel;
        QVERIFY(panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A")));
        QWidget home;
        // The widget belongs to home, not to the panel. A refusal must therefore leave key and
        // parent alone, or the caller would lose a widget it still owns.
        auto *stranger = new NavigationWidget(true, &home);
        stranger->setRouteKey(QStringLiteral("mine"));
        QVERIFY(!panel.addWidget(QStringLiteral("a"), stranger));
        QCOMPARE(stranger->routeKey(), QStringLiteral("mine"));
        QCOMPARE(stranger->parentWidget(), &home);
    }

    void insertAtTheTop()
    {
        QWidget window;
        window.resize(400, 600);
        auto *panel = new NavigationPanel(&window);
        panel->resize(48, 600);
        auto *a = panel->addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"), NavigationItemPosition::Top);
        auto *b = panel->addItem(QStringLiteral("b"), QIcon(), QStringLiteral("B"), NavigationItemPosition::Top);
        auto *c = panel->insertItem(0, QStringLiteral("c"), QIcon(), QStringLiteral("C"), NavigationItemPosition::Top);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Positions are only settled once the layout has run in the event loop, hence the retry.
        // Index 0 must put c above a, which was added earlier.
        QTRY_VERIFY(c->y() < a->y());
        QVERIFY(a->y() < b->y());
    }

    void parentKeys()
    {
        NavigationPanel panel;
        auto *a = panel.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"), NavigationItemPosition::Scroll);
        auto *child = panel.addItem(QStringLiteral("child"), QIcon(), QStringLiteral("Child"),
                                    NavigationItemPosition::Scroll, QStringLiteral("a"));
        QCOMPARE(child->treeParent(), a);
        QCOMPARE(child->parentWidget(), a);
        // isHidden() reads the widget's own hidden flag. isVisible() would be false for every item
        // here, since the panel is never shown.
        QVERIFY(child->isHidden());
        QCOMPARE(panel.itemEntry(QStringLiteral("child")).parentRouteKey, QStringLiteral("a"));

        // An unknown parent key does not refuse the item: it becomes a root item that is not
        // hidden, while its entry keeps the key as it was asked for.
        auto *orphan = panel.addItem(QStringLiteral("orphan"), QIcon(), QStringLiteral("Orphan"),
                                     NavigationItemPosition::Scroll, QStringLiteral("nobody"));
        QVERIFY(orphan->treeParent() == nullptr);
        QVERIFY(orphan->parentWidget() != a);
        QVERIFY(!orphan->isHidden());
        QCOMPARE(panel.itemEntry(QStringLiteral("orphan")).parentRouteKey, QStringLiteral("nobody"));
    }

    void userCardInTheExpandedMode()
    {
        QWidget window;
        window.resize(1200, 700);
        auto *panel = new NavigationPanel(&window);
        panel->setCollapsible(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(panel->displayMode(), NavigationDisplayMode::Expand);
        NavigationUserCard *card = panel->addUserCard(QStringLiteral("user"), QIcon(), QStringLiteral("Operator"),
                                                      QStringLiteral("Line 2"));
        QVERIFY(card);
        // This must be read before the event loop runs again, while the card's animation is still
        // under way; the retry on the next line then waits for its final radius.
        QCOMPARE(card->animationGroup()->state(), QAbstractAnimation::Running);
        QTRY_COMPARE(card->avatar()->radius(), 32);
        QCOMPARE(card->size(), QSize(panel->expandWidth() - 10, 80));

        const int cards = int(panel->findChildren<NavigationUserCard *>().size());
        QVERIFY(!panel->addUserCard(QStringLiteral("user"), QIcon(), QStringLiteral("Again")));
        // An empty key is refused just like a taken one. The unchanged count shows that neither
        // refused call leaves a stray card under the panel.
        QVERIFY(!panel->addUserCard(QString(), QStringLiteral("/nonexistent.png"), QStringLiteral("Empty")));
        QCOMPARE(panel->findChildren<NavigationUserCard *>().size(), cards);
    }

    void headerInTheCompactModeStaysFolded()
    {
        QWidget window;
        window.resize(400, 600);
        auto *panel = new NavigationPanel(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(panel->displayMode(), NavigationDisplayMode::Compact);
        NavigationItemHeader *header = panel->addItemHeader(QStringLiteral("Group"));
        QCOMPARE(header->height(), 0);
        // A fixed wait is needed: a retrying check would pass at once on height 0 and miss an
        // animation that unfolds the header later.
        QTest::qWait(200);
        QCOMPARE(header->height(), 0);
        QVERIFY(header->isHidden());
    }
};

TMSL_TEST_MAIN(TstNavigationPanelItems)

#include "tst_navigation_panel_items.moc"
