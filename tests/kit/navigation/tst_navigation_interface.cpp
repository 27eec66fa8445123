/*
 * Checks the column that hosts a NavigationPanel at the left edge of a window. Sizes run both ways
 * between them: the column gives its height to the panel, and takes its width from the panel
 * except in menu mode, where the panel opens over the window and the column stays at 48. The
 * column also copies the panel's minimum height, but just in some of its item operations. Its
 * widget() finds entries of more kinds than the panel's own.
 */
#include "kit/navigation/navigation_interface.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QPropertyAnimation>

using namespace LumoraQt;

namespace {

// A window of the given width with a navigation column at its left edge.
struct InterfaceWindow {
    // The column is a child of the window and goes with it, so the raw pointers below stay valid
    // as long as this struct.
    explicit InterfaceWindow(int width)
    {
        window.resize(width, 600);
        column = new NavigationInterface(&window);
        column->resize(48, 600);
        panel = column->panel();
    }
    // A failed QVERIFY returns from this helper alone, so the calling test goes on although it is
    // already marked as failed.
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    NavigationInterface *column = nullptr;
    NavigationPanel *panel = nullptr;
};

} // namespace

class TstNavigationInterface : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { test::resetKit(); }

    void constructorFlags_data()
    {
        QTest::addColumn<bool>("showMenu");
        QTest::addColumn<bool>("showReturn");
        QTest::addColumn<bool>("collapsible");
        QTest::addColumn<bool>("menuShown");
        QTest::addColumn<bool>("returnShown");
        QTest::newRow("default") << true << false << true << true << false;
        QTest::newRow("all three") << true << true << true << true << true;
        // A column that cannot collapse hides the menu button even when it is asked for, as there
        // is nothing for it to open or close.
        QTest::newRow("not collapsible") << true << false << false << false << false;
    }
    void constructorFlags()
    {
        QFETCH(bool, showMenu);
        QFETCH(bool, showReturn);
        QFETCH(bool, collapsible);
        QFETCH(bool, menuShown);
        QFETCH(bool, returnShown);
        NavigationInterface column(nullptr, showMenu, showReturn, collapsible);
        // The column is never shown here, so isVisible() would be false in each row; isHidden()
        // tells what the constructor chose.
        QCOMPARE(!column.panel()->menuButton()->isHidden(), menuShown);
        QCOMPARE(!column.panel()->returnButton()->isHidden(), returnShown);
        // Showing the return button does not enable it: it starts disabled in all three rows.
        QVERIFY(!column.panel()->returnButton()->isEnabled());
        QCOMPARE(column.minimumWidth(), 48);
        QCOMPARE(column.property("lqw").toString(), QStringLiteral("NavigationInterface"));
    }

    void widthFollowsThePanelOutsideMenuMode()
    {
        InterfaceWindow frame(1200);
        frame.show();
        QList<int> widths;
        // Runs at each step of the animation. Pending events are processed first, so that a resize
        // still on its way can reach the column before the two widths are compared.
        connect(frame.panel->expandAnimation(), &QVariantAnimation::valueChanged, this, [&] {
            QCoreApplication::processEvents();
            widths.append(frame.column->width() - frame.panel->width());
        });
        frame.column->expand(true);
        QTRY_COMPARE(frame.column->width(), 322);
        // Without a single recorded step the loop below would pass without having checked
        // anything.
        QVERIFY(!widths.isEmpty());
        for (int difference : std::as_const(widths))
            QCOMPARE(difference, 0);
        // Without animation the column is back at 48 when the call returns.
        frame.panel->collapse(false);
        QCOMPARE(frame.column->width(), 48);

        // In the narrower window the same expand() picks menu mode: the panel opens to 322, while
        // the column keeps its 48 and so does not push the rest of the window aside.
        frame.window.resize(800, 600);
        frame.column->expand(false);
        QCOMPARE(frame.panel->displayMode(), NavigationDisplayMode::Menu);
        QCOMPARE(frame.panel->width(), 322);
        QCOMPARE(frame.column->width(), 48);
        QCOMPARE(frame.panel->height(), frame.column->height());
    }

    void panelTakesTheColumnHeight()
    {
        NavigationInterface column;
        // Shown first, because Qt holds back the resize events of a hidden widget until it
        // appears.
        column.show();
        column.resize(48, 700);
        QCOMPARE(column.panel()->height(), 700);
        column.resize(48, 500);
        QCOMPARE(column.panel()->height(), 500);
        // Following the height must leave the panel's width alone.
        QCOMPARE(column.panel()->width(), 48);
    }

    void minimumHeightIsRefreshedByItemOperations()
    {
        NavigationInterface column;
        column.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        const int afterItem = column.minimumHeight();
        QCOMPARE(afterItem, column.panel()->layoutMinHeight());
        // Adding a header changes what the panel needs but not the column's minimum, so the two
        // differ until another operation copies the value.
        column.addItemHeader(QStringLiteral("Group"), NavigationItemPosition::Top);
        QCOMPARE(column.minimumHeight(), afterItem);
        QVERIFY(column.panel()->layoutMinHeight() != afterItem);
        // Even an addItem() refused for its duplicate key copies the panel's height, and so brings
        // in the header added before it.
        QVERIFY(!column.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("again")));
        QCOMPARE(column.minimumHeight(), column.panel()->layoutMinHeight());
        column.addSeparator(NavigationItemPosition::Bottom);
        QCOMPARE(column.minimumHeight(), column.panel()->layoutMinHeight());
    }

    void widgetFindsItemsOfEveryKind()
    {
        NavigationInterface column;
        NavigationTreeWidget *item = column.addItem(QStringLiteral("tree"), QIcon(), QStringLiteral("Tree"));
        NavigationUserCard *card = column.addUserCard(QStringLiteral("card"), QIcon(), QStringLiteral("Operator"),
                                                      QStringLiteral("Line 2"));
        auto *plain = new NavigationToolButton(QIcon());
        column.addWidget(QStringLiteral("plain"), plain, NavigationItemPosition::Bottom);
        QCOMPARE(column.widget(QStringLiteral("tree")), item);
        QCOMPARE(column.widget(QStringLiteral("card")), card);
        QCOMPARE(column.widget(QStringLiteral("plain")), plain);
        // The panel's widget() gives null for the user card, although the column finds it under
        // the same key. Code that needs any kind of entry must ask the column.
        QCOMPARE(column.panel()->widget(QStringLiteral("card")), nullptr);
        QCOMPARE(column.widget(QStringLiteral("none")), nullptr);
        // A key already in use is refused and gives null, for cards as for items.
        QVERIFY(!column.addUserCard(QStringLiteral("card"), QIcon(), QStringLiteral("again")));
    }
};

TMSL_TEST_MAIN(TstNavigationInterface)
#include "tst_navigation_interface.moc"
