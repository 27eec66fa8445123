/*
 * Drives a BreadcrumbBar through its public calls and simulated clicks, then checks the trail, its
 * signals, the folding and the item sizes. An added crumb becomes current, and choosing an earlier
 * one by click or from the folded menu drops all those after it, so count and current index move
 * together. fillCrumbs builds trails and crumbKeys turns item lists into comparable keys. Expected
 * widths are measured at run time, since they depend on the installed font.
 */
#include "kit/navigation/breadcrumb_bar.h"
#include "kit/menu/round_menu.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace LumoraQt;

namespace {

// Keeps the order of the list, so a comparison also checks that the items come root first.
QStringList crumbKeys(const QList<BreadcrumbItem *> &items)
{
    QStringList keys;
    for (const BreadcrumbItem *item : items)
        keys.append(item->routeKey());
    return keys;
}

// Keys run from k0 and are all distinct, so none is refused as a duplicate. The last one added
// ends up current: a count of 3 leaves index 2.
void fillCrumbs(BreadcrumbBar &bar, int count)
{
    for (int i = 0; i < count; ++i)
        bar.addItem(QStringLiteral("k%1").arg(i), QStringLiteral("Item %1").arg(i));
}

} // namespace

class TstBreadcrumbBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, so no test depends on what an earlier one left
    // in the kit.
    void init() { test::resetKit(); }

    void firstItemBecomesCurrent()
    {
        BreadcrumbBar bar;
        bar.resize(600, 30);
        test::SignalRecorder recorder;
        // Recording starts before the first add, because that add is what emits. The index signal
        // has to come before the key signal.
        recorder.recordAll(&bar);
        bar.addItem(QStringLiteral("root"), QStringLiteral("Root"));
        QCOMPARE(recorder.names(), (QStringList{"currentIndexChanged", "currentItemChanged"}));
        QCOMPARE(recorder.emissions().at(0).arguments.at(0).toInt(), 0);
        QCOMPARE(recorder.emissions().at(1).arguments.at(0).toString(), QStringLiteral("root"));
        BreadcrumbItem *root = bar.itemAt(0);
        QVERIFY(root->isRoot());
        QVERIFY(root->isSelected());
        QCOMPARE(root->x(), 0);
        const int extra = 2; // ceil(14 / 10)
        // The root has no spacing term in its width, unlike the items after it (see
        // sizesFollowTheFont).
        QCOMPARE(root->width(), QFontMetrics(root->font()).boundingRect(QStringLiteral("Root")).width() + extra);

        recorder.clear();
        // A key already in the trail is ignored: no signal, no second item, and the first text
        // stays.
        bar.addItem(QStringLiteral("root"), QStringLiteral("Other"));
        QVERIFY(recorder.names().isEmpty());
        QCOMPARE(bar.count(), 1);
        QCOMPARE(root->text(), QStringLiteral("Root"));
        // Index 0 is already current and 5 is out of range for one item, so both calls must be
        // silent.
        bar.setCurrentIndex(0);
        bar.setCurrentIndex(5);
        QVERIFY(recorder.names().isEmpty());
    }

    void clickingTheRootCutsTheTrail()
    {
        BreadcrumbBar bar;
        bar.resize(800, 30);
        bar.show();
        fillCrumbs(bar, 5);
        // Guarded pointers let the test tell a hidden item from a deleted one without touching
        // freed memory.
        QList<QPointer<BreadcrumbItem>> dropped;
        for (int i = 1; i < 5; ++i)
            dropped.append(bar.itemAt(i));
        QSignalSpy index(&bar, &BreadcrumbBar::currentIndexChanged);
        QSignalSpy key(&bar, &BreadcrumbBar::currentItemChanged);
        // A press and a release outside the item still count.
        QTest::mousePress(bar.itemAt(0), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(bar.itemAt(0), Qt::LeftButton, {}, QPoint(500, 50));
        QCOMPARE(bar.count(), 1);
        // Four items go, yet listeners hear of a single move, straight from index 4 to 0.
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.at(0).at(0).toInt(), 0);
        QCOMPARE(key.at(0).at(0).toString(), QStringLiteral("k0"));
        // This check must come before the next one: removed items are hidden at once but deleted
        // later, and QTRY_VERIFY runs the event loop that frees them.
        for (const QPointer<BreadcrumbItem> &item : dropped)
            QVERIFY(item && item->isHidden());
        QTRY_VERIFY(std::all_of(dropped.cbegin(), dropped.cend(), [](const auto &item) { return item.isNull(); }));
        // A cut key is free again; were k1 still registered, this add would be ignored as a
        // duplicate and the count would stay 1.
        bar.addItem(QStringLiteral("k1"), QStringLiteral("Again"));
        QCOMPARE(bar.count(), 2);
    }

    void popAndClear()
    {
        BreadcrumbBar bar;
        bar.resize(800, 30);
        fillCrumbs(bar, 3);
        const int height = bar.height();
        QSignalSpy index(&bar, &BreadcrumbBar::currentIndexChanged);
        // Popping the last of three crumbs makes index 1 current and reports it once.
        bar.popItem();
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.at(0).at(0).toInt(), 1);
        // Clearing resets the index to -1 without a signal, so the spy still holds only the one
        // from popItem. The height must survive having no items to measure.
        bar.clear();
        QCOMPARE(bar.count(), 0);
        QCOMPARE(bar.currentIndex(), -1);
        QCOMPARE(bar.height(), height);
        QCOMPARE(index.count(), 1);
        bar.addItem(QStringLiteral("only"), QStringLiteral("Only"));
        // Drops the signal caused by the add, so the count below belongs to popItem alone. Popping
        // the only item empties the bar silently.
        index.clear();
        bar.popItem();
        QCOMPARE(bar.count(), 0);
        QCOMPARE(index.count(), 0);
    }

    void foldingKeepsTheTrailingItemsThatFit()
    {
        BreadcrumbBar bar;
        // isVisible() on a child is true only when its parents are shown too, so the bar is shown
        // before the ellipsis is checked.
        bar.show();
        fillCrumbs(bar, 5);
        QList<int> w;
        for (int i = 0; i < 5; ++i)
            w.append(bar.itemAt(i)->width());
        const int elide = bar.elideButton()->width();
        // At the 14 pixel font this is 14 + 2; sizesFollowTheFont sees 21 + 3 = 24.
        QCOMPARE(elide, 16);
        // Room for the ellipsis, exactly two trailing items and the last one.
        bar.resize(elide + w[2] + w[3] + w[4], 30);
        QVERIFY(bar.isElideVisible());
        QVERIFY(bar.elideButton()->isVisible());
        QCOMPARE(bar.elideButton()->x(), 0);
        QCOMPARE(crumbKeys(bar.hiddenItems()), (QStringList{"k0", "k1"}));
        // The ellipsis takes the root's place at x 0 and the remaining items follow it without
        // gaps, as spacing is already part of their widths.
        QCOMPARE(bar.itemAt(2)->x(), elide);
        QCOMPARE(bar.itemAt(3)->x(), elide + w[2]);
        QCOMPARE(bar.itemAt(4)->x(), elide + w[2] + w[3]);
        QCOMPARE(bar.itemAt(2)->y(), (bar.height() - bar.itemAt(2)->height()) / 2);
        QVERIFY(bar.itemAt(0)->isHidden() && bar.itemAt(1)->isHidden());

        // An exact fit shows everything without the ellipsis.
        const int all = w[0] + w[1] + w[2] + w[3] + w[4];
        bar.resize(all, 30);
        QVERIFY(!bar.isElideVisible());
        QVERIFY(bar.elideButton()->isHidden());
        QVERIFY(bar.hiddenItems().isEmpty());
        // One pixel less than the full trail is enough to bring the ellipsis back.
        bar.resize(all - 1, 30);
        QVERIFY(bar.isElideVisible());
    }

    void menuListsTheFoldedItemsRootFirst()
    {
        BreadcrumbBar bar;
        bar.show();
        fillCrumbs(bar, 4);
        // Leaves room for the ellipsis and the last item only, so the other three fold.
        bar.resize(bar.elideButton()->width() + bar.itemAt(3)->width(), 30);
        QCOMPARE(crumbKeys(bar.hiddenItems()), (QStringList{"k0", "k1", "k2"}));
        bar.showHiddenItemsMenu();
        auto *menu = bar.findChild<RoundMenu *>();
        QVERIFY(menu);
        QStringList texts;
        for (QAction *action : menu->menuActions())
            texts.append(action->text());
        QCOMPARE(texts, (QStringList{"Item 0", "Item 1", "Item 2"}));
        QSignalSpy index(&bar, &BreadcrumbBar::currentIndexChanged);
        // The second entry is k1. Triggering it acts like a click on that crumb: k2 and k3 are cut
        // and two items remain.
        menu->menuActions().at(1)->trigger();
        QCOMPARE(index.count(), 1);
        QCOMPARE(bar.currentIndex(), 1);
        QCOMPARE(bar.count(), 2);
        menu->close();
    }

    void oneWideItemShowsAnEmptyMenu()
    {
        BreadcrumbBar bar;
        bar.show();
        bar.addItem(QStringLiteral("wide"), QStringLiteral("A very long breadcrumb text"));
        // The item is wider than the bar, but the last item is never folded. It is placed after
        // the ellipsis and runs past the right edge, while the list of hidden items, and so the
        // menu, stays empty.
        bar.resize(40, 30);
        QVERIFY(bar.elideButton()->isVisible());
        QVERIFY(bar.hiddenItems().isEmpty());
        QCOMPARE(bar.itemAt(0)->x(), bar.elideButton()->width());
        bar.showHiddenItemsMenu();
        auto *menu = bar.findChild<RoundMenu *>();
        QVERIFY(menu);
        QVERIFY(menu->menuActions().isEmpty());
        menu->close();
    }

    void sizesFollowTheFont()
    {
        BreadcrumbBar bar;
        fillCrumbs(bar, 2);
        QFont font = bar.font();
        font.setPixelSize(21);
        bar.setFont(font);
        QCOMPARE(bar.elideButton()->size(), QSize(24, 24));
        const BreadcrumbItem *second = bar.itemAt(1);
        const int text = QFontMetrics(second->font()).boundingRect(second->text()).width();
        // Text width plus a tenth of the font size rounded up (21 / 10 gives 3), plus spacing on
        // both sides since this is not the root.
        QCOMPARE(second->width(), text + 3 + 2 * bar.spacing());
    }

    void spacingRemeasuresOnlyWhenChanged()
    {
        BreadcrumbBar bar;
        fillCrumbs(bar, 2);
        const int before = bar.itemAt(1)->width();
        // 10 is already the spacing in use, so the width holds.
        bar.setSpacing(10);
        QCOMPARE(bar.itemAt(1)->width(), before);
        bar.setSpacing(4);
        // Spacing counts twice in a non-root width: 2 * (10 - 4) = 12.
        QCOMPARE(bar.itemAt(1)->width(), before - 12);
        QCOMPARE(bar.itemAt(0)->spacing(), 4);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
TMSL_TEST_MAIN(TstBreadcrumbBar)
#include "tst_breadcrumb_bar.moc"
