/*
 * Checks how a NavigationBar registers buttons by route key, selects one of them, reports clicks
 * and changes, and places each button in its top, scrolling or bottom area. Buttons come from
 * addItem and are then observed directly, while selection goes through the bar by key or by a
 * simulated click. Settings such as caption visibility and selected colours are made on the bar
 * before a button is added, and the new button must take them over. Tests with a _data partner run
 * once per row.
 */
#include "kit/navigation/navigation_bar.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QLayout>
#include <QPropertyAnimation>
#include "kit/color.h"
#include "kit/scroll/scroll_area.h"
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

class TstNavigationBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every row of a data-driven test as well, so a theme set for one row is followed
    // by a fresh reset.
    void init() { test::resetKit(); }

    void firstSelectionSelectsOneAndSignalsOnce()
    {
        NavigationBar bar;
        NavigationBarPushButton *a = bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        NavigationBarPushButton *b = bar.addItem(QStringLiteral("b"), QIcon(), QStringLiteral("B"));
        QCOMPARE(a->size(), QSize(64, 58));
        // Adding a button selects nothing, unlike the breadcrumb bar, where the first item becomes
        // current.
        QVERIFY(!a->isSelected() && !b->isSelected());
        QSignalSpy changed(&bar, &NavigationBar::currentItemChanged);
        // Only the first of these four calls changes anything. Repeating the current key, an
        // unknown key and an empty key are all ignored, so b stays selected and the count is 1.
        bar.setCurrentItem(QStringLiteral("b"));
        bar.setCurrentItem(QStringLiteral("b"));
        bar.setCurrentItem(QStringLiteral("zzz"));
        bar.setCurrentItem(QString());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!a->isSelected() && b->isSelected());
        // property() looks the name up at run time, so a renamed property fails here instead of at
        // compile time.
        QCOMPARE(bar.property("currentRouteKey").toString(), QStringLiteral("b"));
    }

    void duplicateKeyKeepsTheExistingButton()
    {
        NavigationBar bar;
        NavigationBarPushButton *a = bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        // A refused add returns nullptr, both for a key in use and for an empty one, so callers
        // must check the result before using it.
        QCOMPARE(bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("other")), nullptr);
        QCOMPARE(bar.addItem(QString(), QIcon(), QStringLiteral("empty")), nullptr);
        QCOMPARE(bar.widget(QStringLiteral("a")), a);
        QCOMPARE(a->text(), QStringLiteral("A"));
        // findChildren searches the whole tree, so this also catches a button created for a
        // refused key and left behind.
        QCOMPARE(bar.findChildren<NavigationBarPushButton *>().size(), 1);
    }

    // Column names and types must match the QFETCH lines in clicks.
    void clicks_data()
    {
        QTest::addColumn<bool>("selectable");
        QTest::newRow("selectable") << true;
        QTest::newRow("action") << false;
    }
    void clicks()
    {
        QFETCH(bool, selectable);
        NavigationBar bar;
        NavigationBarPushButton *button = bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"), selectable);
        bar.show();
        QSignalSpy clicked(&bar, &NavigationBar::itemClicked);
        QSignalSpy changed(&bar, &NavigationBar::currentItemChanged);
        // Press and release are sent separately so that the state in between can be seen. A
        // non-selectable button does not report itself pressed even while held.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(button->isPressed(), selectable);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 30));
        // Both kinds emit itemClicked, but only a selectable one becomes current, so the action
        // row ends with an empty route key.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(changed.count(), selectable ? 1 : 0);
        QCOMPARE(bar.currentRouteKey().isEmpty(), !selectable);
    }

    void hiddenCaptionSlidesTheIcon()
    {
        NavigationBar bar;
        bar.setSelectedTextVisible(false);
        NavigationBarPushButton *button = bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        QVERIFY(!button->isSelectedTextVisible());
        bar.setCurrentItem(QStringLiteral("a"));
        QCOMPARE(button->iconAnimation()->duration(), 100);
        // The target is known as soon as the item is selected; the offset itself gets there only
        // as the event loop runs the animation, hence QTRY_COMPARE below.
        QCOMPARE(button->iconAnimation()->endValue().toDouble(), 6.0);
        QTRY_COMPARE(button->iconOffset(), 6.0);
        bar.addItem(QStringLiteral("b"), QIcon(), QStringLiteral("B"));
        // Selecting another item deselects the first, whose icon must slide back to 0.
        bar.setCurrentItem(QStringLiteral("b"));
        QTRY_COMPARE(button->iconOffset(), 0.0);
    }

    // An invalid QColor means no colour was given, and the button then uses themeColor(). In the
    // last row red is given for the light theme only, so under the dark theme it must not be used.
    void selectedColourFallsBackPerTheme_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<bool>("expectLight");
        QTest::newRow("both invalid, light") << Theme::Light << QColor() << false;
        QTest::newRow("light given, light theme") << Theme::Light << QColor(Qt::red) << true;
        QTest::newRow("light given, dark theme") << Theme::Dark << QColor(Qt::red) << false;
    }
    void selectedColourFallsBackPerTheme()
    {
        QFETCH(Theme, theme);
        QFETCH(QColor, light);
        QFETCH(bool, expectLight);
        // The theme belongs to a shared manager, not to the bar, and is set first so that the
        // colour is resolved under the row's theme.
        ThemeManager::instance()->setTheme(theme);
        NavigationBar bar;
        bar.setSelectedColor(light, QColor());
        NavigationBarPushButton *button = bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        QCOMPARE(button->selectedColor(), expectLight ? light : themeColor());
    }

    void removingTheCurrentItemLeavesNoneCurrent()
    {
        NavigationBar bar;
        // Guarded because the bar deletes the button: the pointer turns null once that happens,
        // which may take a pass of the event loop.
        QPointer<NavigationBarPushButton> a = bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"));
        bar.setCurrentItem(QStringLiteral("a"));
        QSignalSpy changed(&bar, &NavigationBar::currentItemChanged);
        bar.removeWidget(QStringLiteral("a"));
        QVERIFY(bar.currentRouteKey().isEmpty());
        QVERIFY(!bar.contains(QStringLiteral("a")));
        // Losing the current item is silent, so a listener that tracks the selection does not hear
        // of a removal.
        QCOMPARE(changed.count(), 0);
        QTRY_VERIFY(a.isNull());
    }

    void longCaptionIsElided()
    {
        NavigationBar bar;
        NavigationBarPushButton *button =
            bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("Temperature and pressure"));
        // Makes sure the caption is really too long for 60 pixels, the 64 pixel button less 2 on
        // each side. With a shorter text the pixel check below would prove nothing.
        const QString elided = button->fontMetrics().elidedText(button->text(), Qt::ElideRight, 60);
        QVERIFY(elided.endsWith(QChar(0x2026)));
        // The drawn caption stays clear of the button's outer two pixels on both sides.
        NavigationBarPushButton *blank = bar.addItem(QStringLiteral("b"), QIcon(), QString());
        // The two buttons differ only in their caption, so any differing pixel comes from the
        // text.
        const QImage drawn = test::renderWidget(button);
        const QImage empty = test::renderWidget(blank);
        // Covers rows 32 to 57, the lower part of the 58 pixel high button, in the two outermost
        // columns of each side.
        for (int y = 32; y < 58; ++y) {
            for (int x : {0, 1, 62, 63})
                QCOMPARE(drawn.pixel(x, y), empty.pixel(x, y));
        }
    }

    // Values outside 0 to 2 must land in the top area instead of losing the button.
    void positionsChooseTheArea_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("area"); // 0 top, 1 scroll, 2 bottom
        QTest::newRow("top") << 0 << 0;
        QTest::newRow("scroll") << 1 << 1;
        QTest::newRow("bottom") << 2 << 2;
        QTest::newRow("seven") << 7 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void positionsChooseTheArea()
    {
        QFETCH(int, position);
        QFETCH(int, area);
        NavigationBar bar;
        NavigationBarPushButton *button = bar.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"), true, QIcon(),
                                                      NavigationItemPosition(position));
        // All three areas are checked for each row, so a button that is in the right place and
        // also in a wrong one fails. Layout entries 0 and 2 of the bar hold the top and bottom
        // buttons.
        QCOMPARE(bar.scrollArea()->widget()->isAncestorOf(button), area == 1);
        QCOMPARE(bar.layout()->itemAt(0)->layout()->indexOf(button) >= 0, area == 0);
        QCOMPARE(bar.layout()->itemAt(2)->layout()->indexOf(button) >= 0, area == 2);
    }
};

TMSL_TEST_MAIN(TstNavigationBar)
#include "tst_navigation_bar.moc"
