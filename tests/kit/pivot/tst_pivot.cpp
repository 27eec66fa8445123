/*
 * Builds small pivots and checks what a caller can observe: key order, selection and its signals,
 * and the rectangle of the underline. The keys tie it together: adding registers one, while
 * setCurrentItem(), a click or removeItem() can move the selection, and the signals carry the key.
 * The geometry tests compare indicatorGeometry(), where the underline is now, with
 * computeIndicatorGeometry(), where it belongs. Slides are moved to a chosen moment with
 * setCurrentTime() and then run out in the event loop, so a window must be exposed before they are
 * checked.
 */
#include "kit/color.h"
#include "kit/pivot/pivot.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace LumoraQt;

namespace {

// Takes the first argument of each emission, in order, so comparing the list checks both the keys
// and how many signals came. The spied signal must have an argument, since at(0) does not check.
QStringList spiedKeys(const QSignalSpy &spy)
{
    QStringList keys;
    for (const QList<QVariant> &arguments : spy)
        keys.append(arguments.at(0).toString());
    return keys;
}

} // namespace

class TstPivot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows start
    // from the same kit state.
    void init() { test::resetKit(); }

    void insertionRules()
    {
        Pivot pivot;
        QVERIFY(pivot.addItem(QStringLiteral("a"), QStringLiteral("A")));
        QVERIFY(!pivot.addItem(QStringLiteral("a"), QStringLiteral("again")));
        QVERIFY(!pivot.addItem(QString(), QStringLiteral("empty")));
        // An index out of range is clamped instead of refused: with only "a" present, -1 puts "z"
        // in front and 99 puts "y" at the end, which gives z, a, y.
        QVERIFY(pivot.insertItem(-1, QStringLiteral("z"), QStringLiteral("Z")));
        QVERIFY(pivot.insertItem(99, QStringLiteral("y"), QStringLiteral("Y")));
        QCOMPARE(pivot.routeKeys(), (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("y")}));
        // Adding items selects none of them; the selection stays empty until it is set.
        QVERIFY(pivot.currentItem().isEmpty());
        PivotItem *item = pivot.item(QStringLiteral("a"));
        QCOMPARE(item->font().pixelSize(), 18);
        QCOMPARE(item->property("lqw").toString(), QStringLiteral("PivotItem"));
        QCOMPARE(item->property("isSelected").toBool(), false);
    }

    void selectionSignals()
    {
        Pivot pivot;
        pivot.addItem(QStringLiteral("a"), QStringLiteral("A"));
        pivot.addItem(QStringLiteral("b"), QStringLiteral("B"));
        pivot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pivot));
        // One recorder listens to both signals because their relative order matters; two separate
        // spies could not show which came first.
        test::SignalRecorder recorder;
        recorder.record(&pivot, &Pivot::currentItemChanged);
        recorder.record(&pivot, &Pivot::itemClicked);
        pivot.setCurrentItem(QStringLiteral("nobody"));
        QVERIFY(recorder.emissions().isEmpty());
        pivot.setCurrentItem(QStringLiteral("a"));
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("currentItemChanged")});
        QVERIFY(pivot.item(QStringLiteral("a"))->property("isSelected").toBool());
        // Selecting the current key again is silent, so the count stays at the one emission from
        // before.
        pivot.setCurrentItem(QStringLiteral("a"));
        QCOMPARE(recorder.emissions().size(), 1);

        recorder.clear();
        // A click on the current item still reports the click, but no change.
        QTest::mouseClick(pivot.item(QStringLiteral("a")), Qt::LeftButton);
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("itemClicked")});
        recorder.clear();
        // The change is announced before the click, so a slot on itemClicked runs after listeners
        // have heard of the new key.
        QTest::mouseClick(pivot.item(QStringLiteral("b")), Qt::LeftButton);
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("currentItemChanged"), QStringLiteral("itemClicked")}));
        QVERIFY(pivot.item(QStringLiteral("b"))->isChecked());
        QVERIFY(!pivot.item(QStringLiteral("a"))->isChecked());
    }

    void removal_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("emitted");
        // Removing "b" from a, b, c leaves "c" at its old index 1, and "c" takes over.
        QTest::newRow("current in the middle: the next") << "b" << "b" << QStringList{QStringLiteral("c")};
        // Nothing follows "c" at index 2, so the selection falls back to "b".
        QTest::newRow("current last: the new last") << "c" << "c" << QStringList{QStringLiteral("b")};
        QTest::newRow("not current: nothing") << "a" << "c" << QStringList();
        QTest::newRow("unknown: nothing") << "a" << "x" << QStringList();
    }

    void removal()
    {
        QFETCH(QString, current);
        QFETCH(QString, removed);
        QFETCH(QStringList, emitted);
        Pivot pivot;
        for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            pivot.addItem(key, key.toUpper());
        pivot.setCurrentItem(current);
        // The spy is attached after the selection is set, so it holds only what the removal emits.
        QSignalSpy spy(&pivot, &Pivot::currentItemChanged);
        pivot.removeItem(removed);
        QCOMPARE(spiedKeys(spy), emitted);
        // Rows without an emission have no last key to compare with, and last() on an empty list
        // is not allowed.
        if (!emitted.isEmpty())
            QCOMPARE(pivot.currentItem(), emitted.last());
    }

    void removingTheOnlyItem()
    {
        Pivot pivot;
        pivot.addItem(QStringLiteral("a"), QStringLiteral("A"));
        pivot.setCurrentItem(QStringLiteral("a"));
        QSignalSpy spy(&pivot, &Pivot::currentItemChanged);
        pivot.removeItem(QStringLiteral("a"));
        // The expected list holds one empty key, which is not the same as an empty list: losing
        // the last item must be announced once.
        QCOMPARE(spiedKeys(spy), QStringList{QString()});
        QVERIFY(pivot.currentItem().isEmpty());
        QVERIFY(pivot.routeKeys().isEmpty());
    }

    void underlineGeometry()
    {
        Pivot pivot;
        pivot.resize(400, 40);
        PivotItem *item = pivot.addItem(QStringLiteral("a"), QStringLiteral("A"));
        pivot.setCurrentItem(QStringLiteral("a"));
        // The item is moved after it was selected, so the next check shows that the target is
        // computed from the item's present geometry.
        item->setGeometry(100, 0, 60, 40);
        // The 16 px bar is centred under the item: 100 + (60 - 16) / 2 = 122. It sits on the
        // bottom edge: 40 - 3 = 37.
        QCOMPARE(pivot.computeIndicatorGeometry(), QRect(122, 37, 16, 3));
        // The first selection while hidden places the underline without animation.
        QCOMPARE(pivot.animation()->state(), QAbstractAnimation::Stopped);
    }

    void slideAndResize()
    {
        QWidget window;
        window.resize(600, 60);
        auto *pivot = new Pivot(&window);
        pivot->addItem(QStringLiteral("a"), QStringLiteral("A"));
        pivot->addItem(QStringLiteral("b"), QStringLiteral("B"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        pivot->setCurrentItem(QStringLiteral("a"));
        // The first selection places the underline at once, so this is already its resting place
        // under "a".
        const QRect first = pivot->indicatorGeometry();
        QVERIFY(first.isValid());
        pivot->setCurrentItem(QStringLiteral("b"));
        QCOMPARE(pivot->animation()->state(), QAbstractAnimation::Running);
        // Taken before the resize below, because this is the rectangle the running slide aims at.
        const QRect end = pivot->computeIndicatorGeometry();
        pivot->animation()->setCurrentTime(200);
        // At ms 200 the underline spans both items.
        QCOMPARE(pivot->indicatorGeometry().left(), first.left());
        QCOMPARE(pivot->indicatorGeometry().right(), end.right());
        // A resize mid-slide is stored, but the slide still ends where it was aimed.
        pivot->resize(pivot->width() + 50, pivot->height() + 10);
        QTRY_COMPARE(pivot->animation()->state(), QAbstractAnimation::Stopped);
        // Compared with the stored target; a fresh computeIndicatorGeometry() would read the
        // layout after the resize.
        QCOMPARE(pivot->indicatorGeometry(), end);
    }

    void underlinePixel_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void underlinePixel()
    {
        QFETCH(Theme, theme);
        // The theme is set before the pivot exists, and themeColor() is read after it, so the
        // painted and expected colours belong to the same theme.
        ThemeManager::instance()->setTheme(theme);
        QWidget window;
        window.resize(300, 60);
        auto *pivot = new Pivot(&window);
        pivot->addItem(QStringLiteral("a"), QStringLiteral("A"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        pivot->setCurrentItem(QStringLiteral("a"));
        const QRect bar = pivot->indicatorGeometry();
        QVERIFY(test::sameColor(test::pixelAt(pivot, bar.center()), themeColor()));
    }

    void pointToPointKeepsTheSize()
    {
        QWidget window;
        window.resize(600, 60);
        auto *pivot = new Pivot(&window);
        pivot->usePointToPointAnimation();
        QCOMPARE(pivot->animation()->duration(), 187);
        pivot->addItem(QStringLiteral("a"), QStringLiteral("A"));
        // The long label makes "b" much wider than "a", so a bar that followed the item's width
        // would show in the size check.
        pivot->addItem(QStringLiteral("b"), QStringLiteral("Bbbbbbbbbbbb"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        pivot->setCurrentItem(QStringLiteral("a"));
        pivot->setCurrentItem(QStringLiteral("b"));
        // 90 of 187 ms is about half-way, where the default slide would be stretched between the
        // items.
        pivot->animation()->setCurrentTime(90);
        QCOMPARE(pivot->indicatorGeometry().size(), QSize(16, 3));
        QTRY_COMPARE(pivot->indicatorGeometry(), pivot->computeIndicatorGeometry());
    }
};

TMSL_TEST_MAIN(TstPivot)

#include "tst_pivot.moc"
