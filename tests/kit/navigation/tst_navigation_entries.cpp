/*
 * Drives single navigation entries, with no panel around them, and compares their flags, sizes,
 * signals and painted pixels with fixed numbers. Slots ending in _data fill the table from which
 * QFETCH reads in the slot of the same name, which then runs once per row. Values that a setter
 * applies at once are compared directly; animated ones are awaited with the QTRY_ macros, which
 * spin the event loop until the value matches or a timeout ends the wait. Many widgets are never
 * shown, so the tests ask isHidden(), the widget's own flag, where isVisible() would also depend
 * on the parents.
 */
#include "kit/color.h"
#include "kit/label/avatar_widget.h"
#include "kit/navigation/navigation_tree_widget.h"
#include "kit/navigation/navigation_widget.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

// A container that counts the presses reaching it, to see what an entry lets through.
class PressCounter : public QWidget {
public:
    // Counts presses of every button, since the handler does not look at the event.
    int presses = 0;

protected:
    // Does not call the base class, so the event stays accepted and goes no further up. Qt brings
    // a press made on a child here only if the child ignored it.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Without a parent the new item belongs to nobody until insertChild() takes it. The third argument
// makes it selectable.
NavigationTreeWidget *treeItem(const QString &text, QWidget *parent = nullptr)
{
    return new NavigationTreeWidget(QIcon(), text, true, parent);
}

} // namespace

class TstNavigationEntries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so a theme set in one
    // row has to be undone here.
    void init() { test::resetKit(); }

    void selectionRules()
    {
        // The constructor argument is the selectable flag. With false, setSelected(true) neither
        // changes the state nor emits.
        NavigationWidget fixed(false);
        QSignalSpy fixedSpy(&fixed, &NavigationWidget::selectedChanged);
        fixed.setSelected(true);
        QVERIFY(!fixed.isSelected());
        QCOMPARE(fixedSpy.count(), 0);

        NavigationWidget entry(true);
        QSignalSpy spy(&entry, &NavigationWidget::selectedChanged);
        // The about-selected mark is separate from the selection: setSelected(false) clears it
        // even though the entry was not selected, and as the selection did not change, nothing is
        // emitted.
        entry.setAboutSelected(true);
        entry.setSelected(false);
        QVERIFY(!entry.isAboutSelected());
        QCOMPARE(spy.count(), 0);

        // Selecting for real also ends the mark, this time with one signal carrying the new state.
        entry.setAboutSelected(true);
        entry.setSelected(true);
        QVERIFY(!entry.isAboutSelected());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
    }

    void pointerRules()
    {
        NavigationWidget entry(true);
        entry.show();
        QSignalSpy clicks(&entry, &NavigationWidget::clicked);
        // A right press must not set the pressed state; if it did, the check after the left press
        // would prove nothing.
        QTest::mousePress(&entry, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!entry.isPressed());
        QTest::mousePress(&entry, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(entry.isPressed());
        // The compact entry is 40 pixels wide, so x = 100 is outside: the release ends the press
        // but does not count as a click.
        QTest::mouseRelease(&entry, Qt::LeftButton, {}, QPoint(100, 5));
        QVERIFY(!entry.isPressed());
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(&entry, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toBool(), true);

        // The tool button is not selectable and clicks all the same.
        NavigationToolButton button{QIcon()};
        button.show();
        QSignalSpy buttonClicks(&button, &NavigationWidget::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(buttonClicks.count(), 1);
    }

    void geometryRules()
    {
        NavigationWidget entry(true);
        QCOMPARE(entry.size(), QSize(40, 36));
        // The marker is centred in the row: (36 - 16) / 2 = 10 from the top.
        QCOMPARE(entry.indicatorRect(), QRectF(0, 10, 3, 16));
        // While compact, the expand width is just remembered. It shows once the entry is no longer
        // compact, and from then on each new value resizes the entry at once.
        entry.setExpandWidth(200);
        QCOMPARE(entry.size(), QSize(40, 36));
        entry.setCompacted(false);
        QCOMPARE(entry.size(), QSize(200, 36));
        entry.setExpandWidth(150);
        QCOMPARE(entry.size(), QSize(150, 36));

        NavigationToolButton button{QIcon()};
        // A tool button refuses to expand: it keeps its 40 x 36 size and goes on reporting itself
        // as compact.
        button.setCompacted(false);
        QCOMPARE(button.size(), QSize(40, 36));
        QVERIFY(button.isCompacted());
    }

    void headerFoldsAndLetsClicksThrough()
    {
        PressCounter container;
        container.resize(400, 100);
        auto *header = new NavigationItemHeader(QStringLiteral("Group"), &container);
        // A header starts compact, which for it means no height at all and hidden, unlike the
        // entries that keep their 36 pixels.
        QCOMPARE(header->size(), QSize(40, 0));
        QVERIFY(header->isHidden());
        header->setExpandWidth(300);
        // Visibility and width change within this call, while the height grows to 30 over time and
        // has to be awaited.
        header->setCompacted(false);
        QVERIFY(!header->isHidden());
        QCOMPARE(header->width(), 300);
        QTRY_COMPARE(header->height(), 30);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        // The point lies inside the 300 x 30 header. The header ignores the press, so Qt hands it
        // to the parent and the counter goes to 1.
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(container.presses, 1);

        // Folding runs in the opposite order: the width drops at once, the height shrinks to 0,
        // and the header is hidden after that. Hiding it first would cut the animation off.
        header->setCompacted(true);
        QCOMPARE(header->width(), 40);
        QTRY_COMPARE(header->height(), 0);
        QTRY_VERIFY(header->isHidden());
    }

    void headerTextColour_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("pen");
        QTest::newRow("light") << Theme::Light << QColor(96, 96, 96);
        QTest::newRow("dark") << Theme::Dark << QColor(160, 160, 160);
    }

    void headerTextColour()
    {
        QFETCH(Theme, theme);
        QFETCH(QColor, pen);
        ThemeManager::instance()->setTheme(theme);
        QWidget container;
        container.resize(300, 60);
        // U+2588 is the full block: its glyph fills the cell, so the text has inner pixels in the
        // plain pen colour instead of thin, blended strokes.
        auto *header = new NavigationItemHeader(QStringLiteral("\u2588\u2588\u2588\u2588"), &container);
        header->setCompacted(false);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        // The pixel row y = 15 read below is the middle of the header only when it has reached its
        // full 30 pixels.
        QTRY_COMPARE(header->height(), 30);
        // The darkest (light theme) or brightest (dark theme) pixel of the text is the pen.
        const QImage image = test::renderPainted(header);
        // A default QColor is invalid and stays so until one opaque pixel between x = 16 and 59
        // equals the pen exactly. Blended edge pixels are skipped, so one solid pixel is enough to
        // pass.
        QColor extreme;
        for (int x = 16; x < 60; ++x) {
            const QColor c = image.pixelColor(x, 15);
            if (c.alpha() == 255 && c == pen)
                extreme = c;
        }
        QVERIFY2(extreme.isValid(), qPrintable(test::colorText(image.pixelColor(20, 15))));
    }

    void avatarEntry()
    {
        NavigationAvatarWidget entry(QStringLiteral("ada"));
        QVERIFY(entry.isSelectable());
        QCOMPARE(entry.avatar()->radius(), 12);
        // Radius 12 gives a 24 pixel circle, centred in the compact entry: 8 + 24 + 8 = 40 across
        // and 6 + 24 + 6 = 36 down.
        QCOMPARE(entry.avatar()->pos(), QPoint(8, 6));
        QCOMPARE(entry.avatar()->text(), QStringLiteral("ada"));
        entry.setExpandWidth(250);
        entry.setCompacted(false);
        QCOMPARE(entry.size(), QSize(250, 36));
        // A path that cannot be loaded is reported by the return value.
        QVERIFY(!entry.setAvatar(QStringLiteral("/nonexistent/none.png")));
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The 10 x 10 image replaces the picture but not the radius, which stays at 12 whatever
        // the size of the source.
        entry.setAvatar(image);
        QCOMPARE(entry.avatar()->image().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(entry.avatar()->radius(), 12);
    }

    void userCardFontSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        // Sizes below 1 are raised to 1, as QFont accepts only sizes above zero; 18 passes
        // unchanged.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("positive") << 18 << 18;
    }

    void userCardFontSizes()
    {
        QFETCH(int, size);
        QFETCH(int, expected);
        NavigationUserCard card;
        card.setTitleFontSize(size);
        card.setSubtitleFontSize(size);
        QCOMPARE(card.titleFontSize(), expected);
        QCOMPARE(card.subtitleFontSize(), expected);
    }

    void userCardAnimatesOnce()
    {
        // Before the card: its destructor stops the animation, whose state change still counts.
        int runs = 0;
        NavigationUserCard card;
        card.setTitle(QStringLiteral("Operator"));
        QCOMPARE(card.name(), QStringLiteral("Operator"));
        card.setExpandWidth(280);
        // The comparison adds 1 for a change to Running and 0 for any other, so the sum counts
        // starts and not stops.
        connect(card.animationGroup(), &QAbstractAnimation::stateChanged, &card,
                [&runs](QAbstractAnimation::State state) { runs += state == QAbstractAnimation::Running; });
        card.setCompacted(false);
        // The second call asks for the state the card is already in and must not restart the
        // animation, so one start is counted.
        card.setCompacted(false);
        QCOMPARE(runs, 1);
        // The card takes its final size at once; the avatar radius, from 12 to 32, and the text
        // opacity follow with the animation.
        QCOMPARE(card.size(), QSize(280, 80));
        QTRY_COMPARE(card.avatar()->radius(), 32);
        QTRY_COMPARE(card.textOpacity(), 1.0);
        // With radius 32 the avatar is 64 pixels high and centred in the card: 8 + 64 + 8 = 80.
        QCOMPARE(card.avatar()->pos(), QPoint(16, 8));

        card.setCompacted(true);
        QCOMPARE(card.size(), QSize(40, 36));
        QTRY_COMPARE(card.avatar()->radius(), 12);
        // Read after the radius is back at 12, because the avatar's place depends on how far the
        // animation has come.
        QCOMPARE(card.avatar()->pos(), QPoint(8, 6));
    }

    void userCardDurations()
    {
        NavigationUserCard card;
        auto *group = card.animationGroup();
        QCOMPARE(group->animationAt(0)->duration(), 250);
        QCOMPARE(group->animationAt(1)->duration(), 200);
        card.setAnimationDuration(333);
        QCOMPARE(group->animationAt(0)->duration(), 333);
        // The second animation gets four fifths of the duration, cut to whole milliseconds: 333 *
        // 0.8 = 266.4 gives 266, just as 250 gives the 200 above.
        QCOMPARE(group->animationAt(1)->duration(), 266);
    }

    void treeLayout()
    {
        NavigationTreeWidget parent(QIcon(), QStringLiteral("p"), true);
        NavigationTreeWidget *a = treeItem(QStringLiteral("a"));
        NavigationTreeWidget *b = treeItem(QStringLiteral("b"));
        NavigationTreeWidget *c = treeItem(QStringLiteral("c"));
        // Both -1 and an index past the end append, so the three calls give a, b, c in this order.
        parent.insertChild(-1, a);
        parent.insertChild(99, b);
        parent.insertChild(-1, c);
        parent.insertChild(0, a); // already there: nothing
        parent.insertChild(0, nullptr);
        QCOMPARE(parent.childItems(), (QList<NavigationTreeWidget *>{a, b, c}));
        // Children of a folded item take no room: the height is that of the row alone.
        QCOMPARE(parent.height(), 36);
        QVERIFY(a->isHidden());

        parent.setExpanded(true);
        // Each child adds a gap of 4 and its own 36 pixels: 36 + 3 * 40 = 156. The first child
        // therefore starts at 36 + 4 = 40 and the others follow 40 apart.
        QCOMPARE(parent.height(), 156);
        QCOMPARE(a->y(), 40);
        QCOMPARE(b->y(), 80);
        QCOMPARE(c->y(), 120);
        QVERIFY(!a->isHidden());
        // The chevron still turns although the children are placed at once.
        QCOMPARE(parent.arrowAnimation()->state(), QAbstractAnimation::Running);
        QTRY_COMPARE(parent.arrowAngle(), 180.0);
        // Setting the same state again must not start another turn of the chevron.
        parent.setExpanded(true);
        QCOMPARE(parent.arrowAnimation()->state(), QAbstractAnimation::Stopped);

        NavigationTreeWidget *d = treeItem(QStringLiteral("d"));
        // Inserting into an open item lays the children out again at once: d takes y = 40 and
        // pushes a to 80.
        parent.insertChild(0, d);
        QCOMPARE(a->y(), 80);
        QCOMPARE(d->y(), 40);

        parent.removeChild(d);
        QVERIFY(d->parentWidget() == nullptr);
        QVERIFY(d->treeParent() == nullptr);
        QCOMPARE(a->y(), 40);
        // removeChild() left d without a parent, so the test has to delete it; the others go with
        // their parent.
        delete d;
    }

    void nestedIndentationAndAncestors()
    {
        NavigationTreeWidget root(QIcon(), QStringLiteral("root"), true);
        NavigationTreeWidget *middle = treeItem(QStringLiteral("middle"));
        NavigationTreeWidget *after = treeItem(QStringLiteral("after"));
        NavigationTreeWidget *leaf = treeItem(QStringLiteral("leaf"));
        root.insertChild(-1, middle);
        root.insertChild(-1, after);
        middle->insertChild(-1, leaf);
        // Each level indents by 28, so the leaf, two levels down, starts at 56, and its marker
        // moves by the same amount.
        QCOMPARE(leaf->itemMargins().first, 56);
        QCOMPARE(leaf->indicatorRect(), QRectF(56, 10, 3, 16));
        QCOMPARE(middle->itemMargins(), qMakePair(28, 20));

        root.setExpanded(true);
        QCOMPARE(after->y(), 80);
        middle->setExpanded(true);
        // The branch below the nested item moves down with it.
        QCOMPARE(middle->height(), 76);
        // The open middle item is 36 + 40 = 76 high, so the next one starts at 40 + 76 + 4 = 120
        // and the root grows to 36 + 80 + 40 = 156.
        QCOMPARE(after->y(), 120);
        QCOMPARE(root.height(), 156);
        // The second argument asks for an animated fold, so the new heights have to be awaited.
        // The root ends at 36 + 2 * 40 = 116.
        middle->setExpanded(false, true);
        QTRY_COMPARE(middle->height(), 36);
        QTRY_COMPARE(after->y(), 80);
        QCOMPARE(root.height(), 116);
    }

    void compactionReachesChildren()
    {
        NavigationTreeWidget parent(QIcon(), QStringLiteral("p"), true);
        NavigationTreeWidget *child = treeItem(QStringLiteral("c"));
        parent.insertChild(-1, child);
        parent.setExpandWidth(250);
        child->setExpandWidth(250);
        parent.setCompacted(false);
        QVERIFY(!child->isCompacted());
        // The child is as wide as its parent: indentation is a margin inside the row and does not
        // narrow the widget.
        QCOMPARE(child->width(), 250);
        parent.setCompacted(true);
        QVERIFY(child->isCompacted());
        QCOMPARE(parent.width(), 40);
    }

    // Sends releases with no press before them, so each outcome depends just on the button, the
    // position and the state of the item.
    void treeReleases()
    {
        QWidget window;
        auto *parent = new NavigationTreeWidget(QIcon(), QStringLiteral("p"), true, &window);
        parent->insertChild(-1, treeItem(QStringLiteral("c")));
        parent->setExpandWidth(250);
        parent->setCompacted(false);
        parent->setExpanded(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(parent, &NavigationWidget::clicked);

        // Below the row: inside the children's area, ignored by the parent.
        QTest::mouseRelease(parent, Qt::LeftButton, {}, QPoint(100, 50));
        // y = 50 is past the 36 pixel row, where the open child lies. QTest sends the event
        // straight to the given widget, so the parent does receive it and has to turn it down.
        QVERIFY(parent->isExpanded());
        QCOMPARE(clicks.count(), 0);
        // Another button: ignored.
        QTest::mouseRelease(parent, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(clicks.count(), 0);
        // The chevron folds without a click.
        QTest::mouseRelease(parent, Qt::LeftButton, {}, QPoint(250 - 20, 18));
        // The chevron sits near the right edge of the expanded row, here hit at x = 230.
        QVERIFY(!parent->isExpanded());
        QCOMPARE(clicks.count(), 0);
        // The row: a selectable item that is not selected opens, and clicks.
        QTest::mouseRelease(parent, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(parent->isExpanded());
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toBool(), true);
        // Selected: the row toggles.
        parent->setSelected(true);
        QTest::mouseRelease(parent, Qt::LeftButton, {}, QPoint(10, 10));
        // The item was open before this release, so a selected item closes where an unselected one
        // would have stayed open.
        QVERIFY(!parent->isExpanded());
        QCOMPARE(clicks.count(), 2);
        // Compacted: the chevron area only clicks.
        parent->setCompacted(true);
        QTest::mouseRelease(parent, Qt::LeftButton, {}, QPoint(40 - 20, 18));
        // The item was already folded, so a chevron or row that still toggled would have opened
        // it.
        QVERIFY(!parent->isExpanded());
        QCOMPARE(clicks.count(), 3);
    }

    void hiddenSelectionMarksTheParent_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void hiddenSelectionMarksTheParent()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        QWidget window;
        auto *parent = new NavigationTreeWidget(QIcon(), QStringLiteral("p"), true, &window);
        auto *child = treeItem(QStringLiteral("c"));
        parent->insertChild(-1, child);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        child->setSelected(true);
        QVERIFY(parent->canDrawIndicator());
        // The point (1, 18) lies within the marker, which covers x 0 to 3 and y 10 to 26.
        QVERIFY(test::sameColor(test::pixelAt(parent, QPoint(1, 18)), themeColor()));
        parent->setExpanded(true);
        // Once the child is in view the parent gives up the mark, so one selection is not shown
        // twice.
        QVERIFY(!parent->canDrawIndicator());
        QVERIFY(!test::sameColor(test::pixelAt(parent, QPoint(1, 18)), themeColor(), 30));
    }

    void fuzzyArrowAngleDoesNotRepaint()
    {
        NavigationTreeWidget item(QIcon(), QStringLiteral("p"), true);
        // Starts from a value other than zero, because a relative comparison such as qFuzzyCompare
        // does not work against 0.
        item.setArrowAngle(90.0);
        item.show();
        QVERIFY(QTest::qWaitForWindowExposed(&item));
        // Lets the paint events caused by showing the window pass before counting starts.
        QTest::qWait(100);
        int paints = 0;
        struct PaintCounter : QObject {
            int *count;
            explicit PaintCounter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                *count += event->type() == QEvent::Paint;
                // Returning false lets the event go on to the item, which keeps painting as usual.
                return false;
            }
        } counter(&paints);
        item.installEventFilter(&counter);
        // The new angle differs by one part in 10^14, far below the 10^-12 at which qFuzzyCompare
        // tells doubles apart.
        item.setArrowAngle(90.0 * (1 + 1e-14));
        // A repaint is requested through the event queue, so the queue has to be worked off before
        // a count of 0 means anything.
        QCoreApplication::processEvents();
        QCOMPARE(paints, 0);
        // The counter-check: a real change does reach the filter, so the 0 before it was not due
        // to a filter that sees nothing.
        item.setArrowAngle(91.0);
        QTRY_VERIFY(paints > 0);
    }
};

TMSL_TEST_MAIN(TstNavigationEntries)

#include "tst_navigation_entries.moc"
