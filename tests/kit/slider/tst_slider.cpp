/*
 * Drives the slider widgets with simulated mouse events and compares value, signals and handle
 * geometry with figures worked out by hand. Slider tests use a 222-pixel length so that a 22-pixel
 * handle leaves 200 pixels of travel, two per value step. Tests that click or drag wait for the
 * window to be exposed first. The last test shows no window and asks the style for rectangles
 * through a hand-filled option.
 */
#include "kit/color.h"
#include "kit/slider/slider.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPropertyAnimation>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

using namespace LumoraQt;

class TstSlider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so kit state changed by one
    // case does not carry into the next.
    void init() { LumoraQt::test::resetKit(); }

    void grooveClickJumpsThere_data()
    {
        // Each row starts with the handle away from the click.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("handleLeft");
        // The handle is centred on the click: (111 - 11) / 200 gives 50 of 100, with the handle's
        // left edge at 111 - 11 = 100.
        QTest::newRow("middle") << 0 << 111 << 50 << 100;
        // 2 - 11 is negative, so the result must clamp to the minimum.
        QTest::newRow("left of the groove") << 100 << 2 << 0 << 0;
        // (221 - 11) / 200 would give 105, so value and handle must stop at 100 and 200.
        QTest::newRow("right end") << 0 << 221 << 100 << 200;
    }
    void grooveClickJumpsThere()
    {
        QFETCH(int, start);
        QFETCH(int, x);
        QFETCH(int, value);
        QFETCH(int, handleLeft);
        Slider slider(Qt::Horizontal, nullptr);
        slider.setRange(0, 100);
        slider.resize(222, 22);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        slider.setValue(start);
        QSignalSpy clicked(&slider, &Slider::clicked);
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(x, 11));
        QCOMPARE(slider.value(), value);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toInt(), value);
        QCOMPARE(slider.handle()->x(), handleLeft);
    }

    void dragFollowsThePointer()
    {
        Slider slider(Qt::Horizontal, nullptr);
        slider.setRange(0, 100);
        slider.resize(222, 22);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QSignalSpy moved(&slider, &QAbstractSlider::sliderMoved);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(111, 11));
        // (161 - 11) / 200 of the range is 75. The single sliderMoved comes from this move, so the
        // press before it must not emit one.
        QTest::mouseMove(&slider, QPoint(161, 11));
        QCOMPARE(slider.value(), 75);
        QCOMPARE(slider.pressedPos(), QPoint(161, 11));
        QCOMPARE(moved.size(), 1);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(161, 11));
        // With the button released, a move must leave the value alone; a drag still active would
        // give about 9.
        QTest::mouseMove(&slider, QPoint(30, 11));
        QCOMPARE(slider.value(), 75);
    }

    void handleDotAnimates()
    {
        SliderHandle handle;
        QSignalSpy pressed(&handle, &SliderHandle::pressed);
        handle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&handle));
        QTest::mousePress(&handle, Qt::RightButton, {}, QPoint(11, 11));
        QCOMPARE(pressed.size(), 1);
        // The target is readable as soon as the press arrives, while the radius itself needs time
        // to get there, hence the retrying compare below.
        QCOMPARE(handle.radiusAnimation()->endValue().toDouble(), 4.0);
        QCOMPARE(handle.radiusAnimation()->duration(), 100);
        QTRY_COMPARE_WITH_TIMEOUT(handle.radius(), 4.0, 1000);
        QTest::mouseRelease(&handle, Qt::RightButton, {}, QPoint(11, 11));
        QTRY_COMPARE_WITH_TIMEOUT(handle.radius(), 6.5, 1000);
    }

    void grooveColourRecoloursTheDot()
    {
        Slider slider(Qt::Horizontal, nullptr);
        slider.setLightGrooveColor(QColor(Qt::red));
        QCOMPARE(slider.handle()->lightHandleColor(), QColor(Qt::red));
        slider.setThemeColor(QColor(Qt::green), QColor(Qt::blue));
        QCOMPARE(slider.handle()->darkHandleColor(), QColor(Qt::blue));
        QVERIFY(slider.sizeHint().height() <= 22);
    }

    void verticalMinimumSides()
    {
        Slider slider(Qt::Vertical, nullptr);
        slider.setRange(0, 100);
        slider.resize(22, 222);
        slider.setValue(100);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        // The maximum sits at the bottom here, so y grows with the value; the click at 13 gives
        // (13 - 11) / 200, which is 1.
        QCOMPARE(slider.handle()->pos(), QPoint(0, 200));
        QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(11, 13));
        QCOMPARE(slider.value(), 1);

        ClickableSlider clickable(Qt::Vertical, nullptr);
        clickable.setRange(0, 100);
        clickable.resize(22, 200);
        clickable.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clickable));
        QSignalSpy clicked(&clickable, &ClickableSlider::clicked);
        QTest::mouseClick(&clickable, Qt::RightButton, {}, QPoint(11, 150));
        // ClickableSlider runs the other way, with its maximum at the top, and uses the full
        // height without a handle offset: (200 - 150) / 200 is 25. The right button counts too.
        QCOMPARE(clickable.value(), 25);
        QCOMPARE(clicked.size(), 1);
        QTest::mouseClick(&clickable, Qt::LeftButton, {}, QPoint(11, 2));
        QCOMPARE(clickable.value(), 99);
    }

    void hollowStyleLeavesVerticalSlidersAlone()
    {
        std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        HollowHandleStyle style;
        QCOMPARE(style.handleSize(), QSize(28, 28));
        QCOMPARE(HollowHandleStyle::sliderPositionFromValue(0, 100, 50, 200), 100);
        // An empty range must yield 0 rather than divide by zero.
        QCOMPARE(HollowHandleStyle::sliderPositionFromValue(5, 5, 50, 200), 0);
        QSlider slider(Qt::Vertical);
        slider.resize(30, 200);
        QStyleOptionSlider option;
        option.initFrom(&slider);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 100;
        option.sliderPosition = 50;
        const QRect vertical = style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
        // Comparing with the base style instead of fixed numbers keeps this check independent of
        // which style that is.
        QCOMPARE(vertical, style.baseStyle()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider));
        // The widget stays vertical, so the style has to take the orientation from the option.
        option.orientation = Qt::Horizontal;
        option.rect = QRect(0, 0, 200, 30);
        QCOMPARE(style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider), QRect(0, 14, 200, 3));
        // The 28-pixel handle leaves 200 - 28 = 172 pixels of travel, and half of that is 86.
        QCOMPARE(style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider), QRect(86, 0, 28, 28));
    }
};

TMSL_TEST_MAIN(TstSlider)
#include "tst_slider.moc"
