/*
 * Checks who gets a wheel turn once the focus wheel guard is installed: an unfocused control
 * leaves it to the panel around it, a focused one uses it to change its value. Each table row
 * carries a factory and a reader that turns the control's value into text, so one test body serves
 * spin boxes, date editors, combo boxes and sliders alike. Panel puts the made control into a
 * scroll area with room to scroll, and the tests then compare the control's text and the scroll
 * bar's position before and after a turn.
 */
#include "kit/scroll/focus_wheel_guard.h"
#include "kit/scroll/scroll_area.h"
#include "kit/slider/slider.h"
#include "kit/spin/spin_box.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/system_wheel.h"
#include "tests/support/test_main.h"

#include <QComboBox>
#include <QDateEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace LumoraQt;

namespace {

using ControlFactory = std::function<QWidget *(QWidget *parent)>;
using ValueReader = std::function<QString(const QWidget *control)>;

// The two functions belong together: value casts the widget statically to the type that make
// creates, so pairing a reader with another factory would be undefined behaviour.
struct Control {
    ControlFactory make;
    ValueReader value;
};

Control spinControl(std::function<QSpinBox *(QWidget *)> make)
{
    // The factory is captured by value because the returned lambda is called long after this
    // function has returned. Starting at 28 of 0 to 100 leaves room for a step in either
    // direction.
    return {[make](QWidget *parent) {
                QSpinBox *box = make(parent);
                box->setRange(0, 100);
                box->setValue(28);
                return box;
            },
            [](const QWidget *control) { return QString::number(static_cast<const QSpinBox *>(control)->value()); }};
}

// A panel taller than its scroll area, the control on its first row.
struct Panel {
    ScrollArea area;
    // Has no owner until setWidget hands it to the area; the control is its child and goes with
    // it.
    QWidget *content = new QWidget;
    QWidget *control = nullptr;

    explicit Panel(const ControlFactory &make)
    {
        auto *layout = new QVBoxLayout(content);
        control = make(content);
        control->setMinimumHeight(32);
        layout->addWidget(control);
        // 2000 pixels of space against an area 300 high guarantees a range to scroll through.
        layout->addSpacing(2000);
        area.setWidget(content);
        area.resize(300, 300);
        area.show();
        // Keyboard focus needs an active window, so the tests wait for activation before they
        // check or set focus.
        area.activateWindow();
    }
};

} // namespace

// Lets a Control be stored in a test table column. The macro must stand at global scope, outside
// the anonymous namespace.
Q_DECLARE_METATYPE(Control)

class TstFocusWheelGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Installed once for the whole run, while init() resets the kit before each row.
    void initTestCase() { installFocusWheelGuard(); }
    void init() { test::resetKit(); }

    // The shared table for both control tests. Qt Test does not run it as a test of its own
    // because its name ends in _data.
    void controls_data()
    {
        QTest::addColumn<Control>("control");
        QTest::newRow("plain spin box") << spinControl([](QWidget *parent) { return new QSpinBox(parent); });
        QTest::newRow("kit spin box") << spinControl([](QWidget *parent) { return new SpinBox(parent); });
        QTest::newRow("kit double spin box") << Control{
            [](QWidget *parent) {
                auto *box = new DoubleSpinBox(parent);
                box->setRange(0, 100);
                box->setValue(28);
                return box;
            },
            [](const QWidget *control) { return QString::number(static_cast<const QDoubleSpinBox *>(control)->value()); }};
        QTest::newRow("kit date editor") << Control{
            [](QWidget *parent) {
                auto *edit = new DateEdit(parent);
                edit->setDate(QDate(2026, 5, 14));
                return edit;
            },
            [](const QWidget *control) { return static_cast<const QDateEdit *>(control)->date().toString(Qt::ISODate); }};
        QTest::newRow("plain combo box") << Control{
            [](QWidget *parent) {
                auto *combo = new QComboBox(parent);
                combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
                // The middle entry of three, so a step up or down would change the index.
                combo->setCurrentIndex(1);
                return combo;
            },
            [](const QWidget *control) { return QString::number(static_cast<const QComboBox *>(control)->currentIndex()); }};
        QTest::newRow("plain slider") << Control{
            [](QWidget *parent) {
                auto *slider = new QSlider(Qt::Horizontal, parent);
                slider->setRange(0, 100);
                slider->setValue(50);
                return slider;
            },
            [](const QWidget *control) { return QString::number(static_cast<const QSlider *>(control)->value()); }};
        QTest::newRow("kit slider") << Control{
            [](QWidget *parent) {
                auto *slider = new Slider(Qt::Horizontal, parent);
                slider->setRange(0, 100);
                slider->setValue(50);
                return slider;
            },
            [](const QWidget *control) { return QString::number(static_cast<const QSlider *>(control)->value()); }};
    }

    // The panel scrolls and the value stays: passing over a control never edits it.
    void unfocusedControlsPassTheWheelToTheirPanel_data() { controls_data(); }
    void unfocusedControlsPassTheWheelToTheirPanel()
    {
        QFETCH(Control, control);
        Panel panel(control.make);
        QVERIFY(QTest::qWaitForWindowActive(&panel.area));
        const QString before = control.value(panel.control);
        QVERIFY(!panel.control->hasFocus());
        tmsl::test::turnWheel(panel.control);
        QCOMPARE(control.value(panel.control), before);
        // Polls because the panel may reach its new position only after some events, while the
        // value above is compared at once.
        QTRY_VERIFY(panel.area.verticalScrollBar()->value() > 0);
        // The turn did not give it the focus either, so the next one passes too.
        QVERIFY(!panel.control->hasFocus());
        // Qt::WheelFocus includes the bits for tab and click focus, so the masked policy is
        // compared with the whole value. A test for non-zero would also fail controls that accept
        // just tab or click.
        QVERIFY((panel.control->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    }

    // A control the user clicked or tabbed into takes the wheel, and the panel keeps its place.
    void focusedControlsTakeTheWheel_data() { controls_data(); }
    void focusedControlsTakeTheWheel()
    {
        QFETCH(Control, control);
        Panel panel(control.make);
        QVERIFY(QTest::qWaitForWindowActive(&panel.area));
        const QString before = control.value(panel.control);
        panel.control->setFocus(Qt::TabFocusReason);
        QVERIFY(panel.control->hasFocus());
        tmsl::test::turnWheel(panel.control);
        // Only a difference is asked for, since the direction of a step varies between kinds of
        // control.
        QVERIFY2(control.value(panel.control) != before, qPrintable(control.value(panel.control)));
        // Gives a scroll that starts late time to show itself; checking for 0 straight away could
        // pass too early.
        QTest::qWait(50);
        QCOMPARE(panel.area.verticalScrollBar()->value(), 0);
    }

    // The panel itself still scrolls under the guard.
    void scrollBarsKeepTheirWheel()
    {
        // A plain widget stands in the control's place, so nothing in the panel has a use for the
        // wheel.
        Panel panel([](QWidget *parent) { return new QWidget(parent); });
        QVERIFY(QTest::qWaitForWindowActive(&panel.area));
        QScrollBar *bar = panel.area.verticalScrollBar();
        // Without a range the final check could not succeed, so a failure here points to the setup
        // and not to the guard.
        QVERIFY(bar->maximum() > 0);
        tmsl::test::turnWheel(panel.area.viewport());
        QTRY_VERIFY(bar->value() > 0);
    }
};

TMSL_TEST_MAIN(TstFocusWheelGuard)
#include "tst_focus_wheel_guard.moc"
