/*
 * Exercises the segmented relatives of the pivot: the toggle tool widget, the tool widget, the
 * text widget and a lone tool item. The toggle tests follow a key through insertion, selection,
 * clicks and removal, watching the signals and the rectangle that slides behind the current item.
 * The other tests check which item class addItem() creates and read painted pixels, since the
 * accent bar and the disabled look appear only in the picture. Painting and sliding are checked
 * inside an exposed window, while insertion and removal work on widgets that are never shown.
 */
#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/icon.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

// A 16 px square icon of one colour, so the painted opacity can be read off a pixel.
QIcon solidIcon(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

class TstSegmentedWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row.
    void init() { test::resetKit(); }

    void toggleInsertion()
    {
        SegmentedToggleToolWidget widget;
        QVERIFY(widget.addItem(QStringLiteral("a"), QIcon()));
        // With "a" already there, -5 is clamped to the front and 99 to the end, so the order
        // becomes first, a, last.
        QVERIFY(widget.insertItem(-5, QStringLiteral("first"), QIcon()));
        QVERIFY(widget.insertItem(99, QStringLiteral("last"), QIcon()));
        // A refused item comes back as a null pointer, and the key list checked next must not have
        // grown.
        QVERIFY(!widget.addItem(QStringLiteral("a"), QIcon()));
        QVERIFY(!widget.addItem(QString(), QIcon()));
        QCOMPARE(widget.routeKeys(),
                 (QStringList{QStringLiteral("first"), QStringLiteral("a"), QStringLiteral("last")}));
        for (const QString &key : widget.routeKeys()) {
            // No tool tip was given, so the key itself serves as the text.
            QCOMPARE(widget.item(key)->toolTip(), key);
            QCOMPARE(widget.item(key)->size(), QSize(50, 32));
            QCOMPARE(widget.item(key)->property("lqw").toString(), QStringLiteral("SegmentedToolItem"));
        }
        QVERIFY(widget.currentItem().isEmpty());
    }

    void toggleSelectionSlides()
    {
        QWidget window;
        window.resize(300, 60);
        auto *widget = new SegmentedToggleToolWidget(&window);
        widget->addItem(QStringLiteral("a"), QIcon());
        widget->addItem(QStringLiteral("b"), QIcon());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A null rectangle stands for no selection; it is also what remains after the last item is
        // removed.
        QVERIFY(widget->selectionGeometry().isNull());
        widget->setCurrentItem(QStringLiteral("a"));
        // The first selection has no place to slide from, so the rectangle jumps onto the item and
        // the animation stays stopped.
        QCOMPARE(widget->selectionGeometry(), widget->item(QStringLiteral("a"))->geometry());
        QCOMPARE(widget->animation()->state(), QAbstractAnimation::Stopped);
        widget->setCurrentItem(QStringLiteral("b"));
        QCOMPARE(widget->animation()->state(), QAbstractAnimation::Running);
        QCOMPARE(widget->animation()->duration(), 187);
        // The slide needs the event loop, so this polls until the rectangle has arrived instead of
        // comparing at once.
        QTRY_COMPARE(widget->selectionGeometry(), widget->item(QStringLiteral("b"))->geometry());
    }

    void toggleClicks()
    {
        QWidget window;
        window.resize(300, 60);
        auto *widget = new SegmentedToggleToolWidget(&window);
        widget->addItem(QStringLiteral("a"), QIcon());
        widget->addItem(QStringLiteral("b"), QIcon());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both signals go into one recorder so that their order can be checked, the change before
        // the click.
        test::SignalRecorder recorder;
        recorder.record(widget, &SegmentedToggleToolWidget::currentItemChanged);
        recorder.record(widget, &SegmentedToggleToolWidget::itemClicked);
        QTest::mouseClick(widget->item(QStringLiteral("b")), Qt::LeftButton);
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("currentItemChanged"), QStringLiteral("itemClicked")}));
        recorder.clear();
        // The second click finds "b" already current, so only the click is reported and the item
        // must stay checked instead of toggling off.
        QTest::mouseClick(widget->item(QStringLiteral("b")), Qt::LeftButton);
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("itemClicked")});
        QVERIFY(widget->item(QStringLiteral("b"))->isChecked());
        QVERIFY(widget->item(QStringLiteral("b"))->property("isSelected").toBool());
        recorder.clear();
        widget->setCurrentItem(QStringLiteral("unknown"));
        QVERIFY(recorder.emissions().isEmpty());
        // An unknown key leaves the earlier selection in place; it does not clear it.
        QCOMPARE(widget->currentItem(), QStringLiteral("b"));
    }

    void toggleRemoval()
    {
        SegmentedToggleToolWidget widget;
        for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            widget.addItem(key, QIcon());
        widget.setCurrentItem(QStringLiteral("b"));
        QSignalSpy spy(&widget, &SegmentedToggleToolWidget::currentItemChanged);
        // Removing "b" from a, b, c selects "a", the item before it. The text pivot picks the
        // following item in the same case, so the two rules must not be merged.
        widget.removeItem(QStringLiteral("b"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        // "c" is not current, so its removal is silent and the count stays at 1.
        widget.removeItem(QStringLiteral("c"));
        QCOMPARE(spy.count(), 1);
        // "a" is the last one left: the change is announced with an empty key and the rectangle
        // becomes null.
        widget.removeItem(QStringLiteral("a"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QString());
        QVERIFY(widget.selectionGeometry().isNull());
        QVERIFY(widget.currentItem().isEmpty());
    }

    void toolWidgetAppendsAfterRemovals()
    {
        SegmentedToolWidget widget;
        QCOMPARE(widget.property("lqw").toString(), QStringLiteral("SegmentedToolWidget"));
        widget.addItem(QStringLiteral("a"), QIcon());
        widget.addItem(QStringLiteral("b"), QIcon());
        widget.removeItem(QStringLiteral("a"));
        // Carries out any pending deleteLater() now, since the test does not return to an event
        // loop before it adds the next item.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PivotItem *c = widget.addItem(QStringLiteral("c"), icon(LumoraIcon::Add));
        // addItem() returns the base type, so the cast is what shows that this widget makes tool
        // items.
        QVERIFY(qobject_cast<SegmentedToolItem *>(c));
        QCOMPARE(c->size(), QSize(38, 33));
        QVERIFY(c->property("hasIcon").toBool());
        // The new item lands after "b", so the append position must fit the items that remain, not
        // the number ever added.
        QCOMPARE(widget.routeKeys(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    }

    void segmentedPaintsPillAndBar_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }

    void segmentedPaintsPillAndBar()
    {
        QFETCH(Theme, theme);
        ThemeManager::instance()->setTheme(theme);
        QWidget window;
        window.resize(400, 60);
        auto *widget = new SegmentedWidget(&window);
        QCOMPARE(widget->property("lqw").toString(), QStringLiteral("SegmentedWidget"));
        SegmentedItem *a = qobject_cast<SegmentedItem *>(widget->addItem(QStringLiteral("a"), QStringLiteral("Alpha")));
        QVERIFY(a);
        // Segments use 14 px text, where a plain pivot item has 18 px.
        QCOMPARE(a->font().pixelSize(), 14);
        widget->addItem(QStringLiteral("b"), QStringLiteral("Beta"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No current segment: no accent anywhere on the bottom line.
        const int barY = widget->height() - 2;
        // Rendered once and then read pixel by pixel, so the whole line comes from the same
        // picture.
        const QImage idle = test::renderWidget(widget);
        for (int x = 0; x < widget->width(); ++x)
            QVERIFY(!test::sameColor(idle.pixelColor(x, barY), themeColor(), 10));

        widget->setCurrentItem(QStringLiteral("a"));
        QWidget *b = widget->item(QStringLiteral("b"));
        QVERIFY(test::sameColor(test::pixelAt(widget, QPoint(a->x() + a->width() / 2, barY)), themeColor()));
        widget->setCurrentItem(QStringLiteral("b"));
        widget->animation()->setCurrentTime(100);
        // Works back from the bar to the left edge of the moving segment. The bar is 16 px wide
        // and centred: for a segment 80 px wide and a bar starting at 132, x is 132 - 32 = 100.
        const int x = widget->indicatorGeometry().left() - (b->width() - 16) / 2;
        // Strictly between the two items, which shows that the slide is under way at 100 ms.
        QVERIFY(x > a->x() && x < b->x());
        // The middle of the moving segment, 100 + 40 = 140 in that example, lies inside the bar
        // from 132 to 147.
        QVERIFY(test::sameColor(test::pixelAt(widget, QPoint(x + b->width() / 2, barY)), themeColor()));
    }

    void disabledToolItemIsFaint()
    {
        QWidget window;
        window.resize(100, 60);
        // The item stands alone in a plain window, so no segmented widget paints behind it.
        auto *item = new SegmentedToolItem(solidIcon(QColor(0, 0, 255)), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The middle of a 38 × 33 item, which falls inside the 16 px icon.
        const QColor enabled = test::pixelAt(item, QPoint(19, 16));
        item->setEnabled(false);
        // The icon has no red of its own, so red here comes from what lies behind: a background of
        // 240 gives about 0.57 × 240 = 137.
        const QColor disabled = test::pixelAt(item, QPoint(19, 16));
        QVERIFY2(enabled.blue() > 240 && enabled.red() < 15, qPrintable(test::colorText(enabled)));
        // The blue square blended at 0.43 over the window's background.
        QVERIFY2(disabled.red() > 100 && disabled != enabled, qPrintable(test::colorText(disabled)));
    }
};

TMSL_TEST_MAIN(TstSegmentedWidget)

#include "tst_segmented_widget.moc"
