/*
 * Covers the kit's scroll bar and its smooth variant: handle geometry, range rules, presses and
 * drags, mirroring of a native bar, colours, hover behaviour and scroll animation. Mouse, enter
 * and leave events are built by hand and sent straight to the bar, so no real pointer takes part.
 * Many bars sit on a parent that is never shown, and their state is read from properties and child
 * widgets. Delays and fades run in real time, so those tests poll with QTRY or wait a fixed while
 * to prove that nothing happens.
 */
#include "kit/scroll/scroll_bar.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using tmsl::test::pressLeft;

namespace {

// Opens the geometry the bar computes for itself.
class ProbeBar : public ScrollBar {
public:
    using ScrollBar::ScrollBar;
    using ScrollBar::grooveLength;
    using ScrollBar::handleLength;
    using ScrollBar::handleRect;
};

// A move during a drag carries no button of its own but reports the left one as held. The event is
// delivered before the function returns, so callers can check the bar at once.
void moveTo(QWidget *widget, const QPoint &point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// A scroll area with content taller and wider than itself.
std::unique_ptr<QScrollArea> scrollingArea()
{
    auto area = std::make_unique<QScrollArea>();
    auto *content = new QWidget;
    // Larger than the 200 x 150 area in both directions, so both native bars get a range.
    content->setFixedSize(600, 1000);
    area->setWidget(content);
    area->resize(200, 150);
    // Set before show(), it lets the area be shown and laid out without a window appearing on the
    // desktop.
    area->setAttribute(Qt::WA_DontShowOnScreen);
    area->show();
    QCoreApplication::processEvents();
    return area;
}

} // namespace

class TstScrollBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void geometryOfGrooveAndHandle()
    {
        QWidget parent;
        ProbeBar bar(Qt::Vertical, &parent);
        bar.resize(12, 100);
        bar.setRange(0, 1000);
        bar.setPageStep(50);
        // 100 minus 14 pixels at each end, where the arrow buttons sit, leaves 72.
        QCOMPARE(bar.grooveLength(), 72);
        // 72 x 50 / 1050 = 3 rises to the minimum.
        QCOMPARE(bar.handleLength(), 30);
        // The handle is 3 thick and keeps 3 from the right edge, so x is 6; it starts below the
        // upper 14 pixels.
        QCOMPARE(bar.handle()->geometry(), QRect(12 - 3 - 3, 14, 3, 30));
        bar.setValue(1000);
        // At the maximum the handle ends on the groove's last pixel. QRect::bottom() is y + height
        // - 1, hence 14 + 72 - 1 = 85.
        QCOMPARE(bar.handle()->geometry().bottom(), 14 + 72 - 1);
    }

    void rangeRules()
    {
        ScrollBar bar;
        bar.setRange(0, 200);
        bar.setValue(150);
        // The spies are created after the setup, so their counts start at zero for the calls under
        // test.
        QSignalSpy ranges(&bar, &ScrollBar::rangeChanged);
        QSignalSpy values(&bar, &ScrollBar::valueChanged);
        // A range whose minimum exceeds its maximum is ignored as a whole: nothing changes and no
        // signal is sent.
        bar.setRange(10, 5);
        QCOMPARE(ranges.count(), 0);
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), 200);
        // The value 150 no longer fits and is pulled down to 100. That correction is silent:
        // rangeChanged fires once, valueChanged not at all.
        bar.setRange(0, 100);
        QCOMPARE(bar.value(), 100);
        QCOMPARE(ranges.count(), 1);
        QCOMPARE(ranges.at(0), (QVariantList{0, 100}));
        QCOMPARE(values.count(), 0);
        // Setting the same range again sends no second signal.
        bar.setRange(0, 100);
        QCOMPARE(ranges.count(), 1);
        // Both steps have a floor of 1, so zero and negative steps cannot freeze or reverse the
        // bar.
        bar.setPageStep(-4);
        QCOMPARE(bar.pageStep(), 1);
        bar.setSingleStep(0);
        QCOMPARE(bar.singleStep(), 1);
    }

    void pressesStepByPageOrJump()
    {
        QWidget parent;
        ProbeBar bar(Qt::Vertical, &parent);
        bar.resize(12, 300);
        bar.setRange(0, 1000);
        bar.setPageStep(50);
        bar.setValue(30);
        // y = 5 lies in the upper 14 pixels, which step back by one page: 30 - 50 is clamped to 0.
        pressLeft(&bar, QPoint(6, 5));
        QCOMPARE(bar.value(), 0);
        QVERIFY(bar.isSliderDown());
        // No release event is sent in this test, so the pressed state is cleared by hand before
        // the next press.
        bar.setSliderDown(false);

        // The last 14 pixels step forward by one page, from 0 to 50.
        pressLeft(&bar, QPoint(6, 300 - 5));
        QCOMPARE(bar.value(), 50);
        bar.setSliderDown(false);

        // Below the handle: the handle's bottom edge lands under the pointer.
        bar.setValue(0);
        // The groove is 272 long and the handle 30, so the handle's top should land at 170. The
        // position comes from a whole-number value, hence the tolerance of one pixel.
        pressLeft(&bar, QPoint(6, 200));
        const QRect handle = bar.handleRect();
        QVERIFY2(qAbs(handle.y() + handle.height() - 200) <= 1, qPrintable(QString::number(handle.bottom())));
        bar.setSliderDown(false);

        // Above it: the top edge does.
        pressLeft(&bar, QPoint(6, 60));
        QVERIFY(qAbs(bar.handleRect().y() - 60) <= 1);
    }

    void dragIsRelative()
    {
        QWidget parent;
        ScrollBar bar(Qt::Vertical, &parent);
        bar.resize(12, 300);
        bar.setRange(0, 1000);
        QSignalSpy moved(&bar, &ScrollBar::sliderMoved);
        pressLeft(&bar, QPoint(8, 20));
        const int start = bar.value();
        // Only x changes, and a vertical bar ignores movement across its length: no signal, same
        // value.
        moveTo(&bar, QPoint(2, 20));
        QCOMPARE(moved.count(), 0);
        QCOMPARE(bar.value(), start);
        // Ten pixels further down counts as one move, measured from the earlier pointer position.
        moveTo(&bar, QPoint(2, 30));
        QCOMPARE(moved.count(), 1);
        QVERIFY(bar.value() > start);
    }

    void attachMirrorsTheNativeBarOnce()
    {
        auto area = scrollingArea();
        auto second = scrollingArea();
        // Attaching hands the bar to the area as its parent. The QPointer lets the last line see
        // that the area deleted it; the reference must not be used after that.
        QPointer<ScrollBar> owned = new ScrollBar(Qt::Horizontal);
        ScrollBar &bar = *owned;
        // Built horizontal on purpose of the check below: the orientation given on attaching
        // replaces it.
        bar.attachToScrollArea(area.get(), Qt::Vertical);
        QCOMPARE(bar.parentWidget(), area.get());
        QCOMPARE(bar.orientation(), Qt::Vertical);
        QScrollBar *native = area->verticalScrollBar();
        QCOMPARE(bar.maximum(), native->maximum());
        QCOMPARE(bar.pageStep(), native->pageStep());
        // One pixel is left free at the top, right and bottom: 187 + 12 = 199 of 200, and 150 - 2
        // = 148.
        QCOMPARE(bar.geometry(), QRect(200 - 13, 1, 12, 148));

        bar.setValue(120);
        QCOMPARE(native->value(), 120);
        native->setValue(300);
        QCOMPARE(bar.value(), 300);

        // A second attach is ignored. The bar keeps its parent, and the other area's value no
        // longer reaches it.
        bar.attachToScrollArea(second.get(), Qt::Vertical);
        QCOMPARE(bar.parentWidget(), area.get());
        second->verticalScrollBar()->setValue(10);
        QCOMPARE(bar.value(), 300);

        // A bigger area: one synchronisation after the burst of events.
        area->resize(300, 400);
        QTRY_COMPARE(bar.maximum(), native->maximum());
        QCOMPARE(bar.geometry(), QRect(300 - 13, 1, 12, 398));
        area.reset();
        QVERIFY(owned.isNull());
    }

    void destroyedPartnerLeavesAValueModel()
    {
        auto area = scrollingArea();
        QPointer<ScrollBar> bar = new ScrollBar(Qt::Vertical);
        bar->attachToScrollArea(area.get(), Qt::Vertical);
        // Takes the bar out of the area first, since destroying the area would otherwise delete it
        // as a child.
        bar->setParent(nullptr);
        area.reset();
        // With the native bar gone, range and value must still work on the bar's own numbers.
        bar->setRange(0, 10);
        bar->setValue(5);
        QCOMPARE(bar->value(), 5);
        delete bar.data();
    }

    void handleWidensWithTheGroove_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("thickness");
        QTest::newRow("collapsed") << 0.0 << 3;
        // The rows fit 3 + 3 x opacity, where 4.5 at the halfway point is rounded up to 5.
        QTest::newRow("half") << 0.5 << 5;
        QTest::newRow("expanded") << 1.0 << 6;
    }

    void handleWidensWithTheGroove()
    {
        QFETCH(double, opacity);
        QFETCH(int, thickness);
        QWidget parent;
        ScrollBar bar(Qt::Vertical, &parent);
        bar.resize(12, 200);
        bar.setRange(0, 100);
        bar.groove()->setOpacity(opacity);
        QCOMPARE(bar.handle()->width(), thickness);
        // The gap of 3 on the right stays fixed, so the handle grows to the left: at thickness 5,
        // x is 4.
        QCOMPARE(bar.handle()->x(), 12 - thickness - 3);
    }

    void colorsAsSheetText_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("white") << QColor(Qt::white) << QStringLiteral("rgba(255, 255, 255, 1.000)");
        // Alpha is written as a fraction with three decimals: 114 / 255 = 0.447.
        QTest::newRow("light handle") << QColor(0, 0, 0, 114) << QStringLiteral("rgba(0, 0, 0, 0.447)");
        // A fully transparent colour keeps its red, green and blue numbers in the text.
        QTest::newRow("transparent") << QColor(1, 2, 3, 0) << QStringLiteral("rgba(1, 2, 3, 0.000)");
    }

    void colorsAsSheetText()
    {
        QFETCH(QColor, color);
        QFETCH(QString, text);
        QCOMPARE(colorToRgba(color), text);
    }

    void customSheetCarriesTheColors()
    {
        ScrollBar bar;
        QCOMPARE(bar.property("lightArrowColor").toString(), QStringLiteral("rgba(0, 0, 0, 0.447)"));
        bar.setHandleColor(QColor(255, 0, 0), QColor(0, 255, 0));
        // The light theme's handle colour appears in the sheet, while the dark one is read back
        // through handleColor.
        QVERIFY(bar.styleSheet().contains(QStringLiteral("color: rgba(255, 0, 0, 1.000);")));
        QCOMPARE(bar.handleColor(Theme::Dark), QColor(0, 255, 0));
        bar.setArrowColor(QColor(1, 2, 3), QColor(4, 5, 6));
        QCOMPARE(bar.property("darkArrowColor").toString(), QStringLiteral("rgba(4, 5, 6, 1.000)"));
        // The arrow colours are also passed on to the arrow buttons, not just kept as properties.
        QCOMPARE(bar.upButton()->lightColor(), QColor(1, 2, 3));
    }

    void hoverExpandsAfterDelay()
    {
        QWidget parent;
        ScrollBar bar(Qt::Vertical, &parent);
        bar.resize(12, 200);
        bar.setRange(0, 100);
        enter(&bar);
        // Leaving after 80 ms is earlier than the expansion delay and must cancel it. The 300 ms
        // that follow would reveal a timer that still fires.
        QTest::qWait(80);
        leave(&bar);
        QTest::qWait(300);
        QCOMPARE(bar.property("expanded").toBool(), false);

        enter(&bar);
        QTRY_COMPARE(bar.property("expanded").toBool(), true);
        QTRY_COMPARE(bar.groove()->opacity(), 1.0);
        QCOMPARE(bar.handle()->width(), 6);
        leave(&bar);
        QTRY_COMPARE(bar.property("expanded").toBool(), false);
        // Long enough for a fade to show. In the default mode the bar collapses but stays fully
        // opaque.
        QTest::qWait(250);
        QCOMPARE(bar.paintOpacity(), 1.0);
        QCOMPARE(bar.handle()->opacity(), 1.0);
    }

    void onHoverModeFadesOut()
    {
        QWidget parent;
        ScrollBar bar(Qt::Vertical, &parent);
        bar.resize(12, 200);
        bar.setRange(0, 100);
        bar.setHandleDisplayMode(ScrollBarHandleDisplayMode::OnHover);
        QCOMPARE(bar.property("handleDisplayMode").toString(), QStringLiteral("OnHover"));
        // Switching to this mode fades the bar out on its own, without a leave event, as the
        // pointer is not over it.
        QTRY_COMPARE(bar.paintOpacity(), 0.0);
        enter(&bar);
        QTRY_COMPARE(bar.paintOpacity(), 1.0);
        QVERIFY(bar.property("expanded").toBool());
        leave(&bar);
        QTRY_COMPARE(bar.paintOpacity(), 0.0);
        QTRY_COMPARE(bar.handle()->opacity(), 0.0);
    }

    void emptyRangeHides()
    {
        QWidget parent;
        ScrollBar bar(Qt::Vertical, &parent);
        bar.setRange(0, 10);
        // isHidden() is used because the parent is never shown, so isVisible() would be false in
        // any case.
        QVERIFY(!bar.isHidden());
        bar.setForceHidden(true);
        QVERIFY(bar.isHidden());
        bar.setForceHidden(false);
        // With minimum equal to maximum there is nothing to scroll, and the bar hides without
        // being forced to.
        bar.setRange(0, 0);
        QVERIFY(bar.isHidden());
    }

    void smoothDurationsFollowTheJump_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("jump");
        QTest::addColumn<int>("expected");
        // Jumps below 50 take duration x jump / 70, cut to a whole number: 500 x 10 / 70 = 71.
        // From 50 on the full duration applies.
        QTest::newRow("10 of 500") << 500 << 10 << 71;
        QTest::newRow("49 of 500") << 500 << 49 << 350;
        QTest::newRow("50 of 500") << 500 << 50 << 500;
        QTest::newRow("400 of 500") << 500 << 400 << 500;
        // 100 x 1 / 70 is 1.43, cut to 1, so even the shortest jump here still runs an animation.
        QTest::newRow("1 of 100") << 100 << 1 << 1;
    }

    void smoothDurationsFollowTheJump()
    {
        QFETCH(int, duration);
        QFETCH(int, jump);
        QFETCH(int, expected);
        SmoothScrollBar bar;
        bar.setRange(0, 1000);
        bar.setScrollAnimation(duration);
        bar.scrollTo(jump);
        QCOMPARE(bar.valueAnimation()->state(), QAbstractAnimation::Running);
        QCOMPARE(bar.valueAnimation()->duration(), expected);
        QCOMPARE(bar.targetValue(), jump);
        QTRY_COMPARE(bar.value(), jump);
    }

    // A smooth bar is styled for its own role while it is built; restyled through the plain bar's
    // role afterwards, as it once was, it looks and reads the same.
    void smoothBarLooksAsWhenRestyledFromThePlainRole_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("light") << Theme::Light << false;
        QTest::newRow("light expanded") << Theme::Light << true;
        QTest::newRow("dark") << Theme::Dark << false;
        QTest::newRow("dark expanded") << Theme::Dark << true;
    }

    void smoothBarLooksAsWhenRestyledFromThePlainRole()
    {
        QFETCH(Theme, theme);
        QFETCH(bool, expanded);
        ThemeManager::instance()->setTheme(theme);
        QWidget parent;
        SmoothScrollBar built(Qt::Vertical, &parent);
        SmoothScrollBar restyled(Qt::Vertical, &parent);
        // Sends the second bar through the plain role and back, so any leftover of that role would
        // show in the comparisons.
        LumoraStyleSheet::setRole(&restyled, QStringLiteral("ScrollBar"));
        LumoraStyleSheet::setRole(&restyled, QStringLiteral("SmoothScrollBar"));
        for (SmoothScrollBar *bar : {&built, &restyled}) {
            bar->resize(12, 200);
            bar->setRange(0, 300);
            // Sets the value without starting a scroll animation, so both handles are in place at
            // once.
            bar->resetValue(120);
            if (expanded)
                bar->expand();
            QCOMPARE(bar->property("lqw").toString(), QStringLiteral("SmoothScrollBar"));
        }
        QCOMPARE(built.styleSheet(), restyled.styleSheet());
        QVERIFY(built.styleSheet().contains(QStringLiteral("QWidget[lqw=\"SmoothScrollBar\"][expanded=\"true\"]")));
        const double settled = expanded ? 1.0 : 0.0;
        // Both bars must have finished expanding or collapsing before the pictures are taken, or
        // two different moments would be compared.
        QTRY_COMPARE(built.groove()->opacity(), settled);
        QTRY_COMPARE(restyled.groove()->opacity(), settled);
        QTRY_COMPARE(built.handle()->opacity(), restyled.handle()->opacity());
        QCOMPARE(LumoraQt::test::renderWidget(&built), LumoraQt::test::renderWidget(&restyled));
    }

    void smoothScrollToTheCurrentValueStartsNothing()
    {
        SmoothScrollBar bar;
        bar.setRange(0, 1000);
        bar.resetValue(200);
        // The target equals the current value, so the animation is not started at all.
        bar.scrollTo(200);
        QCOMPARE(bar.valueAnimation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar.targetValue(), 200);
        // 5000 runs past the maximum. Value and target are both clamped to 1000, at once because
        // the second argument turns the animation off.
        bar.scrollValue(5000, false);
        QCOMPARE(bar.value(), 1000);
        QCOMPARE(bar.targetValue(), 1000);
    }
};

TMSL_TEST_MAIN(TstScrollBar)
#include "tst_scroll_bar.moc"
